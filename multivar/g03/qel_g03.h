/*
 * Multivariate methods: non-metric multidimensional scaling, orthogonal
 * and Procrustes rotations, factor score coefficients.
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
   the least-squares scale *alpha when pscale is Qel_LsqScale.  yhat (row
   stride tdy) receives the fitted configuration, res the distance of each
   point from its target and *rss the sum of their squares. */
void g03bcc(Qel_TransNorm stand, Qel_RotationScale pscale, int n, int m, double x[], int tdx, double y[], int tdy,
            double yhat[], double r[], int tdr, double *alpha, double *rss, double res[], QelErrorRecord *fail);

/* Factor score coefficients fs (nvar by nfac, row stride tdfs) from the
   loadings fl (row stride tdfl), the uniquenesses psi and the eigenvalues
   e of a maximum-likelihood factor analysis: fs(i,j) = fl(i,j) / (psi(i)
   (e(j) - b)), b = 0 for regression and 1 for Bartlett scores, followed by
   the rotation r (nfac by nfac, row stride tdr) with Qel_FacRotate. */
void g03ccc(Qel_FacScoreMethod method, Qel_FacRotation rotate, int nvar, int nfac, const double fl[], int tdfl,
            const double psi[], const double e[], const double r[], int tdr, double fs[], int tdfs,
            QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif
