#!/usr/bin/python3
# Needs r-base-core (scripts/deps.sh --generators); run with /usr/bin/python3
# from the repository root.
"""Reference values of the analyses of variance (multivar/g04), from R.

1. Block designs: aov(y ~ block + trt) for a randomised complete block
   design, aov(y ~ trt) for a completely randomised design with unequal
   replication, anova(lm(y ~ block + trt)) for a balanced incomplete block
   design (the intra-block analysis).  The treatment effects and their
   covariance come from lm with contr.sum (the last effect minus the sum of
   the others), for the completely randomised design from the cell-means
   model with the effects taken about the weighted grand mean; the treatment
   means are the effects plus the mean of y less each plot's effect; the
   efficiency factors are R's eigen() of the information matrix
   diag(r) - N N'/k divided by the mean replication; residuals(lm).
2. Row-column designs: aov(y ~ row + col + trt) for a 4 by 4 Latin square
   and a 3 by 7 Youden square, aov(y ~ rep + rep:row + rep:col + trt) for two
   replicates of a Latin square; means by tapply, the row and column means
   taken about their replicate's mean (raw mean - replicate mean + grand
   mean).
3. Factorial designs: aov with blocks and all interactions up to the chosen
   order; model.tables(type = "effects") and tapply means of every term,
   flattened with the term's last factor fastest.
4. Simultaneous intervals: TukeyHSD's limits for the complete block design,
   and the critical values qtukey(clevel, nt, df)/sqrt(2),
   qt(1 - (1 - clevel)/(2m), df) (Bonferroni), qt(1 - s/2, df) with
   s = -expm1(log(clevel)/m) (Dunn-Sidak), qt(1 - (1 - clevel)/2, df)
   (least significant difference), sqrt((nt - 1) qf(clevel, nt - 1, df))
   (Scheffe).
5. Dummy variables: contr.treatment (first and last level as base),
   contr.helmert, poly() over the level values, model.matrix(~ f - 1).

Run: /usr/bin/python3 tools/gen_anova_reference.py
     writes multivar/g04/tests/anova_reference.h.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_core import rscript_output  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join("multivar", "g04", "tests", "anova_reference.h")

rng = random.Random(20261215)


def r_vec(v):
    return "c(" + ",".join(repr(float(t)) for t in v) + ")"


def r_ivec(v):
    return "c(" + ",".join(str(int(t)) for t in v) + ")"


# R helpers: out(name, values) prints one named line of values.
PRELUDE = r"""
out <- function(name, v) cat(name, sprintf('%.17g', as.numeric(v)), '\n')
effects_cov <- function(fit, nt) {
  # The nt sum-to-zero treatment effects and their covariance from a fit
  # with contr.sum, the treatment coefficients named trt1..trt(nt-1).
  cf <- coef(fit); V <- vcov(fit)
  nm <- paste0('trt', 1:(nt - 1))
  L <- rbind(diag(nt - 1), rep(-1, nt - 1))
  list(tau = drop(L %*% cf[nm]), cov = L %*% V[nm, nm] %*% t(L))
}
cmatrix <- function(cv) {
  # Variances and covariances on and above the diagonal, standard errors of
  # differences below, row by row.
  nt <- nrow(cv); m <- matrix(0, nt, nt)
  for (i in 1:nt) for (j in 1:nt) {
    m[i, j] <- if (i <= j) cv[i, j] else sqrt(cv[i, i] + cv[j, j] - 2 * cv[i, j])
  }
  c(t(m))
}
table_rows <- function(a, rows) {
  # df, SS, MS, F, p of the named rows of an anova table, NA as 0.
  v <- c()
  for (r in rows) {
    x <- as.numeric(a[r, c('Df', 'Sum Sq', 'Mean Sq', 'F value', 'Pr(>F)')])
    x[is.na(x)] <- 0
    v <- c(v, x)
  }
  v
}
"""


def parse(text):
    values = {}
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        values[parts[0]] = [float(t) for t in parts[1:]]
    return values


def arr(v):
    return "{" + ", ".join(repr(float(t)) for t in v) + "}"


def iarr(v):
    return "{" + ", ".join(str(int(t)) for t in v) + "}"


# ---------------------------------------------------------------------------
# Block designs

def block_case(name, kind, nblock, nt, it, y, intra):
    """kind: 'none', 'serial'. it and y in serial plot order."""
    n = len(y)
    k = n // nblock if kind != "none" else n
    script = PRELUDE + "y <- %s; trt <- factor(%s); nt <- %d; n <- length(y)\n" % (r_vec(y), r_ivec(it), nt)
    if kind == "none":
        script += r"""
