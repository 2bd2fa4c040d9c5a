// The public side of the robust regression and covariance routines that
// take a caller's functions and write monitoring lines on an output unit.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/qel_units.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/workspace.h"
#include "regression/internal.h"

namespace qel {

// The preconnected unit of the standard output: the monitoring goes there
// when no file is named.
inline constexpr int kStandardOutputUnit = 6;

// No checks beyond the frame's own.
struct NoFurtherChecks {
  bool operator()() const { return true; }
};

// The public side shared by g02hbc, g02hdc, g02hlc and g02hmc: the
// monitoring file attached to a unit, the checks (arrays: the routine's
// own, x first; then the caller's functions, each where the call uses it;
// then the routine's further checks; then n, m and the layout, with m below
// n where m_below_n, else m <= n), the data by columns, the worker
// (worker(unit, ldx, column-major x, wk, errbuf, ifail)), the decoding of
// its failure and the file closed on every path once attached.
//
// The file is attached before anything is checked and closed before the
// worker's failure or the success is reported, so all of it runs inside
// the public frame's call.  When the file does not close, a failure of the
// worker is reported first and the file's failure last.
template <const auto &Rows, class Worker, class Checks = NoFurtherChecks>
void user_robust_frame(const char *name, QelErrorRecord *fail, Qel_StorageOrder order,
                       std::initializer_list<ArrayArgument> functions, int n, int m, const double x[], int pdx,
                       std::initializer_list<ArrayArgument> arrays, std::int64_t wk_size, const char *outfile,
                       Worker &&worker, Checks &&checks = {}, bool m_below_n = false) {
  qel_public_routine<Rows>(name, fail, {}, [&](char *errbuf, int *ifail) {
    qel_prepare_output_units();
    int unit = kStandardOutputUnit;
    const bool attached = outfile != nullptr && outfile[0] != '\0';
    if (attached) {
      QelErrorRecord local{};
      x04acy(outfile, 2, &unit, &local);
      if (local.code != 0) {
        qel_report<QE_NOT_WRITE_FILE>(fail, name, outfile);
        return false;
      }
    }
    const bool ran = [&] {
      if (!qel_arrays_given(fail, name, arrays) || !qel_arrays_given(fail, name, functions) || !checks()) return false;
      if (!qel_check<QE_INT>(n > 1, fail, name, "n", n, "n>1") ||
          !qel_check<QE_INT_2>(m >= 1 && (m_below_n ? m < n : m <= n), fail, name, "m", m, "n", n,
                               m_below_n ? "1 <= m<n" : "1 <= m <= n"))
        return false;
      if (order == Qel_RowMajor) {
        if (!qel_row_stride_given(fail, name, "pdx", pdx, m, "pdx > 0", "pdx>=m")) return false;
      } else if (order != Qel_ColMajor) {
        qel_report<QE_BAD_PARAM>(fail, name, "order");
        return false;
      }
      // Sizes in 64 bits: the workspace refuses what an int cannot address.
      Workspace<double> wk(wk_size);
      Workspace<double> copy(order == Qel_RowMajor ? static_cast<std::int64_t>(n) * m : 0);
      if (!wk || !copy) {
        qel_report<QE_ALLOC_FAIL>(fail, name);
        return false;
      }
      const double *xc = x;
      int ldx = pdx;
      if (order == Qel_RowMajor) {
        qel_transpose_copy(m, n, x, pdx, copy.get(), n);
        xc = copy.get();
        ldx = n;
      }
      worker(&unit, &ldx, xc, wk.get(), errbuf, ifail);
      return true;
    }();
    if (attached) {
      QelCodedError closebuf = {};
      int close_fail = 1;
      X04ADF(&unit, closebuf, kCodedErrorLength, &close_fail);
      if (close_fail != 0) {
        if (ran && *ifail != 0) qel_report_worker_failure<Rows>(fail, name, *ifail, errbuf);
        qel_report<QE_NOT_CLOSE_FILE>(fail, name, outfile);
        return false;
      }
    }
    return ran;
  });
}

}  // namespace qel
