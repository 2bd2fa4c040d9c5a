#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Reference table for the library's elementary functions
(foundation/elementary.h: musl's copies in third_party/musl_math), computed
with mpmath at 200 and 260 bits.

Samples spread over each function's domain (log-uniform over the binades,
uniform where the function changes shape), the ends of the ranges (the
arguments where exp overflows or goes subnormal, the largest double, the
subnormals), the points next to 1, 0 and the other points where a function
or its reduction changes, and, for the trigonometric functions, arguments
up to 1e300 and the doubles nearest multiples of pi/2.  Scales: the value
itself (relative error), 2^-970 where the value is subnormal (one unit is
then the smallest subnormal's 2^-1022 ... the absolute error there), and
for lgamma on the negative axis the value times the condition number.

Writes foundation/tests/elementary_reference.h.
"""

import math

import mpmath
from mpmath import mp, mpf

from reference_core import (ABSOLUTE_UNIT, DBL_MAX, DBL_MIN, Family, condition_scale, fn, generate,
                            log_uniform, relative_scale, symmetric, ulps_around, uniform)

PATH = "foundation/tests/elementary_reference.h"
DENORM = 5e-324


def scale_or_flush(args, value, region):
    """Relative error, or absolute in units of 2^-1022 below the normal range."""
    if abs(value) < DBL_MIN:
        return ABSOLUTE_UNIT
    return relative_scale(args, value, region)


def everywhere(*_):
    return "all"


def positive(x):
    return "all" if x > 0.0 and math.isfinite(x) else None


def finite(x):
    return "all" if math.isfinite(x) else None


# --- exponentials and logarithms ------------------------------------------


def exp_region(x):
    if not math.isfinite(x) or x > 709.782712893384:
        return None
    return "subnormal" if x < -708.3964185322641 else "normal"


def exp_samples(rng):
    xs = uniform(rng, -745.1, 709.78, 300)
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 120))
    xs += ulps_around(709.782712893384, 3) + ulps_around(-708.3964185322641, 3) + ulps_around(-745.1332191019411, 2)
    xs += [0.0, 1e-17, -1e-17, 0.6931471805599453, 1.0, -1.0]
    return xs


def expm1_samples(rng):
    xs = uniform(rng, -40.0, 709.78, 200)
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 200))
    xs += ulps_around(0.34657359027997264, 2) + ulps_around(-0.34657359027997264, 2)
    xs += [0.0, -745.0]
    return xs


def expm1_region(x):
    return "all" if math.isfinite(x) and x < 709.782712893384 else None


def log_samples(rng):
    xs = log_uniform(rng, 1e-300, 1e300, 300)
    xs += log_uniform(rng, 4.9e-324, 2.2e-308, 40)
    xs += ulps_around(1.0, 6) + uniform(rng, 0.9, 1.1, 100)
    xs += [DBL_MAX, DENORM, 2.0, 10.0, math.e]
    return xs


def log1p_samples(rng):
    xs = [-1.0 + 2.0 ** -k for k in range(1, 53)]
    xs += uniform(rng, -1.0, 1.0, 200)
    xs += symmetric(log_uniform(rng, 1e-300, 0.5, 120))
    xs += log_uniform(rng, 0.5, 1e300, 100)
    xs += [0.0, DBL_MAX]
    return xs


def log1p_region(x):
    return "all" if x > -1.0 and math.isfinite(x) else None


def cbrt_samples(rng):
    return symmetric(log_uniform(rng, 1e-320, 1e300, 300)) + [0.0, DBL_MAX, 8.0, 27.0, 1e-300]


# --- powers ---------------------------------------------------------------


def pow_samples(rng):
    out = []
    for _ in range(600):
        x = math.exp(rng.uniform(math.log(1e-300), math.log(1e300)))
        # y so that x^y stays within the normal range.
        lim = 700.0 / max(abs(math.log(x)), 1e-3)
        y = rng.uniform(-lim, lim)
        out.append((x, y))
    for _ in range(150):  # near 1 with large exponents
        x = 1.0 + rng.uniform(-1e-6, 1e-6)
        out.append((x, rng.uniform(-1e8, 1e8)))
    for _ in range(100):  # negative bases with integer exponents
        out.append((-rng.uniform(0.1, 10.0), float(rng.randint(-60, 60))))
    out += [(2.0, 0.5), (2.0, -1074.0), (10.0, 308.0), (0.5, 1.5), (3.0, 1.0 / 3.0)]
    return out


def pow_region(x, y):
    if x == 0.0 or not (math.isfinite(x) and math.isfinite(y)):
        return None
    if x < 0.0 and y != math.floor(y):
        return None
    v = abs(y * math.log(abs(x)))
    if y * math.log(abs(x)) > 709.7:
        return None
    return "subnormal" if y * math.log(abs(x)) < -708.3 else "normal"


def pow_mp(x, y):
    if x < 0:
        return (-1) ** int(y) * mpmath.power(-mpf(x), mpf(y))
    return mpmath.power(mpf(x), mpf(y))


# --- trigonometric ---------------------------------------------------------


def trig_samples(rng):
    xs = symmetric(log_uniform(rng, 1e-300, 1.0, 100))
    xs += symmetric(uniform(rng, 0.5, 10.0, 150))
    xs += symmetric(log_uniform(rng, 10.0, 1e6, 120))
    xs += symmetric(log_uniform(rng, 1e6, 1e300, 120))
    for k in [1, 2, 3, 4, 5, 6, 7, 8, 100, 1000, 10 ** 6, 10 ** 10, 10 ** 15]:
        xs += ulps_around(float(mpf(k) * mp.pi / 2), 1)
    xs += [0.0, 1e22, 2.0 ** 1023, DBL_MAX, 6381956970095103.0 * 2.0 ** 797]
    return xs


def tan_region(x):
    if not math.isfinite(x):
        return None
    return "all"


def unit_samples(rng):
    xs = symmetric(uniform(rng, 0.0, 1.0, 200))
    xs += symmetric(log_uniform(rng, 1e-300, 0.5, 80))
    xs += symmetric(ulps_around(1.0, 0)) + [-0.9999999999999999, 0.9999999999999999, 0.5, -0.5, 0.0]
    xs += [1.0 - 2.0 ** -k for k in range(2, 53, 5)]
    return xs


def unit_region(x):
    return "all" if -1.0 <= x <= 1.0 else None


def atan_samples(rng):
    return symmetric(log_uniform(rng, 1e-300, 1e300, 300)) + [0.0, 1.0, DBL_MAX]


def atan2_samples(rng):
    out = []
    for _ in range(400):
        x = math.copysign(math.exp(rng.uniform(-690.0, 690.0)), rng.choice([-1.0, 1.0]))
        y = math.copysign(math.exp(rng.uniform(-690.0, 690.0)), rng.choice([-1.0, 1.0]))
        out.append((y, x))
    out += [(1.0, 1.0), (1.0, -1.0), (-1.0, -1.0), (0.0, -1.0), (1e-300, -1.0), (1.0, 1e-300)]
    return out


def atan2_region(y, x):
    if y == 0.0 and x == 0.0:
        return None
    return "all"


def hypot_samples(rng):
    out = []
    for _ in range(300):
        out.append((math.exp(rng.uniform(-700.0, 700.0)), math.exp(rng.uniform(-700.0, 700.0))))
    for _ in range(100):
        a = rng.uniform(0.5, 2.0)
        out.append((a, a * rng.uniform(0.9, 1.1)))
    out += [(3.0, 4.0), (DBL_MAX / 2, DBL_MAX / 2), (DENORM, DENORM), (1e-308, 1e-308)]
    return out


def hypot_region(x, y):
    return "all" if math.hypot(x, y) < DBL_MAX else None


# --- hyperbolic -------------------------------------------------------------


def hyperbolic_samples(rng):
    xs = symmetric(log_uniform(rng, 1e-300, 1.0, 150))
    xs += symmetric(uniform(rng, 1.0, 40.0, 150))
    xs += symmetric(uniform(rng, 40.0, 710.4, 60))
    xs += [0.0, 710.47586007394386, -710.47586007394386, 22.0, 0.5493061443340549]
    return xs


def sinh_region(x):
    return "all" if abs(x) < 710.4758600739439 else None


def acosh_samples(rng):
    xs = [1.0 + 2.0 ** -k for k in range(1, 52, 3)]
    xs += uniform(rng, 1.0, 2.0, 100) + log_uniform(rng, 2.0, 1e300, 200) + [1.0, DBL_MAX]
    return xs


def acosh_region(x):
    return "all" if x >= 1.0 and math.isfinite(x) else None


def atanh_region(x):
    return "all" if -1.0 < x < 1.0 else None


# --- error and gamma functions ---------------------------------------------


def erf_samples(rng):
    return symmetric(log_uniform(rng, 1e-300, 6.0, 300)) + [0.0, 0.84375, 1.25, 2.857142857142857]


def erfc_samples(rng):
    xs = uniform(rng, -6.0, 27.2, 400)
    xs += symmetric(log_uniform(rng, 1e-300, 0.5, 60))
    xs += [0.84375, 1.25, 2.857142857142857, 6.0, 26.5, 27.2]
    return xs


def erfc_region(x):
    return "all" if x < 27.25 else None


def tgamma_samples(rng):
    xs = log_uniform(rng, 1e-300, 171.6, 300)
    xs += [-rng.uniform(0.0, 170.0) for _ in range(150)]
    xs += [0.5, 1.0, 1.5, 2.0, 3.0, 10.0, 171.6, -0.5, -1.5]
    return xs


def tgamma_region(x):
    if x <= 0.0 and x == math.floor(x):
        return None
    if x < -170.0 or x > 171.62:
        return None
    if x < 0.0:
        if abs(x - round(x)) < 1e-6:
            return None
        return "negative"
    return "positive"


def tgamma_scale(args, value, region):
    if region == "negative":
        return condition_scale(mpmath.gamma)(args, value, region)
    return scale_or_flush(args, value, region)


def lgamma_samples(rng):
    xs = log_uniform(rng, 1e-300, 1e300, 300)
    xs += uniform(rng, 0.5, 3.0, 100) + ulps_around(1.0, 4) + ulps_around(2.0, 4)
    xs += [-rng.uniform(0.0, 100.0) for _ in range(150)]
    return xs


def lgamma_region(x):
    if x <= 0.0 and x == math.floor(x):
        return None
    if not math.isfinite(x):
        return None
    if x < 0.0:
        if abs(x - round(x)) < 1e-6:
            return None
        return "negative"
    return "positive"


def lgamma_mp(x):
    return mpmath.log(abs(mpmath.gamma(mpf(x)))) if x < 0 else mpmath.loggamma(mpf(x))


def lgamma_scale(args, value, region):
    # Near its zeros at 1 and 2 (and on the negative axis) the function is
    # small where its argument's rounding is not: the condition number
    # measures it there.
    return condition_scale(lgamma_mp)(args, value, region)


# ---------------------------------------------------------------------------


def mpf_fn(f):
    return lambda *a: f(*[mpf(v) for v in a])


FUNCTIONS = [
    fn("exp", exp_samples, exp_region, mpf_fn(mpmath.exp), scale_or_flush),
    fn("expm1", expm1_samples, expm1_region, mpf_fn(mpmath.expm1), scale_or_flush),
    fn("log", log_samples, positive, mpf_fn(mpmath.log), scale_or_flush),
    fn("log2", log_samples, positive, mpf_fn(lambda x: mpmath.log(x, 2)), scale_or_flush),
    fn("log10", log_samples, positive, mpf_fn(mpmath.log10), scale_or_flush),
    fn("log1p", log1p_samples, log1p_region, mpf_fn(mpmath.log1p), scale_or_flush),
    fn("cbrt", cbrt_samples, finite, mpf_fn(lambda x: mpmath.sign(x) * mpmath.cbrt(abs(x))), scale_or_flush),
    fn("pow", pow_samples, pow_region, pow_mp, scale_or_flush),
    fn("sin", trig_samples, tan_region, mpf_fn(mpmath.sin), scale_or_flush),
    fn("cos", trig_samples, tan_region, mpf_fn(mpmath.cos), scale_or_flush),
    fn("tan", trig_samples, tan_region, mpf_fn(mpmath.tan), scale_or_flush),
    fn("asin", unit_samples, unit_region, mpf_fn(mpmath.asin), scale_or_flush),
    fn("acos", unit_samples, unit_region, mpf_fn(mpmath.acos), scale_or_flush),
    fn("atan", atan_samples, finite, mpf_fn(mpmath.atan), scale_or_flush),
    fn("atan2", atan2_samples, atan2_region, mpf_fn(mpmath.atan2), scale_or_flush),
    fn("hypot", hypot_samples, hypot_region, mpf_fn(mpmath.hypot), scale_or_flush),
    fn("sinh", hyperbolic_samples, sinh_region, mpf_fn(mpmath.sinh), scale_or_flush),
    fn("cosh", hyperbolic_samples, sinh_region, mpf_fn(mpmath.cosh), scale_or_flush),
    fn("tanh", hyperbolic_samples, finite, mpf_fn(mpmath.tanh), scale_or_flush),
    fn("asinh", atan_samples, finite, mpf_fn(mpmath.asinh), scale_or_flush),
    fn("acosh", acosh_samples, acosh_region, mpf_fn(mpmath.acosh), scale_or_flush),
    fn("atanh", unit_samples, atanh_region, mpf_fn(mpmath.atanh), scale_or_flush),
    fn("erf", erf_samples, finite, mpf_fn(mpmath.erf), scale_or_flush),
    fn("erfc", erfc_samples, erfc_region, mpf_fn(mpmath.erfc), scale_or_flush),
    fn("tgamma", tgamma_samples, tgamma_region, mpf_fn(mpmath.gamma), tgamma_scale),
    fn("lgamma", lgamma_samples, lgamma_region, lgamma_mp, lgamma_scale),
]

FAMILY = Family(bits=(200, 260), agree_bits=120, seed=lambda label: "elementary " + label, shared=False,
                functions=FUNCTIONS)

if __name__ == "__main__":
    generate(FAMILY, "elementary", PATH,
             ["Reference values of the library's elementary functions (foundation/elementary.h),",
              "computed with mpmath at 200 and 260 bits.",
              "Generated by tools/gen_elementary_reference.py; do not edit by hand."])
