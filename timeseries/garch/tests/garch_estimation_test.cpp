// The GARCH estimators g13fac, g13fcc and g13fec: the model evaluated at
// given parameters (max_iter = 0) against numpy, the least-squares
// starting values against numpy, the fits against scipy's SLSQP with the
// same bounds, constraint and start, the optimiser's warning passed on,
// and the argument checks in each routine's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "failure_table.h"
#include "timeseries/qel_g13.h"
#include "timeseries/garch/tests/garch_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::garch;
using qel::testing::check_failures;
using qel::testing::contains;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Outputs of one call, filled with -7 so that unwritten ones show; the
// covariance has row stride npar + 2 and its padding must stay.
struct Outputs {
  int npar, tdc;
  std::vector<double> se, score, cov, resid, condvar;
  double loglik = -7.0;
  explicit Outputs(int n)
      : npar(n), tdc(n + 2), se(n, -7.0), score(n, -7.0), cov(static_cast<std::size_t>(n) * (n + 2), -7.0),
        resid(ref::kNum, -7.0), condvar(ref::kNum, -7.0) {}
};

// Calls the estimator of `kind` (0 g13fac, 1 g13fcc, 2 g13fec).
void estimate(int kind, int p, int q, int isym, int mn, int nreg, double *param, double *h0, Outputs &o,
              Qel_GarchStationarity stat, Qel_GarchInitEstimate est, int max_iter, QelErrorRecord *rec,
              const double *y = ref::kY, const double *x = ref::kX, double tol = 1e-8) {
  switch (kind) {
    case 0:
      g13fac(y, x, 2, ref::kNum, p, q, nreg, mn, isym, param, o.se.data(), o.score.data(), o.cov.data(), o.tdc, h0,
             o.resid.data(), o.condvar.data(), &o.loglik, stat, est, max_iter, tol, rec);
      break;
    case 1:
      g13fcc(y, x, 2, ref::kNum, p, q, nreg, mn, param, o.se.data(), o.score.data(), o.cov.data(), o.tdc, h0,
             o.resid.data(), o.condvar.data(), &o.loglik, stat, est, max_iter, tol, rec);
      break;
    default:
      g13fec(y, x, 2, ref::kNum, p, q, nreg, mn, param, o.se.data(), o.score.data(), o.cov.data(), o.tdc, h0,
             o.resid.data(), o.condvar.data(), &o.loglik, stat, est, max_iter, tol, rec);
      break;
  }
}

const char *const kNames[3] = {"g13fac", "g13fcc", "g13fec"};

// max_iter = 0: the outputs are those of the model at the given param and
// h0 (numpy, complex-step gradient, standard errors from the information
// matrix), the covariance in both triangles within its stride.
TEST(GarchEstimation, EvaluatesTheModelAtGivenParameters) {
  for (const ref::LikelihoodCase &c : ref::kLikelihoodCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> param(c.param, c.param + c.npar);
    double h0 = c.h0;
    Outputs o(c.npar);
    QelErrorRecord rec{};
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o, Qel_Garch_Stationary_True,
             Qel_Garch_Est_Initial_False, 0, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(h0, c.h0);
    for (int k = 0; k < c.npar; ++k) EXPECT_EQ(param[k], c.param[k]);
    EXPECT_NEAR(o.loglik, c.loglik, 64 * kEps * std::abs(c.loglik));
    for (int t = 0; t < ref::kNum; ++t) {
      EXPECT_NEAR(o.resid[t], c.resid[t], 8 * kEps * (1.0 + std::abs(c.resid[t])));
      EXPECT_NEAR(o.condvar[t], c.condvar[t], 64 * kEps * c.condvar[t]);
    }
    for (int k = 0; k < c.npar; ++k) {
      EXPECT_NEAR(o.score[k], c.score[k], 256 * kEps * c.score_scale[k]);
      EXPECT_NEAR(o.se[k], c.se[k], 1e-10 * c.se[k]);
      for (int j = 0; j < c.npar; ++j) EXPECT_EQ(o.cov[k * o.tdc + j], o.cov[j * o.tdc + k]);
      EXPECT_NEAR(o.cov[k * o.tdc + k], c.se[k] * c.se[k], 1e-10 * c.se[k] * c.se[k]);
      EXPECT_EQ(o.cov[k * o.tdc + c.npar], -7.0);
      EXPECT_EQ(o.cov[k * o.tdc + c.npar + 1], -7.0);
    }
  }
}

