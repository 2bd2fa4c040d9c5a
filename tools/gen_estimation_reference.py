#!/usr/bin/python3
# Needs r-base-core and r-cran-mass (scripts/deps.sh --generators); run with
# /usr/bin/python3 from the repository root.
"""Reference values of the estimation chapter, from R.

Fixed samples (seeded, rounded to three decimals) go to one R script, which
computes:
  - median(x) and mad(x, constant = 1, low = TRUE): for even n the lower of
    the two middle absolute deviations, as the library takes it;
  - MASS::hubers (Huber's simultaneous location and scale, k = c = dchi) and
    MASS::huber (location with the scale held at the scaled MAD, odd n,
    where R's MAD agrees), both with the library's MAD factor
    1.482602218505176 in place of R's 1.4826, hubers with its limit of 30
    iterations raised so that it converges to its tolerance (the fixed-point
    equations are checked afterwards); for a sample with a MAD of 0 hubers
    returns the median and a scale of 0;
  - t.test on pairs of samples, both variance choices and the three
    alternatives (the interval always two-sided at the confidence level),
    and, for sizes too large to hold as data, the same statistic, degrees of
    freedom, tail probability (pt) and interval (qt) from the summaries;
  - mean(x, trim = alpha), the Winsorised mean, and the Winsorised sums of
    squares about either mean divided by n^2.

Writes the table qel::reference::estimation::kRegions in the shared format
(testing/reference_case.h) with the samples and summaries beside it.
Scales: relative, except the location M-estimates (max(|theta|, sigma), the
scale the iteration's tolerance refers to) and the confidence limits (the
half-width of the interval, which the limits are formed from).

Run: /usr/bin/python3 tools/gen_estimation_reference.py
"""
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "nonparam", "g07", "tests", "estimation_reference.h")
DBL_MIN = 2.0 ** -1022

MAD_SCALE = "1.482602218505176"


def samples():
    rng = random.Random(20240611)

    def normal(n, mu=0.0, sd=1.0):
        return [round(rng.gauss(mu, sd), 3) for _ in range(n)]

    out = [
        ("pair", [3.0, 1.0]),
        ("three", [1.0, 2.0, 10.0]),
        ("four", [1.0, 2.0, 3.0, 10.0]),
        ("odd11_outliers", normal(9) + [7.5, -4.25]),
        ("even12", normal(12, 2.0, 3.0)),
        ("ties10", [float(rng.choice([1, 2, 2, 3, 4, 5, 7])) for _ in range(10)]),
        ("ties15", [float(rng.choice([-2, 0, 1, 1, 3, 6])) for _ in range(15)]),
        ("odd25_heavy", [round(rng.gauss(5.0, 1.0) / max(0.2, rng.random()), 3) for _ in range(25)]),
        ("even30", normal(30, 10.0, 2.0)),
        ("odd41", normal(41, -3.0, 0.5)),
        ("mad_zero9", [4.0, 4.0, 4.0, 4.0, 4.0, 1.0, 9.5, 2.0, 7.0]),
    ]
    return out


# Pairs of samples for the t test (indices into the samples) and summaries of
# samples too large to hold.
T_PAIRS = [("odd11_outliers", "even12"), ("even30", "odd41"), ("odd25_heavy", "ties15")]
T_LARGE = [(60000, 70000, 10.25, 10.2, 1.5, 2.5), (50001, 46341, -1.0, -1.02, 0.75, 0.5)]
CLEVELS = [0.95, 0.5, 0.999]
KS = [1.0, 1.5, 2.0]
ALPHAS = [0.0, 0.1, 0.25, 0.4, 0.49]

