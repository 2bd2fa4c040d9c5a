#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Reference values of the beta tails where one shape is small, the other
large and x lies a few times beyond the mean a/(a + b): the series that the
orientation rule picks falls by a factor of about 1 - x a term there and
would need millions of terms, while the series of the other tail converges
in a few dozen.  Each row also appears mirrored (shapes exchanged, x ->
1 - x, taken as the double nearest it).

Both tails I_x(a, b) and 1 - I_x(a, b) from mpmath's regularized incomplete
beta function at 200 bits, each rounded on its own (no complement in
doubles).

Bound per row (relative, both tails): 64 eps max(1, P/Q), P the larger tail
and Q the smaller.  The routine forms the smaller tail as the complement of
the larger one, whose series and factor carry a few units of rounding: in
the smaller tail they grow by P/Q.

Usage: /usr/bin/python3 tools/gen_beta_crawl_reference.py
       writes basicstats/tests/beta_crawl_reference.h.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mpmath import mp, mpf  # noqa: E402

from reference_core import ROOT  # noqa: E402

EPS = 2.0 ** -52
# (a, b, x as a multiple of the mean)
CASES = [(0.059634849786469844, 82555.39478267444, None), (0.059634849786469844, 82555.39478267444, 2.0),
         (0.01, 2e5, 3.0), (0.01, 2e5, 20.0), (0.1, 1e6, 1.5), (0.1, 1e6, 4.0), (0.5, 1e6, 2.0),
         (0.5, 1e6, 6.0), (0.003, 5e5, 10.0)]
# The point where the series in 1 - x crawls, about twelve times the mean.
CRAWL_X = 9.052553098036927e-06


def row(a, b, x):
    mp.prec = 200
    p = mp.betainc(a, b, 0, mpf(x), regularized=True)
    q = mp.betainc(a, b, mpf(x), 1, regularized=True)
    big, small = max(p, q), min(p, q)
    bound = 64 * EPS * max(1.0, float(big / small))
    return "    {%r, %r, %r, %r, %r, %r}," % (x, a, b, float(p), float(q), bound)


def main():
    lines = []
    for a, b, m in CASES:
        x = CRAWL_X if m is None else m * a / (a + b)
        lines.append(row(a, b, x))
        lines.append(row(b, a, 1.0 - x))
    path = os.path.join(ROOT, "basicstats", "tests", "beta_crawl_reference.h")
    with open(path, "w") as out:
        out.write("// Reference values of the beta tails with one small and one large shape and x a\n"
                  "// few times beyond the mean, and mirrored, from mpmath at 200 bits.  Generated\n"
                  "// by tools/gen_beta_crawl_reference.py; do not edit by hand.\n"
                  "#pragma once\n\n"
                  "namespace qel::reference::beta_crawl {\n\n"
                  "// x, a, b, I_x(a, b), 1 - I_x(a, b), relative bound\n"
                  "struct BetaRow {\n  double x, a, b, p, q, rel;\n};\n\n"
                  "inline constexpr BetaRow kRows[] = {\n")
        out.write("\n".join(lines) + "\n};\n\n}  // namespace qel::reference::beta_crawl\n")


if __name__ == "__main__":
    main()
