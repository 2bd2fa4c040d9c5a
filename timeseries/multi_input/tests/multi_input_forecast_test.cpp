// g13bjc: forecasts and standard errors against R's predict() at fixed
// parameters (pure ARIMA models, an input through a transfer function and
// an input through a single coefficient), the arrays it leaves in the
// option record, and its refusals with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "timeseries/qel_g13.h"
#include "timeseries/multi_input/tests/multi_input_forecast_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::multi_input_forecast;

const ref::ForecastCase &find(const char *name) {
  for (const auto &c : ref::kForecastCases)
    if (std::string(c.name) == name) return c;
  return ref::kForecastCases[0];
}

// One call of g13bjc on a reference case, with an option record that
// prints nothing.
struct Call {
  const ref::ForecastCase &c;
  QelArimaOrders a;
  QelTransfOrdersArray t{};
  QelTsaOptions o{};
  std::vector<double> para, xxy, resvar, parx, fcast, fcast_sd;
  std::vector<int> mrx;
  int nseries, npara, nxxy, nfv = ref::kSteps, tdxxy, tdmrx = 1, ldparx = 1, tdparx = 1;
  QelErrorRecord fail{};

  explicit Call(const ref::ForecastCase &k)
      : c(k),
        a{k.orders[0], k.orders[1], k.orders[2], k.orders[3], k.orders[4], k.orders[5], k.orders[6]},
        para(k.para, k.para + k.npara),
        xxy(k.xxy, k.xxy + static_cast<std::size_t>(k.n + ref::kSteps) * (k.ninputs + 1)),
        resvar(k.ninputs + 1, -1.0),
        parx(4, 0.0),
        fcast(ref::kSteps, -99.0),
        fcast_sd(ref::kSteps, -99.0),
        mrx(k.input_orders, k.input_orders + 7),
        nseries(k.ninputs + 1),
        npara(k.npara),
        nxxy(k.n),
        tdxxy(k.ninputs + 1) {
    g13bxc(&o);
    o.list = 0;
    if (k.ninputs > 0) {
      QelErrorRecord made{};
      g13byc(nseries, &t, &made);
      t.b[0] = k.transfer[0];
      t.q[0] = k.transfer[1];
      t.p[0] = k.transfer[2];
      t.r[0] = k.transfer[3];
      resvar[0] = k.input_resvar;
      std::copy(k.input_par, k.input_par + 4, parx.begin());
      ldparx = std::max(1, k.input_orders[0] + k.input_orders[2] + k.input_orders[3] + k.input_orders[5]);
    }
  }
  ~Call() {
    g13xzc(&o);
    if (c.ninputs > 0) g13bzc(&t);
  }
  void run(QelTsaOptions *options) {
    g13bjc(&a, nseries, c.ninputs > 0 ? &t : nullptr, para.data(), npara, nxxy, nfv, xxy.data(), tdxxy,
           resvar.data(), mrx.data(), tdmrx, parx.data(), ldparx, tdparx, fcast.data(), fcast_sd.data(), options,
           &fail);
  }
};

TEST(G13bjc, ForecastsAndStandardErrorsOfR) {
  for (const auto &c : ref::kForecastCases) {
    SCOPED_TRACE(c.name);
    Call k(c);
    k.run(&k.o);
    ASSERT_EQ(k.fail.code, 0) << k.fail.message;
    for (int h = 0; h < ref::kSteps; ++h) {
      EXPECT_NEAR(k.fcast[h], c.fcast[h], 1e-8 * std::max(1.0, std::fabs(c.fcast[h]))) << h;
      EXPECT_NEAR(k.fcast_sd[h], c.fcast_sd[h], 1e-8 * c.fcast_sd[h]) << h;
    }
    EXPECT_NEAR(k.resvar[c.ninputs], c.resvar, 1e-9 * c.resvar);
    // A coefficient input comes back at its generalised least-squares
    // value; the other parameters come back as given.
    for (int j = 0; j < c.npara; ++j) EXPECT_NEAR(k.para[j], c.para_after[j], 1e-7) << j;
    // The record: the noise (and the filtered inputs) continue over the
    // forecasts; the output's forecast is their sum.
    ASSERT_NE(k.o.noise, nullptr);
    for (int h = 0; h < ref::kSteps; ++h) {
      double sum = k.o.noise[c.n + h];
      if (c.ninputs > 0) sum += k.o.filtered_inputs[(c.n + h) * k.o.tdfiltered_inputs];
      EXPECT_NEAR(sum, k.fcast[h], 1e-12 * std::max(1.0, std::fabs(k.fcast[h]))) << h;
    }
    EXPECT_EQ(k.o.nstate, k.o.lenstate);
    EXPECT_STREQ(k.o.name, "g13bjc");
  }
}

