// The constraint violations and the augmented Lagrangian merit function of
// the SQP major iteration, against values formed here from their
// definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

constexpr double kInf = 1e20;

TEST(SqpViolations, BoundsLinearAndNonlinearConstraints) {
  // Two variables, one linear row (value 3), two nonlinear constraints
  // (values 0.5 and -1e-9).  featol 1e-6 throughout.
  const int n = 2, nclin = 1, ncnlin = 2;
  const double x[2] = {-0.5, 2.0000005};  // x1 below its bound 0 by 0.5; x2 above 2 within featol
  const double ax[1] = {3.0};             // row in [1, 4]: satisfied, free
  const double c[2] = {0.5, -1e-9};       // c1 <= 0.25: violated; c2 >= 0: short by 1e-9, within featol
  const double bl[5] = {0.0, -kInf, 1.0, -kInf, 0.0};
  const double bu[5] = {1.0, 2.0, 4.0, 0.25, kInf};
  const double featol[5] = {1e-6, 1e-6, 1e-6, 1e-6, 1e-6};
  const int istate[5] = {0, 2, 0, 0, 0};
  double work[5], cvnorm = -1, errmax = -1;
  int jmax = -1, nviol = -1;
  e04ucw(n, nclin, ncnlin, istate, kInf, &cvnorm, &errmax, &jmax, &nviol, ax, bl, bu, c, featol, x, work, nullptr);
  // Residuals: x1 0.5 (lower violated); x2 -5e-7 (upper within its
  // tolerance, taken from the working-set state 2); the row 0 (free); c1
  // -0.25; c2 1e-9 (a nonlinear constraint is measured from 0).
  const double expected[5] = {0.5, 2.0 - 2.0000005, 0.0, -0.25, 1e-9};
  for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(work[j], expected[j]) << j;
  EXPECT_EQ(nviol, 2);
  EXPECT_EQ(jmax, 1);
  EXPECT_EQ(errmax, 0.5);
  double s = 0.0;
  for (double v : expected) s += v * v;
  EXPECT_NEAR(cvnorm, std::sqrt(s), 1e-15);
}

struct MeritCase {
  std::vector<double> cs, cmul, dlam, cjdx, rho;
  double objf, gdx, qpcurv;
};

TEST(SqpMerit, FeasibleQpRaisesPenaltiesToTheDescentBound) {
  // From zero penalties the update takes rho(i) = cs(i)^2 tscl / qnorm, the
  // smallest weights that make the merit function's derivative along the
  // step -qpcurv/2 exactly (none when it is below that already); the value
  // is objf - cmul'cs + sum rho cs^2 / 2.
  const MeritCase cases[] = {
      {{0.3, -0.2}, {1.0, 0.5}, {0.1, -0.2}, {0.0, 0.0}, {0.0, 0.0}, 2.0, 0.4, 1.5},
      {{1e-3, 2.0, -0.7}, {0.0, -1.0, 2.0}, {0.0, 0.0, 0.5}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, -1.0, -0.1, 0.3},
  };
  for (const auto &c : cases) {
    const int m = static_cast<int>(c.cs.size());
    std::vector<double> rho = c.rho, w1(m), w2(m), violn(m, 0.0);
    std::vector<int> istate(1 + m, 0);
    QelMeritRecord merit{1e16, 0.0, 1.0, 1.0, 1};
    double objalf = c.objf, grdalf = c.gdx;
    e04ucn(1, 1, 0, m, &objalf, &grdalf, c.qpcurv, istate.data(), c.cjdx.data(), c.cmul.data(), c.cs.data(),
           c.dlam.data(), rho.data(), violn.data(), w1.data(), w2.data(), &merit, nullptr);
    double base = c.gdx, q2 = 0.0;
    for (int i = 0; i < m; ++i) {
      base += -c.dlam[i] * c.cs[i] + c.cs[i] * c.cmul[i];
      q2 += std::pow(c.cs[i], 4);
    }
    const double tscl = (base + 0.5 * c.qpcurv) / std::sqrt(q2);
    // A derivative already below -qpcurv/2 needs no penalty.
    EXPECT_NEAR(grdalf, tscl > 0.0 ? -0.5 * c.qpcurv : base, 1e-14);
    double value = c.objf, norm = 0.0;
    for (int i = 0; i < m; ++i) {
      const double r = std::max(c.cs[i] * c.cs[i] * tscl / std::sqrt(q2), 0.0);
      EXPECT_NEAR(rho[i], r, 1e-14 * (1.0 + r)) << i;
      value += -c.cmul[i] * c.cs[i] + 0.5 * r * c.cs[i] * c.cs[i];
      norm += r * r;
    }
    EXPECT_NEAR(objalf, value, 1e-14);
    EXPECT_NEAR(merit.rhonrm, std::sqrt(norm), 1e-14);
    EXPECT_EQ(merit.scale, 1.0);
  }
}

TEST(SqpMerit, InfeasibleQpKeepsPenaltiesAndUsesTheLargestScale) {
  // After an infeasible QP the weights stay and scale becomes rhomax; the
  // derivative uses -J dx in place of cs for the constraints the QP left
  // violated (here the second).
  const std::vector<double> cs = {0.2, -0.4}, cmul = {1.0, -2.0}, dlam = {0.3, 0.1}, cjdx = {0.5, 0.25};
  std::vector<double> rho = {2.0, 3.0}, w1(2), w2(2);
  const std::vector<double> violn = {0.0, -0.1};
  const int istate[3] = {0, 1, 0};
  QelMeritRecord merit{1e3, 7.0, 1.0, 1.0, 1};
  double objalf = 1.0, grdalf = -0.5;
  e04ucn(0, 1, 0, 2, &objalf, &grdalf, 0.8, istate, cjdx.data(), cmul.data(), cs.data(), dlam.data(), rho.data(),
         violn.data(), w1.data(), w2.data(), &merit, nullptr);
  EXPECT_EQ(rho[0], 2.0);
  EXPECT_EQ(rho[1], 3.0);
  EXPECT_EQ(merit.scale, 1e3);
  EXPECT_EQ(merit.rhonrm, 7.0);
  const double w[2] = {cs[0], -cjdx[1]};
  double g = -0.5, v = 1.0, pterm2 = 0.0;
  for (int i = 0; i < 2; ++i) {
    g += -dlam[i] * cs[i] + w[i] * cmul[i];
    v += -cmul[i] * cs[i] + 0.5 * 1e3 * rho[i] * cs[i] * cs[i];
    pterm2 += rho[i] * w[i] * cs[i];
  }
  g -= 1e3 * pterm2;
  EXPECT_NEAR(objalf, v, 1e-12);
  EXPECT_NEAR(grdalf, g, 1e-12);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
