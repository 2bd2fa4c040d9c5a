#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Coefficient tables of the special functions, computed at high precision.

Generates specfun/gamma_tables.h: tables defined by a rule (series
coefficients, Bernoulli numbers) and polynomials fitted to a function on an
interval.  Later special functions add their tables to TABLES below and
rerun the script; every table is rounded to the nearest double once, at the
end.

Prints the header on standard output; --write puts it in place:

    /usr/bin/python3 tools/gen_function_coefficients.py --write

With --family bessel it makes specfun/bessel_tables.h instead: the cut
Chebyshev expansions of the Bessel, Airy and modified Bessel functions
(see the Bessel section below):

    /usr/bin/python3 tools/gen_function_coefficients.py --family bessel --write
"""
import argparse
import os
import sys
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 60


# ---------------------------------------------------------------------------
# Exact power-series arithmetic on lists of Fractions (index = power).

def series_mul(a, b, order):
    out = [Fraction(0)] * (order + 1)
    for i, ai in enumerate(a[: order + 1]):
        if ai == 0:
            continue
        for j, bj in enumerate(b[: order + 1 - i]):
            out[i + j] += ai * bj
    return out


def series_inv(a, order):
    """1/a for a series with a[0] != 0."""
    out = [Fraction(0)] * (order + 1)
    out[0] = 1 / Fraction(a[0])
    for n in range(1, order + 1):
        s = sum(a[k] * out[n - k] for k in range(1, min(n, len(a) - 1) + 1))
        out[n] = -s / a[0]
    return out


def series_sqrt(a, order):
    """sqrt(a) for a series with a[0] == 1."""
    assert a[0] == 1
    out = [Fraction(0)] * (order + 1)
    out[0] = Fraction(1)
    for n in range(1, order + 1):
        s = sum(out[k] * out[n - k] for k in range(1, n))
        out[n] = (Fraction(a[n]) if n < len(a) else Fraction(0)) - s
        out[n] /= 2
    return out


def series_revert(a, order):
    """Compositional inverse of y = a1 x + a2 x^2 + ... (a[0] == 0, a[1] == 1)."""
    assert a[0] == 0 and a[1] == 1
    # Fixed point x = y - (a2 x^2 + a3 x^3 + ...), one more correct power per pass.
    x = [Fraction(0), Fraction(1)] + [Fraction(0)] * (order - 1)
    for _ in range(order):
        power = x[:]
        acc = [Fraction(0)] * (order + 1)
        for k in range(2, order + 1):
            power = series_mul(power, x, order)
            for i in range(order + 1):
                acc[i] += a[k] * power[i]
        x = [Fraction(0), Fraction(1)] + [-acc[i] for i in range(2, order + 1)]
    return x


# ---------------------------------------------------------------------------
# Tables defined by a rule.

def temme_d(count):
    """Maclaurin coefficients in eta of 1/(lambda - 1) - 1/eta, where
    lambda - 1 - ln(lambda) = eta^2 / 2 and eta has the sign of lambda - 1."""
    order = count + 2
    # eta^2 = mu^2 * S(mu), S(mu) = 2 * sum_{k>=2} (-1)^k mu^(k-2) / k.
    s = [Fraction(2 * (-1) ** k, k) for k in range(2, order + 3)]
    root = series_sqrt(s, order)
    eta_of_mu = [Fraction(0)] + root[:order]  # eta = mu * sqrt(S(mu))
    mu_of_eta = series_revert(eta_of_mu, order)
    # mu = eta * (1 + m1 eta + ...); 1/mu - 1/eta = (1/eta) (1/(1 + ...) - 1).
    inner = series_inv(mu_of_eta[1:], order - 1)
    return [inner[k + 1] for k in range(count)]


def reciprocal_gamma_w(count):
    """w_k with 1/Gamma(z) = z + z^2 (w0 + w1 z + ...)."""
    c = mp.taylor(mp.rgamma, 0, count + 2)
    return [c[k + 2] for k in range(count)]


def psi_bernoulli():
    """B0, B1, B2, B4, ..., B40: the 22 Bernoulli numbers of the psi expansion."""
    orders = [0, 1] + list(range(2, 41, 2))
    out = []
    for n in orders:
        if n == 1:
            out.append(Fraction(-1, 2))
        else:
            p, q = mp.bernfrac(n)
            out.append(Fraction(int(p), int(q)))
    return out


# ---------------------------------------------------------------------------
# Fitted polynomials: Chebyshev interpolation at high precision on [-1, 1]
# in the mapped variable, converted to power coefficients.

def fit_power_poly(f, terms):
    """Power coefficients c0..c(terms-1) of the degree terms-1 interpolant of
    f at the Chebyshev points of [-1, 1], and the largest error on a fine
    grid."""
    coeffs, err = mp.chebyfit(f, [-1, 1], terms, error=True)
    power = list(reversed(coeffs))  # chebyfit gives the highest power first
    grid = [mp.mpf(-1) + 2 * mp.mpf(i) / 2000 for i in range(2001)]
    worst = max(abs(mp.polyval(coeffs, t) - f(t)) for t in grid)
    return power, max(err, worst)


def mu_minus_log1p_over_mu2(mu):
    mu = mp.mpf(mu)
    if mu == 0:
        return mp.mpf(1) / 2
    return (mu - mp.log1p(mu)) / (mu * mu)


def mu_log1p_p1():
    # mu in [0, 0.5], t = 4 mu - 1.
    return fit_power_poly(lambda t: mu_minus_log1p_over_mu2((t + 1) / 4), 21)


def mu_log1p_p2():
    # mu in [-0.5, 0], t = 4 mu + 1.
    return fit_power_poly(lambda t: mu_minus_log1p_over_mu2((t - 1) / 4), 27)


# ---------------------------------------------------------------------------
# Tables given in full, copied.

# C(e), e = 450/x^2 - 1, of ln Gamma(x) ~ (x - 0.5) ln x - x + C(e)/x +
# ln sqrt(2 pi) for x > 15: the five coefficients of the public log-gamma
# routine (used up to 6.8e6) and the six of its by-reference twin (up to
# 7.7e7), constant term first.
LGAMMA_CORRECTION_BY_VALUE = [0.08332716440657865, -6.16502049450609e-06, 3.899788998764847e-09,
                              -6.451144077929628e-12, 2.002019273379824e-14]
LGAMMA_CORRECTION_BY_REF = [0.08332716440657865, -6.16502049453717e-06, 3.899788998764847e-09,
                            -6.451019757796537e-12, 2.0020192733798237e-14, -9.945610647281594e-17]


# ---------------------------------------------------------------------------
# Bessel family: J0, J1, Y0, Y1, the Airy functions and the modified Bessel
# functions of orders 0 and 1 (specfun/bessel_tables.h).
#
# Every expansion is the Chebyshev expansion of a function g(t) on
# -1 <= t <= 1, a0 + a1 T1(t) + a2 T2(t) + ... with the first coefficient
# whole, cut after a given number of terms.  The coefficients are those of
# the infinite expansion (the cosine sums over BESSEL_NODES Chebyshev points,
# far more than the terms kept, so aliasing stays below 1e-40), not those of
# an interpolant of the kept degree; the two differ in the last digits of the
# last coefficients.  A series is stored as its Chebyshev coefficients; a
# polynomial as the cut series rewritten exactly in powers of t, each power
# coefficient rounded once to the nearest double.  The J and Y expansions
# round their Chebyshev coefficients to 20 decimal places first.

BESSEL_NODES = 96


def chebyshev_expansion(g, terms):
    """a0 (whole), a1, ..., a(terms-1) of g on [-1, 1], as mpf."""
    n = BESSEL_NODES
    thetas = [mp.pi * (j + mp.mpf(1) / 2) / n for j in range(n)]
    values = [g(mp.cos(th)) for th in thetas]
    out = []
    for k in range(terms):
        s = mp.fsum(v * mp.cos(k * th) for v, th in zip(values, thetas))
        out.append(s / n if k == 0 else 2 * s / n)
    return out


def chebyshev_to_power(a):
    """Power coefficients (constant term first) of sum a_k T_k(t), exactly
    when a holds Fractions, else in the working precision."""
    m = len(a)
    t_prev, t_cur = [1], [0, 1]
    power = [0] * m
    for k, ak in enumerate(a):
        tk = [1] if k == 0 else ([0, 1] if k == 1 else None)
        if k >= 2:
            tk = [0] * (k + 1)
            for i, c in enumerate(t_cur):
                tk[i + 1] += 2 * c
            for i, c in enumerate(t_prev):
                tk[i] -= c
            t_prev, t_cur = t_cur, tk
        for i, c in enumerate(tk):
            power[i] += ak * c
    return power


def round_to_decimals(v, places):
    return Fraction(int(mp.nint(v * mp.mpf(10) ** places)), 10 ** places)


# Mapped variables: the argument x of each region as a function of t.
def _x_bessel_large(t):   # t = 128/x^2 - 1
    return mp.sqrt(128 / (t + 1))


def _x_bessel_small(t):   # t = x^2/32 - 1
    return mp.sqrt(32 * (t + 1))


def _bessel_modulus(n, which):
    def g(x):
        chi = x - (2 * n + 1) * mp.pi / 4
        j, y = mp.besselj(n, x), mp.bessely(n, x)
        f = mp.sqrt(mp.pi * x / 2)
        if which == "P":
            return f * (j * mp.cos(chi) + y * mp.sin(chi))
        return f * (y * mp.cos(chi) - j * mp.sin(chi))
    return g


def _bessel_expansions():
    two_pi = 2 / mp.pi
    p0, q0 = _bessel_modulus(0, "P"), _bessel_modulus(0, "Q")
    p1, q1 = _bessel_modulus(1, "P"), _bessel_modulus(1, "Q")
    large, small = _x_bessel_large, _x_bessel_small
    return [
        # name, function of t, terms, stored as power polynomial?
        ("kBesselP0", "P0(x), x > 8, t = 128/x^2 - 1", lambda t: p0(large(t)), 12, True),
        ("kBesselQ0", "(x/8) Q0(x), x > 8, t = 128/x^2 - 1", lambda t: large(t) / 8 * q0(large(t)), 14, True),
        ("kBesselP1", "P1(x), x > 8, t = 128/x^2 - 1", lambda t: p1(large(t)), 12, True),
        ("kBesselQ1", "(x/8) Q1(x), x > 8, t = 128/x^2 - 1", lambda t: large(t) / 8 * q1(large(t)), 13, True),
        ("kBesselJ0", "J0(x), 0 <= x <= 8, t = x^2/32 - 1", lambda t: mp.besselj(0, small(t)), 16, False),
        ("kBesselY0", "Y0(x) - (2/pi) ln(x) J0(x), 0 < x <= 8, t = x^2/32 - 1",
         lambda t: mp.bessely(0, small(t)) - two_pi * mp.log(small(t)) * mp.besselj(0, small(t)), 16, False),
        ("kBesselJ1", "(8/x) J1(x), 0 <= x <= 8, t = x^2/32 - 1",
         lambda t: 8 / small(t) * mp.besselj(1, small(t)), 16, False),
        ("kBesselY1", "(8/x) (Y1(x) + 2/(pi x)) - (2/pi) ln(x) (8/x) J1(x), 0 < x <= 8, t = x^2/32 - 1",
         lambda t: (8 / small(t)) * (mp.bessely(1, small(t)) + two_pi / small(t)
                                     - two_pi * mp.log(small(t)) * mp.besselj(1, small(t))), 16, False),
    ]


def _airy(x):
    return (mp.airyai(x), mp.airybi(x), mp.airyai(x, derivative=1), mp.airybi(x, derivative=1))


def _airy_expansions():
    def xa(t):  # region A, t = 4x/9 - 1
        return 9 * (t + 1) / 4

    def xb(t):  # region B, t = 4x/9 - 3
        return 9 * (t + 3) / 4

    def xc(u):  # region C, u = 36/zeta - 1
        return (mp.mpf(3) / 2 * 36 / (u + 1)) ** (mp.mpf(2) / 3)

    def xn(t):  # region N, t = -2 (x/5)^3 - 1
        return -5 * mp.cbrt((t + 1) / 2)

    def xm(u):  # region M, u = -250/x^3 - 1
        return -mp.cbrt(250 / (u + 1))

    def zeta(x):
        return 2 * abs(x) ** (mp.mpf(3) / 2) / 3

    sqrt3 = mp.sqrt(3)

    def modulus(x, k):
        ai, bi, dai, dbi = _airy(x)
        y, z = -x, zeta(x)
        w = z + mp.pi / 4
        s, c = mp.sin(w), mp.cos(w)
        r = mp.root(y, 4)
        return [r * (ai * s + bi * c), z * r * (bi * s - ai * c),
                (dbi * s - dai * c) / r, z * (-dai * s - dbi * c) / r][k]

    A, B, C = "0 < x <= 4.5, t = 4x/9 - 1", "4.5 < x <= 9, t = 4x/9 - 3", "x > 9, u = 36/zeta - 1"
    N, M = "-5 <= x < 0, t = -2 (x/5)^3 - 1", "x < -5, u = -250/x^3 - 1"
    e = mp.exp
    return [
        ("kAiryAiA", "e^(3x/2) Ai(x), " + A, lambda t: e(3 * xa(t) / 2) * mp.airyai(xa(t)), 22, True),
        ("kAiryAiB", "e^(5x/2) Ai(x), " + B, lambda t: e(5 * xb(t) / 2) * mp.airyai(xb(t)), 21, True),
        ("kAiryAiC", "x^(1/4) e^zeta Ai(x), " + C,
         lambda u: mp.root(xc(u), 4) * e(zeta(xc(u))) * mp.airyai(xc(u)), 10, True),
        ("kAiryBiA", "e^(-11x/8) Bi(x), " + A, lambda t: e(-11 * xa(t) / 8) * mp.airybi(xa(t)), 26, True),
        ("kAiryBiB", "e^(-5x/2) Bi(x), " + B, lambda t: e(-5 * xb(t) / 2) * mp.airybi(xb(t)), 23, True),
        ("kAiryBiC", "x^(1/4) e^(-zeta) Bi(x), " + C,
         lambda u: mp.root(xc(u), 4) * e(-zeta(xc(u))) * mp.airybi(xc(u)), 11, True),
        ("kAiryDaiA", "e^(11x/8) Ai'(x), " + A,
         lambda t: e(11 * xa(t) / 8) * mp.airyai(xa(t), derivative=1), 23, True),
        ("kAiryDaiB", "e^(5x/2) Ai'(x), " + B,
         lambda t: e(5 * xb(t) / 2) * mp.airyai(xb(t), derivative=1), 21, True),
        ("kAiryDaiC", "-x^(-1/4) e^zeta Ai'(x), " + C,
         lambda u: -e(zeta(xc(u))) * mp.airyai(xc(u), derivative=1) / mp.root(xc(u), 4), 10, True),
        ("kAiryDbiA", "e^(-3x/2) Bi'(x), " + A,
         lambda t: e(-3 * xa(t) / 2) * mp.airybi(xa(t), derivative=1), 27, True),
        ("kAiryDbiB", "e^(-21x/8) Bi'(x), " + B,
         lambda t: e(-21 * xb(t) / 8) * mp.airybi(xb(t), derivative=1), 23, True),
        ("kAiryDbiC", "x^(-1/4) e^(-zeta) Bi'(x), " + C,
         lambda u: e(-zeta(xc(u))) * mp.airybi(xc(u), derivative=1) / mp.root(xc(u), 4), 11, True),
        ("kAiryFN", "c1 phi(x) = (Ai(x) + Bi(x)/sqrt 3)/2, " + N,
         lambda t: (mp.airyai(xn(t)) + mp.airybi(xn(t)) / sqrt3) / 2, 16, False),
        ("kAiryGN", "c2 psi(x)/x = (Bi(x)/sqrt 3 - Ai(x))/(2x), " + N,
         lambda t: (mp.airybi(xn(t)) / sqrt3 - mp.airyai(xn(t))) / (2 * xn(t)), 15, False),
        ("kAiryDfN", "c1 phi'(x)/x^2 = (Ai'(x) + Bi'(x)/sqrt 3)/(2x^2), " + N,
         lambda t: (mp.airyai(xn(t), derivative=1) + mp.airybi(xn(t), derivative=1) / sqrt3) / (2 * xn(t) ** 2),
         15, False),
        ("kAiryDgN", "c2 psi'(x) = (Bi'(x)/sqrt 3 - Ai'(x))/2, " + N,
         lambda t: (mp.airybi(xn(t), derivative=1) / sqrt3 - mp.airyai(xn(t), derivative=1)) / 2, 16, False),
        ("kAiryPM", "P(x) = y^(1/4) (Ai sin w + Bi cos w), y = -x, w = zeta + pi/4, " + M,
         lambda u: modulus(xm(u), 0), 12, True),
        ("kAiryQM", "Q(x) = zeta y^(1/4) (Bi sin w - Ai cos w), " + M, lambda u: modulus(xm(u), 1), 15, True),
        ("kAiryDpM", "P'(x) = y^(-1/4) (Bi' sin w - Ai' cos w), " + M, lambda u: modulus(xm(u), 2), 12, True),
        ("kAiryDqM", "Q'(x) = -zeta y^(-1/4) (Ai' sin w + Bi' cos w), " + M,
         lambda u: modulus(xm(u), 3), 15, True),
    ]


def _modified_bessel_expansions():
    i0, i1 = (lambda x: mp.besseli(0, x)), (lambda x: mp.besseli(1, x))
    k0, k1 = (lambda x: mp.besselk(0, x)), (lambda x: mp.besselk(1, x))
    e, ln, sq = mp.exp, mp.log, mp.sqrt

    def x_sq(t):   # t = 2x^2 - 1
        return sq((t + 1) / 2)

    def x_1(t):    # t = 2x - 3
        return (t + 3) / 2

    def x_2(t):    # t = x - 3
        return t + 3

    def x_3(t):    # t = 10/(x + 1) - 1
        return 10 / (t + 1) - 1

    def a_1(t):    # t = a/2 - 1
        return 2 * (t + 1)

    def a_2(t):    # t = a/4 - 2
        return 4 * (t + 2)

    def a_3(t):    # t = 24/a - 1
        return 24 / (t + 1)

    def x_i1(t):   # t = x^2/8 - 1
        return sq(8 * (t + 1))

    return [
        ("kK0A", "I0(x), 0 < x <= 1, t = 2x^2 - 1", lambda t: i0(x_sq(t)), 8, True),
        ("kK0B", "K0(x) + ln(x) I0(x), 0 < x <= 1, t = 2x^2 - 1",
         lambda t: k0(x_sq(t)) + ln(x_sq(t)) * i0(x_sq(t)), 8, True),
        ("kK01", "e^x K0(x), 1 < x <= 2, t = 2x - 3", lambda t: e(x_1(t)) * k0(x_1(t)), 20, True),
        ("kK02", "e^x K0(x), 2 < x <= 4, t = x - 3", lambda t: e(x_2(t)) * k0(x_2(t)), 20, True),
        ("kK03", "sqrt(x) e^x K0(x), x > 4, t = 10/(x + 1) - 1",
         lambda t: sq(x_3(t)) * e(x_3(t)) * k0(x_3(t)), 14, True),
        ("kK1A", "I1(x)/x, 0 < x <= 1, t = 2x^2 - 1", lambda t: i1(x_sq(t)) / x_sq(t), 7, True),
        ("kK1B", "(ln(x) I1(x) - K1(x) + 1/x)/x, 0 < x <= 1, t = 2x^2 - 1",
         lambda t: (ln(x_sq(t)) * i1(x_sq(t)) - k1(x_sq(t)) + 1 / x_sq(t)) / x_sq(t), 8, True),
        ("kK11", "e^x K1(x), 1 < x <= 2, t = 2x - 3", lambda t: e(x_1(t)) * k1(x_1(t)), 22, True),
        ("kK12", "e^x K1(x), 2 < x <= 4, t = x - 3", lambda t: e(x_2(t)) * k1(x_2(t)), 21, True),
        ("kK13", "sqrt(x) e^x K1(x), x > 4, t = 10/(x + 1) - 1",
         lambda t: sq(x_3(t)) * e(x_3(t)) * k1(x_3(t)), 14, True),
        ("kI01", "e^(-a) I0(a), 0 <= a <= 4, t = a/2 - 1", lambda t: e(-a_1(t)) * i0(a_1(t)), 22, True),
        ("kI02", "e^(-a) I0(a), 4 < a <= 12, t = a/4 - 2", lambda t: e(-a_2(t)) * i0(a_2(t)), 25, True),
        ("kI03", "sqrt(a) e^(-a) I0(a), a > 12, t = 24/a - 1",
         lambda t: sq(a_3(t)) * e(-a_3(t)) * i0(a_3(t)), 16, True),
        ("kI11", "I1(x)/x, 0 < |x| <= 4, t = x^2/8 - 1", lambda t: i1(x_i1(t)) / x_i1(t), 11, True),
        ("kI12", "e^(-a) I1(a), 4 < a <= 12, t = a/4 - 2", lambda t: e(-a_2(t)) * i1(a_2(t)), 25, True),
        ("kI13", "sqrt(a) e^(-a) I1(a), a > 12, t = 24/a - 1",
         lambda t: sq(a_3(t)) * e(-a_3(t)) * i1(a_3(t)), 16, True),
    ]


def bessel_tables():
    """(name, comment, doubles) of every expansion of the Bessel family."""
    out = []
    groups = [(_bessel_expansions(), 20), (_airy_expansions(), None), (_modified_bessel_expansions(), None)]
    for expansions, places in groups:
        for name, what, g, terms, as_power in expansions:
            a = chebyshev_expansion(g, terms)
            if places is not None:
                a = [round_to_decimals(v, places) for v in a]
            if as_power:
                values = chebyshev_to_power(a)
                form = "power coefficients from the constant term up of the series"
            else:
                values = a
                form = "Chebyshev coefficients a0 (whole) .. a%d" % (terms - 1)
            rounded = " (Chebyshev coefficients rounded to %d decimals)" % places if places else ""
            out.append((name, "%s: %s,\n%s%s." % (name[1:], what, form, rounded), values))
    return out


def bessel_header():
    tables = [emit_array(name, comment, values) for name, comment, values in bessel_tables()]
    header = [
        "// Generated by tools/gen_function_coefficients.py --family bessel (mpmath);",
        "// do not edit.  Expansions of the Bessel functions J0, J1, Y0, Y1, the Airy",
        "// functions and the modified Bessel functions of orders 0 and 1, each the",
        "// Chebyshev expansion of its function cut after its number of terms; each",
        "// value rounded once to the nearest double.",
        "#ifndef QEL_SPECFUN_BESSEL_TABLES_H",
        "#define QEL_SPECFUN_BESSEL_TABLES_H",
        "",
        "#include <array>",
        "",
        "namespace qel::tables {",
        "",
        "\n\n".join(tables),
        "",
        "}  // namespace qel::tables",
        "",
        "#endif",
        "",
    ]
    return "\n".join(header)


# ---------------------------------------------------------------------------
# Output.

def to_double(v):
    if isinstance(v, float):
        return v
    if isinstance(v, Fraction):
        return float(v)  # correctly rounded
    return float(mp.mpf(v))  # mpf -> nearest double


def emit_array(name, comment, values):
    lines = [f"// {line}" for line in comment.split("\n")]
    lines.append(f"inline constexpr std::array<double, {len(values)}> {name} = {{")
    for v in values:
        lines.append(f"    {to_double(v)!r},")
    lines.append("};")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    committed = os.path.join(here, "..", "specfun", "gamma_tables.h")
    parser = argparse.ArgumentParser(
        description="Coefficient tables of the special functions (mpmath). "
        "Prints the header on standard output unless --write is given.")
    parser.add_argument("--write", nargs="?", const=committed, metavar="PATH",
                        help="write the header to PATH (default: the committed specfun/gamma_tables.h)")
    parser.add_argument("--family", choices=("gamma", "bessel"), default="gamma",
                        help="which header: gamma (specfun/gamma_tables.h, the default) or bessel "
                        "(specfun/bessel_tables.h)")
    args = parser.parse_args()
    if args.family == "bessel":
        write_bessel(args.write, committed)
        return

    p1, err1 = mu_log1p_p1()
    p2, err2 = mu_log1p_p2()
    for name, err in (("P1", err1), ("P2", err2)):
        if err > mp.mpf("1e-19"):
            sys.exit(f"fit {name} not accurate enough: {mp.nstr(err, 5)}")

    tables = [
        emit_array("kIncGammaD",
                   "Maclaurin coefficients d0..d25 in eta of 1/(lambda - 1) - 1/eta, where\n"
                   "lambda - 1 - ln(lambda) = eta^2/2 and eta has the sign of lambda - 1\n"
                   "(exact rational series, rounded once).",
                   temme_d(26)),
        emit_array("kRecipGammaW",
                   "w0..w21 of 1/Gamma(z) = z + z^2 (w0 + w1 z + ...): the Maclaurin series\n"
                   "of (1/Gamma(1 + a) - 1)/a.",
                   reciprocal_gamma_w(22)),
        emit_array("kMuLog1pP1",
                   "(mu - ln(1 + mu))/mu^2 on mu in [0, 0.5] as a polynomial in t = 4 mu - 1,\n"
                   "power coefficients from the constant term up (Chebyshev interpolant,\n"
                   f"max error {mp.nstr(err1, 3)} before rounding).",
                   p1),
        emit_array("kMuLog1pP2",
                   "(mu - ln(1 + mu))/mu^2 on mu in [-0.5, 0] as a polynomial in t = 4 mu + 1,\n"
                   "power coefficients from the constant term up (Chebyshev interpolant,\n"
                   f"max error {mp.nstr(err2, 3)} before rounding).",
                   p2),
        emit_array("kPsiBernoulli",
                   "Bernoulli numbers B0, B1, B2, B4, B6, ..., B40 of the asymptotic expansion\n"
                   "of the psi function and its derivatives.",
                   psi_bernoulli()),
        emit_array("kLgammaCorrectionByValue",
                   "Stirling correction C(e), e = 450/x^2 - 1, of the public log-gamma routine\n"
                   "(x in (15, 6.8e6]): ln Gamma(x) ~ (x - 0.5) ln x - x + C(e)/x + ln sqrt(2 pi).\n"
                   "Power coefficients from the constant term up (copied).",
                   LGAMMA_CORRECTION_BY_VALUE),
        emit_array("kLgammaCorrectionByRef",
                   "The same correction of the by-reference log-gamma worker (x in (15, 7.7e7]).",
                   LGAMMA_CORRECTION_BY_REF),
    ]

    header = [
        "// Generated by tools/gen_function_coefficients.py (mpmath); do not edit.",
        "// Coefficient tables of the gamma family, each rounded once to the",
        "// nearest double.",
        "#ifndef QEL_SPECFUN_GAMMA_TABLES_H",
        "#define QEL_SPECFUN_GAMMA_TABLES_H",
        "",
        "#include <array>",
        "",
        "namespace qel::tables {",
        "",
        "\n\n".join(tables),
        "",
        "}  // namespace qel::tables",
        "",
        "#endif",
        "",
    ]
    text = "\n".join(header)
    if args.write is None:
        sys.stdout.write(text)
        return
    with open(args.write, "w") as fh:
        fh.write(text)
    print(f"wrote {os.path.normpath(args.write)} (fit errors P1 {mp.nstr(err1, 3)}, P2 {mp.nstr(err2, 3)})",
          file=sys.stderr)


def write_bessel(write, gamma_default):
    text = bessel_header()
    if write is None:
        sys.stdout.write(text)
        return
    path = write
    if path == gamma_default:  # --write without a path: the committed Bessel header
        path = os.path.join(os.path.dirname(gamma_default), "bessel_tables.h")
    with open(path, "w") as fh:
        fh.write(text)
    print(f"wrote {os.path.normpath(path)}", file=sys.stderr)


if __name__ == "__main__":
    main()
