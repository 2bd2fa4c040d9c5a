// Where the zeros of an autoregressive or moving-average operator
// 1 - c1 B - ... - ck B^k lie relative to the unit circle, by the step-down
// recursion on its reflection coefficients: each step takes the last
// coefficient as the reflection coefficient f of the current order and
// reduces the operator by one order.  A reflection coefficient of modulus 1
// (within the tolerance) puts zeros on the circle; the operator then stays
// on the circle only when it is self-reciprocal there, and the recursion
// goes on with its derivative-scaled reduction.
#include <cmath>

#include "timeseries/common/internal.h"

namespace qel {

OperatorRegion qel_operator_region(double c[], std::int64_t k, double tol, double *factor) {
  OperatorRegion result = OperatorRegion::kInside;
  double f_product = 1.0;
  for (; k >= 1; --k) {
    const double f = c[k - 1];
    if (!(std::fabs(f) <= 1.0 + tol)) {
      // NaN lands here too: no region is claimed for it.
      result = OperatorRegion::kOutside;
      break;
    }
    if (std::fabs(f) >= 1.0 - tol) {
      result = OperatorRegion::kOnCircle;
      if (k == 1) break;
      bool outside = false;
      for (std::int64_t j = 1; j <= k - 1; ++j) {
        if (std::fabs(f * c[k - j - 1] + c[j - 1]) >= static_cast<double>(k) * tol) {
          outside = true;
          break;
        }
      }
      if (outside) {
        result = OperatorRegion::kOutside;
        break;
      }
      for (std::int64_t j = 1; j <= k - 1; ++j) c[j - 1] = static_cast<double>(k - j) * c[j - 1] / static_cast<double>(k);
      continue;
    }
    // 1 - f^2 as (1 - f)(1 + f): no cancellation for |f| near 1.
    const double g = (1.0 - f) * (1.0 + f);
    f_product *= g;
    for (std::int64_t j = 1; j <= (k - 1) / 2; ++j) {
      const double cj = c[j - 1];
      const double ckj = c[k - j - 1];
      c[j - 1] = (cj + f * ckj) / g;
      c[k - j - 1] = (ckj + f * cj) / g;
    }
    if ((k - 1) % 2 == 1) {
      const std::int64_t m = k / 2;
      c[m - 1] = (1.0 + f) * c[m - 1] / g;
    }
  }
  if (factor != nullptr) *factor = f_product;
  return result;
}

}  // namespace qel
