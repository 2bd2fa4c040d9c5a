// Kelvin functions ber, bei, ker, kei: accuracy against mpmath by region,
// the generated expansions against their quoted coefficients, values at the
// region edges, symmetry, the failure reports and NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "specfun/kelvin_tables.h"
#include "specfun/qel_specfun.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/kelvin_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::kelvin::kRegions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kQuarterPi = 0.7853981633974483;

qel::accuracy::Evaluate at_x(double (*f)(double, QelErrorRecord *)) {
  return [f](const ReferenceCase &c) {
    QelErrorRecord rec{};
    const double v = f(c.arg[0], &rec);
    EXPECT_EQ(rec.code, 0) << c.arg[0];
    return v;
  };
}

// Bounds in units of 2^-52 of the case's scale: the modulus |I0| or |K0| of
// x e^(i pi/4), the envelope within which each pair oscillates (bei relative
// below 0.00142, and absolute in units of 2^-1022 where it is flushed to 0).
// The large-argument forms carry c = x/sqrt 2 and the phases in
// double-double, so their bound holds up to the top of each range (c about
// 31 for ber and bei, 705 for ker and kei).  Limits of the method itself,
// measured with mpmath: the Chebyshev series of ber up to 5 sums
// coefficients of some 7 times its value (5 units); below 0.00082 and
// 0.00142 the leading terms 1, x^2/4 and v + y (pi/4 - 0.375 y) leave out a
// relative x^4/64, x^4/576 and about y^2 (up to 32 units at the edges).
TEST(KelvinAccuracy, AgreesWithMpmathInEveryRegion) {
  sweep(kRegions, "ber", "s19aac", {{"large", 2}, {"series", 6}, {"one", 33}}, at_x(s19aac));
  sweep(kRegions, "bei", "s19abc", {{"large", 2}, {"series", 2}, {"square", 33}, {"zero", 1.01}}, at_x(s19abc));
  sweep(kRegions, "ker", "s19acc", {{"large", 2}, {"middle", 2}, {"series", 2}, {"log_square", 33}, {"log", 1}},
        at_x(s19acc));
  sweep(kRegions, "kei", "s19adc", {{"large", 2}, {"middle", 2}, {"series", 2}, {"log_square", 4}, {"log", 1}},
        at_x(s19adc));
}

// The expansions come from their rule (the Chebyshev expansion of the
// stated function, cut); their first three coefficients are quoted.
TEST(KelvinTables, FirstCoefficientsMatchTheQuotedOnes) {
  namespace t = qel::tables;
  struct Quoted {
    const char *name;
    const double *table;
    double c[3];
  };
  const Quoted cases[] = {
      {"ber_s", t::kBerSmall.data(), {-2.924942491788799, -3.611537066624001, 0.3098901979029117}},
      {"bei_s", t::kBeiSmall.data(), {0.49647324965951839, -0.4906450215718475, 0.01280936384124185}},
      {"f_5", t::kKelvinF5.data(), {0.03500485781907697, -0.0005681969373026605, -0.0003662741965147786}},
      {"g_5", t::kKelvinG5.data(), {0.03826446488790259, 0.003179301593326942, 0.0001415926731048699}},
      {"c_5", t::kKelvinC5.data(), {-0.1102506704759783, 0.0009516452542336999, 0.0003360768617645518}},
      {"d_5", t::kKelvinD5.data(), {-0.1026007297403382, 0.007567103491165235, -0.0005799895228204375}},
      {"kb_1", t::kBerUnit.data(), {0.992190042984341, -0.007809109378739948, 8.476222023479405e-7}},
      {"kb_2", t::kBeiUnit.data(), {0.99913204616670137, -0.0008679199263802135, 3.390661805857451e-8}},
      {"kr_s", t::kKerSmall.data(), {0.1033126433344424, -0.01261700817286985, 1.864113338319842e-6}},
      {"ki_s", t::kKeiSmall.data(), {1.114239689534702, -0.001691744772498009, 8.135039907534746e-8}},
      {"kr_m", t::kKerMiddle.data(), {-0.1647863494596181, -0.53490561405049, 0.1768536873997924}},
      {"ki_m", t::kKeiMiddle.data(), {-1.920318376212579, -0.07487878917984366, 0.4119420373540042}},
      {"c_3", t::kKelvinC3.data(), {-0.1094865540800565, 0.002190321561558331, 0.0006010281197056207}},
      {"d_3", t::kKelvinD3.data(), {-0.09780342160277714, 0.01140073840013825, -0.001416449922951443}},
  };
  for (const auto &c : cases) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c.table[k], c.c[k], 4e-15 * std::fabs(c.c[k])) << c.name << " coefficient " << k;
    }
  }
  static_assert(t::kBerSmall.size() == 8 && t::kBeiSmall.size() == 7 && t::kKelvinF5.size() == 24 &&
                t::kKelvinG5.size() == 24 && t::kKelvinC5.size() == 18 && t::kKelvinD5.size() == 17 &&
                t::kBerUnit.size() == 4 && t::kBeiUnit.size() == 4 && t::kKerSmall.size() == 5 &&
                t::kKeiSmall.size() == 4 && t::kKerMiddle.size() == 27 && t::kKeiMiddle.size() == 22 &&
                t::kKelvinC3.size() == 22 && t::kKelvinD3.size() == 22);
}

