/*
 * Zero of a continuous function of one variable by reverse communication:
 * c05azc never calls the function; each call does one step and asks the
 * caller, through ind, for the function's value at a new point.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* The caller's loop: x, y the ends of an interval over which f changes
 * sign, ind = 1; call; while ind != 0, set fx = f(x) and call again.  Or
 * start with fx = f(x), c[0] = f(y) and ind = -1, saving two evaluations.
 * xtol: the tolerance (> 0); ir: the error test, 0 mixed, 1 absolute,
 * 2 relative.  c holds 17 doubles of state between calls.  On ind = 0
 * without failure, x is the point of smallest |f| found and y the other
 * end of the last bracket. */
void c05azc(double *x, double *y, double *fx, double xtol, int ir, double c[], int *ind, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
