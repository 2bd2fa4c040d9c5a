// Exponential integral E1, cosine integral Ci and sine integral Si of a real
// argument: fixed argument ranges with polynomials in a mapped variable,
// the asymptotic forms with the auxiliary functions f and g of Si and Ci,
//   Ci(x) = f(x) sin x - g(x) cos x,  Si(x) = pi/2 - f(x) cos x - g(x) sin x,
// and, for E1 of a negative argument (the real value -Ei(-x)), a ratio of
// two Chebyshev series near the zero of Ei and [9/9] rational functions in
// continued-fraction form beyond.  The public routines, the by-reference
// twins S13AAF and S13ACF with their coded records, and the Si twin
// qel_sine_integral_f.
#include <array>
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/exp_integral_tables.h"
#include "specfun/internal.h"

namespace qel {
namespace {

namespace tables = qel::tables;

// Two units in the last place above the double nearest pi/2.
constexpr double kHalfPiLimit = 1.570796326794897;

// E1 for 0 < x < limit (the caller has checked x > 0); 0 from the limit on.
double e1_positive(double x, double limit) {
  if (x <= 1.0) return qel_horner_low_first(tables::kE1Unit, 2.0 * x - 1.0) - math::log(x);
  if (x <= 2.0) return qel_horner_low_first(tables::kE1OneTwo, 2.0 * x - 3.0);
  if (x <= 4.0) return qel_horner_low_first(tables::kE1TwoFour, x - 3.0);
  if (x < limit) {
    const double t = 14.5 / (x + 3.25) - 1.0;
    return math::exp(-x) * qel_horner_low_first(tables::kE1Large, t) / x;
  }
  return 0.0;
}

// Ci for x > 0 (NaN excluded by the caller).
double cosine_integral(double x) {
  if (x <= 16.0) return math::log(x) + qel_horner_low_first(tables::kCiSmall, x * x / 128.0 - 1.0);
  if (x < 1e16) {
    const double y = x * x;
    const double t = 512.0 / y - 1.0;
    const double f = qel_horner_low_first(tables::kSiCiF, t);
    const double g = qel_horner_low_first(tables::kSiCiG, t);
    const QelSinCos e = qel_sin_cos(x);
    return e.sin * f / x - e.cos * g / y;
  }
  return 0.0;
}

// Si for x not NaN, the sign of the large-argument results taken from
// `negative`.
double sine_integral(double x, bool negative) {
  const double a = std::fabs(x);
  double s;
  if (a <= 16.0) return x * qel_horner_low_first(tables::kSiSmall, x * x / 128.0 - 1.0);
  if (a < 1e17) {
    const double y = x * x;
    const double t = 512.0 / y - 1.0;
    const double f = qel_horner_low_first(tables::kSiCiF, t);
    const double g = qel_horner_low_first(tables::kSiCiG, t);
    const QelSinCos e = qel_sin_cos(a);
    s = std::fabs(kHalfPiLimit - e.cos * f / a - e.sin * g / y);
  } else {
    s = kHalfPiLimit;
  }
  return negative ? -s : s;
}

// The continued fraction P9 + R8/((P8 - x) + R7/(... + R0/(P0 - x))),
// evaluated from the innermost term out, two levels per step.
double e1_fraction(const std::array<double, 10> &p, const std::array<double, 9> &r, double x) {
  double e = p[0] - x;
  for (int k = 0; k < 4; ++k) {
    e = r[2 * k + 1] / ((p[2 * k + 1] - x) + r[2 * k] / e) + (p[2 * k + 2] - x);
  }
  return r[8] / e + p[9];
}

// The two series of -6 < x < 0 by the recurrence s_k = a_k + t s_(k-1) -
// s_(k-2): s_9 - s_7.
double e1_series(const std::array<double, 10> &a, double t) {
  double prev = 0.0, cur = a[0], before_last = 0.0;
  for (int k = 1; k < 10; ++k) {
    const double next = a[k] + t * cur - prev;
    prev = cur;
    cur = next;
    if (k == 7) before_last = cur;
  }
  return cur - before_last;
}

// The zero of Ei in two parts and Euler's constant.
constexpr double kEiZeroHi = 0.3725074107813667;
constexpr double kEiZeroLo = 1.3140183414386026e-17;
constexpr double kEuler = 0.5772156649015329;

}  // namespace

double qel_exp_integral_neg_f(const double *xp) {
  const double x = *xp;
  if (x > -6.0) {
    const double t = -(2.0 / 3.0) * x - 2.0;
    const double s = e1_series(tables::kE1NegA, t);
    const double tt = e1_series(tables::kE1NegB, t);
    const double q = x + kEiZeroHi + kEiZeroLo;
    const double r = -q / kEiZeroHi;
    if (r > -1.0) {
      if (r < -0.5) {
        // Here 1 + r = -x/x0 is small as x approaches 0, and r, rounded
        // near -1, has lost its low digits (and r = -q/hi, divided by the
        // high part of x0 alone, would put lo/x into 1 + r): 1 + r is
        // formed as -x/x0 instead.  ln(1 + r) is a plain logarithm in this
        // range either way.
        return q * s / tt - math::log(-x / (kEiZeroHi + kEiZeroLo));
      }
      QelCodedError errbuf = {};
      int ifail = 1;
      return q * s / tt - S01BAF(&r, errbuf, kCodedErrorLength, &ifail);
    }
    return -math::log(-x) - kEuler;
  }
  if (x > -12.0) return math::exp(-x) * e1_fraction(tables::kE1NegPSix, tables::kE1NegRSix, x) / x;
  if (x > -24.0) return math::exp(-x) * e1_fraction(tables::kE1NegPTwelve, tables::kE1NegRTwelve, x) / x;
  return math::exp(-x) * (1.0 - e1_fraction(tables::kE1NegPTail, tables::kE1NegRTail, x) / x) / x;
}

double qel_sine_integral_f(const double *x, int *ifail) {
  *ifail = 0;
  if (std::isnan(*x)) return *x;  // NaN takes no range
  return sine_integral(*x, std::signbit(*x));
}

namespace {

constexpr WorkerFailure kS13aafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, X .eq. 0.0.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** Evaluation abandoned due to likelihood of overflow.')"},
};

constexpr WorkerFailure kS13acfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, X .le. 0.0: X =',1PE12.4,'.')"},
};

}  // namespace

