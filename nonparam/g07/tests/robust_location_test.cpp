// g07dbc: Huber's estimates against MASS::hubers and MASS::huber, the
// least-squares case against the sample mean and standard deviation, the
// ways of starting, the argument checks in their order, the failures of
// the iteration, and a starting scale of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "nonparam/g07/qel_g07.h"
#include "nonparam/g07/tests/estimation_samples.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::estimation::kRegions;
using qel::reference::estimation::kSamples;
using qel::reference::estimation::sample_of;

struct Estimate {
  double theta = 0, sigma = 0;
  int nit = -1;
  std::vector<double> rs, sorted;
  QelErrorRecord rec{};
};

// g07dbc on x with psi function psifun; sigma <= 0 starts from the data.
Estimate estimate(const std::vector<double> &x, Qel_PsiKind psifun, Qel_SigmaUpdateKind sigma_est, double c,
                  double dchi, double theta = 0.0, double sigma = 0.0, int maxit = 1000, double tol = 1e-13,
                  double h1 = 1.5, double h2 = 3.0, double h3 = 4.5) {
  Estimate e;
  e.theta = theta;
  e.sigma = sigma;
  e.rs.assign(x.size(), -9.0);
  e.sorted.assign(x.size(), -9.0);
  g07dbc(sigma_est, static_cast<int>(x.size()), x.data(), psifun, c, h1, h2, h3, dchi, &e.theta, &e.sigma, maxit,
         tol, e.rs.data(), &e.nit, e.sorted.data(), &e.rec);
  return e;
}

// Both iterations stop on a step below a tolerance (ours 1e-13 of max(1,
// sigma), hubers' 1e-15 of sigma) of a linearly converging iteration, whose
// slowest samples contract by about 0.9 a pass: the fixed points agree to
// about 2e-12 of max(|theta|, sigma) (1e4 units).  A zero MAD gives the
// median and 0 exactly.
TEST(RobustLocation, HuberAgainstMass) {
  const auto simultaneous = [](const ReferenceCase &c) {
    const double k = c.arg[1];
    return estimate(sample_of(c), Qel_HuberFun, Qel_SigmaSimul, k, k);
  };
  sweep(kRegions, "hubers_theta", "g07dbc theta", {{"simultaneous", 1e4}, {"zero_mad", 0}},
        [&](const ReferenceCase &c) { return simultaneous(c).theta; });
  sweep(kRegions, "hubers_sigma", "g07dbc sigma", {{"simultaneous", 1e4}, {"zero_mad", 0}},
        [&](const ReferenceCase &c) { return simultaneous(c).sigma; });
  sweep(kRegions, "huber_theta", "g07dbc theta, sigma held", {{"odd", 1e4}}, [](const ReferenceCase &c) {
    const double k = c.arg[1];
    return estimate(sample_of(c), Qel_HuberFun, Qel_SigmaBypas, k, k).theta;
  });
}

TEST(RobustLocation, ConvergedHuberEstimatesReportSuccess) {
  for (const auto &c : qel::accuracy::cases_of(kRegions, "hubers_theta")) {
    const Estimate e = estimate(sample_of(c), Qel_HuberFun, Qel_SigmaSimul, c.arg[1], c.arg[1]);
    if (e.sigma == 0.0) continue;  // the zero-MAD sample
    EXPECT_EQ(e.rec.code, 0) << e.rec.message;
    EXPECT_GE(e.nit, 2);
    const std::vector<double> x = sample_of(c);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(e.rs[i], x[i] - e.theta);
  }
}

// Least squares estimating sigma: beta = 1/2, so theta is the mean after the
// first pass and sigma^2 = sum (x - mean)^2 / (n - 1) at convergence.
TEST(RobustLocation, LeastSquaresGivesMeanAndStandardDeviation) {
  const auto &s = kSamples[4];
  const std::vector<double> x(s.x, s.x + s.n);
  const double mean = std::accumulate(x.begin(), x.end(), 0.0) / s.n;
  double ss = 0;
  for (double v : x) ss += (v - mean) * (v - mean);
  const Estimate e = estimate(x, Qel_Lsq, Qel_SigmaSimul, 0.0, 0.0);
  EXPECT_EQ(e.rec.code, 0) << e.rec.message;
  EXPECT_NEAR(e.theta, mean, 1e-14 * std::fabs(mean));
  EXPECT_NEAR(e.sigma, std::sqrt(ss / (s.n - 1)), 1e-12);
  // One pass moves theta to the mean.
  const Estimate one = estimate(x, Qel_Lsq, Qel_SigmaSimul, 0.0, 0.0, 0.0, 0.0, 1);
  EXPECT_NEAR(one.theta, mean, 1e-14 * std::fabs(mean));
}

TEST(RobustLocation, StartingValues) {
  const auto &s = kSamples[3];
  const std::vector<double> x(s.x, s.x + s.n);
  std::vector<double> sorted = x;
  std::sort(sorted.begin(), sorted.end());
  double median = 0, mad = 0, xsd = 0;
  std::vector<double> y(x.size());
  g07dac(s.n, x.data(), y.data(), &median, &mad, &xsd, nullptr);

  // sigma held from the data: the scaled MAD, and sorted_x filled.
  const Estimate held = estimate(x, Qel_HuberFun, Qel_SigmaBypas, 1.5, 1.5, 123.0, -1.0);
  EXPECT_EQ(held.rec.code, 0);
  EXPECT_EQ(held.sigma, xsd);
  EXPECT_EQ(held.sorted, sorted);

  // A scale given: sorted_x untouched, theta starts where it was given.
  const Estimate given = estimate(x, Qel_HuberFun, Qel_SigmaBypas, 1.5, 1.5, held.theta, xsd);
  EXPECT_EQ(given.rec.code, 0);
  EXPECT_EQ(given.nit, 1);  // already at the fixed point
  EXPECT_EQ(given.sorted, std::vector<double>(x.size(), -9.0));
  EXPECT_EQ(given.sigma, xsd);
  const Estimate far = estimate(x, Qel_HuberFun, Qel_SigmaBypas, 1.5, 1.5, 100.0, xsd, 1);
  EXPECT_EQ(far.rec.code, QE_TOO_MANY);
  EXPECT_NEAR(far.theta, 100.0 - 1.5 * xsd, 1e-12);  // every residual clipped at -c sigma
}

