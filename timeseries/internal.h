// Internal interface of the time-series chapter: the by-reference workers
// of the differencing and of the range-mean data, with their failure rows,
// and the by-value worker of the residual diagnostics.
#pragma once

#include "foundation/worker_frame.h"
#include "timeseries/qel_g13.h"

namespace qel {

// By reference: the series X(1..NX) differenced ND times and seasonally
// (period NS) NDS times into XD, NXD values.  Failures: kG13aafFailures.
void G13AAF(const double *x, const int *nx, const int *nd, const int *nds, const int *ns, double *xd, int *nxd,
            char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13aafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, ND .lt. 0: ND =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, d = %s.\nConstraint: d >= 0."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, NDS .lt. 0: NDS =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ds = %s.\nConstraint: ds >= 0."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, NS .lt. 0: NS =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, s = %s.\nConstraint: s >= 0."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, NS .eq. 0 and NDS .gt. 0:',/'     NDS =',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, s = 0 and ds > 0:\n    ds =%s."},
    {.ierror = 2, .message = 99995,
     .lines = "(' ** On entry, NX .le. ND+(NDS*NS):',/'     NX =',I16,'  ND =',I16,/'     NDS =',I16,'  NS =',I16)",
     .code = QE_INT_4, .text = "QE_INT_4:\n    On entry, nx <= d+(ds*s):\n    nx =%s, d =%s\n    ds =%s, s =%s."},
};

// By reference: means and ranges (RS 'R' or 'r') or standard deviations
// ('S' or 's') of the NGRPS groups of M values ending at Z(N).  Failures:
// kG13aufFailures.
void G13AUF(const int *n, const double *z, const int *m, const int *ngrps, const char *rs, int rs_len, double *y,
            double *mean, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13aufFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, M .lt. 2: M = ',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 2."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. M: N = ',I16,' and M = ',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n = %s, m = %s.\nConstraint: n >= m."},
    {.ierror = 1, .message = 99997,
     .lines = "(' ** On entry, NGRPS does not equal N/M:',/'     N = ',I16,' M = ',I16,' NGRPS = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, RS is not valid: RS = ',A1,'.')",
     .code = QE_INTERNAL_ERROR},
};

// ---- The reflection pair and the condition estimate of the square root
// Kalman filters and the Hessenberg reductions.

// Builds P = I - u u'/zeta, u = (zeta, z), that maps (alpha, x) to (beta, 0)
// for the k elements x[i*incx]: alpha := beta, x := z = -x/beta.  zeta = 0
// (P = I, alpha and x unchanged) for k < 1 and for an x whose scale is 0 or
// below tol*|alpha| (the threshold is 0 unless 0 < tol <= 1).
void qel_householder_generate(int k, double *alpha, double *x, int incx, double tol, double *zeta);

// (y1, y) := P (y1, y) for the P of qel_householder_generate given by zeta
// and the k elements z[i*incz]; nothing when zeta is 0.
void qel_householder_apply(int k, const double *z, int incz, double zeta, double *y1, double *y, int incy);

// Reciprocal 1-norm condition number of the k by k triangle (UpperTriangular
// or LowerTriangular; the other part taken as zero) of the row-major m, by
// inversion with the complex solver.  status: 0 done, 1 m singular, 2 no
// workspace (rcond 0 with a non-zero status).
void qel_rcond_by_inversion(MatrixShape triangle, int k, const double *m, int stride, double *rcond, int *status);

namespace byval {

// By value: the residual diagnostics of g13asc.  ORDERS is the orders
// record, RCM the M by M column-major matrix (leading dimension IRCM),
// IW(LIW) and WORK(LWORK) the work arrays.  Returns and stores IFAIL:
// 1 invalid arguments or work lengths, 2 an operator outside its region,
// 3 residuals of near-zero variance, 4 eigenvalues not found, 5 an AR and
// an MA operator with a common factor, 6 a non-positive diagonal of RCM.
int G13ASF(int n, const double *v, const QelArimaOrders *orders, int m, const double *par, int npar, double *r,
           double *rcm, int ircm, double *chi, int *idf, double *siglev, int *iw, int liw, double *work, int lwork,
           int *ifail);

}  // namespace byval

}  // namespace qel
