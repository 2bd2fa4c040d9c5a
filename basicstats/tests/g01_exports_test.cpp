// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

// Every test goes through this one shared library handle from the testing helpers.
zu::Library &lib() { return qel::testing::library(); }

TEST(G01Exports, SummariesWithAndWithoutHandler) {
  const double x[6] = {1, 2, 3, 4, 5, 6};
  int valid = 0;
  double mean, sd, skew, kurt, lo, hi, wsum;
  QelErrorRecord rec{};
  zu::ArgList aac;
  // Twelve arguments in order: n, the data, a null third pointer, seven output slots and the
  // record; with that null pointer the expected weight sum equals n, 6.
  aac.i32(6).ptr(x).ptr(nullptr).ptr(&valid).ptr(&mean).ptr(&sd).ptr(&skew).ptr(&kurt).ptr(&lo).ptr(&hi).ptr(&wsum)
      .ptr(&rec);
  lib().call<void>("g01aac_zudl", aac);
  // The export must consume all twelve pushed arguments; the mean 3.5 is 21 / 6.
  EXPECT_EQ(aac.read(), 12);
  EXPECT_EQ(aac.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.handler, nullptr);
  EXPECT_EQ(valid, 6);
  EXPECT_EQ(mean, 3.5);
  EXPECT_EQ(wsum, 6.0);

  // A script handler: the record holds the trampoline during the call, the
  // handler again afterwards, and the handler saw every report.
  auto handler = std::make_unique<qel::testing::ScriptHandler>();
  // This reference points into the handler object, so it is only read before handler.reset()
  // below.
  const std::vector<std::pair<int, std::string>> &calls = handler->calls;
  rec.handler = handler->as<QelErrorHandler>();
  double summary[5] = {};
  zu::ArgList alc;
  alc.i32(6).ptr(x).ptr(summary).ptr(&rec);
  lib().call<void>("g01alc_zudl", alc);
  EXPECT_EQ(rec.handler, handler->as<QelErrorHandler>());
  ASSERT_EQ(calls.size(), 1u);
  // A successful call is reported too, with code 0 and the routine's name.
  EXPECT_EQ(calls[0], std::make_pair(0, std::string("g01alc")));
  // summary[2] holds the mean of 1..6.
  EXPECT_EQ(summary[2], 3.5);
  zu::ArgList bad;
  // n = 3 is rejected with QE_INT_ARG_LT; only the report is checked, not the summary.
  bad.i32(3).ptr(x).ptr(summary).ptr(&rec);
  lib().call<void>("g01alc_zudl", bad);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], std::make_pair(static_cast<int>(QE_INT_ARG_LT), std::string("g01alc")));
  EXPECT_EQ(rec.handler, handler->as<QelErrorHandler>());
  handler.reset();
  // After the handler is gone, the host must have counted no misuse of the interpreter.
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(G01Exports, NormalAndTails) {
  QelErrorRecord rec{};
  zu::ArgList cec;
  cec.f64(0.975).ptr(&rec);
  // The lower 0.975 point of the Normal is about 1.96.
  EXPECT_NEAR(lib().call<double>("g01cec_zudl", cec), 1.959963984540054, 1e-11);
  zu::ArgList eac;
  // The upper tail beyond that same point is 0.025.
  eac.i32(Qel_UpperTail).f64(1.959963984540054).ptr(&rec);
  EXPECT_NEAR(lib().call<double>("g01eac_zudl", eac), 0.025, 1e-15);
  zu::ArgList fac;
  // A two-tailed confidence of 0.95 leaves 0.025 in each tail, so it gives the same 1.96.
  fac.i32(Qel_TwoTailConfid).f64(0.95).ptr(&rec);
  EXPECT_NEAR(lib().call<double>("g01fac_zudl", fac), 1.959963984540054, 1e-11);
  zu::ArgList ecc;
  // The upper tail at 3.84 with 1.0 is 0.05; the looser bound of 5e-7 follows the reference
  // value's own rounding.
  ecc.i32(Qel_UpperTail).f64(3.841458820694124).f64(1.0).ptr(&rec);
  EXPECT_NEAR(lib().call<double>("g01ecc_zudl", ecc), 0.05, 5e-7);
  zu::ArgList efc;
  // At x = 1 with 1.0, 1.0 the lower tail is 1 - e^-1.
  efc.i32(Qel_LowerTail).f64(1.0).f64(1.0).f64(1.0).ptr(&rec);
  EXPECT_NEAR(lib().call<double>("g01efc_zudl", efc), 1 - 0.36787944117144233, 1e-15);
  double p = 0, q = 0, pdf = 0;
  zu::ArgList eec;
  // With shape arguments 1.0, 1.0, the value 0.25 must give tails 0.25 and 0.75 and density 1, and
  // all eight arguments must be read.
  eec.f64(0.25).f64(1.0).f64(1.0).f64(0.0).ptr(&p).ptr(&q).ptr(&pdf).ptr(&rec);
  lib().call<void>("g01eec_zudl", eec);
  EXPECT_EQ(eec.read(), 8);
  EXPECT_NEAR(p, 0.25, 1e-15);
  EXPECT_NEAR(q, 0.75, 1e-15);
  EXPECT_NEAR(pdf, 1.0, 1e-15);
  EXPECT_EQ(rec.code, 0);
  // A null record with a valid call: no swap and no report to print.
  zu::ArgList eac_null;
  eac_null.i32(Qel_LowerTail).f64(0.0).ptr(nullptr);
  // The lower tail at 0 is exactly one half.
  EXPECT_EQ(lib().call<double>("g01eac_zudl", eac_null), 0.5);
}

