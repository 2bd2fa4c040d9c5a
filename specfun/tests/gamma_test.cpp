// Gamma and log-gamma: s14aac, s14abc and their by-reference twins S14AAF,
// S14ABF.  Accuracy per region against mpmath, the failure tables, the
// coded records and printed lines of the twins, NaN arguments, the exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/worker.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/gamma_reference.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::gamma::kRegions;
using qel::specfun_test::by_reference;
using qel::specfun_test::same_bits;
using qel::specfun_test::with_record;
using qel::testing::coded_record;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double gamma_by_ref(double x) { return by_reference(qel::S14AAF, x); }
double lgamma_by_ref(double x) { return by_reference(qel::S14ABF, x); }
double gamma_public(double x) { return with_record(s14aac, x); }
double lgamma_public(double x) { return with_record(s14abc, x); }

// Relative error bounds in units of 2^-52.  Near |x| = 3e-15 the reciprocal
// 1/x leaves out the term -Euler's constant of Gamma, a relative 1.7e-15;
// the product of the reduction grows with |x| one rounding per factor.
// The negative sweep includes the zeros of ln|Gamma| between -16 and -2,
// where |Gamma| = 1 and the bound holds absolutely.
TEST(Gamma, PublicRoutineAgainstMpmath) {
  sweep(kRegions, "gamma", "s14aac",
        {{"reduction_positive", 12}, {"reduction_negative", 12}, {"reciprocal", 10}},
        [](const ReferenceCase &c) { return gamma_public(c.arg[0]); });
}

TEST(Gamma, ByReferenceTwinAgainstMpmath) {
  sweep(kRegions, "gamma", "S14AAF",
        {{"reduction_positive", 12}, {"reduction_negative", 12}, {"reciprocal", 10}},
        [](const ReferenceCase &c) { return gamma_by_ref(c.arg[0]); });
}

// ln Gamma: relative error, measured absolutely (scale 1) where |ln Gamma|
// is below 1, which covers the zeros at 1 and 2.
TEST(LogGamma, PublicRoutineAgainstMpmath) {
  sweep(kRegions, "lgamma", "s14abc",
        {{"minus_log", 1}, {"reduction", 3}, {"stirling_corrected", 3}, {"stirling", 3}},
        [](const ReferenceCase &c) { return lgamma_public(c.arg[0]); });
}

TEST(LogGamma, ByReferenceTwinAgainstMpmath) {
  sweep(kRegions, "lgamma", "S14ABF",
        {{"minus_log", 1}, {"reduction", 3}, {"stirling_corrected", 3}, {"stirling", 3}},
        [](const ReferenceCase &c) { return lgamma_by_ref(c.arg[0]); });
}

TEST(Gamma, ExactValuesAtSmallIntegersAndHalf) {
  EXPECT_EQ(gamma_public(1.0), 1.0);
  EXPECT_EQ(gamma_public(2.0), 1.0);
  EXPECT_EQ(gamma_public(3.0), 2.0);
  EXPECT_NEAR(gamma_public(0.5), 1.7724538509055159, 4e-16);
  EXPECT_NEAR(gamma_public(-0.5), -2 * 1.7724538509055159, 8e-16);
  EXPECT_NEAR(gamma_public(170.0) / 4.2690680090047e304, 1.0, 1e-13);
  EXPECT_EQ(gamma_public(1e-300), 1.0 / 1e-300);
  // ln Gamma vanishes at 1 and 2 to the last bit.
  EXPECT_EQ(lgamma_public(1.0), 0.0);
  EXPECT_EQ(lgamma_public(2.0), 0.0);
  EXPECT_EQ(lgamma_by_ref(1.0), 0.0);
  EXPECT_EQ(lgamma_by_ref(2.0), 0.0);
}

