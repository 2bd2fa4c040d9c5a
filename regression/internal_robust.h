// Robust regression: with the built-in psi functions the leverage weights,
// the iteration for the estimates and scale, and their covariance; with the
// caller's functions the by-reference workers G02HBF, G02HDF and G02HFF and
// their failures.
#pragma once

#include "foundation/qel_output.h"
#include "foundation/worker_frame.h"
#include "nonparam/services.h"
#include "regression/internal.h"

namespace qel {

// The weight u(t) of the leverage iteration: kind 1 (Schweppe) the
// expectation of min(Z^2, q^2), q = c / t, Z standard Normal; kind >= 2
// (Mallows) c / t^2 when t^2 > c, else 1; kind <= 0 and t = 0 give 1.
double qel_robust_reg_weight_fn(double t, int ind, double c);

// How the fixed-point iteration for the leverage matrix A ended: kTooMany,
// no convergence in the iterations allowed; kRefused, the caller's weight
// function gave a value it may not (the built-in weights never do).
enum class LeverageEnd { kConverged, kTooMany, kRefused };

// The fixed-point iteration for the upper triangular A (packed by columns,
// m(m+1)/2 elements, in: the start) that makes the u-weighted second
// moments of A^T x_i the identity: iterates until no element of the update
// exceeds tol, at most max_iter times (then kTooMany), monitoring every
// print_iter-th iteration on `print` when print_iter > 0.  On success z[i]
// = ||A^T x_i||; S (m(m+1)/2 doubles) is the update.  *nit counts the
// iterations.  L, the length of A and S, is not read: m gives it.
LeverageEnd qel_robust_reg_weight_matrix(const double *x, double *A, double c, int n, int m, int L, int tdx,
                                         int max_iter, int print_iter, QelPrintRecord *print, double tol, int *nit,
                                         double *z, double *S, int ind);

// How the leverage weights ended: kTooMany, the iteration for A did not
// converge (wgt is not written as weights); kNoWorkspace, no workspace.
enum class RobustWeightsEnd { kDone, kTooMany, kNoWorkspace };

// The observation weights of Mallows (regcode < 0: min(1, sqrt(cucv)/z_i))
// and Schweppe (regcode > 0: 1/max(z_i, 1e-5)) regression from the
// leverages z_i = ||A^T x_i|| of the rows of x, A started from each
// column's median and scaled MAD.
RobustWeightsEnd qel_robust_reg_weights(int regcode, int n, int m, const double *x, int tdx, int L, double cucv,
                                        double *wgt, int max_iter, int print_iter, QelPrintRecord *print, double tol,
                                        int *nit, double *A, double *z, double *S);

// The derivative of qel_robust_psi of kind ipsi (taken as given: only 1 to
// 4 name a bounded psi, any other kind is least squares).
double qel_robust_psi_deriv(double t, int ipsi, double c, double h1, double h2, double h3);

// The inverse of the symmetric positive-definite n by n a (upper triangle,
// row stride lda) into x (both triangles, row stride ldx) by a Cholesky
// inverse refined with extended-precision residuals until a correction is
// within 2 eps of the inverse.  work holds (n+1)n + n*n + n doubles.
// kIllConditioned: a correction that did not halve.  *iterations counts
// corrections.
enum class SpdInverseEnd { kInverted, kNotPositiveDefinite, kIllConditioned };
SpdInverseEnd qel_spd_inverse_refined(int n, double eps, const double *a, int lda, double *x, int ldx, double *work,
                                      int *iterations);

// How the asymptotic covariance ended: kNotInverted, a matrix could not be
// inverted; kZeroFactor, the Huber correction factor is not positive (c
// still written, with the factor 1).
enum class RobustCovEnd { kFormed, kNotInverted, kZeroFactor };

// The asymptotic covariance matrix of robust regression estimates into c
// (m by m, row stride tdc, both triangles): regcode 0 Huber type (a
// corrected (X^T X)^-1), -1 Mallows, 1 Schweppe (the sandwich with inner
// terms from the observed residuals, covcode 0, or averaged over them,
// covcode 1).  q and r hold n doubles, s 5m^2 + 2m.
RobustCovEnd qel_robust_reg_covariance(int regcode, int ipsi, double cpsi, double h1, double h2, double h3,
                                       int covcode, double sigma, int n, int m, const double *x, int tdx,
                                       const double *rs, const double *wgt, double *c, int tdc, double *q, double *r,
                                       double *s);

// The constant beta of the scale step (see qel_robust_reg_iterate) for the
// sigma code (-1 median absolute residual, 0 fixed, 1 chi function), the
// regression code and the weights.  kTooMany: the Newton iteration of
// Mallows regression with the residual scale did not converge.
enum class RobustBetaEnd { kFound, kTooMany };
RobustBetaEnd qel_robust_reg_beta(int sigcode, int regcode, int ipsi, int n, double dchi, const double *wgt, double *beta,
                         int max_iter, double tol);

// How the iteration for the estimates ended.
// kChiRefused: a caller's chi function gave a value below 0 (or NaN);
// kNoScaleData: the median scale found no observation of positive weight.
enum class RobustIterStatus { kConverged, kTooFewDof, kSigmaNotPositive, kSolverFailed, kIterationLimit,
                              kNoWorkspace, kInternal, kChiRefused, kNoScaleData };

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

// G02HBF: the leverage matrix A of bounded-influence regression with the
// caller's weight function u and bounds; X column-major with leading
// dimension IX, WK m(m+1)/2 + n doubles, monitoring on UNIT.
void G02HBF(QelScalarFunction ucv, QelUserFnAdaptor adaptor, const int *n, const int *m, const double *x,
            const int *ix, double *a, double *z, const double *bl, const double *bd, const double *tol,
            const int *maxit, const int *nitmon, const int *unit, int *nit, double *wk, void *const *comm_ref,
            const void *extra, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG02hbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, M .lt. 1: M =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. 2: N =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, N .lt. M: N =',I16,' M =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n =%s, m =%s.\nConstraint: n >= m."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, IX .lt. N: IX =',I16,' N =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdx =%s, n =%s.\nConstraint: pdx >= n."},
    {.ierror = 2, .message = 99995, .lines = "(' ** On entry, diagonal element ',I4,' of A is 0.')",
     .code = QE_ZERO_DIAGONAL, .text = "QE_ZERO_DIAGONAL:\n    On entry, diagonal element %s of a is 0."},
    {.ierror = 2, .message = 99994, .lines = "(' ** On entry, TOL .le. 0: TOL =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0."},
    {.ierror = 2, .message = 99993, .lines = "(' ** On entry, MAXIT .lt. 1: MAXIT =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, maxit = %s.\nConstraint: maxit > 0."},
    {.ierror = 2, .message = 99992, .lines = "(' ** On entry, BL .le. 0: BL =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, bl = %s.\nConstraint: bl > 0."},
    {.ierror = 2, .message = 99991, .lines = "(' ** On entry, BD .le. 0: BD =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, bd = %s.\nConstraint: bd > 0."},
    {.ierror = 3, .message = 99990, .lines = "(' ** Value returned by UCV .lt. 0: U(',E13.5,') =',E13.5,'.')",
     .code = QE_FUN_RET_VAL, .text = "QE_FUN_RET_VAL:\n    Value returned by ucv function < 0: u(%s) = %s."},
    {.ierror = 4, .message = 99989,
     .lines = "(' ** Iterations to calculate weights failed to converge in MAXIT =',I16,' iterations.')",
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Iterations to calculate weights failed to converge\n    in maxit iterations: "
             "maxit = %s."},
};


