// The gradient and second-derivative checks along two fixed directions,
// and the line search of the modified-Newton iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "optim/internal.h"
#include "optim/tests/hs_problems.h"
#include "optim/tests/modified_newton_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using optim_test::HsSetup;
using optim_test::hs_hessian;
using optim_test::hs_objective;

TEST(DirectionalDerivCheck, DirectionsFollowTheirRecurrence) {
  double p1[4], p2[4];
  qel_check_directions(4, p1, p2);
  double dot = 0.0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p1[i], reference::kCheckDirection1[i], 1e-15) << i;
    EXPECT_NEAR(p2[i], reference::kCheckDirection2[i], 1e-15) << i;
    dot += p1[i] * p2[i];
  }
  EXPECT_NEAR(dot, 0.0, 1e-15);
  double q1[1] = {9}, q2[1] = {9};
  qel_check_directions(1, q1, q2);
  EXPECT_EQ(q1[0], 0.0);
  EXPECT_EQ(q2[0], 0.5726);
}

TEST(DirectionalDerivCheck, PackedQuadraticForm) {
  // H = [[2, 1, 0], [1, 3, -1], [0, -1, 4]], p = (1, -2, 0.5).
  const double hesl[3] = {1, 0, -1}, hesd[3] = {2, 3, 4}, p[3] = {1, -2, 0.5};
  double hp[3], php;
  qel_packed_quadratic_form(3, hesl, hesd, p, hp, &php);
  EXPECT_EQ(hp[0], 0.0);
  EXPECT_EQ(hp[1], -5.5);
  EXPECT_EQ(hp[2], 4.0);
  EXPECT_EQ(php, 13.0);
}

// The problems and points of the check tests: HS38 (four variables with
// coupling) away from its minimum, and HS5.
struct CheckCase {
  const char *name;
  int n;
  double x[4];
};
constexpr CheckCase kChecks[] = {{"HS38", 4, {-1.2, 0.7, 0.4, 1.3}}, {"HS5", 2, {0.3, -0.8}}};

// The records and arrays of the checks at one point.
struct CheckRun {
  const CheckCase &c;
  HsSetup u;
  QelCallContext comm{};
  QelErrorRecord fail{};
  std::vector<double> g, hesl, hesd;
  double objf = 0.0;
  explicit CheckRun(const CheckCase &cc) : c(cc), g(cc.n), hesl(cc.n * (cc.n - 1) / 2 + 1), hesd(cc.n) {
    u.name = cc.name;
    comm.user[0] = &u;
  }
  void gradient_check() { e04hcc(c.n, hs_objective, c.x, &objf, g.data(), &comm, &fail); }
  void hessian_check() {
    e04hdc(c.n, hs_objective, hs_hessian, c.x, g.data(), hesl.data(), hesd.data(), &comm, &fail);
  }
};

TEST(DirectionalDerivCheck, CorrectDerivativesAreAccepted) {
  for (const CheckCase &c : kChecks) {
    SCOPED_TRACE(c.name);
    CheckRun r(c);
    r.gradient_check();
    EXPECT_EQ(r.fail.code, 0) << r.fail.message;
    EXPECT_EQ(r.comm.nf, 3);
    EXPECT_EQ(r.comm.first, 0);
    double f, gg[4], hd[4], hl[6];
    optim_test::hs_values(c.name, c.x, &f, gg, hd, hl);
    EXPECT_EQ(r.objf, f);
    r.hessian_check();
    EXPECT_EQ(r.fail.code, 0) << r.fail.message;
    EXPECT_EQ(r.comm.nf, 3);  // e04hdc does not count its calls
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(r.hesd[i], hd[i]);
  }
}

TEST(DirectionalDerivCheck, WrongElementsAreFound) {
  struct Case {
    const char *name;
    int gradient, diag, low;
    const char *routine;  // which check must find it
  };
  const Case cases[] = {
      {"HS38", 0, -1, -1, "e04hcc"}, {"HS38", 3, -1, -1, "e04hcc"}, {"HS5", 1, -1, -1, "e04hcc"},
      {"HS38", -1, 2, -1, "e04hdc"}, {"HS38", -1, -1, 5, "e04hdc"}, {"HS38", -1, -1, 4, "e04hdc"},
      {"HS5", -1, 0, -1, "e04hdc"},  {"HS5", -1, -1, 0, "e04hdc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.routine + " " + std::to_string(c.gradient) + std::to_string(c.diag) +
                 std::to_string(c.low));
    CheckRun r(std::strcmp(c.name, "HS38") == 0 ? kChecks[0] : kChecks[1]);
    r.u.wrong_gradient = c.gradient;
    r.u.wrong_hessian_diag = c.diag;
    r.u.wrong_hessian_low = c.low;
    r.gradient_check();
    if (std::strcmp(c.routine, "e04hdc") == 0) {
      ASSERT_EQ(r.fail.code, 0);
      r.hessian_check();
    }
    EXPECT_EQ(r.fail.code, QE_DERIV_ERRORS);
    EXPECT_STREQ(r.fail.message,
                 "QE_DERIV_ERRORS:\n  Large errors were found in the derivatives of the objective function.");
  }
}

