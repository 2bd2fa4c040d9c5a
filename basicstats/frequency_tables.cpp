// Counted data: the moments of grouped data, frequency tables of a sample,
// and the analysis of a two-way contingency table (chi-square statistic or
// the exact probabilities of a small 2 by 2 table).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/sample_data.h"
#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"

namespace qel {
namespace {

constexpr WorkerFailure kG01adfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, K .le. 1: K =',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k > 1."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, X(I-1) .gt. X(I):',/,4X,'I =',I16,', X(I','-1) =',E12.4,', X(I) =',E12.4,'.')",
     .code = QE_NOT_INCREASING,
     .text = "QE_NOT_INCREASING:\n    On entry, x[i-2] > x[i-1]:\n    i =%s, x[i-2] =%s, x[i-1] =%s."},
    {.ierror = 3,
     .message = 99996,
     .lines = "(' ** Either IFREQ(i) < 0 for some i, or the sum of fr','equencies is zero.')",
     .code = QE_FREQ_CONS,
     .text = "QE_FREQ_CONS:\n    Either ifreq[i] < 0 for some i, or the sum of frequencies is zero."},
    {.ierror = 4,
     .message = 99997,
     .lines = "(' ** The total frequency is less than 2.')",
     .code = QE_FREQ_SUM,
     .text = "QE_FREQ_SUM:\n    The total frequency is less than 2."},
};

constexpr ValueWorkerFailure kG01aefFailures[] = {{1, nullptr}, {2, nullptr}, {3, nullptr}};
constexpr ValueWorkerFailure kG01affFailures[] = {{1, nullptr}, {2, nullptr}, {4, nullptr}};

// A two-way table of counts with its totals row R+1 and totals column C+1
// (1-based, column-major, leading dimension ld); rows and columns in use
// are kept at the front.  Cell is int for the caller's table itself, or a
// 64-bit integer for a working copy whose totals do not fit in an int.
template <typename Cell>
struct CountTable {
  Cell *c;
  std::ptrdiff_t ld;
  int rt;  // row of the column totals (R+1)
  int ct;  // column of the row totals (C+1)
  int rows;
  int cols;
  Cell &at(int i, int j) const { return c[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ld]; }
  Cell row_total(int i) const { return at(i, ct); }
  Cell col_total(int j) const { return at(rt, j); }

  // The row and column totals and the grand total, from the counts.
  void sum_totals() {
    for (int j = 1; j <= ct; ++j) at(rt, j) = 0;
    Cell total = 0;
    for (int i = 1; i <= rows; ++i) {
      Cell row = 0;
      for (int j = 1; j <= cols; ++j) {
        at(rt, j) += at(i, j);
        row += at(i, j);
      }
      at(i, ct) = row;
      total += row;
    }
    at(rt, ct) = total;
  }

  // Merges column j into its neighbour with the smaller total; false when
  // one column is left.
  bool merge_column(int j) {
    int left;
    if (j == 1)
      left = 1;
    else if (j == cols || col_total(j - 1) <= col_total(j + 1))
      left = j - 1;
    else
      left = j;
    for (int i = 1; i <= rows; ++i) at(i, left) += at(i, left + 1);
    at(rt, left) += at(rt, left + 1);
    for (int k = left + 1; k < cols; ++k) {
      for (int i = 1; i <= rows; ++i) at(i, k) = at(i, k + 1);
      at(rt, k) = at(rt, k + 1);
    }
    --cols;
    return cols > 1;
  }

  bool merge_row(int i) {
    int top;
    if (i == 1)
      top = 1;
    else if (i == rows || row_total(i - 1) <= row_total(i + 1))
      top = i - 1;
    else
      top = i;
    for (int j = 1; j <= cols; ++j) at(top, j) += at(top + 1, j);
    at(top, ct) += at(top + 1, ct);
    for (int k = top + 1; k < rows; ++k) {
      for (int j = 1; j <= cols; ++j) at(k, j) = at(k + 1, j);
      at(k, ct) = at(k + 1, ct);
    }
    --rows;
    return rows > 1;
  }
};

// The analysis of a table whose totals are in place: empty columns and
// rows merged away, then the exact probabilities of a small 2 by 2 table
// or the chi-square statistic (merging rows or columns of small expected
// counts on request).  False when the table is reduced to one row or
// column; rows_used and cols_used follow the merges.
template <typename Cell>
bool analyse_table(CountTable<Cell> &tab, bool merge_small, int lde, double *expected, double *chi, double *prob,
                   int *nprob, int *npos, int *ndf, int *rows_used, int *cols_used) {
  auto publish = [&] {
    *rows_used = tab.rows;
    *cols_used = tab.cols;
  };
  // Empty columns, then empty rows.
  for (int j = 1; j <= tab.cols;) {
    if (tab.col_total(j) <= 0) {
      if (!tab.merge_column(j)) {
        publish();
        return false;
      }
    } else {
      ++j;
    }
  }
  for (int i = 1; i <= tab.rows;) {
    if (tab.row_total(i) <= 0) {
      if (!tab.merge_row(i)) {
        publish();
        return false;
      }
    } else {
      ++i;
    }
  }
  const Cell total = tab.at(tab.rt, tab.ct);
  const double t = static_cast<double>(total);
  for (;;) {
    publish();
    if (tab.rows == 2 && tab.cols == 2 && total <= 40) {
      // Every margin is at most 40 here.
      const int r1 = static_cast<int>(tab.row_total(1)), r2 = static_cast<int>(tab.row_total(2));
      const int c1 = static_cast<int>(tab.col_total(1)), c2 = static_cast<int>(tab.col_total(2));
      const int rmin = r1 < r2 ? r1 : r2, cmin = c1 < c2 ? c1 : c2;
      int m, big_k, cell_row, cell_col;
      if (rmin >= cmin) {
        m = cmin;
        cell_col = c2 <= c1 ? 2 : 1;
        big_k = rmin;
        cell_row = r1 <= r2 ? 1 : 2;
      } else {
        m = rmin;
        cell_row = r2 <= r1 ? 2 : 1;
        big_k = cmin;
        cell_col = c1 <= c2 ? 1 : 2;
      }
      *npos = 1 + static_cast<int>(tab.at(cell_row, cell_col));
      double p0 = 1.0;
      for (int j = 1; j <= m; ++j) p0 *= (t - big_k - m + j) / (t - m + j);
      prob[0] = p0;
      for (int k = 1; k <= m; ++k)
        prob[k] = prob[k - 1] * (static_cast<double>(m - k + 1) * (big_k - k + 1)) / (k * (t - big_k - m + k));
      *nprob = m + 1;
      *chi = 0.0;
      break;
    }
    const double corr = tab.rows == 2 && tab.cols == 2 ? 0.5 : 0.0;
    double sum = 0.0;
    bool restart = false;
    for (int i = 1; i <= tab.rows && !restart; ++i) {
      for (int j = 1; j <= tab.cols; ++j) {
        const double e = (static_cast<double>(tab.col_total(j)) / t) * static_cast<double>(tab.row_total(i));
        if (e < 1.0 && merge_small) {
          const bool ok = static_cast<double>(tab.row_total(i)) * tab.rows <=
                                  static_cast<double>(tab.col_total(j)) * tab.cols
                              ? tab.merge_row(i)
                              : tab.merge_column(j);
          if (!ok) {
            publish();
            return false;
          }
          restart = true;
          break;
        }
        const double d = std::fabs(static_cast<double>(tab.at(i, j)) - e) - corr;
        sum += d * d / e;
        expected[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * lde] = e;
      }
    }
    if (restart) continue;
    *chi = sum;
    break;
  }
  *ndf = (tab.rows - 1) * (tab.cols - 1);
  return true;
}

}  // namespace

