/*
 * Simple statistics and probability distributions: summaries of a sample,
 * the Normal distribution, and the beta, chi-square and gamma tail
 * probabilities.
 */
#ifndef QEL_BASICSTATS_H
#define QEL_BASICSTATS_H

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
