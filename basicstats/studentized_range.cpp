// The studentized range Q = W / s of ir standard Normal variables, v s^2
// an independent chi-square variable with v degrees of freedom: its
// distribution function and its deviate.
//
// P(Q <= q) = integral over s of f_v(s) integral over x of
//             ir phi(x) (Phi(x) - Phi(x - q s))^(ir - 1) dx ds,
// taken over ranges bounded by empirical formulas in v and by a density
// cut-off with the two-dimensional quadrature; for v > 2000 s is taken as 1
// and the single integral over the whole line remains.  The deviate steps
// from an approximation until it brackets the root and then runs the
// reverse-communication zero finder on the probability.
//
// Both worker flavours exist: the by-value one (machine constants of
// x02akc, by-value quadratures and zero finder, the platform's pow) and the
// by-reference one (the safe range, the by-reference services, powers by
// repeated squaring); the public routines go through the by-reference one.
#include <algorithm>
#include <cmath>

#include "basicstats/internal.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"
#include "support/quadrature/qel_quadrature.h"
#include "support/services.h"

namespace qel {
namespace {

// One absolute accuracy for all the work here: the quadratures' absolute tolerance, the zero
// finder's tolerance on q, and the bound on |P(q) - p| that ends the deviate's search early. For
// example, with p = 0.95 a bracket end whose probability is 0.949996 is returned at once.
constexpr double kAccuracy = 5e-6;
// ln(2 pi): q s phi(x) equals the cut-off where x^2 = -2 ln(cutoff / (q s)) - ln(2 pi), which is
// what the x limits below solve for.
constexpr double kLogTwoPi = 1.8378770664093456;

// The state every integrand and limit reads through the callbacks' data pointer: log_norm is the
// log of the constant of the density of s, cutoff is the level at which the x range ends, log_tiny
// is the log of the safe minimum (s weights below it count as 0), and irm1 = ir - 1 is the power.
struct RangeData {
  double q, ir, v, log_norm, cutoff, log_tiny;
  int irm1;
};

// x^n for n >= 1 by repeated squaring and multiplication.
double power_by_squaring(double x, int n) {
  // Example for n = 5 (binary 101): result = x and x becomes x^2; n = 2 squares x to x^4; n = 1
  // gives result = x * x^4 = x^5. For n = 0 the result is 1.
  double result = 1.0;
  while (n > 0) {
    if (n & 1) result *= x;
    x *= x;
    n >>= 1;
  }
  return result;
}

// The two worker flavours: each adds to its machine constants (the safe
// minimum is read) its Normal lower tail and density, integer powers and
// ln Gamma.
struct SrangeValueFlavour : ValueFlavour {
  static double lower_tail(double x) { return s15abc(x); }
  static double density(double x) { return qel_normal_density(x); }
  static double power(double x, int n) { return math::pow(x, n); }
  static double log_gamma(double x) {
    // The error record is local and never read, so a failure of ln Gamma does not reach the
    // caller.
    QelErrorRecord local{};
    return s14abc(x, &local);
  }
};

struct SrangeRefFlavour : RefFlavour {
  static double lower_tail(double x) {
    int inner = 0;
    return qel_normal_lower_tail_f(&x, &inner);
  }
  static double density(double x) { return qel_normal_density_f(&x); }
  static double power(double x, int n) { return power_by_squaring(x, n); }
  static double log_gamma(double x) {
    QelCodedError errbuf = {};
    // The buffer and *inner after the call are not read, so a failure of ln Gamma is dropped here
    // too.
    int inner = 1;
    return S14ABF(&x, errbuf, kCodedErrorLength, &inner);
  }
};

// The inner integrand with s fixed at 1, used when v > 2000: ir phi(x) (Phi(x) - Phi(x - q))^(ir -
// 1).
template <class F>
double range_integrand(double x, const RangeData &d) {
  return d.ir * F::density(x) * F::power(F::lower_tail(x) - F::lower_tail(x - d.q), d.irm1);
}

template <class F>
double lower_limit(double s, const RangeData &d) {
  // The negative x at which q s phi(x) falls to the cut-off, but not below -4. When t <= ln(2 pi),
  // q s phi(x) stays at or below the cut-off even at x = 0, and the limit is 0.
  const double t = -2.0 * math::log(d.cutoff / (d.q * s));
  return t > kLogTwoPi ? std::max(-std::sqrt(t - kLogTwoPi), -4.0) : 0.0;
}

template <class F>
double upper_limit(double s, const RangeData &d) {
  // The same distance, added on the other side of q s and capped at 7. Example: q s = 2 and t =
  // ln(2 pi) + 4 give 2 + 2 = 4.
  double u = d.q * s;
  const double t = -2.0 * math::log(d.cutoff / u);
  if (t > kLogTwoPi) u += std::sqrt(t - kLogTwoPi);
  return std::min(u, 7.0);
}

template <class F>
double srange_integrand(double x, double s, const RangeData &d) {
  // s = 0 returns early so that log(0) is never taken.
  if (s == 0.0) return 0.0;
  // c is the log of the density of s when v s^2 is chi-square with v degrees of freedom: (v - 1)
  // ln s - v s^2 / 2 plus the constant log_norm.
  const double c = (d.v - 1.0) * math::log(s) - d.v * s * s / 2.0 + d.log_norm;
  // A weight below the safe minimum counts as 0, which skips the underflowing exp and the Normal
  // tails.
  if (c <= d.log_tiny) return 0.0;
  return d.ir * F::density(x) * F::power(F::lower_tail(x) - F::lower_tail(x - d.q * s), d.irm1) * math::exp(c);
}

// The data of the double integral and its outer limits [ya, yb].
template <class F>
RangeData set_up(double q, double v, int ir, double *ya, double *yb) {
  // log_norm and cutoff start at 0 and are set at the end, because the cut-off needs yb.
  RangeData d{q, static_cast<double>(ir), v, 0.0, 0.0, math::log(F::safe()), ir - 1};
  // Empirical s limits in four bands of v. Example: v = 10 gives ya = 0.74 - exp(-0.422), about
  // 0.084, and yb = exp(-0.078) + 1.6, about 2.525. ya is then raised to at least 1.5 / q times
  // safe^(1 / (ir - 1)).
  if (v <= 5.0) {
    *ya = 0.0;
    *yb = math::exp(1.64 - 0.485 * v) + 2.61;
  } else if (v <= 25.0) {
    *ya = 0.74 - math::exp(-0.14 - 0.0282 * v);
    *yb = math::exp(0.7 - 0.0778 * v) + 1.6;
  } else if (v <= 200.0) {
    *ya = 0.74 - math::exp(-0.5 - 0.0147 * v);
    *yb = math::exp(-0.15 - 0.013 * v) + 1.25;
  } else {
    *ya = 0.94 - math::exp(-1.3 - 0.000922 * v);
    *yb = math::exp(-1.2 - 0.0015 * v) + 1.08;
  }
  *ya = std::max(*ya, math::pow(F::safe(), 1.0 / (ir - 1)) * 1.5 / q);
  // The log of v^(v/2) / (Gamma(v/2) 2^(v/2 - 1)), the constant of the density of s that c uses.
  d.log_norm = v / 2.0 * math::log(v) - F::log_gamma(v / 2.0) - (v / 2.0 - 1.0) * math::log(2.0);
  // The (ir - 1)th root, so that cutoff^(ir - 1) is 1e-7 times P(|Z| < yb q / 2).
  d.cutoff = math::pow((2.0 * F::lower_tail(*yb * q / 2.0) - 1.0) * 1e-7, 1.0 / (ir - 1));
  return d;
}

// ---- By-value quadrature callbacks ----

double value_range_integrand(double x, void *comm) {
  // The by-value quadratures pass the RangeData as an untyped pointer, and each callback casts it
  // back.
  return range_integrand<SrangeValueFlavour>(x, *static_cast<RangeData *>(comm));
}
double value_lower_limit(double s, void *comm) {
  return lower_limit<SrangeValueFlavour>(s, *static_cast<RangeData *>(comm));
}
double value_upper_limit(double s, void *comm) {
  return upper_limit<SrangeValueFlavour>(s, *static_cast<RangeData *>(comm));
}
double value_srange_integrand(double x, double s, void *comm) {
  return srange_integrand<SrangeValueFlavour>(x, s, *static_cast<RangeData *>(comm));
}

// ---- By-reference callbacks: x (and s) by reference, ir - 1 by
// reference, the data ----

double ref_range_integrand(const double *x, void * /*irm1*/, void *data) {
  // The by-reference quadrature passes the abscissa by address. The middle pointer gets irm1 but
  // is not read, because RangeData already holds it.
  return range_integrand<SrangeRefFlavour>(*x, *static_cast<RangeData *>(data));
}
double ref_lower_limit(const double *s, void * /*unread*/, void *data) {
  return lower_limit<SrangeRefFlavour>(*s, *static_cast<RangeData *>(data));
}
double ref_upper_limit(const double *s, void * /*unread*/, void *data) {
  return upper_limit<SrangeRefFlavour>(*s, *static_cast<RangeData *>(data));
}
double ref_srange_integrand(const double *x, const double *s, const int * /*irm1*/, RangeData *data) {
  return srange_integrand<SrangeRefFlavour>(*x, *s, *data);
}
// The evaluator that the two-dimensional quadrature gets for the integrand.
double call_integrand4(QuadUserFunction fn, const double *x, const double *s, void *u1, void *u2) {
  // This cast must name the exact type of ref_srange_integrand. Calling through a function pointer
  // of another type is undefined behaviour.
  return reinterpret_cast<double (*)(const double *, const double *, const int *, RangeData *)>(fn)(
      x, s, static_cast<const int *>(u1), static_cast<RangeData *>(u2));
}

// ---- Failures ----

constexpr const char *kAccuracyLines =
    "(' ** Warning - There is some doubt as to whether',/,4X,'full accuracy has been achieved.')";
// A single accuracy warning, used by both the probability and the deviate tables.
constexpr const char *kAccuracyText =
    "QE_ACCURACY:\n    Warning - There is some doubt as to whether\n    full accuracy has been achieved.";
constexpr const char *kVLines = "(' ** On entry, V .lt. 1.0: V = ',E13.5,'.')";
constexpr const char *kVText = "QE_REAL:\n    On entry, v = %s.\nConstraint: v >= 1.0.";
constexpr const char *kIrLines = "(' ** On entry, IR .lt. 2: IR = ',I16,'.')";
constexpr const char *kIrText = "QE_INT:\n    On entry, ir = %s.\nConstraint: ir >= 2.";

// The rows are picked by message number through fail_message. All three argument checks share
// ierror 1, and only the accuracy warning is 2.
constexpr WorkerFailure kG01emfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kVLines, .code = QE_REAL, .text = kVText},
    {.ierror = 1, .message = 99998, .lines = kIrLines, .code = QE_INT, .text = kIrText},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, Q .le. 0.0: Q = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, q = %s.\nConstraint: q > 0.0."},
    {.ierror = 2, .message = 99996, .lines = kAccuracyLines, .code = QE_ACCURACY, .text = kAccuracyText},
};

