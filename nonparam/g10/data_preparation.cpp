// g10zac and its worker G10ZAF: scattered data sorted by abscissa, points
// with equal abscissae merged into their (weighted) mean, and the sum of
// squares that the merging removes.
#include <climits>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "foundation/worker_frame.h"
#include "nonparam/g10/internal.h"
#include "support/services.h"

namespace qel {
namespace byval {
namespace {

constexpr ValueWorkerFailure kG10zafFailures[] = {
    {1, " ** On entry, WEIGHT is not valid: WEIGHT = %1.1s"},
    {1, " ** On entry, N.le.0: N = %16ld"},
    {2, " ** On entry, at least one weight is negative."},
    {2, " ** On entry, all weights are zero."},
};

// Two abscissae belong to different groups only when one is less than the
// other, so a NaN stays in the group before it.
bool differ(double a, double b) { return a < b || b < a; }

// A running (weighted) mean and the sum of squares about it.
struct Group {
  double weight = 0.0, mean = 0.0;
  void add(double v, double w, double *rss) {
    if (weight == 0.0) {
      weight = w;
      mean = v;
      return;
    }
    const double d = v - mean;
    const double total = weight + w;
    *rss += d * d * w * weight / total;
    mean += d * w / total;
    weight = total;
  }
};

// Merges the m sorted points (xsort, ysort, w) in place; w null means
// weight 1 each.  Returns the number of groups.
int merge_sorted(int m, double *xsort, double *ysort, double *wwt, const double *w, double *rss) {
  *rss = 0.0;
  int k = 0;
  Group g;
  for (int p = 0; p < m; ++p) {
    g.add(ysort[p], w != nullptr ? w[p] : 1.0, rss);
    if (p + 1 == m || differ(xsort[p], xsort[p + 1])) {
      xsort[k] = xsort[p];
      ysort[k] = g.mean;
      wwt[k] = g.weight;
      ++k;
      g = Group{};
    }
  }
  return k;
}

}  // namespace

int G10ZAF(const char *weight, int n, const double *x, const double *y, const double *wt, int *nord,
           double *xsort, double *ysort, double *wwt, double *rss, int *iwrk, int *ifail, int) {
  ValueWorkerFrame<kG10zafFailures> frame("G10ZAF");
  [&] {
    const char letter = qel_upper_letter(weight);
    if (letter != 'U' && letter != 'W') return frame.fail_row<0>(weight);
    if (n <= 0) {
      *nord = INT_MAX;
      return frame.fail_row<1>(n);
    }
    int inner = 1;
    M01DAF(x, 1, n, "A", iwrk, &inner);
    if (letter == 'U') {
      for (int i = 0; i < n; ++i) {
        xsort[iwrk[i] - 1] = x[i];
        ysort[iwrk[i] - 1] = y[i];
      }
      *nord = merge_sorted(n, xsort, ysort, wwt, nullptr, rss);
      return;
    }
    inner = 1;
    M01ZAF(iwrk, 1, n, &inner);
    // The kept points in ascending order of x, their weights in wwt; the
    // merge reads each weight before it writes that place.
    int m = 0;
    for (int j = 0; j < n; ++j) {
      const int i = iwrk[j] - 1;
      if (wt[i] > 0.0) {
        xsort[m] = x[i];
        ysort[m] = y[i];
        wwt[m] = wt[i];
        ++m;
      } else if (!qel_weight_valid(wt[i])) {
        return frame.fail_row<2>();
      }
    }
    if (m == 0) {
      *nord = 0;
      return frame.fail_row<3>();
    }
    *nord = merge_sorted(m, xsort, ysort, wwt, wwt, rss);
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g10zac(int n, const double x[], const double y[], const double weights[], int *nord,
                       double xsort[], double ysort[], double wwt[], double *rss, QelErrorRecord *fail) {
  constexpr const char *kName = "g10zac";
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"}, {y, "y"}, {nord, "nord"}, {xsort, "xsort"}, {ysort, "ysort"}, {wwt, "wwt"},
                         {rss, "rss"}}))
    return;
  if (weights != nullptr) {
    bool positive = false;
    for (int i = 0; i < n; ++i) {
      if (!qel_check<QE_REAL_ARRAY_CONS>(qel_weight_valid(weights[i]), fail, kName, "weights", i, weights[i],
                                         "weights[i] >= 0, for i = 0,1,..n-1"))
        return;
      positive = positive || weights[i] > 0.0;
    }
    if (!qel_check<QE_ARRAY_CONS>(positive, fail, kName, "weights", "at least one element of weights must be > 0"))
      return;
  }
  Workspace<int> iwrk(static_cast<std::int64_t>(n));
  if (!iwrk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // Unweighted, the worker never reads its weights.
  const double no_weights = 0.0;
  int ifail = 1;
  byval::G10ZAF(weights != nullptr ? "W" : "U", n, x, y, weights != nullptr ? weights : &no_weights, nord, xsort,
                ysort, wwt, rss, iwrk.get(), &ifail, 1);
  if (qel_ifail_succeeded<kNoPlainFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
