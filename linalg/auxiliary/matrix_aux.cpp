// Whole-matrix auxiliaries: copying and initialising a matrix or one of its
// triangles, and applying row or column interchanges.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/worker.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

namespace {

// The triangle of a matrix a shape letter or value selects: the upper or
// the lower one, both (kGeneral: the whole matrix), or none (an unknown
// letter).
enum class Triangle { kNone, kGeneral, kUpper, kLower };

Triangle triangle_of_shape(MatrixShape shape) {
  switch (shape) {
    case General:
      return Triangle::kGeneral;
    case UpperTriangular:
      return Triangle::kUpper;
    case LowerTriangular:
      return Triangle::kLower;
    default:
      return Triangle::kNone;
  }
}

Triangle triangle_of_letter(char c) {
  switch (c) {
    case 'G':
    case 'g':
      return Triangle::kGeneral;
    case 'U':
    case 'u':
      return Triangle::kUpper;
    case 'L':
    case 'l':
      return Triangle::kLower;
    default:
      return Triangle::kNone;
  }
}

// Row-major offset of (i, j), 0-based.
std::ptrdiff_t rm(int i, int j, int td) { return static_cast<std::ptrdiff_t>(i) * td + j; }
// Column-major offset of (i, j), 0-based.
std::ptrdiff_t cm(int i, int j, int ld) { return i + static_cast<std::ptrdiff_t>(j) * ld; }

// Sets the triangle of a column-major m by n matrix (m, n >= 1).
void load_cm(Triangle triangle, int m, int n, double offdiag, double diag, double *a, int lda) {
  switch (triangle) {
    case Triangle::kGeneral:
      for (int j = 0; j < n; ++j) std::fill_n(a + cm(0, j, lda), m, offdiag);
      break;
    case Triangle::kUpper:
      for (int j = 0; j < n; ++j) std::fill_n(a + cm(0, j, lda), std::min(m, j + 1), offdiag);
      break;
    case Triangle::kLower:
      for (int j = 0; j < std::min(m, n); ++j) std::fill_n(a + cm(j, j, lda), m - j, offdiag);
      break;
    case Triangle::kNone:
      return;
  }
  if (diag != offdiag) {
    for (int i = 0; i < std::min(m, n); ++i) a[cm(i, i, lda)] = diag;
  }
}

// The row or column number that an interchange entry names, or 0 when it
// names none (below 1, NaN, or beyond the int range).
int interchange_target(double p) {
  if (!(p >= 1.0 && p < 2147483648.0)) return 0;
  return static_cast<int>(p);
}

// Exchanges lines j and p (1-based) of n elements each: line q starts at
// (q-1)*line_stride, its elements elem_stride apart.  Forward order runs
// j = 1..k, backward j = k..1.
void exchange_lines(bool forward, int k, const double *perm, int n, double *a,
                    std::ptrdiff_t line_stride, std::ptrdiff_t elem_stride) {
  for (int step = 0; step < k; ++step) {
    const int j = forward ? step + 1 : k - step;
    const int p = interchange_target(perm[j - 1]);
    if (p == 0 || p == j) continue;
    double *x = a + (j - 1) * line_stride;
    double *y = a + (p - 1) * line_stride;
    for (int c = 0; c < n; ++c) std::swap(x[c * elem_stride], y[c * elem_stride]);
  }
}

// Whether the side and trans values name a choice, and in which order the
// interchanges run.
bool interchange_order(SideChoice side, TransposeChoice trans, bool *forward) {
  if ((side != LeftSide && side != RightSide) || (trans != NoTranspose && trans != Transpose))
    return false;
  *forward = (side == LeftSide) == (trans == Transpose);
  return true;
}

}  // namespace

namespace {

bool all_finite(std::int64_t count, const double *x) {
  for (std::int64_t k = 0; k < count; ++k) {
    if (!std::isfinite(x[k])) return false;
  }
  return true;
}

}  // namespace

bool qel_triangle_finite(char uplo, int n, const double *a, int lda) {
  const Triangle triangle = triangle_of_letter(uplo);
  if (triangle != Triangle::kUpper && triangle != Triangle::kLower) return false;
  for (int j = 0; j < n; ++j) {
    const bool finite =
        triangle == Triangle::kUpper ? all_finite(j + 1, a + cm(0, j, lda)) : all_finite(n - j, a + cm(j, j, lda));
    if (!finite) return false;
  }
  return true;
}