a <- anova(lm(y ~ trt))
tab <- c(0, 0, 0, 0, 0, table_rows(a, c('trt', 'Residuals')), n - 1, sum((y - mean(y))^2), 0, 0, 0)
r <- as.numeric(table(trt))
fit <- lm(y ~ trt - 1)
L <- diag(nt) - outer(rep(1, nt), r) / n
cv <- L %*% vcov(fit) %*% t(L)
tau <- coef(fit) - mean(y)
tm <- coef(fit)
out('table', tab); out('treat_means', tm); out('c', cmatrix(cv)); out('resid', residuals(fit))
out('eff', rep(1, nt)); out('reps', r); out('grand', mean(y)); out('block_means', 0)
"""
    else:
        script += "block <- factor(rep(1:%d, each = %d))\n" % (nblock, k)
        script += r"""
options(contrasts = c('contr.sum', 'contr.poly'))
fit <- lm(y ~ block + trt)
a <- anova(fit)
tab <- c(table_rows(a, c('block', 'trt', 'Residuals')), n - 1, sum((y - mean(y))^2), 0, 0, 0)
ec <- effects_cov(fit, nt)
base <- mean(y - ec$tau[as.integer(trt)])
r <- as.numeric(table(trt))
N <- unclass(table(trt, block))
A <- diag(r) - N %*% t(N) / length(y) * nlevels(block)
ev <- sort(eigen(A, symmetric = TRUE, only.values = TRUE)$values)
ev[ev < 1e-10 * max(ev)] <- 0
out('table', tab); out('treat_means', ec$tau + base); out('c', cmatrix(ec$cov)); out('resid', residuals(fit))
out('eff', if (INTRA) ev / (n / nt) else rep(1, nt)); out('reps', r); out('grand', mean(y))
out('block_means', tapply(y, block, mean))
""".replace("INTRA", "TRUE" if intra else "FALSE")
    v = parse(rscript_output(script))
    return dict(name=name, kind=kind, nblock=nblock, nt=nt, it=it, y=y, **v)


def rcbd():
    nblock, nt = 4, 5
    it, y = [], []
    for b in range(nblock):
        perm = list(range(1, nt + 1))
        rng.shuffle(perm)
        for t in perm:
            it.append(t)
            y.append(round(10 + 0.8 * t + 1.5 * b + rng.gauss(0, 1), 2))
    return block_case("kRcbd", "serial", nblock, nt, it, y, False)


def crd():
    it = [1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 3]
    y = [round(5 + 0.9 * t + rng.gauss(0, 1), 2) for t in it]
    return block_case("kCrd", "none", 0, 3, it, y, False)


def bibd():
    # 7 treatments in 7 blocks of 3 (lambda = 1).
    blocks = [(1, 2, 4), (2, 3, 5), (3, 4, 6), (4, 5, 7), (5, 6, 1), (6, 7, 2), (7, 1, 3)]
    it, y = [], []
    for b, blk in enumerate(blocks):
        for t in blk:
            it.append(t)
            y.append(round(20 + 0.7 * t + 0.9 * b + rng.gauss(0, 0.8), 2))
    return block_case("kBibd", "serial", 7, 7, it, y, True)


# ---------------------------------------------------------------------------
# Row-column designs

def row_column_case(name, nrep, nrow, ncol, nt, it, y):
    script = PRELUDE + "y <- %s; trt <- factor(%s); nt <- %d; n <- length(y)\n" % (r_vec(y), r_ivec(it), nt)
    script += "nrep <- %d; nrow <- %d; ncol <- %d\n" % (nrep, nrow, ncol)
    script += r"""
