#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of the multi-input model fits, from R.

Seeded series (values rounded to three decimals) are fitted in R by
stats::arima(method = "ML") with optim's reltol 1e-14: pure ARMA and
seasonal models with a mean (the model's constant) or, with differencing,
without one (the constant held at 0), and regressions with ARMA errors
through xreg (the inputs of type 1).  Written per model: the estimates in
the library's parameter order (phi, theta, Phi, Theta, the inputs'
coefficients, the constant; R's MA coefficients negated, since the library
writes the operator as 1 - theta B), the residual sum of squares
sigma2 * n.used, the standardised residuals of the fit, and standard
deviations formed from R's own residuals: sigma^2 (J'J)^-1 with J the
central-difference Jacobian of the residuals of arima(fixed = ...) at the
estimates and sigma^2 = S / df, df = n.used - (number estimated).

Writes timeseries/multi_input/tests/multi_input_fit_reference.h.

Run: /usr/bin/python3 tools/gen_multi_input_fit_reference.py
"""
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "timeseries", "multi_input", "tests", "multi_input_fit_reference.h")
N = 80


def arma_series(seed, phi, theta, mean, n=N):
    rng = random.Random(seed)
    a_prev, y_prev, out = 0.0, 0.0, []
    for _ in range(n + 50):
        a = rng.gauss(0.0, 1.0)
        y = phi * y_prev + a - theta * a_prev
        a_prev, y_prev = a, y
        out.append(y)
    return [round(mean + v, 3) for v in out[50:]]


def input_series(seed, n=N):
    rng = random.Random(seed)
    return [round(rng.uniform(-2.0, 2.0) + 0.02 * t, 3) for t in range(n)]


def seasonal_series(seed, n=N):
    # n(t) = 0.5 n(t-4) + a(t) - 0.4 a(t-1), summed once.
    rng = random.Random(seed)
    a_prev, ns, total, out = 0.0, [0.0] * 4, 10.0, []
    for _ in range(n + 50):
        a = rng.gauss(0.0, 1.0)
        v = 0.5 * ns[-4] + a - 0.4 * a_prev
        ns.append(v)
        a_prev = a
        total += v
        out.append(total)
    return [round(v, 3) for v in out[50:]]


# name, (p, d, q, P, D, Q, s), estimate the constant, y, inputs (type 1).
x1 = input_series(7)
x2 = input_series(8)
base = arma_series(11, 0.6, 0.0, 0.0)
MODELS = [
    ("ar1", (1, 0, 0, 0, 0, 0, 0), True, arma_series(1, 0.6, 0.0, 5.0), []),
    ("ma1", (0, 0, 1, 0, 0, 0, 0), True, arma_series(2, 0.0, 0.5, -2.0), []),
    ("arma11", (1, 0, 1, 0, 0, 0, 0), True, arma_series(3, 0.7, 0.4, 1.0), []),
    ("seasonal", (0, 1, 1, 1, 0, 0, 4), False, seasonal_series(4), []),
    ("one_input", (1, 0, 0, 0, 0, 0, 0), True,
     [round(2.0 + 1.5 * x + b, 3) for x, b in zip(x1, base)], [x1]),
    ("two_inputs", (0, 0, 1, 0, 0, 0, 0), True,
     [round(-1.0 + 0.8 * a - 1.2 * b + e, 3) for a, b, e in zip(x1, x2, arma_series(12, 0.0, -0.4, 0.0))],
     [x1, x2]),
]

R_CODE = r"""
fit_one <- function(name, y, ord, seas, s, mean, xr) {
  n <- length(y)
  args <- list(x = y, order = ord, method = "ML", include.mean = mean,
               optim.control = list(reltol = 1e-14, maxit = 5000))
  if (s > 0) args$seasonal <- list(order = seas, period = s)
  if (!is.null(xr)) args$xreg <- xr
  f <- do.call(arima, args)
  cf <- coef(f)
  res <- as.numeric(residuals(f))
  used <- !is.na(res)
  S <- f$sigma2 * f$nobs
  k <- length(cf)
  # Jacobian of the standardised residuals at the estimates.
  J <- matrix(0, sum(used), k)
  for (j in 1:k) {
    h <- 1e-5 * max(1, abs(cf[j]))
    fx <- function(v) {
      a <- args; a$fixed <- v; a$transform.pars <- FALSE
      as.numeric(residuals(do.call(arima, a)))[used]
    }
    up <- cf; up[j] <- up[j] + h
    dn <- cf; dn[j] <- dn[j] - h
    J[, j] <- (fx(up) - fx(dn)) / (2 * h)
  }
  sd <- sqrt(diag(solve(crossprod(J))) * S / (f$nobs - k))
  cat(name, "\n", sprintf("%.17g", cf), "\n", sprintf("%.17g", sd), "\n",
      sprintf("%.17g", S), "\n", sprintf("%.17g", res[used]), "\n", sep = " ")
}
"""


def r_vec(v):
    return "c(" + ",".join(repr(x) for x in v) + ")"


def main():
    code = [R_CODE]
    for name, o, mean, y, xs in MODELS:
        xr = "NULL" if not xs else "cbind(" + ",".join(r_vec(x) for x in xs) + ")"
        code.append('fit_one("%s", %s, c(%d,%d,%d), c(%d,%d,%d), %d, %s, %s)' %
                    (name, r_vec(y), o[0], o[1], o[2], o[3], o[4], o[5], o[6],
                     "TRUE" if mean else "FALSE", xr))
    out = subprocess.run(["Rscript", "-e", "\n".join(code)], check=True, capture_output=True, text=True).stdout
    lines = [l.split() for l in out.strip().split("\n")]
    text = ["// Reference values of the multi-input model fits from R: stats::arima",
            "// (method \"ML\", reltol 1e-14) estimates, residual sums of squares and",
            "// standardised residuals; standard deviations sigma^2 (J'J)^-1 from the",
            "// Jacobian of R's residuals.  Generated by",
            "// tools/gen_multi_input_fit_reference.py; do not edit by hand.",
            "#pragma once", "", "namespace qel::reference::multi_input_fit {", "",
            "struct FitCase {", "  const char *name;", "  int orders[7];", "  bool estimate_constant;",
            "  int ninputs;", "  int n;", "  const double *xxy;  // n rows: the inputs, then the output",
            "  int npara;", "  double para[8];", "  double sd[8];", "  double rss;", "  const double *res;  // nd",
            "};", ""]
    cases = []
    for idx, (name, o, mean, y, xs) in enumerate(MODELS):
        rec = lines[idx * 5:(idx + 1) * 5]
        assert rec[0][0] == name
        cf = [float(v) for v in rec[1]]
        sd = [float(v) for v in rec[2]]
        rss = float(rec[3][0])
        # R keeps a residual for each of the d + s bigd leading values
        # (diffuse, near zero); the library's residuals start after them.
        res = [float(v) for v in rec[4]][o[1] + o[6] * o[4]:]
        narma = o[0] + o[2] + o[3] + o[5]
        # R: ar, ma, sar, sma, intercept, xreg.  Library: arma, inputs, c.
        arma, asd = cf[:narma], sd[:narma]
        # Negate the MA coefficients.
        signs = [1] * o[0] + [-1] * o[2] + [1] * o[3] + [-1] * o[5]
        arma = [s * v for s, v in zip(signs, arma)]
        rest, rsd = cf[narma:], sd[narma:]
        if mean:
            c, csd = rest[0], rsd[0]
            xc, xsd = rest[1:], rsd[1:]
        else:
            c, csd, xc, xsd = 0.0, 0.0, rest, rsd
        para = arma + xc + [c]
        psd = asd + xsd + [csd]
        rows = []
        for t in range(len(y)):
            rows += [x[t] for x in xs] + [y[t]]
        text.append("inline constexpr double kXxy_%s[] = {%s};" % (name, ", ".join(repr(v) for v in rows)))
        text.append("inline constexpr double kRes_%s[] = {%s};" % (name, ", ".join(repr(v) for v in res)))
        cases.append('    {"%s", {%s}, %s, %d, %d, kXxy_%s, %d, {%s}, {%s}, %r, kRes_%s},' % (
            name, ", ".join(str(v) for v in o), "true" if mean else "false", len(xs), len(y), name, len(para),
            ", ".join(repr(v) for v in para), ", ".join(repr(v) for v in psd), rss, name))
    text.append("")
    text.append("inline constexpr FitCase kFitCases[] = {")
    text += cases
    text += ["};", "", "}  // namespace qel::reference::multi_input_fit", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
