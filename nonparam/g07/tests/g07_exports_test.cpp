// The estimation chapter's exports, called through the stand-in host as the
// interpreter calls them: the arguments each reads, the script handler of
// the intercepting exports, the script chi and psi functions of
// g07dcc_zudl (null ones included, and calls nested inside them).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "nonparam/g07/internal.h"
#include "specfun/qel_specfun.h"
#include "testing.h"
#include "testing/script_handler.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

const std::vector<double> kX = {2.5, -1.25, 3.0, 0.5, 9.75, 1.0, 2.0, -6.5, 1.5, 2.25, 0.75};

TEST(G07Exports, MedianAndMad) {
  std::vector<double> y(kX.size());
  double xme = 0, xmd = 0, xsd = 0;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(static_cast<int>(kX.size())).ptr(kX.data()).ptr(y.data()).ptr(&xme).ptr(&xmd).ptr(&xsd).ptr(&rec);
  lib().call<void>("g07dac_zudl", args);
  EXPECT_EQ(args.read(), 7);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(xme, 1.5);
  EXPECT_EQ(xmd, 1.0);
  EXPECT_EQ(y.front(), -6.5);

  // A failure reaches the script's handler; the record holds it again after.
  const QelErrorRecord failed = qel::testing::report_through_script<QelErrorRecord>(
      QE_INT_ARG_LE, "g07dac", [&](QelErrorRecord *r) {
        zu::ArgList bad;
        bad.i32(1).ptr(kX.data()).ptr(y.data()).ptr(&xme).ptr(&xmd).ptr(&xsd).ptr(r);
        lib().call<void>("g07dac_zudl", bad);
      });
  EXPECT_STREQ(failed.message, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 1.");
}

// A null array from a script is refused by name, not read or written.
TEST(G07Exports, NullArrayFromAScript) {
  const int n = static_cast<int>(kX.size());
  std::vector<double> y(kX.size(), -3.0);
  double xme = -1, xmd = -1, xsd = -1;
  const QelErrorRecord no_x = qel::testing::report_through_script<QelErrorRecord>(
      QE_BAD_PARAM, "g07dac", [&](QelErrorRecord *r) {
        zu::ArgList args;
        args.i32(n).ptr(nullptr).ptr(y.data()).ptr(&xme).ptr(&xmd).ptr(&xsd).ptr(r);
        lib().call<void>("g07dac_zudl", args);
      });
  EXPECT_STREQ(no_x.message, "QE_BAD_PARAM:\n  On entry, parameter x had an illegal value.");
  EXPECT_EQ(y, std::vector<double>(kX.size(), -3.0));

  double tmean = -1, wmean = -1, tvar = -1, wvar = -1;
  int k = -1;
  const QelErrorRecord no_sx = qel::testing::report_through_script<QelErrorRecord>(
      QE_BAD_PARAM, "g07ddc", [&](QelErrorRecord *r) {
        zu::ArgList args;
        args.i32(n).ptr(kX.data()).f64(0.2).ptr(&tmean).ptr(&wmean).ptr(&tvar).ptr(&wvar).ptr(&k).ptr(nullptr).ptr(r);
        lib().call<void>("g07ddc_zudl", args);
      });
  EXPECT_STREQ(no_sx.message, "QE_BAD_PARAM:\n  On entry, parameter sx had an illegal value.");
  EXPECT_EQ(k, -1);
  EXPECT_EQ(xme + xmd + xsd + tmean + wmean + tvar + wvar, -7.0);
}

// Each intercepting export reads its arguments at the sizes of its routine
// and gives what the routine gives called directly; its success report
// reaches the script's handler.
TEST(G07Exports, LocationScaleTTestAndTrimmedMeans) {
  const int n = static_cast<int>(kX.size());
  double theta = 0, sigma = 0;
  int nit = 0;
  std::vector<double> rs(kX.size()), sorted(kX.size());
  qel::testing::report_through_script<QelErrorRecord>(0, "g07dbc", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(Qel_SigmaSimul).i32(n).ptr(kX.data()).i32(Qel_HuberFun);
    args.f64(1.5).f64(0.0).f64(0.0).f64(0.0).f64(1.5);
    args.ptr(&theta).ptr(&sigma).i32(100).f64(1e-9).ptr(rs.data()).ptr(&nit).ptr(sorted.data()).ptr(r);
    lib().call<void>("g07dbc_zudl", args);
    EXPECT_EQ(args.read(), 17);
  });
  double theta_direct = 0, sigma_direct = 0;
  int nit_direct = 0;
  g07dbc(Qel_SigmaSimul, n, kX.data(), Qel_HuberFun, 1.5, 0, 0, 0, 1.5, &theta_direct, &sigma_direct, 100, 1e-9,
         rs.data(), &nit_direct, sorted.data(), nullptr);
  EXPECT_EQ(theta, theta_direct);
  EXPECT_EQ(sigma, sigma_direct);
  EXPECT_EQ(nit, nit_direct);

  double t = 0, df = 0, prob = 0, dl = 0, du = 0;
  qel::testing::report_through_script<QelErrorRecord>(0, "g07cac", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(Qel_TwoTail).i32(Qel_PopVarEqual).i32(9).i32(9);
    args.f64(3.0).f64(1.75).f64(1.25).f64(1.25).f64(0.9);
    args.ptr(&t).ptr(&df).ptr(&prob).ptr(&dl).ptr(&du).ptr(r);
    lib().call<void>("g07cac_zudl", args);
    EXPECT_EQ(args.read(), 15);
  });
  EXPECT_EQ(df, 16.0);
  EXPECT_NEAR(t, 1.25 / (1.25 * std::sqrt(2.0 / 9.0)), 1e-15);
  EXPECT_LT(dl, 1.25);
  EXPECT_GT(du, 1.25);

  double tmean = 0, wmean = 0, tvar = 0, wvar = 0;
  int k = -1;
  qel::testing::report_through_script<QelErrorRecord>(0, "g07ddc", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(n).ptr(kX.data()).f64(0.2).ptr(&tmean).ptr(&wmean).ptr(&tvar).ptr(&wvar).ptr(&k).ptr(sorted.data()).ptr(r);
    lib().call<void>("g07ddc_zudl", args);
    EXPECT_EQ(args.read(), 10);
  });
  EXPECT_EQ(k, 2);
  EXPECT_EQ(tmean, (0.5 + 0.75 + 1.0 + 1.5 + 2.0 + 2.25 + 2.5) / 7);
}

