// The chapter's exports, called through the stand-in host as the
// interpreter calls them: every argument read in order and at its size,
// the script's error handler called once per call through the file's
// trampoline, and the chapter's export set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "nonparam/services.h"
#include "regression/internal_robust.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "robust_regression_reference.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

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

// The exports of the straight-line fits, residual diagnostics,
// cross-products and correlations, each reading its arguments in order and
// at their sizes (the doubles of g02btc, g02cbc and g02fac among them).
TEST(G02Exports, LinesDiagnosticsAndCorrelations) {
  QelErrorRecord rec{};
  double a = -1, b = -1, se_a = -1, se_b = -1, rsq = -1, rss = -1, df = -1;
  zu::ArgList cac;
  cac.i32(Qel_AboutMean).i32(4).ptr(kX).ptr(kY).ptr(nullptr).ptr(&a).ptr(&b).ptr(&se_a).ptr(&se_b).ptr(&rsq)
      .ptr(&rss).ptr(&df).ptr(&rec);
  lib().call<void>("g02cac_zudl", cac);
  EXPECT_EQ(cac.read(), 13);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(a, 1.0, 1e-14);
  EXPECT_NEAR(b, 0.8, 1e-14);
  EXPECT_NEAR(rss, 2.8, 1e-14);

  double yhat[4], mlo[4], mhi[4], plo[4], phi[4], h[4], res[4], rms = -1;
  zu::ArgList cbc;
  cbc.i32(Qel_AboutMean).i32(4).ptr(kX).ptr(kY).ptr(nullptr).f64(0.95).f64(0.9).ptr(yhat).ptr(mlo).ptr(mhi)
      .ptr(plo).ptr(phi).ptr(h).ptr(res).ptr(&rms).ptr(&rec);
  lib().call<void>("g02cbc_zudl", cbc);
  EXPECT_EQ(cbc.read(), 16);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(rms, 1.4, 1e-14);
  EXPECT_NEAR(res[2], -1.4, 1e-14);
  // 1/4 + (1 - 2.5)^2 / 5.
  EXPECT_NEAR(h[0], 0.7, 1e-14);
  // The levels in their places: Student t deviates on 2 degrees of freedom
  // (scipy t.ppf(0.975, 2) and t.ppf(0.95, 2)), within the deviate
  // routine's accuracy.
  EXPECT_NEAR(mhi[0] - yhat[0], 4.302652729911275 * std::sqrt(1.4 * 0.7), 3e-5 * 4.26);
  EXPECT_NEAR(phi[0] - yhat[0], 2.919985580355516 * std::sqrt(1.4 * 1.7), 3e-5 * 4.5);
  EXPECT_NEAR(mlo[0] + mhi[0], 2.0 * yhat[0], 1e-14);
  EXPECT_NEAR(plo[0] + phi[0], 2.0 * yhat[0], 1e-14);

  double stats[8] = {};
  const double hh[] = {0.7, 0.3};
  zu::ArgList fac;
  fac.i32(4).i32(2).i32(2).ptr(res).ptr(hh).f64(1.4).ptr(stats).ptr(&rec);
  lib().call<void>("g02fac_zudl", fac);
  EXPECT_EQ(fac.read(), 8);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(stats[0], 0.2 / std::sqrt(1.4 * 0.3), 1e-14);

  double d = -1, pdl = -1, pdu = -1;
  const double alt[] = {1, -1, 1, -1};
  zu::ArgList fcc;
  fcc.i32(4).i32(1).ptr(alt).ptr(&d).ptr(&pdl).ptr(&pdu).ptr(&rec);
  lib().call<void>("g02fcc_zudl", fcc);
  EXPECT_EQ(fcc.read(), 7);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(d, 3.0);

  // Cross-products of (x, y) by rows, then by one observation at a time.
  const double xy[] = {1, 2, 2, 3, 3, 2, 4, 5};
  double sw = -1, mean[2], c[3];
  zu::ArgList buc;
  buc.i32(Qel_RowMajor).i32(Qel_AboutMean).i32(4).i32(2).ptr(xy).i32(2).ptr(nullptr).ptr(&sw).ptr(mean).ptr(c)
      .ptr(&rec);
  lib().call<void>("g02buc_zudl", buc);
  EXPECT_EQ(buc.read(), 11);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(sw, 4.0);
  EXPECT_NEAR(c[0], 5.0, 1e-14);
  EXPECT_NEAR(c[1], 4.0, 1e-14);
  EXPECT_NEAR(c[2], 6.0, 1e-14);

  double sw1 = 0, mean1[2] = {}, c1[3] = {};
  for (int i = 0; i < 4; ++i) {
    zu::ArgList btc;
    btc.i32(Qel_AboutMean).i32(2).f64(1.0).ptr(xy + 2 * i).i32(1).ptr(&sw1).ptr(mean1).ptr(c1).ptr(&rec);
    lib().call<void>("g02btc_zudl", btc);
    EXPECT_EQ(btc.read(), 9);
  }
  EXPECT_EQ(sw1, 4.0);
  EXPECT_NEAR(c1[1], 4.0, 1e-14);

  zu::ArgList bwc;
  bwc.i32(2).ptr(c).ptr(&rec);
  lib().call<void>("g02bwc_zudl", bwc);
  EXPECT_EQ(bwc.read(), 3);
  EXPECT_NEAR(c[1], 4.0 / std::sqrt(30.0), 1e-15);

  double swx = -1, wmean[2], sd[2], r[4], v[4];
  zu::ArgList bxc;
  bxc.i32(4).i32(2).ptr(xy).i32(2).ptr(nullptr).ptr(nullptr).ptr(&swx).ptr(wmean).ptr(sd).ptr(r).i32(2).ptr(v)
      .i32(2).ptr(&rec);
  lib().call<void>("g02bxc_zudl", bxc);
  EXPECT_EQ(bxc.read(), 14);
  EXPECT_NEAR(r[1], 4.0 / std::sqrt(30.0), 1e-15);
  EXPECT_NEAR(v[3], 2.0, 1e-15);

  const double corr3[] = {1.0, 0.6, 0.3, 0.6, 1.0, -0.4, 0.3, -0.4, 1.0};
  const int isz[] = {-1, -1, 1};
  double p[4] = {};
  zu::ArgList byc;
  byc.i32(3).i32(2).i32(1).ptr(isz).ptr(corr3).i32(3).ptr(p).i32(2).ptr(&rec);
  lib().call<void>("g02byc_zudl", byc);
  EXPECT_EQ(byc.read(), 9);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(p[1], 0.72 / std::sqrt(0.91 * 0.84), 1e-15);

  double rc[4] = {};
  zu::ArgList brc;
  brc.i32(4).i32(2).ptr(xy).i32(2).ptr(nullptr).ptr(nullptr).ptr(rc).i32(2).ptr(&rec);
  lib().call<void>("g02brc_zudl", brc);
  EXPECT_EQ(brc.read(), 9);
  EXPECT_EQ(rec.code, 0);
  // y ranks 0.5, 2, 0.5, 3 against 0..3: S = 4 - 1, P = 6 and 5.
  EXPECT_NEAR(rc[2], 3.0 / std::sqrt(30.0), 1e-15);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// A failure reaches the script's handler once, under the routine's name.
TEST(G02Exports, FailureReportsToTheScript) {
  const double same[] = {5, 5, 5, 5};
  double a = -1, b = -1, se_a = -1, se_b = -1, rsq = -1, rss = -1, df = -1;
  qel::testing::report_through_script<QelErrorRecord>(QE_X_OR_Y_IDEN, "g02cac", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(Qel_AboutMean).i32(4).ptr(kX).ptr(same).ptr(nullptr).ptr(&a).ptr(&b).ptr(&se_a).ptr(&se_b).ptr(&rsq)
        .ptr(&rss).ptr(&df).ptr(r);
    lib().call<void>("g02cac_zudl", args);
  });
  EXPECT_EQ(b, -1.0);
}

