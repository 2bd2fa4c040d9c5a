// Multipliers of the QP working set: the stationarity condition of a small
// QP and the choice of the constraint to delete.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

TEST(QpMultipliers, SatisfyStationarityAndNameTheConstraintToDelete) {
  // n 4; variable 4 fixed at its lower bound; rows 1 (lower) and 2 (upper)
  // in the working set.  The gradient is built from chosen multipliers,
  // g = A_w' lambda + e4 mu, so that the multipliers are known exactly.
  const int n = 4;
  const std::vector<double> a = {1, 2, 0, 1, 0, 1, -1, 2, 3, 0, 1, 1};
  const std::vector<double> anorm = {std::sqrt(6.0), std::sqrt(6.0), std::sqrt(11.0)};
  std::vector<int> istate = {0, 0, 0, 1, 1, 2, 0};
  std::vector<int> kactiv = {1, 2, 0, 0}, kx = {1, 2, 3, 4};
  std::vector<double> r(n * n, 0.0), t(n * n, 0.0), q(n * n, 0.0), res(n), gq(n, 0.0), wrk(n), cs(n), sn(n);
  int unitq = 1, inform = 0, nactiv = 0, nfree = n, nz = n, nrejtd = 0;
  QelWsSize size{std::sqrt(11.0), 1.0, 1.0};
  e04ncv(&unitq, &inform, 4, 0, 4, 0, nz, nfree, 0, 0, 0, n, n, n, n, n, kx.data(), 1e8, a.data(), r.data(),
         t.data(), res.data(), gq.data(), q.data(), wrk.data(), cs.data(), sn.data(), nullptr, nullptr, &size);
  --nfree;
  --nz;
  qel_qp_add_constraints(&unitq, &inform, 1, 2, &nactiv, &nz, &nfree, 0, &nrejtd, 0, 1, n, n, n, n, n, istate.data(),
                         kactiv.data(), kx.data(), 1e8, a.data(), r.data(), t.data(), res.data(), gq.data(), q.data(),
                         wrk.data(), cs.data(), sn.data(), nullptr, nullptr, &size);
  ASSERT_EQ(nactiv, 2);
  ASSERT_EQ(nz, 1);
  struct Case {
    double lam1, lam2, mu;
    int jsmlst, ksmlst, jtiny;
  } cases[] = {
      // Every multiplier favourable and clear of dinky: nothing to delete.
      {2.0, -0.5, 1.0, 0, 0, 0},
      // The bound's -3 is below the scaled -0.5 sqrt(6) of row 2 (upper).
      {2.0, 0.5, -3.0, 4, 3, 0},
      // Row 2 at its upper bound with a positive multiplier is the worst;
      // row 1's tiny negative one is within dinky.
      {-1e-12, 2.0, 1.0, 6, 2, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lam1 << " " << c.lam2 << " " << c.mu);
    std::vector<double> g(n, 0.0);
    for (int j = 0; j < n; ++j) g[j] = c.lam1 * a[j] + c.lam2 * a[n + j];
    g[3] += c.mu;
    std::vector<double> gqv = g;
    qel_qp_apply_q(6, n, nz, nfree, n, unitq, kx.data(), gqv.data(), q.data(), wrk.data());
    gqv[0] = 0.0;  // Z'g is zero at a minimum on the working set
    std::vector<double> rlamda(n, 0.0), wtinf(n + 3, 1.0);
    int jsmlst = -1, ksmlst = -1, jtiny = -1, jbigst = -1, kbigst = -1;
    double trulam = 0.0;
    e04nck(n, nactiv, nfree, n, n, 0, nz, nz, istate.data(), kactiv.data(), kx.data(), 1e-10, &jsmlst, &ksmlst, 0,
           &jtiny, &jbigst, &kbigst, &trulam, a.data(), anorm.data(), gqv.data(), rlamda.data(), t.data(),
           wtinf.data(), nullptr);
    EXPECT_NEAR(rlamda[0], c.lam1, 1e-13);
    EXPECT_NEAR(rlamda[1], c.lam2, 1e-13);
    EXPECT_NEAR(rlamda[2], c.mu, 1e-13);
    EXPECT_EQ(jsmlst, c.jsmlst);
    EXPECT_EQ(ksmlst, c.ksmlst);
    EXPECT_EQ(jtiny, c.jtiny);
    EXPECT_EQ(jbigst, 0);
  }
}

TEST(QpMultipliers, ArtificialConstraintsAndPhaseOne) {
  // Empty working set, nz 2 of which one artificial (nzr 1): its
  // multiplier -|gq(2)| = -0.3 is the most negative.
  const int n = 2;
  const std::vector<int> istate = {0, 0}, kactiv = {0}, kx = {1, 2};
  const std::vector<double> gq = {0.0, 0.3}, a = {0}, anorm = {0}, t = {0}, wtinf = {1, 1};
  std::vector<double> rlamda(n);
  int jsmlst, ksmlst, jtiny, jbigst, kbigst;
  double trulam = 0;
  e04nck(n, 0, n, 1, 1, 0, 2, 1, istate.data(), kactiv.data(), kx.data(), 1e-10, &jsmlst, &ksmlst, 0, &jtiny,
         &jbigst, &kbigst, &trulam, a.data(), anorm.data(), gq.data(), rlamda.data(), t.data(), wtinf.data(), nullptr);
  EXPECT_EQ(jsmlst, -2);
  EXPECT_EQ(ksmlst, 0);
  // Phase 1: a fixed equality variable (istate 3) is never deleted but
  // may be chosen to become elastic by |multiplier| / weight.
  const std::vector<int> istate2 = {3, 0}, kx2 = {2, 1};
  const std::vector<double> gq2 = {0.0, -4.0}, wt2 = {2.0, 1.0};
  e04nck(n, 0, 1, 1, 1, 1, 1, 1, istate2.data(), kactiv.data(), kx2.data(), 1e-10, &jsmlst, &ksmlst, 0, &jtiny,
         &jbigst, &kbigst, &trulam, a.data(), anorm.data(), gq2.data(), rlamda.data(), t.data(), wt2.data(), nullptr);
  EXPECT_EQ(jsmlst, 0);
  EXPECT_EQ(jbigst, 1);
  EXPECT_EQ(kbigst, 1);
  EXPECT_EQ(trulam, -4.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
