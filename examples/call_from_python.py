#!/usr/bin/env python3
"""Calling QEL's shared core from Python through ctypes.

A special function, a determinant through LAPACK, a distribution deviate,
and a failure that the routine reports through its error record, with the
library loaded at run time as R's .Call or any other foreign-function
interface would load it.  Usage:

    python3 call_from_python.py [path of libqel.so]

Without a path the system's library search finds libqel.so.1 (an installed
copy).  How to build the library: README, "Calling QEL from other
languages".  Ends with status 1 when a result is not the known value.
"""
import ctypes
import ctypes.util
import math
import sys

# The error record (QelErrorRecord in foundation/qel_foundation.h).
HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p)


class ErrorRecord(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("print", ctypes.c_int), ("message", ctypes.c_char * 512),
                ("handler", HANDLER), ("errnum", ctypes.c_int), ("bad_arg", ctypes.c_int),
                ("bad_value", ctypes.c_int)]


QE_NOERROR = 0
QEL_LOWER_TAIL = 1329  # Qel_LowerTail in foundation/enum_value_list.h


def load(argv):
    path = argv[1] if len(argv) > 1 else (ctypes.util.find_library("qel") or "libqel.so.1")
    lib = ctypes.CDLL(path)
    record = ctypes.POINTER(ErrorRecord)
    lib.s14aac.argtypes = [ctypes.c_double, record]
    lib.s14aac.restype = ctypes.c_double
    lib.g01fac.argtypes = [ctypes.c_int, ctypes.c_double, record]
    lib.g01fac.restype = ctypes.c_double
    lib.f03abc.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.c_int, ctypes.c_int,
                           ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double), record]
    lib.f03abc.restype = None
    return lib


def close_to(got, want, relative):
    return abs(got - want) <= relative * abs(want)


def main(argv):
    lib = load(argv)
    fail = ErrorRecord()  # zeroed: prints nothing, no handler
    ok = True
    eps = sys.float_info.epsilon

    # Gamma(4.5) = 3.5 * 2.5 * 1.5 * 0.5 * sqrt(pi) = 11.63172839656744892914...
    gamma = lib.s14aac(4.5, ctypes.byref(fail))
    print(f"s14aac(4.5) = {gamma:.15g} (code {fail.code})")
    ok = ok and fail.code == QE_NOERROR and close_to(gamma, 11.631728396567448929, 12 * eps)

    # det [[4, 2], [2, 3]] = 8, from the Cholesky factor (LAPACK's dpotrf).
    a = (ctypes.c_double * 4)(4.0, 2.0, 2.0, 3.0)
    p = (ctypes.c_double * 2)()
    det = ctypes.c_double()
    lib.f03abc(a, 2, 2, ctypes.byref(det), p, ctypes.byref(fail))
    print(f"f03abc([[4, 2], [2, 3]]): det = {det.value:.15g} (code {fail.code})")
    ok = ok and fail.code == QE_NOERROR and close_to(det.value, 8.0, 8 * eps)

    # The standard Normal deviate with lower tail probability 0.975.
    z = lib.g01fac(QEL_LOWER_TAIL, 0.975, ctypes.byref(fail))
    print(f"g01fac(lower tail, 0.975) = {z:.15g} (code {fail.code})")
    ok = ok and fail.code == QE_NOERROR and close_to(z, 1.9599639845400538556, 1e-11)

    # A probability of 1.5: refused, and the record says why.
    refused = lib.g01fac(QEL_LOWER_TAIL, 1.5, ctypes.byref(fail))
    message = fail.message.decode()
    print(f"g01fac(lower tail, 1.5) = {refused:g}, code {fail.code}:\n{message}")
    ok = ok and fail.code != QE_NOERROR and "p = 1.5" in message and math.isfinite(refused)

    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
