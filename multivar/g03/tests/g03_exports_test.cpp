// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/factor_analysis_reference.h"
#include "optim/services.h"
#include "testing.h"
#include "testing/export_kinds.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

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

// Maximum-likelihood factor analysis: nineteen arguments, the eighteenth
// a double; the fit is R's, and a script handler sees the report.
TEST(G03Exports, MaximumLikelihoodFactorAnalysis) {
  namespace ref = qel::reference;
  const int p = ref::kFaVars1, k = 2;
  const int isx[6] = {1, 1, 1, 1, 1, 1};
  double e[6], stat[4], com[6], psi[6], res[15], fl[12];
  QelOptimiserOptions o{};
  qel::qel_optimiser_options_init(&o);
  o.print_level = Qel_NoPrint;
  o.list = 0;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_DataCorr).i32(ref::kFaRows1).i32(p).ptr(ref::kFaData1).i32(p).i32(p).ptr(isx).i32(k).ptr(nullptr)
      .ptr(e).ptr(stat).ptr(com).ptr(psi).ptr(res).ptr(fl).i32(k).ptr(&o).f64(1e-6).ptr(&rec);
  lib().call<void>("g03cac_zudl", args);
  EXPECT_EQ(args.read(), 19);
  EXPECT_EQ(args.ended(), 1);
  ASSERT_EQ(rec.code, 0) << rec.message;
  const auto &c = ref::kFactorAnalysisCases[0];
  for (int i = 0; i < p; ++i) EXPECT_NEAR(psi[i], c.psi[i], 1e-7) << i;
  EXPECT_NEAR(stat[1], c.statistic, 1e-8 * c.statistic);
  EXPECT_STREQ(o.name, "e04lbc");
  // eps = 1 is out of range: the double reaches the check whole.
  qel::testing::report_through_script<QelErrorRecord>(QE_INVALID_REAL_RANGE_EF, "g03cac", [&](QelErrorRecord *h) {
    zu::ArgList b;
    b.i32(Qel_DataCorr).i32(ref::kFaRows1).i32(p).ptr(ref::kFaData1).i32(p).i32(p).ptr(isx).i32(k).ptr(nullptr)
        .ptr(e).ptr(stat).ptr(com).ptr(psi).ptr(res).ptr(fl).i32(k).ptr(&o).f64(1.0).ptr(h);
    lib().call<void>("g03cac_zudl", b);
  });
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

// ---- Principal components, standardisation, canonical and discriminant
// ---- analyses

// Principal components of one variable (1, 2, 3): variance 1, proportion 1;
// the report reaches the script's handler once, code 0, and the record
// holds the handler again afterwards.
TEST(G03Exports, PrincipalComponents) {
  const double x[6] = {1, 9, 2, 9, 3, 9};
  const int isx[2] = {1, 0};
  double s[2] = {1, 1}, e[6] = {}, p[1] = {}, v[3] = {};
  qel::testing::report_through_script<QelErrorRecord>(0, "g03aac", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(Qel_MatVarCovar).i32(Qel_ScoresNotStand).i32(3).i32(2).ptr(x).i32(2).ptr(isx).ptr(s).ptr(nullptr).i32(1)
        .ptr(e).i32(6).ptr(p).i32(1).ptr(v).i32(1).ptr(r);
    lib().call<void>("g03aac_zudl", args);
    EXPECT_EQ(args.read(), 17);
    EXPECT_EQ(args.ended(), 1);
  });
  EXPECT_NEAR(e[0], 1.0, 1e-15);
  EXPECT_EQ(e[1], 1.0);
  EXPECT_EQ(std::fabs(p[0]), 1.0);
}

TEST(G03Exports, Standardise) {
  const double x[4] = {1, 2, 3, 4}, s[2] = {1, 2}, loc[2] = {0, 1};
  const int isx[2] = {0, 1};
  double z[2] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(2).i32(2).ptr(x).i32(2).i32(1).ptr(isx).ptr(s).ptr(loc).ptr(z).i32(1).ptr(&rec);
  lib().call<void>("g03zac_zudl", args);
  EXPECT_EQ(args.read(), 11);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(z[0], 0.5);
  EXPECT_EQ(z[1], 1.5);
}