// ierror 1 is a bad argument, 2 is no bracket, 3 is accuracy in doubt.
constexpr WorkerFailure kG01fmfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kVLines, .code = QE_REAL, .text = kVText},
    {.ierror = 1, .message = 99998, .lines = kIrLines, .code = QE_INT, .text = kIrText},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, P .le. 0.0 or P .ge. 1.0: P = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, p <= 0.0 or p >= 1.0: p = %s."},
    {.ierror = 2,
     .message = 99996,
     .lines = "(' ** Unable to find initial estimate.')",
     .code = QE_INIT_ESTIMATE,
     .text = "QE_INIT_ESTIMATE:\n    Unable to find initial estimate."},
    {.ierror = 3, .message = 99995, .lines = kAccuracyLines, .code = QE_ACCURACY, .text = kAccuracyText},
};

// The by-value rows are picked by position through fail_row, so their order must match the indices
// the workers use: fail_row<3> is this table's accuracy warning.
constexpr ValueWorkerFailure kG01emfValueFailures[] = {
    {1, " ** On entry, V.lt.1.0 : V = %13.5e"},
    {1, " ** On entry, IR.lt.2 : IR = %16ld"},
    {1, " ** On entry, Q.le.0.0 : Q = %13.5e"},
    {2, " ** Warning - There is some doubt as to whether\n              full accuracy has been achieved. "},
};