// Model selection through the exports: every subset of two free variables
// beside a forced one, their statistics, and a forward selection step;
// the names come back as the script's own pointers.
TEST(G02Exports, ModelSelection) {
  // y = 1 + x0 + 2 x2 + (0.1, -0.1, 0, 0.1, -0.1, 0.2).
  const double x[] = {1, 0, 2, 2, 1, 1, 3, 3, 0, 4, 1, 2, 5, 2, 1, 2, 2, 2};
  const double y[] = {6.1, 4.9, 4.0, 9.1, 7.9, 7.2};
  const int sx[] = {1, 2, 1};
  const char *names[] = {"a", "b", "c"};
  int nmod = -1, nterms[4] = {}, mrank[4] = {};
  const char *model[8] = {};
  double rss[4] = {};
  qel::testing::report_through_script<QelErrorRecord>(0, "g02eac", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(Qel_RowMajor).i32(Qel_MeanInclude).i32(6).i32(3).ptr(x).i32(3).ptr(names).ptr(sx).ptr(y).ptr(nullptr)
        .ptr(&nmod).ptr(model).ptr(rss).ptr(nterms).ptr(mrank).ptr(r);
    lib().call<void>("g02eac_zudl", args);
    EXPECT_EQ(args.read(), 16);
    EXPECT_EQ(args.ended(), 1);
  });
  ASSERT_EQ(nmod, 4);
  EXPECT_EQ(nterms[0], 1);
  EXPECT_EQ(nterms[3], 3);
  // {b}; {b, a} and {b, c} (rss 7.9707 and 7.9114 by numpy's lstsq);
  // {b, a, c} with rss 0.012.
  const char *const want[] = {names[1], names[1], names[0], names[1], names[2], names[1], names[0], names[2]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(model[i], want[i]) << i;
  EXPECT_NEAR(rss[1], 7.970704225352113, 1e-13);
  EXPECT_NEAR(rss[3], 0.012, 1e-13);
  EXPECT_EQ(mrank[3], 1);

  double rsq[4] = {}, cp[4] = {};
  QelErrorRecord rec{};
  zu::ArgList ecc;
  ecc.i32(Qel_MeanInclude).i32(6).f64(0.5).f64(18.173333333333332).i32(1).ptr(nterms).ptr(rss).ptr(rsq).ptr(cp).ptr(&rec);
  lib().call<void>("g02ecc_zudl", ecc);
  EXPECT_EQ(ecc.read(), 10);
  EXPECT_EQ(rec.code, 0) << rec.message;
  // The model {b}: rss 16.94424242424242 of tss 18.173333333333332
  // (numpy); Cp = rss / 0.5 - (6 - 4).
  EXPECT_NEAR(rsq[0], 1.0 - 16.94424242424242 / 18.173333333333332, 1e-14);
  EXPECT_NEAR(cp[0], 31.88848484848484, 1e-12);

  int istep = 0, addvar = -1, nterm = -1, idf = -1, ifr = -1;
  const char *newvar = nullptr;
  const char *in_model[3] = {}, *free_vars[3] = {};
  double chrss = -1, f = -1, rss1 = -1, exss[3] = {}, q[6 * 5] = {}, p[4] = {};
  zu::ArgList eec;
  eec.i32(Qel_RowMajor).ptr(&istep).i32(Qel_MeanInclude).i32(6).i32(3).ptr(x).i32(3).ptr(names).ptr(sx).i32(3).ptr(y)
      .ptr(nullptr).f64(0.0).ptr(&addvar).ptr(&newvar).ptr(&chrss).ptr(&f).ptr(in_model).ptr(&nterm).ptr(&rss1)
      .ptr(&idf).ptr(&ifr).ptr(free_vars).ptr(exss).ptr(q).i32(5).ptr(p).ptr(&rec);
  lib().call<void>("g02eec_zudl", eec);
  EXPECT_EQ(eec.read(), 28);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(istep, 1);
  EXPECT_EQ(addvar, 1);
  // c reduces the rss of {b} (16.944) most.
  EXPECT_EQ(newvar, names[2]);
  EXPECT_NEAR(rss1, 7.911428571428572, 1e-13);
  EXPECT_EQ(in_model[0], names[1]);
  EXPECT_EQ(in_model[1], names[2]);
  EXPECT_EQ(free_vars[0], names[0]);
  EXPECT_EQ(nterm, 2);
  EXPECT_EQ(ifr, 1);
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

// Robust covariance: with eps = 0 the means and the covariance with
// divisor n of (x, y) by rows (worked by hand: cross-products 5, 4, 6).
TEST(G02Exports, RobustCovarianceThroughTheHost) {
  const double xy[] = {1, 2, 2, 3, 3, 2, 4, 5};
  double cov[3] = {}, theta[2] = {};
  int nit = -1;
  qel::testing::report_through_script<QelErrorRecord>(0, "g02hkc", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(4).i32(2).ptr(xy).i32(2).f64(0.0).ptr(cov).ptr(theta).i32(10).i32(0).ptr(nullptr).f64(1e-4).ptr(&nit)
        .ptr(r);
    lib().call<void>("g02hkc_zudl", args);
    EXPECT_EQ(args.read(), 13);
    EXPECT_EQ(args.ended(), 1);
  });
  EXPECT_EQ(theta[0], 2.5);
  EXPECT_EQ(theta[1], 3.0);
  EXPECT_NEAR(cov[0], 1.25, 1e-15);
  EXPECT_NEAR(cov[1], 1.0, 1e-15);
  EXPECT_NEAR(cov[2], 1.5, 1e-15);
  EXPECT_EQ(nit, -1);
}

