// Internal services of the linear algebra, third layer: the vector and
// matrix auxiliaries that the library's matrix code shares, and the
// elementary reflections of its QR and RQ factorisations.
//
// Two ways of addressing a strided vector appear below:
//   walking:       element i (i = 1..n) is x[(i-1)*incx], counted from the
//                  pointer given; a negative increment walks to addresses
//                  below it.  The loops run by count, so an increment of 0
//                  addresses x[0] n times and still ends.
//   reverse-start: the BLAS rule: for incx >= 0 element i is x[(i-1)*incx];
//                  for incx < 0 it is x[(n-i)*|incx|]; incx = 0 addresses
//                  x[0] for every i.
// Element offsets are formed in 64 bits.
//
// The by-value members serve the routines that take their scalars by
// value; the members ending in _f take every argument by pointer, each
// character argument followed by its length (a length below 1 is a fatal
// error of the by-reference convention).  No routine here reports an
// error: a selector value or letter that names no choice makes the routine
// return without changing anything.
#pragma once

#include <cstdint>

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"

namespace qel {

// ---- Vectors.

// x(i) := value, i = 1..n, walking; n <= 0: nothing.
void qel_vec_fill(int n, double value, double *x, int incx);
void qel_vec_fill_f(const int *n, const double *value, double *x, const int *incx);
// x(i) := value for an int vector: x[(i-1)*|incx|], i = 1..n, so that a
// negative increment stays inside the n elements the pointer opens.
void qel_ivec_fill(int n, int value, int *x, int incx);
// x(i) := -x(i), walking; n <= 0: nothing.
void qel_vec_negate(int n, double *x, int incx);
// y(i) := x(i) for int vectors, reverse-start on both; n <= 0: nothing.
void qel_ivec_copy(int n, const int *x, int incx, int *y, int incy);
// *xmax, *xmin := the largest and smallest |x(i)|, walking; n <= 0: both
// 0.  A NaN element makes both NaN.
void qel_vec_abs_max_min(int n, const double *x, int incx, double *xmax, double *xmin);
// x := D x, d and x reverse-start.  With incd = 0 every element is scaled
// by d(1) (a zero d(1) stores exact zeros); with incd = incx = 0, x(1) is
// multiplied by d(1) n times.
void qel_vec_diag_scale(int n, const double *d, int incd, double *x, int incx);
void qel_vec_diag_scale_f(const int *n, const double *d, const int *incd, double *x,
                          const int *incx);
// y := D x, all three reverse-start; y is not read.  incd = 0 uses d(1).
void qel_vec_diag_mult_f(const int *n, const double *d, const int *incd, const double *x,
                         const int *incx, double *y, const int *incy);
// The numerical rank of a decreasing sequence (a triangular factor's
// diagonal, singular values), walking: the number of leading x(i) with
// |x(i)| > tol * (largest |x| before it, |x(1)| for the first).  A
// negative tol stands for the machine precision x02ajc().
int qel_vec_rank_count(int n, const double *x, int incx, double tol);

// a / b without overflow: 0 for a = 0 (*fail = 1 when b = 0 too); +-big
// (2^1022, the reciprocal of x02akc()) with *fail = 1 where the quotient
// would exceed it or b = 0; 0 where it would fall below the safe minimum
// with |b| >= 1.  The _f twin uses the stored by-reference constants.
double qel_safe_div(double a, double b, int *fail);
double qel_safe_div_f(const double *a, const double *b, int *fail);

// The setting of the underflow guard of the scaled sum-of-squares steps:
// always 0 (no guard); the argument is not read.
int qel_underflow_guard(const double *unused);

// ---- Matrices.  Row-major routines take the MatrixShape, SideChoice and
// TransposeChoice values; column-major ones the letters 'G', 'U', 'L'
// (either case).

// b := the part of a that shape selects (row-major): General all of the m
// by n matrix; UpperTriangular row i from column i to n (i <= min(m, n));
// LowerTriangular row i from column 1 to min(i, n).
void qel_matrix_copy(MatrixShape shape, int m, int n, const double *a, int tda, double *b,
                     int tdb);
// Column-major: 'G' every column; 'U' rows 1..min(m, j) of column j; 'L'
// rows j..m of the columns j <= min(m, n).
void qel_matrix_copy_f(const char *matrix, int matrix_len, const int *m, const int *n,
                       const double *a, const int *lda, double *b, const int *ldb);
// Sets the selected part to offdiag, then (unless diag == offdiag) the
// min(m, n) diagonal elements to diag.  Nothing for m < 1 or n < 1.
void qel_matrix_load(MatrixShape shape, int m, int n, double offdiag, double diag, double *a,
                     int tda);
// Column-major twin; matrix_len is not used.
void qel_matrix_load_char(const char *matrix, int m, int n, double offdiag, double diag,
                          double *a, int lda, int matrix_len);

// Whether every element of a column-major n by n matrix's triangle ('U'
// or 'L', either case, the diagonal included) is finite; true for n < 1.
// The Cholesky factorisations of the library ask this before LAPACK sees
// the matrix: a NaN or infinite element makes no positive-definite matrix,
// and LAPACK implementations differ in whether they refuse the NaN pivot it
// leads to.  A letter that names no triangle gives false.
bool qel_triangle_finite(char uplo, int n, const double *a, int lda);
// The same for a triangle packed by columns: its n(n+1)/2 elements.
bool qel_packed_finite(int n, const double *ap);

// Applies the interchanges held in perm(1..k) (1-based row or column
// numbers stored as doubles, truncated toward zero): LeftSide exchanges
// rows j and perm(j), n elements each; RightSide columns j and perm(j), n
// elements each.  LeftSide with Transpose and RightSide with NoTranspose
// run j = 1..k, the other two j = k..1.  An entry that names no row or
// column (below 1, NaN, or beyond the int range) exchanges nothing.
void qel_interchange_apply(SideChoice side, TransposeChoice trans, int k, const double *perm,
                           int n, double *a, int tda);
void qel_interchange_apply_cm(SideChoice side, TransposeChoice trans, int k, const double *perm,
                              int n, double *a, int lda);

// ---- Packed triangles (held by columns; 'U' or 'L', either case).

// bp := the triangle of ap re-packed by rows.
void qel_packed_col_to_row(const char *uplo, int uplo_len, const int *n, const double *ap,
                           double *bp);
// ap := U^T U ('U') or L^T L ('L') in place; diag 'U' takes the factor's
// diagonal as 1 without reading it.
void qel_packed_tri_product_f(const char *uplo, int uplo_len, const char *diag, int diag_len,
                              const int *n, double *ap);
// ap := T^-1 in place; diag 'U' sets the diagonal to 1.
void qel_packed_tri_inverse_f(const char *uplo, int uplo_len, const char *diag, int diag_len,
                              const int *n, double *ap);
// The by-value forms, with UpperTriangle or LowerTriangle and
// NotUnitTriangular or UnitTriangular; n >= 1.  The transpose copies the
// triangle of ap into bp by rows, which holds the transposed triangle
// packed by columns, and returns the number of elements copied, n(n+1)/2,
// or 0 for another uplo.
void qel_packed_tri_inverse(TriangleChoice uplo, DiagonalChoice diag, int n, double *ap);
void qel_packed_tri_product(TriangleChoice uplo, DiagonalChoice diag, int n, double *ap);
int qel_packed_tri_transpose(TriangleChoice uplo, int n, const double *ap, double *bp);

// ---- Elementary reflections.
//
// P = I - u u^T with u = (zeta; z) acts on (alpha; x), x walking with a
// non-zero increment.  The generators choose zeta and z so that
// P (alpha; x) = (beta; 0), store beta over alpha and z over x, and return
// zeta: 0 for P = I, otherwise 1 <= zeta <= sqrt(2) with u^T u = 2; beta has
// the sign opposite to alpha's (beta = +||x|| when alpha = 0).  tol is an
// absolute threshold below which x counts as zero.

void qel_reflection_gen(int n, double *alpha, double *x, int incx, double tol, double *zeta);
// The same for x made of the na elements of xa followed by the nb of xb.
void qel_reflection_gen_split(int na, int nb, double *alpha, double *xa, int incxa, double *xb,
                              int incxb, double tol, double *zeta);
// By-reference generator (its own machine constants).
void qel_reflection_gen_direct_f(const int *n, double *alpha, double *x, const int *incx,
                                 const double *tol, double *zeta);
// Two-phase by-reference generator: mode 0 computes beta and zeta and
// changes neither alpha nor x; another mode completes such a call with the
// beta and zeta it returned (x scaled, alpha := beta when zeta != 0).
void qel_reflection_gen_f(const int *mode, const int *n, double *alpha, double *x,
                          const int *incx, const double *tol, double *beta, double *zeta);
// (alpha; x) := P (alpha; x) for P given by zeta and z; nothing when zeta
// is 0.
void qel_reflection_apply_f(const int *n, double *alpha, double *x, const int *incx,
                            const double *zeta, const double *z, const int *incz);
// By-value form; nothing also when zeta is NaN.
void qel_reflection_apply(int n, double *alpha, double *x, int incx, double zeta, const double *z,
                          int incz);

// ---- The classic scaled sum-of-squares update shared by the norms and
// the reflection generators: on return scale^2 * ssq equals its value on
// entry plus the sum of squares of the n elements x[k * incx], with scale
// the largest absolute value seen.  A NaN element makes ssq NaN; an
// infinite one makes scale infinite (a further infinity adds 1 to ssq).
void qel_sum_squares_update(std::int64_t n, const double *x, std::int64_t incx, double &scale,
                            double &ssq);

}  // namespace qel
