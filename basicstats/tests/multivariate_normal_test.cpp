// Bivariate and multivariate Normal probabilities against mpmath and R's
// mvtnorm, their closed-form cases and their argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mvn_range_chisq_reference.h"
#include "basicstats/tests/bivariate_normal_reference.h"
#include "foundation/error_codes.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"
#include "specfun/qel_specfun.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::testing::Worst;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The series beyond the closed forms is a fitted expansion whose absolute
// error is about 1e-10 (measured against mpmath: 8.9e-11 at worst over the
// table), so the bound is absolute; the closed forms are exact.
TEST(BivariateNormal, AgainstMpmath) {
  // The table's scale is 1: 1.5e-10 absolute is 675539944 units.
  qel::accuracy::sweep(qel::reference::bivariate_normal::kRegions, "bivariate_normal", "g01hac", {{"all", 675539944}},
                       [](const qel::reference::ReferenceCase &c) {
                         QelErrorRecord f{};
                         f.code = 99;
                         const double got = g01hac(c.arg[0], c.arg[1], c.arg[2], &f);
                         EXPECT_EQ(f.code, 0);
                         EXPECT_GE(got, 0.0);
                         EXPECT_LE(got, 1.0);
                         return got;
                       });
}

TEST(BivariateNormal, ClosedForms) {
  const double xs[] = {-2.3, -0.4, 0.0, 0.9, 3.1};
  for (double x : xs) {
    for (double y : xs) {
      QelErrorRecord f{};
      EXPECT_NEAR(g01hac(x, y, 0.0, &f), s15abc(x) * s15abc(y), 5e-15 * s15abc(x) * s15abc(y)) << x << " " << y;
      EXPECT_NEAR(g01hac(x, y, 1.0, &f), s15abc(std::fmin(x, y)), 5e-15 * s15abc(std::fmin(x, y))) << x << " " << y;
      const double anti = g01hac(x, y, -1.0, &f);
      if (x <= -y) {
        EXPECT_EQ(anti, 0.0) << x << " " << y;
      } else {
        EXPECT_NEAR(anti, s15abc(x) + s15abc(y) - 1.0, 1e-15) << x << " " << y;
      }
    }
  }
  for (double rho : {-0.99, -0.3, 0.2, 0.75}) {
    QelErrorRecord f{};
    EXPECT_DOUBLE_EQ(g01hac(0.0, 0.0, rho, &f), 0.25 + std::asin(rho) / (2.0 * M_PI));
  }
  // Symmetry in x and y, and the complement rule P(X<=x,Y<=y) + P(X<=x,Y>y) = Phi(x).
  QelErrorRecord f{};
  EXPECT_NEAR(g01hac(0.8, -1.1, 0.35, &f), g01hac(-1.1, 0.8, 0.35, &f), 1e-15);
  EXPECT_NEAR(g01hac(0.8, -1.1, 0.35, &f) + g01hac(0.8, 1.1, -0.35, &f), s15abc(0.8), 2e-15);
}

