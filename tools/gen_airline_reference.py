#!/usr/bin/python3
# Needs r-base-core (the datasets package), mpmath and numpy
# (scripts/deps.sh --generators); run with /usr/bin/python3 from the
# repository root.
"""Reference fit of the airline model, by mpmath from the exact likelihood,
and the covariance of its estimates from the back-forecast residuals.

The series is the logarithm of the monthly airline passenger totals
1949-1960 (R's datasets::AirPassengers, 144 values; the logarithms
correctly rounded by mpmath).  The model is (0,1,1)(0,1,1) with period 12
and no constant: the twice differenced series w (131 values) is the moving
average w = (1 - theta B)(1 - Theta B^12) a of unit-variance a scaled by
sigma.

Computed in 40-digit arithmetic, independently of the library's Kalman
filter: the covariance matrix G of w (band width 13) has the Cholesky
factor L (formed band by band); the standardised innovations are
e = L^-1 w, the sum of squares S = e'e and the exact-likelihood objective
objf = (det G)^(1/131) S.  The estimates minimise objf (Newton's method on
second differences of step 1e-10, started at R's estimates and stopped at
a step below 1e-18).

At the estimates, the standard deviations and the correlation written are
those of the Gauss-Newton covariance of the back-forecast residuals
(back_forecast_covariance.py, numpy): w extended backwards by 13
back-forecast values that are fit variables of their own, the moving
averages inverted from zero over all 144 places, the back-forecasts at
their least-squares values, M = J'J over the back-forecasts and the two
parameters (complex-step derivatives; without autoregressive operators
the exact sum of squares has no initial terms to subtract), V = M^-1, sd = sigma sqrt(V_kk),
sigma^2 = S / df with the exact S above and df = 131 - 2.

For comparison only (printed, not written): sigma^2 (J'J)^-1 with J the
central-difference Jacobian (step 1e-15, 40 digits) of the standardised
innovations e, and R's arima(method = "ML") standard errors from its
numerical Hessian.  The three are different estimates of the same
covariance: the two Gauss-Newton matrices are cross-products of the
derivatives of two different residual vectors with the same sum of
squares, and differ from each other and from the Hessian by terms
proportional to the residuals.

Writes timeseries/multi_input/tests/airline_reference.h.

Run: /usr/bin/python3 tools/gen_airline_reference.py
"""
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_core import rscript_output  # noqa: E402
from back_forecast_covariance import covariance  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "multi_input", "tests", "airline_reference.h")
S = 12  # the seasonal period
mp.mp.dps = 40

R_CODE = r"""
cat(sprintf("%d", as.integer(AirPassengers)), "\n")
f <- arima(log(AirPassengers), order = c(0, 1, 1), seasonal = list(order = c(0, 1, 1), period = 12),
           method = "ML", optim.control = list(reltol = 1e-14, maxit = 5000))
cat(sprintf("%.17g", -coef(f)), "\n", sprintf("%.17g", sqrt(diag(f$var.coef))), "\n")
"""


def differenced(y):
    d = [mp.mpf(y[t + 1]) - mp.mpf(y[t]) for t in range(len(y) - 1)]
    return [d[t + S] - d[t] for t in range(len(d) - S)]


def innovations(w, theta, btheta):
    """The standardised innovations of w and log det G, by the banded
    Cholesky factor of G."""
    q = S + 1
    ma = [mp.mpf(0)] * (q + 1)
    ma[0] = mp.mpf(1)
    ma[1] -= theta
    ma[S] -= btheta
    ma[S + 1] += theta * btheta
    g = [mp.fsum(ma[i] * ma[i + k] for i in range(q + 1 - k)) for k in range(q + 1)]
    n = len(w)
    L = [dict() for _ in range(n)]
    logdet = mp.mpf(0)
    e = [None] * n
    for i in range(n):
        for j in range(max(0, i - q), i + 1):
            v = g[i - j] - mp.fsum(L[i][k] * L[j][k] for k in range(max(0, i - q), j))
            if j == i:
                L[i][i] = mp.sqrt(v)
                logdet += 2 * mp.log(L[i][i])
            else:
                L[i][j] = v / L[j][j]
        e[i] = (w[i] - mp.fsum(L[i][k] * e[k] for k in range(max(0, i - q), i))) / L[i][i]
    return e, logdet


def objective(w, x):
    e, logdet = innovations(w, x[0], x[1])
    ss = mp.fsum(v * v for v in e)
    return mp.exp(logdet / len(w)) * ss, ss, e


