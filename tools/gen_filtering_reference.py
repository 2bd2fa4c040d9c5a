#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of the ARIMA and transfer-function filters, from R.

One seeded series (values rounded to three decimals) is filtered in R:
- by the inverse of an ARIMA model: diff() for the simple and seasonal
  differences, stats::filter(method = "convolution", sides = 1) for the
  autoregressive operators and stats::filter(method = "recursive") for the
  inverse of the moving-average operators multiplied out, the leading
  p + s*bigp + d + s*bigd values 0;
- through a transfer function: the numerator omega0 B^b - omega1 B^(b+1) -
  ... by a convolution filter, the denominator by a recursive one, the
  leading b + q values 0;
- with back-forecasts from the series' own model: the series model's
  autoregressive and differencing operators multiplied out (polynomial
  products in R) run backwards by a recursive filter over the reversed
  series (init = the first values), the backward constant
  c phi'(1) Phi'(1) (negated for an odd number of differences); the
  filter's recursion then starts from pre-sample values held at the level
  c_b phi(1) Phi(1) / (theta(1) Theta(1)) (no differencing in the filter;
  else 0), or c_b omega(1) / delta(1) for a transfer function, by
  stats::filter's init.

Writes timeseries/arima/tests/filtering_reference.h.

Run: /usr/bin/python3 tools/gen_filtering_reference.py
"""
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "arima", "tests", "filtering_reference.h")


def series():
    rng = random.Random(13103)
    x, prev = [], 0.0
    for t in range(36):
        prev = 0.5 * prev + rng.gauss(0.0, 1.0)
        x.append(round(20.0 + 0.1 * t + prev + (1.0 if t % 4 == 0 else -0.3), 3))
    return x


# ARIMA filters: name, filter orders (p, d, q, P, D, Q, s), series orders or
# None, parameters (filter's phi, theta, Phi, Theta, then the series'), c.
ARIMA = [
    ("arma11", (1, 0, 1, 0, 0, 0, 0), None, [0.5, 0.3], 0.0),
    ("seasonal", (1, 1, 1, 1, 0, 1, 4), None, [0.4, -0.3, 0.2, 0.5], 0.0),
    ("ar2_diff2", (2, 2, 0, 0, 0, 0, 0), None, [0.6, -0.2], 0.0),
    ("backcast_arma", (1, 0, 1, 0, 0, 0, 0), (1, 0, 0, 0, 0, 0, 0), [0.5, 0.3, 0.4], 0.25),
    ("backcast_diff", (0, 1, 1, 0, 0, 0, 0), (1, 1, 0, 0, 0, 0, 0), [0.4, 0.3], 0.1),
    ("backcast_seasonal", (1, 0, 0, 0, 0, 1, 4), (1, 0, 0, 1, 1, 0, 4), [0.3, 0.6, 0.2, -0.4], 0.0),
]
# Transfer functions: name, (b, q, p), series orders or None, parameters
# (omega0..omegaq, delta1..deltap, then the series'), c.
TRANSFER = [
    ("delay2", (2, 1, 1), None, [1.5, 0.4, 0.6], 0.0),
    ("two_deltas", (0, 2, 2), None, [1.0, -0.5, 0.25, 0.5, -0.3], 0.0),
    ("backcast", (1, 1, 1), (1, 0, 0, 0, 0, 0, 0), [2.0, 0.5, 0.4, 0.6], 19.5),
    ("backcast_diff", (0, 0, 2), (0, 1, 1, 0, 0, 0, 0), [1.2, 0.3, 0.2, 0.5], 0.05),
]

R_SCRIPT = r"""
opmul <- function(a, b) {            # product of polynomials, coefficients from lag 0
  r <- numeric(length(a) + length(b) - 1)
  for (i in seq_along(a)) r[i:(i + length(b) - 1)] <- r[i:(i + length(b) - 1)] + a[i] * b
  r
}
op <- function(c, lag) {             # 1 - c1 B^lag - ... as coefficients from lag 0
  if (length(c) == 0 || lag == 0) return(1)
  v <- numeric(length(c) * lag + 1); v[1] <- 1; v[1 + lag * seq_along(c)] <- -c; v
}
ar_diff <- function(o, par) {        # phi(B) Phi(B^s) (1-B)^d (1-B^s)^D
  p <- o[1]; d <- o[2]; q <- o[3]; P <- o[4]; D <- o[5]; s <- o[7]
  a <- opmul(op(par[seq_len(p)], 1), op(par[p + q + seq_len(P)], s))
  for (i in seq_len(d)) a <- opmul(a, c(1, -1))
  for (i in seq_len(D)) a <- opmul(a, c(1, rep(0, s - 1), -1))
  a
}
at1 <- function(c) 1 - sum(c)
backcast <- function(y, vo, vpar, cst, m) {
  a <- ar_diff(vo, vpar); k <- length(a) - 1
  cb <- cst * at1(vpar[seq_len(vo[1])]) * at1(vpar[vo[1] + vo[3] + seq_len(vo[4])])
  if ((vo[2] + vo[5]) %% 2 == 1) cb <- -cb
  if (k == 0) return(list(x = c(rep(cb, m), y), cb = cb))
  bf <- filter(rep(cb, m), -a[-1], method = "recursive", init = y[1:k])
  list(x = c(rev(as.numeric(bf)), y), cb = cb)
}
arima_filter <- function(y, fo, vo, par, cst) {
  p <- fo[1]; d <- fo[2]; q <- fo[3]; P <- fo[4]; D <- fo[5]; Q <- fo[6]; s <- fo[7]
  ma <- opmul(op(par[p + seq_len(q)], 1), op(par[p + q + P + seq_len(Q)], s))
  rec <- -ma[-1]
  lead <- p + s * P + d + s * D
  if (is.null(vo)) { x <- y; m <- 0; level <- 0 } else {
    m <- max(q + s * Q, lead)
    bc <- backcast(y, vo, par[-seq_len(p + q + P + Q)], cst, m); x <- bc$x
    level <- if (d + D == 0) bc$cb * at1(par[seq_len(p)]) * at1(par[p + q + seq_len(P)]) /
      (at1(par[p + seq_len(q)]) * at1(par[p + q + P + seq_len(Q)])) else 0
  }
  if (d > 0) x <- diff(x, lag = 1, differences = d)
  if (D > 0) x <- diff(x, lag = s, differences = D)
  u <- x
  if (P > 0) u <- as.numeric(filter(u, op(par[p + q + seq_len(P)], s), sides = 1))
  if (p > 0) u <- as.numeric(filter(u, op(par[seq_len(p)], 1), sides = 1))
  u <- u[!is.na(u)]
  a <- if (length(rec) > 0) as.numeric(filter(u, rec, method = "recursive", init = rep(level, length(rec)))) else u
  if (is.null(vo)) c(rep(0, lead), a) else a[(length(a) - length(y) + 1):length(a)]
}
transfer_filter <- function(y, tf, vo, par, cst) {
  b <- tf[1]; q <- tf[2]; p <- tf[3]
  om <- par[1:(q + 1)]; de <- par[q + 1 + seq_len(p)]
  if (is.null(vo)) { x <- y; m <- 0; level <- 0 } else {
    m <- max(b + q, p)
    bc <- backcast(y, vo, par[-seq_len(q + p + 1)], cst, m); x <- bc$x
    level <- bc$cb * (om[1] - sum(om[-1])) / at1(de)
  }
  z <- as.numeric(filter(x, c(rep(0, b), om[1], -om[-1]), sides = 1))
  z <- z[!is.na(z)]
  if (p > 0) z <- as.numeric(filter(z, de, method = "recursive", init = rep(level, p)))
  if (is.null(vo)) c(rep(0, b + q), z) else z[(length(z) - length(y) + 1):length(z)]
}
source(file("stdin"))
for (cs in arima) cat(cs$name, sprintf("%.17g", arima_filter(y, cs$fo, cs$vo, cs$par, cs$c)), "\n")
for (cs in transfer) cat(cs$name, sprintf("%.17g", transfer_filter(y, cs$tf, cs$vo, cs$par, cs$c)), "\n")
"""


def rvec(v):
    return "c(" + ", ".join(repr(float(a)) for a in v) + ")" if v else "numeric(0)"


def run_r(y):
    lines = [f"y <- {rvec(y)}", "arima <- list(", ",\n".join(
        f"list(name = '{n}', fo = {rvec(fo)}, vo = {'NULL' if vo is None else rvec(vo)}, par = {rvec(par)}, c = {c!r})"
        for n, fo, vo, par, c in ARIMA), ")", "transfer <- list(", ",\n".join(
        f"list(name = '{n}', tf = {rvec(tf)}, vo = {'NULL' if vo is None else rvec(vo)}, par = {rvec(par)}, c = {c!r})"
        for n, tf, vo, par, c in TRANSFER), ")"]
    out = subprocess.run(["Rscript", "-e", R_SCRIPT], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    res = {}
    for line in out.strip().splitlines():
        parts = line.split()
        res[parts[0] + ("" if parts[0] not in res else "_t")] = [float(v) for v in parts[1:]]
    return [res[n] for n, *_ in ARIMA], [res[n + ("_t" if n in [a[0] for a in ARIMA] else "")] for n, *_ in TRANSFER]


def arr(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def main():
    y = series()
    arima_out, transfer_out = run_r(y)
    lines = [
        "// Reference values of the ARIMA and transfer-function filters from R:",
        "// diff and stats::filter (convolution and recursive), back-forecasts by a",
        "// recursive filter over the reversed series.  Generated by",
        "// tools/gen_filtering_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::filtering {",
        "",
        f"inline constexpr double kSeries[] = {arr(y)};",
        "",
        "struct ArimaFilterCase {",
        "  const char *name;",
        "  int filter[7];",
        "  bool with_series;",
        "  int series[7];",
        "  int npar;",
        "  double par[8];",
        "  double constant;",
        "  const double *b;  // the series' length",
        "};",
        "",
        "struct TransferCase {",
        "  const char *name;",
        "  int b, q, p;",
        "  bool with_series;",
        "  int series[7];",
        "  int npar;",
        "  double par[8];",
        "  double constant;",
        "  const double *z;  // the series' length",
        "};",
        "",
    ]

    def ints(v):
        return "{" + ", ".join(str(a) for a in (v or (0,) * 7)) + "}"

    for (n, *_), out in zip(ARIMA, arima_out):
        assert len(out) == len(y), n
        lines.append(f"inline constexpr double kArima_{n}[] = {arr(out)};")
    lines.append("inline constexpr ArimaFilterCase kArimaCases[] = {")
    for n, fo, vo, par, c in ARIMA:
        lines.append(f"    {{\"{n}\", {ints(fo)}, {'true' if vo else 'false'}, {ints(vo)}, {len(par)}, {arr(par)}, "
                     f"{c!r}, kArima_{n}}},")
    lines += ["};", ""]
    for (n, *_), out in zip(TRANSFER, transfer_out):
        assert len(out) == len(y), n
        lines.append(f"inline constexpr double kTransfer_{n}[] = {arr(out)};")
    lines.append("inline constexpr TransferCase kTransferCases[] = {")
    for n, (b, q, p), vo, par, c in TRANSFER:
        lines.append(f"    {{\"{n}\", {b}, {q}, {p}, {'true' if vo else 'false'}, {ints(vo)}, {len(par)}, "
                     f"{arr(par)}, {c!r}, kTransfer_{n}}},")
    lines += ["};", "", "}  // namespace qel::reference::filtering", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
