// Elementary reflections P = I - u u^T, u = (zeta; z), that map (alpha; x)
// to (beta; 0): the by-value generators (whole and split vector), the
// by-reference generators (direct and two-phase) and the by-reference
// application.
//
// ||x|| comes from the classic scaled sum of squares shared with the
// matrix norms, and |beta| is formed from the larger of |alpha| and the
// scale, so that neither overflows.  z = -x / (beta zeta) is normally
// formed by multiplying x with the reciprocal; where the divisor is so
// small that its reciprocal would overflow (subnormal data), each element
// is divided instead.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/services.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/services.h"
#include "linalg/interface/blas_lapack.h"

namespace qel {

namespace {

// Offset of element i (0-based) of a walking vector.
std::ptrdiff_t at(int i, int inc) { return static_cast<std::ptrdiff_t>(i) * inc; }

// The lowest-addressed element of a walking vector of n elements: where the
// BLAS, which walks a negative stride from the far end, must start so that
// its element i is the walking rule's element i.
template <typename T>
T *blas_base(T *x, int n, int inc) {
  return inc < 0 ? x + static_cast<std::ptrdiff_t>(n - 1) * inc : x;
}

// x := factor * x, walking.
void scale_walk(int n, double factor, double *x, int incx) {
  if (incx > 0) {
    qel_blas_dscal(n, factor, x, incx);
  } else if (incx < 0) {
    qel_blas_dscal(n, factor, blas_base(x, n, incx), -static_cast<std::int64_t>(incx));
  } else {
    for (int i = 0; i < n; ++i) x[0] = factor * x[0];
  }
}

// x := x / divisor, element by element, walking.
void divide_walk(int n, double divisor, double *x, int incx) {
  for (int i = 0; i < n; ++i) x[at(i, incx)] = x[at(i, incx)] / divisor;
}

// x := -x / d: by the reciprocal, or by division when `divide` says so.
void scale_to_z(int n, double d, bool divide, double *x, int incx) {
  if (divide) {
    divide_walk(n, -d, x, incx);
  } else {
    scale_walk(n, -1.0 / d, x, incx);
  }
}

// The by-value rule: divide where the reciprocal of d overflows.
bool reciprocal_overflows(double d) { return std::isinf(1.0 / d); }

// What a generator decides.
struct Reflection {
  bool reflect = false;  // false: zeta = 0, nothing changes
  double beta = 0.0;
  double zeta = 0.0;
  double divisor = 0.0;  // z = -x / divisor (||x|| or beta zeta)
  double size = 0.0;     // ||x|| or |beta|: what the by-reference rule tests
  bool unit_n1 = false;  // n = 1, alpha = 0: z(1) = -sign(x(1))
  bool single = false;   // n = 1: z(1) is formed by a division
};

// |beta| and the reflection for alpha != 0 and x of norm scale * sqrt(ssq).
Reflection from_alpha(double alpha, double scale, double ssq) {
  Reflection r;
  const double abs_alpha = std::fabs(alpha);
  double abs_beta;
  if (scale >= abs_alpha) {
    const double q = alpha / scale;
    abs_beta = scale * std::sqrt(q * q + ssq);
  } else {
    const double q = scale / alpha;
    abs_beta = abs_alpha * std::sqrt(1.0 + ssq * q * q);
  }
  r.reflect = true;
  r.zeta = std::sqrt((abs_alpha + abs_beta) / abs_beta);
  r.beta = alpha > 0.0 ? -abs_beta : abs_beta;
  r.divisor = r.beta * r.zeta;
  r.size = abs_beta;
  return r;
}

// The steps for a vector of more than one element, given its scaled sum of
// squares: scale = 0 or scale <= max(tol, eps |alpha|) leaves P = I.
Reflection from_sum(double alpha, double scale, double ssq, double tol, double eps) {
  Reflection r;
  if (scale == 0.0 || scale <= std::max(tol, eps * std::fabs(alpha))) return r;
  if (alpha == 0.0) {
    const double norm = scale * std::sqrt(ssq);
    r.reflect = true;
    r.zeta = 1.0;
    r.beta = norm;
    r.divisor = norm;
    r.size = norm;
    return r;
  }
  return from_alpha(alpha, scale, ssq);
}

// The whole decision for (alpha; x).
Reflection decide(int n, double alpha, const double *x, int incx, double tol, double eps) {
  Reflection r;
  if (n < 1) return r;
  if (n == 1) {
    const double x1 = x[0];
    if (x1 == 0.0) return r;
    if (alpha == 0.0) {
      r.reflect = true;
      r.zeta = 1.0;
      r.beta = std::fabs(x1);
      r.divisor = r.beta;
      r.size = r.beta;
      r.unit_n1 = true;
      return r;
    }
    if (std::fabs(x1) <= std::max(tol, eps * std::fabs(alpha))) return r;
    // With one element, scale = |x1| and ssq = 1.
    r = from_alpha(alpha, std::fabs(x1), 1.0);
    r.single = true;
    return r;
  }
  double scale = 0.0, ssq = 1.0;
  qel_sum_squares_update(n, x, incx, scale, ssq);
  return from_sum(alpha, scale, ssq, tol, eps);
}

double dot_walk(int n, const double *x, int incx, const double *y, int incy) {
  if (n <= 0) return 0.0;
  const auto reach = [n](int inc) {
    return static_cast<std::int64_t>(n - 1) * std::abs(static_cast<std::int64_t>(inc));
  };
  if (reach(incx) < INT_MAX && reach(incy) < INT_MAX) {
    return ddot_(&n, blas_base(x, n, incx), &incx, blas_base(y, n, incy), &incy);
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += x[at(i, incx)] * y[at(i, incy)];
  return sum;
}

}  // namespace

void qel_reflection_gen(int n, double *alpha, double *x, int incx, double tol, double *zeta) {
  const Reflection r = decide(n, *alpha, x, incx, tol, x02ajc());
  *zeta = r.zeta;
  if (!r.reflect) return;
  if (r.unit_n1) {
    x[0] = x[0] > 0.0 ? -1.0 : 1.0;
  } else if (r.single) {
    x[0] = -(x[0] / r.divisor);
  } else {
    scale_to_z(n, r.divisor, reciprocal_overflows(r.divisor), x, incx);
  }
  *alpha = r.beta;
}

void qel_reflection_gen_split(int na, int nb, double *alpha, double *xa, int incxa, double *xb,
                              int incxb, double tol, double *zeta) {
  if (na < 1) return qel_reflection_gen(nb, alpha, xb, incxb, tol, zeta);
  if (nb < 1) return qel_reflection_gen(na, alpha, xa, incxa, tol, zeta);
  double scale = 0.0, ssq = 1.0;
  qel_sum_squares_update(na, xa, incxa, scale, ssq);
  qel_sum_squares_update(nb, xb, incxb, scale, ssq);
  const Reflection r = from_sum(*alpha, scale, ssq, tol, x02ajc());
  *zeta = r.zeta;
  if (!r.reflect) return;
  const bool divide = reciprocal_overflows(r.divisor);
  scale_to_z(na, r.divisor, divide, xa, incxa);
  scale_to_z(nb, r.divisor, divide, xb, incxb);
  *alpha = r.beta;
}

void qel_reflection_gen_direct_f(const int *n, double *alpha, double *x, const int *incx,
                                 const double *tol, double *zeta) {
  const Reflection r = decide(*n, *alpha, x, *incx, *tol, qel_machine_precision());
  *zeta = r.zeta;
  if (!r.reflect) return;
  if (r.unit_n1) {
    x[0] = -std::copysign(1.0, x[0]);
  } else if (r.single) {
    x[0] = -(x[0] / r.divisor);
  } else {
    scale_to_z(*n, r.divisor, r.size < qel_safe_range(), x, *incx);
  }
  *alpha = r.beta;
}

void qel_reflection_gen_f(const int *mode, const int *n, double *alpha, double *x,
                          const int *incx, const double *tol, double *beta, double *zeta) {
  if (*mode == 0) {
    const Reflection r = decide(*n, *alpha, x, *incx, *tol, qel_machine_precision());
    *zeta = r.zeta;
    *beta = r.reflect ? r.beta : *alpha;
    return;
  }
  if (*zeta == 0.0) return;
  const double d = *zeta * *beta;
  scale_to_z(*n, d, reciprocal_overflows(d), x, *incx);
  *alpha = *beta;
}

namespace {

// (alpha; x) := P (alpha; x), zeta non-zero.
void reflect(int count, double *alpha, double *x, int incx, double zeta, const double *z, int incz) {
  const double w = zeta * *alpha + dot_walk(count, z, incz, x, incx);
  if (count > 0) {
    qel_blas_daxpy(count, -w, blas_base(z, count, incz), incz, blas_base(x, count, incx), incx);
  }
  *alpha = *alpha - w * zeta;
}

}  // namespace

void qel_reflection_apply_f(const int *n, double *alpha, double *x, const int *incx,
                            const double *zeta, const double *z, const int *incz) {
  if (*zeta == 0.0) return;
  reflect(*n, alpha, x, *incx, *zeta, z, *incz);
}

void qel_reflection_apply(int n, double *alpha, double *x, int incx, double zeta, const double *z,
                          int incz) {
  if (zeta == 0.0 || std::isnan(zeta)) return;
  reflect(n, alpha, x, incx, zeta, z, incz);
}

}  // namespace qel
