// g07dbc: location and scale M-estimates with one of the built-in psi
// functions and Huber's chi function, starting from the median and the
// scaled MAD of the sample unless the caller gives a scale.
#include <cmath>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "nonparam/g07/internal.h"
#include "nonparam/g07/m_estimate.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

constexpr const char *kName = "g07dbc";

// beta = E[min(Z^2, d^2) / 2] for a standard Normal Z: the consistency
// constant of Huber's chi function with constant d.  The upper tail
// 1 - Phi(d) is taken as Phi(-d).
void qel_normal_chi_expectation(double d, double *beta) {
  *beta = s15abc(d) - 0.5 - d * qel_normal_density(d) + d * d * s15abc(-d);
}

// The integer kind of a psi function (-1: not one of them).
int psi_kind(Qel_PsiKind psifun) {
  switch (psifun) {
    case Qel_Lsq:
      return 0;
    case Qel_HuberFun:
      return 1;
    case Qel_HampelFun:
      return 2;
    case Qel_AndrewFun:
      return 3;
    case Qel_TukeyFun:
      return 4;
    default:
      return -1;
  }
}

// The constants of the chosen psi function, in the order of the checks.
bool psi_constants_valid(QelErrorRecord *fail, Qel_PsiKind psifun, double c, double h1, double h2, double h3,
                         double dchi) {
  char name[32];
  x04mcc(psifun, name);
  if (psifun == Qel_HuberFun &&
      !qel_check<QE_REAL_ENUM_ARG_CONS>(c > 0.0, fail, kName, "c", c, "psifun", name, "c>0, psifun=Qel_HuberFun"))
    return false;
  if (psifun == Qel_HampelFun) {
    if (!qel_check<QE_REAL_ENUM_ARG_CONS>(h1 >= 0.0, fail, kName, "h1", h1, "psifun", name,
                                          "h1>=0, psifun=Qel_HampelFun"))
      return false;
    if (!qel_check<QE_3_REAL_ENUM_ARG_CONS>(!(h1 == 0.0 && h2 == 0.0 && h3 == 0.0), fail, kName, "h1", h1, "h2", h2,
                                            "h3", h3, "psifun", name, "h1=h2=h3 != 0.0, psifun=Qel_HampelFun"))
      return false;
    struct Pair {
      const char *a_name;
      double a;
      const char *b_name;
      double b;
      const char *rule;
    };
    const Pair pairs[] = {{"h1", h1, "h2", h2, "h1<=h2, psifun=Qel_HampelFun"},
                          {"h1", h1, "h3", h3, "h1<=h3, psifun=Qel_HampelFun"},
                          {"h2", h2, "h3", h3, "h2<=h3, psifun=Qel_HampelFun"}};
    for (const Pair &q : pairs)
      if (!qel_check<QE_2_REAL_ENUM_ARG_CONS>(q.a <= q.b, fail, kName, q.a_name, q.a, q.b_name, q.b, "psifun", name,
                                              q.rule))
        return false;
  }
  return psifun == Qel_Lsq ||
         qel_check<QE_REAL_ENUM_ARG_CONS>(dchi > 0.0, fail, kName, "dchi", dchi, "psifun", name,
                                          "dchi>0, psifun!=Qel_Lsq");
}

// True when the n values are not all equal, each compared with its
// predecessor.
bool values_differ(int n, const double *x) {
  for (int i = 1; i < n; ++i)
    if (x[i] != x[i - 1]) return true;
  return false;
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g07dbc(Qel_SigmaUpdateKind sigma_est, int n, const double x[], Qel_PsiKind psifun, double c,
                       double h1, double h2, double h3, double dchi, double *theta, double *sigma, int maxit,
                       double tol, double rs[], int *nit, double sorted_x[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  // sorted_x is written only when the starting values come from the data.
  const bool scale_from_data = sigma != nullptr && !(*sigma > 0.0);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n > 0},
                         {theta, "theta"},
                         {sigma, "sigma"},
                         {rs, "rs", n > 0},
                         {nit, "nit"},
                         {sorted_x, "sorted_x", n > 0 && scale_from_data}}) ||
      !qel_int_above(fail, kName, "n", n, 1, "1") || !qel_real_above(fail, kName, "tol", tol, 0.0, "0.0") ||
      !qel_int_above(fail, kName, "maxit", maxit, 0, "0") ||
      !qel_enum_in(fail, kName, "sigma_est", sigma_est, {Qel_SigmaSimul, Qel_SigmaBypas}) ||
      !qel_enum_in(fail, kName, "psifun", psifun,
                   {Qel_Lsq, Qel_HuberFun, Qel_HampelFun, Qel_AndrewFun, Qel_TukeyFun}) ||
      !qel_check<QE_ALL_ELEMENTS_EQUAL>(values_differ(n, x), fail, kName, "x") ||
      !psi_constants_valid(fail, psifun, c, h1, h2, h3, dchi))
    return;
  const int ipsi = psi_kind(psifun);
  // Least squares: beta = E[Z^2 / 2] = 1/2.
  double beta = 0.5;
  if (ipsi != 0) qel_normal_chi_expectation(dchi, &beta);

  m_estimate::Problem problem{n, x, sigma_est == Qel_SigmaSimul, beta, maxit, tol};
  if (!(*sigma > 0.0)) {
    double median = 0.0;
    double mad = 0.0;
    double scaled_mad = 0.0;
    QelErrorRecord local{};
    g07dac(n, x, sorted_x, &median, &mad, &scaled_mad, &local);
    if (local.code != 0) {
      qel_report<QE_INTERNAL_ERROR>(fail, kName);
      return;
    }
    *theta = median;
    *sigma = scaled_mad;
    if (m_estimate::scale_is_zero(scaled_mad)) {
      // More than half of the values equal the median: no pass is made.
      m_estimate::residuals(problem, median, rs);
      *nit = 0;
      qel_report<QE_ESTIM_SIGMA_ZERO>(fail, kName);
      return;
    }
  }
  m_estimate::State state{*theta, *sigma, 0};
  const m_estimate::Outcome outcome = m_estimate::iterate(
      problem, state, rs,
      [&](double t, double *v) {
        *v = qel_robust_chi(t, ipsi, dchi);
        return true;
      },
      [&](double t) { return qel_robust_psi(t, ipsi, c, h1, h2, h3); });
  *theta = state.theta;
  *sigma = state.sigma;
  *nit = state.nit;
  switch (outcome.end) {
    case m_estimate::End::kScaleNotPositive:
      qel_report<QE_ESTIM_SIGMA_ZERO>(fail, kName);
      return;
    case m_estimate::End::kTooManyIterations:
      qel_report<QE_TOO_MANY>(fail, kName, maxit);
      return;
    case m_estimate::End::kAllPsiZero:
      qel_report<QE_WINS_RES_ZERO>(fail, kName);
      return;
    case m_estimate::End::kChiNegative:  // Huber's chi is never negative
    case m_estimate::End::kConverged:
      break;
  }
  qel_report_success(kName, fail);
}
