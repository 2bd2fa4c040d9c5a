#!/usr/bin/python3
# Needs python3-numpy and python3-scipy (scripts/deps.sh --generators);
# run with /usr/bin/python3.
"""Reference solutions of small quadratic and feasibility problems for the
active-set QP core (optim).

Each QP minimises c'x + 1/2 ||R x||^2 subject to bounds on x and on the rows
of A.  scipy's minimize(method="trust-constr") solves it; the constraints
within 1e-6 of a bound at its answer form the active set, on which the
equality-constrained KKT system is solved exactly in numpy (x and the
multipliers lambda with c + R'R x = sum lambda_j a_j: lambda >= 0 at a lower
bound, <= 0 at an upper one).  The script checks that the KKT point is
feasible, that its multipliers have the right signs and that it agrees
with trust-constr to 1e-3 (its interior-point answer stays that far off
an active bound; the exact KKT point with feasibility and multiplier signs
checked is the optimum of the convex problem).

For the infeasible feasibility problems, scipy's linprog gives the least
sum of violations of the bounds and rows (the phase-1 objective with unit
weights).

Usage: /usr/bin/python3 tools/gen_qp_active_set_reference.py
       writes optim/tests/qp_active_set_reference.h.
"""
import numpy as np
import scipy
from scipy.optimize import Bounds, LinearConstraint, linprog, minimize

TABLE = "optim/tests/qp_active_set_reference.h"
INF = 1e20
R3 = [[2.0, 0.5, -0.3], [0.0, 1.5, 0.4], [0.0, 0.0, 1.0]]
C3 = [-3.0, -2.0, 1.5]

# name, R, c, x lower, x upper, A rows, row lower, row upper
QPS = [
    ("bounds only", R3, C3, [0.0, 0.0, -1.0], [0.2, 2.0, 1.0], [], [], []),
    ("equality row", R3, C3, [-10.0] * 3, [10.0] * 3, [[1.0, 1.0, 1.0]], [0.5], [0.5]),
    ("inequality rows", R3, C3, [-10.0, -10.0, -1.0], [10.0] * 3,
     [[1.0, 1.0, 1.0], [1.0, -1.0, 0.0]], [-INF, -0.3], [0.2, INF]),
    ("rows and bounds", R3, [2.0, -4.0, 2.0], [-0.5, -10.0, -0.25], [10.0, 1.0, 10.0],
     [[1.0, 2.0, -1.0], [0.0, 1.0, 1.0]], [-1.0, 0.0], [1.5, 0.6]),
]

# Infeasible feasibility problems: x lower, x upper, rows, row lower, row upper.
INFEASIBLE = [
    ("row beyond the box", [0.0] * 3, [1.0] * 3, [[1.0, 1.0, 1.0], [1.0, -1.0, 0.0]], [4.0, 0.5], [INF, INF]),
    ("two rows apart", [-5.0] * 3, [5.0] * 3, [[1.0, 1.0, 0.0], [1.0, 1.0, 0.0]], [-INF, 2.0], [1.0, INF]),
]


def all_rows(xl, xu, A, al, au):
    """The bounds as unit rows, then the rows of A, with their lower and upper bounds."""
    rows, lows, ups = list(np.eye(len(xl))), list(xl), list(xu)
    for i, a in enumerate(A):
        rows.append(np.array(a))
        lows.append(al[i])
        ups.append(au[i])
    return rows, lows, ups


def solve_qp(R, c, xl, xu, A, al, au):
    R, c = np.array(R), np.array(c)
    H = R.T @ R
    n = len(c)
    cons = []
    if A:
        lo = [v if v > -INF else -np.inf for v in al]
        up = [v if v < INF else np.inf for v in au]
        cons.append(LinearConstraint(np.array(A), lo, up))
    res = minimize(lambda x: c @ x + 0.5 * x @ H @ x, np.zeros(n), jac=lambda x: c + H @ x,
                   hess=lambda x: H, method="trust-constr", constraints=cons,
                   bounds=Bounds(xl, xu), options={"gtol": 1e-12, "xtol": 1e-14, "maxiter": 5000})
    xt = res.x
    # Active set: rows of the full constraint matrix (bounds first).
    rows, lows, ups = all_rows(xl, xu, A, al, au)
    active = []
    for j, a in enumerate(rows):
        v = a @ xt
        if lows[j] > -INF and abs(v - lows[j]) < 1e-3:
            active.append((j, lows[j], 1 if lows[j] != ups[j] else 3))
        elif ups[j] < INF and abs(v - ups[j]) < 1e-3:
            active.append((j, ups[j], 2))
    m = len(active)
    K = np.zeros((n + m, n + m))
    rhs = np.zeros(n + m)
    K[:n, :n] = H
    rhs[:n] = -c
    for k, (j, b, _) in enumerate(active):
        K[:n, n + k] = -rows[j]
        K[n + k, :n] = rows[j]
        rhs[n + k] = b
    sol = np.linalg.solve(K, rhs)
    x, lam = sol[:n], sol[n:]
    assert np.max(np.abs(x - xt)) < 1e-3, (x, xt)
    g = c + H @ x
    assert np.max(np.abs(g - sum(lam[k] * rows[j] for k, (j, _, _) in enumerate(active)))) < 1e-12 if m else True
    for k, (j, _, s) in enumerate(active):
        assert (s == 1 and lam[k] >= 0) or (s == 2 and lam[k] <= 0) or s == 3
    for j, a in enumerate(rows):
        v = a @ x
        assert v >= lows[j] - 1e-12 and v <= ups[j] + 1e-12
    lam_full = np.zeros(len(rows))
    state = np.zeros(len(rows), dtype=int)
    for k, (j, _, s) in enumerate(active):
        lam_full[j] = lam[k]
        state[j] = s
    return x, c @ x + 0.5 * x @ H @ x, lam_full, state


