#!/usr/bin/python3
# Needs python3-numpy and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the binomial, negative binomial, Poisson,
hypergeometric, caller-given and multinomial discrete variates on the
seeded generators, and the exact probabilities of small two-way tables.

Each expected variate is the inverse of the distribution function at its
uniform: the smallest value whose distribution function (scipy) exceeds
the uniform.  The uniforms come from the model of the basic generator in
tools/gen_seeded_variates_reference.py (seeded through g05kbc with iseed
{seed, 0, 0, 0}).  A uniform within rounding of a distribution-function
value (relative 1e-9: the library's tables drop tails of about that size
and are rescaled) is marked, since there the result may fall either side.

Also goodness-of-fit bins: consecutive value ranges, each with an expected
count of at least 5 in GOF_COUNT draws, their exact probabilities and the
0.999 chi-square critical value for the bins.

Prints the header; --write [PATH] writes it (default
random/tests/discrete_families_reference.h).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_seeded_variates_reference import Basic  # noqa: E402
from scipy import stats  # noqa: E402

DEFAULT = "random/tests/discrete_families_reference.h"
SEED = 1762543
N = 400
NEAR = 1e-9
GOF_COUNT = 20000


def binomial(m, p):
    return stats.binom(m, p)


def negative_binomial(m, p):
    # P(k) = C(k + m - 1, k) p^k (1 - p)^m: scipy's nbinom counts failures
    # before m successes of probability 1 - p.
    return stats.nbinom(m, 1.0 - p)


def poisson(lam):
    return stats.poisson(lam)


def hypergeometric(ns, np_, m):
    # ns drawn from np_ items of which m are marked.
    return stats.hypergeom(np_, m, ns)


# (name, routine, mode, integer parameter m, real parameter, distribution)
CASES = [
    ("binomial_small_direct", "g05mjc", 3, 20, 0.3, binomial(20, 0.3)),
    ("binomial_small_table", "g05mjc", 2, 20, 0.3, binomial(20, 0.3)),
    ("binomial_mode_direct", "g05mjc", 3, 1000, 0.3, binomial(1000, 0.3)),
    ("binomial_mode_table", "g05mjc", 2, 1000, 0.3, binomial(1000, 0.3)),
    ("binomial_high_p_direct", "g05mjc", 3, 1000, 0.8, binomial(1000, 0.8)),
    ("binomial_high_p_table", "g05mjc", 2, 1000, 0.8, binomial(1000, 0.8)),
    ("binomial_top_direct", "g05mjc", 3, 30, 0.9, binomial(30, 0.9)),
    ("binomial_top_table", "g05mjc", 2, 30, 0.9, binomial(30, 0.9)),
    ("negbin_small_direct", "g05mcc", 3, 5, 0.4, negative_binomial(5, 0.4)),
    ("negbin_small_table", "g05mcc", 2, 5, 0.4, negative_binomial(5, 0.4)),
    ("negbin_mode_direct", "g05mcc", 3, 500, 0.7, negative_binomial(500, 0.7)),
    ("negbin_mode_table", "g05mcc", 2, 500, 0.7, negative_binomial(500, 0.7)),
    ("negbin_long_tail_direct", "g05mcc", 3, 20, 0.999, negative_binomial(20, 0.999)),
    ("negbin_long_tail_table", "g05mcc", 2, 20, 0.999, negative_binomial(20, 0.999)),
    ("poisson_small_direct", "g05mkc", 3, 0, 3.5, poisson(3.5)),
    ("poisson_small_table", "g05mkc", 2, 0, 3.5, poisson(3.5)),
    ("poisson_middle_direct", "g05mkc", 3, 0, 60.0, poisson(60.0)),
    ("poisson_middle_table", "g05mkc", 2, 0, 60.0, poisson(60.0)),
    ("poisson_large_direct", "g05mkc", 3, 0, 1e6, poisson(1e6)),
    ("poisson_large_table", "g05mkc", 2, 0, 1e6, poisson(1e6)),
]

# Hypergeometric: (name, mode, ns, np, m); the bottom, top and mode starts.
HYPER = [
    ("hyper_bottom_direct", 3, 10, 50, 8),
    ("hyper_bottom_table", 2, 10, 50, 8),
    ("hyper_shifted_top_direct", 3, 45, 60, 20),
    ("hyper_shifted_top_table", 2, 45, 60, 20),
    ("hyper_mode_direct", 3, 4000, 10000, 3000),
    ("hyper_mode_table", 2, 4000, 10000, 3000),
    ("hyper_shifted_mode_direct", 3, 7000, 10000, 2000),
    ("hyper_shifted_mode_table", 2, 7000, 10000, 2000),
    ("hyper_high_bottom_table", 2, 90, 100, 95),
]
for name, mode, ns, np_, m in HYPER:
    CASES.append((name, "g05mlc", mode, m, 0.0, hypergeometric(ns, np_, m), (ns, np_)))

