// The analysis-of-variance exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "multivar/g04/qel_g04.h"
#include "multivar/g04/tests/anova_reference.h"
#include "testing.h"
#include "testing/export_kinds.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::anova;

zu::Library &lib() { return qel::testing::library(); }

// The eighteen arguments reach g04bbc in order (the double in 16th place
// whole), and a script's handler sees the report.
TEST(G04Exports, BlockDesign) {
  using C = ref::RcbdCase;
  double grand = 0, bm[C::nblock], tm[C::nt], table[20], c[C::nt * C::nt], resid[C::n], eff[C::nt];
  int reps[C::nt];
  QelErrorRecord rec{};
  zu::ArgList a;
  a.i32(C::n).ptr(C::y).i32(Qel_SerialBlocks).i32(C::nblock).i32(C::nt).ptr(C::it).ptr(&grand).ptr(bm).ptr(tm)
      .ptr(table).ptr(c).i32(C::nt).ptr(reps).ptr(resid).ptr(eff).f64(0.0).i32(0).ptr(&rec);
  lib().call<void>("g04bbc_zudl", a);
  EXPECT_EQ(a.read(), 18);
  EXPECT_EQ(a.ended(), 1);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(table[8], C::table[8], 1e-11 * C::table[8]);

  qel::testing::report_through_script<QelErrorRecord>(QE_REAL_ARG_LT, "g04bbc", [&](QelErrorRecord *r) {
    zu::ArgList b;
    b.i32(C::n).ptr(C::y).i32(Qel_SerialBlocks).i32(C::nblock).i32(C::nt).ptr(C::it).ptr(&grand).ptr(bm).ptr(tm)
        .ptr(table).ptr(c).i32(C::nt).ptr(reps).ptr(resid).ptr(eff).f64(-0.5).i32(0).ptr(r);
    lib().call<void>("g04bbc_zudl", b);
  });
}

TEST(G04Exports, RowColumnDesign) {
  using C = ref::Latin1Case;
  constexpr int n = C::nrep * C::nrow * C::ncol;
  double grand = 0, tm[C::nt], table[30], c[C::nt * C::nt], rm[1], rowm[C::nrow], colm[C::ncol], resid[n],
         eff[C::nt];
  int reps[C::nt];
  QelErrorRecord rec{};
  zu::ArgList a;
  a.i32(C::nrep).i32(C::nrow).i32(C::ncol).ptr(C::y).i32(C::nt).ptr(C::it).ptr(&grand).ptr(tm).ptr(table).ptr(c)
      .i32(C::nt).ptr(reps).ptr(rm).ptr(rowm).ptr(colm).ptr(resid).ptr(eff).f64(0.0).i32(0).ptr(&rec);
  lib().call<void>("g04bcc_zudl", a);
  EXPECT_EQ(a.read(), 20);
  EXPECT_EQ(a.ended(), 1);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(table[18], C::table[18], 1e-11 * C::table[18]);
}

// g04cac hands out its six arrays; g04czc, a plain export, frees them.
TEST(G04Exports, FactorialAndRelease) {
  using C = ref::Factorial23Case;
  int rows = 0, cells = 0;
  double *table = nullptr, *means = nullptr, *effects = nullptr, *se = nullptr, *bm = nullptr;
  int *ends = nullptr;
  double resid[C::n];
  QelErrorRecord rec{};
  zu::ArgList a;
  a.i32(C::n).ptr(C::y).i32(C::nfac).ptr(C::lfac).i32(C::nblock).i32(C::inter).i32(0).ptr(&rows).ptr(&table)
      .ptr(&means).ptr(&cells).ptr(&effects).ptr(&ends).ptr(&se).ptr(&bm).ptr(resid).ptr(&rec);
  lib().call<void>("g04cac_zudl", a);
  EXPECT_EQ(a.read(), 17);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(rows, C::rows);
  ASSERT_NE(table, nullptr);
  EXPECT_NEAR(table[5 * 3 + 1], C::table[5 * 3 + 1], 1e-11 * C::table[5 * 3 + 1]);
  zu::ArgList z;
  z.ptr(&table).ptr(&means).ptr(&effects).ptr(&ends).ptr(&se).ptr(&bm);
  lib().call<void>("g04czc_zudl", z);
  EXPECT_EQ(z.read(), 6);
  EXPECT_EQ(z.ended(), 1);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(means, nullptr);
  EXPECT_EQ(effects, nullptr);
  EXPECT_EQ(ends, nullptr);
  EXPECT_EQ(se, nullptr);
  EXPECT_EQ(bm, nullptr);
}

