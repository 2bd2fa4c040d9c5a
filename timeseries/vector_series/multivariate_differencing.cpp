// Differencing of a vector series: g13dlc transforms each of k series (none,
// natural logarithm or square root) and applies to it its own difference
// operator with the caller's coefficients, through the by-reference worker
// G13DLF.  Every series loses the same leading observations, as many as
// the highest order of differencing asks.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "timeseries/vector_series/internal.h"

namespace qel {

// Each series is first transformed into its own block of n values in work by the helper below,
// then differenced. The helper reads column i-1 of z with stride ik and returns false at the first
// value outside its transform's domain. A NaN fails both domain tests because the comparisons are
// negated, while an untransformed NaN is copied. The worker checks every series' order, letter and
// domain before differencing any of them, so w and nd are written only when all series pass.
bool qel_tsa_transform_f(const int *i, const int *k, const int *n, const double *z, const int *ik, const char *letter,
                         int /*letter_len*/, double *work) {
  (void)k;
  const char c = *letter;
  for (int t = 0; t < *n; ++t) {
    const double x = z[static_cast<std::ptrdiff_t>(t) * *ik + (*i - 1)];
    if (c == 'L' || c == 'l') {
      if (!(x > 0.0)) return false;
      work[t] = math::log(x);
    } else if (c == 'S' || c == 's') {
      if (!(x >= 0.0)) return false;
      work[t] = std::sqrt(x);
    } else {
      work[t] = x;
    }
  }
  return true;
}

void G13DLF(const int *k, const int *n, const double *z, const int *ik, const char *tr, int /*tr_len*/, const int *id,
            const double *delta, double *w, int *nd, double *work, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13dlfFailures> frame("G13DLF", errbuf, errbuf_len);
  if (*k < 1) {
    frame.fail_message<99999>(*k);
  } else if (*n < 1) {
    frame.fail_message<99998>(*n);
  } else if (*ik < *k) {
    frame.fail_message<99997>(*ik, *k);
  } else {
    // dmax tracks the largest order so far, and every series is read from index dmax. Every output
    // column therefore covers the same nd = n - dmax times.
    int dmax = 0;
    for (int i = 1; i <= *k && !frame.failed(); ++i) {
      const char c = tr[i - 1];
      if (id[i - 1] < 0) {
        frame.fail_message<99996>(i);
      } else if (id[i - 1] >= *n) {
        frame.fail_message<99995>(i);
      } else if (c != 'N' && c != 'n' && c != 'L' && c != 'l' && c != 'S' && c != 's') {
        frame.fail_message<99994>(i);
      } else {
        if (id[i - 1] > dmax) dmax = id[i - 1];
        // A failed transform sets the frame's failure, which also ends this loop, so later series
        // are neither checked nor transformed.
        if (!qel_tsa_transform_f(&i, k, n, z, ik, &tr[i - 1], 1, work + static_cast<std::ptrdiff_t>(i - 1) * *n))
          frame.fail_message<99993>();
      }
    }
    if (!frame.failed()) {
      // For example, n = 3 and id = (1, 0) give dmax = 1 and count = 2. Series 1 is differenced
      // once, and series 2 is just shifted by one observation.
      const int count = *n - dmax;
      for (int i = 0; i < *k; ++i) {
        const double *y = work + static_cast<std::ptrdiff_t>(i) * *n;
        for (int t = 0; t < count; ++t) {
          double value = y[t + dmax];
          // Row j-1 of delta, with stride ik, holds the lag-j coefficients, and they are
          // subtracted. Series 1's coefficients (2, -1) give y(t) - 2y(t-1) + y(t-2).
          for (int j = 1; j <= id[i]; ++j) value -= delta[static_cast<std::ptrdiff_t>(j - 1) * *ik + i] * y[t + dmax - j];
          // Row t of w is time t + dmax, stored with the same stride ik as z.
          w[static_cast<std::ptrdiff_t>(t) * *ik + i] = value;
        }
      }
      *nd = count;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13dlc(int k, int n, const double z[], const int tr[], const int id[], const double delta[],
                       double w[], int *nd, QelErrorRecord *fail) {
  constexpr const char *kName = "g13dlc";
  qel_public_routine<kG13dlfFailures>(
      kName, fail, {{z, "z"}, {tr, "tr"}, {id, "id"}, {delta, "delta"}, {w, "w"}, {nd, "nd"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(k >= 1, fail, kName, "k", k, "k >= 1")) return false;
        if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1")) return false;
        for (int i = 0; i < k; ++i)
          if (!qel_check<QE_INT_ARRAY>(tr[i] == -1 || tr[i] == 0 || tr[i] == 1, fail, kName, "tr", i, tr[i],
                                       "(tr[i] == -1 || tr[i] == 0 || tr[i] == 1)"))
            return false;
        for (int i = 0; i < k; ++i)
          if (!qel_check<QE_CONSTRAINT>(id[i] >= 0 && id[i] < n, fail, kName, "0 <= id[i] < n")) return false;
        Workspace<char> letters(k);
        Workspace<double> work(static_cast<std::int64_t>(k) * n);
        // An allocation failure is reported before the worker runs, so no output is touched.
        if (!letters || !work) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        // tr code 1 maps to L (logarithm), -1 to S (square root) and 0 to N (none).
        for (int i = 0; i < k; ++i) letters[i] = tr[i] == 1 ? 'L' : tr[i] == -1 ? 'S' : 'N';
        // k is passed as ik because the public arrays z, delta and w each have exactly k columns.
        G13DLF(&k, &n, z, &k, letters.get(), 1, id, delta, w, nd, work.get(), errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