# (name, routine, integer parameter, real parameter, distribution)
GOF = [
    ("binomial_40_03", "g05mjc", 40, 0.3, binomial(40, 0.3)),
    ("binomial_500_06", "g05mjc", 500, 0.6, binomial(500, 0.6)),
    ("negbin_5_04", "g05mcc", 5, 0.4, negative_binomial(5, 0.4)),
    ("negbin_300_05", "g05mcc", 300, 0.5, negative_binomial(300, 0.5)),
    ("poisson_3_5", "g05mkc", 0, 3.5, poisson(3.5)),
    ("poisson_200", "g05mkc", 0, 200.0, poisson(200.0)),
    ("hyper_20_60_25", "g05mlc", 25, 0.0, hypergeometric(20, 60, 25), (20, 60)),
    ("hyper_600_2000_1500", "g05mlc", 1500, 0.0, hypergeometric(600, 2000, 1500), (600, 2000)),
]


def inverse_all(dist, us):
    """Smallest k with cdf(k) > u for each u, and whether u is within rounding of a cdf value."""
    lo = int(dist.ppf(min(us) * 0.5)) - 2
    lo = max(lo, 0)
    hi = int(dist.ppf(1.0 - (1.0 - max(us)) * 0.5)) + 2
    ks = np.arange(lo, hi + 1)
    cdf = dist.cdf(ks)
    assert (lo == 0 or cdf[0] <= min(us)) and cdf[-1] > max(us)
    out, near = [], []
    for u in us:
        i = int(np.searchsorted(cdf, u, side="right"))
        out.append(int(ks[i]))
        tol = NEAR * max(u, 1e-300)
        near.append(bool(abs(cdf[i] - u) <= tol or (i > 0 and abs(cdf[i - 1] - u) <= tol)
                         or (1.0 - u) <= NEAR))
    return out, near


def gof_bins(dist):
    """Consecutive ranges [a, b] with expected count >= 5, the tails pooled into the end bins."""
    lo = int(dist.ppf(1e-15))
    hi = int(dist.ppf(1.0 - 1e-15)) + 1
    ks = np.arange(lo, hi + 1)
    pmf = dist.pmf(ks)
    bins = []  # [a, b, prob]
    a = None
    acc = 0.0
    for k, pk in zip(ks, pmf):
        if a is None:
            a = int(k)
        acc += pk
        if acc * GOF_COUNT >= 5.0:
            bins.append([a, int(k), acc])
            a, acc = None, 0.0
    if a is not None:
        bins[-1][1] = int(ks[-1])
        bins[-1][2] += acc
    # Everything below the first bin and above the last belongs to them.
    bins[0][2] = float(dist.cdf(bins[0][1]))
    bins[0][0] = 0
    bins[-1][2] = float(dist.sf(bins[-1][0] - 1))
    bins[-1][1] = 2147483647
    return bins


# Caller-given tables: (name, itype, ip1, values).  A binomial(12, 0.35)
# probability table (the last entries below eps are left out of the
# library's table), and the cumulative Poisson(4) values over 0 .. 19, all
# below 1 so the library rescales them by the last.
GIVEN = [
    ("given_probabilities", 1, -4, [float(v) for v in stats.binom(12, 0.35).pmf(np.arange(13))] + [0.0, 1e-17]),
    ("given_cumulative", 2, 3, [float(v) for v in stats.poisson(4.0).cdf(np.arange(20))]),
]


def given_inverse(itype, ip1, values, us):
    """ip1 + the number of normalised table entries not above u (as the table is built)."""
    from fractions import Fraction
    eps = 2.0 ** -53
    if itype == 1:
        last = max([i for i, v in enumerate(values) if v > eps] + [0])
        table = [Fraction(0)] * (last + 1)
        acc = Fraction(0)
        for i in range(last + 1):
            acc += Fraction(values[i])
            table[i] = acc
    else:
        below = [i for i, v in enumerate(values) if v < 1.0]
        last = below[-1] if below else -1
        nt = last + 2 if last + 1 < len(values) else len(values)
        table = [Fraction(v) for v in values[:nt]]
    top = table[-1]
    out, near = [], []
    for u in us:
        fu = Fraction(u)
        k = sum(1 for t in table if t / top <= fu)
        out.append(ip1 + min(k, len(table) - 1))
        near.append(any(abs(float(t / top) - u) <= 1e-13 for t in table))
    return out, near


