// The choice of the smoothing parameter: the cross-validation minima
// against a brute-force grid of the criteria computed from the dense hat
// matrix, the required degrees of freedom against a dense root, the
// warnings with their fits, the minimisation step on its own, and the
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <limits>
#include <numeric>
#include <vector>

#include "foundation/workspace.h"
#include "nonparam/g10/internal.h"
#include "nonparam/g10/tests/smoothing_parameter_reference.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::smoothing_parameter::kData;
using qel::reference::smoothing_parameter::kMinima;
using qel::reference::smoothing_parameter::kTargets;
using qel::testing::contains;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr double kSentinel = -5.0;

struct Choice {
  std::vector<double> yhat, c, res, h;
  double rss = kSentinel, df = kSentinel, crit = kSentinel, rho = kSentinel;
  QelErrorRecord rec{};
  explicit Choice(int n) : yhat(n, kSentinel), c(3 * (n - 1), kSentinel), res(n, kSentinel), h(n, kSentinel) {}
  void choose(Qel_SmoothParamMethod method, int n, const double *x, const double *y, const double *w, double u,
              double tol, int maxcal) {
    rec = QelErrorRecord{};
    g10acc(method, n, x, y, w, yhat.data(), c.data(), &rss, &df, res.data(), h.data(), &crit, &rho, u, tol, maxcal,
           &rec);
  }
  double trace() const { return std::accumulate(h.begin(), h.end(), 0.0); }
};

Qel_SmoothParamMethod method_of(int m) { return m == 0 ? Qel_SmoothParamCV : Qel_SmoothParamGCV; }

// The criterion from the returned fit, as its definition states it: the
// weighted mean squared deleted residual (CV) or n^2 rss over
// S (n - sum of leverages)^2 (GCV), S the sum of the weights.
double criterion_from_fit(int method, int n, const double *y, const double *w, const Choice &f) {
  double s = 0, cv = 0;
  for (int i = 0; i < n; ++i) {
    const double deleted = (y[i] - f.yhat[i]) / (1 - f.h[i]);
    cv += w[i] * deleted * deleted;
    s += w[i];
  }
  const double free = n - f.trace();
  return method == 0 ? cv / s : static_cast<double>(n) * n * f.rss / (s * free * free);
}

// The fit's own consistency: weighted residuals, rss, df and cubic pieces
// that join the fitted values.
void expect_consistent_fit(int n, const double *x, const double *y, const double *w, const Choice &f) {
  double rss = 0, ys = 1;
  for (int i = 0; i < n; ++i) {
    ys = std::max(ys, std::fabs(y[i]));
    const double r = std::sqrt(w[i]) * (y[i] - f.yhat[i]);
    EXPECT_NEAR(f.res[i], r, 1e-13 * ys * std::sqrt(w[i])) << i;
    rss += r * r;
  }
  // A subnormal rss (weights near the underflow threshold) is held to the
  // spacing of the subnormals.
  EXPECT_NEAR(f.rss, rss, 1e-12 * rss + 4 * std::numeric_limits<double>::denorm_min());
  EXPECT_NEAR(f.df, n - f.trace(), 1e-12 * n);
  for (int i = 0; i + 1 < n; ++i) {
    const double dz = x[i + 1] - x[i];
    const double end = f.yhat[i] + dz * (f.c[i] + dz * (f.c[(n - 1) + i] + dz * f.c[2 * (n - 1) + i]));
    EXPECT_NEAR(end, f.yhat[i + 1], 1e-11 * ys) << i;
  }
}