options(contrasts = c('contr.sum', 'contr.poly'))
rep <- factor(rep(1:nrep, each = nrow * ncol))
row <- factor(rep(1:(nrep * nrow), each = ncol))
col <- factor(rep(1:nrep, each = nrow * ncol) * 1000 + rep(rep(1:ncol, nrow), nrep))
if (nrep > 1) {
  fit <- lm(y ~ rep + row + col + trt)
  a <- anova(fit)
  tab <- table_rows(a, c('rep', 'row', 'col', 'trt', 'Residuals'))
} else {
  fit <- lm(y ~ row + col + trt)
  a <- anova(fit)
  tab <- c(0, 0, 0, 0, 0, table_rows(a, c('row', 'col', 'trt', 'Residuals')))
}
tab <- c(tab, n - 1, sum((y - mean(y))^2), 0, 0, 0)
ec <- effects_cov(fit, nt)
base <- mean(y - ec$tau[as.integer(trt)])
r <- as.numeric(table(trt))
inc <- function(g) { N <- unclass(table(trt, g)); N %*% t(N) / (n / nlevels(g)) }
A <- diag(r) - inc(row) - inc(col) + inc(rep)
ev <- sort(eigen(A, symmetric = TRUE, only.values = TRUE)$values)
ev[ev < 1e-10 * max(ev)] <- 0
out('table', tab); out('treat_means', ec$tau + base); out('c', cmatrix(ec$cov)); out('resid', residuals(fit))
out('eff', ev / (n / nt)); out('reps', r); out('grand', mean(y))
# Row and column means are taken after the replicate means are removed:
# each is its raw mean less its replicate's mean, plus the grand mean.
rm <- tapply(y, rep, mean)
out('rep_means', rm)
out('row_means', tapply(y, row, mean) - rm[rep(1:nrep, each = nrow)] + mean(y))
out('col_means', tapply(y, col, mean) - rm[rep(1:nrep, each = ncol)] + mean(y))
"""
    v = parse(rscript_output(script))
    return dict(name=name, nrep=nrep, nrow=nrow, ncol=ncol, nt=nt, it=it, y=y, **v)


def latin(nrep):
    base = [[1, 2, 3, 4], [2, 1, 4, 3], [3, 4, 1, 2], [4, 3, 2, 1]]
    it, y = [], []
    for p in range(nrep):
        for i in range(4):
            for j in range(4):
                t = base[(i + p) % 4][j]
                it.append(t)
                y.append(round(30 + 1.1 * t + 0.6 * i - 0.4 * j + 0.8 * p + rng.gauss(0, 0.7), 2))
    return row_column_case("kLatin%d" % nrep, nrep, 4, 4, 4, it, y)


def youden():
    # 3 rows by 7 columns, every treatment once in every row, the columns a
    # balanced incomplete block design.
    cols = [(1, 2, 4), (2, 3, 5), (3, 4, 6), (4, 5, 7), (5, 6, 1), (6, 7, 2), (7, 1, 3)]
    it, y = [], []
    for i in range(3):
        for j in range(7):
            t = cols[j][i]
            it.append(t)
            y.append(round(12 + 0.5 * t + 0.3 * i + 0.2 * j + rng.gauss(0, 0.5), 2))
    return row_column_case("kYouden", 1, 3, 7, 7, it, y)


# ---------------------------------------------------------------------------
# Factorial designs

def factorial_case(name, lfac, nblock, rep, inter):
    nfac = len(lfac)
    combos = 1
    for l in lfac:
        combos *= l
    per_block = combos * rep
    nb = max(nblock, 1)
    y = []
    for b in range(nb):
        for c in range(combos):
            # subscripts, last factor fastest
            s, rest = [], c
            for l in reversed(lfac):
                s.append(rest % l)
                rest //= l
            s.reverse()
            for _ in range(rep):
                v = 50 + 2.0 * s[0] - 1.0 * s[1] + 0.5 * s[0] * s[1] + 1.2 * b + rng.gauss(0, 1)
                if nfac > 2:
                    v += 0.7 * s[2]
                y.append(round(v, 2))
    n = len(y)
    names = "ABCDEFG"[:nfac]
    script = PRELUDE + "y <- %s; n <- length(y)\n" % r_vec(y)
    script += "lfac <- %s; rep <- %d; nb <- %d\n" % (r_ivec(lfac), rep, nb)
    for f, nm in enumerate(names):
        after = 1
        for l in lfac[f + 1:]:
            after *= l
        script += "%s <- factor(rep(rep(rep(1:%d, each = %d * rep), %d), nb))\n" % (
            nm, lfac[f], after, combos // (after * lfac[f]))
    script += "block <- factor(rep(1:nb, each = %d))\n" % per_block
    terms = []
    for order in range(1, max(inter, 1) + 1):
        from itertools import combinations
        for comb in combinations(range(nfac), order):
            terms.append(comb)
    rhs = " + ".join(":".join(names[i] for i in t) for t in terms)
    if nblock > 1:
        rhs = "block + " + rhs
    script += "fit <- aov(y ~ %s)\n" % rhs
    script += "a <- summary(fit)[[1]]; rownames(a) <- trimws(rownames(a))\n"
    script += "tab <- c()\n"
    if nblock > 1:
        script += "tab <- c(tab, table_rows(a, 'block'))\n"
    else:
        script += "tab <- c(tab, 0, 0, 0, 0, 0)\n"
    script += "mt <- model.tables(fit, type = 'effects')$tables\n"
    script += "ms <- a['Residuals', 'Mean Sq']\n"
    script += "cm <- c(); ef <- c(); se <- c()\n"
    for t in terms:
        label = ":".join(names[i] for i in t)
        script += "tab <- c(tab, table_rows(a, '%s'))\n" % label
        groups = "list(" + ", ".join(names[i] for i in t) + ")"
        # flatten with the last factor fastest: aperm reverses the dims
        script += "m <- tapply(y, %s, mean); cm <- c(cm, if (is.null(dim(m)) || length(dim(m)) == 1) as.numeric(m) else as.numeric(aperm(m)))\n" % groups
        script += "e <- mt[['%s']]; ef <- c(ef, if (length(dim(e)) <= 1) as.numeric(e) else as.numeric(aperm(e)))\n" % label
        script += "se <- c(se, sqrt(2 * ms / (n / length(m))))\n"
    script += "tab <- c(tab, table_rows(a, 'Residuals'), n - 1, sum((y - mean(y))^2), 0, 0, 0)\n"
    script += "out('table', tab); out('cell_means', cm); out('effects', ef); out('term_se', se); out('resid', residuals(fit))\n"
    script += "out('block_means', c(mean(y), if (nb > 1) tapply(y, block, mean) else c()))\n"
    v = parse(rscript_output(script))
    return dict(name=name, lfac=lfac, nblock=nblock, inter=inter, y=y, nterms=len(terms), **v)


# ---------------------------------------------------------------------------
# Simultaneous intervals

def intervals(rcbd_case):
    nt = rcbd_case["nt"]
    df = rcbd_case["table"][2 * 5 + 0]
    m = nt * (nt - 1) // 2
    script = PRELUDE + "cl <- 0.95; nt <- %d; df <- %r; m <- %d\n" % (nt, df, m)
    script += "y <- %s; trt <- factor(%s); block <- factor(rep(1:%d, each = %d))\n" % (
        r_vec(rcbd_case["y"]), r_ivec(rcbd_case["it"]), rcbd_case["nblock"], len(rcbd_case["y"]) // rcbd_case["nblock"])
    script += r"""
