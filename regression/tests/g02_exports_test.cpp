// The chapter's exports, called through the stand-in host as the
// interpreter calls them: every argument read in order and at its size,
// the script's error handler called once per call through the file's
// trampoline, and the chapter's export set.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/script_handler.h"
#include "regression/qel_g02.h"
#include "testing.h"

namespace {

zu::Library &lib() { return qel::testing::library(); }

// y = 1 + 0.8 x, residuals 0.2, 0.4, -1.4, 0.8 (worked by hand).
const double kX[] = {1, 2, 3, 4};
const double kY[] = {2, 3, 2, 5};
const int kSx[] = {1};

struct Fitted {
  double rss = -1, df = -1, b[2] = {}, se[2] = {}, cov[3] = {}, res[4] = {}, h[4] = {}, q[12] = {}, p[8] = {},
         work[10] = {};
  int svd = -1, rank = -1;
};

void dac_args(zu::ArgList &args, Fitted &f, QelErrorRecord *rec) {
  args.i32(Qel_MeanInclude).i32(4).ptr(kX).i32(1).i32(1).ptr(kSx).i32(2).ptr(kY).ptr(nullptr).ptr(&f.rss)
      .ptr(&f.df).ptr(f.b).ptr(f.se).ptr(f.cov).ptr(f.res).ptr(f.h).ptr(f.q).i32(3).ptr(&f.svd).ptr(&f.rank)
      .ptr(f.p).f64(1e-6).ptr(f.work).ptr(rec);
}

// A successful fit reports once, code 0 under "g02dac", through the
// script's handler, which the record holds again afterwards.
TEST(G02Exports, RegressionReportsSuccessToTheScript) {
  Fitted f;
  qel::testing::report_through_script<QelErrorRecord>(0, "g02dac", [&](QelErrorRecord *r) {
    zu::ArgList args;
    dac_args(args, f, r);
    lib().call<void>("g02dac_zudl", args);
    EXPECT_EQ(args.read(), 24);
    EXPECT_EQ(args.ended(), 1);
  });
  EXPECT_NEAR(f.b[0], 1.0, 1e-14);
  EXPECT_NEAR(f.b[1], 0.8, 1e-14);
  EXPECT_NEAR(f.rss, 2.8, 1e-14);
  EXPECT_EQ(f.df, 2.0);
  EXPECT_NEAR(f.res[2], -1.4, 1e-14);
  // A record with no handler: none afterwards either.
  QelErrorRecord rec{};
  zu::ArgList args;
  dac_args(args, f, &rec);
  lib().call<void>("g02dac_zudl", args);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.handler, nullptr);
}

