// Strided-vector auxiliaries: fills, negation, copies, extreme magnitudes,
// diagonal scaling, the rank count, the overflow-safe division and the
// underflow-guard setting.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "foundation/services.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/services.h"

namespace qel {

namespace {

// Offset of element i (1-based) of a walking vector.
std::ptrdiff_t walk(int i, int inc) { return static_cast<std::ptrdiff_t>(i - 1) * inc; }

// Offset of element i (1-based) of a reverse-start vector of n elements.
std::ptrdiff_t reverse_start(int i, int n, int inc) {
  // With a negative inc the vector starts at the far end, so element 1 lies (n-1)*|inc| past the
  // base pointer and element n at the base; e.g. n = 3, inc = -2 puts elements 1, 2, 3 at offsets
  // 4, 2, 0. A zero inc maps every element to offset 0.
  return inc >= 0 ? static_cast<std::ptrdiff_t>(i - 1) * inc
                  : static_cast<std::ptrdiff_t>(n - i) * -static_cast<std::ptrdiff_t>(inc);
}

// The division steps shared by both flavours; safe_min and big differ.
double safe_div(double a, double b, int *fail, double safe_min, double big) {
  // A NaN in either operand yields a quiet NaN and clears *fail before any of the zero tests below
  // can see it.
  if (std::isnan(a) || std::isnan(b)) {
    *fail = 0;
    return std::numeric_limits<double>::quiet_NaN();
  }
  // 0/0 returns 0 with *fail = 1; 0 over any other divisor returns 0 with *fail = 0.
  if (a == 0.0) {
    *fail = b == 0.0 ? 1 : 0;
    return 0.0;
  }
  // A nonzero numerator over zero gives big with the numerator's sign, flagged as a failure.
  if (b == 0.0) {
    *fail = 1;
    return a > 0.0 ? big : -big;
  }
  const double abs_a = std::fabs(a), abs_b = std::fabs(b);
  // With |b| >= 1 the quotient cannot overflow; a quotient so small that |a| < |b|*safe_min is
  // returned as 0 instead of being computed.
  if (abs_b >= 1.0) {
    *fail = 0;
    return abs_a < abs_b * safe_min ? 0.0 : a / b;
  }
  // For |b| < 1 the division runs only when |a| <= |b|*big, which keeps |a/b| at or below big;
  // e.g. with big = 1e300, a = 1e299 and b = 1e-3 give 1e299 > 1e297, so the call falls through.
  if (abs_a <= abs_b * big) {
    *fail = 0;
    return a / b;
  }
  *fail = 1;
  // On overflow the result is big with the sign the true quotient would have, taken from the signs
  // of a and b.
  return (a < 0.0) != (b < 0.0) ? -big : big;
}

}  // namespace

void qel_vec_fill(int n, double value, double *x, int incx) {
  if (value == 0.0) {
    for (int i = 1; i <= n; ++i) x[walk(i, incx)] = 0.0;
    return;
  }
  for (int i = 1; i <= n; ++i) x[walk(i, incx)] = value;
}

void qel_vec_fill_f(const int *n, const double *value, double *x, const int *incx) {
  qel_vec_fill(*n, *value, x, *incx);
}

void qel_ivec_fill(int n, int value, int *x, int incx) {
  // Unlike the other fills, a negative incx counts by its magnitude and the walk starts at x[0].
  const std::ptrdiff_t step = std::llabs(static_cast<long long>(incx));
  for (int i = 0; i < n; ++i) x[i * step] = value;
}

void qel_vec_negate(int n, double *x, int incx) {
  for (int i = 1; i <= n; ++i) x[walk(i, incx)] = -x[walk(i, incx)];
}

void qel_ivec_copy(int n, const int *x, int incx, int *y, int incy) {
  // Both vectors use reverse-start addressing, so with incy negative and incx positive the first
  // element of x lands at the far end of y.
  for (int i = 1; i <= n; ++i) y[reverse_start(i, n, incy)] = x[reverse_start(i, n, incx)];
}

void qel_vec_abs_max_min(int n, const double *x, int incx, double *xmax, double *xmin) {
  if (n <= 0) {
    *xmax = 0.0;
    *xmin = 0.0;
    return;
  }
  double hi = std::fabs(x[0]), lo = hi;
  // The scan stops once hi is NaN: a NaN element sets both results to NaN, and a NaN in x[0] does
  // so without reading further.
  for (int i = 2; i <= n && !std::isnan(hi); ++i) {
    const double v = std::fabs(x[walk(i, incx)]);
    if (std::isnan(v)) {
      hi = lo = v;
    } else if (v > hi) {
      hi = v;
    } else if (v < lo) {
      lo = v;
    }
  }
  *xmax = hi;
  *xmin = lo;
}

void qel_vec_diag_scale(int n, const double *d, int incd, double *x, int incx) {
  if (n <= 0) return;
  // A zero incd scales every element of x by d[0]; the scaling call receives |incx| as its stride.
  if (incd == 0) {
    if (incx != 0) {
      qel_blas_dscal(n, d[0], x, std::abs(static_cast<std::int64_t>(incx)));
    } else {
      // With both increments zero, x[0] is multiplied by d[0] n times.
      for (int i = 0; i < n; ++i) x[0] = d[0] * x[0];
    }
    return;
  }
  // Equal positive strides let d and x share one offset; every other combination falls to the
  // reverse-start addressing below.
  if (incd == incx && incx > 0) {
    for (int i = 0; i < n; ++i) {
      const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) * incx;
      x[k] = d[k] * x[k];
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const std::ptrdiff_t kx = reverse_start(i, n, incx);
    x[kx] = d[reverse_start(i, n, incd)] * x[kx];
  }
}

void qel_vec_diag_scale_f(const int *n, const double *d, const int *incd, double *x,
                          const int *incx) {
  qel_vec_diag_scale(*n, d, *incd, x, *incx);
}

void qel_vec_diag_mult_f(const int *n, const double *d, const int *incd, const double *x,
                         const int *incx, double *y, const int *incy) {
  const int count = *n, id = *incd, ix = *incx, iy = *incy;
  if (count <= 0) return;
  if (id == ix && ix == iy && ix > 0) {
    for (int i = 0; i < count; ++i) {
      const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) * ix;
      y[k] = d[k] * x[k];
    }
    return;
  }
  for (int i = 1; i <= count; ++i) {
    y[reverse_start(i, count, iy)] = d[reverse_start(i, count, id)] * x[reverse_start(i, count, ix)];
  }
}

