// The Landau distribution routines against mpmath integrals of the Landau
// density, the quantile table and its interpolation, and the quantile's
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/landau_quantiles.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/landau_reference.h"
#include "foundation/error_codes.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;
// The rational forms are accurate to a few parts in 1e7 (the distribution
// function to 3e-8 absolute: its table's scale is max(|value|, 0.1) there);
// the far left tail forms (below -4.5) are asymptotic series and are held
// to a looser relative bound (the distribution function against
// max(|value|, 3e-4), again 3e-8 absolute).  Relative bounds in units of
// 2^-52: distribution 3e-7 and 1e-4, density 5e-7 and 3e-4, derivative
// 1e-6, first moment 1.5e-7, second moment 1e-6.
TEST(Landau, FunctionsAgainstMpmathIntegrals) {
  using qel::reference::landau::kRegions;
  const struct {
    const char *function;
    const char *routine;
    double (*fn)(double);
    std::vector<qel::accuracy::RegionBound> bounds;
  } cases[] = {
      {"landau_distribution", "g01etc", g01etc, {{"central", 1351079888}, {"far_left", 450359962737}}},
      {"landau_density", "g01mtc", g01mtc, {{"central", 2251799813}, {"far_left", 1351079888211}}},
      {"landau_derivative", "g01rtc", g01rtc, {{"all", 4503599627}}},
      {"landau_first_moment", "g01ptc", g01ptc, {{"all", 675539944}}},
      {"landau_second_moment", "g01qtc", g01qtc, {{"all", 4503599627}}},
  };
  for (const auto &c : cases) {
    qel::accuracy::sweep(kRegions, c.function, c.routine, c.bounds,
                         [&c](const qel::reference::ReferenceCase &r) { return c.fn(r.arg[0]); });
  }
}

