// Fortran entry points of the BLAS and LAPACK routines the library calls
// (Debian's libblas and liblapack, linked as -lblas -llapack).
//
// Fortran conventions: every argument by reference; INTEGER is int,
// DOUBLE PRECISION is double, COMPLEX*16 is QelComplex (two doubles, real
// part first); each CHARACTER argument adds a hidden length, passed by
// value as size_t after all the other arguments, in the order of the
// character arguments.  The library's letters are one character long.
#pragma once

#include <cstddef>

#include "foundation/qel_foundation.h"

extern "C" {

// ---------------------------------------------------------------- BLAS 1
double ddot_(const int *n, const double *x, const int *incx, const double *y, const int *incy);
// y := alpha x + y. A negative stride walks its vector from the far end, as Fortran BLAS does.
void daxpy_(const int *n, const double *alpha, const double *x, const int *incx, double *y,
            const int *incy);
void dcopy_(const int *n, const double *x, const int *incx, double *y, const int *incy);
// Scales x in place. As with every BLAS 1 routine here, n <= 0 leaves the data untouched.
void dscal_(const int *n, const double *alpha, double *x, const int *incx);
void dswap_(const int *n, double *x, const int *incx, double *y, const int *incy);
// Applies the plane rotation (c, s) to the element pairs of x and y, overwriting both.
void drot_(const int *n, double *x, const int *incx, double *y, const int *incy, const double *c,
           const double *s);
double dnrm2_(const int *n, const double *x, const int *incx);
double dasum_(const int *n, const double *x, const int *incx);
// The result is a one-based Fortran index, and it is 0 when n < 1, so a C caller subtracts 1
// before indexing.
int idamax_(const int *n, const double *x, const int *incx);
// alpha is passed by address like every Fortran scalar, so a QelComplex can be handed over
// directly.
void zscal_(const int *n, const QelComplex *alpha, QelComplex *x, const int *incx);

// ---------------------------------------------------------------- BLAS 2
void dgemv_(const char *trans, const int *m, const int *n, const double *alpha, const double *a,
            const int *lda, const double *x, const int *incx, const double *beta, double *y,
            const int *incy, std::size_t trans_len);
// Only the uplo triangle of A is read. The other triangle may hold anything.
void dsymv_(const char *uplo, const int *n, const double *alpha, const double *a, const int *lda,
            const double *x, const int *incx, const double *beta, double *y, const int *incy,
            std::size_t uplo_len);
// ap holds one triangle packed column by column, n (n + 1) / 2 elements. For example, n = 3 gives
// 6.
void dspmv_(const char *uplo, const int *n, const double *alpha, const double *ap,
            const double *x, const int *incx, const double *beta, double *y, const int *incy,
            std::size_t uplo_len);
// Overwrites x with op(A) x. diag 'U' means the diagonal is taken as ones and not read.
void dtrmv_(const char *uplo, const char *trans, const char *diag, const int *n, const double *a,
            const int *lda, double *x, const int *incx, std::size_t uplo_len,
            std::size_t trans_len, std::size_t diag_len);
void dtpmv_(const char *uplo, const char *trans, const char *diag, const int *n,
            const double *ap, double *x, const int *incx, std::size_t uplo_len,
            std::size_t trans_len, std::size_t diag_len);
// No singularity test is made, so a zero on a diagonal that is read gives infinities or NaNs, not
// an error.
void dtrsv_(const char *uplo, const char *trans, const char *diag, const int *n, const double *a,
            const int *lda, double *x, const int *incx, std::size_t uplo_len,
            std::size_t trans_len, std::size_t diag_len);
void dtpsv_(const char *uplo, const char *trans, const char *diag, const int *n,
            const double *ap, double *x, const int *incx, std::size_t uplo_len,
            std::size_t trans_len, std::size_t diag_len);
// With no CHARACTER argument, no hidden length follows lda.
void dger_(const int *m, const int *n, const double *alpha, const double *x, const int *incx,
           const double *y, const int *incy, double *a, const int *lda);
void dspr_(const char *uplo, const int *n, const double *alpha, const double *x, const int *incx,
           double *ap, std::size_t uplo_len);
void dspr2_(const char *uplo, const int *n, const double *alpha, const double *x,
            const int *incx, const double *y, const int *incy, double *ap, std::size_t uplo_len);
// Rank-2 update A := alpha x y^T + alpha y x^T + A of the uplo triangle.
void dsyr2_(const char *uplo, const int *n, const double *alpha, const double *x,
            const int *incx, const double *y, const int *incy, double *a, const int *lda,
            std::size_t uplo_len);
void zgemv_(const char *trans, const int *m, const int *n, const QelComplex *alpha,
            const QelComplex *a, const int *lda, const QelComplex *x, const int *incx,
            const QelComplex *beta, QelComplex *y, const int *incy, std::size_t trans_len);
// The complex solve has the same letter layout as dtrsv_, with three hidden lengths in the order
// uplo, trans, diag.
void ztrsv_(const char *uplo, const char *trans, const char *diag, const int *n,
            const QelComplex *a, const int *lda, QelComplex *x, const int *incx,
            std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);

// ---------------------------------------------------------------- BLAS 3
void dgemm_(const char *transa, const char *transb, const int *m, const int *n, const int *k,
            const double *alpha, const double *a, const int *lda, const double *b,
            const int *ldb, const double *beta, double *c, const int *ldc,
            std::size_t transa_len, std::size_t transb_len);
// side says whether the symmetric A stands to the left or the right of B, so it sets whether A is
// m by m or n by n.
void dsymm_(const char *side, const char *uplo, const int *m, const int *n, const double *alpha,
            const double *a, const int *lda, const double *b, const int *ldb,
            const double *beta, double *c, const int *ldc, std::size_t side_len,
            std::size_t uplo_len);
void dsyrk_(const char *uplo, const char *trans, const int *n, const int *k, const double *alpha,
            const double *a, const int *lda, const double *beta, double *c, const int *ldc,
            std::size_t uplo_len, std::size_t trans_len);
// The hidden lengths follow ldc in the order of the letters: uplo first, then trans.
void dsyr2k_(const char *uplo, const char *trans, const int *n, const int *k,
             const double *alpha, const double *a, const int *lda, const double *b,
             const int *ldb, const double *beta, double *c, const int *ldc,
             std::size_t uplo_len, std::size_t trans_len);
void dtrmm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const int *m, const int *n, const double *alpha, const double *a, const int *lda,
            double *b, const int *ldb, std::size_t side_len, std::size_t uplo_len,
            std::size_t transa_len, std::size_t diag_len);
