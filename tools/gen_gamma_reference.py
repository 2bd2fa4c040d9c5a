#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values for the tests of the gamma family, computed with mpmath.

Functions: Gamma (s14aac), ln Gamma (s14abc), the regularised incomplete
gamma ratios P and Q (s14bac), psi(x) - ln x (s14acc), the scaled
derivatives W(k, x) = (-1)^(k+1) psi^(k)(x) / k! (s14adc) and psi^(k)(x)
for real x (s14aec).

For every function the samples sweep each region of the algorithm and both
sides of its boundaries; a classifier that repeats the algorithm's
comparisons in IEEE double arithmetic (Python floats) files each sample
under its region.  Every value is computed at 192 and at 320 bits; the two
must agree far below double precision.

Each case holds up to four arguments, the reference value as the nearest
double `hi` plus the rounded remainder `lo`, and a `scale` against which the
test measures the error: |value| for relative error, or a larger envelope
where terms cancel (near the zeros of ln Gamma and psi, and for the
derivatives of psi at negative x, the size of the terms that cancel).

Usage: /usr/bin/python3 tools/gen_gamma_reference.py
Writes specfun/tests/gamma_reference.h.  Deterministic.
"""

import math
import os
import random
import sys

from mpmath import mp, mpf

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOW_BITS, HIGH_BITS = 192, 320

EPS_BY_VALUE = 2.0 ** -53 * (1 + 2.0 ** -52)
SAFE_MIN = 2.0 ** -1022


# ---------------------------------------------------------------------------
# Helpers: the sampling helpers, the split of a value into hi + lo and the C
# spelling of a double are those of the other special-function tables.

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from function_reference import c_double, log_uniform, ulps_around, uniform  # noqa: E402
from function_reference import split as split_subnormal  # noqa: E402


def split(v):
    """hi + lo as for the other tables, with a subnormal lo flushed to 0 (the
    tests measure errors far above it)."""
    hi, lo = split_subnormal(v)
    return hi, lo if abs(lo) >= SAFE_MIN else 0.0


def evaluate(fn, args):
    """fn at LOW_BITS and at HIGH_BITS; the two must agree to 2^-120."""
    vals = []
    for bits in (LOW_BITS, HIGH_BITS):
        with mp.workprec(bits):
            vals.append(fn(*[mpf(a) for a in args]))
    a, b = vals
    with mp.workprec(HIGH_BITS):
        if b != 0 and abs((a - b) / b) > mpf(2) ** -120:
            raise ValueError("precision check failed for %r: %s %s" % (args, a, b))
    return b


# ---------------------------------------------------------------------------
# Gamma and ln Gamma

def gamma_region(x):
    ax = abs(x)
    if ax > 170.0:
        return None
    if ax > 3e-15:
        if x < 0 and x == math.floor(x):
            return None
        return "reduction_positive" if x > 0 else "reduction_negative"
    if ax >= 2.23e-308:
        return "reciprocal"
    return None


def gamma_samples(rng):
    xs = log_uniform(rng, 3e-15, 170.0, 300)
    xs += uniform(rng, 0.5, 3.0, 60)
    xs += [float(k) for k in range(1, 171)]
    xs += [-x for x in log_uniform(rng, 3e-15, 170.0, 300)]
    for k in range(1, 170, 7):
        xs += [-k + 1e-10, -k - 1e-10, -k + 1e-5, -k - 0.5, -k + 0.25]
    xs += ulps_around(170.0) + [-v for v in ulps_around(170.0)]
    xs += ulps_around(3e-15) + [-v for v in ulps_around(3e-15)]
    xs += ulps_around(1e-17) + [-v for v in ulps_around(1e-17)]
    xs += ulps_around(2.23e-308, 2) + [-v for v in ulps_around(2.23e-308, 2)]
    xs += log_uniform(rng, 2.23e-308, 3e-15, 60)
    xs += [-v for v in log_uniform(rng, 2.23e-308, 3e-15, 60)]
    for r in negative_unit_points():
        xs += ulps_around(r, 2)
    return [(x,) for x in xs]


def negative_unit_points():
    """The zeros of ln|Gamma| on the negative axis, where |Gamma(x)| = 1: two
    in each (-n-1, -n) for n = 2 to 15 (beyond, they lie within a few
    roundings of the poles).  Found by bisection on ln|Gamma| between the
    minimum of |Gamma| (the zero of psi) and each end of the interval."""
    def bisect(f, lo, hi):
        flo = f(lo)
        for _ in range(200):
            mid = (lo + hi) / 2
            fmid = f(mid)
            if (fmid > 0) == (flo > 0):
                lo, flo = mid, fmid
            else:
                hi = mid
        return (lo + hi) / 2

    out = []
    with mp.workprec(LOW_BITS):
        f = lambda t: mp.log(abs(mp.gamma(t)))
        for n in range(2, 16):
            left, right = mpf(-n - 1), mpf(-n)
            low = bisect(mp.digamma, left + mpf(2) ** -60, right - mpf(2) ** -60)
            for end in (left, right):
                # Far enough in from the pole that ln|Gamma| is positive.
                step = mpf(1) / mp.factorial(n + 1) / 4
                near = end + step if end == left else end - step
                out.append(float(bisect(f, near, low)))
    return out


def lgamma_region(x):
    if x <= 0:
        return None
    if x <= 1e-15:
        return "minus_log"
    if x <= 15.0:
        return "reduction"
    if x <= 6.8e6:
        return "stirling_corrected"
    if x <= 2.55e305:
        return "stirling"
    return None


def lgamma_samples(rng):
    xs = log_uniform(rng, 1e-300, 1e-15, 60)
    xs += log_uniform(rng, 1e-15, 15.0, 300)
    xs += uniform(rng, 0.5, 3.0, 100)
    for b in (1.0, 2.0):
        xs += ulps_around(b, 4)
        xs += [b + s * 2.0 ** -k for k in range(5, 50, 4) for s in (-1, 1)]
    xs += log_uniform(rng, 15.0, 6.8e6, 200)
    xs += log_uniform(rng, 6.8e6, 2.55e305, 200)
    for b in (1e-17, 1e-15, 15.0, 6.8e6, 7.7e7, 2.55e305):
        xs += ulps_around(b)
    return [(x,) for x in xs]


def lgamma_scale(args, value):
    # Near the zeros at 1 and 2 the error is measured absolutely.
    return max(abs(value), 1.0)


# ---------------------------------------------------------------------------
# Incomplete gamma ratios

def incgamma_region(a, x):
    if not (a > 0) or x < 0:
        return None
    if x == 0:
        return "zero"
    if a >= 20.0 and x >= 0.7 * a and 0.7142857142857143 * x <= a:
        return "uniform"
    lx = math.log(x)
    alpha = x + 0.25 if x >= 0.25 else math.log(0.5) / lx
    if a + 1.0 > 2.55e305:
        return "lgamma_overflow"
    if a > alpha:
        return "series_p"
    if x > 1.5:
        return "continued_fraction_q"
    return "small_x_gamma" if a > 0.5 else "small_x_series"


def incgamma_samples(rng):
    pts = []
    # Over the whole plane.
    for a in log_uniform(rng, 1e-8, 2e3, 500):
        pts.append((a, a * 10.0 ** rng.uniform(-6, 2.5)))
    # Transition region and its edges.
    for a in log_uniform(rng, 20.0, 1e5, 80):
        pts.append((a, a * rng.uniform(0.7, 1.4)))
        pts.append((a, a * rng.uniform(0.4, 0.7)))
        pts.append((a, a * rng.uniform(1.4, 2.0)))
    for a in (20.0, 30.0, 100.0, 1000.0):
        for x in ulps_around(0.7 * a, 1) + ulps_around(a / 0.7142857142857143, 1) + ulps_around(a, 1):
            pts.append((a, x))
    for x in (14.0, 20.0, 25.0):
        for a in ulps_around(20.0, 1):
            pts.append((a, x))
    # Small x and small a.
    for a in log_uniform(rng, 1e-10, 1.75, 200):
        pts.append((a, 10.0 ** rng.uniform(-8, math.log10(1.5))))
    for x in ulps_around(1.5, 2) + ulps_around(0.25, 2):
        for a in (0.1, 0.5, 0.6, 1.0, 1.6):
            pts.append((a, x))
    for a in uniform(rng, 0.5, 1.75, 120):
        pts.append((a, rng.uniform(max(a - 0.25, 0.0), 1.5)))
    for a in ulps_around(0.5, 2):
        for x in (0.01, 0.3, 1.0):
            pts.append((a, x))
    # The cases worked by hand in the tests.
    pts += [(3.0, 1.0), (1.0, 1.0), (0.5, 1.0), (30.0, 30.0), (30.0, 25.0), (30.0, 20.0),
            (2.0, 10.0)]
    # Large x where Q underflows, large a.
    pts += [(5.0, 800.0), (1.0, 700.0), (1e4, 5e3), (1e4, 2e4), (1e5, 1.2e5), (1e5, 0.9e5)]
    return pts


def _lower_series(a, x):
    """P(a, x) by its power series x^a e^-x / Gamma(a + 1) * sum x^k / (a+1)_k."""
    term = mpf(1)
    total = mpf(1)
    k = 0
    tiny = mpf(2) ** (-mp.prec - 10)
    while True:
        k += 1
        term = term * x / (a + k)
        total += term
        if term < tiny * total and x < a + k:
            break
    return mp.exp(a * mp.log(x) - x - mp.loggamma(a + 1)) * total


def _upper_fraction(a, x):
    """Q(a, x) by Legendre's continued fraction (modified Lentz), x >= a + 1."""
    tiny = mpf(2) ** (-2 * mp.prec)
    b = x + 1 - a
    c = 1 / tiny
    d = 1 / b
    h = d
    i = 0
    while True:
        i += 1
        an = -i * (i - a)
        b += 2
        d = an * d + b
        if d == 0:
            d = tiny
        c = b + an / c
        if c == 0:
            c = tiny
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < mpf(2) ** (-mp.prec - 5):
            break
    return mp.exp(a * mp.log(x) - x - mp.loggamma(a)) * h


