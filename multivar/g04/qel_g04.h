/*
 * Analysis of variance: block designs, row-column designs, complete
 * factorial designs, simultaneous intervals for treatment differences and
 * dummy variables for a factor.
 *
 * Matrices are row-major with a row stride.  Each routine with an error
 * record makes one report when it ends (success included, to a non-null
 * record); g04bbc may make a second when a disconnected design is followed
 * by a residual without degrees of freedom.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* How the plots of g04bbc form blocks: Qel_NoBlocks (1454), consecutive
   plots Qel_SerialBlocks (1455), every iblock-th plot Qel_ParallelBlocks
   (1456). */
typedef int Qel_BlockKind;

/* The dummy variables of g04eac: Qel_Poly (1457) orthogonal polynomials,
   Qel_Helmert (1458), Qel_FirstLevel (1459) and Qel_LastLevel (1460)
   indicators against a baseline level, Qel_AllLevels (1461) one indicator
   per level. */
typedef int Qel_DummyKind;

/* The multiple-comparison method of g04dbc: Qel_TukeyInterval (1462),
   Qel_BonferroniInterval (1463), Qel_DunnInterval (1464, Dunn-Sidak),
   Qel_FisherInterval (1465, least significant difference),
   Qel_ScheffeInterval (1466). */
typedef int Qel_IntervalKind;

/* Analysis of a completely randomised design (blocks = Qel_NoBlocks) or a
   block design with iblock blocks of n/iblock plots and one treatment
   factor (it[i] in 1..nt).  anova_table is 4 by 5 (rows blocks,
   treatments, residual, total; columns df, SS, MS, F, significance);
   c (nt by nt, stride tdc) holds the variances and covariances of the
   treatment effects on and above the diagonal and the standard errors of
   differences of the treatment means below it.  tol (0: 1e-5) is the
   tolerance for the eigenvalues of the information matrix relative to the
   largest; irdf > 0 makes the total df n - irdf.  Without blocks
   (Qel_NoBlocks) iblock is not read (pass any value, 0 say) and
   block_means is not used (pass null).  With nt = 1 (blocks only) it,
   treat_means, c, treat_reps and eff_factors are not used (pass null; tdc
   must still be at least 1). */
void g04bbc(int n, const double y[], Qel_BlockKind blocks, int iblock, int nt, const int it[], double *grand_mean,
            double block_means[], double treat_means[], double anova_table[], double c[], int tdc, int treat_reps[],
            double resid[], double eff_factors[], double tol, int irdf, QelErrorRecord *fail);

/* Analysis of nrep replicates of a row-column design of nrow rows and ncol
   columns (plot (p, i, j) at p*nrow*ncol + i*ncol + j) with one treatment
   factor.  anova_table is 6 by 5 (rows replicates, rows, columns,
   treatments, residual, total); c as for g04bbc; tol (0: 1e-5) is an
   absolute tolerance for the eigenvalues of the information matrix.  With
   nrep = 1 rep_means is not used (pass null); with nt = 1 it,
   treat_means, treat_reps and eff_factors are not used (pass null), and c
   receives one element. */
void g04bcc(int nrep, int nrow, int ncol, const double y[], int nt, const int it[], double *grand_mean,
            double treat_means[], double anova_table[], double c[], int tdc, int treat_reps[], double rep_means[],
            double row_means[], double col_means[], double resid[], double eff_factors[], double tol, int irdf,
            QelErrorRecord *fail);

/* Analysis of a complete factorial experiment with nfac factors of lfac[i]
   levels, in nblock blocks (none when nblock < 2), with interactions up to
   order inter.  The six result arrays are allocated by the routine and
   released by g04czc; pass pointers initialised to null and call g04czc
   after every call, failed or not. */
void g04cac(int n, const double y[], int nfac, const int lfac[], int nblock, int inter, int irdf, int *table_rows,
            double **anova_table, double **cell_means, int *n_cells, double **effects, int **term_end,
            double **term_se, double **block_means, double resid[], QelErrorRecord *fail);

/* Releases the result arrays of g04cac whose pointers are not null and
   sets the pointers to null. */
void g04czc(double **anova_table, double **cell_means, double **effects, int **term_end, double **term_se,
            double **block_means);

/* Simultaneous confidence intervals at level clevel for the nt(nt-1)/2
   differences of treatment means (pair i > j at i(i-1)/2 + j), with the
   standard errors of the differences in the strict lower triangle of c
   (stride tdc) and rdf residual degrees of freedom; signif_flag is 1 for a
   significant difference. */
void g04dbc(Qel_IntervalKind type, int nt, const double treat_means[], double rdf, const double c[], int tdc,
            double clevel, double ci_low[], double ci_high[], int signif_flag[], QelErrorRecord *fail);

/* Dummy variables of a factor (factor[i] in 1..levels) into the n rows of x
   (stride tdx): levels columns for Qel_AllLevels, levels - 1 for the other
   kinds; v holds the values of the levels for Qel_Poly and is not read
   otherwise (pass null); level_counts receives the number of observations
   at each level. */
void g04eac(Qel_DummyKind type, int n, int levels, const int factor[], double x[], int tdx, const double v[],
            double level_counts[], QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