double S13AAF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS13aafFailures> frame("S13AAF", errbuf, errbuf_len);
  const double limit = -math::log(qel_safe_range());
  const double xv = *x;
  double result = 0.0;
  if (xv == 0.0 || std::isnan(xv)) {
    frame.fail_message<99999>();
  } else if (xv < -limit) {
    frame.fail_message<99998>();
  } else if (xv < 0.0) {
    result = qel_exp_integral_neg_f(&xv);
  } else if (xv <= limit) {
    result = e1_positive(xv, INFINITY);
  }
  frame.finish(ifail);
  return result;
}

double S13ACF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS13acfFailures> frame("S13ACF", errbuf, errbuf_len);
  double result = 0.0;
  if (!(*x > 0.0)) {
    frame.fail_message<99999>(*x);
  } else {
    result = cosine_integral(*x);
  }
  frame.finish(ifail);
  return result;
}

}  // namespace qel

using namespace qel;

double s13aac(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s13aac";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0")) return 0.0;
  const double result = e1_positive(x, 708.3);
  qel_report_success(kName, fail);
  return result;
}

double s13acc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "s13acc";
  qel_clear_record(fail);
  if (!qel_real_above(fail, kName, "x", x, 0.0, "0")) return 0.0;
  const double result = cosine_integral(x);
  qel_report_success(kName, fail);
  return result;
}

double s13adc(double x) {
  if (std::isnan(x)) return x;  // NaN takes no range
  return sine_integral(x, x < 0.0);
}
