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

#ifdef __cplusplus
}
#endif
