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
}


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
