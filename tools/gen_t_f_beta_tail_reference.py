#!/usr/bin/python3
# Needs python3-mpmath and r-base-core (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the sweeps of the Student t, F and beta tails
(basicstats) against R: every tail that g01ebc, g01edc and g01eec offer,
upper tails included, down to probabilities of 1e-300.

The arguments come from R: for each degrees of freedom (or shapes), the
points whose upper and lower tails are 0.4, 0.1, 1e-3, 1e-10, 1e-30,
1e-100, 1e-200 and 1e-300 (qt, qf, qbeta, rounded to six digits), and the
cases of the issue that these sweeps were written for.  Each tail is
computed in mpmath at two precisions through the generator core
(tools/reference_core.py), with 1 - x formed exactly, and R's value of the
same tail (pt, pf and pbeta with lower.tail = FALSE for the upper tails;
the two-tailed significance 2 pt(-|t|), the confidence the beta tail of
t^2/(df + t^2) or of df/(df + t^2), whichever is the smaller) must agree with it to 1e-12 of the case's condition
number: R is exact there, and the table's value is mpmath's.

Scales.  A route that stops at a tolerance tau (relative) may err by tau,
or by what the rounding of the arguments causes, cond 2^-53, where that is
larger: the scale is |value| max(1, cond 2^-52 / tau), cond the true
condition number sum |t dP/dt / P| over the arguments (reference_core's
condition_scale), so that a bound of k tau (in units of 2^-52 of the
scale) is k tau of the value or k cond units.  The routes' tolerances:
the beta tails of the t routine 1e-5, Hill's expansion 1e-5 (it stops
where its error passes that, ln(1 + t^2/df) = 2: see check_switch), the
beta tails of the F routine 5e-6.  Where a route approximates the
distribution (the F tails with a degree of freedom above 1e5 taken as
infinite, the cube-root approximation), its own error, the route's value
in mpmath against the exact tail, is the method's limit and joins the
scale: max(that, |approx - value| / tau), so that the routine must stay
within k times the approximation's own error.  The beta tails of g01eec run
to 10 eps; their density term is formed from logarithms whose rounding
moves the result by their size times eps: the envelope of
tools/gen_distribution_reference.py (beta_scale).

With df = +inf the t tails are the Normal tails of the same kind: the
tinf_* functions hold t alone (the test passes df = +inf) and are checked
against R's pnorm; their scale is |value| max(1, cond).

check_switch measures, in mpmath, the relative error of Hill's expansion
(the routine's own formula) against the exact t tail: below ln(1 + t^2/df)
= 2 it stays under the beta route's tolerance 1e-5 for every df from 20 up
(where the tail is above the smallest double), and the point where it
passes 1e-5 lies beyond 2 (2.50 at df = 20, 2.02 at df = 1e4).

Usage: /usr/bin/python3 tools/gen_t_f_beta_tail_reference.py
       writes basicstats/tests/t_f_beta_tail_reference.h.
"""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mpmath import mp, mpf  # noqa: E402

from gen_distribution_reference import beta_scale, first_word, lower_gamma, normal_region, upper_gamma  # noqa: E402
from gen_t_f_reference import beta_pair, f_lower, f_upper, t_lower, t_upper  # noqa: E402
from reference_core import DBL_MIN, Family, condition_scale, fn, generate, ulps_around  # noqa: E402

TABLE = "basicstats/tests/t_f_beta_tail_reference.h"
BITS = (128, 192)
AGREE = 100
UNIT = 2.0 ** -52
R_AGREE = 1e-12  # R against mpmath, relative, times max(1, cond)

TARGETS = [0.4, 0.1, 1e-3, 1e-10, 1e-30, 1e-100, 1e-200, 1e-300]
T_DF = [1.0, 1.5, 3.0, 7.3, 19.999, 20.0, 25.5, 60.0, 150.0, 1000.0, 1e4, 1e5]
# Hill's expansion stops at ln(1 + t^2/df) = 2: t = sqrt((e^2 - 1) df).
T_SWITCH_DF = [20.0, 60.0, 150.0]
T_EXTRA = [(0.0, 5.0), (0.0, 50.0), (1e-3, 7.3), (-1e-3, 100.0), (1e5, 20.0), (-1e5, 20.0), (1e10, 20.0),
           (1e10, 3.0), (1e100, 1.0), (-1e150, 1.5)]
F_DF = [(1.0, 1.0), (0.5, 0.7), (2.0, 2.0), (3.5, 7.25), (5.0, 12.0), (50.0, 7.0), (200.0, 3.0), (30.5, 60.0),
        (1e5, 1e5), (2e5, 10.0), (10.0, 2e5), (2e5, 3e5)]
F_EXTRA = [(1e15, 50.0, 7.0), (0.0, 3.0, 4.0), (1.0, 1.0, 1.0), (2.7, 5.0, 12.0)]
BETA_SHAPES = [(0.5, 0.5), (1.0, 1.0), (2.0, 3.0), (0.1, 100.0), (100.0, 0.1), (20.0, 30.0), (3.5, 12.25),
               (1000.0, 1000.0), (1e5, 2e5), (1e6, 1e6 / 3)]
# The F routes that approximate the distribution get fewer targets: their
# own error grows without bound in the far tails.
APPROX_TARGETS = [0.4, 0.1, 1e-3, 1e-10]

TAU = {"t": {"beta": 1e-5, "hill": 1e-5}, "f": {"beta": 5e-6, "chi": 5e-6, "cube": 5e-6}}


def sig6(v):
    return float("%.6g" % v)


def r_numbers(exprs):
    """R's values of the expressions, through a script file (a long -e
    argument is cut by Rscript)."""
    code = "options(digits=17)\n" + "".join('cat(sprintf("%%.17g", %s), sep="\\n")\n' % e for e in exprs)
    with tempfile.NamedTemporaryFile("w", suffix=".R") as script:
        script.write(code)
        script.flush()
        out = subprocess.run(["Rscript", script.name], capture_output=True, text=True, check=True).stdout
    values = [float(v) for v in out.split()]
    if len(values) != len(exprs):
        raise ValueError("R gave %d values for %d expressions" % (len(values), len(exprs)))
    return values


def r_args(template, points):
    """R's quantiles for (target, parameters...) as six-digit doubles."""
    return [sig6(v) for v in r_numbers([template % p for p in points])]


