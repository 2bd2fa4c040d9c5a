// g07eac and g07ebc: the Hodges-Lehmann estimates and rank confidence
// intervals against R's wilcox.test (exact), the critical values and
// achieved levels against psignrank, pwilcox and pnorm; the order
// statistics of the Walsh averages and of the differences against all of
// them formed and sorted; the approximate searches against the exact
// limits, on tied data too; counts beyond 32 bits; the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/workspace.h"
#include "nonparam/g07/internal.h"
#include "nonparam/g07/qel_g07.h"
#include "nonparam/g07/tests/rank_interval_reference.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::rank_interval::IntervalCase;
using qel::reference::rank_interval::kNotComputed;
using qel::reference::rank_interval::kOneSampleCases;
using qel::reference::rank_interval::kOneSamples;
using qel::reference::rank_interval::kTwoSampleCases;
using qel::reference::rank_interval::kTwoSamples;

struct Interval {
  double theta = -7, thetal = -7, thetau = -7, estcl = -7, lower = -7, upper = -7;
  QelErrorRecord rec{};
};

Interval one_sample(Qel_RankCIMethod method, const std::vector<double> &x, double clevel) {
  Interval r;
  g07eac(method, static_cast<int>(x.size()), x.data(), clevel, &r.theta, &r.thetal, &r.thetau, &r.estcl, &r.lower,
         &r.upper, &r.rec);
  return r;
}

Interval two_sample(Qel_RankCIMethod method, const std::vector<double> &x, const std::vector<double> &y,
                    double clevel) {
  Interval r;
  g07ebc(method, static_cast<int>(x.size()), x.data(), static_cast<int>(y.size()), y.data(), clevel, &r.theta,
         &r.thetal, &r.thetau, &r.estcl, &r.lower, &r.upper, &r.rec);
  return r;
}

double magnitude(const std::vector<double> &v) {
  double m = 0;
  for (double a : v) m = std::max(m, std::fabs(a));
  return m;
}

// The accuracy of the estimate and limits for data of magnitude `scale`.
// The exact method's are Walsh averages or differences of the data (or the
// mean of two): a few roundings of the largest value.  The searches of the
// approximate method end within their tolerance of the jump of the
// statistic, which is 2.5e-6 of the interval's width (one sample) or 5e-6
// of the standard error of the starting values (two samples); 1e-5 of the
// data's magnitude bounds both (the worst against R is 1.6e-6 of it).
double accuracy(bool exact, double scale) {
  return exact ? 4.0 * scale * std::numeric_limits<double>::epsilon() : 1e-5 * scale;
}

void expect_case(const Interval &r, const IntervalCase &c, double scale, bool exact, const char *name) {
  const double bound = accuracy(exact, scale);
  SCOPED_TRACE(testing::Message() << name << " clevel " << c.clevel << (exact ? " exact" : " approximate"));
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_NEAR(r.theta, c.theta, bound);
  EXPECT_NEAR(r.thetal, c.thetal, bound);
  EXPECT_NEAR(r.thetau, c.thetau, bound);
  EXPECT_EQ(r.lower, c.lower_stat);
  EXPECT_EQ(r.upper, c.upper_stat);
  if (c.estcl != kNotComputed) {
    EXPECT_NEAR(r.estcl, c.estcl, 1e-12);
  }
}

TEST(LocationRankInterval, AgainstR) {
  for (const IntervalCase &c : kOneSampleCases) {
    const auto &s = kOneSamples[c.sample];
    const std::vector<double> x(s.x, s.x + s.n);
    for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
      const bool exact = method == Qel_RCI_Exact;
      expect_case(one_sample(method, x, c.clevel), c, magnitude(x), exact, s.name);
    }
  }
}

TEST(DifferenceRankInterval, AgainstR) {
  for (const IntervalCase &c : kTwoSampleCases) {
    const auto &s = kTwoSamples[c.sample];
    const std::vector<double> x(s.x, s.x + s.n), y(s.y, s.y + s.m);
    for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
      const bool exact = method == Qel_RCI_Exact;
      const Interval r = two_sample(method, x, y, c.clevel);
      expect_case(r, c, magnitude(x) + magnitude(y), exact, s.name);
      EXPECT_EQ(r.lower + r.upper, static_cast<double>(s.n) * s.m);
    }
  }
}

// ---------------------------------------------------------------------------
// Order statistics against all values formed and sorted

// Samples with ties, negative values, a scale of 1e-20 (where the values
// differ by far less than the machine precision in absolute terms) and one
// of 1e20.
const std::vector<std::vector<double>> kSelectionSamples = {
    {2.0, -1.0, 3.5},
    {1.0, 1.0, 1.0, 2.0, 2.0, 5.0, 5.0, 5.0},
    {0.3, -0.7, 1.9, -2.2, 0.3, 4.1, -0.7, 0.0, 2.5, 1.1, -3.3, 0.9, 0.3},
    {3e-20, 1e-20, -2e-20, 7e-20, 1e-20, 5e-20, -4e-20, 2e-20, 6e-20},
    {4e20, -1e20, 2.5e20, 7e20, 4e20, -3e20, 1e20},
    {5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 6.0},
};

std::vector<double> sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RankIntervalSelection, WalshAveragesAgainstAllSorted) {
  for (const auto &sample : kSelectionSamples) {
    const std::vector<double> s = sorted(sample);
    const int n = static_cast<int>(s.size());
    std::vector<double> all;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) all.push_back((s[i] + s[j]) / 2);
    std::sort(all.begin(), all.end());
    const std::int64_t nw = static_cast<std::int64_t>(all.size());
    std::vector<int> iwrk(3 * s.size());
    for (std::int64_t k = 1; k <= nw; ++k) {
      qel::RankCiSeed seed;
      qel::qel_rank_ci_seed_reset(&seed);
      EXPECT_EQ(qel::qel_walsh_order_statistic(s.data(), n, k, k, &seed, iwrk.data()), all[k - 1])
          << "n " << n << " k " << k;
      if (k < nw) {
        const double mean = qel::qel_walsh_order_statistic(s.data(), n, k, k + 1, &seed, iwrk.data());
        EXPECT_NEAR(mean, (all[k - 1] + all[k]) / 2, 2e-16 * magnitude(s)) << "n " << n << " k " << k;
      }
    }
  }
}

TEST(RankIntervalSelection, DifferencesAgainstAllSorted) {
  for (std::size_t a = 0; a < kSelectionSamples.size(); ++a) {
    for (std::size_t b = 0; b < kSelectionSamples.size(); ++b) {
      const std::vector<double> x = sorted(kSelectionSamples[a]);
      const std::vector<double> y = sorted(kSelectionSamples[b]);
      const int n = static_cast<int>(x.size()), m = static_cast<int>(y.size());
      std::vector<double> all;
      for (double xv : x)
        for (double yv : y) all.push_back(yv - xv);
      std::sort(all.begin(), all.end());
      const std::int64_t total = static_cast<std::int64_t>(all.size());
      std::vector<int> iwrk(3 * x.size());
      for (std::int64_t k = 1; k <= total; ++k) {
        qel::RankCiSeed seed;
        qel::qel_rank_ci_seed_reset(&seed);
        EXPECT_EQ(qel::qel_difference_order_statistic(x.data(), n, y.data(), m, k, k, &seed, iwrk.data()),
                  all[k - 1])
            << "samples " << a << ", " << b << " k " << k;
        // The mean of two neighbouring doubles may round to either.
        if (k < total) {
          const double mean = (all[k - 1] + all[k]) / 2;
          EXPECT_NEAR(qel::qel_difference_order_statistic(x.data(), n, y.data(), m, k, k + 1, &seed, iwrk.data()),
                      mean, 2.3e-16 * std::fabs(mean))
              << "samples " << a << ", " << b << " k " << k;
        }
      }
    }
  }
}

// The results of the exact method are those of the data, not of their
// order, and repeat from call to call.
TEST(RankIntervalSelection, ExactResultsIndependentOfOrder) {
  std::vector<double> x = {0.3, -0.7, 1.9, -2.2, 0.3, 4.1, -0.7, 0.0, 2.5, 1.1, -3.3, 0.9, 0.35, 7.25, -1.5};
  std::vector<double> y = {1.5, 2.25, -0.5, 3.0, 1.5, 0.75, 4.5, 2.0, -1.25, 0.5, 2.75};
  const Interval one = one_sample(Qel_RCI_Exact, x, 0.9);
  const Interval two = two_sample(Qel_RCI_Exact, x, y, 0.9);
  std::mt19937 rng(7);
  for (int trial = 0; trial < 6; ++trial) {
    std::shuffle(x.begin(), x.end(), rng);
    std::shuffle(y.begin(), y.end(), rng);
    for (const auto &[a, b] : {std::pair{one, one_sample(Qel_RCI_Exact, x, 0.9)},
                               std::pair{two, two_sample(Qel_RCI_Exact, x, y, 0.9)}}) {
      EXPECT_EQ(a.theta, b.theta);
      EXPECT_EQ(a.thetal, b.thetal);
      EXPECT_EQ(a.thetau, b.thetau);
      EXPECT_EQ(a.estcl, b.estcl);
      EXPECT_EQ(a.lower, b.lower);
      EXPECT_EQ(a.upper, b.upper);
    }
  }
}

