// The standard Normal distribution: tail probabilities, deviates and the
// density, for scripts and for the workers of other chapters.
#include <array>
#include <cfloat>
#include <cmath>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/polynomials.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"

namespace qel {
namespace {

constexpr double kRootHalf = 0.7071067811865476;  // 1/sqrt 2, correctly rounded
constexpr double kLn2 = 0.6931471805599453;

// Rational approximations of the inverse of the lower tail, coefficients of
// rising powers: A/B in the central region (in z = x^2), C/D in the
// intermediate region (in u = |q| - 0.3), E/F in the tails (in r).
struct DeviateCoefficients {
  std::array<double, 8> a, b;
  std::array<double, 6> c, d;
  std::array<double, 7> e, f;
};

constexpr DeviateCoefficients kPublicCoefficients = {
    {1.0, -41.63362762616374, 64.94128979404664, -36.89355386573687, 8.984374887949292, -0.8486205099916682,
     0.01799227452322391, 1.2434847784254828e-4},
    {1.0, -41.80029429283041, 71.84967217618504, -46.45534714071778, 13.57696314152835, -1.714887182301168,
     0.06929108687616727, 1.5e-9},
    {0.8416212335733377, -6.002063030711376, -0.4722617278101355, 68.25030402764662, -96.23966784668193,
     -10.47655255702662},
    {1.0, -11.37563668160269, 41.33878042998575, -43.59278882675467, -21.25589975172773, 25.0861060307781},
    {-3.012472607913056, 2.982419254309647, 22.70676420727861, 7.670763790822552, 0.5519186629029667,
     0.007985443046076538, 4.150184151574655e-6},
    {1.0, 1.239758125817922, -12.05350980555889, -12.023590582199258, -2.373035796200643, -0.11934402820315079,
     -0.001216250189896074}};

// The workers' copy: four coefficients one unit in the last place away
// (z^7 of A, u^4 of C, r^3 and r^5 of F).
constexpr DeviateCoefficients kWorkerCoefficients = [] {
  DeviateCoefficients c = kPublicCoefficients;
  c.a[7] = 1.243484778425483e-4;
  c.c[4] = -96.23966784668191;
  c.f[3] = -12.02359058219926;
  c.f[5] = -0.1193440282031508;
  return c;
}();

// |x| in the tail region from the logarithm of the smaller tail.
inline double tail_region(double log_tail, const DeviateCoefficients &k) {
  const double r = std::sqrt(-2.0 * log_tail);
  return r + qel_horner_low_first(k.e, r) / qel_horner_low_first(k.f, r);
}

// x with P(X <= x) = P for P = 0.5 + q, where `tail` = min(P, 1 - P) is
// the smaller tail: the callers form both from what they were given without
// rounding 1 + p or 1 - p where the answer depends on it (for P near 0 or 1
// the tail region reads only `tail`).  root_two_pi = sqrt(2 pi) of the
// table's pi.
inline double deviate_of_offset(double q, double tail, const DeviateCoefficients &k, double root_two_pi) {
  if (std::fabs(q) <= 0.3) {
    const double x = q * root_two_pi;
    const double z = x * x;
    return x * qel_horner_low_first(k.a, z) / qel_horner_low_first(k.b, z);
  }
  const double s = q > 0.0 ? 1.0 : -1.0;
  if (std::fabs(q) <= 0.42) {
    const double u = std::fabs(q) - 0.3;
    return s * qel_horner_low_first(k.c, u) / qel_horner_low_first(k.d, u);
  }
  return s * tail_region(math::log(tail), k);
}

// x with P(X <= x) = p, for 0 < p < 1 (1 - p is exact where it is read).
inline double normal_deviate(double p, const DeviateCoefficients &k, double root_two_pi) {
  return deviate_of_offset(p - 0.5, p < 0.5 ? p : 1.0 - p, k, root_two_pi);
}

// The deviate for a tail kind and 0 < p < 1: Q(p), -Q(p), -Q(p/2) and
// Q((1 + p)/2).  The last is formed as the point 0.5 + p/2 whose upper tail
// is (1 - p)/2, exact for p >= 1/2, so that neither a small p nor one near
// 1 is rounded away in 1 + p.  Below twice the smallest normal number p/2
// is rounded (to 0 for the smallest subnormal): -Q(p/2) is then read from
// ln p - ln 2.
inline double tail_deviate(NormalTail tail, double p, const DeviateCoefficients &k, double root_two_pi) {
  double q = p - 0.5, smaller = p < 0.5 ? p : 1.0 - p, sign = 1.0;
  switch (tail) {
    case NormalTail::kLower:
      break;
    case NormalTail::kUpper:
      sign = -1.0;
      break;
    case NormalTail::kSignif:
      if (p < 2.0 * DBL_MIN) return tail_region(math::log(p) - kLn2, k);
      smaller = p * 0.5;
      q = smaller - 0.5;
      sign = -1.0;
      break;
    default:
      q = p * 0.5;
      smaller = 0.5 - q;
      break;
  }
  return sign * deviate_of_offset(q, smaller, k, root_two_pi);
}

// sqrt(2 pi) of the public routines (2 pi held as the constant
// 6.283185307179586) and of the workers (twice the library's pi, of the
// worker's flavour).
const double kPublicRootTwoPi = std::sqrt(6.283185307179586);
double ref_root_two_pi() { return std::sqrt(2.0 * qel_pi_f(nullptr)); }
double value_root_two_pi() { return std::sqrt(2.0 * qel_pi(0.0, 0.0)); }

NormalTail tail_of_letter(char c) {
  switch (c) {
    case 'L':
    case 'l':
      return NormalTail::kLower;
    case 'U':
    case 'u':
      return NormalTail::kUpper;
    case 'S':
    case 's':
      return NormalTail::kSignif;
    case 'C':
    case 'c':
      return NormalTail::kConfid;
    default:
      return NormalTail::kInvalid;
  }
}

NormalTail tail_of_kind(Qel_TailKind tail) {
  switch (tail) {
    case Qel_LowerTail:
      return NormalTail::kLower;
    case Qel_UpperTail:
      return NormalTail::kUpper;
    case Qel_TwoTailSignif:
      return NormalTail::kSignif;
    case Qel_TwoTailConfid:
      return NormalTail::kConfid;
    default:
      return NormalTail::kInvalid;
  }
}

// The tail probability from erfc and erf of one flavour.
template <class Erfc, class Erf>
double normal_tail(NormalTail tail, double x, Erfc erfc, Erf erf) {
  switch (tail) {
    case NormalTail::kLower:
      return 0.5 * erfc(-x * kRootHalf);
    case NormalTail::kUpper:
      return 0.5 * erfc(x * kRootHalf);
    case NormalTail::kSignif:
      return erfc(std::fabs(x) * kRootHalf);
    case NormalTail::kConfid:
      return erf(std::fabs(x) * kRootHalf);
    case NormalTail::kInvalid:
      break;
  }
  return 0.0;
}

double erfc_by_ref(double x) {
  int ifail = 0;
  return qel_erfc_f(&x, &ifail);
}

double erf_by_ref(double x) {
  int ifail = 0;
  return qel_erf_f(&x, &ifail);
}

constexpr WorkerFailure kG01eafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, TAIL is an invalid character: TAIL = ',A1,'.')"},
};

constexpr WorkerFailure kG01fafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, TAIL is an invalid character: TAIL = ',A1,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, P .le. 0.0 or P .ge. 1.0: P = ',E13.5,'.')"},
};

}  // namespace

