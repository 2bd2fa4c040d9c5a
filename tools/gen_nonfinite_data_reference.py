#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values for samples holding NaN or an infinity (basicstats).

Each summary of chapter g01 that takes a caller's data is evaluated by R on
samples with NaN, +inf and -inf, so that the tests see what the formula
itself gives: R's mean, sd, weighted.mean, min, max and fivenum
(na.rm = FALSE), the weighted moment formulas written out in R where R has
no function of its own (skewness, kurtosis, grouped moments), findInterval
for the classes of a frequency table, rank for the ranks and ties, and the
cumulant formula of a quadratic form with R's matrix products (which keep
inf * 0 = NaN, no BLAS shortcut).  R prints NA for some undefined results
(sd of a sample holding NaN); the tables hold NaN for NA and NaN alike.

Where a row's expectation cannot come from R (a class count against NaN
boundaries, which only the counting rule itself decides), it is written
here with the reason.

The same header holds the rows of the linear combination of chi-square
variables whose weights or c are not finite (the value the definition
gives, evaluated in R), and the counted data whose totals pass INT_MAX:
grouped moments and contingency tables from R's sums in double.

Usage: /usr/bin/python3 tools/gen_nonfinite_data_reference.py
       writes basicstats/tests/nonfinite_data_reference.h.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gen_distribution_reference import r_eval  # noqa: E402
from reference_core import ROOT  # noqa: E402

OUT = "basicstats/tests/nonfinite_data_reference.h"
NAN = float("nan")
INF = float("inf")


def r_lit(v):
    """A double as an R literal."""
    if math.isnan(v):
        return "NaN"
    if math.isinf(v):
        return "Inf" if v > 0 else "-Inf"
    return repr(float(v))


def r_vec(xs):
    return "c(%s)" % ", ".join(r_lit(v) for v in xs)


def c_lit(v):
    """A double as a C++ expression of the header."""
    if math.isnan(v):
        return "kNaN"
    if math.isinf(v):
        return "kInf" if v > 0 else "-kInf"
    return repr(float(v))


def c_vec(xs):
    return "{%s}" % ", ".join(c_lit(v) for v in xs)


def parse(word):
    if word in ("NA", "NaN", "-NaN"):
        return NAN
    if word == "Inf":
        return INF
    if word == "-Inf":
        return -INF
    return float(word)


class R:
    """Collects R snippets that each print a fixed number of values, runs
    them in one Rscript call, and hands each snippet its values."""

    def __init__(self):
        self.lines = []
        self.counts = []

    def add(self, code, count):
        self.lines.append("local({ %s; out <- as.double(out); stopifnot(length(out) == %d); "
                          "cat(sprintf('%%.17g', out), sep = '\\n') })" % (code, count))
        self.counts.append(count)
        return len(self.counts) - 1

    def run(self):
        # Rscript -e takes a limited length of code: the snippets go in
        # batches.
        words, batch, size = [], [], 0
        for line in self.lines:
            if batch and size + len(line) > 6000:
                words += r_eval(batch)
                batch, size = [], 0
            batch.append(line)
            size += len(line)
        words += r_eval(batch)
        self.values = []
        at = 0
        for c in self.counts:
            self.values.append([parse(w) for w in words[at:at + c]])
            at += c
        assert at == len(words), "R printed %d values, expected %d" % (len(words), at)

    def __getitem__(self, i):
        return self.values[i]


# ---------------------------------------------------------------------------
# g01aac: weighted moments and extremes.  (label, x, weights or None)

MOMENT_ROWS = [
    ("NaN inside", [1.0, 2.0, NAN, 4.0], None),
    ("NaN first", [NAN, 1.0, 2.0, 4.0], None),
    ("+inf inside", [1.0, 2.0, INF, 4.0], None),
    ("+inf first", [INF, 1.0, 2.0, 4.0], None),
    ("-inf", [3.0, -INF, 1.0], None),
    ("both infinities", [-INF, 1.0, INF, 2.0], None),
    ("NaN of zero weight", [1.0, NAN, 3.0, 6.0], [1.0, 0.0, 1.0, 2.0]),
    ("weighted +inf", [1.0, 2.0, INF], [0.5, 2.0, 1.0]),
    ("infinite weight", [1.0, 2.0, 3.0], [1.0, INF, 1.0]),
    ("infinite first weight", [1.0, 2.0, 3.0], [INF, 1.0, 1.0]),
]