// Starting values with Qel_Garch_Est_Initial_True: g13fcc estimates them
// even with max_iter = 0 (numpy's least squares; h0 over the first npar
// observations), g13fac and g13fec then keep the given values.
TEST(GarchEstimation, LeastSquaresStartingValues) {
  for (const ref::StartCase &s : ref::kStartCases) {
    SCOPED_TRACE(::testing::Message() << "mn " << s.mn << " nreg " << s.nreg);
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(kNames[kind]);
      // p = q = 1 with gamma: npar = 4 + mn + nreg in all three.
      std::vector<double> param = {0.1, 0.2, 0.5, 0.1, 9.0, 9.0, 9.0};
      param.resize(s.npar);
      double h0 = 3.0;
      Outputs o(s.npar);
      QelErrorRecord rec{};
      estimate(kind, 1, 1, 1, s.mn, s.nreg, param.data(), &h0, o, Qel_Garch_Stationary_True,
               Qel_Garch_Est_Initial_True, 0, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      if (kind == 1) {
        EXPECT_NEAR(h0, s.h0, 1e-13 * s.h0);
        for (int j = 0; j < s.mn + s.nreg; ++j) EXPECT_NEAR(param[4 + j], s.coef[j], 1e-13);
      } else {
        EXPECT_EQ(h0, 3.0);
        for (int j = 0; j < s.mn + s.nreg; ++j) EXPECT_EQ(param[4 + j], 9.0);
      }
    }
  }
}

// The fits agree with scipy's SLSQP from the same start under the same
// bounds and linear constraint, from a given start or from the routine's
// own least-squares start; the solver's optimality tolerance (about 5e-12
// relative in f) leaves the estimates accurate to a few units of 1e-6.
TEST(GarchEstimation, FitsAgreeWithScipy) {
  for (const ref::FitCase &c : ref::kFitCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> param(c.start, c.start + c.npar);
    double h0 = c.h0;
    if (c.estimate_start) {
      // The routine makes the mean parameters of the start and h0 itself.
      std::fill(param.end() - c.mn - c.nreg, param.end(), 0.0);
      h0 = 99.0;
    }
    Outputs o(c.npar);
    QelErrorRecord rec{};
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o,
             c.stationary ? Qel_Garch_Stationary_True : Qel_Garch_Stationary_False,
             c.estimate_start ? Qel_Garch_Est_Initial_True : Qel_Garch_Est_Initial_False, 200, &rec);
    EXPECT_EQ(rec.code, 0) << rec.message;
    EXPECT_NEAR(h0, c.h0, 1e-13 * c.h0);
    EXPECT_NEAR(o.loglik, c.loglik, 1e-10 * std::abs(c.loglik));
    for (int k = 0; k < c.npar; ++k) EXPECT_NEAR(param[k], c.estimate[k], 1e-5 * std::max(1.0, std::abs(c.estimate[k])));
    // Every standard error is written and positive.
    for (int k = 0; k < c.npar; ++k) EXPECT_GT(o.se[k], 0.0);
  }
}

// The largest iteration count is a limit like any other: a fit that
// converges well before it ends exactly as with a limit of 200, from each
// routine.
TEST(GarchEstimation, LargestIterationCount) {
  for (int kind = 0; kind < 3; ++kind) {
    const ref::FitCase *fc = nullptr;
    for (const ref::FitCase &c : ref::kFitCases)
      if (c.kind == kind && !c.estimate_start && fc == nullptr) fc = &c;
    ASSERT_NE(fc, nullptr);
    const ref::FitCase &c = *fc;
    SCOPED_TRACE(c.name);
    const Qel_GarchStationarity stat = c.stationary ? Qel_Garch_Stationary_True : Qel_Garch_Stationary_False;
    std::vector<double> p200(c.start, c.start + c.npar), pmax = p200;
    double h200 = c.h0, hmax = c.h0;
    Outputs o200(c.npar), omax(c.npar);
    QelErrorRecord r200{}, rmax{};
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, p200.data(), &h200, o200, stat, Qel_Garch_Est_Initial_False, 200,
             &r200);
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, pmax.data(), &hmax, omax, stat, Qel_Garch_Est_Initial_False,
             INT_MAX, &rmax);
    ASSERT_EQ(r200.code, 0) << r200.message;
    EXPECT_EQ(rmax.code, 0) << rmax.message;
    EXPECT_EQ(pmax, p200);
    EXPECT_EQ(omax.loglik, o200.loglik);
  }
}

// A fit stopped by the iteration limit keeps its last point as the
// estimates, writes every result, and reports the optimiser's warning
// with its text; without a record the call returns quietly.
TEST(GarchEstimation, IterationLimitIsReported) {
  const ref::FitCase &c = ref::kFitCases[1];
  for (const bool with_record : {true, false}) {
    SCOPED_TRACE(with_record);
    std::vector<double> param(c.start, c.start + c.npar);
    double h0 = c.h0;
    Outputs o(c.npar);
    QelErrorRecord rec{};
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o, Qel_Garch_Stationary_True,
             Qel_Garch_Est_Initial_False, 1, with_record ? &rec : nullptr);
    if (with_record) {
      EXPECT_EQ(rec.code, QW_TOO_MANY_ITER);
      EXPECT_STREQ(rec.message, "QW_TOO_MANY_ITER:\n  The maximum number of iterations, 1, have been performed.");
    }
    EXPECT_NE(param[0], c.start[0]);
    EXPECT_TRUE(std::isfinite(o.loglik));
    EXPECT_NE(o.loglik, -7.0);
    EXPECT_NE(o.condvar[ref::kNum - 1], -7.0);
    EXPECT_GT(o.se[0], 0.0);
  }
}

// A NaN in the series, a regressor or h0: at given parameters (max_iter =
// 0) the residual of that observation, the variances after it, the
// likelihood, the score and the covariance are NaN and the rest as it
// was; a fit's estimates depend on every observation and are all NaN, as
// is all that follows from them.  Success either way, at once: neither the
// optimiser nor the least-squares start is run on NaN data, and a NaN
// information matrix is not reported as one that is not positive-definite.
TEST(GarchEstimation, NaNInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int kind = 0; kind < 3; ++kind) {
    const ref::LikelihoodCase *lc = nullptr;
    for (const ref::LikelihoodCase &c : ref::kLikelihoodCases)
      if (c.kind == kind && c.nreg > 0 && lc == nullptr) lc = &c;
    ASSERT_NE(lc, nullptr);
    const ref::LikelihoodCase &c = *lc;
    for (const int where : {0, 1, 2}) {
      for (const int max_iter : {0, 20}) {
        SCOPED_TRACE(::testing::Message() << kNames[kind] << " where " << where << " max_iter " << max_iter);
        std::vector<double> y(ref::kY, ref::kY + ref::kNum), x(ref::kX, ref::kX + 2 * ref::kNum);
        std::vector<double> param(c.param, c.param + c.npar);
        double h0 = c.h0;
        if (where == 0) y[10] = nan;
        if (where == 1) x[2 * 10] = nan;
        if (where == 2) h0 = nan;
        Outputs o(c.npar);
        QelErrorRecord rec{};
        estimate(kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o, Qel_Garch_Stationary_True,
                 Qel_Garch_Est_Initial_False, max_iter, &rec, y.data(), x.data());
        ASSERT_EQ(rec.code, 0) << rec.message;
        EXPECT_TRUE(std::isnan(o.loglik));
        for (int k = 0; k < c.npar; ++k) {
          EXPECT_TRUE(std::isnan(o.se[k])) << k;
          EXPECT_TRUE(std::isnan(o.score[k])) << k;
          EXPECT_TRUE(std::isnan(o.cov[k * o.tdc + k])) << k;
          EXPECT_EQ(std::isnan(param[k]), max_iter > 0) << k;
        }
        EXPECT_TRUE(std::isnan(o.condvar[ref::kNum - 1]));
        for (int t = 0; t < ref::kNum; ++t) {
          const bool depends = max_iter > 0 || (t == 10 && where < 2);
          EXPECT_EQ(std::isnan(o.resid[t]), depends) << t;
        }
      }
    }
  }
}

