/*
 * Smoothing: preparing scattered data for the smoothing splines and
 * robust smoothing of a series by running medians.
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

/* Sorts the n points (x[i], y[i]) by x and merges the points with equal x
   (exact equality; a NaN joins the group before it) into one point: the
   first *nord entries of xsort receive the distinct x values in ascending
   order, ysort the (weighted) mean of their y values and wwt their count,
   or their total weight when weights is not null.  Points of weight 0 are
   left out.  *rss receives the (weighted) sum of squares of the y values
   about their group means, which the merging removes. */
void g10zac(int n, const double x[], const double y[], const double weights[], int *nord, double xsort[],
            double ysort[], double wwt[], double *rss, QelErrorRecord *fail);

/* Smooths the n > 6 equally spaced values y with a compound smoother of
   running medians applied twice (to y, then to the residuals, the smoothed
   residuals added back): smooth receives the smooth series, rough the
   residuals y - smooth.  smoother Qel_4253H (1505) selects the sequence
   3RSSH (medians of 3 repeated, end-point rule, splitting, hanning) and
   Qel_3RSSH (1506) the sequence 4253H (medians of 4, 2, 5 and 3, end-point
   rule, hanning): the two names select each other's sequence. */
void g10cac(int smoother, int n, const double y[], double smooth[], double rough[], QelErrorRecord *fail);

/* Estimates the density of the n data x on the ns >= 2 points
   t[i] = low + (i + 0.5) (high - low)/ns with a Gaussian kernel set by
   window > 0 (smooth[i] the estimate at t[i]), by binning the data onto
   the grid, which wraps round, and smoothing it with Fourier transforms.
   Data outside the grid's cells (and NaN) are left out.  ns may have no
   prime factor above 19.  When the grid does not reach three windows
   beyond the binned data the estimate is returned with the warning
   QE_G10BA_INTERVAL. */
void g10bac(int n, const double x[], double window, double low, double high, int ns, double smooth[], double t[],
            QelErrorRecord *fail);

/* Fits a natural cubic smoothing spline with knots at the n >= 3 strictly
   increasing x to y (weights null or all > 0) for smoothing parameter
   rho >= 0: yhat the fitted values, res the weighted residuals, *rss their
   sum of squares, *df the residual degrees of freedom, h the leverages.
   mode Qel_SmoothFitFull leaves the cubic coefficients in c (3(n-1),
   column after column); Qel_SmoothFitPartial leaves in c and comm
   (9n + 13 doubles) what a later Qel_SmoothFitQuick call for another rho
   on the same data reuses.  Every mode uses c and comm as workspace, so
   both are always given.  A Qel_SmoothFitQuick call is given the x and y
   of the Qel_SmoothFitPartial call, with c and comm as that call left
   them, and fits with that call's weights: the weights it is given are
   checked but not used. */
void g10abc(Qel_SmoothFitMode mode, int n, const double x[], const double y[], const double weights[], double rho,
            double yhat[], double c[], double *rss, double *df, double res[], double h[], double comm[],
            QelErrorRecord *fail);

/* Fits the smoothing spline of g10abc to the same data with rho chosen in
   [0, u]: method Qel_SmoothParamCV minimises the ordinary cross-validation
   criterion, Qel_SmoothParamGCV the generalised one (*crit receives the
   criterion at rho, as the mean (weighted) squared deleted residual and
   n^2 rss / (sum of weights (n - sum of h)^2)), Qel_SmoothParamDF matches
   the sum of the leverages to *crit (2 < crit <= n); with the other
   methods the value of *crit on entry is not read.  tol (at least the
   machine precision) sets the accuracy of rho, tol (rho + 1); maxcal >= 3
   bounds the criterion evaluations.  Returns the fit at *rho with the
   coefficients in c, as a full fit of g10abc.  The warnings
   QE_G10AC_DF_TOL, QE_G10AC_ACC and QE_G10AC_CG_RHO come with the fit at
   the rho returned; QE_G10AC_DF_RHO (the degrees of freedom need rho > u)
   leaves rss, df, res, crit and rho as they were, and yhat, h and c
   holding intermediate values. */
void g10acc(Qel_SmoothParamMethod method, int n, const double x[], const double y[], const double weights[],
            double yhat[], double c[], double *rss, double *df, double res[], double h[], double *crit,
            double *rho, double u, double tol, int maxcal, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
