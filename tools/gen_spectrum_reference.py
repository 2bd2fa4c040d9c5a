#!/usr/bin/python3
# Needs r-base-core and python3-numpy (scripts/deps.sh --generators); run
# with /usr/bin/python3 from the repository root.
"""Reference values of the univariate spectrum routines.

One seeded series (values rounded to three decimals).  Recomputed in numpy
from the estimators' defining sums, without a fast transform where a sum is
short:
- the mean and least-squares-line corrections (numpy.polyfit) and the split
  cosine bell taper of m values at each end;
- the autocovariances (1/n) sum x(t) x(t+k) of the corrected, tapered
  series, and the lag-window estimates
  (1/(2 pi)) (8/(8 - 5 px)) (c0 + 2 sum_k w(k/mw) c_k cos(w_j k)) at
  w_j = 2 pi j / l for the rectangular, Bartlett, Tukey and Parzen windows,
  each with its envelope (the same sum of absolute terms);
- the periodogram of the series padded to kc values (direct sums of
  cosines and sines), subsampled at 2 pi j / l and smoothed by the
  trapezium window of flat proportion pw over the 2 m2 + 1 ordinates
  around each output frequency, scaled by 8 kc / (2 pi nx (8 - 5 px) I),
  with an envelope in which each ordinate |z|^2 becomes |z| ||y||;
- degrees of freedom, rounded, and bandwidths from the variance factors
  E = (128 - 93 px) / (2 (8 - 5 px)^2) and H of each window.
From R: qchisq(c(0.025, 0.975), df) for the confidence limit factors;
the split cosine bell taper (p = m/n); spectrum(x, method = "pgram", taper = 0,
detrend = FALSE, demean = FALSE/TRUE, fast = FALSE) for the raw
periodogram, which is 2 pi times the estimate at the same frequency.

Writes timeseries/spectral/tests/spectrum_reference.h.

Run: /usr/bin/python3 tools/gen_spectrum_reference.py
"""
import json
import math
import os
import random
import subprocess

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "spectral", "tests", "spectrum_reference.h")

NX = 40
H_LAG = {1: 1.0, 2: 1.0 / 3.0, 3: 0.375, 4: 151.0 / 560.0}

# Lag-window cases: mtx, px, iw, mw, nc, kc, l.
LAG_CASES = [
    (0, 0.0, 1, 1, 1, 45, 8),
    (1, 0.0, 2, 8, 10, 50, 16),
    (2, 0.1, 3, 10, 12, 60, 20),
    (1, 0.5, 4, 12, 12, 54, 25),
    (2, 1.0, 4, 7, 20, 64, 13),
    (1, 0.25, 3, 15, 18, 100, 30),
]
# Supplied autocovariances: px, iw, mw, l, c.
SUPPLIED = (0.2, 2, 5, 9, [2.0, 1.2, 0.5, 0.1, -0.2, -0.3])
# Smoothed-periodogram cases: mtx, px, mw, pw, l, kc.
FREQ_CASES = [
    (0, 0.0, NX, 0.0, 80, 80),
    (1, 0.0, NX, 0.0, 40, 80),
    (2, 0.3, NX, 0.0, 20, 80),
    (1, 0.0, 10, 0.5, 40, 80),
    (2, 0.2, 6, 0.0, 20, 100),
    (1, 1.0, 4, 1.0, 9, 90),
    (0, 0.4, 13, 0.25, 1, 96),
    (1, 0.1, 8, 0.7, 27, 81),
]
TAPER_M = [5, 10, 20]


def series():
    rng = random.Random(811170)
    x, prev = [], 0.0
    for t in range(NX):
        prev = 0.5 * prev + rng.gauss(0.0, 1.0)
        x.append(round(5.0 + 0.05 * t + prev + math.sin(2 * math.pi * t / 6.0), 3))
    return x


def correct(x, k):
    x = np.array(x, dtype=float)
    if k == 1:
        return x - x.mean()
    if k >= 2:
        t = np.arange(1, len(x) + 1, dtype=float)
        b, a = np.polyfit(t, x, 1)
        return x - (a + b * t)
    return x