// Two groups of one variable: r^2 = B/T = 37.5/41.5.  The tolerance, a
// double, is read whole: -1 is refused with its value.
TEST(G03Exports, CanonicalVariates) {
  const double x[6] = {1, 2, 3, 6, 7, 8};
  const int isx[1] = {1}, ing[6] = {1, 1, 1, 2, 2, 2};
  int nig[2] = {}, ncv = -1, irankx = -1;
  double cvm[2] = {}, e[6] = {}, cvx[1] = {};
  for (const double tol : {0.0, -1.0}) {
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(Qel_NoWeights).i32(6).i32(1).ptr(x).i32(1).ptr(isx).i32(1).ptr(ing).i32(2).ptr(nullptr).ptr(nig).ptr(cvm)
        .i32(1).ptr(e).i32(6).ptr(&ncv).ptr(cvx).i32(1).f64(tol).ptr(&irankx).ptr(&rec);
    lib().call<void>("g03acc_zudl", args);
    EXPECT_EQ(args.read(), 21);
    if (tol == 0.0) {
      EXPECT_EQ(rec.code, 0);
      EXPECT_NEAR(e[0], std::sqrt(37.5 / 41.5), 1e-15);
      EXPECT_EQ(ncv, 1);
      EXPECT_EQ(nig[1], 3);
    } else {
      EXPECT_EQ(rec.code, QE_REAL_ARG_LT);
      EXPECT_NE(std::string(rec.message).find("tol = -1."), std::string::npos) << rec.message;
    }
  }
}

// One x and one y variable: the correlation 0.8 (sums of squares 5 and
// 5, cross-product 4).
TEST(G03Exports, CanonicalCorrelation) {
  const double z[8] = {1, 1, 2, 3, 3, 2, 4, 4};
  const int isz[2] = {1, -1};
  double e[6] = {}, cvx[1] = {}, cvy[1] = {};
  int ncv = -1;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(4).i32(2).ptr(z).i32(2).ptr(isz).i32(1).i32(1).ptr(nullptr).ptr(e).i32(6).ptr(&ncv).ptr(cvx).i32(1)
      .ptr(cvy).i32(1).f64(0.0).ptr(&rec);
  lib().call<void>("g03adc_zudl", args);
  EXPECT_EQ(args.read(), 17);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(e[0], 0.8, 1e-15);
  EXPECT_EQ(ncv, 1);
  // Unit variance: the coefficient is the reciprocal of the standard
  // deviation sqrt(5/3).
  EXPECT_NEAR(std::fabs(cvx[0]), std::sqrt(3.0 / 5.0), 1e-15);
}

// Groups (1, 2, 3) and (2, 4, 6): variances 1 and 4, pooled 2.5; the
// point 2 lies at squared distances 0 and 1.6 from the means 2 and 4;
// allocated to group 1.
TEST(G03Exports, DiscriminantAnalysis) {
  const double x[6] = {1, 2, 3, 2, 4, 6};
  const int isx[1] = {1}, ing[6] = {1, 1, 1, 2, 2, 2};
  int nig[2] = {};
  double means[2] = {}, logdet[2] = {}, r[3] = {}, stat = -1, df = -1, signif = -1;
  QelErrorRecord rec{};
  zu::ArgList dac;
  dac.i32(6).i32(1).ptr(x).i32(1).ptr(isx).i32(1).ptr(ing).i32(2).ptr(nullptr).ptr(nig).ptr(means).i32(1).ptr(logdet)
      .ptr(r).ptr(&stat).ptr(&df).ptr(&signif).ptr(&rec);
  lib().call<void>("g03dac_zudl", dac);
  EXPECT_EQ(dac.read(), 18);
  ASSERT_EQ(rec.code, 0);
  EXPECT_NEAR(r[0] * r[0], 2.5, 1e-15);
  EXPECT_NEAR(logdet[1], std::log(4.0), 1e-15);
  EXPECT_EQ(df, 1.0);

  const double point[1] = {2.0};
  double d[2] = {-1, -1};
  zu::ArgList dbc;
  dbc.i32(Qel_EqualCovar).i32(Qel_SamplePoints).i32(1).i32(2).ptr(means).i32(1).ptr(r).i32(1).i32(1).ptr(isx)
      .ptr(point).i32(1).ptr(d).i32(2).ptr(&rec);
  lib().call<void>("g03dbc_zudl", dbc);
  EXPECT_EQ(dbc.read(), 15);
  ASSERT_EQ(rec.code, 0);
  EXPECT_NEAR(d[0], 0.0, 1e-15);
  EXPECT_NEAR(d[1], 1.6, 1e-15);

  double prior[2] = {}, p[2] = {}, atyp[2] = {};
  int agroup[1] = {0};
  zu::ArgList dcc;
  dcc.i32(Qel_DiscrimEstimate).i32(Qel_EqualCovar).i32(Qel_EqualPrior).i32(1).i32(2).ptr(nig).ptr(means).i32(1).ptr(r)
      .ptr(logdet).i32(1).i32(1).ptr(isx).ptr(point).i32(1).ptr(prior).ptr(p).i32(2).ptr(agroup).i32(1).ptr(atyp)
      .ptr(&rec);
  lib().call<void>("g03dcc_zudl", dcc);
  EXPECT_EQ(dcc.read(), 22);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(agroup[0], 1);
  EXPECT_NEAR(p[0], 1.0 / (1.0 + std::exp(-0.8)), 1e-15);
}

