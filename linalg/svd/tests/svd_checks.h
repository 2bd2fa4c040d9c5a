// Dense helpers of the SVD and RQ tests: row-major matrices with their own
// stride, products, and the measures of orthogonality and reconstruction.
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

// Largest |x(i, j) - y(i, j)|.
inline double max_diff(const Matrix &x, const Matrix &y) {
  double d = 0.0;
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j) d = std::max(d, std::fabs(x(i, j) - y(i, j)));
  return d;
}

// Largest |(x^T x - I)(i, j)| for the columns of x.
inline double column_orthogonality(const Matrix &x) {
  const Matrix g = product(transpose(x), x);
  double d = 0.0;
  for (int i = 0; i < g.rows; ++i)
    for (int j = 0; j < g.cols; ++j) d = std::max(d, std::fabs(g(i, j) - (i == j ? 1.0 : 0.0)));
  return d;
}

inline double row_orthogonality(const Matrix &x) { return column_orthogonality(transpose(x)); }

// Q diag(sv) P^T for Q with k columns and P^T with k rows.
inline Matrix recompose(const Matrix &q, const double *sv, const Matrix &pt) {
  Matrix qs = q;
  for (int i = 0; i < qs.rows; ++i)
    for (int j = 0; j < qs.cols; ++j) qs(i, j) *= sv[j];
  return product(qs, pt);
}

inline double max_abs(const Matrix &x) {
  double d = 0.0;
  for (int i = 0; i < x.rows; ++i)
    for (int j = 0; j < x.cols; ++j) d = std::max(d, std::fabs(x(i, j)));
  return d;
}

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
