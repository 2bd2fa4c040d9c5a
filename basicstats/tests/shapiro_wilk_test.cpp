// Shapiro and Wilk's test of Normality.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

QelErrorRecord quiet() {
  QelErrorRecord r{};
  r.print = 0;
  return r;
}

struct Result {
  int code;
  double w, pw;
  std::vector<double> a;
};

Result run(const std::vector<double> &x, int calc_wts = 1, std::vector<double> a = {}) {
  const int n = static_cast<int>(x.size());
  if (a.empty()) a.assign(x.size(), 0.0);
  Result r{0, -1.0, -1.0, {}};
  QelErrorRecord rec = quiet();
  g01ddc(n, x.data(), calc_wts, a.data(), &r.w, &r.pw, &rec);
  r.code = rec.code;
  r.a = a;
  return r;
}

std::vector<double> powers(int n, double (*f)(int)) {
  std::vector<double> x;
  for (int i = 1; i <= n; ++i) x.push_back(f(i));
  return x;
}

TEST(ShapiroWilk, PublishedExamples) {
  // W and its significance to four decimals, from Royston's algorithm.
  struct {
    std::vector<double> x;
    double w, pw;
  } cases[] = {
      {powers(20, [](int i) { return double(i); }), 0.9591, 0.5327},
      {powers(20, [](int i) { return double(i) * i; }), 0.9050, 0.0531},
      {{1, 2, 4, 8, 16}, 0.8761, 0.2892},
  };
  for (const auto &c : cases) {
    const Result r = run(c.x);
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(r.w, c.w, 5e-5) << c.x.size();
    EXPECT_NEAR(r.pw, c.pw, 5e-5) << c.x.size();
  }
  const Result three = run({1, 2, 3});
  EXPECT_EQ(three.code, 0);
  EXPECT_NEAR(three.w, 0.99999999664, 2e-11);
  EXPECT_NEAR(three.pw, 0.99988936, 5e-9);
}

TEST(ShapiroWilk, DataFarFromZero) {
  // W depends on neither location nor scale: the published examples scaled
  // by 1/8 and moved to 1e8 (every value exact) keep their W and its
  // significance.  A plain one-pass sum of squares loses every digit here.
  struct {
    double (*f)(int);
    double w, pw;
  } cases[] = {
      {[](int i) { return 1e8 + i / 8.0; }, 0.9591, 0.5327},
      {[](int i) { return 1e8 + i * i / 8.0; }, 0.9050, 0.0531},
  };
  for (const auto &c : cases) {
    const Result r = run(powers(20, c.f));
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(r.w, c.w, 5e-5);
    EXPECT_NEAR(r.pw, c.pw, 5e-5);
  }
}

TEST(ShapiroWilk, AgreesLooselyWithR) {
  // R's shapiro.test (a later revision of the algorithm with other fits
  // for the coefficients and the significance): W to within 1e-2 and the
  // significance level to a few hundredths.
  struct {
    std::vector<double> x;
    double w, pw;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 30}, 0.669889007596, 0.000380968280674},
      {powers(40, [](int i) { return std::exp(3.0 * (i - 1) / 39.0); }), 0.863173699149, 0.000191010087395},
      {{2.1, 3.3, 3.4, 4, 5.9, 6, 6.1, 7.7, 8, 12, 15.5, 16, 17}, 0.875865405509, 0.0627041402449},
      {powers(20, [](int i) { return double(i); }), 0.960375183106, 0.55137174304},
      {powers(20, [](int i) { return double(i) * i; }), 0.906130628477, 0.0538095888282},
  };
  for (const auto &c : cases) {
    const Result r = run(c.x);
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(r.w, c.w, 1e-2) << c.x.size();
    EXPECT_NEAR(r.pw, c.pw, 0.03) << c.x.size();
  }
}

TEST(ShapiroWilk, DirectionTiesAndReuse) {
  std::vector<double> up = powers(25, [](int i) { return std::log(double(i)); });
  std::vector<double> down(up.rbegin(), up.rend());
  const Result a = run(up), b = run(down);
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  EXPECT_NEAR(a.w, b.w, 1e-14);
  EXPECT_NEAR(a.pw, b.pw, 1e-13);
  // The coefficients of an earlier call give the same results.
  const Result again = run(up, 0, a.a);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.w, a.w);
  EXPECT_EQ(again.pw, a.pw);
  // The coefficients are normalised: twice the sum of their squares is 1.
  double ss = 0.0;
  for (int j = 0; j < 12; ++j) ss += a.a[j] * a.a[j];
  EXPECT_NEAR(2.0 * ss, 1.0, 1e-12);
  // Equal leading elements are accepted when later ones differ.
  EXPECT_EQ(run({1, 1, 2, 3, 5, 8, 13}).code, 0);
  // n = 2000 is accepted.
  EXPECT_EQ(run(powers(2000, [](int i) { return std::sqrt(double(i)); })).code, 0);
}