h <- c(qtukey(cl, nt, df) / sqrt(2), qt(1 - (1 - cl) / (2 * m), df), qt(-expm1(log(cl) / m) / 2, df, lower.tail = FALSE),
       qt(1 - (1 - cl) / 2, df), sqrt((nt - 1) * qf(cl, nt - 1, df)))
out('h', h)
hsd <- TukeyHSD(aov(y ~ block + trt), 'trt', conf.level = cl)$trt
# Our pair order (1,0), (2,0), (2,1), (3,0), ...: R's row 'i-j' for i > j.
lo <- c(); hi <- c()
for (i in 2:nt) for (j in 1:(i - 1)) { r <- hsd[paste0(i, '-', j), ]; lo <- c(lo, r['lwr']); hi <- c(hi, r['upr']) }
out('tukey_low', lo); out('tukey_high', hi)
# Two means with one comparison: every method's value is the t deviate.
out('two', c(qtukey(cl, 2, df) / sqrt(2), qt(1 - (1 - cl) / 2, df), sqrt(qf(cl, 1, df))))
"""
    return parse(rscript_output(script))


# ---------------------------------------------------------------------------
# Dummy variables

def dummies():
    factor = [2, 1, 3, 4, 2, 4, 1, 3, 3, 2, 4, 1]
    v = [1.0, 2.5, 3.0, 7.0]
    script = PRELUDE + "f <- factor(%s); v <- %s; lv <- nlevels(f)\n" % (r_ivec(factor), r_vec(v))
    script += r"""
