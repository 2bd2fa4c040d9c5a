// Internal interface of the factor analysis: the maximum-likelihood
// worker (g03cac) with its objective, Hessian and print function, and the
// factor score worker (g03ccc).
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

// The worker of g03cac: matrix letter 'D' (data, correlations), 'S'
// (data, covariances) or 'C' (a given matrix); weight letter 'W' (wt
// weights the rows) or 'U' (wt not read).  rootw holds n doubles of
// scratch, iwk 4 nvar + 2 ints, wk lwk >= qel_mlfa_workspace doubles.  The
// minimiser works on a copy of options (or a local record) and writes back
// only name, nf and iter; optfail receives its report.  Failures, with the
// values they carry: 2 the first negative weight (i, wt[i]); 3 nvar is not
// the number of isx[j] > 0 (nvar, that number); 4 too few weighted
// observations (the sum of the weights, nvar); 5 S not of full rank or
// equal eigenvalues met; 6 a decomposition failed; 7 the minimiser's
// warning that the conditions for a minimum are not all met (all results
// formed); 8 a factorisation or probability failed; 9 no workspace for a
// decomposition or condition estimate.  Any other report of the minimiser
// (the iteration limit, with all results formed, or a failure) is no
// failure of the worker's: the public routine passes it on.
inline constexpr PlainFailure kMlfaFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 4, .code = QE_OBSERV_LT_VAR, .args = args(word(0), "", "nvar", word(1), "nvar")},
    {.ierror = 5, .code = QE_MAT_RANK},
    {.ierror = 6, .code = QE_SVD_NOT_CONV},
    {.ierror = 7, .code = QW_COND_MIN},
    {.ierror = 8, .code = QE_INTERNAL_ERROR},
    {.ierror = 9, .code = QE_ALLOC_FAIL},
};
void qel_mlfa_worker(const char *matrix, const char *weight, int n, int m, const double *x, int tdx, int nvar,
                     const int *isx, int nfac, const double *wt, double *rootw, double *e, double *stat, double *com,
                     double *psi, double *res, double *fl, int tdfl, QelOptimiserOptions *options, double eps,
                     int *iwk, double *wk, std::int64_t lwk, QelErrorRecord *optfail, PlainOutcome<kMlfaFailures> &out);

// The doubles the worker of g03cac takes for p variables and n rows.
std::int64_t qel_mlfa_workspace(char matrix, int n, int p);

// The used columns of x centred (weighted: rows times rootw, means over
// wsum) and each scaled to unit sum of squares into z (n by p, row stride
// p); com receives the sums of squares before scaling and mean the means.
void qel_mlfa_prepare(char weight, int n, int m, const double *x, int tdx, const int *isx, const double *wt,
                      const double *rootw, double wsum, double *z, double *com, double *mean);

// The likelihood criterion sum_{j>k} (theta_j - ln theta_j) - (p - k) of
// the eigenvalues of Psi^-1/2 S Psi^-1/2 and its gradient in psi; the
// Hessian of the criterion (strict lower triangle packed by rows in hesl,
// diagonal in hesd, which holds the gradient on entry); and the print
// function that reports the iteration and the communalities through the
// chapter's print table.  They reach the model through comm->user.
void qel_mlfa_objective(int p, const double psi[], double *f, double g[], QelCallContext *comm);
void qel_mlfa_hessian(int p, const double psi[], double hesl[], double hesd[], QelCallContext *comm);
void qel_mlfa_print(const QelIterationStatus *st, QelCallContext *comm);

// The worker of g03ccc: method letter 'R' (regression) or 'B' (Bartlett),
// rotate letter 'R' (apply r) or 'U'.  wk holds nvar doubles.  Failures,
// with the values they carry: 2 the first eigenvalue not above 1 (j, e[j],
// the bound 1), the columns before it formed; 3 the first uniqueness not
// above 0 (i, psi[i], the bound 0).
inline constexpr PlainFailure kFactorScoresFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_REAL_ARRAY_INPUT, .args = args("e", word(0), word(1), "e", word(0), ">", word(2))},
    {.ierror = 3, .code = QE_REAL_ARRAY_INPUT, .args = args("psi", word(0), word(1), "psi", word(0), ">", word(2))},
};
void qel_factor_scores_worker(const char *method, const char *rotate, int nvar, int nfac, const double *fl, int tdfl,
                              const double *psi, const double *e, const double *r, int tdr, double *fs, int tdfs,
                              double *wk, PlainOutcome<kFactorScoresFailures> &out);

}  // namespace qel
