#!/usr/bin/python3
# Needs python3-mpmath, python3-scipy and r-base-core (scripts/deps.sh
# --generators); run with /usr/bin/python3.
"""Reference values for the thread generator's reference vectors, Beta and
Gamma variates and time series.

An independent model of the methods on the big-integer model of the basic
generator (tools/gen_random_reference.py): the interval method for Normal
variates with its carried uniform, the Beta and Gamma rejection methods, the
multivariate Normal set-up and draw.  Discrete draws are the inversion of the
exact distribution function (mpmath) restricted to the table's range.
Chi-square cells, bin edges and critical values come from scipy; ARMA
autocorrelations from R's ARMAacf.

Prints the header; --write [PATH] writes it (default
random/tests/thread_variate_reference.h).
"""
import math
import os
import subprocess
import sys
from fractions import Fraction

import mpmath
from scipy import stats

DEFAULT = "random/tests/thread_variate_reference.h"
A = 13 ** 13
M = 2 ** 60
CAP = 1.0 - 2.0 ** -53
TINY = 2.0 ** -1022
HUGE = sys.float_info.max
mpmath.mp.dps = 40


class Stream:
    """The thread's uniforms after a repeatable seeding with s."""

    def __init__(self, s):
        self.x = (A * (4 * abs(s) + 2)) % M  # the value skipped at seeding
        self.carried = 1.0                   # the Normal generator's uniform

    def u(self):
        self.x = (A * self.x) % M
        return min(float(Fraction(self.x, M)), CAP)


CUTS = [0.0] + [float(stats.norm.isf(2.0 ** -(k + 1))) for k in range(1, 41)]


def normal(st, mean, sd):
    c = st.u()
    d, i = st.carried, 1
    while d <= 0.5 and i < 40:
        i += 1
        d += d
    lo = CUTS[i - 1]
    width = CUTS[i] - lo
    while True:
        x = c * width
        h = x * (lo + x / 2.0)
        while True:
            u1 = st.u()
            if h <= u1:
                r = (u1 - h) / (1.0 - h)
                if r > 0.5:
                    st.carried = 2.0 * r - 1.0
                    return mean - sd * (x + lo)
                st.carried = 2.0 * r
                return mean + sd * (x + lo)
            u2 = st.u()
            if u1 <= u2:
                c = (u2 - u1) / (1.0 - u1)
                break
            h = u2


L4 = 1.386294364929199
L5 = 2.609437942504883


def beta(st, a, b):
    lo, hi, sw = min(a, b), max(a, b), a > b
    U = st.u
    if a < 0.5 and b < 0.5:
        while True:
            u1 = U()
            v = u1 ** (1 / a)
            u2 = U()
            w = v + u2 ** (1 / b)
            if w < TINY:
                lv, lw = math.log(u1) / a, math.log(u2) / b
                try:
                    return 1.0 / (1.0 + math.exp(lw - lv))
                except OverflowError:
                    return 0.0
            if w <= 1:
                return v / w
    if lo > 1:
        al = lo + hi
        be = math.sqrt((al - 2) / (2 * lo * hi - al))
        ga = lo + 1 / be
        while True:
            u1 = U()
            V = be * math.log(u1 / (1 - u1))
            W = lo * math.exp(V)
            u2 = U()
            z = u2 * u1 * u1
            r = ga * V - L4
            s = lo + r - W
            if (5 * z <= s + L5 or s >= math.log(z)
                    or not (r + al * math.log(al / (hi + W)) < math.log(z))):
                return hi / (hi + W) if sw else W / (hi + W)
    if lo < 1 < hi:
        t = (1 - lo) / (hi + 1 - lo)
        p = hi * t / (hi * t + lo * (1 - t) ** hi)
        while True:
            u1, u2 = U(), U()
            if u1 <= p:
                y = t * (u1 / p) ** (1 / lo)
                ok = (hi - 1) * math.log(1 - y) >= math.log(u2)
            else:
                y = 1 - (1 - t) * ((1 - u1) / (1 - p)) ** (1 / hi)
                ok = (lo - 1) * math.log(y / t) >= math.log(u2)
            if ok:
                return 1 - y if sw else y
    al = lo + hi
    be = 1 / lo
    de = 1 + hi - lo
    k1 = de * (0.0138889 + 0.0416667 * lo) / (hi * be - 0.777778)
    k2 = 0.25 + (0.5 + 0.25 / de) * lo
    theta = 1 / (1 + (hi / (lo * HUGE)) ** lo)
    while True:
        u1, u2 = U(), U()
        y = u1 * u2
        z = u1 * y
        if u1 < 0.5:
            if u1 < TINY or z <= 0 or 0.25 * u2 + z - y >= k1:
                continue
        elif z >= k2:
            continue
        if u1 >= theta:
            if (u1 >= 0.5 and z <= 0.25) or (1 + lo / hi) ** al >= 4 * z:
                return 1.0 if sw else 0.0
            continue
        V = be * math.log(u1 / (1 - u1))
        W = hi * math.exp(V)
        cand = W / (lo + W) if sw else lo / (lo + W)
        if u1 >= 0.5 and z <= 0.25:
            return cand
        r = al * (math.log(al / (lo + W)) + V) - L4
        if z - 1 <= r:
            return cand
        if z - 1 > r * z:
            continue
        if math.log(z) <= r:
            return cand


