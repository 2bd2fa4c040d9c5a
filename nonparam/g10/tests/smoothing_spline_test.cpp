// The smoothing spline for a given parameter against dense penalised
// least-squares solves, its limits (interpolation, the least-squares line),
// the quick refit, weights and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "nonparam/g10/internal.h"
#include "nonparam/g10/tests/smoothing_spline_reference.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::smoothing_spline::kFits;
using qel::testing::illegal_parameter;
using qel::testing::set;

struct Spline {
  std::vector<double> yhat, c, res, h, comm;
  double rss = -5, df = -5;
  QelErrorRecord rec{};
  explicit Spline(int n) : yhat(n, -5), c(3 * (n - 1), -5), res(n, -5), h(n, -5), comm(9 * n + 13, -5) {}
  void fit(Qel_SmoothFitMode mode, int n, const double *x, const double *y, const double *w, double rho) {
    rec = QelErrorRecord{};
    g10abc(mode, n, x, y, w, rho, yhat.data(), c.data(), &rss, &df, res.data(), h.data(), comm.data(), &rec);
  }
};

double max_abs(const double *v, int n) {
  double m = 0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Fitted values, leverages, residuals, rss, df and the coefficients of the
// cubic pieces against the dense solve.
TEST(G10abc, AgainstDensePenalisedLeastSquares) {
  for (const auto &f : kFits) {
    SCOPED_TRACE(f.name);
    const int n = f.n;
    Spline s(n);
    s.fit(Qel_SmoothFitFull, n, f.x, f.y, f.w, f.rho);
    ASSERT_EQ(s.rec.code, 0);
    const double ys = 1 + max_abs(f.y, n);
    // The leverages come from the inverse band of pB + qR, whose condition
    // grows in proportion to rho.
    const double lev_tol = 1e-12 * (1 + f.rho / 10);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(s.yhat[i], f.yhat[i], 1e-12 * ys) << i;
      EXPECT_NEAR(s.h[i], f.leverage[i], lev_tol) << i;
      const double w = f.w ? f.w[i] : 1.0;
      EXPECT_NEAR(s.res[i], std::sqrt(w) * (f.y[i] - f.yhat[i]), 1e-12 * ys * std::sqrt(w)) << i;
    }
    EXPECT_NEAR(s.rss, f.rss, 1e-11 * (f.rss + ys * ys * 1e-3));
    EXPECT_NEAR(s.df, f.df, 1e-11 * n);
    // c(i, 2) is half the second derivative at x[i]; each piece joins the
    // fitted values at both ends.
    const double gs = 1 + max_abs(f.second_derivative, n);
    for (int i = 0; i + 1 < n; ++i) {
      EXPECT_NEAR(s.c[(n - 1) + i], f.second_derivative[i] / 2, 1e-10 * gs) << i;
      const double dz = f.x[i + 1] - f.x[i];
      const double end = s.yhat[i] + dz * (s.c[i] + dz * (s.c[(n - 1) + i] + dz * s.c[2 * (n - 1) + i]));
      EXPECT_NEAR(end, s.yhat[i + 1], 1e-11 * ys) << i;
    }
  }
}

