// Binomial, negative binomial and Poisson variates on the seeded generators,
// directly or through a reference vector.  Each distribution is tabulated
// over about 14.3 standard deviations around its mean (plus a constant):
// the probability at the mode comes from Stirling's series and the others
// from the ratios of successive probabilities.
#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/discrete_checks.h"
#include "random/discrete_walk.h"
#include "random/internal.h"

namespace qel {

namespace {

// Shared format for the failure raised when mode 1 finds a key in r that differs from the
// arguments. Both the binomial and negative binomial tables use it, under ierror 6 and 7
// respectively. It takes four values in order: the stored p, the current p, the stored m and the
// current m, which is the order the workers pass them.
constexpr const char *kChangedLines =
    "(' ** P or M is not the same as when R was set up in a ','previous call',/,'  previous value of P = ',E15.7,"
    "' P = ',E15.7,/,'  previous value of M = ',I12,' M = ',I12,'.')";
// Text form of the same failure, with four %s slots in the same order as the format above.
constexpr const char *kChangedText =
    "QE_PREV_CALL:\n    p or m is not the same as when r was set up in a previous call.\nPrevious value of p = %s, "
    "p = %s.\nPrevious value of m = %s, m = %s.";

// Failure rows for the binomial worker. Each row pairs the message number that G05MJF names in
// fail_message<...> with an ierror value, and the ierror values do not follow row order (2 comes
// after 6). Here p may equal 0 or 1.
constexpr WorkerFailure kG05mjfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, P .lt. 0.0 or P .gt. 1.0: P = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, p < 0.0 or p > 1.0: p = %s."},
    qel_m_negative_row(4, 99996),
    qel_mode_beyond_three_row(5, 99995),
    {.ierror = 6, .message = 99994, .lines = kChangedLines, .code = QE_PREV_CALL, .text = kChangedText},
    qel_short_vector_row(2, 99998),
    qel_corrupt_vector_row(7, 99993),
};

// Failure rows for the negative binomial worker. Here p must be below 1 because q = 1 - p divides
// the mean. Two ierror values cover different overflows: 6 means the reference vector length would
// pass the int range, and 9 means the variates themselves would.
constexpr WorkerFailure kG05mcfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, P .lt. 0.0 or P .ge. 1.0: P = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, p < 0.0 or p >= 1.0: p = %s."},
    qel_m_negative_row(4, 99996),
    qel_mode_beyond_three_row(5, 99995),
    {.ierror = 7, .message = 99994, .lines = kChangedLines, .code = QE_PREV_CALL, .text = kChangedText},
    {.ierror = 6,
     .message = 99993,
     .lines = "(' ** P and M are such that the reference vector length',' would exceed ',/,' integer range. We "
              "recommend setting ','MODE = 3.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    p and m are such that the reference vector length would exceed\ninteger "
             "range. We recommend setting mode = 3."},
    qel_short_vector_row(2, 99998),
    qel_corrupt_vector_row(8, 99992),
    // The values themselves would pass the int range.
    {.ierror = 9,
     .message = 99991,
     .lines = "(' ** P and M are such that the variates would exceed',/,' integer range.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    p and m are such that the variates would exceed\ninteger range."},
};

