// Gamma(x) and ln Gamma(x) for real x: the public routines s14aac and s14abc
// and their by-reference twins S14AAF and S14ABF.
//
// Both flavours reduce x to Gamma(1 + f), f in [0, 1), evaluated by a
// polynomial in 2f - 1; ln Gamma uses Stirling's formula above 15.  The
// twins carry their own polynomial (one degree higher), their own region
// bounds and their own Stirling correction; everything else is shared.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/gamma_tables.h"
#include "specfun/internal.h"

namespace qel {
namespace {

// Gamma(1 + f) as a polynomial in g = 2f - 1, power coefficients from the
// constant term Gamma(3/2) up.
constexpr std::array<double, 22> kGammaPolyByValue = {
    0.886226925452758,      0.01616919872444243,    0.1037033634220705,     -0.01341185057058971,
    0.009040334940477911,   -0.00242259538454634,   0.0009157859942174304,  -0.0002968901194293069,
    0.0001009281733953869,  -3.363759801664768e-05, 1.125234962812416e-05,  -3.75493050232832e-06,
    1.25314824777728e-06,   -4.1796527845376e-07,   1.3876034404352e-07,    -4.62092034048e-08,
    1.61313357824e-08,      -5.41946609664e-09,     1.26523670528e-09,      -4.0309096448e-10,
    3.6228825088e-10,       -1.2431917056e-10};

constexpr std::array<double, 24> kGammaPolyByRef = {
    0.886226925452758,       0.01616919872444251,    0.10370336342207545,   -0.013411850570596776,
    0.00904033494028102,     -0.002422595384362682,  0.0009157859972889331, -0.0002968901216332,
    0.00010092814882336512,  -3.363758332402688e-05, 1.125246429755904e-05, -3.75499034136576e-06,
    1.25281466396672e-06,    -4.1780877635584e-07,   1.3938352259072e-07,   -4.647749271552e-08,
    1.538352152576e-08,      -5.1196133376e-09,      1.8224316416e-09,      -6.1351395328e-10,
    1.2767985664e-10,        -4.014997504e-11,       4.265607168e-11,       -1.463812096e-11};

// The constants and bounds in which the two flavours differ.
struct GammaValueFlavour : ValueFlavour {
  static constexpr const std::array<double, 22> &poly = kGammaPolyByValue;
  // Stirling correction C(e), e = 450/x^2 - 1, so that
  // ln Gamma(x) ~ (x - 0.5) ln x - x + C(e)/x + ln sqrt(2 pi).
  static constexpr const std::array<double, 5> &stirling = tables::kLgammaCorrectionByValue;
  static constexpr double gamma_small = 3e-15;     // 1/x at or below this
  static constexpr double lgamma_small = 1e-15;    // -ln x at or below this
  static constexpr double lgamma_corrected = 6.8e6;  // correction used up to here
  static constexpr double ln_sqrt_2pi = kLnSqrt2PiByValue;
};

struct GammaRefFlavour : RefFlavour {
  static constexpr const std::array<double, 24> &poly = kGammaPolyByRef;
  static constexpr const std::array<double, 6> &stirling = tables::kLgammaCorrectionByRef;
  static constexpr double gamma_small = 1e-17;
  static constexpr double lgamma_small = 1e-17;
  static constexpr double lgamma_corrected = 7.7e7;
  static constexpr double ln_sqrt_2pi = kLnSqrt2PiByRef;
};

constexpr double kGammaLimit = 170.0;
constexpr double kTiny = 2.23e-308;
constexpr double kLgammaLimit = 2.55e305;
constexpr double kGammaHuge = 4.3e304;          // result after an overflow failure
constexpr double kRecipTiny = 4.4843049327354256e307;  // 1/2.23e-308
constexpr double kLgammaHuge = 1.79e308;

// Gamma(x) = F * Gamma(1 + f) for 0 < |x| <= 170 (the caller has checked
// the range).  Returns false, leaving `value` alone, when x is a negative
// integer.
template <class F>
bool gamma_by_reduction(double x, double &value) {
  const int n = static_cast<int>(x);  // truncation towards zero
  double f;
  double factor;
  if (x >= 0.0) {
    f = x - n;
    if (n == 0) {
      factor = 1.0 / x;
    } else {
      factor = 1.0;
      for (int i = 1; i <= n - 1; ++i) factor *= x - i;
    }
  } else {
    // A negative integer leaves f = 1.  Test x itself: for -1.1e-16 < x < 0
    // the sum x + 1 rounds to 1 although x is no integer.
    f = x - (n - 1);
    if (x == std::trunc(x)) return false;
    double product = 1.0;
    for (int i = 0; i <= 1 - n; ++i) product *= x + i;
    factor = 1.0 / product;
  }
  value = factor * qel_horner_low_first(F::poly, 2.0 * f - 1.0);
  return true;
}

// C(450/x^2 - 1)/x of Stirling's formula for 15 < x <= lgamma_corrected.
template <class F>
double stirling_correction(double x) {
  return qel_horner_low_first(F::stirling, 450.0 / (x * x) - 1.0) / x;
}

// ln Gamma(x) for lgamma_small < x <= kLgammaLimit.
template <class F>
double lgamma_positive(double x) {
  if (x <= 15.0) {
    double value = 0.0;
    gamma_by_reduction<F>(x, value);
    return math::log(value);
  }
  double result = (x - 0.5) * math::log(x) - x;
  if (x <= F::lgamma_corrected) result += stirling_correction<F>(x);
  return result + F::ln_sqrt_2pi;
}

// Outcome of the region tests of Gamma, shared by both flavours.
enum class GammaOutcome { kValue, kTooLarge, kTooNegative, kTooSmall, kNegativeInteger };

template <class F>
GammaOutcome gamma_regions(double x, double &value) {
  const double ax = std::fabs(x);
  if (std::isnan(x)) {
    value = x;
    return GammaOutcome::kValue;
  }
  if (ax > kGammaLimit) return x >= 0.0 ? GammaOutcome::kTooLarge : GammaOutcome::kTooNegative;
  if (ax > F::gamma_small) {
    return gamma_by_reduction<F>(x, value) ? GammaOutcome::kValue
                                                 : GammaOutcome::kNegativeInteger;
  }
  if (ax >= kTiny) {
    value = 1.0 / x;
    return GammaOutcome::kValue;
  }
  return GammaOutcome::kTooSmall;
}

// ln Gamma(x) by region, shared by both flavours: NaN gives NaN, and the
// failures their values.
template <class F>
LgammaOutcome lgamma_regions(double x, double &value) {
  if (std::isnan(x)) {
    value = x;
    return LgammaOutcome::kValue;
  }
  if (x <= 0.0) {
    value = 0.0;
    return LgammaOutcome::kNotPositive;
  }
  if (x > kLgammaLimit) {
    value = kLgammaHuge;
    return LgammaOutcome::kTooLarge;
  }
  value = x <= F::lgamma_small ? -math::log(x) : lgamma_positive<F>(x);
  return LgammaOutcome::kValue;
}

// The value returned after a failure of Gamma, the same in both flavours.
double gamma_failure_value(GammaOutcome outcome, double x) {
  switch (outcome) {
    case GammaOutcome::kTooNegative:
      return 0.0;
    case GammaOutcome::kTooSmall:
      return x < 0.0 ? -kRecipTiny : kRecipTiny;  // positive for a zero of either sign
    default:
      return kGammaHuge;
  }
}

}  // namespace

namespace {

constexpr WorkerFailure kS14aafFailures[] = {
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, X is too large: X =',1PE12.4,'.')"},
    {.ierror = 2, .message = 99999, .lines = "(' ** On entry, X is too large and negative: X =',1PE12.4,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, X is too close to zero: X =',1PE12.4,'.')"},
    {.ierror = 4, .message = 99996, .lines = "(' ** On entry, X is a negative integer: X =',1PE12.4,'.')"},
};

constexpr WorkerFailure kS14abfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, X .le. 0: X =',1PE12.4,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, X is too large: X =',1PE12.4,'.')"},
};

}  // namespace

