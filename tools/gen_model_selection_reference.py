#!/usr/bin/python3
# Needs r-base-core and r-cran-leaps (scripts/deps.sh --generators); run
# with /usr/bin/python3 from the repository root.
"""Reference values of model selection in linear regression, from R.

Fixed data sets (seeded), each with a classification of its columns
(0 unused, 1 free, 2 forced), a mean term or none, and weights or none:
  - all subsets: leaps::regsubsets(nbest = 2^k, force.in = the forced
    columns, intercept, weights) gives the residual sum of squares of every
    subset of the free variables (summary()$rss with $which); the model
    without free variables is fitted by lm().  The expected order of the
    models (by size, each size from the largest to the smallest residual
    sum of squares) and the ranks of the residual sums of squares are
    sorted here from R's values.
  - statistics: for a set without forced variables leaps::leaps() with
    method "r2", "adjr2" and "Cp" gives R^2, adjusted R^2 and Mallows' Cp of
    every subset (sigma^2 from the full model).
  - forward selection: add1(lm(y ~ model), scope, test = "F") at every
    step from the forced variables on, adding the best candidate each time:
    each candidate's reduction of the residual sum of squares ("Sum of Sq"),
    the F value of the best one and the residual sum of squares after it.

Run: /usr/bin/python3 tools/gen_model_selection_reference.py
"""
import os
import random
import sys

from gen_regression_reference import array, r_vector
from reference_core import c_double, rscript_output

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("regression", "tests", "model_selection_reference.h")

rng = random.Random(20261216)


def columns(n, m):
    return [[round(rng.uniform(-3.0, 3.0), 3) for _ in range(m)] for _ in range(n)]


def make_sets():
    sets = []
    # A mean, one forced, three free and one unused column.
    n, m = 15, 5
    x = columns(n, m)
    y = [1.0 + 0.9 * r[0] - 0.6 * r[1] + 0.2 * r[2] + 0.05 * r[4] + rng.gauss(0, 0.6) for r in x]
    sets.append(dict(name="forced_mean", mean=True, x=x, sx=[1, 2, 1, 0, 1], y=y, w=None))
    # No mean, weights with one of them zero, four free columns.
    n, m = 13, 4
    x = columns(n, m)
    y = [0.7 * r[0] + 0.3 * r[1] - 0.5 * r[3] + rng.gauss(0, 0.5) for r in x]
    w = [round(rng.uniform(0.3, 2.5), 2) for _ in range(n)]
    w[5] = 0.0
    sets.append(dict(name="weighted_zero", mean=False, x=x, sx=[1, 1, 1, 1], y=y, w=w))
    # A mean and four free columns, unweighted: the statistics set.
    n, m = 20, 4
    x = columns(n, m)
    y = [2.0 - 0.8 * r[0] + 0.4 * r[2] + 0.1 * r[3] + rng.gauss(0, 0.7) for r in x]
    sets.append(dict(name="statistics", mean=True, x=x, sx=[1, 1, 1, 1], y=y, w=None))
    # A mean, weights, one forced and three free columns, one unused.
    n, m = 16, 5
    x = columns(n, m)
    y = [0.5 + 0.4 * r[0] + 0.9 * r[2] - 0.3 * r[3] + rng.gauss(0, 0.5) for r in x]
    w = [round(rng.uniform(0.3, 2.5), 2) for _ in range(n)]
    w[2] = 0.0
    sets.append(dict(name="weighted_forced", mean=True, x=x, sx=[2, 1, 1, 0, 1], y=y, w=w))
    return sets


