#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of the contingency-table analysis, from R.

Fixed tables of counts go to one R script, which computes:
  - the expected counts (chisq.test()$expected) and each cell's
    contribution, the squared Pearson residual (chisq.test()$residuals^2);
  - Pearson's statistic, chisq.test(correct = FALSE), and its upper tail
    probability, for tables larger than 2 by 2;
  - Yates' corrected statistic, chisq.test(correct = TRUE), for 2 by 2
    tables whose |ad - bc| is at least N/2 (where R's correction, which is
    clipped at 0.5 per cell, is the unclipped one), and its upper tail for
    N > 40;
  - for 2 by 2 tables of total N <= 40, the one-sided probabilities of
    fisher.test (alternative "less" and "greater"): twice the smaller,
    at most 1, is the two-sided probability;
  - the likelihood-ratio statistic 2 sum o log(o / e) over the cells with
    o > 0.

For the multiway tables, a fixed sample of observations classified by
three factors (2, 3 and 4 levels) and their weights go to R, which computes
per cell of the first two factors (and over all observations) with tapply:
the counts, totals, means, variances, largest and smallest values, and with
weights the weighted totals sum(w y), weighted.mean, and the weighted sums
of squares about it divided by sum(w) - 1 and by the count less 1, over the
observations of positive weight.

The percentiles of the same cells: unweighted and discrete from R's
quantile(type = 2) (the inverse of the empirical distribution, averaged at
its steps); continuous (K = (r - 1/2) p + 1/2 between the sorted values) and
weighted (discrete: the first value whose cumulative weight reaches p W,
averaged with the next where it equals it; continuous: interpolated between
the midpoints of the weights) evaluated exactly in rational arithmetic from
those definitions.

Writes qel::reference::tables::kRegions in the shared format
(testing/reference_case.h) with the tables beside it: a case's
arguments are the table's index and, for the per-cell values, the cell's
row-major index.  Scales: relative (1 for a zero value).

