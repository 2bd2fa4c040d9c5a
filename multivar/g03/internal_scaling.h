// Internal interface of the scaling methods: the worker and the pieces of
// the non-metric scaling (g03fcc), and the eigen-decomposition and worker
// of the classical metric scaling (g03fac).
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

// The worker of g03fcc: letter 'T' (STRESS) or 'S' (SSTRESS), either case;
// x (row stride tdx) is replaced by the final configuration; wk holds
// 2 n ndim doubles (the configuration as the minimiser's vector, column by
// column, and its gradient); iwk nd + 4 ints (the information block).
// Failures: 2 no positive dissimilarity; 3 an allocation failed; 4 the
// ranking failed.  optfail receives the minimiser's report, which the
// public routine passes on when the worker itself has not failed (the
// iteration limit, a gradient too small at the start and the like, with
// the results formed).
inline constexpr PlainFailure kNonmetricScalingFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_OR_ZERO_ARRAY, .args = args("d", "d")},
    {.ierror = 3, .code = QE_ALLOC_FAIL},
    {.ierror = 4, .code = QE_INTERNAL_ERROR},
};
void qel_nonmetric_scaling_worker(const char *letter, int n, int ndim, const double *d, double *x, int tdx,
                                  double *stress, double *dfit, double *wk, int *iwk, QelOptimiserOptions *options,
                                  QelErrorRecord *optfail, PlainOutcome<kNonmetricScalingFailures> &out);

// The objective handed to the minimiser: the criterion and its gradient at
// the configuration x, with the rank vector, the information block and dfit
// taken from comm->user[0..2].
void qel_scaling_objective(int nx, const double x[], double *objf, double g[], QelCallContext *comm);

// The criterion at the column-by-column configuration x into *objf, the
// four sections of dfit, and with mode 2 the gradient into g.  info is the
// information block: n, ndim, the number of missing dissimilarities, 1 for
// SSTRESS (0 for STRESS), then the 1-based rank of each pair's
// dissimilarity.  rankwork holds nd ints.
void qel_stress_and_gradient(int mode, int nx, const double *x, double *objf, double *g, const int *info,
                             double *dfit, int *rankwork);

// The n(n-1)/2 distances (squared when `squared`) between the points of the
// column-by-column configuration x (leading dimension n), in pair order.
void qel_interpoint_distances(int n, int ndim, const double *x, double *out, bool squared);

// The non-decreasing sequence nearest to the m values y in least squares
// (pool adjacent violators, unit weights) into fit; y is overwritten and w
// (m doubles) is work.
void qel_isotonic_regression(int m, double *y, double *fit, double eps, double *w);

// Eigenvectors of the symmetric tridiagonal matrix (diagonal dg, off the
// diagonal off) for the m eigenvalues w (ascending within each block, block
// numbers iblock, block ends isplit, 1-based), by inverse iteration from
// start vectors drawn by g05fac, into the row-major n x m z (row stride
// ldz).  work 5n doubles, iwork n ints; ifail (m ints) lists the vectors
// that did not converge and info counts them; a bad argument sets info to
// minus its position and is reported as LAPACK argument errors are.
void F08JKF(int n, const double *dg, const double *off, int m, const double *w, const int *iblock,
            const int *isplit, double *z, int ldz, double *work, int *iwork, int *ifail, int *info);

// Centres the upper-packed symmetric a in place: a_ij - m_i - m_j + g with
// m_i the row means (into rowmean) and g the grand mean.
void qel_double_centre_packed(int n, double *a, double *rowmean, double *g);

// How the eigen-decomposition of the metric scaling ended.
enum class MetricEigen { kFormed, kFailed };

// The eigenvalues ('A' all, 'L' the ndim largest; *m of them, reversed to
// largest first) and the ndim leading eigenvectors (columns of the
// row-major x) of the upper-packed a; kFailed when a step failed.
MetricEigen qel_metric_scaling_eigen(const char *roots, double *a, int n, int ndim, double *eval, int *m, double *dg,
                                     double *off, double *tau, int *iblock, int *isplit, double *x, int tdx,
                                     double *work, int *iwork);

// The worker of g03fac: roots 'A' or 'L', either case; wk n(n+17)/2 - 1
// doubles, iwk 5n ints.  Failures, with the values they carry: 2 the first
// dissimilarity not >= 0 (k, d[k]); 3 all dissimilarities zero; 4 the
// eigenvalues failed; 5 fewer than ndim positive eigenvalues (all results
// formed).
inline constexpr PlainFailure kMetricScalingFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_REALARR, .args = args("d", word(0), word(1), "d[i-1] >= 0.0, i=1,2,...,n*(n-1)/2")},
    {.ierror = 3, .code = QE_NEG_OR_ZERO_ARRAY, .args = args("d", "d")},
    {.ierror = 4, .code = QE_EIGVAL},
    {.ierror = 5, .code = QE_NONZERO_EIGVALS, .args = args("ndim")},
};
void qel_metric_scaling_worker(const char *roots, int n, const double *d, int ndim, double *x, int tdx, double *eval,
                               double *wk, int *iwk, PlainOutcome<kMetricScalingFailures> &out);

}  // namespace qel
