// Maximum-likelihood fits of the GARCH-type regression models: g13fac
// (asymmetric type I), g13fcc (asymmetric type II) and g13fec (GJR).  Each
// checks its arguments, takes starting values of the mean parameters and
// the pre-sample variance h0 from a least-squares fit when asked, bounds
// the parameters, adds the linear constraint on the sum of the lag
// coefficients, minimises the negative log-likelihood with its analytic
// gradient by the SQP solver, and evaluates the model once more at the
// estimates for the residuals, the conditional variances and the covariance
// of the estimates (the inverse of the information matrix).
//
// The optimiser's warnings (iteration limit, no feasible point, weak
// convergence) leave the last point as the estimates; the warning is then
// reported to the caller's record after every result is written, so that a
// fit stopped early does not pass for a converged one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_lsq.h"
#include "optim/services.h"
#include "timeseries/garch/internal.h"

namespace qel {

namespace {

// What tells the three estimators apart.
struct GarchRoutine {
  GarchKind kind;
  const char *name;
  const char *npar_name;  // how the messages name npar
  QelObjectiveFunction objective;
  QelCallContext *context;  // the routine's own call context, or null for one per call
};

// The arguments common to the three estimators.
struct GarchCall {
  const double *y;
  const double *x;
  int tdx, num, p, q, nreg, mn, isym;
  double *param, *param_se, *score, *param_cov;
  int tdc;
  double *h0, *resid, *condvar, *loglik;
  Qel_GarchStationarity stat_opt;
  Qel_GarchInitEstimate est_opt;
  int max_iter;
  double tol;
};

// Codes of the optimiser after which its last point is taken as the
// estimates.
bool accepted(int code) {
  switch (code) {
    case 0:
    case QW_NOT_CONVERGED:
    case QW_LIN_NOT_FEASIBLE:
    case QW_NONLIN_NOT_FEASIBLE:
    case QW_TOO_MANY_ITER:
    case QW_OVERFLOW_WARN:
    case QW_KT_CONDITIONS:
      return true;
    default:
      return false;
  }
}

// Starting values: the least-squares fit of y on (1, x) gives the mean
// parameters, and h0 is the mean square of its residuals over the first
// npar observations (of y itself without mean parameters).  False after a
// report.
bool starting_values(const GarchRoutine &r, const GarchCall &c, std::int64_t npar, QelErrorRecord *fail) {
  const int k = c.mn + c.nreg;
  const std::int64_t nmean0 = npar - k;  // position of the first mean parameter
  double ss = 0.0;
  if (k == 0) {
    for (std::int64_t t = 0; t < npar; ++t) ss += c.y[t] * c.y[t];
  } else {
    Workspace<double> z(static_cast<std::int64_t>(c.num) * k);
    Workspace<double> b(c.num);
    if (!z || !b) {
      qel_report<QE_ALLOC_FAIL>(fail, r.name);
      return false;
    }
    auto zat = [&](std::int64_t t, int j) {
      return c.mn == 1 ? (j == 0 ? 1.0 : c.x[t * c.tdx + j - 1]) : c.x[t * c.tdx + j];
    };
    for (std::int64_t t = 0; t < c.num; ++t) {
      for (int j = 0; j < k; ++j) z[t * k + j] = zat(t, j);
      b[t] = c.y[t];
    }
    double sigma = 0.0;
    int irank = 0;
    QelErrorRecord local{};
    f04jac(c.num, k, z.get(), k, b.get(), 1.0e-8, &sigma, &irank, &local);
    if (local.code != 0) {
      qel_report<QE_INTERNAL_ERROR>(fail, r.name);
      return false;
    }
    if (irank < k) {
      qel_report<QE_MAT_NOT_FULL_RANK>(fail, r.name, "X");
      return false;
    }
    for (std::int64_t t = 0; t < npar; ++t) {
      double fit = 0.0;
      for (int j = 0; j < k; ++j) fit += zat(t, j) * b[j];
      const double e = c.y[t] - fit;
      ss += e * e;
    }
    for (int j = 0; j < k; ++j) c.param[nmean0 + j] = b[j];
  }
  *c.h0 = ss / static_cast<double>(npar);
  return true;
}

// A NaN in the series or the regressors.
bool nan_in_data(const GarchCall &c) {
  const auto nan = [](double v) { return std::isnan(v); };
  if (std::any_of(c.y, c.y + c.num, nan)) return true;
  for (std::int64_t t = 0; c.nreg > 0 && t < c.num; ++t)
    if (std::any_of(c.x + t * c.tdx, c.x + t * c.tdx + c.nreg, nan)) return true;
  return false;
}

void garch_estimate(const GarchRoutine &r, const GarchCall &c, QelErrorRecord *fail) {
  const std::int64_t npar = 1 + static_cast<std::int64_t>(c.q) + c.p + c.isym + c.mn + c.nreg;
  const std::int64_t nlag = static_cast<std::int64_t>(c.q) + c.p + c.isym;  // a(i), beta(j), gamma
  const bool stationary = c.stat_opt == Qel_Garch_Stationary_True;
  const bool estimate_start =
      c.est_opt == Qel_Garch_Est_Initial_True && (c.max_iter > 0 || r.kind == GarchKind::kAsymmetricII);
  QelGarchModel model{c.num, c.q, c.p, 0, c.nreg, c.mn, c.isym, 0};

  // The information matrix and its companions take 3 npar^2 doubles: a
  // model too large for the allocator's 32-bit size is refused before any
  // size is formed.
  if (npar > (1 << 20)) {
    qel_report<QE_ALLOC_FAIL>(fail, r.name);
    return;
  }
  const GarchLayout layout = qel_garch_layout(r.kind, model);
  Workspace<double> work(layout.total);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, r.name);
    return;
  }
  std::copy(c.y, c.y + c.num, work.get() + layout.y);