double value(double (*f)(double, QelErrorRecord *), double x) {
  QelErrorRecord rec{};
  rec.code = 9;
  const double v = f(x, &rec);
  EXPECT_EQ(rec.code, 0) << x;
  EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
  return v;
}

TEST(KelvinValues, RegionEdges) {
  EXPECT_EQ(value(s19aac, 0.00082), 1.0);
  EXPECT_EQ(value(s19aac, 0.0), 1.0);
  EXPECT_EQ(value(s19abc, 0.00142), 0.00142 * 0.00142 / 4.0);
  EXPECT_EQ(value(s19abc, 1e-160), 0.0);
  EXPECT_EQ(value(s19adc, 1e-200), -kQuarterPi);
  EXPECT_EQ(value(s19acc, 1e-200), 0.11593151565841242 - std::log(1e-200));
  // Both sides of x = 5 (ber, bei) and x = 3, 1 (ker, kei) agree, within
  // 1e-14 of the larger of the pair (bei(5) lies near a zero of bei).
  using F = double (*)(double, QelErrorRecord *);
  struct Edge {
    F f;
    F partner;
    double x;
  };
  for (const Edge &e : {Edge{s19aac, s19abc, 5.0}, Edge{s19abc, s19aac, 5.0}, Edge{s19acc, s19adc, 3.0},
                        Edge{s19adc, s19acc, 3.0}, Edge{s19acc, s19adc, 1.0}, Edge{s19adc, s19acc, 1.0}}) {
    const double below = value(e.f, e.x);
    const double above = value(e.f, std::nextafter(e.x, 10.0));
    const double size = std::max(std::fabs(below), std::fabs(value(e.partner, e.x)));
    EXPECT_NEAR(above, below, 1e-14 * size) << e.x;
  }
  EXPECT_NEAR(value(s19aac, 5.0), value(s19aac, std::nextafter(5.0, 10.0)), 1e-14 * 6.3);
  EXPECT_TRUE(std::isfinite(value(s19aac, 44.6)));
  // ker at the top of its range is of the order of the smallest normal
  // number, still computed.
  const double top = value(s19acc, 997.26);
  EXPECT_NE(top, 0.0);
  EXPECT_LT(std::fabs(top), 1e-300);
}

TEST(KelvinValues, BerAndBeiAreEven) {
  for (const auto &region : kRegions) {
    const bool ber = std::strcmp(region.function, "ber") == 0;
    if (!ber && std::strcmp(region.function, "bei") != 0) continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const double x = region.cases[k].arg[0];
      if (ber) {
        EXPECT_EQ(s19aac(-x, nullptr), s19aac(x, nullptr)) << x;
      } else {
        EXPECT_EQ(s19abc(-x, nullptr), s19abc(x, nullptr)) << x;
      }
    }
  }
}

TEST(KelvinValues, NaNGivesNaNWithSuccessForBerAndBei) {
  // NaN passes the bound |x| < 44.625 (a comparison with NaN is false) and
  // belongs to no region.
  EXPECT_TRUE(std::isnan(value(s19aac, kNaN)));
  EXPECT_TRUE(std::isnan(value(s19abc, kNaN)));
}

// Each failure: its code and message, one report to the handler, and 0.
TEST(KelvinFailures, CodeMessageAndValue) {
  using qel::specfun_test::at;
  using qel::specfun_test::check_public_failures;
  using qel::specfun_test::public_call;
  using qel::specfun_test::Reports;
  using qel::specfun_test::Value;
  const double inf = std::numeric_limits<double>::infinity();
  check_public_failures(
      public_call("s19aac", s19aac, Value::kExact, Reports::kOnce),
      {
          {at(44.625), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  4e+01: x = 44.625."}}},
          {at(-inf), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  4e+01: x = -inf."}}},
      });
  check_public_failures(
      public_call("s19abc", s19abc, Value::kExact, Reports::kOnce),
      {
          {at(-44.625), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  4e+01: x = -44.625."}}},
      });
  check_public_failures(
      public_call("s19acc", s19acc, Value::kExact, Reports::kOnce),
      {
          {at(997.27), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than  1e+03: x = 997.27."}}},
          {at(-1.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = -1."}}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = nan."}}},
      });
  check_public_failures(
      public_call("s19adc", s19adc, Value::kExact, Reports::kOnce),
      {
          {at(inf), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than  1e+03: x = inf."}}},
          {at(0.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = 0."}}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = nan."}}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
