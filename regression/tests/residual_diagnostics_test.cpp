// g02fac against R's rstandard, rstudent and cooks.distance; g02fcc's
// statistic recomputed and its bounds against a direct call of the
// Durbin-Watson bounds; the failures of both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "basicstats/services.h"
#include "failure_table.h"
#include "foundation/worker.h"
#include "regression/qel_g02.h"
#include "regression_correlation_reference.h"
#include "regression_fit.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::regression_correlation;
using qel::testing::expect_normwise_close;

TEST(ResidualDiagnostics, MatchesR) {
  std::vector<double> stats(4 * ref::kDiagN, -7.0);
  QelErrorRecord rec{};
  g02fac(ref::kDiagN, ref::kDiagIp, ref::kDiagN, ref::kDiagRes, ref::kDiagH, ref::kDiagRms, stats.data(), &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  expect_normwise_close(stats, ref::kDiagStats, qel::testing::kRegressionTol, "resid_stats");
}

// A residual of 0 gives a row of zeros whatever its leverage; a residual
// too large for rms is refused by name, the rows before it written.
TEST(ResidualDiagnostics, ZeroAndOversizedResiduals) {
  const double res[] = {0.5, 0.0, -0.2, 3.0, 0.1};
  const double h[] = {0.2, 1.5, 0.3, 0.25, 0.4};
  std::vector<double> stats(20, -7.0);
  QelErrorRecord rec{};
  // n - ip = 3: the fourth residual gives 9 / (1 * 0.75) = 12 >= 3.
  g02fac(5, 2, 5, res, h, 1.0, stats.data(), &rec);
  EXPECT_EQ(rec.code, QE_RESID_LARG);
  EXPECT_STREQ(rec.message,
               "QE_RESID_LARG:\n  On entry, the value of a residual is too large for the\n  given value of rms: res[ 3] = 3, "
               "rms = 1.");
  for (std::size_t k = 4; k < 8; ++k) EXPECT_EQ(stats[k], 0.0);
  // Row 0 by hand: r = 0.5 / sqrt(0.8).
  const double r = 0.5 / std::sqrt(0.8);
  EXPECT_NEAR(stats[0], r, 1e-15);
  EXPECT_NEAR(stats[1], r * std::sqrt(2.0 / (3.0 - r * r)), 1e-15);
  EXPECT_NEAR(stats[2], r * r * 0.2 / (2.0 * 0.8), 1e-15);
  EXPECT_NE(stats[8], -7.0);
  for (std::size_t k = 12; k < 20; ++k) EXPECT_EQ(stats[k], -7.0);
}

TEST(ResidualDiagnostics, ArgumentChecks) {
  struct Args {
    int n = 6, ip = 2, nres = 3;
    double rms = 1.0;
    std::vector<double> h = {0.3, 0.4, 0.5};
  };
  const double res[] = {0.5, -0.4, 0.2};
  using qel::testing::contains;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        std::vector<double> stats(12, -7.0);
        QelErrorRecord rec{};
        g02fac(a.n, a.ip, a.nres, res, a.h.data(), a.rms, stats.data(), &rec);
        return rec;
      },
      {
          {set(&Args::ip, 0), {QE_INT_ARG_LT, contains("ip must not be less than 1: ip = 0.")}},
          {set(&Args::n, 3),
           {QE_2_INT_ARG_LE, "QE_2_INT_ARG_LE:\n  On entry, n =  3 while ip+1 =  3.\n  These parameters must satisfy n > ip+1."}},
          {set(&Args::rms, 0.0), {QE_REAL_ARG_LE, contains("rms must not be less than or equal to 0.0e0: rms = 0.")}},
          {set(&Args::rms, std::nan("")), {QE_REAL_ARG_LE, contains("rms = nan")}},
          {set(&Args::nres, 0), {QE_INT_ARG_LT, contains("nres must not be less than 1: nres = 0.")}},
          {set(&Args::nres, 7),
           {QE_2_INT_ARG_GT, "QE_2_INT_ARG_GT:\n  On entry, n =  6 while nres =  7.\n  These parameters must satisfy nres <= n."}},
          {set(&Args::h, std::vector<double>{0.3, 1.0, 0.5}),
           {QE_REAL_ARG_GE, contains("h[ 1] must not be greater than or equal to 1.0e0: h[ 1] = 1.")}},
          {set(&Args::h, std::vector<double>{0.3, 0.4, 0.0}),
           {QE_REAL_ARG_LE, contains("h[ 2] must not be less than or equal to 0.0e0: h[ 2] = 0.")}},
          {set(&Args::h, std::vector<double>{std::nan(""), 0.4, 0.5}), {QE_REAL_ARG_LE, contains("h[ 0]")}},
      });
}