  // NaN data give NaN results: the starting values and the fit are not
  // formed from them (the least-squares solve and the optimiser would only
  // fail or run to their limits on a NaN objective), every estimate is NaN
  // after a fit, and the final evaluation carries the NaN to the results
  // that depend on it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const bool nan_series = nan_in_data(c);
  if (estimate_start && nan_series) {
    *c.h0 = nan;
    std::fill(c.param + npar - c.mn - c.nreg, c.param + npar, nan);
  } else if (estimate_start && !starting_values(r, c, npar, fail)) {
    return;
  }
  const bool nan_data =
      nan_series || std::isnan(*c.h0) || std::any_of(c.param, c.param + npar, [](double v) { return std::isnan(v); });
  qel_garch_load(r.kind, model, c.y, c.x, c.tdx, *c.h0, work.get());

  Workspace<double> bl(npar + 1), bu(npar + 1), row(npar), g(npar);
  if (!bl || !bu || !row || !g) {
    qel_report<QE_ALLOC_FAIL>(fail, r.name);
    return;
  }
  // a0 positive; the lag coefficients positive and, for a stationary model,
  // at most 1; gamma free (positive for the GJR model); the mean parameters
  // free.  The linear constraint bounds the sum of the lag coefficients and
  // gamma.
  bl[0] = 1.0e-10;
  bu[0] = 1.0e20;
  row[0] = 0.0;
  for (std::int64_t i = 1; i <= nlag; ++i) {
    bl[i] = 1.0e-10;
    bu[i] = stationary ? 1.0 : 1.0e20;
    row[i] = 1.0;
  }
  if (c.isym == 1) {
    const std::int64_t ig = nlag;
    bl[ig] = r.kind == GarchKind::kGjr ? 1.0e-10 : -1.0e20;
    bu[ig] = 1.0e20;
  }
  for (std::int64_t i = nlag + 1; i < npar; ++i) {
    bl[i] = -1.0e20;
    bu[i] = 1.0e20;
    row[i] = 0.0;
  }
  bl[npar] = 1.0e-10;
  bu[npar] = stationary ? 0.999 : 1.0e20;
  const int nclin = stationary || r.kind == GarchKind::kGjr ? 1 : 0;

  QelOptimiserOptions options;
  qel_optimiser_options_init(&options);
  options.max_iter = c.max_iter;
  options.lin_feas_tol = c.tol;
  options.print_level = Qel_NoPrint;
  options.list = 0;
  options.obj_deriv = 1;
  options.verify_grad = Qel_NoCheck;

