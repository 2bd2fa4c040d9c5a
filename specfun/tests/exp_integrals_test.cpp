// E1, Ci and Si: accuracy against mpmath by region, the fitted tables
// against the coefficients quoted for them, values at the region edges, the
// failure reports of the public routines, the coded records of S13AAF and
// S13ACF, NaN and infinity, and the by-reference twins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/exp_integral_tables.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/exp_integrals_reference.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::exp_integrals::kRegions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Twin calls with a silent soft failure.
double s13aaf(double x, int *ifail_out = nullptr) {
  char errbuf[200];
  int ifail = 1;
  const double v = qel::S13AAF(&x, errbuf, 200, &ifail);
  if (ifail_out != nullptr) *ifail_out = ifail;
  return v;
}
double s13acf(double x, int *ifail_out = nullptr) {
  char errbuf[200];
  int ifail = 1;
  const double v = qel::S13ACF(&x, errbuf, 200, &ifail);
  if (ifail_out != nullptr) *ifail_out = ifail;
  return v;
}
double sine_integral_f(double x) {
  int ifail = 5;
  const double v = qel::qel_sine_integral_f(&x, &ifail);
  EXPECT_EQ(ifail, 0) << x;
  return v;
}

template <class F>
qel::accuracy::Evaluate at_x(F f) {
  return [f](const ReferenceCase &c) { return f(c.arg[0]); };
}

// ---------------------------------------------------------------------------
// Accuracy

// Bounds in units of 2^-52 of the case's scale (reference_case.h).  E1 and
// Si: relative error (E1 flushed to 0 from 708.3 on: absolute, in units of
// 2^-1022; E1 near the zero of Ei at x = -0.3725: against the condition
// number, scale max(|E1|, e^-x)).  Ci up to 16 against the size of the two
// terms the method adds, max(|Ci|, |ln x|); beyond, against its envelope
// max(|Ci|, 1/x).
TEST(ExpIntegralAccuracy, E1AgreesWithMpmath) {
  sweep(kRegions, "s13aac", "s13aac",
        {{"unit", 1.5}, {"one_two", 1.5}, {"two_four", 2}, {"large", 2}, {"zero", 0.01}},
        at_x([](double x) { return s13aac(x, nullptr); }));
  sweep(kRegions, "S13AAF", "S13AAF",
        {{"unit", 1.5},
         {"one_two", 1.5},
         {"two_four", 2},
         {"large", 2},
         {"zero", 0.01},
         {"negative_near_zero", 2},
         {"negative_six", 2},
         {"negative_twelve", 2},
         {"negative_tail", 2}},
        at_x([](double x) { return s13aaf(x); }));
}

// Ci up to 16: its polynomial in power form sums terms of up to 23 in size
// near t = -1 (small x), a limit of the method (about 37 units near the zero
// of Ci at 0.62).  From 1e16 on Ci is returned as 0, within its envelope 1/x
// (up to 2^52 units of it).  Si's limit from 1e17 on is the constant two
// units above the double nearest pi/2.
TEST(ExpIntegralAccuracy, CiAndSiAgreeWithMpmath) {
  sweep(kRegions, "s13acc", "s13acc", {{"series", 40}, {"asymptotic", 2}, {"zero", 1 / DBL_EPSILON}},
        at_x([](double x) { return s13acc(x, nullptr); }));
  sweep(kRegions, "s13adc", "s13adc", {{"series", 3}, {"asymptotic", 2}, {"limit", 1.5}}, at_x(s13adc));
}

// ---------------------------------------------------------------------------
// The fitted tables against the coefficients quoted for them.  An
// independent fit of the same form agrees closely on the constant and the
// two lowest coefficients (values and derivatives at the centre of the
// range) and only loosely on the leading one.

struct QuotedPolynomial {
  const char *name;
  const double *table;
  std::size_t size;
  double low[3];   // constant, linear, quadratic
  double leading;  // coefficient of the highest power
  double leading_tolerance;  // relative
};

