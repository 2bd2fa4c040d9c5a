// Conditional variance forecasts of the three GARCH-type models against the
// forecast written out from its definition, the limit of the pure ARCH(1)
// recursion, the symmetric model at gamma = 0, and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "failure_table.h"
#include "timeseries/qel_g13.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::check_failures;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr double kEps = std::numeric_limits<double>::epsilon();

using Forecast = void (*)(int, int, int, int, const double[], double, double[], const double[], const double[],
                          QelErrorRecord *);

// The model's innovation term of an observed residual e at lag i.
double observed_term(int kind, double alpha, double gamma, double e) {
  switch (kind) {
    case 0:
      return alpha * (e + gamma) * (e + gamma);
    case 1: {
      const double a = std::abs(e) + gamma * e;
      return alpha * a * a;
    }
    default:
      return (e < 0.0 ? alpha + gamma : alpha) * e * e;
  }
}

// v(k) = a0 + sum_i [a(i) v(k-i) when i < k, the observed term at
// e(T+k-i) otherwise] + sum_j beta(j) [v(k-j) when j < k, h(T+k-j)
// otherwise], T = num (1-based times).
std::vector<double> by_definition(int kind, int num, int nt, int p, int q, const std::vector<double> &param,
                                  double gamma, const std::vector<double> &h, const std::vector<double> &e) {
  std::vector<double> v(nt + 1);
  for (int k = 1; k <= nt; ++k) {
    double s = param[0];
    for (int i = 1; i <= q; ++i)
      s += i < k ? param[i] * v[k - i] : observed_term(kind, param[i], gamma, e[num + k - i - 1]);
    for (int j = 1; j <= p; ++j) s += param[q + j] * (j < k ? v[k - j] : h[num + k - j - 1]);
    v[k] = s;
  }
  return {v.begin() + 1, v.end()};
}

const Forecast kRoutines[3] = {g13fbc, g13fdc, g13ffc};
const char *const kNames[3] = {"g13fbc", "g13fdc", "g13ffc"};

// A fitted history of 12 values with residuals of both signs; entries
// before the last max(p, q) are not read.
const std::vector<double> kH = {0.9, 1.1, 0.8, 1.3, 0.7, 1.0, 1.2, 0.95, 0.85, 1.05, 1.4, 0.75};
const std::vector<double> kE = {0.3, -1.2, 0.5, 0.9, -0.4, 1.1, -0.8, 0.2, -1.5, 0.6, 1.3, -0.7};

TEST(GarchForecast, FollowsTheDefinition) {
  struct Case {
    int p, q, nt;
    std::vector<double> param;
    double gamma;
  };
  const Case cases[] = {
      {1, 1, 6, {0.1, 0.2, 0.7}, 0.15},
      {0, 1, 5, {0.2, 0.5}, -0.3},
      {2, 3, 7, {0.05, 0.1, 0.08, 0.06, 0.4, 0.2}, 0.25},
      {3, 2, 2, {0.05, 0.12, 0.1, 0.3, 0.2, 0.1}, -0.2},
      {1, 4, 3, {0.02, 0.1, 0.1, 0.05, 0.05, 0.6}, 0.4},
      {2, 1, 1, {0.3, 0.2, 0.3, 0.2}, 0.1},
  };
  for (int kind = 0; kind < 3; ++kind)
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::Message() << kNames[kind] << " p " << c.p << " q " << c.q);
      const int num = static_cast<int>(kH.size());
      std::vector<double> fc(c.nt, -1.0);
      QelErrorRecord rec{};
      kRoutines[kind](num, c.nt, c.p, c.q, c.param.data(), c.gamma, fc.data(), kH.data(), kE.data(), &rec);
      ASSERT_EQ(rec.code, 0);
      const std::vector<double> want = by_definition(kind, num, c.nt, c.p, c.q, c.param, c.gamma, kH, kE);
      for (int k = 0; k < c.nt; ++k) EXPECT_NEAR(fc[k], want[k], 8 * kEps * want[k]) << "step " << k + 1;
    }
}

// Only the last max(p, q) values of the history are read: num = max(p, q)
// is accepted and gives the forecasts of the longer history's tail.
TEST(GarchForecast, ReadsOnlyTheLastValues) {
  const double param[5] = {0.1, 0.1, 0.2, 0.3, 0.2};  // q = 2, p = 2
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kNames[kind]);
    double whole[4], tail[4];
    QelErrorRecord rec{};
    kRoutines[kind](12, 4, 2, 2, param, 0.2, whole, kH.data(), kE.data(), &rec);
    kRoutines[kind](2, 4, 2, 2, param, 0.2, tail, kH.data() + 10, kE.data() + 10, &rec);
    EXPECT_EQ(rec.code, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(whole[k], tail[k]);
  }
}

// Pure ARCH(1): after the first step v(k) = a0 + a1 v(k-1), which tends to
// a0 / (1 - a1); with gamma = 0 the three models give the symmetric
// forecast, whose first step is a0 + a1 e(T)^2.
TEST(GarchForecast, ArchLimitAndSymmetricModel) {
  const double param[2] = {0.2, 0.6};
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kNames[kind]);
    std::vector<double> fc(60);
    QelErrorRecord rec{};
    kRoutines[kind](12, 60, 0, 1, param, 0.0, fc.data(), kH.data(), kE.data(), &rec);
    EXPECT_NEAR(fc[0], 0.2 + 0.6 * (0.7 * 0.7), 2 * kEps);
    for (int k = 1; k < 60; ++k) EXPECT_EQ(fc[k], 0.2 + 0.6 * fc[k - 1]);
    EXPECT_NEAR(fc[59], 0.5, 1e-12);
  }
}

// A zero residual counts as non-negative in the GJR model: no gamma.
TEST(GarchForecast, GjrZeroResidual) {
  const double h[1] = {1.0}, e[1] = {0.0}, param[3] = {0.1, 0.2, 0.5};
  double fc[1];
  QelErrorRecord rec{};
  g13ffc(1, 1, 1, 1, param, 0.9, fc, h, e, &rec);
  EXPECT_EQ(fc[0], 0.1 + 0.5);
}

// A NaN residual, variance, parameter or gamma reaches every forecast
// (each step builds on the one before), with success; a NaN residual of
// either sign takes neither branch of the asymmetric terms for a number.
TEST(GarchForecast, NaNInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double param[3] = {0.1, 0.2, 0.6};
  for (int kind = 0; kind < 3; ++kind) {
    for (int where = 0; where < 4; ++where) {
      SCOPED_TRACE(::testing::Message() << kNames[kind] << " where " << where);
      std::vector<double> h = kH, e = kE, par(param, param + 3);
      double gamma = 0.2;
      if (where == 0) e.back() = nan;
      if (where == 1) h.back() = nan;
      if (where == 2) par[1] = nan;
      if (where == 3) gamma = nan;
      std::vector<double> fc(4, -1.0);
      QelErrorRecord rec{};
      kRoutines[kind](12, 4, 1, 1, par.data(), gamma, fc.data(), h.data(), e.data(), &rec);
      ASSERT_EQ(rec.code, 0);
      for (const double v : fc) EXPECT_TRUE(std::isnan(v));
    }
  }
}

const double kCheckParam[3] = {0.1, 0.2, 0.6};
double check_out[3];

struct CheckArgs {
  int num = 12, nt = 3, p = 1, q = 1;
  const double *param = kCheckParam;
  double *fcvar = check_out;
};

// Each check in its order; a refused call writes nothing.
TEST(GarchForecast, ArgumentChecks) {
  using Args = CheckArgs;
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kNames[kind]);
    const std::string name = kNames[kind];
    check_failures(
        Args{},
        [&](Args &c) {
          for (double &v : check_out) v = -1.0;
          QelErrorRecord rec{};
          kRoutines[kind](c.num, c.nt, c.p, c.q, c.param, 0.1, c.fcvar, kH.data(), kE.data(), &rec);
          if (rec.code != 0) {
            for (double v : check_out) EXPECT_EQ(v, -1.0);
          }
          return rec;
        },
        {
            {set(&Args::num, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, num must not be less than 1: num = 0."}},
            {set(&Args::p, -1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, p must not be less than 0: p = -1."}},
            {set(&Args::q, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, q must not be less than 1: q = 0."}},
            {set(&Args::nt, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nt must not be less than 1: nt = 0."}},
            {set(&Args::num, 2).set(&Args::p, 3),
             {QE_2_INT_ARG_LT,
              "QE_2_INT_ARG_LT:\n  On entry, num =  2 while MAX(p,q) =  3.\n  These parameters must satisfy num >= "
              "MAX(p,q)."}},
            {set(&Args::num, 0).set(&Args::p, -1), {QE_INT_ARG_LT, qel::testing::contains("num = 0")}},
            {set(&Args::param, nullptr), {QE_BAD_PARAM, illegal_parameter("param")}},
            {set(&Args::fcvar, nullptr), {QE_BAD_PARAM, illegal_parameter("fcvar")}},
        });
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
