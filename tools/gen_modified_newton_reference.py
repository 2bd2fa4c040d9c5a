#!/usr/bin/python3
# Needs python3-mpmath, python3-numpy and python3-scipy
# (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values of the bound-constrained modified-Newton minimiser (optim).

1. Hock-Schittkowski test problems 1, 3, 4, 5, 38 and 45: their standard
   starts, bounds and published minima (point and value; the minimum of
   problem 5 in closed form, (1/2 - pi/3, -1/2 - pi/3) with value
   -sqrt(3)/2 - pi/3, evaluated with mpmath), and, as a second opinion,
   the point and value scipy's L-BFGS-B reaches from the same start.

2. Modified L*D*L^T factorisations of an indefinite and a nearly singular
   symmetric matrix, recomputed in numpy from the row-by-row recurrence
   (pivots raised to at least delta and to theta^2/beta2), with E = L D L^T
   - H, which must be diagonal and non-negative.

3. The fixed test directions of the derivative checks for n = 4, from
   their recurrence in mpmath at 30 digits.

Usage: /usr/bin/python3 tools/gen_modified_newton_reference.py
       writes optim/tests/modified_newton_reference.h.
"""
import os

import mpmath
import numpy as np
import scipy
from mpmath import mp, mpf
from scipy.optimize import minimize

mp.dps = 30
TABLE = "optim/tests/modified_newton_reference.h"
BIG = 1e10


def hs1(x):
    f = 100 * (x[1] - x[0] ** 2) ** 2 + (1 - x[0]) ** 2
    g = [-400 * x[0] * (x[1] - x[0] ** 2) - 2 * (1 - x[0]), 200 * (x[1] - x[0] ** 2)]
    return f, np.array(g)


def hs3(x):
    f = x[1] + 1e-5 * (x[1] - x[0]) ** 2
    return f, np.array([-2e-5 * (x[1] - x[0]), 1 + 2e-5 * (x[1] - x[0])])


def hs4(x):
    return (x[0] + 1) ** 3 / 3 + x[1], np.array([(x[0] + 1) ** 2, 1.0])


def hs5(x):
    s, c = np.sin(x[0] + x[1]), np.cos(x[0] + x[1])
    f = s + (x[0] - x[1]) ** 2 - 1.5 * x[0] + 2.5 * x[1] + 1
    return f, np.array([c + 2 * (x[0] - x[1]) - 1.5, c - 2 * (x[0] - x[1]) + 2.5])


def hs38(x):
    a, b, c, d = x
    f = (100 * (b - a * a) ** 2 + (1 - a) ** 2 + 90 * (d - c * c) ** 2 + (1 - c) ** 2
         + 10.1 * ((b - 1) ** 2 + (d - 1) ** 2) + 19.8 * (b - 1) * (d - 1))
    g = [-400 * a * (b - a * a) - 2 * (1 - a),
         200 * (b - a * a) + 20.2 * (b - 1) + 19.8 * (d - 1),
         -360 * c * (d - c * c) - 2 * (1 - c),
         180 * (d - c * c) + 20.2 * (d - 1) + 19.8 * (b - 1)]
    return f, np.array(g)


def hs45(x):
    p = np.prod(x)
    return 2 - p / 120, np.array([-p / x[i] / 120 for i in range(5)])


pi3 = mp.pi / 3
PROBLEMS = [
    # name, function, start, lower, upper, published point, published value
    ("HS1", hs1, [-2, 1], [-BIG, -1.5], [BIG, BIG], [1, 1], 0),
    ("HS3", hs3, [10, 1], [-BIG, 0], [BIG, BIG], [0, 0], 0),
    ("HS4", hs4, [1.125, 0.125], [1, 0], [BIG, BIG], [1, 0], mpf(8) / 3),
    ("HS5", hs5, [0, 0], [-1.5, -3], [4, 3], [mpf(1) / 2 - pi3, -mpf(1) / 2 - pi3], -mp.sqrt(3) / 2 - pi3),
    ("HS38", hs38, [-3, -1, -3, -1], [-10] * 4, [10] * 4, [1, 1, 1, 1], 0),
    ("HS45", hs45, [2] * 5, [0] * 5, [1, 2, 3, 4, 5], [1, 2, 3, 4, 5], 1),
]


def lbfgsb(fun, start, lower, upper):
    res = minimize(lambda x: fun(x)[0], np.array(start, float), jac=lambda x: fun(x)[1], method="L-BFGS-B",
                   bounds=list(zip(lower, upper)), options={"ftol": 1e-15, "gtol": 1e-12, "maxiter": 10000})
    return list(res.x), float(res.fun)


def modchol(h):
    """The modified factorisation, row by row, threshold eps."""
    m = h.shape[0]
    eps = 2.0 ** -53  # unit roundoff, the library's machine precision
    off = [abs(h[i, j]) for i in range(m) for j in range(i)]
    xi = max(off) if off else 0.0
    gamma = max(abs(h[j, j]) for j in range(m))
    beta2 = max(xi / m, gamma, eps)
    delta = max(eps * max(xi, gamma), eps)
    c = h.copy()
    L = np.eye(m)
    d = np.zeros(m)
    k, w = 0, 0.0
    for j in range(m):
        for i in range(j):
            L[j, i] = c[j, i] / d[i]
        dj = h[j, j] - sum(L[j, i] * c[j, i] for i in range(j))
        dn = dj
        if dj < delta:
            dn = max(abs(dj), delta)
            if dn - dj >= w:
                k, w = j + 1, dn - dj
        theta = 0.0
        for q in range(j + 1, m):
            c[q, j] = h[q, j] - sum(L[j, i] * c[q, i] for i in range(j))
            theta = max(theta, abs(c[q, j]))
        d[j] = max(dn, theta * theta / beta2)
    e = L @ np.diag(d) @ L.T - h
    return L, d, k, delta, e


MATRICES = [
    ("indefinite", np.array([[2.0, 4.0, -1.0], [4.0, 3.0, 0.5], [-1.0, 0.5, -2.0]])),
    ("nearly_singular", np.array([[1.0, 1.0, 0.0], [1.0, 1.0 + 2.0 ** -52, 1e-7], [0.0, 1e-7, 4.0]])),
    ("positive_definite", np.array([[4.0, 1.0, 0.5], [1.0, 3.0, 0.25], [0.5, 0.25, 2.0]])),
]


def directions(n):
    r = mpf("0.5726")
    p2 = [r]
    p1 = [(1 - r) ** 2]
    s1, s2 = r * r, r * (1 - r) ** 2
    for _ in range(1, n):
        r = r * r
        if r < mpf("0.1"):
            r += mpf("0.88")
        t = 1 - r
        p1.append(t * t)
        p2.append(r)
        s1 += r * r
        s2 += r * t * t
    c = s1 / s2
    w = 1 / (1 + c)
    return [(p2[i] - c * p1[i]) * w for i in range(n)], p2


def num(v):
    return repr(float(v))


def arr(vals):
    return "{" + ", ".join(num(v) for v in vals) + "}"


def main():
    out = []
    out.append("// Generated by tools/gen_modified_newton_reference.py (published Hock-Schittkowski\n"
               f"// minima, mpmath {mpmath.__version__}; scipy {scipy.__version__} L-BFGS-B; numpy "
               f"{np.__version__}).  Do not edit.\n")
    out.append("#pragma once\n\nnamespace qel::reference {\n\n")
    out.append("// A bound-constrained test problem: start, bounds, published minimum and\n"
               "// the L-BFGS-B result from the same start.\n"
               "struct HsProblem {\n  const char *name;\n  int n;\n  double start[5];\n  double lower[5];\n"
               "  double upper[5];\n  double xmin[5];\n  double fmin;\n  double lbfgsb_x[5];\n"
               "  double lbfgsb_f;\n};\n\n")
    out.append("inline constexpr HsProblem kHsProblems[] = {\n")
    for name, fun, start, lo, up, xs, fs in PROBLEMS:
        lx, lf = lbfgsb(fun, start, lo, up)
        out.append(f"    {{\"{name}\", {len(start)}, {arr(start)}, {arr(lo)}, {arr(up)}, {arr(xs)}, {num(fs)},\n"
                   f"     {arr(lx)}, {num(lf)}}},\n")
    out.append("};\n\n")
    out.append("// A modified factorisation recomputed in numpy: H (row-major 3 x 3), the\n"
               "// unit lower factor L (row-major), D, the most modified pivot k, delta\n"
               "// and the diagonal of E = L D L^T - H.\n"
               "struct ModcholCase {\n  const char *name;\n  double h[9];\n  double l[9];\n  double d[3];\n"
               "  int k;\n  double delta;\n  double e[3];\n};\n\n")
    out.append("inline constexpr ModcholCase kModcholCases[] = {\n")
    for name, h in MATRICES:
        L, d, k, delta, e = modchol(h)
        off = max(abs(e[i, j]) for i in range(3) for j in range(3) if i != j)
        assert off < 1e-12 * max(1.0, abs(h).max()), name
        assert all(e[i, i] >= -1e-12 for i in range(3)), name
        out.append(f"    {{\"{name}\", {arr(h.ravel())}, {arr(L.ravel())}, {arr(d)}, {k}, {num(delta)}, "
                   f"{arr(np.diag(e))}}},\n")
    out.append("};\n\n")
    p1, p2 = directions(4)
    out.append("// The test directions of the derivative checks for n = 4.\n")
    out.append(f"inline constexpr double kCheckDirection1[4] = {arr(p1)};\n")
    out.append(f"inline constexpr double kCheckDirection2[4] = {arr(p2)};\n\n")
    out.append("}  // namespace qel::reference\n")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, TABLE), "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
