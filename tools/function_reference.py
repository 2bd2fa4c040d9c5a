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
specfun/tests/reference_case.h: up to four arguments, the reference value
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

import fractions
import functools
import math
import os
import random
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
        '#include "specfun/tests/reference_case.h"',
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
