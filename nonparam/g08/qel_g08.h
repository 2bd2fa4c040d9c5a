/*
 * Nonparametric tests: the sign test on paired samples, the two-sample
 * median test, Friedman's test for k treatments in blocks, the
 * Kruskal-Wallis test for k samples, the Wilcoxon signed-rank test and the
 * Mann-Whitney rank-sum test, the last two with exact tail probabilities.
 *
 * These routines do not clear the error record on entry; each makes one
 * report when it ends (success included, to a non-null record).
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Sign test on the n pairs (x[i], y[i]): is receives the number of pairs
   with x[i] < y[i], non_tied the number with x[i] != y[i], and p the lower
   tail probability P(B <= is) (is below non_tied / 2), P(B <= is - 1)
   (above), or 0.5, for B binomial with non_tied trials and probability 1/2. */
void g08aac(int n, const double x[], const double y[], int *is, double *p, int *non_tied, QelErrorRecord *fail);

/* Median test of two independent samples x[0..n1-1] and y[0..n2-1]: i1 and
   i2 count the observations of each whose pooled rank lies below
   (n1 + n2 + 1) / 2 (integer division), and p is the smaller tail of the
   exact distribution of the 2 by 2 table (n1 + n2 <= 40) or the upper tail
   of chi-square with one degree of freedom. */
void g08acc(int n1, const double x[], int n2, const double y[], int *i1, int *i2, double *p,
            QelErrorRecord *fail);

/* Friedman's test of k treatments in n blocks: x is k by n (row i the
   treatment, column j the block, row stride tdx); fr receives the
   statistic and p its upper tail probability under chi-square with k - 1
   degrees of freedom. */
void g08aec(int k, int n, const double x[], int tdx, double *fr, double *p, QelErrorRecord *fail);

/* Kruskal-Wallis test of k samples held one after the other in x[0..lx-1],
   sample i of l[i] values: h receives the statistic corrected for ties and
   p its upper tail probability under chi-square with k - 1 degrees of
   freedom. */
void g08afc(int k, const int l[], const double x[], int lx, double *h, double *p, QelErrorRecord *fail);

/* Wilcoxon signed-rank test of the location xme of x[0..n-1]: w receives
   the sum of the ranks of the positive differences x[i] - xme, z its
   standardised value, p the tail probability of `tail` (Qel_LowerTail,
   Qel_UpperTail or Qel_TwoTail) and n1 the number of non-zero differences.
   zeros Qel_IncSignZerosY ranks the zero differences with the others,
   Qel_IncSignZerosN leaves them out.  p is exact for at most 80 non-zero
   differences, from the Normal approximation otherwise. */
void g08agc(int n, const double x[], double xme, Qel_TailKind tail, Qel_SignZerosKind zeros, double *w, double *z,
            double *p, int *n1, QelErrorRecord *fail);

/* Mann-Whitney test of two independent samples x[0..n1-1] and y[0..n2-1]:
   u receives the statistic (the rank sum of x less n1 (n1 + 1) / 2), z its
   standardised value and p the tail probability of `tail`, from the Normal
   approximation (Qel_CompProbApprox) or exact (Qel_CompProbExact, with or
   without ties). */
void g08amc(int n1, const double x[], int n2, const double y[], Qel_TailKind tail, Qel_ProbMethod exact, double *u,
            double *z, double *p, QelErrorRecord *fail);

/* One-sample Kolmogorov-Smirnov test of x[0..n-1] (n >= 3) against the
   distribution dist with the parameters par (supplied, or estimated from
   the sample and written back when estima is Qel_ParaEstimated): d the
   statistic of dtype (two-sided, D+ or D-), z = sqrt(n) d and p its tail
   probability.  Estimated parameters are not read on entry, except the
   number of trials par[0] of the binomial, which is always supplied. */
void g08cbc(int n, const double x[], Qel_DistributionKind dist, double par[], Qel_ParaEstimKind estima,
            Qel_TestStatisticsKind dtype, double *d, double *z, double *p, QelErrorRecord *fail);

