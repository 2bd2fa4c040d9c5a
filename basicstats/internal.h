// Internal interface of the distributions: the workers in their by-value
// (namespace qel::byval) and by-reference (qel) flavours, and the small
// functions beneath them.  Those that other chapters call are declared in
// basicstats/services.h.
#pragma once

#include "basicstats/qel_basicstats.h"
#include "basicstats/services.h"
#include "support/services.h"

namespace qel {

// ---- The Normal distribution ----

// The tail G01EAF, the deviate G01FAF, the lower tail and the density:
// basicstats/services.h.

// Inverse of the standard Normal lower tail for 0 < p < 1; IERROR 1 (no
// message) and 0 for any other p.
double G01FAZ(const double *p, int *ifail);

// erf(x); sets *ifail to 0.
double qel_erf_f(const double *x, int *ifail);

// The tail a Normal routine is asked for (kInvalid: none of the four).
enum class NormalTail { kLower, kUpper, kSignif, kConfid, kInvalid };
// The coefficients of the inverse: g01cec's, or the workers' copy (four of
// them one unit in the last place away).
enum class NormalTable { kPublic, kWorker };

// The deviate for a tail, without checks, record or message: Q(p), -Q(p),
// -Q(p/2) and Q((1 + p)/2) for 0 < p < 1, Q the inverse of the lower tail.
// The two-tailed confidence deviate is formed from p/2 and (1 - p)/2, never
// from a rounded 1 + p; the significance deviate from ln p - ln 2 where p/2
// would be rounded (p below twice the smallest normal number).
double qel_normal_tail_deviate(NormalTail tail, double p, NormalTable table);
// The inverse of the lower tail that g01cec returns, for 0 < p < 1.
double qel_normal_deviate(double p);

// ---- Log beta density and Stirling terms ----

// S(x) = ln Gamma(x + 1) - x ln x + x.  The form with *ifail sets it to 0,
// or 74 when ln Gamma reports a failure.
double qel_stirling_remainder(double x, int *ifail);
double qel_stirling_remainder_plain(double x);
double qel_stirling_remainder_f(const double *x);

// ln(1 + x), to full relative accuracy for small |x|.
double qel_log1p_rc(double x, int *ifail);
double qel_log1p_rc_plain(double x);
double qel_log1p_rc_f(const double *x);

// *out = ln[x^(a-1) (1 - x)^(b-1) / B(a, b)] for 0 < x < 1, a, b > 0.  The
// form with *ifail leaves *out unwritten when a service fails (74).
void qel_log_beta_density(double x, double a, double b, double *out, int *ifail);
void qel_log_beta_density_plain(double x, double a, double b, double *out);
void qel_log_beta_density_f(const double *x, const double *a, const double *b, double *out);

// ---- Beta, chi-square and gamma tails ----

// Beta(a, b) at x: p, q and the density, IERROR as byval::G01EEF's.
void G01EEF(const double *x, const double *a, const double *b, const double *tol, double *p, double *q,
            double *pdf, char *errbuf, int errbuf_len, int *ifail);

// How Beta(a, b) at x ended under G01EEF's checks and method, its failures
// in their order: x outside [0, 1], a or b not positive, a or b above 1e6
// (nothing computed), the accuracy not reached, the probability too close
// to 0 or 1 (the values set).
enum class BetaTailsOutcome { kValue, kBadX, kBadShape, kShapeTooLarge, kNotAccurate, kProbabilityLimit };

// byval::G01EEF without its exit: the same values, and how they ended.
BetaTailsOutcome qel_beta_tails_checked(double x, double a, double b, double tol, double *p, double *q, double *pdf);

// How the chi-square tail ended: done, or the incomplete gamma ratio's
// series did not end (the value is still returned).
enum class ChiSquareTail { kDone, kNotConverged };

// The chi-square tail of g01ecc (the incomplete gamma ratios at df/2, x/2
// with the tolerance 5e-6) for x >= 0, df > 0, unchecked and without a
// record, with how it ended.
double qel_chi_square_tail(bool upper, double x, double df, ChiSquareTail *outcome);

// Half of a positive degrees-of-freedom argument, as a beta shape: half the
// smallest subnormal number rounds to 0, which no shape may be, and stays
// the smallest positive double instead (the tails and deviates there are at
// their limits either way).
inline double qel_half_shape(double df) {
  const double h = df / 2.0;
  return h == 0.0 && df > 0.0 ? 4.9406564584124654e-324 : h;
}

// A quotient num / den of positive parts that underflows to 0, as the
// smallest positive double: the beta tails at a shape near the smallest
// double differ between 0 and any positive point.
inline double qel_positive_quotient(double num, double den) {
  const double q = num / den;
  return q == 0.0 && num > 0.0 && den < 1.0 / 0.0 ? 4.9406564584124654e-324 : q;
}

namespace byval {

// The by-value copies: the same values; messages built in the call
// (G01EEF and G01ECF: basicstats/services.h).
double G01FAZ(double p, int *ifail);
double G01EAF(const char *tail, double x, int *ifail, int tail_len = 1);

}  // namespace byval

// ---- Student's t and F tails (G01EDF: basicstats/services.h) ----

// ---- Binomial, Poisson and hypergeometric probabilities ----

// Tail sums, as ratios to a point quantity: terms formed by the ratio of
// successive probabilities, counted up to the first one not above the limit
// (5e-7; 1e-9 hypergeometric) and added from the last.  The beta sums times
// the beta density term give I_x(a, b) (lower) and 1 - I_x(a, b) (upper);
// the Poisson sums (b = k + 1) and the hypergeometric sums are the tails
// divided by P(X = k).
void qel_beta_upper_sum(double x, double a, double b, double *out);
void qel_beta_lower_sum(double x, double a, double b, double *out);
void qel_poisson_lower_sum(double lambda, double b, double *out);
void qel_poisson_upper_sum(double lambda, double b, double *out);
void qel_hypergeom_lower_sum(int k, int n, int l, int m, double *out);
void qel_hypergeom_upper_sum(int k, int n, int l, int m, double *out);

// *out = ln P(X = b - 1) for the Poisson mean lambda; ln P(X = k) of the
// hypergeometric distribution.  *ifail 0, or 74 (out unwritten) when a
// service fails.
void qel_poisson_log_pmf(double lambda, double b, double *out, int *ifail);
void qel_poisson_log_pmf_plain(double lambda, double b, double *out);
void qel_hypergeom_log_pmf(int k, int n, int l, int m, double *out, int *ifail);

// I_x(a, b), 1 - I_x(a, b) and the beta density term; the Poisson tails at
// k = b - 1; the hypergeometric tails at k.  *ifail 0, or 74 with the
// outputs unwritten.
void qel_binomial_tails(double x, double a, double b, double *lower, double *upper, double *density, int *ifail);
void qel_binomial_tails_plain(double x, double a, double b, double *lower, double *upper, double *density);
void qel_poisson_tails(double lambda, double b, double *upper, double *lower, double *pmf, int *ifail);
void qel_poisson_tails_plain(double lambda, double b, double *upper, double *lower, double *pmf);
void qel_hypergeom_tails(int k, int n, int l, int m, double *lower, double *upper, double *pmf, int *ifail);

// The workers G01BJF and G01BKF: basicstats/services.h.

// ---- Non-central t, chi-square, F and beta probabilities ----

// Gamma(x + 1/2) / Gamma(x); 0 for x < 0.5.
double qel_gamma_half_ratio(double x);

namespace byval {

// Lower-tail probabilities of the non-central t, chi-square, F and beta
// distributions; IFAIL as the public routines' failure tables.
double G01GBF(double t, double df, double delta, double tol, int maxit, int *ifail);
double G01GCF(double x, double df, double rlamda, double tol, int maxit, int *ifail);
double G01GDF(double f, double df1, double df2, double rlamda, double tol, int maxit, int *ifail);
double G01GEF(double x, double a, double b, double rlamda, double tol, int maxit, int *ifail);

}  // namespace byval

// ---- Gamma and chi-square deviates ----

// The gamma deviate for p (0 <= p < 1), shape a (0 < a <= 1e6), scale b and
// relative tolerance tol; IERROR 1 p, 2 a or b, 3 p too close to 0 or 1, 4
// no convergence (the last iterate returned), 5 the incomplete gamma ratio
// failed.
double G01FFF(const double *p, const double *a, const double *b, const double *tol, char *errbuf, int errbuf_len,
              int *ifail);
// The chi-square deviate G01FCF: basicstats/services.h.

// How a gamma or chi-square deviate ended: done, p too close to 0 for the
// start (result 0), no convergence (the last iterate returned), or the
// incomplete gamma ratio failed (result 0).
enum class GammaStatus { kOk, kCloseToTail, kNotConverged, kGammaFailed };

// The chi-square deviate of g01fcc for 0 <= p < 1, df > 0, unchecked and
// without a record, with how it ended.
double qel_chi_square_deviate(double p, double df, GammaStatus *outcome);
// The chi-square deviate x of an upper tail q, Q(df/2, x/2) = q, for
// 0 <= q <= 1, df > 0, unchecked and without a record, solved on q itself
// (1 - q is never formed where q is the smaller tail): q = 1 gives 0, q = 0
// +inf.  The same method, tolerance (5e-6) and outcomes as
// qel_chi_square_deviate, whose result it equals at p = 1 - q for
// q >= 1/2.
double qel_chi_square_upper_deviate(double q, double df, GammaStatus *outcome);

namespace byval {

double G01FFF(double p, double a, double b, double tol, int *ifail);
double G01FCF(double p, double df, int *ifail);
// The deviate of the by-value G01FCF for 0 < p < 1, df > 0, quiet, with how
// it ended.
double chi_square_deviate(double p, double df, GammaStatus *outcome);
// qel_chi_square_upper_deviate in the by-value workers' flavour (their
// Normal deviate).
double chi_square_upper_deviate(double q, double df, GammaStatus *outcome);
// The upper-tail one, quiet, with G01FCF's failure numbers: *ifail 0, or 3
// (the start underflows, result 0), 4 (no convergence, the last iterate)
// or 5 (the incomplete gamma ratio failed, result 0).
double chi_square_upper_deviate(double q, double df, int *ifail);

}  // namespace byval

// ---- Beta, Student's t and F deviates ----

// The beta deviate for p (0 <= p <= 1, p itself at the ends); IERROR 1 p,
// 2 a or b, 3 no convergence in 100 steps (the last iterate returned), 4
// converged with a beta tail that reported a failure.
double G01FEF(const double *p, const double *a, const double *b, const double *tol, char *errbuf, int errbuf_len,
              int *ifail);
// The t deviates G01FBF and the F deviate G01FDF: basicstats/services.h.

namespace byval {

double G01FEF(double p, double a, double b, double tol, int *ifail);
}  // namespace byval

// ---- Normal scores, ranks and frequency tables ----

// Limits of one integration pass of the Normal scores: the safe minimum,
// its logarithm, the negligibility threshold of a log density, and pi.
struct ScorePassLimits {
  double lambda = 0.0;
  double log_lambda = 0.0;
  double tau = 0.0;
  double pi = 0.0;
};

// One pass of Simpson's rule of step h over the densities of the order
// statistics first..last (1-based, of n) with log constants c[0..]: s gets
// the scores, mass the integrated masses; returns the last abscissa reached.
double normal_scores_pass(int n, int first, int last, const double *c, double h, const ScorePassLimits &lim,
                          double *s, double *mass);

// Position of the packed element (i, j), 1-based, either order:
// min + max (max - 1) / 2.
int qel_packed_index(const int *i, const int *j);

// Approximate variance of the extreme order statistic of n Normal variables.
double qel_extreme_score_variance(const int *n);

// Normal scores by integration (QUERY 1: WORK(1) := the workspace length
// 3 (N/2)); IFAIL 1 N < 1, 2 ETOL <= 0, 3 accuracy not met, 4 IW too small.
void G01DAF(const int *query, const int *n, double *pp, const double *etol, double *errest, double *work,
            const int *iw, char *errbuf, int errbuf_len, int *ifail);

// Normal scores by approximation (G01DBF) and their covariance matrix
// (G01DCF): basicstats/services.h.

// Mean, standard deviation, skewness and kurtosis of grouped data: K class
// boundaries X, K-1 frequencies; IFAIL 1 K <= 1, 2 X decreasing, 3 a
// negative or no positive frequency, 4 total frequency below 2.
void G01ADF(const int *k, const double *x, const int *ifreq, double *xmean, double *xsd, double *xskew,
            double *xkurt, int *n, char *errbuf, int errbuf_len, int *ifail);

namespace byval {

// Frequency table of x[0..n-1] in num_class classes with the boundaries
// cint (TYPE 1: given; 0: computed into cint); IFAIL 1 num_class < 2, 2
// n < 1, 3 the given boundaries not increasing.
void G01AEF(int n, int num_class, const double *x, int type, double *cint, int *ifreq, double *smallest,
            double *largest, int *ifail);

// The two-way contingency table G01AFF: basicstats/services.h.

}  // namespace byval

// ---- Bivariate and multivariate Normal probabilities ----

// P(X <= x, Y <= y) of the standard bivariate Normal distribution with
// correlation rho, -1 <= rho <= 1 (not checked).
double qel_bivariate_normal(double x, double y, double rho);

// What the multivariate Normal worker hands to its integrands.
struct QelMvnWork {
  // Column-major, leading dimension 10: 1/sqrt(sigma_ii) on the diagonal,
  // then (n >= 3) the lower Cholesky factor of the correlation matrix.
  double correlation[100];
  double log_normaliser;  // sum of ln L_kk (k <= n-2) + (n-2) ln(2 pi)/2
  double lower[2];        // standardized lower limits of the last two
  double upper[2];        // standardized upper limits of the last two
  double scale[2];        // conditional standard deviations of the last two
  double rho;             // their conditional correlation
  int tail;               // 1 lower tail, -1 upper tail, 0 central
};

namespace byval {

// Probability of the rectangle (TAIL 'C'), below b ('L') or above a ('U')
// of the Normal vector with the given mean and covariance matrix SIG
// (column-major, only the lower triangle read), n <= 10.  IFAIL 1 bad
// argument, 2 b[i] <= a[i] (central), 3 SIG not positive definite, 4 the
// quadrature did not reach TOL, 5 TOL too strict for round-off.
double G01HBF(const char *tail, int n, const double *a, const double *b, const double *mean, const double *sig,
              int ldsig, double tol, double *wk, int lwk, int *ifail, int tail_len, QelMvnWork *work);

}  // namespace byval

// ---- The studentized range ----

// P(Q <= q) for the range of ir Normal variables studentized by v degrees
// of freedom, to the absolute accuracy 5e-6; IFAIL 1 v < 1, ir < 2 or
// q <= 0; 2 a quadrature reported a failure.  Coded record of 200
// characters with its length.
double G01EMF(const double *q, const double *v, const int *ir, char *errbuf, int errbuf_len, int *ifail);
// The deviate q with P(Q <= q) = p; IFAIL as byval::G01FMF's.
double G01FMF(const double *p, const double *v, const int *ir, char *errbuf, int errbuf_len, int *ifail);
// A bracket [q0, q1] of the deviate, with the probabilities p0 and p1 there
// (by-value and by-reference services); false after 100 steps without one.
bool qel_srange_bracket(double p, double v, int ir, double *q0, double *q1, double *p0, double *p1);
bool qel_srange_bracket_f(double p, double v, int ir, double *q0, double *q1, double *p0, double *p1);

namespace byval {

double G01EMF(double q, double v, int ir, int *ifail);

}  // namespace byval

// ---- Positive combinations of non-central chi-square variables ----

// P(X <= C) and the density at C of X = sum A(j) chi2(MULT(j); RLAMDA(j)),
// with the work array of N + 2 MAXIT doubles.  IFAIL 1 N, MAXIT or C
// invalid; 2 an element invalid; 3 the central chi-square failed; 4 not
// converged in MAXIT terms; 5 probability at the boundary.
void G01JCF(const double *a, const int *mult, const double *rlamda, const int *n, const double *c, double *p,
            double *pdf, const double *tol, const int *maxit, double *work, char *errbuf, int errbuf_len,
            int *ifail);

// ---- Linear combinations of chi-square variables ----

// The integrand type that qel_call_integrand5 calls.
using QuadRefIntegrand5 = double (*)(const double *x, void *u1, void *u2, void *u3, void *u4);

// The four-word evaluator: calls fn, a QuadRefIntegrand5, with the point
// and the four words and returns what it returns.
double qel_call_integrand5(QuadUserFunction fn, const double *p1, void *p2, void *p3, void *p4, void *p5);

// P(sum w_j u_j^2 < c) for independent standard Normal u_j.  Pan's
// procedure: w ascending, non-zero and distinct; the value is not clamped.
// Imhof's integral by the non-adaptive rule: w holds n + 1 slots (c is
// stored in the last); by the adaptive rule: n at most 5.
double qel_pan_probability(int *n, const double w[], double *c);
double qel_imhof_probability(int *n, double w[], double *c);
double qel_imhof_probability_small(int *n, const double w[], double *c);

// Imhof's integrand at *u: words n and w (n weights, then c) and two
// unused words; the small form reads c from the sixth slot of w6.
double qel_imhof_integrand(const double *u, void *n, void *w, void *unused1, void *unused2);
double qel_imhof_integrand_small(const double *u, void *n, void *w6);

// P(sum (rlam_j - D) u_j^2 < C) into PROB (left unchanged on failure);
// METHOD 'P' Pan, 'I' Imhof, 'D' the default choice; work of N + 1.
// IFAIL 1 N < 1, D < 0 or a bad METHOD, 2 every rlam_j = D, 3 Pan's
// procedure asked for with two values within 1 percent.
void G01JDF(const char *method, int method_len, const int *n, const double rlam[], const double *d, const double *c,
            double *prob, double work[], char *errbuf, int errbuf_len, int *ifail);

// ---- Cumulants and moments of a quadratic form ----

// Every partition of r (1..24) once, as the multiplicities k_1..k_r of its
// parts in one row of the column-major table (leading dimension ldt);
// count = p(r).  ifail 1 for r outside 1..24, 2 for ldt < p(r).
void qel_integer_partitions(int *r, int table[], int *ldt, int *count, int *ifail);

// The trace of a packed symmetric matrix ('U' or 'L' triangle by columns).
double qel_packed_trace(const char *uplo, int uplo_len, const int *n, const double ap[]);

// r := the same packed triangle of the product pq of two symmetric
// matrices (symmetric itself when they commute, as powers of one matrix).
void qel_packed_sym_product(const char *uplo, int uplo_len, const int *n, const double p[], const double q[],
                            double r[]);

// ap := the lower triangle of the column-major a, packed by columns.
void qel_lower_packed_copy(int n, const double *a, int lda, double *ap);

// p := the lower triangle of L'AL packed by columns, for the lower
// triangle of the symmetric A and the packed lower factor l.
void qel_congruence_lower(int n, const double *a, int lda, const double *l, double *p);

// Cumulants RKUM(1..L) and, for MOM 'M', raw moments RMOM(1..L) of x'Ax;
// MEAN 'M' takes the mean EMU, 'Z' zero.  Workspace of 3 n(n+1)/2 + n.
// IFAIL 1 argument errors, 2 SIGMA not positive-definite.
void G01NAF(const char *mom, int mom_len, const char *mean, int mean_len, const int *n, const double a[],
            const int *lda, const double emu[], const double sigma[], const int *ldsig, const int *l, double rkum[],
            double rmom[], double wk[], char *errbuf, int errbuf_len, int *ifail);

// ---- Moments of ratios of quadratic forms ----

// Moments RMOM(1..) of orders L1..LMAX of (x'Ax / x'Bx)^p for CASE 'R',
// times ela'x ('L') or x'Cx ('Q'), x ~ N(EMU, SIGMA) (MEAN 'M') or
// N(0, SIGMA) ('Z'); ABSERR bounds the error of the returned moments;
// tolerance EPS (0: the square root of the machine precision).
// Workspace of n (L2 + 3n + 8).  IFAIL 1 argument errors, 2 SIGMA not
// positive-definite or B not positive semi-definite, 3 no requested moment
// exists, 4 L'BL not positive semi-definite, 5 eigenvalues failed, 6 only
// the moments up to LMAX exist, 7 an integration fell short.
void G01NBF(const char *kase, int kase_len, const char *mean, int mean_len, const int *n, const double a[],
            const int *lda, const double b[], const int *ldb, const double c[], const int *ldc, const double ela[],
            const double emu[], const double sigma[], const int *ldsig, const int *l1, const int *l2, int *lmax,
            double rmom[], double *abserr, const double *eps, double wk[], char *errbuf, int errbuf_len,
            int *ifail);

// ---- Durbin-Watson bounds, the von Mises distribution, Kolmogorov-Smirnov ----

// The Durbin-Watson bounds G01EPF: basicstats/services.h.

// The von Mises distribution function with concentration VK at the angle
// T reduced to (-pi, pi]; IFAIL 1 VK < 0 (or NaN), result 0.
double G01ERF(const double *t, const double *vk, char *errbuf, int errbuf_len, int *ifail);

// The tails of the Kolmogorov-Smirnov statistics (qel_ks_one_sided_tail,
// qel_ks_two_sample_tail: basicstats/services.h) through the coded record:
// IFAIL 1 N < 1 (N1 or N2 < 1), 2 D outside [0, 1] (result 0); G01EZF's
// IFAIL 3 is the series' failure.
double G01EYF(const int *n, const double *d, char *errbuf, int errbuf_len, int *ifail);
double G01EZF(const int *n1, const int *n2, const double *d, char *errbuf, int errbuf_len, int *ifail);

// ---- Landau and Vavilov distributions, reciprocal Mills ratio ----

// Bodies of the Landau routines: the distribution function, density,
// first and second moment functions and density derivative at *x; each
// sets *ifail to 0.
double qel_landau_distribution_f(const double *x, int *ifail);
double qel_landau_density_f(const double *x, int *ifail);
double qel_landau_first_moment_f(const double *x, int *ifail);
double qel_landau_second_moment_f(const double *x, int *ifail);
double qel_landau_density_derivative_f(const double *x, int *ifail);

// The Landau quantile at *x; IFAIL 1 for x <= 0 (or NaN) and x >= 1,
// returning 0.
double G01FTF(const double *x, char *errbuf, int errbuf_len, int *ifail);

// e^(t^2) erfc(|t|) for t > -6.25, 0 below.
double qel_scaled_erfc(double t);

// The reciprocal Mills ratio qel_reciprocal_mills_ratio:
// basicstats/services.h.

// Set-up of the Vavilov distribution into comm (322 doubles); IFAIL 1 for
// kappa outside [0.01, 10] or beta2 outside [0, 1], 2 when a zero search
// or an exponential or cosine integral fails.
void G01ZUF(const double *rkappa, const double *beta2, const int *mode, double *xl, double *xu, double comm[],
            char *errbuf, int errbuf_len, int *ifail);

// Bodies of the Vavilov density and distribution function; each sets
// *ifail to 0 and gives NaN for an array whose term count is unusable.
double qel_vavilov_density_f(const double *x, const double comm[], int *ifail);
double qel_vavilov_distribution_f(const double *x, const double comm[], int *ifail);

// The limit and term-count equations of the set-up at x; *ok false when
// the equation cannot be evaluated there (an exponential integral failed).
using VavilovEquation = double (*)(double x, const double comm[], bool *ok);
double qel_vavilov_limit_equation(double x, const double comm[], bool *ok);
double qel_vavilov_terms_equation(double y, const double comm[], bool *ok);

// How a search for a zero ended.
enum class ZeroSearch {
  kFound,             // *x holds the zero
  kNoSignChange,      // f(a) and f(b) have the same sign
  kToleranceTooSmall, // the tolerance is too small for the machine
  kProbablePole,      // the sign change is a probable pole
  kFinderFailed,      // another failure of the zero finder
  kEquationFailed,    // f could not be evaluated
};

// A zero of f(x, comm) in [a, b] to the tolerance tol (a value below eta
// in modulus also ends the search) by the reverse-communication zero
// finder.
ZeroSearch qel_bracketed_zero(double a, double b, double tol, double eta, VavilovEquation f, double *x,
                              const double comm[]);

}  // namespace qel
