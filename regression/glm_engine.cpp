// Generalised linear models: the iteratively reweighted least-squares
// engine shared by the four error families, the links of the normal,
// Poisson and gamma families with their starting values, and the
// covariance and leverages of the final fit.
#include <cmath>
#include <cstddef>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "regression/internal_fit.h"
#include "regression/internal_glm.h"

namespace qel {

namespace {

// The ip design columns of observation i, unweighted: 1 for the constant,
// then the selected columns of x.
void design_row(bool constant, int m, const int *sx, const double *xi, double *row) {
  int k = 0;
  if (constant) row[k++] = 1.0;
  for (int j = 0; j < m; ++j)
    if (sx[j] > 0) row[k++] = xi[j];
}

void load_design(bool constant, int n, const double *x, int tdx, int m, const int *sx, double *design, int tdv) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    design_row(constant, m, sx, x + i * static_cast<std::ptrdiff_t>(tdx), design + i * static_cast<std::ptrdiff_t>(tdv));
}

// The shared links by their letters, either case.
enum class SharedLink { Identity, Sqrt, Log, Reciprocal, Exponent, Unknown };

SharedLink shared_link(int link) {
  switch (link) {
    case 'I':
    case 'i':
      return SharedLink::Identity;
    case 'S':
    case 's':
      return SharedLink::Sqrt;
    case 'L':
    case 'l':
      return SharedLink::Log;
    case 'R':
    case 'r':
      return SharedLink::Reciprocal;
    case 'E':
    case 'e':
      return SharedLink::Exponent;
    default:
      return SharedLink::Unknown;
  }
}

bool integral(double b) { return std::trunc(b) == b; }

void monitor(QelPrintRecord *print, int iteration, double dev, bool svd, const double *b, int ip) {
  qel_print<PrintG02::QM_G02_IT_DEV>(print, iteration, dev);
  if (svd) qel_print<PrintG02::QM_G02_WT_EQU_SING>(print);
  for (int i = 0; i < ip; ++i) qel_print<PrintG02::QM_G02_BETA_ARR>(print, i, b[i]);
}

}  // namespace

