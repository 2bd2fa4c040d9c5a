/*
 * Multivariate methods: non-metric multidimensional scaling; principal
 * components, standardisation, canonical variates, canonical correlation
 * and discriminant analysis; orthogonal and Procrustes rotations and
 * factor score coefficients.
 *
 * Matrices are row-major with a row stride.  Each routine makes one report
 * when it ends (success included, to a non-null record).
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "optim/qel_e04.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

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

/* Orthogonal rotation of loadings: Qel_RoLoadStand (1405) standardises the
   rows before the rotation, Qel_RoLoadNotStand (1406) does not. */
typedef int Qel_RotationLoadingStand;
/* Translation and normalisation of the Procrustes configurations:
   Qel_NoTransNorm .. Qel_OrigNormCentroid (1407-1412). */
typedef int Qel_TransNorm;
/* Scaling of the rotated configuration: Qel_LsqScale (1413),
   Qel_NotLsqScale (1414). */
typedef int Qel_RotationScale;
/* Factor scores: Qel_FacScoreRegsn (1418) regression, Qel_FacScoreBart
   (1419) Bartlett. */
typedef int Qel_FacScoreMethod;
/* Qel_FacRotate (1420) applies the rotation r, Qel_FacNoRotate (1421) not. */
typedef int Qel_FacRotation;
/* Input of a factor analysis: Qel_DataCorr (1415) data, analysed through
   their correlation matrix; Qel_DataCovar (1416) data, analysed through
   their variance-covariance matrix; Qel_MatCorr_Covar (1417) x holds a
   correlation or variance-covariance matrix. */
typedef int Qel_FacMat;

/* Maximum-likelihood factor analysis of the nvar variables j with isx[j] >
   0 among the m columns of x (n observations, row stride tdx; or, for
   Qel_MatCorr_Covar, an m by m symmetric matrix whose upper triangle is
   read, n the number of observations behind it) on nfac factors.  wt
   (data only; null for none) weights the observations; it is not read for
   Qel_MatCorr_Covar (pass null).  Results: e the
   eigenvalues of Psi^-1/2 S Psi^-1/2, stat the criterion, the chi-square
   statistic, its degrees of freedom and significance (the last three 0
   when there are no degrees of freedom), com the communalities, psi the
   uniquenesses (in the scale of the variables), res the residual
   correlations packed by columns (nvar(nvar-1)/2), fl the loadings (nvar
   by nfac, row stride tdfl).  The uniquenesses are bounded below by eps
   times the variance (machine precision <= eps < 1).  options (or null)
   are those of e04lbc; only its name, nf and iter are written back. */
void g03cac(Qel_FacMat matrix, int n, int m, const double x[], int tdx, int nvar, const int isx[], int nfac,
            const double wt[], double e[], double stat[], double com[], double psi[], double res[], double fl[],
            int tdfl, QelOptimiserOptions *options, double eps, QelErrorRecord *fail);

/* Rotates the k columns of the nvar by k loadings fl (row stride tdf) to
   maximise the orthomax criterion with parameter g (1 varimax, 0
   quartimax) by sweeps of plane rotations: flr = fl r receives the rotated
   loadings, r (k by k, row stride tdr) the rotation.  acc is the relative
   accuracy of the criterion (values outside (eps, 1) mean machine
   precision), maxit the limit of sweeps, *iter the sweeps made. */
void g03bac(Qel_RotationLoadingStand stand, double g, int nvar, int k, double fl[], int tdf, double flr[],
            double r[], int tdr, double acc, int maxit, int *iter, QelErrorRecord *fail);

/* Rotates the n by m configuration x (row stride tdx) onto the target y
   (row stride tdy) by the orthogonal m by m matrix r (row stride tdr),
   after the translation and normalisation that stand asks for and with
   the least-squares scale *alpha when pscale is Qel_LsqScale (with
   Qel_NotLsqScale alpha is not used: pass null).  yhat (row stride tdy)
   receives the fitted configuration, res the distance of each point from
   its target and *rss the sum of their squares. */
void g03bcc(Qel_TransNorm stand, Qel_RotationScale pscale, int n, int m, double x[], int tdx, double y[], int tdy,
            double yhat[], double r[], int tdr, double *alpha, double *rss, double res[], QelErrorRecord *fail);

