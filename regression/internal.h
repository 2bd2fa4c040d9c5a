// Internal pieces of the linear regression routines: the updates of a
// triangular factor by one row, and the two ways of solving from a QR
// factorisation that the fitting routines share.
#pragma once

#include <cstddef>

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "foundation/qel_output.h"
#include "foundation/worker_frame.h"
#include "regression/qel_g02.h"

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

// ---- Cross-products, correlations and residual diagnostics

// The weighted means, sum of weights and packed cross-products (about the
// means, Qel_MeanInclude, or about zero, Qel_MeanZero) of the n by m
// row-major x with stride tdx, weights wt (null: all 1).  x, sw, wmean and
// c are not checked for null.
void g02buc_0(Qel_MeanTerm mean, int n, int m, const double x[], int tdx, const double wt[], double *sw,
              double wmean[], double c[], QelErrorRecord *fail);

// By-reference workers.  MEAN is 'M' (about the means) or 'Z' (about
// zero), WEIGHT 'U' (unweighted) or 'W' (weighted), either case; X is N by
// M column-major.  IFAIL 1 N, M or LDX, 2 MEAN, 3 WEIGHT, 4 a negative
// weight.
void G02BUF(const char *mean, int mean_len, const char *weight, int weight_len, const int *n, const int *m,
            const double x[], const int *ldx, const double wt[], double *sw, double wmean[], double c[],
            char *errbuf, int errbuf_len, int *ifail);
// One observation of weight WT added to SW, XBAR and C.  IFAIL 1 INCX or
// M, 2 SW < 0, 3 SW + WT < 0, 4 MEAN.
void G02BTF(const char *mean, int mean_len, const int *m, const double *wt, const double x[], const int *incx,
            double *sw, double xbar[], double c[], char *errbuf, int errbuf_len, int *ifail);
// The packed correlations, in place, from packed cross-products.  IFAIL 1
// M < 1, 2 a variable of zero variance (the matrix is still converted).
void G02BWF(const int *m, double r[], char *errbuf, int errbuf_len, int *ifail);
// The Durbin-Watson statistic and its bound probabilities; WORK of N
// doubles.  IFAIL 1 IP or N, 2 the mean of RES is not near 0, 3 all
// residuals identical.
void G02FCF(const int *n, const int *ip, const double res[], double *d, double *pdl, double *pdu, double work[],
            char *errbuf, int errbuf_len, int *ifail);

// By-value worker of the partial correlations: r and p column-major, wk of
// ny*nx + nx(nx+1)/2 doubles.  Failure 1 or 2 an argument, 3 the
// correlations of the fixed variables singular, 4 a zero partial variance
// or a partial correlation above one.  Returns the failure number.
int G02BYF(int m, int ny, int nx, const int isz[], const double r[], int ldr, double p[], int ldp, double wk[],
           int *ifail);

// The 0-based ranks of the k values y, ties receiving the mean of their
// ranks, from the index vector (index[s] is the item at sorted position s),
// and the tie terms *p = k(k-1)/2 - sum t(t-1)/2 and *q = (k^3-k)/2 -
// sum (t^3-t)/2 over the runs of t tied values.
void qel_rank_ties(int k, const double y[], const int index[], double rank[], double *p, double *q);

// Kendall's tau (*tau) and Spearman's coefficient (*rho), corrected for
// ties, of two variables with ranks u and w and tie terms pu, qu, pw, qw
// from qel_rank_ties; 0 when a variable is constant.
void qel_rank_pair_corr(int k, const double u[], const double w[], double pu, double qu, double pw, double qw,
                        double *tau, double *rho);

// ---- Robust covariance

// The weight function of the engine: u(t), u'(t), w(t) and w'(t) through
// the four pointers; comm is the engine's argument, passed on unchanged.
using QelRobcovWeights = void (*)(double t, void *comm, double *u, double *ud, double *w, double *wd);

// The robust covariance iteration from the packed upper triangular A and
// theta (the data n by m row-major with stride tdx): the final A, theta,
// weights wt (u(t_i)), *nit and cov = (A A')^-1 packed; wk holds 2m
// doubles; monitoring every print_iter passes on print_record.  fail must
// not be null; its errnum is always set: 1 or 2 an argument, 3 a constant
// column, 4 a negative weight, 5 the iteration limit (cov formed), 6 a
// zero sum, 0 converged.
void g02hlc_0(QelRobcovWeights ucv, void *comm, int v_choice, int n, int m, const double x[], int tdx, double cov[],
              double a[], double wt[], double theta[], double bl, double bd, int maxit, int print_iter, double tol,
              int *nit, double wk[], QelPrintRecord *print_record, QelErrorRecord *fail);