// g02hlc_zudl and g02hmc_zudl with script weight functions u = w = 1
// (and zero derivatives), which see the comm pointer handed in: the
// location stays at the means of (x, y) by rows and the covariance is the
// one with divisor n (cross-products 5, 4, 6 over 4).
TEST(G02Exports, RobustCovarianceWithScriptWeights) {
  const double xy[] = {1, 2, 2, 3, 3, 2, 4, 5};
  int marker = 0;
  void *ucv = zu::register_function("v:dppppp", [&](const std::vector<zu::Value> &v, zu::Value &) {
    EXPECT_EQ(v[5].p, &marker);
    *static_cast<double *>(v[1].p) = 1.0;
    *static_cast<double *>(v[2].p) = 0.0;
    *static_cast<double *>(v[3].p) = 1.0;
    *static_cast<double *>(v[4].p) = 0.0;
  });
  void *pair = zu::register_function("v:dppp", [&](const std::vector<zu::Value> &v, zu::Value &) {
    EXPECT_EQ(v[3].p, &marker);
    *static_cast<double *>(v[1].p) = 1.0;
    *static_cast<double *>(v[2].p) = 1.0;
  });
  for (const char *name : {"g02hlc_zudl", "g02hmc_zudl"}) {
    double cov[3] = {}, a[3] = {1, 0, 1}, wt[4] = {}, theta[2] = {2.5, 3.0};
    int nit = -1;
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(Qel_RowMajor).ptr(name[4] == 'l' ? ucv : pair).i32(1).i32(4).i32(2).ptr(xy).i32(2).ptr(cov).ptr(a)
        .ptr(wt).ptr(theta).f64(0.9).f64(0.9).i32(100).i32(0).ptr(nullptr).f64(1e-12).ptr(&nit).ptr(&marker)
        .ptr(&rec);
    lib().call<void>(name, args);
    EXPECT_EQ(args.read(), 20) << name;
    EXPECT_EQ(args.ended(), 1);
    EXPECT_EQ(rec.code, 0) << rec.message;
    EXPECT_NEAR(theta[0], 2.5, 1e-14) << name;
    EXPECT_NEAR(theta[1], 3.0, 1e-14) << name;
    EXPECT_NEAR(cov[0], 1.25, 1e-10) << name;
    EXPECT_NEAR(cov[1], 1.0, 1e-10) << name;
    EXPECT_NEAR(cov[2], 1.5, 1e-10) << name;
    EXPECT_EQ(wt[3], 1.0);
  }
  EXPECT_GT(zu::calls_of(ucv), 0);
  EXPECT_GT(zu::calls_of(pair), 0);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
  zu::unregister_function(ucv);
  zu::unregister_function(pair);
}

