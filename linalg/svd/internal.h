// Internal building blocks of the SVD and least-squares family.  First the
// least-squares family: the Golub-Reinsch SVD of a
// bidiagonal matrix, the reduction of a triangular matrix to bidiagonal
// form with stored rotations, the Householder QR with separate scalars
// that the QR-with-SVD routines use, and the solution step.
//
// Rotations here follow their own convention, not that of the plane
// rotations in linalg/auxiliary/internal_plane_rotations.h: a rotation is made from
// a tangent (qel_safe_tangent, qel_tangent_rotation) and a pair (c, s)
// acts on (x, w) as x := c x + s w, w := c w - s x.  A sequence held in
// c(), s() keeps the rotation of the plane (i-1, i) at position i
// (c[i-1]); position 1 is not used.
//
// Members ending in _f take every argument by pointer and use the
// by-reference machine constants; the others take scalars by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "linalg/lu/internal_triangular_condition.h"

namespace qel {

// ---- Argument checks of the least-squares routines.

// The sizes of an m by n matrix with m >= n and row stride tda, in this
// order: n >= 1, m >= n, tda >= n.  True when all pass.
inline bool lsq_shape_given(QelErrorRecord *fail, const char *routine, int m, int n, int tda) {
  return qel_int_at_least(fail, routine, "n", n, 1, "1") && qel_int_at_least_arg(fail, routine, "m", m, "n", n) &&
         qel_int_at_least_arg(fail, routine, "tda", tda, "n", n);
}

// ---- Rotations of the bidiagonal family.

// x/a without overflow or underflow: 0 when x = 0, or |a| >= 1 and
// |x| < |a| sfmin; x/a when |a| > sfmin |x| (sfmin |x| taken as 0 for
// |x| < 1); else rsfmin with the sign of x.
double qel_safe_tangent(double a, double x, double sfmin, double rsfmin);
double qel_safe_tangent_f(const double *a, const double *x, const double *sfmin, const double *rsfmin);
// The rotation with tangent t (rteps = sqrt(eps), rrteps = 1/rteps).
void qel_tangent_rotation(double t, double *c, double *s, double rteps, double rrteps, double rsfmin);
void qel_tangent_rotation_f(const double *t, double *c, double *s, const double *rteps, const double *rrteps,
                            const double *rsfmin);
// (x, w) := (c x + s w, c w - s x) elementwise over n elements.
void qel_rot_apply_pair(int n, double c, double s, double *x, double *w);
void qel_rot_apply_pair_f(const int *n, const double *c, const double *s, double *x, double *w);
// The rotations at positions 2..n applied to x, planes (1,2), (2,3), ...
// in increasing order (fwd) or from (n-1, n) down (bwd).
void qel_rot_seq_vec_fwd(int n, const double *c, const double *s, double *x);
void qel_rot_seq_vec_fwd_f(const int *n, const double *c, const double *s, double *x);
void qel_rot_seq_vec_bwd(int n, const double *c, const double *s, double *x);
void qel_rot_seq_vec_bwd_f(const int *n, const double *c, const double *s, double *x);

// The strided forms behind the above, for rows and columns of a matrix:
// (x, w) := (c x + s w, c w - s x) over n elements with strides incx and
// incw, and the sequence at positions 2..n applied to x with stride incx.
inline void qel_rot_apply_pair_strided(int n, double c, double s, double *x, std::ptrdiff_t incx, double *w,
                                       std::ptrdiff_t incw) {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double xi = x[i * incx];
    const double wi = w[i * incw];
    x[i * incx] = c * xi + s * wi;
    w[i * incw] = c * wi - s * xi;
  }
}
inline void qel_rot_seq_fwd_strided(int n, const double *c, const double *s, double *x, std::ptrdiff_t incx) {
  for (std::ptrdiff_t i = 2; i <= n; ++i) {
    double &lo = x[(i - 2) * incx];
    double &hi = x[(i - 1) * incx];
    const double t = lo;
    lo = c[i - 1] * t + s[i - 1] * hi;
    hi = c[i - 1] * hi - s[i - 1] * t;
  }
}
inline void qel_rot_seq_bwd_strided(int n, const double *c, const double *s, double *x, std::ptrdiff_t incx) {
  for (std::ptrdiff_t i = n; i >= 2; --i) {
    double &lo = x[(i - 2) * incx];
    double &hi = x[(i - 1) * incx];
    const double t = lo;
    lo = c[i - 1] * t + s[i - 1] * hi;
    hi = c[i - 1] * hi - s[i - 1] * t;
  }
}

