// The ARIMA and transfer-function filters: values against R's filter for
// pure and seasonal ARIMA filters, transfer functions and back-forecasts
// from the series' model; the two filters giving the same values where a
// transfer function and an ARIMA filter describe the same operator; the
// workspace query; the argument and model failures with their codes and
// messages; and the region test of an operator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "testing/compare.h"
#include "timeseries/arima/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/arima/tests/filtering_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::filtering;
using qel::testing::expect_mixed_close;

// The codes the two filters report with texts of their own.
static_assert(QE_INIT_FILTER == 2065 && QE_ORDERS_ARIMA == 2066 && QE_ORDERS_FILTER == 2067 &&
              QE_ARRAY_SIZE == 2068 && QE_TIME_SERIES == 2069 && QE_MODEL_PARAMS == 2070);

constexpr int kNy = static_cast<int>(std::size(ref::kSeries));

QelArimaOrders orders(const int o[7]) { return {o[0], o[1], o[2], o[3], o[4], o[5], o[6]}; }

// Recursions of 36 steps whose weights stay below 1 in sum: a few units of
// rounding of the values' size (about 25).
constexpr double kTolerance = 1e-12;

TEST(ArimaFilter, MatchesRFilter) {
  for (const ref::ArimaFilterCase &c : ref::kArimaCases) {
    SCOPED_TRACE(c.name);
    QelArimaOrders f = orders(c.filter);
    QelArimaOrders v = orders(c.series);
    const int ma = f.q + f.s * f.bigq;
    const int lead = f.p + f.s * f.bigp + f.d + f.s * f.bigd;
    const int blen = kNy + (c.with_series ? std::max(ma, lead) : 0);
    std::vector<double> b(blen, -7.0);
    std::vector<double> par(c.par, c.par + c.npar);
    QelErrorRecord fail{};
    g13bac(ref::kSeries, kNy, &f, c.with_series ? &v : nullptr, par.data(), c.npar, c.constant, b.data(), blen,
           &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    expect_mixed_close(std::span<const double>(b.data(), kNy), std::span<const double>(c.b, kNy), kTolerance, "b");
    for (int i = kNy; i < blen; ++i) EXPECT_EQ(b[i], 0.0);
  }
}

TEST(TransferFilter, MatchesRFilter) {
  for (const ref::TransferCase &c : ref::kTransferCases) {
    SCOPED_TRACE(c.name);
    QelTransfOrders t{};
    t.qel_b = c.b;
    t.qel_q = c.q;
    t.qel_p = c.p;
    QelArimaOrders v = orders(c.series);
    const int blen = kNy + (c.with_series ? std::max(c.b + c.q, c.p) : 0);
    std::vector<double> b(blen, -7.0);
    std::vector<double> par(c.par, c.par + c.npar);
    QelErrorRecord fail{};
    g13bbc(ref::kSeries, kNy, &t, c.with_series ? &v : nullptr, par.data(), c.npar, c.constant, b.data(), blen,
           &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    expect_mixed_close(std::span<const double>(b.data(), kNy), std::span<const double>(c.z, kNy), kTolerance, "z");
  }
}

// 1/(1 - theta B) is the moving-average inverse of g13bac and the
// denominator of a transfer function with omega0 = 1; 1 - phi B is the
// autoregressive operator of g13bac and the numerator 1 - omega1 B.  With
// and without back-forecasts from the same series model, the two filters
// agree.
TEST(Filters, ArimaAndTransferFunctionAgree) {
  struct Case {
    QelArimaOrders arimaf;
    double fpar;
    QelTransfOrders transfv;
    double tpar[2];
    int tnpar;
  };
  const Case cases[] = {
      {{0, 0, 1, 0, 0, 0, 0}, 0.7, {0, 0, 0, 0, 0, 0, 1}, {1.0, 0.7}, 2},
      {{1, 0, 0, 0, 0, 0, 0}, 0.45, {0, 0, 0, 0, 1, 0, 0}, {1.0, 0.45}, 2},
  };
  QelArimaOrders series{1, 0, 0, 0, 0, 0, 0};
  for (const Case &c : cases) {
    for (bool with_series : {false, true}) {
      SCOPED_TRACE(with_series);
      QelArimaOrders f = c.arimaf;
      QelTransfOrders t = c.transfv;
      const int blen = kNy + (with_series ? 1 : 0);
      std::vector<double> a(blen), z(blen);
      double fpar[2] = {c.fpar, 0.3};
      double tpar[3] = {c.tpar[0], c.tpar[1], 0.3};
      QelErrorRecord fail{};
      g13bac(ref::kSeries, kNy, &f, with_series ? &series : nullptr, fpar, 1 + (with_series ? 1 : 0), 2.0,
             a.data(), blen, &fail);
      ASSERT_EQ(fail.code, 0) << fail.message;
      g13bbc(ref::kSeries, kNy, &t, with_series ? &series : nullptr, tpar, c.tnpar + (with_series ? 1 : 0), 2.0,
             z.data(), blen, &fail);
      ASSERT_EQ(fail.code, 0) << fail.message;
      for (int i = 0; i < kNy; ++i) EXPECT_NEAR(a[i], z[i], 1e-13 * std::max(1.0, std::fabs(z[i]))) << i;
    }
  }
}

// A NaN in the series reaches the filtered values that take it in, with
// success: an autoregressive filter (b(t) = y(t) - phi y(t-1)) and a
// transfer function with a numerator only touch two values, with or
// without a back-forecast from an AR(1) series model (which takes y(0)
// only); a moving average inverse carries it to the end.  A NaN constant
// reaches the back-forecast, so b(0).  NaN operator parameters lie in no
// region and fail as parameters outside it; a NaN omega0 reaches every
// filtered value.
TEST(Filters, NaNInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> y(ref::kSeries, ref::kSeries + kNy);
  y[5] = nan;
  QelArimaOrders series{1, 0, 0, 0, 0, 0, 0};
  {
    QelArimaOrders ar{1, 0, 0, 0, 0, 0, 0};
    double par[1] = {0.5};
    std::vector<double> b(kNy);
    QelErrorRecord fail{};
    g13bac(y.data(), kNy, &ar, nullptr, par, 1, 0.0, b.data(), kNy, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    for (int t = 1; t < kNy; ++t) {
      if (t == 5 || t == 6) {
        EXPECT_TRUE(std::isnan(b[t])) << t;
      } else {
        EXPECT_EQ(b[t], y[t] - 0.5 * y[t - 1]) << t;
      }
    }
    QelArimaOrders ma{0, 0, 1, 0, 0, 0, 0};
    g13bac(y.data(), kNy, &ma, nullptr, par, 1, 0.0, b.data(), kNy, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    for (int t = 0; t < kNy; ++t) EXPECT_EQ(std::isnan(b[t]), t >= 5) << t;
    double par2[2] = {0.5, 0.3};
    std::vector<double> b2(kNy + 1);
    g13bac(y.data(), kNy, &ar, &series, par2, 2, 0.0, b2.data(), kNy + 1, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    for (int t = 0; t < kNy; ++t) EXPECT_EQ(std::isnan(b2[t]), t == 5 || t == 6) << t;
    g13bac(ref::kSeries, kNy, &ar, &series, par2, 2, nan, b2.data(), kNy + 1, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    for (int t = 0; t < kNy; ++t) EXPECT_EQ(std::isnan(b2[t]), t == 0) << t;
    double bad[2] = {nan, 0.3};
    g13bac(ref::kSeries, kNy, &ar, &series, bad, 2, 0.0, b2.data(), kNy + 1, &fail);
    EXPECT_EQ(fail.code, QE_ORDERS_FILTER);
    bad[0] = 0.5;
    bad[1] = nan;
    g13bac(ref::kSeries, kNy, &ar, &series, bad, 2, 0.0, b2.data(), kNy + 1, &fail);
    EXPECT_EQ(fail.code, QE_ORDERS_ARIMA);
  }
  {
    // omega0 = 1, omega1 = 0.5: z(t) = y(t) - 0.5 y(t-1).
    QelTransfOrders t{};
    t.qel_q = 1;
    double par[2] = {1.0, 0.5};
    std::vector<double> z(kNy);
    QelErrorRecord fail{};
    g13bbc(y.data(), kNy, &t, nullptr, par, 2, 0.0, z.data(), kNy, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    for (int i = 1; i < kNy; ++i) EXPECT_EQ(std::isnan(z[i]), i == 5 || i == 6) << i;
    double bad[2] = {nan, 0.5};
    g13bbc(y.data(), kNy, &t, nullptr, bad, 2, 0.0, z.data(), kNy, &fail);
    EXPECT_EQ(fail.code, 0) << fail.message;
    for (int i = 1; i < kNy; ++i) EXPECT_TRUE(std::isnan(z[i])) << i;
    QelTransfOrders d{};
    d.qel_p = 1;
    bad[0] = 1.0;
    bad[1] = nan;
    g13bbc(ref::kSeries, kNy, &d, nullptr, bad, 2, 0.0, z.data(), kNy, &fail);
    EXPECT_EQ(fail.code, QE_MODEL_PARAMS);
  }
}

// Mode 1 stores the workspace length: k(k + 2) with k = Q* + P*' + D*' for
// the ARIMA filter with a series model (1 without one); for the transfer
// function the series' parameter count + q + p + 1 + b, plus k(k + 2) with
// k = p + P*' + D*'.
TEST(Filters, WorkspaceQuery) {
  qel::QelCodedError errbuf = {};
  const int one = 1;
  const int mode = 1;
  double wa = -1.0;
  double b[40];
  const double par[6] = {0.3, 0.6, 0.2, -0.4, 0.1, 0.1};
  {
    // Filter (1,0,0,0,0,1,4): Q* = 4; series (1,0,0,1,1,0,4): P*' + D*' = 9.
    const int mr[14] = {1, 0, 0, 0, 0, 1, 4, 1, 0, 0, 1, 1, 0, 4};
    const int nmr = 14, npar = 4, ny = 36, nb = 40;
    int ifail = 1;
    const double c = 0.0;
    qel::G13BAF(&mode, ref::kSeries, &ny, mr, &nmr, par, &npar, &c, &wa, &one, b, &nb, errbuf, qel::kCodedErrorLength,
                &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(wa, 13.0 * 15.0);
    const int mr7[7] = {1, 0, 0, 0, 0, 1, 4};
    const int nmr7 = 7, npar7 = 2;
    ifail = 1;
    qel::G13BAF(&mode, ref::kSeries, &ny, mr7, &nmr7, par, &npar7, &c, &wa, &one, b, &nb, errbuf,
                qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(wa, 1.0);
  }
  {
    // b = 2, q = 1, p = 1; series (1,1,0,0,0,0,0): 1 parameter, P*' + D*' = 2.
    const int mr[10] = {2, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    const int nmr = 10, npar = 4, ny = 36, nb = 39;
    const double c = 0.0;
    int ifail = 1;
    qel::G13BBF(&mode, ref::kSeries, &ny, mr, &nmr, par, &npar, &c, &wa, &one, b, &nb, errbuf, qel::kCodedErrorLength,
                &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(wa, 1.0 + 1 + 1 + 1 + 2 + 3.0 * 5.0);
  }
}

struct FailureCase {
  const char *what;
  int code;
  const char *message;  // the whole message, or null to skip
  int errnum;           // the worker's IFAIL, or 0 where no worker ran
};

void expect_failure(const QelErrorRecord &fail, const FailureCase &c) {
  EXPECT_EQ(fail.code, c.code);
  if (c.message != nullptr) {
    EXPECT_STREQ(fail.message, c.message);
  }
  if (c.errnum != 0) {
    EXPECT_EQ(fail.errnum, c.errnum);
  }
}

TEST(ArimaFilter, Failures) {
  struct Case {
    FailureCase expect;
    QelArimaOrders f;
    bool with_series;
    QelArimaOrders v;
    double par[3];
    int npar;
    int blen;
  };
  const Case cases[] = {
      {{"b one too short", QE_ARRAY_SIZE,
        "QE_ARRAY_SIZE:\n    The array b is too small.\n    Minimum required size:37.", 6},
       {1, 0, 1, 0, 0, 0, 0}, true, {1, 0, 0, 0, 0, 0, 0}, {0.5, 0.3, 0.4}, 3, 36},
      {{"theta of 1 refused", QE_ORDERS_FILTER,
        "QE_ORDERS_FILTER:\n    The orders vector for the filtering model is invalid.", 7},
       {0, 0, 1, 0, 0, 0, 0}, false, {}, {1.0}, 1, 36},
      {{"series model outside", QE_ORDERS_ARIMA,
        "QE_ORDERS_ARIMA:\n    The orders vector for the ARIMA model is invalid.", 8},
       {1, 0, 0, 0, 0, 0, 0}, true, {1, 0, 0, 0, 0, 0, 0}, {0.5, 1.5}, 2, 37},
      {{"no ARMA parameter", QE_CONSTRAINT,
        "QE_CONSTRAINT:\n   General constraint: arimaf->p + arimaf->q + arimaf->bigp + arimaf->bigq > 0", 0},
       {0, 1, 0, 0, 0, 0, 0}, false, {}, {0.5}, 0, 36},
      {{"period 1", QE_CONSTRAINT, nullptr, 0}, {1, 0, 0, 1, 0, 0, 1}, false, {}, {0.5, 0.2}, 2, 36},
      {{"series period 1", QE_CONSTRAINT, nullptr, 0},
       {1, 0, 0, 0, 0, 0, 0}, true, {1, 0, 0, 0, 1, 0, 1}, {0.5, 0.2}, 2, 40},
      {{"npar", QE_CONSTRAINT,
        "QE_CONSTRAINT:\n    On entry, npar is inconsistent with arimaf and arimav: npar =3.", 3},
       {1, 0, 1, 0, 0, 0, 0}, false, {}, {0.5, 0.3, 0.1}, 3, 36},
      {{"differenced away", QE_INT,
        "QE_INT:\n    On entry, ny is too small to carry out requested filtering:\n    ny =36.", 4},
       {1, 36, 0, 0, 0, 0, 0}, false, {}, {0.5}, 1, 36},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expect.what);
    QelArimaOrders f = c.f;
    QelArimaOrders v = c.v;
    std::vector<double> b(std::max(c.blen, 1));
    double par[3];
    std::memcpy(par, c.par, sizeof par);
    QelErrorRecord fail{};
    g13bac(ref::kSeries, kNy, &f, c.with_series ? &v : nullptr, par, c.npar, 0.0, b.data(), c.blen, &fail);
    expect_failure(fail, c.expect);
  }
  // A null array is named.
  QelArimaOrders f{1, 0, 0, 0, 0, 0, 0};
  double par[1] = {0.5};
  double b[36];
  QelErrorRecord fail{};
  g13bac(ref::kSeries, kNy, &f, nullptr, par, 1, 0.0, nullptr, 36, &fail);
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
  EXPECT_NE(std::strstr(fail.message, "b"), nullptr);
  // A filtering phi of exactly 1 lies on the circle and is accepted: the
  // filter is the first difference.
  par[0] = 1.0;
  g13bac(ref::kSeries, kNy, &f, nullptr, par, 1, 0.0, b, 36, &fail);
  ASSERT_EQ(fail.code, 0);
  EXPECT_EQ(b[0], 0.0);
  for (int i = 1; i < kNy; ++i) EXPECT_EQ(b[i], ref::kSeries[i] - ref::kSeries[i - 1]);
}

TEST(TransferFilter, Failures) {
  struct Case {
    FailureCase expect;
    QelTransfOrders t;
    bool with_series;
    QelArimaOrders v;
    double par[4];
    int npar;
    int ny;
    int blen;
  };
  const Case cases[] = {
      {{"delta on the circle", QE_MODEL_PARAMS, "QE_MODEL_PARAMS:\n    A supplied model has invalid parameters.", 2},
       {0, 0, 0, 0, 0, 0, 1}, false, {}, {1.0, 1.0}, 2, 36, 36},
      {{"series model not invertible", QE_MODEL_PARAMS, nullptr, 2},
       {0, 0, 1, 0, 0, 0, 0}, true, {0, 0, 1, 0, 0, 0, 0}, {1.0, 1.0}, 2, 36, 37},
      // The delay leaves nothing to filter: the series is too short.
      {{"delay as long as the series", QE_TIME_SERIES, "QE_TIME_SERIES:\n    The supplied time-series is too short.", 4},
       {0, 0, 3, 0, 0, 0, 0}, false, {}, {1.0}, 1, 3, 3},
      {{"shorter than the parameters", QE_TIME_SERIES, nullptr, 3},
       {0, 0, 0, 0, 2, 0, 0}, false, {}, {1.0, 0.2, 0.1}, 3, 2, 2},
      {{"b one too short", QE_ARRAY_SIZE,
        "QE_ARRAY_SIZE:\n    The array b is too small.\n    Minimum required size:38.", 1},
       {0, 0, 1, 0, 1, 0, 1}, true, {1, 0, 0, 0, 0, 0, 0}, {1.0, 0.2, 0.3, 0.4}, 4, 36, 37},
      {{"npar", QE_INT, "QE_INT:\n    On entry, npar is inconsistent with transfv and arimas: npar =1.", 1},
       {0, 0, 0, 0, 1, 0, 0}, false, {}, {1.0}, 1, 36, 36},
      {{"negative delay", QE_CONSTRAINT, "QE_CONSTRAINT:\n   General constraint: transfv->qel_b >= 0", 0},
       {0, 0, -1, 0, 0, 0, 0}, false, {}, {1.0}, 1, 36, 36},
      {{"series seasonal without period", QE_CONSTRAINT,
        "QE_CONSTRAINT:\n   General constraint: if (arimas->s == 0) then arimas->bigp + arimas->bigd + "
        "arimas->bigq = 0",
        0},
       {0, 0, 0, 0, 0, 0, 0}, true, {0, 0, 0, 1, 0, 0, 0}, {1.0, 0.5}, 2, 36, 36},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expect.what);
    QelTransfOrders t = c.t;
    QelArimaOrders v = c.v;
    std::vector<double> b(std::max(c.blen, 1));
    double par[4];
    std::memcpy(par, c.par, sizeof par);
    QelErrorRecord fail{};
    g13bbc(ref::kSeries, c.ny, &t, c.with_series ? &v : nullptr, par, c.npar, 0.0, b.data(), c.blen, &fail);
    expect_failure(fail, c.expect);
  }
}

// A workspace beyond what the allocator takes (k(k + 2) with k past
// 100000 here) is an allocation failure, not a truncated length.
TEST(ArimaFilter, WorkspaceBeyondTheAllocator) {
  QelArimaOrders f{0, 0, 0, 0, 0, 1, 100000};
  QelArimaOrders v{1, 0, 0, 0, 0, 0, 0};
  double par[2] = {0.5, 0.3};
  const int blen = kNy + 100000;
  std::vector<double> b(blen);
  QelErrorRecord fail{};
  g13bac(ref::kSeries, kNy, &f, &v, par, 2, 0.0, b.data(), blen, &fail);
  EXPECT_EQ(fail.code, QE_ALLOC_FAIL);
}

// The region of an operator 1 - c1 B - ... - ck B^k from its factors.
TEST(OperatorRegion, StepDownTest) {
  struct Case {
    const char *what;
    std::vector<double> c;
    qel::OperatorRegion region;
  };
  const Case cases[] = {
      {"0.5", {0.5}, qel::OperatorRegion::kInside},
      {"1", {1.0}, qel::OperatorRegion::kOnCircle},
      {"-1", {-1.0}, qel::OperatorRegion::kOnCircle},
      {"1.2", {1.2}, qel::OperatorRegion::kOutside},
      {"(1 - 0.9B)^2", {1.8, -0.81}, qel::OperatorRegion::kInside},
      {"(1 - B)^2", {2.0, -1.0}, qel::OperatorRegion::kOnCircle},
      {"1 - B^2", {0.0, 1.0}, qel::OperatorRegion::kOnCircle},
      {"(1 - B)(1 - 0.5B)", {1.5, -0.5}, qel::OperatorRegion::kOnCircle},
      {"(1 - 1.1B)(1 - 0.5B)", {1.6, -0.55}, qel::OperatorRegion::kOutside},
      {"zeros at 0.94 and -1.77", {0.5, 0.6}, qel::OperatorRegion::kOutside},
      {"(1 - 0.5B)(1 + 0.8B)(1 - 0.3B)", {0.0, 0.64, -0.12}, qel::OperatorRegion::kInside},
      {"(1 - B)(1 + 0.8B)(1 - 0.3B)", {0.5, 0.74, -0.24}, qel::OperatorRegion::kOnCircle},
      {"NaN", {NAN}, qel::OperatorRegion::kOutside},
  };
  const double tol = 1000.0 * 1.1102230246251565e-16;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> work = c.c;
    EXPECT_EQ(qel::qel_operator_region(work.data(), static_cast<std::int64_t>(work.size()), tol), c.region);
  }
  // The factor: product of 1 - f^2 over the reflection coefficients.
  double c[2] = {1.8, -0.81};
  double factor = 0.0;
  qel::qel_operator_region(c, 2, tol, &factor);
  // f2 = -0.81, then f1 = 1.8 / 1.81.
  EXPECT_NEAR(factor, (1 - 0.81 * 0.81) * (1 - (1.8 / 1.81) * (1.8 / 1.81)), 1e-15);
}

}  // namespace QEL_UNITY_ID
}  // namespace