// The minimum found within the search's accuracy of the grid's refined
// minimum, no grid point below it, and the criterion returned equal to
// the criterion of the returned fit.  Where the criterion falls all the
// way to u the minimum is reported as lying beyond u.
TEST(G10acc, CrossValidationMinimumAgainstGrid) {
  const double tol = 1e-6;
  for (const auto &m : kMinima) {
    const auto &d = kData[m.data];
    SCOPED_TRACE(std::string(d.name) + (m.method == 0 ? ", CV" : ", GCV") + ", u = " + std::to_string(m.u));
    Choice f(d.n);
    f.choose(method_of(m.method), d.n, d.x, d.y, d.w, m.u, tol, 200);
    const bool beyond = m.rho == m.u;
    EXPECT_EQ(f.rec.code, beyond ? QE_G10AC_CG_RHO : 0) << f.rec.message;
    if (beyond) {
      EXPECT_LE(m.u - f.rho, 5 * tol * (m.u + 1));
    } else {
      // The search ends with the best point within 2 tol (rho + 1) of both
      // ends of a bracket holding the minimum.
      EXPECT_NEAR(f.rho, m.rho, 2 * tol * (m.rho + 1));
      // No lower than the minimum, to the accuracy of the criterion's
      // evaluation.
      EXPECT_GE(f.crit, m.crit * (1 - 1e-11));
      EXPECT_NEAR(f.crit, m.crit, 1e-9 * m.crit);
    }
    EXPECT_LE(f.crit, m.grid_min * (1 + 1e-11));
    EXPECT_NEAR(f.crit, criterion_from_fit(m.method, d.n, d.y, d.w_values, f), 1e-11 * f.crit);
    expect_consistent_fit(d.n, d.x, d.y, d.w_values, f);
  }
}

// The sum of the leverages matches crit: rho within half the zero finder's
// bracket tol max(rho, 1) of the dense root, and the fit and leverages
// those of the dense solve, carried to the rho returned by their
// derivatives.
TEST(G10acc, DegreesOfFreedomTarget) {
  const double tol = 1e-10;
  for (const auto &t : kTargets) {
    const auto &d = kData[t.data];
    SCOPED_TRACE(std::string(d.name) + ", crit = " + std::to_string(t.crit));
    Choice f(d.n);
    f.crit = t.crit;
    f.choose(Qel_SmoothParamDF, d.n, d.x, d.y, d.w, 1000.0, tol, 100);
    ASSERT_EQ(f.rec.code, 0) << f.rec.message;
    EXPECT_EQ(f.crit, t.crit);  // an input for this method
    EXPECT_NEAR(f.rho, t.rho, 0.5 * tol * std::max(t.rho, 1.0) * (1 + 1e-9));
    const double step = f.rho - t.rho;
    double dtrace = 0;
    for (int i = 0; i < d.n; ++i) {
      EXPECT_NEAR(f.yhat[i], t.yhat[i] + step * t.dyhat_drho[i], 1e-11) << i;
      EXPECT_NEAR(f.h[i], t.leverage[i] + step * t.dleverage_drho[i], 1e-11) << i;
      dtrace += t.dleverage_drho[i];
    }
    EXPECT_NEAR(f.trace(), t.crit + step * dtrace, 1e-11 * d.n);
    expect_consistent_fit(d.n, d.x, d.y, d.w_values, f);
  }
}

