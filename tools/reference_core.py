#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""The generator core of the reference tables for the accuracy tests.

A generator module lists its families: groups of functions whose tests
share one table.  A function has a set of sample arguments (sweeps over its
whole domain, plus the points on both sides of every region boundary), a
classifier that sorts an argument into the region of the algorithm that
evaluates it (mirroring the comparisons of the algorithm in IEEE double
arithmetic, which Python floats follow), an mpmath evaluator and a scale.
Every reference value is computed at two precisions (those of its family),
and the two must agree far below double precision.  A routine with several
results (two tails, a value and its density, the real and imaginary parts)
is tabled as one function per result.

Every case of every table has the same form, ReferenceCase of
testing/reference_case.h: up to four arguments, the reference value
as hi + lo (hi the value rounded to the nearest double, subnormals
included, lo the rounded remainder, so hi + lo carries about 106 bits), and
the scale against which the test measures the error, in units of 2^-52 of
the scale (the test states a bound per function and region and goes through
the shared sweep of testing/accuracy.h):
  - relative error: |value|, at least the smallest normal number 2^-1022
    (relative_scale);
  - where the routine returns 0 for a value that underflows (or the value
    is 0): 2^-970, so that one unit is 2^-1022 (flushing, ABSOLUTE_UNIT);
  - an envelope where the function oscillates or terms cancel (a scale
    function of the family's own, or envelope_scale);
  - the true condition number where the rounding of the arguments
    dominates: |value| * max(1, cond), with cond = sum over the arguments
    t of |t df/dt / f|, so that cond * 2^-53 is the relative error that the
    rounding of the arguments alone causes (condition_scale, or a closed
    form of the family's own).
A scale beyond the largest double (a value near overflow times its
envelope) is replaced by the largest double, a stricter measure, and the
case is filed under its region's "_near_overflow".

Interface: Family and fn describe the functions; generate(family, name,
path, comment) evaluates them and writes the table
qel::reference::<name>::kRegions; write_table writes such a table from cases
computed elsewhere (R, exact arithmetic), sample_arrays the named samples
beside them; run(argv, families, write) is the command line of a generator
(the families named, or all of them).  Output is deterministic.
"""

import math
import os
import random
import subprocess
import sys
import tempfile

import mpmath
from mpmath import mp, mpf

__all__ = [
    "ROOT", "DBL_MIN", "DBL_MAX", "ABSOLUTE_UNIT", "SPLIT_BITS", "LOW_BITS", "HIGH_BITS",
    "ulps_around", "uniform", "log_uniform", "symmetric",
    "round_to_double", "split", "evaluate",
    "relative_scale", "flushing", "envelope_scale", "condition_scale", "mp_real",
    "complex_cached", "complex_parts", "modulus_scale", "random_angle_points",
    "Family", "fn", "c_double", "generate", "write_table", "sample_arrays", "run",
]

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DBL_MIN = 2.0 ** -1022
DBL_MAX = sys.float_info.max
ABSOLUTE_UNIT = 2.0 ** -970  # a scale whose 2^-52 is DBL_MIN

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

SPLIT_BITS = 1024


def round_to_double(v):
    """Nearest double to the mpf v (ties to even), subnormals included."""
    if v == 0:
        return 0.0
    if abs(v) < mpf(2) ** -1022:
        with mp.workprec(SPLIT_BITS):
            return float(mpmath.nint(v * mpf(2) ** 1074)) * 2.0 ** -1074
    with mp.workprec(53):
        r = +v  # rounds to nearest at 53 bits
    x = float(r)  # exact now
    if math.isinf(x):
        raise ValueError("reference value overflows")
    return x


def split(v):
    hi = round_to_double(v)
    with mp.workprec(SPLIT_BITS):
        rest = v - mpf(hi)
    lo = round_to_double(rest)
    return hi, lo


def evaluate(fn, args, bits, agree_bits):
    """fn at the two precisions `bits`; the two must agree to 2^-agree_bits."""
    results = []
    for prec in bits:
        with mp.workprec(prec):
            results.append(fn(*[mpf(a) for a in args]))
    a, b = results
    with mp.workprec(bits[1]):
        if b != 0 and abs((a - b) / b) > mpf(2) ** -agree_bits:
            raise ValueError("precision check failed for %r: %s %s" % (args, a, b))
        if b == 0 and a != 0:
            raise ValueError("precision check failed for %r" % (args,))
    return b


# ---------------------------------------------------------------------------
# Scales


def relative_scale(args, value, region):
    return max(abs(float(value)), DBL_MIN)


def flushing(regions, scale=relative_scale):
    """`scale`, except in the regions where the routine returns 0 for a value
    that underflows: there the error is absolute, in units of 2^-1022."""
    def wrapped(args, value, region):
        if region in regions or value == 0:
            return ABSOLUTE_UNIT
        return scale(args, value, region)
    return wrapped


# The two precisions most families are computed at (they must agree to
# 2^-120 or so, set per family).
LOW_BITS, HIGH_BITS = 192, 320


def envelope_scale(envelope):
    """max(|value|, envelope(args, value)) (at least DBL_MIN): the error
    measured against an envelope where the function oscillates or terms
    cancel."""
    def scale(args, value, region):
        return max(abs(float(value)), float(envelope(args, value)), DBL_MIN)
    return scale


def mp_real(f):
    def evaluate(*args):
        return mp.re(f(*args))
    return evaluate


def condition_scale(f, relative_step=mpf(2) ** -40):
    """|value| max(1, cond), cond = sum over the arguments t of |t df/dt / f|
    (the derivatives by central differences at 128 bits)."""
    def scale(args, value, region):
        with mp.workprec(128):
            v = mpf(value)
            total = mpf(0)
            for i, t in enumerate(args):
                if t == 0:
                    continue
                h = abs(mpf(t)) * relative_step
                up = [mpf(a) for a in args]
                down = [mpf(a) for a in args]
                up[i] += h
                down[i] -= h
                total += abs(mpf(t) * (mp.re(f(*up)) - mp.re(f(*down))) / (2 * h))
            return max(abs(float(v)), float(total), DBL_MIN)
    return scale


# Functions of a complex argument: complex arithmetic, psi^(k)(z),
# ln Gamma(z) and w(z) = exp(-z^2) erfc(-iz).  A complex result is tabled
# as two functions, <label>_re and <label>_im, with the same cases; both
# parts are measured against the modulus of the whole value (times the
# condition number where the arguments' rounding dominates), the normwise
# error of a complex result.


def complex_cached(fn):
    """fn(*mpf args) -> mpc, evaluated once per argument tuple and
    precision, so that the real and imaginary tables share the work."""
    cache = {}

    def get(*args):
        key = (tuple(args), mp.prec)
        if key not in cache:
            v = mpmath.mpc(fn(*args))
            # A part far below the modulus carries only the absolute
            # accuracy of the whole: evaluate again with the bits it lacks.
            extra = 0
            while True:
                m = abs(v)
                small = [abs(p) for p in (v.real, v.imag) if p != 0]
                if m == 0 or not small or min(small) >= m * mpf(2) ** -16:
                    break
                need = int(-mp.log(min(small) / m, 2)) + 32
                if need <= extra:
                    break
                extra = need
                with mp.extraprec(extra):
                    v = mpmath.mpc(fn(*args))
            cache[key] = v
        return cache[key]
    return get


def complex_parts(label, samples, classify, value, scale, refine=None):
    """The _re and _im functions of one complex function."""
    return [fn(label + "_re", samples, classify, lambda *a: value(*a).real, scale, refine),
            fn(label + "_im", samples, classify, lambda *a: value(*a).imag, scale, refine)]


def modulus_scale(value):
    """|value(args)| (at least DBL_MIN): the normwise relative error."""
    def scale(args, part, region):
        with mp.workprec(LOW_BITS):
            return max(float(abs(value(*[mpf(a) for a in args]))), DBL_MIN)
    return scale


def random_angle_points(rng, lo, hi, n, angle_lo=-math.pi, angle_hi=math.pi):
    out = []
    for r in log_uniform(rng, lo, hi, n):
        t = rng.uniform(angle_lo, angle_hi)
        out.append((r * math.cos(t), r * math.sin(t)))
    return out


# ---------------------------------------------------------------------------
# Families.  Each function: (label, samples, classifier, mp function, scale,
# refine).  `scale(args, value, region)` gives the case's scale (see the top
# of the file); `refine(region, args, value, scale)`, where given, may file a
# case under another region once its value is known.


class Family:
    def __init__(self, bits, agree_bits, seed, shared, functions):
        self.bits = bits              # the two precisions, in bits
        self.agree_bits = agree_bits  # they must agree to 2^-agree_bits
        self.seed = seed              # label -> seed of its sample generator
        self.shared = shared          # one generator for the family, drawn in order
        self.functions = functions


def fn(label, samples, classify, evaluate_mp, scale=relative_scale, refine=None):
    return (label, samples, classify, evaluate_mp, scale, refine)


def c_double(v):
    if v == 0.0:
        return "-0.0" if math.copysign(1.0, v) < 0 else "0.0"
    return repr(v)


def generate(family, name, path, comment, preamble=()):
    """Evaluates every function of `family` and writes the table
    qel::reference::<name>::kRegions (one array of cases per function and
    region) to `path`, relative to the checkout.  `comment`: the lines of
    the header's opening comment (without the slashes); `preamble`: C++
    lines placed in the namespace before the cases (tables the test needs
    beside them)."""
    table = []
    rngs = {}
    for label, samples, classify, fn_mp, scale_of, refine in family.functions:
        seed = family.seed(label)
        rng = rngs.setdefault(seed, random.Random(seed)) if family.shared else random.Random(seed)
        regions = {}
        seen = set()
        for args in samples(rng):
            args = tuple(float(a) for a in (args if isinstance(args, tuple) else (args,)))
            if len(args) > 4:
                raise ValueError("%s: a case has at most four arguments: %r" % (label, args))
            key = tuple(a.hex() for a in args)
            if key in seen:
                continue
            seen.add(key)
            region = classify(*args)
            if region is None:
                continue
            value = evaluate(fn_mp, args, family.bits, family.agree_bits)
            hi, lo = split(value)
            scale = float(scale_of(args, value, region))
            if refine is not None:
                region = refine(region, args, value, scale)
            if scale > DBL_MAX:
                # Not representable: measured against the largest double
                # instead (stricter), in a region of its own.
                scale = DBL_MAX
                region += "_near_overflow"
            regions.setdefault(region, []).append((args, hi, lo, scale))
        for region in sorted(regions):
            cases = sorted(regions[region])
            if len({len(c[0]) for c in cases}) != 1:
                raise ValueError("%s/%s: cases of different arities" % (label, region))
            table.append((label, region, len(cases[0][0]), cases))
            print("%s/%s: %d cases" % (label, region, len(cases)))
    write_table(name, path, comment, preamble, table)


def write_table(name, path, comment, preamble, table):
    """Writes qel::reference::<name>::kRegions to `path` (relative to the
    checkout) from `table`: (function, region, arity, cases) in order, each
    case (arguments, hi, lo, scale).  `comment` and `preamble` as for
    generate."""
    lines = ["// " + c for c in comment] + [
        "#pragma once",
        "",
        '#include "testing/reference_case.h"',
        "",
        "namespace qel::reference::%s {" % name,
        "",
    ]
    lines += list(preamble)
    rows = []
    for label, region, arity, cases in table:
        array = "k_%s_%s" % (label, region)
        lines.append("inline constexpr ReferenceCase %s[] = {" % array)
        for args, hi, lo, scale in cases:
            padded = list(args) + [0.0] * (4 - len(args))
            lines.append("    {{%s}, %s, %s, %s}," % (", ".join(c_double(a) for a in padded),
                                                     c_double(hi), c_double(lo), c_double(scale)))
        lines.append("};")
        lines.append("")
        rows.append('    {"%s", "%s", %d, %s, sizeof %s / sizeof %s[0]},' % (label, region, arity, array, array, array))
    lines.append("inline constexpr ReferenceRegion kRegions[] = {")
    lines += rows
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::%s" % name)
    lines.append("")
    path = os.path.join(ROOT, path)
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("wrote %s (%d regions)" % (os.path.relpath(path, ROOT), len(rows)))


def sample_arrays(samples):
    """C++ lines of named samples for a table's preamble: one array
    kSample<i> per (name, values) and kSamples, their list, of
    struct Sample {name, n, x}."""
    lines = ["struct Sample {", "  const char *name;", "  int n;", "  const double *x;", "};", ""]
    for i, (_, x) in enumerate(samples):
        lines.append("inline constexpr double kSample%d[] = {%s};" % (i, ", ".join(c_double(float(v)) for v in x)))
    lines.append("")
    lines.append("inline constexpr Sample kSamples[] = {")
    for i, (label, x) in enumerate(samples):
        lines.append('    {"%s", %d, kSample%d},' % (label, len(x), i))
    lines.append("};")
    lines.append("")
    return lines


def run(argv, families, write):
    """The command line of a generator: argv[1:] names the families to
    regenerate (none: all, in order of name); write(name) writes one."""
    names = argv[1:] or sorted(families)
    for name in names:
        if name not in families:
            sys.exit("unknown family %s (known: %s)" % (name, ", ".join(sorted(families))))
        write(name)


def rscript_output(script):
    """What R prints running `script`, passed through a file (a script with
    long data is too long for Rscript -e)."""
    with tempfile.NamedTemporaryFile("w", suffix=".R") as f:
        f.write(script)
        f.flush()
        return subprocess.run(["Rscript", f.name], check=True, capture_output=True, text=True).stdout
