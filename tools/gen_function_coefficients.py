#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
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

--family exp_integrals, kelvin and fresnel write specfun/exp_integral_tables.h,
specfun/kelvin_tables.h and specfun/fresnel_tables.h (default: gamma,
specfun/gamma_tables.h).

    /usr/bin/python3 tools/gen_function_coefficients.py --family kelvin --write
"""
import argparse
import math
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
        "#pragma once",
        "",
        "#include <array>",
        "",
        "namespace qel::tables {",
        "",
        "\n\n".join(tables),
        "",
        "}  // namespace qel::tables",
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


# ===========================================================================
# Exponential, sine and cosine integrals; Kelvin functions; Fresnel
# integrals.  Three headers of their own (specfun/exp_integral_tables.h,
# specfun/kelvin_tables.h, specfun/fresnel_tables.h), written with
# --family exp_integrals | kelvin | fresnel.

def cheb_T(n, s):
    """T0(s) .. Tn(s)."""
    T = [mp.mpf(1), s]
    for _ in range(2, n + 1):
        T.append(2 * s * T[-1] - T[-2])
    return T[: n + 1]


def cheb_interp(f, n):
    """Chebyshev coefficients a0..a(n-1) (a0 whole) of the interpolant of f
    at the n Chebyshev-Gauss points of [-1, 1]."""
    angles = [mp.pi * (k + mp.mpf(1) / 2) / n for k in range(n)]
    vals = [f(mp.cos(a)) for a in angles]
    out = []
    for j in range(n):
        s = mp.fsum(v * mp.cos(j * a) for a, v in zip(angles, vals))
        out.append(s * (1 if j == 0 else 2) / n)
    return out


def cheb_to_power(a):
    """The series a0 + a1 T1 + ... rewritten exactly in powers, constant first."""
    m = len(a)
    T = [[mp.mpf(1)], [mp.mpf(0), mp.mpf(1)]]
    for k in range(2, m):
        nxt = [mp.mpf(0)] + [2 * c for c in T[k - 1]]
        for i, c in enumerate(T[k - 2]):
            nxt[i] -= c
        T.append(nxt)
    p = [mp.mpf(0)] * m
    for k in range(m):
        for i, c in enumerate(T[k]):
            p[i] += a[k] * c
    return p


def cheb_expansion(f, terms, nodes):
    """The Chebyshev expansion of f cut after `terms` terms: taken from the
    interpolants at `nodes` and 2 `nodes` points, which must agree on the
    kept coefficients far below double precision (the interpolant's
    aliasing error)."""
    a = cheb_interp(f, nodes)[:terms]
    b = cheb_interp(f, 2 * nodes)[:terms]
    scale = max(abs(v) for v in b)
    diff = max(abs(x - y) for x, y in zip(a, b))
    if diff > scale * mp.mpf("1e-24"):
        sys.exit(f"Chebyshev expansion not converged: {mp.nstr(diff, 5)}")
    return b


def chebyshev_fit_power(f, degree, relative=False):
    """Polynomial of degree `degree` close to the best uniform approximation
    of f on [-1, 1], in power form, and its largest error on a fine grid
    (relative to |f| when `relative`): the interpolant at the Chebyshev
    points, or for relative error the least-squares fit weighted by 1/|f|
    at eight times as many Chebyshev points."""
    if not relative:
        p = cheb_to_power(cheb_interp(f, degree + 1))
    else:
        points = 8 * (degree + 1)
        nodes = [mp.cos(mp.pi * (k + mp.mpf(1) / 2) / points) for k in range(points)]
        A = mp.matrix(points, degree + 1)
        b = mp.matrix(points, 1)
        for i, t in enumerate(nodes):
            v = f(t)
            for j, Tj in enumerate(cheb_T(degree, t)):
                A[i, j] = Tj / v
            b[i] = 1
        sol, _ = mp.qr_solve(A, b)
        p = cheb_to_power([sol[j] for j in range(degree + 1)])
    grid = [mp.cos(mp.pi * (i + mp.mpf(1) / 2) / 997) for i in range(997)]
    worst = max(abs(mp.polyval(p[::-1], t) - f(t)) / (abs(f(t)) if relative else 1) for t in grid)
    return p, worst


# Kelvin functions.  K0(w) = sqrt(pi/(2w)) e^(-w) S(w); with w = x e^(i pi/4)
# S = 1 + r C - i r D (r = sqrt(2/pi)/x), and with w = x e^(-3i pi/4)
# S = 1 + s F - i s G (s = sqrt(2 pi)/x), since ker + i kei = K0(x e^(i pi/4))
# and (ber + kei/pi) + i (bei - ker/pi) = -(i/pi) K0(x e^(-3i pi/4)).

def kelvin_s(x, eighth_turns):
    w = x * mp.expjpi(mp.mpf(eighth_turns) / 4)
    if x >= 80:
        # Asymptotic series: its smallest term, about e^(-2x) (k near 2x), is
        # below the working precision of 60 digits.
        total, term, k = mp.mpc(1), mp.mpc(1), 1
        while abs(term) > mp.mpf(10) ** (-mp.mp.dps - 5):
            if k > 2 * x:
                raise ValueError("asymptotic series of K0 does not reach the precision")
            term = term * (-(2 * k - 1) ** 2) / (k * 8 * w)
            total += term
            k += 1
        return total
    return mp.besselk(0, w) * mp.sqrt(2 * w / mp.pi) * mp.exp(w)


def kelvin_f(x):
    return (mp.re(kelvin_s(x, -3)) - 1) * x / mp.sqrt(2 * mp.pi)


def kelvin_g(x):
    return -mp.im(kelvin_s(x, -3)) * x / mp.sqrt(2 * mp.pi)


def kelvin_c(x):
    return (mp.re(kelvin_s(x, 1)) - 1) * x / mp.sqrt(2 / mp.pi)


def kelvin_d(x):
    return -mp.im(kelvin_s(x, 1)) * x / mp.sqrt(2 / mp.pi)


def x_of_fourth(scale):
    """x = scale ((t + 1)/2)^(1/4) for t = 2 (x/scale)^4 - 1."""
    return lambda t: scale * mp.root((t + 1) / 2, 4)


def kelvin_tables():
    small5, small1 = x_of_fourth(5), x_of_fourth(1)
    ber = lambda x: mp.ber(0, x)
    bei = lambda x: mp.bei(0, x)
    ker = lambda x: mp.ker(0, x)
    kei = lambda x: mp.kei(0, x)
    quarter_pi = mp.pi / 4
    # name, function of t, terms, Chebyshev (True) or power form, comment
    rows = [
        ("kBerSmall", lambda t: ber(small5(t)), 8, True, "ber(x), |x| <= 5, t = 2 (x/5)^4 - 1"),
        ("kBeiSmall", lambda t: (lambda x: bei(x) / (x * x / 4))(small5(t)), 7, True,
         "bei(x)/(x^2/4), |x| <= 5, t = 2 (x/5)^4 - 1"),
        ("kKelvinF5", lambda t: kelvin_f(10 / (t + 1)), 24, False, "F(x), x > 5, t = 10/x - 1"),
        ("kKelvinG5", lambda t: kelvin_g(10 / (t + 1)), 24, False, "G(x), x > 5, t = 10/x - 1"),
        ("kKelvinC5", lambda t: kelvin_c(10 / (t + 1)), 18, False, "C(x), x > 5, t = 10/x - 1"),
        ("kKelvinD5", lambda t: kelvin_d(10 / (t + 1)), 17, False, "D(x), x > 5, t = 10/x - 1"),
        ("kBerUnit", lambda t: ber(small1(t)), 4, True, "ber(x), 0 < x <= 1, t = 2 x^4 - 1"),
        ("kBeiUnit", lambda t: (lambda x: bei(x) / (x * x / 4))(small1(t)), 4, True,
         "bei(x)/(x^2/4), 0 < x <= 1, t = 2 x^4 - 1"),
        ("kKerSmall", lambda t: (lambda x: ker(x) + mp.log(x) * ber(x) - quarter_pi * bei(x))(small1(t)), 5, True,
         "ker(x) + ln(x) ber(x) - (pi/4) bei(x), 0 < x <= 1, t = 2 x^4 - 1"),
        ("kKeiSmall",
         lambda t: (lambda x: (kei(x) + mp.log(x) * bei(x) + quarter_pi * ber(x)) / (x * x / 4))(small1(t)), 4, True,
         "(kei(x) + ln(x) bei(x) + (pi/4) ber(x))/(x^2/4), 0 < x <= 1, t = 2 x^4 - 1"),
        ("kKerMiddle", lambda t: (lambda x: mp.exp(11 * x / 16) * ker(x))(t + 2), 27, False,
         "e^(11x/16) ker(x), 1 < x <= 3, t = x - 2"),
        ("kKeiMiddle", lambda t: (lambda x: mp.exp(9 * x / 8) * kei(x))(t + 2), 22, False,
         "e^(9x/8) kei(x), 1 < x <= 3, t = x - 2"),
        ("kKelvinC3", lambda t: kelvin_c(6 / (t + 1)), 22, False, "C(x), x > 3, t = 6/x - 1"),
        ("kKelvinD3", lambda t: kelvin_d(6 / (t + 1)), 22, False, "D(x), x > 3, t = 6/x - 1"),
    ]
    out = []
    for name, f, terms, chebyshev, what in rows:
        a = cheb_expansion(f, terms, 64)
        if chebyshev:
            out.append(emit_array(name, f"{what}: Chebyshev coefficients a0 .. a{terms - 1}, a0 taken whole.", a))
        else:
            out.append(emit_array(name, f"{what}: the Chebyshev expansion cut after {terms} terms, rewritten\n"
                                        "in powers of t (constant first).", cheb_to_power(a)))
    return out


# Fresnel integrals: S and C by mpmath (pi t^2/2 convention), and the
# auxiliary functions f and g.

def fresnel_fg(x):
    s, c = mp.fresnels(x), mp.fresnelc(x)
    theta = mp.pi * x * x / 2
    half = mp.mpf(1) / 2
    f = (half - s) * mp.cos(theta) - (half - c) * mp.sin(theta)
    g = (half - c) * mp.cos(theta) + (half - s) * mp.sin(theta)
    return f, g


def fresnel_tables():
    small = x_of_fourth(3)
    large = lambda u: 3 / mp.root((u + 1) / 2, 4)  # u = 2 (3/x)^4 - 1
    rows = [
        ("kFresnelSSmall", lambda t: (lambda x: mp.fresnels(x) / x ** 3)(small(t)), 20,
         "S(x)/x^3, |x| <= 3, t = 2 (x/3)^4 - 1"),
        ("kFresnelCSmall", lambda t: (lambda x: mp.fresnelc(x) / x)(small(t)), 21,
         "C(x)/x, |x| <= 3, t = 2 (x/3)^4 - 1"),
        ("kFresnelFLarge", lambda u: (lambda x: x * fresnel_fg(x)[0])(large(u)), 14,
         "x f(x), |x| > 3, u = 2 (3/x)^4 - 1"),
        ("kFresnelGLarge", lambda u: (lambda x: x ** 3 * fresnel_fg(x)[1])(large(u)), 17,
         "x^3 g(x), |x| > 3, u = 2 (3/x)^4 - 1"),
    ]
    return [emit_array(name, f"{what}: the Chebyshev expansion cut after {terms} terms, rewritten\n"
                             "in powers of the variable (constant first).",
                       cheb_to_power(cheb_expansion(f, terms, 64)))
            for name, f, terms, what in rows]


# Exponential, sine and cosine integrals: polynomials of fixed degree fitted
# to double precision (Chebyshev interpolants, near the best uniform
# approximation), and [9/9] rational approximations of E1 at negative
# arguments in the forms its evaluation uses.

def e1_negative(x):
    return -mp.ei(-x)


def aux_fg(x):
    """Auxiliary functions of Si and Ci: f = Ci sin x - (Si - pi/2) cos x,
    g = -Ci cos x - (Si - pi/2) sin x."""
    ci, si = mp.ci(x), mp.si(x) - mp.pi / 2
    return ci * mp.sin(x) - si * mp.cos(x), -ci * mp.cos(x) - si * mp.sin(x)


def rational_fit(h, degree, points=120, passes=6):
    """[degree/degree] rational approximation of h on [-1, 1], numerator and
    denominator as Chebyshev coefficients (denominator's last 1): the
    Sanathanan-Koerner iteration of the linearised least-squares fit at
    `points` Chebyshev points, weighted for relative error."""
    nodes = [mp.cos(mp.pi * (k + mp.mpf(1) / 2) / points) for k in range(points)]
    hv = [h(s) for s in nodes]
    Ts = [cheb_T(degree, s) for s in nodes]
    weight = [abs(v) for v in hv]
    for _ in range(passes):
        A = mp.matrix(points, 2 * degree + 1)
        b = mp.matrix(points, 1)
        for i in range(points):
            for j in range(degree + 1):
                A[i, j] = Ts[i][j] / weight[i]
            for j in range(degree):
                A[i, degree + 1 + j] = -hv[i] * Ts[i][j] / weight[i]
            b[i] = hv[i] * Ts[i][degree] / weight[i]
        sol, _ = mp.qr_solve(A, b)
        num = [sol[j] for j in range(degree + 1)]
        den = [sol[degree + 1 + j] for j in range(degree)] + [mp.mpf(1)]
        weight = [abs(mp.fsum(c * t for c, t in zip(den, Ts[i])) * hv[i]) for i in range(points)]
    return num, den


def poly_times_linear(p, a, b):
    """p(x) (a x + b), power lists constant first."""
    out = [mp.mpf(0)] * (len(p) + 1)
    for i, c in enumerate(p):
        out[i] += b * c
        out[i + 1] += a * c
    return out


def poly_substitute(p, a, b):
    """p(a x + b)."""
    out = [mp.mpf(0)]
    for c in reversed(p):
        out = poly_times_linear(out, a, b)
        out[0] += c
    return out[: len(p)]


def to_continued_fraction(num, den):
    """num/den (power lists in x of equal degree n) as
    P_n + R_(n-1)/((P_(n-1) - x) + R_(n-2)/(... + R_0/(P_0 - x)))."""
    n = len(den) - 1
    P, R = [None] * (n + 1), [None] * n
    P[n] = num[n] / den[n]
    rest = [num[i] - P[n] * den[i] for i in range(n)]
    upper = den[:]
    for k in range(n - 1, -1, -1):
        R[k] = -rest[-1] / upper[-1]
        top = [R[k] * c for c in upper]  # R_k upper / rest = (P_k - x) + next / rest
        top = [top[i] + (rest[i - 1] if i >= 1 else 0) for i in range(len(top))]  # + x rest
        top.pop()
        P[k] = top[-1] / rest[-1]
        nxt = [top[i] - P[k] * rest[i] for i in range(len(top))]
        nxt.pop()
        upper, rest = rest, nxt
    return P, R


def continued_fraction_value(P, R, x):
    e = P[0] - x
    for k in range(4):
        e = R[2 * k + 1] / ((P[2 * k + 1] - x) + R[2 * k] / e) + (P[2 * k + 2] - x)
    return R[8] / e + P[9]


def e1_fraction_middle(lo, hi):
    """x e^x E1(x) on [lo, hi] as P9 + R8/(...)."""
    half = (mp.mpf(hi) - lo) / 2
    mid = mp.mpf(lo) + half
    h = lambda s: (lambda x: x * mp.exp(x) * e1_negative(x))(half * s + mid)
    num, den = rational_fit(h, 9)
    num = poly_substitute(cheb_to_power(num), 1 / half, -mid / half)
    den = poly_substitute(cheb_to_power(den), 1 / half, -mid / half)
    P, R = to_continued_fraction(num, den)
    xs = [lo + (hi - lo) * (mp.mpf(i) + 0.5) / 500 for i in range(500)]
    worst = max(abs(continued_fraction_value(P, R, x) / (x * mp.exp(x) * e1_negative(x)) - 1) for x in xs)
    return P, R, worst


def e1_fraction_tail():
    """x (1 - x e^x E1(x)) for x <= -24, fitted in s = -48/x - 1."""
    phi = lambda x: x * (1 - x * mp.exp(x) * e1_negative(x))
    num, den = rational_fit(lambda s: phi(-48 / (s + 1)), 9)

    def in_x(c):
        # p(s) x^9 with s = (-48 - x)/x.
        p = cheb_to_power(c)
        out = [mp.mpf(0)] * 10
        for k, pk in enumerate(p):
            q = [mp.mpf(1)]
            for _ in range(k):
                q = poly_times_linear(q, -1, -48)
            for i, qi in enumerate(q):
                out[i + 9 - k] += pk * qi
        return out

    P, R = to_continued_fraction(in_x(num), in_x(den))
    xs = [-24 / ((mp.mpf(i) + 0.5) / 500) ** 2 for i in range(500)]
    worst = max(abs((1 - continued_fraction_value(P, R, x) / x) / (x * mp.exp(x) * e1_negative(x)) - 1)
                for x in xs)
    return P, R, worst


# The zero of Ei, as the evaluation stores it (high and low part).
EI_ZERO_HI, EI_ZERO_LO = 0.3725074107813667, 1.3140183414386026e-17


def e1_series_near_zero():
    """(E1(x) + ln(-x/x0))/(x + x0) for -6 < x < 0, x0 the zero of Ei, as the
    ratio of two Chebyshev series in u = -x/3 - 1, stored as the tables A and
    B of the evaluation (A_k = coefficient of T_(9-k) halved, A_9 whole; B
    scaled so that B_0 = 3^9/256, the x^9 coefficient of the denominator
    -2)."""
    x0 = mp.findroot(mp.ei, mp.mpf("0.3725"))
    g = lambda u: (lambda x: (e1_negative(x) + mp.log(-x / x0)) / (x + x0))(-3 * (u + 1))
    num, den = rational_fit(g, 9)
    scale = (mp.mpf(19683) / 128) / den[9]
    num, den = [c * scale for c in num], [c * scale for c in den]
    A = [num[9 - k] / 2 for k in range(9)] + [num[0]]
    B = [den[9 - k] / 2 for k in range(9)] + [den[0]]

    def series(a, t):
        prev, cur = mp.mpf(0), a[0]
        values = [cur]
        for k in range(1, 10):
            prev, cur = cur, a[k] + t * cur - prev
            values.append(cur)
        return values[9] - values[7]

    worst = 0
    for i in range(500):
        x = -6 * (mp.mpf(i) + 0.5) / 500
        t = -2 * x / 3 - 2
        v = (x + x0) * series(A, t) / series(B, t) - mp.log(-x / x0)
        worst = max(worst, abs(v - e1_negative(x)) / max(abs(e1_negative(x)), mp.exp(-x)))
    return A, B, worst


def exp_integral_tables():
    out, errors = [], []

    def poly(name, f, degree, what, relative=True):
        p, err = chebyshev_fit_power(f, degree, relative)
        errors.append((name, err))
        how = ("least squares weighted for relative error, max relative error" if relative
               else "Chebyshev interpolant, max error")
        out.append(emit_array(name, f"{what}: degree {degree}, power coefficients constant first\n"
                                    f"({how} {mp.nstr(err, 3)} before rounding).", p))

    poly("kE1Unit", lambda d: (lambda x: mp.e1(x) + mp.log(x))((d + 1) / 2), 12, "E1(x) + ln x, 0 < x <= 1, d = 2x - 1")
    poly("kE1OneTwo", lambda e: mp.e1((e + 3) / 2), 21, "E1(x), 1 < x <= 2, e = 2x - 3")
    poly("kE1TwoFour", lambda e: mp.e1(e + 3), 21, "E1(x), 2 < x <= 4, e = x - 3")
    poly("kE1Large", lambda t: (lambda x: x * mp.exp(x) * mp.e1(x))(mp.mpf(14.5) / (t + 1) - mp.mpf(3.25)), 17,
         "x e^x E1(x), x > 4, t = 14.5/(x + 3.25) - 1")
    poly("kCiSmall", lambda t: (lambda x: mp.ci(x) - mp.log(x))(mp.sqrt(128 * (t + 1))), 21,
         "Ci(x) - ln x, 0 < x <= 16, t = x^2/128 - 1", relative=False)
    poly("kSiSmall", lambda t: (lambda x: mp.si(x) / x)(mp.sqrt(128 * (t + 1))), 20,
         "Si(x)/x, |x| <= 16, t = x^2/128 - 1")
    poly("kSiCiF", lambda t: (lambda x: x * aux_fg(x)[0])(mp.sqrt(512 / (t + 1))), 13,
         "x f(x) of Si and Ci, x > 16, t = 512/x^2 - 1")
    poly("kSiCiG", lambda t: (lambda x: x * x * aux_fg(x)[1])(mp.sqrt(512 / (t + 1))), 15,
         "x^2 g(x) of Si and Ci, x > 16, t = 512/x^2 - 1")
    for name, err in errors:
        print(f"{name}: fit error {mp.nstr(err, 3)}", file=sys.stderr)
        if err > mp.mpf("2e-16"):
            sys.exit(f"fit {name} not accurate enough: {mp.nstr(err, 5)}")

    A, B, err = e1_series_near_zero()
    errors.append(("A/B", err))
    out.append(emit_array("kE1NegA", "E1 for -6 < x < 0: numerator series A_0 .. A_9 of the [9/9] rational\n"
                                     "(E1(x) + ln(-x/x0))/(x + x0) in u = -x/3 - 1 (linearised least squares,\n"
                                     f"relative weights; error {mp.nstr(err, 3)} of max(|E1|, e^-x)).", A))
    out.append(emit_array("kE1NegB", "Denominator series B_0 .. B_9 (B_0 = 3^9/256).", B))
    for lo, hi, tag in ((-12, -6, "Six"), (-24, -12, "Twelve")):
        P, R, err = e1_fraction_middle(lo, hi)
        errors.append((tag, err))
        out.append(emit_array(f"kE1NegP{tag}", f"E1 for {lo} < x <= {hi}: x e^x E1(x) = P9 + R8/((P8 - x) + R7/(... + R0/(P0 - x))),\n"
                                               f"a [9/9] rational fit (relative error {mp.nstr(err, 3)}); P0 .. P9.", P))
        out.append(emit_array(f"kE1NegR{tag}", "R0 .. R8.", R))
    P, R, err = e1_fraction_tail()
    errors.append(("Tail", err))
    out.append(emit_array("kE1NegPTail", "E1 for x <= -24: x (1 - x e^x E1(x)) = P9 + R8/(...), a [9/9] rational\n"
                                         f"fit in 1/x (relative error of E1 {mp.nstr(err, 3)}); P0 .. P9.", P))
    out.append(emit_array("kE1NegRTail", "R0 .. R8.", R))
    for name, err in errors[-4:]:
        print(f"{name}: fit error {mp.nstr(err, 3)}", file=sys.stderr)
        if err > mp.mpf("1e-17"):
            sys.exit(f"fit {name} not accurate enough: {mp.nstr(err, 5)}")
    return out


# ===========================================================================
# Uniform asymptotic expansions of the Bessel functions for large order: the
# Debye polynomials u_k, the coefficients lambda_s and mu_s, the series of
# zeta/w2 in w2 = 1 - (z/nu)^2 and the Taylor coefficients in w2 of the
# coefficient functions A_s and B_s of the Airy-type expansion about the
# turning point.  Everything is exact rational arithmetic except the one
# factor 2^(-2/3) of zeta and 2^(1/3) of B_s, applied in mpmath at the end.

def debye_polynomials(count):
    """u_0 .. u_(count-1), each a dict power of t -> Fraction, from
    u_(k+1)(t) = t^2 (1 - t^2) u_k'(t) / 2 + (1/8) int_0^t (1 - 5 s^2) u_k(s) ds."""
    polys = [{0: Fraction(1)}]
    for _ in range(1, count):
        u = polys[-1]
        nxt = {}
        for p, c in u.items():
            if p > 0:
                d = c * p  # t^(p-1) from the derivative, times t^2 (1 - t^2) / 2
                nxt[p + 1] = nxt.get(p + 1, 0) + d / 2
                nxt[p + 3] = nxt.get(p + 3, 0) - d / 2
            nxt[p + 1] = nxt.get(p + 1, 0) + c / (8 * (p + 1))
            nxt[p + 3] = nxt.get(p + 3, 0) - 5 * c / (8 * (p + 3))
        polys.append({p: c for p, c in nxt.items() if c != 0})
    return polys


def debye_table(count=15):
    """Coefficients of u_0 .. u_(count-1): u_k(t) = t^k P_k(t^2), from the
    coefficient of t^(3k) down to that of t^k."""
    out = []
    for k, u in enumerate(debye_polynomials(count)):
        out += [u.get(p, Fraction(0)) for p in range(3 * k, k - 1, -2)]
    return out


def lambda_mu(count=14):
    lam, mu = [], []
    for s in range(count):
        num = Fraction(1)
        for f in range(2 * s + 1, 6 * s, 2):
            num *= f
        l = num / (math.factorial(s) * Fraction(144) ** s)
        lam.append(l)
        mu.append(Fraction(1) if s == 0 else -Fraction(6 * s + 1, 6 * s - 1) * l)
    return lam, mu


def _g_series(order):
    """G(x) = 1 + sum_{k>=1} 3 x^k/(2k+3): (2/3) zeta^(3/2) = (w^3/3) G(w2)."""
    return [Fraction(1)] + [Fraction(3, 2 * k + 3) for k in range(1, order + 1)]


def series_pow(a, e, order):
    """a^e for a series with a[0] == 1 and a rational e (by (a^e)' a = e a' a^e)."""
    assert a[0] == 1
    a = list(a) + [Fraction(0)] * max(0, order + 1 - len(a))
    out = [Fraction(0)] * (order + 1)
    out[0] = Fraction(1)
    for n in range(1, order + 1):
        s = Fraction(0)
        for k in range(1, n + 1):
            s += (e * k - (n - k)) * a[k] * out[n - k]
        out[n] = s / n
    return out


def gama_table(count=30):
    """Coefficients of zeta/w2 in powers of w2: 2^(-2/3) G(w2)^(2/3)."""
    g23 = series_pow(_g_series(count), Fraction(2, 3), count - 1)
    c = mp.mpf(2) ** (mp.mpf(-2) / 3)
    return [c * mp.mpf(v.numerator) / v.denominator for v in g23[:count]]


def _laurent_add(acc, shift, coeffs, factor):
    """acc[power] += factor * coeffs[i] at power shift + i."""
    for i, c in enumerate(coeffs):
        if c != 0:
            acc[shift + i] = acc.get(shift + i, 0) + factor * c


def _coefficient_function(kind, s, count, polys, lam, mu):
    """Power series (count terms) in x = w2 of A_s (kind 'a') or of
    B_s / (-2^(1/3)) (kind 'b'), as Fractions.

    With t = x^(-1/2): zeta^(-3/2) = 2 x^(-3/2) / G(x), zeta^(-1/2) =
    2^(1/3) x^(-1/2) G(x)^(-1/3), u_k(t) = x^(-k/2) P_k(1/x); every term is
    an integer power of x times a series, and the negative powers cancel."""
    top = 2 * s if kind == "a" else 2 * s + 1
    coef = mu if kind == "a" else lam
    order = count + 3 * top + 4
    g = _g_series(order)
    acc = {}
    for j in range(top + 1):
        k = top - j
        base = series_pow(g, Fraction(-j) if kind == "a" else Fraction(-3 * j - 1, 3), order)
        base = [v * 2 ** j for v in base]
        # x-power of zeta^(-3j/2) [zeta^(-1/2)] t^k: -3j/2 [-1/2] - k/2
        half = -3 * j - k - (1 if kind == "b" else 0)
        assert half % 2 == 0
        for p, c in polys[k].items():  # t^p = x^(-p/2), p = k, k + 2, ..., 3k
            _laurent_add(acc, (-3 * j - (1 if kind == "b" else 0) - p) // 2, base, coef[j] * c)
    for p in sorted(acc):
        if p < 0:
            assert acc[p] == 0, (kind, s, p, acc[p])
    return [acc.get(p, Fraction(0)) for p in range(count)]


def _direct_coefficient_function(kind, s, x, polys, lam, mu):
    """A_s or B_s at real x = w2 in (0, 1) from the defining sums (mpmath)."""
    w = mp.sqrt(x)
    zeta = (mp.mpf(3) / 2 * (mp.atanh(w) - w)) ** (mp.mpf(2) / 3)
    t = 1 / w
    u = lambda k: sum(mp.mpf(c.numerator) / c.denominator * t ** p for p, c in polys[k].items())
    if kind == "a":
        return sum(mp.mpf(mu[j].numerator) / mu[j].denominator * zeta ** (-mp.mpf(3) * j / 2) * u(2 * s - j)
                   for j in range(2 * s + 1))
    return -zeta ** (-mp.mpf(1) / 2) * sum(
        mp.mpf(lam[j].numerator) / lam[j].denominator * zeta ** (-mp.mpf(3) * j / 2) * u(2 * s + 1 - j)
        for j in range(2 * s + 2))


def bessel_uniform_tables():
    polys = debye_polynomials(15)
    lam, mu = lambda_mu(14)
    alfa, beta = [], []
    root = mp.mpf(2) ** (mp.mpf(1) / 3)
    with mp.workdps(80):
        for kind, blocks, out in (("a", range(1, 7), alfa), ("b", range(0, 7), beta)):
            for s in blocks:
                series = _coefficient_function(kind, s, 30, polys, lam, mu)
                vals = [mp.mpf(v.numerator) / v.denominator for v in series]
                if kind == "b":
                    vals = [-root * v for v in vals]
                # Check against the defining sums away from the turning point
                # (the series converges for |w2| < 1; at w2 = 0.1 the 30 terms
                # leave a remainder far below the value).
                x = mp.mpf("0.1")
                direct = _direct_coefficient_function(kind, s, x, polys, lam, mu)
                summed = sum(v * x ** k for k, v in enumerate(vals))
                err = abs(summed - direct) / abs(direct)
                if err > mp.mpf("1e-25"):
                    sys.exit(f"coefficient function {kind}{s}: series and direct sum differ by {mp.nstr(err, 5)}")
                out.extend(vals)
    return [
        emit_array("kDebyeCoefficients",
                   "Coefficients of the Debye polynomials u_0 .. u_14, u_k(t) = t^k P_k(t^2):\n"
                   "polynomial k at positions k(k+1)/2 .. k(k+1)/2 + k (0-based), from the\n"
                   "coefficient of t^(3k) down to that of t^k (exact rational recurrence).",
                   debye_table(15)),
        emit_array("kAiryZetaSeries",
                   "zeta/w2 in powers of w2 = 1 - (z/nu)^2, (2/3) zeta^(3/2) = atanh(w) - w:\n"
                   "2^(-2/3) G(w2)^(2/3), G(x) = 1 + sum 3 x^k/(2k+3); coefficients of w2^0 .. w2^29.",
                   gama_table(30)),
        emit_array("kAiryLambda",
                   "lambda_0 .. lambda_13: (2s+1)(2s+3)...(6s-1) / (s! 144^s).", lam),
        emit_array("kAiryMu", "mu_0 .. mu_13: -((6s+1)/(6s-1)) lambda_s.", mu),
        emit_array("kAiryAlfa",
                   "Taylor coefficients in w2 about the turning point of A_s(zeta) =\n"
                   "sum_{j=0}^{2s} mu_j zeta^(-3j/2) u_(2s-j)(1/w), s = 1 .. 6, 30 per block\n"
                   "(exact rational series, rounded once).",
                   alfa),
        emit_array("kAiryBeta",
                   "Taylor coefficients in w2 about the turning point of B_s(zeta) =\n"
                   "-zeta^(-1/2) sum_{j=0}^{2s+1} lambda_j zeta^(-3j/2) u_(2s+1-j)(1/w),\n"
                   "s = 0 .. 6, 30 per block (exact rational series times 2^(1/3), rounded once).",
                   beta),
    ]


SPECIAL_INTEGRAL_HEADERS = {
    "exp_integrals": ("exp_integral_tables.h",
                      "Polynomial and rational coefficients of the exponential, sine and cosine\n"
                      "// integrals, fitted at high precision and rounded once to the nearest double.",
                      exp_integral_tables),
    "kelvin": ("kelvin_tables.h",
               "Chebyshev and power coefficients of the Kelvin functions of order 0, each\n"
               "// the Chebyshev expansion of its function cut after its terms, rounded once.",
               kelvin_tables),
    "fresnel": ("fresnel_tables.h",
                "Power coefficients of the Fresnel integrals, each the Chebyshev expansion\n"
                "// of its function cut after its terms, rewritten in powers and rounded once.",
                fresnel_tables),
    "bessel_uniform": ("bessel_uniform_tables.h",
                       "Coefficients of the uniform asymptotic expansions of the Bessel functions\n"
                       "// for large order (Debye and Airy type), each rounded once to the nearest double.",
                       bessel_uniform_tables),
}


def special_integral_header(family):
    file_name, what, build = SPECIAL_INTEGRAL_HEADERS[family]
    lines = [
        "// Generated by tools/gen_function_coefficients.py (mpmath); do not edit.",
        "// " + what,
        "#pragma once",
        "",
        "#include <array>",
        "",
        "namespace qel::tables {",
        "",
        "\n\n".join(build()),
        "",
        "}  // namespace qel::tables",
        "",
    ]
    return file_name, "\n".join(lines)


def special_integral_main(family, write):
    file_name, text = special_integral_header(family)
    if write is None:
        sys.stdout.write(text)
        return
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "specfun", file_name) if write == "default" else write
    with open(target, "w") as fh:
        fh.write(text)
    print(f"wrote {os.path.normpath(target)}", file=sys.stderr)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    committed = os.path.join(here, "..", "specfun", "gamma_tables.h")
    parser = argparse.ArgumentParser(
        description="Coefficient tables of the special functions (mpmath), one header per --family. "
        "Prints the header on standard output unless --write is given.")
    parser.add_argument("--write", nargs="?", const=committed, metavar="PATH",
                        help="write the header to PATH (default: the committed header of the family)")
    parser.add_argument("--family", default="gamma",
                        choices=["gamma", "bessel"] + sorted(SPECIAL_INTEGRAL_HEADERS),
                        help="which header (default gamma)")
    args = parser.parse_args()
    if args.family == "bessel":
        write_bessel(args.write, committed)
        return
    if args.family in SPECIAL_INTEGRAL_HEADERS:
        special_integral_main(args.family, None if args.write is None else
                              ("default" if args.write == committed else args.write))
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
        "#pragma once",
        "",
        "#include <array>",
        "",
        "namespace qel::tables {",
        "",
        "\n\n".join(tables),
        "",
        "}  // namespace qel::tables",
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
