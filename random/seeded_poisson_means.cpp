// Poisson variates with a mean of their own each, on the seeded
// generators: the product of uniforms below a mean of 7.5, a rejection
// method with fixed constants from 7.5 on (with the table of (k!)^(-1/k)
// below a mean of 87 and Stirling's series from 87).
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "random/internal.h"
#include "random/poisson_factorial_roots.h"

namespace qel {

namespace {

constexpr WorkerFailure kG05mefFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, M .lt. 1: M = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, at least one element of VLAMDA .lt. ZERO.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, at least one element of vlamda < 0.0."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, 2*VLAMDA(I) .gt. MAXINT for at least one',/,'  value of I = 1,2,...,M.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, 2*vlamda[i-1] > maxint for at least one\nvalue of i = 1,2, "
             "... ,m."},
};

// Means above this value are refused with message 99997 before anything is drawn.
constexpr double kLargestMean = 1073741823.0;
// Candidates at or above 2^31 cannot be converted to int; they are far in
// the tail of every valid mean and are rejected.
constexpr double kCandidateBound = 2147483648.0;

// Stirling's correction S(x) = ln x! - ((x + 1/2) ln x - x + ln sqrt(2 pi)).
double stirling_correction(double x) {
  // Horner form of the series 1/(12x) - 1/(360x^3) + 1/(1260x^5) - 1/(1680x^7); at x = 87 the
  // first term alone is about 0.000958.
  const double v = 1.0 / (x * x);
  return (1.0 / 12.0 - v * (1.0 / 360.0 - v * (1.0 / 1260.0 - v / 1680.0))) / x;
}

// Multiplies uniforms until the product falls below e^-lambda and returns how many factors came
// after the first; the expected number of draws grows with lambda, which is why it serves only
// small means.
int product_method(double lambda, int *igen, int iseed[4]) {
  const double b = math::exp(-lambda);
  double p = qel_seeded_uniform(igen, iseed);
  // With lambda = 0, b is 1, so any first draw below 1 returns 0 at once.
  if (p < b) return 0;
  for (int k = 1;; ++k) {
    p *= qel_seeded_uniform(igen, iseed);
    if (p < b) return k;
  }
}

