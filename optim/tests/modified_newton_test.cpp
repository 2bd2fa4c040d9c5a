// The bound-constrained modified-Newton minimiser: Hock-Schittkowski
// problems against their published minima, the bound kinds, a start
// outside the bounds, argument checks, user stops, the arrays returned in
// the option record, and the printed option list and iterations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/qel_foundation.h"
#include "optim/internal.h"
#include "optim/tests/hs_problems.h"
#include "optim/tests/modified_newton_reference.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using optim_test::hs_hessian;
using optim_test::hs_objective;
using optim_test::HsSetup;
using qel::testing::check_failures;
using qel::testing::contains;
using qel::testing::read_file;
using qel::testing::set;
using qel::testing::TempDir;

// One run of e04lbc on a problem, without printing unless asked.
struct LbcRun {
  HsSetup user;
  QelOptimiserOptions options;
  QelCallContext comm{};
  QelErrorRecord fail{};
  std::vector<double> bl, bu, x, g;
  double objf = 0.0;
  int n;

  explicit LbcRun(const reference::HsProblem &p) : n(p.n) {
    user.name = p.name;
    bl.assign(p.lower, p.lower + n);
    bu.assign(p.upper, p.upper + n);
    x.assign(p.start, p.start + n);
    g.assign(n, 0.0);
    qel_optimiser_options_init(&options);
    options.print_level = Qel_NoPrint;
    options.list = 0;
    comm.user[0] = &user;
  }
  ~LbcRun() {
    QelErrorRecord ignore{};
    e04xzc(&options, "", &ignore);
  }
  void run(Qel_BoundKind bound = Qel_Bounds, bool with_options = true) {
    e04lbc(n, hs_objective, hs_hessian, bound, bl.data(), bu.data(), x.data(), &objf, g.data(),
           with_options ? &options : nullptr, &comm, &fail);
  }
};

const reference::HsProblem &problem(const char *name) {
  for (const auto &p : reference::kHsProblems)
    if (std::strcmp(p.name, name) == 0) return p;
  return reference::kHsProblems[0];
}

TEST(ModifiedNewton, HockSchittkowskiProblemsReachTheirPublishedMinima) {
  for (const auto &p : reference::kHsProblems) {
    SCOPED_TRACE(p.name);
    LbcRun r(p);
    r.run();
    // Where quadratic convergence lands on the minimum in one step the
    // next Newton step lies below the resolution of the line search, which
    // then fails at the minimum: the warning that not every condition for
    // a minimum was seen.
    EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_COND_MIN) << r.fail.message;
    // The convergence test asks for a relative change below about
    // sqrt(optim_tol) in x and optim_tol^2 in f (optim_tol = 10 sqrt(eps)).
    for (int j = 0; j < p.n; ++j) {
      EXPECT_NEAR(r.x[j], p.xmin[j], 1e-6 * (1 + std::fabs(p.xmin[j]))) << j;
      EXPECT_NEAR(r.x[j], p.lbfgsb_x[j], 1e-6 * (1 + std::fabs(p.xmin[j]))) << j;
    }
    EXPECT_NEAR(r.objf, p.fmin, 1e-10 * (1 + std::fabs(p.fmin)));
    EXPECT_NEAR(r.objf, p.lbfgsb_f, 1e-10 * (1 + std::fabs(p.fmin)));
    EXPECT_GT(r.options.iter, 0);
    EXPECT_EQ(r.options.nf, r.comm.nf);
    // Variables at their bounds at the minimum are reported there.
    for (int j = 0; j < p.n; ++j) {
      const int s = r.options.state[j];
      if (p.xmin[j] == p.lower[j]) {
        EXPECT_EQ(s, -2) << j;
      }
      if (p.xmin[j] == p.upper[j]) {
        EXPECT_EQ(s, -1) << j;
      }
      if (s == -2) {
        EXPECT_EQ(r.x[j], p.lower[j]);
      }
      if (s == -1) {
        EXPECT_EQ(r.x[j], p.upper[j]);
      }
    }
  }
}

