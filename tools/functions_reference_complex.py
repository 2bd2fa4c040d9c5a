#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: functions of a complex argument
(complex arithmetic, psi^(k)(z), ln Gamma(z) and w(z) = exp(-z^2)
erfc(-iz)).

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import functools
import math

import mpmath
from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



# Functions of a complex argument: complex arithmetic, psi^(k)(z),
# ln Gamma(z) and w(z) = exp(-z^2) erfc(-iz).  A complex result is tabled
# as two functions, <label>_re and <label>_im, with the same cases; both
# parts are measured against the modulus of the whole value (times the
# condition number where the arguments' rounding dominates), the normwise
# error of a complex result.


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


_c_div = complex_cached(lambda ar, ai, br, bi: mpmath.mpc(ar, ai) / mpmath.mpc(br, bi))
_c_real_div = complex_cached(lambda a, br, bi: a / mpmath.mpc(br, bi))
_c_mul = complex_cached(lambda ar, ai, br, bi: mpmath.mpc(ar, ai) * mpmath.mpc(br, bi))
_c_sqrt = complex_cached(lambda x, y: mp.sqrt(mpmath.mpc(x, y)))
_c_log = complex_cached(lambda x, y: mp.log(mpmath.mpc(x, y)))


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
        pts += random_angle_points(rng, 30, 1e300, 30, -math.pi / 2, math.pi / 2)
        pts += random_angle_points(rng, 30, 1e15, 15, math.pi / 2, 3 * math.pi / 2)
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


_c_psi = complex_cached(_mp_complex_psi)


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
    pts += random_angle_points(rng, 20, 1e300, 60)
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


_c_lgamma = complex_cached(_mp_complex_lgamma)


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
    pts += random_angle_points(rng, 12, 1e300, 60, 0.0, math.pi)
    pts += random_angle_points(rng, 12, 1e4, 40, -math.pi, 0.0)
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


_c_faddeeva = complex_cached(_mp_faddeeva)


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
                            + complex_parts("complex_div", _quotient_samples, _quotient_region, _c_div,
                                     modulus_scale(_c_div))
                            + complex_parts("real_complex_div", _real_quotient_samples, _real_quotient_region, _c_real_div,
                                     modulus_scale(_c_real_div))
                            + complex_parts("complex_mul", _quotient_samples, _product_region, _c_mul, _product_scale)
                            + complex_parts("complex_sqrt", _pair_samples, _sqrt_region, _c_sqrt, modulus_scale(_c_sqrt))
                            + complex_parts("complex_log", _pair_samples, _log_region, _c_log, _log_scale)),
    "complex_gamma": Family((LOW_BITS, HIGH_BITS), 120, lambda label: "qel-complex-" + label.rsplit("_", 1)[0],
                            False,
                            complex_parts("psi", _complex_psi_samples, _complex_psi_region, _c_psi, _complex_psi_scale)
                            + complex_parts("lgamma", _complex_lgamma_samples, _complex_lgamma_region, _c_lgamma,
                                     _complex_lgamma_scale)),
    # 100 bits: the tiniest parts (next to an axis) come out of mpmath's
    # erfc with about 110 correct bits of their own, far beyond what a
    # test measured against |w(z)| needs.
    "faddeeva": Family((LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-" + label.rsplit("_", 1)[0], False,
                       complex_parts("w", _faddeeva_samples, _faddeeva_region, _c_faddeeva, _faddeeva_scale)),
}


FAMILIES.update(COMPLEX_FAMILIES)
