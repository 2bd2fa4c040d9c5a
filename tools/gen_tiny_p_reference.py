#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Reference values at probabilities down to the smallest subnormal double:
every tail kind of the Student t deviate (g01fbc and G01FBF), where a
two-tailed significance p has a half that rounds (to 0 at 4.94e-324), and
the binomial probabilities of a mean n p far below the smallest normal
double.

The t deviates are solved in mpmath at 160 bits on the tail the kind names,
from p itself: |t| with I_x(df/2, 1/2) = P2 for x = df/(df + t^2), P2 = p
(significance) or 2 p (upper and lower tail); the confidence deviate from
I_y(1/2, df/2) = p, y = t^2/(df + t^2).  Infinitely many degrees of freedom
(df = DBL_MAX) give the Normal deviate of P2/2.

Bounds (relative to |t|).  The closed forms of 1 and 2 degrees of freedom
and the leading-term form of the beta route below 3 run to rounding: 1e-13.
Hill's expansion (df >= 3) is the method's own limit: its value in mpmath
with the exact Normal deviate against the exact t, twice, plus twice the
error of the routines' Normal deviate there (its rational approximation,
evaluated in mpmath; fitted above a tail of 1e-20, it is off by 2e-8 at
1e-300 and 2.3e-8 at 1e-324).  The Normal limit: the latter alone.
A confidence deviate comes from P1 = (1 - p)/2, which rounds to 1/2 for
such p (the method's Normal and beta routes take P1 itself): it is held to
the absolute error that rounding of P1 allows, 2^-53 / g(0), g the density.
A deviate beyond the largest double (df = 1 below p near 3.5e-309) is
written as infinity.

The t tails at small |t|: the confidence tail P(|T| < t) =
I_y(1/2, df/2), y = t^2/(df + t^2), and the significance tail 1 - that,
from mpmath's regularized incomplete beta function at 160 bits.

The binomial row: P(X = 0) = (1 - p)^n, P(X > 0) = 1 - (1 - p)^n, formed in
mpmath at 160 bits.

Usage: /usr/bin/python3 tools/gen_tiny_p_reference.py
       writes basicstats/tests/tiny_p_reference.h.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mpmath import mp, mpf  # noqa: E402

import gen_t_f_beta_deviate_reference as deviates  # noqa: E402
from reference_core import ROOT  # noqa: E402

DBL_MAX = 1.7976931348623157e308
PS = [4.9406564584124654e-324, 1.4821969375237396e-323, 1e-310, 3e-308]
DFS = [1.0, 1.5, 2.0, 3.0, 5.0, 30.0, 1000.0, 1e5, DBL_MAX]
KINDS = ["Qel_LowerTail", "Qel_UpperTail", "Qel_TwoTailSignif", "Qel_TwoTailConfid"]
T_TAILS = [(t, df) for t in (1e-3, 1e-7, 1e-9, 1e-12, 1e-160, 1e-300) for df in (1.0, 5.0, 19.5, 50.0)]
BINOMIAL = [(2147483646, 1.1016290800742185e-130, 0), (1000000, 1e-300, 0)]


def lower_beta_small(a, b, x):
    """I_x(a, b) for x below the mean, by the Gauss series."""
    lnbeta = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    return mp.exp(a * mp.log(x) + b * mp.log1p(-x) - mp.log(a) - lnbeta) * mp.hyp2f1(a + b, 1, a + 1, x,
                                                                                    maxterms=10**7)


def normal_upper_deviate(p1):
    """z with Q(z) = p1 for a tiny p1."""
    z0 = mp.sqrt(2 * mp.log(1 / p1))
    return mp.findroot(lambda z: mp.log(mp.erfc(z / mp.sqrt(2)) / 2) - mp.log(p1), z0)


def t_two_tail_deviate(p2, df):
    """|t| with P(|T| > |t|) = p2, solved on ln t."""
    if df == DBL_MAX:
        return normal_upper_deviate(p2 / 2)
    a, b = df / 2, mpf(1) / 2

    def f(u):
        t2 = mp.exp(2 * u)
        x = df / (df + t2)
        return mp.log(lower_beta_small(a, b, x)) - mp.log(p2)

    # Start: the leading term x^a / (a B(a, 1/2)) for a heavy tail, the
    # Normal deviate for a light one.
    lnbeta = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    x0 = mp.exp((mp.log(p2) + mp.log(a) + lnbeta) / a)
    t0 = mp.sqrt(df / x0) if x0 < mpf("1e-6") else normal_upper_deviate(p2 / 2)
    return mp.exp(mp.findroot(f, mp.log(t0)))


# The tail region of the routines' Normal deviate: r + E(r)/F(r), r =
# sqrt(-2 ln p1), coefficients of rising powers.
NORMAL_E = ["-3.012472607913056", "2.982419254309647", "22.70676420727861", "7.670763790822552",
            "0.5519186629029667", "0.007985443046076538", "4.150184151574655e-6"]
NORMAL_F = ["1.0", "1.239758125817922", "-12.05350980555889", "-12.023590582199258", "-2.373035796200643",
            "-0.11934402820315079", "-0.001216250189896074"]


def normal_method_error(p1):
    """The relative error of the routines' Normal deviate at a tail p1 (past
    the range its approximation was fitted on, it grows slowly: 2e-8 at
    1e-300, 2.3e-8 at 1e-324)."""
    r = mp.sqrt(-2 * mp.log(p1))
    approx = r + mp.polyval([mpf(c) for c in reversed(NORMAL_E)], r) / mp.polyval(
        [mpf(c) for c in reversed(NORMAL_F)], r)
    z = normal_upper_deviate(p1)
    return abs(approx - z) / z


def t_density0(df):
    if df == DBL_MAX:
        return 1 / mp.sqrt(2 * mp.pi)
    return mp.exp(mp.loggamma((df + 1) / 2) - mp.loggamma(df / 2)) / mp.sqrt(df * mp.pi)


def t_row(kind, p, df):
    p = mpf(p)
    dfm = mpf(df)
    if kind == "Qel_TwoTailConfid":
        # I_y(1/2, df/2) = p: t = p / (2 g(0)) to far below rounding here.
        t = p / (2 * t_density0(dfm))
        return t, 0.0, float(mpf(2) ** -53 / t_density0(dfm))
    p2 = p if kind == "Qel_TwoTailSignif" else 2 * p
    t = t_two_tail_deviate(p2, dfm)
    if kind == "Qel_LowerTail":
        t = -t
    if df < 3.0:
        rel = 1e-13
    else:
        # The Normal deviate's error, and Hill's own error over it (with
        # either constant), each counted twice.
        rel = 2 * float(normal_method_error(p2 / 2))
        if df != DBL_MAX:
            hill = max(abs(deviates.hill_inverse(p2 / 2, dfm, c) - abs(t)) for c in (mpf("0.82"), mpf("0.822")))
            rel += 2 * float(hill / abs(t))
    return t, rel, 0.0


def fmt(v):
    v = float(v)
    if v == float("inf"):
        return "kInf"
    if v == float("-inf"):
        return "-kInf"
    return repr(v)


def main():
    mp.prec = 160
    # The expansion's Normal deviate, solved from the tail itself (the
    # other generator starts from a double, which these tails underflow).
    deviates.normal_inverse = lambda p1: -normal_upper_deviate(p1)
    lines = []
    for p in PS:
        for df in DFS:
            for kind in KINDS:
                t, rel, ab = t_row(kind, p, df)
                lines.append("    {%s, %r, %s, %s, %r, %r}," % (kind, p, fmt(df), fmt(t), rel, ab))
    trows = []
    for t, df in T_TAILS:
        t2 = mpf(t) ** 2
        c = mp.betainc(mpf(1) / 2, mpf(df) / 2, 0, t2 / (df + t2), regularized=True)
        trows.append("    {%r, %r, %s, %s}," % (t, df, fmt(c), fmt(1 - c)))
    brows = []
    for n, p, k in BINOMIAL:
        eq = mp.exp(n * mp.log1p(-mpf(p)))
        gt = -mp.expm1(n * mp.log1p(-mpf(p)))
        brows.append("    {%d, %r, %d, %s, %s, %s}," % (n, p, k, fmt(1 - gt), fmt(gt), fmt(eq)))
    path = os.path.join(ROOT, "basicstats", "tests", "tiny_p_reference.h")
    with open(path, "w") as out:
        out.write("// Reference values at probabilities down to the smallest subnormal double:\n"
                  "// the t deviate of every tail kind and binomial probabilities of a tiny mean,\n"
                  "// from mpmath at 160 bits.  Generated by tools/gen_tiny_p_reference.py; do not\n"
                  "// edit by hand.\n"
                  "#pragma once\n\n"
                  "#include <cfloat>\n#include <cmath>\n\n"
                  "#include \"basicstats/qel_basicstats.h\"\n\n"
                  "namespace qel::reference::tiny_p {\n\n"
                  "inline constexpr double kInf = INFINITY;\n\n"
                  "// tail, p, df, t, relative bound, absolute bound (0: none)\n"
                  "struct TDeviateRow {\n  Qel_TailKind tail;\n  double p, df, t, rel, abs;\n};\n\n"
                  "inline constexpr TDeviateRow kTDeviates[] = {\n")
        out.write("\n".join(lines) + "\n};\n\n")
        out.write("// t, df, P(|T| < t), P(|T| > t)\n"
                  "struct TTailRow {\n  double t, df, confid, signif;\n};\n\n"
                  "inline constexpr TTailRow kTTails[] = {\n")
        out.write("\n".join(trows) + "\n};\n\n")
        out.write("// n, p, k, P(X <= k), P(X > k), P(X = k)\n"
                  "struct BinomialRow {\n  int n;\n  double p;\n  int k;\n  double le, gt, eq;\n};\n\n"
                  "inline constexpr BinomialRow kBinomial[] = {\n")
        out.write("\n".join(brows) + "\n};\n\n}  // namespace qel::reference::tiny_p\n")


if __name__ == "__main__":
    main()
