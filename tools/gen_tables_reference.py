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

Writes qel::reference::tables::kRegions in the shared format
(platform/testing/reference_case.h) with the tables beside it: a case's
arguments are the table's index and, for the per-cell values, the cell's
row-major index.  Scales: relative (1 for a zero value).

Run: /usr/bin/python3 tools/gen_tables_reference.py
"""
import os
import subprocess
import sys
import tempfile

from reference_core import write_table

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
    comment = ["Reference values of the two-way table analysis from R: chisq.test with and",
               "without the continuity correction, fisher.test's one-sided tails, the",
               "likelihood-ratio statistic from the expected counts.",
               "Generated by tools/gen_tables_reference.py; do not edit by hand."]
    write_table("tables", OUT, comment, preamble, table)


if __name__ == "__main__":
    sys.exit(main())
