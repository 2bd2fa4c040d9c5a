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

}  // namespace qel