/* Factor score coefficients fs (nvar by nfac, row stride tdfs) from the
   loadings fl (row stride tdfl), the uniquenesses psi and the eigenvalues
   e of a maximum-likelihood factor analysis: fs(i,j) = fl(i,j) / (psi(i)
   (e(j) - b)), b = 0 for regression and 1 for Bartlett scores, followed by
   the rotation r (nfac by nfac, row stride tdr) with Qel_FacRotate; with
   Qel_FacNoRotate r and tdr are not read (pass null and 0). */
void g03ccc(Qel_FacScoreMethod method, Qel_FacRotation rotate, int nvar, int nfac, const double fl[], int tdfl,
            const double psi[], const double e[], const double r[], int tdr, double fs[], int tdfs,
            QelErrorRecord *fail);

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
   squares for Qel_MatCorrelation; with Qel_MatSumSq and Qel_MatVarCovar it
   is not used (pass null). */
void g03aac(Qel_PrinCompMat pcmatrix, Qel_PrinCompScores scores, int n, int m, const double x[], int tdx,
            const int isx[], double s[], const double wt[], int nvar, double e[], int tde, double p[], int tdp,
            double v[], int tdv, QelErrorRecord *fail);

/* z := (x - loc)/s for the nvar variables with isx[j] != 0, column c of z
   (row stride tdz) for the c-th of them. */
void g03zac(int n, int m, const double x[], int tdx, int nvar, const int isx[], const double s[],
            const double loc[], double z[], int tdz, QelErrorRecord *fail);

/* Canonical variate analysis of the nx variables with isx[j] > 0 for
   observations in the groups ing[i] (1..ng); weight Qel_NoWeights (wt is
   not read: pass null), Qel_Weightsfreq or Qel_Weightsvar.  Outputs the group counts nig, the
   canonical variate means cvm, the table e (correlation, eigenvalue,
   proportion, chi-square, degrees of freedom, significance), the number of
   variates ncv, the coefficients cvx and the rank irankx. */
void g03acc(Qel_WeightKind weight, int n, int m, const double x[], int tdx, const int isx[], int nx,
            const int ing[], int ng, const double wt[], int nig[], double cvm[], int tdcvm, double e[], int tde,
            int *ncv, double cvx[], int tdcvx, double tol, int *irankx, QelErrorRecord *fail);

/* Canonical correlation analysis between the nx variables with isz[j] > 0
   and the ny with isz[j] < 0, the observations weighted by wt (null: not
   weighted): the table e, the number ncv of correlations and the
   coefficients cvx and cvy, scaled to unit variance of the canonical
   variates. */
void g03adc(int n, int m, const double z[], int tdz, const int isz[], int nx, int ny, const double wt[],
            double e[], int tde, int *ncv, double cvx[], int tdcvx, double cvy[], int tdcvy, double tol,
            QelErrorRecord *fail);

/* Within-group means, covariance factors (packed upper triangles by
   columns: the pooled one, then one per group, R'R = S), log-determinants
   and Box's test of equal covariance matrices, the observations weighted
   by wt (null: not weighted). */
void g03dac(int n, int m, const double x[], int tdx, const int isx[], int nvar, const int ing[], int ng,
            const double wt[], int nig[], double means[], int tdg, double logdet[], double r[], double *stat,
            double *df, double *signif, QelErrorRecord *fail);

/* Squared Mahalanobis distances d (row per point, column per group) of the
   sample points x or of the group means from the group means.  With
   Qel_GroupMeans nobs, m, isx, x and tdx are not read (pass 0 and null). */
void g03dbc(Qel_CovarKind equal, Qel_MahalanobisMode mode, int nvar, int ng, const double means[], int tdg,
            const double r[], int nobs, int m, const int isx[], const double x[], int tdx, double d[], int tdd,
            QelErrorRecord *fail);

/* Posterior probabilities p of group membership, allocated groups agroup
   and, when want_atyp is non-zero, atypicality indices atyp of the sample
   points x, from the output of g03dac.  logdet is read with
   Qel_NotEqualCovar only; prior holds the priors with Qel_UserPrior,
   receives them with Qel_GroupSizePrior and is not used with
   Qel_EqualPrior; atyp is not used when want_atyp is 0.  An argument that
   is not used may be null. */
