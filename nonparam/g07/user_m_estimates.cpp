// g07dcc and its by-reference worker G07DCF: the location and scale
// M-estimates of g07dbc with the caller's chi and psi functions (called
// through the one-value adaptor) and the caller's consistency constant.
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/workspace.h"
#include "nonparam/g07/internal.h"
#include "nonparam/g07/m_estimate.h"

namespace qel {

void G07DCF(QelScalarFunction chi, QelUserFnAdaptor chi_adaptor, QelScalarFunction psi, QelUserFnAdaptor psi_adaptor,
            const int *isigma, const int *n, const double *x, const double *beta, double *theta, double *sigma,
            const int *maxit, const double *tol, double *rs, int *nit, double *wrk, void *const *comm,
            const void *extra, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG07dcfFailures> frame("G07DCF", errbuf, errbuf_len);
  // The outputs are stored after the exit; the argument checks keep them.
  m_estimate::State state{*theta, *sigma, 0};
  auto checked = [&] {
    if (*n <= 1) return frame.fail_message<99999>(*n), false;
    if (!(*tol > 0.0)) return frame.fail_message<99998>(*tol), false;
    if (*maxit <= 0) return frame.fail_message<99997>(*maxit), false;
    if (*isigma != 0 && *isigma != 1) return frame.fail_message<99996>(*isigma), false;
    if (!(*beta > 0.0)) return frame.fail_message<99991>(*beta), false;
    for (int i = 1; i < *n; ++i)
      if (x[i] != x[i - 1]) return true;
    return frame.fail_message<99994>(), false;
  };
  if (!checked()) {
    frame.finish(ifail);
    return;
  }
  const m_estimate::Problem problem{*n, x, *isigma == 1, *beta, *maxit, *tol};
  bool zero_scale = false;
  if (!(state.sigma > 0.0)) {
    char local_errbuf[kCodedErrorLength];
    int local_ifail = 0;
    double median = 0.0;
    double mad = 0.0;
    double scaled_mad = 0.0;
    G07DAF(n, x, wrk, &median, &mad, &scaled_mad, local_errbuf, kCodedErrorLength, &local_ifail);
    state = {median, scaled_mad, 0};
    // More than half of the values equal the median: no pass is made.
    if (m_estimate::scale_is_zero(scaled_mad)) {
      zero_scale = true;
      m_estimate::residuals(problem, median, rs);
      frame.fail_message<99995>(0.0);
    }
  }
  if (!zero_scale) {
    const m_estimate::Outcome outcome = m_estimate::iterate(
        problem, state, rs,
        [&](double t, double *v) {
          *v = chi_adaptor(chi, &t, comm, extra);
          // A NaN argument (NaN in the data) is no fault of chi: the NaN
          // goes on to end the iteration as g07dbc's does.
          return *v >= 0.0 || std::isnan(t);
        },
        [&](double t) { return psi_adaptor(psi, &t, comm, extra); });
    switch (outcome.end) {
      case m_estimate::End::kChiNegative:
        frame.fail_message<99990>(outcome.value);
        break;
      case m_estimate::End::kScaleNotPositive:
        frame.fail_message<99995>(outcome.value);
        break;
      case m_estimate::End::kTooManyIterations:
        frame.fail_message<99992>(*maxit);
        break;
      case m_estimate::End::kAllPsiZero:
        frame.fail_message<99993>();
        break;
      case m_estimate::End::kConverged:
        break;
    }
  }
  frame.finish(ifail);
  *theta = state.theta;
  *sigma = state.sigma;
  *nit = state.nit;
}

}  // namespace qel

using namespace qel;

extern "C" void g07dcc(QelScalarFunction chi, QelScalarFunction psi, int isigma, int n, const double x[], double beta,
                       double *theta, double *sigma, int maxit, double tol, double rs[], int *nit, void *comm,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g07dcc";
  qel_public_routine<kG07dcfFailures>(
      kName, fail, {{x, "x"}, {theta, "theta"}, {sigma, "sigma"}, {rs, "rs"}, {nit, "nit"}},
      [&](char *errbuf, int *ifail) {
        // A function the worker would call must be given.
        if (!qel_arrays_given(fail, kName,
                              {{reinterpret_cast<const void *>(chi), "chi", isigma == 1},
                               {reinterpret_cast<const void *>(psi), "psi"}}))
          return false;
        // A negative n asks for no workspace (a negative count allocates
        // nothing): the worker refuses n before it would use any.
        Workspace<double> wrk(n);
        if (n >= 0 && !wrk) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        int extra = 0;
        G07DCF(chi, &qel_user_fn_adaptor, psi, &qel_user_fn_adaptor, &isigma, &n, x, &beta, theta, sigma, &maxit,
               &tol, rs, nit, wrk.get(), &comm, &extra, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