// Here fail_row<3> is the missing bracket and fail_row<4> is the accuracy warning.
constexpr ValueWorkerFailure kG01fmfValueFailures[] = {
    {1, " ** On entry, V.lt.1.0 : V = %13.5e"},
    {1, " ** On entry, IR.lt.2 : IR = %16ld"},
    {1, " ** On entry, P.le.0.0  or  P.ge.1.0 : P = %13.5e"},
    {2, " ** Unable to find initial estimate"},
    {3, " ** Warning - There is some doubt as to whether\n              full accuracy has been achieved"},
};

// The probability for valid arguments; *accuracy_failed when a quadrature
// reported a failure.
double value_probability(double q, double v, int ir, bool *accuracy_failed) {
  double p = 0.0;
  // For v > 2000, s is taken as 1 and only the single integral over the whole line remains.
  if (v > 2000.0) {
    // set_up is skipped, so log_norm and cutoff stay 0; the single integrand reads neither.
    RangeData d{q, static_cast<double>(ir), v, 0.0, 0.0, math::log(x02akc()), ir - 1};
    QelQuadIntervals qp{};
    QelErrorRecord local{};
    double abserr = 0.0;
    // The 250 given here matches the 250 integers (liw) of the by-reference branch.
    d01smc(value_range_integrand, Qel_Infinite, 0.0, kAccuracy, 0.0, 1000 / 4, &p, &abserr, &qp, &d, &local);
    // Each non-null array the quadrature left in qp is handed to x04bdc and its pointer is
    // cleared.
    for (double **block : {&qp.left_ends, &qp.right_ends, &qp.interval_results, &qp.interval_errors}) {
      if (*block != nullptr) {
        void *b = *block;
        x04bdc(&b);
        *block = nullptr;
      }
    }
    *accuracy_failed = local.code != 0;
  } else {
    double ya = 0.0, yb = 0.0;
    RangeData d = set_up<SrangeValueFlavour>(q, v, ir, &ya, &yb);
    int npts = 0, inner = 1;
    byval::D01DAF(ya, yb, value_lower_limit, value_upper_limit, value_srange_integrand, kAccuracy, &p, &npts, &d,
                  &inner);
    *accuracy_failed = inner != 0;
  }
  // Keeps the result in [0, 1] whatever the quadrature's error.
  return std::clamp(p, 0.0, 1.0);
}

