// 1-based element access to a row-major or column-major matrix with its
// leading dimension, offsets formed in 64 bits.
#pragma once

#include <cstddef>

namespace qel {

// Element (i, j) at a[(i-1)*ld + (j-1)].
struct RowMajorView {
  double *a;
  std::ptrdiff_t ld;
  double &operator()(int i, int j) const { return a[static_cast<std::ptrdiff_t>(i - 1) * ld + (j - 1)]; }
  double *at(int i, int j) const { return &(*this)(i, j); }
};

// Element (i, j) at a[(i-1) + (j-1)*ld].
struct ColumnMajorView {
  double *a;
  std::ptrdiff_t ld;
  double &operator()(int i, int j) const { return a[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ld]; }
  double *at(int i, int j) const { return &(*this)(i, j); }
};

}  // namespace qel