// g02hbc_zudl with a script weight function equal to the built-in
// Schweppe weight of the leverage iteration: all 17 arguments read, the
// comm pointer handed to the script, and the same A, norms and iteration
// count as the built-in iteration.
TEST(G02Exports, LeverageWeightsWithAScriptFunction) {
  namespace ref = qel::reference::robust_regression;
  constexpr int kN = ref::kN, kM = ref::kM, kL = kM * (kM + 1) / 2;
  double c = 3.0;
  void *ucv = zu::register_function("d:dp", [&](const std::vector<zu::Value> &v, zu::Value &r) {
    EXPECT_EQ(v[1].p, &c);
    r.d = qel::qel_robust_reg_weight_fn(v[0].d, 2, *static_cast<double *>(v[1].p));
  });
  double builtin[kL] = {0.5, 0, 0.5, 0, 0, 0.5}, update[kL];
  double builtin_z[kN];
  int builtin_nit = 0;
  ASSERT_EQ(qel::qel_robust_reg_weight_matrix(ref::kX, builtin, c, kN, kM, kL, kM, 500, 0, nullptr, 1e-10,
                                              &builtin_nit, builtin_z, update, 2),
            qel::LeverageEnd::kConverged);
  double a[kL] = {0.5, 0, 0.5, 0, 0, 0.5}, z[kN] = {};
  int nit = -1;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_RowMajor).ptr(ucv).i32(kN).i32(kM).ptr(ref::kX).i32(kM).ptr(a).ptr(z).f64(0.9).f64(0.9).f64(1e-10)
      .i32(500).i32(0).ptr(nullptr).ptr(&nit).ptr(&c).ptr(&rec);
  lib().call<void>("g02hbc_zudl", args);
  EXPECT_EQ(args.read(), 17);
  EXPECT_EQ(args.ended(), 1);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(nit, builtin_nit);
  for (int k = 0; k < kL; ++k) EXPECT_EQ(a[k], builtin[k]) << k;
  for (int i = 0; i < kN; ++i) EXPECT_EQ(z[i], builtin_z[i]) << i;
  EXPECT_GT(zu::calls_of(ucv), 0);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
  zu::unregister_function(ucv);
}

