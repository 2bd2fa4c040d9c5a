/*
 * Multivariate methods: non-metric multidimensional scaling.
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

#ifdef __cplusplus
}
#endif