  QelCallContext own{};
  QelCallContext *comm = r.context != nullptr ? r.context : &own;
  *comm = QelCallContext{};
  comm->user[1] = &model;
  comm->user[2] = work.get();

  // The optimiser's warning, reported once the results are written.
  QelErrorRecord warning{};
  auto release_options = [&]() {
    QelErrorRecord local{};
    e04xzc(&options, "all", &local);
    return local.code == 0;
  };
  const int n = static_cast<int>(npar);
  if (c.max_iter > 0 && nan_data) {
    std::fill(c.param, c.param + npar, nan);
  } else if (c.max_iter > 0) {
    double objf = 0.0;
    e04ucc(n, nclin, 0, row.get(), n, bl.get(), bu.get(), r.objective, nullptr, c.param, &objf, g.get(), &options,
           comm, &warning);
    if (!accepted(warning.code)) {
      release_options();
      qel_report<QE_INTERNAL_ERROR>(fail, r.name);
      return;
    }
  }

  model.final_pass = 1;
  model.status = 0;
  const double f = qel_garch_pass(r.kind, &model, c.param, work.get(), g.get());
  if (model.status != 0 && nan_data) {
    // The information matrix holds NaN: so do its inverse and the errors.
    std::fill(work.get() + layout.se, work.get() + layout.se + npar, nan);
    std::fill(work.get() + layout.cov, work.get() + layout.cov + npar * npar, nan);
  } else if (model.status != 0) {
    qel_report<QE_MAT_NOT_POS_DEF>(fail, r.name);
    if (!release_options()) qel_report<QE_INTERNAL_ERROR>(fail, r.name);
    return;
  }

  *c.loglik = -f;
  std::copy(work.get() + layout.se, work.get() + layout.se + npar, c.param_se);
  std::copy(work.get() + layout.resid, work.get() + layout.resid + c.num, c.resid);
  std::copy(work.get() + layout.condvar, work.get() + layout.condvar + c.num, c.condvar);
  std::copy(g.get(), g.get() + npar, c.score);
  for (std::int64_t i = 0; i < npar; ++i)
    std::copy(work.get() + layout.cov + i * npar, work.get() + layout.cov + (i + 1) * npar,
              c.param_cov + i * c.tdc);

  if (!release_options()) {
    qel_report<QE_INTERNAL_ERROR>(fail, r.name);
    return;
  }
  if (warning.code != 0 && fail != nullptr) {
    qel_error_report(warning.message, warning.code, r.name, fail);
    return;
  }
  qel_report_success(r.name, fail);
}

// The checks shared by the three estimators, each as one step so that
// every routine lists them in its own order.
struct Checks {
  const GarchRoutine &r;
  const GarchCall &c;
  QelErrorRecord *fail;
  std::int64_t npar() const { return std::int64_t{1} + c.q + c.p + c.isym + c.mn + c.nreg; }

  bool arrays() const {
    const bool data = c.num > 0;
    return qel_arrays_given(fail, r.name,
                            {{c.y, "y", data},
                             {c.x, "x", data && c.nreg > 0},
                             {c.param, "param"},
                             {c.param_se, "param_se"},
                             {c.score, "score"},
                             {c.param_cov, "param_cov"},
                             {c.h0, "h0"},
                             {c.resid, "resid", data},
                             {c.condvar, "condvar", data},
                             {c.loglik, "loglik"}});
  }
  bool stat_opt() const {
    return qel_enum_in(fail, r.name, "stat_opt", c.stat_opt, {Qel_Garch_Stationary_True, Qel_Garch_Stationary_False});
  }
  bool est_opt() const {
    return qel_enum_in(fail, r.name, "est_opt", c.est_opt, {Qel_Garch_Est_Initial_True, Qel_Garch_Est_Initial_False});
  }
  bool nreg() const { return qel_int_at_least(fail, r.name, "nreg", c.nreg, 0, "0"); }
  bool tdx() const { return qel_int_at_least_arg(fail, r.name, "tdx", c.tdx, "nreg", c.nreg); }
  bool zero_or_one(const char *name, int v) const {
    return qel_check<QE_INVALID_INT_RANGE_2>(v == 0 || v == 1, fail, r.name, v, name, 0, "to", 1);
  }
  bool q() const { return qel_int_at_least(fail, r.name, "q", c.q, 1, "1"); }
  bool p() const { return qel_int_at_least(fail, r.name, "p", c.p, 0, "0"); }
  bool tdc() const { return qel_int_at_least_arg(fail, r.name, "tdc", c.tdc, r.npar_name, npar()); }
  bool max_iter() const { return qel_int_at_least(fail, r.name, "max_iter", c.max_iter, 0, "0"); }
  bool num() const { return qel_int_at_least_arg(fail, r.name, "num", c.num, r.npar_name, npar()); }
};

