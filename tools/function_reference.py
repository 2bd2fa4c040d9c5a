#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values for the accuracy tests of the special functions,
computed with mpmath.

Each family (a group of functions whose tests share a table) lists its
functions.  A function has a set of sample arguments (sweeps over its whole
domain, plus the points on both sides of every region boundary), a
classifier that sorts an argument into the region of the algorithm that
evaluates it (mirroring the comparisons of the algorithm in IEEE double
arithmetic, which Python floats follow), an mpmath evaluator and a scale.
Every reference value is computed at two precisions (those of its family),
and the two must agree far below double precision.

Every case of every table has the same form, ReferenceCase of
platform/testing/reference_case.h: up to four arguments, the reference value
as hi + lo (hi the value rounded to the nearest double, subnormals
included, lo the rounded remainder, so hi + lo carries about 106 bits), and
the scale against which the test measures the error, in units of 2^-52 of
the scale:
  - relative error: |value|, at least the smallest normal number 2^-1022;
  - where the routine returns 0 for a value that underflows (or the value
    is 0): 2^-970, so that one unit is 2^-1022;
  - an envelope where the function oscillates or terms cancel (tan after
    the argument reduction, ln Gamma near its zeros, the derivatives of
    psi: the size of the terms combined at negative x, times the factor
    1 + (k+1)|ln d| by which the method's powers d^-(k+1), formed as
    exponentials, magnify a rounding);
  - the true condition number where the rounding of the arguments
    dominates: |value| * max(1, cond), with cond = sum over the arguments
    t of |t df/dt / f|, so that cond * 2^-53 is the relative error that the
    rounding of the arguments alone causes (the Normal tails and the
    incomplete gamma ratios).
A scale beyond the largest double (a value near overflow times its
envelope) is replaced by the largest double, a stricter measure, and the
case is filed under its region's "_near_overflow".

Output: specfun/tests/reference_values_<family>.h for each family.

Usage:  /usr/bin/python3 tools/function_reference.py [family ...]
        (no family: regenerate all).  Output is deterministic.
"""

import cmath
import fractions
import functools
import math
import os
import random
import signal
import sys

import mpmath
from mpmath import mp, mpf

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DBL_MIN = 2.0 ** -1022
DBL_MAX = sys.float_info.max
ABSOLUTE_UNIT = 2.0 ** -970  # a scale whose 2^-52 is DBL_MIN

# ---------------------------------------------------------------------------
# Sampling helpers (all deterministic through the seeded generator passed in)


def ulps_around(b, k=3):
    """b and the k doubles on each side of it."""
    out = [b]
    lo = hi = b
    for _ in range(k):
        lo = math.nextafter(lo, -math.inf)
        hi = math.nextafter(hi, math.inf)
        out += [lo, hi]
    return out


def uniform(rng, a, b, n):
    return [rng.uniform(a, b) for _ in range(n)]


def log_uniform(rng, a, b, n):
    """n values with log10 uniform in [log10 a, log10 b] (0 < a < b)."""
    la, lb = math.log10(a), math.log10(b)
    return [10.0 ** rng.uniform(la, lb) for _ in range(n)]


def symmetric(values):
    return values + [-v for v in values]


# ---------------------------------------------------------------------------
# Rounding an mpf to doubles

SPLIT_BITS = 1024


def round_to_double(v):
    """Nearest double to the mpf v (ties to even), subnormals included."""
    if v == 0:
        return 0.0
    if abs(v) < mpf(2) ** -1022:
        with mp.workprec(SPLIT_BITS):
            return float(mpmath.nint(v * mpf(2) ** 1074)) * 2.0 ** -1074
    with mp.workprec(53):
        r = +v  # rounds to nearest at 53 bits
    x = float(r)  # exact now
    if math.isinf(x):
        raise ValueError("reference value overflows")
    return x


def split(v):
    hi = round_to_double(v)
    with mp.workprec(SPLIT_BITS):
        rest = v - mpf(hi)
    lo = round_to_double(rest)
    return hi, lo


def evaluate(fn, args, bits, agree_bits):
    """fn at the two precisions `bits`; the two must agree to 2^-agree_bits."""
    results = []
    for prec in bits:
        with mp.workprec(prec):
            results.append(fn(*[mpf(a) for a in args]))
    a, b = results
    with mp.workprec(bits[1]):
        if b != 0 and abs((a - b) / b) > mpf(2) ** -agree_bits:
            raise ValueError("precision check failed for %r: %s %s" % (args, a, b))
        if b == 0 and a != 0:
            raise ValueError("precision check failed for %r" % (args,))
    return b


# ---------------------------------------------------------------------------
# Scales


def relative_scale(args, value, region):
    return max(abs(float(value)), DBL_MIN)


def flushing(regions, scale=relative_scale):
    """`scale`, except in the regions where the routine returns 0 for a value
    that underflows: there the error is absolute, in units of 2^-1022."""
    def wrapped(args, value, region):
        if region in regions or value == 0:
            return ABSOLUTE_UNIT
        return scale(args, value, region)
    return wrapped


# ---------------------------------------------------------------------------
# The elementary functions


def log1p_region(x):
    if not x > -1.0:
        return None  # failure
    t = (1.0074696667295095 * x) / (0.1728544674517796 * (x + 2.0))
    if t * t > 1.0:
        return "log_below" if x < 0 else "log_above"
    return "series"


def log1p_samples(rng):
    xs = [0.0]
    xs += [-1.0 + 2.0 ** -k for k in range(1, 53)]
    xs += uniform(rng, -1.0, 0.45, 600)
    xs += symmetric(log_uniform(rng, 1e-300, 0.29, 200))
    xs += log_uniform(rng, 0.4, 1e300, 300)
    for b in (1.0 / math.sqrt(2.0) - 1.0, math.sqrt(2.0) - 1.0):
        xs += ulps_around(b, 4)
    xs += [1.7976931348623157e308, 5e-324, -5e-324]
    return xs


def tan_region(limit):
    def region(x):
        if abs(x) > limit:
            return None
        a = abs(x)
        if a <= 0.75:
            return "unreduced"
        if a <= 1e3:
            return "moderate"
        if a <= 1e6:
            return "large"
        return "huge"
    return region


def tan_samples(limit):
    def samples(rng):
        xs = [0.0]
        xs += symmetric(log_uniform(rng, 1e-300, 0.75, 200))
        xs += symmetric(uniform(rng, 0.75, 10.0, 300))
        xs += symmetric(log_uniform(rng, 10.0, 1e3, 200))
        xs += symmetric(log_uniform(rng, 1e3, 1e6, 200))
        xs += symmetric(log_uniform(rng, 1e6, limit, 200))
        # Points near the multiples of pi/4 (quadrant changes) and near the
        # zeros of tan, away from the poles.
        for k in range(1, 40):
            b = k * math.pi / 4
            if k % 2 == 0 and (k // 2) % 2 == 1:
                continue  # a pole of tan
            xs += symmetric(ulps_around(b, 2))
        xs += symmetric(ulps_around(limit, 3))
        xs += symmetric([5e9])  # a quadrant count beyond 2^31
        # Keep points where tan is not within 1e-6 of a pole.
        return [x for x in xs if abs(x) <= limit and abs(math.cos(x)) > 1e-6]
    return samples


def tanh_region(x):
    a = abs(x)
    if a >= 18.5:
        return "saturated"
    if a > 1.0:
        return "exp"
    if a <= 1.0:
        return "series"
    return None


def tanh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 300))
    xs += symmetric(uniform(rng, 1.0, 18.5, 300))
    xs += symmetric(uniform(rng, 18.5, 100.0, 50))
    xs += symmetric(ulps_around(1.0, 4) + ulps_around(18.5, 4))
    xs += symmetric([1e300, 1.7976931348623157e308])
    return xs


def sinh_region(x):
    a = abs(x)
    if a <= 1.0:
        return "series"
    if a > 708.0:
        return None  # failure, clamped
    return "exp"


def sinh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 300))
    xs += symmetric(uniform(rng, 1.0, 20.0, 200))
    xs += symmetric(uniform(rng, 20.0, 708.0, 200))
    xs += symmetric(ulps_around(1.0, 4) + ulps_around(708.0, 4))
    return xs


def cosh_region(x):
    a = abs(x)
    if a > 708.0:
        return None
    return "small" if a <= 1.0 else "exp"


def cosh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 200))
    xs += symmetric(uniform(rng, 1.0, 708.0, 400))
    xs += symmetric(ulps_around(708.0, 4) + ulps_around(1.0, 2))
    return xs


def atanh_region(x):
    if abs(x) >= 1.0:
        return None
    if x * x > 0.5:
        return "log"
    return "series"


def atanh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 0.7071, 300))
    xs += symmetric(uniform(rng, 0.7071, 1.0, 300))
    xs += symmetric([1.0 - 2.0 ** -k for k in range(2, 54)])
    xs += symmetric(ulps_around(math.sqrt(0.5), 4) + [0.7071])
    xs += symmetric(ulps_around(math.nextafter(1.0, 0.0), 0))
    return [x for x in xs if abs(x) < 1.0]


def asinh_region(x):
    a = abs(x)
    if a > 1e9:
        return "huge"
    if x * x > 1.0:
        return "log"
    if x * x <= 1.0:
        return "series"
    return None


def asinh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 300))
    xs += symmetric(uniform(rng, 1.0, 10.0, 200))
    xs += symmetric(log_uniform(rng, 10.0, 1e9, 200))
    xs += symmetric(log_uniform(rng, 1e9, 1e308, 100))
    xs += symmetric(ulps_around(1.0, 4) + ulps_around(1e9, 4))
    xs += symmetric([1.7976931348623157e308, 1e10])
    return xs


def acosh_region(x):
    if not x >= 1.0:
        return None
    if x > 1e9:
        return "huge"
    if x == 1.0:
        return "one"
    # The formula's region, split at 1.6 so that the worst case next to the
    # zero at x = 1 is reported on its own.
    return "near_one" if x < 1.6 else "log"


def acosh_samples(rng):
    xs = [1.0]
    xs += [1.0 + d for d in log_uniform(rng, 2.2e-16, 0.6, 300)]
    xs += uniform(rng, 1.6, 20.0, 200)
    xs += log_uniform(rng, 20.0, 1e9, 200)
    xs += log_uniform(rng, 1e9, 1e308, 100)
    xs += ulps_around(1.0, 4)[1:] + ulps_around(1e9, 4)
    xs += [1.7976931348623157e308]
    return [x for x in xs if x >= 1.0]


# ---------------------------------------------------------------------------
# Error function, Normal tails, Dawson's integral


def erfc_region(x):
    if x >= 26.6:
        return "zero"
    if x <= -6.25:
        return "two"
    return "negative" if x < 0 else "positive"


def erfc_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 200))
    xs += uniform(rng, -6.25, 0.0, 300)
    xs += uniform(rng, 0.0, 10.0, 300)
    xs += uniform(rng, 10.0, 26.6, 300)
    xs += uniform(rng, 26.6, 40.0, 30) + uniform(rng, -40.0, -6.25, 30)
    xs += ulps_around(26.6, 4) + ulps_around(-6.25, 4) + ulps_around(0.0, 3)
    return xs


def erf_region(x):
    a = abs(x)
    if a >= 6.25:
        return "one"
    if a > 2.0:
        return "tail"
    if a <= 2.0:
        return "series"
    return None


def erf_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 2.0, 300))
    xs += symmetric(uniform(rng, 2.0, 6.25, 300))
    xs += symmetric(uniform(rng, 6.25, 30.0, 30))
    xs += symmetric(ulps_around(2.0, 4) + ulps_around(6.25, 4))
    return xs


def normal_region(sign):
    def region(x):
        z = sign * 0.7071067811865475 * x
        if z >= 26.6:
            return "zero"
        if z <= -6.25:
            return "one"
        return "centre" if abs(x) <= 2.0 else ("far_tail" if z > 0 else "near_one")
    return region


def normal_samples(rng):
    xs = [0.0]
    xs += symmetric(uniform(rng, 0.0, 2.0, 200))
    xs += symmetric(uniform(rng, 2.0, 10.0, 300))
    xs += symmetric(uniform(rng, 10.0, 40.0, 200))
    for b in (26.6 / 0.7071067811865475, 6.25 / 0.7071067811865475):
        xs += symmetric(ulps_around(b, 3))
    return xs


def dawson_region(x):
    a = abs(x)
    if x == 0.0:
        return "zero_arg"
    if a <= 3.1e-9:
        return "tiny"
    if a <= 4.0:
        return "series"
    if a < 3.2e8:
        return "asymptotic"
    if a < 2.24e307:
        return "reciprocal"
    if a >= 2.24e307:
        return "underflow"
    return None


def dawson_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 3.1e-9, 100))
    xs += symmetric(log_uniform(rng, 3.1e-9, 0.5, 200))
    xs += symmetric(uniform(rng, 0.5, 4.0, 300))
    xs += symmetric(uniform(rng, 4.0, 20.0, 300))
    xs += symmetric(log_uniform(rng, 20.0, 3.2e8, 200))
    xs += symmetric(log_uniform(rng, 3.2e8, 2.24e307, 100))
    xs += symmetric(log_uniform(rng, 2.24e307, 1.7e308, 20))
    for b in (3.1e-9, 4.0, 3.2e8, 2.24e307):
        xs += symmetric(ulps_around(b, 3))
    return xs


def mp_dawson(x):
    """F(x) = sqrt(pi)/2 exp(-x^2) erfi(x); its asymptotic series for large x."""
    ax = abs(x)
    if ax == 0:
        return mpf(0)
    if ax > 1e4:
        # F(x) ~ sum (2k-1)!! / (2^(k+1) x^(2k+1)); the terms fall by a
        # factor below 1e-7 each, so 40 terms are far beyond any precision.
        s = mpf(0)
        term = 1 / (2 * x)
        for k in range(40):
            s += term
            term = term * (2 * k + 1) / (2 * x * x)
        return s
    return mp.sqrt(mp.pi) / 2 * mp.exp(-x * x) * mp.erfi(x)


def mp_erfc(x):
    return mp.erfc(x)


def tan_scale(args, value, region):
    """Past the first region the argument is reduced by multiples of a
    rounded pi/2, an error that grows with |x| and that tan magnifies by
    tan' = 1 + tan^2: the envelope (1 + tan^2)|x| + |tan|."""
    if region == "unreduced":
        return relative_scale(args, value, region)
    x, t = abs(args[0]), float(value)
    return (1.0 + t * t) * x + abs(t)


def normal_tail_scale(args, value, region):
    """The true condition number: |x phi(x) / value| for either tail, where
    phi is the Normal density; scale = |value| max(1, cond)."""
    x = args[0]
    with mp.workprec(128):
        density = float(abs(mpf(x)) * mp.npdf(mpf(x)))
    return max(abs(float(value)), density, DBL_MIN)


# ---------------------------------------------------------------------------
# The gamma family: Gamma, ln Gamma, the incomplete gamma ratios, psi and its
# derivatives.  Computed at 192 and 320 bits, which must agree to 2^-120.

LOW_BITS, HIGH_BITS = 192, 320
EPS_BY_VALUE = 2.0 ** -53 * (1 + 2.0 ** -52)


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


def lgamma_scale(args, value, region):
    # Near the zeros at 1 and 2 the error is measured absolutely: the
    # logarithm of a value near 1 carries an absolute error.
    return max(abs(float(value)), 1.0)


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


