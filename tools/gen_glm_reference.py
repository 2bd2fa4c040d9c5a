#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference fits of generalised linear models, from R's glm().

Fixed data sets (seeded), one for each family and link the fitting
routines accept, some with prior weights (one of them 0), offsets, a zero
binomial total, or no constant.  R's glm() (epsilon 1e-14) gives the
estimates, the fitted values and the linear predictor (offset included)
and the residual degrees of freedom.  From R's final fitted values the
script forms, with the family's own mu.eta() and variance():
  - the working weights W = prior * mu.eta(eta)^2 / variance(mu), the
    unscaled covariance (X^T W X)^-1 and the leverages, the diagonal of
    W^1/2 X (X^T W X)^-1 X^T W^1/2;
  - the scale: deviance / df (normal), the Pearson statistic
    sum prior (y - mu)^2 / mu^2 over df (gamma), 1 otherwise;
  - the residuals: sqrt(prior) (y - mu) (normal), R's deviance residuals
    (binomial, Poisson), the Anscombe residual
    3 sqrt(prior) (y^(1/3) - mu^(1/3)) / mu^(1/3) (gamma);
  - the deviance: R's deviance, except for the gamma family, whose
    deviance here is sum prior * 2 (ln mu + y/mu).
The binomial sets are fitted as cbind(y, t - y) with prior weights w, so
that the expected counts are t times R's fitted proportions.

Constrained estimates and estimable functions: a two-way classification
(three and two levels) fitted by lm() with sum-to-zero contrasts for
both factors, and one-way classifications
(a constant and an indicator for each of four levels) fitted by lm() and
by glm(family = poisson) with sum-to-zero contrasts (contr.sum); the
constrained estimates under the constraint that the level effects sum to
zero are the constant, the three free effects and minus their sum, with
the covariance C V C^T of that map C; the contrast a1 - a2 with its
standard error from the same covariance.

