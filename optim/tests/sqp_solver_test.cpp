// The SQP solver: Hock-Schittkowski problems against their published minima
// (with scipy's SLSQP as a second opinion), derivatives left to the solver,
// warm starts, the Hessian factor in the variables themselves, user stops,
// the argument and option checks, and the printed output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/qel_foundation.h"
#include "optim/internal.h"
#include "optim/tests/sqp_problems.h"
#include "optim/tests/sqp_solver_reference.h"
#include "optim/tests/temp_dir.h"

namespace qel {
namespace {

using optim_test::SqpSetup;
using optim_test::sqp_constraint;
using optim_test::sqp_objective;
using reference::SqpProblem;

const SqpProblem &problem(const char *name) {
  for (const auto &p : reference::kSqpProblems)
    if (std::strcmp(p.name, name) == 0) return p;
  return reference::kSqpProblems[0];
}

// One run of e04ucc on a problem, without printing unless asked.
struct UccRun {
  const SqpProblem &p;
  SqpSetup user;
  QelOptimiserOptions options;
  QelCallContext comm{};
  QelErrorRecord fail{};
  std::vector<double> bl, bu, x, g;
  double objf = -1.0;
  int n, nclin, ncnlin;

  explicit UccRun(const SqpProblem &prob) : p(prob), n(prob.n), nclin(prob.nclin), ncnlin(prob.ncnlin) {
    user.name = p.name;
    const int nctotl = n + nclin + ncnlin;
    bl.assign(p.lower, p.lower + nctotl);
    bu.assign(p.upper, p.upper + nctotl);
    x.assign(p.start, p.start + n);
    g.assign(n, 0.0);
    qel_optimiser_options_init(&options);
    options.print_level = Qel_NoPrint;
    options.list = 0;
    comm.user[0] = &user;
  }
  ~UccRun() {
    QelErrorRecord ignore{};
    e04xzc(&options, "", &ignore);
  }
  void run(bool with_options = true, bool with_comm = true) {
    e04ucc(n, nclin, ncnlin, p.a, 4, bl.data(), bu.data(), sqp_objective, ncnlin > 0 ? sqp_constraint : nullptr,
           x.data(), &objf, g.data(), with_options ? &options : nullptr, with_comm ? &comm : nullptr, &fail);
  }
  void expect_minimum(double xtol, double ftol) const {
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(x[j], p.xmin[j], xtol) << "x[" << j << "] published";
      EXPECT_NEAR(x[j], p.slsqp_x[j], xtol) << "x[" << j << "] SLSQP";
    }
    EXPECT_NEAR(objf, p.fmin, ftol * (1.0 + std::fabs(p.fmin))) << "published";
    EXPECT_NEAR(objf, p.slsqp_f, ftol * (1.0 + std::fabs(p.fmin))) << "SLSQP";
  }
};

// Published points are given to 7 or 8 digits (HS71); the others are exact.
double point_tolerance(const char *name) { return std::strcmp(name, "HS71") == 0 ? 2e-6 : 1e-6; }
double value_tolerance(const char *name) { return std::strcmp(name, "HS71") == 0 ? 1e-8 : 1e-9; }

TEST(SqpSolver, HockSchittkowskiProblemsReachTheirPublishedMinima) {
  for (const auto &p : reference::kSqpProblems) {
    SCOPED_TRACE(p.name);
    UccRun r(p);
    r.run();
    // The point test may end a run at the minimum before the iterates have
    // converged (a warning, the point being optimal).
    EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_NOT_CONVERGED) << r.fail.message;
    r.expect_minimum(point_tolerance(p.name), value_tolerance(p.name));
    // The returned gradient is the objective's at the final point.
    double f = 0.0, gg[4];
    optim_test::sqp_values(p.name, r.x.data(), &f, gg);
    EXPECT_NEAR(f, r.objf, 1e-12 * (1.0 + std::fabs(f)));
    for (int j = 0; j < p.n; ++j) EXPECT_NEAR(r.g[j], gg[j], 1e-10 * (1.0 + std::fabs(gg[j]))) << j;
    EXPECT_GT(r.options.iter, 0);
    EXPECT_GT(r.options.nf, 0);
    EXPECT_EQ(r.options.nf, r.comm.nf);
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(SqpSolver, NullOptionsAndNullContext) {
  // Defaults throughout; nothing is left allocated (the sanitizer's leak
  // check sees to that).  HS21 has no nonlinear constraints and a linear
  // row of stride 4 > n.
  TempDir dir;
  WorkingDirectory here(dir.path());
  UccRun r(problem("HS21"));
  testing::internal::CaptureStdout();
  optim_test::sqp_default_setup().name = "HS21";
  r.run(false, false);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_NOT_CONVERGED) << r.fail.message;
  r.expect_minimum(1e-6, 1e-9);
  EXPECT_NE(out.find("Parameters to e04ucc"), std::string::npos);
  EXPECT_NE(out.find("Final objective value =   -9.9960000e+01"), std::string::npos);
  EXPECT_GT(optim_test::sqp_default_setup().objective_calls, 0);
  EXPECT_EQ(r.user.objective_calls, 0);
}

}  // namespace
}  // namespace qel
