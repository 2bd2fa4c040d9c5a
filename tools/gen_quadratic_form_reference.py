#!/usr/bin/python3
# Needs python3-mpmath, python3-numpy and python3-scipy (scripts/deps.sh
# --generators); run with /usr/bin/python3.
"""Reference values for the distribution of quadratic forms in Normal
variables and the moments of quadratic forms and of their ratios.

  P(sum w_j u_j^2 < c): Imhof's integral evaluated with mpmath at 40 digits,
  the range split at powers of two so that the oscillating tail is followed
  (checked against the chi-square distribution of scipy where every weight
  is equal).

  Cumulants and raw moments of x'Ax, x ~ N(mu, Sigma): the cumulants
  2^(r-1) (r-1)! (tr((A Sigma)^r) + r mu'A(Sigma A)^(r-1) mu) formed with
  numpy, the raw moments from them by the recursion
  m_r = sum_j C(r-1, j-1) k_j m_(r-j) in exact rational arithmetic.

  Moments of ratios E[num(x) (x'Ax / x'Bx)^p]: where x'Bx reduces to z'z
  for a standard Normal z and A, C are diagonal in z, the ratio is a
  linear form in a Dirichlet(1/2, ..., 1/2) vector independent of z'z, and
  the moments are sums of Dirichlet moments, in exact arithmetic; with a
  singular B the chi-square ratio of the null direction is added; with a
  mean (n = 2) the expectation is taken in polar coordinates by mpmath.

Usage: gen_quadratic_form_reference.py [chisq|moments|ratios ...]; with no
argument every table.  Writes basicstats/tests/quadratic_form_reference.h
(chisq), basicstats/tests/quadratic_form_moments_reference.h (moments) and
basicstats/tests/quadratic_form_ratio_reference.h (ratios).
"""
from fractions import Fraction
from math import comb, factorial
import sys

import mpmath as mp
import numpy as np
from scipy import stats

mp.mp.dps = 40


def imhof(w, c):
    w = [mp.mpf(x) for x in w]
    c = mp.mpf(c)

    def f(u):
        if u == 0:
            return (sum(w) - c) / 2
        theta = sum(mp.atan(x * u) for x in w) / 2 - c * u / 2
        rho = mp.fprod((1 + (x * u) ** 2) ** mp.mpf(0.25) for x in w)
        return mp.sin(theta) / (u * rho)

    scale = 1 / max(abs(x) for x in w)
    points = [mp.mpf(0)] + [scale * mp.mpf(2) ** k for k in range(-8, 60)] + [mp.inf]
    return mp.mpf(0.5) - mp.quad(f, points) / mp.pi


# (rlam, d, c): the weights are rlam_j - d.
CHISQ_CASES = [
    ([1.0, 2.0, 3.0], 0.0, 5.0),
    ([0.5, 1.5], 0.0, 1.0),
    ([0.3, 0.7, 1.2, 2.0], 0.5, 0.4),
    ([-2.0, -1.0, 0.5, 1.5, 3.0], 0.0, 1.0),
    ([-2.0, -1.0, 0.5, 1.5, 3.0], 0.0, 0.0),
    ([-2.0, -1.0, 0.5, 1.5, 3.0], 0.0, -2.5),
    ([-3.0, -1.2, 0.4, 2.2], 0.0, -0.7),
    ([-3.0, -1.2, 0.4], 0.0, 0.0),
    ([-3.0, -1.2, -0.4], 0.0, -4.0),
    ([0.2, 0.5, 0.9, 1.4, 2.0, 2.7, 3.5, 4.4], 0.0, 12.0),
    ([0.2, 0.5, 0.9, 1.4, 2.0, 2.7, 3.5, 4.4], 1.0, 2.0),
    ([0.2, 0.5, 0.9, 1.4, 2.0, 2.7, 3.5, 4.4], 1.0, -1.5),
    ([4.0, 1.0, 2.5, 0.6, 1.6, 3.2], 0.0, 8.0),
]

# Cases with weights within 1 percent of each other.
CLOSE_CASES = [
    ([1.0, 1.005, 2.0], 0.0, 3.0),
    ([1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0], 0.0, 6.0),
]


def ladder(count, first, step):
    return [first + step * i for i in range(count)]


# Many weights: Imhof's integral by the non-adaptive rule (61) and Pan's
# procedure (60) under the default method.
MANY_CASES = [
    (ladder(61, 0.1, 0.05), 0.0, 100.0),
    (ladder(60, 0.1, 0.05), 0.0, 100.0),
    (ladder(30, -0.75, 0.05), 0.0, 1.0),
]


