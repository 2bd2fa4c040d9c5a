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
import os
import subprocess
import tempfile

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

    def lgamma(self, x):
        sign = ctypes.c_int(0)
        return self._lgamma_r(x, ctypes.byref(sign))


libm = _Libm()
