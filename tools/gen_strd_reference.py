#!/usr/bin/python3
# Needs python3-mpmath, scipy's test data and Debian's GSL source (below);
# run with /usr/bin/python3 from the repository root.
"""The NIST StRD univariate and one-way analysis-of-variance sets, with
the best results a double-precision program can give on them.

Each datum is rounded once to the nearest double; from those doubles the
mean, the standard deviation, the sums of squares between and within
groups, the mean squares, F, R^2 and the residual standard deviation are
computed exactly (fractions.Fraction), square roots through mpmath at 300
bits, and each is rounded once to the nearest double: the "ceiling", the
value an exact computation on the stored data would give.  NIST's certified
values belong to the decimal data; they are kept beside the ceilings for
the record (they differ from them where the decimal data do not fit in a
double, most on SmLs07-09).

Sources (no network access needed once installed):
- One-way sets SmLs01-09, SiRstv, AtmWtAg: the .dat files of scipy's tests,
  /usr/lib/python3/dist-packages/scipy/stats/tests/data/nist_anova/
  (Debian python3-scipy).
- Univariate sets Lew, Lottery, Mavro, Michelso, NumAcc1-4, PiDigits: the
  tables of GSL's statistics/test_nist.c.  Fetch Debian's GSL source with
      scripts/debian_source.sh gsl /tmp/gsl-source
  (or pass another directory as GSL_SOURCE=...).  PiDigits is checked
  against mpmath's digits of pi: NIST's file has 3 for the 8 at the 957th
  digit, and its certified mean is that of the file, which is kept.

The SmLs sets follow a rule, which the generator checks against every line
of each file: nine groups of 21, 201 or 2001 replicates, the values of group
g being O + c_g, then O + c_g - 0.1 and O + c_g + 0.1 alternately, with
c_1 = 0.4, c_g = 0.3 for even g and 0.5 for odd g >= 3, and O = 1 (SmLs01-03),
1000000 (SmLs04-06) or 1000000000000 (SmLs07-09), as decimals.  NumAcc2-4
follow the same pattern (1001 values).  The SmLs data are also analysed as a
randomised complete block design, block r holding replicate
(r + g - 1) mod replicates of group g, as a 3 by 3 factorial, and their
levels as a 9 by 9 Latin square (latin_value).  The header holds the five
levels of each such set as doubles, and the tests build the data from the
rule; the other sets are tables.

Run: /usr/bin/python3 tools/gen_strd_reference.py
     writes basicstats/tests/strd_reference.h (univariate sets) and
     multivar/g04/tests/strd_reference.h (one-way sets).
"""
import os
import re
import sys
from fractions import Fraction

import mpmath
from mpmath import mp

mp.prec = 300

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANOVA_DIR = "/usr/lib/python3/dist-packages/scipy/stats/tests/data/nist_anova"
GSL = os.environ.get("GSL_SOURCE", "/tmp/gsl-source")
OUT_UNIVARIATE = os.path.join("basicstats", "tests", "strd_reference.h")
OUT_ANOVA = os.path.join("multivar", "g04", "tests", "strd_reference.h")


def exact(s):
    """The double nearest the decimal string s, as an exact fraction."""
    return Fraction(float(s))


def to_double(q):
    # int / int true division in Python rounds correctly.
    return q.numerator / q.denominator


def sqrt_double(q):
    return float(mpmath.sqrt(mpmath.mpf(q.numerator) / q.denominator))


def lit(v):
    r = repr(float(v))
    return r if ("e" in r or "." in r or "inf" in r or "nan" in r) else r + ".0"


# ---------------------------------------------------------------------------
# One-way analysis of variance.