def minimise(w, x):
    x = [mp.mpf(v) for v in x]
    h = mp.mpf("1e-10")
    f = lambda v: objective(w, v)[0]  # noqa: E731
    for _ in range(20):
        f0 = f(x)
        grad = []
        hess = [[0, 0], [0, 0]]
        for i in range(2):
            xp, xm = list(x), list(x)
            xp[i] += h
            xm[i] -= h
            fp, fm = f(xp), f(xm)
            grad.append((fp - fm) / (2 * h))
            hess[i][i] = (fp - 2 * f0 + fm) / h ** 2
        cross = [f([x[0] + a * h, x[1] + b * h]) for a, b in ((1, 1), (1, -1), (-1, 1), (-1, -1))]
        hess[0][1] = hess[1][0] = (cross[0] - cross[1] - cross[2] + cross[3]) / (4 * h * h)
        step = mp.lu_solve(mp.matrix(hess), mp.matrix(grad))
        x = [x[0] - step[0], x[1] - step[1]]
        if max(abs(step[0]), abs(step[1])) < mp.mpf("1e-18"):
            return x
    raise RuntimeError("Newton's method did not settle")


def innovation_covariance(w, x):
    """Standard deviations and correlation from sigma^2 (J'J)^-1, J the
    Jacobian of the standardised innovations."""
    _, ss, _ = objective(w, x)
    h = mp.mpf("1e-15")
    cols = []
    for i in range(2):
        xp, xm = list(x), list(x)
        xp[i] += h
        xm[i] -= h
        ep, _ = innovations(w, *xp)
        em, _ = innovations(w, *xm)
        cols.append([(a - b) / (2 * h) for a, b in zip(ep, em)])
    m = mp.matrix([[mp.fsum(a * b for a, b in zip(cols[i], cols[j])) for j in range(2)] for i in range(2)])
    v = m ** -1
    sigma2 = ss / (len(w) - 2)
    sd = [mp.sqrt(v[i, i] * sigma2) for i in range(2)]
    return sd, v[0, 1] / mp.sqrt(v[0, 0] * v[1, 1])


def main():
    lines = [l.split() for l in rscript_output(R_CODE).strip().split("\n")]
    counts = [int(v) for v in lines[0]]
    r_para = [float(v) for v in lines[1]]
    r_sd = [float(v) for v in lines[2]]
    assert len(counts) == 144
    y = [float(mp.log(v)) for v in counts]
    w = differenced(y)
    x = minimise(w, r_para)
    objf, ss, _ = objective(w, x)
    isd, icorr = innovation_covariance(w, x)
    sd, corr = covariance((0, 1, 1, 0, 1, 1, S), [float(x[0]), float(x[1]), 0.0], y, [], False, float(ss))
    corr = corr[1]
    print("estimates", [float(v) for v in x], "R", r_para)
    print("sd (back-forecasts)", sd[:2], "corr", corr)
    print("sd (innovations)", [float(v) for v in isd], "corr", float(icorr), "R (Hessian)", r_sd)
    text = ["// Reference fit of the airline model (0,1,1)(0,1,1) of period 12 to the",
            "// logarithms of the monthly airline passenger totals 1949-1960, by mpmath",
            "// from the exact likelihood (banded Cholesky factor of the covariance):",
            "// the estimates, the sum of squares and objective; the standard",
            "// deviations and correlation of the Gauss-Newton covariance of the",
            "// back-forecast residuals at the estimates (numpy).  Generated by",
            "// tools/gen_airline_reference.py; do not edit by hand.",
            "#pragma once", "", "namespace qel::reference::airline {", "",
            "inline constexpr int kOrders[7] = {0, 1, 1, 0, 1, 1, 12};",
            "inline constexpr double kLogPassengers[] = {%s};" % ", ".join(repr(v) for v in y),
            "inline constexpr double kPara[2] = {%r, %r};  // theta, Theta" % (float(x[0]), float(x[1])),
            "inline constexpr double kSd[2] = {%r, %r};" % (float(sd[0]), float(sd[1])),
            "inline constexpr double kCorr = %r;" % float(corr),
            "inline constexpr double kRss = %r;" % float(ss),
            "inline constexpr double kObjf = %r;" % float(objf),
            "inline constexpr int kDf = %d;" % (len(w) - 2),
            "", "}  // namespace qel::reference::airline", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
