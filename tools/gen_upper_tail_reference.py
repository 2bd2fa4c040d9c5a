#!/usr/bin/python3
# Needs python3-mpmath, python3-scipy and r-base-core (scripts/deps.sh
# --generators); run with /usr/bin/python3.
"""Reference values for the sweeps of every tail, upper ones included, of
the Normal, chi-square and gamma tails and deviates, the non-central t,
chi-square, F and beta lower tails, the studentized range and its deviate
and the binomial, Poisson and hypergeometric probabilities (basicstats),
against R.

Each value is computed with mpmath at the two precisions of the generator
core (tools/reference_core.py) and checked against R on the same
arguments (pnorm, qnorm, pchisq, qchisq, pgamma, qgamma, pt, pchisq, pf and
pbeta with ncp, pbinom, ppois, phyper and the d-functions, with
lower.tail = FALSE for the upper tails; through Rscript, printed to 17
digits): the two must agree to R's own accuracy, stated per function
below.  The studentized range has no mpmath form here: scipy's
studentized_range (numerical integration) is the reference, checked
against R's ptukey where that is accurate (5 <= v <= 25000; above, R takes
the limit of infinitely many degrees of freedom; for fewer degrees of
freedom it loses digits: 0.4999986 against 0.4999836 at q = 1.15465,
v = 2, two groups, whose closed form 2 pt(q/sqrt 2, v) - 1 scipy matches)
and against that closed form for two groups; its deviate is the root of
scipy's distribution function (R's qtukey stops at 1e-4).  The
arguments of the tails reach the points where R's quantiles put the
probabilities at 1e-300, and those of the deviates take p down to 1e-300
and up to 1 - 2^-53.

Scales:
  - tails of the Normal, gamma and Poisson (whose arguments the routines
    scale or shift in rounding): the value times its condition number in
    the arguments (condition_scale); a value below 2^-1022, which the
    routines flush to 0, absolutely in units of 2^-1022;
  - the deviates, the chi-square tails (arguments halved exactly) and the
    binomial and hypergeometric probabilities: relative;
  - the non-central t, F and beta tails, whose series stop on an absolute
    bound, and the studentized range (absolute accuracy 5e-6): absolute,
    against 1; the non-central chi-square (relative stop): relative;
  - the studentized-range deviate: against 1 + 1/f(q), f the density
    (dP/dq by a central difference), so that an error of 1 unit in the probability
    and 1 unit in the argument are each one unit of the scale.

Usage: /usr/bin/python3 tools/gen_upper_tail_reference.py
       writes basicstats/tests/upper_tails_reference.h.
"""
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scipy.special  # noqa: E402
import scipy.stats  # noqa: E402
from mpmath import mp, mpf  # noqa: E402

from gen_distribution_reference import (lower_beta, lower_gamma, normal_lower, normal_upper,  # noqa: E402
                                        quantile, upper_gamma)
from gen_noncentral_reference import nc_t  # noqa: E402
from reference_core import (ABSOLUTE_UNIT, DBL_MIN, Family, condition_scale, envelope_scale, flushing,  # noqa: E402
                            fn, generate, relative_scale, ulps_around)

TABLE = "basicstats/tests/upper_tails_reference.h"
BITS = (128, 192)
AGREE = 100


# ---------------------------------------------------------------------------
# R on the same arguments


