#!/usr/bin/python3
# Needs r-base-core, r-cran-coin, r-cran-exactranktests and python3-mpmath
# (scripts/deps.sh --generators); run with /usr/bin/python3 from the
# repository root.
"""Reference values of the nonparametric tests, from R (and exact integers).

Fixed samples (seeded, rounded so that some have ties) go to one R script,
which computes:
  - the sign test: pbinom(r, s, 1/2) below the middle, pbinom(r - 1, s, 1/2)
    above it; for counts beyond 100000 the cube-root approximation that the
    routine uses there, evaluated in mpmath (and checked against pbinom to
    the approximation's own accuracy);
  - the median test: the pooled average ranks (rank), the counts below the
    cut rank (n + 1) %/% 2, and the smaller one-sided tail of fisher.test on
    the 2 by 2 table (n <= 40), or the upper tail of chi-square with one
    degree of freedom at the continuity-corrected statistic (n > 40);
  - Friedman's test: friedman.test on untied blocks; for blocks with ties
    the statistic without tie correction (the routine's) from rank() and
    pchisq;
  - the Kruskal-Wallis test: kruskal.test (corrected for ties);
  - the signed-rank test: wilcox.test(exact = TRUE) on untied samples
    without zeros; exactRankTests::wilcox.exact for ties; coin's
    wilcoxsign_test (exact) with zero.method "Wilcoxon" (zeros left out)
    and "Pratt" (zeros ranked with the others); wilcox.test(exact = FALSE,
    correct = TRUE) beyond 80 non-zero differences;
  - the rank-sum test: wilcox.test(exact = TRUE) on untied samples,
    exactRankTests::wilcox.exact with ties, and wilcox.test(exact = FALSE,
    correct = TRUE) for the Normal approximation;
  - the standardised statistics z of both rank tests from their
    continuity-corrected definitions;
  - the lower tail of the rank-sum statistic of two samples of 520 (whose
    number of arrangements, about 1e311, exceeds the largest double) from
    the exact counts of the Gaussian binomial coefficient, in Python
    integers.

Writes qel::reference::rank_tests::kRegions in the shared format
(testing/reference_case.h) with the samples beside it.  Scales:
relative, except the statistics z (max(|z|, 1)) and the counts (1).

Run: /usr/bin/python3 tools/gen_rank_tests_reference.py
"""
import math
import os
import random
import sys
from fractions import Fraction

import mpmath

from reference_core import c_double, rscript_output, sample_arrays, write_table

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("nonparam", "g08", "tests", "rank_tests_reference.h")
DBL_MIN = 2.0 ** -1022

rng = random.Random(20240719)


def normal(n, mu=0.0, sd=1.0, digits=3):
    return [round(rng.gauss(mu, sd), digits) for _ in range(n)]


def distinct(n, mu=0.0, sd=1.0):
    """n values without ties, three decimals."""
    while True:
        x = normal(n, mu, sd)
        if len(set(x)) == n:
            return x


def distinct_abs(n, mu, sd, xme=0.0):
    """n values about mu whose differences from xme are non-zero and
    distinct in size."""
    while True:
        x = normal(n, mu, sd)
        d = [abs(round(v - xme, 6)) for v in x]
        if len(set(d)) == n and min(d) > 0:
            return x


# ---- Samples: (name, values)

SAMPLES = []


def sample(name, x):
    SAMPLES.append((name, [float(v) for v in x]))
    return len(SAMPLES) - 1


# Sign test: (untied pairs s, pairs below r).
SIGN_CASES = [(10, 1), (10, 9), (6, 3), (1, 0), (1, 1), (2, 0), (15, 4), (15, 11), (30, 7), (30, 23), (31, 15),
              (100, 38), (100, 62), (1000, 470), (1000, 530), (20001, 9850), (150000, 74500), (199999, 99000)]
SIGN_LARGE = [(150000, 40000), (200100, 99500), (250001, 124500), (250001, 125600), (300000, 149000), (400000, 200400)]

# Median test: pairs of samples.
MEDIAN_PAIRS = [
    (sample("median_2a", [1.0, 4.0]), sample("median_2b", [2.0, 3.0])),
    (sample("median_3", distinct(3, 1.0)), sample("median_4", distinct(4))),
    (sample("median_5a", [round(v, 0) for v in normal(5, 0, 2)]),
     sample("median_5b", [round(v, 0) for v in normal(5, 1, 2)])),
    (sample("median_10", distinct(10, 0.5)), sample("median_12", distinct(12))),
    (sample("median_20a", distinct(20, 0.6)), sample("median_20b", distinct(20))),
    (sample("median_20c", distinct(20, 0.6)), sample("median_21", distinct(21))),
    (sample("median_30", normal(30, 0.3, 1, 1)), sample("median_25", normal(25, 0, 1, 1))),
    (sample("median_7", normal(7, 2, 1, 2)), sample("median_33", normal(33, 0, 1, 2))),
]

# Friedman's test: k by n matrices (treatments by blocks), row by row.
FRIEDMAN = []


def friedman(name, k, n, values):
    FRIEDMAN.append((name, k, n, [float(v) for v in values]))


friedman("identical3x2", 3, 2, [1.0, 10.0, 2.0, 20.0, 3.0, 30.0])
for (k, n) in [(4, 6), (5, 10), (6, 15), (3, 20)]:
    friedman("untied%dx%d" % (k, n), k, n, [rng.gauss(0.2 * (i // n), 1.0) for i in range(k * n)])
friedman("tied3x8", 3, 8, [float(rng.choice([1, 2, 2, 3, 5])) for _ in range(24)])
friedman("tied5x7", 5, 7, [float(rng.choice([0, 1, 1, 4])) + (i // 7) * 0.5 for i in range(35)])

# Kruskal-Wallis: the sizes of the samples and their pooled values.
KRUSKAL = []


def kruskal(name, sizes, values):
    KRUSKAL.append((name, sizes, [float(v) for v in values]))


kruskal("two_pairs", [2, 2], [1, 2, 3, 4])
kruskal("untied3", [5, 6, 7], distinct(18))
kruskal("ties4", [8, 10, 6, 9], [round(rng.gauss(0.1 * i, 1.0), 0) for i in range(33)])
kruskal("ties2", [30, 40], [round(rng.gauss(0.3 if i < 30 else 0.0, 1.0), 1) for i in range(70)])
kruskal("untied5", [3, 4, 5, 6, 7], distinct(25, 0, 3))

# Signed-rank test: (sample, xme, zeros) with the routine's tail codes 0
# lower, 1 upper, 2 two-sided; zeros 1 ranks the zero differences, 0 drops
# them.  The method ("exact" with integer ranks, "exact_ties" with doubled
# ranks, "normal") is named by the generator for each case.
SIGNED = []


def signed(name, x, xme, zeros, method):
    SIGNED.append((sample(name, x), float(xme), zeros, method))


signed("sr_three", [1, 2, 3], 0.0, 0, "exact")
signed("sr_10", distinct_abs(10, 0.4, 1), 0.0, 0, "exact")
signed("sr_25", distinct_abs(25, 0.5, 1, 0.25), 0.25, 0, "exact")
signed("sr_50", distinct_abs(50, -0.2, 1), 0.0, 1, "exact")
signed("sr_80", distinct_abs(80, 0.1, 1), 0.0, 0, "exact")
signed("sr_81", distinct_abs(81, 0.15, 1), 0.0, 0, "normal")
signed("sr_150", distinct_abs(150, -0.1, 1), 0.0, 1, "normal")
signed("sr_ties12", [round(v, 0) for v in normal(12, 0.7, 2)], 0.5, 0, "exact_ties")
signed("sr_ties40", [round(v, 1) for v in normal(40, 0.2, 1)], 0.05, 0, "exact_ties")
# Zeros: left out, or ranked with the others (coin's Pratt method).
zeros_20 = [0.0] * 4 + [round(v, 0) for v in normal(16, 0.8, 3)]
signed("sr_zeros_out", zeros_20, 0.0, 0, "exact_ties")
signed("sr_zeros_in", zeros_20, 0.0, 1, "exact_ties")
zeros_60 = [1.5] * 7 + distinct_abs(53, 1.5, 2, 1.5)
signed("sr_zeros_in60", zeros_60, 1.5, 1, "exact")
# 80 untied non-zero differences above 41 zeros, and 80 with one tie above
# a single zero, with signs chosen to put W near its middle: the exact
# distribution is then needed at values past the 3241 that a table for
# undoubled ranks of 80 differences holds.
def average_ranks(values):
    order = sorted(range(len(values)), key=lambda i: values[i])
    ranks = [0.0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for t in range(i, j + 1):
            ranks[order[t]] = (i + j) / 2.0 + 1.0
        i = j + 1
    return ranks


def signed_near_middle(magnitudes, fixed, zeros):
    """Zeros, then the magnitudes with signs whose positive (doubled) ranks
    sum to about the middle of their range plus 2; `fixed` gives the signs
    of the last magnitudes."""
    x = [0.0] * zeros + list(magnitudes)
    ranks = average_ranks([abs(v) for v in x])
    doubled = [int(round(2 * r)) for r in ranks]
    free = list(range(zeros, len(x) - len(fixed)))
    positive = sum(doubled[zeros + len(magnitudes) - len(fixed) + i] for i, f in enumerate(fixed) if f > 0)
    target = sum(doubled[zeros:]) // 2 + 4 - positive
    # Subset sums of the free doubled ranks, remembering one way to each.
    reach = {0: []}
    for i in free:
        for total, chosen in list(reach.items()):
            t = total + doubled[i]
            if t <= target and t not in reach:
                reach[t] = chosen + [i]
    chosen = set(reach[min(reach, key=lambda t: abs(t - target))])
    for i in free:
        x[i] = x[i] if i in chosen else -x[i]
    for i, f in enumerate(fixed):
        k = zeros + len(magnitudes) - len(fixed) + i
        x[k] = f * abs(x[k])
    return x


signed("sr_80_above_41_zeros", signed_near_middle([v * 0.001 for v in rng.sample(range(1, 20000), 80)], [], 41),
       0.0, 1, "exact")
signed("sr_80_tied_above_zero",
       signed_near_middle([v * 0.001 for v in rng.sample(range(1, 2000), 78)] + [2.5, 2.5], [1, -1], 1), 0.0, 1,
       "exact_ties")
signed("sr_ties100", [round(v, 1) for v in normal(100, 0.1, 1)], 0.0, 0, "normal")
signed("sr_zeros_in100", [0.0] * 10 + [round(v, 1) for v in normal(90, 0.2, 1)], 0.0, 1, "normal")

# Rank-sum test: pairs of samples.
RANKSUM = []


def ranksum(name, x, y, method):
    RANKSUM.append((sample(name + "_x", x), sample(name + "_y", y), method))


ranksum("rs_2_3", [1, 2], [3, 4, 5], "untied")
ranksum("rs_3_2", [3, 4, 5], [1, 2], "untied")
pool = distinct(9)
ranksum("rs_5_4", pool[:5], pool[5:], "untied")
pool = distinct(22)
ranksum("rs_10_12", [v + 0.5 for v in pool[:10]], pool[10:], "untied")
pool = distinct(45)
ranksum("rs_20_25", pool[:20], [v + 0.4 for v in pool[20:]], "untied")
pool = distinct(90)
ranksum("rs_40_50", [v + 0.8 for v in pool[:40]], pool[40:], "untied")
ranksum("rs_tie_2_2", [1, 2], [2, 3], "ties")
ranksum("rs_ties_6_8", [round(v, 0) for v in normal(6, 1, 2)], [round(v, 0) for v in normal(8, 0, 2)],
        "ties")
ranksum("rs_ties_15_12", [round(v, 1) for v in normal(15, 0.5, 1)], [round(v, 1) for v in normal(12, 0, 1)],
        "ties")
ranksum("rs_ties_12_20", [round(v, 0) for v in normal(12, 0, 1.5)], [round(v, 0) for v in normal(20, 1.2, 1.5)],
        "ties")
ranksum("rs_ties_30_20", [round(v, 0) for v in normal(30, 0.6, 2)], [round(v, 0) for v in normal(20, 0, 2)],
        "ties")
# A larger first sample lying lower: its small lower tail comes from the
# upper tail of the smaller sample's rank sums.
ranksum("rs_ties_25_10", [round(v, 0) for v in normal(25, 0, 1.5)], [round(v, 0) for v in normal(10, 2.5, 1.5)],
        "ties")

# Two samples of 520 without ties: lower tails of U at these values.
LARGE_N = 520
LARGE_C = [100000, 115000, 125000]

R_SCRIPT = r"""
suppressPackageStartupMessages({library(coin); library(exactRankTests)})
out <- function(fn, region, args, value) {
  a <- c(args, rep(0, 4 - length(args)))
  cat(fn, region, sprintf("%.17g", a), sprintf("%.17g", as.numeric(value)), "\n")
}
alts <- c("less", "greater", "two.sided")

for (i in seq_along(sign_cases)) {
  s <- sign_cases[[i]][1]; r <- sign_cases[[i]][2]
  p <- if (2 * r == s) 0.5 else if (2 * r < s) pbinom(r, s, 0.5) else pbinom(r - 1, s, 0.5)
  out("sign_p", if (s <= 15) "beta_few" else "beta", c(s, r), p)
}
for (i in seq_along(sign_large)) {
  s <- sign_large[[i]][1]; r <- sign_large[[i]][2]
  p <- if (2 * r < s) pbinom(r, s, 0.5) else pbinom(r - 1, s, 0.5)
  out("sign_pbinom", "normal", c(s, r), p)
}

for (i in seq_along(median_pairs)) {
  x <- samples[[median_pairs[[i]][1]]]; y <- samples[[median_pairs[[i]][2]]]
  n1 <- length(x); n2 <- length(y); n <- n1 + n2
  r <- rank(c(x, y)); cut <- (n + 1) %/% 2
  i1 <- sum(r[1:n1] < cut); i2 <- sum(r[(n1 + 1):n] < cut)
  tab <- matrix(c(i1, n1 - i1, i2, n2 - i2), 2)
  if (i1 + i2 == 0) {
    region <- "empty"; p <- 1
  } else if (n <= 40) {
    region <- "exact"
    p <- min(fisher.test(tab, alternative = "less")$p.value, fisher.test(tab, alternative = "greater")$p.value)
  } else {
    region <- "chisq"
    e <- outer(rowSums(tab), colSums(tab)) / n
    p <- pchisq(sum((abs(tab - e) - 0.5)^2 / e), 1, lower.tail = FALSE)
  }
  out("median_i1", region, i - 1, i1)
  out("median_i2", region, i - 1, i2)
  out("median_p", region, i - 1, p)
}

for (i in seq_along(friedman_sets)) {
  f <- friedman_sets[[i]]
  x <- matrix(f$values, nrow = f$k, byrow = TRUE)
  tied <- any(apply(x, 2, function(b) any(duplicated(b))))
  if (!tied) {
    ft <- friedman.test(t(x))
    out("friedman_fr", "untied", i - 1, ft$statistic)
    out("friedman_p", "untied", i - 1, ft$p.value)
  } else {
    rs <- rowSums(apply(x, 2, rank)); k <- f$k; n <- f$n
    fr <- 12 * sum((rs - n * (k + 1) / 2)^2) / (n * k * (k + 1))
    out("friedman_fr", "tied", i - 1, fr)
    out("friedman_p", "tied", i - 1, pchisq(fr, k - 1, lower.tail = FALSE))
  }
}

for (i in seq_along(kruskal_sets)) {
  f <- kruskal_sets[[i]]
  g <- factor(rep(seq_along(f$sizes), f$sizes))
  kt <- kruskal.test(f$values, g)
  region <- if (any(duplicated(f$values))) "ties" else "untied"
  out("kruskal_h", region, i - 1, kt$statistic)
  out("kruskal_p", region, i - 1, kt$p.value)
}

# The standardised signed-rank statistic: W less its mean, corrected by 1/2
# towards it, over the tie-corrected standard deviation of the non-zero
# differences' ranks.
for (i in seq_along(signed_cases)) {
  c <- signed_cases[[i]]
  x <- samples[[c$sample]]; d <- x - c$xme; zeros <- c$zeros
  r <- rank(abs(d))
  if (zeros == 0) r <- r - sum(d == 0)
  nz <- d != 0; n1 <- sum(nz)
  w <- sum(r[d > 0]); m <- sum(r[nz]) / 2
  dd <- w - m; corr <- if (dd > 0) 0.5 else if (dd < 0) -0.5 else 0
  z <- (dd - corr) / sqrt(sum(r[nz]^2) / 4)
  pt <- c(NA, NA)
  for (tail in 0:2) {
    args <- c(i - 1, tail)
    if (c$method == "normal") {
      if (zeros == 0) {
        p <- wilcox.test(x, mu = c$xme, alternative = alts[tail + 1], exact = FALSE, correct = TRUE)$p.value
      } else {
        s <- sqrt(sum(r[nz]^2) / 4)
        p <- switch(tail + 1, pnorm((dd + 0.5) / s), pnorm((dd - 0.5) / s, lower.tail = FALSE),
                    2 * pnorm(-abs(z)))
        if (tail == 0 && w == 2 * m) p <- 1
        if (tail == 1 && w == 0) p <- 1
      }
    } else if (c$method == "exact" && zeros == 0) {
      stopifnot(!any(duplicated(abs(d[nz]))))
      p <- wilcox.test(x, mu = c$xme, alternative = alts[tail + 1], exact = TRUE)$p.value
    } else if (tail == 2) {
      # The routine doubles the tail on the statistic's side of the middle
      # (R's two-sided value for ties counts both sides).
      p <- 2 * (if (w <= m) pt[1] else pt[2])
    } else {
      y <- rep(c$xme, length(x))
      zm <- if (zeros == 0) "Wilcoxon" else "Pratt"
      p <- pvalue(wilcoxsign_test(x ~ y, zero.method = zm, distribution = "exact",
                                   alternative = alts[tail + 1]))
      if (zeros == 0) {
        p2 <- wilcox.exact(x, mu = c$xme, alternative = alts[tail + 1], exact = TRUE)$p.value
        stopifnot(abs(p - p2) <= 1e-9 * p2)
      }
      pt[tail + 1] <- p
    }
    out("signed_p", c$method, args, min(p, 1))
    out("signed_w", c$method, args, w)
    out("signed_z", c$method, args, z)
    out("signed_n1", c$method, args, n1)
  }
}

for (i in seq_along(ranksum_cases)) {
  c <- ranksum_cases[[i]]
  x <- samples[[c$x]]; y <- samples[[c$y]]; n1 <- length(x); n2 <- length(y); n <- n1 + n2
  r <- rank(c(x, y)); u <- sum(r[1:n1]) - n1 * (n1 + 1) / 2
  tt <- table(r); sigma <- sqrt(n1 * n2 / 12 * ((n + 1) - sum(tt^3 - tt) / (n * (n - 1))))
  g <- u - n1 * n2 / 2; corr <- if (g > 0) 0.5 else if (g < 0) -0.5 else 0
  z <- (g - corr) / sigma
  pt <- c(NA, NA)
  for (tail in 0:2) {
    args <- c(i - 1, tail)
    if (c$method == "untied") {
      wt <- wilcox.test(x, y, alternative = alts[tail + 1], exact = TRUE)
      stopifnot(wt$statistic == u)
      pe <- wt$p.value
    } else if (tail == 2) {
      pe <- 2 * (if (u <= n1 * n2 / 2) pt[1] else pt[2])
    } else {
      pe <- wilcox.exact(x, y, alternative = alts[tail + 1], exact = TRUE)$p.value
      p2 <- pvalue(wilcox_test(c(x, y) ~ factor(rep(1:2, c(n1, n2))), distribution = "exact",
                               alternative = alts[tail + 1]))
      stopifnot(abs(pe - p2) <= 1e-9 * pe)
      pt[tail + 1] <- pe
    }
    pn <- wilcox.test(x, y, alternative = alts[tail + 1], exact = FALSE, correct = TRUE)$p.value
    out("ranksum_p_exact", c$method, args, min(pe, 1))
    out("ranksum_p_normal", c$method, args, pn)
    out("ranksum_u", c$method, args, u)
    out("ranksum_z", c$method, args, z)
  }
}
"""


def r_vector(values):
    return "c(" + ", ".join(repr(float(v)) for v in values) + ")"


def run_r():
    header = [
        "samples <- list(" + ", ".join(r_vector(x) for _, x in SAMPLES) + ")",
        "sign_cases <- list(" + ", ".join("c(%d, %d)" % c for c in SIGN_CASES) + ")",
        "sign_large <- list(" + ", ".join("c(%d, %d)" % c for c in SIGN_LARGE) + ")",
        "median_pairs <- list(" + ", ".join("c(%d, %d)" % (a + 1, b + 1) for a, b in MEDIAN_PAIRS) + ")",
        "friedman_sets <- list(" + ", ".join("list(k = %d, n = %d, values = %s)" % (k, n, r_vector(v))
                                              for _, k, n, v in FRIEDMAN) + ")",
        "kruskal_sets <- list(" + ", ".join("list(sizes = %s, values = %s)" % ("c(%s)" % ", ".join(map(str, s)),
                                                                              r_vector(v))
                                             for _, s, v in KRUSKAL) + ")",
        "signed_cases <- list(" + ", ".join(
            'list(sample = %d, xme = %r, zeros = %d, method = "%s")' % (s + 1, xme, z, m)
            for s, xme, z, m in SIGNED) + ")",
        "ranksum_cases <- list(" + ", ".join('list(x = %d, y = %d, method = "%s")' % (a + 1, b + 1, m)
                                              for a, b, m in RANKSUM) + ")",
    ]
    return rscript_output("\n".join(header) + R_SCRIPT)


def cube_root_approximation(s, r):
    """The sign test's tail for large counts, in mpmath at 50 digits."""
    mpmath.mp.dps = 50
    k = r + 1 if 2 * r < s else r
    m = s - k + 1
    k, m = mpmath.mpf(k), mpmath.mpf(m)
    ck = mpmath.cbrt(k / 2)
    cm = mpmath.cbrt(m / 2)
    z = 3 * ((1 - 1 / (9 * k)) * ck - (1 - 1 / (9 * m)) * cm) / mpmath.sqrt(ck * ck / k + cm * cm / m)
    return float(mpmath.ncdf(z))


def large_rank_sum_tails():
    """P(U <= c) for two samples of LARGE_N without ties, exactly."""
    n = LARGE_N
    top = max(LARGE_C)
    w = [0] * (top + 1)
    w[0] = 1
    for t in range(1, n + 1):
        hi = min(t * n, top)
        for s in range(hi, n + t - 1, -1):
            w[s] -= w[s - n - t]
        for s in range(t, hi + 1):
            w[s] += w[s - t]
    total = math.comb(2 * n, n)
    out = []
    running = 0
    cs = sorted(LARGE_C)
    j = 0
    for s in range(top + 1):
        running += w[s]
        while j < len(cs) and cs[j] == s:
            out.append((s, Fraction(running, total)))
            j += 1
    return out


def kruskal_statistic(sizes, values):
    """H corrected for ties, in rational arithmetic."""
    n = len(values)
    ranks = [Fraction(r) for r in average_ranks(values)]
    mean = Fraction(n + 1, 2)
    total = Fraction(0)
    start = 0
    for size in sizes:
        dev = sum(ranks[start:start + size]) - size * mean
        total += dev * dev / size
        start += size
    h = Fraction(12, n * (n + 1)) * total
    ties = 0
    for v in set(values):
        t = values.count(v)
        ties += t ** 3 - t
    return h / (1 - Fraction(ties, n ** 3 - n))


def hi_lo(value):
    """A Fraction as hi + lo."""
    hi = float(value)
    lo = float(value - Fraction(hi))
    return hi, lo


def main():
    text = run_r()
    regions = {}
    order = []

    def add(fn, region, args, hi, lo, scale):
        key = (fn, region)
        if key not in regions:
            regions[key] = []
            order.append(key)
        regions[key].append((args, hi, lo, scale))

    pbinom_large = {}
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        fn, region = words[0], words[1]
        args = [float(w) for w in words[2:6]]
        value = float(words[6])
        if fn == "sign_pbinom":
            pbinom_large[(int(args[0]), int(args[1]))] = value
            continue
        if fn in ("median_i1", "median_i2", "signed_w", "signed_n1", "ranksum_u"):
            scale = 1.0
        elif fn in ("signed_z", "ranksum_z"):
            scale = max(abs(value), 1.0)
        else:
            scale = max(abs(value), DBL_MIN)
        add(fn, region, args, value, 0.0, scale)

    # The cube-root approximation for large counts: its value, and pbinom
    # beside it to show how close the approximation is.
    for s, r in SIGN_LARGE:
        value = cube_root_approximation(s, r)
        exact = pbinom_large[(s, r)]
        assert abs(value - exact) <= 2e-4 * exact or exact < 1e-300, (s, r, value, exact)
        # A tail that underflows is 0, measured in units of the smallest
        # normal number.
        add("sign_p", "normal", [float(s), float(r), 0.0, 0.0], value, 0.0, max(abs(value), 2.0 ** -970))

    # The Kruskal-Wallis statistic in rational arithmetic (R's kruskal.test
    # forms it as a difference that cancels when H is small), checked
    # against R's.
    for key in [k for k in order if k[0] == "kruskal_h"]:
        fixed = []
        for args, hi, lo, scale in regions[key]:
            name, sizes, values = KRUSKAL[int(args[0])]
            h = kruskal_statistic(sizes, values)
            assert abs(float(h) - hi) <= 1e-11 * float(h), (name, float(h), hi)
            h_hi, h_lo = hi_lo(h)
            fixed.append((args, h_hi, h_lo, abs(h_hi)))
        regions[key] = fixed

    for c, p in large_rank_sum_tails():
        hi, lo = hi_lo(p)
        # The Gaussian binomial's product subtracts counts: near the middle
        # of the distribution the method loses more digits than in the tail.
        region = "tail" if c < 120000 else "near_middle"
        add("ranksum_cdf_large", region, [float(LARGE_N), float(LARGE_N), float(c), 0.0], hi, lo, hi)

    preamble = sample_arrays(SAMPLES) + [
        "// The median test's pairs of samples (indices into kSamples); a median",
        "// case's first argument is the index of its pair.",
        "struct Pair {",
        "  int x, y;",
        "};",
        "",
        "inline constexpr Pair kMedianPairs[] = {",
    ]
    preamble += ["    {%d, %d}," % (a, b) for a, b in MEDIAN_PAIRS]
    preamble += [
        "};",
        "",
        "// Friedman's matrices: k treatments by n blocks, row by row.",
        "struct Blocks {",
        "  const char *name;",
        "  int k, n;",
        "  const double *x;",
        "};",
        "",
    ]
    for i, (name, k, n, v) in enumerate(FRIEDMAN):
        preamble.append("inline constexpr double kBlocks%d[] = {%s};" % (i, ", ".join(c_double(a) for a in v)))
    preamble.append("inline constexpr Blocks kFriedman[] = {")
    preamble += ['    {"%s", %d, %d, kBlocks%d},' % (name, k, n, i) for i, (name, k, n, v) in enumerate(FRIEDMAN)]
    preamble += [
        "};",
        "",
        "// Kruskal-Wallis designs: the sizes of the samples and their pooled values.",
        "struct Design {",
        "  const char *name;",
        "  int k;",
        "  const int *sizes;",
        "  int total;",
        "  const double *x;",
        "};",
        "",
    ]
    for i, (name, sizes, v) in enumerate(KRUSKAL):
        preamble.append("inline constexpr int kSizes%d[] = {%s};" % (i, ", ".join(map(str, sizes))))
        preamble.append("inline constexpr double kPooled%d[] = {%s};" % (i, ", ".join(c_double(a) for a in v)))
    preamble.append("inline constexpr Design kKruskal[] = {")
    preamble += ['    {"%s", %d, kSizes%d, %d, kPooled%d},' % (name, len(sizes), i, len(v), i)
                 for i, (name, sizes, v) in enumerate(KRUSKAL)]
    preamble += [
        "};",
        "",
        "// Signed-rank cases (first argument; the second is the tail, 0 lower,",
        "// 1 upper, 2 two-sided): the sample, the location tested and whether",
        "// zero differences are ranked (1) or left out (0).",
        "struct SignedCase {",
        "  int sample;",
        "  double xme;",
        "  int zeros;",
        "};",
        "",
        "inline constexpr SignedCase kSigned[] = {",
    ]
    preamble += ["    {%d, %s, %d},  // %s" % (s, c_double(xme), z, m) for s, xme, z, m in SIGNED]
    preamble += [
        "};",
        "",
        "// Rank-sum cases (first argument; the second is the tail): the samples.",
        "inline constexpr Pair kRankSum[] = {",
    ]
    preamble += ["    {%d, %d},  // %s" % (a, b, m) for a, b, m in RANKSUM]
    preamble += ["};", ""]

    arity = {"sign_p": 2, "median_i1": 1, "median_i2": 1, "median_p": 1, "friedman_fr": 1, "friedman_p": 1,
             "kruskal_h": 1, "kruskal_p": 1, "ranksum_cdf_large": 3}
    table = [(fn, region, arity.get(fn, 2), [(args[:arity.get(fn, 2)], hi, lo, scale)
                                             for args, hi, lo, scale in regions[(fn, region)]])
             for fn, region in order]
    write_table("rank_tests", OUT, [
        "Reference values of the nonparametric tests from R: pbinom, fisher.test,",
        "friedman.test, kruskal.test, wilcox.test, exactRankTests::wilcox.exact and",
        "coin's wilcoxsign_test; exact counts for the large rank-sum tails.",
        "Generated by tools/gen_rank_tests_reference.py; do not edit by hand.",
    ], preamble, table)


if __name__ == "__main__":
    sys.exit(main())