# Multinomial: (name, mode, m, p, n).  The largest category (the first of
# equal largest) is the binomial inversion of the first n uniforms; then row
# by row each other category but the remainder (the last, or the one before
# it when the largest is last) is the binomial inversion, for the trials
# left and p[i]/rest (rest = 1 - p[J] - the earlier p, in double), of the
# next uniform; the remainder takes what is left.
MULTI = [
    ("multinomial_five_direct", 3, 30, [0.15, 0.3, 0.05, 0.35, 0.15], 200),
    ("multinomial_five_table", 2, 30, [0.15, 0.3, 0.05, 0.35, 0.15], 200),
    ("multinomial_largest_last", 3, 1000, [0.2, 0.1, 0.3, 0.4], 100),
    ("multinomial_two", 2, 50, [0.7, 0.3], 150),
]


def binomial_inverse(m, q, u):
    if m == 0 or q <= 0.0:
        return 0, False
    cdf = stats.binom(m, q).cdf(np.arange(m + 1))
    k = int(np.searchsorted(cdf, u, side="right"))
    k = min(k, m)
    tol = NEAR * max(u, 1e-300)
    near = bool(abs(cdf[k] - u) <= tol or (k > 0 and abs(cdf[k - 1] - u) <= tol))
    return k, near


def multinomial_table(m, p, n):
    k = len(p)
    j = max(range(k), key=lambda i: (p[i], -i))
    rem = k - 1 if j != k - 1 else k - 2
    us = Basic(SEED).vector(n + n * (k - 2))
    table = [[0] * k for _ in range(n)]
    near = [False] * n
    for row in range(n):
        table[row][j], near[row] = binomial_inverse(m, p[j], us[row])
    pos = n
    for row in range(n):
        left = m - table[row][j]
        rest = 1.0 - p[j]
        for i in range(k):
            if i in (j, rem):
                continue
            v, nr = binomial_inverse(left, min(max(p[i] / rest, 0.0), 1.0), us[pos])
            pos += 1
            near[row] = near[row] or nr
            table[row][i] = v
            left -= v
            rest -= p[i]
        table[row][rem] = left
    return table, near


# Two-way tables with given totals: every table with the margins and its
# exact probability under independence given both margins (the multiple
# hypergeometric), prod(totr!) prod(totc!) / (N! prod(x!)), in rationals.
TWO_WAY = [
    ("two_by_three", [3, 2], [2, 2, 1]),
    ("three_by_three", [2, 3, 2], [3, 1, 3]),
    ("two_by_two", [4, 3], [2, 5]),
]


def tables_with_margins(totr, totc):
    """All non-negative integer tables with row sums totr and column sums totc (row-major lists)."""
    if len(totr) == 1:
        return [[list(totc)]]
    out = []

    def rows(j, left, cols, acc):
        if j == len(cols) - 1:
            if 0 <= left <= cols[j]:
                yield acc + [left]
            return
        for v in range(0, min(left, cols[j]) + 1):
            yield from rows(j + 1, left - v, cols, acc + [v])

    for first in rows(0, totr[0], totc, []):
        rest = [c - v for c, v in zip(totc, first)]
        for t in tables_with_margins(totr[1:], rest):
            out.append([first] + t)
    return out


