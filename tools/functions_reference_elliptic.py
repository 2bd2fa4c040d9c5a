#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: Carlson's elliptic integrals, the
Jacobian elliptic functions and the Legendre functions.

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import fractions
import math

from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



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
    # Principal values whose x - y overflows.
    out += [(DBL_MAX, -DBL_MAX), (DBL_MAX, -1e300), (1e300, -DBL_MAX), (1e308, -1e308), (1.0, -DBL_MAX)]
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
