#!/usr/bin/python3
# Needs python3-numpy and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3 from the repository root.
"""Reference values of the GARCH-type regression models, from numpy and scipy.

A seeded series with two regressors (values rounded to four decimals) is
evaluated by a direct numpy implementation of the three models,
y(t) = mu + sum b(k) x(t,k) + e(t) with conditional variance
h(t) = a0 + sum_i term_i + sum_j beta(j) h(t-j) and the terms
  type I:  a(i) (e(t-i) + gamma)^2,          before the sample a(i) h0
  type II: a(i) (|e(t-i)| + gamma e(t-i))^2, before the sample a(i) (1 + gamma^2) h0
  GJR:     (a(i) + gamma [e(t-i) < 0]) e(t-i)^2, before the sample a(i) h0
(h before the sample h0), f = sum 0.5 (ln h(t) + e(t)^2 / h(t)).

Written per parameter point: e, h and -f; the gradient of f and the
derivatives dh(t)/dparam by the complex step (f and h evaluated at
param + i 1e-30 u_k in complex arithmetic, the sign tests on the real
part), which uses no derivative recursion; and from those derivatives the
information matrix M = sum w D D' (variance block) and sum w D D' + z z'/h
(mean block), w = 0.5 e^2 / h^3, and the standard errors sqrt(diag M^-1).
Each gradient component has the scale sum_t |d f_t / d param|, against
which the test measures it.

Fits: scipy.optimize.minimize(method='SLSQP', ftol 1e-14) of f from the
same start, with the same bounds (a0 in [1e-10, 1e20]; a(i), beta(j) in
[1e-10, 1] stationary, else [1e-10, 1e20]; gamma unbounded, in
[1e-10, 1e20] for GJR; the mean parameters free) and the linear constraint
1e-10 <= sum a + sum beta + gamma <= 0.999 (GJR without stationarity:
upper bound 1e20), the exact gradient supplied by the complex step.

Writes timeseries/garch/tests/garch_reference.h.

Run: /usr/bin/python3 tools/gen_garch_reference.py
"""
import os

import numpy as np
from scipy.optimize import minimize, Bounds, LinearConstraint

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "garch", "tests", "garch_reference.h")
N = 150
STEP = 1e-30
KINDS = {"I": 0, "II": 1, "GJR": 2}


def data():
    rng = np.random.default_rng(87111)
    x = np.round(rng.uniform(-1.0, 1.0, size=(N, 2)), 4)
    e, h = np.zeros(N), np.zeros(N)
    hp, ep = 0.5, 0.0
    for t in range(N):
        h[t] = 0.1 + 0.3 * (ep + 0.1) ** 2 + 0.6 * hp
        e[t] = np.sqrt(h[t]) * rng.standard_normal()
        hp, ep = h[t], e[t]
    y = np.round(0.3 + 0.8 * x[:, 0] - 0.5 * x[:, 1] + e, 4)
    return y, x


def split(kind, p, q, isym, mn, nreg, par):
    a0 = par[0]
    alpha = par[1:1 + q]
    beta = par[1 + q:1 + q + p]
    k = 1 + q + p
    gamma = par[k] if isym else 0.0
    k += isym
    mu = par[k] if mn else 0.0
    k += mn
    b = par[k:k + nreg]
    return a0, alpha, beta, gamma, mu, b


