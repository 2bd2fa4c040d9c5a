// Asymptotic covariance of robust regression estimates: for Huber-type
// regression a corrected inverse of X^T X, refined in extended precision;
// for Mallows and Schweppe regression the sandwich S1^-1 S2 S1^-1 of the
// estimating equations.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/trig_reduction.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/services.h"
#include "nonparam/services.h"
#include "regression/internal_robust.h"
#include "regression/robust_steps.h"

namespace qel {

namespace {

constexpr double kPi = 3.141592653589793;

// Element (i, j) of a row-major matrix with row stride td.
inline std::ptrdiff_t rm(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t td) { return i * td + j; }

}  // namespace

double qel_robust_psi_deriv(double t, int ipsi, double c, double h1, double h2, double h3) {
  if (std::isnan(t)) return t;
  const double a = std::fabs(t);
  switch (ipsi) {
    case 1:
      return a <= c ? 1.0 : 0.0;
    case 2:
      if (a < h1) return 1.0;
      if (a <= h2) return 0.0;
      if (a < h3) return h1 / (h2 - h3);
      return 0.0;
    case 3:
      return a <= kPi ? qel_cos(t) : 0.0;
    case 4: {
      if (a > 1.0) return 0.0;
      // 1 - t^2 without cancelling near |t| = 1.
      return (1.0 - a) * (1.0 + a) * (1.0 - 5.0 * t * t);
    }
    default:
      return 1.0;
  }
}

SpdInverseEnd qel_spd_inverse_refined(int n, double eps, const double *a, int lda, double *x, int ldx, double *work,
                                      int *iterations) {
  *iterations = 0;
  // The refinement of the Cholesky inverse is the one F01ACZ does: a in
  // the upper triangle of an (n+1)-row column-major array, the lower
  // triangle of the inverse one row down.
  const std::ptrdiff_t ia = static_cast<std::ptrdiff_t>(n) + 1;
  double *b = work + ia * n;
  double *z = b + static_cast<std::ptrdiff_t>(n) * n;
  for (std::ptrdiff_t j = 0; j < n; ++j)
    for (std::ptrdiff_t i = 0; i <= j; ++i) work[i + j * ia] = a[rm(i, j, lda)];
  int l = 0;
  const RefinedInverseOutcome outcome = qel_refined_spd_inverse(n, eps, work, n + 1, b, std::max(1, n), z, &l);
  *iterations = l;
  switch (outcome) {
    case RefinedInverseOutcome::kInverted:
      break;
    case RefinedInverseOutcome::kNotPositiveDefinite:
      return SpdInverseEnd::kNotPositiveDefinite;
    case RefinedInverseOutcome::kIllConditioned:
      return SpdInverseEnd::kIllConditioned;
  }
  for (std::ptrdiff_t j = 0; j < n; ++j)
    for (std::ptrdiff_t i = j; i < n; ++i) x[rm(i, j, ldx)] = x[rm(j, i, ldx)] = work[i + 1 + j * ia];
  return SpdInverseEnd::kInverted;
}

RobustCovEnd qel_robust_reg_covariance(int regcode, int ipsi, double cpsi, double h1, double h2, double h3,
                                       int covcode, double sigma, int n, int m, const double *x, int tdx,
                                       const double *rs, const double *wgt, double *c, int tdc, double *q, double *r,
                                       double *s) {
  return qel_robust_reg_covariance_with([&](double t) { return qel_robust_psi(t, ipsi, cpsi, h1, h2, h3); },
                                 [&](double t) { return qel_robust_psi_deriv(t, ipsi, cpsi, h1, h2, h3); }, regcode,
                                 covcode, sigma, RobustDesign{n, m, x, tdx, 1}, rs, wgt, c, tdc, q, r, s);
}

}  // namespace qel