template <std::size_t N>
QuotedPolynomial quoted(const char *name, const std::array<double, N> &t, double c0, double c1, double c2,
                        double lead, double tol) {
  return {name, t.data(), N, {c0, c1, c2}, lead, tol};
}

TEST(ExpIntegralTables, PolynomialsMatchTheQuotedCoefficients) {
  namespace t = qel::tables;
  const QuotedPolynomial cases[] = {
      quoted("E1 (0, 1]", t::kE1Unit, -0.1333735857837845, 0.3934693402873666, -0.04510200521552493,
             -2.6899171572523913e-14, 0.03),
      quoted("E1 (1, 2]", t::kE1OneTwo, 0.10001958240663265, -0.07437672004947661, 0.03099030002061495,
             -8.372050320554661e-12, 0.25),
      quoted("E1 (2, 4]", t::kE1TwoFour, 0.013048381094197039, -0.016595689455954653, 0.011063792970636125,
             -8.372050320500434e-12, 0.25),
      quoted("E1 (4, 708.3)", t::kE1Large, 0.9237553078077841, -0.08506991549845731, -0.01063748751165807,
             -1.18168391446334e-11, 0.01),
      quoted("Ci (0, 16]", t::kCiSmall, -2.511101580106584, -0.343602529243928, 1.515050552404695,
             -7.145762153657962e-10, 0.01),
      quoted("Si [0, 16]", t::kSiSmall, 0.1370604728763501, -0.1105067766813852, 0.1324735852608597,
             2.408885682450884e-10, 0.05),
      quoted("F", t::kSiCiF, 0.9961804419078865, -0.003737291268690489, 7.822150415183696e-05,
             -6.487820803229041e-13, 0.01),
      quoted("G", t::kSiCiG, 0.9887058593705057, -0.01089898778945207, 0.0003688343912995559,
             -2.134526069276983e-12, 0.01),
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c.table[k], c.low[k], 2e-12 * std::fabs(c.low[k])) << "power " << k;
    }
    EXPECT_NEAR(c.table[c.size - 1], c.leading, c.leading_tolerance * std::fabs(c.leading));
  }
  // All coefficients of the large-argument E1 polynomial but the constant
  // are negative.
  for (std::size_t k = 1; k < t::kE1Large.size(); ++k) EXPECT_LT(t::kE1Large[k], 0.0) << k;
}

// The rational tables of E1 at negative arguments: the normalisation of the
// denominator series is exact; the outermost entries of the continued
// fractions (which fix the value as x grows) agree closely with the quoted
// ones, the inner entries and the series coefficients only to the few
// per cent by which two fits of the same form differ.
TEST(ExpIntegralTables, RationalTablesMatchTheQuotedEntries) {
  namespace t = qel::tables;
  auto near = [](double got, double want, double rel) {
    EXPECT_NEAR(got, want, rel * std::fabs(want));
  };
  EXPECT_EQ(t::kE1NegB[0], 76.88671875);
  near(t::kE1NegB[1], -5564.8470543369085, 0.01);
  near(t::kE1NegB[9], -179347498371.5101, 0.05);
  near(t::kE1NegA[0], -12.96370260247483, 0.1);
  near(t::kE1NegA[1], -1283.1220659262, 0.1);
  near(t::kE1NegA[9], -416580813336.0499, 0.05);
  // -12 < x <= -6.
  near(t::kE1NegPSix[9], 0.9981193787537397, 1e-5);
  near(t::kE1NegRSix[8], 1.249884822712448, 0.01);
  near(t::kE1NegPSix[0], -2.645677793077147, 0.01);
  near(t::kE1NegPSix[1], -2.378372882815725, 0.001);
  near(t::kE1NegRSix[0], 0.00015985179577047794, 0.1);
  near(t::kE1NegRSix[1], 4.644185932583287, 0.01);
  // -24 < x <= -12.
  near(t::kE1NegPTwelve[9], 0.9999933106160569, 1e-5);
  near(t::kE1NegRTwelve[8], 1.0015338520453427, 0.001);
  near(t::kE1NegPTwelve[0], -1.647721172463463, 0.1);
  near(t::kE1NegPTwelve[1], -18.600921217264375, 0.01);
  near(t::kE1NegRTwelve[0], 97.9240359921729, 0.05);
  near(t::kE1NegRTwelve[1], 64.03800405352416, 0.05);
  // x <= -24: the fraction is close to that of the asymptotic series
  // (P9 = 1, R8 = 2) and its inner entries are all but free; only the outer
  // ones are determined.
  near(t::kE1NegPTail[9], 1.0000000000000049, 1e-14);
  near(t::kE1NegRTail[8], 1.999999999990481, 1e-11);
}

