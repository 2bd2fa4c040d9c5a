// The fitting core of the multi-input models against R's exact maximum
// likelihood fits (pure ARMA, seasonal and regression-with-ARMA-errors
// models), the covariance of the estimates against a numpy transcription
// of the Gauss-Newton matrix of the exact sum of squares in the
// back-forecast form (with a transfer function and with the marginal
// criterion), and its outcomes: a starting
// theta on the unit circle, the iteration limit, a singular information
// matrix, a fixed constant and a short state array.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "timeseries/multi_input/internal.h"
#include "timeseries/multi_input/tests/multi_input_criteria_reference.h"
#include "timeseries/multi_input/tests/multi_input_fit_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::multi_input_fit;

struct Fit {
  std::vector<int> b, q, p, r;
  qel::TsaModel model{};
  qel::TsaFitSettings set{};
  std::vector<double> sd, corr, res, filtered, noise, state;
  double rss = 0, objf = 0, df = 0;
  int iter = -5, nstate = -5;
  qel::TsaFitOutputs out{};

  Fit(const int *orders, int ninputs, int npara, int nd, int nxxy) {
    b.assign(ninputs + 1, 0);
    q.assign(ninputs + 1, 0);
    p.assign(ninputs + 1, 0);
    r.assign(ninputs + 1, 1);
    model = {orders, ninputs, b.data(), q.data(), p.data(), r.data()};
    set = {2, 50, 0.01, 10.0, 1000.0, 1.0e-12, true, false, {}, {}};
    sd.assign(npara, -1.0);
    corr.assign(npara * npara, -1.0);
    res.assign(nd, 0.0);
    filtered.assign(static_cast<std::size_t>(nxxy) * (ninputs + 1), 0.0);
    noise.assign(nxxy, 0.0);
    state.assign(64, 0.0);
    out = {sd.data(), &rss, &objf, &df, &iter, corr.data(), npara, res.data(), filtered.data(), ninputs + 1,
           noise.data(), state.data(), 64, &nstate};
  }
};

const ref::FitCase &find(const char *name) {
  for (const auto &c : ref::kFitCases)
    if (std::string(c.name) == name) return c;
  return ref::kFitCases[0];
}

int differenced(const ref::FitCase &c) { return c.n - c.orders[1] - c.orders[4] * c.orders[6]; }

TEST(TsaFitCore, AgreesWithExactLikelihoodFitsOfR) {
  for (const auto &c : ref::kFitCases) {
    SCOPED_TRACE(c.name);
    const int nd = differenced(c);
    Fit f(c.orders, c.ninputs, c.npara, nd, c.n);
    f.set.estimate_constant = c.estimate_constant;
    std::vector<double> para(c.npara, 0.0);
    const int narma = c.orders[0] + c.orders[2] + c.orders[3] + c.orders[5];
    for (int k = 0; k < narma; ++k) para[k] = 0.1;
    const qel::TsaFitOutcome outcome =
        qel::qel_tsa_fit(f.model, para.data(), c.npara, c.n, c.xxy, c.ninputs + 1, f.set, f.out);
    ASSERT_EQ(outcome, qel::TsaFitOutcome::kDone);
    // Both optimisers stop on a relative change of the objective: the
    // estimates agree to a thousandth of their standard deviation, and the
    // standard deviations and correlations of the back-forecast residuals'
    // covariance, smooth in the estimates, to about a thousandth too.
    for (int k = 0; k < c.npara; ++k) {
      EXPECT_NEAR(para[k], c.para[k], 1.0e-3 * std::max(c.sd[k], 1.0e-3)) << k;
      EXPECT_NEAR(f.sd[k], c.sd[k], 1.0e-3 * c.sd[k] + 1e-12) << k;
      for (int j = 0; j < c.npara; ++j)
        EXPECT_NEAR(f.corr[j * c.npara + k], c.corr[j * c.npara + k], 1.0e-3) << j << "," << k;
    }
    EXPECT_NEAR(f.rss, c.rss, 1.0e-6 * c.rss);
    for (int t = 0; t < nd; ++t) EXPECT_NEAR(f.res[t], c.res[t], 1.0e-4) << t;
    const int nest = c.npara - 1 + (c.estimate_constant ? 1 : 0);
    EXPECT_EQ(f.df, nd - nest);
    for (int j = 0; j < c.npara; ++j) {
      const bool est = j < nest;
      EXPECT_EQ(f.corr[j * c.npara + j], est ? 1.0 : 0.0);
      for (int k = 0; k < c.npara; ++k) {
        EXPECT_LE(std::fabs(f.corr[j * c.npara + k]), 1.0);
        EXPECT_EQ(f.corr[j * c.npara + k], f.corr[k * c.npara + j]);
      }
    }
    // The noise is the output less the filtered inputs.
    for (int t = 0; t < c.n; ++t) {
      double z = 0.0;
      for (int i = 0; i < c.ninputs; ++i) z += f.filtered[t * (c.ninputs + 1) + i];
      EXPECT_NEAR(f.noise[t], c.xxy[t * (c.ninputs + 1) + c.ninputs] - z, 1e-12);
    }
  }
}