def moment_code(x, w):
    weighted = w is not None
    w = w if weighted else [1.0] * len(x)
    return ("x <- %s; w <- %s; k <- w > 0; x <- x[k]; w <- w[k]; W <- sum(w); "
            "m <- %s; c0 <- W / (W^2 - sum(w^2)); d <- x - m; v <- c0 * sum(w * d^2); "
            "s <- %s; "
            "out <- c(length(x), m, s, c0 * sum(w * d^3) / v^1.5, c0 * sum(w * d^4) / v^2 - 3, "
            "min(x), max(x), W)") % (
        r_vec(x), r_vec(w), "weighted.mean(x, w)" if weighted else "mean(x)",
        "sqrt(v)" if weighted else "sd(x)")


# ---------------------------------------------------------------------------
# g01alc: five-number summaries (n >= 5).

FIVE_ROWS = [
    ("NaN inside", [1.0, 2.0, NAN, 4.0, 5.0]),
    ("NaN first", [NAN, 5.0, 1.0, 4.0, 2.0, 3.0]),
    ("+inf", [1.0, 2.0, INF, 4.0, 5.0]),
    ("both infinities", [-INF, 3.0, 1.0, INF, 2.0, 0.0]),
    ("median between -inf and +inf", [INF, -INF, INF, -INF, -INF, INF, INF, -INF]),
]

# ---------------------------------------------------------------------------
# g01adc: moments of grouped data.  (label, boundaries, frequencies)

GROUPED_ROWS = [
    ("NaN boundary", [0.0, 1.0, NAN, 3.0], [1, 2, 1]),
    ("+inf boundary", [0.0, 1.0, 2.0, INF], [1, 1, 1]),
    ("-inf boundary first", [-INF, 0.0, 1.0, 2.0], [1, 1, 1]),
    ("one class up to +inf", [0.0, INF], [3]),
    ("both infinities", [-INF, 0.0, 1.0, INF], [2, 1, 2]),
    ("+inf class empty", [0.0, 1.0, 2.0, INF], [1, 2, 0]),
]


def grouped_code(b, f):
    return ("b <- %s; f <- %s; mid <- (head(b, -1) + tail(b, -1)) / 2; k <- f > 0; mid <- mid[k]; "
            "f <- f[k]; W <- sum(f); m <- sum(f * mid) / W; d <- mid - m; v <- sum(f * d^2) / (W - 1); "
            "out <- c(m, sqrt(v), sum(f * d^3) / (W - 1) / (v * sqrt(v)), "
            "sum(f * d^4) / (W - 1) / v^2 - 3, W)") % (r_vec(b), r_vec(f))


# ---------------------------------------------------------------------------
# g01aec: frequency tables.  (label, x, num_class, user boundaries or None
# for computed ones, counts or None for findInterval's).  NaN values count
# in class 0 (class 1 with two classes), as the counting rule places them.

FREQ_ROWS = [
    ("NaN value, user boundaries", [1.0, NAN, 4.0, -1.0], 3, [0.0, 3.0], None),
    ("NaN value, two classes", [1.0, NAN, 4.0, -1.0], 2, [2.0], None),
    ("infinite values, user boundaries", [-INF, 1.0, INF, 2.5], 4, [0.0, 2.0, 3.0], None),
    # The boundaries computed from a NaN range are NaN; no comparison with
    # them holds, so every value falls through to class 0.
    ("NaN value, computed boundaries", [2.0, NAN, 5.0], 4, None, [3, 0, 0, 0]),
    # With two classes the one boundary is NaN and no value is below it.
    ("NaN value, two computed classes", [2.0, NAN, 5.0], 2, None, [0, 3]),
    # An infinite range: w = inf gives the first boundary -inf and the
    # others -inf + inf = NaN.  Each value fails the test against the NaN
    # middle boundary, searches downward and stops at the -inf boundary:
    # class 1.
    ("+inf value, computed boundaries", [1.0, INF, 3.0], 4, None, [0, 3, 0, 0]),
    # Two classes: the boundary is (1 + inf) / 2 = inf.
    ("+inf value, two computed classes", [1.0, INF, 3.0], 2, None, None),
]