def chisq_rows(cases):
    rows = []
    for rlam, d, c in cases:
        w = [x - d for x in rlam if x - d != 0.0]
        p = imhof(w, c)
        if len(set(w)) == 1:
            ref = stats.chi2.cdf(c / w[0], len(w)) if w[0] > 0 else stats.chi2.sf(c / w[0], len(w))
            assert abs(float(p) - ref) < 1e-12, (rlam, float(p), ref)
        rows.append((rlam, d, c, p))
    return rows


def fmt(x):
    return repr(float(x))


def write_chisq(out, name, rows):
    out.write(f"inline const ChisqCase {name}[] = {{\n")
    for rlam, d, c, p in rows:
        out.write("    {{" + ", ".join(fmt(x) for x in rlam) + f"}}, {fmt(d)}, {fmt(c)}, {mp.nstr(p, 17)}}},\n")
    out.write("};\n\n")


def sym(rng, n, shift):
    m = rng.standard_normal((n, n))
    return (m + m.T) / 2 + shift * np.eye(n)


def spd(rng, n):
    m = rng.standard_normal((n, n))
    return m @ m.T / n + 0.5 * np.eye(n)


def cumulants_and_moments(a, sigma, mu, l):
    m = a @ sigma
    kum = []
    power = np.eye(len(a))
    for r in range(1, l + 1):
        # mu'A(Sigma A)^(r-1) mu with power = (Sigma A)^(r-1)
        q = float(mu @ a @ power @ mu)
        power = power @ sigma @ a
        t = float(np.trace(np.linalg.matrix_power(m, r)))
        kum.append(2 ** (r - 1) * factorial(r - 1) * (t + r * q))
    mom = [Fraction(1)]
    for r in range(1, l + 1):
        mom.append(sum(comb(r - 1, j - 1) * Fraction(kum[j - 1]) * mom[r - j] for j in range(1, r + 1)))
    return kum, [float(x) for x in mom[1:]]


def moment_cases():
    rng = np.random.default_rng(20261214)
    cases = []
    for n, shift, with_mean in [(2, 0.0, True), (3, 0.5, True), (3, 0.0, False), (4, -0.3, True), (5, 1.0, False),
                                (5, 0.2, True)]:
        a = sym(rng, n, shift)
        sigma = spd(rng, n)
        mu = rng.standard_normal(n) if with_mean else np.zeros(n)
        kum, mom = cumulants_and_moments(a, sigma, mu, 12)
        cases.append((n, a, sigma, mu, with_mean, kum, mom))
    return cases


def vec(xs):
    return "{" + ", ".join(repr(float(x)) for x in xs) + "}"


def write_moments(path):
    with open(path, "w") as out:
        out.write("// Generated by tools/gen_quadratic_form_reference.py; do not edit.\n")
        out.write("#pragma once\n\n")
        out.write("#include <vector>\n\nnamespace qel::quadratic_form_reference {\n\n")
        out.write("// x'Ax for x ~ N(emu, sigma) (emu zero without the mean): cumulants and\n")
        out.write("// raw moments of orders 1..12; a and sigma symmetric, by columns.\n")
        out.write("struct MomentCase {\n  int n;\n  std::vector<double> a, sigma, emu;\n  bool with_mean;\n")
        out.write("  std::vector<double> rkum, rmom;\n};\n\n")
        out.write("inline const MomentCase kMomentCases[] = {\n")
        for n, a, sigma, mu, with_mean, kum, mom in moment_cases():
            out.write(f"    {{{n},\n     {vec(a.flatten(order='F'))},\n     {vec(sigma.flatten(order='F'))},\n")
            out.write(f"     {vec(mu)},\n     {'true' if with_mean else 'false'},\n     {vec(kum)},\n")
            out.write(f"     {vec(mom)}}},\n")
        out.write("};\n\n}  // namespace qel::quadratic_form_reference\n")


def dirichlet_moment(ms):
    """E[prod D_i^m_i] for D ~ Dirichlet(1/2, ..., 1/2), exactly."""
    n = len(ms)
    total = sum(ms)
    num = Fraction(1)
    for m in ms:
        for k in range(m):
            num *= Fraction(2 * k + 1, 2)
    den = Fraction(1)
    for k in range(total):
        den *= Fraction(n, 2) + k
    return num / den


def compositions(total, parts):
    if parts == 1:
        yield (total,)
        return
    for first in range(total + 1):
        for rest in compositions(total - first, parts - 1):
            yield (first,) + rest


def linear_power_moment(a, p, extra=None):
    """E[(sum a_i D_i)^p (sum c_i D_i)] (extra = c) or E[(sum a_i D_i)^p]."""
    n = len(a)
    a = [Fraction(x) for x in a]
    total = Fraction(0)
    for ms in compositions(p, n):
        coef = Fraction(factorial(p))
        for m, x in zip(ms, a):
            coef = coef / factorial(m) * x ** m
        if coef == 0:
            continue
        if extra is None:
            total += coef * dirichlet_moment(ms)
        else:
            for j, cj in enumerate(extra):
                bumped = list(ms)
                bumped[j] += 1
                total += coef * Fraction(cj) * dirichlet_moment(bumped)
    return total


