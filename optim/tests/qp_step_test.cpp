// The QP's ratio test on hand cases, the step, the residuals and the
// refinement back onto the working set.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

constexpr double kBigalf = 1e10, kBigbnd = 1e20;

struct RatioCase {
  const char *name;
  std::vector<double> x, p, bl, bu, featol;
  std::vector<int> istate;
  int jadd, inform, hitlow;
  double alfa;
};

TEST(QpRatioTest, HandCases) {
  const double x2 = -2.0 + 1e-7;
  const RatioCase cases[] = {
      {"upper bound of x1 first", {0, 0}, {1, 0.5}, {-1, -2}, {1, 3}, {1e-6, 1e-6}, {0, 0}, 1, 0, 0, 1.0},
      // Both bounds reached at step 1: the larger pivot wins.
      {"tie", {0, 0}, {1, 1.5}, {-1, -2}, {1, 1.5}, {1e-6, 1e-6}, {0, 0}, 2, 0, 0, 1.0},
      {"lower bound", {0, 0}, {-2, 0}, {-1, -2}, {1, 3}, {1e-6, 1e-6}, {0, 0}, 1, 0, 1, 0.5},
      // A pivot below eps^0.9 pnorm is ignored even though its step is
      // tiny.
      {"tiny pivot", {0, 0}, {1, 1e-17}, {-1, -2}, {1, 1e-25}, {1e-6, 1e-6}, {0, 0}, 1, 0, 0, 1.0},
      // x1 beyond its upper bound within its tolerance: a negative step,
      // capped by x2 which may move back only to bl2 - featol2.
      {"negative capped", {1 + 5e-7, x2}, {1, 1}, {-1, -2}, {1, 3}, {1e-6, 1e-8}, {0, 0}, 1, 0, 0,
       -((x2 - -2.0) + 1e-8)},
      {"nothing ahead", {0, 0}, {1, -1}, {-kBigbnd, -kBigbnd}, {kBigbnd, kBigbnd}, {1e-6, 1e-6}, {0, 0}, 0, 3, 0,
       kBigalf},
      {"bounds in the working set are skipped", {1, 0}, {1, 0.5}, {-1, -2}, {1, 3}, {1e-6, 1e-6}, {2, 0}, 2, 0, 0,
       6.0},
  };
  for (const RatioCase &c : cases) {
    SCOPED_TRACE(c.name);
    const double pnorm = std::hypot(c.p[0], c.p[1]);
    int hitlow = -1, inform = -1, jadd = -1;
    double alfa = 0, palfa = 0, atphit = 0;
    e04ucg(1, &hitlow, c.istate.data(), &inform, &jadd, 2, 2, 0, &alfa, &palfa, &atphit, kBigalf, kBigbnd, pnorm,
           nullptr, nullptr, nullptr, c.bl.data(), c.bu.data(), c.featol.data(), c.p.data(), c.x.data(), nullptr);
    EXPECT_EQ(jadd, c.jadd);
    EXPECT_EQ(inform, c.inform);
    EXPECT_DOUBLE_EQ(alfa, c.alfa);
    if (c.jadd > 0) {
      EXPECT_EQ(hitlow, c.hitlow);
      EXPECT_EQ(atphit, c.p[c.jadd - 1]);
    } else {
      EXPECT_EQ(palfa, kBigalf);
    }
  }
}

TEST(QpRatioTest, ViolatedConstraintBecomingSatisfied) {
  // x1 below its lower bound (istate -2) moving up; numinf 1: the step to
  // satisfy it (alfa2 = 1) beats the step to x2's upper bound (2).
  const std::vector<double> x = {-2, 0}, p = {1, 1}, bl = {-1, -5}, bu = {5, 2}, featol = {1e-6, 1e-6};
  const std::vector<int> istate = {-2, 0};
  int hitlow = -1, inform = -1, jadd = -1;
  double alfa = 0, palfa = 0, atphit = 0;
  e04ucg(1, &hitlow, istate.data(), &inform, &jadd, 2, 2, 1, &alfa, &palfa, &atphit, kBigalf, kBigbnd,
         std::sqrt(2.0), nullptr, nullptr, nullptr, bl.data(), bu.data(), featol.data(), p.data(), x.data(), nullptr);
  EXPECT_EQ(jadd, 1);
  EXPECT_EQ(hitlow, 1);
  EXPECT_DOUBLE_EQ(alfa, 1.0);
  EXPECT_EQ(inform, 0);
}

