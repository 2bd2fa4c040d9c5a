#!/usr/bin/python3
# Needs r-base-core and python3-numpy (scripts/deps.sh --generators); run
# with /usr/bin/python3 from the repository root.
"""Reference values of the time-series identification routines, from R.

Two seeded series (values rounded to three decimals) go to one R script:
- diff(diff(x, 1, d), s, ds): ordinary, then seasonal differences;
- mean, var and acf(x, demean = TRUE) autocorrelations, the statistic
  n * sum(r^2) recomputed from them;
- pacf, ar.yw(x, aic = FALSE, order.max = nl) coefficients and the relative
  prediction-error variances prod(1 - pacf[1..k]^2);
- Box.test(v, lag = m, type = "Ljung-Box", fitdf = narma) for the residual
  diagnostics, and the weights of 1/(1 - c(1) B^L - ...) by ARMAtoMA, from
  which numpy forms the covariance (I - X (X'X)^-1 X') / n of the residual
  autocorrelations and its standard errors and correlations;
- polyroot(1 - c(1) z - c(2) z^2) for two AR(2) operators, one just inside
  and one just outside the stationarity region.
Range-mean pairs of the groups of m values ending at the last observation
are recomputed in numpy.

Writes timeseries/arima/tests/arima_reference.h.

Run: /usr/bin/python3 tools/gen_timeseries_reference.py
"""
import json
import os
import random
import subprocess

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "arima", "tests", "arima_reference.h")


def series():
    rng = random.Random(80113)
    # An AR(1)-like series with a seasonal swing of period 4.
    x, prev = [], 0.0
    for t in range(40):
        prev = 0.6 * prev + rng.gauss(0.0, 1.0)
        x.append(round(10.0 + prev + (1.5 if t % 4 == 0 else -0.5), 3))
    # White-noise residuals.
    v = [round(rng.gauss(0.0, 1.0), 3) for _ in range(60)]
    return x, v


DIFFS = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 1, 4), (1, 1, 4), (2, 2, 3)]
NK = 12
NL = 8
# Residual models: name, orders (p, q, bigp, bigq, s), parameters, m.
MODELS = [
    ("ar1", (1, 0, 0, 0, 0), [0.5], 10),
    ("arma11", (1, 1, 0, 0, 0), [0.5, 0.3], 12),
    ("seasonal", (1, 0, 0, 1, 4), [-0.4, 0.6], 15),
]
# AR(2) operators with a root of modulus 1.001 (stationary) and 0.999.
REGION = [("inside", 1.001), ("outside", 0.999)]


def region_coefficients(modulus):
    # Roots z1 = modulus, z2 = 2.5 of 1 - c1 z - c2 z^2.
    z1, z2 = modulus, 2.5
    return [1.0 / z1 + 1.0 / z2, -1.0 / (z1 * z2)]


R_SCRIPT = r"""
d <- dget(file("stdin"))
x <- d$x; v <- d$v
out <- list()
out$diff <- lapply(d$diffs, function(c) {
  y <- x
  if (c[1] > 0) y <- diff(y, lag = 1, differences = c[1])
  if (c[2] > 0) y <- diff(y, lag = c[3], differences = c[2])
  y
})
r <- drop(acf(x, lag.max = d$nk, plot = FALSE, demean = TRUE)$acf)[-1]
out$mean <- mean(x); out$var <- var(x); out$acf <- r
out$pacf <- drop(pacf(x, lag.max = d$nl, plot = FALSE)$acf)
out$ar <- ar.yw(x, aic = FALSE, order.max = d$nl, demean = TRUE)$ar
out$rv <- drop(acf(v, lag.max = 20, plot = FALSE, demean = TRUE)$acf)[-1]
out$box <- lapply(d$models, function(mdl) {
  b <- Box.test(v, lag = mdl$m, type = "Ljung-Box", fitdf = length(mdl$par))
  psi <- lapply(mdl$ops, function(op) c(1, ARMAtoMA(ar = op, ma = numeric(0), lag.max = mdl$m)))
  list(chi = unname(b$statistic), p = unname(b$p.value), df = unname(b$parameter), psi = psi)
})
out$roots <- lapply(d$region, function(c) Mod(polyroot(c(1, -c[1], -c[2]))))
dput(out, control = c("keepNA", "keepInteger", "niceNames", "showAttributes", "digits17"))
"""


