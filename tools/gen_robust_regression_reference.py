#!/usr/bin/python3
# Needs r-base-core, r-cran-mass and python3-mpmath (scripts/deps.sh
# --generators); run with /usr/bin/python3 from the repository root.
"""Reference fits of robust regression M-estimates, from R and mpmath.

One seeded data set (a constant and two columns, 20 observations, three of
them gross outliers in y) is fitted three ways in R:
  - least squares: lm() gives the coefficients, the residual standard
    error sqrt(rss / (n - p)) and vcov();
  - Huber psi with constant 1.5 and the scale from the median absolute
    residual: MASS::rlm(scale.est = "MAD").  rlm divides the median by
    0.6745 where the fit to reproduce divides by the Normal quartile
    b = 0.6744897501962756; Huber's psi satisfies psi_k(l u) = l psi_{k/l}(u),
    so the fit with constant k and quartile b is rlm's fit with constant
    k 0.6745 / b, whose scale times 0.6745 / b is the wanted scale;
  - Huber psi with constant 1.5 and Huber's proposal 2 scale with constant
    1.5: MASS::rlm(scale.est = "Huber", k2 = 1.5).
Both rlm fits run to a relative change of the residuals of 1e-15
(acc) and must report convergence.  For the two Huber fits the covariance
is Huber's corrected (X^T X)^-1: with t = r / sigma, mu the mean of
psi'(t), V = sum (psi'(t) - mu)^2, P = sum psi(t)^2, kappa =
1 + (V/n)(p/n)/mu^2 and the factor sigma^2 P / mu^2 / (n - p) kappa^2,
formed in R from rlm's residuals and solve(crossprod(X)).

The weight of the leverage iteration of Schweppe regression, E[min(Z^2,
q^2)] for a standard Normal Z, comes from mpmath at 40 digits as
2 int_0^q z^2 phi(z) dz + q^2 erfc(q / sqrt 2).

Run: /usr/bin/python3 tools/gen_robust_regression_reference.py
"""
import os
import random
import subprocess
import sys
import tempfile

import mpmath

from reference_core import c_double

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("regression", "tests", "robust_regression_reference.h")

rng = random.Random(20261216)
QUARTILE = 0.6744897501962756


def make_data():
    n = 20
    x = [[1.0, round(rng.uniform(-3.0, 3.0), 3), round(rng.uniform(0.0, 5.0), 3)] for _ in range(n)]
    y = [round(2.0 + 0.7 * r[1] - 1.2 * r[2] + rng.gauss(0, 0.6), 4) for r in x]
    for i, shift in ((3, 9.0), (11, -7.5), (17, 12.0)):
        y[i] = round(y[i] + shift, 4)
    return x, y


R_FIT = r"""
library(MASS)
emit <- function(name, v) cat(name, sprintf("%.17g", v), "\n")
huber_cov <- function(X, r, sigma, k) {
  n <- nrow(X); p <- ncol(X)
  t <- r / sigma
  d <- as.numeric(abs(t) <= k)
  ps <- pmin(pmax(t, -k), k)
  mu <- mean(d)
  V <- sum((d - mu)^2)
  P <- sum(ps^2)
  kappa <- 1 + (V / n) * (p / n) / mu^2
  f <- sigma^2 * P / mu^2 / (n - p) * kappa^2
  f * solve(crossprod(X))
}
run <- function(X, y, k, quartile) {
  n <- nrow(X); p <- ncol(X)
  f <- lm(y ~ X - 1)
  cat("set least_squares\n")
  emit("theta", coef(f))
  emit("sigma", sqrt(sum(residuals(f)^2) / (n - p)))
  emit("cov", t(vcov(f)))
  cat("set huber_mad\n")
  g <- rlm(X, y, psi = psi.huber, k = k * 0.6745 / quartile, scale.est = "MAD", acc = 1e-15, maxit = 1000)
  stopifnot(g$converged)
  s <- g$s * 0.6745 / quartile
  emit("theta", coef(g))
  emit("sigma", s)
  emit("cov", t(huber_cov(X, residuals(g), s, k)))
  cat("set huber_scale\n")
  h <- rlm(X, y, psi = psi.huber, k = k, scale.est = "Huber", k2 = k, acc = 1e-15, maxit = 1000)
  stopifnot(h$converged)
  emit("theta", coef(h))
  emit("sigma", h$s)
  emit("cov", t(huber_cov(X, residuals(h), h$s, k)))
}
"""


