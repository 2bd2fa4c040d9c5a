#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference forecasts of multi-input models at fixed parameters, from R.

Seeded series (rounded to three decimals, made by the generators of
tools/gen_multi_input_fit_reference.py) are given to R's stats::arima with
every coefficient fixed (method "ML", transform.pars = FALSE) and forecast
by predict():

- pure ARIMA models: AR(1), MA(1) on a short series with theta near the
  unit circle (the end-of-data residual is then far from the standardised
  innovation), ARMA(1,1), seasonal models with a seasonal autoregression,
  a seasonal moving average, both together, and seasonal differencing; the
  model's constant is R's intercept (d = 0) or the coefficient of a drift
  regressor 1:n (d = 1);
- one input through a transfer function z(t) = delta z(t-1) + w0 x(t-1)
  - w1 x(t-2), formed by stats::filter and given to arima as a regressor
  with coefficient 1 (its future values from the future inputs);
- one input through a transfer function with a pre-period value
  (z(t) = delta z(t-1) + w0 x(t-1), the input before the data unknown): the
  value's effect w0 delta^t x0 enters with x0 at its generalised
  least-squares value, and the forecast is R's with the filtered input
  fixed;
- one input entering through a single coefficient: that coefficient is the
  generalised least-squares value at the fixed noise model,
  (x' G^-1 x)^-1 x' G^-1 (y - c) with G the autocorrelation matrix of
  stats::ARMAacf, and the forecast is R's with that coefficient fixed.

Standard errors: sigma * sqrt(sum_{k<h} psi_k^2), psi from
stats::ARMAtoMA on the multiplied-out operators (differencing included),
sigma^2 = S / df with S = sigma2 * n.used from R (for a differenced model
from arima on the differenced series, whose likelihood is exact) and
df = n.used - npara - (pre-period values) (the constant counted as
estimated); for an input with its own ARIMA model
and residual variance v, v * sum_{k<h} nu_k^2 is added, nu the input's psi
weights passed through its transfer function by stats::filter.  For the
series long enough that the end-of-data uncertainty of the state has died
out, the script checks that these agree with predict()'s standard errors
scaled by sqrt(sigma^2 / sigma2) (relative 1e-7).

Writes timeseries/multi_input/tests/multi_input_forecast_reference.h.

Run: /usr/bin/python3 tools/gen_multi_input_forecast_reference.py
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_multi_input_fit_reference import arma_series, input_series, seasonal_series  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "multi_input", "tests", "multi_input_forecast_reference.h")
NFV = 6

# name, orders (p d q P D Q s), library parameters of the noise model
# (phi, theta, Phi, Theta with the library's sign: operator 1 - theta B),
# constant, output series, input (None, or (kind, x over n + NFV, ...)),
# check predict()'s standard errors.
x_tf = input_series(21, 80 + NFV)
x_one = input_series(22, 80 + NFV)


def tf_output():
    noise = arma_series(23, 0.5, 0.0, 2.0)
    z, prev = [], 0.0
    for t in range(80):
        v = 0.6 * prev + (1.2 * x_tf[t - 1] if t >= 1 else 0.0) - (0.5 * x_tf[t - 2] if t >= 2 else 0.0)
        z.append(v)
        prev = v
    return [round(a + b, 3) for a, b in zip(z, noise)]


x_pre = input_series(25, 80 + NFV)


def pre_output():
    # z(t) = 0.7 z(t-1) + 0.8 x(t-1), the input before the data at 1.5.
    noise = arma_series(26, 0.5, 0.0, 1.0)
    z, prev = [], 0.8 * 1.5
    for t in range(80):
        v = 0.7 * prev + (0.8 * x_pre[t - 1] if t >= 1 else 0.0) if t >= 1 else prev
        z.append(v)
        prev = v
    return [round(a + b, 3) for a, b in zip(z, noise)]