def model(kind, p, q, isym, mn, nreg, par, h0, y, x):
    """e, h and the terms f_t of f at par (real or complex)."""
    a0, alpha, beta, gamma, mu, b = split(kind, p, q, isym, mn, nreg, par)
    dtype = np.result_type(par, np.float64)
    e = (y - mu).astype(dtype)
    for k in range(nreg):
        e = e - b[k] * x[:, k]
    h = np.zeros(N, dtype=dtype)
    for t in range(N):
        v = a0
        for i in range(1, q + 1):
            if t - i >= 0:
                ei = e[t - i]
                neg = ei.real < 0
                if kind == "I":
                    v = v + alpha[i - 1] * (ei + gamma) ** 2
                elif kind == "II":
                    absv = -ei if neg else ei
                    v = v + alpha[i - 1] * (absv + gamma * ei) ** 2
                else:
                    v = v + (alpha[i - 1] + (gamma if neg else 0.0)) * ei ** 2
            else:
                v = v + alpha[i - 1] * ((1 + gamma ** 2) if kind == "II" else 1.0) * h0
        for j in range(1, p + 1):
            v = v + beta[j - 1] * (h[t - j] if t - j >= 0 else h0)
        h[t] = v
    ft = 0.5 * (np.log(h) + e ** 2 / h)
    return e, h, ft


def complex_step(kind, p, q, isym, mn, nreg, par, h0, y, x):
    """Gradient of f, its scale, and D[t, k] = dh(t)/dparam_k."""
    npar = len(par)
    grad, scale = np.zeros(npar), np.zeros(npar)
    d = np.zeros((N, npar))
    for k in range(npar):
        z = np.array(par, dtype=np.complex128)
        z[k] += 1j * STEP
        _, h, ft = model(kind, p, q, isym, mn, nreg, z, h0, y, x)
        dft = ft.imag / STEP
        grad[k] = dft.sum()
        scale[k] = np.abs(dft).sum()
        d[:, k] = h.imag / STEP
    return grad, scale, d


def information(p, q, isym, mn, nreg, e, h, d, x):
    npar = d.shape[1]
    nvar = 1 + q + p + isym
    m = np.zeros((npar, npar))
    for t in range(N):
        w = 0.5 * e[t] ** 2 / h[t] ** 3
        m += w * np.outer(d[t], d[t]) * block_mask(npar, nvar)
        z = np.concatenate(([1.0] if mn else [], x[t, :nreg]))
        m[nvar:, nvar:] += np.outer(z, z) / h[t]
    return m


def block_mask(npar, nvar):
    mask = np.zeros((npar, npar))
    mask[:nvar, :nvar] = 1.0
    mask[nvar:, nvar:] = 1.0
    return mask


# name, kind, p, q, isym, mn, nreg, param, h0
POINTS = [
    ("I_p1q1_mean", "I", 1, 1, 0, 1, 0, [0.1, 0.2, 0.6, 0.3], 0.45),
    ("I_p1q2_asym_reg", "I", 1, 2, 1, 1, 2, [0.08, 0.15, 0.1, 0.5, -0.2, 0.25, 0.7, -0.4], 0.5),
    ("I_p2q1_asym_nomean", "I", 2, 1, 1, 0, 1, [0.12, 0.18, 0.35, 0.2, 0.15, 0.6], 0.6),
    ("I_arch2", "I", 0, 2, 0, 0, 0, [0.3, 0.25, 0.2], 0.7),
    ("II_p1q1_reg", "II", 1, 1, 1, 1, 1, [0.1, 0.2, 0.55, -0.3, 0.35, 0.75], 0.5),
    ("II_p2q2", "II", 2, 2, 1, 0, 2, [0.09, 0.1, 0.08, 0.4, 0.2, 0.2, 0.8, -0.45], 0.55),
    ("GJR_p1q1_mean", "GJR", 1, 1, 1, 1, 0, [0.1, 0.15, 0.6, 0.1, 0.28], 0.5),
    ("GJR_p2q1_reg", "GJR", 2, 1, 1, 1, 2, [0.07, 0.12, 0.3, 0.3, 0.15, 0.32, 0.78, -0.52], 0.48),
    ("GJR_p3q2_reg", "GJR", 3, 2, 1, 1, 1, [0.05, 0.1, 0.05, 0.3, 0.2, 0.1, 0.12, 0.3, 0.8], 0.4),
]


