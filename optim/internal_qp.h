// The working-set kernel of the QP subproblem of the SQP solver: the
// factorisation of the working set and its updates.
//
// Storage (every index 1-based in the comments, every array row-major):
// kx lists the variables, free ones first (nfree of them); Q (nfree by
// nfree, row stride tdQ) has columns (Z Y), Z the first nz = nfree - nactiv;
// T occupies rows 1..nactiv, columns nz+1..nfree of the T array (stride
// tdT) and is reverse-triangular: row i has its diagonal in column
// nz + nactiv - i + 1 and zeros to its left.  The working-set rows of the
// constraint matrix, restricted to the free variables in kx order, times Q
// give (0 T).  R (order n, stride tdR, leading nrank rows significant) is
// the upper triangular factor of the Hessian in the basis (Q, fixed
// variables).  Vectors that follow the basis: ngq gradients (gq, then cq)
// and nres residuals (res, then res0), each n long, stored one after the
// other.  Unless unitq is set, Q is held explicitly; unitq means Q = I.
#pragma once

#include "foundation/qel_foundation.h"
#include "foundation/qel_output.h"
#include "optim/internal.h"
#include "optim/qel_e04.h"

namespace qel {

// The sizes of the working set that its condition estimate uses.
struct QelWsSize {
  double asize;  // size of the largest constraint row
  double dtmax;  // largest |diagonal| of T
  double dtmin;  // smallest |diagonal| of T
};

// The working set as the QP solver and its callers share it.
struct QelWorkingSet {
  int *istate;  // status of every bound and constraint
  int *kactiv;  // general constraints in the working set, in T's row order
  int *kx;      // variables, free ones first
  int nactiv;   // general constraints in the working set
  int nfree;    // free variables
  int nz;       // columns of Z
  int nzr;      // columns of Z not held by artificial constraints
  int unitq;    // Q is the identity
  int nrank;    // significant rows of R
  int tdQ;
  int tdT;
  int tdR;
  double *q;
  double *t;
  double *r;
  QelWsSize size;
};

// True when the debug switches ask for a trace of `level`.
inline bool qel_ws_trace(const int debug[6], int level) {
  return debug != nullptr && debug[5] != 0 && level >= 1 && level <= 5 && debug[level - 1] > 0;
}

// Q or its parts applied to v; modes 1-3 give Z v, Y v, Q v (v ordered,
// result a full n-vector), modes 4-8 Z'v, Y'v, Q'v from a full n-vector
// (5 and 6 also gather the fixed part into v(nfree+1..n)).  wrk: n doubles.
void qel_qp_apply_q(int mode, int n, int nz, int nfree, int tdQ, int unitq, const int kx[], double v[],
                    const double q[], double wrk[]);

// Solves T x = y (mode 1) or T'x = y (other modes) in place; t points at
// T(1, nz+1).
void qel_qp_solve_t(int mode, int tdT, int nactiv, const double t[], double y[]);

// What the factorisation makes of a constraint added to it, each with the
// number that stands for it in the inform of e04ncv: accepted (0),
// rejected as dependent (1), or not tested (a bound added to an empty set
// of general constraints, which leaves the inform alone).
enum class QelWsAdd { kAccepted = 0, kRejected = 1, kNotTested };
inline void qel_ws_add_inform(QelWsAdd answer, int *inform) {
  if (answer != QelWsAdd::kNotTested) *inform = static_cast<int>(answer);
}

// Adds a bound (jadd <= n, on the variable at position ifix of kx) or the
// general constraint iadd (jadd = n + iadd) to the factorisation, and says
// what it made of it.  The caller updates the counts.  wrk, cs, sn: n
// doubles each.
QelWsAdd qel_ws_add(int *unitq, int ifix, int iadd, int jadd, int nactiv, int nz, int nfree, int nrank, int nres,
                    int ngq, int n, int tdA, int tdQ, int tdR, int tdT, int kx[], double condmax, const double a[],
                    double r[], double t[], double res[], double gq[], double q[], double wrk[], double cs[],
                    double sn[], QelErrorRecord *fail, const int debug[6], QelWsSize *size);

// The same with the answer's number in *inform (left alone when not
// tested).
void e04ncv(int *unitq, int *inform, int ifix, int iadd, int jadd, int nactiv, int nz, int nfree, int nrank,
            int nres, int ngq, int n, int tdA, int tdQ, int tdR, int tdT, int kx[], double condmax,
            const double a[], double r[], double t[], double res[], double gq[], double q[], double wrk[],
            double cs[], double sn[], QelErrorRecord *fail, const int debug[6], QelWsSize *size);

// Deletes constraint jdel (> n general, at position kdel of kactiv; 1..n a
// bound, the variable at position nz + kdel of kx; < 0 an artificial
// constraint) and updates the counts.  cs, sn: n doubles each.
void e04nct(int unitq, int n, int *nactiv, int *nfree, int nres, int ngq, int *nz, int *nzr, int tdA, int tdQ,
            int tdR, int tdT, int nrank, int jdel, int kdel, int kactiv[], int kx[], const double a[],
            double res[], double r[], double t[], double gq[], double q[], double cs[], double sn[],
            const int debug[6], QelWsSize *size);

// Exchanges columns k1 < k2 of R and restores its triangle by rotations
// from the left, which are applied to the residual vectors too.
void qel_qp_swap_r_columns(int n, int nres, int nrank, int tdR, int k1, int k2, double r[], double res[],
                           double c[], double s[]);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// The initial working set

// The crash: moves x into its bounds (wx := the moved point, then the
// chosen bounds), keeps the caller's istate at a warm start and at a cold
// start adds the bounds and linear constraints within tolact (relative) of
// wx.  Ax receives the values of the constraints examined; *nartif is 0.
void e04ncu(int cold, int nclin, int nctotl, int *nactiv, int *nartif, int *nfree, int n, int tdA, int istate[],
            int kactiv[], double bigbnd, double tolact, const double a[], double ax[], const double bl[],
            const double bu[], double x[], double wx[], const int debug[6]);

// Brings the variables the crash fixed to the end of kx (Q is the
// identity), exchanging the columns of R when nrank > 0; *nz := *nfree.
void qel_qp_fix_bounds(int *nz, const int *nfree, int nrank, int nres, int n, int tdR, const int istate[],
                       int kx[], double r[], double res[], double c[], double s[]);

// Adds the general constraints kactiv[first..last] (1-based positions) one
// at a time; dependent ones are dropped (istate 0) and the kept ones moved
// to the front of the range.  *nrejtd := the number dropped; *inform: the
// number of the last answer (as e04ncv).
void qel_qp_add_constraints(int *unitq, int *inform, int first, int last, int *nactiv, int *nz, int *nfree,
                            int nrank, int *nrejtd, int nres, int ngq, int n, int tdQ, int tdA, int tdR, int tdT,
                            int istate[], int kactiv[], int kx[], double condmax, const double a[], double r[],
                            double t[], double res[], double gq[], double q[], double wrk[], double cs[], double sn[],
                            QelErrorRecord *fail, const int debug[6], QelWsSize *size);

// The nonlinear constraints that start in the working set of the first QP
// (appended to kactiv, not factorised); *nz := nfree - *nactiv.
void e04ucs(int cold, int n, int nclin, int ncnlin, int nctotl, int *nactiv, int nfree, int *nz, int istate[],
            int kactiv[], double bigbnd, double tolact, const double bl[], const double bu[], const double c[],
            const int debug[6]);

// ---------------------------------------------------------------------------
// Refactorisation of the Hessian factor

// The condition of the quasi-Newton factor R.
struct QelHessCondition {
  double rcndbd;  // bound on the condition of R
  double rfrobn;  // Frobenius norm of R
  double drmax;   // largest |R(k,k)| of the last condition test
  double drmin;   // smallest |R(k,k)| of the last condition test
};

// Householder QR with column interchanges of the m by n row-major a:
// pivot "C..." takes the column of largest current norm, "S..." the one of
// largest initial norm.  perm[i-1] is the column exchanged with column i at
// step i; zeta and the part below the diagonal hold the reflections; wrk
// holds 2n doubles.  *fail -1 for an unknown pivot, m < 0, n < 0 or
// tda < n, else 0.
void qel_qr_col_interchange(const char *pivot, int m, int n, double a[], int tda, double zeta[], int perm[],
                            double wrk[], int *fail);

// Rebuilds R: the block on the null space by a pivoted QR (Q or kx and gq
// permuted to match), the rank-deficient and fixed parts by multiples of
// the identity; cond->rfrobn := the Frobenius norm of the new R.  perm and
// zeta: nz scratch each, wrk 2 nz.
void qel_hess_refactor(int unitq, int n, int nfree, int nz, int tdQ, int tdR, int perm[], int kx[], double gq[],
                       double r[], double q[], double zeta[], double wrk[], QelHessCondition *cond);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// Search direction, ratio test, step and refinement of the QP

// The direction p = Z pq in the first nzr columns of Z (a descent or,
// for a singular reduced Hessian, a non-ascent direction of zero
// curvature); *ctp := c'p with a linear term, *pnorm := ||pq||, Ap := A p.
void e04ncq(int linear, int singular, int unitgz, int unitq, int n, int ncqp, int nfree, int tdA, int tdQ, int tdR,
            int nrank, int numinf, int nzr, const int kx[], double *ctp, double *pnorm, const double a[],
            double ap[], const double res[], double rpq[], double p[], const double gq[], const double cq[],
            const double r[], const double q[], double wrk[], const int debug[6]);

// First pass of the ratio test with the tolerances: *palfa1 the largest
// step keeping every constraint within its tolerance (constraint *jadd1),
// *palfa2 the step at which the first (firstv) or last violated constraint
// becomes satisfied (*jadd2).  reverse: the direction -p.
void e04uch(int firstv, int reverse, double bigalf, double bigbnd, double pnorm, int *jadd1, int *jadd2,
            double *palfa1, double *palfa2, const int istate[], int n, int nctotl, const double anorm[],
            const double ap[], const double ax[], const double bl[], const double bu[], const double featol[],
            const double p[], const double x[], const int debug[6]);

// Second pass: among the constraints the first pass allows, the one of
// largest scaled pivot; *alfa its exact step (capped when negative), *jadd
// (0: none, *alfa = bigalf), *atphit its pivot, *hitlow set for a lower
// bound; *inform 3 for an unbounded step.
void e04ucg(int firstv, int *hitlow, const int istate[], int *inform, int *jadd, int n, int nctotl, int numinf,
            double *alfa, double *palfa, double *atphit, double bigalf, double bigbnd, double pnorm,
            const double anorm[], const double ap[], const double ax[], const double bl[], const double bu[],
            const double featol[], const double p[], const double x[], const int debug[6]);

// x += alfa p and the vectors that follow x (ctx, xnorm, Ax, res, gq); a
// bound hit by a non-negative step is met exactly.
void qel_qp_take_step(int hitcon, int hitlow, int linear, int unitgz, int ncqp, int nrank, int nzr, int n, int tdR,
                      int jadd, int numinf, double alfa, double ctp, double *ctx, double *xnorm, const double ap[],
                      double ax[], const double bl[], const double bu[], double gq[], const double rpq[],
                      const double p[], double res[], const double r[], double x[], double wrk[]);

// Residuals of the bounds and the general constraints (work, n + nclin):
// their 2-norm, the largest and its constraint, the number violated.
void e04ncr(int n, int nclin, const int istate[], double bigbnd, double *cvnorm, double *errmax, int *jmax,
            int *nviol, const double ax[], const double bl[], const double bu[], const double featol[],
            const double x[], double work[], const int debug[6]);

// Puts x back on its working set (fixed variables exactly on their bounds,
// at most five corrections along Y for the general rows) and recomputes
// Ax, xnorm, ctx and res.  *rowerr set when a row stays beyond featol.
void e04nch(int linear, int *rowerr, int unitq, int ncqp, int nactiv, int nfree, int nrank, int nz, int n,
            int nctotl, int tdQ, int tdA, int tdR, int tdT, const int istate[], const int kactiv[], const int kx[],
            int *jmax, double *errmax, double *ctx, double *xnorm, const double a[], double ax[], const double bl[],
            const double bu[], const double cq[], double res[], const double res0[], const double featol[],
            const double r[], const double t[], double x[], const double q[], double p[], double wrk[],
            const int debug[6]);

}  // namespace qel

