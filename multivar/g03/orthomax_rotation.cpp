// Orthogonal rotation of a loading matrix to maximise the orthomax
// criterion (gamma 1 varimax, 0 quartimax), by sweeps of plane rotations
// over the pairs of columns; the final rotation is recovered from the
// rotated loadings as the orthogonal factor of fl^T W.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "multivar/g03/internal_rotation.h"
#include "support/services.h"

namespace qel {

namespace {

constexpr const char *kName = "g03bac";
constexpr double kHalfRoot2 = 0.7071067811865476;

// cos and sin of the angle phi that rotates the pair of columns x, y
// towards the optimum of the criterion (c is gamma / nvar).  The angle
// depends only on the direction of (den, num): both are formed divided by
// s = max(c, 1), so that a huge gamma cannot overflow them (for c <= 1
// nothing is divided).
void pair_angle(int nvar, const double *flr, int tdf, int j1, int j2, double c, double s, double *cp, double *sp) {
  double a = 0.0, b = 0.0, cs = 0.0, ds = 0.0;
  for (std::ptrdiff_t i = 0; i < nvar; ++i) {
    const double x = flr[i * tdf + j1], y = flr[i * tdf + j2];
    const double u = x * x - y * y, v = 2.0 * x * y;
    a += 2.0 * u * v;
    b += u * u - v * v;
    cs += v;
    ds += u;
  }
  const double cr = c / s;
  double den = b / s - cr * (ds * ds - cs * cs), num = a / s - 2.0 * cr * cs * ds;
  const double num0 = num, den0 = den;
  double c1 = 0.0, s1 = 0.0;
  qel_rot_gen(&den, &num, &c1, &s1);
  // Half and quarter angles without trigonometric functions.
  const double c2 = std::sqrt((1.0 + c1) / 2.0);
  const double c4 = std::sqrt((1.0 + c2) / 2.0);
  const double s4 = s1 / (4.0 * c4 * c2);
  if (den0 >= 0.0) {
    *cp = c4;
    *sp = s4;
  } else if (num0 > 0.0) {
    *cp = kHalfRoot2 * (c4 - s4);
    *sp = kHalfRoot2 * (c4 + s4);
  } else {
    *cp = kHalfRoot2 * (c4 + s4);
    *sp = -kHalfRoot2 * (c4 - s4);
  }
}

}  // namespace

void qel_orthomax_worker(const char *letter, double g, int nvar, int k, double *fl, int tdf, double *flr, double *r,
                         int tdr, double acc, int maxit, int *iter, double *wk, PlainOutcome<kOrthomaxFailures> &out) {
  const char l = *letter;
  const bool stand = l == 'S' || l == 's';
  if (k < 2 || nvar < k || tdf < k || tdr < k || !(g >= 0.0 && g <= DBL_MAX) || !(acc >= 0.0) || maxit <= 0 ||
      (!stand && l != 'U' && l != 'u'))
    return out.fail_number<1>();
  const double eps = x02ajc();
  const double tol = acc > eps && acc < 1.0 ? acc : eps;
  double *h = wk, *bmat = wk + nvar, *sv = bmat + static_cast<std::ptrdiff_t>(k) * k, *e = sv + k;
  auto at = [](std::ptrdiff_t i, int td, int j) { return i * td + j; };

  // A row of zeros has no direction to standardise: it is left as it is
  // (its norm 0 leaves it unchanged on the way back too).  So is a row
  // holding a NaN or an infinity, whose other loadings the caller gets
  // back unchanged (every result is NaN then).  A row whose sum of squares
  // overflows or underflows takes its norm with scaling.
  if (stand)
    for (std::ptrdiff_t i = 0; i < nvar; ++i) {
      double s = 0.0;
      bool finite = true;
      for (int j = 0; j < k; ++j) {
        s += fl[at(i, tdf, j)] * fl[at(i, tdf, j)];
        finite = finite && std::isfinite(fl[at(i, tdf, j)]);
      }
      if (!finite)
        h[i] = 0.0;
      else if (s >= DBL_MIN && s <= DBL_MAX)
        h[i] = std::sqrt(s);
      else
        h[i] = f06rac(FrobeniusNorm, 1, k, fl + at(i, tdf, 0), tdf, nullptr);
      if (h[i] != 0.0)
        for (int j = 0; j < k; ++j) fl[at(i, tdf, j)] /= h[i];
    }
  // Without standardisation the loadings are multiplied by the power of
  // two sigma that brings the largest to [1, 2), so that their fourth
  // powers (and the products of the angles and of B below) neither
  // overflow nor underflow.  The scaling is exact and the rotation does
  // not see it; the criterion's test is carried so that it decides as it
  // would on the loadings themselves (below), and fl and flr are scaled
  // back at the end.
  double sigma = 1.0;
  if (!stand) {
    double big = 0.0;
    for (std::ptrdiff_t i = 0; i < nvar; ++i)
      for (int j = 0; j < k; ++j) big = std::max(big, std::fabs(fl[at(i, tdf, j)]));
    if (big > 0.0 && big <= DBL_MAX) sigma = std::ldexp(1.0, -std::ilogb(big));
    if (sigma != 1.0)
      for (std::ptrdiff_t i = 0; i < nvar; ++i)
        for (int j = 0; j < k; ++j) fl[at(i, tdf, j)] *= sigma;
  }
  for (std::ptrdiff_t i = 0; i < nvar; ++i)
    for (int j = 0; j < k; ++j) flr[at(i, tdf, j)] = fl[at(i, tdf, j)];

  // The criterion V = sum x^4 + c sum x^2 of the loadings x = flr / sigma
  // and its test |V - Vold| <= tol max(Vold, 1) are carried multiplied by
  // kept^4 / s (the 1 becoming unit), with s = max(c, 1) and
  // kept = min(sigma, 1), so that neither a huge gamma nor huge loadings
  // overflow them: with back = kept / sigma,
  // V kept^4 = q4 back^4 + c q2 back^2 kept^2 from the sums q4 and q2
  // over flr.  (Only one of back and kept differs from 1; below about
  // 1e-77 the fourth powers of the loadings themselves underflow in the
  // test, as they are negligible there.)  The plain sum of squares q2 is
  // the same for every rotation of flr, so it is summed once: summed again
  // after each sweep it would differ only by rounding, and c times that
  // rounding would decide the test once c is large.
  const double c = g / nvar, s = std::max(c, 1.0), cr = c / s;
  const double kept = std::min(sigma, 1.0), back = kept / sigma;
  const double kept2 = kept * kept, back2 = back * back, back4 = back2 * back2;
  const double unit = kept2 * kept2 / s;
  double q2 = 0.0;
  for (std::ptrdiff_t i = 0; i < nvar; ++i)
    for (int j = 0; j < k; ++j) q2 += flr[at(i, tdf, j)] * flr[at(i, tdf, j)];
  double vold = 0.0;
  bool converged = true;
  *iter = 0;
  for (;;) {
    ++*iter;
    double q4 = 0.0;
    for (std::ptrdiff_t i = 0; i < nvar; ++i)
      for (int j = 0; j < k; ++j) {
        const double t = flr[at(i, tdf, j)] * flr[at(i, tdf, j)];
        q4 += t * t;
      }
    const double v = q4 * back4 / s + cr * (q2 * back2 * kept2);
    // A NaN criterion ends the sweeps at once: it can only stay NaN.
    if (std::isnan(v) || std::fabs(v - vold) <= tol * std::max(vold, unit)) break;
    vold = std::fabs(v);
    for (int j1 = 0; j1 < k - 1; ++j1)
      for (int j2 = j1 + 1; j2 < k; ++j2) {
        double cp = 1.0, sp = 0.0;
        pair_angle(nvar, flr, tdf, j1, j2, c, s, &cp, &sp);
        for (std::ptrdiff_t i = 0; i < nvar; ++i) {
          const double x = flr[at(i, tdf, j1)], y = flr[at(i, tdf, j2)];
          flr[at(i, tdf, j1)] = x * cp + y * sp;
          flr[at(i, tdf, j2)] = -x * sp + y * cp;
        }
      }
    if (*iter > maxit) {
      converged = false;
      break;
    }
  }

  // Column j of flr becomes w = flr^3 - c (sum of its squares) flr, and
  // B = fl^T W; the orthogonal factor U V^T of B is the rotation.  W is
  // formed divided by s, which leaves that factor as it is.
  for (int j = 0; j < k; ++j) {
    double sj = 0.0;
    for (std::ptrdiff_t i = 0; i < nvar; ++i) sj += flr[at(i, tdf, j)] * flr[at(i, tdf, j)];
    for (std::ptrdiff_t i = 0; i < nvar; ++i) {
      const double x = flr[at(i, tdf, j)];
      flr[at(i, tdf, j)] = x * x * x / s - cr * sj * x;
    }
  }
  f06yac(Transpose, NoTranspose, k, k, nvar, 1.0, fl, tdf, flr, tdf, 0.0, bmat, k);
  // Takes the caller's loadings (and the rotated ones, once formed) back
  // to the caller's scale: each standardised row times its norm, or
  // everything divided by sigma.
  auto scale_back = [&](bool with_flr) {
    for (std::ptrdiff_t i = 0; i < nvar; ++i) {
      if (stand ? h[i] == 0.0 : sigma == 1.0) continue;
      for (int j = 0; j < k; ++j) {
        double &a = fl[at(i, tdf, j)], &b = flr[at(i, tdf, j)];
        a = stand ? a * h[i] : a / sigma;
        if (with_flr) b = stand ? b * h[i] : b / sigma;
      }
    }
  };
  // V^T goes into the leading k by k block of flr, free by now.
  switch (qel_orthogonal_factor(k, bmat, k, flr, tdf, sv, e, r, tdr)) {
    case OrthogonalFactor::kFormed: break;
    case OrthogonalFactor::kDecompositionFailed: scale_back(false); return out.fail_number<2>();
    case OrthogonalFactor::kNoWorkspace: scale_back(false); return out.fail_number<4>();
  }
  f06yac(NoTranspose, NoTranspose, nvar, k, k, 1.0, fl, tdf, r, tdr, 0.0, flr, tdf);
  scale_back(true);
  if (!converged) out.fail_number<3>(maxit);
}

}  // namespace qel

