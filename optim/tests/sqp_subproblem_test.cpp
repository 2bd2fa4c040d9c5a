// The QP subproblem of the SQP major iteration: the bounds shifted to the
// current point and the infeasibility weights on hand cases, the slacks and
// the directions of multipliers and slacks, a subproblem whose solution is
// known in closed form, the starting step from a working set, and the
// restart of a QP left infeasible in a linear row (once) against one
// infeasible only in its nonlinear rows (never).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"
#include "optim/tests/working_directory.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;
using qel::testing::TempDir;

constexpr double kInf = 1e20;

int occurrences(const std::string &text, const std::string &what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// One subproblem at x with an empty working set, Q the identity and R the
// identity (H = I), as the driver hands it over; the linear rows and the
// Jacobian are given by rows of n.
struct SubRun {
  int n, nclin, ncnlin, ncqp, nctotl;
  std::vector<double> aqp, adx, ax, bl, bu, c, cjac, clamda, cmul, cs, dlam, dslk, dx, qpbl, qpbu, featol, r, rho,
      slk, violn, x, w;
  std::vector<int> istate, kactiv, kx;
  int loc[15]{};
  QelQpStrides strides{};
  QelOptimiserOptions opt{};
  QelCallContext comm{};
  QelIterationStatus st{};
  QelErrorRecord fail{};
  QelPrintRecord rec{};
  QelWsSize size{0.0, 0.0, 1.0};
  QelMeritRecord merit{1.0 / x02ajc(), -1.0, 1.0, 1.0, 1};
  TempDir dir;
  int qp_debug[6]{}, active_debug[6]{}, major_debug[6]{};
  int feasqp = -1, unitq = 1, nqperr = -1, majits = 3, minits = -1, linact = -1, nlnact = -1, nactiv = 0, nfree,
      nz, numinf = -1, alloc_fail = -1;
  double dxnorm = -1, gdx = -1, qpcurv = -1;

  SubRun(int n_, int nclin_, int ncnlin_, const std::vector<double> &a, const std::vector<double> &jac,
         const std::vector<double> &x_, const std::vector<double> &c_, const std::vector<double> &lower,
         const std::vector<double> &upper, const std::vector<double> &g)
      : n(n_), nclin(nclin_), ncnlin(ncnlin_), ncqp(nclin_ + ncnlin_), nctotl(n_ + nclin_ + ncnlin_), nfree(n_),
        nz(n_) {
    aqp.assign(static_cast<std::size_t>(std::max(ncqp, 1)) * n, 0.0);
    std::copy(a.begin(), a.end(), aqp.begin());
    cjac = jac;
    if (cjac.empty()) cjac.assign(1, 0.0);
    x = x_;
    c = c_;
    if (c.empty()) c.assign(1, 0.0);
    bl = lower;
    bu = upper;
    const int m = std::max(ncnlin, 1);
    adx.assign(std::max(ncqp, 1), 0.0);
    ax.assign(std::max(nclin, 1), 0.0);
    for (int i = 0; i < nclin; ++i)
      for (int j = 0; j < n; ++j) ax[i] += a[i * n + j] * x[j];
    clamda.assign(nctotl, -99.0);
    cmul.assign(m, 0.0);
    cs.assign(m, -99.0);
    dlam.assign(m, -99.0);
    dslk.assign(m, -99.0);
    rho.assign(m, 1.0);
    slk.assign(m, -99.0);
    violn.assign(m, -99.0);
    dx.assign(n, -99.0);
    qpbl.assign(nctotl, -99.0);
    qpbu.assign(nctotl, -99.0);
    featol.assign(nctotl, 1e-8);
    r.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j) r[j * n + j] = 1.0;
    istate.assign(nctotl, 0);
    kactiv.assign(n, 0);
    kx.resize(n);
    for (int j = 0; j < n; ++j) kx[j] = j + 1;
    int liwork = 0, lwork = 0, np_loc[28];
    const int dims[3] = {n, n, n};
    EXPECT_TRUE(qel_sqp_workspace_layout(n, nclin, ncnlin, nctotl, &liwork, &lwork, loc, np_loc, dims));
    w.assign(lwork, 0.0);
    strides = {n, 0, n};
    for (int i = 0; i < nclin; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += a[i * n + j] * a[i * n + j];
      vec(kQpLocAnorm)[i] = std::sqrt(s);
    }
    std::copy(g.begin(), g.end(), vec(kQpLocCq));  // Q = I: cq = g
    qel_optimiser_options_init(&opt);
    opt.max_iter = 50;
    opt.minor_max_iter = 50;
    opt.minor_iter_limit = 50;
    opt.inf_bound = kInf;
    opt.inf_step = kInf;
    opt.print_level = Qel_NoPrint;
    opt.minor_print_level = Qel_NoPrint;
    const std::string file = dir.path() + "/qp.txt";
    EXPECT_TRUE(qel_prepare_print_record(&fail, "e04ucc", &rec, file.c_str(), "E04"));
  }

  double *vec(int k) { return w.data() + (loc[k] - 1); }

  void run() {
    e04ucu(&feasqp, &unitq, &nqperr, &majits, &minits, n, nclin, ncnlin, n, n, n, &linact, &nlnact, &nactiv, &nfree,
           &nz, &numinf, istate.data(), kactiv.data(), kx.data(), &dxnorm, &gdx, &qpcurv, aqp.data(), adx.data(),
           vec(kQpLocAnorm), ax.data(), bl.data(), bu.data(), c.data(), cjac.data(), clamda.data(), cmul.data(),
           cs.data(), dlam.data(), dslk.data(), dx.data(), qpbl.data(), qpbu.data(), featol.data(), r.data(),
           rho.data(), slk.data(), violn.data(), x.data(), vec(kQpLocWtinf), w.data(), &opt, &comm, &rec, &st,
           &fail, loc, &strides, qp_debug, &size, &merit, active_debug, major_debug, &alloc_fail);
  }
};

