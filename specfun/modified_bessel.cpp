// Modified Bessel functions K0, K1, I0 and I1 of a real argument, unscaled
// and scaled by e^x (K) or e^(-|x|) (I).  Each region is a polynomial in a
// mapped variable; the unscaled and scaled routine of each function share
// the polynomials and differ in the exponential factor and their ends.
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "specfun/bessel_tables.h"
#include "specfun/internal.h"

namespace qel {
namespace {

constexpr double kEulerGamma = 0.5772156649015329;
constexpr double kSqrtTwoOverPi = 0.7978845608028654;
// I0 and I1 reject |x| above this and return kIOverflowValue.
constexpr double kIMax = 711.6;
constexpr double kIOverflowValue = 1.7e307;
// K1 and e^x K1 reject x up to this and return 1/x there.
constexpr double kK1Tiny = 2.23e-308;
constexpr double kK1TinyValue = 4.4843049327354256e307;

// ln(x/2); below 2^-1021 x/2 would round (to 0 for the smallest
// subnormal), so ln x - ln 2 is taken there.
double log_half(double x) {
  constexpr double kLn2 = 0.6931471805599453;
  return x >= 0x1p-1021 ? math::log(x / 2.0) : math::log(x) - kLn2;
}

// K0 and K1 for x in (1, 4] and above 4, without the factor e^-x.
double k0_scaled_above_one(double x) {
  if (x > 4.0) return qel_horner_low_first(tables::kK03, 10.0 / (x + 1.0) - 1.0) / std::sqrt(x);
  if (x > 2.0) return qel_horner_low_first(tables::kK02, x - 3.0);
  return qel_horner_low_first(tables::kK01, 2.0 * x - 3.0);
}
double k1_scaled_above_one(double x) {
  if (x > 4.0) return qel_horner_low_first(tables::kK13, 10.0 / (x + 1.0) - 1.0) / std::sqrt(x);
  if (x > 2.0) return qel_horner_low_first(tables::kK12, x - 3.0);
  return qel_horner_low_first(tables::kK11, 2.0 * x - 3.0);
}

// K0(x) and K1(x) for x in (0, 1].
double k0_small(double x) {
  const double t = 2.0 * x * x - 1.0;
  return qel_horner_low_first(tables::kK0B, t) - math::log(x) * qel_horner_low_first(tables::kK0A, t);
}
double k1_small(double x) {
  const double t = 2.0 * x * x - 1.0;
  return x * (math::log(x) * qel_horner_low_first(tables::kK1A, t) - qel_horner_low_first(tables::kK1B, t)) +
         1.0 / x;
}

// e^(-a) I0(a) and e^(-a) I1(a) for 4 < a <= 12.
double i0_scaled_mid(double a) { return qel_horner_low_first(tables::kI02, a / 4.0 - 2.0); }
double i1_scaled_mid(double a) { return qel_horner_low_first(tables::kI12, a / 4.0 - 2.0); }

// sqrt(a) e^(-a) I(a) for a > 12.
double i0_scaled_large(double a) { return qel_horner_low_first(tables::kI03, 24.0 / a - 1.0); }
double i1_scaled_large(double a) { return qel_horner_low_first(tables::kI13, 24.0 / a - 1.0); }

// e^a/sqrt(a) as e^(a/2) (e^(a/2)/sqrt(a)): a/2 is exact, nothing
// overflows for a up to 711.6, and no rounded exponent a - ln(a)/2 (whose
// rounding near 708 alone costs some 60 units in the last place) enters.
double exp_over_sqrt(double a) {
  const double h = math::exp(a / 2.0);
  return h * (h / std::sqrt(a));
}

double k0_value(double x, bool scaled) {
  if (x > 1.0) return scaled ? k0_scaled_above_one(x) : math::exp(-x) * k0_scaled_above_one(x);
  return k0_small(x);
}

// |x| <= kIMax for I0 and I1, its bound printed with "%6.1g"; a NaN fails
// the check too (and gives NaN).  True when the argument is accepted.
bool i_argument(double x, const char *routine, QelErrorRecord *fail) {
  return qel_check<QE_REAL_ARG_GT>(std::fabs(x) <= kIMax, fail, routine, "|x|", " 7e+02", "x", x);
}

}  // namespace
}  // namespace qel

using namespace qel;