double ref_probability(double q, double v, int ir, bool *accuracy_failed) {
  double p = 0.0;
  int irm1 = ir - 1;
  if (v > 2000.0) {
    RangeData d{q, static_cast<double>(ir), v, 0.0, 0.0, math::log(qel_safe_range()), irm1};
    // Workspaces of 1000 doubles and 250 ints, with their sizes passed as lw and liw.
    double w[1000];
    int iw[250];
    const int lw = 1000, liw = 250, inf = 2;
    const double bound = 0.0, epsabs = kAccuracy, epsrel = 0.0;
    double abserr = 0.0;
    QelCodedError errbuf = {};
    int inner = 1;
    // irm1 goes in as the first user pointer, which ref_range_integrand ignores.
    D01AMF(qel_quad_user_function(ref_range_integrand), qel_call_integrand, &bound, &inf, &epsabs, &epsrel, &p,
           &abserr, w, &lw, iw, &liw, &irm1, &d, errbuf, kCodedErrorLength, &inner);
    *accuracy_failed = inner != 0;
  } else {
    double ya = 0.0, yb = 0.0;
    RangeData d = set_up<SrangeRefFlavour>(q, v, ir, &ya, &yb);
    const double absacc = kAccuracy;
    int npts = 0, inner = 1;
    QelCodedError errbuf = {};
    // Each callback is paired with the evaluator that calls it: qel_call_integrand for the two
    // limits and call_integrand4 for the three-argument integrand.
    D01DAF(&ya, &yb, qel_quad_user_function(ref_lower_limit), qel_call_integrand,
           qel_quad_user_function(ref_upper_limit), qel_call_integrand, qel_quad_user_function(ref_srange_integrand),
           call_integrand4, &absacc, &p, &npts, &irm1, &d, errbuf, kCodedErrorLength, &inner);
    *accuracy_failed = inner != 0;
  }
  return std::clamp(p, 0.0, 1.0);
}

