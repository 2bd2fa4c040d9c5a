// Elementary functions: ln(1+x), tan, tanh, sinh, cosh and the inverse
// hyperbolic functions, each a fixed sequence of argument ranges with a
// polynomial in a mapped variable or a closed formula; plus the by-reference
// twins of ln(1+x) and tan that the workers of other chapters call.
#include <array>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/internal.h"

namespace qel {
namespace {

// ---------------------------------------------------------------------------
// ln(1 + x)

// t = (kLog1pNum x) / (kLog1pDen (x + 2)); the ratio of the two constants is
// 3 + 2 sqrt 2, so |t| <= 1 exactly for 1/sqrt 2 - 1 <= x <= sqrt 2 - 1.
constexpr double kLog1pNum = 1.0074696667295095;
constexpr double kLog1pDen = 0.1728544674517796;

// ln(1 + x) = 4 t P(t^2); the constant term is close to (3 - 2 sqrt 2) / 2.
constexpr std::array<double, 8> kLog1pPublic = {
    1.224864003751974e-13, 4.270822171414987e-12, 1.7241179955220625e-10, 7.157551093170921e-09,
    3.126168440362226e-07, 1.4867677996838595e-05, 0.0008417723138911371, 0.08578643762690495};
// The worker's polynomial carries one more term.
constexpr std::array<double, 9> kLog1pWorker = {
    3.2291738460000067e-15, 1.0876241152969736e-13, 4.294839151894612e-12,
    1.723894980703323e-10,  7.157562887223835e-09,  3.1261684049800675e-07,
    1.4867677997401492e-05, 0.0008417723138910969,  0.08578643762690495};

// ln(1 + x) for x > -1 (or +infinity).
template <std::size_t N>
double log1p_by_range(double x, const std::array<double, N> &p) {
  const double t = (kLog1pNum * x) / (kLog1pDen * (x + 2.0));
  // t is NaN only for x = +infinity (infinity over infinity); that case
  // belongs to the logarithm, whose value there is +infinity.
  if (!(t * t <= 1.0)) return math::log(1.0 + x);
  return 4.0 * t * qel_horner_high_first(p, t * t);
}

// ---------------------------------------------------------------------------
// tan

// One unit in the last place below 2/pi and above pi/2.
constexpr double kTwoOverPi = 0.6366197723675813;
constexpr double kPiOverTwo = 1.5707963267948968;

// tan r = r Q(8 u^2 - 1), u = r 2/pi, for |r| up to about pi/4.
constexpr std::array<double, 15> kTanQ = {
    1.483024132942717e-12, 1.032793075951471e-11, 6.673417481807284e-11, 4.673255573256614e-10,
    3.279620912052723e-09, 2.295709017746642e-08, 1.606932590004467e-07, 1.124852996745234e-06,
    7.873974227283909e-06, 5.511786526260323e-05, 0.0003858283168410358, 0.00270103254829221,
    0.01892449552125797,   0.1338624736662861,    1.117301410514158};

// Relative closeness to an odd multiple of pi/2 below which tan is taken as
// infinite.
constexpr double kPoleTolerance = 1e-14;

double tan_reduced(double r, bool odd) {
  const double u = r * kTwoOverPi;
  const double d = 8.0 * u * u - 1.0;
  const double v = r * qel_horner_high_first(kTanQ, d);
  return odd ? -1.0 / v : v;
}

// The value returned for an argument at a pole: 1/(1e-14 |x|), negative when
// the reduced argument is positive (approached from below).
double tan_pole_value(double x, double r) {
  const double magnitude = 1.0 / (kPoleTolerance * std::fabs(x));
  return r > 0.0 ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------
// Hyperbolic functions

constexpr std::array<double, 16> kTanhP = {
    -1.9078884344716e-12,  1.124199312776748e-11,  -5.908745181531817e-11, 3.509758916273561e-10,
    -2.09537376883742e-09, 1.243517352745986e-08,  -7.378980192173815e-08, 4.379282308765732e-07,
    -2.599022539340038e-06, 1.542469328074432e-05, -9.154289983175164e-05, 0.0005433071386922689,
    -0.003225255180728459, 0.0191807238397395,     -0.115883448972847,     0.8610571715805476};

constexpr std::array<double, 7> kSinhP = {2.551377137317034e-12, 7.980704288665359e-10,
                                          1.761854853281383e-07, 2.549839945498292e-05,
                                          0.002158779361257021,  0.08757509762437522,
                                          1.085441641272607};

// Largest |x| accepted by sinh and cosh; beyond it they report and use +-708.
constexpr double kHyperbolicLimit = 708.0;

constexpr std::array<double, 20> kAtanhP = {
    3.85623531655919e-11,  1.184977617320312e-10, 1.820410351379402e-10, 5.960921368486746e-10,
    2.319454882064018e-09, 7.408486568719348e-09, 2.339295963220429e-08, 7.588067811453947e-08,
    2.479830612463254e-07, 8.155200644023077e-07, 2.706881064641104e-06, 9.088050814470148e-06,
    3.095027782918129e-05, 0.0001073604335435426, 0.0003816948426588058, 0.001404884102286929,
    0.005449091889986991,  0.02309071936165689,   0.1173605223326117,    1.09861228866811};

constexpr std::array<double, 19> kAsinhP = {
    1.810792296549804e-11,  -5.731943029121004e-11, 1.008344962167889e-10,  -3.39472687117049e-10,
    1.299779213740398e-09,  -4.31997811358491e-09,  1.432753532351304e-08,  -4.863477336087045e-08,
    1.670117348345774e-07,  -5.807433412373489e-07, 2.052474396638805e-06,  -7.402952157663977e-06,
    2.740790473603819e-05,  -0.000105071513647063,  0.0004230023450529706,  -0.001833458667045431,
    0.009004288574881896,   -0.05736663926249348,   0.9312298594527122};

constexpr double kLn2 = 0.6931471805599453;

// The argument of sinh and cosh: x itself while |x| <= 708 (or NaN), else
// QE_REAL_ARG_GT and x clamped to the bound.
double hyperbolic_argument(double x, const char *routine, QelErrorRecord *fail) {
  // The bound is printed with "%4g": " 708".
  if (qel_check<QE_REAL_ARG_GT>(!(std::fabs(x) > kHyperbolicLimit), fail, routine, "|x|", " 708", "x", x)) return x;
  return x > 0.0 ? kHyperbolicLimit : -kHyperbolicLimit;
}

constexpr WorkerFailure kS01bafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, X .le. -1.0: X = ',1PE13.5,'.')"},
};

constexpr WorkerFailure kS07aafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, the argument X is too large: X =',1PE12.4,'.')"},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, the argument X is too close to a multiple of PI/2:'/'    X =',1PE12.4,'.')"},
};

}  // namespace