TEST(ModifiedNewton, FreeVariablesFactorIsReturnedInTheOptionRecord) {
  // HS38 ends with all four variables free: hesd/hesl hold the factor of
  // the Hessian at the minimum, which is positive definite there.
  LbcRun r(problem("HS38"));
  r.run();
  ASSERT_EQ(r.fail.code, 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(r.options.state[j], j + 1);
  double f, g[4], hd[4], hl[6];
  optim_test::hs_values("HS38", r.x.data(), &f, g, hd, hl);
  auto L = [&](int i, int j) { return i == j ? 1.0 : i < j ? 0.0 : r.options.hesl[qel_packed_offset(i, j)]; };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) {
      double a = 0.0;
      for (int q = 0; q < 4; ++q) a += L(i, q) * r.options.hesd[q] * L(j, q);
      const double h = i == j ? hd[i] : hl[qel_packed_offset(i, j)];
      EXPECT_NEAR(a, h, 1e-4 * (1 + std::fabs(h))) << i << "," << j;
    }
  // The arrays are the library's, to be released with e04xzc.
  EXPECT_EQ(r.options.hesl, r.options.hesl_copy);
  EXPECT_EQ(r.options.state, r.options.state_copy);
}

TEST(ModifiedNewton, BoundKindsWriteTheBoundsInForce) {
  struct Case {
    Qel_BoundKind bound;
    double bl0, bu0;  // bl[0], bu[0] given
    double lo, up;    // bounds in force for every variable
  };
  const Case cases[] = {
      {Qel_BoundsZero, -5.0, -4.0, 0.0, 1e10},
      {Qel_NoBounds, 3.0, 2.0, -1e10, 1e10},
      {Qel_BoundsEqual, -1.0, 0.5, -1.0, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bound);
    LbcRun r(problem("HS1"));
    r.x = {-0.5, 0.2};
    r.bl = {c.bl0, 7.0};  // later elements out of order: overwritten
    r.bu = {c.bu0, -7.0};
    r.run(c.bound);
    EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_COND_MIN) << r.fail.message;
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(r.bl[j], c.lo);
      EXPECT_EQ(r.bu[j], c.up);
      EXPECT_GE(r.x[j], c.lo);
      EXPECT_LE(r.x[j], c.up);
    }
  }
  // Rosenbrock's minimum (1, 1) lies inside [0, 1e10] and the unbounded
  // case; with every variable in [-1, 0.5] the minimum of HS1 is on
  // x0 = 0.5, x1 = 0.25 (then 100 (x1 - x0^2)^2 vanishes).
  LbcRun r(problem("HS1"));
  r.bl = {-1.0, 0.0};
  r.bu = {0.5, 0.0};
  r.x = {-0.5, 0.2};
  r.run(Qel_BoundsEqual);
  ASSERT_TRUE(r.fail.code == 0 || r.fail.code == QW_COND_MIN) << r.fail.message;
  EXPECT_EQ(r.x[0], 0.5);
  EXPECT_NEAR(r.x[1], 0.25, 1e-7);
  EXPECT_EQ(r.options.state[0], -1);
}

TEST(ModifiedNewton, StartOutsideTheBoundsIsMovedOntoThem) {
  // HS45 from (9, -3, 2, 2, 2): x0 is placed on its upper bound 1, x1 on
  // its lower bound 0, and the minimum (1, 2, 3, 4, 5) is still reached.
  LbcRun r(problem("HS45"));
  r.x = {9.0, -3.0, 2.0, 2.0, 2.0};
  r.options.deriv_check = 0;
  r.run();
  EXPECT_EQ(r.fail.code, 0) << r.fail.message;
  const double expect[5] = {1, 2, 3, 4, 5};
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(r.x[j], expect[j], 1e-6) << j;
  EXPECT_NEAR(r.objf, 1.0, 1e-10);
}

