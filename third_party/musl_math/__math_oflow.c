/*
 * Forces overflow of the requested sign: __math_xflow squares 2^769 to get 2^1538, past the double
 * range.
 */
#include "libm.h"

double __math_oflow(uint32_t sign)
{
	return __math_xflow(sign, 0x1p769);
}
