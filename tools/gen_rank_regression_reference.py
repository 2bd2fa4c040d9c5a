#!/usr/bin/python3
"""Reference values for regression on ranks.

- Normal scores: the exact expected values, variances and covariances of
  Normal order statistics, by numerical integration of the order
  statistics' densities (scipy.integrate).
- Double-exponential scores of a sample of 2000 from the binomial sums in
  40-digit arithmetic.
- Logistic scores: the exact moments of uniform order statistics (Beta
  moments, mpmath): a(i) = E[2U(i) - 1], A(i, j) = 4 Cov(U(i), U(j)),
  B(i) = 2 E[U(i)(1 - U(i))].
- Whole fits: a separate transcription in mpmath (40 digits) with full
  matrices by observation: the scores of each sample (logistic from the
  Beta moments, extreme value from the exponential order statistics, double
  exponential from binomial sums), ties averaged within groups (each value
  compared with its group's first), T = X'a, M = X'(B - A)X summed over the
  samples, b = M^-1 T, T'M^-1 T, standard errors and standardised
  estimates.

Writes nonparam/g08/tests/rank_regression_reference.h."""
import math
import os

import mpmath as mp
from scipy import integrate, stats

mp.mp.dps = 40


# ---- Normal order statistics by integration

def normal_order_density(x, i, n):
    c = math.exp(math.lgamma(n + 1) - math.lgamma(i) - math.lgamma(n - i + 1))
    F = stats.norm.cdf(x)
    return c * F ** (i - 1) * stats.norm.sf(x) ** (n - i) * stats.norm.pdf(x)


def normal_mean(i, n):
    return integrate.quad(lambda x: x * normal_order_density(x, i, n), -12, 12, epsabs=1e-14, epsrel=1e-13,
                          limit=200)[0]


def normal_cov(i, j, n, mi, mj):
    if i == j:
        e2 = integrate.quad(lambda x: x * x * normal_order_density(x, i, n), -12, 12, epsabs=1e-14, epsrel=1e-13,
                            limit=200)[0]
        return e2 - mi * mi
    # i < j: joint density of X(i) = x < X(j) = y.
    c = math.exp(math.lgamma(n + 1) - math.lgamma(i) - math.lgamma(j - i) - math.lgamma(n - j + 1))

    def f(y, x):
        Fx, Fy = stats.norm.cdf(x), stats.norm.cdf(y)
        return x * y * c * Fx ** (i - 1) * (Fy - Fx) ** (j - i - 1) * stats.norm.sf(y) ** (n - j) * \
            stats.norm.pdf(x) * stats.norm.pdf(y)

    e = integrate.dblquad(f, -10, 10, lambda x: x, lambda x: 10, epsabs=1e-12, epsrel=1e-11)[0]
    return e - mi * mj


# ---- Scores of one sample size, by rank (0-based lists, V full)

def logistic_scores(n):
    n = mp.mpf(n)
    N = int(n)
    eu = [mp.mpf(i) / (n + 1) for i in range(1, N + 1)]
    z = [2 * e - 1 for e in eu]
    V = [[mp.mpf(0)] * N for _ in range(N)]
    for i in range(1, N + 1):
        for j in range(i, N + 1):
            # Cov(U(i), U(j)) = E[U(i) U(j)] - E U(i) E U(j), i <= j, from
            # E[U(i) U(j)] = i (j + 1) / ((n + 1)(n + 2)).
            cov = mp.mpf(i) * (j + 1) / ((n + 1) * (n + 2)) - eu[i - 1] * eu[j - 1]
            V[i - 1][j - 1] = V[j - 1][i - 1] = 4 * cov
    eta = []
    for i in range(1, N + 1):
        eu2 = mp.mpf(i) * (i + 1) / ((n + 1) * (n + 2))
        eta.append(2 * (eu[i - 1] - eu2))
    return z, eta, V


