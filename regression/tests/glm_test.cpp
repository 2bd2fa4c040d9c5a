// The generalised linear models against R's glm() for every family and
// link, the fitting engine's choice of factorisation from iteration to
// iteration, the monitoring, and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "failure_table.h"
#include "glm_reference.h"
#include "regression/internal_glm.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::glm::Fit;
using qel::reference::glm::kFits;
using qel::testing::expect_normwise_close;

// The iterations stop on the change of the deviance, which near the
// optimum is of the order of the square of the estimates' remaining error:
// with tol = 1e-15 (the deviance's own rounding is near 1e-14 here) the
// estimates and everything formed from them agree with R's, iterated to
// the limit of the arithmetic, to 2e-8 of the largest element at worst
// (the gamma fits, whose deviance carries the large constant 2 (ln y + 1)
// per observation).
constexpr double kGlmTol = 1e-7;

struct Glm {
  int n = 0, ip = 0, tdv = 0;
  double scale = 0, dev = -1, df = -1;
  int rank = -1;
  std::vector<double> b, se, cov, v;
  QelErrorRecord rec{};

  std::vector<double> column(int k) const {
    std::vector<double> c(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i * tdv + k)];
    return c;
  }
};

// A file for the monitoring of one test, removed first.
std::string temp_path(const char *tag) {
  const std::string p = (std::filesystem::temp_directory_path() / (std::string("qel_glm_") + tag + ".txt")).string();
  std::remove(p.c_str());
  return p;
}

std::string read_and_remove(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

struct Options {
  double tol = 1e-15;
  int max_iter = 100;
  int print_iter = 0;
  const char *outfile = nullptr;
  double eps = 0.0;
  double scale = 0.0;
};

// Fits family f.family with f's link, data, weights and offset.
Glm fit_glm(char family, int link, double power, bool constant, int n, int m, const double *x, const int *sx, int ip,
            const double *y, const double *t, const double *w, const double *offset, const Options &o = {}) {
  Glm g;
  g.n = n;
  g.ip = ip;
  g.tdv = ip + 7;
  g.scale = o.scale;
  const std::size_t np = static_cast<std::size_t>(ip);
  g.b.assign(np, -7.0);
  g.se.assign(np, -7.0);
  g.cov.assign(np * (np + 1) / 2, -7.0);
  g.v.assign(static_cast<std::size_t>(n * g.tdv), -7.0);
  const Qel_MeanTerm mean = constant ? Qel_MeanInclude : Qel_MeanZero;
  switch (family) {
    case 'N':
      g02gac(link, mean, n, x, m, m, sx, ip, y, w, offset, &g.scale, power, &g.dev, &g.df, g.b.data(), &g.rank,
             g.se.data(), g.cov.data(), g.v.data(), g.tdv, o.tol, o.max_iter, o.print_iter, o.outfile, o.eps, &g.rec);
      break;
    case 'B':
      g02gbc(link, mean, n, x, m, m, sx, ip, y, t, w, offset, &g.dev, &g.df, g.b.data(), &g.rank, g.se.data(),
             g.cov.data(), g.v.data(), g.tdv, o.tol, o.max_iter, o.print_iter, o.outfile, o.eps, &g.rec);
      break;
    case 'P':
      g02gcc(link, mean, n, x, m, m, sx, ip, y, w, offset, power, &g.dev, &g.df, g.b.data(), &g.rank, g.se.data(),
             g.cov.data(), g.v.data(), g.tdv, o.tol, o.max_iter, o.print_iter, o.outfile, o.eps, &g.rec);
      break;
    default:
      g02gdc(link, mean, n, x, m, m, sx, ip, y, w, offset, &g.scale, power, &g.dev, &g.df, g.b.data(), &g.rank,
             g.se.data(), g.cov.data(), g.v.data(), g.tdv, o.tol, o.max_iter, o.print_iter, o.outfile, o.eps, &g.rec);
      break;
  }
  return g;
}

Glm fit_glm(const Fit &f, const Options &o = {}) {
  return fit_glm(f.family, f.link, f.power, f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.t, f.w, f.offset, o);
}

TEST(GeneralisedLinearModels, MatchR) {
  for (const Fit &f : kFits) {
    SCOPED_TRACE(f.name);
    const Glm g = fit_glm(f);
    ASSERT_EQ(g.rec.code, 0) << g.rec.message;
    const std::size_t n = static_cast<std::size_t>(f.n);
    const std::size_t np = static_cast<std::size_t>(f.ip);
    EXPECT_EQ(g.rank, f.ip);
    EXPECT_EQ(g.df, f.df);
    EXPECT_NEAR(g.dev, f.dev, kGlmTol * std::fabs(f.dev));
    if (f.family == 'N' || f.family == 'G') {
      EXPECT_NEAR(g.scale, f.scale, kGlmTol * f.scale);
    }
    expect_normwise_close(g.b, std::span<const double>(f.b, np), kGlmTol, "b");
    expect_normwise_close(g.se, std::span<const double>(f.se, np), kGlmTol, "se");
    expect_normwise_close(g.cov, std::span<const double>(f.cov, np * (np + 1) / 2), kGlmTol, "cov");
    expect_normwise_close(g.column(0), std::span<const double>(f.eta, n), kGlmTol, "eta");
    expect_normwise_close(g.column(1), std::span<const double>(f.mu, n), kGlmTol, "mu");
    expect_normwise_close(g.column(4), std::span<const double>(f.res, n), kGlmTol, "residuals");
    expect_normwise_close(g.column(5), std::span<const double>(f.h, n), kGlmTol, "leverages");
  }
}

// A binomial fit with every weight the same power of two c: the iteration
// stops on the absolute change of the deviance, so only fits whose
// deviances are all far below tol follow the same path; of those, one with
// c = 2^-1030 (a subnormal weight, exact) has the estimates of one with
// c = 2^-900 and the covariance 2^130 times as large, where that is
// representable (infinite beyond), and standard errors 2^65 times as large,
// all finite.  The second is far from any overflow; the first once gave
// infinite standard errors and NaN covariances.
TEST(GeneralisedLinearModels, BinomialSubnormalWeights) {
  for (const Fit &f : kFits) {
    if (f.family != 'B' || f.w != nullptr) continue;
    SCOPED_TRACE(f.name);
    const auto fit_with = [&](double c) {
      const std::vector<double> w(static_cast<std::size_t>(f.n), c);
      return fit_glm(f.family, f.link, f.power, f.constant, f.n, f.m, f.x, f.sx, f.ip, f.y, f.t, w.data(), f.offset);
    };
    const Glm normal = fit_with(std::ldexp(1.0, -900));
    const Glm tiny = fit_with(std::ldexp(1.0, -1030));
    ASSERT_EQ(normal.rec.code, 0) << normal.rec.message;
    ASSERT_EQ(tiny.rec.code, 0) << tiny.rec.message;
    const std::size_t np = static_cast<std::size_t>(f.ip);
    for (std::size_t j = 0; j < np; ++j) {
      EXPECT_NEAR(tiny.b[j], normal.b[j], 1e-13 * std::fabs(normal.b[j])) << j;
      ASSERT_TRUE(std::isfinite(tiny.se[j])) << j;
      EXPECT_NEAR(tiny.se[j], std::ldexp(normal.se[j], 65), 1e-13 * std::ldexp(normal.se[j], 65)) << j;
    }
    for (std::size_t k = 0; k < np * (np + 1) / 2; ++k) {
      const double expected = std::ldexp(normal.cov[k], 130);
      if (std::isinf(expected)) {
        EXPECT_EQ(tiny.cov[k], expected) << k;
      } else {
        EXPECT_NEAR(tiny.cov[k], expected, 1e-13 * std::ldexp(normal.cov[0], 130)) << k;
      }
    }
  }
}

// The leverages of a full-rank weighted fit sum to the number of
// parameters; the root weights in column 3 are 0 exactly where an
// observation takes no part, and column 2 holds the variance factor of
// the fitted values.
TEST(GeneralisedLinearModels, ColumnsOfTheObservations) {
  for (const Fit &f : kFits) {
    SCOPED_TRACE(f.name);
    const Glm g = fit_glm(f);
    ASSERT_EQ(g.rec.code, 0);
    double trace = 0.0;
    for (int i = 0; i < f.n; ++i) {
      const double *vi = &g.v[static_cast<std::size_t>(i * g.tdv)];
      trace += vi[5];
      const bool out = (f.w != nullptr && f.w[i] == 0.0) || (f.t != nullptr && f.t[i] == 0.0);
      if (out) {
        EXPECT_EQ(vi[3], 0.0) << i;
        EXPECT_EQ(vi[4], 0.0) << i;
        EXPECT_EQ(vi[5], 0.0) << i;
        continue;
      }
      EXPECT_GT(std::fabs(vi[3]), 0.0) << i;
      const double mu = vi[1];
      double variance = 1.0;
      if (f.family == 'P') variance = mu;
      if (f.family == 'G') variance = mu * mu;
      if (f.family == 'B') variance = mu * (f.t[i] - mu) / f.t[i];
      EXPECT_NEAR(vi[2], 1.0 / std::sqrt(variance), 1e-12 / std::sqrt(variance)) << i;
    }
    EXPECT_NEAR(trace, f.ip, 1e-10);
  }
}

// A binomial observation with a zero total takes no part: eta = mu = 0 in
// its row after the fit, and the degrees of freedom leave it out.
TEST(GeneralisedLinearModels, ZeroBinomialTotal) {
  const Fit &f = kFits[7];
  ASSERT_EQ(std::string(f.name), "binomial_cloglog");
  ASSERT_EQ(f.t[4], 0.0);
  const Glm g = fit_glm(f);
  ASSERT_EQ(g.rec.code, 0);
  EXPECT_EQ(g.v[static_cast<std::size_t>(4 * g.tdv)], 0.0);
  EXPECT_EQ(g.v[static_cast<std::size_t>(4 * g.tdv + 1)], 0.0);
  EXPECT_EQ(g.df, f.n - 1 - f.ip);
}

// A given scale multiplies the unscaled covariance and stays as given.
TEST(GeneralisedLinearModels, GivenScale) {
  for (const Fit &f : kFits) {
    if (f.family != 'N' && f.family != 'G') continue;
    SCOPED_TRACE(f.name);
    Options o;
    o.scale = 2.0;
    const Glm g = fit_glm(f, o);
    ASSERT_EQ(g.rec.code, 0);
    EXPECT_EQ(g.scale, 2.0);
    const std::size_t np = static_cast<std::size_t>(f.ip);
    std::vector<double> want(f.cov, f.cov + np * (np + 1) / 2);
    for (double &c : want) c *= 2.0 / f.scale;
    expect_normwise_close(g.cov, want, kGlmTol, "cov");
  }
}

// Without enough iterations the fit warns, with the limit in its message,
// and still returns every output: ten iterations when max_iter is 0.
TEST(GeneralisedLinearModels, IterationLimit) {
  const Fit &f = kFits[15];  // gamma, identity link: slow to settle
  ASSERT_EQ(std::string(f.name), "gamma_identity");
  for (const int limit : {0, 1}) {
    SCOPED_TRACE(limit);
    Options o;
    o.max_iter = limit;
    o.tol = 1e-300;  // replaced by ten times the machine precision
    const Glm g = fit_glm(f, o);
    ASSERT_EQ(g.rec.code, QE_LSQ_ITER_NOT_CONV);
    EXPECT_NE(std::string(g.rec.message).find(limit == 0 ? "max_iter = 10 iterations" : "max_iter = 1 iterations"),
              std::string::npos)
        << g.rec.message;
    EXPECT_EQ(g.df, f.df);
    for (double s : g.se) EXPECT_GT(s, 0.0);
    if (limit == 1) {
      // One weighted least-squares step from the starting values already
      // comes close to the estimates.
      expect_normwise_close(g.b, std::span<const double>(f.b, static_cast<std::size_t>(f.ip)), 0.5, "b");
    }
  }
}

// The monitoring goes to the named file, appended: the iteration with its
// deviance and the estimates, every print_iter-th iteration, and not in
// the final pass.
TEST(GeneralisedLinearModels, MonitoringToAFile) {
  const Fit &f = kFits[8];  // Poisson, log link
  const std::string path = temp_path("monitor");
  Options o;
  o.print_iter = 2;
  o.outfile = path.c_str();
  const Glm g = fit_glm(f, o);
  ASSERT_EQ(g.rec.code, 0);
  const std::string s = read_and_remove(path);
  EXPECT_EQ(s.rfind("Iteration 2   Deviance = ", 0), 0u) << s;
  EXPECT_EQ(s.find("Iteration 1 "), std::string::npos);
  EXPECT_NE(s.find("\nbeta[  0] = "), std::string::npos);
  EXPECT_NE(s.find("\nbeta[  2] = "), std::string::npos);
  EXPECT_EQ(s.find("singular"), std::string::npos);
  // The last block shows the final deviance (to the five decimals printed).
  const std::size_t last = s.rfind("Deviance = ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NEAR(std::stod(s.substr(last + 11)), f.dev, 1e-5 * f.dev);
}

// A file name longer than the print record holds is refused before the
// fit, and nothing is created; "stdin" is refused too.
TEST(GeneralisedLinearModels, OutputNames) {
  const Fit &f = kFits[1];
  const std::string name =
      (std::filesystem::temp_directory_path() / ("qel_glm_" + std::string(600, 'a'))).string();
  Options o;
  o.print_iter = 1;
  o.outfile = name.c_str();
  Glm g = fit_glm(f, o);
  EXPECT_EQ(g.rec.code, QE_NOT_APPEND_FILE);
  EXPECT_EQ(g.b[0], -7.0);
  std::FILE *probe = std::fopen(name.substr(0, 511).c_str(), "r");
  EXPECT_EQ(probe, nullptr);
  if (probe != nullptr) std::fclose(probe);
  o.outfile = "stdin";
  g = fit_glm(f, o);
  EXPECT_EQ(g.rec.code, QE_NOT_APPEND_FILE);
  EXPECT_STREQ(g.rec.message, "QE_NOT_APPEND_FILE:\n  Cannot open file stdin for appending.");
}

// A column that is a multiple of another: every iteration decomposes R,
// the rank is one less, the estimates are the minimum-length solution
// (the two columns share the effect in proportion to their scale) with
// the fitted values of the full-rank fit, and the monitoring says so.
TEST(GeneralisedLinearModels, DependentColumns) {
  const Fit &f = kFits[8];  // Poisson, log link, weights, offset
  ASSERT_EQ(f.m, 2);
  std::vector<double> x(static_cast<std::size_t>(3 * f.n));
  for (int i = 0; i < f.n; ++i) {
    x[static_cast<std::size_t>(3 * i)] = f.x[2 * i];
    x[static_cast<std::size_t>(3 * i + 1)] = f.x[2 * i + 1];
    x[static_cast<std::size_t>(3 * i + 2)] = 2.0 * f.x[2 * i + 1];
  }
  const int sx[] = {1, 1, 1};
  const std::string path = temp_path("singular");
  Options o;
  o.print_iter = 1;
  o.outfile = path.c_str();
  o.eps = 1e-10;
  const Glm g = fit_glm('P', f.link, 1.0, true, f.n, 3, x.data(), sx, 4, f.y, nullptr, f.w, f.offset, o);
  const std::string s = read_and_remove(path);
  ASSERT_EQ(g.rec.code, 0) << g.rec.message;
  EXPECT_EQ(g.rank, 3);
  EXPECT_EQ(g.df, f.df);
  EXPECT_NEAR(g.dev, f.dev, kGlmTol * f.dev);
  // beta_2 x + beta_3 (2 x) with beta_3 = 2 beta_2: the minimum length.
  const double effect = f.b[2];
  const double want[] = {f.b[0], f.b[1], effect / 5.0, 2.0 * effect / 5.0};
  expect_normwise_close(g.b, want, kGlmTol, "b");
  expect_normwise_close(g.column(1), std::span<const double>(f.mu, static_cast<std::size_t>(f.n)), kGlmTol, "mu");
  expect_normwise_close(g.column(5), std::span<const double>(f.h, static_cast<std::size_t>(f.n)), kGlmTol, "leverages");
  // The standard errors of the shared effect split as the estimates do.
  EXPECT_NEAR(g.se[0], f.se[0], kGlmTol * f.se[0]);
  EXPECT_NEAR(g.se[2], f.se[2] / 5.0, kGlmTol * f.se[2]);
  EXPECT_EQ(s.find("Iteration 1   Deviance = "), 0u) << s;
  EXPECT_NE(s.find("\nWeighted Least-square equations are singular\nbeta[  0] = "), std::string::npos) << s;
}

// ---------------------------------------------------------------------------
// The engine with a link derivative that changes which observations take
// part from one iteration to the next, so that R needs the decomposition
// in some iterations and not in others.  The design: a constant and two
// columns that are equal except in observation 0; y = 1 + 2 x1 + 3 x2
// exactly.

constexpr int kN = 6;
constexpr double kEngineX[] = {0.0, 1.0, 1.0, 1.0, 2.0, 2.0, 3.0, 3.0, 4.0, 4.0, 5.0, 5.0};
constexpr int kEngineSx[] = {1, 1};
thread_local int engine_calls = 0;
thread_local int engine_pattern = 0;

// Identity link; the derivative is 1, except 0 for observation 0 in the
// iterations the pattern names (and, in pattern 2, for all but
// observation 1 from the second iteration on).
void patterned_derivative(int n, int, const double *, double *, double *d, double, const double *, int) {
  ++engine_calls;
  for (int i = 0; i < n; ++i) d[i] = 1.0;
  switch (engine_pattern) {
    case 0:  // observation 0 leaves after the first iteration
      if (engine_calls >= 2) d[0] = 0.0;
      break;
    case 1:  // observation 0 joins after the first iteration
      if (engine_calls == 1) d[0] = 0.0;
      break;
    default:  // rank 2 in the first iteration, 1 in the second
      if (engine_calls == 1) d[0] = 0.0;
      if (engine_calls >= 2)
        for (int i = 0; i < n; ++i) d[i] = i == 1 ? 1.0 : 0.0;
      break;
  }
}

struct Engine {
  double y[kN], mu[kN], eta[kN], vf[kN], rw[kN], aux[kN] = {}, offset[kN] = {};
  double design[kN * 3], b[3] = {}, work[3 * 6 / 2 + 11], dev = -1;
  int rank = -1, svd = -1, iterations = 0;
  qel::GlmEnd end = qel::GlmEnd::kConverged;
  double power = 1.0;
  QelPrintRecord print{};

  explicit Engine(int pattern) {
    engine_pattern = pattern;
    engine_calls = 0;
    for (int i = 0; i < kN; ++i) {
      y[i] = 1.0 + 2.0 * kEngineX[2 * i] + 3.0 * kEngineX[2 * i + 1];
      mu[i] = eta[i] = y[i];
      vf[i] = 1.0;
    }
    const qel::GlmFamily family{&qel::qel_glm_inverse_link, &patterned_derivative, &qel::qel_glm_normal_deviance,
                                &qel::qel_glm_normal_weights, 'I'};
    const qel::GlmModel model{Qel_MeanInclude, kN, kEngineX, 2, 2, kEngineSx, 3, y, nullptr, kN, offset};
    const qel::GlmControl control{1e-12, 20, 0, &print, 1e-10};
    qel::GlmArrays arrays{mu, eta, vf, rw, aux, power, design, 3, work};
    qel::GlmFit fit{.b = b, .dev = &dev};
    end = qel::qel_glm_irls(family, model, control, arrays, fit);
    rank = fit.rank;
    svd = fit.svd;
    iterations = fit.iterations;
    power = arrays.power;
  }
};

// Observation 0 leaving after the first (full-rank) iteration: the later
// iterations decompose R at rank 2 without a rank change, and the
// estimates are the minimum-length solution on the other observations,
// where y = 1 + 5 x1.  Observation 0 joining after the first
// (rank-deficient) iteration: the later iterations use R itself, with the
// flag cleared and the rank full, and the fit is exact.
TEST(GlmEngine, FactorisationOfEachIteration) {
  struct Case {
    int pattern, svd, rank;
    double b[3];
  };
  const Case cases[] = {{0, 1, 2, {1.0, 2.5, 2.5}}, {1, 0, 3, {1.0, 2.0, 3.0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pattern);
    const Engine e(c.pattern);
    EXPECT_EQ(e.end, qel::GlmEnd::kConverged);
    EXPECT_EQ(e.svd, c.svd);
    EXPECT_EQ(e.rank, c.rank);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(e.b[j], c.b[j], 1e-12) << j;
  }
  // The covariance read from the final factorisation of the first case is
  // the generalised inverse of X^T X over observations 1..5: for (1, x),
  // x = 1..5, X^T X = [[5, 15], [15, 55]] with inverse
  // [[1.1, -0.3], [-0.3, 0.1]]; the two equal columns share the slope as
  // halves, so each carries a quarter of its variance.
  Engine e(0);
  double cov[6];
  double scratch[6];
  const int s = qel::qel_glm_covariance(3, e.rank, e.svd, e.design, 3, cov, scratch);
  const double want[] = {1.1, -0.15, 0.025, -0.15, 0.025, 0.025};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(std::ldexp(cov[k], -2 * s), want[k], 1e-12) << k;
}

// A rank change between decompositions (2, then 1) ends the fit with
// kRankChanged, and the design area already holds S^-1 P^T: the covariance
// read from it is the generalised inverse of the weighted design's cross
// products, A^T A C A^T A = A^T A.
TEST(GlmEngine, RankChangeLeavesScaledFactors) {
  Engine e(2);
  EXPECT_EQ(e.end, qel::GlmEnd::kRankChanged);
  EXPECT_EQ(e.svd, 1);
  EXPECT_EQ(e.rank, 1);
  double packed[6];
  double scratch[6];
  const int s = qel::qel_glm_covariance(3, e.rank, e.svd, e.design, 3, packed, scratch);
  for (double &v : packed) v = std::ldexp(v, -2 * s);
  double c[3][3];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i <= j; ++i) c[i][j] = c[j][i] = packed[j * (j + 1) / 2 + i];
  double ata[3][3] = {};
  for (int k = 0; k < kN; ++k) {
    const double row[] = {e.rw[k], e.rw[k] * kEngineX[2 * k], e.rw[k] * kEngineX[2 * k + 1]};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ata[i][j] += row[i] * row[j];
  }
  double ac[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) ac[i][j] += ata[i][k] * c[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += ac[i][k] * ata[k][j];
      EXPECT_NEAR(s, ata[i][j], 1e-10) << i << "," << j;
    }
}

// ---------------------------------------------------------------------------
// The families' terms at the points where their formulas change.

TEST(GlmFamilies, DevianceTerms) {
  double zero = 0.0;
  double t3 = 3.0;
  EXPECT_DOUBLE_EQ(qel::qel_glm_poisson_deviance(1.5, 0.0, &zero), 3.0);
  EXPECT_EQ(zero, 0.0);
  EXPECT_DOUBLE_EQ(qel::qel_glm_binomial_deviance(1.0, 0.0, &t3), 2.0 * 3.0 * std::log(1.5));
  EXPECT_DOUBLE_EQ(qel::qel_glm_binomial_deviance(2.0, 3.0, &t3), 2.0 * 3.0 * std::log(1.5));
  EXPECT_EQ(t3, 3.0);
  EXPECT_DOUBLE_EQ(qel::qel_glm_gamma_deviance(2.0, 0.0, &zero), 2.0 * std::log(2.0));
  double mark = 0.0;
  EXPECT_EQ(qel::qel_glm_poisson_deviance(0.0, 1.0, &mark), 0.0);
  EXPECT_EQ(mark, -1.0);
  mark = 0.0;
  EXPECT_EQ(qel::qel_glm_gamma_deviance(-1.0, 1.0, &mark), 0.0);
  EXPECT_EQ(mark, -1.0);
}

TEST(GlmFamilies, BinomialLinksAndStartingValues) {
  double t[] = {10.0};
  double eta[] = {40.0};
  double mu[] = {-1.0};
  double power = 0.0;
  int ok = -1;
  qel::qel_glm_binomial_inverse_link(1, 'G', eta, mu, t, &power, nullptr, 1, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(power, x02ajc());
  eta[0] = 36.0;
  qel::qel_glm_binomial_inverse_link(1, 'g', eta, mu, t, &power, nullptr, 1, &ok);
  EXPECT_EQ(ok, 1);
  // Complementary log-log far in the lower tail: t (1 - exp(-e^eta)) with
  // no cancellation, t e^eta (1 - e^eta / 2) to the precision shown.
  eta[0] = -30.0;
  qel::qel_glm_binomial_inverse_link(1, 'C', eta, mu, t, &power, nullptr, 1, &ok);
  EXPECT_EQ(ok, 1);
  const double small = std::exp(-30.0);
  EXPECT_NEAR(mu[0], 10.0 * small * (1.0 - small / 2.0), 1e-15 * 10.0 * small);
  // Probit starting value for y = 0, t = 1: the lower quartile of the
  // standard normal (scipy.stats.norm.ppf(0.25)).
  const double y0[] = {0.0};
  const double t1[] = {1.0};
  double m0[1], e0[1];
  qel::qel_glm_binomial_initial_values(1, 'P', y0, t1, m0, e0, nullptr, 1, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_NEAR(e0[0], -0.6744897501960817, 1e-12);
  EXPECT_DOUBLE_EQ(m0[0], 0.25);
}

TEST(GlmFamilies, SharedLinkRanges) {
  struct Case {
    int link;
    double power, eta;
    int ok;
    double mu;
  };
  const Case cases[] = {
      {'L', 1.0, 709.0, 0, 0.0},          {'L', 1.0, -700.0, 1, std::exp(-700.0)},
      {'R', 1.0, 0.0, 0, 0.0},            {'R', 1.0, -4.0, 1, -0.25},
      {'E', 0.5, -3.0, 1, 9.0},           {'E', -1.0, 0.0, 0, 0.0},
      {'E', -0.5, 2.0, 1, 0.25},          {'E', 0.4, -1.0, 0, 0.0},
      {'E', 0.4, 0.0, 1, 0.0},            {'E', 2.0, 0.0, 0, 0.0},
      {'E', 2.0, 4.0, 1, 2.0},            {'S', 1.0, -3.0, 1, 9.0},
      {'i', 1.0, -3.0, 1, -3.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<char>(c.link) << " power " << c.power << " eta " << c.eta);
    double eta[] = {c.eta};
    double mu[] = {-99.0};
    double power = c.power;
    int ok = -1;
    qel::qel_glm_inverse_link(1, c.link, eta, mu, nullptr, &power, nullptr, 1, &ok);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_NEAR(mu[0], c.mu, 1e-15 * std::fabs(c.mu));
    }
  }
}

// ---------------------------------------------------------------------------

TEST(GeneralisedLinearModels, ArgumentChecks) {
  struct Args {
    char family = 'N';
    int link = Qel_Iden;
    Qel_MeanTerm mean = Qel_MeanInclude;
    int n = 6, m = 2, ip = 3, tdv = 9, max_iter = 10;
    double scale = 0.0, power = 1.0, tol = 1e-8, eps = 1e-10;
    std::vector<int> sx = {1, 1};
    std::vector<double> y = {1, 2, 3, 5, 4, 6}, t = {6, 6, 6, 6, 6, 6}, w = {1, 1, 1, 1, 1, 1};
    bool weights = false, totals = true;
    const char *outfile = nullptr;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string long_name(600, 'x');
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double x[] = {0, 1, 1, 0, 2, 1, 3, 0, 4, 1, 5, 0};
        std::vector<double> b(8, -1), se(8, -1), cov(40, -1), v(80, -1);
        double dev = -1, df = -1;
        int rank = -1;
        QelErrorRecord rec{};
        const double *w = a.weights ? a.w.data() : nullptr;
        switch (a.family) {
          case 'N':
            g02gac(a.link, a.mean, a.n, x, 2, a.m, a.sx.data(), a.ip, a.y.data(), w, nullptr, &a.scale, a.power, &dev,
                   &df, b.data(), &rank, se.data(), cov.data(), v.data(), a.tdv, a.tol, a.max_iter, 0, a.outfile,
                   a.eps, &rec);
            break;
          case 'B':
            g02gbc(a.link, a.mean, a.n, x, 2, a.m, a.sx.data(), a.ip, a.y.data(), a.totals ? a.t.data() : nullptr, w,
                   nullptr, &dev, &df,
                   b.data(), &rank, se.data(), cov.data(), v.data(), a.tdv, a.tol, a.max_iter, 0, a.outfile, a.eps,
                   &rec);
            break;
          case 'P':
            g02gcc(a.link, a.mean, a.n, x, 2, a.m, a.sx.data(), a.ip, a.y.data(), w, nullptr, a.power, &dev, &df,
                   b.data(), &rank, se.data(), cov.data(), v.data(), a.tdv, a.tol, a.max_iter, 0, a.outfile, a.eps,
                   &rec);
            break;
          default:
            g02gdc(a.link, a.mean, a.n, x, 2, a.m, a.sx.data(), a.ip, a.y.data(), w, nullptr, &a.scale, a.power,
                   &dev, &df, b.data(), &rank, se.data(), cov.data(), v.data(), a.tdv, a.tol, a.max_iter, 0,
                   a.outfile, a.eps, &rec);
            break;
        }
        EXPECT_EQ(b[0], -1.0);
        return rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::max_iter, -1), {QE_INT_ARG_LT, contains("max_iter must not be less than 0: max_iter = -1.")}},
          {set(&Args::tdv, 8),
           {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tdv =  8 while ip =  3.\n  These parameters must satisfy tdv >= ip+6."}},
          {set(&Args::scale, -1.0), {QE_REAL_ARG_LT, contains("scale must not be less than 0.0: scale = -1.")}},
          {set(&Args::link, Qel_Expo).set(&Args::power, 0.0),
           {QE_REAL_ENUM_ARG_CONS, "QE_REAL_ENUM_ARG_CONS:\n  On entry, ex_power = 0 and link = Qel_Expo.\n"
                                   "  These parameters must satisfy link == Qel_Expo && ex_power != 0.0."}},
          {set(&Args::tol, -1e-20), {QE_REAL_ARG_LT, contains("tol must not be less than 0.0: tol = -1e-20.")}},
          {set(&Args::eps, nan), {QE_REAL_ARG_LT, contains("eps = nan")}},
          {set(&Args::link, Qel_Logistic), {QE_BAD_PARAM, illegal_parameter("link")}},
          {set(&Args::mean, 1360), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::outfile, "stdin"), {QE_NOT_APPEND_FILE, contains("Cannot open file stdin for appending.")}},
          {set(&Args::outfile, long_name.c_str()), {QE_NOT_APPEND_FILE, contains("Cannot open file xxxxxxxxxx")}},
          {set(&Args::weights, true).set(&Args::w, std::vector<double>{1, 1, 1, 1, 1, -0.5}),
           {QE_REAL_ARG_LT, contains("wt[5] must not be less than 0.0: wt[5] = -0.5.")}},
          {set(&Args::sx, std::vector<int>{1, -2}), {QE_INT_ARG_LT, contains("sx[1] must not be less than 0: sx[1] = -2.")}},
          {set(&Args::ip, 2), {QE_IP_INCOMP_SX, contains("ip is incompatible with parameters mean and sx")}},
          {set(&Args::weights, true).set(&Args::w, std::vector<double>{1, 0, 0, 1, 0, 0}),
           {QE_IP_GT_OBSERV, contains("greater than the effective number of observations")}},
          // The other families apply the defaults first: a tiny negative
          // tolerance is replaced, not refused.
          {set(&Args::family, 'P').set(&Args::link, Qel_Log).set(&Args::tol, -1e-20).set(&Args::eps, -1e-20)
               .set(&Args::mean, 1360),
           {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::family, 'P').set(&Args::link, Qel_Expo).set(&Args::power, 0.0),
           {QE_REAL_ENUM_ARG_CONS, contains("ex_power = 0 and link = Qel_Expo")}},
          {set(&Args::family, 'P').set(&Args::link, Qel_Log).set(&Args::y, std::vector<double>{1, 2, -3, 5, 4, 6}),
           {QE_REAL_ARG_LT, contains("y[2] must not be less than 0.0: y[2] = -3.")}},
          {set(&Args::family, 'G').set(&Args::link, Qel_Log).set(&Args::scale, nan),
           {QE_REAL_ARG_LT, contains("scale = nan")}},
          {set(&Args::family, 'B').set(&Args::link, Qel_Iden), {QE_BAD_PARAM, illegal_parameter("link")}},
          {set(&Args::family, 'B').set(&Args::totals, false).set(&Args::n, 1),
           {QE_BAD_PARAM, illegal_parameter("binom_t")}},
          {set(&Args::family, 'B').set(&Args::link, Qel_Probit).set(&Args::y, std::vector<double>{1, 2, 5, 5, 4, 6})
               .set(&Args::t, std::vector<double>{6, 6, 4, 6, 6, 6}),
           {QE_2_REAL_ARG_GT, "QE_2_REAL_ARG_GT:\n  On entry, y[2] = 5 while binom_t[2] = 4.\n"
                              "  These parameters must satisfy y[2] <= binom_t[2]."}},
          {set(&Args::family, 'B').set(&Args::link, Qel_Compl).set(&Args::t, std::vector<double>{6, 6, 6, -1, 6, 6}),
           {QE_REAL_ARG_LT, contains("binom_t[3] must not be less than 0.0: binom_t[3] = -1.")}},
          // Zero weight: the observation is not checked.
          {set(&Args::family, 'B').set(&Args::link, Qel_Logistic).set(&Args::weights, true)
               .set(&Args::w, std::vector<double>{1, 1, 1, 1, 1, 0}).set(&Args::y, std::vector<double>{1, 2, 3, 5, 4, 9})
               .set(&Args::ip, 4).set(&Args::tdv, 10),
           {QE_IP_INCOMP_SX, nullptr}},
      });
}

// As many observations of positive weight as parameters: a saturated
// model, with df 0 stored.
TEST(GeneralisedLinearModels, SaturatedModel) {
  const double x[] = {0, 1, 2, 3, 4, 5};
  const int sx[] = {1};
  const double y[] = {1, 2, 3, 5, 4, 6};
  const double w[] = {1, 0, 0, 0, 2, 0};
  const Glm g = fit_glm('N', Qel_Iden, 1.0, true, 6, 1, x, sx, 2, y, nullptr, w, nullptr, Options{});
  EXPECT_EQ(g.rec.code, QE_ZERO_DOF_ERROR);
  EXPECT_EQ(g.df, 0.0);
  EXPECT_EQ(g.rank, 2);
  // The line through (0, 1) and (4, 4).
  EXPECT_NEAR(g.b[0], 1.0, 1e-13);
  EXPECT_NEAR(g.b[1], 0.75, 1e-13);
}

// A log-link fit whose linear predictor leaves the link's range reports
// the family's boundary message.
TEST(GeneralisedLinearModels, FittedValueAtBoundary) {
  const double x[] = {0, 1, 2, 3, 4, 5};
  const int sx[] = {1};
  const double y[] = {0, 0, 0, 0, 0, 3};
  Glm g = fit_glm('G', Qel_Iden, 1.0, true, 6, 1, x, sx, 2, y, nullptr, nullptr, nullptr, Options{});
  EXPECT_EQ(g.rec.code, QE_VALUE_AT_BOUNDARY_D);
  const double yp[] = {0, 0, 0, 0, 0, 3};
  g = fit_glm('P', Qel_Iden, 1.0, true, 6, 1, x, sx, 2, yp, nullptr, nullptr, nullptr, Options{});
  EXPECT_EQ(g.rec.code, QE_VALUE_AT_BOUNDARY_C);
}

}  // namespace QEL_UNITY_ID
}  // namespace
