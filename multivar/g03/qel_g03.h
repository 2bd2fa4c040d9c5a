/*
 * Multivariate methods: non-metric multidimensional scaling; principal
 * components, standardisation, canonical variates, canonical correlation
 * and discriminant analysis.
 *
 * Matrices are row-major with a row stride.  Each routine makes one report
 * when it ends (success included, to a non-null record).
 */
#pragma once

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "optim/qel_e04.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The criterion of the scaling: Qel_Stress (1452) on the distances,
   Qel_SStress (1453) on the squared distances. */
typedef int Qel_StressKind;

/* Moves the n points of the ndim-dimensional configuration x (row i is
   point i, row stride tdx) so that the order of their distances agrees as
   well as possible with the order of the dissimilarities d (strict lower
   triangle by rows: pair i > j, 0-based, at i(i-1)/2 + j; an element that
   is not >= 0 is missing).  *stress receives the criterion at the final
   configuration; dfit (2n(n-1) doubles) four sections of n(n-1)/2: the
   distances in pair order, the same in increasing order of the
   dissimilarities, the fitted values of the isotonic regression in that
   order, and the fitted values in pair order (0 for missing pairs).
   options may be null. */
void g03fcc(Qel_StressKind type, int n, int ndim, const double d[], double x[], int tdx, double *stress,
            double dfit[], QelOptimiserOptions *options, QelErrorRecord *fail);

/* ---- Principal components, standardisation, canonical analyses and
   discriminant analysis ---- */

/* The matrix analysed by g03aac: Qel_MatCorrelation (1393),
   Qel_MatStandardised (1394, variables divided by the given scales),
   Qel_MatSumSq (1395), Qel_MatVarCovar (1396). */
typedef int Qel_PrinCompMat;
/* The scaling of the principal component scores: Qel_ScoresStand (1397),
   Qel_ScoresNotStand (1398), Qel_ScoresUnitVar (1399), Qel_ScoresEigenval
   (1400). */
typedef int Qel_PrinCompScores;
/* Qel_EqualCovar (1422) or Qel_NotEqualCovar (1423) within-group
   covariance matrices. */
typedef int Qel_CovarKind;
/* Distances of Qel_SamplePoints (1424) or of the Qel_GroupMeans (1425). */
typedef int Qel_MahalanobisMode;
/* Estimative (Qel_DiscrimEstimate, 1426) or predictive
   (Qel_DiscrimPredict, 1427) allocation. */
typedef int Qel_DiscrimKind;
/* Qel_EqualPrior (1428), Qel_GroupSizePrior (1429), Qel_UserPrior (1430). */
typedef int Qel_PriorKind;

/* Principal component analysis of the nvar variables of x (row stride tdx)
   with isx[j] > 0, weights wt (null: unweighted).  Row k of e (row stride
   tde >= 6): eigenvalue, proportion, cumulative proportion, Bartlett's
   chi-square statistic for the equality of the remaining eigenvalues, its
   degrees of freedom and significance; column k of p (stride tdp) the k-th
   component; column k of v (stride tdv) the scores.  s holds the scales
   for Qel_MatStandardised and receives the roots of the corrected sums of
   squares for Qel_MatCorrelation. */
void g03aac(Qel_PrinCompMat pcmatrix, Qel_PrinCompScores scores, int n, int m, const double x[], int tdx,
            const int isx[], double s[], const double wt[], int nvar, double e[], int tde, double p[], int tdp,
            double v[], int tdv, QelErrorRecord *fail);

/* z := (x - loc)/s for the nvar variables with isx[j] != 0, column c of z
   (row stride tdz) for the c-th of them. */
void g03zac(int n, int m, const double x[], int tdx, int nvar, const int isx[], const double s[],
            const double loc[], double z[], int tdz, QelErrorRecord *fail);

/* Canonical variate analysis of the nx variables with isx[j] > 0 for
   observations in the groups ing[i] (1..ng); weight Qel_NoWeights,
   Qel_Weightsfreq or Qel_Weightsvar.  Outputs the group counts nig, the
   canonical variate means cvm, the table e (correlation, eigenvalue,
   proportion, chi-square, degrees of freedom, significance), the number of
   variates ncv, the coefficients cvx and the rank irankx. */
void g03acc(Qel_WeightKind weight, int n, int m, const double x[], int tdx, const int isx[], int nx,
            const int ing[], int ng, const double wt[], int nig[], double cvm[], int tdcvm, double e[], int tde,
            int *ncv, double cvx[], int tdcvx, double tol, int *irankx, QelErrorRecord *fail);

/* Canonical correlation analysis between the nx variables with isz[j] > 0
   and the ny with isz[j] < 0: the table e, the number ncv of correlations
   and the coefficients cvx and cvy, scaled to unit variance of the
   canonical variates. */
void g03adc(int n, int m, const double z[], int tdz, const int isz[], int nx, int ny, const double wt[],
            double e[], int tde, int *ncv, double cvx[], int tdcvx, double cvy[], int tdcvy, double tol,
            QelErrorRecord *fail);

/* Within-group means, covariance factors (packed upper triangles by
   columns: the pooled one, then one per group, R'R = S), log-determinants
   and Box's test of equal covariance matrices. */
void g03dac(int n, int m, const double x[], int tdx, const int isx[], int nvar, const int ing[], int ng,
            const double wt[], int nig[], double means[], int tdg, double logdet[], double r[], double *stat,
            double *df, double *signif, QelErrorRecord *fail);

/* Squared Mahalanobis distances d (row per point, column per group) of the
   sample points x or of the group means from the group means. */
void g03dbc(Qel_CovarKind equal, Qel_MahalanobisMode mode, int nvar, int ng, const double means[], int tdg,
            const double r[], int nobs, int m, const int isx[], const double x[], int tdx, double d[], int tdd,
            QelErrorRecord *fail);

/* Posterior probabilities p of group membership, allocated groups agroup
   and, when want_atyp is non-zero, atypicality indices atyp of the sample
   points x, from the output of g03dac. */
void g03dcc(Qel_DiscrimKind type, Qel_CovarKind equal, Qel_PriorKind priors, int nvar, int ng, const int nig[],
            const double means[], int tdg, const double r[], const double logdet[], int nobs, int m,
            const int isx[], const double x[], int tdx, double prior[], double p[], int tdp, int agroup[],
            int want_atyp, double atyp[], QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif
