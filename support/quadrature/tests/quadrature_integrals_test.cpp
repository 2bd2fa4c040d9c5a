// Classic test integrals through d01sjc, d01smc, D01AJF and D01AMF against
// mpmath values: smooth integrands, end-point and interior singularities,
// a sharp peak, oscillation, reversed limits, infinite and semi-infinite
// ranges.  Each result must meet the requested accuracy and its error
// estimate must cover the true error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/quadrature/internal.h"
#include "support/quadrature/tests/quadrature_helpers.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel::quadtest;

#include "quadrature_integrals.inc"

// Searches kIntegralReference linearly by exact name. An unknown name records a non-fatal failure
// and returns NAN, so every comparison in expect_accurate against it is false and fails too,
// rather than passing quietly.
double reference(const char *name) {
  for (const IntegralReference &r : kIntegralReference)
    if (std::strcmp(r.name, name) == 0) return r.value;
  ADD_FAILURE() << "no reference value for " << name;
  return NAN;
}

constexpr double kPi = 3.14159265358979323846;

// One integral over a finite range. a may exceed b (exp_1_0 runs from 1 down to 0). epsrel is the
// only tolerance, since the tests pass epsabs = 0.
struct FiniteCase {
  const char *name;
  QelIntegrand f;
  double a, b;
  double epsrel;
};

// range and inf name the same range for the two flavours: range goes to d01smc, inf to D01AMF (1
// above bound, -1 below it, 2 the whole line). bound is the finite end of a half line.
struct InfiniteCase {
  const char *name;
  QelIntegrand f;
  Qel_InfiniteRange range;
  int inf;
  double bound;
  double epsrel;
};

// The integrands, as the generator defines them.
const FiniteCase kFinite[] = {
    {"exp_0_1", [](double x, void *) { return std::exp(x); }, 0.0, 1.0, 1e-12},
    {"log_over_sqrt", [](double x, void *) { return std::log(x) / std::sqrt(x); }, 0.0, 1.0, 1e-10},
    {"inv_sqrt", [](double x, void *) { return 1.0 / std::sqrt(x); }, 0.0, 1.0, 1e-10},
    {"x_pow_minus_0_8", [](double x, void *) { return std::pow(x, -0.8); }, 0.0, 1.0, 1e-8},
    {"log_abs_third", [](double x, void *) { return std::log(std::fabs(x - 1.0 / 3.0)); }, 0.0, 1.0, 1e-10},
    {"peak_0_3", [](double x, void *) { return 1.0 / ((x - 0.3) * (x - 0.3) + 1e-4); }, 0.0, 1.0, 1e-10},
    {"cos_100_sin", [](double x, void *) { return std::cos(100.0 * std::sin(x)); }, 0.0, kPi, 1e-9},
    {"x_sin_30x_cos_x", [](double x, void *) { return x * std::sin(30.0 * x) * std::cos(x); }, 0.0, 2.0 * kPi,
     1e-10},
    {"exp_1_0", [](double x, void *) { return std::exp(x); }, 1.0, 0.0, 1e-12},
};

const InfiniteCase kInfinite[] = {
    {"exp_minus_x_upper", [](double x, void *) { return std::exp(-x); }, Qel_UpperSemiInfinite, 1, 0.0, 1e-10},
    {"exp_x_lower_1", [](double x, void *) { return std::exp(x); }, Qel_LowerSemiInfinite, -1, 1.0, 1e-10},
    {"gauss_line", [](double x, void *) { return std::exp(-x * x); }, Qel_Infinite, 2, 0.0, 1e-10},
    {"cauchy_line", [](double x, void *) { return 1.0 / (1.0 + x * x); }, Qel_Infinite, 2, 0.0, 1e-10},
    {"log_over_1p100x2", [](double x, void *) { return std::log(x) / (1.0 + 100.0 * x * x); },
     Qel_UpperSemiInfinite, 1, 0.0, 1e-8},
    {"inv_sqrt_exp", [](double x, void *) { return std::exp(-x) / std::sqrt(x); }, Qel_UpperSemiInfinite, 1, 0.0,
     1e-8},
    {"x2_exp_from_2", [](double x, void *) { return x * x * std::exp(-x); }, Qel_UpperSemiInfinite, 1, 2.0, 1e-10},
    {"exp_cos_5x_upper", [](double x, void *) { return std::exp(-x / 2.0) * std::cos(5.0 * x); },
     Qel_UpperSemiInfinite, 1, 0.0, 1e-10},
};

// Subinterval limit for the by-value calls. The by-reference calls get LW = 4 * kLimit and LIW =
// kLimit, which gives them the same limit, since each subinterval takes four doubles of W and one
// int of IW.
constexpr int kLimit = 500;

