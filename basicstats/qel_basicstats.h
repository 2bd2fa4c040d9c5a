/*
 * Simple statistics and probability distributions: summaries of a sample,
 * the Normal distribution, and the beta, chi-square and gamma tail
 * probabilities.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Weighted mean, standard deviation, skewness, excess kurtosis, extremes
   and sum of the weights of x[0..n-1]; wt may be null (all weights 1). */
void g01aac(int n, const double x[], const double wt[], int *valid_count, double *xmean, double *xsd,
            double *xskew, double *xkurt, double *smallest, double *largest, double *weight_total,
            QelErrorRecord *fail);

/* Five-number summary: minimum, lower hinge, median, upper hinge, maximum. */
void g01alc(int n, const double x[], double summary[5], QelErrorRecord *fail);

/* Standard Normal: tail probability, deviate for a tail, lower-tail deviate. */
double g01eac(Qel_TailKind tail, double x, QelErrorRecord *fail);
double g01fac(Qel_TailKind tail, double p, QelErrorRecord *fail);
double g01cec(double p, QelErrorRecord *fail);

/* Beta(a, b): p = P(X <= x), q = P(X > x) and the density at x. */
void g01eec(double x, double a, double b, double tol, double *p, double *q, double *pdf, QelErrorRecord *fail);

/* Chi-square with df degrees of freedom: lower or upper tail at x. */
double g01ecc(Qel_TailKind tail, double x, double df, QelErrorRecord *fail);

/* Gamma with shape a and scale b: lower or upper tail at g. */
double g01efc(Qel_TailKind tail, double g, double a, double b, QelErrorRecord *fail);

/* Student's t with df degrees of freedom: the chosen tail at t. */
double g01ebc(Qel_TailKind tail, double t, double df, QelErrorRecord *fail);

/* F with df1 and df2 degrees of freedom: lower or upper tail at f. */
double g01edc(Qel_TailKind tail, double f, double df1, double df2, QelErrorRecord *fail);

/* Binomial (n, p), Poisson (rlamda) and hypergeometric (sample m from n
   items, l of them successes) distributions at k: P(X <= k), P(X > k) and
   P(X = k). */
void g01bjc(int n, double p, int k, double *prob_le, double *prob_gt, double *prob_eq, QelErrorRecord *fail);
void g01bkc(double rlamda, int k, double *prob_le, double *prob_gt, double *prob_eq, QelErrorRecord *fail);
void g01blc(int n, int l, int m, int k, double *prob_le, double *prob_gt, double *prob_eq, QelErrorRecord *fail);

/* Non-central Student t (delta), chi-square, F and beta (lambda): the
   lower-tail probability P(X <= x). */
double g01gbc(double t, double df, double delta, double tol, int max_iter, QelErrorRecord *fail);
double g01gcc(double x, double df, double lambda, double tol, int max_iter, QelErrorRecord *fail);
double g01gdc(double f, double df1, double df2, double lambda, double tol, int max_iter, QelErrorRecord *fail);
double g01gec(double x, double a, double b, double lambda, double tol, int max_iter, QelErrorRecord *fail);

/* Gamma (shape a, scale b) and chi-square deviates for the lower-tail
   probability p; tol is the relative accuracy of the gamma deviate. */
double g01ffc(double p, double a, double b, double tol, QelErrorRecord *fail);
double g01fcc(double p, double df, QelErrorRecord *fail);

/* Beta(a, b) deviate for P(X <= x) = p with relative tolerance tol;
   Student's t deviate for the tail probability p; F deviate for the
   lower-tail probability p. */
double g01fec(double p, double a, double b, double tol, QelErrorRecord *fail);
double g01fbc(Qel_TailKind tail, double p, double df, QelErrorRecord *fail);
double g01fdc(double p, double df1, double df2, QelErrorRecord *fail);

/* Normal scores (expected Normal order statistics, ascending) of a sample
   of n: by integration to the accuracy etol, or by a fast approximation;
   the covariance matrix of the order statistics in packed storage (element
   (i, j), i <= j, at i + j(j-1)/2, 1-based) from the expected largest and
   second largest statistics and the sum of the squared scores. */
void g01dac(int n, double pp[], double etol, double *errest, QelErrorRecord *fail);
void g01dbc(int n, double pp[], QelErrorRecord *fail);
void g01dcc(int n, double exp1, double exp2, double sumsq, double vec[], QelErrorRecord *fail);

/* Shapiro and Wilk's W for the sorted sample x[0..n-1] (3 <= n <= 2000,
   either direction) and its significance level pw; the coefficients of W
   go to a[0..n/2-1] when calc_wts is non-zero (a[] of n elements serves as
   workspace), and are read from a when it is 0. */
void g01ddc(int n, const double x[], int calc_wts, double a[], double *w, double *pw, QelErrorRecord *fail);

/* Score kinds and tie rules of g01dhc (values in foundation/enum_values.h). */
typedef int Qel_ScoreKind;
typedef int Qel_TieKind;

/* r[i] := the score of the rank of x[i] among x[0..n-1]: the rank, the
   expected Normal order statistic, Blom's, Tukey's or van der Waerden's
   approximation to it, or the Savage score; tied values get the average,
   lowest or highest of their scores, the scores in random order (from the
   thread's generator) or in the order of the observations. */
void g01dhc(Qel_ScoreKind scores, Qel_TieKind ties, int n, const double x[], double r[], QelErrorRecord *fail);

/* Boundaries of a frequency table: given or computed. */
typedef int Qel_ClassBoundary;

