// Level-1 operations with fixed behaviour for the special factors 0, 1, -1
// and the identity rotation; everything else goes to the BLAS, unless the
// BLAS's 32-bit index arithmetic cannot reach the vector's elements.
#include "linalg/services.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "linalg/interface/blas_lapack.h"

namespace qel {

namespace {

// Visits the n elements of a vector with a positive stride.
template <typename T, typename Op>
void for_each_strided(int n, T *x, std::int64_t incx, Op op) {
  for (int i = 0; i < n; ++i) op(x[i * incx]);
}

// Whether the BLAS scaling routines can take n elements with the positive
// stride incx: they form n * incx as an int.
bool blas_can_scale(int n, std::int64_t incx) {
  return static_cast<std::int64_t>(n) * incx < INT_MAX;
}

// Whether a BLAS walk of n elements with stride inc keeps every index it
// forms, 1 + (n - 1) |inc| at the farthest element, within an int.
bool blas_can_walk(int n, int inc) {
  const std::int64_t step = inc < 0 ? -static_cast<std::int64_t>(inc) : inc;
  return static_cast<std::int64_t>(n - 1) * step < INT_MAX;
}

// Index of element 0 of a BLAS walk: a negative stride starts at the far
// end of the n elements.
std::ptrdiff_t walk_start(int n, int inc) {
  return inc >= 0 ? 0 : static_cast<std::ptrdiff_t>(1 - n) * inc;
}

}  // namespace

void qel_blas_dscal(int n, double alpha, double *x, std::int64_t incx) {
  if (n <= 0 || incx <= 0) return;
  if (alpha == 1.0) return;
  if (alpha == 0.0) {
    for_each_strided(n, x, incx, [](double &v) { v = 0.0; });
  } else if (alpha == -1.0) {
    for_each_strided(n, x, incx, [](double &v) { v = -v; });
  } else if (blas_can_scale(n, incx)) {
    const int inc = static_cast<int>(incx);
    dscal_(&n, &alpha, x, &inc);
  } else {
    for_each_strided(n, x, incx, [alpha](double &v) { v = alpha * v; });
  }
}

void qel_blas_zscal(int n, QelComplex alpha, QelComplex *x, std::int64_t incx) {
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
  if (blas_can_scale(n, incx)) {
    const int inc = static_cast<int>(incx);
    zscal_(&n, &alpha, x, &inc);
    return;
  }
  // The BLAS's complex product, without its special-value recovery.
  for_each_strided(n, x, incx, [alpha](QelComplex &v) {
    const double re = alpha.re * v.re - alpha.im * v.im;
    v.im = alpha.re * v.im + alpha.im * v.re;
    v.re = re;
  });
}

void qel_blas_daxpy(int n, double alpha, const double *x, int incx, double *y, int incy) {
  if (n <= 0 || alpha == 0.0) return;
  if (n == 1) incx = incy = 1;
  if (blas_can_walk(n, incx) && blas_can_walk(n, incy)) {
    daxpy_(&n, &alpha, x, &incx, y, &incy);
    return;
  }
  std::ptrdiff_t ix = walk_start(n, incx), iy = walk_start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] = y[iy] + alpha * x[ix];
}

void qel_blas_drot(int n, double *x, int incx, double *y, int incy, double c, double s) {
  if (n <= 0 || (c == 1.0 && s == 0.0)) return;
  if (n == 1) incx = incy = 1;
  if (blas_can_walk(n, incx) && blas_can_walk(n, incy)) {
    drot_(&n, x, &incx, y, &incy, &c, &s);
    return;
  }
  std::ptrdiff_t ix = walk_start(n, incx), iy = walk_start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) {
    const double t = c * x[ix] + s * y[iy];
    y[iy] = c * y[iy] - s * x[ix];
    x[ix] = t;
  }
}

}  // namespace qel
