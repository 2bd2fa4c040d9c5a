#!/usr/bin/python3
# Needs python3-mpmath, python3-numpy and python3-scipy
# (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values of the SQP solver (optim).

Hock-Schittkowski test problems 6, 21, 35, 43, 71 and 76 (Hock and
Schittkowski, Test Examples for Nonlinear Programming Codes, 1981): their
standard starts, bounds, linear constraints and published minima (point and
value; where the minimum has a closed form it is evaluated with mpmath:
HS35 (4/3, 7/9, 4/9) with value 1/9, HS76 (3/11, 23/11, 0, 6/11) with value
-103/22), and, as a second opinion, the point and value scipy's SLSQP
reaches from the same start.

Usage: /usr/bin/python3 tools/gen_sqp_solver_reference.py
       writes optim/tests/sqp_solver_reference.h.
"""
import os

import mpmath
import numpy as np
import scipy
from mpmath import mp, mpf
from scipy.optimize import minimize

mp.dps = 30
TABLE = "optim/tests/sqp_solver_reference.h"
INF = 1e20


def hs6_f(x):
    return (1 - x[0]) ** 2


def hs6_c(x):
    return np.array([10 * (x[1] - x[0] ** 2)])


def hs21_f(x):
    return 0.01 * x[0] ** 2 + x[1] ** 2 - 100


def hs35_f(x):
    return (9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] ** 2 + 2 * x[1] ** 2 + x[2] ** 2 + 2 * x[0] * x[1]
            + 2 * x[0] * x[2])


def hs43_f(x):
    return x[0] ** 2 + x[1] ** 2 + 2 * x[2] ** 2 + x[3] ** 2 - 5 * x[0] - 5 * x[1] - 21 * x[2] + 7 * x[3]


def hs43_c(x):
    a, b, d, e = x
    return np.array([8 - a * a - b * b - d * d - e * e - a + b - d + e,
                     10 - a * a - 2 * b * b - d * d - 2 * e * e + a + e,
                     5 - 2 * a * a - b * b - d * d - 2 * a + b + e])


def hs71_f(x):
    return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]


def hs71_c(x):
    return np.array([x[0] * x[1] * x[2] * x[3], x[0] ** 2 + x[1] ** 2 + x[2] ** 2 + x[3] ** 2])


def hs76_f(x):
    return (x[0] ** 2 + 0.5 * x[1] ** 2 + x[2] ** 2 + 0.5 * x[3] ** 2 - x[0] * x[2] + x[2] * x[3] - x[0]
            - 3 * x[1] + x[2] - x[3])


# name, n, start, variable bounds, linear rows with bounds, nonlinear
# constraint bounds, objective, constraints, published point and value.
PROBLEMS = [
    dict(name="HS6", n=2, start=[-1.2, 1.0], lower=[-INF, -INF], upper=[INF, INF], a=[], alow=[], aup=[],
         clow=[0.0], cup=[0.0], f=hs6_f, c=hs6_c, xmin=[1.0, 1.0], fmin=0.0),
    dict(name="HS21", n=2, start=[-1.0, -1.0], lower=[2.0, -50.0], upper=[50.0, 50.0], a=[[10.0, -1.0]],
         alow=[10.0], aup=[INF], clow=[], cup=[], f=hs21_f, c=None, xmin=[2.0, 0.0], fmin=-99.96),
    dict(name="HS35", n=3, start=[0.5, 0.5, 0.5], lower=[0.0, 0.0, 0.0], upper=[INF, INF, INF],
         a=[[1.0, 1.0, 2.0]], alow=[-INF], aup=[3.0], clow=[], cup=[], f=hs35_f, c=None,
         xmin=[mpf(4) / 3, mpf(7) / 9, mpf(4) / 9], fmin=mpf(1) / 9),
    dict(name="HS43", n=4, start=[0.0, 0.0, 0.0, 0.0], lower=[-INF] * 4, upper=[INF] * 4, a=[], alow=[], aup=[],
         clow=[0.0, 0.0, 0.0], cup=[INF, INF, INF], f=hs43_f, c=hs43_c, xmin=[0.0, 1.0, 2.0, -1.0], fmin=-44.0),
    # Published: x* = (1, 4.7429994, 3.8211503, 1.3794082), f* = 17.0140173.
    dict(name="HS71", n=4, start=[1.0, 5.0, 5.0, 1.0], lower=[1.0] * 4, upper=[5.0] * 4, a=[], alow=[], aup=[],
         clow=[25.0, 40.0], cup=[INF, 40.0], f=hs71_f, c=hs71_c, xmin=[1.0, 4.7429994, 3.8211503, 1.3794082],
         fmin=17.0140173),
    dict(name="HS76", n=4, start=[0.5, 0.5, 0.5, 0.5], lower=[0.0] * 4, upper=[INF] * 4,
         a=[[1.0, 2.0, 1.0, 1.0], [3.0, 1.0, 2.0, -1.0], [0.0, 1.0, 4.0, 0.0]], alow=[-INF, -INF, 1.5],
         aup=[5.0, 4.0, INF], clow=[], cup=[], f=hs76_f, c=None,
         xmin=[mpf(3) / 11, mpf(23) / 11, mpf(0), mpf(6) / 11], fmin=mpf(-103) / 22),
]


def slsqp(p):
    cons = []
    for row, lo, up in zip(p["a"], p["alow"], p["aup"]):
        r = np.array(row)
        if lo == up:
            cons.append(dict(type="eq", fun=lambda x, r=r, lo=lo: r @ x - lo))
            continue
        if lo > -INF:
            cons.append(dict(type="ineq", fun=lambda x, r=r, lo=lo: r @ x - lo))
        if up < INF:
            cons.append(dict(type="ineq", fun=lambda x, r=r, up=up: up - r @ x))
    for i, (lo, up) in enumerate(zip(p["clow"], p["cup"])):
        c = p["c"]
        if lo == up:
            cons.append(dict(type="eq", fun=lambda x, i=i, lo=lo: c(x)[i] - lo))
            continue
        if lo > -INF:
            cons.append(dict(type="ineq", fun=lambda x, i=i, lo=lo: c(x)[i] - lo))
        if up < INF:
            cons.append(dict(type="ineq", fun=lambda x, i=i, up=up: up - c(x)[i]))
    bounds = [(lo if lo > -INF else None, up if up < INF else None) for lo, up in zip(p["lower"], p["upper"])]
    r = minimize(p["f"], np.array(p["start"]), method="SLSQP", bounds=bounds, constraints=cons,
                 options=dict(ftol=1e-12, maxiter=500))
    assert r.success, (p["name"], r.message)
    return r.x, r.fun


def num(v):
    return repr(float(v))


def arr(vals, size):
    vals = [num(v) for v in vals] + ["0.0"] * (size - len(vals))
    return "{" + ", ".join(vals) + "}"


def main():
    out = ["// Generated by tools/gen_sqp_solver_reference.py (published Hock-Schittkowski\n"
           "// minima, mpmath %s; scipy %s SLSQP; numpy %s).  Do not edit.\n" % (
               mpmath.__version__, scipy.__version__, np.__version__),
           "#pragma once\n\nnamespace qel::reference {\n\n",
           "// A test problem of the SQP solver: start, bounds of the variables, then\n"
           "// of the linear rows (a, row stride 4), then of the nonlinear constraints;\n"
           "// the published minimum and the SLSQP result from the same start.\n"
           "struct SqpProblem {\n  const char *name;\n  int n;\n  int nclin;\n  int ncnlin;\n"
           "  double start[4];\n  double a[12];\n  double lower[10];\n  double upper[10];\n"
           "  double xmin[4];\n  double fmin;\n  double slsqp_x[4];\n  double slsqp_f;\n};\n\n",
           "inline constexpr SqpProblem kSqpProblems[] = {\n"]
    for p in PROBLEMS:
        x, f = slsqp(p)
        a = []
        for row in p["a"]:
            a += row
        lower = p["lower"] + p["alow"] + p["clow"]
        upper = p["upper"] + p["aup"] + p["cup"]
        out.append("    {\"%s\", %d, %d, %d, %s, %s,\n     %s,\n     %s,\n     %s, %s,\n     %s, %s},\n" % (
            p["name"], p["n"], len(p["a"]), len(p["clow"]), arr(p["start"], 4), arr(a, 12), arr(lower, 10),
            arr(upper, 10), arr(p["xmin"], 4), num(p["fmin"]), arr(x, 4), num(f)))
    out.append("};\n\n}  // namespace qel::reference\n")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, TABLE), "w") as fh:
        fh.write("".join(out))


if __name__ == "__main__":
    main()
