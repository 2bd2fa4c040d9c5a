// Inner products in double and doubled precision (x03aac, X03AAF), and the
// floating-point mode switch around the doubled-precision accumulation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/qel_foundation.h"
#include "innerprod_reference.h"
#include "platform/fpu_mode.h"
#include "support/innerprod/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;

using innerprod_reference::Case;
using innerprod_reference::kCases;
using qel::platform::Rounding;

// Both results start at the sentinels -777 and -1, so a test can tell whether a call wrote them.
// StepChecks relies on d1 still being -777 after a refused call.
struct Result {
  double d1 = -777.0;
  double d2 = -777.0;
  int code = -1;    // x03aac: the record's code
  int ifail = -1;   // X03AAF: IFAIL on exit
  std::string record;
};

// Calls the value-style entry with a zeroed error record. It copies the record's code and message
// into the Result, so every check reads one struct whichever entry produced it.
Result call_x03aac(const double *a, int size_a, const double *b, int size_b, int n, int stepa, int stepb, double c1,
                   double c2, int sw) {
  Result r;
  QelErrorRecord fail = {};
  x03aac(a, size_a, b, size_b, n, stepa, stepb, c1, c2, &r.d1, &r.d2, sw, &fail);
  r.code = fail.code;
  r.record = fail.message;
  return r;
}

// Every scalar goes to X03AAF by address, and IFAIL is both input and output; it defaults to 1,
// the quiet mode. strnlen bounds the copy to the 200 characters passed, even if the buffer carries
// no terminator.
Result call_x03aaf(const double *a, int size_a, const double *b, int size_b, int n, int stepa, int stepb, double c1,
                   double c2, int sw, int ifail = 1) {
  Result r;
  char errbuf[200];
  qel::X03AAF(a, &size_a, b, &size_b, &n, &stepa, &stepb, &c1, &c2, &r.d1, &r.d2, &sw, errbuf, 200, &ifail);
  r.ifail = ifail;
  r.record = std::string(errbuf, strnlen(errbuf, 200));
  return r;
}

// Error of the pair (d1, d2) against the exact value hi + lo, and the bound
// of a doubled-precision sum of n products: a few units of 2^-106 per
// product, relative to |c1| + |c2| + sum |a*b|.
double pair_error(const Result &r, const Case &c) { return std::fabs((r.d1 - c.hi) + (r.d2 - c.lo)); }
// Worked numbers: for n = 3 the bound is 8 * 5 = 40 units of mag * 2^-106. The + 2 covers c1 and
// c2 as two more terms.
double pair_bound(const Case &c) { return 8.0 * (c.n + 2) * std::ldexp(c.mag, -106); }

// The pair must also be normalised: d2 no larger than half an ulp of d1.
void expect_normalised(const Result &r) {
  // ldexp(|d1|, -53) is half an ulp of d1 in the normal range. For d1 = 1.0 the limit on |d2| is
  // 2^-53.
  EXPECT_LE(std::fabs(r.d2), std::ldexp(std::fabs(r.d1), -53)) << r.d1 << " " << r.d2;
}

// With sw = 1, each reference case must come within pair_bound and be normalised. X03AAF, run on
// the same arguments, must give the identical pair and the empty coded record.
TEST(X03aac, ExtendedModeReachesTheExactSum) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = call_x03aac(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, c.c2, 1);
    EXPECT_EQ(r.code, 0);
    EXPECT_LE(pair_error(r, c), pair_bound(c)) << r.d1 << " + " << r.d2 << " vs " << c.hi << " + " << c.lo;
    expect_normalised(r);
    const Result w = call_x03aaf(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, c.c2, 1);
    EXPECT_EQ(w.ifail, 0);
    EXPECT_EQ(w.record, coded_record("NONE"));
    EXPECT_EQ(w.d1, r.d1);
    EXPECT_EQ(w.d2, r.d2);
  }
}

