#!/usr/bin/python3
# Needs python3-mpmath and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values of the non-central t, chi-square, F and beta lower
tails (basicstats), from mpmath at two precisions through the generator
core (tools/reference_core.py); relative error.

The chi-square, beta and F tails are Poisson mixtures of the central
regularised incomplete gamma and beta ratios, summed over all Poisson
weights above 2^-(precision + 20) of their total; the t tail is the
mixture of beta ratios of Guenther's series (a Normal tail plus two
Poisson-type sums).  The t and chi-square sums are checked against a
direct quadrature of the defining integral (40 digits).

Usage: /usr/bin/python3 tools/gen_noncentral_reference.py
       writes basicstats/tests/noncentral_reference.h.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mpmath as mp  # noqa: E402

from gen_distribution_reference import first_word  # noqa: E402
from reference_core import Family, fn, generate  # noqa: E402

TABLE = "basicstats/tests/noncentral_reference.h"
BITS = (128, 192)
AGREE = 100


def eps():
    """The Poisson weights below this fraction of the total are left out."""
    return mp.mpf(2) ** -(mp.mp.prec + 20)


# (t, df, delta)
NC_T = [(1.0, 10.0, 1.0), (-1.0, 10.0, 1.0), (2.5, 4.0, 1.5), (0.5, 30.0, -0.7), (3.0, 1.0, 2.0),
        (-2.0, 20.0, -1.0), (8.0, 15.0, 6.0), (1.0, 100.5, 0.25), (1.0, 52.0, 0.25), (0.2, 2.5, 4.0), (40.0, 3.0, 30.0)]
# (x, df, lambda)
NC_CHISQ = [(3.0, 4.0, 2.0), (10.0, 4.0, 2.0), (0.5, 1.0, 0.3), (50.0, 10.0, 40.0), (200.0, 3.0, 180.0),
            (1.0, 0.0, 1.5), (5.0, 2.5, 0.0), (1500.0, 20.0, 1400.0), (1e-3, 0.5, 20.0), (30.0, 7.5, 0.01)]
# (f, df1, df2, lambda)
NC_F = [(1.5, 3.0, 10.0, 2.0), (0.5, 5.0, 7.0, 1.0), (4.0, 2.0, 30.0, 10.0), (1.0, 10.0, 2000.0, 5.0),
        (2.0, 4.0, 12.0, 0.0), (0.8, 1.5, 3.5, 25.0)]
# (x, a, b, lambda)
NC_BETA = [(0.3, 2.0, 3.0, 1.0), (0.7, 5.0, 1.5, 4.0), (0.1, 0.5, 0.5, 2.0), (0.5, 20.0, 30.0, 30.0),
           (0.9, 3.0, 3.0, 100.0), (0.02, 1.0, 40.0, 3.0), (0.6, 0.25, 12.0, 0.5)]


def lower_gamma(a, x):
    if x == 0:
        return mp.mpf(0)
    return mp.gammainc(a, 0, x, regularized=True)


def lower_beta(a, b, x):
    return mp.betainc(a, b, 0, x, regularized=True)


def poisson_mixture(h, term):
    """sum_j e^-h h^j / j! term(j), from the mode outwards until the weights are negligible."""
    h = mp.mpf(h)
    if h == 0:
        return term(0)
    k0 = int(mp.floor(h))
    total = mp.mpf(0)
    for direction in (1, -1):
        j = k0 if direction == 1 else k0 - 1
        while j >= 0:
            w = mp.exp(j * mp.log(h) - h - mp.loggamma(j + 1))
            total += w * term(j)
            if w < eps() and abs(j - h) > 10:
                break
            j += direction
    return total


def nc_chisq(x, df, lam):
    x, df = mp.mpf(x), mp.mpf(df)
    # df = 0: the j = 0 term is the mass at zero, P(0, y) = 1 for y > 0.
    return poisson_mixture(mp.mpf(lam) / 2, lambda j: 1 if df == 0 and j == 0 else lower_gamma(df / 2 + j, x / 2))


def nc_beta(x, a, b, lam):
    x, a, b = mp.mpf(x), mp.mpf(a), mp.mpf(b)
    return poisson_mixture(mp.mpf(lam) / 2, lambda j: lower_beta(a + j, b, x))


