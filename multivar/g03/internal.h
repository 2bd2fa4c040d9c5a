// Internal interface of the multivariate methods: the pieces of the
// non-metric scaling; the workers of the principal components,
// standardisation, canonical and discriminant analyses.
#pragma once

#include <cstdint>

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

// The worker of g03bac: letter 'S' standardises the rows of fl (restored
// at the end), 'U' does not.  wk holds max(1, k(k+5) + 2 nvar - 5) doubles.
// *ifail: 0 success, 1 bad arguments, 2 the singular value decomposition
// failed, 3 no convergence in maxit sweeps (r and flr still formed), 4 an
// allocation failure inside the decomposition.
void qel_orthomax_worker(const char *letter, double g, int nvar, int k, double *fl, int tdf, double *flr, double *r,
                         int tdr, double acc, int maxit, int *iter, double *wk, int *ifail);

// The worker of g03bcc: stand letter 'N', 'Z', 'C', 'U', 'S' or 'M', scale
// letter 'S' (least squares) or 'U'.  wk holds max(1, m(m+7)) doubles.
// *ifail: 0 success, 1 bad arguments, 2 a configuration at the origin
// cannot be normalised, 3 the rotated one cannot be scaled, 4 the singular
// value decomposition failed, 5 an allocation failure inside it.
void qel_procrustes_worker(const char *stand, const char *scale, int n, int m, double *x, int tdx, double *y, int tdy,
                           double *yhat, double *r, int tdr, double *alpha, double *rss, double *res, double *wk,
                           int *ifail);

// The orthogonal factor r = U V^T (row stride tdr) of the m by m matrix
// c = U S V^T (row stride tdc), which is overwritten by U; pt (row stride
// tdpt >= m) receives V^T, sv the m singular values, e m-1 doubles.
// Returns 0, or the code of the decomposition's failure.
int qel_orthogonal_factor(int m, double *c, int tdc, double *pt, int tdpt, double *sv, double *e, double *r, int tdr);

// The worker of g03cac: matrix letter 'D' (data, correlations), 'S'
// (data, covariances) or 'C' (a given matrix); weight letter 'W' (wt
// weights the rows) or 'U'.  rootw holds n doubles of scratch, iwk 4 nvar
// + 2 ints, wk lwk >= qel_mlfa_workspace doubles.  The minimiser works on a
// copy of options (or a local record) and writes back only name, nf and
// iter; optfail receives its report.  *ifail: 0 success, 1 bad arguments,
// 2 a negative weight, 3 the isx count or too few (weighted) observations,
// 4 S not of full rank or equal eigenvalues met, 5 a decomposition failed,
// 6 the iteration limit, 7 and 8 the minimiser's warnings (6 to 8 with all
// results formed), 9 another report of the minimiser, 10 a factorisation
// or probability failed, 11 no workspace for a decomposition or condition
// estimate.
void qel_mlfa_worker(const char *matrix, const char *weight, int n, int m, const double *x, int tdx, int nvar,
                     const int *isx, int nfac, const double *wt, double *rootw, double *e, double *stat, double *com,
                     double *psi, double *res, double *fl, int tdfl, QelOptimiserOptions *options, double eps,
                     int *iwk, double *wk, std::int64_t lwk, QelErrorRecord *optfail, int *ifail);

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
// rotate letter 'R' (apply r) or 'U'.  wk holds nvar doubles.  *ifail: 0
// success, 1 bad arguments, 2 an eigenvalue not above 1 or a uniqueness
// not above 0 (the columns before a failing eigenvalue are formed).
void qel_factor_scores_worker(const char *method, const char *rotate, int nvar, int nfac, const double *fl, int tdfl,
                              const double *psi, const double *e, const double *r, int tdr, double *fs, int tdfs,
                              double *wk, int *ifail);
// ---- Principal components, standardisation, canonical analyses,
// ---- discriminant analysis

// Prepares the included columns of x for the analyses: mode 'C'
// (centred, scaled to unit sum of squares; s[j] receives the root of the
// sum of squares), 'S' (centred, divided by s[j]), 'U' or 'V' (centred),
// all over the variables with isx[j] > 0, or 'N' (centred, over those with
// isx[j] < 0).  weight 'W' multiplies each row by rootw[i] and leaves the
// rows of non-positive weight at 0; means are divided by wsum.  Column t of
// z (row stride tdz) is the t-th included variable; mean receives the k
// means.
void qel_mv_centre_columns(char mode, char weight, int n, const double *x, int tdx, int m, const int *isx,
                           const double *wt, double wsum, double *z, int tdz, double *s, double *mean,
                           const double *rootw);

// The number of isx[j] > 0 among the m.
int qel_positive_count(int m, const int *isx);

// rootw[i] := sqrt(wt[i]) for positive weights, 0 for zero ones, and
// *wsum := the sum of the weights; false (at the first) when a weight is
// negative.
bool qel_root_weights(int n, const double *wt, double *rootw, double *wsum);

// Reports QE_NEG_WEIGHT_ELEMENT for the first negative weight; false when
// there is none (or wt is null).
bool qel_report_negative_weight(QelErrorRecord *fail, const char *routine, int n, const double *wt);

// The numerical rank of the n by n upper triangular R (row stride tdr)
// against the tolerance t.  When cond(R)·t <= 1, *reduced is false and
// *rank is n.  Otherwise R = U S P^T: u (n by n, row stride n) receives U,
// sv the singular values, R is overwritten by P^T with its first *rank rows
// divided by their singular values, and *reduced is true.  Returns 0, 1 (the
// decomposition failed), 2 (rank 0) or 3 (no workspace).
int qel_triangle_rank(int n, double *r, int tdr, double t, double *u, double *sv, int *rank, bool *reduced);