Run: /usr/bin/python3 tools/gen_tables_reference.py
"""
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

from reference_core import c_double, write_table

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("nonparam", "g11", "tests", "tables_reference.h")

# (name, nrow, ncol, counts row-major)
TABLES = [
    ("3x3", 3, 3, [12, 5, 7, 3, 14, 9, 8, 6, 11]),
    ("2x3", 2, 3, [25, 17, 9, 14, 22, 30]),
    ("4x5", 4, 5, [31, 12, 44, 7, 19, 23, 40, 18, 25, 9, 11, 16, 29, 33, 21, 40, 8, 12, 17, 26]),
    ("3x2 zero cell", 3, 2, [0, 9, 14, 3, 6, 8]),
    ("2x2 exact N=40", 2, 2, [3, 7, 12, 18]),
    ("2x2 exact N=24", 2, 2, [1, 9, 11, 3]),
    ("2x2 exact N=13", 2, 2, [5, 1, 2, 5]),
    ("2x2 N=70", 2, 2, [20, 15, 10, 25]),
    ("2x2 large", 2, 2, [1200, 800, 900, 1100]),
]

R_SCRIPT = r"""
options(digits = 17)
args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
for (line in lines) {
  v <- as.integer(strsplit(line, " ")[[1]])
  nrow <- v[1]; ncol <- v[2]
  x <- matrix(v[-(1:2)], nrow = nrow, ncol = ncol, byrow = TRUE)
  plain <- suppressWarnings(chisq.test(x, correct = FALSE))
  e <- plain$expected
  pos <- x > 0
  lr <- 2 * sum(x[pos] * log(x[pos] / e[pos]))
  out <- c(as.vector(t(e)), as.vector(t(plain$residuals^2)), lr, plain$statistic, plain$p.value)
  if (nrow == 2 && ncol == 2) {
    yates <- suppressWarnings(chisq.test(x, correct = TRUE))
    less <- fisher.test(x, alternative = "less")$p.value
    greater <- fisher.test(x, alternative = "greater")$p.value
    out <- c(out, yates$statistic, yates$p.value, less, greater)
  }
  cat(sprintf("%.17g", out), "\n")
}
"""


def run_r(tables):
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "tables.txt")
        with open(data, "w") as f:
            for _, nrow, ncol, counts in tables:
                f.write(" ".join(str(v) for v in [nrow, ncol] + counts) + "\n")
        script = os.path.join(tmp, "tables.R")
        with open(script, "w") as f:
            f.write(R_SCRIPT)
        out = subprocess.run(["Rscript", script, data], check=True, capture_output=True, text=True).stdout
    return [[float(v) for v in line.split()] for line in out.strip().splitlines()]


rng = random.Random(20261215)
MULTI_N = 36
MULTI_LEVELS = (2, 3, 4)
# Every (f1, f2) cell gets six observations; the third factor is free.
MULTI_FACTORS = [(1 + (i // 3) % 2, 1 + i % 3, rng.randint(1, 4)) for i in range(MULTI_N)]
MULTI_Y = [round(rng.gauss(10.0, 3.0), 2) for _ in range(MULTI_N)]
MULTI_WT = [rng.choice([0.0, 0.5, 1.0, 1.5, 2.0, 3.0]) if i >= 6 else 1.0 for i in range(MULTI_N)]

R_MULTI = r"""
options(digits = 17)
args <- commandArgs(trailingOnly = TRUE)
d <- read.table(args[1])
f1 <- d[[1]]; f2 <- d[[2]]; y <- d[[4]]; w <- d[[5]]
out <- function(v) cat(sprintf("%.17g", v), "\n")
cells <- function(values, fun) as.vector(t(tapply(values, list(f1, f2), fun)))
wcells <- function(fun) {
  r <- matrix(0, 2, 3)
  for (i in 1:2) for (j in 1:3) {
    k <- f1 == i & f2 == j & w > 0
    r[i, j] <- fun(y[k], w[k])
  }
  as.vector(t(r))
}
wmean <- function(v, u) weighted.mean(v, u)
wss <- function(v, u) sum(u * (v - weighted.mean(v, u))^2)
for (g in list(cells, function(values, fun) fun(values))) {
  out(g(y, length)); out(g(y, sum)); out(g(y, mean)); out(g(y, var)); out(g(y, max)); out(g(y, min))
}
out(wcells(function(v, u) length(v)))
out(wcells(function(v, u) sum(u * v)))
out(wcells(wmean))
out(wcells(function(v, u) wss(v, u) / (sum(u) - 1)))
out(wcells(function(v, u) wss(v, u) / (length(v) - 1)))
k <- w > 0
out(c(length(y[k]), sum(w[k] * y[k]), weighted.mean(y[k], w[k]), wss(y[k], w[k]) / (sum(w[k]) - 1),
      wss(y[k], w[k]) / (length(y[k]) - 1)))
