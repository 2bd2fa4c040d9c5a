// ln(1+x), tan, the hyperbolic functions and their inverses: accuracy
// against mpmath by region, the failure reports, the NaN and infinity paths,
// and the by-reference twins S01BAF and S07AAF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/elementary_reference.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Twin calls with a silent soft failure; the coded record and IFAIL are
// checked separately.
double s01baf(double x) {
  char errbuf[200];
  int ifail = 1;
  return qel::S01BAF(&x, errbuf, 200, &ifail);
}
double s07aaf(double x) {
  char errbuf[200];
  int ifail = 1;
  return qel::S07AAF(&x, errbuf, 200, &ifail);
}

// ---------------------------------------------------------------------------
// Accuracy

// Bounds per function and region, in units of 2^-52 of the case's scale
// (reference_case.h): relative error, except for tan past its first region,
// which is measured against its envelope (the reduction x - n pi/2 with a
// rounded pi/2 makes the error grow with |x|, about 1.6e-16 |x| in the
// reduced argument, and tan' = 1 + tan^2 magnifies it), and arcosh at its
// zero x = 1, measured absolutely.  Just above 1 arcosh is relative, since
// the routine forms x - 1 exactly and so keeps full relative accuracy where
// ln(x + sqrt(x^2 - 1)) written out would not.
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::elementary::kRegions;

template <class F>
qel::accuracy::Evaluate at_x(F f) {
  return [f](const ReferenceCase &c) { return f(c.arg[0]); };
}

TEST(ElementaryAccuracy, AgreesWithMpmathInEveryRegion) {
  const std::vector<qel::accuracy::RegionBound> log1p = {{"log_below", 1.5}, {"series", 3}, {"log_above", 1.5}};
  sweep(kRegions, "s01bac", "s01bac", log1p, at_x([](double x) { return s01bac(x, nullptr); }));
  sweep(kRegions, "S01BAF", "S01BAF", log1p, at_x(s01baf));
  const std::vector<qel::accuracy::RegionBound> tan = {
      {"unreduced", 2}, {"moderate", 2}, {"large", 2}, {"huge", 2}};
  sweep(kRegions, "s07aac", "s07aac", tan, at_x([](double x) { return s07aac(x, nullptr); }));
  sweep(kRegions, "S07AAF", "S07AAF", tan, at_x(s07aaf));
  sweep(kRegions, "s10aac", "s10aac", {{"series", 2}, {"exp", 2}, {"saturated", 1}}, at_x(s10aac));
  sweep(kRegions, "s10abc", "s10abc", {{"series", 2}, {"exp", 2}},
        at_x([](double x) { return s10abc(x, nullptr); }));
  sweep(kRegions, "s10acc", "s10acc", {{"small", 1.5}, {"exp", 1.5}},
        at_x([](double x) { return s10acc(x, nullptr); }));
  sweep(kRegions, "s11aac", "s11aac", {{"series", 3}, {"log", 1.5}},
        at_x([](double x) { return s11aac(x, nullptr); }));
  sweep(kRegions, "s11abc", "s11abc", {{"series", 1.5}, {"log", 1.5}, {"huge", 1.5}}, at_x(s11abc));
  sweep(kRegions, "s11acc", "s11acc", {{"one", 0}, {"near_one", 2.0}, {"log", 1.5}, {"huge", 1.5}},
        at_x([](double x) { return s11acc(x, nullptr); }));
}

// ---------------------------------------------------------------------------
// Values the routines must give exactly

TEST(ElementaryValues, ExactValuesAtRegionEdges) {
  EXPECT_EQ(s01bac(0.0, nullptr), 0.0);
  EXPECT_EQ(s10aac(0.0), 0.0);
  EXPECT_EQ(s10aac(18.5), 1.0);
  EXPECT_EQ(s10aac(-18.5), -1.0);
  EXPECT_EQ(s11acc(1.0, nullptr), 0.0);
  EXPECT_EQ(s11abc(0.0), 0.0);
  EXPECT_EQ(s11aac(0.0, nullptr), 0.0);
  EXPECT_EQ(s10abc(0.0, nullptr), 0.0);
  EXPECT_EQ(s07aac(0.0, nullptr), 0.0);
}

