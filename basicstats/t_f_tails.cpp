// Student's t and F tail probabilities.  Few degrees of freedom go through
// the beta tails; many through Hill's Normal expansion for t (the beta tails
// again far out, where the expansion fails), the chi-square tails when one F
// degree of freedom is large, and the cube-root Normal approximation when
// both are.
#include <cfloat>
#include <cmath>
#include <limits>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

constexpr double kLargeDf = 1.0e5;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Hill's expansion is asymptotic in df, not in t: its relative error grows
// with l = ln(1 + t^2/df) and passes the beta route's tolerance (1e-5) at
// l = 2.50 for df = 20, falling to 2.02 at df = 1e4 (the formula below
// against the exact tail, in mpmath).  Beyond l = 2 the beta tails serve
// every df up to 2e6, the largest whose half the beta routine takes; above
// it the tail beyond l = 2 is below e^-1e6, 0 in double, as the expansion
// gives it.
constexpr double kExpansionLimit = 2.0;
constexpr double kBetaDfLimit = 2.0e6;

// Hill's expansion of the t tail for df >= 20 with z = (df - 1/2) l: the
// Normal deviate u whose upper tail is the probability beyond |t| in one
// tail.  Where l is below the smallest normal number (|t| below about
// 1e-154 sqrt(df)), sqrt(l) is |t|/sqrt(df) to full precision and is
// formed so: t^2 has underflowed.
double t_tail_deviate(double l, double t, double df) {
  const double a = df - 0.5;
  const double b = 48.0 * a * a;
  const double z = a * l;
  const double root_z = l >= DBL_MIN ? std::sqrt(z) : std::sqrt(a) * (std::fabs(t) / std::sqrt(df));
  return root_z * (1.0 + (z + 3.0 + (((-0.4 * z - 3.3) * z - 24.0) * z - 85.5) / (0.8 * z * z + 100.0 + b)) / b);
}

// The chosen t tail from the beta tails P and Q = 1 - P of df/(df + t^2)
// with shapes df/2 and 1/2.  Below |t| = 1 the beta routine would sum Q on
// 1 - x, which loses Q (and the confidence tail) as x rounds towards 1: Q
// is then the lower tail of t^2/(df + t^2) with the shapes exchanged, the
// same series on that complement formed directly; where that complement
// underflows, its leading term.
double t_tail_by_beta(Qel_TailKind tail, double t, double df) {
  double p = 0.0, q = 0.0, pdf = 0.0;
  QelErrorRecord local{};
  const double t2 = t * t;
  const double y = t2 / (df + t2);
  if (y < DBL_MIN) {
    // y = t^2/(df + t^2) below the smallest normal number (or 0): Q is its
    // leading term 2 sqrt(y) / B(1/2, df/2), sqrt(y) = |t|/sqrt(df), the
    // terms left out being y times smaller.
    QelErrorRecord lg{};
    const double log_beta = s14abc(0.5, &lg) + s14abc(df / 2.0, &lg) - s14abc(df / 2.0 + 0.5, &lg);
    q = 2.0 * (std::fabs(t) / std::sqrt(df)) * math::exp(-log_beta);
    p = 1.0 - q;
  } else if (t2 < 1.0) {
    g01eec(y, 0.5, df / 2.0, 1e-5, &q, &p, &pdf, &local);
  } else {
    g01eec(df / (df + t2), df / 2.0, 0.5, 1e-5, &p, &q, &pdf, &local);
  }
  const bool negative = t < 0.0;
  switch (tail) {
    case Qel_LowerTail: return negative ? p / 2.0 : (q + 1.0) / 2.0;
    case Qel_UpperTail: return negative ? (q + 1.0) / 2.0 : p / 2.0;
    case Qel_TwoTailSignif: return p;
    default: return q;
  }
}

// The two beta tails that an F tail reads, and whether the beta routine
// found them too close to 0 or 1.
struct BetaTail {
  double value, complement;
  bool close_to_tail;
};

