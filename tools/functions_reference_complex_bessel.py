#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: Bessel and Airy functions of complex
argument (the K and I sequences, by the ordinary and the uniform
expansions, the I dispatcher and K in the left half plane; Ai, Bi and
their derivatives; the J, Y, H and K sequences of the public routines).

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import cmath
import functools
import math
import signal

import mpmath
from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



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
    return random_angle_points(rng, lo, hi, count, -lim, lim)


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


_c_cb_k = complex_cached(_mp_cb_k)
_c_cb_i = complex_cached(_mp_cb_i)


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
    pts = random_angle_points(rng, 1e-3, 1.0, 24) + random_angle_points(rng, 1.0, 5.0, 24)
    pts += random_angle_points(rng, 5.0, 200.0, 30)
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


_c_cb_ai = complex_cached(_mp_cb_airy(0))
_c_cb_dai = complex_cached(_mp_cb_airy(1))

COMPLEX_BESSEL_FAMILIES = {
    "complex_bessel": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-" + label.rsplit("_", 1)[0], False,
        complex_parts("besselk", _cb_k_samples, _cb_k_region, _c_cb_k, _cb_scale("k"))
        + complex_parts("besseli_series", _cb_i_samples("series"), _cb_i_region("series"), _c_cb_i, _cb_scale("i"))
        + complex_parts("besseli_asymptotic", _cb_i_samples("asymptotic"), _cb_i_region("asymptotic"), _c_cb_i,
                 _cb_scale("i"))
        + complex_parts("besseli_miller", _cb_i_samples("miller"), _cb_i_region("miller"), _c_cb_i, _cb_scale("i"))
        + complex_parts("besseli_wronskian", _cb_i_samples("wronskian"), _cb_i_region("wronskian"), _c_cb_i,
                 _cb_scale("i"))
        + complex_parts("airyai", _cb_airy_samples, _cb_airy_region, _c_cb_ai, _cb_airy_scale(0))
        + complex_parts("airyai_d", _cb_airy_samples, _cb_airy_region, _c_cb_dai, _cb_airy_scale(1))),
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


_c_cbu_i = complex_cached(_mp_cbu("i"))
_c_cbu_k = complex_cached(_mp_cbu("k"))

FAMILIES.update({
    "complex_bessel_uniform": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-uniform-" + label.rsplit("_", 1)[0], False,
        complex_parts("besseli_uniform", _cbu_samples("i"), _cbu_region("i"), _c_cbu_i, _cbu_scale("i"))
        + complex_parts("besselk_uniform", _cbu_samples("k"), _cbu_region("k"), _c_cbu_k, _cbu_scale("k"))),
    # K continued into the left half plane: a table of its own.
    "complex_bessel_uniform_left": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-bessel-uniform-" + label.rsplit("_", 1)[0], False,
        complex_parts("besselk_uniform_left", _cbu_samples("k", True), _cbu_region("k", True), _c_cbu_k,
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
    pts = random_angle_points(rng, 0.05, 2.0, 12, math.pi / 2, math.pi)
    pts += random_angle_points(rng, 0.05, 2.0, 12, -math.pi, -math.pi / 2)
    pts += random_angle_points(rng, 2.0, CB_RL, 10, math.pi / 2, math.pi)
    pts += random_angle_points(rng, 2.0, CB_RL, 10, -math.pi, -math.pi / 2)
    pts += random_angle_points(rng, CB_RL, 90.0, 8, math.pi / 2, math.pi)
    pts += random_angle_points(rng, CB_RL, 90.0, 8, -math.pi, -math.pi / 2)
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
        complex_parts("besseli_right", _cbr_i_samples, _cbr_i_region, _c_cb_i, _cb_scale("i"))
        + complex_parts("besselk_left", _cbr_k_samples, _cbr_k_region, _c_cb_k, _cb_scale("k"))
        + complex_parts("besselk_left_long", _cbr_long_samples, _cbr_long_region, _c_cb_k, _cb_scale("k"))),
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


_c_cbb_bi = complex_cached(_mp_cbb(0))
_c_cbb_dbi = complex_cached(_mp_cbb(1))

FAMILIES.update({
    "complex_airy_bi": Family(
        (LOW_BITS, HIGH_BITS), 100, lambda label: "qel-complex-airy-bi", False,
        complex_parts("airybi", _cb_airy_samples, _cbb_region, _c_cbb_bi, _cbb_scale(0))
        + complex_parts("airybi_d", _cb_airy_samples, _cbb_region, _c_cbb_dbi, _cbb_scale(1))),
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
            pts = random_angle_points(rng, lo, hi, count, *angle)
            pts += random_angle_points(rng, lo, hi, count // 2, -angle[1], -angle[0])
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


_c_cbs = {kind: complex_cached(_mp_cbs(kind)) for kind in CBS_KINDS}
_c_cbs_run = complex_cached(_mp_cbs_run)

FAMILIES.update({
    "complex_bessel_sequences": Family(
        (LOW_BITS, HIGH_BITS), 100,
        lambda label: "qel-complex-bessel-sequences" + ("-run" if label.startswith("besselj_run") else ""), False,
        sum((complex_parts(kind, _cbs_samples, _cbs_region(kind), _c_cbs[kind], _cbs_scale(kind)) for kind in CBS_KINDS),
            [])
        + complex_parts("besselj_run", _cbs_run_samples, _cbs_run_region, _c_cbs_run, _cbs_run_scale)),
})