TEST(QpTakeStep, BoundHitIsMetExactlyAndVectorsFollow) {
  const int n = 2;
  const double alfa = 1.0 / 0.7;
  std::vector<double> x = {0.0, 1.0}, p = {0.7, -0.3}, bl = {-1, -1}, bu = {1, 4}, ax = {1.0}, ap = {2.0};
  std::vector<double> gq(n, 0.0), rpq = {1.0, 0.0}, res = {5.0, 6.0}, r = {2.0, 1.0, 0.0, 3.0}, wrk(n);
  double ctx = 10.0, xnorm = 0.0;
  qel_qp_take_step(1, 0, 1, 0, 1, 2, 1, n, 2, 1, 0, alfa, 0.5, &ctx, &xnorm, ap.data(), ax.data(), bl.data(),
                   bu.data(), gq.data(), rpq.data(), p.data(), res.data(), r.data(), x.data(), wrk.data());
  EXPECT_EQ(x[0], 1.0);
  EXPECT_DOUBLE_EQ(x[1], 1.0 - 0.3 * alfa);
  EXPECT_DOUBLE_EQ(ctx, 10.0 + 0.5 * alfa);
  EXPECT_DOUBLE_EQ(xnorm, std::hypot(x[0], x[1]));
  EXPECT_DOUBLE_EQ(ax[0], 1.0 + 2.0 * alfa);
  // res(1) -= alfa Rpq(1); gq += alfa R(1, :)' Rpq(1).
  EXPECT_DOUBLE_EQ(res[0], 5.0 - alfa);
  EXPECT_EQ(res[1], 6.0);
  EXPECT_DOUBLE_EQ(gq[0], 2.0 * alfa);
  EXPECT_DOUBLE_EQ(gq[1], 1.0 * alfa);
  // A negative step does not snap onto the bound.
  std::vector<double> y = {0.0, 0.0};
  qel_qp_take_step(1, 0, 0, 0, 0, 0, 1, n, 2, 1, 1, -0.5, 0.0, &ctx, &xnorm, ap.data(), ax.data(), bl.data(),
                   bu.data(), gq.data(), rpq.data(), p.data(), res.data(), r.data(), y.data(), wrk.data());
  EXPECT_DOUBLE_EQ(y[0], -0.35);
}

TEST(QpResiduals, ViolationsAndTheWorstConstraint) {
  const int n = 2, nclin = 1;
  const std::vector<int> istate = {1, 0, 2};
  const std::vector<double> x = {0.5, 7.0}, ax = {2.9}, bl = {0.0, -1.0, 0.0}, bu = {1.0, 5.0, 3.0};
  const std::vector<double> featol = {1e-6, 1e-6, 0.05};
  std::vector<double> work(n + nclin);
  double cvnorm = 0, errmax = 0;
  int jmax = 0, nviol = 0;
  e04ncr(n, nclin, istate.data(), kBigbnd, &cvnorm, &errmax, &jmax, &nviol, ax.data(), bl.data(), bu.data(),
         featol.data(), x.data(), work.data(), nullptr);
  // x1 at istate 1 but 0.5 from bl: residual -0.5, violated; x2 above bu by
  // 2; the row 0.1 from its upper bound (istate 2), beyond featol 0.05.
  EXPECT_EQ(work, (std::vector<double>{-0.5, -2.0, 3.0 - 2.9}));
  EXPECT_EQ(nviol, 3);
  EXPECT_EQ(jmax, 2);
  EXPECT_EQ(errmax, 2.0);
  EXPECT_DOUBLE_EQ(cvnorm, std::sqrt(0.25 + 4.0 + (3.0 - 2.9) * (3.0 - 2.9)));
}