// Zeros of both signs compare equal.  The samples are sorted with -0 before
// +0 (as the routines sort them), and the k-th Walsh average or difference
// must be signed as that order has it, bit for bit, whatever the generator
// draws; the routines' exact estimates likewise, whatever the data's order.
bool negative_zero_first(double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); }

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::vector<std::vector<double>> signed_zero_samples() {
  std::vector<std::vector<double>> samples = {
      {-0.0, 0.0, 0.0},
      {0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 1.0, 2.0, 3.0},
      {-2.0, -1.0, -0.0, -0.0, 0.0, 1.0, 2.0},
      {-3.0, -0.0, 0.0, 0.0, 3.0},
      {-0.0, -0.0, -0.0, -0.0, -0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
  };
  std::mt19937 gen(61);
  std::vector<double> mixed;
  for (int i = 0; i < 25; ++i) {
    const int t = static_cast<int>(gen() % 5) - 2;
    mixed.push_back(t != 0 ? t : ((gen() % 2) ? -0.0 : 0.0));
  }
  samples.push_back(mixed);
  for (auto &v : samples) std::sort(v.begin(), v.end(), negative_zero_first);
  return samples;
}

// The k-th value of `all` (sorted with -0 first) for k1 == k2, else the mean
// of the k1-th and k2-th; every value here is a small multiple of 1/4, so
// the mean is exact.
double kth(const std::vector<double> &all, std::int64_t k1, std::int64_t k2) {
  return k1 == k2 ? all[k1 - 1] : (all[k1 - 1] + all[k2 - 1]) / 2;
}

// Draws other than the routines': the fixed seed, and two moved on.
qel::RankCiSeed draw_seed(int draw) {
  qel::RankCiSeed seed;
  qel::qel_rank_ci_seed_reset(&seed);
  seed.iseed[0] += 101 * draw;
  seed.iseed[1] += 7 * draw;
  return seed;
}

TEST(RankIntervalSelection, SignedZerosTakeTheirPlaceInTheOrder) {
  const auto samples = signed_zero_samples();
  for (std::size_t a = 0; a < samples.size(); ++a) {
    const std::vector<double> &s = samples[a];
    const int n = static_cast<int>(s.size());
    std::vector<double> walsh;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) walsh.push_back((s[i] + s[j]) / 2);
    std::sort(walsh.begin(), walsh.end(), negative_zero_first);
    const std::int64_t nw = static_cast<std::int64_t>(walsh.size());
    std::vector<int> iwrk(3 * s.size() + 3 * 25);
    for (std::int64_t k = 1; k <= nw; ++k) {
      for (std::int64_t k2 : {k, k + 1}) {
        if (k2 > nw) continue;
        for (int draw = 0; draw < 3; ++draw) {
          qel::RankCiSeed seed = draw_seed(draw);
          ASSERT_EQ(bits(qel::qel_walsh_order_statistic(s.data(), n, k, k2, &seed, iwrk.data())),
                    bits(kth(walsh, k, k2)))
              << "sample " << a << " k " << k << ", " << k2 << " draw " << draw;
        }
      }
    }
    for (std::size_t b = 0; b < samples.size(); ++b) {
      const std::vector<double> &y = samples[b];
      const int m = static_cast<int>(y.size());
      std::vector<double> diff;
      for (double xv : s)
        for (double yv : y) diff.push_back(yv - xv);
      std::sort(diff.begin(), diff.end(), negative_zero_first);
      const std::int64_t total = static_cast<std::int64_t>(diff.size());
      for (std::int64_t k = 1; k <= total; ++k) {
        for (std::int64_t k2 : {k, k + 1}) {
          if (k2 > total) continue;
          for (int draw = 0; draw < 3; ++draw) {
            qel::RankCiSeed seed = draw_seed(draw);
            ASSERT_EQ(bits(qel::qel_difference_order_statistic(s.data(), n, y.data(), m, k, k2, &seed, iwrk.data())),
                      bits(kth(diff, k, k2)))
                << "samples " << a << ", " << b << " k " << k << ", " << k2 << " draw " << draw;
          }
        }
      }
    }
  }

  // The exact estimates from the data in any order.  The samples whose
  // values are all equal take another path and are left out.
  std::mt19937 rng(67);
  for (std::size_t a = 0; a < samples.size(); ++a) {
    const std::vector<double> &s = samples[a];
    if (s.front() == s.back()) continue;
    const int n = static_cast<int>(s.size());
    std::vector<double> walsh;
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) walsh.push_back((s[i] + s[j]) / 2);
    std::sort(walsh.begin(), walsh.end(), negative_zero_first);
    const std::int64_t half = static_cast<std::int64_t>(walsh.size()) / 2;
    const double theta = walsh.size() % 2 == 0 ? kth(walsh, half, half + 1) : kth(walsh, half + 1, half + 1);
    std::vector<double> x = s;
    for (int trial = 0; trial < 4; ++trial) {
      std::shuffle(x.begin(), x.end(), rng);
      EXPECT_EQ(bits(one_sample(Qel_RCI_Exact, x, 0.9).theta), bits(theta)) << "sample " << a;
    }
    for (std::size_t b = 0; b < samples.size(); ++b) {
      std::vector<double> diff;
      for (double xv : s)
        for (double yv : samples[b]) diff.push_back(yv - xv);
      std::sort(diff.begin(), diff.end(), negative_zero_first);
      const std::int64_t mid = static_cast<std::int64_t>(diff.size()) / 2;
      const double shift = diff.size() % 2 == 0 ? kth(diff, mid, mid + 1) : kth(diff, mid + 1, mid + 1);
      std::vector<double> y = samples[b];
      for (int trial = 0; trial < 2; ++trial) {
        std::shuffle(x.begin(), x.end(), rng);
        std::shuffle(y.begin(), y.end(), rng);
        EXPECT_EQ(bits(two_sample(Qel_RCI_Exact, x, y, 0.9).theta), bits(shift)) << "samples " << a << ", " << b;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The approximate searches on tied data

// Heavy ties make the starting slope of the one-sample search infinite (the
// two order statistics it is formed from are equal, in the second sample)
// and the two-sample starting interval a point; the searches still end, at
// the exact limits.
TEST(RankIntervalSearch, TiedDataEndsAtTheExactLimits) {
  const std::vector<std::vector<double>> samples = {
      {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4},
      {5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 4, 5, 5, 5},
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
  };
  for (const auto &x : samples) {
    for (double clevel : {0.95, 0.8}) {
      const Interval e = one_sample(Qel_RCI_Exact, x, clevel);
      const Interval a = one_sample(Qel_RCI_Approx, x, clevel);
      EXPECT_EQ(a.rec.code, 0) << a.rec.message;
      EXPECT_NEAR(a.thetal, e.thetal, 1e-5);
      EXPECT_NEAR(a.thetau, e.thetau, 1e-5);
      EXPECT_NEAR(a.theta, e.theta, 1e-5);
      EXPECT_EQ(a.lower, e.lower);
      EXPECT_EQ(a.upper, e.upper);
    }
  }
  // Two samples whose middle values coincide, the second with the lower
  // mean: the starting interval of the searches is the single point 0.
  const std::vector<double> x = {1, 2, 2, 2, 2, 2, 3}, y = {0, 2, 2, 2, 2, 2, 2, 2, 2};
  for (double clevel : {0.95, 0.7}) {
    const Interval e = two_sample(Qel_RCI_Exact, x, y, clevel);
    const Interval a = two_sample(Qel_RCI_Approx, x, y, clevel);
    EXPECT_EQ(a.rec.code, 0) << a.rec.message;
    EXPECT_NEAR(a.thetal, e.thetal, 1e-5);
    EXPECT_NEAR(a.thetau, e.thetau, 1e-5);
    EXPECT_NEAR(a.theta, e.theta, 1e-5);
  }
}

// Tied data of scale 1e20 leave the one-sample search its smallest
// tolerance, 10 eps, which no bracket of such values can reach: the search
// ends after its 100 steps, reports that it has not converged (the last of
// the three searches that did not, that of theta) and returns the best
// limits found, which hold the exact ones.
TEST(RankIntervalSearch, UnconvergedSearchReportsItsBestLimits) {
  const std::vector<double> x = {5e20, 5e20, 5e20, 5e20, 5e20, 5e20, 5e20, 5e20, 5e20, 6e20, 4e20, 5e20, 5e20, 5e20};
  const Interval e = one_sample(Qel_RCI_Exact, x, 0.95);
  const Interval a = one_sample(Qel_RCI_Approx, x, 0.95);
  EXPECT_EQ(a.rec.code, QE_CONVERGENCE);
  EXPECT_EQ(a.rec.errnum, 3);
  EXPECT_STREQ(a.rec.message,
               "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of Theta\n"
               "    had not converged in 100 iterations.");
  EXPECT_NEAR(a.thetal, e.thetal, 1e-12 * 5e20);
  EXPECT_NEAR(a.thetau, e.thetau, 1e-12 * 5e20);
  EXPECT_NEAR(a.theta, e.theta, 1e-12 * 5e20);
  EXPECT_EQ(a.estcl, e.estcl);
}

// The search itself: a zero or non-finite step, and a step far too small
// for the bracketing cap, fall back to bisection on the safe bracket.
TEST(RankIntervalSearch, BracketingFallsBackToBisection) {
  // A step function falling through 0 at 3.25.
  auto f = [](double d) { return d < 3.25 ? 1.5 : -0.5; };
  for (double h : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e-9}) {
    const qel::RankLimitSearch r = qel::qel_rank_limit_search(f, 0.0, h, 1e-9, -10.0, 10.0);
    EXPECT_TRUE(r.converged) << "h " << h;
    EXPECT_NEAR(std::min(r.g, r.m), 3.25, 1e-9) << "h " << h;
    EXPECT_NEAR(std::max(r.g, r.m), 3.25, 1e-9) << "h " << h;
  }
  // Too many steps for the iteration: the last bracket is returned, not
  // converged, still holding the root.
  const qel::RankLimitSearch r = qel::qel_rank_limit_search(f, 0.0, 0.0, 1e-300, -1e10, 1e10);
  EXPECT_FALSE(r.converged);
  EXPECT_LE(std::min(r.g, r.m), 3.25);
  EXPECT_GE(std::max(r.g, r.m), 3.25);
}

// ---------------------------------------------------------------------------
// Counts beyond 32 bits

// n (n + 1) / 2 and n m above 2^31: the critical values are formed in 64
// bits (their sum is the number of averages or differences), and an order
// statistic near the middle of 2.5e9 differences is the value with the
// right counts below and at it, counted here by binary search.
TEST(RankIntervalSelection, CountsBeyond32Bits) {
  const int n = 70000;
  const std::int64_t nw = static_cast<std::int64_t>(n) * (n + 1) / 2;
  ASSERT_GT(nw, INT32_MAX);
  const std::int64_t ku = qel::qel_signed_rank_critical(qel::kRankUpper, 0.025, n, nullptr);
  const std::int64_t kl = qel::qel_signed_rank_critical(qel::kRankLower, 0.025, n, nullptr);
  EXPECT_EQ(ku + kl, nw);
  // 1.959964 standard deviations above the mean, within one.
  const double sd = std::sqrt(static_cast<double>(n) * (n + 1.0) * (2.0 * n + 1.0) / 24.0);
  EXPECT_NEAR(static_cast<double>(ku), nw / 2.0 + 1.959963984540054 * sd + 0.5, 1.0);

  const int nx = 50000, my = 50000;
  const std::int64_t total = static_cast<std::int64_t>(nx) * my;
  const std::int64_t kL = qel::qel_rank_sum_critical(qel::kRankLower, 0.05, nx, my);
  const std::int64_t kU = qel::qel_rank_sum_critical(qel::kRankUpper, 0.05, nx, my);
  EXPECT_EQ(kL + kU, total);
  const double sd2 = std::sqrt(static_cast<double>(nx) * my * (nx + my + 1.0) / 12.0);
  EXPECT_NEAR(static_cast<double>(kL), total / 2.0 - 1.6448536269514722 * sd2 - 0.5, 1.0);

  std::vector<double> x(nx), y(my);
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> u(0, 999999);
  for (double &v : x) v = u(rng) / 1024.0;
  for (double &v : y) v = u(rng) / 1024.0 + 3.0;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  std::vector<int> iwrk(3 * static_cast<std::size_t>(nx));
  for (std::int64_t k : {total / 2, kL + 1, kU}) {
    qel::RankCiSeed seed;
    qel::qel_rank_ci_seed_reset(&seed);
    const double v = qel::qel_difference_order_statistic(x.data(), nx, y.data(), my, k, k, &seed, iwrk.data());
    std::int64_t below = 0, at_most = 0;
    for (double xv : x) {
      below += std::lower_bound(y.begin(), y.end(), xv + v) - y.begin();
      at_most += std::upper_bound(y.begin(), y.end(), xv + v) - y.begin();
    }
    EXPECT_LT(below, k) << "k " << k;
    EXPECT_GE(at_most, k) << "k " << k;
  }
  std::vector<double> s(n);
  for (double &v : s) v = u(rng) / 1024.0;
  std::sort(s.begin(), s.end());
  std::vector<int> iwrk1(3 * static_cast<std::size_t>(n));
  for (std::int64_t k : {nw / 2, nw - ku + 1}) {
    qel::RankCiSeed seed;
    qel::qel_rank_ci_seed_reset(&seed);
    const double v = qel::qel_walsh_order_statistic(s.data(), n, k, k, &seed, iwrk1.data());
    // Walsh sums s[i] + s[j], i <= j, below and at 2v: the values are exact
    // multiples of 2^-10, so the sums are exact.
    std::int64_t below = 0, at_most = 0;
    for (int i = 0; i < n; ++i) {
      below += std::max<std::int64_t>(0, std::lower_bound(s.begin() + i, s.end(), 2 * v - s[i]) - (s.begin() + i));
      at_most += std::max<std::int64_t>(0, std::upper_bound(s.begin() + i, s.end(), 2 * v - s[i]) - (s.begin() + i));
    }
    EXPECT_LT(below, k) << "k " << k;
    EXPECT_GE(at_most, k) << "k " << k;
  }
}

// ---------------------------------------------------------------------------
// Edge cases

// The Walsh averages -1.25, 1.125 and 3.5 are exact in binary: the exact
// method returns them as they are.
TEST(LocationRankInterval, TwoValues) {
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    const Interval r = one_sample(method, {3.5, -1.25}, 0.95);
    EXPECT_EQ(r.rec.code, 0) << r.rec.message;
    const double tol = method == Qel_RCI_Exact ? 0.0 : accuracy(false, 3.5);
    EXPECT_NEAR(r.theta, 1.125, tol);
    EXPECT_NEAR(r.thetal, -1.25, tol);
    EXPECT_NEAR(r.thetau, 3.5, tol);
    EXPECT_EQ(r.lower, 3.0);
    EXPECT_EQ(r.upper, 0.0);
    EXPECT_EQ(r.estcl, 0.5);
  }
}

// The Walsh averages of a sample symmetric about 0 in values exact in
// binary are symmetric exactly.
TEST(LocationRankInterval, SymmetricSample) {
  const std::vector<double> x = {-4.5, -2.0, -1.25, -0.5, 0.5, 1.25, 2.0, 4.5, -3.0, 3.0};
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    const Interval r = one_sample(method, x, 0.9);
    EXPECT_EQ(r.rec.code, 0) << r.rec.message;
    const double tol = method == Qel_RCI_Exact ? 0.0 : accuracy(false, magnitude(x));
    EXPECT_NEAR(r.theta, 0.0, tol);
    EXPECT_NEAR(r.thetal, -r.thetau, tol);
    EXPECT_EQ(r.lower + r.upper, 55.0);
  }
}

