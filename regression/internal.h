// Internal pieces of the linear regression routines: the updates of a
// triangular factor by one row, and the two ways of solving from a QR
// factorisation that the fitting routines share.
#pragma once

#include <cstddef>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "foundation/qel_output.h"
#include "foundation/worker_frame.h"
#include "nonparam/services.h"
#include "regression/qel_g02.h"
#include "regression/services.h"

namespace qel {

// A row-major stride over m columns: positive (QE_INT with `positive`),
// then at least m (QE_INT_2 with `at_least`).
inline bool qel_row_stride_given(QelErrorRecord *fail, const char *name, const char *arg, int stride, int m,
                                 const char *positive, const char *at_least) {
  return qel_check<QE_INT>(stride > 0, fail, name, arg, stride, positive) &&
         qel_check<QE_INT_2>(stride >= m, fail, name, arg, stride, "m", m, at_least);
}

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

// wt[i] >= 0 (a NaN fails), else QE_REAL_ARG_LT under `routine` naming
// "wt[  i]" with the bound's text `bound`.
bool qel_weight_valid(QelErrorRecord *fail, const char *routine, const double *wt, std::ptrdiff_t i,
                      const char *bound);

// Sum of squares of n elements of a strided vector.
double qel_sum_squares(std::ptrdiff_t n, const double *x, std::ptrdiff_t inc);

// ---- Cross-products, correlations and residual diagnostics

// g02buc_0, the cross-products that other subsystems call, is declared in
// regression/services.h.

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
// ---- Model selection: the workers and the names they pass as fixed-width
// character fields.

// The letter of a one-letter option, in upper case (a blank when empty).
char qel_option_letter(const char *text, int length);

// Failure rows that the model selection workers share, under their
// message numbers.
constexpr WorkerFailure qel_selection_n_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, N.lt.2: N = ',I16)",
          .code = QE_INT,
          .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 2."};
}
constexpr WorkerFailure qel_selection_ldx_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, LDX.lt.N: LDX = ',I16,' N = ',I16)",
          .code = QE_INT_2,
          .text = "QE_INT_2:\n    On entry, pdx = %s, n = %s.\nConstraint: pdx >= n."};
}
constexpr WorkerFailure qel_selection_mean_row(int message) {
  return {.ierror = 1, .message = message, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1)"};
}
constexpr WorkerFailure qel_selection_weight_row(int message) {
  return {.ierror = 1, .message = message, .lines = "(' ** On entry, WEIGHT is not valid: WEIGHT = ',A1)"};
}
constexpr WorkerFailure qel_selection_sx_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, ISX(',I16,') .lt. 0')",
          .code = QE_INT_ARRAY_ELEM_CONS,
          .text = "QE_INT_ARRAY_ELEM_CONS:\n    On entry, sx[%ld] < 0.",
          .shown = shown(zero_based(0))};
}
constexpr WorkerFailure qel_selection_wt_row(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, WT(',I16,') .lt. 0.0')",
          .code = QE_REAL_ARRAY_ELEM_CONS,
          .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[%ld] < 0.0.",
          .shown = shown(zero_based(0))};
}

// Width of the fields that hold the names: the longest of the m strings
// plus its terminator.
std::size_t qel_name_field_width(int m, const char *const names[]);

// Copies the count strings into fields of `width` characters (each cut to
// width - 1 characters and terminated, the rest of the field zeroed).
void qel_names_to_fields(std::ptrdiff_t count, const char *const names[], std::size_t width, char *fields);

// The first of the m strings equal to the name in the field, or null when
// none is.
const char *qel_name_pointer(const char *field, std::size_t width, int m, const char *const names[]);

// C(n, k), the binomial coefficient by min(k, n - k) steps, each
// multiplying and then dividing: k <= 0 or k > n fails with 1 and gives 0,
// a step that would pass INT_MAX fails with 2 and gives INT_MAX.
int G02EAZ(const int *k, const int *n, int *ifail);

// All-subsets regression on column-major x (LDX); names and modl are
// fields of vname_len characters; modl is LDM rows by M columns of them.
void G02EAF(const char *mean, int mean_len, const char *weight, int weight_len, const int *n, const int *m,
            const double *x, const int *ldx, const char *vname, int vname_len, const int *isx, const double *y,
            const double *wt, int *nmod, char *modl, int modl_len, const int *ldm, double *rss, int *nterms,
            int *mrank, double *wk, char *errbuf, int errbuf_len, int *ifail);