def incgamma_tail_points(rng):
    """Far tails: for a from 20 to 1e6, points where Q (x above a) or P (x
    below a) is about 10^-t, t from 5 to 300, and the point at which the
    exponent a ln x - x - ln Gamma(a + 1) used to lose four digits.  x
    solves a (mu - ln(1 + mu)) = t ln 10 with x = a (1 + mu), the leading
    behaviour of either tail."""
    def bisect(f, lo, hi):
        for _ in range(200):
            mid = (lo + hi) / 2
            if f(mid) > 0:
                hi = mid
            else:
                lo = mid
        return (lo + hi) / 2

    pts = [(6292.46, 9519.95)]
    for i, a in enumerate(log_uniform(rng, 20.0, 1e6, 60)):
        for side in (1, -1):
            t = 299.0 if i % 4 == 0 else rng.uniform(5.0, 300.0)
            target = t * math.log(10.0) / a
            if side > 0:
                hi = 1.0
                while hi - math.log1p(hi) < target:
                    hi *= 2
                mu = bisect(lambda m: m - math.log1p(m) - target, 0.0, hi)
                pts.append((a, a * (1.0 + mu)))
            else:
                # In y = ln(1 + mu) < 0: e^y - 1 - y = target.
                y = bisect(lambda v: -(math.expm1(v) - v - target), -target - 2.0, 0.0)
                pts.append((a, a * math.exp(y)))
    return pts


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
    pts += incgamma_tail_points(rng)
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


@functools.lru_cache(maxsize=None)
def _p_and_q_at(a, x, prec):
    with mp.workprec(prec):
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


def _p_and_q(a, x):
    return _p_and_q_at(a, x, mp.prec)


def mp_p(a, x):
    return _p_and_q(a, x)[0]


def mp_q(a, x):
    return _p_and_q(a, x)[1]


def incgamma_scale(args, value, region):
    """|value| max(1, cond), cond = (|a dR/da| + |x dR/dx|) / |R| for R = P
    or Q; both have the same derivatives up to the sign.  dP/dx is
    x^(a-1) e^-x / Gamma(a); dP/da by a central difference of the ratio that
    is computed directly (P below a + 1, Q above), which keeps its relative
    accuracy however small it is.  Below 2^-1022 the routines give 0: the
    error is then absolute, in units of 2^-1022."""
    a, x = args
    if abs(value) < DBL_MIN:
        return ABSOLUTE_UNIT
    with mp.workprec(LOW_BITS):
        am, xm = mpf(a), mpf(x)
        direct = 0 if xm < am + 1 else 1
        h = am * mpf(2) ** -64
        da = (_p_and_q(am + h, xm)[direct] - _p_and_q(am - h, xm)[direct]) / (2 * h)
        dx = mp.exp((am - 1) * mp.log(xm) - xm - mp.loggamma(am))
        spread = float(abs(am * da) + abs(xm * dx))
    return max(abs(float(value)), spread, DBL_MIN)


# Ratios whose condition number is at least this are filed under their
# region's "_tail": there the rounding of the arguments dominates, and the
# tails get bounds of their own.
TAIL_CONDITION = 32.0


def incgamma_refine(region, args, value, scale):
    if abs(value) < DBL_MIN:
        return "underflow"
    if scale >= TAIL_CONDITION * abs(float(value)):
        return region + "_tail"
    return region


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

ELIM = -math.log(DBL_MIN)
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


def w_scale(args, value, region):
    """|value|, or 1 where order 0 (-psi) is below 1 (its zero near 1.46),
    times the envelope of the scale factor x^-(k+1), which the method forms
    as exp(-(k+1) ln x): one rounding of ln x becomes a relative error of
    (k+1)|ln x| times as much (the conditioning of W(k, x) itself in x)."""
    x = args[0]
    k = int(args[1]) + int(args[3])
    size = max(abs(float(value)), 1.0) if k == 0 else abs(float(value))
    return max(size, DBL_MIN) * (1.0 + (k + 1.0) * abs(math.log(x)))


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


def polygamma_scale(args, value, region):
    """The size of the terms that the evaluation combines, times the
    envelope (k+1)|ln d| of the powers (x + i)^-(k+1), with d the distance of
    x from the nearest pole (x itself for positive x)."""
    x, k = args[0], int(args[1])
    d = x if x > 0 else abs(x - round(x))
    return max(_polygamma_terms(x, k, value), DBL_MIN) * (1.0 + (k + 1.0) * abs(math.log(d)))


def _polygamma_terms(x, k, value):
    """The size of the terms that the evaluation combines at negative x:
    psi^(k) at the shifted argument and the terms k!/(x + i)^(k+1) of the
    recurrence, or equivalently the poles nearest to x; near the zeros of
    psi^(k) the error is measured against them.  |value| for positive x."""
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
# The Bessel family: J0, J1, Y0, Y1, the Airy functions and the modified
# Bessel functions of orders 0 and 1.  Computed at 192 and 320 bits, which
# must agree to 2^-120.
#
# Where a function oscillates (J and Y past their first zero, the Airy
# functions on the negative axis) the error is measured against the
# envelope: sqrt(2/(pi x)) for J and Y, |x|^(-1/4)/sqrt(pi) for Ai and Bi and
# |x|^(1/4)/sqrt(pi) for their derivatives, or |value| where that is larger.
# Everywhere else the error is relative.

def bessel_jy_region(limit_check):
    def region(x):
        if not limit_check(x):
            return None
        a = abs(x)
        if a > 8.0:
            return "large" if a <= 1e3 else "huge"
        return "series"
    return region


def y0_region(x):
    if not (0.0 < x <= 1e16):
        return None
    if x > 8.0:
        return "large" if x <= 1e3 else "huge"
    if x <= 3.2e-8:
        return "tiny"
    return "series"


def y1_region(x):
    if not (2.23e-308 < x <= 1e16):
        return None
    if x > 8.0:
        return "large" if x <= 1e3 else "huge"
    if x > 1.3e-8:
        return "series"
    return "tiny"


def j_region(x):
    a = abs(x)
    if not a <= 1e16:
        return None
    if a > 8.0:
        return "large" if a <= 1e3 else "huge"
    if a <= 3.2e-8:
        return "tiny"
    return "series"


def bessel_samples(positive_only, tiny_bound):
    def samples(rng):
        xs = []
        xs += log_uniform(rng, 1e-300 if not positive_only else 2.5e-308, tiny_bound, 20)
        xs += log_uniform(rng, tiny_bound, 1.0, 40)
        xs += uniform(rng, 1.0, 8.0, 100)
        xs += uniform(rng, 8.0, 40.0, 60)
        xs += log_uniform(rng, 40.0, 1e3, 40)
        xs += log_uniform(rng, 1e3, 1e16, 60)
        for b in (8.0, tiny_bound, 1e16):
            xs += ulps_around(b, 2)
        xs = [x for x in xs if x <= 1e16]
        return xs if positive_only else xs[:len(xs) // 2] + symmetric(xs[len(xs) // 2:])
    return samples


def bessel_scale(first_zero_fraction):
    """Relative below x0, against the envelope sqrt(2/(pi x)) from x0 on."""
    def scale(args, value, region):
        a = abs(args[0])
        v = abs(float(value))
        if a < first_zero_fraction:
            return max(v, DBL_MIN)
        return max(v, math.sqrt(2.0 / (math.pi * a)))
    return scale


AIRY_LIMITS = {"s17agc": (7.1e-15, 103.8, -5.6e10), "s17ahc": (7.1e-15, 104.1, -5.6e10),
               "s17ajc": (7.1e-15, 104.1, -1.8e9), "s17akc": (1e-16, 104.1, -1.8e9)}


def airy_region(label):
    small, upper, lower = AIRY_LIMITS[label]

    def region(x):
        if abs(x) <= small:
            return "zero"
        if x > upper or x < lower:
            return None
        if x > 0:
            return "a" if x <= 4.5 else ("b" if x <= 9.0 else "c")
        if x >= -5.0:
            return "n"
        return "m" if x >= -1e3 else "m_huge"
    return region


def airy_samples(label):
    small, upper, lower = AIRY_LIMITS[label]

    def samples(rng):
        xs = [0.0, small, -small]
        xs += symmetric(log_uniform(rng, 1e-300, 0.5, 20))
        xs += uniform(rng, 0.0, 9.0, 80)
        xs += uniform(rng, 9.0, upper, 60)
        xs += uniform(rng, -5.0, 0.0, 80)
        xs += uniform(rng, -40.0, -5.0, 60)
        xs += [-v for v in log_uniform(rng, 40.0, -lower, 60)]
        for b in (4.5, 9.0, -5.0, upper, lower):
            xs += ulps_around(b, 2)
        for b in (small, -small):
            xs += ulps_around(b, 1)
        return xs
    return samples


def airy_scale(power):
    """Relative on the positive side and near 0; against the envelope
    |x|^power/sqrt(pi) from x = -0.5 down (the first zeros lie between
    -1.02 and -2.34; below -0.5 the two terms of the series form differ in
    sign and cancel)."""
    def scale(args, value, region):
        x, v = args[0], abs(float(value))
        if x > -0.5:
            return max(v, DBL_MIN)
        return max(v, abs(x) ** power / math.sqrt(math.pi))
    return scale


def k_region(label):
    def region(x):
        if label in ("s18acc", "s18ccc"):
            if not x > 0:
                return None
        elif not x > 2.23e-308:
            return None
        scaled = label in ("s18ccc", "s18cdc")
        small = {"s18acc": 3.2e-8, "s18ccc": 1e-16, "s18adc": 1.3e-8, "s18cdc": 1.3e-8}[label]
        if not scaled and x >= 705.1:
            return "zero"
        if scaled and x >= 1e17:
            return "limit"
        if x > 4.0:
            return "large"
        if x > 2.0:
            return "two_four"
        if x > 1.0:
            return "one_two"
        if x > small:
            return "small"
        return "tiny"
    return region


def k_samples(label):
    scaled = label in ("s18ccc", "s18cdc")
    small = {"s18acc": 3.2e-8, "s18ccc": 1e-16, "s18adc": 1.3e-8, "s18cdc": 1.3e-8}[label]
    low = 1e-300 if label in ("s18acc", "s18ccc") else 2.5e-308

    def samples(rng):
        xs = log_uniform(rng, low, small, 15)
        xs += log_uniform(rng, small, 1.0, 40)
        xs += uniform(rng, 1.0, 4.0, 80)
        xs += uniform(rng, 4.0, 50.0, 50)
        top = 1e300 if scaled else 706.0
        xs += log_uniform(rng, 50.0, top, 50)
        bounds = [small, 1.0, 2.0, 4.0] + ([1e17] if scaled else [705.1])
        for b in bounds:
            xs += ulps_around(b, 2)
        if label == "s18acc":
            xs += [705.0]
        return xs
    return samples


def i_region(label):
    def region(x):
        a = abs(x)
        scaled = label in ("s18cec", "s18cfc")
        if not scaled and not a <= 711.6:
            return None
        if a > 12.0:
            return "large"
        if a > 4.0:
            return "mid"
        small = {"s18aec": 3.2e-8, "s18afc": 3.2e-8, "s18cec": 1e-15, "s18cfc": 1e-16}[label]
        if a > small:
            return "small"
        return "tiny"
    return region


def i_samples(label):
    scaled = label in ("s18cec", "s18cfc")
    small = {"s18aec": 3.2e-8, "s18afc": 3.2e-8, "s18cec": 1e-15, "s18cfc": 1e-16}[label]

    def samples(rng):
        xs = log_uniform(rng, 1e-300, small, 15)
        xs += log_uniform(rng, small, 1.0, 30)
        xs += uniform(rng, 1.0, 12.0, 80)
        xs += uniform(rng, 12.0, 100.0, 40)
        xs += log_uniform(rng, 100.0, 1e300 if scaled else 711.6, 40)
        for b in (small, 4.0, 12.0) + (() if scaled else (711.6,)):
            xs += ulps_around(b, 2)
        return symmetric(xs)
    return samples


def mp_airy(which):
    def f(x):
        if which == "ai":
            return mp.airyai(x)
        if which == "bi":
            return mp.airybi(x)
        if which == "dai":
            return mp.airyai(x, derivative=1)
        return mp.airybi(x, derivative=1)
    return f


def mp_scaled_k(n):
    return lambda x: mp.exp(x) * mp.besselk(n, x)


def mp_scaled_i(n):
    return lambda x: mp.exp(-abs(x)) * mp.besseli(n, x)


# ---------------------------------------------------------------------------
# Families.  Each function: (label, samples, classifier, mp function, scale,
# refine).  `scale(args, value, region)` gives the case's scale (see the top
# of the file); `refine(region, args, value, scale)`, where given, may file a
# case under another region once its value is known.


class Family:
    def __init__(self, bits, agree_bits, seed, shared, functions):
        self.bits = bits              # the two precisions, in bits
        self.agree_bits = agree_bits  # they must agree to 2^-agree_bits
        self.seed = seed              # label -> seed of its sample generator
        self.shared = shared          # one generator for the family, drawn in order
        self.functions = functions


def fn(label, samples, classify, evaluate_mp, scale=relative_scale, refine=None):
    return (label, samples, classify, evaluate_mp, scale, refine)


FAMILIES = {
    # One generator for the whole family, drawn in the order of the list.
    "elementary": Family((256, 512), 200, lambda label: "qel-elementary", True, [
        fn("s01bac", log1p_samples, log1p_region, lambda x: mp.log1p(x)),
        fn("S01BAF", log1p_samples, log1p_region, lambda x: mp.log1p(x)),
        fn("s07aac", tan_samples(1e10), tan_region(1e10), lambda x: mp.tan(x), tan_scale),
        fn("S07AAF", tan_samples(1e13), tan_region(1e13), lambda x: mp.tan(x), tan_scale),
        fn("s10aac", tanh_samples, tanh_region, lambda x: mp.tanh(x)),
        fn("s10abc", sinh_samples, sinh_region, lambda x: mp.sinh(x)),
        fn("s10acc", cosh_samples, cosh_region, lambda x: mp.cosh(x)),
        fn("s11aac", atanh_samples, atanh_region, lambda x: mp.atanh(x)),
        fn("s11abc", asinh_samples, asinh_region, lambda x: mp.asinh(x)),
        fn("s11acc", acosh_samples, acosh_region, lambda x: mp.acosh(x)),
    ]),
    "error_function": Family((256, 512), 200, lambda label: "qel-error_function", True, [
        fn("s15adc", erfc_samples, erfc_region, mp_erfc, flushing({"zero"})),
        fn("s15aec", erf_samples, erf_region, lambda x: mp.erf(x)),
        fn("s15abc", normal_samples, normal_region(-1.0), lambda x: mp.erfc(-x / mp.sqrt(2)) / 2,
           flushing({"zero"}, normal_tail_scale)),
        fn("s15acc", normal_samples, normal_region(1.0), lambda x: mp.erfc(x / mp.sqrt(2)) / 2,
           flushing({"zero"}, normal_tail_scale)),
        fn("s15afc", dawson_samples, dawson_region, mp_dawson, flushing({"underflow"})),
    ]),
    # A fresh generator for each function, seeded by the first word of its
    # label: P and Q have the same sample points.
    "gamma": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-gamma-" + label.split("_")[0], False, [
        fn("gamma", gamma_samples, gamma_region, lambda x: mp.gamma(x)),
        fn("lgamma", lgamma_samples, lgamma_region, lambda x: mp.loggamma(x), lgamma_scale),
        fn("mu_minus_log1p", mu_log1p_samples, mu_log1p_region, mp_mu_minus_log1p),
        fn("incgamma_p", incgamma_samples, incgamma_region, mp_p, incgamma_scale, incgamma_refine),
        fn("incgamma_q", incgamma_samples, incgamma_region, mp_q, incgamma_scale, incgamma_refine),
        fn("psi_minus_log", psi_minus_log_samples, psi_minus_log_region, mp_psi_minus_log),
        fn("psi_scaled_derivative", w_samples, w_region, w_eval, w_scale),
        fn("polygamma", polygamma_samples, polygamma_region, mp_polygamma, polygamma_scale),
    ]),
    # A fresh generator for each function, seeded by its label.
    "bessel": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-bessel-" + label, False, [
        fn("s17acc", bessel_samples(True, 3.2e-8), y0_region, lambda x: mp.bessely(0, x), bessel_scale(0.4)),
        fn("s17adc", bessel_samples(True, 1.3e-8), y1_region, lambda x: mp.bessely(1, x), bessel_scale(1.1)),
        fn("s17aec", bessel_samples(False, 3.2e-8), j_region, lambda x: mp.besselj(0, x), bessel_scale(1.2)),
        fn("s17afc", bessel_samples(False, 3.2e-8), j_region, lambda x: mp.besselj(1, x), bessel_scale(1.9)),
        fn("s17agc", airy_samples("s17agc"), airy_region("s17agc"), mp_airy("ai"), airy_scale(-0.25)),
        fn("s17ahc", airy_samples("s17ahc"), airy_region("s17ahc"), mp_airy("bi"), airy_scale(-0.25)),
        fn("s17ajc", airy_samples("s17ajc"), airy_region("s17ajc"), mp_airy("dai"), airy_scale(0.25)),
        fn("s17akc", airy_samples("s17akc"), airy_region("s17akc"), mp_airy("dbi"), airy_scale(0.25)),
        fn("s18acc", k_samples("s18acc"), k_region("s18acc"), lambda x: mp.besselk(0, x), flushing({"zero"})),
        fn("s18adc", k_samples("s18adc"), k_region("s18adc"), lambda x: mp.besselk(1, x), flushing({"zero"})),
        fn("s18ccc", k_samples("s18ccc"), k_region("s18ccc"), mp_scaled_k(0)),
        fn("s18cdc", k_samples("s18cdc"), k_region("s18cdc"), mp_scaled_k(1)),
        fn("s18aec", i_samples("s18aec"), i_region("s18aec"), lambda x: mp.besseli(0, x)),
        fn("s18afc", i_samples("s18afc"), i_region("s18afc"), lambda x: mp.besseli(1, x)),
        fn("s18cec", i_samples("s18cec"), i_region("s18cec"), mp_scaled_i(0)),
        fn("s18cfc", i_samples("s18cfc"), i_region("s18cfc"), mp_scaled_i(1)),
    ]),
}