double s18acc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s18acc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0")) return 0.0;
  double result;
  if (x >= 705.1) {
    result = 0.0;
  } else if (x > 3.2e-8) {
    result = k0_value(x, false);
  } else {
    result = -(log_half(x) + kEulerGamma);
  }
  qel_report_success(kName, fail);
  return result;
}

double s18ccc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s18ccc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0.0")) return 0.0;
  double result;
  if (x >= 1e17) {
    result = 1.0 / (std::sqrt(x) * kSqrtTwoOverPi);
  } else if (x > 1.0) {
    result = k0_scaled_above_one(x);
  } else if (x > 1e-16) {
    result = k0_small(x) * math::exp(x);
  } else {
    result = -(log_half(x) + kEulerGamma);
  }
  qel_report_success(kName, fail);
  return result;
}

double s18adc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s18adc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0")) return 0.0;
  // "%7.1g" of the bound.
  if (!qel_check<QE_REAL_ARG_TOO_SMALL>(x > kK1Tiny, fail, kName, "x", " 2e-308", "x", x)) return kK1TinyValue;
  double result;
  if (x >= 705.1) {
    result = 0.0;
  } else if (x > 1.0) {
    result = math::exp(-x) * k1_scaled_above_one(x);
  } else if (x > 1.3e-8) {
    result = k1_small(x);
  } else {
    result = 1.0 / x;
  }
  qel_report_success(kName, fail);
  return result;
}

double s18cdc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s18cdc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0.0")) return 0.0;
  // "%12.3g" of the bound.
  if (!qel_check<QE_REAL_ARG_TOO_SMALL>(x > kK1Tiny, fail, kName, "x", "   2.23e-308", "x", x)) {
    return kK1TinyValue;
  }
  double result;
  if (x >= 1e17) {
    result = 1.0 / (std::sqrt(x) * kSqrtTwoOverPi);
  } else if (x > 1.0) {
    result = k1_scaled_above_one(x);
  } else if (x > 1.3e-8) {
    result = k1_small(x) * math::exp(x);
  } else {
    // e^x K1(x) = e^x/x + O(x ln x) = 1/x + 1 + O(x ln x): the leading
    // 1/x alone would be wrong by the relative amount x (up to 1.3e-8).
    result = 1.0 / x + 1.0;
  }
  qel_report_success(kName, fail);
  return result;
}

double s18aec(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s18aec";
  qel_clear_record(fail);
  if (!i_argument(x, kName, fail)) return std::isnan(x) ? x : kIOverflowValue;
  const double a = std::fabs(x);
  double result;
  if (a > 12.0) {
    result = exp_over_sqrt(a) * i0_scaled_large(a);
  } else if (a > 4.0) {
    result = math::exp(a) * i0_scaled_mid(a);
  } else if (a > 3.2e-8) {
    result = math::exp(a) * qel_horner_low_first(tables::kI01, a / 2.0 - 1.0);
  } else {
    result = 1.0;
  }
  qel_report_success(kName, fail);
  return result;
}

double s18afc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s18afc";
  qel_clear_record(fail);
  if (!i_argument(x, kName, fail)) return std::isnan(x) ? x : kIOverflowValue;
  const double a = std::fabs(x);
  double result;
  if (a > 12.0) {
    result = std::copysign(exp_over_sqrt(a) * i1_scaled_large(a), x);
  } else if (a > 4.0) {
    result = std::copysign(math::exp(a) * i1_scaled_mid(a), x);
  } else if (a > 3.2e-8) {
    result = x * qel_horner_low_first(tables::kI11, x * x / 8.0 - 1.0);
  } else {
    result = x / 2.0;
  }
  qel_report_success(kName, fail);
  return result;
}

double s18cec(double x) {
  const double a = std::fabs(x);
  if (a > 12.0) return i0_scaled_large(a) / std::sqrt(a);
  if (a > 4.0) return i0_scaled_mid(a);
  if (a > 1e-15) return qel_horner_low_first(tables::kI01, a / 2.0 - 1.0);
  if (std::isnan(x)) return x;
  return 1.0;
}

double s18cfc(double x) {
  const double a = std::fabs(x);
  if (a > 12.0) return std::copysign(i1_scaled_large(a) / std::sqrt(a), x);
  if (a > 4.0) return std::copysign(i1_scaled_mid(a), x);
  if (a > 1e-16) return x * qel_horner_low_first(tables::kI11, x * x / 8.0 - 1.0) * math::exp(-a);
  if (std::isnan(x)) return x;
  return x / 2.0;
}
