// Diagnostic checks on ARIMA residuals: residual autocorrelations and the
// Box-Ljung statistic against R's acf and Box.test, the covariance of the
// residual autocorrelations against numpy on R's ARMAtoMA weights, the
// region test against polyroot, and the failures with their outputs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/qel_g13.h"
#include "timeseries/arima/tests/arima_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::timeseries;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr int kN = static_cast<int>(std::size(ref::kResiduals));

struct Results {
  explicit Results(int m, int tdrc) : r(m, -1.0), rcm(static_cast<std::size_t>(m) * tdrc, -4.0) {}
  std::vector<double> r, rcm;
  double chi = -1, siglev = -1;
  int idf = -1;
};

TEST(ResidualDiagnostics, MatchR) {
  for (const ref::DiagnosticCase &c : ref::kDiagnosticCases) {
    SCOPED_TRACE(c.name);
    const QelArimaOrders orders{c.p, 7, c.q, c.bigp, 9, c.bigq, c.s};
    const int tdrc = c.m + 2;
    Results out(c.m, tdrc);
    QelErrorRecord rec{};
    g13asc(&orders, kN, ref::kResiduals, c.m, c.par, c.narma, out.r.data(), out.rcm.data(), tdrc, &out.chi, &out.idf,
           &out.siglev, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int k = 0; k < c.m; ++k) EXPECT_NEAR(out.r[k], c.r[k], 1e-14) << k;
    EXPECT_NEAR(out.chi, c.chi, 1e-13 * c.chi);
    EXPECT_EQ(out.idf, c.idf);
    // The chi-square tail is computed to a relative tolerance of 5e-6.
    EXPECT_NEAR(out.siglev, c.siglev, 5e-6 * c.siglev);
    for (int i = 0; i < c.m; ++i) {
      for (int l = 0; l < c.m; ++l) {
        const double want = c.rcm[i * c.m + l];
        EXPECT_NEAR(out.rcm[i * tdrc + l], want, 1e-12 * (i == l ? want : 1.0)) << i << "," << l;
      }
      // Only the first m columns of a row are written.
      EXPECT_EQ(out.rcm[i * tdrc + c.m], -4.0);
      EXPECT_EQ(out.rcm[i * tdrc + c.m + 1], -4.0);
    }
  }
}

// AR(2) operators with a root of 1 - c1 z - c2 z^2 just outside and just
// inside the unit circle (polyroot): stationary and not.  A unit root
// (phi = 1) is refused, phi = 0.999 accepted.  Seasonal operators are
// tested on their own coefficients.
TEST(ResidualDiagnostics, RegionTest) {
  for (const ref::RegionCase &c : ref::kRegionCases) {
    SCOPED_TRACE(c.name);
    const QelArimaOrders orders{2, 0, 0, 0, 0, 0, 0};
    Results out(6, 6);
    QelErrorRecord rec{};
    g13asc(&orders, kN, ref::kResiduals, 6, c.c, 2, out.r.data(), out.rcm.data(), 6, &out.chi, &out.idf, &out.siglev,
           &rec);
    EXPECT_EQ(rec.code, c.stationary ? 0 : QE_G13AS_AR) << rec.message;
  }
  struct Case {
    QelArimaOrders orders;
    double par;
    int code;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0, 0}, 1.0, QE_G13AS_AR},
      {{1, 0, 0, 0, 0, 0, 0}, 0.999, 0},
      {{0, 0, 1, 0, 0, 0, 0}, -1.0, QE_G13AS_AR},
      {{0, 0, 0, 1, 0, 0, 4}, 1.2, QE_G13AS_AR},
      {{0, 0, 0, 0, 0, 1, 4}, 0.9, 0},
  };
  for (const Case &c : cases) {
    Results out(10, 10);
    QelErrorRecord rec{};
    g13asc(&c.orders, kN, ref::kResiduals, 10, &c.par, 1, out.r.data(), out.rcm.data(), 10, &out.chi, &out.idf,
           &out.siglev, &rec);
    EXPECT_EQ(rec.code, c.code) << c.par << " " << rec.message;
    if (c.code != 0) {
      EXPECT_STREQ(rec.message,
                   "QE_G13AS_AR:\n  On entry, an autoregressive operator is nonstationary or a moving average\n"
                   "  operator is non-invertible.");
      for (double v : out.rcm) EXPECT_EQ(v, 0.0);
      EXPECT_EQ(out.chi, -1.0);
    }
  }
}