CASES = [
    ("ar1", (1, 0, 0, 0, 0, 0, 0), [0.6], 5.0, arma_series(1, 0.6, 0.0, 5.0), None, True),
    ("ma1_short", (0, 0, 1, 0, 0, 0, 0), [0.95], -2.0, arma_series(2, 0.0, 0.95, -2.0, n=20), None, False),
    ("arma11", (1, 0, 1, 0, 0, 0, 0), [0.7, 0.4], 1.0, arma_series(3, 0.7, 0.4, 1.0), None, True),
    ("ar1_drift", (1, 1, 0, 0, 0, 0, 0), [0.3], 0.1, seasonal_series(5), None, True),
    ("seasonal_ar", (0, 1, 1, 1, 0, 0, 4), [0.4, 0.5], 0.0, seasonal_series(4), None, True),
    ("airline", (0, 1, 1, 0, 1, 1, 4), [0.4, 0.6], 0.0, seasonal_series(6), None, True),
    ("sarma", (1, 0, 1, 1, 0, 1, 4), [0.5, 0.3, 0.4, 0.5], 0.7, arma_series(7, 0.5, 0.3, 0.7), None, True),
    ("transfer_input", (1, 0, 0, 0, 0, 0, 0), [0.5], 2.0, tf_output(),
     ("tf", x_tf, (1, 1, 1, 2), [1.2, 0.5, 0.6], (1, 0, 0, 0, 0, 0, 0), [0.3], 0.8), True),
    ("pre_period_input", (1, 0, 0, 0, 0, 0, 0), [0.5], 1.0, pre_output(),
     ("pre", x_pre, (1, 0, 1, 3), [0.8, 0.7], (0, 0, 1, 0, 0, 0, 0), [0.4], 0.5), True),
    ("coefficient_input", (1, 0, 0, 0, 0, 0, 0), [0.6], 2.0,
     [round(2.0 + 1.5 * x + b, 3) for x, b in zip(x_one, arma_series(24, 0.6, 0.0, 0.0))],
     ("coef", x_one, (0, 0, 0, 1), [1.5], (0, 0, 0, 0, 0, 0, 0), [], 0.0), True),
]

R_CODE = r"""
poly_ar <- function(phi, bphi, d, bigd, s) {
  # coefficients c of 1 - sum c_k B^k for phi(B) Phi(B^s) (1-B)^d (1-B^s)^D
  p <- c(1, -phi)
  if (length(bphi) > 0) { sp <- rep(0, s * length(bphi) + 1); sp[1] <- 1; sp[s * seq_along(bphi) + 1] <- -bphi; p <- convolve(p, rev(sp), type = "open") }
  for (k in seq_len(d)) p <- convolve(p, rev(c(1, -1)), type = "open")
  for (k in seq_len(bigd)) { sd <- rep(0, s + 1); sd[1] <- 1; sd[s + 1] <- -1; p <- convolve(p, rev(sd), type = "open") }
  -p[-1]
}
poly_ma <- function(theta, btheta, s) {
  # R's sign: 1 + sum c_k B^k for (1 - theta B)(1 - Theta B^s)
  p <- c(1, -theta)
  if (length(btheta) > 0) { sp <- rep(0, s * length(btheta) + 1); sp[1] <- 1; sp[s * seq_along(btheta) + 1] <- -btheta; p <- convolve(p, rev(sp), type = "open") }
  p[-1]
}
psi <- function(ord, par, h) {
  p <- ord[1]; q <- ord[3]; P <- ord[4]; Q <- ord[6]; s <- ord[7]
  phi <- par[seq_len(p)]; theta <- par[p + seq_len(q)]
  bphi <- par[p + q + seq_len(P)]; btheta <- par[p + q + P + seq_len(Q)]
  ar <- poly_ar(phi, bphi, ord[2], ord[5], s); ma <- poly_ma(theta, btheta, s)
  if (length(ar) == 0) ar <- 0
  if (length(ma) == 0) ma <- 0
  c(1, ARMAtoMA(ar = ar, ma = ma, lag.max = h - 1))
}
one <- function(name, y, ord, par, cst, kind, x, tr, tpar, mrx, parx, vx, nfv, check) {
  n <- length(y)
  lags <- if (tr[4] == 3) max(tr[1] + tr[2], tr[3]) else 0
  p <- ord[1]; q <- ord[3]; P <- ord[4]; Q <- ord[6]
  rpar <- par; if (q > 0) rpar[p + seq_len(q)] <- -rpar[p + seq_len(q)]
  if (Q > 0) rpar[p + q + P + seq_len(Q)] <- -rpar[p + q + P + seq_len(Q)]
  args <- list(x = y, order = ord[1:3], method = "ML", transform.pars = FALSE)
  if (ord[7] > 0) args$seasonal <- list(order = ord[4:6], period = ord[7])
  fixed <- rpar; xr <- NULL; nx <- NULL; after <- c(par)
  if (ord[2] == 0 && ord[5] == 0) { args$include.mean <- TRUE; fixed <- c(fixed, cst) }
  else if (cst != 0) { xr <- cbind(xr, drift = 1:n); nx <- cbind(nx, drift = (n + 1):(n + nfv)); fixed <- c(fixed, cst) }
  nu <- NULL
  if (kind == "tf") {
    b <- tr[1]; w0 <- tpar[1]; w1 <- tpar[2]; delta <- tpar[3]
    lag <- function(v, k) c(rep(0, k), v[1:(length(v) - k)])
    z <- stats::filter(w0 * lag(x, b) - w1 * lag(x, b + 1), delta, method = "recursive")
    xr <- cbind(xr, z = z[1:n]); nx <- cbind(nx, z = z[n + 1:nfv]); fixed <- c(fixed, 1)
    after <- c(after, tpar)
    px <- psi(mrx, parx, nfv)
    nu <- stats::filter(w0 * lag(px, b) - w1 * lag(px, b + 1), delta, method = "recursive")
  } else if (kind == "pre") {
    # Delay b, numerator order 0, denominator order 1: one pre-period
    # value x0 adds w0 delta^t x0 to z(t); x0 takes its generalised
    # least-squares value.
    b <- tr[1]; w0 <- tpar[1]; delta <- tpar[2]
    lag <- function(v, k) c(rep(0, k), v[1:(length(v) - k)])
    known <- as.numeric(stats::filter(w0 * lag(x, b), delta, method = "recursive"))
    impulse <- as.numeric(stats::filter(w0 * c(1, rep(0, n + nfv - 1)), delta, method = "recursive"))
    G <- toeplitz(ARMAacf(ar = rpar[seq_len(p)], ma = rpar[p + seq_len(q)], lag.max = n - 1))
    g <- solve(G, impulse[1:n])
    x0 <- sum(g * (y - cst - known[1:n])) / sum(g * impulse[1:n])
    z <- known + x0 * impulse
    xr <- cbind(xr, z = z[1:n]); nx <- cbind(nx, z = z[n + 1:nfv]); fixed <- c(fixed, 1)
    after <- c(after, tpar)
    px <- psi(mrx, parx, nfv)
    nu <- stats::filter(w0 * lag(px, b), delta, method = "recursive")
  } else if (kind == "coef") {
    G <- toeplitz(ARMAacf(ar = rpar[seq_len(p)], ma = rpar[p + seq_len(q)], lag.max = n - 1))
    xo <- x[1:n]
    w <- solve(G, xo)
    om <- sum(w * (y - cst)) / sum(w * xo)
    xr <- cbind(xr, x = xo); nx <- cbind(nx, x = x[n + 1:nfv]); fixed <- c(fixed, om)
    after <- c(after, om)
  }
  after <- c(after, cst)
  if (!is.null(xr)) args$xreg <- xr
  args$fixed <- fixed
  f <- do.call(arima, args)
  pr <- if (is.null(nx)) predict(f, n.ahead = nfv) else predict(f, n.ahead = nfv, newxreg = nx)
  S <- f$sigma2 * f$nobs
  if (ord[2] + ord[5] > 0) {
    # The sum of squares of the differenced series from its stationary
    # model: exact, where the fit of the undifferenced series starts its
    # integrated part from a large but finite variance.
    yd <- y
    for (k in seq_len(ord[2])) yd <- diff(yd)
    for (k in seq_len(ord[5])) yd <- diff(yd, lag = ord[7])
    da <- list(x = yd, order = c(p, 0, q), method = "ML", transform.pars = FALSE, include.mean = TRUE,
               fixed = c(rpar, cst))
    if (ord[7] > 0) da$seasonal <- list(order = c(P, 0, Q), period = ord[7])
    fd <- do.call(arima, da)
    stopifnot(fd$nobs == f$nobs, abs(fd$sigma2 / f$sigma2 - 1) < 1e-5)
    S <- fd$sigma2 * fd$nobs
  }
  npara <- length(after)
  resvar <- S / (f$nobs - npara - lags)
  ps <- psi(ord, par, nfv)
  v <- resvar * cumsum(ps^2)
  if (check) {
    scaled <- as.numeric(pr$se) * sqrt(resvar / f$sigma2)
    stopifnot(max(abs(scaled / sqrt(v) - 1)) < 1e-7)
  }
  if (!is.null(nu) && vx > 0) v <- v + vx * cumsum(as.numeric(nu)^2)
  cat(name, "\n", sprintf("%.17g", after), "\n", sprintf("%.17g", resvar), "\n",
      sprintf("%.17g", as.numeric(pr$pred)), "\n", sprintf("%.17g", sqrt(v)), "\n", sep = " ")
}
"""


