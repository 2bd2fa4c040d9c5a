#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Nodes and weights of the Gauss-Kronrod rules of the adaptive quadrature.

Computes at high precision the Kronrod extensions of the 10-point and the
7-point Gauss-Legendre rules (21 and 15 points):

  * the Gauss nodes are the zeros of the Legendre polynomial P_n, their
    weights 2 / ((1 - x^2) P_n'(x)^2);
  * the n + 1 added nodes are the zeros of the Stieltjes polynomial E_{n+1},
    the monic polynomial orthogonal to P_n(x) x^k (k = 0..n) on [-1, 1];
  * the Kronrod weights make the 2n + 1 point rule exact for P_0 .. P_2n.

The script checks each rule before it writes anything: the Gauss nodes and
weights against mpmath's own Gauss-Legendre rule (mp.gauss_quadrature, an
independent computation), the interlacing of Gauss and Kronrod nodes, and
the exactness of the Kronrod rule up to degree 3n + 1 (3n + 2 for odd n).

Outputs (rounded to the nearest double once, at the end):

  support/quadrature/kronrod_rules.h                 the rule tables
  support/quadrature/tests/quadrature_gauss_reference.inc
      mpmath's Gauss-Legendre nodes and weights for n = 10 and n = 7, the
      independent values the tests hold the tables against

Prints both on standard output unless --write is given:

    /usr/bin/python3 tools/gen_quadrature_rules.py
    /usr/bin/python3 tools/gen_quadrature_rules.py --write [ROOT]