// B is overwritten by the solution X of op(A) X = alpha B or X op(A) = alpha B, depending on side.
void dtrsm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const int *m, const int *n, const double *alpha, const double *a, const int *lda,
            double *b, const int *ldb, std::size_t side_len, std::size_t uplo_len,
            std::size_t transa_len, std::size_t diag_len);

// ------------------------------------- LAPACK: positive-definite matrices
void dpotrf_(const char *uplo, const int *n, double *a, const int *lda, int *info,
             std::size_t uplo_len);
// The unblocked form of dpotrf_. info > 0 reports the order of the first leading minor that is not
// positive definite.
void dpotf2_(const char *uplo, const int *n, double *a, const int *lda, int *info,
             std::size_t uplo_len);
// Expects the Cholesky factor that dpotrf_ leaves in A, and replaces it with the inverse in the
// same triangle.
void dpotri_(const char *uplo, const int *n, double *a, const int *lda, int *info,
             std::size_t uplo_len);
// The packed counterpart of dpotrf_, working on the n (n + 1) / 2 elements of ap.
void dpptrf_(const char *uplo, const int *n, double *ap, int *info, std::size_t uplo_len);
void dpptri_(const char *uplo, const int *n, double *ap, int *info, std::size_t uplo_len);
// Solves with a factor from dpptrf_. nrhs columns of b, each ldb apart, are overwritten.
void dpptrs_(const char *uplo, const int *n, const int *nrhs, const double *ap, double *b,
             const int *ldb, int *info, std::size_t uplo_len);

// ------------------------------------------ LAPACK: triangular matrices
void dtrtri_(const char *uplo, const char *diag, const int *n, double *a, const int *lda,
             int *info, std::size_t uplo_len, std::size_t diag_len);