TEST(LocationRankInterval, IdenticalSample) {
  Interval r = one_sample(Qel_RCI_Exact, {2.5, 2.5, 2.5, 2.5}, 0.95);
  EXPECT_EQ(r.rec.code, QE_SAMPLE_IDEN);
  EXPECT_STREQ(r.rec.message,
               "QE_SAMPLE_IDEN:\n    Not enough information to compute an interval estimate since the\n"
               "    whole sample is identical. The common value is returned in *theta, *thetal\n    and *thetau.");
  EXPECT_EQ(r.theta, 2.5);
  EXPECT_EQ(r.thetal, 2.5);
  EXPECT_EQ(r.thetau, 2.5);
  EXPECT_EQ(r.lower, 10.0);
  EXPECT_EQ(r.upper, 0.0);
  EXPECT_EQ(r.estcl, -7.0);
}

// A NaN in the data gives NaN estimates, not a search that runs on.
TEST(RankIntervals, NanInDataGivesNan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    const Interval a = one_sample(method, {1.0, nan, 3.0, 4.0}, 0.9);
    EXPECT_TRUE(std::isnan(a.theta) && std::isnan(a.thetal) && std::isnan(a.thetau) && std::isnan(a.estcl));
    const Interval b = two_sample(method, {1.0, 2.0, 3.0}, {nan, 2.0, 5.0}, 0.9);
    EXPECT_TRUE(std::isnan(b.theta) && std::isnan(b.thetal) && std::isnan(b.thetau) && std::isnan(b.estcl));
  }
}

