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

namespace qel {
namespace {

enum class Family { Normal, Binomial, Poisson, Gamma };

// A family's operations for the engine with the letter of its link, and
// its report of a fitted value or linear predictor outside the range of
// its link or distribution.
struct Operations {
  GlmFamily engine;
  void (*boundary)(QelErrorRecord *fail, const char *routine);
};

template <int Code>
void report_boundary(QelErrorRecord *fail, const char *routine) {
  qel_report<Code>(fail, routine);
}

Operations operations(Family f, int link) {
  switch (f) {
    case Family::Normal:
      return {{&qel_glm_inverse_link, &qel_glm_link_derivative, &qel_glm_normal_deviance, &qel_glm_normal_weights,
               link},
              &report_boundary<QE_VALUE_AT_BOUNDARY_A>};
    case Family::Binomial:
      return {{&qel_glm_binomial_inverse_link, &qel_glm_binomial_link_derivative, &qel_glm_binomial_deviance,
               &qel_glm_binomial_weights, link},
              &report_boundary<QE_VALUE_AT_BOUNDARY_B>};
    case Family::Poisson:
      return {{&qel_glm_inverse_link, &qel_glm_link_derivative, &qel_glm_poisson_deviance, &qel_glm_poisson_weights,
               link},
              &report_boundary<QE_VALUE_AT_BOUNDARY_C>};
    case Family::Gamma:
      break;
  }
  return {{&qel_glm_inverse_link, &qel_glm_link_derivative, &qel_glm_gamma_deviance, &qel_glm_gamma_weights, link},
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

// The arguments of a fit, as the public routines take them (binom_t null
// but for the binomial fit, scale null for the binomial and Poisson fits);
// the model's count of the observations that take part is formed once the
// data pass their checks.
struct GlmArguments {
  Family family;
  const char *name;
  Qel_LinkFunction link;
  GlmModel model;
  const double *binom_t;
  double *scale;
  double ex_power;
  double tol;
  int max_iter;
  int print_iter;
  const char *outfile;
  double eps;
};

// Where the results of a fit go.
struct GlmResults {
  double *dev;
  double *df;
  double *b;
  int *rank;
  double *se;
  double *cov;
  double *v;
  int tdv;
};

// The checks of the arguments but the data, in the routines' order, with
// the default tol and eps that the binomial, Poisson and gamma fits take
// before checking them; false after reporting a failure.
bool arguments_valid(GlmArguments &a, const GlmResults &r, QelErrorRecord *fail) {
  const char *name = a.name;
  const bool binomial = a.family == Family::Binomial;
  const bool scaled = a.family == Family::Normal || a.family == Family::Gamma;
  if (!qel_arrays_given(fail, name,
                        {{a.model.x, "x"},
                         {a.model.sx, "sx"},
                         {a.model.y, "y"},
                         {a.binom_t, "binom_t", binomial},
                         {a.scale, "scale", scaled},
                         {r.dev, "dev"},
                         {r.df, "df"},
                         {r.b, "b"},
                         {r.rank, "rank"},
                         {r.se, "se"},
                         {r.cov, "cov"},
                         {r.v, "v"}}))
    return false;
  const double machine = x02ajc();
  // The binomial, Poisson and gamma fits take a tolerance too small to
  // matter, of either sign, as the default before checking it.
  if (a.family != Family::Normal) {
    if (std::fabs(a.tol) < machine) a.tol = 10.0 * machine;
    if (std::fabs(a.eps) < machine) a.eps = machine;
  }
  const GlmModel &md = a.model;
  if (!qel_int_at_least(fail, name, "n", md.n, 2, "2") || !qel_int_at_least(fail, name, "m", md.m, 1, "1") ||
      !qel_int_at_least(fail, name, "ip", md.ip, 1, "1") ||
      !qel_int_at_least(fail, name, "max_iter", a.max_iter, 0, "0") ||
      !qel_int_at_least_arg(fail, name, "tdx", md.tdx, "m", md.m) || !qel_glm_tdv_valid(fail, name, r.tdv, md.ip))
    return false;
  if (scaled && !qel_real_at_least(fail, name, "scale", *a.scale, 0.0, "0.0")) return false;
  if (!binomial && a.link == Qel_Expo &&
      !qel_check<QE_REAL_ENUM_ARG_CONS>(a.ex_power < 0.0 || a.ex_power > 0.0, fail, name, "ex_power", a.ex_power,
                                        "link", "Qel_Expo", "link == Qel_Expo && ex_power != 0.0"))
    return false;
  if (!qel_real_at_least(fail, name, "tol", a.tol, 0.0, "0.0") ||
      !qel_real_at_least(fail, name, "eps", a.eps, 0.0, "0.0"))
    return false;
  if (binomial ? !qel_enum_in(fail, name, "link", a.link, {Qel_Logistic, Qel_Probit, Qel_Compl})
               : !qel_enum_in(fail, name, "link", a.link, {Qel_Expo, Qel_Iden, Qel_Log, Qel_Sqrt, Qel_Reci}))
    return false;
  return qel_enum_in(fail, name, "mean", md.mean, {Qel_MeanInclude, Qel_MeanZero});
}

// The defaults taken once the arguments have passed: 10 iterations for
// max_iter 0, and the normal fit's tol and eps.
void take_defaults(GlmArguments &a) {
  if (a.max_iter == 0) a.max_iter = 10;
  if (a.family == Family::Normal) {
    const double machine = x02ajc();
    if (std::fabs(a.tol) < machine) a.tol = 10.0 * machine;
    if (std::fabs(a.eps) < machine) a.eps = machine;
  }
}

// The checks of the data: weights not negative; binomial, 0 <= y <= t;
// sx not negative and selecting ip - 1 columns with the constant (else ip);
// no more columns than observations that take part; Poisson and gamma, y
// not negative where it takes part.  a.model.nw: the observations that take
// part (positive weight and, binomial, a positive total).  False after
// reporting a failure.
bool data_valid(GlmArguments &a, QelErrorRecord *fail) {
  const char *name = a.name;
  const double *wt = a.model.wt;
  const double *y = a.model.y;
  const double *binom_t = a.binom_t;
  const std::ptrdiff_t nn = a.model.n;
  int nw = 0;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (wt != nullptr && !element_not_negative(fail, name, "wt", wt, i)) return false;
    if (wt != nullptr && wt[i] == 0.0) continue;
    if (a.family == Family::Binomial) {
      if (!element_not_negative(fail, name, "binom_t", binom_t, i) || !element_not_negative(fail, name, "y", y, i))
        return false;
      if (!(y[i] <= binom_t[i])) {
        const ElementName yn("y", i);
        const ElementName tn("binom_t", i);
        const char *ys = yn.text;
        const char *ts = tn.text;
        qel_report<QE_2_REAL_ARG_GT>(fail, name, ys, y[i], ts, binom_t[i], ys, ts);
        return false;
      }
      if (binom_t[i] > 0.0) ++nw;
    } else {
      ++nw;
    }
  }
  a.model.nw = nw;
  const int *sx = a.model.sx;
  int selected = 0;
  for (int j = 0; j < a.model.m; ++j) {
    if (sx[j] < 0) {
      const ElementName sn("sx", j);
      const char *nm = sn.text;
      qel_report<QE_INT_ARG_LT>(fail, name, nm, "0", nm, sx[j]);
      return false;
    }
    if (sx[j] > 0) ++selected;
  }
  if (!qel_check<QE_IP_INCOMP_SX>(a.model.ip == selected + (a.model.mean == Qel_MeanInclude ? 1 : 0), fail, name) ||
      !qel_check<QE_IP_GT_OBSERV>(a.model.ip <= nw, fail, name))
    return false;
  if (a.family == Family::Poisson || a.family == Family::Gamma)
    for (std::ptrdiff_t i = 0; i < nn; ++i)
      if ((wt == nullptr || wt[i] > 0.0) && !element_not_negative(fail, name, "y", y, i)) return false;
  return true;
}

// The starting values of mu and eta for the family's link; the binomial
// fit also writes them to the first two columns of v, and reports a
// probit starting value that cannot be formed (false).
bool start(const GlmArguments &a, const GlmResults &r, int link_code, GlmArrays &w, QelErrorRecord *fail) {
  const GlmModel &md = a.model;
  const int n = md.n;
  switch (a.family) {
    case Family::Normal:
      qel_glm_initial_values(n, link_code, a.ex_power, md.y, w.mu, w.eta, md.wt, md.nw, a.tol, 0.0);
      break;
    case Family::Poisson:
      qel_glm_initial_values(n, link_code, a.ex_power, md.y, w.mu, w.eta, md.wt, md.nw, 1.0, 1.0);
      break;
    case Family::Gamma:
      qel_glm_initial_values(n, link_code, a.ex_power, md.y, w.mu, w.eta, md.wt, md.nw, a.tol, a.tol);
      break;
    case Family::Binomial: {
      int ok = 1;
      qel_glm_binomial_initial_values(n, link_code, md.y, a.binom_t, w.mu, w.eta, md.wt, md.nw, &ok);
      const std::ptrdiff_t td = r.tdv;
      for (std::ptrdiff_t i = 0; i < n; ++i) {
        r.v[i * td] = w.eta[i];
        r.v[i * td + 1] = w.mu[i];
      }
      if (ok == 0) {
        qel_report<QE_VALUE_AT_BOUNDARY_B>(fail, a.name);
        return false;
      }
      break;
    }
  }
  return true;
}

// The engine's ending reported: false where the fit stops there; *warned
// where a warning stands in place of success.
bool ending_reported(GlmEnd end, const GlmArguments &a, const Operations &ops, bool *warned, QelErrorRecord *fail) {
  *warned = false;
  switch (end) {
    case GlmEnd::kOutOfRange:
      ops.boundary(fail, a.name);
      return false;
    case GlmEnd::kSvdFailed:
      qel_report<QE_SVD_NOT_CONV>(fail, a.name);
      return false;
    case GlmEnd::kTooMany:
      qel_report<QE_LSQ_ITER_NOT_CONV>(fail, a.name, a.max_iter);
      *warned = true;
      break;
    case GlmEnd::kRankChanged:
      qel_report<QE_RANK_CHANGED>(fail, a.name);
      *warned = true;
      break;
    case GlmEnd::kConverged:
      break;
  }
  return true;
}

// The residuals in column 4 of v: the deviance residuals (Anscombe's for
// the gamma fit), times sqrt(wt) with weights, 0 for observations that take
// no part.  Returns the gamma fit's Pearson statistic (0 for the others).
double residuals(const GlmArguments &a, const GlmResults &r, const double *mu) {
  const double *wt = a.model.wt;
  const double *y = a.model.y;
  const double *binom_t = a.binom_t;
  const bool binomial = a.family == Family::Binomial;
  const std::ptrdiff_t td = r.tdv;
  double pearson = 0.0;
  for (std::ptrdiff_t i = 0; i < a.model.n; ++i) {
    const bool out = (wt != nullptr && !(wt[i] > 0.0)) || (binomial && binom_t[i] == 0.0);
    double res = 0.0;
    if (!out) {
      const double w = wt != nullptr ? wt[i] : 1.0;
      switch (a.family) {
        case Family::Normal:
          res = std::sqrt(w) * (y[i] - mu[i]);
          break;
        case Family::Binomial: {
          double t = binom_t[i];
          res = signed_root(y[i], mu[i], w * qel_glm_binomial_deviance(mu[i], y[i], &t));
          break;
        }
        case Family::Poisson: {
          double mark = 0.0;
          res = signed_root(y[i], mu[i], w * qel_glm_poisson_deviance(mu[i], y[i], &mark));
          break;
        }
        case Family::Gamma:
          if (mu[i] > 0.0) {
            const double c = math::pow(mu[i], 1.0 / 3.0);
            res = std::sqrt(w) * 3.0 * (math::pow(y[i], 1.0 / 3.0) - c) / c;
            const double e = (y[i] - mu[i]) / mu[i];
            pearson += w * e * e;
          }
          break;
      }
    }
    r.v[i * td + 4] = res;
  }
  return pearson;
}

// The covariance matrix, scaled for the normal and gamma fits (the scale
// estimated where it is 0), and the standard errors.
void covariance(const GlmArguments &a, const GlmResults &r, const GlmArrays &w, const GlmFit &fit, double dof,
                double pearson) {
  const std::ptrdiff_t np = a.model.ip;
  double *cov = r.cov;
  // cov holds 2^(2e) times the unscaled covariance: the standard errors
  // are taken before the exact scaling back, so that they stay finite
  // where only the variances overflow or underflow.
  const int e = qel_glm_covariance(a.model.ip, fit.rank, fit.svd, w.design, w.tdv, cov, w.work);
  if (a.family == Family::Normal || a.family == Family::Gamma) {
    if (*a.scale == 0.0) *a.scale = (a.family == Family::Normal ? *r.dev : pearson) / dof;
    for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] *= *a.scale;
  }
  for (std::ptrdiff_t j = 0; j < np; ++j) {
    const double c = cov[(j + 1) * (j + 2) / 2 - 1];
    r.se[j] = c > 0.0 || std::isnan(c) ? std::ldexp(std::sqrt(c), -e) : 0.0;
  }
  qel_unscale_covariance(a.model.ip, cov, e);
}

// The estimates NaN for a NaN deviance, and the columns of v that the
// engine gives.
void store_fit(const GlmArguments &a, const GlmResults &r, const GlmArrays &w) {
  const std::ptrdiff_t td = r.tdv;
  // A NaN in the data makes the deviance NaN: the estimates are not
  // defined either (the factorisation takes a NaN column as one that needs
  // no reflection, and would leave numbers in b).
  if (std::isnan(*r.dev))
    for (std::ptrdiff_t k = 0; k < a.model.ip; ++k) r.b[k] = std::nan("");
  for (std::ptrdiff_t i = 0; i < a.model.n; ++i) {
    double *vi = r.v + i * td;
    vi[0] = w.eta[i];
    vi[1] = w.mu[i];
    vi[2] = w.vf[i];
    vi[3] = w.rw[i];
    if (a.family != Family::Binomial) vi[5] = w.aux[i];
  }
}

// The engine's arrays in block (5 n doubles: eta, mu, vf, rw and a fifth
// array), their starting weights and marks, and the design in v from its
// seventh column.  The binomial operations only read the totals through
// the family's auxiliary array; the other families keep their marks in the
// fifth array.
GlmArrays engine_arrays(const GlmArguments &a, const GlmResults &r, double *block) {
  const bool binomial = a.family == Family::Binomial;
  const std::ptrdiff_t nn = a.model.n;
  GlmArrays w{.mu = block + nn,
              .eta = block,
              .vf = block + 2 * nn,
              .rw = block + 3 * nn,
              .aux = binomial ? const_cast<double *>(a.binom_t) : block + 4 * nn,
              .power = a.ex_power,
              .design = r.v + 6,
              .tdv = r.tdv,
              .work = nullptr};
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (a.family == Family::Normal) w.vf[i] = 1.0;
    if (!binomial) w.aux[i] = 0.0;
  }
  return w;
}

// The leverages h of the final fit, in column 5 of v with the root working
// weights in column 3.
void store_leverages(const GlmModel &model, const GlmResults &r, const GlmArrays &w, const GlmFit &fit, double *h) {
  const std::ptrdiff_t td = r.tdv;
  qel_glm_leverages(model, w, fit, h);
  for (std::ptrdiff_t i = 0; i < model.n; ++i) {
    r.v[i * td + 3] = w.rw[i];
    r.v[i * td + 5] = h[i];
  }
}

void glm_fit(GlmArguments a, const GlmResults &r, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!arguments_valid(a, r, fail)) return;
  QelPrintRecord print{};
  if (!qel_prepare_print_file(fail, a.name, &print, a.outfile, "G02")) return;
  take_defaults(a);
  if (!data_valid(a, fail)) return;

