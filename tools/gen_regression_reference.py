#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference fits of weighted multiple linear regression, from R.

Fixed data sets (seeded) go to one R script:
  - weighted: a constant and three of four columns, positive weights with
    two of them zero;
  - unweighted without a constant, two of three columns;
  - rank-deficient: a constant and three columns of which two are equal;
  - exact: a response that is an exact linear function of the columns.
For the full-rank sets lm(y ~ X, weights = w) gives the coefficients,
vcov() the covariance (its upper triangle packed by columns), the standard
errors as the square roots of its diagonal, df.residual(), the weighted
residuals sqrt(w) (y - fitted) and deviance() the residual sum of squares;
the leverages are the diagonal of the weighted hat matrix
Xw (Xw^T Xw)^-1 Xw^T, Xw = sqrt(w) X, formed with solve() (hatvalues() omits
the observations of weight 0, whose leverage is 0).  For the rank-deficient
set R's svd() of the weighted design gives the minimum-length solution
V_r D_r^-1 U_r^T yw over the singular values above 1e-6 times the largest,
the covariance s2 V_r D_r^-2 V_r^T with s2 = rss / (n - rank), and the
leverages as the row sums of U_r squared; lm() gives the residuals, which
do not depend on the solution chosen.

Run: /usr/bin/python3 tools/gen_regression_reference.py
"""
import os
import random
import sys

from reference_core import c_double, rscript_output

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("regression", "tests", "regression_reference.h")

rng = random.Random(20261215)


def columns(n, m):
    return [[round(rng.uniform(-3.0, 3.0), 3) for _ in range(m)] for _ in range(n)]


def make_sets():
    sets = []
    # Weighted, with a constant; column 2 left out; two weights of 0.
    n, m = 14, 4
    x = columns(n, m)
    y = [1.5 + 0.8 * r[0] - 0.4 * r[1] + 0.3 * r[3] + rng.gauss(0, 0.5) for r in x]
    w = [round(rng.uniform(0.2, 3.0), 2) for _ in range(n)]
    w[3] = 0.0
    w[10] = 0.0
    sets.append(dict(name="weighted", mean=True, x=x, sx=[1, 1, 0, 1], y=y, w=w, tol=1e-6))
    # No constant, unweighted.
    n, m = 10, 3
    x = columns(n, m)
    y = [2.0 * r[0] + 0.5 * r[2] + rng.gauss(0, 0.3) for r in x]
    sets.append(dict(name="no_constant", mean=False, x=x, sx=[1, 0, 2], y=y, w=None, tol=1e-6))
    # Two equal selected columns: rank 3 of 4 parameters.
    n, m = 12, 3
    x = columns(n, m)
    for r in x:
        r[2] = r[0]
    y = [0.5 + r[0] - r[1] + rng.gauss(0, 0.4) for r in x]
    w = [round(rng.uniform(0.5, 2.0), 2) for _ in range(n)]
    sets.append(dict(name="rank_deficient", mean=True, x=x, sx=[1, 1, 1], y=y, w=w, tol=1e-6))
    # An exact fit: small integers, so that the response is exact.
    n, m = 8, 2
    x = [[float(rng.randint(-5, 5)) for _ in range(m)] for _ in range(n)]
    y = [3.0 - 2.0 * r[0] + 0.5 * r[1] for r in x]
    sets.append(dict(name="exact", mean=True, x=x, sx=[1, 1], y=y, w=None, tol=1e-6))
    return sets


R_FIT = r"""
emit <- function(name, v) cat(name, sprintf("%.17g", v), "\n")
fit_set <- function(X, y, w, mean, svd_fit) {
  n <- nrow(X)
  D <- if (mean) cbind(1, X) else X
  sw <- sqrt(w)
  Dw <- D * sw
  f <- if (mean) lm(y ~ X, weights = w) else lm(y ~ X - 1, weights = w)
  res <- sw * (y - fitted(f))
  rss <- sum(res^2)
  if (!svd_fit) {
    b <- coef(f)
    V <- vcov(f)
    df <- df.residual(f)
    rank <- ncol(D)
    h <- rowSums((Dw %*% solve(crossprod(Dw))) * Dw)
  } else {
    s <- svd(Dw)
    keep <- s$d > 1e-6 * s$d[1]
    rank <- sum(keep)
    U <- s$u[, keep, drop = FALSE]
    Vr <- s$v[, keep, drop = FALSE]
    d <- s$d[keep]
    b <- Vr %*% ((t(U) %*% (sw * y)) / d)
    df <- sum(w > 0) - rank
    V <- (rss / df) * (Vr %*% diag(1 / d^2, rank) %*% t(Vr))
    h <- rowSums(U^2)
  }
  emit("b", b)
  emit("se", sqrt(diag(V)))
  emit("cov", V[upper.tri(V, diag = TRUE)])
  emit("res", res)
  emit("h", h)
  emit("rss", rss)
  emit("df", df)
  emit("rank", rank)
}
"""


def r_vector(v):
    return "c(" + ", ".join(repr(float(t)) for t in v) + ")"


def run_r(sets):
    script = [R_FIT]
    for s in sets:
        sel = [j for j, v in enumerate(s["sx"]) if v > 0]
        xs = [[r[j] for j in sel] for r in s["x"]]
        flat = [v for r in xs for v in r]
        w = s["w"] if s["w"] is not None else [1.0] * len(s["y"])
        script.append('cat("set", "%s", "\\n")' % s["name"])
        script.append("X <- matrix(%s, nrow = %d, byrow = TRUE)" % (r_vector(flat), len(xs)))
        script.append("fit_set(X, %s, %s, %s, %s)" % (r_vector(s["y"]), r_vector(w),
                                                     "TRUE" if s["mean"] else "FALSE",
                                                     "TRUE" if s["name"] == "rank_deficient" else "FALSE"))
    return run_r_sets("\n".join(script) + "\n")


def run_r_sets(text):
    """Runs the R script text; its output lines "set <name>" open a set and
    "<key> <values>" add to it.  Returns {set: {key: [values]}}."""
    out = rscript_output(text)
    results = {}
    current = None
    for line in out.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "set":
            current = results.setdefault(parts[1], {})
        else:
            current[parts[0]] = [float(t) for t in parts[1:]]
    return results


def array(name, values, kind="double"):
    if kind == "int":
        body = ", ".join(str(int(v)) for v in values)
    else:
        body = ", ".join(c_double(v) for v in values)
    return "inline constexpr %s %s[] = {%s};" % (kind, name, body)


def main():
    sets = make_sets()
    results = run_r(sets)
    lines = [
        "// Reference fits of weighted multiple linear regression: R's lm(), vcov()",
        "// and the weighted hat matrix; the rank-deficient fit from R's svd() of",
        "// the weighted design (minimum-length solution over the singular values",
        "// above 1e-6 times the largest).",
        "// Generated by tools/gen_regression_reference.py; do not edit by hand.",
        "#pragma once",
        "",
        "namespace qel::reference::regression {",
        "",
        "struct Fit {",
        "  const char *name;",
        "  bool constant;",
        "  int n, m;",
        "  const double *x;  // n by m, row-major",
        "  const int *sx;",
        "  int ip;",
        "  const double *y, *w;  // w null: unweighted",
        "  double tol;",
        "  int rank;",
        "  double rss, df;",
        "  const double *b, *se, *cov, *res, *h;  // cov: upper triangle packed by columns",
        "};",
        "",
    ]
    entries = []
    for k, s in enumerate(sets):
        r = results[s["name"]]
        n, m = len(s["x"]), len(s["x"][0])
        ip = (1 if s["mean"] else 0) + sum(1 for v in s["sx"] if v > 0)
        lines.append(array("kX%d" % k, [v for row in s["x"] for v in row]))
        lines.append(array("kSx%d" % k, s["sx"], "int"))
        lines.append(array("kY%d" % k, s["y"]))
        if s["w"] is not None:
            lines.append(array("kW%d" % k, s["w"]))
        for key in ("b", "se", "cov", "res", "h"):
            lines.append(array("k%s%d" % (key.capitalize(), k), r[key]))
        entries.append('    {"%s", %s, %d, %d, kX%d, kSx%d, %d, kY%d, %s, %s, %d, %s, %s, kB%d, kSe%d, kCov%d, kRes%d, kH%d},'
                       % (s["name"], "true" if s["mean"] else "false", n, m, k, k, ip, k,
                          ("kW%d" % k) if s["w"] is not None else "nullptr", c_double(s["tol"]),
                          int(r["rank"][0]), c_double(r["rss"][0]), c_double(r["df"][0]), k, k, k, k, k))
    lines.append("")
    lines.append("inline constexpr Fit kFits[] = {")
    lines.extend(entries)
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qel::reference::regression")
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
