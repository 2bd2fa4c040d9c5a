// What the simple statistics and distributions offer the other subsystems
// besides their public header: the distribution workers that other
// chapters' routines call, in their by-value (namespace qel::byval) and
// by-reference (qel) flavours, and a few of the small functions beneath
// them.  Other subsystems include this header, never basicstats' own
// headers.
#pragma once

namespace qel {

// ---- The Normal distribution ----

// Tail probability selected by the first letter of TAIL (L, U, S, C in
// either case); IERROR 1 for another letter.  Coded record of 200
// characters with its length.
double G01EAF(const char *tail, int tail_len, const double *x, char *errbuf, int errbuf_len, int *ifail);

// Deviate for the tail selected by TAIL; IERROR 1 for a bad letter, 2 for
// p outside (0, 1).
double G01FAF(const char *tail, int tail_len, const double *p, char *errbuf, int errbuf_len, int *ifail);

// P(X <= x) = 0.5 erfc(-x / sqrt 2); sets *ifail to 0.
double qel_normal_lower_tail_f(const double *x, int *ifail);

// The standard Normal density, 0 where exp(-x^2/2) would underflow (below
// the smallest normalised number, by-value; the safe range, by-reference).
double qel_normal_density(double x);
double qel_normal_density_f(const double *x);

// ---- Beta, chi-square and gamma tails ----

// Chi-square tail; IERROR 1 bad TAIL, 2 x < 0, 3 df <= 0, 4 the incomplete
// gamma series did not end.
double G01ECF(const char *tail, int tail_len, const double *x, const double *df, char *errbuf, int errbuf_len,
              int *ifail);

namespace byval {

// Beta(a, b) at x: p, q and the density.  IERROR 1 x outside [0, 1], 2 a or
// b not positive or above 1e6, 3 accuracy not reached, 4 probability too
// close to 0 or 1.  Returns the failure number it stores in *ifail.
int G01EEF(double x, double a, double b, double tol, double *p, double *q, double *pdf, int *ifail);
// The by-value copy of G01ECF: the same values; messages built in the call.
double G01ECF(const char *tail, double x, double df, int *ifail, int tail_len = 1);

}  // namespace byval

// ---- Student's t and F tails ----

namespace byval {

// F tail selected by the first letter of TAIL (L or U in either case);
// IERROR 1 bad TAIL, 2 f < 0, 3 df1 or df2 not positive, 4 the beta tail
// too close to 0 or 1.  TAIL's length is not read.
double G01EDF(const char *tail, double f, double df1, double df2, int *ifail, int tail_len);

}  // namespace byval

// ---- Binomial, Poisson and hypergeometric probabilities ----

namespace byval {

// Binomial and Poisson P(X <= k), P(X > k), P(X = k), with the argument
// checks of g01bjc and g01bkc; IFAIL 1..5 (binomial), 1..3 (Poisson), the
// outputs unwritten on failure.
void G01BJF(int n, double p, int k, double *prob_le, double *prob_gt, double *prob_eq, int *ifail);
void G01BKF(double rlamda, int k, double *prob_le, double *prob_gt, double *prob_eq, int *ifail);

}  // namespace byval

// ---- Gamma and chi-square deviates ----

// The chi-square deviate; IERROR 1 p, 2 df, then 3 p too close to 0 or 1,
// 4 no convergence (the last iterate returned), 5 the incomplete gamma
// ratio failed, as the gamma deviate's.
double G01FCF(const double *p, const double *df, char *errbuf, int errbuf_len, int *ifail);

// ---- Beta, Student's t and F deviates ----

// The t deviate for the tail selected by the first letter of TAIL (C, L,
// S, U in either case); IERROR 1 TAIL, 2 p, 3 df < 1, 4 the tangent failed
// (df = 1), 5 the beta deviate failed (the computed t returned).
double G01FBF(const char *tail, int tail_len, const double *p, const double *df, char *errbuf, int errbuf_len,
              int *ifail);

namespace byval {

double G01FBF(const char *tail, double p, double df, int *ifail, int tail_len = 1);
// The F deviate; IERROR 1 p, 2 df1 or df2, 3 a deviate beneath did not
// converge (the computed value returned; 0 when the chi-square deviate
// failed in its incomplete gamma step), 4 p too close to 0 or 1.
double G01FDF(double p, double df1, double df2, int *ifail);

}  // namespace byval

// ---- Normal scores and frequency tables ----

// Normal scores by approximation; IFAIL 1 N < 1.
void G01DBF(const int *n, double *pp, char *errbuf, int errbuf_len, int *ifail);

// Covariance matrix of the Normal order statistics, packed; IFAIL 1 N < 1.
void G01DCF(const int *n, const double *exp1, const double *exp2, const double *sumsq, double *vec, char *errbuf,
            int errbuf_len, int *ifail);

namespace byval {

// Two-way contingency table (R+1 by C+1 counts with room for the totals,
// column-major, leading dimension ldc): totals, merging of empty (and, when
// *nprob is 1 on entry, sparse) rows and columns, then the exact
// probabilities of a 2 by 2 table of total at most 40 (*nprob of them, the
// observed one at *npos) or the expected counts (leading dimension lde) and
// the chi-square statistic; IFAIL 1 a table of one row or column, 2 a
// negative count or a zero total, 4 a leading dimension too small.
void G01AFF(int ldc, int lde, int rp1, int cp1, int *counts, int *nprob, double *expected, double *chi,
            double *prob, int *npos, int *ndf, int *rows_used, int *cols_used, int *ifail);

}  // namespace byval

// ---- The studentized range ----

namespace byval {

// The deviate q with P(Q <= q) = p for the range of ir Normal variables
// studentized by v degrees of freedom; IFAIL 1 bad argument, 2 no bracket
// found, 3 accuracy in doubt.
double G01FMF(double p, double v, int ir, int *ifail);

}  // namespace byval

// ---- Durbin-Watson bounds, Kolmogorov-Smirnov ----

// PDL = P(d_L < D) and PDU = P(d_U < D) for the bounding statistics of the
// Durbin-Watson statistic with N observations and IP regressors; WORK of
// N doubles.  IFAIL 1 N <= IP or IP < 1, 2 D < 0.
void G01EPF(const int *n, const int *ip, const double *d, double *pdl, double *pdu, double work[], char *errbuf,
            int errbuf_len, int *ifail);

// P(D_n+ >= d) of the one-sided one-sample statistic, for n >= 1 and
// 0 <= d <= 1.
double qel_ks_one_sided_tail(const int *n, const double *d);

// How the two-sample tail ended: done, or Smirnov's series ran out of
// terms (the result is then 1).
enum class KsTail { kDone, kSeriesExhausted };

// P(D >= d) of the two-sample statistic for samples of n1 and n2 (>= 1),
// with how it ended.
double qel_ks_two_sample_tail(const int *n1, const int *n2, const double *d, KsTail *outcome);

// ---- The reciprocal Mills ratio ----

// phi(x)/(1 - Phi(x)) for the standard Normal: 0 where e^(x^2/2) would
// overflow for negative x, x itself for x >= 1e10, NaN for NaN.
double qel_reciprocal_mills_ratio(const double *x);

}  // namespace qel