TEST(DifferenceRankInterval, SmallSamples) {
  struct Case {
    std::vector<double> x, y;
    double theta, thetal, thetau, estcl, upper;
  };
  const Case cases[] = {
      {{1.5}, {4.0}, 2.5, 2.5, 2.5, 0.0, 1.0},
      {{1.5}, {4.0, -1.0}, 0.0, -2.5, 2.5, 1.0 / 3.0, 2.0},
      {{1.5, -1.0}, {4.0}, 3.75, 2.5, 5.0, 1.0 / 3.0, 2.0},
  };
  for (const Case &c : cases) {
    for (double clevel : {0.95, 0.5}) {
      const Interval r = two_sample(Qel_RCI_Approx, c.x, c.y, clevel);
      EXPECT_EQ(r.rec.code, 0) << r.rec.message;
      EXPECT_EQ(r.theta, c.theta);
      EXPECT_EQ(r.thetal, c.thetal);
      EXPECT_EQ(r.thetau, c.thetau);
      EXPECT_EQ(r.estcl, c.estcl);
      EXPECT_EQ(r.lower, 0.0);
      EXPECT_EQ(r.upper, c.upper);
    }
  }
}

TEST(DifferenceRankInterval, ConstantSamples) {
  const Interval r = two_sample(Qel_RCI_Exact, {1.0, 1.0, 1.0}, {3.5, 3.5}, 0.9);
  EXPECT_EQ(r.rec.code, QE_SAMPLE_IDEN);
  EXPECT_EQ(r.theta, 2.5);
  EXPECT_EQ(r.thetal, 2.5);
  EXPECT_EQ(r.thetau, 2.5);
  EXPECT_EQ(r.estcl, 0.0);
  EXPECT_EQ(r.lower, 0.0);
  EXPECT_EQ(r.upper, 6.0);
}

// Adding a constant to y shifts the estimate and the limits by it and
// leaves the level and the critical values as they are.  The exact results
// differ from the shifted ones by a few roundings of the larger magnitude;
// the searches' results each lie within their tolerance, their difference
// within twice it.
TEST(DifferenceRankInterval, ShiftOfTheSecondSample) {
  const auto &s = kTwoSamples[2];
  const std::vector<double> x(s.x, s.x + s.n), y(s.y, s.y + s.m);
  std::vector<double> y2 = y;
  for (double &v : y2) v += 4.0;
  const double scale = magnitude(x) + magnitude(y2);
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    const Interval a = two_sample(method, x, y, 0.9);
    const Interval b = two_sample(method, x, y2, 0.9);
    const double tol = method == Qel_RCI_Exact ? accuracy(true, scale) : 2.0 * accuracy(false, scale);
    EXPECT_NEAR(b.theta - a.theta, 4.0, tol);
    EXPECT_NEAR(b.thetal - a.thetal, 4.0, tol);
    EXPECT_NEAR(b.thetau - a.thetau, 4.0, tol);
    EXPECT_EQ(a.estcl, b.estcl);
    EXPECT_EQ(a.lower, b.lower);
    EXPECT_EQ(a.upper, b.upper);
  }
}

// The trimmed location and scale: nothing trimmed below ten values (the
// scale then has no end terms, and nothing before the array is read: the
// sample is a heap block of exactly n values), one value from each end at
// ten.
TEST(RankIntervalStart, TrimmedLocationScale) {
  struct Case {
    std::vector<double> s;
    double location, scale2;
  };
  const Case cases[] = {
      {{1.0, 2.0, 4.0}, 7.0 / 3.0, 42.0 / 81.0},
      {{-1.0, 3.0}, 1.0, 8.0 / 4.0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5, 0.825},
  };
  for (const Case &c : cases) {
    const std::unique_ptr<double[]> block(new double[c.s.size()]);
    std::copy(c.s.begin(), c.s.end(), block.get());
    double location = 0, scale2 = 0;
    qel::qel_trimmed_location_scale(block.get(), static_cast<int>(c.s.size()), &location, &scale2);
    EXPECT_NEAR(location, c.location, 1e-15);
    EXPECT_NEAR(scale2, c.scale2, 1e-15);
  }
}