// A partial fit followed by quick refits for other rho gives the fits of
// those rho; the partial fit itself gives the same values as a full one.
TEST(G10abc, QuickRefitAfterPartial) {
  const auto &a = kFits[0], &b = kFits[1];  // the same data, two rho
  ASSERT_EQ(a.n, b.n);
  const int n = a.n;
  Spline s(n);
  s.fit(Qel_SmoothFitPartial, n, a.x, a.y, nullptr, a.rho);
  ASSERT_EQ(s.rec.code, 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(s.yhat[i], a.yhat[i], 1e-12 * 3) << i;
  for (const auto *f : {&b, &a, &b}) {
    s.fit(Qel_SmoothFitQuick, n, f->x, f->y, nullptr, f->rho);
    ASSERT_EQ(s.rec.code, 0);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(s.yhat[i], f->yhat[i], 1e-12 * 3) << i;
      EXPECT_NEAR(s.h[i], f->leverage[i], 1e-12 * (1 + f->rho / 10)) << i;
    }
    EXPECT_NEAR(s.df, f->df, 1e-11 * n);
  }
  // Weighted data keep their scaling through the quick refit.
  const auto &c = kFits[2], &d = kFits[3];
  s.fit(Qel_SmoothFitPartial, n, c.x, c.y, c.w, c.rho);
  s.fit(Qel_SmoothFitQuick, n, d.x, d.y, d.w, d.rho);
  ASSERT_EQ(s.rec.code, 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(s.yhat[i], d.yhat[i], 1e-12 * 3) << i;
  EXPECT_NEAR(s.rss, d.rss, 1e-11 * (1 + d.rss));
}

// rho = 0 reproduces the data; a rho so large that 1 + rho == rho gives the
// weighted least-squares line with df = n - 2.
TEST(G10abc, Limits) {
  const double x[] = {0.0, 0.5, 2.0, 2.5, 4.0, 7.0}, y[] = {1.0, 3.0, -2.0, 0.5, 4.0, 2.0};
  const double w[] = {1.0, 2.0, 0.5, 3.0, 1.0, 0.25};
  const int n = 6;
  Spline s(n);
  s.fit(Qel_SmoothFitFull, n, x, y, w, 0.0);
  ASSERT_EQ(s.rec.code, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(s.yhat[i], y[i], 1e-14 * 4) << i;
    EXPECT_NEAR(s.res[i], 0.0, 1e-14 * 4) << i;
    EXPECT_NEAR(s.h[i], 1.0, 1e-14) << i;
  }
  EXPECT_NEAR(s.rss, 0.0, 1e-27);
  EXPECT_NEAR(s.df, 0.0, 1e-14);

  s.fit(Qel_SmoothFitFull, n, x, y, w, 1e300);
  ASSERT_EQ(s.rec.code, 0);
  // The weighted least-squares line and its hat matrix diagonal.
  double sw = 0, sx = 0, sy = 0;
  for (int i = 0; i < n; ++i) sw += w[i], sx += w[i] * x[i], sy += w[i] * y[i];
  const double xm = sx / sw, ym = sy / sw;
  double sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) sxx += w[i] * (x[i] - xm) * (x[i] - xm), sxy += w[i] * (x[i] - xm) * (y[i] - ym);
  const double slope = sxy / sxx;
  double rss = 0;
  for (int i = 0; i < n; ++i) {
    const double line = ym + slope * (x[i] - xm);
    EXPECT_NEAR(s.yhat[i], line, 1e-12 * 4) << i;
    EXPECT_NEAR(s.h[i], w[i] * (1 / sw + (x[i] - xm) * (x[i] - xm) / sxx), 1e-12) << i;
    rss += w[i] * (y[i] - line) * (y[i] - line);
    // The line has no curvature.
    if (i + 1 < n) {
      EXPECT_EQ(s.c[(n - 1) + i], 0.0) << i;
    }
  }
  EXPECT_NEAR(s.rss, rss, 1e-12 * rss);
  EXPECT_NEAR(s.df, n - 2.0, 1e-12 * n);
}

// Equal weights w give the unweighted fit, res times sqrt(w), rss times w.
TEST(G10abc, EqualWeightsScaleResidualsOnly) {
  const auto &f = kFits[0];
  const int n = f.n;
  const std::vector<double> w(n, 4.0);
  Spline u(n), s(n);
  u.fit(Qel_SmoothFitFull, n, f.x, f.y, nullptr, f.rho);
  s.fit(Qel_SmoothFitFull, n, f.x, f.y, w.data(), f.rho);
  ASSERT_EQ(s.rec.code, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(s.yhat[i], u.yhat[i], 1e-13 * 3) << i;
    EXPECT_NEAR(s.h[i], u.h[i], 1e-13) << i;
    EXPECT_NEAR(s.res[i], 2.0 * u.res[i], 1e-13 * 3) << i;
  }
  EXPECT_NEAR(s.rss, 4.0 * u.rss, 1e-12 * s.rss);
  EXPECT_NEAR(s.df, u.df, 1e-12 * n);
}