# ---------------------------------------------------------------------------
# Zeros of Bessel functions, Carlson's elliptic integrals, Jacobian elliptic
# functions, Legendre functions.

# Zeros of J_a, Y_a, J'_a, Y'_a.  A case (a, s) is the s-th zero (x = 0
# counts as the first zero of J'_0).  The region says which first
# approximation the routine starts from: McMahon's expansion for
# s >= 3a - 8, else the uniform expansion through the Airy zeros.  mpmath's
# besseljzero and besselyzero become very slow beyond order 100 or so; the
# zeros of order 100000 come from Olver's uniform expansion instead, whose
# first omitted term is O(a^-3) (relative error about 1e-20 there), checked
# against besseljzero and besselyzero at order 200 where the same truncation
# leaves a relative error below 1e-9.

BESSEL_ZERO_ORDERS = [0.0, 0.25, 0.5, 1.0, 1.75, 2.5, 3.0, 4.5, 7.3, 12.0, 25.75, 50.0, 63.5]
BESSEL_ZERO_INDEXES = [1, 2, 3, 5, 10, 24]
BESSEL_ZERO_BIG_ORDER = 100000.0


def bessel_zero_region(a, s):
    if a == BESSEL_ZERO_BIG_ORDER:
        return "order_100000"
    return "mcmahon" if s >= 3.0 * a - 8.0 else "uniform"


def bessel_zero_samples(rng):
    out = [(a, float(s)) for a in BESSEL_ZERO_ORDERS for s in BESSEL_ZERO_INDEXES]
    # The boundary of the two first approximations at order 50 (s = 142).
    out += [(50.0, 141.0), (50.0, 142.0)]
    out += [(BESSEL_ZERO_BIG_ORDER, float(s)) for s in (1, 2, 3)]
    return out


def olver_zero(nu, airy_zero):
    """nu z(zeta) + f1(zeta)/nu, zeta = nu^(-2/3) times the Airy zero."""
    zeta = airy_zero * nu ** (-mpf(2) / 3)
    target = mpf(2) / 3 * (-zeta) ** mpf(1.5)
    z = mp.findroot(lambda t: mp.sqrt(t * t - 1) - mp.asec(t) - target, 1 + (-zeta))
    h2 = mp.sqrt(4 * zeta / (1 - z * z))
    b0 = -mpf(5) / (48 * zeta ** 2) + (5 / (24 * (z * z - 1) ** mpf(1.5)) + 1 / (8 * mp.sqrt(z * z - 1))) / mp.sqrt(-zeta)
    return nu * z + z * h2 * b0 / 2 / nu


def mp_bessel_zero(second, derivative):
    def evaluate(a, s):
        s = int(s)
        if a == BESSEL_ZERO_BIG_ORDER:
            assert not derivative
            airy = mp.airybizero(s) if second else mp.airyaizero(s)
            return olver_zero(a, airy)
        if second:
            return mp.besselyzero(a, s, derivative=derivative)
        return mp.besseljzero(a, s, derivative=derivative)
    return evaluate


def check_olver_zeros():
    with mp.workprec(80):
        for second, exact in ((False, mp.besseljzero(200, 1)), (True, mp.besselyzero(200, 1))):
            approx = olver_zero(mpf(200), mp.airybizero(1) if second else mp.airyaizero(1))
            if abs(approx / exact - 1) > 1e-9:
                raise ValueError("Olver's expansion disagrees with mpmath at order 200")


def bessel_zero_functions(second, derivative, label):
    def samples(rng):
        if not derivative and not second:
            check_olver_zeros()
        out = bessel_zero_samples(rng)
        if derivative:
            out = [c for c in out if c[0] != BESSEL_ZERO_BIG_ORDER]
        return out
    return fn(label, samples, bessel_zero_region, mp_bessel_zero(second, derivative), flushing(set()))


# Carlson's integrals.  The regions follow the range scaling of the
# routines (lo = 16 * 2^-1022, hi = largest / 16).

CARLSON_LO = 16.0 * DBL_MIN
CARLSON_HI = DBL_MAX / 16.0


def rc_region(x, y):
    xs, ys = (x, y) if y > 0 else (x - y, -y)
    if xs <= CARLSON_LO and ys <= CARLSON_LO:
        return "scaled_up"
    if xs >= CARLSON_HI or ys >= CARLSON_HI:
        return "scaled_down"
    return "positive" if y > 0 else "principal"


def rc_samples(rng):
    out = []
    for _ in range(300):
        out.append((10.0 ** rng.uniform(-8, 8), 10.0 ** rng.uniform(-8, 8)))
    for _ in range(150):
        out.append((10.0 ** rng.uniform(-8, 8), -(10.0 ** rng.uniform(-8, 8))))
    for _ in range(60):
        out.append((rng.uniform(0, 2), rng.uniform(0.5, 2)))
    out += [(0.0, 0.25), (2.25, 2.0), (0.25, -2.0), (0.0, 1.0), (1.0, 1.0), (0.0, -1.0)]
    out += [(10.0 ** rng.uniform(-300, 300), 10.0 ** rng.uniform(-300, 300)) for _ in range(100)]
    # Near the overflow and underflow thresholds.
    for big in (CARLSON_HI, 1.7e308, 1.79e308):
        out += [(big, 1.0), (1.0, big), (big, big * 0.5), (0.0, big), (big, 1e-300), (big, 3e-307),
                (1e-310, big), (big, -1.0), (big * 0.5, -big * 0.25)]
    for tiny in (CARLSON_LO, 1e-307, 1e-310, 5e-324):
        out += [(tiny, tiny), (0.0, tiny), (tiny, 2 * tiny), (tiny * 3, tiny), (tiny, -tiny)]
    return out


def rf_region(x, y, z):
    hi3 = max(x, y, z)
    if hi3 > CARLSON_HI:
        return "scaled_down"
    if hi3 <= CARLSON_LO:
        return "scaled_up"
    return "direct"


def rf_samples(rng):
    out = []
    for _ in range(300):
        out.append(tuple(10.0 ** rng.uniform(-8, 8) for _ in range(3)))
    for _ in range(60):
        v = [10.0 ** rng.uniform(-8, 8) for _ in range(3)]
        v[rng.randrange(3)] = 0.0
        out.append(tuple(v))
    out += [(1.0, 2.0, 0.0), (0.0, 1.0, 1.0), (1.0, 1.0, 1.0), (0.5, 1.0, 0.0)]
    for big in (CARLSON_HI * 1.5, 1.7e308):
        out += [(1.0, 2.0, big), (0.0, 1.0, big), (1e-310, 1e-300, big), (0.0, 1e-310, big), (big, big, big),
                (1e200, big * 0.5, big), (3e-307, 1.0, big)]
    for tiny in (CARLSON_LO, 1e-308, 1e-315):
        out += [(tiny, tiny, tiny), (0.0, tiny, 2 * tiny), (tiny * 0.5, tiny, tiny * 0.25)]
    return out


def rd_samples(rng):
    out = []
    for _ in range(300):
        out.append(tuple(10.0 ** rng.uniform(-8, 8) for _ in range(3)))
    for _ in range(40):
        out.append((0.0, 10.0 ** rng.uniform(-8, 8), 10.0 ** rng.uniform(-8, 8)))
    out += [(0.0, 2.0, 1.0), (1.0, 1.0, 1.0), (2.0, 3.0, 4.0)]
    out += [(1e-200, 1e-200, 1e-200), (1e200, 1e201, 1e202), (0.0, 1e-204, 1e-204)]
    return out


def rj_region(x, y, z, r):
    return "positive" if r > 0 else "principal"


def rj_samples(rng):
    out = []
    for _ in range(250):
        out.append(tuple(10.0 ** rng.uniform(-6, 6) for _ in range(4)))
    # mpmath takes the principal value through complex arithmetic, some
    # hundred times slower: fewer cases.
    for _ in range(40):
        v = [10.0 ** rng.uniform(-6, 6) for _ in range(3)]
        out.append(tuple(v) + (-(10.0 ** rng.uniform(-6, 6)),))
    out += [(0.0, 1.0, 2.0, 3.0), (2.0, 3.0, 4.0, 5.0), (2.0, 3.0, 4.0, -0.5), (0.0, 2.0, 1.0, 1.0),
            (1.0, 1.0, 1.0, 1.0), (0.0, 1.0, 1.0, -2.0), (1e-100, 1e-100, 1e-100, 1e-100),
            (1e100, 1e100, 1e100, 1e100), (1.0, 2.0, 2.0, -3.0)]
    return out


def mp_elliprj(x, y, z, r):
    """mpmath takes the principal value (r < 0) through complex arithmetic
    and loses some 60 bits doing so (R_J(0, 1, 1, -2) at 128 bits): extra
    precision there."""
    if r < 0:
        with mp.extraprec(160):
            return +mp.elliprj(x, y, z, r)
    return mp.elliprj(x, y, z, r)


def mp_real(f):
    def evaluate(*args):
        return mp.re(f(*args))
    return evaluate


def condition_scale(f, relative_step=mpf(2) ** -40):
    """|value| max(1, cond), cond = sum over the arguments t of |t df/dt / f|
    (the derivatives by central differences at 128 bits)."""
    def scale(args, value, region):
        with mp.workprec(128):
            v = mpf(value)
            total = mpf(0)
            for i, t in enumerate(args):
                if t == 0:
                    continue
                h = abs(mpf(t)) * relative_step
                up = [mpf(a) for a in args]
                down = [mpf(a) for a in args]
                up[i] += h
                down[i] -= h
                total += abs(mpf(t) * (mp.re(f(*up)) - mp.re(f(*down))) / (2 * h))
            return max(abs(float(v)), float(total), DBL_MIN)
    return scale


# Jacobian elliptic functions.  Regions as the routine's paths: a tiny u
# (below 1/sqrt(1/safe minimum)), m = 0, m = 1, and the AGM path for m < 0,
# 0 < m < 1 and m > 1 (the reciprocal parameter).

JACOBI_TINY = 1.0 / math.sqrt(1.0 / 2.22507385850721e-308)


def jacobi_region(u, m):
    if abs(u) < JACOBI_TINY:
        return "tiny_u"
    if m == 0.0:
        return "m_zero"
    if m == 1.0:
        return "m_one"
    if m < 0.0:
        return "negative_m"
    return "unit_interval" if m < 1.0 else "above_one"


def jacobi_samples(rng):
    out = []
    for _ in range(150):
        out.append((rng.uniform(-10, 10), rng.uniform(0, 1)))
    for _ in range(80):
        out.append((rng.uniform(-10, 10), -(10.0 ** rng.uniform(-3, 3))))
    for _ in range(80):
        out.append((rng.uniform(-10, 10), 1.0 + 10.0 ** rng.uniform(-3, 3)))
    for _ in range(30):
        out.append((rng.uniform(-30, 30), 1.0 - 10.0 ** rng.uniform(-15, -1)))
    for _ in range(20):
        out.append((10.0 ** rng.uniform(-200, -154), rng.uniform(-5, 5)))
    out += [(rng.uniform(-20, 20), 0.0) for _ in range(20)]
    out += [(rng.uniform(-20, 20), 1.0) for _ in range(20)]
    out += [(0.2, 0.3), (1.0, 0.9), (0.5, 2.0), (0.7, -1.0), (1e-160, 0.5), (300.0, 1.0),
            (1e3, 0.5), (1e5, 0.7), (1e-3, 1e6)]
    return out


def mp_jacobi(kind):
    def evaluate(u, m):
        if u == 0:
            return mpf(0) if kind == "sn" else mpf(1)
        return mp.re(mp.ellipfun(kind, u, m))
    return evaluate


# Legendre functions without the factor (-1)^m.  A case (x, m, n) is
# P_n^m(x) (label legendre) or its normalised form (legendre_normalised).
# The functions oscillate in x: the error is measured against their
# envelope sqrt(P^2 + (1 - x^2) P'^2 / (n + 1/2)^2), which is |P| at the
# maxima and the amplitude near the zeros.

