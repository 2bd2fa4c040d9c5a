#!/usr/bin/python3
# Needs r-base-core and numpy (scripts/deps.sh --generators); run with
# /usr/bin/python3 from the repository root.
"""Reference values of the multi-input model fits, from R.

Seeded series (values rounded to three decimals) are fitted in R by
stats::arima(method = "ML") with optim's reltol 1e-14: pure ARMA and
seasonal models with a mean (the model's constant) or, with differencing,
without one (the constant held at 0), and regressions with ARMA errors
through xreg (the inputs of type 1).  Written per model: the estimates in
the library's parameter order (phi, theta, Phi, Theta, the inputs'
coefficients, the constant; R's MA coefficients negated, since the library
writes the operator as 1 - theta B), the residual sum of squares
sigma2 * n.used and the standardised residuals of the fit.  At R's
estimates, the standard deviations and the correlation matrix of the
Gauss-Newton covariance of the exact sum of squares in the back-forecast
form (back_forecast_covariance.py, numpy), with sigma^2 = S / df, S R's sum of
squares and df = n.used - (number estimated).

A transfer-function model, without R: y = 1 + z + n, z the transfer
function (delay 1, omega = (2.0, 0.6), delta = 0.5) of a seeded input
entering as type 3 (two pre-period values), n a moving average with
theta = 0.4.  At those parameters the constant and the pre-period values
take their generalised least-squares values under the exact covariance of
the moving average (numpy, by the Cholesky factor of the banded
covariance matrix), which also gives the exact sum of squares S; there the
standard deviations and correlations of the back-forecast residuals'
covariance are written with the constant and S.

The marginal criterion, for which the back-forecasts, the constant and the
input coefficients are solved together for the back-forecast residuals:
the model two_inputs at R's theta, the regression part at its generalised
least-squares values (which give S, as above), the standard deviations and
correlations of that covariance.

Writes timeseries/multi_input/tests/multi_input_fit_reference.h.

Run: /usr/bin/python3 tools/gen_multi_input_fit_reference.py
"""
import os
import random
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from back_forecast_covariance import transfer_function, covariance  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "multi_input", "tests", "multi_input_fit_reference.h")
N = 80


def arma_series(seed, phi, theta, mean, n=N):
    rng = random.Random(seed)
    a_prev, y_prev, out = 0.0, 0.0, []
    for _ in range(n + 50):
        a = rng.gauss(0.0, 1.0)
        y = phi * y_prev + a - theta * a_prev
        a_prev, y_prev = a, y
        out.append(y)
    return [round(mean + v, 3) for v in out[50:]]


def input_series(seed, n=N):
    rng = random.Random(seed)
    return [round(rng.uniform(-2.0, 2.0) + 0.02 * t, 3) for t in range(n)]


def seasonal_series(seed, n=N):
    # n(t) = 0.5 n(t-4) + a(t) - 0.4 a(t-1), summed once.
    rng = random.Random(seed)
    a_prev, ns, total, out = 0.0, [0.0] * 4, 10.0, []
    for _ in range(n + 50):
        a = rng.gauss(0.0, 1.0)
        v = 0.5 * ns[-4] + a - 0.4 * a_prev
        ns.append(v)
        a_prev = a
        total += v
        out.append(total)
    return [round(v, 3) for v in out[50:]]


# name, (p, d, q, P, D, Q, s), estimate the constant, y, inputs (type 1).
x1 = input_series(7)
x2 = input_series(8)
base = arma_series(11, 0.6, 0.0, 0.0)
MODELS = [
    ("ar1", (1, 0, 0, 0, 0, 0, 0), True, arma_series(1, 0.6, 0.0, 5.0), []),
    ("ma1", (0, 0, 1, 0, 0, 0, 0), True, arma_series(2, 0.0, 0.5, -2.0), []),
    ("arma11", (1, 0, 1, 0, 0, 0, 0), True, arma_series(3, 0.7, 0.4, 1.0), []),
    ("seasonal", (0, 1, 1, 1, 0, 0, 4), False, seasonal_series(4), []),
    ("one_input", (1, 0, 0, 0, 0, 0, 0), True,
     [round(2.0 + 1.5 * x + b, 3) for x, b in zip(x1, base)], [x1]),
    ("two_inputs", (0, 0, 1, 0, 0, 0, 0), True,
     [round(-1.0 + 0.8 * a - 1.2 * b + e, 3) for a, b, e in zip(x1, x2, arma_series(12, 0.0, -0.4, 0.0))],
     [x1, x2]),
]

