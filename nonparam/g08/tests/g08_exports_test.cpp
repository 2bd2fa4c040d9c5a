// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nonparam/g08/qel_g08.h"
#include "testing.h"
#include "testing/script_handler.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

// Drives the chapter's routines through the host library in three ways: by name, through the
// exported "_zudl" entry points with argument lists pushed in call order; with a script handler
// attached to the error record; and directly over a record that already holds a failure. The first
// checks, for each entry point, how many arguments it reads, its results and the record. The last
// checks that the library's g08 exports are exactly the expected set. lib() returns the shared
// library object that every by-name call goes through.
zu::Library &lib() { return qel::testing::library(); }

// Every argument is read, in order and at its size, and the routine's
// results come back; the record's handler stays null.
TEST(G08Exports, EachRoutineThroughTheHost) {
  QelErrorRecord rec{};
  const double x[5] = {1, 2, 3, 4, 5};
  const double y[5] = {2, 4, 3, 6, 5};

  int is = -1, non_tied = -1;
  double p = -1;
  zu::ArgList aac;
  // Seven arguments are pushed (n, x, y, three outputs, the record), so read() must report 7; each
  // later block likewise expects read() to equal the number it pushed.
  aac.i32(5).ptr(x).ptr(y).ptr(&is).ptr(&p).ptr(&non_tied).ptr(&rec);
  lib().call<void>("g08aac_zudl", aac);
  EXPECT_EQ(aac.read(), 7);
  EXPECT_EQ(aac.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(is, 3);
  // Of the five pairs, two are equal (3, 3 and 5, 5), which leaves the three untied pairs counted
  // here.
  EXPECT_EQ(non_tied, 3);

  int i1 = -1, i2 = -1;
  zu::ArgList acc;
  acc.i32(2).ptr(x).i32(2).ptr(x + 2).ptr(&i1).ptr(&i2).ptr(&p).ptr(&rec);
  lib().call<void>("g08acc_zudl", acc);
  EXPECT_EQ(acc.read(), 8);
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, 0);

  const double blocks[6] = {1, 10, 2, 20, 3, 30};
  double fr = -1;
  zu::ArgList aec;
  aec.i32(3).i32(2).ptr(blocks).i32(2).ptr(&fr).ptr(&p).ptr(&rec);
  lib().call<void>("g08aec_zudl", aec);
  EXPECT_EQ(aec.read(), 7);
  EXPECT_EQ(fr, 4.0);

  const int l[2] = {2, 2};
  double h = -1;
  zu::ArgList afc;
  // The expected H traces from ranks 1, 2 and 3, 4 in the two groups of two: 12/(4*5) * (3*3/2 +
  // 7*7/2) - 3*5 = 17.4 - 15 = 2.4.
  afc.i32(2).ptr(l).ptr(x).i32(4).ptr(&h).ptr(&p).ptr(&rec);
  lib().call<void>("g08afc_zudl", afc);
  EXPECT_EQ(afc.read(), 7);
  EXPECT_NEAR(h, 2.4, 1e-15);

  double w = -1, z = -1;
  int n1 = -1;
  zu::ArgList agc;
  // Against a median of 0, all three of (1, 2, 3) lie above it, so the signed-rank sum is 1 + 2 +
  // 3 = 6, n1 is 3, and the upper tail is 1/2^3 = 0.125.
  agc.i32(3).ptr(x).f64(0.0).i32(Qel_UpperTail).i32(Qel_IncSignZerosN).ptr(&w).ptr(&z).ptr(&p).ptr(&n1).ptr(&rec);
  lib().call<void>("g08agc_zudl", agc);
  EXPECT_EQ(agc.read(), 10);
  EXPECT_EQ(w, 6.0);
  EXPECT_EQ(p, 0.125);
  EXPECT_EQ(n1, 3);

  double u = -1;
  zu::ArgList amc;
  // Samples (1, 2) and (3, 4, 5) do not overlap, so U is 0, and its exact lower tail is 1/C(5, 2)
  // = 0.1.
  amc.i32(2).ptr(x).i32(3).ptr(x + 2).i32(Qel_LowerTail).i32(Qel_CompProbExact).ptr(&u).ptr(&z).ptr(&p).ptr(&rec);
  lib().call<void>("g08amc_zudl", amc);
  EXPECT_EQ(amc.read(), 10);
  EXPECT_EQ(amc.ended(), 1);
  EXPECT_EQ(u, 0.0);
  EXPECT_NEAR(p, 0.1, 1e-16);
  EXPECT_EQ(rec.code, 0);
  // The handler is checked only here at the end, after every call above, so it stayed null
  // throughout.
  EXPECT_EQ(rec.handler, nullptr);

  // The distribution, goodness-of-fit and sequence tests.
  const double unit[6] = {0.1, 0.5, 0.9, 0.3, 0.7, 0.2};
  double par[2] = {0.0, 1.0};
  double d = -1, chi = -1, df = -1;
  zu::ArgList cbc;
  cbc.i32(3).ptr(unit).i32(Qel_Uniform).ptr(par).i32(Qel_ParaSupplied).i32(Qel_TestStatisticsDPos).ptr(&d).ptr(&z).ptr(&p)
      .ptr(&rec);
  lib().call<void>("g08cbc_zudl", cbc);
  EXPECT_EQ(cbc.read(), 10);
  // Only the first three values (0.1, 0.5, 0.9) are used; D+ is the largest i/n - F(x_i), reached
  // at 1/3 - 0.1.
  EXPECT_NEAR(d, 0.7 / 3.0, 1e-15);
  zu::ArgList cdc;
  cdc.i32(3).ptr(x).i32(2).ptr(x + 3).i32(Qel_TestStatisticsDPos).ptr(&d).ptr(&z).ptr(&p).ptr(&rec);
  lib().call<void>("g08cdc_zudl", cdc);
  EXPECT_EQ(cdc.read(), 9);
  EXPECT_EQ(d, 1.0);
  const int freq[2] = {10, 30};
  const double cut[1] = {0.0}, half[2] = {0.5, 0.5};
  double eval[2], chisqi[2];
  int ndf = -1;
  zu::ArgList cgc;
  // Total 40 split by probabilities one half gives 20 expected per class; (10-20)^2/20 and
  // (30-20)^2/20 are 5 each, so chi is 10, with ndf = 2 - 0 - 1 = 1.
  cgc.i32(2).ptr(freq).ptr(cut).i32(Qel_UserProb).ptr(par).i32(0).ptr(half).ptr(&chi).ptr(&p).ptr(&ndf).ptr(eval)
      .ptr(chisqi).ptr(&rec);
  lib().call<void>("g08cgc_zudl", cgc);
  EXPECT_EQ(cgc.read(), 13);
  EXPECT_EQ(chi, 10.0);
  EXPECT_EQ(ndf, 1);
  const double seq[6] = {1, 3, 2, 4, 5, 0};
  int nruns = -1;
  zu::ArgList eac;
  eac.i32(6).ptr(seq).i32(2).ptr(&nruns).ptr(&chi).ptr(&df).ptr(&p).ptr(&rec);
  lib().call<void>("g08eac_zudl", eac);
  EXPECT_EQ(eac.read(), 8);
  EXPECT_EQ(nruns, 2);
  EXPECT_EQ(df, 2.0);
  zu::ArgList ebc;
  ebc.i32(6).ptr(unit).i32(2).i32(1).ptr(&chi).ptr(&df).ptr(&p).ptr(&rec);
  lib().call<void>("g08ebc_zudl", ebc);
  EXPECT_EQ(ebc.read(), 8);
  EXPECT_EQ(df, 3.0);
  // Six values are too few for this test, so the call returns a warning code and still writes df.
  EXPECT_EQ(rec.code, QE_G08EB_CELL);
  zu::ArgList ecc;
  ecc.i32(6).ptr(unit).i32(2).ptr(&chi).ptr(&df).ptr(&p).ptr(&rec);
  lib().call<void>("g08ecc_zudl", ecc);
  EXPECT_EQ(ecc.read(), 7);
  EXPECT_EQ(df, 7.0);
  zu::ArgList edc;
  edc.i32(6).ptr(unit).i32(0).i32(2).f64(0.0).f64(0.5).f64(1.0).ptr(&chi).ptr(&df).ptr(&p).ptr(&rec);
  lib().call<void>("g08edc_zudl", edc);
  EXPECT_EQ(edc.read(), 11);
  EXPECT_EQ(edc.ended(), 1);
  EXPECT_EQ(df, 1.0);
  EXPECT_EQ(rec.handler, nullptr);
}

