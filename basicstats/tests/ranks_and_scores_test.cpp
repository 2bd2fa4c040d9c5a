// Ranks and score transforms with tied observations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/nonfinite_data_reference.h"
#include "basicstats/tests/rank_scores_reference.h"
#include "basicstats/tests/same_value.h"
#include "foundation/error_codes.h"
#include "random/qel_random.h"
#include "testing/failure_table.h"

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

// The Normal scores by position as they were first computed: each position
// forms its log constant afresh from j = 1 (a quadratic scan), the upper
// half by symmetry.  The routine now carries the constant from one position
// to the next; the scores must stay the same bit for bit.
double quadratic_normal_score(int k, int n, const qel::ScorePassLimits &lim) {
  if (k > n / 2) {
    const std::int64_t n1 = static_cast<std::int64_t>(n) + 1;
    if (n % 2 == 1 && k == n1 / 2) return 0.0;
    return -quadratic_normal_score(static_cast<int>(n1 - k), n, lim);
  }
  double c = std::log(static_cast<double>(n)) - 0.5 * std::log(2.0 * lim.pi);
  for (int j = 1; j <= k - 1; ++j) c += std::log(static_cast<double>(n - j)) - std::log(static_cast<double>(j));
  const double h = n < 300 ? 0.02 : (n < 1100 ? 0.01 : 0.005);
  double s = 0.0, mass = 0.0;
  qel::normal_scores_pass(n, k, k, &c, h, lim, &s, &mass);
  return s;
}

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(RankScores, NormalScoresAsTheQuadraticScanGaveThem) {
  qel::ScorePassLimits lim;
  lim.lambda = x02akc();
  lim.log_lambda = std::log(lim.lambda);
  lim.tau = std::max(1.5 * std::log(x02ajc()), lim.log_lambda);
  lim.pi = M_PI;
  std::mt19937_64 gen(4201);
  std::vector<int> sizes;
  for (int n = 1; n <= 64; ++n) sizes.push_back(n);
  // Either side of the changes of step (300 and 1100) and a few thousand.
  for (const int n : {299, 300, 301, 1099, 1100, 1101, 2500, 4001}) sizes.push_back(n);
  for (const int n : sizes) {
    std::vector<double> by_position(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) by_position[k - 1] = quadratic_normal_score(k, n, lim);
    // Samples: distinct values; few values with long tied runs, signed
    // zeros among them; infinities at both ends.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> distinct(static_cast<std::size_t>(n)), tied(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      distinct[i] = u(gen);
      const int v = static_cast<int>(gen() % 7) - 3;
      tied[i] = v == 0 ? ((gen() & 1) ? 0.0 : -0.0) : (v == 3 ? INFINITY : (v == -3 ? -INFINITY : v));
    }
    for (const auto *x : {&distinct, &tied}) {
      // Ignored ties: the score of each observation's place in the stable
      // order of the sample.
      std::vector<int> order(static_cast<std::size_t>(n));
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return (*x)[a] < (*x)[b]; });
      const auto r = scores(Qel_NormalScores, Qel_IgnoreTies, *x);
      for (int k = 0; k < n; ++k)
        ASSERT_EQ(bits(r[order[k]]), bits(by_position[k])) << "n " << n << " position " << k + 1;
      // Averaged ties: the mean of the run's scores, summed in order.
      const auto avg = scores(Qel_NormalScores, Qel_AverageTies, *x);
      for (int f = 0; f < n;) {
        int l = f;
        while (l + 1 < n && (*x)[order[l + 1]] == (*x)[order[f]]) ++l;
        double v = by_position[f];
        if (l > f) {
          double sum = 0.0;
          for (int k = f; k <= l; ++k) sum += by_position[k];
          v = sum / (l - f + 1);
        }
        for (int k = f; k <= l; ++k) ASSERT_EQ(bits(avg[order[k]]), bits(v)) << "n " << n << " position " << k + 1;
        f = l + 1;
      }
    }
  }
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
