// Constrained estimates and estimable functions after a rank-deficient
// linear regression and a rank-deficient generalised linear model: a
// one-way classification with a constant and an indicator for each of its
// four levels, against R's fits with sum-to-zero contrasts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "glm_reference.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::glm;
using qel::testing::expect_normwise_close;

constexpr int kN = 15;
// Five parameters: the constant and one indicator per level. The constant equals the sum of the
// four indicators, so the fits have rank 4.
constexpr int kIp = 5;
// The argument checks below require tdv >= ip + 6 for the generalised linear model routines; 11 is
// the least value allowed.
constexpr int kTdv = kIp + 6;
// The effects sum to zero; the constant is free.
constexpr double kSumToZero[] = {0, 1, 1, 1, 1};
// The direction in which a one-way fit does not determine its parameters.
constexpr double kNull[] = {1, -1, -1, -1, -1};
// The difference between the effects of levels 1 and 2. Its product with kNull is -1 + 1 = 0, so
// it is estimable. Used as a constraint, it cannot fix the undetermined direction.
constexpr double kContrast[] = {0, 1, -1, 0, 0};

// Builds the 15 by 4 row-major design without the constant. Row i holds a single 1 in column
// kLevels[i] - 1, because the levels are counted from 1.
std::vector<double> indicators() {
  std::vector<double> x(kN * 4, 0.0);
  for (int i = 0; i < kN; ++i) x[static_cast<std::size_t>(4 * i + ref::kLevels[i] - 1)] = 1.0;
  return x;
}

// X b for the design with the constant.
std::vector<double> fitted(const std::vector<double> &b) {
  std::vector<double> f(kN);
  for (int i = 0; i < kN; ++i) f[static_cast<std::size_t>(i)] = b[0] + b[static_cast<std::size_t>(ref::kLevels[i])];
  return f;
}

// A least-squares fit with the mean, all four indicators selected and tolerance 1e-6. It is run
// afresh by each test that needs it.
struct LinearFit {
  qel::testing::Regression r;
  LinearFit() {
    const std::vector<double> x = indicators();
    const int sx[] = {1, 1, 1, 1};
    r = qel::testing::fit(true, kN, 4, x.data(), sx, kIp, ref::kOnewayY, nullptr, 1e-6);
  }
};

// A Poisson fit with log link and the mean, scale 1, on the same design. Every output starts at -1
// so that an unwritten value shows. cov is packed with ip(ip+1)/2 = 15 elements.
struct PoissonFit {
  std::vector<double> b = std::vector<double>(kIp), se = std::vector<double>(kIp),
                      cov = std::vector<double>(kIp * (kIp + 1) / 2), v = std::vector<double>(kN * kTdv);
  double dev = -1, df = -1;
  int rank = -1;
  QelErrorRecord rec{};
  PoissonFit() {
    const std::vector<double> x = indicators();
    const int sx[] = {1, 1, 1, 1};
    g02gcc(Qel_Log, Qel_MeanInclude, kN, x.data(), 4, 4, sx, kIp, ref::kOnewayCounts, nullptr, nullptr, 1.0, &dev,
           &df, b.data(), &rank, se.data(), cov.data(), v.data(), kTdv, 1e-15, 50, 0, nullptr, 1e-10, &rec);
  }
};

