// Dense matrices and rotation matrices for checking rotation code by plain
// matrix multiplication, and their comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fpu_mode.h"
#include "testing/compare.h"

namespace qel::rotation_reference {

// Row-major m by n matrix with 1-based access.
struct Dense {
  int m, n;
  std::vector<double> v;
  Dense(int rows, int cols) : m(rows), n(cols), v(static_cast<size_t>(rows) * cols, 0.0) {}
  double &operator()(int i, int j) { return v[static_cast<size_t>(i - 1) * n + (j - 1)]; }
  double operator()(int i, int j) const { return v[static_cast<size_t>(i - 1) * n + (j - 1)]; }
};

inline Dense operator*(const Dense &a, const Dense &b) {
  const qel::QelExtendedPrecision extended;  // the sums in long double
  Dense r(a.m, b.n);
  for (int i = 1; i <= a.m; ++i)
    for (int j = 1; j <= b.n; ++j) {
      long double sum = 0;
      for (int k = 1; k <= a.n; ++k) sum += static_cast<long double>(a(i, k)) * b(k, j);
      r(i, j) = static_cast<double>(sum);
    }
  return r;
}

inline Dense identity(int n) {
  Dense r(n, n);
  for (int i = 1; i <= n; ++i) r(i, i) = 1.0;
  return r;
}

// G with G X applying (x_p, x_q) := (c x_p + s x_q, c x_q - s x_p) to the
// rows p and q of X.
inline Dense rows(int n, int p, int q, double c, double s) {
  Dense g = identity(n);
  g(p, p) = c;
  g(p, q) = s;
  g(q, p) = -s;
  g(q, q) = c;
  return g;
}

// H with X H applying the same to the columns p and q of X.
inline Dense columns(int n, int p, int q, double c, double s) {
  Dense h = identity(n);
  h(p, p) = c;
  h(q, p) = s;
  h(p, q) = -s;
  h(q, q) = c;
  return h;
}

// a against b normwise, on the scale of the larger of 1 and the largest
// element of b: max |a - b| <= tol max(1, max |b|).
inline void expect_same(const Dense &a, const Dense &b, double tol, const std::string &what) {
  qel::testing::expect_normwise_close(a.v, b.v, tol, what, 1.0);
}

}  // namespace qel::rotation_reference
