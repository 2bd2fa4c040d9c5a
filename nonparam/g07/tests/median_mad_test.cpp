// The median and MAD against R (median, mad(constant = 1, low = TRUE)) and
// against the k-th smallest deviation found by brute force, the two flavours
// against each other, their failures, and the robust psi and chi functions
// against their formulas at the kinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "nonparam/g07/internal.h"
#include "nonparam/g07/tests/estimation_samples.h"
#include "support/ranking/qel_sorting.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::estimation::kRegions;
using qel::reference::estimation::kSamples;
using qel::reference::estimation::sample_of;

struct MedianMad {
  std::vector<double> y;
  double xme = -1, xmd = -1, xsd = -1;
  QelErrorRecord rec{};
};

MedianMad by_value(const std::vector<double> &x) {
  MedianMad r;
  r.y.assign(x.size(), -7.0);
  g07dac(static_cast<int>(x.size()), x.data(), r.y.data(), &r.xme, &r.xmd, &r.xsd, &r.rec);
  return r;
}

MedianMad by_reference(const std::vector<double> &x) {
  MedianMad r;
  r.y.assign(x.size(), -7.0);
  const int n = static_cast<int>(x.size());
  char errbuf[200];
  int ifail = 1;
  qel::G07DAF(&n, x.data(), r.y.data(), &r.xme, &r.xmd, &r.xsd, errbuf, 200, &ifail);
  r.rec.errnum = ifail;
  return r;
}

// Median and MAD are order statistics of the data and of the deviations:
// the median is exact, and a deviation is one rounding of a difference, but
// for even n the merge may take y[k] - median for the equal deviation
// median - y[k-1], one rounding apart.
TEST(MedianMad, AgainstR) {
  sweep(kRegions, "median", "g07dac median", {{"odd", 0}, {"even", 0}},
        [](const ReferenceCase &c) { return by_value(sample_of(c)).xme; });
  sweep(kRegions, "mad", "g07dac MAD", {{"odd", 1}, {"even", 1}},
        [](const ReferenceCase &c) { return by_value(sample_of(c)).xmd; });
  sweep(kRegions, "median", "G07DAF median", {{"odd", 0}, {"even", 0}},
        [](const ReferenceCase &c) { return by_reference(sample_of(c)).xme; });
  sweep(kRegions, "mad", "G07DAF MAD", {{"odd", 1}, {"even", 1}},
        [](const ReferenceCase &c) { return by_reference(sample_of(c)).xmd; });
}

TEST(MedianMad, SortedCopyScaledMadAndTwinsAgree) {
  for (const auto &s : kSamples) {
    SCOPED_TRACE(s.name);
    const std::vector<double> x(s.x, s.x + s.n);
    const MedianMad v = by_value(x);
    const MedianMad r = by_reference(x);
    EXPECT_EQ(v.rec.code, 0);
    EXPECT_EQ(r.rec.errnum, 0);
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(v.y, sorted);
    EXPECT_EQ(r.y, sorted);
    EXPECT_EQ(v.xsd, v.xmd * 1.482602218505176);
    EXPECT_EQ(r.xme, v.xme);
    EXPECT_EQ(r.xmd, v.xmd);
    EXPECT_EQ(r.xsd, v.xsd);
  }
}

// Every sample of 3 to 7 values from {0, 0.5, 1, 3}: the arithmetic is
// exact, so the merge must give the k-th smallest deviation, k = (n+1)/2,
// exactly, ties and all.
TEST(MedianMad, MadIsTheKthSmallestDeviation) {
  const double values[] = {0.0, 0.5, 1.0, 3.0};
  for (int n = 3; n <= 7; ++n) {
    std::vector<int> digit(static_cast<std::size_t>(n), 0);
    for (;;) {
      std::vector<double> x;
      for (int d : digit) x.push_back(values[d]);
      const MedianMad r = by_value(x);
      std::vector<double> dev;
      for (double v : x) dev.push_back(std::fabs(v - r.xme));
      std::sort(dev.begin(), dev.end());
      ASSERT_EQ(r.xmd, dev[static_cast<std::size_t>((n + 1) / 2 - 1)]) << "n " << n << " x0 " << x[0];
      std::size_t i = 0;
      while (i < digit.size() && ++digit[i] == 4) digit[i++] = 0;
      if (i == digit.size()) break;
    }
  }
}

