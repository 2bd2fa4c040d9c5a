#!/usr/bin/python3
# Needs r-base-core, python3-mpmath and python3-scipy (scripts/deps.sh
# --generators); run with /usr/bin/python3 from the repository root.
"""Reference values of the distribution, goodness-of-fit and sequence
tests, from R, mpmath and scipy.

Fixed samples (seeded, rounded to six digits, without ties) go to one R
script, which computes:
  - one-sample Kolmogorov-Smirnov tests: ks.test(exact = TRUE) against
    punif, pnorm, pexp, pgamma and pbeta with the parameters given, or
    with the mean and standard deviation of the sample for the Normal;
    the statistic of each alternative ("greater" is D+ = max(i/n - F),
    "less" D- = max(F - (i-1)/n)), the exact one-sided p (Birnbaum and
    Tingey) and, for the two-sided statistic, twice the exact one-sided p
    at that statistic (limited to 1), the tail the routine offers;
  - two-sample tests: ks.test(exact = TRUE), the statistics of the three
    alternatives and the exact two-sided p (half of it for the one-sided
    statistics, the routine's tail);
  - chi-square goodness of fit: the expected frequencies N (F(c_i) -
    F(c_{i-1})) from punif, pnorm, pgamma, pchisq and pexp (upper classes
    from the upper tails), the statistic and pchisq(lower.tail = FALSE);
    chisq.test(p = ) for given class probabilities.
The one-sided exact p is also evaluated in mpmath (50 digits) from the
Birnbaum-Tingey sum and checked against R's.

The pairs, triplets and gaps tests: counts of fixed uniform sequences made
here by direct enumeration in Python, the chi-square statistic in exact
rational arithmetic and its upper tail from scipy.stats.chi2.sf.

Writes qel::reference::distribution_tests::kRegions in the shared format
(testing/reference_case.h) with the samples and cases beside it.
Scales: relative for probabilities and statistics, 1 for the distances D.

Run: /usr/bin/python3 tools/gen_distribution_tests_reference.py
"""
import math
import os
import random
import sys
from fractions import Fraction

import mpmath
from scipy.stats import chi2

from reference_core import c_double, rscript_output, sample_arrays, write_table

OUT = os.path.join("nonparam", "g08", "tests", "distribution_tests_reference.h")
DBL_EPS = 2.0 ** -52

rng = random.Random(20261215)
SAMPLES = []


def sample(name, x):
    SAMPLES.append((name, [float(v) for v in x]))
    return len(SAMPLES) - 1


def distinct(draw, n):
    while True:
        x = [round(draw(), 6) for _ in range(n)]
        if len(set(x)) == n:
            return x


# One-sample cases: sample, distribution, par[0], par[1], estimated (0/1).
KS1 = [
    (sample("uniform_10", distinct(lambda: rng.uniform(0, 1), 10)), "Qel_Uniform", 0.0, 1.0, 0),
    (sample("uniform_ab_14", distinct(lambda: rng.uniform(-1, 3), 14)), "Qel_Uniform", -1.5, 3.0, 0),
    (sample("normal_20", distinct(lambda: rng.gauss(0.5, 1.3), 20)), "Qel_Normal", 0.3, 1.44, 0),
    (sample("normal_25", distinct(lambda: rng.gauss(2.0, 0.7), 25)), "Qel_Normal", 0.0, 0.0, 1),
    (sample("exponential_15", distinct(lambda: rng.expovariate(1.5), 15)), "Qel_Exponential", 2.0, 0.0, 0),
    (sample("gamma_30", distinct(lambda: rng.gammavariate(2.5, 1.5), 30)), "Qel_Gamma", 2.5, 1.5, 0),
    (sample("beta_12", distinct(lambda: rng.betavariate(2.0, 3.0), 12)), "Qel_Beta", 2.0, 3.0, 0),
    (sample("normal_80", distinct(lambda: rng.gauss(0.0, 1.0), 80)), "Qel_Normal", 0.1, 1.0, 0),
]

# Two-sample cases.
KS2 = [
    (sample("two_5", distinct(lambda: rng.gauss(0, 1), 5)), sample("two_7", distinct(lambda: rng.gauss(0.8, 1), 7))),
    (sample("two_10", distinct(lambda: rng.gauss(0, 1), 10)), sample("two_8", distinct(lambda: rng.gauss(0, 2), 8))),
    (sample("two_20", distinct(lambda: rng.gauss(0, 1), 20)), sample("two_30", distinct(lambda: rng.gauss(0.5, 1), 30))),
    (sample("two_60", distinct(lambda: rng.gauss(0, 1), 60)), sample("two_90", distinct(lambda: rng.gauss(0.2, 1), 90))),
]

# Goodness-of-fit cases: frequencies, boundaries, distribution, par, npest,
# class probabilities (user probabilities only).
CG = [
    ([12, 18, 25, 22, 13, 10], [-1.0, -0.3, 0.2, 0.8, 1.5], "Qel_Normal", 0.1, 1.2, 0, None),
    ([7, 15, 22, 30, 16], [1.0, 2.0, 3.0, 5.0], "Qel_Gamma", 2.0, 1.5, 1, None),
    ([20, 31, 19, 12, 6], [0.5, 1.5, 3.0, 5.0], "Qel_ChiSquare", 2.5, 0.0, 0, None),
    ([25, 14, 9, 6, 5], [0.3, 0.7, 1.2, 2.0], "Qel_Exponential", 1.1, 0.0, 0, None),
    ([9, 11, 14, 8, 8], [0.2, 0.4, 0.6, 0.8], "Qel_Uniform", 0.0, 1.0, 0, None),
    ([10, 30], [0.0], "Qel_UserProb", 0.0, 0.0, 0, [0.5, 0.5]),
    ([31, 22, 27, 20], [1.0, 2.0, 3.0], "Qel_UserProb", 0.0, 0.0, 1, [0.25, 0.25, 0.3, 0.2]),
    # Classes far in the upper tail, where 1 - F would lose them.
    ([40, 3, 1], [1.0, 3.0], "Qel_Normal", -5.0, 1.0, 0, None),
]

R_FUNCS = {"Qel_Normal": "function(q, a, b) pnorm(q, a, sqrt(b), lower.tail = TRUE)",
           "Qel_Gamma": "function(q, a, b) pgamma(q, shape = a, scale = b)",
           "Qel_ChiSquare": "function(q, a, b) pchisq(q, a)",
           "Qel_Exponential": "function(q, a, b) pexp(q, a)",
           "Qel_Uniform": "function(q, a, b) punif(q, a, b)"}
R_UPPER = {"Qel_Normal": "function(q, a, b) pnorm(q, a, sqrt(b), lower.tail = FALSE)",
           "Qel_Gamma": "function(q, a, b) pgamma(q, shape = a, scale = b, lower.tail = FALSE)",
           "Qel_ChiSquare": "function(q, a, b) pchisq(q, a, lower.tail = FALSE)",
           "Qel_Exponential": "function(q, a, b) pexp(q, a, lower.tail = FALSE)",
           "Qel_Uniform": "function(q, a, b) punif(q, a, b, lower.tail = FALSE)"}
KS_R = {"Qel_Uniform": '"punif", %r, %r', "Qel_Normal": '"pnorm", %r, sqrt(%r)', "Qel_Exponential": '"pexp", %r',
        "Qel_Gamma": '"pgamma", shape = %r, scale = %r', "Qel_Beta": '"pbeta", %r, %r'}

# Sequences for the pairs, triplets and gaps tests.
SEQ = [sample("sequence_200", [round(rng.random(), 6) for _ in range(200)]),
       sample("sequence_1001", [round(rng.random(), 6) for _ in range(1001)])]