// A common factor of the weights changes neither rho, the criteria nor the
// fit; rss and the weighted residuals carry it.  Equal weights near the
// underflow threshold used to overflow 1/w (crit NaN), huge ones the sum
// of the weights (crit 0).  The unweighted references stand.
TEST(G10acc, CommonWeightFactor) {
  for (const double c : {1e-310, 1e308}) {
    SCOPED_TRACE(c);
    for (const auto &m : kMinima) {
      const auto &d = kData[m.data];
      if (d.w != nullptr || m.rho == m.u) continue;
      const std::vector<double> w(d.n, c);
      Choice f(d.n);
      f.choose(method_of(m.method), d.n, d.x, d.y, w.data(), m.u, 1e-6, 200);
      ASSERT_EQ(f.rec.code, 0) << f.rec.message;
      EXPECT_NEAR(f.rho, m.rho, 2e-6 * (m.rho + 1));
      EXPECT_NEAR(f.crit, m.crit, 1e-9 * m.crit);
      expect_consistent_fit(d.n, d.x, d.y, w.data(), f);
    }
    for (const auto &t : kTargets) {
      const auto &d = kData[t.data];
      if (d.w != nullptr) continue;
      const std::vector<double> w(d.n, c);
      Choice f(d.n);
      f.crit = t.crit;
      f.choose(Qel_SmoothParamDF, d.n, d.x, d.y, w.data(), 1000.0, 1e-10, 100);
      ASSERT_EQ(f.rec.code, 0) << f.rec.message;
      EXPECT_NEAR(f.rho, t.rho, 0.5e-10 * std::max(t.rho, 1.0) * (1 + 1e-9));
      for (int i = 0; i < d.n; ++i) EXPECT_NEAR(f.h[i], t.leverage[i] + (f.rho - t.rho) * t.dleverage_drho[i], 1e-11);
      expect_consistent_fit(d.n, d.x, d.y, w.data(), f);
    }
  }
}

// crit = n needs rho = 0: the spline interpolates.
TEST(G10acc, DegreesOfFreedomEqualToNInterpolates) {
  const auto &d = kData[0];
  Choice f(d.n);
  f.crit = d.n;
  f.choose(Qel_SmoothParamDF, d.n, d.x, d.y, nullptr, 10.0, 1e-8, 50);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  EXPECT_LE(f.rho, 1e-8);
  for (int i = 0; i < d.n; ++i) EXPECT_NEAR(f.yhat[i], d.y[i], 1e-7) << i;
}

// Degrees of freedom that need rho > u: the warning, and rss, df, res and
// rho not written.
TEST(G10acc, DegreesOfFreedomBeyondU) {
  const auto &t = kTargets[0];
  const auto &d = kData[t.data];
  Choice f(d.n);
  f.crit = t.crit;
  f.choose(Qel_SmoothParamDF, d.n, d.x, d.y, d.w, t.rho / 2, 1e-8, 50);
  EXPECT_EQ(f.rec.code, QE_G10AC_DF_RHO);
  EXPECT_STREQ(f.rec.message,
               "QE_G10AC_DF_RHO:\n  method = Qel_Smooth_Param_DF and the required value of rho for specified\n"
               "  degrees of freedom > u. Try a larger value of u.");
  EXPECT_EQ(f.rss, kSentinel);
  EXPECT_EQ(f.df, kSentinel);
  EXPECT_EQ(f.rho, kSentinel);
  EXPECT_EQ(f.crit, t.crit);
  for (int i = 0; i < d.n; ++i) EXPECT_EQ(f.res[i], kSentinel) << i;
}

