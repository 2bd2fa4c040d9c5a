// qel_quad_nonadaptive: where it stops (21, 43 or 87 evaluations), its
// results against closed forms, and the degenerate and reversed intervals.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services.h"
#include "support/quadrature/internal.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel;

#include "support/quadrature/tests/multidim_integrals.inc"

// Looks up the closed-form value by name in kLineIntegrals; an unknown name records a test failure
// and returns 0.0 so the remaining cases still run.
double reference(const char *name) {
  for (const NamedIntegral &r : kLineIntegrals)
    if (std::string(name) == r.name) return r.value;
  ADD_FAILURE() << name;
  return 0.0;
}

// The integrand rides in the first word; the others are checked to pass
// through unchanged.
struct Integrand {
  std::function<double(double)> f;
  // Every abscissa in the order the routine asks for it; its size shows which stage stopped (21,
  // 43 or 87).
  std::vector<double> points;
};
// Only the addresses of these words matter: integrand checks that they arrive unchanged as u2, u3
// and u4.
int kWord2, kWord3, kWord4;

double integrand(const double *x, void *u1, void *u2, void *u3, void *u4) {
  EXPECT_EQ(u2, &kWord2);
  EXPECT_EQ(u3, &kWord3);
  EXPECT_EQ(u4, &kWord4);
  auto *g = static_cast<Integrand *>(u1);
  g->points.push_back(*x);
  return g->f(*x);
}
// Casts fn back to the five-argument signature that run wrapped, integrand's own; the two must
// agree.
double evaluate(QuadUserFunction fn, const double *x, void *u1, void *u2, void *u3, void *u4) {
  return reinterpret_cast<double (*)(const double *, void *, void *, void *, void *)>(fn)(x, u1, u2, u3, u4);
}

struct Outcome {
  // -7.0 is a value no case expects, so an output the routine left unwritten would show.
  double result = -7.0;
  double abserr = -7.0;
  std::vector<double> points;
};

Outcome run(std::function<double(double)> f, double a, double b, double epsabs, double epsrel) {
  Integrand g{std::move(f), {}};
  Outcome o;
  qel_quad_nonadaptive(qel_quad_user_function(&integrand), evaluate, &a, &b, &epsabs, &epsrel, &o.result, &o.abserr,
                       &g, &kWord2, &kWord3, &kWord4);
  o.points = g.points;
  return o;
}

TEST(NonadaptiveQuadrature, StopsAtTheFirstRuleMeetingTheAccuracy) {
  struct Case {
    const char *name;
    std::function<double(double)> f;
    double a, b, epsabs, epsrel;
    std::size_t points;
  };
  const Case cases[] = {
      {"exp_0_1", [](double x) { return std::exp(x); }, 0.0, 1.0, 0.0, 1e-10, 21},
      {"lorentz_4", [](double x) { return 1.0 / (1.0 + 4.0 * x * x); }, -1.0, 1.0, 1e-8, 0.0, 43},
      {"lorentz_4", [](double x) { return 1.0 / (1.0 + 4.0 * x * x); }, -1.0, 1.0, 1e-10, 0.0, 87},
      // No tolerance at all: all three rules.
      {"runge_narrow", [](double x) { return 1.0 / (1.0 + 400.0 * x * x); }, -1.0, 1.0, 0.0, 0.0, 87},
  };
  for (const Case &c : cases) {
    const Outcome o = run(c.f, c.a, c.b, c.epsabs, c.epsrel);
    EXPECT_EQ(o.points.size(), c.points) << c.name;
    const double exact = reference(c.name);
    // The error estimate bounds the true error.
    EXPECT_LE(std::fabs(o.result - exact), o.abserr) << c.name;
    // The routine returns after the 87-point stage whether or not accept passed, so the tolerance
    // is only checked for earlier stops.
    if (c.points < 87) {
      EXPECT_LE(o.abserr, std::max(c.epsabs, c.epsrel * std::fabs(o.result))) << c.name;
    }
  }
}

TEST(NonadaptiveQuadrature, PolynomialOfDegreeNineteenStopsAfterTwentyOnePoints) {
  // The 10-point Gauss and the 21-point Kronrod rules are both exact for degree 19, so res21 -
  // res10 is rounding alone and the floor 50 eps resabs decides; with f >= 0 on [0, 2], resabs is
  // the integral itself.
  const Outcome o = run([](double x) { return std::pow(x, 19) + 3.0 * std::pow(x, 4); }, 0.0, 2.0, 1e-6, 0.0);
  EXPECT_EQ(o.points.size(), 21u);
  const double exact = std::pow(2.0, 20) / 20.0 + 3.0 * 32.0 / 5.0;
  EXPECT_NEAR(o.result, exact, 1e-15 * exact);
  // The estimate is the round-off floor 50 eps resabs.
  EXPECT_NEAR(o.abserr, 50.0 * qel_machine_precision() * exact, 1e-3 * o.abserr);
}

TEST(NonadaptiveQuadrature, EmptyAndReversedIntervals) {
  // a == b gives h = 0: all 21 points fall on the centre, resabs and resasc are 0, and the zero
  // estimate meets even a zero tolerance.
  const Outcome empty = run([](double x) { return std::exp(x); }, 0.5, 0.5, 0.0, 0.0);
  EXPECT_EQ(empty.result, 0.0);
  EXPECT_EQ(empty.abserr, 0.0);
  ASSERT_EQ(empty.points.size(), 21u);
  for (const double x : empty.points) EXPECT_EQ(x, 0.5);

  // Reversing flips the sign of h only; the estimates use |h| and fabs, so abserr and the stopping
  // stage match.
  for (const double epsabs : {1e-8, 0.0}) {
    const Outcome forward = run([](double x) { return 1.0 / (1.0 + 25.0 * x * x); }, -0.5, 1.0, epsabs, 0.0);
    const Outcome backward = run([](double x) { return 1.0 / (1.0 + 25.0 * x * x); }, 1.0, -0.5, epsabs, 0.0);
    EXPECT_EQ(backward.result, -forward.result);
    EXPECT_EQ(backward.abserr, forward.abserr);
    EXPECT_EQ(backward.points.size(), forward.points.size());
  }
}

TEST(NonadaptiveQuadrature, FirstPointsAreTheCentreThenUpperBeforeLower) {
  // The centre 1.0 comes first, then c + h x for the first node before c - h x.
  const Outcome o = run([](double x) { return x; }, 0.0, 2.0, 1.0, 0.0);
  ASSERT_EQ(o.points.size(), 21u);
  EXPECT_EQ(o.points[0], 1.0);
  EXPECT_GT(o.points[1], 1.0);
  EXPECT_EQ(o.points[1] - 1.0, 1.0 - o.points[2]);
}

}  // namespace QEL_UNITY_ID
}  // namespace