R_SCRIPT = r"""
suppressPackageStartupMessages(library(MASS))
out <- function(fn, region, args, value) {
  a <- c(args, rep(0, 4 - length(args)))
  cat(fn, region, sprintf("%.17g", a), sprintf("%.17g", value), "\n")
}
# MASS's estimators with the library's MAD factor, and hubers without its
# limit of 30 iterations.
madenv <- new.env(parent = asNamespace("MASS"))
madenv$mad <- function(x, ...) stats::mad(x, constant = MADSCALE)
src <- deparse(MASS::hubers)
stopifnot(sum(grepl("1:30", src, fixed = TRUE)) == 1)
hubers_ <- eval(parse(text = sub("1:30", "1:100000", src, fixed = TRUE)))
environment(hubers_) <- madenv
huber_ <- MASS::huber
environment(huber_) <- madenv
mad_scale <- MADSCALE

for (i in seq_along(samples)) {
  x <- samples[[i]]; n <- length(x); idx <- i - 1
  parity <- if (n %% 2 == 1) "odd" else "even"
  out("median", parity, idx, median(x))
  out("mad", parity, idx, mad(x, constant = 1, low = TRUE))
  if (n >= 3) for (k in KS) {
    r <- hubers_(x, k = k, tol = 1e-15)
    if (r$s > 0) {
      beta <- 2 * pnorm(k) - 1 + k^2 * (2 - 2 * pnorm(k)) - 2 * k * dnorm(k)
      eq1 <- sum(pmin(pmax(x - r$mu, -k * r$s), k * r$s))
      eq2 <- sum(pmin(abs(x - r$mu), k * r$s)^2) / ((n - 1) * beta) - r$s^2
      stopifnot(abs(eq1) < 1e-12 * n * r$s, abs(eq2) < 1e-12 * r$s^2)
      region <- "simultaneous"
    } else {
      stopifnot(r$mu == median(x))
      region <- "zero_mad"
    }
    out("hubers_theta", region, c(idx, k), r$mu)
    out("hubers_sigma", region, c(idx, k), r$s)
    if (n %% 2 == 1 && r$s > 0) {
      h <- huber_(x, k = k, tol = 1e-15)
      stopifnot(h$s == mad(x, constant = mad_scale))
      out("huber_theta", "odd", c(idx, k), h$mu)
    }
  }
  for (alpha in ALPHAS) {
    s <- sort(x); g <- floor(n * alpha)
    tm <- mean(x, trim = alpha)
    w <- s
    if (g > 0) { w[1:g] <- s[g + 1]; w[(n - g + 1):n] <- s[n - g] }
    wm <- mean(w)
    out("trimmed_mean", "trim", c(idx, alpha), tm)
    out("winsorised_mean", "trim", c(idx, alpha), wm)
    out("trimmed_var", "trim", c(idx, alpha), sum((w - tm)^2) / n^2)
    out("winsorised_var", "trim", c(idx, alpha), sum((w - wm)^2) / n^2)
  }
}

# t test: tail codes 0 lower ("less"), 1 upper ("greater"), 2 two-sided.
alts <- c("less", "greater", "two.sided")
for (p in seq_along(pairs)) {
  x <- samples[[pairs[[p]][1]]]; y <- samples[[pairs[[p]][2]]]
  cat("summary", length(x), length(y), sprintf("%.17g", c(mean(x), mean(y), sd(x), sd(y))), "\n")
  for (equal in c(1, 0)) for (tail in 0:2) for (cl in CLEVELS) {
    region <- if (equal == 1) "equal" else "unequal"
    r <- t.test(x, y, alternative = alts[tail + 1], var.equal = equal == 1)
    ci <- t.test(x, y, var.equal = equal == 1, conf.level = cl)$conf.int
    args <- c(p - 1, equal, tail, cl)
    out("ttest_t", region, args, r$statistic)
    out("ttest_df", region, args, r$parameter)
    out("ttest_prob", region, args, r$p.value)
    half <- (ci[2] - ci[1]) / 2
    out("ttest_lower", region, args, ci[1]); cat("scale", sprintf("%.17g", half), "\n")
    out("ttest_upper", region, args, ci[2]); cat("scale", sprintf("%.17g", half), "\n")
  }
}
# Summaries of samples too large to hold: the formulas of t.test.
for (q in seq_along(large)) {
  s <- large[[q]]; nx <- s[1]; ny <- s[2]; d <- s[3] - s[4]; vx <- s[5]^2; vy <- s[6]^2
  cat("summary", nx, ny, sprintf("%.17g", s[3:6]), "\n")
  for (equal in c(1, 0)) for (tail in 0:2) for (cl in CLEVELS) {
    if (equal == 1) {
      df <- nx + ny - 2
      se <- sqrt(((nx - 1) * vx + (ny - 1) * vy) / df * (1 / nx + 1 / ny))
    } else {
      ux <- vx / nx; uy <- vy / ny
      se <- sqrt(ux + uy)
      df <- (ux + uy)^2 / (ux^2 / (nx - 1) + uy^2 / (ny - 1))
    }
    t <- d / se
    prob <- switch(tail + 1, pt(t, df), pt(t, df, lower.tail = FALSE), 2 * pt(-abs(t), df))
    half <- qt(1 - (1 - cl) / 2, df) * se
    args <- c(length(pairs) + q - 1, equal, tail, cl)
    region <- "large"
    out("ttest_t", region, args, t)
    out("ttest_df", region, args, df)
    out("ttest_prob", region, args, prob)
    out("ttest_lower", region, args, d - half); cat("scale", sprintf("%.17g", half), "\n")
    out("ttest_upper", region, args, d + half); cat("scale", sprintf("%.17g", half), "\n")
  }
}
"""


def r_vector(values):
    return "c(" + ", ".join(repr(float(v)) for v in values) + ")"


