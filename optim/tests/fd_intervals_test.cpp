// Difference intervals and difference estimates of missing derivatives:
// the interval steps against their formulas redone in Python doubles and
// against mpmath's optimal intervals, missing gradient and Jacobian
// elements filled within the accuracy of the differences, constant
// elements confirmed, bounds respected and x restored after a user stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/enum_values.h"
#include "optim/internal.h"
#include "optim/tests/fd_intervals_reference.h"
#include "optim/tests/working_directory.h"
#include "optim/tests/test_problem.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using optim_test::ProblemRun;
using qel::testing::read_file;
using qel::testing::TempDir;

constexpr double kEps = 0x1p-52;

std::function<double(double)> function_named(const std::string &name) {
  if (name == "square") return [](double x) { return x * x; };
  if (name == "cube") return [](double x) { return x * x * x; };
  if (name == "exp") return [](double x) { return std::exp(x); };
  if (name == "exp10") return [](double x) { return std::exp(10.0 * x); };
  if (name == "constant") return [](double) { return 3.0; };
  return [](double x) { return x + 2.0; };
}

struct Estimate {
  int inform = -1, iter = 0;
  double hopt = 0, h_used = 0, cdest = 0, sdest = 0, fx = 0;
};

Estimate run_estimate(const std::function<double(double)> &f, double x, double f_prec, int trace = 0) {
  Estimate e;
  e.fx = f(x);
  const double epsa = (1.0 + std::fabs(e.fx)) * f_prec;
  e.hopt = 2.0 * (1.0 + std::fabs(x)) * std::sqrt(f_prec);
  double h = 10.0 * e.hopt, fdest = 0, errbnd = 0;
  int first = 1, done = 0;
  QelFdState st{};
  while (!done) {
    const double f1 = f(x + h), f2 = f(x + 2.0 * h);
    e04xaz(trace, &done, &first, epsa, f_prec, e.fx, &e.inform, &e.iter, 3, &e.cdest, &fdest, &e.sdest, &errbnd, f1,
           f2, &h, &e.hopt, &e.h_used, &st);
  }
  return e;
}

TEST(IntervalEstimate, MatchesItsFormulasAndTheOptimalInterval) {
  for (const auto &c : reference::kFdIntervalCases) {
    SCOPED_TRACE(std::string(c.function) + " at " + std::to_string(c.x));
    const Estimate e = run_estimate(function_named(c.function), c.x, c.f_prec);
    EXPECT_EQ(e.inform, c.inform);
    EXPECT_EQ(e.iter, c.iter);
    // The Python values use mpmath's function values rounded to doubles:
    // one unit of f in the last place moves the second difference by a
    // relative 1e-6 of its cancellation-error ratio at most.
    EXPECT_NEAR(e.hopt, c.hopt, 1e-6 * c.hopt);
    EXPECT_NEAR(e.h_used, c.h_used, 1e-6 * c.h_used);
    const double rounding = 64.0 * kEps * (1.0 + std::fabs(e.fx)) / e.h_used;
    EXPECT_NEAR(e.cdest, c.cdest, rounding);
    if (c.inform == 0) {
      // The second difference is centred at x + h, not x: for the cube at
      // 0.01 that moves f'' by a fifth, the interval by under a tenth.
      EXPECT_GT(e.hopt, 0.85 * c.optimal_interval);
      EXPECT_LT(e.hopt, 1.15 * c.optimal_interval);
      // One-sided second-order difference: error below |f'''| h^2 / 3 plus
      // the rounding of f over h.
      EXPECT_NEAR(e.cdest, c.exact_derivative, 1e-5 * (std::fabs(c.exact_derivative) + 1.0));
    }
  }
}

TEST(IntervalEstimate, FirstCallOfASquareIsDone) {
  // f = x^2 at 1 with f_prec 1e-10: first trial h = 4e-4 is good at once.
  const Estimate e = run_estimate([](double x) { return x * x; }, 1.0, 1e-10);
  EXPECT_EQ(e.iter, 1);
  EXPECT_EQ(e.inform, 0);
  EXPECT_NEAR(e.cdest, 2.0, 1e-9);
  EXPECT_NEAR(e.hopt, 2.0e-5, 1e-9);
  EXPECT_DOUBLE_EQ(e.h_used, 4.0e-4);
}

