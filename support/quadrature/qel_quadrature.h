/*
 * One-dimensional adaptive quadrature with a record of the subintervals:
 * d01sjc over a finite interval, d01smc over an infinite or semi-infinite
 * range; multidimensional adaptive quadrature over a box: d01wcc.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* The integrand: its value at x; comm is the caller's pointer, passed
 * through unchanged. */
typedef double (*QelIntegrand)(double x, void *comm);

/* The range kind of d01smc, Qel_InfiniteRange, and its values
 * Qel_UpperSemiInfinite [bound, +inf), Qel_LowerSemiInfinite (-inf, bound]
 * and Qel_Infinite (the whole line) come from foundation/enum_values.h. */

/* The subintervals that d01sjc and d01smc produced.  The four arrays hold
 * max_num_subint elements each; they are allocated by the routine and
 * released by the caller with x04bdc.  Elements 0 .. interval_count-1
 * describe the subintervals in ascending order of left end, the others
 * are 0.0.  For d01smc the ends are values of t in (0, 1], where
 * x = bound + (1 - t)/t above the bound, bound - (1 - t)/t below it, and
 * +-(1 - t)/t on the whole line. */
typedef struct QelQuadIntervals {
  int interval_count;
  int evaluation_count;
  double *left_ends;
  double *right_ends;
  double *interval_results;
  double *interval_errors;
} QelQuadIntervals;

/* Integral of f over [a, b] (b < a gives the negative of the integral over
 * [b, a]) to the accuracy max(|epsabs|, |epsrel| |result|), with at most
 * max_num_subint subintervals. */
void d01sjc(QelIntegrand f, double a, double b, double epsabs, double epsrel, int max_num_subint, double *result,
            double *abserr, QelQuadIntervals *qp, void *comm, QelErrorRecord *fail);

/* Integral of f over [bound, +inf), (-inf, bound] or the whole line. */
void d01smc(QelIntegrand f, Qel_InfiniteRange boundinf, double bound, double epsabs, double epsrel,
            int max_num_subint, double *result, double *abserr, QelQuadIntervals *qp, void *comm,
            QelErrorRecord *fail);

/* The integrand of d01wcc: its value at the ndim coordinates z (storage
 * of d01wcc's own); comm is the caller's pointer, passed through. */
typedef double (*QelMultiIntegrand)(int ndim, const double z[], void *comm);

/* Integral of f over the box a[i] <= x[i] <= b[i], i < ndim (2 <= ndim
 * <= 15), to the relative accuracy eps, with at least *minpts and at most
 * maxpts evaluations (maxpts >= 2^ndim + 2 ndim^2 + 2 ndim + 1).  On return
 * *minpts holds the evaluations used, *acc the estimated relative error.
 * The record's code is not cleared at entry. */
void d01wcc(int ndim, QelMultiIntegrand f, const double a[], const double b[], int *minpts, int maxpts, double eps,
            double *result, double *acc, void *comm, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
