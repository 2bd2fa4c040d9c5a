// g07bbc: the censored Normal estimates of both methods against R's
// survival::survreg (interval2 data, Gaussian), the two methods against
// each other, the tolerance and iteration limit, the starting values,
// reversed intervals, intervals of probability 0, and the checks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "nonparam/g07/qel_g07.h"
#include "nonparam/g07/tests/censored_normal_reference.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::censored_normal::CensoredCase;
using qel::reference::censored_normal::kCases;

struct Data {
  std::vector<double> x, xc;
  std::vector<int> ic;
};

Data data_of(const CensoredCase &c) {
  return {std::vector<double>(c.x, c.x + c.n), std::vector<double>(c.xc, c.xc + c.n),
          std::vector<int>(c.ic, c.ic + c.n)};
}

struct Fit {
  double xmu = 0, xsig = 0;  // starting values on entry
  double sexmu = -5, sexsig = -5, corr = -5, dev = -5;
  int nobs[4] = {-1, -1, -1, -1};
  int nit = -1;
  QelErrorRecord rec{};
};

Fit fit(Qel_CensoredMethod method, const Data &d, double tol = 1e-10, int maxit = 200, double xmu = 0.0,
        double xsig = 0.0) {
  Fit f;
  f.xmu = xmu;
  f.xsig = xsig;
  g07bbc(method, static_cast<int>(d.x.size()), d.x.data(), d.xc.data(), d.ic.data(), &f.xmu, &f.xsig, tol, maxit,
         &f.sexmu, &f.sexsig, &f.corr, &f.dev, f.nobs, &f.nit, &f.rec);
  return f;
}

// survreg converges to a relative change of 1e-13 in the log-likelihood,
// each of ours to a relative change of 1e-10 in the estimates: EM, whose
// convergence is linear, stops within about 1e-9 of the maximum, so 1e-8
// bounds the estimates; the log-likelihood is flat at its maximum (1e-11);
// the standard errors and correlation follow the estimates (1e-7, the
// correlation absolutely, as one case has none).
TEST(CensoredNormal, AgainstSurvreg) {
  for (const CensoredCase &c : kCases) {
    const Data d = data_of(c);
    for (Qel_CensoredMethod method : {Qel_CE_EM, Qel_CE_NR}) {
      SCOPED_TRACE(testing::Message() << c.name << (method == Qel_CE_EM ? " EM" : " Newton-Raphson"));
      const Fit f = fit(method, d);
      ASSERT_EQ(f.rec.code, 0) << f.rec.message;
      EXPECT_NEAR(f.xmu, c.mu, 1e-8 * std::max(std::fabs(c.mu), c.sigma));
      EXPECT_NEAR(f.xsig, c.sigma, 1e-8 * c.sigma);
      EXPECT_NEAR(f.dev, c.loglik, 1e-11 * std::fabs(c.loglik));
      EXPECT_NEAR(f.sexmu, c.se_mu, 1e-7 * c.se_mu);
      EXPECT_NEAR(f.sexsig, c.se_sigma, 1e-7 * c.se_sigma);
      EXPECT_NEAR(f.corr, c.corr, 1e-7);
      int counts[4] = {0, 0, 0, 0};
      for (int k : d.ic) ++counts[k == 0 ? 3 : k - 1];
      for (int k = 0; k < 4; ++k) EXPECT_EQ(f.nobs[k], counts[k]) << "kind " << k;
      EXPECT_GT(f.nit, 0);
    }
  }
}

// The two methods reach the same estimates within the tolerance.
TEST(CensoredNormal, MethodsAgree) {
  for (const CensoredCase &c : kCases) {
    const Data d = data_of(c);
    const Fit em = fit(Qel_CE_EM, d, 1e-7);
    const Fit nr = fit(Qel_CE_NR, d, 1e-7);
    ASSERT_EQ(em.rec.code, 0) << c.name << em.rec.message;
    ASSERT_EQ(nr.rec.code, 0) << c.name << nr.rec.message;
    EXPECT_NEAR(em.xmu, nr.xmu, 1e-5 * em.xsig) << c.name;
    EXPECT_NEAR(em.xsig, nr.xsig, 1e-5 * em.xsig) << c.name;
    EXPECT_GT(em.nit, 0) << c.name;
    EXPECT_GT(nr.nit, 0) << c.name;
  }
}