// ---- By-reference workers (column-major; logical arguments are ints).

// SVD B = U S V^T of the bidiagonal with diagonal D (DIN copied into D
// unless COPYD = 1) and super-diagonal E(2..N); B := U^T B, Y := Y U,
// Z := V^T Z on request.  E and WORK may be the same array; CW, SW hold N
// doubles each.  WORK(1) returns the number of sweeps.  IFAIL: 0, 1 for
// invalid sizes, or the index k where the iteration stopped.
void F02SZY(const int *copyd, const int *n, const double *din, const double *e, double *d, const int *wantb,
            double *b, const int *wanty, double *y, const int *ldy, const int *nry, const int *wantz, double *z,
            const int *ldz, const int *ncz, double *work, double *cw, double *sw, int *ifail);

// Reduces the N by N upper triangle of C (A copied in unless COPY = 1) to
// the bidiagonal (D, E(2..N)) = Q^T R P, keeping the right tangents above
// the super-diagonal and, when WANTQ, the left tangents below the
// diagonal; B := Q^T B when WANTB.  The modes WANTY and WANTZ are not
// provided (IFAIL = 1).
void F01LZV(const int *copy, const int *n, const double *a, const int *lda, double *c, const int *ldc,
            const int *wantb, double *b, const int *wantq, const int *wanty, double *y, const int *ldy,
            const int *nry, const int *wantz, double *z, const int *ldz, const int *ncz, double *d, double *e,
            double *cw, double *sw, int *ifail);

// Whether a by-value step below had the workspace it needs (nothing is
// done without it).
enum class WorkspaceOutcome { kDone, kNoWorkspace };

// Q and P^T of the reduction from the tangents it left in c (which the
// forming clears).  pt may be c itself; q may not.  The by-value forms
// take row-major matrices.
[[nodiscard]] WorkspaceOutcome qel_bidiag_form_q(int n, double *c, int tdc, double *q, int tdq, double *work1,
                                                 double *work2);
void qel_bidiag_form_q_f(const int *n, double *c, const int *ldc, double *q, const int *ldq, double *work1,
                         double *work2);
[[nodiscard]] WorkspaceOutcome qel_bidiag_form_pt(int n, double *c, int tdc, double *pt, int tdpt);
void qel_bidiag_form_pt_f(const int *n, double *c, const int *ldc, double *pt, const int *ldpt);

// Householder QR A = Q R with the scalars zeta_k kept apart (C column-
// major; A copied in unless COPY = 1).  IFAIL 1 for invalid sizes.
void F01QAV(const int *copy, const int *m, const int *n, const double *a, const int *lda, double *c,
            const int *ldc, double *zeta, int *ifail);
// bout := Q^T bin for Q from f01qac / F01QAV (bin and bout may be the
// same).
[[nodiscard]] WorkspaceOutcome qel_householder_apply_qt(int m, int n, const double *a, int tda, const double *zeta,
                                                        const double *bin, double *bout);
void qel_householder_apply_qt_f(const int *m, const int *n, const double *a, const int *lda,
                                const double *zeta, const double *bin, double *bout);

// The numerical rank: the number of leading sv(i) > tol sv(1), tol taken
// as the machine precision unless eps <= tol < 1.
int qel_rank_from_sv(int n, const double *sv, double tol);
int qel_rank_from_sv_f(const int *n, const double *sv, const double *tol);

// The Euclidean norm of x(1..n) as a scaled sum of squares, capped.
double qel_vec_norm2(int n, const double *x);
double qel_vec_norm2_f(const int *n, const double *x);

// QR with optional SVD of R and numerical rank (column-major, coded
// record).  IFAIL 1 for invalid arguments, the iteration's stopping index
// when the SVD does not converge.
void F02WDF(const int *ptina, const int *m, const int *n, double *a, const int *nra, const int *wantb,
            double *b, const double *tol, int *svd, int *irank, double *z, double *sv, const int *wantr,
            double *r, const int *nrr, const int *wantpt, double *pt, const int *nrpt, double *work,
            const int *lwork, char *errbuf, int errbuf_len, int *ifail);

