#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Special-function reference tables: the gamma family (Gamma, ln Gamma, the
incomplete gamma ratios, psi and its derivatives).

Regenerate the tables with tools/function_reference.py (every
special-function family, or the ones named).  The table layout, the
precisions and the scales come from tools/reference_core.py.
"""

import functools
import math

from mpmath import mp, mpf

from reference_core import *  # noqa: F403  (the generator core)

FAMILIES = {}



# ---------------------------------------------------------------------------
# The gamma family: Gamma, ln Gamma, the incomplete gamma ratios, psi and its
# derivatives.  Computed at 192 and 320 bits, which must agree to 2^-120.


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


FAMILIES.update({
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
})
