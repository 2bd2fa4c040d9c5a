// Associated Legendre functions P_n^m(x), n = 0 .. nl, of a fixed integer
// order m and real x in [-1, 1], unnormalised or normalised: s22aac and its
// by-value worker S22AAF.
//
// The functions carry no factor (-1)^m: P_m^m(x) = (2m)!/(2^m m!)
// (1 - x^2)^(m/2) >= 0, and P_n^(-m) = (n - m)!/(n + m)! P_n^m.  They are
// computed by the three-term recurrence upward in the degree, started from
// P_m^m without its power of (1 - x^2), which is applied at the end.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/internal.h"

namespace qel {
namespace byval {
namespace {

constexpr ValueWorkerFailure kS22aafFailures[] = {
    {1, "\n ** On entry, MODE .lt. 1: MODE = %16ld"},
    {1, "\n ** On entry, MODE .gt. 2: MODE = %16ld"},
    {1, "\n ** On entry, abs(X) .gt. 1.0: abs(X) = %13.5e"},
    {1, "\n ** On entry, NL .lt. 0 when abs(M) .eq. 0: NL = %16ld"},
    {1, "\n ** On entry, NL .gt. 100 when abs(M) .eq. 0: NL = %16ld"},
    {1, "\n ** On entry, NL .lt. 0 when abs(M) .ne. 0: NL = %16ld"},
    {1, "\n ** On entry, abs(M) .gt. 27: abs(M) = %16ld"},
    {1, "\n ** On entry, NL + abs(M) .gt. 55:\n    NL = %16ld abs(M) = %16ld"},
};

// (n + k)!/(n - k)!, the product of the integers n - k + 1 .. n + k.
double ratio_of_factorials(int n, int k) {
  double product = 1.0;
  for (int i = n - k + 1; i <= n + k; ++i) product *= i;
  return product;
}

// The conditions on the arguments of S22AAF, each true when it fails,
// found once: S22AAF raises the row of one of them, and s22aac reports one
// in its own order.  The order and the sum are formed in 64 bits: |INT_MIN|
// and nl + |m| for a large nl do not fit an int.
struct LegendreArguments {
  std::int64_t order = 0;    // |m|
  std::int64_t degree = 0;   // nl
  bool mode_below = false;   // mode < 1
  bool mode_above = false;   // mode > 2
  bool x_outside = false;    // |x| > 1, or x NaN
  bool nl_negative = false;  // nl < 0
  bool nl_above = false;     // nl > 100 when m = 0
  bool order_above = false;  // |m| > 27
  bool sum_above = false;    // nl + |m| > 55 when m != 0
};

LegendreArguments legendre_arguments(int mode, double x, int m, int nl) {
  LegendreArguments c;
  c.order = m < 0 ? -static_cast<std::int64_t>(m) : m;
  c.degree = nl;
  c.mode_below = mode < 1;
  c.mode_above = mode > 2;
  c.x_outside = !(std::fabs(x) <= 1.0);
  c.nl_negative = c.degree < 0;
  c.nl_above = c.order == 0 && c.degree > 100;
  c.order_above = c.order > 27;
  c.sum_above = c.order != 0 && c.degree + c.order > 55;
  return c;
}

// P_n^m(x), n = 0 .. nl, into p for valid arguments.
void legendre_functions(int mode, double x, int m, int nl, double p[]) {
  const int k = m < 0 ? -m : m;
  if (k == 0) {
    p[0] = 1.0;
    if (nl > 0) p[1] = x;
    for (int n = 2; n <= nl; ++n) p[n] = ((2 * n - 1) * x * p[n - 1] - (n - 1) * p[n - 2]) / n;
    if (mode == 2) {
      for (int n = 0; n <= nl; ++n) p[n] *= std::sqrt(n + 0.5);
    }
    return;
  }
  for (int n = 0; n <= nl; ++n) p[n] = 0.0;
  double f = 1.0;  // (2k)!/k!
  for (int i = k + 1; i <= 2 * k; ++i) f *= i;
  if (k <= nl) p[k] = math::pow(0.5, k) * f;
  for (int n = k; n < nl; ++n) {
    const double below = n > k ? p[n - 1] : 0.0;
    p[n + 1] = ((2 * n + 1) * x * p[n] - (n + k) * below) / (n - k + 1);
  }
  // (1 - x^2)^(k/2), with 1 - x^2 formed without cancellation near |x| = 1.
  const double power = math::pow(std::sqrt((1.0 - x) * (1.0 + x)), k);
  for (int n = k; n <= nl; ++n) p[n] *= power;
  if (mode == 2 || m < 0) {
    double lk = f;  // L(k) = (2k)!: f times 2 .. k
    for (int i = 2; i <= k; ++i) lk *= i;
    for (int n = k; n <= nl; ++n) {
      const double ln = n == k ? lk : (n == k + 1 ? lk * (2 * k + 1) : ratio_of_factorials(n, k));
      if (mode == 2) {
        p[n] *= std::sqrt((n + 0.5) / ln);
      } else {
        p[n] /= ln;
      }
    }
  }
}

// S22AAF, handing back the conditions it found for s22aac.
LegendreArguments s22aaf_run(int mode, double x, int m, int nl, double p[], int *ifail) {
  ValueWorkerFrame<kS22aafFailures> frame("S22AAF");
  const LegendreArguments c = legendre_arguments(mode, x, m, nl);
  // S22AAF reports the last failing condition in the order mode, x, nl and
  // |m|; the frame keeps the first failure raised, so they are raised last
  // to first.
  if (c.order == 0) {
    if (c.nl_above) {
      frame.fail_row<4>(c.degree);
    } else if (c.nl_negative) {
      frame.fail_row<3>(c.degree);
    }
  } else if (c.sum_above) {
    frame.fail_row<7>(c.degree, c.order);
  } else if (c.order_above) {
    frame.fail_row<6>(c.order);
  } else if (c.nl_negative) {
    frame.fail_row<5>(c.degree);
  }
  if (c.mode_below) {
    frame.fail_row<0>(mode);
  } else if (c.mode_above) {
    frame.fail_row<1>(mode);
  } else if (c.x_outside) {
    frame.fail_row<2>(std::fabs(x));
  }
  if (!frame.failed()) legendre_functions(mode, x, m, nl, p);
  *ifail = frame.finish(*ifail);
  return c;
}

}  // namespace

int S22AAF(int mode, double x, int m, int nl, double p[], int *ifail) {
  s22aaf_run(mode, x, m, nl, p, ifail);
  return *ifail;
}

}  // namespace byval

namespace {

// s22aac's report of the conditions S22AAF found, the first that fails in
// the order x, mode, nl, |m|, nl + |m|, nl when m = 0: true when none fails
// (nothing reported), else its report and false.
bool legendre_arguments_valid(QelErrorRecord *fail, const char *routine, const byval::LegendreArguments &c,
                              int mode, double x, int m, int nl) {
  if (c.x_outside) {
    qel_report<QE_REAL>(fail, routine, "x", x, "abs(x) <= 1.0");
  } else if (c.mode_below || c.mode_above) {
    qel_report<QE_INT>(fail, routine, "mode", mode, "mode = 1 or 2");
  } else if (c.nl_negative) {
    qel_report<QE_INT>(fail, routine, "nl", nl, "nl >= 0");
  } else if (c.order_above) {
    qel_report<QE_INT>(fail, routine, "m", m, "abs(m) <= 27");
  } else if (c.sum_above) {
    qel_report<QE_INT_2>(fail, routine, "m", m, "nl", nl, "nl <= 55 - ABS(m) when m != 0");
  } else if (c.nl_above) {
    qel_report<QE_INT_2>(fail, routine, "m", m, "nl", nl, "nl <= 100 when m = 0");
  } else {
    return true;
  }
  return false;
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void s22aac(int mode, double x, int m, int nl, double p[], QelErrorRecord *fail) {
  constexpr const char *kName = "s22aac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{p, "p"}})) return;
  int ifail = 1;
  const byval::LegendreArguments c = byval::s22aaf_run(mode, x, m, nl, p, &ifail);
  if (fail != nullptr) fail->errnum = ifail;
  if (legendre_arguments_valid(fail, kName, c, mode, x, m, nl)) qel_report_success(kName, fail);
}