// The warnings that come with the fit at the rho returned.
TEST(G10acc, WarningsWithFit) {
  const auto &d = kData[0];
  const auto &m = kMinima[1];  // GCV, u = 10, minimum inside
  ASSERT_EQ(m.data, 0);
  ASSERT_EQ(m.method, 1);
  {
    // maxcal = 3: the three starting evaluations use it up; the fit is at
    // the best of 0.4u, 0.6u and the third point 0.2u or 0.8u.
    Choice f(d.n);
    f.choose(Qel_SmoothParamGCV, d.n, d.x, d.y, nullptr, m.u, 1e-6, 3);
    EXPECT_EQ(f.rec.code, QE_G10AC_ACC);
    EXPECT_STREQ(f.rec.message,
                 "QE_G10AC_ACC:\n  A solution to the accuracy given by tol has not been achieved in maxcal\n"
                 "  iterations. Try increasing the value of tol and/or maxcal.");
    const double r = f.rho / m.u;
    EXPECT_TRUE(r == 0.2 || r == 0.4 || r == 0.6 || r == 0.8) << f.rho;
    EXPECT_NEAR(f.crit, criterion_from_fit(1, d.n, d.y, d.w_values, f), 1e-11 * f.crit);
    expect_consistent_fit(d.n, d.x, d.y, d.w_values, f);
  }
  {
    // The zero finder runs out of evaluations: the fit at the midpoint of
    // its bracket.
    const auto &t = kTargets[0];
    Choice f(d.n);
    f.crit = t.crit;
    f.choose(Qel_SmoothParamDF, d.n, d.x, d.y, nullptr, 100.0, 1e-10, 4);
    EXPECT_EQ(f.rec.code, QE_G10AC_ACC);
    EXPECT_GT(f.rho, 0.0);
    EXPECT_LT(f.rho, 100.0);
    expect_consistent_fit(d.n, d.x, d.y, d.w_values, f);
  }
  {
    // tol at the machine precision: the zero finder cannot reach it, and
    // rho is still the root to a few units in the last place.
    const auto &t = kTargets[0];
    Choice f(d.n);
    f.crit = t.crit;
    f.choose(Qel_SmoothParamDF, d.n, d.x, d.y, nullptr, 100.0, x02ajc(), 200);
    EXPECT_EQ(f.rec.code, QE_G10AC_DF_TOL);
    EXPECT_STREQ(f.rec.message,
                 "QE_G10AC_DF_TOL:\n  method = Qel_Smooth_Param_DF and the accuracy given by tol cannot be\n"
                 "  achieved. Try increasing the value of tol.");
    EXPECT_NEAR(f.rho, t.rho, 1e-12 * t.rho);
    EXPECT_NEAR(f.trace(), t.crit, 1e-11);
  }
}

// NaN among the data: NaN in the criterion and the fit, and the search
// still ends.
TEST(G10acc, NanInDataGivesNan) {
  const auto &d = kData[0];
  std::vector<double> y(d.y, d.y + d.n);
  y[7] = std::numeric_limits<double>::quiet_NaN();
  for (const Qel_SmoothParamMethod method : {Qel_SmoothParamCV, Qel_SmoothParamGCV}) {
    Choice f(d.n);
    f.choose(method, d.n, d.x, y.data(), nullptr, 10.0, 1e-6, 200);
    EXPECT_TRUE(std::isnan(f.crit)) << f.crit;
    EXPECT_TRUE(std::isnan(f.yhat[7]));
    EXPECT_TRUE(std::isnan(f.rss));
  }
}

// The minimisation step on functions with a known minimum: inside [0, u]
// on either side of the starting points, near zero, and a function falling
// all the way to u.
TEST(UnivariateMinStep, KnownMinima) {
  struct Row {
    double u, tol;
    double (*f)(double);
    double minimum;
  };
  const Row rows[] = {
      {10.0, 1e-8, [](double t) { return (t - 3.0) * (t - 3.0) + 1.0; }, 3.0},
      {10.0, 1e-8, [](double t) { return std::cosh(t - 7.3); }, 7.3},
      {10.0, 1e-8, [](double t) { return std::exp(t - 2.5) - t; }, 2.5},
      {1.0, 1e-8, [](double t) { return -std::log(t + 0.5) + 2.0 * t * t; }, (std::sqrt(5.0) - 1.0) / 4.0},
      {5.0, 1e-8, [](double t) { return 1.0 / (1.0 + t); }, 5.0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.minimum);
    qel::UnivariateMinStep m(r.u, r.tol, r.f(0.4 * r.u), r.f(0.6 * r.u));
    int count = 3;
    double value = r.f(m.next());
    while (m.step(value) && count < 200) {
      value = r.f(m.next());
      ++count;
    }
    ASSERT_LT(count, 200);
    if (r.minimum == r.u)
      EXPECT_LE(r.u - m.best(), 5 * r.tol * (r.u + 1));
    else
      EXPECT_NEAR(m.best(), r.minimum, 2 * r.tol * (r.minimum + 1));
    EXPECT_DOUBLE_EQ(m.value(), r.f(m.best()));
  }
}