// An F tail from the beta tails for df1 and df2 not large.  The lower tail
// is the lower beta tail of x = df1 f/(df1 f + df2) with shapes df1/2 and
// df2/2; the upper tail is the lower beta tail of its complement df2/(df2 +
// df1 f) with the shapes exchanged, formed without 1 - x, which loses the
// upper tail once x rounds near 1.  Where x rounds to 1 while its
// complement does not vanish (df2 near the smallest double), the lower tail
// is the upper beta tail of that complement, and likewise the upper tail
// where the complement rounds to 1 (df1 near the smallest double).  `beta(x, a, b)` is the
// flavour's beta routine at tolerance 5e-6, its lower tail as the value and
// its upper tail as the complement.
template <class Beta>
BetaTail f_tail_by_beta(bool lower, double f, double df1, double df2, Beta beta) {
  const double w = df1 * f;  // an infinite w (f infinite or large) is x = 1
  const double cx = qel_positive_quotient(df2, df2 + w);
  const double x = std::isinf(w) ? 1.0 : qel_positive_quotient(w, w + df2);
  if (!lower) {
    if (cx == 1.0 && x > 0.0) {
      const BetaTail below = beta(x, qel_half_shape(df1), qel_half_shape(df2));
      return {below.complement, below.value, below.close_to_tail};
    }
    return beta(cx, qel_half_shape(df2), qel_half_shape(df1));
  }
  if (x == 1.0 && cx > 0.0) {
    const BetaTail upper = beta(cx, qel_half_shape(df2), qel_half_shape(df1));
    return {upper.complement, upper.value, upper.close_to_tail};
  }
  return beta(x, qel_half_shape(df1), qel_half_shape(df2));
}

// The F lower or upper tail for both degrees of freedom above the large
// limit: Paulson's cube-root Normal approximation.
double f_tail_cube_root(bool lower, double f, double df1, double df2) {
  const double c1 = 2.0 / (9.0 * df1), c2 = 2.0 / (9.0 * df2);
  const double w = math::cbrt(f);
  double z = ((1.0 - c2) * w - 1.0 + c1) / std::sqrt(c2 * w * w + c1);
  if (!lower) z = -z;
  return s15abc(z);
}

bool is_lower(char c) { return c == 'L' || c == 'l'; }
bool is_upper(char c) { return c == 'U' || c == 'u'; }

constexpr ValueWorkerFailure kG01edfFailures[] = {
    {3, " ** On entry, DF1.le.0.0 or DF2.le.0.0: DF1 = %13.5e DF2 = %13.5e"},
    {2, " ** On entry, F.lt.0.0: F = %13.5e"},
    {1, " ** On entry TAIL is not valid: TAIL = %1.1s"},
    {4, " ** F is too far out into the tails for accurate calculation"},
};

}  // namespace

