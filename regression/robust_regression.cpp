// g02hac: robust regression M-estimates of Huber, Mallows and Schweppe
// type with the built-in psi functions, by iteratively reweighted least
// squares, with the scale from the chi function, from the median absolute
// residual or held fixed, and the asymptotic covariance of the estimates.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_lsq.h"
#include "nonparam/services.h"
#include "regression/internal.h"
#include "regression/qel_g02.h"
#include "regression/robust_steps.h"
#include "specfun/qel_specfun.h"
#include "support/ranking/qel_sorting.h"

namespace qel {

namespace {

// The upper quartile of the standard Normal distribution.
constexpr double kNormalQuartile = 0.6744897501962756;

double normal_density(double d) {
  if (d * d >= -std::log(x02akc())) return 0.0;
  return std::exp(-d * d / 2.0) / std::sqrt(6.283185307179586);
}

// E[min(Z^2, d^2)] / 2 for a standard Normal Z, the upper tail taken
// directly.
double chi_expectation(double d) {
  return s15abc(d) - d * normal_density(d) - 0.5 + d * d * s15abc(-d);
}

}  // namespace

void qel_robust_reg_beta(int sigcode, int regcode, int ipsi, int n, double dchi, const double *wgt, double *beta,
                         int max_iter, double tol, int *status) {
  *status = 0;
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
    *status = 1;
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
        *status = 0;
        break;
      }
    }
    *beta = b;
  }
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

}  // namespace qel

namespace {

using namespace qel;

constexpr const char *kName = "g02hac";

// The integer codes of the enum arguments.
int regression_code(Qel_RegressionKind regtype) {
  return regtype == Qel_HuberReg ? 0 : regtype == Qel_MallowsReg ? -1 : 1;
}

int sigma_code(Qel_SigmaKind sigma_est) {
  return sigma_est == Qel_SigmaRes ? -1 : sigma_est == Qel_SigmaConst ? 0 : 1;
}

}  // namespace