  GlmModel &model = a.model;
  if (a.family != Family::Binomial) qel_vec_fill(model.n, 0.0, r.v + 5, r.tdv);
  if (a.family == Family::Normal) qel_vec_fill(model.n, 1.0, r.v + 2, r.tdv);
  const std::ptrdiff_t nn = model.n;
  const std::ptrdiff_t np = model.ip;
  Workspace<double> arrays(5 * static_cast<std::int64_t>(nn));
  Workspace<double> zeros(model.offset == nullptr ? nn : 1);
  if (!arrays || !zeros) return qel_report<QE_ALLOC_FAIL>(fail, a.name);
  GlmArrays w = engine_arrays(a, r, arrays.get());
  if (model.offset == nullptr) {
    for (std::ptrdiff_t i = 0; i < nn; ++i) zeros[i] = 0.0;
    model.offset = zeros.get();
  }
  const int link_code = link_letter(a.link);
  if (!start(a, r, link_code, w, fail)) return;
  Workspace<double> work(np * (np + 3) / 2 + 11);
  if (!work) return qel_report<QE_ALLOC_FAIL>(fail, a.name);
  w.work = work.get();

  const Operations ops = operations(a.family, link_code);
  const GlmControl control{a.tol, a.max_iter, a.print_iter, &print, a.eps};
  GlmFit fit{.b = r.b, .dev = r.dev};
  const GlmEnd end = qel_glm_irls(ops.engine, model, control, w, fit);
  *r.rank = fit.rank;
  store_fit(a, r, w);
  bool warned = false;
  if (!ending_reported(end, a, ops, &warned, fail)) return;
  const double dof = static_cast<double>(model.nw - fit.rank);
  *r.df = dof;
  if (dof == 0.0) return qel_report<QE_ZERO_DOF_ERROR>(fail, a.name);
  // The leverages take the fifth array.
  store_leverages(model, r, w, fit, arrays.get() + 4 * nn);
  const double pearson = residuals(a, r, w.mu);
  covariance(a, r, w, fit, dof, pearson);
  if (!warned) qel_report_success(a.name, fail);
}

}  // namespace