R_CODE = r"""
suppressPackageStartupMessages(library(leaps))
emit <- function(name, v) cat(name, sprintf("%.17g", v), "\n")
subsets <- function(X, y, w, mean, sx) {
  forced <- which(sx >= 2)
  free <- which(sx == 1)
  use <- c(forced, free)
  Xs <- X[, use, drop = FALSE]
  colnames(Xs) <- paste0("v", use)
  k <- length(free)
  r <- regsubsets(Xs, y, weights = w, intercept = mean, force.in = seq_along(forced),
                  nbest = 2^k, nvmax = length(use), method = "exhaustive", really.big = TRUE)
  s <- summary(r)
  # The model of the forced variables (and the mean) alone.
  D <- X[, forced, drop = FALSE]
  base <- if (length(forced) == 0) {
    if (mean) lm(y ~ 1, weights = w) else NULL
  } else if (mean) lm(y ~ D, weights = w) else lm(y ~ D - 1, weights = w)
  rss0 <- if (is.null(base)) sum(w * y^2) else deviance(base)
  emit("subset", c(0, rss0))
  for (i in seq_len(nrow(s$which))) {
    names <- colnames(s$which)[s$which[i, ]]
    cols <- as.integer(sub("v", "", names[names != "(Intercept)"]))
    chosen <- intersect(cols, free)
    emit("subset", c(sum(2^(chosen - 1)), s$rss[i]))
  }
}
statistics <- function(X, y) {
  for (m in c("r2", "adjr2", "Cp")) {
    l <- leaps(X, y, method = m, nbest = 2^ncol(X))
    v <- l[[m]]
    for (i in seq_len(nrow(l$which))) emit(m, c(sum(2^(which(l$which[i, ]) - 1)), v[i]))
  }
  full <- lm(y ~ X)
  emit("sigsq", deviance(full) / df.residual(full))
  emit("tss", sum((y - mean(y))^2))
}
forward <- function(X, y, w, mean, sx) {
  d <- data.frame(X, y = y, w = w)
  forced <- which(sx >= 2)
  free <- which(sx == 1)
  terms <- c(if (mean) "1" else "-1", if (length(forced) > 0) paste0("X", forced))
  repeat {
    f <- lm(as.formula(paste("y ~", paste(terms, collapse = " + "))), data = d, weights = w)
    if (length(free) == 0) break
    scope <- as.formula(paste("~ . +", paste0("X", free, collapse = " + ")))
    a <- add1(f, scope, test = "F")
    rows <- paste0("X", free)
    ss <- a[rows, "Sum of Sq"]
    best <- which.max(ss)
    emit("step", c(deviance(f), free, ss, free[best], a[rows[best], "F value"]))
    terms <- c(terms, rows[best])
    free <- free[-best]
  }
  emit("final", deviance(f))
}
"""


def run_r(sets):
    script = [R_CODE]
    for s in sets:
        n, m = len(s["x"]), len(s["x"][0])
        flat = [v for r in s["x"] for v in r]
        w = s["w"] if s["w"] is not None else [1.0] * n
        mean = "TRUE" if s["mean"] else "FALSE"
        script.append('cat("set", "%s", "\\n")' % s["name"])
        script.append("X <- matrix(%s, nrow = %d, byrow = TRUE)" % (r_vector(flat), n))
        script.append("y <- %s" % r_vector(s["y"]))
        script.append("w <- %s" % r_vector(w))
        script.append("sx <- %s" % r_vector(s["sx"]))
        script.append("subsets(X, y, w, %s, sx)" % mean)
        script.append("forward(X, y, w, %s, sx)" % mean)
        if s["name"] == "statistics":
            script.append("statistics(X, y)")
    out = rscript_output("\n".join(script) + "\n")
    results = {}
    current = None
    for line in out.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "set":
            current = results.setdefault(parts[1], {})
        else:
            current.setdefault(parts[0], []).append([float(t) for t in parts[1:]])
    return results