// The least-squares and marginal criteria against their minima found by
// scipy from the covariance matrix of the process.
TEST(TsaFitCore, LeastSquaresAndMarginalCriteria) {
  for (const auto &k : qel::reference::multi_input_criteria::kCriterionCases) {
    SCOPED_TRACE(std::string(k.model) + (k.criteria == 1 ? " least squares" : " marginal"));
    const auto &c = find(k.model);
    Fit f(c.orders, 0, 2, c.n, c.n);
    f.set.criteria = k.criteria;
    double para[2] = {0.1, 0.0};
    ASSERT_EQ(qel::qel_tsa_fit(f.model, para, 2, c.n, c.xxy, 1, f.set, f.out), qel::TsaFitOutcome::kDone);
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(para[j], k.para[j], 1.0e-3 * c.sd[j]) << j;
    EXPECT_NEAR(f.rss, k.rss, 1.0e-6 * k.rss);
  }
}

TEST(TsaFitCore, OutcomesOfTheCore) {
  const auto &arma = find("arma11");
  struct Case {
    const char *what;
    double phi, theta;
    int max_iter;
    qel::TsaFitOutcome outcome;
  } cases[] = {
      {"theta on the circle", 0.1, 1.0, 50, qel::TsaFitOutcome::kNoiseTest},
      {"phi outside", 1.5, 0.1, 50, qel::TsaFitOutcome::kNoiseTest},
      {"iteration limit", 0.1, 0.1, 1, qel::TsaFitOutcome::kIterationLimit},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Fit f(arma.orders, 0, 3, arma.n, arma.n);
    f.set.max_iter = k.max_iter;
    double para[3] = {k.phi, k.theta, 0.0};
    const double before[3] = {para[0], para[1], para[2]};
    EXPECT_EQ(qel::qel_tsa_fit(f.model, para, 3, arma.n, arma.xxy, 1, f.set, f.out), k.outcome);
    if (k.outcome == qel::TsaFitOutcome::kNoiseTest) {
      // Refused before anything is computed.
      for (int j = 0; j < 3; ++j) EXPECT_EQ(para[j], before[j]);
      EXPECT_EQ(f.sd[0], -1.0);
    } else {
      EXPECT_EQ(f.iter, k.max_iter);
    }
  }
}

// Two identical inputs: their coefficients are not separable and the
// information matrix of the estimates cannot be inverted.
TEST(TsaFitCore, TwoIdenticalInputsLeaveTheInformationMatrixSingular) {
  const auto &c = find("one_input");
  std::vector<double> xxy;
  for (int t = 0; t < c.n; ++t) xxy.insert(xxy.end(), {c.xxy[2 * t], c.xxy[2 * t], c.xxy[2 * t + 1]});
  const int orders[7] = {1, 0, 0, 0, 0, 0, 0};
  Fit f(orders, 2, 4, c.n, c.n);
  double para[4] = {0.1, 0.0, 0.0, 0.0};
  EXPECT_EQ(qel::qel_tsa_fit(f.model, para, 4, c.n, xxy.data(), 3, f.set, f.out),
            qel::TsaFitOutcome::kNotInvertible);
}

TEST(TsaFitCore, FixedConstantHasNoSpreadAndNoCorrelation) {
  const auto &c = find("ar1");
  Fit f(c.orders, 0, 2, c.n, c.n);
  f.set.estimate_constant = false;
  double para[2] = {0.1, c.para[1]};
  ASSERT_EQ(qel::qel_tsa_fit(f.model, para, 2, c.n, c.xxy, 1, f.set, f.out), qel::TsaFitOutcome::kDone);
  EXPECT_EQ(para[1], c.para[1]);
  EXPECT_EQ(f.sd[1], 0.0);
  EXPECT_EQ(f.corr[0], 1.0);
  for (int k : {1, 2, 3}) EXPECT_EQ(f.corr[k], 0.0);
  EXPECT_EQ(f.df, c.n - 1);
  // With the constant held at R's estimate, phi is R's to the same accuracy.
  EXPECT_NEAR(para[0], c.para[0], 1.0e-3 * c.sd[0]);
}