// The Huber-type weights of g02hkc with comm = {a_u, b_u, c_w}: u = b_u/t^2
// above sqrt(b_u), a_u/t^2 below sqrt(a_u), else 1; w = c_w/t above c_w,
// else 1.
void qel_robcov_huber_weights(double t, void *comm, double *u, double *ud, double *w, double *wd);
// c_w of the proportion eps of gross errors (4 below 3.5e-6).
double qel_robcov_cw(double eps);
// P(a < chi2_m <= b) + 2a f_m(a)/z + 2b f_m(b)/z with a = max(m - z, 0),
// b = m + z; the last term only while the probability is below 1 - tol.
double qel_robcov_au_bu_equation(double z, int m, double tol);
// a_u and b_u of eps and m: the zero of the equation less 1/(1 - eps).
// False when the search fails (a value not a number, no bracket, or the
// zero finder fails).
bool qel_robcov_au_bu(double eps, int m, double *au, double *bu);
// E min(max(s X, a), b) for X ~ chi2_m; a when s <= 0 or NaN.
double qel_robcov_clipped_mean(double s, double m, double a, double b);
// The s with clipped mean m (the consistency factor of the estimate);
// false when the search fails.
bool qel_robcov_consistency_factor(double au, double bu, int m, double *factor);

// How the by-reference workers call the caller's weight functions: through
// the adaptor passed beside the function, with the address of t, the
// address of the word holding comm and one word the adaptor ignores.
using QelUcvAdaptor = void (*)(QelUcvFunction fn, const double *t, double *u, double *ud, double *w, double *wd,
                               void *const *comm_ref, const void *extra);
using QelUcvPairAdaptor = void (*)(QelUcvPairFunction fn, const double *t, double *u, double *w,
                                   void *const *comm_ref, const void *extra);
// fn(*t, u, ud, w, wd, *comm_ref) and fn(*t, u, w, *comm_ref).
void qel_ucv_adaptor(QelUcvFunction fn, const double *t, double *u, double *ud, double *w, double *wd,
                     void *const *comm_ref, const void *extra);
void qel_ucv_pair_adaptor(QelUcvPairFunction fn, const double *t, double *u, double *w, void *const *comm_ref,
                          const void *extra);

// By reference: the robust covariance iteration with the caller's weight
// function; X column-major with leading dimension LDX, WK 2M doubles,
// monitoring on UNIT.  Failures: the rows below.
void G02HLF(QelUcvFunction ucv, QelUcvAdaptor adaptor, const int *v_choice, const int *n, const int *m,
            const double *x, const int *ldx, double *cov, double *a, double *wt, double *theta, const double *bl,
            const double *bd, const int *maxit, const int *print_iter, const int *unit, const double *tol, int *nit,
            double *wk, void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail);
void G02HMF(QelUcvPairFunction ucv, QelUcvPairAdaptor adaptor, const int *v_choice, const int *n, const int *m,
            const double *x, const int *ldx, double *cov, double *a, double *wt, double *theta, const double *bl,
            const double *bd, const int *maxit, const int *print_iter, const int *unit, const double *tol, int *nit,
            double *wk, void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail);

