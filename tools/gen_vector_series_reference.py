#!/usr/bin/python3
# Needs r-base-core, python3-numpy and python3-scipy (scripts/deps.sh
# --generators); run with /usr/bin/python3 from the repository root.
"""Reference values of the vector time-series routines, from R and numpy.

A seeded bivariate VAR(2) series (values rounded to three decimals) goes to
one R script:
- acf(type = "covariance") and acf(type = "correlation") (divisor n), the
  column means;
- diff per component of log(series 1) (twice) and sqrt(series 2) (once);
- ar.yw(aic = FALSE, order.max = p, demean = TRUE): the Whittle recursion
  on the autocovariances, its coefficient matrices and prediction variance
  (R scales var.pred by n / (n - k (p + 1)), undone here);
- ar.ols(aic = FALSE, order.max = l, demean = FALSE, intercept = TRUE) for
  l = 1..m: the last coefficient matrix and the residual covariance.
numpy recomputes independently: the Whittle results by solving the block
Toeplitz normal equations directly (the backward error covariance, the
determinant summaries); the partial lag correlation matrices from the
forward and backward residual covariances of those direct solutions, their
chi-square statistics and scipy's chi-square upper tails; the least-squares
standard errors, log-likelihoods and likelihood-ratio statistics of the
partial autoregressions; the eigenvalues of companion matrices (moduli and
arguments).

Writes timeseries/vector_series/tests/vector_series_reference.h.

Run: /usr/bin/python3 tools/gen_vector_series_reference.py
"""
import os
import random
import subprocess

import numpy as np
from scipy.stats import chi2

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "vector_series", "tests", "vector_series_reference.h")

K = 2
N = 48
NK = 4    # Whittle orders and partial lag correlation lags
M_AR = 3  # highest order of the partial autoregressions
TREND_N = 20


def series():
    rng = random.Random(84121)
    phi1 = np.array([[0.5, 0.2], [-0.3, 0.4]])
    phi2 = np.array([[-0.2, 0.1], [0.15, 0.1]])
    x = [np.zeros(2), np.zeros(2)]
    for _ in range(N + 50):
        e = np.array([rng.gauss(0, 1), rng.gauss(0, 1)])
        x.append(phi1 @ x[-1] + phi2 @ x[-2] + e)
    z = np.array(x[-N:]) + np.array([20.0, 15.0])
    return np.round(z, 3)  # N by K


R_SCRIPT = r"""
z <- as.matrix(read.table(file("stdin")))
n <- nrow(z); nk <- as.integer(Sys.getenv("NK")); m <- as.integer(Sys.getenv("MAR"))
put <- function(name, v) cat(name, sprintf("%.17g", as.vector(v)), "\n")
cv <- acf(z, lag.max = nk, type = "covariance", plot = FALSE, demean = TRUE)$acf
cr <- acf(z, lag.max = nk, type = "correlation", plot = FALSE, demean = TRUE)$acf
put("mean", colMeans(z))
for (l in 0:nk) { put(paste0("cov", l), cv[l + 1, , ]); put(paste0("cor", l), cr[l + 1, , ]) }
put("diff1", diff(log(z[, 1]), differences = 2))
put("diff2", diff(sqrt(z[, 2]), differences = 1))
yw <- ar.yw(z, aic = FALSE, order.max = nk, demean = TRUE)
for (l in 1:nk) put(paste0("yw", l), yw$ar[l, , ])
put("ywvar", yw$var.pred * (n - ncol(z) * (nk + 1)) / n)
for (l in 1:m) {
  o <- ar.ols(z, aic = FALSE, order.max = l, demean = FALSE, intercept = TRUE)
  put(paste0("ols", l), o$ar[l, , ])
  put(paste0("olsvar", l), o$var.pred)
}
"""


def run_r(z):
    env = dict(os.environ, NK=str(NK), MAR=str(M_AR))
    text = "\n".join(" ".join(repr(float(v)) for v in row) for row in z) + "\n"
    out = subprocess.run(["Rscript", "-e", R_SCRIPT], input=text, capture_output=True, text=True, check=True,
                         env=env).stdout
    res = {}
    for line in out.splitlines():
        parts = line.split()
        if parts:
            res[parts[0]] = np.array([float(v) for v in parts[1:]])
    return res


def mat(v):
    # R's as.vector of a k by k matrix is column-major.
    return v.reshape(K, K, order="F")


