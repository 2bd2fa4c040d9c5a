// Internal interface of the discriminant analysis: the workers of the
// covariance factors and Box's test (g03dac), the Mahalanobis distances
// (g03dbc) and the allocation to groups (g03dcc).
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

// The discriminant workers.  Covariance factors and Box's test (g03dac):
// weight 'W' (wt weights the rows) or 'U' (wt not read); wk n (nvar+1)
// doubles, iwk ng ints.  logdet holds the groups' weight sums until their
// determinants replace them.  Failures, with the values they carry: 2 the
// first negative weight (i, wt[i]); 3 nvar is not the number of isx[j] > 0
// (nvar, that number); 4 the first group number out of range of an
// observation of non-zero weight (i, ing[i], ng); the first group j with
// 5 a weight sum below 1 (j+1, the sum, 1) or 6 fewer than nvar members
// (j+1, the members, nvar); 7 the pooled factor is singular; 8 the factor
// of a group is singular (j+1); 9 a factorisation or probability failed.
inline constexpr PlainFailure kDiscrimCovarianceFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 4,
     .code = QE_INTARR_INT,
     .args = args("ing", word(0), word(1), "ng", word(2), " 1 <= ing[i-1] <= ng, i=1,2,...,n.")},
    {.ierror = 5, .code = QE_GROUP_OBSERV, .args = args(word(0), word(1), " >= ", word(2))},
    {.ierror = 6, .code = QE_GROUP_VAR, .args = args(word(0), word(1), "nvar", word(2), " >= nvar")},
    {.ierror = 7, .code = QE_VAR_RANK},
    {.ierror = 8, .code = QE_GROUP_VAR_RANK, .args = args(word(0))},
    {.ierror = 9, .code = QE_INTERNAL_ERROR},
};
void qel_discrim_covariance_worker(const char *weight, int n, int m, const double *x, int tdx, const int *isx,
                                   int nvar, const int *ing, int ng, const double *wt, int *nig, double *means,
                                   int tdg, double *logdet, double *r, double *stat, double *df, double *signif,
                                   double *wk, int *iwk, PlainOutcome<kDiscrimCovarianceFailures> &out);

// Squared Mahalanobis distances (g03dbc): equal 'E' or 'U'; mode 'S' or
// 'M'; wk 2 nvar + 2 doubles.  Failures, with the values they carry: 2 nvar
// is not the number of isx[j] > 0 (nvar, that number); a zero on the
// diagonal of 3 the pooled factor (equal 'E') or 4 a group's factor.
inline constexpr PlainFailure kMahalanobisFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2,
     .code = QE_VAR_INCL_COND,
     .args = args("nvar", word(0), "", "isx", word(1), "mode == Qel_SamplePoints")},
    {.ierror = 3, .code = QE_DIAG_0_COND, .args = args("r", "equal == Qel_EqualCovar")},
    {.ierror = 4, .code = QE_DIAG_0_J_COND, .args = args("r", "equal == Qel_NotEqualCovar")},
};
void qel_mahalanobis_worker(const char *equal, const char *mode, int nvar, int ng, const double *means, int tdg,
                            const double *r, int nobs, int m, const int *isx, const double *x, int tdx, double *d,
                            int tdd, double *wk, PlainOutcome<kMahalanobisFailures> &out);

// Allocation to groups (g03dcc): type 'E' or 'P'; equal 'E' or 'U';
// priors 'E', 'P' or 'I'.  Failures, with the values they carry: 2 nvar is
// not the number of isx[j] > 0 (nvar, that number); the first group j with
// too few members, 3 for equal 'E' (j, nig[j]) and 4 for 'U' (j, nig[j],
// nvar); 5 too few members in all (their sum, ng, nvar); 6 the first given
// prior not positive (j, prior[j]); 7 the priors do not sum to 1 (their
// sum); a distance failed on a zero diagonal of 8 the pooled factor or 9 a
// group's factor; 10 an atypicality index failed.
inline constexpr PlainFailure kDiscrimAllocationFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 3,
     .code = QE_INTARR,
     .args = args("nig", word(0), word(1), "nig[i-1] > 0, i=1,2,...,ng when equal = Qel_EqualCovar")},
    {.ierror = 4,
     .code = QE_INTARR_INT,
     .args = args("nig", word(0), word(1), "nvar", word(2),
                  "nig[i-1] > nvar, i=1,2,...,ng when equal = Qel_NotEqualCovar")},
    {.ierror = 5, .code = QE_GROUP_SUM, .args = args(word(0), word(1), word(2))},
    {.ierror = 6,
     .code = QE_REALARR,
     .args = args("prior", word(0), word(1), "prior[j-1] > 0, j=1,2,..ng when priors = Qel_UserPrior")},
    {.ierror = 7, .code = QE_PRIOR_SUM, .args = args(word(0))},
    {.ierror = 8, .code = QE_DIAG_0_COND, .args = args("r", "equal = Qel_EqualCovar")},
    {.ierror = 9, .code = QE_DIAG_0_J_COND, .args = args("r", "equal = Qel_NotEqualCovar")},
    {.ierror = 10, .code = QE_INTERNAL_ERROR},
};
void qel_discrim_allocation_worker(const char *type, const char *equal, const char *priors, int nvar, int ng,
                                   const int *nig, const double *means, int tdg, const double *r,
                                   const double *logdet, int nobs, int m, const int *isx, const double *x, int tdx,
                                   double *prior, double *p, int tdp, int *agroup, int want_atyp, double *atyp,
                                   double *wk, PlainOutcome<kDiscrimAllocationFailures> &out);

}  // namespace qel
