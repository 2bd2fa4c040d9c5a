// The pieces the analyses share: the preparation of the chosen columns of
// a data matrix (weighted means, centring, scaling and the square roots of
// the weights) and the NaN tests and fills of a block.
#include <cmath>
#include <cstddef>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "multivar/g03/internal.h"

namespace qel {

void qel_mv_centre_columns(char mode, char weight, int n, const double *x, int tdx, int m, const int *isx,
                           const double *wt, double wsum, double *z, int tdz, double *s, double *mean,
                           const double *rootw) {
  const bool weighted = weight == 'W';
  const bool negative_set = mode == 'N';
  const std::ptrdiff_t rows = n;
  int t = 0;
  for (int j = 0; j < m; ++j) {
    if (negative_set ? !(isx[j] < 0) : !(isx[j] > 0)) continue;
    auto xv = [&](std::ptrdiff_t i) { return x[i * tdx + j]; };
    auto zv = [&](std::ptrdiff_t i) -> double & { return z[i * tdz + t]; };
    // The mean by compensated sums, so that a large common offset of the
    // column does not reach the centred values; with weights the weight sum
    // is formed the same way.
    auto term = [&](std::int64_t i) { return !weighted ? xv(i) : wt[i] > 0.0 ? wt[i] * xv(i) : 0.0; };
    const double weights =
        weighted ? qel_compensated_sum(rows, [&](std::int64_t i) { return wt[i] > 0.0 ? wt[i] : 0.0; }) : wsum;
    const double mu = qel_compensated_sum(rows, term) / weights;
    mean[t] = mu;
    double divisor = 1.0;
    bool zero_column = false;
    if (mode == 'C') {
      double ss = 0.0;
      for (std::ptrdiff_t i = 0; i < rows; ++i) {
        const double d = xv(i) - mu;
        if (!weighted) {
          ss += d * d;
        } else if (wt[i] > 0.0) {
          ss += wt[i] * d * d;
        }
      }
      // A constant column (ss exactly 0) stays 0; NaN passes to the formula.
      zero_column = ss == 0.0;
      divisor = std::sqrt(ss);
      s[j] = zero_column ? 0.0 : divisor;
    } else if (mode == 'S') {
      divisor = s[j];
    }
    for (std::ptrdiff_t i = 0; i < rows; ++i) {
      double value = zero_column ? 0.0 : (xv(i) - mu) / divisor;
      if (weighted) value = wt[i] > 0.0 ? value * rootw[i] : 0.0;
      zv(i) = value;
    }
    ++t;
  }
}

int qel_positive_count(int m, const int *isx) {
  int count = 0;
  for (int j = 0; j < m; ++j)
    if (isx[j] > 0) ++count;
  return count;
}

bool qel_mv_any_nan(int rows, int cols, const double *a, int tda) {
  for (std::ptrdiff_t i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (std::isnan(a[i * tda + j])) return true;
  return false;
}

void qel_mv_fill_nan(int rows, int cols, double *a, int tda) {
  for (std::ptrdiff_t i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) a[i * tda + j] = std::numeric_limits<double>::quiet_NaN();
}

int qel_root_weights(int n, const double *wt, double *rootw, double *wsum) {
  *wsum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!qel_weight_valid(wt[i])) return i;
    rootw[i] = wt[i] > 0.0 ? std::sqrt(wt[i]) : 0.0;
    *wsum += wt[i];
  }
  return -1;
}

}  // namespace qel
