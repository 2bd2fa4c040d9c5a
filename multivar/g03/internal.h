// Internal interface of the multivariate methods: the pieces of the
// non-metric scaling; the workers of the principal components,
// standardisation, canonical and discriminant analyses.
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

// The orthogonal factor r = U V^T (row stride tdr) of the m by m matrix
// c = U S V^T (row stride tdc), which is overwritten by U; pt (row stride
// tdpt >= m) receives V^T, sv the m singular values, e m-1 doubles.
// Returns 0, or the code of the decomposition's failure.
int qel_orthogonal_factor(int m, double *c, int tdc, double *pt, int tdpt, double *sv, double *e, double *r, int tdr);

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

// Whether the rows by cols block a (row stride tda) holds a NaN; and the
// block set to NaN.  An analysis whose every result depends on all of its
// prepared data gives NaN results for NaN data, instead of letting a rank
// or convergence test take a degenerate branch.
bool qel_mv_any_nan(int rows, int cols, const double *a, int tda);
void qel_mv_fill_nan(int rows, int cols, double *a, int tda);

// The number of pairs of n objects, and the position of the pair i > j
// (0-based) in a packed strict lower triangle of them.
inline std::int64_t qel_mv_pair_count(int n) { return static_cast<std::int64_t>(n) * (n - 1) / 2; }
inline std::int64_t qel_mv_pair_index(int i, int j) { return static_cast<std::int64_t>(i) * (i - 1) / 2 + j; }

// rootw[i] := sqrt(wt[i]) for positive weights, 0 for zero ones, and
// *wsum := the sum of the weights.  Returns -1, or the index of the first
// negative or NaN weight, where it stops.
int qel_root_weights(int n, const double *wt, double *rootw, double *wsum);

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
// tolerance.  *status: 0, 1 an SVD failed, 2 or 3 the larger or smaller
// set has rank 0, 4 a factorisation failed, 5 no workspace.
void qel_cca_core(int n, int p, int q, double *a, int tda, double *b, int tdb, double *x, double *y, double scale,
                  double t, int *rank_p, int *rank_q, int *ncv, double *cc, int *status);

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

// ---- Distances, hierarchical clustering, k-means, dendrograms

// The worker of g03eac: update 'U' (add) or 'I' (start from zero), dist
// 'A', 'E' or 'S', scale 'S', 'R', 'G' (given) or 'U' (none), either case.
// Failures, with the values they carry: 2 no isx[j] > 0 (0, isx[0]); 3 the
// first distance of d to add to that is not >= 0 (k, d[k]); 4 the first
// given scale of a used variable that is not positive (j, s[j]); 5 a used
// column is constant (scale 'S' or 'R'); 6 the cross-products failed.
inline constexpr PlainFailure kDistanceFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2,
     .code = QE_INTARR,
     .args = args("isx", word(0), word(1), "isx[i-1] > 0, for at least one i, i=1,2,...,m")},
    {.ierror = 3,
     .code = QE_REALARR,
     .args = args("d", word(0), word(1), "d[i-1] >= 0, i=1,2,...,n*(n-1)/2 when update = Qel_MatUp.")},
    {.ierror = 4,
     .code = QE_REALARR,
     .args = args("s", word(0), word(1), "s[j-1] > 0, j=1,2,...,m when scale = Qel_VarScaleUser and isx[j-1] > 0.")},
    {.ierror = 5, .code = QE_IDEN_ELEM_COND},
    {.ierror = 6, .code = QE_INTERNAL_ERROR},
};
void qel_distance_matrix_worker(const char *update, const char *dist, const char *scale, int n, int m,
                                const double *x, int tdx, const int *isx, double *s, double *d,
                                PlainOutcome<kDistanceFailures> &out);

// The Lance-Williams distance between cluster h and the merge of clusters
// j and i (sizes nj, ni) from A = d(h, j), B = d(h, i), C = d(i, j), by
// method 1 single, 2 complete, 3 group average, 4 centroid, 5 median,
// 6 minimum variance.
double qel_lance_williams(int method, double a, double b, double c, double nj, double ni, double nh);