// Constant residuals: r zero, chi 0, siglev 1, idf set and rcm zero.
TEST(ResidualDiagnostics, ConstantResiduals) {
  const std::vector<double> v(20, 0.25);
  const QelArimaOrders orders{1, 0, 0, 0, 0, 0, 0};
  const double par = 0.4;
  Results out(10, 10);
  QelErrorRecord rec{};
  g13asc(&orders, 20, v.data(), 10, &par, 1, out.r.data(), out.rcm.data(), 10, &out.chi, &out.idf, &out.siglev,
         &rec);
  EXPECT_EQ(rec.code, QE_G13AS_ZERO_VAR);
  for (double x : out.r) EXPECT_EQ(x, 0.0);
  for (double x : out.rcm) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(out.chi, 0.0);
  EXPECT_EQ(out.siglev, 1.0);
  EXPECT_EQ(out.idf, 9);
}

// A NaN residual is not a constant series: r, chi and siglev are NaN and
// rcm, which depends on the parameters only, is as without it.  A NaN
// parameter lies in no region and is refused as nonstationary.
TEST(ResidualDiagnostics, NaNInTheData) {
  const ref::DiagnosticCase &ok = ref::kDiagnosticCases[1];
  const QelArimaOrders orders{1, 0, 1, 0, 0, 0, 0};
  const double par[2] = {0.3, 0.2};
  std::vector<double> v(ref::kResiduals, ref::kResiduals + kN);
  Results clean(ok.m, ok.m), out(ok.m, ok.m);
  QelErrorRecord rec{};
  g13asc(&orders, kN, v.data(), ok.m, par, 2, clean.r.data(), clean.rcm.data(), ok.m, &clean.chi, &clean.idf,
         &clean.siglev, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  v[3] = std::numeric_limits<double>::quiet_NaN();
  g13asc(&orders, kN, v.data(), ok.m, par, 2, out.r.data(), out.rcm.data(), ok.m, &out.chi, &out.idf, &out.siglev,
         &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  for (const double x : out.r) EXPECT_TRUE(std::isnan(x));
  EXPECT_TRUE(std::isnan(out.chi));
  EXPECT_TRUE(std::isnan(out.siglev));
  EXPECT_EQ(out.idf, clean.idf);
  EXPECT_EQ(out.rcm, clean.rcm);
  const double nan_par[2] = {std::numeric_limits<double>::quiet_NaN(), 0.2};
  g13asc(&orders, kN, ref::kResiduals, ok.m, nan_par, 2, out.r.data(), out.rcm.data(), ok.m, &out.chi, &out.idf,
         &out.siglev, &rec);
  EXPECT_EQ(rec.code, QE_G13AS_AR) << rec.message;
}

// phi = theta: a common factor; everything but rcm is still valid and rcm
// is diagonal with 1/sqrt(n).
TEST(ResidualDiagnostics, CommonFactor) {
  const ref::DiagnosticCase &ok = ref::kDiagnosticCases[1];
  const QelArimaOrders orders{1, 0, 1, 0, 0, 0, 0};
  const double par[2] = {0.5, 0.5};
  Results out(ok.m, ok.m);
  QelErrorRecord rec{};
  g13asc(&orders, kN, ref::kResiduals, ok.m, par, 2, out.r.data(), out.rcm.data(), ok.m, &out.chi, &out.idf,
         &out.siglev, &rec);
  EXPECT_EQ(rec.code, QE_G13AS_FACT) << rec.message;
  EXPECT_NEAR(out.chi, ok.chi, 1e-13 * ok.chi);
  EXPECT_EQ(out.idf, ok.idf);
  EXPECT_NEAR(out.siglev, ok.siglev, 5e-6 * ok.siglev);
  for (int k = 0; k < ok.m; ++k) EXPECT_NEAR(out.r[k], ok.r[k], 1e-14);
  for (int i = 0; i < ok.m; ++i)
    for (int l = 0; l < ok.m; ++l) EXPECT_EQ(out.rcm[i * ok.m + l], i == l ? 1.0 / std::sqrt(double(kN)) : 0.0);
}

struct DiagArgs {
  QelArimaOrders orders{1, 0, 1, 0, 0, 0, 0};
  int n = 20, m = 5, narma = 2, tdrc = 5;
  const double *par = kPar;
  bool arima = true, v = true, r = true;
  static constexpr double kPar[2] = {0.3, 0.2};
};

TEST(ResidualDiagnostics, Failures) {
  qel::testing::check_failures(
      DiagArgs{},
      [](DiagArgs &c) {
        qel::testing::FilledArray<double, 8> r(-1.0);
        qel::testing::FilledArray<double, 64> rcm(-1.0);
        double chi = -1, siglev = -1;
        int idf = -1;
        QelErrorRecord rec{};
        rec.code = 5;  // not cleared at entry, but every path reports
        g13asc(c.arima ? &c.orders : nullptr, c.n, c.v ? ref::kResiduals : nullptr, c.m, c.par, c.narma,
               c.r ? r.data() : nullptr, rcm.data(), c.tdrc, &chi, &idf, &siglev, &rec);
        EXPECT_TRUE(r.kept());
        EXPECT_TRUE(rcm.kept());
        EXPECT_EQ(chi, -1.0);
        return rec;
      },
      {
          {set(&DiagArgs::arima, false), {QE_BAD_PARAM, illegal_parameter("arima")}},
          {set(&DiagArgs::v, false), {QE_BAD_PARAM, illegal_parameter("v")}},
          {set(&DiagArgs::r, false), {QE_BAD_PARAM, illegal_parameter("r")}},
          {[](DiagArgs &a) { a.orders = {1, -1, 1, 0, -2, 1, 0}; },
           {QE_ARIMA_INPUT,
            "QE_ARIMA_INPUT:\n  On entry, p = 1, d = -1, q = 1, bigp = 0, bigd = -2, bigq = 1, s = 0.\n"
            "  These ARIMA orders are not valid."}},
          {[](DiagArgs &a) { a.orders = {0, 0, 0, 0, 0, 0, 0}; }, {QE_ARIMA_INPUT}},
          {[](DiagArgs &a) { a.orders = {1, 0, -1, 0, 0, 0, 0}; }, {QE_ARIMA_INPUT}},
          {[](DiagArgs &a) { a.orders = {1, 0, 0, 0, 0, 0, -4}; }, {QE_ARIMA_INPUT}},
          {set(&DiagArgs::narma, 3),
           {QE_INPUT_NARMA,
            "QE_INPUT_NARMA:\n  On entry, p = 1, q = 1, bigp = 0, bigq = 0, narma = 3.\n"
            "  Constraint: narma = p + q + bigp + bigq and narma > 0."}},
          {set(&DiagArgs::m, 2),
           {QE_INT_3, "QE_INT_3:\n  On entry, m = 2, n = 20, narma = 2.\n  Constraint: narma < m < n."}},
          {set(&DiagArgs::m, 20).set(&DiagArgs::tdrc, 20), {QE_INT_3}},
          // m = INT_MAX - 1 lags: the work and matrix sizes are formed in 64
          // bits and cannot be had; nothing is read or written.
          {set(&DiagArgs::n, INT_MAX).set(&DiagArgs::m, INT_MAX - 1).set(&DiagArgs::tdrc, INT_MAX), {QE_ALLOC_FAIL}},
          {set(&DiagArgs::tdrc, 4),
           {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tdrc =  4 while m =  5.\n  These parameters must satisfy tdrc >= m."}},
      });
}

// n < 3 can only be met when narma < m < n holds, which needs n >= 3: the
// test of n never fires after it; the smallest valid call, n = 3, works.
TEST(ResidualDiagnostics, SmallestSeries) {
  const QelArimaOrders orders{1, 0, 0, 0, 0, 0, 0};
  const double v[3] = {0.5, -1.0, 0.25};
  const double par = 0.2;
  Results out(2, 2);
  QelErrorRecord rec{};
  g13asc(&orders, 3, v, 2, &par, 1, out.r.data(), out.rcm.data(), 2, &out.chi, &out.idf, &out.siglev, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(out.idf, 1);
}

}  // namespace QEL_UNITY_ID
}  // namespace