// Starting values asked for on a series with a NaN: h0 and the mean
// parameters are NaN, not a least-squares failure.
TEST(GarchEstimation, NaNInTheDataWithStartingValues) {
  const ref::FitCase &c = ref::kFitCases[0];
  std::vector<double> y(ref::kY, ref::kY + ref::kNum);
  y[4] = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> param(c.start, c.start + c.npar);
  double h0 = c.h0;
  Outputs o(c.npar);
  QelErrorRecord rec{};
  estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o, Qel_Garch_Stationary_True,
           Qel_Garch_Est_Initial_True, 20, &rec, y.data());
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_TRUE(std::isnan(h0));
  for (const double v : param) EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(std::isnan(o.loglik));
}

// A tolerance the optimiser refuses (below machine precision, or NaN)
// ends the fit with QE_INTERNAL_ERROR and writes no result.
TEST(GarchEstimation, RefusedToleranceIsAnInternalError) {
  const ref::FitCase &c = ref::kFitCases[0];
  for (const double tol : {0.0, 1e-20, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(tol);
    std::vector<double> param(c.start, c.start + c.npar);
    double h0 = c.h0;
    Outputs o(c.npar);
    QelErrorRecord rec{};
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o, Qel_Garch_Stationary_True,
             Qel_Garch_Est_Initial_False, 20, &rec, ref::kY, ref::kX, tol);
    EXPECT_EQ(rec.code, QE_INTERNAL_ERROR) << rec.message;
    EXPECT_EQ(o.loglik, -7.0);
  }
}

// Exactly collinear regressors: the starting-value fit is refused when it
// is made, and the model is evaluated when it is not.
TEST(GarchEstimation, CollinearRegressors) {
  std::vector<double> x(2 * ref::kNum);
  for (int t = 0; t < ref::kNum; ++t) x[2 * t] = x[2 * t + 1] = ref::kX[2 * t];
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kNames[kind]);
    for (const int max_iter : {50, 0}) {
      std::vector<double> param = {0.1, 0.2, 0.5, 0.1, 0.3, 0.4, 0.4};
      double h0 = 0.5;
      Outputs o(7);
      QelErrorRecord rec{};
      estimate(kind, 1, 1, 1, 1, 2, param.data(), &h0, o, Qel_Garch_Stationary_True, Qel_Garch_Est_Initial_True,
               max_iter, &rec, ref::kY, x.data());
      if (max_iter > 0 || kind == 1) {
        EXPECT_EQ(rec.code, QE_MAT_NOT_FULL_RANK);
        EXPECT_STREQ(rec.message, "QE_MAT_NOT_FULL_RANK:\n  Matrix X does not give a model of full rank.");
        EXPECT_EQ(o.loglik, -7.0);
      } else {
        // The model is evaluated (its information matrix is then singular).
        EXPECT_TRUE(rec.code == 0 || rec.code == QE_MAT_NOT_POS_DEF) << rec.message;
      }
    }
  }
}

// An information matrix that is not positive-definite: a0 = 0 and h0 = 0
// make every variance 0.  The other outputs are not written.
TEST(GarchEstimation, InformationMatrixNotPositiveDefinite) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kNames[kind]);
    double param[5] = {0.0, 0.0, 0.0, 0.0, 0.3};
    double h0 = 0.0;
    Outputs o(5);
    QelErrorRecord rec{};
    estimate(kind, 1, 1, 1, 1, 0, param, &h0, o, Qel_Garch_Stationary_True, Qel_Garch_Est_Initial_False, 0, &rec);
    EXPECT_EQ(rec.code, QE_MAT_NOT_POS_DEF);
    EXPECT_STREQ(rec.message, "QE_MAT_NOT_POS_DEF:\n  The covariance matrix is not positive-definite.");
    EXPECT_EQ(o.loglik, -7.0);
    EXPECT_EQ(o.resid[0], -7.0);
    EXPECT_EQ(o.se[0], -7.0);
  }
}

// Fits on several threads at once: each routine's call context is per
// thread, so every fit gives exactly what it gives alone.
TEST(GarchEstimation, ConcurrentFitsOnSeveralThreads) {
  auto run = [](const ref::FitCase &c, std::vector<double> &param, double &loglik) {
    param.assign(c.start, c.start + c.npar);
    double h0 = c.h0;
    Outputs o(c.npar);
    QelErrorRecord rec{};
    estimate(c.kind, c.p, c.q, c.isym, c.mn, c.nreg, param.data(), &h0, o,
             c.stationary ? Qel_Garch_Stationary_True : Qel_Garch_Stationary_False, Qel_Garch_Est_Initial_False,
             200, &rec);
    EXPECT_EQ(rec.code, 0);
    loglik = o.loglik;
  };
  constexpr int kFits = 4;  // the fits of type II and GJR, two copies of each
  const ref::FitCase *cases[kFits] = {&ref::kFitCases[2], &ref::kFitCases[3], &ref::kFitCases[2], &ref::kFitCases[3]};
  std::vector<double> alone[kFits], together[kFits];
  double ll_alone[kFits], ll_together[kFits];
  for (int i = 0; i < kFits; ++i) run(*cases[i], alone[i], ll_alone[i]);
  // Each thread repeats its fit, so that the fits overlap many times.
  int differ[kFits] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kFits; ++i)
    threads.emplace_back([&, i] {
      for (int r = 0; r < 5; ++r) {
        run(*cases[i], together[i], ll_together[i]);
        if (together[i] != alone[i] || ll_together[i] != ll_alone[i]) ++differ[i];
      }
    });
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kFits; ++i) EXPECT_EQ(differ[i], 0) << "fit " << i;
}

// The arguments of one call, for the failure tables.
struct Args {
  const double *y = ref::kY;
  int tdx = 2, num = ref::kNum, p = 1, q = 1, nreg = 1, mn = 1, isym = 1, tdc = 6, max_iter = 0;
  Qel_GarchStationarity stat = Qel_Garch_Stationary_True;
  Qel_GarchInitEstimate est = Qel_Garch_Est_Initial_False;
  double *loglik = nullptr;
};

QelErrorRecord call(int kind, Args &a) {
  // npar is 6 in the three routines here.
  double param[6] = {0.1, 0.2, 0.5, 0.1, 0.3, 0.5}, se[6], score[6], cov[36], h0 = 0.5, loglik = -7.0;
  std::vector<double> resid(ref::kNum), condvar(ref::kNum);
  double *ll = a.loglik == nullptr ? &loglik : nullptr;
  QelErrorRecord rec{};
  switch (kind) {
    case 0:
      g13fac(a.y, ref::kX, a.tdx, a.num, a.p, a.q, a.nreg, a.mn, a.isym, param, se, score, cov, a.tdc, &h0,
             resid.data(), condvar.data(), ll, a.stat, a.est, a.max_iter, 1e-8, &rec);
      break;
    case 1:
      g13fcc(a.y, ref::kX, a.tdx, a.num, a.p, a.q, a.nreg, a.mn, param, se, score, cov, a.tdc, &h0, resid.data(),
             condvar.data(), ll, a.stat, a.est, a.max_iter, 1e-8, &rec);
      break;
    default:
      g13fec(a.y, ref::kX, a.tdx, a.num, a.p, a.q, a.nreg, a.mn, param, se, score, cov, a.tdc, &h0, resid.data(),
             condvar.data(), ll, a.stat, a.est, a.max_iter, 1e-8, &rec);
      break;
  }
  if (rec.code != 0) {
    EXPECT_EQ(loglik, -7.0);
  }
  return rec;
}

double sentinel = 0.0;

