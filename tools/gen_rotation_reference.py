#!/usr/bin/python3
# Needs python3-numpy, python3-mpmath and R (scripts/deps.sh --generators);
# run with /usr/bin/python3.
"""Reference values of the rotations and factor scores (multivar).

1. Varimax: the SVD iteration of 2. with gamma 1, checked against R's
   stats::varimax (normalize FALSE and TRUE), which agrees to 1e-6 (R
   stops on its criterion before the loadings settle).
2. Quartimax (gamma 0) and an orthomax case (gamma 0.5): the classic SVD
   iteration R = U V^T of L^T (B^3 - gamma/p B diag(B^T B)), B = L R,
   in numpy, run to convergence.
3. Procrustes: the orthogonal R = U V^T from the SVD of X^T Y in numpy, for
   the centring, normalisation and scaling choices; fitted configuration,
   scale and residuals.
4. Factor score coefficients fl / (psi (e - b)), then times r, in numpy.
5. Orthomax with a huge gamma (1e300 and the largest double): the sweeps of
   plane rotations, their stopping rule and the final SVD step written out
   in mpmath at 60 digits (angles from atan, cos and sin rather than the
   half-angle formulas).  In exact arithmetic the
   sum of squares is unchanged by the sweeps and the criterion stops after
   the first one (iter 2).  With two factors the result is also checked
   against the limit in closed form: as gamma grows the pair's angle tends
   to the one that makes the two columns' sums of squares equal.  A
   moderate gamma (20, c = gamma / 6 > 1) is run to convergence.  Varimax
   of unstandardised loadings scaled by 2^-700: the criterion is below the
   stopping rule's absolute floor at once, so no sweep is made (iter 1)
   and the rotation is the SVD step alone.
6. Factor score coefficients with every uniqueness 1e-310 (1/psi overflows)
   in mpmath, so that the values near the top of the double range are
   rounded once; an entry beyond that range is infinite.

Usage: /usr/bin/python3 tools/gen_rotation_reference.py
       writes multivar/g03/tests/rotation_reference.h.
"""
import subprocess
import sys

import mpmath as mp
import numpy as np

TABLE = "multivar/g03/tests/rotation_reference.h"

# Unrotated loadings of six variables on two and on three factors.
L2 = np.array([[0.79, 0.33], [0.72, 0.28], [0.70, 0.25], [0.45, -0.62], [0.52, -0.55], [0.40, -0.49]])
L3 = np.array([[0.80, 0.30, 0.10], [0.70, 0.35, -0.20], [0.65, -0.40, 0.30],
               [0.50, -0.55, -0.25], [0.45, 0.20, 0.55], [0.60, -0.10, -0.45]])


def r_eval(script):
    return subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout


def r_matrix(a):
    return "matrix(c(%s), nrow=%d, byrow=TRUE)" % (",".join(repr(float(t)) for t in a.ravel()), a.shape[0])


def r_varimax(a, normalize):
    out = r_eval("v <- varimax(%s, normalize=%s, eps=1e-300); cat(sprintf('%%.17g', t(unclass(v$loadings))), sep='\\n')"
                 % (r_matrix(a), "TRUE" if normalize else "FALSE"))
    return np.array([float(t) for t in out.split()]).reshape(a.shape)


def orthomax(a, gamma, normalize=False):
    h = np.sqrt((a * a).sum(axis=1)) if normalize else np.ones(a.shape[0])
    b0 = a / h[:, None]
    p, k = b0.shape
    rot = np.eye(k)
    # Linear convergence can be slow: iterate until the rotation itself
    # stops changing.
    for _ in range(1000000):
        b = b0 @ rot
        u, s, vt = np.linalg.svd(b0.T @ (b ** 3 - (gamma / p) * b @ np.diag((b * b).sum(axis=0))))
        new = u @ vt
        if np.abs(new - rot).max() <= 1e-16:
            rot = new
            break
        rot = new
    return (b0 @ rot) * h[:, None]


