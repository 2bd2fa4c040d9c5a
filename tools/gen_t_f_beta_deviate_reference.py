#!/usr/bin/python3
# Needs python3-mpmath and r-base-core (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the sweeps of the Student t, F and beta deviates
(basicstats) against R: every tail kind of g01fbc (lower, upper, two-tailed
significance and confidence), g01fdc and g01fec, for p from 1e-300 to
1 - 1e-10.

Each deviate starts from R (qt, qf, qbeta; qt with lower.tail = FALSE for
the upper tail, of p/2 for the two-tailed significance and of (1 - p)/2
for the confidence) and is solved in mpmath on the smaller tail, formed
exactly from p, at the two precisions of the generator core
(tools/reference_core.py).  Where R is exact, its value agrees with the
root to 1e-12 of the case's condition number.  It is not exact in some far
lower tails (qt at 1e-300 below 5 degrees of freedom, up to 1e-2; qf below
1e-3 with few degrees of freedom or one above 1e5, up to 5e-3): there the
root stands alone, and the generator lists those cases as it writes the
table.  Nor is it for the confidence kind with p below 1/2, where R rounds
(1 - p)/2 as the routine's method does (see the scales): there the root
starts from R, or, for a p so small that the rounded argument has lost it,
from the slope at 0.  Deviates below the smallest normal double are left out
(the routines report those beta deviates as not converging).

Scales.  A route with a relative tolerance tau may err by tau, or by the
condition number's share cond 2^-53 where that is larger: the scale is
|t| max(1, cond 2^-52 / tau).  cond is the true condition number of the
deviate, max(|p dP1/dp|, P1) / (g(t) t) for the probability P1 that the
route solves for (g the density at t) plus |df dG/ddf| / (g(t) t) for each
degree of freedom or shape at fixed t.  For the confidence kind with p
below 1/2 the route takes the one-tail probability P1 = (1 - p)/2, whose
rounding near 1/2 the method cannot avoid (its Normal and beta deviates
take P1 itself): there cond is taken with respect to P1.  The routes'
tolerances: the closed forms for 1 and 2 degrees of freedom and the beta
deviate at tol 0 run to rounding (2^-52); the beta routes of the t and F
deviates solve at 5e-6.  Where a route approximates (Hill's inverse
expansion for 3 or more degrees of freedom, with either of the two
constants the routines use; the F deviate with a degree of freedom above
1e5 taken as infinite, or the Normal approximation when both are), the
route's own value in mpmath against the exact deviate is the method's
limit and joins the scale, over the route's floor tau: max(that, |approx -
deviate| / tau).  Hill's expansion takes the exact Normal deviate here;
its floor is the accuracy of the routines' Normal deviate under it, as
that deviate's own tests state it: 1e-12 down to a one-tail probability of
1e-20, and 2e-8 below, past the range its rational approximations were
fitted on (8e-11 at 1e-100, 2e-8 at 1e-300).

Usage: /usr/bin/python3 tools/gen_t_f_beta_deviate_reference.py
       writes basicstats/tests/t_f_beta_deviate_reference.h.