bool qel_packed_finite(int n, const double *ap) {
  if (n < 1) return true;
  return all_finite(static_cast<std::int64_t>(n) * (n + 1) / 2, ap);
}

void qel_matrix_copy(MatrixShape shape, int m, int n, const double *a, int tda, double *b,
                     int tdb) {
  if (m <= 0 || n <= 0) return;
  switch (triangle_of_shape(shape)) {
    case Triangle::kGeneral:
      for (int i = 0; i < m; ++i) std::copy_n(a + rm(i, 0, tda), n, b + rm(i, 0, tdb));
      break;
    case Triangle::kUpper:
      for (int i = 0; i < std::min(m, n); ++i)
        std::copy_n(a + rm(i, i, tda), n - i, b + rm(i, i, tdb));
      break;
    case Triangle::kLower:
      for (int i = 0; i < m; ++i)
        std::copy_n(a + rm(i, 0, tda), std::min(i + 1, n), b + rm(i, 0, tdb));
      break;
    case Triangle::kNone:
      break;
  }
}

void qel_matrix_copy_f(const char *matrix, int matrix_len, const int *m, const int *n,
                       const double *a, const int *lda, double *b, const int *ldb) {
  qel_check_char_length(matrix_len, 1);
  const int rows = *m, cols = *n, la = *lda, lb = *ldb;
  if (rows <= 0 || cols <= 0) return;
  switch (triangle_of_letter(matrix[0])) {
    case Triangle::kGeneral:
      for (int j = 0; j < cols; ++j) std::copy_n(a + cm(0, j, la), rows, b + cm(0, j, lb));
      break;
    case Triangle::kUpper:
      for (int j = 0; j < cols; ++j)
        std::copy_n(a + cm(0, j, la), std::min(rows, j + 1), b + cm(0, j, lb));
      break;
    case Triangle::kLower:
      for (int j = 0; j < std::min(rows, cols); ++j)
        std::copy_n(a + cm(j, j, la), rows - j, b + cm(j, j, lb));
      break;
    case Triangle::kNone:
      break;
  }
}

void qel_matrix_load(MatrixShape shape, int m, int n, double offdiag, double diag, double *a,
                     int tda) {
  if (m < 1 || n < 1) return;
  switch (triangle_of_shape(shape)) {
    case Triangle::kGeneral:
      for (int i = 0; i < m; ++i) std::fill_n(a + rm(i, 0, tda), n, offdiag);
      break;
    case Triangle::kUpper:
      for (int i = 0; i < std::min(m, n); ++i) std::fill_n(a + rm(i, i, tda), n - i, offdiag);
      break;
    case Triangle::kLower:
      for (int i = 0; i < m; ++i) std::fill_n(a + rm(i, 0, tda), std::min(i + 1, n), offdiag);
      break;
    case Triangle::kNone:
      return;
  }
  if (diag != offdiag) {
    for (int i = 0; i < std::min(m, n); ++i) a[rm(i, i, tda)] = diag;
  }
}

void qel_matrix_load_char(const char *matrix, int m, int n, double offdiag, double diag,
                          double *a, int lda, int /*matrix_len*/) {
  if (m < 1 || n < 1) return;
  load_cm(triangle_of_letter(qel_first_letter(matrix)), m, n, offdiag, diag, a, lda);
}

void qel_interchange_apply(SideChoice side, TransposeChoice trans, int k, const double *perm,
                           int n, double *a, int tda) {
  bool forward = false;
  if (k <= 0 || n <= 0 || !interchange_order(side, trans, &forward)) return;
  if (side == LeftSide) {
    exchange_lines(forward, k, perm, n, a, tda, 1);
  } else {
    exchange_lines(forward, k, perm, n, a, 1, tda);
  }
}

void qel_interchange_apply_cm(SideChoice side, TransposeChoice trans, int k, const double *perm,
                              int n, double *a, int lda) {
  bool forward = false;
  if (k <= 0 || n <= 0 || !interchange_order(side, trans, &forward)) return;
  if (side == LeftSide) {
    exchange_lines(forward, k, perm, n, a, 1, lda);
  } else {
    exchange_lines(forward, k, perm, n, a, lda, 1);
  }
}

}  // namespace qel