TEST(G01Exports, AbsentRoutinesReadTheirArguments) {
  QelErrorRecord rec{};
  // This nonzero code shows that the entry point leaves the record untouched.
  rec.code = 42;
  zu::ArgList bcc;
  bcc.f64(1.0).i32(2).ptr(&rec);
  EXPECT_EQ(lib().call<double>("g01bcc_zudl", bcc), 0.0);
  EXPECT_EQ(bcc.read(), 3);
  EXPECT_EQ(bcc.ended(), 1);
  EXPECT_EQ(rec.code, 42);
  // Prefilled with 7 so that any write to the output would show.
  double out[4] = {7, 7, 7, 7};
  zu::ArgList dac;
  dac.i32(4).i32(1).f64(0.5).ptr(out).ptr(&rec);
  lib().call<void>("g01dac_0_zudl", dac);
  EXPECT_EQ(dac.read(), 5);
  EXPECT_EQ(out[0], 7);
  int ifail = 1;
  zu::ArgList ebf;
  // A string argument is read like any other; ifail keeps its 1.
  ebf.str("L").f64(1.0).f64(3.0).i32(1).ptr(&ifail);
  EXPECT_EQ(lib().call<double>("g01ebf_f_zudl", ebf), 0.0);
  EXPECT_EQ(ebf.read(), 5);
  EXPECT_EQ(ifail, 1);
}

// The chapter's whole export set: every routine of the chapter and the
// entry points without a routine are exported, and nothing else under the
// chapter's prefix.
TEST(G01Exports, ChapterExportSet) {
  // The list must hold 55 names, as checked below.
  const std::set<std::string> chapter = {
    "g01aac", "g01adc", "g01aec", "g01alc", "g01bcc", "g01bjc", "g01bkc", "g01blc", "g01cec", "g01dac_0", "g01dac",
    "g01dcc", "g01ddc", "g01dhc", "g01eac", "g01ebc", "g01ebf_f", "g01ecc", "g01edc", "g01edf_f", "g01eec", "g01efc",
    "g01emc", "g01emf_c", "g01epc", "g01erc", "g01etc", "g01euc", "g01eyc", "g01ezc", "g01fac", "g01fbc", "g01fcc",
    "g01fdc", "g01fec", "g01ffc", "g01fmc", "g01ftc", "g01gbc", "g01gcc", "g01gdc", "g01gec", "g01hac", "g01hbc",
    "g01jcc", "g01jdc", "g01mbc", "g01mtc", "g01muc", "g01nac", "g01nbc", "g01ptc", "g01qtc", "g01rtc", "g01zuc"};
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g01", 0) == 0) exported.insert(name);
  std::set<std::string> expected;
  for (const std::string &name : chapter) expected.insert(name + "_zudl");
  EXPECT_EQ(chapter.size(), 55u);
  // Set equality also fails on any extra g01 export, not only a missing one.
  EXPECT_EQ(exported, expected);
}

}  // namespace QEL_UNITY_ID
}  // namespace
