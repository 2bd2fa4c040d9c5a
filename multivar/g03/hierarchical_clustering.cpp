// Agglomerative hierarchical clustering of a packed distance matrix by the
// Lance-Williams update rules, with the dendrogram order of the objects.
//
// The merge at each step is the one the plain scan over every active pair
// (i = 2..n, j = 1..i-1, a pair <= the smallest so far replacing it) would
// find, but the scan is not repeated: each active row i keeps the column j
// of its own best pair (the last smallest among its active j < i), so a step
// folds one candidate per row, and after a merge only the rows whose best
// pair was touched are scanned again.  A whole clustering costs O(n^2)
// typically instead of O(n^3), with the same merges, distances and ties.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_clustering.h"

namespace qel {

namespace {

constexpr const char *kName = "g03ecc";

}  // namespace

double qel_lance_williams(int method, double a, double b, double c, double nj, double ni, double nh) {
  switch (method) {
    case 1: return std::min(a, b);
    case 2: return std::max(a, b);
    case 3: return (nj * a + ni * b) / (nj + ni);
    case 4: return (nj * a + ni * b - c * nj * ni / (nj + ni)) / (nj + ni);
    case 5: return (a + b) / 2.0 - c / 4.0;
    default: return ((nj + nh) * a + (ni + nh) * b - nh * c) / (nj + ni + nh);
  }
}

bool qel_dendrogram_order(int n, const int *merge_low, const int *merge_high, const double *cd, int *dend_order,
                          double *dord, int *iwk) {
  // resume[p]: the next merge step to look at for the object at position
  // p; stack: the positions whose clusters are being placed.
  int *resume = iwk, *stack = iwk + n;
  dend_order[0] = 1;
  dord[n - 1] = cd[n - 2];
  resume[0] = 0;
  stack[0] = 0;
  int top = 1, count = 1;
  while (top > 0) {
    const int p = stack[top - 1], a = dend_order[p];
    int k = resume[p];
    while (k < n - 1 && merge_low[k] != a) ++k;
    if (k == n - 1) {
      --top;
      continue;
    }
    resume[p] = k + 1;
    if (count >= n) return false;
    dend_order[count] = merge_high[k];
    dord[count - 1] = cd[k];
    resume[count] = 0;
    stack[top++] = count;
    ++count;
  }
  return count == n;
}

void qel_hierarchical_cluster_worker(int method, int n, double *d, int *merge_low, int *merge_high, double *cd,
                                     int *dend_order, double *dord, int *iwk, PlainOutcome<kClusterFailures> &out) {
  if (n < 2 || method < 1 || method > 6) return out.fail_number<1>();
  const std::int64_t nd = qel_mv_pair_count(n);
  for (std::int64_t k = 0; k < nd; ++k)
    if (!(d[k] >= 0.0)) return out.fail_number<2>(k, d[k]);
  // nearest[i]: the column of row i's best pair, -1 when the row has no
  // active pair with a distance that compares (only NaNs, which updates of
  // infinite distances can produce); size: cluster sizes, 0 marking a
  // cluster merged into another.  The first n ints are free again for the
  // dendrogram order once the clustering is done.
  int *nearest = iwk, *size = iwk + n;
  std::fill(size, size + n, 1);
  auto row = [d](int i) { return d + qel_mv_pair_index(i, 0); };
  // Row i's best pair as the plain scan meets it within the row: the last
  // active j with the smallest distance.  NaNs never replace a pair.
  auto rescan = [&](int i) {
    const double *r = row(i);
    int best_j = -1;
    double best = 0.0;
    for (int j = 0; j < i; ++j) {
      if (size[j] == 0 || std::isnan(r[j])) continue;
      if (best_j < 0 || r[j] <= best) {
        best = r[j];
        best_j = j;
      }
    }
    nearest[i] = best_j;
  };
  nearest[0] = -1;
  for (int i = 1; i < n; ++i) rescan(i);

  // Object 1 is never merged into another cluster (the merged cluster keeps
  // the lower number), so the scan's first pair is (second, 1), second being
  // the lowest active number above 1.
  int second = 1;
  bool decreasing = false;
  for (int step = 0; step < n - 1; ++step) {
    while (size[second] == 0) ++second;
    // The scan takes its first pair whatever its value and replaces it by
    // every later pair <= the smallest so far: folding the rows' best pairs
    // in row order gives the same pair.  A NaN first pair is never replaced.
    int bi = second, bj = 0;
    double best = row(second)[0];
    if (!std::isnan(best)) {
      for (int i = second; i < n; ++i) {
        if (size[i] == 0 || nearest[i] < 0) continue;
        const double v = row(i)[nearest[i]];
        if (v <= best) {
          best = v;
          bi = i;
          bj = nearest[i];
        }
      }
    }
    merge_low[step] = bj + 1;
    merge_high[step] = bi + 1;
    cd[step] = best;
    if (step > 0 && cd[step] < cd[step - 1]) decreasing = true;
    if (step == n - 2) break;

    const double ni = size[bi], nj = size[bj];
    size[bj] += size[bi];
    size[bi] = 0;
    for (int h = 0; h < n; ++h) {
      if (size[h] == 0 || h == bj) continue;
      double &a = h > bj ? d[qel_mv_pair_index(h, bj)] : d[qel_mv_pair_index(bj, h)];
      const double b = h > bi ? d[qel_mv_pair_index(h, bi)] : d[qel_mv_pair_index(bi, h)];
      const double old = a;
      a = qel_lance_williams(method, old, b, best, nj, ni, size[h]);
      // Pairs (h, j) with h < bj lie in row bj, scanned again below.  In
      // row h > bj only (h, bj) changed and (h, bi) left.
      if (h < bj) continue;
      const int j = nearest[h];
      if (j == bi) {
        rescan(h);
      } else if (j == bj) {
        // Still the row's best unless it grew (or became NaN): the others
        // are no smaller and those equal to it lie before bj.
        if (!(a <= old)) rescan(h);
      } else if (!std::isnan(a)) {
        const double current = j < 0 ? 0.0 : row(h)[j];
        if (j < 0 || a < current || (a == current && bj > j)) nearest[h] = bj;
      }
    }
    if (bj > 0) rescan(bj);
  }
  if (!qel_dendrogram_order(n, merge_low, merge_high, cd, dend_order, dord, iwk)) return out.fail_number<4>();
  if (decreasing) out.fail_number<3>();
}

}  // namespace qel

using namespace qel;

extern "C" void g03ecc(Qel_ClusterMethod method, int n, double d[], int merge_low[], int merge_high[], double cd[],
                       int dend_order[], double dord[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2")) return;
  if (!qel_enum_in(fail, kName, "method", method,
                   {Qel_SingleLink, Qel_CompleteLink, Qel_GroupAverage, Qel_Centroid, Qel_Median, Qel_MinVariance}))
    return;
  if (!qel_arrays_given(fail, kName,
                        {{d, "d"}, {merge_low, "merge_low"}, {merge_high, "merge_high"}, {cd, "cd"},
                         {dend_order, "dend_order"}, {dord, "dord"}}))
    return;
  Workspace<int> iwk(2 * static_cast<std::int64_t>(n));
  if (!iwk || qel_mv_pair_count(n) > INT_MAX) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  PlainOutcome<kClusterFailures> out;
  qel_hierarchical_cluster_worker(method - Qel_SingleLink + 1, n, d, merge_low, merge_high, cd, dend_order, dord,
                                  iwk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