TEST(MedianMad, SmallSamples) {
  struct Case {
    std::vector<double> x;
    std::vector<double> y;
    double xme, xmd;
  };
  const Case cases[] = {
      {{3, 1}, {1, 3}, 2, 1},
      {{1, 2}, {1, 2}, 1.5, 0.5},
      {{1, 2, 10}, {1, 2, 10}, 2, 1},
      {{10, 3, 2, 1}, {1, 2, 3, 10}, 2.5, 0.5},  // the second smallest deviation, not 1.0
      {{5, 5, 5, 1, 9}, {1, 5, 5, 5, 9}, 5, 0},  // more than half equal
      {{2, 2, 2, 2, 7, -1}, {-1, 2, 2, 2, 2, 7}, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.x));
    const std::vector<double> kept = c.x;
    for (const MedianMad &r : {by_value(c.x), by_reference(c.x)}) {
      EXPECT_EQ(r.y, c.y);
      EXPECT_EQ(r.xme, c.xme);
      EXPECT_EQ(r.xmd, c.xmd);
      EXPECT_EQ(r.xsd, c.xmd * 1.482602218505176);
    }
    EXPECT_EQ(c.x, kept);
  }
}

// Zeros of both signs compare equal; the sorted copy puts -0 before +0, the
// median is the middle value in that order (the mean of the two middle ones
// for even n) and the MAD the k-th smallest deviation, all checked bit for
// bit against that rule applied by brute force.  m01cac's pivot word is
// moved on between the calls, and every call must give the same bytes.
std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::vector<std::uint64_t> bits(const std::vector<double> &v) {
  std::vector<std::uint64_t> b;
  for (double x : v) b.push_back(bits(x));
  return b;
}

TEST(MedianMad, SignedZerosGiveOneResult) {
  std::mt19937 gen(57);
  auto zero = [&gen]() { return (gen() % 2) ? -0.0 : 0.0; };
  auto sample = [&](int n, auto value) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = value(i);
    return x;
  };
  // 601 values: 200 negative, 201 zeros of which the first `negative_zeros`
  // are -0, and 200 positive, shuffled, with the three smallest where the
  // first median of three looks, so that m01cac's first split is unbalanced
  // and it draws random pivots.
  auto unbalanced = [&](int negative_zeros) {
    std::vector<double> x;
    for (int i = 0; i < 197; ++i) x.push_back(-static_cast<double>(gen() % 500 + 1));
    for (int i = 0; i < 201; ++i) x.push_back(i < negative_zeros ? -0.0 : 0.0);
    for (int i = 0; i < 200; ++i) x.push_back(static_cast<double>(gen() % 500 + 1));
    std::shuffle(x.begin(), x.end(), gen);
    x.insert(x.begin(), -1000.0);
    x.insert(x.begin() + 300, -999.0);
    x.push_back(-998.0);
    return x;
  };
  struct Case {
    const char *name;
    std::vector<double> x;
    double median;  // with its sign
  };
  const Case cases[] = {
      {"+0 -0", {0.0, -0.0}, 0.0},
      {"-0 -0", {-0.0, -0.0}, -0.0},
      {"+0 -0 +0", {0.0, -0.0, 0.0}, 0.0},
      {"-0 +0 -0", {-0.0, 0.0, -0.0}, -0.0},
      {"+0 -0 1 -1", {0.0, -0.0, 1.0, -1.0}, 0.0},
      {"-0 -0 +0 -0 1", {-0.0, -0.0, 0.0, -0.0, 1.0}, -0.0},
      // 400 ones and 600 zeros: the 500th and 501st values are zeros.
      {"ones every fifth among zeros, even", sample(1000, [&](int i) { return i % 5 < 2 ? 1.0 : zero(); }), 0.0},
      // -0 in the first half and +0 in the second: the middle of 1001 is
      // the 501st value, which is the last -0 or the first +0.
      {"1001 zeros", sample(1001, [](int i) { return i < 501 ? -0.0 : 0.0; }), -0.0},
      {"1001 zeros, one -0 fewer", sample(1001, [](int i) { return i < 500 ? -0.0 : 0.0; }), 0.0},
      // 601 values, the 301st the 101st zero.
      {"random pivots, 101 of 201 zeros -0", unbalanced(101), -0.0},
      {"random pivots, 100 of 201 zeros -0", unbalanced(100), 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.x.size());
    std::vector<double> sorted = c.x;
    std::sort(sorted.begin(), sorted.end(),
              [](double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); });
    const int k = (n + 1) / 2;
    const double median = n % 2 ? sorted[k - 1] : (sorted[k - 1] + sorted[k]) * 0.5;
    ASSERT_EQ(bits(median), bits(c.median));
    std::vector<double> dev;
    for (double v : c.x) dev.push_back(std::fabs(v - median));
    std::sort(dev.begin(), dev.end());
    const double mad = dev[static_cast<std::size_t>(k - 1)];
    // The input, reversed, is the same sample.
    const std::vector<double> reversed(c.x.rbegin(), c.x.rend());
    for (int rep = 0; rep < 20; ++rep) {
      std::vector<double> other = unbalanced(static_cast<int>(gen() % 202));
      m01cac(other.data(), static_cast<int>(other.size()), Qel_Ascending, nullptr);
      for (const std::vector<double> *x : {&c.x, &reversed}) {
        for (const MedianMad &r : {by_value(*x), by_reference(*x)}) {
          ASSERT_EQ(r.rec.code, 0);
          ASSERT_EQ(r.rec.errnum, 0);
          ASSERT_EQ(bits(r.y), bits(sorted)) << "call " << rep;
          ASSERT_EQ(bits(r.xme), bits(median)) << "call " << rep;
          ASSERT_EQ(bits(r.xmd), bits(mad)) << "call " << rep;
        }
      }
    }
  }
}

