#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: the elementary functions (log1p, tan,
the hyperbolic functions and their inverses), the error function, the
Normal tails and Dawson's integral.

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import math

from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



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


FAMILIES.update({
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
})
