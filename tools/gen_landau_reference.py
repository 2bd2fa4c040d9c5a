#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Landau distribution references from mpmath integrals.

The standard Landau density and its upper tail have the Laplace forms

    phi(x)     = (1/pi) int_0^inf t^-t e^-xt sin(pi t) dt
    1 - Phi(x) = (1/pi) int_0^inf t^-t e^-xt sin(pi t) / t dt
    phi'(x)    = -(1/pi) int_0^inf t^-t e^-xt t sin(pi t) dt

and the partial moments follow by integrating the upper tail in x:
    int_a^x Phi      = (x - a) - (1/pi) int t^-t sin(pi t) (e^-at - e^-xt) / t^2 dt
    int_a^x l Phi(l) = (x^2 - a^2)/2 - (1/pi) int t^-t sin(pi t) K(t) / t dt,
        K(t) = (a/t + 1/t^2) e^-at - (x/t + 1/t^2) e^-xt,
    int_-inf^x l phi   = x Phi(x) - int_-inf^x Phi,
    int_-inf^x l^2 phi = x^2 Phi(x) - 2 int_-inf^x l Phi(l),
with a = -5 (Phi(-5) is about 3e-25, and the part below a is negligible).

Writes
  basicstats/landau_quantiles.h        the quantiles at k/1000, k = 6..982,
                                       to seven significant digits;
  basicstats/tests/landau_reference.h
                                       density, distribution, moment and
                                       derivative values, each computed at
                                       two precisions through the generator
                                       core (tools/reference_core.py).
The accuracy table measures the error relative to the value, except for
the distribution function, whose rational forms hold an absolute error of
3e-8 where that exceeds their relative one: there the scale is
max(|value|, 0.1) (central forms, relative bound 3e-7) and max(|value|,
3e-4) below -4.5 (asymptotic forms, relative bound 1e-4).

Usage: /usr/bin/python3 tools/gen_landau_reference.py [--quantiles-only|--functions-only]
"""
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mpmath as mp  # noqa: E402

from reference_core import ROOT, Family, fn, generate  # noqa: E402

BITS = (128, 192)  # the two precisions of the accuracy table
AGREE = 100


def _segments(x, lo_limit):
    x = mp.mpf(x)
    if x > 5:
        top = mp.mpf(80) / x if x > 80 / 60 else 60
        top = min(top, 60)
        return mp.linspace(0, top, 41)
    return mp.linspace(0, lo_limit, int(lo_limit) + 1)


def _laplace(x, weight, dps, top):
    with (mp.workdps(dps) if dps is not None else mp.workprec(mp.mp.prec)):
        x = mp.mpf(x)

        def f(t):
            if t == 0:
                return weight(t, x)
            return mp.exp(-t * mp.log(t) - x * t) * weight(t, x)

        return mp.quad(f, _segments(x, top)) / mp.pi


def upper_tail(x, dps=None):
    """1 - Phi(x) at `dps` digits (default: the working precision)."""
    top = 60 if x >= 0 else 200
    return _laplace(x, lambda t, _: mp.pi if t == 0 else mp.sinpi(t) / t, dps, top)


def density(x):
    top = 60 if x >= 0 else 200
    return _laplace(x, lambda t, _: 0 if t == 0 else mp.sinpi(t), None, top)


def density_derivative(x):
    top = 60 if x >= 0 else 200
    return -_laplace(x, lambda t, _: 0 if t == 0 else t * mp.sinpi(t), None, top)


A = mp.mpf(-5)


def _partial_integrals(x):
    """(Phi(x), int_-inf^x l phi, int_-inf^x l^2 phi), with 32 bits above
    the working precision."""
    with mp.workprec(mp.mp.prec + 32):
        x = mp.mpf(x)
        a = A
        top = 260

        big = max(abs(a), abs(x))

        # (e^-at - e^-xt)/t and K(t) t lose every digit to cancellation
        # near t = 0: there they come from their Taylor series.
        def d1(t):
            if t * big < 1:
                return mp.fsum((-1)**n * t**(n - 1) * (a**n - x**n) / mp.factorial(n) for n in range(1, 120))
            return (mp.exp(-a * t) - mp.exp(-x * t)) / t

        def k2(t):
            if t * big < 1:
                return mp.fsum((1 - n) * (-1)**n * t**(n - 2) * (a**n - x**n) / mp.factorial(n)
                               for n in range(2, 120))
            return (a / t + 1 / t**2) * mp.exp(-a * t) - (x / t + 1 / t**2) * mp.exp(-x * t)

        def g1(t):
            if t == 0:
                return mp.pi * (x - a)
            return mp.exp(-t * mp.log(t)) * mp.sinpi(t) / t * d1(t)

        def g2(t):
            if t == 0:
                return mp.pi * (x * x - a * a) / 2
            return mp.exp(-t * mp.log(t)) * mp.sinpi(t) / t * k2(t)

        seg = mp.linspace(0, top, top + 1)
        int_phi = (x - a) - mp.quad(g1, seg) / mp.pi
        int_lphi = (x * x - a * a) / 2 - mp.quad(g2, seg) / mp.pi
        cdf = 1 - upper_tail(x)
        m1 = x * cdf - int_phi
        m2 = x * x * cdf - 2 * int_lphi
        return cdf, m1, m2


def first_moment(x):
    cdf, m1, _ = _partial_integrals(x)
    return m1 / cdf


def second_moment(x):
    cdf, _, m2 = _partial_integrals(x)
    return m2 / cdf


def quantile(args):
    k, guess = args
    with mp.workdps(30):
        p = mp.mpf(k) / 1000
        root = mp.findroot(lambda x: 1 - upper_tail(x, 30) - p, (mp.mpf(guess), mp.mpf(guess) * 1.0001 + 0.0001),
                           tol=mp.mpf(10)**-18, verify=False)
        assert abs(1 - upper_tail(root, 30) - p) < mp.mpf(10)**-14
        return k, mp.nstr(root, 7, strip_zeros=True)


def _grid_value(x):
    return x, float(1 - upper_tail(x, 20))


def _guesses(pool, ks):
    # Starting values by linear interpolation in a grid of the distribution
    # function from -2.5 to 62.
    xs = [-2.5 + 0.025 * i for i in range(160)] + [1.5 + 0.1 * i for i in range(100)] + \
         [11.5 + 0.5 * i for i in range(102)]
    grid = sorted(pool.map(_grid_value, xs))
    out = {}
    for k in ks:
        p = k / 1000
        for (x0, f0), (x1, f1) in zip(grid, grid[1:]):
            if f0 <= p <= f1:
                out[k] = x0 + (p - f0) * (x1 - x0) / (f1 - f0)
                break
    return out


def write_quantiles(pool):
    ks = list(range(6, 983))
    guesses = _guesses(pool, ks)
    rows = dict(pool.map(quantile, [(k, guesses[k]) for k in ks]))
    path = os.path.join(ROOT, 'basicstats', 'landau_quantiles.h')
    with open(path, 'w') as out:
        out.write('// Generated by tools/gen_landau_reference.py: the quantiles of the standard\n'
                  '// Landau distribution at the probabilities k/1000, k = 6..982, to seven\n'
                  '// significant digits (the first entry is k = 6).\n'
                  '#pragma once\n\n'
                  'namespace qel {\n\ninline constexpr double kLandauQuantiles[977] = {\n')
        for i in range(0, len(ks), 6):
            out.write('    ' + ', '.join(rows[k] for k in ks[i:i + 6]) + ',\n')
        out.write('};\n\n}  // namespace qel\n')


POINTS = {
    'distribution': [-5.0, -4.0, -3.0, -2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.5, 4.0, 8.0, 12.0, 30.0, 50.0, 120.0,
                     300.0, 1000.0],
    'density': [-5.0, -4.0, -3.0, -2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 3.0, 5.0, 8.0, 12.0, 30.0, 50.0, 120.0, 300.0,
                1000.0],
    'derivative': [-4.0, -3.0, -2.6, -2.0, -1.75, -1.5, -1.25, 0.0, 0.5, 2.0, 5.0, 10.0, 15.0, 30.0, 50.0, 120.0,
                   300.0, 1000.0],
    'first_moment': [-4.0, -3.0, -2.0, -1.0, 0.0, 2.0, 5.0, 10.0, 20.0, 40.0, 100.0, 200.0, 500.0],
    'second_moment': [-4.0, -3.0, -2.0, -1.0, 0.0, 2.0, 3.5, 5.0, 20.0, 50.0, 100.0, 200.0, 500.0],
}
FUNCS = {'distribution': lambda x: 1 - upper_tail(x), 'density': density, 'derivative': density_derivative,
         'first_moment': first_moment, 'second_moment': second_moment}


def extra_bits(x):
    """The bits that the integrals lose left of 0: the integrand reaches
    about exp(e^(-x-1)) while the left tail falls like exp(-e^(-x-1))."""
    return 16 + (int(2.9 * mp.exp(-x - 1)) if x < 0 else 0)


def _value(item):
    """A function at the precision `prec` of the table, computed with the
    bits that its integrals lose added."""
    name, x, prec = item
    with mp.workprec(prec + extra_bits(x)):
        return (name, x, prec), FUNCS[name](mp.mpf(x))


VALUES = {}


def _lookup(name):
    """The value computed beforehand (in parallel) at the working precision."""
    return lambda x: VALUES[(name, float(x), mp.mp.prec)]


def _distribution_scale(args, value, region):
    """max(|value|, 0.1) on the rational forms, max(|value|, 3e-4) below
    -4.5: the absolute error 3e-8 that the test allows there, over the
    relative bound of each region."""
    return max(abs(float(value)), 0.1 if region == "central" else 3e-4)


def _left(x):
    return "far_left" if x < -4.5 else "central"


def _listed(name):
    return lambda rng: POINTS[name]


FAMILY = Family(BITS, AGREE, lambda label: label, False, [
    fn("landau_distribution", _listed("distribution"), _left, _lookup("distribution"), _distribution_scale),
    fn("landau_density", _listed("density"), _left, _lookup("density")),
    fn("landau_derivative", _listed("derivative"), lambda x: "all", _lookup("derivative")),
    fn("landau_first_moment", _listed("first_moment"), lambda x: "all", _lookup("first_moment")),
    fn("landau_second_moment", _listed("second_moment"), lambda x: "all", _lookup("second_moment")),
])


def write_functions(pool):
    items = [(name, x, prec) for name, xs in POINTS.items() for x in xs for prec in BITS]
    VALUES.update(dict(pool.map(_value, items)))
    generate(FAMILY, "landau", os.path.join("basicstats", "tests", "landau_reference.h"), [
        "Reference values of the standard Landau distribution function, density,",
        "density derivative and partial moments, from mpmath integrals of the Laplace",
        "forms at %d and %d bits.  Generated by tools/gen_landau_reference.py; do not" % BITS,
        "edit by hand."])


def main():
    with multiprocessing.Pool(3) as pool:
        if '--functions-only' not in sys.argv:
            write_quantiles(pool)
        if '--quantiles-only' not in sys.argv:
            write_functions(pool)


if __name__ == '__main__':
    main()