// The step of the bracket search.
double bracket_step(double p, double v, int ir, double q0) {
  // For v <= 5 the step is q0 itself once q0 is above 1. Otherwise it grows with ir; for example p
  // = 0.3 and ir = 10 give 2.0.
  if (v <= 5.0) return q0 <= 1.0 ? 1.0 : q0;
  if (p > 0.6) return ir <= 5 ? 0.5 : 1.0;
  if (p > 0.4) return ir < 7 ? 1.0 : 2.0;
  if (ir <= 5) return 1.0;
  if (ir <= 13) return 2.0;
  if (ir <= 40) return 3.0;
  if (ir <= 100) return 4.0;
  return 5.0;
}

// The bracket [q0, q1] of the deviate with the probabilities there; z the
// Normal deviate of (p + 1)/2 (the two-tailed confidence deviate of p, with
// the workers' coefficients, formed without rounding 1 + p) and prob(q) the
// probability (failure value 1).
// Returns false after 100 steps without a bracket.
template <class Prob>
bool bracket(double p, double v, int ir, double z, Prob prob, double *q0, double *q1, double *p0, double *p1) {
  // A correction to z for fewer than 120 degrees of freedom. Example: z = 2 and v = 10 give 2 + 2
  // * 5 / 40 = 2.25.
  if (v < 120.0) z = z + z * (z * z + 1.0) / (4.0 * v);
  double d = 0.8843 - 0.2368 * z;
  if (v < 120.0) d = d - 1.214 / v + 1.208 * z / v;
  *q0 = z * (d * math::log(ir - 1.0) + 1.4142);
  *p0 = prob(*q0);
  // The step is fixed once, at the first estimate.
  const double h = bracket_step(p, v, ir, *q0);
  // The direction is set by the first comparison and holds: a search that starts below p keeps p0
  // < p until it stops, and one that starts above keeps p0 >= p.
  bool rising = false;
  for (int step = 0; step < 100; ++step) {
    if (*p0 >= p) {
      *q1 = *q0 - h;
    } else {
      *q1 = *q0 + h;
      rising = true;
    }
    *p1 = prob(*q1);
    // Stops once the probability crosses p. Example: p = 0.9, p0 = 0.8 at q0 = 3 and h = 1 give q1
    // = 4; if p1 = 0.93, the bracket is [3, 4]. A downward step to q <= 0 gets probability 0 from
    // G01EMF's argument check, which ends that search.
    if ((rising && *p1 >= p) || (!rising && *p1 < p)) return true;
    *q0 = *q1;
    *p0 = *p1;
  }
  // With no bracket after 100 steps, the caller reports that it could not find an initial
  // estimate.
  return false;
}

}  // namespace

