#!/usr/bin/python3
# Needs python3-mpmath, python3-scipy and r-base-core (scripts/deps.sh
# --generators); run with /usr/bin/python3.
"""Reference values for the distribution tests (basicstats).

The accuracy table, basicstats/tests/distribution_function_reference.h, is
built by the generator core (tools/reference_core.py): the Normal, beta,
chi-square and gamma tails and densities, the Normal deviate, the Stirling
remainder, ln(1 + x) and the log beta density, each value computed with
mpmath at two precisions and stored as hi + lo with its scale.  The regions
follow the routes and bounds of the tests.

The other tables, basicstats/tests/sample_summary_reference.h: the samples
whose moments (sample_* of the accuracy table, by the sample's index) the
summary tests check, and R's fivenum (through Rscript, printed to 17
digits).

The helpers below (R through Rscript, the mpmath distribution functions)
serve the other basicstats generators as well.

Usage: /usr/bin/python3 tools/gen_distribution_reference.py
       writes both headers.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scipy.special  # noqa: E402
from mpmath import mp, mpf  # noqa: E402

from reference_core import (DBL_MIN, ROOT, Family, envelope_scale, flushing, fn, generate,  # noqa: E402
                            relative_scale)

DEFAULT = "basicstats/tests/sample_summary_reference.h"
TABLE = "basicstats/tests/distribution_function_reference.h"
BITS = (128, 192)  # the two precisions; they must agree to 2^-AGREE
AGREE = 100


def r_eval(lines):
    """Runs R code that prints one number per line; returns the strings."""
    code = "options(digits=17)\n" + "\n".join(lines) + "\n"
    out = subprocess.run(["Rscript", "-e", code], capture_output=True, text=True, check=True).stdout
    return out.split()


def r_values(exprs):
    """Evaluates R expressions whose results are log values; returns exp in mpmath."""
    lines = ['cat(sprintf("%.17g", ' + e + '), sep="\\n")' for e in exprs]
    with mp.workdps(50):
        return [mp.exp(mpf(s)) if s not in ("-Inf",) else mpf(0) for s in r_eval(lines)]


def r_plain(exprs):
    lines = ['cat(sprintf("%.17g", ' + e + '), sep="\\n")' for e in exprs]
    with mp.workdps(50):
        return [mpf(s) for s in r_eval(lines)]


def fmt(v):
    return repr(float(v))


# ---------------------------------------------------------------------------
# Distribution functions in mpmath, at the working precision.


def lower_gamma(a, x):
    """P(a, x) by Kummer's series (long for large a, hence the term limit)."""
    if x == 0:
        return mpf(0)
    return mp.exp(a * mp.log(x) - x - mp.loggamma(a + 1)) * mp.hyp1f1(1, a + 1, x, maxterms=10**7)


def upper_gamma(a, x):
    """Q(a, x): the complement where P is small, else mpmath's own."""
    if x < a:
        with mp.extraprec(mp.prec):
            return 1 - lower_gamma(a, x)
    return mp.gammainc(a, x, mp.inf, regularized=True)


def lower_beta(a, b, x):
    """I_x(a, b) by the Gauss series below the mean, by symmetry above it."""
    if x == 0:
        return mpf(0)
    if x > a / (a + b):
        with mp.extraprec(mp.prec):
            return 1 - lower_beta(b, a, 1 - x)
    lnbeta = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    return mp.exp(a * mp.log(x) + b * mp.log1p(-x) - mp.log(a) - lnbeta) * mp.hyp2f1(a + b, 1, a + 1, x,
                                                                                    maxterms=10**7)


def upper_beta(a, b, x):
    return lower_beta(b, a, 1 - x)


