// Beta, Student t and F deviates.  The beta deviate starts from the
// approximation of algorithm AS 109 and takes damped Newton steps on the
// beta tail probability.  The t deviate has closed forms for 1 and 2
// degrees of freedom, Hill's inverse expansion from 3 on, and the beta
// deviate in between.  The F deviate takes the beta deviate, the
// chi-square deviate when one degree of freedom is large, or a Normal
// approximation when both are.
#include <cfloat>
#include <cmath>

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

constexpr int kMaxNewtonSteps = 100;
// Divisions of a Newton step by 3 before the step is given up: 3^-700 is
// below the smallest double, so a finite step has reached 0 long before.
constexpr int kMaxDampings = 700;
constexpr double kLargeDf = 1.0e5;

enum class BetaStatus { kOk, kNotAccurate, kNotConverged };

struct BetaDeviate {
  double value;
  BetaStatus status;
};

// The Newton step d e^l of the beta deviate, d = P - p and l = -ln of the
// density.  Far out with large shapes e^l overflows while d is tiny (or d
// is subnormal); the step is then formed from ln |d| + l, which stays in
// range wherever the step does.
double newton_step(double d, double l) {
  const double scale = math::exp(l);
  if (d == 0.0 || (std::isfinite(scale) && scale > 0.0 && std::fabs(d) >= DBL_MIN)) return d * scale;
  return std::copysign(math::exp(math::log(std::fabs(d)) + l), d);
}

// The beta deviate for 0 < p < 1 and 0 < a, b <= 1e6.  `S`, a flavour,
// supplies the machine precision, safe range, ln Gamma, the beta lower tail
// (false when the beta worker reported a failure) and the sign test of the
// Newton step.
template <class S>
BetaDeviate beta_deviate(double p, double a, double b, double tol) {
  const double eps = S::precision();
  const double se = std::sqrt(eps);
  const double tau = (tol > 10.0 * eps && tol < 1.0) ? tol : 10.0 * eps;
  const double lntiny = math::log(S::safe());
  const double lnbeta = S::lngamma(a) + S::lngamma(b) - S::lngamma(a + b);

  // sqrt(-ln p^2), formed as sqrt(-2 ln p): p^2 underflows below 1e-154.
  const double r = std::sqrt(-2.0 * math::log(p));
  double y = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
  double x;
  if (a > 1.0 && b > 1.0) {
    const double rr = (y * y - 3.0) / 6.0;
    const double s = 1.0 / (2.0 * a - 1.0);
    const double t = 1.0 / (2.0 * b - 1.0);
    const double h = 2.0 / (s + t);
    const double w = y * std::sqrt(h + rr) / h - (t - s) * (rr + 5.0 / 6.0 - 2.0 / (3.0 * h));
    x = a / (a + b * math::exp(2.0 * w));
  } else {
    const double t = 1.0 / (9.0 * b);
    const double c = 1.0 - t + y * std::sqrt(t);
    const double tt = 2.0 * b * c * c * c;
    if (tt > 0.0) {
      const double t2 = (4.0 * a + 2.0 * b - 2.0) / tt;
      if (t2 > 1.0) {
        x = 1.0 - 2.0 / (t2 + 1.0);
      } else {
        const double e = (math::log(p * a) + lnbeta) / a;
        x = e >= lntiny ? math::exp(e) : se;
      }
    } else {
      const double e = (lnbeta + math::log(b * (1.0 - p))) / b;
      if (e > 0.0)
        x = se;
      else
        x = e >= lntiny ? 1.0 - math::exp(e) : 1.0 - se;
    }
  }
  // The leading term of the lower tail, x^a / (a B(a, b)), inverted.  The
  // terms it leaves out, of the series x^a / (a B) sum_k a/(a + k)
  // (1 - b)_k x^k / k!, move the deviate by about |b - 1| x / (a + 1)
  // relative; where that is at most 1e-2 (and x <= 1/2) the leading term is
  // the deviate to within a per cent.  There the approximations above may
  // miss by orders of magnitude (a deviate of 1e-300, or a far tail with one
  // large shape, where the beta tail underflows at their start), and from
  // se, where the clamp puts a start below it, each Newton step shrinks x
  // by a constant factor only.  A leading term below the smallest normal
  // number gives no start: the clamp stands, and the iteration reports that
  // it did not converge.
  const double lead = math::exp((math::log(p) + math::log(a) + lnbeta) / a);
  const bool lead_start = lead >= S::safe() && lead <= 0.5 && std::fabs(b - 1.0) * lead <= 1e-2 * (a + 1.0);
  if (lead_start) x = lead;
  x = std::fmin(std::fmax(x, lead_start ? lead : se), 1.0 - se);

  double yprev = 0.0, prev = 1.0, sq = 1.0;
  bool warn = false;
  for (int k = 1; k <= kMaxNewtonSteps; ++k) {
    double pv = 0.0;
    if (!S::beta_lower(x, a, b, tau, &pv)) warn = true;
    y = newton_step(pv - p, lnbeta - (a - 1.0) * math::log(x) - (b - 1.0) * math::log1p(-x));
    if (S::sides_differ(y, yprev)) prev = sq;
    double g = 1.0;
    bool stepped = false;
    // A step that is no number (the density term overflowing) never
    // shrinks below prev: the bound ends its damping.
    for (int d = 0; d < kMaxDampings && !stepped; ++d, g /= 3.0) {
      const double adj = g * y;
      sq = std::fabs(adj);
      if (!(sq < prev)) continue;
      const double tx = x - adj;
      if (!(tx >= 0.0 && tx <= 1.0)) continue;
      if (prev <= tau * x || std::fabs(y) <= tau * x || tx == x)
        return {x, warn ? BetaStatus::kNotAccurate : BetaStatus::kOk};
      if (tx != 0.0 && tx != 1.0) {
        x = tx;
        yprev = y;
        stepped = true;
      }
    }
    if (!stepped) break;
  }
  return {x, BetaStatus::kNotConverged};
}