// By-value bracket and by-reference bracket, as the deviate's workers use them.
bool qel_srange_bracket(double p, double v, int ir, double *q0, double *q1, double *p0, double *p1) {
  const double z = qel_normal_tail_deviate(NormalTail::kConfid, p, NormalTable::kWorker);
  return bracket(
      p, v, ir, z,
      [&](double q) {
        // *f starts at 1 and is not read afterwards, so whatever value G01EMF returns is used as
        // it stands.
        int f = 1;
        return byval::G01EMF(q, v, ir, &f);
      },
      q0, q1, p0, p1);
}

bool qel_srange_bracket_f(double p, double v, int ir, double *q0, double *q1, double *p0, double *p1) {
  const double z = qel_normal_tail_deviate(NormalTail::kConfid, p, NormalTable::kWorker);
  return bracket(
      p, v, ir, z,
      [&](double q) {
        QelCodedError errbuf = {};
        int f = 1;
        return G01EMF(&q, &v, &ir, errbuf, kCodedErrorLength, &f);
      },
      q0, q1, p0, p1);
}

// The checks run in the order v, ir, q, and only the first failure is recorded. The negated
// comparisons also catch NaN: v = NaN fails the first check.
double G01EMF(const double *q, const double *v, const int *ir, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01emfFailures> frame("G01EMF", errbuf, errbuf_len);
  double p = 0.0;
  if (!(*v >= 1.0)) {
    frame.fail_message<99999>(*v);
  } else if (*ir < 2) {
    frame.fail_message<99998>(*ir);
  } else if (!(*q > 0.0)) {
    frame.fail_message<99997>(*q);
  } else {
    bool accuracy_failed = false;
    // The probability is still returned with the accuracy warning.
    p = ref_probability(*q, *v, *ir, &accuracy_failed);
    if (accuracy_failed) frame.fail_message<99996>();
  }
  frame.finish(ifail);
  return p;
}

double G01FMF(const double *p, const double *v, const int *ir, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01fmfFailures> frame("G01FMF", errbuf, errbuf_len);
  double result = 0.0;
  if (!(*v >= 1.0)) {
    frame.fail_message<99999>(*v);
  } else if (*ir < 2) {
    frame.fail_message<99998>(*ir);
  } else if (!(*p > 0.0 && *p < 1.0)) {
    frame.fail_message<99997>(*p);
  } else {
    double q0 = 0.0, q1 = 0.0, p0 = 0.0, p1 = 0.0;
    // Both ends, and their probabilities, come from the by-reference G01EMF.
    if (!qel_srange_bracket_f(*p, *v, *ir, &q0, &q1, &p0, &p1)) {
      frame.fail_message<99996>();
    } else if (std::fabs(p0 - *p) <= kAccuracy) {
      result = q0;
    } else if (std::fabs(p1 - *p) <= kAccuracy) {
      result = q1;
    } else {
      // c is the zero finder's state, with c[0] set to p1 - p, the function value at y; the other
      // entries are 0.
      double x = q0, y = q1, fx = p0 - *p, c[17] = {p1 - *p};
      const double tolx = kAccuracy;
      const int ir0 = 0;
      int ind = -1, zero_fail = 1;
      bool last_failed = false;
      QelCodedError zero_errbuf = {};
      for (;;) {
        // Reverse communication: while ind comes back as 2, 3 or 4, the finder wants f at x,
        // computed here as P(x) - p. Any other ind ends the loop.
        C05AZF(&x, &y, &fx, &tolx, &ir0, c, &ind, zero_errbuf, kCodedErrorLength, &zero_fail);
        if (ind != 2 && ind != 3 && ind != 4) break;
        QelCodedError inner_errbuf = {};
        int inner = 1;
        fx = G01EMF(&x, v, ir, inner_errbuf, kCodedErrorLength, &inner) - *p;
        last_failed = inner != 0;
        // Stops as soon as |P(x) - p| is within the accuracy, and x is returned.
        if (std::fabs(fx) <= kAccuracy) break;
      }
      result = x;
      // Warns, but still returns x, when the last probability call failed or the finder ended with
      // ind 0 and code 5.
      if (last_failed || (ind == 0 && zero_fail == 5)) frame.fail_message<99995>();
    }
  }
  frame.finish(ifail);
  return result;
}