def random_orthogonal(rng, n):
    q, r = np.linalg.qr(rng.standard_normal((n, n)))
    return q * np.sign(np.diag(r))


def dirichlet_cases():
    """x ~ N(0, Sigma), B = Sigma^-1, A = L^-T R diag(a) R' L^-1 (and C
    alike), so that x'Bx = z'z and x'Ax = sum a_i y_i^2 with y = R'z."""
    rng = np.random.default_rng(1214)
    cases = []
    specs = [
        ("R", 3, [0.5, 1.5, 4.0], None, 1, 6, True),
        ("R", 5, [-1.0, 0.25, 0.5, 2.0, 3.0], None, 2, 8, False),
        ("Q", 4, [0.5, 1.0, 2.0, 3.5], [1.0, -0.5, 2.0, 0.25], 1, 5, False),
        ("Q", 3, [1.0, 2.0, 3.0], [0.5, 1.5, 1.0], 1, 4, True),
    ]
    for kind, n, a, c, l1, l2, identity in specs:
        if identity:
            sigma = np.eye(n)
            rot = np.eye(n)
        else:
            sigma = spd(rng, n)
            rot = random_orthogonal(rng, n)
        lf = np.linalg.cholesky(sigma)
        li = np.linalg.inv(lf)
        amat = li.T @ rot @ np.diag(a) @ rot.T @ li
        bmat = np.linalg.inv(sigma)
        cmat = li.T @ rot @ np.diag(c) @ rot.T @ li if c is not None else np.zeros((n, n))
        moments = []
        for p in range(l1, l2 + 1):
            if kind == "R":
                moments.append(linear_power_moment(a, p))
            else:
                # x'Cx = chi2_n * sum c_i D_i, independent of D: factor n.
                moments.append(n * linear_power_moment(a, p, c))
        cases.append(dict(kind=kind, mean=False, n=n, a=amat, b=bmat, c=cmat, ela=np.zeros(n), emu=np.zeros(n),
                          sigma=sigma, l1=l1, l2=l2, lmax=l2, rmom=[float(m) for m in moments]))
    # The linear form with zero mean: every moment is 0.
    n = 3
    cases.append(dict(kind="L", mean=False, n=n, a=np.diag([1.0, 2.0, 3.0]), b=np.eye(n), c=np.zeros((n, n)),
                      ela=np.array([1.0, -2.0, 0.5]), emu=np.zeros(n), sigma=np.eye(n), l1=1, l2=3, lmax=3,
                      rmom=[0.0, 0.0, 0.0]))
    return cases


def singular_cases():
    """B = diag(1, 1, 1, 1, 1, 0), A = diag(a): the ratio is
    S + a6 X / Y with S linear in Dirichlet(1/2 x 5), X ~ chi2_1 and
    Y ~ chi2_5 independent; E[X^j] = (2j-1)!!, E[Y^-j] = prod 1/(5 - 2i)
    over i = 1..j, finite for j <= 2."""
    cases = []
    base = [0.5, 1.0, 1.5, 2.0, 2.5]
    for a6, l2, lmax in [(0.0, 4, 4), (1.0, 4, 2), (-1.0, 4, 2)]:
        moments = []
        for p in range(1, lmax + 1):
            total = Fraction(0)
            for j in range(p + 1):
                if a6 == 0.0 and j > 0:
                    continue
                ex = Fraction(1)
                ey = Fraction(1)
                for i in range(1, j + 1):
                    ex *= 2 * i - 1
                    ey /= 5 - 2 * i
                total += comb(p, j) * linear_power_moment(base, p - j) * Fraction(a6) ** j * ex * ey
            moments.append(float(total))
        n = 6
        cases.append(dict(kind="R", mean=False, n=n, a=np.diag(base + [a6]), b=np.diag([1.0] * 5 + [0.0]),
                          c=np.zeros((n, n)), ela=np.zeros(n), emu=np.zeros(n), sigma=np.eye(n), l1=1, l2=l2,
                          lmax=lmax, rmom=moments))
    return cases