int qel_vec_rank_count(int n, const double *x, int incx, double tol) {
  if (n < 1) return 0;
  // A negative tol is replaced by x02ajc().
  if (tol < 0.0) tol = x02ajc();
  double largest = std::fabs(x[0]);
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    const double v = std::fabs(x[walk(i, incx)]);
    // Counts the leading run of magnitudes above tol times the largest seen so far, starting from
    // |x[0]|; a NaN or the first failure ends it. E.g. tol = 0.1 and magnitudes 4, 2, 0.3 give 4 >
    // 0.4, 2 > 0.4, 0.3 <= 0.4, so 2. A zero first element gives 0.
    if (!(v > tol * largest)) break;
    ++count;
    if (v > largest) largest = v;
  }
  return count;
}

double qel_safe_div(double a, double b, int *fail) {
  const double safe_min = x02akc();
  // big is the reciprocal of safe_min, so the two bounds are tied to x02akc().
  return safe_div(a, b, fail, safe_min, 1.0 / safe_min);
}

double qel_safe_div_f(const double *a, const double *b, int *fail) {
  // The by-reference workers' stored constants.
  constexpr double kSafeMin = 2.22507385850722e-308;
  constexpr double kBig = 4.49423283715585e307;
  // This entry takes fixed constants in place of the x02akc() pair.
  return safe_div(*a, *b, fail, kSafeMin, kBig);
}

// Returns 0 whatever the argument points to.
int qel_underflow_guard(const double * /*unused*/) { return 0; }

}  // namespace qel