// The call contexts of g13fcc and g13fec, one per thread: the objective
// reaches the model of the fit in progress through them.
thread_local QelCallContext asym2_context;
thread_local QelCallContext gjr_context;

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g13fac(const double y[], const double x[], int tdx, int num, int p, int q, int nreg, int mn, int isym,
                       double param[], double param_se[], double score[], double param_cov[], int tdc, double *h0,
                       double resid[], double condvar[], double *loglik, Qel_GarchStationarity stat_opt,
                       Qel_GarchInitEstimate est_opt, int max_iter, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13fac";
  const GarchRoutine r{GarchKind::kAsymmetricI, kName, "1+p+q+isym+mn+nreg", qel_garch_objective_asym1, nullptr};
  const GarchCall c{y,  x,      tdx,     num,    p,     q,      nreg,     mn,       isym,     param, param_se,
                    score, param_cov, tdc, h0, resid, condvar, loglik, stat_opt, est_opt, max_iter, tol};
  const Checks k{r, c, fail};
  qel_clear_record(fail);
  if (!k.arrays() || !k.stat_opt() || !k.est_opt() || !k.nreg() || !k.tdx() || !k.zero_or_one("isym", isym) ||
      !k.zero_or_one("mn", mn) || !k.q() || !k.p() || !k.tdc() || !k.max_iter() || !k.num())
    return;
  garch_estimate(r, c, fail);
}

extern "C" void g13fcc(const double y[], const double x[], int tdx, int num, int p, int q, int nreg, int mn,
                       double param[], double param_se[], double score[], double param_cov[], int tdc, double *h0,
                       double resid[], double condvar[], double *loglik, Qel_GarchStationarity stat_opt,
                       Qel_GarchInitEstimate est_opt, int max_iter, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13fcc";
  const GarchRoutine r{GarchKind::kAsymmetricII, kName, "2+q+p+mn+nreg", qel_garch_objective_asym2,
                       &asym2_context};
  const GarchCall c{y,  x,      tdx,     num,    p,     q,      nreg,     mn,       1,        param, param_se,
                    score, param_cov, tdc, h0, resid, condvar, loglik, stat_opt, est_opt, max_iter, tol};
  const Checks k{r, c, fail};
  qel_clear_record(fail);
  if (!k.arrays() || !k.stat_opt() || !k.est_opt() || !k.nreg() || !k.zero_or_one("mn", mn) || !k.q() || !k.p() ||
      !k.tdx() || !k.tdc() || !k.max_iter() || !k.num())
    return;
  garch_estimate(r, c, fail);
}

extern "C" void g13fec(const double y[], const double x[], int tdx, int num, int p, int q, int nreg, int mn,
                       double param[], double param_se[], double score[], double param_cov[], int tdc, double *h0,
                       double resid[], double condvar[], double *loglik, Qel_GarchStationarity stat_opt,
                       Qel_GarchInitEstimate est_opt, int max_iter, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13fec";
  const GarchRoutine r{GarchKind::kGjr, kName, "2+q+p+mn+nreg", qel_garch_objective_gjr, &gjr_context};
  const GarchCall c{y,  x,      tdx,     num,    p,     q,      nreg,     mn,       1,        param, param_se,
                    score, param_cov, tdc, h0, resid, condvar, loglik, stat_opt, est_opt, max_iter, tol};
  const Checks k{r, c, fail};
  qel_clear_record(fail);
  if (!k.arrays() || !k.stat_opt() || !k.est_opt() || !k.nreg() || !k.zero_or_one("mn", mn) || !k.q() || !k.p() ||
      !k.tdc() || !k.tdx() || !k.max_iter() || !k.num())
    return;
  garch_estimate(r, c, fail);
}