// g02hdc_zudl and g02hfc_zudl with Huber's psi, chi and psi' as script
// functions: all 25 and 17 arguments read, each script function reached
// only through its own trampoline (a chi that must not be called with the
// median scale; psi and psi' told apart by their results), and the fits
// and covariance of MASS::rlm.
TEST(G02Exports, RobustRegressionWithScriptFunctions) {
  namespace ref = qel::reference::robust_regression;
  constexpr int kN = ref::kN, kM = ref::kM;
  double c = ref::kHuberConstant;
  bool chi_allowed = true;
  void *chi = zu::register_function("d:dp", [&](const std::vector<zu::Value> &v, zu::Value &r) {
    EXPECT_TRUE(chi_allowed);
    EXPECT_EQ(v[1].p, &c);
    r.d = qel::qel_robust_chi(v[0].d, 1, c);
  });
  void *psi = zu::register_function("d:dp", [&](const std::vector<zu::Value> &v, zu::Value &r) {
    EXPECT_EQ(v[1].p, &c);
    r.d = qel::qel_robust_psi(v[0].d, 1, c, 0, 0, 0);
  });
  void *psp = zu::register_function("d:dp", [&](const std::vector<zu::Value> &v, zu::Value &r) {
    EXPECT_EQ(v[1].p, &c);
    r.d = qel::qel_robust_psi_deriv(v[0].d, 1, c, 0, 0, 0);
  });
  for (const auto &k : qel::testing::huber_rlm_fits()) {
    SCOPED_TRACE(k.fit->name);
    chi_allowed = k.sigma_est == Qel_SigmaChi;
    double theta[kM] = {}, sigma = 1.0, rs[kN] = {};
    int rank = -1, nit = -1;
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(Qel_RowMajor).ptr(chi).ptr(psi).f64(1.0).f64(k.beta).i32(Qel_HuberReg).i32(k.sigma_est).i32(kN)
        .i32(kM).ptr(ref::kX).i32(kM).ptr(ref::kY).ptr(ref::kY).ptr(theta).ptr(&rank).ptr(&sigma).ptr(rs)
        .f64(1e-12).f64(5e-6).i32(200).i32(0).ptr(nullptr).ptr(&nit).ptr(&c).ptr(&rec);
    lib().call<void>("g02hdc_zudl", args);
    EXPECT_EQ(args.read(), 25);
    EXPECT_EQ(args.ended(), 1);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(rank, kM);
    // The iteration stops at a relative change of 1e-12 and converges
    // linearly: within a few of those of the fixed point.
    double scale = 0.0;
    for (int j = 0; j < kM; ++j) scale = std::max(scale, std::fabs(k.fit->theta[j]));
    for (int j = 0; j < kM; ++j) EXPECT_NEAR(theta[j], k.fit->theta[j], 1e-11 * scale) << j;
    EXPECT_NEAR(sigma, k.fit->sigma, 1e-11 * k.fit->sigma);

    double cov[kM * kM] = {}, comm_arr[kM * (kN + kM + 1) + 2 * kN] = {};
    const double wgt[kN] = {};
    QelErrorRecord cov_rec{};
    zu::ArgList cargs;
    cargs.i32(Qel_RowMajor).ptr(psi).ptr(psp).i32(Qel_HuberReg).i32(Qel_CovMatObs).f64(sigma).i32(kN).i32(kM)
        .ptr(ref::kX).i32(kM).ptr(rs).ptr(wgt).ptr(cov).i32(kM).ptr(comm_arr).ptr(&c).ptr(&cov_rec);
    lib().call<void>("g02hfc_zudl", cargs);
    EXPECT_EQ(cargs.read(), 17);
    EXPECT_EQ(cargs.ended(), 1);
    ASSERT_EQ(cov_rec.code, 0) << cov_rec.message;
    double cov_scale = 0.0;
    for (int e = 0; e < kM * kM; ++e) cov_scale = std::max(cov_scale, std::fabs(k.fit->cov[e]));
    for (int e = 0; e < kM * kM; ++e) EXPECT_NEAR(cov[e], k.fit->cov[e], 1e-11 * cov_scale) << e;
  }
  EXPECT_GT(zu::calls_of(chi), 0);
  EXPECT_GT(zu::calls_of(psp), 0);

  // A null script function reaches the routine as null and is refused.
  double theta[kM] = {}, sigma = 1.0, rs[kN] = {};
  int rank = -1, nit = -1;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_RowMajor).ptr(chi).ptr(nullptr).f64(1.0).f64(0.5).i32(Qel_HuberReg).i32(Qel_SigmaRes).i32(kN)
      .i32(kM).ptr(ref::kX).i32(kM).ptr(ref::kY).ptr(ref::kY).ptr(theta).ptr(&rank).ptr(&sigma).ptr(rs).f64(1e-12)
      .f64(5e-6).i32(200).i32(0).ptr(nullptr).ptr(&nit).ptr(&c).ptr(&rec);
  lib().call<void>("g02hdc_zudl", args);
  EXPECT_EQ(args.read(), 25);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::string(rec.message).find("psi"), std::string::npos) << rec.message;
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
  zu::unregister_function(chi);
  zu::unregister_function(psi);
  zu::unregister_function(psp);
}