def read_anova(name):
    lines = open(os.path.join(ANOVA_DIR, name + ".dat")).read().split("\n")
    text = "\n".join(lines)
    cert = {}
    for key, pat in (("between", r"Between \w+\s+(\d+)\s+(\S+)\s+(\S+)\s+(\S+)"),
                     ("within", r"Within \w+\s+(\d+)\s+(\S+)\s+(\S+)")):
        m = re.search(pat, text)
        cert[key] = [float(v) for v in m.groups()]
    cert["r2"] = float(re.search(r"Certified R-Squared\s+(\S+)", text).group(1))
    cert["sd"] = float(re.search(r"Standard Deviation\s+(\S+)", text).group(1))
    data = []
    start = text.rindex("\nData:")
    for line in text[start:].split("\n")[1:]:
        p = line.split()
        if len(p) == 2:
            data.append((int(p[0]), p[1]))
    return data, cert


def anova_ceiling(data):
    groups = {}
    for g, s in data:
        groups.setdefault(g, []).append(exact(s))
    allv = [v for _, s in data for v in [exact(s)]]
    n = len(allv)
    k = len(groups)
    mean = sum(allv) / n
    means = {g: sum(v) / len(v) for g, v in groups.items()}
    between = sum(len(v) * (means[g] - mean) ** 2 for g, v in groups.items())
    within = sum(sum((x - means[g]) ** 2 for x in v) for g, v in groups.items())
    msb = between / (k - 1)
    msw = within / (n - k)
    return {
        "grand_mean": to_double(mean),
        "between_ss": to_double(between),
        "within_ss": to_double(within),
        "between_ms": to_double(msb),
        "within_ms": to_double(msw),
        "f": to_double(msb / msw),
        "r2": to_double(between / (between + within)),
        "resid_sd": sqrt_double(msw),
    }


def blocked_ceiling(data, replicates):
    """The SmLs data as a randomised complete block design: block r holds
    replicate (r + g - 1) mod replicates of group g = 1, 2, ... (a block of
    the same replicate of every group would take up the whole of the
    within-group spread, which repeats from group to group, and leave
    residuals made only of the data's rounding)."""
    groups = {}
    for g, s in data:
        groups.setdefault(g, []).append(exact(s))
    k = len(groups)
    n = k * replicates
    allv = [v for vs in groups.values() for v in vs]
    mean = sum(allv) / n
    tmeans = [sum(vs) / replicates for vs in groups.values()]
    bmeans = [sum(groups[g][(r + g - 1) % replicates] for g in groups) / k for r in range(replicates)]
    treat = replicates * sum((t - mean) ** 2 for t in tmeans)
    block = k * sum((b - mean) ** 2 for b in bmeans)
    total = sum((v - mean) ** 2 for v in allv)
    resid = total - treat - block
    bdf, tdf = replicates - 1, k - 1
    rdf = n - 1 - bdf - tdf
    return {
        "block_ss": to_double(block), "treat_ss": to_double(treat), "resid_ss": to_double(resid),
        "block_ms": to_double(block / bdf), "treat_ms": to_double(treat / tdf), "resid_ms": to_double(resid / rdf),
        "block_f": to_double((block / bdf) / (resid / rdf)), "treat_f": to_double((treat / tdf) / (resid / rdf)),
    }