def nc_f(f, d1, d2, lam):
    f, d1, d2 = mp.mpf(f), mp.mpf(d1), mp.mpf(d2)
    return nc_beta(d1 * f / (d2 + d1 * f), d1 / 2, d2 / 2, lam)


def nc_t(t, df, delta):
    t, df, delta = mp.mpf(t), mp.mpf(df), mp.mpf(delta)
    if t < 0:
        return 1 - nc_t(-t, df, -delta)
    x = t * t / (t * t + df)
    h = delta * delta / 2
    total = mp.ncdf(-delta)
    j = 0
    while True:
        lw = -h + (j * mp.log(h) if h > 0 else (0 if j == 0 else -mp.inf))
        p = mp.exp(lw - mp.loggamma(j + 1))
        q = delta * mp.exp(lw - mp.loggamma(j + mp.mpf(3) / 2)) / mp.sqrt(2)
        term = p * lower_beta(j + mp.mpf(1) / 2, df / 2, x) + q * lower_beta(j + 1, df / 2, x)
        total += term / 2
        if j > h + 10 and abs(p) + abs(q) < eps():
            break
        j += 1
    return total


def nc_t_quad(t, df, delta):
    """P(T <= t) = E[Phi(t sqrt(V / df) - delta)], V chi-square with df degrees of freedom."""
    t, df, delta = mp.mpf(t), mp.mpf(df), mp.mpf(delta)
    dens = lambda v: mp.exp((df / 2 - 1) * mp.log(v) - v / 2 - df / 2 * mp.log(2) - mp.loggamma(df / 2))
    return mp.quad(lambda v: mp.ncdf(t * mp.sqrt(v / df) - delta) * dens(v), [0, df, 4 * df + 200, mp.inf])


def check(a, b, what):
    if abs(a - b) > mp.mpf(10) ** -20 * max(1, abs(a)):
        raise ValueError("%s: series %s and quadrature %s differ" % (what, a, b))


def checks():
    """The t and chi-square series against quadratures of their integrals."""
    with mp.workdps(40):
        for c in NC_T:
            check(nc_t(*c), nc_t_quad(*c), "t %r" % (c,))
        for c in NC_CHISQ:
            if c[1] > 0 and c[2] > 0:
                v = nc_chisq(*c)
                # The density of the non-central chi-square as a Bessel series, integrated.
                x, df, lam = (mp.mpf(u) for u in c)
                dens = lambda s: (mp.exp(-(s + lam) / 2) / 2 * (s / lam) ** (df / 4 - mp.mpf(1) / 2) *
                                  mp.besseli(df / 2 - 1, mp.sqrt(lam * s)))
                # s = u^4 takes the singularity of the density at 0 away.
                check(v, mp.quad(lambda u: dens(u ** 4) * 4 * u ** 3, mp.linspace(0, x ** 0.25, 8)),
                      "chisq %r" % (c,))


def listed(cases):
    return lambda rng: list(cases)


FAMILY = Family(BITS, AGREE, first_word, False, [
    # Above 50 degrees of freedom the routine's gamma ratio is asymptotic.
    fn("nc_t", listed(NC_T), lambda t, df, delta: "small_df" if df <= 50.0 else "large_df", nc_t),
    fn("nc_chisq", listed(NC_CHISQ), lambda x, df, lam: "all", nc_chisq),
    fn("nc_f", listed(NC_F), lambda f, d1, d2, lam: "all", nc_f),
    fn("nc_beta", listed(NC_BETA), lambda x, a, b, lam: "all", nc_beta),
    # The cases of the tests with a small term limit (500; 10000 for the
    # chi-square): the first ones of each list.
    fn("nc_t_term_limit", listed(NC_T[:8]), lambda t, df, delta: "all", nc_t),
    fn("nc_chisq_term_limit", listed(NC_CHISQ[:8]), lambda x, df, lam: "all", nc_chisq),
    fn("nc_f_term_limit", listed(NC_F[:5]), lambda f, d1, d2, lam: "all", nc_f),
    fn("nc_beta_term_limit", listed(NC_BETA[:5]), lambda x, a, b, lam: "all", nc_beta),
])


def main(argv):
    checks()
    generate(FAMILY, "noncentral", TABLE, [
        "Reference values of the non-central t, chi-square, F and beta lower tails,",
        "computed with mpmath at %d and %d bits.  Generated by" % BITS,
        "tools/gen_noncentral_reference.py; do not edit by hand."])


if __name__ == "__main__":
    main(sys.argv)