// The twins differ below 3e-15 (public: 1/x; twin: the reduction down to
// 1e-17) and in ln Gamma at 1e-16 (public: -ln x; twin: the reduction).
TEST(Gamma, TwinsUseTheirOwnThresholds) {
  EXPECT_EQ(gamma_public(2e-15), 1.0 / 2e-15);
  EXPECT_NE(gamma_by_ref(2e-15), 1.0 / 2e-15);
  EXPECT_NEAR(gamma_by_ref(2e-15) * 2e-15, 1.0 - 0.5772156649015329 * 2e-15, 4e-16);
  EXPECT_EQ(lgamma_public(1e-16), -std::log(1e-16));
  EXPECT_NEAR(lgamma_by_ref(1e-16), 36.841361487904734, 1e-14);
}

// Between -1.1e-16 and -1e-17 the twin's reduction computes x + 1 = 1: that
// is no negative integer, and Gamma(x) is about 1/x.
TEST(Gamma, TwinTinyNegativeArgumentIsNoNegativeInteger) {
  for (double x : {-1.0000000000000002e-17, -5e-17, -1e-16}) {
    EXPECT_NEAR(gamma_by_ref(x) * x, 1.0, 1e-15) << x;
  }
}

using qel::specfun_test::at;
using qel::specfun_test::check_public_failures;
using qel::specfun_test::check_twin_failures;
using qel::specfun_test::public_call;
using qel::specfun_test::Reports;
using qel::specfun_test::twin_call;
using qel::specfun_test::Value;