namespace byval {

// The same checks and order as the by-reference G01EMF, with the by-value probability. The entry
// value of *ifail goes to finish.
double G01EMF(double q, double v, int ir, int *ifail) {
  ValueWorkerFrame<kG01emfValueFailures> frame("G01EMF");
  double p = 0.0;
  if (!(v >= 1.0)) {
    frame.fail_row<0>(v);
  } else if (ir < 2) {
    frame.fail_row<1>(ir);
  } else if (!(q > 0.0)) {
    frame.fail_row<2>(q);
  } else {
    bool accuracy_failed = false;
    p = value_probability(q, v, ir, &accuracy_failed);
    if (accuracy_failed) frame.fail_row<3>();
  }
  *ifail = frame.finish(*ifail);
  return p;
}

// Mirrors the by-reference G01FMF, with the by-value bracket, zero finder and G01EMF.
double G01FMF(double p, double v, int ir, int *ifail) {
  ValueWorkerFrame<kG01fmfValueFailures> frame("G01FMF");
  double result = 0.0;
  if (!(v >= 1.0)) {
    frame.fail_row<0>(v);
  } else if (ir < 2) {
    frame.fail_row<1>(ir);
  } else if (!(p > 0.0 && p < 1.0)) {
    frame.fail_row<2>(p);
  } else {
    double q0 = 0.0, q1 = 0.0, p0 = 0.0, p1 = 0.0;
    if (!qel_srange_bracket(p, v, ir, &q0, &q1, &p0, &p1)) {
      frame.fail_row<3>();
    } else if (std::fabs(p0 - p) <= kAccuracy) {
      result = q0;
    } else if (std::fabs(p1 - p) <= kAccuracy) {
      result = q1;
    } else {
      double x = q0, y = q1, fx = p0 - p, c[17] = {p1 - p};
      int ind = -1, zero_fail = 1;
      bool last_failed = false;
      for (;;) {
        C05AZF(&x, &y, &fx, kAccuracy, 0, c, &ind, &zero_fail);
        if (ind != 2 && ind != 3 && ind != 4) break;
        int inner = 1;
        fx = G01EMF(x, v, ir, &inner) - p;
        last_failed = inner != 0;
        if (std::fabs(fx) <= kAccuracy) break;
      }
      result = x;
      if (last_failed || (ind == 0 && zero_fail == 5)) frame.fail_row<4>();
    }
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" double g01emc(double q, double v, int ir, QelErrorRecord *fail) {
  constexpr const char *kName = "g01emc";
  double p = 0.0;
  // The C interface runs the by-reference worker inside qel_public_routine, together with the
  // worker's failure table, and keeps the probability that the worker returns.
  qel_public_routine<kG01emfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    p = G01EMF(&q, &v, &ir, errbuf, kCodedErrorLength, ifail);
  });
  return p;
}

extern "C" double g01fmc(double p, double v, int ir, QelErrorRecord *fail) {
  constexpr const char *kName = "g01fmc";
  double q = 0.0;
  // As g01emc, for the deviate and its failure table.
  qel_public_routine<kG01fmfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    q = G01FMF(&p, &v, &ir, errbuf, kCodedErrorLength, ifail);
  });
  return q;
}
