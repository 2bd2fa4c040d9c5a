// The fitting core on seasonal models with long periods: a monthly
// (period 12) and a weekly (period 52) model against R's exact
// maximum-likelihood fits; the exact-likelihood objective at given
// parameters against R's and, for a yearly period (365, beyond R's lags),
// against the Cholesky factor of the covariance matrix; the forecasts at
// R's estimates against R's; the fit of the yearly model; a model whose
// arrays exceed the allocator's limit; and the Gauss-Newton covariance of
// the exact sum of squares in the back-forecast form (the residuals' squares
// less those of the autoregressive initial terms) against an independent
// transcription, for a
// model with all four ARMA operators and for g13bec on the airline model,
// whose estimates are also checked against an independent evaluation of
// the exact likelihood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "timeseries/multi_input/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/multi_input/tests/airline_reference.h"
#include "timeseries/multi_input/tests/seasonal_fit_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::seasonal_fit;
namespace air = qel::reference::airline;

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
      for (int j = 0; j < c.npara; ++j)
        EXPECT_NEAR(f.corr[j * c.npara + k], c.corr[j * c.npara + k], 1.0e-3) << j << "," << k;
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

// All four ARMA operators (period 4, no constant) at given parameters
// with no iteration: the standard deviations and correlations are those of
// the covariance of the exact sum of squares (65 residuals less 5 initial
// terms) over the five back-forecasts and the four parameters, as a numpy
// transcription with exact (complex-step) derivatives gives them, with the
// exact sum of squares of a Cholesky factor of the covariance matrix.
// Both sides' derivatives are exact to rounding, so they agree to the
// rounding of the sums of 65 products (about 1e-14 relative), which the
// inverse of M (9 by 9, condition 388) may amplify to about 5e-12.
TEST(TsaSeasonalFit, ArmaCovarianceIsThatOfTheBackForecastResiduals) {
  Fit f(ref::kArmaOrders, 5, static_cast<int>(std::size(ref::kArma)));
  f.set.estimate_constant = false;
  f.set.max_iter = 0;
  double para[5];
  std::copy(std::begin(ref::kArmaPara), std::end(ref::kArmaPara), para);
  ASSERT_EQ(f.run(para, 5, static_cast<int>(std::size(ref::kArma)), ref::kArma), qel::TsaFitOutcome::kDone);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(para[k], ref::kArmaPara[k]) << k;
  EXPECT_NEAR(f.rss, ref::kArmaRss, 1.0e-12 * ref::kArmaRss);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(f.sd[j], ref::kArmaSd[j], 1.0e-11 * ref::kArmaSd[j]) << j;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.corr[j * 5 + k], ref::kArmaCorr[j * 5 + k], 1.0e-11) << j << "," << k;
  }
  EXPECT_EQ(f.sd[4], 0.0);
}

// g13bec on the airline model without a constant, through an option
// record: the estimates, sd, the correlation of the two estimates, rss,
// objf and df.
struct AirlineFit {
  QelArimaOrders a{air::kOrders[0], air::kOrders[1], air::kOrders[2], air::kOrders[3],
                   air::kOrders[4], air::kOrders[5], air::kOrders[6]};
  QelTsaOptions o{};
  double para[3] = {}, sd[3] = {}, rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};
  AirlineFit() {
    g13bxc(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    o.cfixed = 1;
  }
  ~AirlineFit() { g13xzc(&o); }
  void run(double theta, double btheta) {
    para[0] = theta;
    para[1] = btheta;
    para[2] = 0.0;
    const int n = static_cast<int>(std::size(air::kLogPassengers));
    g13bec(&a, 1, nullptr, para, 3, n, air::kLogPassengers, 1, sd, &rss, &objf, &df, &o, &fail);
  }
  double corr() const { return o.par_corr[1]; }
};

// At the estimates, with no iteration: the standard deviations and the
// correlation are those of the Gauss-Newton covariance of the residuals of
// the back-forecast form (13 back-forecasts as fit variables, the moving
// averages inverted from zero over all 144 places), as a numpy
// transcription with exact (complex-step) derivatives gives them, scaled by
// sigma^2 = S/df with the exact S of a 40-digit evaluation of the
// likelihood.  Both sides' derivatives are exact to rounding, so they
// agree to the rounding of the sums of 144 products (about 3e-14
// relative), which the inverse of M (15 by 15, condition 22) may amplify
// to about 7e-13.  rss and objf are sums over the innovations, to
// rounding.
TEST(TsaSeasonalFit, AirlineModelCovarianceIsThatOfTheBackForecastResiduals) {
  AirlineFit f;
  f.o.max_iter = 0;
  f.run(air::kPara[0], air::kPara[1]);
  ASSERT_EQ(f.fail.code, 0) << f.fail.message;
  EXPECT_EQ(f.o.iter, 0);
  EXPECT_EQ(f.df, air::kDf);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(f.sd[k], air::kSd[k], 1.0e-12 * air::kSd[k]) << k;
  EXPECT_EQ(f.sd[2], 0.0);
  EXPECT_NEAR(f.corr(), air::kCorr, 1.0e-12);
  EXPECT_NEAR(f.rss, air::kRss, 1.0e-12 * air::kRss);
  EXPECT_NEAR(f.objf, air::kObjf, 1.0e-12 * air::kObjf);
}

// With the default options, from 0.1, g13bec reaches the optimum of the
// exact likelihood.  It stops when a step lowers objf by less than the
// fraction gamma of it; near the optimum objf exceeds its least value by
// the fraction (d / sd)^2 / df for an error d of an estimate, so each
// estimate lies within sqrt(df gamma) sd of the optimum and objf within
// gamma of its least value.
TEST(TsaSeasonalFit, AirlineModelIsFittedToTheExactLikelihoodOptimum) {
  AirlineFit f;
  f.run(0.1, 0.1);
  ASSERT_EQ(f.fail.code, 0) << f.fail.message;
  const double gamma = f.o.gamma;  // the default, written back
  for (int k = 0; k < 2; ++k)
    EXPECT_NEAR(f.para[k], air::kPara[k], std::sqrt(air::kDf * gamma) * air::kSd[k]) << k;
  EXPECT_EQ(f.para[2], 0.0);
  EXPECT_GE(f.objf, air::kObjf * (1.0 - 1.0e-12));
  EXPECT_LE(f.objf, air::kObjf * (1.0 + gamma));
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