bool qel_glm_tdv_valid(QelErrorRecord *fail, const char *routine, int tdv, int ip) {
  return qel_check<QE_2_INT_ARG_LT>(tdv >= static_cast<std::int64_t>(ip) + 6, fail, routine, "tdv", tdv, "ip", ip,
                                    "tdv", "ip+6");
}

}  // namespace qel

using namespace qel;

extern "C" void g02gac(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double wt[], const double offset[],
                       double *scale, double ex_power, double *dev, double *df, double b[], int *rank, double se[],
                       double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
                       const char *outfile, double eps, QelErrorRecord *fail) {
  constexpr const char *kNameGac = "g02gac";
  glm_fit({Family::Normal, kNameGac, link, {mean, n, x, tdx, m, sx, ip, y, wt, 0, offset}, nullptr, scale,
           ex_power, tol, max_iter, print_iter, outfile, eps},
          {dev, df, b, rank, se, cov, v, tdv}, fail);
}

extern "C" void g02gbc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double binom_t[], const double wt[],
                       const double offset[], double *dev, double *df, double b[], int *rank, double se[],
                       double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
                       const char *outfile, double eps, QelErrorRecord *fail) {
  constexpr const char *kNameGbc = "g02gbc";
  glm_fit({Family::Binomial, kNameGbc, link, {mean, n, x, tdx, m, sx, ip, y, wt, 0, offset}, binom_t, nullptr,
           1.0, tol, max_iter, print_iter, outfile, eps},
          {dev, df, b, rank, se, cov, v, tdv}, fail);
}

