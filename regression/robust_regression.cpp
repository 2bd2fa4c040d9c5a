// g02hac: robust regression M-estimates of Huber, Mallows and Schweppe
// type with the built-in psi functions, by iteratively reweighted least
// squares, with the scale from the chi function, from the median absolute
// residual or held fixed, and the asymptotic covariance of the estimates.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_lsq.h"
#include "nonparam/services.h"
#include "regression/internal_robust.h"
#include "regression/qel_g02.h"
#include "regression/robust_steps.h"
#include "specfun/qel_specfun.h"
#include "support/ranking/qel_sorting.h"

namespace qel {

namespace {

// The upper quartile of the standard Normal distribution.
constexpr double kNormalQuartile = 0.6744897501962756;

double normal_density(double d) {
  if (d * d >= -math::log(x02akc())) return 0.0;
  return math::exp(-d * d / 2.0) / std::sqrt(6.283185307179586);
}

// E[min(Z^2, d^2)] / 2 for a standard Normal Z, the upper tail taken
// directly.
double chi_expectation(double d) {
  return s15abc(d) - d * normal_density(d) - 0.5 + d * d * s15abc(-d);
}

}  // namespace

RobustBetaEnd qel_robust_reg_beta(int sigcode, int regcode, int ipsi, int n, double dchi, const double *wgt,
                                  double *beta, int max_iter, double tol) {
  RobustBetaEnd end = RobustBetaEnd::kFound;
  if (sigcode == 0) {
    *beta = 0.0;
  } else if (sigcode == 1) {
    if (ipsi == 0) {
      *beta = 0.5;
    } else if (regcode == 0) {
      *beta = chi_expectation(dchi);
    } else if (regcode < 0) {
      double sum = 0.0;
      for (std::ptrdiff_t i = 0; i < n; ++i) sum += wgt[i];
      *beta = sum / n * chi_expectation(dchi);
    } else {
      double sum = 0.0;
      for (std::ptrdiff_t i = 0; i < n; ++i) sum += chi_expectation(dchi * wgt[i]);
      *beta = sum / n;
    }
  } else if (regcode >= 0) {
    *beta = kNormalQuartile;
  } else {
    // Newton's method for the beta at which the weighted Normal
    // probabilities average 3/4.
    double b = kNormalQuartile;
    end = RobustBetaEnd::kTooMany;
    for (int it = 0; it < max_iter; ++it) {
      double p = 0.0;
      double d = 0.0;
      for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double s = std::sqrt(wgt[j]);
        if (!(s > 0.0)) continue;
        p += s15abc(b / s);
        d += normal_density(b / s) / s;
      }
      const double h = (p / n - 0.75) / (d / n);
      b -= h;
      if (std::isnan(h)) break;
      if (h <= tol) {
        end = RobustBetaEnd::kFound;
        break;
      }
    }
    *beta = b;
  }
  return end;
}

RobustIterStatus qel_robust_reg_iterate(int regcode, int ipsi, int sigcode, int n, int m, const double *x, int tdx,
                                        const double *y, double beta, double cpsi, double h1, double h2, double h3,
                                        double dchi, const double *w, double *theta, int *rank, double *sigma,
                                        double *rs, double tol, int max_iter, int print_iter, QelPrintRecord *print,
                                        int *nit, double *work, bool *deficient) {
  // The period in 64 bits: INT_MIN has no int magnitude.
  const std::int64_t period = std::abs(static_cast<std::int64_t>(print_iter));
  if (print_iter != 0) {
    qel_print<PrintG02::QM_G02_IT_MON_THETA>(print);
    qel_print<PrintG02::QM_G02_IT_MON_THETA_LAB1>(print);
  }
  const RobustIterSettings settings{regcode,
                                    sigcode,
                                    beta,
                                    w,
                                    std::sqrt(qel_robust_psi_deriv(0.0, ipsi, cpsi, h1, h2, h3)),
                                    std::min(tol, 5e-6),
                                    tol,
                                    max_iter};
  const RobustIterEnd end = qel_robust_reg_irls(
      RobustDesign{n, m, x, tdx, 1}, y, settings,
      [&](double t) { return qel_robust_psi(t, ipsi, cpsi, h1, h2, h3); },
      [&](double t, double *v) {
        *v = qel_robust_chi(t, ipsi, dchi);
        return true;
      },
      [&](int pass, double s, const double *th, const double *delta) {
        if (print_iter == 0 || (pass % period != 0 && pass != 1)) return;
        qel_print<PrintG02::QM_G02_MON_NSJTR>(print, pass, s, 1, th[0], delta[0]);
        for (std::ptrdiff_t j = 1; j < m; ++j) qel_print<PrintG02::QM_G02_MON_JTR>(print, j + 1, th[j], delta[j]);
      },
      theta, rank, sigma, rs, nit, work, deficient);
  // Every weight of the built-in iteration is positive: a scale step
  // without data is not one of its outcomes.
  return end.status == RobustIterStatus::kNoScaleData ? RobustIterStatus::kInternal : end.status;
}

