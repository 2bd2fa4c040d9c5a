// Plane rotations: generation from a pair or a tangent, sequences that
// reduce a vector, and the row-major and column-major appliers.
#include "linalg/auxiliary/internal_plane_rotations.h"

#include <cmath>
#include <cstddef>

#include "foundation/qel_foundation.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "linalg/auxiliary/internal.h"

namespace qel {

namespace {

// The tangent rule with its two thresholds: below `small` the rotation is
// (1, t); above `large` it is (1/|t|, +-1).
inline void from_tangent(double t, double small, double large, double *c, double *s) {
  const double at = std::fabs(t);
  if (at < small) {
    *c = 1.0;
    *s = t;
  } else if (at > large) {
    *c = 1.0 / at;
    *s = std::copysign(1.0, t);
  } else {
    *c = 1.0 / std::sqrt(1.0 + t * t);
    *s = t * *c;
  }
}

// Stored thresholds of the by-reference twin: sqrt(eps) and 1/sqrt(eps) as
// that flavour writes them.
constexpr double kTangentSmallF = 1.05367121277235e-8;
constexpr double kTangentLargeF = 94906265.6242515;

}  // namespace

void qel_rot_from_tangent(double t, double *c, double *s) {
  const double rho = std::sqrt(x02ajc());
  from_tangent(t, rho, 1.0 / rho, c, s);
}

void qel_rot_from_tangent_f(const double *t, double *c, double *s) {
  from_tangent(*t, kTangentSmallF, kTangentLargeF, c, s);
}

void qel_rot_gen(double *a, double *b, double *c, double *s) {
  if (*b == 0.0) {
    *c = 1.0;
    *s = 0.0;
    return;
  }
  int fail = 0;
  const double t = qel_safe_div(*b, *a, &fail);
  qel_rot_from_tangent(t, c, s);
  *a = *c * *a + *s * *b;
  *b = t;
}

void qel_rot_gen_f(double *a, double *b, double *c, double *s) {
  if (*b == 0.0) {
    *c = 1.0;
    *s = 0.0;
    return;
  }
  int fail = 0;
  const double t = qel_safe_div_f(b, a, &fail);
  qel_rot_from_tangent_f(&t, c, s);
  *a = *c * *a + *s * *b;
  *b = t;
}

void qel_rot_seq_gen(PivotChoice pivot, SequenceChoice direct, int n, double *alpha, double *x,
                     int incx, double *c, double *s) {
  if (n <= 0) return;
  // Element k of x (walking rule), counted by k so that no increment,
  // 0 included, can make the loops run on.
  auto xk = [&](int k) -> double & { return x[static_cast<std::ptrdiff_t>(k - 1) * incx]; };
  // Negating s(k) and x(k) keeps x(k) = s(k)/c(k) for the sequences whose
  // rotations are applied with the generated sine reversed.
  auto negate = [&](int k) {
    s[k - 1] = -s[k - 1];
    xk(k) = -xk(k);
  };
  if (pivot == VariablePivot && direct == BackwardSequence) {
    for (int k = n; k >= 2; --k) qel_rot_gen(&xk(k - 1), &xk(k), &c[k - 1], &s[k - 1]);
    qel_rot_gen(alpha, &xk(1), &c[0], &s[0]);
  } else if (pivot == VariablePivot && direct == ForwardSequence) {
    for (int k = 1; k <= n - 1; ++k) {
      qel_rot_gen(&xk(k + 1), &xk(k), &c[k - 1], &s[k - 1]);
      negate(k);
    }
    qel_rot_gen(alpha, &xk(n), &c[n - 1], &s[n - 1]);
    negate(n);
  } else if (pivot == FixedPivot && direct == ForwardSequence) {
    for (int k = 1; k <= n; ++k) qel_rot_gen(alpha, &xk(k), &c[k - 1], &s[k - 1]);
  } else if (pivot == FixedPivot && direct == BackwardSequence) {
    for (int k = n; k >= 1; --k) {
      qel_rot_gen(alpha, &xk(k), &c[k - 1], &s[k - 1]);
      negate(k);
    }
  }
}

void qel_rot_seq_apply(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                       int k1, int k2, const double *c, const double *s, double *a, int tda) {
  rotation_detail::apply_sequence(side, pivot, direct, m, n, k1, k2, c, s,
                                  rotation_detail::RowMajor{a, tda});
}

void qel_rot_seq_apply_cm(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                          int k1, int k2, const double *c, const double *s, double *a, int lda) {
  rotation_detail::apply_sequence(side, pivot, direct, m, n, k1, k2, c, s,
                                  rotation_detail::ColumnMajor{a, lda});
}

void qel_rot_seq_apply_f(const char *side, int side_len, const char *pivot, int pivot_len,
                         const char *direct, int direct_len, const int *m, const int *n,
                         const int *k1, const int *k2, const double *c, const double *s, double *a,
                         const int *lda) {
  qel_check_char_length(side_len, 1);
  qel_check_char_length(pivot_len, 1);
  qel_check_char_length(direct_len, 1);
  auto upper = [](char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; };
  // Letters become the values of the unprefixed family; any other letter
  // becomes a value the shared loops do nothing for.
  SideChoice side_value = 0;
  switch (upper(side[0])) {
    case 'L': side_value = LeftSide; break;
    case 'R': side_value = RightSide; break;
    default: return;
  }
  PivotChoice pivot_value = 0;
  switch (upper(pivot[0])) {
    case 'V': pivot_value = VariablePivot; break;
    case 'T': pivot_value = TopPivot; break;
    case 'B': pivot_value = BottomPivot; break;
    default: return;
  }
  SequenceChoice direct_value = 0;
  switch (upper(direct[0])) {
    case 'F': direct_value = ForwardSequence; break;
    case 'B': direct_value = BackwardSequence; break;
    default: return;
  }
  rotation_detail::apply_sequence(side_value, pivot_value, direct_value, *m, *n, *k1, *k2, c, s,
                                  rotation_detail::ColumnMajor{a, *lda});
}

}  // namespace qel
