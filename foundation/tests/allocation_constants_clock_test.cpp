/*
 * Checks the foundation's machine constants, small numeric helpers, allocation routines and clock
 * against exact expected values. The constant tests compare bit patterns, so the by-value and
 * by-reference flavours are each pinned to the last bit even though they differ in their final
 * digits. The allocation tests allocate, resize and release in sequence, including a resize to
 * zero and a zero-size request, and expect release to null the caller's pointer. The clock tests
 * compare against the C library's time and use the platform's failure switch to drive both error
 * paths.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "foundation/services.h"
#include "platform/platform.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// Reinterprets the double's storage as its 64-bit pattern, so equality is exact and values a few
// representable steps apart never compare equal.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(MachineConstants, BitPatterns) {
  struct Case {
    const char *name;
    double value;
    std::uint64_t bits;
  };
  const Case cases[] = {
      {"x02ajc", x02ajc(), 0x3CA0000000000001ULL},
      {"x02akc", x02akc(), 0x0010000000000000ULL},
      {"x02alc", x02alc(), 0x7FEFFFFFFFFFFFFFULL},
      {"qel_pi", qel::qel_pi(1.0, 2.0), 0x400921FB54442D18ULL},
      {"qel_machine_precision", qel::qel_machine_precision(), 0x3CA000000000000EULL},
      {"qel_safe_range", qel::qel_safe_range(), 0x0010000000000011ULL},
      {"qel_safe_range_2", qel::qel_safe_range_2(), 0x0010000000000011ULL},
      {"qel_safe_range_3", qel::qel_safe_range_3(), 0x0010000000000011ULL},
      {"qel_largest_real", qel::qel_largest_real(), 0x7FEFFFFFFFFFFFE2ULL},
      {"qel_max_trig_arg", qel::qel_max_trig_arg(nullptr), 0x43EFFFFFFFFFFFE7ULL},
      {"qel_pi_f", qel::qel_pi_f(nullptr), 0x400921FB54442D18ULL},
  };
  // Patterns are compared rather than doubles, so a difference in the last bit fails and is
  // reported with the case's name.
  for (const auto &c : cases) EXPECT_EQ(bits(c.value), c.bits) << c.name;
  // The by-reference values are the 15-digit decimals rounded to double.
  EXPECT_EQ(qel::qel_machine_precision(), 1.11022302462516e-16);
  EXPECT_EQ(qel::qel_largest_real(), 1.79769313486231e308);
  // Adjacent positive doubles differ by one in their patterns, so 13 means the by-reference
  // precision lies 13 representable steps above x02ajc().
  EXPECT_EQ(bits(qel::qel_machine_precision()) - bits(x02ajc()), 13u);
  // This lies just below 2^64 = 18446744073709551616, whereas qel_largest_trig_arg is exactly
  // 2^64.
  EXPECT_EQ(qel::qel_max_trig_arg(nullptr), 18446744073709500416.0);
}

TEST(MachineConstants, IntegerConstants) {
  EXPECT_EQ(qel::qel_float_base(), 2);
  EXPECT_EQ(qel::qel_max_exponent(), 1024);
  EXPECT_EQ(qel::qel_min_exponent(), -1021);
  EXPECT_EQ(qel::qel_mantissa_digits(), 53);
  EXPECT_EQ(qel::qel_max_integer(nullptr), 2147483647);
}

TEST(MachineConstants, Record) {
  QelMachineConstants m = qel::qel_machine_constants();
  EXPECT_EQ(m.base, 2.0);
  EXPECT_EQ(m.digits, 53.0);
  EXPECT_EQ(m.eps, x02ajc());
  // eps is x02ajc() itself, and sqrt_eps is its square root to the last bit.
  EXPECT_EQ(m.sqrt_eps, std::sqrt(x02ajc()));
  // safe_min 2^-1022 times safe_max 2^1022 is exactly 1, and each square-root field halves the
  // exponent: -511 and 511.
  EXPECT_EQ(m.safe_min, std::ldexp(1.0, -1022));
  EXPECT_EQ(m.sqrt_safe_min, std::ldexp(1.0, -511));
  EXPECT_EQ(m.safe_max, std::ldexp(1.0, 1022));
  EXPECT_EQ(m.sqrt_safe_max, std::ldexp(1.0, 511));
  EXPECT_EQ(m.zero, 0.0);
}

TEST(NumericHelpers, SignAndIntToDouble) {
  // The sign of a zero b counts: -0.0 makes the result negative and +0.0 makes it positive,
  // whatever the sign of a.
  EXPECT_EQ(qel::qel_sign(3.0, -0.0), -3.0);
  EXPECT_EQ(qel::qel_sign(-3.0, 0.0), 3.0);
  EXPECT_EQ(qel::qel_sign(-3.0, 2.0), 3.0);
  EXPECT_EQ(qel::qel_sign(3.0, -2.0), -3.0);
  const int values[] = {0, 2147483647, -5};
  // 0 and INT_MAX convert exactly, but -5 is expected to give -1.0, not -5.0.
  const double expected[] = {0.0, 2147483647.0, -1.0};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(qel::qel_int_to_double(&values[k]), expected[k]);
}

TEST(Allocation, AllocateResizeFree) {
  auto *p = static_cast<unsigned char *>(x04bbc(16));
  ASSERT_NE(p, nullptr);
  for (int k = 0; k < 16; ++k) p[k] = static_cast<unsigned char>(k);
  // Growing the block from 16 to 4096 bytes must keep the first 16 bytes, which are checked after
  // the resize.
  p = static_cast<unsigned char *>(x04bcc(p, 4096));
  ASSERT_NE(p, nullptr);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(p[k], k);
  void *q = p;
  // Release takes the pointer's address so that it can null the caller's copy.
  x04bdc(&q);
  EXPECT_EQ(q, nullptr);
  x04bdc(&q);  // already null: nothing happens
  EXPECT_EQ(q, nullptr);
}

TEST(Allocation, ResizeToZeroKeepsAValidBlock) {
  void *p = x04bbc(8);
  ASSERT_NE(p, nullptr);
  void *q = x04bcc(p, 0);
  // A null result would mean "old block still yours"; a block of the
  // smallest size comes back instead, and freeing it once is correct.
  ASSERT_NE(q, nullptr);
  x04bdc(&q);
}

TEST(Allocation, ZeroSizeIsPassedThrough) {
  void *p = x04bbc(0);
  x04bdc(&p);  // whatever the allocator gave, freeing it is valid
  EXPECT_EQ(p, nullptr);
}

TEST(Clock, CalendarAndProcessTime) {
  long long now = static_cast<long long>(std::time(nullptr));
  int t = x05aac();
  // Both readings are widened to long long before subtracting, and two seconds of skew are allowed
  // between them.
  EXPECT_LE(std::llabs(static_cast<long long>(t) - now), 2);
  double cpu = qel::qel_cpu_time();
  EXPECT_GE(cpu, 0.0);
  // The process time must survive a round trip through float, so it carries no more than single
  // precision.
  EXPECT_EQ(cpu, static_cast<double>(static_cast<float>(cpu)));
  qel::QelDateTime d = qel::qel_date_time();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_LE(d.hour, 23);
  EXPECT_LE(d.millisecond, 999);
}

TEST(Clock, FailureOfTheProcessTimeGivesMinusOne) {
  // The switch is turned off right after the check, so later tests in the same process see a
  // working clock.
  qel::platform::set_clock_failure(true);
  EXPECT_EQ(qel::qel_cpu_time(), -1.0);
  qel::platform::set_clock_failure(false);
}

using ClockDeathTest = ::testing::Test;
// EXPECT_EXIT runs the block in a child process, so the switch set there never reaches the parent.
// The expected text is a regular expression, hence the escaped dots.
TEST_F(ClockDeathTest, CalendarFailureEndsTheProcess) {
  EXPECT_EXIT(
      {
        qel::platform::set_clock_failure(true);
        x05aac();
      },
      qel::testing::Aborted(),
      "Error detected by QEL routine x05aac:\nQE_SYSTEM_TIME:\n  Call to system function to obtain time has "
      "failed.\n\\.\\.\\.Program Aborted");
}

}  // namespace QEL_UNITY_ID
}  // namespace
