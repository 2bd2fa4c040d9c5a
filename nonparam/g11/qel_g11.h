/*
 * Contingency tables: the analysis of a two-way table of counts
 * (chi-square, likelihood ratio, Fisher's exact test).
 *
 * These routines do not clear the error record on entry; each makes one
 * report when it ends (success included, to a non-null record).
 */
#ifndef QEL_NONPARAM_G11_H
#define QEL_NONPARAM_G11_H

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Test of independence of the nrow by ncol table of counts nobst (row i,
   column j at nobst[i*tdt + j]): expected receives the expected counts
   under independence and contrib each cell's contribution to Pearson's
   chi-square (same layout), chisq the statistic, lrstat the likelihood
   ratio statistic, df the degrees of freedom and prob the upper tail
   probability of chi-square with df degrees of freedom.  A 2 by 2 table
   gives Yates' continuity-corrected statistic (not clipped at 0) and, for
   a total of at most 40, the two-sided probability of Fisher's exact
   test. */
void g11aac(int nrow, int ncol, const int nobst[], int tdt, double expected[], double contrib[], double *prob,
            double *chisq, double *lrstat, double *df, QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif

#endif /* QEL_NONPARAM_G11_H */
