// Running-median smoothers against a separate transcription of Tukey's
// smoothers; constant and spiked series, the crossed smoother values and
// the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nonparam/g10/qel_g10.h"
#include "nonparam/g10/tests/running_median_reference.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::running_medians::kSeries;
using qel::testing::illegal_parameter;
using qel::testing::set;

struct Smoothed {
  std::vector<double> smooth, rough;
  QelErrorRecord rec{};
};

Smoothed smooth(int smoother, const std::vector<double> &y, double fill = -5) {
  Smoothed s;
  s.smooth.assign(y.size(), fill);
  s.rough.assign(y.size(), fill);
  g10cac(smoother, static_cast<int>(y.size()), y.data(), s.smooth.data(), s.rough.data(), &s.rec);
  return s;
}

// Value 1506 runs 4253H and value 1505 runs 3RSSH, twice each; the sums
// involved are of a few binary fractions of the data, so the results agree
// to rounding.
TEST(G10cac, AgainstTranscribedSmoothers) {
  for (const auto &series : kSeries) {
    SCOPED_TRACE(series.name);
    const std::vector<double> y(series.y, series.y + series.n);
    for (const auto &[code, expected] : {std::pair{Qel_3RSSH, series.smooth_4253h}, std::pair{Qel_4253H, series.smooth_3rssh}}) {
      const Smoothed s = smooth(code, y);
      EXPECT_EQ(s.rec.code, 0);
      for (int i = 0; i < series.n; ++i) {
        EXPECT_NEAR(s.smooth[i], expected[i], 1e-13 * (1 + std::fabs(expected[i]))) << code << " at " << i;
        EXPECT_DOUBLE_EQ(s.rough[i], y[i] - s.smooth[i]) << code << " at " << i;
      }
    }
  }
}

// A constant series is returned unchanged; a single outlier three places
// from either end is removed and goes to rough whole.  Neither depends on
// what the output arrays held.
TEST(G10cac, ConstantAndSpike) {
  for (int code : {Qel_4253H, Qel_3RSSH}) {
    for (double fill : {-5.0, std::nan("")}) {
      const std::vector<double> flat(9, 2.5);
      const Smoothed c = smooth(code, flat, fill);
      EXPECT_EQ(c.rec.code, 0);
      for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(c.smooth[i], 2.5);
        EXPECT_EQ(c.rough[i], 0.0);
      }
      std::vector<double> spike(flat);
      spike[4] = 40;
      const Smoothed s = smooth(code, spike, fill);
      for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s.smooth[i], 2.5) << code << " at " << i;
        EXPECT_EQ(s.rough[i], i == 4 ? 37.5 : 0.0) << code << " at " << i;
      }
    }
  }
}

// A NaN has no rank, so every median it enters is NaN: the repeated
// medians of 3RSSH spread it over the whole series, the fixed passes of
// 4253H over a neighbourhood, and both return.  A series of NaN used to
// make every pass of 3R a change and never end, and so did a run of two
// infinities (3RSSH splits that flat and leaves it in rough).
TEST(G10cac, NaNAndInfiniteData) {
  std::vector<double> y(30);
  for (int i = 0; i < 30; ++i) y[i] = std::sin(0.7 * i) + 0.1 * i;
  std::vector<double> one_nan(y);
  one_nan[15] = NAN;
  for (int code : {Qel_4253H, Qel_3RSSH}) {
    SCOPED_TRACE(code);
    const Smoothed all = smooth(code, std::vector<double>(9, NAN));
    EXPECT_EQ(all.rec.code, 0);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isnan(all.smooth[i]) && std::isnan(all.rough[i])) << i;

    const Smoothed s = smooth(code, one_nan);
    EXPECT_EQ(s.rec.code, 0);
    EXPECT_TRUE(std::isnan(s.smooth[15]) && std::isnan(s.rough[15]));
    // Value 1505 runs 3RSSH: NaN everywhere.  4253H keeps the ends.
    for (int i : {0, 1, 28, 29}) {
      EXPECT_EQ(std::isnan(s.smooth[i]), code == Qel_4253H) << i;
      EXPECT_EQ(std::isnan(s.rough[i]), code == Qel_4253H) << i;
    }

    std::vector<double> inf(y);
    inf[10] = inf[11] = INFINITY;
    const Smoothed t = smooth(code, inf);
    EXPECT_EQ(t.rec.code, 0);
    EXPECT_FALSE(std::isfinite(t.rough[10]));
  }
}

TEST(G10cac, Failures) {
  struct Args {
    int smoother = Qel_4253H, n = 7;
    bool null_y = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double y[7] = {1, 2, 3, 4, 5, 6, 7};
        double s[7], r[7];
        QelErrorRecord rec{};
        g10cac(a.smoother, a.n, a.null_y ? nullptr : y, s, r, &rec);
        return rec;
      },
      {
          {set(&Args::n, 6), {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 6: n = 6."}},
          {set(&Args::smoother, 1507), {QE_BAD_PARAM, illegal_parameter("smoother")}},
          {set(&Args::null_y, true), {QE_BAD_PARAM, illegal_parameter("y")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
