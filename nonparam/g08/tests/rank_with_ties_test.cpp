// Ranks with ties against the comparison of every pair of values, bit for
// bit: the ranks and the tie sums of every kind, in both rankings and both
// flavours, on random data, heavy ties, equal values, signed zeros,
// infinities and NaN, values in one, two or three runs, and tie sums large
// enough to round.  Then the allocation failure of the rank tests, and the
// rankings that need no workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "foundation/workspace.h"
#include "nonparam/g07/qel_g07.h"
#include "nonparam/g08/internal.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// The oracle: every value compared with every other one, each tie group
// ranked, and its term added, when its first member is met.

using Term = double (*)(double t, int kind);

double several_sample_term(double t, int kind) {
  if (kind == 1) return (t * t * t - t) / 12.0;
  if (kind >= 2) return t * (t - 1.0) / 2.0;
  return 0.0;
}

double rank_test_term(double t, int kind) {
  switch (kind) {
    case 1:
      return (t * t * t - t) / 12.0;
    case 2:
      return t * (t - 1.0) / 2.0;
    case 3:
      return t * (t - 1.0) * (2.0 * t + 5.0);
    case 4:
      return t * (t - 1.0) * (t - 2.0);
    default:
      return 0.0;
  }
}

void scan_ranks(const std::vector<double> &x, std::vector<double> &rank, int kind, double *tie_sum, Term term) {
  const std::size_t n = x.size();
  rank.assign(n, 0.0);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (rank[i] > 0.0) continue;
    const double v = x[i];
    if (std::isnan(v)) {
      rank[i] = kNaN;
      continue;
    }
    double below = 0.0;
    double tied = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      if (x[j] < v) {
        below += 1.0;
      } else if (x[j] == v) {
        tied += 1.0;
        rank[j] = -1.0;
      }
    }
    if (tied == 1.0) {
      rank[i] = below + 1.0;
      continue;
    }
    const double mean_rank = below + (tied + 1.0) / 2.0;
    for (std::size_t j = i; j < n; ++j)
      if (rank[j] == -1.0) rank[j] = mean_rank;
    sum += term(tied, kind);
  }
  *tie_sum = sum;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The four entries (two rankings, two flavours) against the oracle, for
// the tie kinds that give different terms.
void expect_as_scan(const std::vector<double> &x, const std::string &what,
                    const std::vector<int> &kinds = {-1, 0, 1, 2, 3, 4, 5}) {
  const int n = static_cast<int>(x.size());
  for (bool rank_test : {false, true}) {
    for (int kind : kinds) {
      std::vector<double> want;
      double want_sum = 0.0;
      scan_ranks(x, want, kind, &want_sum, rank_test ? rank_test_term : several_sample_term);
      for (bool by_reference : {false, true}) {
        std::vector<double> got(x.size(), -7.0);
        double sum = -7.0;
        bool ranked = false;
        if (rank_test)
          ranked = by_reference ? qel::qel_rank_with_ties_int_f(x.data(), got.data(), &n, &kind, &sum)
                                : qel::qel_rank_with_ties_int(x.data(), got.data(), n, kind, &sum);
        else
          ranked = by_reference ? qel::qel_rank_with_ties_f(x.data(), got.data(), &n, &kind, &sum)
                                : qel::qel_rank_with_ties(x.data(), got.data(), n, kind, &sum);
        const std::string label = what + (rank_test ? ", rank-test kinds" : ", several-sample kinds") + ", kind " +
                                  std::to_string(kind) + (by_reference ? ", by reference" : ", by value");
        ASSERT_TRUE(ranked) << label;
        ASSERT_TRUE(same_bits(sum, want_sum)) << label << ": tie sum " << sum << ", the scan " << want_sum;
        for (std::size_t i = 0; i < x.size(); ++i)
          ASSERT_TRUE(same_bits(got[i], want[i])) << label << ": rank " << i << " of x = " << x[i] << " is "
                                                  << got[i] << ", the scan gives " << want[i];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Samples

std::vector<double> uniform(int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double &v : x) v = u(gen);
  return x;
}

// n values drawn from `levels` distinct ones: many exact ties.
std::vector<double> levels(int n, int count, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> pick(0, count - 1);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double &v : x) v = 0.25 * pick(gen) - 3.0;
  return x;
}

// Ties among zeros of both signs, infinities of both signs, NaN and a few
// other values, in random order.
std::vector<double> specials(int n, unsigned seed) {
  const double pool[] = {0.0, -0.0, kInf, -kInf, kNaN, 1.5, -1.5, 1.5, 1e308, -1e-308, 4.9e-324, -4.9e-324};
  std::mt19937_64 gen(seed);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) - 1);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double &v : x) v = pool[pick(gen)];
  return x;
}

