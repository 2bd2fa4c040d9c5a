// Partial lag correlation matrices of g13dnc against numpy's direct
// solutions of the block Toeplitz equations, with the chi-square
// statistics and scipy's tails (tools/gen_vector_series_reference.py); the
// scalar case, the early end of the recursion and the failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/vector_series/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/vector_series/tests/vector_series_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::vector_series;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr int kSq = ref::kK * ref::kK;

TEST(PartialLagCorrelations, MatchNumpy) {
  int maxlag = 0;
  std::vector<double> parlag(ref::kNk * kSq), x(ref::kNk), p(ref::kNk);
  QelErrorRecord rec{};
  g13dnc(ref::kK, ref::kN, ref::kNk, ref::kCorr0, ref::kCorrLags, &maxlag, parlag.data(), x.data(), p.data(), &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(maxlag, ref::kNk);
  for (int i = 0; i < ref::kNk * kSq; ++i) EXPECT_NEAR(parlag[i], ref::kParLag[i], 1e-13) << i;
  for (int l = 0; l < ref::kNk; ++l) {
    EXPECT_NEAR(x[l], ref::kParLagX[l], 1e-12 * ref::kParLagX[l]) << l;
    // The chi-square tail's series is summed to a relative tolerance of 5e-6.
    EXPECT_NEAR(p[l], ref::kParLagP[l], 5e-6 * ref::kParLagP[l]) << l;
  }
}

// m = 1: the lag-1 correlations and n times their sum of squares.
TEST(PartialLagCorrelations, OneLag) {
  int maxlag = 0;
  double parlag[kSq], x = 0, p = 0;
  QelErrorRecord rec{};
  g13dnc(ref::kK, ref::kN, 1, ref::kCorr0, ref::kCorrLags, &maxlag, parlag, &x, &p, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(maxlag, 1);
  for (int i = 0; i < kSq; ++i) EXPECT_EQ(parlag[i], ref::kCorrLags[i]);
  EXPECT_NEAR(x, ref::kParLagX[0], 1e-13 * x);
}

// One series with the autocorrelations 0.5^l of an AR(1) process: partial
// autocorrelations 0.5, 0, 0, 0.
TEST(PartialLagCorrelations, ScalarAutoregression) {
  const double r0 = 2.0, r[4] = {0.5, 0.25, 0.125, 0.0625};
  int maxlag = 0;
  double parlag[4], x[4], p[4];
  QelErrorRecord rec{};
  g13dnc(1, 100, 4, &r0, r, &maxlag, parlag, x, p, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(maxlag, 4);
  EXPECT_EQ(parlag[0], 0.5);
  for (int l = 1; l < 4; ++l) EXPECT_NEAR(parlag[l], 0.0, 1e-15) << l;
  EXPECT_EQ(x[0], 25.0);
  // chi-square(1) upper tail at 25: erfc(sqrt(12.5)) (mpmath).
  EXPECT_NEAR(p[0], 5.73303143758387e-07, 5e-6 * 5.73303143758387e-07);
}

// A lag-0 matrix that is not positive-definite ends the recursion after
// lag 1 with the warning code 2071; later x and pvalue are not written.
TEST(PartialLagCorrelations, IllConditionedRecursion) {
  const double r0[4] = {1.0, 1.5, 1.5, 1.0};
  int maxlag = 0;
  std::vector<double> parlag(3 * kSq, -3.0), x(3, -3.0), p(3, -3.0);
  QelErrorRecord rec{};
  g13dnc(2, 20, 3, r0, ref::kCorrLags, &maxlag, parlag.data(), x.data(), p.data(), &rec);
  EXPECT_EQ(rec.code, QE_MATRIX_ILL_CONDITIONED);
  EXPECT_EQ(rec.errnum, 2);
  EXPECT_STREQ(rec.message,
               "MATRIX_ILL_CONDITIONED:\n    The recursive equations used to compute the partial lag correlation\n"
               "    matrices are ill-conditioned (they have been computed up to lag 1).");
  EXPECT_EQ(maxlag, 1);
  for (int l = 1; l < 3; ++l) {
    EXPECT_EQ(x[l], -3.0);
    EXPECT_EQ(p[l], -3.0);
  }
}

// A NaN standard deviation or correlation: the lag-1 matrix is the
// correlations themselves (NaN statistic and tail where one is NaN), and
// the recursion ends as ill-conditioned at the first lag that reads it.
TEST(PartialLagCorrelations, NaNInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool in_r0;
    int at, maxlag;
    bool x0_nan;
  };
  for (const Case &c : {Case{true, 0, 1, false}, Case{false, 1, 1, true}, Case{false, kSq, 2, false}}) {
    SCOPED_TRACE(c.at);
    std::vector<double> r0(ref::kCorr0, ref::kCorr0 + kSq), r(ref::kCorrLags, ref::kCorrLags + ref::kNk * kSq);
    (c.in_r0 ? r0 : r)[c.at] = nan;
    int maxlag = 0;
    std::vector<double> parlag(ref::kNk * kSq), x(ref::kNk), p(ref::kNk);
    QelErrorRecord rec{};
    g13dnc(ref::kK, ref::kN, ref::kNk, r0.data(), r.data(), &maxlag, parlag.data(), x.data(), p.data(), &rec);
    EXPECT_EQ(rec.code, QE_MATRIX_ILL_CONDITIONED);
    EXPECT_EQ(maxlag, c.maxlag);
    EXPECT_EQ(std::isnan(x[0]), c.x0_nan);
    EXPECT_EQ(std::isnan(p[0]), c.x0_nan);
  }
}

struct DnArgs {
  int k = 1, n = 10, m = 2;
  bool r0 = true, r = true, maxlag = true, parlag = true, x = true, pvalue = true;
};

TEST(PartialLagCorrelations, Failures) {
  qel::testing::check_failures(
      DnArgs{},
      [](DnArgs &a) {
        const double r0 = 1.0, r[4] = {0.5, 0.2, 0.1, 0.0};
        int maxlag = 0;
        double parlag[4], x[4], p[4];
        QelErrorRecord rec{};
        g13dnc(a.k, a.n, a.m, a.r0 ? &r0 : nullptr, a.r ? r : nullptr, a.maxlag ? &maxlag : nullptr,
               a.parlag ? parlag : nullptr, a.x ? x : nullptr, a.pvalue ? p : nullptr, &rec);
        return rec;
      },
      {
          {set(&DnArgs::r0, false), {QE_BAD_PARAM, illegal_parameter("r0")}},
          {set(&DnArgs::r, false), {QE_BAD_PARAM, illegal_parameter("r")}},
          {set(&DnArgs::maxlag, false), {QE_BAD_PARAM, illegal_parameter("maxlag")}},
          {set(&DnArgs::parlag, false), {QE_BAD_PARAM, illegal_parameter("parlag")}},
          {set(&DnArgs::x, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&DnArgs::pvalue, false), {QE_BAD_PARAM, illegal_parameter("pvalue")}},
          {set(&DnArgs::k, 0), {QE_INT, "QE_INT:\n  On entry, k = 0.\n  Constraint: k >= 1."}},
          {set(&DnArgs::n, 1), {QE_INT, "QE_INT:\n    On entry, n = 1.\nConstraint: n >= 2.", 1}},
          {set(&DnArgs::m, 0), {QE_INT, "QE_INT:\n    On entry, m = 0.\nConstraint: m >= 1.", 1}},
          {set(&DnArgs::m, 10), {QE_INT_2, "QE_INT_2:\n    On entry, m >= n: m = 10  and n = 10.", 1}},
          // A workspace of k + k^2 (5m + 6) doubles: above INT_MAX, or beyond
          // 64 bits for k = INT_MAX, it cannot be had.
          {set(&DnArgs::k, 20000), {QE_ALLOC_FAIL, nullptr}},
          {set(&DnArgs::k, INT_MAX).set(&DnArgs::m, 3), {QE_ALLOC_FAIL, nullptr}},
          {set(&DnArgs::k, INT_MAX).set(&DnArgs::m, 9), {QE_ALLOC_FAIL, nullptr}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