"""
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mpmath import mp, mpf  # noqa: E402

from gen_distribution_reference import lower_gamma, normal_deviate, upper_gamma  # noqa: E402
from gen_t_f_reference import beta_pair, f_lower, f_upper, t_upper  # noqa: E402
from gen_t_f_beta_tail_reference import r_numbers  # noqa: E402
from reference_core import DBL_MIN, Family, fn, generate  # noqa: E402

TABLE = "basicstats/tests/t_f_beta_deviate_reference.h"
BITS = (128, 192)
AGREE = 100
UNIT = 2.0 ** -52
R_AGREE = 1e-12

P = [1e-300, 1e-100, 1e-20, 1e-10, 1e-3, 0.025, 0.3, 0.49, 0.5, 0.75, 0.975, 0.999, 1 - 1e-10]
T_DF = [1.0, 1.5, 2.0, 2.5, 2.999, 3.0, 4.5, 5.0, 7.3, 20.0, 100.0, 1e4]
F_DF = [(1.0, 1.0), (0.5, 0.7), (2.0, 2.0), (3.0, 4.0), (3.5, 7.25), (5.0, 2.0), (10.0, 40.0), (200.0, 3.0),
        (136.5, 1.108), (1e5, 1e5), (2e5, 10.0), (10.0, 2e5), (4.0, 3e5), (2e5, 3e5)]
F_EXTRA = [(0.974, 136.5, 1.108), (0.999, 5.0, 2.0)]
# The routes that take a degree of freedom as infinite: their own error
# grows without bound in the far tails, and the chi-square deviate of
# 1 - p exists only while 1 - p is not 1.
F_APPROX_P = [1e-10, 1e-3, 0.025, 0.3, 0.5, 0.75, 0.975, 0.999, 1 - 1e-10]
BETA_SHAPES = [(0.5, 0.5), (1.0, 1.0), (2.0, 3.0), (0.1, 10.0), (10.0, 0.1), (20.0, 30.0), (3.5, 0.75),
               (0.02, 0.02), (1000.0, 1000.0), (1e5, 2e5)]

KINDS = ["lower", "upper", "signif", "confid"]
R_T = {
    "lower": "qt(%r, %r)",
    "upper": "qt(%r, %r, lower.tail=FALSE)",
    "signif": "qt(%r/2, %r, lower.tail=FALSE)",
    "confid": "qt((1 - %r)/2, %r, lower.tail=FALSE)",
}


def t_cases(rng=None):
    return [(p, df) for df in T_DF for p in P]


def f_cases(rng=None):
    cases = []
    for d1, d2 in F_DF:
        ps = F_APPROX_P if d1 > 1e5 or d2 > 1e5 else P
        cases += [(p, d1, d2) for p in ps if p != 0.5 or d1 <= 1e5 or d2 <= 1e5]
    return cases + F_EXTRA


def beta_cases(rng=None):
    return [(p, a, b) for a, b in BETA_SHAPES for p in P]


R = {}


def solve(cdf, p, start):
    """The root of cdf(x) = p near `start`, by secant steps on x = start
    exp(u); R's start may be off where R is not exact (its far tails), but
    not by more than a third."""
    p = mpf(p)
    x0 = mpf(start)
    u = mp.findroot(lambda u: cdf(x0 * mp.exp(u)) - p, (mpf(0), mpf(2) ** -40), solver="secant",
                    tol=mpf(2) ** (-mp.prec + 10), maxsteps=400)
    if abs(u) > 0.3:
        raise ValueError("start %r and root %s disagree" % (start, x0 * mp.exp(u)))
    return x0 * mp.exp(u)


# Cases where R's deviate is not within R_AGREE of mpmath's root: the root
# stands alone there (and R's value, which started it, is reported).
R_INEXACT = {}


def check_r(name, args, r, value, cond_scale):
    """R against the root: within R_AGREE of the condition scale, or noted
    as not exact; more than 5%% apart is an error of the generator."""
    diff = abs(r - float(value))
    if diff > 0.05 * abs(float(value)) and diff > R_AGREE * cond_scale:
        raise ValueError("q%s%r: R %r, mpmath %s" % (name, args, r, mp.nstr(value, 17)))
    if diff > R_AGREE * cond_scale:
        R_INEXACT[(name, tuple(args))] = diff / abs(float(value))


def r_starts():
    if not R:
        for kind in KINDS:
            R["t_" + kind] = dict(zip(t_cases(), r_numbers([R_T[kind] % c for c in t_cases()])))
        R["f"] = dict(zip(f_cases(), r_numbers(["qf(%r, %r, %r)" % c for c in f_cases()])))
        R["beta"] = dict(zip(beta_cases(), r_numbers(["qbeta(%r, %r, %r)" % c for c in beta_cases()])))
        # 1 - x for p > 1/2: the deviate of 1 - p (exact) with the shapes
        # exchanged.
        upper = [c for c in beta_cases() if c[0] > 0.5]
        R["beta_c"] = dict(zip(upper, r_numbers(["qbeta(%r, %r, %r)" % (1 - p, b, a) for p, a, b in upper])))
    return R


# ---------------------------------------------------------------------------
# The t deviate: |t| solves G(|t|) = P1, G the upper tail.

def one_tail(kind, p):
    """(P1, dP1/dp, sign) in mpmath, exact from p."""
    half = mpf(1) / 2
    if kind == "lower":
        return (p, 1, -1) if p < half else (1 - p, -1, 1)
    if kind == "upper":
        return (p, 1, 1) if p < half else (1 - p, -1, -1)
    if kind == "signif":
        return p / 2, half, 1
    return (1 - p) / 2, -half, 1


CONFID_FROM_SLOPE = 1e-6


def t_density(t, df):
    return mp.exp(mp.loggamma((df + 1) / 2) - mp.loggamma(df / 2) - mp.log(df * mp.pi) / 2
                  - (df + 1) / 2 * mp.log1p(t * t / df))


def t_deviate(kind):
    def value(p, df):
        # Near the centre the tail differs from 1/2 by about t: the bits of
        # 1/2 - P1 come on top of the working precision.
        with mp.extraprec(10 + max(0, int(-mp.log(abs(mpf(1) / 2 - one_tail(kind, p)[0]) + mpf(2) ** -2000, 2)))):
            p1, _, sign = one_tail(kind, p)
            if p1 == mpf(1) / 2:
                return mpf(0)
            start = abs(r_starts()["t_" + kind][(float(p), float(df))])
            if kind == "confid" and p < CONFID_FROM_SLOPE:
                # R's argument (1 - p)/2 has lost p: start from the slope at
                # 0, within t^2 of the root.
                start = float((mpf(1) / 2 - p1) / t_density(0, df))
            return sign * solve(lambda t: t_upper(t, df), p1, start)
    return value


def normal_inverse(p1):
    """The Normal deviate of p1 <= 1/2: by the smaller tail far out, by erf
    near the centre, where 1 - 2 p1 is small and exact."""
    if p1 < mpf(1) / 4:
        return normal_deviate(p1)
    return -mp.sqrt(2) * mp.erfinv(1 - 2 * p1)


def hill_inverse(p1, df, c82):
    """The routines' inverse expansion for df >= 3, in mpmath with the exact
    Normal deviate."""
    a = 1 / (df - mpf(1) / 2)
    b = 48 / (a * a)
    c = ((20700 * a / b - 98) * a - 16) * a + mpf("96.36")
    d = ((mpf("94.5") / (b + c) - 3) / b + 1) * mp.sqrt(a * mp.pi / 2) * df
    y = (2 * d * p1) ** (2 / df)
    if y > a + mpf("0.05"):
        x = normal_inverse(p1)
        x2 = x * x
        if df < 5:
            c += mpf("0.3") * (df - mpf("4.5")) * (x + mpf("0.6"))
        c = (((d * x / 2 - 5) * x - 7) * x - 2) * x + b + c
        yy = (((((mpf("0.4") * x2 + mpf("6.3")) * x2 + 36) * x2 + mpf("94.5")) / c - x2 - 3) / b + 1) * x
        y = a * yy * yy
        y = mp.expm1(y) if y > mpf("0.0002") else y + y * y / 2
    else:
        y = ((1 / (((df + 6) / (df * y) - mpf("0.089") * d - c82) * (df + 2) * 3) + mpf("0.5") / (df + 4)) * y
             - 1) * (df + 1) / (df + 2) + 1 / y
    return mp.sqrt(df * y)


def t_region(kind):
    def region(p, df):
        p1 = {"lower": min(p, 1 - p), "upper": min(p, 1 - p), "signif": p / 2, "confid": 0.5 - p / 2}[kind]
        if df == 1.0 and p1 != 0.5 and 0.5 - p1 < 1e-14:
            return None  # the tangent's pole: the routine reports it (tested on its own)
        if df == 1.0 or df == 2.0:
            return "closed"
        if df < 3.0:
            return "beta"
        # Below 1e-20 the Normal deviate under the expansion is past the
        # range its rational approximations were fitted on (8e-11 at 1e-100,
        # 2e-8 at 1e-300, as its own tests state).
        return "hill_far" if p1 < 1e-20 else "hill"
    return region


T_TAU = {"closed": UNIT, "beta": 5e-6, "hill": 1e-12, "hill_far": 2e-8}


def t_scale(kind):
    def scale(args, value, region):
        with mp.workprec(128):
            p, df = (mpf(a) for a in args)
            t = abs(mpf(value))
            p1, dp1, _ = one_tail(kind, p)
            g = t_density(t, df)
            h = df * mpf(2) ** -40
            dg_ddf = (t_upper(t, df + h) - t_upper(t, df - h)) / (2 * h)
            total = (max(abs(p * dp1), p1) + abs(df * dg_ddf)) / g  # |t| cond
            tau = T_TAU[region]
            s = max(float(t), float(total) * UNIT / tau, DBL_MIN)
            r = r_starts()["t_" + kind][(float(args[0]), float(args[1]))]
            if not (kind == "confid" and p < mpf(1) / 2):
                check_r("t " + kind, args, r, value, max(float(t), float(total)))
            if region.startswith("hill"):
                err = max(abs(hill_inverse(p1, df, c) - t) for c in (mpf("0.82"), mpf("0.822")))
                s = max(s, float(err) / tau)
            return s
    return scale


# ---------------------------------------------------------------------------
# The F and beta deviates, solved on the smaller tail.

def lower_or_upper(lower, upper, p, start):
    if p > mpf(1) / 2:
        return solve(upper, 1 - p, start)
    return solve(lower, p, start)


def f_deviate(p, d1, d2):
    start = r_starts()["f"][(float(p), float(d1), float(d2))]
    return lower_or_upper(lambda f: f_lower(f, d1, d2), lambda f: f_upper(f, d1, d2), p, start)


def underflows(name, args):
    """A deviate below the smallest normal double (R's value is 0 or
    subnormal): left to the tests of the routines' failures."""
    return abs(r_starts()[name][tuple(args)]) < DBL_MIN


