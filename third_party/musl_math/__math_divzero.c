/*
 * Divides ±1 by zero, giving an infinity of the requested sign and raising divide-by-zero.
 */
#include "libm.h"

double __math_divzero(uint32_t sign)
{
	return fp_barrier(sign ? -1.0 : 1.0) / 0.0;
}