// tol = 0 is 0.000005; maxit <= 0 is 25; maxit = 1 stops after one
// iteration with every output set from it.
TEST(CensoredNormal, ToleranceAndIterationLimit) {
  const Data d = data_of(kCases[0]);
  const Fit zero = fit(Qel_CE_EM, d, 0.0, 0);
  const Fit given = fit(Qel_CE_EM, d, 0.000005, 25);
  EXPECT_EQ(zero.rec.code, 0) << zero.rec.message;
  EXPECT_EQ(zero.xmu, given.xmu);
  EXPECT_EQ(zero.xsig, given.xsig);
  EXPECT_EQ(zero.nit, given.nit);
  EXPECT_EQ(fit(Qel_CE_NR, d, 1.0).rec.code, 0);
  for (int maxit : {0, -4}) {
    const Fit slow = fit(Qel_CE_EM, d, 1e-15, maxit);
    EXPECT_EQ(slow.rec.code, QE_CONVERGENCE);
    EXPECT_STREQ(slow.rec.message, "QE_CONVERGENCE:\n    Method has not converged in 25 iterations.");
    EXPECT_EQ(slow.nit, 25);
  }
  const Fit one = fit(Qel_CE_NR, d, 1e-10, 1);
  EXPECT_EQ(one.rec.code, QE_CONVERGENCE);
  EXPECT_EQ(one.rec.errnum, 2);
  EXPECT_STREQ(one.rec.message, "QE_CONVERGENCE:\n    Method has not converged in 1 iterations.");
  EXPECT_EQ(one.nit, 1);
  EXPECT_GT(one.sexmu, 0.0);
  EXPECT_GT(one.sexsig, 0.0);
  EXPECT_NE(one.dev, -5.0);
}

// A positive scale on entry makes (xmu, xsig) the starting values; with
// only censored observations and none given the start is (0, 1).
TEST(CensoredNormal, StartingValues) {
  const Data d = data_of(kCases[1]);
  const Fit from_data = fit(Qel_CE_EM, d, 1e-10, 1);
  const Fit given = fit(Qel_CE_EM, d, 1e-10, 1, 50.0, 20.0);
  EXPECT_NE(from_data.xmu, given.xmu);
  const Fit far = fit(Qel_CE_EM, d, 1e-10, 200, 50.0, 20.0);
  EXPECT_NEAR(far.xmu, kCases[1].mu, 1e-8 * kCases[1].sigma);

  const Data censored = {{1.0, 2.0, -0.5, 0.5, 3.0, -1.0}, {0, 0, 0, 0, 0, 0}, {1, 2, 2, 1, 2, 1}};
  const Fit zero_one = fit(Qel_CE_NR, censored, 1e-10, 1);
  const Fit explicit_start = fit(Qel_CE_NR, censored, 1e-10, 1, 0.0, 1.0);
  EXPECT_EQ(zero_one.xmu, explicit_start.xmu);
  EXPECT_EQ(zero_one.xsig, explicit_start.xsig);
}

// An interval given upper end first is the same interval: the estimates
// and the log-likelihood do not change when every interval's ends are
// swapped.  (The all-kinds case of the table has one such interval, and its
// log-likelihood is R's for the ordered one.)
TEST(CensoredNormal, ReversedIntervals) {
  for (const CensoredCase &c : kCases) {
    const Data d = data_of(c);
    Data swapped = d;
    for (std::size_t i = 0; i < d.x.size(); ++i)
      if (d.ic[i] == 3) std::swap(swapped.x[i], swapped.xc[i]);
    for (Qel_CensoredMethod method : {Qel_CE_EM, Qel_CE_NR}) {
      const Fit a = fit(method, d);
      const Fit b = fit(method, swapped);
      EXPECT_EQ(b.rec.code, 0) << c.name << b.rec.message;
      EXPECT_EQ(a.xmu, b.xmu) << c.name;
      EXPECT_EQ(a.xsig, b.xsig) << c.name;
      EXPECT_EQ(a.dev, b.dev) << c.name;
    }
  }
}

// Starting values with a positive scale: equal exact values give no spread
// to start from (the start is then taken from the intervals), and a single
// interval ending at 0 has a half-width equal to its midpoint.  The
// iteration reaches the estimates it reaches from a good start.  (From the
// second start Newton-Raphson diverges, as it may from a poor start; EM
// shows the start.)
TEST(CensoredNormal, StartingScaleStaysPositive) {
  struct Case {
    Data d;
    std::vector<Qel_CensoredMethod> methods;
  };
  const Case cases[] = {
      {{{3.0, 3.0, 1.0, 4.0, 2.5, 5.0, 0.5}, {0, 0, 2.0, 6.0, 3.5, 0, 0}, {0, 0, 3, 3, 3, 1, 2}},
       {Qel_CE_EM, Qel_CE_NR}},
      {{{0.3, -2.0, 1.5, -2.5, 0.9, -1.1}, {0, 0.0, 0, 0, 0, 0}, {0, 3, 1, 2, 1, 2}}, {Qel_CE_EM}},
  };
  for (const Case &c : cases) {
    for (Qel_CensoredMethod method : c.methods) {
      SCOPED_TRACE(testing::Message() << "case " << &c - cases << " method " << method);
      const Fit start = fit(method, c.d);
      const Fit good = fit(Qel_CE_EM, c.d, 1e-12, 500, 0.5, 1.5);
      ASSERT_EQ(good.rec.code, 0) << good.rec.message;
      ASSERT_EQ(start.rec.code, 0) << start.rec.message;
      EXPECT_NEAR(start.xmu, good.xmu, 1e-8);
      EXPECT_NEAR(start.xsig, good.xsig, 1e-8);
    }
  }
}

