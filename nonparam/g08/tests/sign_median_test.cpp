// Ranks with ties and their tie sums; the sign test and the median test
// against R (pbinom, fisher.test, the chi-square tail), their worked
// examples, failures and records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/tests/rank_tests_reference.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::cases_of;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::rank_tests::kMedianPairs;
using qel::reference::rank_tests::kRegions;
using qel::reference::rank_tests::kSamples;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> sample(int index) {
  const auto &s = kSamples[index];
  return {s.x, s.x + s.n};
}

// ---------------------------------------------------------------------------
// Ranks

struct Ranked {
  std::vector<double> rank;
  double tie_sum = -1.0;
};

Ranked ranked(const std::vector<double> &x, int kind, bool rank_test_kinds, bool by_reference) {
  Ranked r;
  r.rank.assign(x.size(), -9.0);
  const int n = static_cast<int>(x.size());
  bool done = false;
  if (rank_test_kinds) {
    if (by_reference)
      done = qel::qel_rank_with_ties_int_f(x.data(), r.rank.data(), &n, &kind, &r.tie_sum);
    else
      done = qel::qel_rank_with_ties_int(x.data(), r.rank.data(), n, kind, &r.tie_sum);
  } else if (by_reference) {
    done = qel::qel_rank_with_ties_f(x.data(), r.rank.data(), &n, &kind, &r.tie_sum);
  } else {
    done = qel::qel_rank_with_ties(x.data(), r.rank.data(), n, kind, &r.tie_sum);
  }
  EXPECT_TRUE(done);
  return r;
}

// The ranks of both rankings and both flavours, with the tie sum of each
// kind: (3, 1, 3, 2) has one pair; (5, 1, 5, 2, 5, 2) a triple and a pair.
TEST(RankWithTies, RanksAndTieSums) {
  struct Case {
    std::vector<double> x;
    std::vector<double> rank;
    int kind;
    double several;  // the tie sum of qel_rank_with_ties
    double rank_test;  // that of qel_rank_with_ties_int
  };
  const std::vector<double> pair = {3, 1, 3, 2};
  const std::vector<double> pair_ranks = {3.5, 1, 3.5, 2};
  const std::vector<double> groups = {5, 1, 5, 2, 5, 2};
  const std::vector<double> group_ranks = {5, 1, 5, 2.5, 5, 2.5};
  const Case cases[] = {
      {pair, pair_ranks, 1, 0.5, 0.5},
      {pair, pair_ranks, 2, 1.0, 1.0},
      {pair, pair_ranks, 3, 1.0, 18.0},  // 2 * 1 * (2 * 2 + 5)
      {pair, pair_ranks, 4, 1.0, 0.0},
      {pair, pair_ranks, 7, 1.0, 0.0},
      {pair, pair_ranks, 0, 0.0, 0.0},
      {pair, pair_ranks, -1, 0.0, 0.0},
      {groups, group_ranks, 1, 2.5, 2.5},  // (27 - 3) / 12 + (8 - 2) / 12
      {groups, group_ranks, 2, 4.0, 4.0},
      {groups, group_ranks, 3, 4.0, 84.0},  // 3 * 2 * 11 + 2 * 1 * 9
      {groups, group_ranks, 4, 4.0, 6.0},
      {{2.0}, {1.0}, 1, 0.0, 0.0},
      {{-1.0, -1.0, -1.0}, {2, 2, 2}, 1, 2.0, 2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.x) + " kind " + std::to_string(c.kind));
    for (bool by_reference : {false, true}) {
      const Ranked several = ranked(c.x, c.kind, false, by_reference);
      EXPECT_EQ(several.rank, c.rank);
      EXPECT_EQ(several.tie_sum, c.several);
      const Ranked rank_test = ranked(c.x, c.kind, true, by_reference);
      EXPECT_EQ(rank_test.rank, c.rank);
      EXPECT_EQ(rank_test.tie_sum, c.rank_test);
    }
  }
}

