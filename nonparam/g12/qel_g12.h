/*
 * Survival analysis: the product-limit estimate of a survivor function from
 * right-censored failure times.
 *
 * These routines do not clear the error record on entry; each makes one
 * report when it ends (success included, to a non-null record).
 */
#ifndef QEL_NONPARAM_G12_H
#define QEL_NONPARAM_G12_H

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kaplan-Meier estimate from the times t[0..n-1] with censoring codes ic
   (0 a failure, 1 censored) and, when ifreq is not null, frequencies (each
   observation standing for ifreq[i] >= 0 identical ones): nd receives the
   number of distinct failure times, etime[0..nd-1] those times ascending,
   surv the estimated probability of surviving past each and se its
   standard error by Greenwood's formula.  An observation censored at a
   failure time is at risk at that time. */
void g12aac(int n, const double t[], const int ic[], const int ifreq[], int *nd, double etime[], double surv[],
            double se[], QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif

#endif /* QEL_NONPARAM_G12_H */
