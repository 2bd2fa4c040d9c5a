// Random two-way tables with given row and column totals on the seeded
// generators, drawn with their probabilities under independence given both
// margins (Patefield's method): each cell but those of the last row and
// column comes from its conditional hypergeometric distribution, by an
// inversion that starts at the mode and searches outwards.  The reference
// vector holds the shape, the grand total and ln k! for k = 0 .. N.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "random/discrete_checks.h"
#include "random/discrete_walk.h"
#include "random/internal.h"

namespace qel {

namespace {

constexpr WorkerFailure kG05qdfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, MODE .lt. 0 or MODE .gt. 2: MODE = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, mode = %s.\nConstraint: 0 <= mode <= 2. "},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, NROW .lt. 2 or NCOL .lt. 2: ',/,'  NROW = ',I16,' NCOL = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, nrow < 2 or ncol < 2:\nnrow = %s, ncol = %s."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, LDX .lt. N: LDX = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdx = %s, nrow = %s.\nConstraint: pdx >= nrow."},
    {.ierror = 8,
     .message = 99991,
     .lines = "(' ** On entry, LIW not large enough',/,'   LIW = ',I16,' Minimum length required = ',I16,'.')"},
    {.ierror = 7,
     .message = 99992,
     .lines = "(' ** NROW or NCOL is not the same as when IR',/,' was',' set up in a previous call',/,'  previous "
              "value of NRO','W = ',I12,' NROW = ',I12,/,'  previous',' value of NCOL = ',I12,' NCOL = ',I12,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    nrow or ncol is not the same as when r\nwas set up in a previous call.\nPrevious value "
             "of nrow = %s, nrow = %s.\nPrevious value of ncol = %s, ncol = %s."},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, TOTR has at least one negative element.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, totr has at least one negative element."},
    {.ierror = 4,
     .message = 99995,
     .lines = "(' ** On entry, TOTC has at least one negative element.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, totc has at least one negative element."},
    {.ierror = 5,
     .message = 99994,
     .lines = "(' ** On entry, the arrays TOTR and TOTC do not sum to',' the same total:',/,'  TOTR array total is ',"
              "I16,'  TOTC ','array total is ',I16,'.')",
     .code = QE_REAL_ARRAYS_SUM,
     .text = "QE_REAL_ARRAYS_SUM:\n    On entry, the arrays totr and totc do not sum to the same total:\ntotr array "
             "total is %s  totc array total is %s."},
    {.ierror = 6,
     .message = 99993,
     .lines = kShortVectorLines,
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, nr not large enough,\nnr = %s. Minimum length required = %s."},
    // Beyond the documented failures: in mode 1 the totals no longer sum to
    // the total r was set up for.
    {.ierror = 9,
     .message = 99990,
     .lines = "(' ** TOTR and TOTC are not the same as when R was set up',/,' in a previous call',/,'  previous "
              "total = ',I16,' total = ',I16,'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    totr and totc are not the same as when r\nwas set up in a previous call.\nPrevious "
             "total = %s, total = %s."},
};

// Half away from zero, as a double.
double round_half_away(double v) { return std::round(v); }

// One cell: the value v of a hypergeometric variate for the row remainder
// a, the column remainder b and the total t, from the uniform stream.
int draw_cell(int a, int b, int t, const double lf[], int *igen, int iseed[4]) {
  const int e = t - a;
  const int ii = e - b;
  const int m = static_cast<int>(static_cast<double>(a) * b / t + 0.5);
  auto mode_probability = [&]() {
    return math::exp(lf[t - b] + lf[b] + lf[a] + lf[e] - lf[t] - lf[m] - lf[b - m] - lf[a - m] - lf[m + ii]);
  };
  double u = qel_seeded_uniform(igen, iseed);
  double pm = mode_probability();
  for (;;) {
    if (u <= pm) return m;
    double s = pm, pu = pm, pl = pm;
    int mu = m, ml = m;
    bool up_open = true, down_open = true;
    while (up_open || down_open) {
      if (up_open) {
        const double f = static_cast<double>(b - mu) * (a - mu);
        if (f == 0.0) {
          up_open = false;
        } else {
          pu = pu * f / (static_cast<double>(mu + 1) * (mu + 1 + ii));
          ++mu;
          s += pu;
          if (u <= s) return mu;
        }
      }
      if (down_open) {
        const double f = static_cast<double>(ml) * (ii + ml);
        if (f == 0.0) {
          down_open = false;
        } else {
          pl = pl * f / (static_cast<double>(a - ml + 1) * (b - ml + 1));
          --ml;
          s += pl;
          if (u <= s) return ml;
        }
      }
    }
    // Rounding left u above the whole sum: draw again, scaled to the sum.
    // A sum that is not a positive number (log-factorials that are not)
    // would never end the search; the mode is taken then.
    if (!(s > 0.0) || !std::isfinite(s)) return m;
    u = qel_seeded_uniform(igen, iseed) * s;
    pm = mode_probability();
  }
}

}  // namespace

void qel_table_setup_f(const int *nrow, const int *ncol, const int totr[], double r[], const int *nr) {
  (void)nr;
  std::int64_t total = 0;
  for (int i = 0; i < *nrow; ++i) total += totr[i];
  r[0] = *nrow;
  r[1] = *ncol;
  r[2] = static_cast<double>(total);
  r[3] = 0.0;
  for (std::int64_t k = 1; k <= total; ++k) r[3 + k] = r[2 + k] + math::log(static_cast<double>(k));
}

void qel_table_generate_f(const int *nrow, const int *ncol, const int totr[], const int totc[], int x[],
                          const int *ldx, int *igen, int iseed[4], const double r[], int iwork[]) {
  const std::ptrdiff_t ld = *ldx;
  auto cell = [&](int i, int j) -> int & { return x[static_cast<std::ptrdiff_t>(j) * ld + i]; };  // 0-based
  const double *lf = r + 3;
  for (int j = 0; j < *ncol - 1; ++j) iwork[j] = totc[j];
  int t = static_cast<int>(round_half_away(r[2]));
  int e = 0;
  for (int i = 0; i < *nrow - 1; ++i) {
    int a = totr[i];
    const int later = t - a;
    bool ended = false;
    for (int j = 0; j < *ncol - 1; ++j) {
      const int b = iwork[j];
      e = t - a;
      if (t == 0) {
        for (int jj = j; jj < *ncol; ++jj) cell(i, jj) = 0;
        ended = true;
        break;
      }
      const int v = draw_cell(a, b, t, lf, igen, iseed);
      cell(i, j) = v;
      iwork[j] = b - v;
      a -= v;
      t -= b;
    }
    if (!ended) cell(i, *ncol - 1) = a;
    t = later;
  }
  for (int j = 0; j < *ncol - 1; ++j) cell(*nrow - 1, j) = iwork[j];
  cell(*nrow - 1, *ncol - 1) = e - cell(*nrow - 1, *ncol - 2);
}

void G05QDF(const int *iquery, const int *mode, const int *nrow, const int *ncol, const int totr[], const int totc[],
            int x[], const int *ldx, int *igen, int iseed[4], double r[], const int *nr, int iwork[],
            const int *liwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05qdfFailures> frame("G05QDF", errbuf, errbuf_len);
  if (*iquery == 1) iwork[0] = 1;
  if (*mode < 0 || *mode > 2) {
    frame.fail_message<99999>(*mode);
  } else if (*nrow < 2 || *ncol < 2) {
    frame.fail_message<99998>(*nrow, *ncol);
  } else if (*ldx < *nrow) {
    frame.fail_message<99997>(*ldx, *nrow);
  } else if (*iquery == 1) {
    iwork[0] = *ncol;
  } else if (*liwork < *ncol) {
    frame.fail_message<99991>(*liwork, *ncol);
  } else {
    // r's header (nrow, ncol, then N) is read only in mode 1, where r holds
    // an earlier set-up, and only as far as nr says r reaches; a shorter r
    // fails the length check below.
    const bool shape_stored = *mode == 1 && *nr >= 2;
    const double stored_nrow = shape_stored ? round_half_away(r[0]) : 0.0;
    const double stored_ncol = shape_stored ? round_half_away(r[1]) : 0.0;
    if (shape_stored && (!(stored_nrow == *nrow) || !(stored_ncol == *ncol))) {
      frame.fail_message<99992>(qel_stored_int(stored_nrow), *nrow, qel_stored_int(stored_ncol), *ncol);
    } else {
      // The totals are checked in every mode: mode 1 looks up ln k! by
      // them.  Both margins are summed in full, in 64 bits.
      bool negative_row = false, negative_col = false;
      std::int64_t sum_row = 0, sum_col = 0;
      for (int i = 0; i < *nrow; ++i) {
        negative_row = negative_row || totr[i] < 0;
        sum_row += totr[i];
      }
      for (int j = 0; j < *ncol; ++j) {
        negative_col = negative_col || totc[j] < 0;
        sum_col += totc[j];
      }
      if (negative_row) {
        frame.fail_message<99996>();
      } else if (negative_col) {
        frame.fail_message<99995>();
      } else if (sum_row != sum_col) {
        frame.fail_message<99994>(sum_row, sum_col);
      } else if (*mode == 1 && *nr >= 3 && !(round_half_away(r[2]) == static_cast<double>(sum_row))) {
        frame.fail_message<99990>(static_cast<std::int64_t>(std::clamp(round_half_away(r[2]), -9.0e18, 9.0e18)), sum_row);
      } else if (*nr < sum_row + 4) {
        frame.fail_message<99993>(*nr, sum_row + 4);
      } else {
        if (*mode != 1) qel_table_setup_f(nrow, ncol, totr, r, nr);
        if (*mode != 0) qel_table_generate_f(nrow, ncol, totr, totc, x, ldx, igen, iseed, r, iwork);
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g05qdc(Qel_StorageOrder order, int mode, int nrow, int ncol, const int totr[], const int totc[],
                       int x[], int pdx, int igen, int iseed[4], double r[], int nr, QelErrorRecord *fail) {
  constexpr const char *kName = "g05qdc";
  qel_public_routine<kG05qdfFailures>(
      kName, fail, {{totr, "totr"}, {totc, "totc"}, {x, "x"}, {iseed, "iseed"}, {r, "r"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(nrow >= 2, fail, kName, "nrow", nrow, "nrow >= 2") ||
            !qel_check<QE_INT>(ncol >= 2, fail, kName, "ncol", ncol, "ncol >= 2") ||
            !qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor}))
          return false;
        Workspace<int> table(order == Qel_RowMajor ? static_cast<std::int64_t>(nrow) * ncol : 0);
        int *target = x;
        int ldx = pdx;
        if (order == Qel_RowMajor) {
          if (!qel_check<QE_INT>(pdx >= 1, fail, kName, "pdx", pdx, "pdx > 0") ||
              !qel_check<QE_INT_2>(pdx >= ncol, fail, kName, "pdx", pdx, "ncol", ncol, "pdx>=ncol"))
            return false;
          if (!table) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          target = table.get();
          ldx = nrow;
        }
        // Workspace query, then the call itself.
        int query = 1, one = 1, size = 0;
        G05QDF(&query, &mode, &nrow, &ncol, totr, totc, target, &ldx, &igen, iseed, r, &nr, &size, &one, errbuf,
               kCodedErrorLength, ifail);
        if (*ifail != 0) return true;
        const int liwork = std::max(size, 1);
        Workspace<int> iwork(liwork);
        if (!iwork) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        query = 0;
        *ifail = 1;
        G05QDF(&query, &mode, &nrow, &ncol, totr, totc, target, &ldx, &igen, iseed, r, &nr, iwork.get(),
               &liwork, errbuf, kCodedErrorLength, ifail);
        // Only a drawn table is copied: after mode 0 or a failure x is left
        // alone.
        if (*ifail == 0 && mode != 0 && order == Qel_RowMajor)
          qel_int_transpose_copy(nrow, ncol, table.get(), nrow, x, pdx);
        return true;
      });
}