def legendre_value(x, m, n, normalised):
    """From the explicit polynomial: P_n^k(x) = (1 - x^2)^(k/2) times the k-th
    derivative of P_n(x) = 2^-n sum_j (-1)^j C(n, j) C(2n - 2j, n) x^(n-2j),
    summed exactly in rationals (x is a double), so that no cancellation
    and no exact zero (x = 0, n - k odd) troubles the evaluation."""
    k = abs(int(m))
    n = int(n)
    if n < k:
        return mpf(0)
    if isinstance(x, float):
        xf = fractions.Fraction(x)
    else:
        sign, man, exp, _ = mpf(x)._mpf_  # exact
        xf = fractions.Fraction((-1) ** sign * int(man)) * fractions.Fraction(2) ** int(exp)
    total = fractions.Fraction(0)
    for j in range(n // 2 + 1):
        e = n - 2 * j
        if e < k:
            break
        coefficient = (-1) ** j * math.comb(n, j) * math.comb(2 * n - 2 * j, n)
        total += coefficient * math.perm(e, k) * xf ** (e - k)
    total /= 2 ** n
    value = mpf(total.numerator) / mpf(total.denominator)
    if k > 0:
        value *= mp.sqrt(1 - mpf(x) ** 2) ** k
    ratio = mp.factorial(n - k) / mp.factorial(n + k)
    if normalised:
        return mp.sqrt((n + mpf(1) / 2) * ratio) * value
    return value * ratio if m < 0 else value


def legendre_region(x, m, n):
    if abs(x) == 1.0:
        return "end_points"
    if 1.0 - abs(x) < 1e-6:
        return "near_end_points"
    if m == 0:
        return "m_zero"
    return "positive_m" if m > 0 else "negative_m"


def legendre_samples(rng):
    out = []
    orders = [0, 1, 2, 5, 13, 27, -1, -3, -14, -27]
    for m in orders:
        limit = 100 if m == 0 else 55 - abs(m)
        degrees = sorted(set([abs(m), abs(m) + 1, limit] + [rng.randint(abs(m), limit) for _ in range(4)]))
        for n in degrees:
            for x in [rng.uniform(-1, 1) for _ in range(3)] + [0.0, 0.5, 1.0, -1.0, 1.0 - 2.0 ** -30]:
                out.append((x, float(m), float(n)))
    out += [(0.5, 3.0, 2.0), (0.3, -5.0, 1.0)]  # below the order: 0
    return out


def legendre_scale(normalised):
    def scale(args, value, region):
        x, m, n = args
        if region == "end_points" or abs(int(m)) > int(n):
            return max(abs(float(value)), DBL_MIN)
        with mp.workprec(128):
            d = mp.diff(lambda t: legendre_value(t, m, n, normalised), mpf(x))
            env = mp.sqrt(mpf(value) ** 2 + (1 - mpf(x) ** 2) * d * d / (mpf(n) + mpf(1) / 2) ** 2)
            return max(float(env), DBL_MIN)
    return scale


FAMILIES["bessel_zeros"] = Family((100, 140), 90, lambda label: "qel-bessel-zeros", True, [
    bessel_zero_functions(False, 0, "besselj_zero"),
    bessel_zero_functions(True, 0, "bessely_zero"),
    bessel_zero_functions(False, 1, "besselj_prime_zero"),
    bessel_zero_functions(True, 1, "bessely_prime_zero"),
])

FAMILIES["elliptic"] = Family((128, 192), 110, lambda label: "qel-elliptic-" + label, False, [
    fn("carlson_rc", rc_samples, rc_region, mp_real(lambda x, y: mp.elliprc(x, y))),
    fn("carlson_rf", rf_samples, rf_region, lambda x, y, z: mp.elliprf(x, y, z)),
    fn("carlson_rd", rd_samples, lambda x, y, z: "direct", lambda x, y, z: mp.elliprd(x, y, z)),
    fn("carlson_rj", rj_samples, rj_region, mp_real(mp_elliprj),
       condition_scale(lambda x, y, z, r: mp.elliprj(x, y, z, r))),
])

FAMILIES["jacobian_elliptic"] = Family((128, 192), 110, lambda label: "qel-elliptic-" + label, False, [
    fn("jacobi_sn", jacobi_samples, jacobi_region, mp_jacobi("sn"), condition_scale(mp_jacobi("sn"))),
    fn("jacobi_cn", jacobi_samples, jacobi_region, mp_jacobi("cn"), condition_scale(mp_jacobi("cn"))),
    fn("jacobi_dn", jacobi_samples, jacobi_region, mp_jacobi("dn"), condition_scale(mp_jacobi("dn"))),
])

FAMILIES["legendre"] = Family((128, 192), 110, lambda label: "qel-legendre", False, [
    fn("legendre", legendre_samples, legendre_region, lambda x, m, n: legendre_value(x, m, n, False),
       legendre_scale(False)),
    fn("legendre_normalised", legendre_samples, legendre_region, lambda x, m, n: legendre_value(x, m, n, True),
       legendre_scale(True)),
])

# Functions of a complex argument: complex arithmetic, psi^(k)(z),
# ln Gamma(z) and w(z) = exp(-z^2) erfc(-iz).  A complex result is tabled
# as two functions, <label>_re and <label>_im, with the same cases; both
# parts are measured against the modulus of the whole value (times the
# condition number where the arguments' rounding dominates), the normwise
# error of a complex result.


def _complex_cached(fn):
    """fn(*mpf args) -> mpc, evaluated once per argument tuple and
    precision, so that the real and imaginary tables share the work."""
    cache = {}

    def get(*args):
        key = (tuple(args), mp.prec)
        if key not in cache:
            v = mpmath.mpc(fn(*args))
            # A part far below the modulus carries only the absolute
            # accuracy of the whole: evaluate again with the bits it lacks.
            extra = 0
            while True:
                m = abs(v)
                small = [abs(p) for p in (v.real, v.imag) if p != 0]
                if m == 0 or not small or min(small) >= m * mpf(2) ** -16:
                    break
                need = int(-mp.log(min(small) / m, 2)) + 32
                if need <= extra:
                    break
                extra = need
                with mp.extraprec(extra):
                    v = mpmath.mpc(fn(*args))
            cache[key] = v
        return cache[key]
    return get


def _parts(label, samples, classify, value, scale, refine=None):
    """The _re and _im functions of one complex function."""
    return [fn(label + "_re", samples, classify, lambda *a: value(*a).real, scale, refine),
            fn(label + "_im", samples, classify, lambda *a: value(*a).imag, scale, refine)]


def _modulus_scale(value):
    """|value(args)| (at least DBL_MIN): the normwise relative error."""
    def scale(args, part, region):
        with mp.workprec(LOW_BITS):
            return max(float(abs(value(*[mpf(a) for a in args]))), DBL_MIN)
    return scale


def _random_angle_points(rng, lo, hi, n, angle_lo=-math.pi, angle_hi=math.pi):
    out = []
    for r in log_uniform(rng, lo, hi, n):
        t = rng.uniform(angle_lo, angle_hi)
        out.append((r * math.cos(t), r * math.sin(t)))
    return out


# Complex arithmetic: against exact (mpmath) arithmetic, rounded once.

def _extreme(rng):
    """A double with a random exponent over the whole range, either sign."""
    return rng.choice((-1.0, 1.0)) * 10.0 ** rng.uniform(-307.0, 307.0)


def _pair_samples(rng):
    out = [(rng.uniform(-10, 10), rng.uniform(-10, 10)) for _ in range(150)]
    out += [(_extreme(rng), _extreme(rng)) for _ in range(150)]
    out += [(1e300, 1e300), (1e308, 1e308), (-1e308, 1e308), (5e-324, 5e-324), (1e-310, 3e-310),
            (1.7976931348623157e308, 1e290), (3.0, 4.0), (-3.0, -4.0), (1e-200, 1e200),
            (2.2250738585072014e-308, 1e-320)]
    return out


def _pair_region(x, y):
    big = max(abs(x), abs(y))
    if big == 0:
        return None
    return "ordinary" if 1e-10 <= big <= 1e10 and min(abs(x), abs(y)) >= 1e-10 else "extreme"


def _quotient_samples(rng):
    out = [tuple(rng.uniform(-10, 10) for _ in range(4)) for _ in range(150)]
    out += [tuple(_extreme(rng) for _ in range(4)) for _ in range(300)]
    out += [(1.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0, 1.0), (1e300, 1e300, 1e300, -1e300),
            (1e-300, 1e-300, 1e300, 1e-300), (3.0, -7.0, 1e-305, 2e-305), (1e307, 1e307, 1e-2, 1e-2),
            (1e308, -1e308, 1e308, 1e308)]
    return out


def _quotient_region(ar, ai, br, bi):
    # The quotient itself (and the parts of a) must stay within the normal
    # range: no correct quotient exists there for Smith's method to give.
    q = math.hypot(ar, ai) / math.hypot(br, bi) if (br or bi) and math.isfinite(math.hypot(ar, ai)) else 0.0
    if not (1e-290 < q < 1e290) or max(abs(ar), abs(ai)) > 1e307:
        return None
    if max(abs(ar), abs(ai), abs(br), abs(bi)) <= 1e10 and min(abs(ar), abs(ai), abs(br), abs(bi)) >= 1e-10:
        return "ordinary"
    return "extreme"


def _real_quotient_samples(rng):
    return [(a, b, c) for (a, _, b, c) in _quotient_samples(rng)] + [(2.0, 0.0, 2.0), (1.0, 1.0, 1.0)]


def _real_quotient_region(a, br, bi):
    if a == 0 or _quotient_region(a, 0.0, br, bi) is None:
        return None
    return _quotient_region(a, a, br, bi) or "extreme"


def _product_region(ar, ai, br, bi):
    m = math.hypot(ar, ai) * math.hypot(br, bi)
    if not (1e-290 < m < 1e290):
        return None
    return _quotient_region(ar, ai, br, bi) or "extreme"


def _product_scale(args, part, region):
    ar, ai, br, bi = args
    return max(math.hypot(ar, ai) * math.hypot(br, bi), DBL_MIN)


def _sqrt_region(x, y):
    return _pair_region(x, y)


def _log_region(x, y):
    return _pair_region(x, y)


def _log_scale(args, part, region):
    """|log z| * max(1, 1/|log z|): near |z| = 1 the rounding of |z| alone
    leaves an absolute error."""
    with mp.workprec(LOW_BITS):
        return max(float(abs(mp.log(mpmath.mpc(*args)))), 1.0)


def _hypot_region(x, y):
    return _pair_region(x, y)


_c_div = _complex_cached(lambda ar, ai, br, bi: mpmath.mpc(ar, ai) / mpmath.mpc(br, bi))
_c_real_div = _complex_cached(lambda a, br, bi: a / mpmath.mpc(br, bi))
_c_mul = _complex_cached(lambda ar, ai, br, bi: mpmath.mpc(ar, ai) * mpmath.mpc(br, bi))
_c_sqrt = _complex_cached(lambda x, y: mp.sqrt(mpmath.mpc(x, y)))
_c_log = _complex_cached(lambda x, y: mp.log(mpmath.mpc(x, y)))


# psi^(k)(z), k = 0 .. 4: regions of the algorithm (recurrence below
# |x| = 15, reflection for x < 0), with the points near the poles and the
# very large arguments in regions of their own.

def _pole_distance(x, y):
    if x > 0.5:
        return math.inf
    return math.hypot(x - min(round(x), 0.0), y)


def _complex_psi_region(x, y, k):
    if y == 0 and x <= 0 and x == math.floor(x):
        return None
    if math.hypot(x, y) >= 1e5:
        return "large"
    if _pole_distance(x, y) < 1e-2:
        return "near_pole"
    if x >= 0:
        return "recurrence" if x < 15 else "asymptotic"
    return "reflected_recurrence" if x > -15 else "reflected_asymptotic"


def _complex_psi_samples(rng):
    out = []
    for k in range(5):
        pts = [(rng.uniform(-30, 30), rng.uniform(-30, 30)) for _ in range(60)]
        pts += [(rng.uniform(-20, 20), s * v) for s in (1, -1) for v in log_uniform(rng, 1e-300, 0.1, 12)]
        pts += [(rng.uniform(-20, 20), 0.0) for _ in range(10)]
        for n in (0, -1, -2, -5, -14, -15, -16, -100):
            for d in log_uniform(rng, 1e-10, 5e-3, 3):
                t = rng.uniform(-math.pi, math.pi)
                pts.append((n + d * math.cos(t), d * math.sin(t)))
        pts += [(-v, s * w) for v, w in zip(log_uniform(rng, 15, 1e15, 20), log_uniform(rng, 1e-5, 10, 20))
                for s in (1, -1)]
        pts += [(-1e15 + 0.25, 1.0), (-1e15 - 0.375, 0.0), (-123456789.25, 0.5), (-0.5, 0.0), (1.0, 0.0),
                (-14.999999999999998, 0.0), (15.0, 0.0), (14.999999999999998, 1.0)]
        pts += _random_angle_points(rng, 30, 1e300, 30, -math.pi / 2, math.pi / 2)
        pts += _random_angle_points(rng, 30, 1e15, 15, math.pi / 2, 3 * math.pi / 2)
        out += [(x, y, float(k)) for x, y in pts]
    return out


def _pi_cot_derivative(z, k):
    """d^k/dz^k of pi cot(pi z), with the working precision raised by the
    bits of Re z that the reduction of pi z by pi cancels."""
    x = float(z.real)
    near = max(math.hypot(x - round(x), float(z.imag)), 1e-320)
    with mp.extraprec(int(math.log2(abs(x) + 1.0)) + max(0, int(-math.log2(near))) + 64):
        return +mp.diff(lambda t: mp.pi * mp.cot(mp.pi * t), z, k)


def _psi_asymptotic(z, k):
    """The asymptotic expansion of psi^(k)(z) (DLMF 5.11.2, 5.15.8),
    summed to 30 terms: far beyond its error at |z| >= 1e5, where mpmath's
    own polygamma loses accuracy."""
    total = mpf(0)
    for j in range(1, 31):
        b = mp.bernoulli(2 * j)
        if k == 0:
            total += b / (2 * j) / z ** (2 * j)
        else:
            total += b * mp.factorial(2 * j + k - 1) / mp.factorial(2 * j) / z ** (2 * j + k)
    if k == 0:
        return mp.log(z) - 1 / (2 * z) - total
    return (-1) ** (k + 1) * (mp.factorial(k - 1) / z ** k + mp.factorial(k) / (2 * z ** (k + 1)) + total)


def _mp_psi_any(z, k):
    """psi^(k)(z) anywhere off the poles: mpmath's polygamma in the right
    half plane, the asymptotic expansion far out, the reflection formula
    psi^(k)(z) = (-1)^k psi^(k)(1 - z) - d^k/dz^k pi cot(pi z) in the left
    half plane (where mpmath's polygamma is very slow near the axis)."""
    if z.real < 0:
        return (-1) ** k * _mp_psi_any(1 - z, k) - _pi_cot_derivative(z, k)
    if abs(z) >= 1e5:
        return _psi_asymptotic(z, k)
    return mp.psi(k, z)


@functools.lru_cache(maxsize=None)
def _psi_terms(x, y, k):
    """The size of the terms the evaluation combines: the recurrence's
    k!/|w + i|^(k+1), psi^(k) at the shifted point and, for x < 0, the
    reflection's k!/|z|^(k+1) and the derivative of pi cot(pi z)."""
    with mp.workprec(LOW_BITS):
        z = mpmath.mpc(x, y)
        w = z if x >= 0 else -z
        fact = math.factorial(k)
        total = mpf(0)
        if abs(x) < 15:
            n = 15 - int(abs(x))
            total += sum(fact / abs(w + i) ** (k + 1) for i in range(n))
            w = w + n
        total += abs(_mp_psi_any(w, k))
        if x < 0:
            total += fact / abs(z) ** (k + 1)
            total += abs(_pi_cot_derivative(z, k))
        return float(total)


def _mp_complex_psi(x, y, k):
    return _mp_psi_any(mpmath.mpc(x, y), int(k))


_c_psi = _complex_cached(_mp_complex_psi)


def _complex_psi_scale(args, part, region):
    """|psi^(k)(z)| times max(1, cond), cond = |z psi^(k+1)(z) / psi^(k)(z)|
    (the rounding of z), and at least the size of the terms combined."""
    x, y, k = args[0], args[1], int(args[2])
    with mp.workprec(LOW_BITS):
        z = mpmath.mpc(x, y)
        f = abs(_mp_complex_psi(mpf(x), mpf(y), k))
        d = abs(_mp_complex_psi(mpf(x), mpf(y), k + 1))
        cond = abs(z) * d / f if f != 0 else mpf(0)
        size = float(f * max(1, cond))
    return max(size, _psi_terms(x, y, k), DBL_MIN)


# ln Gamma(z): regions of the algorithm (shift below Re w = 7, reflection
# for x < 0), with very large arguments apart.

def _complex_lgamma_region(x, y):
    if y == 0 and x <= 0 and x == math.floor(x):
        return None
    if math.hypot(x, y) >= 1e5:
        return "large"
    if _pole_distance(x, y) < 1e-2:
        return "near_pole"
    if x >= 0:
        return "shifted" if x < 7 else "stirling"
    return "reflected_shifted" if 1.0 - x < 7 else "reflected_stirling"


def _complex_lgamma_samples(rng):
    pts = [(rng.uniform(-20, 20), rng.uniform(-20, 20)) for _ in range(200)]
    pts += [(rng.uniform(-20, 20), s * v) for s in (1, -1) for v in log_uniform(rng, 1e-300, 0.1, 25)]
    pts += [(rng.uniform(-20, 20), 0.0) for _ in range(20)]
    for n in (0, -1, -2, -3, -6, -7, -50):
        for d in log_uniform(rng, 1e-10, 5e-3, 4):
            t = rng.uniform(-math.pi, math.pi)
            pts.append((n + d * math.cos(t), d * math.sin(t)))
    for c in (1.0, 2.0):
        for d in log_uniform(rng, 1e-10, 1e-2, 6):
            t = rng.uniform(-math.pi, math.pi)
            pts.append((c + d * math.cos(t), d * math.sin(t)))
    pts += [(-v, s * w) for v, w in zip(log_uniform(rng, 7, 1e17, 30), log_uniform(rng, 1e-3, 10, 30))
            for s in (1, -1)]
    pts += [(rng.uniform(-10, 10), s * v) for s in (1, -1) for v in log_uniform(rng, 1e30, 1e300, 10)]
    pts += _random_angle_points(rng, 20, 1e300, 60)
    pts += [(1.0, 0.0), (2.0, 0.0), (0.5, 0.0), (-0.5, 0.0), (-3.0, 1e-300), (6.999999999999999, 0.0),
            (7.0, 0.0), (-5.999999999999999, 0.5), (-6.0, 0.5), (-1e-17, 1e-17), (-4503599627370497.0, 1.0)]
    return pts


def _complex_lgamma_scale(args, part, region):
    """|ln Gamma(z)| times max(1, cond), cond = |z psi(z) / ln Gamma(z)|,
    and at least the size of the terms the evaluation combines: ln Gamma
    at the shifted argument (Re w in [7, 8), where the shift's logarithm
    is subtracted from it) and, for x < 0, ln |sin(pi z)|."""
    x, y = args
    with mp.workprec(LOW_BITS):
        z = mpmath.mpc(x, y)
        f = abs(_mp_complex_lgamma(mpf(x), mpf(y)))
        d = abs(_mp_psi_any(z, 0))
        size = max(f, abs(z) * d)
        w = mpmath.mpc(x, abs(y)) if x >= 0 else mpmath.mpc(1 - x, -abs(y))
        if w.real < 7:
            size = max(size, abs(mp.loggamma(w + 7 - int(w.real))))
        if x < 0:
            size = max(size, abs(mp.log(abs(mp.sin(mp.pi * z)))) if abs(y) > 0 or x != round(x) else 0)
    return max(float(size), DBL_MIN)


def _mp_complex_lgamma(x, y):
    """mpmath's principal ln Gamma in the right half plane; in the left half
    plane (where mpmath's loggamma is very slow near the axis) the
    reflection ln Gamma(z) = ln pi - ln sin(pi z) - ln Gamma(1 - z), with
    the branch of ln sin(pi z) that is continuous in the upper half plane
    and real on Re z = 1/2: its imaginary part is the argument of
    sin(pi z) within pi/2 of pi/2 - pi x.  On the axis itself the limit from
    above, below the axis the conjugate."""
    if x >= 0:
        return mp.loggamma(mpmath.mpc(x, y))
    if y < 0:
        return mp.conj(_mp_complex_lgamma(x, -y))
    yy = mpf(y) if y > 0 else mpf(10) ** -40
    z = mpmath.mpc(x, yy)
    # Bits for the reduction of pi z and for the nearness of a pole.
    near = max(abs(float(x) - round(float(x))), float(yy), 1e-320)
    with mp.extraprec(int(math.log2(abs(x) + 1.0)) + max(0, int(-math.log2(near))) + 64):
        s = mp.sin(mp.pi * z)
        theta = mp.arg(s)
        line = mp.pi / 2 - mp.pi * z.real
        theta += 2 * mp.pi * mp.nint((line - theta) / (2 * mp.pi))
        return +(mp.log(mp.pi) - mpmath.mpc(mp.log(abs(s)), theta) - mp.loggamma(1 - z))


_c_lgamma = _complex_cached(_mp_complex_lgamma)


# w(z) = exp(-z^2) erfc(-iz): regions of Gautschi's algorithm with the
# library's precision (the continued fraction alone outside the box
# X < 8.72, Y < 10.06, with the Taylor series inside; the real axis; the
# lower half plane through exp(-z^2)).

_W_XS, _W_YS = 8.72, 10.06
_W_ZHALF = math.sqrt(min(1.84467440737095e19, 1.0 / 1.11022302462516e-16))


def _faddeeva_region(x, y):
    X, Y = abs(x), abs(y)
    if y < 0:
        if max(X, Y) < 1.49e154:
            if (Y - X) * (Y + X) > 700.0 or 2.0 * X * Y > _W_ZHALF:
                return None  # overflow or precision failures: tested apart
            return "lower"
        if X <= Y or (Y / X) * Y - X >= -709.0 / X:
            return None
        return "lower_far"
    if y == 0:
        return "real_axis"
    if X >= _W_XS or Y >= _W_YS:
        return "fraction"
    return "taylor"


def _faddeeva_samples(rng):
    pts = [(rng.uniform(-12, 12), rng.uniform(-12, 12)) for _ in range(300)]
    pts += [(rng.uniform(-30, 30), s * v) for s in (1, -1) for v in log_uniform(rng, 1e-300, 1e-2, 40)]
    pts += [(s * v, rng.uniform(-26, 50)) for s in (1, -1) for v in log_uniform(rng, 1e-300, 1e-2, 40)]
    pts += [(rng.uniform(-30, 30), 0.0) for _ in range(30)]
    pts += [(0.0, rng.uniform(-26, 50)) for _ in range(20)]
    pts += _random_angle_points(rng, 12, 1e300, 60, 0.0, math.pi)
    pts += _random_angle_points(rng, 12, 1e4, 40, -math.pi, 0.0)
    for _ in range(10):
        X = 10 ** rng.uniform(154.2, 300)
        pts.append((rng.choice((-1, 1)) * X, -X * 10 ** rng.uniform(-300, -0.5)))
    for b in (_W_XS, _W_YS):
        for v in ulps_around(b, 2):
            pts += [(v, 1.0), (1.0, v), (-v, 2.0), (v, -0.5)]
    pts += [(0.0, 0.0), (0.0, 1.0), (1.0, 0.0), (-1.0, 0.0), (1.0, -1.0), (-3.0, -4.0), (5.0, -5.0)]
    return pts


def _faddeeva_fraction(z):
    """The Laplace continued fraction of w(z), Im z >= 0:
    w(z) = (i/sqrt(pi)) / (z - (1/2)/(z - 1/(z - (3/2)/(z - ...)))),
    with twice as many terms until two lengths agree at the working
    precision.  Used where |z| >= 30, where it converges quickly."""
    def value(n):
        t = z
        for j in range(n, 0, -1):
            t = z - (mpf(j) / 2) / t
        return 1j / mp.sqrt(mp.pi) / t
    n = 64
    last = value(n)
    while True:
        n *= 2
        cur = value(n)
        if abs(cur - last) <= abs(cur) * mpf(2) ** (-mp.prec + 4):
            return cur
        if n > 1 << 16:
            raise ValueError("continued fraction of w(z) does not settle at %s" % z)
        last = cur


def _mp_faddeeva(x, y):
    z = mpmath.mpc(x, y)
    if y < 0:
        # w(z) = 2 exp(-z^2) - w(-z), exp(-z^2) at a precision that keeps
        # the digits of z^2 (its imaginary part is reduced by 2 pi).
        with mp.extraprec(2 * int(math.log2(abs(float(abs(z))) + 1.0)) + 64):
            e = mp.exp(-z * z)
        return 2 * e - _mp_faddeeva(-x, -y)
    if abs(z) >= 30:
        v = _faddeeva_fraction(z)
        if y == 0:
            v = mpmath.mpc(mp.exp(-z.real ** 2), v.imag)
        return v
    # exp(-z^2) erfc(-iz): the two factors' parts cancel by exp(x^2 - y^2).
    with mp.extraprec(int(abs(x * x - y * y) * 1.4427) + 32):
        return +(mp.exp(-z * z) * mp.erfc(-1j * z))


_c_faddeeva = _complex_cached(_mp_faddeeva)


def _faddeeva_scale(args, part, region):
    """|w| times max(1, cond), cond = |z w'(z) / w(z)|, w' = -2 z w + 2i/sqrt(pi)."""
    x, y = args
    with mp.workprec(LOW_BITS):
        z = mpmath.mpc(x, y)
        w = _mp_faddeeva(mpf(x), mpf(y))
        dw = -2 * z * w + 2j / mp.sqrt(mp.pi)
        size = float(max(abs(w), abs(z * dw)))
    return max(size, DBL_MIN)


COMPLEX_FAMILIES = {
    "complex_arith": Family((256, 512), 200, lambda label: "qel-complex-" + label.rsplit("_", 1)[0], False,
                            [fn("hypot", _pair_samples, _hypot_region, lambda x, y: mp.sqrt(x * x + y * y))]
                            + _parts("complex_div", _quotient_samples, _quotient_region, _c_div,
                                     _modulus_scale(_c_div))
                            + _parts("real_complex_div", _real_quotient_samples, _real_quotient_region, _c_real_div,
                                     _modulus_scale(_c_real_div))
                            + _parts("complex_mul", _quotient_samples, _product_region, _c_mul, _product_scale)
                            + _parts("complex_sqrt", _pair_samples, _sqrt_region, _c_sqrt, _modulus_scale(_c_sqrt))
                            + _parts("complex_log", _pair_samples, _log_region, _c_log, _log_scale)),
    "complex_gamma": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-complex-" + label.rsplit("_", 1)[0],
                            False,
                            _parts("psi", _complex_psi_samples, _complex_psi_region, _c_psi, _complex_psi_scale)
                            + _parts("lgamma", _complex_lgamma_samples, _complex_lgamma_region, _c_lgamma,
                                     _complex_lgamma_scale)),
    # 100 bits: the tiniest parts (next to an axis) come out of mpmath's
    # erfc with about 110 correct bits of their own, far beyond what a
    # test measured against |w(z)| needs.
    "faddeeva": Family((LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-" + label.rsplit("_", 1)[0], False,
                       _parts("w", _faddeeva_samples, _faddeeva_region, _c_faddeeva, _faddeeva_scale)),
}
FAMILIES.update(COMPLEX_FAMILIES)

# ===========================================================================
# Exponential, sine and cosine integrals, Kelvin functions, Fresnel
# integrals.  Computed at 192 and 320 bits, which must agree to 2^-120.

E1_LIMIT_BY_REF = -math.log(2.22507385850721e-308)  # 708.3964185322641


def e1_region(limit, strict):
    """Regions of E1 for x > 0; the last range ends below `limit` (strict)
    or at it."""
    def region(x):
        if not x > 0:
            return None
        if x <= 1.0:
            return "unit"
        if x <= 2.0:
            return "one_two"
        if x <= 4.0:
            return "two_four"
        if (x < limit) if strict else (x <= limit):
            return "large"
        return "zero"
    return region


def e1_by_ref_region(x):
    if x == 0 or x < -E1_LIMIT_BY_REF:
        return None
    if x > 0:
        return e1_region(E1_LIMIT_BY_REF, False)(x)
    if x > -6.0:
        return "negative_near_zero"
    if x > -12.0:
        return "negative_six"
    if x > -24.0:
        return "negative_twelve"
    return "negative_tail"


def e1_samples(rng):
    xs = log_uniform(rng, 1e-300, 1.0, 120) + uniform(rng, 1.0, 4.0, 150)
    xs += log_uniform(rng, 4.0, 708.3, 150) + uniform(rng, 700.0, 708.3, 20)
    for b in (1.0, 2.0, 4.0, 708.3):
        xs += ulps_around(b, 2)
    xs += [0.5, 1.5, 3.0, 709.0, 1e10, 1.7976931348623157e308]
    return xs


def e1_by_ref_samples(rng):
    xs = e1_samples(rng) + ulps_around(E1_LIMIT_BY_REF, 2)
    xs += [-x for x in log_uniform(rng, 1e-300, 6.0, 150)]
    xs += uniform(rng, -0.5, -0.25, 40)  # around the zero of Ei at -0.3725...
    xs += [-x for x in uniform(rng, 6.0, 24.0, 150)]
    xs += [-x for x in log_uniform(rng, 24.0, E1_LIMIT_BY_REF, 120)]
    for b in (-6.0, -12.0, -24.0, -E1_LIMIT_BY_REF, -0.3725074107813666, -0.3725074107813667):
        xs += ulps_around(b, 2)
    return xs


def mp_e1_any(x):
    return mp.e1(x) if x > 0 else -mp.ei(-x)


def e1_scale(args, value, region):
    """Relative error, except around the zero of Ei (x near -0.3725) where
    the true condition number |x E1'(x)/E1(x)| = e^-x/|E1(x)| dominates:
    scale max(|E1|, e^-x) for x < 0 near 0."""
    x = args[0]
    if region == "negative_near_zero":
        return max(abs(float(value)), math.exp(-x))
    return relative_scale(args, value, region)


def ci_region(x):
    if not x > 0:
        return None
    if x <= 16.0:
        return "series"
    if x < 1e16:
        return "asymptotic"
    return "zero"


def ci_samples(rng):
    xs = log_uniform(rng, 1e-300, 16.0, 200) + uniform(rng, 0.5, 16.0, 150)
    xs += log_uniform(rng, 16.0, 1e16, 200) + uniform(rng, 16.0, 100.0, 60)
    xs += ulps_around(16.0, 3) + ulps_around(1e16, 2) + [16.000001, 1e300]
    return xs


def ci_scale(args, value, region):
    """Against the envelope: up to 16 the method adds ln x to a polynomial,
    terms of size max(|Ci|, |ln x|); beyond, Ci oscillates within about 1/x
    (also from 1e16 on, where the routine returns 0)."""
    x = args[0]
    if region == "series":
        return max(abs(float(value)), abs(math.log(x)))
    return max(abs(float(value)), 1.0 / x)


def si_region(x):
    a = abs(x)
    if a <= 16.0:
        return "series"
    if a < 1e17:
        return "asymptotic"
    return "limit"


def si_samples(rng):
    xs = symmetric(log_uniform(rng, 1e-300, 16.0, 150) + uniform(rng, 1.0, 16.0, 100))
    xs += symmetric(log_uniform(rng, 16.0, 1e17, 150) + uniform(rng, 16.0, 100.0, 40))
    for b in (16.0, 1e17):
        xs += symmetric(ulps_around(b, 2))
    xs += [0.0, 1e300, -1e300]
    return xs


def mp_ci(x):
    return mp.ci(x)


def mp_si(x):
    return mp.si(x)


# Kelvin functions: ber + i bei = I0(x e^(i pi/4)), ker + i kei =
# K0(x e^(i pi/4)).  mpmath's own series up to 10, the Bessel functions of
# complex argument beyond.

def mp_kelvin(kind):
    def value(x):
        x = abs(x) if kind in ("ber", "bei") else x
        if x <= 10:
            return {"ber": mp.ber, "bei": mp.bei, "ker": mp.ker, "kei": mp.kei}[kind](0, x)
        w = x * mp.expjpi(mpf(1) / 4)
        v = mp.besseli(0, w) if kind in ("ber", "bei") else mp.besselk(0, w)
        return mp.re(v) if kind in ("ber", "ker") else mp.im(v)
    return value


def kelvin_modulus(kind, x):
    with mp.workprec(128):
        w = abs(mpf(x)) * mp.expjpi(mpf(1) / 4)
        return float(abs(mp.besseli(0, w) if kind in ("ber", "bei") else mp.besselk(0, w)))


def kelvin_scale(kind):
    """The modulus |I0| or |K0| of x e^(i pi/4), the envelope of the two
    functions of each pair, except for bei below 0.00142 (relative error,
    absolute where the routine flushes it to 0)."""
    def scale(args, value, region):
        if kind == "bei" and region in ("square", "zero"):
            return flushing({"zero"})(args, value, region)
        return max(abs(float(value)), kelvin_modulus(kind, args[0]), DBL_MIN)
    return scale


def ber_region(x):
    a = abs(x)
    if not a < 44.625:
        return None
    if a > 5.0:
        return "large"
    if a > 0.00082:
        return "series"
    return "one"


def bei_region(x):
    a = abs(x)
    if not a < 44.625:
        return None
    if a > 5.0:
        return "large"
    if a > 0.00142:
        return "series"
    if a > 2.99e-154:
        return "square"
    return "zero"


def ker_region(x):
    if not (0 < x <= 997.26):
        return None
    if x > 3.0:
        return "large"
    if x > 1.0:
        return "middle"
    if x > 0.00082:
        return "series"
    if x > 2.99e-154:
        return "log_square"
    return "log"


def ber_bei_samples(rng):
    xs = symmetric(uniform(rng, 0.0, 5.0, 120) + uniform(rng, 5.0, 44.625, 200))
    xs += symmetric(log_uniform(rng, 1e-300, 0.01, 60))
    for b in (5.0, 0.00082, 0.00142, 2.99e-154, 44.625):
        xs += symmetric(ulps_around(b, 2))
    return xs + [0.0]


def ker_kei_samples(rng):
    xs = log_uniform(rng, 1e-300, 1.0, 80) + uniform(rng, 0.00082, 1.0, 60) + uniform(rng, 1.0, 3.0, 80)
    xs += uniform(rng, 3.0, 60.0, 120) + log_uniform(rng, 60.0, 997.26, 80) + uniform(rng, 990.0, 997.26, 10)
    for b in (3.0, 1.0, 0.00082, 2.99e-154, 997.26):
        xs += ulps_around(b, 2)
    return xs


# Fresnel integrals.

FRESNEL_LIMIT = 4294967290.0


def fresnel_region(small_low, tiny_low):
    def region(x):
        a = abs(x)
        if a <= 3.0:
            if a >= small_low:
                return "series"
            if tiny_low is None:
                return "linear"
            return "cubic" if a >= tiny_low else "zero"
        if a >= FRESNEL_LIMIT:
            return "limit"
        if a > 5e4:
            return "far"
        return "asymptotic"
    return region


def fresnel_samples(rng):
    xs = symmetric(uniform(rng, 0.0, 3.0, 150) + log_uniform(rng, 1e-300, 0.001, 60))
    xs += symmetric(uniform(rng, 3.0, 20.0, 80) + log_uniform(rng, 20.0, 5e4, 80))
    xs += symmetric(log_uniform(rng, 5e4, FRESNEL_LIMIT, 80))
    # The phase reduction: even integers (whole turns), halves, and points
    # just below the 32-bit limit of the quotient a/2.
    xs += [2.0 * n for n in (2, 3, 50, 12345, 2 ** 20 + 7, 2 ** 31 - 10, 2 ** 31 - 6)]
    xs += [2.0 * n + 1.0 for n in (2, 1000, 2 ** 30 + 3)]
    xs += [2.0 * n + 0.5 for n in (3, 777, 2 ** 29)]
    xs += uniform(rng, 4.2e9, FRESNEL_LIMIT, 20)
    for b in (3.0, 5e4, FRESNEL_LIMIT, 0.00044, 0.00041, 3.49e-103, 4.0, 4e9):
        xs += symmetric(ulps_around(b, 2))
    return xs + [0.0, 1e300]


def mp_fresnels(x):
    return mp.fresnels(x)


def mp_fresnelc(x):
    return mp.fresnelc(x)


SPECIAL_INTEGRAL_FAMILIES = {
    "exp_integrals": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-exp-integrals-" + label, False, [
        fn("s13aac", e1_samples, e1_region(708.3, True), lambda x: mp.e1(x), flushing({"zero"})),
        fn("S13AAF", e1_by_ref_samples, e1_by_ref_region, mp_e1_any, flushing({"zero"}, e1_scale)),
        fn("s13acc", ci_samples, ci_region, mp_ci, ci_scale),
        fn("s13adc", si_samples, si_region, mp_si),
    ]),
    "kelvin": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-kelvin-" + label, False, [
        fn("ber", ber_bei_samples, ber_region, mp_kelvin("ber"), kelvin_scale("ber")),
        fn("bei", ber_bei_samples, bei_region, mp_kelvin("bei"), kelvin_scale("bei")),
        fn("ker", ker_kei_samples, ker_region, mp_kelvin("ker"), kelvin_scale("ker")),
        fn("kei", ker_kei_samples, ker_region, mp_kelvin("kei"), kelvin_scale("kei")),
    ]),
    "fresnel": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-fresnel-" + label, False, [
        fn("fresnel_s", fresnel_samples, fresnel_region(0.00044, 3.49e-103), mp_fresnels, flushing({"zero"})),
        fn("fresnel_c", fresnel_samples, fresnel_region(0.00041, None), mp_fresnelc),
    ]),
}
FAMILIES.update(SPECIAL_INTEGRAL_FAMILIES)

