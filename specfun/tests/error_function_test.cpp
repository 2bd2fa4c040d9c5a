// erfc, erf, the Normal tails and Dawson's integral: accuracy against mpmath
// by region, values at the region edges, NaN and infinity, and the
// by-reference forms qel_erfc_f and qel_dawson_f.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "specfun/internal.h"
#include "specfun/tests/error_function_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::error_function::kRegions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class F>
qel::accuracy::Evaluate at_x(F f) {
  return [f](const ReferenceCase &c) { return f(c.arg[0]); };
}

double erfc_by_reference(double x) {
  int ifail = -1;
  const double v = qel::qel_erfc_f(&x, &ifail);
  EXPECT_EQ(ifail, 0);
  return v;
}

// Bounds in units of 2^-52 of the case's scale (reference_case.h).  erfc,
// erf and Dawson's integral: relative error; where a result underflows the
// routines give 0 and the error is absolute, in units of 2^-1022.  The erfc
// expansion's own accuracy falls off in the far tail (about 20 units near
// x = 24), which the positive-argument bound reflects.  The Normal tails
// are measured against their true condition number |x phi(x) / value|
// (about 1 + x^2 far out): their argument x/sqrt 2 carries a rounding (the
// multiplier is one unit below 1/sqrt 2) that the tail magnifies so.
TEST(ErrorFunctionAccuracy, AgreesWithMpmathInEveryRegion) {
  sweep(kRegions, "s15adc", "s15adc", {{"two", 0.5}, {"negative", 4}, {"positive", 25}, {"zero", 0.09}},
        at_x(s15adc));
  sweep(kRegions, "s15aec", "s15aec", {{"series", 1.5}, {"tail", 1}, {"one", 0.5}}, at_x(s15aec));
  const std::vector<qel::accuracy::RegionBound> tails = {
      {"centre", 4}, {"near_one", 0.5}, {"far_tail", 1.5}, {"zero", 0.09}, {"one", 0.5}};
  sweep(kRegions, "s15abc", "s15abc", tails, at_x(s15abc));
  sweep(kRegions, "s15acc", "s15acc", tails, at_x(s15acc));
  // 0 from 2.24e307 on, where 0.5/x is still just above 2^-1022.
  sweep(kRegions, "s15afc", "s15afc",
        {{"zero_arg", 0}, {"tiny", 0.5}, {"series", 6}, {"asymptotic", 2}, {"reciprocal", 1}, {"underflow", 1.0067}},
        at_x(s15afc));
}

TEST(ErrorFunctionTwins, ErfcByReferenceIsTheSameFunction) {
  for (const auto &region : kRegions) {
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

// Dawson's integral is odd, also where its value is zero: -0 at -0 and at
// the far negative end, where the routine returns 0 in place of 0.5/x.
TEST(ErrorFunctionValues, DawsonZeroKeepsTheSignOfX) {
  for (double x : {0.0, 2.24e307, 1e308, kInf}) {
    for (double sign : {1.0, -1.0}) {
      const double xs = sign * x;
      int ifail = 5;
      const double by_reference = qel::qel_dawson_f(&xs, &ifail);
      for (double v : {s15afc(xs), by_reference}) {
        EXPECT_EQ(v, 0.0) << xs;
        EXPECT_EQ(std::signbit(v), sign < 0) << xs;
      }
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
