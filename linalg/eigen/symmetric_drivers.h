// Drivers of the symmetric eigenproblem over LAPACK: reduction to
// tridiagonal form (DSYTRD), the orthogonal factor (DORGTR) and the
// tridiagonal eigenvalue iterations, with power-of-two scaling of the
// matrix away from overflow and underflow.
//
// Eigenvalues come out ascending; eigenvectors are the columns of the
// eigenvector matrix in either storage, each with its element of largest
// magnitude (the first such) made non-negative.
#pragma once

#include <cstddef>

namespace qel {

// All eigenvalues w and, with *jobz 'V' (either case; 'N' for values only),
// the orthonormal eigenvectors of the n by n row-major symmetric matrix
// whose *uplo triangle ('U': row <= column, 'L': row >= column, either
// case) a holds with row stride lda.  With eigenvectors a is overwritten by
// them; without, the named triangle is destroyed.  work: lwork >= max(1, 3n)
// doubles.  *info: 0 success; 1 an invalid argument (nothing touched);
// 2 the iteration did not converge (w, a and work as it left them, the
// scaling not undone).  No messages.
void qel_sym_eigen(const char *jobz, const char *uplo, int n, double *a, int lda, double *w,
                   double *work, int lwork, int *info);

// Implicit QL/QR iteration on the symmetric tridiagonal matrix with
// diagonal d (n) and off-diagonal e (n-1, destroyed).  *compz: 'N' values
// only; 'V' z holds an orthogonal matrix that is multiplied by the
// rotations; 'I' z is first set to the identity (either case).  z is n by n
// row-major with row stride ldz; work holds 2n-2 doubles when vectors are
// computed.  On return d holds the eigenvalues ascending.  *info: 0; minus
// the position of an invalid argument (reported under "F08JEF/DSTEQR"); or,
// when 30n iterations did not suffice, the number of off-diagonal elements
// still non-zero, with d unsorted.  A block that needs iterating and holds
// a NaN or an infinity fails the same way at once, without iterating.
void qel_tridiag_eigen(const char *compz, int n, double *d, double *e, double *z, int ldz,
                       double *work, int *info);

// Power-of-two factor for a matrix whose largest element is anrm: above
// rmax scale = 2^-k, below rmin (and positive) scale = 2^k, with
// k = trunc(g / ln 2) + 1 for g the distance in logarithms to the bound,
// at most 1021; *flag 1 when scaling applies.  Otherwise (NaN and
// non-positive anrm included) scale 1 and flag 0.
void qel_norm_scale_factor(double anrm, double rmin, double rmax, double *scale, int *flag);

// The plane rotation (c, s, r) with c f + s g = r and c g = s f, computed
// without scaling: g = 0 gives (1, 0, f), f = 0 gives (0, 1, g); otherwise
// the component belonging to the larger of |f|, |g| (c for |f| > |g|, else
// s) is positive and r carries the sign of that larger one.  This is the
// convention of the tridiagonal iteration; qel_rot_gen of the plane
// rotations keeps c >= 0 and leaves the tangent in place.
void qel_rot_gen_r_signed(double f, double g, double *c, double *s, double *r);

// Sign rule of the eigenvectors: in each of the n columns of the n by n
// matrix (column j starts at a + (j-1)*col_step, its elements row_step
// apart) the first element of largest magnitude is made non-negative by
// negating the column; a NaN there negates it too.
void qel_eigvec_sign_rule(int n, double *a, std::ptrdiff_t row_step, std::ptrdiff_t col_step);

namespace byval {

// The column-major driver for by-value workers: JOB 'V'/'N', UPLO
// 'U'/'L' (either case), the matrix A with leading dimension LDA, WORK of
// LWORK >= max(1, 3N).  Invalid arguments are each reported in a box and
// counted (failure 1); failure 2: the QR iteration did not converge.
// *ifail on entry selects what the error exit prints; on return 0 or the
// failure number.  The two lengths are not used.
void F02FAF(const char *job, const char *uplo, int n, double *a, int lda, double *w, double *work,
            int lwork, int *ifail, int len_job, int len_uplo);

}  // namespace byval

}  // namespace qel
