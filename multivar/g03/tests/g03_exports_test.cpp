// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "multivar/g03/qel_g03.h"
#include "platform/testing/script_handler.h"
#include "testing.h"

namespace {

zu::Library &lib() { return qel::testing::library(); }

// The ten arguments reach the routine in order, each at its size, and the
// results come back; a failure is reported through the record.
TEST(G03Exports, NonmetricScaling) {
  const double d[3] = {1.0, 2.0, 3.0};
  double x[6] = {0, 0, 1, 0, 0, 2}, stress = -1, dfit[12] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_Stress).i32(3).i32(2).ptr(d).ptr(x).i32(2).ptr(&stress).ptr(dfit).ptr(nullptr).ptr(&rec);
  lib().call<void>("g03fcc_zudl", args);
  EXPECT_EQ(args.read(), 10);
  EXPECT_EQ(args.ended(), 1);
  // Distances 1, 2, sqrt 5 already follow the dissimilarities.
  EXPECT_EQ(rec.code, QE_GRAD_TOO_SMALL);
  EXPECT_EQ(stress, 0.0);
  EXPECT_EQ(dfit[0], 1.0);
  EXPECT_EQ(dfit[1], 2.0);
  EXPECT_DOUBLE_EQ(dfit[2], std::sqrt(5.0));

  QelErrorRecord bad{};
  zu::ArgList wrong;
  wrong.i32(Qel_Stress).i32(3).i32(3).ptr(d).ptr(x).i32(3).ptr(&stress).ptr(dfit).ptr(nullptr).ptr(&bad);
  lib().call<void>("g03fcc_zudl", wrong);
  EXPECT_EQ(bad.code, QE_2_INT_ARG_LE);
}

// Orthomax rotation: the double in second and tenth places and the eleven
// words reach g03bac in order; a script handler sees the report.
TEST(G03Exports, OrthomaxRotation) {
  double fl[6] = {0.8, 0.3, 0.7, 0.4, 0.2, 0.9}, flr[6] = {}, r[4] = {};
  int iter = -1;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_RoLoadNotStand).f64(1.0).i32(3).i32(2).ptr(fl).i32(2).ptr(flr).ptr(r).i32(2).f64(1e-10).i32(50)
      .ptr(&iter).ptr(&rec);
  lib().call<void>("g03bac_zudl", args);
  EXPECT_EQ(args.read(), 13);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_GE(iter, 1);
  EXPECT_NEAR(r[0] * r[3] - r[1] * r[2], 1.0, 1e-14);
  qel::testing::report_through_script<QelErrorRecord>(QE_REAL_ARG_LT, "g03bac", [&](QelErrorRecord *h) {
    zu::ArgList b;
    b.i32(Qel_RoLoadNotStand).f64(-1.0).i32(3).i32(2).ptr(fl).i32(2).ptr(flr).ptr(r).i32(2).f64(1e-10).i32(50)
        .ptr(&iter).ptr(h);
    lib().call<void>("g03bac_zudl", b);
  });
}

// Procrustes rotation: fifteen words; y a rotated copy of x.
TEST(G03Exports, ProcrustesRotation) {
  double x[6] = {1.0, 0.0, 0.0, 2.0, -1.0, 1.0}, y[6] = {0.0, 1.0, -2.0, 0.0, -1.0, -1.0};
  double yhat[6], r[4], res[3], alpha = -1.0, rss = -1.0;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_NoTransNorm).i32(Qel_NotLsqScale).i32(3).i32(2).ptr(x).i32(2).ptr(y).i32(2).ptr(yhat).ptr(r).i32(2)
      .ptr(&alpha).ptr(&rss).ptr(res).ptr(&rec);
  lib().call<void>("g03bcc_zudl", args);
  EXPECT_EQ(args.read(), 15);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(r[0], 0.0, 1e-15);
  EXPECT_NEAR(r[1], 1.0, 1e-15);
  EXPECT_NEAR(rss, 0.0, 1e-28);
  EXPECT_EQ(alpha, -1.0);
}

// Factor score coefficients: thirteen words.
TEST(G03Exports, FactorScores) {
  const double fl[4] = {0.6, 0.3, 0.7, -0.2}, psi[2] = {0.5, 0.25}, e[2] = {3.0, 1.5};
  double fs[4] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_FacScoreBart).i32(Qel_FacNoRotate).i32(2).i32(2).ptr(fl).i32(2).ptr(psi).ptr(e).ptr(nullptr).i32(0)
      .ptr(fs).i32(2).ptr(&rec);
  lib().call<void>("g03ccc_zudl", args);
  EXPECT_EQ(args.read(), 13);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_DOUBLE_EQ(fs[0], 0.6 / (0.5 * 2.0));
  EXPECT_DOUBLE_EQ(fs[3], -0.2 / (0.25 * 0.5));
}

// The absent routine's export reads its eleven arguments and touches none.
TEST(G03Exports, AbsentRoutineReadsItsArguments) {
  int words[11];
  for (int &w : words) w = 7;
  zu::ArgList args;
  for (int &w : words) args.ptr(&w);
  lib().call<void>("g03zaf_f_zudl", args);
  EXPECT_EQ(args.read(), 11);
  EXPECT_EQ(args.ended(), 1);
  for (int w : words) EXPECT_EQ(w, 7);
}

TEST(G03Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g03", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g03bac_zudl", "g03bcc_zudl", "g03ccc_zudl", "g03fcc_zudl",
                                               "g03zaf_f_zudl"}));
}

}  // namespace