TEST(ModifiedNewton, ConstantVariablesNeedOneEvaluation) {
  LbcRun r(problem("HS5"));
  r.bl = {0.25, -1.0};
  r.bu = {0.25, -1.0};
  r.options.deriv_check = 0;
  r.run();
  EXPECT_EQ(r.fail.code, 0);
  EXPECT_EQ(r.user.objective_calls, 1);
  EXPECT_EQ(r.options.state[0], -3);
  EXPECT_EQ(r.options.state[1], -3);
  EXPECT_EQ(r.options.iter, 0);
}

// The arguments and option members of one call on HS5 (bu[1] is 3).
struct LbcCall {
  int n = 2;
  Qel_BoundKind bound = Qel_Bounds;
  double bl1 = 0.0;  // bl[1]
  int max_iter = kOptUnsetInt;
  double optim_tol = kOptUnsetReal, linesearch_tol = kOptUnsetReal, step_max = kOptUnsetReal;
  Qel_PrintLevel print_level = Qel_NoPrint;
  const char *outfile = "";
  int marker2 = kOptMarker2;

  // The run with these arguments.
  void apply(LbcRun &r) const {
    r.n = n;
    r.bl[1] = bl1;
    r.bu[1] = 3.0;
    r.options.max_iter = max_iter;
    r.options.optim_tol = optim_tol;
    r.options.linesearch_tol = linesearch_tol;
    r.options.step_max = step_max;
    r.options.print_level = print_level;
    r.options.marker2 = marker2;
    std::strcpy(r.options.outfile, outfile);
    r.run(bound);
  }
};

TEST(ModifiedNewton, ArgumentAndOptionChecks) {
  const double eps = x02ajc();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  check_failures(
      LbcCall{},
      [](const LbcCall &c) {
        LbcRun r(problem("HS5"));
        c.apply(r);
        EXPECT_EQ(r.user.objective_calls, 0);
        return r.fail;
      },
      {
          {set(&LbcCall::n, 0), {QE_INT_ARG_LT, contains("On entry, n must not be less than 1: n = 0.")}},
          {set(&LbcCall::bound, Qel_NoBounds_One_Call), {QE_BAD_PARAM, contains("On entry, parameter bound had")}},
          {set(&LbcCall::bound, Qel_BoundNotSet), {QE_BAD_PARAM, contains("On entry, parameter bound had")}},
          {set(&LbcCall::bl1, 4.0), {QE_BOUND, contains("The lower bound for variable 2 (array element bl[1])")}},
          {set(&LbcCall::bl1, nan), {QE_BOUND, contains("The lower bound for variable 2 (array element bl[1])")}},
          {set(&LbcCall::print_level, 1126), {QE_BAD_PARAM, contains("On entry, parameter options.print_level")}},
          {set(&LbcCall::max_iter, -1), {QE_INVALID_INT_RANGE_1, contains("Value -1 given to options.max_iter")}},
          {set(&LbcCall::optim_tol, 1.0), {QE_INVALID_REAL_RANGE_EF, contains("Value 1 given to options.optim_tol")}},
          {set(&LbcCall::optim_tol, eps / 2), {QE_INVALID_REAL_RANGE_EF, contains("Value ")}},
          {set(&LbcCall::linesearch_tol, 1.0),
           {QE_INVALID_REAL_RANGE_FF, contains("Value 1 given to options.linesearch_tol")}},
          {set(&LbcCall::optim_tol, 1e-3).set(&LbcCall::step_max, 1e-4),
           {QE_2_REAL_ARG_LT, contains("On entry, options.step_max = 0.0001 while options.optim_tol = 0.001.")}},
          // A NaN step_max is refused as one below the tolerance is, not
          // replaced by the default.
          {set(&LbcCall::step_max, nan),
           {QE_2_REAL_ARG_LT, contains("On entry, options.step_max = nan while options.optim_tol = ")}},
          {set(&LbcCall::optim_tol, 1e-3).set(&LbcCall::step_max, nan),
           {QE_2_REAL_ARG_LT, contains("On entry, options.step_max = nan while options.optim_tol = 0.001.")}},
          {set(&LbcCall::outfile, "stdin"), {QE_NOT_APPEND_FILE, contains("Cannot open file stdin for appending.")}},
          {set(&LbcCall::marker2, 0), {QE_OPT_NOT_INIT}},
      });
}

