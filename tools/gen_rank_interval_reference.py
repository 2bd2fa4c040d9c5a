#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of the rank confidence intervals, from R.

Seeded samples without ties (values rounded to four decimals, redrawn until
R's wilcox.test finds no ties or zeros, so that it uses its exact
distributions) go to one R script, which computes for each sample (one
sample) or pair of samples (two samples) and confidence level:
  - wilcox.test(x, conf.int = TRUE, exact = TRUE): the Hodges-Lehmann
    estimate and the limits, order statistics of the Walsh averages;
  - wilcox.test(y, x, conf.int = TRUE, exact = TRUE): the estimate of the
    shift y - x and its limits, order statistics of the differences;
  - the critical values of the statistics from psignrank and pwilcox (the
    smallest k with P(T >= k) <= q and the largest with P(T <= k) <= q, q =
    (1 - level) / 2), and the level achieved: one minus the exact tail
    probabilities of the statistic of the data shifted just beyond each
    limit (the number of Walsh averages or differences beyond it);
  - for sizes beyond the exact distributions (one sample of more than 50,
    two samples with n + m > 40 and a size above 30), the same critical
    values from the Normal tail with continuity correction (pnorm), and the
    limits as the order statistics of the sorted Walsh averages or
    differences of those ranks.

Writes nonparam/g07/tests/rank_interval_reference.h.