TEST(BivariateNormal, RhoOutOfRange) {
  struct Case {
    double rho;
    int code;
    const char *text;
  } cases[] = {
      {1.5, QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, rho must not be greater than 1.0: rho = 1.5."},
      {-1.25, QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, rho must not be less than -1.0: rho = -1.25."},
      {NAN, QE_REAL_ARG_GT, nullptr},
  };
  for (const auto &c : cases) {
    QelErrorRecord f{};
    EXPECT_EQ(g01hac(0.3, 0.2, c.rho, &f), 0.0);
    EXPECT_EQ(f.code, c.code);
    if (c.text != nullptr) {
      EXPECT_STREQ(f.message, c.text);
    }
  }
}

Qel_TailKind tail_of(char c) { return c == 'L' ? Qel_LowerTail : c == 'U' ? Qel_UpperTail : Qel_Central; }

// Every case at two tolerances: the error must stay within the tolerance
// asked for (relative, as the quadratures read it), with a margin for the
// reference's own 1e-10.
TEST(MultivariateNormal, AgainstMvtnorm) {
  for (double tol : {1e-4, 1e-5}) {
    Worst worst("g01hbc tol " + std::to_string(tol));
    for (const auto &c : qel::mvn_reference::kMvn) {
      QelErrorRecord f{};
      const double got = g01hbc(tail_of(c.tail), c.n, c.a, c.b, c.mean, c.sig, c.n, tol, tol < 1e-4 ? 120000 : 20000, &f);
      EXPECT_EQ(f.code, 0) << c.tail << " n " << c.n << ": " << f.message;
      worst.add(got, c.p, std::string(1, c.tail) + " n " + std::to_string(c.n));
    }
    worst.expect_within(tol);
  }
}

// The upper triangle is not read, a row stride above n is honoured, and
// n = 1 and n = 2 reduce to the univariate and bivariate probabilities.
TEST(MultivariateNormal, StorageAndReductions) {
  const double sd0 = 2.0, sd1 = 0.5, r = -0.4;
  // 2 by 2 with row stride 3, upper triangle and padding poisoned.
  const double sig[6] = {sd0 * sd0, NAN, NAN, r * sd0 * sd1, sd1 * sd1, NAN};
  const double a[2] = {-1.0, -0.2}, b[2] = {1.5, 0.7}, mean[2] = {0.3, 0.1};
  QelErrorRecord f{};
  const double lower = g01hbc(Qel_LowerTail, 2, a, b, mean, sig, 3, 1e-6, 1, &f);
  EXPECT_EQ(f.code, 0);
  EXPECT_NEAR(lower, qel::qel_bivariate_normal((b[0] - mean[0]) / sd0, (b[1] - mean[1]) / sd1, r), 1e-16);
  const double upper = g01hbc(Qel_UpperTail, 2, a, b, mean, sig, 3, 1e-6, 1, &f);
  EXPECT_NEAR(upper, qel::qel_bivariate_normal(-(a[0] - mean[0]) / sd0, -(a[1] - mean[1]) / sd1, r), 1e-16);
  // The lower tail may come with a null a, the upper with a null b.
  EXPECT_EQ(g01hbc(Qel_LowerTail, 2, nullptr, b, mean, sig, 3, 1e-6, 1, &f), lower);
  EXPECT_EQ(g01hbc(Qel_UpperTail, 2, a, nullptr, mean, sig, 3, 1e-6, 1, &f), upper);

  const double s1[1] = {4.0}, m1[1] = {1.0}, a1[1] = {-0.5}, b1[1] = {2.5};
  EXPECT_NEAR(g01hbc(Qel_Central, 1, a1, b1, m1, s1, 1, 0.0, 1, &f), s15abc(0.75) - s15abc(-0.75), 1e-16);
  EXPECT_EQ(f.code, 0);
}

// Tails far beyond the cut-off of the infinite side still integrate over a
// range of the right orientation: a small positive probability, not a
// negative one.
TEST(MultivariateNormal, LimitsBeyondTheCutOff) {
  const double sig[9] = {1, 0, 0, 0.5, 1, 0, 0.3, 0.2, 1};
  const double mean[3] = {0, 0, 0};
  const double b[3] = {-6.0, 0.5, 0.2};
  const double a[3] = {6.0, -0.5, -0.2};
  QelErrorRecord f{};
  const double lower = g01hbc(Qel_LowerTail, 3, nullptr, b, mean, sig, 3, 1e-3, 400, &f);
  // P(X1 <= -6, ...) <= Phi(-6) ~ 9.9e-10, and above Phi(-6) P(Z2 <= ...) at the far tail.
  EXPECT_GT(lower, 0.0);
  EXPECT_LT(lower, s15abc(-6.0));
  const double upper = g01hbc(Qel_UpperTail, 3, a, nullptr, mean, sig, 3, 1e-3, 400, &f);
  EXPECT_GT(upper, 0.0);
  EXPECT_LT(upper, s15abc(-6.0));
  // By symmetry of the centred distribution the two are equal.
  EXPECT_NEAR(lower / upper, 1.0, 1e-6);
}

TEST(MultivariateNormal, ArgumentFailures) {
  static const double pd[9] = {1, 0, 0, 0.5, 1, 0, 0.3, 0.2, 1};
  static const double not_pd[9] = {1, 5, 5, 0.9, 1, 5, -0.9, 0.9, 1};  // lower triangle indefinite, upper harmless
  // A last row of NaN below the diagonal, and an infinite covariance.
  static const double nan_row[9] = {1, 0, 0, 0.5, 1, 0, kNaN, kNaN, 1};
  static const double infinite[9] = {1, 0, 0, 0.5, 1, 0, 0.3, kInf, 1};
  static const double a[3] = {-1, 0.5, -1}, b[3] = {1, 0.5, 1}, mean[3] = {0, 0, 0};
  struct Args {
    Qel_TailKind tail = Qel_LowerTail;
    int n = 3, tdsig = 3;
    double tol = 1e-4;
    int maxpts = 100;
    const double *sig = pd;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        QelErrorRecord f{};
        const double p = g01hbc(c.tail, c.n, a, b, mean, c.sig, c.tdsig, c.tol, c.maxpts, &f);
        if (f.code != 0) {
          EXPECT_EQ(p, 0.0);
        }
        return f;
      },
      {
          {set(&Args::n, 11).set(&Args::tdsig, 11),
           {QE_INT_ARG_CONS, "QE_INT_ARG_CONS:\n  On entry, n = 11. \n  This parameter must satisfy 1 <= n <= 10."}},
          {set(&Args::n, 0), {QE_INT_ARG_CONS}},
          {set(&Args::tdsig, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdsig =  2 while n =  3.\n  These parameters must satisfy tdsig >= n."}},
          {set(&Args::n, 2).set(&Args::tol, 0.0),
           {QE_REAL_ARG_CONS,
            "QE_REAL_ARG_CONS:\n  On entry, tol = 0. \n  This parameter must satisfy tol > 0, if n > 1."}},
          {set(&Args::maxpts, 11),
           {QE_INT_ARG_CONS,
            "QE_INT_ARG_CONS:\n  On entry, maxpts = 11. \n  This parameter must satisfy maxpts >= 4*n, if n >= 3."}},
          {set(&Args::tail, 1), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
          {set(&Args::tail, Qel_Central),
           {QE_2_REAL_ARRAYS_CONS,
            "QE_2_REAL_ARRAYS_CONS:\n  On entry a[1] = 0.5 while  b[1] = 0.5.\n  Constraint: if tail = Qel_Central, "
            "a[i] < b[i], for i=0,1...,n-1."}},
          {set(&Args::sig, not_pd), {QE_POS_DEF, "QE_POS_DEF:\n  The matrix sig is not positive definite."}},
          {set(&Args::sig, nan_row), {QE_POS_DEF, "QE_POS_DEF:\n  The matrix sig is not positive definite."}},
          {set(&Args::sig, infinite), {QE_POS_DEF, "QE_POS_DEF:\n  The matrix sig is not positive definite."}},
          // Two variables read only the leading 2 by 2 block, which is definite.
          {set(&Args::n, 2).set(&Args::sig, not_pd), {0}},
          // With n <= 2 maxpts is not checked by the routine but by its worker.
          {set(&Args::n, 2).set(&Args::maxpts, 0), {QE_INTERNAL_ERROR}},
      });
  // A 2 by 2 block whose correlation exceeds 1, and a diagonal element 0.
  const double corr_big[4] = {1, 0, 1.5, 1};
  const double zero_diag[4] = {1, 0, 0, 0};
  for (const double *sig : {corr_big, zero_diag}) {
    QelErrorRecord f{};
    EXPECT_EQ(g01hbc(Qel_LowerTail, 2, a, b, mean, sig, 2, 1e-4, 10, &f), 0.0);
    EXPECT_EQ(f.code, QE_POS_DEF);
  }
  QelErrorRecord f{};
  g01hbc(Qel_Central, 2, a, nullptr, mean, pd, 3, 1e-4, 10, &f);
  EXPECT_EQ(f.code, QE_BAD_PARAM);
  EXPECT_STREQ(f.message, "QE_BAD_PARAM:\n  On entry, parameter b had an illegal value.");
}

// An accuracy the cubature cannot reach with its point budget.
TEST(MultivariateNormal, AccuracyNotReached) {
  const auto &c = qel::mvn_reference::kMvn[std::size(qel::mvn_reference::kMvn) - 2];  // n 6, central
  ASSERT_EQ(c.n, 6);
  QelErrorRecord f{};
  const double p = g01hbc(tail_of(c.tail), c.n, c.a, c.b, c.mean, c.sig, c.n, 1e-12, 24, &f);
  EXPECT_EQ(f.code, QE_ACC);
  EXPECT_STREQ(f.message,
               "QE_ACC:\n  The requested accuracy cannot be achieved. Try increasing tol. The returned\n  result is an "
               "approximation to the required result.");
  EXPECT_NEAR(p, c.p, 1e-2);

  // A tolerance below what round-off allows in the one-dimensional
  // quadrature (n = 3): the result is still returned.
  const auto &c3 = qel::mvn_reference::kMvn[6];
  ASSERT_EQ(c3.n, 3);
  f = QelErrorRecord{};
  const double p3 = g01hbc(tail_of(c3.tail), c3.n, c3.a, c3.b, c3.mean, c3.sig, c3.n, 1e-15, 400, &f);
  EXPECT_EQ(f.code, QE_ROUND_OFF);
  EXPECT_STREQ(f.message, "QE_ROUND_OFF:\n  Round-off error prevents the required accuracy from being achieved.");
  EXPECT_NEAR(p3, c3.p, 1e-9);
}

}  // namespace QEL_UNITY_ID
}  // namespace
