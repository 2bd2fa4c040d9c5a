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

}  // namespace

int S22AAF(int mode, double x, int m, int nl, double p[], int *ifail) {
  ValueWorkerFrame<kS22aafFailures> frame("S22AAF");
  // The order and the sum are formed in 64 bits: |INT_MIN| and nl + |m|
  // for a large nl do not fit an int.
  const std::int64_t k64 = m < 0 ? -static_cast<std::int64_t>(m) : m;
  const std::int64_t nl64 = nl;
  // Every check sets the failure and its text, a later one replacing an
  // earlier one; the frame keeps the first, so the checks are made last
  // to first.
  if (k64 == 0) {
    if (nl64 > 100) {
      frame.fail<4>(nl64);
    } else if (nl64 < 0) {
      frame.fail<3>(nl64);
    }
  } else {
    if (nl64 + k64 > 55) {
      frame.fail<7>(nl64, k64);
    } else if (k64 > 27) {
      frame.fail<6>(k64);
    } else if (nl64 < 0) {
      frame.fail<5>(nl64);
    }
  }
  if (mode < 1) {
    frame.fail<0>(mode);
  } else if (mode > 2) {
    frame.fail<1>(mode);
  } else if (!(std::fabs(x) <= 1.0)) {
    frame.fail<2>(std::fabs(x));
  }

  if (!frame.failed()) {
    const int k = static_cast<int>(k64);
    if (k == 0) {
      p[0] = 1.0;
      if (nl > 0) p[1] = x;
      for (int n = 2; n <= nl; ++n) p[n] = ((2 * n - 1) * x * p[n - 1] - (n - 1) * p[n - 2]) / n;
      if (mode == 2) {
        for (int n = 0; n <= nl; ++n) p[n] *= std::sqrt(n + 0.5);
      }
    } else {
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
  }
  *ifail = frame.finish(*ifail);
  return *ifail;
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void s22aac(int mode, double x, int m, int nl, double p[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, "s22aac", {{p, "p"}})) return;
  int ifail = 1;
  byval::S22AAF(mode, x, m, nl, p, &ifail);
  if (fail != nullptr) fail->errnum = ifail;
  if (ifail == 0) {
    qel_report_success("s22aac", fail);
    return;
  }
  if (ifail != 1) {
    qel_report<QE_INTERNAL_ERROR>(fail, "s22aac");
    return;
  }
  // The failure found again, in 64 bits as in the worker.
  const std::int64_t k = m < 0 ? -static_cast<std::int64_t>(m) : m;
  const std::int64_t nl64 = nl;
  if (qel_check<QE_REAL>(std::fabs(x) <= 1.0, fail, "s22aac", "x", x, "abs(x) <= 1.0") &&
      qel_check<QE_INT>(mode == 1 || mode == 2, fail, "s22aac", "mode", mode, "mode = 1 or 2") &&
      qel_check<QE_INT>(nl >= 0, fail, "s22aac", "nl", nl, "nl >= 0") &&
      qel_check<QE_INT>(k <= 27, fail, "s22aac", "m", m, "abs(m) <= 27") &&
      qel_check<QE_INT_2>(m == 0 || nl64 + k <= 55, fail, "s22aac", "m", m, "nl", nl,
                          "nl <= 55 - ABS(m) when m != 0") &&
      qel_check<QE_INT_2>(m != 0 || nl <= 100, fail, "s22aac", "m", m, "nl", nl, "nl <= 100 when m = 0")) {
    qel_report<QE_INTERNAL_ERROR>(fail, "s22aac");
  }
}
