// Dense helpers of the SVD and RQ tests: row-major matrices with their own
// stride, products, and the checks of orthogonality and reconstruction
// (through testing/compare.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "linalg/svd/tests/svd_reference.h"
#include "linalg/svd/tests/test_seams.h"
#include "testing/compare.h"

namespace svd_reference {
// Test parameters print as their names.
inline void PrintTo(const SvdCase &c, std::ostream *os) { *os << c.name; }
}  // namespace svd_reference

namespace svd_checks {

inline QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  rec.print = 0;
  rec.handler = nullptr;
  return rec;
}

struct Matrix {
  int rows, cols, td;
  std::vector<double> v;
  Matrix(int r, int c, int stride, double fill = 0.0)
      : rows(r), cols(c), td(stride), v(static_cast<std::size_t>(std::max(r, 1)) * std::max(stride, 1), fill) {}
  double &operator()(int i, int j) { return v[static_cast<std::size_t>(i) * td + j]; }
  double operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * td + j]; }
  double *data() { return v.data(); }
};

// The rows by cols matrix given by rows (a dense array) with stride td;
// the padding holds `pad`.
inline Matrix from_rows(const double *a, int rows, int cols, int td, double pad = -77.0) {
  Matrix m(rows, cols, td, pad);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = a[i * cols + j];
  return m;
}

// The leading r by c block of x as its own matrix.
inline Matrix block(const Matrix &x, int r, int c) {
  Matrix m(r, c, c);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) m(i, j) = x(i, j);
  return m;
}

inline Matrix transpose(const Matrix &x) {
  Matrix t(x.cols, x.rows, x.rows);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j) t(j, i) = x(i, j);
  return t;
}

inline Matrix product(const Matrix &x, const Matrix &y) {
  Matrix p(x.rows, y.cols, y.cols);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < y.cols; ++j) {
      double s = 0.0;
      for (int k = 0; k < x.cols; ++k) s += x(i, k) * y(k, j);
      p(i, j) = s;
    }
  return p;
}

// The elements of x by rows, its padding left out.
inline std::vector<double> elements(const Matrix &x) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(x.rows) * x.cols);
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j) v.push_back(x(i, j));
  return v;
}

inline Matrix identity(int n) {
  Matrix m(n, n, n);
  for (int i = 0; i < n; ++i) m(i, i) = 1.0;
  return m;
}

// |x(i, j) - y(i, j)| <= tol for every element.
inline void expect_same(const Matrix &x, const Matrix &y, double tol, const std::string &what) {
  qel::testing::expect_abs_close(elements(x), elements(y), tol, what);
}

// |(x^T x - I)(i, j)| <= tol: the columns of x orthonormal.
inline void expect_orthonormal_columns(const Matrix &x, double tol, const std::string &what) {
  expect_same(product(transpose(x), x), identity(x.cols), tol, what + ": x^T x against I");
}

// The same for the rows: |(x x^T - I)(i, j)| <= tol.
inline void expect_orthonormal_rows(const Matrix &x, double tol, const std::string &what) {
  expect_orthonormal_columns(transpose(x), tol, what + " (rows)");
}

// Q diag(sv) P^T for Q with k columns and P^T with k rows.
inline Matrix recompose(const Matrix &q, const double *sv, const Matrix &pt) {
  Matrix qs = q;
  for (int i = 0; i < qs.rows; ++i)
    for (int j = 0; j < qs.cols; ++j) qs(i, j) *= sv[j];
  return product(qs, pt);
}

inline double max_abs(const Matrix &x) { return qel::testing::largest_magnitude(elements(x)); }

// Rounding of a decomposition of order n: 32 n eps.
inline double tolerance(int n) { return 32.0 * std::max(n, 1) * 2.220446049250313e-16; }

// Two right-hand sides of m rows, stride 3; the padding holds -77.
inline Matrix right_hand_sides(int m) {
  Matrix b(m, 2, 3, -77.0);
  for (int i = 0; i < m; ++i) {
    b(i, 0) = std::sin(1.0 + i);
    b(i, 1) = std::cos(2.0 * i) - 0.25;
  }
  return b;
}

// Restores the per-thread seams of the SVD (the sweep budget, the failing
// workspace request) when a test ends.
struct SeamGuard {
  ~SeamGuard() {
    qel::testing::set_svd_sweep_budget(50);
    qel::testing::fail_svd_workspace_request(0);
  }
};

// A record's handler that remembers the routine of the last report.
inline std::string &reported_routine() {
  static thread_local std::string routine;
  return routine;
}
inline void remember_routine(const char *, int, const char *routine) { reported_routine() = routine; }

}  // namespace svd_checks
