// Conditional variance forecasts of the GARCH-type models: g13fbc (the
// asymmetric model of type I), g13fdc (type II) and g13ffc (GJR).  With
// T = num and v(k) the forecast of h(T + k),
//   v(k) = a0 + sum_i [innovation term of lag i] + sum_j beta(j) h~(T + k - j),
// where a lag that reaches back into the sample (i >= k) takes the model's
// term at the observed residual e(T + k - i), a lag in the forecast period
// takes a(i) v(k - i) (the expected squared innovation carries no
// asymmetry), and h~ is the fitted h within the sample and v beyond it.
// The lags are kept in rolling arrays of max(p, q) values, most recent
// first.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "timeseries/garch/internal.h"

namespace qel {

namespace {

void garch_forecast(GarchKind kind, const char *routine, int num, int nt, int p, int q, const double param[],
                    double gamma, double fcvar[], const double condvar[], const double resid[],
                    QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, routine,
                        {{param, "param"},
                         {fcvar, "fcvar", nt > 0},
                         {condvar, "condvar", num > 0},
                         {resid, "resid", num > 0}}))
    return;
  if (!qel_int_at_least(fail, routine, "num", num, 1, "1")) return;
  if (!qel_int_at_least(fail, routine, "p", p, 0, "0")) return;
  if (!qel_int_at_least(fail, routine, "q", q, 1, "1")) return;
  if (!qel_int_at_least(fail, routine, "nt", nt, 1, "1")) return;
  const int m = std::max(p, q);
  if (!qel_int_at_least_arg(fail, routine, "num", num, "MAX(p,q)", m)) return;

  // H(i): the variance at lag i; E(i) (type I only): the innovation term
  // of lag i without its a(i).
  Workspace<double> hl(m);
  Workspace<double> el(kind == GarchKind::kAsymmetricI ? m : 0);
  if (!hl || (kind == GarchKind::kAsymmetricI && !el)) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return;
  }
  const double *alpha = param + 1;
  const double *beta = param + 1 + q;
  for (int i = 0; i < m; ++i) {
    hl[i] = condvar[num - 1 - i];
    if (kind == GarchKind::kAsymmetricI) {
      const double s = gamma + resid[num - 1 - i];
      el[i] = s * s;
    }
  }
  // Counts in 64 bits: nt or q may be INT_MAX, where an int loop bound
  // would overflow.
  for (std::int64_t k = 0; k < nt; ++k) fcvar[k] = param[0];
  for (std::int64_t k = 1; k <= nt; ++k) {
    double v = fcvar[k - 1];
    if (kind == GarchKind::kAsymmetricI) {
      for (int i = 0; i < q; ++i) v += alpha[i] * el[i];
    } else {
      const std::int64_t forecast_lags = std::min<std::int64_t>(k - 1, q);
      for (std::int64_t i = 0; i < forecast_lags; ++i) v += alpha[i] * hl[i];
      // Lags k..q reach the residuals e(T), e(T-1), ...
      for (std::int64_t i = k; i <= q; ++i) {
        const double e = resid[num - 1 - (i - k)];
        if (kind == GarchKind::kAsymmetricII) {
          const double ce = (e >= 0.0 ? gamma + 1.0 : gamma - 1.0) * e;
          v += alpha[i - 1] * ce * ce;
        } else {
          v += (e >= 0.0 ? alpha[i - 1] : alpha[i - 1] + gamma) * e * e;
        }
      }
    }
    for (int j = 0; j < p; ++j) v += beta[j] * hl[j];
    fcvar[k - 1] = v;
    for (int i = m - 1; i >= 1; --i) {
      hl[i] = hl[i - 1];
      if (kind == GarchKind::kAsymmetricI) el[i] = el[i - 1];
    }
    hl[0] = v;
    if (kind == GarchKind::kAsymmetricI) el[0] = v;
  }
  qel_report_success(routine, fail);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g13fbc(int num, int nt, int p, int q, const double param[], double gamma, double fcvar[],
                       const double condvar[], const double resid[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13fbc";
  garch_forecast(GarchKind::kAsymmetricI, kName, num, nt, p, q, param, gamma, fcvar, condvar, resid,
                 fail);
}

extern "C" void g13fdc(int num, int nt, int p, int q, const double param[], double gamma, double fcvar[],
                       const double condvar[], const double resid[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13fdc";
  garch_forecast(GarchKind::kAsymmetricII, kName, num, nt, p, q, param, gamma, fcvar, condvar, resid,
                 fail);
}

extern "C" void g13ffc(int num, int nt, int p, int q, const double param[], double gamma, double fcvar[],
                       const double condvar[], const double resid[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13ffc";
  garch_forecast(GarchKind::kGjr, kName, num, nt, p, q, param, gamma, fcvar, condvar, resid, fail);
}