double S14AAF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS14aafFailures> frame("S14AAF", errbuf, errbuf_len);
  double value = 0.0;
  const GammaOutcome outcome = gamma_regions<GammaRefFlavour>(*x, value);
  switch (outcome) {
    case GammaOutcome::kValue:
      break;
    case GammaOutcome::kTooLarge:
      frame.fail_message<99998>(*x);
      break;
    case GammaOutcome::kTooNegative:
      frame.fail_message<99999>(*x);
      break;
    case GammaOutcome::kTooSmall:
      frame.fail_message<99997>(*x);
      break;
    case GammaOutcome::kNegativeInteger:
      frame.fail_message<99996>(*x);
      break;
  }
  if (outcome != GammaOutcome::kValue) value = gamma_failure_value(outcome, *x);
  frame.finish(ifail);
  return value;
}

double S14ABF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS14abfFailures> frame("S14ABF", errbuf, errbuf_len);
  double value = 0.0;
  switch (lgamma_regions<GammaRefFlavour>(*x, value)) {
    case LgammaOutcome::kValue:
      break;
    case LgammaOutcome::kNotPositive:
      frame.fail_message<99999>(*x);
      break;
    case LgammaOutcome::kTooLarge:
      frame.fail_message<99998>(*x);
      break;
  }
  frame.finish(ifail);
  return value;
}

