// Orthogonal rotation of a loading matrix to maximise the orthomax
// criterion (gamma 1 varimax, 0 quartimax), by sweeps of plane rotations
// over the pairs of columns; the final rotation is recovered from the
// rotated loadings as the orthogonal factor of fl^T W.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "multivar/g03/rotation.h"
#include "support/services.h"

namespace qel {

namespace {

constexpr const char *kName = "g03bac";
constexpr double kHalfRoot2 = 0.7071067811865476;

// cos and sin of the angle phi that rotates the pair of columns x, y
// towards the optimum of the criterion (c is gamma / nvar).
void pair_angle(int nvar, const double *flr, int tdf, int j1, int j2, double c, double *cp, double *sp) {
  double a = 0.0, b = 0.0, cs = 0.0, ds = 0.0;
  for (std::ptrdiff_t i = 0; i < nvar; ++i) {
    const double x = flr[i * tdf + j1], y = flr[i * tdf + j2];
    const double u = x * x - y * y, v = 2.0 * x * y;
    a += 2.0 * u * v;
    b += u * u - v * v;
    cs += v;
    ds += u;
  }
  double den = b - c * (ds * ds - cs * cs), num = a - 2.0 * c * cs * ds;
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
  if (k < 2 || nvar < k || tdf < k || tdr < k || !(g >= 0.0) || !(acc >= 0.0) || maxit <= 0 ||
      (!stand && l != 'U' && l != 'u'))
    return out.fail<1>();
  const double eps = x02ajc();
  const double tol = acc > eps && acc < 1.0 ? acc : eps;
  double *h = wk, *bmat = wk + nvar, *sv = bmat + static_cast<std::ptrdiff_t>(k) * k, *e = sv + k;
  auto at = [](std::ptrdiff_t i, int td, int j) { return i * td + j; };

  // A row of zeros has no direction to standardise: it is left as it is
  // (its norm 0 leaves it unchanged on the way back too).  So is a row
  // holding a NaN or an infinity, whose other loadings the caller gets
  // back unchanged (every result is NaN then).
  if (stand)
    for (std::ptrdiff_t i = 0; i < nvar; ++i) {
      double s = 0.0;
      for (int j = 0; j < k; ++j) s += fl[at(i, tdf, j)] * fl[at(i, tdf, j)];
      h[i] = std::sqrt(s);
      if (!std::isfinite(h[i])) h[i] = 0.0;
      if (h[i] != 0.0)
        for (int j = 0; j < k; ++j) fl[at(i, tdf, j)] /= h[i];
    }
  for (std::ptrdiff_t i = 0; i < nvar; ++i)
    for (int j = 0; j < k; ++j) flr[at(i, tdf, j)] = fl[at(i, tdf, j)];

  const double c = g / nvar;
  double vold = 0.0;
  bool converged = true;
  *iter = 0;
  for (;;) {
    ++*iter;
    double q4 = 0.0, q2 = 0.0;
    for (std::ptrdiff_t i = 0; i < nvar; ++i)
      for (int j = 0; j < k; ++j) {
        const double t = flr[at(i, tdf, j)] * flr[at(i, tdf, j)];
        q4 += t * t;
        q2 += t;
      }
    const double v = q4 + c * q2;
    // A NaN criterion ends the sweeps at once: it can only stay NaN.
    if (std::isnan(v) || std::fabs(v - vold) <= tol * std::max(vold, 1.0)) break;
    vold = std::fabs(v);
    for (int j1 = 0; j1 < k - 1; ++j1)
      for (int j2 = j1 + 1; j2 < k; ++j2) {
        double cp = 1.0, sp = 0.0;
        pair_angle(nvar, flr, tdf, j1, j2, c, &cp, &sp);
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
  // B = fl^T W; the orthogonal factor U V^T of B is the rotation.
  for (int j = 0; j < k; ++j) {
    double s = 0.0;
    for (std::ptrdiff_t i = 0; i < nvar; ++i) s += flr[at(i, tdf, j)] * flr[at(i, tdf, j)];
    for (std::ptrdiff_t i = 0; i < nvar; ++i) {
      const double x = flr[at(i, tdf, j)];
      flr[at(i, tdf, j)] = x * x * x - c * s * x;
    }
  }
  f06yac(Transpose, NoTranspose, k, k, nvar, 1.0, fl, tdf, flr, tdf, 0.0, bmat, k);
  // V^T goes into the leading k by k block of flr, free by now.
  switch (qel_orthogonal_factor(k, bmat, k, flr, tdf, sv, e, r, tdr)) {
    case OrthogonalFactor::kFormed: break;
    case OrthogonalFactor::kDecompositionFailed: return out.fail<2>();
    case OrthogonalFactor::kNoWorkspace: return out.fail<4>();
  }
  f06yac(NoTranspose, NoTranspose, nvar, k, k, 1.0, fl, tdf, r, tdr, 0.0, flr, tdf);
  if (stand)
    for (std::ptrdiff_t i = 0; i < nvar; ++i)
      if (h[i] != 0.0)
        for (int j = 0; j < k; ++j) {
          flr[at(i, tdf, j)] *= h[i];
          fl[at(i, tdf, j)] *= h[i];
        }
  if (!converged) out.fail<3>(maxit);
}

}  // namespace qel

using namespace qel;

extern "C" void g03bac(Qel_RotationLoadingStand stand, double g, int nvar, int k, double fl[], int tdf, double flr[],
                       double r[], int tdr, double acc, int maxit, int *iter, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "k", k, 2, "2") || !qel_int_at_least_arg(fail, kName, "nvar", nvar, "k", k) ||
      !qel_int_at_least_arg(fail, kName, "tdf", tdf, "k", k) ||
      !qel_int_at_least_arg(fail, kName, "tdr", tdr, "k", k) || !qel_real_at_least(fail, kName, "g", g, 0.0, "0.0") ||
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