def r_vector(v):
    return "c(" + ", ".join(repr(float(t)) for t in v) + ")"


def run_r(x, y):
    flat = [v for r in x for v in r]
    script = [R_FIT, "X <- matrix(%s, nrow = %d, byrow = TRUE)" % (r_vector(flat), len(x)),
              "run(X, %s, 1.5, %r)" % (r_vector(y), QUARTILE)]
    with tempfile.NamedTemporaryFile("w", suffix=".R", delete=False) as f:
        f.write("\n".join(script) + "\n")
        path = f.name
    try:
        out = subprocess.run(["Rscript", "--vanilla", path], check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(path)
    results = {}
    current = None
    for line in out.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "set":
            current = results.setdefault(parts[1], {})
        else:
            current[parts[0]] = [float(t) for t in parts[1:]]
    return results


def clipped_second_moment(q):
    mpmath.mp.dps = 40
    q = mpmath.mpf(q)
    inner = mpmath.quad(lambda z: z * z * mpmath.npdf(z), [0, q])
    return float(2 * inner + q * q * mpmath.erfc(q / mpmath.sqrt(2)))


def array(name, values):
    return "inline constexpr double %s[] = {%s};" % (name, ", ".join(c_double(v) for v in values))


def main():
    x, y = make_data()
    results = run_r(x, y)
    lines = [
        "// Reference fits of robust regression: R's lm() for least squares,",
        "// MASS::rlm() with Huber's psi (constant 1.5) and the median absolute",
        "// residual or Huber's proposal 2 scale, with Huber's corrected covariance",
        "// formed in R; and the clipped second moment E[min(Z^2, q^2)] of a",
        "// standard Normal Z from mpmath.",
        "// Generated by tools/gen_robust_regression_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::robust_regression {",
        "",
        "inline constexpr int kN = %d;" % len(x),
        "inline constexpr int kM = %d;" % len(x[0]),
        array("kX", [v for r in x for v in r]) + "  // kN by kM, row-major",
        array("kY", y),
        "inline constexpr double kHuberConstant = 1.5;",
        "",
        "struct Fit {",
        "  const char *name;",
        "  double sigma;",
        "  const double *theta;",
        "  const double *cov;  // kM by kM, row-major",
        "};",
        "",
    ]
    entries = []
    for k, name in enumerate(("least_squares", "huber_mad", "huber_scale")):
        r = results[name]
        lines.append(array("kTheta%d" % k, r["theta"]))
        lines.append(array("kCov%d" % k, r["cov"]))
        entries.append('    {"%s", %s, kTheta%d, kCov%d},' % (name, c_double(r["sigma"][0]), k, k))
    lines += ["", "inline constexpr Fit kLeastSquares = {%s};" % entries[0].strip()[1:-2],
              "inline constexpr Fit kHuberMad = {%s};" % entries[1].strip()[1:-2],
              "inline constexpr Fit kHuberScale = {%s};" % entries[2].strip()[1:-2], ""]
    lines.append("// E[min(Z^2, q^2)]: {q, value}.")
    lines.append("inline constexpr double kClippedMoment[][2] = {")
    for q in (0.05, 0.5, 1.0, 1.345, 1.5, 2.0, 3.5, 8.0, 40.0):
        lines.append("    {%s, %s}," % (c_double(q), c_double(clipped_second_moment(q))))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::robust_regression")
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