def freq_code(x, k, cint):
    if cint is None:
        # The equal-width boundaries, written out in R.
        bounds = ("lo <- min(x); hi <- max(x); "
                  "if (k == 2) { cint <- (lo + hi) * 0.5 } else { w <- hi - lo; "
                  "if (!is.na(w) && w == 0) w <- if (lo == 0) 0.001 else 0.001 * abs(lo); "
                  "cint <- numeric(k - 1); cint[1] <- lo - 0.0005 * w; "
                  "if (k > 2) for (j in 2:(k - 1)) cint[j] <- cint[j - 1] + 1.001 * w / (k - 2) }; ")
    else:
        bounds = "cint <- %s; " % r_vec(cint)
    return ("x <- %s; k <- %d; %s"
            "cls <- if (anyNA(cint)) rep(NA, length(x)) else "
            "ifelse(is.na(x), if (k == 2) 1 else 0, findInterval(ifelse(is.na(x), 0, x), cint)); "
            "counts <- tabulate(cls + 1, nbins = k); "
            "out <- c(min(x), max(x), cint, counts)") % (r_vec(x), k, bounds)


# ---------------------------------------------------------------------------
# g01dhc: ranks of a sample with infinities (a NaN gives NaN scores by rule).

RANK_SAMPLE = [INF, 1.0, -INF, INF, 0.0, -INF, 2.5]

RANK_CODE = ("x <- %s; n <- length(x); "
             "wa <- ave(qnorm(rank(x, ties.method = 'first') / (n + 1)), x); "
             "out <- c(rank(x), rank(x, ties.method = 'min'), rank(x, ties.method = 'max'), wa)") % r_vec(RANK_SAMPLE)

# ---------------------------------------------------------------------------
# g01nac: cumulants and raw moments of x'Ax, orders 1..4.  A and sigma
# dense with positive elements, so that no inf * 0 arises in any order of
# evaluation and the infinite row's results are those of the formula.

QF_A = [[1.0, 0.5, 0.2], [0.5, 2.0, 0.1], [0.2, 0.1, 3.0]]
QF_SIGMA = [[2.0, 0.5, 0.3], [0.5, 1.0, 0.2], [0.3, 0.2, 1.5]]
QF_MU = [0.5, 0.1, 0.2]
QF_ORDERS = 4


def with_element(m, i, j, v):
    out = [row[:] for row in m]
    out[i][j] = v
    out[j][i] = v
    return out


def with_entry(v, i, x):
    out = v[:]
    out[i] = x
    return out


# (label, A, mu, mean included)
QF_ROWS = [
    ("NaN in a, mean included", with_element(QF_A, 0, 0, NAN), QF_MU, True),
    ("NaN in emu, mean included", QF_A, with_entry(QF_MU, 1, NAN), True),
    ("NaN in emu, zero mean", QF_A, with_entry(QF_MU, 1, NAN), False),
    ("+inf on the diagonal of a, zero mean", with_element(QF_A, 0, 0, INF), QF_MU, False),
]


def r_matrix(m):
    n = len(m)
    return "matrix(%s, %d, %d)" % (r_vec([m[i][j] for j in range(n) for i in range(n)]), n, n)