// |s - d| for a sorted sample s: values that fall and then rise, with ties
// within each run and across them (s symmetric about d in part).
std::vector<double> valley(int n, unsigned seed, double d) {
  std::vector<double> s = levels(n, std::max(3, n / 4), seed);
  std::sort(s.begin(), s.end());
  for (double &v : s) v = std::fabs(v - d);
  return s;
}

std::vector<double> with_nan(std::vector<double> x, unsigned seed) {
  std::mt19937_64 gen(seed);
  for (std::size_t i = 0; i < x.size(); i += 1 + gen() % 7) x[i] = kNaN;
  return x;
}

TEST(RankWithTies, AsTheScanOfEveryPairBitForBit) {
  struct Case {
    const char *what;
    std::function<std::vector<double>(int)> make;
  };
  const Case cases[] = {
      {"uniform", [](int n) { return uniform(n, 11u + static_cast<unsigned>(n)); }},
      {"5 levels", [](int n) { return levels(n, 5, 3u * static_cast<unsigned>(n)); }},
      {"n/3 levels", [](int n) { return levels(n, std::max(1, n / 3), 7u + static_cast<unsigned>(n)); }},
      {"all equal", [](int n) { return std::vector<double>(static_cast<std::size_t>(n), 2.5); }},
      {"signed zeros, infinities, NaN", [](int n) { return specials(n, 5u + static_cast<unsigned>(n)); }},
      {"levels with NaN", [](int n) { return with_nan(levels(n, 9, 13u), static_cast<unsigned>(n)); }},
      {"all NaN", [](int n) { return std::vector<double>(static_cast<std::size_t>(n), kNaN); }},
      {"ascending with ties",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 5), 17u);
         std::sort(x.begin(), x.end());
         return x;
       }},
      {"descending with ties",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 5), 19u);
         std::sort(x.rbegin(), x.rend());
         return x;
       }},
      {"falling then rising", [](int n) { return valley(n, 23u, 0.0); }},
      {"falling then rising, off centre", [](int n) { return valley(n, 29u, -1.125); }},
      {"falling then rising, distinct",
       [](int n) {
         std::vector<double> s = uniform(n, 31u);
         std::sort(s.begin(), s.end());
         for (double &v : s) v = std::fabs(v - 0.1);
         return s;
       }},
      {"two rising runs, ties across them",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 6), 71u);
         std::sort(x.begin(), x.begin() + n / 3);
         std::sort(x.begin() + n / 3, x.end());
         return x;
       }},
      {"rising then falling",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 6), 73u);
         std::sort(x.begin(), x.begin() + n / 2);
         std::sort(x.begin() + n / 2, x.end(), [](double u, double v) { return u > v; });
         return x;
       }},
      {"two falling runs",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 6), 79u);
         std::sort(x.begin(), x.begin() + 2 * n / 3, [](double u, double v) { return u > v; });
         std::sort(x.begin() + 2 * n / 3, x.end(), [](double u, double v) { return u > v; });
         return x;
       }},
      {"three rising runs",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 6), 83u);
         std::sort(x.begin(), x.begin() + n / 3);
         std::sort(x.begin() + n / 3, x.begin() + 2 * n / 3);
         std::sort(x.begin() + 2 * n / 3, x.end());
         return x;
       }},
      {"rising with a NaN last",
       [](int n) {
         std::vector<double> x = levels(n, std::max(2, n / 6), 89u);
         std::sort(x.begin(), x.end());
         x.back() = kNaN;
         return x;
       }},
      {"falling then rising with a NaN",
       [](int n) {
         std::vector<double> x = valley(n, 37u, 0.0);
         x[x.size() / 2] = kNaN;
         return x;
       }},
      {"falling then rising, signed zeros at the bottom",
       [](int n) {
         std::vector<double> x = valley(n, 41u, 0.5);
         for (std::size_t i = 0; i < x.size(); ++i)
           if (x[i] == 0.0) x[i] = i % 2 == 0 ? -0.0 : 0.0;
         return x;
       }},
  };
  for (const Case &c : cases)
    for (int n : {1, 2, 3, 31, 32, 33, 34, 100, 777, 3000})
      expect_as_scan(c.make(n), std::string(c.what) + ", n " + std::to_string(n));
}

// Six large tie groups whose terms of kind 3 (about 1.2e16 each) add up
// beyond 2^56, so that the sum rounds and depends on the order of the
// additions.  The sizes are chosen so that the order of first occurrence
// gives another sum than the other orders a ranking could add in, in each
// case below.
double kind3_sum(const std::vector<int> &order, const int *sizes) {
  double sum = 0.0;
  for (int g : order) sum += rank_test_term(sizes[g], 3);
  return sum;
}

TEST(RankWithTies, TieSumsThatRoundAddInTheOrderOfFirstOccurrence) {
  const int sizes[] = {203823, 185119, 156168, 173965, 188193, 153801};
  const double values[] = {3.0, -1.0, 7.5, 0.0, -4.0, 2.0};
  const std::vector<int> by_value = {4, 1, 3, 5, 0, 2};
  // Unordered: one member of each group first, in the order `first`, then
  // the others group by group.
  const std::vector<int> first = {2, 0, 5, 1, 4, 3};
  ASSERT_NE(kind3_sum(first, sizes), kind3_sum(by_value, sizes)) << "the data cannot tell the orders apart";
  std::vector<double> x;
  for (int g : first) x.push_back(values[g]);
  for (int g : by_value) x.insert(x.end(), static_cast<std::size_t>(sizes[g] - 1), values[g]);
  expect_as_scan(x, "six large groups", {3});
  // Sorted and taken about 0.6: the distances fall over the first three
  // groups and rise over the others; the groups first occur in the order
  // of the sorted values, not in that of the distances.
  const std::vector<int> by_distance = {3, 5, 1, 0, 4, 2};
  ASSERT_NE(kind3_sum(by_value, sizes), kind3_sum(by_distance, sizes)) << "the data cannot tell the orders apart";
  // Nor the falling run's groups taken by distance.
  const std::vector<int> falling_by_distance = {3, 1, 4, 5, 0, 2};
  ASSERT_NE(kind3_sum(by_value, sizes), kind3_sum(falling_by_distance, sizes))
      << "the data cannot tell the orders apart";
  std::vector<double> s = x;
  std::sort(s.begin(), s.end());
  for (double &v : s) v = std::fabs(v - 0.6);
  expect_as_scan(s, "six large groups, falling then rising", {3});
  // Two sorted samples one after the other, the first of the groups 5, 0
  // and 2, the second of the others: the groups of the first sample come
  // first.
  const std::vector<int> two_samples = {5, 0, 2, 4, 1, 3};
  ASSERT_NE(kind3_sum(two_samples, sizes), kind3_sum(by_value, sizes)) << "the data cannot tell the orders apart";
  std::vector<double> pooled;
  for (int g : two_samples) pooled.insert(pooled.end(), static_cast<std::size_t>(sizes[g]), values[g]);
  expect_as_scan(pooled, "six large groups, two sorted samples", {3});
}

// ---------------------------------------------------------------------------
// Allocation failure of the rank tests: the ranking of more than a few
// values that are not already in order takes a workspace, and every
// allocation that fails is reported as QE_ALLOC_FAIL, with nothing leaked.

struct SeamOff {
  ~SeamOff() { qel::qel_fail_allocation(0); }
};

struct Routine {
  const char *name;
  std::function<int()> call;
};

