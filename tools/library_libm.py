"""The library's own elementary functions (third_party/musl_math), for the
generators whose models must round as the library does.

A model that follows a method step by step (the seeded variates, say) is
exact only up to the last bits of exp, log, cos, ...; where the method is
ill-conditioned in such a value, those bits show.  The library computes
them with musl's copies in every build, never with the C runtime's, so a
model that calls the same copies gives the library's values bit for bit.
This module compiles them into a shared object with gcc (as the build
does: no fused multiply-add, no errno) and offers them under their usual
names: exp, log, pow, sin, cos, acos, ...

    from library_libm import libm
    libm.cos(x)
"""
import ctypes
import glob
import math
import os
import subprocess
import tempfile
from fractions import Fraction

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "third_party", "musl_math")

_UNARY = ["exp", "log", "log2", "log10", "expm1", "log1p", "cbrt", "sin", "cos", "tan", "asin", "acos", "atan",
          "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "erf", "erfc", "tgamma"]
_BINARY = ["pow", "hypot", "fmod", "atan2"]


def _build():
    out = os.path.join(tempfile.mkdtemp(prefix="qel_libm_"), "libqel_libm.so")
    sources = sorted(glob.glob(os.path.join(SOURCES, "*.c")))
    subprocess.check_call(["gcc", "-O2", "-fPIC", "-shared", "-w", "-ffp-contract=off", "-fno-math-errno",
                           "-frounding-math", "-o", out] + sources)
    return ctypes.CDLL(out)


class _Libm:
    def __init__(self):
        lib = _build()
        for name in _UNARY:
            f = getattr(lib, "qel_libm_" + name)
            f.restype = ctypes.c_double
            f.argtypes = [ctypes.c_double]
            setattr(self, name, f)
        for name in _BINARY:
            f = getattr(lib, "qel_libm_" + name)
            f.restype = ctypes.c_double
            f.argtypes = [ctypes.c_double, ctypes.c_double]
            setattr(self, name, f)
        lgamma_r = lib.qel_libm_lgamma_r
        lgamma_r.restype = ctypes.c_double
        lgamma_r.argtypes = [ctypes.c_double, ctypes.POINTER(ctypes.c_int)]
        self._lgamma_r = lgamma_r

        for name, args in (("kernel_sin", [ctypes.c_double, ctypes.c_double, ctypes.c_int]),
                           ("kernel_cos", [ctypes.c_double, ctypes.c_double])):
            f = getattr(lib, "qel_libm_" + name)
            f.restype = ctypes.c_double
            f.argtypes = args
            setattr(self, "_" + name, f)

    def lgamma(self, x):
        sign = ctypes.c_int(0)
        return self._lgamma_r(x, ctypes.byref(sign))

    def sin_cos_pi(self, u):
        """(sin(pi u), cos(pi u)) step for step as the library's
        qel_sin_cos_pi (foundation/trig_reduction.cpp) forms them: u reduced
        exactly to n/2 + r, pi r in double-double, the kernels."""
        if not math.isfinite(u):
            return (u - u, u - u)
        if abs(u) >= 2.0 ** 52:
            odd = abs(u) < 2.0 ** 53 and int(u) % 2 != 0
            return _rotate((0.0, 1.0), 2 if odd else 0)
        t = Fraction(2.0 * u)
        n = math.floor(abs(t) + Fraction(1, 2))  # std::round: half away from zero
        n = n if t >= 0 else -n
        r = u - 0.5 * n
        if r == 0.0:
            return _rotate((r, 1.0), n & 3)
        p_hi, p_lo = _two_product(3.141592653589793116, r)
        x_hi, x_lo = _two_sum(p_hi, p_lo + 1.2246467991473532e-16 * r)
        return _rotate((self._kernel_sin(x_hi, x_lo, 1), self._kernel_cos(x_hi, x_lo)), n & 3)


def _two_sum(a, b):
    s = a + b
    bb = s - a
    return s, (a - (s - bb)) + (b - bb)


def _two_product(a, b):
    splitter = 134217729.0  # 2^27 + 1
    p = a * b
    ca = splitter * a
    ah = ca - (ca - a)
    al = a - ah
    cb = splitter * b
    bh = cb - (cb - b)
    bl = b - bh
    return p, ((ah * bh - p) + ah * bl + al * bh) + al * bl


def _rotate(v, quadrant):
    s, c = v
    return [(s, c), (c, -s), (-s, -c), (-c, s)][quadrant & 3]


libm = _Libm()