# ===========================================================================
# Complex Bessel family: sequences K(fnu+m, z) and I(fnu+m, z), m = 0..3,
# for z in the right half plane, unscaled (kode 1) or scaled (kode 2: K
# times exp(z), I times exp(-|Re z|)), and Ai(z), Ai'(z) for complex z,
# unscaled or times exp((2/3) z^(3/2)).  The arguments of a sequence case
# are (Re z, Im z, fnu, kode + 10 m): the test computes the sequence of four
# members from fnu and checks member m.  Each part is measured against
# |f| max(1, |z f'(z)/f(z)|), the normwise error a rounding of z alone
# causes.

CB_SEQUENCE = 4
CB_RL = 1.2 * min(math.log10(2.0) * 52, 18.0) + 3.0  # |z| of the large-|z| expansion
CB_R2 = 2.0 / 3.0 * min(max(52 * math.log10(2.0) * 3.321928094, 12.0), 60.0) - 6.0


def _cb_member(sel):
    sel = int(sel)
    return sel // 10, sel % 10  # member m, kode


def _cb_points(rng, lo, hi, count, right=True):
    lim = math.pi / 2 if right else math.pi
    return _random_angle_points(rng, lo, hi, count, -lim, lim)


def _cb_cases(points, orders):
    out = []
    for (x, y), fnu in zip(points, orders):
        for kode in (1, 2):
            for m in range(CB_SEQUENCE):
                out.append((x, y, fnu, kode + 10 * m))
    return out