def run_r(sample_list):
    names = [name for name, _ in sample_list]
    header = [
        "samples <- list(" + ", ".join(r_vector(x) for _, x in sample_list) + ")",
        "pairs <- list(" + ", ".join("c(%d, %d)" % (names.index(a) + 1, names.index(b) + 1) for a, b in T_PAIRS)
        + ")",
        "large <- list(" + ", ".join(r_vector(s) for s in T_LARGE) + ")",
        "KS <- " + r_vector(KS),
        "ALPHAS <- " + r_vector(ALPHAS),
        "CLEVELS <- " + r_vector(CLEVELS),
    ]
    script = "\n".join(header) + R_SCRIPT.replace("MADSCALE", MAD_SCALE)
    return subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout


def c_double(v):
    if v == 0.0:
        return "0.0"
    return repr(float(v))


def main():
    sample_list = samples()
    text = run_r(sample_list)
    regions = {}  # (function, region) -> [(args, value, scale)]
    order = []
    summaries = []
    last = None
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "summary":
            summaries.append((int(float(words[1])), int(float(words[2])), *[float(w) for w in words[3:7]]))
            continue
        if words[0] == "scale":
            args, value, _ = last[-1]
            last[-1] = (args, value, abs(float(words[1])))
            continue
        fn, region = words[0], words[1]
        args = [float(w) for w in words[2:6]]
        value = float(words[6])
        key = (fn, region)
        if key not in regions:
            regions[key] = []
            order.append(key)
        if fn in ("hubers_theta", "huber_theta"):
            scale = None  # filled from sigma below
        else:
            scale = max(abs(value), DBL_MIN)
        regions[key].append((args, value, scale))
        last = regions[key]

    # The location estimates are measured against max(|theta|, sigma): sigma
    # of hubers, the scaled MAD for huber.
    sigma_of = {}
    for args, value, _ in regions.get(("hubers_sigma", "simultaneous"), []):
        sigma_of[tuple(args[:2])] = value
    mads = {}
    for parity in ("odd", "even"):
        for args, value, _ in regions.get(("mad", parity), []):
            mads[args[0]] = value * float(MAD_SCALE)
    for key in order:
        fn, region = key
        if fn not in ("hubers_theta", "huber_theta"):
            continue
        fixed = []
        for args, value, _ in regions[key]:
            if region == "zero_mad":
                s = 0.0
            elif fn == "hubers_theta":
                s = sigma_of[tuple(args[:2])]
            else:
                s = mads[args[0]]
            fixed.append((args, value, max(abs(value), s, DBL_MIN)))
        regions[key] = fixed

    lines = [
        "// Reference values of the estimation chapter from R: median, mad(low = TRUE),",
        "// MASS::hubers and MASS::huber (with the library's MAD factor), t.test and",
        "// trimmed and Winsorised means.  Generated by tools/gen_estimation_reference.py;",
        "// do not edit by hand.",
        "#pragma once",
        "",
        '#include "testing/reference_case.h"',
        "",
        "namespace qel::reference::estimation {",
        "",
        "// The samples; a case's first argument is the index of its sample.",
        "struct Sample {",
        "  const char *name;",
        "  int n;",
        "  const double *x;",
        "};",
        "",
    ]
    for i, (name, x) in enumerate(sample_list):
        lines.append("inline constexpr double kSample%d[] = {%s};" % (i, ", ".join(c_double(v) for v in x)))
    lines.append("")
    lines.append("inline constexpr Sample kSamples[] = {")
    for i, (name, x) in enumerate(sample_list):
        lines.append('    {"%s", %d, kSample%d},' % (name, len(x), i))
    lines.append("};")
    lines += [
        "",
        "// Summaries of two samples for the t test (a case's first argument is",
        "// the index of its summary; then 1 for equal variances or 0, the tail",
        "// 0 lower, 1 upper or 2 two-sided, and the confidence level).",
        "struct Summary {",
        "  int nx, ny;",
        "  double xmean, ymean, xstd, ystd;",
        "};",
        "",
        "inline constexpr Summary kSummaries[] = {",
    ]
    for s in summaries:
        lines.append("    {%d, %d, %s}," % (s[0], s[1], ", ".join(c_double(v) for v in s[2:])))
    lines.append("};")
    lines.append("")

    names = []
    for fn, region in order:
        name = "k_%s_%s" % (fn, region)
        names.append((fn, region, name))
        lines.append("inline constexpr ReferenceCase %s[] = {" % name)
        for args, value, scale in regions[(fn, region)]:
            lines.append("    {{%s}, %s, 0.0, %s}," % (", ".join(c_double(a) for a in args), c_double(value),
                                                    c_double(scale)))
        lines.append("};")
        lines.append("")
    lines.append("inline constexpr ReferenceRegion kRegions[] = {")
    for fn, region, name in names:
        arity = {"median": 1, "mad": 1, "hubers_theta": 2, "hubers_sigma": 2, "huber_theta": 2}.get(fn)
        if arity is None:
            arity = 4 if fn.startswith("ttest") else 2
        lines.append('    {"%s", "%s", %d, %s, sizeof %s / sizeof %s[0]},' % (fn, region, arity, name, name, name))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::estimation")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