namespace {

constexpr const char *kName = "g02hac";

// The arguments of g02hac.
struct RobustFit {
  Qel_RegressionKind regtype;
  Qel_PsiKind psifun;
  Qel_SigmaKind sigma_est;
  Qel_CovMatKind covmat_est;
  int n;
  int m;
  const double *x;
  int tdx;
  const double *y;
  double cpsi;
  const double *hpsi;
  double cucv;
  double dchi;
  double *theta;
  double *sigma;
  double *c;
  int tdc;
  double *rs;
  double *wgt;
  double tol;
  int max_iter;
  int print_iter;
  double *info;
};

// How a fit that passed the checks ended, each with its own report.
enum class RobustFitEnd {
  kFitted,
  kNoWorkspace,
  kWeightsTooMany,        // the iteration for the leverage weights
  kTooFewDof,             // n - rank < 1 in the scale step
  kSigmaNotPositive,
  kSolverFailed,          // the least-squares solver did not converge
  kThetaTooMany,          // the iteration for theta and sigma
  kInternal,
  kDeficient,             // a weighted design not of full rank
  kNotInverted,           // a matrix of the covariance could not be inverted
  kZeroFactor,            // the Huber correction factor is not positive
  kVarianceNotPositive,   // a diagonal of the covariance is not positive
};

// The first stage of a fit: the leverage weights and beta.  A failure of
// the iteration for beta is reported, and the fit goes on with the beta
// it reached.
struct RobustStart {
  RobustFitEnd end = RobustFitEnd::kFitted;
  bool beta_too_many = false;
  double beta = 0.0;
  int weight_iterations = 0;
};

// The ending of the fit and the rank that a degrees-of-freedom failure
// shows.
struct RobustFitOutcome {
  RobustFitEnd end = RobustFitEnd::kFitted;
  int rank = 0;
};

// The workspace of a fit: in front the leverage matrix, the leverages and
// the update, or the solver's space and the weighted design; then the
// covariance's vectors and matrices.  For Mallows regression the scaled
// copies of x and y and the root weights come apart.
std::int64_t front_size(std::int64_t n, std::int64_t m) {
  return std::max(m * (m + 1) + n, 4 * n + n * m);
}
std::int64_t work_size(std::int64_t n, std::int64_t m) { return front_size(n, m) + 2 * n + 5 * m * m + 2 * m; }
std::int64_t scaled_size(Qel_RegressionKind regtype, std::int64_t n, std::int64_t m) {
  return regtype == Qel_MallowsReg ? n * m + 2 * n : 0;
}

// The integer codes of the enum arguments.
int regression_code(Qel_RegressionKind regtype) {
  return regtype == Qel_HuberReg ? 0 : regtype == Qel_MallowsReg ? -1 : 1;
}

int sigma_code(Qel_SigmaKind sigma_est) {
  return sigma_est == Qel_SigmaRes ? -1 : sigma_est == Qel_SigmaConst ? 0 : 1;
}

// The checks, in order: the arrays, the enum arguments, the sizes and
// sigma, then the constants of the chosen functions, tol and max_iter.
bool arguments_valid(const RobustFit &a, QelErrorRecord *fail) {
  const auto [regtype, psifun, sigma_est, covmat_est, n, m, x, tdx, y, cpsi, hpsi, cucv, dchi, theta, sigma, c, tdc,
              rs, wgt, tol, max_iter, print_iter, info] = a;
  const bool data = n >= 1 && m >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", data},
                         {y, "y", n >= 1},
                         {hpsi, "hpsi"},
                         {theta, "theta", m >= 1},
                         {sigma, "sigma"},
                         {c, "c", m >= 1},
                         {rs, "rs", n >= 1},
                         {wgt, "wgt", n >= 1},
                         {info, "info"}}))
    return false;
  if (!qel_enum_in(fail, kName, "regtype", regtype, {Qel_HuberReg, Qel_MallowsReg, Qel_SchweppeReg}) ||
      !qel_enum_in(fail, kName, "psifun", psifun,
                   {Qel_Lsq, Qel_HuberFun, Qel_HampelFun, Qel_AndrewFun, Qel_TukeyFun}) ||
      !qel_enum_in(fail, kName, "sigma_est", sigma_est, {Qel_SigmaRes, Qel_SigmaConst, Qel_SigmaChi}) ||
      !qel_enum_in(fail, kName, "covmat_est", covmat_est, {Qel_CovMatAve, Qel_CovMatObs}) ||
      !qel_int_at_least(fail, kName, "n", n, 2, "2") || !qel_int_at_least(fail, kName, "m", m, 1, "1") ||
      !qel_int_below_arg(fail, kName, "m", m, "n", n) || !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "m", m) ||
      !qel_real_above(fail, kName, "sigma", *sigma, 0.0, "0.0"))
    return false;
  return qel_check<QE_INVALID_DCHI_FUN>(psifun == Qel_Lsq || sigma_est != Qel_SigmaChi || dchi > 0.0, fail, kName,
                                        dchi) &&
         qel_check<QE_INVALID_HUBER_FUN>(psifun != Qel_HuberFun || cpsi > 0.0, fail, kName, cpsi) &&
         qel_check<QE_BAD_HAMPEL_PSI_FUN>(psifun != Qel_HampelFun ||
                                              (0.0 <= hpsi[0] && hpsi[0] <= hpsi[1] && hpsi[1] <= hpsi[2] &&
                                               hpsi[2] > 0.0),
                                          fail, kName, hpsi[0], hpsi[1], hpsi[2]) &&
         qel_check<QE_INVALID_SCHWEPPE_REG_C>(regtype != Qel_SchweppeReg || cucv > std::sqrt(static_cast<double>(m)),
                                              fail, kName, cucv, m) &&
         qel_check<QE_INVALID_MALLOWS_REG_C>(regtype != Qel_MallowsReg || cucv >= m, fail, kName, cucv, m) &&
         qel_real_above(fail, kName, "tol", tol, 0.0, "0.0") &&
         qel_int_above(fail, kName, "max_iter", max_iter, 0, "0");
}

