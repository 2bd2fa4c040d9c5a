// Beta, chi-square and gamma tail probabilities: the beta tails by the
// series of algorithm AS 63 with Soper's reduction, the chi-square and
// gamma tails from the incomplete gamma ratios.
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"

namespace qel {
namespace {

constexpr std::int64_t kMaxSeriesTerms = 1000000;

// The sum of the series for the lower tail of Beta(pp, qq) at xx (cx = 1 -
// xx, s = pp + qq) to the relative tolerance tol; its stopping rules end it
// (the terms fall geometrically once ai passes qq), or the bound on its
// terms does (`capped`).  `accurate` is false where rounding ended it before
// the tolerance was met; where the bound ended it, `remainder` estimates
// the relative size of the terms left out (infinite where they do not yet
// fall).
struct SeriesSum {
  double sum;
  bool accurate, capped;
  double remainder;
};

SeriesSum beta_series(double xx, double cx, double pp, double qq, double s, double tol, double eps) {
  std::int64_t ns = static_cast<std::int64_t>(qq + cx * s);
  double rx = xx / cx;
  double term = 1.0, ai = 1.0, sum = 1.0, ps = s;
  double temp = qq - ai;
  if (ns == 0) rx = xx;
  double r = 0.0;
  for (std::int64_t k = 0;; ++k) {
    if (k == kMaxSeriesTerms) {
      const double ar = std::fabs(r);
      return {sum, false, true, ar < 1.0 ? std::fabs(term) * ar / ((1.0 - ar) * sum) : HUGE_VAL};
    }
    r = temp * rx / (pp + ai);
    term *= r;
    sum += term;
    if (term > 0.0) {
      if (term <= tol * (1.0 - r) * sum) break;
      if (tol * (1.0 - r) < eps && term <= eps * sum) return {sum, false, false, 0.0};
    } else if (term == 0.0) {
      break;
    } else {
      if (std::fabs(r) >= 1.0) break;
      const double bound = tol * sum * (1.0 - r + term);
      if (bound >= std::fabs(term)) break;
      if (std::fabs(bound) < eps && std::fabs(term) <= eps * sum) return {sum, false, false, 0.0};
    }
    ai += 1.0;
    --ns;
    if (ns >= 0) {
      temp = qq - ai;
      if (ns == 0) rx = xx;
    } else {
      temp = ps;
      ps += 1.0;
    }
  }
  return {sum, true, false, 0.0};
}

// ln of the tail's factor xx^pp cx^(qq-1) / B(pp, qq), without the 1/pp.
template <class S>
double beta_log_factor(double xx, double cx, double pp, double qq, double s) {
  if (pp > 10.0 && qq > 10.0) return math::log(xx) + S::log_density(xx, pp, qq);
  return pp * math::log(xx) + (qq - 1.0) * math::log(cx) - S::lngamma(pp) - S::lngamma(qq) + S::lngamma(s);
}

// ln Gamma(big + small) - ln Gamma(big) without the cancellation of the
// two logarithms (each near big ln big): with S(y) = ln Gamma(y + 1) -
// y ln y + y, it is small ln big + (big + small - 1) ln(1 + small/big) -
// small + S(big + small) - S(big).
double log_gamma_shift(double big, double small) {
  const double l = math::log1p(small / big);
  return small * math::log(big) + (big + small - 1.0) * l - small + qel_stirling_remainder_plain(big + small) -
         qel_stirling_remainder_plain(big);
}

// The log factor of the series of the other tail, for the fallback below:
// shapes pp, qq at xx with cx = 1 - xx, where x is the caller's point and
// `at_x` tells whether xx is x (else 1 - x).  ln(1 - x) comes from x
// itself, and the log beta function from the smaller shape's ln Gamma and
// the shift above: the complement of this tail magnifies its error.
// `size`: the sum of the magnitudes of its parts, whose rounding it carries.
struct LogFactor {
  double value, size;
};

template <class S>
LogFactor other_log_factor(double x, bool at_x, double pp, double qq) {
  if (pp > 10.0 && qq > 10.0) {
    const double xx = at_x ? x : 1.0 - x;
    const double lx = math::log(xx), ld = S::log_density(xx, pp, qq);
    return {lx + ld, std::fabs(lx) + std::fabs(ld)};
  }
  const double lx = math::log(x), l1x = math::log1p(-x);
  const double big = std::fmax(pp, qq), small = std::fmin(pp, qq);
  const double parts[4] = {pp * (at_x ? lx : l1x), (qq - 1.0) * (at_x ? l1x : lx), -S::lngamma(small),
                           log_gamma_shift(big, small)};
  return {parts[0] + parts[1] + parts[2] + parts[3],
          std::fabs(parts[0]) + std::fabs(parts[1]) + std::fabs(parts[2]) + std::fabs(parts[3])};
}

// p, q and the density of Beta(a, b) at x, for 0 <= x <= 1 and
// 0 < a, b <= 1e6.  The flavour `S` gives S::log_density(xx, pp, qq) =
// ln[xx^(pp-1) cx^(qq-1) / B(pp, qq)] and S::lngamma; every flavour reads
// the x02 constants here.
template <class S>
BetaTailsOutcome beta_tails(double x, double a, double b, double tol, double *p, double *q, double *pdf) {
  const double eps = x02ajc();
  if (!(tol >= 10.0 * eps && tol < 1.0)) tol = 10.0 * eps;
  const double lntiny = math::log(x02akc());
  if (x == 0.0 || x == 1.0) {
    *p = x;
    *q = 1.0 - x;
    *pdf = 0.0;
    return BetaTailsOutcome::kValue;
  }
  const double s = a + b;
  const bool swapped = a < s * x;
  const double xx = swapped ? 1.0 - x : x;
  const double cx = swapped ? x : 1.0 - x;
  const double pp = swapped ? b : a;
  const double qq = swapped ? a : b;

  const SeriesSum series = beta_series(xx, cx, pp, qq, s, tol, eps);
  BetaTailsOutcome outcome = series.accurate ? BetaTailsOutcome::kValue : BetaTailsOutcome::kNotAccurate;
  const double sum = series.sum;

  const double g = beta_log_factor<S>(xx, cx, pp, qq, s);
  // The tail is e^g sum / pp.  Where a tiny pp lifts it out of the
  // underflow of e^g (a shape near the smallest double), it is formed from
  // g - ln pp instead; otherwise an underflowing e^g puts the tail at 0.
  const double lntail = g - math::log(pp);
  if (g < lntiny && lntail < lntiny) {
    *p = swapped ? 1.0 : 0.0;
    *q = 1.0 - *p;
    *pdf = 0.0;
    return BetaTailsOutcome::kProbabilityLimit;
  }
  const bool lifted = g < lntiny;
  const double e = math::exp(g);
  double tail = std::fmin(std::fmax(lifted ? math::exp(lntail) * sum : e * sum / pp, 0.0), 1.0);
  *pdf = lifted ? math::exp(g - math::log(xx)) : e / xx;
  // Where the bound cut the series short (its ratio near 1: a small shape
  // with a large one and x a few times the mean), the series of the other
  // tail T may converge in a few dozen terms: it is run again with the
  // tolerance tol (1 - T)/T relative to the complement 1 - T.  That
  // complement replaces the cut tail where its error is the smaller: the
  // truncation, and the rounding of T's factor and sum (a few units in the
  // last place of each part of the exponent), both grown by T/(1 - T).  It
  // meets the tolerance (success) where that rounding alone stays within
  // tol; otherwise the warning stands, with the better value.
  if (series.capped) {
    const LogFactor lf = other_log_factor<S>(x, swapped, qq, pp);
    const double factor = math::exp(lf.value) / qq;
    const SeriesSum first = beta_series(cx, xx, qq, pp, s, tol, eps);
    const double other = factor * first.sum;
    if (!first.capped && other < 1.0) {
      const double growth = other / (1.0 - other);
      const double tighter = tol * std::fmin(1.0, 1.0 / growth);
      const SeriesSum second = tighter < tol ? beta_series(cx, xx, qq, pp, s, tighter, eps) : first;
      const double complement = 1.0 - factor * second.sum;
      const double rounding = eps * (4.0 + lf.size) * growth;
      if (!second.capped && complement > 0.0 && tighter * growth + rounding < series.remainder) {
        tail = complement;
        outcome = second.accurate && rounding <= tol ? BetaTailsOutcome::kValue : BetaTailsOutcome::kNotAccurate;
      }
    }
  }
  if (swapped) {
    *q = tail;
    *p = 1.0 - tail;
  } else {
    *p = tail;
    *q = 1.0 - tail;
  }
  return outcome;
}

// The public routine's flavour: the log density with its failure
// indicator, the public ln Gamma.
struct BetaTailsPublicFlavour : PublicFlavour {
  static double log_density(double xx, double pp, double qq) {
    double out = 0.0;
    int inner = 0;
    qel_log_beta_density(xx, pp, qq, &out, &inner);
    return out;
  }
  static double lngamma(double v) {
    QelErrorRecord local{};
    return s14abc(v, &local);
  }
};

// The by-value workers' flavour: the plain log density, the public ln Gamma.
struct BetaTailsValueFlavour : ValueFlavour {
  static double log_density(double xx, double pp, double qq) {
    double out = 0.0;
    qel_log_beta_density_plain(xx, pp, qq, &out);
    return out;
  }
  static double lngamma(double v) { return BetaTailsPublicFlavour::lngamma(v); }
};

// The by-reference workers' flavour.
struct BetaTailsRefFlavour : RefFlavour {
  static double log_density(double xx, double pp, double qq) {
    double out = 0.0;
    qel_log_beta_density_f(&xx, &pp, &qq, &out);
    return out;
  }
  static double lngamma(double v) {
    QelCodedError local = {};
    int inner = 0;
    return S14ABF(&v, local, kCodedErrorLength, &inner);
  }
};

constexpr WorkerFailure kG01eefFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry X .lt. 0.0 or X .gt. 1.0: X = ',E13.5,'.')"},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry A .le. 0.0 or B .le. 0.0:',/,4X,'A = ',E13.5,', B = ',E13.5,'.')"},
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry A or B is too large:',/,4X,'A = ',E13.5,', ','B = ',E13.5,'.')"},
    {.ierror = 3, .message = 99996, .lines = "(' ** Required accuracy not achieved.')"},
    {.ierror = 4, .message = 99995, .lines = "(' ** Probability too close to 0.0 or 1.0.')"},
};