def _mp_cb_k(x, y, fnu, sel):
    m, kode = _cb_member(sel)
    z = mpmath.mpc(x, y)
    v = mp.besselk(fnu + m, z)
    return v * mp.exp(z) if kode == 2 else v


def _mp_cb_i(x, y, fnu, sel):
    m, kode = _cb_member(sel)
    z = mpmath.mpc(x, y)
    v = mp.besseli(fnu + m, z)
    return v * mp.exp(-abs(z.real)) if kode == 2 else v


_c_cb_k = _complex_cached(_mp_cb_k)
_c_cb_i = _complex_cached(_mp_cb_i)


def _cb_scale(kind):
    def scale(args, part, region):
        x, y, fnu, sel = args
        m, kode = _cb_member(sel)
        with mp.workprec(LOW_BITS):
            z = mpmath.mpc(x, y)
            nu = mpf(fnu) + m
            if kind == "k":
                f = mp.besselk(nu, z)
                d = -(mp.besselk(nu - 1, z) + mp.besselk(nu + 1, z)) / 2
                w = abs(mp.exp(z)) if kode == 2 else 1
            else:
                f = mp.besseli(nu, z)
                d = (mp.besseli(nu - 1, z) + mp.besseli(nu + 1, z)) / 2
                w = mp.exp(-abs(z.real)) if kode == 2 else 1
            cond = abs(z * d / f) if f != 0 else 1
            size = float(abs(f) * w * max(1, cond))
        return max(size, DBL_MIN)
    return scale


def _cb_k_region(x, y, fnu, sel):
    a = math.hypot(x, y)
    d = fnu - int(fnu + 0.5)
    if abs(d) == 0.5:
        return "half_odd"
    if a <= 2.0:
        return "series"
    return "miller_near" if a < CB_R2 else "miller_far"


def _cb_k_samples(rng):
    pts = _cb_points(rng, 0.05, 2.0, 14) + _cb_points(rng, 2.0, CB_R2, 14) + _cb_points(rng, CB_R2, 90.0, 10)
    pts += [(2.0, 0.0), (0.0, 2.0), (math.nextafter(2.0, 3.0), 0.0), (0.0, 5.0), (CB_R2, 0.0), (0.0, 40.0)]
    orders = [rng.choice((0.0, rng.uniform(0.0, 0.1), rng.uniform(0.1, 3.0), rng.uniform(3.0, 12.0)))
              for _ in pts]
    out = _cb_cases(pts, orders)
    half = [(1.3, 0.7), (0.4, -1.1), (7.0, 3.0), (0.0, 9.5), (35.0, -20.0)]
    out += _cb_cases(half, [0.5, 1.5, 2.5, 0.5, 4.5])
    return out


def _cb_i_region(method):
    def classify(x, y, fnu, sel):
        if x < 0:
            return None
        a = math.hypot(x, y)
        top = fnu + CB_SEQUENCE - 1
        if method == "series":
            return "series" if a <= 2.0 or a * a / 4 <= top + 1 else None
        if method == "asymptotic":
            return "asymptotic" if a >= CB_RL else None
        if method == "miller":
            return "miller" if 2.0 < a < CB_RL else None
        return "wronskian"
    return classify


def _cb_i_samples(method):
    def samples(rng):
        if method == "series":
            # (Arguments below about 1e-150, where each member is its leading
            # term, are tested on their own: their higher members underflow.)
            pts = _cb_points(rng, 1e-3, 2.0, 16) + _cb_points(rng, 2.0, 9.0, 10)
            orders = [rng.uniform(0.0, 3.0) for _ in pts[:16]] + [rng.uniform(20.0, 40.0) for _ in pts[16:]]
        elif method == "asymptotic":
            pts = _cb_points(rng, CB_RL, 300.0, 20) + [(CB_RL, 0.0), (30.0, 0.0), (0.0, 40.0)]
            orders = [rng.uniform(0.0, 2.0) for _ in pts]
        elif method == "miller":
            pts = _cb_points(rng, 2.0, CB_RL, 20) + [(math.nextafter(2.0, 3.0), 0.0), (0.0, 10.0)]
            orders = [rng.uniform(0.0, 3.0) for _ in pts]
        else:
            pts = _cb_points(rng, 2.0, 40.0, 24) + [(0.0, 15.0), (5.0, 0.0)]
            orders = [rng.choice((rng.uniform(0.0, 3.0), rng.uniform(3.0, 30.0))) for _ in pts]
        return _cb_cases(pts, orders)
    return samples


def _cb_zeta(x, y):
    z = complex(x, y)
    zta = 2.0 / 3.0 * z * cmath.sqrt(z)
    r = zta.real
    if x < 0:
        r = -abs(r)
    if y == 0 and x <= 0:
        r = 0.0
    return r


def _cb_airy_region(x, y, kode, unused):
    a = math.hypot(x, y)
    if a <= 1.0:
        return "series"
    if kode == 1 and a > 60.0:
        return None
    r = _cb_zeta(x, y)
    return "right" if r >= 0 and x > 0 else "left"


def _cb_airy_samples(rng):
    pts = _random_angle_points(rng, 1e-3, 1.0, 24) + _random_angle_points(rng, 1.0, 5.0, 24)
    pts += _random_angle_points(rng, 5.0, 200.0, 30)
    for t in (0.0, 0.4, 1.0, 2.0, 2.5, 3.0, -0.7, -2.2, math.pi):
        for r in (1.0, math.nextafter(1.0, 2.0), math.nextafter(1.0, 0.0)):
            pts.append((r * math.cos(t), r * math.sin(t)))
    pts += [(0.0, 0.0), (1e-17, 1e-17), (1e-200, 0.0), (-3.0, 0.0), (0.0, 3.0), (-20.0, 1e-3), (4.0, 0.0)]
    return [(x, y, float(kode), 0.0) for (x, y) in pts for kode in (1, 2)]


def _mp_cb_airy(deriv):
    def f(x, y, kode, unused):
        z = mpmath.mpc(x, y)
        v = mp.airyai(z, derivative=deriv)
        if kode == 2:
            v = v * mp.exp(2 * z * mp.sqrt(z) / 3)
        return v
    return f


def _cb_airy_scale(deriv):
    def scale(args, part, region):
        x, y, kode, unused = args
        with mp.workprec(LOW_BITS):
            z = mpmath.mpc(x, y)
            f = mp.airyai(z, derivative=deriv)
            d = mp.airyai(z, derivative=1) if deriv == 0 else z * mp.airyai(z)
            w = abs(mp.exp(2 * z * mp.sqrt(z) / 3)) if kode == 2 else 1
            cond = abs(z * d / f) if f != 0 else 1
            size = float(abs(f) * w * max(1, cond))
        return max(size, DBL_MIN)
    return scale


_c_cb_ai = _complex_cached(_mp_cb_airy(0))
_c_cb_dai = _complex_cached(_mp_cb_airy(1))

COMPLEX_BESSEL_FAMILIES = {
    "complex_bessel": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-" + label.rsplit("_", 1)[0], False,
        _parts("besselk", _cb_k_samples, _cb_k_region, _c_cb_k, _cb_scale("k"))
        + _parts("besseli_series", _cb_i_samples("series"), _cb_i_region("series"), _c_cb_i, _cb_scale("i"))
        + _parts("besseli_asymptotic", _cb_i_samples("asymptotic"), _cb_i_region("asymptotic"), _c_cb_i,
                 _cb_scale("i"))
        + _parts("besseli_miller", _cb_i_samples("miller"), _cb_i_region("miller"), _c_cb_i, _cb_scale("i"))
        + _parts("besseli_wronskian", _cb_i_samples("wronskian"), _cb_i_region("wronskian"), _c_cb_i,
                 _cb_scale("i"))
        + _parts("airyai", _cb_airy_samples, _cb_airy_region, _c_cb_ai, _cb_airy_scale(0))
        + _parts("airyai_d", _cb_airy_samples, _cb_airy_region, _c_cb_dai, _cb_airy_scale(1))),
}
FAMILIES.update(COMPLEX_BESSEL_FAMILIES)


# ---------------------------------------------------------------------------
# Complex Bessel family for large orders: I and K sequences by the uniform
# asymptotic expansions.  Same case layout as above: (Re z, Im z, fnu,
# kode + 10 m), member m of the sequence of four from fnu, I in the right
# half plane, K in both.  The orders run from about 50 to 10^4; the points
# are placed (with double arithmetic) where the exponent nu Re(eta) of the
# leading factor exp(+-nu eta), eta = sqrt(1 + w^2) - ln((1 + sqrt(1 + w^2))/w),
# w = z/nu, lies in a band that keeps every member of the sequence a normal
# double well above the family's underflow bound: across the turning point
# |z| = nu on both sides of the boundary |Im z| = 1.7321 |Re z| between the
# Debye-type and the Airy-type expansion.  mpmath evaluates besseli and
# besselk of complex argument directly (hypergeometric series with as much
# working precision as the cancellation needs).

CBU_FORM_BOUNDARY = 1.7321
CBU_BAND = (-640.0, 690.0)  # ln of the member magnitudes kept


def _cbu_eta(zr, nu):
    w = zr / nu
    s = cmath.sqrt(1 + w * w)
    return nu * (s - cmath.log((1 + s) / w))


def _cbu_log_sizes(x, y, fnu, kind):
    """ln |member| (up to the slowly varying factors) for each member, both
    kodes: I at z (right half plane), K at z (either half plane)."""
    z = complex(x, y)
    zr = z if x >= 0 else -z
    out = {1: [], 2: []}
    for m in range(CB_SEQUENCE):
        e = _cbu_eta(zr, fnu + m).real
        if kind == "i":
            out[1].append(e)
            out[2].append(e - abs(x))
        elif x >= 0:
            out[1].append(-e)
            out[2].append(-e + x)
        else:
            # K at z = -zr is exp(+-i pi nu) K(zr) -+ i pi I(zr); the first
            # pass computes K(zr) (scaled by exp(zr) for kode 2) and the
            # continuation I(zr) (scaled by exp(-zr)): both must be on scale.
            out[1].append(min(e, -e) if abs(e) < CBU_BAND[1] else e)
            out[2].append(min(-e - x, e + x) if abs(e + x) < CBU_BAND[1] else e + x)
    return out