def to_r(value):
    if isinstance(value, dict):
        return "list(" + ", ".join(f"{k} = {to_r(v)}" for k, v in value.items()) + ")"
    if isinstance(value, list) and value and isinstance(value[0], (list, dict)):
        return "list(" + ", ".join(to_r(v) for v in value) + ")"
    if isinstance(value, list):
        return "c(" + ", ".join(repr(float(v)) for v in value) + ")" if value else "numeric(0)"
    return repr(value)


def run_r(x, v):
    models = []
    for _, (p, q, bp, bq, s), par, m in MODELS:
        # One psi series per operator: the coefficients at their lags.
        ops = []
        first = 0
        for count, step in ((p, 1), (q, 1), (bp, max(s, 1)), (bq, max(s, 1))):
            if count:
                lagged = [0.0] * (count * step)
                for j in range(count):
                    lagged[(j + 1) * step - 1] = par[first + j]
                ops.append(lagged)
            first += count
        models.append({"m": m, "par": par, "ops": ops})
    data = {"x": x, "v": v, "diffs": [list(c) for c in DIFFS], "nk": NK, "nl": NL,
            "models": models, "region": [region_coefficients(mod) for _, mod in REGION]}
    text = subprocess.run(["Rscript", "-e", R_SCRIPT], input=to_r(data), capture_output=True, text=True,
                          check=True).stdout
    return text


def parse(text):
    conv = ["Rscript", "-e",
            "o <- dget(file('stdin'));"
            "f <- function(z) if (is.list(z)) paste0('[', paste(sapply(z, f), collapse=','), ']') "
            "else if (!is.null(names(z)) && FALSE) '' else paste0('[', paste(sprintf('%.17g', z), collapse=','), ']');"
            "g <- function(z) if (is.list(z) && !is.null(names(z))) paste0('{', paste(sprintf('\"%s\":%s', names(z), sapply(z, g)), collapse=','), '}') "
            "else if (is.list(z)) paste0('[', paste(sapply(z, g), collapse=','), ']') "
            "else if (length(z) == 1 && FALSE) '' else paste0('[', paste(sprintf('%.17g', z), collapse=','), ']');"
            "cat(g(o))"]
    return json.loads(subprocess.run(conv, input=text, capture_output=True, text=True, check=True).stdout)