// Failure rows for the Poisson worker. The changed-key message shows lambda only, since the
// Poisson key has no count. The row for ierror 4 gives only the line format and no code or text.
constexpr WorkerFailure kG05mkfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, LAMBDA .lt. 0.0: LAMBDA = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, lambda = %s.\nConstraint: lambda >= 0.0."},
    {.ierror = 4, .message = 99996, .lines = kModeBeyondThreeLines},
    {.ierror = 6,
     .message = 99995,
     .lines = "(' ** LAMBDA has changed since R was set up in a previ','ous call',/,'  previous value of LAMBDA = ',"
              "E15.7,' LAMBD','A = ',E15.7,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    lambda has changed since r was set up in a previous call.\nPrevious value of lambda "
             "= %s, lambda = %s."},
    {.ierror = 5,
     .message = 99994,
     .lines = "(' ** LAMBDA is so large that the reference vector length',' would exceed',/,' integer range. We "
              "recommend setting ','MODE = 3. LAMBDA = ',E15.7,'.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    lambda is so large that the reference vector length would exceed\ninteger "
             "range. We recommend setting mode = 3. lambda = %s."},
    qel_short_vector_row(2, 99998),
    // The values themselves would pass the int range.
    {.ierror = 7,
     .message = 99993,
     .lines = "(' ** LAMBDA is so large that the variates would exceed',/,' integer range. LAMBDA = ',E15.7,'.')",
     .code = QE_DIM_INFEASIBLE,
     .text = "QE_DIM_INFEASIBLE:\n    lambda is so large that the variates would exceed\ninteger range. lambda = "
             "%s."},
    qel_corrupt_vector_row(8, 99992),
};

// Binomial, m trials with probability p.
struct Binomial {
  // Number of trials; the support is 0..m.
  std::int64_t m;
  double p, q;  // q = 1 - p
  // lo..hi is the inclusive range of k that is tabulated or walked. k0 is the truncated mean,
  // where the walk starts when start is Mode.
  std::int64_t lo, hi, k0;
  WalkStart start;

  // Window: mu ± 7.15 sd with sd = sqrt(m p q), plus a margin of 8.5 at the top. When p > 0.5, t
  // becomes mu + s + 1 and d becomes mu - s - 7.5, so most of the margin moves to the lower end.
  // Example: m = 100, p = 0.3 gives mu = 30 and s = 32.77, so t = 71.27 and d = -2.77. That yields
  // lo = 0, hi = 71, k0 = 30 and start = Bottom.
  Binomial(std::int64_t m_, double p_) : m(m_), p(p_), q(1.0 - p_) {
    const double mu = static_cast<double>(m) * p;
    const double s = 7.15 * std::sqrt(mu * q);
    double t = mu + s + 8.5, d = mu - s;
    if (p > 0.5) {
      t = t + 1.0 - 8.5;
      d = d + 1.0 - 8.5;
    }
    // Clamp to the support: lo is at least 0 and hi at most m.
    lo = std::max<std::int64_t>(qel_walk_trunc64(d), 0);
    hi = std::min<std::int64_t>(qel_walk_trunc64(std::min(t, static_cast<double>(m))), m);
    k0 = qel_walk_trunc64(mu);
    // Top is chosen where P(m) = p^m is the start value, Bottom where P(0) = q^m is. Otherwise the
    // walk starts from the mode, whose probability needs the Stirling form in first().
    if (p > 0.5 && hi == m) {
      start = WalkStart::Top;
    } else if (p <= 0.5 && lo == 0) {
      start = WalkStart::Bottom;
    } else {
      start = WalkStart::Mode;
    }
  }
  // Probability at the start index. For Mode this is C(m, k0) p^k0 q^(m-k0) written as (m q / (m -
  // k0))^(m - k0) · (m p / k0)^k0 · sqrt(m / (2π k0 (m - k0))). It is multiplied by the
  // exponential of the Stirling corrections for m, k0 and m - k0. The powers are taken in long
  // double.
  long double first() const {
    if (start == WalkStart::Bottom) return qel_walk_power(q, m);
    if (start == WalkStart::Top) return qel_walk_power(p, m);
    const double md = static_cast<double>(m), kd = static_cast<double>(k0), rd = md - kd;
    return qel_walk_power(static_cast<long double>(md) * q / rd, m - k0) *
           qel_walk_power(static_cast<long double>(md) * p / kd, k0) *
           std::sqrt(static_cast<long double>(md) / (kd * rd * kWalkTwoPi)) *
           qel_exp_series(qel_stirling3(md) - qel_stirling4(kd) - qel_stirling4(rd), 5);
  }
  // Ratio of successive probabilities: P(k) = P(k-1) (m - k + 1) p / (k q). Example: m = 10, p =
  // 0.5 turns P(0) = 1/1024 into P(1) = 10/1024.
  long double up(long double prev, std::int64_t k) const {
    return prev * static_cast<long double>(m + 1 - k) * p / (static_cast<long double>(q) * k);
  }
  // Inverse of up(): gives P(k-1) from P(k), for walking below the start index.
  long double down(long double pk, std::int64_t k) const {
    return pk * static_cast<long double>(k) * q / (static_cast<long double>(p) * (m + 1 - k));
  }
};

