// Internal interface of the time-series chapter: the by-reference workers
// of the differencing and of the range-mean data, with their failure rows,
// and the by-value worker of the residual diagnostics.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

#include "foundation/qel_output.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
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
// workspace, 3 a NaN in the triangle (rcond 0 with a non-zero status).
void qel_rcond_by_inversion(MatrixShape triangle, int k, const double *m, int stride, double *rcond, int *status);
// ---- Spectral estimation of one series ----
//
// What a by-reference real transform's IFAIL says: 0, QE_C06_FACTOR_GT
// (a factor too large), QE_C06_TOO_MANY_FACTORS, or QE_INTERNAL_ERROR.
inline int qel_tsa_transform_code(int ifail) {
  switch (ifail) {
    case 0:
      return 0;
    case 1:
      return QE_C06_FACTOR_GT;
    case 2:
      return QE_C06_TOO_MANY_FACTORS;
    default:
      return QE_INTERNAL_ERROR;
  }
}
//
// The lag-window weight, the split cosine bell taper and the mean or trend
// correction come in two calling conventions with one arithmetic: by value
// (qel_tsa_lag_window, ...) and by reference (the _f twins).

// The weight w(code, x) of the lag window `code` (1 rectangular, 2 Bartlett,
// 3 Tukey, 4 Parzen; any other: 1) at x in [0, 1].
double qel_tsa_lag_window(int code, double x, double pi);
double qel_tsa_lag_window_f(const int *code, const double *x, const double *pi);

// Tapers m values at each end of x[0..n-1] in place with the split cosine
// bell (m <= 0: nothing).
void qel_tsa_taper(double x[], int n, int m, double pi);
void qel_tsa_taper_f(double x[], const int *n, const int *m, const double *pi);

// Removes nothing (k <= 0), the mean (k = 1) or the least-squares line
// (k >= 2) from x[0..n-1] in place.
void qel_tsa_detrend(double x[], int n, int k);
void qel_tsa_detrend_f(double x[], const int *n, const int *k);

// The spectrum core of g13cac and g13cbc.  IW 1..4: the lag-window
// estimate from autocovariances computed from XG(1..NX) (IC = 0, written
// to C(1..NC)) or supplied in C; IW 5 (by value only): the periodogram of
// XG(1..NX) smoothed by the trapezium frequency window whose flat
// proportion is C(1) (MW = NX: unsmoothed).  XG receives the NG estimates
// and zeros up to NXG, STATS the degrees of freedom, the two 95% limit
// factors and the bandwidth.  *status (0 on entry): 2 the transform of
// length KC failed (by value, IW 5: 2 a prime factor above 19, 20 too many
// factors, 6 another failure), 3 the transform of length L failed, 4 an
// estimate below zero, 5 a chi-square deviate failed.
void qel_tsa_spectrum_f(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw, const int *ic,
                        const int *nc, double c[], const int *kc, const int *l, const int *lg, const int *nxg,
                        double xg[], int *ng, double stats[], int *status);
void qel_tsa_spectrum(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l, int lg,
                      int nxg, double xg[], int *ng, double stats[], int *status);

// By reference: the checks of g13cac and the core.  LG 0 or 1.  Failures:
// kG13cafFailures.
void G13CAF(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw, const int *ic,
            const int *nc, double c[], const int *kc, const int *l, const int *lg, const int *nxg, double xg[],
            int *ng, double stats[], char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13cafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NX.lt.1 : NX = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, nx = %s.\nConstraint: nx >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IC.eq.0 and MTX.lt.0 : MTX = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtx < 0: mtx =%s."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IC.eq.0 and MTX.gt.2 : MTX = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtx > 2: mtx =%s."},
    {.ierror = 1, .message = 99996,
     .lines = "(' ** On entry, IC.eq.0 and NXG.lt.max(KC,L) :',/'    NXG = ',I16,' KC = ',I16,' L = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, ic = 0 and nxg < max(kc,l):\n    nxg =%s, kc =%s, l =%s."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, IC.ne.0 and NXG.lt.L :',/'    NXG = ',I16,' L = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, ic is not equal to 0 and nxg < l:\n    nxg =%s, l =%s."},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, PX.lt.0.0 : PX = ',1PE11.4)",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, px = %s.\nConstraint: px >= 0.0."},
    {.ierror = 1, .message = 99993, .lines = "(' ** On entry, PX.gt.1.0 : PX = ',1PE11.4)",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, px = %s.\nConstraint: px <= 1.0."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, IW.ne.1, 2, 3 or 4 : IW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, iw is not equal to 1, 2, 3 or 4: iw =%s."},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, MW.lt.1 : MW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, mw = %s.\nConstraint: mw >= 1."},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, MW.gt.NX : MW = ',I16,' NX = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, mw > nx:\n    mw =%s, nx =%s."},
    {.ierror = 1, .message = 99989, .lines = "(' ** On entry, NC.lt.MW : NC = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nc < mw:\n    nc =%s, mw =%s."},
    {.ierror = 1, .message = 99988, .lines = "(' ** On entry, NC.gt.NX : NC = ',I16,' NX = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nc > nx:\n    nc =%s, nx =%s."},
    {.ierror = 2, .message = 99987,
     .lines = "(' ** On entry, IC.eq.0 and KC.lt.(NX+NC) :',/'    KC = ',I16,' NX = ',I16,' NC = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, ic = 0 and kc < (nx+nc):\n    kc =%s, nx =%s, nc =%s."},
    {.ierror = 3, .message = 99986, .lines = "(' ** On entry, L.lt.2*MW-1 : L = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, l < 2*mw-1:\n    l =%s, mw =%s."},
    {.ierror = 2, .message = 99985,
     .lines = "(' ** KC has a prime factor exceeding 19, or more than 20 prime factors : KC = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    kc has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): kc =%s."},
    {.ierror = 3, .message = 99984,
     .lines = "(' ** L has a prime factor exceeding 19, or more than 20 prime factors : L = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    l has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): l =%s."},
    {.ierror = 4, .message = 99983, .lines = "(' ** One or more spectral estimates are negative.')",
     .code = QE_SPECTRAL_ESTIMATES,
     .text = "QE_SPECTRAL_ESTIMATES:\n    One or more spectral estimates are zero.\n    Consult the values in xg and "
             "stats."},
    {.ierror = 5, .message = 99982, .lines = "(' ** The calculation of confidence limit factors has failed.')",
     .code = QE_CONFID_LIMITS,
     .text = "QE_CONFID_LIMITS:\n    The calculation of confidence limit factors has failed."},
};