// y and yprev on different sides of zero, a zero counting as negative.
bool sides_differ_by_value(double y, double yprev) { return (y > 0.0) != (yprev > 0.0); }

// The beta deviate of a flavour as the t and F deviates call it: the value
// and whether the routine reported a failure.
struct FlavourDeviate {
  double value;
  bool failed;
};

// The public routine's flavour: the public ln Gamma, beta tail and beta
// deviate.
struct BetaPublicFlavour : PublicFlavour {
  static double lngamma(double v) {
    QelErrorRecord local{};
    return s14abc(v, &local);
  }
  static bool beta_lower(double x, double a, double b, double tol, double *p) {
    QelErrorRecord local{};
    double q = 0.0, pdf = 0.0;
    g01eec(x, a, b, tol, p, &q, &pdf, &local);
    return local.code == 0;
  }
  static bool sides_differ(double y, double yprev) { return sides_differ_by_value(y, yprev); }
  static FlavourDeviate deviate(double p, double a, double b, double tol) {
    QelErrorRecord local{};
    const double x = g01fec(p, a, b, tol, &local);
    return {x, local.code != 0};
  }
};

// The by-value workers' flavour: the public ln Gamma, the by-value beta
// tail.
struct BetaValueFlavour : ValueFlavour {
  static double lngamma(double v) { return BetaPublicFlavour::lngamma(v); }
  static bool beta_lower(double x, double a, double b, double tol, double *p) {
    int inner = 1;
    double q = 0.0, pdf = 0.0;
    return byval::G01EEF(x, a, b, tol, p, &q, &pdf, &inner) == 0;
  }
  static bool sides_differ(double y, double yprev) { return sides_differ_by_value(y, yprev); }
  static FlavourDeviate deviate(double p, double a, double b, double tol) {
    int inner = 1;
    const double x = byval::G01FEF(p, a, b, tol, &inner);
    return {x, inner != 0};
  }
};

// The by-reference workers' flavour, which decides the side by the sign
// bits.
struct BetaRefFlavour : RefFlavour {
  static double lngamma(double v) {
    QelCodedError local = {};
    int inner = 1;
    return S14ABF(&v, local, kCodedErrorLength, &inner);
  }
  static bool beta_lower(double x, double a, double b, double tol, double *p) {
    QelCodedError local = {};
    int inner = 1;
    double q = 0.0, pdf = 0.0;
    G01EEF(&x, &a, &b, &tol, p, &q, &pdf, local, kCodedErrorLength, &inner);
    return inner == 0;
  }
  static bool sides_differ(double y, double yprev) { return std::signbit(y) != std::signbit(yprev); }
  static FlavourDeviate deviate(double p, double a, double b, double tol) {
    QelCodedError local = {};
    int inner = 1;
    const double x = G01FEF(&p, &a, &b, &tol, local, kCodedErrorLength, &inner);
    return {x, inner != 0};
  }
};

