#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: Bessel functions of real argument (J0,
J1, Y0, Y1, the Airy functions, the modified Bessel functions of orders 0
and 1) and the zeros of J, Y, J' and Y'.

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import math

from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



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


FAMILIES.update({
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
})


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
# Small positive orders, where the first zero of J'_a tends to 0 like
# sqrt(2a) and the routine takes it from the power series (besseljzero
# gives 0 for that zero below an order of about 1e-20).
BESSEL_ZERO_SMALL_ORDERS = [1e-12, 1e-10, 1e-5, 1e-3, 0.01, 0.03, 0.1, 0.2, 0.2499]


def bessel_zero_region(a, s):
    if a == BESSEL_ZERO_BIG_ORDER:
        return "order_100000"
    if 0.0 < a < 0.25:
        return "small_order"
    return "mcmahon" if s >= 3.0 * a - 8.0 else "uniform"


def bessel_zero_samples(rng):
    out = [(a, float(s)) for a in BESSEL_ZERO_ORDERS for s in BESSEL_ZERO_INDEXES]
    # The boundary of the two first approximations at order 50 (s = 142).
    out += [(50.0, 141.0), (50.0, 142.0)]
    out += [(BESSEL_ZERO_BIG_ORDER, float(s)) for s in (1, 2, 3)]
    out += [(a, float(s)) for a in BESSEL_ZERO_SMALL_ORDERS for s in (1, 2, 3)]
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


FAMILIES["bessel_zeros"] = Family((100, 140), 90, lambda label: "qel-bessel-zeros", True, [
    bessel_zero_functions(False, 0, "besselj_zero"),
    bessel_zero_functions(True, 0, "bessely_zero"),
    bessel_zero_functions(False, 1, "besselj_prime_zero"),
    bessel_zero_functions(True, 1, "bessely_prime_zero"),
])
