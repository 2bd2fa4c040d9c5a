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
#include "optim/tests/working_directory.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using optim_test::sqp_constraint;
using optim_test::sqp_objective;
using optim_test::SqpSetup;
using qel::testing::check_failures;
using qel::testing::TempDir;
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
  int n, nclin, ncnlin, tda = 4;

  explicit UccRun(const SqpProblem &prob) : p(prob), n(prob.n), nclin(prob.nclin), ncnlin(prob.ncnlin) {
    user.name = p.name;
    const int nctotl = n + nclin + ncnlin;
    bl.assign(p.lower, p.lower + nctotl);
    bu.assign(p.upper, p.upper + nctotl);
    x.assign(p.start, p.start + n);
    g.assign(n, 0.0);
    qel_optimiser_options_init(&options);
    options.print_level = Qel_NoPrint;
    options.print_deriv = Qel_D_NoPrint;
    options.list = 0;
    comm.user[0] = &user;
  }
  ~UccRun() {
    QelErrorRecord ignore{};
    e04xzc(&options, "", &ignore);
  }
  void run(bool with_options = true, bool with_comm = true) {
    e04ucc(n, nclin, ncnlin, p.a, tda, bl.data(), bu.data(), sqp_objective, ncnlin > 0 ? sqp_constraint : nullptr,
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

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

TEST(SqpSolver, NullOptionsAndNullContext) {
  // Defaults throughout; nothing is left allocated (the sanitizer's leak
  // check sees to that).  HS21 has no nonlinear constraints and a linear
  // row of stride 4 > n.
  TempDir dir;
  WorkingDirectory here(dir.path());
  UccRun r(problem("HS21"));
  qel::testing::Capture captured(STDOUT_FILENO);
  optim_test::sqp_default_setup().name = "HS21";
  r.run(false, false);
  const std::string out = captured.text();
  EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_NOT_CONVERGED) << r.fail.message;
  r.expect_minimum(1e-6, 1e-9);
  EXPECT_NE(out.find("Parameters to e04ucc"), std::string::npos);
  EXPECT_NE(out.find("Final objective value =   -9.9960000e+01"), std::string::npos);
  EXPECT_GT(optim_test::sqp_default_setup().objective_calls, 0);
  EXPECT_EQ(r.user.objective_calls, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

TEST(SqpSolver, ArgumentAndOptionChecksInTheirOrder) {
  // Each row breaks one argument or option of a valid run; the first
  // violation is reported with the table text filled in, and nothing of x,
  // objf, g or the option record is touched.
  auto call = [](UccRun &r) {
    r.comm.user[0] = &r.user;  // this copy's own count of calls
    const std::vector<double> x0 = r.x;
    r.run();
    EXPECT_EQ(r.x, x0);
    EXPECT_EQ(r.objf, -1.0);
    EXPECT_EQ(r.comm.nf, 0);
    EXPECT_EQ(r.user.objective_calls, 0);
    return r.fail;
  };
  // Four variables and three linear constraints.
  check_failures(
      UccRun(problem("HS76")), call,
      {
          {[](UccRun &r) { r.tda = 3; },
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tda =  3 while n =  4.\n  These parameters must satisfy tda >= n."}},
          // The bounds of the variables and of the linear constraints.
          {[](UccRun &r) {
             r.bl[1] = 60.0;
             r.bu[1] = 50.0;
           },
           {QE_BOUND,
            "QE_BOUND:\n  The lower bound for variable 2 (array element bl[1])\n  is greater than the upper bound."}},
          {[](UccRun &r) { r.bl[0] = r.bu[0] = 1e20; },
           {QE_BOUND_EQ,
            "QE_BOUND_EQ:\n  The equal bounds for variable 1 (array elements bl[0] and bu[0])\n  are infinite."}},
          {[](UccRun &r) { r.bl[5] = 4.5; },
           {QE_BOUND_LCON,
            "QE_BOUND_LCON:\n  The lower bound for linear constraint 2 (array element bl[5])\n  is greater than the "
            "upper bound."}},
          {[](UccRun &r) { r.bl[6] = r.bu[6] = -2e20; },
           {QE_BOUND_EQ_LCON,
            "QE_BOUND_EQ_LCON:\n  The equal bounds for linear constraint 3 (array elements bl[6] and bu[6])\n  are "
            "infinite."}},
      });
  // Four variables and two nonlinear constraints.
  check_failures(
      UccRun(problem("HS71")), call,
      {
          {[](UccRun &r) { r.n = 0; },
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {[](UccRun &r) { r.nclin = -1; },
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nclin must not be less than 0: nclin = -1."}},
          {[](UccRun &r) { r.ncnlin = -2; },
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ncnlin must not be less than 0: ncnlin = -2."}},
          {[](UccRun &r) { r.options.marker2 = 0; },
           {QE_OPT_NOT_INIT, "QE_OPT_NOT_INIT:\n  Options structure not initialized."}},
          {[](UccRun &r) { r.options.start = Qel_Hot; },
           {QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter options.start had an illegal value."}},
          {[](UccRun &r) { r.options.print_level = Qel_Soln_Iter_Diag; },
           {QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter options.print_level had an illegal value."}},
          {[](UccRun &r) { r.options.minor_print_level = Qel_Soln_Root; },
           {QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter options.minor_print_level had an illegal value."}},
          {[](UccRun &r) { r.options.verify_grad = 1146; },
           {QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter options.verify_grad had an illegal value."}},
          {[](UccRun &r) {
             r.options.verify_grad = Qel_CheckObj;
             r.options.obj_check_start = 0;
           },
           {QE_INT_OPT_ARG_LT,
            "QE_INT_OPT_ARG_LT:\n  On entry, options.obj_check_start = 0.\n  Constraint: options.obj_check_start must "
            "not be less than 1."}},
          {[](UccRun &r) {
             r.options.verify_grad = Qel_XCheckObjCon;
             r.options.obj_check_start = 5;
           },
           {QE_INT_OPT_ARG_GT,
            "QE_INT_OPT_ARG_GT:\n  On entry, options.obj_check_start = 5.\n  Constraint: options.obj_check_start must "
            "not be greater than n."}},
          {[](UccRun &r) {
             r.options.verify_grad = Qel_CheckObjCon;
             r.options.obj_check_stop = 5;
           },
           {QE_INT_OPT_ARG_GT,
            "QE_INT_OPT_ARG_GT:\n  On entry, options.obj_check_stop = 5.\n  Constraint: options.obj_check_stop must "
            "not be greater than n."}},
          {[](UccRun &r) {
             r.options.verify_grad = Qel_CheckCon;
             r.options.con_check_start = 3;
             r.options.con_check_stop = 2;
           },
           {QE_2_INT_OPT_ARG_CONS,
            "QE_2_INT_OPT_ARG_CONS:\n  On entry, options.con_check_start = 3 while options.con_check_stop = 2.\n  "
            "Constraint: options.con_check_start <= options.con_check_stop."}},
          {[](UccRun &r) {
             r.options.verify_grad = Qel_CheckObj;  // the constraint ranges are not checked
             r.options.con_check_start = 3;
             r.options.con_check_stop = 2;
             r.options.print_deriv = Qel_D_Print;
           },
           {QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter options.print_deriv had an illegal value."}},
          {[](UccRun &r) { r.options.max_iter = -1; },
           {QE_INVALID_INT_RANGE_1,
            "QE_INVALID_INT_RANGE_1:\n  Value -1 given to options.max_iter is not valid.\n  Correct range is "
            "max_iter >=  0."}},
          {[](UccRun &r) { r.options.minor_max_iter = -3; },
           {QE_INVALID_INT_RANGE_1,
            "QE_INVALID_INT_RANGE_1:\n  Value -3 given to options.minor_max_iter is not valid.\n  Correct range is "
            "minor_max_iter >=  0."}},
          {[](UccRun &r) { r.options.inf_bound = 0.0; },
           {QE_INVALID_REAL_RANGE_F,
            "QE_INVALID_REAL_RANGE_F:\n  Value 0 given to options.inf_bound is not valid.\n  Correct range is "
            "inf_bound > 0."}},
          {[](UccRun &r) { r.options.inf_step = std::nan(""); },
           {QE_INVALID_REAL_RANGE_F,
            "QE_INVALID_REAL_RANGE_F:\n  Value nan given to options.inf_step is not valid.\n  Correct range is "
            "inf_step > 0."}},
          {[](UccRun &r) { r.options.step_limit = -2.0; },
           {QE_INVALID_REAL_RANGE_F,
            "QE_INVALID_REAL_RANGE_F:\n  Value -2 given to options.step_limit is not valid.\n  Correct range is "
            "step_limit > 0."}},
          {[](UccRun &r) { r.options.crash_tol = 1.5; },
           {QE_INVALID_REAL_RANGE_FF,
            "QE_INVALID_REAL_RANGE_FF:\n  Value 1.5 given to options.crash_tol is not valid.\n  Correct range is 0 "
            "<= crash_tol <= 1."}},
          {[](UccRun &r) { r.options.linesearch_tol = 1.0; },
           {QE_INVALID_REAL_RANGE_FF,
            "QE_INVALID_REAL_RANGE_FF:\n  Value 1 given to options.linesearch_tol is not valid.\n  Correct range is 0 "
            "<= linesearch_tol < 1."}},
          {[](UccRun &r) { r.options.f_prec = 1e-17; },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value 1e-17 given to options.f_prec is not valid.\n  Correct range is "
            "1.11022e-16 <= f_prec < 1."}},
          // A NaN tolerance fails its range check too.
          {[](UccRun &r) { r.options.f_prec = std::nan(""); },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value nan given to options.f_prec is not valid.\n  Correct range is "
            "1.11022e-16 <= f_prec < 1."}},
          {[](UccRun &r) { r.options.optim_tol = std::nan(""); },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value nan given to options.optim_tol is not valid.\n  Correct range is "
            "4.3739e-15 <= optim_tol < 1."}},
          {[](UccRun &r) { r.options.lin_feas_tol = 1.0; },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value 1 given to options.lin_feas_tol is not valid.\n  Correct range is "
            "1.11022e-16 <= lin_feas_tol < 1."}},
          {[](UccRun &r) { r.options.nonlin_feas_tol = 0.0; },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value 0 given to options.nonlin_feas_tol is not valid.\n  Correct range is "
            "1.11022e-16 <= nonlin_feas_tol < 1."}},
          // optim_tol is checked against the caller's f_prec when it is set.
          {[](UccRun &r) {
             r.options.f_prec = 1e-6;
             r.options.optim_tol = 1e-7;
           },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value 1e-07 given to options.optim_tol is not valid.\n  Correct range is "
            "1e-06 <= optim_tol < 1."}},
          {[](UccRun &r) { r.options.c_diff_int = 2.0; },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value 2 given to options.c_diff_int is not valid.\n  Correct range is "
            "1.11022e-16 <= c_diff_int < 1."}},
          {[](UccRun &r) { r.options.f_diff_int = -1e-3; },
           {QE_INVALID_REAL_RANGE_EF,
            "QE_INVALID_REAL_RANGE_EF:\n  Value -0.001 given to options.f_diff_int is not valid.\n  Correct range is "
            "1.11022e-16 <= f_diff_int < 1."}},
          {[](UccRun &r) { std::strcpy(r.options.outfile, "stdin"); },
           {QE_NOT_APPEND_FILE, "QE_NOT_APPEND_FILE:\n  Cannot open file stdin for appending."}},
          // The bounds of the nonlinear constraints.
          {[](UccRun &r) { r.bl[5] = 41.0; },
           {QE_BOUND_NLCON,
            "QE_BOUND_NLCON:\n  The lower bound for nonlinear constraint 2 (array element bl[5])\n  is greater than "
            "the upper bound."}},
          {[](UccRun &r) { r.bl[4] = r.bu[4] = 1e21; },
           {QE_BOUND_EQ_NLCON,
            "QE_BOUND_EQ_NLCON:\n  The equal bounds for nonlinear constraint 1 (array elements bl[4] and bu[4])\n  "
            "are infinite."}},
          // A smaller infinity makes 1e19 infinite too.
          {[](UccRun &r) {
             r.options.inf_bound = 1e18;
             r.bl[2] = r.bu[2] = 1e19;
           },
           {QE_BOUND_EQ,
            "QE_BOUND_EQ:\n  The equal bounds for variable 3 (array elements bl[2] and bu[2])\n  are infinite."}},
      });
}

TEST(SqpSolver, EqualBoundsBelowInfinityAreTaken) {
  // bl = bu = 1e19 is finite under the default infinity 1e20.
  UccRun r(problem("HS21"));
  r.bl[1] = r.bu[1] = 1e19;
  r.run();
  EXPECT_NE(r.fail.code, QE_BOUND_EQ) << r.fail.message;
  EXPECT_EQ(r.x[1], 1e19);
}

TEST(SqpSolver, WarmStartStatesAreChecked) {
  UccRun r(problem("HS71"));
  r.run();
  ASSERT_EQ(r.fail.code, 0) << r.fail.message;
  r.options.start = Qel_Warm;
  r.options.state[2] = 5;
  r.run();
  EXPECT_EQ(r.fail.code, QE_STATE_VAL);
  EXPECT_STREQ(r.fail.message, "QE_STATE_VAL:\n  On entry with a warm start, state[2] is not valid:\n  state[2] = 5.");
}

TEST(SqpSolver, NullArraysAreRefused) {
  UccRun r(problem("HS71"));
  e04ucc(4, 0, 2, nullptr, 4, r.bl.data(), r.bu.data(), sqp_objective, nullptr, r.x.data(), &r.objf, r.g.data(),
         &r.options, &r.comm, &r.fail);
  EXPECT_EQ(r.fail.code, QE_BAD_PARAM);
  EXPECT_STREQ(r.fail.message, "QE_BAD_PARAM:\n  On entry, parameter confun had an illegal value.");
  e04ucc(4, 1, 2, nullptr, 4, r.bl.data(), r.bu.data(), sqp_objective, sqp_constraint, r.x.data(), &r.objf,
         r.g.data(), &r.options, &r.comm, &r.fail);
  EXPECT_STREQ(r.fail.message, "QE_BAD_PARAM:\n  On entry, parameter a had an illegal value.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

TEST(SqpSolver, UserStopsFromTheObjectiveAndTheConstraints) {
  struct Case {
    int stop_objective, stop_constraint, flag;
  } cases[] = {{3, -1, -3}, {1, -1, -3}, {-1, 4, -5}, {-1, 1, -5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stop_objective << " " << c.stop_constraint);
    UccRun r(problem("HS71"));
    r.user.stop_at_objective = c.stop_objective;
    r.user.stop_at_constraint = c.stop_constraint;
    r.run();
    EXPECT_EQ(r.fail.code, QE_USER_STOP);
    EXPECT_EQ(r.fail.errnum, c.flag);
    EXPECT_EQ(r.comm.flag, c.flag);
    EXPECT_STREQ(r.fail.message, c.flag == -3 ? "QE_USER_STOP:\n  User requested termination, user flag value = -3."
                                              : "QE_USER_STOP:\n  User requested termination, user flag value = -5.");
  }
}

TEST(SqpSolver, IterationLimitZeroReportsAfterTheFirstQp) {
  UccRun r(problem("HS71"));
  r.options.max_iter = 0;
  r.run();
  EXPECT_EQ(r.fail.code, QW_TOO_MANY_ITER);
  EXPECT_STREQ(r.fail.message, "QW_TOO_MANY_ITER:\n  The maximum number of iterations, 0, have been performed.");
  EXPECT_EQ(r.options.iter, 0);
  // The start (1, 5, 5, 1) satisfies the bounds; the run stays there.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(r.x[j], r.p.start[j]);
  EXPECT_EQ(r.objf, 16.0);
}

// The largest int as either iteration limit: the limits' successors (where
// a trace that never starts is placed) are formed without overflow, and
// the run prints and ends as with any other limit it does not reach.
TEST(SqpSolver, LargestIterationLimitsRunAsAnyOther) {
  TempDir dir;
  const std::string file = dir.path() + "/run.txt";
  UccRun r(problem("HS71"));
  r.options.max_iter = INT_MAX;
  r.options.minor_max_iter = INT_MAX;
  r.options.print_level = Qel_Iter;
  std::strcpy(r.options.outfile, file.c_str());
  r.run();
  EXPECT_EQ(r.fail.code, 0) << r.fail.message;
  r.expect_minimum(point_tolerance("HS71"), value_tolerance("HS71"));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" Maj  Mnr"), std::string::npos) << text.str();
}

TEST(SqpSolver, StartAtTheSolutionEndsByThePointTest) {
  // No step has been taken, so the iterates cannot have converged: the
  // negligible first QP step ends the run with the warning.
  for (const char *name : {"HS35", "HS76"}) {
    SCOPED_TRACE(name);
    UccRun r(problem(name));
    r.x.assign(r.p.xmin, r.p.xmin + r.n);
    r.run();
    EXPECT_EQ(r.fail.code, QW_NOT_CONVERGED) << r.fail.message;
    EXPECT_EQ(r.options.iter, 0);
    for (int j = 0; j < r.n; ++j) EXPECT_NEAR(r.x[j], r.p.xmin[j], 1e-14) << j;
    EXPECT_NEAR(r.objf, r.p.fmin, 1e-14);
  }
}

TEST(SqpSolver, WarmStartFromThePreviousStatesAndHessian) {
  UccRun r(problem("HS71"));
  r.run();
  ASSERT_EQ(r.fail.code, 0) << r.fail.message;
  const int cold_iterations = r.options.iter;
  const int *state = r.options.state;
  const double *h = r.options.h;
  const std::vector<int> final_state(state, state + 6);
  // The same problem again from the point reached, with the working set,
  // the multipliers and the Hessian factor of the first run.
  r.options.start = Qel_Warm;
  r.run();
  EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_NOT_CONVERGED) << r.fail.message;
  r.expect_minimum(point_tolerance("HS71"), value_tolerance("HS71"));
  EXPECT_LT(r.options.iter, cold_iterations);
  // The library's arrays were kept, not made afresh.
  EXPECT_EQ(r.options.state, state);
  EXPECT_EQ(r.options.h, h);
  EXPECT_EQ(std::vector<int>(r.options.state, r.options.state + 6), final_state);
  // A cold start after it releases and remakes them.
  r.options.start = Qel_Cold;
  r.x.assign(r.p.start, r.p.start + 4);
  r.run();
  EXPECT_EQ(r.fail.code, 0) << r.fail.message;
  EXPECT_EQ(r.options.iter, cold_iterations);
  EXPECT_EQ(r.options.h, r.options.h_copy);
}

// Eigenvalues of a symmetric 2 by 2 matrix (a b; b d), the smaller first.
std::pair<double, double> eigen2(double a, double b, double d) {
  const double m = 0.5 * (a + d), r = std::hypot(0.5 * (a - d), b);
  return {m - r, m + r};
}

TEST(SqpSolver, HessianInTheVariablesThemselves) {
  // HS76 ends with x3 on its bound and the first linear row at its upper
  // bound: the null space of those two is spanned by the orthonormal
  // (1, 0, 0, -1)/sqrt(2) and (1, -1, 0, 1)/sqrt(3).  With hessian FALSE
  // the leading 2 by 2 block of R'R is the reduced Hessian in some basis of
  // that space; with hessian TRUE, R'R is the Hessian H in x, whose
  // projection N'HN must have the same eigenvalues, and the whole matrix
  // the same trace as the first run's R'R.
  auto gram = [](const double *r, int n) {
    std::vector<double> g(n * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k <= std::min(i, j); ++k) g[i * n + j] += r[k * n + i] * r[k * n + j];
    return g;
  };
  UccRun plain(problem("HS76"));
  plain.run();
  ASSERT_EQ(plain.fail.code, 0) << plain.fail.message;
  UccRun full(problem("HS76"));
  full.options.hessian = 1;
  full.run();
  ASSERT_EQ(full.fail.code, 0) << full.fail.message;
  ASSERT_EQ(full.options.iter, plain.options.iter);
  const std::vector<double> hq = gram(plain.options.h, 4);
  const std::vector<double> hx = gram(full.options.h, 4);
  const double s2 = 1.0 / std::sqrt(2.0), s3 = 1.0 / std::sqrt(3.0);
  const double n1[4] = {s2, 0.0, 0.0, -s2}, n2[4] = {s3, -s3, 0.0, s3};
  auto quad = [&](const double *u, const double *v) {
    double t = 0.0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) t += u[i] * hx[i * 4 + j] * v[j];
    return t;
  };
  const auto reduced_x = eigen2(quad(n1, n1), quad(n1, n2), quad(n2, n2));
  const auto reduced_q = eigen2(hq[0], hq[1], hq[5]);
  EXPECT_NEAR(reduced_x.first, reduced_q.first, 1e-12 * reduced_q.second);
  EXPECT_NEAR(reduced_x.second, reduced_q.second, 1e-12 * reduced_q.second);
  double trace_x = 0.0, trace_q = 0.0;
  for (int i = 0; i < 4; ++i) {
    trace_x += hx[i * 5];
    trace_q += hq[i * 5];
  }
  EXPECT_NEAR(trace_x, trace_q, 1e-12 * trace_q);
  // The reduced Hessian of HS76 is constant: N'(d2f)N with the exact
  // second derivatives, which a quasi-Newton approximation need not meet;
  // its eigenvalues must at least be positive.
  EXPECT_GT(reduced_x.first, 0.0);
}

TEST(SqpSolver, DerivativesLeftToTheSolver) {
  // Gradient and Jacobian unset: forward, then central differences; the
  // minimum is reached to the accuracy of the differences.
  struct Case {
    const char *name;
    bool gradient, jacobian;
  } cases[] = {{"HS71", true, false}, {"HS71", false, true}, {"HS43", true, true}, {"HS76", true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " gradient " << c.gradient << " jacobian " << c.jacobian);
    UccRun r(problem(c.name));
    r.user.omit_gradient = c.gradient;
    r.user.omit_jacobian = c.jacobian;
    r.options.obj_deriv = c.gradient ? 0 : 1;
    r.options.con_deriv = c.jacobian ? 0 : 1;
    r.run();
    EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_NOT_CONVERGED || r.fail.code == QW_KT_CONDITIONS)
        << r.fail.message;
    r.expect_minimum(1e-5, 1e-8);
  }
}

TEST(SqpSolver, WrongGradientFoundByTheCheck) {
  // The first element, 12 at the start (1, 5, 5, 1), given as -12: a
  // relative error of 24/13, beyond the check's bound 0.9.
  UccRun r(problem("HS71"));
  r.user.wrong_gradient = 0;
  r.options.verify_grad = Qel_CheckObj;
  r.run();
  EXPECT_EQ(r.fail.code, QE_DERIV_ERRORS);
  EXPECT_STREQ(r.fail.message,
               "QE_DERIV_ERRORS:\n  Large errors were found in the derivatives of the objective function\n  and/or "
               "the nonlinear constraints.");
  EXPECT_EQ(r.options.iter, 0);
}

TEST(SqpSolver, SizesBeyondTheAllocatorAreRefused) {
  // n = 50000: the n by n Hessian factor has 2.5e9 elements, more than a
  // 32-bit size can hold; the size is formed in 64 bits and refused.
  const int n = 50000;
  std::vector<double> bl(n, -1.0), bu(n, 1.0), x(n, 0.0), g(n, 0.0);
  optim_test::sqp_default_setup().name = "HS21";
  double objf = 0.0;
  QelErrorRecord fail{};
  e04ucc(n, 0, 0, nullptr, n, bl.data(), bu.data(), sqp_objective, nullptr, x.data(), &objf, g.data(), nullptr,
         nullptr, &fail);
  EXPECT_EQ(fail.code, QE_ALLOC_FAIL);
  EXPECT_STREQ(fail.message, "QE_ALLOC_FAIL:\n  Memory allocation failed.");
}

TEST(SqpSolver, PrintedOptionListIterationsAndFinalTable) {
  // HS76 with the default printing, to a file.  The option list follows
  // from the defaults; the final table from the minimum (3/11, 23/11, 0,
  // 6/11), its constraint values (5, 26/11, 23/11) and multipliers (19/11
  // for x3 >= 0, -5/11 for the first row's upper bound).  The residual of
  // the first row is rounding noise and is not compared.
  TempDir dir;
  const std::string file = dir.path() + "/hs76.txt";
  UccRun r(problem("HS76"));
  r.options.list = 1;
  r.options.print_level = Qel_Soln_Iter;
  std::strcpy(r.options.outfile, file.c_str());
  r.run();
  ASSERT_EQ(r.fail.code, 0) << r.fail.message;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string out = text.str();
  const std::string options_list =
      "\nParameters to e04ucc\n--------------------\n\n"
      "Number of variables...........   4\n\n"
      "Linear constraints............   3    Nonlinear constraints.........   0\n"
      "start...................  Qel_Cold\n"
      "step_limit..............  2.00e+00    machine precision.......  1.11e-16\n"
      "lin_feas_tol............  1.05e-08    nonlin_feas_tol.........  1.05e-08\n"
      "optim_tol...............  3.26e-12    linesearch_tol..........  9.00e-01\n"
      "crash_tol...............  1.00e-02    f_prec..................  4.37e-15\n"
      "inf_bound...............  1.00e+20    inf_step................  1.00e+20\n"
      "max_iter................        50    minor_max_iter..........        50\n"
      "hessian..................    FALSE\n"
      "f_diff_int.............. Automatic    c_diff_int.............. Automatic\n"
      "obj_deriv...............      TRUE    con_deriv...............      TRUE\n"
      "verify_grad....... Qel_SimpleCheck    print_deriv......... Qel_D_NoPrint\n"
      "print_level......... Qel_Soln_Iter    minor_print_level..... Qel_NoPrint\n"
      "outfile................. " + file + "\n";
  EXPECT_EQ(out.rfind(options_list, 0), 0u) << out;
  const char *expected_lines[] = {
      "\n  Maj  Mnr    Step      Objective Norm Gz Cond Hz\n    0    7  0.0e+00   -1.250000e+00",
      "\n\nVarbl State     Value      Lower Bound   Upper Bound    Lagr Mult    Residual\n"
      "V   1   FR   2.72727e-01   0.00000e+00      None       0.0000e+00   2.7273e-01\n"
      "V   2   FR   2.09091e+00   0.00000e+00      None       0.0000e+00   2.0909e+00\n"
      "V   3   LL   0.00000e+00   0.00000e+00      None       1.7273e+00   0.0000e+00\n"
      "V   4   FR   5.45455e-01   0.00000e+00      None       0.0000e+00   5.4545e-01\n"
      "\n\nL Con State     Value      Lower Bound   Upper Bound    Lagr Mult    Residual\n"
      "L   1   UL   5.00000e+00      None       5.00000e+00  -4.5455e-01",
      "\nL   2   FR   2.36364e+00      None       4.00000e+00   0.0000e+00   1.6364e+00\n"
      "L   3   FR   2.09091e+00   1.50000e+00      None       0.0000e+00   5.9091e-01\n"
      "\nOptimal solution found.\n"
      "\nFinal objective value =   -4.6818182e+00\n",
  };
  for (const char *line : expected_lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
  // The iteration lines: one per major iteration, numbered from 0.
  const std::string exit_line =
      "Exit from NP problem after " + std::to_string(r.options.iter) + " major iterations, ";
  EXPECT_NE(out.find(exit_line), std::string::npos) << out;
  for (int k = 0; k <= r.options.iter; ++k) {
    char start[16];
    std::snprintf(start, sizeof start, "\n %4d ", k);
    EXPECT_NE(out.find(start), std::string::npos) << k;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// What a print function saw.
struct PrintLog {
  int iterations = 0, finals = 0, checks = 0, first_lines = 0;
  bool r_diag_in_print_work = true;
  double final_f = 0.0;
};
thread_local PrintLog *print_log = nullptr;

void log_print(const QelIterationStatus *st, QelCallContext *comm) {
  if (comm->maj_prt == 1) {
    ++print_log->iterations;
    print_log->first_lines += st->first_line;
    print_log->r_diag_in_print_work = print_log->r_diag_in_print_work && st->r_diag == comm->print_work;
  }
  if (comm->sqp_sol_prt == 1) {
    ++print_log->finals;
    print_log->final_f = st->f;
  }
  if (comm->deriv_prt == 1) ++print_log->checks;
}

TEST(SqpSolver, PrintFunctionReceivesTheReports) {
  // Each major iteration, the derivative check and the result go to the
  // print function instead of the output; the diagonal of R travels in the
  // vector the solver reserved for it.
  TempDir dir;
  const std::string file = dir.path() + "/unused.txt";
  PrintLog log;
  print_log = &log;
  UccRun r(problem("HS71"));
  r.options.print_fun = log_print;
  r.options.print_level = Qel_Soln_Iter;
  r.options.print_deriv = Qel_D_Full;
  std::strcpy(r.options.outfile, file.c_str());
  r.run();
  print_log = nullptr;
  ASSERT_EQ(r.fail.code, 0) << r.fail.message;
  EXPECT_EQ(log.iterations, r.options.iter + 1);
  EXPECT_EQ(log.first_lines, 1);
  EXPECT_TRUE(log.r_diag_in_print_work);
  EXPECT_EQ(log.finals, 1);
  EXPECT_EQ(log.final_f, r.objf);
  EXPECT_EQ(log.checks, 1);
  // Nothing was printed to the output file.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "");
}

TEST(SqpSolver, OutputNameFillingItsMemberIsRefused) {
  // An outfile of 512 characters without a terminating NUL is read within
  // its member and refused.
  UccRun r(problem("HS71"));
  std::memset(r.options.outfile, 'a', sizeof r.options.outfile);
  r.run();
  EXPECT_EQ(r.fail.code, QE_NOT_APPEND_FILE);
  EXPECT_EQ(r.user.objective_calls, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

TEST(SqpSolver, MergedOptionsFollowTheCallersSettings) {
  // optim_tol follows the caller's f_prec (1e-10^0.8 = 1e-8), inf_step the
  // caller's larger inf_bound, and the iteration limits grow with the
  // problem: max(50, 3(n + nclin) + 10 ncnlin) and max(50, 3 nctotl).
  struct Case {
    const char *problem;
    void (*set)(QelOptimiserOptions &);
    const char *lines[2];
  } cases[] = {
      {"HS71", [](QelOptimiserOptions &o) { o.f_prec = 1e-10; },
       {"optim_tol...............  1.00e-08    linesearch_tol..........  9.00e-01\n",
        "crash_tol...............  1.00e-02    f_prec..................  1.00e-10\n"}},
      {"HS71", [](QelOptimiserOptions &o) { o.inf_bound = 1e25; },
       {"inf_bound...............  1.00e+25    inf_step................  1.00e+25\n",
        "max_iter................        50    minor_max_iter..........        50\n"}},
      {"HS71",
       [](QelOptimiserOptions &o) {
         o.inf_bound = 1e25;
         o.inf_step = 1e10;
       },
       {"inf_bound...............  1.00e+25    inf_step................  1.00e+10\n",
        "hessian..................    FALSE\n"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lines[0]);
    TempDir dir;
    const std::string file = dir.path() + "/list.txt";
    UccRun r(problem(c.problem));
    r.options.list = 1;
    std::strcpy(r.options.outfile, file.c_str());
    c.set(r.options);
    r.run();
    EXPECT_EQ(r.fail.code, 0) << r.fail.message;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    for (const char *line : c.lines) EXPECT_NE(text.str().find(line), std::string::npos) << line << text.str();
  }
  // A larger problem raises the limits: 3 (30 + 0) + 10 * 2 = 110 and 3 * 32 = 96.
  const int n = 30;
  std::vector<double> bl(n + 2, -10.0), bu(n + 2, 10.0), x(n, 0.5), g(n, 0.0);
  bl[n] = 0.0;
  bu[n] = 1.0;
  bl[n + 1] = 0.0;
  bu[n + 1] = 100.0;
  TempDir dir;
  const std::string file = dir.path() + "/list.txt";
  QelOptimiserOptions o{};
  qel_optimiser_options_init(&o);
  o.list = 1;
  o.print_level = Qel_NoPrint;
  o.print_deriv = Qel_D_NoPrint;
  std::strcpy(o.outfile, file.c_str());
  auto objective = [](int nn, const double xx[], double *f, double gg[], QelCallContext *) {
    *f = 0.0;
    for (int j = 0; j < nn; ++j) {
      *f += xx[j] * xx[j];
      gg[j] = 2.0 * xx[j];
    }
  };
  auto constraints = [](int nn, int, const int needc[], const double xx[], double c[], double jac[],
                        QelCallContext *) {
    for (int i = 0; i < 2; ++i) {
      if (needc[i] == 0) continue;
      c[i] = 0.0;
      for (int j = 0; j < nn; ++j) {
        c[i] += (i + 1) * xx[j] * xx[j];
        jac[i * nn + j] = 2.0 * (i + 1) * xx[j];
      }
    }
  };
  double objf = 0.0;
  QelErrorRecord fail{};
  e04ucc(n, 0, 2, nullptr, n, bl.data(), bu.data(), objective, constraints, x.data(), &objf, g.data(), &o, nullptr,
         &fail);
  EXPECT_TRUE(fail.code == 0 || fail.code == QW_NOT_CONVERGED) << fail.message;
  for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], 0.0, 1e-6) << j;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("max_iter................       110    minor_max_iter..........        96\n"),
            std::string::npos)
      << text.str();
  QelErrorRecord ignore{};
  e04xzc(&o, "", &ignore);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
