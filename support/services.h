// What the numerical support offers the other subsystems besides its public
// headers: the inner-product worker and kernel, the quadrature workers with
// the evaluators that reach a by-reference integrand, the comparison of
// doubles and the worker-style sorting and ranking routines, the zero
// finder's workers, and the real transforms' workers.  Other subsystems
// include this header, never a component's own headers.
#pragma once

// The public sorting routines (m01dsc and its kin), which the callers of
// the comparison function and the sorting workers use with them.
#include "support/ranking/qel_sorting.h"

namespace qel {

// ---------------------------------------------------------------------------
// Inner products

// The worker: A, ISIZEA, B, ISIZEB, N, ISTEPA, ISTEPB, C1, C2, D1, D2, SW,
// the 200-character coded record with its length, IFAIL.  Failure 1: a
// step not positive; failure 2: an array shorter than (N-1)*ISTEP+1.
void X03AAF(const double *a, const int *isizea, const double *b, const int *isizeb, const int *n,
            const int *istepa, const int *istepb, const double *c1, const double *c2, double *d1, double *d2,
            const int *sw, char *errbuf, int errbuf_len, int *ifail);

// (d1, d2) := (c1, c2) + sum a[i*stepa] * b[i*stepb] in doubled precision,
// with round-to-nearest in force during the accumulation and the caller's
// setting restored afterwards.  Nothing is checked; n <= 0 gives the
// normalised pair of (c1, c2).  (The by-value form, qel_dot_extended, is
// the support's own.)
void qel_dot_extended_f(const double *a, const double *b, const int *n, const int *stepa, const int *stepb,
                        const double *c1, const double *c2, double *d1, double *d2);

// ---------------------------------------------------------------------------
// Quadrature: by-reference integrands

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

// The by-reference infinite-range loop with a four-word evaluator and
// its own list of 200 subintervals: the integral of F over [bound, inf)
// (inf 1), (-inf, bound] (inf -1) or the whole line (inf 2); ier 0
// success, 1 limit reached, 2 round-off prevents the tolerance, 3
// extremely bad integrand behaviour, 4 round-off in the extrapolation
// table, 5 probably divergent.
void qel_quad_semi_infinite(QuadUserFunction F, QuadEvaluator4 ev, const double *bound, const int *inf,
                            const double *epsabs, const double *epsrel, double *result, double *abserr, int *ier,
                            void *u1, void *u2, void *u3, void *u4);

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

// Non-adaptive quadrature of a smooth function over [a, b] by the nested
// rules of 21, 43 and 87 points, stopping at the first whose error
// estimate abserr meets max(epsabs, epsrel |result|).  No failure is
// reported: after 87 points the routine returns what it has.
void qel_quad_nonadaptive(QuadUserFunction F, QuadEvaluator4 ev, const double *a, const double *b,
                          const double *epsabs, const double *epsrel, double *result, double *abserr, void *u1,
                          void *u2, void *u3, void *u4);

// ---------------------------------------------------------------------------
// Ranking and sorting.  The by-reference workers (namespace qel) take every
// argument by pointer, each character argument followed by its length, and
// end with the 200-character coded error record, its length and IFAIL; the
// by-value workers (namespace qel::byval) take their scalars by value, end
// with IFAIL and then the lengths of their character arguments (not used).
// Arrays point at their element 1; positions M1..M2 are used and nothing
// outside them is read or written.

// Comparison function on doubles for m01dsc: -1 when *a < *b or unordered,
// 0 when equal, +1 otherwise.
int qel_compare_double(const void *a, const void *b);

// Sorting a section into ascending ("A"/"a") or descending ("D"/"d") order.
void M01CAF(double *rv, const int *m1, const int *m2, const char *order, int order_len, char *errbuf,
            int errbuf_len, int *ifail);
void M01CBF(int *iv, const int *m1, const int *m2, const char *order, int order_len, char *errbuf, int errbuf_len,
            int *ifail);

// Stable ranking of a section: irank(i) := rank of element i counted from M1.
void M01DAF(const double *rv, const int *m1, const int *m2, const char *order, int order_len, int *irank,
            char *errbuf, int errbuf_len, int *ifail);
void M01DBF(const int *iv, const int *m1, const int *m2, const char *order, int order_len, int *irank,
            char *errbuf, int errbuf_len, int *ifail);

// Rearranging a section into rank order: element irank(i) receives what
// element i held.  irank is unchanged afterwards.
void M01EAF(double *rv, const int *m1, const int *m2, int *irank, char *errbuf, int errbuf_len, int *ifail);
// ch: strings of ch_len characters (at most 255) stored one after another.
void M01ECF(char *ch, int ch_len, const int *m1, const int *m2, int *irank, char *errbuf, int errbuf_len,
            int *ifail);

namespace byval {

void M01CAF(double *rv, int m1, int m2, const char *order, int *ifail, int order_len = 1);
void M01CBF(int *iv, int m1, int m2, const char *order, int *ifail, int order_len = 1);
void M01DAF(const double *rv, int m1, int m2, const char *order, int *irank, int *ifail, int order_len = 1);
void M01EAF(double *rv, int m1, int m2, int *irank, int *ifail);
// Inverting a permutation of M1..M2 in place.
void M01ZAF(int *iperm, int m1, int m2, int *ifail);

}  // namespace byval

// ---------------------------------------------------------------------------
// The zero finder

// What one step of the zero finder ended with.
enum class ZeroStep {
  kAskAgain,   // ind is 2, 3 or 4: the caller evaluates f at x and calls again
  kSuccess,    // ind = 0, x (and y) hold the result
  kBadInd,     // ind is not one of -1, 1, 2, 3, 4 (ind not changed)
  kBadXtol,    // xtol <= 0 or NaN
  kBadIr,      // ir is not one of 0, 1, 2
  kSameSign,   // f has the same sign at both starting points
  kPole,       // the interval probably holds a pole
  kXtolSmall,  // no further improvement is possible with this xtol
};

// One call of the zero finder's conversation on the caller's state
// (x, y, fx, c[17], ind), with the machine precision and the safe minimum
// of the calling flavour.  The argument failures leave everything as it
// was; every other failure sets ind = 0.
ZeroStep qel_zero_step(double *x, double *y, double fx, double xtol, int ir, double *c, int *ind, double eps,
                       double safe_min);

// By-reference worker: every argument by pointer, the coded error record
// (200 characters) with its length, and IFAIL, which is written only when
// IND becomes 0.  Failures: 1 same sign at the start, 2 invalid IND,
// 3 invalid TOLX or IR, 4 probable pole, 5 TOLX too small.
void C05AZF(double *x, double *y, const double *fx, const double *tolx, const int *ir, double *c, int *ind,
            char *errbuf, int errbuf_len, int *ifail);

namespace byval {

// By-value worker: the same failures through the by-value error exit,
// without message text.
void C05AZF(double *x, double *y, const double *fx, double tolx, int ir, double *c, int *ind, int *ifail);

}  // namespace byval

// ---------------------------------------------------------------------------
// The real transforms

// By-reference workers: the transforms of c06eac and c06ebc with a coded
// error record (errbuf, at least 200 characters) and IFAIL.
void C06EAF(double x[], const int *n, char *errbuf, int errbuf_len, int *ifail);
void C06EBF(double x[], const int *n, char *errbuf, int errbuf_len, int *ifail);

}  // namespace qel
