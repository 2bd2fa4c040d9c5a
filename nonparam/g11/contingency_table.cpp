// g11aac: the two-way table of counts tested for independence, with
// Pearson's and the likelihood-ratio statistics, Yates' correction and
// Fisher's exact probability for small 2 by 2 tables.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "nonparam/g11/qel_g11.h"

using namespace qel;

extern "C" void g11aac(int nrow, int ncol, const int nobst[], int tdt, double expected[], double contrib[],
                       double *prob, double *chisq, double *lrstat, double *df, QelErrorRecord *fail) {
  constexpr const char *kName = "g11aac";
  qel_clear_record(fail);
  // The three table arrays are demanded only when the table has at least one row and column; the
  // four scalar outputs are always demanded.
  const bool data = nrow >= 1 && ncol >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{nobst, "nobst", data},
                         {expected, "expected", data},
                         {contrib, "contrib", data},
                         {prob, "prob"},
                         {chisq, "chisq"},
                         {lrstat, "lrstat"},
                         {df, "df"}}))
    return;
  // Needs at least a 2 by 2 table and a row stride tdt of at least ncol.
  if (!qel_int_at_least(fail, kName, "nrow", nrow, 2, "2") || !qel_int_at_least(fail, kName, "ncol", ncol, 2, "2") ||
      !qel_int_at_least_arg(fail, kName, "tdt", tdt, "ncol", ncol))
    return;

  // Row-major offset with stride tdt, in ptrdiff_t so that i * tdt cannot overflow int.
  const auto at = [tdt](int i, int j) { return static_cast<std::ptrdiff_t>(i) * tdt + j; };
  // Totals are summed in 64 bits: the counts are 32-bit, their sums need not
  // be.  Each row's total is parked in the row's last used column of
  // `expected` until the expected counts are formed.
  std::int64_t total = 0;
  for (int i = 0; i < nrow; ++i) {
    std::int64_t row = 0;
    for (int j = 0; j < ncol; ++j) {
      const int o = nobst[at(i, j)];
      // A negative count stops the routine, but rows already scanned have had their totals parked
      // in `expected`.
      if (o < 0) {
        qel_report<QE_2D_INT_ARR_ELEM>(fail, kName, "nobst", i, j, o, ">= 0");
        return;
      }
      row += o;
    }
    expected[at(i, ncol - 1)] = static_cast<double>(row);
    total += row;
  }
  // A table of all zeros has no expected counts to form.
  if (total == 0) {
    qel_report<QE_2D_INT_ARR_ELEMS>(fail, kName, "nobst", "0", "> 0");
    return;
  }

  const double n = static_cast<double>(total);
  double chi = 0.0;
  double lr = 0.0;
  bool low = false;
  for (int j = 0; j < ncol; ++j) {
    std::int64_t column = 0;
    for (int i = 0; i < nrow; ++i) column += nobst[at(i, j)];
    // The expected count is row total times column total over n: with a row total of 10, a column
    // total of 6 and n = 30, e = 10 * 0.2 = 2.
    const double v = static_cast<double>(column) / n;
    for (int i = 0; i < nrow; ++i) {
      // In the last column the parked row total is read before this same cell overwrites it.
      // Earlier columns write only column j, so the total survives until then.
      const double e = v * expected[at(i, ncol - 1)];
      expected[at(i, j)] = e;
      const double o = nobst[at(i, j)];
      // A zero expected count, from a zero margin, adds nothing. A zero observed count adds
      // nothing to lr, as o log o tends to 0.
      if (e > 0.0) {
        contrib[at(i, j)] = (o - e) * (o - e) / e;
        chi += contrib[at(i, j)];
        if (o > 0.0) lr += o * math::log(o / e);
      } else {
        contrib[at(i, j)] = 0.0;
      }
      if (e <= 0.5) low = true;
    }
  }
  *chisq = chi;
  *lrstat = 2.0 * lr;

  QelErrorRecord inner{};
  bool exact = false;
  // For a 2 by 2 table, a zero margin is reported, and Yates' corrected statistic replaces
  // Pearson's.
  if (nrow == 2 && ncol == 2) {
    const double a = nobst[at(0, 0)], b = nobst[at(0, 1)];
    const double c = nobst[at(1, 0)], d = nobst[at(1, 1)];
    if (a + b == 0.0 || c + d == 0.0 || a + c == 0.0 || b + d == 0.0) {
      qel_report<QE_TABLE_DEGENERATE>(fail, kName);
      return;
    }
    const double x = std::fabs(a * d - b * c) - n / 2.0;
    *chisq = (x * x / ((a + c) * (b + d))) * (n / ((a + b) * (c + d)));
    *df = 1.0;
    // With at most 40 counts, g01blc gives the hypergeometric tails of cell a. The two-sided value
    // is twice the smaller tail, capped at 1: le = 0.1 and gt + eq = 0.95 give 0.2.
    if (total <= 40) {
      exact = true;
      double le = 0.0, gt = 0.0, eq = 0.0;
      g01blc(static_cast<int>(total), nobst[at(0, 0)] + nobst[at(1, 0)], nobst[at(0, 0)] + nobst[at(0, 1)],
             nobst[at(0, 0)], &le, &gt, &eq, &inner);
      const double upper = gt + eq;
      const double p = upper > le ? le : upper;
      *prob = p >= 0.5 ? 1.0 : 2.0 * p;
    } else {
      *prob = g01ecc(Qel_UpperTail, *chisq, 1.0, &inner);
    }
  } else {
    const std::int64_t degrees = static_cast<std::int64_t>(nrow - 1) * (ncol - 1);
    *df = static_cast<double>(degrees);
    *prob = g01ecc(Qel_UpperTail, *chisq, *df, &inner);
  }
  // A failure of the distribution routines is reported as internal.
  if (inner.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  // The low-expected warning comes after every output is written, and is not given for Fisher's
  // exact test.
  if (low && !exact) {
    qel_report<QE_LOW_EXPECTED_FREQ>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}
