// The initial working set: the crash on hand cases, the fixed variables
// moved to the end of kx, the general constraints added one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

constexpr double kBig = 1e20;

struct CrashResult {
  std::vector<int> istate, kactiv;
  std::vector<double> x, wx;
  int nactiv, nartif, nfree;
};

CrashResult crash(int cold, int n, int nclin, const std::vector<double> &a, const std::vector<double> &bl,
                  const std::vector<double> &bu, std::vector<double> x, std::vector<int> istate, double tolact) {
  CrashResult res;
  res.istate = istate.empty() ? std::vector<int>(n + nclin, -9) : istate;
  res.kactiv.assign(n, 0);
  res.wx.assign(n, 0.0);
  std::vector<double> ax(nclin > 0 ? nclin : 1, 0.0);
  e04ncu(cold, nclin, n + nclin, &res.nactiv, &res.nartif, &res.nfree, n, n, res.istate.data(), res.kactiv.data(), kBig,
         tolact, a.data(), ax.data(), bl.data(), bu.data(), x.data(), res.wx.data(), nullptr);
  res.x = x;
  return res;
}

TEST(QpCrash, ColdStartOnHandCases) {
  // Variables: x1 in [0, 1] at 0.005 (near lower), x2 in [-1, 1] at 0.995
  // (near upper), x3 fixed (equal bounds) and moved into them, x4 free.
  const int n = 4, nclin = 2;
  const std::vector<double> a = {1, 1, 0, 0, 0, 0, 1, 1};
  const std::vector<double> bl = {0, -1, 2, -kBig, 1.0, -kBig};
  const std::vector<double> bu = {1, 1, 2, kBig, kBig, 10.0};
  const std::vector<double> x = {0.005, 0.995, 5.0, 7.0};
  struct Case {
    double tolact;
    std::vector<int> istate;
    std::vector<int> kactiv;
    int nfree;
    std::vector<double> wx;
  } cases[] = {
      // tolact 0.01: x1 to its lower, x2 to its upper bound, x3 fixed; then
      // row 1 = x1 + x2 = 0 + 1 is at its lower bound 1 and fills the set;
      // row 2 = x3 + x4 = 9 is 1/11 from 10, too far.
      {0.01, {1, 2, 3, 0, 1, 0}, {1}, 1, {0.0, 1.0, 2.0, 7.0}},
      // tolact 0: only the equal bounds, and no general constraint.
      {0.0, {0, 0, 3, 0, 0, 0}, {}, 3, {0.005, 0.995, 2.0, 7.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "tolact " << c.tolact);
    const CrashResult r = crash(1, n, nclin, a, bl, bu, x, {}, c.tolact);
    EXPECT_EQ(r.istate, c.istate);
    EXPECT_EQ(r.nactiv, static_cast<int>(c.kactiv.size()));
    for (size_t k = 0; k < c.kactiv.size(); ++k) EXPECT_EQ(r.kactiv[k], c.kactiv[k]);
    EXPECT_EQ(r.nfree, c.nfree);
    EXPECT_EQ(r.nartif, 0);
    EXPECT_EQ(r.wx, c.wx);
    EXPECT_EQ(r.x, (std::vector<double>{0.005, 0.995, 2.0, 7.0}));
  }
}

TEST(QpCrash, FullWorkingSetAndWarmStart) {
  // Three equality rows on two variables: once the set is full every later
  // constraint gets istate 0.
  const int n = 2, nclin = 3;
  const std::vector<double> a = {1, 0, 0, 1, 1, 1};
  const std::vector<double> bl = {-kBig, -kBig, 1, 2, 3};
  const std::vector<double> bu = {kBig, kBig, 1, 2, 3};
  const CrashResult cold = crash(1, n, nclin, a, bl, bu, {0.0, 0.0}, {}, 0.01);
  EXPECT_EQ(cold.istate, (std::vector<int>{0, 0, 3, 3, 0}));
  EXPECT_EQ(cold.nactiv, 2);
  EXPECT_EQ(cold.kactiv[0], 1);
  EXPECT_EQ(cold.kactiv[1], 2);
  EXPECT_EQ(cold.nfree, 2);
  // Warm: the caller's 1..3 kept (3 only for equal bounds), others cleared.
  const std::vector<double> bl2 = {0, 0, 1, -kBig, 3};
  const std::vector<double> bu2 = {1, 1, 1, 2, 3};
  const CrashResult warm = crash(0, n, nclin, a, bl2, bu2, {0.5, 0.5}, {2, 3, 7, 1, 3}, 0.01);
  EXPECT_EQ(warm.istate, (std::vector<int>{2, 0, 0, 1, 0}));
  EXPECT_EQ(warm.nactiv, 1);
  EXPECT_EQ(warm.kactiv[0], 2);
  EXPECT_EQ(warm.nfree, 1);
  EXPECT_EQ(warm.wx, (std::vector<double>{1.0, 0.5}));
}

TEST(QpFixBounds, FixedVariablesMoveToTheEndAndRStaysTriangular) {
  const int n = 5;
  std::vector<int> istate = {1, 0, 2, 0, 0};
  std::vector<int> kx = {1, 2, 3, 4, 5};
  std::mt19937 rng(11);
  std::normal_distribution<double> nd;
  std::vector<double> r(n * n, 0.0), r0, res(n, 0.0), c(n), s(n);
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) r[i * n + j] = nd(rng) + (i == j ? 3.0 : 0.0);
  r0 = r;
  const int nfree = 3;
  int nz = -1;
  qel_qp_fix_bounds(&nz, &nfree, n, 0, n, n, istate.data(), kx.data(), r.data(), res.data(), c.data(), s.data());
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(kx, (std::vector<int>{4, 2, 5, 1, 3}));
  // R'R equals the old R'R with rows and columns in the new order.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double rr = 0.0, rr0 = 0.0;
      for (int k = 0; k < n; ++k) {
        rr += (k <= i ? r[k * n + i] : 0.0) * (k <= j ? r[k * n + j] : 0.0);
        const int a = kx[i] - 1, b = kx[j] - 1;
        rr0 += (k <= a ? r0[k * n + a] : 0.0) * (k <= b ? r0[k * n + b] : 0.0);
      }
      EXPECT_NEAR(rr, rr0, 1e-12) << i << "," << j;
    }
}