// Without an option record the same forecasts, and the first standard
// error of a model without inputs is the square root of the residual
// variance.
// A NaN in the series within the sample reaches every forecast, its
// standard error and the residual variance; a NaN input value in the
// forecast period reaches the forecasts from its step on; success either
// way.  A NaN parameter lies outside the region the operators are tested
// for, which fails before anything is written.
TEST(G13bjc, NaNInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto &k = find("transfer_input");
  const int td = k.ninputs + 1;
  {
    Call call(k);
    call.xxy[static_cast<std::size_t>(td) * 10 + k.ninputs] = nan;
    call.run(&call.o);
    ASSERT_EQ(call.fail.code, 0) << call.fail.message;
    for (int s = 0; s < ref::kSteps; ++s) {
      EXPECT_TRUE(std::isnan(call.fcast[s])) << s;
      EXPECT_TRUE(std::isnan(call.fcast_sd[s])) << s;
    }
    EXPECT_TRUE(std::isnan(call.resvar[k.ninputs]));
  }
  {
    Call call(k);
    call.xxy[static_cast<std::size_t>(td) * (k.n + 1)] = nan;
    call.run(&call.o);
    ASSERT_EQ(call.fail.code, 0) << call.fail.message;
    EXPECT_FALSE(std::isnan(call.fcast[0]));
    EXPECT_FALSE(std::isnan(call.fcast_sd[0]));
    EXPECT_TRUE(std::isnan(call.fcast[ref::kSteps - 1]));
  }
  {
    Call call(k);
    call.para[0] = nan;
    call.run(&call.o);
    EXPECT_EQ(call.fail.code, QE_ARIMA_TEST_FAILED);
    for (const double v : call.fcast) EXPECT_EQ(v, -99.0);
  }
}