TEST(G10abc, Failures) {
  struct Args {
    int n = 4;
    double rho = 1.0;
    int mode = Qel_SmoothFitFull;
    std::vector<double> x{0, 1, 2, 3};
    std::vector<double> w{1, 1, 1, 1};
    bool weighted = false;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double y[4] = {1, 2, 0, 3};
        double yhat[4], c[9], res[4], h[4], comm[9 * 4 + 13], rss = 0, df = 0;
        QelErrorRecord rec{};
        g10abc(a.mode, a.n, a.x.data(), y, a.weighted ? a.w.data() : nullptr, a.rho, yhat, c, &rss, &df, res, h,
               comm, &rec);
        return rec;
      },
      {
          {set(&Args::n, 2), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 3: n = 2."}},
          {set(&Args::rho, -0.5),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, rho must not be less than 0.0: rho = -0.5."}},
          {set(&Args::rho, nan), {QE_REAL_ARG_LT, qel::testing::contains("rho = nan")}},
          {set(&Args::mode, 1506), {QE_BAD_PARAM, illegal_parameter("mode")}},
          {[](Args &a) {
             a.weighted = true;
             a.w = {1, 0, 1, 1};
           },
           {QE_REAL_ARRAY_CONS,
            "QE_REAL_ARRAY_CONS:\n  On entry, weights[1] = 0.\n  Constraint: weights[i] > 0, for i = 0,1,..n-1."}},
          {set(&Args::x, std::vector<double>{0, 1, 1, 3}),
           {QE_NOT_STRICTLY_INCREASING,
            "QE_NOT_STRICTLY_INCREASING:\n  The sequence x is not strictly increasing:\n  x[1] = 1, x[2] = 1."}},
          // A NaN is in no order.
          {set(&Args::x, std::vector<double>{0, nan, 2, 3}),
           {QE_NOT_STRICTLY_INCREASING,
            "QE_NOT_STRICTLY_INCREASING:\n  The sequence x is not strictly increasing:\n  x[0] = 0, x[1] = nan."}},
      });
}

// A NaN datum: NaN in the fit and rss, while the leverages, which do not
// depend on y, stay those of the dense solve.  Weights all 1e-310 or 1e308
// change neither the fit nor the leverages.
TEST(G10abc, NaNDatumAndCommonWeightFactor) {
  for (const auto &f : kFits) {
    if (f.w != nullptr) continue;
    SCOPED_TRACE(f.name);
    const int n = f.n;
    std::vector<double> y(f.y, f.y + n);
    y[n / 2] = NAN;
    Spline s(n);
    s.fit(Qel_SmoothFitFull, n, f.x, y.data(), nullptr, f.rho);
    EXPECT_EQ(s.rec.code, 0);
    EXPECT_TRUE(std::isnan(s.yhat[n / 2]) && std::isnan(s.res[n / 2]) && std::isnan(s.rss) && std::isnan(s.c[0]));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(s.h[i], f.leverage[i], 1e-12 * (1 + f.rho / 10)) << i;
    for (const double c : {1e-310, 1e308}) {
      const std::vector<double> w(n, c);
      Spline t(n);
      t.fit(Qel_SmoothFitFull, n, f.x, f.y, w.data(), f.rho);
      ASSERT_EQ(t.rec.code, 0);
      const double ys = 1 + max_abs(f.y, n);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(t.yhat[i], f.yhat[i], 1e-12 * ys) << c << " " << i;
        EXPECT_NEAR(t.h[i], f.leverage[i], 1e-12 * (1 + f.rho / 10)) << c << " " << i;
      }
      EXPECT_NEAR(t.df, f.df, 1e-11 * n);
      // rss carries the factor (beyond the doubles for 1e308).
      if (c < 1) {
        EXPECT_NEAR(t.rss / c, f.rss,
                    1e-11 * (f.rss + ys * ys * 1e-3) + 8 * std::numeric_limits<double>::denorm_min() / c);
      }
    }
  }
}