def taper(x, m):
    x = np.array(x, dtype=float)
    n = len(x)
    for i in range(1, m + 1):
        u = (1.0 - math.cos(math.pi * (i - 0.5) / m)) / 2.0
        x[i - 1] *= u
        x[n - i] *= u
    return x


def prepared(x, k, px):
    return taper(correct(x, k), int(len(x) * px * 0.5))


def weight(iw, u):
    if iw == 2:
        return 1.0 - u
    if iw == 3:
        return (1.0 + math.cos(math.pi * u)) / 2.0
    if iw == 4:
        return 1.0 - 6.0 * u * u * (1.0 - u) if u <= 0.5 else 2.0 * (1.0 - u) ** 3
    return 1.0


def e_factor(px):
    return (128.0 - 93.0 * px) / (2.0 * (8.0 - 5.0 * px) ** 2)


def rounded_df(df):
    return float(math.floor(df + 0.5))


def lag_estimates(c, px, iw, mw, l):
    ng = l // 2 + 1
    est, env = [], []
    f = 8.0 / (8.0 - 5.0 * px) / (2.0 * math.pi)
    for j in range(ng):
        w = 2.0 * math.pi * j / l
        terms = [c[0]] + [2.0 * weight(iw, k / mw) * c[k] * math.cos(w * k) for k in range(1, mw)]
        est.append(f * math.fsum(terms))
        env.append(f * math.fsum(abs(t) for t in terms))
    return est, env


def autocov(y, nc):
    n = len(y)
    return [math.fsum(y[t] * y[t + k] for t in range(n - k)) / n for k in range(nc)]


def periodogram(y, kc):
    z = np.zeros(kc)
    z[: len(y)] = y
    t = np.arange(kc)
    p = []
    for k in range(kc):
        a = math.fsum(z * np.cos(2 * math.pi * k * t / kc))
        b = math.fsum(z * np.sin(2 * math.pi * k * t / kc))
        p.append((a * a + b * b) / kc)
    return p


def freq_estimates(y, px, mw, pw, l, kc):
    nx = len(y)
    p = periodogram(y, kc)
    step = kc // l
    ng = l // 2 + 1
    # The envelope: each ordinate P = |z|^2 replaced by |z| ||y||, the
    # error scale of an ordinate computed by a transform that keeps the norm.
    norm = math.sqrt(math.fsum(v * v for v in y))
    r = [math.sqrt(v) * norm for v in p]
    est = [p[(j * step) % kc] for j in range(ng)]
    env = [r[(j * step) % kc] for j in range(ng)]
    total = 1.0
    if mw != nx:
        m2 = kc // (2 * mw)
        for i in range(1, m2 + 1):
            xi = 2.0 * mw * i / kc
            a = 1.0 if xi <= pw else (1.0 - xi) / (1.0 - pw)
            total += 2.0 * a
            for j in range(ng):
                k = j * step
                est[j] += a * (p[(k + i) % kc] + p[abs(k - i) % kc])
                env[j] += a * (r[(k + i) % kc] + r[abs(k - i) % kc])
    f = 8.0 * kc / (2.0 * math.pi * nx * (8.0 - 5.0 * px) * total)
    est = [f * v for v in est]
    env = [f * v for v in env]
    e = e_factor(px)
    if mw == nx:
        df, bw = 2.0 / e, 2.0 * math.pi / nx
    else:
        h = 2.0 * (2.0 * pw + 1.0) / (3.0 * (pw + 1.0) ** 2)
        df, bw = nx / (mw * e * h), math.pi / (mw * h)
    return est, env, rounded_df(df), bw


