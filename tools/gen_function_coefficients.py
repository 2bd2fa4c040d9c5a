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
        description="Coefficient tables of the gamma family (mpmath). "
        "Prints the header on standard output unless --write is given.")
    parser.add_argument("--write", nargs="?", const=committed, metavar="PATH",
                        help="write the header to PATH (default: the committed specfun/gamma_tables.h)")
    args = parser.parse_args()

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


if __name__ == "__main__":
    main()