// g13cbc with the reallocation of its work array as a parameter (g13cbc
// passes x04bcc).
void qel_smoothed_periodogram(int nx, Qel_SeriesCorrection mt_correction, double px, int mw, double pw, int l, int kc,
                              Qel_SpectrumLogging lg_spect, const double x[], double **g, int *ng, double stats[],
                              QelErrorRecord *fail, void *(*reallocate)(void *, int));
// ---- Vector series

// The two calls of a worker that sizes its own workspace: `worker(query,
// work, lwork, iwork, errbuf, ifail)` first with QUERY 1 (it stores the
// sizes in WORK(1) and IWORK(1)), then, when that call passed, with QUERY
// 0 and workspaces of those sizes.  IFAIL of the last call in *ifail.
// Returns false after reporting QE_ALLOC_FAIL when the workspace cannot be
// had (a size above INT_MAX included).
template <class Worker>
bool qel_tsa_query_and_compute(QelErrorRecord *fail, const char *routine, char *errbuf, int *ifail, Worker &&worker) {
  const int query = 1, compute = 0, one = 1;
  double size = 0.0;
  int isize = 0;
  *ifail = 1;
  worker(&query, &size, &one, &isize, errbuf, ifail);
  if (*ifail != 0) return true;
  // A size above INT_MAX is refused before anything is allocated (and
  // before it is converted, which it may not survive).
  if (!(size <= INT_MAX)) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  const std::int64_t lwork = static_cast<std::int64_t>(size);
  Workspace<double> work(lwork);
  Workspace<int> iwork(isize);
  if (!work || !iwork) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  const int length = lwork < 1 ? 1 : static_cast<int>(lwork);
  *ifail = 1;
  worker(&compute, work.get(), &length, iwork.get(), errbuf, ifail);
  return true;
}

// Square matrices are column-major with a leading dimension; a sequence of
// them indexed by lag stores matrix l from (l-1) ld^2.

// By reference: P := Q R for matrices of order N (nothing when a leading
// dimension is below N).
void qel_matmul_f(const int *n, double *p, const int *ldp, const double *q, const int *ldq, const double *r,
                  const int *ldr);
// By reference: Y := Y + A X, A of order N.
void qel_matvec_add_f(const int *n, const double *a, const int *lda, const double *x, double *y);
// By reference: B (both triangles) := the upper triangle of A mirrored.
void qel_sym_from_upper_f(const int *n, const double *a, const int *lda, double *b, const int *ldb);

// det A of the symmetric A of order N (its upper triangle) by Cholesky
// factorisation; A is symmetric again afterwards.  False when A is not
// positive-definite or its determinant cannot be stored.
bool qel_tsa_sym_det(int n, int ld, double *a, double *det, double *work);
// X := A^-1 B (N right-hand sides) with iterative refinement, A symmetric
// positive-definite by its upper triangle (mirrored again afterwards); BB
// receives the residuals, WORK N doubles.  False when the solve fails.
bool qel_tsa_sym_solve(int n, int ld, double *a, const double *b, double *x, double *bb, double *work);

// Whittle's recursion of g13dbc, by reference.  Delta := C(T) - sum over
// j < T of W(j) C(T-j).
void qel_tsa_var_delta_f(const int *t, const int *ns, const double *c, const double *w, const int *ld,
                         double *delta);
// The two solves of one order and the new error covariances: with Vf in
// VF, Vb in VB and Delta in DELTA, WT := Delta Vb^-1, WBT := Delta^T Vf^-1,
// VFT := Vf - Delta Vb^-1 Delta^T, VBT := Vb - Delta^T Vf^-1 Delta.  DT is
// Delta^T, WORK NS doubles, BB NS^2.  Returns false when a solve fails.
bool qel_tsa_var_step_f(const int *ns, const int *ld, double *vf, double *vb, const double *delta, double *dt,
                        double *wt, double *wbt, double *vft, double *vbt, double *bb, double *work);
// W(j) := W(j) - W(T) WB(T-j), WB(T-j) := WB(T-j) - WB(T) W(j), j < T,
// from the matrices of order T-1; TMP holds 2 NS LD doubles.
void qel_tsa_var_update_f(const int *t, const int *ns, const int *ld, double *w, double *wb, double *tmp);
// P, V, D, W and WB of lags FROM .. NK set to zero.
void qel_tsa_var_zero_f(const int *from, const int *nk, const int *ns, const int *ld, double *p, double *v,
                        double *d, double *w, double *wb);
// The recursion itself; STATUS 0, 2 (C0 not positive-definite) or 3 (an
// error covariance not positive-definite, NVP orders completed).  WORK
// holds NS(2LD+1) doubles.
void qel_tsa_var_recursion_f(const double *c0, const double *c, const int *ld, const int *ns, const int *nk,
                             double *p, double *v0, double *v, double *d, double *db, double *w, double *wb,
                             int *nvp, double *work, int *status);

// By reference: g13dbc's worker; QUERY 1 stores the workspace size,
// NS(2 NSM + 1), in WORK(1).
void G13DBF(const int *query, const double *c0, const double *c, const int *nsm, const int *ns, const int *nl,
            const int *nk, double *p, double *v0, double *v, double *d, double *db, double *w, double *wb, int *nvp,
            double *work, const int *lwork, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NSM.lt.1 : NSM = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, NS.lt.1 : NS = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ns = %s.\nConstraint: ns >= 1."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, NS.gt.NSM : NS = ',I16,' NSM = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, NL.lt.1 : NL = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, nl = %s.\nConstraint: nl >= 1."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, NK.lt.1 : NK = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, nk = %s.\nConstraint: nk >= 1."},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, NK.gt.NL : NK = ',I16,' NL = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nk > nl:\n    nk =%s, nl =%s."},
    {.ierror = 1, .message = 99993,
     .lines = "(' ** On entry, LWORK is too small : LWORK = ',I16,' required = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99992, .lines = "(' ** C0 is not positive-definite')",
     .code = QE_POS_DEF, .text = "QE_POS_DEF:\n    c0 is not positive-definite."},
    {.ierror = 3, .message = 99991,
     .lines = "(' ** At lag NVP+1 .le. NK, D is not positive-definite : NVP = ',I16,' NK = ',I16)",
     .code = QE_POS_DEF,
     .text = "QE_POS_DEF:\n    At lag *nvp+1 <= nk, d is not positive-definite,\n    *nvp =%s, nk =%s."},
};