TEST(G02Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g02", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g02dac_zudl", "g02dcc_zudl", "g02ddc_zudl", "g02dec_zudl",
                                             "g02dfc_zudl", "g02dgc_zudl",
                                             "g02brc_zudl", "g02btc_zudl", "g02buc_zudl", "g02bwc_zudl",
                                             "g02bxc_zudl", "g02byc_zudl", "g02cac_zudl", "g02cbc_zudl",
                                             "g02fac_zudl", "g02fcc_zudl",
                                             // Model selection.
                                             "g02eac_zudl", "g02ecc_zudl", "g02eec_zudl",
                                             // Generalised linear models and constrained estimates.
                                             "g02gac_zudl", "g02gbc_zudl", "g02gcc_zudl", "g02gdc_zudl",
                                             "g02dkc_zudl", "g02gkc_zudl", "g02dnc_zudl", "g02gnc_zudl",
                                             // Robust regression and robust covariance.
                                             "g02hac_zudl", "g02hbc_zudl", "g02hdc_zudl", "g02hfc_zudl", "g02hkc_zudl",
                                             "g02hlc_zudl", "g02hmc_zudl"}));
}

// The generalised-linear-model exports and those of the constrained
// estimates and estimable functions, each reading its arguments in order
// and at their sizes: the results equal those of the routines called
// directly on the same data.
struct GlmOut {
  double scale = 0, dev = -1, df = -1, b[3] = {}, se[3] = {}, cov[6] = {}, v[6 * 9] = {};
  int rank = -1;
};