def least_infeasibility(xl, xu, A, al, au):
    # Variables x (n) and one violation per finite bound side; minimise their sum.
    n = len(xl)
    rows, lows, ups = all_rows(xl, xu, A, al, au)
    sides = []
    for j in range(len(rows)):
        if lows[j] > -INF:
            sides.append((j, -1, -lows[j]))  # -a x - s <= -l
        if ups[j] < INF:
            sides.append((j, 1, ups[j]))     # a x - s <= u
    ns = len(sides)
    Aub = np.zeros((ns, n + ns))
    bub = np.zeros(ns)
    for k, (j, sg, b) in enumerate(sides):
        Aub[k, :n] = sg * rows[j]
        Aub[k, n + k] = -1.0
        bub[k] = b
    cost = np.concatenate([np.zeros(n), np.ones(ns)])
    res = linprog(cost, A_ub=Aub, b_ub=bub, bounds=[(None, None)] * n + [(0, None)] * ns, method="highs")
    assert res.status == 0
    return res.fun


def fmt(v):
    return repr(float(v))


def arr(vals, width):
    vals = list(vals) + [0.0] * (width - len(vals))
    return "{" + ", ".join(fmt(v) for v in vals) + "}"


def iarr(vals, width):
    vals = list(vals) + [0] * (width - len(vals))
    return "{" + ", ".join(str(int(v)) for v in vals) + "}"


def main():
    out = [f"// Generated by tools/gen_qp_active_set_reference.py (scipy {scipy.__version__} trust-constr",
           f"// and linprog, KKT systems solved in numpy {np.__version__}).  Do not edit.",
           "#pragma once", "", "namespace qel::reference {", "",
           "// min c'x + 1/2 ||R x||^2 over lower <= (x, A x) <= upper (1e20: none), n = 3,",
           "// at most two rows of A; its solution, value, multipliers of the bounds then",
           "// the rows (>= 0 at a lower bound) and the active states (1 lower, 2 upper,",
           "// 3 equality).",
           "struct QpReference {", "  const char *name;", "  double r[9];", "  double c[3];", "  int nclin;",
           "  double a[6];", "  double lower[5];", "  double upper[5];", "  double x[3];", "  double objective;",
           "  double lambda[5];", "  int state[5];", "};", "", "inline constexpr QpReference kQpReferences[] = {"]
    for name, R, c, xl, xu, A, al, au in QPS:
        x, f, lam, st = solve_qp(R, c, xl, xu, A, al, au)
        m = len(A)
        out.append(f'    {{"{name}", {arr(np.array(R).ravel(), 9)}, {arr(c, 3)}, {m}, '
                   f'{arr(np.array(A).ravel() if m else [], 6)}, {arr(list(xl) + list(al), 5)}, '
                   f'{arr(list(xu) + list(au), 5)}, {arr(x, 3)}, {fmt(f)}, {arr(lam, 5)}, {iarr(st, 5)}}},')
    out += ["};", "",
            "// Bounds and rows with no common point, and the least sum of violations.",
            "struct InfeasibleReference {", "  const char *name;", "  int nclin;", "  double a[6];",
            "  double lower[5];", "  double upper[5];", "  double least_sum;", "};", "",
            "inline constexpr InfeasibleReference kInfeasibleReferences[] = {"]
    for name, xl, xu, A, al, au in INFEASIBLE:
        s = least_infeasibility(xl, xu, A, al, au)
        out.append(f'    {{"{name}", {len(A)}, {arr(np.array(A).ravel(), 6)}, {arr(list(xl) + list(al), 5)}, '
                   f'{arr(list(xu) + list(au), 5)}, {fmt(s)}}},')
    out += ["};", "", "}  // namespace qel::reference", ""]
    with open(TABLE, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
