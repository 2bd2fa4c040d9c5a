#!/usr/bin/python3
# Needs python3-numpy, python3-scipy and r-base-core (scripts/deps.sh
# --generators); run with /usr/bin/python3.
"""Reference values for the permutations, samples, ARMA series and random
matrices drawn from the seeded generators.

Independent models written from the methods' descriptions, on the uniform
streams of tools/gen_seeded_variates_reference.py (basic generator in big
integers, first Wichmann-Hill generator):

- permutations (upward Fisher-Yates shuffle) and selection sampling, with
  the final generator states;
- ARMA series: the stationary start (step-down to partial
  autocorrelations, draws, step-up) and the recursion, two calls in a row;
  the variance factor and the autocovariances of one model from R
  (ARMAtoMA, ARMAacf);
- random orthogonal matrices formed in numpy as products of the
  reflections I - 2 w w'/w'w made from the same Normal draws;
- random correlation matrices: the start matrix formed in numpy from the
  reflections, then the random rotations, each case checked against numpy
  eigvalsh; one case chosen where some diagonal elements already equal 1
  and the element left unfixed is not the last one;
- 2 x 2 matrices whose rotation cosine rounds outside [-1, 1].

Prints the header; --write [PATH] writes it (default
random/tests/seeded_arrays_reference.h).
"""
import math
import os
import subprocess
import sys

import numpy as np
from scipy import stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_seeded_variates_reference import (BASIC_SEED, EPS, WH_SEED, make,  # noqa: E402
                                           normal)

DEFAULT = "random/tests/seeded_arrays_reference.h"


def start(igen):
    return make(igen, BASIC_SEED if igen == 0 else WH_SEED)


# ---------------------------------------------------------------- permutations

def permute(g, values):
    a, n, k, factor = list(values), len(values), 2, 1.0
    while k <= n:
        for u in g.vector(min(250, n - k + 1)):
            factor += 1.0
            j = min(k, int(factor * u) + 1)
            a[j - 1], a[k - 1] = a[k - 1], a[j - 1]
            k += 1
    return a


def sample(g, pop, m):
    n, left, need, out, j = len(pop), len(pop), m, [], 0
    while j < n and need > 0:
        for u in g.vector(min(250, n - j)):
            if left * u <= need:
                out.append(pop[j])
                need -= 1
            left -= 1
            j += 1
    return out


# ---------------------------------------------------------------- ARMA

def arma_setup(g, xmean, phi, theta, avar):
    p, q = len(phi), len(theta)
    L = max(p, q + 1)
    nr = p + q + 5 + L
    r = [0.0] * nr
    t = nr if p >= q + 1 else nr - (q + 1 - p)
    c = list(phi)
    prod = 1.0
    for i in range(1, p + 1):
        k = p - i + 1
        a = c[k - 1]
        gg = 1.0 - a * a
        prod *= gg
        if not prod >= 2.0 * (p + 1.0) * EPS:
            return None, prod
        old = list(c)
        for j in range(1, k):
            c[j - 1] = (old[j - 1] + a * old[k - 1 - j]) / gg
        if (k - 1) % 2 == 1:
            mid = (k - 1) // 2
            c[mid] = (a + 1.0) * old[mid] / gg
        r[t - i] = normal(g, 0.0, 1.0 / prod, 1)[0]
    if p == 0:
        normal(g, 0.0, 1.0, 1)
    v0 = t - p
    for i in range(1, p):
        s = r[v0 + i]
        for k in range(1, i + 1):
            s += c[k - 1] * r[v0 + i - k]
        r[v0 + i] = s
        b = c[i]
        old = list(c)
        for j in range(1, i + 1):
            c[j - 1] = old[j - 1] - b * old[i - j]
        if i % 2 == 1:
            mid = (i - 1) // 2
            c[mid] = (1.0 - b) * old[mid]
    pos = t
    while pos < nr:
        z = normal(g, 0.0, 1.0, min(250, nr - pos))
        for zi in z:
            w = zi
            for k in range(1, p + 1):
                w += phi[k - 1] * r[pos - k]
            r[pos] = w
            pos += 1
    sd = math.sqrt(avar)
    r[0], r[1], r[2], r[3] = p + 0.5, q + 1.5, nr + 0.5, xmean
    r[4:4 + p] = phi
    r[p + 4] = sd
    for j in range(1, q + 1):
        r[p + 4 + j] = -sd * theta[j - 1]
    return r, prod


