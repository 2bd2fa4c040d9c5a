// Row-major test matrices with padding between rows, and error measures.
#ifndef QEL_LINALG_LU_TESTS_SUPPORT_H
#define QEL_LINALG_LU_TESTS_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"

namespace lu_test {

// Padding elements hold this value; a routine that reads them spoils its
// result, one that writes them is caught by the checks on padding.
inline constexpr double kPad = -7.25e10;

struct Matrix {
  int rows = 0, cols = 0, td = 0;
  std::vector<double> v;
  Matrix(int r, int c, int stride) : rows(r), cols(c), td(stride), v(static_cast<std::size_t>(r) * stride, kPad) {}
  template <std::size_t R, std::size_t C>
  static Matrix from(const double (&m)[R][C], int pad = 2) {
    Matrix x(static_cast<int>(R), static_cast<int>(C), static_cast<int>(C) + pad);
    for (std::size_t i = 0; i < R; ++i)
      for (std::size_t j = 0; j < C; ++j) x(static_cast<int>(i), static_cast<int>(j)) = m[i][j];
    return x;
  }
  double &operator()(int i, int j) { return v[static_cast<std::size_t>(i) * td + j]; }
  double operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * td + j]; }
  double *data() { return v.data(); }
  const double *data() const { return v.data(); }
  bool padding_intact() const {
    for (int i = 0; i < rows; ++i)
      for (int j = cols; j < td; ++j)
        if ((*this)(i, j) != kPad) return false;
    return true;
  }
};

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
template <class Ref>
double column_error(const Matrix &x, const Ref &ref, int rows, int cols) {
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

#endif