def qf_code(a, mu, with_mean):
    # (A S)^r by repeated products from A S itself: a product with the
    # identity would turn inf * 0 into NaN where the formula has none.
    return ("A <- %s; S <- %s; mu <- %s; L <- %d; AS <- A %%*%% S; "
            "kum <- numeric(L); for (r in 1:L) { "
            "q <- if (!%s) 0 else if (r == 1) drop(t(mu) %%*%% A %%*%% mu) else "
            "drop(t(mu) %%*%% P %%*%% A %%*%% mu); "
            "P <- if (r == 1) AS else P %%*%% AS; "
            "kum[r] <- 2^(r - 1) * factorial(r - 1) * (sum(diag(P)) + r * q) }; "
            "mom <- numeric(L); prev <- c(1, mom); for (r in 1:L) { s <- 0; "
            "for (j in 1:r) s <- s + choose(r - 1, j - 1) * kum[j] * prev[r - j + 1]; prev[r + 1] <- s }; "
            "out <- c(kum, prev[-1])") % (r_matrix(a), r_matrix(QF_SIGMA), r_vec(mu), QF_ORDERS,
                                          "TRUE" if with_mean else "FALSE")


# ---------------------------------------------------------------------------
# g01jdc: P(Q < c), Q = sum (rlam_j - d) u_j^2, where a difference or c is
# not finite.  Every u_j^2 > 0 almost surely, so an infinite difference
# decides Q: +inf, -inf, or undefined (NaN) with infinities of both signs or
# a NaN; with finite differences Q is finite and an infinite c decides P.
# R evaluates Q at u_j^2 = 1 (any positive values give the same) and P as
# the truth of Q < c, NaN where Q or c is NaN; differences exactly 0 are
# dropped as the routine drops them.  For one term, pchisq(c / w, 1) (upper
# tail for w < 0) must agree where R defines it.  (label, rlam, d, c)

LCC_ROWS = [
    ("NaN among three", [1.0, 2.0, NAN], 0.0, 1.0),
    ("NaN among seven", [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, NAN], 0.0, 3.0),
    ("NaN, one term", [NAN], 0.0, 1.0),
    ("+inf among three", [1.0, 2.0, INF], 0.0, 1.0),
    ("+inf among six", [0.5, 1.0, 2.0, 3.0, 4.0, INF], 0.0, 10.0),
    ("+inf, one term", [INF], 0.0, 1.0),
    ("+inf, c = +inf", [1.0, INF], 0.0, INF),
    ("-inf among two", [-INF, 1.0], 0.0, 3.0),
    ("-inf among seven", [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, -INF], 0.0, -5.0),
    ("-inf, one term", [-INF], 0.0, -1.0),
    ("-inf, c = -inf", [1.0, -INF], 0.0, -INF),
    ("infinities of both signs", [-INF, 1.0, INF], 0.0, 1.0),
    ("NaN c", [1.0, 2.0, 3.0], 0.0, NAN),
    ("NaN c, one term", [2.0], 0.0, NAN),
    ("c = +inf", [1.0, -2.0, 3.0], 0.0, INF),
    ("c = -inf", [1.0, -2.0, 3.0], 0.0, -INF),
    ("d = +inf", [1.0, 2.0, 3.0], INF, 1.0),
    ("rlam = d = +inf", [INF, 2.0], INF, 1.0),
]


def lcc_code(rlam, d, c):
    return ("rlam <- %s; d <- %s; cc <- %s; w <- rlam - d; w <- w[is.na(w) | w != 0]; q <- sum(w); "
            "p <- if (is.na(q) || is.na(cc)) NaN else as.numeric(q < cc); "
            "one <- if (length(w) == 1 && !is.na(w)) pchisq(cc / w, 1, lower.tail = w > 0) else NaN; "
            "out <- c(p, one)") % (r_vec(rlam), r_lit(d), r_lit(c))


# ---------------------------------------------------------------------------
# g01adc: grouped data whose total frequency reaches or passes INT_MAX (the
# moments from the total in double; the routine gives them for a total of
# INT_MAX and refuses a total that its int n cannot hold).

IMAX = 2 ** 31 - 1

GROUPED_LARGE_ROWS = [
    ("two classes at INT_MAX", [0.0, 1.0, 2.0, 3.0], [IMAX, IMAX, 5]),
    ("just above INT_MAX", [-1.0, 0.0, 10.0], [IMAX, 3]),
    ("exactly INT_MAX", [0.0, 1.0, 2.0, 4.0], [IMAX - 10, 7, 3]),
]

