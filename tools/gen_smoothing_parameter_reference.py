#!/usr/bin/python3
"""Reference values for the choice of the smoothing parameter rho of the
natural cubic smoothing spline.

Every criterion is computed from the dense hat matrix
A = (W + lam K)^-1 W, K = Q R^-1 Q' (Green and Silverman's Q, R
formulation), in 30-digit arithmetic (mpmath), with
lam = rho * e^3 / (2 * wbar^2), e the mean spacing of x and
wbar^2 = mean(1/w):

  CV(rho)  = sum w_i ((y_i - f_i)/(1 - A_ii))^2 / sum w_i
  GCV(rho) = n^2 sum w_i (y_i - f_i)^2 / (sum w_i (n - trace A)^2)
  df(rho)  = trace A (the sum of the leverages)

The minimum of CV or GCV on [0, u] is located by brute force on a grid of
rho and refined by golden-section search on the grid cells beside the best
grid point; the grid is checked to hold one local minimum.  The rho giving
a required trace is found by mpmath's bisection-safe root finder; the fit
and the leverages there come from the same dense solve.  The fit at a
given rho is checked against scipy's make_smoothing_spline.

Writes nonparam/g10/tests/smoothing_parameter_reference.h.
"""
import os
import sys

import mpmath as mp
import numpy as np
from scipy.interpolate import make_smoothing_spline

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smoothing_spline_dense import penalty_matrices  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "nonparam", "g10", "tests",
                   "smoothing_parameter_reference.h")
mp.mp.dps = 30


class Data:
    def __init__(self, name, x, y, w, weighted):
        self.name, self.weighted = name, weighted
        self.x = np.asarray(x, float)
        self.y = np.asarray(y, float)
        self.w = np.asarray(w, float)
        n = self.n = len(self.x)
        X = [mp.mpf(float(v)) for v in self.x]
        Q, R = penalty_matrices(self.x)
        self.K = Q * mp.inverse(R) * Q.T
        self.W = mp.diag([mp.mpf(float(v)) for v in self.w])
        self.Y = mp.matrix([mp.mpf(float(v)) for v in self.y])
        e = (X[-1] - X[0]) / (n - 1)
        wbar2 = sum(1 / mp.mpf(float(v)) for v in self.w) / n
        self.scale = e ** 3 / (2 * wbar2)

    def fit(self, rho):
        A = mp.inverse(self.W + rho * self.scale * self.K) * self.W
        return A, A * self.Y

    def criteria(self, rho):
        A, f = self.fit(rho)
        n = self.n
        w = [mp.mpf(float(v)) for v in self.w]
        S = sum(w)
        res = [self.Y[i] - f[i] for i in range(n)]
        tr = sum(A[i, i] for i in range(n))
        cv = sum(w[i] * (res[i] / (1 - A[i, i])) ** 2 for i in range(n)) / S
        gcv = n * n * sum(w[i] * res[i] ** 2 for i in range(n)) / (S * (n - tr) ** 2)
        return cv, gcv, tr


def golden(fn, lo, hi, tol):
    g = (mp.sqrt(5) - 1) / 2
    c, d = hi - g * (hi - lo), lo + g * (hi - lo)
    fc, fd = fn(c), fn(d)
    while hi - lo > tol:
        if fc < fd:
            hi, d, fd = d, c, fc
            c = hi - g * (hi - lo)
            fc = fn(c)
        else:
            lo, c, fc = c, d, fd
            d = lo + g * (hi - lo)
            fd = fn(d)
    return (lo + hi) / 2


def minimum(data, method, u, points=161):
    """The minimum of CV (method 0) or GCV (1) on (0, u]."""
    fn = lambda r: data.criteria(r)[method]
    # rho = 0 interpolates, where the deleted residuals are 0/0.
    grid = [mp.mpf(u) * k / (points - 1) for k in range(1, points)]
    points -= 1
    values = [fn(r) for r in grid]
    best = min(range(points), key=lambda k: values[k])
    interior_minima = [k for k in range(1, points - 1) if values[k] <= values[k - 1] and values[k] <= values[k + 1]]
    assert len(interior_minima) <= 1, (data.name, interior_minima)
    if best == points - 1:  # decreasing to u
        return float(grid[best]), float(values[best]), float(values[best])
    lo, hi = grid[max(best - 1, 0)], grid[best + 1]
    rho = golden(fn, lo, hi, mp.mpf(10) ** -20)
    value = fn(rho)
    assert value <= values[best]
    return float(rho), float(value), float(values[best])


def df_root(data, crit):
    def fn(r):
        A = data.fit(r)[0]
        return sum(A[i, i] for i in range(data.n)) - crit

    # The trace falls from n at rho = 0 as rho grows: bracket by doubling
    # and halving, then the Illinois variant of regula falsi.
    hi = mp.mpf(1)
    while fn(hi) > 0:
        hi *= 2
    lo = hi / 2
    while fn(lo) < 0:
        lo /= 2
    rho = mp.findroot(fn, (lo, hi), solver="illinois", tol=mp.mpf(10) ** -40)
    A, f = data.fit(rho)
    # The derivatives in rho, from d/dlam (W + lam K)^-1 W = -(W + lam K)^-1 K A.
    MK = mp.inverse(data.W + rho * data.scale * data.K) * data.K
    df = -data.scale * (MK * f)
    dA = -data.scale * (MK * A)
    n = data.n
    return (float(rho), [float(f[i]) for i in range(n)], [float(A[i, i]) for i in range(n)],
            [float(df[i]) for i in range(n)], [float(dA[i, i]) for i in range(n)])