TEST(ModifiedNewton, OptionValuesAtTheEdgesAreAccepted) {
  // Accepted: the minimisation runs (to its end or its limit).
  const double eps = x02ajc();
  LbcCall optim_tol_eps, step_max_at_optim_tol;
  optim_tol_eps.optim_tol = eps;
  step_max_at_optim_tol.optim_tol = step_max_at_optim_tol.step_max = 1e-3;
  for (const LbcCall &c : {optim_tol_eps, step_max_at_optim_tol}) {
    SCOPED_TRACE(c.optim_tol);
    LbcRun r(problem("HS5"));
    c.apply(r);
    EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_COND_MIN || r.fail.code == QW_TOO_MANY_ITER) << r.fail.message;
    EXPECT_GT(r.user.objective_calls, 3);
  }
}

TEST(ModifiedNewton, OutputFileNameThatFillsItsMemberIsRefused) {
  // A name of 512 characters without a terminating NUL inside the member
  // is never read beyond it: it is refused, not cut to another name.
  LbcRun r(problem("HS5"));
  std::memset(r.options.outfile, 'a', sizeof r.options.outfile);
  r.run();
  EXPECT_EQ(r.fail.code, QE_NOT_APPEND_FILE);
  EXPECT_EQ(r.user.objective_calls, 0);
}

TEST(ModifiedNewton, PackedSizesAreFormedIn64Bits) {
  // With n = 70000 the triangle holds n(n-1)/2 = 2449965000 elements, more
  // than an int counts: the arrays are refused as an allocation failure
  // before any user call (a 32-bit product would wrap to a small array).
  EXPECT_EQ(qel_packed_offset(70000, 69999), 2450034999LL);
  EXPECT_EQ(qel_packed_offset(70000, 0), 2449965000LL);
  LbcRun r(problem("HS5"));
  r.n = 70000;  // arrays of 2 suffice: nothing is read
  r.run(Qel_NoBounds, false);
  EXPECT_EQ(r.fail.code, QE_ALLOC_FAIL);
  EXPECT_EQ(r.user.objective_calls, 0);
}

TEST(ModifiedNewton, DefaultsWithoutAnOptionRecord) {
  // n = 1: max_iter 50 and an exact line search; F = (x - 2)^4 + x from 5
  // reaches its minimum where 4 (x - 2)^3 = -1.
  LbcRun r(problem("HS5"));
  r.n = 1;
  struct Quartic {
    static void f(int, const double x[], double *objf, double g[], QelCallContext *) {
      *objf = std::pow(x[0] - 2, 4) + x[0];
      g[0] = 4 * std::pow(x[0] - 2, 3) + 1;
    }
    static void h(int, const double x[], double[], double hesd[], QelCallContext *) {
      hesd[0] = 12 * (x[0] - 2) * (x[0] - 2);
    }
  };
  double bl[1] = {-10}, bu[1] = {10}, x[1] = {5}, g[1], objf;
  QelErrorRecord fail{};
  qel::testing::Capture captured(STDOUT_FILENO);
  e04lbc(1, Quartic::f, Quartic::h, Qel_Bounds, bl, bu, x, &objf, g, nullptr, nullptr, &fail);
  const std::string out = captured.text();
  EXPECT_TRUE(fail.code == 0 || fail.code == QW_COND_MIN) << fail.message;
  EXPECT_NEAR(x[0], 2.0 - std::cbrt(0.25), 1e-7);
  EXPECT_NE(out.find("max_iter................        50"), std::string::npos) << out;
  EXPECT_NE(out.find("linesearch_tol..........  0.00e+00"), std::string::npos);
  EXPECT_NE(out.find("step_max................  1.00e+05"), std::string::npos);
  EXPECT_NE(out.find("print_level......... Qel_Soln_Iter    machine"), std::string::npos);
}