double G01FAZ(const double *p, int *ifail) {
  const double pv = *p;
  if (!(pv > 0.0 && pv < 1.0)) {
    // Silent: the callers read only the failure number.
    *ifail = qel_silent_exit_f("G01FAZ", 1, *ifail);
    return 0.0;
  }
  *ifail = 0;
  return normal_deviate(pv, kWorkerCoefficients, ref_root_two_pi());
}

double G01EAF(const char *tail, int tail_len, const double *x, char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(tail_len, 1);
  RefWorkerFrame<kG01eafFailures> frame("G01EAF", errbuf, errbuf_len);
  const NormalTail t = tail_of_letter(tail[0]);
  double result = 0.0;
  if (t == NormalTail::kInvalid)
    frame.fail_message<99999>(tail[0]);
  else
    result = normal_tail(t, *x, erfc_by_ref, erf_by_ref);
  frame.finish(ifail);
  return result;
}

double G01FAF(const char *tail, int tail_len, const double *p, char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(tail_len, 1);
  RefWorkerFrame<kG01fafFailures> frame("G01FAF", errbuf, errbuf_len);
  const NormalTail t = tail_of_letter(tail[0]);
  const double pv = *p;
  double result = 0.0;
  if (t == NormalTail::kInvalid) {
    frame.fail_message<99999>(tail[0]);
  } else if (!(pv > 0.0 && pv < 1.0)) {
    frame.fail_message<99998>(pv);
  } else if (t != NormalTail::kSignif || pv * 0.5 > 0.0) {
    // (A p/2 that underflows to 0 has no deviate here: 0, as the inner
    // deviate's failure gives.)
    result = qel_normal_tail_deviate(t, pv, NormalTable::kWorker);
  }
  frame.finish(ifail);
  return result;
}