// The beta deviate x of p with shapes a and b at tolerance 5e-6, together
// with 1 - x, for the t and F deviates, which read both.  The deviate's
// tolerance is relative to the value it returns, so the smaller of x and
// 1 - x is the one solved for: where x > 1/2 (p above the lower tail at
// 1/2), 1 - x is the deviate of 1 - p with the shapes exchanged.  1 - p is
// exact for p >= 1/2 and within 2^-54 otherwise; below 2^-54 / 5e-6 that
// rounding would pass the tolerance relative to p, and x is solved for
// instead.  `S` is one of the beta flavours.
struct BetaSplit {
  double x, complement;
  bool failed;
};

template <class S>
BetaSplit beta_deviate_split(double p, double a, double b) {
  constexpr double kTol = 5e-6;
  double below_half = 0.0;
  S::beta_lower(0.5, a, b, kTol, &below_half);
  if (p > below_half && (p >= 0.5 || 0x1p-54 <= kTol * p)) {
    const FlavourDeviate y = S::deviate(1.0 - p, b, a, kTol);
    return {1.0 - y.value, y.value, y.failed};
  }
  const FlavourDeviate x = S::deviate(p, a, b, kTol);
  return {x.value, 1.0 - x.value, x.failed};
}

// Hill's inverse of the t tail for df >= 3: the positive t whose upper tail
// is p1 (<= 0.5), read from p2 = 2 p1.  `c82` is the constant of the
// small-y formula, which the flavours hold to different digits;
// `normal_deviate()` the flavour's lower-tail Normal deviate of p1.
template <class NormalDeviate>
double t_expansion(double p2, double df, double pi, double c82, NormalDeviate normal_deviate) {
  const double a = 1.0 / (df - 0.5);
  const double b = 48.0 / (a * a);
  double c = ((20700.0 * a / b - 98.0) * a - 16.0) * a + 96.36;
  const double d = ((94.5 / (b + c) - 3.0) / b + 1.0) * std::sqrt(a * pi / 2.0) * df;
  // d p2 below the smallest normal number keeps few bits: the power is
  // then formed from the logarithms of its factors.
  const double dp = d * p2;
  double y = dp >= DBL_MIN ? math::pow(dp, 2.0 / df) : math::exp(2.0 / df * (math::log(d) + math::log(p2)));
  if (y > a + 0.05) {
    const double x = normal_deviate();
    const double x2 = x * x;
    if (df < 5.0) c += 0.3 * (df - 4.5) * (x + 0.6);
    c = (((0.5 * d * x - 5.0) * x - 7.0) * x - 2.0) * x + b + c;
    const double yy = (((((0.4 * x2 + 6.3) * x2 + 36.0) * x2 + 94.5) / c - x2 - 3.0) / b + 1.0) * x;
    y = a * yy * yy;
    y = y > 0.0002 ? math::exp(y) - 1.0 : y + 0.5 * y * y;
  } else {
    y = ((1.0 / (((df + 6.0) / (df * y) - 0.089 * d - c82) * (df + 2.0) * 3.0) + 0.5 / (df + 4.0)) * y - 1.0) *
            (df + 1.0) / (df + 2.0) +
        1.0 / y;
  }
  return std::sqrt(df * y);
}

// The F deviate for both degrees of freedom large.
double f_normal(double z, double df1, double df2) {
  return (z * std::sqrt(2.0 * (df1 + df2 - 2.0) / (df1 * (df2 - 4.0))) + 1.0) * df2 / (df2 - 2.0);
}

constexpr WorkerFailure kG01fefFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry P .lt. 0.0 or P .gt. 1.0: P = ',E13.5,'.')"},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry either A or B .le. 0.0:',/,4X,'A = ',E13.5,', B = ',E13.5,'.')"},
    {.ierror = 2,
     .message = 99996,
     .lines = "(' ** On entry A and/or B is too large: A = ',E13.5,' B',' = ',E13.5,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** The solution failed to converge.')"},
    {.ierror = 4, .message = 99995, .lines = "(' ** Requested accuracy not achieved.')"},
};

