// The pivoted QR and the refactorisation of the Hessian factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "optim/internal_qp.h"
#include "optim/tests/qp_pivoted_qr_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

TEST(PivotedQr, MatchesTheLapackPivotedFactorisation) {
  for (const auto &c : pivoted_qr_reference::kCases) {
    SCOPED_TRACE(::testing::Message() << c.m << " by " << c.n);
    std::vector<double> a(c.a, c.a + c.m * c.n), zeta(c.n), wrk(2 * c.n);
    std::vector<int> perm(c.n, 0);
    int fail = 1;
    qel_qr_col_interchange("Column interchanges", c.m, c.n, a.data(), c.n, zeta.data(), perm.data(), wrk.data(),
                           &fail);
    ASSERT_EQ(fail, 0);
    const int k = std::min(c.m, c.n);
    // The interchanges give the column order.
    std::vector<int> order(c.n);
    for (int j = 0; j < c.n; ++j) order[j] = j + 1;
    for (int i = 0; i < k; ++i) std::swap(order[i], order[perm[i] - 1]);
    for (int i = 0; i < k; ++i) EXPECT_EQ(order[i], c.order[i]) << i;
    for (int i = 0; i < k; ++i) EXPECT_NEAR(std::fabs(a[i * c.n + i]), c.rdiag[i], 1e-14 * c.rdiag[0]) << i;
    // R'R = (A P)'(A P).
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) {
        double rr = 0.0, aa = 0.0;
        for (int l = 0; l < k; ++l)
          rr += (l <= i ? a[l * c.n + i] : 0.0) * (l <= j ? a[l * c.n + j] : 0.0);
        for (int l = 0; l < c.m; ++l) aa += c.a[l * c.n + order[i] - 1] * c.a[l * c.n + order[j] - 1];
        EXPECT_NEAR(rr, aa, 1e-13 * c.rdiag[0] * c.rdiag[0]) << i << "," << j;
      }
    if (c.n >= c.m) {
      EXPECT_EQ(zeta[c.m - 1], 0.0);
    }
  }
}

TEST(PivotedQr, RefusesBadArguments) {
  double a[4] = {1, 2, 3, 4}, zeta[2], wrk[4];
  int perm[2], fail = 0;
  struct Case {
    const char *pivot;
    int m, n, tda;
  } cases[] = {{"X", 2, 2, 2}, {"C", -1, 2, 2}, {"C", 2, -1, 2}, {"C", 2, 2, 1}};
  for (const Case &c : cases) {
    fail = 0;
    qel_qr_col_interchange(c.pivot, c.m, c.n, a, c.tda, zeta, perm, wrk, &fail);
    EXPECT_EQ(fail, -1) << c.pivot << " " << c.m << " " << c.n << " " << c.tda;
  }
  qel_qr_col_interchange("s", 2, 2, a, 2, zeta, perm, wrk, &fail);
  EXPECT_EQ(fail, 0);
}

// R after the refactorisation, n = 3.
struct Refactored {
  std::vector<double> r;
  std::vector<int> kx;
  std::vector<double> gq;
  double rfrobn;
};

Refactored refactor(int nz, std::vector<double> r) {
  const int n = 3;
  Refactored out;
  out.kx = {1, 2, 3};
  out.gq = {1.0, 2.0, 3.0};
  std::vector<int> perm(n);
  std::vector<double> q(9, 0.0), zeta(n), wrk(2 * n);
  QelHessCondition cond{1e4, -1.0, 0.0, 0.0};
  qel_hess_refactor(1, n, n, nz, n, n, perm.data(), out.kx.data(), out.gq.data(), r.data(), q.data(), zeta.data(),
                    wrk.data(), &cond);
  out.r = r;
  out.rfrobn = cond.rfrobn;
  return out;
}

double upper(const std::vector<double> &r, int i, int j) { return r[i * 3 + j]; }

TEST(HessRefactor, EdgeCasesOfTheNullSpaceDimension) {
  const std::vector<double> r0 = {4, 1, 2, 0, -3, 1, 0, 0, 5};
  // nz 0: identity, norm sqrt(3).
  Refactored a = refactor(0, r0);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) EXPECT_EQ(upper(a.r, i, j), i == j ? 1.0 : 0.0);
  EXPECT_NEAR(a.rfrobn, std::sqrt(3.0), 1e-15);
  // nz 1: R(1,1) stays, the rest |R(1,1)|/2 I.
  Refactored b = refactor(1, r0);
  EXPECT_EQ(upper(b.r, 0, 0), 4.0);
  EXPECT_EQ(upper(b.r, 0, 1), 0.0);
  EXPECT_EQ(upper(b.r, 0, 2), 0.0);
  EXPECT_EQ(upper(b.r, 1, 1), 2.0);
  EXPECT_EQ(upper(b.r, 2, 2), 2.0);
  EXPECT_NEAR(b.rfrobn, std::sqrt(16.0 + 4.0 + 4.0), 1e-14);
  // nz 1 with R(1,1) = 0: no diagonal passes the rank test; the block is
  // reset to the identity instead of a zero (singular) diagonal.
  Refactored c = refactor(1, {0, 1, 2, 0, -3, 1, 0, 0, 5});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(upper(c.r, i, i), 1.0) << i;
  EXPECT_NEAR(c.rfrobn, std::sqrt(3.0), 1e-15);
}

TEST(HessRefactor, FullRankBlockKeepsItsPivotedTriangle) {
  // nz 2 of n 3: the block [[1, 2], [0, 5]] has columns of norms 1 and
  // sqrt(29): the second is the pivot, kx and gq exchanged.
  Refactored a = refactor(2, {1, 2, 7, 0, 5, 8, 0, 0, 9});
  EXPECT_EQ(a.kx, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(a.gq, (std::vector<double>{2.0, 1.0, 3.0}));
  // R'R of the new block equals P'(B'B)P: [[29, 2], [2, 1]].
  const double r11 = upper(a.r, 0, 0), r12 = upper(a.r, 0, 1), r22 = upper(a.r, 1, 1);
  EXPECT_NEAR(r11 * r11, 29.0, 1e-13);
  EXPECT_NEAR(r11 * r12, 2.0, 1e-13);
  EXPECT_NEAR(r12 * r12 + r22 * r22, 1.0, 1e-13);
  // The fixed part: dpos = sqrt(|R11 R22|)/2, column 3 cleared.
  const double dpos = std::sqrt(std::fabs(r11 * r22)) / 2.0;
  EXPECT_EQ(upper(a.r, 0, 2), 0.0);
  EXPECT_EQ(upper(a.r, 1, 2), 0.0);
  EXPECT_NEAR(upper(a.r, 2, 2), dpos, 1e-15);
  EXPECT_NEAR(a.rfrobn, std::sqrt(29.0 + 1.0 + dpos * dpos), 1e-13);
}

TEST(HessRefactor, RankDeficientBlockGetsTheSmallDiagonal) {
  // nz 3: column 3 = column 1 + column 2 numerically: rank 2 at 1/rcndbd.
  const double e = 1e-9;
  Refactored a = refactor(3, {1, 0, 1, 0, 1, 1, 0, 0, e});
  const double r11 = std::fabs(upper(a.r, 0, 0));
  EXPECT_NEAR(r11, std::sqrt(2.0 + e * e), 1e-14);
  EXPECT_EQ(upper(a.r, 0, 2), 0.0);
  EXPECT_EQ(upper(a.r, 1, 2), 0.0);
  EXPECT_EQ(upper(a.r, 2, 2), r11 / 1e4);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
