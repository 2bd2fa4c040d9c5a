// g02dac against R's fits, its edge cases and its argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "failure_table.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "regression_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::regression::Fit;
using qel::reference::regression::kFits;
using qel::testing::expect_normwise_close;
using qel::testing::Regression;

constexpr double kTol = qel::testing::kRegressionTol;

double largest(const double *v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s = std::max(s, std::fabs(v[i]));
  return s;
}

void expect_matches(const Regression &r, const Fit &f) {
  SCOPED_TRACE(f.name);
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_EQ(r.rank, f.rank);
  EXPECT_EQ(r.svd, f.rank < f.ip ? 1 : 0);
  EXPECT_EQ(r.df, f.df);
  const std::size_t np = static_cast<std::size_t>(f.ip);
  // An exact fit leaves residuals, rss, standard errors and covariances
  // that are rounding errors: they are measured against the estimates and
  // the response.
  const bool exact = f.rss < 1e-20;
  const double b_scale = largest(f.b, f.ip);
  const double y_scale = largest(f.y, f.n);
  expect_normwise_close(r.b, std::span<const double>(f.b, np), kTol, "b");
  expect_normwise_close(r.se, std::span<const double>(f.se, np), kTol, "se", exact ? b_scale : 0.0);
  expect_normwise_close(r.cov, std::span<const double>(f.cov, np * (np + 1) / 2), kTol, "cov", exact ? b_scale : 0.0);
  expect_normwise_close(r.res, std::span<const double>(f.res, static_cast<std::size_t>(f.n)), kTol, "res",
                        exact ? y_scale : 0.0);
  expect_normwise_close(r.h, std::span<const double>(f.h, static_cast<std::size_t>(f.n)), kTol, "h");
  if (exact) {
    EXPECT_LE(r.rss, 1e-24 * y_scale * y_scale * f.n);
  } else {
    EXPECT_NEAR(r.rss, f.rss, kTol * f.rss);
  }
  // Observations of weight 0 have residual and leverage exactly 0.
  if (f.w != nullptr)
    for (int i = 0; i < f.n; ++i)
      if (f.w[i] == 0.0) {
        EXPECT_EQ(r.res[static_cast<std::size_t>(i)], 0.0) << i;
        EXPECT_EQ(r.h[static_cast<std::size_t>(i)], 0.0) << i;
      }
}

TEST(MultipleRegression, MatchesR) {
  for (const Fit &f : kFits) {
    expect_matches(qel::testing::fit(f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.w, f.tol), f);
    // Spare columns in q change nothing.
    expect_matches(qel::testing::fit(f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.w, f.tol, 2), f);
  }
}

// The leverages sum to the rank; the weighted residuals are orthogonal to
// every column of the weighted design.
TEST(MultipleRegression, LeveragesAndResidualsOfTheWeightedDesign) {
  for (const Fit &f : kFits) {
    SCOPED_TRACE(f.name);
    const Regression r = qel::testing::fit(f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.w, f.tol);
    double trace = 0.0;
    for (double v : r.h) trace += v;
    EXPECT_NEAR(trace, f.rank, 1e-13 * f.n);
    for (int j = -1; j < f.m; ++j) {
      if (j < 0 ? !f.constant : f.sx[j] == 0) continue;
      double dot = 0.0, norm = 0.0;
      for (int i = 0; i < f.n; ++i) {
        const double sw = f.w ? std::sqrt(f.w[i]) : 1.0;
        const double d = sw * (j < 0 ? 1.0 : f.x[i * f.m + j]);
        dot += d * r.res[static_cast<std::size_t>(i)];
        norm += d * d;
      }
      EXPECT_LE(std::fabs(dot), 1e-13 * std::sqrt(norm) * (std::sqrt(f.rss) + largest(f.y, f.n))) << j;
    }
  }
}