// The true error is within the requested accuracy (with a margin of a few
// roundings of the result) and within the returned estimate.
void expect_accurate(const char *what, const char *name, double result, double abserr, double epsrel) {
  const double exact = reference(name);
  const double error = std::fabs(result - exact);
  // Allows eight roundings of the exact value. For exp_0_1, exact = 1.71828..., so slack is about
  // 3.0e-15.
  const double slack = 8.0 * 2.2e-16 * std::fabs(exact);
  EXPECT_LE(error, epsrel * std::fabs(exact) + slack) << what << " " << name << ": result " << result;
  // The returned estimate must bound the true error, or it is of no use to a caller who only sees
  // abserr.
  EXPECT_LE(error, abserr + slack) << what << " " << name << ": estimate " << abserr << " below the true error";
  // The estimate itself must also meet the requested accuracy, with a relative margin of 1e-6 for
  // rounding in the comparison.
  EXPECT_LE(abserr, epsrel * std::fabs(exact) * (1.0 + 1e-6)) << what << " " << name;
}

TEST(QuadratureIntegrals, FiniteByValue) {
  for (const FiniteCase &c : kFinite) {
    double result = NAN, abserr = NAN;
    QelQuadIntervals qp{};
    QelErrorRecord fail = quiet_record();
    d01sjc(c.f, c.a, c.b, 0.0, c.epsrel, kLimit, &result, &abserr, &qp, nullptr, &fail);
    EXPECT_EQ(fail.code, 0) << c.name << ": " << fail.message;
    expect_accurate("d01sjc", c.name, result, abserr, c.epsrel);
    // Sorted by left end, the subintervals tile the range (for b < a each
    // runs from its end on the side of a down to the other).
    const int n = qp.interval_count;
    ASSERT_GE(n, 1);
    // The first rule application uses 21 points on the whole range, and each of the n - 1
    // bisections applies the rule to both halves: 21 + 42(n - 1) = 21(2n - 1). For n = 3 that is
    // 105.
    EXPECT_EQ(qp.evaluation_count, 21 * (2 * n - 1)) << c.name;
    if (c.a < c.b) {
      EXPECT_EQ(qp.left_ends[0], c.a) << c.name;
      EXPECT_EQ(qp.right_ends[n - 1], c.b) << c.name;
      for (int i = 0; i + 1 < n; ++i) EXPECT_EQ(qp.right_ends[i], qp.left_ends[i + 1]) << c.name << " " << i;
    } else {
      EXPECT_EQ(qp.right_ends[0], c.b) << c.name;
      EXPECT_EQ(qp.left_ends[n - 1], c.a) << c.name;
      for (int i = 0; i + 1 < n; ++i) EXPECT_EQ(qp.left_ends[i], qp.right_ends[i + 1]) << c.name << " " << i;
    }
    // The front end allocates the four arrays on every successful call, so each case releases them
    // before the next call reuses nothing.
    release(qp);
  }
}

TEST(QuadratureIntegrals, FiniteByReference) {
  for (const FiniteCase &c : kFinite) {
    const WorkerCall w = call_d01ajf(c.f, nullptr, c.a, c.b, 0.0, c.epsrel, 4 * kLimit, kLimit);
    EXPECT_EQ(w.ifail, 0) << c.name << ": " << w.record;
    EXPECT_EQ(w.record.substr(0, 4), "NONE") << c.name;
    expect_accurate("D01AJF", c.name, w.result, w.abserr, c.epsrel);
  }
}

TEST(QuadratureIntegrals, InfiniteByValue) {
  for (const InfiniteCase &c : kInfinite) {
    double result = NAN, abserr = NAN;
    QelQuadIntervals qp{};
    QelErrorRecord fail = quiet_record();
    d01smc(c.f, c.range, c.bound, 0.0, c.epsrel, kLimit, &result, &abserr, &qp, nullptr, &fail);
    EXPECT_EQ(fail.code, 0) << c.name << ": " << fail.message;
    expect_accurate("d01smc", c.name, result, abserr, c.epsrel);
    // Each rule application costs 30 evaluations on the whole line and 15 on a half line, so n
    // subintervals cost per_rule * (2n - 1), as in the finite count.
    const int per_rule = c.inf == 2 ? 30 : 15;
    EXPECT_EQ(qp.evaluation_count, per_rule * (2 * qp.interval_count - 1)) << c.name;
    release(qp);
  }
}

TEST(QuadratureIntegrals, InfiniteByReference) {
  for (const InfiniteCase &c : kInfinite) {
    // The integrand is not used through comm here, so nullptr is passed; carried_integrand still
    // forwards it unchanged.
    const WorkerCall w = call_d01amf(c.f, nullptr, c.bound, c.inf, 0.0, c.epsrel, 4 * kLimit, kLimit);
    EXPECT_EQ(w.ifail, 0) << c.name << ": " << w.record;
    expect_accurate("D01AMF", c.name, w.result, w.abserr, c.epsrel);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