def run_r(x, dfs):
    script = """
x <- c(%s)
dfs <- c(%s)
out <- list()
out$q1 <- qchisq(0.025, dfs)
out$q2 <- qchisq(0.975, dfs)
out$taper <- lapply(c(%s), function(m) as.numeric(spec.taper(x, p = m / length(x))))
out$pgram0 <- spectrum(x, method = "pgram", taper = 0, detrend = FALSE, demean = FALSE, fast = FALSE, plot = FALSE)$spec
out$pgram1 <- spectrum(x, method = "pgram", taper = 0, detrend = FALSE, demean = TRUE, fast = FALSE, plot = FALSE)$spec
out$pgramfreq <- spectrum(x, method = "pgram", taper = 0, detrend = FALSE, fast = FALSE, plot = FALSE)$freq
cat(sprintf("%%s\\n", paste(names(out), collapse = ",")))
for (n in names(out)) cat(sprintf("%%.17g", unlist(out[[n]])), "\\n")
""" % (
        ",".join(repr(v) for v in x),
        ",".join(repr(v) for v in dfs),
        ",".join(str(m) for m in TAPER_M),
    )
    res = subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout.split("\n")
    names = res[0].split(",")
    return {n: [float(v) for v in res[i + 1].split()] for i, n in enumerate(names)}


