// The quasi-Newton update of the SQP solver: the BFGS update of the
// triangular factor R of the Hessian approximation of the Lagrangian, held
// in the basis of the working set, and the rank-one update of a triangular
// factor by plane rotations that carries it out.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/enum_values.h"
#include "linalg/services.h"
#include "optim/internal_qp.h"

namespace qel {

void qel_triangular_rank1_update(int n, int nu, int nrank, int ldR, int lenv, int lenw, double r[], double u[],
                                 double v[], const double w[], double c[], double s[]) {
  lenv = std::min(lenv, nrank);
  if (nrank <= 0 || lenv <= 0) return;
  auto at = [&](double *a, int i, int j) -> double & { return a[static_cast<std::ptrdiff_t>(i - 1) * ldR + (j - 1)]; };
  // v := beta e(lenv) by rotations in the planes (k, lenv), k = lenv-1 down
  // to 1; R gets a spike in row lenv.
  if (lenv > 1) {
    qel_rot_seq_gen(FixedPivot, BackwardSequence, lenv - 1, &v[lenv - 1], v, 1, c, s);
    if (nu > 0) qel_rot_seq_apply(LeftSide, BottomPivot, BackwardSequence, lenv, nu, 1, lenv, c, s, u, ldR);
    qel_tri_to_spike(LeftSide, n, 1, lenv, c, s, r, ldR);
  }
  // The rank-one change lives in row lenv: its part left of the diagonal
  // in the spike, the rest in R.
  const double beta = v[lenv - 1];
  const int lspike = std::min(lenv - 1, lenw);
  for (int j = 1; j <= lspike; ++j) s[j - 1] += beta * w[j - 1];
  for (int j = lenv; j <= lenw; ++j) at(r, lenv, j) += beta * w[j - 1];
  // The spike removed by rotations in the planes (k, lenv), k = 1 up.
  if (lenv > 1) {
    qel_spike_to_tri(LeftSide, n, 1, lenv, c, s, r, ldR);
    if (nu > 0) qel_rot_seq_apply(LeftSide, BottomPivot, ForwardSequence, lenv, nu, 1, lenv, c, s, u, ldR);
  }
}

void qel_sqp_hessian_update(char msg[6], int unitq, int n, int ncnlin, int nfree, int nz, int tdcj1, int tdcj,
                            int tdQ, int tdR, const int kx[], double alfa, double glf1, double glf2, double qpcurv,
                            const double cjac1[], const double cjac[], const double cjdx1[], const double cjdx[],
                            const double cs1[], const double cs2[], double gq1[], const double gq[], double hpq[],
                            double rpq[], const double qpmul[], double r[], double omega[], const double q[],
                            double wrk1[], double wrk2[], const QelMeritRecord *merit, QelHessCondition *cond) {
  // 1. The curvature of the Lagrangian along the step.
  double curvl = glf2 - glf1;
  const double tinycl = 0.1 * qpcurv;
  const bool ssbfgs = curvl <= alfa * tinycl;
  bool modified = false;

  // 2. Too little curvature: without nonlinear constraints the update is
  // skipped; with them the augmented Lagrangian's penalty term may supply
  // what is missing.
  if (curvl < tinycl) {
    msg[0] = 'M';
    if (ncnlin == 0) return;
    double beta = 0.0;
    for (int i = 0; i < ncnlin; ++i) {
      omega[i] = 0.0;
      const double t = cjdx[i] * cs2[i] - cs1[i] * cjdx1[i];
      beta = std::max(beta, t);
      wrk1[i] = std::max(t, 0.0);
    }
    const double wnorm = qel_qp_two_norm(ncnlin, wrk1);
    const double d = std::max(tinycl - curvl, 0.0);
    int overflow = 0;
    const double ratio = qel_safe_div(d * beta, wnorm * wnorm, &overflow);
    if (overflow != 0 || ratio >= merit->rhomax) return;
    modified = true;
    msg[0] = ' ';
    for (int i = 0; i < ncnlin; ++i) {
      omega[i] = wrk1[i] * d / (wnorm * wnorm);
      curvl += wrk1[i] * omega[i];
    }
    if (curvl < tinycl) curvl = tinycl;
  }

  // 3. The change of the Lagrangian's gradient: gq1 gains Q'(J'mu - J1'mu1),
  // mu and mu1 the multipliers of the (augmented) Lagrangian at x and x1.
  if (ncnlin > 0) {
    auto transposed_product = [&](const double *jac, int td, const double *y, double *out, bool add) {
      for (int j = 0; j < n; ++j) {
        double t = add ? out[j] : 0.0;
        for (int i = 0; i < ncnlin; ++i) t += jac[static_cast<std::ptrdiff_t>(i) * td + j] * y[i];
        out[j] = t;
      }
    };
    for (int i = 0; i < ncnlin; ++i) wrk1[i] = modified ? omega[i] * cs1[i] - qpmul[i] : -qpmul[i];
    transposed_product(cjac1, tdcj1, wrk1, wrk2, false);
    for (int i = 0; i < ncnlin; ++i) wrk1[i] = modified ? qpmul[i] - omega[i] * cs2[i] : qpmul[i];
    transposed_product(cjac, tdcj, wrk1, wrk2, true);
    qel_qp_apply_q(6, n, nz, nfree, tdQ, unitq, kx, wrk2, q, wrk1);
    for (int j = 0; j < n; ++j) gq1[j] += wrk2[j];
  }

  // 4. y = gq - gq1, held in wrk2; the self-scaling factor.
  for (int j = 0; j < n; ++j) wrk2[j] = gq[j] - gq1[j];
  const double rtqp = std::sqrt(qpcurv);
  const double rtcl = std::sqrt(alfa * curvl);
  const double sclfac = ssbfgs ? rtcl / (alfa * rtqp) : 1.0;

  // 5. The running Frobenius norm of R.
  const double hnorm = qel_qp_two_norm(n, hpq) / rtqp;
  const double gnorm = qel_qp_two_norm(n, wrk2) / (sclfac * rtcl);
  cond->rfrobn = sclfac * std::sqrt(std::fabs((cond->rfrobn - hnorm) * (cond->rfrobn + hnorm) + gnorm * gnorm));

  // 6. The vectors of the rank-one change.
  for (int j = 0; j < n; ++j) {
    rpq[j] /= rtqp;
    hpq[j] /= rtqp;
  }
  if (ssbfgs) {
    for (int k = 1; k <= n; ++k) {
      for (int i = 1; i <= k; ++i) r[static_cast<std::ptrdiff_t>(i - 1) * tdR + (k - 1)] *= sclfac;
      wrk1[k - 1] = wrk2[k - 1] / rtcl - sclfac * hpq[k - 1];
    }
  } else {
    for (int j = 0; j < n; ++j) wrk1[j] = wrk2[j] / rtcl - hpq[j];
  }

  // 7. R becomes the factor of R + rpq wrk1'.
  qel_triangular_rank1_update(n, 0, n, tdR, n, n, r, nullptr, rpq, wrk1, gq1, hpq);
}

}  // namespace qel