constexpr ValueWorkerFailure kG01eefValueFailures[] = {
    {1, " ** On entry X.lt.0.0 or X.gt.1.0: X = %13.5e"},
    {2, " ** On entry A.le.0.0 or B.le.0.0: A = %13.5e B = %13.5e"},
    {2, " ** On entry A or B is too large: A = %13.5e B = %13.5e"},
    {3, " ** Required accuracy not achieved"},
    {4, " ** Probability too close to 0.0 or 1.0."},
};

using G01eef = TwinFrames<kG01eefFailures, kG01eefValueFailures>;

constexpr WorkerFailure kG01ecfFailures[] = {
    {.ierror = 2, .message = 99999, .lines = "(' ** On entry, X .lt. 0.0: X = ',1P,E13.5,'.')"},
    {.ierror = 3, .message = 99998, .lines = "(' ** On entry, DF .le. 0.0: DF = ',1P,E13.5,'.')"},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, TAIL is not valid: TAIL = ',A1,'.')"},
    {.ierror = 4, .message = 99996, .lines = "(' ** Full accuracy has not been achieved.')"},
};

// The checks and result of the beta tails worker, the same in both
// flavours; `S` is the flavour.
template <class S>
BetaTailsOutcome checked_beta_tails(double x, double a, double b, double tol, double *p, double *q, double *pdf) {
  if (!(x >= 0.0 && x <= 1.0)) return BetaTailsOutcome::kBadX;
  if (!(a > 0.0 && b > 0.0)) return BetaTailsOutcome::kBadShape;
  if (a > 1.0e6 || b > 1.0e6) return BetaTailsOutcome::kShapeTooLarge;
  return beta_tails<S>(x, a, b, tol, p, q, pdf);
}