// The pair of one call, passed as (c1, c2) to the next, continues the sum.
TEST(X03aac, ChainedCallsContinueTheSum) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The sum is cut after k products. The second call starts at product k, with the first pair
    // fed in as c1 and c2.
    const int k = c.split;
    const Result first = call_x03aac(c.a, c.size_a, c.b, c.size_b, k, c.stepa, c.stepb, c.c1, c.c2, 1);
    // The offset is formed in ptrdiff_t, so k * stepa cannot overflow int before it is added to
    // the pointer.
    const double *a2 = c.a + static_cast<std::ptrdiff_t>(k) * c.stepa;
    const double *b2 = c.b + static_cast<std::ptrdiff_t>(k) * c.stepb;
    // Sizes of 0 are passed because x03aac does not examine them (StepChecks). The tolerance is
    // twice the one-call bound, since two accumulations each round.
    const Result second = call_x03aac(a2, 0, b2, 0, c.n - k, c.stepa, c.stepb, first.d1, first.d2, 1);
    EXPECT_LE(pair_error(second, c), 2.0 * pair_bound(c)) << second.d1 << " + " << second.d2;
    const Result w1 = call_x03aaf(c.a, c.size_a, c.b, c.size_b, k, c.stepa, c.stepb, c.c1, c.c2, 1);
    // X03AAF does check sizes, so the full sizes are given. Each is at least (n-1)*step+1, which
    // covers the (n-k-1)*step+1 elements needed from a2 onward.
    const Result w2 = call_x03aaf(a2, c.size_a, b2, c.size_b, c.n - k, c.stepa, c.stepb, w1.d1, w1.d2, 1);
    EXPECT_EQ(w2.d1, second.d1);
    EXPECT_EQ(w2.d2, second.d2);
  }
}

// sw = 0 is the plain double sum. The c2 of 12345.0 would visibly shift d1 if it were added, so
// matching c.plain exactly with d2 = 0 shows c2 is dropped.
TEST(X03aac, PlainModeAddsFromTheLeftAndIgnoresC2) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = call_x03aac(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, 12345.0, 0);
    EXPECT_EQ(r.d1, c.plain);
    EXPECT_EQ(r.d2, 0.0);
    const Result w = call_x03aaf(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, 12345.0, 0);
    EXPECT_EQ(w.d1, c.plain);
    EXPECT_EQ(w.d2, 0.0);
  }
}

TEST(X03aac, HandCases) {
  const double a[] = {1e16, 1.0};
  const double b[] = {1.0, 1.0};
  // Near 1e16 doubles are spaced 2 apart, so 1e16 + 2 is exact and the extended pair has d2 = 0.
  // In plain mode each addition of 1 to 1e16 is a tie that rounds to the even 1e16, so d1 stays
  // 1e16.
  Result r = call_x03aac(a, 2, b, 2, 2, 1, 1, 1.0, 0.0, 1);
  EXPECT_EQ(r.d1, 1e16 + 2.0);
  EXPECT_EQ(r.d2, 0.0);
  r = call_x03aac(a, 2, b, 2, 2, 1, 1, 1.0, 0.0, 0);
  EXPECT_EQ(r.d1, 1e16);
  // n = 0 (and n < 0): the starting value alone; in the extended mode its
  // normalised pair.
  for (int n : {0, -3}) {
    // With n <= 0 no element is read, so null arrays are accepted. sw = 0 drops c2, leaving d1 =
    // c1 = 1.0.
    r = call_x03aac(nullptr, 0, nullptr, 0, n, 1, 1, 1.0, 0x1p-60, 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.d1, 1.0);
    EXPECT_EQ(r.d2, 0.0);
    // 2^-60 is below half an ulp of 1.0 (2^-53), so the pair (1, 2^-60) is already normalised and
    // comes back unchanged.
    r = call_x03aac(nullptr, 0, nullptr, 0, n, 1, 1, 1.0, 0x1p-60, 1);
    EXPECT_EQ(r.d1, 1.0);
    EXPECT_EQ(r.d2, 0x1p-60);
    // 2^-52 is a full ulp of 1.0, so normalising folds it into d1 and leaves d2 = 0.
    r = call_x03aac(nullptr, 0, nullptr, 0, n, 1, 1, 1.0, 0x1p-52, 1);
    EXPECT_EQ(r.d1, 1.0 + 0x1p-52);
    EXPECT_EQ(r.d2, 0.0);
  }
  // A non-finite element propagates; the call does not fail.
  const double inf_a[] = {INFINITY, 1.0};
  // INFINITY * 1.0 keeps the sum infinite. Success is still reported.
  r = call_x03aac(inf_a, 2, b, 2, 2, 1, 1, 0.0, 0.0, 1);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(std::isfinite(r.d1));
}

