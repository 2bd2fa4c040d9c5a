// The binomial, Poisson and hypergeometric exports, called through the
// stand-in host as the interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/qel_basicstats.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

TEST(DiscreteExports, ThreeDistributions) {
  double le = -1, gt = -1, eq = -1;
  QelErrorRecord rec{};
  zu::ArgList bjc;
  bjc.i32(10).f64(0.5).i32(5).ptr(&le).ptr(&gt).ptr(&eq).ptr(&rec);
  lib().call<void>("g01bjc_zudl", bjc);
  // The test expects the count to equal the seven arguments pushed; the Poisson and hypergeometric
  // lists below expect their own counts of six and eight.
  EXPECT_EQ(bjc.read(), 7);
  EXPECT_EQ(rec.code, 0);
  // With n = 10 and p = 1/2 each outcome weighs 1/1024: P(X <= 5) = (1 + 10 + 45 + 120 + 210 +
  // 252)/1024 = 638/1024, P(X = 5) = 252/1024 and P(X > 5) = 386/1024.
  EXPECT_NEAR(le, 0.623046875, 1e-15);
  EXPECT_NEAR(gt, 0.376953125, 1e-15);
  EXPECT_NEAR(eq, 0.24609375, 1e-15);

  zu::ArgList bkc;
  bkc.f64(1.0).i32(0).ptr(&le).ptr(&gt).ptr(&eq).ptr(&rec);
  lib().call<void>("g01bkc_zudl", bkc);
  EXPECT_EQ(bkc.read(), 6);
  EXPECT_EQ(rec.code, 0);
  // At k = 0 the only outcome counted is X = 0, so le and eq are both e^-1.
  EXPECT_NEAR(le, std::exp(-1.0), 1e-16);
  EXPECT_NEAR(eq, std::exp(-1.0), 1e-16);
  EXPECT_NEAR(gt, 1 - std::exp(-1.0), 1e-16);

  zu::ArgList blc;
  blc.i32(10).i32(5).i32(5).i32(2).ptr(&le).ptr(&gt).ptr(&eq).ptr(&rec);
  lib().call<void>("g01blc_zudl", blc);
  EXPECT_EQ(blc.read(), 8);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(eq, 100.0 / 252.0, 1e-14);  // exp of a logarithm
  // P(X <= 2) = (1 + 25 + 100)/252, from C(5,i) C(5,5-i) over C(10,5).
  EXPECT_NEAR(le, 126.0 / 252.0, 1e-14);

  // A failure reaches the record through the export.
  QelErrorRecord bad{};
  zu::ArgList fail;
  // A rate of 0 is refused with QE_REAL_ARG_LE.
  fail.f64(0.0).i32(0).ptr(&le).ptr(&gt).ptr(&eq).ptr(&bad);
  lib().call<void>("g01bkc_zudl", fail);
  EXPECT_EQ(bad.code, QE_REAL_ARG_LE);
}

TEST(DiscreteExports, NoncentralChiSquare) {
  QelErrorRecord rec{};
  zu::ArgList gcc;
  gcc.f64(3.0).f64(4.0).f64(2.0).f64(0.0).i32(500).ptr(&rec);
  // R: pchisq(3, 4, ncp = 2)
  EXPECT_NEAR(lib().call<double>("g01gcc_zudl", gcc), 0.24627270146198138, 1e-9);
  EXPECT_EQ(gcc.read(), 6);
  EXPECT_EQ(rec.code, 0);
  zu::ArgList gec;
  gec.f64(0.3).f64(2.0).f64(3.0).f64(1.0).f64(0.0).i32(500).ptr(&rec);
  EXPECT_GT(lib().call<double>("g01gec_zudl", gec), 0.0);
  EXPECT_EQ(gec.read(), 7);
}

}  // namespace QEL_UNITY_ID
}  // namespace