def gamma(st, a, b):
    U = st.u
    if a < 1:
        t = 1 - a
        p = t / (t + a * math.exp(-t))
        theta = p * (TINY / t) ** a
        while True:
            u = U()
            if u <= theta:
                y = w = 0.0
            elif u <= p:
                y = t * (u / p) ** (1 / a)
                w = y
            else:
                y = t + math.log((1 - p) / (1 - u))
                w = t * math.log(y / t)
            v = U()
            if 1 - v > w:
                return y * b
            if 1 / v - 1 <= w:
                continue
            if -math.log(v) > w:
                return y * b
    if a == 1:
        return -math.log(U()) * b
    c1, c2 = a - 1, 3 * a - 0.75
    while True:
        u = U()
        w = u - u * u
        s = math.sqrt(c2 / w) * (u - 0.5)
        y = c1 + s
        if y <= 0:
            continue
        v = U()
        z = 64 * w ** 3 * v * v
        if z < 1 - 2 * s * s / y or math.log(z) < 2 * (c1 * math.log(y / c1) - s):
            return y * b


def mvn_factor(c, eps):
    """Lower factor of C plus the tolerance on every pivot, as the set-up
    forms it."""
    n = len(c)
    f = max([0.0] + [c[j][j] for j in range(n)])
    em = 2.0 ** -53
    tol = f * ((n + 3) * em / 2 + n * max(eps, em))
    L = [[0.0] * n for _ in range(n)]
    for j in range(n):
        for i in range(j, n):
            h = c[j][i] - sum(L[i][k] * L[j][k] for k in range(j))
            if i == j:
                L[j][j] = math.sqrt(h + tol)
            else:
                L[i][j] = h / L[j][j]
    return L


def cxx(v):
    if v != v:
        return "NAN"
    return repr(float(v))


def arr(vals):
    return "{" + ", ".join(cxx(v) for v in vals) + "}"


# ---- Discrete tables: range of values kept and exact inversion.

def poisson_range(t):
    s = math.sqrt(t)
    d = 7.15 * s
    return max(0, math.trunc(t - d)), math.trunc(t + d + 8.5)


def binomial_range(n, p):
    q = 1 - p
    np_ = n * p
    d = 7.15 * math.sqrt(q * np_)
    hif, lof = np_ + d + 8.5, np_ - d
    if p > 0.5:
        hif, lof = np_ + d + 1, np_ - d - 7.5
    return max(0, math.trunc(lof)), min(n, math.trunc(hif))


def invert(pmf, lo, hi, us):
    """Smallest k in lo..hi whose cumulative probability (restricted to
    lo..hi) reaches u, for each u."""
    probs = [pmf(k) for k in range(lo, hi + 1)]
    total = mpmath.fsum(probs)
    cum, s = [], mpmath.mpf(0)
    for pr in probs:
        s += pr
        cum.append(s / total)
    out = []
    for u in us:
        k = next(i for i, c in enumerate(cum) if u <= c)
        near = min(abs(mpmath.mpf(u) - c) for c in cum)
        assert near > 1e-12, "a uniform lies too close to a cell boundary"
        out.append(lo + k)
    return out


