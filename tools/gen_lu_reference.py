#!/usr/bin/python3
# Needs python3-numpy and python3-scipy (scripts/deps.sh --generators); run
# with /usr/bin/python3.
"""Reference values for the tests of the LU and Cholesky solvers.

Every matrix here is held exactly in doubles, so its determinant, the
solution of A X = B and its inverse are computed exactly in rational
arithmetic (fractions.Fraction, Gauss-Jordan elimination) and written as
the nearest doubles; numpy's values (numpy.linalg.det, solve, inv) are
computed too and must agree with them to a loose tolerance, a check of
this script itself.  The determinant is also written in the scaled form
det1 * 2^dete with 1/16 <= |det1| < 1 and dete a multiple of 4.

The matrices: random general matrices (entries with three decimals) and a
symmetric positive-definite one built from a random matrix; one general
matrix with rows scaled by 1e200, 1e-200 and others, whose sums of squares
overflow or underflow; Hilbert matrices scaled by the least common multiple
of 1..2n-1, so that every entry is an integer and the inverse is scipy's
exact invhilbert divided by that multiple; Pascal matrices, whose inverse is
scipy's exact invpascal (integers).  For the column-major workers: the
solution of A^T X = B of the general matrix; a 9 by 9 general matrix (the
blocked factorisation); complex general matrices, solved and their
determinants scaled by powers of 16 in exact complex rational arithmetic and
checked against numpy.

Prints linalg/lu/tests/lu_reference.h on standard output; --write puts it in
place:
    /usr/bin/python3 tools/gen_lu_reference.py --write
"""

import argparse
import math
import os
import sys
from fractions import Fraction

import numpy as np
import scipy
from scipy.linalg import invhilbert, invpascal, pascal

OUT = os.path.join(os.path.dirname(__file__), "..", "linalg", "lu", "tests", "lu_reference.h")


def to_frac(m):
    return [[Fraction(float(x)) for x in row] for row in m]


def gauss_jordan(a, b):
    """Exact solution of a X = b (lists of Fractions); returns (X, det)."""
    n = len(a)
    m = [list(a[i]) + list(b[i]) for i in range(n)]
    det = Fraction(1)
    for k in range(n):
        p = next(i for i in range(k, n) if m[i][k] != 0)
        if p != k:
            m[k], m[p] = m[p], m[k]
            det = -det
        det *= m[k][k]
        piv = m[k][k]
        m[k] = [x / piv for x in m[k]]
        for i in range(n):
            if i != k and m[i][k] != 0:
                f = m[i][k]
                m[i] = [x - f * y for x, y in zip(m[i], m[k])]
    return [row[n:] for row in m], det


class CFrac:
    """A complex number with Fraction parts (exact arithmetic)."""

    def __init__(self, re, im=Fraction(0)):
        self.re = Fraction(re)
        self.im = Fraction(im)

    def __add__(self, o):
        return CFrac(self.re + o.re, self.im + o.im)

    def __sub__(self, o):
        return CFrac(self.re - o.re, self.im - o.im)

    def __neg__(self):
        return CFrac(-self.re, -self.im)

    def __mul__(self, o):
        if not isinstance(o, CFrac):
            o = CFrac(o)
        return CFrac(self.re * o.re - self.im * o.im, self.re * o.im + self.im * o.re)

    __rmul__ = __mul__

    def __truediv__(self, o):
        d = o.re * o.re + o.im * o.im
        return CFrac((self.re * o.re + self.im * o.im) / d, (self.im * o.re - self.re * o.im) / d)

    def __eq__(self, o):
        if not isinstance(o, CFrac):
            o = CFrac(o)
        return self.re == o.re and self.im == o.im

    def __ne__(self, o):
        return not self == o


def scaled_complex_det(det):
    """(det, dete): det = d * 2^dete with max(|d.re|, |d.im|) in [1/16, 1)."""
    e = 0
    v = det.im if abs(det.im) >= abs(det.re) else det.re
    v = abs(v)
    while v >= 1:
        v /= 16
        e += 4
    while v < Fraction(1, 16):
        v *= 16
        e -= 4
    s = Fraction(2) ** e
    return (float(det.re / s), float(det.im / s)), e


def c_complex_array(name, m):
    rows = ",\n    ".join(
        "{" + ", ".join(f"{{{float(z.re)!r}, {float(z.im)!r}}}" for z in row) + "}" for row in m)
    return f"inline constexpr QelComplex {name}[{len(m)}][{len(m[0])}] = {{\n    {rows}}};\n"