TEST(G10abc, WorkerChecks) {
  const double x[] = {0, 1, 2}, y[] = {1, 0, 1}, w[] = {1, -1, 1};
  double yhat[3], c[6], res[3], h[3], comm[40], rss, df;
  struct Row {
    const char *mode, *weight;
    int n, ldc;
    double rho;
    int ifail;
  };
  for (const Row &r : {Row{"F", "U", 2, 1, 1, 1}, Row{"F", "U", 3, 1, 1, 1}, Row{"F", "U", 3, 2, -1, 1},
                       Row{"F", "X", 3, 2, 1, 1}, Row{"Z", "U", 3, 2, 1, 1}, Row{"p", "w", 3, 2, 1, 2},
                       Row{"f", "u", 3, 2, 1, 0}}) {
    int ifail = 1;
    qel::byval::G10ABF(r.mode, r.weight, r.n, x, y, w, r.rho, yhat, c, r.ldc, &rss, &df, res, h, comm, &ifail, 1,
                       1);
    EXPECT_EQ(ifail, r.ifail) << r.mode << r.weight << r.n;
  }
}

// An infinite rho is the limit of a large one, the least-squares line
// (checked against the line itself in Limits), not NaN.
TEST(G10abc, InfiniteRhoGivesTheLine) {
  const auto &f = kFits[2];  // weighted
  const int n = f.n;
  Spline big(n), inf(n);
  big.fit(Qel_SmoothFitFull, n, f.x, f.y, f.w, 1e300);
  inf.fit(Qel_SmoothFitFull, n, f.x, f.y, f.w, std::numeric_limits<double>::infinity());
  ASSERT_EQ(inf.rec.code, 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(inf.yhat[i], big.yhat[i]) << i;
    EXPECT_EQ(inf.h[i], big.h[i]) << i;
    EXPECT_EQ(inf.res[i], big.res[i]) << i;
  }
  for (int i = 0; i < 3 * (n - 1); ++i) EXPECT_EQ(inf.c[i], big.c[i]) << i;
  EXPECT_EQ(inf.rss, big.rss);
  EXPECT_EQ(inf.df, big.df);
}

// The spline routine names the first needed array that is null.
TEST(G10abc, NullArrays) {
  struct Args {
    int n = 4;
    const char *null_name = nullptr;
  };
  const auto call = [](Args &a) {
    const double x[4] = {0, 1, 2, 3}, y[4] = {1, 2, 0, 3};
    double yhat[4], c[9], res[4], h[4], comm[9 * 4 + 13], rss = 0, df = 0;
    const auto pick = [&](auto *p, const char *name) {
      return a.null_name != nullptr && std::string(a.null_name) == name ? nullptr : p;
    };
    QelErrorRecord rec{};
    g10abc(Qel_SmoothFitFull, a.n, pick(x, "x"), pick(y, "y"), nullptr, 1.0, pick(yhat, "yhat"), pick(c, "c"),
           pick(&rss, "rss"), pick(&df, "df"), pick(res, "res"), pick(h, "h"), pick(comm, "comm"), &rec);
    return rec;
  };
  qel::testing::check_failures(
      Args{}, call,
      {
          {set(&Args::null_name, "x"), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::null_name, "y"), {QE_BAD_PARAM, illegal_parameter("y")}},
          {set(&Args::null_name, "yhat"), {QE_BAD_PARAM, illegal_parameter("yhat")}},
          {set(&Args::null_name, "c"), {QE_BAD_PARAM, illegal_parameter("c")}},
          {set(&Args::null_name, "rss"), {QE_BAD_PARAM, illegal_parameter("rss")}},
          {set(&Args::null_name, "df"), {QE_BAD_PARAM, illegal_parameter("df")}},
          {set(&Args::null_name, "res"), {QE_BAD_PARAM, illegal_parameter("res")}},
          {set(&Args::null_name, "h"), {QE_BAD_PARAM, illegal_parameter("h")}},
          {set(&Args::null_name, "comm"), {QE_BAD_PARAM, illegal_parameter("comm")}},
          // Before every other check.
          {set(&Args::null_name, "x").set(&Args::n, 2), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::n, 2), {QE_INT_ARG_LT, qel::testing::contains("n = 2")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
