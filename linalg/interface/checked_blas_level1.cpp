// Checked vector update: qel_daxpby, y := alpha x + beta y.
//
// Strides are walked with 64-bit offsets: the magnitude of INT_MIN and the
// offsets of widely spaced elements do not fit an int.
#include "linalg/services.h"
#include "linalg/interface/checked_frame.h"

namespace qel {

using checked::first_index;
using checked::magnitude;

void qel_daxpby(int n, double alpha, const double *x, int incx, double beta, double *y, int incy,
                QelErrorRecord *fail) {
  checked::Call call("qel_daxpby (f16ecc)", fail);
  call.size(1, "n", n, "n >= 0")
      .array(3, "x", x)
      .stride(4, "incx", incx, "incx != 0")
      .array(6, "y", y)
      .stride(7, "incy", incy, "incy != 0");
  if (!call.ok()) return;

  if (alpha == 0.0 && beta == 1.0) return;
  if (beta == 0.0) {
    if (alpha == 0.0) {
      // y := 0 without reading x: earlier contents of y, NaNs included, go.
      const std::int64_t step = magnitude(incy);
      for (int i = 0; i < n; ++i) y[i * step] = 0.0;
      return;
    }
    // y := alpha x, both vectors walked by the BLAS stride rule.
    std::ptrdiff_t ix = first_index(n, incx);
    std::ptrdiff_t iy = first_index(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] = alpha * x[ix];
    return;
  }
  if (beta != 1.0) qel_blas_dscal(n, beta, y, magnitude(incy));
  qel_blas_daxpy(n, alpha, x, incx, y, incy);
}

}  // namespace qel