def chi_cells(pmf_vals, support_lo, n_draws):
    """Cells (first value, last value, probability) with expected counts of at
    least 40, tails merged into the end cells."""
    cells = []
    cur_lo, cur_p = support_lo, 0.0
    for i, pr in enumerate(pmf_vals):
        cur_p += pr
        if cur_p * n_draws >= 40:
            cells.append([cur_lo, support_lo + i, cur_p])
            cur_lo, cur_p = support_lo + i + 1, 0.0
    if cur_p > 0 and cells:
        cells[-1][1] = support_lo + len(pmf_vals) - 1
        cells[-1][2] += cur_p
    cells[0][0] = -2147483647
    cells[-1][1] = 2147483647
    return cells


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    out = ["// Generated by tools/gen_thread_variate_reference.py; do not edit.", "#pragma once", "",
           "#include <climits>", "#include <cmath>", "", "namespace qel::thread_variate_reference {", ""]

    # Beta and Gamma: the first values and the sum of 400 after seeding 1.
    count = 400
    out.append("struct ShapeCase {\n  double a, b;\n  double first[8];  // the first variates after g05cbc(1)\n"
               "  double sum;       // sum of the first %d\n  int limits;       // variates equal to 0 or 1 exactly\n};"
               % count)
    for name, fn, cases in (("kBetaCases", beta, [(0.3, 0.3), (0.001, 0.002), (2, 2), (3, 2), (0.5, 3), (3, 0.5),
                                                   (0.3, 0.6), (0.6, 0.3), (1, 3), (0.6, 0.01), (0.01, 0.6)]),
                            ("kGammaCases", gamma, [(0.3, 2), (0.01, 1), (1, 2), (1.0000001, 1), (5, 0.5)])):
        out.append("inline constexpr ShapeCase %s[] = {" % name)
        for a, b in cases:
            st = Stream(1)
            vals = [fn(st, a, b) for _ in range(count)]
            limits = sum(1 for v in vals if v in (0.0, 1.0))
            out.append("    {%r, %r, %s, %s, %d}," % (a, b, arr(vals[:8]), cxx(math.fsum(vals)), limits))
        out.append("};")
        out.append("")

    # Goodness of fit: 19 inner edges of 20 equiprobable bins.
    out.append("struct BinCase {\n  double a, b;\n  double edges[19];\n};")
    beta_fit = [(0.3, 0.3), (0.4, 0.2), (2, 5), (5, 2), (0.5, 3), (3, 0.5), (0.3, 0.6), (1, 3), (0.8, 0.9),
                (1, 1)]
    gamma_fit = [(0.3, 2), (0.01, 1), (1, 2), (1.0000001, 1), (5, 0.5), (50, 1)]
    out.append("inline constexpr BinCase kBetaBins[] = {")
    for a, b in beta_fit:
        out.append("    {%r, %r, %s}," % (a, b, arr(stats.beta.ppf([k / 20 for k in range(1, 20)], a, b))))
    out.append("};")
    out.append("inline constexpr BinCase kGammaBins[] = {")
    for a, b in gamma_fit:
        out.append("    {%r, %r, %s}," % (a, b, arr(stats.gamma.ppf([k / 20 for k in range(1, 20)], a, scale=b))))
    out.append("};")
    out.append("")

    # Multivariate Normal: three vectors after g05cbc(1).
    a = [1.0, -2.0, 0.5]
    c = [[4.0, 1.2, -0.8], [1.2, 2.0, 0.3], [-0.8, 0.3, 1.5]]
    eps = 0.01
    L = mvn_factor(c, eps)
    st = Stream(1)
    vecs = []
    for _ in range(3):
        x = [normal(st, 0.0, 1.0) for _ in range(3)]
        vecs += [a[k] + sum(L[k][i] * x[i] for i in range(k + 1)) for k in range(3)]
    out.append("// Multivariate Normal: mean, covariance, eps, and three vectors after g05cbc(1).")
    out.append("inline constexpr double kMvnMean[3] = %s;" % arr(a))
    out.append("inline constexpr double kMvnCov[3][3] = {%s};" % ", ".join(arr(r) for r in c))
    out.append("inline constexpr double kMvnEps = %r;" % eps)
    out.append("inline constexpr double kMvnFactor[6] = %s;  // packed by columns" %
               arr([L[i][j] for j in range(3) for i in range(j, 3)]))
    out.append("inline constexpr double kMvnDraws[9] = %s;" % arr(vecs))
    out.append("")

    # Discrete draws: inversion of the exact distribution on the stream.
    ndraw = 100
    st = Stream(1)
    us = [st.u() for _ in range(ndraw)]
    out.append("// Discrete draws after g05cbc(1): the inversion of the exact distribution")
    out.append("// function, restricted to the table's range, at the stream's uniforms.")
    out.append("struct DiscreteCase {\n  int kind;  // 0 Poisson(t), 1 binomial(n, p)\n  double t;\n  int n;\n"
               "  double p;\n  int draws[%d];\n};" % ndraw)
    out.append("inline constexpr DiscreteCase kDiscreteCases[] = {")
    for t in (0.0, 3.5, 50.0, 1234.5):
        lo, hi = poisson_range(t)
        pm = lambda k, t=t: mpmath.exp(-t + k * mpmath.log(t) - mpmath.loggamma(k + 1)) if t > 0 else (1 if k == 0 else 0)
        out.append("    {0, %r, 0, 0.0, {%s}}," % (t, ", ".join(str(v) for v in invert(pm, lo, hi, us))))
    for n, p in ((0, 0.3), (20, 0.3), (100, 0.4), (30, 0.8), (1000, 0.9), (7, 1.0), (7, 0.0), (500, 0.5)):
        lo, hi = binomial_range(n, p)
        pm = lambda k, n=n, p=p: mpmath.binomial(n, k) * mpmath.mpf(p) ** k * (1 - mpmath.mpf(p)) ** (n - k)
        out.append("    {1, 0.0, %d, %r, {%s}}," % (n, p, ", ".join(str(v) for v in invert(pm, lo, hi, us))))
    out.append("};")
    out.append("")

    # Chi-square cells of the discrete goodness of fit.
    nfit = 20000
    out.append("// Chi-square cells (first value, last value, probability) for %d draws," % nfit)
    out.append("// with the critical value at significance 0.001.")
    out.append("struct Cell {\n  int first, last;\n  double prob;\n};")
    out.append("struct DiscreteFit {\n  int kind;  // 0 Poisson, 1 binomial, 2 given pdf\n  double t;\n  int n;\n"
               "  double p;\n  int ncells;\n  Cell cells[200];\n  double critical;\n};")
    out.append("inline constexpr int kDiscreteFitDraws = %d;" % nfit)
    out.append("inline constexpr DiscreteFit kDiscreteFits[] = {")
    fits = [(0, 3.5, 0, 0.0), (0, 50.0, 0, 0.0), (0, 1234.5, 0, 0.0), (1, 0.0, 20, 0.3), (1, 0.0, 100, 0.4),
            (1, 0.0, 30, 0.8), (1, 0.0, 1000, 0.9)]
    for kind, t, n, p in fits:
        if kind == 0:
            top = int(t + 20 * math.sqrt(t) + 30)
            vals = [float(stats.poisson.pmf(k, t)) for k in range(top + 1)]
        else:
            vals = [float(stats.binom.pmf(k, n, p)) for k in range(n + 1)]
        cells = chi_cells(vals, 0, nfit)
        assert len(cells) <= 200
        crit = float(stats.chi2.ppf(0.999, len(cells) - 1))
        body = ", ".join("{%d, %d, %s}" % (lo, hi, cxx(pr)) for lo, hi, pr in cells)
        out.append("    {%d, %r, %d, %r, %d, {%s}, %r}," % (kind, t, n, p, len(cells), body, crit))
    out.append("};")
    out.append("inline constexpr double kChiSquareCritical3 = %r;" % float(stats.chi2.ppf(0.999, 3)))
    out.append("inline constexpr double kChiSquareCritical19 = %r;" % float(stats.chi2.ppf(0.999, 19)))
    out.append("inline constexpr double kKolmogorovCritical20000 = %r;" % float(stats.kstwo.ppf(0.999, 20000)))
    out.append("")

    # ARMA autocorrelations from R (our model has minus signs on theta).
    phi, theta = [0.5, 0.3], [0.4]
    rcode = "cat(format(ARMAacf(ar=c(%s), ma=c(%s), lag.max=4), digits=17), sep='\\n')" % (
        ",".join(map(str, phi)), ",".join(str(-t) for t in theta))
    res = subprocess.run(["Rscript", "-e", rcode], capture_output=True, text=True, check=True)
    acf = [float(v) for v in res.stdout.split()]
    out.append("// ARMA(2, 1) with phi = {0.5, 0.3}, theta = {0.4}: autocorrelations at lags 0..4")
    out.append("// from R's ARMAacf (whose moving-average signs are the opposite of theta's).")
    out.append("inline constexpr double kArmaPhi[2] = %s;" % arr(phi))
    out.append("inline constexpr double kArmaTheta[1] = %s;" % arr(theta))
    out.append("inline constexpr double kArmaAcf[5] = %s;" % arr(acf))
    out.append("")
    out.append("}  // namespace qel::thread_variate_reference")
    text = "\n".join(out) + "\n"
    if len(argv) > 1 and argv[1] == "--write":
        with open(argv[2] if len(argv) > 2 else DEFAULT, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
