// Shared by the public routines that take square matrices in either storage
// order and hand them to column-major workers.
#pragma once

#include <cstdio>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/workspace.h"

namespace qel {

// Checks the stride `pd` (the argument `name`) of the row-major n by n
// matrix a, then copies a into `copy` in column-major order with stride n.
// Reports QE_INT for pd <= 0, QE_INT_2 for pd < n, QE_ALLOC_FAIL when `copy`
// holds no storage, and returns false after a report.
inline bool copy_row_major_square(QelErrorRecord *fail, const char *routine, const char *name, int pd, int n,
                                  const double *a, Workspace<double> &copy) {
  char positive[32], at_least_n[32];
  std::snprintf(positive, sizeof positive, "%s > 0", name);
  std::snprintf(at_least_n, sizeof at_least_n, "%s>=n", name);
  if (!qel_check<QE_INT>(pd > 0, fail, routine, name, pd, static_cast<const char *>(positive))) return false;
  if (!qel_check<QE_INT_2>(pd >= n, fail, routine, name, pd, "n", n, static_cast<const char *>(at_least_n)))
    return false;
  if (!copy) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  qel_transpose_copy(n, n, a, pd, copy.get(), n);
  return true;
}

}  // namespace qel
