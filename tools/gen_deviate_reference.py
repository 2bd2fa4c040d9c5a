#!/usr/bin/python3
# Needs python3-mpmath, python3-scipy and r-base-core (scripts/deps.sh
# --generators); run with /usr/bin/python3.
"""Reference values for the deviate tests (basicstats): gamma, chi-square,
beta, Student t and F quantiles.

Each quantile starts from R (qgamma, qchisq, qbeta, qt, qf, through
Rscript, printed to 17 digits) and is solved on the distribution function
in mpmath (the smaller tail: 1 - p is exact there) at the two precisions of
the generator core (tools/reference_core.py), which must agree; the R value
must agree with the root to 1e-9, a check on both.  Deviates below the
smallest double (R gives 0) are left to the tests of the underflow failure.

Scales: relative, except the Student t deviate (against max(|t|, 1): near
the centre the deviate is small and its error is that of the probability's
scale).  The regions are the routines' routes.

Usage: /usr/bin/python3 tools/gen_deviate_reference.py
       writes basicstats/tests/deviates_reference.h.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gen_distribution_reference import (first_word, lower_beta, lower_gamma, quantile, r_eval,  # noqa: E402
                                        upper_beta, upper_gamma)
from gen_t_f_reference import f_lower, f_upper, t_lower, t_upper  # noqa: E402
from reference_core import Family, envelope_scale, fn, generate  # noqa: E402

TABLE = "basicstats/tests/deviates_reference.h"
BITS = (128, 192)
AGREE = 100

GAMMA_P = [1e-12, 1e-5, 0.01, 0.2, 0.5, 0.8, 0.99, 0.999999]
GAMMA_A = [0.02, 0.1, 0.16, 0.17, 0.5, 1.0, 2.5, 7.3, 30.0, 1000.0, 1e6]
CHISQ = [(0.05, 0.3), (0.5, 1.0), (0.95, 1.0), (1e-8, 2.0), (0.3, 5.5), (0.999, 10.0), (0.01, 150.0),
         (0.6, 7000.0), (0.025, 1e5), (0.975, 1e5), (0.025, 100000.00000000001), (0.5, 2e5), (0.9, 1e7)]
BETA = [(0.5, 0.5, 0.5), (0.01, 0.5, 0.5), (0.999, 0.5, 0.5), (0.3, 2.0, 3.0), (0.9, 2.0, 3.0),
        (1e-10, 2.0, 3.0), (0.05, 0.1, 10.0), (0.95, 0.1, 10.0), (0.5, 10.0, 0.1), (0.2, 1.0, 1.0),
        (0.7, 20.0, 30.0), (1e-6, 20.0, 30.0), (0.5, 1000.0, 1000.0), (0.025, 1e5, 2e5), (0.975, 1e6, 1e6),
        (0.4, 3.5, 0.75), (0.6, 0.75, 3.5), (0.001, 7.0, 1.5), (0.999, 1.5, 7.0), (0.1, 0.02, 0.02)]
T_P = [1e-8, 0.001, 0.025, 0.3, 0.49, 0.75, 0.975, 0.9999]
T_DF = [1.0, 1.5, 2.0, 2.5, 2.999, 3.0, 4.5, 5.0, 7.3, 20.0, 100.0, 1e4]
F = [(0.05, 1.0, 1.0), (0.5, 3.0, 4.0), (0.95, 3.5, 7.25), (0.99, 10.0, 40.0), (1e-6, 2.0, 2.0),
     (0.3, 30.5, 60.0), (0.999, 200.0, 3.0), (0.5, 1e5, 1e5), (0.9, 2e5, 10.0), (0.1, 2e5, 10.0),
     (0.9, 10.0, 2e5), (0.1, 10.0, 2e5), (0.75, 4.0, 3e5), (0.95, 2e5, 3e5), (0.05, 2e5, 3e5),
     (0.5, 0.5, 0.7)]

GAMMA = [(p, a) for a in GAMMA_A for p in GAMMA_P]
STUDENT = [(p, df) for df in T_DF for p in T_P]


def r_starts(template, cases):
    """R's quantile for each case, as a dict from the case to a float."""
    values = r_eval(['cat(sprintf("%.17g", ' + template % c + '), sep="\\n")' for c in cases])
    return {c: float(v) for c, v in zip(cases, values)}


START = {}


def starts():
    if not START:
        START["gamma"] = r_starts("qgamma(%r, %r)", GAMMA)
        START["chisq"] = r_starts("qchisq(%r, %r)", CHISQ)
        START["beta"] = r_starts("qbeta(%r, %r, %r)", BETA)
        START["t"] = r_starts("qt(%r, %r)", STUDENT)
        START["f"] = r_starts("qf(%r, %r, %r)", F)
    return START


def solve(lower, upper, p, start):
    """The deviate of lower tail p, solved on the smaller tail."""
    if p > 0.5:
        return quantile(upper, 1 - p, start)
    return quantile(lower, p, start)


def gamma_deviate(p, a):
    start = starts()["gamma"][(float(p), float(a))]
    return solve(lambda x: lower_gamma(a, x), lambda x: upper_gamma(a, x), p, start)


def chisq_deviate(p, df):
    start = starts()["chisq"][(float(p), float(df))]
    return 2 * solve(lambda x: lower_gamma(df / 2, x), lambda x: upper_gamma(df / 2, x), p, start / 2)


def beta_deviate(p, a, b):
    start = starts()["beta"][(float(p), float(a), float(b))]
    return solve(lambda x: lower_beta(a, b, x), lambda x: upper_beta(a, b, x), p, start)


def t_deviate(p, df):
    start = starts()["t"][(float(p), float(df))]
    return solve(lambda t: t_lower(t, df), lambda t: t_upper(t, df), p, start)


def f_deviate(p, d1, d2):
    start = starts()["f"][(float(p), float(d1), float(d2))]
    return solve(lambda f: f_lower(f, d1, d2), lambda f: f_upper(f, d1, d2), p, start)


def listed(cases):
    return lambda rng: list(cases)


def gamma_region(p, a):
    if starts()["gamma"][(p, a)] == 0:
        return None  # below the smallest double
    return "near_one" if p > 0.99 else "central"


def chisq_region(p, df):
    return "iterate" if df <= 1e5 else "cube"


def t_region(p, df):
    if df == 1.0 or df == 2.0:
        return "closed"
    return "beta" if df < 3.0 else "hill"


def f_region(p, d1, d2):
    large1, large2 = d1 > 1e5, d2 > 1e5
    if large1 and large2:
        return "normal"
    return "chi" if large1 or large2 else "beta"


FAMILY = Family(BITS, AGREE, first_word, False, [
    fn("gamma_deviate", listed(GAMMA), gamma_region, gamma_deviate),
    fn("chisq_deviate", listed(CHISQ), chisq_region, chisq_deviate),
    fn("beta_deviate", listed(BETA), lambda p, a, b: "all", beta_deviate),
    fn("t_deviate", listed(STUDENT), t_region, t_deviate, envelope_scale(lambda args, value: 1.0)),
    fn("f_deviate", listed(F), f_region, f_deviate),
])


def main(argv):
    generate(FAMILY, "deviates", TABLE, [
        "Reference values of the gamma, chi-square, beta, Student t and F deviates,",
        "solved with mpmath at %d and %d bits from R's starting values.  Generated by" % BITS,
        "tools/gen_deviate_reference.py; do not edit by hand."])


if __name__ == "__main__":
    main(sys.argv)
