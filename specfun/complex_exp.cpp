// The complex exponential with range checks, S01EAF, in its by-reference
// and by-value flavours.  exp(z) = e^x (cos y + i sin y); where e^x alone
// overflows, each part is formed as exp(x + ln|factor|) so that a part
// whose factor is small still comes out finite.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker_frame.h"
#include "specfun/internal_complex_arith.h"

namespace qel {
namespace {

struct ExpLimits {
  double lnmax;  // largest exponent with a finite exponential
  double bigr;   // value put into an overflowed part
  double zmax;   // beyond this |y|, sin and cos carry no precision
  double zhalf;  // beyond this |y|, less than half precision
};

// The flavours differ in their machine constants, the largest argument of
// sin and cos among them.
struct ExpRefFlavour : RefFlavour {
  static double max_trig() {
    const int ignored = 0;
    return qel_max_trig_arg(&ignored);
  }
};

struct ExpValueFlavour : ValueFlavour {
  static double max_trig() { return 18446744073709551616.0; }  // 2^64
};

template <class F>
ExpLimits limits() {
  const double eps = F::precision();
  ExpLimits l;
  l.bigr = 1.0 / F::safe();
  l.lnmax = math::log(l.bigr);
  l.zmax = std::fmin(F::max_trig(), 1.0 / eps);
  l.zhalf = math::pow(1.0 / eps, 0.75) > l.zmax ? l.zmax : std::sqrt(l.zmax);
  return l;
}

// exp(z) and how it ended.
QelComplex checked_exp(QelComplex z, const ExpLimits &l, ComplexExpOutcome *outcome) {
  const double x = z.re;
  const double y = z.im;
  *outcome = ComplexExpOutcome::kValue;
  if (std::fabs(y) > l.zmax) {
    *outcome = ComplexExpOutcome::kNoPrecision;
    return QelComplex{0.0, 0.0};
  }
  const QelSinCos e = qel_sin_cos(y);
  const double c = e.cos;
  const double s = e.sin;
  bool overflow[2] = {false, false};
  double part[2];
  const double factor[2] = {c, s};
  if (x <= l.lnmax) {
    const double e = math::exp(x);
    part[0] = e * c;
    part[1] = e * s;
  } else {
    // Each part on its own: exp(x + ln|factor|), 0 for an exact zero factor.
    for (int i = 0; i < 2; ++i) {
      if (factor[i] == 0.0) {
        part[i] = 0.0;
        continue;
      }
      const double t = x + math::log(std::fabs(factor[i]));
      if (t > l.lnmax) {
        part[i] = std::copysign(l.bigr, factor[i]);
        overflow[i] = true;
      } else {
        part[i] = std::copysign(math::exp(t), factor[i]);
      }
    }
  }
  if (overflow[0] && overflow[1]) {
    *outcome = ComplexExpOutcome::kBothOverflow;
  } else if (std::fabs(y) > l.zhalf) {
    *outcome = ComplexExpOutcome::kHalfPrecision;
  } else if (overflow[0]) {
    *outcome = ComplexExpOutcome::kRealOverflow;
  } else if (overflow[1]) {
    *outcome = ComplexExpOutcome::kImaginaryOverflow;
  }
  return QelComplex{part[0], part[1]};
}

// Failures of the by-reference S01EAF; no public routine reads them.
constexpr WorkerFailure kS01eafFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** Argument Z causes overflow in real part of result:'/'    Z = (',1PE13.5,',',1PE13.5,').')",
     .count = 1},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** Argument Z causes overflow in imaginary part of result:'/"
              "'    Z = (',1PE13.5,',',1PE13.5,').')",
     .count = 1},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** Argument Z causes overflow in both real and imaginary parts of result:'/"
              "'    Z = (',1PE13.5,',',1PE13.5,').')",
     .count = 1},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** The imaginary part of argument Z is so large that the result is'/"
              "'    accurate to less than half precision: Z = (',1PE13.5,',',1PE13.5,').')",
     .count = 1},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** The imaginary part of argument Z is so large that the result has no'/"
              "'    precision: Z = (',1PE13.5,',',1PE13.5,').')",
     .count = 1},
};

// Failures of the by-value copy, by failure number 1 to 5.
constexpr ValueWorkerFailure kS01eafValueFailures[] = {
    {1, " ** Argument Z causes overflow in real part of result:\n    Z = (%13.5e,%13.5e)"},
    {2, " ** Argument Z causes overflow in imaginary part of result:\n    Z = (%13.5e,%13.5e)"},
    {3, " ** Argument Z causes overflow in both real and imaginary parts of result:\n    Z = (%13.5e,%13.5e)"},
    {4,
     " ** The imaginary part of argument Z is so large that the result is\n"
     "    accurate to less than half precision: Z = (%13.5e,%13.5e)"},
    {5,
     " ** The imaginary part of argument Z is so large that the result has no\n"
     "    precision: Z = (%13.5e,%13.5e)"},
};

using S01eaf = TwinFrames<kS01eafFailures, kS01eafValueFailures>;

// S01EAF in either flavour: exp(z), its failure raised on the flavour's
// frame.
template <class F, class Frame>
QelComplex s01eaf_body(Frame &frame, QelComplex z) {
  ComplexExpOutcome outcome = ComplexExpOutcome::kValue;
  const QelComplex result = checked_exp(z, limits<F>(), &outcome);
  switch (outcome) {
    case ComplexExpOutcome::kValue:
      break;
    case ComplexExpOutcome::kRealOverflow:
      fail_row<0>(frame, z.re, z.im);
      break;
    case ComplexExpOutcome::kImaginaryOverflow:
      fail_row<1>(frame, z.re, z.im);
      break;
    case ComplexExpOutcome::kBothOverflow:
      fail_row<2>(frame, z.re, z.im);
      break;
    case ComplexExpOutcome::kHalfPrecision:
      fail_row<3>(frame, z.re, z.im);
      break;
    case ComplexExpOutcome::kNoPrecision:
      fail_row<4>(frame, z.re, z.im);
      break;
  }
  return result;
}

}  // namespace

QelComplex qel_checked_exp_f(QelComplex z, ComplexExpOutcome *outcome) {
  return checked_exp(z, limits<ExpRefFlavour>(), outcome);
}

QelComplex S01EAF(const QelComplex *z, char *errbuf, int errbuf_len, int *ifail) {
  S01eaf::Ref frame("S01EAF", errbuf, errbuf_len);
  const QelComplex result = s01eaf_body<ExpRefFlavour>(frame, *z);
  frame.finish(ifail);
  return result;
}

namespace byval {

QelComplex qel_checked_exp(QelComplex z, ComplexExpOutcome *outcome) {
  return checked_exp(z, limits<ExpValueFlavour>(), outcome);
}

int S01EAF(QelComplex *result, QelComplex z, int *ifail) {
  S01eaf::Value frame("S01EAF");
  const QelComplex value = s01eaf_body<ExpValueFlavour>(frame, z);
  *ifail = frame.finish(*ifail);
  *result = value;
  return *ifail;
}

}  // namespace byval
}  // namespace qel