TEST(QpRefinement, RestoresTheWorkingSetRows) {
  std::mt19937 rng(5);
  std::normal_distribution<double> nd;
  const int n = 5, nclin = 2;
  std::vector<double> a(nclin * n);
  for (double &v : a) v = nd(rng);
  // Variable 5 fixed at its upper bound; rows 1 (lower) and 2 (upper).
  std::vector<double> bl = {-9, -9, -9, -9, -1, 0.5, -2}, bu = {9, 9, 9, 9, 2, 4, 1.25};
  std::vector<int> istate = {0, 0, 0, 0, 2, 1, 2};
  std::vector<int> kactiv = {1, 2}, kx = {1, 2, 3, 4, 5};
  std::vector<double> r(n * n, 0.0), t(n * n, 0.0), q(n * n, 0.0), res(n, 0.0), gq(n, 0.0), wrk(n), cs(n), sn(n);
  int unitq = 1, inform = 0, nactiv = 0, nfree = 4, nz = 4, nrejtd = 0;
  QelWsSize size{5.0, 1.0, 1.0};
  qel_qp_add_constraints(&unitq, &inform, 1, 2, &nactiv, &nz, &nfree, 0, &nrejtd, 0, 1, n, n, n, n, n, istate.data(),
                         kactiv.data(), kx.data(), 1e8, a.data(), r.data(), t.data(), res.data(), gq.data(), q.data(),
                         wrk.data(), cs.data(), sn.data(), nullptr, nullptr, &size);
  ASSERT_EQ(nactiv, 2);
  std::vector<double> x = {0.3, -0.2, 1.1, 0.4, 1.9}, ax(nclin), p(n), featol(n + nclin, 1e-12), cq(n, 0.0);
  int rowerr = -1, jmax = 0;
  double errmax = -1, ctx = -1, xnorm = 0;
  e04nch(0, &rowerr, unitq, nclin, nactiv, nfree, 0, nz, n, n + nclin, n, n, n, n, istate.data(), kactiv.data(),
         kx.data(), &jmax, &errmax, &ctx, &xnorm, a.data(), ax.data(), bl.data(), bu.data(), cq.data(), res.data(),
         res.data(), featol.data(), r.data(), t.data(), x.data(), q.data(), p.data(), wrk.data(), nullptr);
  EXPECT_EQ(rowerr, 0);
  EXPECT_EQ(x[4], 2.0);
  EXPECT_LE(errmax, 1e-12);
  for (int i = 0; i < nclin; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += a[i * n + j] * x[j];
    EXPECT_NEAR(s, i == 0 ? 0.5 : 1.25, 1e-12);
    EXPECT_EQ(ax[i], s);
  }
  EXPECT_EQ(ctx, 0.0);
  EXPECT_DOUBLE_EQ(xnorm, std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] + x[4] * x[4]));
}

TEST(QpDirection, NewtonDirectionOfAQuadraticInTheNullSpace) {
  // unitq, nfree = n = 3, no working set: nzr = 3, R upper triangular, a
  // linear term: p solves R'R p = -g.
  const int n = 3;
  const std::vector<int> kx = {1, 2, 3};
  const std::vector<double> r = {2, 1, 0, 0, 1, 0.5, 0, 0, 3}, gq = {1, -2, 0.5}, cq = {1, 1, 1};
  std::vector<double> p(n), rpq(n), wrk(n), res(n, 0.0), ap(1);
  const std::vector<double> a = {1, 1, 1};
  double ctp = 0, pnorm = 0;
  e04ncq(1, 0, 0, 1, n, 1, n, n, n, n, n, 0, n, kx.data(), &ctp, &pnorm, a.data(), ap.data(), res.data(),
         rpq.data(), p.data(), gq.data(), cq.data(), r.data(), nullptr, wrk.data(), nullptr);
  // H = R'R = [[4, 2, 0], [2, 2, 0.5], [0, 0.5, 9.25]]; H p = -g.
  const double h[3][3] = {{4, 2, 0}, {2, 2, 0.5}, {0, 0.5, 9.25}};
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += h[i][j] * p[j];
    EXPECT_NEAR(s, -gq[i], 1e-14) << i;
  }
  EXPECT_DOUBLE_EQ(ctp, p[0] + p[1] + p[2]);
  EXPECT_DOUBLE_EQ(ap[0], p[0] + p[1] + p[2]);
  EXPECT_DOUBLE_EQ(pnorm, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  // Singular: the zero-curvature direction of the leading 2 by 2 block
  // with R(2, 2) treated as absent, not uphill.
  e04ncq(1, 1, 0, 1, n, 0, n, n, n, n, n, 0, 2, kx.data(), &ctp, &pnorm, a.data(), ap.data(), res.data(),
         rpq.data(), p.data(), gq.data(), cq.data(), r.data(), nullptr, wrk.data(), nullptr);
  // pq = (R(1,2)/R(1,1), -1) = (0.5, -1); g'pq = 0.5 + 2 > 0, so negated.
  EXPECT_EQ(p, (std::vector<double>{-0.5, 1.0, 0.0}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