// Least squares min ||b - A x|| by QR, and SVD where R is ill-conditioned.
void F04JGF(const int *m, const int *n, double *a, const int *nra, double *b, const double *tol, int *svd,
            double *sigma, int *irank, double *work, const int *lwork, char *errbuf, int errbuf_len, int *ifail);

// The solution step after the QR (svd = 0: back substitution with R in the
// upper triangle of a) or the SVD (svd = 1: x = V^T(1..irank, .)^T w with
// w(i) = c(i)/sv(i), V^T in the first n rows of a).  x goes into c(1..n),
// *sigma = ||c(irank+1..m)|| / sqrt(m - irank) (0 when m = irank).
// w holds n doubles.  Returns kSolved, or how the guarded back
// substitution ended.  With `blas_norm` the norm of the residual comes from
// dnrm2.
[[nodiscard]] TriSolveOutcome qel_lsq_solve(int m, int n, int svd, int irank, double *c, const double *a, int tda,
                                            const double *sv, double *w, double *sigma, bool blas_norm = false);
[[nodiscard]] TriSolveOutcome qel_lsq_solve_f(const int *m, const int *n, const int *svd, const int *irank, double *c,
                                              const double *a, const int *lda, const double *sv, double *w,
                                              double *sigma);

namespace bidiag {

// A matrix seen through strides: element (i, j), 1-based, at
// p + (i-1)*rs + (j-1)*cs (row-major: rs = td, cs = 1; column-major:
// rs = 1, cs = ld).
struct Mat {
  double *p = nullptr;
  std::ptrdiff_t rs = 1, cs = 1;
  double *at(int i, int j) const { return p + (i - 1) * rs + (j - 1) * cs; }
  double &operator()(int i, int j) const { return *at(i, j); }
};
inline Mat row_major(double *p, int td) { return Mat{p, td, 1}; }
inline Mat col_major(double *p, int ld) { return Mat{p, 1, ld}; }

// The machine constants of one form.
struct Constants {
  double eps, sfmin, rsfmin, rteps, rrteps;
};
Constants by_value();
Constants by_reference();

// The rotation made from the pair (p, q): tangent q/p safely.
void rotation_from(const Constants &k, double p, double q, double *c, double *s);

// The iteration itself on d(1..n) and f(2..n) (f[i-1] for position i).
// Returns the failure index (0 on success); *sweeps the sweeps made.  The
// right rotations are kept in cw, sw (n doubles each), which after the
// sort hold the interchanges.
int svd(const Constants &k, int n, double *d, double *f, bool wantb, double *b, bool wanty, Mat y, int ly,
        bool wantz, Mat z, int ncz, double *cw, double *sw, std::int64_t *sweeps);

// The reduction on c (already holding R); the step's left rotations are
// kept in d and e at positions k+2..n.
void reduce(const Constants &k, int n, Mat c, bool wantb, double *b, bool wantq, double *d, double *e);

// The further matrices that the rotations may reach, in this order: when y
// is wanted, ly >= 1 and tdy >= n; when z is wanted, ncz >= 1 and
// tdz >= ncz.  True when all pass.
inline bool rotated_matrices_given(QelErrorRecord *fail, const char *routine, int n, int wanty, int ly, int tdy,
                                   int wantz, int ncz, int tdz) {
  return (wanty == 0 || (qel_int_at_least(fail, routine, "ly", ly, 1, "1") &&
                         qel_int_at_least_arg(fail, routine, "tdy", tdy, "n", n))) &&
         (wantz == 0 || (qel_int_at_least(fail, routine, "ncz", ncz, 1, "1") &&
                         qel_int_at_least_arg(fail, routine, "tdz", tdz, "ncz", ncz)));
}

}  // namespace bidiag

// ---- The steps of the SVD of an upper triangular matrix (f02syc).
//
// The steps of the implicitly shifted QR iteration on an upper bidiagonal
// matrix held as its diagonal d(1..n) and super-diagonal e(1..n-1) (arrays
// indexed from 0, positions counted from 1).  Rotations are pairs (c, s),
// c >= 0, from qel_rot_gen; a left rotation acts on two rows, a right one
// on two columns, each as (x_p, x_q) := (c x_p + s x_q, c x_q - s x_p).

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