def main():
    sets = make_sets()
    results = run_r(sets)
    lines = [
        "// Reference values of model selection in linear regression from R: the",
        "// residual sum of squares of every subset (leaps::regsubsets, and lm for",
        "// the model without free variables), R^2, adjusted R^2 and Mallows' Cp",
        "// (leaps::leaps), and each step of forward selection (add1 with its F",
        "// test).  Subsets are bit masks over the columns, bit j for column j.",
        "// Generated by tools/gen_model_selection_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::model_selection {",
        "",
        "struct Subset {",
        "  unsigned mask;  // the free columns of the model",
        "  double rss;",
        "};",
        "",
        "struct Statistic {",
        "  unsigned mask;",
        "  double r2, adjr2, cp;",
        "};",
        "",
        "// One step of forward selection from the current model.",
        "struct Step {",
        "  double rss;            // of the current model",
        "  int candidates;        // the remaining free columns, in column order",
        "  const int *column;",
        "  const double *reduction;  // each one's reduction of the rss",
        "  int best;              // the column added",
        "  double f;              // its F statistic",
        "};",
        "",
        "struct DataSet {",
        "  const char *name;",
        "  bool mean;",
        "  int n, m;",
        "  const double *x;  // n by m, row-major",
        "  const int *sx;",
        "  const double *y, *w;  // w null: unweighted",
        "  int models;",
        "  const Subset *subsets;  // in the expected output order",
        "  const int *rank;        // rank of each one's rss, 1 for the smallest",
        "  int steps;",
        "  const Step *path;",
        "  double final_rss;  // after the last step",
        "};",
        "",
    ]
    entries = []
    for k, s in enumerate(sets):
        r = results[s["name"]]
        n, m = len(s["x"]), len(s["x"][0])
        free = [j for j, v in enumerate(s["sx"]) if v == 1]
        sub = []
        for mask_value, rss in r["subset"]:
            mask = 0
            for j in range(m):
                if int(mask_value) >> j & 1:
                    mask |= 1 << j
            sub.append((mask, rss))
        assert len(sub) == 2 ** len(free) and len({t[0] for t in sub}) == len(sub)
        ordered = sorted(sub, key=lambda t: (bin(t[0]).count("1"), -t[1]))
        by_rss = sorted(range(len(ordered)), key=lambda i: ordered[i][1])
        rank = [0] * len(ordered)
        for place, i in enumerate(by_rss):
            rank[i] = place + 1
        lines.append(array("kX%d" % k, [v for row in s["x"] for v in row]))
        lines.append(array("kSx%d" % k, s["sx"], "int"))
        lines.append(array("kY%d" % k, s["y"]))
        if s["w"] is not None:
            lines.append(array("kW%d" % k, s["w"]))
        lines.append("inline constexpr Subset kSubsets%d[] = {%s};" % (
            k, ", ".join("{%du, %s}" % (mask, c_double(rss)) for mask, rss in ordered)))
        lines.append(array("kRank%d" % k, rank, "int"))
        steps = []
        for i, row in enumerate(r["step"]):
            count = (len(row) - 3) // 2
            cols = [int(v) - 1 for v in row[1:1 + count]]
            lines.append(array("kStepColumns%d_%d" % (k, i), cols, "int"))
            lines.append(array("kStepReductions%d_%d" % (k, i), row[1 + count:1 + 2 * count]))
            steps.append("{%s, %d, kStepColumns%d_%d, kStepReductions%d_%d, %d, %s}" % (
                c_double(row[0]), count, k, i, k, i, int(row[1 + 2 * count]) - 1, c_double(row[2 + 2 * count])))
        lines.append("inline constexpr Step kPath%d[] = {%s};" % (k, ", ".join(steps)))
        entries.append('    {"%s", %s, %d, %d, kX%d, kSx%d, kY%d, %s, %d, kSubsets%d, kRank%d, %d, kPath%d, %s},' % (
            s["name"], "true" if s["mean"] else "false", n, m, k, k, k,
            ("kW%d" % k) if s["w"] is not None else "nullptr", len(ordered), k, k, len(steps), k,
            c_double(r["final"][0][0])))
        if s["name"] == "statistics":
            stats = {}
            for key in ("r2", "adjr2", "Cp"):
                for mask_value, v in r[key]:
                    stats.setdefault(int(mask_value), {})[key] = v
            rows = ["{%du, %s, %s, %s}" % (mask, c_double(v["r2"]), c_double(v["adjr2"]), c_double(v["Cp"]))
                    for mask, v in sorted(stats.items())]
            lines.append("// R^2, adjusted R^2 and Cp of the subsets of the set \"%s\"." % s["name"])
            lines.append("inline constexpr int kStatisticsSet = %d;" % k)
            lines.append("inline constexpr Statistic kStatistics[] = {%s};" % ", ".join(rows))
            lines.append("inline constexpr double kSigsq = %s;" % c_double(r["sigsq"][0][0]))
            lines.append("inline constexpr double kTss = %s;" % c_double(r["tss"][0][0]))
    lines.append("")
    lines.append("inline constexpr DataSet kSets[] = {")
    lines.extend(entries)
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::model_selection")
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
