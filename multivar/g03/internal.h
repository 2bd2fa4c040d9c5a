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

// The worker of g03ccc: method letter 'R' (regression) or 'B' (Bartlett),
// rotate letter 'R' (apply r) or 'U'.  wk holds nvar doubles.  *ifail: 0
// success, 1 bad arguments, 2 an eigenvalue not above 1 or a uniqueness
// not above 0 (the columns before a failing eigenvalue are formed).
void qel_factor_scores_worker(const char *method, const char *rotate, int nvar, int nfac, const double *fl, int tdfl,
                              const double *psi, const double *e, const double *r, int tdr, double *fs, int tdfs,
                              double *wk, int *ifail);

}  // namespace qel