TEST(ShapiroWilk, SmallSampleSignificance) {
  // A perfectly spread sample of 4 to 6 is near the top of the range, a
  // sample with one outlier near the bottom; pw stays in [0, 1].
  for (int n = 4; n <= 6; ++n) {
    std::vector<double> x = powers(n, [](int i) { return double(i); });
    const Result even = run(x);
    ASSERT_EQ(even.code, 0);
    EXPECT_GT(even.pw, 0.5) << n;
    EXPECT_LE(even.pw, 1.0);
    x.back() = 1000.0;
    const Result outlier = run(x);
    ASSERT_EQ(outlier.code, 0);
    EXPECT_LT(outlier.pw, 0.01) << n;
    EXPECT_GE(outlier.pw, 0.0);
  }
}

// A sample holding NaN, or an infinity (W is then inf / inf): W and its
// significance are NaN, with success.  A NaN has no place in the order:
// at either end it no longer decides the direction (the sample was refused
// as non-monotonic), inside it is skipped by the order check.  The
// coefficients, which do not depend on the data, are still computed.
TEST(ShapiroWilk, NanAndInfinityInTheSample) {
  const std::vector<std::vector<double>> rows = {
      {1, 2, NAN, 4, 5, 6, 7, 8},         // n >= 7: the Normal approximation
      {NAN, 1, 2, 3, 4},                  // NaN first, ascending
      {9, 7, 5, 3, NAN},                  // NaN last, descending
      {1, NAN, 3},                        // n = 3: the exact arcsine form
      {NAN, NAN, NAN},                    // nothing but NaN
      {1, 2, 3, 4, INFINITY},             // n = 4 to 6: the fitted forms
      {-INFINITY, 1, 2, 3, 4, 5, 6, 7},   // -inf first
      {INFINITY, 4, 3, 2, 1, -INFINITY},  // both infinities, descending
  };
  for (const auto &x : rows) {
    SCOPED_TRACE(::testing::PrintToString(x));
    const Result r = run(x);
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(std::isnan(r.w)) << r.w;
    EXPECT_TRUE(std::isnan(r.pw)) << r.pw;
    std::vector<double> finite(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) finite[i] = static_cast<double>(i);
    const Result plain = run(finite);
    ASSERT_EQ(plain.code, 0);
    for (std::size_t j = 0; j < x.size() / 2; ++j) EXPECT_EQ(r.a[j], plain.a[j]) << "a[" << j << "]";
  }
}

TEST(ShapiroWilk, Failures) {
  using X = std::vector<double>;
  struct Args {
    X x = {1, 2, 3, 4};
  };
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        std::vector<double> a(c.x.size());
        double w = -1, pw = -1;
        QelErrorRecord rec = quiet();
        g01ddc(static_cast<int>(c.x.size()), c.x.data(), 1, a.data(), &w, &pw, &rec);
        EXPECT_EQ(w, -1.0);
        EXPECT_EQ(pw, -1.0);
        return rec;
      },
      {
          {set(&Args::x, X{1, 2}), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 3: n = 2."}},
          {set(&Args::x, X{4, 4, 4, 4}),
           {QE_ALL_ELEMENTS_EQUAL,
            "QE_ALL_ELEMENTS_EQUAL:\n  On entry, all the  values in the array x must not be equal."}},
          {set(&Args::x, X{1, 3, 2, 4}),
           {QE_NON_MONOTONIC,
            "QE_NON_MONOTONIC:\n  On entry, the sequence in array x is non-monotonic.\n  First anomaly detected at "
            "x[2] "
            "= 2."}},
          {set(&Args::x, X{5, 3, 4, 1}),
           {QE_NON_MONOTONIC,
            "QE_NON_MONOTONIC:\n  On entry, the sequence in array x is non-monotonic.\n  First anomaly detected at "
            "x[2] "
            "= 4."}},
          // A NaN does not hide an anomaly: each value is checked against
          // the last one before it that is not NaN.
          {set(&Args::x, X{1, 3, NAN, 2, 5}),
           {QE_NON_MONOTONIC,
            "QE_NON_MONOTONIC:\n  On entry, the sequence in array x is non-monotonic.\n  First anomaly detected at "
            "x[3] = 2."}},
          {set(&Args::x, X{NAN, 1, 3, 2, NAN}),
           {QE_NON_MONOTONIC,
            "QE_NON_MONOTONIC:\n  On entry, the sequence in array x is non-monotonic.\n  First anomaly detected at "
            "x[3] = 2."}},
          {set(&Args::x, X{INFINITY, INFINITY, INFINITY}),
           {QE_ALL_ELEMENTS_EQUAL,
            "QE_ALL_ELEMENTS_EQUAL:\n  On entry, all the  values in the array x must not be equal."}},
      });
  std::vector<double> x(2001, 0.0), a(2001);
  double w, pw;
  QelErrorRecord rec = quiet();
  g01ddc(2001, x.data(), 1, a.data(), &w, &pw, &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_GT);
  EXPECT_STREQ(rec.message, "QE_INT_ARG_GT:\n  On entry, n must not be greater than 2000: n = 2001.");
  g01ddc(3, x.data(), 1, nullptr, &w, &pw, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
}

}  // namespace QEL_UNITY_ID
}  // namespace