def _p_and_q(a, x):
    if x < a + 1:
        p = _lower_series(a, x)
        q = 1 - p
    else:
        q = _upper_fraction(a, x)
        p = 1 - q
    if a < 100 and x < 1000:
        # Cross-check against mpmath's own incomplete gamma.
        ref = mp.gammainc(a, 0, x, regularized=True)
        if abs(ref - p) > mpf(2) ** (-mp.prec + 20) * max(1, abs(p)):
            raise ValueError("incomplete gamma cross-check failed at %r" % ((a, x),))
    return p, q


def mp_p(a, x):
    return _p_and_q(a, x)[0]


def mp_q(a, x):
    return _p_and_q(a, x)[1]


def mu_log1p_region(mu):
    if not -0.5 <= mu <= 0.5 or mu == 0:
        return None
    return "positive" if mu > 0 else "negative"


def mp_mu_minus_log1p(mu):
    # mu - ln(1 + mu) ~ mu^2/2 cancels about -log2(mu) bits.
    with mp.extraprec(int(-mp.log(abs(mu), 2)) + 64):
        return +(mu - mp.log1p(mu))


def mu_log1p_samples(rng):
    mus = uniform(rng, -0.5, 0.5, 300)
    mus += log_uniform(rng, 1e-150, 0.5, 40) + [-m for m in log_uniform(rng, 1e-150, 0.5, 40)]
    for b in (-0.5, -0.3, 0.4, 0.5, 5e-324, -5e-324):
        mus += ulps_around(b, 2)
    return [(m,) for m in mus]