def extreme_scores(n):
    # Exponential order statistics (Renyi): E(i) = sum_{k<=i} 1/(n-k+1),
    # Cov(E(i), E(j)) = sum_{k<=min} 1/(n-k+1)^2.
    s1 = [mp.mpf(0)] * (n + 1)
    s2 = [mp.mpf(0)] * (n + 1)
    for i in range(1, n + 1):
        s1[i] = s1[i - 1] + mp.mpf(1) / (n - i + 1) ** 2
        s2[i] = s2[i - 1] + mp.mpf(1) / (n - i + 1)
    z = [s2[i] - 1 for i in range(1, n + 1)]
    eta = [s2[i] for i in range(1, n + 1)]
    V = [[s1[min(i, j)] for j in range(1, n + 1)] for i in range(1, n + 1)]
    return z, eta, V


# The rate of the double-exponential scores as the method stores it: the
# double nearest 0.6931471805, not ln 2.
RATE = mp.mpf(0.6931471805)


def double_exp_scores(n):
    # With E = exp(-RATE n):
    # for the upper half rank n + 1 - i, a = 1 - 2 E sum_{k<i} C(n, k) and
    # B = 2 (n - i + 1) E C(n, i - 1); the lower half by symmetry; the middle
    # rank of an odd n 0 and 2 q E C(n, q - 1).
    E = mp.exp(-RATE * n)
    z = [mp.mpf(0)] * n
    eta = [mp.mpf(0)] * n
    for i in range(1, n // 2 + 1):
        cs = sum(mp.binomial(n, k) for k in range(0, i))
        z[n - i] = 1 - 2 * E * cs
        z[i - 1] = -z[n - i]
        eta[n - i] = eta[i - 1] = 2 * (n - i + 1) * E * mp.binomial(n, i - 1)
    if n % 2 == 1:
        q = (n + 1) // 2
        z[q - 1] = mp.mpf(0)
        eta[q - 1] = 2 * q * E * mp.binomial(n, q - 1)
    V = [[None] * n for _ in range(n)]
    for a in range(n):
        for b in range(a, n):
            V[a][b] = V[b][a] = 1 - z[b] + z[a] - z[a] * z[b]
    return z, eta, V


SCORES = {2: logistic_scores, 3: extreme_scores, 4: double_exp_scores}


def tie_groups(ysorted, tol):
    groups = []
    i0 = 0
    n = len(ysorted)
    while i0 < n - 1:
        i = i0 + 1
        while i < n and abs(ysorted[i0] - ysorted[i]) <= tol:
            i += 1
        if i - i0 >= 2:
            groups.append(list(range(i0, i)))
        i0 = i
    return groups


def average_ties(z, eta, V, groups):
    n = len(z)
    if not groups or len(groups[0]) == n:
        return
    in_group = set(k for g in groups for k in g)
    for gi, g in enumerate(groups):
        c = len(g)
        zbar = sum(z[k] for k in g) / c
        s2 = sum((z[k] - zbar) ** 2 for k in g) / c
        ebar = sum(eta[k] for k in g) / c
        vbar = sum(V[k][k] for k in g) / c
        pair = sum(V[k][l] for k in g for l in g if k < l)
        w = 2 * pair / (c * (c - 1)) - s2 / (c - 1)
        for k in g:
            z[k] = zbar
            eta[k] = ebar
            V[k][k] = vbar + s2
            for l in g:
                if l != k:
                    V[k][l] = w
        for h in groups[gi + 1:]:
            mean = sum(V[k][l] for k in g for l in h) / (c * len(h))
            for k in g:
                for l in h:
                    V[k][l] = V[l][k] = mean
        for j in range(n):
            if j in in_group:
                continue
            mean = sum(V[k][j] for k in g) / c
            for k in g:
                V[k][j] = V[j][k] = mean


def fit(samples, idist, tol, p):
    """samples: list of (y list, x rows).  Returns parest (4p+1), M (p by p)
    and M^-1, or None when every sample is all tied."""
    T = [mp.mpf(0)] * p
    M = mp.zeros(p, p)
    informative = 0
    for y, xrows in samples:
        m = len(y)
        order = sorted(range(m), key=lambda k: (y[k], k))   # stable ranks
        rank = [0] * m
        for r, k in enumerate(order):
            rank[k] = r
        ys = [y[k] for k in order]
        z, eta, V = SCORES[idist](m)
        groups = tie_groups(ys, tol)
        if groups and len(groups[0]) == m:
            continue
        average_ties(z, eta, V, groups)
        informative += 1
        # By observation: a = z[rank], B - A with B = diag(eta[rank]).
        for l in range(p):
            T[l] += sum(z[rank[k]] * xrows[k][l] for k in range(m))
        for l in range(p):
            for c in range(p):
                s = mp.mpf(0)
                for j in range(m):
                    for k in range(m):
                        bma = (eta[rank[j]] if j == k else 0) - V[rank[j]][rank[k]]
                        s += xrows[j][l] * bma * xrows[k][c]
                M[l, c] += s
    if informative == 0:
        return None
    Minv = M ** -1
    b = [sum(Minv[i, j] * T[j] for j in range(p)) for i in range(p)]
    stat = sum(T[i] * b[i] for i in range(p))
    se = [mp.sqrt(Minv[i, i]) for i in range(p)]
    parest = T + b + [stat] + se + [b[i] / se[i] for i in range(p)]
    return parest, M, Minv


# ---- Data sets

TWO_SAMPLES = [
    ([2.1, 4.7, 1.3, 3.8, 5.9], [[1.0, 0.5], [2.0, -1.0], [0.0, 2.0], [3.5, 1.5], [1.5, 0.0]]),
    ([0.4, 2.2, 1.1, 3.3], [[2.0, 1.0], [0.5, 3.0], [1.0, -2.0], [4.0, 0.5]]),
]
# Ties: 1.0 and 1.4 within 0.5 of each other, 1.8 only within 0.5 of 1.4;
# a second group 3.0, 3.2, 3.4.
TIED = [
    ([1.0, 1.8, 1.4, 3.0, 3.4, 5.0, 3.2], [[1.0, 2.0], [0.5, -1.0], [2.0, 0.0], [-1.0, 1.0], [3.0, 2.5],
                                            [0.0, 1.5], [1.5, -0.5]]),
]
# Samples of equal size apart, ties in the first, an all-tied sample of that
# size after it, and a sample of one.
EQUAL_SIZES = [
    ([1.0, 1.05, 2.0, 3.0], [[1.0], [2.0], [4.0], [3.0]]),
    ([5.0, 5.02], [[1.0], [7.0]]),
    ([2.0, 1.0, 4.0, 3.0], [[2.0], [1.0], [0.0], [5.0]]),
    ([3.0, 3.01, 3.02, 3.03], [[1.0], [2.0], [3.0], [4.0]]),
    ([1.0, 4.0, 2.0, 3.0], [[0.5], [1.5], [2.5], [-3.0]]),
    ([9.0], [[6.0]]),
]
NAMES = {2: "logistic", 3: "extreme value", 4: "double exponential"}

# name, idist, tol, p, samples (y, x rows)
DATA = ([(f"two samples, {NAMES[d]}", d, 1e-6, 2, TWO_SAMPLES) for d in (2, 3, 4)] +
        [(f"ties, {NAMES[d]}", d, 0.5, 2, TIED) for d in (2, 3, 4)] +
        [(f"equal sizes, {NAMES[d]}", d, 0.1, 1, EQUAL_SIZES) for d in (2, 3)])


def fmt(v):
    return repr(float(v))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = [
        "// Reference values for regression on ranks: exact moments of Normal order",
        "// statistics by numerical integration (scipy), exact logistic scores from",
        "// the moments of uniform order statistics (mpmath), and whole fits from a",
        "// separate transcription with full matrices in 40-digit arithmetic",
        "// (mpmath).",
        "// Generated by tools/gen_rank_regression_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::rank_regression {",
        "",
    ]
    # Normal order statistics of n = 5 (means, packed covariances) and 10 (means).
    for n in (5, 10):
        means = [normal_mean(i, n) for i in range(1, n + 1)]
        out.append(f"inline constexpr double kNormalMeans{n}[] = {{{', '.join(fmt(v) for v in means)}}};")
        if n == 5:
            packed = []
            for j in range(1, n + 1):
                for i in range(1, j + 1):
                    packed.append(normal_cov(i, j, n, means[i - 1], means[j - 1]))
            out.append(f"inline constexpr double kNormalCov{n}[] = {{{', '.join(fmt(v) for v in packed)}}};")
    # Logistic scores, packed covariances and B-diagonal of n = 5 and the
    # first and last few of n = 1300.
    z, eta, V = logistic_scores(5)
    out.append(f"inline constexpr double kLogisticScores5[] = {{{', '.join(fmt(v) for v in z)}}};")
    out.append(f"inline constexpr double kLogisticEta5[] = {{{', '.join(fmt(v) for v in eta)}}};")
    packed = [V[i][j] for j in range(5) for i in range(j + 1)]
    out.append(f"inline constexpr double kLogisticCov5[] = {{{', '.join(fmt(v) for v in packed)}}};")
    n = 1300
    nn = mp.mpf(n)
    # (rank i, rank j, covariance) for a few pairs of n = 1300, from the Beta moments.
    picks = [(1, 1), (1, 1300), (650, 651), (1300, 1300), (7, 1000)]
    rows = []
    for i, j in picks:
        eui, euj = mp.mpf(i) / (nn + 1), mp.mpf(j) / (nn + 1)
        cov = 4 * (mp.mpf(i) * (j + 1) / ((nn + 1) * (nn + 2)) - eui * euj)
        rows.append(f"{{{i}, {j}, {fmt(cov)}}}")
    out.append("struct CovPick { int i, j; double value; };")
    out.append(f"inline constexpr CovPick kLogisticCov1300[] = {{{', '.join(rows)}}};")
    # Double-exponential scores of n = 2000, where C(n, k) and E leave the
    # range of doubles: (rank, score, B-diagonal) from the binomial sums.
    n = 2000
    E = mp.exp(-RATE * n)
    cum = [mp.mpf(0)]
    for k in range(n + 1):
        cum.append(cum[-1] + mp.binomial(n, k))   # cum[i] = sum_{k<i} C(n, k)
    rows = []
    for r in (1, 2, 500, 950, 1000, 1001, 1500, 2000):
        i = n + 1 - r if r > n // 2 else r          # the upper-half index of the pair
        a = 1 - 2 * E * cum[i]
        b = 2 * (n - i + 1) * E * mp.binomial(n, i - 1)
        rows.append(f"{{{r}, {fmt(a if r > n // 2 else -a)}, {fmt(b)}}}")
    out.append("struct ScorePick { int rank; double score, eta; };")
    out.append(f"inline constexpr ScorePick kDoubleExp2000[] = {{{', '.join(rows)}}};")
    out.append("")

    out += [
        "struct Fit {",
        "  const char *name;",
        "  int idist;",
        "  double tol;",
        "  int p, ns;",
        "  const int *nv;",
        "  const double *y;",
        "  const double *x;        // nsum rows of p, row-major",
        "  const double *parest;   // 4p + 1",
        "  const double *m;        // p by p, row-major",
        "  const double *minv;     // p by p, row-major",
        "};",
        "",
    ]
    fits = []
    for idx, (name, idist, tol, p, samples) in enumerate(DATA):
        res = fit(samples, idist, tol, p)
        nv = [len(s[0]) for s in samples]
        ys = [v for s in samples for v in s[0]]
        xs = [v for s in samples for row in s[1] for v in row]
        parest, M, Minv = res
        out.append(f"inline constexpr int kNv{idx}[] = {{{', '.join(str(v) for v in nv)}}};")
        out.append(f"inline constexpr double kY{idx}[] = {{{', '.join(fmt(v) for v in ys)}}};")
        out.append(f"inline constexpr double kX{idx}[] = {{{', '.join(fmt(v) for v in xs)}}};")
        out.append(f"inline constexpr double kParest{idx}[] = {{{', '.join(fmt(v) for v in parest)}}};")
        out.append(f"inline constexpr double kM{idx}[] = {{{', '.join(fmt(M[i, j]) for i in range(p) for j in range(p))}}};")
        out.append(
            f"inline constexpr double kMinv{idx}[] = {{{', '.join(fmt(Minv[i, j]) for i in range(p) for j in range(p))}}};")
        fits.append(f'    {{"{name}", {idist}, {tol!r}, {p}, {len(samples)}, kNv{idx}, kY{idx}, kX{idx}, '
                    f'kParest{idx}, kM{idx}, kMinv{idx}}},')
    out += ["", "inline constexpr Fit kFits[] = {"] + fits + ["};", "",
                                                              "}  // namespace qel::reference::rank_regression", ""]
    with open(os.path.join(root, "nonparam/g08/tests/rank_regression_reference.h"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