def arma_generate(g, r, n):
    p, q1 = int(r[0]), int(r[1])
    first, last = p + q1 + 5, max(p, q1) + p + q1 + 4
    x = normal(g, 0.0, 1.0, n)
    for t in range(n):
        m = int(r[2])
        w, e = x[t], m
        for k in range(1, p + 1):
            w += r[3 + k] * r[e - 1]
            e = last if e == first else e - 1
        m = first if m + 1 > last else m + 1
        r[m - 1] = w
        r[2] = m + 0.5
        s, e = r[3], m
        for j in range(q1):
            s += r[p + 4 + j] * r[e - 1]
            e = last if e == first else e - 1
        x[t] = s
    return x


# (xmean, phi, theta, avar, n1, n2)
ARMA = [
    (1.5, [0.5, -0.3], [0.4], 2.0, 7, 5),
    (0.0, [], [0.6, -0.2], 1.0, 6, 3),
    (-2.0, [0.7, -0.1, 0.2], [], 0.5, 5, 4),
    (0.25, [-0.6], [0.3, 0.1, -0.4], 3.0, 4, 6),
    (0.0, [0.4, 0.2, -0.2, 0.1], [0.5], 1.0, 3, 3),
    (4.0, [0.3], [0.2], 0.0, 4, 2),
]
ACF_MODEL = (0.0, [0.5, -0.3], [0.4], 2.0)
ACF_N = 200000
ACF_LAGS = 6


def r_arma(phi, theta, avar):
    """Var factor, autocovariances (lags 0..ACF_LAGS-1) of x from R."""
    ar = "c(%s)" % ",".join(repr(v) for v in phi) if phi else "numeric(0)"
    ma = "c(%s)" % ",".join(repr(-v) for v in theta) if theta else "numeric(0)"
    prog = ("options(digits=17); psiw <- c(1, ARMAtoMA(ar=%s, ma=numeric(0), lag.max=5000)); "
            "psi <- c(1, ARMAtoMA(ar=%s, ma=%s, lag.max=5000)); "
            "g0 <- %r * sum(psi^2); acf <- ARMAacf(ar=%s, ma=%s, lag.max=%d); "
            "cat(1/sum(psiw^2), g0 * acf, sep='\\n')") % (ar, ar, ma, avar, ar, ma, ACF_LAGS - 1)
    out = subprocess.run(["Rscript", "-e", prog], capture_output=True, text=True, check=True).stdout.split()
    vals = [float(v) for v in out]
    return vals[0], vals[1:]


# ---------------------------------------------------------------- orthogonal

def reflection(x, l):
    """I - 2 w w'/w'w of order l acting on the last len(x) coordinates."""
    u = len(x)
    w = np.array(x, dtype=float)
    w[0] += math.copysign(np.linalg.norm(x), x[0])
    h = np.eye(l)
    h[l - u:, l - u:] -= 2.0 * np.outer(w, w) / np.dot(w, w)
    return h


def orthogonal(g, l):
    """Q = D H_l ... H_2 and the draws' signs."""
    q = np.eye(l)
    d = np.ones(l)
    for u in range(2, l + 1):
        x = normal(g, 0.0, 1.0, u)
        d[l - u] = -math.copysign(1.0, x[0])
        q = reflection(x, l) @ q
    assert g.scalar() > 0.0
    return np.diag(d) @ q, d