def arr(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def main():
    x = series()
    lag_rows = []
    dfs = []
    for mtx, px, iw, mw, nc, kc, l in LAG_CASES:
        y = prepared(x, mtx, px)
        c = autocov(y, nc)
        est, env = lag_estimates(c, px, iw, mw, l)
        df = rounded_df(NX / (mw * e_factor(px) * H_LAG[iw]))
        bw = math.pi / (mw * H_LAG[iw])
        dfs.append(df)
        lag_rows.append((mtx, px, iw, mw, nc, kc, l, c, est, env, df, bw))
    s_px, s_iw, s_mw, s_l, s_c = SUPPLIED
    s_est, s_env = lag_estimates(s_c, s_px, s_iw, s_mw, s_l)
    s_df = rounded_df(NX / (s_mw * e_factor(s_px) * H_LAG[s_iw]))
    s_bw = math.pi / (s_mw * H_LAG[s_iw])
    dfs.append(s_df)
    freq_rows = []
    for mtx, px, mw, pw, l, kc in FREQ_CASES:
        y = prepared(x, mtx, px)
        est, env, df, bw = freq_estimates(y, px, mw, pw, l, kc)
        dfs.append(df)
        freq_rows.append((mtx, px, mw, pw, l, kc, est, env, df, bw))
    r = run_r(x, dfs)
    q = {d: (a, b) for d, a, b in zip(dfs, r["q1"], r["q2"])}

    lines = [
        "// Reference values of the univariate spectrum routines: estimator sums",
        "// recomputed in numpy (autocovariances, lag-window estimates with their",
        "// envelopes, periodograms by direct sums, trapezium smoothing, degrees of",
        "// freedom, bandwidths), confidence limit factors from R's qchisq, the taper",
        "// from R's split cosine bell taper and the raw periodogram from R's",
        "// spectrum(method = 'pgram').",
        "// Generated by tools/gen_spectrum_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::spectrum {",
        "",
        "inline constexpr double kSeries[] = %s;" % arr(x),
        "",
        "// Lag-window estimates from the series: correction, taper proportion,",
        "// window, cut-off, autocovariance count, transform lengths; the",
        "// autocovariances, estimates, envelopes, rounded degrees of freedom,",
        "// limit factors (df / q(0.975), df / q(0.025)) and bandwidth.",
        "struct LagCase {",
        "  int mtx;",
        "  double px;",
        "  int iw, mw, nc, kc, l, ng;",
        "  const double *c, *estimate, *envelope;",
        "  double df, lower, upper, bandwidth;",
        "};",
    ]
    for i, (mtx, px, iw, mw, nc, kc, l, c, est, env, df, bw) in enumerate(lag_rows):
        lines.append("inline constexpr double kLagC%d[] = %s;" % (i, arr(c)))
        lines.append("inline constexpr double kLagEst%d[] = %s;" % (i, arr(est)))
        lines.append("inline constexpr double kLagEnv%d[] = %s;" % (i, arr(env)))
    lines.append("inline constexpr LagCase kLagCases[] = {")
    for i, (mtx, px, iw, mw, nc, kc, l, c, est, env, df, bw) in enumerate(lag_rows):
        q1, q2 = q[df]
        lines.append(
            "    {%d, %r, %d, %d, %d, %d, %d, %d, kLagC%d, kLagEst%d, kLagEnv%d, %r, %r, %r, %r},"
            % (mtx, px, iw, mw, nc, kc, l, l // 2 + 1, i, i, i, df, df / q2, df / q1, bw)
        )
    lines.append("};")
    lines.append("")
    q1, q2 = q[s_df]
    lines += [
        "// Supplied autocovariances (ic != 0) for nx = %d." % NX,
        "inline constexpr double kSuppliedPx = %r;" % s_px,
        "inline constexpr int kSuppliedIw = %d, kSuppliedMw = %d, kSuppliedL = %d;" % (s_iw, s_mw, s_l),
        "inline constexpr double kSuppliedC[] = %s;" % arr(s_c),
        "inline constexpr double kSuppliedEst[] = %s;" % arr(s_est),
        "inline constexpr double kSuppliedEnv[] = %s;" % arr(s_env),
        "inline constexpr double kSuppliedStats[] = %s;" % arr([s_df, s_df / q2, s_df / q1, s_bw]),
        "",
        "// Smoothed periodograms: correction, taper proportion, mw, pw, l, kc; the",
        "// estimates, their envelopes (each ordinate |z|^2 replaced by |z| ||y||),",
        "// rounded degrees of freedom, limit factors and bandwidth.",
        "struct FreqCase {",
        "  int mtx;",
        "  double px;",
        "  int mw;",
        "  double pw;",
        "  int l, kc, ng;",
        "  const double *estimate, *envelope;",
        "  double df, lower, upper, bandwidth;",
        "};",
    ]
    for i, row in enumerate(freq_rows):
        lines.append("inline constexpr double kFreqEst%d[] = %s;" % (i, arr(row[6])))
        lines.append("inline constexpr double kFreqEnv%d[] = %s;" % (i, arr(row[7])))
    lines.append("inline constexpr FreqCase kFreqCases[] = {")
    for i, (mtx, px, mw, pw, l, kc, est, env, df, bw) in enumerate(freq_rows):
        q1, q2 = q[df]
        lines.append(
            "    {%d, %r, %d, %r, %d, %d, %d, kFreqEst%d, kFreqEnv%d, %r, %r, %r, %r},"
            % (mtx, px, mw, pw, l, kc, l // 2 + 1, i, i, df, df / q2, df / q1, bw)
        )
    lines.append("};")
    lines.append("")
    lines.append("// R's split cosine bell taper (p = m / n) for m values at each end.")
    lines.append("struct TaperCase {")
    lines.append("  int m;")
    lines.append("  const double *tapered;")
    lines.append("};")
    for i, m in enumerate(TAPER_M):
        lines.append("inline constexpr double kTaper%d[] = %s;" % (i, arr(r["taper"][i * NX:(i + 1) * NX])))
    lines.append("inline constexpr TaperCase kTaperCases[] = {%s};"
                 % ", ".join("{%d, kTaper%d}" % (m, i) for i, m in enumerate(TAPER_M)))
    lines.append("")
    lines.append("// R's spectrum(method = 'pgram', taper = 0, detrend = FALSE, fast = FALSE) at the")
    lines.append("// frequencies k / n, k = 1 .. n/2, without and with demeaning.")
    lines.append("inline constexpr double kPgramFreq[] = %s;" % arr(r["pgramfreq"]))
    lines.append("inline constexpr double kPgram[] = %s;" % arr(r["pgram0"]))
    lines.append("inline constexpr double kPgramDemeaned[] = %s;" % arr(r["pgram1"]))
    lines += ["", "}  // namespace qel::reference::spectrum", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
