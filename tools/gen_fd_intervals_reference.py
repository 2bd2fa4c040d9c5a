#!/usr/bin/python3
# Needs python3-mpmath (scripts/deps.sh --generators); run with
# /usr/bin/python3.
"""Reference values of the finite-difference interval estimate (optim).

1. The interval steps: the estimate of one derivative element from
   f(x), f(x + h) and f(x + 2h), redone here from its formulas in Python
   doubles (the forward, central and second-difference quotients, the
   cancellation-error ratios, the enlargement or reduction of h by
   f_prec^-0.16 / 4 (times 10 when reducing), at most three trials), on
   smooth functions whose values are the mpmath values rounded to doubles.
   Each case records the verdict, the number of trials and the intervals
   and estimates reached; beside them stand the exact derivative and the
   optimal forward interval 2 sqrt(epsa / |f''(x)|) from mpmath.

2. Exact first derivatives (mpmath, 50 digits) of the objective and
   constraints that the tests of missing derivatives and of the derivative
   checks use, at their test points.

Usage: /usr/bin/python3 tools/gen_fd_intervals_reference.py
       writes optim/tests/fd_intervals_reference.h.
"""
import math
import os

import mpmath
from mpmath import mp, mpf

mp.dps = 50
TABLE = "optim/tests/fd_intervals_reference.h"

# (name, C++ expression of x, mpmath function, x, f_prec)
FUNCTIONS = {
    "square": ("x * x", lambda x: x * x),
    "cube": ("x * x * x", lambda x: x * x * x),
    "exp": ("std::exp(x)", lambda x: mp.exp(x)),
    "exp10": ("std::exp(10.0 * x)", lambda x: mp.exp(10 * x)),
    "constant": ("3.0", lambda x: mpf(3)),
    "linear": ("x + 2.0", lambda x: x + 2),
}
CASES = [
    ("square", 1.0, 1e-10),
    ("cube", 0.01, 1e-10),
    ("cube", 2.0, 1e-12),
    ("exp", 0.5, 1e-10),
    ("exp", -3.0, 1e-14),
    ("exp10", 1.0, 1e-10),
    ("exp10", -0.5, 1e-13),
    ("constant", 0.7, 1e-12),
    ("linear", 1.5, 1e-12),
]


def dbl(v):
    return float(v)


def sdiv(a, b):
    """a / b without overflow (the library's safe division)."""
    big = 2.0 ** 1022
    if a == 0.0:
        return 0.0
    if b == 0.0:
        return big if a > 0 else -big
    if abs(b) < 1.0 and abs(a) > abs(b) * big:
        return big if (a > 0) == (b > 0) else -big
    q = a / b
    return q


def interval_estimate(f, x, f_prec, side=1.0):
    """Runs the interval steps for one element; returns the results."""
    fx = f(x)
    epsa = (1.0 + abs(fx)) * f_prec
    hopt = 2.0 * (1.0 + abs(x)) * math.sqrt(f_prec)
    h = side * 10.0 * hopt
    st = dict(saved_cdest=0.0, saved_fdest=0.0, saved_h=0.0, previous_h=0.0, factor=0.0, saved_sdest=0.0,
              ce1big=False, ce2big=False, te2big=False)
    first, done, it = True, False, 0
    cdest = fdest = sdest = errbnd = h_used = 0.0
    inform = 0
    while not done:
        f1 = f(x + h)
        f2 = f(x + 2.0 * h)
        it += 1
        entry_c, entry_s = cdest, sdest
        fdest = sdiv(f1 - fx, h)
        fdest2 = sdiv(f2 - fx, 2.0 * h)
        cdest = sdiv(4.0 * f1 - 3.0 * fx - f2, 2.0 * h)
        sdest = sdiv(fx - 2.0 * f1 + f2, h * h)
        fdcerr = sdiv(epsa, 0.5 * abs(h) * min(abs(fdest), abs(fdest2)))
        sdcerr = sdiv(epsa, 0.25 * abs(sdest) * h * h)

        def save():
            st.update(saved_h=h, saved_fdest=fdest, saved_cdest=cdest, saved_sdest=sdest)

        if first:
            first = False
            done = 0.001 <= sdcerr <= 0.1
            st["te2big"] = sdcerr < 0.001
            st["ce2big"] = sdcerr > 0.1
            st["ce1big"] = fdcerr > 0.1
            if not st["ce1big"]:
                save()
            st["factor"] = f_prec ** -0.16 / 4.0
            if st["te2big"]:
                st["factor"] *= 10.0
                st["previous_h"] = h
                h = h / st["factor"]
            elif st["ce2big"]:
                st["previous_h"] = h
                h = h * st["factor"]
        elif st["ce2big"]:
            if st["ce1big"] and fdcerr <= 0.1:
                st["ce1big"] = False
                save()
            done = sdcerr <= 0.1
            if not done:
                st["previous_h"] = h
                h = h * st["factor"]
        elif st["te2big"]:
            done = sdcerr > 0.1
            if done:
                h = st["previous_h"]
                sdest, cdest = entry_s, entry_c
            else:
                if fdcerr <= 0.1:
                    st["ce1big"] = False
                    save()
                done = sdcerr >= 0.001
                if not done:
                    st["previous_h"] = h
                    h = h / st["factor"]
        if done:
            h_used = abs(h)
            hopt = sdiv(2.0 * math.sqrt(epsa), math.sqrt(abs(sdest)))
            errbnd = max(abs(sdest) * hopt, abs(fdest - cdest))
            inform = 4 if 0.5 * abs(fdest) < errbnd else 0
        else:
            done = it >= 3
            if done:
                if st["ce1big"]:
                    inform, h_used = 1, hopt
                    fdest = cdest = sdest = errbnd = 0.0
                elif st["ce2big"]:
                    inform = 2
                    hopt = h_used = abs(st["saved_h"])
                    fdest, cdest, sdest = st["saved_fdest"], st["saved_cdest"], 0.0
                    errbnd = sdiv(2.0 * epsa, hopt)
                else:
                    inform = 3
                    hopt = h_used = abs(st["saved_h"])
                    fdest, cdest, sdest = st["saved_fdest"], st["saved_cdest"], st["saved_sdest"]
                    errbnd = 0.5 * abs(st["saved_sdest"]) * hopt + sdiv(2.0 * epsa, hopt)
    return dict(inform=inform, iter=it, hopt=hopt, h_used=h_used, cdest=cdest, fdest=fdest, sdest=sdest,
                errbnd=errbnd, epsa=epsa)