// Ratio-of-uniforms rejection: the candidate is centred at lambda + 1/2 with spread h, and is
// tested first against cheap squeeze bounds and only then against the log of the Poisson
// probability.
int rejection_method(double lambda, int *igen, int iseed[4]) {
  const double g = 1.0 / lambda;
  const double s = std::sqrt(g);
  const double a = lambda + 0.5;
  const double h = 1.051 / s + 0.2 * s + 0.305;
  const double d = 1.0 + 0.0435 * g;
  const double t = d * (1.0 - 0.13 * g);
  const double w = d * (1.0 + 0.25 * s);
  const double m1 = 0.413 * s + 0.75 * g + 0.475;
  const double m2 = 0.162 * s + 0.35 * g + 0.475;
  bool have_l0 = false;
  double l0 = 0.0;
  for (;;) {
    const double ua = 2.0 * qel_seeded_uniform(igen, iseed) - 1.0;
    const double ub = 2.0 * qel_seeded_uniform(igen, iseed) - 1.0;
    // Both zero would make c 0/0, so the pair is redrawn.
    if (ua == 0.0 && ub == 0.0) continue;
    const double c = std::fabs(ub) >= std::fabs(ua) ? ua / (ub * ub) : ub / (ua * ua);
    const double y = a + h * c;
    // Rejected before the cast to int, which could not represent these values.
    if (y < 0.0 || y >= kCandidateBound) continue;
    const int x = static_cast<int>(y);
    const double gg = c + 0.5 / h;
    const double i = gg > 0.0 ? t * (1.0 - gg * m2) : t * (1.0 + gg * m1);
    // Envelope height: flat at d while |c| <= 1, falling as 1/|c|^3 in the tails.
    const double f = std::fabs(c) > 1.0 ? d / std::fabs(c * c * c) : d;
    const double j = qel_seeded_uniform(igen, iseed) * f;
    // Quick acceptance below the lower squeeze i.
    if (j <= i) return x;
    const double q = 0.552 * gg * gg;
    // Quick rejection above the upper bound, which saves computing a logarithm.
    if (j > w - q + q * q / 2.0) continue;
    double o;
    if (lambda < 87.0) {
      // l0 depends only on lambda, so it is computed once per call and only when the squeezes
      // leave a case undecided.
      if (!have_l0) {
        l0 = -lambda - math::log(s * 0.3989422804014327);
        have_l0 = true;
      }
      // Keeps x - 1 in 0..169 when it indexes the table of (k!)^(-1/k).
      if (x >= 171) continue;
      // x times ln(lambda (x!)^(-1/x)) is x ln lambda - ln x!, which adds the log-probability term
      // to l0.
      o = x == 0 ? l0 : l0 + x * math::log(lambda * kFactorialRoots[x - 1]);
    } else {
      // x must be positive for log(x / lambda); when lambda is at least 87, x = 0 lies far in the
      // tail.
      if (x < 1) continue;
      const double xd = x;
      const double dd = xd - lambda;
      // Far from the mean the log is taken directly; within 2.2 percent a series in n = (x -
      // lambda)/lambda avoids cancellation, so lambda = 100 with x = 102 gives n = 0.02 and takes
      // the series.
      if (std::fabs(dd / lambda) > 0.022) {
        o = dd - (xd + 0.5) * math::log(xd / lambda);
      } else {
        const double n = dd / lambda;
        o = -lambda * n * n / 2.0 - n / 2.0;
        // The series is skipped when its leading term is already negligible.
        if (std::fabs(lambda * n * n / 2.0) > 1e-15) {
          double npow = n * n;  // N^j for j = 2
          double sign = 1.0;    // (-1)^j
          for (int jj = 2;; ++jj) {
            const double lterm = lambda * sign * npow * n / (jj * (jj + 1.0));
            o += lterm + sign * npow / (2.0 * jj);
            // The negated test also ends the loop if a term turns NaN.
            if (!(std::fabs(lterm) > 1e-15)) break;
            npow *= n;
            sign = -sign;
          }
        }
      }
      o -= stirling_correction(xd);
    }
    // Exact test: accept when ln j does not exceed the log-probability o.
    if (math::log(j) <= o) return x;
  }
}

}  // namespace

// Splits at a mean of 7.5: the product of uniforms below it, rejection from 7.5 on.
int qel_poisson_variate_f(const double *lambda, int *igen, int iseed[4]) {
  return *lambda < 7.5 ? product_method(*lambda, igen, iseed) : rejection_method(*lambda, igen, iseed);
}

void G05MEF(const int *m, const double vlamda[], int x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kG05mefFailures> frame("G05MEF", errbuf, errbuf_len);
  if (*m < 1) {
    frame.fail_message<99999>(*m);
    frame.finish(ifail);
    return;
  }
  // Every mean is checked before any variate is drawn, so a refused call leaves the generator
  // untouched.
  for (int i = 0; i < *m; ++i) {
    // The negation also refuses a NaN mean.
    if (!(vlamda[i] >= 0.0)) {
      frame.fail_message<99998>();
      frame.finish(ifail);
      return;
    }
    if (vlamda[i] > kLargestMean) {
      frame.fail_message<99997>();
      frame.finish(ifail);
      return;
    }
  }
  // One variate per mean, in order, all from the same generator stream.
  for (int i = 0; i < *m; ++i) x[i] = qel_poisson_variate_f(&vlamda[i], igen, iseed);
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g05mec(int m, const double vlamda[], int x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mec";
  qel_public_routine<kG05mefFailures>(
      kName, fail, {{vlamda, "vlamda"}, {x, "x"}, {iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
        G05MEF(&m, vlamda, x, &igen, iseed, errbuf, kCodedErrorLength, ifail);
      });
}