// Every rank is the number of smaller values plus the mean position among
// the equal ones, on data with many ties.
TEST(RankWithTies, MatchesTheDefinition) {
  std::vector<double> x;
  for (int i = 0; i < 200; ++i) x.push_back(static_cast<double>((i * 37 + 11) % 23) * 0.5);
  const Ranked r = ranked(x, 1, false, false);
  double tie_sum = 0.0;
  std::vector<bool> counted(23 * 2, false);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double below = 0, equal = 0;
    for (double v : x) {
      below += v < x[i];
      equal += v == x[i];
    }
    ASSERT_EQ(r.rank[i], below + (equal + 1) / 2) << i;
    const auto group = static_cast<std::size_t>(x[i] * 2);
    if (!counted[group]) {
      counted[group] = true;
      tie_sum += (equal * equal * equal - equal) / 12;
    }
  }
  EXPECT_EQ(r.tie_sum, tie_sum);
}

// A NaN is neither below nor equal to anything: its rank is NaN and the
// others are ranked among themselves.
TEST(RankWithTies, NotANumber) {
  const Ranked r = ranked({2.0, kNaN, 1.0, 2.0}, 1, true, false);
  EXPECT_EQ(r.rank[0], 2.5);
  EXPECT_TRUE(std::isnan(r.rank[1]));
  EXPECT_EQ(r.rank[2], 1.0);
  EXPECT_EQ(r.rank[3], 2.5);
  EXPECT_EQ(r.tie_sum, 0.5);
}

// ---------------------------------------------------------------------------
// Sign test

struct SignResult {
  int is = -1, non_tied = -1;
  double p = -1.0;
  QelErrorRecord rec{};
};

SignResult sign_test(const std::vector<double> &x, const std::vector<double> &y) {
  SignResult r;
  g08aac(static_cast<int>(x.size()), x.data(), y.data(), &r.is, &r.p, &r.non_tied, &r.rec);
  return r;
}

// s untied pairs, r of them with x < y, and s / 3 tied pairs among them.
SignResult sign_test_counts(int s, int r) {
  std::vector<double> x, y;
  for (int i = 0; i < s; ++i) {
    x.push_back(0.5 * (i % 5));
    y.push_back(i < r ? x.back() + 1.0 : x.back() - 2.0);
    if (i % 3 == 0) {
      x.push_back(1.0 + i % 4);
      y.push_back(x.back());
    }
  }
  return sign_test(x, y);
}

// The tail probability is one beta lower tail, computed to the accuracy
// 5e-05 that the test asks of it (a few untied pairs end its series
// exactly); for counts beyond 100000 the cube-root approximation of that
// tail, measured against the same formula in mpmath (the approximation
// itself is within 2e-4 of pbinom there, which the generator checks; a tail
// that underflows is 0).
TEST(SignTest, AgainstR) {
  sweep(kRegions, "sign_p", "g08aac p", {{"beta_few", 32}, {"beta", 5e-5 / DBL_EPSILON}, {"normal", 64}},
        [](const ReferenceCase &c) {
          const SignResult r = sign_test_counts(static_cast<int>(c.arg[0]), static_cast<int>(c.arg[1]));
          EXPECT_EQ(r.rec.code, 0);
          EXPECT_EQ(r.is, static_cast<int>(c.arg[1]));
          EXPECT_EQ(r.non_tied, static_cast<int>(c.arg[0]));
          return r.p;
        });
}

