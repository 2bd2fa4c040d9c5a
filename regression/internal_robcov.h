// Robust covariance: the engine g02hlc_0 with the built-in weights and the
// by-reference workers G02HLF and G02HMF with the caller's weight function,
// and their failures.
#pragma once

#include "foundation/qel_output.h"
#include "foundation/worker_frame.h"
#include "regression/internal.h"

namespace qel {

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
