// The likelihood pass of the GARCH-type models at given parameters:
// residuals, conditional variances, the log-likelihood, the gradient and
// the standard errors from the information matrix, against a direct numpy
// evaluation with complex-step derivatives; and the gradient against
// central differences of the likelihood itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "timeseries/garch/internal.h"
#include "timeseries/garch/tests/garch_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::garch;
using qel::GarchKind;

constexpr double kEps = std::numeric_limits<double>::epsilon();

GarchKind kind_of(int k) {
  return k == 0 ? GarchKind::kAsymmetricI : k == 1 ? GarchKind::kAsymmetricII : GarchKind::kGjr;
}

// A loaded workspace for one model of the reference series.
struct Fixture {
  GarchKind kind;
  QelGarchModel model;
  qel::GarchLayout layout;
  std::vector<double> work;

  Fixture(int k, int p, int q, int isym, int mn, int nreg, double h0)
      : kind(kind_of(k)), model{ref::kNum, q, p, 0, nreg, mn, isym, 0} {
    layout = qel::qel_garch_layout(kind, model);
    work.assign(static_cast<std::size_t>(layout.total), -7.0);
    qel::qel_garch_load(kind, model, ref::kY, ref::kX, 2, h0, work.data());
  }
  double pass(const double *param, double *g) { return qel::qel_garch_pass(kind, &model, param, work.data(), g); }
};

// Each quantity to a few rounding errors of its own size: the sums run
// over 150 terms of one sign for h and of mixed size for f.
TEST(GarchLikelihood, AgreesWithNumpyAtGivenParameters) {
  for (const ref::LikelihoodCase &c : ref::kLikelihoodCases) {
    SCOPED_TRACE(c.name);
    Fixture fx(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, c.h0);
    fx.model.final_pass = 1;
    std::vector<double> g(c.npar);
    const double f = fx.pass(c.param, g.data());
    EXPECT_EQ(fx.model.status, 0);
    EXPECT_NEAR(-f, c.loglik, 64 * kEps * std::abs(c.loglik));
    double worst_e = 0.0, worst_h = 0.0;
    for (int t = 0; t < ref::kNum; ++t) {
      worst_e = std::max(worst_e, std::abs(fx.work[fx.layout.resid + t] - c.resid[t]) / (1.0 + std::abs(c.resid[t])));
      worst_h = std::max(worst_h, std::abs(fx.work[fx.layout.condvar + t] - c.condvar[t]) / c.condvar[t]);
    }
    EXPECT_LE(worst_e, 8 * kEps);
    EXPECT_LE(worst_h, 64 * kEps);
    for (int k = 0; k < c.npar; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(g[k], c.score[k], 256 * kEps * c.score_scale[k]);
      EXPECT_NEAR(fx.work[fx.layout.se + k], c.se[k], 1e-10 * c.se[k]);
      const double var = fx.work[fx.layout.cov + static_cast<std::int64_t>(k) * c.npar + k];
      EXPECT_NEAR(std::sqrt(var), c.se[k], 1e-10 * c.se[k]);
    }
    // The covariance matrix is symmetric, and block-diagonal between the
    // variance and the mean parameters.
    const int nvar = 1 + c.q + c.p + c.isym;
    for (int r = 0; r < c.npar; ++r)
      for (int s = 0; s < c.npar; ++s) {
        const double a = fx.work[fx.layout.cov + static_cast<std::int64_t>(r) * c.npar + s];
        EXPECT_EQ(a, fx.work[fx.layout.cov + static_cast<std::int64_t>(s) * c.npar + r]);
        if ((r < nvar) != (s < nvar)) {
          EXPECT_EQ(a, 0.0);
        }
      }
  }
}

// The gradient is that of the likelihood the pass returns: central
// differences with step 1e-6 (truncation error of order 1e-12 relative)
// at each reference point and at a second point per model with longer lag
// orders.  The mean and regression components include the history of the
// variance derivatives from the start of the series on.
TEST(GarchLikelihood, GradientMatchesCentralDifferences) {
  struct Point {
    int kind, p, q, isym, mn, nreg;
    std::vector<double> param;
    double h0;
  };
  std::vector<Point> points;
  for (const ref::LikelihoodCase &c : ref::kLikelihoodCases)
    points.push_back({c.kind, c.p, c.q, c.isym, c.mn, c.nreg, std::vector<double>(c.param, c.param + c.npar), c.h0});
  points.push_back({0, 3, 1, 1, 1, 2, {0.05, 0.2, 0.3, 0.15, 0.1, 0.08, 0.3, 0.8, -0.5}, 0.4});
  points.push_back({1, 3, 2, 1, 1, 1, {0.05, 0.1, 0.1, 0.3, 0.2, 0.1, -0.15, 0.3, 0.8}, 0.4});
  points.push_back({2, 2, 3, 1, 1, 2, {0.05, 0.1, 0.05, 0.05, 0.3, 0.2, 0.12, 0.3, 0.8, -0.5}, 0.4});
  for (const Point &pt : points) {
    SCOPED_TRACE(::testing::Message() << "kind " << pt.kind << " p " << pt.p << " q " << pt.q);
    Fixture fx(pt.kind, pt.p, pt.q, pt.isym, pt.mn, pt.nreg, pt.h0);
    const int npar = static_cast<int>(pt.param.size());
    std::vector<double> g(npar), scratch(npar), x = pt.param;
    const double f0 = fx.pass(x.data(), g.data());
    for (int k = 0; k < npar; ++k) {
      SCOPED_TRACE(k);
      const double step = 1e-6 * std::max(1.0, std::abs(x[k]));
      x[k] = pt.param[k] + step;
      const double fp = fx.pass(x.data(), scratch.data());
      x[k] = pt.param[k] - step;
      const double fm = fx.pass(x.data(), scratch.data());
      x[k] = pt.param[k];
      const double fd = (fp - fm) / (2 * step);
      // Rounding of f (about 1e-16 |f| / step) and the truncation error.
      EXPECT_NEAR(g[k], fd, 1e-7 * std::max(1.0, std::abs(g[k])) + 1e-9 * std::abs(f0));
    }
  }
}

// An information matrix that is not positive-definite is reported through
// the status and leaves the covariance and the standard errors unwritten:
// with a0 = 0 and h0 = 0 every h is 0 and every weight NaN.
TEST(GarchLikelihood, InformationMatrixFailureSetsStatus) {
  Fixture fx(0, 1, 1, 0, 1, 0, 0.0);
  fx.model.final_pass = 1;
  const double param[4] = {0.0, 0.0, 0.0, 0.3};
  std::vector<double> g(4);
  fx.pass(param, g.data());
  EXPECT_NE(fx.model.status, 0);
  EXPECT_EQ(fx.work[fx.layout.se], -7.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
