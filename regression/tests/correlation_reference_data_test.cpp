// g02bxc on the NIST StRD univariate sets (Lew, Lottery, Mavro, Michelso,
// NumAcc1-4, PiDigits), each taken as one variable, against the exact mean
// and standard deviation of the data as stored: each datum rounded once to
// a double, the moments computed exactly and rounded once
// (tools/gen_strd_reference.py).
//
// A double holds log10(2^53) = 15.95 decimal digits; the one updating pass
// is asked to keep all but half a digit of them (a relative error of at
// most 10^0.5 2^-53, about 3 u): the running means are carried with their
// rounding errors and the cross-products summed with compensation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basicstats/tests/strd_samples.h"
#include "regression/qel_g02.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::strd;
using qel::testing::correct_digits;

const double kWantDigits = qel::testing::kCeilingDigits - 0.5;

void expect_ceiling(const char *name, const std::vector<double> &x, const ref::Univariate &want) {
  const int n = static_cast<int>(x.size());
  const std::vector<double> ones(x.size(), 1.0);
  for (const double *wt : {static_cast<const double *>(nullptr), ones.data()}) {
    double sw = 0, mean = 0, sd = 0, r = 0, v = 0;
    QelErrorRecord rec{};
    g02bxc(n, 1, x.data(), 1, nullptr, wt, &sw, &mean, &sd, &r, 1, &v, 1, &rec);
    ASSERT_EQ(rec.code, 0) << name << ": " << rec.message;
    const char *kind = wt == nullptr ? "" : " weighted";
    EXPECT_GE(correct_digits(mean, want.mean), kWantDigits) << name << kind << " mean: " << mean << " against " << want.mean;
    EXPECT_GE(correct_digits(sd, want.sd), kWantDigits) << name << kind << " sd: " << sd << " against " << want.sd;
  }
}

TEST(CorrelationReferenceData, TabledSetsReachTheCeiling) {
  for (const auto &set : ref::tabled_samples()) expect_ceiling(set.name, set.x, set.ceiling);
}

TEST(CorrelationReferenceData, PatternedSetsReachTheCeiling) {
  for (const auto &set : ref::patterned_samples()) expect_ceiling(set.name, set.x, set.ceiling);
}

}  // namespace QEL_UNITY_ID
}  // namespace
