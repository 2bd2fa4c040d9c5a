// erfc, erf, the Normal tails and Dawson's integral: accuracy against mpmath
// by region, values at the region edges, NaN and infinity, and the
// by-reference forms qel_erfc_f and qel_dawson_f.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "specfun/internal.h"
#include "specfun/tests/accuracy.h"
#include "specfun/tests/reference_values_error_function.h"

namespace {

using qel::accuracy::Bound;
using qel::accuracy::Measure;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Relative errors in units of 2^-52, floored at DBL_MIN.  Where a result
// underflows the routines give 0 and the error is absolute (below DBL_MIN).
// The Normal tails are measured against their envelope: their argument
// x/sqrt 2 carries a rounding that the tail magnifies by about x^2.  The
// erfc expansion's own accuracy falls off in the far tail (about 20 units
// near x = 24), which the positive-argument bound reflects.
constexpr Bound kBounds[] = {
    {"s15adc", "two", Measure::Relative, 0.5},
    {"s15adc", "negative", Measure::Relative, 4},
    {"s15adc", "positive", Measure::Relative, 25},
    {"s15adc", "zero", Measure::Absolute, 2e-309},
    {"s15aec", "series", Measure::Relative, 1.5},
    {"s15aec", "tail", Measure::Relative, 1},
    {"s15aec", "one", Measure::Relative, 0.5},
    {"s15abc", "centre", Measure::TailEnvelope, 4},
    {"s15abc", "near_one", Measure::TailEnvelope, 0.5},
    {"s15abc", "far_tail", Measure::TailEnvelope, 1.5},
    {"s15abc", "zero", Measure::Absolute, 2e-309},
    {"s15abc", "one", Measure::Relative, 0.5},
    {"s15acc", "centre", Measure::TailEnvelope, 4},
    {"s15acc", "near_one", Measure::TailEnvelope, 0.5},
    {"s15acc", "far_tail", Measure::TailEnvelope, 1.5},
    {"s15acc", "zero", Measure::Absolute, 2e-309},
    {"s15acc", "one", Measure::Relative, 0.5},
    {"s15afc", "zero_arg", Measure::Absolute, 0},
    {"s15afc", "tiny", Measure::Relative, 0.5},
    {"s15afc", "series", Measure::Relative, 6},
    {"s15afc", "asymptotic", Measure::Relative, 2},
    {"s15afc", "reciprocal", Measure::Relative, 1},
    // 0 from 2.24e307 on, where 0.5/x is still just above DBL_MIN.
    {"s15afc", "underflow", Measure::Absolute, 2.24e-308},
};

double erfc_by_reference(double x) {
  int ifail = -1;
  const double v = qel::qel_erfc_f(&x, &ifail);
  EXPECT_EQ(ifail, 0);
  return v;
}

TEST(ErrorFunctionAccuracy, AgreesWithMpmathInEveryRegion) {
  const std::map<std::string, qel::accuracy::Function> functions = {
      {"s15adc", s15adc}, {"s15aec", s15aec}, {"s15abc", s15abc}, {"s15acc", s15acc}, {"s15afc", s15afc},
  };
  qel::accuracy::sweep(qel::reference::error_function::kRegions, kBounds, functions);
}

TEST(ErrorFunctionTwins, ErfcByReferenceIsTheSameFunction) {
  for (const auto &region : qel::reference::error_function::kRegions) {
    if (std::string(region.function) != "s15adc") continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const double x = region.cases[k].arg[0];
      EXPECT_EQ(erfc_by_reference(x), s15adc(x)) << x;
    }
  }
  EXPECT_TRUE(std::isnan(erfc_by_reference(kNaN)));
}

TEST(ErrorFunctionTwins, DawsonByReferenceSetsIfailToZero) {
  for (double x : {0.0, 1e-10, 1.0, -3.0, 10.0, 1e9, 1e308, kNaN}) {
    int ifail = 7;
    const double v = qel::qel_dawson_f(&x, &ifail);
    EXPECT_EQ(ifail, 0) << x;
    EXPECT_TRUE(std::isnan(v) ? std::isnan(s15afc(x)) : v == s15afc(x)) << x;
  }
}

TEST(ErrorFunctionValues, RegionEdges) {
  EXPECT_EQ(s15adc(0.0), 1.0);
  EXPECT_EQ(s15adc(26.6), 0.0);
  const double tiny = s15adc(26.599);
  EXPECT_GT(tiny, 0.0);
  EXPECT_LT(tiny, 1e-300);
  EXPECT_EQ(s15adc(-6.25), 2.0);
  // 2 - erfc(6.2) = 2 - 2.4e-18 rounds to 2 in double precision.
  EXPECT_EQ(s15adc(-6.2), 2.0);
  EXPECT_LT(s15adc(-5.5), 2.0);

  EXPECT_EQ(s15abc(0.0), 0.5);
  EXPECT_EQ(s15acc(0.0), 0.5);
  EXPECT_EQ(s15abc(-40.0), 0.0);
  EXPECT_EQ(s15acc(40.0), 0.0);
  for (double x : {-5.0, -1.5, -0.3, 0.1, 0.7, 2.5, 6.0}) {
    EXPECT_NEAR(s15abc(x) + s15acc(x), 1.0, 4 * DBL_EPSILON) << x;
  }

  EXPECT_EQ(s15aec(0.0), 0.0);
  EXPECT_EQ(s15aec(-7.0), -1.0);
  EXPECT_EQ(s15aec(6.25), 1.0);
  EXPECT_EQ(s15aec(-6.25), -1.0);
  // erf(2) and erf(2.000001) by mpmath; the two sides of the series switch.
  EXPECT_NEAR(s15aec(2.0), 0.99532226501895273, 4 * DBL_EPSILON);
  EXPECT_NEAR(s15aec(2.000001), 0.99532228568589676, 4 * DBL_EPSILON);

  EXPECT_EQ(s15afc(0.0), 0.0);
  EXPECT_EQ(s15afc(1e-10), 1e-10);
  EXPECT_NEAR(s15afc(1.0), 0.5380795069127684, 2 * 0x1p-53);  // two units
  EXPECT_EQ(s15afc(-1.0), -s15afc(1.0));
  EXPECT_EQ(s15afc(1e9), 5e-10);
  EXPECT_EQ(s15afc(1e308), 0.0);
}

TEST(ErrorFunctionValues, NaNAndInfinity) {
  for (auto fn : {s15abc, s15acc, s15adc, s15aec, s15afc}) EXPECT_TRUE(std::isnan(fn(kNaN)));
  EXPECT_EQ(s15adc(kInf), 0.0);
  EXPECT_EQ(s15adc(-kInf), 2.0);
  EXPECT_EQ(s15aec(kInf), 1.0);
  EXPECT_EQ(s15aec(-kInf), -1.0);
  EXPECT_EQ(s15abc(kInf), 1.0);
  EXPECT_EQ(s15abc(-kInf), 0.0);
  EXPECT_EQ(s15acc(kInf), 0.0);
  EXPECT_EQ(s15acc(-kInf), 1.0);
  EXPECT_EQ(s15afc(kInf), 0.0);
  EXPECT_EQ(s15afc(-kInf), 0.0);
}

}  // namespace