def _cbu_solve(theta, nu, target, left):
    """|z| at angle theta (of zr) where nu Re(eta) equals target, or None."""
    def f(r):
        return _cbu_eta(cmath.rect(r, theta), nu).real - target
    lo, hi = 0.05 * nu, 6.0 * nu
    flo, fhi = f(lo), f(hi)
    if flo > 0 or fhi < 0:
        return None
    for _ in range(80):
        mid = 0.5 * (lo + hi)
        if f(mid) < 0:
            lo = mid
        else:
            hi = mid
    r = 0.5 * (lo + hi)
    zr = cmath.rect(r, theta)
    z = -zr if left else zr
    return (float("%.6g" % z.real), float("%.6g" % z.imag))


def _cbu_samples(kind, left=False):
    def samples(rng):
        out = []
        orders = [50.0, 90.0, 150.0, 400.0, 1000.0, 3000.0, 10000.0]
        for nu0 in orders:
            for sector in ("debye", "airy"):
                for _ in range(2):
                    # Angles of zr: Debye side below 60 degrees, Airy side above.
                    if sector == "debye":
                        theta = rng.uniform(0.0, 1.04)
                    else:
                        theta = rng.uniform(1.05, 1.5707)
                    if rng.random() < 0.5:
                        theta = -theta
                    fnu = round(nu0 * rng.uniform(1.0, 1.3) + rng.random(), 6)
                    target = rng.uniform(-450.0, 600.0) if kind == "i" else rng.uniform(-600.0, 450.0)
                    if kind == "k":
                        target = -target
                    if left:
                        target = rng.uniform(-450.0, 450.0)
                    p = _cbu_solve(theta, fnu, target, left)
                    if p is None:
                        continue
                    x, y = p
                    sizes = _cbu_log_sizes(x, y, fnu, kind)
                    for kode in (1, 2):
                        if all(CBU_BAND[0] < v < CBU_BAND[1] for v in sizes[kode]):
                            for m in range(CB_SEQUENCE):
                                out.append((x, y, fnu, kode + 10 * m))
        # The boundary of the two forms itself: |Im z| = 1.7321 |Re z| exactly
        # takes the Debye type (Re z = 100, Im z = 173.21, order near |z|).
        for fnu in (180.5, 230.25):
            for m in range(CB_SEQUENCE):
                for kode in (1, 2):
                    out.append((-100.0 if left else 100.0, 173.21, fnu, kode + 10 * m))
        return out
    return samples


def _cbu_region(kind, left=False):
    def classify(x, y, fnu, sel):
        if (x < 0) != left:
            return None
        debye = abs(x) * CBU_FORM_BOUNDARY >= abs(y)
        return ("debye" if debye else "airy") + ("_left" if left else "")
    return classify


def _cbu_besselk_inside(nu, z, prec):
    """K(nu, z) for |z| < nu as (pi/2) (I(-nu, z) - I(nu, z)) / sin(nu pi),
    with working precision raised until the cancellation is covered (the
    hypergeometric route of besselk converges slowly there).  Two successive
    precisions must agree, from 1024 extra bits on: at fewer, mpmath's
    besseli of negative order and |z| near 10^4 can agree with itself and
    still be wrong."""
    extra, prev = 1024, None
    while True:
        with mp.workprec(prec + extra):
            n = mpf(nu)
            v = (mp.besseli(-n, z, maxterms=10 ** 6, maxprec=10 ** 6)
                 - mp.besseli(n, z, maxterms=10 ** 6, maxprec=10 ** 6)) * mp.pi / 2 / mp.sin(n * mp.pi)
        if prev is not None and v != 0 and abs(v - prev) <= abs(v) * mpf(2) ** (-prec - 8):
            return v
        prev, extra = v, 2 * extra


@functools.lru_cache(maxsize=None)
def _cbu_raw(kind, x, y, nu, prec):
    with mp.workprec(prec):
        z = mpmath.mpc(x, y)
        if kind == "i":
            return mp.besseli(mpf(nu), z, maxterms=10 ** 6, maxprec=10 ** 6)
        if abs(z) < nu:
            return _cbu_besselk_inside(nu, z, prec)
        # besselk converges quickly out here except near |z| = nu for some
        # angles: given 20 seconds, otherwise the route above.
        def give_up(*unused):
            raise TimeoutError
        previous = signal.signal(signal.SIGALRM, give_up)
        signal.alarm(20)
        try:
            return mp.besselk(mpf(nu), z, maxterms=10 ** 6, maxprec=10 ** 6)
        except TimeoutError:
            pass
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, previous)
        return _cbu_besselk_inside(nu, z, prec)


def _mp_cbu(kind):
    def f(x, y, fnu, sel):
        m, kode = _cb_member(sel)
        v = _cbu_raw(kind, float(x), float(y), float(fnu) + m, mp.prec)
        z = mpmath.mpc(x, y)
        if kode == 2:
            v = v * (mp.exp(z) if kind == "k" else mp.exp(-abs(z.real)))
        return v
    return f


def _cbu_scale(kind):
    """|f| max(1, |z f'/f|) (as for the smaller orders), from the cached
    neighbours of the member."""
    def scale(args, part, region):
        x, y, fnu, sel = args
        m, kode = _cb_member(sel)
        nu = float(fnu) + m
        with mp.workprec(LOW_BITS):
            z = mpmath.mpc(x, y)
            f = _cbu_raw(kind, x, y, nu, LOW_BITS)
            lo = _cbu_raw(kind, x, y, nu - 1, LOW_BITS)
            hi = _cbu_raw(kind, x, y, nu + 1, LOW_BITS)
            d = (lo + hi) / 2 if kind == "i" else -(lo + hi) / 2
            if kind == "k":
                w = abs(mp.exp(z)) if kode == 2 else 1
            else:
                w = mp.exp(-abs(z.real)) if kode == 2 else 1
            cond = abs(z * d / f) if f != 0 else 1
            size = float(abs(f) * w * max(1, cond))
        return max(size, DBL_MIN)
    return scale


_c_cbu_i = _complex_cached(_mp_cbu("i"))
_c_cbu_k = _complex_cached(_mp_cbu("k"))

FAMILIES.update({
    "complex_bessel_uniform": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-uniform-" + label.rsplit("_", 1)[0], False,
        _parts("besseli_uniform", _cbu_samples("i"), _cbu_region("i"), _c_cbu_i, _cbu_scale("i"))
        + _parts("besselk_uniform", _cbu_samples("k"), _cbu_region("k"), _c_cbu_k, _cbu_scale("k"))),
    # K continued into the left half plane: a table of its own.
    "complex_bessel_uniform_left": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-uniform-" + label.rsplit("_", 1)[0], False,
        _parts("besselk_uniform_left", _cbu_samples("k", True), _cbu_region("k", True), _c_cbu_k,
               _cbu_scale("k"))),
})


# ---------------------------------------------------------------------------
# The I dispatcher in the right half plane and K continued into the left
# half plane.  Same case layout as the complex Bessel family above (member m
# of a sequence of four from fnu, both scalings); the I cases are grouped by
# the method the dispatcher picks for the sequence of four, the K cases by
# |z| (the method of the I part of the continuation).

CBR_FNUL = 10.0 + 6.0 * (min(math.log10(2.0) * 52, 18.0) - 3.0)


def _cbr_i_method(x, y, fnu):
    a = math.hypot(x, y)
    top = fnu + CB_SEQUENCE - 1
    if a <= 2.0 or a * a * 0.25 <= top + 1.0:
        return "series"
    if a >= CB_RL and (top <= 1.0 or top * top <= 2.0 * a):
        return "asymptotic"
    if top > CBR_FNUL or a > CBR_FNUL:
        return "uniform"
    return "wronskian" if a > CB_RL else "miller"


def _cbr_i_region(x, y, fnu, sel):
    if x < 0:
        return None
    return _cbr_i_method(x, y, fnu)


def _cbr_i_samples(rng):
    groups = [
        (0.01, 2.0, 12, (0.0, 3.0)),        # series
        (3.0, 9.0, 8, (20.0, 40.0)),        # series at larger order
        (2.0, CB_RL, 12, (0.0, 3.0)),       # Miller
        (CB_RL, 250.0, 12, (0.0, 3.0)),     # large |z|
        (CB_RL, 80.0, 12, (10.0, 40.0)),    # Wronskian
        (10.0, 120.0, 10, (88.0, 130.0)),   # uniform, large order
        (90.0, 300.0, 8, (20.0, 60.0)),     # uniform, |z| above fnul
    ]
    pts, orders = [], []
    for lo, hi, count, (olo, ohi) in groups:
        for p in _cb_points(rng, lo, hi, count):
            pts.append(p)
            orders.append(rng.uniform(olo, ohi))
    fixed = [((2.0, 0.0), 0.5), ((math.nextafter(2.0, 3.0), 0.0), 2.0), ((0.0, 30.0), 1.0), ((CB_RL, 0.0), 2.0),
             ((40.0, 0.0), 25.0), ((0.0, 50.0), 30.0), ((100.0, 0.0), 100.0)]
    for p, o in fixed:
        pts.append(p)
        orders.append(o)
    return _cb_cases(pts, orders)


def _cbr_k_region(x, y, fnu, sel):
    if x >= 0:
        return None
    a = math.hypot(x, y)
    if a <= 2.0:
        return "left_near"
    return "left_middle" if a < CB_RL else "left_far"


def _cbr_k_samples(rng):
    pts = _random_angle_points(rng, 0.05, 2.0, 12, math.pi / 2, math.pi)
    pts += _random_angle_points(rng, 0.05, 2.0, 12, -math.pi, -math.pi / 2)
    pts += _random_angle_points(rng, 2.0, CB_RL, 10, math.pi / 2, math.pi)
    pts += _random_angle_points(rng, 2.0, CB_RL, 10, -math.pi, -math.pi / 2)
    pts += _random_angle_points(rng, CB_RL, 90.0, 8, math.pi / 2, math.pi)
    pts += _random_angle_points(rng, CB_RL, 90.0, 8, -math.pi, -math.pi / 2)
    pts = [(x, y) for (x, y) in pts if x < 0]
    orders = [rng.choice((0.0, rng.uniform(0.0, 1.0), rng.uniform(1.0, 12.0))) for _ in pts]
    out = _cb_cases(pts, orders)
    # The negative real axis (the upper side, arg z = pi), integer and
    # half-odd orders (the sign of the rotation factor).
    fixed = [((-3.0, 0.0), 1.0), ((-0.7, 0.0), 0.5), ((-30.0, 0.0), 2.5), ((-1e-3, 4.0), 3.0),
             ((-6.0, -1e-3), 4.0), ((-25.0, 10.0), 11.0)]
    out += _cb_cases([p for p, o in fixed], [o for p, o in fixed])
    return out


# Long K sequences (80 members) in the left half plane: the forward
# recurrence across the scale levels and, scaled, past the continuation
# sums.  Member m of the sequence of 80 from fnu.
CBR_LONG = 80


def _cbr_long_samples(rng):
    pts = [((-0.01, 0.002), 0.3), ((-0.012, -0.005), 1.0), ((-0.5, 0.5), 0.25), ((-3.0, 1.0), 0.7),
           ((-20.0, -5.0), 2.2)]
    return [(x, y, fnu, kode + 10 * m) for (x, y), fnu in pts for kode in (1, 2) for m in (0, 1, 2, 10, 40, 79)]


def _cbr_long_region(x, y, fnu, sel):
    return "left_long"


FAMILIES.update({
    "complex_bessel_dispatch": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-dispatch-" + label.rsplit("_", 1)[0], False,
        _parts("besseli_right", _cbr_i_samples, _cbr_i_region, _c_cb_i, _cb_scale("i"))
        + _parts("besselk_left", _cbr_k_samples, _cbr_k_region, _c_cb_k, _cb_scale("k"))
        + _parts("besselk_left_long", _cbr_long_samples, _cbr_long_region, _c_cb_k, _cb_scale("k"))),
})


# ---------------------------------------------------------------------------
# Bi(z) and Bi'(z) for complex z, unscaled (kode 1) or times
# exp(-|Re zeta|), zeta = (2/3) z^(3/2).  Arguments (Re z, Im z, kode, 0).
# Regions: the power series (|z| <= 1), the I functions at zeta itself
# ("right") or at -zeta ("left", Re zeta < 0 or Re z <= 0).

def _cbb_region(x, y, kode, unused):
    a = math.hypot(x, y)
    if a <= 1.0:
        return "series"
    if kode == 1 and a > 60.0:
        return None
    return "left" if (_cb_zeta(x, y) < 0 or x <= 0) else "right"


def _mp_cbb(deriv):
    def f(x, y, kode, unused):
        z = mpmath.mpc(x, y)
        v = mp.airybi(z, derivative=deriv)
        if kode == 2:
            v = v * mp.exp(-abs((2 * z * mp.sqrt(z) / 3).real))
        return v
    return f


def _cbb_scale(deriv):
    def scale(args, part, region):
        x, y, kode, unused = args
        with mp.workprec(LOW_BITS):
            z = mpmath.mpc(x, y)
            f = mp.airybi(z, derivative=deriv)
            d = mp.airybi(z, derivative=1) if deriv == 0 else z * mp.airybi(z)
            w = mp.exp(-abs((2 * z * mp.sqrt(z) / 3).real)) if kode == 2 else 1
            cond = abs(z * d / f) if f != 0 else 1
            size = float(abs(f) * w * max(1, cond))
        return max(size, DBL_MIN)
    return scale


_c_cbb_bi = _complex_cached(_mp_cbb(0))
_c_cbb_dbi = _complex_cached(_mp_cbb(1))

FAMILIES.update({
    "complex_airy_bi": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-airy-bi", False,
        _parts("airybi", _cb_airy_samples, _cbb_region, _c_cbb_bi, _cbb_scale(0))
        + _parts("airybi_d", _cb_airy_samples, _cbb_region, _c_cbb_dbi, _cbb_scale(1))),
})

# ---------------------------------------------------------------------------
# Sequences of J, Y, H(1), H(2) and K of complex argument and real order
# through the public routines: member m of the sequence of n members from
# fnu, unscaled (kode 1) or scaled (kode 2: J and Y times exp(-|Im z|), K
# times exp(z), H(1) times exp(-iz), H(2) times exp(iz)).  Arguments
# (Re z, Im z, fnu, kode + 10 m + 1000 n).  The five functions share their
# sample points.  Regions by the place of z: |z| <= 2 ("near"), up to the
# large-|z| threshold rl ("middle"), beyond it ("far"), each in the right
# (Re z >= 0) or left half plane; the negative real axis (Im z = +0 and -0,
# both the principal branch arg z = pi), the imaginary axis, orders above
# the uniform-expansion threshold fnul ("large_order"), sequences of more
# than ten members ("long") and |z| or fnu + n - 1 beyond the half bound
# sqrt(1073741823.5), where the routines still compute but warn
# ("precision_warning").  mpmath's functions take the principal branch.
# Each part is measured against |f| max(1, |z f'(z)/f(z)|), with
# f' = f(nu-1) - (nu/z) f(nu) (f'(nu) = -f(nu-1) - (nu/z) f(nu) for K).
# Members whose unscaled size is outside [1e-280, 1e280] are left out (the
# routines flush or reject them; their failures are tested elsewhere).
#
# The J run of s18gkc: member i of the orders a, a+s, ..., a+nl (s the sign
# of nl, +1 for nl = 0), held as doubles as the routine holds them (each
# the previous plus s).  Arguments (Re z, Im z, a, 1000 i + nl + 200).

