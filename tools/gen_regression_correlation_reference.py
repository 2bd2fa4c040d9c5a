#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of simple linear regression, residual diagnostics,
cross-products, correlation, partial and rank correlation, from R.

Fixed data sets (seeded) go to one R script:
  - lines: y on x with and without a constant, unweighted and with
    non-integer weights.  Unweighted, lm() gives the coefficients, their
    standard errors, R^2 (summary(); for a line through the origin R also
    uses the uncentred sum of squares of y), the residual sum of squares,
    df.residual(), hatvalues() and predict(interval = "confidence" /
    "prediction").  Weighted, the residual degrees of freedom are the sum
    of the weights less 2 (or 1), where lm() uses the count of positive
    weights: those fits are computed in R from the sums of the weighted
    line, b = Sxy / Sxx, with qt() for the limits.
  - diagnostics: an unweighted fit of three parameters: rstandard(),
    rstudent(), cooks.distance(), and Atkinson's statistic
    sqrt((n - p) / p) sqrt(h / (1 - h)) rstudent.
  - cross-products: weighted means, sum of weights and the matrices
    t(x - mean) %*% (w (x - mean)) and t(x) %*% (w x), packed by columns;
    cov2cor() of the first.
  - correlations of chosen columns with weights: the covariance matrix
    SSP / (sum(w) - 1), its cov2cor() and standard deviations.
  - partial correlations: residuals of lm() of each Y variable on the X
    variables; var() of the residuals is the partial covariance matrix and
    cor() of them the partial correlations, for the data's correlation
    matrix (variables scaled by sd()) and for its covariance matrix.
  - rank correlations: cor(method = "kendall") and cor(method =
    "spearman") of data with ties, over all observations and over a
    chosen subset of observations and variables.

