// Kelvin functions of order 0: ber, bei, ker and kei of a real argument.
// Chebyshev series in x^4 for small arguments, power polynomials in x for
// ker and kei on (1, 3], and for large arguments the exponential forms with
// the correction functions F, G, C and D:
//   ker(x) = sqrt(pi/(2x)) e^-c ((1 + r C) cos b - r D sin b),
//   kei(x) = -sqrt(pi/(2x)) e^-c ((1 + r C) sin b + r D cos b),
//   ber(x) + kei(x)/pi = e^c/sqrt(2 pi x) ((1 + s F) cos a + s G sin a),
//   bei(x) - ker(x)/pi = e^c/sqrt(2 pi x) ((1 + s F) sin a - s G cos a),
// with c = x/sqrt 2, a = c - pi/8, b = c + pi/8, s = sqrt(2 pi)/x and
// r = sqrt(2/pi)/x.  c and the phases are carried in double-double and
// reduced by multiples of pi/2 exactly, and e^(+-c) is formed as
// e^(+-hi) (1 +- lo), so that the large-argument forms keep their accuracy
// up to the top of the accepted ranges (c about 31 for ber and bei, 705 for
// ker and kei).
#include <array>
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/double_double.h"
#include "foundation/elementary.h"
#include "foundation/polynomials.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "specfun/kelvin_tables.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

namespace tables = qel::tables;

constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kSqrt2Pi = 2.5066282746310002;       // sqrt(2 pi)
constexpr double kSqrt2OverPi = 0.7978845608028654;   // sqrt(2/pi)
constexpr double kSqrtHalfPi = 1.2533141373155003;    // sqrt(pi/2)
constexpr DoubleDouble kInvSqrt2 = {0.7071067811865476, -4.833646656726457e-17};
constexpr DoubleDouble kPiOver8 = {0.39269908169872414, 1.5308084989341915e-17};

constexpr double kBerBeiLimit = 44.625;
constexpr double kKerKeiLimit = 997.26;

// The pieces shared by the large-argument forms of one argument x > 3: the
// exponentials e^c and e^-c, and the sines and cosines of a and b.
struct LargeArgument {
  double exp_plus;   // e^c
  double exp_minus;  // e^-c
  QelSinCos alpha;
  QelSinCos beta;
};

LargeArgument large_argument(double x, bool need_plus) {
  const DoubleDouble c = qel_dd_mul({x, 0.0}, kInvSqrt2);
  LargeArgument out{};
  // e^(hi + lo) = e^hi (1 + lo) to within lo^2, far below a rounding.
  if (need_plus) out.exp_plus = math::exp(c.hi) * (1.0 + c.lo);
  out.exp_minus = math::exp(-c.hi) * (1.0 - c.lo);
  const DoubleDouble minus_pi8 = {-kPiOver8.hi, -kPiOver8.lo};
  out.alpha = qel_sin_cos(qel_dd_add(c, minus_pi8));
  out.beta = qel_sin_cos(qel_dd_add(c, kPiOver8));
  return out;
}

// ber (want_bei false) or bei of a > 5.
double ber_bei_large(double a, bool want_bei) {
  const LargeArgument p = large_argument(a, true);
  const double t = 10.0 / a - 1.0;
  const double s = kSqrt2Pi / a;
  const double r = kSqrt2OverPi / a;
  const double f = qel_horner_low_first(tables::kKelvinF5, t);
  const double g = qel_horner_low_first(tables::kKelvinG5, t);
  const double cc = qel_horner_low_first(tables::kKelvinC5, t);
  const double dd = qel_horner_low_first(tables::kKelvinD5, t);
  const double u = 1.0 + s * f;
  const double v = 1.0 + r * cc;
  double grow, decay;
  if (!want_bei) {
    grow = u * p.alpha.cos + s * g * p.alpha.sin;
    decay = v * p.beta.sin + r * dd * p.beta.cos;
  } else {
    grow = u * p.alpha.sin - s * g * p.alpha.cos;
    decay = v * p.beta.cos - r * dd * p.beta.sin;
  }
  return (p.exp_plus * grow + p.exp_minus * decay) / std::sqrt(2.0 * kPi * a);
}

// ker (want_kei false) or kei of x > 3.
double ker_kei_large(double x, bool want_kei) {
  const LargeArgument p = large_argument(x, false);
  const double t = 6.0 / x - 1.0;
  const double r = kSqrt2OverPi / x;
  const double cc = qel_horner_low_first(tables::kKelvinC3, t);
  const double dd = qel_horner_low_first(tables::kKelvinD3, t);
  const double v = 1.0 + r * cc;
  const double front = kSqrtHalfPi / std::sqrt(x) * p.exp_minus;
  if (!want_kei) return front * (v * p.beta.cos - r * dd * p.beta.sin);
  return -front * (v * p.beta.sin + r * dd * p.beta.cos);
}