TEST(RobustLocation, Failures) {
  static const double kX[] = {1.0, 4.0, 2.0, 8.0, 3.0};
  static const double kEqual[] = {2.0, 2.0, 2.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Args {
    Qel_SigmaUpdateKind sigma_est = Qel_SigmaSimul;
    int n = 5;
    const double *x = kX;
    Qel_PsiKind psifun = Qel_HuberFun;
    double c = 1.5, h1 = 1.5, h2 = 3.0, h3 = 4.5, dchi = 1.5;
    int maxit = 50;
    double tol = 1e-6;
    bool theta = true, sigma = true, rs = true, nit = true, sorted_x = true;
    double sigma_in = -1.0;
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const char *huber_c =
      "QE_REAL_ENUM_ARG_CONS:\n  On entry, c = 0 and psifun = Qel_HuberFun.\n  These parameters must satisfy "
      "c>0, psifun=Qel_HuberFun.";
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double theta = 7.0, sigma = a.sigma_in;
        int nit = -5;
        qel::testing::FilledArray<double, 5> rs(-2.0), sorted(-2.0);
        QelErrorRecord rec{};
        g07dbc(a.sigma_est, a.n, a.x, a.psifun, a.c, a.h1, a.h2, a.h3, a.dchi, a.theta ? &theta : nullptr,
               a.sigma ? &sigma : nullptr, a.maxit, a.tol, a.rs ? rs.data() : nullptr, a.nit ? &nit : nullptr,
               a.sorted_x ? sorted.data() : nullptr, &rec);
        EXPECT_TRUE(rs.kept());
        EXPECT_TRUE(sorted.kept());
        EXPECT_EQ(theta, 7.0);
        EXPECT_EQ(sigma, a.sigma_in);
        EXPECT_EQ(nit, -5);
        return rec;
      },
      {
          // A missing array or output is named first, in the order of the
          // arguments; an array of no values may be missing.
          {set(&Args::x, nullptr).set(&Args::theta, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::theta, false).set(&Args::sigma, false).set(&Args::n, 1),
           {QE_BAD_PARAM, illegal_parameter("theta")}},
          {set(&Args::sigma, false).set(&Args::rs, false), {QE_BAD_PARAM, illegal_parameter("sigma")}},
          {set(&Args::rs, false).set(&Args::nit, false), {QE_BAD_PARAM, illegal_parameter("rs")}},
          {set(&Args::nit, false).set(&Args::sorted_x, false), {QE_BAD_PARAM, illegal_parameter("nit")}},
          {set(&Args::sorted_x, false).set(&Args::tol, 0.0), {QE_BAD_PARAM, illegal_parameter("sorted_x")}},
          {set(&Args::sorted_x, false).set(&Args::sigma_in, 0.0), {QE_BAD_PARAM, illegal_parameter("sorted_x")}},
          // sorted_x is not written when the scale is given.
          {set(&Args::sorted_x, false).set(&Args::sigma_in, 2.0).set(&Args::tol, 0.0), {QE_REAL_ARG_LE}},
          {set(&Args::n, 0).set(&Args::x, nullptr).set(&Args::rs, false).set(&Args::sorted_x, false),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 0."}},
          {set(&Args::n, 1),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 1."}},
          // n is checked before tol, tol before maxit, maxit before the enums.
          {set(&Args::n, 0).set(&Args::tol, 0.0), {QE_INT_ARG_LE}},
          {set(&Args::tol, 0.0).set(&Args::maxit, 0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, tol must not be less than or equal to 0.0: tol = 0."}},
          {set(&Args::tol, nan), {QE_REAL_ARG_LE, qel::testing::contains("tol = nan")}},
          {set(&Args::maxit, 0).set(&Args::sigma_est, 0),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, maxit must not be less than or equal to 0: maxit = 0."}},
          {set(&Args::sigma_est, 1393).set(&Args::psifun, 0),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("sigma_est")}},
          {set(&Args::psifun, Qel_PsiNotSet), {QE_BAD_PARAM, qel::testing::illegal_parameter("psifun")}},
          {set(&Args::psifun, 1384), {QE_BAD_PARAM, qel::testing::illegal_parameter("psifun")}},
          // All values equal, before any constant of psifun.
          {set(&Args::x, kEqual).set(&Args::n, 3).set(&Args::c, -1.0),
           {QE_ALL_ELEMENTS_EQUAL,
            "QE_ALL_ELEMENTS_EQUAL:\n  On entry, all the  values in the array x must not be equal."}},
          {set(&Args::c, 0.0), {QE_REAL_ENUM_ARG_CONS, huber_c}},
          {set(&Args::c, nan), {QE_REAL_ENUM_ARG_CONS, qel::testing::contains("c = nan")}},
          {set(&Args::psifun, Qel_HampelFun).set(&Args::h1, -0.5).set(&Args::h2, -1.0),
           {QE_REAL_ENUM_ARG_CONS,
            "QE_REAL_ENUM_ARG_CONS:\n  On entry, h1 = -0.5 and psifun = Qel_HampelFun.\n  These parameters must "
            "satisfy h1>=0, psifun=Qel_HampelFun."}},
          {set(&Args::psifun, Qel_HampelFun).set(&Args::h1, 0.0).set(&Args::h2, 0.0).set(&Args::h3, 0.0),
           {QE_3_REAL_ENUM_ARG_CONS,
            "QE_3_REAL_ENUM_ARG_CONS:\n  On entry, h1 = 0, h2 = 0, h3 = 0 and psifun = Qel_HampelFun.\n  These "
            "parameters must satisfy h1=h2=h3 != 0.0, psifun=Qel_HampelFun."}},
          {set(&Args::psifun, Qel_HampelFun).set(&Args::h1, 3.5),
           {QE_2_REAL_ENUM_ARG_CONS,
            "QE_2_REAL_ENUM_ARG_CONS:\n  On entry, h1 = 3.5, h2 = 3 and psifun = Qel_HampelFun.\n  These "
            "parameters must satisfy h1<=h2, psifun=Qel_HampelFun."}},
          {set(&Args::psifun, Qel_HampelFun).set(&Args::h1, 5.0).set(&Args::h2, 6.0),
           {QE_2_REAL_ENUM_ARG_CONS, qel::testing::contains("h1 = 5, h3 = 4.5 and psifun = Qel_HampelFun.\n  These "
                                                            "parameters must satisfy h1<=h3, psifun=Qel_HampelFun.")}},
          {set(&Args::psifun, Qel_HampelFun).set(&Args::h2, 5.0),
           {QE_2_REAL_ENUM_ARG_CONS, qel::testing::contains("h2 = 5, h3 = 4.5 and psifun = Qel_HampelFun.\n  These "
                                                            "parameters must satisfy h2<=h3, psifun=Qel_HampelFun.")}},
          {set(&Args::psifun, Qel_HampelFun).set(&Args::h2, nan),
           {QE_2_REAL_ENUM_ARG_CONS, qel::testing::contains("h1 = 1.5, h2 = nan")}},
          // dchi is checked for every psi function but least squares, also
          // when sigma is held.
          {set(&Args::dchi, 0.0).set(&Args::sigma_est, Qel_SigmaBypas).set(&Args::psifun, Qel_TukeyFun),
           {QE_REAL_ENUM_ARG_CONS,
            "QE_REAL_ENUM_ARG_CONS:\n  On entry, dchi = 0 and psifun = Qel_TukeyFun.\n  These parameters must "
            "satisfy dchi>0, psifun!=Qel_Lsq."}},
          {set(&Args::dchi, -1.0).set(&Args::psifun, Qel_AndrewFun),
           {QE_REAL_ENUM_ARG_CONS, qel::testing::contains("dchi = -1 and psifun = Qel_AndrewFun")}},
      });
}

TEST(RobustLocation, AcceptedConstants) {
  const std::vector<double> x = {1.0, 4.0, 2.0, 8.0, 3.0, 2.5, 2.75};
  // Hampel with h1 = h2 = h3; least squares with dchi <= 0 and c unused.
  EXPECT_EQ(estimate(x, Qel_HampelFun, Qel_SigmaSimul, 0.0, 1.5, 0, 0, 1000, 1e-10, 1.5, 1.5, 1.5).rec.code, 0);
  EXPECT_EQ(estimate(x, Qel_Lsq, Qel_SigmaSimul, -1.0, -1.0).rec.code, 0);
  EXPECT_EQ(estimate(x, Qel_AndrewFun, Qel_SigmaBypas, -1.0, 1.0).rec.code, 0);
}

TEST(RobustLocation, TooManyIterations) {
  const std::vector<double> x = {1.0, 4.0, 2.0, 8.0, 3.0, 30.0, -12.0};
  const Estimate e = estimate(x, Qel_HuberFun, Qel_SigmaSimul, 1.0, 1.0, 0, 0, 1);
  EXPECT_EQ(e.rec.code, QE_TOO_MANY);
  EXPECT_STREQ(e.rec.message, "QE_TOO_MANY:\n  Too many iterations (1).");
  EXPECT_EQ(e.nit, 1);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(e.rs[i], x[i] - e.theta);
  // The first pass of the full iteration gives the same theta and sigma.
  const Estimate two = estimate(x, Qel_HuberFun, Qel_SigmaSimul, 1.0, 1.0, 0, 0, 2);
  EXPECT_EQ(two.rec.code, QE_TOO_MANY);
  EXPECT_STREQ(two.rec.message, "QE_TOO_MANY:\n  Too many iterations (2).");
  EXPECT_NE(two.theta, e.theta);
}

// A scale so small that every scaled residual lies beyond the rejection
// point of a redescending psi: no psi value moves theta, the first pass
// converges, and the Winsorized residuals are all zero.
TEST(RobustLocation, AllPsiValuesZero) {
  const std::vector<double> x = {1.0, 4.0, 2.0, 8.0, 3.0};
  for (Qel_PsiKind psifun : {Qel_AndrewFun, Qel_TukeyFun, Qel_HampelFun}) {
    SCOPED_TRACE(psifun);
    const Estimate e = estimate(x, psifun, Qel_SigmaBypas, 1.5, 1.5, 3.5, 1e-3);
    EXPECT_EQ(e.rec.code, QE_WINS_RES_ZERO);
    EXPECT_STREQ(e.rec.message, "QE_WINS_RES_ZERO:\n  The Winsorized residuals are zero.");
    EXPECT_EQ(e.theta, 3.5);
    EXPECT_EQ(e.sigma, 1e-3);
    EXPECT_EQ(e.nit, 1);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(e.rs[i], x[i] - 3.5);
  }
}

// More than half of the values equal: the MAD, and so the starting scale,
// is 0.  No pass is made (it would divide by 0): theta is the median,
// sigma 0, as MASS::hubers returns (the table's zero_mad region), and the
// zero scale is reported.
TEST(RobustLocation, ZeroStartingScale) {
  const std::vector<double> x = {4.0, 4.0, 1.0, 4.0, 9.5, 4.0, 4.0, 2.0, 7.0};
  for (Qel_PsiKind psifun : {Qel_Lsq, Qel_HuberFun, Qel_HampelFun, Qel_AndrewFun, Qel_TukeyFun}) {
    for (Qel_SigmaUpdateKind sigma_est : {Qel_SigmaSimul, Qel_SigmaBypas}) {
      SCOPED_TRACE(psifun);
      const Estimate e = estimate(x, psifun, sigma_est, 1.5, 1.5, 0.0, 0.0);
      EXPECT_EQ(e.rec.code, QE_ESTIM_SIGMA_ZERO);
      EXPECT_STREQ(e.rec.message, "QE_ESTIM_SIGMA_ZERO:\n  The estimated value of sigma was 0.0 during an iteration.");
      EXPECT_EQ(e.theta, 4.0);
      EXPECT_EQ(e.sigma, 0.0);
      EXPECT_EQ(e.nit, 0);
      for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(e.rs[i], x[i] - 4.0);
    }
  }
}

// A NaN in the data makes the starting values and then theta NaN at the
// first pass; the iteration stops there rather than running to maxit, and
// reports that it did not converge.
TEST(RobustLocation, NotANumberInTheDataStopsTheIteration) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {1.0, 4.0, nan, 8.0, 3.0};
  const Estimate e = estimate(x, Qel_HuberFun, Qel_SigmaSimul, 1.5, 1.5, 0, 0, 1000000000);
  EXPECT_EQ(e.rec.code, QE_TOO_MANY);
  EXPECT_EQ(e.nit, 1);
  EXPECT_TRUE(std::isnan(e.sigma));
  EXPECT_TRUE(std::isnan(e.theta));
  const Estimate held = estimate(x, Qel_HuberFun, Qel_SigmaBypas, 1.5, 1.5, 2.0, 1.0, 1000000000);
  EXPECT_EQ(held.rec.code, QE_TOO_MANY);
  EXPECT_EQ(held.nit, 1);
  EXPECT_TRUE(std::isnan(held.theta));
}

TEST(RobustLocation, SuccessOverAnEarlierFailure) {
  const std::vector<double> x = {1.0, 4.0, 2.0, 8.0, 3.0};
  qel::testing::expect_success_over_a_failure<QelErrorRecord>(
      {"g07dbc",
       [&](QelErrorRecord *rec) {
         double theta = 0, sigma = 0;
         int nit = 0;
         std::vector<double> rs(5), sorted(5);
         g07dbc(Qel_SigmaSimul, 5, x.data(), Qel_HuberFun, 1.5, 0, 0, 0, 1.5, &theta, &sigma, 100, 1e-8, rs.data(),
                &nit, sorted.data(), rec);
       }},
      QE_TOO_MANY, 3, 3);
}

}  // namespace QEL_UNITY_ID
}  // namespace
