// Small dense matrix helpers for the tests of the state-space routines:
// row-major matrices with a row stride, products with a triangle of a
// factor, and the comparison of a result with its reference, normwise
// through the shared comparison helpers.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "testing/compare.h"

namespace qel::testing::state_space {

// A rows by cols matrix of row stride ld (>= cols) whose padding holds
// `pad`, so that a test sees writes outside the matrix.
struct Matrix {
  int rows, cols, ld;
  std::vector<double> v;
  Matrix(int r, int c, int stride, double pad = -7.0)
      : rows(r), cols(c), ld(stride), v(static_cast<size_t>(r) * stride, pad) {}
  Matrix(int r, int c, int stride, const double *dense, double pad = -7.0) : Matrix(r, c, stride, pad) {
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < c; ++j) at(i, j) = dense[i * c + j];
  }
  double &at(int i, int j) { return v[static_cast<size_t>(i) * ld + j]; }
  double at(int i, int j) const { return v[static_cast<size_t>(i) * ld + j]; }
  double *data() { return v.data(); }
};

// L L' for the lower triangle of l (lower) or U'U for the upper triangle of
// l (upper), n by n, as a dense row-major vector.
inline std::vector<double> gram(const Matrix &l, bool lower) {
  const int n = l.rows;
  std::vector<double> g(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) {
        const double x = lower ? (k <= i ? l.at(i, k) : 0.0) : (k <= i ? l.at(k, i) : 0.0);
        const double y = lower ? (k <= j ? l.at(j, k) : 0.0) : (k <= j ? l.at(k, j) : 0.0);
        s += x * y;
      }
      g[static_cast<size_t>(i) * n + j] = s;
    }
  return g;
}

// The rows by cols elements of m, row by row (a vector as it is).
inline std::vector<double> dense(const Matrix &m) {
  std::vector<double> d;
  d.reserve(static_cast<size_t>(m.rows) * m.cols);
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j) d.push_back(m.at(i, j));
  return d;
}
inline const std::vector<double> &dense(const std::vector<double> &v) { return v; }

// got against as many elements of want: max |got - want| <= tol max |want|.
inline void expect_close(const std::vector<double> &got, const double *want, double tol, const std::string &what) {
  expect_normwise_close(got, std::span<const double>(want, got.size()), tol, what);
}

// Every element of the strict upper (lower = true) or strict lower part of
// m and of its padding still holds `pad`.
inline bool untouched_outside(const Matrix &m, bool lower, double pad) {
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.ld; ++j) {
      const bool outside = j >= m.cols || (lower ? j > i : j < i);
      if (outside && m.at(i, j) != pad) return false;
    }
  return true;
}

}  // namespace qel::testing::state_space