// The beta tails worker in either flavour: its failure raised on `frame`,
// one of G01eef's twin frames.
template <class S, class Frame>
void beta_tails_worker(Frame &frame, double x, double a, double b, double tol, double *p, double *q, double *pdf) {
  switch (checked_beta_tails<S>(x, a, b, tol, p, q, pdf)) {
    case BetaTailsOutcome::kValue:
      break;
    case BetaTailsOutcome::kBadX:
      fail_row<0>(frame, x);
      break;
    case BetaTailsOutcome::kBadShape:
      fail_row<1>(frame, a, b);
      break;
    case BetaTailsOutcome::kShapeTooLarge:
      fail_row<2>(frame, a, b);
      break;
    case BetaTailsOutcome::kNotAccurate:
      fail_row<3>(frame);
      break;
    case BetaTailsOutcome::kProbabilityLimit:
      fail_row<4>(frame);
      break;
  }
}

bool is_lower(char c) { return c == 'L' || c == 'l'; }
bool is_tail_letter(char c) { return is_lower(c) || c == 'U' || c == 'u'; }

}  // namespace

void G01EEF(const double *x, const double *a, const double *b, const double *tol, double *p, double *q,
            double *pdf, char *errbuf, int errbuf_len, int *ifail) {
  G01eef::run_ref("G01EEF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    beta_tails_worker<BetaTailsRefFlavour>(frame, *x, *a, *b, *tol, p, q, pdf);
  });
}

