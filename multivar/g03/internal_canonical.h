// Internal interface of the canonical analyses: the workers of the
// canonical variate (g03acc) and canonical correlation (g03adc) analyses,
// and the rank and the table of tests they share.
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

// How the rank of a triangular factor was found: told (whether reduced or
// not), or why not.
enum class TriangleRank { kFound, kDecompositionFailed, kRankZero, kNoWorkspace };

// The numerical rank of the n by n upper triangular R (row stride tdr)
// against the tolerance t.  When cond(R)·t <= 1, *reduced is false and
// *rank is n.  Otherwise R = U S P^T: u (n by n, row stride n) receives U,
// sv the singular values, R is overwritten by P^T with its first *rank rows
// divided by their singular values, and *reduced is true.
TriangleRank qel_triangle_rank(int n, double *r, int tdr, double t, double *u, double *sv, int *rank,
                               bool *reduced);

// How the table of tests of a canonical analysis ended.
enum class CanonicalTests { kFormed, kCorrelationOne, kProbabilityFailed };

// The table of a canonical analysis from the correlations in column 0 of
// the first ncv rows of e: eigenvalue, proportion, chi-square statistic on
// neff effective observations, its degrees of freedom (r1-k+1)(r2-k+1) and
// upper-tail significance.  It stops at a correlation of 1 or more, or at a
// chi-square probability that failed.
CanonicalTests qel_canonical_tests(double *e, int tde, double neff, int ncv, int r1, int r2);

// The worker of g03acc.  weight 'U' (wt not read), 'W' (frequency) or 'V'
// (variance); wk holds at least n nx doubles.  Failures, with the values
// they carry: 2 the first negative weight (i, wt[i]); 3 the first group
// number out of range of an observation of non-zero weight (i, ing[i], ng);
// 4 nx is not the number of isx[j] > 0 (nx, that number); 5 a singular
// value decomposition failed; 6 a canonical correlation of 1 (the results
// formed with one variate); 7 too few groups or observations; 8 rank 0; 9
// a factorisation or probability failed; 10 no workspace.
inline constexpr PlainFailure kCvaFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3,
     .code = QE_INTARR_INT,
     .args = args("ing", word(0), word(1), "ng", word(2), "1 <= ing[i-1] <= ng, i=1,2,...,n")},
    {.ierror = 4, .code = QE_VAR_INCL_INDICATED, .args = args("nx", word(0), "", "isx", word(1))},
    {.ierror = 5, .code = QE_SVD_NOT_CONV},
    {.ierror = 6, .code = QE_CANON_CORR_1},
    {.ierror = 7, .code = QE_GROUPS},
    {.ierror = 8, .code = QE_RANK_ZERO},
    {.ierror = 9, .code = QE_INTERNAL_ERROR},
    {.ierror = 10, .code = QE_ALLOC_FAIL},
};
void qel_cva_worker(const char *weight, int n, int m, const double *x, int tdx, const int *isx, int nx,
                    const int *ing, int ng, const double *wt, int *nig, double *cvm, int tdcvm, double *e, int tde,
                    int *ncv, double *cvx, int tdcvx, double tol, int *irankx, double *wk, std::int64_t iwk,
                    PlainOutcome<kCvaFailures> &out);

// The worker of g03adc: weight 'W' (wt weights the rows) or 'U' (wt not
// read).  *nx and *ny are replaced by the ranks of the two sets; wk holds
// at least n (nx + ny) doubles.  Failures, with the values they carry: 2
// the first negative weight (i, wt[i]); 3 nx is not the number of isz[j] >
// 0 (nx, that number), 4 else ny is not the number of isz[j] < 0 (ny, that
// number); 5 the sum of the weights is below nx + ny + 1 (the sum, nx +
// ny); 6 a singular value decomposition failed; 7 a canonical correlation
// of 1; 8 a set of rank 0; 9 a factorisation or probability failed; 10 no
// workspace.
inline constexpr PlainFailure kCcaFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_VAR_INCL_INDICATED, .args = args("nx", word(0), "x", "isz", word(1))},
    {.ierror = 4, .code = QE_VAR_INCL_INDICATED, .args = args("ny", word(0), "y", "isz", word(1))},
    {.ierror = 5, .code = QE_OBSERV_LT_VAR, .args = args(word(0), "", "nx+ny", word(1), "nx + ny")},
    {.ierror = 6, .code = QE_SVD_NOT_CONV},
    {.ierror = 7, .code = QE_CANON_CORR_1},
    {.ierror = 8, .code = QE_MAT_RANK_ZERO, .args = args("x", "y")},
    {.ierror = 9, .code = QE_INTERNAL_ERROR},
    {.ierror = 10, .code = QE_ALLOC_FAIL},
};
void qel_cca_worker(const char *weight, int n, int m, const double *z, int tdz, const int *isz, int *nx, int *ny,
                    const double *wt, double *e, int tde, int *ncv, double *cvx, int tdcvx, int mxy, double *cvy,
                    int tdcvy, double tol, double *wk, std::int64_t iwk, PlainOutcome<kCcaFailures> &out);

// Canonical correlations of the centred blocks X (n by p, row stride p)
// and Y (n by q, row stride q), p >= q, both destroyed; the coefficients of
// the first ncv pairs, times scale, go to the first ncv columns of A (p
// rows) and B (q rows), the min(p,q) correlations to cc.  t: rank
// tolerance.  Fails through out as the worker of g03adc: 6 a singular value
// decomposition failed, 8 a set has rank 0, 9 a factorisation failed, 10
// no workspace.
void qel_cca_core(int n, int p, int q, double *a, int tda, double *b, int tdb, double *x, double *y, double scale,
                  double t, int *rank_p, int *rank_q, int *ncv, double *cc, PlainOutcome<kCcaFailures> &out);

}  // namespace qel