// Negative binomial: P(k) = C(k + m - 1, k) p^k (1 - p)^m.
struct NegativeBinomial {
  // Number of successes m; the support 0, 1, 2, ... has no upper bound, so hi is not clamped.
  std::int64_t m;
  double p, q;
  double top;  // the upper end before truncation
  std::int64_t lo, hi, k0;
  WalkStart start;

  // The mean is mu = m p / q and the sd is sqrt(mu / q). The extra upper margin of 20.15 p / q +
  // 8.5 allows for the right skew. Example: m = 5, p = 0.5 gives mu = 5, s = 22.61 and top =
  // 56.26. That yields lo = 0, hi = 56 and start = Bottom, with P(0) = q^5 = 1/32.
  NegativeBinomial(std::int64_t m_, double p_) : m(m_), p(p_), q(1.0 - p_) {
    const double mu = static_cast<double>(m) * p / q;
    const double s = 7.15 * std::sqrt(mu / q);
    top = mu + s + 20.15 * p / q + 8.5;
    lo = std::max<std::int64_t>(qel_walk_trunc64(mu - s), 0);
    hi = qel_walk_trunc64(top);
    k0 = qel_walk_trunc64(mu);
    start = lo == 0 ? WalkStart::Bottom : WalkStart::Mode;
  }
  // For Mode, with h = m - 1 and a = k0 + m - 1, this computes C(a, k0) p^k0 q^m. The Stirling
  // form gives the factor q^(m-1), and the trailing factor q completes q^m.
  long double first() const {
    if (start == WalkStart::Bottom) return qel_walk_power(q, m);
    const double h = static_cast<double>(m - 1), kd = static_cast<double>(k0), a = kd + h;
    return qel_walk_power(static_cast<long double>(a) * q / h, m - 1) *
           qel_walk_power(static_cast<long double>(p) * a / kd, k0) *
           std::sqrt(static_cast<long double>(a) / (kd * h * kWalkTwoPi)) * q *
           qel_exp_series(qel_stirling3(a) - qel_stirling3(kd) - qel_stirling3(h), 4);
  }
  // P(k) = P(k-1) p (m - 1 + k) / k, which follows from C(k + m - 1, k) / C(k + m - 2, k - 1) = (k
  // + m - 1) / k.
  long double up(long double prev, std::int64_t k) const {
    return prev * p * static_cast<long double>(m - 1 + k) / k;
  }
  // Inverse of up(), for walking below k0.
  long double down(long double pk, std::int64_t k) const {
    return pk * static_cast<long double>(k) / (static_cast<long double>(p) * (m - 1 + k));
  }
};

// Poisson with mean lambda; the set-up range differs from the direct one.
struct Poisson {
  double lambda;
  double top;
  std::int64_t lo, hi, k0;
  WalkStart start;

