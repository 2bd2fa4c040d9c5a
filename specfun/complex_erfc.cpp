// The scaled complementary error function of a complex argument,
// w(z) = exp(-z^2) erfc(-iz) (the Faddeeva function): s15ddc over the
// by-reference worker S15DDF.  Gautschi's algorithm in the first quadrant
// (a continued fraction, with a truncated Taylor series summed alongside
// near the origin), symmetry in the upper half plane and
// w(z) = 2 exp(-z^2) - w(-z) in the lower half plane, where exp(-z^2) comes
// from the complex exponential with range checks.
#include <cmath>
#include <limits>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/internal_complex_arith.h"
#include "specfun/internal.h"

namespace qel {
namespace {

// The parameters of the algorithm by the machine precision: xs and ys bound
// the region of the Taylor series, h0 its step, a and b the lengths.
struct GautschiBand {
  double eps_below;
  double xs, ys, h0;
  int a, b;
};
constexpr GautschiBand kBands[] = {
    {5e-17, 10.15, 13.41, 2.0, 46, 48}, {5e-15, 8.72, 10.06, 2.0, 40, 39}, {5e-13, 7.44, 7.58, 1.9, 34, 31},
    {5e-11, 6.31, 5.73, 1.7, 28, 28},   {5e-9, 5.33, 4.29, 1.6, 23, 21},
    {std::numeric_limits<double>::infinity(), 4.48, 3.17, 1.6, 18, 15},
};

const GautschiBand &band_for(double eps) {
  for (const GautschiBand &band : kBands)
    if (eps < band.eps_below) return band;
  return kBands[5];
}

constexpr double kTwoBySqrtPi = 1.1283791670955126;

#define QEL_S15DDF_LINE2 "'    argument Z = (',1PE13.5,',',1PE13.5,').')"
constexpr WorkerFailure kS15ddfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** Real part of result overflows when entered with'/" QEL_S15DDF_LINE2,
     .code = QE_RESULT_REAL_OVERFLOW,
     .text = "QE_RESULT_REAL_OVERFLOW:\n    Real part of result overflows when entered with\n"
             "    argument z = (%s,%s).",
     .count = 1},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** Imaginary part of result overflows when entered with'/" QEL_S15DDF_LINE2,
     .code = QE_RESULT_IMAGINARY_OVERFLOW,
     .text = "QE_RESULT_IMAGINARY_OVERFLOW:\n    Imaginary part of result overflows when entered with\n"
             "    argument z = (%s,%s).",
     .count = 1},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** Both real and imaginary parts of result overflow when entered with'/" QEL_S15DDF_LINE2,
     .code = QE_RESULT_OVERFLOW,
     .text = "QE_RESULT_OVERFLOW:\n    Both real and imaginary parts of result overflow when entered with\n"
             "    argument z = (%s,%s).",
     .count = 1},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** Result has less than half precision when entered with'/" QEL_S15DDF_LINE2,
     .code = QE_RESULT_HALF_PRECISION,
     .text = "QE_RESULT_HALF_PRECISION:\n    Result has less than half precision when entered with\n"
             "    argument z = (%s,%s).",
     .count = 1},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** Result has no precision when entered with'/" QEL_S15DDF_LINE2,
     .code = QE_RESULT_NO_PRECISION,
     .text = "QE_RESULT_NO_PRECISION:\n    Result has no precision when entered with\n"
             "    argument z = (%s,%s).",
     .count = 1},
};
#undef QEL_S15DDF_LINE2

}  // namespace