def beta_density(x, a, b):
    lnbeta = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    return mp.exp((a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - lnbeta)


def normal_lower(x):
    return mp.erfc(-x / mp.sqrt(2)) / 2


def normal_upper(x):
    return mp.erfc(x / mp.sqrt(2)) / 2


def quantile(cdf, p, start):
    """The root of cdf(x) = p near `start` (a nonzero double close to it), by
    secant steps at the working precision on x = start exp(u), so that the
    steps' tolerance is relative to x."""
    p = mpf(p)
    x0 = mpf(start)
    if x0 == 0:
        raise ValueError("no starting value")
    u = mp.findroot(lambda u: cdf(x0 * mp.exp(u)) - p, (mpf(0), mpf(2) ** -40), solver="secant",
                    tol=mpf(2) ** (-mp.prec + 10), maxsteps=400)
    if abs(u) > 1e-9:
        raise ValueError("start %r and root %s disagree" % (start, x0 * mp.exp(u)))
    return x0 * mp.exp(u)


def sized_as_terms(value, *terms):
    """max(|value|, DBL_MIN) times max(1, sum |terms|)."""
    return max(abs(float(value)), DBL_MIN) * max(1.0, sum(abs(float(t)) for t in terms))


def first_word(label):
    return label.split("_")[0]


# ---------------------------------------------------------------------------
# The accuracy table.

NORMAL_X = [-37.5, -37.0, -30.0, -20.0, -10.0, -5.0, -3.0, -2.0, -1.0, -0.5, -1e-3, 0.0, 0.3, 1.0, 1.5,
            2.0, 3.5, 6.0, 8.3, 12.0, 25.0]
NORMAL_P = [1e-300, 1e-100, 1e-20, 1e-10, 1e-5, 1e-3, 0.01, 0.025, 0.05, 0.1, 0.2, 0.25, 0.3, 0.35, 0.4,
            0.45, 0.5, 0.55, 0.6, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 0.975, 0.99, 0.999, 1 - 1e-10]
BETA = [(0.3, 2, 3), (0.5, 0.5, 0.5), (0.01, 0.5, 5), (0.9, 5, 0.5), (0.2, 20, 30), (0.45, 20, 30),
        (0.7, 100, 50), (0.5, 1000, 1000), (0.49, 1000, 1000), (0.3, 1e5, 2e5), (0.001, 0.1, 100),
        (0.999, 2, 2), (0.2, 1, 1), (0.05, 50, 10), (0.95, 10, 50), (0.6, 3.5, 12.25), (0.25, 11, 11),
        (0.02, 1, 200), (1e-4, 3, 3), (0.75, 1e6, 1e6 / 3), (0.3, 12, 400), (0.1, 15, 15)]
CHISQ = [(0.5, 1), (3.84, 1), (10, 5), (100, 50), (1e-3, 3), (30, 2), (200, 150), (0.1, 0.2), (5, 5),
         (60, 100), (1e-6, 1), (150, 10)]
GAMMA = [(1, 1, 1), (2.5, 3, 0.5), (10, 2, 1), (0.01, 0.5, 2), (50, 30, 1), (1000, 900, 1), (1e-5, 2, 1),
         (3, 0.1, 4), (80, 5, 2), (0.5, 20, 0.1), (7, 7, 1), (400, 50, 3)]
STIRLING_X = [0.1, 0.5, 1.0, 1.5, 2.0, 2.000001, 2.5, 3.0, 5.0, 7.0, 7.9, 8.0, 8.000001, 9.0, 10.0, 30.0,
              1e3, 1e6]
LOG1P_X = [1e-20, 1e-8, -0.5, -0.9, 0.3, 0.999, 1.0, 5.0, -1e-12]
LOGBETA = [(0.3, 2, 3), (0.5, 11, 12), (0.2, 50, 20), (0.7, 1e3, 500), (0.5, 1e5, 1e5), (0.01, 15, 300),
           (0.9, 0.5, 0.5), (0.45, 1, 1), (0.999, 40, 2.5)]


def sample_indexes(rng):
    return [(float(i),) for i in range(len(SAMPLES))]


def cases(values):
    return lambda rng: [v if isinstance(v, tuple) else (v,) for v in values]


def normal_region(x):
    return "central" if abs(x) <= 3 else "far"


def normal_density_scale(args, value, region):
    """Relative in the centre; beyond |x| = 3 the value times the true
    condition number x^2 of exp(-x^2/2), whose argument x^2/2 carries the
    rounding of x^2."""
    x = args[0]
    return relative_scale(args, value, region) * (1.0 if region == "central" else x * x)


def normal_deviate_region(p):
    if p == 0.5:
        return "median"
    return "central" if p >= 1e-20 else "far"


def normal_deviate(p):
    """Solved on the smaller tail (1 - p is exact in mpmath); 0 at 1/2."""
    if p == 0.5:
        return mpf(0)
    start = float(scipy.special.ndtri(float(p)))
    if p > 0.5:
        return quantile(normal_upper, 1 - p, start)
    return quantile(normal_lower, p, start)


def beta_region(x, a, b):
    """The tails that the routine computes; where the smaller tail is below
    1e-300 it reports that the probability is too close to 0 or 1 instead
    (tested on its own)."""
    with mp.workprec(128):
        x, a, b = mpf(x), mpf(a), mpf(b)
        if min(lower_beta(a, b, x), upper_beta(a, b, x)) < mpf(10) ** -300:
            return None
    return "series"


def beta_scale(args, value, region):
    """The density term is formed from logarithms whose own rounding moves
    the result by their size times eps, and the series runs to 10 eps: the
    envelope |value| (terms + 1e-14 / (4 * 2.22e-16)), where terms = |ln
    Gamma(a)| + |ln Gamma(b)| + |ln Gamma(a + b)| + |a ln x| + |b ln(1 - x)|
    (a bound of 4 units of 2.22e-16 on it is 4 * 2.22e-16 terms + 1e-14
    relative)."""
    x, a, b = (mpf(t) for t in args)
    with mp.workprec(128):
        terms = (abs(mp.loggamma(a)) + abs(mp.loggamma(b)) + abs(mp.loggamma(a + b)) + abs(a * mp.log(x))
                 + abs(b * mp.log1p(-x)))
        return max(abs(float(value)), DBL_MIN) * (float(terms) + 1e-14 / (4 * 2.22e-16))


def chisq_lower(x, df):
    return lower_gamma(df / 2, x / 2)


def chisq_upper(x, df):
    return upper_gamma(df / 2, x / 2)


def gamma_lower(g, a, b):
    return lower_gamma(a, g / b)


def gamma_upper(g, a, b):
    return upper_gamma(a, g / b)


def everywhere(*args):
    return "all"


def tiny_refine(region, args, value, scale):
    """A value below 1e-300 in a region of its own."""
    return "underflow" if abs(value) < mpf(10) ** -300 else region


def stirling(x):
    return mp.loggamma(x + 1) - x * mp.log(x) + x


def log_beta_density(x, a, b):
    return (a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - (mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b))


def write_table():
    generate(FAMILY, "distributions", TABLE, [
        "Reference values of the distribution functions (tails, densities, the Normal",
        "deviate, the Stirling remainder, ln(1 + x), the log beta density), computed",
        "with mpmath at %d and %d bits.  Generated by tools/gen_distribution_reference.py;" % BITS,
        "do not edit by hand."])


# ---------------------------------------------------------------------------
# Samples for the moments and the five-number summary.

SAMPLES = [
    ([1.0, 2.0, 3.0, 4.0], None),
    ([2.3, -1.5, 7.25, 0.5, 3.0, 3.0, 11.0, -4.0, 2.0], None),
    ([1.5, 2.5, 4.0, 8.0, 16.0, 32.0], [1.0, 2.0, 0.5, 3.0, 0.25, 1.0]),
    ([10.0, -3.0, 4.0, 2.0, 9.0, 1.0, 7.0], [0.0, 1.5, 2.0, 0.0, 1.0, 3.0, 0.5]),
    ([1e6 + 1, 1e6 + 2, 1e6 + 3, 1e6 + 5, 1e6 + 8], None),
]
FIVENUM = [[5, 1, 4, 2, 3], [1, 2, 3, 4, 5, 6], [1, 2, 3, 4, 5, 6, 7],
           [3.2, -1.0, 8.5, 0.0, 2.2, 7.7, 1.1, 5.5], [9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1],
           [2.5, 2.5, 1.0, 9.0, 4.0, 4.0, 4.0, 0.5, 6.0, 3.0, 7.5, 8.0, 1.5]]


def moments(x, w):
    """Mean, standard deviation, skewness, excess kurtosis and sum of
    weights, at the working precision."""
    if w is None:
        w = [1.0] * len(x)
    pairs = [(mpf(xi), mpf(wi)) for xi, wi in zip(x, w) if wi > 0]
    W = mp.fsum(wi for _, wi in pairs)
    W2 = mp.fsum(wi * wi for _, wi in pairs)
    m = mp.fsum(wi * xi for xi, wi in pairs) / W
    s2 = mp.fsum(wi * (xi - m) ** 2 for xi, wi in pairs)
    s3 = mp.fsum(wi * (xi - m) ** 3 for xi, wi in pairs)
    s4 = mp.fsum(wi * (xi - m) ** 4 for xi, wi in pairs)
    c = W / (W * W - W2)
    v = c * s2
    return [m, mp.sqrt(v), c * s3 / v ** mpf(1.5), c * s4 / v ** 2 - 3, W]


def sample_moment(k):
    """Moment k of moments() of the sample whose index is the argument."""
    return lambda i: moments(*SAMPLES[int(i)])[k]


def header():
    out = ["// Generated by tools/gen_distribution_reference.py from R and mpmath; do not edit.",
           "// The accuracy table of the distribution functions is",
           "// distribution_function_reference.h.",
           "#pragma once", "",
           "namespace qel::distribution_reference {", ""]
    out.append("// Samples for the moments: values, weights (null: none) and the sum of the")
    out.append("// weights (exact).  Their moments are the functions sample_* of")
    out.append("// distribution_function_reference.h, by the index in this table.")
    out.append("struct Sample {")
    out.append("  int n;")
    out.append("  double x[16];")
    out.append("  double wt[16];")
    out.append("  bool weighted;")
    out.append("  double weight_sum;")
    out.append("};")
    out.append("inline constexpr Sample kSamples[] = {")
    for x, w in SAMPLES:
        with mp.workprec(BITS[1]):
            weight_sum = moments(x, w)[4]
        out.append("    {%d, {%s}, {%s}, %s, %s}," % (
            len(x), ", ".join(fmt(t) for t in x), ", ".join(fmt(t) for t in (w or [0.0])),
            "true" if w else "false", fmt(weight_sum)))
    out.append("};")
    out.append("")
    out.append("// Samples and R's fivenum.")
    out.append("struct FiveNumber {")
    out.append("  int n;")
    out.append("  double x[16];")
    out.append("  double summary[5];")
    out.append("};")
    out.append("inline constexpr FiveNumber kFiveNumber[] = {")
    for x in FIVENUM:
        s = r_plain(["fivenum(c(%s))[%d]" % (", ".join(repr(float(t)) for t in x), k) for k in range(1, 6)])
        out.append("    {%d, {%s}, {%s}}," % (len(x), ", ".join(fmt(t) for t in x), ", ".join(fmt(t) for t in s)))
    out.append("};")
    out.append("")
    out.append("}  // namespace qel::distribution_reference")
    return "\n".join(out) + "\n"


FAMILY = Family(BITS, AGREE, first_word, False, [
    fn("normal_lower", cases(NORMAL_X), normal_region, normal_lower),
    fn("normal_upper", cases(NORMAL_X), normal_region, normal_upper),
    # The two-tailed significance 2 min(lower, upper) = erfc(|x| / sqrt 2).
    fn("normal_signif", cases(NORMAL_X), normal_region, lambda x: mp.erfc(abs(x) / mp.sqrt(2))),
    fn("normal_density", cases(NORMAL_X), normal_region, lambda x: mp.npdf(x),
       flushing(set(), normal_density_scale)),
    fn("normal_deviate", cases(NORMAL_P), normal_deviate_region, normal_deviate, flushing(set())),
    fn("beta_lower", cases(BETA), beta_region, lambda x, a, b: lower_beta(a, b, x), beta_scale),
    fn("beta_upper", cases(BETA), beta_region, lambda x, a, b: upper_beta(a, b, x), beta_scale),
    fn("beta_density", cases(BETA), beta_region, beta_density, beta_scale),
    fn("chisq_lower", cases(CHISQ), everywhere, chisq_lower, relative_scale, tiny_refine),
    fn("chisq_upper", cases(CHISQ), everywhere, chisq_upper, relative_scale, tiny_refine),
    fn("gamma_lower", cases(GAMMA), everywhere, gamma_lower, relative_scale, tiny_refine),
    fn("gamma_upper", cases(GAMMA), everywhere, gamma_upper, relative_scale, tiny_refine),
    fn("stirling", cases(STIRLING_X), everywhere, stirling),
    fn("log1p", cases(LOG1P_X), everywhere, lambda x: mp.log1p(x)),
    # The error relative to max(|value|, 1).
    fn("log_beta_density", cases(LOGBETA), everywhere, log_beta_density,
       envelope_scale(lambda args, value: 1.0)),
    # The moments of the samples of sample_summary_reference.h; the argument
    # is the sample's index.
    fn("sample_mean", sample_indexes, everywhere, sample_moment(0)),
    fn("sample_sd", sample_indexes, everywhere, sample_moment(1)),
    # A skewness of 0 (a symmetric sample) is measured absolutely, against
    # 1, the size of a standardised moment.
    fn("sample_skewness", sample_indexes, everywhere, sample_moment(2),
       lambda args, value, region: 1.0 if value == 0 else relative_scale(args, value, region)),
    fn("sample_kurtosis", sample_indexes, everywhere, sample_moment(3)),
])


def main(argv):
    write_table()
    with open(os.path.join(ROOT, DEFAULT), "w") as f:
        f.write(header())
    print("wrote %s" % DEFAULT)


if __name__ == "__main__":
    main(sys.argv)
