// Internal interface of the GARCH-type regression models: the three
// innovation terms, the layout of the estimators' workspace, the one pass
// over the series that gives the residuals, the conditional variances, the
// negative log-likelihood and its gradient (and at the estimates the
// information matrix and its inverse), and the objectives handed to the
// optimiser.
#pragma once

#include <cstdint>

#include "optim/qel_e04.h"
#include "timeseries/qel_g13.h"

namespace qel {

// The innovation term of lag i, with e = e(t-i):
//   kAsymmetricI:  a(i) (e + gamma)^2,         before the sample a(i) h0;
//   kAsymmetricII: a(i) (|e| + gamma e)^2,     before the sample a(i) (1 + gamma^2) h0;
//   kGjr:          (a(i) + gamma [e < 0]) e^2, before the sample a(i) h0.
enum class GarchKind { kAsymmetricI, kAsymmetricII, kGjr };

// Positions in the workspace of one fit (element offsets): the series, h0
// and the spare elements, the regressors column by column (num rows each),
// the residuals, the conditional variances, the standard errors (npar),
// the covariance and information matrices (npar by npar each), the history
// of the derivatives of h (npar rows: column 0 for t, column j for t - j)
// and the history of the variances h(t-1), h(t-2), ...  `total` counts the
// doubles of the whole block, in 64 bits.
struct GarchLayout {
  std::int64_t y, h0, x, resid, condvar, se, cov, info, dhist, hhist, total;
};

// Parameter count 1 + q + p + asym + mn + nreg, in 64 bits.
inline std::int64_t qel_garch_npar(const QelGarchModel &m) {
  return 1 + static_cast<std::int64_t>(m.q) + m.p + m.asym + m.mn + m.nreg;
}

GarchLayout qel_garch_layout(GarchKind kind, const QelGarchModel &m);

// Copies the series y (num), the regressors x (num rows of stride tdx,
// nreg columns) and h0 into the workspace `work` laid out for m.
void qel_garch_load(GarchKind kind, const QelGarchModel &m, const double *y, const double *x, int tdx, double h0,
                    double *work);

// One pass over the series at param (npar values): residuals and
// conditional variances into the workspace, the gradient of the negative
// log-likelihood into g, the negative log-likelihood returned.  On the
// final pass (m->final_pass = 1) the information matrix is accumulated,
// factorised and inverted in the workspace: m->status receives the failure
// number of the factorisation or the inversion, else 0, and with 0 the
// covariance matrix (both triangles) and the standard errors are written.
double qel_garch_pass(GarchKind kind, QelGarchModel *m, const double *param, double *work, double *g);

// The objectives handed to the optimiser: the model record and the
// workspace come through the second and third user words of comm; value
// and gradient are computed on every call and comm->flag is never set.
void qel_garch_objective_asym1(int n, const double x[], double *objf, double g[], QelCallContext *comm);
void qel_garch_objective_asym2(int n, const double x[], double *objf, double g[], QelCallContext *comm);
void qel_garch_objective_gjr(int n, const double x[], double *objf, double g[], QelCallContext *comm);

}  // namespace qel