Run: /usr/bin/python3 tools/gen_rank_interval_reference.py
"""
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "nonparam", "g07", "tests", "rank_interval_reference.h")

LEVELS = [0.95, 0.9, 0.8]


def distinct_sample(rng, n, mu, sd, taken=()):
    """n values rounded to four decimals with distinct absolute values, none
    zero and none equal to a value in `taken`."""
    out = []
    seen = {abs(v) for v in taken}
    while len(out) < n:
        v = round(rng.gauss(mu, sd), 4)
        if v == 0.0 or abs(v) in seen:
            continue
        seen.add(abs(v))
        out.append(v)
    return out


def samples():
    rng = random.Random(20261215)
    one = [
        ("n3", distinct_sample(rng, 3, 1.0, 2.0)),
        ("n7", distinct_sample(rng, 7, 0.5, 1.0)),
        ("n12", distinct_sample(rng, 12, -2.0, 3.0)),
        ("n20", distinct_sample(rng, 20, 10.0, 4.0)),
        ("n33", distinct_sample(rng, 33, 0.25, 1.0)),
        ("n50", distinct_sample(rng, 50, 3.0, 2.0)),
        ("n51", distinct_sample(rng, 51, -1.0, 1.5)),
        ("n80", distinct_sample(rng, 80, 5.0, 2.5)),
    ]
    two = []
    for name, n, m, shift in [("n3m4", 3, 4, 1.0), ("n6m9", 6, 9, 0.5), ("n12m10", 12, 10, -1.5),
                              ("n20m20", 20, 20, 2.0), ("n9m31", 9, 31, 0.75), ("n25m30", 25, 30, -0.5),
                              ("n10m31", 10, 31, 1.25), ("n40m35", 40, 35, 0.3)]:
        x = distinct_sample(rng, n, 0.0, 1.0)
        y = distinct_sample(rng, m, shift, 1.5, taken=x)
        two.append((name, x, y))
    return one, two


R_SCRIPT = r"""
options(warn = -1)
DELTA <- 10 * .Machine$double.eps
crit_exact1 <- function(n, q) {
  M <- n * (n + 1) / 2
  k <- 0:M
  up <- psignrank(k - 1, n, lower.tail = FALSE)
  lo <- psignrank(k, n)
  ku <- min(c(k[up <= q], M)); kl <- max(c(k[lo <= q], 0))
  c(ku, kl)
}
crit_normal <- function(M, S, q) {
  k <- 0:M
  up <- pnorm((2 * k - M - 1) / S, lower.tail = FALSE)
  lo <- pnorm((2 * k - M + 1) / S)
  c(min(c(k[up <= q], M)), max(c(k[lo <= q], 0)))
}
crit_exact2 <- function(n, m, q) {
  M <- n * m
  k <- 0:M
  up <- pwilcox(k - 1, n, m, lower.tail = FALSE)
  lo <- pwilcox(k, n, m)
  ku <- min(c(k[up <= q], M)); kl <- max(c(k[lo <= q], 0))
  c(kl, ku)
}
for (i in seq_along(one)) {
  x <- one[[i]]; n <- length(x); M <- n * (n + 1) / 2
  w <- outer(x, x, "+"); w <- sort(w[!lower.tri(w)]) / 2
  for (cl in LEVELS) {
    q <- (1 - cl) / 2
    if (n <= 50) {
      r <- wilcox.test(x, conf.int = TRUE, exact = TRUE, conf.level = cl)
      cr <- crit_exact1(n, q)
      est <- r$estimate; lim <- r$conf.int
      # R's own limits are the Walsh averages of the same ranks.
      stopifnot(lim[1] == w[M - cr[1] + 1], lim[2] == w[M - cr[2]])
    } else {
      cr <- crit_normal(M, sqrt(n * (n + 1) * (2 * n + 1) / 6), q)
      est <- median(w); lim <- c(w[M - cr[1] + 1], w[M - cr[2]])
    }
    # The level achieved: the exact tails of the statistic at the shifts
    # 10 eps beyond each limit, W = the number of Walsh averages above the
    # shift (averages equal in decimals but not as doubles, or tied, make it
    # differ from the critical value).
    ach <- 1 - psignrank(sum(w > lim[1] - DELTA) - 1, n, lower.tail = FALSE) - psignrank(sum(w > lim[2] + DELTA), n)
    cat(sprintf("one %d %.17g %.17g %.17g %.17g %.17g %d %d\n", i - 1, cl, est, lim[1], lim[2], ach, cr[1], cr[2]))
  }
}
for (i in seq_along(two)) {
  x <- two[[i]][[1]]; y <- two[[i]][[2]]; n <- length(x); m <- length(y); M <- n * m
  d <- sort(outer(y, x, "-"))
  for (cl in LEVELS) {
    q <- (1 - cl) / 2
    if (n + m <= 40 || max(n, m) <= 30) {
      r <- wilcox.test(y, x, conf.int = TRUE, exact = TRUE, conf.level = cl)
      cr <- crit_exact2(n, m, q)
      est <- r$estimate; lim <- r$conf.int
      stopifnot(lim[1] == d[cr[1] + 1], lim[2] == d[cr[2]])
      # The level achieved: the exact tails of U = the number of differences
      # below the shift, at the shifts 10 eps beyond each limit.
      ach <- 1 - pwilcox(sum(d < lim[1] - DELTA), n, m) - pwilcox(sum(d < lim[2] + DELTA) - 1, n, m, lower.tail = FALSE)
    } else {
      cr <- crit_normal(M, sqrt(n * m * (n + m + 1) / 3), q)[2:1]
      est <- median(d); lim <- c(d[cr[1] + 1], d[cr[2]]); ach <- NA
    }
    cat(sprintf("two %d %.17g %.17g %.17g %.17g %.17g %d %d\n", i - 1, cl, est, lim[1], lim[2], ach, cr[1], cr[2]))
  }
}
"""


def r_vector(values):
    return "c(" + ", ".join(repr(float(v)) for v in values) + ")"


def c_double(v):
    if v == "NA":
        return "kNotComputed"
    return repr(float(v))


def main():
    one, two = samples()
    header = [
        "one <- list(" + ", ".join(r_vector(x) for _, x in one) + ")",
        "two <- list(" + ", ".join("list(%s, %s)" % (r_vector(x), r_vector(y)) for _, x, y in two) + ")",
        "LEVELS <- " + r_vector(LEVELS),
    ]
    # The script goes to R on its standard input: Rscript -e refuses an
    # expression this long with a warning, and exits with status 0.
    text = subprocess.run(["Rscript", "-"], input="\n".join(header) + R_SCRIPT, check=True, capture_output=True,
                          text=True).stdout
    cases = {"one": [], "two": []}
    for line in text.splitlines():
        w = line.split()
        if w and w[0] in cases:
            cases[w[0]].append(w[1:])
    expected = {"one": len(one) * len(LEVELS), "two": len(two) * len(LEVELS)}
    for key, count in expected.items():
        if len(cases[key]) != count:
            raise SystemExit("R gave %d %s-sample cases, not %d" % (len(cases[key]), key, count))
    lines = [
        "// Reference values of the rank confidence intervals from R: wilcox.test with",
        "// conf.int = TRUE and exact = TRUE (the Hodges-Lehmann estimates and the",
        "// limits), the critical values and achieved levels from psignrank and pwilcox,",
        "// and for sizes beyond the exact distributions the critical values from",
        "// pnorm with the limits as order statistics of the sorted Walsh averages or",
        "// differences.  Generated by tools/gen_rank_interval_reference.py; do not",
        "// edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::rank_interval {",
        "",
        "// An achieved level that R does not give (Normal critical values).",
        "inline constexpr double kNotComputed = -1.0;",
        "",
        "struct Sample {",
        "  const char *name;",
        "  int n;",
        "  const double *x;",
        "};",
        "",
        "struct SamplePair {",
        "  const char *name;",
        "  int n;",
        "  const double *x;",
        "  int m;",
        "  const double *y;",
        "};",
        "",
        "// A sample (or pair) by index, the level, the estimate, the limits, the",
        "// achieved level and the critical values: (wlower, wupper) for one sample,",
        "// (ulower, uupper) for two.",
        "struct IntervalCase {",
        "  int sample;",
        "  double clevel;",
        "  double theta;",
        "  double thetal;",
        "  double thetau;",
        "  double estcl;",
        "  double lower_stat;",
        "  double upper_stat;",
        "};",
        "",
    ]
    for i, (name, x) in enumerate(one):
        lines.append("inline constexpr double kOne%d[] = {%s};" % (i, ", ".join(repr(v) for v in x)))
    lines.append("inline constexpr Sample kOneSamples[] = {")
    for i, (name, x) in enumerate(one):
        lines.append('    {"%s", %d, kOne%d},' % (name, len(x), i))
    lines.append("};")
    lines.append("")
    for i, (name, x, y) in enumerate(two):
        lines.append("inline constexpr double kTwoX%d[] = {%s};" % (i, ", ".join(repr(v) for v in x)))
        lines.append("inline constexpr double kTwoY%d[] = {%s};" % (i, ", ".join(repr(v) for v in y)))
    lines.append("inline constexpr SamplePair kTwoSamples[] = {")
    for i, (name, x, y) in enumerate(two):
        lines.append('    {"%s", %d, kTwoX%d, %d, kTwoY%d},' % (name, len(x), i, len(y), i))
    lines.append("};")
    lines.append("")
    for key, table in (("one", "kOneSampleCases"), ("two", "kTwoSampleCases")):
        lines.append("inline constexpr IntervalCase %s[] = {" % table)
        for w in cases[key]:
            lines.append("    {%s, %s, %s, %s, %s, %s, %s, %s}," % (w[0], c_double(w[1]), c_double(w[2]),
                                                              c_double(w[3]), c_double(w[4]), c_double(w[5]),
                                                              c_double(w[6]), c_double(w[7])))
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace qel::reference::rank_interval")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
