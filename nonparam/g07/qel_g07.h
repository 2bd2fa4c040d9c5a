/*
 * Univariate estimation: the median and median absolute deviation, robust
 * M-estimates of location and scale with built-in or caller-supplied psi
 * and chi functions, the two-sample t test from summary statistics,
 * trimmed and Winsorised means, Normal estimates from censored data, and
 * Hodges-Lehmann estimates with rank confidence intervals for a location
 * and for a shift.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* A caller's function of one real value t; `comm` is the pointer the
   caller gave the routine, passed on unchanged and never read. */
typedef double (*QelScalarFunction)(double t, void *comm);

/* Median xme, median absolute deviation xmd (for even n the lower of the two
   middle deviations) and xsd = 1.482602218505176 xmd of x[0..n-1], n >= 2;
   y receives x sorted ascending, x is not changed. */
void g07dac(int n, const double x[], double y[], double *xme, double *xmd, double *xsd, QelErrorRecord *fail);

/* Huber-type M-estimates of location theta and scale sigma of x[0..n-1]
   with the psi function psifun (constants c; h1, h2, h3 for Hampel's) and
   Huber's chi function with constant dchi; sigma_est Qel_SigmaSimul
   estimates sigma too, Qel_SigmaBypas holds it.  *sigma <= 0 on entry takes
   the starting values from the median and the scaled MAD (sorted_x then
   receives x sorted).  rs receives the residuals x - theta, nit the number
   of iterations.  c is read only for Qel_HuberFun, h1, h2 and h3 only for
   Qel_HampelFun and dchi for every psifun but Qel_Lsq: any value (0.0)
   will do for one that is not read.  sorted_x is not used when *sigma > 0
   on entry and may then be null. */
void g07dbc(Qel_SigmaUpdateKind sigma_est, int n, const double x[], Qel_PsiKind psifun, double c, double h1,
            double h2, double h3, double dchi, double *theta, double *sigma, int maxit, double tol, double rs[],
            int *nit, double sorted_x[], QelErrorRecord *fail);

/* The same estimates with the caller's chi (called when isigma is 1) and
   psi functions and consistency constant beta (> 0 in either case); isigma
   0 holds sigma, and chi, which is not called then, may be null. */
void g07dcc(QelScalarFunction chi, QelScalarFunction psi, int isigma, int n, const double x[], double beta,
            double *theta, double *sigma, int maxit, double tol, double rs[], int *nit, void *comm,
            QelErrorRecord *fail);

/* Two-sample t test from the sizes, means and standard deviations of two
   samples, with equal or unequal population variances (equal): the
   statistic t, its degrees of freedom df, the probability prob of the tail
   `tail` (Qel_LowerTail, Qel_UpperTail or Qel_TwoTail), and the limits
   [dl, du] of the confidence interval of level clevel for xmean - ymean. */
void g07cac(Qel_TailKind tail, Qel_PopVariance equal, int nx, int ny, double xmean, double ymean, double xstd,
            double ystd, double clevel, double *t, double *df, double *prob, double *dl, double *du,
            QelErrorRecord *fail);

/* Trimmed and Winsorised means of x[0..n-1] with k = floor(alpha n) values
   trimmed from each end, and estimates of their variances; sx receives x
   sorted ascending. */
void g07ddc(int n, const double x[], double alpha, double *tmean, double *wmean, double *tvar, double *wvar, int *k,
            double sx[], QelErrorRecord *fail);

/* Maximum-likelihood estimates xmu, xsig of the mean and standard deviation
   of a Normal sample of exact (ic 0), right-censored (1), left-censored (2)
   and interval (3, between x and xc) observations, by EM (Qel_CE_EM) or
   Newton-Raphson (Qel_CE_NR); *xsig > 0 on entry gives the starting values.
   Standard errors, their correlation, the log-likelihood dev, the counts
   nobs of right-, left-, interval-censored and exact observations and the
   number of iterations nit.  xc must be given, but xc[i] is read only
   where ic[i] is 3 (any value elsewhere). */
void g07bbc(Qel_CensoredMethod method, int n, const double x[], const double xc[], const int ic[], double *xmu,
            double *xsig, double tol, int maxit, double *sexmu, double *sexsig, double *corr, double *dev,
            int nobs[], int *nit, QelErrorRecord *fail);

/* Hodges-Lehmann estimate theta of the location of x[0..n-1] with the
   confidence interval [thetal, thetau] of level clevel from the signed-rank
   statistic, exact (Qel_RCI_Exact) or by a search (Qel_RCI_Approx); estcl
   the level achieved, wlower and wupper the statistic values of the limits. */
void g07eac(Qel_RankCIMethod method, int n, const double x[], double clevel, double *theta, double *thetal,
            double *thetau, double *estcl, double *wlower, double *wupper, QelErrorRecord *fail);

/* The estimate theta of the shift y - x (the median of the differences)
   with its confidence interval from the rank-sum statistic; ulower and
   uupper the statistic values of the limits. */
void g07ebc(Qel_RankCIMethod method, int n, const double x[], int m, const double y[], double clevel,
            double *theta, double *thetal, double *thetau, double *estcl, double *ulower, double *uupper,
            QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
