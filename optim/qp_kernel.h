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

// Adds a bound (jadd <= n, on the variable at position ifix of kx) or the
// general constraint iadd (jadd = n + iadd) to the factorisation.  *inform
// 1 when the constraint is rejected as dependent, 0 when accepted; left as
// it was for a bound added to an empty set of general constraints.  The
// caller updates the counts.  wrk, cs, sn: n doubles each.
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