def check_against_scipy(data, rho):
    lam = float(rho * data.scale)
    A, f = data.fit(mp.mpf(rho))
    spl = make_smoothing_spline(data.x, data.y, w=data.w, lam=lam)
    assert np.allclose(spl(data.x), [float(v) for v in f], rtol=0, atol=1e-9 * (1 + np.abs(data.y).max())), data.name


rng = np.random.default_rng(20261215)
xs = np.sort(rng.uniform(0, 10, 25))
ys = np.sin(xs) + 0.3 * rng.standard_normal(25)
ws = rng.uniform(0.5, 3, 25)
xe = np.linspace(0.0, 1.0, 40)
ye = np.exp(xe) * np.cos(6 * xe) + 0.1 * rng.standard_normal(40)

DATA = [
    Data("uneven x, unweighted", xs, ys, np.ones(25), False),
    Data("uneven x, weighted", xs, ys, ws, True),
    Data("even x, unweighted", xe, ye, np.ones(40), False),
]
for d in DATA:
    check_against_scipy(d, 2.0)

# (data, method 0 CV / 1 GCV, u)
MINIMA = []
for d, method, u in [(0, 0, 10.0), (0, 1, 10.0), (1, 0, 10.0), (1, 1, 10.0),
                     (2, 0, 60.0), (2, 1, 60.0), (1, 1, 3.0)]:
    rho, value, grid_min = minimum(DATA[d], method, u)
    MINIMA.append((d, method, u, rho, value, grid_min))

# (data, required trace)
TARGETS = []
for d, crit in [(0, 8.0), (1, 12.5), (2, 6.0), (0, 24.5)]:
    TARGETS.append((d, crit) + df_root(DATA[d], crit))


def arr(v):
    return "{" + ", ".join(repr(float(t)) for t in v) + "}"


with open(OUT, "w") as out:
    out.write("// Reference values for the choice of the smoothing parameter: the minima\n"
              "// of the cross-validation criteria on [0, u], from a brute-force grid of rho\n"
              "// refined by golden sections, and the rho giving a required sum of the\n"
              "// leverages, with the fit there; every criterion from the dense hat matrix\n"
              "// in 30-digit arithmetic (mpmath, numpy; fits checked against scipy).\n"
              "// Generated by tools/gen_smoothing_parameter_reference.py; do not edit by hand.\n"
              "#pragma once\n\nnamespace qel::reference::smoothing_parameter {\n\n"
              "struct Data {\n  const char *name;\n  int n;\n  const double *x, *y, *w;  // w null: unweighted\n"
              "  const double *w_values;  // the weights, all 1 when unweighted\n};\n\n"
              "// The minimum of CV (method 0) or GCV (1) on [0, u]: rho, the criterion\n"
              "// there and the least criterion on the grid (rho = u when it decreases\n"
              "// all the way to u).\n"
              "struct Minimum {\n  int data, method;\n  double u, rho, crit, grid_min;\n};\n\n"
              "// The rho at which the sum of the leverages is crit, the fit and the\n"
              "// leverages there and their derivatives in rho.\n"
              "struct Target {\n  int data;\n  double crit, rho;\n"
              "  const double *yhat, *leverage, *dyhat_drho, *dleverage_drho;\n};\n\n")
    for k, d in enumerate(DATA):
        out.write(f"inline constexpr double kX{k}[] = {arr(d.x)};\n")
        out.write(f"inline constexpr double kY{k}[] = {arr(d.y)};\n")
        out.write(f"inline constexpr double kW{k}[] = {arr(d.w)};\n")
    for k, (d, crit, rho, f, lev, df, dlev) in enumerate(TARGETS):
        out.write(f"inline constexpr double kTargetF{k}[] = {arr(f)};\n")
        out.write(f"inline constexpr double kTargetH{k}[] = {arr(lev)};\n")
        out.write(f"inline constexpr double kTargetDF{k}[] = {arr(df)};\n")
        out.write(f"inline constexpr double kTargetDH{k}[] = {arr(dlev)};\n")
    out.write("\ninline constexpr Data kData[] = {\n")
    for k, d in enumerate(DATA):
        wn = f"kW{k}" if d.weighted else "nullptr"
        out.write(f"    {{\"{d.name}\", {d.n}, kX{k}, kY{k}, {wn}, kW{k}}},\n")
    out.write("};\n\ninline constexpr Minimum kMinima[] = {\n")
    for d, method, u, rho, value, grid_min in MINIMA:
        out.write(f"    {{{d}, {method}, {u!r}, {rho!r}, {value!r}, {grid_min!r}}},\n")
    out.write("};\n\ninline constexpr Target kTargets[] = {\n")
    for k, (d, crit, rho, f, lev, df, dlev) in enumerate(TARGETS):
        out.write(f"    {{{d}, {crit!r}, {rho!r}, kTargetF{k}, kTargetH{k}, kTargetDF{k}, kTargetDH{k}}},\n")
    out.write("};\n\n}  // namespace qel::reference::smoothing_parameter\n")
