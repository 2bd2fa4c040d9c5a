#!/usr/bin/python3
# Needs python3-mpmath, python3-numpy, python3-scipy, r-base-core and
# r-cran-mvtnorm (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values for the multivariate Normal, studentized range and
chi-square combination tests (the bivariate Normal's accuracy table comes
from tools/gen_bivariate_normal_reference.py).

- Normal rectangle and tail probabilities of dimension 1 to 6: R's
  mvtnorm::pmvnorm (Genz-Bretz, absolute error 1e-10).
- Studentized range: scipy's studentized_range checked against R's ptukey
  (R alone above 2000 degrees of freedom, Student's t below 2); deviates: the root of ptukey(q) = p found
  by uniroot to 1e-13, with the density there (central difference), so a
  test can turn an error in q into one in probability.
- P(X <= c) and the density of X = sum a_j chi2(mult_j; rlamda_j): Imhof's
  inversion integrals evaluated with mpmath at two precisions through the
  generator core (tools/reference_core.py), relative error, in
  basicstats/tests/chisq_combination_reference.h by the index of
  the case in kChisqCombination; checked against scipy's non-central
  chi-square where X has one term.

Prints the header; --write [PATH] writes it (default
basicstats/tests/mvn_range_chisq_reference.h).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mpmath as mp  # noqa: E402
import numpy as np  # noqa: E402
from scipy import stats  # noqa: E402

from reference_core import Family, fn, generate  # noqa: E402

DEFAULT = "basicstats/tests/mvn_range_chisq_reference.h"

def covariance(n, kind):
    """A fixed covariance matrix of dimension n (symmetric, positive definite)."""
    sd = np.array([1.0, 2.0, 0.5, 1.5, 0.8, 1.2])[:n]
    if kind == "ar":
        r = np.array([[0.6 ** abs(i - j) for j in range(n)] for i in range(n)])
    elif kind == "equi":
        r = np.full((n, n), -0.15) + np.eye(n) * 1.15
    else:
        g = np.random.default_rng(20261214 + n).normal(size=(n, n + 2))
        c = g @ g.T
        d = np.sqrt(np.diag(c))
        r = c / np.outer(d, d)
    return r * np.outer(sd, sd)


# (tail, n, covariance kind, lower, upper, mean); tails L, U, C.
MVN = [
    ("C", 1, "ar", [-1.0], [2.0], [0.5]),
    ("L", 1, "ar", [0.0], [-0.7], [0.2]),
    ("U", 1, "ar", [1.3], [0.0], [-0.4]),
    ("L", 2, "ar", [0, 0], [1.0, 0.5], [0.1, -0.3]),
    ("U", 2, "rand", [-0.5, 1.0], [0, 0], [0.0, 0.5]),
    ("C", 2, "equi", [-1.0, -2.0], [1.5, 2.5], [0.2, 0.0]),
    ("C", 3, "ar", [-1.0, -2.0, -0.6], [1.0, 2.0, 0.4], [0.0, 0.0, 0.0]),
    ("L", 3, "rand", [0, 0, 0], [0.5, 1.5, 0.2], [0.0, -0.5, 0.1]),
    ("U", 3, "equi", [-0.2, 0.5, -0.4], [0, 0, 0], [0.1, 0.2, -0.1]),
    ("L", 3, "ar", [0, 0, 0], [-2.0, 1.0, 0.6], [0.0, 0.0, 0.0]),
    ("C", 4, "ar", [-1.5, -2.0, -0.4, -1.0], [1.0, 3.0, 0.8, 2.0], [0.0, 0.5, 0.0, 0.3]),
    ("L", 4, "rand", [0, 0, 0, 0], [1.0, 2.0, 0.3, 1.5], [0.0, 0.0, 0.0, 0.0]),
    ("U", 4, "equi", [-1.0, -1.5, 0.0, -0.5], [0, 0, 0, 0], [0.0, 0.0, 0.2, 0.0]),
    ("C", 5, "rand", [-2.0, -3.0, -1.0, -2.0, -1.5], [1.5, 2.5, 0.7, 2.0, 1.0], [0.0, 0.0, 0.0, 0.0, 0.0]),
    ("L", 5, "ar", [0] * 5, [1.0, 2.0, 0.5, 1.5, 1.0], [0.0, 0.2, 0.0, -0.1, 0.0]),
    ("C", 6, "ar", [-2.0, -4.0, -1.0, -3.0, -1.6, -2.4], [2.0, 4.0, 1.0, 3.0, 1.6, 2.4], [0.0] * 6),
    ("U", 6, "equi", [-1.0, -2.0, -0.5, -1.5, -0.8, -1.2], [0] * 6, [0.0] * 6),
]

# (q, v, ir) for the probability; v above 2000 takes the single integral.
RANGE = [(3.5, 10.0, 3), (1.0, 1.0, 2), (5.0, 2.0, 10), (2.0, 5.0, 5), (4.5, 20.0, 8), (3.0, 120.0, 4),
         (6.0, 30.0, 50), (2.5, 200.0, 20), (3.3, 2000.0, 6), (3.3, 2001.0, 6), (0.5, 60.0, 3), (2.0, 1.5, 2),
         (6.0, 1000.0, 100), (1.8, 3.0, 2), (0.2, 25.0, 2), (4.0, 7.5, 3), (12.0, 4.0, 20), (3.0, 5000.0, 12)]
# (p, v, ir) for the deviate.
DEVIATE = [(0.95, 10.0, 3), (0.5, 20.0, 5), (0.99, 3.0, 4), (0.05, 60.0, 10), (0.9, 1.0, 2), (0.3, 120.0, 30),
           (0.975, 5000.0, 6), (0.75, 4.0, 8), (0.1, 2.0, 2), (0.999, 40.0, 12)]

# (a, mult, rlamda, c)
CHISQ = [
    ([1.0], [3], [0.0], 2.5),
    ([1.0], [4], [2.0], 5.0),
    ([2.0], [1], [3.0], 0.3),
    ([0.5, 1.0, 2.0], [1, 2, 3], [0.0, 1.0, 0.5], 6.0),
    ([1.0, 10.0], [2, 1], [0.3, 0.0], 8.0),
    ([3.0, 1.5, 0.7, 0.2], [1, 1, 2, 5], [2.0, 0.0, 1.5, 0.1], 4.0),
    ([0.8, 1.2], [5, 7], [4.0, 6.0], 40.0),
    ([1.0, 1.0, 1.0], [1, 1, 1], [0.5, 0.5, 0.5], 1.0),
    ([0.25, 0.3], [6, 4], [0.0, 0.0], 1.2),
    ([5.0, 1.0], [2, 2], [1.0, 1.0], 30.0),
]


def imhof(a, mult, rlamda, c):
    """(P(X <= c), density at c) by Imhof's inversion formulas, at the
    working precision."""
    a = [mp.mpf(v) for v in a]
    rl = [mp.mpf(v) for v in rlamda]
    c = mp.mpf(c)

    def theta(u):
        s = sum(h * mp.atan(l * u) + d * l * u / (1 + (l * u) ** 2) for l, h, d in zip(a, mult, rl))
        return s / 2 - c * u / 2

    def rho(u):
        p = mp.mpf(1)
        e = mp.mpf(0)
        for l, h, d in zip(a, mult, rl):
            p *= (1 + (l * u) ** 2) ** (mp.mpf(h) / 4)
            e += d * (l * u) ** 2 / (1 + (l * u) ** 2)
        return p * mp.exp(e / 2)

    def fp(u):
        if u == 0:
            return sum(h * l + d * l for l, h, d in zip(a, mult, rl)) / 2 - c / 2
        return mp.sin(theta(u)) / (u * rho(u))

    omega = c / 2
    ip = mp.quadosc(fp, [0, mp.inf], omega=omega)
    idens = mp.quadosc(lambda u: mp.cos(theta(u)) / rho(u), [0, mp.inf], omega=omega)
    return mp.mpf(0.5) - ip / mp.pi, idens / (2 * mp.pi)


def r_eval(lines):
    code = "library(mvtnorm)\noptions(digits=17)\n" + "\n".join(lines)
    out = subprocess.run(["Rscript", "-e", code], capture_output=True, text=True, check=True).stdout
    return [float(v) for v in out.split()]


def rvec(v):
    return "c(" + ",".join(repr(float(x)) for x in v) + ")"


def mvn_values():
    lines = ["set.seed(1)"]
    for tail, n, kind, lo, up, mean in MVN:
        s = covariance(n, kind)
        if tail == "L":
            lower, upper = "rep(-Inf,%d)" % n, rvec(up)
        elif tail == "U":
            lower, upper = rvec(lo), "rep(Inf,%d)" % n
        else:
            lower, upper = rvec(lo), rvec(up)
        sig = "matrix(%s,%d,%d)" % (rvec(s.flatten()), n, n)
        lines.append("cat(sprintf('%%.17g', pmvnorm(lower=%s, upper=%s, mean=%s, sigma=%s, "
                     "algorithm=GenzBretz(maxpts=2e7, abseps=1e-10, releps=0))[1]), '\\n')"
                     % (lower, upper, rvec(mean), sig))
    return r_eval(lines)


# Above 2000 degrees of freedom the routine takes s = 1, the limit of
# infinitely many degrees of freedom; the reference is that limit
# (ptukey with df = Inf), and kRangeLimitError in the header records how far it lies from
# the distribution at the same v.
def rdf(v):
    return "Inf" if v > 2000 else repr(v)


# R's ptukey needs v >= 2; with two groups Q = sqrt(2) |T|, T Student's t
# with v degrees of freedom, which serves there.
def range_values():
    lines = ["cat(sprintf('%%.17g', ptukey(%r, %d, %s)), '\\n')" % (q, ir, rdf(v)) for q, v, ir in RANGE if v >= 2]
    r = iter(r_eval(lines))
    values = []
    for q, v, ir in RANGE:
        if v < 2:
            values.append(2 * stats.t.cdf(q / np.sqrt(2), v) - 1)
            continue
        value = next(r)
        if v <= 2000:
            # R's ptukey is itself accurate to a few 1e-6 at most (7e-6 off at
            # q 12, v 4, ir 20): scipy's integral, which agrees with it to 1e-5,
            # is the reference.
            other = float(stats.studentized_range.cdf(q, ir, v))
            assert abs(other - value) < 1e-5, (q, v, ir, value, other)
            value = other
        values.append(value)
    return values


def deviate_values():
    lines = []
    for p, v, ir in DEVIATE:
        if v < 2:
            continue
        lines.append("f <- function(q) ptukey(q, %d, %s) - %r" % (ir, rdf(v), p))
        lines.append("q <- uniroot(f, c(1e-3, 200), tol=1e-13)$root")
        lines.append("h <- 1e-4 * q")
        lines.append("d <- (ptukey(q + h, %d, %s) - ptukey(q - h, %d, %s)) / (2 * h)" % (ir, rdf(v), ir, rdf(v)))
        lines.append("cat(sprintf('%.17g', q), sprintf('%.17g', d), '\\n')")
    r = iter(r_eval(lines))
    result = []
    for p, v, ir in DEVIATE:
        if v >= 2:
            result.append((next(r), next(r)))
        else:
            assert ir == 2
            t = stats.t.ppf((1 + p) / 2, v)
            result.append((np.sqrt(2) * t, np.sqrt(2) * stats.t.pdf(t, v)))
    return result


def fmt(v):
    return "%.17g" % float(v)


def chisq_combination(k):
    """Result k (0: P(X <= c), 1: the density) of the case whose index in
    CHISQ is the argument."""
    return lambda i: imhof(*CHISQ[int(i)])[k]


CHISQ_FAMILY = Family((128, 192), 100, lambda label: label, False, [
    fn("chisq_combination_p", lambda rng: [(float(i),) for i in range(len(CHISQ))], lambda i: "all",
       chisq_combination(0)),
    fn("chisq_combination_pdf", lambda rng: [(float(i),) for i in range(len(CHISQ))], lambda i: "all",
       chisq_combination(1)),
])


def main():
    generate(CHISQ_FAMILY, "chisq_combination",
             os.path.join("basicstats", "tests", "chisq_combination_reference.h"), [
                 "Reference values of P(X <= c) and the density of X = sum a_j chi2(mult_j;",
                 "rlamda_j), by Imhof's integrals in mpmath at 128 and 192 bits, for the cases of",
                 "kChisqCombination (mvn_range_chisq_reference.h) by their index.  Generated by",
                 "tools/gen_mvn_range_chisq_reference.py; do not edit by hand."])
    out = ["// Generated by tools/gen_mvn_range_chisq_reference.py: do not edit.",
           "#pragma once", "",
           "namespace qel::mvn_reference {", ""]
    out.append("// tail 'L', 'U' or 'C'; sig row-major n by n; R mvtnorm::pmvnorm.")
    out.append("struct MvnCase {\n  char tail;\n  int n;\n  double a[6], b[6], mean[6], sig[36];\n  double p;\n};")
    out.append("inline constexpr MvnCase kMvn[] = {")
    values = mvn_values()
    for (tail, n, kind, lo, up, mean), p in zip(MVN, values):
        s = covariance(n, kind)
        out.append("    {'%s', %d, {%s}, {%s}, {%s},\n     {%s},\n     %s}," % (
            tail, n, ", ".join(fmt(v) for v in lo), ", ".join(fmt(v) for v in up),
            ", ".join(fmt(v) for v in mean), ", ".join(fmt(v) for v in s.flatten()), fmt(p)))
    out.append("};\n")

    out.append("struct RangeCase {\n  double q, v;\n  int ir;\n  double p;\n};")
    out.append("// scipy's studentized_range (within 1e-5 of R's ptukey); above v = 2000")
    out.append("// R's ptukey at df = Inf, the single integral's s = 1.")
    out.append("inline constexpr RangeCase kRange[] = {")
    for (q, v, ir), p in zip(RANGE, range_values()):
        out.append("    {%s, %s, %d, %s}," % (fmt(q), fmt(v), ir, fmt(p)))
    out.append("};\n")

    limit = r_eval(["cat(sprintf('%.17g', ptukey(3.3, 6, 2001) - ptukey(3.3, 6, Inf)), '\\n')"])[0]
    out.append("// The single integral's departure from the distribution just above the")
    out.append("// switch: ptukey(3.3, 6, 2001) - ptukey(3.3, 6, Inf).")
    out.append("inline constexpr double kRangeLimitError = %s;\n" % fmt(limit))
    out.append("struct DeviateCase {\n  double p, v;\n  int ir;\n  double q, density;\n};")
    out.append("// The root of R's ptukey(q) = p and the density there (df = Inf above 2000).")
    out.append("inline constexpr DeviateCase kDeviate[] = {")
    for (p, v, ir), (q, d) in zip(DEVIATE, deviate_values()):
        out.append("    {%s, %s, %d, %s, %s}," % (fmt(p), fmt(v), ir, fmt(q), fmt(d)))
    out.append("};\n")

    out.append("struct ChisqCombinationCase {\n  int n;\n  double a[4];\n  int mult[4];\n  double rlamda[4];\n"
               "  double c;\n};")
    out.append("// P(X <= c) and the density of each case are chisq_combination_p and _pdf of")
    out.append("// chisq_combination_reference.h, by the index in this table.")
    out.append("inline constexpr ChisqCombinationCase kChisqCombination[] = {")
    for a, mult, rl, c in CHISQ:
        with mp.workdps(30):
            p, d = imhof(a, mult, rl, c)
        if len(a) == 1:
            want = stats.ncx2.cdf(c / a[0], mult[0], rl[0]) if rl[0] > 0 else stats.chi2.cdf(c / a[0], mult[0])
            wantd = (stats.ncx2.pdf(c / a[0], mult[0], rl[0]) if rl[0] > 0 else stats.chi2.pdf(c / a[0], mult[0]))
            wantd /= a[0]
            assert abs(float(p) - want) < 1e-12 and abs(float(d) - wantd) < 1e-12, (a, mult, rl, c, p, want, d, wantd)
        out.append("    {%d, {%s}, {%s}, {%s}, %s}," % (
            len(a), ", ".join(fmt(v) for v in a), ", ".join(str(v) for v in mult), ", ".join(fmt(v) for v in rl),
            fmt(c)))
    out.append("};\n")
    out.append("}  // namespace qel::mvn_reference")
    text = "\n".join(out) + "\n"
    if "--write" in sys.argv:
        i = sys.argv.index("--write")
        path = sys.argv[i + 1] if i + 1 < len(sys.argv) else DEFAULT
        with open(path, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
