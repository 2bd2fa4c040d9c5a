// Fresnel integrals S(x) and C(x) (kernel sin and cos of pi t^2/2): power
// polynomials in t = 2 (x/3)^4 - 1 up to |x| = 3, and beyond the auxiliary
// functions f and g,
//   S(x) = 1/2 - f(x) cos(pi x^2/2) - g(x) sin(pi x^2/2),
//   C(x) = 1/2 + f(x) sin(pi x^2/2) - g(x) cos(pi x^2/2),
// as polynomials in u = 2 (3/x)^4 - 1 of x f(x) and x^3 g(x).  The phase
// pi x^2/2 is reduced exactly before its sine and cosine are taken.
#include <cmath>
#include <cstdint>

#include "foundation/polynomials.h"
#include "foundation/trig_reduction.h"
#include "specfun/fresnel_tables.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

namespace tables = qel::tables;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPiOver6 = 0.5235987755982989;
// Beyond this the integrals are +-1/2 to within a rounding; below it a/2
// fits the 32-bit integer of the phase reduction.
constexpr double kPhaseLimit = 4294967290.0;

struct Phase {
  double cos;
  double sin;
};

// cos and sin of pi a^2/2 for 3 < a < 4294967290.  With a = 2n + 2e
// (n integer, 0 <= e < 1), pi a^2/2 = 2 pi n^2 + 4 pi n e + 2 pi e^2; the
// first term and the integer part of n e are whole turns.  e and the
// fractional part d of e n are exact (a/2 has 53 bits, so n and e together
// have at most 53, and so has their product); q counts the quarter turns of
// 4 (e^2 + 2d) and phi = (8d + 4e^2 - q) pi/2 lies in [0, pi/2).
Phase reduced_phase(double a) {
  const double half = a / 2.0;
  const std::int32_t n = static_cast<std::int32_t>(half);
  const double e = half - n;
  const double en = e * n;
  const double d = en - std::trunc(en);
  const double quarter_turns = 4.0 * (e * e + 2.0 * d);
  const int q = static_cast<int>(quarter_turns);
  const double phi = (8.0 * d + 4.0 * (e * e) - q) * kHalfPi;
  const QelSinCos w = qel_sin_cos(phi);
  const double c = w.cos;
  const double s = w.sin;
  switch (q % 4) {
    case 0: return {c, s};
    case 1: return {-s, c};
    case 2: return {-c, -s};
    default: return {s, -c};
  }
}

}  // namespace
}  // namespace qel

using namespace qel;

double s20acc(double x) {
  const double a = std::fabs(x);
  if (std::isnan(x)) return x;  // NaN takes no region (nor the phase's integer)
  if (a <= 3.0) {
    if (a >= 0.00044) {
      const double q = a / 3.0;
      return x * x * x * qel_horner_low_first(tables::kFresnelSSmall, 2.0 * (q * q) * (q * q) - 1.0);
    }
    if (a >= 3.49e-103) return x * x * x * kPiOver6;
    return 0.0;
  }
  const double h = x > 0.0 ? 0.5 : -0.5;
  if (a >= kPhaseLimit) return h;
  const double q = 3.0 / a;
  const double u = 2.0 * (q * q) * (q * q) - 1.0;
  const Phase p = reduced_phase(a);
  const double f = qel_horner_low_first(tables::kFresnelFLarge, u);
  if (a > 5e4) return h - f * p.cos / x;
  const double g = qel_horner_low_first(tables::kFresnelGLarge, u);
  return h - f * p.cos / x - g * p.sin / (x * x * x);
}

double s20adc(double x) {
  const double a = std::fabs(x);
  if (std::isnan(x)) return x;
  if (a <= 3.0) {
    if (a >= 0.00041) {
      const double q = a / 3.0;
      return x * qel_horner_low_first(tables::kFresnelCSmall, 2.0 * (q * q) * (q * q) - 1.0);
    }
    return x;
  }
  const double h = x > 0.0 ? 0.5 : -0.5;
  if (a >= kPhaseLimit) return h;
  const double q = 3.0 / a;
  const double u = 2.0 * (q * q) * (q * q) - 1.0;
  const Phase p = reduced_phase(a);
  const double f = qel_horner_low_first(tables::kFresnelFLarge, u);
  if (a > 5e4) return h + f * p.sin / x;
  const double g = qel_horner_low_first(tables::kFresnelGLarge, u);
  return h + f * p.sin / x - g * p.cos / (x * x * x);
}
