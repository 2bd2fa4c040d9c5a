// Internal interface of the multivariate methods: the pieces of the
// non-metric scaling.
#pragma once

#include "multivar/g03/qel_g03.h"

namespace qel {

// The worker of g03fcc: letter 'T' (STRESS) or 'S' (SSTRESS), either case;
// x (row stride tdx) is replaced by the final configuration; wk holds
// 2 n ndim doubles (the configuration as the minimiser's vector, column by
// column, and its gradient); iwk nd + 4 ints (the information block).
// optfail receives the minimiser's report.  *ifail: 0 success, 1 bad
// arguments, 2 no positive dissimilarity, 3 iteration limit, 5 gradient too
// small at the start, 6 another report of the minimiser, 7 allocation
// failure, 8 a failure of the ranking.
void qel_nonmetric_scaling_worker(const char *letter, int n, int ndim, const double *d, double *x, int tdx,
                                  double *stress, double *dfit, double *wk, int *iwk, QelOptimiserOptions *options,
                                  QelErrorRecord *optfail, int *ifail);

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

// ---- Distances, hierarchical clustering, k-means, dendrograms

// The worker of g03eac: update 'U' (add) or 'I' (start from zero), dist
// 'A', 'E' or 'S', scale 'S', 'R', 'G' (given) or 'U' (none), either case.
// *ifail: 0, 1 bad arguments, 2 bad data (no variable, a negative distance,
// a scale not positive, a constant column), 3 the cross-products failed.
void qel_distance_matrix_worker(const char *update, const char *dist, const char *scale, int n, int m,
                                const double *x, int tdx, const int *isx, double *s, double *d, int *ifail);

// The Lance-Williams distance between cluster h and the merge of clusters
// j and i (sizes nj, ni) from A = d(h, j), B = d(h, i), C = d(i, j), by
// method 1 single, 2 complete, 3 group average, 4 centroid, 5 median,
// 6 minimum variance.
double qel_lance_williams(int method, double a, double b, double c, double nj, double ni, double nh);

// The dendrogram order of a merge history (depth-first from object 1);
// iwk holds 2n ints.  *ifail 4 when the history does not place n objects.
void qel_dendrogram_order(int n, const int *merge_low, const int *merge_high, const double *cd, int *dend_order,
                          double *dord, int *iwk, int *ifail);

// The worker of g03ecc, method 1..6; iwk holds 2n ints.  *ifail: 0, 1 bad
// arguments, 2 a negative distance, 3 merge distances not increasing,
// 4 an inconsistent history.
void qel_hierarchical_cluster_worker(int method, int n, double *d, int *merge_low, int *merge_high, double *cd,
                                     int *dend_order, double *dord, int *iwk, int *ifail);

// The worker of g03ehc, orient 'N', 'S', 'E' or 'W'.  *ifail: 0, 1 bad
// arguments, 2 dord[n-1] not the largest, 3 allocation failure.
void qel_dendrogram_text_worker(const char *orient, int n, const double *dord, double dmin, double dstep, int nsym,
                                char ***out, int *ifail);

// The worker of g03ejc.  *ifail: 0, 1 bad arguments, 2 incompatible cd and
// dord, 3 a trivial clustering, 4 ties changed the number of clusters.
void qel_cluster_extraction_worker(int n, const double *cd, const int *dend_order, const double *dord, int *k,
                                   double *dlevel, int *cluster_of, int *ifail);

// The worker of g03efc (Hartigan-Wong); wt null for the unweighted
// variant.  wk holds n + 2k doubles, iwk n + 3k ints.  *ifail: 0, 1 bad
// arguments, 2 bad weights, 3 nvar does not match isx, 4 an empty
// cluster, 5 iteration limit.
void qel_kmeans_worker(int n, int m, const double *x, int tdx, const int *isx, int nvar, int k, double *centres,
                       int tdc, const double *wt, int *cluster_of, int *cluster_size, double *cluster_ss,
                       double *cluster_wt, int maxit, double *wk, int *iwk, int *ifail);

// ---- Metric scaling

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

// The eigenvalues ('A' all, 'L' the ndim largest; *m of them, reversed to
// largest first) and the ndim leading eigenvectors (columns of the
// row-major x) of the upper-packed a.  *status 3 when a step failed.
void qel_metric_scaling_eigen(const char *roots, double *a, int n, int ndim, double *eval, int *m, double *dg,
                              double *off, double *tau, int *iblock, int *isplit, double *x, int tdx, double *work,
                              int *iwork, int *status);

// The worker of g03fac: roots 'A' or 'L', either case; wk n(n+17)/2 - 1
// doubles, iwk 5n ints.  *ifail: 0, 1 bad arguments, 2 a dissimilarity not
// >= 0 or all zero, 3 fewer than ndim positive eigenvalues, 4 the
// eigenvalues failed.
void qel_metric_scaling_worker(const char *roots, int n, const double *d, int ndim, double *x, int tdx, double *eval,
                               double *wk, int *iwk, int *ifail);

}  // namespace qel