TEST(SqpSubproblem, ShiftedBoundsWeightsAndSlacksOnHandCases) {
  // x = (1e-10, 2), one linear row x1 + x2 in [1, 2] (value 2 + 1e-10), two
  // nonlinear constraints: c1 = 3 above its upper bound 1 (infeasible
  // linearisation), c2 = 0.5 in [0, inf) with a multiplier that clamps its
  // slack to the lower bound 0.
  SubRun s(2, 1, 2, {1.0, 1.0}, {1.0, 0.0, 0.0, 1.0}, {1e-10, 2.0}, {3.0, 0.5}, {0.0, -kInf, 1.0, -kInf, 0.0},
           {5.0, kInf, 2.0, 1.0, kInf}, {0.0, 0.0});
  s.rho = {4.0, 2.0};
  s.cmul = {0.0, 3.0};  // q = 3 / (1 * 2) = 1.5 >= -qpbl = 0.5: slack := 0
  s.run();
  // Bounds: within featol of 0 gives exactly 0; infinite ones unshifted.
  EXPECT_EQ(s.qpbl[0], 0.0);
  EXPECT_EQ(s.qpbu[0], 5.0 - 1e-10);
  EXPECT_EQ(s.qpbl[1], -kInf);
  EXPECT_EQ(s.qpbu[1], kInf);
  EXPECT_EQ(s.qpbl[2], 1.0 - (2.0 + 1e-10));
  EXPECT_EQ(s.qpbu[2], 0.0);  // 2 - (2 + 1e-10) is within featol
  EXPECT_EQ(s.qpbl[3], -kInf);
  EXPECT_EQ(s.qpbu[3], -2.0);
  EXPECT_EQ(s.qpbl[4], -0.5);
  EXPECT_EQ(s.qpbu[4], kInf);
  // Violations and weights: c1's weight 2 * 4 = 8 is the largest; every
  // weight is divided by it.
  EXPECT_EQ(s.violn[0], -2.0);
  EXPECT_EQ(s.violn[1], 0.0);
  const double *wtinf = s.vec(kQpLocWtinf);
  const double expected_w[5] = {0.125, 0.125, 0.125, 1.0, 0.125};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(wtinf[j], expected_w[j]) << j;
  // The Jacobian rows follow the linear row, with their norms.
  EXPECT_EQ(s.aqp[2], 1.0);
  EXPECT_EQ(s.aqp[5], 1.0);
  EXPECT_EQ(s.vec(kQpLocAnorm)[1], 1.0);
  EXPECT_EQ(s.vec(kQpLocAnorm)[2], 1.0);
  // The slack of c2 is clamped to its lower bound, cs = c - slk, and dslk
  // = cs + J dx.
  EXPECT_EQ(s.slk[1], 0.0);
  EXPECT_EQ(s.cs[1], 0.5);
  EXPECT_DOUBLE_EQ(s.dslk[1], s.cs[1] + s.dx[1]);
  // The debug iteration number and print settings are restored.
  EXPECT_EQ(s.opt.debug_iter, kOptUnsetInt);
  EXPECT_EQ(s.opt.print_level, Qel_NoPrint);
  EXPECT_EQ(s.opt.max_iter, 50);
}

