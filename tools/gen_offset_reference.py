#!/usr/bin/python3
# Needs only the Python standard library; run from the repository root.
"""Exact reference values for the routines that form means of caller data
(analyses of variance in multivar/g04, centring in multivar/g03 and
regression), on data that share a large common offset.

Every data set is built from a 64-bit linear congruential generator that the
tests repeat step for step (its C++ form is written into the header):
state := state * 6364136223846793005 + 1442695040888963407 mod 2^64, a draw
is state >> 33, a uniform integer in [-spread, spread] is draw mod
(2 spread + 1) - spread.  A value is offset + k * unit, with unit the
spacing of the doubles near the offset, so every value is a double exactly.
Sums of squares, means and F statistics are computed in rational arithmetic
(fractions.Fraction) from those exact data and rounded once to double;
square roots and logarithms in decimal arithmetic at 60 digits.

Analyses of variance: k = (treatment - 1) step + u for each plot.
1. Completely randomised designs (g04bbc without blocks): the treatment of
   each plot drawn before its noise.
2. An incomplete block design (g04bbc, serial blocks of two plots cycling
   through the pairs {1,2}, {1,3}, {2,3}): the intra-block analysis, the
   adjusted treatment effects solving A tau = Q with sum(tau) = 0, where
   A = diag(r) - N N'/k and Q the treatment totals less the block means.
3. Replicated 3 by 3 Latin squares (g04bcc), treatment (i + j) mod 3 + 1.
4. A 3 by 3 factorial in standard order (g04cac), both main effects and the
   interaction; the cell means of every term.
5. Orthogonal polynomial dummy variables (g04eac) over three level values
   offset + {0, 100, 300}: the exact degree-1 column (v - mean) / norm.

Centring: for each observation the group g = draw mod 2 + 1, then u1, u2;
k1 = (g - 1) step + u1, k2 = k1 + u2 give x1 and x2.  The sums of squares
and products about the means S11, S22, S12; the eigenvalues of S/(n-1)
(principal components), the correlation S12/sqrt(S11 S22) (canonical
correlation), the group means of x1 and the logarithms of its group
variances (within-group covariances), S22 - S12^2/S11 and |S12|/S11 (the
Procrustes fit of x2 by x1, and the regression of x2 on x1 with a mean);
for k-means the same construction with the groups 10 apart, the centres and
within-cluster sums of squares of the groups.

Run: python3 tools/gen_offset_reference.py
     writes regression/tests/offset_reference.h.
"""
import os
from decimal import Decimal, getcontext
from fractions import Fraction

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("regression", "tests", "offset_reference.h")

getcontext().prec = 60
MASK = (1 << 64) - 1


