/*
 * Returns a NaN via (x-x)/(x-x), which raises invalid for any non-NaN x.
 */
#include "libm.h"

double __math_invalid(double x)
{
	return (x - x) / (x - x);
}