def factorial_ceiling(data, replicates):
    """The SmLs data as a 3 by 3 factorial: group g is the combination
    ((g - 1) div 3, (g - 1) mod 3) of factors A and B."""
    groups = {}
    for g, s in data:
        groups.setdefault(g, []).append(exact(s))
    n = 9 * replicates
    allv = [v for vs in groups.values() for v in vs]
    mean = sum(allv) / n
    gmean = {g: sum(vs) / replicates for g, vs in groups.items()}
    a_means = [sum(gmean[g] for g in groups if (g - 1) // 3 == a) / 3 for a in range(3)]
    b_means = [sum(gmean[g] for g in groups if (g - 1) % 3 == b) / 3 for b in range(3)]
    a_ss = 3 * replicates * sum((m - mean) ** 2 for m in a_means)
    b_ss = 3 * replicates * sum((m - mean) ** 2 for m in b_means)
    cells = replicates * sum((m - mean) ** 2 for m in gmean.values())
    ab_ss = cells - a_ss - b_ss
    resid = sum((v - gmean[g]) ** 2 for g, vs in groups.items() for v in vs)
    rms = resid / (n - 9)
    return {
        "a_ss": to_double(a_ss), "b_ss": to_double(b_ss), "ab_ss": to_double(ab_ss), "resid_ss": to_double(resid),
        "a_f": to_double(a_ss / 2 / rms), "b_f": to_double(b_ss / 2 / rms), "ab_f": to_double(ab_ss / 4 / rms),
    }


def latin_value(levels, i, j):
    """Plot (i, j) of the 9 by 9 Latin square made of an SmLs set's levels:
    group g = (i + j) mod 9 + 1, its replicate (i j) mod 7 (so that the
    replicate pattern is not additive in rows and columns)."""
    g = (i + j) % 9 + 1
    centre = 2 if g == 1 else (1 if g % 2 == 0 else 3)
    r = (i * j) % 7
    return g, levels[centre if r == 0 else (centre - 1 if r % 2 == 1 else centre + 1)]


def latin_ceiling(levels):
    y = {(i, j): exact(latin_value(levels, i, j)[1]) for i in range(9) for j in range(9)}
    groups = {}
    for (i, j), v in y.items():
        groups.setdefault(latin_value(levels, i, j)[0], []).append(v)
    mean = sum(y.values()) / 81
    rows = 9 * sum((sum(y[i, j] for j in range(9)) / 9 - mean) ** 2 for i in range(9))
    cols = 9 * sum((sum(y[i, j] for i in range(9)) / 9 - mean) ** 2 for j in range(9))
    treat = 9 * sum((sum(v) / 9 - mean) ** 2 for v in groups.values())
    total = sum((v - mean) ** 2 for v in y.values())
    resid = total - rows - cols - treat
    return {
        "row_ss": to_double(rows), "col_ss": to_double(cols), "treat_ss": to_double(treat),
        "resid_ss": to_double(resid), "treat_ms": to_double(treat / 8), "resid_ms": to_double(resid / 56),
        "treat_f": to_double((treat / 8) / (resid / 56)),
    }


SMLS_OFFSETS = {1: "", 2: "", 3: "", 4: "1000000", 5: "1000000", 6: "1000000",
                7: "1000000000000", 8: "1000000000000", 9: "1000000000000"}
SMLS_REPLICATES = {1: 21, 2: 201, 3: 2001}


def level_string(offset, tenths):
    # offset + tenths/10 as the files write it: 1.3 or 1000000.3.
    whole = int(offset) if offset else 1
    return "%d.%d" % (whole, tenths) if offset else "1.%d" % tenths


def pattern_order(centre, count):
    # centre, then centre - 1 and centre + 1 alternately (level indices).
    out = [centre]
    for r in range(1, count):
        out.append(centre - 1 if r % 2 == 1 else centre + 1)
    return out


def smls_rule(number):
    offset = SMLS_OFFSETS[number]
    reps = SMLS_REPLICATES[(number - 1) % 3 + 1]
    levels = [level_string(offset, t) for t in (2, 3, 4, 5, 6)]
    data = []
    for g in range(1, 10):
        centre = 2 if g == 1 else (1 if g % 2 == 0 else 3)
        data += [(g, levels[i]) for i in pattern_order(centre, reps)]
    return levels, reps, data


# ---------------------------------------------------------------------------
# Univariate sets.

def gsl_array(text, name):
    m = re.search(r"const double %s\s*\[\d+\]\s*=\s*\{([^}]*)\}" % name, text)
    return [s.strip() for s in m.group(1).split(",") if s.strip()]


def univariate_ceiling(strings):
    xs = [exact(s) for s in strings]
    n = len(xs)
    mean = sum(xs) / n
    var = sum((x - mean) ** 2 for x in xs) / (n - 1)
    return {"mean": to_double(mean), "sd": sqrt_double(var)}


def gsl_certified(text, name):
    block = text[text.index("gsl_stats_mean (%s," % name):]
    mean = float(re.search(r"expected_mean = ([^;]+);", block).group(1))
    sd = float(re.search(r"expected_sd = ([^;]+);", block).group(1))
    return {"mean": mean, "sd": sd}


def main():
    os.chdir(ROOT)
    # One-way sets.
    smls = []
    for number in range(1, 10):
        name = "SmLs%02d" % number
        data, cert = read_anova(name)
        levels, reps, rule = smls_rule(number)
        if rule != data:
            sys.exit("%s does not follow the rule" % name)
        smls.append((name, levels, reps, anova_ceiling(data), cert, blocked_ceiling(data, reps),
                     latin_ceiling(levels), factorial_ceiling(data, reps)))
    tabled = []
    for name in ("SiRstv", "AtmWtAg"):
        data, cert = read_anova(name)
        tabled.append((name, data, anova_ceiling(data), cert))

    # Univariate sets.
    text = open(os.path.join(GSL, "statistics", "test_nist.c")).read()
    uni_tables = []
    for name, gsl_name in (("Lew", "lew"), ("Lottery", "lottery"), ("Mavro", "mavro"),
                           ("Michelso", "michelson"), ("NumAcc1", "numacc1")):
        values = gsl_array(text, gsl_name)
        uni_tables.append((name, values, univariate_ceiling(values), gsl_certified(text, gsl_name)))
    pi_digits = gsl_array(text, "pidigits")
    with mpmath.workdps(5020):
        mp_digits = mpmath.nstr(+mpmath.pi, 5010, strip_zeros=False).replace(".", "")[:5000]
    # NIST's file (and so GSL's copy) has 3 for the 8 of pi at the 957th
    # digit; its certified mean 4.5348 is that of the file, which is kept.
    differ = [i for i in range(5000) if pi_digits[i] != mp_digits[i]]
    if len(pi_digits) != 5000 or differ != [956] or pi_digits[956] != "3":
        sys.exit("PiDigits differ from the digits of pi other than at the 957th")
    pi = ("PiDigits", pi_digits, univariate_ceiling(pi_digits), gsl_certified(text, "pidigits"))
    uni_patterns = []
    for number, base in ((2, ("1.1", "1.2", "1.3")), (3, ("1000000.1", "1000000.2", "1000000.3")),
                         (4, ("10000000.1", "10000000.2", "10000000.3"))):
        # Check the rule against the generating loop of test_nist.c.
        first = re.search(r"numacc%d\[0\] = ([^;]+);" % number, text).group(1).strip()
        odd = re.search(r"numacc%d\[i\] = ([^;]+);" % number, text).group(1).strip()
        even = re.search(r"numacc%d\[i\+1\] = ([^;]+);" % number, text).group(1).strip()
        if (float(odd), float(first), float(even)) != tuple(float(b) for b in base):
            sys.exit("NumAcc%d does not follow the rule" % number)
        values = [base[i] for i in pattern_order(1, 1001)]
        name = "NumAcc%d" % number
        uni_patterns.append((name, base, univariate_ceiling(values), gsl_certified(text, "numacc%d" % number)))

    write_anova(smls, tabled)
    write_univariate(uni_tables, pi, uni_patterns)


FACTORIAL_FIELDS = ("a_ss", "b_ss", "ab_ss", "resid_ss", "a_f", "b_f", "ab_f")
LATIN_FIELDS = ("row_ss", "col_ss", "treat_ss", "resid_ss", "treat_ms", "resid_ms", "treat_f")
BLOCKED_FIELDS = ("block_ss", "treat_ss", "resid_ss", "block_ms", "treat_ms", "resid_ms", "block_f", "treat_f")
ANOVA_FIELDS = ("grand_mean", "between_ss", "within_ss", "between_ms", "within_ms", "f", "r2", "resid_sd")


def anova_struct(c):
    return "{" + ", ".join(lit(c[f]) for f in ANOVA_FIELDS) + "}"


def certified_anova(cert):
    b, w = cert["between"], cert["within"]
    # NIST certifies no grand mean: 0 stands in its place.
    return "{" + ", ".join(lit(v) for v in (0.0, b[1], w[1], b[2], w[2], b[3], cert["r2"], cert["sd"])) + "}"


def write_anova(smls, tabled):
    out = []
    w = out.append
    w("// Generated by tools/gen_strd_reference.py from NIST StRD data (scipy's copy).  Do not edit.")
    w("#pragma once")
    w("")
    w("namespace qel::reference::strd {")
    w("")
    w("// Results of a one-way analysis of variance.")
    w("struct OneWay {")
    w("  double grand_mean, between_ss, within_ss, between_ms, within_ms, f, r2, resid_sd;")
    w("};")
    w("")
    w("// SmLs01-09: nine groups of `replicates` values each, group g (from 1)")
    w("// holding levels[c], then levels[c - 1] and levels[c + 1] alternately,")
    w("// with c = 2 for g = 1, 1 for even g and 3 for odd g >= 3.  `ceiling` is")
    w("// the exact analysis of the stored doubles, rounded once; `certified` is")
    w("// NIST's (for the decimal data; no grand mean, 0 in its place).")
    w("// The same data as a randomised complete block design, block r (from 0)")
    w("// holding replicate (r + g - 1) mod replicates of group g (exact on the")
    w("// stored doubles, rounded once).")
    w("struct Blocked {")
    w("  double block_ss, treat_ss, resid_ss, block_ms, treat_ms, resid_ms, block_f, treat_f;")
    w("};")
    w("")
    w("// The levels as a 9 by 9 Latin square: plot (i, j) (from 0) holds group")
    w("// g = (i + j) mod 9 + 1, its replicate (i j) mod 7.")
    w("struct LatinSquare {")
    w("  double row_ss, col_ss, treat_ss, resid_ss, treat_ms, resid_ms, treat_f;")
    w("};")
    w("")
    w("// The data as a 3 by 3 factorial, group g being the combination")
    w("// ((g - 1) div 3, (g - 1) mod 3) of factors A and B, interaction AB.")
    w("struct Factorial {")
    w("  double a_ss, b_ss, ab_ss, resid_ss, a_f, b_f, ab_f;")
    w("};")
    w("")
    w("struct PatternedOneWay {")
    w("  const char *name;")
    w("  int replicates;")
    w("  double levels[5];")
    w("  OneWay ceiling;")
    w("  OneWay certified;")
    w("  Blocked blocked;")
    w("  LatinSquare latin;")
    w("  Factorial factorial;")
    w("};")
    w("")
    w("inline constexpr PatternedOneWay kSmLs[] = {")
    for name, levels, reps, ceil, cert, blocked, latin, factorial in smls:
        w("    {\"%s\", %d, {%s}," % (name, reps, ", ".join(lit(float(s)) for s in levels)))
        w("     %s," % anova_struct(ceil))
        w("     %s," % certified_anova(cert))
        w("     {%s}," % ", ".join(lit(blocked[f]) for f in BLOCKED_FIELDS))
        w("     {%s}," % ", ".join(lit(latin[f]) for f in LATIN_FIELDS))
        w("     {%s}}," % ", ".join(lit(factorial[f]) for f in FACTORIAL_FIELDS))
    w("};")
    w("")
    w("// A one-way layout given as a table: group of each value (from 1) and the")
    w("// value.")
    w("struct TabledOneWay {")
    w("  const char *name;")
    w("  int n, groups;")
    w("  const int *group;")
    w("  const double *y;")
    w("  OneWay ceiling;")
    w("  OneWay certified;")
    w("};")
    w("")
    for name, data, ceil, cert in tabled:
        w("inline constexpr int k%sGroup[%d] = {%s};" % (name, len(data), ", ".join(str(g) for g, _ in data)))
        w("inline constexpr double k%sY[%d] = {%s};" % (name, len(data), ", ".join(lit(float(s)) for _, s in data)))
    w("")
    w("inline constexpr TabledOneWay kTabledOneWay[] = {")
    for name, data, ceil, cert in tabled:
        groups = max(g for g, _ in data)
        w("    {\"%s\", %d, %d, k%sGroup, k%sY," % (name, len(data), groups, name, name))
        w("     %s," % anova_struct(ceil))
        w("     %s}," % certified_anova(cert))
    w("};")
    w("")
    w("}  // namespace qel::reference::strd")
    with open(OUT_ANOVA, "w") as f:
        f.write("\n".join(out) + "\n")


def write_univariate(tables, pi, patterns):
    out = []
    w = out.append
    w("// Generated by tools/gen_strd_reference.py from NIST StRD data (GSL's copy).  Do not edit.")
    w("#pragma once")
    w("")
    w("namespace qel::reference::strd {")
    w("")
    w("// Mean and standard deviation (divisor n - 1).  `ceiling`: exact on the")
    w("// stored doubles, rounded once; `certified`: NIST's, for the decimal data.")
    w("struct Univariate {")
    w("  double mean, sd;")
    w("};")
    w("")
    w("struct TabledSet {")
    w("  const char *name;")
    w("  int n;")
    w("  const double *x;")
    w("  Univariate ceiling;")
    w("  Univariate certified;")
    w("};")
    w("")
    for name, values, _, _ in tables:
        w("inline constexpr double k%s[%d] = {%s};" % (name, len(values), ", ".join(lit(float(s)) for s in values)))
    w("")
    w("inline constexpr TabledSet kTabledSets[] = {")
    for name, values, ceil, cert in tables:
        w("    {\"%s\", %d, k%s, {%s, %s}, {%s, %s}}," % (name, len(values), name, lit(ceil["mean"]), lit(ceil["sd"]),
                                                    lit(cert["mean"]), lit(cert["sd"])))
    w("};")
    w("")
    w("// PiDigits: the first 5000 decimal digits of pi as NIST's file gives them")
    w("// (3 for the 8 at the 957th digit), one value per digit.")
    name, digits, ceil, cert = pi
    w("inline constexpr char kPiDigits[] =")
    text = "".join(digits)
    for i in range(0, len(text), 100):
        w("    \"%s\"%s" % (text[i:i + 100], ";" if i + 100 >= len(text) else ""))
    w("inline constexpr TabledSet kPiDigitsSet = {\"PiDigits\", %d, nullptr, {%s, %s}, {%s, %s}};" %
      (len(digits), lit(ceil["mean"]), lit(ceil["sd"]), lit(cert["mean"]), lit(cert["sd"])))
    w("")
    w("// NumAcc2-4: 1001 values, middle first, then low and high alternately.")
    w("struct PatternedSet {")
    w("  const char *name;")
    w("  double low, middle, high;")
    w("  Univariate ceiling;")
    w("  Univariate certified;")
    w("};")
    w("")
    w("inline constexpr PatternedSet kPatternedSets[] = {")
    for name, base, ceil, cert in patterns:
        w("    {\"%s\", %s, %s, %s, {%s, %s}, {%s, %s}}," % (name, lit(float(base[0])), lit(float(base[1])),
                                                        lit(float(base[2])), lit(ceil["mean"]), lit(ceil["sd"]),
                                                        lit(cert["mean"]), lit(cert["sd"])))
    w("};")
    w("")
    w("}  // namespace qel::reference::strd")
    with open(OUT_UNIVARIATE, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
