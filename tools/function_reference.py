#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values for the special-function tests, computed with mpmath.

Each family (a group of functions that share a source file) is a table of
functions.  A function has a set of sample arguments (sweeps over its whole
domain, plus the points on both sides of every region boundary), a classifier
that sorts an argument into the region of the algorithm that evaluates it
(mirroring the comparisons of the algorithm in IEEE double arithmetic, which
Python floats follow), and an mpmath evaluator.  Every reference value is
computed twice, at PREC and at 2*PREC bits, and the two must agree far below
double precision.

The output, one C++ header per family (specfun/tests/reference_values_<family>.h),
holds for each function and region an array of ReferenceCase {arg[3], hi, lo}
where hi is the reference value rounded to the nearest double (subnormals
included) and lo the rounded remainder, so hi + lo carries about 106 bits.

Usage:  /usr/bin/python3 tools/function_reference.py [family ...]
        (no family: regenerate all).  Output is deterministic.

Later families add an entry to FAMILIES; functions of two or three arguments
return tuples of floats from their sample generator.
"""

import math
import os
import random
import sys

import mpmath
from mpmath import mp, mpf

PREC = 256
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---------------------------------------------------------------------------
# Sampling helpers (all deterministic through the seeded generator passed in)


def ulps_around(b, k=3):
    """b and the k doubles on each side of it."""
    out = [b]
    lo = hi = b
    for _ in range(k):
        lo = math.nextafter(lo, -math.inf)
        hi = math.nextafter(hi, math.inf)
        out += [lo, hi]
    return out


def uniform(rng, a, b, n):
    return [rng.uniform(a, b) for _ in range(n)]


def log_uniform(rng, a, b, n):
    """n values with log10 uniform in [log10 a, log10 b] (0 < a < b)."""
    la, lb = math.log10(a), math.log10(b)
    return [10.0 ** rng.uniform(la, lb) for _ in range(n)]


def symmetric(values):
    return values + [-v for v in values]


# ---------------------------------------------------------------------------
# Rounding an mpf to doubles


def round_to_double(v):
    """Nearest double to the mpf v (ties to even), subnormals included."""
    if v == 0:
        return 0.0
    if abs(v) < mpf(2) ** -1022:
        with mp.workprec(PREC * 2):
            return float(mpmath.nint(v * mpf(2) ** 1074)) * 2.0 ** -1074
    with mp.workprec(53):
        r = +v  # rounds to nearest at 53 bits
    x = float(r)  # exact now
    if math.isinf(x):
        raise ValueError("reference value overflows")
    return x


def split(v):
    hi = round_to_double(v)
    with mp.workprec(PREC * 2):
        rest = v - mpf(hi)
    lo = round_to_double(rest)
    return hi, lo


def evaluate(fn, args):
    """fn at two precisions; the two must agree to about 2^-200."""
    results = []
    for prec in (PREC, 2 * PREC):
        with mp.workprec(prec):
            results.append(fn(*[mpf(a) for a in args]))
    a, b = results
    with mp.workprec(2 * PREC):
        if b != 0 and abs((a - b) / b) > mpf(2) ** -200:
            raise ValueError("precision check failed for %r" % (args,))
        if b == 0 and a != 0:
            raise ValueError("precision check failed for %r" % (args,))
    return b


# ---------------------------------------------------------------------------
# The elementary functions


def log1p_region(x):
    if not x > -1.0:
        return None  # failure
    t = (1.0074696667295095 * x) / (0.1728544674517796 * (x + 2.0))
    if t * t > 1.0:
        return "log_below" if x < 0 else "log_above"
    return "series"


def log1p_samples(rng):
    xs = [0.0]
    xs += [-1.0 + 2.0 ** -k for k in range(1, 53)]
    xs += uniform(rng, -1.0, 0.45, 600)
    xs += symmetric(log_uniform(rng, 1e-300, 0.29, 200))
    xs += log_uniform(rng, 0.4, 1e300, 300)
    for b in (1.0 / math.sqrt(2.0) - 1.0, math.sqrt(2.0) - 1.0):
        xs += ulps_around(b, 4)
    xs += [1.7976931348623157e308, 5e-324, -5e-324]
    return xs


def tan_region(limit):
    def region(x):
        if abs(x) > limit:
            return None
        a = abs(x)
        if a <= 0.75:
            return "unreduced"
        if a <= 1e3:
            return "moderate"
        if a <= 1e6:
            return "large"
        return "huge"
    return region


def tan_samples(limit):
    def samples(rng):
        xs = [0.0]
        xs += symmetric(log_uniform(rng, 1e-300, 0.75, 200))
        xs += symmetric(uniform(rng, 0.75, 10.0, 300))
        xs += symmetric(log_uniform(rng, 10.0, 1e3, 200))
        xs += symmetric(log_uniform(rng, 1e3, 1e6, 200))
        xs += symmetric(log_uniform(rng, 1e6, limit, 200))
        # Points near the multiples of pi/4 (quadrant changes) and near the
        # zeros of tan, away from the poles.
        for k in range(1, 40):
            b = k * math.pi / 4
            if k % 2 == 0 and (k // 2) % 2 == 1:
                continue  # a pole of tan
            xs += symmetric(ulps_around(b, 2))
        xs += symmetric(ulps_around(limit, 3))
        xs += symmetric([5e9])  # a quadrant count beyond 2^31
        # Keep points where tan is not within 1e-6 of a pole.
        return [x for x in xs if abs(x) <= limit and abs(math.cos(x)) > 1e-6]
    return samples


def tanh_region(x):
    a = abs(x)
    if a >= 18.5:
        return "saturated"
    if a > 1.0:
        return "exp"
    if a <= 1.0:
        return "series"
    return None


def tanh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 300))
    xs += symmetric(uniform(rng, 1.0, 18.5, 300))
    xs += symmetric(uniform(rng, 18.5, 100.0, 50))
    xs += symmetric(ulps_around(1.0, 4) + ulps_around(18.5, 4))
    xs += symmetric([1e300, 1.7976931348623157e308])
    return xs


def sinh_region(x):
    a = abs(x)
    if a <= 1.0:
        return "series"
    if a > 708.0:
        return None  # failure, clamped
    return "exp"


def sinh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 300))
    xs += symmetric(uniform(rng, 1.0, 20.0, 200))
    xs += symmetric(uniform(rng, 20.0, 708.0, 200))
    xs += symmetric(ulps_around(1.0, 4) + ulps_around(708.0, 4))
    return xs


def cosh_region(x):
    a = abs(x)
    if a > 708.0:
        return None
    return "small" if a <= 1.0 else "exp"


def cosh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 200))
    xs += symmetric(uniform(rng, 1.0, 708.0, 400))
    xs += symmetric(ulps_around(708.0, 4) + ulps_around(1.0, 2))
    return xs


def atanh_region(x):
    if abs(x) >= 1.0:
        return None
    if x * x > 0.5:
        return "log"
    return "series"


def atanh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 0.7071, 300))
    xs += symmetric(uniform(rng, 0.7071, 1.0, 300))
    xs += symmetric([1.0 - 2.0 ** -k for k in range(2, 54)])
    xs += symmetric(ulps_around(math.sqrt(0.5), 4) + [0.7071])
    xs += symmetric(ulps_around(math.nextafter(1.0, 0.0), 0))
    return [x for x in xs if abs(x) < 1.0]


def asinh_region(x):
    a = abs(x)
    if a > 1e9:
        return "huge"
    if x * x > 1.0:
        return "log"
    if x * x <= 1.0:
        return "series"
    return None


def asinh_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 300))
    xs += symmetric(uniform(rng, 1.0, 10.0, 200))
    xs += symmetric(log_uniform(rng, 10.0, 1e9, 200))
    xs += symmetric(log_uniform(rng, 1e9, 1e308, 100))
    xs += symmetric(ulps_around(1.0, 4) + ulps_around(1e9, 4))
    xs += symmetric([1.7976931348623157e308, 1e10])
    return xs


def acosh_region(x):
    if not x >= 1.0:
        return None
    if x > 1e9:
        return "huge"
    if x == 1.0:
        return "one"
    # The formula's region, split at 1.6 so that the worst case next to the
    # zero at x = 1 is reported on its own.
    return "near_one" if x < 1.6 else "log"


def acosh_samples(rng):
    xs = [1.0]
    xs += [1.0 + d for d in log_uniform(rng, 2.2e-16, 0.6, 300)]
    xs += uniform(rng, 1.6, 20.0, 200)
    xs += log_uniform(rng, 20.0, 1e9, 200)
    xs += log_uniform(rng, 1e9, 1e308, 100)
    xs += ulps_around(1.0, 4)[1:] + ulps_around(1e9, 4)
    xs += [1.7976931348623157e308]
    return [x for x in xs if x >= 1.0]


# ---------------------------------------------------------------------------
# Error function, Normal tails, Dawson's integral


def erfc_region(x):
    if x >= 26.6:
        return "zero"
    if x <= -6.25:
        return "two"
    return "negative" if x < 0 else "positive"


def erfc_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 1.0, 200))
    xs += uniform(rng, -6.25, 0.0, 300)
    xs += uniform(rng, 0.0, 10.0, 300)
    xs += uniform(rng, 10.0, 26.6, 300)
    xs += uniform(rng, 26.6, 40.0, 30) + uniform(rng, -40.0, -6.25, 30)
    xs += ulps_around(26.6, 4) + ulps_around(-6.25, 4) + ulps_around(0.0, 3)
    return xs


def erf_region(x):
    a = abs(x)
    if a >= 6.25:
        return "one"
    if a > 2.0:
        return "tail"
    if a <= 2.0:
        return "series"
    return None


def erf_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 2.0, 300))
    xs += symmetric(uniform(rng, 2.0, 6.25, 300))
    xs += symmetric(uniform(rng, 6.25, 30.0, 30))
    xs += symmetric(ulps_around(2.0, 4) + ulps_around(6.25, 4))
    return xs


def normal_region(sign):
    def region(x):
        z = sign * 0.7071067811865475 * x
        if z >= 26.6:
            return "zero"
        if z <= -6.25:
            return "one"
        return "centre" if abs(x) <= 2.0 else ("far_tail" if z > 0 else "near_one")
    return region


def normal_samples(rng):
    xs = [0.0]
    xs += symmetric(uniform(rng, 0.0, 2.0, 200))
    xs += symmetric(uniform(rng, 2.0, 10.0, 300))
    xs += symmetric(uniform(rng, 10.0, 40.0, 200))
    for b in (26.6 / 0.7071067811865475, 6.25 / 0.7071067811865475):
        xs += symmetric(ulps_around(b, 3))
    return xs


def dawson_region(x):
    a = abs(x)
    if x == 0.0:
        return "zero_arg"
    if a <= 3.1e-9:
        return "tiny"
    if a <= 4.0:
        return "series"
    if a < 3.2e8:
        return "asymptotic"
    if a < 2.24e307:
        return "reciprocal"
    if a >= 2.24e307:
        return "underflow"
    return None


def dawson_samples(rng):
    xs = [0.0]
    xs += symmetric(log_uniform(rng, 1e-300, 3.1e-9, 100))
    xs += symmetric(log_uniform(rng, 3.1e-9, 0.5, 200))
    xs += symmetric(uniform(rng, 0.5, 4.0, 300))
    xs += symmetric(uniform(rng, 4.0, 20.0, 300))
    xs += symmetric(log_uniform(rng, 20.0, 3.2e8, 200))
    xs += symmetric(log_uniform(rng, 3.2e8, 2.24e307, 100))
    xs += symmetric(log_uniform(rng, 2.24e307, 1.7e308, 20))
    for b in (3.1e-9, 4.0, 3.2e8, 2.24e307):
        xs += symmetric(ulps_around(b, 3))
    return xs


def mp_dawson(x):
    """F(x) = sqrt(pi)/2 exp(-x^2) erfi(x); its asymptotic series for large x."""
    ax = abs(x)
    if ax == 0:
        return mpf(0)
    if ax > 1e4:
        # F(x) ~ sum (2k-1)!! / (2^(k+1) x^(2k+1)); the terms fall by a
        # factor below 1e-7 each, so 40 terms are far beyond any precision.
        s = mpf(0)
        term = 1 / (2 * x)
        for k in range(40):
            s += term
            term = term * (2 * k + 1) / (2 * x * x)
        return s
    return mp.sqrt(mp.pi) / 2 * mp.exp(-x * x) * mp.erfi(x)


def mp_erfc(x):
    return mp.erfc(x)


# ---------------------------------------------------------------------------
# Families: name -> list of (function label, samples, classifier, mp function)

FAMILIES = {
    "elementary": [
        ("s01bac", log1p_samples, log1p_region, lambda x: mp.log1p(x)),
        ("S01BAF", log1p_samples, log1p_region, lambda x: mp.log1p(x)),
        ("s07aac", tan_samples(1e10), tan_region(1e10), lambda x: mp.tan(x)),
        ("S07AAF", tan_samples(1e13), tan_region(1e13), lambda x: mp.tan(x)),
        ("s10aac", tanh_samples, tanh_region, lambda x: mp.tanh(x)),
        ("s10abc", sinh_samples, sinh_region, lambda x: mp.sinh(x)),
        ("s10acc", cosh_samples, cosh_region, lambda x: mp.cosh(x)),
        ("s11aac", atanh_samples, atanh_region, lambda x: mp.atanh(x)),
        ("s11abc", asinh_samples, asinh_region, lambda x: mp.asinh(x)),
        ("s11acc", acosh_samples, acosh_region, lambda x: mp.acosh(x)),
    ],
    "error_function": [
        ("s15adc", erfc_samples, erfc_region, mp_erfc),
        ("s15aec", erf_samples, erf_region, lambda x: mp.erf(x)),
        ("s15abc", normal_samples, normal_region(-1.0), lambda x: mp.erfc(-x / mp.sqrt(2)) / 2),
        ("s15acc", normal_samples, normal_region(1.0), lambda x: mp.erfc(x / mp.sqrt(2)) / 2),
        ("s15afc", dawson_samples, dawson_region, mp_dawson),
    ],
}


def c_double(v):
    if v == 0.0:
        return "-0.0" if math.copysign(1.0, v) < 0 else "0.0"
    return repr(v)


def generate(family):
    rng = random.Random("qel-" + family)
    lines = [
        "// Reference values of the %s functions, computed with mpmath at %d and %d"
        % (family.replace("_", " "), PREC, 2 * PREC),
        "// bits.  Generated by tools/function_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        '#include "specfun/tests/reference_case.h"',
        "",
        "namespace qel::reference::%s {" % family,
        "",
    ]
    table = []
    for label, samples, classify, fn in FAMILIES[family]:
        regions = {}
        seen = set()
        for x in samples(rng):
            x = float(x)
            key = x.hex()
            if key in seen:
                continue
            seen.add(key)
            region = classify(x)
            if region is None:
                continue
            regions.setdefault(region, []).append(x)
        for region in sorted(regions):
            xs = sorted(regions[region])
            name = "k_%s_%s" % (label, region)
            lines.append("inline constexpr ReferenceCase %s[] = {" % name)
            for x in xs:
                hi, lo = split(evaluate(fn, (x,)))
                lines.append("    {{%s, 0.0, 0.0}, %s, %s}," % (c_double(x), c_double(hi), c_double(lo)))
            lines.append("};")
            lines.append("")
            table.append('    {"%s", "%s", %s, sizeof %s / sizeof %s[0]},' % (label, region, name, name, name))
    lines.append("inline constexpr ReferenceRegion kRegions[] = {")
    lines += table
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::%s" % family)
    lines.append("")
    path = os.path.join(ROOT, "specfun", "tests", "reference_values_%s.h" % family)
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("wrote %s (%d regions)" % (os.path.relpath(path, ROOT), len(table)))


def main(argv):
    families = argv[1:] or sorted(FAMILIES)
    for family in families:
        if family not in FAMILIES:
            sys.exit("unknown family %s (known: %s)" % (family, ", ".join(sorted(FAMILIES))))
        generate(family)


if __name__ == "__main__":
    main(sys.argv)