def polar_moment(kind, a, b, c, ela, mu, sigma, p):
    """E[num(x) (x'Ax / x'Bx)^p] for x ~ N(mu, Sigma) in two dimensions:
    the ratio depends on the angle only, the radial integral is taken
    for each angle."""
    a = mp.matrix(a.tolist())
    b = mp.matrix(b.tolist())
    c = mp.matrix(c.tolist())
    si = mp.matrix(np.linalg.inv(sigma).tolist())
    mu = mp.matrix(list(mu))
    ela = mp.matrix(list(ela))
    det = mp.mpf(float(np.linalg.det(sigma)))
    cq = (mu.T * si * mu)[0]

    def angular(th):
        u = mp.matrix([mp.cos(th), mp.sin(th)])
        ratio = (u.T * a * u)[0] / (u.T * b * u)[0]
        qa = (u.T * si * u)[0]
        qb = (u.T * si * mu)[0]
        if kind == "R":
            power, factor = 1, 1
        elif kind == "L":
            power, factor = 2, (ela.T * u)[0]
        else:
            power, factor = 3, (u.T * c * u)[0]
        radial = mp.quad(lambda r: r ** power * mp.exp(-(qa * r * r - 2 * qb * r + cq) / 2), [0, 1, 4, mp.inf])
        return ratio ** p * factor * radial

    total = mp.quad(angular, mp.linspace(0, 2 * mp.pi, 9))
    return total / (2 * mp.pi * mp.sqrt(det))


def mean_cases():
    rng = np.random.default_rng(77)
    cases = []
    mp.mp.dps = 20
    for kind, l2 in [("R", 3), ("L", 3), ("Q", 3)]:
        n = 2
        a = sym(rng, n, 1.0)
        b = spd(rng, n)
        c = sym(rng, n, 0.5)
        sigma = spd(rng, n)
        ela = rng.standard_normal(n)
        mu = rng.standard_normal(n)
        moments = [float(polar_moment(kind, a, b, c, ela, mu, sigma, p)) for p in range(1, l2 + 1)]
        cases.append(dict(kind=kind, mean=True, n=n, a=a, b=b, c=c, ela=ela, emu=mu, sigma=sigma, l1=1, l2=l2,
                          lmax=l2, rmom=moments))
    mp.mp.dps = 40
    return cases


def write_ratios(path):
    groups = [("kDirichletRatioCases", dirichlet_cases()), ("kSingularRatioCases", singular_cases()),
              ("kMeanRatioCases", mean_cases())]
    with open(path, "w") as out:
        out.write("// Generated by tools/gen_quadratic_form_reference.py; do not edit.\n")
        out.write("#pragma once\n\n")
        out.write("#include <vector>\n\nnamespace qel::quadratic_form_reference {\n\n")
        out.write("// E[num(x) (x'Ax / x'Bx)^p], p = l1..lmax, x ~ N(emu, sigma) (emu zero\n")
        out.write("// without the mean); num 1 ('R'), ela'x ('L') or x'Cx ('Q').  Matrices\n")
        out.write("// by columns.\n")
        out.write("struct RatioCase {\n  char kind;\n  bool with_mean;\n  int n;\n")
        out.write("  std::vector<double> a, b, c, ela, emu, sigma;\n  int l1, l2, lmax;\n")
        out.write("  std::vector<double> rmom;\n};\n\n")
        for name, cases in groups:
            out.write(f"inline const RatioCase {name}[] = {{\n")
            for k in cases:
                out.write(f"    {{'{k['kind']}', {'true' if k['mean'] else 'false'}, {k['n']},\n")
                for key in ("a", "b", "c"):
                    out.write(f"     {vec(np.asarray(k[key]).flatten(order='F'))},\n")
                out.write(f"     {vec(k['ela'])},\n     {vec(k['emu'])},\n")
                out.write(f"     {vec(np.asarray(k['sigma']).flatten(order='F'))},\n")
                out.write(f"     {k['l1']}, {k['l2']}, {k['lmax']},\n     {vec(k['rmom'])}}},\n")
            out.write("};\n\n")
        out.write("}  // namespace qel::quadratic_form_reference\n")


def main():
    which = set(sys.argv[1:]) or {"chisq", "moments", "ratios"}
    if "moments" in which:
        write_moments("basicstats/tests/quadratic_form_moments_reference.h")
    if "ratios" in which:
        write_ratios("basicstats/tests/quadratic_form_ratio_reference.h")
    if "chisq" in which:
        write_chisq_file("basicstats/tests/quadratic_form_reference.h")


def write_chisq_file(path):
    with open(path, "w") as out:
        out.write("// Generated by tools/gen_quadratic_form_reference.py; do not edit.\n")
        out.write("#pragma once\n\n")
        out.write("#include <vector>\n\nnamespace qel::quadratic_form_reference {\n\n")
        out.write("// P(sum (rlam_j - d) u_j^2 < c) by Imhof's integral at 40 digits.\n")
        out.write("struct ChisqCase {\n  std::vector<double> rlam;\n  double d, c, p;\n};\n\n")
        write_chisq(out, "kDistinctCases", chisq_rows(CHISQ_CASES))
        write_chisq(out, "kCloseCases", chisq_rows(CLOSE_CASES))
        write_chisq(out, "kManyCases", chisq_rows(MANY_CASES))
        out.write("}  // namespace qel::quadratic_form_reference\n")


if __name__ == "__main__":
    main()