TEST(ConstrainedEstimates, AfterLinearRegression) {
  LinearFit f;
  ASSERT_EQ(f.r.rec.code, 0);
  // The fit must have taken its rank-deficient path (svd = 1) and found rank 4, or p would not
  // describe the null direction that g02dkc needs.
  ASSERT_EQ(f.r.svd, 1);
  ASSERT_EQ(f.r.rank, 4);
  const std::vector<double> before = fitted(f.r.b);
  // One constraint (iconst = 1) held as one column (tdc = 1). b is overwritten in place, starting
  // from the fit's estimates.
  std::vector<double> b = f.r.b, se(kIp, -1), cov(kIp * (kIp + 1) / 2, -1);
  QelErrorRecord rec{};
  g02dkc(kIp, 1, f.r.p.data(), kSumToZero, 1, b.data(), f.r.rss, f.r.df, se.data(), cov.data(), &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_normwise_close(b, ref::kLmB, qel::testing::kRegressionTol, "b");
  expect_normwise_close(se, ref::kLmSe, qel::testing::kRegressionTol, "se");
  expect_normwise_close(cov, ref::kLmCov, qel::testing::kRegressionTol, "cov");
  // The sum-to-zero constraint must hold to rounding after the call.
  EXPECT_NEAR(b[1] + b[2] + b[3] + b[4], 0.0, 1e-14);
  expect_normwise_close(fitted(b), before, qel::testing::kRegressionTol, "fitted values");
}

TEST(ConstrainedEstimates, AfterPoissonModel) {
  PoissonFit f;
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  ASSERT_EQ(f.rank, 4);
  EXPECT_NEAR(f.dev, ref::kPoissonFit[0], 1e-9 * ref::kPoissonFit[0]);
  // Compared exactly, since the residual degrees of freedom come from counts.
  EXPECT_EQ(f.df, ref::kPoissonFit[1]);
  const std::vector<double> before = fitted(f.b);
  std::vector<double> b = f.b, se(kIp, -1), cov(kIp * (kIp + 1) / 2, -1);
  QelErrorRecord rec{};
  // Scale 1.0 is passed because the Poisson fit fixes the scale at 1.
  g02gkc(kIp, 1, f.v.data(), kTdv, kSumToZero, 1, b.data(), 1.0, se.data(), cov.data(), &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  // The fit's own convergence limits the agreement (see the tests of the
  // models themselves).
  expect_normwise_close(b, ref::kPoissonB, 1e-7, "b");
  expect_normwise_close(se, ref::kPoissonSe, 1e-7, "se");
  expect_normwise_close(cov, ref::kPoissonCov, 1e-7, "cov");
  EXPECT_NEAR(b[1] + b[2] + b[3] + b[4], 0.0, 1e-14);
  // Moving along the null direction leaves the linear predictor unchanged, so it is held far
  // tighter than the estimates themselves.
  expect_normwise_close(fitted(b), before, 1e-13, "linear predictor");
}

// Two factors, each with an indicator for every level: two undetermined
// directions, fixed by two constraints (each factor's effects sum to zero),
// held as the two columns of c.
TEST(ConstrainedEstimates, TwoConstraints) {
  // n = 12 observations, three levels of A (columns 0 to 2) and two of B (columns 3 and 4). With
  // the constant this gives six parameters, and two dependences leave rank 4.
  constexpr int n = 12, ip = 6;
  std::vector<double> x(n * 5, 0.0);
  for (int i = 0; i < n; ++i) {
    x[static_cast<std::size_t>(5 * i + ref::kTwowayA[i] - 1)] = 1.0;
    x[static_cast<std::size_t>(5 * i + 2 + ref::kTwowayB[i])] = 1.0;
  }
  const int sx[] = {1, 1, 1, 1, 1};
  qel::testing::Regression r = qel::testing::fit(true, n, 5, x.data(), sx, ip, ref::kTwowayY, nullptr, 1e-6);
  ASSERT_EQ(r.rec.code, 0);
  ASSERT_EQ(r.rank, 4);
  // Row-major, so row j is (c[2j], c[2j+1]). Rows 1 to 3 are (1, 0) and rows 4 and 5 are (0, 1):
  // the first column sums A's effects and the second sums B's.
  const double c[] = {0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1};  // 6 rows, 2 columns
  std::vector<double> b = r.b, se(ip, -1), cov(ip * (ip + 1) / 2, -1);
  QelErrorRecord rec{};
  g02dkc(ip, 2, r.p.data(), c, 2, b.data(), r.rss, r.df, se.data(), cov.data(), &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_normwise_close(b, ref::kTwowayEstimates, qel::testing::kRegressionTol, "b");
  expect_normwise_close(se, ref::kTwowaySe, qel::testing::kRegressionTol, "se");
  expect_normwise_close(cov, ref::kTwowayCov, qel::testing::kRegressionTol, "cov");
  EXPECT_NEAR(b[1] + b[2] + b[3], 0.0, 1e-14);
  EXPECT_NEAR(b[4] + b[5], 0.0, 1e-14);
}

// A constraint that does not touch the undetermined direction cannot fix
// it: the estimates are left as they were.
TEST(ConstrainedEstimates, ConstraintOrthogonalToTheNullDirection) {
  LinearFit f;
  std::vector<double> b = f.r.b, se(kIp, -1), cov(kIp * (kIp + 1) / 2, -1);
  QelErrorRecord rec{};
  g02dkc(kIp, 1, f.r.p.data(), kContrast, 1, b.data(), f.r.rss, f.r.df, se.data(), cov.data(), &rec);
  // The refused constraint leaves b exactly as fitted and se[0] at its -1 starting value, so
  // nothing is written on this failure.
  EXPECT_EQ(rec.code, QE_MAT_NOT_FULL_RANK);
  EXPECT_STREQ(rec.message, "QE_MAT_NOT_FULL_RANK:\n  Matrix c does not give a model of full rank.");
  EXPECT_EQ(b, f.r.b);
  EXPECT_EQ(se[0], -1.0);
}

// Each output starts at -1 so that the tests can tell whether the routine wrote it.
struct Estimate {
  int est = -1;
  double stat = -1, sestat = -1, t = -1;
  QelErrorRecord rec{};
};

// Passes the packed covariance together with the p of the linear fit, so b and cov may come from
// either parameterisation while p stays the fit's own.
Estimate linear_estimate(const LinearFit &f, const std::vector<double> &b, const std::vector<double> &cov,
                         int rank, const double *fn, double tol) {
  Estimate e;
  g02dnc(kIp, rank, b.data(), cov.data(), f.r.p.data(), fn, &e.est, &e.stat, &e.sestat, &e.t, tol, &e.rec);
  return e;
}

// The contrast of two levels is estimable; its estimate and standard error
// are R's under any parameterisation: from the minimum-length estimates
// and from the constrained ones.
TEST(EstimableFunctions, ContrastAfterLinearRegression) {
  LinearFit f;
  std::vector<double> bc = f.r.b, sec(kIp), covc(kIp * (kIp + 1) / 2);
  QelErrorRecord rec{};
  g02dkc(kIp, 1, f.r.p.data(), kSumToZero, 1, bc.data(), f.r.rss, f.r.df, sec.data(), covc.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  for (const bool constrained : {false, true}) {
    SCOPED_TRACE(constrained);
    // The contrast's estimate and its standard error do not depend on which solution of the
    // rank-deficient fit is used, so both loop passes meet the same reference values.
    const Estimate e = linear_estimate(f, constrained ? bc : f.r.b, constrained ? covc : f.r.cov, 4, kContrast, 0.0);
    EXPECT_EQ(e.rec.code, 0);
    EXPECT_EQ(e.est, 1);
    EXPECT_NEAR(e.stat, ref::kLmContrast[0], 1e-12 * std::fabs(ref::kLmContrast[0]));
    EXPECT_NEAR(e.sestat, ref::kLmContrast[1], 1e-12 * ref::kLmContrast[1]);
    // t is stat divided by its standard error, compared with a relative tolerance.
    EXPECT_NEAR(e.t, ref::kLmContrast[0] / ref::kLmContrast[1], 1e-11 * std::fabs(e.t));
  }
}

TEST(EstimableFunctions, ContrastAfterPoissonModel) {
  PoissonFit f;
  ASSERT_EQ(f.rec.code, 0);
  Estimate e;
  g02gnc(kIp, f.rank, f.b.data(), f.cov.data(), f.v.data(), kTdv, kContrast, &e.est, &e.stat, &e.sestat, &e.t, 0.0,
         &e.rec);
  // Estimability is judged from v, which the Poisson fit wrote with leading dimension kTdv.
  EXPECT_EQ(e.rec.code, 0);
  EXPECT_EQ(e.est, 1);
  EXPECT_NEAR(e.stat, ref::kPoissonContrast[0], 1e-7 * std::fabs(ref::kPoissonContrast[0]));
  EXPECT_NEAR(e.sestat, ref::kPoissonContrast[1], 1e-7 * ref::kPoissonContrast[1]);
}

// Functions near and off the estimable space, with tol = 0 standing for
// the square root of the machine precision (about 1.5e-8): a part of
// 1e-9 along the undetermined direction passes, 1e-7 does not; a single
// level's effect is not estimable; f = 0 is estimable with zero variance.
TEST(EstimableFunctions, Decisions) {
  LinearFit f;
  // The length of kNull, sqrt(1 + 4 * 1), used to make the null direction a unit vector.
  const double norm = std::sqrt(5.0);
  struct Case {
    const char *what;
    double along_null;  // times the unit null direction, added to the contrast
    bool contrast;
    int est, code;
  };
  // Both tolerance cases sit either side of about 1.5e-8: 1e-9 along the null direction is
  // accepted and 1e-7 is refused. The last case expects est = 1 together with a code.
  const Case cases[] = {
      {"contrast plus 1e-9", 1e-9, true, 1, 0},
      {"contrast plus 1e-7", 1e-7, true, 0, 0},
      {"one level's effect", 0.0, false, 0, 0},
      {"zero function", 0.0, true, 1, QE_STDES_ZERO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double fn[kIp];
    // fn is either the contrast or the vector picking b[1] alone, plus along_null times the unit
    // null direction. For example, 1e-9 adds about 4.5e-10 to each element.
    for (int j = 0; j < kIp; ++j) fn[j] = (c.contrast ? kContrast[j] : (j == 1 ? 1.0 : 0.0)) + c.along_null * kNull[j] / norm;
    // The zero function replaces whatever the previous line built.
    if (c.code == QE_STDES_ZERO)
      for (double &v : fn) v = 0.0;
    const Estimate e = linear_estimate(f, f.r.b, f.r.cov, 4, fn, 0.0);
    EXPECT_EQ(e.est, c.est);
    EXPECT_EQ(e.rec.code, c.code) << e.rec.message;
    // A function judged not estimable has stat, sestat and t all set to zero.
    if (c.est == 0) {
      EXPECT_EQ(e.stat, 0.0);
      EXPECT_EQ(e.sestat, 0.0);
      EXPECT_EQ(e.t, 0.0);
    }
    if (c.code == QE_STDES_ZERO) {
      EXPECT_EQ(e.stat, 0.0);
      // With zero variance, t is not written, so it keeps the -1 set by Estimate.
      EXPECT_EQ(e.t, -1.0) << "t is not written";
    }
  }
}

// rank = ip: reported at once, and every statistic is still computed.
TEST(EstimableFunctions, FullRank) {
  LinearFit f;
  // The fit's rank is 4, but rank = kIp is passed. The routine still returns the contrast's values
  // along with QE_RANK_EQ_IP.
  const Estimate e = linear_estimate(f, f.r.b, f.r.cov, kIp, kContrast, 0.0);
  EXPECT_EQ(e.rec.code, QE_RANK_EQ_IP);
  EXPECT_EQ(e.est, 1);
  EXPECT_NEAR(e.stat, ref::kLmContrast[0], 1e-12 * std::fabs(ref::kLmContrast[0]));
  EXPECT_NEAR(e.sestat, ref::kLmContrast[1], 1e-12 * ref::kLmContrast[1]);
}

TEST(ConstrainedEstimates, ArgumentChecks) {
  // p has 2ip + ip^2 = 35 elements. Zeros are enough because each call must fail its argument
  // checks before reading the arrays.
  std::vector<double> p(2 * kIp + kIp * kIp, 0.0), v(kN * kTdv, 0.0), b(kIp, 0.0), se(kIp), cov(15);
  const double c[] = {0, 1, 1, 1, 1};
  const double fn[] = {0, 1, -1, 0, 0};
  int est = -1;
  double stat, sestat, t;
  struct Case {
    const char *message;
    std::function<void(QelErrorRecord *)> call;
  };
  // Each case must fail with exactly the message shown, including its spacing.
  const Case cases[] = {
      {"QE_INT_ARG_LT:\n  On entry, ip must not be less than 1: ip = 0.",
       [&](QelErrorRecord *r) { g02dkc(0, 1, p.data(), c, 1, b.data(), 1.0, 1.0, se.data(), cov.data(), r); }},
      {"QE_INT_ARG_LE:\n  On entry, iconst must not be less than or equal to 0: iconst = 0.",
       [&](QelErrorRecord *r) { g02dkc(kIp, 0, p.data(), c, 1, b.data(), 1.0, 1.0, se.data(), cov.data(), r); }},
      {"QE_2_INT_ARG_LT:\n  On entry, tdc =  1 while iconst =  2.\n  These parameters must satisfy tdc >= iconst.",
       [&](QelErrorRecord *r) { g02dkc(kIp, 2, p.data(), c, 1, b.data(), 1.0, 1.0, se.data(), cov.data(), r); }},
      {"QE_2_INT_ARG_GE:\n  On entry, iconst =  5 while ip =  5.\n  These parameters must satisfy iconst < ip.",
       [&](QelErrorRecord *r) { g02dkc(kIp, 5, p.data(), c, 5, b.data(), 1.0, 1.0, se.data(), cov.data(), r); }},
      {"QE_REAL_ARG_LE:\n  On entry, rss must not be less than or equal to 0.0: rss = 0.",
       [&](QelErrorRecord *r) { g02dkc(kIp, 1, p.data(), c, 1, b.data(), 0.0, 1.0, se.data(), cov.data(), r); }},
      {"QE_REAL_ARG_LE:\n  On entry, df must not be less than or equal to 0.0: df = nan.",
       [&](QelErrorRecord *r) { g02dkc(kIp, 1, p.data(), c, 1, b.data(), 1.0, NAN, se.data(), cov.data(), r); }},
      {"QE_2_INT_ARG_GE:\n  On entry, nclin =  6 while ip =  5.\n  These parameters must satisfy nclin < ip.",
       [&](QelErrorRecord *r) { g02gkc(kIp, 6, v.data(), kTdv, c, 6, b.data(), 1.0, se.data(), cov.data(), r); }},
      {"QE_2_INT_ARG_LT:\n  On entry, tdv = 10 while ip =  5.\n  These parameters must satisfy tdv >= ip+6.",
       [&](QelErrorRecord *r) { g02gkc(kIp, 1, v.data(), 10, c, 1, b.data(), 1.0, se.data(), cov.data(), r); }},
      {"QE_REAL_ARG_LE:\n  On entry, scale must not be less than or equal to 0.0: scale = -1.",
       [&](QelErrorRecord *r) { g02gkc(kIp, 1, v.data(), kTdv, c, 1, b.data(), -1.0, se.data(), cov.data(), r); }},
      {"QE_INT_ARG_LT:\n  On entry, rank must not be less than 1: rank = 0.",
       [&](QelErrorRecord *r) { g02dnc(kIp, 0, b.data(), cov.data(), p.data(), fn, &est, &stat, &sestat, &t, 0.0, r); }},
      {"QE_2_INT_ARG_GT:\n  On entry, ip =  5 while rank =  6.\n  These parameters must satisfy rank <= ip.",
       [&](QelErrorRecord *r) { g02dnc(kIp, 6, b.data(), cov.data(), p.data(), fn, &est, &stat, &sestat, &t, 0.0, r); }},
      {"QE_2_INT_ARG_LT:\n  On entry, tdv =  9 while ip =  5.\n  These parameters must satisfy tdv >= ip+6.",
       [&](QelErrorRecord *r) {
         // tdv = 9, two short of the ip + 6 = 11 required.
         g02gnc(kIp, 4, b.data(), cov.data(), v.data(), 9, fn, &est, &stat, &sestat, &t, 0.0, r);
       }},
      {"QE_BAD_PARAM:\n  On entry, parameter c had an illegal value.",
       [&](QelErrorRecord *r) { g02gkc(kIp, 1, v.data(), kTdv, nullptr, 1, b.data(), 1.0, se.data(), cov.data(), r); }},
  };
  for (const Case &k : cases) {
    QelErrorRecord rec{};
    k.call(&rec);
    EXPECT_STREQ(rec.message, k.message);
    // No failing call may write est; the g02dnc and g02gnc cases are the ones that receive it.
    EXPECT_EQ(est, -1);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