def complex_case(name, a, b, row_scales=None):
    """a, b: lists of lists of Python complex numbers held exactly in doubles.
    With row scales, numpy is checked on the unscaled rows (LAPACK does not
    equilibrate: its multipliers between rows 1e370 apart underflow)."""
    af = [[CFrac(Fraction(z.real), Fraction(z.imag)) for z in row] for row in a]
    bf = [[CFrac(Fraction(z.real), Fraction(z.imag)) for z in row] for row in b]
    n = len(a)
    ident = [[CFrac(int(i == j)) for j in range(n)] for i in range(n)]
    x, det = gauss_jordan(af, bf)
    inv, _ = gauss_jordan(af, ident)
    an = np.array(a, dtype=complex)
    bn = np.array(b, dtype=complex)
    xn = np.array([[complex(float(z.re), float(z.im)) for z in row] for row in x])
    dd = det
    if row_scales is not None:
        sc = np.array(row_scales)
        an = an / sc[:, None]
        bn = bn / sc[:, None]
        dd = det / CFrac(math.prod(Fraction(v) for v in row_scales))
    assert np.allclose(np.linalg.solve(an, bn), xn, rtol=1e-9, atol=1e-12)
    dn = np.linalg.det(an)
    assert abs(dn - complex(float(dd.re), float(dd.im))) <= 1e-9 * abs(dn)
    (dr, di), dete = scaled_complex_det(det)
    out = [c_complex_array(f"k{name}A", af), c_complex_array(f"k{name}B", bf), c_complex_array(f"k{name}X", x),
           c_complex_array(f"k{name}Inv", inv)]
    out.append(f"inline constexpr QelComplex k{name}Det = {{{dr!r}, {di!r}}};\n"
               f"inline constexpr int k{name}Dete = {dete};\n\n")
    return "".join(out)


def identity(n):
    return [[Fraction(int(i == j)) for j in range(n)] for i in range(n)]


def scaled_det(det):
    """(det1, dete) with det = det1 * 2^dete, 1/16 <= |det1| < 1, dete % 4 == 0."""
    if det == 0:
        return 0.0, 0
    e = 0
    d = abs(det)
    while d >= 1:
        d /= 16
        e += 4
    while d < Fraction(1, 16):
        d *= 16
        e -= 4
    det1 = det / Fraction(2) ** e
    return float(det1), e


def c_array(name, m):
    rows = ",\n    ".join("{" + ", ".join(repr(float(x)) for x in row) + "}" for row in m)
    return f"inline constexpr double {name}[{len(m)}][{len(m[0])}] = {{\n    {rows}}};\n"


def c_vector(name, v):
    return f"inline constexpr double {name}[{len(v)}] = {{{', '.join(repr(float(x)) for x in v)}}};\n"


def check_numpy(a, inv_exact, det_exact, row_scales=None):
    """The exact values against numpy's (a check of this script).  For a
    matrix given with row scales, numpy works on the unscaled rows (LAPACK
    does not equilibrate, and its inverse of the scaled matrix overflows)."""
    an = np.array(a, dtype=float)
    inv = np.array([[float(v) for v in row] for row in inv_exact])
    d = float(det_exact)
    if row_scales is not None:
        sc = np.array(row_scales)
        an = an / sc[:, None]
        inv = inv * sc[None, :]
        d = float(det_exact / math.prod(Fraction(x) for x in row_scales))
    assert np.allclose(np.linalg.inv(an), inv, rtol=1e-6, atol=1e-9 * np.abs(inv).max())
    assert abs(np.linalg.det(an) - d) <= 1e-6 * abs(d)