// By reference: series I of Z (leading dimension IK, N values) transformed
// by LETTER ('N' none, 'L' logarithm, 'S' square root, either case) into
// WORK(1..N); FLAG := 1 at the first value outside the transformation's
// domain.
void qel_tsa_transform_f(const int *i, const int *k, const int *n, const double *z, const int *ik, const char *letter,
                         int letter_len, double *work, int *flag);

// By reference: g13dlc's worker.  TR holds K letters; WORK K N doubles.
void G13DLF(const int *k, const int *n, const double *z, const int *ik, const char *tr, int tr_len, const int *id,
            const double *delta, double *w, int *nd, double *work, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dlfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N.lt.1 : N = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IK.lt.K : IK = ',I16,' K = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, ID(',I16,') .lt. 0')",
     .code = QE_INT_ARRAY_ELEM_CONS,
     .text = "QE_INT_ARRAY_ELEM_CONS:\n    On entry, element %s of id is less than zero."},
    {.ierror = 2, .message = 99995, .lines = "(' ** On entry, ID(',I16,') .ge. N')",
     .code = QE_INT_ARRAY_ELEM_CONS,
     .text = "QE_INT_ARRAY_ELEM_CONS:\n    On entry, element %s of id is greater than or equal to n."},
    {.ierror = 3, .message = 99994, .lines = "(' ** On entry, TR(',I16,') is not valid')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 4, .message = 99993, .lines = "(' ** On entry, one or more of the transformations is invalid')",
     .code = QE_TRANSFORMATION,
     .text = "QE_TRANSFORMATION:\n    On entry, one (or more) of the transformations requested is invalid."},
};

// By reference: g13dmc's worker; MATRIX 'V' (covariances) or 'R'
// (correlations), either case.
void G13DMF(const char *matrix, int matrix_len, const int *k, const int *n, const int *m, const double *w,
            const int *ik, double *wmean, double *r0, double *r, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dmfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, MATRIX is not valid : MATRIX = ',A1)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, K.lt.1 : K = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 1."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, N.lt.2 : N = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, IK.lt.K : IK = ',I16,' K = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, M.lt.1 or M.ge.N : M = ',I16,' N = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, m < 1 or m >= n:\n    m = %s, n = %s."},
    {.ierror = 2, .message = 99994, .lines = "(' ** On entry, at least one series has zero variance')",
     .code = QE_ZERO_VARIANCE,
     .text = "QE_ZERO_VARIANCE:\n    On entry, at least one of the series is such that all its elements are\n    "
             "practically identical giving zero (or near zero) variance."},
};

// The upper tail of the chi-square distribution with DF degrees of freedom
// at X (G01ECF, silent; a failure is ignored).
double qel_tsa_chi_square_upper(double x, double df);

// By reference: the recursion of g13dnc on the covariance matrices G(0..M)
// (column-major, order K, one after another in G): partial lag
// correlations PARLAG (leading dimension IK), X and PVALUE of lags 1 ..
// MAXLAG; WORK holds K^2 (4M + 5) + K doubles after G.  Returns false when
// the recursion ended early.
bool qel_tsa_partial_lag_corr_f(const int *k, const int *n, const int *m, const int *ik, const double *g,
                                const double *r, int *maxlag, double *parlag, double *x, double *pvalue,
                                double *work);

// By reference: g13dnc's worker; QUERY 1 stores the workspace size,
// K + K^2 (5M + 6), in WORK(1).
void G13DNF(const int *query, const int *k, const int *n, const int *m, const int *ik, const double *r0,
            const double *r, int *maxlag, double *parlag, double *x, double *pvalue, double *work, const int *lwork,
            char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dnfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N.lt.2 : N = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IK.lt.K : IK = ',I16,' K = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, M.lt.1 : M = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, M.ge.N : M = ',I16,' N = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, m >= n: m = %s  and n = %s."},
    {.ierror = 1, .message = 99994,
     .lines = "(' ** On entry, LWORK is too small : LWORK = ',I16,' required = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99993,
     .lines = "(' ** The recursive equations are ill-conditioned; results up to lag ',I16)",
     .code = QE_MATRIX_ILL_CONDITIONED,
     .text = "MATRIX_ILL_CONDITIONED:\n    The recursive equations used to compute the partial lag correlation\n"
             "    matrices are ill-conditioned (they have been computed up to lag %s)."},
};

// By reference: folds the row ALPHA X(1), X(1 + INCX), ... (P elements)
// into the upper triangular R (leading dimension LDR) by plane rotations,
// column by column; COSINES and SINES receive the rotations.
void qel_givens_row_f(const int *p, const double *alpha, const double *x, const int *incx, double *r,
                      const int *ldr, double *cosines, double *sines);
// By reference: adds one observation to the regression state [B | R]
// (leading dimension LDBR; B the K rotated responses, R the factor of the
// P columns in use): the design row is 1 (MEAN "M...") followed by the
// lagged values XLAG whose FLAGS (NVAR of them) are 1; the K responses Y
// are rotated with the row and their remainder added to the upper triangle
// of S (order K).  WEIGHT "U..." is unweighted (WT not read).  WORK holds
// 3P + K doubles.
void qel_regression_add_obs_f(const char *mean, int mean_len, const char *weight, int weight_len, const int *nvar,
                              const int *flags, double *br, const int *ldbr, const int *p, const double *xlag,
                              const int *k, const double *y, const double *wt, double *s, double *work);
// By reference: coefficients COEF and standard errors SE of series I at a
// fit with NOBS observations and P columns, from [B | R] and SII, the
// residual sum of squares of series I.  While COND_TEST is 1 the
// condition number of R is tested first (against 1/TOL; passing switches
// the test off).  PACKED holds P(P+1)/2 doubles, WORK P.  Returns false
// when R is too ill-conditioned.
bool qel_tsa_regression_coef_f(const int *k, const int *i, const int *nobs, const int *p, const double *br,
                               const int *ldbr, const double *sii, double *coef, double *se, double *packed,
                               const double *tol, double *work, int *cond_test);