constexpr WorkerFailure kG01fbfFailures[] = {
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry TAIL is not valid: TAIL = ',A1,'.')"},
    {.ierror = 2, .message = 99999, .lines = "(' ** On entry, P .le. 0.0 or P .ge. 1.0: P = ',E13.5,'.')"},
    {.ierror = 3, .message = 99998, .lines = "(' ** On entry, DF .lt. 1.0: DF = ',E13.5,'.')"},
    {.ierror = 4,
     .message = 99997,
     .lines = "(' ** The solution is too close to 0 to be determined a','ccurately.')"},
    {.ierror = 5, .message = 99996, .lines = "(' ** Solution has failed to converge.')"},
};

constexpr ValueWorkerFailure kG01fefValueFailures[] = {
    {1, " ** On entry P.lt.0.0 .or. P.gt.1.0: P = %13.5e"},
    {2, " ** On entry either A or B .le. 0.0: A = %13.5e B = %13.5e"},
    {2, " ** On entry A and/or B is too large: A = %13.5e B = %13.5e"},
    {3, " ** The solution failed to converge."},
    {4, " ** Requested accuracy not achieved"},
};

constexpr ValueWorkerFailure kG01fbfValueFailures[] = {
    {1, " ** On entry TAIL is not valid: TAIL = %1.1s"},
    {2, " ** On entry, P.le.0.0 .or. P.ge.1.0: P = %13.5e"},
    {3, " ** On entry, DF.lt.1.0: DF = %13.5e"},
    {4, " ** The solution is too close to 0 to be determined accurately"},
    {5, " ** Solution has failed to converge"},
};

using G01fef = TwinFrames<kG01fefFailures, kG01fefValueFailures>;
using G01fbf = TwinFrames<kG01fbfFailures, kG01fbfValueFailures>;

// The probability p1 <= 1/2 beyond |t| in one tail, p2 = 2 p1 beyond |t|
// in both, and the sign of the t deviate, for the tail letter (L, U, S, C
// in either case) and p; false for another letter.  p1 comes from p itself
// where p is the smaller tail; 1 - p is formed only for p >= 1/2, where it
// is exact (and 0.5 - p/2 is exact there too), so an upper-tail or
// significance p of 1e-20 keeps all its digits.  A significance p is p2
// itself: p/2 is rounded below twice the smallest normal number (to 0 at
// the smallest subnormal), and the deviate is then read from p2.  The
// public routine's tail kinds map to the same letters.
struct TailPoint {
  double p1, p2;
  bool negative;
};

bool tail_point(char letter, double p, TailPoint *tp) {
  const double smaller = p < 0.5 ? p : 1.0 - p;
  switch (letter) {
    case 'C': case 'c': *tp = {0.5 - p / 2.0, 2.0 * (0.5 - p / 2.0), false}; return true;
    case 'S': case 's': *tp = {p / 2.0, p, false}; return true;
    case 'L': case 'l': *tp = {smaller, 2.0 * smaller, p < 0.5}; return true;
    case 'U': case 'u': *tp = {smaller, 2.0 * smaller, p > 0.5}; return true;
    default: return false;
  }
}

char tail_letter(Qel_TailKind tail) {
  switch (tail) {
    case Qel_LowerTail: return 'L';
    case Qel_UpperTail: return 'U';
    case Qel_TwoTailSignif: return 'S';
    case Qel_TwoTailConfid: return 'C';
    default: return '\0';
  }
}

enum class TStatus { kOk, kTangentFailed, kBetaFailed };

struct TDeviate {
  double t;
  TStatus status;
};