// A NaN has no place in the order: wherever the sort leaves it, the median
// and the MAD are NaN.
TEST(MedianMad, NotANumberInTheSample) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<double> &x : std::vector<std::vector<double>>{
           {nan, 1.0}, {1.0, 4.0, nan, 8.0, 3.0}, {nan, 2.0, 2.0, 2.0}, {5.0, 5.0, 5.0, 5.0, 1.0, nan}}) {
    for (const MedianMad &r : {by_value(x), by_reference(x)}) {
      EXPECT_EQ(r.rec.code, 0);
      EXPECT_EQ(r.rec.errnum, 0);
      EXPECT_TRUE(std::isnan(r.xme));
      EXPECT_TRUE(std::isnan(r.xmd));
      EXPECT_TRUE(std::isnan(r.xsd));
    }
  }
}

TEST(MedianMad, TooFewValues) {
  struct Args {
    int n = 1;
    bool x = true, y = true, xme = true, xmd = true, xsd = true;
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double x[1] = {4.0};
        qel::testing::FilledArray<double, 1> y(-3.0);
        double xme = -1, xmd = -1, xsd = -1;
        QelErrorRecord rec{};
        g07dac(a.n, a.x ? x : nullptr, a.y ? y.data() : nullptr, a.xme ? &xme : nullptr, a.xmd ? &xmd : nullptr,
               a.xsd ? &xsd : nullptr, &rec);
        EXPECT_TRUE(y.kept());
        EXPECT_EQ(xme + xmd + xsd, -3.0);
        return rec;
      },
      {
          // A missing array or output is named before n is checked, in the
          // order of the arguments; an array of no values may be missing.
          {set(&Args::x, false).set(&Args::y, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::y, false).set(&Args::xme, false), {QE_BAD_PARAM, illegal_parameter("y")}},
          {set(&Args::xme, false).set(&Args::xmd, false), {QE_BAD_PARAM, illegal_parameter("xme")}},
          {set(&Args::xmd, false).set(&Args::xsd, false), {QE_BAD_PARAM, illegal_parameter("xmd")}},
          {set(&Args::xsd, false), {QE_BAD_PARAM, illegal_parameter("xsd")}},
          {set(&Args::n, 0).set(&Args::x, false).set(&Args::y, false),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 0."}},
          {set(&Args::n, 0).set(&Args::xme, false), {QE_BAD_PARAM, illegal_parameter("xme")}},
          {{}, {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 1."}},
          {set(&Args::n, 0),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = 0."}},
          {set(&Args::n, -4),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 1: n = -4."}},
      });
}

TEST(MedianMad, ByReferenceTooFewValues) {
  for (int n : {1, 0}) {
    const double x[1] = {4.0};
    double y[1] = {-3.0};
    double xme = -1, xmd = -1, xsd = -1;
    const auto outcome = qel::testing::by_reference_outcome(-1, [&](char *errbuf, int *ifail) {
      qel::G07DAF(&n, x, y, &xme, &xmd, &xsd, errbuf, 200, ifail);
    });
    char line[80];
    std::snprintf(line, sizeof line, " ** On entry, N .le. 1: N = %16d.\n", n);
    qel::testing::WorkerFailed{1, qel::testing::coded_record("G07DAF", 1, 99999, {n}),
                               qel::testing::soft_failure_output(line, "G07DAF", 1)}
        .check(outcome);
    EXPECT_EQ(y[0], -3.0);
    EXPECT_EQ(xme + xmd + xsd, -3.0);
  }
}

// ---------------------------------------------------------------------------
// psi and chi

double psi(double t, int ipsi, double c = 1.5, double h1 = 1.0, double h2 = 1.0, double h3 = 2.0) {
  return qel::qel_robust_psi(t, ipsi, c, h1, h2, h3);
}

TEST(RobustFunctions, PsiAtTheKinks) {
  const double pi = 3.141592653589793;
  const double above_pi = std::nextafter(pi, 4.0);
  struct Case {
    double t;
    int ipsi;
    double want;
  };
  const Case cases[] = {
      // Huber, c = 1.5: t inside, at and beyond the corner, with its sign.
      {1.0, 1, 1.0}, {1.5, 1, 1.5}, {std::nextafter(1.5, 2.0), 1, 1.5}, {-7.0, 1, -1.5}, {-1.5, 1, -1.5},
      {-1.0, -1, -1.0}, {-7.0, -1, -1.5},  // the sign of ipsi is ignored
      {-0.0, 1, 0.0},
      // Hampel h1 = h2 = 1, h3 = 2.
      {0.7, 2, 0.7}, {1.0, 2, 1.0}, {1.5, 2, 0.5}, {-1.5, 2, -0.5}, {2.0, 2, 0.0}, {-2.0, 2, 0.0},
      {1.75, -2, 0.25}, {9.0, 2, 0.0},
      // Andrews: sin t up to pi, 0 beyond.
      {1.0, 3, std::sin(1.0)}, {-pi, 3, std::sin(-pi)}, {pi, 3, std::sin(pi)}, {above_pi, 3, 0.0},
      {-above_pi, -3, 0.0},
      // Tukey: t (1 - t^2)^2 up to 1, 0 beyond.
      {0.5, 4, 0.28125}, {-0.5, 4, -0.28125}, {1.0, 4, 0.0}, {1.0000001, 4, 0.0}, {-2.0, 4, 0.0},
      // Least squares and any other kind: t.
      {-7.25, 0, -7.25}, {3.5, 5, 3.5}, {3.5, -9, 3.5},
  };
  for (const Case &c : cases) EXPECT_EQ(psi(c.t, c.ipsi), c.want) << "t " << c.t << " ipsi " << c.ipsi;
  // The sign follows t, -0.0 counting as positive.
  EXPECT_FALSE(std::signbit(psi(-0.0, 1)));
  EXPECT_FALSE(std::signbit(psi(-0.0, 2)));
  // Hampel with h2 = h3 never divides by zero; h1 = h2 = h3 = 1.5.
  EXPECT_EQ(qel::qel_robust_psi(1.5, 2, 0, 1.5, 1.5, 1.5), 0.0);
  EXPECT_EQ(qel::qel_robust_psi(1.25, 2, 0, 1.5, 1.5, 1.5), 1.25);
}

// Near |t| = 1 Tukey's 1 - t^2 is formed without cancelling: t = 1 - 2^-30
// gives (2^-29 - 2^-60)^2 t to the last bit.
TEST(RobustFunctions, TukeyNearOne) {
  const double t = 1.0 - std::ldexp(1.0, -30);
  const double u = std::ldexp(1.0, -29) - std::ldexp(1.0, -60);  // exact
  EXPECT_EQ(psi(t, 4), t * (u * u));
  EXPECT_EQ(psi(-t, 4), -t * (u * u));
}

TEST(RobustFunctions, ChiAtTheCorner) {
  struct Case {
    double t;
    int ipsi;
    double c;
    double want;
  };
  const Case cases[] = {
      {1.0, 1, 1.5, 0.5},   {1.5, 1, 1.5, 1.125}, {-3.0, 2, 1.5, 1.125}, {3.0, 3, 2.0, 2.0},
      {-2.0, 4, 2.0, 2.0},  {2.5, 4, 2.0, 2.0},   {3.0, 0, 1.5, 4.5},    {-3.0, -1, 1.5, 4.5},  // not folded
      {3.0, 5, 1.5, 4.5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(qel::qel_robust_chi(c.t, c.ipsi, c.c), c.want) << "t " << c.t << " ipsi " << c.ipsi;
}

TEST(RobustFunctions, NotANumberGivesNotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int ipsi = -4; ipsi <= 5; ++ipsi) {
    EXPECT_TRUE(std::isnan(psi(nan, ipsi))) << ipsi;
    EXPECT_TRUE(std::isnan(qel::qel_robust_chi(nan, ipsi, 1.5))) << ipsi;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