def bounds_and_constraint(kind, p, q, isym, mn, nreg, stationary):
    npar = 1 + q + p + isym + mn + nreg
    lo = np.full(npar, -1e20)
    hi = np.full(npar, 1e20)
    lo[0] = 1e-10
    for k in range(1, 1 + q + p):
        lo[k] = 1e-10
        hi[k] = 1.0 if stationary else 1e20
    if isym and kind == "GJR":
        lo[1 + q + p] = 1e-10
    row = np.zeros(npar)
    row[1:1 + q + p + isym] = 1.0
    upper = 0.999 if stationary else 1e20
    use = stationary or kind == "GJR"
    return lo, hi, row, upper, use


# name, kind, p, q, isym, mn, nreg, start, h0, stationary; h0 None: the
# mean parameters of the start and h0 come from the least-squares fit, as
# the routines make them with Qel_Garch_Est_Initial_True.
FITS = [
    ("I_p1q1_mean", "I", 1, 1, 0, 1, 0, [0.05, 0.1, 0.5, 0.2], 0.45, True),
    ("I_p1q1_asym_reg", "I", 1, 1, 1, 1, 2, [0.05, 0.1, 0.5, 0.0, 0.2, 0.5, -0.3], 0.5, True),
    ("II_p1q1_reg", "II", 1, 1, 1, 1, 2, [0.05, 0.1, 0.5, 0.0, 0.2, 0.5, -0.3], 0.5, True),
    ("GJR_p1q1_mean", "GJR", 1, 1, 1, 1, 0, [0.05, 0.1, 0.5, 0.05, 0.2], 0.5, False),
    ("GJR_p1q2_reg_ls", "GJR", 1, 2, 1, 1, 2, [0.05, 0.1, 0.05, 0.5, 0.05, 0.0, 0.0, 0.0], None, True),
    ("II_p2q1_mean_ls", "II", 2, 1, 1, 1, 0, [0.05, 0.1, 0.3, 0.2, 0.0, 0.0], None, True),
]


# mn, nreg, npar of the models whose starting values are checked.
START = [(1, 2, 7), (0, 1, 5), (1, 0, 5), (0, 0, 4)]


def least_squares_start(y, x, mn, nreg, npar):
    z = np.column_stack(([np.ones(N)] if mn else []) + [x[:, k] for k in range(nreg)]) if mn + nreg else None
    coef = np.linalg.lstsq(z, y, rcond=None)[0] if z is not None else np.zeros(0)
    r = y - (z @ coef if z is not None else 0.0)
    return coef, float(np.mean(r[:npar] ** 2))


def fit(kind, p, q, isym, mn, nreg, start, h0, stationary, y, x):
    lo, hi, row, upper, use = bounds_and_constraint(kind, p, q, isym, mn, nreg, stationary)

    def f(par):
        return model(kind, p, q, isym, mn, nreg, np.asarray(par), h0, y, x)[2].sum()

    def g(par):
        return complex_step(kind, p, q, isym, mn, nreg, np.asarray(par), h0, y, x)[0]

    cons = [LinearConstraint(row.reshape(1, -1), 1e-10, upper)] if use else []
    res = minimize(f, np.array(start), jac=g, method="SLSQP", bounds=Bounds(lo, hi), constraints=cons,
                   options={"ftol": 1e-14, "maxiter": 1000})
    assert res.success, res.message
    return res.x, -res.fun


def arr(v):
    return "{" + ", ".join(repr(float(a)) for a in v) + "}"