def r(v):
    return repr(float(v))


def interval_rows():
    rows = []
    for name, x, f_prec in CASES:
        fm = FUNCTIONS[name][1]
        res = interval_estimate(lambda t: dbl(fm(mpf(t))), x, f_prec)
        d1 = mp.diff(fm, mpf(x))
        d2 = mp.diff(fm, mpf(x), 2)
        ideal = 2 * mp.sqrt(mpf(res["epsa"]) / abs(d2)) if d2 != 0 else mpf(0)
        rows.append("    {\"%s\", %s, %s, %d, %d, %s, %s, %s, %s, %s, %s}," % (
            name, r(x), r(f_prec), res["inform"], res["iter"], r(res["hopt"]), r(res["h_used"]), r(res["cdest"]),
            r(res["sdest"]), r(d1), r(ideal)))
    return rows


# Objective and constraints of the tests of missing derivatives and checks:
#   f(x) = exp(x0) + x0 x1^3 + sin(x2) + 3        (x3 does not enter)
#   c0(x) = x0^2 + x1 x2
#   c1(x) = exp(x1) - x3 + x0 x2^2
POINT = [mpf(0.3), mpf(-0.7), mpf(1.1), mpf(0.5)]


def objective(x):
    return mp.exp(x[0]) + x[0] * x[1] ** 3 + mp.sin(x[2]) + 3


def con0(x):
    return x[0] ** 2 + x[1] * x[2]


def con1(x):
    return mp.exp(x[1]) - x[3] + x[0] * x[2] ** 2


def gradient(fun, point):
    out = []
    for j in range(len(point)):
        def along(t, j=j):
            y = list(point)
            y[j] = t
            return fun(y)
        out.append(mp.diff(along, point[j]))
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines = [
        "// Generated by tools/gen_fd_intervals_reference.py (Python doubles for the",
        "// interval steps, mpmath " + mpmath.__version__ + " at 50 digits for the exact",
        "// derivatives and optimal intervals).  Do not edit.",
        "#pragma once",
        "",
        "namespace qel::reference {",
        "",
        "// One interval estimate: function, x, f_prec; the verdict, trials,",
        "// recommended and used interval, central and second-difference estimates",
        "// as recomputed in doubles; the exact derivative and optimal interval.",
        "struct FdIntervalCase {",
        "  const char *function;",
        "  double x;",
        "  double f_prec;",
        "  int inform;",
        "  int iter;",
        "  double hopt;",
        "  double h_used;",
        "  double cdest;",
        "  double sdest;",
        "  double exact_derivative;",
        "  double optimal_interval;",
        "};",
        "",
        "inline constexpr FdIntervalCase kFdIntervalCases[] = {",
    ]
    lines += interval_rows()
    lines += ["};", ""]
    pt = [float(v) for v in POINT]
    lines.append("// The test point of the objective and constraints (see the generator).")
    lines.append("inline constexpr double kDerivPoint[4] = {%s};" % ", ".join(r(v) for v in pt))
    lines.append("inline constexpr double kDerivGradient[4] = {%s};" %
                 ", ".join(r(v) for v in gradient(objective, POINT)))
    jac = gradient(con0, POINT) + gradient(con1, POINT)
    lines.append("inline constexpr double kDerivJacobian[8] = {%s};" % ", ".join(r(v) for v in jac))
    lines += ["", "}  // namespace qel::reference", ""]
    with open(os.path.join(root, TABLE), "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
