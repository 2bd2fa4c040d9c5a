// g02gac, g02gbc, g02gcc, g02gdc: generalised linear models with normal,
// binomial, Poisson and gamma errors.  One driver checks the arguments,
// sets up the starting values, runs the fitting engine with the family's
// operations, and forms the residual degrees of freedom, leverages,
// residuals, covariance matrix and standard errors.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "regression/internal_fit.h"
#include "regression/internal_glm.h"
#include "regression/qel_g02.h"

using namespace qel;

namespace {

enum class Family { Normal, Binomial, Poisson, Gamma };

struct Operations {
  QelGlmInverseLink inverse_link;
  QelGlmLinkDerivative link_derivative;
  QelGlmDevianceTerm deviance_term;
  QelGlmVarianceWeights variance_weights;
  // The family's report of a fitted value or linear predictor outside
  // the range of its link or distribution.
  void (*boundary)(QelErrorRecord *fail, const char *routine);
};

template <int Code>
void report_boundary(QelErrorRecord *fail, const char *routine) {
  qel_report<Code>(fail, routine);
}

Operations operations(Family f) {
  switch (f) {
    case Family::Normal:
      return {&qel_glm_inverse_link, &qel_glm_link_derivative, &qel_glm_normal_deviance, &qel_glm_normal_weights,
              &report_boundary<QE_VALUE_AT_BOUNDARY_A>};
    case Family::Binomial:
      return {&qel_glm_binomial_inverse_link, &qel_glm_binomial_link_derivative, &qel_glm_binomial_deviance,
              &qel_glm_binomial_weights, &report_boundary<QE_VALUE_AT_BOUNDARY_B>};
    case Family::Poisson:
      return {&qel_glm_inverse_link, &qel_glm_link_derivative, &qel_glm_poisson_deviance, &qel_glm_poisson_weights,
              &report_boundary<QE_VALUE_AT_BOUNDARY_C>};
    case Family::Gamma:
      break;
  }
  return {&qel_glm_inverse_link, &qel_glm_link_derivative, &qel_glm_gamma_deviance, &qel_glm_gamma_weights,
          &report_boundary<QE_VALUE_AT_BOUNDARY_D>};
}

int link_letter(int link) {
  switch (link) {
    case Qel_Expo:
      return 'E';
    case Qel_Iden:
      return 'I';
    case Qel_Log:
      return 'L';
    case Qel_Sqrt:
      return 'S';
    case Qel_Reci:
      return 'R';
    case Qel_Logistic:
      return 'G';
    case Qel_Probit:
      return 'P';
    default:
      return 'C';
  }
}

// "name[i]" for the messages about one element of an array.
struct ElementName {
  char text[40];
  ElementName(const char *array, std::ptrdiff_t i) {
    std::snprintf(text, sizeof text, "%s[%" PRId64 "]", array, static_cast<std::int64_t>(i));
  }
};

bool element_not_negative(QelErrorRecord *fail, const char *routine, const char *array, const double *a,
                          std::ptrdiff_t i) {
  if (a[i] >= 0.0) return true;
  const ElementName name(array, i);
  const char *nm = name.text;
  qel_report<QE_REAL_ARG_LT>(fail, routine, nm, "0.0", nm, a[i]);
  return false;
}

double signed_root(double y, double mu, double d) { return y > mu ? std::sqrt(d) : -std::sqrt(d); }

void glm_fit(Family family, const char *name, Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[],
             int tdx, int m, const int sx[], int ip, const double y[], const double binom_t[], const double wt[],
             const double offset[], double *scale, double ex_power, double *dev, double *df, double b[], int *rank,
             double se[], double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
             const char *outfile, double eps, QelErrorRecord *fail) {
  qel_clear_record(fail);
  const bool binomial = family == Family::Binomial;
  const bool scaled = family == Family::Normal || family == Family::Gamma;
  if (!qel_arrays_given(fail, name,
                        {{x, "x"},
                         {sx, "sx"},
                         {y, "y"},
                         {binom_t, "binom_t", binomial},
                         {scale, "scale", scaled},
                         {dev, "dev"},
                         {df, "df"},
                         {b, "b"},
                         {rank, "rank"},
                         {se, "se"},
                         {cov, "cov"},
                         {v, "v"}}))
    return;
  const double machine = x02ajc();
  // The binomial, Poisson and gamma fits take a tolerance too small to
  // matter, of either sign, as the default before checking it.
  if (family != Family::Normal) {
    if (std::fabs(tol) < machine) tol = 10.0 * machine;
    if (std::fabs(eps) < machine) eps = machine;
  }
  if (!qel_int_at_least(fail, name, "n", n, 2, "2") || !qel_int_at_least(fail, name, "m", m, 1, "1") ||
      !qel_int_at_least(fail, name, "ip", ip, 1, "1") || !qel_int_at_least(fail, name, "max_iter", max_iter, 0, "0") ||
      !qel_int_at_least_arg(fail, name, "tdx", tdx, "m", m) ||
      !qel_glm_tdv_valid(fail, name, tdv, ip))
    return;
  if (scaled && !qel_real_at_least(fail, name, "scale", *scale, 0.0, "0.0")) return;
  if (!binomial && link == Qel_Expo &&
      !qel_check<QE_REAL_ENUM_ARG_CONS>(ex_power < 0.0 || ex_power > 0.0, fail, name, "ex_power", ex_power, "link",
                                        "Qel_Expo", "link == Qel_Expo && ex_power != 0.0"))
    return;
  if (!qel_real_at_least(fail, name, "tol", tol, 0.0, "0.0") ||
      !qel_real_at_least(fail, name, "eps", eps, 0.0, "0.0"))
    return;
  if (binomial ? !qel_enum_in(fail, name, "link", link, {Qel_Logistic, Qel_Probit, Qel_Compl})
               : !qel_enum_in(fail, name, "link", link, {Qel_Expo, Qel_Iden, Qel_Log, Qel_Sqrt, Qel_Reci}))
    return;
  if (!qel_enum_in(fail, name, "mean", mean, {Qel_MeanInclude, Qel_MeanZero})) return;
  QelPrintRecord print{};
  if (!qel_prepare_print_file(fail, name, &print, outfile, "G02")) return;
  if (max_iter == 0) max_iter = 10;
  if (family == Family::Normal) {
    if (std::fabs(tol) < machine) tol = 10.0 * machine;
    if (std::fabs(eps) < machine) eps = machine;
  }
  const int link_code = link_letter(link);
  const int weight = wt != nullptr ? 'W' : 'U';

  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t td = tdv;
  // The observations that take part: positive weight and, binomial,
  // a positive total.
  std::ptrdiff_t nw = 0;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (wt != nullptr && !element_not_negative(fail, name, "wt", wt, i)) return;
    if (wt != nullptr && wt[i] == 0.0) continue;
    if (binomial) {
      if (!element_not_negative(fail, name, "binom_t", binom_t, i) ||
          !element_not_negative(fail, name, "y", y, i))
        return;
      if (!(y[i] <= binom_t[i])) {
        const ElementName yn("y", i);
        const ElementName tn("binom_t", i);
        const char *ys = yn.text;
        const char *ts = tn.text;
        qel_report<QE_2_REAL_ARG_GT>(fail, name, ys, y[i], ts, binom_t[i], ys, ts);
        return;
      }
      if (binom_t[i] > 0.0) ++nw;
    } else {
      ++nw;
    }
  }
  int selected = 0;
  for (int j = 0; j < m; ++j) {
    if (sx[j] < 0) {
      const ElementName sn("sx", j);
      const char *nm = sn.text;
      qel_report<QE_INT_ARG_LT>(fail, name, nm, "0", nm, sx[j]);
      return;
    }
    if (sx[j] > 0) ++selected;
  }
  if (!qel_check<QE_IP_INCOMP_SX>(ip == selected + (mean == Qel_MeanInclude ? 1 : 0), fail, name) ||
      !qel_check<QE_IP_GT_OBSERV>(ip <= nw, fail, name))
    return;
  if (family == Family::Poisson || family == Family::Gamma)
    for (std::ptrdiff_t i = 0; i < nn; ++i)
      if ((wt == nullptr || wt[i] > 0.0) && !element_not_negative(fail, name, "y", y, i)) return;