TEST(X03aac, StepChecks) {
  const double v[] = {1.0, 2.0};
  struct Check {
    int stepa, stepb;
    const char *message;
  } checks[] = {
      {0, 0, "QE_INT_ARG_LE:\n  On entry, stepa must not be less than or equal to 0: stepa = 0."},
      {-2, 1, "QE_INT_ARG_LE:\n  On entry, stepa must not be less than or equal to 0: stepa = -2."},
      {1, -1, "QE_INT_ARG_LE:\n  On entry, stepb must not be less than or equal to 0: stepb = -1."},
  };
  for (const auto &c : checks) {
    // Each bad step yields QE_INT_ARG_LE with the message naming the first offending argument. For
    // stepa = stepb = 0, only stepa is reported.
    const Result r = call_x03aac(v, 2, v, 2, 2, c.stepa, c.stepb, 0.0, 0.0, 1);
    EXPECT_EQ(r.code, QE_INT_ARG_LE);
    EXPECT_EQ(r.record, c.message);
    EXPECT_EQ(r.d1, -777.0);  // nothing written
  }
  // The sizes are not examined.
  const Result r = call_x03aac(v, 0, v, 0, 2, 1, 1, 0.0, 0.0, 1);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.d1, 5.0);
  // A null array that the call would read, or a null result, is refused.
  QelErrorRecord fail = {};
  double d1 = 0.0, d2 = 0.0;
  // With n = 2, b would be read, so the null b is rejected with QE_BAD_PARAM even though d1, d2
  // and a are valid.
  x03aac(v, 2, nullptr, 2, 2, 1, 1, 0.0, 0.0, &d1, &d2, 1, &fail);
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter b had an illegal value.");
  // fail is reused without being reset. The check is that the message is rewritten to name d2.
  x03aac(v, 2, v, 2, 2, 1, 1, 0.0, 0.0, &d1, nullptr, 1, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter d2 had an illegal value.");
}

TEST(X03aaf, Checks) {
  const double v[8] = {};
  struct Args {
    int size_a = 8, size_b = 8, n = 2, stepa = 1, stepb = 1;
  };
  using qel::testing::set;
  using qel::testing::WorkerFailed;
  // IFAIL 1: the coded record, d1 not written; IFAIL -1: the message lines
  // and the exit lines.
  auto failed = [](int ifail, const char *record, const char *lines) {
    return WorkerFailed{ifail, coded_record(record), qel::testing::soft_failure_output(lines, "X03AAF", ifail)};
  };
  // Each row changes the default Args and gives the expected IFAIL, coded record and printed
  // lines. The call runs first with IFAIL 1, where d1 must stay unwritten, then with IFAIL -1
  // while stdout is captured. The last two rows have (N-1)*step+1 beyond int range, and they must
  // still fail with IFAIL 2.
  qel::testing::check_failures<WorkerFailed>(
      Args{},
      [&](Args &c, const WorkerFailed &e) {
        Result r = call_x03aaf(v, c.size_a, v, c.size_b, c.n, c.stepa, c.stepb, 0.0, 0.0, 1);
        e.check({r.ifail, r.record});
        EXPECT_EQ(r.d1, -777.0);
        qel::testing::Capture out(STDOUT_FILENO);
        r = call_x03aaf(v, c.size_a, v, c.size_b, c.n, c.stepa, c.stepb, 0.0, 0.0, 1, -1);
        e.printed.expect(out.text(), "printed");
      },
      {
          {set(&Args::stepa, 0).set(&Args::stepb, 0),
           failed(1, "X03AAF     1 99999     1                0",
                  " ** On entry, ISTEPA .le. 0: ISTEPA =               0.\n")},
          {set(&Args::stepb, -4), failed(1, "X03AAF     1 99998     1               -4",
                                         " ** On entry, ISTEPB .le. 0: ISTEPB =              -4.\n")},
          {set(&Args::size_a, 4).set(&Args::n, 3).set(&Args::stepa, 2),
           failed(2, "X03AAF     2 99997     3          4          3          2",
                  " ** On entry, ISIZEA .lt. (N-1)*ISTEPA+1:\n    ISIZEA =         4, N =         3, ISTEPA =         "
                  "2.\n")},
          {set(&Args::size_a, 5).set(&Args::size_b, 2).set(&Args::n, 3).set(&Args::stepa, 2),
           failed(2, "X03AAF     2 99996     3          2          3          1",
                  " ** On entry, ISIZEB .lt. (N-1)*ISTEPB+1:\n    ISIZEB =         2, N =         3, ISTEPB =         "
                  "1.\n")},
          // (N-1)*ISTEPA + 1 = 2^32 + 1, which is 1 in 32-bit arithmetic.
          {set(&Args::size_a, 1).set(&Args::n, (1 << 30) + 1).set(&Args::stepa, 4),
           failed(2, "X03AAF     2 99997     3          1 1073741825          4",
                  " ** On entry, ISIZEA .lt. (N-1)*ISTEPA+1:\n    ISIZEA =         1, N =1073741825, ISTEPA =         "
                  "4.\n")},
          {set(&Args::size_b, 1).set(&Args::n, 3).set(&Args::stepb, INT_MAX),
           failed(2, "X03AAF     2 99996     3          1          3 2147483647",
                  " ** On entry, ISIZEB .lt. (N-1)*ISTEPB+1:\n    ISIZEB =         1, N =         3, ISTEPB "
                  "=2147483647.\n")},
      });
  // N = 0 and N < 0 need nothing of the arrays.
  const Result r = call_x03aaf(v, 0, v, 0, 0, 5, 5, 2.0, 0.0, 1);
  EXPECT_EQ(r.ifail, 0);
  EXPECT_EQ(r.d1, 2.0);
}

