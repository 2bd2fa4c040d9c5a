// Test matrices with padding beside the elements, stored by rows (the
// public routines) or by columns (the workers), and error measures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"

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

// max |x(i,j) - ref(i,j)| / max |ref|: the normwise relative error.
template <class Ref>
double relative_error(const Matrix &x, const Ref &ref, int rows, int cols) {
  double err = 0.0, big = 0.0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      err = std::max(err, std::fabs(x(i, j) - ref(i, j)));
      big = std::max(big, std::fabs(ref(i, j)));
    }
  return err / big;
}

// Column-by-column relative error: max over columns j of
// max_i |x(i,j) - ref(i,j)| / max_i |ref(i,j)|.
template <class X, class Ref>
double column_error(const X &x, const Ref &ref, int rows, int cols) {
  double worst = 0.0;
  for (int j = 0; j < cols; ++j) {
    double err = 0.0, big = 0.0;
    for (int i = 0; i < rows; ++i) {
      err = std::max(err, std::fabs(x(i, j) - ref(i, j)));
      big = std::max(big, std::fabs(ref(i, j)));
    }
    worst = std::max(worst, err / big);
  }
  return worst;
}

// Adapts a C array to ref(i, j).
template <std::size_t R, std::size_t C>
auto ref_of(const double (&m)[R][C]) {
  return [&m](int i, int j) { return m[i][j]; };
}

inline QelErrorRecord quiet_record() { return QelErrorRecord{}; }

}  // namespace lu_test