// The update exports on the factorisation of the fit above: a fifth
// observation added and removed, estimates, a second variable added and
// removed, a new response.  Each reads its arguments in order.
TEST(G02Exports, Updates) {
  Fitted f;
  QelErrorRecord rec{};
  zu::ArgList fit;
  dac_args(fit, f, &rec);
  lib().call<void>("g02dac_zudl", fit);
  ASSERT_EQ(rec.code, 0);

  const double x5[] = {5.0};
  const double w5 = 2.0;
  double rss = f.rss;
  zu::ArgList add;
  add.i32(Qel_ObservAdd).i32(Qel_MeanInclude).i32(1).ptr(kSx).ptr(f.q).i32(3).i32(2).ptr(x5).i32(1).i32(1).i32(1)
      .f64(5.0).ptr(&w5).ptr(&rss).ptr(&rec);
  lib().call<void>("g02dcc_zudl", add);
  EXPECT_EQ(add.read(), 15);
  EXPECT_EQ(rec.code, 0);
  // The point (5, 5) with weight 2 lies 0 from the line: rss keeps 2.8.
  EXPECT_NEAR(rss, 2.8, 1e-13);

  double df = -1, b[2] = {}, se[2] = {}, cov[3] = {}, p[8] = {};
  int svd = -1, rank = -1;
  zu::ArgList ddc;
  ddc.i32(5).i32(2).ptr(f.q).i32(3).ptr(&rss).ptr(&df).ptr(b).ptr(se).ptr(cov).ptr(&svd).ptr(&rank).ptr(p).f64(1e-6)
      .ptr(&rec);
  lib().call<void>("g02ddc_zudl", ddc);
  EXPECT_EQ(ddc.read(), 14);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(b[0], 1.0, 1e-13);
  EXPECT_NEAR(b[1], 0.8, 1e-13);
  EXPECT_EQ(df, 3.0);

  // A variable x^2 appended to the four-observation fit, in a copy of q
  // with room for a third column (stride 4).
  Fitted g;
  zu::ArgList fit4;
  fit4.i32(Qel_MeanInclude).i32(4).ptr(kX).i32(1).i32(1).ptr(kSx).i32(2).ptr(kY).ptr(nullptr).ptr(&g.rss)
      .ptr(&g.df).ptr(g.b).ptr(g.se).ptr(g.cov).ptr(g.res).ptr(g.h).ptr(g.q).i32(3).ptr(&g.svd).ptr(&g.rank)
      .ptr(g.p).f64(1e-6).ptr(g.work).ptr(&rec);
  double q4[16] = {};
  lib().call<void>("g02dac_zudl", fit4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) q4[i * 4 + j] = g.q[i * 3 + j];
  const double x2[] = {1, 4, 9, 16};
  double rss3 = -1;
  zu::ArgList dec;
  dec.i32(4).i32(2).ptr(q4).i32(4).ptr(g.p).ptr(nullptr).ptr(x2).ptr(&rss3).f64(1e-10).ptr(&rec);
  lib().call<void>("g02dec_zudl", dec);
  EXPECT_EQ(dec.read(), 10);
  EXPECT_EQ(rec.code, 0);
  // The quadratic fit 3.5 - 1.7 x + 0.5 x^2 (numpy's lstsq) leaves rss 1.8.
  EXPECT_NEAR(rss3, 1.8, 1e-13);

  zu::ArgList dfc;
  dfc.i32(3).ptr(q4).i32(4).i32(3).ptr(&rss3).ptr(&rec);
  lib().call<void>("g02dfc_zudl", dfc);
  EXPECT_EQ(dfc.read(), 6);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(rss3, 2.8, 1e-13);

  // The same design, the response doubled: b doubles, rss grows fourfold.
  const double y2[] = {4, 6, 4, 10};
  double rss2 = g.rss, b2[2] = {}, se2[2] = {}, res2[4] = {};
  zu::ArgList dgc;
  dgc.i32(4).ptr(nullptr).ptr(&rss2).i32(2).i32(2).ptr(g.cov).ptr(g.q).i32(3).i32(0).ptr(g.p).ptr(y2).ptr(b2)
      .ptr(se2).ptr(res2).ptr(g.work).ptr(&rec);
  lib().call<void>("g02dgc_zudl", dgc);
  EXPECT_EQ(dgc.read(), 16);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(b2[0], 2.0, 1e-13);
  EXPECT_NEAR(b2[1], 1.6, 1e-13);
  EXPECT_NEAR(rss2, 11.2, 1e-12);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// The robust regression through the host: every one of its 25 arguments
// read in order, the same fit as the direct call, and no report on
// success, so a script's handler is not called; a failure reaches it once.
TEST(G02Exports, RobustRegression) {
  const double x[] = {1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8};
  const double y[] = {1.1, 1.9, 3.2, 3.9, 5.1, 5.8, 7.2, 20.0};
  const double hpsi[] = {1.5, 3.0, 4.5};
  struct Out {
    double theta[2] = {0, 0}, sigma = 1.0, c[4] = {}, rs[8] = {}, wgt[8] = {}, info[4] = {};
  };
  const auto args = [&](zu::ArgList &a, Out &o, int n, QelErrorRecord *rec) {
    a.i32(Qel_SchweppeReg).i32(Qel_HuberFun).i32(Qel_SigmaChi).i32(Qel_CovMatAve).i32(n).i32(2).ptr(x).i32(2).ptr(y)
        .f64(1.5).ptr(hpsi).f64(3.0).f64(1.5).ptr(o.theta).ptr(&o.sigma).ptr(o.c).i32(2).ptr(o.rs).ptr(o.wgt)
        .f64(1e-10).i32(100).i32(0).ptr(nullptr).ptr(o.info).ptr(rec);
  };
  Out direct;
  QelErrorRecord rec{};
  g02hac(Qel_SchweppeReg, Qel_HuberFun, Qel_SigmaChi, Qel_CovMatAve, 8, 2, x, 2, y, 1.5, hpsi, 3.0, 1.5,
         direct.theta, &direct.sigma, direct.c, 2, direct.rs, direct.wgt, 1e-10, 100, 0, nullptr, direct.info, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;

  Out hosted;
  {
    qel::testing::ScriptHandler handler;
    QelErrorRecord scripted{};
    scripted.handler = handler.as<QelErrorHandler>();
    zu::ArgList a;
    args(a, hosted, 8, &scripted);
    lib().call<void>("g02hac_zudl", a);
    EXPECT_EQ(a.read(), 25);
    EXPECT_EQ(a.ended(), 1);
    EXPECT_EQ(scripted.code, 0);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(scripted.handler, handler.as<QelErrorHandler>());
  }
  for (int j = 0; j < 2; ++j) EXPECT_EQ(hosted.theta[j], direct.theta[j]);
  EXPECT_EQ(hosted.sigma, direct.sigma);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(hosted.c[k], direct.c[k]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(hosted.info[k], direct.info[k]);

  Out refused;
  qel::testing::report_through_script<QelErrorRecord>(QE_2_INT_ARG_GE, "g02hac", [&](QelErrorRecord *r) {
    zu::ArgList a;
    args(a, refused, 2, r);
    lib().call<void>("g02hac_zudl", a);
    EXPECT_EQ(a.read(), 25);
  });
}

TEST(G02Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g02", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g02dac_zudl", "g02dcc_zudl", "g02ddc_zudl", "g02dec_zudl",
                                             "g02dfc_zudl", "g02dgc_zudl",
                                             "g02hac_zudl"}));
}

}  // namespace
