#!/usr/bin/python3
# Needs python3-mpmath and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the Durbin-Watson bounds, the von Mises
distribution function and the Kolmogorov-Smirnov tail probabilities.

  Durbin-Watson: P(d_L < d) = P(sum_{j=1..n-ip} (lambda_j - d) u_j^2 < 0)
  and P(d_U < d) with lambda_{ip+j-1} in place of lambda_j, where
  lambda_j = 2 (1 - cos(j pi / n)), by Imhof's integral in mpmath.

  von Mises: the integral of exp(vk (cos x - 1)) / (2 pi I0(vk) e^-vk) from
  -pi to t in mpmath at 30 digits.

  One-sided one-sample: scipy.stats.ksone.sf(d, n) (n <= 100).

  Two-sample: P(D >= k/(m n)) by counting the lattice paths (orderings of
  the two samples) whose largest |i n - j m| stays below k, in exact
  integer arithmetic; checked against a brute-force enumeration of every
  ordering where C(m + n, m) is small.  The large-sample forms: Smirnov's
  series scipy.special.kolmogorov(z) at z = d sqrt(m n/(m + n)) + 0.5/sqrt(n),
  and twice scipy's ksone.sf(d - 0.5/n, m) for very unequal samples.

The Durbin-Watson bounds, the von Mises distribution function and the
exact two-sample probabilities form the accuracy table
basicstats/tests/dw_vonmises_ks_accuracy_reference.h, computed at two
precisions through the generator core (tools/reference_core.py): their
errors are absolute (scale 1, the size of a probability), except the exact
two-sample probability's, measured against p + 0.01 (the test's bound is
1e-10 relative plus 1e-12).  The values from scipy's formulas (one-sided
tails, Smirnov's series, twice the one-sided tail) stay in
basicstats/tests/ks_tail_reference.h.