// The worked examples: 3 of 6 untied pairs below gives 1/2 exactly; 1 of 10
// gives P(B <= 1) = 11/1024 and 9 of 10 P(B <= 8) = 1013/1024; tied pairs
// count for neither.
TEST(SignTest, WorkedExamples) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<double> y = x;
  for (int i = 0; i < 10; ++i) y[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] + (i == 3 ? 1 : -1);
  SignResult r = sign_test(x, y);
  EXPECT_EQ(r.is, 1);
  EXPECT_EQ(r.non_tied, 10);
  EXPECT_NEAR(r.p, 11.0 / 1024, 32 * DBL_EPSILON * 11.0 / 1024);
  for (int i = 0; i < 10; ++i) y[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] + (i == 3 ? -1 : 1);
  r = sign_test(x, y);
  EXPECT_EQ(r.is, 9);
  EXPECT_EQ(r.non_tied, 10);
  EXPECT_NEAR(r.p, 1013.0 / 1024, 32 * DBL_EPSILON);
  const SignResult half = sign_test({1, 2, 3, 4, 5, 6, 7}, {2, 3, 4, 3, 4, 5, 7});
  EXPECT_EQ(half.is, 3);
  EXPECT_EQ(half.non_tied, 6);
  EXPECT_EQ(half.p, 0.5);
  EXPECT_EQ(half.rec.code, 0);
}

// More than 200000 untied pairs take the Normal approximation of the tail,
// close to the binomial tail there.
TEST(SignTest, LargeCountsUseTheCubeRootApproximation) {
  // 250001 pairs, 124500 below: P(B <= 124500) = 0.0227502399304 (pbinom).
  const SignResult r = sign_test_counts(250001, 124500);
  EXPECT_NEAR(r.p, 0.0227502399304, 1e-6 * 0.0227502399304);
  for (const ReferenceCase &c : cases_of(kRegions, "sign_p")) {
    if (c.arg[0] < 200000) continue;
    const SignResult big = sign_test_counts(static_cast<int>(c.arg[0]), static_cast<int>(c.arg[1]));
    EXPECT_NEAR(big.p, c.hi, 64 * DBL_EPSILON * c.hi);
  }
}

TEST(SignTest, FailuresAndNotANumber) {
  struct Args {
    int n = 3;
    std::vector<double> x = {1, 2, 3}, y = {2, 2, 1};
    bool null_x = false, null_p = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        SignResult r;
        g08aac(a.n, a.null_x ? nullptr : a.x.data(), a.y.data(), &r.is, a.null_p ? nullptr : &r.p, &r.non_tied,
               &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::y, std::vector<double>{1, 2, 3}),
           {QE_G08AA_NON_TIED,
            "QE_G08AA_NON_TIED:\n  On exit the number of non-tied pairs, non_tied = 0, i.e., the samples are\n"
            "  identical."}},
          {set(&Args::null_x, true), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::null_p, true), {QE_BAD_PARAM, illegal_parameter("p")}},
      });
  // Identical samples: the counts are written (0), the probability is not.
  const SignResult same = sign_test({4, 5}, {4, 5});
  EXPECT_EQ(same.is, 0);
  EXPECT_EQ(same.non_tied, 0);
  // A pair with a NaN has no sign.
  const SignResult nan = sign_test({1, kNaN, 3, 4}, {2, 2, 2, 2});
  EXPECT_EQ(nan.rec.code, 0);
  EXPECT_TRUE(std::isnan(nan.p));
  // The worker's own check of n.
  int is = -1, non_tied = -1, ifail = 1;
  double p = -1.0;
  qel::byval::G08AAF(nullptr, nullptr, 0, &is, &non_tied, &p, &ifail);
  EXPECT_EQ(ifail, 1);
}

// ---------------------------------------------------------------------------
// Median test

struct MedianResult {
  int i1 = -1, i2 = -1;
  double p = -1.0;
  QelErrorRecord rec{};
};

MedianResult median_test(const std::vector<double> &x, const std::vector<double> &y) {
  MedianResult r;
  g08acc(static_cast<int>(x.size()), x.data(), static_cast<int>(y.size()), y.data(), &r.i1, &r.i2, &r.p, &r.rec);
  return r;
}

MedianResult median_case(const ReferenceCase &c) {
  const auto &pair = kMedianPairs[static_cast<int>(c.arg[0])];
  return median_test(sample(pair.x), sample(pair.y));
}