// By reference: the partial autoregressions of g13dpc on WORK and IWORK
// as G13DPF lays them out; STATUS 0, or 2 when an order failed.
void qel_tsa_partial_ar_f(const int *k, const int *n, const double *z, const int *ik, const int *m, int *maxlag,
                          double *parlag, double *se, double *qq, double *x, double *pvalue, double *loglhd,
                          double *work, int *iwork, int *status);

// By reference: g13dpc's worker; QUERY 1 stores the workspace sizes,
// K(K + 1) + e(K + 2e + 4) doubles (e = KM + 1) in WORK(1) and KM ints in
// IWORK(1).
void G13DPF(const int *query, const int *k, const int *n, const double *z, const int *ik, const int *m, int *maxlag,
            double *parlag, double *se, double *qq, double *x, double *pvalue, double *loglhd, double *work,
            const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dpfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N.lt.4 : N = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 4."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IK.lt.K : IK = ',I16,' K = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, M.lt.1 : M = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 1, .message = 99995,
     .lines = "(' ** On entry, N-M-(K*M+1).lt.K : K = ',I16,' M = ',I16,' N = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, n-m-(k*m+1) < k: k = %s, m = %s\n    and n = %s."},
    {.ierror = 1, .message = 99994,
     .lines = "(' ** On entry, LWORK is too small : LWORK = ',I16,' required = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99993,
     .lines = "(' ** The recursive equations are ill-conditioned; results up to lag ',I16)",
     .code = QE_MATRIX_ILL_CONDITIONED,
     .text = "MATRIX_ILL_CONDITIONED:\n    The recursive equations used to compute the partial autoregression\n"
             "    matrices are ill-conditioned. They have been computed up to\n    lag %s."},
};

// By reference: the N = K IP eigenvalues (RR, RI) of the companion matrix
// of the operator with the IP parameter matrices PAR (order K), built as
// its transpose in A (N by N) ; IWORK N ints.  FLAG := 1 when the
// eigenvalue iteration fails.
void qel_tsa_companion_eigen_f(const int *ip, const int *k, const double *par, double *a, double *rr, double *ri,
                               int *iwork, const int *n, int *flag);

// By reference: g13dxc's worker; WORK (K IP)^2 doubles, IWORK K IP ints.
void G13DXF(const int *k, const int *ip, const double *par, double *rr, double *ri, double *rmod, double *work,
            int *iwork, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dxfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IP.lt.1 : IP = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ip = %s.\nConstraint: ip >= 1."},
    {.ierror = 2, .message = 99997, .lines = "(' ** An excessive number of iterations were needed for the eigenvalues')",
     .code = QE_EIGENVALUES,
     .text = "QE_EIGENVALUES:\n    An excessive number of iterations have been required to\n    calculate the eigenvalues."},
};
// ---- ARIMA and transfer-function filtering ---------------------------------

// Where the zeros of the operator 1 - c[0] B - ... - c[k-1] B^k lie: all
// outside the unit circle (kInside: the stationary or invertible region),
// some on it (within tol), or some inside it (kOutside).  The step-down
// recursion overwrites c; factor (when not null) receives the product of
// 1 - f^2 over the reflection coefficients f strictly inside.
// Autoregressive operators pass when kInside or kOnCircle, moving-average
// operators only when kInside.  A NaN coefficient gives kOutside.
enum class OperatorRegion { kInside, kOnCircle, kOutside };
OperatorRegion qel_operator_region(double c[], std::int64_t k, double tol, double *factor = nullptr);

// By reference: the series Y(1..NY) filtered by the inverse of the ARIMA
// model MR(1..7) (parameters PAR: phi, theta, Phi, Theta), optionally with
// back-forecasts from the series' own ARIMA model MR(8..14) (NMR = 14, its
// parameters after the filter's, constant C).  MODE 1 stores the length of
// WA that MODE 0 needs in WA(1).  Output in B(1..NB).  Failures:
// kG13bafFailures.
void G13BAF(const int *mode, const double *y, const int *ny, const int *mr, const int *nmr, const double *par,
            const int *npar, const double *c, double *wa, const int *nwa, double *b, const int *nb, char *errbuf,
            int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13bafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NMR .ne. 7 and NMR .ne. 14: NMR =',I10,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, the orders vector MR is invalid.')",
     .code = QE_ORDERS_ARIMA, .text = "QE_ORDERS_ARIMA:\n    On entry, arimaf or arimav is invalid."},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, NPAR is inconsistent with MR: NPAR =',I16,'.')",
     .code = QE_CONSTRAINT,
     .text = "QE_CONSTRAINT:\n    On entry, npar is inconsistent with arimaf and arimav: npar =%s."},
    {.ierror = 4, .message = 99996,
     .lines = "(' ** On entry, NY is too small to carry out requested ','filtering:',/'    NY =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ny is too small to carry out requested filtering:\n    ny =%s."},
    {.ierror = 5, .message = 99995, .lines = "(' ** On entry, WA is too small: the required length is',I20,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 6, .message = 99994, .lines = "(' ** On entry, B is too small: the required length is',I20,'.')",
     .code = QE_ARRAY_SIZE, .text = "QE_ARRAY_SIZE:\n    The array b is too small.\n    Minimum required size:%s."},
    {.ierror = 7, .message = 99993,
     .lines = "(' ** The filtering model is not stationary or not invertible.')", .code = QE_ORDERS_FILTER,
     .text = "QE_ORDERS_FILTER:\n    The orders vector for the filtering model is invalid."},
    {.ierror = 8, .message = 99992,
     .lines = "(' ** The ARIMA model of the series is not stationary or not invertible.')",
     .code = QE_ORDERS_ARIMA, .text = "QE_ORDERS_ARIMA:\n    The orders vector for the ARIMA model is invalid."},
    {.ierror = 9, .message = 99991,
     .lines = "(' ** The system for the initial values of the filtered series is singular.')",
     .code = QE_INIT_FILTER,
     .text = "QE_INIT_FILTER:\n    The initial values of the filtered series are\n    indeterminate for the given models."},
};