def r_run(code):
    """Runs R code from a file (a command line would cut long code); its
    standard output split into words."""
    with tempfile.NamedTemporaryFile("w", suffix=".R", delete=False) as f:
        f.write("options(digits=17)\n" + code + "\n")
        path = f.name
    try:
        return subprocess.run(["Rscript", path], capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(path)


def r_eval(lines):
    """R lines that print one number each; the numbers as strings."""
    return r_run("\n".join(lines)).split()


def r_numbers(template, cases, to_r=None):
    """template % to_r(case) evaluated in one Rscript run, as floats by case
    (to_r orders a case's arguments as R takes them)."""
    to_r = to_r or (lambda c: c)
    values = r_eval(['cat(sprintf("%.17g", ' + template % tuple(to_r(c)) + '), sep="\\n")' for c in cases])
    out = {}
    for c, v in zip(cases, values):
        out[tuple(float(a) for a in c)] = float(v.replace("Inf", "inf").replace("NaN", "nan"))
    return out


class RCheck:
    """R's values of one function on its cases (a list, or a sample function
    called with no generator), fetched once; `agrees(v, r)` says whether
    the mpmath value v and R's r agree to R's accuracy.  `to_r` orders a
    case's arguments as R takes them; `only` picks the cases where R's
    formula is exact."""

    def __init__(self, template, cases, agrees, to_r=None, only=None):
        self.template = template
        self.cases = cases
        self.agrees = agrees
        self.to_r = to_r
        self.only = only
        self.values = None

    def value(self, key):
        if self.values is None:
            cases = self.cases(None) if callable(self.cases) else self.cases
            listed = [c for c in cases if self.only is None or self.only(*c)]
            self.values = r_numbers(self.template, listed, self.to_r)
        return self.values.get(key)


def relative_to(tol, floor=0.0):
    def agrees(v, r):
        if r == 0.0:
            return abs(v) < 1e-300 or abs(v) <= floor
        if math.isinf(r):
            return False
        return abs(v - mpf(r)) <= tol * abs(v) + floor
    return agrees


def absolute_to(tol):
    return lambda v, r: abs(v - mpf(r)) <= tol


def checked(mp_fn, check):
    """mp_fn, checked against R at every evaluation."""
    def evaluate(*args):
        v = mp_fn(*args)
        key = tuple(float(a) for a in args)
        r = check.value(key)
        if r is not None and not check.agrees(v, r):
            raise ValueError("R disagrees at %r: mpmath %s, R %r (%s)" % (key, mp.nstr(v, 20), r, check.template))
        return v
    return evaluate


def listed(cases):
    return lambda rng: list(cases)


# ---------------------------------------------------------------------------
# The Normal distribution: the four tails and the four deviates

_rng = random.Random(52)
NORMAL_FIXED = [0.0, 1e-300, 1e-20, 1e-8, 0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 15.0,
                20.0, 25.0, 26.5, 27.0, 30.0, 33.0, 35.0, 37.0, 37.5, 38.0, 38.4]
NORMAL_X = sorted(set(NORMAL_FIXED + [-x for x in NORMAL_FIXED] + [_rng.uniform(-38.4, 38.4) for _ in range(30)]))


def normal_signif(x):
    return mp.erfc(abs(x) / mp.sqrt(2))


def normal_confid(x):
    return mp.erf(abs(x) / mp.sqrt(2))


def normal_density(x):
    return mp.npdf(x)


def normal_tail_scale(derivative_sign):
    """|value| max(1, |x f'(x) / f(x)|) in closed form: f' = +-phi (one
    tail) or 2 phi (two tails); 2^-970 below 2^-1022."""
    def scale(args, value, region):
        if abs(value) < DBL_MIN:
            return ABSOLUTE_UNIT
        x = mpf(args[0])
        with mp.workprec(128):
            dens = derivative_sign * mp.npdf(x)
            cond = abs(x * dens / value)
            return max(abs(float(value)), float(abs(value) * cond), DBL_MIN)
    return scale


def normal_tail_region(x):
    return "central" if abs(x) <= 3 else "far"


def underflow_refine(region, args, value, scale):
    return "underflow" if abs(value) < DBL_MIN else region


NORMAL_R_RELATIVE = relative_to(1e-13)
# R forms 1 - p for an upper-tail deviate: absolute accuracy near 0.
DEVIATE_R = relative_to(1e-13, 5e-16)

# Probabilities for the deviates: the far tails, the rational fits' region
# boundaries (|p - 1/2| = 0.3 and 0.42 and their images under p/2 and
# (1 + p)/2) with neighbours, the centre, and values near 1.
DEVIATE_P = sorted(set(
    [1e-300, 1e-250, 1e-200, 1e-150, 1e-100, 1e-50, 1e-30, 1e-20, 1e-15, 1e-10, 1e-7, 1e-5, 1e-3, 0.01, 0.025,
     0.05, 0.1, 0.15, 0.25, 0.3, 0.35, 0.45, 0.49, 0.5, 0.51, 0.55, 0.65, 0.7, 0.75, 0.85, 0.9, 0.95, 0.975,
     0.99, 0.999, 1 - 1e-5, 1 - 1e-10]
    + [1.0 - 2.0 ** -k for k in (20, 30, 40, 50, 53)]
    + [v for b in (0.08, 0.2, 0.8, 0.92, 0.16, 0.4, 0.6, 0.84) for v in ulps_around(b, 1)]
    + [10.0 ** _rng.uniform(-300, -1) for _ in range(12)]))


def mp_normal_quantile(p_lower, p_upper):
    """x with Phi(x) = p_lower = 1 - p_upper (both exact mpf), solved on the
    smaller tail from scipy's start."""
    if p_lower == p_upper:
        return mpf(0)
    if p_lower < p_upper:
        start = float(scipy.special.ndtri(float(p_lower)))
        if start == 0.0:
            return mp.sqrt(2) * mp.erfinv(2 * p_lower - 1)
        return quantile(normal_lower, p_lower, start)
    return -mp_normal_quantile(p_upper, p_lower)


def deviate_lower(p):
    return mp_normal_quantile(p, 1 - p)


def deviate_upper(p):
    return -mp_normal_quantile(p, 1 - p)


def deviate_signif(p):
    return -mp_normal_quantile(p / 2, 1 - p / 2)


def deviate_confid(p):
    # Q((1 + p)/2) = sqrt 2 erfinv(p): for small p a central value that
    # neither 1 + p nor a quantile of it keeps.
    if p < mpf(1) / 2:
        return mp.sqrt(2) * mp.erfinv(p)
    return mp_normal_quantile((1 + p) / 2, (1 - p) / 2)


def deviate_region(tail_probability):
    """The routine's fit region by the smaller tail it reads: the rational
    fits were made down to 1e-20; far below it the tail fit extrapolates.
    p = 1/2 of the one-tailed deviates gives 0 exactly."""
    def classify(p):
        if p == 0.5 and tail_probability(0.25) == 0.25:
            return "median"
        return "central" if tail_probability(p) >= 1e-20 else "far"
    return classify


# ---------------------------------------------------------------------------
# Chi-square and gamma tails: arguments where R's quantiles put the tails

TAIL_PROBABILITIES = [1e-300, 1e-100, 1e-20, 1e-5, 0.1, 0.5]
CHISQ_DF = [0.1, 0.5, 1.0, 2.0, 3.0, 5.5, 10.0, 30.0, 100.0, 1000.0, 1e4, 1e5]
GAMMA_SHAPES = [(0.05, 0.25), (0.5, 1.0), (1.0, 3.0), (2.5, 0.25), (10.0, 1.0), (100.0, 3.0), (1e4, 0.25),
                (1e6, 1.0)]


def quantile_points(r_template, shapes):
    """(x, *shape) at R's lower and upper quantiles of TAIL_PROBABILITIES;
    quantiles that underflow or overflow are left out."""
    cases = [(p,) + s + (lower,) for s in shapes for p in TAIL_PROBABILITIES for lower in ("TRUE", "FALSE")]
    values = r_eval(['cat(sprintf("%.17g", ' + r_template % c + '), sep="\\n")' for c in cases])
    out = set()
    for c, v in zip(cases, values):
        x = float(v)
        if x > 1e-300 and math.isfinite(x):
            out.add((x,) + c[1:-1])
    return sorted(out)


CHISQ_CASES = None
GAMMA_CASES = None


def chisq_cases(rng):
    global CHISQ_CASES
    if CHISQ_CASES is None:
        CHISQ_CASES = quantile_points("qchisq(%r, %r, lower.tail = %s)", [(df,) for df in CHISQ_DF])
    return CHISQ_CASES


def gamma_cases(rng):
    global GAMMA_CASES
    if GAMMA_CASES is None:
        GAMMA_CASES = quantile_points("qgamma(%r, %r, scale = %r, lower.tail = %s)", GAMMA_SHAPES)
    return GAMMA_CASES


def upper_gamma_far(a, x):
    """Q(a, x); where mpmath's own upper ratio gives up (a shape near 1e6),
    1 - P with the 1100 further bits that a Q down to 1e-320 needs."""
    try:
        return upper_gamma(a, x)
    except mp.NoConvergence:
        with mp.extraprec(1100):
            return +(1 - lower_gamma(a, x))


def chisq_lower(x, df):
    return lower_gamma(df / 2, x / 2)


def chisq_upper(x, df):
    return upper_gamma_far(df / 2, x / 2)


def gamma_lower(g, a, b):
    return lower_gamma(a, g / b)


def gamma_upper(g, a, b):
    return upper_gamma_far(a, g / b)


# ---------------------------------------------------------------------------
# Chi-square and gamma deviates (lower tail p)

DEVIATE_TAIL_P = [1e-300, 1e-200, 1e-100, 1e-50, 1e-20, 1e-10, 1e-9, 1e-5, 0.01, 0.3, 0.5, 0.9, 0.99,
                  1 - 1e-5, 1 - 1e-9, 1 - 1e-10, 1.0 - 2.0 ** -40]
# Shapes from 14 up take the Wilson-Hilferty start far into the lower tail
# (a >= -0.62 ln p), where the Taylor steps once overshot.
CHISQ_DEVIATE_DF = [0.5, 1.0, 2.0, 5.5, 28.0, 30.0, 60.0, 200.0, 1000.0, 6000.0, 2e4, 1e5, 100000.00000000001,
                    2e5, 1e7]
GAMMA_DEVIATE_A = [0.02, 0.1, 0.16, 0.17, 0.5, 1.0, 2.5, 7.3, 14.0, 30.0, 50.0, 100.0, 300.0, 1000.0, 1e4, 1e6]
# The chi-square deviate of an upper tail q, solved on q itself.
UPPER_DEVIATE_Q = [1e-300, 1e-250, 1e-200, 1e-100, 1e-50, 1e-20, 1e-10, 1e-5, 0.01, 0.3, 0.5, 0.7, 0.99,
                   1 - 1e-5, 1 - 1e-10]
UPPER_DEVIATE_DF = [0.04, 0.2, 0.32, 0.34, 1.0, 2.0, 5.5, 28.0, 60.0, 200.0, 1000.0, 2e4, 1e5,
                    100000.00000000001, 2e5, 1e7]


def gamma_start_underflows(p, a):
    """The routine's small-value start e^F underflows (it reports that p is
    too close to 0): F = (ln a + a ln 2 + ln p + ln Gamma(a)) / a."""
    if not a < -0.62 * math.log(p):
        return False
    f = (math.log(a) + a * math.log(2.0) + math.log(p) + math.lgamma(a)) / a
    return f < math.log(DBL_MIN)


def chisq_deviate_cases(rng):
    return [(p, df) for df in CHISQ_DEVIATE_DF for p in DEVIATE_TAIL_P
            if not (df <= 1e5 and gamma_start_underflows(p, df / 2))]


def gamma_deviate_cases(rng):
    return [(p, a) for a in GAMMA_DEVIATE_A for p in DEVIATE_TAIL_P if not gamma_start_underflows(p, a)]


R_QUANTILES = {}


def r_quantile(kind, template, cases, key):
    if kind not in R_QUANTILES:
        R_QUANTILES[kind] = r_numbers(template, cases)
    return R_QUANTILES[kind][key]


def gamma_quantile(p, a):
    """Solved on the smaller tail (1 - p is exact in mpmath) from R's
    qgamma, which must agree to 1e-9."""
    key = (float(p), float(a))
    start = r_quantile("gamma", "qgamma(%r, %r)", gamma_deviate_cases(None), key)
    if p > 0.5:
        return quantile(lambda x: upper_gamma(a, x), 1 - p, start)
    return quantile(lambda x: lower_gamma(a, x), p, start)


def chisq_quantile(p, df):
    key = (float(p), float(df))
    start = r_quantile("chisq", "qchisq(%r, %r)", chisq_deviate_cases(None), key) / 2
    if p > 0.5:
        return 2 * quantile(lambda x: upper_gamma(df / 2, x), 1 - p, start)
    return 2 * quantile(lambda x: lower_gamma(df / 2, x), p, start)


def chisq_upper_deviate_cases(rng):
    """The lower tail 1 - q must not make the start underflow (q near 1
    with few degrees of freedom: the routine reports it)."""
    return [(q, df) for df in UPPER_DEVIATE_DF for q in UPPER_DEVIATE_Q
            if not (df <= 1e5 and q > 0.5 and gamma_start_underflows(1 - q, df / 2))]


def chisq_upper_quantile(q, df):
    """The root of Q(df/2, x/2) = q, from R's qchisq(q, df, lower.tail =
    FALSE), which must agree to 1e-9 (1 - q is exact in mpmath)."""
    key = (float(q), float(df))
    start = r_quantile("chisq_upper", "qchisq(%r, %r, lower.tail = FALSE)", chisq_upper_deviate_cases(None),
                       key) / 2
    if q < 0.5:
        return 2 * quantile(lambda x: upper_gamma(df / 2, x), q, start)
    return 2 * quantile(lambda x: lower_gamma(df / 2, x), 1 - mpf(q), start)


def chisq_upper_deviate_region(q, df):
    if df > 1e5:
        return "cube" if 1e-10 <= q <= 1 - 1e-10 else "cube_far"
    return "iterate"


def gamma_deviate_region(p, a):
    if p > 0.99:
        return "near_one"
    return "tiny_p" if p < 1e-20 else "central"


def chisq_deviate_region(p, df):
    if df > 1e5:
        return "cube" if 1e-10 <= p <= 1 - 1e-10 else "cube_far"
    return "iterate"


# ---------------------------------------------------------------------------
# Non-central t, chi-square, F and beta lower tails

_nc = random.Random(5201)


def grid_sample(rng, grid, n):
    """n distinct combinations of the grid's lists, drawn by rng."""
    out = set()
    while len(out) < n:
        out.add(tuple(rng.choice(values) for values in grid))
    return sorted(out)


NC_T = grid_sample(_nc, [[-40.0, -10.0, -3.0, -1.0, -0.2, 0.3, 1.0, 2.5, 5.0, 10.0, 40.0],
                         [1.0, 2.5, 10.0, 50.0, 200.0], [-8.0, -1.0, 0.25, 2.0, 8.0]], 40)
NC_CHISQ = [(round(m * (df + lam), 6), df, lam) for (m, df, lam) in
            grid_sample(_nc, [[0.01, 0.2, 0.7, 1.0, 1.5, 3.0], [0.5, 2.0, 10.0, 50.0], [0.5, 5.0, 50.0, 500.0]], 36)]
NC_F = grid_sample(_nc, [[0.05, 0.5, 1.0, 2.0, 8.0, 100.0], [1.0, 3.0, 10.0, 100.0], [2.0, 7.0, 50.0, 1000.0],
                         [0.5, 10.0, 100.0]], 30) + [
    # x = v/(df2 + v) near 1, where its complement df2/(df2 + v) decides.
    (1e4, 1e4, 3.0, 2.0), (3e4, 2000.0, 1.0, 0.5), (1e6, 100.0, 2.0, 5.0), (50.0, 1e4, 50.0, 20.0)]
NC_BETA = grid_sample(_nc, [[0.01, 0.1, 0.3, 0.6, 0.9, 0.99, 0.9999], [0.5, 2.0, 10.0, 80.0],
                            [0.5, 3.0, 20.0], [0.5, 10.0, 100.0]], 30)


def poisson_mixture(h, term):
    """sum_j e^-h h^j / j! term(j) from j = 0, until past the mode the terms
    (falling in j there) are below 2^-(precision + 20) of the sum: a tiny
    lower tail is carried by the small j, whose weights may be far below
    the heaviest ones."""
    h = mpf(h)
    total = mpf(0)
    j = 0
    while True:
        w = mp.exp((j * mp.log(h) if j > 0 else 0) - h - mp.loggamma(j + 1))
        t = w * term(j)
        total += t
        if j > h + 10 and t <= total * mpf(2) ** -(mp.prec + 20):
            return total
        j += 1


def nc_chisq(x, df, lam):
    # df = 0: the j = 0 term is the mass at zero, P(0, y) = 1 for y > 0.
    return poisson_mixture(lam / 2, lambda j: 1 if df == 0 and j == 0 else lower_gamma(df / 2 + j, x / 2))


def nc_beta(x, a, b, lam):
    return poisson_mixture(lam / 2, lambda j: lower_beta(a + j, b, x))


def nc_f(f, d1, d2, lam):
    # x = d1 f/(d2 + d1 f) and 1 - x = d2/(d2 + d1 f), both exact here.
    v = d1 * f
    x, cx = v / (d2 + v), d2 / (d2 + v)
    def term(j):
        a, b = d1 / 2 + j, d2 / 2
        if x > a / (a + b):
            with mp.extraprec(mp.prec):
                return 1 - lower_beta(b, a, cx)
        return lower_beta(a, b, x)
    return poisson_mixture(lam / 2, term)


def nc_t_checked_precision(t, df, delta):
    # The reflection 1 - P(T <= -t; -delta) of the series needs the digits
    # of a tail near 1 (a lower tail down to 1e-320).
    with mp.extraprec(1100 if t < 0 else 0):
        return +nc_t(t, df, delta)


def nc_region_t(t, df, delta):
    return "small_df" if df <= 50.0 else "large_df"


# ---------------------------------------------------------------------------
# The studentized range (scipy's studentized_range, checked against R)

_sr = random.Random(5202)
SRANGE_GRID = grid_sample(_sr, [[2, 3, 5, 10, 20, 50], [1.0, 2.0, 5.0, 10.0, 30.0, 120.0, 2000.0, 2001.0, 99999.0],
                                [0.01, 0.1, 0.5, 0.9, 0.99, 0.999]], 48)
SRANGE_CDF = {}


def srange_cdf(q, v, ir):
    """scipy's P(Q <= q) by numerical integration, once per point."""
    key = (float(q), float(v), int(ir))
    if key not in SRANGE_CDF:
        SRANGE_CDF[key] = float(scipy.stats.studentized_range.cdf(key[0], key[2], key[1]))
    return SRANGE_CDF[key]


SRANGE_ROOTS = {}


def srange_root(p, v, ir):
    """q with scipy's P(Q <= q) = p (Brent's method to 1e-14 relative) and
    the density there (a central difference of the distribution
    function)."""
    key = (float(p), float(v), int(ir))
    if key not in SRANGE_ROOTS:
        import scipy.optimize
        lo, hi = 0.01, 1.0
        while srange_cdf(hi, v, ir) < p:
            lo, hi = hi, 2 * hi
        q = scipy.optimize.brentq(lambda t: srange_cdf(t, v, ir) - p, lo, hi, xtol=1e-15, rtol=1e-14)
        h = 1e-4 * q
        SRANGE_ROOTS[key] = (q, (srange_cdf(q + h, v, ir) - srange_cdf(q - h, v, ir)) / (2 * h))
    return SRANGE_ROOTS[key]


def srange_cases(rng):
    """(q, v, ir) at the quantiles of the grid's probabilities, to 6 digits."""
    return sorted({(float("%.6g" % srange_root(p, v, ir)[0]), v, float(ir)) for ir, v, p in SRANGE_GRID})


# R's ptukey where it is accurate to 1e-6 (5 <= v <= 25000; for fewer
# degrees of freedom it loses more, and gives NaN for v = 1; above 25000 it
# takes the limit of infinitely many), and for two groups the closed form
# 2 pt(q/sqrt 2, v) - 1.
SRANGE_R = RCheck("ptukey(%r, %d, %r)", lambda r: [c for c in srange_cases(r) if 5.0 <= c[1] <= 25000.0],
                  absolute_to(1e-6),
                  lambda c: (c[0], int(c[2]), c[1]))
SRANGE_T = RCheck("2 * pt(%r / sqrt(2), %r) - 1", lambda r: [c for c in srange_cases(r) if c[2] == 2.0],
                  absolute_to(1e-10), lambda c: (c[0], c[1]))


def srange_probability(q, v, ir):
    value = mpf(srange_cdf(q, v, ir))
    key = (float(q), float(v), float(ir))
    for check in (SRANGE_R, SRANGE_T):
        r = check.value(key)
        if r is not None and not check.agrees(value, r):
            raise ValueError("studentized range %r: scipy %s, R %r (%s)" % (key, value, r, check.template))
    return value


def srange_deviate_cases(rng):
    return [(p, v, float(ir)) for ir, v, p in SRANGE_GRID]


def srange_deviate(p, v, ir):
    return mpf(srange_root(p, v, ir)[0])


def srange_deviate_scale(args, value, region):
    return 1.0 + 1.0 / srange_root(*args)[1]


# ---------------------------------------------------------------------------
# Binomial, Poisson and hypergeometric probabilities

_dc = random.Random(5203)


def binomial_cases(rng):
    out = set()
    for n, p in [(1, 0.3), (10, 0.5), (20, 0.01), (100, 0.3), (1000, 0.7), (1000, 0.999), (10000, 0.02),
                 (100000, 0.5), (1000000, 0.1), (3000, 1e-5), (50, 0.97), (4000000, 0.5)]:
        mean, sd = n * p, math.sqrt(n * p * (1 - p))
        ks = {0, n, n - 1, int(mean), max(0, int(mean - 3 * sd)), min(n, int(mean + 3 * sd)),
              max(0, int(mean - 20 * sd)), min(n, int(mean + 20 * sd)), min(n, int(mean + 0.5 * sd) + 1)}
        for k in ks:
            if 0 <= k <= n:
                out.add((float(n), p, float(k)))
    return sorted(out)


def summed_tail(log_pmf, ratio, k, upward):
    """sum of the probabilities from k + 1 upwards (upward) or from k
    downwards, by the ratio of successive terms from the exact log pmf at
    the first, until a term falls below 2^-(precision + 20) of the sum (the
    terms fall geometrically on the far side of the mean; 2^-300 as an
    absolute floor ends an empty end)."""
    j = k + 1 if upward else k
    t = mp.exp(log_pmf(j))
    total = mpf(0)
    while t > 0:
        total += t
        if t <= total * mpf(2) ** -(mp.prec + 20):
            break
        nxt = ratio(j) if upward else ratio(j - 1)
        if nxt is None:
            break
        t = t * nxt if upward else t / nxt
        j = j + 1 if upward else j - 1
    return total


def discrete_tail(log_pmf, ratio, k, mean, lower):
    """P(X <= k) (lower) or P(X > k): the side beyond the mean summed, the
    other its complement at doubled precision."""
    far_upper = k >= mean
    if lower == far_upper:
        with mp.extraprec(mp.prec):
            return +(1 - summed_tail(log_pmf, ratio, k, far_upper))
    return summed_tail(log_pmf, ratio, k, far_upper)


def binom_log_pmf(n, p):
    return lambda k: (mp.loggamma(n + 1) - mp.loggamma(k + 1) - mp.loggamma(n - k + 1) + k * mp.log(p)
                      + (n - k) * mp.log1p(-p))


def binom_tail(n, p, k, lower):
    n, k = int(n), int(k)
    if k >= n:
        return mpf(1) if lower else mpf(0)
    # pmf(j + 1)/pmf(j) = (n - j) p/((j + 1)(1 - p)); None past either end.
    ratio = lambda j: None if j >= n or j < 0 else (n - j) * p / ((j + 1) * (1 - p))  # noqa: E731
    return discrete_tail(binom_log_pmf(n, p), ratio, k, n * p, lower)


def binom_pmf(n, p, k):
    return mp.exp(binom_log_pmf(int(n), p)(int(k)))


def poisson_cases(rng):
    out = set()
    for lam in [1e-3, 0.5, 3.0, 30.0, 1000.0, 1e5, 1e6, 7.25]:
        sd = math.sqrt(lam)
        ks = {0, 1, int(lam), int(lam + 3 * sd), max(0, int(lam - 3 * sd)), int(lam + 40 * sd + 40),
              max(0, int(lam - 35 * sd)), int(lam + 1)}
        for k in ks:
            out.add((lam, float(k)))
    return sorted(out)


def poisson_log_pmf(lam):
    return lambda k: k * mp.log(lam) - lam - mp.loggamma(k + 1)


def poisson_pmf(lam, k):
    return mp.exp(poisson_log_pmf(lam)(k))


def poisson_tail(lam, k, lower):
    # pmf(j + 1)/pmf(j) = lambda/(j + 1); None below 0.
    return discrete_tail(poisson_log_pmf(lam), lambda j: None if j < 0 else lam / (j + 1), int(k), lam, lower)


def hyper_cases(rng):
    out = set()
    for n, l, m in [(10, 5, 5), (50, 20, 10), (500, 100, 300), (2000, 1000, 1000), (10000, 30, 5000),
                    (100000, 50000, 100), (40, 39, 2), (300, 150, 151)]:
        lo, hi = max(0, l + m - n), min(l, m)
        mean = l * m / n
        sd = math.sqrt(l * m * (n - l) * (n - m) / (n * n * (n - 1)))
        ks = {lo, hi, int(mean), max(lo, int(mean - 4 * sd)), min(hi, int(mean + 4 * sd)),
              max(lo, int(mean - 15 * sd)), min(hi, int(mean + 15 * sd))}
        for k in ks:
            out.add((float(n), float(l), float(m), float(k)))
    return sorted(out)


def hyper_exact(n, l, m, k, side):
    """P(X <= k), P(X > k) or P(X = k) of the hypergeometric distribution
    from exact integer sums."""
    n, l, m, k = int(n), int(l), int(m), int(k)
    lo, hi = max(0, l + m - n), min(l, m)
    total = math.comb(n, m)
    if side == "eq":
        num = math.comb(l, k) * math.comb(n - l, m - k)
    elif side == "le":
        num = sum(math.comb(l, j) * math.comb(n - l, m - j) for j in range(lo, k + 1))
    else:
        num = sum(math.comb(l, j) * math.comb(n - l, m - j) for j in range(k + 1, hi + 1))
    return mpf(num) / mpf(total)


# R's argument orders: pbinom(k, n, p), ppois(k, lambda), phyper(k, l, n - l, m).
BINOM_R = lambda c: (c[2], c[0], c[1])  # noqa: E731
POIS_R = lambda c: (c[1], c[0])  # noqa: E731
HYPER_R = lambda c: (c[3], c[1], c[0], c[1], c[2])  # noqa: E731


def everywhere(*args):
    return "all"


def nonzero_relative(args, value, region):
    return ABSOLUTE_UNIT if abs(value) < DBL_MIN else relative_scale(args, value, region)


ONE = envelope_scale(lambda args, value: 1.0)


# ---------------------------------------------------------------------------

def family():
    normal_check = {
        "lower": RCheck("pnorm(%r)", [(x,) for x in NORMAL_X], NORMAL_R_RELATIVE),
        "upper": RCheck("pnorm(%r, lower.tail = FALSE)", [(x,) for x in NORMAL_X], NORMAL_R_RELATIVE),
        "signif": RCheck("2 * pnorm(-abs(%r))", [(x,) for x in NORMAL_X], NORMAL_R_RELATIVE),
        # 1 - 2 pnorm(-|x|) keeps only absolute accuracy.
        "confid": RCheck("1 - 2 * pnorm(-abs(%r))", [(x,) for x in NORMAL_X], absolute_to(2e-16)),
    }
    p_cases = [(p,) for p in DEVIATE_P]
    deviate_check = {
        "lower": RCheck("qnorm(%r)", p_cases, DEVIATE_R),
        "upper": RCheck("qnorm(%r, lower.tail = FALSE)", p_cases, DEVIATE_R),
        "signif": RCheck("qnorm(%r / 2, lower.tail = FALSE)", p_cases, DEVIATE_R),
        # (1 - p)/2 is exact in R only for p >= 1/2.
        "confid": RCheck("qnorm((1 - %r) / 2, lower.tail = FALSE)", p_cases, DEVIATE_R,
                         only=lambda p: p >= 0.5),
    }
    gamma_r = relative_to(1e-11, 1e-305)
    nc_abs = absolute_to(1e-9)
    discrete_rel = relative_to(1e-11, 1e-305)
    normal_cases = listed([(x,) for x in NORMAL_X])
    return Family(BITS, AGREE, lambda label: 52, False, [
        fn("normal_lower", normal_cases, normal_tail_region, checked(normal_lower, normal_check["lower"]),
           normal_tail_scale(1), underflow_refine),
        fn("normal_upper", normal_cases, normal_tail_region, checked(normal_upper, normal_check["upper"]),
           normal_tail_scale(-1), underflow_refine),
        fn("normal_signif", normal_cases, normal_tail_region, checked(normal_signif, normal_check["signif"]),
           normal_tail_scale(-2), underflow_refine),
        fn("normal_confid", normal_cases, normal_tail_region, checked(normal_confid, normal_check["confid"]),
           normal_tail_scale(2), underflow_refine),
        fn("deviate_lower", listed(p_cases), deviate_region(lambda p: min(p, 1 - p)),
           checked(deviate_lower, deviate_check["lower"]), nonzero_relative),
        fn("deviate_upper", listed(p_cases), deviate_region(lambda p: min(p, 1 - p)),
           checked(deviate_upper, deviate_check["upper"]), nonzero_relative),
        fn("deviate_signif", listed(p_cases), deviate_region(lambda p: p / 2),
           checked(deviate_signif, deviate_check["signif"]), nonzero_relative),
        fn("deviate_confid", listed(p_cases), deviate_region(lambda p: (1 - p) / 2),
           checked(deviate_confid, deviate_check["confid"]), nonzero_relative),
        fn("chisq_lower", chisq_cases, everywhere,
           checked(chisq_lower, RCheck("pchisq(%r, %r)", chisq_cases, gamma_r)), nonzero_relative,
           underflow_refine),
        fn("chisq_upper", chisq_cases, everywhere,
           checked(chisq_upper, RCheck("pchisq(%r, %r, lower.tail = FALSE)", chisq_cases, gamma_r)),
           nonzero_relative, underflow_refine),
        fn("gamma_lower", gamma_cases, everywhere,
           checked(gamma_lower, RCheck("pgamma(%r, %r, scale = %r)", gamma_cases, gamma_r)),
           flushing(set(), condition_scale(gamma_lower)), underflow_refine),
        fn("gamma_upper", gamma_cases, everywhere,
           checked(gamma_upper, RCheck("pgamma(%r, %r, scale = %r, lower.tail = FALSE)", gamma_cases, gamma_r)),
           flushing(set(), condition_scale(gamma_upper)), underflow_refine),
        fn("chisq_deviate", chisq_deviate_cases, chisq_deviate_region, chisq_quantile),
        fn("gamma_deviate", gamma_deviate_cases, gamma_deviate_region, gamma_quantile),
        fn("chisq_upper_deviate", chisq_upper_deviate_cases, chisq_upper_deviate_region, chisq_upper_quantile),
        fn("nc_t", listed(NC_T), nc_region_t,
           checked(nc_t_checked_precision, RCheck("pt(%r, %r, %r)", NC_T, nc_abs)), ONE),
        fn("nc_chisq", listed(NC_CHISQ), everywhere,
           checked(nc_chisq, RCheck("pchisq(%r, %r, %r)", NC_CHISQ, relative_to(1e-8, 1e-14))), nonzero_relative),
        fn("nc_f", listed(NC_F), everywhere,
           checked(nc_f, RCheck("pf(%r, %r, %r, %r)", NC_F, nc_abs)), ONE),
        fn("nc_beta", listed(NC_BETA), everywhere,
           checked(nc_beta, RCheck("pbeta(%r, %r, %r, %r)", NC_BETA, nc_abs)), ONE),
        fn("srange", srange_cases, lambda q, v, ir: "double" if v <= 2000 else "single", srange_probability, ONE),
        fn("srange_deviate", srange_deviate_cases, lambda p, v, ir: "double" if v <= 2000 else "single",
           srange_deviate, srange_deviate_scale),
        fn("binomial_le", binomial_cases, everywhere,
           checked(lambda n, p, k: binom_tail(n, p, k, True),
                   RCheck("pbinom(%r, %r, %r)", binomial_cases, discrete_rel, BINOM_R)), nonzero_relative),
        fn("binomial_gt", binomial_cases, everywhere,
           checked(lambda n, p, k: binom_tail(n, p, k, False),
                   RCheck("pbinom(%r, %r, %r, lower.tail = FALSE)", binomial_cases, discrete_rel, BINOM_R)),
           nonzero_relative),
        fn("binomial_eq", binomial_cases, everywhere,
           checked(binom_pmf, RCheck("dbinom(%r, %r, %r)", binomial_cases, discrete_rel, BINOM_R)),
           nonzero_relative),
        fn("poisson_le", poisson_cases, everywhere,
           checked(lambda lam, k: poisson_tail(lam, k, True),
                   RCheck("ppois(%r, %r)", poisson_cases, discrete_rel, POIS_R)),
           flushing(set(), condition_scale(lambda lam, k: poisson_tail(lam, k, True)))),
        fn("poisson_gt", poisson_cases, everywhere,
           checked(lambda lam, k: poisson_tail(lam, k, False),
                   RCheck("ppois(%r, %r, lower.tail = FALSE)", poisson_cases, discrete_rel, POIS_R)),
           flushing(set(), condition_scale(lambda lam, k: poisson_tail(lam, k, False)))),
        fn("poisson_eq", poisson_cases, everywhere,
           checked(poisson_pmf, RCheck("dpois(%r, %r)", poisson_cases, discrete_rel, POIS_R)),
           flushing(set(), condition_scale(poisson_pmf))),
        fn("hyper_le", hyper_cases, everywhere,
           checked(lambda n, l, m, k: hyper_exact(n, l, m, k, "le"),
                   RCheck("phyper(%r, %r, %r - %r, %r)", hyper_cases, discrete_rel, HYPER_R)),
           nonzero_relative),
        fn("hyper_gt", hyper_cases, everywhere,
           checked(lambda n, l, m, k: hyper_exact(n, l, m, k, "gt"),
                   RCheck("phyper(%r, %r, %r - %r, %r, lower.tail = FALSE)", hyper_cases, discrete_rel, HYPER_R)),
           nonzero_relative),
        fn("hyper_eq", hyper_cases, everywhere,
           checked(lambda n, l, m, k: hyper_exact(n, l, m, k, "eq"),
                   RCheck("dhyper(%r, %r, %r - %r, %r)", hyper_cases, discrete_rel, HYPER_R)),
           nonzero_relative),
    ])


def main(argv):
    fam = family()
    if len(argv) > 1:  # a trial run of some functions, written beside the table
        fam.functions = [f for f in fam.functions if f[0] in argv[1:]]
    generate(fam, "upper_tails", TABLE if len(argv) == 1 else TABLE + ".trial", [
        "Reference values of every tail, upper ones included, of the Normal, chi-square,",
        "gamma, non-central, studentized-range and discrete probabilities and deviates,",
        "computed with mpmath at %d and %d bits and checked against R (scipy's" % BITS,
        "studentized range is that distribution's reference).  Generated by tools/gen_upper_tail_reference.py;",
        "do not edit by hand."])


if __name__ == "__main__":
    main(sys.argv)