// The table of a canonical analysis from the correlations in column 0 of
// the first ncv rows of e: eigenvalue, proportion, chi-square statistic on
// neff effective observations, its degrees of freedom (r1-k+1)(r2-k+1) and
// upper-tail significance.  *status: 0, 1 (a correlation of 1 or more),
// 2 (a chi-square probability failed).
void qel_canonical_tests(double *e, int tde, double neff, int ncv, int r1, int r2, int *status);

// The worker of g03aac.  Letters: matrix 'C' 'S' 'U' 'V'; scores 'S' 'U' 'Z'
// 'E'; weight 'W' or 'U'.  wk: max(1, nvar^2 + 5 nvar - 5) doubles.
// *ifail: 0, 1 arguments, 2 negative weight, 3 isx count or too few
// effective observations, 4 a non-positive scale, 5 SVD failure, 6 all
// eigenvalues zero, 7 no workspace, 8 a chi-square probability failed.
void qel_pca_worker(const char *matrix, const char *scores, const char *weight, int n, int m, const double *x,
                    int tdx, const int *isx, double *s, const double *wt, int nvar, double *e, int tde, double *p,
                    int tdp, double *v, int tdv, double *wk, int *ifail);

// The worker of g03zac.  *ifail: 0, 1 arguments, 2 isx count, 3 a
// non-positive scale of a selected variable.
void qel_standardise_worker(int n, int m, const double *x, int tdx, int nvar, const int *isx, const double *s,
                            const double *loc, double *z, int tdz, int *ifail);

// The worker of g03acc.  weight 'U', 'W' (frequency) or 'V' (variance);
// wk holds at least n nx doubles.  *ifail: 0, 1 arguments, 2 negative
// weight, 3 group number out of range, 4 isx count, 5 SVD failure, 6 a
// canonical correlation of 1, 7 too few groups or observations, 8 rank 0,
// 9 a factorisation or probability failed, 10 no workspace.
void qel_cva_worker(const char *weight, int n, int m, const double *x, int tdx, const int *isx, int nx,
                    const int *ing, int ng, const double *wt, int *nig, double *cvm, int tdcvm, double *e, int tde,
                    int *ncv, double *cvx, int tdcvx, double tol, int *irankx, double *wk, std::int64_t iwk,
                    int *ifail);

// The worker of g03adc.  *nx and *ny are replaced by the ranks of the two
// sets; wk holds at least n (nx + ny) doubles.  *ifail: 0, 1 arguments,
// 2 negative weight, 3 isz counts, 4 too few effective observations, 5 SVD
// failure, 6 a canonical correlation of 1, 7 a set of rank 0, 8 a
// factorisation or probability failed, 9 no workspace.
void qel_cca_worker(const char *weight, int n, int m, const double *z, int tdz, const int *isz, int *nx, int *ny,
                    const double *wt, double *e, int tde, int *ncv, double *cvx, int tdcvx, int mxy, double *cvy,
                    int tdcvy, double tol, double *wk, std::int64_t iwk, int *ifail);

// Canonical correlations of the centred blocks X (n by p, row stride p)
// and Y (n by q, row stride q), p >= q, both destroyed; the coefficients of
// the first ncv pairs, times scale, go to the first ncv columns of A (p
// rows) and B (q rows), the min(p,q) correlations to cc.  t: rank
// tolerance.  *status: 0, 1 an SVD failed, 2 or 3 the larger or smaller
// set has rank 0, 4 a factorisation failed, 5 no workspace.
void qel_cca_core(int n, int p, int q, double *a, int tda, double *b, int tdb, double *x, double *y, double scale,
                  double t, int *rank_p, int *rank_q, int *ncv, double *cc, int *status);

// The discriminant workers.  Covariance factors and Box's test (g03dac):
// weight 'W' or 'U'; wk n (nvar+1) doubles, iwk ng ints.  *ifail: 0, 1
// arguments, 2 negative weight, 3 isx count, group number or group size,
// 4 a singular factor (iwk[0] 0: pooled; 1: group iwk[1]), 5 a
// factorisation or probability failed.
void qel_discrim_covariance_worker(const char *weight, int n, int m, const double *x, int tdx, const int *isx,
                                   int nvar, const int *ing, int ng, const double *wt, int *nig, double *means,
                                   int tdg, double *logdet, double *r, double *stat, double *df, double *signif,
                                   double *wk, int *iwk, int *ifail);

// Squared Mahalanobis distances (g03dbc): equal 'E' or 'U'; mode 'S' or
// 'M'; wk 2 nvar + 2 doubles.  *ifail: 0, 1 arguments, 2 isx count or a
// zero diagonal.
void qel_mahalanobis_worker(const char *equal, const char *mode, int nvar, int ng, const double *means, int tdg,
                            const double *r, int nobs, int m, const int *isx, const double *x, int tdx, double *d,
                            int tdd, double *wk, int *ifail);

// Allocation to groups (g03dcc): type 'E' or 'P'; equal 'E' or 'U';
// priors 'E', 'P' or 'I'.  *ifail: 0, 1 arguments, 2 isx count or group
// sizes, 3 priors, 4 a distance failed, 5 an atypicality index failed.
void qel_discrim_allocation_worker(const char *type, const char *equal, const char *priors, int nvar, int ng,
                                   const int *nig, const double *means, int tdg, const double *r,
                                   const double *logdet, int nobs, int m, const int *isx, const double *x, int tdx,
                                   double *prior, double *p, int tdp, int *agroup, int want_atyp, double *atyp,
                                   double *wk, int *ifail);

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