namespace qel {

// Multipliers of the working set (rlamda: the general constraints in
// kactiv order, then the fixed variables in kx order) and the constraint
// to delete: *jsmlst the most negative scaled multiplier below -dinky
// (-k for artificial constraint k; position *ksmlst), *jtiny the smallest
// within dinky, and in phase 1 (numinf > 0) *jbigst the constraint beyond
// jinf with the largest multiplier relative to its weight wtinf
// (position *kbigst, true multiplier *trulam).
void e04nck(int n, int nactiv, int nfree, int tdA, int tdT, int numinf, int nz, int nzr, const int istate[],
            const int kactiv[], const int kx[], double dinky, int *jsmlst, int *ksmlst, int jinf, int *jtiny,
            int *jbigst, int *kbigst, double *trulam, const double a[], const double anorm[], const double gq[],
            double rlamda[], const double t[], const double wtinf[], const int debug[6]);

}  // namespace qel

namespace qel {

// The QP's iteration line at the print level of `opt` and, at the two most
// detailed levels, the values and states of the constraints, the diagonals
// of the factors and (when `multipliers` is set) the multipliers rlamda;
// with a print function in `opt` the same data go to it through `st`.
// istate_del is the state the deleted constraint jdel had; *warn, set after
// a failed refinement, gives the accuracy warning and is cleared.
void qel_qp_print_iteration(const char *prbtyp, int istate_del, int iter, int jadd, int jdel, int nactiv,
                            int nfree, int n, int ncqp, int nrank, int tdR, int tdT, int nz, int nzr,
                            const int istate[], double alfa, double condrz, double condt, double gfnorm,
                            double gzrnorm, int numinf, double suminf, double ctx, double ssq, const double ax[],
                            const double r[], const double t[], const double x[], double wrk[],
                            const int kactiv[], const int kx[], const double gq[], const double rlamda[],
                            int multipliers, const QelOptimiserOptions *opt, QelCallContext *comm,
                            QelIterationStatus *st, int *warn, QelPrintRecord *rec);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// The active-set QP core

// The 2-norm of x(1..n), formed without overflow (0 for n < 1).
double qel_qp_two_norm(int n, const double *x);

// Positions in the location table of the QP's double work array (each entry
// the 1-based start of its sub-array).  kQpLocKactiv names the start of
// kactiv in the integer work array.
inline constexpr int kQpLocKactiv = 0;  // n ints
inline constexpr int kQpLocAnorm = 1;   // row norms of the general constraints
inline constexpr int kQpLocAp = 2;      // A p
inline constexpr int kQpLocP = 3;       // the direction p
inline constexpr int kQpLocRes = 4;     // res, followed by res0
inline constexpr int kQpLocRes0 = 5;
inline constexpr int kQpLocRpq = 6;     // R times the direction in the Q basis
inline constexpr int kQpLocGq = 7;      // gq, followed by cq
inline constexpr int kQpLocCq = 8;
inline constexpr int kQpLocRlamda = 9;  // multipliers of the working set
inline constexpr int kQpLocT = 10;      // the T array
inline constexpr int kQpLocQ = 11;      // the Q array
inline constexpr int kQpLocWtinf = 12;  // phase-1 weights, nctotl
inline constexpr int kQpLocWrk = 13;    // scratch, nctotl
inline constexpr int kQpLocFeatol = 14; // nctotl

// Row strides of the T and Q arrays.
struct QelQpStrides {
  int tdT;
  int reserved;
  int tdQ;
};

// The gradient of the current phase in the Q basis: in phase 1 (some
// constraint of 1..n+nclin violated beyond featol; those get istate -2 or
// -1) the weighted sum of the violated rows with *numinf and *suminf; in
// phase 2 -R'res (+ cq) with *nzr the numerical rank of the leading
// diagonal of R_Z; for "FP" once feasible, zero.
void qel_qp_set_gradient(const char *prbtyp, int linear, int *singular, int *unitgz, int unitq, int n, int nclin,
                         int nfree, int tdA, int tdQ, int tdR, int nrank, int nz, int *nzr, int istate[],
                         const int kx[], double bigbnd, double tolrank, int *numinf, double *suminf,
                         const double bl[], const double bu[], const double a[], const double res[],
                         const double featol[], double gq[], const double cq[], const double r[], const double x[],
                         const double wtinf[], const double q[], double wrk[]);

// The working set that a QP and the SQP subproblem update, through
// pointers to the caller's counts and lists.
struct QelQpWorkingSetRefs {
  int *unitq;   // Q is the identity
  int *nactiv;  // general constraints in the working set
  int *nfree;   // free variables
  int *nz;      // columns of Z
  int *istate;  // status of every bound and constraint
  int *kactiv;  // general constraints in the working set, in T's row order
  int *kx;      // variables, free ones first
};

// What a QP shares with the solver around it: the merged options, the call
// context and the output, the QP's own error record, the double work array
// with its layout (kQpLoc*), the debug switches, the size record of the
// working set and the final table's flag.
struct QelQpShared {
  QelOptimiserOptions *opt;
  QelCallContext *comm;
  QelPrintRecord *rec;
  QelIterationStatus *st;
  QelErrorRecord *fail;
  double *w;
  const int *loc;
  const QelQpStrides *strides;
  int *qp_debug;
  QelWsSize *size;
  int *active_debug;
  int *alloc_fail;
};

// The problem of the QP core: its type ("FP" a feasible point, else a QP),
// the linear term, the first constraint that may be made elastic (jinf),
// the sizes, the rank of R with the constant part of the sum of squares
// (ssq1), and the bounds, constraint rows and feasibility tolerances.
struct QelQpProblem {
  const char *prbtyp;
  int linear;
  int jinf;
  int ncqp;
  int nctotl;
  int nrank;
  int n;
  int tdA;
  int tdR;
  double ssq1;
  const double *bl;
  const double *bu;
  const double *a;
  const double *featol;
};

// The point the QP moves, the factor R, and what it returns besides its
// end.
struct QelQpState {
  int *iter;
  int *nzr;
  int *numinf;
  double *ctx;
  double *ssq;
  double *suminf;
  double *xnorm;
  double *clamda;
  double *ax;
  double *r;
  double *x;
};

// How the QP ends.
enum class QelQpEnd { kOptimal, kWeakMinimum, kUnbounded, kInfeasible, kIterationLimit, kTinySteps };

// Each end of the QP with the number that stands for it where one is
// given out (the inform of e04ncz, the nqperr of e04ucu and their traces)
// and the end state that the final table reports (Qel_Feasible instead of
// Qel_Optimal for a feasible-point problem "FP").
struct QelQpEndRow {
  QelQpEnd end;
  int inform;
  int end_state;
};
inline constexpr QelQpEndRow kQelQpEnds[] = {
    {QelQpEnd::kOptimal, 0, Qel_Optimal},           {QelQpEnd::kWeakMinimum, 1, Qel_Weakmin},
    {QelQpEnd::kUnbounded, 2, Qel_Unbounded},       {QelQpEnd::kInfeasible, 3, Qel_Infeasible},
    {QelQpEnd::kIterationLimit, 4, Qel_Too_Many_Iter}, {QelQpEnd::kTinySteps, 5, Qel_Cycling},
};

// The row of an end.
inline const QelQpEndRow &qel_qp_end_row(QelQpEnd end) {
  for (const QelQpEndRow &row : kQelQpEnds)
    if (row.end == end) return row;
  return kQelQpEnds[0];
}
// The number of an end.
inline int qel_qp_inform(QelQpEnd end) { return qel_qp_end_row(end).inform; }
// The end state of an end of the QP named prbtyp.
int qel_qp_end_state(QelQpEnd end, const char *prbtyp);

// True when the QP ended at a minimum (strong or weak).
inline bool qel_qp_at_minimum(QelQpEnd end) { return end == QelQpEnd::kOptimal || end == QelQpEnd::kWeakMinimum; }

// The QP core of e04ncz on its records: its end.
QelQpEnd qel_qp_solve(const QelQpProblem &pb, const QelQpWorkingSetRefs &ws, const QelQpState &qs,
                      const QelQpShared &sh);

// The two-phase active-set QP on the factorised working set: phase 1
// minimises the weighted sum of infeasibilities, phase 2 cq'x + ssq.
// *inform: the number of its end (kQelQpEnds: 0 optimal, 1 weak minimum,
// 2 unbounded, 3 infeasible, 4 iteration limit, 5 too many tiny steps).
// *ctx: on entry the value of
// the linear term cq'(Q'x) at the start point (set to 0 when linear is 0),
// on return at the final point.  The work array w is addressed
// through loc (kQpLoc*); clamda receives the multipliers of the working
// set (0 elsewhere) and istate the final states.  *alloc_fail is set to 0
// (the final table needs no workspace).
void e04ncz(const char *prbtyp, int linear, int *unitq, int *inform, int *iter, int jinf, int ncqp, int nctotl,
            int *nactiv, int *nfree, int nrank, int *nz, int *nzr, int n, int tdA, int tdR, int istate[],
            int kactiv[], int kx[], double *ctx, double *ssq, double ssq1, double *suminf, int *numinf,
            double *xnorm, const double bl[], const double bu[], const double a[], double clamda[], double ax[],
            const double featol[], double r[], double x[], double w[], QelOptimiserOptions *opt,
            QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *fail,
            const int loc[15], const QelQpStrides *strides, int qp_debug[6], QelWsSize *size, int active_debug[6],
            int *alloc_fail);

// ---------------------------------------------------------------------------
// Printed output of the SQP solver

// Copies k characters of src into dst and ends dst with a NUL at k.
char *qel_copy_text_n(char *dst, const char *src, int k);

// The merit-function record of the SQP major iteration.
struct QelMeritRecord {
  double rhomax;
  double rhonrm;
  double rhodmp;
  double scale;
  int incrun;
};

// The list of the SQP solver's options.
void qel_sqp_option_list(int n, int nclin, int ncnlin, const QelOptimiserOptions *opt, QelPrintRecord *rec);

// One report of a major iteration (printed, or handed to the print
// function); kt[0], kt[1]: the reduced gradient small, no constraint
// violated.  msg: the five message characters, reset to blanks.  work
// holds nactiv doubles for the diagonal of T.
void qel_sqp_print_iteration(const int kt[2], int convrg, char msg[6], int ldR, int ldT, int n, int nclin,
                             int ncnlin, int nctotl, int nactiv, int linact, int nlnact, int nz, int nfree,
                             int majit0, int majits, int minits, const int istate[], double alfa, int nfun,
                             double condhz, double condh, double condt, double merit, double objf, double gfnorm,
                             double gznorm, double cvnorm, const double ax[], const double c[], const double r[],
                             const double t[], const double violn[], const double x[], double work[],
                             const QelOptimiserOptions *opt, QelCallContext *comm, QelIterationStatus *st,
                             const QelMeritRecord *merit_rec, QelPrintRecord *rec);

// Sets clamda from the working-set multipliers rlamda and the final states
// of every constraint (-2, -1 violated, 0 moved off its bound), then
// prints the exit line and the table of variables and constraints, or hands
// the result to the print function.  np: the SQP problem (1) or a QP
// problem (0).  ax_work: nclin doubles receiving A x for the print
// function (may be null; the table forms each row as it needs it).
// *error_flag is cleared: nothing here can fail.  end_state: the end
// state that the print function is given.
void qel_sqp_final_table_at(int np, const char *name, Qel_PrintLevel print_level, int majits, int iters, int nfree,
                            int tdA, int n, int nclin, int nctotl, int end_state, int infeas, double objf,
                            double bigbnd, int nactiv, int istate[], const int kactiv[], const int kx[],
                            const double a[], const double bl[], const double bu[], const double c[], double clamda[],
                            const double rlamda[], const double featol[], const double x[],
                            const QelOptimiserOptions *opt, QelCallContext *comm, QelPrintRecord *rec,
                            QelIterationStatus *st, int *error_flag, double ax_work[]);

// The same for the end given by its number: the inform of the QP (np 0,
// kQelQpEnds) or the status of the SQP run (np 1, kQelSqpEnds; a user
// stop's negative flag); a number that stands for no end gives
// Qel_EndStateNotSet.
void qel_sqp_final_table(int np, const char *name, Qel_PrintLevel print_level, int majits, int iters, int nfree,
                         int tdA, int n, int nclin, int nctotl, int status, int infeas, double objf, double bigbnd,
                         int nactiv, int istate[], const int kactiv[], const int kx[], const double a[],
                         const double bl[], const double bu[], const double c[], double clamda[],
                         const double rlamda[], const double featol[], const double x[],
                         const QelOptimiserOptions *opt, QelCallContext *comm, QelPrintRecord *rec,
                         QelIterationStatus *st, int *error_flag, double ax_work[]);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// Line search and step bound of the SQP major iteration

// The largest step along (dx, adx, dslk) keeping the bounds, the linear
// constraints and the slacks of the nonlinear constraints within their
// bounds, at least alfmin; *info 1 when nothing limits the step (*alfa =
// alfmax), else 0.  anorm: row norms of the linear constraints.
void e04udt(int *info, int n, int nclin, int ncnlin, double *alfa, double alfmin, double alfmax, double bigbnd,
            double dxnorm, const double anorm[], const double adx[], const double ax[], const double bl[],
            const double bu[], const double dslk[], const double dx[], const double slk[], const double x[],
            const int debug[6]);

// State of one SQP line search between the calls of its step routine; steps
// are held relative to the best step alfbst.  vset, xv, fv and fa serve the
// search with function values only.
struct QelSqpLinesearchState {
  int braktd;  // the far end b has been evaluated
  int crampd;  // alfmax <= tolabs
  int extrap;  // the second-best point lies outside the interval
  int moved;   // a better point than the start has been found
  int wset;    // a second-best point w exists
  int vset;    // a third point v exists
  int nsamea, nsameb;
  double a, b, xtry, factor;
  double xw, fw, gw;
  double xv, fv, fa;
  double tolmax;
};

// How a line search of the major iteration ends, each with the number that
// stands for it in the inform of e04uck, e04ucj and e04ucr and their
// traces; a user stop's number is the user's negative flag.
enum class QelSqpSearchEnd {
  kConditionsMet = 1,
  kConditionsMetAtMax = 2,  // at alfmax
  kBetterPoint = 3,         // a better point, without the termination test met
  kBoundTooSmall = 4,       // alfmax too small
  kIntervalTooSmall = 5,    // the interval fell below alfsml (values only)
  kNoUsefulStep = 6,
  kEvaluationLimit = 7,
  kBadInput = 8,
  kUserStop,
};
inline int qel_sqp_search_inform(QelSqpSearchEnd end, int user_flag) {
  return end == QelSqpSearchEnd::kUserStop ? user_flag : static_cast<int>(end);
}
// True when the search took a step (it met its conditions or found a
// better point).
inline bool qel_sqp_search_moved(QelSqpSearchEnd end) {
  return end == QelSqpSearchEnd::kConditionsMet || end == QelSqpSearchEnd::kConditionsMetAtMax ||
         end == QelSqpSearchEnd::kBetterPoint;
}

// One reverse-communication call of the step routine that uses values and
// derivatives (safeguarded cubic fits): either asks for psi and psi' at
// *alfa or sets *done and *end.
void qel_sqp_search_step(int *first, bool debug, int *done, int *imprvd, QelSqpSearchEnd *end, int maxf, int *numf,
                         double alfmax, double epsaf, double g0, double targtg, double ftry, double gtry,
                         double *tolabs, double tolrel, double toltny, double *alfa, double *alfbst, double *fbest,
                         double *gbest, QelSqpLinesearchState *st);
// The same with its end's number in *inform.
void e04uck(int *first, bool debug, int *done, int *imprvd, int *inform, int maxf, int *numf, double alfmax,
            double epsaf, double g0, double targtg, double ftry, double gtry, double *tolabs, double tolrel,
            double toltny, double *alfa, double *alfbst, double *fbest, double *gbest, QelSqpLinesearchState *st);

// The same with function values only (safeguarded parabolic fits); also
// ends with kIntervalTooSmall.
void qel_sqp_search_step_values(int *first, bool debug, int *done, int *imprvd, QelSqpSearchEnd *end, int maxf,
                                int *numf, double alfmax, double alfsml, double epsaf, double g0, double targtg,
                                double ftry, double *tolabs, double tolrel, double toltny, double *alfa,
                                double *alfbst, double *fbest, QelSqpLinesearchState *st);
// The same with its end's number in *inform.
void e04ucj(int *first, bool debug, int *done, int *imprvd, int *inform, int maxf, int *numf, double alfmax,
            double alfsml, double epsaf, double g0, double targtg, double ftry, double *tolabs, double tolrel,
            double toltny, double *alfa, double *alfbst, double *fbest, QelSqpLinesearchState *st);

// The problem of the SQP line search: the functions and sizes, the start of
// the step (x1, cmul1, slk1 and cs1 = c - slk there) with its directions
// (dx, dlam, dslk), the QP multipliers, the penalty parameters and the
// merit-function record, the figures of the direction (dxnorm, grdalf,
// glf1, qpcurv) and of x (xnorm), the smallest step alfsml, the functions'
// precision epsrf and the tolerance eta, the debug switches and the call
// context.
struct QelSqpSearchProblem {
  int needfd;
  int n;
  int ncnlin;
  int tdcj;
  int tdcju;
  QelConstraintFunction confun;
  QelObjectiveFunction objfun;
  double alfsml;
  double dxnorm;
  double epsrf;
  double eta;
  double grdalf;
  double glf1;
  double qpcurv;
  double xnorm;
  const double *cmul1;
  const double *cs1;
  const double *dx;
  const double *dlam;
  const double *dslk;
  const double *qpmul;
  const double *rho;
  const double *slk1;
  const double *x1;
  const QelMeritRecord *merit;
  const int *debug;
  QelCallContext *comm;
};

// The search's end, counts and steps: its end, the evaluation counts, the
// constraints to evaluate, the step and its bounds.
struct QelSqpSearchSteps {
  QelSqpSearchEnd *end;
  int *nfun;
  int *ngrad;
  int *needc;
  double *alfa;
  double *alfbnd;
  double *alfmax;
};

// The point of the accepted step: the objective and merit values, the
// derivatives along dx, the constraint values and Jacobians, the
// multipliers, the slacks, the gradients and x; c2, cjdx2 and work are
// scratch of the trial points.
struct QelSqpSearchPoint {
  double *gdx;
  double *glf2;
  double *objf;
  double *objalf;
  double *c;
  double *c2;
  double *cjac;
  double *cjacu;
  double *cjdx;
  double *cjdx2;
  double *cmul;
  double *cs2;
  double *grad;
  double *gradu;
  double *slk;
  double *x;
  double *work;
};

// The line search of e04ucr on its records.
void qel_sqp_linesearch(const QelSqpSearchProblem &pb, const QelSqpSearchSteps &sv, const QelSqpSearchPoint &pt);

// The line search of a major iteration on the augmented Lagrangian merit
// function along x = x1 + alfa dx (multipliers cmul1 + alfa dlam for alfa
// <= 1, slacks slk1 + alfa dslk).  needfd: values only (e04ucj), else
// values and derivatives (e04uck).  *inform: the number of the search's
// end (QelSqpSearchEnd), the negative flag a user function left in comm
// for a user stop.  On return x, *objf,
// *objalf, grad, c, cjac, cmul, slk and (with derivatives) *gdx, *glf2 and
// cjdx belong to the accepted step *alfa; cs2 holds c - slk there.  The
// constraint Jacobian goes to cjacu with the constraint function's stride
// n (tdcju must be n); cjac has row stride tdcj.  work: ncnlin doubles.
void e04ucr(int needfd, int *inform, int n, int ncnlin, int tdcj, int tdcju, int *nfun, int *ngrad, int needc[],
            QelConstraintFunction confun, QelObjectiveFunction objfun, double *alfa, double *alfbnd,
            double *alfmax, double alfsml, double dxnorm, double epsrf, double eta, double *gdx, double grdalf,
            double glf1, double *glf2, double *objf, double *objalf, double qpcurv, double xnorm, double c[],
            double c2[], double cjac[], double cjacu[], double cjdx[], double cjdx2[], const double cmul1[],
            double cmul[], const double cs1[], double cs2[], const double dx[], const double dlam[],
            const double dslk[], double grad[], double gradu[], const double qpmul[], const double rho[],
            const double slk1[], double slk[], const double x1[], double x[], double work[],
            const QelMeritRecord *merit, const int debug[6], QelCallContext *comm);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// The QP subproblem of the SQP major iteration

// The starting step of the QP from the working set: the fixed variables on
// their QP bounds (0 for temporarily fixed ones), the working-set rows met
// exactly through T, nothing along Z.  *dxnorm, *gdx := ||dx||, cq'dq; res
// := -R dq, res0 := 0, adx := Aqp dx.  wrk: n doubles.
void e04ucm(int unitq, int ncqp, int nactiv, int nfree, int nz, int n, int nrank, int nctotl, int tdQ, int tdAqp,
            int tdR, int tdT, const int istate[], const int kactiv[], const int kx[], double *dxnorm, double *gdx,
            const double aqp[], double adx[], const double qpbl[], const double qpbu[], double res[],
            double res0[], double dx[], const double cq[], const double r[], const double t[], const double q[],
            double wrk[], const int debug[6]);

// The data of the SQP subproblem at x: the sizes and strides, the major
// iteration's count, the values at x (Ax, c and the Jacobian cjac) with the
// bounds and tolerances, and the arrays the subproblem builds on: the
// combined constraint matrix aqp with its row norms anorm, the factor R,
// the penalty parameters rho and the phase-1 weights wtinf.
struct QelSqpSubproblem {
  int n;
  int nclin;
  int ncnlin;
  int tdcj;
  int tdAqp;
  int tdR;
  const int *majits;
  const double *ax;
  const double *bl;
  const double *bu;
  const double *c;
  const double *cjac;
  const double *featol;
  const double *x;
  double *aqp;
  double *anorm;
  double *r;
  double *rho;
  double *wtinf;
};

// What the SQP subproblem returns: whether the linearised constraints are
// feasible, the QP's end and iterations, the active counts, the step
// with its norms and products, the QP bounds, the multipliers and the
// slacks with their directions.
struct QelSqpSubproblemResult {
  int *feasqp;
  QelQpEnd *qp_end;
  int *minits;
  int *linact;
  int *nlnact;
  int *numinf;
  double *dxnorm;
  double *gdx;
  double *qpcurv;
  double *adx;
  double *clamda;
  double *cmul;
  double *cs;
  double *dlam;
  double *dslk;
  double *dx;
  double *qpbl;
  double *qpbu;
  double *slk;
  double *violn;
};

// The SQP subproblem of e04ucu on its records; merit and the major
// iteration's debug switches besides what the QP shares.
void qel_sqp_subproblem(const QelSqpSubproblem &sp, const QelQpWorkingSetRefs &ws,
                        const QelSqpSubproblemResult &out, const QelQpShared &sh, QelMeritRecord *merit,
                        const int major_debug[6]);

// Sets up and solves the QP subproblem of a major iteration at x: the
// bounds shifted to x (qpbl, qpbu), the phase-1 weights (wtinf, which must
// be the work array's sub-array at loc[kQpLocWtinf]), the Jacobian rows
// appended to aqp with their norms (anorm, the work array's sub-array at
// loc[kQpLocAnorm]), the nonlinear rows of the working set re-added in
// the order of their shifted bounds, at most two QP solves (the second
// from an empty working set when a bound or linear row stays violated),
// then the step dx and its products, the QP multipliers clamda, the slacks
// slk, cs = c - slk, and the directions dlam and dslk of the multipliers
// and slacks.  *feasqp := 0 when the linearised constraints have no
// feasible point.  The option record's print_level, max_iter and
// debug_iter are changed during the call and restored.
void e04ucu(int *feasqp, int *unitq, int *nqperr, const int *majits, int *minits, int n, int nclin, int ncnlin,
            int tdcj, int tdAqp, int tdR, int *linact, int *nlnact, int *nactiv, int *nfree, int *nz, int *numinf,
            int istate[], int kactiv[], int kx[], double *dxnorm, double *gdx, double *qpcurv, double aqp[],
            double adx[], double anorm[], const double ax[], const double bl[], const double bu[], const double c[],
            const double cjac[], double clamda[], double cmul[], double cs[], double dlam[], double dslk[],
            double dx[], double qpbl[], double qpbu[], const double featol[], double r[], double rho[],
            double slk[], double violn[], const double x[], double wtinf[], double w[], QelOptimiserOptions *opt,
            QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *fail,
            const int loc[15], const QelQpStrides *strides, int qp_debug[6], QelWsSize *size,
            QelMeritRecord *merit, int active_debug[6], const int major_debug[6], int *alloc_fail);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// Quasi-Newton update of the SQP solver

// R := the upper triangular factor of R + v w' (R: nrank significant rows
// of n columns, row stride ldR; v of length lenv, w of length lenw), by a
// backward sweep of rotations in the planes (k, lenv) that reduces v to a
// multiple of e(lenv), the rank-one change in row lenv and a forward sweep
// that removes the spike.  With nu > 0 the rotations are applied to the
// first lenv rows of U (nu columns, row stride ldR) as well.  c and s:
// lenv doubles each, destroyed.
void qel_triangular_rank1_update(int n, int nu, int nrank, int ldR, int lenv, int lenw, double r[], double u[],
                                 double v[], const double w[], double c[], double s[]);

// The BFGS update of the factor R (H = R'R in the Q basis) after a step
// alfa along dx: gq1 and gq are the gradients in the Q basis at the start
// and end of the step, hpq = H dx and rpq = R dx (both in the Q basis),
// qpcurv = dx'H dx, glf1 and glf2 the directional derivatives of the
// Lagrangian at the two points.  With nonlinear constraints the change of
// the Lagrangian's gradient is used (cjac1 and cjac the Jacobians at the
// two points, qpmul their multipliers) and, when the curvature is too
// small, the augmented Lagrangian's (omega, from cs1 and cs2, the
// constraint residuals at the two points).  When the curvature cannot be
// made large enough the update is skipped and msg[0] becomes 'M'.  gq1,
// hpq, rpq, omega, wrk1 (n + ncnlin doubles) and wrk2 (n) are overwritten;
// cond->rfrobn follows the update.
void qel_sqp_hessian_update(char msg[6], int unitq, int n, int ncnlin, int nfree, int nz, int tdcj1, int tdcj,
                            int tdQ, int tdR, const int kx[], double alfa, double glf1, double glf2, double qpcurv,
                            const double cjac1[], const double cjac[], const double cjdx1[], const double cjdx[],
                            const double cs1[], const double cs2[], double gq1[], const double gq[], double hpq[],
                            double rpq[], const double qpmul[], double r[], double omega[], const double q[],
                            double wrk1[], double wrk2[], const QelMeritRecord *merit, QelHessCondition *cond);

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// Major iteration of the SQP solver

// Violations at the current point of every bound and constraint (work,
// nctotl doubles): beyond featol for bounds and linear constraints, beyond
// 0 for the nonlinear ones.  *cvnorm their 2-norm, *errmax the largest in
// magnitude (constraint *jmax), *nviol the number beyond featol.
void e04ucw(int n, int nclin, int ncnlin, const int istate[], double bigbnd, double *cvnorm, double *errmax,
            int *jmax, int *nviol, const double ax[], const double bl[], const double bu[], const double c[],
            const double featol[], const double x[], double work[], const int debug[6]);

// The augmented Lagrangian merit function objf - cmul'cs + (scale/2)
// sum rho(i) cs(i)^2 and its directional derivative along the QP step:
// *objalf and *grdalf enter as the objective's and leave as the merit
// function's; after a feasible QP the penalty parameters rho are raised or
// damped so that the derivative is at most -qpcurv/2.  work1 and work2:
// ncnlin doubles each.
void e04ucn(int feasqp, int n, int nclin, int ncnlin, double *objalf, double *grdalf, double qpcurv,
            const int istate[], const double cjdx[], const double cmul[], const double cs[], const double dlam[],
            double rho[], const double violn[], double work1[], double work2[], QelMeritRecord *merit,
            const int debug[6]);

// The locations in the SQP solver's work arrays that the major iteration
// reads besides the QP's (each a 1-based start; see e04ucz).
inline constexpr int kNpLocKx = 0;      // integers: n
inline constexpr int kNpLocPerm = 1;    // integers: nctotl
inline constexpr int kNpLocNeedc = 23;  // integers: ncnlin
inline constexpr int kNpLocAqp = 2;     // the combined constraint matrix
inline constexpr int kNpLocAdx = 3;     // nclin + ncnlin
inline constexpr int kNpLocQpbl = 4;    // nctotl
inline constexpr int kNpLocQpbu = 5;    // nctotl
inline constexpr int kNpLocDx = 6;      // n
inline constexpr int kNpLocGq1 = 7;     // n
inline constexpr int kNpLocWrk1 = 9;    // nctotl
inline constexpr int kNpLocX1 = 10;     // n
inline constexpr int kNpLocWrk2 = 11;   // nctotl
inline constexpr int kNpLocCmul = 12;   // the ncnlin vectors follow
inline constexpr int kNpLocCmul1 = 13;
inline constexpr int kNpLocCjdx1 = 14;
inline constexpr int kNpLocCs1 = 15;
inline constexpr int kNpLocCs2 = 16;
inline constexpr int kNpLocDlam = 17;
inline constexpr int kNpLocDslk = 18;
inline constexpr int kNpLocRho = 19;
inline constexpr int kNpLocSlk = 20;
inline constexpr int kNpLocSlk1 = 21;
inline constexpr int kNpLocVioln = 22;
inline constexpr int kNpLocFwdInt = 24;  // n relative forward intervals
inline constexpr int kNpLocCenInt = 25;  // n relative central intervals
inline constexpr int kNpLocCjac = 26;    // the working Jacobian, ncnlin by n
inline constexpr int kNpLocGrad = 27;    // the working gradient, n

// The problem an SQP run solves and the arrays its major iterations share
// with the driver.  Jacobians and the combined constraint matrix are
// row-major: cjac and cjacu with row stride n, aqp with tdAqp (the caller's
// tda when there are no nonlinear constraints, else n).
struct QelSqpProblem {
  int n, nclin, ncnlin, nctotl;
  int tdAqp;
  QelObjectiveFunction objfun;
  QelConstraintFunction confun;
  double *aqp;           // linear rows, then (ncnlin > 0) the Jacobian rows
  double *ax;            // nclin values A x
  const double *bl, *bu;
  double *c;             // constraint values (the option record's conf)
  double *cjacu;         // the constraint function's Jacobian (conjac)
  double *clamda;        // multipliers (lambda)
  double *gradu;         // the objective function's gradient (the caller's g)
  double *r;             // the Hessian factor (h), row stride n
  double *x;
  int *istate;           // the option record's state
  int *iw;               // integer work array
  double *w;             // double work array
  const int *qp_loc;     // its QP locations (kQpLoc*)
  const int *np_loc;     // and the major iteration's (kNpLoc*)
};

// The run's state that the driver sets up and reads back.
struct QelSqpState {
  int unitq;
  int nactiv, nfree, nz;
  int majits;
  int nfun, ngrad;
  double objf;
  double fdnorm;  // largest forward difference interval
  double xnorm;
};

// How an SQP run ends.  The major iterations end with any but
// kLinearInfeasible and kDerivativeErrors, which end the run before them.
enum class QelSqpEnd {
  kOptimal,              // converged to a point that meets the optimality conditions
  kNotConverged,         // the point test, or a failed line search at an optimal point
  kLinearInfeasible,     // the bounds and linear constraints have no feasible point
  kNonlinearInfeasible,  // the nonlinear constraints appear infeasible
  kIterationLimit,
  kConditionsNotMet,  // the line search failed away from an optimal point
  kDerivativeErrors,  // the check found large errors in the derivatives
  kUserStop,          // a user function set a negative flag
};

// Each end of an SQP run but a user stop with the status number that
// stands for it in the final table and the end state that the table
// reports.  A user stop's status is the user's negative flag, and its end
// state Qel_EndStateNotSet.
struct QelSqpEndRow {
  QelSqpEnd end;
  int status;
  int end_state;
};
inline constexpr QelSqpEndRow kQelSqpEnds[] = {
    {QelSqpEnd::kOptimal, 0, Qel_Optimal},
    {QelSqpEnd::kNotConverged, 1, Qel_Not_Converged},
    {QelSqpEnd::kLinearInfeasible, 2, Qel_Infeasible},
    {QelSqpEnd::kNonlinearInfeasible, 3, Qel_Infeasible},
    {QelSqpEnd::kIterationLimit, 4, Qel_Too_Many_Iter},
    {QelSqpEnd::kConditionsNotMet, 6, Qel_Not_Kuhn_Tucker},
    {QelSqpEnd::kDerivativeErrors, 7, Qel_Deriv_Error},
};

// The end of an SQP run, with the flag of a user stop.
struct QelSqpOutcome {
  QelSqpEnd end;
  int user_flag;  // the negative flag for kUserStop, else 0
};

// The end state that the final table reports for an outcome.
int qel_sqp_end_state(const QelSqpOutcome &outcome);

// The major iterations: from a point that satisfies the bounds and linear
// constraints, with its function values, derivatives and an initial working
// set, to the outcome.  Then the final table.
QelSqpOutcome e04ucz(const QelSqpProblem &pb, QelSqpState *s, QelDiffControl *control, QelOptimiserOptions *opt,
                     QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *qp_fail,
                     const QelQpStrides *strides, int qp_debug[6], QelWsSize *size, QelMeritRecord *merit,
                     QelHessCondition *cond, int active_debug[6], int major_debug[6], int *error_flag);

}  // namespace qel
