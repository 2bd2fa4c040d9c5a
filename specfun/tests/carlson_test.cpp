// Carlson's elliptic integrals: s21bac (R_C), s21bbc (R_F), s21bcc (R_D),
// s21bdc (R_J) and the by-reference twin S21BAF.  Accuracy per region
// against mpmath (principal values and the range scaling at both ends of
// the double range included), Carlson's published values, infinite
// arguments, the failure tables, the twin's records, the exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/elliptic_reference.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::elliptic::kRegions;
using qel::specfun_test::same_bits;
using qel::testing::coded_record;
using qel::testing::soft_failure_output;

// The published values below use these: R_C(0, 1/4) = pi, R_C(9/4, 2) = ln 2 and R_C(1/4, -2) = ln
// 2 / 3.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;
constexpr double kLn2 = 0.6931471805599453;

// Calls the by-reference twin of R_C with IFAIL 1, which fails quietly, and a zeroed coded buffer;
// when ifail_out is given, it receives the IFAIL the twin leaves.
double rc_by_ref(double x, double y, int *ifail_out = nullptr) {
  QelCodedError buf = {};
  int ifail = 1;
  const double v = qel::S21BAF(&x, &y, buf, qel::kCodedErrorLength, &ifail);
  if (ifail_out != nullptr) *ifail_out = ifail;
  return v;
}

// Runs a call with a fresh record and requires success, printing the record's message if not.
template <class F>
double checked(F call) {
  QelErrorRecord rec{};
  const double v = call(&rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  return v;
}

TEST(Carlson, RcAgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"positive", 3}, {"principal", 3}, {"scaled_up", 3}, {"scaled_down", 3}};
  // The public routine and its twin are swept over the same regions and bounds, so both must meet
  // each bound.
  sweep(kRegions, "carlson_rc", "s21bac", bounds, [](const ReferenceCase &c) {
    return checked([&](QelErrorRecord *r) { return s21bac(c.arg[0], c.arg[1], r); });
  });
  sweep(kRegions, "carlson_rc", "S21BAF", bounds, [](const ReferenceCase &c) {
    // Starting from -5 makes the check of 0 show that the twin wrote IFAIL itself.
    int ifail = -5;
    const double v = rc_by_ref(c.arg[0], c.arg[1], &ifail);
    EXPECT_EQ(ifail, 0);
    return v;
  });
}

TEST(Carlson, RfAgainstMpmath) {
  sweep(kRegions, "carlson_rf", "s21bbc", {{"direct", 3}, {"scaled_up", 3}, {"scaled_down", 3}},
        [](const ReferenceCase &c) {
          return checked([&](QelErrorRecord *r) { return s21bbc(c.arg[0], c.arg[1], c.arg[2], r); });
        });
}

TEST(Carlson, RdAgainstMpmath) {
  // R_D is swept in its direct region only, to a bound of 4.
  sweep(kRegions, "carlson_rd", "s21bcc", {{"direct", 4}}, [](const ReferenceCase &c) {
    return checked([&](QelErrorRecord *r) { return s21bcc(c.arg[0], c.arg[1], c.arg[2], r); });
  });
}

// The principal value combines R_J at a positive parameter with R_C and
// R_F and may cancel: it is measured against its condition number (worst
// 8.4 units, where the three terms nearly cancel).
TEST(Carlson, RjAgainstMpmath) {
  // The principal region's bound is 12 against 4 in the positive region.
  sweep(kRegions, "carlson_rj", "s21bdc", {{"positive", 4}, {"principal", 12}}, [](const ReferenceCase &c) {
    return checked([&](QelErrorRecord *r) { return s21bdc(c.arg[0], c.arg[1], c.arg[2], c.arg[3], r); });
  });
}

TEST(Carlson, PublishedValues) {
  struct Row {
    double value, expected, tolerance;
  };
  // Each routine is called without a record; these arguments are valid, so none aborts. Values
  // given to 13 or 14 digits get a tolerance to match.
  const Row rows[] = {
      {s21bac(0.0, 0.25, nullptr), kPi, 1e-15},
      {s21bac(2.25, 2.0, nullptr), kLn2, 1e-15},
      {s21bac(0.25, -2.0, nullptr), kLn2 / 3.0, 1e-15},
      {rc_by_ref(0.0, 0.25), kPi, 1e-15},
      {rc_by_ref(0.25, -2.0), kLn2 / 3.0, 1e-15},
      {s21bbc(1.0, 2.0, 0.0, nullptr), 1.3110287771461, 1e-13},
      {s21bbc(0.0, 1.0, 1.0, nullptr), kPi / 2.0, 1e-15},
      {s21bbc(1.0, 1.0, 1.0, nullptr), 1.0, 1e-16},
      {s21bcc(0.0, 2.0, 1.0, nullptr), 1.7972103521034, 1e-13},
      {s21bcc(1.0, 1.0, 1.0, nullptr), 1.0, 1e-16},
      {s21bdc(0.0, 1.0, 2.0, 3.0, nullptr), 0.77688623778582, 1e-14},
      {s21bdc(2.0, 3.0, 4.0, 5.0, nullptr), 0.14297579667157, 1e-14},
      {s21bdc(2.0, 3.0, 4.0, -0.5, nullptr), 0.24723819703052, 1e-14},
  };
  // The row index in the message picks out the failing entry.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_NEAR(rows[i].value, rows[i].expected, rows[i].tolerance) << "row " << i;
  }
}

