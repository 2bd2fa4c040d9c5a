// Bessel functions J0, J1, Y0 and Y1 of a real argument.  Up to 8 a
// Chebyshev series in t = x^2/32 - 1 (with the logarithmic part of Y
// written out); beyond 8 the modulus functions P and Q as polynomials in
// t = 128/x^2 - 1, combined with the sine and cosine of the phase
// x - (2n+1) pi/4.
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/trig_reduction.h"
#include "specfun/bessel_tables.h"
#include "specfun/internal.h"

namespace qel {
namespace {

constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kEulerGamma = 0.5772156649015329;
constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kLargestArgument = 1e16;
// "%7.1g" of the largest argument.
constexpr const char *kLargestText = "  1e+16";

// The large-argument form: with s = sin a and c = cos a, each reduced
// exactly by the library, sin(a - pi/4) = (s - c)/sqrt 2 and
// cos(a - pi/4) = (s + c)/sqrt 2, and for the phase a - 3 pi/4 the sine is
// -(s + c)/sqrt 2 and the cosine (s - c)/sqrt 2.  Forming the phase
// a - pi/4 in doubles would lose the rounding of a itself (a radian at
// a = 1e16).
// ln(x/2); below 2^-1021 x/2 would round (to 0 for the smallest
// subnormal), so ln x - ln 2 is taken there.
double log_half(double x) {
  constexpr double kLn2 = 0.6931471805599453;
  return x >= 0x1p-1021 ? math::log(x / 2.0) : math::log(x) - kLn2;
}

struct Phase {
  double sin_minus;  // (s - c)/sqrt 2
  double sin_plus;   // (s + c)/sqrt 2
};

Phase phase_of(double a) {
  const QelSinCos e = qel_sin_cos(a);
  const double s = e.sin, c = e.cos;
  return {(s - c) * kSqrtHalf, (s + c) * kSqrtHalf};
}

struct Large {
  double amplitude;  // sqrt((2/pi)/a)
  double p, q;       // p(t) and (8/a) q(t)
  Phase phase;
};

Large large_order0(double a) {
  const double t = 128.0 / (a * a) - 1.0;
  return {std::sqrt(kTwoOverPi / a), qel_horner_low_first(tables::kBesselP0, t),
          8.0 / a * qel_horner_low_first(tables::kBesselQ0, t), phase_of(a)};
}

Large large_order1(double a) {
  const double t = 128.0 / (a * a) - 1.0;
  return {std::sqrt(kTwoOverPi / a), qel_horner_low_first(tables::kBesselP1, t),
          8.0 / a * qel_horner_low_first(tables::kBesselQ1, t), phase_of(a)};
}

// J0 and Y0 of a = |x| > 8: A (p sin(a - pi/4) + q cos(a - pi/4)) and
// A (p cos(a - pi/4) - q sin(a - pi/4)).
double y0_large(double a) {
  const Large l = large_order0(a);
  return l.amplitude * (l.p * l.phase.sin_minus + l.q * l.phase.sin_plus);
}
double j0_large(double a) {
  const Large l = large_order0(a);
  return l.amplitude * (l.p * l.phase.sin_plus - l.q * l.phase.sin_minus);
}
// Order 1, phase a - 3 pi/4.
double y1_large(double a) {
  const Large l = large_order1(a);
  return l.amplitude * (-l.p * l.phase.sin_plus + l.q * l.phase.sin_minus);
}
double j1_large(double a) {
  const Large l = large_order1(a);
  return l.amplitude * (l.p * l.phase.sin_minus + l.q * l.phase.sin_plus);
}

}  // namespace
}  // namespace qel

using namespace qel;

double s17acc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17acc";
  qel_clear_record(fail);
  // A NaN passes the upper check and fails the lower one.
  if (!qel_check<QE_REAL_ARG_GT>(!(x > kLargestArgument), fail, kName, "x", kLargestText, "x", x)) {
    return std::sqrt(kTwoOverPi / x);
  }
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0")) return 0.0;
  double result;
  if (x > 8.0) {
    result = y0_large(x);
  } else if (x <= 3.2e-8) {
    result = kTwoOverPi * (log_half(x) + kEulerGamma);
  } else {
    const double t = x * x / 32.0 - 1.0;
    result = kTwoOverPi * math::log(x) * qel_chebyshev_whole_first(tables::kBesselJ0, t) +
             qel_chebyshev_whole_first(tables::kBesselY0, t);
  }
  qel_report_success(kName, fail);
  return result;
}

double s17adc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17adc";
  qel_clear_record(fail);
  if (!qel_check<QE_REAL_ARG_GT>(!(x > kLargestArgument), fail, kName, "x", kLargestText, "x", x)) {
    return std::sqrt(kTwoOverPi / x);
  }
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0")) return 0.0;
  // "%9.1g" of the bound; the value is -(2/pi)/x at the bound.
  if (!qel_check<QE_REAL_ARG_TOO_SMALL>(x > 2.23e-308, fail, kName, "x", "   2e-308", "x", x)) {
    return -2.854797185504849e307;
  }
  double result;
  if (x > 8.0) {
    result = y1_large(x);
  } else if (x > 1.3e-8) {
    const double t = x * x / 32.0 - 1.0;
    result = x / 8.0 *
                 (kTwoOverPi * math::log(x) * qel_chebyshev_whole_first(tables::kBesselJ1, t) +
                  qel_chebyshev_whole_first(tables::kBesselY1, t)) -
             kTwoOverPi / x;
  } else {
    result = -kTwoOverPi / x;
  }
  qel_report_success(kName, fail);
  return result;
}

double s17aec(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17aec";
  const double a = std::fabs(x);
  qel_clear_record(fail);
  // A NaN fails the check too (and the value returned is then NaN).
  if (!qel_check<QE_REAL_ARG_GT>(a <= kLargestArgument, fail, kName, "x", kLargestText, "x", x)) {
    return std::sqrt(kTwoOverPi / a);
  }
  double result;
  if (a > 8.0) {
    result = j0_large(a);
  } else if (a <= 3.2e-8) {
    result = 1.0;
  } else {
    result = qel_chebyshev_whole_first(tables::kBesselJ0, a * a / 32.0 - 1.0);
  }
  qel_report_success(kName, fail);
  return result;
}

double s17afc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s17afc";
  const double a = std::fabs(x);
  qel_clear_record(fail);
  if (!qel_check<QE_REAL_ARG_GT>(a <= kLargestArgument, fail, kName, "x", kLargestText, "x", x)) {
    return std::sqrt(kTwoOverPi / a);
  }
  double result;
  if (a > 8.0) {
    result = std::copysign(1.0, x) * j1_large(a);
  } else if (a <= 3.2e-8) {
    result = x / 2.0;
  } else {
    result = x * qel_chebyshev_whole_first(tables::kBesselJ1, a * a / 32.0 - 1.0) / 8.0;
  }
  qel_report_success(kName, fail);
  return result;
}