// The t deviate |t| whose one-tail probability is p1 (0 < p1 <= 1/2), with
// p2 = 2 p1 beyond |t| in both tails: the closed forms of 1 and 2 degrees
// of freedom, Hill's inverse expansion from 3 on, the beta deviate between.
// Each form reads p2 where it has 2 p1; p1 alone enters the Normal deviate
// and the tangent, which take it from p2 where p1 is p2/2 rounded.  `S`
// gives pi, the tangent (false when it fails), the Normal deviates and the
// beta flavour's tail and deviate; `c82` is the constant of the expansion's
// small-y formula, which the flavours hold to different digits.
template <class S>
TDeviate t_deviate(double p1, double p2, double df, double c82) {
  if (p1 == 0.5) return {0.0, TStatus::kOk};
  const bool rounded = 2.0 * p1 != p2;
  // The lower-tail Normal deviate of p1.
  const auto normal_deviate = [&] { return rounded ? -S::significance_deviate(p2) : S::normal_deviate(p1); };
  if (df == 2.0) {
    // sqrt(1/(2 p1 (1 - p1)) - 2), without its cancellation near p1 = 1/2.
    return {(1.0 - p2) / std::sqrt(p2 * (1.0 - p1)), TStatus::kOk};
  }
  // 1/tan(pi p1); where p1 is rounded, pi p1 is below 1e-300, and the
  // tangent is its argument: 2/(pi p2), beyond the largest double once p2
  // is below about 3.5e-309.
  if (df == 1.0 && rounded) return {(2.0 / S::pi()) / p2, TStatus::kOk};
  if (df == 1.0) {
    double tn = 0.0;
    if (!S::tangent(S::pi() * p1, &tn)) return {0.0, TStatus::kTangentFailed};
    return {1.0 / tn, TStatus::kOk};
  }
  // Infinitely many degrees of freedom: the limit, the Normal deviate (the
  // expansion would form infinity times 0).
  if (std::isinf(df)) return {-normal_deviate(), TStatus::kOk};
  if (df >= 3.0) return {t_expansion(p2, df, S::pi(), c82, normal_deviate), TStatus::kOk};
  // t = sqrt(df (1 - x) / x), x the beta deviate of 2 p1 with shapes df/2
  // and 1/2.  Where the leading term of that beta tail puts x below the
  // smallest normal number (p1 near 1e-300 for df near 1), x has no double
  // for the iteration to find, while t does: the terms the leading term
  // leaves out are of relative size x there, so t = sqrt(df / x) from ln x.
  const double a = df / 2.0;
  const double ln_x = (math::log(p2) + math::log(a) + S::lngamma(a) + S::lngamma(0.5) - S::lngamma(a + 0.5)) / a;
  if (ln_x < math::log(S::safe())) return {std::sqrt(df) * math::exp(-ln_x / 2.0), TStatus::kOk};
  const BetaSplit x = beta_deviate_split<S>(p2, df / 2.0, 0.5);
  return {std::sqrt(df * x.complement / x.x), x.failed ? TStatus::kBetaFailed : TStatus::kOk};
}

// The F deviate by the beta deviate x of p with shapes df1/2 and df2/2:
// df2 x / (df1 (1 - x)), 1 - x from the split; `failed` when the beta
// deviate reported a failure.
template <class S>
FlavourDeviate f_by_beta(double p, double df1, double df2) {
  const BetaSplit x = beta_deviate_split<S>(p, qel_half_shape(df1), qel_half_shape(df2));
  return {df2 * x.x / (df1 * x.complement), x.failed};
}

// The checks and result of the beta deviate worker, the same in both
// flavours; `S` is the flavour and `frame` one of G01fef's twin frames.
template <class S, class Frame>
double beta_deviate_worker(Frame &frame, double p, double a, double b, double tol) {
  double result = 0.0;
  if (!(p >= 0.0 && p <= 1.0)) {
    fail_row<0>(frame, p);
  } else if (!(a > 0.0 && b > 0.0)) {
    fail_row<1>(frame, a, b);
  } else if (a > 1.0e6 || b > 1.0e6) {
    fail_row<2>(frame, a, b);
  } else if (p == 0.0 || p == 1.0) {
    result = p;
  } else {
    const BetaDeviate d = beta_deviate<S>(p, a, b, tol);
    result = d.value;
    if (d.status == BetaStatus::kNotConverged) fail_row<3>(frame);
    if (d.status == BetaStatus::kNotAccurate) fail_row<4>(frame);
  }
  return result;
}

// The t deviate's flavours, one per routine style: pi, the tangent (false
// when it fails) and the Normal deviate of each, with the beta tail and
// deviate of the beta flavour they extend.
struct StudentTRefFlavour : BetaRefFlavour {
  static bool tangent(double x, double *t) {
    QelCodedError local = {};
    int inner = 1;
    *t = S07AAF(&x, local, kCodedErrorLength, &inner);
    return inner == 0;
  }
  static double normal_deviate(double v) {
    int inner = 1;
    return G01FAZ(&v, &inner);
  }
  static double significance_deviate(double p) {
    return qel_normal_tail_deviate(NormalTail::kSignif, p, NormalTable::kWorker);
  }
};

// The public tangent, shared by the public routine and the by-value
// workers.
bool public_tangent(double x, double *t) {
  QelErrorRecord local{};
  *t = s07aac(x, &local);
  return local.code == 0;
}

