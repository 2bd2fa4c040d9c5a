// The active-set QP core on small problems: quadratic programs against
// their KKT solutions (scipy trust-constr, then the KKT system on its active
// set), feasibility problems against scipy's linprog, and the termination
// codes built by hand: unbounded, weak minimum, iteration limits, and the
// stall that follows a constraint refused by the factorisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"
#include "optim/tests/qp_active_set_reference.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::TempDir;

constexpr double kInf = 1e20;

// One QP or feasibility problem with its working set, work array and
// records, set up as the SQP driver hands them to the core: an empty
// working set, Q the identity, res = -R x for the start x.
struct QpRun {
  int n;
  int nclin;
  int nctotl;
  int nrank;
  std::vector<double> a, bl, bu, featol, x, r, ax, clamda, w;
  std::vector<int> istate, kactiv, kx;
  int loc[15]{};
  QelQpStrides strides{};
  QelOptimiserOptions opt{};
  QelCallContext comm{};
  QelIterationStatus st{};
  QelErrorRecord fail{};
  QelPrintRecord rec{};
  TempDir dir;
  std::string file;
  int qp_debug[6]{};
  int active_debug[6]{};
  QelWsSize size{1.0, 1.0, 1.0};
  int unitq = 1, inform = -99, iter = -1, nactiv = 0, nfree = 0, nz = 0, nzr = -1, numinf = -7, alloc_fail = -1;
  double ctx = 0, ssq = 0, suminf = 0, xnorm = 0;

  QpRun(int n_, int nclin_, const double *a_, const double *lower, const double *upper, const double *r_,
        const double *c, const double *x0, int nrank_)
      : n(n_), nclin(nclin_), nctotl(n_ + nclin_), nrank(nrank_) {
    a.assign(a_, a_ + static_cast<std::ptrdiff_t>(n) * nclin);
    if (a.empty()) a.assign(1, 0.0);
    bl.assign(lower, lower + nctotl);
    bu.assign(upper, upper + nctotl);
    featol.assign(nctotl, 1e-9);
    x.assign(x0, x0 + n);
    r.assign(static_cast<std::size_t>(n) * n, 0.0);
    if (r_ != nullptr) std::copy(r_, r_ + n * n, r.begin());
    ax.assign(std::max(nclin, 1), 0.0);
    clamda.assign(nctotl, -99.0);
    istate.assign(nctotl, 0);
    kactiv.assign(n, 0);
    kx.resize(n);
    for (int j = 0; j < n; ++j) kx[j] = j + 1;
    int liwork = 0, lwork = 0, np_loc[28];
    const int dims[3] = {n, n, n};
    EXPECT_TRUE(qel_sqp_workspace_layout(n, nclin, 0, nctotl, &liwork, &lwork, loc, np_loc, dims));
    w.assign(lwork, 0.0);
    strides = {n, 0, n};
    auto at = [&](int k) { return w.data() + (loc[k] - 1); };
    for (int i = 0; i < nclin; ++i) {
      double s = 0.0, v = 0.0;
      for (int j = 0; j < n; ++j) {
        s += a[i * n + j] * a[i * n + j];
        v += a[i * n + j] * x[j];
      }
      at(kQpLocAnorm)[i] = std::sqrt(s);
      size.asize = std::max(size.asize, std::sqrt(s));
      ax[i] = v;
    }
    for (int j = 0; j < nctotl; ++j) at(kQpLocWtinf)[j] = 1.0;
    if (c != nullptr) std::copy(c, c + n, at(kQpLocCq));
    // res = res0 - R x with res0 = 0.
    for (int i = 0; i < nrank; ++i) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += r[i * n + j] * x[j];
      at(kQpLocRes)[i] = -s;
    }
    double s = 0.0;
    for (double v : x) s += v * v;
    xnorm = std::sqrt(s);
    nfree = n;
    nz = n;
    qel_optimiser_options_init(&opt);
    opt.max_iter = 50;
    opt.minor_iter_limit = 50;
    opt.inf_bound = kInf;
    opt.inf_step = kInf;
    opt.print_level = Qel_NoPrint;
    file = dir.path() + "/qp.txt";
    EXPECT_TRUE(qel_prepare_print_record(&fail, "e04ucc", &rec, file.c_str(), "E04"));
  }

  double *vec(int k) { return w.data() + (loc[k] - 1); }

  void run(const char *prbtyp, int linear, int jinf = 0) {
    e04ncz(prbtyp, linear, &unitq, &inform, &iter, jinf, nclin, nctotl, &nactiv, &nfree, nrank, &nz, &nzr, n, n, n,
           istate.data(), kactiv.data(), kx.data(), &ctx, &ssq, 0.0, &suminf, &numinf, &xnorm, bl.data(),
           bu.data(), a.data(), clamda.data(), ax.data(), featol.data(), r.data(), x.data(), w.data(), &opt, &comm,
           &rec, &st, &fail, loc, &strides, qp_debug, &size, active_debug, &alloc_fail);
  }

  // The largest violation of a bound or row at x.
  double violation() const {
    double worst = 0.0;
    for (int j = 0; j < nctotl; ++j) {
      double v = x[j < n ? j : 0];
      if (j >= n) {
        v = 0.0;
        for (int k = 0; k < n; ++k) v += a[(j - n) * n + k] * x[k];
      }
      worst = std::max({worst, bl[j] - v, v - bu[j]});
    }
    return worst;
  }
};