// The far left tail: the asymptotic forms keep their shape (a value of the
// density and distribution function below -5.5 shrinks doubly
// exponentially and reaches exactly 0 without a NaN).  Between -746.13 and
// -497.76 u = e^(x+1) is still positive while u sqrt(u) underflows; the
// functions there are about e^(-e^(-x-1)) (mpmath: exp(-exp(496)) and
// smaller), far below the least subnormal, so each is exactly 0.
TEST(Landau, FarTailsAndInfinities) {
  const double inf = INFINITY;
  struct {
    double x;
    double etc, mtc, rtc;
  } cases[] = {
      {-inf, 0.0, 0.0, 0.0},
      {-800.0, 0.0, 0.0, 0.0},
      {-746.13, 0.0, 0.0, 0.0},
      {-600.0, 0.0, 0.0, 0.0},
      {-510.417, 0.0, 0.0, 0.0},
      {-497.76, 0.0, 0.0, 0.0},
      {-30.0, 0.0, 0.0, 0.0},
      {inf, 1.0, 0.0, 0.0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(g01etc(c.x), c.etc) << c.x;
    EXPECT_EQ(g01mtc(c.x), c.mtc) << c.x;
    EXPECT_EQ(g01rtc(c.x), c.rtc) << c.x;
  }
  // The moment functions tend to x and x^2 on the left.
  for (double x : {-20.0, -100.0, -720.0, -740.0}) {
    EXPECT_NEAR(g01ptc(x), x, 1e-6 * std::fabs(x)) << x;
    const double q = g01qtc(x);
    EXPECT_TRUE(std::isfinite(q)) << x;
    EXPECT_NEAR(q, x * x, 1e-6 * x * x) << x;
  }
  EXPECT_EQ(g01ptc(inf), inf);
  EXPECT_EQ(g01qtc(inf), inf);
  EXPECT_GT(g01mtc(-5.6), 0.0);
  EXPECT_LT(g01mtc(-5.6), 1e-30);
  EXPECT_TRUE(std::isnan(g01etc(NAN)));
}

// At 0 the middle forms give their constant terms; at a range boundary the
// form on the right is used.
TEST(Landau, ConstantTermsAndBoundaries) {
  EXPECT_EQ(g01etc(0.0), 0.2868328584);
  EXPECT_EQ(g01mtc(0.0), 0.1788541609);
  EXPECT_EQ(g01ptc(0.0), -0.8933384046);
  EXPECT_EQ(g01qtc(0.0), 1.157939823);
  EXPECT_EQ(g01rtc(0.0), -0.01547135743);
  // Left and right forms at -1 and 1 agree to about 3e-8.
  EXPECT_NEAR(g01etc(-1.0), g01etc(std::nextafter(-1.0, -2.0)), 5e-8);
  EXPECT_NEAR(g01etc(1.0), g01etc(std::nextafter(1.0, 0.0)), 5e-8);
  EXPECT_NEAR(g01etc(-1.0), 0.1136146188, 1e-10);
  EXPECT_NEAR(g01etc(1.0), 0.4510180917, 1e-10);
}

double table(int k) { return qel::kLandauQuantiles[k - 6]; }

TEST(Landau, QuantileTable) {
  const struct {
    int k;
    double value;
  } rows[] = {{6, -2.244733}, {7, -2.204365}, {70, -1.318229}, {100, -1.092255}, {500, 1.35578},
              {800, 5.76761}, {801, 5.799512}, {980, 53.438},    {981, 56.12336}, {982, 59.10389}};
  for (const auto &r : rows) EXPECT_EQ(table(r.k), r.value) << r.k;
  // Every entry inverts the distribution function (itself accurate to
  // about 1e-7) within 2e-6 relative.
  double worst = 0.0;
  int worst_k = 0;
  for (int k = 6; k <= 982; ++k) {
    const double p = k / 1000.0;
    const double rel = std::fabs(g01etc(table(k)) - p) / p;
    if (rel > worst) {
      worst = rel;
      worst_k = k;
    }
    if (k > 6) {
      EXPECT_GT(table(k), table(k - 1)) << k;
    }
  }
  EXPECT_LE(worst, 2e-6) << "at k = " << worst_k;
  std::printf("quantile table: worst relative deviation %.3g at k = %d\n", worst, worst_k);
}

TEST(Landau, QuantileInterpolationAndTails) {
  QelErrorRecord f{};
  EXPECT_EQ(g01ftc(0.5, &f), 1.35578);
  EXPECT_EQ(f.code, 0);
  EXPECT_NEAR(g01ftc(0.0705, &f), 0.5 * (table(70) + table(71)), 1e-12);
  // The quantile inverts the distribution function across the table's
  // interpolation ranges and the two rational tails.
  const struct {
    double p;
    double rel_tol;
  } cases[] = {{0.0005, 2e-3}, {0.002, 2e-3},  {0.0065, 1e-3}, {0.0123, 1e-4}, {0.05, 1e-5}, {0.3333, 1e-5},
               {0.75, 1e-5},   {0.8004, 1e-5}, {0.9, 1e-5},    {0.9805, 1e-5}, {0.99, 1e-4}, {0.9995, 1e-4},
               {0.99999, 1e-3}};
  for (const auto &c : cases) {
    QelErrorRecord g{};
    const double x = g01ftc(c.p, &g);
    EXPECT_EQ(g.code, 0) << c.p;
    EXPECT_NEAR(g01etc(x), c.p, c.rel_tol * std::min(c.p, 1.0 - c.p) + 1e-7) << c.p << " -> " << x;
  }
}

TEST(Landau, QuantileFailures) {
  struct Args {
    double x = 0.5;
  };
  qel::testing::check_failures(
      Args{}, qel::testing::returning<QelErrorRecord>(0.0, [](Args &c, QelErrorRecord *f) { return g01ftc(c.x, f); }),
      {
          {set(&Args::x, 0.0), {QE_REAL, "QE_REAL:\n    On entry, x = 0.00000E+00.\nConstraint: x > 0.0.", 1}},
          {set(&Args::x, -0.5), {QE_REAL, "QE_REAL:\n    On entry, x = -5.00000E-01.\nConstraint: x > 0.0.", 1}},
          {set(&Args::x, NAN), {QE_REAL, nullptr, 1}},
          {set(&Args::x, 1.0), {QE_REAL, "QE_REAL:\n    On entry, x = 1.00000E+00.\nConstraint: x < 1.0.", 1}},
          {set(&Args::x, 2.5), {QE_REAL, "QE_REAL:\n    On entry, x = 2.50000E+00.\nConstraint: x < 1.0.", 1}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