// The unblocked form of dtrtri_. For both routines, info > 0 names a zero diagonal element, and
// the matrix is then singular.
void dtrti2_(const char *uplo, const char *diag, const int *n, double *a, const int *lda,
             int *info, std::size_t uplo_len, std::size_t diag_len);
void dtptri_(const char *uplo, const char *diag, const int *n, double *ap, int *info,
             std::size_t uplo_len, std::size_t diag_len);
void dtptrs_(const char *uplo, const char *trans, const char *diag, const int *n,
             const int *nrhs, const double *ap, double *b, const int *ldb, int *info,
             std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// Forms U U^T or L^T L from the triangle in A, which is the product dpotri_ needs after a
// triangular inversion.
void dlauum_(const char *uplo, const int *n, double *a, const int *lda, int *info,
             std::size_t uplo_len);
void dlauu2_(const char *uplo, const int *n, double *a, const int *lda, int *info,
             std::size_t uplo_len);

// ------------------------------------ LAPACK: symmetric eigenproblem
void dsytrd_(const char *uplo, const int *n, double *a, const int *lda, double *d, double *e,
             double *tau, double *work, const int *lwork, int *info, std::size_t uplo_len);
// The unblocked form of dsytrd_, so it needs no work array or lwork. d receives n diagonal
// entries, while e and tau receive n - 1 entries each.
void dsytd2_(const char *uplo, const int *n, double *a, const int *lda, double *d, double *e,
             double *tau, int *info, std::size_t uplo_len);
// The packed reduction to tridiagonal form. Its reflectors stay in ap, which is the layout that
// dopmtr_ reads.
void dsptrd_(const char *uplo, const int *n, double *ap, double *d, double *e, double *tau,
             int *info, std::size_t uplo_len);
// Builds the orthogonal Q from the reflectors dsytrd_ left in A and tau. Calling it with lwork =
// -1 only returns the best work size in work[0].
void dorgtr_(const char *uplo, const int *n, double *a, const int *lda, const double *tau,
             double *work, const int *lwork, int *info, std::size_t uplo_len);
void dorgqr_(const int *m, const int *n, const int *k, double *a, const int *lda,
             const double *tau, double *work, const int *lwork, int *info);
// The unblocked form of dorgqr_. Its work needs n elements and takes no size argument.
void dorg2r_(const int *m, const int *n, const int *k, double *a, const int *lda,
             const double *tau, double *work, int *info);
void dorgql_(const int *m, const int *n, const int *k, double *a, const int *lda,
             const double *tau, double *work, const int *lwork, int *info);
// The unblocked form of dorgql_, the QL-ordered counterpart of dorg2r_.
void dorg2l_(const int *m, const int *n, const int *k, double *a, const int *lda,
             const double *tau, double *work, int *info);
// Applies the Q of a packed reduction to C without forming Q. work needs n elements for side 'L'
// and m for side 'R'.
void dopmtr_(const char *side, const char *uplo, const char *trans, const int *m, const int *n,
             const double *ap, const double *tau, double *c, const int *ldc, double *work,
             int *info, std::size_t side_len, std::size_t uplo_len, std::size_t trans_len);
// compz 'N' computes eigenvalues only, 'V' updates a given z, and 'I' starts z from the identity.
// work is not referenced for 'N'.
void dsteqr_(const char *compz, const int *n, double *d, double *e, double *z, const int *ldz,
             double *work, int *info, std::size_t compz_len);
// Computes eigenvalues only, without square roots. e is destroyed.
void dsterf_(const int *n, double *d, double *e, int *info);
// range picks all ('A'), an interval (vl, vu] ('V') or the il-th to iu-th eigenvalues ('I'). order
// 'B' groups the m results by block and 'E' sorts them over the whole matrix.
void dstebz_(const char *range, const char *order, const int *n, const double *vl,
             const double *vu, const int *il, const int *iu, const double *abstol,
             const double *d, const double *e, int *m, int *nsplit, double *w, int *iblock,
             int *isplit, double *work, int *iwork, int *info, std::size_t range_len,
             std::size_t order_len);

// ------------------------------------------------- LAPACK: auxiliaries
void dlarf_(const char *side, const int *m, const int *n, const double *v, const int *incv,
            const double *tau, double *c, const int *ldc, double *work, std::size_t side_len);
// Makes H with H (alpha, x) = (beta, 0). On return alpha holds beta, x holds v without its leading
// 1, and tau = 0 when x is already zero.
void dlarfg_(const int *n, double *alpha, double *x, const int *incx, double *tau);
// Applies the block reflector built from k reflectors in V and the triangular factor T from
// dlarft_. ldwork must cover n for side 'L' and m for side 'R'.
void dlarfb_(const char *side, const char *trans, const char *direct, const char *storev,
             const int *m, const int *n, const int *k, const double *v, const int *ldv,
             const double *t, const int *ldt, double *c, const int *ldc, double *work,
             const int *ldwork, std::size_t side_len, std::size_t trans_len,
             std::size_t direct_len, std::size_t storev_len);
// Forms the k by k triangular T with H1 H2 ... Hk = I - V T V^T for forward direction.
void dlarft_(const char *direct, const char *storev, const int *n, const int *k,
             const double *v, const int *ldv, const double *tau, double *t, const int *ldt,
             std::size_t direct_len, std::size_t storev_len);
// Reduces nb rows and columns and returns in w the matrix needed for the rank-2k update of the
// rest. It is the panel step of a blocked tridiagonal reduction.
void dlatrd_(const char *uplo, const int *n, const int *nb, double *a, const int *lda, double *e,
             double *tau, double *w, const int *ldw, std::size_t uplo_len);
void dlagtf_(const int *n, double *a, const double *lambda, double *b, double *c,
             const double *tol, double *d, int *in, int *info);
// Uses the factorization from dlagtf_ to solve for y in place. job selects the system and whether
// tol perturbs small pivots.
void dlagts_(const int *job, const int *n, const double *a, const double *b, const double *c,
             const double *d, const int *in, double *y, double *tol, int *info);
void dlaebz_(const int *ijob, const int *nitmax, const int *n, const int *mmax, const int *minp,
             const int *nbmin, const double *abstol, const double *reltol,
             const double *pivmin, const double *d, const double *e, const double *e2,
             int *nval, double *ab, double *c, int *mout, int *nab, double *work, int *iwork,
             int *info);
// Eigenvalues of the symmetric 2 by 2 matrix [[a, b], [b, c]], with rt1 the larger in absolute
// value.
void dlae2_(const double *a, const double *b, const double *c, double *rt1, double *rt2);
// As dlae2_, and (cs1, sn1) is the unit eigenvector for rt1.
void dlaev2_(const double *a, const double *b, const double *c, double *rt1, double *rt2,
             double *cs1, double *sn1);
// Applies a sequence of plane rotations in c and s to A. pivot and direct set which pairs they act
// on and in what order.
void dlasr_(const char *side, const char *pivot, const char *direct, const int *m, const int *n,
            const double *c, const double *s, double *a, const int *lda, std::size_t side_len,
            std::size_t pivot_len, std::size_t direct_len);
// Makes cs and sn with [cs sn; -sn cs] (f, g) = (r, 0).
void dlartg_(const double *f, const double *g, double *cs, double *sn, double *r);
// Computes sqrt(x^2 + y^2) without overflow in the squares.
double dlapy2_(const double *x, const double *y);
// Updates scale and sumsq so that scale^2 sumsq grows by the sum of the squares of x. It is used
// for norms that avoid overflow.
void dlassq_(const int *n, const double *x, const int *incx, double *scale, double *sumsq);
// work needs m elements only for the infinity norm 'I'. The other norms do not touch it.
double dlange_(const char *norm, const int *m, const int *n, const double *a, const int *lda,
               double *work, std::size_t norm_len);
// For the symmetric norm, work is read only for '1', 'O' and 'I', and then needs n elements.
double dlansy_(const char *norm, const char *uplo, const int *n, const double *a,
               const int *lda, double *work, std::size_t norm_len, std::size_t uplo_len);
double dlantr_(const char *norm, const char *uplo, const char *diag, const int *m, const int *n,
               const double *a, const int *lda, double *work, std::size_t norm_len,
               std::size_t uplo_len, std::size_t diag_len);

}  // extern "C"