  // With table set and lambda > s (that is, lambda above 7.15² ≈ 51.12), the window length
  // trunc(2s + 8.5) is measured from lo. The direct form measures the top from lambda instead.
  // Example: lambda = 100 gives s = 71.5 and lo = 28. The table form gives top = 28 + 151 = 179,
  // while the direct form gives top = 180.
  Poisson(double lambda_, bool table) : lambda(lambda_) {
    const double s = 7.15 * std::sqrt(lambda);
    if (table && lambda > s) {
      lo = qel_walk_trunc64(lambda - s);
      top = static_cast<double>(lo) + std::trunc(2.0 * s + 8.5);
    } else if (table) {
      lo = 0;
      top = lambda + s + 8.5;
    } else {
      lo = std::max<std::int64_t>(qel_walk_trunc64(lambda - s), 0);
      top = lambda + s + 8.5;
    }
    hi = qel_walk_trunc64(top);
    k0 = qel_walk_trunc64(lambda);
    start = lo == 0 ? WalkStart::Bottom : WalkStart::Mode;
  }
  // For Mode this computes lambda^k0 e^(-lambda) / k0! as (lambda / k0)^k0 · exp(k0 - lambda -
  // Stirling correction) / sqrt(2π k0).
  long double first() const {
    // The exponentials in double precision (the library's exp), the
    // products and ratios in extended precision.
    if (start == WalkStart::Bottom) return math::exp(-lambda);
    const double kd = static_cast<double>(k0);
    const long double exponent = static_cast<long double>(kd) - lambda - qel_stirling3(kd);
    return qel_walk_power(static_cast<long double>(lambda) / kd, k0) *
           math::exp(static_cast<double>(exponent)) /
           std::sqrt(kWalkTwoPi * kd);
  }
  // P(k) = P(k-1) lambda / k; down() is its inverse.
  long double up(long double prev, std::int64_t k) const { return prev * static_cast<long double>(lambda) / k; }
  long double down(long double pk, std::int64_t k) const { return pk * static_cast<long double>(k) / lambda; }
};

// Written as a negated comparison so that a NaN top also counts as beyond the int range.
bool beyond_int(double top) { return !(top < kWalkMaxInt + 1.0); }

// The table of `d` in r, behind the key that mode 1 checks: the parameter
// p (or lambda) and the count m + 0.5 (0.01 for the Poisson table).
template <class Distribution>
void keyed_setup(const Distribution &d, double value, double stored_count, double r[], const int *nr) {
  // The key is written before the table is built. The binomial and negative binomial counts are
  // stored as m + 0.5 so that trunc(r[1]) gives back m exactly. The Poisson value 0.01 truncates
  // to 0.
  r[0] = value;
  r[1] = stored_count;
  qel_walk_setup(d, r, nr);
}

// Mode 1: the stored p (or lambda) within 20 eps and the stored count.
bool stored_differs(const double r[], double value, double stored_count) {
  // The tolerance is absolute, 20 machine epsilons. The negated comparisons make a NaN in r[0] or
  // r[1] count as a difference. The caller passes m itself, not m + 0.5; for example, a stored 7.5
  // truncates to 7 and matches m = 7.
  const double eps = qel_machine_precision();
  return !(std::fabs(r[0] - value) <= 20.0 * eps) || !(std::trunc(r[1]) == stored_count);
}

}  // namespace

// ---- Internal operations, also used by the multinomial generator.

int qel_binomial_minimum(const double *p, const int *m) {
  // Length of r needed for a setup. This is the hi - lo + 1 tabulated points plus 6 more entries.
  // Example: m = 100, p = 0.3 needs 71 - 0 + 7 = 78.
  const Binomial d(*m, *p);
  return static_cast<int>(d.hi - d.lo + 7);
}

void qel_binomial_setup_f(const double *p, const int *m, double r[], const int *nr) {
  keyed_setup(Binomial(*m, *p), *p, *m + 0.5, r, nr);
}

// Direct variates walk the distribution without using r.
void qel_binomial_direct_f(const double *p, const int *m, const int *n, int x[], int *igen, int iseed[4]) {
  qel_walk_direct(Binomial(*m, *p), *n, x, igen, iseed);
}

void qel_negbin_setup_f(const double *p, const int *m, double r[], const int *nr) {
  keyed_setup(NegativeBinomial(*m, *p), *p, *m + 0.5, r, nr);
}

void qel_negbin_direct_f(const double *p, const int *m, const int *n, int x[], int *igen, int iseed[4]) {
  qel_walk_direct(NegativeBinomial(*m, *p), *n, x, igen, iseed);
}

// The Poisson table uses the table window and the count key 0.01.
void qel_poisson_setup_f(const double *lambda, double r[], const int *nr) {
  keyed_setup(Poisson(*lambda, true), *lambda, 0.01, r, nr);
}