void g03dcc(Qel_DiscrimKind type, Qel_CovarKind equal, Qel_PriorKind priors, int nvar, int ng, const int nig[],
            const double means[], int tdg, const double r[], const double logdet[], int nobs, int m,
            const int isx[], const double x[], int tdx, double prior[], double p[], int tdp, int agroup[],
            int want_atyp, double atyp[], QelErrorRecord *fail);

/* ---- Distances, hierarchical clustering, k-means, dendrograms ---- */

/* Qel_MatUp (1431) adds to d, Qel_NoMatUp (1432) starts from zero. */
typedef int Qel_MatUpdateKind;
/* Qel_DistAbs (1433), Qel_DistEuclid (1434), Qel_DistSquared (1435). */
typedef int Qel_DistanceKind;
/* Qel_VarScaleStd (1436), Qel_VarScaleRange (1437), Qel_VarScaleUser
   (1438), Qel_NoVarScale (1439). */
typedef int Qel_VarScaleKind;
/* Qel_SingleLink (1440) .. Qel_MinVariance (1445). */
typedef int Qel_ClusterMethod;
/* Qel_DendNorth (1446), Qel_DendSouth (1447), Qel_DendEast (1448),
   Qel_DendWest (1449). */
typedef int Qel_DendOrient;

/* Distances between the n rows of x (row stride tdx) over the variables j
   with isx[j] > 0, each divided by s[j] (given for Qel_VarScaleUser, else
   set to the standard deviation, the range or 1), added to or stored in d:
   the strict lower triangle by rows, pair i > j (0-based) at
   i(i-1)/2 + j. */
void g03eac(Qel_MatUpdateKind update, Qel_DistanceKind dist, Qel_VarScaleKind scale, int n, int m, const double x[],
            int tdx, const int isx[], double s[], double d[], QelErrorRecord *fail);

/* Agglomerative clustering of the n objects whose distances are d (packed
   as for g03eac; overwritten): step k merges clusters merge_low[k] <
   merge_high[k] (1-based) at distance cd[k]; dend_order and dord give the
   dendrogram order and the merge distance between neighbours in it. */
void g03ecc(Qel_ClusterMethod method, int n, double d[], int merge_low[], int merge_high[], double cd[],
            int dend_order[], double dord[], QelErrorRecord *fail);

/* k-means clustering (Hartigan-Wong) of the n rows of x over the nvar
   variables with isx[j] > 0, from the k initial centres (row stride tdc),
   with weights wt or null for unit weights. */
void g03efc(int n, int m, const double x[], int tdx, const int isx[], int nvar, int k, double centres[], int tdc,
            const double wt[], int cluster_of[], int cluster_size[], double cluster_ss[], double cluster_wt[],
            int maxit, QelErrorRecord *fail);

/* The dendrogram of the distances dord (as g03ecc gives them) as lines of
   text, nsym bands of width dstep from dmin; *out receives the line
   pointers, to be released by g03xzc. */
void g03ehc(Qel_DendOrient orient, int n, const double dord[], double dmin, double dstep, int nsym, char ***out,
            QelErrorRecord *fail);

/* Releases the text of g03ehc and sets *out to null. */
void g03xzc(char ***out);

/* The clusters of g03ecc's tree: *k clusters, or (*k <= 0) those formed
   below the distance *dlevel; both are updated. */
void g03ejc(int n, const double cd[], const int dend_order[], const double dord[], int *k, double *dlevel,
            int cluster_of[], QelErrorRecord *fail);

/* ---- Metric scaling ---- */

/* Qel_AllEigVals (1450): all n eigenvalues; Qel_LargeEigVals (1451): the
   ndim largest. */
typedef int Qel_EigValKind;

/* Principal coordinates: row i of x (row stride tdx) receives the ndim
   coordinates of object i from the dissimilarities d (packed as for
   g03eac); eval (room for n) the eigenvalues of the doubly centred matrix
   divided by its trace, largest first.  The inverse iteration draws its
   start vectors from the library's basic generator. */
void g03fac(Qel_EigValKind roots, int n, const double d[], int ndim, double x[], int tdx, double eval[],
            QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
