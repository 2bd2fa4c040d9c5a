#!/usr/bin/python3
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
  basicstats/tests/landau_reference.h  density, distribution, moment and
                                       derivative values.

Usage: /usr/bin/python3 tools/gen_landau_reference.py [--quantiles-only|--functions-only]
"""
import multiprocessing
import os
import sys

import mpmath as mp

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def _segments(x, lo_limit):
    x = mp.mpf(x)
    if x > 5:
        top = mp.mpf(80) / x if x > 80 / 60 else 60
        top = min(top, 60)
        return mp.linspace(0, top, 41)
    return mp.linspace(0, lo_limit, int(lo_limit) + 1)


def _laplace(x, weight, dps, top):
    with mp.workdps(dps):
        x = mp.mpf(x)

        def f(t):
            if t == 0:
                return weight(t, x)
            return mp.exp(-t * mp.log(t) - x * t) * weight(t, x)

        return mp.quad(f, _segments(x, top)) / mp.pi


def upper_tail(x, dps=50):
    top = 60 if x >= 0 else 200
    return _laplace(x, lambda t, _: mp.pi if t == 0 else mp.sinpi(t) / t, dps, top)


def density(x):
    top = 60 if x >= 0 else 200
    return _laplace(x, lambda t, _: 0 if t == 0 else mp.sinpi(t), 50, top)


def density_derivative(x):
    top = 60 if x >= 0 else 200
    return -_laplace(x, lambda t, _: 0 if t == 0 else t * mp.sinpi(t), 50, top)


A = mp.mpf(-5)


def _partial_integrals(x):
    """(Phi(x), int_-inf^x l phi, int_-inf^x l^2 phi)."""
    with mp.workdps(60):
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
                  '#ifndef QEL_BASICSTATS_LANDAU_QUANTILES_H\n#define QEL_BASICSTATS_LANDAU_QUANTILES_H\n\n'
                  'namespace qel {\n\ninline constexpr double kLandauQuantiles[977] = {\n')
        for i in range(0, len(ks), 6):
            out.write('    ' + ', '.join(rows[k] for k in ks[i:i + 6]) + ',\n')
        out.write('};\n\n}  // namespace qel\n\n#endif\n')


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


def _value(item):
    name, x = item
    return name, x, mp.nstr(FUNCS[name](x), 17)


def write_functions(pool):
    items = [(name, x) for name, xs in POINTS.items() for x in xs]
    values = pool.map(_value, items)
    path = os.path.join(ROOT, 'basicstats', 'tests', 'landau_reference.h')
    with open(path, 'w') as out:
        out.write('// Generated by tools/gen_landau_reference.py: the standard Landau density,\n'
                  '// distribution function, partial moments and density derivative from\n'
                  '// mpmath integrals of the Laplace forms.\n'
                  '#ifndef QEL_BASICSTATS_TESTS_LANDAU_REFERENCE_H\n#define QEL_BASICSTATS_TESTS_LANDAU_REFERENCE_H\n\n'
                  'namespace landau_reference {\n\nstruct Point {\n  double x;\n  double value;\n};\n')
        for name in POINTS:
            out.write('\ninline constexpr Point k%s[] = {\n' % ''.join(w.capitalize() for w in name.split('_')))
            for n, x, v in values:
                if n == name:
                    out.write('    {%r, %s},\n' % (x, v))
            out.write('};\n')
        out.write('\n}  // namespace landau_reference\n\n#endif\n')


def main():
    with multiprocessing.Pool(3) as pool:
        if '--functions-only' not in sys.argv:
            write_quantiles(pool)
        if '--quantiles-only' not in sys.argv:
            write_functions(pool)


if __name__ == '__main__':
    main()
