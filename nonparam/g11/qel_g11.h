/*
 * Contingency tables: the analysis of a two-way table of counts
 * (chi-square, likelihood ratio, Fisher's exact test) and multiway tables
 * of a statistic or a percentile of the observations classified by
 * several factors.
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

/* Multiway table of one statistic of y (stat: Qel_TableStatsNObs, Total,
   Av, Var, Large or Small) over the cells formed by the factors with
   sf[j] > 0 (level codes factor[i*tdf + j] in 1..lfac[j]; the last selected
   factor varies fastest).  update Qel_TableUpdateI starts a table,
   Qel_TableUpdateU adds the observations to the table of an earlier call
   (table, ncells, icount and auxt kept unchanged between the calls).
   weight: Qel_NoWeights, Qel_Weights (variance divisor the weight sum less
   1) or Qel_Weightsvar (divisor the count less 1); weights of 0 leave the
   observation out.  With Qel_NoWeights wt is not read and may be null.
   icount receives the observations per cell; auxt holds the running weight
   sums (mean, variance) and means (variance: a second block of ncells); it
   is used only by Qel_TableStatsAv and Qel_TableStatsVar and may be null
   for the other statistics.  A cell whose variance divisor is <= 0 holds
   minus its sum of squares (QE_VAR_DIV). */
void g11bac(Qel_TableStatKind stat, Qel_TableUpdateKind update, Qel_WeightKind weight, int n, int nfac,
            const int sf[], const int lfac[], const int factor[], int tdf, const double y[], const double wt[],
            double table[], int maxt, int *ncells, int *ndim, int idim[], int icount[], double auxt[],
            QelErrorRecord *fail);

/* Multiway table of one percentile (0 < percnt < 100) of y over the cells
   of the selected factors, as for g11bac, in one call; the variable is
   discrete (type Qel_TabulateVarDiscr: the value at the percentile, the
   mean of two neighbours at a step) or continuous (Qel_TabulateVarCont:
   interpolated between neighbours).  wt null means unweighted; weights of
   0 leave an observation out.  An empty cell holds 0 (QE_CELL_EMPTY). */
void g11bbc(Qel_TabulateVarKind type, int n, int nfac, const int sf[], const int lfac[], const int factor[], int tdf,
            double percnt, const double y[], const double wt[], double table[], int maxt, int *ncells, int *ndim,
            int idim[], int icount[], QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