TEST(ModifiedNewton, UserStopsAreReportedWithTheirFlag) {
  struct Case {
    int stop_objective, stop_hessian;
    bool check;
    int flag;
  };
  // In the gradient check, the Hessian check, the first evaluation of the
  // minimisation, a line search, and a Hessian call of the minimisation.
  const Case cases[] = {{2, -1, true, -7}, {-1, 1, true, -3}, {1, -1, false, -7}, {4, -1, false, -7},
                        {-1, 2, false, -3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stop_objective * 10 + c.stop_hessian);
    LbcRun r(problem("HS1"));
    r.user.stop_at_objective = c.stop_objective;
    r.user.stop_at_hessian = c.stop_hessian;
    r.options.deriv_check = c.check ? 1 : 0;
    r.run();
    EXPECT_EQ(r.fail.code, QE_USER_STOP);
    EXPECT_EQ(r.fail.errnum, c.flag);
    const std::string expect = "user flag value = " + std::to_string(c.flag) + ".";
    EXPECT_NE(std::strstr(r.fail.message, expect.c_str()), nullptr) << r.fail.message;
  }
}

TEST(ModifiedNewton, WrongDerivativesStopTheRunBeforeMinimising) {
  struct Case {
    int gradient, diag, low;
  };
  const Case cases[] = {{1, -1, -1}, {-1, 0, -1}, {-1, -1, 0}};
  for (const Case &c : cases) {
    LbcRun r(problem("HS1"));
    r.x = {-1.2, 1.0};
    r.user.wrong_gradient = c.gradient;
    r.user.wrong_hessian_diag = c.diag;
    r.user.wrong_hessian_low = c.low;
    r.run();
    EXPECT_EQ(r.fail.code, QE_DERIV_ERRORS);
    EXPECT_NE(std::strstr(r.fail.message, "Large errors were found in the derivatives of the objective function."),
              nullptr);
    EXPECT_EQ(r.options.iter, 0);
    EXPECT_EQ(r.x[0], -1.2);
  }
}

TEST(ModifiedNewton, IterationLimit) {
  LbcRun r(problem("HS1"));
  r.options.max_iter = 3;
  r.run();
  EXPECT_EQ(r.fail.code, QW_TOO_MANY_ITER);
  EXPECT_NE(std::strstr(r.fail.message, "The maximum number of iterations, 3, have been performed."), nullptr);
  EXPECT_EQ(r.options.iter, 3);
  LbcRun zero(problem("HS1"));
  zero.options.max_iter = 0;
  zero.options.deriv_check = 0;
  zero.run();
  EXPECT_EQ(zero.fail.code, QW_TOO_MANY_ITER);
  EXPECT_EQ(zero.user.objective_calls, 1);
}

TEST(ModifiedNewton, CallersArraysAreUsedAndShownAsTheUsers) {
  LbcRun r(problem("HS4"));
  std::vector<double> hesl(1, 9.0), hesd(2, 9.0);
  std::vector<int> state(2, 9);
  r.options.hesl = hesl.data();
  r.options.hesd = hesd.data();
  r.options.state = state.data();
  r.options.print_level = Qel_Soln;
  TempDir dir;
  const std::string file = dir.path() + "/out.txt";
  std::strcpy(r.options.outfile, file.c_str());
  r.options.list = 1;
  r.run();
  EXPECT_EQ(r.fail.code, 0);
  EXPECT_EQ(state[0], -2);
  EXPECT_EQ(state[1], -2);
  const std::string out = read_file(file);
  EXPECT_NE(out.find("state...................      User\n"), std::string::npos) << out;
  EXPECT_NE(out.find("hesl....................      User    hesd...................       User\n"), std::string::npos);
  r.options.hesl = r.options.hesl_copy = nullptr;
  r.options.hesd = r.options.hesd_copy = nullptr;
  r.options.state = r.options.state_copy = nullptr;
}

