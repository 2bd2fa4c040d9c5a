// Internal interface of the vector-series routines: the by-reference
// workers of the differencing, cross-covariances, autoregressions, partial
// lag correlations, partial autoregressions and operator zeros of a vector
// series, with their failure rows and the matrix helpers they share.
#pragma once

#include <climits>
#include <cstdint>

#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "timeseries/qel_g13.h"

namespace qel {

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
// What the recursion met: done, C0 not positive-definite, or an error
// covariance not positive-definite (NVP orders completed).
enum class VarRecursionOutcome { kDone, kC0NotPositiveDefinite, kErrorCovarianceNotPositiveDefinite };

// The recursion itself.  WORK holds NS(2LD+1) doubles.
VarRecursionOutcome qel_tsa_var_recursion_f(const double *c0, const double *c, const int *ld, const int *ns,
                                            const int *nk, double *p, double *v0, double *v, double *d, double *db,
                                            double *w, double *wb, int *nvp, double *work);

// By reference: g13dbc's worker; QUERY 1 stores the workspace size,
// NS(2 NSM + 1), in WORK(1).
void G13DBF(const int *query, const double *c0, const double *c, const int *nsm, const int *ns, const int *nl,
            const int *nk, double *p, double *v0, double *v, double *d, double *db, double *w, double *wb, int *nvp,
            double *work, const int *lwork, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NSM.lt.1 : NSM = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, NS.lt.1 : NS = ',I16)", .code = QE_INTERNAL_ERROR},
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
// WORK(1..N).  False at the first value outside the transformation's
// domain.
bool qel_tsa_transform_f(const int *i, const int *k, const int *n, const double *z, const int *ik, const char *letter,
                         int letter_len, double *work);

// By reference: g13dlc's worker.  TR holds K letters; WORK K N doubles.
void G13DLF(const int *k, const int *n, const double *z, const int *ik, const char *tr, int tr_len, const int *id,
            const double *delta, double *w, int *nd, double *work, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dlfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N.lt.1 : N = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IK.lt.K : IK = ',I16,' K = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, ID(',I16,') .lt. 0')", .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99995, .lines = "(' ** On entry, ID(',I16,') .ge. N')", .code = QE_INTERNAL_ERROR},
    {.ierror = 3, .message = 99994, .lines = "(' ** On entry, TR(',I16,') is not valid')", .code = QE_INTERNAL_ERROR},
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
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, K.lt.1 : K = ',I16)", .code = QE_INTERNAL_ERROR},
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
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)", .code = QE_INTERNAL_ERROR},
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
// What the partial autoregressions met: every order done, or an order
// failed (the results of the higher orders kept).
enum class PartialArOutcome { kDone, kOrderFailed };

// By reference: the partial autoregressions of g13dpc on WORK and IWORK
// as G13DPF lays them out.
PartialArOutcome qel_tsa_partial_ar_f(const int *k, const int *n, const double *z, const int *ik, const int *m,
                                      int *maxlag, double *parlag, double *se, double *qq, double *x, double *pvalue,
                                      double *loglhd, double *work, int *iwork);

// By reference: g13dpc's worker; QUERY 1 stores the workspace sizes,
// K(K + 1) + e(K + 2e + 4) doubles (e = KM + 1) in WORK(1) and KM ints in
// IWORK(1).
void G13DPF(const int *query, const int *k, const int *n, const double *z, const int *ik, const int *m, int *maxlag,
            double *parlag, double *se, double *qq, double *x, double *pvalue, double *loglhd, double *work,
            const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dpfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)", .code = QE_INTERNAL_ERROR},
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
// its transpose in A (N by N) ; IWORK N ints.  False when the eigenvalue
// iteration fails.
bool qel_tsa_companion_eigen_f(const int *ip, const int *k, const double *par, double *a, double *rr, double *ri,
                               int *iwork, const int *n);

// By reference: g13dxc's worker; WORK (K IP)^2 doubles, IWORK K IP ints.
void G13DXF(const int *k, const int *ip, const double *par, double *rr, double *ri, double *rmod, double *work,
            int *iwork, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13dxfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, K.lt.1 : K = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IP.lt.1 : IP = ',I16)", .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99997, .lines = "(' ** An excessive number of iterations were needed for the eigenvalues')",
     .code = QE_EIGENVALUES,
     .text = "QE_EIGENVALUES:\n    An excessive number of iterations have been required to\n    calculate the eigenvalues."},
};

}  // namespace qel