// An interval whose probability underflows to 0 at the current estimates
// adds no information term instead of dividing by 0: the estimates and
// standard errors stay finite.
TEST(CensoredNormal, IntervalOfProbabilityZero) {
  const Data d = {{-0.5, 0.25, 1.0, -1.25, 0.75, 0.0, 60.0}, {0, 0, 0, 0, 0, 0, 61.0}, {0, 0, 0, 0, 0, 0, 3}};
  const Fit f = fit(Qel_CE_EM, d, 1e-10, 200, 0.0, 1.0);
  EXPECT_TRUE(std::isfinite(f.xmu) && std::isfinite(f.xsig)) << f.xmu << " " << f.xsig;
  EXPECT_TRUE(std::isfinite(f.dev));
  EXPECT_GT(f.xsig, 0.0);
}

TEST(CensoredNormal, NanObservationGivesNan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Data d = {{1.0, nan, 2.0, 3.0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
  const Fit f = fit(Qel_CE_EM, d);
  EXPECT_EQ(f.rec.code, 0);
  EXPECT_TRUE(std::isnan(f.xmu) && std::isnan(f.xsig) && std::isnan(f.dev));
}

TEST(CensoredNormal, Failures) {
  static const double kX[] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  static const double kXc[] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  static const int kIc[] = {0, 1, 2, 3, 0, 4, 0};
  static const int kIcValid[] = {0, 1, 2, 0, 0, 0, 0};
  static const int kIcEqualEnds[] = {0, 3};
  static const double kXcEqualEnds[] = {0.0, 2.0};
  struct Args {
    Qel_CensoredMethod method = Qel_CE_EM;
    int n = 7;
    const double *x = kX, *xc = kXc;
    const int *ic = kIcValid;
    double tol = 0.0;
    int missing = -1;  // the output passed as null, counted from xmu
    std::array<int, 4> nobs_expected = {-1, -1, -1, -1};
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double out[6] = {0.5, -1.0, -3.0, -3.0, -3.0, -3.0};
        int nobs[4] = {-1, -1, -1, -1};
        int nit = -1;
        double *o[6];
        for (int i = 0; i < 6; ++i) o[i] = i == a.missing ? nullptr : &out[i];
        QelErrorRecord rec{};
        g07bbc(a.method, a.n, a.x, a.xc, a.ic, o[0], o[1], a.tol, 0, o[2], o[3], o[4], o[5],
               a.missing == 6 ? nullptr : nobs, a.missing == 7 ? nullptr : &nit, &rec);
        // Only the counts are written.
        EXPECT_EQ(out[0], 0.5);
        EXPECT_EQ(out[1], -1.0);
        for (int i = 2; i < 6; ++i) EXPECT_EQ(out[i], -3.0);
        EXPECT_EQ(nit, -1);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(nobs[k], a.nobs_expected[k]) << "kind " << k;
        return rec;
      },
      {
          {set(&Args::x, nullptr), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::xc, nullptr), {QE_BAD_PARAM, illegal_parameter("xc")}},
          {set(&Args::ic, nullptr), {QE_BAD_PARAM, illegal_parameter("ic")}},
          {set(&Args::missing, 0), {QE_BAD_PARAM, illegal_parameter("xmu")}},
          {set(&Args::missing, 5), {QE_BAD_PARAM, illegal_parameter("dev")}},
          {set(&Args::missing, 6), {QE_BAD_PARAM, illegal_parameter("nobs")}},
          {set(&Args::missing, 7).set(&Args::n, 0), {QE_BAD_PARAM, illegal_parameter("nit")}},
          {set(&Args::method, Qel_RCI_Exact).set(&Args::n, 1), {QE_BAD_PARAM, illegal_parameter("method")}},
          {set(&Args::n, 1), {QE_INT, "QE_INT:\n  On entry, n = 1.\n  Constraint: n >= 2."}},
          {set(&Args::tol, 2.0).set(&Args::nobs_expected, std::array<int, 4>{0, 0, 0, 0}),
           {QE_REAL, "QE_REAL:\n    On entry, tol is invalid: tol = 2.00000E+00.", 1}},
          {set(&Args::tol, -1e-3).set(&Args::nobs_expected, std::array<int, 4>{0, 0, 0, 0}),
           {QE_REAL, qel::testing::contains("tol = -1.00000E-03."), 1}},
          {set(&Args::tol, 1e-17).set(&Args::nobs_expected, std::array<int, 4>{0, 0, 0, 0}), {QE_REAL, qel::testing::contains("tol"), 1}},
          {set(&Args::ic, kIc).set(&Args::nobs_expected, std::array<int, 4>{1, 1, 1, 2}),
           {QE_INT_ARRAY, "QE_INT_ARRAY:\n    On entry, ic[5] is invalid, it contains 4.", 1}},
          {set(&Args::n, 2).set(&Args::ic, kIcEqualEnds).set(&Args::xc, kXcEqualEnds).set(&Args::nobs_expected, std::array<int, 4>{0, 0, 0, 1}),
           {QE_OBSERVATIONS, "QE_OBSERVATIONS:\n    On entry, effective number of observations < 2.", 1}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
