/*
 * Survival analysis: the product-limit estimate of a survivor function from
 * right-censored failure times and the proportional hazards model.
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

/* Kaplan-Meier estimate from the times t[0..n-1] with censoring codes ic
   (0 a failure, 1 censored) and, when ifreq is not null, frequencies (each
   observation standing for ifreq[i] >= 0 identical ones): nd receives the
   number of distinct failure times, etime[0..nd-1] those times ascending,
   surv the estimated probability of surviving past each and se its
   standard error by Greenwood's formula.  An observation censored at a
   failure time is at risk at that time. */
void g12aac(int n, const double t[], const int ic[], const int ifreq[], int *nd, double etime[], double surv[],
            double se[], QelErrorRecord *fail);

/* Proportional hazards fit by Newton-Raphson with step halving (Breslow's
   form for ties): z is n rows of stride tdz, sz[j] > 0 selects covariate j
   (ip of them), t the times, ic the censoring codes, offset (or null) the
   offsets, isi the strata 1..ns, 0 leaving an observation out (read only
   when ns > 0: with ns 0 it may be null).  b holds starting values on
   entry and the estimates on exit; dev receives the deviance, se the
   standard errors, sc the score, cov the covariance matrix (upper triangle
   packed by columns), res the residuals, nd the number of distinct failure
   times, etime those times and surv the baseline survivor function (ndmax
   rows of stride tdsur, one column per stratum).  Iterations are printed
   every iprint on outfile (null or empty: standard output); iprint <= 0
   prints nothing, but a named outfile must still open for appending. */
void g12bac(int n, int m, int ns, const double z[], int tdz, const int sz[], int ip, const double t[], const int ic[],
            const double offset[], const int isi[], double *dev, double b[], double se[], double sc[], double cov[],
            double res[], int *nd, double etime[], double surv[], int tdsur, int ndmax, double tol, int max_iter,
            int iprint, const char *outfile, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