// The dendrogram order of a merge history (depth-first from object 1);
// iwk holds 2n ints.  False when the history does not place n objects.
bool qel_dendrogram_order(int n, const int *merge_low, const int *merge_high, const double *cd, int *dend_order,
                          double *dord, int *iwk);

// The worker of g03ecc, method 1..6; iwk holds 2n ints.  Failures, with the
// values they carry: 2 the first distance not >= 0 (k, d[k]); 3 the merge
// distances do not increase (all results formed); 4 an inconsistent
// history.
inline constexpr PlainFailure kClusterFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_REALARR, .args = args("d", word(0), word(1), "d[i-1] >= 0, i=1,2,...,n*(n-1)/2")},
    {.ierror = 3, .code = QE_DENDROGRAM},
    {.ierror = 4, .code = QE_INTERNAL_ERROR},
};
void qel_hierarchical_cluster_worker(int method, int n, double *d, int *merge_low, int *merge_high, double *cd,
                                     int *dend_order, double *dord, int *iwk, PlainOutcome<kClusterFailures> &out);

// The worker of g03ehc, orient 'N', 'S', 'E' or 'W'.  Failures, with the
// values they carry: 2 dord[n-1] is not the largest (n, n-1, dord[n-1]);
// 3 an allocation failed.
inline constexpr PlainFailure kDendrogramFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2,
     .code = QE_DENDROGRAM_ARRAY,
     .args = args("n", word(0), "dord", word(1), word(2), "dord[n-1] >= dord[i-1], i=1,2,...,n-1")},
    {.ierror = 3, .code = QE_ALLOC_FAIL},
};
void qel_dendrogram_text_worker(const char *orient, int n, const double *dord, double dmin, double dstep, int nsym,
                                char ***out, PlainOutcome<kDendrogramFailures> &outcome);

// The worker of g03ejc.  Failures, with the values they carry: 2 the first
// merge distance below its predecessor (p, cd[p], p-1, cd[p-1]); 3 cd and
// dord do not match otherwise; a trivial clustering (every object alone,
// or all in one cluster), told by where *dlevel lies after the cut: 4 at or
// above cd[n-2] (*dlevel, n-2, cd[n-2]) or below cd[0] (*dlevel, 0,
// cd[0]), in between 5 when *k is 1 (1), else 6 (*k, n); 7 ties lowered
// the number of clusters (the final *k).  After 4 to 7 all results are
// formed.
inline constexpr PlainFailure kClusterCutFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NOT_INCREASING, .args = args("cd", "cd", word(0), word(1), "cd", word(2), word(3))},
    {.ierror = 3, .code = QE_INCOMP_ARRAYS, .args = args("cd", "dord")},
    {.ierror = 4, .code = QW_REAL_REALARR, .args = args("dlevel", word(0), "cd", word(1), word(2))},
    {.ierror = 5, .code = QW_INT, .args = args("k", word(0))},
    {.ierror = 6, .code = QW_2_INT, .args = args("k", word(0), "n", word(1))},
    {.ierror = 7, .code = QE_CLUSTER, .args = args(word(0))},
};
void qel_cluster_extraction_worker(int n, const double *cd, const int *dend_order, const double *dord, int *k,
                                   double *dlevel, int *cluster_of, PlainOutcome<kClusterCutFailures> &out);

// The worker of g03efc (Hartigan-Wong); wt null for the unweighted
// variant.  wk holds n + 2k doubles, iwk n + 3k ints.  Failures, with the
// values they carry: 2 the first negative weight (i, wt[i]); 3 fewer than
// two positive weights; 4 nvar is not the number of isx[j] > 0 (nvar,
// that number); 5 an empty cluster; 6 the iteration limit (maxit), with
// all results formed.
inline constexpr PlainFailure kKmeansFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_WT_ZERO},
    {.ierror = 4, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 5, .code = QE_CLUSTER_EMPTY},
    {.ierror = 6, .code = QE_TOO_MANY, .args = args(word(0))},
};
void qel_kmeans_worker(int n, int m, const double *x, int tdx, const int *isx, int nvar, int k, double *centres,
                       int tdc, const double *wt, int *cluster_of, int *cluster_size, double *cluster_ss,
                       double *cluster_wt, int maxit, double *wk, int *iwk, PlainOutcome<kKmeansFailures> &out);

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