// The direct Poisson draw uses the non-table window, whose lower end comes from lambda - s clamped
// at 0.
void qel_poisson_direct_f(const double *lambda, const int *n, int x[], int *igen, int iseed[4]) {
  qel_walk_direct(Poisson(*lambda, false), *n, x, igen, iseed);
}

// Gives one binomial variate for a given uniform u, with no generator call.
int qel_binomial_one_f(const int *m, const double *p, const double *u) {
  // A conditional probability formed by division may round past the
  // interval; NaN counts as 0.
  double q = *p;
  // The negated test sends NaN and negative values to 0.
  if (!(q >= 0.0)) q = 0.0;
  if (q > 1.0) q = 1.0;
  std::int64_t value = 0;
  // The walk is given a single uniform and writes its variate into value.
  qel_walk_assign(Binomial(*m, q), u, 1, &value);
  return static_cast<int>(value);
}

// ---- Workers.

void G05MJF(const int *mode, const int *m, const double *p, const int *n, int x[], int *igen, int iseed[4],
            double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  // Checks run in order: n, then p, then m, then mode. The first failure is recorded and later
  // checks are skipped. finish() then reports the outcome through ifail.
  RefWorkerFrame<kG05mjfFailures> frame("G05MJF", errbuf, errbuf_len);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (!(*p >= 0.0) || !(*p <= 1.0)) {
    frame.fail_message<99997>(*p);
  } else if (*m < 0) {
    frame.fail_message<99996>(*m);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99995>(*mode);
  } else if (*mode == 3) {
    // Mode 3 draws directly and neither reads nor writes r, so nr is not checked.
    qel_binomial_direct_f(p, m, n, x, igen, iseed);
  } else if (*mode == 1) {
    // Mode 1 reuses the table already in r, and only if its key matches p and m.
    if (stored_differs(r, *p, *m)) {
      frame.fail_message<99994>(r[0], *p, qel_stored_int(r[1]), *m);
    } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
      frame.fail_message<99993>();
    }
  } else {
    // Modes 0 and 2 both build the table. Only mode 2 then draws from it.
    const int minimum = qel_binomial_minimum(p, m);
    if (*nr < minimum) {
      frame.fail_message<99998>(*nr, minimum);
    } else {
      qel_binomial_setup_f(p, m, r, nr);
      if (*mode == 2 && qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) frame.fail_message<99993>();
    }
  }
  frame.finish(ifail);
}

void G05MCF(const int *mode, const int *m, const double *p, const int *n, int x[], int *igen, int iseed[4],
            double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  // Same check order as the binomial worker, except that p must be strictly below 1.
  RefWorkerFrame<kG05mcfFailures> frame("G05MCF", errbuf, errbuf_len);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (!(*p >= 0.0) || !(*p < 1.0)) {
    frame.fail_message<99997>(*p);
  } else if (*m < 0) {
    frame.fail_message<99996>(*m);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99995>(*mode);
  } else if (*mode == 1) {
    if (stored_differs(r, *p, *m)) {
      frame.fail_message<99994>(r[0], *p, qel_stored_int(r[1]), *m);
    } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
      frame.fail_message<99992>();
    }
  } else {
    const NegativeBinomial d(*m, *p);
    // v is the table length hi - lo + 7, computed in double before any truncation. This lets an
    // int overflow be caught before the cast below. It repeats the constructor's mu, s and top
    // formula.
    const double mu = static_cast<double>(*m) * *p / (1.0 - *p);
    const double s = 7.15 * std::sqrt(mu / (1.0 - *p));
    const double v = mu + s + 20.15 * *p / (1.0 - *p) + 8.5 - std::max(mu - s, 0.0) + 7.0;
    // The length limit applies only to modes that build or use a table. Mode 3 only needs the
    // variates themselves to fit in an int.
    if (*mode != 3 && !(v < kWalkMaxInt)) {
      frame.fail_message<99993>();
    } else if (beyond_int(d.top)) {
      frame.fail_message<99991>();
    } else if (*mode == 3) {
      qel_walk_direct(d, *n, x, igen, iseed);
    } else {
      // The larger of the double estimate and the constructor's integer range is used.
      const int minimum = static_cast<int>(std::max<std::int64_t>(qel_walk_trunc64(v), d.hi - d.lo + 7));
      if (*nr < minimum) {
        frame.fail_message<99998>(*nr, minimum);
      } else {
        qel_negbin_setup_f(p, m, r, nr);
        if (*mode == 2 && qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) frame.fail_message<99992>();
      }
    }
  }
  frame.finish(ifail);
}