TEST(IntervalEstimate, TraceGoesToTheDebugFile) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  run_estimate([](double) { return 3.0; }, 0.7, 1e-12, 1);
  const std::string trace = read_file(dir.path() + "/QelDebug_file");
  EXPECT_NE(trace.find("\n\ne04xaz: *iter = 1  fx = 3.000000e+00  *h = 3.400000e-05\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("e04xaz: *iter = 3"), std::string::npos);
  EXPECT_NE(trace.find("e04xaz: st->ce1big = TRUE\n"), std::string::npos);
  EXPECT_NE(trace.find("e04xaz: st->te2big = FALSE\n"), std::string::npos);
  EXPECT_NE(trace.find("\ne04xaz: *inform = 1  *hopt = 3.400000e-06"), std::string::npos) << trace;
}

TEST(IntervalSearch, FillsMissingElementsAndConfirmsConstants) {
  ProblemRun r(4, 2, {reference::kDerivPoint[0], reference::kDerivPoint[1], reference::kDerivPoint[2],
               reference::kDerivPoint[3]});
  // Gradient elements 0 and 3 (x3 does not enter f) and Jacobian elements
  // (0, 1) and (1, 3) (c1 is linear in x3) are left unset.
  r.user.give_g[0] = r.user.give_g[3] = false;
  r.user.give_j[1] = r.user.give_j[7] = false;
  Qel_DerivLevel level = Qel_SomeG_SomeJ;
  EXPECT_EQ(r.check(&level, Qel_NoCheck), 0);
  EXPECT_EQ(r.comm.flag, 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(r.x[j], reference::kDerivPoint[j]);

  // Central differences at the chosen interval: error of order
  // sqrt(f_prec) = 3e-7 times the function's scale.
  const double tol = 1e-5;
  EXPECT_NEAR(r.grad[0], reference::kDerivGradient[0], tol * (1 + std::fabs(reference::kDerivGradient[0])));
  EXPECT_NEAR(r.cjac[1], reference::kDerivJacobian[1], tol * (1 + std::fabs(reference::kDerivJacobian[1])));
  EXPECT_NEAR(r.cjac[4 + 3], reference::kDerivJacobian[7], tol * 2);
  // Within the error estimate the search records for the variable's
  // forward differences, which bounds the central estimate too.
  EXPECT_LE(std::fabs(r.grad[0] - reference::kDerivGradient[0]), r.info.fd_table[2]);
  EXPECT_LE(std::fabs(r.cjac[1] - reference::kDerivJacobian[1]), r.info.fd_table[3 + 2]);
  // The given elements are the user's.
  EXPECT_EQ(r.grad[2], std::cos(r.x[2]));
  // Gradient element 3 is constant: estimated 0, confirmed at a second
  // point, no longer missing.
  EXPECT_EQ(r.grad[3], 0.0);
  EXPECT_EQ(r.gradu[3], 0.0);
  EXPECT_EQ(r.gradu[0], kDerivMissing);
  EXPECT_EQ(r.info.const_g, 1);
  EXPECT_EQ(r.info.missing_g, 1);
  EXPECT_EQ(r.info.missing_j + r.info.const_j, 2);
  EXPECT_EQ(r.info.level_start, Qel_SomeG_SomeJ);
  EXPECT_EQ(r.info.const_j == 2 ? Qel_SomeG_AllJ : Qel_SomeG_SomeJ, level);
  // Intervals: found for the variables with missing elements only.
  for (int j : {0, 1, 3}) {
    EXPECT_GT(r.fwd[j], 0.0) << j;
    EXPECT_GT(r.cen[j], 0.0) << j;
    EXPECT_EQ(r.info.fd_table[3 * j], r.fwd[j] * (1.0 + std::fabs(r.x[j])));
  }
  EXPECT_EQ(r.fwd[2], 0.0);
  EXPECT_EQ(r.cen[2], 0.0);
  double largest = 0.0;
  for (int j = 0; j < 4; ++j) largest = std::max(largest, r.info.fd_table[3 * j]);
  EXPECT_EQ(r.max_interval, largest);
}

TEST(IntervalSearch, TraceSwitchIsTheFifthDigitWithDebugOn) {
  struct Case {
    int digits[6];
    int trace;
  };
  const Case cases[] = {{{0, 0, 0, 0, 1, 1}, 1}, {{0, 0, 0, 0, 1, 0}, 0}, {{9, 9, 9, 9, 0, 1}, 0},
                        {{0, 0, 0, 0, 3, 1}, 1}};
  for (const Case &c : cases) EXPECT_EQ(qel_fd_trace(c.digits), c.trace);
  EXPECT_EQ(qel_fd_trace(nullptr), 0);
}

TEST(IntervalSearch, AllDerivativesSuppliedMakesNoCall) {
  ProblemRun r(4, 2, {0.3, -0.7, 1.1, 0.5});
  for (Qel_DerivLevel start : {Qel_AllG_AllJ, Qel_AllG_SomeJ}) {
    Qel_DerivLevel level = start;
    QelDiffProblem p = r.problem();
    p.ncnlin = start == Qel_AllG_SomeJ ? 0 : 2;
    r.user.calls = 0;
    qel_fd_intervals(&level, p, &r.max_interval, r.arrays(), r.x.data(), r.work.data(), &r.control, r.digits,
                     &r.info);
    EXPECT_EQ(r.user.calls, 0);
    EXPECT_EQ(level, start);
  }
}

TEST(IntervalSearch, VariableAtItsUpperBoundIsMovedDownwards) {
  ProblemRun r(3, 0, {0.4, -0.2, 0.9});
  r.user.quadratic = true;
  r.user.give_g[1] = false;
  r.bu[1] = r.x[1];  // at its upper bound, lower bound far below
  r.bl[1] = -1e20;
  Qel_DerivLevel level = Qel_SomeG_SomeJ;
  r.check(&level, Qel_NoCheck);
  int moved = 0;
  for (const auto &p : r.user.points) {
    EXPECT_LE(p[1], -0.2);
    if (p[1] != -0.2) ++moved;
  }
  EXPECT_GT(moved, 0);
  // q = x0^2 + 2 x1^2 + 3 x2^2 + x0 x1: dq/dx1 = 4 x1 + x0 = -0.4.
  EXPECT_NEAR(r.grad[1], -0.4, 1e-6);
}

TEST(MissingDerivatives, CallersIntervalsWithForwardAndCentralDifferences) {
  struct Case {
    bool central;
    double interval;
    double tol;  // |f''| h / 2 (forward) or |f'''| h^2 (central), with margin
  };
  const Case cases[] = {{false, 1e-7, 1e-6}, {true, 1e-5, 1e-8}};
  for (const Case &c : cases) {
    ProblemRun r(4, 2, {reference::kDerivPoint[0], reference::kDerivPoint[1], reference::kDerivPoint[2],
                 reference::kDerivPoint[3]});
    r.user.give_g[0] = false;
    r.user.give_j[2] = false;
    r.control.mode = 1;
    r.control.diff_level = c.central ? 2 : 1;
    Qel_DerivLevel level = Qel_SomeG_SomeJ;
    r.check(&level, Qel_NoCheck, c.central ? 0.0 : c.interval, c.central ? c.interval : 0.0);
    EXPECT_NEAR(r.grad[0], reference::kDerivGradient[0], c.tol);
    EXPECT_NEAR(r.cjac[2], reference::kDerivJacobian[2], c.tol);
    EXPECT_EQ(r.info.missing_g, 1);
    EXPECT_EQ(r.info.missing_j, 1);
    EXPECT_DOUBLE_EQ(r.max_interval, c.interval * (1.0 + std::fabs(reference::kDerivPoint[2])));
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r.x[j], reference::kDerivPoint[j]);
  }
}

TEST(MissingDerivatives, UserStopRestoresX) {
  // The stop comes at each of the calls after the driver's two evaluations
  // at x: in the interval search (mode 0) or the estimates with the
  // caller's intervals (mode 1: one constraint call, one objective call).
  for (int mode : {0, 1}) {
    for (int stop = 3; stop <= (mode == 0 ? 8 : 4); ++stop) {
      ProblemRun r(4, 2, {0.3, -0.7, 1.1, 0.5});
      r.user.give_g[1] = false;
      r.user.give_j[4] = false;
      r.user.stop_at_call = stop;
      r.control.mode = mode;
      Qel_DerivLevel level = Qel_SomeG_SomeJ;
      r.check(&level, Qel_NoCheck, 1e-6, 1e-5);
      EXPECT_LT(r.comm.flag, 0) << mode << " " << stop;
      EXPECT_EQ(r.x, (std::vector<double>{0.3, -0.7, 1.1, 0.5})) << mode << " " << stop;
      EXPECT_EQ(level, Qel_SomeG_SomeJ);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