// G02HDF: robust regression M-estimates with the caller's chi and psi
// functions (each through its adaptor), X column-major with leading
// dimension IX.  INDW 0 Huber, -1 Mallows, 1 Schweppe; ISIGMA -1 median
// absolute residual, 0 sigma held, 1 chi.  WK holds (m+4)n doubles, and for
// Mallows regression n(m+2) more: the rows, responses and root weights
// scaled in copies, so X, Y and WGT are only read.  Monitoring on NUNIT.
void G02HDF(QelScalarFunction chi, QelUserFnAdaptor chi_adaptor, QelScalarFunction psi, QelUserFnAdaptor psi_adaptor,
            const double *psip0, const double *beta, const int *indw, const int *isigma, const int *n, const int *m,
            const double *x, const int *ix, const double *y, const double *wgt, double *theta, int *k, double *sigma,
            double *rs, const double *tol, const double *eps, const int *maxit, const int *nitmon, const int *nunit,
            int *nit, double *wk, void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG02hdfFailures[] = {
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, N .lt. 2: N =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, M .lt. 1: M =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 1, .message = 99993, .lines = "(' ** On entry, N .le. M: N =',I16,' M =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n <= m: n =%s, m =%s."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, IX .lt. N: IX =',I16,' N =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdx =%s, n =%s.\nConstraint: pdx >= n."},
    {.ierror = 2, .message = 99991, .lines = "(' ** On entry, SIGMA .le. 0: SIGMA =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, *sigma = %s.\nConstraint: *sigma > 0."},
    {.ierror = 2, .message = 99990, .lines = "(' ** On entry, BETA .le. 0: BETA =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, beta = %s.\nConstraint: beta > 0."},
    {.ierror = 3, .message = 99989, .lines = "(' ** On entry, TOL .le. 0: TOL =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0."},
    {.ierror = 3, .message = 99988, .lines = "(' ** On entry, MAXIT .lt. 1: MAXIT =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, maxit = %s.\nConstraint: maxit > 0."},
    {.ierror = 4, .message = 99987, .lines = "(' ** Value given by CHI .lt. 0: CHI(',E13.5,') =',E13.5,'.')",
     .code = QE_CHI, .text = "QE_CHI:\n    Value given by chi function < 0: chi(%s) =%s."},
    {.ierror = 5, .message = 99986, .lines = "(' ** Estimated value of SIGMA is zero.')", .code = QE_ZERO_VALUE,
     .text = "QE_ZERO_VALUE:\n    Estimated value of *sigma is zero."},
    {.ierror = 6, .message = 99985,
     .lines = "(' ** Iterations to solve weighted least squares equations failed to converge.')",
     .code = QE_CONVERGENCE_SOL,
     .text = "QE_CONVERGENCE_SOL:\n    Iterations to solve weighted least squares equations failed   to "
             "converge."},
    {.ierror = 7, .message = 99983, .lines = "(' ** Weighted least squares equations not of full rank: rank =',I16,'.')",
     .code = QE_FULL_RANK,
     .text = "QE_FULL_RANK:\n    Weighted least squares equations not of full rank: rank =%s."},
    {.ierror = 8, .message = 99984,
     .lines = "(' ** Iterations to calculate THETA failed to converge in MAXIT iterations: MAXIT =',I16,'.')",
     .code = QE_CONVERGENCE_THETA,
     .text = "QE_CONVERGENCE_THETA:\n    Iterations to calculate estimates of theta failed to\n    converge in "
             "maxit iterations: maxit = %s."},
    {.ierror = 9, .message = 99982, .lines = "(' ** Value of N-K .le. 0: N =',I16,' K =',I16,'.')",
     .code = QE_ZERO_DF, .text = "QE_ZERO_DF:\n Value of n-*k <= 0: n = %s, *k = %s."},
    // The least-squares solver found no workspace or failed otherwise.
    {.ierror = 10, .message = 99981, .lines = "(' ** The least squares solver could not allocate its workspace.')",
     .code = QE_ALLOC_FAIL},
    {.ierror = 10, .message = 99980, .lines = "(' ** The least squares solver failed.')", .code = QE_INTERNAL_ERROR},
};

// G02HFF: the asymptotic covariance of robust regression estimates with
// the caller's psi and psi' functions (each through its adaptor): INDW as
// for G02HDF, INDC 1 averaged, 0 observed inner terms; X column-major with
// leading dimension IX, C (M by M, both triangles) with leading dimension
// IC.  WK holds 2n + 5m^2 + 2m doubles; its first n hold q_i and the next
// n r_i on exit for Mallows and Schweppe regression.
void G02HFF(QelScalarFunction psi, QelUserFnAdaptor psi_adaptor, QelScalarFunction psp, QelUserFnAdaptor psp_adaptor,
            const int *indw, const int *indc, const double *sigma, const int *n, const int *m, const double *x,
            const int *ix, const double *rs, const double *wgt, double *c, const int *ic, double *wk,
            void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG02hffFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 2: N =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, M .lt. 1: M =',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, N .le. M: N =',I16,' M =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n <= m: n =%s, m =%s."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, IX .lt. N: IX =',I16,' N =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdx =%s, n =%s.\nConstraint: pdx >= n."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, IC .lt. M: IC =',I16,' M =',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdc =%s, m =%s.\nConstraint: pdc >= m."},
    {.ierror = 2, .message = 99994, .lines = "(' ** On entry, SIGMA .le. 0: SIGMA =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, sigma = %s.\nConstraint: sigma > 0."},
    {.ierror = 2, .message = 99990, .lines = "(' ** On entry, an element of WGT .lt. 0.')",
     .code = QE_REAL_ARRAY_ELEM_CONS, .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, an element of wgt < 0."},
    {.ierror = 3, .message = 99993, .lines = "(' ** X''X matrix not positive definite.')", .code = QE_POS_DEF,
     .text = "QE_POS_DEF:\n    transpose(X)X matrix not positive definite."},
    {.ierror = 3, .message = 99992, .lines = "(' ** S1 matrix is singular or almost singular.')",
     .code = QE_SINGULAR, .text = "QE_SINGULAR:\n    S1 matrix is singular or almost singular."},
    {.ierror = 4, .message = 99991, .lines = "(' ** Correction factor = 0 (Huber type regression).')",
     .code = QE_CORRECTION_FACTOR, .text = "QE_CORRECTION_FACTOR:\n    Correction factor = 0 (Huber type regression)."},
};

}  // namespace qel