struct StudentTValueFlavour : BetaValueFlavour {
  static bool tangent(double x, double *t) { return public_tangent(x, t); }
  static double normal_deviate(double v) {
    int inner = 1;
    return byval::G01FAZ(v, &inner);
  }
  static double significance_deviate(double p) {
    return qel_normal_tail_deviate(NormalTail::kSignif, p, NormalTable::kWorker);
  }
};

struct StudentTPublicFlavour : BetaPublicFlavour {
  static bool tangent(double x, double *t) { return public_tangent(x, t); }
  // g01cec's value without its record: 0 where it would refuse v = 0.
  static double normal_deviate(double v) { return v > 0.0 ? qel_normal_deviate(v) : 0.0; }
  static double significance_deviate(double p) {
    return qel_normal_tail_deviate(NormalTail::kSignif, p, NormalTable::kPublic);
  }
};

// The checks and result of the t deviate worker, the same in both flavours
// (one of G01fbf's twin frames).
template <class S, class Frame>
double t_deviate_worker(Frame &frame, char letter, double p, double df) {
  TailPoint tp{};
  double t = 0.0;
  if (!(p > 0.0 && p < 1.0)) {
    fail_row<1>(frame, p);
  } else if (!(df >= 1.0)) {
    fail_row<2>(frame, df);
  } else if (!tail_point(letter, p, &tp)) {
    fail_row_letter<0>(frame, letter);
  } else {
    const TDeviate d = t_deviate<S>(tp.p1, tp.p2, df, 0.822);
    t = d.t;
    if (d.status == TStatus::kTangentFailed) fail_row<3>(frame);
    if (d.status == TStatus::kBetaFailed) fail_row<4>(frame);
  }
  return tp.negative ? -t : t;
}

}  // namespace

double G01FEF(const double *p, const double *a, const double *b, const double *tol, char *errbuf, int errbuf_len,
              int *ifail) {
  return G01fef::run_ref("G01FEF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    return beta_deviate_worker<BetaRefFlavour>(frame, *p, *a, *b, *tol);
  });
}

double G01FBF(const char *tail, int tail_len, const double *p, const double *df, char *errbuf, int errbuf_len,
              int *ifail) {
  qel_check_char_length(tail_len, 1);
  return G01fbf::run_ref("G01FBF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    return t_deviate_worker<StudentTRefFlavour>(frame, tail[0], *p, *df);
  });
}

