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
void design_row(const GlmModel &model, std::ptrdiff_t i, double *row) {
  const double *xi = model.x + i * static_cast<std::ptrdiff_t>(model.tdx);
  int k = 0;
  if (model.mean == Qel_MeanInclude) row[k++] = 1.0;
  for (int j = 0; j < model.m; ++j)
    if (model.sx[j] > 0) row[k++] = xi[j];
}

void load_design(const GlmModel &model, double *design, int tdv) {
  for (std::ptrdiff_t i = 0; i < model.n; ++i) design_row(model, i, design + i * static_cast<std::ptrdiff_t>(tdv));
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

// What one iteration hands to the next.
struct IrlsState {
  bool converged = false;
  // The rank of the first decomposition; -1 until one is made.  Ranks of
  // later decompositions are compared with it, whichever iteration first
  // needed one.
  int first_rank = -1;
  // The deviance of the iteration before.
  double previous = 0.0;
  // A failed decomposition does not end the iterations; a later ending
  // replaces it.
  GlmEnd end = GlmEnd::kConverged;
};

// The engine's workspace: the QR factorisation's zeta, the singular
// values, the decomposition's scratch, and the condition estimate's.
double *zeta_of(const GlmArrays &a) { return a.work; }
double *singular_values_of(const GlmArrays &a, int ip) { return a.work + ip; }
double *svd_scratch_of(const GlmArrays &a, int ip) { return a.work + 2 * static_cast<std::ptrdiff_t>(ip); }
double *condition_scratch_of(const GlmArrays &a, int ip) { return a.work + 3 * static_cast<std::ptrdiff_t>(ip); }

// The root working weights rw = (dmu/deta)/sqrt(V), times sqrt(wt) with
// weights, and the weighted design; until the fit has converged, also
// sqrt(w) z in mu: the working variate z = eta - offset + (y - mu)/(dmu/deta)
// times the root working weight.
void weigh(const GlmFamily &family, const GlmModel &model, GlmArrays &a, bool converged) {
  const int n = model.n;
  const std::ptrdiff_t nn = n;
  family.link_derivative(n, family.link, a.eta, a.aux, a.rw, a.power, model.wt, model.nw);
  family.variance_weights(n, a.mu, a.aux, a.vf, model.wt, model.nw);
  double *mu = a.mu;
  double *rw = a.rw;
  const double *eta = a.eta;
  const double *vf = a.vf;
  const double *offset = model.offset;
  const double *y = model.y;
  if (!converged)
    for (std::ptrdiff_t i = 0; i < nn; ++i) mu[i] = ((eta[i] - offset[i]) * rw[i] + y[i] - mu[i]) * vf[i];
  qel_vec_diag_scale(n, vf, 1, rw, 1);
  if (model.wt != nullptr) {
    const double *wt = model.wt;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      const double s = std::sqrt(wt[i]);
      rw[i] *= s;
      if (!converged) mu[i] *= s;
    }
  }
  for (std::ptrdiff_t j = 0; j < model.ip; ++j) qel_vec_diag_scale(n, rw, 1, a.design + j, a.tdv);
}

// The weighted design factorised by QR and, until the fit has converged,
// Q' applied to sqrt(w) z in mu.
void factorise(const GlmModel &model, GlmArrays &a, bool converged) {
  QelErrorRecord local{};
  f01qcc(model.n, model.ip, a.design, a.tdv, zeta_of(a), &local);
  if (!converged) {
    local.code = 0;
    f01qdc(Transpose, Qel_ElementsSeparate, model.n, model.ip, a.design, a.tdv, zeta_of(a), 1, a.mu, 1, &local);
  }
}

// R decomposed by singular values where kappa(R) * eps > 1, with S^-1 P^T
// in its first rank rows; false when the rank differs from that of the
// first decomposition.  The flag fit.svd is decided afresh in every
// iteration, so that the solve, the covariance and the leverages always
// read this iteration's factorisation: R itself (rank ip) or its
// decomposition.
bool decompose(const GlmModel &model, double eps, GlmArrays &a, GlmFit &fit, IrlsState &state) {
  const int ip = model.ip;
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t td = a.tdv;
  int status = 0;
  const double condition = qel_tri_condition(ip, a.design, a.tdv, condition_scratch_of(a, ip), &status);
  if (!(condition * eps > 1.0)) {
    fit.svd = 0;
    fit.rank = ip;
    return true;
  }
  fit.svd = 1;
  QelErrorRecord local{};
  int sweeps = 0;
  int failinfo = 0;
  double *sv = singular_values_of(a, ip);
  f02wuc(ip, a.design, a.tdv, state.converged ? 0 : 1, a.mu, 1, 0, nullptr, 1, sv, 1, &sweeps, svd_scratch_of(a, ip),
         &failinfo, &local);
  if (local.code != 0 && local.code != QE_QR_NOT_CONV) {
    state.end = GlmEnd::kSvdFailed;
    return true;
  }
  const int r = qel_vec_rank_count(ip, sv, 1, eps);
  fit.rank = r;
  // S^-1 P^T in the first r rows, also before a return on a changed rank,
  // so that the covariance and leverages read what they expect.
  for (std::ptrdiff_t i = 0; i < r; ++i) {
    sv[i] = 1.0 / sv[i];
    for (std::ptrdiff_t j = 0; j < np; ++j) a.design[i * td + j] *= sv[i];
  }
  if (state.first_rank < 0) {
    state.first_rank = r;
    return true;
  }
  return r == state.first_rank;
}

