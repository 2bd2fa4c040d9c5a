// Tail probabilities of Kolmogorov-Smirnov statistics: the one-sided
// one-sample statistic D_n+ (the exact finite sum for n <= 100, an
// exponential approximation above) and the two-sample statistic D (an exact
// lattice-path recursion for small samples, twice a one-sample value for
// very unequal samples, Smirnov's series otherwise).
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"

namespace qel {

namespace {

// Failure table for G01EYF: G01EYF raises an entry by its message number (99999 for n, 99998 for
// d) through frame.fail_message, and the entry supplies the ierror value, the format line and the
// QE_ code text.
constexpr WorkerFailure kG01eyfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, D .lt. 0.0 or D .gt. 1.0: D = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, d < 0.0 or d > 1.0: d = %s."},
};

// Same layout as kG01eyfFailures; 99997 is raised only by G01EZF, after qel_ks_two_sample_tail
// reports KsTail::kSeriesExhausted.
constexpr WorkerFailure kG01ezfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, either N1 or N2 is less than 1:',/,4X,'N1 ','= ',I16,', N2 = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, either n1 or n2 is less than 1:\n    n1 = %s, n2 = %s."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, D .lt. 0.0 or .gt. 1.0: D = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, d < 0.0 or d > 1.0: d = %s."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** The Smirnov approximation used for large samples ','did not converge in 200 ',/,4X,"
              "'iterations. The probabili','ty is set to 1.0.')",
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    The Smirnov approximation used for large samples did not converge in 200\n"
             "    iterations. The probability is set to 1.0."},
};

// x^k for k >= 0 by repeated squaring.
double integer_power(double x, int k) {
  // Binary exponentiation, e.g. k = 5 (binary 101): x is multiplied in at bit 0, x^4 at bit 2,
  // giving x^5; k = 0 or a negative k skips the loop and returns 1.0.
  double result = 1.0;
  while (k > 0) {
    if (k & 1) result *= x;
    x *= x;
    k >>= 1;
  }
  return result;
}

// Once the Smirnov series loop passes this many terms, it sets kSeriesExhausted and returns 1.0.
constexpr int kSmirnovTermLimit = 500;

}  // namespace

// Takes no range checks of its own and relies on G01EYF having ensured n >= 1 and 0 <= d <= 1;
// values of d within qel_safe_range of 0 or 1 get the exact limits 1.0 and 0.0.
double qel_ks_one_sided_tail(const int *n, const double *d) {
  const int nn = *n;
  const double dv = *d;
  const double lambda = qel_safe_range();
  if (dv < lambda) return 1.0;
  if (1.0 - dv < lambda) return 0.0;
  if (nn == 1) return 1.0 - dv;
  double result;
  if (nn > 100) {
    // Example: n = 200, d = 0.1 gives e = -2 * 202 * 0.01 = -4.04 and a result near 0.0176;
    // comparing e with log(lambda) returns 0 instead of an underflowing exp.
    const double e = -2.0 * (nn + 2.0) * dv * dv;
    result = e < math::log(lambda) ? 0.0 : math::exp(e);
  } else {
    const double eps = qel_machine_precision();
    // m is the last j with d + j/n still below 1; the (1 - eps) factor pulls a product that lands
    // on an integer just below it, so j stops before 1 - d - j/n reaches 0.
    const int m = static_cast<int>((1.0 - eps) * (1.0 - dv) * nn);
    const double step = 1.0 / nn;
    double upper = 1.0 - dv;  // 1 - d - j/n
    double lower = dv;        // d + j/n
    double binom = 1.0;
    double sum = 0.0;
    for (int j = 1; j <= m; ++j) {
      // Running binomial C(n, j) = C(n, j-1) (n - j + 1)/j, e.g. n = 5 gives 5, 10, 10, 5.
      binom = binom * (nn - j + 1) / j;
      // Both bases are stepped before the term is formed, so term j uses 1 - d - j/n and d + j/n.
      upper -= step;
      lower += step;
      sum += binom * integer_power(upper, nn - j) * integer_power(lower, j - 1);
    }
    result = integer_power(1.0 - dv, nn) + dv * sum;
  }
  return result > 1.0 ? 1.0 : result;
}

