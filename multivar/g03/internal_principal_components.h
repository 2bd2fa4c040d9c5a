// Internal interface of the principal component analysis (g03aac) and
// the standardisation of variables (g03zac): their workers.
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

// The worker of g03aac.  Letters: matrix 'C' 'S' 'U' 'V'; scores 'S' 'U' 'Z'
// 'E'; weight 'W' (wt weights the rows) or 'U' (wt not read).  wk: max(1,
// nvar^2 + 5 nvar - 5) doubles.  Failures, with the values they carry: 2 the
// first negative weight (i, wt[i]); 3 nvar is not the number of isx[j] > 0
// (nvar, that number); 4 the sum of the weights less 1 is below nvar (the
// sum, nvar); 5 the first scale of a used variable that is not positive
// (j, s[j], isx[j]); 6 the singular value decomposition failed; 7 all
// eigenvalues are zero; 8 no workspace; 9 a chi-square probability failed.
inline constexpr PlainFailure kPcaFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 4, .code = QE_OBSERV_LT_VAR, .args = args(word(0), "", "nvar", word(1), "nvar")},
    {.ierror = 5, .code = QE_VAR_INCL_STANDARD, .args = args("s", word(0), word(1), "isx", word(0), word(2))},
    {.ierror = 6, .code = QE_SVD_NOT_CONV},
    {.ierror = 7, .code = QE_ZERO_EIGVALS},
    {.ierror = 8, .code = QE_ALLOC_FAIL},
    {.ierror = 9, .code = QE_INTERNAL_ERROR},
};
void qel_pca_worker(const char *matrix, const char *scores, const char *weight, int n, int m, const double *x,
                    int tdx, const int *isx, double *s, const double *wt, int nvar, double *e, int tde, double *p,
                    int tdp, double *v, int tdv, double *wk, PlainOutcome<kPcaFailures> &out);

// The worker of g03zac.  Failures, with the values they carry: 2 nvar is
// not the number of isx[j] != 0 (nvar, that number); 3 the scale of a
// selected variable is not positive, the first such j (j, isx[j], s[j]).
inline constexpr PlainFailure kStandardiseFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 3,
     .code = QE_INTARR_REALARR,
     .args = args("isx", word(0), word(1), "s", word(0), word(2), "if isx[j-1] != 0 then s[j-1] > 0.0, j=1,2,...,m")},
};
void qel_standardise_worker(int n, int m, const double *x, int tdx, int nvar, const int *isx, const double *s,
                            const double *loc, double *z, int tdz, PlainOutcome<kStandardiseFailures> &out);

}  // namespace qel