PAIRS = [(0, 2, 1), (0, 3, 2), (1, 4, 1), (1, 5, 3), (1, 3, 7)]   # sequence, max_count, lag
TRIPLETS = [(0, 2), (1, 2), (1, 3)]                                 # sequence, max_count
GAPS = [(0, 5, 0.2, 0.6), (1, 8, 0.0, 0.25), (1, 12, 0.4, 0.5)]     # sequence, max_gap, lower, upper (length 1)


def r_vector(values):
    return "c(" + ", ".join(repr(float(v)) for v in values) + ")"


def ks_call(case):
    s, dist, a, b, est = case
    if est:
        return '"pnorm", mean(x), sd(x)'
    if dist == "Qel_Exponential":
        return KS_R[dist] % a
    return KS_R[dist] % (a, b)


def run_r():
    lines = ["options(digits = 17)", "samples <- list(" + ", ".join(r_vector(x) for _, x in SAMPLES) + ")"]
    for i, case in enumerate(KS1):
        lines.append("x <- samples[[%d]]" % (case[0] + 1))
        lines.append("g <- ks.test(x, %s, exact = TRUE, alternative = 'greater')" % ks_call(case))
        lines.append("l <- ks.test(x, %s, exact = TRUE, alternative = 'less')" % ks_call(case))
        lines.append("t <- ks.test(x, %s, exact = TRUE)" % ks_call(case))
        lines.append("two <- min(1, 2 * (if (g$statistic >= l$statistic) g$p.value else l$p.value))")
        lines.append('cat("ks1", %d, t$statistic, g$statistic, l$statistic, two, g$p.value, l$p.value, '
                     'mean(x), var(x), "\\n")' % i)
    for i, (a, b) in enumerate(KS2):
        lines.append("x <- samples[[%d]]; y <- samples[[%d]]" % (a + 1, b + 1))
        lines.append("t <- ks.test(x, y, exact = TRUE)")
        lines.append("g <- ks.test(x, y, exact = TRUE, alternative = 'greater')")
        lines.append("l <- ks.test(x, y, exact = TRUE, alternative = 'less')")
        lines.append('cat("ks2", %d, t$statistic, g$statistic, l$statistic, t$p.value, "\\n")' % i)
    for i, (freq, cint, dist, a, b, npest, prob) in enumerate(CG):
        lines.append("f <- %s; N <- sum(f)" % r_vector(freq))
        if prob is not None:
            lines.append("e <- N * %s" % r_vector(prob))
            lines.append("ct <- chisq.test(f, p = %s)" % r_vector(prob))
            lines.append("stat <- unname(ct$statistic)")
        else:
            lines.append("F <- %s; U <- %s; c <- %s" % (R_FUNCS[dist], R_UPPER[dist], r_vector(cint)))
            # Below the median the lower tails, above it the upper ones.
            lines.append("lo <- F(c, %r, %r); up <- U(c, %r, %r)" % (a, b, a, b))
            lines.append("pl <- c(0, lo); pu <- c(1, up); pl2 <- c(lo, 1); pu2 <- c(up, 0)")
            lines.append("m <- ifelse(pl2 <= 0.5 | pu > 0.5, pl2 - pl, pu - pu2)")
            lines.append("e <- N * m")
            lines.append("stat <- sum((f - e)^2 / e)")
        lines.append("df <- %d - %d - 1" % (len(freq), npest))
        lines.append('cat("cg", %d, stat, pchisq(stat, df, lower.tail = FALSE), e, "\\n")' % i)
    return rscript_output("\n".join(lines) + "\n")


def birnbaum_tingey(n, d):
    """P(D_n+ >= d), exact, in mpmath."""
    mpmath.mp.dps = 50
    d = mpmath.mpf(d)
    if d <= 0:
        return mpmath.mpf(1)
    total = mpmath.mpf(0)
    j = 0
    while j <= n * (1 - d):
        total += mpmath.binomial(n, j) * (d + mpmath.mpf(j) / n) ** (j - 1) * (1 - d - mpmath.mpf(j) / n) ** (n - j)
        j += 1
    return d * total


