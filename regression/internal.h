// Internal pieces of the linear regression routines: the updates of a
// triangular factor by one row, and the two ways of solving from a QR
// factorisation that the fitting routines share.
#pragma once

#include <cstddef>

#include "foundation/qel_foundation.h"

namespace qel {

// Adds the row alpha x (n elements, stride incx) to the n by n row-major
// upper triangular r (stride tdr), so that r'^T r' = r^T r + alpha^2 x x^T.
// Returns the n rotations in c and s and leaves their tangents in x.
// Nothing happens when n <= 0 or alpha is 0 or NaN.
void qel_tri_row_add(int n, double alpha, double *x, int incx, double *r, int tdr, double *c, double *s);

// Removes the row alpha x from r, so that r'^T r' = r^T r - alpha^2 x x^T,
// with the rotations in c and s.  *result is >= 0 on success; a negative
// value means the row cannot be removed (the solved vector's norm is 1 or
// more, or not a number) and r is unchanged.
void qel_tri_row_delete(int n, double alpha, const double *x, int incx, double *r, int tdr, double *c,
                        double *s, double *result);

// Element (i, j), 0-based, of a row-major matrix with row stride td.
inline double &qel_at(double *a, int td, std::ptrdiff_t i, std::ptrdiff_t j) {
  return a[i * static_cast<std::ptrdiff_t>(td) + j];
}

// Full-rank solution from the factorisation in q (R in columns 1..ip):
// b := R^-1 c_1 (c_1 the first ip elements of column 0) and
// cov := (R^T R)^-1 packed by columns, with tri (ip(ip+1)/2 doubles) as
// the temporary triangle.
void qel_regression_full_rank(int ip, const double *q, int tdq, double *b, double *cov, double *tri);

// Minimum-length solution through the singular value decomposition of R:
// fills p (singular values from element ip, scaled P^T from element 2ip),
// qs (the left singular vectors, ip by ip), se (Q_s^T c_1), the
// reciprocals of the retained singular values in recip, *rank, b and the
// unscaled covariance cov (packed).  e (ip doubles) is the decomposition's
// workspace.  Returns false, with only p, qs and se written, when the
// decomposition fails.
bool qel_regression_svd(int ip, const double *q, int tdq, double *p, double tol, double *qs, double *e,
                        double *recip, double *se, double *b, double *cov, int *rank);

// After a failed decomposition: b and cov (packed) become NaN.
void qel_regression_unfitted(int ip, double *b, double *cov);

// wt[i] >= 0 (a NaN fails), else QE_REAL_ARG_LT under `routine` naming
// "wt[  i]" with the bound's text `bound`.
bool qel_weight_valid(QelErrorRecord *fail, const char *routine, const double *wt, std::ptrdiff_t i,
                      const char *bound);

// Sum of squares of n elements of a strided vector.
double qel_sum_squares(std::ptrdiff_t n, const double *x, std::ptrdiff_t inc);

}  // namespace qel

// ---------------------------------------------------------------------------
// Robust regression with the built-in psi functions: leverage weights,
// the iteration for the estimates and scale, and their covariance.

#include "foundation/qel_output.h"

