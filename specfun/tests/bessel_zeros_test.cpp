// Zeros of J, Y, J' and Y': s17alc and its by-value worker S17ALF.
// Accuracy against mpmath (besseljzero, besselyzero; Olver's expansion at
// order 100000) for both first approximations, the published values, the
// failure table, the worker's messages, the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/bessel_zeros_reference.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::bessel_zeros::kRegions;
using qel::specfun_test::same_bits;

// The s-th zero of case (a, s) from a call for s zeros.
double zero_of(const ReferenceCase &c, int mode, double rel) {
  // The case's second argument is the zero index s, stored as a double; the call asks for all s
  // zeros, so x needs s entries, and the -1.0 fill marks any entry left unwritten.
  const int s = static_cast<int>(c.arg[1]);
  std::vector<double> x(static_cast<std::size_t>(s), -1.0);
  QelErrorRecord rec{};
  s17alc(c.arg[0], s, mode, rel, x.data(), &rec);
  // Both the code and errnum must stay 0; the streamed order and count identify a failing case
  // inside the sweep.
  EXPECT_EQ(rec.code, 0) << c.arg[0] << " " << s;
  EXPECT_EQ(rec.errnum, 0);
  // Zeros are numbered from 1, so the s-th is x[s - 1]: a case with arg[1] = 3 gets a vector of 3
  // and returns x[2].
  return x[static_cast<std::size_t>(s - 1)];
}

// Each of the four modes is swept at a requested relative accuracy of 1e-15; the value checked is
// the s-th zero that zero_of returns.
TEST(BesselZeros, AgainstMpmath) {
  const struct {
    const char *label;
    int mode;
  } functions[] = {
      {"besselj_zero", 1}, {"bessely_zero", 2}, {"besselj_prime_zero", 3}, {"bessely_prime_zero", 4}};
  // mpmath's zeros of order 100000 (Olver's expansion) are those of J and Y.
  // small_order: orders in (0, 1/4), where the first zero of J'_a tends to
  // 0 like sqrt(2a).
  const std::vector<qel::accuracy::RegionBound> bounds = {{"mcmahon", 2}, {"uniform", 2}, {"small_order", 2}};
  // Only modes 1 and 2 (J and Y) take the extra order_100000 region, since the mpmath reference at
  // that order gives zeros of J and Y alone; modes 3 and 4 use the three base regions.
  std::vector<qel::accuracy::RegionBound> with_big_order = bounds;
  with_big_order.push_back({"order_100000", 2});
  for (const auto &f : functions) {
    sweep(kRegions, f.label, f.label, f.mode <= 2 ? with_big_order : bounds,
          [&](const ReferenceCase &c) { return zero_of(c, f.mode, 1e-15); });
  }
}

TEST(BesselZeros, PublishedValues) {
  struct Row {
    double a;
    int mode;
    std::vector<double> zeros;
  };
  const Row rows[] = {
      {0.0, 1, {2.404825557695773, 5.520078110286311, 8.653727912911013, 11.791534439014281, 14.930917708487785}},
      {0.0, 2, {0.8935769662791675, 3.957678419314858, 7.086051060301773}},
      {0.0, 3, {0.0, 3.8317059702075125, 7.015586669815619}},
      {1.0, 4, {3.6830228565851777, 6.9414999536541755, 10.123404655436612}},
      {50.0, 1, {57.11689916011917}},
  };
  for (const Row &r : rows) {
    std::vector<double> x(r.zeros.size(), -1.0);
    QelErrorRecord rec{};
    // The request is only rel = 1e-12, yet every listed zero is checked to 2e-15 relative below.
    s17alc(r.a, static_cast<int>(x.size()), r.mode, 1e-12, x.data(), &rec);
    EXPECT_EQ(rec.code, 0);
    // A success still fills the record's message, with the no-error text.
    EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The bound scales with the expected zero, so the J'_0 row's first entry 0.0 gets a bound of
      // 0 and must come out exactly 0.
      EXPECT_NEAR(x[i], r.zeros[i], 2e-15 * r.zeros[i]) << "a " << r.a << " mode " << r.mode << " zero " << i + 1;
    }
  }
  // For J'_0 the first zero is 0, given without computing anything else.
  double one[1] = {-1.0};
  // No record is passed; a call that succeeds never needs one.
  s17alc(0.0, 1, 3, 1e-12, one, nullptr);
  EXPECT_EQ(one[0], 0.0);
}

TEST(BesselZeros, LooseAccuracyStopsAfterOneCorrection) {
  double x[3];
  QelErrorRecord rec{};
  // rel = 1.0 is the loosest accuracy allowed (rel must only be > 0), yet the first zero of J_0
  // must still agree to 1e-12.
  s17alc(0.0, 3, 1, 1.0, x, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(x[0], 2.404825557695773, 1e-12);
  // The order 100000 is accepted (its zeros are in the sweep above).
  double big[2];
  // 100000 is the largest order accepted (a = 100001 fails in the table below); its zeros must lie
  // above the order and increase.
  s17alc(100000.0, 2, 1, 1e-12, big, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_GT(big[0], 100000.0);
  EXPECT_GT(big[1], big[0]);
}

TEST(BesselZeros, FailuresNameTheArgument) {
  struct Args {
    double a = 1.0;
    int n = 2, mode = 1;
    double rel = 1e-12;
  };
  // Args{} is one valid call (a = 1, n = 2, mode 1, rel 1e-12); each row changes only the fields
  // it sets and expects code, message and a third value of 1. Real arguments report code 100,
  // integer ones 90.
  qel::testing::check_failures(
      Args{},
      [](Args &r) {
        // The -7.0 fill shows that a rejected call writes no zero into x.
        double x[2] = {-7.0, -7.0};
        QelErrorRecord rec{};
        s17alc(r.a, r.n, r.mode, r.rel, x, &rec);
        EXPECT_EQ(x[0], -7.0);
        EXPECT_EQ(x[1], -7.0);
        return rec;
      },
      {
          {set(&Args::a, -1.0).set(&Args::mode, 3), {100, "QE_REAL:\n  On entry, a = -1.\n  Constraint: a >= 0.0.", 1}},
          {set(&Args::a, NAN), {100, "QE_REAL:\n  On entry, a = nan.\n  Constraint: a >= 0.0.", 1}},
          {set(&Args::a, 100001.0), {100, "QE_REAL:\n  On entry, a = 100001.\n  Constraint: a <= 100000.0.", 1}},
          {set(&Args::n, 0), {90, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1.", 1}},
          {set(&Args::mode, 0), {90, "QE_INT:\n  On entry, mode = 0.\n  Constraint: 1 <= mode <= 4.", 1}},
          {set(&Args::mode, 5), {90, "QE_INT:\n  On entry, mode = 5.\n  Constraint: 1 <= mode <= 4.", 1}},
          {set(&Args::rel, 0.0), {100, "QE_REAL:\n  On entry, rel = 0.\n  Constraint: rel > 0.", 1}},
          {set(&Args::rel, NAN), {100, "QE_REAL:\n  On entry, rel = nan.\n  Constraint: rel > 0.", 1}},
          // The first failing argument in the worker's order: a before mode.
          {set(&Args::a, -2.0).set(&Args::mode, 9).set(&Args::rel, -1.0),
           {100, "QE_REAL:\n  On entry, a = -2.\n  Constraint: a >= 0.0.", 1}},
      });
  QelErrorRecord rec{};
  // A null output array is rejected with code 70, with a message naming parameter x.
  s17alc(1.0, 2, 1, 1e-12, nullptr, &rec);
  EXPECT_EQ(rec.code, 70);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter x had an illegal value.");
}

TEST(BesselZerosDeathTest, FailureWithoutRecordAborts) {
  double x[2];
  // Mode 7 fails and no record is given, so the process must abort with this text.
  EXPECT_DEATH(s17alc(1.0, 2, 7, 1e-12, x, nullptr), "Program Aborted");
}

// The by-value worker reports through IFAIL and standard output instead of a record; each row
// breaks one argument.
TEST(BesselZeros, WorkerMessages) {
  struct Row {
    double a;
    int n, mode;
    double rel;
    const char *line;
  };
  const Row rows[] = {
      {-1.0, 1, 1, 1e-12, " ** On entry, A .lt. 0.0: A =  -1.00000e+00\n"},
      {2e5, 1, 1, 1e-12, " ** On entry, A .gt. 100000.0: A =   2.00000e+05\n"},
      {1.0, -3, 1, 1e-12, " ** On entry, N .le. 0: N = -3\n"},
      {1.0, 1, 0, 1e-12, " ** On entry, MODE .lt. 1: MODE = 0\n"},
      {1.0, 1, 5, 1e-12, " ** On entry, MODE .gt. 4: MODE = 5\n"},
      {1.0, 1, 1, -2.0, " ** On entry, REL .le. 0.0: REL =  -2.00000e+00\n"},
  };
  for (const Row &r : rows) {
    double x[1] = {-7.0};
    // IFAIL -1 on entry makes the worker print its message line and then the two exit lines; reals
    // print as -1.00000e+00, integers plainly.
    int ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    // The worker returns the same 1 that it stores in IFAIL.
    EXPECT_EQ(qel::byval::S17ALF(r.a, r.n, r.mode, r.rel, x, &ifail), 1);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(out.text(), std::string(r.line) +
                              " ** ABNORMAL EXIT from QEL Library routine S17ALF: IFAIL =     1 **\n"
                              " ** QEL soft failure - control returned\n");
    EXPECT_EQ(x[0], -7.0);
  }
  // The silent value prints nothing.
  double x[1];
  // IFAIL 1 on entry selects the quiet failure: the same result but no output.
  int ifail = 1;
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(qel::byval::S17ALF(-1.0, 1, 1, 1e-12, x, &ifail), 1);
  EXPECT_EQ(out.text(), "");
}

TEST(BesselZeros, ExportThroughTheHost) {
  double x[3] = {0, 0, 0};
  double direct[3] = {0, 0, 0};
  QelErrorRecord rec{};
  zu::ArgList args;
  // The arguments are pushed in the order of s17alc's parameters: a, n, mode, rel, x, record.
  args.f64(2.5).i32(3).i32(2).f64(1e-13).ptr(x).ptr(&rec);
  qel::testing::library().call<void>("s17alc_zudl", args);
  s17alc(2.5, 3, 2, 1e-13, direct, nullptr);
  // The exported call must give the same bits as the direct call for each of the three zeros.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(x[i], direct[i]));
  EXPECT_EQ(rec.code, 0);
  // The host must have read all six pushed arguments.
  EXPECT_EQ(args.read(), 6);
}

}  // namespace QEL_UNITY_ID
}  // namespace
