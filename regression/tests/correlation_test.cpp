// Correlation matrices: g02bwc from packed cross-products, g02bxc from a
// data matrix and g02byc's partial correlations, against R, with their
// degenerate cases and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "failure_table.h"
#include "regression/qel_g02.h"
#include "regression_correlation_reference.h"
#include "regression_fit.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::regression_correlation;
using qel::testing::expect_normwise_close;

constexpr double kTol = qel::testing::kRegressionTol;

TEST(PackedCorrelation, MatchesR) {
  std::vector<double> r(ref::kCrossSspMean, ref::kCrossSspMean + 6);
  QelErrorRecord rec{};
  g02bwc(3, r.data(), &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  expect_normwise_close(r, ref::kCrossCorPacked, kTol, "r");
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(r[k * (k + 1) / 2 + k], 1.0);

  double one[] = {4.0};
  g02bwc(1, one, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(one[0], 1.0);
}

// A constant variable (diagonal 0) with two varying ones: code 2014, the
// constant's diagonal stays 0, its correlations are 0, the others are
// converted.
TEST(PackedCorrelation, ZeroVariance) {
  // Packed by columns: (0,0)=4, (0,1)=0.25, (1,1)=0, (0,2)=3, (1,2)=0.5,
  // (2,2)=9; the constant variable's cross-products are rounding errors.
  double r[] = {4.0, 0.25, 0.0, 3.0, 0.5, 9.0};
  QelErrorRecord rec{};
  g02bwc(3, r, &rec);
  EXPECT_EQ(rec.code, QE_ZERO_VARIANCE);
  EXPECT_STREQ(rec.message, "QE_ZERO_VARIANCE:\n    On entry, a variable has zero variance.");
  EXPECT_EQ(rec.errnum, 2);
  const double want[] = {1.0, 0.0, 0.0, 0.5, 0.0, 1.0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(r[k], want[k]) << k;

  double none[] = {1.0};
  g02bwc(0, none, &rec);
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_STREQ(rec.message, "QE_INT:\n    On entry, m = 0.\nConstraint: m >= 1.");
  g02bwc(2, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
}

struct Moments {
  double sw = -7;
  std::vector<double> mean, std, r, v;
  QelErrorRecord rec{};
  Moments(int nvar, int tdr, int tdv)
      : mean(nvar, -7.0), std(nvar, -7.0), r(static_cast<std::size_t>(nvar * tdr), -7.0),
        v(static_cast<std::size_t>(nvar * tdv), -7.0) {}
};

// Columns 1 and 3 of 4 with weights: means, standard deviations, both
// matrices whole, against R; strides beyond m leave the spare columns.
TEST(DataCorrelation, MatchesR) {
  Moments s(2, 5, 6);
  g02bxc(10, 4, ref::kChosenX, 4, ref::kChosenSx, ref::kChosenW, &s.sw, s.mean.data(), s.std.data(), s.r.data(), 5,
         s.v.data(), 6, &s.rec);
  EXPECT_EQ(s.rec.code, 0) << s.rec.message;
  EXPECT_NEAR(s.sw, ref::kChosenSw, 1e-14 * ref::kChosenSw);
  expect_normwise_close(s.mean, ref::kChosenMean, kTol, "wmean");
  expect_normwise_close(s.std, ref::kChosenStd, kTol, "std");
  for (std::size_t a = 0; a < 2; ++a)
    for (std::size_t b = 0; b < 2; ++b) {
      EXPECT_NEAR(s.r[a * 5 + b], ref::kChosenR[a * 2 + b], kTol) << a << b;
      EXPECT_NEAR(s.v[a * 6 + b], ref::kChosenV[a * 2 + b], kTol * std::fabs(ref::kChosenV[a * 2 + b])) << a << b;
    }
  EXPECT_EQ(s.r[2], -7.0);
  EXPECT_EQ(s.v[5], -7.0);

  // All variables, unweighted, from the cross-products routine's data: r
  // is the cross-products' correlation matrix.
  Moments u(3, 3, 3);
  std::vector<double> ssp(6, 0.0), xbar(3, 0.0);
  double sw = 0;
  QelErrorRecord rec{};
  g02buc(Qel_RowMajor, Qel_AboutMean, ref::kCrossN, 3, ref::kCrossX, 3, nullptr, &sw, xbar.data(), ssp.data(), &rec);
  g02bwc(3, ssp.data(), &rec);
  g02bxc(ref::kCrossN, 3, ref::kCrossX, 3, nullptr, nullptr, &u.sw, u.mean.data(), u.std.data(), u.r.data(), 3,
         u.v.data(), 3, &u.rec);
  EXPECT_EQ(u.rec.code, 0);
  EXPECT_EQ(u.sw, ref::kCrossN);
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t j = 0; j <= k; ++j) {
      EXPECT_NEAR(u.r[j * 3 + k], ssp[k * (k + 1) / 2 + j], 1e-14);
      EXPECT_EQ(u.r[j * 3 + k], u.r[k * 3 + j]);
    }
}

// A constant column: code 458, its std 0, its row and column of r zero
// (the diagonal too), v as computed; weights that sum to 1: code 457 with
// sw and the means written.
TEST(DataCorrelation, DegenerateData) {
  const double x[] = {1, 5, 2, 2, 5, 4, 3, 5, 7};
  Moments s(3, 3, 3);
  g02bxc(3, 3, x, 3, nullptr, nullptr, &s.sw, s.mean.data(), s.std.data(), s.r.data(), 3, s.v.data(), 3, &s.rec);
  EXPECT_EQ(s.rec.code, QE_VAR_EQ_ZERO);
  EXPECT_EQ(s.std[1], 0.0);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(s.r[3 + k], 0.0);
    EXPECT_EQ(s.r[k * 3 + 1], 0.0);
    EXPECT_NEAR(s.v[3 + k], 0.0, 1e-15);
  }
  EXPECT_NEAR(s.v[0], 1.0, 1e-15);
  // Columns 0 and 2: variances 1 and 19/3, covariance 5/2.
  EXPECT_NEAR(s.v[8], 19.0 / 3.0, 1e-14);
  EXPECT_NEAR(s.r[2], 2.5 / std::sqrt(19.0 / 3.0), 1e-15);

  const double w[] = {1.0, 0.0, 0.0};
  Moments t(3, 3, 3);
  g02bxc(3, 3, x, 3, nullptr, w, &t.sw, t.mean.data(), t.std.data(), t.r.data(), 3, t.v.data(), 3, &t.rec);
  EXPECT_EQ(t.rec.code, QE_SW_LT_ONE);
  EXPECT_EQ(t.sw, 1.0);
  for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(t.mean[j], x[j]);
  EXPECT_EQ(t.std[0], -7.0);
  EXPECT_EQ(t.r[0], -7.0);
}

TEST(DataCorrelation, Failures) {
  struct Args {
    int n = 3, m = 2, tdx = 2, tdr = 2, tdv = 2;
    std::vector<int> sx = {1, 1};
    std::vector<double> w = {1.0, 1.0, 1.0};
  };
  const double x[] = {1, 2, 3, 5, 4, 4};
  using qel::testing::contains;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        Moments s(2, 2, 2);
        g02bxc(a.n, a.m, x, a.tdx, a.sx.data(), a.w.data(), &s.sw, s.mean.data(), s.std.data(), s.r.data(), a.tdr,
               s.v.data(), a.tdv, &s.rec);
        EXPECT_EQ(s.sw, -7.0);
        return s.rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LE, contains("n must not be less than or equal to 1: n = 1.")}},
          {set(&Args::m, 0), {QE_INT_ARG_LT, contains("m must not be less than 1: m = 0.")}},
          {set(&Args::tdx, 1).set(&Args::tdr, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
          {set(&Args::tdv, 1).set(&Args::tdr, 1), {QE_2_INT_ARG_LT, contains("tdv =  1 while m =  2")}},
          {set(&Args::tdr, 1), {QE_2_INT_ARG_LT, contains("tdr =  1 while m =  2")}},
          {set(&Args::w, std::vector<double>{1.0, std::nan(""), 1.0}).set(&Args::sx, std::vector<int>{-1, 0}),
           {QE_NEG_WEIGHT, nullptr}},
          {set(&Args::sx, std::vector<int>{-1, 0}), {QE_NEG_SX, nullptr}},
          {set(&Args::sx, std::vector<int>{0, 0}), {QE_POS_SX, nullptr}},
      });
}