// By reference: the series Y(1..NY) passed through the transfer function
// with delay MR(1), numerator order MR(2) and denominator order MR(3)
// (parameters PAR: omega0..omegaq, delta1..deltap), optionally with
// back-forecasts from the series' ARIMA model MR(4..10) (NMR = 10, its
// parameters after the transfer function's, constant C).  MODE as for
// G13BAF.  Failures: kG13bbfFailures.
void G13BBF(const int *mode, const double *y, const int *ny, const int *mr, const int *nmr, const double *par,
            const int *npar, const double *c, double *wa, const int *nwa, double *b, const int *nb, char *errbuf,
            int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13bbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NMR .ne. 3 and NMR .ne. 10: NMR =',I10,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, MR(I) .lt. 0:',/'    I =',I16,', MR(I) =',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MR(10) .eq. 1.')", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99996,
     .lines = "(' ** On entry, MR(10) .eq. 0 and MR(7)+MR(8)+MR(9) .ne. 0:',/'    MR(7) =',I16,', MR(8) =',"
              "I16,', MR(9) =',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99995,
     .lines = "(' ** On entry, MR(10) .ne. 0 and MR(7)+MR(8)+MR(9) .eq. 0:',/'    MR(7) =',I16,', MR(8) =',"
              "I16,', MR(9) =',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, NPAR is inconsistent with MR: NPAR =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, npar is inconsistent with transfv and arimas: npar =%s."},
    {.ierror = 3, .message = 99993, .lines = "(' ** The series Y is too short for the requested filtering.')",
     .code = QE_TIME_SERIES, .text = "QE_TIME_SERIES:\n    The supplied time-series is too short."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, WA is too small: the required length is',I20,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, B is too small: the required length is',I20,'.')",
     .code = QE_ARRAY_SIZE, .text = "QE_ARRAY_SIZE:\n    The array b is too small.\n    Minimum required size:%s."},
    {.ierror = 9, .message = 99990,
     .lines = "(' ** The system for the starting values of the transfer function is singular.')",
     .code = QE_SINGULAR,
     .text = "QE_SINGULAR:\n    The matrix used to solve for starting values for MA is singular."},
    {.ierror = 2, .message = 99989,
     .lines = "(' ** The transfer function or the ARIMA model has invalid parameters.')",
     .code = QE_MODEL_PARAMS, .text = "QE_MODEL_PARAMS:\n    A supplied model has invalid parameters."},
};

// The public side of the two filters.

// The same rules on the orders o (p, d, q, bigp, bigd, bigq, s), the
// constraint texts naming them as member[0 .. 6].
bool qel_orders_valid(QelErrorRecord *fail, const char *routine, const int o[7], const char *const member[7],
                      bool need_arma);
// The orders record `name` (arimaf, arimav, arimas) obeys the rules of an
// ARIMA model: no negative order, s not 1, a seasonal part exactly when s
// is set, and, with `need_arma`, at least one ARMA parameter; else
// QE_CONSTRAINT naming the rule, and false.
bool qel_arima_orders_valid(QelErrorRecord *fail, const char *routine, const QelArimaOrders *o, const char *name,
                            bool need_arma);

// The orders as a worker's orders vector: p, d, q, bigp, bigd, bigq, s.
void qel_arima_orders_vector(const QelArimaOrders *o, int mr[7]);

// Runs a worker that sizes its own workspace: call(1, wa, 1, ifail) stores
// the length it needs in wa[0]; a workspace of that length (at least one)
// is then allocated and call(0, wa, length, ifail) does the work.  A length
// beyond what the allocator takes is QE_ALLOC_FAIL, reported under
// `routine` (false returned); it becomes an int only after that check.  A
// failure of the worker is left in *ifail for the caller to decode.
template <class Call>
bool qel_filter_with_query(QelErrorRecord *fail, const char *routine, int *ifail, Call &&call) {
  double query = 0.0;
  call(1, &query, 1, ifail);
  if (*ifail != 0) return true;
  if (!(query >= 0.0 && query <= static_cast<double>(INT_MAX))) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  const int length = std::max(static_cast<int>(query), 1);
  Workspace<double> wa(length);
  if (!wa) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  *ifail = 1;
  call(0, wa.get(), length, ifail);
  return true;
}

// The filtering engine of G13BAF and G13BBF.

// One convolution stage, applied `repeat` times: x(t) := lead x(t - delay)
// - sum_j coef[j-1] x(t - delay - j lag), j = 1..count; each application
// leaves delay + count lag values at the start of the stretch undefined.
struct FilterStage {
  double lead;
  std::int64_t delay;
  std::int64_t lag;
  const double *coef;
  std::int64_t count;
  std::int64_t repeat;
};

// One recursive stage: a(t) := v(t) + sum_j coef[j-1] a(t - j lag).
struct RecursiveStage {
  const double *coef;
  std::int64_t count;
  std::int64_t lag;
};

// The series' own ARIMA model that supplies the back-forecasts: orders
// (p, d, q, bigp, bigd, bigq, s), its phi and Phi, and the constant.
struct SeriesModel {
  const int *orders;
  const double *phi;
  const double *bigphi;
  double constant;
};

enum class FilterOutcome { kDone, kTooShort, kSingular };

// Filters b(0..ny-1) in place: the convolution stages in order, then the
// recursive stages in order with zero pre-sample values; the values the
// stages leave undefined at the start, and b(ny..nb-1), become 0.
FilterOutcome qel_filter_series(double *b, std::int64_t ny, std::int64_t nb, const FilterStage *stages,
                                int nstages, const RecursiveStage *recursions, int nrecursions);

// Filters y(0..ny-1) into b(0..ny-1) after extending it backwards by m
// back-forecasts from the series model: the convolution stages (whose
// spans sum to at most m), then the recursive stages multiplied out into
// one operator of nrec = sum count*lag coefficients (nrec <= m), whose nrec
// pre-sample values are held at `level`.  The back-forecasts nearest the
// start and the pre-sample values solve one linear system of order
// k = K' + nrec, K' = p + s bigp + d + s bigd the degree of the series
// model's autoregressive and differencing operators multiplied out; wa
// holds k(k+2) doubles.  b holds ny + m elements at least; b(ny..nb-1)
// become 0.  kTooShort when ny < K'.
FilterOutcome qel_filter_extended(const double *y, std::int64_t ny, std::int64_t m, double *b, std::int64_t nb,
                                  const SeriesModel &model, const FilterStage *stages, int nstages,
                                  const RecursiveStage *recursions, int nrecursions, double level, double *wa);