def orthogonal_case(g, left, m, n):
    l = m if left else n
    q, d = orthogonal(g, l)
    if left:
        return q[:, :n]
    # A Q = A H_2 ... H_l D: with H symmetric that is (D H_l ... H_2)'.
    return q.T[:m, :]


ORTH = [(True, 4, 4), (True, 5, 3), (False, 3, 5), (False, 1, 4), (True, 2, 1), (False, 6, 6)]


# ---------------------------------------------------------------- correlation

def corr_start(g, d):
    n = len(d)
    c = np.diag(np.array(d, dtype=float))
    for l in range(2, n + 1):
        x = normal(g, 0.0, 1.0, l)
        h = reflection(x, n)
        c = h @ c @ h
    return (c + c.T) / 2.0


class RotationUniforms:
    def __init__(self, g):
        self.g, self.buf, self.cnt, self.pos = g, [0.0] * 151, 0, 0

    def fill(self, count):
        self.cnt = count
        self.buf[1:1 + count] = self.g.vector(count)

    def pair(self, rem):
        if self.pos == 0:
            self.fill(min(150, rem + 1))
            ua, ub = self.buf[1], self.buf[2]
            self.pos = 3 % (self.cnt + 1)
        elif self.pos == self.cnt:
            ua = self.buf[self.cnt]
            self.fill(min(150, rem))
            ub = self.buf[1]
            self.pos = 2
        else:
            ua, ub = self.buf[self.pos], self.buf[self.pos + 1]
            self.pos = (self.pos + 2) % (self.cnt + 1)
        return ua, ub

    def third(self):
        if self.pos == 0:
            return self.g.scalar()
        u = self.buf[self.pos]
        self.pos = (self.pos + 1) % (self.cnt + 1)
        return u


def unit_diagonal(g, c, eps):
    """Rotations in place; returns (ok, k initially fixed, index left unfixed)."""
    n = c.shape[0]
    mark = [0.0 if abs(c[i, i] - 1.0) <= eps else -2.0 for i in range(n)]
    k = mark.count(0.0)
    total = sum(c[i, i] for i in range(n) if mark[i] == 0.0)
    steps = n - k - 1
    if k == n:
        return True, k, None
    if steps <= 0:
        return False, k, None
    un = RotationUniforms(g)
    rem = 2 * steps - 1
    for _ in range(steps):
        above = [i for i in range(n) if mark[i] != 0.0 and not c[i, i] <= 1.0 + eps]
        below = [i for i in range(n) if mark[i] != 0.0 and c[i, i] <= 1.0 + eps]
        for i in above:
            mark[i] = 1.0
        for i in below:
            mark[i] = -1.0
        if not above or not below:
            return False, k, None
        ua, ub = un.pair(rem)
        ia = above[min(len(above), int(len(above) * ua) + 1) - 1]
        ib = below[min(len(below), int(len(below) * ub) + 1) - 1]
        f, s2 = min(ia, ib), max(ia, ib)
        a, b, cc = c[f, f], c[s2, s2], c[f, s2]
        delta, sigma = a - b, a + b - 2.0
        p = delta * delta / 4.0 + cc * cc
        bq = sigma * delta / 2.0
        disc = bq * bq - 4.0 * p * (sigma * sigma / 4.0 - cc * cc)
        r = 0.0 if disc < 0.0 else math.sqrt(disc)
        if un.third() >= 0.5:
            r = -r
        cos2 = min(1.0, max(-1.0, (r - bq) / (2.0 * p)))
        th = math.acos(cos2) / 2.0
        co, si = math.cos(th), math.sin(th)
        if not abs(si * si * b + co * co * a + 2.0 * co * si * cc - 1.0) <= eps:
            si = -si
        fixed = si * si * b + co * co * a + 2.0 * co * si * cc
        if not abs(fixed - 1.0) <= eps:
            return False, k, None
        mark[f] = 0.0
        old_f, old_s = c[:, f].copy(), c[:, s2].copy()
        newf, news = co * old_f + si * old_s, co * old_s - si * old_f
        c[:, f], c[:, s2] = newf, news
        c[f, :], c[s2, :] = newf, news
        c[f, f] = fixed
        c[s2, s2] = co * co * b + si * si * a - 2.0 * co * si * cc
        c[f, s2] = c[s2, f] = (co * co - si * si) * cc + co * si * (b - a)
        total += fixed
        rem -= 2
    last = max(i for i in range(n) if mark[i] != 0.0)
    c[last, last] = n - total
    return abs(c[last, last] - 1.0) <= eps, k, last