def procrustes(x, y, stand, lsq):
    x = x.copy()
    y = y.copy()
    ymean = np.zeros(x.shape[1])
    if stand in "ZCSM":
        ymean = y.mean(axis=0)
        x = x - x.mean(axis=0)
        y = y - ymean
    if stand in "USM":
        nx, ny = np.linalg.norm(x), np.linalg.norm(y)
        if stand == "M":
            x = x * (ny / nx)
        else:
            x, y = x / nx, y / ny
    u, s, vt = np.linalg.svd(x.T @ y)
    rot = u @ vt
    yhat = x @ rot
    alpha = 0.0
    if lsq:
        alpha = s.sum() / np.linalg.norm(yhat) ** 2
        yhat = alpha * yhat
    if stand in "CM":
        y = y + ymean
        yhat = yhat + ymean
    res = np.sqrt(((y - yhat) ** 2).sum(axis=1))
    return x, y, yhat, rot, alpha, (res ** 2).sum(), res


def arr(v):
    return "{" + ", ".join(repr(float(t)) for t in np.ravel(v)) + "}"


def dbl(t):
    """A high-precision value rounded once to a double, as C++ text."""
    f = float(mp.mpf(t))
    if f in (float("inf"), float("-inf")):
        return ("" if f > 0 else "-") + "kScoresInf"
    return repr(f)


def mp_orthomax(a, gamma, normalize, tol, maxit=100000):
    """The sweeps of plane rotations and the final SVD step at mp.dps digits.

    tol is the relative accuracy of the stopping rule |V - Vold| <=
    tol max(Vold, 1); returns (rotated loadings, r, iter)."""
    p, k = a.shape
    fl = mp.matrix([[mp.mpf(float(t)) for t in row] for row in a])
    h = [mp.sqrt(mp.fsum(fl[i, j] ** 2 for j in range(k))) if normalize else mp.mpf(1) for i in range(p)]
    for i in range(p):
        for j in range(k):
            fl[i, j] /= h[i]
    flr = fl.copy()
    c = mp.mpf(gamma) / p
    vold = mp.mpf(0)
    it = 0
    while True:
        it += 1
        v = mp.fsum(flr[i, j] ** 4 for i in range(p) for j in range(k)) + \
            c * mp.fsum(flr[i, j] ** 2 for i in range(p) for j in range(k))
        if abs(v - vold) <= tol * max(vold, 1):
            break
        vold = abs(v)
        for j1 in range(k - 1):
            for j2 in range(j1 + 1, k):
                x = [flr[i, j1] for i in range(p)]
                y = [flr[i, j2] for i in range(p)]
                u = [x[i] ** 2 - y[i] ** 2 for i in range(p)]
                w = [2 * x[i] * y[i] for i in range(p)]
                A = mp.fsum(2 * u[i] * w[i] for i in range(p))
                B = mp.fsum(u[i] ** 2 - w[i] ** 2 for i in range(p))
                C = mp.fsum(w)
                D = mp.fsum(u)
                num = A - 2 * c * C * D
                den = B - c * (D ** 2 - C ** 2)
                if den == 0:
                    th = mp.sign(num) * mp.pi / 2
                else:
                    th = mp.atan(num / den)
                if den >= 0:
                    phi = th / 4
                elif num > 0:
                    phi = (th + mp.pi) / 4
                else:
                    phi = (th - mp.pi) / 4
                cp, sp = mp.cos(phi), mp.sin(phi)
                for i in range(p):
                    flr[i, j1] = x[i] * cp + y[i] * sp
                    flr[i, j2] = -x[i] * sp + y[i] * cp
        if it > maxit:
            raise RuntimeError("no convergence")
    wm = mp.matrix(p, k)
    for j in range(k):
        sj = mp.fsum(flr[i, j] ** 2 for i in range(p))
        for i in range(p):
            wm[i, j] = flr[i, j] ** 3 - c * sj * flr[i, j]
    u, _, vt = mp.svd_r(fl.T * wm)
    r = u * vt
    out = fl * r
    for i in range(p):
        for j in range(k):
            out[i, j] *= h[i]
    return out, r, it


