#!/usr/bin/python3
# Needs python3-mpmath and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the discrete distribution tests (basicstats): the
binomial, Poisson and hypergeometric P(X <= k), P(X > k) and P(X = k).

Computed with mpmath at two precisions through the generator core
(tools/reference_core.py): the binomial tails as regularized incomplete
beta ratios, the Poisson tails as regularized incomplete gamma ratios, the
hypergeometric tails as sums of their terms (each tail summed on its own
side, no complement); relative error, and absolute (in units of 2^-1022)
for a probability below the smallest normal double.

Usage: /usr/bin/python3 tools/gen_discrete_reference.py
       writes basicstats/tests/discrete_reference.h.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mpmath import mp, mpf  # noqa: E402

from gen_distribution_reference import first_word, lower_beta, lower_gamma, upper_gamma  # noqa: E402
from reference_core import ABSOLUTE_UNIT, DBL_MIN, Family, fn, generate, relative_scale  # noqa: E402

TABLE = "basicstats/tests/discrete_reference.h"
BITS = (128, 192)
AGREE = 100

# (n, p, k)
BINOMIAL = [(10, 0.5, 5), (10, 0.5, 4), (20, 0.3, 0), (20, 0.3, 6), (20, 0.3, 15), (1, 0.25, 0),
            (100, 0.01, 3), (100, 0.99, 97), (1000, 0.4, 350), (1000, 0.4, 450), (1000, 0.4, 100),
            (1000, 0.4, 700), (50, 0.7, 20), (100000, 0.5, 49000), (4000000, 0.5, 2000500),
            (3000, 0.001, 0), (3000, 0.999, 2990), (1000000, 1e-5, 25), (60, 0.2, 59), (7, 0.6, 3)]
# (rlamda, k)
POISSON = [(1.0, 0), (1.0, 3), (0.1, 0), (0.1, 2), (5.5, 5), (5.5, 2), (5.5, 12), (30.0, 10), (30.0, 45),
           (1000.0, 100), (1000.0, 900), (1000.0, 1050), (1000.0, 1300), (1.0e6, 998000), (1.0e6, 1001500),
           (1.0e6, 1000000), (123.25, 123), (2e-3, 1), (700.0, 3), (0.5, 40)]
# (n, l, m, k)
HYPER = [(10, 5, 5, 2), (10, 5, 5, 0), (10, 3, 4, 3), (50, 20, 10, 4), (50, 20, 10, 9), (100, 60, 30, 12),
         (1000, 400, 300, 100), (1000, 400, 300, 150), (1000, 400, 300, 60), (10000, 5000, 5000, 2400),
         (10000, 9990, 500, 495), (200000, 100000, 100000, 50300), (20, 19, 10, 9), (2000, 1000, 1000, 0),
         (1000000000, 999999999, 999999999, 999999998), (2147483646, 2147483645, 2147483645, 2147483644),
         (2147483646, 2147483645, 2147483645, 2147483645), (2000000000, 1999999000, 1000, 999)]


def binomial_le(n, p, k):
    """P(X <= k) = I_(1-p)(n - k, k + 1); 1 for k = n."""
    if k >= n:
        return mpf(1)
    return lower_beta(n - k, k + 1, 1 - p)


def binomial_gt(n, p, k):
    """P(X > k) = I_p(k + 1, n - k); 0 for k = n."""
    if k >= n:
        return mpf(0)
    return lower_beta(k + 1, n - k, p)


def binomial_eq(n, p, k):
    return mp.binomial(n, k) * p ** k * (1 - p) ** (n - k)


def poisson_le(lam, k):
    """P(X <= k) = Q(k + 1, lambda)."""
    return upper_gamma(k + 1, lam)


def poisson_gt(lam, k):
    return lower_gamma(k + 1, lam)


def poisson_eq(lam, k):
    return mp.exp(k * mp.log(lam) - lam - mp.loggamma(k + 1))


def hyper_terms(n, l, m):
    """The first support point and the terms P(X = j) from it on (j
    successes among m draws from n items of which l are successes)."""
    n, l, m = int(n), int(l), int(m)
    lo, hi = max(0, m - (n - l)), min(l, m)
    first = mp.exp(mp.loggamma(l + 1) - mp.loggamma(lo + 1) - mp.loggamma(l - lo + 1)
                   + mp.loggamma(n - l + 1) - mp.loggamma(m - lo + 1) - mp.loggamma(n - l - m + lo + 1)
                   - (mp.loggamma(n + 1) - mp.loggamma(m + 1) - mp.loggamma(n - m + 1)))
    terms = [first]
    for j in range(lo, hi):
        terms.append(terms[-1] * (l - j) * (m - j) / ((j + 1) * (n - l - m + j + 1)))
    return lo, terms


def hyper_sum(n, l, m, k, upper):
    with mp.extraprec(64):
        lo, terms = hyper_terms(n, l, m)
        k = int(k)
        if upper:
            return +mp.fsum(terms[max(0, k + 1 - lo):])
        return +mp.fsum(terms[:max(0, k + 1 - lo)])


def hyper_eq(n, l, m, k):
    with mp.extraprec(64):
        lo, terms = hyper_terms(n, l, m)
        j = int(k) - lo
        return +terms[j] if 0 <= j < len(terms) else mpf(0)


def below_normal(args, value, region):
    """Relative; absolute (one unit 2^-1022) below the smallest normal double."""
    if abs(value) < DBL_MIN:
        return ABSOLUTE_UNIT
    return relative_scale(args, value, region)


def listed(cases):
    return lambda rng: [tuple(float(a) for a in c) for c in cases]


def everywhere(*args):
    return "all"


FAMILY = Family(BITS, AGREE, first_word, False, [
    fn("binomial_le", listed(BINOMIAL), everywhere, binomial_le, below_normal),
    fn("binomial_gt", listed(BINOMIAL), everywhere, binomial_gt, below_normal),
    fn("binomial_eq", listed(BINOMIAL), everywhere, binomial_eq, below_normal),
    fn("poisson_le", listed(POISSON), everywhere, poisson_le, below_normal),
    fn("poisson_gt", listed(POISSON), everywhere, poisson_gt, below_normal),
    fn("poisson_eq", listed(POISSON), everywhere, poisson_eq, below_normal),
    fn("hyper_le", listed(HYPER), everywhere, lambda n, l, m, k: hyper_sum(n, l, m, k, False), below_normal),
    fn("hyper_gt", listed(HYPER), everywhere, lambda n, l, m, k: hyper_sum(n, l, m, k, True), below_normal),
    fn("hyper_eq", listed(HYPER), everywhere, hyper_eq, below_normal),
])


def main(argv):
    generate(FAMILY, "discrete", TABLE, [
        "Reference values of the binomial, Poisson and hypergeometric probabilities",
        "P(X <= k), P(X > k) and P(X = k), computed with mpmath at %d and %d bits." % BITS,
        "Generated by tools/gen_discrete_reference.py; do not edit by hand."])


if __name__ == "__main__":
    main(sys.argv)