Run: /usr/bin/python3 tools/gen_regression_correlation_reference.py
"""
import os
import random
import sys

from gen_regression_reference import array, r_vector, run_r_sets
from reference_core import c_double

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("regression", "tests", "regression_correlation_reference.h")

rng = random.Random(20261216)

R_CODE = r"""
emit <- function(name, v) cat(name, sprintf("%.17g", v), "\n")
packed <- function(M) M[upper.tri(M, diag = TRUE)]
line_lm <- function(x, y, mean) {
  f <- if (mean) lm(y ~ x) else lm(y ~ x - 1)
  s <- summary(f)
  co <- s$coefficients
  if (mean) {
    emit("a", co[1, 1]); emit("b", co[2, 1]); emit("se_a", co[1, 2]); emit("se_b", co[2, 2])
  } else {
    emit("a", 0); emit("b", co[1, 1]); emit("se_a", 0); emit("se_b", co[1, 2])
  }
  emit("rsq", s$r.squared); emit("rss", deviance(f)); emit("df", df.residual(f))
  cm <- predict(f, interval = "confidence", level = 0.95)
  cp <- predict(f, interval = "prediction", level = 0.90)
  emit("yhat", cm[, 1]); emit("mean_lo", cm[, 2]); emit("mean_hi", cm[, 3])
  emit("pred_lo", cp[, 2]); emit("pred_hi", cp[, 3])
  emit("h", hatvalues(f)); emit("res", residuals(f)); emit("rms", s$sigma^2)
}
line_weighted <- function(x, y, w, mean) {
  W <- sum(w)
  xb <- if (mean) sum(w * x) / W else 0
  yb <- if (mean) sum(w * y) / W else 0
  Sxx <- sum(w * (x - xb)^2); Sxy <- sum(w * (x - xb) * (y - yb)); Syy <- sum(w * (y - yb)^2)
  b <- Sxy / Sxx; a <- yb - b * xb
  df <- W - if (mean) 2 else 1
  yhat <- a + b * x
  res <- y - yhat
  rss <- sum(w * res^2)
  rms <- rss / df
  se_b <- sqrt(rms / Sxx)
  se_a <- if (mean) sqrt(rms * (1 / W + xb^2 / Sxx)) else 0
  hh <- if (mean) 1 / W + (x - xb)^2 / Sxx else x^2 / Sxx
  tm <- qt(0.975, df); tp <- qt(0.95, df)
  emit("a", a); emit("b", b); emit("se_a", se_a); emit("se_b", se_b)
  emit("rsq", (Syy - rss) / Syy); emit("rss", rss); emit("df", df)
  emit("yhat", yhat)
  emit("mean_lo", yhat - tm * sqrt(rms * hh)); emit("mean_hi", yhat + tm * sqrt(rms * hh))
  emit("pred_lo", yhat - tp * sqrt(rms * (hh + 1))); emit("pred_hi", yhat + tp * sqrt(rms * (hh + 1)))
  emit("h", w * hh); emit("res", res); emit("rms", rms)
}
diagnostics <- function(X, y) {
  f <- lm(y ~ X)
  p <- length(coef(f)); n <- length(y)
  h <- hatvalues(f); t <- rstudent(f)
  emit("res", residuals(f)); emit("h", h); emit("rms", summary(f)$sigma^2); emit("ip", p)
  emit("stats", t(cbind(rstandard(f), t, cooks.distance(f), sqrt((n - p) / p) * sqrt(h / (1 - h)) * t)))
  emit("dw", sum(diff(residuals(f))^2) / sum(residuals(f)^2))
}
cross <- function(X, w) {
  W <- sum(w)
  mu <- colSums(w * X) / W
  Xc <- sweep(X, 2, mu)
  S <- t(Xc) %*% (w * Xc)
  Z <- t(X) %*% (w * X)
  emit("sw", W); emit("wmean", mu); emit("ssp_mean", packed(S)); emit("ssp_zero", packed(Z))
  emit("cor_packed", packed(cov2cor(S)))
}
chosen <- function(X, w, sel) {
  Xs <- X[, sel, drop = FALSE]
  W <- sum(w)
  mu <- colSums(w * Xs) / W
  Xc <- sweep(Xs, 2, mu)
  V <- (t(Xc) %*% (w * Xc)) / (W - 1)
  emit("sw", W); emit("wmean", mu); emit("std", sqrt(diag(V))); emit("r", t(cov2cor(V))); emit("v", t(V))
}
partial <- function(X, ysel, xsel) {
  Z <- scale(X)
  rz <- sapply(ysel, function(i) residuals(lm(Z[, i] ~ Z[, xsel])))
  rx <- sapply(ysel, function(i) residuals(lm(X[, i] ~ X[, xsel])))
  emit("corr_in", t(cor(X))); emit("corr_pvar", t(var(rz))); emit("corr_pcor", t(cor(rz)))
  emit("cov_in", t(cov(X))); emit("cov_pvar", t(var(rx))); emit("cov_pcor", t(cor(rx)))
}
ranks <- function(X, obs, vars) {
  emit("kendall", t(cor(X, method = "kendall"))); emit("spearman", t(cor(X, method = "spearman")))
  S <- X[obs, vars, drop = FALSE]
  emit("sub_kendall", t(cor(S, method = "kendall"))); emit("sub_spearman", t(cor(S, method = "spearman")))
}
"""


def r_matrix(rows):
    flat = [v for r in rows for v in r]
    return "matrix(%s, nrow = %d, byrow = TRUE)" % (r_vector(flat), len(rows))


def make_lines():
    n = 12
    x = [round(rng.uniform(0.0, 10.0), 2) for _ in range(n)]
    y = [round(1.5 + 0.7 * t + rng.gauss(0, 0.8), 3) for t in x]
    w = [round(rng.uniform(0.3, 2.5), 2) for _ in range(n)]
    w[4] = 0.0
    return [
        dict(name="about_mean", mean=True, x=x, y=y, w=None),
        dict(name="about_zero", mean=False, x=x, y=y, w=None),
        dict(name="weighted_about_mean", mean=True, x=x, y=y, w=w),
        dict(name="weighted_about_zero", mean=False, x=x, y=y, w=w),
    ]


def run_r(script_lines):
    return run_r_sets(R_CODE + "\n".join(script_lines) + "\n")


LINE_KEYS = ("yhat", "mean_lo", "mean_hi", "pred_lo", "pred_hi", "h", "res")


def main():
    lines_sets = make_lines()
    script = []
    for s in lines_sets:
        script.append('cat("set", "%s", "\\n")' % s["name"])
        if s["w"] is None:
            script.append("line_lm(%s, %s, %s)" % (r_vector(s["x"]), r_vector(s["y"]), "TRUE" if s["mean"] else "FALSE"))
        else:
            script.append("line_weighted(%s, %s, %s, %s)" % (r_vector(s["x"]), r_vector(s["y"]), r_vector(s["w"]),
                                                              "TRUE" if s["mean"] else "FALSE"))
    # Diagnostics: 15 observations, two regressors.
    dn = 15
    dx = [[round(rng.uniform(-2, 2), 3) for _ in range(2)] for _ in range(dn)]
    dy = [round(1.0 + 0.5 * r[0] - 0.8 * r[1] + rng.gauss(0, 0.6), 3) for r in dx]
    script.append('cat("set", "diagnostics", "\\n")')
    script.append("diagnostics(%s, %s)" % (r_matrix(dx), r_vector(dy)))
    # Cross-products: 9 observations of 3 variables, weights with a zero
    # (not the first).
    cn, cm = 9, 3
    cx = [[round(rng.uniform(-4, 4), 2) for _ in range(cm)] for _ in range(cn)]
    cw = [round(rng.uniform(0.5, 2.0), 2) for _ in range(cn)]
    cw[5] = 0.0
    script.append('cat("set", "cross", "\\n")')
    script.append("cross(%s, %s)" % (r_matrix(cx), r_vector(cw)))
    # Correlations of columns 1 and 3 of 4 (from 0), with weights.
    rx = [[round(rng.uniform(-3, 3), 2) for _ in range(4)] for _ in range(10)]
    rw = [round(rng.uniform(0.5, 3.0), 1) for _ in range(10)]
    rsx = [0, 1, 0, 1]
    script.append('cat("set", "chosen", "\\n")')
    script.append("chosen(%s, %s, c(2, 4))" % (r_matrix(rx), r_vector(rw)))
    # Partial correlations: 5 variables, Y = {0, 2, 4}, X = {1, 3}.
    pn = 20
    px = []
    for _ in range(pn):
        a, b = rng.gauss(0, 1), rng.gauss(0, 1)
        px.append([round(v, 3) for v in (a + 0.5 * b + rng.gauss(0, 0.7), a, 0.3 * a - b + rng.gauss(0, 0.8), b,
                                          0.6 * a + rng.gauss(0, 1.0))])
    pisz = [-1, 1, -1, 1, -1]
    script.append('cat("set", "partial", "\\n")')
    script.append("partial(%s, c(1, 3, 5), c(2, 4))" % r_matrix(px))
    # Rank correlations: ties in every variable; a constant-free subset.
    kn = 11
    kx = [[float(rng.randint(1, 6)), round(rng.uniform(0, 1), 2), float(rng.randint(1, 4)), float(rng.randint(1, 9))]
          for _ in range(kn)]
    sobs = [1, 1, 0, 1, 1, 1, 0, 1, 2, 1, 1]
    svar = [1, 0, 1, 3]
    script.append('cat("set", "ranks", "\\n")')
    script.append("ranks(%s, %s, %s)" % (r_matrix(kx), "c(%s)" % ", ".join(str(i + 1) for i, v in enumerate(sobs) if v > 0),
                                         "c(%s)" % ", ".join(str(j + 1) for j, v in enumerate(svar) if v > 0)))
    results = run_r(script)

    out = [
        "// Reference values of simple linear regression (R's lm(), predict(),",
        "// hatvalues(); weighted lines from their sums with qt()), residual",
        "// diagnostics (rstandard(), rstudent(), cooks.distance()), weighted",
        "// cross-products and cov2cor(), partial correlations from the residuals",
        "// of lm(), and cor(method = \"kendall\" / \"spearman\").",
        "// Generated by tools/gen_regression_correlation_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::regression_correlation {",
        "",
        "struct Line {",
        "  const char *name;",
        "  bool about_mean;",
        "  const double *w;  // null: unweighted",
        "  double a, b, se_a, se_b, rsq, rss, df, rms;  // a, se_a: 0 about zero",
        "  const double *yhat, *mean_lo, *mean_hi, *pred_lo, *pred_hi, *h, *res;  // limits at 0.95 and 0.90",
        "};",
        "",
        "inline constexpr int kLineN = %d;" % len(lines_sets[0]["x"]),
        array("kLineX", lines_sets[0]["x"]),
        array("kLineY", lines_sets[0]["y"]),
        array("kLineW", lines_sets[2]["w"]),
    ]
    entries = []
    for k, s in enumerate(lines_sets):
        r = results[s["name"]]
        for key in LINE_KEYS:
            out.append(array("k%s%d" % ("".join(p.capitalize() for p in key.split("_")), k), r[key]))
        scal = ", ".join(c_double(r[key][0]) for key in ("a", "b", "se_a", "se_b", "rsq", "rss", "df", "rms"))
        arrs = ", ".join("k%s%d" % ("".join(p.capitalize() for p in key.split("_")), k) for key in LINE_KEYS)
        entries.append('    {"%s", %s, %s, %s, %s},' % (s["name"], "true" if s["mean"] else "false",
                                                       "kLineW" if s["w"] is not None else "nullptr", scal, arrs))
    out.append("inline constexpr Line kLines[] = {")
    out.extend(entries)
    out.append("};")
    out.append("")
    d = results["diagnostics"]
    out.append("// Residual diagnostics of y on a constant and two regressors; stats has")
    out.append("// rows of rstandard, rstudent, Cook's distance and Atkinson's statistic.")
    out.append("inline constexpr int kDiagN = %d;" % dn)
    out.append("inline constexpr int kDiagIp = %d;" % int(d["ip"][0]))
    out.append("inline constexpr double kDiagRms = %s;" % c_double(d["rms"][0]))
    out.append("inline constexpr double kDiagDw = %s;" % c_double(d["dw"][0]))
    out.append(array("kDiagRes", d["res"]))
    out.append(array("kDiagH", d["h"]))
    out.append(array("kDiagStats", d["stats"]))
    out.append("")
    c = results["cross"]
    out.append("// Cross-products of %d observations of %d variables (row-major), weighted;" % (cn, cm))
    out.append("// packed upper triangles by columns.")
    out.append("inline constexpr int kCrossN = %d;" % cn)
    out.append("inline constexpr int kCrossM = %d;" % cm)
    out.append(array("kCrossX", [v for r in cx for v in r]))
    out.append(array("kCrossW", cw))
    out.append("inline constexpr double kCrossSw = %s;" % c_double(c["sw"][0]))
    out.append(array("kCrossMean", c["wmean"]))
    out.append(array("kCrossSspMean", c["ssp_mean"]))
    out.append(array("kCrossSspZero", c["ssp_zero"]))
    out.append(array("kCrossCorPacked", c["cor_packed"]))
    out.append("")
    ch = results["chosen"]
    out.append("// Columns 1 and 3 of a 10 by 4 row-major matrix, weighted: the covariance")
    out.append("// matrix SSP / (sum(w) - 1), cov2cor() and the standard deviations.")
    out.append(array("kChosenX", [v for r in rx for v in r]))
    out.append(array("kChosenW", rw))
    out.append(array("kChosenSx", rsx, "int"))
    out.append("inline constexpr double kChosenSw = %s;" % c_double(ch["sw"][0]))
    for key, name in (("wmean", "Mean"), ("std", "Std"), ("r", "R"), ("v", "V")):
        out.append(array("kChosen%s" % name, ch[key]))
    out.append("")
    p = results["partial"]
    out.append("// Partial correlations of variables 0, 2, 4 given 1, 3 (isz), from the")
    out.append("// 5 by 5 correlation and covariance matrices (row-major); the partial")
    out.append("// covariance and correlation matrices (3 by 3, row-major).")
    out.append(array("kPartialIsz", pisz, "int"))
    for key, name in (("corr_in", "CorIn"), ("corr_pvar", "CorPvar"), ("corr_pcor", "CorPcor"), ("cov_in", "CovIn"),
                      ("cov_pvar", "CovPvar"), ("cov_pcor", "CovPcor")):
        out.append(array("kPartial%s" % name, p[key]))
    out.append("")
    k = results["ranks"]
    out.append("// Rank correlations of an %d by 4 row-major matrix with ties; the subset" % kn)
    out.append("// of the observations and variables with sobs, svar > 0.")
    out.append("inline constexpr int kRankN = %d;" % kn)
    out.append(array("kRankX", [v for r in kx for v in r]))
    out.append(array("kRankSobs", sobs, "int"))
    out.append(array("kRankSvar", svar, "int"))
    for key, name in (("kendall", "Kendall"), ("spearman", "Spearman"), ("sub_kendall", "SubKendall"),
                      ("sub_spearman", "SubSpearman")):
        out.append(array("kRank%s" % name, k[key]))
    out.append("")
    out.append("}  // namespace qel::reference::regression_correlation")
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    sys.exit(main())
