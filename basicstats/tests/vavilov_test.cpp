// The Vavilov distribution: the set-up's support and term counts, the
// density integrating to 1, the distribution function rising from 0 to 1
// with the density as its slope, the argument checks, and the evaluators'
// check of a corrupt array.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"

namespace {
namespace QEL_UNITY_ID {

constexpr int kArray = 322;

struct Prepared {
  double xl = 0.0, xu = 0.0;
  std::vector<double> comm = std::vector<double>(kArray, 0.0);
  QelErrorRecord fail{};
};

Prepared set_up(double kappa, double beta2, int mode) {
  Prepared s;
  g01zuc(kappa, beta2, mode, &s.xl, &s.xu, s.comm.data(), &s.fail);
  return s;
}

const struct Param {
  double kappa, beta2;
} kParams[] = {{0.01, 0.0}, {0.01, 1.0}, {0.03, 0.5}, {0.08, 0.2}, {0.3, 0.9},
               {1.0, 0.5},  {2.5, 0.1},  {5.0, 0.7},  {10.0, 0.0}, {10.0, 1.0}};

// Composite Simpson over [a, b] with m (even) panels.
template <class F>
double simpson(F f, double a, double b, int m) {
  const double h = (b - a) / m;
  double s = f(a) + f(b);
  for (int i = 1; i < m; ++i) s += (i % 2 == 1 ? 4.0 : 2.0) * f(a + i * h);
  return s * h / 3.0;
}

TEST(Vavilov, DensityAndDistributionAgree) {
  for (const auto &p : kParams) {
    const Prepared d = set_up(p.kappa, p.beta2, 0);
    const Prepared c = set_up(p.kappa, p.beta2, 1);
    ASSERT_EQ(d.fail.code, 0) << p.kappa << " " << p.beta2;
    ASSERT_EQ(c.fail.code, 0);
    EXPECT_EQ(d.xl, c.xl);
    EXPECT_EQ(d.xu, c.xu);
    EXPECT_LT(d.xl, d.xu);
    const double width = d.xu - d.xl;
    const auto density = [&](double x) { return g01muc(x, d.comm.data()); };
    const auto distribution = [&](double x) { return g01euc(x, c.comm.data()); };
    // The density integrates to 1 over the support.
    EXPECT_NEAR(simpson(density, d.xl, d.xu, 4000), 1.0, 1e-6) << p.kappa << " " << p.beta2;
    // The distribution function is 0 at x_l, 1 above x_u, rises
    // monotonically, and its slope is the density.
    EXPECT_NEAR(distribution(d.xl), 0.0, 1e-6) << p.kappa << " " << p.beta2;
    EXPECT_EQ(distribution(std::nextafter(d.xu, 1e300)), 1.0);
    EXPECT_EQ(distribution(d.xl - 1.0), 0.0);
    EXPECT_EQ(density(d.xl - 1.0), 0.0);
    EXPECT_EQ(density(d.xu + 1.0), 0.0);
    EXPECT_NEAR(distribution(d.xu), 1.0, 1e-6);
    double peak = 0.0;
    for (int i = 1; i < 400; ++i) peak = std::fmax(peak, density(d.xl + width * i / 400.0));
    double previous = distribution(d.xl);
    for (int i = 1; i <= 400; ++i) {
      const double x = d.xl + width * i / 400.0;
      const double now = distribution(x);
      EXPECT_GE(now, previous - 1e-5) << p.kappa << " " << p.beta2 << " at " << x;
      previous = now;
      // Truncation ripples of the series stay small against the peak.
      EXPECT_GE(density(x), -1e-4 * peak) << p.kappa << " " << p.beta2 << " at " << x;
    }
    for (int i = 1; i < 20; ++i) {
      const double x = d.xl + width * i / 20.0;
      const double h = 1e-5 * width;
      const double slope = (distribution(x + h) - distribution(x - h)) / (2.0 * h);
      EXPECT_NEAR(slope, density(x), 1e-5 * peak + 1e-8) << p.kappa << " " << p.beta2 << " at " << x;
    }
  }
}

// The largest and a small term count, and the supports at the two ends.
TEST(Vavilov, TermCountsAndSupports) {
  Prepared s;
  for (double &v : s.comm) v = -7.0;  // a sentinel
  g01zuc(0.01, 0.0, 0, &s.xl, &s.xu, s.comm.data(), &s.fail);
  ASSERT_EQ(s.fail.code, 0);
  EXPECT_NEAR(s.comm[321], 149.1, 0.1);
  EXPECT_EQ(static_cast<int>(s.comm[321]) + 1, 150);
  // A_0 at element 149 (the density's mean level 1/(x_u - x_l) times 2);
  // elements 150..154 stay untouched.
  EXPECT_NEAR(s.comm[149], 2.0 / (s.xu - s.xl), 1e-14);
  for (int i = 150; i < 155; ++i) EXPECT_EQ(s.comm[i], -7.0) << i;
  EXPECT_EQ(s.comm[319], s.xl);
  EXPECT_EQ(s.comm[320], s.xu);

  const Prepared t = set_up(10.0, 0.5, 1);
  ASSERT_EQ(t.fail.code, 0);
  EXPECT_NEAR(t.xl, -4.19, 0.01);
  EXPECT_NEAR(t.xu, -2.04, 0.01);
  EXPECT_GE(t.comm[321], 9.0);
  EXPECT_LT(t.comm[321], 11.0);
}

TEST(Vavilov, ArgumentChecks) {
  const struct {
    double kappa, beta2;
    const char *text;
  } cases[] = {
      {0.0099, 0.5, "QE_REAL:\n    On entry, rkappa = 9.90000E-03.\nConstraint: rkappa >= 0.01."},
      {NAN, 0.5, nullptr},
      {10.5, 0.5, "QE_REAL:\n    On entry, rkappa = 1.05000E+01.\nConstraint: rkappa <= 10.0."},
      {1.0, -0.1, "QE_REAL:\n    On entry, beta2 = -1.00000E-01.\nConstraint: beta2 >= 0.0."},
      {1.0, 1.25, "QE_REAL:\n    On entry, beta2 = 1.25000E+00.\nConstraint: beta2 <= 1.0."},
  };
  for (const auto &c : cases) {
    const Prepared s = set_up(c.kappa, c.beta2, 0);
    EXPECT_EQ(s.fail.code, QE_REAL) << c.kappa << " " << c.beta2;
    EXPECT_EQ(s.fail.errnum, 1);
    if (c.text != nullptr) {
      EXPECT_STREQ(s.fail.message, c.text);
    }
  }
  double xl = 0, xu = 0, comm[kArray] = {};
  const struct {
    double *xl, *xu, *comm;
    const char *text;
  } nulls[] = {
      {nullptr, nullptr, nullptr, "QE_BAD_PARAM:\n  On entry, parameter xl had an illegal value."},
      {&xl, nullptr, nullptr, "QE_BAD_PARAM:\n  On entry, parameter xu had an illegal value."},
      {&xl, &xu, nullptr, "QE_BAD_PARAM:\n  On entry, parameter comm_arr had an illegal value."},
  };
  for (const auto &c : nulls) {
    QelErrorRecord f{};
    g01zuc(1.0, 0.5, 0, c.xl, c.xu, c.comm, &f);
    EXPECT_EQ(f.code, QE_BAD_PARAM);
    EXPECT_STREQ(f.message, c.text);
  }
  g01zuc(1.0, 0.5, 0, &xl, &xu, comm, nullptr);
  EXPECT_LT(xl, xu);
}

// The evaluators read the term count from element 321: an array whose
// count would take the cosine sum into the sine block or past the array
// gives NaN instead of reading out of bounds.
TEST(Vavilov, CorruptTermCount) {
  Prepared s = set_up(1.0, 0.5, 0);
  ASSERT_EQ(s.fail.code, 0);
  const double mid = 0.5 * (s.xl + s.xu);
  ASSERT_TRUE(std::isfinite(g01muc(mid, s.comm.data())));
  for (double bad : {155.0, 1e9, 3e9, -1.0, -0.5, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    s.comm[321] = bad;
    EXPECT_TRUE(std::isnan(g01muc(mid, s.comm.data()))) << bad;
    EXPECT_TRUE(std::isnan(g01euc(mid, s.comm.data()))) << bad;
  }
  s.comm[321] = 154.9;
  EXPECT_TRUE(std::isfinite(g01muc(mid, s.comm.data())));
}

}  // namespace QEL_UNITY_ID
}  // namespace