CACHE = {}


def t_cases(rng=None):
    if "t" not in CACHE:
        points = [(p, df) for df in T_DF for p in TARGETS]
        ts = r_args("qt(%r, %r, lower.tail=FALSE)", points)
        cases = []
        for (p, df), t in zip(points, ts):
            cases += [(t, df), (-t, df)]
        for df in T_SWITCH_DF:
            cases += [(t, df) for t in ulps_around(math.sqrt(math.expm1(2.0) * df), 2)]
        CACHE["t"] = cases + T_EXTRA
    return CACHE["t"]


def f_cases(rng=None):
    if "f" not in CACHE:
        cases = []
        for d1, d2 in F_DF:
            targets = APPROX_TARGETS if d1 > 1e5 or d2 > 1e5 else TARGETS
            points = [(p, d1, d2) for p in targets]
            for template in ("qf(%r, %r, %r, lower.tail=FALSE)", "qf(%r, %r, %r)"):
                # The far upper tail of few degrees of freedom lies beyond
                # the largest double.
                cases += [(f, d1, d2) for f in r_args(template, points) if 0 < f < math.inf]
        CACHE["f"] = cases + F_EXTRA
    return CACHE["f"]


def beta_cases(rng=None):
    if "beta" not in CACHE:
        cases = []
        for a, b in BETA_SHAPES:
            points = [(p, a, b) for p in TARGETS]
            for template in ("qbeta(%r, %r, %r)", "qbeta(%r, %r, %r, lower.tail=FALSE)"):
                cases += [(x, a, b) for x in r_args(template, points) if 0 < x < 1]
        CACHE["beta"] = cases
    return CACHE["beta"]


# ---------------------------------------------------------------------------
# The tails in mpmath, and the same tails in R.

def t_signif(t, df):
    return 2 * t_lower(-abs(t), df)


def t_confid(t, df):
    """P(|T| <= |t|) = I_y(1/2, df/2), y = t^2/(df + t^2), from its own side."""
    if t == 0:
        return mpf(0)
    d = df + t * t
    return beta_pair(mpf(1) / 2, df / 2, t * t / d, df / d)


def beta_lower(x, a, b):
    return beta_pair(a, b, x, 1 - x)


def beta_upper(x, a, b):
    return beta_pair(b, a, 1 - x, x)


R_TAILS = {
    "t_lower": "pt(%r, %r)",
    "t_upper": "pt(%r, %r, lower.tail=FALSE)",
    "t_signif": "2*pt(-abs(%r), %r)",
    "t_confid": "local({t <- %r; df <- %r; if (t^2 < df) pbeta(t^2/(df + t^2), 0.5, df/2) else "
                "pbeta(df/(df + t^2), df/2, 0.5, lower.tail=FALSE)})",
    "f_lower": "pf(%r, %r, %r)",
    "f_upper": "pf(%r, %r, %r, lower.tail=FALSE)",
    "beta_lower": "pbeta(%r, %r, %r)",
    "beta_upper": "pbeta(%r, %r, %r, lower.tail=FALSE)",
}

