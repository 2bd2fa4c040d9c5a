// g02fac: standardised and Studentized residuals, Cook's distances and
// Atkinson's statistics from the residuals and leverages of a fit; g02fcc
// and its by-reference worker G02FCF: the Durbin-Watson statistic of the
// residuals in observation order with the bound probabilities of G01EPF.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "regression/internal_correlation.h"
#include "regression/qel_g02.h"

namespace qel {
namespace {

constexpr WorkerFailure kG02fcfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .le. IP: N = ',I16,' IP = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, n = %s, p = %s.\nConstraint: n > p."},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, IP .lt. 1: IP = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, p = %s.\nConstraint: p >= 1."},
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry, The mean of RES is not approximately 0.0,',' mean = ',E13.5,'.')",
     .code = QE_RESID_MEAN,
     .text = "QE_RESID_MEAN:\n    On entry, The mean of res is not approximately 0.0, mean = %s."},
    {.ierror = 3,
     .message = 99996,
     .lines = "(' ** On entry all residuals are identical.')",
     .code = QE_RESID_IDEN,
     .text = "QE_RESID_IDEN:\n    On entry, all residuals are identical."},
};

// The machine precision of the by-reference workers.
constexpr double kWorkerEpsilon = 1.11022302462516e-16;

}  // namespace

void G02FCF(const int *n, const int *ip, const double res[], double *d, double *pdl, double *pdu, double work[],
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02fcfFailures> frame("G02FCF", errbuf, errbuf_len);
  [&] {
    if (*ip < 1) return frame.fail_message<99998>(*ip);
    if (*n <= *ip) return frame.fail_message<99999>(*n, *ip);
    const std::ptrdiff_t nn = *n;
    // The sums are formed on the residuals scaled by a power of two that
    // brings the largest to [1, 2): the ratio D does not change, and
    // residuals whose squares would overflow or underflow give the same D
    // as any multiple of them.  The scaling is exact, so residuals of
    // moderate size give the same sums as unscaled ones.  A NaN or an
    // infinity leaves the residuals unscaled.
    double largest = 0.0;
    bool finite = true;
    for (std::ptrdiff_t k = 0; k < nn; ++k) {
      const double a = std::fabs(res[k]);
      if (!(a <= DBL_MAX)) finite = false;
      else if (a > largest) largest = a;
    }
    const int shift = finite && largest > 0.0 ? -std::ilogb(largest) : 0;
    double *const scaled = work;
    for (std::ptrdiff_t k = 0; k < nn; ++k) scaled[k] = std::ldexp(res[k], shift);
    // Added in pairs of consecutive elements, the odd last one alone.
    double total = 0.0;
    std::ptrdiff_t i = 0;
    for (; i + 1 < nn; i += 2) total += scaled[i] + scaled[i + 1];
    if (i < nn) total += scaled[i];
    const double mean = std::ldexp(total / static_cast<double>(nn), -shift);
    if (std::fabs(mean) > std::sqrt(kWorkerEpsilon)) return frame.fail_message<99997>(mean);
    const int one = 1;
    const double s = ddot_(n, scaled, &one, scaled, &one);
    double u = 0.0;
    for (std::ptrdiff_t k = 0; k + 1 < nn; ++k) {
      const double diff = scaled[k] - scaled[k + 1];
      u += diff * diff;
    }
    // Identical residuals by equality: a NaN residual goes on to NaN results.
    if (u == 0.0) return frame.fail_message<99996>();
    *d = u / s;
    if (std::isnan(*d)) {
      *pdl = *pdu = std::nan("");
      return;
    }
    // N > IP >= 1 and 0 <= D <= 4: the bounds' checks pass; the call is
    // silent all the same, and gives NaN bounds if it ever refused.
    QelCodedError inner = {};
    int inner_ifail = 1;
    G01EPF(n, ip, d, pdl, pdu, work, inner, kCodedErrorLength, &inner_ifail);
    if (inner_ifail != 0) *pdl = *pdu = std::nan("");
  }();
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g02fac(int n, int ip, int nres, const double res[], const double h[], double rms,
                       double resid_stats[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02fac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{res, "res"}, {h, "h"}, {resid_stats, "resid_stats"}}) ||
      !qel_int_at_least(fail, kName, "ip", ip, 1, "1") ||
      !qel_int_above_arg(fail, kName, "n", n, "ip+1", static_cast<std::int64_t>(ip) + 1) ||
      !qel_real_above(fail, kName, "rms", rms, 0.0, "0.0e0") || !qel_int_at_least(fail, kName, "nres", nres, 1, "1") ||
      !qel_check<QE_2_INT_ARG_GT>(nres <= n, fail, kName, "n", n, "nres", nres, "nres", "n"))
    return;
  const double d = static_cast<double>(n) - ip;
  const double p = ip;
  for (std::ptrdiff_t i = 0; i < nres; ++i) {
    double *row = resid_stats + 4 * i;
    if (res[i] == 0.0 || std::isnan(res[i])) {
      row[0] = row[1] = row[2] = row[3] = 0.0;
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "h[%2" PRId64 "]", static_cast<std::int64_t>(i));
    // A NaN leverage is refused by the second test.
    const char *nm = name;
    if (!qel_check<QE_REAL_ARG_GE>(!(h[i] >= 1.0), fail, kName, nm, "1.0e0", nm, h[i]) ||
        !qel_real_above(fail, kName, nm, h[i], 0.0, "0.0e0"))
      return;
    const double v = rms * (1.0 - h[i]);
    const double q = res[i] * res[i] / v;
    if (!(d - q > 0.0)) {
      std::snprintf(name, sizeof name, "res[%2" PRId64 "]", static_cast<std::int64_t>(i));
      qel_report<QE_RESID_LARG>(fail, kName, nm, res[i], "rms", rms);
      return;
    }
    const double r = res[i] / std::sqrt(v);
    const double t = r * std::sqrt((d - 1.0) / (d - q));
    row[0] = r;
    row[1] = t;
    row[2] = q * h[i] / (p * (1.0 - h[i]));
    row[3] = std::sqrt(d / p) * std::sqrt(h[i] / (1.0 - h[i])) * t;
  }
  qel_report_success(kName, fail);
}

extern "C" void g02fcc(int n, int p, const double res[], double *d, double *pdl, double *pdu,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02fcc";
  qel_public_routine<kG02fcfFailures>(
      kName, fail, {{res, "res"}, {d, "d"}, {pdl, "pdl"}, {pdu, "pdu"}}, [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT_2>(p < n, fail, kName, "n", n, "p", p, "n>p")) return false;
        Workspace<double> work(static_cast<std::int64_t>(n));
        if (!work) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        // The statistic and its bounds reach the caller only on success.
        double stat = 0.0, lower = 0.0, upper = 0.0;
        G02FCF(&n, &p, res, &stat, &lower, &upper, work.get(), errbuf, kCodedErrorLength, ifail);
        if (*ifail == 0) {
          *d = stat;
          *pdl = lower;
          *pdu = upper;
        }
        return true;
      });
}