Usage: /usr/bin/python3 tools/gen_dw_vonmises_ks_reference.py; writes
both headers.
"""
from fractions import Fraction
from itertools import combinations
from math import comb, sqrt
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mpmath as mp  # noqa: E402
from scipy import special, stats  # noqa: E402

from reference_core import Family, fn, generate  # noqa: E402

BITS = (128, 192)
AGREE = 100


def imhof_below_zero(w):
    w = [mp.mpf(x) for x in w]
    if all(x > 0 for x in w):
        return mp.mpf(0)
    if all(x < 0 for x in w):
        return mp.mpf(1)

    def f(u):
        if u == 0:
            return sum(w) / 2
        theta = sum(mp.atan(x * u) for x in w) / 2
        lrho = sum(mp.log(1 + (x * u) ** 2) for x in w) / 4
        return mp.sin(theta) / u * mp.exp(-lrho)

    scale = 1 / max(abs(x) for x in w)
    points = [mp.mpf(0)] + [scale * mp.mpf(2) ** k for k in range(-8, 40)] + [mp.inf]
    return mp.mpf(0.5) - mp.quad(f, points) / mp.pi


def dw_bounds(n, ip, d):
    lam = lambda j: 2 * (1 - mp.cos(j * mp.pi / n))
    m = n - ip
    d = mp.mpf(d)
    lower = [lam(j) - d for j in range(1, m + 1)]
    upper = [lam(ip + j - 1) - d for j in range(1, m + 1)]
    return imhof_below_zero(lower), imhof_below_zero(upper)


DW_CASES = [(6, 1, 1.0), (10, 2, 1.2), (15, 3, 1.5), (20, 2, 1.3), (20, 4, 2.4), (25, 1, 0.9), (40, 5, 1.8),
            (60, 3, 1.6), (61, 3, 1.6), (80, 6, 1.7), (100, 2, 2.1)]


def von_mises(t, vk):
    t, vk = mp.mpf(t), mp.mpf(vk)
    if vk == 0:
        return (t + mp.pi) / (2 * mp.pi)
    norm = 2 * mp.pi * mp.besseli(0, vk) * mp.exp(-vk)
    f = lambda x: mp.exp(vk * (mp.cos(x) - 1))
    pts = [-mp.pi] + ([mp.mpf(0)] if t > 0 else []) + [t]
    return mp.quad(f, pts) / norm


VM_CASES = [(1.0, 1.0), (-2.0, 5.0), (0.3, 60.0), (0.5, 0.0), (-3.0, 0.001), (2.5, 0.3), (-0.7, 2.0),
            (1.5, 10.0), (-0.2, 25.0), (0.1, 49.9), (-0.1, 50.0), (0.05, 50.5), (0.4, 80.0), (-0.3, 120.0),
            (0.02, 1000.0), (-0.05, 300.0), (3.1, 3.0), (-3.1, 0.7), (0.9, 35.0), (-1.2, 8.0)]

KS1_CASES = [(2, 0.5), (2, 0.1), (3, 0.3), (5, 0.05), (5, 0.6), (10, 0.2), (10, 0.45), (17, 0.13),
             (30, 0.05), (30, 0.25), (50, 0.12), (75, 0.18), (99, 0.03), (100, 0.1), (100, 0.2)]


def ks2_exact(m, n, k):
    """P(max |i n - j m| >= k) over all orderings, by counting paths."""
    row = [1 if j * m < k else 0 for j in range(n + 1)]
    for j in range(1, n + 1):
        row[j] = row[j - 1] if row[j] else 0
    for i in range(1, m + 1):
        new = [0] * (n + 1)
        for j in range(n + 1):
            if abs(i * n - j * m) >= k:
                continue
            new[j] = row[j] + (new[j - 1] if j > 0 else 0)
        row = new
    return 1 - Fraction(row[n], comb(m + n, m))


def ks2_brute(m, n, k):
    total = comb(m + n, m)
    hit = 0
    for pos in combinations(range(m + n), m):
        s = set(pos)
        i = j = 0
        far = 0
        for t in range(m + n):
            if t in s:
                i += 1
            else:
                j += 1
            far = max(far, abs(i * n - j * m))
        hit += far >= k
    return Fraction(hit, total)


# (n1, n2, k) with d = k / (n1 n2).
KS2_CASES = [(3, 3, 9), (5, 5, 15), (4, 6, 12), (1, 1, 1), (1, 4, 3), (2, 7, 8), (6, 8, 20), (7, 9, 30),
             (10, 10, 40), (9, 11, 45), (13, 5, 35), (20, 30, 150), (25, 40, 300), (40, 60, 700),
             (100, 100, 1500), (100, 100, 2000), (1, 2500, 1800), (3, 2500, 3000)]

# Smirnov's series: (n1, n2, d).
SMIRNOV_CASES = [(100, 101, 0.15), (100, 101, 0.25), (150, 200, 0.1), (500, 400, 0.05), (1000, 1000, 0.06),
                 (2000, 3000, 0.03), (80, 900, 0.12), (300, 300, 0.3),
                 (100000, 100000, 0.005), (50000, 70000, 0.01)]

# Twice the one-sample value: (n1, n2, d).
TWICE_CASES = [(5, 3000, 0.4), (1, 3000, 0.7), (20, 600, 0.25), (79, 1000, 0.1), (10, 20000, 0.3)]


def ks2_value(n1, n2, d):
    """P(D >= d) exactly (d = k/(n1 n2)), at the working precision; the
    counting is checked against the enumeration where that is small."""
    n1, n2 = int(n1), int(n2)
    m, n = min(n1, n2), max(n1, n2)
    k = int(round(float(d) * n1 * n2))
    p = ks2_exact(m, n, k)
    if comb(m + n, m) <= 200000:
        assert p == ks2_brute(m, n, k), (n1, n2, k)
    return mp.mpf(p.numerator) / p.denominator


def dw_region(n, ip, d):
    """Imhof's integral above n = 60 (absolute accuracy 1e-6); Pan's
    procedure with 24 nodes for more than four weights, 200 nodes for at
    most four."""
    if n > 60:
        return "imhof"
    return "pan" if n - ip > 4 else "pan_few_weights"


def unit_scale(args, value, region):
    return 1.0


FAMILY = Family(BITS, AGREE, lambda label: label, False, [
    fn("dw_lower", lambda rng: DW_CASES, dw_region, lambda n, ip, d: dw_bounds(int(n), int(ip), d)[0], unit_scale),
    fn("dw_upper", lambda rng: DW_CASES, dw_region, lambda n, ip, d: dw_bounds(int(n), int(ip), d)[1], unit_scale),
    # The series up to vk = 50, the Normal approximation above.
    fn("von_mises", lambda rng: VM_CASES, lambda t, vk: "normal" if vk > 50.0 else "series", von_mises,
       unit_scale),
    fn("ks_two_sample_exact", lambda rng: [(n1, n2, k / (n1 * n2)) for n1, n2, k in KS2_CASES],
       lambda n1, n2, d: "all", ks2_value, lambda args, value, region: float(value) + 0.01),
])


def main():
    generate(FAMILY, "dw_vonmises_ks", os.path.join("basicstats", "tests", "dw_vonmises_ks_accuracy_reference.h"), [
        "Reference values of the Durbin-Watson bounds, the von Mises distribution",
        "function (mpmath at %d and %d bits) and the exact two-sample" % BITS,
        "Kolmogorov-Smirnov probabilities.  Generated by",
        "tools/gen_dw_vonmises_ks_reference.py; do not edit by hand."])
    path = os.path.join(os.path.dirname(__file__), '..', 'basicstats', 'tests', 'ks_tail_reference.h')
    out = ['// Generated by tools/gen_dw_vonmises_ks_reference.py; do not edit.',
           '#pragma once', '',
           'namespace qel::dw_vonmises_ks_reference {', '']
    out.append('// P(D_n+ >= d) from scipy.stats.ksone.sf.')
    out.append('struct OneSidedCase {\n  int n;\n  double d, p;\n};\n')
    out.append('inline const OneSidedCase kOneSided[] = {')
    for n, d in KS1_CASES:
        out.append('    {%d, %r, %r},' % (n, d, float(stats.ksone.sf(d, n))))
    out.append('};\n')
    out.append('struct TwoSampleCase {\n  int n1, n2;\n  double d, p;\n};\n')
    out.append('// Smirnov\'s series, scipy.special.kolmogorov at the corrected z.')
    out.append('inline const TwoSampleCase kTwoSampleSmirnov[] = {')
    for n1, n2, d in SMIRNOV_CASES:
        m, n = min(n1, n2), max(n1, n2)
        z = d * sqrt(m * n / (m + n)) + 0.5 / sqrt(n)
        out.append('    {%d, %d, %r, %r},' % (n1, n2, d, min(1.0, float(special.kolmogorov(z)))))
    out.append('};\n')
    out.append('// Twice scipy\'s one-sided tail of the smaller sample at d - 0.5/n.')
    out.append('inline const TwoSampleCase kTwoSampleTwice[] = {')
    for n1, n2, d in TWICE_CASES:
        m, n = min(n1, n2), max(n1, n2)
        dd = d if m == 1 else max(0.0, d - 0.5 / n)
        out.append('    {%d, %d, %r, %r},' % (n1, n2, d, min(1.0, 2 * float(stats.ksone.sf(dd, m)))))
    out.append('};\n')
    out.append('}  // namespace qel::dw_vonmises_ks_reference')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