def f_region(p, d1, d2):
    if underflows("f", (p, d1, d2)):
        return None
    large1, large2 = d1 > 1e5, d2 > 1e5
    if large1 and large2:
        return "normal"
    return "chi" if large1 or large2 else "beta"


@functools.lru_cache(maxsize=None)
def chisq_start(p, df, upper):
    return r_numbers(["qchisq(%r, %r, lower.tail=%s)" % (p, df, "FALSE" if upper else "TRUE")])[0]


def chisq_deviate(p, df, upper):
    """The chi-square deviate whose lower tail (upper: upper tail) is p."""
    start = chisq_start(float(p), float(df), upper) / 2
    lower_tail, upper_tail = (lambda x: lower_gamma(df / 2, x)), (lambda x: upper_gamma(df / 2, x))
    if upper:
        lower_tail, upper_tail = upper_tail, lower_tail
    return 2 * lower_or_upper(lower_tail, upper_tail, p, start)


def f_approximation(p, d1, d2):
    """The F deviate of the routes that take a degree of freedom above 1e5
    as infinite, in mpmath."""
    large1, large2 = d1 > 1e5, d2 > 1e5
    if large1 and large2:
        z = normal_deviate(p)
        return (z * mp.sqrt(2 * (d1 + d2 - 2) / (d1 * (d2 - 4))) + 1) * d2 / (d2 - 2)
    if large2:
        return chisq_deviate(p, d1, False) / d1
    return d2 / chisq_deviate(p, d2, True)