std::vector<double> partial(const double *r, int tdp, int *code) {
  std::vector<double> p(static_cast<std::size_t>(3 * tdp), -7.0);
  QelErrorRecord rec{};
  g02byc(5, 3, 2, ref::kPartialIsz, r, 5, p.data(), tdp, &rec);
  *code = rec.code;
  return p;
}

// From the correlation matrix and from the covariance matrix: partial
// variances on the diagonal, correlations above it, covariances below,
// against the residuals of R's regressions.
TEST(PartialCorrelation, MatchesR) {
  struct Case {
    const char *name;
    const double *in, *pvar, *pcor;
  };
  for (const Case &c : {Case{"correlation", ref::kPartialCorIn, ref::kPartialCorPvar, ref::kPartialCorPcor},
                        Case{"covariance", ref::kPartialCovIn, ref::kPartialCovPvar, ref::kPartialCovPcor}}) {
    SCOPED_TRACE(c.name);
    int code = -1;
    const std::vector<double> p = partial(c.in, 4, &code);
    EXPECT_EQ(code, 0);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        const double got = p[i * 4 + j];
        const double want = i < j ? c.pcor[i * 3 + j] : c.pvar[i * 3 + j];
        EXPECT_NEAR(got, want, 1e-11 * std::fmax(std::fabs(want), i < j ? 1.0 : std::fabs(c.pvar[0]))) << i << j;
      }
    EXPECT_EQ(p[3], -7.0);
  }
}