// The counts are exact.  The exact probabilities of the 2 by 2 tables with
// the observed margins are products and sums of a few terms; beyond 40
// observations the chi-square tail is computed to the tolerance 5e-6 of its
// incomplete gamma function.
TEST(MedianTest, AgainstR) {
  const auto i1 = [](const ReferenceCase &c) { return static_cast<double>(median_case(c).i1); };
  const auto i2 = [](const ReferenceCase &c) { return static_cast<double>(median_case(c).i2); };
  sweep(kRegions, "median_i1", "g08acc i1", {{"exact", 0}, {"chisq", 0}}, i1);
  sweep(kRegions, "median_i2", "g08acc i2", {{"exact", 0}, {"chisq", 0}}, i2);
  sweep(kRegions, "median_p", "g08acc p", {{"exact", 64}, {"chisq", 5e-6 / DBL_EPSILON}},
        [](const ReferenceCase &c) {
          const MedianResult r = median_case(c);
          EXPECT_EQ(r.rec.code, 0);
          return r.p;
        });
}

// With two samples of two, the cut rank is 2: only the smallest value
// counts as below it.
TEST(MedianTest, CutRankOfFourValues) {
  const MedianResult r = median_test({4.0, 1.0}, {2.0, 3.0});
  EXPECT_EQ(r.i1, 1);
  EXPECT_EQ(r.i2, 0);
  // The table [[1, 0], [1, 2]]: the observed table is one end of the two
  // possible ones, with probability 1/2.
  EXPECT_NEAR(r.p, 0.5, 1e-15);
}

// No observation below the cut rank (one value each, or all values equal):
// the table has an empty row and carries no evidence, p = 1.
TEST(MedianTest, NothingBelowTheCut) {
  for (const auto &[x, y] : {std::pair<std::vector<double>, std::vector<double>>{{1.0}, {2.0}},
                             {{5, 5, 5}, {5, 5}}, {{2, 2}, {2, 2, 2, 2}}}) {
    SCOPED_TRACE(::testing::PrintToString(x));
    const MedianResult r = median_test(x, y);
    EXPECT_EQ(r.rec.code, 0);
    EXPECT_EQ(r.i1, 0);
    EXPECT_EQ(r.i2, 0);
    EXPECT_EQ(r.p, 1.0);
  }
}

TEST(MedianTest, FailuresAndWorker) {
  struct Args {
    int n1 = 2, n2 = 3;
    const double *x = kSamples[0].x;
    const double *y = kSamples[1].x;
    bool null_i2 = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        MedianResult r;
        g08acc(a.n1, a.x, a.n2, a.y, &r.i1, a.null_i2 ? nullptr : &r.i2, &r.p, &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n1, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n1 must not be less than 1: n1 = 0."}},
          {set(&Args::n2, -2), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n2 must not be less than 1: n2 = -2."}},
          {set(&Args::n1, 0).set(&Args::n2, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n1 must not be less than 1: n1 = 0."}},
          {set(&Args::y, nullptr), {QE_BAD_PARAM, illegal_parameter("y")}},
          {set(&Args::null_i2, true), {QE_BAD_PARAM, illegal_parameter("i2")}},
      });
  // The worker's own checks, which the routine's checks make unreachable.
  const double z[3] = {1, 2, 3};
  double rank[3];
  int i1 = -1, i2 = -1, ifail = 1;
  double p = -1.0;
  qel::byval::G08ACF(z, 1, 1, rank, &i1, &i2, &p, &ifail);
  EXPECT_EQ(ifail, 1);
  ifail = 1;
  qel::byval::G08ACF(z, 3, 3, rank, &i1, &i2, &p, &ifail);
  EXPECT_EQ(ifail, 2);
  ifail = 1;
  qel::byval::G08ACF(z, 3, 0, rank, &i1, &i2, &p, &ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(p, -1.0);
  // A NaN has no rank: the probability is NaN.
  const MedianResult nan = median_test({1, kNaN, 3}, {2, 5});
  EXPECT_EQ(nan.rec.code, 0);
  EXPECT_TRUE(std::isnan(nan.p));
}

}  // namespace QEL_UNITY_ID
}  // namespace