// The ending of the iteration for theta and sigma.
RobustFitEnd iteration_end(RobustIterStatus status) {
  switch (status) {
    case RobustIterStatus::kConverged: return RobustFitEnd::kFitted;
    case RobustIterStatus::kTooFewDof: return RobustFitEnd::kTooFewDof;
    case RobustIterStatus::kSigmaNotPositive: return RobustFitEnd::kSigmaNotPositive;
    case RobustIterStatus::kSolverFailed: return RobustFitEnd::kSolverFailed;
    case RobustIterStatus::kIterationLimit: return RobustFitEnd::kThetaTooMany;
    case RobustIterStatus::kNoWorkspace: return RobustFitEnd::kNoWorkspace;
    case RobustIterStatus::kInternal:
    case RobustIterStatus::kChiRefused:
    case RobustIterStatus::kNoScaleData: return RobustFitEnd::kInternal;
  }
  return RobustFitEnd::kInternal;
}

// The leverage weights into wgt (1 for Huber regression), with the
// monitoring on `print`, and beta.  work as for work_size.
RobustStart weights_and_beta(const RobustFit &a, QelPrintRecord *print, double *work) {
  const auto [regtype, psifun, sigma_est, covmat_est, n, m, x, tdx, y, cpsi, hpsi, cucv, dchi, theta, sigma, c, tdc,
              rs, wgt, tol, max_iter, print_iter, info] = a;
  RobustStart start;
  const int regcode = regression_code(regtype);
  const std::int64_t nn = n;
  const std::int64_t packed = std::int64_t{m} * (m + 1) / 2;
  if (regcode == 0) {
    for (std::int64_t i = 0; i < nn; ++i) wgt[i] = 1.0;
  } else {
    double *lev = work;
    double *z = lev + packed;
    double *s = z + nn;
    switch (qel_robust_reg_weights(regcode, n, m, x, tdx, static_cast<int>(packed), cucv, wgt, max_iter, print_iter,
                                   print, tol, &start.weight_iterations, lev, z, s)) {
      case RobustWeightsEnd::kDone: break;
      case RobustWeightsEnd::kTooMany: start.end = RobustFitEnd::kWeightsTooMany; return start;
      case RobustWeightsEnd::kNoWorkspace: start.end = RobustFitEnd::kNoWorkspace; return start;
    }
  }
  start.beta_too_many = qel_robust_reg_beta(sigma_code(sigma_est), regcode, psifun - Qel_Lsq, n, dchi, wgt,
                                            &start.beta, max_iter, tol) != RobustBetaEnd::kFound;
  return start;
}