// ---------------------------------------------------------------------------
// The floating-point setting

class RoundingRestore : public ::testing::Test {
 protected:
  // Puts rounding back to nearest after each test, so a failed assertion cannot leave another
  // rounding mode in force for later tests.
  void TearDown() override { qel::platform::set_rounding(Rounding::kNearest); }
};

// qel_fpu_double_mode switches to round-to-nearest and returns the previous setting as an int,
// which qel_fpu_restore_mode takes back. The _f pair does the same through pointers and must
// produce the identical setting value.
TEST_F(RoundingRestore, ModeSwitchHandsBackThePreviousSetting) {
  ASSERT_TRUE(qel::platform::set_rounding(Rounding::kUpward));
  const int setting = qel::qel_fpu_double_mode();
  EXPECT_EQ(qel::platform::current_rounding(), Rounding::kNearest);
  qel::qel_fpu_restore_mode(setting);
  EXPECT_EQ(qel::platform::current_rounding(), Rounding::kUpward);
  int by_ref = -1;
  qel::qel_fpu_double_mode_f(&by_ref);
  EXPECT_EQ(by_ref, setting);
  EXPECT_EQ(qel::platform::current_rounding(), Rounding::kNearest);
  qel::qel_fpu_restore_mode_f(&by_ref);
  EXPECT_EQ(qel::platform::current_rounding(), Rounding::kUpward);
}

// Whatever mode the caller has set, the extended sum is the one formed
// with rounding to nearest, and the caller's mode is in force afterwards.
TEST_F(RoundingRestore, ExtendedModeRoundsToNearestAndRestoresTheCallersMode) {
  // Each case is computed under nearest as the reference. Under each caller mode, both entries
  // must then match it bit for bit and leave that caller mode in force.
  for (Rounding mode : {Rounding::kNearest, Rounding::kUpward, Rounding::kDownward, Rounding::kTowardZero}) {
    for (const Case &c : kCases) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(qel::platform::set_rounding(Rounding::kNearest));
      const Result ref = call_x03aac(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, c.c2, 1);
      ASSERT_TRUE(qel::platform::set_rounding(mode));
      const Result r = call_x03aac(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, c.c2, 1);
      EXPECT_EQ(qel::platform::current_rounding(), mode);
      const Result w = call_x03aaf(c.a, c.size_a, c.b, c.size_b, c.n, c.stepa, c.stepb, c.c1, c.c2, 1);
      EXPECT_EQ(qel::platform::current_rounding(), mode);
      // Rounding returns to nearest before the comparisons, so nothing after the two calls runs in
      // the caller's mode.
      qel::platform::set_rounding(Rounding::kNearest);
      EXPECT_EQ(r.d1, ref.d1);
      EXPECT_EQ(r.d2, ref.d2);
      EXPECT_EQ(w.d1, ref.d1);
      EXPECT_EQ(w.d2, ref.d2);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