using namespace qel;

extern "C" void g03bac(Qel_RotationLoadingStand stand, double g, int nvar, int k, double fl[], int tdf, double flr[],
                       double r[], int tdr, double acc, int maxit, int *iter, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "k", k, 2, "2") || !qel_int_at_least_arg(fail, kName, "nvar", nvar, "k", k) ||
      !qel_int_at_least_arg(fail, kName, "tdf", tdf, "k", k) ||
      !qel_int_at_least_arg(fail, kName, "tdr", tdr, "k", k) ||
      // An infinite gamma leaves the criterion undefined: it is refused
      // with the range check of g, as NaN is.
      !qel_check<QE_REAL_ARG_LT>(g >= 0.0 && g <= DBL_MAX, fail, kName, "g", "0.0", "g", g) ||
      !qel_real_at_least(fail, kName, "acc", acc, 0.0, "0.0") ||
      !qel_int_above(fail, kName, "maxit", maxit, 0, "0") ||
      !qel_enum_in(fail, kName, "stand", stand, {Qel_RoLoadStand, Qel_RoLoadNotStand}))
    return;
  if (!qel_arrays_given(fail, kName, {{fl, "fl"}, {flr, "flr"}, {r, "r"}, {iter, "iter"}})) return;

  const std::int64_t lwk = std::max<std::int64_t>(1, static_cast<std::int64_t>(k) * (k + 5) + 2LL * nvar - 5);
  Workspace<double> wk(lwk);
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const char letter = stand == Qel_RoLoadStand ? 'S' : 'U';
  PlainOutcome<kOrthomaxFailures> out;
  qel_orthomax_worker(&letter, g, nvar, k, fl, tdf, flr, r, tdr, acc, maxit, iter, wk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
