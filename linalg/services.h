// What the linear algebra offers the other subsystems besides its public
// headers (qel_f01.h, qel_f02.h, qel_lsq.h, qel_lu.h, qel_f06.h,
// qel_linalg.h): the BLAS and LAPACK entry points, and the auxiliaries,
// plane rotations, eigenvalue, LU, Cholesky and QR workers and the
// triangular condition number that other chapters' routines call.  Other
// subsystems include this header, never a component's own headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"

// The BLAS and LAPACK entry points.
#include "linalg/interface/blas_lapack.h"

namespace qel {

// ---------------------------------------------------------------------------
// Level-1 operations with the exact behaviour the library relies on,
// whichever BLAS the system selects.
//
// Reference BLAS releases and optimised BLAS libraries disagree on a few
// special factors: some multiply by a zero factor (so NaN and infinity
// survive as NaN), some walk the data for a factor of one, and a rotation
// with c = 1, s = 0 computes x + 0*y, which turns x into NaN where y holds
// an infinity.  These helpers settle those cases themselves and hand every
// other call to the BLAS:
//
//   qel_blas_dscal / qel_blas_zscal: a factor of 0 stores exact zeros
//     (earlier contents, NaNs and infinities included, do not survive);
//     a factor of 1 returns at once; -1 negates each element.
//   qel_blas_daxpy: a factor of 0 returns at once (y untouched, x unread).
//   qel_blas_drot: c = 1 and s = 0 return at once (x and y untouched).
//
// Arguments by value, otherwise as the BLAS routines of the same name
// (strides follow the BLAS rules: the scaling routines do nothing for
// n <= 0 or incx <= 0; daxpy and drot walk a vector with a negative stride
// from its far end).  The scaling routines take their stride in 64 bits,
// so that the magnitude of any int stride, 2^31 included, can be given.
// The BLAS forms its element indices in 32-bit arithmetic; a vector whose
// farthest element lies beyond that range is walked here instead, with
// the same operations in the same order.  A one-element vector reaches
// the BLAS with stride 1, whatever its stride: an optimised BLAS may take
// the magnitude of INT_MIN, which overflows.

// x := alpha x.  The stride is a magnitude in 64 bits on every platform:
// that of INT_MIN does not fit a 32-bit offset (the one element of a
// one-element vector is still scaled).
void qel_blas_dscal(int n, double alpha, double *x, std::int64_t incx);

// x := alpha x, complex.
void qel_blas_zscal(int n, QelComplex alpha, QelComplex *x, std::int64_t incx);

// y := alpha x + y.
void qel_blas_daxpy(int n, double alpha, const double *x, int incx, double *y, int incy);

// (x, y) := (c x + s y, c y - s x).
void qel_blas_drot(int n, double *x, int incx, double *y, int incy, double c, double s);

// ---------------------------------------------------------------------------
// Column-major BLAS entry points with letter options.
//
// Reference BLAS argument lists with scalars by value and the lengths of the
// letter arguments at the end (accepted, not used); only the first
// character of a letter is read, and a null letter counts as an illegal
// one.  An illegal argument is printed as a QE_F06_BAD_PARAM report
// numbered in the entry point's own list, and the call returns having
// changed nothing.

void qel_dtrsv_char(const char *uplo, const char *trans, const char *diag, int n, const double *a,
                    int lda, double *x, int incx, int uplo_len, int trans_len, int diag_len);
void qel_dtpsv_char(const char *uplo, const char *trans, const char *diag, int n,
                    const double *ap, double *x, int incx, int uplo_len, int trans_len,
                    int diag_len);
void qel_dgemm_char(const char *transa, const char *transb, int m, int n, int k, double alpha,
                    const double *a, int lda, const double *b, int ldb, double beta, double *c,
                    int ldc, int transa_len, int transb_len);

// The parameter-error handler of the row-major by-value LAPACK calls
// (name: the reporting routine's name, 13 characters such as
// "F07FDF/DPOTRF"; number: the 1-based position of the illegal argument):
// prints the QE_F06_BAD_PARAM report under `name` on the standard error
// stream; returns.
void qel_lapack_param_error(const char *name, int number);

// ---------------------------------------------------------------------------
// Matrix norms.

// By-reference norm of a column-major matrix, computed here: NORM 'M'
// (largest absolute value), '1'/'O' (one norm), 'I' (infinity norm), 'F'/'E'
// (Frobenius), in either case; MATRIX 'G' general, 'U'/'L' triangular,
// 'S'/'H' symmetric from the upper triangle, 'Y'/'E' symmetric from the
// lower triangle.  Other letters give 0.  A letter length below 1 is a
// fatal error.
double qel_matrix_norm_f(const char *norm, int norm_len, const char *matrix, int matrix_len,
                         const int *m, const int *n, const double *a, const int *lda);

// scale * sqrt(ssq) without overflow: 2^1022 when the product would exceed
// it.
double qel_scaled_norm(double scale, double ssq);

// ---------------------------------------------------------------------------
// The vector and matrix auxiliaries and the elementary reflections.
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

// ---- Vectors.

// x(i) := value, i = 1..n, walking; n <= 0: nothing.
void qel_vec_fill(int n, double value, double *x, int incx);
void qel_vec_fill_f(const int *n, const double *value, double *x, const int *incx);
// x(i) := value for an int vector: x[(i-1)*|incx|], i = 1..n, so that a
// negative increment stays inside the n elements the pointer opens.
void qel_ivec_fill(int n, int value, int *x, int incx);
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
// with |b| >= 1.
double qel_safe_div(double a, double b, int *fail);

// ---- Matrices.  Row-major routines take the MatrixShape value;
// column-major ones the letters 'G', 'U', 'L' (either case).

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

// ---------------------------------------------------------------------------
// Plane rotations and the updates of triangular factors by rotations.
//
// A rotation is a pair (c, s), c >= 0, acting on an ordered pair of
// elements (x_p, x_q) as (c*x_p + s*x_q, c*x_q - s*x_p); the same formula
// serves rows (LeftSide) and columns (RightSide).  A generator leaves the
// tangent t = s/c where the annihilated element was, and
// qel_rot_from_tangent rebuilds (c, s) from it.  Sequences live in two
// arrays c and s, rotation k in c[k-1], s[k-1].
//
// None of these routines checks its arguments or reports: out-of-range
// k1, k2 and unknown selector values give no action.

// ---- Single rotations.

// (c, s) from the tangent t: c = 1, s = t below sqrt(eps); c = 1/|t|,
// s = +-1 above 1/sqrt(eps); otherwise c = 1/sqrt(1 + t^2), s = t*c.
void qel_rot_from_tangent(double t, double *c, double *s);

// The rotation that takes (a, b) to (r, 0).  On return a holds r and b
// the tangent.  b = 0 gives (1, 0) and leaves a and b; a = 0 gives
// c = 2^-1022 (not 0), s = +-1.
void qel_rot_gen(double *a, double *b, double *c, double *s);
// By-reference twin: the overflow-safe division and tangent rule with the
// stored constants (a = 0 gives c = 1/4.49423283715585e307).
void qel_rot_gen_f(double *a, double *b, double *c, double *s);

// ---- Sequences.

// The n rotations that reduce alpha together with x(1..n) (stride incx,
// element k at x[(k-1)*incx]) to one non-zero element in alpha's place.
// pivot: VariablePivot or FixedPivot; direct: ForwardSequence or
// BackwardSequence.  On return alpha holds that element, x(k) the tangent
// of rotation k (always s(k)/c(k)), c and s the rotations.
void qel_rot_seq_gen(PivotChoice pivot, SequenceChoice direct, int n, double *alpha, double *x,
                     int incx, double *c, double *s);

// Applies rotations k1..k2-1 to the m by n matrix a: row-major (element
// (i, j) at a[(i-1)*tda + (j-1)]) and column-major (at a[(i-1) + (j-1)*lda]).
// Rotation k acts on (p, q): VariablePivot (k, k+1), TopPivot (k1, k+1),
// BottomPivot (k, k2); rows for LeftSide, columns for RightSide, where an
// exact (1, 0) rotation is skipped.  ForwardSequence applies k = k1 up,
// BackwardSequence k = k2-1 down.
void qel_rot_seq_apply(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                       int k1, int k2, const double *c, const double *s, double *a, int tda);
void qel_rot_seq_apply_cm(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                          int k1, int k2, const double *c, const double *s, double *a, int lda);

// ---- Updates of an n by n row-major triangular factor (element (i, j) at
// a[(i-1)*lda + (j-1)]).  Elements below the diagonal are neither read nor
// written; fill that the intermediate forms have there lives in s.  side is
// LeftSide or RightSide; a mode is a string of which only the first letter
// counts, in either case.  Each returns without a change when
// min(n, k1) < 1, k1 >= k2, n < k2 or the selector is unknown.

// Triangular to Hessenberg section k1..k2 by the given rotations (rows
// (t, t+1), t = k2-1 down to k1; or columns, t = k1 up); fill (t+1, t) in
// s(t).
void qel_tri_to_hess(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                     int lda);
// Hessenberg section back to triangular by rotations it makes and stores.
void qel_hess_to_tri(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                     int lda);
// Triangular to a row spike (row k2, fill (k2, t) in s(t)) or a column
// spike (column k1, fill (j, k1) in s(j-1)) by the given rotations.
void qel_tri_to_spike(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                      int lda);
// Spike back to triangular by rotations it makes and stores.
void qel_spike_to_tri(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                      int lda);
// Applies the given row (LeftSide) or column (RightSide) rotations and
// restores the triangle by rotations from the other side, which replace
// the given ones in c and s.
void qel_tri_rot_update(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                        int lda);
// Cyclic shift of rows ('L': row k2 to position k1) or of columns ('R':
// column k1 to position k2), leaving a Hessenberg section k1..k2.
void qel_tri_cyclic_shift(const char *mode, int n, int k1, int k2, double *s, double *a, int lda);
// Reverse-triangular factor (a(i, j) = 0 for i + j < n + 1): 'C' applies
// the given column rotations and leaves the fill (n-t, t) in s(t); 'R'
// removes that fill by rotations it makes and stores.
void qel_tri_col_rot_update(const char *mode, int n, int k1, int k2, double *c, double *s,
                            double *a, int lda);

// ---------------------------------------------------------------------------
// Eigenvalue workers.  Matrices are column-major; failures leave through
// the workers' error exits without message records.

// All eigenvalues R (ascending) and orthonormal eigenvectors V (column i
// for R(i)) of the symmetric matrix whose lower triangle A holds; E is
// workspace of N.  Failure 1: the QL iteration did not converge.
void F02ABZ(const double *a, const int *ia, const int *n, double *r, double *v, const int *iv,
            double *e, int *ifail);

// The eigenvalues of a real general matrix by balancing, stabilised
// elimination to Hessenberg form and the double-shift QR algorithm; by
// reference (failures through qel_error_exit_f); the by-value F02AFF is
// in qel::byval.  RR, RI: the eigenvalues where the QR algorithm found
// them; INTGER: the iteration counts (minus the count at the lower position
// of a pair).  Failure 1: the QR algorithm did not converge within 30N
// iterations.
void F02AFZ(double *a, const int *ia, const int *n, double *rr, double *ri, int *intger, int *ifail);

// All eigenvalues w and, with *jobz 'V' (either case; 'N' for values only),
// the orthonormal eigenvectors of the n by n row-major symmetric matrix
// whose *uplo triangle ('U': row <= column, 'L': row >= column, either
// case) a holds with row stride lda, over LAPACK, with power-of-two
// scaling of the matrix away from overflow and underflow.  Eigenvalues come
// out ascending; each eigenvector has its element of largest magnitude
// (the first such) made non-negative.  With eigenvectors a is overwritten
// by them; without, the named triangle is destroyed.  work: lwork >=
// max(1, 3n) doubles.  *info: 0 success; 1 an invalid argument (nothing
// touched); 2 the iteration did not converge (w, a and work as it left
// them, the scaling not undone).  No messages.
void qel_sym_eigen(const char *jobz, const char *uplo, int n, double *a, int lda, double *w,
                   double *work, int lwork, int *info);

namespace byval {
// F02AFZ by value: IA and N by value, failures through qel_error_exit.
void F02AFF(double *a, int ia, int n, double *rr, double *ri, int *intger, int *ifail);

// The column-major driver of the symmetric eigenproblem for by-value
// workers: JOB 'V'/'N', UPLO 'U'/'L' (either case), the matrix A with
// leading dimension LDA, WORK of LWORK >= max(1, 3N).  Invalid arguments
// are each reported in a box and counted (failure 1); failure 2: the QR
// iteration did not converge.  *ifail on entry selects what the error exit
// prints; on return 0 or the failure number.  The two lengths are not
// used.
void F02FAF(const char *job, const char *uplo, int n, double *a, int lda, double *w, double *work,
            int lwork, int *ifail, int len_job, int len_uplo);
}  // namespace byval

// ---------------------------------------------------------------------------
// Column-major LU and Cholesky workers.
//
// Every argument by pointer; errbuf is the 200-character coded record
// (QelCodedError) with its length.  Arrays are column-major with leading
// dimension IA (IB, ...), rows and columns numbered from 1 in the comments.

// C := A^-1 B for one right-hand side; A receives the factors, WKSPCE the
// pivots.  Failures: 1 approximately singular, 2 N or IA.
void F04ARF(double *a, const int *ia, const double *b, const int *n, double *c, double *wkspce, char *errbuf,
            int errbuf_len, int *ifail);

// The inverse of the symmetric positive-definite A in an array of N+1
// rows (IA >= N+1), refined iteratively until a correction is within 2
// EPS of the inverse: rows 1..N hold A's upper triangle, which stays; the
// lower triangle of A^-1 ends at A(i+1, j), i >= j.  B (N by N) and Z (N)
// are workspace, L the number of corrections.  Failures (no message
// records): 1 not positive-definite, 2 ill-conditioned (a correction that
// does not halve), 3 N < 0, IA < N+1 or IB < max(1, N).
void F01ACZ(const int *n, const double *eps, double *a, const int *ia, double *b, const int *ib, double *z,
            int *l, int *ifail);
// How F01ACZ's inverse ended (its failures 1 and 2).
enum class RefinedInverseOutcome { kInverted, kNotPositiveDefinite, kIllConditioned };
// F01ACZ's computation after its size checks (n >= 0, ia >= n+1, ib >=
// max(1, n), which the caller has ensured), without its exit: the same
// results, and how they ended.
RefinedInverseOutcome qel_refined_spd_inverse(int n, double eps, double *a, int ia, double *b, int ib, double *z,
                                              int *l);
// F01ACZ with the machine precision; the lower triangle of A^-1 into B's
// lower triangle.  Failures: 1 not positive-definite, 2 ill-conditioned, 3
// N < 0, IA < N+1 or IB < max(1, N).
void F01ABF(double *a, const int *ia, const int *n, double *b, const int *ib, double *z, char *errbuf,
            int errbuf_len, int *ifail);
// det(A) of the symmetric positive-definite A (upper triangle) as a
// double; A in the factor form (L strictly below the diagonal), WK(i) =
// 1/L(i, i).  Failures: 1 not positive-definite (DET 0), 2 determinant too
// large (DET the reciprocal safe minimum), 3 too small (DET 0), 4 N or IA.
void F03ABF(double *a, const int *ia, const int *n, double *det, double *wk, char *errbuf, int errbuf_len,
            int *ifail);
// C (N by M) := the refined solution of A C = B, BB the last residuals, A
// and WKSPCE the factor form.  Failures: 1 not positive-definite, 2
// refinement fails, 3 N, M or a leading dimension.
void F04ABF(double *a, const int *ia, const double *b, const int *ib, const int *n, const int *m, double *c,
            const int *ic, double *wkspce, double *bb, const int *ibb, char *errbuf, int errbuf_len,
            int *ifail);

namespace byval {

// The inverse of the symmetric positive-definite A in an array of N+1 rows
// (IA >= N+1): rows 1..N hold A's upper triangle, which stays; the lower
// triangle of A^-1 ends at A(i+1, j), i >= j.  Failures: 1 not
// positive-definite, 2 N < 0 or IA < N+1; the message goes through the
// by-value error exit (no coded record).  *ifail receives the failure
// number.
void F01ADF(int n, double *a, int ia, int *ifail);

// L D L^T = A + E of the symmetric matrix A (strict lower triangle packed
// by rows in rl, diagonal in d), with E diagonal and non-negative: pivots
// that are too small or negative are raised.  eps: on entry the relative
// tolerance, on exit the bound used.  Returns the new ifail: 0, or the
// 1-based row whose pivot was raised most (a later row winning a tie),
// through the by-value error exit without message.  rl_len is not used.
int F01BQZ(int n, double *eps, double *rl, int rl_len, double *d, int *ifail);

}  // namespace byval

// ---------------------------------------------------------------------------
// The condition number kappa(R) = ||R||_F ||R^-1||_F of an n by n upper
// triangular matrix, computed without overflow.  Only the upper triangle
// with the diagonal is read.  The by-value member takes a row-major R
// (element (i, j) at (i-1)*tdr + (j-1)) and the constants sigma = x02akc()
// and BIG = 1/sigma; the member ending in _f a column-major R, every
// argument by pointer, and the by-reference constants sigma' =
// qel_safe_range(), BIG' = 1/sigma'.  The status of the by-value member:
// the caller sets it to 0; it is written only on failure.  A caller that
// passes it uncleared makes the inverse norm give up after its first solve.

// The status when a workspace block cannot be had.
inline constexpr int kTriStatusNoWorkspace = 73;

// kappa(R), capped at BIG; work holds n doubles.  0 with status 73 when a
// workspace block cannot be had for ||R||_F; BIG when a solve is refused.
double qel_tri_condition(int n, const double *r, int tdr, double *work, int *status);
double qel_tri_condition_f(const int *n, const double *r, const int *ldr, double *work);

// ---------------------------------------------------------------------------
// By-reference QR workers on column-major matrices (every argument by
// pointer, each letter followed by its length).  Both check all their
// parameters first: each invalid one is reported in a box (unless IFAIL
// asks for silence) and counted, and a non-zero count ends the call
// through the by-reference error exit with IFAIL = -1 and nothing
// computed.  On success IFAIL is 0.

// A = Q (R; 0) in place for the M by N matrix A (M >= N, LDA >= M); ZETA
// has N elements.  The layout is that of f01qcc, column-major.
void F01QCZ(const int *m, const int *n, double *a, const int *lda, double *zeta, int *ifail);
// B := Q B (TRANS 'N') or Q^T B ('T' or 'C', either case) for the M by
// NCOLB matrix B; WHERET 'S' takes zeta_k from ZETA, 'I' from A(k, k).  A
// and ZETA are only read; WORK has NCOLB elements.
void F01QDZ(const char *trans, int trans_len, const char *wheret, int wheret_len, const int *m,
            const int *n, const double *a, const int *lda, const double *zeta, const int *ncolb,
            double *b, const int *ldb, double *work, int *ifail);

}  // namespace qel