double qel_normal_tail_deviate(NormalTail tail, double p, NormalTable table) {
  if (table == NormalTable::kPublic) return tail_deviate(tail, p, kPublicCoefficients, kPublicRootTwoPi);
  return tail_deviate(tail, p, kWorkerCoefficients, ref_root_two_pi());
}

double qel_normal_deviate(double p) { return normal_deviate(p, kPublicCoefficients, kPublicRootTwoPi); }

double qel_normal_lower_tail_f(const double *x, int *ifail) {
  const double y = -0.7071067811865475 * *x;
  int inner = 0;
  const double r = 0.5 * qel_erfc_f(&y, &inner);
  *ifail = 0;
  return r;
}

double qel_normal_density(double x) {
  const double y = -x * x / 2.0;
  if (y <= math::log(x02akc())) return 0.0;
  return math::exp(y) * 0.3989422804014327;
}

double qel_normal_density_f(const double *x) {
  const double y = -*x * *x / 2.0;
  if (y <= math::log(qel_safe_range())) return 0.0;
  return math::exp(y) * 0.3989422804014327;
}

// The erf of s15aec, whose Chebyshev tables the special functions own.
double qel_erf_f(const double *x, int *ifail) {
  *ifail = 0;
  return s15aec(*x);
}

namespace byval {

namespace {

constexpr ValueWorkerFailure kG01fazFailures[] = {{1, nullptr}};
constexpr ValueWorkerFailure kG01eafFailures[] = {
    {1, " ** On entry, TAIL is an invalid character : TAIL = %1.1s"}};

}  // namespace

double G01FAZ(double p, int *ifail) {
  ValueWorkerFrame<kG01fazFailures> frame("G01FAZ");
  double result = 0.0;
  if (!(p > 0.0 && p < 1.0))
    frame.fail_row<0>();
  else
    result = normal_deviate(p, kWorkerCoefficients, value_root_two_pi());
  *ifail = frame.finish(*ifail);
  return result;
}

double G01EAF(const char *tail, double x, int *ifail, int /*tail_len*/) {
  ValueWorkerFrame<kG01eafFailures> frame("G01EAF");
  const NormalTail t = tail_of_letter(tail[0]);
  double result = 0.0;
  if (t == NormalTail::kInvalid) {
    const char letter[2] = {tail[0], '\0'};
    frame.fail_row<0>(static_cast<const char *>(letter));
  } else {
    result = normal_tail(t, x, s15adc, s15aec);
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace byval

}  // namespace qel

using namespace qel;

extern "C" double g01eac(Qel_TailKind tail, double x, QelErrorRecord *fail) {
  constexpr const char *kName = "g01eac";
  qel_clear_record(fail);
  const NormalTail t = tail_of_kind(tail);
  if (t == NormalTail::kInvalid) {
    qel_report<QE_BAD_PARAM>(fail, kName, "tail");
    return 0.0;
  }
  const double result = normal_tail(t, x, s15adc, s15aec);
  qel_report_success(kName, fail);
  return result;
}

extern "C" double g01cec(double p, QelErrorRecord *fail) {
  constexpr const char *kName = "g01cec";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  const double result = qel_normal_deviate(p);
  if (fail != nullptr) qel_report_success(kName, fail);
  return result;
}

// The deviate of the tail kind from the computation g01cec shares, without
// a record of its own around it.
extern "C" double g01fac(Qel_TailKind tail, double p, QelErrorRecord *fail) {
  constexpr const char *kName = "g01fac";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  const NormalTail t = tail_of_kind(tail);
  if (t == NormalTail::kInvalid) {
    qel_report<QE_BAD_PARAM>(fail, kName, "tail");
    return 0.0;
  }
  // The one tail whose probability can leave (0, 1): p/2 below the
  // smallest subnormal.
  if (t == NormalTail::kSignif && !(p * 0.5 > 0.0)) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return 0.0;
  }
  const double result = qel_normal_tail_deviate(t, p, NormalTable::kPublic);
  if (fail != nullptr) qel_report_success(kName, fail);
  return result;
}