# ---------------------------------------------------------------------------
# psi and its derivatives

ELIM = -math.log(SAFE_MIN)
WDTOL = max(EPS_BY_VALUE, 5e-19)


def psi_core_region(x, n, m):
    fn = n + m - 1.0
    xln = math.log(x)
    if abs(xln * (fn + 1.0)) >= ELIM:
        return None
    if x < WDTOL:
        return "tiny"
    rln = min(0.30102999566398119 * 53, 18.06)
    fln = max(rln, 3.0) - 3.0
    yint = 3.5 + 0.4 * fln
    slope = 0.21 + fln * (0.0006038 * fln + 0.008677)
    xmin = math.floor(yint + slope * fn) + 1.0
    if n != 0:
        arg = min((-min(xln, 0.0) - 2.302 * rln) / n, 0.0)
        e = math.exp(arg)
        xm = -arg if abs(arg) < 1e-3 else 1.0 - e
        if xmin - x > 7.0 and x * xm / e < 15.0:
            return "direct_sums"
    xdmy = x
    if x < xmin:
        xdmy = x + (xmin - math.trunc(x))
    xdmln = math.log(xdmy)
    t = fn * xdmln
    if max(abs(t), abs(2 * xdmln), abs(t + xdmln)) > ELIM:
        return None
    return "shifted" if x < xmin else "asymptotic"


