// Internal services of the one-dimensional adaptive quadrature: the
// Gauss-Kronrod rules, the epsilon algorithm, the upkeep of the list of
// subintervals ordered by error, the adaptive loops, and the by-reference
// workers D01AJF and D01AMF.
//
// Every piece exists in two flavours.  The by-value flavour calls a
// QelIntegrand f(x, comm) directly and increments the caller's counter
// after every evaluation; it takes its machine constants from x02ajc and
// x02akc.  The by-reference flavour (names ending in _f) takes its scalars
// by pointer, reaches the integrand through an evaluator with pass-through
// words, counts nothing, and takes its constants from qel_machine_precision
// and qel_safe_range.
//
// Arrays are 0-based in C++; the order list holds the 1-based numbers of
// the subintervals, and subinterval k is element k-1 of the four lists.
#pragma once

#include <cstdint>

#include "support/quadrature/qel_quadrature.h"
#include "support/services.h"

namespace qel {

// The by-reference integrands (QuadUserFunction, the evaluator types,
// qel_call_integrand), the workers D01AJF, D01AMF and D01DAF, the
// infinite-range loop qel_quad_semi_infinite and the non-adaptive rule
// qel_quad_nonadaptive are declared in support/services.h.

// ---------------------------------------------------------------------------
// Gauss-Kronrod rules.  Outputs of one application on [a, b]: R the Kronrod
// estimate, E its error estimate, A the estimate of the integral of |f|,
// D that of |f - mean|.

// 21 points on [a, b].
void qel_quad_kronrod21(QelIntegrand f, double a, double b, double *R, double *E, double *A, double *D, int *count,
                        void *comm);
void qel_quad_kronrod21_f(QuadUserFunction F, QuadEvaluator ev, const double *a, const double *b, double *R,
                          double *E, double *A, double *D, void *u1, void *u2);

// 15 points on the t-interval [a, b] of (0, 1] after mapping an infinite
// range: x = bound + s (1 - t)/t with s = -1 for inf = -1, else 1; for
// inf = 2 the integrand is f(x) + f(-x) (and the caller passes bound = 0).
void qel_quad_kronrod15_infinite(QelIntegrand f, double bound, int inf, double a, double b, double *R, double *E,
                                 double *A, double *D, int *count, void *comm);
void qel_quad_kronrod15_infinite_f2(QuadUserFunction F, QuadEvaluator ev, const double *bound, const int *inf,
                                    const double *a, const double *b, double *R, double *E, double *A, double *D,
                                    void *u1, void *u2);
void qel_quad_kronrod15_infinite_f(QuadUserFunction F, QuadEvaluator4 ev, const double *bound, const int *inf,
                                   const double *a, const double *b, double *R, double *E, double *A, double *D,
                                   void *u1, void *u2, void *u3, void *u4);

// ---------------------------------------------------------------------------
// The list of subintervals ordered by decreasing error estimate.  Called
// after a bisection of subinterval maxerr, which stood at position nrmax
// and now holds one half (the other half is subinterval last); on return
// maxerr is the subinterval at position nrmax and errmax its estimate.
// Only the first part of the list is kept ordered when last > limit/2 + 2.
void qel_quad_order_errors(int limit, int last, int *maxerr, double *errmax, const double *elist, int *iord,
                           int *nrmax);
void qel_quad_order_errors_f(const int *limit, const int *last, int *maxerr, double *errmax, const double *elist,
                             int *iord, int *nrmax);

// ---------------------------------------------------------------------------
// One step of the epsilon algorithm on the table epstab (52 doubles, n in
// use, the newest partial sum last).  res3la: the last three extrapolated
// results; nres: the number of calls (0 at the start).  abserr is oflow
// until the fourth call (or a convergence) and never below 0.5 eps |result|.
inline constexpr int kEpsilonTableSize = 52;
void qel_quad_extrapolate(int *n, double *epstab, double *result, double *abserr, double *res3la, int *nres);
void qel_quad_extrapolate_f(int *n, double *epstab, double *result, double *abserr, double *res3la, int *nres);

// ---------------------------------------------------------------------------
// Adaptive bisection with extrapolation.  alist, blist, elist, rlist: left
// ends, right ends, error estimates and results of `limit` subintervals;
// iord: the order list (limit ints), whose first element holds the number
// of subintervals on return.  ier: 0 success, 1 limit reached, 2 round-off
// prevents the tolerance, 3 extremely bad integrand behaviour, 4 round-off
// in the extrapolation table, 5 probably divergent, 7 (by-value, whole
// line) like 3 with two candidate intervals.  The by-value loops format
// the message of ier 3 and 7 into `message` (512 characters); the
// by-reference loops return the interval(s) in x1 ... x4.  Nothing else
// is written to those.
void qel_quad_adaptive(QelIntegrand f, double a, double b, double epsabs, double epsrel, double *alist,
                       double *blist, double *elist, double *rlist, int limit, int *iord, double *result,
                       double *abserr, int *neval, int *ier, int *count, char *message, void *comm);
void qel_quad_adaptive_infinite(QelIntegrand f, double bound, int inf, double epsabs, double epsrel, double *alist,
                                double *blist, double *elist, double *rlist, int limit, int *iord, double *result,
                                double *abserr, int *neval, int *ier, int *count, char *message, void *comm);
void qel_quad_adaptive_f(QuadUserFunction F, QuadEvaluator ev, const double *a, const double *b,
                         const double *epsabs, const double *epsrel, double *alist, double *blist, double *elist,
                         double *rlist, const int *limit, int *iord, double *result, double *abserr, int *neval,
                         int *ier, double *x1, double *x2, void *u1, void *u2);
void qel_quad_adaptive_infinite_f(QuadUserFunction F, QuadEvaluator ev, const double *bound, const int *inf,
                                  const double *epsabs, const double *epsrel, double *alist, double *blist,
                                  double *elist, double *rlist, const int *limit, int *iord, double *result,
                                  double *abserr, int *neval, int *ier, double *x1, double *x2, double *x3,
                                  double *x4, void *u1, void *u2);

// ---------------------------------------------------------------------------
// Multidimensional adaptive quadrature over a box (the loop of d01wcc) on
// the caller's workspace of lenwrk doubles: a heap of lenwrk/(2 ndim + 4)
// region numbers followed by the region records.  The arguments must have
// passed d01wcc's checks.  result and acc are written at every check of
// the accuracy; minpts receives the evaluations used.
enum class MultidimStatus {
  kSuccess,        // accuracy eps reached with at least minpts evaluations
  kMaxptsReached,  // the next evaluation would exceed maxpts
  kNoRefinement,   // the worst region cannot be refined further
};
MultidimStatus qel_multidim_adaptive(int ndim, QelMultiIntegrand f, const double *a, const double *b, int *minpts,
                                     int maxpts, double eps, double *work, std::int64_t lenwrk, double *result,
                                     double *acc, void *comm);

// True when funcls + npts evaluations exceed maxpts (the sum is formed in
// 64 bits: funcls may lie near INT_MAX).
inline bool qel_multidim_exceeds(int funcls, std::int64_t npts, int maxpts) {
  return static_cast<std::int64_t>(funcls) + npts > maxpts;
}

}  // namespace qel