// Lambda has no count, so the mode-1 key comparison uses 0.0. This matches trunc(0.01) from the
// setup.
void G05MKF(const int *mode, const double *lambda, const int *n, int x[], int *igen, int iseed[4], double r[],
            const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05mkfFailures> frame("G05MKF", errbuf, errbuf_len);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (!(*lambda >= 0.0)) {
    frame.fail_message<99997>(*lambda);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99996>(*mode);
  } else if (*mode == 1) {
    if (stored_differs(r, *lambda, 0.0)) {
      frame.fail_message<99995>(r[0], *lambda);
    } else if (qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) {
      frame.fail_message<99992>();
    }
  } else {
    const double s = 7.15 * std::sqrt(*lambda);
    // This is the direct window length plus 7. It serves as the table-length bound for modes 0 and
    // 2 even though the table window is measured from lo.
    const double v = s + *lambda + 8.5 - std::max(*lambda - s, 0.0) + 7.0;
    if (*mode != 3 && !(v < kWalkMaxInt)) {
      frame.fail_message<99994>(*lambda);
    } else {
      // Modes 0 and 2 get the table window; mode 3 gets the direct window.
      const Poisson d(*lambda, *mode != 3);
      if (beyond_int(d.top)) {
        frame.fail_message<99993>(*lambda);
      } else if (*mode == 3) {
        qel_walk_direct(d, *n, x, igen, iseed);
      } else {
        const int minimum = static_cast<int>(std::max<std::int64_t>(qel_walk_trunc64(v), d.hi - d.lo + 7));
        if (*nr < minimum) {
          frame.fail_message<99998>(*nr, minimum);
        } else {
          qel_poisson_setup_f(lambda, r, nr);
          if (*mode == 2 && qel_ref_vector_draw_f(x, n, r, nr, igen, iseed) != 0) frame.fail_message<99992>();
        }
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

// The caller does not pass the length of r. It is derived as 20 sqrt(m p (1 - p)) + 22, so m =
// 100, p = 0.3 gives about 113, against the 78 needed. The lambda returns false when the mode or m
// check fails, and then G05MJF is not called.
void g05mjc(int mode, int m, double p, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mjc";
  qel_public_routine<kG05mjfFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode) || !qel_m_not_negative(fail, kName, m)) return false;
        const int nr = qel_clamped_length(20.0 * std::sqrt(p * (1.0 - p) * m) + 22.0);
        G05MJF(&mode, &m, &p, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

void g05mcc(int mode, int m, double p, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mcc";
  qel_public_routine<kG05mcfFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode) || !qel_m_not_negative(fail, kName, m)) return false;
        // Length of r for the negative binomial, derived from m and p as (20 sqrt(m p) + 30 p) /
        // (1 - p) + 20.
        const int nr = qel_clamped_length((20.0 * std::sqrt(m * p) + 30.0 * p) / (1.0 - p) + 20.0);
        G05MCF(&mode, &m, &p, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

void g05mkc(int mode, double lambda, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mkc";
  qel_public_routine<kG05mkfFailures>(
      kName, fail, {{x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode)) return false;
        // Length of r for the Poisson, derived as 20 sqrt(lambda) + 22.
        const int nr = qel_clamped_length(20.0 * std::sqrt(lambda) + 22.0);
        G05MKF(&mode, &lambda, &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

}  // extern "C"
