// Internal interface of the state-space routines (the square root Kalman
// filters and the Hessenberg reductions): the reflection pair and the
// condition estimate they share.
#pragma once

#include "foundation/qel_foundation.h"
#include "timeseries/qel_g13.h"

namespace qel {

// Builds P = I - u u'/zeta, u = (zeta, z), that maps (alpha, x) to (beta, 0)
// for the k elements x[i*incx]: alpha := beta, x := z = -x/beta.  zeta = 0
// (P = I, alpha and x unchanged) for k < 1 and for an x whose scale is 0 or
// below tol*|alpha| (the threshold is 0 unless 0 < tol <= 1).
void qel_householder_generate(int k, double *alpha, double *x, int incx, double tol, double *zeta);

// (y1, y) := P (y1, y) for the P of qel_householder_generate given by zeta
// and the k elements z[i*incz]; nothing when zeta is 0.
void qel_householder_apply(int k, const double *z, int incz, double zeta, double *y1, double *y, int incy);

// What the condition estimate met: done, m singular, no workspace, or a
// NaN in the triangle (rcond 0 unless done).
enum class RcondOutcome { kDone, kSingular, kNoWorkspace, kNaN };

// Reciprocal 1-norm condition number of the k by k triangle (UpperTriangular
// or LowerTriangular; the other part taken as zero) of the row-major m, by
// inversion with the complex solver.
RcondOutcome qel_rcond_by_inversion(MatrixShape triangle, int k, const double *m, int stride, double *rcond);

// Whether the triangle that qel_rcond_by_inversion met passes the test
// rcond >= threshold: a NaN in it (NaN data) is not a singular matrix and
// passes, so that it goes on to NaN in the results.  A refused workspace
// is reported as QE_ALLOC_FAIL, a failed test as QE_MAT_SINGULAR naming
// `matrix`; false after either.
bool qel_rcond_passes(RcondOutcome outcome, double rcond, double threshold, QelErrorRecord *fail, const char *routine,
                      const char *matrix);

}  // namespace qel