namespace byval {

namespace {

constexpr ValueWorkerFailure kG01fdfFailures[] = {
    {1, " ** On entry, either P.lt.0.0 .or. P.ge.1.0: P = %13.5e"},
    {2, " ** On entry, DF1.le.0.0 .or. DF2.le.0.0:\n   DF1 = %13.5e DF2 = %13.5e"},
    {3, " ** The solution has failed to converge."},
    {4, " ** On entry P is too close to 0 or 1"},
};

}  // namespace

double G01FEF(double p, double a, double b, double tol, int *ifail) {
  return G01fef::run_value("G01FEF", ifail, [&](auto &frame) {
    return beta_deviate_worker<BetaValueFlavour>(frame, p, a, b, tol);
  });
}

double G01FBF(const char *tail, double p, double df, int *ifail, int /*tail_len*/) {
  return G01fbf::run_value("G01FBF", ifail, [&](auto &frame) {
    return t_deviate_worker<StudentTValueFlavour>(frame, tail[0], p, df);
  });
}

double G01FDF(double p, double df1, double df2, int *ifail) {
  ValueWorkerFrame<kG01fdfFailures> frame("G01FDF");
  double result = 0.0;
  if (!(p >= 0.0 && p < 1.0)) {
    frame.fail_row<0>(p);
  } else if (!(df1 > 0.0 && df2 > 0.0)) {
    frame.fail_row<1>(df1, df2);
  } else if (p > 0.0) {
    const bool large1 = df1 > kLargeDf, large2 = df2 > kLargeDf;
    int inner = 1;
    if (large1 && large2) {
      result = f_normal(G01FAZ(p, &inner), df1, df2);
    } else if (large1 || large2) {
      // The chi-square deviate of the small degrees of freedom (of the upper
      // tail p itself when df1 is large, never of a rounded 1 - p); one that
      // failed in its incomplete gamma step is 0 and gives no quotient.
      GammaStatus status = GammaStatus::kOk;
      const double c = large2 ? chi_square_deviate(p, df1, &status) : chi_square_upper_deviate(p, df2, &status);
      switch (status) {
        case GammaStatus::kCloseToTail:
          frame.fail_row<3>();
          break;
        case GammaStatus::kGammaFailed:
          frame.fail_row<2>();
          break;
        case GammaStatus::kNotConverged:
          result = large2 ? c / df1 : df2 / c;
          frame.fail_row<2>();
          break;
        case GammaStatus::kOk:
          result = large2 ? c / df1 : df2 / c;
          break;
      }
    } else {
      const FlavourDeviate f = f_by_beta<BetaValueFlavour>(p, df1, df2);
      result = f.value;
      if (f.failed) frame.fail_row<2>();
    }
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace byval

}  // namespace qel

using namespace qel;

extern "C" double g01fec(double p, double a, double b, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g01fec";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_at_most(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  if (!qel_real_above(fail, kName, "a", a, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "b", b, 0.0, "0.0")) return 0.0;
  if (!qel_real_at_most(fail, kName, "a", a, 1.0e6, "1.0e6")) return 0.0;
  if (!qel_real_at_most(fail, kName, "b", b, 1.0e6, "1.0e6")) return 0.0;
  if (p == 0.0 || p == 1.0) {
    qel_report_success(kName, fail);
    return p;
  }
  const BetaDeviate d = beta_deviate<BetaPublicFlavour>(p, a, b, tol);
  if (d.status == BetaStatus::kNotConverged) {
    qel_report<QE_SOL_NOT_CONV>(fail, kName);
    return d.value;
  }
  if (d.status == BetaStatus::kNotAccurate) {
    qel_report<QE_RES_NOT_ACC>(fail, kName);
    return d.value;
  }
  qel_report_success(kName, fail);
  return d.value;
}

extern "C" double g01fbc(Qel_TailKind tail, double p, double df, QelErrorRecord *fail) {
  constexpr const char *kName = "g01fbc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  if (!qel_real_at_least(fail, kName, "df", df, 1.0, "1.0")) return 0.0;
  TailPoint tp{};
  if (!tail_point(tail_letter(tail), p, &tp)) {
    qel_report<QE_BAD_PARAM>(fail, kName, "tail");
    return 0.0;
  }
  const TDeviate d = t_deviate<StudentTPublicFlavour>(tp.p1, tp.p2, df, 0.82);
  if (d.status == TStatus::kTangentFailed) {
    qel_report<QE_SOL_CLOSE_TO_ZERO>(fail, kName);
    return 0.0;
  }
  // A beta deviate that did not converge is reported; its t is returned.
  if (d.status == TStatus::kBetaFailed) qel_report<QE_SOL_NOT_CONV>(fail, kName);
  qel_report_success(kName, fail);
  return tp.negative ? -d.t : d.t;
}

extern "C" double g01fdc(double p, double df1, double df2, QelErrorRecord *fail) {
  constexpr const char *kName = "g01fdc";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  if (!qel_real_above(fail, kName, "df1", df1, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "df2", df2, 0.0, "0.0")) return 0.0;
  double result = 0.0;
  if (p > 0.0) {
    const bool large1 = df1 > kLargeDf, large2 = df2 > kLargeDf;
    if (large1 && large2) {
      result = f_normal(qel_normal_deviate(p), df1, df2);
    } else if (large1 || large2) {
      // The chi-square deviate of the small degrees of freedom: of the upper
      // tail p itself when df1 is large, never of a rounded 1 - p.
      GammaStatus outcome = GammaStatus::kOk;
      const double c =
          large2 ? qel_chi_square_deviate(p, df1, &outcome) : qel_chi_square_upper_deviate(p, df2, &outcome);
      if (outcome == GammaStatus::kCloseToTail) {
        qel_report<QE_PROBAB_CLOSE_TO_TAIL>(fail, kName);
        return 0.0;
      }
      // A chi-square deviate that failed in its incomplete gamma step is 0
      // and gives no quotient.
      if (outcome == GammaStatus::kGammaFailed) {
        qel_report<QE_GAM_NOT_CONV>(fail, kName);
        return 0.0;
      }
      result = large2 ? c / df1 : df2 / c;
    } else {
      const FlavourDeviate f = f_by_beta<BetaPublicFlavour>(p, df1, df2);
      result = f.value;
      if (f.failed) {
        qel_report<QE_SOL_NOT_CONV>(fail, kName);
        return result;
      }
    }
  }
  qel_report_success(kName, fail);
  return result;
}