// The workspace of 7n + 14 doubles is sized in 64 bits; a block above
// INT_MAX bytes is refused without allocating.
TEST(G10acc, WorkspaceSizedIn64Bits) {
  EXPECT_EQ(qel::spline::choice_workspace_size(INT_MAX), 7 * static_cast<std::int64_t>(INT_MAX) + 14);
  EXPECT_EQ(qel::spline::choice_workspace_size(3), 35);
  // 38347921 points need 268435461 doubles, just above INT_MAX bytes.
  EXPECT_FALSE(qel::Workspace<double>(qel::spline::choice_workspace_size(38347921)));
  EXPECT_FALSE(qel::Workspace<double>(qel::spline::choice_workspace_size(INT_MAX)));
}

TEST(G10acc, Failures) {
  struct Args {
    int n = 4, maxcal = 20, method = Qel_SmoothParamDF;
    double crit = 3.0, u = 10.0, tol = 1e-6;
    std::vector<double> x{0, 1, 2, 3};
    std::vector<double> w{1, 1, 1, 1};
    bool weighted = false, null_x = false, null_rho = false, null_crit = false;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double y[4] = {1, 2, 0, 3};
        double yhat[4], c[9], res[4], h[4], rss = 0, df = 0, rho = 0;
        QelErrorRecord rec{};
        g10acc(a.method, a.n, a.null_x ? nullptr : a.x.data(), y, a.weighted ? a.w.data() : nullptr, yhat, c, &rss,
               &df, res, h, a.null_crit ? nullptr : &a.crit, a.null_rho ? nullptr : &rho, a.u, a.tol, a.maxcal,
               &rec);
        return rec;
      },
      {
          {set(&Args::null_x, true), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::null_crit, true), {QE_BAD_PARAM, illegal_parameter("crit")}},
          {set(&Args::null_rho, true), {QE_BAD_PARAM, illegal_parameter("rho")}},
          {set(&Args::n, 2), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 3: n = 2."}},
          {set(&Args::maxcal, 2),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, maxcal must not be less than 3: maxcal = 2."}},
          {set(&Args::crit, 2.0),
           {QE_REAL, "QE_REAL:\n  On entry, crit = 2.\n  Constraint: crit > 2, if method == Qel_SmoothParamDF."}},
          {set(&Args::crit, nan), {QE_REAL, contains("crit = nan")}},
          {set(&Args::crit, 4.5),
           {QE_REAL_INT_ARG_CONS, "QE_REAL_INT_ARG_CONS:\n  On entry, crit = 4.5 and n = 4.\n"
                                  "  These parameters must satisfy crit <= n, if method == Qel_SmoothParamDF."}},
          {set(&Args::method, Qel_SmoothFitFull), {QE_BAD_PARAM, illegal_parameter("method")}},
          {set(&Args::tol, 0.0),
           {QE_REAL_MACH_PREC, "QE_REAL_MACH_PREC:\n  On entry, tol = 0, machine precision(X02AJC) = 1.11022e-16.\n"
                               "  Constraint: tol >= machine precision."}},
          {set(&Args::tol, nan), {QE_REAL_MACH_PREC, contains("tol = nan")}},
          {set(&Args::u, 1e-6),
           {QE_2_REAL_ARG_LE, "QE_2_REAL_ARG_LE:\n  On entry, u = 1e-06 while tol = 1e-06.\n"
                              "  These parameters must satisfy u > tol."}},
          {set(&Args::u, nan), {QE_2_REAL_ARG_LE, contains("u = nan")}},
          {set(&Args::u, std::numeric_limits<double>::infinity()),
           {QE_REAL, "QE_REAL:\n  On entry, u = inf.\n  Constraint: u is finite."}},
          {[](Args &a) {
             a.weighted = true;
             a.w = {1, 1, -1, 1};
           },
           {QE_REAL_ARRAY_CONS,
            "QE_REAL_ARRAY_CONS:\n  On entry, weights[2] = -1.\n  Constraint: weights[i] > 0, for i = 0,1,..n-1."}},
          {set(&Args::x, std::vector<double>{0, 2, 1, 3}),
           {QE_NOT_STRICTLY_INCREASING,
            "QE_NOT_STRICTLY_INCREASING:\n  The sequence x is not strictly increasing:\n  x[1] = 2, x[2] = 1."}},
          // A NaN is in no order.
          {set(&Args::x, std::vector<double>{0, nan, 2, 3}), {QE_NOT_STRICTLY_INCREASING, contains("x[1] = nan")}},
          // The checks in order.
          {set(&Args::null_x, true).set(&Args::n, 2), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::n, 2).set(&Args::maxcal, 2), {QE_INT_ARG_LT, contains("n = 2")}},
          {set(&Args::maxcal, 2).set(&Args::crit, 2.0), {QE_INT_ARG_LT, contains("maxcal = 2")}},
          {set(&Args::crit, 2.0).set(&Args::tol, 0.0), {QE_REAL, contains("crit = 2")}},
          {set(&Args::tol, 0.0).set(&Args::u, 0.0), {QE_REAL_MACH_PREC, contains("tol = 0")}},
          {set(&Args::u, 0.0).set(&Args::x, std::vector<double>{0, 2, 1, 3}), {QE_2_REAL_ARG_LE, contains("u = 0")}},
      });
}