def table_probability(table, totr, totc):
    from fractions import Fraction
    from math import factorial
    num = 1
    for v in list(totr) + list(totc):
        num *= factorial(v)
    den = factorial(sum(totr))
    for row in table:
        for v in row:
            den *= factorial(v)
    return Fraction(num, den)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    L = ["// Generated by tools/gen_discrete_families_reference.py; do not edit.", "#pragma once", "",
         "namespace qel::discrete_families_reference {", "",
         "inline constexpr int kSeed = %d;  // igen 0: iseed {seed, 0, 0, 0} through g05kbc" % SEED,
         "inline constexpr int kCount = %d;" % N, "",
         "struct InversionCase {", "  const char *name;", "  const char *routine;", "  int mode;", "  int m;",
         "  double parameter;", "  int ns, np;  // hypergeometric: sample and population sizes",
         "  int expected[%d];" % N,
         "  bool near[%d];  // uniform within rounding of a distribution-function value" % N, "};", "",
         "inline constexpr InversionCase kInversion[] = {"]
    for case in CASES:
        name, routine, mode, m, param, dist = case[:6]
        ns, np_ = case[6] if len(case) > 6 else (0, 0)
        us = Basic(SEED).vector(N)
        ks, nears = inverse_all(dist, us)
        L.append('    {"%s", "%s", %d, %d, %r, %d, %d,' % (name, routine, mode, m, param, ns, np_))
        L.append("     {%s}," % ", ".join(str(k) for k in ks))
        L.append("     {%s}}," % ", ".join("true" if n else "false" for n in nears))
    L += ["};", "", "inline constexpr int kFitCount = %d;" % GOF_COUNT, "",
          "struct FitBin {", "  int first, last;", "  double probability;", "};", "",
          "struct FitCase {", "  const char *name;", "  const char *routine;", "  int m;", "  double parameter;",
          "  int ns, np;", "  double critical;  // upper 0.001 point of chi-square, bins - 1 degrees of freedom", "  int bins;",
          "  FitBin bin[160];", "};", "", "inline constexpr FitCase kFit[] = {"]
    for case in GOF:
        name, routine, m, param, dist = case[:5]
        ns, np_ = case[5] if len(case) > 5 else (0, 0)
        bins = gof_bins(dist)
        assert len(bins) <= 160
        crit = float(stats.chi2.ppf(0.999, len(bins) - 1))
        L.append('    {"%s", "%s", %d, %r, %d, %d, %r, %d,' % (name, routine, m, param, ns, np_, crit, len(bins)))
        L.append("     {%s}}," % ", ".join("{%d, %d, %r}" % (a, b, float(p)) for a, b, p in bins))
    L += ["};", "", "struct GivenCase {", "  const char *name;", "  int itype, ip1, np;", "  double p[32];",
          "  int expected[%d];" % N, "  bool near[%d];" % N, "};", "", "inline constexpr GivenCase kGiven[] = {"]
    for name, itype, ip1, values in GIVEN:
        us = Basic(SEED).vector(N)
        ks, nears = given_inverse(itype, ip1, values, us)
        L.append('    {"%s", %d, %d, %d,' % (name, itype, ip1, len(values)))
        L.append("     {%s}," % ", ".join(repr(v) for v in values))
        L.append("     {%s}," % ", ".join(str(k) for k in ks))
        L.append("     {%s}}," % ", ".join("true" if n else "false" for n in nears))
    L += ["};", "", "struct MultinomialCase {", "  const char *name;", "  int mode, m, k, n;", "  double p[8];",
          "  int table[200][8];  // row-major", "  bool near[200];  // some uniform of the row within rounding", "};",
          "", "inline constexpr MultinomialCase kMultinomial[] = {"]
    for name, mode, m, p, n in MULTI:
        table, near = multinomial_table(m, p, n)
        L.append('    {"%s", %d, %d, %d, %d, {%s},' % (name, mode, m, len(p), n, ", ".join(repr(v) for v in p)))
        L.append("     {%s}," % ", ".join("{%s}" % ", ".join(str(v) for v in row) for row in table))
        L.append("     {%s}}," % ", ".join("true" if v else "false" for v in near))
    L += ["};", "", "struct TwoWayCase {", "  const char *name;", "  int nrow, ncol;", "  int totr[4], totc[4];",
          "  int count;  // tables with these margins", "  int table[64][16];  // row-major",
          "  double probability[64];", "};", "", "inline constexpr TwoWayCase kTwoWay[] = {"]
    for name, totr, totc in TWO_WAY:
        tables = tables_with_margins(totr, totc)
        probs = [table_probability(t, totr, totc) for t in tables]
        assert sum(probs) == 1 and len(tables) <= 64
        L.append('    {"%s", %d, %d, {%s}, {%s}, %d,' % (name, len(totr), len(totc), ", ".join(map(str, totr)),
                                                       ", ".join(map(str, totc)), len(tables)))
        L.append("     {%s}," % ", ".join("{%s}" % ", ".join(str(v) for row in t for v in row) for t in tables))
        L.append("     {%s}}," % ", ".join(repr(float(p)) for p in probs))
    L += ["};", "", "// Upper 0.001 points of chi-square for df degrees of freedom (scipy).",
          "inline constexpr double kChiSquare999[] = {0.0, %s};" % ", ".join(
              repr(float(stats.chi2.ppf(0.999, df))) for df in range(1, 65))]
    L += ["", "}  // namespace qel::discrete_families_reference", ""]
    text = "\n".join(L)
    if len(argv) > 1 and argv[1] == "--write":
        path = argv[2] if len(argv) > 2 else DEFAULT
        with open(path, "w") as f:
            f.write(text)
    else:
        print(text)


if __name__ == "__main__":
    main(sys.argv)