TEST(QpAddConstraints, DependentRowsAreDroppedAndTheRestMovedToTheFront) {
  const int n = 4;
  // Row 3 = row 1 + row 2; row 4 independent.
  std::vector<double> a = {1, 2, 0, 1, 0, 1, -1, 2, 1, 3, -1, 3, 2, 0, 1, 1};
  std::vector<int> istate = {0, 0, 0, 0, 1, 1, 1, 2};
  std::vector<int> kactiv = {1, 2, 3, 4};
  std::vector<int> kx = {1, 2, 3, 4};
  std::vector<double> r(n * n, 0.0), t(n * n, 0.0), q(n * n, 0.0), res(n), gq(n, 0.0), wrk(n), cs(n), sn(n);
  for (int i = 0; i < n; ++i) r[i * n + i] = 1.0;
  int unitq = 1, inform = 0, nactiv = 0, nz = n, nfree = n, nrejtd = -1;
  QelWsSize size{std::sqrt(15.0), 1.0, 1.0};
  qel_qp_add_constraints(&unitq, &inform, 1, 4, &nactiv, &nz, &nfree, n, &nrejtd, 0, 1, n, n, n, n, n, istate.data(),
                         kactiv.data(), kx.data(), 1e8, a.data(), r.data(), t.data(), res.data(), gq.data(), q.data(),
                         wrk.data(), cs.data(), sn.data(), nullptr, nullptr, &size);
  EXPECT_EQ(nactiv, 3);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(nrejtd, 1);
  EXPECT_EQ(unitq, 0);
  EXPECT_EQ(istate, (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 2}));
  EXPECT_EQ(kactiv, (std::vector<int>{1, 2, 4, -3}));
  // The kept rows times Q give (0 T).
  for (int k = 1; k <= nactiv; ++k) {
    const int row = kactiv[k - 1];
    for (int j = 1; j <= nfree; ++j) {
      double s = 0.0;
      for (int i = 1; i <= nfree; ++i) s += a[(row - 1) * n + kx[i - 1] - 1] * q[(i - 1) * n + j - 1];
      const double expect = j <= nz + nactiv - k ? 0.0 : t[(k - 1) * n + j - 1];
      EXPECT_NEAR(s, expect, 1e-13) << k << "," << j;
    }
  }
}

TEST(QpNonlinearWorkingSet, NearestConstraintsJoinUntilFull) {
  // n 3, one linear constraint active, one fixed variable: room for one
  // nonlinear constraint.  c: an equality (istate 3), one near its upper
  // bound, one nearer its lower bound.
  const int n = 3, nclin = 1, ncnlin = 3, nctotl = 7;
  const std::vector<double> bl = {0, 0, 0, 0, 1.0, -kBig, 0.0};
  const std::vector<double> bu = {1, 1, 1, 0, 1.0, 5.0, 4.0};
  const std::vector<double> c = {1.0, 4.999, 0.001};
  struct Case {
    int cold;
    std::vector<int> istate_in, istate_out;
    int nactiv_out;
    int last_kactiv;
  } cases[] = {
      // Cold: the equality enters first and fills the set.
      {1, {1, 0, 0, 1, -1, -1, -1}, {1, 0, 0, 1, 3, 0, 0}, 2, 2},
      // Warm with the equality dropped: nothing is added by nearness.
      {0, {1, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 0}, 1, 1},
  };
  for (const Case &cs : cases) {
    std::vector<int> istate = cs.istate_in, kactiv = {1, 0, 0};
    int nactiv = 1, nz = -1;
    e04ucs(cs.cold, n, nclin, ncnlin, nctotl, &nactiv, 2, &nz, istate.data(), kactiv.data(), kBig, 0.01, bl.data(),
           bu.data(), c.data(), nullptr);
    EXPECT_EQ(istate, cs.istate_out);
    EXPECT_EQ(nactiv, cs.nactiv_out);
    EXPECT_EQ(kactiv[nactiv - 1], cs.last_kactiv);
    EXPECT_EQ(nz, 2 - nactiv);
  }
  // Cold without the equality: the relatively nearest (c3 = 0.001 from 0,
  // distance 0.001, against c2 0.001/6) -> c2 at its upper bound.
  std::vector<double> bl2 = bl, bu2 = bu;
  bl2[4] = -kBig;
  bu2[4] = kBig;
  std::vector<int> istate(nctotl, 0), kactiv = {1, 0, 0};
  istate[0] = 1;
  istate[3] = 1;
  int nactiv = 1, nz = -1;
  e04ucs(1, n, nclin, ncnlin, nctotl, &nactiv, 2, &nz, istate.data(), kactiv.data(), kBig, 0.01, bl2.data(),
         bu2.data(), c.data(), nullptr);
  EXPECT_EQ(nactiv, 2);
  EXPECT_EQ(kactiv[1], 3);
  EXPECT_EQ(istate[5], 2);
  EXPECT_EQ(istate[6], 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