# ---------------------------------------------------------------------------
# G01AFF: contingency tables whose totals pass INT_MAX.  (label, table as
# rows, merging requested, the table after the merges the rule makes.)  The
# chi-square is written out in R, sum((|O - E| - c)^2 / E) with c = 1/2 for
# a 2 by 2 table and E = (column total / T) * row total: R's chisq.test
# caps the correction at |O - E|, which the routine does not.

TABLE_LARGE_ROWS = [
    ("2 by 2, column totals above INT_MAX", [[IMAX, IMAX], [1, 3]], False, None),
    ("3 by 3, row and column totals above INT_MAX", [[IMAX, 5, 7], [1000, 2000, 3000], [IMAX, 5, 9]], False,
     None),
    # Row 2's expected count in column 1 is below 1, and its total times
    # the rows (3) does not exceed column 1's total times the columns: the
    # row is merged, into its upper neighbour, whose total is not greater
    # than the lower one's.  The merged count INT_MAX + 1 fits no int.
    ("merge into a count above INT_MAX", [[IMAX, 5], [1, 0], [IMAX, 5]], True, [[IMAX + 1, 5], [IMAX, 5]]),
]


def table_code(t):
    rows, cols = len(t), len(t[0])
    flat = [t[i][j] for j in range(cols) for i in range(rows)]
    return ("O <- matrix(%s, %d, %d); T <- sum(O); E <- outer(rowSums(O), colSums(O) / T); "
            "corr <- if (nrow(O) == 2 && ncol(O) == 2) 0.5 else 0; "
            "out <- c(sum((abs(O - E) - corr)^2 / E), as.vector(E), rowSums(O), colSums(O), T)") % (
        r_vec([float(v) for v in flat]), rows, cols)


def table_count(t):
    """The values table_code prints: chi-square, E, totals, T."""
    rows, cols = len(t), len(t[0])
    return 1 + rows * cols + rows + cols + 1


# ---------------------------------------------------------------------------

