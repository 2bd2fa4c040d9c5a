/* Public routines of the fixture's basicstats: g01aac and g01bbc. */
#pragma once

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN
void g01aac(int n, const double x[], double *mean,
            QelErrorRecord *fail);
double g01bbc(double (*f)(double x), double a, QelErrorRecord *fail);
QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
