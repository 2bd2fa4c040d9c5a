#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference fits of seasonal models with long periods, from R.

Seeded series (values rounded to three decimals) of a monthly model
(period 12) and a weekly one (period 52), each with a mean, are fitted in R
by stats::arima(method = "ML", SSinit = "Rossignol2011": the exact
stationary start) with optim's reltol 1e-14.  Written per model: the
estimates in the library's parameter order (phi, theta, Phi, Theta, the
constant; R's MA coefficients negated, since the library writes the
operator as 1 - theta B), the residual sum of squares sigma2 * n.used, the
exact-likelihood objective (prod F)^(1/n) S = n exp((-2 loglik - n -
n log(2 pi)) / n), and at R's estimates the standard deviations and the
correlation matrix of the Gauss-Newton covariance of the exact sum of
squares in the back-forecast form (back_forecast_covariance.py, numpy),
with sigma^2 = S / (n - number estimated).  With them, R's forecasts (predict) 12 steps ahead and their
standard errors over sigma (the square roots of the partial sums of the
squared psi weights).

A daily series with a yearly cycle (period 365, beyond the lags R's arima
takes) gets the exact-likelihood objective of a seasonal autoregression at
Phi = 0.5 and the constant 5 instead: S = w' G^-1 w and prod F = det G
from the Cholesky factor of the covariance matrix G of the 1000 values
(gamma(k s) = Phi^k / (1 - Phi^2), zero at the other lags), by numpy.

A seeded series of a model with all four ARMA operators (period 4, no
constant) gets, at its generating parameters, the exact sum of squares
S = w' G^-1 w (the autocovariances from the psi weights) and the standard
deviations and correlations of the back-forecast residuals' covariance
with that S, by numpy.

Writes timeseries/multi_input/tests/seasonal_fit_reference.h.