// The operators of the ARIMA model with orders (p, d, q, bigp, bigd, bigq,
// s) and parameters par (phi, theta, Phi, Theta) pass the region test with
// tolerance tol: the autoregressive ones inside or on the unit circle, the
// moving-average ones inside.  The coefficients are copied to scratch
// (p + q + bigp + bigq elements), which the test overwrites.
bool qel_arima_operators_pass(const int *orders, const double *par, double *scratch, double tol);

// The degree P*' + D*' of the series model's multiplied-out operator, and
// its constant term for the backward recursion: constant phi'(1) Phi'(1),
// negated when d' + bigd' is odd.
std::int64_t qel_series_operator_degree(const int *orders);
double qel_backward_constant(const SeriesModel &model);

// ---- Options and printing of the multi-input models -----------------------

// The caller's outfile member holds a NUL within its 512 characters; else
// QE_NOT_APPEND_FILE naming the first 512 characters, and false.  A null
// record passes.
bool qel_tsa_outfile_terminated(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller);

// The output-file test of g13bec: a caller's non-empty outfile must hold
// its NUL (above), must not be "stdin" and must open for appending and
// close again (QE_NOT_APPEND_FILE, QE_NOT_CLOSE_FILE naming it).
bool qel_tsa_outfile_check(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller);

// The effective options of g13bec in `local` (initialised here, with the
// defaults Qel_Soln, Qel_Exact, max_iter 50, alpha 0.01, beta 10, delta
// 1000, gamma max(100 eps, 1e-7), outfile "stdout"), merged with the
// caller's record when given (whose unset criteria, max_iter, alpha, beta,
// delta and gamma receive the defaults and whose name becomes "g13bec");
// then the print record (chapter "G13") and, with list 1, the option list
// for nseries series.  False after a refused outfile (reported).
bool qel_g13bec_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries);

// The same for g13bjc: only list, cfixed and outfile are taken; the
// outfile member must hold its NUL (checked before the option list).
bool qel_g13bjc_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries);

// The monitoring of one iterate: unless the print level is unset or
// Qel_NoPrint, it_prt is set to 1 and the print function called with st,
// or, unless the level is Qel_Soln or sol_prt is 1, the iteration line
// printed, with Qel_Soln_Iter_Full one line per parameter.
void qel_tsa_monitor(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st);

// The result block: unless Qel_NoPrint, sol_prt is set to 1 and the print
// function called, or, unless Qel_Iter, the iteration count (o->iter), the
// parameters with their standard deviations, rss, objf and df printed.
void qel_tsa_result(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st);

// Two work arrays of n doubles each (at least one, whatever n), x and y,
// from the library's workspaces; held() is false when either was refused.
struct TsaWorkPair {
  explicit TsaWorkPair(std::int64_t n)
      : x_block(std::max<std::int64_t>(n, 1)), y_block(std::max<std::int64_t>(n, 1)), x(x_block.get()),
        y(y_block.get()) {}
  bool held() const { return x != nullptr && y != nullptr; }

  Workspace<double> x_block;
  Workspace<double> y_block;
  double *const x;
  double *const y;
};

// ---- Cross spectrum of two series ----

// The value z_k of the Hermitian sequence of length n held in half-complex
// form in p[0..n-1], for any integer k with |k| <= n (z_{-k} = conj z_k).
QelComplex qel_tsa_hermitian_value(const double p[], int n, int k);
QelComplex qel_tsa_hermitian_value_f(const double p[], const int *n, const int *k);

// The statuses of the cross-spectrum core.
inline constexpr int kCrossSpectrumDone = 0;
inline constexpr int kCrossSpectrumCovarianceTransform = 2;  // IW 1..4: the transforms of length KC failed
inline constexpr int kCrossSpectrumWindowTransform = 3;      // the transform of length L failed (IW 5: any
                                                             // other transform failure)
inline constexpr int kCrossSpectrumPrimeFactor = 22;         // IW 5: KC has a prime factor above 19
inline constexpr int kCrossSpectrumTooManyFactors = 23;      // IW 5: KC has too many prime factors

// The cross-spectrum core of g13ccc (by reference, IW 1..4) and g13cdc (by
// value, IW 5).  IW 1..4: cross-covariances computed from XG(1..NXY) and
// YG(1..NXY) into CXY, CYX (IC = 0) or supplied there, smoothed by the lag
// window IW of cut-off MW centred at lag ISH.  IW 5: the cross periodogram
// of the two series smoothed by the trapezium frequency window of flat
// proportion CXY(1) (MW = NXY: unsmoothed), aligned by the shift ISH.  XG
// receives the NG co-spectrum and YG the NG quadrature spectrum values,
// both zeros up to NXYG.  *status (0 on entry) is one of the
// kCrossSpectrum... statuses above.
void qel_tsa_cross_spectrum_f(const int *nxy, const int *mtxy, const double *pxy, const int *iw, const int *mw,
                              const int *ish, const int *ic, const int *nc, double cxy[], double cyx[], const int *kc,
                              const int *l, const int *nxyg, double xg[], double yg[], int *ng, int *status);
void qel_tsa_cross_spectrum(int nxy, int mtxy, double pxy, int iw, int mw, int ish, int ic, int nc, double cxy[],
                            double cyx[], int kc, int l, int nxyg, double xg[], double yg[], int *ng, int *status);