TEST(Gamma, PublicFailureTable) {
  check_public_failures(
      public_call("s14aac", s14aac, Value::kExact, Reports::kUnchecked),
      {
          {at(170.5), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than  2e+02: x = 170.5."}, 4.3e304}},
          {at(1e300), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than  2e+02: x = 1e+300."}, 4.3e304}},
          {at(-170.5), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than  -2e+02: x = -170.5."}, 0.0}},
          {at(-1.0),
           {{708, "QE_REAL_ARG_NEG_INT:\n  On entry, x must not be effectively a negative integer: x = -1."}, 4.3e304}},
          {at(-170.0),
           {{708, "QE_REAL_ARG_NEG_INT:\n  On entry, x must not be effectively a negative integer: x = -170."},
            4.3e304}},
          {at(0.0),
           {{707, "QE_REAL_ARG_TOO_SMALL:\n  On entry, x must be greater than    2e-308: x = 0."},
            4.4843049327354256e307}},
          {at(-1e-310),
           {{707, "QE_REAL_ARG_TOO_SMALL:\n  On entry, x must be greater than    2e-308: x = -1e-310."},
            -4.4843049327354256e307}},
      });
}

TEST(LogGamma, PublicFailureTable) {
  check_public_failures(
      public_call("s14abc", s14abc, Value::kExact, Reports::kUnchecked),
      {
          {at(0.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = 0."}, 0.0}},
          {at(-2.5), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = -2.5."}, 0.0}},
          {at(1e306),
           {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than  2.5e+305: x = 1e+306."}, 1.79e308}},
      });
  // The last region ends at 2.55e305 itself.
  QelErrorRecord rec{};
  EXPECT_NEAR(s14abc(2.55e305, &rec) / 1.7906e308, 1.0, 1e-3);
  EXPECT_EQ(rec.code, 0);
}

TEST(Gamma, SuccessIsReportedToTheRecord) {
  QelErrorRecord rec{};
  rec.code = 123;
  s14aac(2.5, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
  rec.code = 123;
  s14abc(2.5, &rec);
  EXPECT_EQ(rec.code, 0);
}

// A NaN argument is no failure: it comes back with the success report.
TEST(Gamma, NaNArgumentGivesNaNAndSuccess) {
  QelErrorRecord rec{};
  rec.code = 5;
  EXPECT_TRUE(std::isnan(s14aac(kNaN, &rec)));
  EXPECT_EQ(rec.code, 0);
  rec.code = 5;
  EXPECT_TRUE(std::isnan(s14abc(kNaN, &rec)));
  EXPECT_EQ(rec.code, 0);
  EXPECT_TRUE(std::isnan(s14aac(kNaN, nullptr)));
  EXPECT_TRUE(std::isnan(s14abc(kNaN, nullptr)));
  EXPECT_TRUE(std::isnan(gamma_by_ref(kNaN)));
  EXPECT_TRUE(std::isnan(lgamma_by_ref(kNaN)));
}

TEST(GammaDeathTest, FailureWithoutRecordAborts) {
  EXPECT_DEATH(s14aac(-3.0, nullptr), "Program Aborted");
  EXPECT_DEATH(s14abc(0.0, nullptr), "Program Aborted");
}

// The coded record: name, IERROR, message number, count, then x in the
// 12-column one-digit exponent form; blanks to 199 characters and NUL.
TEST(Gamma, ByReferenceFailures) {
  check_twin_failures(
      twin_call("S14AAF", qel::S14AAF, Value::kExact, false),
      {
          {at(171.0),
           {1, "S14AAF     1 99998     1   1.7100E+02", " ** On entry, X is too large: X =  1.7100E+02.\n", 4.3e304}},
          {at(-171.0),
           {2, "S14AAF     2 99999     1  -1.7100E+02", " ** On entry, X is too large and negative: X = -1.7100E+02.\n",
            0.0}},
          {at(0.0),
           {3, "S14AAF     3 99997     1   0.0000E+00", " ** On entry, X is too close to zero: X =  0.0000E+00.\n",
            1.0 / 2.23e-308}},
          {at(-1e-309),
           {3, "S14AAF     3 99997     1  -1.0000-309", " ** On entry, X is too close to zero: X = -1.0000-309.\n",
            -1.0 / 2.23e-308}},
          {at(-1.0),
           {4, "S14AAF     4 99996     1  -1.0000E+00", " ** On entry, X is a negative integer: X = -1.0000E+00.\n",
            4.3e304}},
      });
}

TEST(LogGamma, ByReferenceFailures) {
  check_twin_failures(
      twin_call("S14ABF", qel::S14ABF, Value::kExact, false),
      {
          {at(0.0), {1, "S14ABF     1 99999     1   0.0000E+00", " ** On entry, X .le. 0: X =  0.0000E+00.\n", 0.0}},
          {at(-2.0), {1, "S14ABF     1 99999     1  -2.0000E+00", " ** On entry, X .le. 0: X = -2.0000E+00.\n", 0.0}},
          {at(1e306),
           {2, "S14ABF     2 99998     1   1.0000+306", " ** On entry, X is too large: X =  1.0000+306.\n", 1.79e308}},
      });
}

TEST(Gamma, ByReferenceSuccessLeavesNoneInTheRecord) {
  QelCodedError buf;
  std::memset(buf, 'z', sizeof buf);
  int ifail = 0;
  const double x = 4.0;
  EXPECT_EQ(qel::S14AAF(&x, buf, qel::kCodedErrorLength, &ifail), 6.0);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(std::string(buf), coded_record("NONE"));
}

TEST(GammaDeathTest, HardFailureOfTheTwinEndsTheProcess) {
  EXPECT_EXIT(
      {
        QelCodedError buf = {};
        int ifail = 0;
        const double x = -4.0;
        qel::S14AAF(&x, buf, qel::kCodedErrorLength, &ifail);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(GammaExports, ThroughTheHost) {
  for (const char *name : {"s14aac_zudl", "s14abc_zudl"}) {
    for (double x : {0.25, 3.5, 12.0, -1.0}) {
      QelErrorRecord rec{};
      QelErrorRecord direct{};
      zu::ArgList args;
      args.f64(x).ptr(&rec);
      const double v = qel::testing::library().call<double>(name, args);
      const double expected = std::string(name) == "s14aac_zudl" ? s14aac(x, &direct) : s14abc(x, &direct);
      EXPECT_TRUE(same_bits(v, expected)) << name << " " << x;
      EXPECT_EQ(rec.code, direct.code) << name << " " << x;
      EXPECT_STREQ(rec.message, direct.message);
      EXPECT_EQ(args.read(), 2);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
