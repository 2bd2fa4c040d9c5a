// g12aac: the product-limit (Kaplan-Meier) estimate of a survivor function
// with Greenwood's standard errors, the observations taken in ascending
// order of time through a stable ranking.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g12/qel_g12.h"
#include "support/ranking/qel_sorting.h"
#include "support/services.h"

using namespace qel;

extern "C" void g12aac(int n, const double t[], const int ic[], const int ifreq[], int *nd, double etime[],
                       double surv[], double se[], QelErrorRecord *fail) {
  constexpr const char *kName = "g12aac";
  qel_clear_record(fail);
  const bool data = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{t, "t", data},
                         {ic, "ic", data},
                         {nd, "nd"},
                         {etime, "etime", data},
                         {surv, "surv", data},
                         {se, "se", data}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2")) return;
  Workspace<int> order(n);
  if (!order) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (ic[i] != 0 && ic[i] != 1) {
      qel_report<QE_INVALID_CENSOR_CODE>(fail, kName, "ic", i, ic[i]);
      return;
    }
  }
  QelErrorRecord inner{};
  m01dsc(t, n, static_cast<int>(sizeof(double)), qel_compare_double, Qel_Ascending, order.get(), &inner);
  if (inner.code == 0) m01zac(order.get(), n, &inner);
  if (inner.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }

  *nd = 0;
  // The counts are summed in 64 bits: many large frequencies pass the
  // 32-bit range.
  std::int64_t total = n;
  if (ifreq != nullptr) {
    total = 0;
    for (int i = 0; i < n; ++i) {
      if (ifreq[i] < 0) {
        qel_report<QE_INVALID_FREQ>(fail, kName, "ifreq", i, ifreq[i]);
        return;
      }
      total += ifreq[i];
    }
  }
  const auto frequency = [ifreq](int i) -> std::int64_t { return ifreq != nullptr ? ifreq[i] : 1; };

  // A NaN time that counts (a frequency above 0) has no place in the
  // order, so the number at risk at every failure time is unknown: every
  // estimate and standard error is NaN.  It forms a group of its own.
  bool unordered = false;
  for (int i = 0; i < n; ++i) unordered = unordered || (std::isnan(t[i]) && frequency(i) > 0);

  std::int64_t at_risk = total;
  double greenwood = 0.0;
  int k = 0;
  for (int first = 0; first < n;) {
    const double time = t[order[first]];
    int last = first;
    std::int64_t deaths = 0, group = 0;
    while (last < n && (last == first || t[order[last]] == time)) {
      const int i = order[last];
      group += frequency(i);
      if (ic[i] == 0) deaths += frequency(i);
      ++last;
    }
    if (deaths > 0) {
      etime[k] = time;
      if (at_risk > deaths) {
        const double r = static_cast<double>(at_risk);
        const double d = static_cast<double>(deaths);
        const double step = (r - d) / r;
        surv[k] = k == 0 ? step : surv[k - 1] * step;
        greenwood += d / (r * (r - d));
        se[k] = std::sqrt(greenwood) * surv[k];
      } else {
        surv[k] = 0.0;
        se[k] = 0.0;
      }
      if (unordered) surv[k] = se[k] = std::nan("");
      ++k;
      *nd = k;
    }
    at_risk -= group;
    first = last;
  }
  qel_report_success(kName, fail);
}