def chi_of(counts, expected):
    return sum((Fraction(c) - expected) ** 2 / expected for c in counts)


def cell(x, m):
    return min(m - 1, int(math.floor(x * (1 + DBL_EPS) * m)))


def pairs_counts(x, m, lag):
    counts = [0] * (m * m)
    block = 2 * lag
    for start in range(0, len(x), block):
        b = x[start:start + block]
        for k in range(0, len(b) - lag):
            counts[cell(b[k], m) + m * cell(b[k + lag], m)] += 1
    return counts


def triplet_counts(x, m):
    counts = [0] * (m ** 3)
    for t in range(0, len(x) - 2, 3):
        counts[cell(x[t], m) + m * cell(x[t + 1], m) + m * m * cell(x[t + 2], m)] += 1
    return counts


def gap_counts(x, maxg, lo, up):
    counts = [0] * maxg
    run = 0
    for v in x:
        if lo < v < up:
            counts[min(run, maxg - 1)] += 1
            run = 0
        else:
            run += 1
    return counts


def main():
    text = run_r()
    regions = {}
    order = []

    def add(fn, region, args, value, scale):
        key = (fn, region)
        if key not in regions:
            regions[key] = []
            order.append(key)
        regions[key].append((args, float(value), 0.0, scale))

    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "ks1":
            i = int(w[1])
            d_two, d_plus, d_minus, p_two, p_plus, p_minus = map(float, w[2:8])
            n = len(SAMPLES[KS1[i][0]][1])
            for ntype, d in ((1, d_two), (2, d_plus), (3, d_minus)):
                add("ks1_d", "all", [float(i), float(ntype)], d, 1.0)
            for ntype, d, p in ((2, d_plus, p_plus), (3, d_minus, p_minus)):
                exact = birnbaum_tingey(n, d)
                assert abs(exact - p) <= 1e-9 * max(p, 1e-300), (i, ntype, exact, p)
                add("ks1_p", "exact", [float(i), float(ntype)], float(exact), max(float(exact), 1e-300))
            add("ks1_p", "exact", [float(i), 1.0], p_two, p_two)
            if KS1[i][4]:
                add("ks1_par", "normal", [float(i), 0.0], float(w[8]), abs(float(w[8])))
                add("ks1_par", "normal", [float(i), 1.0], float(w[9]), float(w[9]))
        elif w[0] == "ks2":
            i = int(w[1])
            d_two, d_plus, d_minus, p_two = map(float, w[2:6])
            for ntype, d, p in ((1, d_two, p_two), (2, d_plus, None), (3, d_minus, None)):
                add("ks2_d", "all", [float(i), float(ntype)], d, 1.0)
            add("ks2_p", "exact", [float(i)], p_two, p_two)
        elif w[0] == "cg":
            i = int(w[1])
            stat, p = float(w[2]), float(w[3])
            add("cg_chisq", "all", [float(i)], stat, max(stat, 1e-300))
            add("cg_p", "all", [float(i)], p, p)
            for k, e in enumerate(w[4:]):
                add("cg_eval", "all", [float(i), float(k)], float(e), float(e))

    for s, m, lag in PAIRS:
        x = SAMPLES[SEQ[s]][1]
        counts = pairs_counts(x, m, lag)
        e = Fraction(sum(counts), m * m)
        chi = chi_of(counts, e)
        add("pairs_chi", "all", [float(s), float(m), float(lag)], float(chi), float(chi))
        add("pairs_p", "all", [float(s), float(m), float(lag)], chi2.sf(float(chi), m * m - 1),
            chi2.sf(float(chi), m * m - 1))
    for s, m in TRIPLETS:
        x = SAMPLES[SEQ[s]][1]
        counts = triplet_counts(x, m)
        e = Fraction(sum(counts), m ** 3)
        chi = chi_of(counts, e)
        add("triplets_chi", "all", [float(s), float(m)], float(chi), float(chi))
        add("triplets_p", "all", [float(s), float(m)], chi2.sf(float(chi), m ** 3 - 1), chi2.sf(float(chi), m ** 3 - 1))
    for s, maxg, lo, up in GAPS:
        x = SAMPLES[SEQ[s]][1]
        counts = gap_counts(x, maxg, lo, up)
        g = sum(counts)
        # The interval's share of the length 1, from the doubles the routine
        # is given.
        q = Fraction(up) - Fraction(lo)
        ex = [g * q * (1 - q) ** i for i in range(maxg - 1)] + [g * (1 - q) ** (maxg - 1)]
        chi = sum((Fraction(c) - e) ** 2 / e for c, e in zip(counts, ex))
        add("gaps_chi", "all", [float(s), float(maxg), lo, up], float(chi), float(chi))
        add("gaps_p", "all", [float(s), float(maxg), lo, up], chi2.sf(float(chi), maxg - 1), chi2.sf(float(chi), maxg - 1))

    preamble = sample_arrays(SAMPLES)
    preamble += [
        "// One-sample cases: the sample, the distribution, its parameters and",
        "// whether they are estimated.",
        "struct OneSampleCase {",
        "  int sample;",
        "  int dist;",
        "  double par[2];",
        "  bool estimated;",
        "};",
        "",
        "inline constexpr OneSampleCase kOneSample[] = {",
    ]
    preamble += ["    {%d, %s, {%s, %s}, %s}," % (s, d, c_double(a), c_double(b), "true" if e else "false")
                 for s, d, a, b, e in KS1]
    preamble += ["};", "", "struct Pair {", "  int x;", "  int y;", "};", "", "inline constexpr Pair kTwoSample[] = {"]
    preamble += ["    {%d, %d}," % p for p in KS2]
    preamble += ["};", "",
                 "// Goodness-of-fit cases: frequencies, boundaries (nclass - 1), the",
                 "// distribution, its parameters, the parameters estimated and the class",
                 "// probabilities (user probabilities only).",
                 "struct ClassCase {",
                 "  int nclass;",
                 "  int ifreq[8];",
                 "  double cint[8];",
                 "  int dist;",
                 "  double par[2];",
                 "  int npest;",
                 "  double prob[8];",
                 "};",
                 "",
                 "inline constexpr ClassCase kClassCases[] = {"]
    for freq, cint, dist, a, b, npest, prob in CG:
        preamble.append("    {%d, {%s}, {%s}, %s, {%s, %s}, %d, {%s}}," % (
            len(freq), ", ".join(map(str, freq)), ", ".join(c_double(c) for c in (cint or [])), dist, c_double(a),
            c_double(b), npest, ", ".join(c_double(p) for p in (prob or []))))
    preamble += ["};", "", "// The sequences of the pairs, triplets and gaps tests (sample indices).",
                 "inline constexpr int kSequences[] = {%s};" % ", ".join(map(str, SEQ)), ""]

    arity = {"ks1_d": 2, "ks1_p": 2, "ks1_par": 2, "ks2_d": 2, "ks2_p": 1, "cg_chisq": 1, "cg_p": 1, "cg_eval": 2,
             "pairs_chi": 3, "pairs_p": 3, "triplets_chi": 2, "triplets_p": 2, "gaps_chi": 4, "gaps_p": 4}
    table = [(fn, region, arity[fn], regions[(fn, region)]) for fn, region in order]
    write_table("distribution_tests", OUT, [
        "Reference values of the Kolmogorov-Smirnov, goodness-of-fit and sequence",
        "tests: R (ks.test exact, chisq.test, the distribution functions, pchisq),",
        "mpmath (the exact one-sided tail), scipy (chi2.sf) and direct counts.",
        "Generated by tools/gen_distribution_tests_reference.py; do not edit by hand.",
    ], preamble, table)


if __name__ == "__main__":
    sys.exit(main())
