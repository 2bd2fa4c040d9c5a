// The x87 unit's precision: the test programs run under the host's word
// (53-bit precision on 32-bit Windows, as under a Microsoft-runtime host),
// and the guard of the extended-precision sums puts 64-bit precision in
// force and the caller's word back.
#include <gtest/gtest.h>

#include "platform/fpu_mode.h"

namespace {
namespace QEL_UNITY_ID {

using qel::platform::X87Precision;

// Restores the precision a test found.
struct PrecisionRestorer {
  X87Precision saved = qel::platform::x87_precision();
  ~PrecisionRestorer() { qel::platform::set_x87_precision(saved); }
};

// 1 + 2^-60 in long double: different from 1 only with a 64-bit significand
// (where long double is the x87 type).
bool extended_sum_is_exact() {
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-60L;
  const long double sum = one + tiny;
  return sum != 1.0L;
}

TEST(X87Precision, TestProgramsRunUnderTheHostsWord) {
#if defined(_WIN32) && defined(__i386__)
  EXPECT_EQ(qel::platform::x87_precision(), X87Precision::kDouble);
#else
  GTEST_SKIP() << "a host's word differs from the process's own only on 32-bit Windows";
#endif
}

TEST(X87Precision, GuardPutsExtendedPrecisionInForceAndRestores) {
  if (qel::platform::x87_precision() == X87Precision::kOther) GTEST_SKIP() << "no x87 unit";
  const PrecisionRestorer restore;
  for (X87Precision caller : {X87Precision::kDouble, X87Precision::kExtended}) {
    qel::platform::set_x87_precision(caller);
    {
      const qel::QelExtendedPrecision extended;
      EXPECT_EQ(qel::platform::x87_precision(), X87Precision::kExtended);
      EXPECT_TRUE(extended_sum_is_exact());
    }
    EXPECT_EQ(qel::platform::x87_precision(), caller);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
