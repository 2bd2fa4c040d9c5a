// Internal interface of the smoothing chapter: its by-value workers.
#pragma once

#include "nonparam/g10/qel_g10.h"

namespace qel {
namespace byval {

// The sorting and merging of g10zac, unweighted (weight 'U') or weighted
// ('W', weights wt).  iwrk holds n integers.  Failures: 1 an argument
// (n <= 0 sets *nord to INT_MAX), 2 a negative weight or no positive one.
int G10ZAF(const char *weight, int n, const double *x, const double *y, const double *wt, int *nord,
           double *xsort, double *ysort, double *wwt, double *rss, int *iwrk, int *ifail, int weight_len);

// The density estimate of g10bac.  usefft 0 bins and transforms the data
// into fft (ns doubles) and keeps what it needs per thread; usefft non-zero
// reuses fft as that call left it, for another window.  Failures: 1 an
// argument, 2 no earlier transform or n, ns, slo or shi changed since it,
// 3 a prime factor of ns above 19; 4 (the estimate returned) the grid does
// not reach three windows beyond the binned data.
int G10BAF(int n, const double *x, double window, double slo, double shi, int ns, double *smooth, double *t,
           int usefft, double *fft, int *ifail);

}  // namespace byval
}  // namespace qel

namespace qel {
namespace spline {

// The banded quantities of the smoothing spline for n points, indexed by
// interior knot j = 2..n-1 (1-based; d by point i = 1..n).  work holds
// 6(n + 2) doubles: the factor, later the central band of the inverse
// (f0, f1, f2), R (r0, r1) and u; the band of B lies in rows 2..n-1 of the
// three columns of c (stride n - 1); d_in holds n doubles, t_in n - 2.
struct SplineBands {
  SplineBands(int n, double *work, double *c_band, double *d_in, double *t_in);
  int n, m;
  double *f0, *f1, *f2, *r0, *r1, *u, *d, *t, *b0, *b1, *b2;
};

// Builds d, t, R and B and returns the mean spacing e and wbar; returns 2
// for a weight not > 0, 3 for x not strictly increasing, else 0.
int setup(const SplineBands &s, const double *x, const double *y, const double *wt, bool weighted, double *e,
          double *wbar);
// p = rho/(1 + rho), q = 1/(1 + rho), each 0 where it underflows in 1 + rho.
void weights_of(double rho, double *p, double *q);
// Solves (pB + qR)u = t, leaves the inverse band in place of the factor and
// writes r_i = factor (Q u)_i d_i; returns the sum of the r_i^2 and the
// trace of B times the inverse in *trace.
double solve(const SplineBands &s, const double *x, double e, double rho, double factor, double *r, double *p,
             double *q, double *trace);
// (Q Sigma Q')_ii for point i (1-based) after solve.
double quadratic_form(const SplineBands &s, const double *x, double e, int i);
void leverages(const SplineBands &s, const double *x, double e, double p, double *h);
void coefficients(const SplineBands &s, const double *x, double e, double q, const double *yhat, double *c);

}  // namespace spline

namespace byval {

// The smoothing spline fit of g10abc: MODE 'P' partial, 'Q' quick refit
// after a partial one, 'F' full with coefficients; WEIGHT 'U' or 'W'.
// Failures: 1 an argument, 2 a weight not > 0, 3 x not strictly increasing.
int G10ABF(const char *mode, const char *weight, int n, const double *x, const double *y, const double *wt,
           double rho, double *yhat, double *c, int ldc, double *rss, double *df, double *res, double *h,
           double *comm, int *ifail, int mode_len, int weight_len);

}  // namespace byval
}  // namespace qel
