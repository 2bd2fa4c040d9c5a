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

#include "linalg/services.h"

namespace qel {

// (The row-major driver qel_sym_eigen: linalg/services.h.)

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

// (The column-major driver of the by-value workers, byval::F02FAF:
// linalg/services.h.)

}  // namespace qel