def header(r, ids):
    out = ["// Generated by tools/gen_nonfinite_data_reference.py from R; do not edit.",
           "// Samples holding NaN or an infinity and what the formulas give for them.",
           "#pragma once", "",
           "#include <limits>",
           "#include <vector>", "",
           "namespace qel::nonfinite_reference {", "",
           "inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();",
           "inline constexpr double kInf = std::numeric_limits<double>::infinity();", ""]

    out += ["// g01aac: the sample (weights empty: none), then the number of valid",
            "// cases, mean, standard deviation, skewness, excess kurtosis, smallest,",
            "// largest and sum of weights.",
            "struct MomentRow {",
            "  const char *label;",
            "  std::vector<double> x, wt;",
            "  int valid;",
            "  double mean, sd, skew, kurt, smallest, largest, weight_total;",
            "};",
            "inline const MomentRow kMomentRows[] = {"]
    for (label, x, w), i in zip(MOMENT_ROWS, ids["moments"]):
        v = r[i]
        out.append("    {\"%s\", %s, %s, %d, %s}," % (label, c_vec(x), c_vec(w or []), int(v[0]),
                                                     ", ".join(c_lit(t) for t in v[1:])))
    out += ["};", ""]

    out += ["// g01alc: the sample and R's fivenum(x, na.rm = FALSE).",
            "struct FiveNumberRow {",
            "  const char *label;",
            "  std::vector<double> x;",
            "  double summary[5];",
            "};",
            "inline const FiveNumberRow kFiveNumberRows[] = {"]
    for (label, x), i in zip(FIVE_ROWS, ids["five"]):
        out.append("    {\"%s\", %s, %s}," % (label, c_vec(x), c_vec(r[i])))
    out += ["};", ""]

    out += ["// g01adc: class boundaries and frequencies, then the mean, standard",
            "// deviation, skewness, excess kurtosis and total frequency.",
            "struct GroupedRow {",
            "  const char *label;",
            "  std::vector<double> x;",
            "  std::vector<int> ifreq;",
            "  double mean, sd, skew, kurt;",
            "  int n;",
            "};",
            "inline const GroupedRow kGroupedRows[] = {"]
    for (label, b, f), i in zip(GROUPED_ROWS, ids["grouped"]):
        v = r[i]
        out.append("    {\"%s\", %s, {%s}, %s, %d}," % (label, c_vec(b), ", ".join(str(t) for t in f),
                                                       ", ".join(c_lit(t) for t in v[:4]), int(v[4])))
    out += ["};", ""]

    out += ["// g01aec: the sample, the number of classes, the boundaries (computed",
            "// when `computed`), then the smallest and largest value and the counts.",
            "struct FrequencyRow {",
            "  const char *label;",
            "  std::vector<double> x;",
            "  int num_class;",
            "  bool computed;",
            "  double smallest, largest;",
            "  std::vector<double> cint;",
            "  std::vector<int> ifreq;",
            "};",
            "inline const FrequencyRow kFrequencyRows[] = {"]
    for (label, x, k, cint, counts), i in zip(FREQ_ROWS, ids["freq"]):
        v = r[i]
        bounds = v[2:2 + k - 1]
        got = [int(t) for t in v[1 + k:]]
        if counts is None:
            counts = got
        else:
            # R could not place the values (NaN boundaries): the row's own
            # counts, which must still count every value once.
            assert sum(counts) == len(x)
        out.append("    {\"%s\", %s, %d, %s, %s, %s, %s, {%s}}," % (
            label, c_vec(x), k, "true" if cint is None else "false", c_lit(v[0]), c_lit(v[1]), c_vec(bounds),
            ", ".join(str(t) for t in counts)))
    out += ["};", ""]

    v = r[ids["rank"]]
    n = len(RANK_SAMPLE)
    out += ["// g01dhc: a sample with infinities; R's rank with average, min and max",
            "// ties, and van der Waerden scores averaged over each tied run.",
            "inline const std::vector<double> kRankSample = %s;" % c_vec(RANK_SAMPLE),
            "inline const std::vector<double> kRankAverage = %s;" % c_vec(v[0:n]),
            "inline const std::vector<double> kRankLowest = %s;" % c_vec(v[n:2 * n]),
            "inline const std::vector<double> kRankHighest = %s;" % c_vec(v[2 * n:3 * n]),
            "inline const std::vector<double> kWaerdenAverage = %s;" % c_vec(v[3 * n:4 * n]), ""]

    nq = len(QF_A)
    out += ["// g01nac: x'Ax for x ~ N(emu, sigma), sigma below (by columns); per row",
            "// a and emu (by columns), whether the mean is included, and the",
            "// cumulants and raw moments of orders 1..%d." % QF_ORDERS,
            "inline constexpr int kQuadraticOrder = %d;" % nq,
            "inline constexpr int kQuadraticMoments = %d;" % QF_ORDERS,
            "inline const std::vector<double> kQuadraticSigma = %s;" % c_vec(
                [QF_SIGMA[i][j] for j in range(nq) for i in range(nq)]),
            "struct QuadraticRow {",
            "  const char *label;",
            "  std::vector<double> a, emu;",
            "  bool with_mean;",
            "  std::vector<double> rkum, rmom;",
            "};",
            "inline const QuadraticRow kQuadraticRows[] = {"]
    for (label, a, mu, with_mean), i in zip(QF_ROWS, ids["qf"]):
        v = r[i]
        out.append("    {\"%s\", %s, %s, %s, %s, %s}," % (
            label, c_vec([a[i2][j] for j in range(nq) for i2 in range(nq)]), c_vec(mu),
            "true" if with_mean else "false", c_vec(v[:QF_ORDERS]), c_vec(v[QF_ORDERS:])))
    out += ["};", ""]

    out += ["// g01jdc: rlam, d and c, then P(sum (rlam_j - d) u_j^2 < c).",
            "struct ChisqCombinationRow {",
            "  const char *label;",
            "  std::vector<double> rlam;",
            "  double d, c, prob;",
            "};",
            "inline const ChisqCombinationRow kChisqCombinationRows[] = {"]
    for (label, rlam, d, c), i in zip(LCC_ROWS, ids["lcc"]):
        p, one = r[i]
        if not math.isnan(one):
            assert one == p, "%s: pchisq gives %r, the definition %r" % (label, one, p)
        out.append("    {\"%s\", %s, %s, %s, %s}," % (label, c_vec(rlam), c_lit(d), c_lit(c), c_lit(p)))
    out += ["};", ""]

    out += ["// g01adc: class boundaries and frequencies whose total passes INT_MAX,",
            "// then the mean, standard deviation, skewness, excess kurtosis and the",
            "// total frequency (in double).",
            "struct GroupedLargeRow {",
            "  const char *label;",
            "  std::vector<double> x;",
            "  std::vector<int> ifreq;",
            "  double mean, sd, skew, kurt, total;",
            "};",
            "inline const GroupedLargeRow kGroupedLargeRows[] = {"]
    for (label, b, f), i in zip(GROUPED_LARGE_ROWS, ids["grouped_large"]):
        v = r[i]
        assert v[4] == sum(f)
        out.append("    {\"%s\", %s, {%s}, %s}," % (label, c_vec(b), ", ".join(str(t) for t in f),
                                                   ", ".join(c_lit(t) for t in v)))
    out += ["};", ""]

    out += ["// G01AFF: a table (by rows) and whether merging is asked for, then the",
            "// table in use after the merges (by rows), its chi-square, expected",
            "// counts (by columns), row totals, column totals and grand total (in",
            "// double: they pass INT_MAX).",
            "struct TableLargeRow {",
            "  const char *label;",
            "  std::vector<std::vector<int>> table;",
            "  bool merge;",
            "  std::vector<std::vector<double>> in_use;",
            "  double chi;",
            "  std::vector<double> expected, row_totals, col_totals;",
            "  double total;",
            "};",
            "inline const TableLargeRow kTableLargeRows[] = {"]
    for (label, t, merge, merged), i in zip(TABLE_LARGE_ROWS, ids["table_large"]):
        v = r[i]
        used = merged or t
        rows, cols = len(used), len(used[0])
        assert sum(map(sum, used)) == sum(map(sum, t))
        chi, e = v[0], v[1:1 + rows * cols]
        rt = v[1 + rows * cols:1 + rows * cols + rows]
        ct = v[1 + rows * cols + rows:1 + rows * cols + rows + cols]
        out.append("    {\"%s\", {%s}, %s, {%s}, %s, %s, %s, %s, %s}," % (
            label, ", ".join("{%s}" % ", ".join(str(x) for x in row) for row in t), "true" if merge else "false",
            ", ".join(c_vec([float(x) for x in row]) for row in used), c_lit(chi), c_vec(e), c_vec(rt), c_vec(ct),
            c_lit(v[-1])))
    out += ["};", "", "}  // namespace qel::nonfinite_reference"]
    return "\n".join(out) + "\n"


