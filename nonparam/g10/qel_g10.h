/*
 * Smoothing: preparing scattered data for the smoothing splines.
 *
 * These routines do not clear the error record on entry; each makes one
 * report when it ends (success included, to a non-null record).
 */
#pragma once

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sorts the n points (x[i], y[i]) by x and merges the points with equal x
   (exact equality; a NaN joins the group before it) into one point: the
   first *nord entries of xsort receive the distinct x values in ascending
   order, ysort the (weighted) mean of their y values and wwt their count,
   or their total weight when weights is not null.  Points of weight 0 are
   left out.  *rss receives the (weighted) sum of squares of the y values
   about their group means, which the merging removes. */
void g10zac(int n, const double x[], const double y[], const double weights[], int *nord, double xsort[],
            double ysort[], double wwt[], double *rss, QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif
