// g11bbc and its worker G11BBF: a multiway table of one percentile of the
// observations in each cell, the observations grouped by cell with a
// counting sort and each cell's values sorted (or ranked, with weights).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "foundation/worker_frame.h"
#include "nonparam/g11/internal.h"
#include "support/services.h"

namespace qel {
namespace byval {
namespace {

// Each row's position is the index that fail_row<k> names, and its first field is the ierror it
// sets, so adding or reordering rows changes which message each check below reports.
constexpr ValueWorkerFailure kG11bbfFailures[] = {
    {1, " ** On entry, N .lt. 2: N = %16ld"},
    {1, " ** On entry, NFAC .lt. 1: NFAC = %16ld"},
    {1, " ** On entry, LDF .lt. N: LDF = %16ld, N = %16ld"},
    {1, " ** On entry, PERCNT .le. 0.0 or PERCNT .ge. 100.0: PERCNT = %13.5e"},
    {1, " ** On entry, WEIGHT is not valid: WEIGHT = %s"},
    {1, " ** On entry, TYPE is not valid: TYPE = %s"},
    {2, " ** On entry, a selected factor has LFAC .le. 1: LFAC(%ld) = %16ld"},
    // The failures that the checks of g11bbc leave possible carry its report,
    // each once for its failure number.
    {.ierror = 2, .text = " ** On entry, MAXT is too small: MAXT = %16ld, the table needs %16ld cells", .code = QE_MAXT},
    {2, " ** On entry, WT(%ld) .lt. 0.0: WT = %13.5e"},
    {2, " ** On entry, IFAC(%ld,%ld) is not a valid level: IFAC = %16ld"},
    {.ierror = 3, .text = " ** Some cells of the table are empty", .code = QE_CELL_EMPTY},
};

// The percentile p (in percent) of the r sorted values x[0..r-1].
double unweighted_percentile(const double *x, int r, double p, bool discrete) {
  // k is the percentile's position among the sorted values, counted from 1. For r = 4 and p = 30,
  // discrete gives k = 1.2 and continuous gives 3.5 * 0.3 + 0.5 = 1.55.
  const double k = discrete ? r * p * 0.01 : (r - 0.5) * p * 0.01 + 0.5;
  const int l = static_cast<int>(k);
  // k below 1 takes the smallest value and k at or past r the largest, which keeps the reads of
  // x[l - 1] and x[l] in range.
  if (l == 0) return x[0];
  if (l >= r) return x[r - 1];
  // A fractional k takes the value above the step (k = 1.2 gives x[1]). A whole k lies on a step
  // and takes the mean of its neighbours: r = 4 and p = 50 give k = 2 and (x[1] + x[2]) / 2.
  if (discrete) return k != l ? x[l] : (x[l - 1] + x[l]) / 2.0;
  // Continuous: linear interpolation between x[l - 1] and x[l] by the fraction of k, so k = 1.55
  // gives 0.45 x[0] + 0.55 x[1].
  const double f = k - l;
  return (1.0 - f) * x[l - 1] + f * x[l];
}

// The same for the r sorted values x with weights w.
double weighted_percentile(const double *x, const double *w, int r, double p, bool discrete) {
  double total = 0.0;
  for (int j = 0; j < r; ++j) total += w[j];
  // The first value whose cumulative weight passes m is taken, and an exact hit gives the mean
  // with the next value. Weights 1, 1, 2 and p = 50 give m = 2, reached at j = 1, so the result is
  // (x[1] + x[2]) / 2.
  if (discrete) {
    const double m = total * p * 0.01;
    if (m >= total) return x[r - 1];
    double c = 0.0;
    for (int j = 0; j < r; ++j) {
      c += w[j];
      if (c == m) return (x[j] + x[j + 1]) / 2.0;
      if (c > m) return x[j];
    }
    return x[r - 1];
  }
  // Each value sits at the middle of its weight, C(j - 1) + w[j] / 2, and m is scaled up to the
  // last midpoint, top. Weights 2, 2 and p = 50 give top = 3, m = 1.5 and midpoints 1 and 3, so f
  // = 0.25 and the result is 0.75 x[0] + 0.25 x[1].
  const double top = total - w[r - 1] / 2.0;
  const double m = top * p * 0.01;
  if (m >= top) return x[r - 1];
  double below = 0.0;  // C(j - 1)
  double previous = w[0] / 2.0;
  if (m <= previous) return x[0];
  below = w[0];
  for (int j = 1; j < r; ++j) {
    const double mid = below + w[j] / 2.0;
    if (m <= mid) {
      const double f = (m - previous) / (mid - previous);
      return (1.0 - f) * x[j - 1] + f * x[j];
    }
    previous = mid;
    below += w[j];
  }
  return x[r - 1];
}

}  // namespace

// Groups the values of the observations in use by cell with a counting sort, then sorts each
// cell's block and writes its percentile. Values fill wk[0..m) and their weights wk[n..n+m) at the
// same offsets, so wk needs 2n doubles and iwk 2 * nfac + n ints. The two trailing ints are not
// read.
int G11BBF(const char *type, const char *weight, int n, int nfac, const int *isf, const int *lfac, const int *ifac,
           int ldf, double percnt, const double *y, const double *wt, double *table, int maxt, int *ncells,
           int *ndim, int *idim, int *icount, int *iwk, double *wk, int *ifail, int, int) {
  // The lambda lets each check end the work with one return: fail_row records the failure in
  // frame, and finish turns it, with the entry *ifail, into the returned code.
  ValueWorkerFrame<kG11bbfFailures> frame("G11BBF");
  [&] {
    if (n < 2) return frame.fail_row<0>(n);
    if (nfac < 1) return frame.fail_row<1>(nfac);
    if (ldf < n) return frame.fail_row<2>(ldf, n);
    // The negated range test rejects a NaN percnt too.
    if (!(percnt > 0.0 && percnt < 100.0)) return frame.fail_row<3>(percnt);
    const char wk_letter = qel_upper_letter(weight);
    if (wk_letter != 'U' && wk_letter != 'W') return frame.fail_row<4>(weight);
    const char tp = qel_upper_letter(type);
    if (tp != 'C' && tp != 'D') return frame.fail_row<5>(type);
    const bool weighted = wk_letter == 'W';
    const bool discrete = tp == 'D';

    const TableShape shape = qel_table_shape(nfac, isf, lfac, ndim, idim, iwk);
    // bad_factor is zero-based and is reported one-based.
    if (shape.bad_factor >= 0) return frame.fail_row<6>(shape.bad_factor + 1, lfac[shape.bad_factor]);
    // shape.cells is 64-bit and saturated just above INT_MAX, so an oversized table fails here
    // instead of wrapping in the cast below.
    if (static_cast<std::int64_t>(maxt) < shape.cells) return frame.fail_row<7>(maxt, shape.cells);
    const int nc = static_cast<int>(shape.cells);
    *ncells = nc;
    for (int c = 0; c < nc; ++c) icount[c] = 0;
    // The ranks take the n ints past the first 2 * nfac. Those first ints hold the subscripts and
    // place values that qel_table_shape and qel_table_cell use.
    int *irank = iwk + 2 * nfac;

    // A weight of 0 leaves the observation out of every cell.
    const auto used = [&](int i) { return !weighted || wt[i] != 0.0; };
    int m = 0;
    if (shape.d > 0) {
      // The cells counted, made cumulative, and the values placed from the
      // top of each cell's block down (a counting sort).
      for (int i = 0; i < n; ++i) {
        if (weighted && !qel_weight_valid(wt[i])) return frame.fail_row<8>(i + 1, wt[i]);
        if (!used(i)) continue;
        int bad = -1;
        const int cell = qel_table_cell(shape, i, nfac, isf, lfac, ifac, ldf, iwk, &bad);
        if (cell == 0) return frame.fail_row<9>(i + 1, bad + 1, ifac[i + static_cast<std::ptrdiff_t>(bad) * ldf]);
        ++icount[cell - 1];
      }
      // The counts become running totals: counts 2, 0, 3 give 2, 2, 5, with m = 5.
      for (int c = 1; c < nc; ++c) icount[c] += icount[c - 1];
      m = icount[nc - 1];
      // No checks are needed here, because the first pass rejected every invalid weight and level
      // code of a used observation.
      for (int i = 0; i < n; ++i) {
        if (!used(i)) continue;
        int bad = -1;
        const int c = qel_table_cell(shape, i, nfac, isf, lfac, ifac, ldf, iwk, &bad) - 1;
        // Decrementing while placing fills each block from its top. Afterwards icount[c] is the
        // block's start: 0, 2, 2 in the example, with cell 0 in wk[0..2) and cell 2 in wk[2..5).
        const int h = icount[c]--;
        wk[h - 1] = y[i];
        if (weighted) wk[n + h - 1] = wt[i];
      }
    } else {
      // With no selected factor, nc is 1 and the single cell is filled in order from start 0.
      for (int i = 0; i < n; ++i) {
        if (weighted && !qel_weight_valid(wt[i])) return frame.fail_row<8>(i + 1, wt[i]);
        if (!used(i)) continue;
        wk[m] = y[i];
        if (weighted) wk[n + m] = wt[i];
        ++m;
      }
    }

    // icount[c] is now the number of values before cell c.
    bool empty = false;
    for (int c = 0; c < nc; ++c) {
      const int s = icount[c];
      const int e = c + 1 < nc ? icount[c + 1] : m;
      const int r = e - s;
      // An empty cell gets 0 and the rest of the table is still filled; the failure is raised
      // once, after the loop.
      if (r == 0) {
        table[c] = 0.0;
        empty = true;
        continue;
      }
      // A NaN in the cell has no rank: its percentile is NaN.
      bool unknown = false;
      for (int j = s; j < e; ++j) unknown = unknown || std::isnan(wk[j]);
      if (unknown) {
        table[c] = std::nan("");
        continue;
      }
      // The sorts take one-based bounds s + 1 to e within the whole wk. inner is reset to 1 before
      // each call because a call may change it.
      int inner = 1;
      if (!weighted) {
        M01CAF(wk, s + 1, e, "A", &inner);
        table[c] = unweighted_percentile(wk + s, r, percnt, discrete);
      } else {
        // Weighted, the values are ranked rather than sorted, and the same ranks rearrange both
        // the values and the weights at offset n, so each weight stays with its value.
        M01DAF(wk, s + 1, e, "A", irank, &inner);
        inner = 1;
        M01EAF(wk, s + 1, e, irank, &inner);
        inner = 1;
        M01EAF(wk + n, s + 1, e, irank, &inner);
        table[c] = weighted_percentile(wk + s, wk + n + s, r, percnt, discrete);
      }
    }
    // Turns starts into counts in place. Ascending c reads icount[c + 1] before it is overwritten,
    // so starts 0, 2, 2 with m = 5 become 2, 0, 3.
    for (int c = 0; c < nc; ++c) icount[c] = (c + 1 < nc ? icount[c + 1] : m) - icount[c];
    if (empty) frame.fail_row<10>();
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

// Checks the arguments into the record, copies the factor rows into columns, allocates the
// workspaces and calls G11BBF with letters for type and weight. It then maps the failure number
// onto the record.
extern "C" void g11bbc(Qel_TabulateVarKind type, int n, int nfac, const int sf[], const int lfac[],
                       const int factor[], int tdf, double percnt, const double y[], const double wt[],
                       double table[], int maxt, int *ncells, int *ndim, int idim[], int icount[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g11bbc";
  qel_clear_record(fail);
  const bool data = n >= 1 && nfac >= 1;
  // Each array is demanded only when the sizes mean it will be read; wt is left out because null
  // means unweighted.
  if (!qel_arrays_given(fail, kName,
                        {{sf, "sf", nfac >= 1},
                         {lfac, "lfac", nfac >= 1},
                         {factor, "factor", data},
                         {y, "y", n >= 1},
                         {table, "table", maxt >= 1},
                         {ncells, "ncells"},
                         {ndim, "ndim"},
                         {idim, "idim", nfac >= 1},
                         {icount, "icount", maxt >= 1}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2") || !qel_int_at_least(fail, kName, "nfac", nfac, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdf", tdf, "nfac", nfac))
    return;
  if (!qel_check<QE_REAL>(percnt > 0.0 && percnt < 100.0, fail, kName, "percnt", percnt, "0.0 < percnt < 100.0"))
    return;
  if (!qel_enum_in(fail, kName, "type", type, {Qel_TabulateVarDiscr, Qel_TabulateVarCont})) return;
  const char *type_letter = type == Qel_TabulateVarDiscr ? "D" : "C";
  if (wt != nullptr)
    for (int i = 0; i < n; ++i)
      if (!qel_check<QE_REAL_ARRAY_CONS>(qel_weight_valid(wt[i]), fail, kName, "wt", i, wt[i],
                                         "wt[i] >= 0, for i = 0,1,..n-1"))
        return;
  if (!qel_table_factors_valid(fail, kName, n, nfac, sf, lfac, factor, tdf,
                               "if sf[i] > 0, lfac[i] >= 2 for i=0,1,...,nfac-1"))
    return;

  // The sizes are formed in 64 bits so that n * nfac cannot overflow an int.
  Workspace<int> columns(static_cast<std::int64_t>(n) * nfac);
  Workspace<double> wk(2 * static_cast<std::int64_t>(n));
  Workspace<int> iwk(static_cast<std::int64_t>(n) + 2 * static_cast<std::int64_t>(nfac));
  if (!columns || !wk || !iwk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The worker reads the codes column by column with leading dimension n.
  qel_table_factors_by_column(n, nfac, factor, tdf, columns.get());
  // Unweighted, the worker never reads its weights.
  const double no_weights = 0.0;
  int ifail = 1;
  byval::G11BBF(type_letter, wt != nullptr ? "W" : "U", n, nfac, sf, lfac, columns.get(), n, percnt, y,
                wt != nullptr ? wt : &no_weights, table, maxt, ncells, ndim, idim, icount, iwk.get(), wk.get(),
                &ifail, 1, 1);
  if (qel_ifail_succeeded<byval::kG11bbfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