// A count as the messages print it (%2ld).
std::string width2(long v) {
  char b[24];
  std::snprintf(b, sizeof b, "%2ld", v);
  return b;
}

TEST(GarchEstimation, ChecksOfEachRoutineInItsOrder) {
  // Rows common to the three routines, and those whose order differs.
  const auto common = [](const char *npar_name, long npar) {
    using R = qel::testing::FailureRow<Args, qel::testing::Reported>;
    std::vector<R> rows = {
        {set(&Args::stat, 1561), {QE_BAD_PARAM, illegal_parameter("stat_opt")}},
        {set(&Args::est, 1559).set(&Args::stat, 0), {QE_BAD_PARAM, illegal_parameter("stat_opt")}},
        {set(&Args::est, 1559), {QE_BAD_PARAM, illegal_parameter("est_opt")}},
        {set(&Args::nreg, -1).set(&Args::est, 0), {QE_BAD_PARAM, illegal_parameter("est_opt")}},
        {set(&Args::nreg, -1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nreg must not be less than 0: nreg = -1."}},
        {set(&Args::mn, 2),
         {QE_INVALID_INT_RANGE_2, "QE_INVALID_INT_RANGE_2:\n  Value 2 given to mn is not valid.\n  Correct range is 0 to 1."}},
        {set(&Args::q, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, q must not be less than 1: q = 0."}},
        {set(&Args::p, -1).set(&Args::tdc, 0),
         {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, p must not be less than 0: p = -1."}},
        {set(&Args::max_iter, -1).set(&Args::num, 2),
         {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, max_iter must not be less than 0: max_iter = -1."}},
        {set(&Args::num, static_cast<int>(npar) - 1),
         {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, num = " + width2(npar - 1) + " while " + npar_name +
                               " = " + width2(npar) + ".\n  These parameters must satisfy num >= " + npar_name +
                               "."}},
        {set(&Args::tdc, static_cast<int>(npar) - 1),
         {QE_2_INT_ARG_LT, contains("tdc = " + width2(npar - 1) + " while " + npar_name + " = " + width2(npar))}},
        {set(&Args::tdx, 0), {QE_2_INT_ARG_LT, contains("tdx =  0 while nreg =  1")}},
        {set(&Args::y, nullptr).set(&Args::stat, 0), {QE_BAD_PARAM, illegal_parameter("y")}},
        {set(&Args::loglik, &sentinel), {QE_BAD_PARAM, illegal_parameter("loglik")}},
    };
    return rows;
  };
  {
    SCOPED_TRACE("g13fac");
    auto rows = common("1+p+q+isym+mn+nreg", 6);
    // tdx is checked before isym and mn, tdc before max_iter.
    rows.push_back({set(&Args::isym, -1).set(&Args::mn, 2),
                    {QE_INVALID_INT_RANGE_2, contains("Value -1 given to isym is not valid")}});
    rows.push_back({set(&Args::tdx, 0).set(&Args::isym, 3), {QE_2_INT_ARG_LT, contains("tdx =  0")}});
    rows.push_back({set(&Args::tdc, 5).set(&Args::max_iter, -1), {QE_2_INT_ARG_LT, contains("tdc =  5")}});
    check_failures(Args{}, [](Args &c) { return call(0, c); }, rows);
  }
  {
    SCOPED_TRACE("g13fcc");
    auto rows = common("2+q+p+mn+nreg", 6);
    // tdx is checked before tdc.
    rows.push_back({set(&Args::tdx, 0).set(&Args::tdc, 0), {QE_2_INT_ARG_LT, contains("tdx =  0")}});
    check_failures(Args{}, [](Args &c) { return call(1, c); }, rows);
  }
  {
    SCOPED_TRACE("g13fec");
    auto rows = common("2+q+p+mn+nreg", 6);
    // tdc is checked before tdx.
    rows.push_back({set(&Args::tdx, 0).set(&Args::tdc, 0), {QE_2_INT_ARG_LT, contains("tdc =  0")}});
    check_failures(Args{}, [](Args &c) { return call(2, c); }, rows);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
