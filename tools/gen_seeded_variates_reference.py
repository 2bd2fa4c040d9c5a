#!/usr/bin/python3
# Needs python3-scipy (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Reference values for the variates on the seeded generators.

An independent model of each method, written from its description: the
uniform streams (the basic generator x := 13^13 x mod 2^60 in big
integers; the first Wichmann-Hill generator in its scalar and vector forms)
and every transformation and rejection test, with the library's own log,
exp, cos and pow (library_libm: the copies every build computes with), so
that the values are the library's to the last bit, and the final generator
state says how many uniforms each call consumed.  Bin edges for the goodness-of-fit
tests are quantiles from scipy.

Prints the header; --write [PATH] writes it (default
random/tests/seeded_variates_reference.h).
"""
import math
import struct
import sys
from fractions import Fraction

from scipy import stats

from library_libm import libm

DEFAULT = "random/tests/seeded_variates_reference.h"
A13 = 13 ** 13
M60 = 2 ** 60
CAP = 1.0 - 2.0 ** -53
WH1 = (125, 117, 127, 126, 16770647, 16770643, 16770623, 16770617)  # first Wichmann-Hill row


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


EPS = from_bits(0x3CA000000000000E)        # machine precision of the library
SAFE_MIN = from_bits(0x0010000000000011)   # its safe range
LARGEST = from_bits(0x7FEFFFFFFFFFFFE2)    # its largest real
PI = math.pi
CHENG_LOG4 = 1.3862943649291992
CHENG_1PLOG5 = 2.609437942504883
GAMMA_ZERO_BOUND = 1e-4
VON_MISES_NORMAL_LIMIT = 1e8


class Basic:
    """The basic generator after seeding with s (the initialisation skips one value)."""

    def __init__(self, s):
        self.x = (A13 * (4 * abs(s) + 2)) % M60
        self.igen = 0

    def _next(self):
        self.x = (A13 * self.x) % M60
        return min(float(Fraction(self.x, M60)), CAP)

    def scalar(self):
        return self._next()

    def vector(self, n):
        return [self._next() for _ in range(n)]

    def state(self):
        return [(self.x >> (15 * k)) & 0x7FFF for k in range(4)]


class WichmannHill:
    def __init__(self, s):
        self.v = [s, s + 1, s + 2, s + 3]
        self.igen = 1

    def _step(self):
        a, m = WH1[:4], WH1[4:]
        self.v = [(a[k] * self.v[k]) % m[k] for k in range(4)]

    def scalar(self):
        self._step()
        x, m = self.v, WH1[4:]
        s = ((x[0] / m[0] + x[2] / m[2]) + x[1] / m[1]) + x[3] / m[3]
        return math.fmod(s, 1.0)

    def vector(self, n):
        out = []
        for _ in range(n):
            self._step()
            x, m = self.v, WH1[4:]
            s = ((x[3] / m[3] + x[2] / m[2]) + x[1] / m[1]) + x[0] / m[0]
            out.append(math.fmod(s, 1.0) + EPS / 4.0)
        return out

    def state(self):
        return list(self.v)


def make(igen, seed):
    return Basic(seed) if igen == 0 else WichmannHill(seed)


def log(v):
    """The C log: -inf at 0 (Python raises)."""
    return -math.inf if v == 0.0 else libm.log(v)


def exp_or_inf(v):
    try:
        return libm.exp(v)
    except OverflowError:
        return math.inf


class Groups:
    """Pairs or triples out of blocks of at most `limit` uniforms."""

    def __init__(self, g, width, limit):
        self.g, self.width, self.limit, self.buf = g, width, limit, []

    def next(self, remaining):
        if not self.buf:
            self.buf = self.g.vector(min(self.limit, self.width * remaining))
        grp, self.buf = self.buf[:self.width], self.buf[self.width:]
        return grp


def blocks_map(g, n, f):
    out = []
    while len(out) < n:
        k = min(128, n - len(out))
        out += [f(u) for u in g.vector(k)]
    return out


def normal(g, mu, var, n):
    sd = math.sqrt(var)
    out = []
    while True:
        m = min(n - len(out), 128) // 2 * 2
        if m <= 0:
            break
        u = g.vector(m)
        for k in range(0, m, 2):
            r = math.sqrt(-2.0 * libm.log(u[k])) * sd
            s, c = libm.sin_cos_pi(2.0 * u[k + 1])  # the angle 2 pi u
            out.append(mu + r * c)
            out.append(mu + r * s)
        if len(out) >= n:
            break
    if n % 2:
        u1, u2 = g.vector(2)
        out.append(mu + sd * math.sqrt(-2.0 * libm.log(u1)) * libm.sin_cos_pi(2.0 * u2)[1])
    return out


def gamma(g, a, b, n):
    out = []
    if n <= 0:
        return out
    if a < 1.0:
        t = 1.0 - a
        p = t / (t + a * libm.exp(-t))
        q = p * libm.pow(SAFE_MIN / t, a)
        zero = 1.0 - q < GAMMA_ZERO_BOUND
        gr = Groups(g, 2, 128)
        while len(out) < n:
            u1, u2 = gr.next(n - len(out))
            if u1 <= q:
                if zero:
                    out.append(0.0)
                continue
            if u1 <= p:
                y = t * libm.pow(u1 / p, 1.0 / a)
                w = y
            else:
                y = t + log((1.0 - p) / (1.0 - u1))
                w = t * log(y / t)
            if 1.0 - u2 > w:
                ok = True
            elif 1.0 / u2 - 1.0 <= w:
                ok = False
            else:
                ok = -log(u2) > w
            if ok:
                out.append(y * b)
    elif a == 1.0:
        out = blocks_map(g, n, lambda u: -log(u) * b)
    else:
        b1, c = a - 1.0, 3.0 * a - 0.75
        basic = g.igen == 0
        gr = Groups(g, 2, 128)
        while len(out) < n:
            if basic:
                u = g.scalar()
            else:
                u, v = gr.next(n - len(out))
            w = u - u * u
            s = math.sqrt(c / w) * (u - 0.5)
            y = b1 + s
            if y <= 0.0:
                continue
            if basic:
                v = g.scalar()
            z = 64.0 * w * w * w * v * v
            ok = z < 1.0 - 2.0 * s * s / y
            if not ok and not basic and z <= 0.0:
                ok = True
            if not ok:
                ok = log(z) < 2.0 * (b1 * log(y / b1) - s)
            if ok:
                out.append(y * b)
    return out


def student_t(g, df, n):
    out = []
    while len(out) < n:
        k = min(128, n - len(out))
        z = normal(g, 0.0, 1.0, k)
        gg = gamma(g, df / 2.0, 2.0, k)
        out += [math.sqrt(df / gg[j]) * z[j] for j in range(k)]
    return out


def f_dist(g, d1, d2, n):
    x = gamma(g, d1 / 2.0, 2.0, n)
    out = []
    while len(out) < n:
        k = min(128, n - len(out))
        gg = gamma(g, d2 / 2.0, 2.0, k)
        i0 = len(out)
        out += [d2 * x[i0 + j] / (d1 * gg[j]) for j in range(k)]
    return out


def beta(g, a, b, n):
    lo, hi, sw = min(a, b), max(a, b), b < a
    out = []
    gr = Groups(g, 2, 128)
    if a < 0.5 and b < 0.5:
        while len(out) < n:
            u1, u2 = gr.next(n - len(out))
            s1 = libm.pow(u1, 1.0 / a)
            s = s1 + libm.pow(u2, 1.0 / b)
            if 0.0 < s <= 1.0:
                out.append(s1 / s)
            elif s == 0.0:
                d = log(u2) / b - log(u1) / a
                out.append(1.0 / (1.0 + exp_or_inf(d)))
    elif lo > 1.0:
        al = lo + hi
        be = math.sqrt((al - 2.0) / (2.0 * lo * hi - al))
        ga = lo + 1.0 / be
        while len(out) < n:
            u1, u2 = gr.next(n - len(out))
            v = be * log(u1 / (1.0 - u1))
            w = lo * exp_or_inf(v)
            z = u1 * u1 * u2
            r = ga * v - CHENG_LOG4
            s = lo + r - w
            if 5.0 * z <= s + CHENG_1PLOG5:
                ok = True
            elif s >= log(z):
                ok = True
            else:
                ok = not (r + al * log(al / (hi + w)) < log(z))
            if ok:
                out.append(hi / (hi + w) if sw else w / (hi + w))
    elif lo < 1.0 < hi:
        t = (1.0 - lo) / (hi + 1.0 - lo)
        p = hi * t / (hi * t + lo * libm.pow(1.0 - t, hi))
        while len(out) < n:
            u1, u2 = gr.next(n - len(out))
            if u1 <= p:
                y = t * libm.pow(u1 / p, 1.0 / lo)
                if (hi - 1.0) * log(1.0 - y) < log(u2):
                    continue
            else:
                y = 1.0 - (1.0 - t) * libm.pow((1.0 - u1) / (1.0 - p), 1.0 / hi)
                if (lo - 1.0) * log(y / t) < log(u2):
                    continue
            out.append(1.0 - y if sw else y)
    else:
        al, be, de = lo + hi, 1.0 / lo, 1.0 + hi - lo
        k1 = de * (0.0138889 + 0.0416667 * lo) / (hi * be - 0.777778)
        k2 = 0.25 + (0.5 + 0.25 / de) * lo
        while len(out) < n:
            u1, u2 = gr.next(n - len(out))
            y = u1 * u2
            z = u1 * y
            full = False
            if u1 < 0.5:
                if u1 < SAFE_MIN or z <= 0.0 or 0.25 * u2 + z - y >= k1:
                    continue
                full = True
            else:
                if z >= k2:
                    continue
                if z > 0.25:
                    full = True
            v = be * log(u1 / (1.0 - u1))
            w = hi * exp_or_inf(v)
            if full:
                r = al * (log(al / (lo + w)) + v) - CHENG_LOG4
                if not (z - 1.0 <= r):
                    if z - 1.0 > r * z or not (log(z) <= r):
                        continue
            if math.isinf(w):
                out.append(1.0 if sw else 0.0)
            else:
                out.append(w / (lo + w) if sw else lo / (lo + w))
    return out


def uniform(g, a, b, n):
    if a == b:
        return [a] * n
    u = g.vector(n)
    return [b * v for v in u] if a == 0.0 else [a + (b - a) * v for v in u]


def triangular(g, lo, hi, mode, n):
    if lo == hi:
        return [mode] * n
    d = hi - lo
    u = g.vector(n)
    if mode == hi:
        return [lo + d * math.sqrt(v) for v in u]
    if mode == lo:
        return [hi - d * math.sqrt(1.0 - v) for v in u]
    h, gg, f = (mode - lo) / d, (mode - lo) * d, (hi - mode) * d
    return [lo + math.sqrt(gg * v) if v <= h else hi - math.sqrt(f * (1.0 - v)) for v in u]


def cauchy(g, med, sq, n):
    out = []
    gr = Groups(g, 2, 128)
    while len(out) < n:
        u1, u2 = gr.next(n - len(out))
        c = 2.0 * u1 - 1.0
        if c * c + u2 * u2 <= 1.0:
            out.append(med + sq * c / u2)
    return out


def von_mises(g, k, n):
    if k > VON_MISES_NORMAL_LIMIT:
        return normal(g, 0.0, 1.0 / k, n)
    tau = 1.0 + math.sqrt(1.0 + 4.0 * k * k)
    rho = (tau - math.sqrt(2.0 * tau)) / (2.0 * k)
    r = 1.0 / k if rho == 0.0 else (1.0 + rho * rho) / (2.0 * rho)

    def cand(u1):
        z = libm.cos(PI * u1)
        return min(1.0, max(-1.0, (1.0 + r * z) / (r + z)))

    def accepts(c, u2):
        if c * (2.0 - c) > u2:
            return True
        lhs = libm.log(c) - libm.log(u2) + 1.0 if u2 * LARGEST < c else libm.log(c / u2) + 1.0
        return lhs >= c

    out = []
    gr = Groups(g, 3, 150)
    while len(out) < n:
        if g.igen == 0:
            f = cand(g.scalar())
            c = k * (r - f)
            if c <= 0.0 or not accepts(c, g.scalar()):
                continue
            u3 = g.scalar()
        else:
            u1, u2, u3 = gr.next(n - len(out))
            f = cand(u1)
            c = k * (r - f)
            if c <= 0.0 or not accepts(c, u2):
                continue
        ang = libm.acos(f)
        out.append(-ang if u3 < 0.5 else ang)
    return out


def bernoulli(g, p, n):
    return [1.0 if g.scalar() < p else 0.0 for _ in range(n)]


# routine: (model, real argument count, integer argument count)
MODELS = {
    "g05kec": lambda g, r, i, n: bernoulli(g, r[0], n),
    "g05lac": lambda g, r, i, n: normal(g, r[0], r[1], n),
    "g05lkc": lambda g, r, i, n: [libm.exp(v) for v in normal(g, r[0], r[1], n)],
    "g05lfc": lambda g, r, i, n: gamma(g, r[0], r[1], n),
    "g05lcc": lambda g, r, i, n: gamma(g, i[0] / 2.0, 2.0, n),
    "g05lbc": lambda g, r, i, n: student_t(g, i[0], n),
    "g05ldc": lambda g, r, i, n: f_dist(g, i[0], i[1], n),
    "g05lec": lambda g, r, i, n: beta(g, r[0], r[1], n),
    "g05lgc": lambda g, r, i, n: uniform(g, r[0], r[1], n),
    "g05lhc": lambda g, r, i, n: triangular(g, r[0], r[1], r[2], n),
    "g05ljc": lambda g, r, i, n: blocks_map(g, n, lambda u: -r[0] * libm.log(u)),
    "g05llc": lambda g, r, i, n: cauchy(g, r[0], r[1], n),
    "g05lmc": lambda g, r, i, n: blocks_map(g, n, lambda u: libm.pow(-r[1] * libm.log(u), 1.0 / r[0])),
    "g05lnc": lambda g, r, i, n: blocks_map(g, n, lambda u: r[0] + r[1] * libm.log(u / (1.0 - u))),
    "g05lpc": lambda g, r, i, n: von_mises(g, r[0], n),
}

# Exact-value cases: routine, reals, ints, n (for g05kec: calls).  Each runs
# on the basic generator (seed 1762) and on the first Wichmann-Hill
# generator (seeds 4711..4714).
EXACT = [
    ("g05kec", [0.3], [], 40), ("g05kec", [0.0], [], 3), ("g05kec", [1.0], [], 3),
    ("g05lac", [1.5, 4.0], [], 7), ("g05lac", [0.0, 1.0], [], 129), ("g05lac", [2.0, 0.0], [], 5),
    ("g05lac", [-1.0, 0.25], [], 1),
    ("g05lkc", [0.5, 0.25], [], 9),
    ("g05lfc", [0.4, 2.0], [], 150), ("g05lfc", [1.0, 3.0], [], 130), ("g05lfc", [1.0000001, 1.0], [], 40),
    ("g05lfc", [2.5, 0.5], [], 150), ("g05lfc", [1.05, 1.0], [], 60), ("g05lfc", [1e-5, 1.0], [], 5),
    ("g05lfc", [1e-8, 1.0], [], 20),
    ("g05lcc", [], [1], 40), ("g05lcc", [], [2], 40), ("g05lcc", [], [7], 40),
    ("g05lbc", [], [3], 200), ("g05lbc", [], [1], 9),
    ("g05ldc", [], [4, 7], 140), ("g05ldc", [], [1, 2], 5),
    ("g05lec", [0.3, 0.3], [], 100), ("g05lec", [0.3, 0.6], [], 100), ("g05lec", [0.6, 0.3], [], 100),
    ("g05lec", [0.5, 3.0], [], 100), ("g05lec", [3.0, 0.5], [], 100), ("g05lec", [2.0, 2.0], [], 100),
    ("g05lec", [5.0, 2.0], [], 100), ("g05lec", [1.0, 3.0], [], 60), ("g05lec", [0.6, 0.01], [], 200),
    ("g05lec", [0.01, 0.6], [], 60), ("g05lec", [0.001, 0.002], [], 60),
    ("g05lgc", [-2.0, 3.0], [], 130), ("g05lgc", [0.0, 4.0], [], 10), ("g05lgc", [1.5, 1.5], [], 4),
    ("g05lhc", [1.0, 4.0, 2.0], [], 30), ("g05lhc", [1.0, 4.0, 1.0], [], 10), ("g05lhc", [1.0, 4.0, 4.0], [], 10),
    ("g05lhc", [2.0, 2.0, 2.0], [], 3),
    ("g05ljc", [2.5], [], 140),
    ("g05llc", [1.0, 2.0], [], 140), ("g05llc", [3.0, 0.0], [], 5),
    ("g05lmc", [1.7, 2.0], [], 20), ("g05lnc", [-1.0, 0.5], [], 20),
    ("g05lpc", [0.5], [], 60), ("g05lpc", [20.0], [], 60), ("g05lpc", [1e-9], [], 10), ("g05lpc", [3e7], [], 20), ("g05lpc", [1e8], [], 20), ("g05lpc", [2e8], [], 5),
    ("g05lpc", [1e13], [], 7), ("g05lpc", [math.inf], [], 3),
]

BASIC_SEED = 1762
WH_SEED = 4711

# Goodness of fit: routine, reals, ints, igen, scipy distribution.
FIT = [
    ("g05lac", [1.0, 4.0], [], 0, stats.norm(1.0, 2.0)),
    ("g05lac", [1.0, 4.0], [], 1, stats.norm(1.0, 2.0)),
    ("g05lkc", [0.5, 0.25], [], 1, stats.lognorm(0.5, scale=libm.exp(0.5))),
    ("g05lfc", [0.4, 2.0], [], 0, stats.gamma(0.4, scale=2.0)),
    ("g05lfc", [2.5, 0.5], [], 0, stats.gamma(2.5, scale=0.5)),
    ("g05lfc", [2.5, 0.5], [], 1, stats.gamma(2.5, scale=0.5)),
    ("g05lfc", [1.0, 3.0], [], 1, stats.gamma(1.0, scale=3.0)),
    ("g05lcc", [], [1], 0, stats.chi2(1)),
    ("g05lcc", [], [5], 1, stats.chi2(5)),
    ("g05lbc", [], [3], 0, stats.t(3)),
    ("g05lbc", [], [1], 1, stats.t(1)),
    ("g05ldc", [], [4, 7], 0, stats.f(4, 7)),
    ("g05lec", [0.3, 0.3], [], 0, stats.beta(0.3, 0.3)),
    ("g05lec", [0.3, 0.6], [], 1, stats.beta(0.3, 0.6)),
    ("g05lec", [3.0, 0.5], [], 0, stats.beta(3.0, 0.5)),
    ("g05lec", [2.0, 5.0], [], 1, stats.beta(2.0, 5.0)),
    ("g05lec", [0.8, 0.9], [], 0, stats.beta(0.8, 0.9)),
    ("g05lgc", [-2.0, 3.0], [], 1, stats.uniform(-2.0, 5.0)),
    ("g05lhc", [1.0, 4.0, 2.0], [], 0, stats.triang(1.0 / 3.0, loc=1.0, scale=3.0)),
    ("g05lhc", [1.0, 4.0, 1.0], [], 1, stats.triang(0.0, loc=1.0, scale=3.0)),
    ("g05ljc", [2.5], [], 1, stats.expon(scale=2.5)),
    ("g05llc", [1.0, 2.0], [], 0, stats.cauchy(1.0, 2.0)),
    ("g05lmc", [1.7, 2.0], [], 1, stats.weibull_min(1.7, scale=2.0 ** (1.0 / 1.7))),
    ("g05lnc", [-1.0, 0.5], [], 0, stats.logistic(-1.0, 0.5)),
    ("g05lpc", [0.5], [], 0, stats.vonmises(0.5)),
    ("g05lpc", [20.0], [], 1, stats.vonmises(20.0)),
    ("g05lpc", [1e-9], [], 0, stats.vonmises(1e-9)),
    # On either side of the Normal limit (at such concentrations the von
    # Mises and Normal distributions agree to about 1/vk).
    ("g05lpc", [5e7], [], 1, stats.norm(0.0, 5e7 ** -0.5)),
    ("g05lpc", [1e9], [], 0, stats.norm(0.0, 1e9 ** -0.5)),
]
FIT_N = 5000
FIT_BINS = 20


def fmt(v):
    if math.isinf(v):
        return "kInf" if v > 0 else "-kInf"
    return repr(float(v))


def arr(vals):
    return "{" + ", ".join(fmt(v) for v in vals) + "}"


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    L = ["// Generated by tools/gen_seeded_variates_reference.py; do not edit.", "#pragma once", "",
         "#include <limits>", "", "namespace qel::seeded_reference {", "",
         "inline constexpr double kInf = std::numeric_limits<double>::infinity();",
         "inline constexpr int kBasicSeed = %d;  // igen 0: iseed {seed, 0, 0, 0} through g05kbc" % BASIC_SEED,
         "inline constexpr int kWichmannHillSeed = %d;  // igen 1: iseed {s, s+1, s+2, s+3}" % WH_SEED, ""]
    values, rows = [], []
    for routine, r, i, n in EXACT:
        for igen in (0, 1):
            g = make(igen, BASIC_SEED if igen == 0 else WH_SEED)
            x = MODELS[routine](g, r, i, n)
            assert len(x) == n
            rows.append("    {\"%s\", %d, %s, %s, %d, %d, %s}," % (
                routine, igen, arr((r + [0.0, 0.0, 0.0])[:3]), "{%s}" % ", ".join(str(v) for v in (i + [0, 0])[:2]),
                n, len(values), "{%s}" % ", ".join(str(v) for v in g.state())))
            values += x
    L.append("// Every value of every exact case, one after the other.")
    L.append("inline constexpr double kValues[] = {")
    for k in range(0, len(values), 4):
        L.append("    " + ", ".join(fmt(v) for v in values[k:k + 4]) + ",")
    L.append("};")
    L.append("")
    L.append("struct ExactCase {\n  const char *routine;\n  int igen;\n  double real[3];\n  int integer[2];\n"
             "  int n;\n  int first;     // index of the first value in kValues\n"
             "  int final[4];   // iseed after the call\n};")
    L.append("inline constexpr ExactCase kExactCases[] = {")
    L += rows
    L.append("};")
    L.append("")
    L.append("// Goodness of fit: %d variates, %d bins of equal probability between the" % (FIT_N, FIT_BINS))
    L.append("// quantiles below (the outer bins open).")
    L.append("inline constexpr int kFitCount = %d;" % FIT_N)
    L.append("struct FitCase {\n  const char *routine;\n  int igen;\n  double real[3];\n  int integer[2];\n"
             "  double edges[%d];\n};" % (FIT_BINS - 1))
    L.append("inline constexpr FitCase kFitCases[] = {")
    for routine, r, i, igen, dist in FIT:
        edges = [float(dist.ppf(k / FIT_BINS)) for k in range(1, FIT_BINS)]
        L.append("    {\"%s\", %d, %s, {%s}, %s}," % (routine, igen, arr((r + [0.0, 0.0, 0.0])[:3]),
                                                   ", ".join(str(v) for v in (i + [0, 0])[:2]), arr(edges)))
    L.append("};")
    L.append("// Chi-square with %d degrees of freedom at significance 0.001." % (FIT_BINS - 1))
    L.append("inline constexpr double kFitCritical = %r;" % float(stats.chi2.ppf(0.999, FIT_BINS - 1)))
    L.append("")
    L.append("}  // namespace qel::seeded_reference")
    text = "\n".join(L) + "\n"
    if len(argv) > 1 and argv[1] == "--write":
        with open(argv[2] if len(argv) > 2 else DEFAULT, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