// ---------------------------------------------------------------------------
// Checks

TEST(LocationRankInterval, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static const double kX[] = {1.0, 2.0, 4.0};
  struct Args {
    Qel_RankCIMethod method = Qel_RCI_Exact;
    int n = 3;
    const double *x = kX;
    double clevel = 0.9;
    int missing = -1;  // the output passed as null, counted from theta
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        qel::testing::FilledArray<double, 6> out(-4.0);
        double *o[6];
        for (int i = 0; i < 6; ++i) o[i] = i == a.missing ? nullptr : &out[i];
        QelErrorRecord rec{};
        g07eac(a.method, a.n, a.x, a.clevel, o[0], o[1], o[2], o[3], o[4], o[5], &rec);
        EXPECT_TRUE(out.kept());
        return rec;
      },
      {
          {set(&Args::x, nullptr).set(&Args::n, 0), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::missing, 0), {QE_BAD_PARAM, illegal_parameter("theta")}},
          {set(&Args::missing, 5), {QE_BAD_PARAM, illegal_parameter("wupper")}},
          {set(&Args::method, Qel_CE_EM).set(&Args::n, 1), {QE_BAD_PARAM, illegal_parameter("method")}},
          {set(&Args::n, 1), {QE_INT, "QE_INT:\n  On entry, n = 1.\n  Constraint: n >= 2."}},
          {set(&Args::clevel, 1.0),
           {QE_REAL, "QE_REAL:\n    On entry clevel is out of range: clevel = 1.00000E+00.", 1}},
          {set(&Args::clevel, 0.0), {QE_REAL, qel::testing::contains("clevel = 0.00000E+00."), 1}},
          {set(&Args::clevel, nan), {QE_REAL, qel::testing::contains("clevel = "), 1}},
      });
}

