// Internal interface of the smoothing chapter: its by-value workers.
#pragma once

#include <cstdint>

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

// What setup found of the data.
enum class SetupOutcome { kReady, kWeightNotPositive, kNotIncreasing };

// Builds d, t, R and B and returns the mean spacing e and wbar; a weight
// not > 0 or x not strictly increasing is returned as such (the checks of
// x come first).
SetupOutcome setup(const SplineBands &s, const double *x, const double *y, const double *wt, bool weighted,
                   double *e, double *wbar);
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
// The fit for rho after setup: yhat = y - d r, res = r/wbar, *rss and *df;
// the coefficients into c unless c is null (the band of B in c is then
// gone); the leverages into h last, each d_i read before h[i] is written,
// so that d and t may lie in h and yhat.
void fit(const SplineBands &s, const double *x, const double *y, double e, double wbar, double rho, double *yhat,
         double *res, double *rss, double *df, double *h, double *c);
// The checks of the data that g10abc and g10acc share, reported under
// routine: weights (when not null) all > 0, then x strictly increasing.
bool data_valid(QelErrorRecord *fail, const char *routine, int n, const double *x, const double *weights);

// The criteria for choosing rho, by kind: -1 ordinary cross-validation,
// 0 generalised cross-validation (both before scaling by wbar^2 and the
// sum of the weights), 1 the sum of the leverages.  r receives the
// residual vector without the factor p (n doubles).
double criterion(int kind, double rho, const SplineBands &s, const double *x, double e, double *r);
// The doubles of the workspace of the choice of rho for n points, in 64
// bits: the factor, R and u of SplineBands and the residual vector.
std::int64_t choice_workspace_size(int n);

}  // namespace spline

// One step of the minimisation of a function on [0, u] by reverse
// communication, from its values at 0.4u and 0.6u: the caller evaluates
// the function at next() and hands the value to step() for as long as
// step() returns true; best() is then the point found and value() the
// function there.  A safeguarded combination of parabolic interpolation
// and sectioning of the bracket, with positions kept relative to the best
// point; tol sets the accuracy in rho, tol (|rho| + 1).
class UnivariateMinStep {
 public:
  UnivariateMinStep(double u, double tol, double f_at_04u, double f_at_06u);
  bool step(double f);
  double next() const { return x_ + s_; }
  double best() const { return x_; }
  double value() const { return done_ ? f_ : fb_; }

 private:
  bool search(double f);
  bool finish_search();
  bool near_upper_end();
  bool check_value(double f);

  enum class Phase { kSearch, kCheckValue, kNearUpperEnd };
  Phase phase_ = Phase::kSearch;
  bool done_ = false;
  double u_, tol_;
  // The best point x and its value fb; the bracket ends a, b (fa at a),
  // the second and third best points w, v with fw, fv, the last step d,
  // the step before e, the trial step s, the upper limit xmax and b0, all
  // relative to x; k says whether the bracket is closed on the right and
  // later keeps the best point; f0 exceeds both starting values; h halves
  // the retreat towards zero; f the value handed back.
  double x_ = 0, fb_ = 0, a_ = 0, fa_ = 0, b_ = 0, w_ = 0, fw_ = 0, v_ = 0, fv_ = 0, d_ = 0, e_ = 0, s_ = 0;
  double xmax_ = 0, b0_ = 0, k_ = 0, f0_ = 0, tolx_ = 0, h_ = 0.5, f_ = 0;
};

namespace byval {

// The smoothing spline fit of g10abc: MODE 'P' partial, 'Q' quick refit
// after a partial one, 'F' full with coefficients; WEIGHT 'U' or 'W'.
// Failures: 1 an argument, 2 a weight not > 0, 3 x not strictly increasing.
int G10ABF(const char *mode, const char *weight, int n, const double *x, const double *y, const double *wt,
           double rho, double *yhat, double *c, int ldc, double *rss, double *df, double *res, double *h,
           double *comm, int *ifail, int mode_len, int weight_len);

// The choice of the smoothing parameter of g10acc in [0, u]: METHOD 'C'
// cross-validation, 'G' generalised cross-validation, 'D' the sum of the
// leverages equal to *crit; WEIGHT 'U' or 'W'.  wk holds
// spline::choice_workspace_size(n) doubles; the d_i are kept in h and Q'y
// in yhat until the final fit at *rho writes them.  *maxcal receives the
// number of evaluations.  Failures: 1 an argument, 2 a weight not > 0,
// 3 x not strictly increasing, 4 the degrees of freedom need rho > u
// (nothing written), and with the fit at the rho returned: 5 tol not
// reached, 6 maxcal evaluations used, 7 the minimum may lie beyond u.
int G10ACF(const char *method, const char *weight, int n, const double *x, const double *y, const double *wt,
           double *yhat, double *c, int ldc, double *rss, double *df, double *res, double *h, double *crit,
           double *rho, double u, double tol, int *maxcal, double *wk, int *ifail, int method_len, int weight_len);

}  // namespace byval
}  // namespace qel
