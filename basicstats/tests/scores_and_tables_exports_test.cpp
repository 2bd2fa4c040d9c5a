// The exports of the Normal scores, the covariances of Normal order
// statistics, Shapiro and Wilk's test, the rank scores and the frequency
// tables, called through the stand-in host as the interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/qel_basicstats.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// Every export in this file is looked up by name in this shared library, the same way the
// interpreter reaches it.
zu::Library &lib() { return qel::testing::library(); }

TEST(ScoresAndTablesExports, NormalScoresAndCovariances) {
  double pp[5] = {};
  double errest = -1.0;
  QelErrorRecord rec{};
  zu::ArgList dac;
  // Arguments are pushed in the order of the C signature, ending with the record. read() is
  // expected to equal the count pushed (5 here; 6, 7 and 9 below), so every argument was taken.
  dac.i32(5).ptr(pp).f64(1e-7).ptr(&errest).ptr(&rec);
  lib().call<void>("g01dac_zudl", dac);
  EXPECT_EQ(dac.read(), 5);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(pp[4], 1.1629644736405196, 1e-7);  // mpmath quadrature
  // For a sample of 5, the Normal scores are symmetric about zero, so the middle score is exactly
  // 0.
  EXPECT_EQ(pp[2], 0.0);

  // The array has 15 = 5·6/2 entries, enough for a packed triangle of a 5-by-5 matrix.
  double vec[15] = {};
  zu::ArgList dcc;
  dcc.i32(5).f64(1.1629644736405196).f64(0.49501897045774221).f64(3.195043).ptr(vec).ptr(&rec);
  lib().call<void>("g01dcc_zudl", dcc);
  EXPECT_EQ(dcc.read(), 6);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(vec[0], 0.4475, 5e-5);

  // A failure reaches the record through the export.
  QelErrorRecord bad{};
  // Clearing print keeps the expected failure message off the output.
  bad.print = 0;
  zu::ArgList fail;
  // A negative third argument is refused with QE_REAL and errnum 2, and the record receives both.
  fail.i32(5).ptr(pp).f64(-1.0).ptr(&errest).ptr(&bad);
  lib().call<void>("g01dac_zudl", fail);
  EXPECT_EQ(bad.code, QE_REAL);
  EXPECT_EQ(bad.errnum, 2);
}

TEST(ScoresAndTablesExports, ShapiroWilkAndRanks) {
  const double x[5] = {1, 2, 4, 8, 16};
  double a[5], w = -1, pw = -1;
  QelErrorRecord rec{};
  zu::ArgList ddc;
  ddc.i32(5).ptr(x).i32(1).ptr(a).ptr(&w).ptr(&pw).ptr(&rec);
  lib().call<void>("g01ddc_zudl", ddc);
  EXPECT_EQ(ddc.read(), 7);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(w, 0.8761, 5e-5);
  EXPECT_NEAR(pw, 0.2892, 5e-5);

  // In {2, 1, 2} the 1 takes rank 1, and the two 2s share ranks 2 and 3, so each gets their
  // average, 2.5.
  const double y[3] = {2, 1, 2};
  double r[3] = {};
  zu::ArgList dhc;
  dhc.i32(Qel_RankScores).i32(Qel_AverageTies).i32(3).ptr(y).ptr(r).ptr(&rec);
  lib().call<void>("g01dhc_zudl", dhc);
  EXPECT_EQ(dhc.read(), 6);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(r[0], 2.5);
  EXPECT_EQ(r[1], 1.0);
  EXPECT_EQ(r[2], 2.5);
}

TEST(ScoresAndTablesExports, FrequencyTables) {
  // There are three boundaries for two classes, each with frequency 1. The midpoints are 1 and 3,
  // so the mean is 2, sd is sqrt(((1-2)²+(3-2)²)/(2-1)) = sqrt 2, and n counts 2.
  const double x[3] = {0, 2, 4};
  const int f[2] = {1, 1};
  double mean = 0, sd = 0, skew = 0, kurt = 0;
  int n = 0;
  QelErrorRecord rec{};
  zu::ArgList adc;
  adc.i32(3).ptr(x).ptr(f).ptr(&mean).ptr(&sd).ptr(&skew).ptr(&kurt).ptr(&n).ptr(&rec);
  lib().call<void>("g01adc_zudl", adc);
  EXPECT_EQ(adc.read(), 9);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(mean, 2.0);
  EXPECT_NEAR(sd, std::sqrt(2.0), 1e-15);
  EXPECT_EQ(n, 2);

  const double v[2] = {0, 10};
  double cint[2];
  int ifreq[3] = {-1, -1, -1};
  double lo = 0, hi = 0;
  zu::ArgList aec;
  // With computed boundaries, the first boundary sits just below the smallest value, at -0.005.
  // Both values land in the middle class, so the two end classes stay empty.
  aec.i32(2).ptr(v).i32(3).i32(Qel_ClassBoundaryComp).ptr(cint).ptr(ifreq).ptr(&lo).ptr(&hi).ptr(&rec);
  lib().call<void>("g01aec_zudl", aec);
  EXPECT_EQ(aec.read(), 9);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(cint[0], -0.005, 1e-15);
  EXPECT_EQ(ifreq[0], 0);
  EXPECT_EQ(ifreq[1], 2);
  EXPECT_EQ(ifreq[2], 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