// R^2 and Mallows' Cp of NMOD models.
void G02ECF(const char *mean, int mean_len, const int *n, const double *sigsq, const double *tss, const int *nmod,
            const int *nterms, const double *rss, double *rsq, double *cp, char *errbuf, int errbuf_len,
            int *ifail);

// One forward selection step on column-major x (LDX) and q (LDQ); vname,
// model, free and newvar are fields of the one width given with each.
void G02EEF(int *istep, const char *mean, int mean_len, const char *weight, int weight_len, const int *n,
            const int *m, const double *x, const int *ldx, const char *vname, int vname_len, const int *isx,
            const int *maxip, const double *y, const double *wt, const double *fin, int *addvar, char *newvar,
            int newvar_len, double *chrss, double *f, char *model, int model_len, int *nterm, double *rss,
            int *idf, int *ifr, char *free_names, int free_len, double *exss, double *q, const int *ldq, double *p,
            double *wk, char *errbuf, int errbuf_len, int *ifail);

// ---------------------------------------------------------------------------
// Generalised linear models: the fitting engine, its links and error
// families, and the steps the fitting routines share with the linear
// regression above.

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

// The operations through which the engine sees an error family.  aux is
// the family's per-observation array (the binomial totals, or zeros); wt
// is null without prior weights, and nw < n says that some observations
// take no part (zero weight, or a zero binomial total).
//   inverse link: mu from eta; *ok becomes 0 at the first eta outside the
//     link's range, where it stops (a binomial link also sets eta to 0 for
//     the observations that take no part, so eta is written);
//   link derivative: d = dmu/deta at eta;
//   deviance term: the observation's contribution, a negative *aux_i
//     marking an impossible fitted value;
//   variance weights: vf = 1/sqrt(V(mu)).
using QelGlmInverseLink = void (*)(int n, int link, double *eta, double *mu, double *aux, double *power,
                                   const double *wt, int nw, int *ok);
using QelGlmLinkDerivative = void (*)(int n, int link, const double *eta, double *aux, double *d, double power,
                                      const double *wt, int nw);
using QelGlmDevianceTerm = double (*)(double mu, double y, double *aux_i);
using QelGlmVarianceWeights = void (*)(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);

// Iteratively reweighted least squares for a generalised linear model of
// n observations y on the ip columns loaded into `design` (row stride tdv):
// the constant (mean Qel_MeanInclude) and the columns j of x with
// sx[j] > 0.  Each iteration factorises the weighted design by QR and,
// when kappa(R) * eps > 1, decomposes R by singular values and solves at
// the rank of that decomposition.  mu and eta hold starting values on
// entry and the fitted values and linear predictor on return; vf and rw
// the final variance factors and root working weights; design the final
// factorisation (R, or S^-1 P^T in its first *rank rows and the rest of
// P^T below).  *failure: 0, 1 a fitted value or linear predictor outside
// the family's range, 2 the decomposition failed, 3 no convergence in
// max_iter iterations, 4 the rank of the decomposition changed.  Every
// print_iter-th iteration is monitored through `print`.  work holds
// ip(ip+3)/2 + 11 doubles.
void qel_glm_irls(QelGlmInverseLink inverse_link, QelGlmLinkDerivative link_derivative,
                  QelGlmDevianceTerm deviance_term, QelGlmVarianceWeights variance_weights, int link,
                  Qel_MeanTerm mean, int weight, int n, const double *x, int tdx, int m, const int *sx,
                  const double *y, double *aux, const double *wt, int nw, double *dev, int *rank, double *b, int ip,
                  double *mu, double *eta, double *vf, double *rw, const double *offset, double *design, int tdv,
                  double *power, int *svd, double tol, int max_iter, int *iterations, int print_iter,
                  QelPrintRecord *print, double eps, double *work, int *failure);

// The unscaled covariance of the estimates from the engine's final
// factorisation, packed by columns, times 2^(2e); returns e (see
// qel_packed_r_covariance and qel_scaled_truncated_covariance).  work
// holds ip(ip+1)/2 doubles.
int qel_glm_covariance(int ip, int rank, int svd, double *design, int tdv, double *cov, double *work);

