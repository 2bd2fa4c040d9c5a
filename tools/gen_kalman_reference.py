#!/usr/bin/python3
# Needs python3-numpy (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of the square root Kalman filters and the Hessenberg
reductions, from a plain Kalman filter written in numpy.

Covariance form: for P = S S', process noise covariance Qc = Q Q' and
measurement noise covariance Rc = R R', one step gives
  H = C P C' + Rc,  K = A P C' H^-1,  P_next = A P A' + B Qc B' - K H K'.
The steps run on a time-invariant system and on one whose A changes at
every step, each for a general (A, C) and for one in lower observer
Hessenberg form (C(i, j) = 0 for j > i, A(i, j) = 0 for j > i + p).

Information form: with P = (T'T)^-1, Qc = (Qi'Qi)^-1, Rc = (Ri'Ri)^-1 and
the noise mean wbar, one step predicts xbar = A x + B wbar, Pbar = A P A' +
B Qc B' and updates with the measurement y:
  P_new = (Pbar^-1 + C' Rc^-1 C)^-1,  x_new = P_new (Pbar^-1 xbar + C' Rc^-1 y).
The table holds P_new^-1 (compared with T'T) and x_new; the general
system and one with (A^-1, A^-1 B) in upper controller Hessenberg form
((A^-1 B)(i, j) = 0 for i > j, A^-1(i, j) = 0 for i > j + m).

Hessenberg reductions: the power sums of the eigenvalues of A (numpy
eigvals) and the Markov parameters C A^k B, both invariant under an
orthogonal change of state coordinates.

Writes timeseries/state_space/tests/kalman_reference.h.

Run: /usr/bin/python3 tools/gen_kalman_reference.py
"""
import os

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "state_space", "tests", "kalman_reference.h")
STEPS = 3


def arr(a):
    return "{" + ", ".join(repr(float(v)) for v in np.asarray(a).ravel()) + "}"


def lower_factor(rng, k, scale=1.0):
    m = np.tril(rng.uniform(-0.5, 0.5, (k, k)))
    m[np.diag_indices(k)] = scale * rng.uniform(0.6, 1.4, k)
    return m


def upper_factor(rng, k, scale=1.0):
    return lower_factor(rng, k, scale).T.copy()


def covariance_case(name, rng, n, m, p, varying, observer):
    def draw_a():
        a = rng.uniform(-0.6, 0.6, (n, n))
        if observer:
            for i in range(n):
                for j in range(n):
                    if j > i + p:
                        a[i, j] = 0.0
        return a

    c = rng.uniform(-1.0, 1.0, (p, n))
    if observer:
        for i in range(p):
            for j in range(n):
                if j > i:
                    c[i, j] = 0.0
    b = rng.uniform(-1.0, 1.0, (n, m))
    q = lower_factor(rng, m, 0.5)
    r = lower_factor(rng, p, 0.7)
    s = lower_factor(rng, n)
    a_fixed = draw_a()
    steps = []
    pc = s @ s.T
    for _ in range(STEPS):
        a = draw_a() if varying else a_fixed
        h = c @ pc @ c.T + r @ r.T
        k = a @ pc @ c.T @ np.linalg.inv(h)
        pn = a @ pc @ a.T + b @ q @ q.T @ b.T - k @ h @ k.T
        steps.append((a, pn, k, h))
        pc = pn
    out = [f"inline constexpr CovarianceCase {name} = {{"]
    out.append(f"    {n}, {m}, {p}, {arr(s)}, {arr(b)}, {arr(q)}, {arr(c)}, {arr(r)},")
    out.append("    {" + ", ".join(
        "{" + f"{arr(a)}, {arr(pn)}, {arr(k)}, {arr(h)}" + "}" for a, pn, k, h in steps) + "}};")
    return "\n".join(out)


def information_case(name, rng, n, m, p, varying, controller):
    def draw():
        ainv = rng.uniform(-0.8, 0.8, (n, n)) + 1.5 * np.eye(n)
        aib = rng.uniform(-1.0, 1.0, (n, m))
        if controller:
            for i in range(n):
                for j in range(n):
                    if i > j + m:
                        ainv[i, j] = 0.0
                for j in range(m):
                    if i > j:
                        aib[i, j] = 0.0
        return ainv, aib

    c = rng.uniform(-1.0, 1.0, (p, n))
    qi = upper_factor(rng, m, 1.5)
    ri = upper_factor(rng, p, 1.3)
    t = upper_factor(rng, n, 1.2)
    x = rng.uniform(-1.0, 1.0, n)
    wbar = rng.uniform(-0.5, 0.5, m)
    fixed = draw()
    qc = np.linalg.inv(qi.T @ qi)
    rc = np.linalg.inv(ri.T @ ri)
    pc = np.linalg.inv(t.T @ t)
    steps = []
    for _ in range(STEPS):
        ainv, aib = draw() if varying else fixed
        a = np.linalg.inv(ainv)
        b = a @ aib
        y = rng.uniform(-2.0, 2.0, p)
        xbar = a @ x + b @ wbar
        pbar = a @ pc @ a.T + b @ qc @ b.T
        info = np.linalg.inv(pbar) + c.T @ np.linalg.inv(rc) @ c
        pn = np.linalg.inv(info)
        xn = pn @ (np.linalg.inv(pbar) @ xbar + c.T @ np.linalg.inv(rc) @ y)
        steps.append((ainv, aib, b, ri @ y, info, xn))
        pc, x = pn, xn
    out = [f"inline constexpr InformationCase {name} = {{"]
    x0 = steps and None
    out.append(f"    {n}, {m}, {p}, {arr(t)}, {arr(qi)}, {arr(c)}, {arr(ri)}, {arr(wbar)},")
    return out, steps


def information_text(name, rng, n, m, p, varying, controller):
    state = rng.bit_generator.state
    out, steps = information_case(name, rng, n, m, p, varying, controller)
    # Replay the draws to recover the initial state estimate.
    rng2 = np.random.default_rng()
    rng2.bit_generator.state = state
    rng2.uniform(-1.0, 1.0, (p, n))
    upper_factor(rng2, m, 1.5)
    upper_factor(rng2, p, 1.3)
    upper_factor(rng2, n, 1.2)
    x0 = rng2.uniform(-1.0, 1.0, n)
    out.append(f"    {arr(x0)},")
    out.append("    {" + ", ".join(
        "{" + f"{arr(ainv)}, {arr(aib)}, {arr(b)}, {arr(ry)}, {arr(info)}, {arr(xn)}" + "}"
        for ainv, aib, b, ry, info, xn in steps) + "}};")
    return "\n".join(out)


def hessenberg_case(name, rng, n, m, p):
    a = rng.uniform(-1.0, 1.0, (n, n))
    b = rng.uniform(-1.0, 1.0, (n, m))
    c = rng.uniform(-1.0, 1.0, (p, n))
    lam = np.linalg.eigvals(a)
    sums = [float(np.real(np.sum(lam ** k))) for k in range(1, n + 1)]
    markov = [c @ np.linalg.matrix_power(a, k) @ b for k in range(n)]
    return (f"inline constexpr HessenbergCase {name} = {{{n}, {m}, {p}, {arr(a)}, {arr(b)}, {arr(c)}, "
            f"{arr(sums)}, {arr(np.array(markov))}}};")


def main():
    rng = np.random.default_rng(83114)
    parts = [
        covariance_case("kCovInvariant", rng, 3, 2, 2, False, False),
        covariance_case("kCovVarying", rng, 4, 1, 2, True, False),
        covariance_case("kCovObserver", rng, 5, 2, 2, True, True),
        covariance_case("kCovObserverWide", rng, 3, 4, 1, False, True),
        information_text("kInfoInvariant", rng, 3, 2, 2, False, False),
        information_text("kInfoVarying", rng, 4, 1, 3, True, False),
        information_text("kInfoController", rng, 5, 2, 2, True, True),
        information_text("kInfoControllerWide", rng, 3, 1, 4, False, True),
        hessenberg_case("kHessSquare", rng, 5, 2, 2),
        hessenberg_case("kHessOneOutput", rng, 4, 1, 1),
        hessenberg_case("kHessWide", rng, 3, 4, 4),
    ]
    head = """// Reference values of the square root Kalman filters and the Hessenberg
// reductions from a plain covariance-form Kalman filter, its information
// form written with explicit inverses, and numpy's eigenvalues and Markov
// parameters C A^k B.  Generated by tools/gen_kalman_reference.py (numpy);
// do not edit by hand.  Matrices are row-major and dense.
#pragma once

namespace qel::reference::kalman {

inline constexpr int kSteps = %d;

// Covariance form: square roots S (lower), Q, R; per step A, the predicted
// covariance P, the gain K and the innovation covariance H.
struct CovarianceStep {
  double a[25], p[25], k[10], h[4];
};
struct CovarianceCase {
  int n, m, p;
  double s[25], b[20], q[16], c[10], r[4];
  CovarianceStep steps[kSteps];
};

// Information form: T, Qi, Ri upper with T'T = P^-1, Qi'Qi = Q^-1,
// Ri'Ri = R^-1; per step A^-1, A^-1 B, B, Ri y, the new P^-1 and x.
struct InformationStep {
  double ainv[25], ainvb[10], b[10], riy[4], info[25], x[5];
};
struct InformationCase {
  int n, m, p;
  double t[25], qi[4], c[20], ri[16], wbar[2], x[5];
  InformationStep steps[kSteps];
};

// A system and the power sums (k = 1..n) of the eigenvalues of A and the
// Markov parameters C A^k B (k = 0..n-1, each p by m).
struct HessenbergCase {
  int n, m, p;
  double a[25], b[20], c[20], power_sums[5], markov[80];
};

""" % STEPS
    with open(OUT, "w") as f:
        f.write(head + "\n\n".join(parts) + "\n\n}  // namespace qel::reference::kalman\n")


if __name__ == "__main__":
    main()
