// Ranks and score transforms with tied observations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/nonfinite_data_reference.h"
#include "basicstats/tests/rank_scores_reference.h"
#include "basicstats/tests/same_value.h"
#include "foundation/error_codes.h"
#include "platform/testing/failure_table.h"
#include "random/qel_random.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

QelErrorRecord quiet() {
  QelErrorRecord r{};
  r.print = 0;
  return r;
}

Qel_ScoreKind score_kind(const std::string &s) {
  if (s == "rank") return Qel_RankScores;
  if (s == "normal") return Qel_NormalScores;
  if (s == "blom") return Qel_BlomScores;
  if (s == "tukey") return Qel_TukeyScores;
  if (s == "waerden") return Qel_WaerdenScores;
  return Qel_SavageScores;
}

Qel_TieKind tie_kind(const std::string &t) {
  if (t == "average") return Qel_AverageTies;
  if (t == "lowest") return Qel_LowestTies;
  if (t == "highest") return Qel_HighestTies;
  return Qel_IgnoreTies;
}

std::vector<double> scores(Qel_ScoreKind s, Qel_TieKind t, const std::vector<double> &x, int *code = nullptr) {
  std::vector<double> r(x.size(), -99.0);
  QelErrorRecord rec = quiet();
  rec.code = 12345;  // a stale code is overwritten by the success report
  g01dhc(s, t, static_cast<int>(x.size()), x.data(), r.data(), &rec);
  if (code != nullptr) *code = rec.code;
  EXPECT_EQ(rec.code, 0) << rec.message;
  return r;
}

TEST(RankScores, EveryKindAndTieRuleAgainstR) {
  // Normal scores come from one pass of the integration without error
  // control: about 2e-9 here; the approximations to the accuracy of the inverse
  // Normal function (a few units in 1e-13); ranks and Savage scores to
  // rounding.
  const std::vector<double> x(kRankSample, kRankSample + kRankSampleSize);
  for (const auto &c : kRankScoreCases) {
    const bool normal = std::strcmp(c.scores, "normal") == 0;
    const bool exact = std::strcmp(c.scores, "rank") == 0 || std::strcmp(c.scores, "savage") == 0;
    const double tol = normal ? 1e-8 : (exact ? 1e-15 : 1e-12);
    const auto r = scores(score_kind(c.scores), tie_kind(c.ties), x);
    double worst = 0.0;
    int where = 0;
    for (int i = 0; i < kRankSampleSize; ++i) {
      const double d = std::fabs(r[i] - c.expected[i]) / std::max(1.0, std::fabs(c.expected[i]));
      if (d > worst) {
        worst = d;
        where = i;
      }
    }
    EXPECT_LE(worst, tol) << c.scores << "/" << c.ties << " at " << where;
  }
}

TEST(RankScores, SmallCases) {
  struct {
    Qel_ScoreKind s;
    Qel_TieKind t;
    std::vector<double> x, r;
  } cases[] = {
      {Qel_RankScores, Qel_AverageTies, {2, 1, 2}, {2.5, 1, 2.5}},
      {Qel_RankScores, Qel_LowestTies, {2, 1, 2}, {2, 1, 2}},
      {Qel_RankScores, Qel_HighestTies, {2, 1, 2}, {3, 1, 3}},
      {Qel_RankScores, Qel_IgnoreTies, {2, 1, 2}, {2, 1, 3}},
      {Qel_SavageScores, Qel_AverageTies, {9, 3, 5}, {1.0 / 3 + 0.5 + 1, 1.0 / 3, 1.0 / 3 + 0.5}},
      {Qel_RankScores, Qel_AverageTies, {7}, {1}},
      {Qel_NormalScores, Qel_AverageTies, {7}, {0}},
      {Qel_SavageScores, Qel_AverageTies, {7}, {1}},
  };
  for (const auto &c : cases) {
    const auto r = scores(c.s, c.t, c.x);
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], c.r[i], 1e-15) << c.s << "/" << c.t << " " << i;
  }
  // An odd sample: an exact 0 for its median, scores symmetric about 0.
  const std::vector<double> odd = {0.3, -2.0, 9.0, 4.0, 1.5, 2.5, -7.0};
  const auto r = scores(Qel_NormalScores, Qel_IgnoreTies, odd);
  EXPECT_EQ(r[5 - 1], 0.0);  // 1.5 is the median
  std::vector<double> sorted = r;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], -sorted[sorted.size() - 1 - i]);
}

