// The exports of the Landau and Vavilov distributions and of the
// reciprocal Mills ratio, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

// Every test calls the exports through this one shared library handle from the testing helpers.
zu::Library &lib() { return qel::testing::library(); }

// The routines without an error record: one double in, one double out,
// the same value as the direct call.
TEST(LandauVavilovExports, OneArgumentFunctions) {
  // Each case pairs an export name with its direct routine, and the two results must be bit-equal.
  const struct {
    const char *name;
    double (*fn)(double);
    double x;
  } cases[] = {{"g01etc_zudl", g01etc, 0.7},  {"g01mtc_zudl", g01mtc, -1.3}, {"g01ptc_zudl", g01ptc, 3.0},
               {"g01qtc_zudl", g01qtc, 1.5},  {"g01rtc_zudl", g01rtc, 0.2},  {"g01mbc_zudl", g01mbc, 12.0}};
  for (const auto &c : cases) {
    zu::ArgList a;
    a.f64(c.x);
    EXPECT_EQ(lib().call<double>(c.name, a), c.fn(c.x)) << c.name;
    // The export must read exactly one argument from the list, and the list must then report that
    // it has ended.
    EXPECT_EQ(a.read(), 1) << c.name;
    EXPECT_EQ(a.ended(), 1) << c.name;
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(LandauVavilovExports, QuantileWithHandler) {
  QelErrorRecord rec{};
  zu::ArgList ok;
  // Arguments are pushed in the routine's own order: the probability, then the error record.
  ok.f64(0.5).ptr(&rec);
  EXPECT_EQ(lib().call<double>("g01ftc_zudl", ok), 1.35578);
  EXPECT_EQ(ok.read(), 2);
  EXPECT_EQ(rec.code, 0);

  // The helper passes a record into the lambda and returns it afterwards. A probability of 1.0
  // breaks x < 1.0, so the export returns 0.0 and the record carries QE_REAL.
  rec = qel::testing::report_through_script<QelErrorRecord>(QE_REAL, "g01ftc", [](QelErrorRecord *record) {
    zu::ArgList bad;
    bad.f64(1.0).ptr(record);
    EXPECT_EQ(lib().call<double>("g01ftc_zudl", bad), 0.0);
  });
  EXPECT_EQ(rec.code, QE_REAL);
}

TEST(LandauVavilovExports, VavilovSetUpAndEvaluators) {
  // The 322-element arrays receive the set-up tables that the density and distribution evaluators
  // later read.
  double xl = 0, xu = 0, dens[322] = {}, dist[322] = {};
  QelErrorRecord rec{};
  zu::ArgList zd;
  // The integer flag is 0 when filling dens for g01muc and 1 when filling dist for g01euc.
  zd.f64(1.0).f64(0.5).i32(0).ptr(&xl).ptr(&xu).ptr(dens).ptr(&rec);
  lib().call<void>("g01zuc_zudl", zd);
  EXPECT_EQ(zd.read(), 7);
  EXPECT_EQ(rec.code, 0);
  zu::ArgList zc;
  zc.f64(1.0).f64(0.5).i32(1).ptr(&xl).ptr(&xu).ptr(dist).ptr(&rec);
  lib().call<void>("g01zuc_zudl", zc);
  EXPECT_EQ(rec.code, 0);
  ASSERT_LT(xl, xu);
  // The midpoint of the returned range keeps the distribution value strictly between 0 and 1.
  const double mid = 0.5 * (xl + xu);
  zu::ArgList mu;
  mu.f64(mid).ptr(dens);
  EXPECT_EQ(lib().call<double>("g01muc_zudl", mu), g01muc(mid, dens));
  EXPECT_EQ(mu.read(), 2);
  zu::ArgList eu;
  eu.f64(mid).ptr(dist);
  const double p = lib().call<double>("g01euc_zudl", eu);
  EXPECT_EQ(p, g01euc(mid, dist));
  EXPECT_GT(p, 0.0);
  EXPECT_LT(p, 1.0);
  zu::ArgList bad;
  // A first argument of 0.001 is rejected with QE_REAL.
  bad.f64(0.001).f64(0.5).i32(0).ptr(&xl).ptr(&xu).ptr(dens).ptr(&rec);
  lib().call<void>("g01zuc_zudl", bad);
  EXPECT_EQ(rec.code, QE_REAL);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
