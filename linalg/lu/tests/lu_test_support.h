// Test matrices with padding beside the elements, stored by rows (the
// public routines) or by columns (the workers), and their comparison
// (testing/compare.h) whole or column by column.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/qel_foundation.h"
#include "testing/compare.h"

namespace lu_test {

enum class Storage { kByRows, kByColumns };

// The distance between rows (stored by rows) or columns (stored by
// columns), under the name the routines give it.
template <Storage S>
struct Lead;
template <>
struct Lead<Storage::kByRows> {
  int td = 0;
  int lead() const { return td; }
};
template <>
struct Lead<Storage::kByColumns> {
  int ld = 0;
  int lead() const { return ld; }
};

// rows by cols, each row (or column) `lead` elements after the one before;
// the padding holds Pad.  A routine that reads the padding spoils its
// result, one that writes it is caught by padding_intact.
template <Storage S, double Pad>
struct PaddedMatrix : Lead<S> {
  static constexpr double kPadding = Pad;
  int rows = 0, cols = 0;
  std::vector<double> v;

  PaddedMatrix(int r, int c, int lead) : rows(r), cols(c) {
    if constexpr (S == Storage::kByRows) {
      this->td = lead;
    } else {
      this->ld = lead;
    }
    const std::size_t lines = static_cast<std::size_t>(S == Storage::kByRows ? r : std::max(c, 1));
    v.assign(lines * static_cast<std::size_t>(lead), Pad);
  }
  // From a matrix given by rows, with `pad` elements of padding after each
  // row (or column).
  template <std::size_t R, std::size_t C>
  static PaddedMatrix from(const double (&m)[R][C], int pad = 2) {
    const int lead = static_cast<int>(S == Storage::kByRows ? C : R) + pad;
    PaddedMatrix x(static_cast<int>(R), static_cast<int>(C), lead);
    for (std::size_t i = 0; i < R; ++i)
      for (std::size_t j = 0; j < C; ++j) x(static_cast<int>(i), static_cast<int>(j)) = m[i][j];
    return x;
  }
  std::size_t at(int i, int j) const {
    return S == Storage::kByRows ? static_cast<std::size_t>(i) * this->lead() + j
                                 : static_cast<std::size_t>(j) * this->lead() + i;
  }
  double &operator()(int i, int j) { return v[at(i, j)]; }
  double operator()(int i, int j) const { return v[at(i, j)]; }
  double *data() { return v.data(); }
  const double *data() const { return v.data(); }
  // Whether the padding still holds Pad: in each row (or column), from the
  // element `first` on (by default the first one after the matrix).
  bool padding_intact(int first) const {
    const int lines = S == Storage::kByRows ? rows : cols;
    for (int line = 0; line < lines; ++line)
      for (int k = first; k < this->lead(); ++k)
        if (v[static_cast<std::size_t>(line) * this->lead() + k] != Pad) return false;
    return true;
  }
  bool padding_intact() const { return padding_intact(S == Storage::kByRows ? cols : rows); }
};

// Stored by rows, each row `td` elements long: the public routines' layout.
using Matrix = PaddedMatrix<Storage::kByRows, -7.25e10>;
inline constexpr double kPad = Matrix::kPadding;

// Stored by columns, leading dimension `ld`: the workers' layout.
using CMatrix = PaddedMatrix<Storage::kByColumns, -3.125e9>;
inline constexpr double kColumnPad = CMatrix::kPadding;

// Column j (rows elements) of anything indexed x(i, j).
template <class X>
auto column_of(const X &x, int j, int rows) {
  std::vector<std::decay_t<decltype(x(0, 0))>> v;
  v.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) v.push_back(x(i, j));
  return v;
}

// The rows by cols block of x normwise against ref:
// max |x(i,j) - ref(i,j)| <= tol max |ref(i,j)|.
template <class X, class Ref>
void expect_block_close(const X &x, const Ref &ref, int rows, int cols, double tol, const std::string &what) {
  std::vector<double> got, want;
  for (int j = 0; j < cols; ++j) {
    for (const double v : column_of(x, j, rows)) got.push_back(v);
    for (const double v : column_of(ref, j, rows)) want.push_back(v);
  }
  qel::testing::expect_normwise_close(got, want, tol, what);
}

// Each column of x normwise against the same column of ref, on its own
// scale: max_i |x(i,j) - ref(i,j)| <= tol max_i |ref(i,j)| for every j.
template <class X, class Ref>
void expect_columns_close(const X &x, const Ref &ref, int rows, int cols, double tol, const std::string &what) {
  for (int j = 0; j < cols; ++j)
    qel::testing::expect_normwise_close(column_of(x, j, rows), column_of(ref, j, rows), tol,
                                        what + ", column " + std::to_string(j));
}

// Adapts a C array to ref(i, j).
template <std::size_t R, std::size_t C>
auto ref_of(const double (&m)[R][C]) {
  return [&m](int i, int j) { return m[i][j]; };
}

inline QelErrorRecord quiet_record() { return QelErrorRecord{}; }

}  // namespace lu_test