double S01BAF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS01bafFailures> frame("S01BAF", errbuf, errbuf_len);
  double result = 0.0;
  if (!(*x > -1.0)) {
    frame.fail_message<99999>(*x);
  } else {
    result = log1p_by_range(*x, kLog1pWorker);
  }
  frame.finish(ifail);
  return result;
}

double S07AAF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS07aafFailures> frame("S07AAF", errbuf, errbuf_len);
  double result = 0.0;
  const double xv = *x;
  if (std::fabs(xv) > 1e13) {
    frame.fail_message<99999>(xv);
  } else {
    // The quadrant count stays a double: within +-2^52 it is truncated
    // toward zero, beyond it is already an integer (and a NaN stays NaN).
    const double s = xv >= 0.0 ? 1.0 : -1.0;
    double n = xv * kTwoOverPi + 0.5 * s;
    if (std::fabs(n) <= 0x1p52) n = std::trunc(n);
    const double r = xv - n / kTwoOverPi;
    const bool odd = math::fmod(std::fabs(n), 2.0) == 1.0;
    if (odd && std::fabs(r) < kPoleTolerance * std::fabs(xv)) {
      frame.fail_message<99998>(xv);
      result = tan_pole_value(xv, r);
    } else {
      result = tan_reduced(r, odd);
    }
  }
  frame.finish(ifail);
  return result;
}

}  // namespace qel