extern "C" void g02hac(Qel_RegressionKind regtype, Qel_PsiKind psifun, Qel_SigmaKind sigma_est,
                       Qel_CovMatKind covmat_est, int n, int m, const double x[], int tdx, const double y[],
                       double cpsi, const double hpsi[], double cucv, double dchi, double theta[], double *sigma,
                       double c[], int tdc, double rs[], double wgt[], double tol, int max_iter, int print_iter,
                       const char *outfile, double info[], QelErrorRecord *fail) {
  qel_clear_record(fail);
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
    return;
  if (!qel_enum_in(fail, kName, "regtype", regtype, {Qel_HuberReg, Qel_MallowsReg, Qel_SchweppeReg}) ||
      !qel_enum_in(fail, kName, "psifun", psifun,
                   {Qel_Lsq, Qel_HuberFun, Qel_HampelFun, Qel_AndrewFun, Qel_TukeyFun}) ||
      !qel_enum_in(fail, kName, "sigma_est", sigma_est, {Qel_SigmaRes, Qel_SigmaConst, Qel_SigmaChi}) ||
      !qel_enum_in(fail, kName, "covmat_est", covmat_est, {Qel_CovMatAve, Qel_CovMatObs}) ||
      !qel_int_at_least(fail, kName, "n", n, 2, "2") || !qel_int_at_least(fail, kName, "m", m, 1, "1") ||
      !qel_int_below_arg(fail, kName, "m", m, "n", n) || !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "m", m) ||
      !qel_real_above(fail, kName, "sigma", *sigma, 0.0, "0.0"))
    return;
  if (!qel_check<QE_INVALID_DCHI_FUN>(psifun == Qel_Lsq || sigma_est != Qel_SigmaChi || dchi > 0.0, fail, kName,
                                      dchi) ||
      !qel_check<QE_INVALID_HUBER_FUN>(psifun != Qel_HuberFun || cpsi > 0.0, fail, kName, cpsi) ||
      !qel_check<QE_BAD_HAMPEL_PSI_FUN>(psifun != Qel_HampelFun ||
                                            (0.0 <= hpsi[0] && hpsi[0] <= hpsi[1] && hpsi[1] <= hpsi[2] &&
                                             hpsi[2] > 0.0),
                                        fail, kName, hpsi[0], hpsi[1], hpsi[2]) ||
      !qel_check<QE_INVALID_SCHWEPPE_REG_C>(regtype != Qel_SchweppeReg || cucv > std::sqrt(static_cast<double>(m)),
                                            fail, kName, cucv, m) ||
      !qel_check<QE_INVALID_MALLOWS_REG_C>(regtype != Qel_MallowsReg || cucv >= m, fail, kName, cucv, m) ||
      !qel_real_above(fail, kName, "tol", tol, 0.0, "0.0") ||
      !qel_int_above(fail, kName, "max_iter", max_iter, 0, "0"))
    return;
  // The output: a name the print record cannot hold is refused before any
  // file is touched; a named file must open for appending and close.
  QelPrintRecord print{};
  if (!qel_prepare_print_file(fail, kName, &print, outfile, "G02")) return;

  const int regcode = regression_code(regtype);
  const int ipsi = psifun - Qel_Lsq;
  const int sigcode = sigma_code(sigma_est);
  const int covcode = covmat_est == Qel_CovMatAve ? 1 : 0;
  const std::int64_t nn = n;
  const std::int64_t mm = m;
  const std::int64_t packed = mm * (mm + 1) / 2;
  // The leverage matrix, the leverages and the update; the solver's space
  // and the weighted design; the covariance's vectors and matrices; for
  // Mallows regression the scaled copies of x and y and the root weights.
  Workspace<double> work(std::max(2 * packed + nn, 4 * nn + nn * mm) + 2 * nn + 5 * mm * mm + 2 * mm);
  Workspace<double> scaled(regcode < 0 ? nn * mm + 2 * nn : 0);
  if (!work || !scaled) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const std::int64_t front = std::max(2 * packed + nn, 4 * nn + nn * mm);
  double *cov_q = work.get() + front;
  double *cov_r = cov_q + nn;
  double *cov_s = cov_r + nn;

  int weight_iterations = 0;
  if (regcode == 0) {
    for (std::int64_t i = 0; i < nn; ++i) wgt[i] = 1.0;
  } else {
    int status = 0;
    double *a = work.get();
    double *z = a + packed;
    double *s = z + nn;
    qel_robust_reg_weights(regcode, n, m, x, tdx, static_cast<int>(packed), cucv, wgt, max_iter, print_iter, &print,
                           tol, &weight_iterations, a, z, s, &status);
    if (status == 1) {
      qel_report<QE_WT_ITER_EXCEEDED>(fail, kName);
      return;
    }
    if (status != 0) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    }
  }

  double beta = 0.0;
  int beta_status = 0;
  qel_robust_reg_beta(sigcode, regcode, ipsi, n, dchi, wgt, &beta, max_iter, tol, &beta_status);
  if (beta_status != 0) qel_report<QE_BETA1_ITER_EXCEEDED>(fail, kName);

  // Mallows regression iterates on the rows and responses scaled by the
  // square roots of the weights, in copies: the caller's x, y and wgt stay
  // as they were.
  const double *xi = x;
  const double *yi = y;
  const double *wi = wgt;
  int tdxi = tdx;
  if (regcode < 0) {
    double *xs = scaled.get();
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
  const RobustIterStatus outcome = qel_robust_reg_iterate(
      regcode, ipsi, sigcode, n, m, xi, tdxi, yi, beta, cpsi, hpsi[0], hpsi[1], hpsi[2], dchi, wi, theta, &rank,
      sigma, rs, tol, max_iter, print_iter, &print, &iterations, work.get(), &deficient);
  // The residuals of the caller's data: for Mallows regression those of
  // the scaled copies divided by the root weights, formed afresh.
  if (regcode < 0 && outcome != RobustIterStatus::kSolverFailed)
    for (std::int64_t i = 0; i < nn; ++i)
      if (wi[i] > 0.0) {
        double fit = 0.0;
        for (std::int64_t j = 0; j < mm; ++j) fit += x[i * tdx + j] * theta[j];
        rs[i] = y[i] - fit;
      }
  info[0] = beta;
  info[1] = weight_iterations;
  info[2] = iterations;
  info[3] = rank;
  switch (outcome) {
    case RobustIterStatus::kTooFewDof:
      qel_report<QE_ERR_DOF_LEQ_ZERO>(fail, kName, n, rank);
      return;
    case RobustIterStatus::kSigmaNotPositive:
      qel_report<QE_ESTIM_SIGMA_ZERO>(fail, kName);
      return;
    case RobustIterStatus::kSolverFailed:
      qel_report<QE_LSQ_FAIL_CONV>(fail, kName);
      return;
    case RobustIterStatus::kIterationLimit:
      qel_report<QE_THETA_ITER_EXCEEDED>(fail, kName);
      return;
    case RobustIterStatus::kNoWorkspace:
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    case RobustIterStatus::kInternal:
    case RobustIterStatus::kChiRefused:
    case RobustIterStatus::kNoScaleData:
      qel_report<QE_INTERNAL_ERROR>(fail, kName);
      return;
    case RobustIterStatus::kConverged:
      break;
  }
  if (deficient) {
    qel_report<QE_WT_LSQ_NOT_FULL_RANK>(fail, kName);
    return;
  }

  int cov_status = 0;
  qel_robust_reg_covariance(regcode, ipsi, cpsi, hpsi[0], hpsi[1], hpsi[2], covcode, *sigma, n, m, x, tdx, rs, wgt,
                            c, tdc, cov_q, cov_r, cov_s, &cov_status);
  if (cov_status == 1) {
    qel_report<QE_REG_MAT_SINGULAR>(fail, kName);
    return;
  }
  if (cov_status == 2) {
    qel_report<QE_COV_MAT_FACTOR_ZERO>(fail, kName);
    return;
  }
  // Standard errors on the diagonal, correlations above it; the
  // covariances stay below it.
  const std::ptrdiff_t td = tdc;
  bool reported = false;
  for (std::ptrdiff_t i = 0; i < mm; ++i) {
    double &cii = c[i * td + i];
    if (cii > 0.0) {
      cii = std::sqrt(cii);
    } else if (!reported) {
      qel_report<QE_VAR_THETA_LEQ_ZERO>(fail, kName);
      reported = true;
    }
  }
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = 0; j < i; ++j) {
      const bool positive = c[j * td + j] > 0.0 && c[i * td + i] > 0.0;
      c[j * td + i] = positive ? c[j * td + i] / (c[j * td + j] * c[i * td + i]) : 0.0;
    }
}
