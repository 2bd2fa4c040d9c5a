// Linear regression and its updates: the updates of a triangular factor by
// one row, the two ways of solving from a QR factorisation that the fitting
// routines share, and the scaled covariances formed from a triangular
// factor or from the rows of a singular value decomposition (which the
// generalised linear models use too).
#pragma once

#include <cstddef>

#include "regression/internal.h"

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
// cov := 2^(2e) (R^T R)^-1 packed by columns, with tri (ip(ip+1)/2
// doubles) as the temporary triangle; returns e (qel_packed_r_covariance).
int qel_regression_full_rank(int ip, const double *q, int tdq, double *b, double *cov, double *tri);

// Minimum-length solution through the singular value decomposition of R:
// fills p (singular values from element ip, scaled P^T from element 2ip),
// qs (the left singular vectors, ip by ip), se (Q_s^T c_1), the
// reciprocals of the retained singular values in recip, *rank, b and
// 2^(2s) times the unscaled covariance in cov (packed), s in *scale_exp
// (the exponent of qel_scaled_truncated_covariance).  e (ip doubles) is
// the decomposition's workspace.  Returns false, with only p, qs and se written, when the
// decomposition fails.
bool qel_regression_svd(int ip, const double *q, int tdq, double *p, double tol, double *qs, double *e,
                        double *recip, double *se, double *b, double *cov, int *rank, int *scale_exp);

// After a failed decomposition: b and cov (packed) become NaN.
void qel_regression_unfitted(int ip, double *b, double *cov);

// 2^(2e) (R^T R)^-1 packed by columns into cov, from the ip by ip upper
// triangle r (row stride tdr), with tri (ip(ip+1)/2 doubles) as the
// temporary triangle; returns e.  The inverse is formed from R scaled by
// the power of two 2^-e that brings its largest element to [1, 2), so
// that a triangle of tiny or huge elements (weights near the underflow
// threshold) does not overflow or underflow on the way; the caller scales
// its factor (s2, or rss) by 2^(-2e) before multiplying.  The scaling is
// exact: moderate triangles give the bits of the unscaled chain.
int qel_packed_r_covariance(int ip, const double *r, int tdr, double *cov, double *tri);

// Undoes the 2^(2e) of a covariance from qel_packed_r_covariance or
// qel_scaled_truncated_covariance: the ip(ip+1)/2 packed elements of cov
// times 2^(-2e).
void qel_unscale_covariance(int ip, double *cov, int e);

// A^T A packed by columns into cov, A the first `rank` rows (row stride
// tda) of an ip-column matrix: the generalised inverse truncated at the
// rank when A holds S^-1 P^T.
void qel_truncated_covariance(int ip, int rank, const double *a, int tda, double *cov);

// 2^(2e) A^T A as qel_truncated_covariance, formed from the rows scaled by
// the power of two 2^e that brings their largest element to [1, 2) (and
// back after, exactly where no element underflows); returns e.  The rows
// of S^-1 P^T of a design with tiny weights are huge, and their products
// would overflow where the scaled covariance does not.
int qel_scaled_truncated_covariance(int ip, int rank, double *a, int tda, double *cov);

}  // namespace qel