// The statistic recomputed from the residuals of R's fit, and the bounds
// equal to those of the Durbin-Watson bounds routine called directly.
TEST(DurbinWatson, StatisticAndBounds) {
  double d = -7, pdl = -7, pdu = -7;
  QelErrorRecord rec{};
  g02fcc(ref::kDiagN, ref::kDiagIp, ref::kDiagRes, &d, &pdl, &pdu, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(d, ref::kDiagDw, 1e-14 * ref::kDiagDw);
  int n = ref::kDiagN, ip = ref::kDiagIp, ifail = 0;
  double wl = 0, wu = 0;
  std::vector<double> work(static_cast<std::size_t>(n));
  qel::QelCodedError errbuf = {};
  qel::G01EPF(&n, &ip, &d, &wl, &wu, work.data(), errbuf, qel::kCodedErrorLength, &ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(pdl, wl);
  EXPECT_EQ(pdu, wu);
  EXPECT_LE(pdu, pdl);

  // Alternating residuals: d = 12 / 4.
  const double alt[] = {1, -1, 1, -1};
  g02fcc(4, 1, alt, &d, &pdl, &pdu, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(d, 3.0);
}

// D is a ratio of sums of squares: residuals whose squares overflow or
// underflow give the D of any multiple of them, and its bounds.
TEST(DurbinWatson, ExtremeScales) {
  int n = 4, ip = 1, ifail = 0;
  const double three = 3.0;
  double wl = 0, wu = 0;
  std::vector<double> work(4);
  qel::QelCodedError errbuf = {};
  qel::G01EPF(&n, &ip, &three, &wl, &wu, work.data(), errbuf, qel::kCodedErrorLength, &ifail);
  ASSERT_EQ(ifail, 0);
  for (const double scale : {1e300, 1.5e308, 1e-170, 4.9e-324}) {
    const double alt[] = {scale, -scale, scale, -scale};
    double d = -7, pdl = -7, pdu = -7;
    QelErrorRecord rec{};
    g02fcc(4, 1, alt, &d, &pdl, &pdu, &rec);
    EXPECT_EQ(rec.code, 0) << scale << rec.message;
    EXPECT_EQ(d, 3.0) << scale;
    EXPECT_EQ(pdl, wl) << scale;
    EXPECT_EQ(pdu, wu) << scale;
  }
}

// A NaN residual gives a NaN statistic and NaN bounds, not the failure for
// identical residuals; an infinite one makes the mean infinite.
TEST(DurbinWatson, NaNResidual) {
  const double nan_res[] = {1, std::nan(""), 1, -1};
  double d = -7, pdl = -7, pdu = -7;
  QelErrorRecord rec{};
  g02fcc(4, 1, nan_res, &d, &pdl, &pdu, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_TRUE(std::isnan(d));
  EXPECT_TRUE(std::isnan(pdl));
  EXPECT_TRUE(std::isnan(pdu));
  const double inf_res[] = {1, INFINITY, 1, -1};
  g02fcc(4, 1, inf_res, &d, &pdl, &pdu, &rec);
  EXPECT_EQ(rec.code, QE_RESID_MEAN);
}

TEST(DurbinWatson, Failures) {
  struct Args {
    int n = 4, p = 1;
    std::vector<double> res = {1, -1, 1, -1};
    bool outputs = true;
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double d = -7, pdl = -7, pdu = -7;
        QelErrorRecord rec{};
        g02fcc(a.n, a.p, a.res.data(), a.outputs ? &d : nullptr, &pdl, &pdu, &rec);
        EXPECT_EQ(d, -7.0);
        EXPECT_EQ(pdl, -7.0);
        EXPECT_EQ(pdu, -7.0);
        return rec;
      },
      {
          {set(&Args::outputs, false), {QE_BAD_PARAM, illegal_parameter("d")}},
          {set(&Args::p, 4), {QE_INT_2, "QE_INT_2:\n  On entry, n = 4, p = 4.\n  Constraint: n>p."}},
          {set(&Args::p, 0), {QE_INT, "QE_INT:\n    On entry, p = 0.\nConstraint: p >= 1.", 1}},
          {set(&Args::res, std::vector<double>{0, 0, 0, 0}),
           {QE_RESID_IDEN, "QE_RESID_IDEN:\n    On entry, all residuals are identical.", 3}},
          {set(&Args::res, std::vector<double>{1.01, -0.99, 1.01, -0.99}),
           {QE_RESID_MEAN, "QE_RESID_MEAN:\n    On entry, The mean of res is not approximately 0.0, mean = 0.10000E-01.",
            2}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