constexpr double kR3[9] = {2.0, 0.5, -0.3, 0.0, 1.5, 0.4, 0.0, 0.0, 1.0};
constexpr double kC3[3] = {-3.0, -2.0, 1.5};
constexpr double kZero3[3] = {0.0, 0.0, 0.0};

TEST(QpActiveSet, QuadraticProgramsReachTheirKktSolutions) {
  for (const auto &ref : reference::kQpReferences) {
    SCOPED_TRACE(ref.name);
    QpRun q(3, ref.nclin, ref.a, ref.lower, ref.upper, ref.r, ref.c, kZero3, 3);
    q.run("QP subproblem", 1);
    EXPECT_EQ(q.inform, 0);
    EXPECT_EQ(q.numinf, 0);
    EXPECT_EQ(q.alloc_fail, 0);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(q.x[j], ref.x[j], 1e-13) << "x[" << j << "]";
    EXPECT_NEAR(q.ctx + q.ssq, ref.objective, 1e-13);
    for (int j = 0; j < q.nctotl; ++j) {
      EXPECT_NEAR(q.clamda[j], ref.lambda[j], 1e-12) << "lambda[" << j << "]";
      EXPECT_EQ(q.istate[j], ref.state[j]) << "istate[" << j << "]";
    }
    // The lists agree with the states: every general row in the working
    // set is in kactiv, every bound fixed beyond nfree.
    int rows = 0, bounds = 0;
    for (int j = 0; j < q.nctotl; ++j) {
      if (ref.state[j] > 0) (j < 3 ? bounds : rows) += 1;
    }
    EXPECT_EQ(q.nactiv, rows);
    EXPECT_EQ(q.nfree, 3 - bounds);
    EXPECT_EQ(q.nz, q.nfree - q.nactiv);
  }
}

TEST(QpActiveSet, FeasibleStartOfFeasibilityProblemEndsAtOnce) {
  const double a[3] = {1.0, 1.0, 1.0};
  const double lower[4] = {-1.0, -1.0, -1.0, -kInf};
  const double upper[4] = {1.0, 1.0, 1.0, 2.0};
  const double x0[3] = {0.25, -0.5, 0.75};
  QpRun q(3, 1, a, lower, upper, kR3, nullptr, x0, 0);
  q.run("FP", 0);
  EXPECT_EQ(q.inform, 0);
  EXPECT_EQ(q.iter, 0);
  EXPECT_EQ(q.numinf, 0);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(q.x[j], x0[j]);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(q.clamda[j], 0.0) << j;
}

TEST(QpActiveSet, FeasibilityProblemFindsAFeasiblePointWithZeroMultipliers) {
  const auto &ref = reference::kQpReferences[1];  // the equality row x1 + x2 + x3 = 0.5
  const double box_a[3] = {1.0, 1.0, 1.0};
  const double box_lower[4] = {0.0, 0.0, 0.0, 2.0};
  const double box_upper[4] = {1.0, 1.0, 1.0, kInf};
  struct Case {
    const double *a, *lower, *upper;
  } cases[] = {{ref.a, ref.lower, ref.upper}, {box_a, box_lower, box_upper}};
  for (const auto &c : cases) {
    QpRun q(3, 1, c.a, c.lower, c.upper, kR3, nullptr, kZero3, 0);
    q.run("FP", 0);
    EXPECT_EQ(q.inform, 0);
    EXPECT_EQ(q.numinf, 0);
    EXPECT_LE(q.violation(), 1e-9);
    EXPECT_GE(q.iter, 1);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(q.clamda[j], 0.0) << j;
  }
}

