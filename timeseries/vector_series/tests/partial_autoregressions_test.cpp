// Partial autoregression matrices of g13dpc against R's ar.ols and numpy's
// least squares (tools/gen_vector_series_reference.py): coefficients,
// standard errors, residual covariances, log-likelihoods and
// likelihood-ratio statistics; a failed order that keeps the lower orders'
// models right; the smallest admissible series; the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/vector_series/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/vector_series/tests/vector_series_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::vector_series;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

struct Fit {
  Fit(int k, int m) : parlag(m * k * k, -9), se(m * k * k, -9), qq(m * k * k, -9), x(m, -9), p(m, -9), ll(m, -9) {}
  std::vector<double> parlag, se, qq, x, p, ll;
  int maxlag = -1;
  QelErrorRecord rec{};
};

Fit fit(int k, int n, const double *z, int m) {
  Fit f(k, m);
  g13dpc(k, n, z, m, &f.maxlag, f.parlag.data(), f.se.data(), f.qq.data(), f.x.data(), f.p.data(), f.ll.data(),
         &f.rec);
  return f;
}

TEST(PartialAutoregressions, MatchLeastSquares) {
  const Fit f = fit(ref::kK, ref::kN, ref::kSeries, ref::kMar);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  EXPECT_EQ(f.maxlag, ref::kMar);
  for (std::size_t i = 0; i < f.parlag.size(); ++i) {
    EXPECT_NEAR(f.parlag[i], ref::kParAr[i], 1e-12) << i;
    EXPECT_NEAR(f.se[i], ref::kParArSe[i], 1e-12 * ref::kParArSe[i]) << i;
    EXPECT_NEAR(f.qq[i], ref::kParArQq[i], 1e-12) << i;
  }
  for (int l = 0; l < ref::kMar; ++l) {
    EXPECT_NEAR(f.ll[l], ref::kParArLogLik[l], 1e-12 * std::fabs(ref::kParArLogLik[l])) << l;
    EXPECT_NEAR(f.x[l], ref::kParArX[l], 1e-10 * std::fabs(ref::kParArX[l]) + 1e-12) << l;
    // The chi-square tail's series is summed to a relative tolerance of 5e-6.
    EXPECT_NEAR(f.p[l], ref::kParArP[l], 5e-6 * ref::kParArP[l]) << l;
  }
}

// A near-linear trend: the order-2 factor fails the condition test; the
// lag-1 results are those of the first-order model over t = 2..n, its lag-2
// regressors gone, and the count of valid lags is 1.
TEST(PartialAutoregressions, FailedOrderKeepsLowerModels) {
  const Fit f = fit(1, ref::kTrendN, ref::kTrend, 2);
  EXPECT_EQ(f.rec.code, QE_MATRIX_ILL_CONDITIONED);
  EXPECT_EQ(f.rec.errnum, 2);
  EXPECT_STREQ(f.rec.message,
               "MATRIX_ILL_CONDITIONED:\n    The recursive equations used to compute the partial autoregression\n"
               "    matrices are ill-conditioned. They have been computed up to\n    lag 1.");
  EXPECT_EQ(f.maxlag, 1);
  EXPECT_NEAR(f.parlag[0], ref::kTrendCoef, 1e-9);
  EXPECT_NEAR(f.se[0], ref::kTrendSe, 1e-6 * ref::kTrendSe);
  EXPECT_NEAR(f.qq[0], ref::kTrendQq, 1e-6 * ref::kTrendQq);
  EXPECT_NEAR(f.ll[0], ref::kTrendLogLik, 1e-8 * ref::kTrendLogLik);
  EXPECT_NEAR(f.x[0], ref::kTrendX, 1e-8 * ref::kTrendX);
  EXPECT_EQ(f.x[1], -9.0);  // needs the failed order
}

// A NaN observation, wherever it stands, ends the recursion as
// ill-conditioned before its first lag: no regression is fitted to it.
TEST(PartialAutoregressions, NaNObservation) {
  for (const int at : {0, 11, ref::kK * ref::kN - 1}) {
    SCOPED_TRACE(at);
    std::vector<double> z(ref::kSeries, ref::kSeries + ref::kK * ref::kN);
    z[at] = std::numeric_limits<double>::quiet_NaN();
    const Fit f = fit(ref::kK, ref::kN, z.data(), ref::kMar);
    EXPECT_EQ(f.rec.code, QE_MATRIX_ILL_CONDITIONED);
    EXPECT_EQ(f.maxlag, 0);
  }
}

// n = m + km + 1 + k is the smallest admissible length; one less fails.
TEST(PartialAutoregressions, SmallestSeries) {
  const int k = 2, m = 1, n = m + k * m + 1 + k;
  const Fit f = fit(k, n, ref::kSeries, m);
  EXPECT_EQ(f.rec.code, 0) << f.rec.message;
  EXPECT_EQ(f.maxlag, 1);
  const Fit g = fit(k, n - 1, ref::kSeries, m);
  EXPECT_EQ(g.rec.code, QE_INT_3);
  EXPECT_STREQ(g.rec.message, "QE_INT_3:\n    On entry, n-m-(k*m+1) < k: k = 2, m = 1\n    and n = 5.");
  EXPECT_EQ(g.maxlag, 0);
  EXPECT_EQ(g.parlag[0], -9.0);
}

struct DpArgs {
  int k = 1, n = 10, m = 2;
  bool z = true, maxlag = true, parlag = true, se = true, qq = true, x = true, pvalue = true, loglhd = true;
};

TEST(PartialAutoregressions, Failures) {
  qel::testing::check_failures(
      DpArgs{},
      [](DpArgs &a) {
        int maxlag = 0;
        double parlag[8], se[8], qq[8], x[8], p[8], ll[8];
        QelErrorRecord rec{};
        g13dpc(a.k, a.n, a.z ? ref::kSeries : nullptr, a.m, a.maxlag ? &maxlag : nullptr, a.parlag ? parlag : nullptr,
               a.se ? se : nullptr, a.qq ? qq : nullptr, a.x ? x : nullptr, a.pvalue ? p : nullptr,
               a.loglhd ? ll : nullptr, &rec);
        return rec;
      },
      {
          {set(&DpArgs::z, false), {QE_BAD_PARAM, illegal_parameter("z")}},
          {set(&DpArgs::maxlag, false), {QE_BAD_PARAM, illegal_parameter("maxlag")}},
          {set(&DpArgs::parlag, false), {QE_BAD_PARAM, illegal_parameter("parlag")}},
          {set(&DpArgs::se, false), {QE_BAD_PARAM, illegal_parameter("se")}},
          {set(&DpArgs::qq, false), {QE_BAD_PARAM, illegal_parameter("qq")}},
          {set(&DpArgs::x, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&DpArgs::pvalue, false), {QE_BAD_PARAM, illegal_parameter("pvalue")}},
          {set(&DpArgs::loglhd, false), {QE_BAD_PARAM, illegal_parameter("loglhd")}},
          {set(&DpArgs::k, 0), {QE_INT, "QE_INT:\n  On entry, k = 0.\n  Constraint: k >= 1."}},
          {set(&DpArgs::n, 3), {QE_INT, "QE_INT:\n    On entry, n = 3.\nConstraint: n >= 4.", 1}},
          {set(&DpArgs::m, 0), {QE_INT, "QE_INT:\n    On entry, m = 0.\nConstraint: m >= 1.", 1}},
          {set(&DpArgs::m, 5), {QE_INT_3, "QE_INT_3:\n    On entry, n-m-(k*m+1) < k: k = 1, m = 5\n    and n = 10.", 1}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