R_VALUES = {}


def r_value(label, args):
    if label not in R_VALUES:
        cases = {"t": t_cases, "f": f_cases, "beta": beta_cases}[first_word(label)]()
        template = R_TAILS[label]
        exprs = []
        for c in cases:
            exprs.append(template % c)
        R_VALUES[label] = dict(zip([tuple(float(a) for a in c) for c in cases], r_numbers(exprs)))
    return R_VALUES[label][tuple(args)]


# ---------------------------------------------------------------------------
# Routes and scales.

def t_region(t, df):
    if df < 20.0 or math.log1p(t * t / df) > 2.0:
        return "beta"
    return "hill"


def f_region(f, d1, d2):
    large1, large2 = d1 > 1e5, d2 > 1e5
    if large1 and large2:
        return "cube"
    return "chi" if large1 or large2 else "beta"


def beta_density_log(x, a, b):
    """ln of the density term that the beta routine forms, in the orientation
    it takes: below ln 2^-1022 the routine reports the tail too close to 0
    or 1 (and the F and t routines return 0 for it)."""
    s = a + b
    swapped = a < s * x
    xx, cx, pp, qq = (1 - x, x, b, a) if swapped else (x, 1 - x, a, b)
    return pp * mp.log(xx) + (qq - 1) * mp.log(cx) - (mp.loggamma(pp) + mp.loggamma(qq) - mp.loggamma(s))


LN_TINY = math.log(2.0 ** -1022)


def representable(x, a, b):
    """False where the beta routine's density term underflows (with a
    margin of 1 either side, so that rounding cannot flip the route)."""
    with mp.workprec(128):
        return beta_density_log(mpf(x), mpf(a), mpf(b)) > LN_TINY + 1


def t_classify(t, df):
    if t != 0 and (df < 20.0 or math.log1p(t * t / df) > 2.0):
        if not representable(df / (df + t * t), df / 2, 0.5):
            return None
    return t_region(t, df)


def f_classify(f, d1, d2):
    region = f_region(f, d1, d2)
    if region == "beta" and f > 0:
        w = d1 * f
        if not (math.isinf(w) or representable(w / (w + d2), d1 / 2, d2 / 2)):
            return None
        if not representable(d2 / (d2 + w), d2 / 2, d1 / 2):
            return None
    return region


def beta_classify(x, a, b):
    return "series" if representable(x, a, b) else None


def f_approximation(lower):
    """The value that the chi-square and cube-root routes approximate the F
    tail by, in mpmath."""
    def approx(f, d1, d2):
        large1, large2 = d1 > 1e5, d2 > 1e5
        if large1 and large2:
            c1, c2 = 2 / (9 * d1), 2 / (9 * d2)
            w = mp.cbrt(f)
            z = ((1 - c2) * w - 1 + c1) / mp.sqrt(c2 * w * w + c1)
            return mp.ncdf(z if lower else -z)
        if large2:
            return (lower_gamma if lower else upper_gamma)(d1 / 2, d1 * f / 2)
        return (upper_gamma if lower else lower_gamma)(d2 / 2, d2 / f / 2)
    return approx


def checked_scale(label, value_mp, tau, approx=None):
    """|value| max(1, cond 2^-52 / tau(region)), and the approximation's
    own error over tau where the route approximates; after checking R's
    value of the tail against the reference."""
    condition = condition_scale(value_mp)

    def scale(args, value, region):
        v = abs(float(value))
        c = float(condition(args, value, region))  # |value| max(1, cond)
        r = r_value(label, args)
        if abs(r - float(value)) > R_AGREE * max(c, DBL_MIN):
            raise ValueError("%s%r: R %r, mpmath %s" % (label, args, r, mp.nstr(value, 17)))
        t = tau(region)
        s = max(v, c * UNIT / t, DBL_MIN)
        if approx is not None and region != "beta":
            with mp.workprec(BITS[1]):
                s = max(s, float(abs(approx(*[mpf(a) for a in args]) - value)) / t)
        return s
    return scale


def beta_checked_scale(label):
    def scale(args, value, region):
        s = beta_scale(args, value, region)
        r = r_value(label, args)
        if abs(r - float(value)) > R_AGREE * s:
            raise ValueError("%s%r: R %r, mpmath %s" % (label, args, r, mp.nstr(value, 17)))
        return s
    return scale


# ---------------------------------------------------------------------------
# Where Hill's expansion stops.

