// The reciprocal Mills ratio of the standard Normal against mpmath, over
// the series, the continued fraction and the ranges where it underflows or
// equals x.
#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mills_ratio_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

TEST(MillsRatio, AgainstMpmath) {
  using qel::reference::mills_ratio::kRegions;
  // 1e-12 relative: 4503 units.
  qel::accuracy::sweep(kRegions, "mills_ratio", "g01mbc", {{"all", 4503}},
                       [](const qel::reference::ReferenceCase &c) { return g01mbc(c.arg[0]); });
  for (const auto &c : qel::accuracy::cases_of(kRegions, "mills_ratio")) {
    double x = c.arg[0];
    EXPECT_EQ(qel::qel_reciprocal_mills_ratio(&x), g01mbc(c.arg[0])) << c.arg[0];
  }
}

TEST(MillsRatio, SpecialArguments) {
  EXPECT_NEAR(g01mbc(0.0), 0.7978845608028654, 1e-16);
  EXPECT_NEAR(g01mbc(1.0), 1.525135, 5e-7);
  EXPECT_NEAR(g01mbc(-1.0), 0.287600, 5e-7);
  EXPECT_NEAR(g01mbc(10.0), 10.09809323, 5e-9);
  // e^(x^2/2) would overflow: the ratio underflows to 0.
  for (double x : {-38.0, -40.0, -1e10, -HUGE_VAL}) EXPECT_EQ(g01mbc(x), 0.0) << x;
  // Where the convergents would overflow the ratio is x itself.
  for (double x : {1.2e77, 5.7e102, 1e200, 1.7e308, HUGE_VAL}) EXPECT_EQ(g01mbc(x), x) << x;
  EXPECT_TRUE(std::isnan(g01mbc(NAN)));
}

// Continuity across the switch from the scaled erfc to the continued
// fraction at 9.
TEST(MillsRatio, ContinuousAtNine) {
  const double below = g01mbc(9.0), above = g01mbc(std::nextafter(9.0, 10.0));
  EXPECT_NEAR(below, above, 1e-13 * below);
}

}  // namespace QEL_UNITY_ID
}  // namespace