std::vector<Routine> rank_routines() {
  static const std::vector<double> x = uniform(120, 47u);
  static const std::vector<double> y = uniform(50, 53u);
  return {
      {"g08acc",
       [] {
         int i1 = 0, i2 = 0;
         double p = 0.0;
         QelErrorRecord fail{};
         fail.print = 0;
         g08acc(60, x.data(), 50, y.data(), &i1, &i2, &p, &fail);
         return fail.code;
       }},
      {"g08aec",
       [] {
         // 40 treatments (rows of x) in 3 blocks.
         double fr = 0.0, p = 0.0;
         QelErrorRecord fail{};
         fail.print = 0;
         g08aec(40, 3, x.data(), 3, &fr, &p, &fail);
         return fail.code;
       }},
      {"g08afc",
       [] {
         const int l[3] = {20, 25, 15};
         double h = 0.0, p = 0.0;
         QelErrorRecord fail{};
         fail.print = 0;
         g08afc(3, l, x.data(), 60, &h, &p, &fail);
         return fail.code;
       }},
      {"g08agc",
       [] {
         double w = 0.0, z = 0.0, p = 0.0;
         int n1 = 0;
         QelErrorRecord fail{};
         fail.print = 0;
         g08agc(60, x.data(), 0.1, Qel_TwoTail, Qel_IncSignZerosN, &w, &z, &p, &n1, &fail);
         return fail.code;
       }},
      {"g08amc",
       [] {
         double u = 0.0, z = 0.0, p = 0.0;
         QelErrorRecord fail{};
         fail.print = 0;
         g08amc(60, x.data(), 50, y.data(), Qel_LowerTail, Qel_CompProbExact, &u, &z, &p, &fail);
         return fail.code;
       }},
  };
}

TEST(RankWithTies, RankTestsReportTheRankingsAllocationFailure) {
  SeamOff off;
  for (const Routine &r : rank_routines()) {
    SCOPED_TRACE(r.name);
    qel::qel_fail_allocation(INT_MAX);
    ASSERT_EQ(r.call(), QE_NOERROR);
    const int made = qel::qel_allocations_made();
    for (int k = 1; k <= made; ++k) {
      qel::qel_fail_allocation(k);
      EXPECT_EQ(r.call(), QE_ALLOC_FAIL) << "allocation " << k << " of " << made << " failed";
    }
    qel::qel_fail_allocation(0);
    EXPECT_EQ(r.call(), QE_NOERROR);
  }
}

// The signed-rank statistic of a sorted sample about any point ranks
// values that fall and then rise: the ranking takes no workspace, so the
// rank interval's searches, which rank at every step, allocate nothing.
TEST(RankWithTies, SortedDistancesNeedNoWorkspace) {
  SeamOff off;
  std::vector<double> s = levels(500, 40, 59u);
  std::sort(s.begin(), s.end());
  std::vector<double> dev(s.size()), rank(s.size());
  for (double d : {-10.0, -0.3, 0.0, 0.25, 1.0, 10.0}) {
    for (std::size_t i = 0; i < s.size(); ++i) dev[i] = std::fabs(s[i] - d);
    qel::qel_fail_allocation(INT_MAX);
    double tie_sum = 0.0;
    EXPECT_TRUE(qel::qel_rank_with_ties_int(dev.data(), rank.data(), 500, 1, &tie_sum));
    EXPECT_EQ(qel::qel_allocations_made(), 0) << d;
  }
  // g07eac ranks at every step of its searches and for the level of each
  // limit (through G08AGF, whose failure it does not look at); none of
  // those rankings allocates, so its only allocations are its own two
  // blocks, and all of them fail cleanly.
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    std::vector<double> x = levels(500, 40, 67u);
    double theta = 0.0, thetal = 0.0, thetau = 0.0, estcl = 0.0, wlower = 0.0, wupper = 0.0;
    QelErrorRecord fail{};
    fail.print = 0;
    qel::qel_fail_allocation(INT_MAX);
    g07eac(method, 500, x.data(), 0.95, &theta, &thetal, &thetau, &estcl, &wlower, &wupper, &fail);
    EXPECT_EQ(fail.code, QE_NOERROR);
    EXPECT_EQ(qel::qel_allocations_made(), 2) << method;
  }
  // Unsorted, the same values take the workspace, and fail without it.
  std::vector<double> x = uniform(500, 61u);
  qel::qel_fail_allocation(1);
  double tie_sum = 0.0;
  EXPECT_FALSE(qel::qel_rank_with_ties(x.data(), rank.data(), 500, 1, &tie_sum));
}

}  // namespace QEL_UNITY_ID
}  // namespace