// The marginal criterion at R's theta with no iteration: the linear step
// puts the constant and the input coefficients at their generalised
// least-squares values, and the covariance solves the back-forecasts, the
// constant and the coefficients together for the back-forecast residuals
// before forming M, as a numpy transcription does.  All derivatives are
// exact on both sides (recursions here, complex steps there), so the two
// agree to the rounding of the sums of 86 products (about 1e-14 relative),
// which the inverse of M (6 by 6, condition 210) may amplify to about
// 2e-12.
TEST(TsaFitCore, MarginalCovarianceSolvesTheRegressionWithTheBackForecasts) {
  namespace ref = qel::reference::multi_input_fit;
  const auto &c = find("two_inputs");
  Fit f(c.orders, c.ninputs, c.npara, c.n, c.n);
  f.set.criteria = qel::kTsaFitMarginal;
  f.set.max_iter = 0;
  double para[4] = {ref::kMarginalPara[0], 0.0, 0.0, 0.0};
  ASSERT_EQ(qel::qel_tsa_fit(f.model, para, 4, c.n, c.xxy, 3, f.set, f.out), qel::TsaFitOutcome::kDone);
  EXPECT_EQ(para[0], ref::kMarginalPara[0]);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(para[k], ref::kMarginalPara[k], 1.0e-8 * ref::kMarginalSd[k]) << k;
  EXPECT_NEAR(f.rss, ref::kMarginalRss, 1.0e-12 * ref::kMarginalRss);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(f.sd[j], ref::kMarginalSd[j], 1.0e-11 * ref::kMarginalSd[j]) << j;
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(f.corr[j * 4 + k], ref::kMarginalCorr[j * 4 + k], 1.0e-11) << j << "," << k;
  }
}

// A type-3 input (two pre-period values) with moving-average noise, at
// given parameters with no iteration: the linear step puts the constant
// (and the pre-period values) at their generalised least-squares values,
// and the standard deviations and correlations are those of the
// back-forecast residuals' covariance over the two back-forecasts, the five
// parameters and the two pre-period values, as a numpy transcription with
// exact derivatives gives them.  The library's derivatives with
// respect to omega and delta are central differences accurate to about
// eps^(2/3) = 2.3e-11 relative; the pre-period values are poorly
// determined (M has the condition 3.6e5), which the inverse may amplify to
// about 1e-5 relative.
TEST(TsaFitCore, TransferFunctionCovarianceIsThatOfTheBackForecastResiduals) {
  namespace tf = qel::reference::multi_input_fit;
  Fit f(tf::kTfOrders, 1, 5, tf::kTfN, tf::kTfN);
  f.r[0] = 3;
  f.b[0] = 1;
  f.q[0] = 1;
  f.p[0] = 1;
  f.set.max_iter = 0;
  double para[5] = {tf::kTfPara[0], tf::kTfPara[1], tf::kTfPara[2], tf::kTfPara[3], 0.0};
  ASSERT_EQ(qel::qel_tsa_fit(f.model, para, 5, tf::kTfN, tf::kTfXxy, 2, f.set, f.out), qel::TsaFitOutcome::kDone);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(para[k], tf::kTfPara[k]) << k;
  EXPECT_NEAR(para[4], tf::kTfPara[4], 1.0e-8 * tf::kTfSd[4]);
  EXPECT_NEAR(f.rss, tf::kTfRss, 1.0e-12 * tf::kTfRss);
  EXPECT_EQ(f.df, tf::kTfN - 2 - 5);
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(f.sd[j], tf::kTfSd[j], 1.0e-5 * tf::kTfSd[j]) << j;
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(f.corr[j * 5 + k], tf::kTfCorr[j * 5 + k], 1.0e-5) << j << "," << k;
  }
}

TEST(TsaFitCore, ShortStateArrayIsAnInternalInconsistency) {
  const auto &c = find("seasonal");
  Fit f(c.orders, 0, 3, differenced(c), c.n);
  f.set.estimate_constant = false;
  // Needed: D* + s bigp = 5 noise values, max(p, s bigq) = 0, Q* = 1.
  f.out.lenstate = 3;
  double para[3] = {0.1, 0.1, 0.0};
  EXPECT_EQ(qel::qel_tsa_fit(f.model, para, 3, c.n, c.xxy, 1, f.set, f.out), qel::TsaFitOutcome::kStateShort);
  EXPECT_EQ(f.nstate, 3);
  f.out.lenstate = 64;
  double again[3] = {0.1, 0.1, 0.0};
  EXPECT_EQ(qel::qel_tsa_fit(f.model, again, 3, c.n, c.xxy, 1, f.set, f.out), qel::TsaFitOutcome::kDone);
  EXPECT_EQ(f.nstate, 6);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(f.state[k], f.noise[c.n - 5 + k]);
}

}  // namespace QEL_UNITY_ID
}  // namespace