TEST(SqpSubproblem, SlackIsTheMeritMinimiserClippedToTheBounds) {
  // One variable, c = 1 in [0, 2] (feasible, QP row dx in [-1, 1]); the
  // minimiser c - cmul / (scale rho) of the merit function in the slack,
  // clipped to the bounds.  g = 0 leaves dx = 0 and the row inactive.
  struct Case {
    double cmul, rho, scale, slk;
  } cases[] = {
      {0.5, 1.0, 1.0, 0.5},   // interior: 1 - 0.5
      {-0.5, 2.0, 2.0, 1.125},  // 1 + 0.5 / 4
      {3.0, 1.0, 1.0, 0.0},   // beyond the lower bound
      {-3.0, 1.0, 1.0, 2.0},  // beyond the upper bound
      {0.0, 0.0, 1.0, 1.0},   // zero over zero: q = 0
      {1.0, 0.0, 1.0, 0.0},   // a zero penalty with a multiplier: the bound
  };
  for (const auto &k : cases) {
    SubRun s(1, 0, 1, {}, {1.0}, {0.0}, {1.0}, {-10.0, 0.0}, {10.0, 2.0}, {0.0});
    s.cmul = {k.cmul};
    s.rho = {k.rho};
    s.merit.scale = k.scale;
    s.run();
    EXPECT_EQ(s.feasqp, 1);
    EXPECT_EQ(s.dx[0], 0.0);
    EXPECT_DOUBLE_EQ(s.slk[0], k.slk) << k.cmul << " " << k.rho;
    EXPECT_DOUBLE_EQ(s.cs[0], 1.0 - k.slk);
    EXPECT_DOUBLE_EQ(s.dslk[0], 1.0 - k.slk);
    // clamda = 0: dlam = -cmul unless it points the way cs does.
    if (-k.cmul * s.cs[0] >= 0.0) {
      EXPECT_EQ(s.dlam[0], 0.0);
      EXPECT_EQ(s.cmul[0], 0.0);
    } else {
      EXPECT_EQ(s.dlam[0], -k.cmul);
      EXPECT_EQ(s.cmul[0], k.cmul);
    }
  }
}