def main():
    y, x = data()
    out = []
    out.append("// Reference values of the GARCH-type regression models: a direct numpy\n"
               "// evaluation of the residuals, conditional variances and log-likelihood,\n"
               "// gradients and derivatives of h by the complex step, the information\n"
               "// matrix and standard errors from them, and maximum-likelihood fits by\n"
               "// scipy.optimize.minimize(method='SLSQP').  Generated by\n"
               "// tools/gen_garch_reference.py; do not edit by hand.\n")
    out.append("#pragma once\n\nnamespace qel::reference::garch {\n")
    out.append(f"inline constexpr int kNum = {N};\n")
    out.append(f"inline constexpr double kY[] = {arr(y)};\n")
    out.append("// Two regressors, row-major (stride 2).\n")
    out.append(f"inline constexpr double kX[] = {arr(x.reshape(-1))};\n\n")
    out.append("""struct LikelihoodCase {
  const char *name;
  int kind;  // 0 type I, 1 type II, 2 GJR
  int p, q, isym, mn, nreg, npar;
  double param[10];
  double h0;
  double loglik;
  const double *resid;
  const double *condvar;
  double score[10];
  double score_scale[10];
  double se[10];
};

""")
    rows = []
    for name, kind, p, q, isym, mn, nreg, par, h0 in POINTS:
        par = np.array(par, dtype=float)
        e, h, ft = model(kind, p, q, isym, mn, nreg, par, h0, y, x)
        grad, scale, d = complex_step(kind, p, q, isym, mn, nreg, par, h0, y, x)
        m = information(p, q, isym, mn, nreg, e, h, d, x)
        se = np.sqrt(np.diag(np.linalg.inv(m)))
        out.append(f"inline constexpr double kResid_{name}[] = {arr(e)};\n")
        out.append(f"inline constexpr double kCondvar_{name}[] = {arr(h)};\n")
        rows.append(f'    {{"{name}", {KINDS[kind]}, {p}, {q}, {isym}, {mn}, {nreg}, {len(par)}, {arr(par)}, {h0!r},\n'
                    f'     {-ft.sum()!r}, kResid_{name}, kCondvar_{name},\n'
                    f'     {arr(grad)},\n     {arr(scale)},\n     {arr(se)}}},\n')
    out.append("\ninline constexpr LikelihoodCase kLikelihoodCases[] = {\n" + "".join(rows) + "};\n\n")

    out.append("""struct FitCase {
  const char *name;
  int kind;
  int p, q, isym, mn, nreg, npar;
  double start[10];
  double h0;
  bool stationary;
  bool estimate_start;  // start and h0 from least squares (the routine's own)
  double estimate[10];
  double loglik;
};

""")
    rows = []
    for name, kind, p, q, isym, mn, nreg, start, h0, stationary in FITS:
        estimate_start = h0 is None
        if estimate_start:
            coef, h0 = least_squares_start(y, x, mn, nreg, len(start))
            start = list(start[:len(start) - mn - nreg]) + list(coef)
        est, ll = fit(kind, p, q, isym, mn, nreg, start, h0, stationary, y, x)
        rows.append(f'    {{"{name}", {KINDS[kind]}, {p}, {q}, {isym}, {mn}, {nreg}, {len(start)}, {arr(start)}, '
                    f'{h0!r}, {"true" if stationary else "false"}, {"true" if estimate_start else "false"},\n     {arr(est)}, {ll!r}}},\n')
    out.append("inline constexpr FitCase kFitCases[] = {\n" + "".join(rows) + "};\n\n")
    out.append("""// Starting values: least squares of y on (1 when mn = 1, the first nreg
// regressors) by numpy.linalg.lstsq, and h0 the mean square of the
// residuals (of y itself when there is no mean parameter) over the first
// npar observations.
struct StartCase {
  int mn, nreg, npar;
  double coef[3];
  double h0;
};

""")
    rows = []
    for mn, nreg, npar in START:
        coef, h0 = least_squares_start(y, x, mn, nreg, npar)
        rows.append(f"    {{{mn}, {nreg}, {npar}, {arr(coef) if len(coef) else '{}'}, {h0!r}}},\n")
    out.append("inline constexpr StartCase kStartCases[] = {\n" + "".join(rows) + "};\n\n")
    out.append("}  // namespace qel::reference::garch\n")
    with open(OUT, "w") as fh:
        fh.write("".join(out))


if __name__ == "__main__":
    main()