// An infinite argument passes the checks of R_C and R_F; the integrals
// vanish as an argument grows without bound, and the call must end (the
// duplication would otherwise meet its stopping test with NaN forever).
TEST(Carlson, InfiniteArgumentsGiveTheLimitZero) {
  struct Row {
    double x, y;
  };
  // The rows cover each argument infinite, both infinite, x = 0, and negative y paired with
  // infinite x or infinite negative y (principal values).
  for (const Row &r : {Row{kInf, 1.0}, Row{1.0, kInf}, Row{kInf, kInf}, Row{0.0, kInf}, Row{kInf, -1.0},
                       Row{1.0, -kInf}}) {
    QelErrorRecord rec{};
    // A nonzero code on entry makes the check of 0 below prove that the routine wrote its success.
    rec.code = 12;
    EXPECT_EQ(s21bac(r.x, r.y, &rec), 0.0) << r.x << " " << r.y;
    EXPECT_EQ(rec.code, 0);
    EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
    int ifail = -5;
    EXPECT_EQ(rc_by_ref(r.x, r.y, &ifail), 0.0);
    EXPECT_EQ(ifail, 0);
  }
  // R_F is tried with one infinite argument, with all three, and with an infinite one beside a
  // zero.
  const double triples[][3] = {{kInf, 1.0, 2.0}, {0.0, 1.0, kInf}, {kInf, kInf, kInf}, {1.0, kInf, 0.0}};
  for (const auto &t : triples) {
    QelErrorRecord rec{};
    EXPECT_EQ(s21bbc(t[0], t[1], t[2], &rec), 0.0);
    EXPECT_EQ(rec.code, 0);
  }
  // R_D and R_J reject them by their upper bounds.
  QelErrorRecord rec{};
  // The record is reused; each failing call overwrites its code. An infinite z for R_D gives 8,
  // the greater-than-or-equal kind.
  s21bcc(1.0, 1.0, kInf, &rec);
  EXPECT_EQ(rec.code, 8);
  // r = -inf for R_J gives 7, the greater-than kind, from its bound on |r|.
  s21bdc(1.0, 1.0, 1.0, -kInf, &rec);
  EXPECT_EQ(rec.code, 7);
}

// args has as many entries as the named routine takes.
struct Failure {
  std::vector<double> args;
  int code;
  const char *message;
};

// Dispatches on the routine name; any name other than the first three calls s21bdc, which reads
// four arguments.
double call_with(const char *routine, const std::vector<double> &a, QelErrorRecord *rec) {
  const std::string r = routine;
  if (r == "s21bac") return s21bac(a[0], a[1], rec);
  if (r == "s21bbc") return s21bbc(a[0], a[1], a[2], rec);
  if (r == "s21bcc") return s21bcc(a[0], a[1], a[2], rec);
  return s21bdc(a[0], a[1], a[2], a[3], rec);
}