def psi_minus_log_region(x):
    if not x > 0:
        return None
    return psi_core_region(x, 0, 1)


def psi_minus_log_samples(rng):
    xs = log_uniform(rng, 1e-300, WDTOL, 40)
    xs += log_uniform(rng, WDTOL, 9.0, 300)
    xs += uniform(rng, 1.0, 2.0, 40)
    xs += log_uniform(rng, 9.0, 1e150, 200)
    xs += ulps_around(WDTOL) + ulps_around(9.0)
    return [(x,) for x in xs]


def mp_psi_minus_log(x):
    # psi(x) ~ ln x - 1/(2x): the difference cancels about log2(x) bits.
    with mp.extraprec(int(abs(mp.log(x, 2))) + 64):
        return +(mp.digamma(x) - mp.log(x))


def w_value(x, k):
    return (-1) ** (k + 1) * mp.psi(k, x) / mp.factorial(k)


def w_samples(rng):
    out = []
    orders = [0, 1, 2, 3, 4, 6, 10, 25, 60, 100]
    for n in orders:
        for m in (1, 2, 5):
            xs = log_uniform(rng, 1e-18, 1e6, 30)
            xs += uniform(rng, 0.5, 12.0, 10)
            for x in xs:
                if psi_core_region(x, n, m) is None:
                    continue
                for j in range(m):
                    out.append((x, float(n), float(m), float(j)))
    # Boundaries: the tiny-argument test and the shift point.
    for x in ulps_around(WDTOL, 2) + ulps_around(9.0, 2) + [1.0, 1.4616321449683622]:
        out.append((x, 0.0, 2.0, 0.0))
        out.append((x, 0.0, 2.0, 1.0))
    return out


def w_region(x, n, m, j):
    return psi_core_region(x, int(n), int(m))


def w_eval(x, n, m, j):
    return w_value(x, int(n) + int(j))


def w_scale(args, value):
    # -psi has a zero near 1.46: measure the order-0 error absolutely there.
    k = int(args[1]) + int(args[3])
    return max(abs(value), 1.0) if k == 0 else abs(value)


def polygamma_region(x, k):
    if x <= 0 and x == math.floor(x):
        return None
    if x < -1000.0:
        return "negative_reflection"
    if x < 0:
        return "negative_recurrence"
    if psi_core_region(x, int(k), 1) is None:
        return None
    return "positive"


def polygamma_samples(rng):
    out = []
    for k in range(7):
        xs = log_uniform(rng, 1e-12, 1e12, 60)
        xs += [-v for v in uniform(rng, 0.0, 1000.0, 80)]
        xs += [-v for v in log_uniform(rng, 1000.0, 1e15, 40)]
        for j in (1, 2, 5, 17, 999, 1000, 1001):
            xs += [-j + 1e-3, -j - 1e-3, -j + 0.5, -j + 0.3]
        xs += [-1e15 + 0.5, -1000.5, -999.5, -1e6 - 0.25]
        xs += ulps_around(-1000.0, 2)[1:]  # -1000 itself is a pole
        out += [(x, float(k)) for x in xs]
    return out


def mp_polygamma(x, k):
    k = int(k)
    if x < -1000:
        # mpmath's polygamma is very slow far out on the negative axis: use
        # the reflection formula there, differentiating pi cot(pi x)
        # numerically at full working precision.
        with mp.extraprec(320):
            return +((-1) ** k * mp.psi(k, 1 - x)
                     - mp.diff(lambda t: mp.pi * mp.cot(mp.pi * t), x, k))
    return mp.psi(k, x)