TEST(DifferenceRankInterval, Failures) {
  static const double kX[] = {1.0, 2.0, 4.0};
  struct Args {
    Qel_RankCIMethod method = Qel_RCI_Approx;
    int n = 3, m = 3;
    const double *x = kX, *y = kX;
    double clevel = 0.9;
    int missing = -1;
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        qel::testing::FilledArray<double, 6> out(-4.0);
        double *o[6];
        for (int i = 0; i < 6; ++i) o[i] = i == a.missing ? nullptr : &out[i];
        QelErrorRecord rec{};
        g07ebc(a.method, a.n, a.x, a.m, a.y, a.clevel, o[0], o[1], o[2], o[3], o[4], o[5], &rec);
        return rec;
      },
      {
          {set(&Args::y, nullptr), {QE_BAD_PARAM, illegal_parameter("y")}},
          {set(&Args::missing, 4), {QE_BAD_PARAM, illegal_parameter("ulower")}},
          {set(&Args::method, 0), {QE_BAD_PARAM, illegal_parameter("method")}},
          {set(&Args::n, 0).set(&Args::m, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."}},
          {set(&Args::m, -2), {QE_INT, "QE_INT:\n  On entry, m = -2.\n  Constraint: m >= 1."}},
          {set(&Args::clevel, 1.5),
           {QE_REAL, "QE_REAL:\n    On entry, clevel is out of range: clevel = 1.50000E+00.", 1}},
      });
}

// The level achieved comes from rank-sum tests of the samples shifted just
// beyond each limit.  Sorted finite samples rank without workspace; an
// infinite limit met by an infinite value makes a NaN, and the ranking
// then needs its workspace.  Without it the level is unknown: reported as
// QE_ALLOC_FAIL, not returned as a number.
TEST(RankIntervalSelection, LevelWithoutMemoryIsReported) {
  struct SeamOff {
    ~SeamOff() { qel::qel_fail_allocation(0); }
  } off;
  const double inf = std::numeric_limits<double>::infinity();
  // More values than the ranking compares pairwise.
  std::vector<double> x(40), y(40);
  for (int i = 0; i < 40; ++i) {
    x[i] = i + 1.0;
    y[i] = i + 0.5;
  }
  // Half of y at -inf puts the lower limit there.
  x[39] = inf;
  for (int i = 0; i < 20; ++i) y[i] = -inf;
  const int n = static_cast<int>(x.size()), m = static_cast<int>(y.size());
  // (The exact method: the approximate one's root search does not reach
  // an infinite limit.)
  for (Qel_RankCIMethod method : {Qel_RCI_Exact}) {
    SCOPED_TRACE(method);
    double theta = 0.0, thetal = 0.0, thetau = 0.0, estcl = 0.0, ulower = 0.0, uupper = 0.0;
    QelErrorRecord fail{};
    fail.print = 0;
    qel::qel_fail_allocation(INT_MAX);
    g07ebc(method, n, x.data(), m, y.data(), 0.95, &theta, &thetal, &thetau, &estcl, &ulower, &uupper, &fail);
    ASSERT_EQ(thetal, -inf) << "the data no longer reach the ranking's workspace";
    const int made = qel::qel_allocations_made();
    ASSERT_GT(made, 2) << "the level's ranking allocated nothing";
    // The routine's own two blocks come first; every later allocation is
    // the ranking's.
    for (int k = 3; k <= made; ++k) {
      qel::qel_fail_allocation(k);
      g07ebc(method, n, x.data(), m, y.data(), 0.95, &theta, &thetal, &thetau, &estcl, &ulower, &uupper, &fail);
      EXPECT_EQ(fail.code, QE_ALLOC_FAIL) << "allocation " << k << " of " << made;
      EXPECT_TRUE(std::isnan(estcl)) << "allocation " << k;
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
