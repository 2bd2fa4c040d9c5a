// The sums that the analyses of block, row-column and factorial designs
// share: the grand mean and total sum of squares, the treatment totals,
// the block adjustment and the removal of treatment means; and the steps
// of the treatment analysis that the block and row-column analyses share:
// the direct analysis of complete designs, the intra-block effects, the
// means and the scaling of c.  Each
// observation is centred once with a plain subtraction and its square
// summed with compensation; the roundings of the means that are removed
// are taken out once per group, from the groups' sums of deviations.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/services.h"
#include "multivar/g04/internal.h"

namespace qel {

AnovaTotal qel_anova_centre(std::int64_t n, const double *y, double *resid, int irdf) {
  const double mean = qel_compensated_sum(n, [&](std::int64_t i) { return y[i]; }) / static_cast<double>(n);
  const double df = irdf > 0 ? static_cast<double>(n - irdf) : static_cast<double>(n - 1);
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
  if (all_equal && std::isfinite(first)) return {mean, 0.0, df};
  return {mean, total.value(), df};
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
  qel_anova_settle_totals(nt, totals, err);
}

void qel_anova_settle_totals(int count, double *totals, const double *err) {
  for (int j = 0; j < count; ++j)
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

void qel_anova_direct_treatments(std::int64_t n, const AnovaTreatments &t, double *resid, AnovaTreatmentFit &fit,
                                 double *work) {
  const int nt = t.nt;
  const double count = static_cast<double>(n);
  // The treatment sum of squares from the totals, sum Q^2 / r (less the
  // square of their sum over n, which takes out the rounding of the means
  // removed before).
  AnovaBetween between;
  for (int j = 0; j < nt; ++j) between.add(t.means[j], t.reps[j]);
  fit.ss = between.value();
  for (int j = 0; j < nt; ++j) {
    t.means[j] /= t.reps[j];
    t.eff_factors[j] = 1.0;
    for (int l = 0; l < nt; ++l) {
      if (l == j) t.c_at(j, j) = 1.0 / t.reps[j] - 1.0 / count;
      else if (j < l) t.c_at(j, l) = -1.0 / count;
      else t.c_at(j, l) = std::sqrt(1.0 / t.reps[j] + 1.0 / t.reps[l]);
    }
  }
  fit.df = nt - 1;
  fit.resid_ss = qel_anova_remove_treatment_means(n, resid, t.it, t.means, nt, t.reps, work);
}

int qel_anova_keep_eigenvalues(int nt, double *e, double limit) {
  int kept = 0;
  for (int k = 0; k < nt; ++k) {
    if (e[k] > limit) ++kept;
    else e[k] = 0.0;
  }
  return kept;
}

bool qel_anova_intra_block_effects(std::int64_t n, const double *y, const AnovaTreatments &t, double *resid,
                                   AnovaTreatmentFit &fit, double *work) {
  const int nt = t.nt;
  const bool positive =
      qel_anova_intra_block_solution(nt, t.c, t.row_step, t.col_step, t.eff_factors, t.means, &fit.ss, work);
  const double mean_reps = static_cast<double>(n) / nt;
  for (int k = 0; k < nt; ++k) t.eff_factors[k] /= mean_reps;
  for (std::int64_t i = 0; i < n; ++i) resid[i] = y[i] - t.means[t.it[i] - 1];
  fit.base = qel_compensated_sum(n, [&](std::int64_t i) { return resid[i]; }) / static_cast<double>(n);
  return positive;
}

void qel_anova_treatment_means(const AnovaTreatments &t, AnovaTreatmentFit &fit) {
  for (int j = 0; j < t.nt; ++j) t.means[j] += fit.base;
  fit.ss = std::max(fit.ss, 0.0);
}

void qel_anova_scale_c(const AnovaTreatments &t, double ms) {
  const double s = std::sqrt(ms);
  for (int i = 0; i < t.nt; ++i)
    for (int j = 0; j < t.nt; ++j) t.c_at(i, j) *= i <= j ? ms : s;
}

}  // namespace qel
