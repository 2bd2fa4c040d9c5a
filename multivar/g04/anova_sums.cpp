// The sums that the analyses of block, row-column and factorial designs
// share: the grand mean and total sum of squares, the treatment totals,
// the block adjustment and the removal of treatment means.  Each
// observation is centred once with a plain subtraction and its square
// summed with compensation; the roundings of the means that are removed
// are taken out once per group, from the groups' sums of deviations.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/services.h"
#include "multivar/g04/internal.h"

namespace qel {

AnovaTotal qel_anova_centre(std::int64_t n, const double *y, double *resid) {
  const double mean = qel_compensated_sum(n, [&](std::int64_t i) { return y[i]; }) / static_cast<double>(n);
  AnovaSquares total;
  const double first = y[0];
  bool all_equal = true;
  for (std::int64_t i = 0; i < n; ++i) {
    const double d = y[i] - mean;
    resid[i] = d;
    total.add(d);
    all_equal = all_equal && y[i] == first;
  }
  total.centre(static_cast<double>(n));
  // Infinite data all equal are not constant: their total is not finite.
  if (all_equal && std::isfinite(first)) return {mean, 0.0};
  return {mean, total.value()};
}

void qel_anova_treatment_totals(std::int64_t n, const double *resid, const int *it, int nt, double *totals,
                                double *work) {
  double *err = work;
  std::fill(totals, totals + nt, 0.0);
  std::fill(err, err + nt, 0.0);
  for (std::int64_t i = 0; i < n; ++i) {
    const int j = it[i] - 1;
    qel_compensated_add(totals[j], err[j], resid[i]);
  }
  for (int j = 0; j < nt; ++j)
    if (std::isfinite(totals[j])) totals[j] += err[j];
}

void qel_anova_block_adjust(int nblock, std::int64_t k, double *resid, double *means, double *block_ss,
                            double *remaining_ss) {
  const bool parallel = nblock < 0;
  const int nb = parallel ? -nblock : nblock;
  // Plot p of block b.
  auto plot = [&](int b, std::int64_t p) -> double & { return parallel ? resid[b + p * nb] : resid[b * k + p]; };
  AnovaBetween between;
  AnovaSquares remaining;
  const double count = static_cast<double>(k);
  for (int b = 0; b < nb; ++b) {
    // Compensated: the plots may still carry the data's common offset.
    // (The two-sum needs no comparison of the terms, which centred values
    // would make unpredictable; it collects the same exact errors.)
    QelCompensatedSum sum;
    for (std::int64_t p = 0; p < k; ++p) sum.add(plot(b, p));
    const double total = sum.value();
    const double mean = total / count;
    if (means != nullptr) means[b] = mean;
    between.add(total, count);
    if (remaining_ss == nullptr) {
      for (std::int64_t p = 0; p < k; ++p) plot(b, p) -= mean;
    } else {
      for (std::int64_t p = 0; p < k; ++p) {
        double &r = plot(b, p);
        r -= mean;
        remaining.add(r);
      }
      remaining.centre(count);
    }
  }
  *block_ss = between.value();
  if (remaining_ss != nullptr) *remaining_ss = remaining.value();
}

double qel_anova_remove_treatment_means(std::int64_t n, double *resid, const int *it, const double *means, int nt,
                                        const int *reps, double *work) {
  // The squares summed over all plots, the deviations per treatment (for
  // each treatment's correction).
  double *sums = work;
  std::fill(sums, sums + nt, 0.0);
  QelCompensatedSum squares;
  for (std::int64_t i = 0; i < n; ++i) {
    const int j = it[i] - 1;
    const double e = resid[i] - means[j];
    resid[i] = e;
    squares.add(e * e);
    sums[j] += e;
  }
  if (!squares.finite()) return squares.value();
  double correction = 0.0;
  for (int j = 0; j < nt; ++j) correction += sums[j] * sums[j] / reps[j];
  return squares.value() - correction;
}

}  // namespace qel