// The second stage: the estimates and scale, and their covariance turned
// into standard errors and correlations, with every result it forms
// written and the monitoring on `print`.  work and scaled as for
// work_size and scaled_size.
RobustFitOutcome estimates(const RobustFit &a, const RobustStart &start, QelPrintRecord *print, double *work,
                           double *scaled) {
  const auto [regtype, psifun, sigma_est, covmat_est, n, m, x, tdx, y, cpsi, hpsi, cucv, dchi, theta, sigma, c, tdc,
              rs, wgt, tol, max_iter, print_iter, info] = a;
  RobustFitOutcome out;
  const int regcode = regression_code(regtype);
  const int ipsi = psifun - Qel_Lsq;
  const int sigcode = sigma_code(sigma_est);
  const int covcode = covmat_est == Qel_CovMatAve ? 1 : 0;
  const std::int64_t nn = n;
  const std::int64_t mm = m;
  double *cov_q = work + front_size(nn, mm);
  double *cov_r = cov_q + nn;
  double *cov_s = cov_r + nn;

  // Mallows regression iterates on the rows and responses scaled by the
  // square roots of the weights, in copies: the caller's x, y and wgt stay
  // as they were.
  const double *xi = x;
  const double *yi = y;
  const double *wi = wgt;
  int tdxi = tdx;
  if (regcode < 0) {
    double *xs = scaled;
    double *ys = xs + nn * mm;
    double *ws = ys + nn;
    for (std::int64_t i = 0; i < nn; ++i) {
      ws[i] = std::sqrt(wgt[i]);
      for (std::int64_t j = 0; j < mm; ++j) xs[i * mm + j] = ws[i] * x[i * tdx + j];
      ys[i] = ws[i] * y[i];
    }
    xi = xs;
    yi = ys;
    wi = ws;
    tdxi = m;
  }
  int rank = m;
  int iterations = 0;
  bool deficient = false;
  const RobustIterStatus status = qel_robust_reg_iterate(
      regcode, ipsi, sigcode, n, m, xi, tdxi, yi, start.beta, cpsi, hpsi[0], hpsi[1], hpsi[2], dchi, wi, theta, &rank,
      sigma, rs, tol, max_iter, print_iter, print, &iterations, work, &deficient);
  // The residuals of the caller's data: for Mallows regression those of
  // the scaled copies divided by the root weights, formed afresh.
  if (regcode < 0 && status != RobustIterStatus::kSolverFailed)
    for (std::int64_t i = 0; i < nn; ++i)
      if (wi[i] > 0.0) {
        double fit = 0.0;
        for (std::int64_t j = 0; j < mm; ++j) fit += x[i * tdx + j] * theta[j];
        rs[i] = y[i] - fit;
      }
  info[0] = start.beta;
  info[1] = start.weight_iterations;
  info[2] = iterations;
  info[3] = rank;
  out.rank = rank;
  out.end = iteration_end(status);
  if (out.end != RobustFitEnd::kFitted) return out;
  if (deficient) {
    out.end = RobustFitEnd::kDeficient;
    return out;
  }

  switch (qel_robust_reg_covariance(regcode, ipsi, cpsi, hpsi[0], hpsi[1], hpsi[2], covcode, *sigma, n, m, x, tdx,
                                    rs, wgt, c, tdc, cov_q, cov_r, cov_s)) {
    case RobustCovEnd::kFormed: break;
    case RobustCovEnd::kNotInverted: out.end = RobustFitEnd::kNotInverted; return out;
    case RobustCovEnd::kZeroFactor: out.end = RobustFitEnd::kZeroFactor; return out;
  }
  // Standard errors on the diagonal, correlations above it; the
  // covariances stay below it.
  const std::ptrdiff_t td = tdc;
  for (std::ptrdiff_t i = 0; i < mm; ++i) {
    double &cii = c[i * td + i];
    if (cii > 0.0) {
      cii = std::sqrt(cii);
    } else {
      out.end = RobustFitEnd::kVarianceNotPositive;
    }
  }
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = 0; j < i; ++j) {
      const bool positive = c[j * td + j] > 0.0 && c[i * td + i] > 0.0;
      c[j * td + i] = positive ? c[j * td + i] / (c[j * td + j] * c[i * td + i]) : 0.0;
    }
  return out;
}

