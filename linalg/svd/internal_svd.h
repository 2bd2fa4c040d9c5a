// The steps of the implicitly shifted QR iteration on an upper bidiagonal
// matrix held as its diagonal d(1..n) and super-diagonal e(1..n-1) (arrays
// indexed from 0, positions counted from 1).  Rotations are pairs (c, s),
// c >= 0, from qel_rot_gen; a left rotation acts on two rows, a right one
// on two columns, each as (x_p, x_q) := (c x_p + s x_q, c x_q - s x_p).
#ifndef QEL_LINALG_SVD_INTERNAL_SVD_H
#define QEL_LINALG_SVD_INTERNAL_SVD_H

namespace qel {

// Looks for the lowest negligible element of the block ending at row k, in
// the order d(k), e(k-1), d(k-1), ..., e(1), d(1), against the relative
// threshold tol (tol <= 0: the machine precision) and an absolute one.
// force = 1 with split = j for a negligible d(j), force = 0 with split = j
// for a negligible e(j), force = 0 with split = 0 for none.  Nothing is set
// to zero.
void qel_bidiag_split(double tol, int k, const double *d, const double *e, int *force,
                      int *split);

// Removes e(j) of row j, whose diagonal d(j) is negligible, by left
// rotations in the planes (j, m), m = j+1..k; rotation m-1 is recorded in
// c[m-2], s[m-2] when want (for a TopPivot application from j).  d(j) is
// not changed.
void qel_bidiag_chase_row(int j, int k, double *d, double *e, bool want, double *c, double *s);

// Removes e(k-1) of the last column, whose d(k) is negligible, by right
// rotations in the planes (m, k), m = k-1 down to 1, recorded in c[m-1],
// s[m-1] when want (for a BottomPivot application to k).  d(k) is not
// changed.
void qel_bidiag_chase_column(int k, double *d, double *e, bool want, double *c, double *s);

// The first rotation of a sweep on the block l..k from d(l), e(l), d(k-1),
// d(k), e(k-1) (e(k-2) is not used), shifted by the eigenvalue of the
// trailing 2 by 2 block of B B^T nearer to d(k)^2.  kind -1 is the only
// kind; another leaves c and s unset.
void qel_bidiag_shift(int kind, double dl, double el, double dkm1, double dk, double ekm2,
                      double ekm1, double *c, double *s);

// One implicit QR sweep on the block l..k that starts with the right
// rotation (c, s) (kind Qel_Supplied; another kind does nothing).  Left
// rotation j goes to cl[j-1], sl[j-1] when want, right rotation j to
// cr[j-1], sr[j-1] when wantr, j = l..k-1.
void qel_bidiag_sweep(int kind, int l, int k, double *d, double *e, double c, double s, bool want,
                      double *cl, double *sl, bool wantr, double *cr, double *sr);

}  // namespace qel

#endif