// Codes in the table by kind: 4 equal to 0, 5 less than a bound, 6 less than or equal to 0, 7
// greater than, 8 greater than or equal. A NaN x reports as less than 0, while a NaN y or r
// reports as equal to 0. For R_D, {-1, -1, 0} reports x, not z, and for R_F, {-1, -2, 1} reports
// x, not y.
TEST(Carlson, FailureTables) {
  const struct {
    const char *routine;
    Failure f;
  } rows[] = {
      {"s21bac", {{-1.0, 1.0}, 5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0: x = -1."}},
      {"s21bac", {{-1.0, 0.0}, 5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0: x = -1."}},
      {"s21bac", {{NAN, 1.0}, 5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0: x = nan."}},
      {"s21bac", {{1.0, 0.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, y must not be equal to 0: y = 0."}},
      {"s21bac", {{1.0, NAN}, 4, "QE_REAL_ARG_EQ:\n  On entry, y must not be equal to 0: y = nan."}},
      {"s21bbc", {{0.0, 0.0, 1.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, x and y must not be equal to 0: x+y = 0."}},
      {"s21bbc", {{0.0, 1.0, 0.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, x and z must not be equal to 0: x+z = 0."}},
      {"s21bbc", {{1.0, 0.0, 0.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, y and z must not be equal to 0: y+z = 0."}},
      {"s21bbc", {{-1.0, -2.0, 1.0}, 5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0: x = -1."}},
      {"s21bbc", {{1.0, 2.0, -3.0}, 5, "QE_REAL_ARG_LT:\n  On entry, z must not be less than 0: z = -3."}},
      {"s21bcc", {{1.0, 1.0, 0.0}, 6, "QE_REAL_ARG_LE:\n  On entry, z must not be less than or equal to 0: z = 0."}},
      {"s21bcc", {{0.0, 0.0, 1.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, x and y must not be equal to 0: x+y = 0."}},
      {"s21bcc", {{1.0, -1.0, 1.0}, 5, "QE_REAL_ARG_LT:\n  On entry, y must not be less than 0: y = -1."}},
      {"s21bcc",
       {{1.0, 1.0, 1e-210}, 5, "QE_REAL_ARG_LT:\n  On entry, z must not be less than 1.6e-205: z = 1e-210."}},
      {"s21bcc",
       {{1e-210, 0.0, 1.0}, 5,
        "QE_REAL_ARG_LT:\n  On entry, x and y must not be less than 1.6e-205: x+y = 1e-210."}},
      {"s21bcc",
       {{1.0, 1e203, 1.0}, 8,
        "QE_REAL_ARG_GE:\n  On entry, y must not be greater than or equal to 5.2e+202: y = 1e+203."}},
      {"s21bcc",
       {{1e203, 1e203, 1.0}, 8,
        "QE_REAL_ARG_GE:\n  On entry, x must not be greater than or equal to 5.2e+202: x = 1e+203."}},
      {"s21bcc",
       {{1.0, 1.0, 1e203}, 8,
        "QE_REAL_ARG_GE:\n  On entry, z must not be greater than or equal to 5.2e+202: z = 1e+203."}},
      {"s21bcc", {{-1.0, -1.0, 0.0}, 5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0: x = -1."}},
      {"s21bbc", {{1.0, -2.0, 1.0}, 5, "QE_REAL_ARG_LT:\n  On entry, y must not be less than 0: y = -2."}},
      {"s21bdc", {{1.0, 1.0, 1.0, 0.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, r must not be equal to 0: r = 0."}},
      {"s21bdc", {{0.0, 0.0, 1.0, 1.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, x and y must not be equal to 0: x+y = 0."}},
      {"s21bdc", {{1.0, 0.0, 0.0, 1.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, y and z must not be equal to 0: y+z = 0."}},
      {"s21bdc", {{0.0, 1.0, 0.0, 1.0}, 4, "QE_REAL_ARG_EQ:\n  On entry, z and x must not be equal to 0: z+x = 0."}},
      {"s21bdc", {{1.0, 1.0, -2.0, 1.0}, 5, "QE_REAL_ARG_LT:\n  On entry, z must not be less than 0: z = -2."}},
      {"s21bdc",
       {{1.0, 1.0, 1.0, -1e-104}, 5, "QE_REAL_ARG_LT:\n  On entry, |r| must not be less than  3e-103: |r| = 1e-104."}},
      {"s21bdc",
       {{1.0, 1e103, 1.0, 1.0}, 7,
        "QE_REAL_ARG_GT:\n  On entry, y must not be greater than  1e+102: y = 1e+103."}},
      {"s21bdc",
       {{1e-104, 1e-104, 1.0, 1e-104}, 5,
        "QE_REAL_ARG_LT:\n  On entry, x and y must not be less than  3e-103: x+y = 2e-104."}},
      {"s21bdc",
       {{1.0, 1e-104, 1e-104, 1.0}, 5,
        "QE_REAL_ARG_LT:\n  On entry, y and z must not be less than  3e-103: y+z = 2e-104."}},
      {"s21bdc",
       {{1e-104, 1.0, 1e-104, 1.0}, 5,
        "QE_REAL_ARG_LT:\n  On entry, z and x must not be less than  3e-103: z+x = 2e-104."}},
      {"s21bdc",
       {{1e103, 1e103, 1.0, 1e103}, 7,
        "QE_REAL_ARG_GT:\n  On entry, x must not be greater than  1e+102: x = 1e+103."}},
      {"s21bdc",
       {{1.0, 1.0, 1.0, -1e103}, 7,
        "QE_REAL_ARG_GT:\n  On entry, |r| must not be greater than  1e+102: |r| = 1e+103."}},
      {"s21bdc", {{1.0, 1.0, 1.0, NAN}, 4, "QE_REAL_ARG_EQ:\n  On entry, r must not be equal to 0: r = nan."}},
  };
  for (const auto &row : rows) {
    QelErrorRecord rec{};
    // Every failing call returns 0.0 along with its code and message.
    EXPECT_EQ(call_with(row.routine, row.f.args, &rec), 0.0) << row.routine;
    EXPECT_EQ(rec.code, row.f.code) << row.routine << " " << row.f.message;
    EXPECT_STREQ(rec.message, row.f.message) << row.routine;
  }
}

TEST(CarlsonDeathTest, FailureWithoutRecordAborts) {
  // A negative x and no record must abort.
  EXPECT_DEATH(s21bac(-1.0, 1.0, nullptr), "Program Aborted");
}

TEST(Carlson, TwinFailureRecords) {
  struct Row {
    double x, y;
    int ierror;
    const char *record;
    const char *lines;
  };
  const Row rows[] = {
      {-1.0, 1.0, 1, "S21BAF     1 99999     1  -1.00000E+00", " ** On entry, X is less than zero: X = -1.00000E+00.\n"},
      {1.0, 0.0, 2, "S21BAF     2 99998     0", " ** On entry, Y is equal to zero.\n"},
  };
  // Each row is called twice: with IFAIL 1 nothing is printed and the coded record is compared
  // after coded_record pads it; with IFAIL -1 the message line and the soft-failure lines go to
  // standard output.
  for (const Row &r : rows) {
    QelCodedError buf;
    int ifail = 1;
    qel::testing::Capture quiet(STDOUT_FILENO);
    EXPECT_EQ(qel::S21BAF(&r.x, &r.y, buf, qel::kCodedErrorLength, &ifail), 0.0);
    EXPECT_EQ(quiet.text(), "");
    EXPECT_EQ(ifail, r.ierror);
    EXPECT_EQ(std::string(buf), coded_record(r.record));
    ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    qel::S21BAF(&r.x, &r.y, buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(out.text(), soft_failure_output(r.lines, "S21BAF", r.ierror));
  }
  // Success leaves "NONE".
  QelCodedError buf;
  // IFAIL 0 on entry; a success leaves 0 and the record "NONE".
  int ifail = 0;
  const double x = 2.25;
  const double y = 2.0;
  EXPECT_NEAR(qel::S21BAF(&x, &y, buf, qel::kCodedErrorLength, &ifail), kLn2, 1e-15);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(std::string(buf), coded_record("NONE"));
}

// The twins keep their own stopping tests and series constants, so their
// values differ in the last places for some arguments (both stay within
// the sweep's bound).
TEST(Carlson, TwinsKeepTheirOwnConstants) {
  int differ = 0;
  // y runs geometrically from 0.01 by a ratio of 1.37 while below 100, which gives 30 values (0.01
  // * 1.37^29 is about 92); at least one must differ in its bits between the public routine and
  // the twin.
  for (double y = 0.01; y < 100.0; y *= 1.37) {
    if (!same_bits(s21bac(1.0, y, nullptr), rc_by_ref(1.0, y))) ++differ;
  }
  EXPECT_GT(differ, 0);
}

TEST(Carlson, ExportsThroughTheHost) {
  QelErrorRecord rec{};
  {
    zu::ArgList args;
    // The one record is shared by the four successful calls, so its code must still be 0
    // afterwards.
    args.f64(0.25).f64(-2.0).ptr(&rec);
    EXPECT_TRUE(same_bits(qel::testing::library().call<double>("s21bac_zudl", args), s21bac(0.25, -2.0, nullptr)));
    // The host must read exactly as many arguments as were pushed: 3 here and 5 for s21bdc.
    EXPECT_EQ(args.read(), 3);
  }
  {
    zu::ArgList args;
    args.f64(1.0).f64(2.0).f64(0.0).ptr(&rec);
    EXPECT_TRUE(same_bits(qel::testing::library().call<double>("s21bbc_zudl", args), s21bbc(1, 2, 0, nullptr)));
  }
  {
    zu::ArgList args;
    args.f64(0.0).f64(2.0).f64(1.0).ptr(&rec);
    EXPECT_TRUE(same_bits(qel::testing::library().call<double>("s21bcc_zudl", args), s21bcc(0, 2, 1, nullptr)));
  }
  {
    zu::ArgList args;
    args.f64(2.0).f64(3.0).f64(4.0).f64(-0.5).ptr(&rec);
    EXPECT_TRUE(
        same_bits(qel::testing::library().call<double>("s21bdc_zudl", args), s21bdc(2, 3, 4, -0.5, nullptr)));
    EXPECT_EQ(args.read(), 5);
  }
  EXPECT_EQ(rec.code, 0);
  zu::ArgList args;
  // y = 0 through the export returns 0.0 and sets code 4 in the record, the same as the direct
  // call.
  args.f64(1.0).f64(0.0).ptr(&rec);
  EXPECT_EQ(qel::testing::library().call<double>("s21bac_zudl", args), 0.0);
  EXPECT_EQ(rec.code, 4);
}

}  // namespace QEL_UNITY_ID
}  // namespace