TEST(SqpSubproblem, ClosedFormSubproblemAsNonlinearOrLinearRow) {
  // minimise p2 + |p|^2 / 2 subject to p1 + p2 >= 1 at x = 0: the KKT
  // conditions p = lambda (1, 1) - (0, 1), 2 lambda - 1 = 1 give p = (1, 0),
  // lambda = 1, g'p = 0, p'Hp = 1.  As a nonlinear row c = 0 >= 1 (cmul 0,
  // rho 1) the slack sits on the bound 1, cs = -1, dslk = 0 and dlam = 1.
  for (bool nonlinear : {true, false}) {
    SCOPED_TRACE(nonlinear ? "nonlinear row" : "linear row");
    const std::vector<double> row = {1.0, 1.0};
    SubRun s(2, nonlinear ? 0 : 1, nonlinear ? 1 : 0, nonlinear ? std::vector<double>{} : row,
             nonlinear ? row : std::vector<double>{}, {0.0, 0.0}, {0.0}, {-10.0, -10.0, 1.0}, {10.0, 10.0, kInf},
             {0.0, 1.0});
    s.run();
    EXPECT_EQ(s.nqperr, 0);
    EXPECT_EQ(s.numinf, 0);
    EXPECT_EQ(s.feasqp, 1);
    EXPECT_NEAR(s.dx[0], 1.0, 1e-15);
    EXPECT_NEAR(s.dx[1], 0.0, 1e-15);
    EXPECT_NEAR(s.dxnorm, 1.0, 1e-15);
    EXPECT_NEAR(s.gdx, 0.0, 1e-15);
    EXPECT_NEAR(s.qpcurv, 1.0, 1e-15);
    EXPECT_NEAR(s.clamda[2], 1.0, 1e-15);
    EXPECT_EQ(s.clamda[0], 0.0);
    EXPECT_EQ(s.clamda[1], 0.0);
    EXPECT_EQ(s.istate[2], 1);
    EXPECT_EQ(s.nactiv, 1);
    EXPECT_EQ(s.linact, nonlinear ? 0 : 1);
    EXPECT_EQ(s.nlnact, nonlinear ? 1 : 0);
    EXPECT_NEAR(s.adx[0], 1.0, 1e-15);
    // res = R dq and gq = Q'H p: both p in this basis (Q = R = I after the
    // row's rotation is undone by the products below).
    const double *res = s.vec(kQpLocRes), *gq = s.vec(kQpLocGq);
    EXPECT_NEAR(res[0] * res[0] + res[1] * res[1], 1.0, 1e-15);
    EXPECT_NEAR(gq[0] * gq[0] + gq[1] * gq[1], 1.0, 1e-15);
    if (nonlinear) {
      EXPECT_EQ(s.slk[0], 1.0);
      EXPECT_EQ(s.cs[0], -1.0);
      EXPECT_NEAR(s.dslk[0], 0.0, 1e-15);
      EXPECT_NEAR(s.dlam[0], 1.0, 1e-15);
      EXPECT_EQ(s.cmul[0], 0.0);
    }
  }
}

TEST(SqpSubproblem, WorkingSetRowsReAddedLinearFirstThenByShiftedBound) {
  // n = 4; the linear equality x4 = 0 and three nonlinear equalities on
  // x1, x2, x3 with shifted bounds 0.5, 2, -0.5 start in the working set in
  // the order (nonlinear 1, linear, nonlinear 2, nonlinear 3).  The linear
  // row goes first; the nonlinear rows follow in non-increasing |bound|,
  // the two equal keys keeping their order.  Equalities stay in the QP's
  // working set, so the order survives the solve.
  SubRun s(4, 1, 3, {0.0, 0.0, 0.0, 1.0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0.0, 0.0, 0.0, 0.0},
           {0.5, -2.0, 0.5}, {-10, -10, -10, -10, 0.0, 1.0, 0.0, 0.0}, {10, 10, 10, 10, 0.0, 1.0, 0.0, 0.0},
           {1.0, 1.0, 1.0, 1.0});
  s.kactiv = {2, 1, 3, 4};
  for (int j = 4; j < 8; ++j) s.istate[j] = 3;
  s.nactiv = 4;
  s.nz = 0;
  s.run();
  EXPECT_EQ(s.nqperr, 0);
  EXPECT_EQ(s.nactiv, 4);
  const std::vector<int> order = {1, 3, 2, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.kactiv[k], order[k]) << k;
  EXPECT_EQ(s.linact, 1);
  EXPECT_EQ(s.nlnact, 3);
  const double expected[4] = {0.5, 2.0, -0.5, 0.0};
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(s.dx[j], expected[j], 1e-15) << j;
  // The step is fixed by the working set: g'dx = 2 with g = (1, 1, 1, 1),
  // dx'H dx = |dx|^2 = 4.5.
  EXPECT_NEAR(s.gdx, 2.0, 1e-15);
  EXPECT_NEAR(s.qpcurv, 4.5, 1e-14);
  // asize: the largest row norm of the working set.
  EXPECT_EQ(s.size.asize, 1.0);
}

