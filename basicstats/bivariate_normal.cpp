// The standard bivariate Normal lower-tail probability P(X <= x, Y <= y)
// with correlation rho: closed forms for rho = 0, for x = y = 0 and for a
// degenerate distribution, and otherwise a fifteen-term series in the
// distance h of (x, y) from the origin in the metric of the distribution.
#include <algorithm>
#include <cmath>
#include <limits>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

constexpr double kHalfRoot = 0.70710678118654752440;  // sqrt(1/2)
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr double kSeries[15] = {1.2533139981133488,     -0.9999965103691757,     0.6266247471388643,
                                -0.3331772955807063,    0.1562074741613398,      -0.06578280633906367,
                                0.02491553885120917,    -0.008348891468410323,   0.0023979262116288155,
                                -0.0005665277298906061, 0.00010508139384820294,  -1.4495937454221354e-05,
                                1.3832041191137141e-06, -8.083999468696517e-08, 2.168140662177079e-09};

// +|v| when q > 0, -|v| otherwise.
double signed_by(double v, double q) { return q > 0.0 ? std::fabs(v) : -std::fabs(v); }

}  // namespace

double qel_bivariate_normal(double x, double y, double rho) {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  // An infinite limit leaves the other variable's Normal probability, or 0.
  if (x == -kInf || y == -kInf) return 0.0;
  if (x == kInf) return 0.5 * s15adc(-kHalfRoot * y);
  if (y == kInf) return 0.5 * s15adc(-kHalfRoot * x);
  if (rho == 0.0) return 0.25 * s15adc(-kHalfRoot * x) * s15adc(-kHalfRoot * y);
  if (x == 0.0 && y == 0.0) return 0.25 + math::asin(rho) * kInvTwoPi;
  const double r = std::sqrt(1.0 - rho * rho);
  double w = 0.0, h = 0.0;
  bool degenerate = r == 0.0;
  if (!degenerate) {
    // The quadratic form at a power-of-two scale, so that the squares
    // neither underflow (a point within 1e-154 of the origin) nor overflow.
    const int e = std::ilogb(std::max(std::fabs(x), std::fabs(y)));
    const double xs = std::scalbn(x, -e), ys = std::scalbn(y, -e);
    w = std::scalbn(std::sqrt(xs * xs + ys * ys - 2.0 * rho * xs * ys), e);
    h = w / r;
    degenerate = -0.5 * h * h <= math::log(x02akc());
  }
  double p;
  if (degenerate) {
    if (rho < 0.0) {
      p = x <= -y ? 0.0 : 0.5 * (s15adc(-kHalfRoot * x) - s15adc(kHalfRoot * y));
    } else {
      p = 0.5 * s15adc(-kHalfRoot * std::min(x, y));
    }
  } else {
    const double u1 = std::fabs(x) / h, u2 = std::fabs(y) / h;
    double a1 = (rho * x - y) / w, a2 = (rho * y - x) / w;
    const double sx = x > 0.0 ? -1.0 : 1.0, sy = y > 0.0 ? -1.0 : 1.0;
    const double s1 = a1 > 0.0 ? 1.0 : -1.0, s2 = a2 > 0.0 ? 1.0 : -1.0;
    const double q1 = s1 * sx, q2 = s2 * sy;
    a1 = std::min(std::fabs(a1), 1.0);
    a2 = std::min(std::fabs(a2), 1.0);
    const double t = signed_by(math::acos(a1), q1) + signed_by(math::acos(a2), q2);
    const double b1 = signed_by(u1, q1), b2 = signed_by(u2, q2);
    double s = t - kSeries[0] * (b1 + b2) * h;
    // V(i) = (i V(i-2) + B1 a1^i + B2 a2^i) / (i + 1), V(-1) = T, V(0) = B1 + B2.
    double v_prev2 = t, v_prev = b1 + b2;
    double pa1 = 1.0, pa2 = 1.0, hp = h;
    for (int i = 1; i <= 14; ++i) {
      pa1 *= a1;
      pa2 *= a2;
      hp *= h;
      const double v = (i * v_prev2 + b1 * pa1 + b2 * pa2) / (i + 1);
      s -= kSeries[i] * v * hp;
      v_prev2 = v_prev;
      v_prev = v;
    }
    p = math::exp(-0.5 * h * h) * s * kInvTwoPi;
    if (s1 < 0.0) p += 0.5 * sx * s15adc(kHalfRoot * std::fabs(x));
    if (s2 < 0.0) p += 0.5 * sy * s15adc(kHalfRoot * std::fabs(y));
    if (x > 0.0 && y > 0.0) p += 1.0;
  }
  return p < 0.0 ? 0.0 : p;
}

}  // namespace qel

using namespace qel;

extern "C" double g01hac(double x, double y, double rho, QelErrorRecord *fail) {
  constexpr const char *kName = "g01hac";
  qel_clear_record(fail);
  // The upper bound first: NaN fails it, as it always has.
  if (!qel_real_at_most(fail, kName, "rho", rho, 1.0, "1.0")) return 0.0;
  if (!qel_real_at_least(fail, kName, "rho", rho, -1.0, "-1.0")) return 0.0;
  const double p = qel_bivariate_normal(x, y, rho);
  qel_report_success(kName, fail);
  return p;
}