// The estimates b from this iteration's factorisation and Q' sqrt(w) z.
void solve(int ip, const GlmArrays &a, GlmFit &fit) {
  const std::ptrdiff_t np = ip;
  double *b = fit.b;
  if (fit.svd) {
    for (std::ptrdiff_t j = 0; j < np; ++j) b[j] = 0.0;
    if (fit.rank > 0) f06pac(Transpose, fit.rank, ip, 1.0, a.design, a.tdv, a.mu, 1, 0.0, b, 1);
  } else {
    for (std::ptrdiff_t j = 0; j < np; ++j) b[j] = a.mu[j];
    f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, ip, a.design, a.tdv, b, 1);
  }
}

// The unweighted design loaded again, the linear predictor eta = X b +
// offset (0 for the observations with zero weight), the fitted values and
// the deviance in *fit.dev; false when a fitted value or linear predictor
// is outside the family's range.
bool predict(const GlmFamily &family, const GlmModel &model, GlmArrays &a, GlmFit &fit) {
  const int n = model.n;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t np = model.ip;
  const std::ptrdiff_t td = a.tdv;
  const double *wt = model.wt;
  const bool weighted = wt != nullptr;
  const double *design = a.design;
  const double *b = fit.b;
  double *eta = a.eta;
  load_design(model, a.design, a.tdv);
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (weighted && model.nw < n && wt[i] == 0.0) {
      eta[i] = 0.0;
      continue;
    }
    double s = 0.0;
    for (std::ptrdiff_t j = 0; j < np; ++j) s += design[i * td + j] * b[j];
    eta[i] = s + model.offset[i];
  }
  int ok = 1;
  family.inverse_link(n, family.link, eta, a.mu, a.aux, &a.power, wt, model.nw, &ok);
  if (ok == 0) return false;
  double d = 0.0;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (weighted) {
      if (wt[i] > 0.0) d += wt[i] * family.deviance_term(a.mu[i], model.y[i], &a.aux[i]);
    } else {
      d += family.deviance_term(a.mu[i], model.y[i], &a.aux[i]);
    }
    if (a.aux[i] < 0.0) {
      *fit.dev = d;
      return false;
    }
  }
  *fit.dev = d;
  return true;
}

void monitor(QelPrintRecord *print, int iteration, double dev, bool svd, const double *b, int ip) {
  qel_print<PrintG02::QM_G02_IT_DEV>(print, iteration, dev);
  if (svd) qel_print<PrintG02::QM_G02_WT_EQU_SING>(print);
  for (int i = 0; i < ip; ++i) qel_print<PrintG02::QM_G02_BETA_ARR>(print, i, b[i]);
}

// After an iteration's deviance: convergence when it is not positive or
// has changed by less than tol (1 + deviance), the monitoring, and the end
// after max_iter iterations.  A converged fit runs one more weighting and
// factorisation, for the final weights and covariance.
void judge(const GlmControl &control, int ip, const GlmFit &fit, IrlsState &state) {
  const double d = *fit.dev;
  if (!(d > 0.0)) {
    state.converged = true;
  } else if (fit.iterations == 1) {
    state.previous = d;
  } else if ((d + 1.0) * control.tol > std::fabs(d - state.previous)) {
    state.converged = true;
  } else {
    state.previous = d;
  }
  if (control.print_iter > 0 && fit.iterations % control.print_iter == 0)
    monitor(control.print, fit.iterations, d, fit.svd != 0, fit.b, ip);
  if (fit.iterations >= control.max_iter && !state.converged) {
    state.end = GlmEnd::kTooMany;
    state.converged = true;
  }
}

}  // namespace

GlmEnd qel_glm_irls(const GlmFamily &family, const GlmModel &model, const GlmControl &control, GlmArrays &arrays,
                    GlmFit &fit) {
  fit.rank = model.ip;
  fit.svd = 0;
  fit.iterations = 0;
  IrlsState state;
  load_design(model, arrays.design, arrays.tdv);
  for (;;) {
    ++fit.iterations;
    weigh(family, model, arrays, state.converged);
    factorise(model, arrays, state.converged);
    if (!decompose(model, control.eps, arrays, fit, state)) return GlmEnd::kRankChanged;
    if (state.converged) return state.end;
    solve(model.ip, arrays, fit);
    if (!predict(family, model, arrays, fit)) return GlmEnd::kOutOfRange;
    judge(control, model.ip, fit, state);
  }
}

int qel_glm_covariance(int ip, int rank, int svd, double *design, int tdv, double *cov, double *work) {
  if (!svd) return qel_packed_r_covariance(ip, design, tdv, cov, work);
  return qel_scaled_truncated_covariance(ip, rank, design, tdv, cov);
}

void qel_glm_leverages(const GlmModel &model, const GlmArrays &arrays, const GlmFit &fit, double *h) {
  const int ip = model.ip;
  double *row = arrays.work;
  double *u = arrays.work + ip;
  for (std::ptrdiff_t i = 0; i < model.n; ++i) {
    design_row(model, i, row);
    double s;
    if (fit.svd) {
      if (fit.rank > 0) f06pac(NoTranspose, fit.rank, ip, 1.0, arrays.design, arrays.tdv, row, 1, 0.0, u, 1);
      s = qel_sum_squares(fit.rank, u, 1);
    } else {
      f06pjc(UpperTriangle, Transpose, NotUnitTriangular, ip, arrays.design, arrays.tdv, row, 1);
      s = qel_sum_squares(ip, row, 1);
    }
    h[i] = arrays.rw[i] * arrays.rw[i] * s;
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