TEST(SqpSubproblem, StartingStepMeetsTheWorkingSet) {
  // n = 3, Q = I; variable 3 fixed at its upper QP bound 0.5, and the row
  // x1 + 2 x2 + x3 at its lower bound 2.5 in the working set.  The row's
  // residual 2.5 - 0.5 = 2 is met along Y through T.
  const int n = 3;
  std::vector<int> istate = {0, 0, 2, 1}, kactiv = {1, 0, 0}, kx = {1, 2, 3};
  const double aqp[3] = {1.0, 2.0, 1.0};
  const double qpbl[4] = {-1.0, -1.0, -1.0, 2.5}, qpbu[4] = {1.0, 1.0, 0.5, 4.0};
  // With Z = first column... Q is built from the row over the free
  // variables (1, 2): Q = (Z Y) with Y = (1, 2)/sqrt(5), T = sqrt(5).
  const double s5 = std::sqrt(5.0);
  const double q[9] = {2.0 / s5, 1.0 / s5, 0.0, -1.0 / s5, 2.0 / s5, 0.0, 0.0, 0.0, 0.0};
  const double t[9] = {0.0, s5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const double r[9] = {2.0, 0.0, 0.0, 0.0, 1.0, 0.5, 0.0, 0.0, 1.0};
  const double cq[3] = {1.0, -1.0, 3.0};
  double res[3], res0[3], dx[3], adx[1], wrk[4], dxnorm = -1, gdx = -1;
  const int debug[6] = {};
  e04ucm(0, 1, 1, 2, 1, n, n, 4, n, n, n, n, istate.data(), kactiv.data(), kx.data(), &dxnorm, &gdx, aqp, adx,
         qpbl, qpbu, res, res0, dx, cq, r, t, q, wrk, debug);
  // dq = (0, 2/sqrt(5), 0.5): dx = Y dq2 + the fixed part = (2/5, 4/5, 0.5).
  EXPECT_NEAR(dx[0], 0.4, 1e-15);
  EXPECT_NEAR(dx[1], 0.8, 1e-15);
  EXPECT_EQ(dx[2], 0.5);
  EXPECT_NEAR(adx[0], 2.5, 1e-15);
  EXPECT_NEAR(dxnorm, std::sqrt(0.16 + 0.64 + 0.25), 1e-15);
  EXPECT_NEAR(gdx, -2.0 / s5 + 1.5, 1e-15);
  // res = -R dq: rows (2, 0, 0), (0, 1, 0.5), (0, 0, 1).
  EXPECT_NEAR(res[0], 0.0, 1e-15);
  EXPECT_NEAR(res[1], -(2.0 / s5 + 0.25), 1e-15);
  EXPECT_NEAR(res[2], -0.5, 1e-15);
  for (double v : res0) EXPECT_EQ(v, 0.0);
}

TEST(SqpSubproblem, QpInfeasibleInALinearRowIsRestartedOnce) {
  // x1 >= 1 and x2 >= -1 as bounds and x1 + x2 <= -5 as a linear row: no
  // feasible point.  Without nonlinear rows the step stays the starting
  // step of the empty working set (zero); with one, the whole step is then
  // recomputed along Z = I as the minimiser of g'p + |p|^2 / 2, p = -g.
  for (int ncnlin : {0, 1}) {
    SCOPED_TRACE(ncnlin);
    TempDir cwd;
    WorkingDirectory guard(cwd.path());
    std::vector<double> lower = {1.0, -1.0, -kInf}, upper = {10.0, 1.0, -5.0};
    if (ncnlin == 1) {
      lower.push_back(-1.0);
      upper.push_back(1.0);
    }
    SubRun s(2, 1, ncnlin, {1.0, 1.0}, ncnlin == 1 ? std::vector<double>{0.0, 1.0} : std::vector<double>{},
             {0.0, 0.0}, {0.0}, lower, upper, {1.0, 1.0});
    s.major_debug[0] = 1;
    s.major_debug[5] = 1;
    s.run();
    EXPECT_EQ(s.nqperr, 3);
    EXPECT_GT(s.numinf, 0);
    EXPECT_EQ(s.feasqp, ncnlin == 1 ? 0 : 1);
    EXPECT_EQ(occurrences(read_file("QelDebug_file"), "NQPERR"), 2);
    // After the second failure the working set stays empty.
    EXPECT_EQ(s.nactiv, 0);
    EXPECT_EQ(s.nfree, 2);
    EXPECT_EQ(s.unitq, 1);
    EXPECT_EQ(s.linact, 0);
    EXPECT_EQ(s.nlnact, 0);
    for (int v : s.istate) EXPECT_EQ(v, 0);
    const double step = ncnlin == 1 ? -1.0 : 0.0;
    for (double v : s.dx) EXPECT_NEAR(v, step, 1e-15);
    EXPECT_NEAR(s.gdx, 2.0 * step, 1e-15);
    EXPECT_NEAR(s.dxnorm, std::sqrt(2.0) * std::fabs(step), 1e-15);
    if (ncnlin == 1) {
      EXPECT_NEAR(s.qpcurv, 2.0, 1e-15);
      for (double v : s.clamda) EXPECT_EQ(v, 0.0);
      EXPECT_EQ(s.dlam[0], 0.0);
    }
  }
}

TEST(SqpSubproblem, QpInfeasibleOnlyInNonlinearRowsIsNotRestarted) {
  // x2 <= 1 as a bound, the nonlinear row c = 0 with J = (0, 1) and c >= 5:
  // only the nonlinear row is violated (made elastic by the QP).
  TempDir cwd;
  WorkingDirectory guard(cwd.path());
  SubRun s(2, 0, 1, {}, {0.0, 1.0}, {0.0, 0.0}, {0.0}, {-10.0, -10.0, 5.0}, {10.0, 1.0, kInf}, {1.0, 0.0});
  s.rho = {0.0};
  s.cmul = {2.0};
  s.major_debug[0] = 1;
  s.major_debug[5] = 1;
  s.run();
  EXPECT_GT(s.numinf, 0);
  EXPECT_EQ(s.feasqp, 0);
  EXPECT_EQ(occurrences(read_file("QelDebug_file"), "NQPERR"), 1);
  for (int j = 0; j < 2; ++j) EXPECT_GE(s.istate[j], 0);
  EXPECT_LT(s.istate[2], 0);
  for (double v : s.clamda) EXPECT_EQ(v, 0.0);
  // The violated row gets a unit penalty, the merit record its norm, and
  // neither its multiplier nor its slack moves.
  EXPECT_EQ(s.violn[0], 5.0);
  EXPECT_EQ(s.rho[0], 1.0);
  EXPECT_EQ(s.merit.rhonrm, 1.0);
  EXPECT_EQ(s.dlam[0], 0.0);
  EXPECT_EQ(s.dslk[0], 0.0);
  // The step keeps x2 at its bound 1 and, along the free x1, minimises
  // x1 + x1^2 / 2: x1 = -1.
  EXPECT_NEAR(s.dx[0], -1.0, 1e-14);
  EXPECT_NEAR(s.dx[1], 1.0, 1e-14);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