// A common factor of the weights changes neither the estimates nor their
// covariance nor the leverages (R's lm with weights c w); the residuals
// scale by sqrt(c) and rss by c.  Weights near the underflow threshold
// (subnormal: their own rounding perturbs each by up to 5e-14) and large
// ones give the finite results of R's fit.
TEST(MultipleRegression, CommonWeightFactorAtExtremeScales) {
  for (const Fit &f : kFits) {
    if (f.rss < 1e-20) continue;
    for (const double c : {1e-310, 1e-300, 1e250}) {
      SCOPED_TRACE(::testing::Message() << f.name << " c = " << c);
      std::vector<double> w(static_cast<std::size_t>(f.n));
      for (int i = 0; i < f.n; ++i) w[static_cast<std::size_t>(i)] = c * (f.w ? f.w[i] : 1.0);
      const Regression r = qel::testing::fit(f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, w.data(), f.tol);
      ASSERT_EQ(r.rec.code, 0) << r.rec.message;
      const std::size_t np = static_cast<std::size_t>(f.ip);
      const double tol = c < 1e-307 ? 1e-11 : kTol;
      expect_normwise_close(r.b, std::span<const double>(f.b, np), tol, "b");
      expect_normwise_close(r.se, std::span<const double>(f.se, np), tol, "se");
      expect_normwise_close(r.cov, std::span<const double>(f.cov, np * (np + 1) / 2), tol, "cov");
      expect_normwise_close(r.h, std::span<const double>(f.h, static_cast<std::size_t>(f.n)), tol, "h");
      EXPECT_NEAR(r.rss / c, f.rss, tol * f.rss);
      // The estimates from the same factorisation (g02ddc, rss formed from
      // q) share the scaled covariance; g02ddc counts every observation in
      // df, so only the fits without weights compare.
      if (f.w != nullptr) continue;
      std::vector<double> q = r.q, p = r.p, b(np), se(np), cov(np * (np + 1) / 2);
      double rss = 0.0, df = 0.0;
      int svd = -1, rank = -1;
      QelErrorRecord rec{};
      g02ddc(f.n, f.ip, q.data(), r.tdq, &rss, &df, b.data(), se.data(), cov.data(), &svd, &rank, p.data(), f.tol,
             &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      expect_normwise_close(se, std::span<const double>(f.se, np), tol, "g02ddc se");
      expect_normwise_close(cov, std::span<const double>(f.cov, np * (np + 1) / 2), tol, "g02ddc cov");
    }
  }
}

// tol = 0 never takes the decomposition: a singular design stays on the
// full-rank path with rank ip.
TEST(MultipleRegression, ZeroToleranceKeepsTheFullRankPath) {
  const Fit &f = kFits[2];  // two equal columns
  ASSERT_STREQ(f.name, "rank_deficient");
  const Regression r = qel::testing::fit(f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.w, 0.0);
  EXPECT_EQ(r.svd, 0);
  EXPECT_EQ(r.rank, f.ip);
  EXPECT_EQ(r.df, f.n - f.ip);
}

// The decomposition path's factorisation: singular values in decreasing
// order from p[ip], and the minimum-length b has no component in the
// direction of the discarded singular vector.
TEST(MultipleRegression, DecompositionLeavesItsFactors) {
  const Fit &f = kFits[2];
  const Regression r = qel::testing::fit(f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.w, f.tol);
  ASSERT_EQ(r.svd, 1);
  const std::size_t np = static_cast<std::size_t>(f.ip);
  for (std::size_t k = 1; k < np; ++k) EXPECT_GE(r.p[np + k - 1], r.p[np + k]);
  EXPECT_LE(r.p[2 * np - 1], 1e-12 * r.p[np]);
  // Row ip-1 of P^T (unscaled: beyond the rank) is the null direction; b
  // is orthogonal to it, and the design's two equal columns get equal
  // estimates.
  double dot = 0.0;
  for (std::size_t j = 0; j < np; ++j) dot += r.p[2 * np + (np - 1) * np + j] * r.b[j];
  EXPECT_LE(std::fabs(dot), 1e-13 * largest(f.b, f.ip));
  EXPECT_NEAR(r.b[1], r.b[3], 1e-13 * largest(f.b, f.ip));
}

// n = ip with every weight positive: no residual degrees of freedom.  b
// and the leverages (1 for a square design of full rank) are returned; rss
// and the residuals are 0.
TEST(MultipleRegression, NoResidualDegreesOfFreedom) {
  const double x[] = {1.0, 2.0, -1.0, 0.5, 3.0, 1.0};
  const int sx[] = {1, 1};
  const double y[] = {1.0, 4.0, 2.0};
  const double w[] = {1.0, 2.0, 0.5};
  for (const double *weights : {static_cast<const double *>(nullptr), w}) {
    const Regression r = qel::testing::fit(true, 3, 2, x, sx, 3, y, weights, 1e-6);
    EXPECT_EQ(r.rec.code, QE_ZERO_DOF_RESID);
    EXPECT_EQ(std::string(r.rec.message),
              "QE_ZERO_DOF_RESID:\n  The degrees of freedom for the residuals are zero, i.e. the designated\n"
              "  number of parameters = the effective number of observations.");
    EXPECT_EQ(r.rss, 0.0);
    EXPECT_EQ(r.df, 0.0);
    EXPECT_EQ(r.res, std::vector<double>(3, 0.0));
    for (double v : r.h) EXPECT_NEAR(v, 1.0, 1e-14);
    // The design interpolates the three observations.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(r.b[0] + r.b[1] * x[2 * i] + r.b[2] * x[2 * i + 1], y[i], 1e-13) << i;
    EXPECT_EQ(r.se, std::vector<double>(3, -7.0)) << "se is not written";
  }
}

// Fewer positive weights than parameters, on the full-rank path: the
// estimates are not determined; this is refused, not returned with NaN
// standard errors as a success.
TEST(MultipleRegression, FewerPositiveWeightsThanParameters) {
  const double x[] = {1.0, 2.0, -1.0, 0.5, 3.0, 1.0, 2.0, 2.0};
  const int sx[] = {1, 1};
  const double y[] = {1.0, 4.0, 2.0, 3.0};
  const double w[] = {1.0, 0.0, 2.0, 0.0};
  const Regression r = qel::testing::fit(true, 4, 2, x, sx, 3, y, w, 0.0);
  EXPECT_EQ(r.rec.code, QE_BAD_SX_OR_IP);
  EXPECT_EQ(std::string(r.rec.message),
            "QE_BAD_SX_OR_IP:\n  Either a value of sx is < 0, or ip is incompatible with\n"
            "  mean and sx, or ip > the effective number of observations.");
  EXPECT_EQ(r.rss, 0.0);
  EXPECT_EQ(r.res, std::vector<double>(4, 0.0));
  EXPECT_EQ(r.se, std::vector<double>(3, -7.0));
  // The decomposition path counts the rank it finds: df = 2 - 2 = 0.
  const Regression d = qel::testing::fit(true, 4, 2, x, sx, 3, y, w, 1e-6);
  EXPECT_EQ(d.svd, 1);
  EXPECT_EQ(d.rank, 2);
  EXPECT_EQ(d.rec.code, QE_ZERO_DOF_RESID);
}

// One parameter on the decomposition path (tol above 1 takes it, since the
// condition number of a 1 by 1 R is 1, and retains no singular value): the
// work array of one element is not overrun, and the fit is of rank 0, the
// whole response left as residual.
TEST(MultipleRegression, OneParameterDecomposition) {
  const double x[] = {0.0, 0.0, 0.0, 0.0};
  const int sx[] = {0};
  const double y[] = {1.0, 2.0, 4.0, 5.0};
  const Regression r = qel::testing::fit(true, 4, 1, x, sx, 1, y, nullptr, 2.0);
  ASSERT_EQ(r.work.size(), 1u);
  EXPECT_EQ(r.rec.code, 0);
  EXPECT_EQ(r.svd, 1);
  EXPECT_EQ(r.rank, 0);
  EXPECT_EQ(r.df, 4.0);
  EXPECT_EQ(r.b[0], 0.0);
  EXPECT_NEAR(r.p[1], 2.0, 1e-15);  // the singular value: sqrt(4)
  EXPECT_NEAR(r.rss, 46.0, 1e-13);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.res[static_cast<std::size_t>(i)], y[i], 1e-14);
  EXPECT_EQ(r.se[0], 0.0);
}

