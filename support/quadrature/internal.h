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

namespace qel {

// ---------------------------------------------------------------------------
// By-reference integrands

// The user function of a by-reference routine, as an opaque function
// pointer: only the evaluator knows its real type and calls it.
using QuadUserFunction = void (*)();

// Two-word evaluator: the value of F at *x with the pass-through words.
using QuadEvaluator = double (*)(QuadUserFunction fn, const double *x, void *u1, void *u2);
// Four-word evaluator.
using QuadEvaluator4 = double (*)(QuadUserFunction fn, const double *x, void *u1, void *u2, void *u3, void *u4);

// The integrand type that qel_call_integrand calls.
using QuadRefIntegrand = double (*)(const double *x, void *u1, void *u2);

// The evaluator of D01AJF and D01AMF: calls fn, a QuadRefIntegrand, with
// its three other arguments in order and returns what it returns.
double qel_call_integrand(QuadUserFunction fn, const double *p1, void *p2, void *p3);

// A user function passed as the opaque pointer (cast back by its evaluator).
template <class R, class... A>
QuadUserFunction qel_quad_user_function(R (*fn)(A...)) {
  return reinterpret_cast<QuadUserFunction>(fn);
}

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

// The by-reference infinite-range loop with a four-word evaluator and
// its own list of 200 subintervals: the integral of F over [bound, inf)
// (inf 1), (-inf, bound] (inf -1) or the whole line (inf 2); ier as above.
void qel_quad_semi_infinite(QuadUserFunction F, QuadEvaluator4 ev, const double *bound, const int *inf,
                            const double *epsabs, const double *epsrel, double *result, double *abserr, int *ier,
                            void *u1, void *u2, void *u3, void *u4);

// ---------------------------------------------------------------------------
// By-reference workers with caller workspace: W (LW doubles) and IW (LIW
// ints) hold LIMIT = min(LW/4, LIW) subintervals.  On return (after the
// loop ran) with n subintervals: W(1..n) left ends, W(n+1..2n) right ends,
// W(2n+1..3n) error estimates, W(3n+1..4n) results, sorted by left end,
// the rest of W zero, IW(1) = n.  Failures: 1 limit, 2 round-off, 3 bad
// integrand behaviour, 4 round-off in the extrapolation, 5 divergence,
// 6 invalid LW, LIW or INF.
void D01AJF(QuadUserFunction F, QuadEvaluator ev, const double *a, const double *b, const double *epsabs,
            const double *epsrel, double *result, double *abserr, double *w, const int *lw, int *iw, const int *liw,
            void *u1, void *u2, char *errbuf, int errbuf_len, int *ifail);
void D01AMF(QuadUserFunction F, QuadEvaluator ev, const double *bound, const int *inf, const double *epsabs,
            const double *epsrel, double *result, double *abserr, double *w, const int *lw, int *iw,
            const int *liw, void *u1, void *u2, char *errbuf, int errbuf_len, int *ifail);

// ---------------------------------------------------------------------------
// Two-dimensional quadrature over ya <= y <= yb, phi1(y) <= x <= phi2(y),
// to an absolute accuracy, by Patterson's nested rules of 3 to 255 points
// in both directions.  ans: the estimate; npts: the evaluations of f.
// Failure number: 10 for every inner integral that did not converge with
// 255 points, plus 1 when the outer integral did not.

// By value: the limits phi(y, comm) and the integrand f(x, y, comm).
using QuadLimit = double (*)(double y, void *comm);
using QuadIntegrand2 = double (*)(double x, double y, void *comm);

// Evaluator of the by-reference integrand: the value of F at (*x, *y).
using QuadEvaluator2 = double (*)(QuadUserFunction fn, const double *x, const double *y, void *u1, void *u2);

// By reference: the limits through their two-word evaluators (such as
// qel_call_integrand), the integrand through evf.
void D01DAF(const double *ya, const double *yb, QuadUserFunction phi1, QuadEvaluator ev1, QuadUserFunction phi2,
            QuadEvaluator ev2, QuadUserFunction f, QuadEvaluator2 evf, const double *absacc, double *ans, int *npts,
            void *u1, void *u2, char *errbuf, int errbuf_len, int *ifail);

namespace byval {
void D01DAF(double ya, double yb, QuadLimit phi1, QuadLimit phi2, QuadIntegrand2 f, double absacc, double *ans,
            int *npts, void *comm, int *ifail);
}  // namespace byval

// ---------------------------------------------------------------------------
// Non-adaptive quadrature of a smooth function over [a, b] by the nested
// rules of 21, 43 and 87 points, stopping at the first whose error
// estimate abserr meets max(epsabs, epsrel |result|).  No failure is
// reported: after 87 points the routine returns what it has.
void qel_quad_nonadaptive(QuadUserFunction F, QuadEvaluator4 ev, const double *a, const double *b,
                          const double *epsabs, const double *epsrel, double *result, double *abserr, void *u1,
                          void *u2, void *u3, void *u4);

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
