// Bounds on the significance level of the Durbin-Watson statistic d: the
// probabilities that the lower and upper bounding statistics d_L and d_U,
// ratios of quadratic forms in the eigenvalues 2 (1 - cos(j pi / n)), fall
// below d, each from P(sum (lambda_j - d) u_j^2 < 0) by Pan's procedure
// (n <= 60) or Imhof's integral.
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"

namespace qel {

namespace {

// g01epc checks n > ip itself, before it allocates the workspace: the
// worker's first failure carries no public report.
constexpr WorkerFailure kG01epfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. IP:',/,4X,'N = ',I16,', IP = ',I16,'.')"},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, IP .lt. 1: IP = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, ip = %s.\nConstraint: ip >= 1."},
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry, D .lt. 0.0: D = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, d = %s.\nConstraint: d >= 0.0."},
};

// P(sum over the first m weights of w_j u_j^2 < 0); w holds m + 1 slots.
double below_zero(int m, int n, double w[]) {
  double c = 0.0;
  return n > 60 ? qel_imhof_probability(&m, w, &c) : qel_pan_probability(&m, w, &c);
}

}  // namespace

void G01EPF(const int *n, const int *ip, const double *d, double *pdl, double *pdu, double work[], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01epfFailures> frame("G01EPF", errbuf, errbuf_len);
  const int nn = *n, k = *ip;
  const double dv = *d;
  if (nn <= k) {
    frame.fail_message<99999>(nn, k);
  } else if (k < 1) {
    frame.fail_message<99998>(k);
  } else if (!(dv >= 0.0)) {
    frame.fail_message<99997>(dv);
  } else {
    const int m = nn - k;
    // 2 (1 - cos(j pi/n)), formed as 4 sin(j pi/(2n))^2: no cancellation
    // for small j, and the angle reduced exactly.
    auto eigenvalue = [&](int j) {
      const double s = qel_sin_cos_pi_ratio(j, 2 * static_cast<std::int64_t>(nn)).sin;
      return 4.0 * (s * s);
    };
    for (int j = 1; j <= nn - 1; ++j) work[j - 1] = eigenvalue(j) - dv;
    *pdl = below_zero(m, nn, work);
    for (int j = 1; j <= nn - 1; ++j) work[j - 1] = eigenvalue(k + j - 1) - dv;
    *pdu = below_zero(m, nn, work);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g01epc(int n, int ip, double d, double *pdl, double *pdu, QelErrorRecord *fail) {
  constexpr const char *kName = "g01epc";
  qel_public_routine<kG01epfFailures>(kName, fail, {{pdl, "pdl"}, {pdu, "pdu"}}, [&](char *errbuf, int *ifail) {
    if (!qel_check<QE_INT_2>(ip < n, fail, kName, "n", n, "ip", ip, "n>ip")) return false;
    Workspace<double> work(n < 1 ? 1 : static_cast<std::int64_t>(n));
    if (!work) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return false;
    }
    G01EPF(&n, &ip, &d, pdl, pdu, work.get(), errbuf, kCodedErrorLength, ifail);
    return true;
  });
}