GlmEnd qel_glm_irls(QelGlmInverseLink inverse_link, QelGlmLinkDerivative link_derivative,
                    QelGlmDevianceTerm deviance_term, QelGlmVarianceWeights variance_weights, int link,
                    Qel_MeanTerm mean, int weight, int n, const double *x, int tdx, int m, const int *sx,
                    const double *y, double *aux, const double *wt, int nw, double *dev, int *rank, double *b, int ip,
                    double *mu, double *eta, double *vf, double *rw, const double *offset, double *design, int tdv,
                    double *power, int *svd, double tol, int max_iter, int *iterations, int print_iter,
                    QelPrintRecord *print, double eps, double *work) {
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t td = tdv;
  const bool constant = mean == Qel_MeanInclude;
  const bool weighted = weight == 'W';
  double *zeta = work;
  double *sv = work + np;
  double *e = work + 2 * np;
  double *scratch = work + 3 * np;
  // A failed decomposition does not end the iterations; a later ending
  // replaces it.
  GlmEnd end = GlmEnd::kConverged;
  *rank = ip;
  *svd = 0;
  *iterations = 0;
  bool converged = false;
  // The rank of the first decomposition; -1 until one is made.  Ranks of
  // later decompositions are compared with it, whichever iteration first
  // needed one.
  int first_rank = -1;
  double previous = 0.0;
  QelErrorRecord local{};
  load_design(constant, n, x, tdx, m, sx, design, tdv);

  for (;;) {
    ++*iterations;
    link_derivative(n, link, eta, aux, rw, *power, wt, nw);
    variance_weights(n, mu, aux, vf, wt, nw);
    // sqrt(w) z: the working variate z = eta - offset + (y - mu)/(dmu/deta)
    // times the root working weight (dmu/deta)/sqrt(V).
    if (!converged)
      for (std::ptrdiff_t i = 0; i < nn; ++i) mu[i] = ((eta[i] - offset[i]) * rw[i] + y[i] - mu[i]) * vf[i];
    qel_vec_diag_scale(n, vf, 1, rw, 1);
    if (weighted) {
      for (std::ptrdiff_t i = 0; i < nn; ++i) {
        const double s = std::sqrt(wt[i]);
        rw[i] *= s;
        if (!converged) mu[i] *= s;
      }
    }
    for (std::ptrdiff_t j = 0; j < np; ++j) qel_vec_diag_scale(n, rw, 1, design + j, tdv);
    local.code = 0;
    f01qcc(n, ip, design, tdv, zeta, &local);
    if (!converged) {
      local.code = 0;
      f01qdc(Transpose, Qel_ElementsSeparate, n, ip, design, tdv, zeta, 1, mu, 1, &local);
    }
    // The flag is decided afresh in every iteration, so that the solve, the
    // covariance and the leverages always read this iteration's
    // factorisation: R itself (rank ip) or its decomposition.
    int status = 0;
    const double condition = qel_tri_condition(ip, design, tdv, scratch, &status);
    if (condition * eps > 1.0) {
      *svd = 1;
      local.code = 0;
      int sweeps = 0;
      int failinfo = 0;
      f02wuc(ip, design, tdv, converged ? 0 : 1, mu, 1, 0, nullptr, 1, sv, 1, &sweeps, e, &failinfo, &local);
      if (local.code != 0 && local.code != QE_QR_NOT_CONV) {
        end = GlmEnd::kSvdFailed;
      } else {
        const int r = qel_vec_rank_count(ip, sv, 1, eps);
        *rank = r;
        // S^-1 P^T in the first r rows, also before a return on a changed
        // rank, so that the covariance and leverages read what they expect.
        for (std::ptrdiff_t i = 0; i < r; ++i) {
          sv[i] = 1.0 / sv[i];
          for (std::ptrdiff_t j = 0; j < np; ++j) design[i * td + j] *= sv[i];
        }
        if (first_rank < 0) {
          first_rank = r;
        } else if (r != first_rank) {
          return GlmEnd::kRankChanged;
        }
      }
    } else {
      *svd = 0;
      *rank = ip;
    }
    if (converged) return end;

    if (*svd) {
      for (std::ptrdiff_t j = 0; j < np; ++j) b[j] = 0.0;
      if (*rank > 0) f06pac(Transpose, *rank, ip, 1.0, design, tdv, mu, 1, 0.0, b, 1);
    } else {
      for (std::ptrdiff_t j = 0; j < np; ++j) b[j] = mu[j];
      f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, ip, design, tdv, b, 1);
    }
    load_design(constant, n, x, tdx, m, sx, design, tdv);
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      if (weighted && nw < n && wt[i] == 0.0) {
        eta[i] = 0.0;
        continue;
      }
      double s = 0.0;
      for (std::ptrdiff_t j = 0; j < np; ++j) s += design[i * td + j] * b[j];
      eta[i] = s + offset[i];
    }
    int ok = 1;
    inverse_link(n, link, eta, mu, aux, power, wt, nw, &ok);
    if (ok == 0) return GlmEnd::kOutOfRange;
    double d = 0.0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      if (weighted) {
        if (wt[i] > 0.0) d += wt[i] * deviance_term(mu[i], y[i], &aux[i]);
      } else {
        d += deviance_term(mu[i], y[i], &aux[i]);
      }
      if (aux[i] < 0.0) {
        *dev = d;
        return GlmEnd::kOutOfRange;
      }
    }
    *dev = d;
    if (!(d > 0.0)) {
      converged = true;
    } else if (*iterations == 1) {
      previous = d;
    } else if ((d + 1.0) * tol > std::fabs(d - previous)) {
      converged = true;
    } else {
      previous = d;
    }
    if (print_iter > 0 && *iterations % print_iter == 0) monitor(print, *iterations, d, *svd != 0, b, ip);
    if (*iterations >= max_iter && !converged) {
      end = GlmEnd::kTooMany;
      converged = true;
    }
  }
}

int qel_glm_covariance(int ip, int rank, int svd, double *design, int tdv, double *cov, double *work) {
  if (!svd) return qel_packed_r_covariance(ip, design, tdv, cov, work);
  return qel_scaled_truncated_covariance(ip, rank, design, tdv, cov);
}

