// Beta and Gamma variates on the thread's generator: values after a fixed
// seeding against a model of the rejection methods, goodness of fit on
// equiprobable bins, edge cases of the methods, and the failure reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "random/internal.h"
#include "random/tests/random_reference.h"
#include "random/tests/thread_variate_reference.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = thread_variate_reference;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Routine = void (*)(double, double, int, double[], QelErrorRecord *);

// Each case reseeds with 1 and draws 400 values. The first eight are checked to 1e-13 relative,
// with a floor of 1e-300 so that an expected 0 still gets a tolerance. The sum is checked to
// 1e-11, and the count of values exactly 0 or exactly 1 must equal the model's.
void check_against_model(Routine fn, const ref::ShapeCase &c, const char *name) {
  std::vector<double> x(400);
  QelErrorRecord fail{};
  g05cbc(1);
  fn(c.a, c.b, 400, x.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  for (int k = 0; k < 8; ++k) {
    const double e = c.first[k];
    EXPECT_NEAR(x[static_cast<size_t>(k)], e, 1e-13 * std::max(std::fabs(e), 1e-300))
        << name << "(" << c.a << ", " << c.b << ") value " << k;
  }
  double sum = 0;
  int limits = 0;
  for (double v : x) {
    sum += v;
    limits += (v == 0.0 || v == 1.0);
    EXPECT_FALSE(std::isnan(v));
  }
  EXPECT_NEAR(sum, c.sum, 1e-11 * std::fabs(c.sum)) << name << "(" << c.a << ", " << c.b << ")";
  EXPECT_EQ(limits, c.limits) << name << "(" << c.a << ", " << c.b << ")";
}

TEST(ThreadBetaGamma, ValuesAgainstTheModelOfTheMethods) {
  for (const auto &c : ref::kBetaCases) check_against_model(g05fec, c, "g05fec");
  for (const auto &c : ref::kGammaCases) check_against_model(g05ffc, c, "g05ffc");
}

TEST(ThreadBetaGamma, MethodEdges) {
  std::vector<double> x(200), y(200);
  // Exchanging a and b gives 1 - x for the same uniforms (methods 2 to 4).
  for (const auto &ab : {std::pair<double, double>{2, 5}, {0.5, 3}, {0.3, 0.6}, {1, 3}}) {
    // Both calls start from seed 7, so they use the same uniforms, and the result for (b, a) must
    // mirror the one for (a, b) to within 1e-15.
    g05cbc(7);
    g05fec(ab.first, ab.second, 200, x.data(), nullptr);
    g05cbc(7);
    g05fec(ab.second, ab.first, 200, y.data(), nullptr);
    for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], 1 - y[k], 1e-15) << ab.first << " " << ab.second;
  }
  // Shape 1: exactly one uniform per variate, -b ln U.
  const double *u = random_reference::kSeededStreams[0].values;
  // After reseeding with 1, the five variates must equal -2.5 ln u[k] exactly, and the next
  // uniform drawn must be u[5].
  g05cbc(1);
  g05ffc(1.0, 2.5, 5, x.data(), nullptr);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(x[static_cast<size_t>(k)], -std::log(u[k]) * 2.5);
  EXPECT_EQ(g05cac(), u[5]);
  // Both powers of Jöhnk's method underflow for most pairs when a and b
  // are tiny: the variates still come, in [0, 1], about half of them at 0.
  g05fec(1e-4, 1e-4, 200, x.data(), nullptr);
  // These values continue from the state left by the shape-1 check; only their range is tested.
  for (double v : x) {
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
  }
  // Infinite parameters: the limits, without drawing.
  g05cbc(1);
  // After reseeding, three calls of three values each leave the next uniform at u[0], so infinite
  // parameters draw nothing.
  g05fec(0.5, INFINITY, 3, x.data(), nullptr);
  EXPECT_EQ(x[0], 0.0);
  g05fec(INFINITY, 2, 3, x.data(), nullptr);
  EXPECT_EQ(x[2], 1.0);
  g05ffc(INFINITY, 2, 3, x.data(), nullptr);
  EXPECT_EQ(x[1], INFINITY);
  EXPECT_EQ(g05cac(), u[0]);
}

TEST(ThreadBetaGamma, GoodnessOfFit) {
  const int n = 20000;
  std::vector<double> x(n);
  g05cbc(20261214);
  // Nineteen edges make 20 bins with n / 20 = 1000 expected in each. upper_bound puts a value
  // equal to an edge into the bin above.
  auto chi = [&](const double *edges) {
    int bins[20] = {};
    for (double v : x) ++bins[std::upper_bound(edges, edges + 19, v) - edges];
    double s = 0;
    for (int b : bins) s += (b - n / 20.0) * (b - n / 20.0) / (n / 20.0);
    return s;
  };
  for (const auto &c : ref::kBetaBins) {
    g05fec(c.a, c.b, n, x.data(), nullptr);
    EXPECT_LT(chi(c.edges), ref::kChiSquareCritical19) << "beta " << c.a << " " << c.b;
  }
  for (const auto &c : ref::kGammaBins) {
    g05ffc(c.a, c.b, n, x.data(), nullptr);
    EXPECT_LT(chi(c.edges), ref::kChiSquareCritical19) << "gamma " << c.a << " " << c.b;
  }
}

TEST(ThreadBetaGamma, Failures) {
  struct Args {
    Routine fn;
    double a = 1, b = 1;
    int n = 5;
  };
  // The call reseeds with 1 before each row. After the failure, x[0] must still be 7 and the next
  // uniform must be the stream's first, so nothing was written or drawn.
  auto call = [](Args &c) {
    double x[5] = {7, 7, 7, 7, 7};
    QelErrorRecord fail{};
    g05cbc(1);
    c.fn(c.a, c.b, c.n, x, &fail);
    EXPECT_EQ(x[0], 7.0);
    EXPECT_EQ(g05cac(), random_reference::kSeededStreams[0].values[0]);  // nothing drawn
    return fail;
  };
  // The first row breaks a, b and n together and gets the report about a, so a is checked before b
  // and n.
  testing::check_failures(
      Args{g05fec}, call,
      {
          {set(&Args::a, 0.0).set(&Args::b, -1.0).set(&Args::n, 0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = 0."}},
          {set(&Args::a, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = nan."}},
          {set(&Args::b, -2.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = -2."}},
          {set(&Args::b, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = nan."}},
          {set(&Args::n, 0),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 0: n = 0."}},
      });
  testing::check_failures(
      Args{g05ffc}, call,
      {
          {set(&Args::a, -0.5),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = -0.5."}},
          {set(&Args::a, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = nan."}},
          {set(&Args::b, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = nan."}},
          {set(&Args::a, 2.0).set(&Args::n, -3),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 0: n = -3."}},
      });
  QelErrorRecord fail{};
  // A null x is reported as a bad value of parameter x.
  g05ffc(2, 1, 3, nullptr, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter x had an illegal value.");
  double x[2];
  // A later successful call overwrites the earlier message with the no-error text, using the same
  // record.
  g05fec(2, 2, 2, x, &fail);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
