#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: the exponential, sine and cosine
integrals, the Kelvin functions and the Fresnel integrals.

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import math

from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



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