TEST(DirectionalDerivCheck, OneVariableAndRefusalsAndStops) {
  HsSetup u;
  u.name = "HS45";  // only the count of calls matters here
  QelCallContext comm{};
  comm.user[0] = &u;
  QelErrorRecord fail{};
  double x[5] = {1, 2, 3, 4, 5}, g[5], hesl[10], hesd[5], objf;
  // n = 1: two objective calls, the first direction being empty.
  e04hcc(1, [](int, const double x1[], double *f, double g1[], QelCallContext *) {
    *f = x1[0] * x1[0];
    g1[0] = 2 * x1[0];
  }, x, &objf, g, &comm, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(comm.nf, 2);
  e04hcc(0, hs_objective, x, &objf, g, &comm, &fail);
  EXPECT_EQ(fail.code, QE_INT_ARG_LT);
  EXPECT_STREQ(fail.message, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.");
  e04hdc(0, hs_objective, hs_hessian, x, g, hesl, hesd, &comm, &fail);
  EXPECT_EQ(fail.code, QE_INT_ARG_LT);
  // The functions and arrays that a check would call or use are given.
  const int calls = u.objective_calls;
  struct Null {
    bool objfun, hessfun, x, g, objf, hesl, hesd;
    const char *name;
  } nulls[] = {{true, false, false, false, false, false, false, "objfun"},
               {false, false, true, false, false, false, false, "x"},
               {false, false, false, false, true, false, false, "objf"},
               {false, false, false, true, false, false, false, "g"},
               {false, true, false, false, false, false, false, "hessfun"},
               {false, false, false, false, false, true, false, "hesl"},
               {false, false, false, false, false, false, true, "hesd"}};
  for (const Null &z : nulls) {
    SCOPED_TRACE(z.name);
    const std::string text = std::string("QE_BAD_PARAM:\n  On entry, parameter ") + z.name + " had an illegal value.";
    if (!z.hessfun && !z.hesl && !z.hesd) {
      e04hcc(5, z.objfun ? nullptr : hs_objective, z.x ? nullptr : x, z.objf ? nullptr : &objf, z.g ? nullptr : g,
             &comm, &fail);
      EXPECT_EQ(fail.code, QE_BAD_PARAM);
      EXPECT_EQ(fail.message, text);
    }
    if (!z.objf) {
      e04hdc(5, z.objfun ? nullptr : hs_objective, z.hessfun ? nullptr : hs_hessian, z.x ? nullptr : x,
             z.g ? nullptr : g, z.hesl ? nullptr : hesl, z.hesd ? nullptr : hesd, &comm, &fail);
      EXPECT_EQ(fail.code, QE_BAD_PARAM);
      EXPECT_EQ(fail.message, text);
    }
  }
  EXPECT_EQ(u.objective_calls, calls);
  // A user stop in either check.
  u.stop_at_objective = u.objective_calls + 2;
  e04hcc(5, hs_objective, x, &objf, g, &comm, &fail);
  EXPECT_EQ(fail.code, QE_USER_STOP);
  EXPECT_EQ(fail.errnum, -7);
  u.stop_at_hessian = 1;
  e04hdc(5, hs_objective, hs_hessian, x, g, hesl, hesd, &comm, &fail);
  EXPECT_EQ(fail.code, QE_USER_STOP);
  EXPECT_EQ(fail.errnum, -3);
  EXPECT_STREQ(fail.message, "QE_USER_STOP:\n  User requested termination, user flag value = -3.");
  // A null call context is replaced by a local one.
  fail = QelErrorRecord{};
  e04hcc(1, [](int, const double x1[], double *f, double g1[], QelCallContext *) {
    *f = x1[0];
    g1[0] = 1;
  }, x, &objf, g, nullptr, &fail);
  EXPECT_EQ(fail.code, 0);
}

// The line search along d on F(y) = sum (y_i - c_i)^2 / 2 ... with its
// workspace in the call context.
struct Quad {
  static void f(int n, const double y[], double *objf, double g[], QelCallContext *comm) {
    const double *c = static_cast<const double *>(comm->user[0]);
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      s += 0.5 * (y[i] - c[i]) * (y[i] - c[i]);
      g[i] = y[i] - c[i];
    }
    *objf = s;
    *static_cast<int *>(comm->user[1]) += 1;
  }
};

TEST(NewtonLinesearch, QuadraticWithTheFirstTrialAtItsMinimum) {
  // From x = 0 along d = c the minimum is at alpha = 1: one evaluation.
  double c[2] = {3.0, -4.0}, x[2] = {0.0, 0.0}, g[2] = {-3.0, 4.0}, d[2] = {3.0, -4.0};
  double f = 12.5, alpha = 1.0, work[6];
  int calls = 0, count = -1, failure = -1;
  QelCallContext comm{};
  comm.user[0] = c;
  comm.user[1] = &calls;
  comm.opt_work = work;
  comm.first = 1;
  qel_newton_linesearch(2, Quad::f, 1e-10, 1e-10, 0.9, 10.0, d, -25.0, x, &f, &alpha, g, &count, &failure, &comm);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(comm.first, 0);
  EXPECT_EQ(alpha, 1.0);
  EXPECT_EQ(x[0], 3.0);
  EXPECT_EQ(x[1], -4.0);
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(g[0], 0.0);
}

TEST(NewtonLinesearch, RefusalsLeaveThePointAlone) {
  double c[1] = {1.0}, work[3];
  int calls = 0;
  QelCallContext comm{};
  comm.user[0] = c;
  comm.user[1] = &calls;
  comm.opt_work = work;
  struct Case {
    double alpha, alpha_max, g0;
  };
  // An ascent direction; alpha_max no larger than 2 tolabs; a zero step.
  const Case cases[] = {{1.0, 10.0, 1.0}, {1.0, 2e-3, -1.0}, {0.0, 10.0, -1.0}};
  for (const Case &k : cases) {
    double x[1] = {0.0}, g[1] = {-1.0}, d[1] = {1.0}, f = 0.5, alpha = k.alpha;
    int count = -1, failure = -1;
    qel_newton_linesearch(1, Quad::f, 1e-10, 1e-3, 0.0, k.alpha_max, d, k.g0, x, &f, &alpha, g, &count, &failure,
                          &comm);
    EXPECT_EQ(failure, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(f, 0.5);
  }
  EXPECT_EQ(calls, 0);
}

TEST(NewtonLinesearch, StepsThatOnlyIncreaseFEndInFailureAfterReductions) {
  // A direction claimed downhill along which F rises: every reduction of
  // the step fails the sufficient-decrease test until the step is tolabs.
  double c[1] = {-1.0}, work[3];
  int calls = 0;
  QelCallContext comm{};
  comm.user[0] = c;
  comm.user[1] = &calls;
  comm.opt_work = work;
  double x[1] = {0.0}, g[1] = {1.0}, d[1] = {1.0}, f = 0.5, alpha = 1.0;
  int count = 0, failure = 0;
  qel_newton_linesearch(1, Quad::f, 1e-12, 1e-6, 0.5, 10.0, d, -1.0, x, &f, &alpha, g, &count, &failure, &comm);
  EXPECT_EQ(failure, 1);
  EXPECT_GT(count, 2);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(f, 0.5);
  EXPECT_EQ(g[0], 1.0);
}

TEST(NewtonLinesearch, FindsTheMinimumOfACubicAlongTheLine) {
  // F(y) = y^3/3 - y from 0 along d = 1: the minimum is at y = 1, first
  // trial at 4; with eta small the search must bracket and interpolate.
  struct Cubic {
    static void f(int, const double y[], double *objf, double g[], QelCallContext *) {
      *objf = y[0] * y[0] * y[0] / 3 - y[0];
      g[0] = y[0] * y[0] - 1;
    }
  };
  double work[3];
  QelCallContext comm{};
  comm.opt_work = work;
  double x[1] = {0.0}, g[1] = {-1.0}, d[1] = {1.0}, f = 0.0, alpha = 4.0;
  int count = 0, failure = 1;
  qel_newton_linesearch(1, Cubic::f, 1e-12, 1e-12, 0.01, 10.0, d, -1.0, x, &f, &alpha, g, &count, &failure, &comm);
  EXPECT_EQ(failure, 0);
  EXPECT_LE(std::fabs(g[0]), 0.01);  // |directional derivative| <= eta |g0|
  EXPECT_NEAR(x[0], 1.0, 0.01);
  EXPECT_EQ(x[0], alpha);
  EXPECT_EQ(f, x[0] * x[0] * x[0] / 3 - x[0]);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