double G01ECF(const char *tail, int tail_len, const double *x, const double *df, char *errbuf, int errbuf_len,
              int *ifail) {
  qel_check_char_length(tail_len, 1);
  RefWorkerFrame<kG01ecfFailures> frame("G01ECF", errbuf, errbuf_len);
  double result = 0.0;
  if (!(*x >= 0.0)) {
    frame.fail_message<99999>(*x);
  } else if (!(*df > 0.0)) {
    frame.fail_message<99998>(*df);
  } else if (!is_tail_letter(tail[0])) {
    frame.fail_message<99997>(tail[0]);
  } else {
    const double a = *df / 2.0, xx = *x / 2.0, tol = 5e-6;
    double pv = 0.0, qv = 0.0;
    int inner = 1;
    S14BAF(&a, &xx, &tol, &pv, &qv, errbuf, errbuf_len, &inner);
    result = is_lower(tail[0]) ? pv : qv;
    if (inner == 3) frame.fail_message<99996>();
  }
  frame.finish(ifail);
  return result;
}

BetaTailsOutcome qel_beta_tails_checked(double x, double a, double b, double tol, double *p, double *q, double *pdf) {
  return checked_beta_tails<BetaTailsValueFlavour>(x, a, b, tol, p, q, pdf);
}

namespace byval {

namespace {

constexpr ValueWorkerFailure kG01ecfFailures[] = {
    {1, " ** On entry, TAIL is not valid: TAIL = %1.1s"},
    {2, " ** On entry, X.lt.0.0: X = %13.5e"},
    {3, " ** On entry, DF.le.0.0: DF = %13.5e"},
};

}  // namespace

int G01EEF(double x, double a, double b, double tol, double *p, double *q, double *pdf, int *ifail) {
  G01eef::run_value("G01EEF", ifail, [&](auto &frame) {
    beta_tails_worker<BetaTailsValueFlavour>(frame, x, a, b, tol, p, q, pdf);
  });
  return *ifail;
}

double G01ECF(const char *tail, double x, double df, int *ifail, int /*tail_len*/) {
  ValueWorkerFrame<kG01ecfFailures> frame("G01ECF");
  double result = 0.0;
  if (!(x >= 0.0)) {
    frame.fail_row<1>(x);
  } else if (!(df > 0.0)) {
    frame.fail_row<2>(df);
  } else if (!is_tail_letter(tail[0])) {
    const char letter[2] = {tail[0], '\0'};
    frame.fail_row<0>(static_cast<const char *>(letter));
  } else {
    double pv = 0.0, qv = 0.0;
    QelErrorRecord local{};
    s14bac(df / 2.0, x / 2.0, 5e-6, &pv, &qv, &local);
    result = is_lower(tail[0]) ? pv : qv;
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace byval

double qel_chi_square_tail(bool upper, double x, double df, ChiSquareTail *outcome) {
  double pv = 0.0, qv = 0.0;
  QelErrorRecord local{};
  s14bac(df / 2.0, x / 2.0, 5e-6, &pv, &qv, &local);
  *outcome = local.code == QE_ALG_NOT_CONV ? ChiSquareTail::kNotConverged : ChiSquareTail::kDone;
  return upper ? qv : pv;
}

}  // namespace qel

using namespace qel;

extern "C" void g01eec(double x, double a, double b, double tol, double *p, double *q, double *pdf,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01eec";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{p, "p"}, {q, "q"}, {pdf, "pdf"}})) return;
  if (!qel_real_at_least(fail, kName, "x", x, 0.0, "0.0")) return;
  if (!qel_real_at_most(fail, kName, "x", x, 1.0, "1.0")) return;
  if (!qel_real_above(fail, kName, "a", a, 0.0, "0.0")) return;
  if (!qel_real_above(fail, kName, "b", b, 0.0, "0.0")) return;
  if (!qel_real_at_most(fail, kName, "a", a, 1.0e6, "1.0e6")) return;
  if (!qel_real_at_most(fail, kName, "b", b, 1.0e6, "1.0e6")) return;
  const BetaTailsOutcome outcome = beta_tails<BetaTailsPublicFlavour>(x, a, b, tol, p, q, pdf);
  if (outcome == BetaTailsOutcome::kProbabilityLimit) {
    qel_report<QE_PROBAB_CLOSE_TO_TAIL>(fail, kName);
    return;
  }
  if (outcome == BetaTailsOutcome::kNotAccurate) {
    qel_report<QE_RES_NOT_ACC>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

extern "C" double g01ecc(Qel_TailKind tail, double x, double df, QelErrorRecord *fail) {
  constexpr const char *kName = "g01ecc";
  if (!qel_real_at_least(fail, kName, "x", x, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "df", df, 0.0, "0.0")) return 0.0;
  if (!qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail})) return 0.0;
  qel_clear_record(fail);
  ChiSquareTail outcome = ChiSquareTail::kDone;
  const double result = qel_chi_square_tail(tail == Qel_UpperTail, x, df, &outcome);
  if (outcome == ChiSquareTail::kNotConverged) {
    qel_report<QE_ALG_NOT_CONV>(fail, kName, 600);
    return result;
  }
  qel_report_success(kName, fail);
  return result;
}

extern "C" double g01efc(Qel_TailKind tail, double g, double a, double b, QelErrorRecord *fail) {
  constexpr const char *kName = "g01efc";
  if (!qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail})) return 0.0;
  if (!qel_real_at_least(fail, kName, "g", g, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "a", a, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "b", b, 0.0, "0.0")) return 0.0;
  qel_clear_record(fail);
  double pv = 0.0, qv = 0.0;
  QelErrorRecord local{};
  s14bac(a, g / b, 0.0, &pv, &qv, &local);
  const double result = tail == Qel_LowerTail ? pv : qv;
  if (local.code == QE_ALG_NOT_CONV) {
    qel_report<QE_ALG_NOT_CONV>(fail, kName, 600);
    return result;
  }
  qel_report_success(kName, fail);
  return result;
}