// By reference: the checks of g13ccc and the cross-spectrum core.  MTXY
// 0..2.  Failures: kG13ccfFailures.
void G13CCF(const int *nxy, const int *mtxy, const double *pxy, const int *iw, const int *mw, const int *ish,
            const int *ic, const int *nc, double cxy[], double cyx[], const int *kc, const int *l, const int *nxyg,
            double xg[], double yg[], int *ng, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13ccfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NXY.lt.1 : NXY = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, nxy = %s.\nConstraint: nxy >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IW.ne.1, 2, 3 or 4 : IW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, iw is not equal to 1, 2, 3 or 4: iw =%s."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MW.lt.1 : MW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, mw = %s.\nConstraint: mw >= 1."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, abs(ISH).ge.MW : ISH = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, abs(ish) > mw:\n    ish =%s, mw =%s."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, MW+abs(ISH).lt.1 : MW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, mw = %s.\nConstraint: mw >= 1."},
    {.ierror = 1, .message = 99994,
     .lines = "(' ** On entry, NXY.lt.MW+abs(ISH) :',/'    MW = ',I16,' ISH = ',I16,' NXY = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, mw + abs(ish) > nxy:\n    mw =%s, ish =%s, nxy =%s."},
    {.ierror = 1, .message = 99993,
     .lines = "(' ** On entry, NC.lt.MW+abs(ISH) :',/'    NC = ',I16,' MW = ',I16,' ISH = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, nc < mw + abs(ish):\n    nc =%s, mw =%s, ish =%s."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, NC.gt.NXY : NC = ',I16,' NXY = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nc > nxy:\n    nc =%s, nxy =%s."},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, IC.eq.0 and MTXY.lt.0 : MTXY = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtxy_correction < 0: mtxy_correction =%s."},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, IC.eq.0 and MTXY.gt.2 : MTXY = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtxy_correction > 2: mtxy_correction =%s."},
    {.ierror = 1, .message = 99989, .lines = "(' ** On entry, IC.eq.0 and PXY.lt.0.0 : PXY = ',1PE11.4)",
     .code = QE_INT_REAL, .text = "QE_INT_REAL:\n    On entry, ic = 0 and pxy < 0.0: pxy =%s."},
    {.ierror = 1, .message = 99988, .lines = "(' ** On entry, IC.eq.0 and PXY.gt.1.0 : PXY = ',1PE11.4)",
     .code = QE_INT_REAL, .text = "QE_INT_REAL:\n    On entry, ic = 0 and pxy > 1.0: pxy =%s."},
    {.ierror = 1, .message = 99987,
     .lines = "(' ** On entry, IC.eq.0 and NXYG.lt.max(KC,L) :',/'    NXYG = ',I16,' KC = ',I16,' L = ',I16)"},
    {.ierror = 2, .message = 99986,
     .lines = "(' ** On entry, IC.eq.0 and KC.lt.(NXY+NC) :',/'    KC = ',I16,' NXY = ',I16,' NC = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, ic = 0 and kc < nxy+nc:\n    kc =%s, nxy =%s, nc =%s."},
    {.ierror = 1, .message = 99985,
     .lines = "(' ** On entry, IC.ne.0 and NXYG.lt.L :',/'    IC = ',I16,' NXYG = ',I16,' L = ',I16)"},
    {.ierror = 3, .message = 99984, .lines = "(' ** On entry, L.lt.2*MW-1 : L = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, l < 2*mw-1:\n    l =%s, mw =%s."},
    {.ierror = 2, .message = 99983,
     .lines = "(' ** KC has a prime factor exceeding 19, or more than 20 prime factors : KC = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    kc has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): kc =%s."},
    {.ierror = 3, .message = 99982,
     .lines = "(' ** L has a prime factor exceeding 19, or more than 20 prime factors : L = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    l has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): l =%s."},
};

// ---- Bivariate spectral statistics ----
//
// The cores of g13cec, g13cfc and g13cgc.  The cross spectrum comes as its
// co-spectrum c[0..ng-1] and quadrature spectrum q[0..ng-1]; stats[0] is
// the degrees of freedom of the univariate estimates.  *status (0 on
// entry): the first of 2 (a cross amplitude at most the smallest normal
// number), 3 (a negative univariate estimate), 4 (a product of univariate
// estimates at most that number), 5 (a ratio clamped) met over the
// frequencies; 6 a distribution deviate failed (coherency, gain and phase);
// noise and impulse: 9 a deviate or the transform failed, 7 the transform
// length has a prime factor above 19, 8 too many factors.
void qel_tsa_coherency(const double xg[], const double yg[], const double c[], const double q[], int ng,
                       const double stats[], double amp[], double amp_lo[], double amp_hi[], double *coh_crit,
                       double coh[], double coh_lo[], double coh_hi[], int *status);
void qel_tsa_gain_phase(const double xg[], const double yg[], const double c[], const double q[], int ng,
                        const double stats[], double gain[], double gain_lo[], double gain_hi[], double phase[],
                        double phase_lo[], double phase_hi[], int *status);
void qel_tsa_noise_impulse(const double xg[], const double yg[], const double c[], const double q[], int ng,
                           const double stats[], int l, int n, double noise[], double *noise_lo, double *noise_hi,
                           double impulse[], double *impulse_se, int *status);

// ---- Fitting core of the multi-input models ------------------------------

// The label codes of the parameters of a multi-input model (QelTsaStatus
// kind), in the order the parameters follow in para.
inline constexpr int kTsaPhi = 1;               // nonseasonal autoregressive
inline constexpr int kTsaTheta = 2;             // nonseasonal moving average
inline constexpr int kTsaSeasonalPhi = 3;       // seasonal autoregressive
inline constexpr int kTsaSeasonalTheta = 4;     // seasonal moving average
inline constexpr int kTsaInputCoefficient = 5;  // the one coefficient of a type-1 input
inline constexpr int kTsaOmega = 6;             // a transfer function's numerator
inline constexpr int kTsaDelta = 7;             // a transfer function's denominator
inline constexpr int kTsaConstant = 8;

// The outcomes of the fitting core.
inline constexpr int kTsaFitDone = 0;
inline constexpr int kTsaFitDeltaTest = 3;      // a transfer function's denominator outside its region
inline constexpr int kTsaFitNoWorkspace = 6;    // an allocation failed
inline constexpr int kTsaFitNotSolvable = 8;    // the equations could not be solved
inline constexpr int kTsaFitNotInvertible = 9;  // the information matrix is not invertible
inline constexpr int kTsaFitNoiseTest = 10;     // a noise operator outside its region
inline constexpr int kTsaFitStateShort = 11;    // the state array too short
inline constexpr int kTsaFitIterationLimit = 12;

// The orders of a multi-input model: the noise model's p, d, q, bigp,
// bigd, bigq, s, and per input its delay b, numerator order q,
// denominator order p and type r (1 .. 3).
struct TsaModel {
  const int *orders;
  int ninputs;
  const int *b;
  const int *q;
  const int *p;
  const int *r;
};

