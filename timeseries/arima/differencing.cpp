// Identification of a univariate series: ordinary and seasonal differences
// (g13aac through the by-reference G13AAF), the mean, variance and sample
// autocorrelations (g13abc), and partial autocorrelations with the
// autoregressive coefficients by the Durbin-Levinson recursion (g13acc).
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "timeseries/arima/internal.h"

namespace qel {

void G13AAF(const double *x, const int *nx, const int *nd, const int *nds, const int *ns, double *xd, int *nxd,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13aafFailures> frame("G13AAF", errbuf, errbuf_len);
  if (*nd < 0) {
    frame.fail<99999>(*nd);
  } else if (*nds < 0) {
    frame.fail<99998>(*nds);
  } else if (*ns < 0) {
    frame.fail<99997>(*ns);
  } else if (*ns == 0 && *nds > 0) {
    frame.fail<99996>(*nds);
  } else {
    // In 64 bits: ds*s may pass the range of an int.
    const std::int64_t length =
        static_cast<std::int64_t>(*nx) - *nd - static_cast<std::int64_t>(*nds) * static_cast<std::int64_t>(*ns);
    if (length <= 0) {
      *nxd = length < INT_MIN ? INT_MIN : static_cast<int>(length);
      frame.fail<99995>(*nx, *nd, *nds, *ns);
    } else {
      std::memcpy(xd, x, static_cast<std::size_t>(*nx) * sizeof(double));
      std::int64_t l = *nx;
      for (int k = 0; k < *nd; ++k) {
        --l;
        for (std::int64_t i = 0; i < l; ++i) xd[i] = xd[i + 1] - xd[i];
      }
      for (int k = 0; k < *nds; ++k) {
        l -= *ns;
        for (std::int64_t i = 0; i < l; ++i) xd[i] = xd[i + *ns] - xd[i];
      }
      *nxd = static_cast<int>(l);
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13aac(const double x[], int nx, int d, int ds, int s, double xd[], int *nxd, QelErrorRecord *fail) {
  constexpr const char *kName = "g13aac";
  qel_public_routine<kG13aafFailures>(kName, fail, {{x, "x"}, {xd, "xd"}, {nxd, "nxd"}}, [&](char *errbuf, int *ifail) {
    G13AAF(x, &nx, &d, &ds, &s, xd, nxd, errbuf, kCodedErrorLength, ifail);
  });
}

extern "C" void g13abc(const double x[], int nx, int nk, double *xmean, double *xvar, double r[], double *stat,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13abc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", nx > 0}, {xmean, "xmean"}, {xvar, "xvar"}, {r, "r", nk > 0}, {stat, "stat"}}))
    return;
  if (!qel_int_above(fail, kName, "nx", nx, 1, "1")) return;
  if (!qel_int_above(fail, kName, "nk", nk, 0, "0")) return;
  if (!qel_int_above_arg(fail, kName, "nx", nx, "nk", nk)) return;
  *xvar = 0.0;
  *stat = 0.0;
  // Mean and sum of squares about it by updating, without cancellation.
  double mean = x[0];
  double ss = 0.0;
  for (int i = 2; i <= nx; ++i) {
    const double d = x[i - 1] - mean;
    mean += d / i;
    ss += (i - 1) * (d / i) * d;
  }
  *xmean = mean;
  *xvar = ss / (nx - 1);
  // Practically identical values fail; a NaN variance is not a degenerate
  // series and goes on to NaN autocorrelations.
  const double eps = x02ajc();
  if (!qel_check<QE_TIME_SERIES_IDEN>(!(*xvar <= 4.0 * eps * eps), fail, kName, "x")) return;
  double sum = 0.0;
  for (int k = 1; k <= nk; ++k) {
    double c = 0.0;
    for (int i = 0; i < nx - k; ++i) c += (x[i + k] - mean) * (x[i] - mean);
    r[k - 1] = c / ss;
    sum += static_cast<double>(nx) * r[k - 1] * r[k - 1];
  }
  *stat = sum;
  qel_report_success(kName, fail);
}

extern "C" void g13acc(const double r[], int nk, int nl, double pacf[], double pevar[], double arcoef[], int *nvalid,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13acc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{r, "r", nk > 0},
                         {pacf, "pacf", nl > 0},
                         {pevar, "pevar", nl > 0},
                         {arcoef, "arcoef", nl > 0},
                         {nvalid, "nvalid"}}))
    return;
  if (!qel_int_above(fail, kName, "nk", nk, 0, "0")) return;
  if (!qel_int_above(fail, kName, "nl", nl, 0, "0")) return;
  if (!qel_int_at_least_arg(fail, kName, "nk", nk, "nl", nl)) return;
  *nvalid = 0;
  if (!qel_check<QE_INVALID_AUTOCO_COEF>(std::fabs(r[0]) < 1.0, fail, kName)) return;
  for (int i = 0; i < nl; ++i) pacf[i] = pevar[i] = arcoef[i] = 0.0;
  *nvalid = 1;
  arcoef[0] = pacf[0] = r[0];
  pevar[0] = (1.0 - r[0]) * (1.0 + r[0]);
  for (int k = 2; k <= nl; ++k) {
    double num = r[k - 1];
    for (int j = 1; j <= k - 1; ++j) num -= arcoef[j - 1] * r[k - j - 1];
    const double phi = num / pevar[k - 2];
    if (!qel_check<QE_CORR_NOT_POS_DEF>(std::fabs(phi) < 1.0, fail, kName)) return;
    *nvalid = k;
    arcoef[k - 1] = phi;
    pacf[k - 1] = phi;
    pevar[k - 1] = (1.0 - phi) * (1.0 + phi) * pevar[k - 2];
    for (int j = 1; j <= (k - 1) / 2; ++j) {
      const double u = arcoef[j - 1];
      const double w = arcoef[k - j - 1];
      arcoef[j - 1] = u - phi * w;
      arcoef[k - j - 1] = w - phi * u;
    }
    if (k % 2 == 0) arcoef[k / 2 - 1] *= 1.0 - phi;
  }
  qel_report_success(kName, fail);
}