extern "C" void g02gcc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double wt[], const double offset[],
                       double ex_power, double *dev, double *df, double b[], int *rank, double se[], double cov[],
                       double v[], int tdv, double tol, int max_iter, int print_iter, const char *outfile,
                       double eps, QelErrorRecord *fail) {
  constexpr const char *kNameGcc = "g02gcc";
  glm_fit({Family::Poisson, kNameGcc, link, {mean, n, x, tdx, m, sx, ip, y, wt, 0, offset}, nullptr, nullptr,
           ex_power, tol, max_iter, print_iter, outfile, eps},
          {dev, df, b, rank, se, cov, v, tdv}, fail);
}

extern "C" void g02gdc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m,
                       const int sx[], int ip, const double y[], const double wt[], const double offset[],
                       double *scale, double ex_power, double *dev, double *df, double b[], int *rank, double se[],
                       double cov[], double v[], int tdv, double tol, int max_iter, int print_iter,
                       const char *outfile, double eps, QelErrorRecord *fail) {
  constexpr const char *kNameGdc = "g02gdc";
  glm_fit({Family::Gamma, kNameGdc, link, {mean, n, x, tdx, m, sx, ip, y, wt, 0, offset}, nullptr, scale,
           ex_power, tol, max_iter, print_iter, outfile, eps},
          {dev, df, b, rank, se, cov, v, tdv}, fail);
}
