// The conversion between a cell's subscripts and its position in a
// multiway table stored with its last factor varying fastest.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "nonparam/g11/internal.h"

namespace qel {

// Reverses in place; with an odd count the middle element stays.
void qel_ivec_reverse(int *array, int count) {
  for (int i = 0; i < count / 2; ++i) std::swap(array[i], array[count - 1 - i]);
}

// A nonzero direction turns a one-based cell index into subscripts, and 0 does the reverse.
// place[k] is the product of the level counts of the last k + 1 factors. Order 0 means subs run
// first factor first; nonzero means last factor first.
void qel_table_index_subscripts(int direction, int order, const int *place, int count, int *index, int *subs,
                                int *ifault) {
  *ifault = 0;
  if (direction != 0) {
    if (*index > place[count - 1]) {
      *ifault = 1;
      return;
    }
    // Subscripts come off from the slowest factor. With place [4, 12] and index 10, r = 9, the
    // first subscript is 9 / 4 + 1 = 3, and the remainder 1 gives a last subscript of 2.
    int r = *index - 1;
    for (int m = 0; m < count - 1; ++m) {
      const int q = r / place[count - 2 - m];
      subs[m] = q + 1;
      r -= q * place[count - 2 - m];
    }
    subs[count - 1] = r + 1;
    if (order != 0) qel_ivec_reverse(subs, count);
    return;
  }
  // The arithmetic takes the subscripts last factor first.
  if (order == 0) qel_ivec_reverse(subs, count);
  if (subs[0] > place[0]) {
    *ifault = 2;
    return;
  }
  for (int k = 1; k < count; ++k) {
    if (subs[k] > place[k] / place[k - 1]) {
      *ifault = 2;
      return;
    }
  }
  // With subs last factor first, [2, 3] over [4, 12] gives 2 + (3 - 1) * 4 = 10. With order 0, the
  // caller's subs are left reversed.
  std::int64_t cell = subs[0];
  for (int k = 1; k < count; ++k) cell += static_cast<std::int64_t>(subs[k] - 1) * place[k - 1];
  *index = static_cast<int>(cell);
}

TableShape qel_table_shape(int nfac, const int *isf, const int *lfac, int *ndim, int *idim, int *iwk) {
  TableShape shape{0, 1, -1};
  for (int j = 0; j < nfac; ++j)
    if (isf[j] > 0) ++shape.d;
  const int d = shape.d;
  if (d == 0) {
    *ndim = 1;
    idim[0] = 1;
    return shape;
  }
  *ndim = d;
  iwk[d - 1] = 1;
  int pos = d;
  // Walking from the last factor fills idim from its end, so idim keeps factor order, and builds
  // place values in iwk[d + k] with the last factor fastest. The first factor with fewer than two
  // levels stops the walk, leaving the shape part built.
  for (int j = nfac - 1; j >= 0; --j) {
    if (isf[j] <= 0) continue;
    if (lfac[j] <= 1) {
      shape.bad_factor = j;
      return shape;
    }
    --pos;
    idim[pos] = lfac[j];
    // Held just above INT_MAX, the product cannot wrap however many
    // factors follow.
    shape.cells = shape.cells * lfac[j];
    if (shape.cells > INT_MAX) shape.cells = static_cast<std::int64_t>(INT_MAX) + 1;
    iwk[d + (d - 1 - pos)] = static_cast<int>(shape.cells > INT_MAX ? INT_MAX : shape.cells);
  }
  return shape;
}

// Returns observation i's one-based cell: 1 with no selected factor, or 0 with a zero-based
// bad_factor for a code outside 1..lfac. It needs the place values that qel_table_shape left in
// iwk[d..2d).
int qel_table_cell(const TableShape &shape, int i, int nfac, const int *isf, const int *lfac, const int *ifac,
                   int ldf, int *iwk, int *bad_factor) {
  if (shape.d == 0) return 1;
  int k = 0;
  for (int j = nfac - 1; j >= 0; --j) {
    if (isf[j] <= 0) continue;
    const int code = ifac[i + static_cast<std::ptrdiff_t>(j) * ldf];
    if (code <= 0 || code > lfac[j]) {
      *bad_factor = j;
      return 0;
    }
    iwk[k++] = code;
  }
  int cell = 1, fault = 0;
  qel_table_index_subscripts(0, 1, iwk + shape.d, shape.d, &cell, iwk, &fault);
  return cell;
}

// Three complete passes: lfac first, then codes at least 1, then codes at most lfac, for every
// factor, selected or not. A code below 1 anywhere is therefore reported before any code above its
// level count.
bool qel_table_factors_valid(QelErrorRecord *fail, const char *routine, int n, int nfac, const int *sf,
                             const int *lfac, const int *factor, int tdf, const char *levels_constraint) {
  for (int j = 0; j < nfac; ++j)
    if (!qel_check<QE_2_INT_ARRAY_CONS>(!(sf[j] > 0 && lfac[j] < 2), fail, routine, "sf", j, sf[j], "lfac", j,
                                        lfac[j], levels_constraint))
      return false;
  const auto code = [&](int i, int j) { return factor[static_cast<std::ptrdiff_t>(i) * tdf + j]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nfac; ++j)
      if (!qel_check<QE_2D_INT_ARRAY_CONS>(code(i, j) >= 1, fail, routine, "factor", i, j, code(i, j),
                                           "factor[i][j] >= 1 for i=0,1,...,n-1;j=0,1,...,nfac-1."))
        return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nfac; ++j)
      if (!qel_check<QE_2D_1D_INT_ARRAYS_CONS>(code(i, j) <= lfac[j], fail, routine, "factor", i, j, code(i, j),
                                               "lfac", j, lfac[j],
                                               "factor[i][j] <= lfac[j] for i=0,1,...,n-1;j=0,1,...,nfac-1"))
        return false;
  return true;
}

// Rows with stride tdf become columns with leading dimension n, read as ifac[i + j * ldf].
void qel_table_factors_by_column(int n, int nfac, const int *factor, int tdf, int *columns) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nfac; ++j)
      columns[i + static_cast<std::ptrdiff_t>(j) * n] = factor[static_cast<std::ptrdiff_t>(i) * tdf + j];
}

}  // namespace qel
