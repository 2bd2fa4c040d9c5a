// Level-1 operations with fixed behaviour for the special factors 0, 1, -1
// and the identity rotation; everything else goes to the BLAS.
#include "linalg/interface/blas_helpers.h"

#include <cstddef>

#include "linalg/interface/blas_lapack.h"

namespace qel {

namespace {

// Visits the n elements of a vector with a positive stride.
template <typename T, typename Op>
void for_each_strided(int n, T *x, int incx, Op op) {
  const std::ptrdiff_t step = incx;
  T *p = x;
  for (int i = 0; i < n; ++i, p += step) op(*p);
}

}  // namespace

void qel_blas_dscal(int n, double alpha, double *x, int incx) {
  if (n <= 0 || incx <= 0) return;
  if (alpha == 1.0) return;
  if (alpha == 0.0) {
    for_each_strided(n, x, incx, [](double &v) { v = 0.0; });
  } else if (alpha == -1.0) {
    for_each_strided(n, x, incx, [](double &v) { v = -v; });
  } else {
    dscal_(&n, &alpha, x, &incx);
  }
}

void qel_blas_zscal(int n, QelComplex alpha, QelComplex *x, int incx) {
  if (n <= 0 || incx <= 0) return;
  if (alpha.im == 0.0) {
    if (alpha.re == 1.0) return;
    if (alpha.re == 0.0) {
      for_each_strided(n, x, incx, [](QelComplex &v) { v.re = 0.0, v.im = 0.0; });
      return;
    }
    if (alpha.re == -1.0) {
      for_each_strided(n, x, incx, [](QelComplex &v) { v.re = -v.re, v.im = -v.im; });
      return;
    }
  }
  zscal_(&n, &alpha, x, &incx);
}

void qel_blas_daxpy(int n, double alpha, const double *x, int incx, double *y, int incy) {
  if (n <= 0 || alpha == 0.0) return;
  daxpy_(&n, &alpha, x, &incx, y, &incy);
}

void qel_blas_drot(int n, double *x, int incx, double *y, int incy, double c, double s) {
  if (n <= 0 || (c == 1.0 && s == 0.0)) return;
  drot_(&n, x, &incx, y, &incy, &c, &s);
}

}  // namespace qel