// The failures the two workers share, then each one's own.
#define QEL_ROBCOV_COMMON_FAILURES                                                                                \
  {.ierror = 1, .message = 99999, .lines = "(' ** On entry, M .lt. 1: M =',I16,'.')", .code = QE_INT,            \
   .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},                                                \
      {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. 2: N =',I16,'.')", .code = QE_INT,        \
       .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."},                                            \
      {.ierror = 1, .message = 99997, .lines = "(' ** On entry, N .lt. M: N =',I16,' M =',I16,'.')",             \
       .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n =%s, m =%s.\nConstraint: n >= m."},                  \
      {.ierror = 1, .message = 99996, .lines = "(' ** On entry, LDX .lt. N: LDX =',I16,' N =',I16,'.')",         \
       .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdx =%s, n =%s.\nConstraint: pdx >= n."},              \
      {.ierror = 2, .message = 99995, .lines = "(' ** On entry, diagonal element ',I4,' of A is 0.0.')",          \
       .code = QE_ZERO_DIAGONAL, .text = "QE_ZERO_DIAGONAL:\n    On entry, diagonal element %s of a is 0.0."},    \
      {.ierror = 2, .message = 99994, .lines = "(' ** On entry, TOL .le. 0.0: TOL =',E13.5,'.')", .code = QE_REAL, \
       .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0.0."},                                      \
      {.ierror = 2, .message = 99993, .lines = "(' ** On entry, MAXIT .le. 0: MAXIT =',I16,'.')", .code = QE_INT, \
       .text = "QE_INT:\n    On entry, maxit = %s.\nConstraint: maxit > 0."},                                     \
      {.ierror = 4, .message = 99990,                                                                             \
       .lines = "(' ** U value returned by UCV .lt. 0.0: U(',E13.5,') =',E13.5,'.')", .code = QE_FUN_RET_VAL,     \
       .text = "QE_FUN_RET_VAL:\n    u value returned by ucv < 0.0: u(%s) =%s."},                                 \
      {.ierror = 5, .message = 99989, .lines = "(' ** Iterations to calculate weights failed to converge.')",     \
       .code = QE_CONVERGENCE,                                                                                    \
       .text = "QE_CONVERGENCE:\n    Iterations to calculate weights failed to converge."},                       \
      {.ierror = 4, .message = 99981,                                                                             \
       .lines = "(' ** W value returned by UCV .lt. 0.0: W(',E13.5,') =',E13.5,'.')", .code = QE_FUN_RET_VAL,     \
       .text = "QE_FUN_RET_VAL:\n    w value returned by ucv < 0.0: w(%s) =%s."},                                 \
      {.ierror = 3, .message = 99979, .lines = "(' ** Column ',I16,' of X has constant value.')",                 \
       .code = QE_CONST_COL, .text = "QE_CONST_COL:\n    Column %s of x has constant value."}

inline constexpr WorkerFailure kG02hlfFailures[] = {
    QEL_ROBCOV_COMMON_FAILURES,
    {.ierror = 2, .message = 99992, .lines = "(' ** On entry, BL .le. 0.0: BL =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, bl = %s.\nConstraint: bl > 0.0."},
    {.ierror = 2, .message = 99991, .lines = "(' ** On entry, BD .le. 0.0: BD =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, bd = %s.\nConstraint: bd > 0.0."},
    {.ierror = 6, .message = 99980, .lines = "(' ** The sum D3 is zero.')", .code = QE_ZERO_SUM,
     .text = "QE_ZERO_SUM:\n    The sum D3 is zero."},
    {.ierror = 6, .message = 99978, .lines = "(' ** The sum D1 is zero.')", .code = QE_ZERO_SUM,
     .text = "QE_ZERO_SUM:\n    The sum D1 is zero."},
    {.ierror = 6, .message = 99977, .lines = "(' ** The sum D2 is zero.')", .code = QE_ZERO_SUM,
     .text = "QE_ZERO_SUM:\n    The sum D2 is zero."},
};

inline constexpr WorkerFailure kG02hmfFailures[] = {
    QEL_ROBCOV_COMMON_FAILURES,
    {.ierror = 2, .message = 99992, .lines = "(' ** On entry, BL .le. 0: BL =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, bl = %s.\nConstraint: bl > 0."},
    {.ierror = 2, .message = 99991, .lines = "(' ** On entry, BD .le. 0: BD =',E13.5,'.')", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, bd = %s.\nConstraint: bd > 0."},
    {.ierror = 6, .message = 99980, .lines = "(' ** Sum of w''s (D1) is zero.')", .code = QE_ZERO_SUM,
     .text = "QE_ZERO_SUM:\n    Sum of w's (D1) is zero."},
    {.ierror = 6, .message = 99978, .lines = "(' ** Sum of u''s (D2) is zero.')", .code = QE_ZERO_SUM,
     .text = "QE_ZERO_SUM:\n    Sum of u's (D2) is zero."},
};
#undef QEL_ROBCOV_COMMON_FAILURES

}  // namespace qel