TEST(ModifiedNewton, PrintedOptionListAndIterations) {
  // HS4 from its standard start with full printing: the option list, the
  // initial line, one line per iteration with the heading and variable
  // table after each, and the final result.  At the start f = 2.125^3/3 +
  // 0.125, g = (2.125^2, 1), and the Hessian diag(4.25, 0) is singular: its
  // second pivot is raised to delta = 4.25 eps, so CondH is 1/eps.
  LbcRun r(problem("HS4"));
  r.options.print_level = Qel_Soln_Iter_Full;
  r.options.list = 1;
  TempDir dir;
  const std::string file = dir.path() + "/iter.txt";
  std::strcpy(r.options.outfile, file.c_str());
  r.run();
  ASSERT_EQ(r.fail.code, 0);
  const std::string out = read_file(file);
  char eps_text[32];
  std::snprintf(eps_text, sizeof eps_text, "%9.2e", x02ajc());
  const std::string options_text =
      "\nParameters to e04lbc\n--------------------\n\n"
      "Number of variables...........   2\n\n"
      "optim_tol...............  1.05e-07    linesearch_tol..........  9.00e-01\n"
      "step_max................  1.00e+05    max_iter................       100\n"
      "print_level.... Qel_Soln_Iter_Full    machine precision....... " +
      std::string(eps_text) +
      "\n"
      "deriv_check.............      TRUE\n"
      "outfile................. " +
      file +
      "\n"
      "\nMemory allocation:\n"
      "state...................       Qel\n"
      "hesl....................       Qel    hesd...................        Qel\n";
  ASSERT_EQ(out.substr(0, options_text.size()), options_text);
  const std::string first =
      "\nResults from e04lbc:\n-------------------\n\nIteration results:\n"
      "  Itn  Nfun  Objective    Norm g    Norm x   Norm step    Step     CondH PosDef\n"
      "   0     4   3.3236e+00   4.6e+00   1.1e+00                       9.0e+15  No\n"
      "\n Variable         x                g          Status\n"
      "    1         1.1250e+00       4.5156e+00    Free\n"
      "    2         1.2500e-01       1.0000e+00    Free\n";
  EXPECT_EQ(out.substr(options_text.size(), first.size()), first);
  const std::string final_text =
      "\nFinal solution:\n"
      "  Itn  Nfun  Objective    Norm g    Norm x   Norm step    Step     CondH PosDef\n";
  const std::size_t at = out.rfind("\nFinal solution:\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.substr(at, final_text.size()), final_text);
  EXPECT_NE(out.find("    1         1.0000e+00       4.0000e+00    Lower Bound\n", at), std::string::npos) << out;
  EXPECT_NE(out.find("    2         0.0000e+00       1.0000e+00    Lower Bound\n", at), std::string::npos);
  EXPECT_NE(out.find(" 2.6667e+00", at), std::string::npos);
}

// Small problems whose minima are known in closed form, chosen for the
// paths they take: every variable starting on a bound with f falling away
// from it (both are released), and a start at a saddle point whose only
// way down is a direction of negative curvature.
struct ClosedForm {
  const char *what;
  void (*f)(int, const double[], double *, double[], QelCallContext *);
  void (*h)(int, const double[], double[], double[], QelCallContext *);
  double start[2], lower[2], upper[2];
  double xmin[2];  // |x1| for the saddle
  double fmin;
};

// One silent run of e04lbc on a two-variable problem of its own.
struct SmallRun {
  QelOptimiserOptions o;
  QelErrorRecord fail{};
  double bl[2], bu[2], x[2], g[2], objf = 0.0;
  SmallRun(QelObjectiveFunction f, QelHessianFunction h, const double *lower, const double *upper,
           const double *start)
      : bl{lower[0], lower[1]}, bu{upper[0], upper[1]}, x{start[0], start[1]} {
    qel_optimiser_options_init(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    e04lbc(2, f, h, Qel_Bounds, bl, bu, x, &objf, g, &o, nullptr, &fail);
  }
  ~SmallRun() {
    QelErrorRecord ignore{};
    e04xzc(&o, "", &ignore);
  }
};

void released_f(int, const double x[], double *f, double g[], QelCallContext *) {
  *f = (x[0] - 2) * (x[0] - 2) + (x[1] - 1) * (x[1] - 1);
  g[0] = 2 * (x[0] - 2);
  g[1] = 2 * (x[1] - 1);
}
void released_h(int, const double[], double hl[], double hd[], QelCallContext *) {
  hd[0] = hd[1] = 2;
  hl[0] = 0;
}
// (x0 - 1)^2 + x1^4/4 - x1^2/2: a saddle on x1 = 0, minima at x1 = +-1.
void saddle_f(int, const double x[], double *f, double g[], QelCallContext *) {
  *f = (x[0] - 1) * (x[0] - 1) + std::pow(x[1], 4) / 4 - x[1] * x[1] / 2;
  g[0] = 2 * (x[0] - 1);
  g[1] = x[1] * x[1] * x[1] - x[1];
}
void saddle_h(int, const double x[], double hl[], double hd[], QelCallContext *) {
  hd[0] = 2;
  hd[1] = 3 * x[1] * x[1] - 1;
  hl[0] = 0;
}

TEST(ModifiedNewton, ReleasesBoundsAndLeavesSaddlePoints) {
  const ClosedForm cases[] = {
      {"released", released_f, released_h, {0, 0}, {0, 0}, {5, 5}, {2, 1}, 0.0},
      {"saddle", saddle_f, saddle_h, {0, 0}, {-5, -5}, {5, 5}, {1, 1}, -0.25},
  };
  for (const ClosedForm &c : cases) {
    SCOPED_TRACE(c.what);
    SmallRun r(c.f, c.h, c.lower, c.upper, c.start);
    EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_COND_MIN) << r.fail.message;
    EXPECT_NEAR(r.x[0], c.xmin[0], 1e-7);
    EXPECT_NEAR(std::fabs(r.x[1]), c.xmin[1], 1e-7);
    EXPECT_NEAR(r.objf, c.fmin, 1e-12);
    EXPECT_EQ(r.o.state[0], 1);
    EXPECT_EQ(r.o.state[1], 2);
  }
}

// x0 starts on its lower bound 0 with a zero multiplier; x1 converges
// first.  With -x0^2 + x0^4 the bound is a saddle and the escape along
// negative curvature finds the minimum at x0 = 1/sqrt(2), f = -1/4; with
// x0^2 the bound holds the minimum and the escape finds nothing lower.
void zero_mult_saddle_f(int, const double x[], double *f, double g[], QelCallContext *) {
  *f = -x[0] * x[0] + std::pow(x[0], 4) + (x[1] - 1) * (x[1] - 1);
  g[0] = -2 * x[0] + 4 * x[0] * x[0] * x[0];
  g[1] = 2 * (x[1] - 1);
}
void zero_mult_saddle_h(int, const double x[], double hl[], double hd[], QelCallContext *) {
  hd[0] = -2 + 12 * x[0] * x[0];
  hd[1] = 2;
  hl[0] = 0;
}
void zero_mult_min_f(int, const double x[], double *f, double g[], QelCallContext *) {
  *f = x[0] * x[0] + (x[1] - 1) * (x[1] - 1);
  g[0] = 2 * x[0];
  g[1] = 2 * (x[1] - 1);
}
void zero_mult_min_h(int, const double[], double hl[], double hd[], QelCallContext *) {
  hd[0] = hd[1] = 2;
  hl[0] = 0;
}

TEST(ModifiedNewton, ZeroMultiplierOnABoundIsEscapedOrReported) {
  struct Case {
    const char *what;
    void (*f)(int, const double[], double *, double[], QelCallContext *);
    void (*h)(int, const double[], double[], double[], QelCallContext *);
    double x0min, fmin;
    int code;
  };
  const Case cases[] = {
      {"saddle on the bound", zero_mult_saddle_f, zero_mult_saddle_h, 1.0 / std::sqrt(2.0), -0.25, 0},
      {"minimum on the bound", zero_mult_min_f, zero_mult_min_h, 0.0, 0.0, QW_LAGRANGE_MULT_ZERO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const double lower[2] = {0, -5}, upper[2] = {5, 5}, start[2] = {0, 0.5};
    SmallRun r(c.f, c.h, lower, upper, start);
    if (c.code == 0) {
      EXPECT_TRUE(r.fail.code == 0 || r.fail.code == QW_COND_MIN) << r.fail.message;
    } else {
      EXPECT_EQ(r.fail.code, c.code) << r.fail.message;
      EXPECT_STREQ(r.fail.message, "QW_LAGRANGE_MULT_ZERO:\n  At least one Lagrange multiplier is zero.");
    }
    EXPECT_NEAR(r.x[0], c.x0min, 1e-7);
    EXPECT_NEAR(r.x[1], 1.0, 1e-7);
    EXPECT_NEAR(r.objf, c.fmin, 1e-12);
    EXPECT_GE(r.o.state[0], 1);  // released by the escape
  }
}

TEST(ModifiedNewton, IterationRefusesArgumentsItCannotUse) {
  struct Case {
    const char *what;
    double eta, xtol, step_max;
    int bound;
    double bl0, bu0;
  };
  const Case cases[] = {
      {"eta 1", 1.0, 0.0, 1e5, 0, -1, 1},          {"eta negative", -0.1, 0.0, 1e5, 0, -1, 1},
      {"xtol negative", 0.5, -1.0, 1e5, 0, -1, 1}, {"step_max below xtol", 0.5, 1e-3, 1e-4, 0, -1, 1},
      {"bound code", 0.5, 0.0, 1e5, 4, -1, 1},      {"bl > bu", 0.5, 0.0, 1e5, 0, 2, 1},
      {"bl > bu, one pair", 0.5, 0.0, 1e5, 3, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HsSetup u;
    u.name = "HS5";
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.print_level = Qel_NoPrint;
    QelCallContext comm{};
    comm.user[0] = &u;
    QelPrintRecord rec{};
    double bl[2] = {c.bl0, -1}, bu[2] = {c.bu0, 1}, x[2] = {0, 0}, g[2], hesl[1], hesd[2], objf = 0;
    int state[2];
    const QelBoundNewtonOutcome outcome =
        qel_bound_newton_iterate(2, hs_objective, hs_hessian, Qel_NoPrint, 10, c.eta, c.xtol, c.step_max, c.bound,
                                 bl, bu, x, hesl, hesd, state, &objf, g, &o, &rec, &comm);
    EXPECT_EQ(outcome.end, QelBoundNewtonEnd::kArgumentsRefused);
    EXPECT_EQ(u.objective_calls, 0);
    EXPECT_EQ(comm.opt_work, nullptr);
  }
}

// A print function that records what it was handed.
struct Seen {
  int calls = 0, finals = 0, last_iter = -1;
  double last_f = 0.0;
};
void record_print(const QelIterationStatus *st, QelCallContext *comm) {
  Seen *s = static_cast<Seen *>(comm->user[1]);
  ++s->calls;
  if (comm->sol_prt == 1) ++s->finals;
  s->last_iter = st->iter;
  s->last_f = st->f;
}

TEST(ModifiedNewton, PrintFunctionReplacesThePrintedOutput) {
  LbcRun r(problem("HS38"));
  Seen seen;
  r.comm.user[1] = &seen;
  r.options.print_fun = record_print;
  r.options.print_level = Qel_Soln_Iter;
  qel::testing::Capture captured(STDOUT_FILENO);
  r.run();
  const std::string out = captured.text();
  EXPECT_EQ(r.fail.code, 0);
  EXPECT_EQ(seen.finals, 1);
  EXPECT_EQ(seen.calls, r.options.iter + 1);
  EXPECT_EQ(seen.last_iter, r.options.iter);
  EXPECT_EQ(seen.last_f, r.objf);
  EXPECT_EQ(out.find("Iteration results"), std::string::npos);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
