// The chapter's exports, called through the stand-in host as the
// interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "nonparam/g10/qel_g10.h"
#include "testing.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

// Every argument is read, in order and at its size, and the routine's
// results come back.
TEST(G10Exports, DataPreparation) {
  QelErrorRecord rec{};
  const double x[3] = {2, 1, 2}, y[3] = {1, 5, 3};
  double xs[3] = {}, ys[3] = {}, ws[3] = {}, rss = -1;
  int nord = -1;
  zu::ArgList args;
  args.i32(3).ptr(x).ptr(y).ptr(nullptr).ptr(&nord).ptr(xs).ptr(ys).ptr(ws).ptr(&rss).ptr(&rec);
  lib().call<void>("g10zac_zudl", args);
  EXPECT_EQ(args.read(), 10);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(nord, 2);
  EXPECT_EQ(xs[1], 2.0);
  EXPECT_EQ(ys[1], 2.0);
  EXPECT_EQ(ws[1], 2.0);
  EXPECT_EQ(rss, 2.0);
}

TEST(G10Exports, RunningMedians) {
  QelErrorRecord rec{};
  const double y[7] = {1, 1, 1, 9, 1, 1, 1};
  double smooth[7] = {}, rough[7] = {};
  zu::ArgList args;
  args.i32(Qel_3RSSH).i32(7).ptr(y).ptr(smooth).ptr(rough).ptr(&rec);
  lib().call<void>("g10cac_zudl", args);
  EXPECT_EQ(args.read(), 6);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(smooth[3], 1.0);
  EXPECT_EQ(rough[3], 8.0);
}

TEST(G10Exports, DensityEstimate) {
  QelErrorRecord rec{};
  const double x[1] = {0.5};
  double smooth[2] = {-1, -1}, t[2] = {-1, -1};
  zu::ArgList args;
  args.i32(1).ptr(x).f64(0.3).f64(0.0).f64(2.0).i32(2).ptr(smooth).ptr(t).ptr(&rec);
  lib().call<void>("g10bac_zudl", args);
  EXPECT_EQ(args.read(), 9);
  EXPECT_EQ(args.ended(), 1);
  // The single datum lies within three windows of low: the warning, with
  // the estimate.
  EXPECT_EQ(rec.code, QE_G10BA_INTERVAL);
  EXPECT_EQ(t[0], 0.5);
  EXPECT_EQ(t[1], 1.5);
  const double f = std::exp(-std::pow(3.14159265358979323846 * 0.3 / 2.0, 2));
  EXPECT_NEAR(smooth[0], 0.5 + 0.5 * f, 1e-15);
  EXPECT_NEAR(smooth[1], 0.5 - 0.5 * f, 1e-15);
}

// The spline routine's 14 arguments (five pointers and an int, a double,
// eight pointers) reach it in order.
TEST(G10Exports, SmoothingSpline) {
  QelErrorRecord rec{};
  const double x[3] = {0, 1, 2}, y[3] = {0, 3, 0};
  double yhat[3] = {}, c[6] = {}, res[3] = {}, h[3] = {}, comm[9 * 3 + 13] = {}, rss = -1, df = -1;
  zu::ArgList args;
  args.i32(Qel_SmoothFitFull).i32(3).ptr(x).ptr(y).ptr(nullptr).f64(0.0).ptr(yhat).ptr(c).ptr(&rss).ptr(&df)
      .ptr(res).ptr(h).ptr(comm).ptr(&rec);
  lib().call<void>("g10abc_zudl", args);
  EXPECT_EQ(args.read(), 14);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  EXPECT_DOUBLE_EQ(yhat[1], 3.0);  // rho = 0 interpolates
  EXPECT_EQ(rss, 0.0);
  EXPECT_EQ(df, 0.0);
}

// The choice of rho: 17 arguments, two doubles and an int among the
// pointers.  Two degrees of freedom out of three points: the sum of the
// leverages comes back as asked.
TEST(G10Exports, SmoothingParameter) {
  QelErrorRecord rec{};
  const double x[3] = {0, 1, 3}, y[3] = {0, 3, 1};
  double yhat[3] = {}, c[6] = {}, res[3] = {}, h[3] = {}, rss = -1, df = -1, crit = 2.5, rho = -1;
  zu::ArgList args;
  args.i32(Qel_SmoothParamDF).i32(3).ptr(x).ptr(y).ptr(nullptr).ptr(yhat).ptr(c).ptr(&rss).ptr(&df).ptr(res)
      .ptr(h).ptr(&crit).ptr(&rho).f64(100.0).f64(1e-12).i32(60).ptr(&rec);
  lib().call<void>("g10acc_zudl", args);
  EXPECT_EQ(args.read(), 17);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_GT(rho, 0.0);
  EXPECT_NEAR(h[0] + h[1] + h[2], 2.5, 1e-9);
  EXPECT_NEAR(df, 0.5, 1e-9);
}

// Each routine, called with a record that still holds an earlier failure,
// ends a successful call with one success report.
TEST(G10Exports, SuccessOverAnEarlierFailure) {
  using Call = qel::testing::SuccessCall<QelErrorRecord>;
  constexpr int n = 10;
  static double x[n], y[n], yhat[n], res[n], h[n], c[3 * (n - 1)], comm[9 * n + 13], xs[n], ys[n], ws[n];
  for (int i = 0; i < n; ++i) {
    x[i] = i + 1.0;
    y[i] = std::sin(0.7 * (i + 1.0)) + 0.1 * (i % 3);
  }
  static double rss, df, crit, rho, smooth[n], rough[n], t[16], density[16];
  static int nord;
  const Call calls[] = {
      {"g10zac", [&](QelErrorRecord *r) { g10zac(n, x, y, nullptr, &nord, xs, ys, ws, &rss, r); }},
      {"g10cac", [&](QelErrorRecord *r) { g10cac(Qel_3RSSH, n, y, smooth, rough, r); }},
      {"g10cac", [&](QelErrorRecord *r) { g10cac(Qel_4253H, n, y, smooth, rough, r); }},
      {"g10bac", [&](QelErrorRecord *r) { g10bac(n, y, 0.5, -10.0, 10.0, 16, density, t, r); }},
      {"g10abc",
       [&](QelErrorRecord *r) {
         g10abc(Qel_SmoothFitFull, n, x, y, nullptr, 1.0, yhat, c, &rss, &df, res, h, comm, r);
       }},
      {"g10acc",
       [&](QelErrorRecord *r) {
         crit = 4.0;
         g10acc(Qel_SmoothParamDF, n, x, y, nullptr, yhat, c, &rss, &df, res, h, &crit, &rho, 1e6, 1e-6, 200, r);
       }},
  };
  for (const Call &call : calls) qel::testing::expect_success_over_a_failure(call, QE_INT_ARG_LT, 5, 5);
}

TEST(G10Exports, ChapterExportSet) {
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind("g10", 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, (std::set<std::string>{"g10abc_zudl", "g10acc_zudl", "g10bac_zudl", "g10cac_zudl", "g10zac_zudl"}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
