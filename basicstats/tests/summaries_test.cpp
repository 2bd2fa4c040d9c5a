// Moments and five-number summaries against mpmath and R's fivenum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/sample_summary_reference.h"
#include "basicstats/tests/nonfinite_data_reference.h"
#include "basicstats/tests/distribution_function_reference.h"
#include "basicstats/tests/same_value.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::distribution_reference::kFiveNumber;
using qel::distribution_reference::kSamples;

struct Moments {
  int valid = -1;
  double mean = -7, sd = -7, skew = -7, kurt = -7, lo = -7, hi = -7, wsum = -7;
};

Moments run_g01aac(int n, const double *x, const double *wt, QelErrorRecord *rec) {
  Moments m;
  g01aac(n, x, wt, &m.valid, &m.mean, &m.sd, &m.skew, &m.kurt, &m.lo, &m.hi, &m.wsum, rec);
  return m;
}

TEST(G01aac, MomentsAgainstMpmath) {
  // One pass of updates: a few units of rounding, also for the sample that
  // sits near 1e6 (the running mean removes its offset): 1e-14 relative, 45
  // units (a skewness of 0 against 1).  The table's argument is the index
  // of the sample in kSamples.
  const char *functions[] = {"sample_mean", "sample_sd", "sample_skewness", "sample_kurtosis"};
  for (int k = 0; k < 4; ++k) {
    qel::accuracy::sweep(qel::reference::distributions::kRegions, functions[k],
                         (std::string("g01aac ") + functions[k]).c_str(), {{"all", 45}},
                         [k](const qel::reference::ReferenceCase &c) {
                           const auto &s = kSamples[static_cast<int>(c.arg[0])];
                           QelErrorRecord rec{};
                           const Moments m = run_g01aac(s.n, s.x, s.weighted ? s.wt : nullptr, &rec);
                           EXPECT_EQ(rec.code, 0) << rec.message;
                           const double got[] = {m.mean, m.sd, m.skew, m.kurt};
                           return got[k];
                         });
  }
  for (const auto &s : kSamples) {
    QelErrorRecord rec{};
    const Moments m = run_g01aac(s.n, s.x, s.weighted ? s.wt : nullptr, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(m.wsum, s.weight_sum);
    double lo = 1e300, hi = -1e300;
    int valid = 0;
    for (int i = 0; i < s.n; ++i) {
      if (s.weighted && s.wt[i] == 0.0) continue;
      ++valid;
      lo = std::min(lo, s.x[i]);
      hi = std::max(hi, s.x[i]);
    }
    EXPECT_EQ(m.valid, valid);
    EXPECT_EQ(m.lo, lo);
    EXPECT_EQ(m.hi, hi);
  }
}

TEST(G01aac, SmallSamplesAndEqualWeights) {
  const double x[4] = {1, 2, 3, 4};
  QelErrorRecord rec{};
  Moments m = run_g01aac(4, x, nullptr, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_DOUBLE_EQ(m.mean, 2.5);
  EXPECT_DOUBLE_EQ(m.sd * m.sd, 5.0 / 3.0);
  EXPECT_NEAR(m.skew, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(m.kurt, (10.25 / 3.0) / (25.0 / 9.0) - 3.0);
  const double five[4] = {5, 5, 5, 5};
  Moments w = run_g01aac(4, x, five, &rec);
  EXPECT_DOUBLE_EQ(w.mean, m.mean);
  EXPECT_DOUBLE_EQ(w.sd, m.sd);
  EXPECT_NEAR(w.skew, m.skew, 1e-15);
  EXPECT_DOUBLE_EQ(w.kurt, m.kurt);
  EXPECT_EQ(w.wsum, 20.0);
  const double constant[3] = {4.5, 4.5, 4.5};
  Moments c = run_g01aac(3, constant, nullptr, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(c.sd, 0.0);
  EXPECT_EQ(c.skew, 0.0);
  EXPECT_EQ(c.kurt, 0.0);
}

TEST(G01aac, LongSampleWithAFarFirstPoint) {
  // 3000 points, the first 3e7 and the rest near 1e6, so that the pass
  // starts far from the mean and its sums cross many blocks; the exact
  // moments come from tools/gen_long_sample_moments.py (rational
  // arithmetic).  The mean and standard deviation keep all but a rounding
  // or two; skewness and kurtosis are summed in double (1e-14 relative).
  constexpr int n = 3000;
  std::vector<double> x(n), wt(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i == 0 ? 3e7 : 1e6 + ((i * 37) % 101) * 0.25;
    wt[i] = i % 17 == 5 ? 0.0 : 1 + (i % 5) * 0.5;
  }
  struct Case {
    bool weighted;
    double mean, sd, skew, kurt, wsum;
  };
  const Case cases[] = {
      {true, 1005147.9633655038, 385955.3005128466, 75.11159069411723, 5639.750660116745, 5647.0},
      {false, 1009679.1683333333, 529464.910647529, 54.73574089778958, 2994.0009988647935, 3000.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weighted ? "weighted" : "unweighted");
    QelErrorRecord rec{};
    const Moments m = run_g01aac(n, x.data(), c.weighted ? wt.data() : nullptr, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_NEAR(m.mean, c.mean, 2.5e-16 * c.mean);
    EXPECT_NEAR(m.sd, c.sd, 4.5e-16 * c.sd);
    EXPECT_NEAR(m.skew, c.skew, 1e-14 * c.skew);
    EXPECT_NEAR(m.kurt, c.kurt, 1e-14 * c.kurt);
    EXPECT_EQ(m.wsum, c.wsum);
    EXPECT_EQ(m.lo, 1e6);
    EXPECT_EQ(m.hi, 3e7);
  }
}

TEST(G01aac, Failures) {
  const double x[3] = {7, 8, 9};
  QelErrorRecord rec{};
  Moments m = run_g01aac(0, x, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_LE);
  EXPECT_STREQ(rec.message, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 0: n = 0.");
  EXPECT_EQ(m.valid, 0);
  EXPECT_EQ(m.mean, -7);

  const double w1[3] = {1, 0, 0};
  m = run_g01aac(3, x, w1, &rec);
  EXPECT_EQ(rec.code, QE_CASES_ONE);
  EXPECT_STREQ(rec.message, "QE_CASES_ONE:\n  Number of valid cases is 1.");
  EXPECT_EQ(m.mean, 7);
  EXPECT_EQ(m.lo, 7);
  EXPECT_EQ(m.hi, 7);
  EXPECT_EQ(m.wsum, 1);
  EXPECT_EQ(m.sd, 0);
  EXPECT_EQ(m.skew, 0);
  EXPECT_EQ(m.kurt, 0);

  const double wneg[3] = {2, -1, 3};
  m = run_g01aac(3, x, wneg, &rec);
  EXPECT_EQ(rec.code, QE_REAL_ARG_LT);
  EXPECT_STREQ(rec.message, "QE_REAL_ARG_LT:\n  On entry, wt[  1] must not be less than 0: wt[  1] = -1.");
  EXPECT_EQ(m.valid, 0);
  EXPECT_EQ(m.mean, -7);

  const double wnan[3] = {2, 1, NAN};
  m = run_g01aac(3, x, wnan, &rec);
  EXPECT_EQ(rec.code, QE_REAL_ARG_LT);
  EXPECT_NE(std::strstr(rec.message, "wt[  2]"), nullptr);

  const double wzero[3] = {0, 0, 0};
  m = run_g01aac(3, x, wzero, &rec);
  EXPECT_EQ(rec.code, QE_CASES_ZERO);
  EXPECT_EQ(m.valid, 0);

  // A zero-weight observation never becomes an extreme.
  const double wmid[3] = {0, 1, 1};
  const double xs[3] = {100, 8, 9};
  m = run_g01aac(3, xs, wmid, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(m.lo, 8);
  EXPECT_EQ(m.hi, 9);
  EXPECT_EQ(m.mean, 8.5);

  int valid = 0;
  double d[7];
  g01aac(3, x, nullptr, &valid, &d[0], &d[1], &d[2], nullptr, &d[4], &d[5], &d[6], &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::strstr(rec.message, "parameter xkurt"), nullptr);
}

// NaN and infinities in the data: what R's mean, sd, weighted.mean, min
// and max (and the moment formulas written out in R) give.  A NaN reaches
// every result but the count and the weights; an infinity gives an
// infinite mean and undefined spread, never the "all equal" zeros.
TEST(G01aac, NanAndInfinityInTheData) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kMomentRows) {
    SCOPED_TRACE(row.label);
    QelErrorRecord rec{};
    const Moments m = run_g01aac(static_cast<int>(row.x.size()), row.x.data(), row.wt.empty() ? nullptr : row.wt.data(),
                                 &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(m.valid, row.valid);
    // The one finite row: one updating pass, as in MomentsAgainstMpmath.
    const double bound = 1e-14;
    EXPECT_TRUE(same_value(m.mean, row.mean, bound)) << "mean";
    EXPECT_TRUE(same_value(m.sd, row.sd, bound)) << "sd";
    EXPECT_TRUE(same_value(m.skew, row.skew, bound)) << "skewness";
    EXPECT_TRUE(same_value(m.kurt, row.kurt, bound)) << "kurtosis";
    EXPECT_TRUE(same_value(m.lo, row.smallest)) << "smallest";
    EXPECT_TRUE(same_value(m.hi, row.largest)) << "largest";
    EXPECT_TRUE(same_value(m.wsum, row.weight_total)) << "weight_total";
  }
  // One valid case keeps its failure and start values, NaN or not.
  const double x[2] = {NAN, 2.0};
  const double wt[2] = {1.0, 0.0};
  QelErrorRecord rec{};
  const Moments one = run_g01aac(2, x, wt, &rec);
  EXPECT_EQ(rec.code, QE_CASES_ONE);
  EXPECT_TRUE(std::isnan(one.mean));
  EXPECT_TRUE(std::isnan(one.lo));
  EXPECT_EQ(one.sd, 0.0);
  EXPECT_EQ(one.wsum, 1.0);
}

TEST(G01alc, FiveNumberSummaryAgainstR) {
  for (const auto &c : kFiveNumber) {
    double s[5] = {};
    QelErrorRecord rec{};
    g01alc(c.n, c.x, s, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s[k], c.summary[k]) << "n = " << c.n << ", entry " << k;
  }
}

// R's fivenum(x, na.rm = FALSE): a NaN leaves no order statistic
// defined; infinities sort to the ends, and a hinge or median between -inf
// and +inf is NaN.
TEST(G01alc, NanAndInfinityInTheData) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kFiveNumberRows) {
    SCOPED_TRACE(row.label);
    double s[5] = {-7, -7, -7, -7, -7};
    QelErrorRecord rec{};
    g01alc(static_cast<int>(row.x.size()), row.x.data(), s, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(same_value(s[k], row.summary[k])) << "entry " << k;
  }
}

TEST(G01alc, TooFewObservations) {
  const double x[4] = {1, 2, 3, 4};
  double s[5] = {9, 9, 9, 9, 9};
  for (int n : {4, -3}) {
    QelErrorRecord rec{};
    g01alc(n, x, s, &rec);
    EXPECT_EQ(rec.code, QE_INT_ARG_LT);
    EXPECT_EQ(std::string(rec.message),
              "QE_INT_ARG_LT:\n  On entry, n must not be less than 5: n = " + std::to_string(n) + ".");
    EXPECT_EQ(s[0], 9);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