def block_toeplitz_fit(gam, p):
    """Forward and backward coefficients of order p, gam[l] = E[x(s) x(s-l)^T]."""
    def g(l):
        return gam[l] if l >= 0 else gam[-l].T
    # Forward: sum_j W(j) G(i - j) = G(i), i = 1..p.
    big = np.block([[g(i - j) for i in range(1, p + 1)] for j in range(1, p + 1)])
    rhs = np.hstack([g(i) for i in range(1, p + 1)])
    w = np.linalg.solve(big.T, rhs.T).T
    ws = [w[:, K * (j - 1):K * j] for j in range(1, p + 1)]
    vf = gam[0] - sum(ws[j - 1] @ g(j).T for j in range(1, p + 1))
    # Backward: x(s) on x(s+1..s+p): sum_j WB(j) G(j - i) = G(-i).
    bigb = np.block([[g(j - i) for i in range(1, p + 1)] for j in range(1, p + 1)])
    rhsb = np.hstack([g(-i) for i in range(1, p + 1)])
    wb = np.linalg.solve(bigb.T, rhsb.T).T
    wbs = [wb[:, K * (j - 1):K * j] for j in range(1, p + 1)]
    vb = gam[0] - sum(wbs[j - 1] @ g(-j).T for j in range(1, p + 1))
    return ws, wbs, vf, vb


def partial_lag(gam, s):
    """Partial lag correlation of lag s in the layout of the routine: the
    covariance of the backward residual of x(t-s) (row) with the forward
    residual of x(t) (column) on x(t-1..t-s+1), scaled by their sds."""
    def g(l):
        return gam[l] if l >= 0 else gam[-l].T
    if s == 1:
        vu = vv = gam[0]
        delta = gam[1]
    else:
        ws, wbs, vu, vv = block_toeplitz_fit(gam, s - 1)
        delta = gam[s] - sum(ws[j - 1] @ g(s - j) for j in range(1, s))
    d = delta.T  # (backward residual of x(t-s), forward residual of x(t))
    return d / np.sqrt(np.outer(np.diag(vv), np.diag(vu)))


def lsq_order(z, l):
    n = z.shape[0]
    rows = []
    for t in range(l, n):
        rows.append(np.concatenate([[1.0]] + [z[t - j] for j in range(1, l + 1)]))
    x = np.array(rows)
    y = z[l:]
    beta, *_ = np.linalg.lstsq(x, y, rcond=None)
    e = y - x @ beta
    s = e.T @ e
    nq, pq = x.shape
    cov = np.linalg.inv(x.T @ x)
    se = np.array([[np.sqrt(s[i, i] / (nq - pq) * cov[h, h]) for h in range(pq)] for i in range(z.shape[1])])
    return beta, se, s, nq


def companion_cases():
    cases = [
        ("var2", 2, 2, [0.5, -0.3, 0.2, 0.4, -0.2, 0.15, 0.1, 0.1]),
        ("complex", 1, 2, [1.2, -0.8]),
        ("scalar", 1, 1, [-0.7]),
        ("var1", 3, 1, [0.5, 0.1, 0.0, -0.4, 0.3, 0.2, 0.0, 0.6, -0.1]),
    ]
    out = []
    for name, k, ip, par in cases:
        nn = k * ip
        c = np.zeros((nn, nn))
        for l in range(ip):
            c[:k, l * k:(l + 1) * k] = np.array(par[l * k * k:(l + 1) * k * k]).reshape(k, k, order="F")
        for l in range(1, ip):
            c[l * k:(l + 1) * k, (l - 1) * k:l * k] = np.eye(k)
        ev = np.linalg.eigvals(c)
        order = np.lexsort((np.angle(ev), np.abs(ev)))
        ev = ev[order]
        out.append((name, k, ip, par, np.abs(ev), np.angle(ev)))
    return out


def arr(values):
    return "{" + ", ".join(repr(float(v)) for v in np.asarray(values).ravel(order="F")) + "}"