// ny = 2, nx = 1: (r12 - r13 r23) / sqrt((1 - r13^2)(1 - r23^2)); the
// variables in their index order whatever the order of the roles; the
// caller's r read from its upper triangle only.
TEST(PartialCorrelation, FirstOrderFormula) {
  const double r12 = 0.6, r13 = 0.3, r23 = -0.4;
  const double r[] = {1.0, r12, r13, 99.0, 1.0, r23, 99.0, 99.0, 1.0};
  const int isz[] = {-1, -1, 1};
  double p[4] = {};
  QelErrorRecord rec{};
  g02byc(3, 2, 1, isz, r, 3, p, 2, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(p[1], (r12 - r13 * r23) / std::sqrt((1 - r13 * r13) * (1 - r23 * r23)), 1e-15);
  EXPECT_NEAR(p[0], 1 - r13 * r13, 1e-15);
  EXPECT_NEAR(p[2], r12 - r13 * r23, 1e-15);
  EXPECT_NEAR(p[3], 1 - r23 * r23, 1e-15);
  // The fixed variable first: Y = {1, 2}, X = {0}.
  const double s[] = {1.0, r13, r23 + 0.0 * 0, 99.0, 1.0, r12, 99.0, 99.0, 1.0};
  const int roles[] = {1, -1, -1};
  // Variables: 0 is X (r with 1: r13, with 2: r23), 1 and 2 are Y (r12).
  g02byc(3, 2, 1, roles, s, 3, p, 2, &rec);
  EXPECT_NEAR(p[1], (r12 - r13 * r23) / std::sqrt((1 - r13 * r13) * (1 - r23 * r23)), 1e-15);
}

TEST(PartialCorrelation, SingularAndNotPositiveDefinite) {
  // X variables 2 and 3 perfectly correlated.
  const double singular[] = {1.0, 0.2, 0.3, 0.3, 0.2, 1.0, 0.1, 0.1, 0.3, 0.1, 1.0, 1.0, 0.3, 0.1, 1.0, 1.0};
  const int isz[] = {-1, -1, 1, 1};
  double p[4] = {-7, -7, -7, -7};
  QelErrorRecord rec{};
  g02byc(4, 2, 2, isz, singular, 4, p, 2, &rec);
  EXPECT_EQ(rec.code, QE_COR_MAT_RANK);
  // Not a correlation matrix: two Y variables correlated 0.2 with each
  // other, 0.95 and -0.95 with the X one, leave a partial correlation above
  // 1 (clipped); a Y variable equal to the X one a zero partial variance.
  const double bad[] = {1.0, 0.2, 0.95, 0.2, 1.0, -0.95, 0.95, -0.95, 1.0};
  const int roles[] = {-1, -1, 1};
  g02byc(3, 2, 1, roles, bad, 3, p, 2, &rec);
  EXPECT_EQ(rec.code, QE_COR_MAT_POSDEF);
  EXPECT_EQ(p[1], 1.0);
  const double zero[] = {1.0, 0.5, 1.0, 0.5, 1.0, 0.5, 1.0, 0.5, 1.0};
  g02byc(3, 2, 1, roles, zero, 3, p, 2, &rec);
  EXPECT_EQ(rec.code, QE_COR_MAT_POSDEF);
  EXPECT_EQ(p[0], 0.0);
}

TEST(PartialCorrelation, Failures) {
  struct Args {
    int m = 3, ny = 2, nx = 1, tdr = 3, tdp = 2;
    std::vector<int> isz = {-1, -1, 1};
  };
  const double r[] = {1.0, 0.5, 0.2, 0.5, 1.0, 0.1, 0.2, 0.1, 1.0, 0, 0, 0};
  using qel::testing::contains;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        std::vector<double> p(8, -7.0);
        QelErrorRecord rec{};
        g02byc(a.m, a.ny, a.nx, a.isz.data(), r, a.tdr, p.data(), a.tdp, &rec);
        EXPECT_EQ(p[0], -7.0);
        return rec;
      },
      {
          {set(&Args::m, 2), {QE_INT_ARG_LT, contains("m must not be less than 3: m = 2.")}},
          {set(&Args::ny, 1), {QE_INT_ARG_LT, contains("ny must not be less than 2: ny = 1.")}},
          {set(&Args::nx, 0), {QE_INT_ARG_LT, contains("nx must not be less than 1: nx = 0.")}},
          {set(&Args::nx, 2),
           {QE_3_INT_ARG_CONS,
            "QE_3_INT_ARG_CONS:\n  On entry, ny = 2, nx = 2 and m = 3.\n  These parameters must satisfy ny + nx <= m."}},
          {set(&Args::tdr, 2), {QE_2_INT_ARG_LT, contains("tdr =  2 while m =  3")}},
          {set(&Args::tdp, 1), {QE_2_INT_ARG_LT, contains("tdp =  1 while ny =  2")}},
          {set(&Args::isz, std::vector<int>{-1, 1, 1}),
           {QE_BAD_NY_SET,
            "QE_BAD_NY_SET:\n  On entry, ny = 2 and there are not exactly ny values of isz < 0.\n  Number of values of "
            "isz < 0 = 1."}},
          {set(&Args::isz, std::vector<int>{-1, -1, 0}), {QE_BAD_NX_SET, contains("nx = 1 and")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