// The script handler of one export calls another export of the file with a
// record of its own: each record holds its own handler afterwards.
TEST(G07Exports, NestedCallFromAScriptHandler) {
  qel::testing::ScriptHandler inner_handler;
  QelErrorRecord inner{};
  inner.handler = inner_handler.as<QelErrorHandler>();
  double out[4] = {};
  int k = 0;
  std::vector<double> sorted(kX.size());
  std::vector<int> outer_codes;
  void *outer_handler = zu::register_function("v:sis", [&](const std::vector<zu::Value> &v, zu::Value &) {
    outer_codes.push_back(v[1].i);
    zu::ArgList args;
    args.i32(1).ptr(kX.data()).f64(0.2).ptr(&out[0]).ptr(&out[1]).ptr(&out[2]).ptr(&out[3]).ptr(&k);
    args.ptr(sorted.data()).ptr(&inner);
    lib().call<void>("g07ddc_zudl", args);
  });
  QelErrorRecord outer{};
  outer.handler = reinterpret_cast<QelErrorHandler>(outer_handler);
  std::vector<double> y(kX.size());
  double xme = 0, xmd = 0, xsd = 0;
  zu::ArgList args;
  args.i32(static_cast<int>(kX.size())).ptr(kX.data()).ptr(y.data()).ptr(&xme).ptr(&xmd).ptr(&xsd).ptr(&outer);
  lib().call<void>("g07dac_zudl", args);
  EXPECT_EQ(outer_codes, std::vector<int>{0});
  EXPECT_EQ(outer.handler, reinterpret_cast<QelErrorHandler>(outer_handler));
  EXPECT_EQ(inner.handler, inner_handler.as<QelErrorHandler>());
  EXPECT_EQ(inner.code, QE_INT_ARG_LT);
  ASSERT_EQ(inner_handler.calls.size(), 1u);
  EXPECT_EQ(inner_handler.calls[0], std::make_pair(static_cast<int>(QE_INT_ARG_LT), std::string("g07ddc")));
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
  zu::unregister_function(outer_handler);
}

