// Airy functions Ai, Bi and their derivatives of a real argument.  Positive
// x: three regions, each an expansion of the function with its growth or
// decay taken out (e^(c x) up to 9, e^(+-zeta) beyond, zeta = (2/3)
// x^(3/2)).  Negative x: the two power series of the Airy equation as
// Chebyshev series in x^3 down to -5, then the modulus functions P and Q
// with the phase omega = zeta + pi/4.
#include <array>
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/trig_reduction.h"
#include "specfun/bessel_tables.h"
#include "specfun/double_double.h"
#include "specfun/internal.h"

namespace qel {
namespace {

constexpr double kSqrt3 = 1.732050807568877;
constexpr double kPiOverFour = 0.7853981633974483;

enum Which { kAi, kBi, kDai, kDbi };

struct AiryLimits {
  double small;       // |x| up to this gives the value at zero
  double at_zero;
  double upper;       // largest accepted x
  double lower;       // smallest accepted x
  const char *lower_text;  // "%7.1g" of the lower bound
};

constexpr AiryLimits kLimits[] = {
    {7.1e-15, 0.3550280538878172, 103.8, -5.6e10, " -6e+10"},
    {7.1e-15, 0.6149266274460006, 104.1, -5.6e10, " -6e+10"},
    {7.1e-15, -0.2588194037928067, 104.1, -1.8e9, " -2e+09"},
    {1e-16, 0.4482883573538261, 104.1, -1.8e9, " -2e+09"},
};

// Positive x.  Regions A (x <= 4.5) and B (x <= 9): e^(c x) times a
// polynomial in t, with the rounding of c x kept in the exponential.
// Region C: e^(-+zeta) x^(-+1/4) times a polynomial in u = 36/zeta - 1, with
// zeta carried in two doubles (up to about 708 at the upper bound, where
// its rounding alone would cost some 300 units in the last place).
template <Which W>
double positive(double x) {
  if (x <= 4.5) {
    const double t = 4.0 * x / 9.0 - 1.0;
    if constexpr (W == kAi) return qel_exp_of_product(-1.5, x) * qel_horner_low_first(tables::kAiryAiA, t);
    if constexpr (W == kBi) return qel_exp_of_product(1.375, x) * qel_horner_low_first(tables::kAiryBiA, t);
    if constexpr (W == kDai) return qel_exp_of_product(-1.375, x) * qel_horner_low_first(tables::kAiryDaiA, t);
    if constexpr (W == kDbi) return qel_exp_of_product(1.5, x) * qel_horner_low_first(tables::kAiryDbiA, t);
  }
  if (x <= 9.0) {
    const double t = 4.0 * x / 9.0 - 3.0;
    if constexpr (W == kAi) return qel_exp_of_product(-2.5, x) * qel_horner_low_first(tables::kAiryAiB, t);
    if constexpr (W == kBi) return qel_exp_of_product(2.5, x) * qel_horner_low_first(tables::kAiryBiB, t);
    if constexpr (W == kDai) return qel_exp_of_product(-2.5, x) * qel_horner_low_first(tables::kAiryDaiB, t);
    if constexpr (W == kDbi) return qel_exp_of_product(2.625, x) * qel_horner_low_first(tables::kAiryDbiB, t);
  }
  const DoubleDouble zeta = qel_two_thirds_power_three_halves(x);
  const double u = 36.0 / zeta.hi - 1.0;
  const double quarter = std::sqrt(std::sqrt(x));
  // e^(-zeta) for the decaying pair, e^(+zeta) for the growing one.
  if constexpr (W == kAi || W == kDai) {
    const double decay = math::exp(-zeta.hi) * (1.0 - zeta.lo);
    if constexpr (W == kAi) return decay * qel_horner_low_first(tables::kAiryAiC, u) / quarter;
    if constexpr (W == kDai) return -decay * quarter * qel_horner_low_first(tables::kAiryDaiC, u);
  } else {
    const double growth = math::exp(zeta.hi) * (1.0 + zeta.lo);
    if constexpr (W == kBi) return growth * qel_horner_low_first(tables::kAiryBiC, u) / quarter;
    if constexpr (W == kDbi) return growth * quarter * qel_horner_low_first(tables::kAiryDbiC, u);
  }
}

// Negative x.  Region N (-5 <= x < 0): t = -2 (x/5)^3 - 1.  Region M: with
// y = -x and u = -250/x^3 - 1, the moduli and the phase omega = zeta + pi/4,
// zeta in two doubles plus pi/4, the phase reduced exactly by the library's
// own reduction before its sine and cosine (zeta reaches 8.8e15 at the
// lower bound, where a rounded omega would be wrong by up to a radian).
template <Which W>
double negative(double x) {
  if (x >= -5.0) {
    const double r = x / 5.0;
    const double t = -2.0 * (r * r * r) - 1.0;
    if constexpr (W == kAi || W == kBi) {
      const double f = qel_chebyshev_whole_first(tables::kAiryFN, t);
      const double g = qel_chebyshev_whole_first(tables::kAiryGN, t);
      return W == kAi ? f - x * g : kSqrt3 * (f + x * g);
    } else {
      const double df = qel_chebyshev_whole_first(tables::kAiryDfN, t);
      const double dg = qel_chebyshev_whole_first(tables::kAiryDgN, t);
      return W == kDai ? x * x * df - dg : kSqrt3 * (x * x * df + dg);
    }
  }
  const double y = -x;
  const double u = -250.0 / (x * x * x) - 1.0;
  const DoubleDouble zeta = qel_two_thirds_power_three_halves(y);
  const QelSinCos omega = qel_sin_cos(qel_dd_add(zeta, kPiOverFour));
  const double s = omega.sin, c = omega.cos;
  const double quarter = std::sqrt(std::sqrt(y));
  if constexpr (W == kAi || W == kBi) {
    const double p = qel_horner_low_first(tables::kAiryPM, u);
    const double q = qel_horner_low_first(tables::kAiryQM, u) / zeta.hi;
    return (W == kAi ? p * s - q * c : p * c + q * s) / quarter;
  } else {
    const double p = qel_horner_low_first(tables::kAiryDpM, u);
    const double q = qel_horner_low_first(tables::kAiryDqM, u) / zeta.hi;
    return W == kDai ? -quarter * (p * c + q * s) : quarter * (p * s - q * c);
  }
}

template <Which W>
double airy(const char *name, double x, QelErrorRecord *fail) {
  constexpr const AiryLimits &lim = kLimits[W];
  // "%7.1g" of 103.8 and of 104.1.
  constexpr const char *kUpperText = "  1e+02";
  qel_clear_record(fail);
  if (std::fabs(x) <= lim.small) {
    qel_report_success(name, fail);
    return lim.at_zero;
  }
  if (x > 0.0) {
    if (!qel_real_at_most(fail, name, "x", x, lim.upper, kUpperText)) return 0.0;
    const double result = positive<W>(x);
    qel_report_success(name, fail);
    return result;
  }
  // NaN has no value at zero nor a region: it fails the upper check and
  // gives NaN.
  if (!qel_check<QE_REAL_ARG_GT>(!std::isnan(x), fail, name, "x", kUpperText, "x", x)) return x;
  if (!qel_real_at_least(fail, name, "x", x, lim.lower, lim.lower_text)) return 0.0;
  const double result = negative<W>(x);
  qel_report_success(name, fail);
  return result;
}

}  // namespace
}  // namespace qel

using namespace qel;

double s17agc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17agc";
  return airy<kAi>(kName, x, fail);
}

double s17ahc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17ahc";
  return airy<kBi>(kName, x, fail);
}

double s17ajc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17ajc";
  return airy<kDai>(kName, x, fail);
}

double s17akc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17akc";
  return airy<kDbi>(kName, x, fail);
}

