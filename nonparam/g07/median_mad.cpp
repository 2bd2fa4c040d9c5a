// The median and the median absolute deviation (MAD) of a sample, with the
// sample sorted: g07dac (sorted by m01cac) and the by-reference G07DAF
// (sorted by M01CAF) share the computation.  A NaN in the sample gives a NaN
// median and MAD.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "nonparam/g07/internal.h"
#include "support/ranking/qel_sorting.h"
#include "support/services.h"

namespace qel {
namespace {

struct MedianMad {
  double median;
  double mad;
};

// The median and MAD of the n >= 2 values of x, y receiving them sorted by
// `sort(y, n)` (false: the sort refused, y holds the unsorted copy).  The
// MAD is the k-th smallest of the n deviations |x_i - median|, k = (n+1)/2,
// so for even n the lower of the two middle ones.  It is found without a
// second sort by merging the deviations below and above the middle of y
// outward, in at most k steps; the two starting zeros stand for the middle
// element.
//
// Zeros of both signs: the sorts put -0 before +0, so y and every order
// statistic taken from it depend on the values alone, never on the order
// in which a sort happened to leave equal zeros.  The median of odd n is
// the middle value in that order (a zero median is -0 when at least k of
// the values are negative or -0); for even n it is the mean of the two
// middle values, so -0 and +0 give +0 under rounding to nearest, and two
// -0 give -0.
template <class Sort>
bool median_and_mad(int n, const double *x, double *y, Sort sort, MedianMad *out) {
  if (n == 2) {
    // The order of the sorts: -0 before +0, a NaN after a number.
    const bool keep = std::isnan(x[1]) || (x[1] >= x[0] && !(std::signbit(x[1]) && !std::signbit(x[0])));
    if (keep) {
      y[0] = x[0];
      y[1] = x[1];
    } else {
      y[0] = x[1];
      y[1] = x[0];
    }
    const double median = (y[0] + y[1]) * 0.5;
    *out = {median, y[1] - median};
    return true;
  }
  std::memcpy(y, x, static_cast<std::size_t>(n) * sizeof(double));
  if (!sort(y, n)) return false;
  // A NaN has no place in the order: it makes both results NaN.
  if (std::any_of(y, y + n, [](double v) { return std::isnan(v); })) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    *out = {nan, nan};
    return true;
  }
  const int k = (n + 1) / 2;
  const double median = n % 2 != 0 ? y[k - 1] : (y[k - 1] + y[k]) * 0.5;
  double dlow = 0.0;
  double dup = 0.0;
  int lower = k - 1;
  int upper = k - 1;
  int lower_left = k;
  for (int step = 0; step < k; ++step) {
    if (dlow > dup) {
      if (++upper > n - 1) break;
      dup = y[upper] - median;
    } else {
      if (--lower_left == 0) break;
      --lower;
      dlow = median - y[lower];
    }
  }
  *out = {median, dlow < dup ? dlow : dup};
  return true;
}

}  // namespace

void G07DAF(const int *n, const double *x, double *y, double *xme, double *xmd, double *xsd, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG07dafFailures> frame("G07DAF", errbuf, errbuf_len);
  MedianMad result{};
  if (*n <= 1) {
    frame.fail_message<99999>(*n);
  } else {
    median_and_mad(*n, x, y,
                   [](double *v, int count) {
                     const int one = 1;
                     char sort_errbuf[kCodedErrorLength];
                     int sort_ifail = 0;
                     M01CAF(v, &one, &count, "A", 1, sort_errbuf, kCodedErrorLength, &sort_ifail);
                     return true;
                   },
                   &result);
  }
  frame.finish(ifail);
  if (frame.failed()) return;
  *xme = result.median;
  *xmd = result.mad;
  *xsd = result.mad * kMadScale;
}

}  // namespace qel

using namespace qel;

extern "C" void g07dac(int n, const double x[], double y[], double *xme, double *xmd, double *xsd,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g07dac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n > 0}, {y, "y", n > 0}, {xme, "xme"}, {xmd, "xmd"}, {xsd, "xsd"}}))
    return;
  if (!qel_int_above(fail, kName, "n", n, 1, "1")) return;
  MedianMad result{};
  const bool sorted = median_and_mad(n, x, y,
                                     [](double *v, int count) {
                                       QelErrorRecord sort_fail{};
                                       m01cac(v, count, Qel_Ascending, &sort_fail);
                                       return sort_fail.code == 0;
                                     },
                                     &result);
  // m01cac sorts at most 268435455 values.
  if (!qel_check<QE_INT_ARG_GT>(sorted, fail, kName, "n", "268435455", "n", n)) return;
  *xme = result.median;
  *xmd = result.mad;
  *xsd = result.mad * kMadScale;
  qel_report_success(kName, fail);
}