// The report of each ending; a fit without failure leaves the record as
// the checks cleared it (or with the failure of beta).
void report_fit(RobustFitEnd end, int n, int rank, QelErrorRecord *fail) {
  switch (end) {
    case RobustFitEnd::kFitted: return;
    case RobustFitEnd::kNoWorkspace: return qel_report<QE_ALLOC_FAIL>(fail, kName);
    case RobustFitEnd::kWeightsTooMany: return qel_report<QE_WT_ITER_EXCEEDED>(fail, kName);
    case RobustFitEnd::kTooFewDof: return qel_report<QE_ERR_DOF_LEQ_ZERO>(fail, kName, n, rank);
    case RobustFitEnd::kSigmaNotPositive: return qel_report<QE_ESTIM_SIGMA_ZERO>(fail, kName);
    case RobustFitEnd::kSolverFailed: return qel_report<QE_LSQ_FAIL_CONV>(fail, kName);
    case RobustFitEnd::kThetaTooMany: return qel_report<QE_THETA_ITER_EXCEEDED>(fail, kName);
    case RobustFitEnd::kInternal: return qel_report<QE_INTERNAL_ERROR>(fail, kName);
    case RobustFitEnd::kDeficient: return qel_report<QE_WT_LSQ_NOT_FULL_RANK>(fail, kName);
    case RobustFitEnd::kNotInverted: return qel_report<QE_REG_MAT_SINGULAR>(fail, kName);
    case RobustFitEnd::kZeroFactor: return qel_report<QE_COV_MAT_FACTOR_ZERO>(fail, kName);
    case RobustFitEnd::kVarianceNotPositive: return qel_report<QE_VAR_THETA_LEQ_ZERO>(fail, kName);
  }
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g02hac(Qel_RegressionKind regtype, Qel_PsiKind psifun, Qel_SigmaKind sigma_est,
                       Qel_CovMatKind covmat_est, int n, int m, const double x[], int tdx, const double y[],
                       double cpsi, const double hpsi[], double cucv, double dchi, double theta[], double *sigma,
                       double c[], int tdc, double rs[], double wgt[], double tol, int max_iter, int print_iter,
                       const char *outfile, double info[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  const RobustFit fit{regtype, psifun, sigma_est, covmat_est, n, m, x, tdx, y, cpsi, hpsi, cucv,
                      dchi, theta, sigma, c, tdc, rs, wgt, tol, max_iter, print_iter, info};
  if (!arguments_valid(fit, fail)) return;
  // The output: a name the print record cannot hold is refused before any
  // file is touched; a named file must open for appending and close.
  QelPrintRecord print{};
  if (!qel_prepare_print_file(fail, kName, &print, outfile, "G02")) return;
  Workspace<double> work(work_size(n, m));
  Workspace<double> scaled(scaled_size(regtype, n, m));
  if (!work || !scaled) return report_fit(RobustFitEnd::kNoWorkspace, n, m, fail);
  const RobustStart start = weights_and_beta(fit, &print, work.get());
  if (start.end != RobustFitEnd::kFitted) return report_fit(start.end, n, m, fail);
  if (start.beta_too_many) qel_report<QE_BETA1_ITER_EXCEEDED>(fail, kName);
  const RobustFitOutcome out = estimates(fit, start, &print, work.get(), scaled.get());
  report_fit(out.end, n, out.rank, fail);
}
