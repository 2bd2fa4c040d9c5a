// Internal interface of the rotations: the orthomax (g03bac) and
// Procrustes (g03bcc) workers and the orthogonal factor both take from a
// singular value decomposition.
//
// Each worker fails through its outcome, with the rows beside it saying how
// the public routine reports each failure and which values the worker
// gives with it (foundation/plain_worker.h).  Failure 1 is always a bad
// argument, which the public routine's own checks rule out: it is reported
// as an internal error.
#pragma once

#include <cstdint>

#include "foundation/plain_worker.h"
#include "multivar/g03/qel_g03.h"

namespace qel {

// The worker of g03bac: letter 'S' standardises the rows of fl (restored
// at the end), 'U' does not.  wk holds max(1, k(k+5) + 2 nvar - 5) doubles.
// Failures: 2 the singular value decomposition failed; 3 no convergence in
// maxit sweeps (maxit; r and flr still formed); 4 an allocation failure
// inside the decomposition.
inline constexpr PlainFailure kOrthomaxFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_SVD_NOT_CONV},
    {.ierror = 3, .code = QE_ACC_ITER, .args = args("R", word(0))},
    {.ierror = 4, .code = QE_ALLOC_FAIL},
};
void qel_orthomax_worker(const char *letter, double g, int nvar, int k, double *fl, int tdf, double *flr, double *r,
                         int tdr, double acc, int maxit, int *iter, double *wk, PlainOutcome<kOrthomaxFailures> &out);

// The worker of g03bcc: stand letter 'N', 'Z', 'C', 'U', 'S' or 'M', scale
// letter 'S' (least squares) or 'U'.  wk holds max(1, m(m+7)) doubles.
// Failures: 2 a configuration at the origin cannot be normalised, 3 the
// rotated one cannot be scaled, 4 the singular value decomposition failed,
// 5 an allocation failure inside it.
inline constexpr PlainFailure kProcrustesFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NORM_ZERO_PTS},
    {.ierror = 3, .code = QE_LSQ_SCAL_ZERO_PTS},
    {.ierror = 4, .code = QE_SVD_NOT_CONV},
    {.ierror = 5, .code = QE_ALLOC_FAIL},
};
void qel_procrustes_worker(const char *stand, const char *scale, int n, int m, double *x, int tdx, double *y, int tdy,
                           double *yhat, double *r, int tdr, double *alpha, double *rss, double *res, double *wk,
                           PlainOutcome<kProcrustesFailures> &out);

// How the orthogonal factor was formed.
enum class OrthogonalFactor { kFormed, kDecompositionFailed, kNoWorkspace };

// The orthogonal factor r = U V^T (row stride tdr) of the m by m matrix
// c = U S V^T (row stride tdc), which is overwritten by U; pt (row stride
// tdpt >= m) receives V^T, sv the m singular values, e m-1 doubles.
OrthogonalFactor qel_orthogonal_factor(int m, double *c, int tdc, double *pt, int tdpt, double *sv, double *e,
                                       double *r, int tdr);

}  // namespace qel
