// Descriptive statistics of a sample: moments in one updating pass, and the
// five-number summary from the order statistics.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/sample_data.h"
#include "foundation/argument_checks.h"
#include "foundation/double_double.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "support/ranking/qel_sorting.h"
#include "support/services.h"

using namespace qel;

extern "C" void g01aac(int n, const double x[], const double wt[], int *valid_count, double *xmean, double *xsd,
                       double *xskew, double *xkurt, double *smallest, double *largest, double *weight_total,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01aac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{valid_count, "valid_count"},
                         {xmean, "xmean"},
                         {xsd, "xsd"},
                         {xskew, "xskew"},
                         {xkurt, "xkurt"},
                         {smallest, "smallest"},
                         {largest, "largest"},
                         {weight_total, "weight_total"}}))
    return;
  if (!qel_int_above(fail, kName, "n", n, 0, "0")) {
    *valid_count = 0;
    return;
  }
  if (!qel_arrays_given(fail, kName, {{x, "x"}})) return;

  int first = 0;
  double w0 = 1.0;
  if (wt != nullptr) {
    int count = 0;
    *valid_count = 0;
    for (int i = 0; i < n; ++i) {
      const double w = wt[i];
      if (!(w >= 0.0)) {
        *valid_count = 0;
        char name[32];
        std::snprintf(name, sizeof name, "wt[%3d]", i);
        qel_report<QE_REAL_ARG_LT>(fail, kName, name, "0", name, w);
        return;
      }
      if (w > 0.0) {
        if (count == 0) {
          first = i;
          w0 = w;
        }
        ++count;
      }
    }
    *valid_count = count;
    if (count == 0) {
      qel_report<QE_CASES_ZERO>(fail, kName);
      return;
    }
  } else {
    *valid_count = n;
  }

  *xsd = *xskew = *xkurt = 0.0;
  *xmean = *smallest = *largest = x[first];
  *weight_total = w0;
  if (*valid_count == 1) {
    qel_report<QE_CASES_ONE>(fail, kName);
    return;
  }

  // Running central sums S2, S3, S4, mean M and weight W, carried with
  // their rounding errors (see CentralSums).  A = W^2 minus the sum of the
  // squared weights (twice the sum of the products of pairs of weights)
  // is formed at the end from W and the compensated sum of the squares.
  // Deviations whose weighted size is at most the fourth root of the
  // smallest normalised number are dropped so that their powers cannot
  // underflow.
  const double tau = std::sqrt(std::sqrt(x02akc()));
  CentralSums sums(x[first], w0);
  DoubleDouble squares = qel_two_product(w0, w0);
  double lo = *smallest, hi = *largest;
  NonFiniteMean nonfinite;
  nonfinite.add(x[first], w0);
  for (int i = first + 1; i < n; ++i) {
    const double w = wt != nullptr ? wt[i] : 1.0;
    if (w == 0.0) continue;
    const double xi = x[i];
    widen_extremes(xi, lo, hi);
    nonfinite.add(xi, w);
    const DoubleDouble w2 = qel_two_product(w, w);
    const DoubleDouble sum = qel_two_sum(squares.hi, w2.hi);
    squares = {sum.hi, squares.lo + (sum.lo + w2.lo)};
    sums.add(xi, w, tau);
  }
  const double wsum = sums.total_weight();
  const double s2 = sums.s2();
  *smallest = lo;
  *largest = hi;
  *xmean = sums.mean();
  *weight_total = wsum;
  if (nonfinite.any()) {
    // An infinite value (or weight) or a NaN: the mean is the limit of the
    // weighted sum, the spread and shape are undefined.
    *xmean = nonfinite.mean();
    *xsd = *xskew = *xkurt = std::numeric_limits<double>::quiet_NaN();
  } else if (s2 == 0.0) {
    // All observations equal, or every deviation below tau.
    *xsd = *xskew = *xkurt = 0.0;
  } else {
    const DoubleDouble total = sums.total_weight_dd();
    const DoubleDouble a = qel_dd_add(qel_dd_mul(total, total), qel_dd_neg(squares));
    const double a_sum = qel_dd_finite(a) ? a.hi + a.lo : wsum * wsum - (squares.hi + squares.lo);
    const double c = wsum / a_sum;
    // v = c S2 = S2 W / A, rounded once.
    const double v = sums.s2_scaled(wsum, a_sum);
    *xsd = std::sqrt(v);
    *xskew = c * sums.s3() / (v * std::sqrt(v));
    *xkurt = c * sums.s4() / (v * v) - 3.0;
  }
  qel_report_success(kName, fail);
}

extern "C" void g01alc(int n, const double x[], double summary[5], QelErrorRecord *fail) {
  constexpr const char *kName = "g01alc";
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 5, "5")) return;
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {summary, "summary"}})) return;
  if (holds_nan(n, x)) {
    // A NaN has no place in the order: every order statistic is undefined.
    for (int k = 0; k < 5; ++k) summary[k] = std::numeric_limits<double>::quiet_NaN();
    qel_report_success(kName, fail);
    return;
  }
  Workspace<int> index(n);
  if (!index) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  QelErrorRecord local{};
  m01dsc(x, n, static_cast<int>(sizeof(double)), qel_compare_double, Qel_Ascending, index.get(), &local);
  if (local.code == 0) m01zac(index.get(), n, &local);
  if (local.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  // k-th smallest value, k = 1 .. n.
  auto order = [&](std::int64_t k) { return x[index[k - 1]]; };
  const std::int64_t h = (static_cast<std::int64_t>(n) + 1) / 2;
  const double median = n % 2 == 1 ? order(h) : (order(h) + order(h + 1)) * 0.5;
  const std::int64_t q = (h + 1) / 2;
  double lower, upper;
  if (h % 2 == 0) {
    lower = (order(q) + order(q + 1)) * 0.5;
    upper = (order(n - q) + order(n - q + 1)) * 0.5;
  } else {
    lower = order(q);
    upper = order(n - q + 1);
  }
  summary[0] = order(1);
  summary[1] = lower;
  summary[2] = median;
  summary[3] = upper;
  summary[4] = order(n);
  qel_report_success(kName, fail);
}