// Orders the sample sizes so that m <= n, and sets outcome to kDone up front; only series
// exhaustion changes it.
double qel_ks_two_sample_tail(const int *n1, const int *n2, const double *d, KsTail *outcome) {
  *outcome = KsTail::kDone;
  const int m = *n1 < *n2 ? *n1 : *n2;
  const int n = *n1 < *n2 ? *n2 : *n1;
  const double dv = *d;
  const double lambda = qel_safe_range();
  if (dv < lambda) return 1.0;
  // The product in 64 bits: two large samples overflow an int.
  const std::int64_t mn = static_cast<std::int64_t>(m) * n;
  // The exact lattice recursion runs only while m n <= 10000 and n <= 2500; the row buffer u below
  // holds exactly n + 1 <= 2501 entries.
  if (mn <= 10000 && n <= 2500) {
    // Paths through the m-by-n lattice that keep |i n - j m| within q.
    double u[2501];
    // A point (i, j) is rejected when |i n - j m| > d m n - 0.5; for integer gaps this means gap
    // >= d m n, so u[n] counts only paths that stay strictly inside and 1 - u[n] is the tail.
    const double q = dv * static_cast<double>(mn) - 0.5;
    u[0] = 1.0;
    for (int j = 1; j <= n; ++j) u[j] = static_cast<double>(j) * m > q ? 0.0 : 1.0;
    for (int i = 1; i <= m; ++i) {
      // u[j] holds the path count to (i, j) divided by C(i + n, i); moving from row i-1 to row i
      // rescales by i/(n + i), so u[n] ends as a probability rather than a count that could
      // overflow.
      const double w = static_cast<double>(i) / (n + i);
      u[0] = static_cast<double>(i) * n > q ? 0.0 : w * u[0];
      for (int j = 1; j <= n; ++j) {
        const double gap = std::fabs(static_cast<double>(i) * n - static_cast<double>(j) * m);
        u[j] = gap > q ? 0.0 : w * u[j] + u[j - 1];
      }
    }
    // Rounding in the recursion can push 1 - u[n] slightly outside [0, 1], so it is clamped.
    const double p = 1.0 - u[n];
    return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
  }
  // Very unequal samples (m < n/10 and m < 80) use twice the one-sided tail at size m, with d
  // reduced by 0.5/n except when m = 1, e.g. m = 5, n = 100, d = 0.4 gives 2 * tail(5, 0.395).
  if (m < n / 10 && m < 80) {
    double dd = m == 1 ? dv : dv - 0.5 / n;
    if (dd < 0.0) dd = 0.0;
    const double p = 2.0 * qel_ks_one_sided_tail(&m, &dd);
    return p > 1.0 ? 1.0 : p;
  }
  // Smirnov's series variable z = d sqrt(m n/(m + n)) + 0.5/sqrt(n); z2 = 2 z^2 is the exponent
  // scale for each term.
  const double z = dv * std::sqrt(static_cast<double>(mn) / (static_cast<double>(m) + n)) + 0.5 / std::sqrt(n);
  const double z2 = 2.0 * z * z;
  if (lambda > z2) return 1.0;
  // Terms with i >= k have exp(-z2 i^2) below lambda, so k bounds the loop.
  const double k = std::sqrt(math::log(lambda) / -z2);
  double sum = 0.0;
  // sign starts at 2 so that the sum builds 2 * sum over i of (-1)^(i-1) exp(-2 i^2 z^2).
  double sign = 2.0;
  for (int i = 1; i < k; ++i) {
    if (i > kSmirnovTermLimit) {
      *outcome = KsTail::kSeriesExhausted;
      return 1.0;
    }
    const double term = sign * math::exp(-z2 * i * i);
    sum += term;
    sign = -sign;
    // The series stops early once a term is smaller than 5e-6 of the running sum.
    if (std::fabs(term) < 5.0e-6 * sum) break;
  }
  return sum > 1.0 ? 1.0 : sum;
}

double G01EYF(const int *n, const double *d, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01eyfFailures> frame("G01EYF", errbuf, errbuf_len);
  double result = 0.0;
  // The negated range test for d also rejects NaN; on any failure result stays 0.0, and
  // frame.finish always runs to set ifail.
  if (*n < 1)
    frame.fail_message<99999>(*n);
  else if (!(*d >= 0.0 && *d <= 1.0))
    frame.fail_message<99998>(*d);
  else
    result = qel_ks_one_sided_tail(n, d);
  frame.finish(ifail);
  return result;
}

double G01EZF(const int *n1, const int *n2, const double *d, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01ezfFailures> frame("G01EZF", errbuf, errbuf_len);
  double result = 0.0;
  if (*n1 < 1 || *n2 < 1) {
    frame.fail_message<99999>(*n1, *n2);
  } else if (!(*d >= 0.0 && *d <= 1.0)) {
    frame.fail_message<99998>(*d);
  } else {
    KsTail outcome = KsTail::kDone;
    result = qel_ks_two_sample_tail(n1, n2, d, &outcome);
    // On series exhaustion the failure is recorded and the probability is forced to 1.0.
    if (outcome == KsTail::kSeriesExhausted) {
      frame.fail_message<99997>();
      result = 1.0;
    }
  }
  frame.finish(ifail);
  return result;
}

}  // namespace qel

using namespace qel;

// Arguments arrive by value and are passed on as addresses of these locals; G01EYF writes its
// message into the errbuf supplied by qel_public_routine, limited to kCodedErrorLength.
extern "C" double g01eyc(int n, double d, QelErrorRecord *fail) {
  constexpr const char *kName = "g01eyc";
  double result = 0.0;
  qel_public_routine<kG01eyfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    result = G01EYF(&n, &d, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}

extern "C" double g01ezc(int n1, int n2, double d, QelErrorRecord *fail) {
  constexpr const char *kName = "g01ezc";
  double result = 0.0;
  qel_public_routine<kG01ezfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    result = G01EZF(&n1, &n2, &d, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}
