// Internal interface of the estimation chapter: the robust psi and chi
// functions, the by-reference median and MAD, the M-estimation worker with
// caller-supplied functions and the adaptor through which by-reference
// workers call a caller's one-value function.
#pragma once

#include "foundation/worker_frame.h"
#include "nonparam/g07/qel_g07.h"

namespace qel {

// The MAD scaled to estimate the standard deviation of a Normal sample.
inline constexpr double kMadScale = 1.482602218505176;

// The psi function of kind |ipsi|: 1 Huber (constant c), 2 Hampel's three
// parts (0 <= h1 <= h2 <= h3), 3 Andrews' sine wave, 4 Tukey's biweight,
// any other kind least squares (psi(t) = t).  NaN gives NaN.
double qel_robust_psi(double t, int ipsi, double c, double h1, double h2, double h3);

// Huber's chi function min(|t|, c)^2 / 2 for the kinds 1 to 4, t^2 / 2 for
// every other ipsi (a negative one included).
double qel_robust_chi(double t, int ipsi, double c);

// How a by-reference worker calls a caller's function: through the adaptor
// passed beside it, with the address of the argument value, the address of
// the word that holds the caller's comm pointer, and one word that the
// adaptor ignores.
using QelUserFnAdaptor = double (*)(QelScalarFunction fn, const double *t, void *const *comm, const void *extra);

// The adaptor of one-value functions: returns fn(*t, *comm).
double qel_user_fn_adaptor(QelScalarFunction fn, const double *t, void *const *comm, const void *extra);

// By reference: median XME, MAD XMD and XSD = 1.482602218505176 XMD of
// X(1..N), Y receiving X sorted.  IFAIL 1 for N <= 1 (the outputs keep
// their values).
void G07DAF(const int *n, const double *x, double *y, double *xme, double *xmd, double *xsd, char *errbuf,
            int errbuf_len, int *ifail);

// By reference: location and scale M-estimates with the caller's CHI (when
// ISIGMA is 1) and PSI, each called through its adaptor with the comm
// reference and the word `extra`.  WRK holds N doubles (the sorted X when
// the starting values are taken from the data).  Failures: the rows of
// kG07dcfFailures.
void G07DCF(QelScalarFunction chi, QelUserFnAdaptor chi_adaptor, QelScalarFunction psi, QelUserFnAdaptor psi_adaptor,
            const int *isigma, const int *n, const double *x, const double *beta, double *theta, double *sigma,
            const int *maxit, const double *tol, double *rs, int *nit, double *wrk, void *const *comm,
            const void *extra, char *errbuf, int errbuf_len, int *ifail);

// The failures of G07DAF; no public routine reports them (its only caller
// checks N first).
inline constexpr WorkerFailure kG07dafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')"},
};

// The failures of G07DCF with the reports of g07dcc.
inline constexpr WorkerFailure kG07dcfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n > 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, TOL .le. 0.0: TOL = ',1P,E13.5,'.')",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0.0."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MAXIT .le. 0: MAXIT = ',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, maxit = %s.\nConstraint: maxit > 0."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, ISIGMA .ne. 0 or 1: ISIGMA = ',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, isigma is not equal to 0 or 1: isigma = %s."},
    {.ierror = 2, .message = 99991, .lines = "(' ** On entry, BETA .le. 0.0: BETA = ',1P,E13.5,'.')",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, beta = %s.\nConstraint: beta > 0.0."},
    {.ierror = 3, .message = 99994, .lines = "(' ** All elements of X are equal.')",
     .code = QE_REAL_ARRAY_ELEM_CONS, .text = "QE_REAL_ARRAY_ELEM_CONS:\n    All elements of x are equal."},
    {.ierror = 4, .message = 99995,
     .lines = "(' ** Current estimate of SIGMA is zero or negative: SI','GMA=',1P,E13.5,'.')",
     .code = QE_SIGMA_NEGATIVE,
     .text = "QE_SIGMA_NEGATIVE:\n    Current estimate of *sigma is zero or negative: *sigma=%s."},
    {.ierror = 5, .message = 99992,
     .lines = "(' ** Number of iterations required exceeds MAXIT: MAXI','T =',I12,'.')",
     .code = QE_TOO_MANY_ITER,
     .text = "QE_TOO_MANY_ITER:\n    Number of iterations required exceeds maxit: maxit =%s."},
    {.ierror = 6, .message = 99993, .lines = "(' ** All winsorized residuals are zero.')", .code = QE_ZERO_RESID,
     .text = "QE_ZERO_RESID:\n    All winsorized residuals are zero."},
    {.ierror = 7, .message = 99990,
     .lines = "(' ** The CHI function returned a negative value: CHI = ',1P,E13.5,'.')", .code = QE_FUN_RET_VAL,
     .text = "QE_FUN_RET_VAL:\n    The chi function returned a negative value: chi = %s."},
};

}  // namespace qel