def main():
    r = R()
    ids = {
        "moments": [r.add(moment_code(x, w), 8) for _, x, w in MOMENT_ROWS],
        "five": [r.add("out <- fivenum(%s, na.rm = FALSE)" % r_vec(x), 5) for _, x in FIVE_ROWS],
        "grouped": [r.add(grouped_code(b, f), 5) for _, b, f in GROUPED_ROWS],
        "freq": [r.add(freq_code(x, k, cint), 2 + (k - 1) + k) for _, x, k, cint, _ in FREQ_ROWS],
        "rank": r.add(RANK_CODE, 4 * len(RANK_SAMPLE)),
        "qf": [r.add(qf_code(a, mu, m), 2 * QF_ORDERS) for _, a, mu, m in QF_ROWS],
        "lcc": [r.add(lcc_code(rlam, d, c), 2) for _, rlam, d, c in LCC_ROWS],
        "grouped_large": [r.add(grouped_code([float(x) for x in b], f), 5) for _, b, f in GROUPED_LARGE_ROWS],
        "table_large": [r.add(table_code(merged or t), table_count(merged or t))
                        for _, t, _, merged in TABLE_LARGE_ROWS],
    }
    r.run()
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write(header(r, ids))
    print("wrote %s" % OUT)


if __name__ == "__main__":
    main()