// Doubles in 4th and 7th place.
TEST(G04Exports, Intervals) {
  const double means[2] = {1.0, 4.0};
  const double c[4] = {0.0, 0.0, 1.0, 0.0};
  double lo[1] = {0}, hi[1] = {0};
  int flag[1] = {-1};
  QelErrorRecord rec{};
  zu::ArgList a;
  a.i32(Qel_FisherInterval).i32(2).ptr(means).f64(12.0).ptr(c).i32(2).f64(0.95).ptr(lo).ptr(hi).ptr(flag).ptr(&rec);
  lib().call<void>("g04dbc_zudl", a);
  EXPECT_EQ(a.read(), 11);
  EXPECT_EQ(rec.code, 0) << rec.message;
  // qt(0.975, 12) from R, to the t deviate's accuracy (Hill's expansion,
  // 3e-5 relative).
  EXPECT_NEAR(hi[0] - 3.0, 2.1788128296672284, 3e-5 * 2.18);
  EXPECT_EQ(flag[0], 1);
}

TEST(G04Exports, DummyVariables) {
  const int factor[4] = {1, 2, 3, 2};
  double x[8], counts[3];
  QelErrorRecord rec{};
  zu::ArgList a;
  a.i32(Qel_FirstLevel).i32(4).i32(3).ptr(factor).ptr(x).i32(2).ptr(nullptr).ptr(counts).ptr(&rec);
  lib().call<void>("g04eac_zudl", a);
  EXPECT_EQ(a.read(), 9);
  EXPECT_EQ(rec.code, 0) << rec.message;
  const double want[8] = {0, 0, 1, 0, 0, 1, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(x[i], want[i]);
  EXPECT_EQ(counts[1], 2.0);
}

// Each export's routine takes its arguments in the kinds and order of the
// chapter's table (w a word, d a double, r the error record, last in every
// export that swaps the handler; the plain g04czc takes none).
TEST(G04Exports, ArgumentKindsOfEveryExport) {
  using qel::testing::kinds;
  auto words = [](int count) { return std::string(count, 'w'); };
  EXPECT_EQ(kinds<&g04czc>(), words(6));
  EXPECT_EQ(kinds<&g04bbc>(), words(15) + "d" + "w" + "r");
  EXPECT_EQ(kinds<&g04bcc>(), words(17) + "d" + "w" + "r");
  EXPECT_EQ(kinds<&g04cac>(), words(16) + "r");
  EXPECT_EQ(kinds<&g04dbc>(), "wwwd" + words(2) + "d" + words(3) + "r");
  EXPECT_EQ(kinds<&g04eac>(), words(8) + "r");
}

// Every export that swaps the handler, called with every word 0 and every
// double 0: its routine reports once, under its own name, to the script's
// handler, which the record holds again afterwards.
TEST(G04Exports, EverySwappingExportReportsThroughTheScriptHandler) {
  using qel::testing::kinds;
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"g04bbc", kinds<&g04bbc>()}, {"g04bcc", kinds<&g04bcc>()}, {"g04cac", kinds<&g04cac>()},
      {"g04dbc", kinds<&g04dbc>()}, {"g04eac", kinds<&g04eac>()},
  };
  for (const auto &[routine, argument_kinds] : rows)
    qel::testing::expect_report_through_script(lib(), routine, argument_kinds);
}

TEST(G04Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g04", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g04bbc_zudl", "g04bcc_zudl", "g04cac_zudl", "g04czc_zudl",
                                             "g04dbc_zudl", "g04eac_zudl"}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
