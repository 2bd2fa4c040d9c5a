#!/usr/bin/python3
# Needs r-base-core and r-cran-survival (scripts/deps.sh --generators); run
# with /usr/bin/python3 from the repository root.
"""Reference values of the survival analysis, from R's survival package.

Fixed samples of failure times (seeded; rounded so that some times are
tied, failures and censored observations among them), with censoring codes
and frequencies, go to one R script, which computes the product-limit
estimate with survfit(Surv(t, 1 - ic) ~ 1, weights = freq): the distinct
failure times, the estimates and their Greenwood standard errors on the
survival scale (summary()$std.err), at the times with at least one failure.

Writes qel::reference::survival::kRegions in the shared format
(platform/testing/reference_case.h) with the samples beside it: a case's
arguments are the sample's index and the entry.  Scales: relative.

Run: /usr/bin/python3 tools/gen_survival_reference.py
"""
import os
import random
import subprocess
import sys
import tempfile

from reference_core import c_double, write_table

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("nonparam", "g12", "tests", "survival_reference.h")

rng = random.Random(20261215)


def sample(name, n, digits, censor, freq):
    t = [round(rng.expovariate(0.2), digits) + (0 if digits else 1) for _ in range(n)]
    ic = [1 if rng.random() < censor else 0 for _ in range(n)]
    # The largest time a censoring, so that no estimate reaches 0 (whose
    # standard error R leaves undefined).
    top = max(range(n), key=lambda i: t[i])
    ic[top] = 1
    for i in range(n):
        if t[i] == t[top]:
            ic[i] = 1
    f = [rng.choice([0, 1, 1, 2, 3]) for _ in range(n)] if freq else [1] * n
    return (name, t, ic, f, freq)


SAMPLES = [
    sample("ties", 24, 0, 0.3, False),
    sample("distinct", 40, 3, 0.25, False),
    sample("frequencies", 30, 0, 0.3, True),
]

R_SCRIPT = r"""
suppressMessages(library(survival))
options(digits = 17)
args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
for (k in seq(1, length(lines), by = 3)) {
  t <- as.numeric(strsplit(lines[k], " ")[[1]])
  ic <- as.integer(strsplit(lines[k + 1], " ")[[1]])
  f <- as.numeric(strsplit(lines[k + 2], " ")[[1]])
  keep <- f > 0
  fit <- survfit(Surv(t[keep], 1 - ic[keep]) ~ 1, weights = f[keep])
  s <- summary(fit)
  cat(sprintf("%.17g", s$time), "\n")
  cat(sprintf("%.17g", s$surv), "\n")
  cat(sprintf("%.17g", s$std.err), "\n")
}
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "samples.txt")
        with open(data, "w") as f:
            for _, t, ic, fr, _ in SAMPLES:
                f.write(" ".join(repr(float(v)) for v in t) + "\n")
                f.write(" ".join(str(v) for v in ic) + "\n")
                f.write(" ".join(str(v) for v in fr) + "\n")
        script = os.path.join(tmp, "km.R")
        with open(script, "w") as f:
            f.write(R_SCRIPT)
        out = subprocess.run(["Rscript", script, data], check=True, capture_output=True, text=True).stdout
    rows = [[float(v) for v in line.split()] for line in out.strip().splitlines()]
    regions = {"time": [], "surv": [], "se": [], "nd": []}
    for s in range(len(SAMPLES)):
        time, surv, se = rows[3 * s:3 * s + 3]
        regions["nd"].append(((float(s),), float(len(time)), 0.0, 1.0))
        for k in range(len(time)):
            regions["time"].append(((float(s), float(k)), time[k], 0.0, abs(time[k])))
            regions["surv"].append(((float(s), float(k)), surv[k], 0.0, abs(surv[k])))
            regions["se"].append(((float(s), float(k)), se[k], 0.0, abs(se[k])))
    table = []
    for name in ["nd", "se", "surv", "time"]:
        cases = regions[name]
        table.append(("g12aac_" + name, "samples", len(cases[0][0]), cases))
        print("g12aac_%s: %d cases" % (name, len(cases)))
    preamble = ["struct SurvivalSample {", "  const char *name;", "  int n;", "  const double *t;", "  const int *ic;",
                "  const int *freq;  // null: every frequency 1", "};", ""]
    for s, (name, t, ic, fr, freq) in enumerate(SAMPLES):
        preamble.append("inline constexpr double kTimes%d[] = {%s};" % (s, ", ".join(c_double(float(v)) for v in t)))
        preamble.append("inline constexpr int kCodes%d[] = {%s};" % (s, ", ".join(str(v) for v in ic)))
        preamble.append("inline constexpr int kFreq%d[] = {%s};" % (s, ", ".join(str(v) for v in fr)))
    preamble.append("")
    preamble.append("inline constexpr SurvivalSample kSurvivalSamples[] = {")
    for s, (name, t, ic, fr, freq) in enumerate(SAMPLES):
        preamble.append('    {"%s", %d, kTimes%d, kCodes%d, %s},' % (name, len(t), s, s,
                                                                    "kFreq%d" % s if freq else "nullptr"))
    preamble.append("};")
    preamble.append("")
    comment = ["Reference values of the survival analysis from R's survival package:",
               "survfit's product-limit estimates with Greenwood standard errors.",
               "Generated by tools/gen_survival_reference.py; do not edit by hand."]
    write_table("survival", OUT, comment, preamble, table)


if __name__ == "__main__":
    sys.exit(main())