void G01ADF(const int *k, const double *x, const int *ifreq, double *xmean, double *xsd, double *xskew,
            double *xkurt, int *n, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01adfFailures> frame("G01ADF", errbuf, errbuf_len);
  double mean_out = *xmean, sd_out = *xsd, skew_out = *xskew, kurt_out = *xkurt;
  int n_out = *n;
  const int kk = *k;
  [&] {
    if (kk <= 1) {
      frame.fail_message<99999>(kk);
      return;
    }
    for (int i = 2; i <= kk; ++i) {
      if (x[i - 2] > x[i - 1]) {
        frame.fail_message<99998>(i, x[i - 2], x[i - 1]);
        return;
      }
    }
    // The total frequency is summed in 64 bits; a total that n, an int,
    // cannot hold is refused as a bad frequency.
    int first = 0, positive = 0;
    std::int64_t total = 0;
    for (int i = 1; i <= kk - 1; ++i) {
      if (ifreq[i - 1] < 0) {
        positive = 0;
        break;
      }
      if (ifreq[i - 1] > 0) {
        if (positive == 0) first = i;
        ++positive;
        total += ifreq[i - 1];
      }
    }
    if (positive == 0 || total > INT_MAX) {
      frame.fail_message<99996>();
      return;
    }
    // The running sums carry their rounding errors (see CentralSums); they
    // start from nothing, so that the first class sets the mean.
    CentralSums sums(0.0, 0.0);
    NonFiniteMean nonfinite;
    for (int i = first; i <= kk - 1; ++i) {
      const int f = ifreq[i - 1];
      if (f <= 0) continue;
      const double mid = (x[i - 1] + x[i]) * 0.5;
      nonfinite.add(mid);
      sums.add(mid, f, 0.0);
    }
    const double w = sums.total_weight();
    const double m = sums.mean(), s2 = sums.s2(), s3 = sums.s3(), s4 = sums.s4();
    n_out = static_cast<int>(total);
    if (w < 1.2) {
      mean_out = m;
      sd_out = s2;
      skew_out = s3;
      kurt_out = s4;
      frame.fail_message<99997>();
      return;
    }
    if (nonfinite.any()) {
      // An infinite or NaN midpoint: the mean is that infinity (or NaN),
      // the spread and shape are undefined, one class or several.
      mean_out = nonfinite.mean();
      sd_out = skew_out = kurt_out = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    if (positive == 1) {
      sd_out = skew_out = kurt_out = 0.0;
      mean_out = (x[first - 1] + x[first]) * 0.5;
      return;
    }
    // s2 / (w - 1), rounded once.
    const double v = sums.s2_scaled(1.0, w - 1.0);
    sd_out = std::sqrt(v);
    skew_out = s3 / (w - 1.0) / (v * sd_out);
    kurt_out = s4 / (w - 1.0) / (v * v) - 3.0;
    mean_out = m;
  }();
  *xmean = mean_out;
  *xsd = sd_out;
  *xskew = skew_out;
  *xkurt = kurt_out;
  *n = n_out;
  frame.finish(ifail);
}

namespace byval {

void G01AEF(int n, int num_class, const double *x, int type, double *cint, int *ifreq, double *smallest,
            double *largest, int *ifail) {
  ValueWorkerFrame<kG01aefFailures> frame("G01AEF");
  [&] {
    if (num_class < 2) return frame.fail_row<0>();
    if (n < 1) return frame.fail_row<1>();
    for (int j = 0; j < num_class; ++j) ifreq[j] = 0;
    double lo = x[0], hi = x[0];
    for (int i = 1; i < n; ++i) widen_extremes(x[i], lo, hi);
    *smallest = lo;
    *largest = hi;
    if (type == 1) {
      for (int i = 1; i <= num_class - 2; ++i)
        if (cint[i] <= cint[i - 1]) return frame.fail_row<2>();
    } else if (num_class == 2) {
      cint[0] = (lo + hi) * 0.5;
    } else {
      // All values equal: a width from their size.  A NaN extreme (or
      // infinite ones) leaves w, and so the boundaries, NaN or infinite.
      double w = hi - lo;
      if (w == 0.0) w = lo == 0.0 ? 0.001 : 0.001 * std::fabs(lo);
      cint[0] = lo - 0.0005 * w;
      for (int j = 1; j <= num_class - 2; ++j) cint[j] = cint[j - 1] + 1.001 * w / (num_class - 2);
    }
    if (num_class == 2) {
      int below = 0;
      for (int i = 0; i < n; ++i)
        if (x[i] < cint[0]) ++below;
      ifreq[0] = below;
      ifreq[1] = n - below;
      return;
    }
    const int t = num_class / 2;
    const double mid = cint[t - 1];
    // Many boundaries in order (equal neighbours allowed) let each value
    // find its class by bisection, with the class the scan below would give
    // it: the first boundary above a value at or above the middle one, the
    // number of boundaries at or below a value under it (a NaN value in
    // class 0).  A few classes are scanned faster than bisected; boundaries
    // out of order (a NaN among computed ones) keep the scan.
    constexpr int kScannedClasses = 32;
    bool ordered = num_class > kScannedClasses;
    for (int j = 1; j <= num_class - 2 && ordered; ++j) ordered = cint[j] >= cint[j - 1];
    if (ordered) {
      const double *const c = cint;
      const double *const end = c + (num_class - 1);
      for (int i = 0; i < n; ++i) {
        const double v = x[i];
        std::ptrdiff_t cls;
        if (v >= mid)
          cls = std::upper_bound(c + t, end, v) - c;
        else
          cls = std::isnan(v) ? 0 : std::upper_bound(c, c + (t - 1), v) - c;
        ++ifreq[cls];
      }
      return;
    }
    for (int i = 0; i < n; ++i) {
      const double v = x[i];
      if (v >= mid) {
        int cls = num_class - 1;
        for (int j = t + 1; j <= num_class - 1; ++j)
          if (v < cint[j - 1]) {
            cls = j - 1;
            break;
          }
        ++ifreq[cls];
      } else {
        int cls = 0;
        for (int j = t - 1; j >= 1; --j)
          if (v >= cint[j - 1]) {
            cls = j;
            break;
          }
        ++ifreq[cls];
      }
    }
  }();
  *ifail = frame.finish(*ifail);
}

void G01AFF(int ldc, int lde, int rp1, int cp1, int *counts, int *nprob, double *expected, double *chi,
            double *prob, int *npos, int *ndf, int *rows_used, int *cols_used, int *ifail) {
  ValueWorkerFrame<kG01affFailures> frame("G01AFF");
  [&] {
    if (ldc < rp1 || lde < rp1 - 1) return frame.fail_row<2>();
    if (rp1 <= 2 || cp1 <= 2) return frame.fail_row<0>();
    const bool merge_small = *nprob == 1;
    *nprob = 0;
    CountTable<int> tab{counts, ldc, rp1, cp1, rp1 - 1, cp1 - 1};
    *rows_used = tab.rows;
    *cols_used = tab.cols;
    for (int j = 1; j <= cp1; ++j) tab.at(rp1, j) = 0;
    // The grand total in 64 bits: every row or column total, and every
    // count a merge forms, is at most the grand total.
    std::int64_t total = 0;
    for (int i = 1; i <= tab.rows; ++i) {
      for (int j = 1; j <= tab.cols; ++j) {
        if (tab.at(i, j) < 0) return frame.fail_row<1>();
        total += tab.at(i, j);
      }
    }
    if (total <= INT_MAX) {
      tab.sum_totals();
      if (total <= 0) return frame.fail_row<1>();
      if (!analyse_table(tab, merge_small, lde, expected, chi, prob, nprob, npos, ndf, rows_used, cols_used))
        return frame.fail_row<0>();
      return;
    }
    // Totals above INT_MAX: the table is analysed in a 64-bit copy and
    // copied back, merged as the analysis left it, with the totals (and
    // any merged count) above INT_MAX shown as INT_MAX.  A copy beyond the
    // allocator's reach leaves the table unusable: failure 2, as for
    // counts that give no usable total.
    const std::int64_t cells = static_cast<std::int64_t>(rp1) * cp1;
    Workspace<std::int64_t> wide(cells);
    if (!wide) return frame.fail_row<1>();
    CountTable<std::int64_t> big{wide.get(), rp1, rp1, cp1, rp1 - 1, cp1 - 1};
    for (int j = 1; j <= cp1; ++j)
      for (int i = 1; i <= rp1; ++i) big.at(i, j) = tab.at(i, j);
    big.sum_totals();
    const bool ok =
        analyse_table(big, merge_small, lde, expected, chi, prob, nprob, npos, ndf, rows_used, cols_used);
    for (int j = 1; j <= cp1; ++j)
      for (int i = 1; i <= rp1; ++i) tab.at(i, j) = static_cast<int>(std::min<std::int64_t>(big.at(i, j), INT_MAX));
    if (!ok) return frame.fail_row<0>();
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g01adc(int k, const double x[], const int ifreq[], double *xmean, double *xsd, double *xskew,
                       double *xkurt, int *n, QelErrorRecord *fail) {
  constexpr const char *kName = "g01adc";
  qel_public_routine<kG01adfFailures>(
      kName, fail,
      {{x, "x"}, {ifreq, "ifreq"}, {xmean, "xmean"}, {xsd, "xsd"}, {xskew, "xskew"}, {xkurt, "xkurt"}, {n, "n"}},
      [&](char *errbuf, int *ifail) {
        G01ADF(&k, x, ifreq, xmean, xsd, xskew, xkurt, n, errbuf, kCodedErrorLength, ifail);
      });
}

extern "C" void g01aec(int n, const double x[], int num_class, Qel_ClassBoundary class_ind, double cint[],
                       int ifreq[], double *smallest, double *largest, QelErrorRecord *fail) {
  constexpr const char *kName = "g01aec";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"}, {cint, "cint"}, {ifreq, "ifreq"}, {smallest, "smallest"}, {largest, "largest"}}))
    return;
  if (!qel_int_at_least(fail, kName, "num_class", num_class, 2, "2")) return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  if (class_ind == Qel_ClassBoundaryUser) {
    for (int i = 1; i <= num_class - 2; ++i) {
      if (!qel_check<QE_NOT_STRICTLY_INCREASING>(cint[i] > cint[i - 1], fail, kName, "cint", "cint", i, cint[i],
                                                 "cint", i - 1, cint[i - 1]))
        return;
    }
  } else if (!qel_enum_in(fail, kName, "class_ind", class_ind, {Qel_ClassBoundaryComp})) {
    return;
  }
  int ifail = 1;
  byval::G01AEF(n, num_class, x, class_ind == Qel_ClassBoundaryUser ? 1 : 0, cint, ifreq, smallest, largest,
                &ifail);
  // The routine's checks leave the worker no failure to report.
  if (qel_ifail_succeeded<kNoPlainFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