using namespace qel;

double s01bac(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s01bac";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, -1.0, "-1.0")) return 0.0;
  const double result = log1p_by_range(x, kLog1pPublic);
  qel_report_success(kName, fail);
  return result;
}

double s07aac(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s07aac";
  qel_clear_record(fail);
  if (!qel_check<QE_REAL_ARG_GT>(!(std::fabs(x) > 1e10), fail, kName, "x", "fl1", "x", x)) return 0.0;
  if (std::isnan(x)) {
    // No quadrant count exists for NaN.
    qel_report_success(kName, fail);
    return x;
  }
  // Nearest integer to 2x/pi, halves away from zero; up to 6.4e9, so it is
  // held in 64 bits.
  const double s = x >= 0.0 ? 1.0 : -1.0;
  const std::int64_t n = static_cast<std::int64_t>(x * kTwoOverPi + 0.5 * s);
  const double r = x - static_cast<double>(n) * kPiOverTwo;
  const bool odd = (n % 2) != 0;
  if (odd && std::fabs(r) < kPoleTolerance * std::fabs(x)) {
    qel_report<QE_FUN_INF>(fail, kName);
    return tan_pole_value(x, r);
  }
  const double result = tan_reduced(r, odd);
  qel_report_success(kName, fail);
  return result;
}

double s10aac(double x) {
  const double a = std::fabs(x);
  if (a >= 18.5) return x > 0.0 ? 1.0 : -1.0;
  if (a > 1.0) {
    const double e = math::exp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
  }
  if (std::isnan(x)) return x;
  return x * qel_horner_high_first(kTanhP, 2.0 * x * x - 1.0);
}

double s10abc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s10abc";
  qel_clear_record(fail);
  double result;
  if (std::fabs(x) <= 1.0) {
    result = x * qel_horner_high_first(kSinhP, 2.0 * x * x - 1.0);
  } else if (std::isnan(x)) {
    result = x;
  } else {
    x = hyperbolic_argument(x, kName, fail);
    const double e = math::exp(x);
    result = (e - 1.0 / e) / 2.0;
  }
  qel_report_success(kName, fail);
  return result;
}

double s10acc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s10acc";
  qel_clear_record(fail);
  x = hyperbolic_argument(x, kName, fail);
  const double e = math::exp(x);
  const double result = (e + 1.0 / e) / 2.0;
  qel_report_success(kName, fail);
  return result;
}

double s11aac(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s11aac";
  qel_clear_record(fail);
  const double a = std::fabs(x);
  if (!qel_check<QE_REAL_ARG_GE>(!(a >= 1.0), fail, kName, "|x|", "1.0", "x", x)) return 0.0;
  double result;
  if (x * x > 0.5) {
    const double y = math::log((a + 1.0) / ((0.5 - a) + 0.5)) / 2.0;
    result = std::copysign(std::fabs(y), x);
  } else {
    result = x * qel_horner_high_first(kAtanhP, 4.0 * x * x - 1.0);
  }
  qel_report_success(kName, fail);
  return result;
}

double s11abc(double x) {
  const double a = std::fabs(x);
  if (a > 1e9) return std::copysign(math::log(a) + kLn2, x);
  if (x * x > 1.0) return std::copysign(math::log(a + std::sqrt(x * x + 1.0)), x);
  if (std::isnan(x)) return x;
  return x * qel_horner_high_first(kAsinhP, 2.0 * x * x - 1.0);
}

double s11acc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s11acc";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "x", x, 1.0, "1.0")) return 0.0;
  double result;
  if (x > 1e9) {
    result = math::log(x) + kLn2;
  } else if (x == 1.0) {
    result = 0.0;
  } else {
    // ln(x + sqrt(x^2 - 1)) written as ln(1 + t) with t = (x - 1) + sqrt((x - 1)(x + 1)):
    // x - 1 is exact, so no cancellation just above 1.
    const double xm1 = x - 1.0;
    result = math::log1p(xm1 + std::sqrt(xm1 * (x + 1.0)));
  }
  qel_report_success(kName, fail);
  return result;
}