QelComplex S15DDF(const QelComplex *z, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS15ddfFailures> frame("S15DDF", errbuf, errbuf_len);
  const double x = z->re;
  const double y = z->im;
  if (std::isnan(x) || std::isnan(y)) {
    // No region test holds for a NaN: the answer is NaN, without a failure.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    frame.finish(ifail);
    return QelComplex{nan, nan};
  }
  const double rmax = 1.0 / qel_safe_range();
  const double half = 0.5 * rmax;
  const GautschiBand &band = band_for(qel_machine_precision());

  // Quadrant of z; the work is done at X + iY in the first.
  int q;
  if (y >= 0.0) {
    q = x >= 0.0 ? 1 : 2;
  } else {
    q = x < 0.0 ? 3 : 4;
  }
  const double X = std::fabs(x);
  const double Y = std::fabs(y);
  if (q <= 2 && (std::isinf(X) || std::isinf(Y))) {
    // w(z) behaves as i/(sqrt(pi) z) for large |z| in the upper half plane:
    // its limit at an infinite argument is 0 (the fraction would give NaN).
    frame.finish(ifail);
    return QelComplex{0.0, 0.0};
  }

  // Region: the continued fraction alone, or with the Taylor series.
  bool fraction_only = true;
  double h = 0.0;
  int capn = 0;
  int nu = 8;
  double lambda = 0.0;
  if (!(X >= band.xs || Y >= band.ys)) {
    h = band.h0 * (1.0 - Y / band.ys) * std::sqrt(1.0 - (X / band.xs) * (X / band.xs));
    capn = static_cast<int>(6.0 + band.a * h);
    nu = static_cast<int>(9.0 + band.b * h);
    lambda = 1.0;
    for (int i = 0; i < capn; ++i) lambda *= 2.0 * h;
    fraction_only = lambda == 0.0;
  }

  double rr = 0.0, ri = 0.0, sr = 0.0, si = 0.0;
  for (int n = nu; n >= 0; --n) {
    const double np1 = n + 1.0;
    const QelComplex r = qel_real_complex_div(0.5, QelComplex{Y + h + np1 * rr, np1 * ri - X});
    rr = r.re;
    ri = r.im;
    if (!fraction_only && h > 0.0 && n <= capn) {
      const double t = sr + lambda;
      const double sr_new = rr * t - ri * si;
      si = ri * t + rr * si;
      sr = sr_new;
      lambda /= 2.0 * h;
    }
  }
  double u = (fraction_only ? rr : sr) * kTwoBySqrtPi;
  const double v = (fraction_only ? ri : si) * kTwoBySqrtPi;
  if (Y == 0.0) u = X <= std::sqrt(math::log(rmax)) ? math::exp(-X * X) : 0.0;

  QelComplex w{u, q == 2 ? -v : v};
  // How w ended: its failures are those of the exponential that forms it,
  // in the same order.
  ComplexExpOutcome outcome = ComplexExpOutcome::kValue;
  if (q == 3 || q == 4) {
    // w(z) = 2 exp(-z^2) - w(-z), exp(-z^2) = exp(-(X + iY)^2).
    QelComplex e{0.0, 0.0};
    if (std::fmax(X, Y) < std::sqrt(half)) {
      // -(X^2 - Y^2) formed as (Y - X)(Y + X), without cancellation.  An
      // overflow of the exponential shows in its parts, tested below.
      const QelComplex arg{(Y - X) * (Y + X), -2.0 * X * Y};
      ComplexExpOutcome exp_outcome = ComplexExpOutcome::kValue;
      e = qel_checked_exp_f(arg, &exp_outcome);
      if (exp_outcome == ComplexExpOutcome::kHalfPrecision || exp_outcome == ComplexExpOutcome::kNoPrecision)
        outcome = exp_outcome;
    } else if (X <= Y || (Y / X) * Y - X >= -math::log(rmax) / X) {
      outcome = ComplexExpOutcome::kNoPrecision;
    }
    if (outcome == ComplexExpOutcome::kNoPrecision) {
      w = QelComplex{0.0, 0.0};
    } else {
      // An overflowing part is +-rmax; the overflow outranks the loss of
      // precision in the report.
      const bool re_overflow = std::fabs(e.re) > half;
      const bool im_overflow = std::fabs(e.im) > half;
      w.re = re_overflow ? std::copysign(rmax, e.re) : 2.0 * e.re - u;
      w.im = im_overflow ? std::copysign(rmax, e.im) : 2.0 * e.im - v;
      if (q == 4) w.im = -w.im;
      if (re_overflow && im_overflow) {
        outcome = ComplexExpOutcome::kBothOverflow;
      } else if (re_overflow) {
        outcome = ComplexExpOutcome::kRealOverflow;
      } else if (im_overflow) {
        outcome = ComplexExpOutcome::kImaginaryOverflow;
      }
    }
  }

  switch (outcome) {
    case ComplexExpOutcome::kValue:
      break;
    case ComplexExpOutcome::kRealOverflow:
      frame.fail_message<99999>(x, y);
      break;
    case ComplexExpOutcome::kImaginaryOverflow:
      frame.fail_message<99998>(x, y);
      break;
    case ComplexExpOutcome::kBothOverflow:
      frame.fail_message<99997>(x, y);
      break;
    case ComplexExpOutcome::kHalfPrecision:
      frame.fail_message<99996>(x, y);
      break;
    case ComplexExpOutcome::kNoPrecision:
      frame.fail_message<99995>(x, y);
      break;
  }
  frame.finish(ifail);
  return w;
}

}  // namespace qel

using namespace qel;

extern "C" QelComplex s15ddc(QelComplex z, QelErrorRecord *fail) {
  constexpr const char *kName = "s15ddc";
  QelComplex result = {0.0, 0.0};
  qel_public_routine<kS15ddfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    result = S15DDF(&z, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}
