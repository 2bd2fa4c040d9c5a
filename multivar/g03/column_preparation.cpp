// The two pieces the principal component and canonical analyses share: the
// preparation of the chosen columns of a data matrix (weighted means,
// centring, scaling and the square roots of the weights), and the table of
// tests of a canonical analysis.
#include <cmath>
#include <cstddef>
#include <limits>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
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

int qel_triangle_rank(int n, double *r, int tdr, double t, double *u, double *sv, int *rank, bool *reduced) {
  *reduced = false;
  *rank = n;
  Workspace<double> work(n);
  if (!work) return 3;
  // A condition estimate that could not get its workspace must not pass
  // for a well-conditioned factor.
  int status = 0;
  const double condition = qel_tri_condition(n, r, tdr, work.get(), &status);
  if (status == kTriStatusNoWorkspace) return 3;
  if (!(condition * t > 1.0)) return 0;
  *reduced = true;
  int iter = 0, failinfo = 0;
  QelErrorRecord local{};
  f02wuc(n, r, tdr, 0, nullptr, 1, 1, u, n, sv, 1, &iter, work.get(), &failinfo, &local);
  if (local.code == QE_ALLOC_FAIL) return 3;
  if (local.code != 0) return 1;
  *rank = qel_vec_rank_count(n, sv, 1, t);
  if (*rank < 1) return 2;
  for (int k = 0; k < *rank; ++k)
    for (int j = 0; j < n; ++j) r[static_cast<std::ptrdiff_t>(k) * tdr + j] /= sv[k];
  return 0;
}

void qel_canonical_tests(double *e, int tde, double neff, int ncv, int r1, int r2, int *status) {
  *status = 0;
  auto at = [&](int k, int c) -> double & { return e[static_cast<std::ptrdiff_t>(k) * tde + c]; };
  double total = 0.0;
  for (int k = 0; k < ncv; ++k) {
    const double r = std::fabs(at(k, 0));
    if (!(r < 1.0)) {
      *status = 1;
      return;
    }
    // 1 - r^2 formed as a product, without cancellation near r = 1.
    const double complement = (1.0 - r) * (1.0 + r);
    at(k, 1) = r * r / complement;
    at(k, 3) = complement;
    total += at(k, 1);
  }
  for (int k = 0; k < ncv; ++k) at(k, 2) = at(k, 1) / total;
  double cumulative = 0.0;
  for (int k = ncv - 1; k >= 0; --k) {
    cumulative += std::log(at(k, 3));
    at(k, 3) = cumulative;
  }
  const double multiplier = -(neff - static_cast<double>(r1 + r2 + 3) / 2.0);
  for (int k = 0; k < ncv; ++k) {
    at(k, 3) *= multiplier;
    at(k, 4) = static_cast<double>(r1 - k) * static_cast<double>(r2 - k);
    QelErrorRecord local{};
    at(k, 5) = g01ecc(Qel_UpperTail, at(k, 3), at(k, 4), &local);
    if (local.code != 0) {
      *status = 2;
      return;
    }
  }
}

}  // namespace qel
