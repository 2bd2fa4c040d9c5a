// Modified L D L^T factorisation (F01BQZ).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "linalg/lu/internal.h"
#include "testing/testing.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kEps = DBL_EPSILON / 2;

struct Result {
  std::vector<double> rl, d;
  double eps;
  int ifail, returned;
};

// A symmetric matrix given by rows; packs it and runs F01BQZ.
Result run(const std::vector<std::vector<double>> &a, double eps, int ifail = 1) {
  const int n = static_cast<int>(a.size());
  Result r{{}, {}, eps, ifail, 0};
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) r.rl.push_back(a[i][j]);
  for (int i = 0; i < n; ++i) r.d.push_back(a[i][i]);
  r.rl.push_back(0.0);  // never read: n(n-1)/2 elements are used
  r.returned = qel::byval::F01BQZ(n, &r.eps, r.rl.data(), static_cast<int>(r.rl.size()), r.d.data(), &r.ifail);
  return r;
}

// L D L^T - A: its largest off-diagonal magnitude (relative to max |A|)
// and its diagonal.
struct Residual {
  double off = 0.0;
  std::vector<double> e;
};

Residual residual(const std::vector<std::vector<double>> &a, const Result &r) {
  const int n = static_cast<int>(a.size());
  const auto l = [&](int i, int j) { return i == j ? 1.0 : i < j ? 0.0 : r.rl[static_cast<std::size_t>(i * (i - 1) / 2 + j)]; };
  double big = 0.0;
  for (const auto &row : a)
    for (double v : row) big = std::max(big, std::fabs(v));
  Residual res;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += l(i, k) * r.d[k] * l(j, k);
      if (i == j) res.e.push_back(s - a[i][i]);
      else res.off = std::max(res.off, std::fabs(s - a[i][j]) / std::max(big, 1.0));
    }
  return res;
}

TEST(F01bqz, FactorsBelongToAPlusANonNegativeDiagonal) {
  const std::vector<std::vector<std::vector<double>>> cases = {
      // Positive-definite, well conditioned.
      {{4, 1, 2}, {1, 5, 0.5}, {2, 0.5, 6}},
      // Indefinite.
      {{1, 3, -2, 0.5}, {3, -4, 1, 2}, {-2, 1, 0.25, -1}, {0.5, 2, -1, -3}},
      // Singular (rank one).
      {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}},
      // Negative definite.
      {{-2, 0.5}, {0.5, -3}},
  };
  for (const auto &a : cases) {
    SCOPED_TRACE(a.size());
    const Result r = run(a, kEps);
    EXPECT_EQ(r.returned, r.ifail);
    const Residual res = residual(a, r);
    EXPECT_LT(res.off, 64 * kEps);
    double scale = 0.0;
    for (const auto &row : a)
      for (double v : row) scale = std::max(scale, std::fabs(v));
    for (double e : res.e) EXPECT_GE(e, -64 * kEps * scale);
    for (double d : r.d) EXPECT_GT(d, 0.0);
  }
}

TEST(F01bqz, PositiveDefiniteNeedsNoRaisedPivot) {
  const std::vector<std::vector<double>> a = {{4, 1, 2}, {1, 5, 0.5}, {2, 0.5, 6}};
  const Result r = run(a, kEps);
  EXPECT_EQ(r.ifail, 0);
  // delta = eps * max(gamma, xi) = 6 eps.
  EXPECT_EQ(r.eps, 6 * kEps);
  // Nothing was raised: L D L^T = A.
  const Residual res = residual(a, r);
  for (double e : res.e) EXPECT_NEAR(e, 0.0, 32 * kEps);
  // With pivots 4, 4.75, ... the first row's l(2,1) = 1/4.
  EXPECT_EQ(r.d[0], 4.0);
  EXPECT_EQ(r.rl[0], 0.25);
}

TEST(F01bqz, HandCases) {
  // n = 1, d = -4: u = 4, reported row 1.
  Result r = run({{-4}}, 1e-16);
  EXPECT_EQ(r.d[0], 4.0);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.returned, 1);
  EXPECT_EQ(r.eps, 4e-16);
  // The zero matrix: every pivot becomes eps with the same increase; the
  // last row is reported.
  r = run({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1e-10);
  EXPECT_EQ(r.d, (std::vector<double>{1e-10, 1e-10, 1e-10}));
  EXPECT_EQ(r.ifail, 3);
  EXPECT_EQ(r.eps, 1e-10);
  // Two equal largest increases (rows 1 and 3, -2 each raised to 2): the
  // later row wins.
  r = run({{-2, 0, 0}, {0, 5, 0}, {0, 0, -2}}, 1e-16);
  EXPECT_EQ(r.ifail, 3);
  EXPECT_EQ(r.d, (std::vector<double>{2, 5, 2}));
  // A larger increase earlier is kept.
  r = run({{-3, 0, 0}, {0, 5, 0}, {0, 0, -2}}, 1e-16);
  EXPECT_EQ(r.ifail, 1);
  // The raise of d(1) through theta^2 / beta^2 (from 1e-3 to 100/200 =
  // 0.5) is not counted: only row 2's raise from 0 to delta is reported.
  r = run({{1e-3, 10}, {10, 200}}, 1e-16);
  EXPECT_EQ(r.d[0], 0.5);
  EXPECT_EQ(r.d[1], 200e-16);
  EXPECT_EQ(r.ifail, 2);
}

TEST(F01bqz, ReportThroughTheByValueExit) {
  qel::testing::Capture out(STDOUT_FILENO);
  const Result r = run({{1, 0}, {0, -1}}, 1e-16, -1);
  EXPECT_EQ(r.ifail, 2);
  EXPECT_EQ(r.returned, 2);
  EXPECT_EQ(out.text(),
            " ** ABNORMAL EXIT from QEL Library routine F01BQZ: IFAIL =     2 **\n ** QEL soft failure - control returned\n");
}

}  // namespace QEL_UNITY_ID
}  // namespace