CBS_HALF_BOUND = math.sqrt(1073741823.5)
CBS_LIMIT = (mpf(10) ** -280, mpf(10) ** 280)
CBS_KINDS = {
    "besselj": mp.besselj,
    "bessely": mp.bessely,
    "hankel1": mp.hankel1,
    "hankel2": mp.hankel2,
    "besselk": mp.besselk,
}


def _cbs_decode(sel):
    sel = int(sel)
    return sel // 1000, (sel % 1000) // 10, sel % 10  # n, m, kode


@functools.lru_cache(maxsize=None)
def _cbs_raw(kind, x, y, nu, prec):
    with mp.workprec(prec):
        z = mpmath.mpc(x, y)
        nu = mpf(nu)
        # H(1) and H(2) as J +- iY (as mpmath forms them), which cancels
        # where the Hankel function decays: then again with the bits lost.
        if kind in ("hankel1", "hankel2"):
            sign = 1 if kind == "hankel1" else -1
            # Far from the real axis on that side, through K of an argument
            # in the right half plane instead.
            if sign * y > 200:
                k = _cbs_raw("besselk", sign * y, -sign * x, float(nu), prec)
                return sign * 2 / (mp.pi * 1j) * mp.expjpi(-sign * nu / 2) * k
            extra = 0
            while True:
                j = _cbs_raw("besselj", x, y, float(nu), prec + extra)
                yy = _cbs_raw("bessely", x, y, float(nu), prec + extra)
                with mp.workprec(prec + extra):
                    h = j + sign * 1j * yy
                    lost = mp.log(max(abs(j), abs(yy)) / abs(h), 2) if h != 0 else prec
                need = int(lost) + 16 if lost > 8 else 0
                if need <= extra:
                    return h
                extra = need
        try:
            return CBS_KINDS[kind](nu, z)
        except (mpmath.libmp.NoConvergence, ValueError):
            # Large orders near the turning point need more terms and
            # working precision than mpmath allows by default.
            return CBS_KINDS[kind](nu, z, maxterms=10 ** 6, maxprec=10 ** 6)


def _cbs_weight(kind, x, y, kode):
    """The factor of the scaled function (1 when unscaled)."""
    if kode == 1:
        return mpf(1)
    z = mpmath.mpc(x, y)
    if kind in ("besselj", "bessely"):
        return mp.exp(-abs(mpf(y)))
    if kind == "besselk":
        return mp.exp(z)
    if kind == "hankel1":
        return mp.exp(-1j * z)
    return mp.exp(1j * z)


def _cbs_exact_zeros(v):
    """v with a part below the working precision of the whole set to 0: on
    the axes a part vanishes (J of half-odd order on the negative real axis
    is imaginary), and mpmath leaves a rounding there."""
    v = mpmath.mpc(v)
    tiny = abs(v) * mpf(2) ** (24 - mp.prec)
    return mpmath.mpc(0 if abs(v.real) < tiny else v.real, 0 if abs(v.imag) < tiny else v.imag)


def _mp_cbs(kind):
    def f(x, y, fnu, sel):
        n, m, kode = _cbs_decode(sel)
        x, y = float(x), float(y)
        v = _cbs_raw(kind, x, y, float(fnu) + m, mp.prec)
        return _cbs_exact_zeros(v * _cbs_weight(kind, x, y, kode))
    return f


def _cbs_condition(kind, x, y, nu, f, prec):
    """|z f'(z) / f(z)| from the member below."""
    z = mpmath.mpc(x, y)
    if z == 0:
        return 1
    below = _cbs_raw(kind, x, y, nu - 1, prec)
    d = (-below if kind == "besselk" else below) - mpf(nu) / z * f
    return abs(z * d / f) if f != 0 else 1


def _cbs_scale(kind):
    def scale(args, part, region):
        x, y, fnu, sel = args
        n, m, kode = _cbs_decode(sel)
        nu = float(fnu) + m
        with mp.workprec(LOW_BITS):
            f = _cbs_raw(kind, x, y, nu, LOW_BITS)
            cond = _cbs_condition(kind, x, y, nu, f, LOW_BITS)
            size = float(abs(f) * abs(_cbs_weight(kind, x, y, kode)) * max(1, cond))
        return max(size, DBL_MIN)
    return scale


def _cbs_in_range(kind, x, y, fnu, n, m, kode):
    with mp.workprec(LOW_BITS):
        w = abs(_cbs_weight(kind, x, y, kode))
        for k in sorted({0, m, n - 1}):
            v = abs(_cbs_raw(kind, x, y, fnu + k, LOW_BITS)) * w
            if not CBS_LIMIT[0] < v < CBS_LIMIT[1]:
                return False
    return True


def _cbs_place(x, y, fnu, n):
    a = math.hypot(x, y)
    if a > CBS_HALF_BOUND or fnu + n - 1 > CBS_HALF_BOUND:
        return "precision_warning"
    if fnu > CBR_FNUL:
        return "large_order"
    if n > 10:
        return "long"
    if y == 0 and x < 0:
        return "negative_axis"
    if x == 0:
        return "imaginary_axis"
    band = "near" if a <= 2.0 else ("middle" if a < CB_RL else "far")
    return band + ("_left" if x < 0 else "_right")


def _cbs_region(kind):
    def classify(x, y, fnu, sel):
        n, m, kode = _cbs_decode(sel)
        if kind.startswith("hankel") and fnu > 5000 and abs(y) > 200:
            return None  # mpmath's K takes too long there
        if kind == "besselk" and x < 0 and fnu > CBR_FNUL:
            return None  # mpmath's K of large order is unreliable there
        if not _cbs_in_range(kind, x, y, fnu, n, m, kode):
            return None
        return _cbs_place(x, y, fnu, n)
    return classify


def _cbs_sequence(x, y, fnu, n, members=None, kodes=(1, 2)):
    members = range(n) if members is None else members
    return [(x, y, fnu, kode + 10 * m + 1000 * n) for kode in kodes for m in members]


def _cbs_samples(rng):
    out = []
    # Random points in each band and half plane; orders from 0 to 40.
    for lo, hi, count in ((0.01, 2.0, 6), (2.0, CB_RL, 6), (CB_RL, 2000.0, 6)):
        for left in (False, True):
            angle = (math.pi / 2, math.pi) if left else (-math.pi / 2, math.pi / 2)
            pts = _random_angle_points(rng, lo, hi, count, *angle)
            pts += _random_angle_points(rng, lo, hi, count // 2, -angle[1], -angle[0])
            for x, y in pts:
                if left and x >= 0:
                    x = -x
                fnu = rng.choice((0.0, rng.uniform(0.0, 1.0), rng.uniform(1.0, 10.0), rng.uniform(10.0, 40.0)))
                n = rng.choice((1, 2, 3, 5, 10))
                kodes = (1, 2) if abs(x) < 500.0 and abs(y) < 500.0 else (2,)
                out += _cbs_sequence(x, y, fnu, n, kodes=kodes)
    # The negative real axis, both signs of the zero imaginary part.
    for x in (0.5, 3.0, 15.0, 40.0):
        for fnu in (0.0, 0.5, 1.0, 2.3):
            for zero in (0.0, -0.0):
                out += _cbs_sequence(-x, zero, fnu, 3)
    # The imaginary axis.
    for y in (0.7, 5.0, 30.0, -0.7, -5.0, -30.0):
        out += _cbs_sequence(0.0, y, rng.choice((0.0, 0.25, 1.5, 7.0)), 3)
    # A few fixed points: the positive real axis, small |z|, integer and
    # half-odd orders.
    fixed = [((2.0, 0.0), 0.0, 4), ((1e-3, 1e-3), 3.0, 3), ((1e-8, -2e-8), 0.5, 2), ((5.0, 0.0), 1.5, 4),
             ((CB_RL, 0.0), 2.0, 3), ((-1.0, 1e-3), 0.0, 3), ((-2.0, -1e-3), 1.0, 3), ((30.0, 30.0), 0.75, 3)]
    for (x, y), fnu, n in fixed:
        out += _cbs_sequence(x, y, fnu, n)
    # Long sequences: the forward and backward recurrences across many
    # members.
    for (x, y), fnu, n in (((1.0, 0.5), 0.3, 30), ((-8.0, 3.0), 1.0, 40), ((40.0, -20.0), 0.6, 60),
                           ((-0.5, -2.5), 0.0, 25), ((3.0, 7.0), 12.5, 50)):
        out += _cbs_sequence(x, y, fnu, n, sorted({0, 1, 2, n // 2, n - 2, n - 1}))
    # Orders above fnul (uniform expansions), |z| near the order, and the
    # two sides of fnul itself.
    for nu in (100.0, 150.5, 500.0, 500.25, 1000.75):
        for _ in range(3):
            r = nu * rng.uniform(0.6, 1.6)
            t = rng.uniform(-math.pi, math.pi)
            x, y = float("%.6g" % (r * math.cos(t))), float("%.6g" % (r * math.sin(t)))
            out += _cbs_sequence(x, y, nu, rng.choice((1, 3)))
        out += _cbs_sequence(float(nu), 1.0, nu, 2)
    for fnu in (85.0, 86.0):
        out += _cbs_sequence(80.0, 20.0, fnu, 3)
    # Beyond the half bound: large |z| with small orders, and a large order
    # with |z| below the half bound (H, J, Y near the turning point, K at
    # z near the imaginary axis).
    for x, y in ((33000.0, 0.0), (40000.0, 3.0), (-30000.0, 20000.0), (1.0e5, -50.0), (-1.0e6, 2.0), (0.0, 5.0e5)):
        out += _cbs_sequence(x, y, rng.choice((0.0, 0.4, 2.0)), 2, kodes=(1, 2) if abs(y) < 500.0 else (2,))
    out += _cbs_sequence(32500.0, 10.0, 33000.5, 2)
    out += _cbs_sequence(1.0, 32000.0, 33000.5, 2, kodes=(2,))
    return out


def _cbs_run_decode(sel):
    sel = int(sel)
    return sel // 1000, sel % 1000 - 200  # member i, nl


def _cbs_run_order(a, nl, i):
    s = 1.0 if nl >= 0 else -1.0
    nu = float(a)
    for _ in range(i):
        nu = nu + s
    return nu


def _mp_cbs_run(x, y, a, sel):
    i, nl = _cbs_run_decode(sel)
    return _cbs_exact_zeros(_cbs_raw("besselj", float(x), float(y), _cbs_run_order(a, nl, i), mp.prec))


def _cbs_run_scale(args, part, region):
    x, y, a, sel = args
    i, nl = _cbs_run_decode(sel)
    nu = _cbs_run_order(a, nl, i)
    with mp.workprec(LOW_BITS):
        f = _cbs_raw("besselj", x, y, nu, LOW_BITS)
        size = float(abs(f) * max(1, _cbs_condition("besselj", x, y, nu, f, LOW_BITS)))
    return max(size, DBL_MIN)


def _cbs_run_region(x, y, a, sel):
    i, nl = _cbs_run_decode(sel)
    v = abs(_cbs_raw("besselj", x, y, _cbs_run_order(a, nl, i), LOW_BITS))
    if not CBS_LIMIT[0] < v < CBS_LIMIT[1]:
        return None
    return "negative_orders" if nl < 0 else "positive_orders"


def _cbs_run_samples(rng):
    out = []
    runs = [((1.5, 0.5), 0.25, 10), ((1.5, 0.5), 0.25, -10), ((0.0, 0.0), 0.0, 4), ((2.0, -1.0), 0.0, -3),
            ((2.0, -1.0), 0.0, 3), ((-4.0, 2.5), 0.5, -6), ((10.0, 0.0), 0.75, -101), ((10.0, 0.0), 0.75, 101),
            ((-3.0, -7.0), 0.999, -40), ((25.0, 12.0), 0.0, 101), ((0.2, 0.1), 0.6, -5), ((0.0, 6.0), 0.1, -20),
            ((-30.0, 0.0), 0.4, -8), ((50.0, 3.0), 0.9, 0), ((0.8, -0.3), 0.0, 0), ((60.0, -40.0), 0.35, -101)]
    for _ in range(4):
        r = 10.0 ** rng.uniform(-0.5, 1.7)
        t = rng.uniform(-math.pi, math.pi)
        runs.append(((r * math.cos(t), r * math.sin(t)), rng.uniform(0.0, 1.0), rng.randint(-30, 30)))
    for (x, y), a, nl in runs:
        last = abs(nl)
        for i in sorted({0, 1, 2, 3, last // 2, last - 1, last} - {-1}):
            if i <= last:
                out.append((x, y, a, 1000 * i + nl + 200))
    return out


_c_cbs = {kind: _complex_cached(_mp_cbs(kind)) for kind in CBS_KINDS}
_c_cbs_run = _complex_cached(_mp_cbs_run)

FAMILIES.update({
    "complex_bessel_sequences": Family(
        (LOW_BITS, HIGH_BITS), 100,
        lambda label: "qel-complex-bessel-sequences" + ("-run" if label.startswith("besselj_run") else ""), False,
        sum((_parts(kind, _cbs_samples, _cbs_region(kind), _c_cbs[kind], _cbs_scale(kind)) for kind in CBS_KINDS),
            [])
        + _parts("besselj_run", _cbs_run_samples, _cbs_run_region, _c_cbs_run, _cbs_run_scale)),
})


def c_double(v):
    if v == 0.0:
        return "-0.0" if math.copysign(1.0, v) < 0 else "0.0"
    return repr(v)


def generate(name):
    family = FAMILIES[name]
    lines = [
        "// Reference values of the %s functions, computed with mpmath at %d and %d"
        % (name.replace("_", " "), family.bits[0], family.bits[1]),
        "// bits.  Generated by tools/function_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        '#include "platform/testing/reference_case.h"',
        "",
        "namespace qel::reference::%s {" % name,
        "",
    ]
    table = []
    rngs = {}
    for label, samples, classify, fn_mp, scale_of, refine in family.functions:
        seed = family.seed(label)
        rng = rngs.setdefault(seed, random.Random(seed)) if family.shared else random.Random(seed)
        regions = {}
        seen = set()
        for args in samples(rng):
            args = tuple(float(a) for a in (args if isinstance(args, tuple) else (args,)))
            key = tuple(a.hex() for a in args)
            if key in seen:
                continue
            seen.add(key)
            region = classify(*args)
            if region is None:
                continue
            value = evaluate(fn_mp, args, family.bits, family.agree_bits)
            hi, lo = split(value)
            scale = float(scale_of(args, value, region))
            if refine is not None:
                region = refine(region, args, value, scale)
            if scale > DBL_MAX:
                # Not representable: measured against the largest double
                # instead (stricter), in a region of its own.
                scale = DBL_MAX
                region += "_near_overflow"
            regions.setdefault(region, []).append((args, hi, lo, scale))
        for region in sorted(regions):
            cases = sorted(regions[region])
            array = "k_%s_%s" % (label, region)
            lines.append("inline constexpr ReferenceCase %s[] = {" % array)
            for args, hi, lo, scale in cases:
                padded = list(args) + [0.0] * (4 - len(args))
                lines.append("    {{%s}, %s, %s, %s}," % (", ".join(c_double(a) for a in padded),
                                                         c_double(hi), c_double(lo), c_double(scale)))
            lines.append("};")
            lines.append("")
            table.append('    {"%s", "%s", %d, %s, sizeof %s / sizeof %s[0]},'
                         % (label, region, len(cases[0][0]), array, array, array))
            print("%s/%s: %d cases" % (label, region, len(cases)))
    lines.append("inline constexpr ReferenceRegion kRegions[] = {")
    lines += table
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::%s" % name)
    lines.append("")
    path = os.path.join(ROOT, "specfun", "tests", "reference_values_%s.h" % name)
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("wrote %s (%d regions)" % (os.path.relpath(path, ROOT), len(table)))


def main(argv):
    names = argv[1:] or sorted(FAMILIES)
    for name in names:
        if name not in FAMILIES:
            sys.exit("unknown family %s (known: %s)" % (name, ", ".join(sorted(FAMILIES))))
        generate(name)


if __name__ == "__main__":
    main(sys.argv)