void qel_glm_leverages(Qel_MeanTerm mean, int n, int m, const double *x, int tdx, const int *sx, int ip,
                       const double *design, int tdv, int svd, int rank, const double *rw, double *h, double *work) {
  const bool constant = mean == Qel_MeanInclude;
  double *row = work;
  double *u = work + ip;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    design_row(constant, m, sx, x + i * static_cast<std::ptrdiff_t>(tdx), row);
    double s;
    if (svd) {
      if (rank > 0) f06pac(NoTranspose, rank, ip, 1.0, design, tdv, row, 1, 0.0, u, 1);
      s = qel_sum_squares(rank, u, 1);
    } else {
      f06pjc(UpperTriangle, Transpose, NotUnitTriangular, ip, design, tdv, row, 1);
      s = qel_sum_squares(ip, row, 1);
    }
    h[i] = rw[i] * rw[i] * s;
  }
}

void qel_glm_inverse_link(int n, int link, double *eta, double *mu, double *, double *power, const double *wt,
                          int nw, int *ok) {
  *ok = 1;
  const SharedLink kind = shared_link(link);
  if (kind == SharedLink::Unknown) return;
  const double bound = -math::log(x02akc());
  const double b = 1.0 / *power;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double t = eta[i];
    bool valid = true;
    if (kind == SharedLink::Identity) {
      mu[i] = t;
    } else if (kind == SharedLink::Sqrt) {
      mu[i] = t * t;
    } else if (qel_glm_left_out(wt, nw, n, i)) {
      mu[i] = 0.0;
    } else if (kind == SharedLink::Log) {
      valid = !(std::fabs(t) > bound);
      if (valid) mu[i] = math::exp(t);
    } else if (kind == SharedLink::Reciprocal) {
      valid = t != 0.0;
      if (valid) mu[i] = 1.0 / t;
    } else {
      if (integral(b))
        valid = b >= 1.0 || t != 0.0;
      else
        valid = b > 1.0 ? !(t < 0.0) : t > 0.0;
      if (valid) mu[i] = math::pow(t, b);
    }
    if (!valid) {
      *ok = 0;
      return;
    }
  }
}

void qel_glm_link_derivative(int n, int link, const double *eta, double *, double *d, double power,
                             const double *wt, int nw) {
  const SharedLink kind = shared_link(link);
  if (kind == SharedLink::Unknown) return;
  const double c = 1.0 / power;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double t = eta[i];
    if (kind == SharedLink::Identity) {
      d[i] = 1.0;
    } else if (kind == SharedLink::Sqrt) {
      d[i] = 2.0 * t;
    } else if (qel_glm_left_out(wt, nw, n, i)) {
      d[i] = 0.0;
    } else if (kind == SharedLink::Log) {
      d[i] = math::exp(t);
    } else if (kind == SharedLink::Reciprocal) {
      d[i] = -1.0 / (t * t);
    } else {
      d[i] = c == 1.0 ? 1.0 : c * math::pow(t, c - 1.0);
    }
  }
}

void qel_glm_initial_values(int n, int link, double power, const double *y, double *mu, double *eta,
                            const double *wt, int nw, double d, double e) {
  const SharedLink kind = shared_link(link);
  if (kind == SharedLink::Unknown) return;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (nw < n && wt != nullptr && !(wt[i] > 0.0)) {
      mu[i] = 0.0;
      eta[i] = 0.0;
      continue;
    }
    const double v = y[i];
    double u;
    switch (kind) {
      case SharedLink::Exponent:
        u = v > 0.0 ? v : d;
        eta[i] = math::pow(u, power);
        break;
      case SharedLink::Identity:
        u = v != 0.0 ? v : e;
        eta[i] = u;
        break;
      case SharedLink::Log:
        u = v > 0.0 ? v : d;
        eta[i] = math::log(u);
        break;
      case SharedLink::Reciprocal:
        u = v != 0.0 ? v : d;
        eta[i] = 1.0 / u;
        break;
      default:
        u = v > 0.0 ? v : (v < 0.0 ? d : e);
        eta[i] = std::sqrt(u);
        break;
    }
    mu[i] = u;
  }
}

}  // namespace qel