// ---------------------------------------------------------------------------
// Values

TEST(ExpIntegralValues, RegionEdgesAndLimits) {
  // x = 1 belongs to the first range.  E1(1) = 0.219383934395520273677...
  EXPECT_NEAR(s13aac(1.0, nullptr), 0.21938393439552027, DBL_EPSILON * 0.22);
  EXPECT_NEAR(s13aac(1.5, nullptr), 0.10001958240663265, 2 * DBL_EPSILON * 0.1);
  QelErrorRecord rec{};
  rec.code = 3;
  EXPECT_EQ(s13aac(708.3, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  EXPECT_GT(s13aac(std::nextafter(708.3, 0.0), nullptr), 0.0);
  EXPECT_EQ(s13aac(kInf, nullptr), 0.0);
  rec.code = 3;
  EXPECT_EQ(s13acc(1e16, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NE(s13acc(std::nextafter(1e16, 0.0), nullptr), 0.0);
  EXPECT_EQ(s13acc(kInf, nullptr), 0.0);
  // Si is odd; its limit is the constant two units above the double nearest
  // pi/2.
  EXPECT_EQ(s13adc(0.0), 0.0);
  EXPECT_EQ(s13adc(1e17), 1.570796326794897);
  EXPECT_EQ(s13adc(-1e300), -1.570796326794897);
  EXPECT_EQ(s13adc(kInf), 1.570796326794897);
  EXPECT_EQ(s13adc(-kInf), -1.570796326794897);
  for (const auto &region : kRegions) {
    if (std::strcmp(region.function, "s13adc") != 0) continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const double x = region.cases[k].arg[0];
      EXPECT_EQ(s13adc(-x), -s13adc(x)) << x;
    }
  }
}

TEST(ExpIntegralValues, ByReferenceE1) {
  EXPECT_NEAR(s13aaf(-30.0), -3.6897320940727e11, 1e-12 * 3.69e11);
  EXPECT_GT(s13aaf(708.39), 0.0);
  EXPECT_LT(s13aaf(708.39), 1e-300);
  EXPECT_EQ(s13aaf(708.4), 0.0);
  EXPECT_EQ(s13aaf(kInf), 0.0);
  // E1 just above the lower limit is finite (and large).
  EXPECT_TRUE(std::isfinite(s13aaf(-708.39)));
  // The range routine for x so close to 0 that r rounds to -1.
  const double x = -1e-300;
  EXPECT_EQ(qel::qel_exp_integral_neg_f(&x), -std::log(1e-300) - 0.5772156649015329);
  // The positive ranges are those of the public routine.
  for (double v : {1e-300, 0.3, 1.0, 1.7, 3.9, 50.0, 700.0}) EXPECT_EQ(s13aaf(v), s13aac(v, nullptr)) << v;
}

TEST(ExpIntegralValues, TwinsComputeTheSameFunctions) {
  for (const auto &region : kRegions) {
    const bool ci = std::strcmp(region.function, "s13acc") == 0;
    const bool si = std::strcmp(region.function, "s13adc") == 0;
    if (!ci && !si) continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const double x = region.cases[k].arg[0];
      if (ci) {
        int ifail = -5;
        EXPECT_EQ(s13acf(x, &ifail), s13acc(x, nullptr)) << x;
        EXPECT_EQ(ifail, 0);
      } else {
        EXPECT_EQ(sine_integral_f(x), s13adc(x)) << x;
      }
    }
  }
  // The Si twin takes the sign from the sign bit.
  EXPECT_TRUE(std::signbit(sine_integral_f(-0.0)));
  EXPECT_EQ(sine_integral_f(-kInf), -1.570796326794897);
}

TEST(ExpIntegralValues, NaNGivesNaNWhereNoCheckRejectsIt) {
  // Si has no argument check: NaN is returned, not the limit of the last
  // range.
  EXPECT_TRUE(std::isnan(s13adc(kNaN)));
  EXPECT_TRUE(std::isnan(sine_integral_f(kNaN)));
}

// ---------------------------------------------------------------------------
// Failures

using qel::specfun_test::at;
using qel::specfun_test::Value;

// Each failure: its code and message, one report to the handler, and 0.
TEST(ExpIntegralFailures, PublicRoutines) {
  using qel::specfun_test::check_public_failures;
  using qel::specfun_test::public_call;
  using qel::specfun_test::Reports;
  const char *const kLe = "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = ";
  check_public_failures(public_call("s13aac", s13aac, Value::kExact, Reports::kOnce),
                        {
                            {at(0.0), {{6, std::string(kLe) + "0."}}},
                            {at(-2.5), {{6, std::string(kLe) + "-2.5."}}},
                            {at(kNaN), {{6, std::string(kLe) + "nan."}}},
                        });
  check_public_failures(public_call("s13acc", s13acc, Value::kExact, Reports::kOnce),
                        {
                            {at(-0.0), {{6, std::string(kLe) + "-0."}}},
                            {at(-kInf), {{6, std::string(kLe) + "-inf."}}},
                            {at(kNaN), {{6, std::string(kLe) + "nan."}}},
                        });
  // A success after a failure clears the record.
  QelErrorRecord rec{};
  s13aac(0.0, &rec);
  s13aac(2.0, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
}

using qel::testing::record_text;

// Each failure of a twin: IFAIL, the coded record, the lines it prints with
// IFAIL -1, and 0.
TEST(ExpIntegralFailures, TwinsFillTheCodedRecordAndPrintWhenAsked) {
  using qel::specfun_test::check_twin_failures;
  using qel::specfun_test::twin_call;
  const char *const kOverflow = " ** Evaluation abandoned due to likelihood of overflow.\n";
  check_twin_failures(twin_call("S13AAF", qel::S13AAF, Value::kExact),
                      {
                          {at(0.0), {1, "S13AAF     1 99999     0", " ** On entry, X .eq. 0.0.\n"}},
                          {at(kNaN), {1, "S13AAF     1 99999     0", " ** On entry, X .eq. 0.0.\n"}},
                          {at(-708.4), {2, "S13AAF     2 99998     0", kOverflow}},
                          {at(-kInf), {2, "S13AAF     2 99998     0", kOverflow}},
                      });
  check_twin_failures(
      twin_call("S13ACF", qel::S13ACF, Value::kExact),
      {
          {at(0.0), {1, "S13ACF     1 99999     1   0.0000E+00", " ** On entry, X .le. 0.0: X =  0.0000E+00.\n"}},
          {at(-12.5), {1, "S13ACF     1 99999     1  -1.2500E+01", " ** On entry, X .le. 0.0: X = -1.2500E+01.\n"}},
          {at(kNaN), {1, "S13ACF     1 99999     1          NaN", " ** On entry, X .le. 0.0: X =         NaN.\n"}},
      });
}

TEST(ExpIntegralFailures, TwinsSucceedWithNoneInTheRecord) {
  char errbuf[200];
  std::memset(errbuf, 'x', sizeof errbuf);
  double x = -3.0;
  int ifail = 1;
  qel::S13AAF(&x, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(record_text(errbuf), "NONE" + std::string(195, ' '));
  std::memset(errbuf, 'x', sizeof errbuf);
  x = 20.0;
  ifail = 1;
  qel::S13ACF(&x, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(record_text(errbuf), "NONE" + std::string(195, ' '));
}

}  // namespace QEL_UNITY_ID
}  // namespace
