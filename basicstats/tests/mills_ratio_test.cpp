// The reciprocal Mills ratio of the standard Normal against mpmath, over
// the series, the continued fraction and the ranges where it underflows or
// equals x.
#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mills_ratio_reference.h"

namespace {

TEST(MillsRatio, AgainstMpmath) {
  double worst = 0.0, worst_at = 0.0;
  for (const auto &c : mills_reference::kRatio) {
    const double got = g01mbc(c.x);
    const double rel = std::fabs(got - c.ratio) / c.ratio;
    EXPECT_LE(rel, 1e-12) << c.x << ": " << got << ", reference " << c.ratio;
    double x = c.x;
    EXPECT_EQ(qel::qel_reciprocal_mills_ratio(&x), got);
    if (rel > worst) {
      worst = rel;
      worst_at = c.x;
    }
  }
  std::printf("g01mbc: worst relative error %.3g at %g\n", worst, worst_at);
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

}  // namespace