mm <- function(ct) { X <- ct[as.integer(f), , drop = FALSE]; c(t(X)) }
out('first', mm(contr.treatment(lv)))
out('last', mm(contr.treatment(lv, base = lv)))
out('helmert', mm(contr.helmert(lv)))
out('all', c(t(model.matrix(~ f - 1))))
out('poly', c(t(unclass(poly(v[as.integer(f)], lv - 1)))))
out('poly2', c(t(unclass(poly(v[as.integer(f)][f %in% c(1, 2)], 1)))))
"""
    d = parse(rscript_output(script))
    d["factor"] = factor
    d["v"] = v
    return d


def r_version():
    return rscript_output("cat(R.version.string)").strip()


# ---------------------------------------------------------------------------

def main():
    lines = [
        "// Generated by tools/gen_anova_reference.py (%s).  Do not edit." % r_version(),
        "#pragma once",
        "",
        "namespace qel::reference::anova {",
        "",
    ]
    for case in (rcbd(), crd(), bibd()):
        if case["name"] == "kRcbd":
            rc = case
        nm = case["name"]
        lines.append("// %s" % {"kRcbd": "Randomised complete blocks (serial), aov(y ~ block + trt).",
                                 "kCrd": "Completely randomised, unequal replication, aov(y ~ trt).",
                                 "kBibd": "Balanced incomplete blocks, anova(lm(y ~ block + trt))."}[nm])
        lines.append("struct %sCase {" % nm[1:])
        lines.append("  static constexpr int n = %d, nt = %d, nblock = %d;" % (len(case["y"]), case["nt"], case["nblock"]))
        lines.append("  static constexpr int it[%d] = %s;" % (len(case["it"]), iarr(case["it"])))
        lines.append("  static constexpr double y[%d] = %s;" % (len(case["y"]), arr(case["y"])))
        lines.append("  static constexpr double table[20] = %s;" % arr(case["table"]))
        for key in ("treat_means", "c", "resid", "eff", "block_means"):
            lines.append("  static constexpr double %s[%d] = %s;" % (key, len(case[key]), arr(case[key])))
        lines.append("  static constexpr int reps[%d] = %s;" % (len(case["reps"]), iarr(case["reps"])))
        lines.append("  static constexpr double grand = %r;" % case["grand"][0])
        lines.append("};")
        lines.append("")
    for case in (latin(1), latin(2), youden()):
        nm = case["name"]
        lines.append("// Row-column design, %s." % {"kLatin1": "a 4 by 4 Latin square",
                                                    "kLatin2": "two replicates of a 4 by 4 Latin square",
                                                    "kYouden": "a 3 by 7 Youden square"}[nm])
        lines.append("struct %sCase {" % nm[1:])
        lines.append("  static constexpr int nrep = %d, nrow = %d, ncol = %d, nt = %d;" % (
            case["nrep"], case["nrow"], case["ncol"], case["nt"]))
        lines.append("  static constexpr int it[%d] = %s;" % (len(case["it"]), iarr(case["it"])))
        lines.append("  static constexpr double y[%d] = %s;" % (len(case["y"]), arr(case["y"])))
        lines.append("  static constexpr double table[30] = %s;" % arr(case["table"]))
        for key in ("treat_means", "c", "resid", "eff", "rep_means", "row_means", "col_means"):
            lines.append("  static constexpr double %s[%d] = %s;" % (key, len(case[key]), arr(case[key])))
        lines.append("  static constexpr int reps[%d] = %s;" % (len(case["reps"]), iarr(case["reps"])))
        lines.append("  static constexpr double grand = %r;" % case["grand"][0])
        lines.append("};")
        lines.append("")
    for case in (factorial_case("kFactorialBlocks2", [2, 3, 2], 2, 2, 2),
                 factorial_case("kFactorialBlocks3", [2, 3, 2], 2, 2, 3),
                 factorial_case("kFactorial23", [2, 3], 0, 2, 2)):
        nm = case["name"]
        lines.append("// Factorial %s in %d block(s), interactions to order %d: aov." % (
            "x".join(map(str, case["lfac"])), max(case["nblock"], 1), case["inter"]))
        lines.append("struct %sCase {" % nm[1:])
        lines.append("  static constexpr int n = %d, nfac = %d, nblock = %d, inter = %d, rows = %d;" % (
            len(case["y"]), len(case["lfac"]), case["nblock"], case["inter"], case["nterms"] + 3))
        lines.append("  static constexpr int lfac[%d] = %s;" % (len(case["lfac"]), iarr(case["lfac"])))
        lines.append("  static constexpr double y[%d] = %s;" % (len(case["y"]), arr(case["y"])))
        for key in ("table", "cell_means", "effects", "term_se", "resid", "block_means"):
            lines.append("  static constexpr double %s[%d] = %s;" % (key, len(case[key]), arr(case[key])))
        lines.append("};")
        lines.append("")
    iv = intervals(rc)
    lines.append("// Critical values at clevel 0.95 for the complete block design's treatments")
    lines.append("// (Tukey, Bonferroni, Dunn-Sidak, LSD, Scheffe), TukeyHSD's limits, and the")
    lines.append("// values for two means (studentized range / sqrt 2, t, sqrt F).")
    lines.append("inline constexpr double kIntervalH[5] = %s;" % arr(iv["h"]))
    lines.append("inline constexpr double kTukeyLow[%d] = %s;" % (len(iv["tukey_low"]), arr(iv["tukey_low"])))
    lines.append("inline constexpr double kTukeyHigh[%d] = %s;" % (len(iv["tukey_high"]), arr(iv["tukey_high"])))
    lines.append("inline constexpr double kTwoMeansH[3] = %s;" % arr(iv["two"]))
    lines.append("")
    d = dummies()
    lines.append("// Dummy variables of a factor with 4 levels (3 observations each): R's")
    lines.append("// contrasts and poly(), rows of the design matrix one after another.")
    lines.append("inline constexpr int kFactor[%d] = %s;" % (len(d["factor"]), iarr(d["factor"])))
    lines.append("inline constexpr double kLevelValues[4] = %s;" % arr(d["v"]))
    for key, nm in (("first", "kFirstLevel"), ("last", "kLastLevel"), ("helmert", "kHelmert"), ("all", "kAllLevels"),
                    ("poly", "kPoly"), ("poly2", "kPolyTwoLevels")):
        lines.append("inline constexpr double %s[%d] = %s;" % (nm, len(d[key]), arr(d[key])))
    lines += ["", "}  // namespace qel::reference::anova", ""]
    with open(os.path.join(ROOT, OUT), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
