// Zeros of a vector autoregressive or moving-average operator: g13dxc
// checks its arguments, allocates the workspace and calls the by-reference
// worker G13DXF, which builds the companion matrix of the operator (as its
// transpose, which has the same eigenvalues) and returns its eigenvalues
// with their moduli.  The non-zero eigenvalues are the reciprocals of the
// zeros of det(I - Phi(1) z - ... - Phi(p) z^p).
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "timeseries/vector_series/internal.h"

namespace qel {

bool qel_tsa_companion_eigen_f(const int *ip, const int *k, const double *par, double *a, double *rr, double *ri,
                               int *iwork, const int *n) {
  const std::ptrdiff_t nn = *n;
  const int kk = *k;
  for (std::ptrdiff_t j = 0; j < nn * nn; ++j) a[j] = 0.0;
  // Column i: row i of Phi(1), then of Phi(2), ..., of Phi(ip).
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(kk) * *ip;
  for (int i = 0; i < kk; ++i)
    for (std::ptrdiff_t l = 0; l < count; ++l) a[i * nn + l] = par[i + l * kk];
  for (int l = 1; l < *ip; ++l)
    for (int j = 0; j < kk; ++j) a[static_cast<std::ptrdiff_t>(l * kk + j) * nn + (l - 1) * kk + j] = 1.0;
  int ifail = 1;
  F02AFZ(a, n, n, rr, ri, iwork, &ifail);
  return ifail == 0;
}

void G13DXF(const int *k, const int *ip, const double *par, double *rr, double *ri, double *rmod, double *work,
            int *iwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13dxfFailures> frame("G13DXF", errbuf, errbuf_len);
  if (*k < 1) {
    frame.fail_message<99999>(*k);
  } else if (*ip < 1) {
    frame.fail_message<99998>(*ip);
  } else {
    const int n = *k * *ip;
    // A NaN coefficient makes every eigenvalue NaN; the eigenvalue
    // iteration is not run on it (it would only run to its limit).
    const std::int64_t count = static_cast<std::int64_t>(n) * *k;
    bool nan = false;
    for (std::int64_t i = 0; i < count && !nan; ++i) nan = std::isnan(par[i]);
    if (nan) {
      for (int j = 0; j < n; ++j) rr[j] = ri[j] = rmod[j] = std::numeric_limits<double>::quiet_NaN();
    } else {
      if (!qel_tsa_companion_eigen_f(ip, k, par, work, rr, ri, iwork, &n)) {
        frame.fail_message<99997>();
      } else {
        for (int j = 0; j < n; ++j) rmod[j] = dlapy2_(&rr[j], &ri[j]);
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13dxc(int k, int ip, const double par[], double rr[], double ri[], double rmod[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13dxc";
  qel_public_routine<kG13dxfFailures>(
      kName, fail, {{par, "par"}, {rr, "rr"}, {ri, "ri"}, {rmod, "rmod"}}, [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(k >= 1, fail, kName, "k", k, "k >= 1")) return false;
        if (!qel_check<QE_INT>(ip >= 1, fail, kName, "ip", ip, "ip >= 1")) return false;
        // The companion matrix has order k ip; beyond an int (the worker's
        // order) its square is not formed.
        const std::int64_t n = static_cast<std::int64_t>(k) * ip;
        Workspace<double> work(n <= INT_MAX ? n * n : -1);
        Workspace<int> iwork(n);
        if (!work || !iwork) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        G13DXF(&k, &ip, par, rr, ri, rmod, work.get(), iwork.get(), errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
