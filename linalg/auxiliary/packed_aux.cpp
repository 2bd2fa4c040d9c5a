// Triangles in packed storage (by columns): re-packing by rows, the
// product of a triangular factor's transpose with itself, and the inverse,
// both in place.  The by-reference forms take letters, the by-value forms
// the enum values; both share one body per operation.
#include <cstddef>

#include "foundation/worker.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/services.h"
#include "linalg/interface/blas_lapack.h"

namespace qel {

namespace {

// 0-based position of the upper element (i, j), 1-based i <= j.
std::ptrdiff_t upper_at(std::ptrdiff_t i, std::ptrdiff_t j) { return i - 1 + j * (j - 1) / 2; }
// 0-based position of the lower element (i, j), 1-based i >= j, order n.
std::ptrdiff_t lower_at(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t n) {
  return i - 1 + (j - 1) * (2 * n - j) / 2;
}

// 'U' -> 1, 'L' -> 2, anything else 0.
int triangle_of(char c) {
  if (c == 'U' || c == 'u') return 1;
  if (c == 'L' || c == 'l') return 2;
  return 0;
}

// 'N' -> 1 (non-unit), 'U' -> 2 (unit), anything else 0.
int diagonal_of(char c) {
  if (c == 'N' || c == 'n') return 1;
  if (c == 'U' || c == 'u') return 2;
  return 0;
}

double dot_self(int n, const double *x) {
  const int one = 1;
  return n > 0 ? ddot_(&n, x, &one, x, &one) : 0.0;
}

// x := op(T) x (solve false) or op(T)^-1 x (solve true) with a packed
// triangle of order n.
void packed_blas(bool solve, const char *uplo, const char *trans, const char *diag, int n,
                 const double *ap, double *x) {
  if (n <= 0) return;
  const int one = 1;
  if (solve) {
    dtpsv_(uplo, trans, diag, &n, ap, x, &one, 1, 1, 1);
  } else {
    dtpmv_(uplo, trans, diag, &n, ap, x, &one, 1, 1, 1);
  }
}

// The arguments of the triangle product and inverse: the letters (checked
// for length) as the triangle (1 upper, 2 lower) and diagonal (1 non-unit,
// 2 unit) they name, and the order; nothing to do unless valid().
struct PackedTriangle {
  int order;
  int kind;
  int unit;
  PackedTriangle(const char *uplo, int uplo_len, const char *diag, int diag_len, int n) {
    qel_check_char_length(uplo_len, 1);
    qel_check_char_length(diag_len, 1);
    order = n;
    kind = triangle_of(uplo[0]);
    unit = diagonal_of(diag[0]);
  }
  bool valid() const { return order > 0 && kind != 0 && unit != 0; }
};

}  // namespace

namespace {

// bp := the triangle of kind (1 upper, 2 lower) of ap re-packed by rows;
// the number of elements copied (0 for another kind).
std::ptrdiff_t col_to_row(int kind, std::ptrdiff_t order, const double *ap, double *bp) {
  std::ptrdiff_t k = 0;
  if (order <= 0) return 0;
  if (kind == 1) {
    for (std::ptrdiff_t i = 1; i <= order; ++i)
      for (std::ptrdiff_t j = i; j <= order; ++j) bp[k++] = ap[upper_at(i, j)];
  } else if (kind == 2) {
    for (std::ptrdiff_t i = 1; i <= order; ++i)
      for (std::ptrdiff_t j = 1; j <= i; ++j) bp[k++] = ap[lower_at(i, j, order)];
  }
  return k;
}

// ap := T^T T in place for the packed triangle of kind (1 upper, 2 lower),
// diagonal unit (1 non-unit, 2 unit), order >= 1.
void tri_product(int kind, int unit, int order, double *ap) {
  const char *diag_letter = unit == 2 ? "U" : "N";
  auto square = [unit](double d) { return unit == 2 ? 1.0 : d * d; };
  if (kind == 1) {
    // Column j of U^T U above the diagonal is U1^T u, with U1 the leading
    // triangle, which later steps have not changed yet.
    for (int j = order; j >= 2; --j) {
      double *u = ap + upper_at(1, j);
      const std::ptrdiff_t jj = upper_at(j, j);
      ap[jj] = dot_self(j - 1, u) + square(ap[jj]);
      packed_blas(false, "U", "T", diag_letter, j - 1, ap, u);
    }
    ap[0] = square(ap[0]);
  } else {
    // Column j of L^T L below the diagonal is L2^T l, with L2 the trailing
    // triangle from row and column j + 1.
    for (int j = 1; j <= order - 1; ++j) {
      const std::ptrdiff_t jj = lower_at(j, j, order);
      double *l = ap + jj + 1;
      ap[jj] = dot_self(order - j, l) + square(ap[jj]);
      packed_blas(false, "L", "T", diag_letter, order - j, ap + lower_at(j + 1, j + 1, order), l);
    }
    const std::ptrdiff_t last = lower_at(order, order, order);
    ap[last] = square(ap[last]);
  }
}

// ap := T^-1 in place, with the arguments of tri_product.
void tri_inverse(int kind, int unit, int order, double *ap) {
  const char *diag_letter = unit == 2 ? "U" : "N";
  // Inverts the diagonal element at position jj and returns the factor for
  // the off-diagonal part of its column: -1/delta, or -1 for a unit
  // diagonal.
  auto invert_diagonal = [unit, ap](std::ptrdiff_t jj) {
    if (unit == 2) {
      ap[jj] = 1.0;
      return -1.0;
    }
    const double r = 1.0 / ap[jj];
    ap[jj] = r;
    return -r;
  };
  if (kind == 1) {
    for (int j = order; j >= 2; --j) {
      double *u = ap + upper_at(1, j);
      const double factor = invert_diagonal(upper_at(j, j));
      qel_blas_dscal(j - 1, factor, u, 1);
      packed_blas(true, "U", "N", diag_letter, j - 1, ap, u);
    }
    invert_diagonal(0);
  } else {
    for (int j = 1; j <= order - 1; ++j) {
      const std::ptrdiff_t jj = lower_at(j, j, order);
      double *l = ap + jj + 1;
      const double factor = invert_diagonal(jj);
      qel_blas_dscal(order - j, factor, l, 1);
      packed_blas(true, "L", "N", diag_letter, order - j, ap + lower_at(j + 1, j + 1, order), l);
    }
    invert_diagonal(lower_at(order, order, order));
  }
}

// The enum arguments of the by-value forms as the kinds above (0: none).
int triangle_kind(TriangleChoice uplo) {
  if (uplo == UpperTriangle) return 1;
  if (uplo == LowerTriangle) return 2;
  return 0;
}
int diagonal_kind(DiagonalChoice diag) {
  if (diag == NotUnitTriangular) return 1;
  if (diag == UnitTriangular) return 2;
  return 0;
}

}  // namespace

void qel_packed_col_to_row(const char *uplo, int uplo_len, const int *n, const double *ap,
                           double *bp) {
  qel_check_char_length(uplo_len, 1);
  col_to_row(triangle_of(uplo[0]), *n, ap, bp);
}

int qel_packed_tri_transpose(TriangleChoice uplo, int n, const double *ap, double *bp) {
  return static_cast<int>(col_to_row(triangle_kind(uplo), n, ap, bp));
}

void qel_packed_tri_product_f(const char *uplo, int uplo_len, const char *diag, int diag_len,
                              const int *n, double *ap) {
  const PackedTriangle t(uplo, uplo_len, diag, diag_len, *n);
  if (t.valid()) tri_product(t.kind, t.unit, t.order, ap);
}

void qel_packed_tri_product(TriangleChoice uplo, DiagonalChoice diag, int n, double *ap) {
  const int kind = triangle_kind(uplo), unit = diagonal_kind(diag);
  if (n > 0 && kind != 0 && unit != 0) tri_product(kind, unit, n, ap);
}

void qel_packed_tri_inverse_f(const char *uplo, int uplo_len, const char *diag, int diag_len,
                              const int *n, double *ap) {
  const PackedTriangle t(uplo, uplo_len, diag, diag_len, *n);
  if (t.valid()) tri_inverse(t.kind, t.unit, t.order, ap);
}

void qel_packed_tri_inverse(TriangleChoice uplo, DiagonalChoice diag, int n, double *ap) {
  const int kind = triangle_kind(uplo), unit = diagonal_kind(diag);
  if (n > 0 && kind != 0 && unit != 0) tri_inverse(kind, unit, n, ap);
}

}  // namespace qel