/* Mean, standard deviation, skewness and kurtosis of grouped data: k class
   boundaries x (non-decreasing), the k-1 class frequencies, the total n. */
void g01adc(int k, const double x[], const int ifreq[], double *xmean, double *xsd, double *xskew, double *xkurt,
            int *n, QelErrorRecord *fail);

/* Frequency table of x[0..n-1] in num_class classes (closed below, open
   above; the first and last open-ended) with the num_class-1 boundaries
   cint, given or computed as equal widths spanning the data. */
void g01aec(int n, const double x[], int num_class, Qel_ClassBoundary class_ind, double cint[], int ifreq[],
            double *smallest, double *largest, QelErrorRecord *fail);

/* Standard bivariate Normal with correlation rho: P(X <= x, Y <= y). */
double g01hac(double x, double y, double rho, QelErrorRecord *fail);

/* Normal vector of dimension n <= 10 with mean mean[] and covariance sig
   (row-major, row stride tdsig, lower triangle read): probability of the
   rectangle a < X < b (Qel_Central), of X < b (Qel_LowerTail) or of X > a
   (Qel_UpperTail), to the relative accuracy tol with at most about maxpts
   evaluations for n >= 4. */
double g01hbc(Qel_TailKind tail, int n, const double a[], const double b[], const double mean[], const double sig[],
              int tdsig, double tol, int maxpts, QelErrorRecord *fail);

/* Studentized range of ir groups with v degrees of freedom: P(Q <= q), and
   the deviate q with P(Q <= q) = p. */
double g01emc(double q, double v, int ir, QelErrorRecord *fail);
double g01fmc(double p, double v, int ir, QelErrorRecord *fail);

/* X = sum of a[j] times a non-central chi-square variable with mult[j]
   degrees of freedom and non-centrality rlamda[j]: *p = P(X <= c) and *pdf
   the density at c. */
void g01jcc(const double a[], const int mult[], const double rlamda[], int n, double c, double *p, double *pdf,
            double tol, int maxit, QelErrorRecord *fail);

/* Linear combinations of chi-square variables, cumulants and moments of a
   quadratic form x'Ax and moments of ratios of quadratic forms in a
   Normal vector. */
typedef int Qel_LCCMethod;
typedef int Qel_MomentsChoice;
typedef int Qel_RatioType;

/* P(sum (rlam[j] - d) u_j^2 < c) for independent standard Normal u_j, by
   Pan's procedure or Imhof's integral. */
void g01jdc(Qel_LCCMethod method, int n, const double rlam[], double d, double c, double *prob,
            QelErrorRecord *fail);

/* The first l cumulants (and, on request, raw moments) of x'Ax for x
   Normal with mean emu (or zero) and covariance sigma. */
void g01nac(Qel_StorageOrder order, Qel_MomentsChoice mom, Qel_MeanTerm mean, int n, const double a[], int pda,
            const double emu[], const double sigma[], int pdsig, int l, double rkum[], double rmom[],
            QelErrorRecord *fail);

/* Moments of order l1..l2 of x'Ax / x'Bx, times ela'x or x'Cx in the
   numerator as ratio_type asks, for x Normal with mean emu (or zero) and
   covariance sigma. */
void g01nbc(Qel_StorageOrder order, Qel_RatioType ratio_type, Qel_MeanTerm mean, int n, const double a[], int pda,
            const double b[], int pdb, const double c[], int pdc, const double ela[], const double emu[],
            const double sigma[], int pdsig, int l1, int l2, int *lmax, double rmom[], double *abserr, double eps,
            QelErrorRecord *fail);

/* Durbin-Watson bounds, the von Mises distribution and Kolmogorov-Smirnov
   probabilities. */

/* *pdl and *pdu: the probabilities that the lower and upper bounds of the
   Durbin-Watson statistic for n observations and ip regressors fall below
   d. */
void g01epc(int n, int ip, double d, double *pdl, double *pdu, QelErrorRecord *fail);

/* The von Mises distribution function with concentration vk at the angle t
   (reduced to (-pi, pi]). */
double g01erc(double t, double vk, QelErrorRecord *fail);

/* P(D_n+ >= d) for the one-sided one-sample Kolmogorov-Smirnov statistic. */
double g01eyc(int n, double d, QelErrorRecord *fail);

/* P(D >= d) for the two-sample Kolmogorov-Smirnov statistic of samples of
   n1 and n2. */
double g01ezc(int n1, int n2, double d, QelErrorRecord *fail);

/* The standard Landau distribution: distribution function, density, first
   and second moment functions (the partial moments below x divided by the
   distribution function), derivative of the density, and the quantile at
   the probability x. */
double g01etc(double x);
double g01mtc(double x);
double g01ptc(double x);
double g01qtc(double x);
double g01rtc(double x);
double g01ftc(double x, QelErrorRecord *fail);

/* The reciprocal Mills ratio of the standard Normal, phi(x)/(1 - Phi(x)). */
double g01mbc(double x);

/* The Vavilov distribution with parameters rkappa (0.01..10) and beta2
   (0..1): g01zuc sets up comm_arr (322 doubles) for the density (mode 0) or
   the distribution function (any other mode) and returns the support
   [xl, xu]; g01muc gives the density and g01euc the distribution function
   at x from an array set up in their mode. */
void g01zuc(double rkappa, double beta2, int mode, double *xl, double *xu, double comm_arr[],
            QelErrorRecord *fail);
double g01euc(double x, const double comm_arr[]);
double g01muc(double x, const double comm_arr[]);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
