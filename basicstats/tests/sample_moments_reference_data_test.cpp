// g01aac on the NIST StRD univariate sets (Lew, Lottery, Mavro, Michelso,
// NumAcc1-4, PiDigits), and g01adc on those of them that form a frequency
// table, against the exact mean and standard deviation of the data as
// stored: each datum rounded once to a double, the moments computed exactly
// and rounded once (tools/gen_strd_reference.py).
//
// A double holds log10(2^53) = 15.95 decimal digits; the one updating pass
// is asked to keep all but half a digit of them (a relative error of at
// most 10^0.5 2^-53, about 3 u): the running mean is carried with its
// rounding error and the second central sum is summed with compensation,
// so that what is left is a few roundings of each term and of the final
// division and square root.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/strd_samples.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::strd;
using qel::testing::correct_digits;

const double kWantDigits = qel::testing::kCeilingDigits - 0.5;

void expect_ceiling(const char *name, const std::vector<double> &x, const ref::Univariate &want) {
  int valid = 0;
  double mean = 0, sd = 0, skew = 0, kurt = 0, lo = 0, hi = 0, wsum = 0;
  QelErrorRecord rec{};
  g01aac(static_cast<int>(x.size()), x.data(), nullptr, &valid, &mean, &sd, &skew, &kurt, &lo, &hi, &wsum, &rec);
  ASSERT_EQ(rec.code, 0) << name << ": " << rec.message;
  EXPECT_GE(correct_digits(mean, want.mean), kWantDigits) << name << " mean: " << mean << " against " << want.mean;
  EXPECT_GE(correct_digits(sd, want.sd), kWantDigits) << name << " sd: " << sd << " against " << want.sd;
  // The same data with equal weights take the weighted updates; equal
  // weights leave the mean and the standard deviation as they are (the
  // divisor W - sum w^2 / W is w (n - 1)).  A weight of 3 is not a power
  // of 2, so that every weighted deviation is rounded.
  for (const double w : {1.0, 3.0}) {
    const std::vector<double> weights(x.size(), w);
    g01aac(static_cast<int>(x.size()), x.data(), weights.data(), &valid, &mean, &sd, &skew, &kurt, &lo, &hi, &wsum,
           &rec);
    ASSERT_EQ(rec.code, 0) << name << ": " << rec.message;
    EXPECT_GE(correct_digits(mean, want.mean), kWantDigits)
        << name << " weights " << w << " mean: " << mean << " against " << want.mean;
    EXPECT_GE(correct_digits(sd, want.sd), kWantDigits) << name << " weights " << w << " sd: " << sd << " against " << want.sd;
  }
}

TEST(SampleMomentsReferenceData, TabledSetsReachTheCeiling) {
  for (const auto &set : ref::tabled_samples()) expect_ceiling(set.name, set.x, set.ceiling);
}

TEST(SampleMomentsReferenceData, PatternedSetsReachTheCeiling) {
  for (const auto &set : ref::patterned_samples()) expect_ceiling(set.name, set.x, set.ceiling);
}

// g01adc on a frequency table whose class midpoints are the data's values.
void expect_grouped_ceiling(const char *name, const std::vector<double> &bounds, const std::vector<int> &freq,
                            const ref::Univariate &want) {
  double mean = 0, sd = 0, skew = 0, kurt = 0;
  int n = 0;
  QelErrorRecord rec{};
  g01adc(static_cast<int>(bounds.size()), bounds.data(), freq.data(), &mean, &sd, &skew, &kurt, &n, &rec);
  ASSERT_EQ(rec.code, 0) << name << ": " << rec.message;
  EXPECT_GE(correct_digits(mean, want.mean), kWantDigits) << name << " grouped mean: " << mean << " against " << want.mean;
  EXPECT_GE(correct_digits(sd, want.sd), kWantDigits) << name << " grouped sd: " << sd << " against " << want.sd;
}

TEST(SampleMomentsReferenceData, FrequencyTablesReachTheCeiling) {
  // PiDigits: the digits 0 to 9 counted, classes of width 1 about them.
  std::vector<int> count(10, 0);
  for (int i = 0; i < ref::kPiDigitsSet.n; ++i) ++count[ref::kPiDigits[i] - '0'];
  std::vector<double> bounds;
  for (int d = 0; d <= 10; ++d) bounds.push_back(d - 0.5);
  expect_grouped_ceiling("PiDigits", bounds, count, ref::kPiDigitsSet.ceiling);
  // NumAcc2-4: three classes with midpoints low, middle and high exactly
  // (the boundaries 2 v - b are exact: they lie in the binade of v).
  for (const auto &set : ref::kPatternedSets) {
    const double b1 = (set.low + set.middle) * 0.5;
    const double b0 = 2.0 * set.low - b1;
    const double b2 = 2.0 * set.middle - b1;
    const double b3 = 2.0 * set.high - b2;
    ASSERT_EQ((b0 + b1) * 0.5, set.low);
    ASSERT_EQ((b1 + b2) * 0.5, set.middle);
    ASSERT_EQ((b2 + b3) * 0.5, set.high);
    expect_grouped_ceiling(set.name, {b0, b1, b2, b3}, {500, 1, 500}, set.ceiling);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