def correlation(g, d, eps):
    c = corr_start(g, d)
    ok, k, last = unit_diagonal(g, c, eps)
    return ok, c, k, last


CORR = [([2.0, 0.0], 1e-10), ([1.0], 1e-12), ([0.5, 1.5, 1.0, 1.0], 1e-10),
        ([3.0, 0.5, 0.25, 0.25, 1.0], 1e-10), ([0.1, 0.2, 0.3, 0.4, 1.0, 1.5, 3.5], 1e-9),
        ([1.0, 1.0, 1.0], 1e-12)]
# Cases with diagonal elements already unity within the (wide) tolerance
# before the rotations: on the Wichmann-Hill stream the first leaves element
# 0 fixed, the second element 3, so that the element left for the trace is
# not the last one.
FIXED = [([2.0, 1.0, 0.5, 0.5], 0.01), ([1.2, 1.1, 0.9, 0.8], 0.02)]


# ---------------------------------------------------------------- output

def fmt(v):
    v = float(v)
    if v == 0.0:
        return "0.0"
    return repr(v)


def arr(vs):
    return "{" + ", ".join(fmt(v) for v in vs) + "}"


def iarr(vs):
    return "{" + ", ".join(str(int(v)) for v in vs) + "}"


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    L = ["// Generated by tools/gen_seeded_arrays_reference.py; do not edit.", "#pragma once", "",
         "namespace qel::arrays_reference {", "",
         "inline constexpr int kBasicSeed = %d;  // igen 0: iseed {seed, 0, 0, 0} through g05kbc" % BASIC_SEED,
         "inline constexpr int kWichmannHillSeed = %d;  // igen 1: iseed {s, s+1, s+2, s+3}" % WH_SEED, ""]

    # Permutations of 0 .. n-1 and samples from 100, 101, ...
    L.append("struct PermutationCase {\n  int igen;\n  int n;\n  int first;  // in kPermuted\n"
             "  int final[4];\n};")
    perm_vals, rows = [], []
    for n in (1, 2, 5, 250, 251, 252, 600):
        for igen in (0, 1):
            g = start(igen)
            a = permute(g, list(range(n)))
            rows.append("    {%d, %d, %d, %s}," % (igen, n, len(perm_vals), iarr(g.state())))
            perm_vals += a
    L.append("inline constexpr int kPermuted[] = {")
    for k in range(0, len(perm_vals), 20):
        L.append("    " + ", ".join(str(v) for v in perm_vals[k:k + 20]) + ",")
    L.append("};")
    L.append("inline constexpr PermutationCase kPermutationCases[] = {")
    L += rows
    L.append("};")
    L.append("")
    L.append("struct SampleCase {\n  int igen;\n  int n;\n  int m;\n  int first;  // in kSampled\n"
             "  int final[4];\n};")
    samp_vals, rows = [], []
    for n, m in ((4, 2), (1, 1), (20, 20), (300, 300), (1000, 1), (300, 7), (600, 300), (251, 250)):
        for igen in (0, 1):
            g = start(igen)
            s = sample(g, [100 + i for i in range(n)], m)
            assert len(s) == m
            rows.append("    {%d, %d, %d, %d, %s}," % (igen, n, m, len(samp_vals), iarr(g.state())))
            samp_vals += s
    L.append("inline constexpr int kSampled[] = {")
    for k in range(0, len(samp_vals), 20):
        L.append("    " + ", ".join(str(v) for v in samp_vals[k:k + 20]) + ",")
    L.append("};")
    L.append("inline constexpr SampleCase kSampleCases[] = {")
    L += rows
    L.append("};")
    L.append("// Chi-square critical values at significance 0.001 (scipy): 23 degrees of")
    L.append("// freedom (the 24 permutations of 4 items), 9 (the 10 samples of 2 of 5).")
    L.append("inline constexpr double kChiSquare23 = %r;" % float(stats.chi2.ppf(0.999, 23)))
    L.append("inline constexpr double kChiSquare9 = %r;" % float(stats.chi2.ppf(0.999, 9)))
    L.append("")

    # ARMA: two calls (mode 2 with n1 terms, mode 1 with n2 terms).
    L.append("struct ArmaCase {\n  int igen;\n  double xmean;\n  int p;\n  double phi[4];\n  int q;\n"
             "  double theta[3];\n  double avar;\n  int n1;\n  int n2;\n  int first;  // in kArmaValues: n1 then n2 terms\n"
             "  double var;\n  int final[4];\n};")
    vals, rows = [], []
    for xmean, phi, theta, avar, n1, n2 in ARMA:
        for igen in (0, 1):
            g = start(igen)
            r, var = arma_setup(g, xmean, phi, theta, avar)
            x = arma_generate(g, r, n1) + arma_generate(g, r, n2)
            rows.append("    {%d, %s, %d, %s, %d, %s, %s, %d, %d, %d, %s, %s}," % (
                igen, fmt(xmean), len(phi), arr((phi + [0.0] * 4)[:4]), len(theta), arr((theta + [0.0] * 3)[:3]),
                fmt(avar), n1, n2, len(vals), fmt(var), iarr(g.state())))
            vals += x
    L.append("inline constexpr double kArmaValues[] = {")
    for k in range(0, len(vals), 4):
        L.append("    " + ", ".join(fmt(v) for v in vals[k:k + 4]) + ",")
    L.append("};")
    L.append("inline constexpr ArmaCase kArmaCases[] = {")
    L += rows
    L.append("};")
    # The variance factor of each model from R, the product of 1 - a(k)^2
    # being 1 / (variance of w with unit innovations).
    L.append("// 1 / sum psi_j^2 of the autoregressive part, from R, per row of kArmaCases.")
    L.append("inline constexpr double kArmaVarFromR[] = {")
    for xmean, phi, theta, avar, n1, n2 in ARMA:
        v, _ = r_arma(phi, theta, max(avar, 1.0))
        L.append("    %s, %s," % (fmt(v), fmt(v)))
    L.append("};")
    xmean, phi, theta, avar = ACF_MODEL
    _, acov = r_arma(phi, theta, avar)
    L.append("// Autocovariances of x at lags 0 .. %d from R, model: phi %s, theta %s, avar %s." % (
        ACF_LAGS - 1, phi, theta, avar))
    L.append("inline constexpr double kAcfPhi[] = %s;" % arr(phi))
    L.append("inline constexpr double kAcfTheta[] = %s;" % arr(theta))
    L.append("inline constexpr double kAcfAvar = %s;" % fmt(avar))
    L.append("inline constexpr int kAcfCount = %d;" % ACF_N)
    L.append("inline constexpr double kAutocovariance[] = %s;" % arr(acov))
    L.append("")

    # Orthogonal matrices from the identity, column-major m x n.
    L.append("struct OrthogonalCase {\n  int igen;\n  bool left;\n  int m;\n  int n;\n"
             "  int first;  // in kOrthogonal, column-major m x n\n  int final[4];\n};")
    vals, rows = [], []
    for left, m, n in ORTH:
        for igen in (0, 1):
            g = start(igen)
            a = orthogonal_case(g, left, m, n)
            rows.append("    {%d, %s, %d, %d, %d, %s}," % (igen, "true" if left else "false", m, n, len(vals),
                                                          iarr(g.state())))
            vals += list(a.flatten(order="F"))
    L.append("inline constexpr double kOrthogonal[] = {")
    for k in range(0, len(vals), 4):
        L.append("    " + ", ".join(fmt(v) for v in vals[k:k + 4]) + ",")
    L.append("};")
    L.append("inline constexpr OrthogonalCase kOrthogonalCases[] = {")
    L += rows
    L.append("};")
    L.append("")

    # Correlation matrices.
    cases = CORR + FIXED
    L.append("struct CorrelationCase {\n  int igen;\n  int n;\n  double d[7];\n  double eps;\n"
             "  int fixed_before;  // diagonal elements already unity before the rotations\n"
             "  int unfixed;       // 0-based element completed by the trace (-1: none)\n"
             "  int first;  // in kCorrelation, column-major n x n\n  int final[4];\n};")
    vals, rows, meta = [], [], []
    for d, eps in cases:
        for igen in (0, 1):
            g = start(igen)
            ok, c, k, last = correlation(g, d, eps)
            assert ok, (d, eps, igen)
            n = len(d)
            assert np.allclose(c, c.T, atol=0.0)
            ev = np.linalg.eigvalsh(c)
            assert np.max(np.abs(ev - np.sort(d))) < 1e-12, (d, ev)
            assert np.max(np.abs(np.diag(c) - 1.0)) <= eps
            rows.append("    {%d, %d, %s, %s, %d, %d, %d, %s}," % (
                igen, n, arr((d + [0.0] * 7)[:7]), fmt(eps), k, -1 if last is None else last, len(vals),
                iarr(g.state())))
            meta.append((igen, n, d, eps, k, -1 if last is None else last))
            vals += list(c.flatten(order="F"))
    assert any(r[4] >= 1 and r[5] not in (-1, r[1] - 1) for r in meta), meta
    L.append("inline constexpr double kCorrelation[] = {")
    for k in range(0, len(vals), 4):
        L.append("    " + ", ".join(fmt(v) for v in vals[k:k + 4]) + ",")
    L.append("};")
    L.append("inline constexpr CorrelationCase kCorrelationCases[] = {")
    L += rows
    L.append("};")
    L.append("")

    # 2 x 2 symmetric matrices (a, c; c, b), a just below 1 and c = 0,
    # whose rotation cosine (r - Bq) / (2P) for the positive root rounds
    # above 1 (cancellation in the discriminant).
    found = []
    for e in range(20, 44):
        for bb in (1.1, 1.2794823660111103, 1.5948920814368261, 1.9497985626218988):
            a, b, cc = 1.0 - 1.2345678 * 2.0 ** -e, bb, 0.0
            delta, sigma = a - b, a + b - 2.0
            p = delta * delta / 4.0 + cc * cc
            bq = sigma * delta / 2.0
            disc = bq * bq - 4.0 * p * (sigma * sigma / 4.0 - cc * cc)
            r = 0.0 if disc < 0.0 else math.sqrt(disc)
            if (r - bq) / (2.0 * p) > 1.0:
                found.append((a, b, cc))
    assert len(found) >= 3
    L.append("// (a, b, c) of 2 x 2 matrices whose rotation cosine rounds outside [-1, 1].")
    L.append("inline constexpr double kRoundedCosine[][3] = {")
    for a, b, cc in found[:6]:
        L.append("    %s," % arr([a, b, cc]))
    L.append("};")
    L.append("")
    L.append("}  // namespace qel::arrays_reference")
    text = "\n".join(L) + "\n"
    if len(argv) > 1 and argv[1] == "--write":
        with open(argv[2] if len(argv) > 2 else DEFAULT, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
