// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "nonparam/g11/qel_g11.h"
#include "testing.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

// Every test in this file reaches the exports through this one library handle from the testing
// helpers, calling each export by its symbol name.
zu::Library &lib() { return qel::testing::library(); }

// Every argument is read, in order and at its size, and the routine's
// results come back.
TEST(G11Exports, TwoWayTable) {
  QelErrorRecord rec{};
  // A 2x2 table of ones. Each expected count is row total 2 times column total 2 over 4, so
  // expected[3] is 1, and df is (2-1)(2-1) = 1.
  const int counts[4] = {1, 1, 1, 1};
  double expected[4] = {}, contrib[4] = {};
  // Outputs start at -1, so any output the routine never writes fails its check.
  double prob = -1, chisq = -1, lrstat = -1, df = -1;
  zu::ArgList args;
  args.i32(2).i32(2).ptr(counts).i32(2).ptr(expected).ptr(contrib).ptr(&prob).ptr(&chisq).ptr(&lrstat).ptr(&df).ptr(
      &rec);
  lib().call<void>("g11aac_zudl", args);
  // The export must consume exactly the 11 values pushed above, no more and no fewer.
  EXPECT_EQ(args.read(), 11);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(expected[3], 1.0);
  EXPECT_EQ(prob, 1.0);
  EXPECT_EQ(chisq, 1.0);
  EXPECT_EQ(df, 1.0);
}

TEST(G11Exports, MultiwayTableOfStatistics) {
  QelErrorRecord rec{};
  // Only the first factor is selected (sf 1, 0), so its two levels give two cells. factor holds
  // three rows of two codes, which puts y 1.5 in level 1 and 4.0 and 6.0 in level 2. That gives
  // means 1.5 and 5.0 and counts 1 and 2.
  const int sf[2] = {1, 0}, lfac[2] = {2, 3}, factor[6] = {1, 3, 2, 1, 2, 2};
  const double y[3] = {1.5, 4.0, 6.0};
  double table[2] = {-1, -1}, auxt[2] = {-1, -1};
  int ncells = -1, ndim = -1, idim[2] = {-1, -1}, icount[2] = {-1, -1};
  zu::ArgList args;
  // Nineteen values in parameter order: the three option codes, n, nfac, the three factor arrays,
  // tdf, y, a null weight array, the table with maxt 2, the outputs, auxt and the error record.
  args.i32(Qel_TableStatsAv)
      .i32(Qel_TableUpdateI)
      .i32(Qel_NoWeights)
      .i32(3)
      .i32(2)
      .ptr(sf)
      .ptr(lfac)
      .ptr(factor)
      .i32(2)
      .ptr(y)
      .ptr(nullptr)
      .ptr(table)
      .i32(2)
      .ptr(&ncells)
      .ptr(&ndim)
      .ptr(idim)
      .ptr(icount)
      .ptr(auxt)
      .ptr(&rec);
  lib().call<void>("g11bac_zudl", args);
  EXPECT_EQ(args.read(), 19);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(ncells, 2);
  EXPECT_EQ(table[0], 1.5);
  EXPECT_EQ(table[1], 5.0);
  EXPECT_EQ(icount[1], 2);
}

TEST(G11Exports, MultiwayTableOfPercentiles) {
  QelErrorRecord rec{};
  const int sf[1] = {0}, lfac[1] = {2}, factor[4] = {1, 2, 1, 2};
  const double y[4] = {4, 2, 3, 1};
  double table[1] = {-1};
  int ncells = -1, ndim = -1, idim[1] = {-1}, icount[1] = {-1};
  zu::ArgList args;
  // With no factor selected all four values fall in one cell. Sorted 1, 2, 3, 4, their discrete
  // 50% point is the mean of 2 and 3, which is 2.5.
  args.i32(Qel_TabulateVarDiscr)
      .i32(4)
      .i32(1)
      .ptr(sf)
      .ptr(lfac)
      .ptr(factor)
      .i32(1)
      .f64(50.0)
      .ptr(y)
      .ptr(nullptr)
      .ptr(table)
      .i32(1)
      .ptr(&ncells)
      .ptr(&ndim)
      .ptr(idim)
      .ptr(icount)
      .ptr(&rec);
  lib().call<void>("g11bbc_zudl", args);
  EXPECT_EQ(args.read(), 17);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(table[0], 2.5);
  EXPECT_EQ(icount[0], 4);
}

// Each routine, called with a record that still holds an earlier failure,
// ends a successful call with one success report.
TEST(G11Exports, SuccessOverAnEarlierFailure) {
  using Call = qel::testing::SuccessCall<QelErrorRecord>;
  const int counts[] = {12, 8, 7, 13, 10, 9};
  // These outputs are static, so they start zeroed.
  static double expected[6], contrib[6], prob, chisq, lrstat, df;
  const int sf[] = {1, 1};
  const int lfac[] = {2, 3};
  // Four observations of two factor codes each: (2,1), (1,3), (1,2) and (2,3), all within the
  // levels 2 and 3.
  const int factor[] = {2, 1, 1, 3, 1, 2, 2, 3};
  const int one[] = {1};
  const int two[] = {2};
  const int levels[] = {1, 2, 1, 2};
  const double y[] = {7.5, 2.0, 3.0, 4.5};
  static double table[6], auxt[6];
  static int icount[6], idim[2], ncells, ndim;
  const Call calls[] = {
      {"g11aac",
       [&](QelErrorRecord *r) { g11aac(2, 3, counts, 3, expected, contrib, &prob, &chisq, &lrstat, &df, r); }},
      {"g11bac",
       [&](QelErrorRecord *r) {
         // maxt 6 fits the 2 x 3 cells of the two selected factors.
         g11bac(Qel_TableStatsTotal, Qel_TableUpdateI, Qel_NoWeights, 4, 2, sf, lfac, factor, 2, y, nullptr, table, 6,
                &ncells, &ndim, idim, icount, auxt, r);
       }},
      {"g11bbc",
       [&](QelErrorRecord *r) {
         g11bbc(Qel_TabulateVarCont, 4, 1, one, two, levels, 1, 50.0, y, nullptr, table, 6, &ncells, &ndim, idim,
                icount, r);
       }},
  };
  // Every call is checked by the same helper with the same earlier failure code, QE_INT_ARG_LT.
  for (const Call &call : calls) qel::testing::expect_success_over_a_failure(call, QE_INT_ARG_LT, 5, 5);
}

TEST(G11Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g11", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g11aac_zudl", "g11bac_zudl", "g11bbc_zudl"}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