TEST(QpActiveSet, InfeasibleSetsEndWithTheLeastSumOfViolations) {
  for (const auto &ref : reference::kInfeasibleReferences) {
    SCOPED_TRACE(ref.name);
    QpRun q(3, ref.nclin, ref.a, ref.lower, ref.upper, kR3, nullptr, kZero3, 0);
    q.run("FP", 0);
    EXPECT_EQ(q.inform, 3);
    EXPECT_GT(q.numinf, 0);
    EXPECT_NEAR(q.suminf, ref.least_sum, 1e-13 * ref.least_sum);
  }
}

TEST(QpActiveSet, ZeroCurvatureDescentIsUnbounded) {
  // R of rank 2: the direction of its null space lowers c'x without end.
  const double lower[3] = {-kInf, -kInf, -kInf};
  const double upper[3] = {kInf, kInf, kInf};
  QpRun q(3, 0, nullptr, lower, upper, kR3, kC3, kZero3, 2);
  q.run("QP subproblem", 1);
  EXPECT_EQ(q.inform, 2);
}

TEST(QpActiveSet, FlatValleyIsAWeakMinimum) {
  // c = R2' (1, -1) with R2 the first two rows of R: c is orthogonal to the
  // null space of R2, so every point of a line minimises.
  const double c[3] = {2.0, 0.5 - 1.5, -0.3 - 0.4};
  const double lower[3] = {-10.0, -10.0, -10.0};
  const double upper[3] = {10.0, 10.0, 10.0};
  QpRun q(3, 0, nullptr, lower, upper, kR3, c, kZero3, 2);
  q.run("QP subproblem", 1);
  EXPECT_EQ(q.inform, 1);
  // The gradient c + R2'R2 x vanishes at the answer.
  double r2x[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) r2x[i] += kR3[i * 3 + j] * q.x[j];
  for (int j = 0; j < 3; ++j) {
    const double g = c[j] + kR3[j] * r2x[0] + kR3[3 + j] * r2x[1];
    EXPECT_NEAR(g, 0.0, 1e-14) << j;
  }
}

TEST(QpActiveSet, IterationLimits) {
  // Feasibility: the box row needs at least two moves from 0.
  const double a[3] = {1.0, 1.0, 1.0};
  const double lower[4] = {0.0, 0.0, 0.0, 2.0};
  const double upper[4] = {1.0, 1.0, 1.0, kInf};
  QpRun fp(3, 1, a, lower, upper, kR3, nullptr, kZero3, 0);
  fp.opt.max_iter = 1;
  fp.run("FP", 0);
  EXPECT_EQ(fp.inform, 4);
  EXPECT_EQ(fp.iter, 1);

  // A QP: minor_iter_limit bounds its feasibility phase only; once
  // feasible the limit becomes max_iter more iterations.
  const auto &ref = reference::kQpReferences[1];
  QpRun q1(3, 1, ref.a, ref.lower, ref.upper, ref.r, ref.c, kZero3, 3);
  q1.opt.minor_iter_limit = 1;
  q1.run("QP subproblem", 1);
  EXPECT_EQ(q1.inform, 0);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(q1.x[j], ref.x[j], 1e-13);
  EXPECT_GT(q1.iter, 1);

  QpRun q2(3, 1, ref.a, ref.lower, ref.upper, ref.r, ref.c, kZero3, 3);
  q2.opt.minor_iter_limit = 0;
  q2.run("QP subproblem", 1);
  EXPECT_EQ(q2.inform, 4);
  EXPECT_EQ(q2.iter, 0);
  EXPECT_GT(q2.numinf, 0);
}