Run: /usr/bin/python3 tools/gen_glm_reference.py
"""
import math
import os
import random
import sys

from gen_regression_reference import array, r_vector, run_r_sets
from reference_core import c_double

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("regression", "tests", "glm_reference.h")

rng = random.Random(20261216)

LINKS = {"E": "Qel_Expo", "I": "Qel_Iden", "L": "Qel_Log", "S": "Qel_Sqrt", "R": "Qel_Reci",
         "G": "Qel_Logistic", "P": "Qel_Probit", "C": "Qel_Compl"}
R_LINK = {"I": '"identity"', "L": '"log"', "R": '"inverse"', "S": "power(0.5)",
          "G": '"logit"', "P": '"probit"', "C": '"cloglog"'}
R_FAMILY = {"N": "gaussian", "B": "binomial", "P": "poisson", "G": "Gamma"}


def inverse(link, eta, power):
    if link == "I":
        return eta
    if link == "L":
        return math.exp(eta)
    if link == "R":
        return 1.0 / eta
    if link == "S":
        return eta * eta
    if link == "E":
        return eta ** (1.0 / power)
    if link == "G":
        return 1.0 / (1.0 + math.exp(-eta))
    if link == "P":
        return 0.5 * math.erfc(-eta / math.sqrt(2.0))
    return 1.0 - math.exp(-math.exp(eta))


def poisson(lam):
    # Knuth's method; the means here are small.
    limit, k, p = math.exp(-lam), 0, 1.0
    while True:
        p *= rng.random()
        if p <= limit:
            return k
        k += 1


def make_set(name, family, link, beta, n, xlo, xhi, power=1.0, mean=True, weights=False, offset=False,
             zero_total=False, extra_column=False):
    m = 3 if extra_column else 2
    x = [[round(rng.uniform(xlo, xhi), 2) for _ in range(m)] for _ in range(n)]
    sx = [1, 1] + ([0] if extra_column else [])
    off = [round(rng.uniform(-0.1, 0.1), 3) for _ in range(n)] if offset else None
    y, t = [], None
    if family == "B":
        t = [float(rng.randint(5, 15)) for _ in range(n)]
    for i, r in enumerate(x):
        eta = (beta[0] if mean else 0.0) + beta[1] * r[0] + beta[2] * r[1] + (off[i] if off else 0.0)
        mu = inverse(link, eta, power)
        if family == "N":
            y.append(round(mu + rng.gauss(0.0, 0.1 * abs(mu) + 0.05), 4))
        elif family == "P":
            y.append(float(poisson(mu)))
        elif family == "G":
            y.append(round(rng.gammavariate(8.0, mu / 8.0), 4))
        else:
            y.append(float(sum(1 for _ in range(int(t[i])) if rng.random() < mu)))
    w = None
    if weights:
        w = [round(rng.uniform(0.5, 2.0), 2) for _ in range(n)]
        w[2] = 0.0
    if zero_total:
        t[4] = 0.0
        y[4] = 0.0
    return dict(name=name, family=family, link=link, power=power, mean=mean, x=x, sx=sx, y=y, t=t, w=w,
                off=off)


def make_sets():
    return [
        make_set("normal_identity", "N", "I", [1.0, 0.8, -0.5], 14, -2, 2, weights=True, offset=True),
        make_set("normal_log", "N", "L", [0.5, 0.3, -0.2], 15, -2, 2),
        make_set("normal_reciprocal", "N", "R", [0.5, 0.1, 0.05], 14, 0, 2, offset=True),
        make_set("normal_sqrt", "N", "S", [2.0, 0.4, -0.3], 13, -2, 2, mean=True, extra_column=True),
        make_set("normal_power", "N", "E", [2.0, 0.3, 0.2], 14, -1, 2, power=0.25, weights=True),
        make_set("binomial_logistic", "B", "G", [0.2, 0.7, -0.5], 15, -2, 2, weights=True, offset=True,
                 zero_total=True),
        make_set("binomial_probit", "B", "P", [-0.1, 0.5, 0.3], 14, -2, 2),
        make_set("binomial_cloglog", "B", "C", [-0.5, 0.4, -0.3], 14, -2, 2, zero_total=True),
        make_set("poisson_log", "P", "L", [1.0, 0.4, -0.3], 16, -2, 2, weights=True, offset=True),
        make_set("poisson_identity", "P", "I", [6.0, 1.5, -1.0], 15, -1.5, 1.5),
        make_set("poisson_sqrt", "P", "S", [0.0, 0.8, 0.5], 15, 0.5, 3, mean=False),
        make_set("poisson_reciprocal", "P", "R", [0.2, 0.03, 0.02], 14, -2, 2),
        make_set("poisson_power", "P", "E", [1.6, 0.2, -0.1], 15, -2, 2, power=0.4, weights=True),
        make_set("gamma_reciprocal", "G", "R", [0.5, 0.1, 0.05], 14, 0, 2, weights=True),
        make_set("gamma_log", "G", "L", [1.0, 0.3, -0.4], 15, -2, 2, offset=True),
        make_set("gamma_identity", "G", "I", [5.0, 1.0, -0.8], 14, -1.5, 1.5),
        make_set("gamma_power", "G", "E", [0.6, 0.1, 0.05], 14, -1.5, 1.5, power=-0.5),
        make_set("gamma_sqrt", "G", "S", [2.0, 0.3, -0.2], 14, -2, 2, weights=True),
    ]


R_FIT = r"""
emit <- function(name, v) cat(name, sprintf("%.17g", v), "\n")
# R's power() turns a power not above 0 into the log link; this is the link
# eta = mu^lambda itself for lambda < 0.
negative_power <- function(lambda) {
  structure(list(linkfun = function(mu) mu^lambda,
                 linkinv = function(eta) eta^(1 / lambda),
                 mu.eta = function(eta) (1 / lambda) * eta^(1 / lambda - 1),
                 valideta = function(eta) all(is.finite(eta)) && all(eta > 0),
                 name = paste0("mu^", lambda)),
            class = "link-glm")
}
fit_set <- function(fam, X, y, t, w, off, mean) {
  n <- nrow(X)
  D <- if (mean) cbind(1, X) else X
  # Iterated to the limit of the arithmetic: a relative change of the
  # deviance below 1e-14 still leaves the estimates about 1e-7 from their
  # limit where the iterations converge linearly.
  ctl <- glm.control(epsilon = 1e-17, maxit = 400)
  if (fam$family == "binomial") {
    f <- suppressWarnings(
      if (mean) glm(cbind(y, t - y) ~ X, family = fam, weights = w, offset = off, control = ctl)
      else glm(cbind(y, t - y) ~ X - 1, family = fam, weights = w, offset = off, control = ctl))
    prior <- w * t
    p <- fitted(f)
    mu <- t * p
    eta <- f$linear.predictors
    W <- ifelse(prior > 0, prior * fam$mu.eta(eta)^2 / fam$variance(p), 0)
  } else {
    f <- suppressWarnings(
      if (mean) glm(y ~ X, family = fam, weights = w, offset = off, control = ctl)
      else glm(y ~ X - 1, family = fam, weights = w, offset = off, control = ctl))
    prior <- w
    mu <- fitted(f)
    eta <- f$linear.predictors
    W <- ifelse(prior > 0, prior * fam$mu.eta(eta)^2 / fam$variance(mu), 0)
  }
  # Converged, or stopped by the limit with the deviance settled.
  stopifnot(f$converged || f$iter == ctl$maxit)
  df <- f$df.residual
  U <- solve(crossprod(D * sqrt(W)))
  h <- rowSums((D %*% U) * D) * W
  take <- prior > 0
  if (fam$family == "gaussian") {
    dev <- deviance(f); scale <- dev / df
    res <- ifelse(take, sqrt(w) * (y - mu), 0)
  } else if (fam$family == "Gamma") {
    dev <- sum((w * 2 * (log(mu) + y / mu))[take])
    scale <- sum((w * (y - mu)^2 / mu^2)[take]) / df
    res <- ifelse(take, sqrt(w) * 3 * (y^(1/3) - mu^(1/3)) / mu^(1/3), 0)
  } else {
    dev <- deviance(f); scale <- 1
    res <- ifelse(take, residuals(f, type = "deviance"), 0)
  }
  V <- scale * U
  emit("b", coef(f))
  emit("se", sqrt(diag(V)))
  emit("cov", V[upper.tri(V, diag = TRUE)])
  emit("res", res)
  emit("h", h)
  emit("eta", ifelse(prior > 0, eta, 0))
  emit("mu", ifelse(prior > 0, mu, 0))
  emit("dev", dev)
  emit("df", df)
  emit("scale", scale)
}
"""

# The one-way classifications: four levels, the constant and the four
# indicators; lm() for the linear regression, glm(poisson) for the model.
ONEWAY = r"""
oneway <- function(name, lev, y, model) {
  g <- factor(lev)
  f <- if (model == "lm") lm(y ~ g, contrasts = list(g = "contr.sum"))
       else glm(y ~ g, family = poisson, contrasts = list(g = "contr.sum"),
                control = glm.control(epsilon = 1e-14, maxit = 100))
  k <- nlevels(g)
  C <- rbind(c(1, rep(0, k - 1)), cbind(0, diag(k - 1)), c(0, rep(-1, k - 1)))
  b <- C %*% coef(f)
  V <- C %*% vcov(f) %*% t(C)
  cat("set", name, "\n")
  emit("b", b)
  emit("se", sqrt(diag(V)))
  emit("cov", V[upper.tri(V, diag = TRUE)])
  a <- c(0, 1, -1, 0, 0)
  emit("contrast", c(sum(a * b), sqrt(drop(t(a) %*% V %*% a))))
  if (model == "lm") emit("rss", c(deviance(f), df.residual(f)))
  else emit("dev", c(deviance(f), df.residual(f)))
}
# Two factors (three and two levels) with sum-to-zero contrasts: the
# estimates (constant, three A effects, two B effects) under both
# constraints.
twoway <- function(a, b, y) {
  A <- factor(a); B <- factor(b)
  f <- lm(y ~ A + B, contrasts = list(A = "contr.sum", B = "contr.sum"))
  C <- rbind(c(1, 0, 0, 0), c(0, 1, 0, 0), c(0, 0, 1, 0), c(0, -1, -1, 0), c(0, 0, 0, 1), c(0, 0, 0, -1))
  bb <- C %*% coef(f)
  V <- C %*% vcov(f) %*% t(C)
  cat("set twoway\n")
  emit("b", bb)
  emit("se", sqrt(diag(V)))
  emit("cov", V[upper.tri(V, diag = TRUE)])
}
"""


def oneway_data():
    lev = [1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4]
    ylm = [round(2.0 + [0.0, 0.8, -0.5, 0.3][l - 1] + rng.gauss(0, 0.4), 3) for l in lev]
    ypo = [float(poisson(math.exp(1.5 + [0.0, 0.5, -0.4, 0.2][l - 1]))) for l in lev]
    return lev, ylm, ypo


def twoway_data():
    a = [1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3]
    b = [1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 2]
    y = [round(3.0 + [0.5, -0.2, -0.3][i - 1] + [0.4, -0.4][j - 1] + rng.gauss(0, 0.3), 3) for i, j in zip(a, b)]
    return a, b, y


def run_r(sets, oneway, twoway):
    script = [R_FIT, ONEWAY]
    for s in sets:
        sel = [j for j, v in enumerate(s["sx"]) if v > 0]
        flat = [r[j] for r in s["x"] for j in sel]
        n = len(s["y"])
        w = s["w"] if s["w"] is not None else [1.0] * n
        off = s["off"] if s["off"] is not None else [0.0] * n
        t = s["t"] if s["t"] is not None else [1.0] * n
        if s["link"] == "E" and s["power"] < 0:
            link = "negative_power(%r)" % s["power"]
        elif s["link"] == "E":
            link = "power(%r)" % s["power"]
        else:
            link = R_LINK[s["link"]]
        script.append('cat("set", "%s", "\\n")' % s["name"])
        script.append("X <- matrix(%s, nrow = %d, byrow = TRUE)" % (r_vector(flat), n))
        script.append("fit_set(%s(link = %s), X, %s, %s, %s, %s, %s)"
                      % (R_FAMILY[s["family"]], link, r_vector(s["y"]), r_vector(t), r_vector(w),
                         r_vector(off), "TRUE" if s["mean"] else "FALSE"))
    lev, ylm, ypo = oneway
    script.append('oneway("oneway_lm", %s, %s, "lm")' % (r_vector(lev), r_vector(ylm)))
    script.append('oneway("oneway_poisson", %s, %s, "glm")' % (r_vector(lev), r_vector(ypo)))
    a, b, y2 = twoway
    script.append("twoway(%s, %s, %s)" % (r_vector(a), r_vector(b), r_vector(y2)))
    return run_r_sets("\n".join(script) + "\n")


def main():
    sets = make_sets()
    oneway = oneway_data()
    twoway = twoway_data()
    results = run_r(sets, oneway, twoway)
    lines = [
        "// Reference fits of generalised linear models from R's glm(): estimates,",
        "// standard errors, covariance, deviance, residual degrees of freedom,",
        "// scale, fitted values, linear predictor, residuals and leverages for",
        "// every family and link; and one-way classifications fitted with",
        "// sum-to-zero contrasts, which give the estimates under that constraint.",
        "// Generated by tools/gen_glm_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "#include \"foundation/enum_values.h\"",
        "",
        "namespace qel::reference::glm {",
        "",
        "struct Fit {",
        "  const char *name;",
        "  char family;  // 'N' normal, 'B' binomial, 'P' Poisson, 'G' gamma",
        "  int link;",
        "  double power;",
        "  bool constant;",
        "  int n, m;",
        "  const double *x;  // n by m, row-major",
        "  const int *sx;",
        "  int ip;",
        "  const double *y, *t, *w, *offset;  // t, w, offset null: none",
        "  double dev, df, scale;",
        "  const double *b, *se, *cov, *res, *h, *eta, *mu;  // cov: upper triangle packed by columns",
        "};",
        "",
    ]
    entries = []
    for k, s in enumerate(sets):
        r = results[s["name"]]
        n, m = len(s["x"]), len(s["x"][0])
        ip = (1 if s["mean"] else 0) + sum(1 for v in s["sx"] if v > 0)
        lines.append(array("kX%d" % k, [v for row in s["x"] for v in row]))
        lines.append(array("kSx%d" % k, s["sx"], "int"))
        lines.append(array("kY%d" % k, s["y"]))
        names = {}
        for key, val in (("T", s["t"]), ("W", s["w"]), ("Off", s["off"])):
            if val is not None:
                lines.append(array("k%s%d" % (key, k), val))
                names[key] = "k%s%d" % (key, k)
            else:
                names[key] = "nullptr"
        for key in ("b", "se", "cov", "res", "h", "eta", "mu"):
            lines.append(array("k%s%d" % (key.capitalize(), k), r[key]))
        entries.append(
            '    {"%s", \'%s\', %s, %s, %s, %d, %d, kX%d, kSx%d, %d, kY%d, %s, %s, %s, %s, %s, %s, '
            'kB%d, kSe%d, kCov%d, kRes%d, kH%d, kEta%d, kMu%d},'
            % (s["name"], s["family"], LINKS[s["link"]], c_double(s["power"]), "true" if s["mean"] else "false",
               n, m, k, k, ip, k, names["T"], names["W"], names["Off"], c_double(r["dev"][0]),
               c_double(r["df"][0]), c_double(r["scale"][0]), k, k, k, k, k, k, k))
    lines.append("")
    lines.append("inline constexpr Fit kFits[] = {")
    lines.extend(entries)
    lines.append("};")
    lines.append("")
    lev, ylm, ypo = oneway
    lines.append("// One-way classification: level of each observation (1..4) and responses.")
    lines.append(array("kLevels", lev, "int"))
    lines.append(array("kOnewayY", ylm))
    lines.append(array("kOnewayCounts", ypo))
    for key, tag in (("oneway_lm", "Lm"), ("oneway_poisson", "Poisson")):
        r = results[key]
        lines.append("// %s: constrained estimates (constant, four effects), their" % key)
        lines.append("// standard errors and covariance, the contrast a1 - a2 and its standard")
        lines.append("// error, and the residual sum of squares (deviance) and df.")
        lines.append(array("k%sB" % tag, r["b"]))
        lines.append(array("k%sSe" % tag, r["se"]))
        lines.append(array("k%sCov" % tag, r["cov"]))
        lines.append(array("k%sContrast" % tag, r["contrast"]))
        lines.append(array("k%sFit" % tag, r["rss"] if "rss" in r else r["dev"]))
    a, b, y2 = twoway
    r = results["twoway"]
    lines.append("// Two-way classification (levels of A 1..3, of B 1..2), fitted by lm()")
    lines.append("// with sum-to-zero contrasts: the estimates under both constraints")
    lines.append("// (constant, three A effects, two B effects), standard errors, covariance.")
    lines.append(array("kTwowayA", a, "int"))
    lines.append(array("kTwowayB", b, "int"))
    lines.append(array("kTwowayY", y2))
    lines.append(array("kTwowayEstimates", r["b"]))
    lines.append(array("kTwowaySe", r["se"]))
    lines.append(array("kTwowayCov", r["cov"]))
    lines.append("")
    lines.append("}  // namespace qel::reference::glm")
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