Run: /usr/bin/python3 tools/gen_seasonal_fit_reference.py
"""
import os
import random
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_core import rscript_output  # noqa: E402
from back_forecast_covariance import covariance  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "multi_input", "tests", "seasonal_fit_reference.h")


def multiply(a, b, s):
    # Coefficients c of 1 - sum c_k B^k = (1 - sum a_k B^k)(1 - sum b_j B^(j s)).
    c = [0.0] * (len(a) + s * len(b))
    for k, v in enumerate(a):
        c[k] += v
    for j, v in enumerate(b, 1):
        c[j * s - 1] += v
        for k, u in enumerate(a, 1):
            c[j * s + k - 1] -= u * v
    return c


def seasonal_series(seed, n, s, phi, theta, bphi, btheta, mean):
    # w(t) = sum ar_k w(t-k) + a(t) - sum ma_k a(t-k), after 20 s values.
    ar = multiply(phi, bphi, s)
    ma = multiply(theta, btheta, s)
    rng = random.Random(seed)
    w, a = [], []
    for t in range(n + 20 * s):
        e = rng.gauss(0.0, 1.0)
        v = e
        v += sum(c * w[t - k] for k, c in enumerate(ar, 1) if t - k >= 0)
        v -= sum(c * a[t - k] for k, c in enumerate(ma, 1) if t - k >= 0)
        w.append(v)
        a.append(e)
    return [round(mean + v, 3) for v in w[20 * s:]]


# name, (p, d, q, P, D, Q, s), the series.
MODELS = [
    ("monthly", (0, 0, 1, 1, 0, 1, 12), seasonal_series(31, 240, 12, [], [0.4], [0.6], [-0.2], 3.0)),
    ("weekly", (1, 0, 0, 1, 0, 0, 52), seasonal_series(32, 520, 52, [0.3], [], [0.5], [], -1.0)),
]

YEARLY = seasonal_series(33, 1000, 365, [], [], [0.5], [], 5.0)


def yearly_objective(y, bphi, c, s):
    # The exact objective (det G)^(1/n) S of w = y - c under G.
    n = len(y)
    g = np.zeros((n, n))
    for i in range(n):
        for j in range(n):
            k = abs(i - j)
            if k % s == 0:
                g[i, j] = bphi ** (k // s) / (1.0 - bphi * bphi)
    w = np.array(y) - c
    chol = np.linalg.cholesky(g)
    e = np.linalg.solve(chol, w)
    logdet = 2.0 * np.sum(np.log(np.diag(chol)))
    S = float(e @ e)
    return S, float(np.exp(logdet / n) * S)


# All four ARMA operators, period 4, no constant: the covariance at given
# parameters with the exact sum of squares (numpy).
ARMA_ORDERS = (1, 0, 1, 1, 0, 1, 4)
ARMA_PARA = [0.5, 0.3, 0.4, 0.6, 0.0]  # phi, theta, Phi, Theta, the constant
ARMA = seasonal_series(34, 60, 4, [0.5], [0.3], [0.4], [0.6], 0.0)


def arma_sum_of_squares(w, phi, theta, bphi, btheta, s):
    # S = w' G^-1 w, G the covariance matrix of w (unit innovation
    # variance), its autocovariances from the psi weights of
    # (1 - theta B)(1 - Theta B^s) / ((1 - phi B)(1 - Phi B^s)), summed
    # until they are negligible.
    ar = multiply([phi], [bphi], s)
    ma = multiply([theta], [btheta], s)
    m = 4000
    psi = np.zeros(m)
    for k in range(m):
        v = 1.0 if k == 0 else (-ma[k - 1] if k <= len(ma) else 0.0)
        v += sum(c * psi[k - j] for j, c in enumerate(ar, 1) if k - j >= 0)
        psi[k] = v
    n = len(w)
    gamma = np.array([psi[:m - h] @ psi[h:] for h in range(n)])
    g = gamma[np.abs(np.subtract.outer(np.arange(n), np.arange(n)))]
    e = np.linalg.solve(np.linalg.cholesky(g), np.array(w))
    return float(e @ e)


R_CODE = r"""
fit_one <- function(name, y, ord, seas, s) {
  args <- list(x = y, order = ord, seasonal = list(order = seas, period = s), method = "ML",
               include.mean = TRUE, SSinit = "Rossignol2011",
               optim.control = list(reltol = 1e-14, maxit = 5000))
  f <- do.call(arima, args)
  cf <- coef(f)
  n <- f$nobs
  S <- f$sigma2 * n
  objf <- n * exp((-2 * f$loglik - n - n * log(2 * pi)) / n)
  pr <- predict(f, n.ahead = 12)
  cat(name, "\n", sprintf("%.17g", cf), "\n",
      sprintf("%.17g", S), sprintf("%.17g", objf), "\n", sprintf("%.17g", as.numeric(pr$pred)), "\n",
      sprintf("%.17g", as.numeric(pr$se) / sqrt(f$sigma2)), "\n", sep = " ")
}
"""


def r_vec(v):
    return "c(" + ",".join(repr(x) for x in v) + ")"


def main():
    calls = ['fit_one("%s", %s, c(%d,%d,%d), c(%d,%d,%d), %d)' % ((name, r_vec(y)) + tuple(o))
             for name, o, y in MODELS]
    lines = [l.split() for l in rscript_output("\n".join([R_CODE] + calls)).strip().split("\n")]
    text = ["// Reference fits of seasonal models with periods 12 and 52 from R:",
            "// stats::arima (method \"ML\", SSinit \"Rossignol2011\", reltol 1e-14)",
            "// estimates, residual sums of squares and exact-likelihood objectives;",
            "// at R's estimates, the standard deviations and correlations of the",
            "// Gauss-Newton covariance of the exact sum of squares in the",
            "// back-forecast form (numpy); R's forecasts at its estimates.",
            "// Generated by tools/gen_seasonal_fit_reference.py; do not edit by hand.",
            "#pragma once", "", "namespace qel::reference::seasonal_fit {", "",
            "struct SeasonalCase {", "  const char *name;", "  int orders[7];", "  int n;",
            "  const double *y;", "  int npara;", "  double para[5];", "  double sd[5];", "  double rss;",
            "  double objf;", "  double fcast[12];  // R's forecasts at its estimates",
            "  double se[12];     // their standard errors over sigma", "  double corr[25];  // npara by npara", "};",
            ""]
    cases = []
    for idx, (name, o, y) in enumerate(MODELS):
        rec = lines[idx * 5:(idx + 1) * 5]
        assert rec[0][0] == name
        cf = [float(v) for v in rec[1]]
        rss, objf = float(rec[2][0]), float(rec[2][1])
        fc = ", ".join(repr(float(v)) for v in rec[3])
        se = ", ".join(repr(float(v)) for v in rec[4])
        signs = [1] * o[0] + [-1] * o[2] + [1] * o[3] + [-1] * o[5] + [1]
        para = [s * v for s, v in zip(signs, cf)]
        sd, corr = covariance(o, para, y, [], True, rss)
        assert len(corr) <= 25
        text.append("inline constexpr double kY_%s[] = {%s};" % (name, ", ".join(repr(v) for v in y)))
        cases.append('    {"%s", {%s}, %d, kY_%s, %d, {%s}, {%s}, %r, %r, {%s}, {%s}, {%s}},' % (
            name, ", ".join(str(v) for v in o), len(y), name, len(para), ", ".join(repr(v) for v in para),
            ", ".join(repr(v) for v in sd), rss, objf, fc, se, ", ".join(repr(v) for v in corr)))
    S, objf = yearly_objective(YEARLY, 0.5, 5.0, 365)
    yearly = ["", "// Period 365: the objective at Phi = 0.5, constant 5.",
              "inline constexpr double kYearly[] = {%s};" % ", ".join(repr(v) for v in YEARLY),
              "inline constexpr double kYearlyRss = %r;" % S, "inline constexpr double kYearlyObjf = %r;" % objf]
    phi, theta, bphi, btheta = ARMA_PARA[:4]
    S = arma_sum_of_squares(ARMA, phi, theta, bphi, btheta, ARMA_ORDERS[6])
    sd, corr = covariance(ARMA_ORDERS, ARMA_PARA, ARMA, [], False, S)
    print("full ARMA case: condition of M", covariance.condition)
    arma = ["", "// All four ARMA operators (period 4, no constant) at the parameters",
            "// kArmaPara: the exact sum of squares, and the standard deviations and",
            "// correlations of the back-forecast residuals' covariance.",
            "inline constexpr int kArmaOrders[7] = {%s};" % ", ".join(str(v) for v in ARMA_ORDERS),
            "inline constexpr double kArma[] = {%s};" % ", ".join(repr(v) for v in ARMA),
            "inline constexpr double kArmaPara[5] = {%s};" % ", ".join(repr(v) for v in ARMA_PARA),
            "inline constexpr double kArmaRss = %r;" % S,
            "inline constexpr double kArmaSd[5] = {%s};" % ", ".join(repr(v) for v in sd),
            "inline constexpr double kArmaCorr[25] = {%s};" % ", ".join(repr(v) for v in corr)]
    tail = ["", "inline constexpr SeasonalCase kSeasonalCases[] = {"] + cases + [
        "};", "", "}  // namespace qel::reference::seasonal_fit", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(text + yearly + arma + tail))


if __name__ == "__main__":
    main()