TEST(G13bjc, WithoutAnOptionRecord) {
  const auto &c = find("arma11");
  Call k(c);
  testing::internal::CaptureStdout();
  k.run(nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(k.fail.code, 0);
  EXPECT_NE(printed.find("Parameters to g13bjc"), std::string::npos);
  EXPECT_NEAR(k.fcast[0], c.fcast[0], 1e-8 * std::max(1.0, std::fabs(c.fcast[0])));
  EXPECT_DOUBLE_EQ(k.fcast_sd[0], std::sqrt(k.resvar[0]));
}

// A second call with the same record releases the library's filtered
// inputs, noise and state of the first (not a caller's own array) before
// it assigns new ones; par_corr and the residuals of an estimation stay.
TEST(G13bjc, SecondCallReleasesTheLibrarysArraysOnly) {
  Call k(find("transfer_input"));
  k.run(&k.o);
  ASSERT_EQ(k.fail.code, 0);
  double keep[4] = {5.0, 6.0, 7.0, 8.0};
  k.o.res = k.o.res_saved = keep;  // as if an estimation had placed it
  std::vector<double> mine(static_cast<std::size_t>(k.nxxy + k.nfv), -1.0);
  k.o.noise = mine.data();
  k.run(&k.o);
  ASSERT_EQ(k.fail.code, 0);
  EXPECT_EQ(k.o.noise, mine.data());
  EXPECT_NE(k.o.noise_saved, mine.data());
  EXPECT_EQ(k.o.res, keep);
  EXPECT_NEAR(mine[k.nxxy] + k.o.filtered_inputs[k.nxxy], k.fcast[0], 1e-12 * std::fabs(k.fcast[0]));
  k.o.res = k.o.res_saved = nullptr;
  k.o.noise = k.o.noise_saved;  // the first call's array, released with the record
}

// A caller's state array with its length set is written no further: too
// short, it is an internal inconsistency (code 74) and nothing is
// forecast.
TEST(G13bjc, CallersStateArrayKeptWithinItsLength) {
  Call k(find("arma11"));
  double mine[3] = {-7.0, -7.0, -7.0};
  k.o.state = mine;
  k.o.lenstate = 1;  // the state set needs max(p, 0) + q = 2 values
  k.run(&k.o);
  EXPECT_EQ(k.fail.code, 74);
  EXPECT_EQ(k.o.nstate, 1);
  EXPECT_EQ(mine[1], -7.0);
  EXPECT_EQ(k.fcast[0], -99.0);
  EXPECT_EQ(k.resvar[0], -1.0);
  k.o.state = nullptr;
}

TEST(G13bjc, RefusalsWithTheirMessages) {
  struct Case {
    const char *what;
    int code;
    const char *text;
    std::function<void(Call &)> set;
  } cases[] = {
      {"options not initialised", 639, "", [](Call &k) { k.o.marker1 = 0; }},
      {"cfixed 2", 70, "options.cfixed", [](Call &k) { k.o.cfixed = 2; }},
      {"nfv 0", 12, "nfv must not be less than or equal to 0: nfv = 0", [](Call &k) { k.nfv = 0; }},
      {"nseries 0", 11, "nseries must not be less than 1: nseries = 0", [](Call &k) { k.nseries = 0; }},
      {"tdxxy", 17, "tdxxy =  1 while nseries =  2", [](Call &k) { k.tdxxy = 1; }},
      {"null arimav", 70, "arimav", [](Call &k) { k.a.p = -99; }},
      {"arimav s = 1", 110, "arimav->s != 1", [](Call &k) { k.a.s = 1; }},
      {"arimav negative q", 110, "arimav->q >= 0", [](Call &k) { k.a.q = -1; }},
      {"orders record", 640, "", [](Call &k) { k.t.marker = 0; }},
      {"orders record too short", 641, "", [](Call &k) { k.nseries = 3, k.tdxxy = 3; }},
      {"transfer type", 54, "transfv.r", [](Call &k) { k.t.r[0] = 4; }},
      {"negative delay", 110, "transfv->b[i] >= 0", [](Call &k) { k.t.b[0] = -1; }},
      {"tdmrx", 17, "These parameters must satisfy tdmrx >= nseries-1", [](Call &k) { k.tdmrx = 0; }},
      {"the input models before the types", 17, "tdparx",
       [](Call &k) {
         k.tdparx = 0;
         k.t.r[0] = 4;
       }},
      {"input's negative order", 110, "mrx[0][i] >= 0", [](Call &k) { k.mrx[0] = -1; }},
      {"input's s = 1", 110, "mrx[6][i] != 1", [](Call &k) { k.mrx[6] = 1; }},
      {"ldparx", 17, "These parameters must satisfy ldparx >= nce", [](Call &k) { k.ldparx = 0; }},
      {"tdparx", 17, "These parameters must satisfy tdparx >= nseries - 1", [](Call &k) { k.tdparx = 0; }},
      {"caller's filtered-input stride unset", 70, "options.tdfiltered_inputs",
       [](Call &k) {
         static double mine[200];
         k.o.filtered_inputs = mine;
       }},
      {"npara", 633, "", [](Call &k) { k.npara = 4; }},
  };
  for (const auto &x : cases) {
    SCOPED_TRACE(x.what);
    Call k(find("transfer_input"));
    x.set(k);
    const bool null_arimav = k.a.p == -99;
    if (null_arimav) {
      g13bjc(nullptr, k.nseries, &k.t, k.para.data(), k.npara, k.nxxy, k.nfv, k.xxy.data(), k.tdxxy, k.resvar.data(),
             k.mrx.data(), k.tdmrx, k.parx.data(), k.ldparx, k.tdparx, k.fcast.data(), k.fcast_sd.data(), &k.o,
             &k.fail);
    } else {
      k.run(&k.o);
    }
    EXPECT_EQ(k.fail.code, x.code);
    EXPECT_NE(std::string(k.fail.message).find(x.text), std::string::npos) << k.fail.message;
    EXPECT_EQ(k.fcast[0], -99.0);
    if (k.o.filtered_inputs != k.o.filtered_inputs_saved) k.o.filtered_inputs = nullptr;
    k.t.marker = -23456;
  }
}

// A model without parameters is refused with an option record holding
// cfixed 1 (code 632) and accepted without a record: white noise about
// its constant, forecast as the constant.
TEST(G13bjc, ModelWithoutParameters) {
  const auto &c = find("ar1");
  QelArimaOrders a{0, 0, 0, 0, 0, 0, 0};
  double para[1] = {5.0}, resvar[1] = {0.0}, fcast[2] = {}, sd[2] = {};
  std::vector<double> xxy(c.xxy, c.xxy + c.n + 2);
  QelTsaOptions o;
  g13bxc(&o);
  o.list = 0;
  o.cfixed = 1;
  QelErrorRecord fail{};
  g13bjc(&a, 1, nullptr, para, 1, c.n, 2, xxy.data(), 1, resvar, nullptr, 0, nullptr, 0, 0, fcast, sd, &o, &fail);
  EXPECT_EQ(fail.code, 632);
  g13xzc(&o);
  testing::internal::CaptureStdout();
  g13bjc(&a, 1, nullptr, para, 1, c.n, 2, xxy.data(), 1, resvar, nullptr, 0, nullptr, 0, 0, fcast, sd, nullptr,
         &fail);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(fcast[0], 5.0);
  EXPECT_EQ(fcast[1], 5.0);
  double s = 0.0;
  for (int t = 0; t < c.n; ++t) s += (c.xxy[t] - 5.0) * (c.xxy[t] - 5.0);
  EXPECT_NEAR(resvar[0], s / (c.n - 1), 1e-12 * resvar[0]);
  EXPECT_NEAR(sd[1], std::sqrt(resvar[0]), 1e-12);
}

// The fit of a seasonal autoregression with period 10^8 needs a
// workspace beyond what the allocator grants: an allocation failure,
// reported at once.
TEST(G13bjc, ModelBeyondTheWorkspaceIsAnAllocationFailure) {
  Call k(find("ar1"));
  k.a = {0, 0, 0, 1, 0, 0, 100000000};
  k.para = {0.1, 0.0};
  k.npara = 2;
  k.run(&k.o);
  EXPECT_EQ(k.fail.code, QE_ALLOC_FAIL) << k.fail.message;
  EXPECT_EQ(k.fcast[0], -99.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