// Distances, clustering, dendrogram and cut through the exports: each
// takes its arguments in order (the dendrogram's two doubles whole), and
// the text is released through the plain export.
TEST(G03Exports, DistancesClusteringAndDendrograms) {
  const double x[6] = {0, 0, 3, 4, 6, 8};
  const int isx[2] = {1, 1};
  double s[2] = {}, d[3] = {};
  QelErrorRecord rec{};
  zu::ArgList a1;
  a1.i32(Qel_NoMatUp).i32(Qel_DistEuclid).i32(Qel_NoVarScale).i32(3).i32(2).ptr(x).i32(2).ptr(isx).ptr(s).ptr(d).ptr(&rec);
  lib().call<void>("g03eac_zudl", a1);
  EXPECT_EQ(a1.read(), 11);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(d[0], 5.0);
  EXPECT_EQ(d[1], 10.0);
  EXPECT_EQ(d[2], 5.0);

  int low[2], high[2], order[3];
  double cd[2], dord[3];
  zu::ArgList a2;
  a2.i32(Qel_SingleLink).i32(3).ptr(d).ptr(low).ptr(high).ptr(cd).ptr(order).ptr(dord).ptr(&rec);
  lib().call<void>("g03ecc_zudl", a2);
  EXPECT_EQ(a2.read(), 9);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(cd[0], 5.0);
  EXPECT_EQ(cd[1], 5.0);

  char **text = nullptr;
  zu::ArgList a3;
  a3.i32(Qel_DendNorth).i32(3).ptr(dord).f64(4.0).f64(2.0).i32(1).ptr(&text).ptr(&rec);
  lib().call<void>("g03ehc_zudl", a3);
  EXPECT_EQ(a3.read(), 8);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text[0], "-------  ");  // band [4, 6) holds both merges
  zu::ArgList a4;
  a4.ptr(&text);
  lib().call<void>("g03xzc_zudl", a4);
  EXPECT_EQ(a4.read(), 1);
  EXPECT_EQ(text, nullptr);

  int k = 3, cluster_of[3];
  double level = 0.0;
  zu::ArgList a5;
  a5.i32(3).ptr(cd).ptr(order).ptr(dord).ptr(&k).ptr(&level).ptr(cluster_of).ptr(&rec);
  lib().call<void>("g03ejc_zudl", a5);
  EXPECT_EQ(a5.read(), 8);
  EXPECT_EQ(rec.code, QW_REAL_REALARR);  // every object its own cluster

  const double kx[8] = {0, 1, 10, 11, 0, 1, 10, 11};
  const int kisx[1] = {1};
  double centres[2] = {0, 11}, ss[2], wsum[2];
  int of[8], size[2];
  zu::ArgList a6;
  a6.i32(8).i32(1).ptr(kx).i32(1).ptr(kisx).i32(1).i32(2).ptr(centres).i32(1).ptr(nullptr).ptr(of).ptr(size).ptr(ss)
      .ptr(wsum).i32(10).ptr(&rec);
  lib().call<void>("g03efc_zudl", a6);
  EXPECT_EQ(a6.read(), 16);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(centres[0], 0.5);
  EXPECT_EQ(centres[1], 10.5);
  EXPECT_EQ(size[0], 4);
}

// The eight arguments of the metric scaling reach it in order.
TEST(G03Exports, MetricScaling) {
  const double d[1] = {2.0};
  double x[2] = {}, eval[2] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_AllEigVals).i32(2).ptr(d).i32(1).ptr(x).i32(1).ptr(eval).ptr(&rec);
  lib().call<void>("g03fac_zudl", args);
  EXPECT_EQ(args.read(), 8);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(std::fabs(x[0] - x[1]), 2.0, 1e-15);
  EXPECT_NEAR(eval[0], 1.0, 1e-15);
}

