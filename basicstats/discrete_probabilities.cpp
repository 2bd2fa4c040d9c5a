// Binomial, Poisson and hypergeometric probabilities.  The point
// probability is formed as a logarithm by a saddle-point split (deviations
// from the mean through ln(1 + t) of a small t, factorials only through the
// Stirling remainder); the tail on the far side of the centre is summed as
// a ratio to the point probability and the other tail is its complement.
// Tails that would underflow are settled from a logarithm and a geometric
// bound before any sum is formed.
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"

namespace qel {
namespace {

// Binomial and Poisson tail sums stop at the first term not above this; nested_sum keeps that term
// in the upper sums and drops it in the lower ones.
constexpr double kSumLimit = 5e-7;
// Hypergeometric tail sums use this smaller stopping threshold instead.
constexpr double kHyperLimit = 1e-9;
// A mean below 2^-511 is settled in closed form by the callers; its square, 2^-1022, is already
// the smallest normal double.
constexpr double kTinyMean = 0x1p-511;

// Every log probability in this file is compared with this bound, and one below it is taken as 0.
double log_safe_min() { return math::log(x02akc()); }

// Sum of terms t1, t2, ... with t(j+1) = t(j) * ratio(j), counted up to the
// first term N not above `limit` and then added from the last to the first
// in nested form.  `include_last`: t1 + ... + tN; otherwise
// 1 + t1 + ... + t(N-1).  No term is stored.
template <class Ratio>
double nested_sum(double t1, Ratio ratio, double limit, bool include_last) {
  // Worked case with constant ratio 0.5, t1 = 0.5, limit 0.1: t runs 0.5, 0.25, 0.125, 0.0625 and
  // stops with n = 4, the first term not above the limit.
  std::int64_t n = 1;
  double t = t1;
  while (t > limit) {
    t *= ratio(n);
    ++n;
  }
  // Continuing that case, acc goes 1.5, 1.75, 1.875 and the result is 0.9375 = t1 + t2 + t3 + t4.
  if (include_last) {
    double acc = 1.0;
    for (std::int64_t i = n - 1; i >= 1; --i) acc = 1.0 + ratio(i) * acc;
    return t1 * acc;
  }
  // When t1 itself is not above the limit, no term beyond the leading 1 is kept.
  if (n == 1) return 1.0;
  double acc = 1.0;
  // Same case: acc goes 1.5, 1.75 and the result is 1.875 = 1 + t1 + t2 + t3.
  for (std::int64_t i = n - 2; i >= 1; --i) acc = 1.0 + ratio(i) * acc;
  return 1.0 + t1 * acc;
}

// Services of the two flavours: with a failure flag, or plain.
struct Checked {
  // The flag is sticky: calls after a failure still run, and the templates test it only after a
  // group of calls.
  bool failed = false;
  // Each wrapper passes the service's own flag through and raises `failed` on any non-zero value.
  double stirling(double x) {
    int f = 0;
    const double r = qel_stirling_remainder(x, &f);
    if (f != 0) failed = true;
    return r;
  }
  double log1p(double x) {
    int f = 0;
    const double r = qel_log1p_rc(x, &f);
    if (f != 0) failed = true;
    return r;
  }
  double log_beta_density(double x, double a, double b) {
    int f = 0;
    double out = 0.0;
    qel_log_beta_density(x, a, b, &out, &f);
    if (f != 0) failed = true;
    return out;
  }
};

// `failed` stays false, so the templates' failure branches never fire with this flavour and the
// shown callers ignore the status.
struct Plain {
  bool failed = false;
  double stirling(double x) { return qel_stirling_remainder_plain(x); }
  double log1p(double x) { return qel_log1p_rc_plain(x); }
  double log_beta_density(double x, double a, double b) {
    double out = 0.0;
    qel_log_beta_density_plain(x, a, b, &out);
    return out;
  }
};

// Turns the sticky flag into the status the workers return: 74 on any failure, 0 otherwise.
int status_of(bool failed) { return failed ? 74 : 0; }

template <class S>
bool poisson_log_pmf(S &s, double lambda, double b, double *out) {
  // Callers pass b = k + 1, so j is the count itself; b = 1 (j = 0) is handled by poisson_tails
  // without this call.
  const double j = b - 1.0;
  // Either branch gives ln(j / lambda), but through log1p of a non-negative relative deviation, so
  // a j near lambda keeps its precision.
  const double e = j >= lambda ? s.log1p((j - lambda) / lambda) : -s.log1p((lambda - j) / j);
  if (s.failed) return false;
  const double st = s.stirling(j);
  if (s.failed) return false;
  *out = (j - lambda - j * e) - st;
  return true;
}

template <class S>
bool hypergeom_log_pmf(S &s, int k, int n, int l, int m, double *out) {
  // D = k n - l m, exact in 64-bit integers: in doubles each product
  // needs up to 62 bits, and D, the small difference of two nearly equal
  // products, would be lost (D = -1 for l = m = n - 1, k = n - 2).
  const double d = static_cast<double>(static_cast<std::int64_t>(k) * n - static_cast<std::int64_t>(l) * m);
  const double K = k, N = n, L = l, M = m;
  // The fourth cell count, n - l - m + k; the other three cells are K, L - K and M - K.
  const double r = N - L - M + K;
  double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0;
  // The sign of d picks the forms whose log1p arguments are non-negative; a cell with count 0
  // contributes nothing and is skipped, which also keeps its zero out of any denominator.
  if (d >= 0.0) {
    if (K != 0.0) t1 = -K * s.log1p(d / (L * M));
    if (L - K != 0.0) t2 = (L - K) * s.log1p(d / (N * (L - K)));
    if (M - K != 0.0) t3 = (M - K) * s.log1p(d / (N * (M - K)));
    if (r != 0.0) t4 = -r * s.log1p(d / ((N - M) * (N - L)));
  } else {
    if (K != 0.0) t1 = K * s.log1p(-d / (K * N));
    if (L - K != 0.0) t2 = -(L - K) * s.log1p(-d / ((N - M) * L));
    if (M - K != 0.0) t3 = -(M - K) * s.log1p(-d / ((N - L) * M));
    if (r != 0.0) t4 = r * s.log1p(-d / (N * r));
  }
  // Stirling remainders of the nine factorials of the hypergeometric probability: those of the
  // numerator added, those of the denominator subtracted.
  const double st = s.stirling(N - M) + s.stirling(N - L) + s.stirling(M) + s.stirling(L) - s.stirling(K) -
                    s.stirling(L - K) - s.stirling(M - K) - s.stirling(r) - s.stirling(N);
  if (s.failed) return false;
  *out = st + t1 + t2 + t3 + t4;
  return true;
}

// Small tail of the upper or lower side, from the log point quantity g,
// the geometric test (true: the tail underflows) and the sum.
template <class Bound, class Sum>
double small_tail(double g, double point, Bound underflows, Sum sum, bool strict) {
  // A representable point quantity gives the tail directly as sum() times the point value.
  const double lt = log_safe_min();
  if (g >= lt) return sum() * point;
  // With the point value underflowed, a geometric bound may show the tail underflows too, and the
  // sum is then never formed.
  if (underflows()) return 0.0;
  // Otherwise the tail is assembled in logarithms; strict chooses whether a result exactly at the
  // bound is kept.
  const double u = math::log(sum()) + g;
  return (strict ? u > lt : u >= lt) ? math::exp(u) : 0.0;
}

template <class S>
int binomial_tails(double x, double a, double b, double *lower, double *upper, double *density) {
  S s;
  const double g = s.log_beta_density(x, a, b);
  if (s.failed) return 74;
  const double lt = log_safe_min();
  const double dens = g < lt ? 0.0 : math::exp(g);
  // Split between summing the upper or the lower tail; for a = 3, b = 7 it is 0.3 - 4/300 =
  // 0.2867.
  const double c = a / (a + b) + (a - b) / (3.0 * (a + b) * (a + b));
  if (x > c) {
    const double up = small_tail(
        g, dens,
        [&] {
          // The upper sum's ratios give the bound exp(g) (1 - x) / e; the tail is taken as 0 when
          // that bound is at most exp(g), already underflowed, or its log falls below lt.
          const double e = b - (1.0 - x) * a / x;
          return (1.0 - x) <= e || g + math::log((1.0 - x) / e) < lt;
        },
        [&] {
          double v = 0.0;
          qel_beta_upper_sum(x, a, b, &v);
          return v;
        },
        false);
    *upper = up;
    *lower = 1.0 - up;
  } else {
    const double lo = small_tail(
        g, dens,
        [&] {
          // Mirror of the upper bound, exp(g) x / e, with the roles of a and b exchanged.
          const double e = a - x * b / (1.0 - x);
          return x <= e || g + math::log(x / e) < lt;
        },
        [&] {
          double v = 0.0;
          qel_beta_lower_sum(x, a, b, &v);
          return v;
        },
        false);
    *lower = lo;
    *upper = 1.0 - lo;
  }
  *density = dens;
  return 0;
}

template <class S>
int poisson_tails(double lambda, double b, double *upper, double *lower, double *pmf) {
  S s;
  // b = 1 means k = 0, whose log probability is exactly -lambda.
  double g = -lambda;
  if (b != 1.0 && !poisson_log_pmf(s, lambda, b, &g)) return 74;
  const double lt = log_safe_min();
  const double point = g < lt ? 0.0 : math::exp(g);
  // Worked case, lambda = 3: k = 3 (b = 4) has 3 <= 3.67 and sums the upper tail; k = 2 (b = 3)
  // has 3 > 2.67 and sums the lower one.
  if (lambda <= b - 0.33) {
    const double up = small_tail(
        g, point,
        [&] {
          // The ratios lambda/(b + j) never exceed q, so the sum is at most q/(1 - q), which is at
          // most 1 unless 2 lambda > b.
          const double q = lambda / b;
          return !(2.0 * lambda > b && g + math::log(q / (1.0 - q)) > lt);
        },
        [&] {
          double v = 0.0;
          qel_poisson_upper_sum(lambda, b, &v);
          return v;
        },
        true);
    *upper = up;
    *lower = 1.0 - up;
  } else {
    const double lo = small_tail(
        g, point, [&] { return !(g - math::log(1.0 - (b - 1.0) / lambda) > lt); },
        [&] {
          double v = 0.0;
          qel_poisson_lower_sum(lambda, b, &v);
          return v;
        },
        true);
    *lower = lo;
    *upper = 1.0 - lo;
  }
  *pmf = point;
  return 0;
}

int hypergeom_tails_impl(int k, int n, int l, int m, double *lower, double *upper, double *pmf) {
  Checked s;
  double g = 0.0;
  if (!hypergeom_log_pmf(s, k, n, l, m, &g)) return 74;
  const double lt = log_safe_min();
  const double point = g < lt ? 0.0 : math::exp(g);
  const double K = k, N = n, L = l, M = m;
  // Worked case n = 10, l = 4, m = 5: c = 2 - 0.5 - 2 * 0 / 600 = 1.5, so k >= 2 sums the upper
  // tail.
  const double c = L * M / N - 0.5 - (N - 2.0 * L) * (N - 2.0 * M) / (6.0 * N * N);
  if (K >= c) {
    const double up = small_tail(
        g, point,
        [&] {
          // e is the first ratio of the upper sum; the sum is bounded by e/(1 - e), which is at
          // most 1 when e <= 0.5.
          const double e = (M - K) * (L - K) / ((K + 1.0) * (N - M - L + K + 1.0));
          return e <= 0.5 || g + math::log(e / (1.0 - e)) < lt;
        },
        [&] {
          double v = 0.0;
          qel_hypergeom_upper_sum(k, n, l, m, &v);
          return v;
        },
        false);
    *upper = up;
    *lower = 1.0 - up;
  } else {
    const double lo = small_tail(
        g, point,
        [&] {
          // e is the first ratio of the lower sum, and 1/(1 - e) bounds 1 + t1 + ....
          const double e = K * (N - M - L + K) / ((M - K + 1.0) * (L - K + 1.0));
          return g - math::log(1.0 - e) < lt;
        },
        [&] {
          double v = 0.0;
          qel_hypergeom_lower_sum(k, n, l, m, &v);
          return v;
        },
        false);
    *lower = lo;
    *upper = 1.0 - lo;
  }
  *pmf = point;
  return 0;
}

// g01bjc and G01BJF compute alike once their checks have passed.
template <class S>
int binomial_probabilities(int n, double p, int k, double *ple, double *pgt, double *peq) {
  const double h = n;
  const double q = 1.0 - p;
  const double np = h * p;
  // Also catches n = 0, where np = 0 and k can only be 0.
  if (np < kTinyMean) {
    *ple = 1.0;
    *peq = k == 0 ? 1.0 : (k == 1 ? np : 0.0);
    *pgt = k == 0 ? np : 0.0;
    return 0;
  }
  // The general path would divide by n - k = 0 when it forms peq.
  if (k == n) {
    const double e = h * math::log(p);
    *ple = 1.0;
    *pgt = 0.0;
    *peq = e < log_safe_min() ? 0.0 : math::exp(e);
    return 0;
  }
  double lo = 0.0, up = 0.0, dens = 0.0;
  const double kk = k;
  if (p <= 0.5) {
    // The lower Beta tail with parameters k + 1 and n - k at p is P(X > k); for p > 0.5 the same
    // identity is taken at q with the parameters swapped.
    if (binomial_tails<S>(p, kk + 1.0, h - kk, &lo, &up, &dens) != 0) return 74;
    *pgt = lo;
    *ple = up;
  } else {
    if (binomial_tails<S>(q, h - kk, kk + 1.0, &lo, &up, &dens) != 0) return 74;
    *ple = lo;
    *pgt = up;
  }
  if (k == 0) {
    // q^n, formed directly as p^n is for k = n.  Through the density it
    // would be q exp(G)/n with G near ln n: the few units in the last place
    // of G become as many in a value near 1 when n p is tiny, and can
    // carry it above 1.
    const double e = h * math::log1p(-p);
    *peq = e < log_safe_min() ? 0.0 : math::exp(e);
  } else {
    *peq = q * dens / (h - kk);
  }
  return 0;
}

template <class S>
int poisson_probabilities(double rlamda, int k, double *ple, double *pgt, double *peq) {
  // Callers cap rlamda at 1e6, so all the mass is taken to lie at or below such a k.
  if (k > 1100000) {
    *ple = 1.0;
    *pgt = 0.0;
    *peq = 0.0;
    return 0;
  }
  if (rlamda < kTinyMean) {
    *ple = 1.0;
    *peq = k == 0 ? 1.0 : (k == 1 ? rlamda : 0.0);
    *pgt = k == 0 ? rlamda : 0.0;
    return 0;
  }
  // b = k + 1; poisson_tails takes the upper tail before the lower one, hence pgt ahead of ple.
  return poisson_tails<S>(rlamda, k + 1.0, pgt, ple, peq);
}

}  // namespace

// ---- Tail sums ----

void qel_beta_upper_sum(double x, double a, double b, double *out) {
  // Each ratio is the next point probability over the current one, and the sum is scaled so that
  // multiplying by the density gives the tail.
  const double r = (1.0 - x) / x;
  const double sum = nested_sum(
      r * a / b, [&](std::int64_t j) { const double jj = double(j); return r * (a - jj) / (b + jj); },
      kSumLimit, true);
  *out = x * sum / a;
}

void qel_beta_lower_sum(double x, double a, double b, double *out) {
  const double r = x / (1.0 - x);
  const double sum = nested_sum(
      r * b / a, [&](std::int64_t j) { const double jj = double(j); return r * (b - jj) / (a + jj); },
      kSumLimit, true);
  *out = (1.0 - x) * sum / b;
}

// t1 = j / lambda is P(j - 1)/P(j) with j = b - 1; the leading 1 counts the point j itself.
void qel_poisson_lower_sum(double lambda, double b, double *out) {
  *out = nested_sum(
      (b - 1.0) / lambda, [&](std::int64_t j) { return (b - 1.0 - double(j)) / lambda; }, kSumLimit, false);
}

// t1 = lambda/b is P(b)/P(b - 1), so times the point value the sum is P(X >= b).
void qel_poisson_upper_sum(double lambda, double b, double *out) {
  *out = nested_sum(
      lambda / b, [&](std::int64_t j) { return lambda / (b + double(j)); }, kSumLimit, true);
}

void qel_hypergeom_lower_sum(int k, int n, int l, int m, double *out) {
  const double K = k, N = n, L = l, M = m;
  // The first ratio P(k - 1)/P(k); each later one lowers k by one more.
  const double t1 = K * (N - L - M + K) / ((L - K + 1.0) * (M - K + 1.0));
  *out = nested_sum(
      t1,
      [&](std::int64_t j) {
        const double jj = double(j);
        return (K - jj) * (N - L - M + K - jj) / ((L - K + 1.0 + jj) * (M - K + 1.0 + jj));
      },
      kHyperLimit, false);
}

void qel_hypergeom_upper_sum(int k, int n, int l, int m, double *out) {
  const double K = k, N = n, L = l, M = m;
  // The first ratio P(k + 1)/P(k); each later one raises k by one more.
  const double t1 = (L - K) * (M - K) / ((N - L - M + K + 1.0) * (K + 1.0));
  *out = nested_sum(
      t1,
      [&](std::int64_t j) {
        const double jj = double(j);
        return (L - K - jj) * (M - K - jj) / ((N - L - M + K + 1.0 + jj) * (K + 1.0 + jj));
      },
      kHyperLimit, true);
}

// ---- Point probabilities and workers ----

void qel_poisson_log_pmf(double lambda, double b, double *out, int *ifail) {
  Checked s;
  double v = 0.0;
  // out is written only on success; the status is written in every case.
  if (poisson_log_pmf(s, lambda, b, &v)) *out = v;
  *ifail = status_of(s.failed);
}

void qel_poisson_log_pmf_plain(double lambda, double b, double *out) {
  Plain s;
  poisson_log_pmf(s, lambda, b, out);
}

void qel_hypergeom_log_pmf(int k, int n, int l, int m, double *out, int *ifail) {
  Checked s;
  double v = 0.0;
  if (hypergeom_log_pmf(s, k, n, l, m, &v)) *out = v;
  *ifail = status_of(s.failed);
}

void qel_binomial_tails(double x, double a, double b, double *lower, double *upper, double *density, int *ifail) {
  *ifail = binomial_tails<Checked>(x, a, b, lower, upper, density);
}

void qel_binomial_tails_plain(double x, double a, double b, double *lower, double *upper, double *density) {
  binomial_tails<Plain>(x, a, b, lower, upper, density);
}

void qel_poisson_tails(double lambda, double b, double *upper, double *lower, double *pmf, int *ifail) {
  *ifail = poisson_tails<Checked>(lambda, b, upper, lower, pmf);
}

void qel_poisson_tails_plain(double lambda, double b, double *upper, double *lower, double *pmf) {
  poisson_tails<Plain>(lambda, b, upper, lower, pmf);
}

void qel_hypergeom_tails(int k, int n, int l, int m, double *lower, double *upper, double *pmf, int *ifail) {
  *ifail = hypergeom_tails_impl(k, n, l, m, lower, upper, pmf);
}

namespace byval {

namespace {

constexpr ValueWorkerFailure kG01bjfFailures[] = {
    {1, " ** On entry, N.lt.1: N =%16ld"},
    {2, " ** On entry, P.le.0.0 or P.ge.1.0: P =%13.5e"},
    {3, " ** On entry, K.lt.0 or K.gt.N: K =%16ld  N =%16ld"},
    {4, " ** On entry, N is too large: N =%16ld"},
    {5, " ** On entry, the variance exceeds%10.1e: variance =%13.6e\n              N =%16ld  P =%13.5e"},
};

constexpr ValueWorkerFailure kG01bkfFailures[] = {
    {1, " ** On entry, RLAMDA.le.0: RLAMDA =%13.5e"},
    {2, " ** On entry, K.lt.0: K =%16ld"},
    {3, " ** On entry, RLAMDA exceeds%10.1e: RLAMDA =%13.6e"},
};

}  // namespace

void G01BJF(int n, double p, int k, double *prob_le, double *prob_gt, double *prob_eq, int *ifail) {
  ValueWorkerFrame<kG01bjfFailures> frame("G01BJF");
  const double variance = static_cast<double>(n) * p * (1.0 - p);
  // A single chain, so only the first failing condition is reported.
  if (n < 0) {
    frame.fail_row<0>(n);
  } else if (!(p > 0.0 && p < 1.0)) {
    frame.fail_row<1>(p);
  } else if (k < 0 || k > n) {
    frame.fail_row<2>(k, n);
  } else if (static_cast<double>(n) * x02ajc() > 1.0) {
    frame.fail_row<3>(n);
  } else if (variance > 1.0e6) {
    frame.fail_row<4>(1.0e6, variance, n, p);
  } else {
    // Inputs are valid here, so the status the worker returns is not needed.
    binomial_probabilities<Plain>(n, p, k, prob_le, prob_gt, prob_eq);
  }
  *ifail = frame.finish(*ifail);
}

void G01BKF(double rlamda, int k, double *prob_le, double *prob_gt, double *prob_eq, int *ifail) {
  ValueWorkerFrame<kG01bkfFailures> frame("G01BKF");
  if (!(rlamda > 0.0)) {
    frame.fail_row<0>(rlamda);
  } else if (k < 0) {
    frame.fail_row<1>(k);
  } else if (rlamda > 1.0e6) {
    frame.fail_row<2>(1.0e6, rlamda);
  } else {
    poisson_probabilities<Plain>(rlamda, k, prob_le, prob_gt, prob_eq);
  }
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

namespace {

// The three outputs of the public routines are written on every success.
bool probabilities_given(QelErrorRecord *fail, const char *routine, const double *prob_le, const double *prob_gt,
                         const double *prob_eq) {
  // Any missing output stops the routine before the argument checks.
  return qel_arrays_given(fail, routine, {{prob_le, "prob_le"}, {prob_gt, "prob_gt"}, {prob_eq, "prob_eq"}});
}

}  // namespace

extern "C" {

void g01bjc(int n, double p, int k, double *prob_le, double *prob_gt, double *prob_eq, QelErrorRecord *fail) {
  constexpr const char *kName = "g01bjc";
  qel_clear_record(fail);
  if (!probabilities_given(fail, kName, prob_le, prob_gt, prob_eq)) return;
  // n in floating point, so the size and variance tests cannot overflow int.
  const double h = n;
  if (!qel_int_at_least(fail, kName, "n", n, 0, "0")) return;
  if (!qel_real_above(fail, kName, "p", p, 0.0, "0.0")) return;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return;
  if (!qel_int_at_least(fail, kName, "k", k, 0, "0")) return;
  if (!qel_int_at_most_arg(fail, kName, "k", k, "n", n)) return;
  if (!qel_check<QE_ARG_TOO_LARGE>(!(h * x02ajc() > 1.0), fail, kName, "n")) return;
  if (!qel_check<QE_VARIANCE_TOO_LARGE>(!(h * p * (1.0 - p) > 1.0e6), fail, kName, "n*p*(1.0-p)")) return;
  // A non-zero status here comes only from a failed service under Checked.
  if (binomial_probabilities<Checked>(n, p, k, prob_le, prob_gt, prob_eq) != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

void g01bkc(double rlamda, int k, double *prob_le, double *prob_gt, double *prob_eq, QelErrorRecord *fail) {
  constexpr const char *kName = "g01bkc";
  qel_clear_record(fail);
  if (!probabilities_given(fail, kName, prob_le, prob_gt, prob_eq)) return;
  if (!qel_real_above(fail, kName, "rlamda", rlamda, 0.0, "0.0")) return;
  if (!qel_int_at_least(fail, kName, "k", k, 0, "0")) return;
  // The positivity and k checks come first, so an rlamda both non-positive and too large reports
  // non-positivity.
  if (!qel_real_at_most(fail, kName, "rlamda", rlamda, 1.0e6, "1.0e6")) return;
  if (poisson_probabilities<Checked>(rlamda, k, prob_le, prob_gt, prob_eq) != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

void g01blc(int n, int l, int m, int k, double *prob_le, double *prob_gt, double *prob_eq, QelErrorRecord *fail) {
  constexpr const char *kName = "g01blc";
  qel_clear_record(fail);
  if (!probabilities_given(fail, kName, prob_le, prob_gt, prob_eq)) return;
  const double N = n, L = l, M = m;
  // Computed ahead of the checks; n <= 1 gives 0, so n - 1 never divides.
  const double variance = n <= 1 ? 0.0 : L * M * (N - L) * (N - M) / (N * N * (N - 1.0));
  if (!qel_int_at_least(fail, kName, "n", n, 0, "0")) return;
  if (!qel_int_at_least(fail, kName, "l", l, 0, "0")) return;
  if (!qel_int_at_most_arg(fail, kName, "l", l, "n", n)) return;
  if (!qel_int_at_least(fail, kName, "m", m, 0, "0")) return;
  if (!qel_int_at_most_arg(fail, kName, "m", m, "n", n)) return;
  if (!qel_int_at_least(fail, kName, "k", k, 0, "0")) return;
  if (!qel_int_at_most_arg(fail, kName, "k", k, "l", l)) return;
  if (!qel_int_at_most_arg(fail, kName, "k", k, "m", m)) return;
  // 64-bit sums, so l + m cannot overflow int.
  if (!qel_check<QE_4_INT_ARG_CONS>(static_cast<std::int64_t>(k) >= static_cast<std::int64_t>(l) + m - n, fail,
                                    kName, "k", k, "l", l, "m", m, "n", n, "k >= l + m - n"))
    return;
  if (!qel_check<QE_ARG_TOO_LARGE>(!(N * x02ajc() > 1.0), fail, kName, "n")) return;
  if (!qel_check<QE_VARIANCE_TOO_LARGE>(!(variance > 1.0e6), fail, kName, "(l*m)(n-l)*(n-m)/n*n*(n-1)")) return;
  // With l or m equal to 0 or n the count is fixed, so k has probability 1; this also keeps the
  // zero factors L, M, N - L and N - M out of hypergeom_log_pmf's denominators.
  if (l == 0 || m == 0 || l == n || m == n) {
    *prob_le = 1.0;
    *prob_gt = 0.0;
    *prob_eq = 1.0;
  } else if (hypergeom_tails_impl(k, n, l, m, prob_le, prob_gt, prob_eq) != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