class Lcg:
    """state := state * 6364136223846793005 + 1442695040888963407 mod 2^64;
    a draw is state >> 33."""

    def __init__(self, seed):
        self.state = seed & MASK

    def draw(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & MASK
        return self.state >> 33

    def uniform(self, spread):
        return self.draw() % (2 * spread + 1) - spread


def unit_of(offset):
    """The spacing of the doubles at offset (a power of two)."""
    e = 0
    while Fraction(2) ** (e + 1) <= offset:
        e += 1
    while Fraction(2) ** e > offset:
        e -= 1
    return Fraction(2) ** (e - 52)


def dbl(x):
    return repr(float(x))


def sqrt(x):
    return Fraction((Decimal(x.numerator) / Decimal(x.denominator)).sqrt())


def anova_data(seed, n, offset, spread, step, treatment_of):
    """y (exact Fractions) and the treatments (1-based) of n plots; the
    generator draws, for plot i in order, the treatment (when treatment_of
    is None) and then the noise."""
    g = Lcg(seed)
    unit = unit_of(offset)
    y, it = [], []
    for i in range(n):
        t = (g.draw() % 3 + 1) if treatment_of is None else treatment_of(i)
        k = (t - 1) * step + g.uniform(spread)
        y.append(Fraction(offset) + k * unit)
        it.append(t)
    return y, it


def mean(v):
    return sum(v, Fraction(0)) / len(v)


def ss_about_mean(v):
    m = mean(v)
    return sum(((x - m) ** 2 for x in v), Fraction(0))


def groups(values, keys):
    out = {}
    for v, k in zip(values, keys):
        out.setdefault(k, []).append(v)
    return out


def between(values, keys):
    """sum over groups of (group total)^2 / size, less G^2/n."""
    n = len(values)
    g = sum(values, Fraction(0))
    return sum((sum(v, Fraction(0)) ** 2 / len(v) for v in groups(values, keys).values()), Fraction(0)) - g * g / n


def header_common(lines, name, seed, n, offset, spread, step, y):
    lines.append(f"struct {name} {{")
    lines.append(f"  static constexpr unsigned long long seed = {seed}ULL;")
    lines.append(f"  static constexpr int n = {n}, spread = {spread}, step = {step};")
    lines.append(f"  static constexpr double offset = {dbl(offset)}, unit = {dbl(unit_of(offset))};")
    lines.append(f"  // The first and last data, to confirm that the test built the same set.")
    lines.append(f"  static constexpr double y_first = {dbl(y[0])}, y_last = {dbl(y[-1])};")
    lines.append(f"  static constexpr double grand = {dbl(mean(y))};")


def crd_case(lines, name, seed, n, offset, spread, step):
    y, it = anova_data(seed, n, offset, spread, step, None)
    total = ss_about_mean(y)
    treat = between(y, it)
    resid = total - treat
    f = (treat / 2) / (resid / (n - 3))
    tm = [mean(groups(y, it)[t]) for t in (1, 2, 3)]
    header_common(lines, name, seed, n, offset, spread, step, y)
    lines.append(f"  static constexpr double total_ss = {dbl(total)}, treat_ss = {dbl(treat)}, "
                 f"resid_ss = {dbl(resid)}, treat_f = {dbl(f)};")
    lines.append(f"  static constexpr double treat_means[3] = {{{', '.join(dbl(x) for x in tm)}}};")
    lines.append("};")
    lines.append("")


PAIRS = [(1, 2), (1, 3), (2, 3)]


def solve_sum_zero(a, q):
    """tau with A tau = Q and sum(tau) = 0, by Gaussian elimination of the
    bordered system [[A, 1], [1', 0]] in exact arithmetic."""
    m = len(q)
    rows = [a[i][:] + [Fraction(1), q[i]] for i in range(m)] + [[Fraction(1)] * m + [Fraction(0), Fraction(0)]]
    size = m + 1
    for c in range(size):
        p = next(r for r in range(c, size) if rows[r][c] != 0)
        rows[c], rows[p] = rows[p], rows[c]
        for r in range(size):
            if r != c and rows[r][c] != 0:
                f = rows[r][c] / rows[c][c]
                rows[r] = [x - f * yv for x, yv in zip(rows[r], rows[c])]
    return [rows[i][size] / rows[i][i] for i in range(m)]


def ibd_case(lines, name, seed, n, offset, spread, step):
    y, it = anova_data(seed, n, offset, spread, step, lambda i: PAIRS[(i // 2) % 3][i % 2])
    k = 2
    blocks = [i // k for i in range(n)]
    total = ss_about_mean(y)
    block_ss = between(y, blocks)
    within = total - block_ss
    nt = 3
    r = [sum(1 for t in it if t == j) for j in range(1, nt + 1)]
    btot = {}
    for v, b in zip(y, blocks):
        btot[b] = btot.get(b, Fraction(0)) + v
    q = [Fraction(0)] * nt
    for v, t, b in zip(y, it, blocks):
        q[t - 1] += v - btot[b] / k
    a = [[Fraction(r[i]) if i == j else Fraction(0) for j in range(nt)] for i in range(nt)]
    for b in range(n // k):
        counts = [0] * nt
        for p in range(k):
            counts[it[b * k + p] - 1] += 1
        for i in range(nt):
            for j in range(nt):
                a[i][j] -= Fraction(counts[i] * counts[j], k)
    tau = solve_sum_zero(a, q)
    treat = sum((t * qq for t, qq in zip(tau, q)), Fraction(0))
    resid = within - treat
    resid_df = (n - 1) - (n // k - 1) - (nt - 1)
    f = (treat / (nt - 1)) / (resid / resid_df)
    # The base for the means: the mean of y less each plot's effect.
    base = mean([v - tau[t - 1] for v, t in zip(y, it)])
    tm = [base + t for t in tau]
    header_common(lines, name, seed, n, offset, spread, step, y)
    lines.append(f"  static constexpr double total_ss = {dbl(total)}, block_ss = {dbl(block_ss)}, "
                 f"treat_ss = {dbl(treat)}, resid_ss = {dbl(resid)}, treat_f = {dbl(f)};")
    lines.append(f"  static constexpr double treat_means[3] = {{{', '.join(dbl(x) for x in tm)}}};")
    lines.append("};")
    lines.append("")


def latin_case(lines, name, seed, nrep, offset, spread, step):
    n = nrep * 9
    y, it = anova_data(seed, n, offset, spread, step, lambda e: ((e % 9) // 3 + e % 3) % 3 + 1)
    rep = [e // 9 for e in range(n)]
    row = [e // 3 for e in range(n)]
    col = [(e // 9, e % 3) for e in range(n)]
    total = ss_about_mean(y)
    rep_ss = between(y, rep)
    row_ss = between(y, row) - rep_ss
    col_ss = between(y, col) - rep_ss
    treat = between(y, it)
    resid = total - rep_ss - row_ss - col_ss - treat
    resid_df = (n - 1) - (nrep * (3 + 3 - 1) - 1) - 2
    f = (treat / 2) / (resid / resid_df)
    tm = [mean(groups(y, it)[t]) for t in (1, 2, 3)]
    header_common(lines, name, seed, n, offset, spread, step, y)
    lines.append(f"  static constexpr int nrep = {nrep};")
    lines.append(f"  static constexpr double total_ss = {dbl(total)}, rep_ss = {dbl(rep_ss)}, row_ss = {dbl(row_ss)}, "
                 f"col_ss = {dbl(col_ss)}, treat_ss = {dbl(treat)}, resid_ss = {dbl(resid)}, treat_f = {dbl(f)};")
    lines.append(f"  static constexpr double treat_means[3] = {{{', '.join(dbl(x) for x in tm)}}};")
    lines.append("};")
    lines.append("")


def factorial_case(lines, name, seed, rep, offset, spread, step):
    n = 9 * rep
    # Plot i: factor A at level (i / (3 rep)) + 1, B at (i / rep) mod 3 + 1;
    # the treatment shift follows A.
    y, _ = anova_data(seed, n, offset, spread, step, lambda i: i // (3 * rep) + 1)
    fa = [i // (3 * rep) for i in range(n)]
    fb = [(i // rep) % 3 for i in range(n)]
    cell = [(a, b) for a, b in zip(fa, fb)]
    total = ss_about_mean(y)
    a_ss = between(y, fa)
    b_ss = between(y, fb)
    ab_ss = between(y, cell) - a_ss - b_ss
    resid = total - a_ss - b_ss - ab_ss
    cm = [mean(groups(y, fa)[a]) for a in range(3)] + [mean(groups(y, fb)[b]) for b in range(3)] + \
         [mean(groups(y, cell)[(a, b)]) for a in range(3) for b in range(3)]
    header_common(lines, name, seed, n, offset, spread, step, y)
    lines.append(f"  static constexpr int rep = {rep};")
    lines.append(f"  // Rows A, B, AB, residual of the table.")
    lines.append(f"  static constexpr double ss[4] = {{{dbl(a_ss)}, {dbl(b_ss)}, {dbl(ab_ss)}, {dbl(resid)}}};")
    lines.append(f"  static constexpr double total_ss = {dbl(total)};")
    lines.append(f"  static constexpr double cell_means[15] = {{{', '.join(dbl(x) for x in cm)}}};")
    lines.append("};")
    lines.append("")


def poly_case(lines, name, seed, n, offset):
    g = Lcg(seed)
    levels = [Fraction(offset) + d for d in (0, 100, 300)]
    factor = [g.draw() % 3 + 1 for _ in range(n)]
    t = [levels[f - 1] for f in factor]
    m = mean(t)
    s = sum(((x - m) ** 2 for x in t), Fraction(0))
    norm = sqrt(s)
    p1 = [(v - m) / norm for v in levels]
    lines.append(f"struct {name} {{")
    lines.append(f"  static constexpr unsigned long long seed = {seed}ULL;")
    lines.append(f"  static constexpr int n = {n};")
    lines.append(f"  static constexpr double v[3] = {{{', '.join(dbl(x) for x in levels)}}};")
    lines.append(f"  static constexpr double unit = {dbl(unit_of(offset))};")
    lines.append(f"  static constexpr double mean = {dbl(m)};")
    lines.append(f"  // The sum of squares of the centred values, and the degree-1 column at each level.")
    lines.append(f"  static constexpr double centred_ss = {dbl(s)};")
    lines.append(f"  static constexpr double p1[3] = {{{', '.join(dbl(x) for x in p1)}}};")
    lines.append("};")
    lines.append("")


def dec(x):
    return Decimal(x.numerator) / Decimal(x.denominator)


def centring_data(seed, n, offset, spread, step):
    g = Lcg(seed)
    unit = unit_of(offset)
    group, x1, x2 = [], [], []
    for _ in range(n):
        grp = g.draw() % 2 + 1
        k1 = (grp - 1) * step + g.uniform(spread)
        k2 = k1 + g.uniform(spread)
        group.append(grp)
        x1.append(Fraction(offset) + k1 * unit)
        x2.append(Fraction(offset) + k2 * unit)
    return group, x1, x2


def cross(a, b):
    ma, mb = mean(a), mean(b)
    return sum(((p - ma) * (q - mb) for p, q in zip(a, b)), Fraction(0))


CASES = [
    # name, seed, n, offset, spread, step: spread about 0.1, groups 0.2 apart.
    # A few thousand observations (the singular value decomposition beneath
    # the principal components takes n^2 doubles of workspace), where a
    # plain sum already puts the means off by 0.007 and 0.07.
    ("Offset12", 20261231, 3000, 10**12, 1400, 1638),
    ("Offset13", 20261232, 2000, 10**13, 88, 102),
]


KMEANS_CASES = [
    ("KMeans12", 20261233, 3000, 10**12, 1400, 81920),
    ("KMeans13", 20261234, 2000, 10**13, 88, 5120),
]


def centring_common(lines, name, seed, n, offset, spread, step, x1, x2, s11, s22, s12):
    lines.append(f"struct {name} {{")
    lines.append(f"  static constexpr unsigned long long seed = {seed}ULL;")
    lines.append(f"  static constexpr int n = {n}, spread = {spread}, step = {step};")
    lines.append(f"  static constexpr double offset = {dbl(offset)}, unit = {dbl(unit_of(offset))};")
    lines.append("  // The last observation, to confirm that the test built the same set.")
    lines.append(f"  static constexpr double x1_last = {dbl(x1[-1])}, x2_last = {dbl(x2[-1])};")
    lines.append("  // Sums of squares and products about the means.")
    lines.append(f"  static constexpr double s11 = {dbl(s11)}, s22 = {dbl(s22)}, s12 = {dbl(s12)};")


def centring_cases(lines):
    for name, seed, n, offset, spread, step in CASES:
        group, x1, x2 = centring_data(seed, n, offset, spread, step)
        s11, s22, s12 = cross(x1, x1), cross(x2, x2), cross(x1, x2)
        rss = s22 - s12 * s12 / s11
        # Eigenvalues of S/(n-1), the larger first.
        a, d, b = dec(s11 / (n - 1)), dec(s22 / (n - 1)), dec(s12 / (n - 1))
        root = (((a - d) / 2) ** 2 + b * b).sqrt()
        eig = [(a + d) / 2 + root, (a + d) / 2 - root]
        corr = dec(s12) / (dec(s11) * dec(s22)).sqrt()
        gm, gss, glog, gn = [], [], [], []
        for grp in (1, 2):
            v = [p for p, q in zip(x1, group) if q == grp]
            m = mean(v)
            ss = sum(((p - m) ** 2 for p in v), Fraction(0))
            gm.append(m)
            gss.append(ss)
            glog.append(dec(ss / (len(v) - 1)).ln())
            gn.append(len(v))
        centring_common(lines, name, seed, n, offset, spread, step, x1, x2, s11, s22, s12)
        lines.append(f"  static constexpr double eigenvalues[2] = {{{dbl(eig[0])}, {dbl(eig[1])}}};")
        lines.append(f"  static constexpr double correlation = {dbl(corr)};")
        lines.append("  // S22 - S12^2/S11 and |S12|/S11: the Procrustes fit of x2 by x1, the")
        lines.append("  // regressions of x2 on a mean alone (S22) and on a mean and x1.")
        lines.append(f"  static constexpr double fit_rss = {dbl(rss)}, fit_scale = {dbl(abs(s12) / s11)};")
        lines.append("  // Groups of x1: sizes, means, sums of squares about them, log-variances.")
        lines.append(f"  static constexpr int group_n[2] = {{{gn[0]}, {gn[1]}}};")
        lines.append(f"  static constexpr double group_means[2] = {{{dbl(gm[0])}, {dbl(gm[1])}}};")
        lines.append(f"  static constexpr double group_ss[2] = {{{dbl(gss[0])}, {dbl(gss[1])}}};")
        lines.append(f"  static constexpr double logdet[2] = {{{dbl(glog[0])}, {dbl(glog[1])}}};")
        lines.append("};")
        lines.append("")
    # k-means: the same construction with the groups 10 apart, so that the
    # clusters are the groups; their centres and within-cluster sums of
    # squares (both variables).
    for name, seed, n, offset, spread, step in KMEANS_CASES:
        group, x1, x2 = centring_data(seed, n, offset, spread, step)
        centring_common(lines, name, seed, n, offset, spread, step, x1, x2, cross(x1, x1), cross(x2, x2),
                        cross(x1, x2))
        centres, ss, sizes = [], [], []
        for grp in (1, 2):
            v1 = [p for p, q in zip(x1, group) if q == grp]
            v2 = [p for p, q in zip(x2, group) if q == grp]
            m1, m2 = mean(v1), mean(v2)
            centres += [m1, m2]
            ss.append(sum(((p - m1) ** 2 for p in v1), Fraction(0)) + sum(((p - m2) ** 2 for p in v2), Fraction(0)))
            sizes.append(len(v1))
        lines.append(f"  static constexpr int cluster_size[2] = {{{sizes[0]}, {sizes[1]}}};")
        lines.append(f"  static constexpr double centres[4] = {{{', '.join(dbl(c) for c in centres)}}};")
        lines.append(f"  static constexpr double cluster_ss[2] = {{{dbl(ss[0])}, {dbl(ss[1])}}};")
        lines.append("};")
        lines.append("")


CPP_GENERATORS = r"""
// The data generator: state := state * 6364136223846793005 +
// 1442695040888963407 mod 2^64, a draw is state >> 33.
struct Lcg {
  std::uint64_t state;
  std::uint64_t draw() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
  long uniform(long spread) { return static_cast<long>(draw() % (2 * spread + 1)) - spread; }
};

// The centring sets of case C: store(i, group, x1, x2) for each observation.
template <class C, class Store>
void centring_data(Store store) {
  Lcg g{C::seed};
  for (int i = 0; i < C::n; ++i) {
    const long group = static_cast<long>(g.draw() % 2) + 1;
    const long k1 = (group - 1) * C::step + g.uniform(C::spread);
    const long k2 = k1 + g.uniform(C::spread);
    store(i, static_cast<int>(group), C::offset + static_cast<double>(k1) * C::unit,
          C::offset + static_cast<double>(k2) * C::unit);
  }
}
"""


def main():
    lines = [
        "// Generated by tools/gen_offset_reference.py (exact rational arithmetic).  Do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace qel::reference::offset {",
    ]
    lines += CPP_GENERATORS.split("\n")
    # Spread about 0.1 (a uniform half-width of 0.17), treatment means 0.2 apart.
    crd_case(lines, "Crd12", 20261215, 18009, 10**12, 1400, 1638)
    crd_case(lines, "Crd13", 20261216, 3000, 10**13, 88, 102)
    ibd_case(lines, "Ibd12", 20261217, 18000, 10**12, 1400, 1638)
    ibd_case(lines, "Ibd13", 20261218, 3000, 10**13, 88, 102)
    latin_case(lines, "Latin12", 20261219, 2001, 10**12, 1400, 1638)
    latin_case(lines, "Latin13", 20261220, 333, 10**13, 88, 102)
    factorial_case(lines, "Factorial12", 20261221, 2001, 10**12, 1400, 1638)
    factorial_case(lines, "Factorial13", 20261222, 333, 10**13, 88, 102)
    poly_case(lines, "Poly12", 20261223, 18009, 10**12)
    poly_case(lines, "Poly13", 20261224, 3000, 10**13)
    centring_cases(lines)
    lines.append("}  // namespace qel::reference::offset")
    lines.append("")
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