def hill_tail(t, df):
    """The routine's expansion in mpmath: the tail beyond |t| for df >= 20."""
    a = df - mpf(1) / 2
    b = 48 * a * a
    z = a * mp.log1p(t * t / df)
    u = mp.sqrt(z) * (1 + (z + 3 + (((-mpf(2) / 5 * z - mpf(33) / 10) * z - 24) * z - mpf(171) / 2)
                           / (mpf(4) / 5 * z * z + 100 + b)) / b)
    return mp.erfc(u / mp.sqrt(2)) / 2


def hill_error(t, df):
    return abs(hill_tail(t, df) / t_upper(t, df) - 1)


def check_switch():
    """Hill's expansion keeps 1e-5 up to ln(1 + t^2/df) = 2 and loses it
    beyond; checked on a grid of df from 20 to 1500 (above, the tail at the
    switch is below the smallest double)."""
    with mp.workprec(160):
        for df in [20, 20.5, 22, 25, 30, 40, 60, 100, 200, 400, 700, 1000, 1500]:
            df = mpf(df)
            edge = mp.sqrt(mp.expm1(2) * df)
            worst = max(hill_error(edge * mpf(k) / 64, df) for k in range(1, 65))
            if worst > mpf("1e-5"):
                raise ValueError("Hill's expansion loses 1e-5 below the switch at df = %s" % df)
    print("Hill's expansion within 1e-5 up to ln(1 + t^2/df) = 2 for df in [20, 1500]")


# ---------------------------------------------------------------------------
# Infinitely many degrees of freedom: the Normal tails, of each tail kind,
# against R's pnorm.  The cases hold t only; the test passes df = +inf.

T_NORMAL = [0.0, 0.25, -0.7, 1.5, -2.9, 3.2, -5.0, 8.5, -12.0, 20.0, -37.5]
R_NORMAL = {
    "tinf_lower": "pnorm(%r)",
    "tinf_upper": "pnorm(%r, lower.tail=FALSE)",
    "tinf_signif": "2*pnorm(-abs(%r))",
    "tinf_confid": "1 - 2*pnorm(-abs(%r))",
}
NORMAL_VALUES = {
    "tinf_lower": lambda t: mp.ncdf(t),
    "tinf_upper": lambda t: mp.ncdf(-t),
    "tinf_signif": lambda t: 2 * mp.ncdf(-abs(t)),
    "tinf_confid": lambda t: mp.erf(abs(t) / mp.sqrt(2)),
}


def normal_fn(label):
    value_mp = NORMAL_VALUES[label]
    condition = condition_scale(value_mp)

    def scale(args, value, region):
        """|value| max(1, cond), after checking R's value against it."""
        c = float(condition(args, value, region))
        if label not in R_VALUES:
            R_VALUES[label] = dict(zip(T_NORMAL, r_numbers([R_NORMAL[label] % t for t in T_NORMAL])))
        r = R_VALUES[label][args[0]]
        if abs(r - float(value)) > R_AGREE * max(c, DBL_MIN):
            raise ValueError("%s%r: R %r, mpmath %s" % (label, args, r, mp.nstr(value, 17)))
        return c

    def classify(t):
        return None if label == "tinf_confid" and t == 0 else normal_region(t)

    return fn(label, lambda rng=None: [(t,) for t in T_NORMAL], classify, value_mp, scale)


def family():
    def tau(kind):
        return lambda region: TAU[kind][region]

    def t_fn(label, value_mp):
        return fn(label, t_cases, t_classify, value_mp, checked_scale(label, value_mp, tau("t")))

    def f_fn(label, value_mp, lower):
        return fn(label, f_cases, f_classify, value_mp,
                  checked_scale(label, value_mp, tau("f"), f_approximation(lower)))

    return Family(BITS, AGREE, first_word, False, [
        t_fn("t_lower", t_lower),
        t_fn("t_upper", t_upper),
        t_fn("t_signif", t_signif),
        t_fn("t_confid", t_confid),
        f_fn("f_lower", f_lower, True),
        f_fn("f_upper", f_upper, False),
        fn("beta_lower", beta_cases, beta_classify, beta_lower, beta_checked_scale("beta_lower")),
        fn("beta_upper", beta_cases, beta_classify, beta_upper, beta_checked_scale("beta_upper")),
    ] + [normal_fn(label) for label in R_NORMAL])


def main(argv):
    check_switch()
    generate(family(), "t_f_beta_tail", TABLE, [
        "Reference values of every tail of the Student t, F and beta tail routines,",
        "down to 1e-300, computed with mpmath at %d and %d bits and checked against" % BITS,
        "R.  Generated by tools/gen_t_f_beta_tail_reference.py; do not edit by hand."])


if __name__ == "__main__":
    main(sys.argv)