namespace qel {

// The weight u(t) of the leverage iteration: kind 1 (Schweppe) the
// expectation of min(Z^2, q^2), q = c / t, Z standard Normal; kind >= 2
// (Mallows) c / t^2 when t^2 > c, else 1; kind <= 0 and t = 0 give 1.
double qel_robust_reg_weight_fn(double t, int ind, double c);

// The fixed-point iteration for the upper triangular A (packed by columns,
// L = m(m+1)/2 elements, in: the start) that makes the u-weighted second
// moments of A^T x_i the identity: iterates until no element of the update
// exceeds tol, at most max_iter times (then *status = 1), monitoring every
// print_iter-th iteration on `print` when print_iter > 0.  On success z[i]
// = ||A^T x_i||; S (L doubles) is the update.  *nit counts the iterations.
void qel_robust_reg_weight_matrix(const double *x, double *A, double c, int n, int m, int L, int tdx, int max_iter,
                                  int print_iter, QelPrintRecord *print, double tol, int *nit, double *z, double *S,
                                  int ind, int *status);

// The observation weights of Mallows (regcode < 0: min(1, sqrt(cucv)/z_i))
// and Schweppe (regcode > 0: 1/max(z_i, 1e-5)) regression from the
// leverages z_i = ||A^T x_i|| of the rows of x, A started from each
// column's median and scaled MAD.  *status: 0, 1 the iteration for A did
// not converge (wgt is not written as weights), 2 no workspace.
void qel_robust_reg_weights(int regcode, int n, int m, const double *x, int tdx, int L, double cucv, double *wgt,
                            int max_iter, int print_iter, QelPrintRecord *print, double tol, int *nit, double *A,
                            double *z, double *S, int *status);

// The derivative of qel_robust_psi of kind ipsi (taken as given: only 1 to
// 4 name a bounded psi, any other kind is least squares).
double qel_robust_psi_deriv(double t, int ipsi, double c, double h1, double h2, double h3);

// The inverse of the symmetric positive-definite n by n a (upper triangle,
// row stride lda) into x (both triangles, row stride ldx) by a Cholesky
// inverse refined with extended-precision residuals until a correction is
// within 2 eps of the inverse.  work holds (n+1)n + n*n + n doubles.
// *status: 0; 1 not positive-definite; 2 a correction that did not halve
// (the matrix is too ill-conditioned).  *iterations counts corrections.
void qel_spd_inverse_refined(int n, double eps, const double *a, int lda, double *x, int ldx, double *work,
                             int *iterations, int *status);

// The asymptotic covariance matrix of robust regression estimates into c
// (m by m, row stride tdc, both triangles): regcode 0 Huber type (a
// corrected (X^T X)^-1), -1 Mallows, 1 Schweppe (the sandwich with inner
// terms from the observed residuals, covcode 0, or averaged over them,
// covcode 1).  q and r hold n doubles, s 5m^2 + 2m.  *status: 0; 1
// a matrix could not be inverted; 2 the Huber correction factor is not
// positive (c still written).
void qel_robust_reg_covariance(int regcode, int ipsi, double cpsi, double h1, double h2, double h3, int covcode,
                               double sigma, int n, int m, const double *x, int tdx, const double *rs,
                               const double *wgt, double *c, int tdc, double *q, double *r, double *s, int *status);

// The constant beta of the scale step (see qel_robust_reg_iterate) for the
// sigma code (-1 median absolute residual, 0 fixed, 1 chi function), the
// regression code and the weights.  *status 1 when the Newton iteration of
// Mallows regression with the residual scale does not converge.
void qel_robust_reg_beta(int sigcode, int regcode, int ipsi, int n, double dchi, const double *wgt, double *beta,
                         int max_iter, double tol, int *status);

// How the iteration for the estimates ended.
enum class RobustIterStatus { kConverged, kTooFewDof, kSigmaNotPositive, kSolverFailed, kIterationLimit,
                              kNoWorkspace, kInternal };

// Iteratively reweighted least squares for theta and sigma (see g02hac):
// w holds the observation weights the psi argument is divided by (Huber
// type: not read).  work holds 4n + nm doubles.  *rank is the rank of the
// last weighted design and *deficient tells whether some pass found it not
// of full rank.
RobustIterStatus qel_robust_reg_iterate(int regcode, int ipsi, int sigcode, int n, int m, const double *x, int tdx,
                                        const double *y, double beta, double cpsi, double h1, double h2, double h3,
                                        double dchi, const double *w, double *theta, int *rank, double *sigma,
                                        double *rs, double tol, int max_iter, int print_iter, QelPrintRecord *print,
                                        int *nit, double *work, bool *deficient);

}  // namespace qel
