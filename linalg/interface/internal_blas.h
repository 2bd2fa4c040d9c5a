// Level-1 operations with the exact behaviour the library relies on,
// whichever BLAS the system selects.
//
// Reference BLAS releases and optimised BLAS libraries disagree on a few
// special factors: some multiply by a zero factor (so NaN and infinity
// survive as NaN), some walk the data for a factor of one, and a rotation
// with c = 1, s = 0 computes x + 0*y, which turns x into NaN where y holds
// an infinity.  These helpers settle those cases themselves and hand every
// other call to the BLAS:
//
//   qel_blas_dscal / qel_blas_zscal: a factor of 0 stores exact zeros
//     (earlier contents, NaNs and infinities included, do not survive);
//     a factor of 1 returns at once; -1 negates each element.
//   qel_blas_daxpy: a factor of 0 returns at once (y untouched, x unread).
//   qel_blas_drot: c = 1 and s = 0 return at once (x and y untouched).
//
// Arguments by value, otherwise as the BLAS routines of the same name
// (strides follow the BLAS rules: the scaling routines do nothing for
// n <= 0 or incx <= 0; daxpy and drot walk a vector with a negative stride
// from its far end).  The scaling routines take their stride in 64 bits,
// so that the magnitude of any int stride, 2^31 included, can be given.
// The BLAS forms its element indices in 32-bit arithmetic; a vector whose
// farthest element lies beyond that range is walked here instead, with
// the same operations in the same order.  A one-element vector reaches
// the BLAS with stride 1, whatever its stride: an optimised BLAS may take
// the magnitude of INT_MIN, which overflows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/qel_foundation.h"

namespace qel {

// x := alpha x.  The stride is a magnitude in 64 bits on every platform:
// that of INT_MIN does not fit a 32-bit offset (the one element of a
// one-element vector is still scaled).
void qel_blas_dscal(int n, double alpha, double *x, std::int64_t incx);

// x := alpha x, complex.
void qel_blas_zscal(int n, QelComplex alpha, QelComplex *x, std::int64_t incx);

// y := alpha x + y.
void qel_blas_daxpy(int n, double alpha, const double *x, int incx, double *y, int incy);

// (x, y) := (c x + s y, c y - s x).
void qel_blas_drot(int n, double *x, int incx, double *y, int incy, double c, double s);

}  // namespace qel
