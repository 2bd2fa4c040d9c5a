// g13abc on the NIST StRD univariate sets (Lew, Lottery, Mavro, Michelso,
// NumAcc1-4, PiDigits) and on a seeded series of 300 values at every lag,
// against the exact mean, variance and autocorrelations of the data as
// stored: each datum rounded once to a double, the results computed
// exactly and rounded once (tools/gen_strd_reference.py,
// tools/gen_strd_autocorrelation_reference.py).
//
// A double holds log10(2^53) = 15.95 decimal digits; g13abc is asked to
// keep all but half a digit of them (a relative error of at most
// 10^0.5 2^-53, about 3 u), however the deviations and their products
// cancel (Mavro's deviations are 10^-4 of its values, NumAcc4's 10^-8; the
// products of PiDigits' lag 1 cancel to 1/300 of their sizes): the mean is
// formed in double-double and the sums of lagged products exactly, so that
// what is left is the rounding of each sum and of the final divisions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "basicstats/tests/strd_samples.h"
#include "testing/compare.h"
#include "timeseries/arima/tests/strd_autocorrelation_reference.h"
#include "timeseries/qel_g13.h"

namespace {
namespace QEL_UNITY_ID {

namespace strd = qel::reference::strd;
namespace ref = qel::reference::strd_autocorrelation;
using qel::testing::correct_digits;

const double kWantDigits = qel::testing::kCeilingDigits - 0.5;

const ref::Ceiling *ceiling_of(const char *name) {
  for (const auto &c : ref::kCeilings)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// The digits of got against want; an exact zero must come out as zero.
double digits(double got, double want) { return want == 0.0 ? (got == 0.0 ? HUGE_VAL : 0.0) : correct_digits(got, want); }

void expect_ceiling(const strd::Sample &set) {
  SCOPED_TRACE(set.name);
  const ref::Ceiling *want = ceiling_of(set.name);
  ASSERT_NE(want, nullptr);
  const int n = static_cast<int>(set.x.size());
  std::vector<double> r(want->lags, -7.0);
  double mean = 0, var = 0, stat = 0;
  QelErrorRecord rec{};
  g13abc(set.x.data(), n, want->lags, &mean, &var, r.data(), &stat, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_GE(correct_digits(mean, set.ceiling.mean), kWantDigits) << mean << " against " << set.ceiling.mean;
  EXPECT_GE(correct_digits(var, want->variance), kWantDigits) << var << " against " << want->variance;
  for (int k = 0; k < want->lags; ++k)
    EXPECT_GE(digits(r[k], want->r[k]), kWantDigits) << "lag " << k + 1 << ": " << r[k] << " against " << want->r[k];
}

TEST(AutocorrelationReferenceData, TabledSetsReachTheCeiling) {
  int count = 0;
  for (const auto &set : strd::tabled_samples()) {
    expect_ceiling(set);
    ++count;
  }
  EXPECT_EQ(count, 6);
}

TEST(AutocorrelationReferenceData, PatternedSetsReachTheCeiling) {
  int count = 0;
  for (const auto &set : strd::patterned_samples()) {
    expect_ceiling(set);
    ++count;
  }
  EXPECT_EQ(count, 3);
}

// Every lag of a series of 300 values: the sums run over several blocks of
// values and of lags, and the longest lags over a few products each.
TEST(AutocorrelationReferenceData, EveryLagOfALongSeriesReachesTheCeiling) {
  const int n = static_cast<int>(std::size(ref::kLong));
  const int nk = n - 1;
  std::vector<double> r(nk, -7.0);
  double mean = 0, var = 0, stat = 0;
  QelErrorRecord rec{};
  g13abc(ref::kLong, n, nk, &mean, &var, r.data(), &stat, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_GE(correct_digits(var, ref::kLongVariance), kWantDigits) << var << " against " << ref::kLongVariance;
  double worst = HUGE_VAL;
  int at = 0;
  for (int k = 0; k < nk; ++k) {
    const double d = digits(r[k], ref::kLongR[k]);
    if (d < worst) {
      worst = d;
      at = k;
    }
  }
  EXPECT_GE(worst, kWantDigits) << "lag " << at + 1 << ": " << r[at] << " against " << ref::kLongR[at];
}

}  // namespace QEL_UNITY_ID
}  // namespace