/* Two-sample Kolmogorov-Smirnov test of x[0..n1-1] against y[0..n2-1]: d
   the statistic of dtype, z = d sqrt(n1 n2 / (n1 + n2)) and p its tail
   probability, exact for small samples. */
void g08cdc(int n1, const double x[], int n2, const double y[], Qel_TestStatisticsKind dtype, double *d, double *z,
            double *p, QelErrorRecord *fail);

/* Chi-square goodness of fit of the frequencies ifreq[0..nclass-1] of the
   classes bounded by cint[0..nclass-2] to the distribution dist with
   parameters par (or to the class probabilities prob with Qel_UserProb),
   npest parameters estimated: the expected frequencies eval, the
   contributions chisqi, their sum chisq, its degrees of freedom ndf and
   upper tail probability p.  par is not read with Qel_UserProb and prob
   only with it: the one not read may be null. */
void g08cgc(int nclass, const int ifreq[], const double cint[], Qel_DistributionKind dist, const double par[],
            int npest, const double prob[], double *chisq, double *p, int *ndf, double eval[], double chisqi[],
            QelErrorRecord *fail);

/* Runs-up test of x[0..n-1]: nruns completed ascending runs, counted by
   length up to max_run (the last class max_run or more), compared with
   their expected values through their covariance; chi with df = max_run
   degrees of freedom and upper tail probability p. */
void g08eac(int n, const double x[], int max_run, int *nruns, double *chi, double *df, double *p,
            QelErrorRecord *fail);

/* Pairs test of x[0..n-1] in [0, 1]: pairs lag apart counted in a
   max_count by max_count grid; chi-square statistic chi, df and p. */
void g08ebc(int n, const double x[], int max_count, int lag, double *chi, double *df, double *p,
            QelErrorRecord *fail);

/* Triplets test of x[0..n-1] in [0, 1]: consecutive non-overlapping
   triplets counted in a max_count^3 grid; chi, df and p. */
void g08ecc(int n, const double x[], int max_count, double *chi, double *df, double *p, QelErrorRecord *fail);

/* Gaps test of x[0..n-1]: the lengths of the gaps between values inside
   (lower, upper), counted in max_gap classes (num_gaps gaps, or all when
   num_gaps <= 0), against their expected frequencies for a range of
   values of the given length; chi, df and p. */
void g08edc(int n, const double x[], int num_gaps, int max_gap, double lower, double upper, double length,
            double *chi, double *df, double *p, QelErrorRecord *fail);

/* Regression on the ranks of the responses within ns samples (sample i of
   nv[i] observations, stored one after another; nmax the largest nv[i]):
   x holds the nsum observations of the p covariates (order Qel_RowMajor,
   row stride pdx, or Qel_ColMajor, column stride pdx), idist the error
   distribution (1 Normal, 2 logistic, 3 extreme value, 4 double
   exponential) and tol the tolerance within which responses count as tied.
   parvar (p + 1 by p, stride pdparvar) receives the information matrix M
   in its upper triangle and M^-1 in its lower triangle one row down;
   parest (4p + 1) the score vector, the estimates, the score statistic,
   the standard errors and the standardised estimates.  irank, zin, eta
   (nmax) and vapvec (nmax (nmax + 1) / 2, packed by columns) receive the
   ranks, scores, B-diagonal values and score covariances of the last
   sample taken. */
void g08rac(Qel_StorageOrder order, int ns, const int nv[], const double y[], int p, const double x[], int pdx,
            int idist, int nmax, double tol, double parvar[], int pdparvar, int irank[], double zin[], double eta[],
            double vapvec[], double parest[], QelErrorRecord *fail);

/* The same model with right-censored responses: icen[k] is 1 when
   observation k is censored (known only to exceed y[k]) and 0 otherwise;
   gamma >= 0 chooses the scores (cumulative-hazard scores for gamma <=
   0.0001, product scores above).  irank, zin, eta and vapvec of the last
   sample are indexed by observation. */
void g08rbc(Qel_StorageOrder order, int ns, const int nv[], const double y[], int p, const double x[], int pdx,
            const int icen[], double gamma, int nmax, double tol, double parvar[], int pdparvar, int irank[],
            double zin[], double eta[], double vapvec[], double parest[], QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