// The leverages h (n) of the final weighted fit; work holds 2 ip doubles.
void qel_glm_leverages(Qel_MeanTerm mean, int n, int m, const double *x, int tdx, const int *sx, int ip,
                       const double *design, int tdv, int svd, int rank, const double *rw, double *h, double *work);

// An observation that takes no part in a fit with prior weights: nw < n
// and a zero weight.
inline bool qel_glm_left_out(const double *wt, int nw, int n, std::ptrdiff_t i) {
  return nw < n && wt != nullptr && wt[i] == 0.0;
}

// The links of the normal, Poisson and gamma families: 'E' eta = mu^power,
// 'I' identity, 'L' log, 'S' square root, 'R' reciprocal (lower case too);
// another letter does nothing.
void qel_glm_inverse_link(int n, int link, double *eta, double *mu, double *aux, double *power, const double *wt,
                          int nw, int *ok);
void qel_glm_link_derivative(int n, int link, const double *eta, double *aux, double *d, double power,
                             const double *wt, int nw);
// Starting values for those links: mu = y where y is in the link's domain,
// else the replacement d (or e, for y = 0 with 'I' and 'S').
void qel_glm_initial_values(int n, int link, double power, const double *y, double *mu, double *eta,
                            const double *wt, int nw, double d, double e);

// tdv >= ip + 6, else QE_2_INT_ARG_LT naming "tdv", "ip" and "ip+6".
bool qel_glm_tdv_valid(QelErrorRecord *fail, const char *routine, int tdv, int ip);

// The error families.
double qel_glm_normal_deviance(double mu, double y, double *aux_i);
void qel_glm_normal_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
double qel_glm_poisson_deviance(double mu, double y, double *aux_i);
void qel_glm_poisson_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
double qel_glm_gamma_deviance(double mu, double y, double *aux_i);
void qel_glm_gamma_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
// Binomial: aux holds the totals t and mu is the expected count t p; the
// links 'G' logistic, 'P' probit, 'C' complementary log-log.
void qel_glm_binomial_inverse_link(int n, int link, double *eta, double *mu, double *aux, double *power,
                                   const double *wt, int nw, int *ok);
void qel_glm_binomial_link_derivative(int n, int link, const double *eta, double *aux, double *d, double power,
                                      const double *wt, int nw);
double qel_glm_binomial_deviance(double mu, double y, double *aux_i);
void qel_glm_binomial_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
// *ok becomes 0 when a probit starting value cannot be formed.
void qel_glm_binomial_initial_values(int n, int link, const double *y, const double *t, double *mu, double *eta,
                                     const double *wt, int nw, int *ok);

// Constrained estimates of a rank-deficient fit: rows (row stride tdr) is
// the ip by ip matrix of D_1^-1 P_1^T over the k rows of P_2^T, or, with
// tdr = 0, the p array of g02dac (rows from element 2 ip, stride ip); the
// k columns of c (row stride tdc) the constraints c_k^T b = 0.  b becomes
// the constrained estimates, cov their covariance times s2 (packed) and se
// its diagonal's square roots.  *ifail: 0, QE_ALLOC_FAIL, or the linear
// solver's code (b, se and cov unchanged).
void qel_constrained_estimates(int ip, int k, const double *rows, int tdr, const double *c, int tdc, double *b,
                               double s2, double *se, double *cov, int *ifail);

// Whether f^T beta is estimable (*est 1) from a fit of the given rank, its
// estimate, standard error and t statistic; rows and tdr as above.
// *ifail: 0, QE_STDES_ZERO or QE_ALLOC_FAIL.
void qel_estimable_function(int ip, int rank, const double *b, const double *cov, const double *rows, int tdr,
                            const double *f, int *est, double *stat, double *sestat, double *t, double tol,
                            int *ifail);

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
// m(m+1)/2 elements, in: the start) that makes the u-weighted second
// moments of A^T x_i the identity: iterates until no element of the update
// exceeds tol, at most max_iter times (then *status = 1), monitoring every
// print_iter-th iteration on `print` when print_iter > 0.  On success z[i]
// = ||A^T x_i||; S (m(m+1)/2 doubles) is the update.  *nit counts the
// iterations.  L, the length of A and S, is not read: m gives it.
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
