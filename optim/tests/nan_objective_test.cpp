// Objectives that return NaN, at the start or once the minimiser has
// moved: every minimiser and derivative check ends in bounded time (the
// sanitizer build runs them) and none reports success with a NaN value or
// a point that is not a minimum.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "optim/qel_e04.h"

namespace {
namespace QEL_UNITY_ID {

// A convex quadratic with its minimum at (1, 2); NaN at the start (every
// call), or once x[0] exceeds 0.5 (the minimiser meets it on the way).
enum class Where { kEverywhere, kOnTheWay };

template <Where W>
void quadratic(int, const double x[], double *objf, double g[], QelCallContext *) {
  const double nan = std::nan("");
  const bool bad = W == Where::kEverywhere || x[0] > 0.5;
  *objf = bad ? nan : (x[0] - 1.0) * (x[0] - 1.0) + 2.0 * (x[1] - 2.0) * (x[1] - 2.0);
  g[0] = bad ? nan : 2.0 * (x[0] - 1.0);
  g[1] = bad ? nan : 4.0 * (x[1] - 2.0);
}

void quadratic_hessian(int, const double[], double hesl[], double hesd[], QelCallContext *) {
  hesl[0] = 0.0;
  hesd[0] = 2.0;
  hesd[1] = 4.0;
}

struct Outcome {
  QelErrorRecord fail{};
  double x[2] = {0.0, 0.0}, g[2] = {0.0, 0.0}, objf = 0.0;
};

QelOptimiserOptions silent() {
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  o.print_level = Qel_NoPrint;
  o.list = 0;
  return o;
}

// One run of a minimiser (its call given the options) from (0, 0) with
// printing off; the option arrays released after.
template <class Call>
Outcome minimise(Call call) {
  Outcome r;
  QelOptimiserOptions o = silent();
  call(r, o);
  QelErrorRecord ignore{};
  e04xzc(&o, "", &ignore);
  return r;
}

template <Where W>
Outcome conjugate_gradient() {
  return minimise([](Outcome &r, QelOptimiserOptions &o) {
    e04dgc(2, quadratic<W>, r.x, &r.objf, r.g, &o, nullptr, &r.fail);
  });
}

template <Where W>
Outcome modified_newton() {
  return minimise([](Outcome &r, QelOptimiserOptions &o) {
    double bl[2] = {-10, -10}, bu[2] = {10, 10};
    e04lbc(2, quadratic<W>, quadratic_hessian, Qel_Bounds, bl, bu, r.x, &r.objf, r.g, &o, nullptr, &r.fail);
  });
}

template <Where W>
Outcome sqp() {
  return minimise([](Outcome &r, QelOptimiserOptions &o) {
    o.print_deriv = Qel_D_NoPrint;
    o.verify_grad = Qel_NoCheck;
    const double bl[2] = {-10, -10}, bu[2] = {10, 10};
    e04ucc(2, 0, 0, nullptr, 2, bl, bu, quadratic<W>, nullptr, r.x, &r.objf, r.g, &o, nullptr, &r.fail);
  });
}

Outcome gradient_check() {
  Outcome r;
  e04hcc(2, quadratic<Where::kEverywhere>, r.x, &r.objf, r.g, nullptr, &r.fail);
  return r;
}

Outcome hessian_check() {
  Outcome r;
  double hesl[1], hesd[2];
  e04hdc(2, quadratic<Where::kEverywhere>, quadratic_hessian, r.x, r.g, hesl, hesd, nullptr, &r.fail);
  return r;
}

// Each ends with its failure or warning: the first evaluation's NaN fails
// the derivative check that e04lbc and the checks themselves make; a NaN
// met by a line search ends it (e04lbc's once never ended, its trial steps
// counting past the largest int); the other minimisers end with their
// warnings, e04dgc and e04lbc at the last point with a number, e04ucc
// near it.
TEST(NaNObjective, EveryRoutineEndsWithoutSuccess) {
  struct Case {
    const char *what;
    std::function<Outcome()> run;
    int code;
    bool kept_a_number;
  } cases[] = {
      {"e04dgc everywhere", conjugate_gradient<Where::kEverywhere>, QW_NO_IMPROVEMENT, false},
      {"e04dgc on the way", conjugate_gradient<Where::kOnTheWay>, QW_NO_IMPROVEMENT, true},
      {"e04lbc everywhere", modified_newton<Where::kEverywhere>, QE_DERIV_ERRORS, false},
      {"e04lbc on the way", modified_newton<Where::kOnTheWay>, QW_COND_MIN, true},
      {"e04ucc everywhere", sqp<Where::kEverywhere>, QW_KT_CONDITIONS, false},
      {"e04ucc on the way", sqp<Where::kOnTheWay>, QW_KT_CONDITIONS, true},
      {"e04hcc", gradient_check, QE_DERIV_ERRORS, false},
      {"e04hdc", hessian_check, QE_DERIV_ERRORS, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = c.run();
    EXPECT_EQ(r.fail.code, c.code) << r.fail.message;
    if (c.kept_a_number) {
      EXPECT_TRUE(std::isfinite(r.objf));
      EXPECT_LE(r.x[0], 0.5);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