def main():
    lines = []
    rver = r_eval("cat(R.version.string)").strip()
    lines.append("// Generated by tools/gen_rotation_reference.py (numpy %s; mpmath %s; %s)." %
                 (np.__version__, mp.__version__, rver))
    lines.append("// Do not edit.")
    lines.append("#pragma once\n")
    lines.append("#include <limits>\n")
    lines.append("namespace qel::reference {\n")
    lines.append("// Orthomax rotations of six loadings on k factors: gamma, standardised")
    lines.append("// rows or not, the loadings and the rotated loadings (columns up to order")
    lines.append("// and sign), all row by row with k columns.")
    lines.append("struct OrthomaxCase {\n  const char *source;\n  double gamma;\n  bool standardise;\n  int k;\n"
                 "  double fl[18];\n  double flr[18];\n};\n")
    lines.append("inline constexpr int kOrthomaxRows = 6;")
    lines.append("inline constexpr OrthomaxCase kOrthomaxCases[] = {")
    cases = []
    for a in (L2, L3):
        for norm in (False, True):
            # R's varimax stops on its own criterion before the loadings
            # settle (to about 1e-6 here): it checks the converged iteration.
            v = orthomax(a, 1.0, norm)
            assert np.abs(np.abs(v) - np.abs(r_varimax(a, norm))).max() < 1e-6
            cases.append(("numpy varimax (checked by R)", 1.0, norm, a, v))
        cases.append(("numpy quartimax", 0.0, False, a, orthomax(a, 0.0)))
        cases.append(("numpy orthomax", 0.5, True, a, orthomax(a, 0.5, True)))
    for src, g, norm, a, b in cases:
        lines.append("    {\"%s\", %r, %s, %d, %s, %s}," % (src, g, "true" if norm else "false", a.shape[1], arr(a), arr(b)))
    lines.append("};\n")

    rng = np.random.default_rng(20261215)
    x = rng.normal(size=(7, 3))
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    y = 1.7 * x @ q + np.array([0.5, -1.0, 2.0]) + 0.05 * rng.normal(size=(7, 3))
    lines.append("// Procrustes rotation of x (7 points, 3 dimensions) onto y: the letter of")
    lines.append("// the centring and normalisation, least-squares scaling or not, and x, y,")
    lines.append("// the fitted configuration, r, alpha, rss and residuals from numpy's SVD.")
    lines.append("inline constexpr double kProcrustesX[21] = %s;" % arr(x))
    lines.append("inline constexpr double kProcrustesY[21] = %s;" % arr(y))
    lines.append("struct ProcrustesCase {\n  char stand;\n  bool lsq;\n  double x[21];\n  double y[21];\n"
                 "  double yhat[21];\n  double r[9];\n  double alpha;\n  double rss;\n  double res[7];\n};\n")
    lines.append("inline constexpr ProcrustesCase kProcrustesCases[] = {")
    for stand in "NZCUSM":
        for lsq in (False, True):
            xo, yo, yhat, rot, alpha, rss, res = procrustes(x, y, stand, lsq)
            lines.append("    {'%s', %s, %s, %s, %s, %s, %r, %r, %s}," % (
                stand, "true" if lsq else "false", arr(xo), arr(yo), arr(yhat), arr(rot), float(alpha), float(rss),
                arr(res)))
    lines.append("};\n")

    fl = np.array([[0.6, 0.3], [0.7, -0.2], [0.5, 0.4], [0.8, 0.1]])
    psi = np.array([0.55, 0.47, 0.6, 0.35])
    e = np.array([4.2, 1.5])
    th = 0.4
    rot = np.array([[np.cos(th), -np.sin(th)], [np.sin(th), np.cos(th)]])
    lines.append("// Factor score coefficients of four variables on two factors.")
    lines.append("inline constexpr double kScoresFl[8] = %s;" % arr(fl))
    lines.append("inline constexpr double kScoresPsi[4] = %s;" % arr(psi))
    lines.append("inline constexpr double kScoresE[2] = %s;" % arr(e))
    lines.append("inline constexpr double kScoresR[4] = %s;" % arr(rot))
    lines.append("struct ScoresCase {\n  bool bartlett;\n  bool rotate;\n  double fs[8];\n};\n")
    lines.append("inline constexpr ScoresCase kScoresCases[] = {")
    for bart in (False, True):
        for rotate in (False, True):
            fs = fl / (psi[:, None] * (e[None, :] - (1.0 if bart else 0.0)))
            if rotate:
                fs = fs @ rot
            lines.append("    {%s, %s, %s}," % ("true" if bart else "false", "true" if rotate else "false", arr(fs)))
    lines.append("};\n")

    mp.mp.dps = 60
    eps = 2.0 ** -53 * (1 + 2.0 ** -52)  # the library's machine precision
    lines.append("// Orthomax rotations with a huge gamma, one moderate gamma (c > 1) and")
    lines.append("// tiny unstandardised loadings, the algorithm transcribed in mpmath at 60")
    lines.append("// digits: gamma, standardised rows or not, k, the loadings, the rotated")
    lines.append("// loadings, r (k by k) and the number of sweeps made plus one (0 where the")
    lines.append("// test is to convergence and the count is not compared).")
    lines.append("struct OrthomaxExactCase {\n  double gamma;\n  bool standardise;\n  int k;\n  double fl[18];\n"
                 "  double flr[18];\n  double r[9];\n  int iter;\n};\n")
    lines.append("inline constexpr OrthomaxExactCase kOrthomaxExactCases[] = {")
    for g in (sys.float_info.max, 1e300):
        for a in (L2, L3):
            for norm in (False, True):
                flr, r, it = mp_orthomax(a, g, norm, eps)
                assert it == 2
                if a.shape[1] == 2:
                    # The limit: equal column sums of squares (of the
                    # standardised rows), to within about 1/c (here below
                    # the working precision).
                    h = [mp.sqrt(mp.fsum(mp.mpf(float(t)) ** 2 for t in row)) if norm else 1 for row in a]
                    s0 = mp.fsum((flr[i, 0] / h[i]) ** 2 for i in range(6))
                    s1 = mp.fsum((flr[i, 1] / h[i]) ** 2 for i in range(6))
                    assert abs(s0 - s1) < mp.mpf(10) ** -50, (s0, s1)
                lines.append("    {%r, %s, %d, %s, {%s}, {%s}, %d}," % (
                    g, "true" if norm else "false", a.shape[1], arr(a),
                    ", ".join(dbl(flr[i, j]) for i in range(6) for j in range(a.shape[1])),
                    ", ".join(dbl(r[i, j]) for i in range(a.shape[1]) for j in range(a.shape[1])), it))
    flr, r, it = mp_orthomax(L3, 20.0, True, mp.mpf(10) ** -50)
    lines.append("    {20.0, true, 3, %s, {%s}, {%s}, 0}," % (
        arr(L3), ", ".join(dbl(flr[i, j]) for i in range(6) for j in range(3)),
        ", ".join(dbl(r[i, j]) for i in range(3) for j in range(3))))
    for a in (L2, L3):
        tiny = a * 2.0 ** -700
        k = a.shape[1]
        flr, r, it = mp_orthomax(tiny, 1.0, False, eps)
        assert it == 1
        lines.append("    {1.0, false, %d, %s, {%s}, {%s}, %d}," % (
            k, arr(tiny), ", ".join(dbl(flr[i, j]) for i in range(6) for j in range(k)),
            ", ".join(dbl(r[i, j]) for i in range(k) for j in range(k)), it))
    lines.append("};\n")

    # Factor scores with psi = 1e-310.  Row 0 divided by psi overflows in
    # its first column (fl / (e - b) / psi near 2e308) while its rotation
    # by rt is within range; row 1 is of ordinary size; row 2 has a zero
    # loading.
    flt = [[0.8, 0.15], [0.3, -0.2], [0.0, 0.5]]
    et = [40.0, 30.0]
    rt = [[0.6, -0.8], [0.8, 0.6]]
    tiny = 1e-310
    lines.append("// Factor score coefficients of three variables on two factors with")
    lines.append("// every uniqueness 1e-310, from mpmath, rounded once (kScoresInf: beyond the")
    lines.append("// double range).")
    lines.append("inline constexpr double kScoresInf = std::numeric_limits<double>::infinity();")
    lines.append("inline constexpr double kTinyPsi = %r;" % tiny)
    lines.append("inline constexpr double kTinyPsiFl[6] = %s;" % arr(flt))
    lines.append("inline constexpr double kTinyPsiE[2] = %s;" % arr(et))
    lines.append("inline constexpr double kTinyPsiR[4] = %s;" % arr(rt))
    lines.append("inline constexpr ScoresCase kTinyPsiCases[] = {")
    for bart in (False, True):
        for rotate in (False, True):
            fs = mp.matrix(3, 2)
            for i in range(3):
                for j in range(2):
                    fs[i, j] = mp.mpf(flt[i][j]) / (mp.mpf(tiny) * (mp.mpf(et[j]) - (1 if bart else 0)))
            if rotate:
                fs = fs * mp.matrix(rt)
            lines.append("    {%s, %s, {%s}}," % ("true" if bart else "false", "true" if rotate else "false",
                                                 ", ".join(dbl(fs[i, j]) for i in range(3) for j in range(2))))
    lines.append("};\n")
    lines.append("}  // namespace qel::reference")
    with open(TABLE, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
