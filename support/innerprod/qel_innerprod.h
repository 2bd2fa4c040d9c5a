/*
 * Inner products c1 + sum a[i*stepa] * b[i*stepb], i = 0..n-1, in double
 * precision or, when sw is non-zero, in doubled precision: the result is
 * then the pair (d1, d2) whose exact sum is the accumulated value, and c2
 * is added as the low part of the starting value.  Compiles as C11 and C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* The sizes of a and b are not examined; stepa and stepb must be positive.
   In the plain mode (sw = 0) d2 is 0 and c2 is not used. */
void x03aac(const double a[], int isizea, const double b[], int isizeb, int n, int stepa, int stepb,
            double c1, double c2, double *d1, double *d2, int sw, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
