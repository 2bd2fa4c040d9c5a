#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Nodes and weights of Patterson's nested quadrature rules.

Two nested sequences on [-1, 1], each rule reusing every node of the rules
before it:

  * 1, 3, 7, 15, 31, 63, 127, 255 points: the 3-point Gauss-Legendre rule
    and its successive optimum extensions (the two-dimensional quadrature);
  * 10, 21, 43, 87 points: the 10-point Gauss-Legendre rule, its 21-point
    Kronrod extension and the two further extensions (the non-adaptive
    quadrature).

An extension of a rule whose nodes are the zeros of the polynomial w (of
degree N) adds the zeros of the monic polynomial q of degree N + 1 with
integral of w(x) q(x) x^k over [-1, 1] = 0 for k = 0 .. N.  Every rule here
is symmetric: q(x) = r(x^2), and only the equations with an odd w x^k
remain.  The added nodes interlace with the earlier ones, so each is found
by bisection between two neighbours.  The weights of a rule are those of
the interpolatory rule on all its nodes (the integral of each Lagrange
polynomial), which the orthogonality makes exact up to degree (3N' + 1)/2
for a rule of N' points.

The script checks every rule before it writes anything: the 3-point and
10-point Gauss rules against mpmath's own Gauss-Legendre rule, the 21-point
rule against the Kronrod rule of tools/gen_quadrature_rules.py, the
interlacing, the exactness of each rule up to its degree (and its failure
one degree beyond), and that all weights are positive.

Outputs (rounded to the nearest double once, at the end):

  support/quadrature/patterson_rules.h

Prints it on standard output unless --write is given:

    /usr/bin/python3 tools/gen_patterson_rules.py
    /usr/bin/python3 tools/gen_patterson_rules.py --write [ROOT]

(ROOT: the source tree to write into, default the one holding this script.)
"""
import argparse
import os
import sys

import mpmath as mp

# The 255-point stage solves a system of 64 equations in the monomial
# basis, whose condition grows like 10^(degree): ample digits keep every
# node and weight correct far beyond double precision (the checks below
# hold them to 10^-60, the nodes are solved to 10^-300).
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_quadrature_rules as gk  # noqa: E402  (sets its own precision)

mp.mp.dps = 600


def poly_mul(a, b):
    out = [mp.mpf(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        if x == 0:
            continue
        for j, y in enumerate(b):
            out[i + j] += x * y
    return out


def poly_eval(c, x):
    s = mp.mpf(0)
    for coef in reversed(c):
        s = s * x + coef
    return s


def moment(k):
    return mp.mpf(0) if k % 2 else mp.mpf(2) / (k + 1)


def node_polynomial(nodes):
    p = [mp.mpf(1)]
    for x in nodes:
        p = poly_mul(p, [-x, mp.mpf(1)])
    return p


def extension_polynomial(w):
    """Monic q of degree len(w) (= N + 1) orthogonal against w to x^0 .. x^N."""
    n = len(w) - 1          # degree of w (odd: the rules hold the centre)
    m = n + 1               # degree of q (even)
    if n % 2 != 1:
        sys.exit("node polynomial of even degree")
    # q = x^m + sum over even j < m of e_j x^j; equations for odd k.
    def integral(k, j):
        return sum(c * moment(i + k + j) for i, c in enumerate(w) if c != 0)
    unknowns = list(range(0, m, 2))
    equations = list(range(1, m, 2))
    A = mp.matrix(len(equations), len(unknowns))
    rhs = mp.matrix(len(equations), 1)
    for r, k in enumerate(equations):
        for c, j in enumerate(unknowns):
            A[r, c] = integral(k, j)
        rhs[r] = -integral(k, m)
    sol = mp.lu_solve(A, rhs)
    q = [mp.mpf(0)] * (m + 1)
    for c, j in enumerate(unknowns):
        q[j] = sol[c]
    q[m] = mp.mpf(1)
    return q


def bisect_root(q, lo, hi):
    flo = poly_eval(q, lo)
    fhi = poly_eval(q, hi)
    if flo == 0:
        return lo
    if fhi == 0:
        return hi
    if (flo > 0) == (fhi > 0):
        sys.exit("no sign change between neighbouring nodes: the added nodes do not interlace")
    dq = [i * q[i] for i in range(1, len(q))]
    # Bisection to a narrow bracket, then Newton's method inside it.
    for _ in range(120):
        mid = (lo + hi) / 2
        fm = poly_eval(q, mid)
        if fm == 0:
            return mid
        if (fm > 0) == (flo > 0):
            lo, flo = mid, fm
        else:
            hi = mid
    x = (lo + hi) / 2
    # The coefficients of q carry the rounding of the solve: stop well above
    # the working precision (the checks hold the rules to 10^-60).
    eps = mp.mpf(10) ** (-300)
    for _ in range(40):
        step = poly_eval(q, x) / poly_eval(dq, x)
        x -= step
        if not lo <= x <= hi:
            sys.exit("Newton's method left its bracket")
        if abs(step) < eps:
            return x
    sys.exit("Newton's method did not converge")


def added_nodes(old_positive, q):
    """The positive zeros of q, one between each pair of neighbouring old
    positive nodes (0 and 1 included as ends), in decreasing order."""
    ends = sorted([mp.mpf(0)] + list(old_positive) + [mp.mpf(1)])
    new = []
    for lo, hi in zip(ends[:-1], ends[1:]):
        x = bisect_root(q, lo, hi)
        if not lo < x < hi:
            sys.exit("added node outside its bracket")
        new.append(x)
    if len(new) * 2 != len(q) - 1:
        sys.exit("wrong number of added nodes")
    return sorted(new, reverse=True)


def interpolatory_weights(nodes):
    """Weights of the interpolatory rule on the nodes (all of them, both signs)."""
    p = node_polynomial(nodes)
    dp = [i * p[i] for i in range(1, len(p))]
    weights = []
    for x in nodes:
        # p(t) / (t - x) by synthetic division.
        n = len(p) - 1
        quo = [mp.mpf(0)] * n
        acc = mp.mpf(0)
        for i in range(n, 0, -1):
            acc = acc * x + p[i]
            quo[i - 1] = acc
        integral = sum(c * moment(i) for i, c in enumerate(quo))
        weights.append(integral / poly_eval(dp, x))
    return weights


def full_rule(positive, centre):
    nodes = list(positive) + ([mp.mpf(0)] if centre else []) + [-x for x in positive]
    return nodes


def check_rule(nodes, weights, degree, label):
    for k in range(0, degree + 1, 2):
        q = sum(w * x ** k for w, x in zip(weights, nodes))
        if abs(q - moment(k)) > mp.mpf("1e-60"):
            sys.exit(f"{label}: not exact for x^{k}")
    beyond = degree + 1
    q = sum(w * x ** beyond for w, x in zip(weights, nodes))
    # The error of a rule of high degree on the next power is tiny but far
    # above the nodes' own precision.
    if abs(q - moment(beyond)) < mp.mpf("1e-250"):
        sys.exit(f"{label}: exact beyond degree {degree}")
    if any(w <= 0 for w in weights):
        sys.exit(f"{label}: a weight is not positive")


def nested_sequence(base_positive, base_centre, stages):
    """The base rule and `stages` extensions.  Returns, per rule, the list of
    its positive added nodes (in decreasing order; for the base rule its
    positive nodes) and a function giving the weight of any node."""
    positive_by_stage = [list(base_positive)]
    all_positive = list(base_positive)
    centre = base_centre
    rules = []
    nodes = full_rule(all_positive, centre)
    weights = interpolatory_weights(nodes)
    rules.append((list(all_positive), centre, dict(zip(nodes, weights))))
    for _ in range(stages):
        nodes = full_rule(all_positive, centre)
        q = extension_polynomial(node_polynomial(nodes))
        new = added_nodes(sorted(all_positive), q)
        positive_by_stage.append(new)
        all_positive = all_positive + new
        nodes = full_rule(all_positive, centre)
        weights = interpolatory_weights(nodes)
        rules.append((list(all_positive), centre, dict(zip(nodes, weights))))
    return positive_by_stage, rules


def rule_weight(rule, x):
    return rule[2][x]


def check_sequence(positive_by_stage, rules, label):
    for i, (positive, centre, table) in enumerate(rules):
        count = 2 * len(positive) + (1 if centre else 0)
        nodes = list(table.keys())
        weights = list(table.values())
        base_count = 2 * len(positive_by_stage[0]) + (1 if centre else 0)
        if i == 0:
            # Gauss rule: degree 2N - 1.
            degree = 2 * count - 1
        else:
            # Extension of a rule of N points by N + 1: degree N' - 1 + (N + 1)
            # with N' = 2N + 1, one more by symmetry.
            previous = 2 * len(rules[i - 1][0]) + (1 if centre else 0)
            degree = count - 1 + previous + 1
            if degree % 2 == 0:
                degree += 1
        del base_count
        check_rule(nodes, weights, degree, f"{label}, {count} points")
        # Interlacing of the added nodes with the earlier ones.
        if i > 0:
            earlier = sorted(rules[i - 1][0] + [mp.mpf(0), mp.mpf(1)])
            for lo, hi in zip(earlier[:-1], earlier[1:]):
                inside = [x for x in positive_by_stage[i] if lo < x < hi]
                if len(inside) != 1:
                    sys.exit(f"{label}, {count} points: added nodes do not interlace")


def close(a, b, tol="1e-60"):
    return abs(a - b) < mp.mpf(tol)


def gauss_check(n, positive, table, centre):
    ref_x, ref_w = mp.mp.gauss_quadrature(n, "legendre")
    for rx, rw in zip(ref_x, ref_w):
        if rx < -mp.mpf("1e-60"):
            continue
        match = [x for x in table if close(x, rx)]
        if len(match) != 1 or not close(table[match[0]], rw, "1e-40"):
            sys.exit(f"{n}-point Gauss rule disagrees with mpmath")


def d(v):
    return repr(float(v))


def patterson_255():
    """Layout of the 381-entry table (see the header's comment)."""
    three = mp.sqrt(mp.mpf("0.6"))
    positive_by_stage, rules = nested_sequence([three], True, 6)
    check_sequence(positive_by_stage, rules, "Patterson 3..255")
    gauss_check(3, rules[0][0], rules[0][2], True)
    entries = []
    # Stage 1: node, its weight, the centre's weight.
    r = rules[0]
    entries.append((positive_by_stage[0][0], "node"))
    entries.append((rule_weight(r, positive_by_stage[0][0]), "weight"))
    entries.append((rule_weight(r, mp.mpf(0)), "centre weight"))
    kept = list(positive_by_stage[0])   # nodes of the pair sums, in the order formed
    stage_sizes = [3]
    for s in range(1, 7):
        r = rules[s]
        start = len(entries)
        for x in kept:
            entries.append((rule_weight(r, x), "re-weight"))
        for x in positive_by_stage[s]:
            entries.append((x, "node"))
            entries.append((rule_weight(r, x), "weight"))
        entries.append((rule_weight(r, mp.mpf(0)), "centre weight"))
        kept += positive_by_stage[s]
        stage_sizes.append(len(entries) - start)
    if len(entries) != 381 or len(kept) != 127:
        sys.exit("wrong size of the Patterson table")
    return entries, stage_sizes


def qng_87():
    g_nodes, g_weights = gk.gauss_rule(10)
    positive10 = sorted([x for x in g_nodes if x > 0], reverse=True)
    positive_by_stage, rules = nested_sequence(positive10, False, 0)
    # The 21-point stage adds the centre too: build it from the Kronrod rule,
    # then extend twice.
    n21, w21, _, _ = gk.kronrod_rule(10)
    kronrod_positive = sorted([x for x in n21 if x > mp.mpf("1e-60")], reverse=True)
    x2 = [x for x in kronrod_positive if not any(close(x, g) for g in positive10)]
    positive21 = positive10 + x2
    nodes21 = full_rule(positive21, True)
    weights21 = interpolatory_weights(nodes21)
    table21 = dict(zip(nodes21, weights21))
    for x, w in zip(n21, w21):
        match = [y for y in table21 if close(y, x, "1e-50")]
        if len(match) != 1 or not close(table21[match[0]], w, "1e-50"):
            sys.exit("21-point rule disagrees with the Kronrod rule")
    rules = [rules[0], (positive21, True, table21)]
    stages = [positive10, x2]
    all_positive = positive21
    for _ in range(2):
        q = extension_polynomial(node_polynomial(full_rule(all_positive, True)))
        new = added_nodes(sorted(all_positive), q)
        stages.append(new)
        all_positive = all_positive + new
        nodes = full_rule(all_positive, True)
        rules.append((list(all_positive), True, dict(zip(nodes, interpolatory_weights(nodes)))))
    gauss_check(10, positive10, rules[0][2], False)
    check_rule(list(rules[0][2].keys()), list(rules[0][2].values()), 19, "Gauss 10")
    check_rule(list(rules[1][2].keys()), list(rules[1][2].values()), 31, "Kronrod 21")
    check_rule(list(rules[2][2].keys()), list(rules[2][2].values()), 65, "Patterson 43")
    check_rule(list(rules[3][2].keys()), list(rules[3][2].values()), 131, "Patterson 87")
    for i in (2, 3):
        earlier = sorted(rules[i - 1][0] + [mp.mpf(0), mp.mpf(1)])
        for lo, hi in zip(earlier[:-1], earlier[1:]):
            if len([x for x in stages[i] if lo < x < hi]) != 1:
                sys.exit("added nodes do not interlace")
    x1, x2, x3, x4 = stages
    zero = mp.mpf(0)
    arrays = [
        ("kQngX1", "Nodes of the 10-point Gauss rule (also 21-point Kronrod nodes).", x1),
        ("kQngW10", "Weights of the 10-point Gauss rule at kQngX1.", [rules[0][2][x] for x in x1]),
        ("kQngX2", "Further nodes of the 21-point Kronrod rule.", x2),
        ("kQngW21a", "21-point weights at kQngX1.", [rules[1][2][x] for x in x1]),
        ("kQngW21b", "21-point weights at kQngX2, the centre's last.",
         [rules[1][2][x] for x in x2] + [rules[1][2][zero]]),
        ("kQngX3", "Further nodes of the 43-point rule.", x3),
        ("kQngW43a", "43-point weights at kQngX1 and kQngX2.", [rules[2][2][x] for x in x1 + x2]),
        ("kQngW43b", "43-point weights at kQngX3, the centre's last.",
         [rules[2][2][x] for x in x3] + [rules[2][2][zero]]),
        ("kQngX4", "Further nodes of the 87-point rule.", x4),
        ("kQngW87a", "87-point weights at kQngX1, kQngX2 and kQngX3.", [rules[3][2][x] for x in x1 + x2 + x3]),
        ("kQngW87b", "87-point weights at kQngX4, the centre's last.",
         [rules[3][2][x] for x in x4] + [rules[3][2][zero]]),
    ]
    if sum(len(a[2]) for a in arrays) != 125:
        sys.exit("wrong size of the 87-point tables")
    return arrays


def emit(name, comment, values):
    lines = [f"// {line}" for line in comment.split("\n")]
    lines.append(f"inline constexpr double {name}[{len(values)}] = {{")
    for v in values:
        lines.append(f"    {d(v)},  // {mp.nstr(v, 36)}")
    lines.append("};")
    return "\n".join(lines)


def header():
    entries, sizes = patterson_255()
    body = [f"inline constexpr double kPatterson[{len(entries)}] = {{"]
    offset = 0
    for stage, size in enumerate(sizes, start=1):
        points = 2 ** (stage + 1) - 1
        body.append(f"    // Stage {stage}: {points} points, from entry {offset}.")
        for v, what in entries[offset:offset + size]:
            body.append(f"    {d(v)},  // {what} {mp.nstr(v, 36)}")
        offset += size
    body.append("};")
    starts = []
    offset = 0
    for size in sizes:
        starts.append(offset)
        offset += size
    parts = [
        "// Generated by tools/gen_patterson_rules.py (mpmath, 600 digits); do not edit.",
        "// Patterson's nested quadrature rules on [-1, 1], symmetric: only the",
        "// non-negative nodes are stored, and a weight serves the pair +-x.",
        "#pragma once",
        "",
        "namespace qel::quad {",
        "",
        "// The sequence of 3, 7, 15, 31, 63, 127 and 255 points, in the order the",
        "// rule sequence reads it.  Stage 1 (the 3-point Gauss rule): its node, the",
        "// node's weight, the centre's weight.  Stage s = 2 .. 7: one weight for each",
        "// pair sum of the earlier stages, in the order the pairs were formed; then",
        "// 2^(s-1) entries (added node, its weight), nodes in decreasing order; then",
        "// the centre's weight.",
        body[0],
    ] + body[1:] + [
        "",
        "// Where each stage starts in kPatterson.",
        f"inline constexpr int kPattersonStageStart[{len(starts)}] = {{" + ", ".join(map(str, starts)) + "};",
        "",
        "// The sequence of 10, 21, 43 and 87 points: the 10-point Gauss rule, its",
        "// 21-point Kronrod extension and Patterson's two further extensions, nodes",
        "// in decreasing order within each array.",
    ]
    for name, comment, values in qng_87():
        parts += ["", emit(name, comment, values)]
    parts += ["", "}  // namespace qel::quad", ""]
    return "\n".join(parts)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description="Patterson rule tables (mpmath). Prints them unless --write is given.")
    parser.add_argument("--write", nargs="?", const=os.path.join(here, ".."), metavar="ROOT",
                        help="write the files under ROOT (default: this source tree)")
    args = parser.parse_args()
    outputs = {os.path.join("support", "quadrature", "patterson_rules.h"): header()}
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