TEST(G02Exports, GeneralisedLinearModels) {
  const double x[] = {1, 2, 3, 4, 5, 6};
  const double y[] = {1, 3, 2, 6, 8, 9};
  const double t[] = {10, 10, 10, 10, 10, 10};
  const double w[] = {1, 2, 1, 1, 0.5, 1};
  const int sx[] = {1};
  QelErrorRecord rec{};
  struct Family {
    const char *name;
    int reads;
  };
  for (const Family f : {Family{"g02gac_zudl", 27}, Family{"g02gbc_zudl", 26}, Family{"g02gcc_zudl", 26},
                         Family{"g02gdc_zudl", 27}}) {
    SCOPED_TRACE(f.name);
    const std::string name = f.name;
    GlmOut host, direct;
    zu::ArgList args;
    const int link = name == "g02gbc_zudl" ? Qel_Logistic : Qel_Log;
    args.i32(link).i32(Qel_MeanInclude).i32(6).ptr(x).i32(1).i32(1).ptr(sx).i32(2).ptr(y);
    if (name == "g02gbc_zudl") args.ptr(t);
    args.ptr(w).ptr(nullptr);
    if (name == "g02gac_zudl" || name == "g02gdc_zudl") args.ptr(&host.scale);
    if (name != "g02gbc_zudl") args.f64(1.0);
    args.ptr(&host.dev).ptr(&host.df).ptr(host.b).ptr(&host.rank).ptr(host.se).ptr(host.cov).ptr(host.v).i32(8)
        .f64(1e-10).i32(0).i32(0).ptr(nullptr).f64(0.0).ptr(&rec);
    lib().call<void>(f.name, args);
    EXPECT_EQ(args.read(), f.reads);
    EXPECT_EQ(args.ended(), 1);
    EXPECT_EQ(rec.code, 0) << rec.message;
    if (name == "g02gac_zudl")
      g02gac(link, Qel_MeanInclude, 6, x, 1, 1, sx, 2, y, w, nullptr, &direct.scale, 1.0, &direct.dev, &direct.df,
             direct.b, &direct.rank, direct.se, direct.cov, direct.v, 8, 1e-10, 0, 0, nullptr, 0.0, &rec);
    else if (name == "g02gbc_zudl")
      g02gbc(link, Qel_MeanInclude, 6, x, 1, 1, sx, 2, y, t, w, nullptr, &direct.dev, &direct.df, direct.b,
             &direct.rank, direct.se, direct.cov, direct.v, 8, 1e-10, 0, 0, nullptr, 0.0, &rec);
    else if (name == "g02gcc_zudl")
      g02gcc(link, Qel_MeanInclude, 6, x, 1, 1, sx, 2, y, w, nullptr, 1.0, &direct.dev, &direct.df, direct.b,
             &direct.rank, direct.se, direct.cov, direct.v, 8, 1e-10, 0, 0, nullptr, 0.0, &rec);
    else
      g02gdc(link, Qel_MeanInclude, 6, x, 1, 1, sx, 2, y, w, nullptr, &direct.scale, 1.0, &direct.dev, &direct.df,
             direct.b, &direct.rank, direct.se, direct.cov, direct.v, 8, 1e-10, 0, 0, nullptr, 0.0, &rec);
    EXPECT_EQ(host.dev, direct.dev);
    EXPECT_EQ(host.df, 4.0);
    EXPECT_EQ(host.rank, 2);
    EXPECT_EQ(host.b[0], direct.b[0]);
    EXPECT_EQ(host.b[1], direct.b[1]);
    EXPECT_EQ(host.se[1], direct.se[1]);
    EXPECT_EQ(host.scale, direct.scale);
    EXPECT_EQ(host.v[5 * 8 + 5], direct.v[5 * 8 + 5]);
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// A one-way classification (a constant and two level indicators, rank 2
// of 3) fitted by g02dac and by g02gac; its constrained estimates under
// a1 + a2 = 0 and the estimable contrast a1 - a2, through the exports.
// Levels 1, 1, 2, 2 with responses 1, 3, 4, 8: level means 2 and 6, so
// the constrained estimates are 4, -2, 2 and the contrast is -4.
TEST(G02Exports, ConstrainedEstimatesAndEstimableFunctions) {
  const double x[] = {1, 0, 1, 0, 0, 1, 0, 1};
  const double y[] = {1, 3, 4, 8};
  const int sx[] = {1, 1};
  const double c[] = {0, 1, 1};
  const double contrast[] = {0, 1, -1};
  QelErrorRecord rec{};
  double rss = -1, df = -1, b[3] = {}, se[3] = {}, cov[6] = {}, res[4] = {}, h[4] = {}, q[16] = {}, p[15] = {},
         work[20] = {};
  int svd = -1, rank = -1;
  g02dac(Qel_MeanInclude, 4, x, 2, 2, sx, 3, y, nullptr, &rss, &df, b, se, cov, res, h, q, 4, &svd, &rank, p, 1e-6,
         work, &rec);
  ASSERT_EQ(rec.code, 0);
  ASSERT_EQ(rank, 2);
  // rss = 2 + 8 = 10 over 2 degrees of freedom.
  double bc[3] = {b[0], b[1], b[2]}, sec[3] = {}, covc[6] = {};
  zu::ArgList dkc;
  dkc.i32(3).i32(1).ptr(p).ptr(c).i32(1).ptr(bc).f64(rss).f64(df).ptr(sec).ptr(covc).ptr(&rec);
  lib().call<void>("g02dkc_zudl", dkc);
  EXPECT_EQ(dkc.read(), 11);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(bc[0], 4.0, 1e-13);
  EXPECT_NEAR(bc[1], -2.0, 1e-13);
  EXPECT_NEAR(bc[2], 2.0, 1e-13);
  // var(constant) = s2 / 4 with s2 = 5.
  EXPECT_NEAR(sec[0], std::sqrt(1.25), 1e-13);

  int est = -1;
  double stat = 0, sestat = 0, tstat = 0;
  zu::ArgList dnc;
  dnc.i32(3).i32(2).ptr(b).ptr(cov).ptr(p).ptr(contrast).ptr(&est).ptr(&stat).ptr(&sestat).ptr(&tstat).f64(0.0)
      .ptr(&rec);
  lib().call<void>("g02dnc_zudl", dnc);
  EXPECT_EQ(dnc.read(), 12);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(est, 1);
  EXPECT_NEAR(stat, -4.0, 1e-13);
  // var = s2 (1/2 + 1/2) = 5.
  EXPECT_NEAR(sestat, std::sqrt(5.0), 1e-13);

  double scale = 0, dev = -1, gdf = -1, gb[3] = {}, gse[3] = {}, gcov[6] = {}, v[4 * 9] = {};
  int grank = -1;
  g02gac(Qel_Iden, Qel_MeanInclude, 4, x, 2, 2, sx, 3, y, nullptr, nullptr, &scale, 1.0, &dev, &gdf, gb, &grank, gse,
         gcov, v, 9, 1e-10, 0, 0, nullptr, 1e-10, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_EQ(grank, 2);
  zu::ArgList gkc;
  double gbc[3] = {gb[0], gb[1], gb[2]}, gsec[3] = {}, gcovc[6] = {};
  gkc.i32(3).i32(1).ptr(v).i32(9).ptr(c).i32(1).ptr(gbc).f64(scale).ptr(gsec).ptr(gcovc).ptr(&rec);
  lib().call<void>("g02gkc_zudl", gkc);
  EXPECT_EQ(gkc.read(), 11);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(gbc[0], 4.0, 1e-12);
  EXPECT_NEAR(gbc[1], -2.0, 1e-12);
  EXPECT_NEAR(gsec[0], std::sqrt(1.25), 1e-12);
  zu::ArgList gnc;
  gnc.i32(3).i32(2).ptr(gb).ptr(gcov).ptr(v).i32(9).ptr(contrast).ptr(&est).ptr(&stat).ptr(&sestat).ptr(&tstat)
      .f64(0.0).ptr(&rec);
  lib().call<void>("g02gnc_zudl", gnc);
  EXPECT_EQ(gnc.read(), 13);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(stat, -4.0, 1e-12);
  EXPECT_NEAR(sestat, std::sqrt(5.0), 1e-12);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
