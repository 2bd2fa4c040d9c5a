// The reflection pair and the condition estimate of the square root Kalman
// filters and the Hessenberg reductions.
//
// The reflection is P = I - u u'/zeta with u = (zeta, z): it maps (alpha, x)
// to (beta, 0) and keeps z in the place of x.  Unlike the linear algebra's
// generator (P = I - u u' with u'u = 2), its threshold is relative to
// |alpha| and its vector is scaled by -1/beta, so the two stay apart.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/services.h"
#include "timeseries/state_space/internal.h"

namespace qel {

void qel_householder_generate(int k, double *alpha, double *x, int incx, double tol, double *zeta) {
  if (k < 1) {
    *zeta = 0.0;
    return;
  }
  const double threshold = (tol > 0.0 && tol <= 1.0) ? tol * std::fabs(*alpha) : 0.0;
  double scale = 0.0;
  double ssq = 1.0;
  qel_sum_squares_update(k, x, incx, scale, ssq);
  if (std::isnan(ssq)) {
    // A NaN in x (which leaves scale as it was, 0 when x holds nothing
    // else): the reflection is NaN, and so is all it is applied to, never
    // skipped as a zero vector.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::ptrdiff_t i = 0; i < k; ++i) x[i * incx] = nan;
    *alpha = nan;
    *zeta = nan;
    return;
  }
  if (scale == 0.0 || scale < threshold) {
    *zeta = 0.0;
    return;
  }
  // The reflection is formed in units of a power of two near the larger of
  // |alpha| and the largest |x| (the scaling is exact), so that beta, zeta
  // and z keep full precision even where the data are subnormal: there
  // beta itself would be rounded to a few bits and 1/beta would overflow.
  const double unit = std::ldexp(1.0, std::ilogb(std::fmax(std::fabs(*alpha), scale)));
  for (std::ptrdiff_t i = 0; i < k; ++i) x[i * incx] /= unit;
  const double a = *alpha / unit;
  scale = 0.0;
  ssq = 1.0;
  qel_sum_squares_update(k, x, incx, scale, ssq);
  double beta;
  if (a == 0.0) {
    beta = -qel_scaled_norm(scale, ssq);
    *zeta = 1.0;
  } else {
    qel_sum_squares_update(1, &a, 1, scale, ssq);
    beta = -std::copysign(qel_scaled_norm(scale, ssq), a);
    *zeta = (beta - a) / beta;
  }
  for (std::ptrdiff_t i = 0; i < k; ++i) x[i * incx] /= -beta;
  *alpha = beta * unit;
}

void qel_householder_apply(int k, const double *z, int incz, double zeta, double *y1, double *y, int incy) {
  if (zeta == 0.0 || k < 1) return;
  const double a = ddot_(&k, z, &incz, y, &incy) + zeta * *y1;
  *y1 -= a;
  f06ecc(k, -a / zeta, z, incz, y, incy);
}

RcondOutcome qel_rcond_by_inversion(MatrixShape triangle, int k, const double *m, int stride, double *rcond) {
  *rcond = 0.0;
  const std::int64_t kk = static_cast<std::int64_t>(k) * k;
  Workspace<double> real(kk);
  Workspace<QelComplex> a(kk);
  Workspace<QelComplex> bx(kk);
  if (!real || !a || !bx) return RcondOutcome::kNoWorkspace;
  const bool upper = triangle == UpperTriangular;
  // The condition number does not depend on the matrix's scale: the
  // triangle is taken in units of a power of two near its largest element
  // (exactly), so that the inverse of a matrix at a subnormal or huge scale
  // neither overflows nor underflows.
  // A NaN in the triangle (NaN data) is not a singular matrix: no
  // condition number is formed for it.
  double largest = 0.0;
  for (std::int64_t i = 0; i < k; ++i)
    for (std::int64_t j = upper ? i : 0; j <= (upper ? k - 1 : i); ++j) {
      if (std::isnan(m[i * stride + j])) return RcondOutcome::kNaN;
      largest = std::fmax(largest, std::fabs(m[i * stride + j]));
    }
  const double unit = largest > 0.0 && std::isfinite(largest) ? std::ldexp(1.0, std::ilogb(largest)) : 1.0;
  for (std::int64_t i = 0; i < k; ++i) {
    for (std::int64_t j = 0; j < k; ++j) {
      const bool inside = upper ? j >= i : j <= i;
      const double v = inside ? m[i * stride + j] / unit : 0.0;
      real[i * k + j] = v;
      a[i * k + j] = {v, 0.0};
      bx[i * k + j] = {i == j ? 1.0 : 0.0, 0.0};
    }
  }
  const double norm = f06qgc(OneNorm, General, k, k, real.get(), k);
  // The solver copies the identity into its solution before it solves, so
  // one array serves as both.
  QelErrorRecord local{};
  f04adc(k, k, a.get(), k, bx.get(), k, bx.get(), k, &local);
  if (local.code != 0) return local.code == QE_ALLOC_FAIL ? RcondOutcome::kNoWorkspace : RcondOutcome::kSingular;
  for (std::int64_t i = 0; i < kk; ++i) real[i] = bx[i].re;
  const double inverse_norm = f06qgc(OneNorm, General, k, k, real.get(), k);
  *rcond = 1.0 / (norm * inverse_norm);
  return RcondOutcome::kDone;
}

bool qel_rcond_passes(RcondOutcome outcome, double rcond, double threshold, QelErrorRecord *fail, const char *routine,
                      const char *matrix) {
  switch (outcome) {
    case RcondOutcome::kNaN:
      return true;
    case RcondOutcome::kNoWorkspace:
      qel_report<QE_ALLOC_FAIL>(fail, routine);
      return false;
    case RcondOutcome::kDone:
      if (rcond >= threshold) return true;
      break;
    case RcondOutcome::kSingular:
      break;
  }
  qel_report<QE_MAT_SINGULAR>(fail, routine, matrix);
  return false;
}

}  // namespace qel