// ---------------------------------------------------------------------------
// Failures of the public routines

using qel::specfun_test::at;
using qel::specfun_test::check_public_failures;
using qel::specfun_test::public_call;
using qel::specfun_test::Value;

// 1/(1e-14 * 1.5707963267948966), the value at the double nearest pi/2.
constexpr double kTanAtHalfPi = 63661977236758.14;

// Each failure: its code and message, one report to the handler under the
// routine's name, nothing printed (print is 0), and the value returned.
TEST(ElementaryFailures, CodeMessageAndValueOfEachFailure) {
  check_public_failures(
      public_call("s01bac", s01bac, Value::kWithin4Eps),
      {
          {at(-1.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to -1.0: x = -1."}, 0.0}},
          {at(-2.5), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to -1.0: x = -2.5."}, 0.0}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to -1.0: x = nan."}, 0.0}},
      });
  check_public_failures(
      public_call("s07aac", s07aac, Value::kWithin4Eps),
      {
          {at(1.0000000001e10), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than fl1: x = 1e+10."}, 0.0}},
          {at(-kInf), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than fl1: x = -inf."}, 0.0}},
          {at(1.5707963267948966),
           {{417, "QE_FUN_INF:\n  Function argument would result in the function value being infinite."},
            kTanAtHalfPi}},
          {at(-1.5707963267948966),
           {{417, "QE_FUN_INF:\n  Function argument would result in the function value being infinite."},
            -kTanAtHalfPi}},
      });
  check_public_failures(
      public_call("s10abc", s10abc, Value::kWithin4Eps),
      {
          {at(709.0),
           {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  708: x = 709."}, 1.5116915721380276e307}},
          {at(-1e300),
           {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  708: x = -1e+300."},
            -1.5116915721380276e307}},
      });
  check_public_failures(
      public_call("s10acc", s10acc, Value::kWithin4Eps),
      {
          {at(709.0),
           {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  708: x = 709."}, 1.5116915721380276e307}},
          {at(-708.5),
           {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  708: x = -708.5."},
            1.5116915721380276e307}},
      });
  check_public_failures(
      public_call("s11aac", s11aac, Value::kWithin4Eps),
      {
          {at(1.0), {{8, "QE_REAL_ARG_GE:\n  On entry, |x| must not be greater than or equal to 1.0: x = 1."}, 0.0}},
          {at(-1.0), {{8, "QE_REAL_ARG_GE:\n  On entry, |x| must not be greater than or equal to 1.0: x = -1."}, 0.0}},
      });
  check_public_failures(
      public_call("s11acc", s11acc, Value::kWithin4Eps),
      {
          {at(0.999), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 1.0: x = 0.999."}, 0.0}},
          {at(kNaN), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 1.0: x = nan."}, 0.0}},
      });
}

TEST(ElementaryFailures, PrintedReportWhenAsked) {
  QelErrorRecord rec{};
  rec.print = 1;
  qel::testing::Capture err(STDERR_FILENO);
  s11acc(0.5, &rec);
  EXPECT_EQ(err.text(),
            "Error detected by QEL routine s11acc:\n"
            "QE_REAL_ARG_LT:\n  On entry, x must not be less than 1.0: x = 0.5.\n");
}

TEST(ElementaryFailures, FailureWithoutRecordEndsTheProcess) {
  EXPECT_DEATH(s01bac(-1.0, nullptr),
               "Error detected by QEL routine s01bac:\nQE_REAL_ARG_LE:\n  On entry, x .*\n\\.\\.\\.Program Aborted");
}

TEST(ElementaryFailures, BoundaryArgumentsOnTheAcceptedSide) {
  QelErrorRecord rec{};
  for (double x : {1e10, -1e10, 5e9}) {
    rec.code = 99;
    s07aac(x, &rec);
    EXPECT_EQ(rec.code, 0) << x;
  }
  for (double x : {708.0, -708.0}) {
    rec.code = 99;
    EXPECT_NEAR(s10acc(x, &rec), 1.5116915721380276e307, 4e307 * DBL_EPSILON);
    EXPECT_EQ(rec.code, 0);
    rec.code = 99;
    EXPECT_NEAR(s10abc(x, &rec), std::copysign(1.5116915721380276e307, x), 4e307 * DBL_EPSILON);
    EXPECT_EQ(rec.code, 0);
  }
  rec.code = 99;
  EXPECT_LT(s01bac(std::nextafter(-1.0, 0.0), &rec), -36.0);
  EXPECT_EQ(rec.code, 0);
  rec.code = 99;
  EXPECT_GT(s11aac(std::nextafter(1.0, 0.0), &rec), 18.0);
  EXPECT_EQ(rec.code, 0);
}

// A record left with a failure by an earlier call: a successful call clears
// it and reports success (handler called with code 0).
TEST(ElementaryRecords, SuccessReplacesAnEarlierFailure) {
  using Routine = double (*)(double, QelErrorRecord *);
  const std::pair<const char *, Routine> routines[] = {
      {"s01bac", s01bac}, {"s07aac", s07aac}, {"s10abc", s10abc},
      {"s10acc", s10acc}, {"s11aac", s11aac}, {"s11acc", s11acc},
  };
  for (const auto &[name, fn] : routines) {
    QelErrorRecord rec{};
    rec.code = 7;
    std::strcpy(rec.message, "stale");
    rec.handler = qel::specfun_test::count_handler;
    qel::specfun_test::handler_calls() = {};
    fn(0.0 + (std::strcmp(name, "s11acc") == 0 ? 2.0 : 0.25), &rec);
    EXPECT_EQ(rec.code, 0) << name;
    EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.") << name;
    EXPECT_EQ(qel::specfun_test::handler_calls().count, 1) << name;
    EXPECT_EQ(qel::specfun_test::handler_calls().routine, name);
  }
}

// ---------------------------------------------------------------------------
// NaN and infinite arguments

TEST(ElementaryNonFinite, NaNGivesNaNWithSuccess) {
  EXPECT_TRUE(std::isnan(s10aac(kNaN)));
  EXPECT_TRUE(std::isnan(s11abc(kNaN)));
  using Routine = double (*)(double, QelErrorRecord *);
  for (Routine fn : {Routine{s07aac}, Routine{s10abc}, Routine{s10acc}, Routine{s11aac}}) {
    QelErrorRecord rec{};
    rec.code = 5;
    EXPECT_TRUE(std::isnan(fn(kNaN, &rec)));
    EXPECT_EQ(rec.code, 0);
  }
  EXPECT_TRUE(std::isnan(s07aaf(kNaN)));
}

TEST(ElementaryNonFinite, InfiniteArguments) {
  EXPECT_EQ(s01bac(kInf, nullptr), kInf);
  EXPECT_EQ(s01baf(kInf), kInf);
  EXPECT_EQ(s10aac(kInf), 1.0);
  EXPECT_EQ(s10aac(-kInf), -1.0);
  EXPECT_EQ(s11abc(kInf), kInf);
  EXPECT_EQ(s11abc(-kInf), -kInf);
  EXPECT_EQ(s11acc(kInf, nullptr), kInf);
}

// ---------------------------------------------------------------------------
// By-reference twins

TEST(ElementaryTwins, AgreeWithThePublicRoutines) {
  // S01BAF has one more polynomial term than s01bac; S07AAF reduces by a
  // division instead of a multiplication.  Both agree to a few units.
  for (const auto &region : kRegions) {
    const bool log1p = std::strcmp(region.function, "s01bac") == 0;
    const bool tan = std::strcmp(region.function, "s07aac") == 0;
    if (!log1p && !tan) continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const double x = region.cases[k].arg[0];
      if (log1p) {
        const double a = s01bac(x, nullptr), b = s01baf(x);
        EXPECT_LE(std::fabs(a - b), 4 * DBL_EPSILON * std::fabs(a)) << x;
      } else {
        const double a = s07aac(x, nullptr), b = s07aaf(x);
        const double envelope = ((1 + a * a) * std::fabs(x) + std::fabs(a)) * DBL_EPSILON;
        EXPECT_LE(std::fabs(a - b), 4 * envelope) << x;
      }
    }
  }
}

using qel::testing::record_text;

// The record after a success: "NONE", 195 blanks, NUL in the 200th place.
TEST(ElementaryTwins, SuccessLeavesNoneInTheRecord) {
  char errbuf[200];
  std::memset(errbuf, 'x', sizeof errbuf);
  double x = 0.5;
  int ifail = 1;
  s01bac(x, nullptr);
  qel::S01BAF(&x, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(record_text(errbuf), "NONE" + std::string(195, ' '));
  EXPECT_EQ(errbuf[199], '\0');
  std::memset(errbuf, 'x', sizeof errbuf);
  ifail = 1;
  x = 1e12;
  qel::S07AAF(&x, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(record_text(errbuf), "NONE" + std::string(195, ' '));
}

// Each failure of a twin: IFAIL, the coded record, the lines it prints with
// IFAIL -1, and the value it returns.
TEST(ElementaryTwins, FailuresFillTheCodedRecordAndPrintWhenAsked) {
  using qel::specfun_test::check_twin_failures;
  using qel::specfun_test::twin_call;
  check_twin_failures(
      twin_call("S01BAF", qel::S01BAF, Value::kWithin4Eps),
      {
          {at(-1.0), {1, "S01BAF     1 99999     1  -1.00000E+00", " ** On entry, X .le. -1.0: X =  -1.00000E+00.\n"}},
          {at(-12345.678),
           {1, "S01BAF     1 99999     1  -1.23457E+04", " ** On entry, X .le. -1.0: X =  -1.23457E+04.\n"}},
          {at(kNaN), {1, "S01BAF     1 99999     1           NaN", " ** On entry, X .le. -1.0: X =           NaN.\n"}},
      });
  check_twin_failures(twin_call("S07AAF", qel::S07AAF, Value::kWithin4Eps),
                      {
                          {at(1e14),
                           {1, "S07AAF     1 99999     1   1.0000E+14",
                            " ** On entry, the argument X is too large: X =  1.0000E+14.\n"}},
                          {at(1.5707963267948966),
                           {2, "S07AAF     2 99998     1   1.5708E+00",
                            " ** On entry, the argument X is too close to a multiple of PI/2:\n"
                            "    X =  1.5708E+00.\n",
                            kTanAtHalfPi}},
                          {at(-1.5707963267948966),
                           {2, "S07AAF     2 99998     1  -1.5708E+00",
                            " ** On entry, the argument X is too close to a multiple of PI/2:\n"
                            "    X = -1.5708E+00.\n",
                            -kTanAtHalfPi}},
                      });
}

TEST(ElementaryTwins, TanTwinAcceptsUpTo1e13) {
  char errbuf[200];
  for (double x : {1e13, -1e13, 1.0000000001e10}) {
    int ifail = 1;
    const double v = qel::S07AAF(&x, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0) << x;
    EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(ElementaryTwins, HardFailureEndsTheProcess) {
  EXPECT_EXIT(
      {
        char errbuf[200];
        double x = -3.0;
        int ifail = 0;
        qel::S01BAF(&x, errbuf, 200, &ifail);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace QEL_UNITY_ID
}  // namespace