def main():
    z = series()
    res = run_r(z)
    gam = [mat(res[f"cov{l}"]).T for l in range(NK + 1)]  # E[x(s) x(s-l)^T]
    # R's acf covariance: acf[l, i, j] = cov(x_i(t+l), x_j(t)) = gam[l][i, j].
    gam = [mat(res[f"cov{l}"]) for l in range(NK + 1)]
    lines = [
        "// Reference values of the vector time-series routines: acf (covariance",
        "// and correlation), diff, ar.yw and ar.ols from R; direct block Toeplitz",
        "// solutions, partial lag correlations, least-squares standard errors,",
        "// log-likelihoods and companion eigenvalues from numpy; chi-square tails",
        "// from scipy.  Generated by tools/gen_vector_series_reference.py; do not",
        "// edit by hand.  Matrices are column-major.",
        "#pragma once",
        "",
        "namespace qel::reference::vector_series {",
        "",
        f"inline constexpr int kK = {K};",
        f"inline constexpr int kN = {N};",
        f"inline constexpr int kNk = {NK};",
        f"inline constexpr int kMar = {M_AR};",
        "// Value of series i at time t at (t-1) k + (i-1).",
        f"inline constexpr double kSeries[] = {arr(z.T)};",
        f"inline constexpr double kMean[] = {arr(res['mean'])};",
    ]
    # Covariances and correlations in the routine's layout: element (i, j)
    # of lag l pairs series i at t with series j at t + l, R's acf[l, j, i].
    cov0 = mat(res["cov0"])
    cor = [mat(res[f"cor{l}"]) for l in range(NK + 1)]
    lines.append(f"inline constexpr double kCov0[] = {arr(cov0)};")
    lines.append(f"inline constexpr double kCovLags[] = {arr(np.hstack([gam[l].T for l in range(1, NK + 1)]))};")
    corr0 = cor[0].copy()
    np.fill_diagonal(corr0, np.sqrt(np.diag(cov0)))
    lines.append(f"inline constexpr double kCorr0[] = {arr(corr0)};")
    lines.append(f"inline constexpr double kCorrLags[] = {arr(np.hstack([cor[l].T for l in range(1, NK + 1)]))};")
    # Differencing: series 1 log, twice (delta 2, -1); series 2 sqrt, once.
    d1 = res["diff1"]
    d2 = res["diff2"][1:]
    lines.append(f"inline constexpr int kNd = {len(d1)};")
    lines.append(f"inline constexpr double kDiffed[] = {arr(np.vstack([d1, d2]))};")
    # Whittle: g13dbc's c holds E[x(s) x(s-k)^T], R's acf[k, , ] itself.
    w, wb, vf, vb = block_toeplitz_fit(gam, NK)
    for l in range(1, NK + 1):
        assert np.allclose(w[l - 1], mat(res[f"yw{l}"]), rtol=1e-9, atol=1e-12)
    assert np.allclose(vf, mat(res["ywvar"]), rtol=1e-9)
    lines.append(f"inline constexpr double kYwCoef[] = {arr(np.hstack([mat(res[f'yw{l}']) for l in range(1, NK + 1)]))};")
    lines.append(f"inline constexpr double kYwBackCoef[] = {arr(np.hstack(wb))};")
    lines.append(f"inline constexpr double kYwVarPred[] = {arr(mat(res['ywvar']))};")
    lines.append(f"inline constexpr double kYwBackVar[] = {arr(vb)};")
    dets = [np.linalg.det(cov0)] + [np.linalg.det(block_toeplitz_fit(gam, t)[2]) for t in range(1, NK + 1)]
    vfs = [block_toeplitz_fit(gam, t)[2] for t in range(1, NK + 1)]
    lines.append(f"inline constexpr double kYwErrCov[] = {arr(np.hstack(vfs))};")
    lines.append(f"inline constexpr double kYwDet0 = {dets[0]!r};")
    lines.append(f"inline constexpr double kYwP[] = {arr([1 - dets[t] / dets[t - 1] for t in range(1, NK + 1)])};")
    lines.append(f"inline constexpr double kYwV[] = {arr([dets[t] / dets[0] for t in range(1, NK + 1)])};")
    # Partial lag correlations from the correlation matrices (scale free).
    pl = [partial_lag(gam, s) for s in range(1, NK + 1)]
    assert np.allclose(pl[0], cor[1].T)
    xs = [N * np.sum(p * p) for p in pl]
    lines.append(f"inline constexpr double kParLag[] = {arr(np.hstack(pl))};")
    lines.append(f"inline constexpr double kParLagX[] = {arr(xs)};")
    lines.append(f"inline constexpr double kParLagP[] = {arr([chi2.sf(v, K * K) for v in xs])};")
    # Partial autoregressions.
    par, se, qq, ll, dets = [], [], [], [], {}
    for l in range(0, M_AR + 1):
        beta, s_e, s, nq = lsq_order(z, l)
        dets[l] = np.linalg.det(s)
        if l == 0:
            continue
        last = beta[1 + (l - 1) * K:1 + l * K, :].T  # (equation i, series j)
        assert np.allclose(last, mat(res[f"ols{l}"]), rtol=1e-8, atol=1e-10)
        assert np.allclose(s / nq, mat(res[f"olsvar{l}"]), rtol=1e-8)
        par.append(mat(res[f"ols{l}"]))
        qq.append(mat(res[f"olsvar{l}"]))
        se.append(s_e[:, 1 + (l - 1) * K:1 + l * K])
        ll.append(-(K * nq / 2) * (np.log(2 * np.pi) + 1) - (nq / 2) * np.log(dets[l] / nq ** K))
    lr = [(N - M_AR - 1.5 - (q + 1) * K) * np.log(dets[q] / dets[q + 1]) for q in range(M_AR)]
    lines.append(f"inline constexpr double kParAr[] = {arr(np.hstack(par))};")
    lines.append(f"inline constexpr double kParArSe[] = {arr(np.hstack(se))};")
    lines.append(f"inline constexpr double kParArQq[] = {arr(np.hstack(qq))};")
    lines.append(f"inline constexpr double kParArLogLik[] = {arr(ll)};")
    lines.append(f"inline constexpr double kParArX[] = {arr(lr)};")
    lines.append(f"inline constexpr double kParArP[] = {arr([chi2.sf(v, K * K) for v in lr])};")
    # A near-linear trend: the order-2 factor of [1, z(t-1), z(t-2)] is too
    # ill-conditioned, order 1 fits [1, z(t-1)] over t = 2..n.
    rng = random.Random(84124)
    trend = np.array([[t + 1e-5 * round(rng.gauss(0, 1), 3)] for t in range(1, TREND_N + 1)])
    x2 = np.array([[1.0, trend[t - 1, 0], trend[t - 2, 0]] for t in range(2, TREND_N)])
    rr = np.linalg.qr(x2, mode="r")
    cond2 = np.linalg.norm(rr) * np.linalg.norm(np.linalg.inv(rr))
    assert cond2 > 1e6, cond2
    beta, s_e, s1, nq = lsq_order(trend, 1)
    assert np.linalg.norm(x2[:, :2]) * np.linalg.norm(np.linalg.pinv(x2[:, :2])) < 1e4
    s0 = np.sum((trend - trend.mean()) ** 2)
    lines.append(f"inline constexpr int kTrendN = {TREND_N};")
    lines.append(f"inline constexpr double kTrend[] = {arr(trend[:, 0])};")
    lines.append(f"inline constexpr double kTrendCoef = {beta[1, 0]!r};")
    lines.append(f"inline constexpr double kTrendSe = {s_e[0, 1]!r};")
    lines.append(f"inline constexpr double kTrendQq = {s1[0, 0] / nq!r};")
    lines.append(f"inline constexpr double kTrendLogLik = "
                 f"{-(nq / 2) * (np.log(2 * np.pi) + 1) - (nq / 2) * np.log(s1[0, 0] / nq)!r};")
    xt = (TREND_N - 2 - 1.5 - 1) * np.log(s0 / s1[0, 0])
    lines.append(f"inline constexpr double kTrendX = {xt!r};")
    lines.append(f"inline constexpr double kTrendP = {chi2.sf(xt, 1)!r};")
    # Companion eigenvalues, sorted by modulus then argument.
    lines += ["", "struct CompanionCase {", "  const char *name;", "  int k, ip;", "  const double *par;",
              "  const double *modulus;", "  const double *argument;", "};"]
    cases = companion_cases()
    for name, k, ip, p, mod, ang in cases:
        lines.append(f"inline constexpr double kCompanionPar_{name}[] = {arr(p)};")
        lines.append(f"inline constexpr double kCompanionMod_{name}[] = {arr(mod)};")
        lines.append(f"inline constexpr double kCompanionArg_{name}[] = {arr(ang)};")
    lines.append("inline constexpr CompanionCase kCompanionCases[] = {")
    for name, k, ip, *_ in cases:
        lines.append(f"    {{\"{name}\", {k}, {ip}, kCompanionPar_{name}, kCompanionMod_{name}, "
                     f"kCompanionArg_{name}}},")
    lines += ["};", "", "}  // namespace qel::reference::vector_series", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