// Reports x > 997.26 or x <= 0 (NaN included) for ker and kei; true when
// the argument is accepted.
bool ker_kei_argument(double x, const char *routine, QelErrorRecord *fail) {
  // The bound printed with "%6.1g"; a NaN passes it and fails x > 0.
  return qel_check<QE_REAL_ARG_GT>(!(x > kKerKeiLimit), fail, routine, "x", " 1e+03", "x", x) &&
         qel_real_above(fail, routine, "x", x, 0.0, "0.0");
}

// |x| < 44.625 for ber and bei (a NaN passes, and gives NaN); true when the
// argument is accepted.
bool ber_bei_argument(double x, const char *routine, QelErrorRecord *fail) {
  return qel_check<QE_REAL_ARG_GT>(!(std::fabs(x) >= kBerBeiLimit), fail, routine, "|x|", " 4e+01", "x", x);
}

}  // namespace
}  // namespace qel

using namespace qel;

double s19aac(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s19aac";
  qel_clear_record(fail);
  if (!ber_bei_argument(x, kName, fail)) return 0.0;
  const double a = std::fabs(x);
  double result;
  if (std::isnan(x)) {
    result = x;  // NaN passes the bound and belongs to no region
  } else if (a > 5.0) {
    result = ber_bei_large(a, false);
  } else if (a > 0.00082) {
    const double q = a / 5.0;
    result = qel_chebyshev_whole_first(tables::kBerSmall, 2.0 * (q * q) * (q * q) - 1.0);
  } else {
    result = 1.0;
  }
  qel_report_success(kName, fail);
  return result;
}

double s19abc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s19abc";
  qel_clear_record(fail);
  if (!ber_bei_argument(x, kName, fail)) return 0.0;
  const double a = std::fabs(x);
  double result;
  if (std::isnan(x)) {
    result = x;
  } else if (a > 5.0) {
    result = ber_bei_large(a, true);
  } else if (a > 0.00142) {
    const double q = a / 5.0;
    result = (x * x / 4.0) * qel_chebyshev_whole_first(tables::kBeiSmall, 2.0 * (q * q) * (q * q) - 1.0);
  } else if (a > 2.99e-154) {
    result = x * x / 4.0;
  } else {
    result = 0.0;
  }
  qel_report_success(kName, fail);
  return result;
}

double s19acc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s19acc";
  qel_clear_record(fail);
  if (!ker_kei_argument(x, kName, fail)) return 0.0;
  double result;
  if (x > 3.0) {
    result = ker_kei_large(x, false);
  } else if (x > 1.0) {
    result = math::exp(-11.0 * x / 16.0) * qel_horner_low_first(tables::kKerMiddle, x - 2.0);
  } else if (x > 0.00082) {
    const double t = 2.0 * (x * x) * (x * x) - 1.0;
    const double y = x * x / 4.0;
    result = qel_chebyshev_whole_first(tables::kKerSmall, t) - math::log(x) * qel_chebyshev_whole_first(tables::kBerUnit, t) +
             kQuarterPi * y * qel_chebyshev_whole_first(tables::kBeiUnit, t);
  } else {
    const double v = 0.11593151565841242 - math::log(x);
    if (x > 2.99e-154) {
      const double y = x * x / 4.0;
      result = v + y * (kQuarterPi - 0.375 * y);
    } else {
      result = v;
    }
  }
  qel_report_success(kName, fail);
  return result;
}

double s19adc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s19adc";
  qel_clear_record(fail);
  if (!ker_kei_argument(x, kName, fail)) return 0.0;
  double result;
  if (x > 3.0) {
    result = ker_kei_large(x, true);
  } else if (x > 1.0) {
    result = math::exp(-9.0 * x / 8.0) * qel_horner_low_first(tables::kKeiMiddle, x - 2.0);
  } else if (x > 0.00082) {
    const double t = 2.0 * (x * x) * (x * x) - 1.0;
    const double y = x * x / 4.0;
    result = y * (qel_chebyshev_whole_first(tables::kKeiSmall, t) - math::log(x) * qel_chebyshev_whole_first(tables::kBeiUnit, t)) -
             kQuarterPi * qel_chebyshev_whole_first(tables::kBerUnit, t);
  } else if (x > 2.99e-154) {
    result = (1.1159315156584126 - math::log(x)) * (x * x / 4.0) - kQuarterPi;
  } else {
    result = -kQuarterPi;
  }
  qel_report_success(kName, fail);
  return result;
}