  auto column = [&](int k) { return v + k; };
  if (!binomial) qel_vec_fill(n, 0.0, column(5), tdv);
  if (family == Family::Normal) qel_vec_fill(n, 1.0, column(2), tdv);
  Workspace<double> arrays(5 * static_cast<std::int64_t>(nn));
  Workspace<double> zeros(offset == nullptr ? nn : 1);
  if (!arrays || !zeros) {
    qel_report<QE_ALLOC_FAIL>(fail, name);
    return;
  }
  double *eta = arrays.get();
  double *mu = eta + nn;
  double *vf = mu + nn;
  double *rw = vf + nn;
  double *fifth = rw + nn;
  if (offset == nullptr) {
    for (std::ptrdiff_t i = 0; i < nn; ++i) zeros[i] = 0.0;
    offset = zeros.get();
  }
  // The binomial operations only read the totals through the family's
  // auxiliary array; the other families keep their marks in the fifth array.
  double *aux = binomial ? const_cast<double *>(binom_t) : fifth;
  double power = ex_power;
  switch (family) {
    case Family::Normal:
      qel_glm_initial_values(n, link_code, ex_power, y, mu, eta, wt, static_cast<int>(nw), tol, 0.0);
      break;
    case Family::Poisson:
      qel_glm_initial_values(n, link_code, ex_power, y, mu, eta, wt, static_cast<int>(nw), 1.0, 1.0);
      break;
    case Family::Gamma:
      qel_glm_initial_values(n, link_code, ex_power, y, mu, eta, wt, static_cast<int>(nw), tol, tol);
      break;
    case Family::Binomial: {
      int ok = 1;
      qel_glm_binomial_initial_values(n, link_code, y, binom_t, mu, eta, wt, static_cast<int>(nw), &ok);
      for (std::ptrdiff_t i = 0; i < nn; ++i) {
        v[i * td] = eta[i];
        v[i * td + 1] = mu[i];
      }
      if (ok == 0) {
        qel_report<QE_VALUE_AT_BOUNDARY_B>(fail, name);
        return;
      }
      break;
    }
  }
  Workspace<double> work(np * (np + 3) / 2 + 11);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, name);
    return;
  }
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (family == Family::Normal) vf[i] = 1.0;
    if (!binomial) aux[i] = 0.0;
  }

  const Operations ops = operations(family);
  int svd = 0;
  int iterations = 0;
  const GlmEnd end =
      qel_glm_irls(ops.inverse_link, ops.link_derivative, ops.deviance_term, ops.variance_weights, link_code, mean,
                   weight, n, x, tdx, m, sx, y, aux, wt, static_cast<int>(nw), dev, rank, b, ip, mu, eta, vf, rw,
                   offset, column(6), tdv, &power, &svd, tol, max_iter, &iterations, print_iter, &print, eps,
                   work.get());
  // A NaN in the data makes the deviance NaN: the estimates are not
  // defined either (the factorisation takes a NaN column as one that needs
  // no reflection, and would leave numbers in b).
  if (std::isnan(*dev))
    for (std::ptrdiff_t k = 0; k < np; ++k) b[k] = std::nan("");
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    double *vi = v + i * td;
    vi[0] = eta[i];
    vi[1] = mu[i];
    vi[2] = vf[i];
    vi[3] = rw[i];
    if (!binomial) vi[5] = aux[i];
  }
  bool warned = false;
  switch (end) {
    case GlmEnd::kOutOfRange:
      ops.boundary(fail, name);
      return;
    case GlmEnd::kSvdFailed:
      qel_report<QE_SVD_NOT_CONV>(fail, name);
      return;
    case GlmEnd::kTooMany:
      qel_report<QE_LSQ_ITER_NOT_CONV>(fail, name, max_iter);
      warned = true;
      break;
    case GlmEnd::kRankChanged:
      qel_report<QE_RANK_CHANGED>(fail, name);
      warned = true;
      break;
    case GlmEnd::kConverged:
      break;
  }
  const double dof = static_cast<double>(nw - *rank);
  *df = dof;
  if (dof == 0.0) {
    qel_report<QE_ZERO_DOF_ERROR>(fail, name);
    return;
  }
  double *h = fifth;
  qel_glm_leverages(mean, n, m, x, tdx, sx, ip, column(6), tdv, svd, *rank, rw, h, work.get());
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    v[i * td + 3] = rw[i];
    v[i * td + 5] = h[i];
  }
  // Residuals, times sqrt(wt) with weights; 0 for observations that take
  // no part.
  double pearson = 0.0;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    const bool out = (wt != nullptr && !(wt[i] > 0.0)) || (binomial && binom_t[i] == 0.0);
    double r = 0.0;
    if (!out) {
      const double w = wt != nullptr ? wt[i] : 1.0;
      switch (family) {
        case Family::Normal:
          r = std::sqrt(w) * (y[i] - mu[i]);
          break;
        case Family::Binomial: {
          double t = binom_t[i];
          r = signed_root(y[i], mu[i], w * qel_glm_binomial_deviance(mu[i], y[i], &t));
          break;
        }
        case Family::Poisson: {
          double mark = 0.0;
          r = signed_root(y[i], mu[i], w * qel_glm_poisson_deviance(mu[i], y[i], &mark));
          break;
        }
        case Family::Gamma:
          if (mu[i] > 0.0) {
            const double c = math::pow(mu[i], 1.0 / 3.0);
            r = std::sqrt(w) * 3.0 * (math::pow(y[i], 1.0 / 3.0) - c) / c;
            const double e = (y[i] - mu[i]) / mu[i];
            pearson += w * e * e;
          }
          break;
      }
    }
    v[i * td + 4] = r;
  }
  // cov holds 2^(2e) times the unscaled covariance: the standard errors
  // are taken before the exact scaling back, so that they stay finite
  // where only the variances overflow or underflow.
  const int e = qel_glm_covariance(ip, *rank, svd, column(6), tdv, cov, work.get());
  if (scaled) {
    if (*scale == 0.0) *scale = (family == Family::Normal ? *dev : pearson) / dof;
    for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] *= *scale;
  }
  for (std::ptrdiff_t j = 0; j < np; ++j) {
    const double c = cov[(j + 1) * (j + 2) / 2 - 1];
    se[j] = c > 0.0 || std::isnan(c) ? std::ldexp(std::sqrt(c), -e) : 0.0;
  }
  qel_unscale_covariance(ip, cov, e);
  if (!warned) qel_report_success(name, fail);
}

}  // namespace

