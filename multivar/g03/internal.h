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

}  // namespace qel