// A reference to a callable that the caller keeps alive while it is used
// (a lambda of the routine that passes it): called without a copy and
// without an allocation.  Empty when made by default.
template <class Signature>
class TsaCallback;
template <class R, class... A>
class TsaCallback<R(A...)> {
 public:
  TsaCallback() = default;
  template <class F>
    requires(!std::is_same_v<std::remove_cv_t<F>, TsaCallback>)
  TsaCallback(F &f)
      : object_(const_cast<void *>(static_cast<const void *>(&f))),
        call_([](void *object, A... args) -> R { return (*static_cast<F *>(object))(args...); }) {}

  explicit operator bool() const { return call_ != nullptr; }
  R operator()(A... args) const { return call_(object_, args...); }

 private:
  void *object_ = nullptr;
  R (*call_)(void *, A...) = nullptr;
};

// The criteria of the core, and the core's criterion for an option
// record's (Qel_LeastSquares, Qel_Exact, Qel_Marginal).
inline constexpr int kTsaFitLeastSquares = 1;
inline constexpr int kTsaFitExact = 2;
inline constexpr int kTsaFitMarginal = 3;
inline int qel_tsa_fit_criterion(Qel_Criteria criteria) {
  return criteria == Qel_LeastSquares ? kTsaFitLeastSquares
         : criteria == Qel_Marginal   ? kTsaFitMarginal
                                      : kTsaFitExact;
}

// How the core runs: the criterion (kTsaFitLeastSquares, kTsaFitExact,
// kTsaFitMarginal), the iteration limits and Marquardt constants, whether the
// constant is estimated, the state-only mode (least squares, no
// iterations, rss := sigma^2, no statistics), and the monitor called at
// each iterate with (iteration, rss, objf, para).
struct TsaFitSettings {
  int criteria;
  int max_iter;
  double alpha;
  double beta;
  double delta;
  double gamma;
  bool estimate_constant;
  bool state_only;
  TsaCallback<void(int, double, double, const double *)> monitor;
  // Receives the label code and series number of every parameter.
  TsaCallback<void(const int *, const int *)> labels;
};

// Where the core writes (any pointer may be null): sd (npara), rss, objf,
// df, the iteration count, par_corr (row stride tdpar_corr), res (nd),
// filtered (nxxy rows of stride tdfiltered), noise (nxxy), state (at most
// lenstate values) and nstate.
struct TsaFitOutputs {
  double *sd;
  double *rss;
  double *objf;
  double *df;
  int *iter;
  double *par_corr;
  std::int64_t tdpar_corr;
  double *res;
  double *filtered;
  std::int64_t tdfiltered;
  double *noise;
  double *state;
  std::int64_t lenstate;
  int *nstate;
};

// Fits the multi-input model to xxy (nxxy rows of stride tdxxy: the inputs,
// then the output) from the parameters in para (npara: phi, theta, Phi,
// Theta, per input its coefficients, the constant), which receives the
// estimates.  Returns one of the kTsaFit... outcomes.
int qel_tsa_fit(const TsaModel &model, double para[], int npara, int nxxy, const double *xxy, int tdxxy,
                const TsaFitSettings &set, const TsaFitOutputs &out);

// The noise model's orders (arimav: given, no negative order, s not 1)
// and, for nseries > 1, the orders record of the inputs (made by g13byc
// for at least nseries series, types 1 to 3, no negative delay or order).
// Else the failure is reported under `routine` and false returned.  The
// routine's own checks `between` (when given) run after those of the
// record and its entry count and before those of the types and orders.
bool qel_tsa_model_orders(QelErrorRecord *fail, const char *routine, const QelArimaOrders *arimav, int nseries,
                          const QelTransfOrdersArray *transfv, TsaCallback<bool()> between = {});

// The orders of the nseries - 1 inputs of a checked orders record, copied
// as b, q, p and r (nseries - 1 each) into the block `orders` of 4
// (nseries - 1) ints; QE_ALLOC_FAIL under `routine` and false when there
// are inputs and the block could not be had.
bool qel_tsa_copy_orders(QelErrorRecord *fail, const char *routine, const QelTransfOrdersArray *transfv, int nseries,
                         const Workspace<int> &orders);
// The length of the state set and the parameter count of the model with
// the noise orders a and the inputs' orders (as qel_tsa_model_orders lays
// them out), in 64 bits.
std::int64_t qel_tsa_state_length(const QelArimaOrders *a, int ninputs, const int *orders);
std::int64_t qel_tsa_parameter_count(const QelArimaOrders *a, int ninputs, const int *orders);

// The noise orders arimav (checked as an ARIMA model's) leave nd = nxxy -
// d - s bigd >= 1 differenced observations; else QE_CONSTRAINT or
// QE_DIFORDER_LEN_INCONSIST is reported and false returned.
bool qel_tsa_differenced_count(QelErrorRecord *fail, const char *routine, const QelArimaOrders *arimav, int nxxy,
                               std::int64_t &nd);
// Places a library array of `count` doubles (64-bit count; beyond what the
// allocator takes it fails) in *ptr with its saved copy, unless the
// caller's record already holds one of its own or the array is not
// needed.  False when the allocation fails.
bool qel_tsa_assign_array(double **ptr, double **saved, std::int64_t count, bool needed);
// The arrays of the series in the local record (the caller's own where
// `local` already holds them): the filtered inputs (rows by ninputs, with
// the caller's stride or ninputs), the noise (rows) and the state set
// (lstate; a caller's array is written no further than its lenstate when
// set).  arrays_assigned becomes 1.  False when an allocation fails.
bool qel_tsa_assign_series_arrays(const QelTsaOptions *caller, QelTsaOptions &local, std::int64_t rows, int ninputs,
                                  std::int64_t lstate);
// A caller's own par_corr (checked when npara >= 0) and filtered_inputs
// are written with the caller's strides, which must hold a row: below
// npara or ninputs is QE_BAD_PARAM naming the member, and false.
bool qel_tsa_caller_strides(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller, int npara,
                            int ninputs);
// Hands the result arrays of the local record to the caller's record (its
// saved copies kept where the caller set the array itself): the filtered
// inputs, the noise and the state set, and with `estimation` also the
// iteration count, par_corr and the residuals.  Without a caller's record
// the local arrays are released.
void qel_tsa_write_back(QelTsaOptions *caller, QelTsaOptions &local, bool estimation);
// Reports the fitting core's outcome (kTsaFitDone: nothing) as its error
// code under `routine`; max_iter fills the iteration-limit message.
void qel_tsa_report_outcome(QelErrorRecord *fail, const char *routine, int outcome, int max_iter);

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
