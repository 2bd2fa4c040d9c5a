// g11bac and its worker G11BAF: a multiway table of one statistic of the
// observations, by the cells of the selected factors, built over one or
// several calls.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "foundation/worker_frame.h"
#include "nonparam/g11/internal.h"

namespace qel {

namespace byval {
namespace {

// As above, each row's position is the fail_row index; rows 8 and 11 carry their own report codes.
constexpr ValueWorkerFailure kG11bafFailures[] = {
    {1, " ** On entry, N .lt. 2: N = %16ld"},
    {1, " ** On entry, NFAC .lt. 1: NFAC = %16ld"},
    {1, " ** On entry, LDF .lt. N: LDF = %16ld, N = %16ld"},
    {1, " ** On entry, UPDATE is not valid: UPDATE = %s"},
    {1, " ** On entry, WEIGHT is not valid: WEIGHT = %s"},
    {2, " ** On entry, a selected factor has LFAC .le. 1: LFAC(%ld) = %16ld"},
    // The failures that the checks of g11bac leave possible carry its report,
    // each once for its failure number.
    {.ierror = 2, .text = " ** On entry, MAXT is too small: MAXT = %16ld, the table needs %16ld cells", .code = QE_MAXT},
    {1, " ** On entry, STAT is not valid: STAT = %s"},
    {.ierror = 4,
     .text = " ** NCELLS, TABLE, ICOUNT or AUXT have been changed since the previous call",
     .code = QE_G11BA_CHANGED},
    {2, " ** On entry, WT(%ld) .lt. 0.0: WT = %13.5e"},
    {2, " ** On entry, IFAC(%ld,%ld) is not a valid level: IFAC = %16ld"},
    {.ierror = 3, .text = " ** The divisor of the variance is .le. 0.0 in at least one cell", .code = QE_VAR_DIV},
};

}  // namespace

// Adds observations to a per-cell statistic. Update 'I' starts from zero, while 'U' continues a
// table whose table, ncells, icount and auxt are passed back unchanged. For the mean and variance,
// auxt[0..cells) holds the weight sums; for the variance, auxt[cells..2 * cells) also holds the
// running means, and table holds sums of squared deviations until the final division. The trailing
// ints are not read.
int G11BAF(const char *stat, const char *update, const char *weight, int n, int nfac, const int *isf,
           const int *lfac, const int *ifac, int ldf, const double *y, const double *wt, double *table, int maxt,
           int *ncells, int *ndim, int *idim, int *icount, double *auxt, int *iwk, int *ifail, int, int, int) {
  ValueWorkerFrame<kG11bafFailures> frame("G11BAF");
  [&] {
    if (n < 2) return frame.fail_row<0>(n);
    if (nfac < 1) return frame.fail_row<1>(nfac);
    if (ldf < n) return frame.fail_row<2>(ldf, n);
    const char up = qel_upper_letter(update);
    if (up != 'I' && up != 'U') return frame.fail_row<3>(update);
    const char wk = qel_upper_letter(weight);
    if (wk != 'U' && wk != 'V' && wk != 'W') return frame.fail_row<4>(weight);
    // Weighting 'V' uses the weights but a count-based divisor; only 'W' divides by the weight sum
    // less 1.
    const bool weighted = wk != 'U';
    const bool weight_divisor = wk == 'W';

    const TableShape shape = qel_table_shape(nfac, isf, lfac, ndim, idim, iwk);
    if (shape.bad_factor >= 0) return frame.fail_row<5>(shape.bad_factor + 1, lfac[shape.bad_factor]);
    const std::int64_t cells = shape.cells;
    if (static_cast<std::int64_t>(maxt) < cells) return frame.fail_row<6>(maxt, cells);
    const int nc = static_cast<int>(cells);
    const char st = qel_upper_letter(stat);
    // stat is checked after the shape, so a bad factor is reported ahead of a bad stat.
    if (st != 'N' && st != 'T' && st != 'A' && st != 'V' && st != 'L' && st != 'S') return frame.fail_row<7>(stat);

    if (up == 'I') {
      *ncells = nc;
      for (int c = 0; c < nc; ++c) {
        table[c] = 0.0;
        icount[c] = 0;
      }
      if (st == 'A' || st == 'V')
        for (std::int64_t c = 0; c < (st == 'V' ? 2 * cells : cells); ++c) auxt[c] = 0.0;
    } else {
      // An earlier table must have as many cells as the factors now give.
      if (*ncells != nc) return frame.fail_row<8>();
      // A positive entry needs weight in its cell, so a weight sum of 0 or less under it is taken
      // as a changed table.
      if (st == 'A' || st == 'V')
        for (int c = 0; c < nc; ++c)
          if (table[c] > 0.0 && auxt[c] <= 0.0) return frame.fail_row<8>();
      if (st == 'V') {
        // A finished cell holds its variance (>= 0) when its divisor was
        // positive, minus its sum of squares (<= 0) otherwise.  A cell of
        // constant values has variance 0 and is consistent either way.
        for (int c = 0; c < nc; ++c) {
          // divisible says whether the earlier call divided the cell, and it must agree with the
          // sign left there: positive means divided, negative means minus the sum of squares.
          const bool divisible = weight_divisor ? auxt[c] > 1.0 : icount[c] > 1;
          if ((table[c] > 0.0 && !divisible) || (table[c] < 0.0 && divisible)) return frame.fail_row<8>();
          // Restores the sum of squares before new data. A marked cell is negated back, and a
          // divided one is multiplied by its divisor, so variance 2.5 over 5 unweighted
          // observations becomes 10.
          if (table[c] < 0.0)
            table[c] = -table[c];
          else if (table[c] > 0.0)
            table[c] *= weight_divisor ? auxt[c] - 1.0 : static_cast<double>(icount[c] - 1);
        }
      }
    }

    for (int i = 0; i < n; ++i) {
      double w = 1.0;
      if (weighted) {
        w = wt[i];
        if (!qel_weight_valid(w)) return frame.fail_row<9>(i + 1, w);
        // A zero weight leaves the observation out and uncounted.
        if (w == 0.0) continue;
      }
      int bad = -1;
      const int cell = qel_table_cell(shape, i, nfac, isf, lfac, ifac, ldf, iwk, &bad);
      if (cell == 0) return frame.fail_row<10>(i + 1, bad + 1, ifac[i + static_cast<std::ptrdiff_t>(bad) * ldf]);
      const int c = cell - 1;
      // icount counts every used observation for every statistic; the extremes use it to spot a
      // cell's first value.
      ++icount[c];
      const double v = y[i];
      double &t = table[c];
      switch (st) {
        case 'N':
          t += 1.0;
          break;
        case 'T':
          t += w * v;
          break;
        // Running weighted mean: a mean of 2 over weight 1, joined by v = 5 of weight 2, gives 2 +
        // 3 * 2 / 3 = 4.
        case 'A': {
          const double sum = auxt[c] + w;
          t += (v - t) * w / sum;
          auxt[c] = sum;
          break;
        }
        // After 1 and 3, each of weight 1, the second step has w0 = 1, dev = 2 and sum = 2. The
        // mean becomes 2 and the sum of squares gains 1 * 1 * 4 / 2 = 2. A cell's first value has
        // w0 = 0 and adds nothing.
        case 'V': {
          const double w0 = auxt[c];
          double &mean = auxt[cells + c];
          const double dev = v - mean;
          const double sum = w0 + w;
          auxt[c] = sum;
          mean += dev * w / sum;
          t += w0 * w * dev * dev / sum;
          break;
        }
        // A NaN value makes its cell's extreme NaN, wherever it comes.
        case 'L':
          // The first value replaces the starting 0. Once t is NaN, t < v is false for any later
          // v, so t stays NaN.
          if (icount[c] == 1 || std::isnan(v) || t < v) t = v;
          break;
        default:
          if (icount[c] == 1 || std::isnan(v) || t > v) t = v;
          break;
      }
    }

    // Divides by the count less 1, or by the weight sum less 1 under 'W'. A divisor of 0 or less,
    // such as one unweighted observation, leaves minus the sum of squares, and the failure is
    // raised once, after all cells.
    if (st == 'V') {
      bool marked = false;
      for (int c = 0; c < nc; ++c) {
        const double divisor = weight_divisor ? auxt[c] - 1.0 : static_cast<double>(icount[c] - 1);
        if (divisor > 0.0) {
          table[c] /= divisor;
        } else {
          table[c] = -table[c];
          marked = true;
        }
      }
      if (marked) frame.fail_row<11>();
    }
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

// Checks the arguments, maps the enums to the worker's letters, copies the factor rows into
// columns and calls G11BAF, then maps its failure number onto the record.
extern "C" void g11bac(Qel_TableStatKind stat, Qel_TableUpdateKind update, Qel_WeightKind weight, int n, int nfac,
                       const int sf[], const int lfac[], const int factor[], int tdf, const double y[],
                       const double wt[], double table[], int maxt, int *ncells, int *ndim, int idim[],
                       int icount[], double auxt[], QelErrorRecord *fail) {
  constexpr const char *kName = "g11bac";
  qel_clear_record(fail);
  const bool data = n >= 1 && nfac >= 1;
  // Only the mean and the variance read auxt.
  const bool running = stat == Qel_TableStatsAv || stat == Qel_TableStatsVar;
  if (!qel_arrays_given(fail, kName,
                        {{sf, "sf", nfac >= 1},
                         {lfac, "lfac", nfac >= 1},
                         {factor, "factor", data},
                         {y, "y", n >= 1},
                         {table, "table", maxt >= 1},
                         {ncells, "ncells"},
                         {ndim, "ndim"},
                         {idim, "idim", nfac >= 1},
                         {icount, "icount", maxt >= 1},
                         {auxt, "auxt", running && maxt >= 1}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2") || !qel_int_at_least(fail, kName, "nfac", nfac, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdf", tdf, "nfac", nfac))
    return;
  const char *stat_letter = nullptr;
  switch (stat) {
    case Qel_TableStatsNObs: stat_letter = "N"; break;
    case Qel_TableStatsTotal: stat_letter = "T"; break;
    case Qel_TableStatsAv: stat_letter = "A"; break;
    case Qel_TableStatsVar: stat_letter = "V"; break;
    case Qel_TableStatsLarge: stat_letter = "L"; break;
    case Qel_TableStatsSmall: stat_letter = "S"; break;
    default: qel_report<QE_BAD_PARAM>(fail, kName, "stat"); return;
  }
  // Computed before weight is checked; an unlisted weight is rejected on the next line, before the
  // letter is used.
  const char *weight_letter = weight == Qel_NoWeights ? "U" : weight == Qel_Weights ? "W" : "V";
  if (!qel_enum_in(fail, kName, "weight", weight, {Qel_NoWeights, Qel_Weights, Qel_Weightsvar})) return;
  // Weights are required unless unweighted; with Qel_NoWeights, wt may be null and the worker does
  // not read it.
  if (!qel_check<QE_WT_ARGS>(weight == Qel_NoWeights || wt != nullptr, fail, kName, "weight")) return;
  if (weight != Qel_NoWeights)
    for (int i = 0; i < n; ++i)
      if (!qel_check<QE_REAL_ARRAY_CONS>(qel_weight_valid(wt[i]), fail, kName, "wt", i, wt[i],
                                         "if weight = Qel_Weights or Qel_Weightsvar, wt[i] >= 0.0 for i=0,1,..n-1"))
        return;
  if (!qel_enum_in(fail, kName, "update", update, {Qel_TableUpdateU, Qel_TableUpdateI})) return;
  const char *update_letter = update == Qel_TableUpdateU ? "U" : "I";
  if (!qel_table_factors_valid(fail, kName, n, nfac, sf, lfac, factor, tdf,
                               "if sf[i] > 0 then lfac[i] >= 2 for i=0,1,...,nfac-1"))
    return;

  // Only the shape scratch of 2 * nfac ints is needed, because no ranks are taken.
  Workspace<int> iwk(2 * static_cast<std::int64_t>(nfac));
  Workspace<int> columns(static_cast<std::int64_t>(n) * nfac);
  if (!iwk || !columns) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  qel_table_factors_by_column(n, nfac, factor, tdf, columns.get());
  int ifail = 1;
  byval::G11BAF(stat_letter, update_letter, weight_letter, n, nfac, sf, lfac, columns.get(), n, y, wt, table, maxt,
                ncells, ndim, idim, icount, auxt, iwk.get(), &ifail, 1, 1, 1);
  if (qel_ifail_succeeded<byval::kG11bafFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