R_CODE = r"""
fit_one <- function(name, y, ord, seas, s, mean, xr) {
  n <- length(y)
  args <- list(x = y, order = ord, method = "ML", include.mean = mean,
               optim.control = list(reltol = 1e-14, maxit = 5000))
  if (s > 0) args$seasonal <- list(order = seas, period = s)
  if (!is.null(xr)) args$xreg <- xr
  f <- do.call(arima, args)
  cf <- coef(f)
  res <- as.numeric(residuals(f))
  used <- !is.na(res)
  S <- f$sigma2 * f$nobs
  cat(name, "\n", sprintf("%.17g", cf), "\n", sprintf("%.17g", S), "\n", sprintf("%.17g", res[used]), "\n",
      sep = " ")
}
"""


def r_vec(v):
    return "c(" + ",".join(repr(x) for x in v) + ")"


# The transfer-function model: theta, omega0, omega1, delta1 (the constant
# follows from the data).
TF_PARA = [0.4, 2.0, 0.6, 0.5]
TF_ORDERS = (0, 0, 1, 0, 0, 0, 0)


def ma1_gls(y_minus, theta, nlin):
    """The generalised least-squares values of the nlin variables on which
    w = y_minus(beta) depends affinely, under the exact covariance of a
    moving average of order one, and the sum of squares there."""
    w0 = y_minus(np.zeros(nlin))
    Z = np.column_stack([y_minus(np.eye(nlin)[m]) - w0 for m in range(nlin)])
    n = len(w0)
    G = np.diag(np.full(n, 1.0 + theta * theta)) + np.diag(np.full(n - 1, -theta), 1) + \
        np.diag(np.full(n - 1, -theta), -1)
    L = np.linalg.cholesky(G)
    beta = np.linalg.lstsq(np.linalg.solve(L, Z), -np.linalg.solve(L, w0), rcond=None)[0]
    e = np.linalg.solve(L, w0 + Z @ beta)
    return beta, float(e @ e)


def marginal_case(case):
    name, o, mean, y, xs, para = case
    theta = para[0]
    beta, S = ma1_gls(lambda b: np.array(y) - b[0] * np.array(xs[0]) - b[1] * np.array(xs[1]) - b[2], theta, 3)
    sd, corr = covariance(o, [theta] + list(beta), y, xs, True, S, marginal=True)
    print("marginal case: condition of M", covariance.condition)
    return ["",
            "// The marginal criterion on two_inputs at R's theta: the regression",
            "// part at its generalised least-squares values, the exact sum of",
            "// squares there, and the standard deviations and correlations of the",
            "// back-forecast residuals' covariance with the back-forecasts, the",
            "// constant and the coefficients solved together.",
            "inline constexpr double kMarginalPara[4] = {%s};" % ", ".join(
                repr(float(v)) for v in [theta] + list(beta)),
            "inline constexpr double kMarginalRss = %r;" % S,
            "inline constexpr double kMarginalSd[4] = {%s};" % ", ".join(repr(v) for v in sd),
            "inline constexpr double kMarginalCorr[16] = {%s};" % ", ".join(repr(v) for v in corr)]


def transfer_case():
    # The input with its two values before the sample, from which y is made.
    xa = input_series(9, N + 2)
    x = xa[2:]
    theta, omega, delta = TF_PARA[0], TF_PARA[1:3], TF_PARA[3:]
    z = transfer_function(np.array(xa), 1, 1, 1, omega, delta)[2:]
    noise = arma_series(13, 0.0, theta, 1.0)
    y = [round(a + b, 3) for a, b in zip(z, noise)]
    inp = dict(x=x, b=1, q=1, p=1, r=3)
    # w = y - z(pre) - c is affine in (c, pre_1, pre_2).
    def w_of(c, pre):
        zz = transfer_function(np.concatenate([pre, x]), 1, 1, 1, omega, delta)[2:]
        return np.array(y) - zz - c
    beta, S = ma1_gls(lambda b: w_of(b[0], b[1:]), theta, 3)
    para = TF_PARA + [float(beta[0])]
    inp["pre"] = list(beta[1:])
    sd, corr = covariance(TF_ORDERS, para, y, [inp], True, S)
    print("transfer case: condition of M", covariance.condition)
    rows = []
    for t in range(N):
        rows += [x[t], y[t]]
    return ["",
            "// A type-3 input (delay 1, orders q = p = 1) with moving-average noise:",
            "// at the parameters kTfPara (theta, omega0, omega1, delta1) the constant",
            "// and the pre-period values at their generalised least-squares values,",
            "// the exact sum of squares there, and the standard deviations and",
            "// correlations of the back-forecast residuals' covariance.",
            "inline constexpr int kTfOrders[7] = {%s};" % ", ".join(str(v) for v in TF_ORDERS),
            "inline constexpr int kTfN = %d;" % N,
            "inline constexpr double kTfXxy[] = {%s};" % ", ".join(repr(v) for v in rows),
            "inline constexpr double kTfPara[5] = {%s};" % ", ".join(repr(v) for v in para),
            "inline constexpr double kTfRss = %r;" % S,
            "inline constexpr double kTfSd[5] = {%s};" % ", ".join(repr(v) for v in sd),
            "inline constexpr double kTfCorr[25] = {%s};" % ", ".join(repr(v) for v in corr)]


def main():
    code = [R_CODE]
    for name, o, mean, y, xs in MODELS:
        xr = "NULL" if not xs else "cbind(" + ",".join(r_vec(x) for x in xs) + ")"
        code.append('fit_one("%s", %s, c(%d,%d,%d), c(%d,%d,%d), %d, %s, %s)' %
                    (name, r_vec(y), o[0], o[1], o[2], o[3], o[4], o[5], o[6],
                     "TRUE" if mean else "FALSE", xr))
    out = subprocess.run(["Rscript", "-e", "\n".join(code)], check=True, capture_output=True, text=True).stdout
    lines = [l.split() for l in out.strip().split("\n")]
    text = ["// Reference values of the multi-input model fits from R: stats::arima",
            "// (method \"ML\", reltol 1e-14) estimates, residual sums of squares and",
            "// standardised residuals; at R's estimates, the standard deviations and",
            "// correlations of the Gauss-Newton covariance of the exact sum of",
            "// squares in the back-forecast form (numpy).  Generated by",
            "// tools/gen_multi_input_fit_reference.py; do not edit by hand.",
            "#pragma once", "", "namespace qel::reference::multi_input_fit {", "",
            "struct FitCase {", "  const char *name;", "  int orders[7];", "  bool estimate_constant;",
            "  int ninputs;", "  int n;", "  const double *xxy;  // n rows: the inputs, then the output",
            "  int npara;", "  double para[8];", "  double sd[8];", "  double rss;", "  const double *res;  // nd",
            "  double corr[16];  // npara by npara", "};", ""]
    cases = []
    marginal = None
    for idx, (name, o, mean, y, xs) in enumerate(MODELS):
        rec = lines[idx * 4:(idx + 1) * 4]
        assert rec[0][0] == name
        cf = [float(v) for v in rec[1]]
        rss = float(rec[2][0])
        # R keeps a residual for each of the d + s bigd leading values
        # (diffuse, near zero); the library's residuals start after them.
        res = [float(v) for v in rec[3]][o[1] + o[6] * o[4]:]
        narma = o[0] + o[2] + o[3] + o[5]
        # R: ar, ma, sar, sma, intercept, xreg.  Library: arma, inputs, c.
        arma = cf[:narma]
        # Negate the MA coefficients.
        signs = [1] * o[0] + [-1] * o[2] + [1] * o[3] + [-1] * o[5]
        arma = [s * v for s, v in zip(signs, arma)]
        rest = cf[narma:]
        if mean:
            c, xc = rest[0], rest[1:]
        else:
            c, xc = 0.0, rest
        para = arma + xc + [c]
        psd, corr = covariance(o, para, y, xs, mean, rss)
        if name == "two_inputs":
            marginal = (name, o, mean, y, xs, para)
        assert len(corr) <= 16
        rows = []
        for t in range(len(y)):
            rows += [x[t] for x in xs] + [y[t]]
        text.append("inline constexpr double kXxy_%s[] = {%s};" % (name, ", ".join(repr(v) for v in rows)))
        text.append("inline constexpr double kRes_%s[] = {%s};" % (name, ", ".join(repr(v) for v in res)))
        cases.append('    {"%s", {%s}, %s, %d, %d, kXxy_%s, %d, {%s}, {%s}, %r, kRes_%s, {%s}},' % (
            name, ", ".join(str(v) for v in o), "true" if mean else "false", len(xs), len(y), name, len(para),
            ", ".join(repr(v) for v in para), ", ".join(repr(v) for v in psd), rss, name,
            ", ".join(repr(v) for v in corr)))
    text.append("")
    text.append("inline constexpr FitCase kFitCases[] = {")
    text += cases
    text += ["};"] + marginal_case(marginal) + transfer_case()
    text += ["", "}  // namespace qel::reference::multi_input_fit", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