TEST(G10acf, WorkerChecks) {
  const double x[] = {0, 1, 2, 3}, y[] = {1, 0, 1, 2}, w[] = {1, -1, 1, 1}, xn[] = {0, 1, NAN, 3};
  double yhat[4], c[9], res[4], h[4], wk[7 * 4 + 14], rss, df, rho;
  struct Row {
    const char *method, *weight;
    int n, ldc;
    double crit, u, tol;
    int maxcal;
    const double *x;
    int ifail;
  };
  const double eps = x02ajc();
  for (const Row &r : {Row{"C", "U", 2, 1, 3, 1, 1e-6, 10, x, 1}, Row{"C", "U", 4, 2, 3, 1, 1e-6, 10, x, 1},
                       Row{"X", "U", 4, 3, 3, 1, 1e-6, 10, x, 1}, Row{"G", "V", 4, 3, 3, 1, 1e-6, 10, x, 1},
                       Row{"D", "U", 4, 3, 2, 1, 1e-6, 10, x, 1}, Row{"d", "U", 4, 3, 4.5, 1, 1e-6, 10, x, 1},
                       Row{"C", "U", 4, 3, 3, 1, eps / 2, 10, x, 1}, Row{"C", "U", 4, 3, 3, 1e-6, 1e-6, 10, x, 1},
                       Row{"C", "U", 4, 3, 3, INFINITY, 1e-6, 10, x, 1}, Row{"C", "U", 4, 3, 3, 1, 1e-6, 2, x, 1}, Row{"g", "w", 4, 3, 3, 1, 1e-6, 10, x, 2},
                       Row{"c", "u", 4, 3, 3, 1, 1e-6, 10, xn, 3}, Row{"D", "U", 4, 3, 3.9, 1e-3, 1e-6, 10, x, 4},
                       Row{"d", "u", 4, 3, 3.5, 1e3, 1e-6, 50, x, 0}}) {
    int ifail = 1, maxcal = r.maxcal;
    double crit = r.crit;
    qel::byval::G10ACF(r.method, r.weight, r.n, r.x, y, w, yhat, c, r.ldc, &rss, &df, res, h, &crit, &rho, r.u,
                       r.tol, &maxcal, wk, &ifail, 1, 1);
    EXPECT_EQ(ifail, r.ifail) << r.method << r.weight << r.n << " " << r.crit << " " << r.u << " " << r.tol;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