// ---------------------------------------------------------------------------
// g07dcc_zudl: script chi and psi functions

// Script functions (d:dp) evaluating Huber's functions, counting their calls
// and checking the comm pointer they are handed.
struct ScriptFunctions {
  int comm_marker = 0;
  void *chi = nullptr;
  void *psi = nullptr;
  explicit ScriptFunctions(double c = 1.5, double dchi = 1.5) {
    chi = zu::register_function("d:dp", [this, dchi](const std::vector<zu::Value> &a, zu::Value &r) {
      EXPECT_EQ(a[1].p, &comm_marker);
      r.d = qel::qel_robust_chi(a[0].d, 1, dchi);
    });
    psi = zu::register_function("d:dp", [this, c](const std::vector<zu::Value> &a, zu::Value &r) {
      EXPECT_EQ(a[1].p, &comm_marker);
      r.d = qel::qel_robust_psi(a[0].d, 1, c, 0, 0, 0);
    });
  }
  ~ScriptFunctions() {
    zu::unregister_function(chi);
    zu::unregister_function(psi);
  }
};

struct UserCall {
  double theta = 0, sigma = 0;
  int nit = 0;
  std::vector<double> rs = std::vector<double>(kX.size());
  QelErrorRecord rec{};
};

// g07dcc_zudl with the script functions chi and psi and the arguments in
// the routine's order: 5 words, a double, 3 words, a double, 4 words.
void call_user(UserCall &u, void *chi, void *psi, int isigma, double beta, void *comm, QelErrorRecord *rec) {
  zu::ArgList args;
  args.ptr(chi).ptr(psi).i32(isigma).i32(static_cast<int>(kX.size())).ptr(kX.data()).f64(beta);
  args.ptr(&u.theta).ptr(&u.sigma).i32(200).f64(1e-11).ptr(u.rs.data()).ptr(&u.nit).ptr(comm).ptr(rec);
  lib().call<void>("g07dcc_zudl", args);
  EXPECT_EQ(args.read(), 14);
  EXPECT_EQ(args.ended(), 1);
}

double huber_beta(double d) {
  const double phi = std::exp(-d * d / 2) / std::sqrt(2 * 3.141592653589793);
  return s15abc(d) - 0.5 - d * phi + d * d * s15abc(-d);
}