def polygamma_scale(args, value):
    """The size of the terms that the evaluation combines at negative x:
    psi^(k) at the shifted argument and the terms k!/(x + i)^(k+1) of the
    recurrence, or equivalently the poles nearest to x; near the zeros of
    psi^(k) the error is measured against them."""
    x, k = args[0], int(args[1])
    if x >= 0:
        return abs(float(value))
    fact = math.factorial(k)
    if x < -1000.0:
        r = x - round(x)
        poles = sum(fact / abs(r + j) ** (k + 1) for j in range(-2, 3))
        with mp.workprec(LOW_BITS):
            return float(abs(mp.psi(k, 1 - mpf(x)))) + poles
    xx = x
    total = 0.0
    while xx < 0:
        total += fact / abs(xx) ** (k + 1)
        xx += 1.0
    with mp.workprec(LOW_BITS):
        return float(abs(mp.psi(k, mpf(xx)))) + total


# ---------------------------------------------------------------------------

FUNCTIONS = [
    # label, samples, region, evaluator, scale (None: |value|)
    ("gamma", gamma_samples, gamma_region, lambda x: mp.gamma(x), None),
    ("lgamma", lgamma_samples, lgamma_region, lambda x: mp.loggamma(x), lgamma_scale),
    ("mu_minus_log1p", mu_log1p_samples, mu_log1p_region, mp_mu_minus_log1p, None),
    ("incgamma_p", incgamma_samples, incgamma_region, mp_p, None),
    ("incgamma_q", incgamma_samples, incgamma_region, mp_q, None),
    ("psi_minus_log", psi_minus_log_samples, psi_minus_log_region, mp_psi_minus_log, None),
    ("psi_scaled_derivative", w_samples, w_region, w_eval, w_scale),
    ("polygamma", polygamma_samples, polygamma_region, mp_polygamma, polygamma_scale),
]


def main():
    lines = [
        "// Reference values of the gamma family, computed with mpmath at %d and %d bits."
        % (LOW_BITS, HIGH_BITS),
        "// Generated by tools/gen_gamma_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "#include <cmath>",
        "#include <cstddef>",
        "",
        "namespace qel::reference::gamma_family {",
        "",
        "// Arguments in order (unused ones 0), the reference value as hi + lo,",
        "// and the scale against which the error is measured.",
        "struct Case {",
        "  double arg[4];",
        "  double hi;",
        "  double lo;",
        "  double scale;",
        "};",
        "",
        "struct Region {",
        "  const char *function;",
        "  const char *region;",
        "  const Case *cases;",
        "  std::size_t count;",
        "};",
        "",
    ]
    table = []
    for label, samples, classify, fn, scale_fn in FUNCTIONS:
        rng = random.Random("qel-gamma-" + label.split("_")[0])
        regions = {}
        seen = set()
        for args in samples(rng):
            args = tuple(float(a) for a in args)
            key = tuple(a.hex() for a in args)
            if key in seen:
                continue
            seen.add(key)
            region = classify(*args)
            if region is None:
                continue
            regions.setdefault(region, []).append(args)
        for region in sorted(regions):
            name = "k_%s_%s" % (label, region)
            lines.append("inline constexpr Case %s[] = {" % name)
            for args in sorted(regions[region]):
                value = evaluate(fn, args)
                hi, lo = split(value)
                scale = scale_fn(args, value) if scale_fn else abs(hi)
                padded = list(args) + [0.0] * (4 - len(args))
                lines.append("    {{%s}, %s, %s, %s}," % (
                    ", ".join(c_double(a) for a in padded), c_double(hi), c_double(lo),
                    c_double(float(scale))))
            lines.append("};")
            lines.append("")
            table.append('    {"%s", "%s", %s, sizeof %s / sizeof %s[0]},'
                         % (label, region, name, name, name))
            print("%s/%s: %d cases" % (label, region, len(regions[region])))
    lines.append("inline constexpr Region kRegions[] = {")
    lines += table
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::gamma_family")
    lines.append("")
    path = os.path.join(ROOT, "specfun", "tests", "gamma_reference.h")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
