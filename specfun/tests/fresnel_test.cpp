// Fresnel integrals S and C: accuracy against mpmath by region (the exact
// phase reduction up to its 32-bit limit included), the generated
// polynomials against their quoted coefficients, values at the region
// edges, oddness and NaN.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/polynomials.h"
#include "specfun/fresnel_tables.h"
#include "specfun/qel_specfun.h"
#include "specfun/tests/fresnel_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::fresnel::kRegions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

qel::accuracy::Evaluate at_x(double (*f)(double)) {
  return [f](const ReferenceCase &c) { return f(c.arg[0]); };
}

// Bounds in units of 2^-52 of the value (relative error; S flushed to 0
// below 3.49e-103, values up to about 2^-1022: absolute, in units of
// 2^-1022).  Several bounds are limits of the method itself, measured with
// mpmath:
//  - the power-form polynomials up to |x| = 3, evaluated by Horner's rule,
//    sum terms up to about 6 (C) and 1 (S) times the value: some 6 units;
//  - below 0.00044 (S) and 0.00041 (C) the leading term alone, x^3 pi/6 and
//    x, leaves out a relative 0.18 x^4 and 0.25 x^4: up to 31 units;
//  - beyond 5e4 the g term, about 1/(pi^2 x^3), is dropped: some 7 units
//    at 5e4;
//  - from 4294967290 on the results are +-1/2, which leaves out f/x, about
//    1/(pi x): up to 6.7e5 units.
// Even integers (whole turns of the phase), odd integers, halves and points
// up to the 32-bit limit of the reduction are among the cases.
TEST(FresnelAccuracy, AgreesWithMpmathInEveryRegion) {
  sweep(kRegions, "fresnel_s", "s20acc",
        {{"series", 6}, {"cubic", 32}, {"zero", 1.01}, {"asymptotic", 2}, {"far", 8}, {"limit", 6.8e5}},
        at_x(s20acc));
  sweep(kRegions, "fresnel_c", "s20adc",
        {{"series", 8}, {"linear", 33}, {"asymptotic", 2}, {"far", 8}, {"limit", 6.8e5}}, at_x(s20adc));
}

TEST(FresnelTables, FirstCoefficientsMatchTheQuotedOnes) {
  namespace t = qel::tables;
  struct Quoted {
    const char *name;
    const double *table;
    double c[3];
  };
  const Quoted cases[] = {
      {"s_small", t::kFresnelSSmall.data(), {0.03791363724797823, -0.04969045608227489, -0.03376983694390804}},
      {"c_small", t::kFresnelCSmall.data(), {0.1733611529161628, -0.2535847143054266, 0.4965402437018819}},
      {"f_large", t::kFresnelFLarge.data(), {0.3177249831932574, -0.0005732110089543312, 0.00001109705307327023}},
      {"g_large", t::kFresnelGLarge.data(), {0.1004051683139144, -0.000884035241489133, 0.00002971910675359472}},
  };
  for (const auto &c : cases) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c.table[k], c.c[k], 4e-15 * std::fabs(c.c[k])) << c.name << " coefficient " << k;
    }
  }
  static_assert(t::kFresnelSSmall.size() == 20 && t::kFresnelCSmall.size() == 21 &&
                t::kFresnelFLarge.size() == 14 && t::kFresnelGLarge.size() == 17);
  // The limits at x = 0 (t = -1): pi/6 and 1.
  EXPECT_NEAR(qel::qel_horner_low_first(t::kFresnelSSmall, -1.0), 0.5235987755982989, 4 * DBL_EPSILON);
  EXPECT_NEAR(qel::qel_horner_low_first(t::kFresnelCSmall, -1.0), 1.0, 4 * DBL_EPSILON);
}

TEST(FresnelValues, SmallArgumentsAndEdges) {
  EXPECT_EQ(s20acc(0.0), 0.0);
  EXPECT_EQ(s20adc(0.0), 0.0);
  EXPECT_EQ(s20acc(1e-120), 0.0);
  EXPECT_EQ(s20acc(1e-50), 1e-50 * 1e-50 * 1e-50 * 0.5235987755982989);
  EXPECT_EQ(s20adc(1e-5), 1e-5);
  EXPECT_NEAR(s20acc(3.0), 0.4963129990, 1e-10);
  EXPECT_NEAR(s20adc(3.0), 0.6057207893, 1e-10);
  const double above = std::nextafter(3.0, 4.0);
  EXPECT_NEAR(s20acc(above), s20acc(3.0), 1e-14 * 0.5);
  EXPECT_NEAR(s20adc(above), s20adc(3.0), 1e-14 * 0.6);
}

TEST(FresnelValues, LargeArgumentsAndThePhaseReduction) {
  namespace t = qel::tables;
  EXPECT_EQ(s20acc(5e9), 0.5);
  EXPECT_EQ(s20adc(-5e9), -0.5);
  EXPECT_EQ(s20acc(4294967290.0), 0.5);
  EXPECT_EQ(s20adc(-kInf), -0.5);
  // An even integer is a whole number of turns: cos = 1, sin = 0 exactly.
  const double u4 = 2.0 * (0.75 * 0.75) * (0.75 * 0.75) - 1.0;
  EXPECT_EQ(s20acc(4.0), 0.5 - qel::qel_horner_low_first(t::kFresnelFLarge, u4) / 4.0);
  EXPECT_EQ(s20adc(4.0), 0.5 - qel::qel_horner_low_first(t::kFresnelGLarge, u4) / 64.0);
  // Just below the 32-bit limit of the quotient a/2: a = 2n with
  // n = 2^31 - 6 is a whole number of turns, so S = 1/2 - f/a and C = 1/2
  // with f about 1/pi; at a + 1/2 (e = 1/4, n even) the phase is pi/8 modulo
  // whole turns.
  const double pi = 3.141592653589793;
  const double a = 4294967284.0;
  const double f = 1.0 / (pi * a);
  EXPECT_NEAR(s20acc(a), 0.5 - f, 1e-3 * f);
  EXPECT_NEAR(s20adc(a), 0.5, 1e-3 * f);
  const double b = a + 0.5;
  const double fb = 1.0 / (pi * b);
  EXPECT_NEAR(s20acc(b), 0.5 - fb * std::cos(pi / 8), 1e-3 * fb);
  EXPECT_NEAR(s20adc(b), 0.5 + fb * std::sin(pi / 8), 1e-3 * fb);
}

TEST(FresnelValues, OddInEveryRegion) {
  for (const auto &region : kRegions) {
    const bool s = std::strcmp(region.function, "fresnel_s") == 0;
    for (std::size_t k = 0; k < region.count; ++k) {
      const double x = region.cases[k].arg[0];
      if (s) {
        EXPECT_EQ(s20acc(-x), -s20acc(x)) << x;
      } else {
        EXPECT_EQ(s20adc(-x), -s20adc(x)) << x;
      }
    }
  }
  EXPECT_EQ(s20acc(1e5) - 0.5, -(s20acc(-1e5) + 0.5));
}

TEST(FresnelValues, NaNGivesNaN) {
  // NaN reaches no region and never the integer conversion of the phase
  // reduction.
  EXPECT_TRUE(std::isnan(s20acc(kNaN)));
  EXPECT_TRUE(std::isnan(s20adc(kNaN)));
}

}  // namespace QEL_UNITY_ID
}  // namespace
