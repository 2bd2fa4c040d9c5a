// The fitting core on seasonal models with long periods: a monthly
// (period 12) and a weekly (period 52) model against R's exact
// maximum-likelihood fits; the exact-likelihood objective at given
// parameters against R's and, for a yearly period (365, beyond R's lags),
// against the Cholesky factor of the covariance matrix; the forecasts at
// R's estimates against R's; the fit of the yearly model; and a model
// whose arrays exceed the allocator's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "timeseries/multi_input/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/multi_input/tests/seasonal_fit_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::seasonal_fit;

// One call of the core on a series without inputs.
struct Fit {
  std::vector<int> b{0}, q{0}, p{0}, r{1};
  qel::TsaModel model{};
  qel::TsaFitSettings set{qel::kTsaFitExact, 50, 0.01, 10.0, 1000.0, 1.0e-12, true, false, {}, {}};
  std::vector<double> sd, corr, res, filtered, noise, state;
  double rss = 0, objf = 0, df = 0;
  int iter = -5, nstate = -5;
  qel::TsaFitOutputs out{};

  Fit(const int *orders, int npara, int n) {
    model = {orders, 0, b.data(), q.data(), p.data(), r.data()};
    sd.assign(npara, -1.0);
    corr.assign(static_cast<std::size_t>(npara) * npara, -1.0);
    res.assign(n, 0.0);
    filtered.assign(n, 0.0);
    noise.assign(n, 0.0);
    state.assign(n, 0.0);
    out = {sd.data(), &rss, &objf, &df, &iter, corr.data(), npara, res.data(), filtered.data(), 1,
           noise.data(), state.data(), n, &nstate};
  }
  qel::TsaFitOutcome run(double *para, int npara, int n, const double *y) {
    return qel::qel_tsa_fit(model, para, npara, n, y, 1, set, out);
  }
};

// From 0.1 for every ARMA parameter and a zero constant, the fit reaches
// R's: both optimisers stop on a relative change of the objective (1e-12
// here, 1e-14 in R), so the estimates agree to a thousandth of their
// standard deviation and the objective, stationary there, far closer.
TEST(TsaSeasonalFit, AgreesWithExactLikelihoodFitsOfR) {
  for (const auto &c : ref::kSeasonalCases) {
    SCOPED_TRACE(c.name);
    Fit f(c.orders, c.npara, c.n);
    std::vector<double> para(c.npara, 0.1);
    para[c.npara - 1] = 0.0;
    ASSERT_EQ(f.run(para.data(), c.npara, c.n, c.y), qel::TsaFitOutcome::kDone);
    for (int k = 0; k < c.npara; ++k) {
      EXPECT_NEAR(para[k], c.para[k], 1.0e-3 * c.sd[k]) << k;
      EXPECT_NEAR(f.sd[k], c.sd[k], 1.0e-3 * c.sd[k]) << k;
    }
    EXPECT_NEAR(f.objf, c.objf, 1.0e-10 * c.objf);
    EXPECT_NEAR(f.rss, c.rss, 1.0e-6 * c.rss);
    EXPECT_EQ(f.df, c.n - c.npara);
  }
}

// At R's estimates, with the constant held and no iteration, the objective
// and the sum of squares are R's exact likelihood's, to rounding.
TEST(TsaSeasonalFit, ObjectiveIsTheExactLikelihoodAtGivenParameters) {
  for (const auto &c : ref::kSeasonalCases) {
    SCOPED_TRACE(c.name);
    Fit f(c.orders, c.npara, c.n);
    f.set.max_iter = 0;
    f.set.estimate_constant = false;
    std::vector<double> para(c.para, c.para + c.npara);
    ASSERT_EQ(f.run(para.data(), c.npara, c.n, c.y), qel::TsaFitOutcome::kDone);
    EXPECT_NEAR(f.objf, c.objf, 1.0e-12 * c.objf);
    EXPECT_NEAR(f.rss, c.rss, 1.0e-12 * c.rss);
    EXPECT_EQ(f.iter, 0);
  }
  SCOPED_TRACE("period 365");
  const int orders[7] = {0, 0, 0, 1, 0, 0, 365};
  const int n = static_cast<int>(std::size(ref::kYearly));
  Fit f(orders, 2, n);
  f.set.max_iter = 0;
  f.set.estimate_constant = false;
  double para[2] = {0.5, 5.0};
  ASSERT_EQ(f.run(para, 2, n, ref::kYearly), qel::TsaFitOutcome::kDone);
  EXPECT_NEAR(f.objf, ref::kYearlyObjf, 1.0e-12 * ref::kYearlyObjf);
  EXPECT_NEAR(f.rss, ref::kYearlyRss, 1.0e-12 * ref::kYearlyRss);
}

// At R's estimates, g13bjc's forecasts are R's, and so are their standard
// errors over the noise's standard deviation: the state at the end of the
// data holds the conditional means of the seasonal-stage series and of
// the residuals, from which the forecasts continue.
TEST(TsaSeasonalFit, ForecastsAtTheEstimatesAreThoseOfR) {
  for (const auto &c : ref::kSeasonalCases) {
    SCOPED_TRACE(c.name);
    constexpr int kSteps = 12;  // the length of the reference forecasts
    QelArimaOrders a{c.orders[0], c.orders[1], c.orders[2], c.orders[3], c.orders[4], c.orders[5], c.orders[6]};
    QelTsaOptions o{};
    g13bxc(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    std::vector<double> para(c.para, c.para + c.npara);
    std::vector<double> xxy(c.y, c.y + c.n);
    xxy.resize(c.n + kSteps, 0.0);
    double resvar[1] = {-1.0}, fcast[kSteps], sd[kSteps];
    QelErrorRecord fail{};
    g13bjc(&a, 1, nullptr, para.data(), c.npara, c.n, kSteps, xxy.data(), 1, resvar, nullptr, 1, nullptr, 1, 1, fcast,
           sd, &o, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    const double sigma = std::sqrt(resvar[0]);
    for (int h = 0; h < kSteps; ++h) {
      EXPECT_NEAR(fcast[h], c.fcast[h], 1.0e-12 * c.se[h] * sigma) << h;
      EXPECT_NEAR(sd[h] / sigma, c.se[h], 1.0e-12 * c.se[h]) << h;
    }
    g13xzc(&o);
  }
}

// Daily data with a yearly cycle: g13bec fits the seasonal autoregression
// of period 365 with a constant, to an objective no larger than that of
// the parameters that generated the series.
TEST(TsaSeasonalFit, YearlyPeriodIsFitted) {
  QelArimaOrders a{0, 0, 0, 1, 0, 0, 365};
  QelTsaOptions o{};
  g13bxc(&o);
  o.print_level = Qel_NoPrint;
  o.list = 0;
  const int n = static_cast<int>(std::size(ref::kYearly));
  double para[2] = {0.1, 0.0}, sd[2] = {}, rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};
  g13bec(&a, 1, nullptr, para, 2, n, ref::kYearly, 1, sd, &rss, &objf, &df, &o, &fail);
  EXPECT_EQ(fail.code, 0) << fail.message;
  EXPECT_LE(objf, ref::kYearlyObjf);
  EXPECT_GT(sd[0], 0.0);
  EXPECT_LT(std::fabs(para[0] - 0.5), 4.0 * sd[0]);
  EXPECT_LT(std::fabs(para[1] - 5.0), 4.0 * sd[1]);
  EXPECT_EQ(o.nstate, 365);
  g13xzc(&o);
}

// A seasonal period of 10^8: the arrays of the state's filter alone exceed
// what the allocator takes.  The core reports the allocation outcome, at
// once, and leaves the parameters as they were.
TEST(TsaSeasonalFit, ModelBeyondTheAllocatorIsAnAllocationFailure) {
  const int orders[7] = {0, 0, 0, 1, 0, 0, 100000000};
  const int n = 80;
  Fit f(orders, 2, n);
  double para[2] = {0.1, 0.0};
  EXPECT_EQ(f.run(para, 2, n, ref::kYearly), qel::TsaFitOutcome::kNoWorkspace);
  EXPECT_EQ(para[0], 0.1);
  EXPECT_EQ(para[1], 0.0);
  EXPECT_EQ(f.sd[0], -1.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