def general_case(name, a, b, row_scales=None):
    af = to_frac(a)
    bf = to_frac(b)
    x, det = gauss_jordan(af, bf)
    inv, _ = gauss_jordan(af, identity(len(a)))
    check_numpy(a, inv, det, row_scales)
    det1, dete = scaled_det(det)
    out = [c_array(f"k{name}A", a), c_array(f"k{name}B", b), c_array(f"k{name}X", x), c_array(f"k{name}Inv", inv)]
    out.append(f"inline constexpr double k{name}Det1 = {det1!r};\ninline constexpr int k{name}Dete = {dete};\n")
    out.append(f"inline constexpr double k{name}Det = {float(det)!r};\n\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(
        description="Exact reference values for the LU and Cholesky tests (fractions, numpy, scipy). "
        "Prints the header on standard output unless --write is given.")
    parser.add_argument("--write", nargs="?", const=OUT, metavar="PATH",
                        help="write the header to PATH (default: the committed linalg/lu/tests/lu_reference.h)")
    args = parser.parse_args()
    rng = np.random.default_rng(20261214)

    out = []
    out.append(f"// Generated by tools/gen_lu_reference.py (exact rational arithmetic; checked\n"
               f"// against numpy {np.__version__}; Hilbert and Pascal inverses from scipy {scipy.__version__}).\n")
    out.append("// Matrices by rows.  X solves A X = B; Inv is A^-1; det = Det1 * 2^Dete.\n")
    out.append("#pragma once\n\n")
    out.append("#include \"foundation/qel_foundation.h\"\n\n")
    out.append("namespace lu_reference {\n\n")

    # A general 5 by 5 matrix, three right-hand sides.
    g = np.round(rng.uniform(-9.0, 9.0, size=(5, 5)), 3)
    gb = np.round(rng.uniform(-5.0, 5.0, size=(5, 3)), 3)
    out.append(general_case("General", g.tolist(), gb.tolist()))

    # Rows of very different scales: sums of squares overflow (1e200) and
    # underflow (1e-200, 1e-160).
    w = np.round(rng.uniform(-9.0, 9.0, size=(4, 4)), 3)
    scales = [1e200, 1.0, 1e-200, 1e-160]
    ws = [[float(x) * s for x in row] for row, s in zip(w.tolist(), scales)]
    wb = [[float(v) * s] for v, s in zip(np.round(rng.uniform(-5.0, 5.0, size=4), 3), scales)]
    out.append(general_case("Scaled", ws, wb, scales))

    # Symmetric positive-definite: M^T M + I, three decimals.
    m = np.round(rng.uniform(-3.0, 3.0, size=(5, 5)), 3)
    s = m.T @ m + np.eye(5)
    s = np.round(s, 3)
    s = (s + s.T) / 2
    sb = np.round(rng.uniform(-5.0, 5.0, size=(5, 2)), 3)
    assert np.all(np.linalg.eigvalsh(s) > 0)
    out.append(general_case("Spd", s.tolist(), sb.tolist()))

    # Scaled Hilbert matrices: integers; exact inverse invhilbert / lcm.
    for n in (6, 10):
        lcm = math.lcm(*range(1, 2 * n))
        h = [[lcm // (i + j + 1) for j in range(n)] for i in range(n)]
        hinv = invhilbert(n, exact=True)
        inv_exact = [[Fraction(int(hinv[i][j]), lcm) for j in range(n)] for i in range(n)]
        hf = [[Fraction(v) for v in row] for row in h]
        inv_gj, det = gauss_jordan(hf, identity(n))
        assert inv_gj == inv_exact
        ones = [[1.0] for _ in range(n)]
        x, _ = gauss_jordan(hf, to_frac(ones))
        out.append(f"// Hilbert({n}) times {lcm}.\n")
        out.append(c_array(f"kHilbert{n}", h))
        out.append(c_array(f"kHilbert{n}Inv", inv_exact))
        out.append(c_vector(f"kHilbert{n}OnesX", [row[0] for row in x]))
        out.append(f"inline constexpr double kHilbert{n}Det = {float(det)!r};\n\n")

    # Pascal matrices: integers, inverse integers.
    for n in (8,):
        p = pascal(n, exact=True)
        pinv = invpascal(n, exact=True)
        pf = [[Fraction(int(v)) for v in row] for row in p]
        inv_gj, det = gauss_jordan(pf, identity(n))
        assert inv_gj == [[Fraction(int(v)) for v in row] for row in pinv]
        out.append(c_array(f"kPascal{n}", [[int(v) for v in row] for row in p]))
        out.append(c_array(f"kPascal{n}Inv", [[int(v) for v in row] for row in pinv]))
        out.append(f"inline constexpr double kPascal{n}Det = {float(det)!r};\n\n")


    # For the column-major workers (a generator of their own, so that the
    # values above stay as they are).
    rng2 = np.random.default_rng(20261215)
    gt = [list(r) for r in zip(*g.tolist())]
    xt, _ = gauss_jordan(to_frac(gt), to_frac(gb.tolist()))
    out.append("// The general matrix's transposed system: A^T Xt = B.\n")
    out.append(c_array("kGeneralXt", xt) + "\n")
    big = np.round(rng2.uniform(-9.0, 9.0, size=(9, 9)), 3)
    bigb = np.round(rng2.uniform(-5.0, 5.0, size=(9, 2)), 3)
    out.append(general_case("Block", big.tolist(), bigb.tolist()))
    ca = np.round(rng2.uniform(-5.0, 5.0, size=(5, 5)), 3) + 1j * np.round(rng2.uniform(-5.0, 5.0, size=(5, 5)), 3)
    cb = np.round(rng2.uniform(-5.0, 5.0, size=(5, 2)), 3) + 1j * np.round(rng2.uniform(-5.0, 5.0, size=(5, 2)), 3)
    out.append(complex_case("Complex", ca.tolist(), cb.tolist()))
    # Complex rows scaled by 1e200, 1, 1e-170: the plain sums of squared
    # moduli overflow and underflow.
    sa = np.round(rng2.uniform(-5.0, 5.0, size=(3, 3)), 3) + 1j * np.round(rng2.uniform(-5.0, 5.0, size=(3, 3)), 3)
    sb = np.round(rng2.uniform(-5.0, 5.0, size=(3, 1)), 3) + 1j * np.round(rng2.uniform(-5.0, 5.0, size=(3, 1)), 3)
    cscales = [1e200, 1.0, 1e-170]
    sa = [[complex(z) * s for z in row] for row, s in zip(sa.tolist(), cscales)]
    sb = [[complex(z) * s for z in row] for row, s in zip(sb.tolist(), cscales)]
    out.append(complex_case("ComplexScaled", sa, sb, cscales))

    out.append("}  // namespace lu_reference\n")
    text = "".join(out)
    if args.write:
        with open(args.write, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
