/*
 * Multiplies ±y by y so the product overflows or underflows with the sign chosen by sign.
 */
#include "libm.h"

double __math_xflow(uint32_t sign, double y)
{
	return eval_as_double(fp_barrier(sign ? -y : y) * y);
}