TEST(MultipleRegression, ArgumentChecks) {
  struct Args {
    Qel_MeanTerm mean = Qel_MeanInclude;
    int n = 4, tdx = 2, m = 2, ip = 3, tdq = 4;
    double tol = 1e-6;
    std::vector<int> sx = {1, 1};
    std::vector<double> w = {1.0, 1.0, 1.0, 1.0};
    bool weights = true, q = true;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        std::vector<double> x(32, 1.0), y(8, 1.0), b(8, -1), se(8, -1), cov(36, -1), res(8, -1), h(8, -1),
            q(64, -1), p(80, -1), work(64, -1);
        for (int i = 0; i < 8; ++i) x[static_cast<std::size_t>(2 * i)] = i;
        double rss = -1, df = -1;
        int svd = -1, rank = -1;
        QelErrorRecord rec{};
        g02dac(a.mean, a.n, x.data(), a.tdx, a.m, a.sx.data(), a.ip, y.data(), a.weights ? a.w.data() : nullptr,
               &rss, &df, b.data(), se.data(), cov.data(), res.data(), h.data(), a.q ? q.data() : nullptr, a.tdq,
               &svd, &rank, p.data(), a.tol, work.data(), &rec);
        EXPECT_EQ(svd, 0) << "cleared before any check";
        EXPECT_EQ(b[0], -1.0);
        return rec;
      },
      {
          {set(&Args::q, false).set(&Args::n, 0), {QE_BAD_PARAM, illegal_parameter("q")}},
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::m, 0).set(&Args::ip, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."}},
          {set(&Args::ip, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ip must not be less than 1: ip = 0."}},
          {set(&Args::n, 2),
           {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, n =  2 while ip =  3.\n  These parameters must satisfy n >= ip."}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2.\n  These parameters must satisfy tdx >= m.")}},
          {set(&Args::tdq, 3),
           {QE_2_INT_ARG_LT, contains("tdq =  3 while ip+1 =  4.\n  These parameters must satisfy tdq >= ip+1.")}},
          {set(&Args::tol, -1.0), {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, tol must not be less than 0.0e0: tol = -1."}},
          {set(&Args::tol, nan), {QE_REAL_ARG_LT, contains("tol = nan")}},
          {set(&Args::mean, 1360), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::w, std::vector<double>{1.0, 1.0, 1.0, -2.5}),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, wt[  3] must not be less than 0: wt[  3] = -2.5."}},
          {set(&Args::w, std::vector<double>{nan, 1.0, 1.0, 1.0}), {QE_REAL_ARG_LT, contains("wt[  0] = nan")}},
          {set(&Args::sx, std::vector<int>{1, -1}),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, sx[  1] must not be less than 0: sx[  1] = -1."}},
          {set(&Args::ip, 2), {QE_BAD_SX_OR_IP, contains("ip is incompatible with")}},
          {set(&Args::mean, Qel_MeanZero).set(&Args::sx, std::vector<int>{0, 0}).set(&Args::ip, 1),
           {QE_BAD_SX_OR_IP, contains("ip is incompatible with")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