// A script handler sees every report through the file's trampoline (the
// success reports too, also over a failure left by an earlier call: these
// routines do not clear the record) and is back in the record afterwards.
TEST(G08Exports, ScriptHandlerSeesEachReport) {
  // calls is a reference into the handler, so it stays valid only until the handler is destroyed.
  auto handler = std::make_unique<qel::testing::ScriptHandler>();
  const std::vector<std::pair<int, std::string>> &calls = handler->calls;
  QelErrorRecord rec{};
  rec.handler = handler->as<QelErrorHandler>();
  const double x[3] = {1, 1, 1};
  double w, z, p = -1;
  int n1;
  zu::ArgList same;
  // Every observation equals the median 1.0, so no difference is non-zero and the routine reports
  // QE_G08AG_SAMP_IDEN to the handler.
  same.i32(3).ptr(x).f64(1.0).i32(Qel_TwoTail).i32(Qel_IncSignZerosY).ptr(&w).ptr(&z).ptr(&p).ptr(&n1).ptr(&rec);
  lib().call<void>("g08agc_zudl", same);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(static_cast<int>(QE_G08AG_SAMP_IDEN), std::string("g08agc")));
  EXPECT_EQ(rec.code, QE_G08AG_SAMP_IDEN);
  EXPECT_EQ(rec.handler, handler->as<QelErrorHandler>());
  zu::ArgList fine;
  // The record still holds the earlier failure; with a median of 0 the call succeeds, and the
  // handler still receives a report with code 0.
  fine.i32(3).ptr(x).f64(0.0).i32(Qel_TwoTail).i32(Qel_IncSignZerosY).ptr(&w).ptr(&z).ptr(&p).ptr(&n1).ptr(&rec);
  lib().call<void>("g08agc_zudl", fine);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], std::make_pair(0, std::string("g08agc")));
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.handler, handler->as<QelErrorHandler>());
  // The handler is destroyed before the count of bad interpreter uses is taken.
  handler.reset();
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// Each routine, called with a record that still holds an earlier failure,
// ends a successful call with one success report.
TEST(G08Exports, SuccessOverAnEarlierFailure) {
  using Call = qel::testing::SuccessCall<QelErrorRecord>;
  const double x[4] = {1, 2, 3, 4}, y[4] = {2, 1, 5, 3};
  // The outputs are shared by every call and their values are never checked; each call only has to
  // succeed over the failure.
  static double out[4];
  static int counts[3];
  const int l[2] = {2, 2};
  const Call calls[] = {
      {"g08aac", [&](QelErrorRecord *r) { g08aac(4, x, y, &counts[0], &out[0], &counts[1], r); }},
      {"g08acc", [&](QelErrorRecord *r) { g08acc(2, x, 2, y, &counts[0], &counts[1], &out[0], r); }},
      {"g08aec", [&](QelErrorRecord *r) { g08aec(2, 2, x, 2, &out[0], &out[1], r); }},
      {"g08afc", [&](QelErrorRecord *r) { g08afc(2, l, x, 4, &out[0], &out[1], r); }},
      {"g08agc",
       [&](QelErrorRecord *r) {
         g08agc(4, x, 0.5, Qel_LowerTail, Qel_IncSignZerosN, &out[0], &out[1], &out[2], &counts[0], r);
       }},
      {"g08amc",
       [&](QelErrorRecord *r) {
         g08amc(2, x, 2, y, Qel_TwoTail, Qel_CompProbExact, &out[0], &out[1], &out[2], r);
       }},
  };
  // Each call gets a record preset to QE_INT_ARG_LT and must end with one success report.
  for (const Call &c : calls) qel::testing::expect_success_over_a_failure(c, QE_INT_ARG_LT, 5, 5);
  // The distribution, goodness-of-fit and sequence tests, on data that
  // meet every warning's condition: a sequence of 300 fractional parts.
  static double seq[300];
  // Each value is the fractional part of (i+1) times the constant, so all 300 lie in [0, 1).
  for (int i = 0; i < 300; ++i) seq[i] = std::fmod((i + 1) * 0.6180339887498949, 1.0);
  static double par[2] = {0.0, 1.0};
  static double eval[2], chisqi[2];
  const int freq[2] = {10, 30};
  const double cut[1] = {0.0}, half[2] = {0.5, 0.5}, runs[6] = {1, 3, 2, 4, 5, 0};
  const Call sequence_calls[] = {
      {"g08cbc",
       [&](QelErrorRecord *r) {
         // With estimated parameters the routine writes its estimates into par; the later g08cgc
         // call uses user probabilities, so the overwritten par does not change its result.
         g08cbc(4, x, Qel_Normal, par, Qel_ParaEstimated, Qel_TestStatisticsDAbs, &out[0], &out[1], &out[2], r);
       }},
      {"g08cdc", [&](QelErrorRecord *r) { g08cdc(4, x, 4, y, Qel_TestStatisticsDNeg, &out[0], &out[1], &out[2], r); }},
      {"g08cgc",
       [&](QelErrorRecord *r) {
         g08cgc(2, freq, cut, Qel_UserProb, par, 0, half, &out[0], &out[1], &counts[0], eval, chisqi, r);
       }},
      {"g08eac", [&](QelErrorRecord *r) { g08eac(6, runs, 2, &counts[0], &out[0], &out[1], &out[2], r); }},
      {"g08ebc", [&](QelErrorRecord *r) { g08ebc(300, seq, 2, 3, &out[0], &out[1], &out[2], r); }},
      {"g08ecc", [&](QelErrorRecord *r) { g08ecc(300, seq, 2, &out[0], &out[1], &out[2], r); }},
      {"g08edc",
       [&](QelErrorRecord *r) { g08edc(300, seq, 0, 3, 0.0, 0.5, 1.0, &out[0], &out[1], &out[2], r); }},
  };
  for (const Call &c : sequence_calls) qel::testing::expect_success_over_a_failure(c, QE_INT_ARG_LT, 5, 5);
}

// The chapter's exports so far, and nothing else under g08.
TEST(G08Exports, ChapterExportSet) {
  std::set<std::string> chapter = {"g08aac", "g08acc", "g08aec", "g08afc", "g08agc", "g08amc"};
  // The distribution, goodness-of-fit and sequence tests.
  chapter.insert({"g08cbc", "g08cdc", "g08cgc", "g08eac", "g08ebc", "g08ecc", "g08edc"});
  std::set<std::string> exported;
  // rfind with start 0 matches only names that begin with "g08".
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g08", 0) == 0) exported.insert(name);
  std::set<std::string> expected;
  for (const std::string &name : chapter) expected.insert(name + "_zudl");
  // Regression on ranks, without and with censoring.
  for (const std::string name : {"g08rac", "g08rbc"}) expected.insert(name + "_zudl");
  // Comparing whole sets fails on a missing export and on any extra g08 symbol alike.
  EXPECT_EQ(exported, expected);
}

}  // namespace QEL_UNITY_ID
}  // namespace