(ROOT: the source tree to write into, default the one holding this script.)
"""
import argparse
import os
import sys

import mpmath as mp

mp.mp.dps = 80


def legendre_coeffs(n):
    """Power coefficients of P_n, constant term first (exact via mpf at 80 digits)."""
    p0, p1 = [mp.mpf(1)], [mp.mpf(0), mp.mpf(1)]
    if n == 0:
        return p0
    for k in range(1, n):
        # (k+1) P_{k+1} = (2k+1) x P_k - k P_{k-1}
        nxt = [mp.mpf(0)] * (k + 2)
        for i, c in enumerate(p1):
            nxt[i + 1] += (2 * k + 1) * c
        for i, c in enumerate(p0):
            nxt[i] -= k * c
        p0, p1 = p1, [c / (k + 1) for c in nxt]
    return p1


def poly_eval(c, x):
    s = mp.mpf(0)
    for coef in reversed(c):
        s = s * x + coef
    return s


def poly_deriv(c):
    return [i * c[i] for i in range(1, len(c))]


def monomial_moment(k):
    """Integral of x^k over [-1, 1]."""
    return mp.mpf(0) if k % 2 else mp.mpf(2) / (k + 1)


def real_roots(c):
    roots = mp.polyroots(list(reversed(c)), maxsteps=400, extraprec=400)
    out = []
    for r in roots:
        if abs(mp.im(r)) > mp.mpf("1e-50"):
            sys.exit("complex root found")
        out.append(mp.re(r))
    return sorted(out, reverse=True)


def gauss_rule(n):
    p = legendre_coeffs(n)
    dp = poly_deriv(p)
    nodes = real_roots(p)
    weights = [2 / ((1 - x * x) * poly_eval(dp, x) ** 2) for x in nodes]
    return nodes, weights


def stieltjes_coeffs(n):
    """Monic E_{n+1} with integral of P_n(x) x^k E_{n+1}(x) = 0 for k = 0..n."""
    p = legendre_coeffs(n)
    m = n + 1
    # E = x^m + sum_{j<m} e_j x^j.  Equations: sum_j e_j I(k, j) = -I(k, m),
    # I(k, j) = integral of P_n x^(k+j).
    def integral(k, j):
        return sum(pc * monomial_moment(i + k + j) for i, pc in enumerate(p))
    # E has the parity of m; the equations with an odd integrand hold by
    # symmetry, which leaves those with k odd.
    unknowns = [j for j in range(m) if (m - j) % 2 == 0]
    equations = [k for k in range(m) if k % 2 == 1]
    if len(unknowns) != len(equations):
        sys.exit("Stieltjes system not square")
    A = mp.matrix(len(equations), len(unknowns))
    rhs = mp.matrix(len(equations), 1)
    for r, k in enumerate(equations):
        for c, j in enumerate(unknowns):
            A[r, c] = integral(k, j)
        rhs[r] = -integral(k, m)
    sol = mp.lu_solve(A, rhs)
    e = {j: mp.mpf(0) for j in range(m)}
    for c, j in enumerate(unknowns):
        e[j] = sol[c]
    return [e[j] for j in range(m)] + [mp.mpf(1)]


def kronrod_rule(n):
    g_nodes, g_weights = gauss_rule(n)
    k_added = real_roots(stieltjes_coeffs(n))
    nodes = sorted(g_nodes + k_added, reverse=True)
    size = len(nodes)
    # Exactness for Legendre polynomials P_0 .. P_{size-1}.
    A = mp.matrix(size, size)
    rhs = mp.matrix(size, 1)
    for k in range(size):
        pk = legendre_coeffs(k)
        for i, x in enumerate(nodes):
            A[k, i] = poly_eval(pk, x)
        rhs[k] = 2 if k == 0 else 0
    w = mp.lu_solve(A, rhs)
    weights = [w[i] for i in range(size)]
    # Checks.
    for x in nodes:
        if not -1 < x < 1:
            sys.exit("node outside (-1, 1)")
    degree = 3 * n + 1 + (1 if n % 2 == 1 else 0)
    for k in range(degree + 1):
        q = sum(wi * xi ** k for wi, xi in zip(weights, nodes))
        if abs(q - monomial_moment(k)) > mp.mpf("1e-60"):
            sys.exit(f"Kronrod rule of {size} points not exact for x^{k}")
    q = sum(wi * xi ** (degree + 1) for wi, xi in zip(weights, nodes))
    if abs(q - monomial_moment(degree + 1)) < mp.mpf("1e-30"):
        sys.exit("unexpected exactness beyond the degree")
    for i, x in enumerate(nodes):
        is_gauss = any(abs(x - g) < mp.mpf("1e-60") for g in g_nodes)
        if is_gauss != (i % 2 == 1):
            sys.exit("Gauss and Kronrod nodes do not interlace")
    return nodes, weights, g_nodes, g_weights


def check_gauss_against_mpmath(n, nodes, weights):
    ref_x, ref_w = mp.mp.gauss_quadrature(n, "legendre")
    pairs = sorted(zip(ref_x, ref_w), key=lambda p: -p[0])
    for (rx, rw), x, w in zip(pairs, nodes, weights):
        if abs(rx - x) > mp.mpf("1e-40") or abs(rw - w) > mp.mpf("1e-40"):
            sys.exit(f"Gauss-Legendre rule of {n} points disagrees with mpmath")
    return pairs


def d(v):
    return repr(float(v))


def emit(name, comment, values):
    lines = [f"// {line}" for line in comment.split("\n")]
    lines.append(f"inline constexpr double {name}[{len(values)}] = {{")
    for v in values:
        lines.append(f"    {d(v)},  // {mp.nstr(v, 36)}")
    lines.append("};")
    return "\n".join(lines)


def rules_header():
    n21, w21, g10, gw10 = kronrod_rule(10)
    n15, w15, g7, gw7 = kronrod_rule(7)
    check_gauss_against_mpmath(10, g10, gw10)
    check_gauss_against_mpmath(7, g7, gw7)

    # 21 points: xi1 > ... > xi11 = 0 on [0, 1]; even positions are Gauss nodes.
    xi21 = n21[:11]
    wk21 = w21[:11]
    wg10 = gw10[:5]
    # 15 points: xi1 > ... > xi8 = 0; Gauss weights in the Kronrod positions,
    # zero at the Kronrod-only nodes (odd positions).
    xi15 = n15[:8]
    wk15 = w15[:8]
    wg15 = []
    for i, x in enumerate(xi15):
        match = [w for g, w in zip(g7, gw7) if abs(g - x) < mp.mpf("1e-60")]
        wg15.append(match[0] if match else mp.mpf(0))
    xi21[10] = mp.mpf(0)
    xi15[7] = mp.mpf(0)

    parts = [
        "// Generated by tools/gen_quadrature_rules.py (mpmath, 80 digits); do not edit.",
        "// Gauss-Kronrod rules on [-1, 1], symmetric: the abscissae on [0, 1] in",
        "// decreasing order, the centre last.",
        "#pragma once",
        "",
        "namespace qel::quad {",
        "",
        emit("kXgk21",
             "The 21-point Kronrod extension of the 10-point Gauss-Legendre rule:\n"
             "abscissae xi1 > ... > xi11 = 0; xi2, xi4, ..., xi10 are the Gauss nodes.",
             xi21),
        "",
        emit("kWgk21", "Kronrod weights of kXgk21.", wk21),
        "",
        emit("kWg10", "Weights of the 10-point Gauss rule at xi2, xi4, ..., xi10.", wg10),
        "",
        emit("kXgk15",
             "The 15-point Kronrod extension of the 7-point Gauss-Legendre rule:\n"
             "abscissae xi1 > ... > xi8 = 0; xi2, xi4, xi6, xi8 are the Gauss nodes.",
             xi15),
        "",
        emit("kWgk15", "Kronrod weights of kXgk15.", wk15),
        "",
        emit("kWg15",
             "Weights of the 7-point Gauss rule in the positions of kXgk15 (0 at the\n"
             "Kronrod-only abscissae).",
             wg15),
        "",
        "}  // namespace qel::quad",
        "",
    ]
    return "\n".join(parts)


def gauss_reference():
    lines = [
        "// Generated by tools/gen_quadrature_rules.py from mpmath's Gauss-Legendre",
        "// rules (mp.gauss_quadrature, 80 digits), nearest doubles; do not edit.",
        "// Nodes in decreasing order, the positive half (and 0 for odd n).",
    ]
    for n in (10, 7):
        ref_x, ref_w = mp.mp.gauss_quadrature(n, "legendre")
        pairs = sorted(zip(ref_x, ref_w), key=lambda p: -p[0])
        half = [(x if abs(x) > mp.mpf("1e-60") else mp.mpf(0), w) for x, w in pairs
                if x > -mp.mpf("1e-60")]
        lines.append(f"constexpr double kMpmathGaussNodes{n}[{len(half)}] = {{")
        lines += [f"    {d(x)}," for x, _ in half]
        lines.append("};")
        lines.append(f"constexpr double kMpmathGaussWeights{n}[{len(half)}] = {{")
        lines += [f"    {d(w)}," for _, w in half]
        lines.append("};")
    lines.append("")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description="Gauss-Kronrod rule tables (mpmath). Prints them unless --write is given.")
    parser.add_argument("--write", nargs="?", const=os.path.join(here, ".."), metavar="ROOT",
                        help="write the files under ROOT (default: this source tree)")
    args = parser.parse_args()
    outputs = {
        os.path.join("support", "quadrature", "kronrod_rules.h"): rules_header(),
        os.path.join("support", "quadrature", "tests", "quadrature_gauss_reference.inc"): gauss_reference(),
    }
    for path, text in outputs.items():
        if args.write is None:
            sys.stdout.write(f"// ===== {path}\n{text}")
            continue
        full = os.path.join(args.write, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