// Each export's routine takes its arguments in the kinds and order of the
// chapter's table (w a word, d a double, r the error record, last in every
// export that swaps the handler), so the wrapper, which copies each at the
// size of the routine's parameter, reads them as the script lays them out.
TEST(G03Exports, ArgumentKindsOfEveryExport) {
  using qel::testing::kinds;
  auto words = [](int count) { return std::string(count, 'w'); };
  EXPECT_EQ(kinds<&g03xzc>(), words(1));
  EXPECT_EQ(kinds<&g03aac>(), words(16) + "r");
  EXPECT_EQ(kinds<&g03acc>(), words(18) + "d" + "w" + "r");
  EXPECT_EQ(kinds<&g03adc>(), words(15) + "d" + "r");
  EXPECT_EQ(kinds<&g03bac>(), "wd" + words(7) + "d" + "wwr");
  EXPECT_EQ(kinds<&g03bcc>(), words(14) + "r");
  EXPECT_EQ(kinds<&g03cac>(), words(17) + "d" + "r");
  EXPECT_EQ(kinds<&g03ccc>(), words(12) + "r");
  EXPECT_EQ(kinds<&g03dac>(), words(17) + "r");
  EXPECT_EQ(kinds<&g03dbc>(), words(14) + "r");
  EXPECT_EQ(kinds<&g03dcc>(), words(21) + "r");
  EXPECT_EQ(kinds<&g03eac>(), words(10) + "r");
  EXPECT_EQ(kinds<&g03ecc>(), words(8) + "r");
  EXPECT_EQ(kinds<&g03efc>(), words(15) + "r");
  EXPECT_EQ(kinds<&g03ehc>(), "wwwdd" + words(2) + "r");
  EXPECT_EQ(kinds<&g03ejc>(), words(7) + "r");
  EXPECT_EQ(kinds<&g03fac>(), words(7) + "r");
  EXPECT_EQ(kinds<&g03fcc>(), words(9) + "r");
  EXPECT_EQ(kinds<&g03zac>(), words(10) + "r");
}

// Every export that swaps the handler, called with every word 0 and every
// double 0: its routine reports once, under its own name, to the script's
// handler, which the record holds again afterwards.
TEST(G03Exports, EverySwappingExportReportsThroughTheScriptHandler) {
  using qel::testing::kinds;
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"g03aac", kinds<&g03aac>()}, {"g03acc", kinds<&g03acc>()}, {"g03adc", kinds<&g03adc>()},
      {"g03bac", kinds<&g03bac>()}, {"g03bcc", kinds<&g03bcc>()}, {"g03cac", kinds<&g03cac>()},
      {"g03ccc", kinds<&g03ccc>()}, {"g03dac", kinds<&g03dac>()}, {"g03dbc", kinds<&g03dbc>()},
      {"g03dcc", kinds<&g03dcc>()}, {"g03eac", kinds<&g03eac>()}, {"g03ecc", kinds<&g03ecc>()},
      {"g03efc", kinds<&g03efc>()}, {"g03ehc", kinds<&g03ehc>()}, {"g03ejc", kinds<&g03ejc>()},
      {"g03fac", kinds<&g03fac>()}, {"g03fcc", kinds<&g03fcc>()}, {"g03zac", kinds<&g03zac>()},
  };
  for (const auto &[routine, argument_kinds] : rows)
    qel::testing::expect_report_through_script(lib(), routine, argument_kinds);
}

TEST(G03Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g03", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g03fcc_zudl", "g03aac_zudl", "g03zac_zudl", "g03acc_zudl", "g03adc_zudl",
                                             "g03dac_zudl", "g03dbc_zudl", "g03dcc_zudl",
                                             // Rotations and factor scores; the absent routine.
                                             "g03bac_zudl", "g03bcc_zudl", "g03ccc_zudl", "g03zaf_f_zudl",
                                             // Maximum-likelihood factor analysis.
                                             "g03cac_zudl",
                                             // Distances, clustering, dendrograms.
                                             "g03eac_zudl", "g03ecc_zudl", "g03efc_zudl", "g03ehc_zudl",
                                             "g03ejc_zudl", "g03xzc_zudl",
                                             // Metric scaling.
                                             "g03fac_zudl"}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
