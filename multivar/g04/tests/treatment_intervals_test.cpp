// g04dbc against R: TukeyHSD's limits for the treatments of a complete
// block design analysed by g04bbc, and the critical values of the five
// methods (qtukey, qt, qf); the boundary case, the triangle read, the
// failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "multivar/g04/qel_g04.h"
#include "multivar/g04/tests/anova_reference.h"
#include "testing/compare.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::anova;
using qel::testing::expect_mixed_close;

// The deviates beneath: the studentized range to about 1e-5, the t and F
// deviates by Hill's expansions to 3e-5 (relative).
constexpr double kDeviateTol = 3e-5;

// The limits for the complete block design's five treatments.
TEST(TreatmentIntervals, TukeyMatchesTukeyHsd) {
  using C = ref::RcbdCase;
  double grand, bm[C::nblock], tm[C::nt], table[20], c[C::nt * C::nt], resid[C::n], eff[C::nt];
  int reps[C::nt];
  QelErrorRecord rec{};
  g04bbc(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it, &grand, bm, tm, table, c, C::nt, reps, resid, eff,
         0.0, 0, &rec);
  ASSERT_EQ(rec.code, 0);
  constexpr int m = C::nt * (C::nt - 1) / 2;
  double lo[m], hi[m];
  int flag[m];
  g04dbc(Qel_TukeyInterval, C::nt, tm, table[10], c, C::nt, 0.95, lo, hi, flag, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  // Half-widths are 1.6 to 2.6: the limits within the deviate's accuracy.
  expect_mixed_close(lo, ref::kTukeyLow, kDeviateTol * 4, "lower limits");
  expect_mixed_close(hi, ref::kTukeyHigh, kDeviateTol * 4, "upper limits");
  for (int k = 0; k < m; ++k) EXPECT_EQ(flag[k], ref::kTukeyLow[k] > 0 || ref::kTukeyHigh[k] < 0 ? 1 : 0) << k;
}

// Every method's limits are d -/+ h s with R's h; pair (i, j) at
// i(i-1)/2 + j; only the strict lower triangle of c is read.
TEST(TreatmentIntervals, CriticalValuesOfEveryMethod) {
  const double means[5] = {10.0, 12.5, 11.0, 15.0, 9.5};
  double c[25];
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) c[i * 5 + j] = i > j ? 0.5 + 0.1 * (i + j) : -3.0;
  const double rdf = ref::RcbdCase::table[10];
  const Qel_IntervalKind kinds[5] = {Qel_TukeyInterval, Qel_BonferroniInterval, Qel_DunnInterval, Qel_FisherInterval,
                                     Qel_ScheffeInterval};
  for (int t = 0; t < 5; ++t) {
    double lo[10], hi[10];
    int flag[10];
    QelErrorRecord rec{};
    g04dbc(kinds[t], 5, means, rdf, c, 5, 0.95, lo, hi, flag, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    const double h = ref::kIntervalH[t];
    int k = 0;
    for (int i = 1; i < 5; ++i)
      for (int j = 0; j < i; ++j, ++k) {
        const double s = c[i * 5 + j];
        const double d = means[i] - means[j];
        EXPECT_NEAR(lo[k], d - h * s, kDeviateTol * h * s) << "method " << t << " pair " << k;
        EXPECT_NEAR(hi[k], d + h * s, kDeviateTol * h * s) << "method " << t << " pair " << k;
        if (std::fabs(std::fabs(d) / s - h) > kDeviateTol * h) {
          EXPECT_EQ(flag[k], std::fabs(d) / s >= h ? 1 : 0);
        }
      }
  }
}

// One comparison: every method's critical value is the t deviate (the
// studentized range of two means over sqrt 2, the square root of F on 1
// df).
TEST(TreatmentIntervals, TwoMeansGiveOneCriticalValue) {
  const double means[2] = {0.0, 0.0};
  const double c[4] = {9.0, 9.0, 1.0, 9.0};
  for (const Qel_IntervalKind kind : {Qel_TukeyInterval, Qel_BonferroniInterval, Qel_DunnInterval,
                                      Qel_FisherInterval, Qel_ScheffeInterval}) {
    double lo, hi;
    int flag;
    QelErrorRecord rec{};
    g04dbc(kind, 2, means, ref::RcbdCase::table[10], c, 2, 0.95, &lo, &hi, &flag, &rec);
    ASSERT_EQ(rec.code, 0);
    for (const double h : ref::kTwoMeansH) EXPECT_NEAR(hi, h, kDeviateTol * h) << kind;
    EXPECT_EQ(lo, -hi);
    EXPECT_EQ(flag, 0);
  }
}

// |d| / s equal to h is significant; just below it is not.
TEST(TreatmentIntervals, DifferenceOnTheBoundaryIsSignificant) {
  const double c[4] = {0.0, 0.0, 1.0, 0.0};
  const double zero[2] = {0.0, 0.0};
  double lo, hi;
  int flag;
  QelErrorRecord rec{};
  g04dbc(Qel_FisherInterval, 2, zero, 10.0, c, 2, 0.9, &lo, &hi, &flag, &rec);
  const double h = hi;
  const double on[2] = {0.0, h};
  g04dbc(Qel_FisherInterval, 2, on, 10.0, c, 2, 0.9, &lo, &hi, &flag, &rec);
  EXPECT_EQ(flag, 1);
  const double below[2] = {0.0, std::nextafter(h, 0.0)};
  g04dbc(Qel_FisherInterval, 2, below, 10.0, c, 2, 0.9, &lo, &hi, &flag, &rec);
  EXPECT_EQ(flag, 0);
}

// A NaN treatment mean gives NaN limits for every pair it enters, and no
// significance; the other pairs are unchanged.
TEST(TreatmentIntervals, NanMeanGivesNanLimits) {
  const double c[9] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.2, 1.1, 0.0};
  const double means[3] = {1.0, std::nan(""), 9.0};
  double lo[3], hi[3];
  int flag[3];
  QelErrorRecord rec{};
  g04dbc(Qel_ScheffeInterval, 3, means, 8.0, c, 3, 0.95, lo, hi, flag, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  for (int k : {0, 2}) {
    EXPECT_TRUE(std::isnan(lo[k]) && std::isnan(hi[k])) << k;
    EXPECT_EQ(flag[k], 0) << k;
  }
  EXPECT_LT(lo[1], 8.0);
  EXPECT_GT(hi[1], 8.0);
  EXPECT_EQ(flag[1], 1);
}

TEST(TreatmentIntervals, Failures) {
  struct Args {
    Qel_IntervalKind type = Qel_BonferroniInterval;
    int nt = 3;
    double rdf = 8.0;
    std::vector<double> c = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.2, 1.1, 0.0};
    int tdc = 3;
    double clevel = 0.95;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::nt, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nt must not be less than 2: nt = 1."}},
      {set(&Args::tdc, 2), {QE_2_INT_ARG_LT, contains("tdc =  2 while nt =  3")}},
      {set(&Args::rdf, 0.5), {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, rdf must not be less than 1.0: rdf = 0.5."}},
      {set(&Args::rdf, std::nan("")), {QE_REAL_ARG_LT, contains("rdf must not be less than 1.0")}},
      {set(&Args::clevel, 1.0), {QE_REAL, "QE_REAL:\n  On entry, clevel = 1.\n  Constraint: 0.0 < clevel < 1.0."}},
      {set(&Args::clevel, 0.0), {QE_REAL, contains("clevel = 0.")}},
      {set(&Args::type, 1461), {QE_BAD_PARAM, illegal_parameter("type")}},
      {set(&Args::c, std::vector<double>{0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.2, -1.1, 0.0}),
       {QE_2D_REAL_ARRAY_CONS, "QE_2D_REAL_ARRAY_CONS:\n  On entry, c[2][1] = -1.1.\n  Constraint: c[i][j] > 0.0 "
                               "for i=1,2,...,nt-1;j=0,1,...,i-1."}},
      // A NaN standard error fails the check.
      {set(&Args::c, std::vector<double>{0.0, 0.0, 0.0, 1.0, 0.0, 0.0, std::nan(""), 1.1, 0.0}),
       {QE_2D_REAL_ARRAY_CONS, contains("c[2][0] = nan.")}},
      {set(&Args::c, std::vector<double>{}), {QE_BAD_PARAM, illegal_parameter("c")}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double means[3] = {1.0, 2.0, 3.0};
        double lo[3] = {-7, -7, -7}, hi[3] = {-7, -7, -7};
        int flag[3] = {-7, -7, -7};
        QelErrorRecord rec{};
        g04dbc(a.type, a.nt, means, a.rdf, a.c.empty() ? nullptr : a.c.data(), a.tdc, a.clevel, lo, hi, flag, &rec);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(lo[k], -7.0);
        return rec;
      },
      rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