"""


def run_r_multi():
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "multi.txt")
        with open(data, "w") as f:
            for fac, y, w in zip(MULTI_FACTORS, MULTI_Y, MULTI_WT):
                f.write("%d %d %d %r %r\n" % (fac + (y, w)))
        script = os.path.join(tmp, "multi.R")
        with open(script, "w") as f:
            f.write(R_MULTI)
        out = subprocess.run(["Rscript", script, data], check=True, capture_output=True, text=True).stdout
    return [[float(v) for v in line.split()] for line in out.strip().splitlines()]


PERCENTS = [10.0, 25.0, 50.0, 60.0, 90.0]

R_QUANTILE = r"""
options(digits = 17)
args <- commandArgs(trailingOnly = TRUE)
d <- read.table(args[1])
f1 <- d[[1]]; f2 <- d[[2]]; y <- d[[4]]
for (p in as.numeric(args[-1])) {
  q <- tapply(y, list(f1, f2), function(v) quantile(v, p / 100, type = 2, names = FALSE))
  cat(sprintf("%.17g", as.vector(t(q))), "\n")
}
"""


def run_r_quantile():
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "multi.txt")
        with open(data, "w") as f:
            for fac, y, w in zip(MULTI_FACTORS, MULTI_Y, MULTI_WT):
                f.write("%d %d %d %r %r\n" % (fac + (y, w)))
        script = os.path.join(tmp, "quantile.R")
        with open(script, "w") as f:
            f.write(R_QUANTILE)
        out = subprocess.run(["Rscript", script, data] + [repr(p) for p in PERCENTS], check=True,
                             capture_output=True, text=True).stdout
    return [[float(v) for v in line.split()] for line in out.strip().splitlines()]


def continuous(x, p):
    r = len(x)
    k = (r - Fraction(1, 2)) * p / 100 + Fraction(1, 2)
    l = int(k)
    if l == 0:
        return x[0]
    if l >= r:
        return x[-1]
    f = k - l
    return (1 - f) * x[l - 1] + f * x[l]


def weighted(pairs, p, discrete):
    x = [v for v, _ in pairs]
    w = [u for _, u in pairs]
    total = sum(w)
    if discrete:
        m = total * p / 100
        c = 0
        for j in range(len(x)):
            c += w[j]
            if c == m:
                return (x[j] + x[j + 1]) / 2
            if c > m:
                return x[j]
        return x[-1]
    top = total - w[-1] / 2
    m = top * p / 100
    if m >= top:
        return x[-1]
    mids = []
    c = 0
    for u in w:
        mids.append(c + u / 2)
        c += u
    if m <= mids[0]:
        return x[0]
    for j in range(1, len(x)):
        if m <= mids[j]:
            f = (m - mids[j - 1]) / (mids[j] - mids[j - 1])
            return (1 - f) * x[j - 1] + f * x[j]
    return x[-1]


def percentile_cases():
    cells = [[] for _ in range(6)]
    for (f1, f2, _), y, w in zip(MULTI_FACTORS, MULTI_Y, MULTI_WT):
        cells[(f1 - 1) * 3 + f2 - 1].append((Fraction(y), Fraction(w)))
    for c in cells:
        values = [v for v, u in c if u > 0]
        if len(set(values)) != len(values):
            raise ValueError("tied values in a cell: the weighted order would not be fixed")
    regions = {}
    for q, p in enumerate(PERCENTS):
        for c, obs in enumerate(cells):
            x = sorted(v for v, _ in obs)
            pw = sorted((v, u) for v, u in obs if u > 0)
            for region, kind, value in (("continuous", 1, continuous(x, Fraction(p))),
                                        ("weighted_discrete", 2, weighted(pw, Fraction(p), True)),
                                        ("weighted_continuous", 3, weighted(pw, Fraction(p), False))):
                v = float(value)
                regions.setdefault(region, []).append(((float(c), p, float(kind)), v, 0.0, scale(v)))
    return regions


def scale(v):
    return abs(v) if v != 0.0 else 1.0


def main():
    results = run_r(TABLES)
    regions = {}

    def add(region, args, value):
        regions.setdefault(tuple(region.split("/")), []).append((tuple(float(a) for a in args), value, 0.0, scale(value)))

    for t, ((name, nrow, ncol, counts), r) in enumerate(zip(TABLES, results)):
        cells = nrow * ncol
        for c in range(cells):
            add("expected/cells", (t, c), r[c])
            add("contrib/cells", (t, c), r[cells + c])
        lr, chisq, p = r[2 * cells:2 * cells + 3]
        add("lrstat/tables", (t,), lr)
        if nrow == 2 and ncol == 2:
            yates, yates_p, less, greater = r[2 * cells + 3:]
            a, b, c, d = counts
            n = sum(counts)
            if 2 * abs(a * d - b * c) >= n:
                add("chisq/yates", (t,), yates)
            if n <= 40:
                add("prob/fisher", (t,), min(1.0, 2.0 * min(less, greater)))
            elif 2 * abs(a * d - b * c) >= n:
                add("prob/yates", (t,), yates_p)
        else:
            add("chisq/pearson", (t,), chisq)
            add("prob/pearson", (t,), p)
    table = []
    for region in sorted(regions):
        cases = regions[region]
        table.append(("g11aac_" + region[0], region[1], len(cases[0][0]), cases))
        print("g11aac_%s/%s: %d cases" % (region[0], region[1], len(cases)))

    multi = run_r_multi()
    stats = ["nobs", "total", "mean", "var", "large", "small"]
    by_stat = {}
    for k, stat in enumerate(stats):
        by_stat.setdefault(stat, {})["unweighted"] = multi[k]
        by_stat[stat]["one_cell_unweighted"] = multi[6 + k]
    for k, stat in enumerate(["nobs", "total", "mean", "var_weights"]):
        by_stat.setdefault(stat.replace("_weights", ""), {})["weights"] = multi[12 + k]
    by_stat["var"]["weightsvar"] = multi[16]
    one = multi[17]
    for k, stat in enumerate(["nobs", "total", "mean"]):
        by_stat[stat]["one_cell_weights"] = [one[k]]
    by_stat["var"]["one_cell_weights"] = [one[3]]
    by_stat["var"]["one_cell_weightsvar"] = [one[4]]
    for stat in stats:
        for region in sorted(by_stat[stat]):
            # Arguments: the cell, the weighting (0 none, 1 weights with the
            # weight-based divisor, 2 with the count-based one) and 1 for the
            # table of one cell.
            kind = 2.0 if region.endswith("weightsvar") else 1.0 if region.endswith("weights") else 0.0
            one_cell = 1.0 if region.startswith("one_cell") else 0.0
            cases = [((float(c), kind, one_cell), v, 0.0, scale(v)) for c, v in enumerate(by_stat[stat][region])]
            table.append(("g11bac_" + stat, region, 3, cases))
            print("g11bac_%s/%s: %d cases" % (stat, region, len(cases)))
    percentile_regions = percentile_cases()
    discrete = run_r_quantile()
    percentile_regions["discrete"] = [((float(c), p, 0.0), v, 0.0, scale(v))
                                      for p, row in zip(PERCENTS, discrete) for c, v in enumerate(row)]
    for region in sorted(percentile_regions):
        cases = sorted(percentile_regions[region])
        table.append(("g11bbc", region, 3, cases))
        print("g11bbc/%s: %d cases" % (region, len(cases)))

    preamble = ["struct CountTable {", "  const char *name;", "  int nrow;", "  int ncol;", "  const int *counts;",
                "};", ""]
    for t, (name, nrow, ncol, counts) in enumerate(TABLES):
        preamble.append("inline constexpr int kCounts%d[] = {%s};" % (t, ", ".join(str(v) for v in counts)))
    preamble.append("")
    preamble.append("inline constexpr CountTable kTables[] = {")
    for t, (name, nrow, ncol, counts) in enumerate(TABLES):
        preamble.append('    {"%s", %d, %d, kCounts%d},' % (name, nrow, ncol, t))
    preamble.append("};")
    preamble.append("")
    preamble.append("inline constexpr int kMultiN = %d;" % MULTI_N)
    preamble.append("inline constexpr int kMultiLevels[] = {%s};" % ", ".join(str(v) for v in MULTI_LEVELS))
    preamble.append("// Level codes, row-major: observation i's three codes.")
    preamble.append("inline constexpr int kMultiFactors[] = {%s};" %
                    ", ".join(str(v) for fac in MULTI_FACTORS for v in fac))
    preamble.append("inline constexpr double kMultiY[] = {%s};" % ", ".join(c_double(v) for v in MULTI_Y))
    preamble.append("inline constexpr double kMultiWt[] = {%s};" % ", ".join(c_double(v) for v in MULTI_WT))
    preamble.append("")
    comment = ["Reference values of the two-way table analysis from R: chisq.test with and",
               "without the continuity correction, fisher.test's one-sided tails, the",
               "likelihood-ratio statistic from the expected counts; tapply's statistics",
               "per cell of a multiway table, weighted and unweighted; quantile(type = 2)",
               "and the exact percentiles of the other definitions.",
               "Generated by tools/gen_tables_reference.py; do not edit by hand."]
    write_table("tables", OUT, comment, preamble, table)


if __name__ == "__main__":
    sys.exit(main())
