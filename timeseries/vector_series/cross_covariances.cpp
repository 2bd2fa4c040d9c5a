// Sample cross-covariance and cross-correlation matrices of a vector
// series: g13dmc checks its arguments and calls the by-reference worker
// G13DMF, which forms the means and the lag-0 sums of products in one
// updating pass (free of the cancellation of sums of squares about a
// provisional origin), then the lag matrices about the final means, all
// with divisor n, and in correlation mode scales them by the standard
// deviations.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "timeseries/vector_series/internal.h"

namespace qel {

void G13DMF(const char *matrix, int /*matrix_len*/, const int *k, const int *n, const int *m, const double *w,
            const int *ik, double *wmean, double *r0, double *r, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13dmfFailures> frame("G13DMF", errbuf, errbuf_len);
  const char letter = *matrix;
  const bool correlations = letter == 'R' || letter == 'r';
  if (!correlations && letter != 'V' && letter != 'v') {
    frame.fail_message<99999>(std::string_view(matrix, 1));
  } else if (*k < 1) {
    frame.fail_message<99998>(*k);
  } else if (*n < 2) {
    frame.fail_message<99997>(*n);
  } else if (*ik < *k) {
    frame.fail_message<99996>(*ik, *k);
  } else if (*m < 1 || *m >= *n) {
    frame.fail_message<99995>(*m, *n);
  } else {
    const int kk = *k;
    const std::ptrdiff_t ld = *ik;
    const std::ptrdiff_t step = ld * kk;  // one lag matrix
    auto at = [ld](std::ptrdiff_t i, std::ptrdiff_t j) { return j * ld + i; };
    auto x = [w, ld](std::ptrdiff_t i, std::ptrdiff_t t) { return w[t * ld + i]; };
    // Means and the lower triangle of the sums of products, updated.
    for (int i = 0; i < kk; ++i) {
      wmean[i] = x(i, 0);
      for (int j = 0; j <= i; ++j) r0[at(i, j)] = 0.0;
    }
    for (int t = 2; t <= *n; ++t) {
      const double f = 1.0 - 1.0 / t;
      for (int i = 0; i < kk; ++i)
        for (int j = 0; j <= i; ++j)
          r0[at(i, j)] += f * (x(i, t - 1) - wmean[i]) * (x(j, t - 1) - wmean[j]);
      for (int i = 0; i < kk; ++i) wmean[i] += (x(i, t - 1) - wmean[i]) / t;
    }
    const double dn = *n;
    for (int l = 1; l <= *m; ++l)
      for (int j = 0; j < kk; ++j)
        for (int i = 0; i < kk; ++i) {
          double sum = 0.0;
          for (int t = 0; t < *n - l; ++t) sum += (x(i, t) - wmean[i]) * (x(j, t + l) - wmean[j]);
          r[(l - 1) * step + at(i, j)] = sum / dn;
        }
    bool zero_variance = false;
    if (!correlations) {
      for (int j = 0; j < kk; ++j)
        for (int i = j; i < kk; ++i) r0[at(j, i)] = r0[at(i, j)] = r0[at(i, j)] / dn;
      for (int i = 0; i < kk; ++i)
        if (r0[at(i, i)] == 0.0) zero_variance = true;
    } else {
      // The diagonal becomes the standard deviations; a series of zero
      // variance keeps 0 there and zeros in its rows and columns.
      for (int i = 0; i < kk; ++i) {
        const double v = r0[at(i, i)] / dn;
        if (v == 0.0) {
          zero_variance = true;
          for (int j = 0; j < kk; ++j) {
            if (j == i) continue;
            r0[at(i, j)] = r0[at(j, i)] = 0.0;
            for (int l = 0; l < *m; ++l) r[l * step + at(i, j)] = r[l * step + at(j, i)] = 0.0;
          }
          r0[at(i, i)] = 0.0;
        } else {
          r0[at(i, i)] = std::sqrt(v);
        }
      }
      for (int j = 0; j < kk; ++j) {
        const double sj = r0[at(j, j)];
        if (sj == 0.0) continue;
        for (int i = j + 1; i < kk; ++i) {
          const double si = r0[at(i, i)];
          if (si == 0.0) continue;
          r0[at(i, j)] = r0[at(j, i)] = (r0[at(i, j)] / dn) / (si * sj);
        }
      }
      for (int l = 0; l < *m; ++l)
        for (int j = 0; j < kk; ++j)
          for (int i = 0; i < kk; ++i) {
            const double si = r0[at(i, i)], sj = r0[at(j, j)];
            if (si != 0.0 && sj != 0.0) r[l * step + at(i, j)] /= si * sj;
          }
    }
    if (zero_variance) frame.fail_message<99994>();
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13dmc(Qel_LagMatrixKind matrix, int k, int n, int m, const double w[], double wmean[], double r0[],
                       double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13dmc";
  qel_public_routine<kG13dmfFailures>(
      kName, fail, {{w, "w"}, {wmean, "wmean"}, {r0, "r0"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_BAD_PARAM>(matrix == Qel_AutoCov || matrix == Qel_AutoCorr, fail, kName, "matrix"))
          return false;
        if (!qel_check<QE_INT>(k >= 1, fail, kName, "k", k, "k >= 1")) return false;
        const char letter = matrix == Qel_AutoCorr ? 'R' : 'V';
        G13DMF(&letter, 1, &k, &n, &m, w, &k, wmean, r0, r, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