TEST(RankScores, RandomTiesAreRepeatableAndPermuteWithinRuns) {
  const std::vector<double> x = {4, 1, 4, 4, 2, 2, 9, 4, 1, 4};
  for (const auto s : {Qel_RankScores, Qel_BlomScores, Qel_SavageScores}) {
    const auto ignore = scores(s, Qel_IgnoreTies, x);
    g05cbc(17);
    const auto a = scores(s, Qel_RandomTies, x);
    g05cbc(17);
    const auto b = scores(s, Qel_RandomTies, x);
    EXPECT_EQ(a, b);
    // The same multiset of scores as ignored ties, and within each tied
    // value the same set.
    for (const double v : {1.0, 2.0, 4.0, 9.0}) {
      std::vector<double> sa, si;
      for (size_t i = 0; i < x.size(); ++i)
        if (x[i] == v) {
          sa.push_back(a[i]);
          si.push_back(ignore[i]);
        }
      std::sort(sa.begin(), sa.end());
      std::sort(si.begin(), si.end());
      EXPECT_EQ(sa, si) << v;
    }
  }
  // Over many seeds the run of five 4s takes more than one order.
  bool changed = false;
  const auto ignore = scores(Qel_RankScores, Qel_IgnoreTies, x);
  for (int seed = 1; seed < 20 && !changed; ++seed) {
    g05cbc(seed);
    changed = scores(Qel_RankScores, Qel_RandomTies, x) != ignore;
  }
  EXPECT_TRUE(changed);
}

// Infinities rank like any value, equal ones tie (R's rank and the
// averaged van der Waerden scores); a NaN has no rank and decides where
// every other observation ranks, so every score is NaN, with success.
TEST(RankScores, NanAndInfinityInTheSample) {
  namespace ref = qel::nonfinite_reference;
  using qel::testing::same_value;
  // The bounds of EveryKindAndTieRuleAgainstR: ranks to rounding, van der
  // Waerden's scores to the inverse Normal function's accuracy.
  const struct {
    Qel_ScoreKind s;
    Qel_TieKind t;
    const std::vector<double> &want;
    double bound;
  } rows[] = {
      {Qel_RankScores, Qel_AverageTies, ref::kRankAverage, 1e-15},
      {Qel_RankScores, Qel_LowestTies, ref::kRankLowest, 1e-15},
      {Qel_RankScores, Qel_HighestTies, ref::kRankHighest, 1e-15},
      {Qel_WaerdenScores, Qel_AverageTies, ref::kWaerdenAverage, 1e-12},
  };
  for (const auto &row : rows) {
    const std::vector<double> r = scores(row.s, row.t, ref::kRankSample);
    for (std::size_t i = 0; i < r.size(); ++i)
      EXPECT_TRUE(same_value(r[i], row.want[i], row.bound, 1.0)) << row.s << " " << row.t << " element " << i;
  }
  const std::vector<double> x = {3.0, NAN, 1.0, 2.0};
  for (Qel_ScoreKind s : {Qel_RankScores, Qel_NormalScores, Qel_BlomScores, Qel_TukeyScores, Qel_WaerdenScores,
                          Qel_SavageScores})
    for (Qel_TieKind t : {Qel_AverageTies, Qel_LowestTies, Qel_HighestTies, Qel_RandomTies, Qel_IgnoreTies}) {
      const std::vector<double> r = scores(s, t, x);
      for (std::size_t i = 0; i < r.size(); ++i) EXPECT_TRUE(std::isnan(r[i])) << s << " " << t << " element " << i;
    }
}

TEST(RankScores, Failures) {
  struct Args {
    Qel_ScoreKind s = Qel_RankScores;
    Qel_TieKind t = Qel_AverageTies;
    int n = 3;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        double x[3] = {1, 2, 3}, r[3];
        QelErrorRecord rec = quiet();
        g01dhc(c.s, c.t, c.n, x, r, &rec);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          // ties is checked before scores.
          {set(&Args::s, -9999).set(&Args::t, 7), {QE_BAD_PARAM, qel::testing::illegal_parameter("ties")}},
          {set(&Args::s, Qel_AverageTies), {QE_BAD_PARAM, qel::testing::illegal_parameter("scores")}},
          {set(&Args::s, Qel_SavageScores + 1).set(&Args::t, Qel_IgnoreTies),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("scores")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
