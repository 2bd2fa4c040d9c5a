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

The proportional hazards fits: a fixed sample of 40 observations with
three covariates (the first and third selected), tied times, an offset and
two strata with some observations left out go to coxph(ties = "breslow",
              control = coxph.control(eps = 1e-14, iter.max = 100)),
which gives the coefficients, their standard errors (vcov), the deviance
(-2 times the log partial likelihood), the martingale residuals (so that
the routine's residuals are the status less them) and, for the fit without
strata and offset, the baseline survivor function at the covariate means
(survfit with newdata the means: basehaz would centre the 0/1 covariate at
0) at the failure times.

Writes qel::reference::survival::kRegions in the shared format
(testing/reference_case.h) with the samples beside it: a case's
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


COX_N = 40
COX_T = [float(round(rng.expovariate(0.15)) + 1) for _ in range(COX_N)]
COX_IC = [1 if rng.random() < 0.3 else 0 for _ in range(COX_N)]
COX_Z = [[round(rng.gauss(0, 1), 2), round(rng.gauss(5, 2), 2), float(rng.randint(0, 1))] for _ in range(COX_N)]
COX_OFFSET = [round(rng.uniform(-0.5, 0.5), 2) for _ in range(COX_N)]
COX_STRATA = [0 if i % 9 == 4 else 1 + (i % 2) for i in range(COX_N)]

R_COX = r"""
suppressMessages(library(survival))
options(digits = 17)
args <- commandArgs(trailingOnly = TRUE)
d <- read.table(args[1])
names(d) <- c("t", "ic", "z1", "z2", "z3", "o", "s")
d$status <- 1 - d$ic
out <- function(v) cat(sprintf("%.17g", v), "\n")
fit <- coxph(Surv(t, status) ~ z1 + z3, data = d, ties = "breslow",
              control = coxph.control(eps = 1e-14, iter.max = 100))
out(coef(fit)); out(sqrt(diag(vcov(fit)))); out(-2 * fit$loglik[2])
out(d$status - residuals(fit, type = "martingale"))
sf <- survfit(fit, newdata = data.frame(z1 = mean(d$z1), z3 = mean(d$z3)))
events <- sort(unique(d$t[d$status == 1]))
out(sf$surv[match(events, sf$time)])
keep <- d$s > 0
e <- d[keep, ]
fit2 <- coxph(Surv(t, status) ~ z1 + z3 + offset(o) + strata(s), data = e, ties = "breslow",
              control = coxph.control(eps = 1e-14, iter.max = 100))
out(coef(fit2)); out(sqrt(diag(vcov(fit2)))); out(-2 * fit2$loglik[2])
res <- rep(NA, nrow(d))
res[keep] <- e$status - residuals(fit2, type = "martingale")
out(res)
"""


def cox():
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "cox.txt")
        with open(data, "w") as f:
            for i in range(COX_N):
                f.write("%r %d %r %r %r %r %d\n" % (COX_T[i], COX_IC[i], COX_Z[i][0], COX_Z[i][1], COX_Z[i][2],
                                                   COX_OFFSET[i], COX_STRATA[i]))
        script = os.path.join(tmp, "cox.R")
        with open(script, "w") as f:
            f.write(R_COX)
        out = subprocess.run(["Rscript", script, data], check=True, capture_output=True, text=True).stdout
    return [line.split() for line in out.strip().splitlines()]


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
    rows = cox()
    fits = {"plain": rows[0:5], "strata_offset": rows[5:9]}
    # Arguments: the fit (0 plain, 1 with strata and offset) and the index.
    cox_regions = {}
    for kind, (fit_name, r) in enumerate(fits.items()):
        values = {"coef": [float(v) for v in r[0]], "se": [float(v) for v in r[1]], "dev": [float(r[2][0])],
                  "res": [float(v) if v != "NA" else None for v in r[3]]}
        if fit_name == "plain":
            values["surv"] = [float(v) for v in r[4]]
        for name, vs in values.items():
            cox_regions.setdefault(name, []).append(
                (fit_name, [((float(kind), float(i)), v, 0.0, max(abs(v), 1.0) if name == "res" else abs(v))
                            for i, v in enumerate(vs) if v is not None]))
    for name in sorted(cox_regions):
        for fit_name, cases in cox_regions[name]:
            table.append(("g12bac_" + name, fit_name, 2, cases))
            print("g12bac_%s/%s: %d cases" % (name, fit_name, len(cases)))
    preamble_cox = ["inline constexpr int kCoxN = %d;" % COX_N,
                    "inline constexpr double kCoxT[] = {%s};" % ", ".join(c_double(v) for v in COX_T),
                    "inline constexpr int kCoxIc[] = {%s};" % ", ".join(str(v) for v in COX_IC),
                    "// Three covariates per observation, row-major.",
                    "inline constexpr double kCoxZ[] = {%s};" % ", ".join(c_double(v) for row in COX_Z for v in row),
                    "inline constexpr double kCoxOffset[] = {%s};" % ", ".join(c_double(v) for v in COX_OFFSET),
                    "inline constexpr int kCoxStrata[] = {%s};" % ", ".join(str(v) for v in COX_STRATA),
                    ""]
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
    preamble += preamble_cox
    comment = ["Reference values of the survival analysis from R's survival package:",
               "survfit's product-limit estimates with Greenwood standard errors; coxph",
               "(Breslow ties) coefficients, standard errors, deviance, residuals and",
               "baseline survivor function.",
               "Generated by tools/gen_survival_reference.py; do not edit by hand."]
    write_table("survival", OUT, comment, preamble, table)


if __name__ == "__main__":
    sys.exit(main())