TEST(QpActiveSet, RowRefusedByTheFactorisationLeavesTheWorkingSetAndStalls) {
  // The row's condition estimate asize/dtnew overflows, so the
  // factorisation refuses it: the counts and lists stay, the row's state
  // returns to 0 and the zero steps that follow end the QP with inform 5.
  const double a[3] = {1.0, 1.0, 1.0};
  const double lower[4] = {-kInf, -kInf, -kInf, -kInf};
  const double upper[4] = {kInf, kInf, kInf, 1.0};
  const double r[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  const double c[3] = {-1.0, -1.0, -1.0};
  const double x0[3] = {0.1, 0.0, 0.0};
  QpRun q(3, 1, a, lower, upper, r, c, x0, 3);
  q.size.asize = 1e308;
  q.opt.max_iter = 100;
  q.run("QP subproblem", 1);
  EXPECT_EQ(q.inform, 5);
  EXPECT_EQ(q.nactiv, 0);
  EXPECT_EQ(q.nfree, 3);
  EXPECT_EQ(q.nz, 3);
  EXPECT_EQ(q.unitq, 1);
  EXPECT_EQ(q.istate[3], 0);
  EXPECT_EQ(q.iter, 52);  // one step onto the row, then 51 zero steps
  EXPECT_NEAR(q.x[0] + q.x[1] + q.x[2], 1.0, 1e-15);
}

TEST(QpActiveSet, PhaseOneGradientCountsAndWeighsTheViolations) {
  // x = (-1, 0.5, 3) against the box [0, 1]^3 and the row x1 + x2 <= -2:
  // the first bound is violated below by 1 (weight 2), the third above by
  // 2 (weight 1), the row above by 1.5 (weight 0.5).
  const double a[3] = {1.0, 1.0, 0.0};
  const double bl[4] = {0.0, 0.0, 0.0, -kInf};
  const double bu[4] = {1.0, 1.0, 1.0, -2.0};
  const double featol[4] = {1e-9, 1e-9, 1e-9, 1e-9};
  const double x[3] = {-1.0, 0.5, 3.0};
  const double wtinf[4] = {2.0, 1.0, 1.0, 0.5};
  int istate[4] = {0, 0, -1, 0};
  int kx[3] = {1, 2, 3};
  double gq[3], wrk[3], res[3] = {0, 0, 0}, cq[3] = {0, 0, 0}, r[9] = {}, q[1] = {0.0};
  int singular = 7, unitgz = 7, nzr = 5, numinf = -1;
  double suminf = -1.0;
  qel_qp_set_gradient("QP", 1, &singular, &unitgz, 1, 3, 1, 3, 3, 3, 3, 0, 3, &nzr, istate, kx, kInf, -11111.0,
                      &numinf, &suminf, bl, bu, a, res, featol, gq, cq, r, x, wtinf, q, wrk);
  EXPECT_EQ(numinf, 3);
  EXPECT_EQ(suminf, 2.0 * 1.0 + 1.0 * 2.0 + 0.5 * 1.5);
  const int expected_state[4] = {-2, 0, -1, -1};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(istate[j], expected_state[j]) << j;
  // gq = -2 e1 + 1 e3 + 0.5 (1, 1, 0).
  EXPECT_EQ(gq[0], -1.5);
  EXPECT_EQ(gq[1], 0.5);
  EXPECT_EQ(gq[2], 1.0);
  EXPECT_EQ(singular, 0);
  EXPECT_EQ(unitgz, 1);
  EXPECT_EQ(nzr, 5);  // phase 1 leaves nZr alone

  // Phase 2 at a feasible x: gq = cq - R'res, nZr the rank of R's diagonal.
  const double xf[3] = {0.5, 0.25, 0.0};
  const double r2[9] = {2.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0};
  double res2[3] = {1.0, 2.0, 3.0};
  const double cq2[3] = {0.5, 0.5, 0.5};
  int istate2[4] = {0, 0, 0, 0};
  const double bu2[4] = {1.0, 1.0, 1.0, 2.0};
  qel_qp_set_gradient("QP", 1, &singular, &unitgz, 1, 3, 1, 3, 3, 3, 3, 3, 3, &nzr, istate2, kx, kInf, -11111.0,
                      &numinf, &suminf, bl, bu2, a, res2, featol, gq, cq2, r2, xf, wtinf, q, wrk);
  EXPECT_EQ(numinf, 0);
  EXPECT_EQ(unitgz, 0);
  EXPECT_EQ(nzr, 1);  // R(2,2) = 0 ends the rank count
  EXPECT_EQ(gq[0], 0.5 - 2.0);
  EXPECT_EQ(gq[1], 0.5 - 1.0);
  EXPECT_EQ(gq[2], 0.5 - 2.0 - 3.0);
}

// What a print function saw.
struct SeenCall {
  int it_prt, sol_prt, sqp_sol_prt, mult_prt;
  QelIterationStatus st;
  std::vector<double> lambda, ax;
  std::vector<int> state;
  std::string name;
};
thread_local std::vector<SeenCall> seen;

void record_call(const QelIterationStatus *st, QelCallContext *comm) {
  SeenCall c{comm->it_prt, comm->sol_prt, comm->sqp_sol_prt, comm->reserved1[0], *st, {}, {}, {}, {}};
  if (comm->sol_prt != 0) {
    const int nct = st->n + st->nclin + st->ncnlin;
    c.lambda.assign(st->lambda, st->lambda + nct);
    c.state.assign(st->state, st->state + nct);
    if (st->ax != nullptr) c.ax.assign(st->ax, st->ax + st->nclin);
    if (st->prob_name != nullptr) c.name = st->prob_name;
  }
  seen.push_back(c);
}

TEST(QpActiveSet, PrintFunctionReceivesIterationsMultipliersAndTheResult) {
  const auto &ref = reference::kQpReferences[2];  // two inequality rows
  seen.clear();
  QpRun q(3, ref.nclin, ref.a, ref.lower, ref.upper, ref.r, ref.c, kZero3, 3);
  q.opt.print_fun = record_call;
  q.opt.print_level = Qel_Soln_Iter;
  q.run("QP subproblem", 1);
  ASSERT_EQ(q.inform, 0);
  ASSERT_GE(seen.size(), 3u);
  int iterations = 0, multipliers = 0;
  for (std::size_t k = 0; k + 1 < seen.size(); ++k) {
    const SeenCall &c = seen[k];
    EXPECT_EQ(c.sol_prt, 0);
    if (c.mult_prt != 0) {
      ++multipliers;
      EXPECT_EQ(c.it_prt, 0);
    } else {
      ++iterations;
      EXPECT_EQ(c.it_prt, 1);
      EXPECT_EQ(c.st.n, 3);
      EXPECT_NE(c.st.ax, nullptr);
    }
  }
  EXPECT_GE(iterations, 1);
  EXPECT_GE(multipliers, 1);
  const SeenCall &last = seen.back();
  EXPECT_EQ(last.sol_prt, 1);
  EXPECT_EQ(last.sqp_sol_prt, 0);
  EXPECT_EQ(last.it_prt, 0);
  EXPECT_EQ(last.name, "QP subproblem");
  EXPECT_EQ(last.st.end_state, Qel_Optimal);
  EXPECT_EQ(last.st.feasible, 1);
  EXPECT_EQ(last.st.iter, q.iter);
  EXPECT_EQ(last.st.nclin, 2);
  EXPECT_EQ(last.st.ncnlin, 0);
  EXPECT_NEAR(last.st.f, ref.objective, 1e-13);
  EXPECT_EQ(last.st.bl, q.bl.data());
  EXPECT_EQ(last.st.bu, q.bu.data());
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(last.lambda[j], ref.lambda[j], 1e-12) << j;
    EXPECT_EQ(last.state[j], ref.state[j]) << j;
  }
  ASSERT_EQ(last.ax.size(), 2u);
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(last.ax[i], ref.a[3 * i] * ref.x[0] + ref.a[3 * i + 1] * ref.x[1] + ref.a[3 * i + 2] * ref.x[2],
                1e-13);
  EXPECT_EQ(q.comm.sol_prt, 0);
  EXPECT_EQ(q.comm.reserved1[0], 0);

  // The end states of a feasibility problem, and no final call at Qel_Iter.
  struct Case {
    const reference::InfeasibleReference *infeasible;
    Qel_PrintLevel level;
    int calls_final;
    int end_state;
  } cases[] = {{nullptr, Qel_Soln, 1, Qel_Feasible},
               {&reference::kInfeasibleReferences[0], Qel_Soln, 1, Qel_Infeasible},
               {nullptr, Qel_Iter, 0, 0}};
  const double box_a[3] = {1.0, 1.0, 1.0};
  const double box_lower[4] = {0.0, 0.0, 0.0, 2.0};
  const double box_upper[4] = {1.0, 1.0, 1.0, kInf};
  for (const auto &c : cases) {
    seen.clear();
    const double *a = c.infeasible ? c.infeasible->a : box_a;
    const double *lo = c.infeasible ? c.infeasible->lower : box_lower;
    const double *up = c.infeasible ? c.infeasible->upper : box_upper;
    QpRun fp(3, c.infeasible ? c.infeasible->nclin : 1, a, lo, up, kR3, nullptr, kZero3, 0);
    fp.opt.print_fun = record_call;
    fp.opt.print_level = c.level;
    fp.run("FP", 0);
    const bool final_seen = !seen.empty() && seen.back().sol_prt == 1;
    EXPECT_EQ(final_seen, c.calls_final == 1);
    if (final_seen) {
      EXPECT_EQ(seen.back().st.end_state, c.end_state);
      EXPECT_EQ(seen.back().st.feasible, c.infeasible ? 0 : 1);
      EXPECT_EQ(seen.back().name, "FP");
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