def r_vec(v):
    return "c(" + ",".join(repr(float(x)) for x in v) + ")" if v else "numeric(0)"


def main():
    code = [R_CODE]
    for name, o, par, cst, y, inp, check in CASES:
        if inp is None:
            kind, x, tr, tpar, mrx, parx, vx = "none", [], (0, 0, 0, 0), [], (0,) * 7, [], 0.0
        else:
            kind, x, tr, tpar, mrx, parx, vx = inp
        code.append('one("%s", %s, c(%s), %s, %r, "%s", %s, c(%s), %s, c(%s), %s, %r, %d, %s)' % (
            name, r_vec(y), ",".join(str(v) for v in o), r_vec(par), float(cst), kind, r_vec(x),
            ",".join(str(v) for v in tr), r_vec(tpar), ",".join(str(v) for v in mrx), r_vec(parx), float(vx),
            NFV, "TRUE" if check else "FALSE"))
    with tempfile.NamedTemporaryFile("w", suffix=".R", delete=False) as script:
        script.write("\n".join(code))
    try:
        out = subprocess.run(["Rscript", script.name], check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(script.name)
    lines = [l.split() for l in out.strip().split("\n")]
    text = ["// Reference forecasts of multi-input models at fixed parameters from R:",
            "// stats::arima (all coefficients fixed) and predict(), standard errors",
            "// from stats::ARMAtoMA psi weights (checked against predict()), input",
            "// coefficients re-fitted by generalised least squares.  Generated by",
            "// tools/gen_multi_input_forecast_reference.py; do not edit by hand.",
            "#pragma once", "", "namespace qel::reference::multi_input_forecast {", "",
            "inline constexpr int kSteps = %d;" % NFV, "",
            "struct ForecastCase {", "  const char *name;", "  int orders[7];", "  int ninputs;  // 0 or 1",
            "  int transfer[4];  // the input's b, q, p, type",
            "  int input_orders[7];  // the input's own ARIMA model", "  double input_par[4];",
            "  double input_resvar;", "  int n;",
            "  const double *xxy;  // n + kSteps rows: the input (when given), then the output",
            "  int npara;", "  double para[8];  // the parameters given",
            "  double para_after[8];  // the parameters after the call", "  double resvar;",
            "  double fcast[%d];" % NFV, "  double fcast_sd[%d];" % NFV, "};", ""]
    cases = []
    for idx, (name, o, par, cst, y, inp, check) in enumerate(CASES):
        rec = lines[idx * 5:(idx + 1) * 5]
        assert rec[0][0] == name, rec[0]
        after = [float(v) for v in rec[1]]
        resvar = float(rec[2][0])
        fc = [float(v) for v in rec[3]]
        fsd = [float(v) for v in rec[4]]
        if inp is None:
            ninputs, tr, tpar, mrx, parx, vx, x = 0, (0, 0, 0, 0), [], (0,) * 7, [], 0.0, None
        else:
            _, x, tr, tpar, mrx, parx, vx = inp
            ninputs = 1
        given = list(par) + list(tpar) + [cst]
        assert len(given) == len(after)
        rows = []
        for t in range(len(y) + NFV):
            if x is not None:
                rows.append(x[t])
            rows.append(y[t] if t < len(y) else 0.0)
        text.append("inline constexpr double kXxy_%s[] = {%s};" % (name, ", ".join(repr(v) for v in rows)))

        def arr(v, n):
            v = list(v) + [0.0] * (n - len(v))
            return "{" + ", ".join(repr(float(a)) for a in v) + "}"

        cases.append('    {"%s", {%s}, %d, {%s}, {%s}, %s, %r, %d, kXxy_%s, %d, %s, %s, %r, %s, %s},' % (
            name, ", ".join(str(v) for v in o), ninputs, ", ".join(str(v) for v in tr),
            ", ".join(str(v) for v in mrx), arr(parx, 4), float(vx), len(y), name, len(given), arr(given, 8),
            arr(after, 8), resvar, arr(fc, NFV), arr(fsd, NFV)))
    text += ["", "inline constexpr ForecastCase kForecastCases[] = {"] + cases
    text += ["};", "", "}  // namespace qel::reference::multi_input_forecast", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