TEST(G07Exports, ScriptFunctionsReproduceTheBuiltInEstimate) {
  ScriptFunctions fns;
  UserCall u;
  call_user(u, fns.chi, fns.psi, 1, huber_beta(1.5), &fns.comm_marker, &u.rec);
  EXPECT_EQ(u.rec.code, 0) << u.rec.message;
  EXPECT_GT(zu::calls_of(fns.chi), 0);
  EXPECT_GT(zu::calls_of(fns.psi), 0);
  double theta = 0, sigma = 0;
  int nit = 0;
  std::vector<double> rs(kX.size()), sorted(kX.size());
  g07dbc(Qel_SigmaSimul, static_cast<int>(kX.size()), kX.data(), Qel_HuberFun, 1.5, 0, 0, 0, 1.5, &theta, &sigma, 200,
         1e-11, rs.data(), &nit, sorted.data(), nullptr);
  // g07dbc's beta may differ from this closed form in its last bits.
  EXPECT_NEAR(u.theta, theta, 1e-13);
  EXPECT_NEAR(u.sigma, sigma, 1e-13);
  EXPECT_EQ(zu::calls_of(fns.chi), u.nit * static_cast<int>(kX.size()));
  EXPECT_EQ(zu::calls_of(fns.psi), u.nit * static_cast<int>(kX.size()));
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// A script function whose result the host does not write (no result in its
// prototype): the trampoline returns its argument, so psi is the identity,
// and with chi = t^2/2 and beta 1/2 the estimates are g07dbc's least squares.
TEST(G07Exports, UnwrittenResultReturnsTheArgument) {
  void *chi = zu::register_function("d:dp", [](const std::vector<zu::Value> &a, zu::Value &r) {
    r.d = a[0].d * a[0].d / 2;
  });
  void *psi = zu::register_function("v:dp", [](const std::vector<zu::Value> &, zu::Value &) {});
  UserCall u;
  call_user(u, chi, psi, 1, 0.5, nullptr, &u.rec);
  EXPECT_EQ(u.rec.code, 0) << u.rec.message;
  double theta = 0, sigma = 0;
  int nit = 0;
  std::vector<double> rs(kX.size()), sorted(kX.size());
  g07dbc(Qel_SigmaSimul, static_cast<int>(kX.size()), kX.data(), Qel_Lsq, 0, 0, 0, 0, 0, &theta, &sigma, 200, 1e-11,
         rs.data(), &nit, sorted.data(), nullptr);
  EXPECT_EQ(u.theta, theta);
  EXPECT_EQ(u.sigma, sigma);
  EXPECT_EQ(u.nit, nit);
  zu::unregister_function(chi);
  zu::unregister_function(psi);
}

// A null script function reaches the routine as null (no trampoline), which
// refuses a function it would call.
TEST(G07Exports, NullScriptFunctionArrivesAsNull) {
  ScriptFunctions fns;
  UserCall no_psi;
  call_user(no_psi, fns.chi, nullptr, 1, 0.5, &fns.comm_marker, &no_psi.rec);
  EXPECT_EQ(no_psi.rec.code, QE_BAD_PARAM);
  EXPECT_STREQ(no_psi.rec.message, "QE_BAD_PARAM:\n  On entry, parameter psi had an illegal value.");
  UserCall no_chi;
  call_user(no_chi, nullptr, fns.psi, 1, 0.5, &fns.comm_marker, &no_chi.rec);
  EXPECT_STREQ(no_chi.rec.message, "QE_BAD_PARAM:\n  On entry, parameter chi had an illegal value.");
  EXPECT_EQ(zu::calls_of(fns.chi) + zu::calls_of(fns.psi), 0);
  // Holding sigma, chi is not needed.
  UserCall held;
  held.sigma = 2.0;
  call_user(held, nullptr, fns.psi, 0, 0.5, &fns.comm_marker, &held.rec);
  EXPECT_EQ(held.rec.code, 0) << held.rec.message;
  EXPECT_EQ(held.sigma, 2.0);
}

// The outer call's chi function calls g07dcc_zudl again, with other
// functions, at its first call; the outer call goes on with its own
// functions and ends as it does without the nested call.
TEST(G07Exports, NestedCallLeavesTheOuterFunctionsInPlace) {
  ScriptFunctions inner_fns(1.0, 1.0);
  UserCall inner;
  ScriptFunctions outer_fns;
  int outer_chi_calls = 0;
  void *outer_chi = zu::register_function("d:dp", [&](const std::vector<zu::Value> &a, zu::Value &r) {
    if (outer_chi_calls++ == 0)
      call_user(inner, inner_fns.chi, inner_fns.psi, 1, huber_beta(1.0), &inner_fns.comm_marker, &inner.rec);
    r.d = qel::qel_robust_chi(a[0].d, 1, 1.5);
  });
  UserCall nested;
  call_user(nested, outer_chi, outer_fns.psi, 1, huber_beta(1.5), &outer_fns.comm_marker, &nested.rec);
  UserCall plain;
  call_user(plain, outer_fns.chi, outer_fns.psi, 1, huber_beta(1.5), &outer_fns.comm_marker, &plain.rec);
  EXPECT_EQ(inner.rec.code, 0) << inner.rec.message;
  EXPECT_EQ(nested.rec.code, 0) << nested.rec.message;
  EXPECT_EQ(nested.theta, plain.theta);
  EXPECT_EQ(nested.sigma, plain.sigma);
  EXPECT_EQ(nested.nit, plain.nit);
  EXPECT_EQ(zu::calls_of(outer_chi), nested.nit * static_cast<int>(kX.size()));
  EXPECT_NE(inner.theta, plain.theta);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
  zu::unregister_function(outer_chi);
}

// g07dcc_zudl hands its record on unchanged: a handler that can be called
// directly (a library function) receives the report.
TEST(G07Exports, UserFunctionExportPassesTheRecordUnchanged) {
  ScriptFunctions fns;
  QelErrorRecord rec{};
  rec.handler = &qel::testing::log_report;
  qel::testing::report_log() = qel::testing::ReportLog{};
  UserCall u;
  zu::ArgList args;
  args.ptr(fns.chi).ptr(fns.psi).i32(3).i32(static_cast<int>(kX.size())).ptr(kX.data()).f64(0.5);
  args.ptr(&u.theta).ptr(&u.sigma).i32(200).f64(1e-11).ptr(u.rs.data()).ptr(&u.nit).ptr(&fns.comm_marker).ptr(&rec);
  lib().call<void>("g07dcc_zudl", args);
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_EQ(rec.handler, &qel::testing::log_report);
  EXPECT_EQ(qel::testing::report_log().calls, 1);
  EXPECT_EQ(qel::testing::report_log().code, QE_INT);
  EXPECT_EQ(qel::testing::report_log().routine, "g07dcc");
}

// ---------------------------------------------------------------------------
// Censored Normal estimates and rank confidence intervals

// Each reads its arguments at the sizes of its routine (the one double
// among words) and gives what the routine gives called directly; its
// reports reach the script's handler.
TEST(G07Exports, CensoredNormalEstimates) {
  const std::vector<double> x = {2.5, -1.25, 3.0, 0.5, 9.75, 1.0, 2.0, -6.5, 1.5, 2.25};
  const std::vector<double> xc = {0, 0, 4.0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<int> ic = {0, 0, 3, 0, 1, 0, 0, 2, 0, 0};
  const int n = static_cast<int>(x.size());
  double xmu = 0, xsig = 0, sexmu = 0, sexsig = 0, corr = 0, dev = 0;
  int nobs[4] = {-1, -1, -1, -1};
  int nit = -1;
  qel::testing::report_through_script<QelErrorRecord>(0, "g07bbc", [&](QelErrorRecord *r) {
    zu::ArgList args;
    args.i32(Qel_CE_EM).i32(n).ptr(x.data()).ptr(xc.data()).ptr(ic.data()).ptr(&xmu).ptr(&xsig).f64(1e-9);
    args.i32(50).ptr(&sexmu).ptr(&sexsig).ptr(&corr).ptr(&dev).ptr(nobs).ptr(&nit).ptr(r);
    lib().call<void>("g07bbc_zudl", args);
    EXPECT_EQ(args.read(), 16);
    EXPECT_EQ(args.ended(), 1);
  });
  double d_xmu = 0, d_xsig = 0, d_sexmu = 0, d_sexsig = 0, d_corr = 0, d_dev = 0;
  int d_nobs[4];
  int d_nit = 0;
  QelErrorRecord d_rec{};
  g07bbc(Qel_CE_EM, n, x.data(), xc.data(), ic.data(), &d_xmu, &d_xsig, 1e-9, 50, &d_sexmu, &d_sexsig, &d_corr,
         &d_dev, d_nobs, &d_nit, &d_rec);
  EXPECT_EQ(d_rec.code, 0) << d_rec.message;
  EXPECT_EQ(xmu, d_xmu);
  EXPECT_EQ(xsig, d_xsig);
  EXPECT_EQ(sexmu, d_sexmu);
  EXPECT_EQ(corr, d_corr);
  EXPECT_EQ(dev, d_dev);
  EXPECT_EQ(nit, d_nit);
  EXPECT_EQ(nobs[0], 1);
  EXPECT_EQ(nobs[1], 1);
  EXPECT_EQ(nobs[2], 1);
  EXPECT_EQ(nobs[3], 7);

  const QelErrorRecord failed = qel::testing::report_through_script<QelErrorRecord>(
      QE_REAL, "g07bbc", [&](QelErrorRecord *r) {
        zu::ArgList args;
        args.i32(Qel_CE_EM).i32(n).ptr(x.data()).ptr(xc.data()).ptr(ic.data()).ptr(&xmu).ptr(&xsig).f64(2.0);
        args.i32(50).ptr(&sexmu).ptr(&sexsig).ptr(&corr).ptr(&dev).ptr(nobs).ptr(&nit).ptr(r);
        lib().call<void>("g07bbc_zudl", args);
      });
  EXPECT_STREQ(failed.message, "QE_REAL:\n    On entry, tol is invalid: tol = 2.00000E+00.");
}

TEST(G07Exports, RankConfidenceIntervals) {
  const int n = static_cast<int>(kX.size());
  const std::vector<double> y = {4.5, 3.0, 7.25, 2.0, 5.5, 6.0, 1.75};
  const int m = static_cast<int>(y.size());
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    double out[6] = {};
    qel::testing::report_through_script<QelErrorRecord>(0, "g07eac", [&](QelErrorRecord *r) {
      zu::ArgList args;
      args.i32(method).i32(n).ptr(kX.data()).f64(0.9);
      for (double &o : out) args.ptr(&o);
      args.ptr(r);
      lib().call<void>("g07eac_zudl", args);
      EXPECT_EQ(args.read(), 11);
    });
    double direct[6] = {};
    QelErrorRecord d_rec{};
    g07eac(method, n, kX.data(), 0.9, &direct[0], &direct[1], &direct[2], &direct[3], &direct[4], &direct[5],
           &d_rec);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], direct[k]) << "g07eac output " << k;

    qel::testing::report_through_script<QelErrorRecord>(0, "g07ebc", [&](QelErrorRecord *r) {
      zu::ArgList args;
      args.i32(method).i32(n).ptr(kX.data()).i32(m).ptr(y.data()).f64(0.9);
      for (double &o : out) args.ptr(&o);
      args.ptr(r);
      lib().call<void>("g07ebc_zudl", args);
      EXPECT_EQ(args.read(), 13);
    });
    g07ebc(method, n, kX.data(), m, y.data(), 0.9, &direct[0], &direct[1], &direct[2], &direct[3], &direct[4],
           &direct[5], &d_rec);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], direct[k]) << "g07ebc output " << k;
    EXPECT_EQ(out[4] + out[5], static_cast<double>(n) * m);
  }
  const std::vector<double> same = {2.0, 2.0, 2.0};
  const QelErrorRecord iden = qel::testing::report_through_script<QelErrorRecord>(
      QE_SAMPLE_IDEN, "g07ebc", [&](QelErrorRecord *r) {
        double out[6] = {};
        zu::ArgList args;
        args.i32(Qel_RCI_Exact).i32(3).ptr(same.data()).i32(3).ptr(same.data()).f64(0.9);
        for (double &o : out) args.ptr(&o);
        args.ptr(r);
        lib().call<void>("g07ebc_zudl", args);
        EXPECT_EQ(out[0], 0.0);
        EXPECT_EQ(out[5], 9.0);
      });
  EXPECT_EQ(iden.errnum, 2);
}

// The exports of the chapter so far and the survival chapter's, and nothing
// else under their prefixes.
TEST(G07Exports, ChapterExportSets) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g07", 0) == 0 || name.rfind("g12", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g07bbc_zudl", "g07cac_zudl", "g07dac_zudl", "g07dbc_zudl",
                                              "g07dcc_zudl", "g07ddc_zudl", "g07eac_zudl", "g07ebc_zudl",
                                              "g12aac_zudl", "g12aaf_f_zudl", "g12bac_zudl"}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
