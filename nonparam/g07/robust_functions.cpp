// The psi and chi functions of the robust M-estimates, and the adaptor
// through which by-reference workers call a caller's one-value function.
#include <cmath>

#include "foundation/trig_reduction.h"
#include "nonparam/g07/internal.h"

namespace qel {
namespace {

constexpr double kPi = 3.141592653589793;

// |value| with the sign of t, t >= 0 (-0.0 included) counting as positive.
double signed_like(double value, double t) { return t >= 0.0 ? value : -value; }

// The smaller of a and bound; NaN for a NaN a.
double at_most(double a, double bound) { return a > bound ? bound : a; }

}  // namespace

double qel_robust_psi(double t, int ipsi, double c, double h1, double h2, double h3) {
  const double a = std::fabs(t);
  // The sign of ipsi is ignored.
  switch (ipsi) {
    case 1:  // Huber
    case -1:
      return signed_like(at_most(a, c), t);
    case 2:  // Hampel: zero beyond h3, falling linearly from h1 at h2 to 0 at h3
    case -2:
      if (a >= h3) return 0.0;
      if (a > h2) return signed_like(h1 * (h3 - a) / (h3 - h2), t);
      return signed_like(at_most(a, h1), t);
    case 3:  // Andrews
    case -3:
      return a > kPi ? 0.0 : qel_sin(t);
    case 4:  // Tukey
    case -4: {
      if (a > 1.0) return 0.0;
      // 1 - t^2, formed without cancelling near |t| = 1.
      const double u = (1.0 - a) * (1.0 + a);
      return t * u * u;
    }
    default:  // least squares
      return t;
  }
}

double qel_robust_chi(double t, int ipsi, double c) {
  if (ipsi >= 1 && ipsi <= 4) {
    const double a = at_most(std::fabs(t), c);
    return a * a * 0.5;
  }
  return t * t * 0.5;
}

double qel_user_fn_adaptor(QelScalarFunction fn, const double *t, void *const *comm, const void *) {
  return fn(*t, *comm);
}

}  // namespace qel