bool qel::qel_glm_tdv_valid(QelErrorRecord *fail, const char *routine, int tdv, int ip) {
  return qel_check<QE_2_INT_ARG_LT>(tdv >= static_cast<std::int64_t>(ip) + 6, fail, routine, "tdv", tdv, "ip", ip,
                                    "tdv", "ip+6");
}

extern "C" void g02gac(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double wt[], const double offset[],
                       double *scale, double ex_power, double *dev, double *df, double b[], int *rank, double se[],
                       double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
                       const char *outfile, double eps, QelErrorRecord *fail) {
  glm_fit(Family::Normal, "g02gac", link, mean, n, x, tdx, m, sx, ip, y, nullptr, wt, offset, scale, ex_power, dev,
          df, b, rank, se, cov, v, tdv, tol, max_iter, print_iter, outfile, eps, fail);
}

extern "C" void g02gbc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double binom_t[], const double wt[],
                       const double offset[], double *dev, double *df, double b[], int *rank, double se[],
                       double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
                       const char *outfile, double eps, QelErrorRecord *fail) {
  glm_fit(Family::Binomial, "g02gbc", link, mean, n, x, tdx, m, sx, ip, y, binom_t, wt, offset, nullptr, 1.0, dev,
          df, b, rank, se, cov, v, tdv, tol, max_iter, print_iter, outfile, eps, fail);
}

extern "C" void g02gcc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double wt[], const double offset[],
                       double ex_power, double *dev, double *df, double b[], int *rank, double se[], double cov[],
                       double v[], int tdv, double tol, int max_iter, int print_iter, const char *outfile,
                       double eps, QelErrorRecord *fail) {
  glm_fit(Family::Poisson, "g02gcc", link, mean, n, x, tdx, m, sx, ip, y, nullptr, wt, offset, nullptr, ex_power,
          dev, df, b, rank, se, cov, v, tdv, tol, max_iter, print_iter, outfile, eps, fail);
}

extern "C" void g02gdc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double wt[], const double offset[],
                       double *scale, double ex_power, double *dev, double *df, double b[], int *rank, double se[],
                       double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
                       const char *outfile, double eps, QelErrorRecord *fail) {
  glm_fit(Family::Gamma, "g02gdc", link, mean, n, x, tdx, m, sx, ip, y, nullptr, wt, offset, scale, ex_power, dev,
          df, b, rank, se, cov, v, tdv, tol, max_iter, print_iter, outfile, eps, fail);
}