def f_density(f, d1, d2):
    return mp.exp(d1 / 2 * mp.log(d1 / d2) + (d1 / 2 - 1) * mp.log(f) - (d1 + d2) / 2 * mp.log1p(d1 * f / d2)
                  - (mp.loggamma(d1 / 2) + mp.loggamma(d2 / 2) - mp.loggamma((d1 + d2) / 2)))


def beta_deviate(p, a, b):
    """Solved for x below the median, for 1 - x above it (from the deviate
    of 1 - p with the shapes exchanged)."""
    key = (float(p), float(a), float(b))
    if p > mpf(1) / 2:
        return 1 - solve(lambda y: beta_pair(b, a, y, 1 - y), 1 - p, r_starts()["beta_c"][key])
    return solve(lambda x: beta_pair(a, b, x, 1 - x), p, r_starts()["beta"][key])


def beta_region(p, a, b):
    """Deviates whose x or 1 - x is below the smallest normal double are
    left to the tests of the failures."""
    if underflows("beta", (p, a, b)) or (p > 0.5 and underflows("beta_c", (p, a, b))):
        return None
    return "all"


def beta_density(x, a, b):
    return mp.exp((a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - (mp.loggamma(a) + mp.loggamma(b)
                                                                    - mp.loggamma(a + b)))


def deviate_scale(name, cdf, density, tau, approx=None):
    """|x| max(1, cond 2^-52 / tau) for the deviate x of the lower tail p of
    cdf(x, *shapes), cond = (p + sum |s dF/ds|) / (density x); the
    approximation's own error over tau where the route approximates."""
    def scale(args, value, region):
        with mp.workprec(128):
            p = mpf(args[0])
            shapes = [mpf(a) for a in args[1:]]
            x = mpf(value)
            total = p
            for i, s in enumerate(shapes):
                h = s * mpf(2) ** -40
                up, down = list(shapes), list(shapes)
                up[i] += h
                down[i] -= h
                total += abs(s * (cdf(x, *up) - cdf(x, *down)) / (2 * h))
            total /= density(x, *shapes)
            t = tau[region]
            s = max(float(abs(x)), float(total) * UNIT / t, DBL_MIN)
            r = r_starts()[name][tuple(float(a) for a in args)]
            check_r(name, args, r, value, max(float(abs(x)), float(total)))
        if approx is not None and region != "beta":
            with mp.workprec(BITS[1]):
                s = max(s, float(abs(approx(*[mpf(a) for a in args]) - value)) / t)
        return s
    return scale


F_TAU = {"beta": 5e-6, "chi": 5e-6, "normal": 5e-6}
BETA_TAU = {"all": UNIT}


def family():
    functions = []
    for kind in KINDS:
        functions.append(fn("t_" + kind, t_cases, t_region(kind), t_deviate(kind), t_scale(kind)))
    functions.append(fn("f_deviate", f_cases, f_region, f_deviate,
                        deviate_scale("f", lambda f, d1, d2: f_lower(f, d1, d2), f_density, F_TAU,
                                      f_approximation)))
    functions.append(fn("beta_deviate", beta_cases, beta_region, beta_deviate,
                        deviate_scale("beta", lambda x, a, b: beta_pair(a, b, x, 1 - x), beta_density, BETA_TAU)))
    return Family(BITS, AGREE, lambda label: label.split("_")[0], False, functions)


def main(argv):
    generate(family(), "t_f_beta_deviate", TABLE, [
        "Reference values of every tail kind of the Student t, F and beta deviates,",
        "for p from 1e-300, solved with mpmath at %d and %d bits from R's values and" % BITS,
        "checked against them.  Generated by tools/gen_t_f_beta_deviate_reference.py;",
        "do not edit by hand."])
    for (name, args), rel in sorted(R_INEXACT.items()):
        print("R not exact: q%s%r, %.2g relative" % (name, args, rel))


if __name__ == "__main__":
    main(sys.argv)