double qel_lgamma_checked(double x, LgammaOutcome *outcome) {
  double value = 0.0;
  *outcome = lgamma_regions<GammaValueFlavour>(x, value);
  return value;
}

double qel_lgamma_checked_f(double x, LgammaOutcome *outcome) {
  double value = 0.0;
  *outcome = lgamma_regions<GammaRefFlavour>(x, value);
  return value;
}

double qel_lgamma_correction(double x) {
  return x <= GammaValueFlavour::lgamma_corrected ? stirling_correction<GammaValueFlavour>(x) : 0.0;
}

double qel_lgamma_correction_f(double x) {
  return x <= GammaRefFlavour::lgamma_corrected ? stirling_correction<GammaRefFlavour>(x) : 0.0;
}

}  // namespace qel

using namespace qel;

extern "C" double s14aac(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s14aac";
  qel_clear_record(fail);
  double value = 0.0;
  // The bounds as the messages show them.
  char bound[32];
  const GammaOutcome outcome = gamma_regions<GammaValueFlavour>(x, value);
  switch (outcome) {
    case GammaOutcome::kValue:
      qel_report_success(kName, fail);
      return value;
    case GammaOutcome::kTooLarge:
      std::snprintf(bound, sizeof bound, "%6.1g", kGammaLimit);
      qel_report<QE_REAL_ARG_GT>(fail, kName, "x", bound, "x", x);
      break;
    case GammaOutcome::kTooNegative:
      std::snprintf(bound, sizeof bound, "%7.1g", -kGammaLimit);
      qel_report<QE_REAL_ARG_LT>(fail, kName, "x", bound, "x", x);
      break;
    case GammaOutcome::kNegativeInteger:
      qel_report<QE_REAL_ARG_NEG_INT>(fail, kName, "x", "x", x);
      break;
    case GammaOutcome::kTooSmall:
      std::snprintf(bound, sizeof bound, "%9.1g", kTiny);
      qel_report<QE_REAL_ARG_TOO_SMALL>(fail, kName, "x", bound, "x", x);
      break;
  }
  return gamma_failure_value(outcome, x);
}

extern "C" double s14abc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s14abc";
  qel_clear_record(fail);
  double value = 0.0;
  switch (lgamma_regions<GammaValueFlavour>(x, value)) {
    case LgammaOutcome::kValue:
      qel_report_success(kName, fail);
      break;
    case LgammaOutcome::kNotPositive:
      qel_report<QE_REAL_ARG_LE>(fail, kName, "x", "0", "x", x);
      break;
    case LgammaOutcome::kTooLarge: {
      // The bound as the message shows it.
      char bound[32];
      std::snprintf(bound, sizeof bound, "%9.2g", kLgammaLimit);
      qel_report<QE_REAL_ARG_GT>(fail, kName, "x", bound, "x", x);
      break;
    }
  }
  return value;
}