namespace byval {

double G01EDF(const char *tail, double f, double df1, double df2, int *ifail, int /*tail_len*/) {
  ValueWorkerFrame<kG01edfFailures> frame("G01EDF");
  double result = 0.0;
  if (!(df1 > 0.0 && df2 > 0.0)) {
    frame.fail_row<0>(df1, df2);
  } else if (!(f >= 0.0)) {
    frame.fail_row<1>(f);
  } else if (!is_lower(tail[0]) && !is_upper(tail[0])) {
    const char letter[2] = {tail[0], '\0'};
    frame.fail_row<2>(static_cast<const char *>(letter));
  } else {
    const bool lower = is_lower(tail[0]);
    if (df1 <= kLargeDf && df2 <= kLargeDf) {
      const BetaTail tail_value = f_tail_by_beta(lower, f, df1, df2, [](double x, double a, double b) {
        double p = 0.0, q = 0.0, pdf = 0.0;
        int inner = 1;
        G01EEF(x, a, b, 5e-6, &p, &q, &pdf, &inner);
        return BetaTail{p, q, inner == 4};
      });
      result = tail_value.value;
      if (tail_value.close_to_tail) frame.fail_row<3>();
    } else if (df1 <= kLargeDf) {
      int inner = 1;
      result = G01ECF(tail, df1 * f, df1, &inner);
    } else if (df2 <= kLargeDf) {
      int inner = 1;
      result = G01ECF(lower ? "U" : "L", df2 / f, df2, &inner);
    } else {
      result = f_tail_cube_root(lower, f, df1, df2);
    }
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace byval

}  // namespace qel

using namespace qel;

extern "C" double g01ebc(Qel_TailKind tail, double t, double df, QelErrorRecord *fail) {
  constexpr const char *kName = "g01ebc";
  if (!qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail, Qel_TwoTailSignif, Qel_TwoTailConfid}))
    return 0.0;
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "df", df, 1.0, "1.0")) return 0.0;
  double result;
  if (std::isnan(t)) {
    // The beta tails refuse a NaN argument: no probability to read.
    result = std::numeric_limits<double>::quiet_NaN();
  } else if (std::isinf(df)) {
    // The limit of infinitely many degrees of freedom, the Normal tail of
    // the same kind (the expansion below would form infinity times 0).
    QelErrorRecord local{};
    result = g01eac(tail, t, &local);
  } else {
    // Hill's expansion for df >= 20 up to its limit in l; the beta tails
    // below 20 degrees of freedom and beyond the limit.
    QelErrorRecord local{};
    const double l = df < 20.0 ? 0.0 : s01bac(t * t / df, &local);
    if (df < 20.0 || (!(l <= kExpansionLimit) && df <= kBetaDfLimit)) {
      result = t_tail_by_beta(tail, t, df);
    } else {
      const double u = std::isfinite(l) ? t_tail_deviate(l, t, df) : kInf;  // |t| infinite: the tail is 0
      const double f = s15abc(-u);
      switch (tail) {
        case Qel_LowerTail: result = t > 0.0 ? 1.0 - f : f; break;
        case Qel_UpperTail: result = t < 0.0 ? 1.0 - f : f; break;
        case Qel_TwoTailSignif: result = 2.0 * f; break;
        // 1 - 2 f as erf(u / sqrt 2), which keeps its digits for small t.
        default: result = s15aec(u * 0.7071067811865476); break;
      }
    }
  }
  qel_report_success(kName, fail);
  return result;
}

extern "C" double g01edc(Qel_TailKind tail, double f, double df1, double df2, QelErrorRecord *fail) {
  constexpr const char *kName = "g01edc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "df1", df1, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "df2", df2, 0.0, "0.0")) return 0.0;
  if (!qel_real_at_least(fail, kName, "f", f, 0.0, "0.0")) return 0.0;
  if (!qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail})) return 0.0;
  const bool lower = tail == Qel_LowerTail;
  double result;
  if (df1 <= kLargeDf && df2 <= kLargeDf) {
    const BetaTail tail_value = f_tail_by_beta(lower, f, df1, df2, [](double x, double a, double b) {
      double p = 0.0, q = 0.0, pdf = 0.0;
      QelErrorRecord beta_record{};
      g01eec(x, a, b, 5e-6, &p, &q, &pdf, &beta_record);
      return BetaTail{p, q, beta_record.code == QE_PROBAB_CLOSE_TO_TAIL};
    });
    result = tail_value.value;
    if (tail_value.close_to_tail) {
      qel_report<QE_PROBAB_CLOSE_TO_TAIL>(fail, kName);
      return result;
    }
  } else if (df1 <= kLargeDf) {
    ChiSquareTail outcome;
    result = qel_chi_square_tail(!lower, df1 * f, df1, &outcome);
  } else if (df2 <= kLargeDf) {
    ChiSquareTail outcome;
    result = qel_chi_square_tail(lower, df2 / f, df2, &outcome);
  } else {
    result = f_tail_cube_root(lower, f, df1, df2);
  }
  qel_report_success(kName, fail);
  return result;
}