def arr(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def main():
    x, v = series()
    res = parse(run_r(x, v))
    lines = [
        "// Reference values of the time-series identification routines from R:",
        "// diff, mean, var, acf, pacf, ar.yw(aic = FALSE), Box.test(type =",
        "// \"Ljung-Box\", fitdf =), ARMAtoMA weights with the covariance of the",
        "// residual autocorrelations formed from them in numpy, polyroot; range-mean",
        "// pairs in numpy.  Generated by tools/gen_timeseries_reference.py; do not",
        "// edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::timeseries {",
        "",
        f"inline constexpr double kSeries[] = {arr(x)};",
        f"inline constexpr double kResiduals[] = {arr(v)};",
        "",
        "struct DiffCase {",
        "  int d, ds, s, nxd;",
        "  const double *xd;",
        "};",
    ]
    for i, c in enumerate(DIFFS):
        lines.append(f"inline constexpr double kDiff{i}[] = {arr(res['diff'][i])};")
    lines.append("inline constexpr DiffCase kDiffCases[] = {")
    for i, (d, ds, s) in enumerate(DIFFS):
        lines.append(f"    {{{d}, {ds}, {s}, {len(res['diff'][i])}, kDiff{i}}},")
    lines.append("};")
    r = res["acf"]
    lines += [
        "",
        f"inline constexpr int kLags = {NK};",
        f"inline constexpr double kMean = {res['mean'][0]!r};",
        f"inline constexpr double kVariance = {res['var'][0]!r};",
        f"inline constexpr double kAcf[] = {arr(r)};",
        f"inline constexpr double kStat = {len(x) * sum(a * a for a in r)!r};",
        "",
        f"inline constexpr int kPacfLags = {NL};",
        f"inline constexpr double kPacf[] = {arr(res['pacf'])};",
        f"inline constexpr double kArCoef[] = {arr(res['ar'])};",
        f"inline constexpr double kPeVar[] = {arr(np.cumprod([1 - a * a for a in res['pacf']]))};",
    ]
    # Range-mean pairs: groups of m ending at the last value.
    z = np.array(x)
    lines += ["", "struct GroupCase {", "  int m;", "  int ngrps;", "  const double *mean;", "  const double *range;",
              "  const double *sd;", "};"]
    group_sizes = [2, 3, 7, 40]
    for m in group_sizes:
        ng = len(z) // m
        groups = [z[len(z) - (ng - k) * m:len(z) - (ng - k - 1) * m] for k in range(ng)]
        lines.append(f"inline constexpr double kGroupMean{m}[] = {arr([g.mean() for g in groups])};")
        lines.append(f"inline constexpr double kGroupRange{m}[] = {arr([g.max() - g.min() for g in groups])};")
        lines.append(f"inline constexpr double kGroupSd{m}[] = {arr([g.std(ddof=1) for g in groups])};")
    lines.append("inline constexpr GroupCase kGroupCases[] = {")
    for m in group_sizes:
        lines.append(f"    {{{m}, {len(z) // m}, kGroupMean{m}, kGroupRange{m}, kGroupSd{m}}},")
    lines.append("};")
    # Residual diagnostics.
    lines += ["", "struct DiagnosticCase {", "  const char *name;", "  int p, q, bigp, bigq, s;", "  int narma;",
              "  const double *par;", "  int m;", "  const double *r;", "  double chi;", "  int idf;",
              "  double siglev;", "  const double *rcm;  // m by m, row-major: standard errors and correlations",
              "};"]
    n = len(v)
    for i, (name, (p, q, bp, bq, s), par, m) in enumerate(MODELS):
        box = res["box"][i]
        psis = [np.array(ps) for ps in box["psi"]]
        cols = []
        op = 0
        for count, step in ((p, 1), (q, 1), (bp, max(s, 1)), (bq, max(s, 1))):
            if count:
                psi = psis[op]
                op += 1
                for j in range(1, count + 1):
                    col = [psi[k - j * step] if k - j * step >= 0 else 0.0 for k in range(1, m + 1)]
                    cols.append(col)
        X = np.array(cols).T
        cov = (np.eye(m) - X @ np.linalg.solve(X.T @ X, X.T)) / n
        sd = np.sqrt(np.diag(cov))
        rcm = cov / np.outer(sd, sd)
        np.fill_diagonal(rcm, sd)
        lines.append(f"inline constexpr double kPar{i}[] = {arr(par)};")
        lines.append(f"inline constexpr double kR{i}[] = {arr(res['rv'][:m])};")
        lines.append(f"inline constexpr double kRcm{i}[] = {arr(rcm.flatten())};")
    lines.append("inline constexpr DiagnosticCase kDiagnosticCases[] = {")
    for i, (name, (p, q, bp, bq, s), par, m) in enumerate(MODELS):
        box = res["box"][i]
        lines.append(f"    {{\"{name}\", {p}, {q}, {bp}, {bq}, {s}, {len(par)}, kPar{i}, {m}, kR{i}, "
                     f"{box['chi'][0]!r}, {int(box['df'][0])}, {box['p'][0]!r}, kRcm{i}}},")
    lines.append("};")
    # Region test.
    lines += ["", "struct RegionCase {", "  const char *name;", "  double c[2];", "  double smallest_root;",
              "  bool stationary;", "};", "inline constexpr RegionCase kRegionCases[] = {"]
    for i, (name, mod) in enumerate(REGION):
        smallest = min(res["roots"][i])
        lines.append(f"    {{\"{name}\", {arr(region_coefficients(mod))}, {smallest!r}, "
                     f"{'true' if smallest > 1.0 else 'false'}}},")
    lines += ["};", "", "}  // namespace qel::reference::timeseries", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
