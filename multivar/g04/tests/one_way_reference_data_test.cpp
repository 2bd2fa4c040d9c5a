// g04bbc on the NIST StRD one-way analysis-of-variance sets (SmLs01-09,
// SiRstv, AtmWtAg), a completely randomised design, against the exact
// analysis of the data as stored: each datum rounded once to a double,
// then every sum of squares, mean square and F computed exactly and
// rounded once (tools/gen_strd_reference.py).  The SmLs data also go
// through g04bbc as complete blocks, g04cac as a factorial and, their
// levels, g04bcc as a Latin square.
//
// A double holds log10(2^53) = 15.95 decimal digits; a result is asked to
// keep all but half a digit of them, that is a relative error of at most
// 10^0.5 2^-53 (about 3 u, u = 2^-53): the sums of squares are summed with
// compensation and corrected for the rounding of the means, so that what
// is left is a few roundings of the final divisions and of the squares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "multivar/g04/qel_g04.h"
#include "multivar/g04/tests/strd_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::strd;
using qel::testing::correct_digits;

using qel::testing::kCeilingDigits;

const double kWantDigits = kCeilingDigits - 0.5;
// An F of the designs beyond the one-way layout: a ratio of two mean
// squares, each a sum of squares within the bound above rounded once more,
// rounded once itself.
const double kWantFDigits = -std::log10(2.0 * std::pow(10.0, -kWantDigits) + 3.0 * 0x1p-53);

struct OneWayResult {
  double grand = 0.0;
  std::vector<double> table = std::vector<double>(20, -1.0);
  QelErrorRecord rec{};
};

OneWayResult analyse(const std::vector<double> &y, const std::vector<int> &it, int nt) {
  const int n = static_cast<int>(y.size());
  OneWayResult r;
  std::vector<double> treat_means(nt), c(static_cast<std::size_t>(nt) * nt), resid(n), eff(nt);
  std::vector<int> reps(nt);
  g04bbc(n, y.data(), Qel_NoBlocks, 0, nt, it.data(), &r.grand, nullptr, treat_means.data(), r.table.data(),
         c.data(), nt, reps.data(), resid.data(), eff.data(), 0.0, 0, &r.rec);
  return r;
}

void expect_ceiling(const char *name, const OneWayResult &r, const ref::OneWay &want) {
  ASSERT_EQ(r.rec.code, 0) << name << ": " << r.rec.message;
  auto t = [&](int row, int col) { return r.table[row * 5 + col]; };
  const struct {
    const char *what;
    double got, want;
  } rows[] = {
      {"grand mean", r.grand, want.grand_mean},
      {"between SS", t(1, 1), want.between_ss},
      {"within SS", t(2, 1), want.within_ss},
      {"between MS", t(1, 2), want.between_ms},
      {"within MS", t(2, 2), want.within_ms},
      {"F", t(1, 3), want.f},
  };
  for (const auto &row : rows)
    EXPECT_GE(correct_digits(row.got, row.want), kWantDigits)
        << name << " " << row.what << ": " << row.got << " against " << row.want;
}

// Replicate r of group g (from 1) of an SmLs set.
double smls_value(const ref::PatternedOneWay &set, int g, int r) {
  const int centre = g == 1 ? 2 : (g % 2 == 0 ? 1 : 3);
  return set.levels[r == 0 ? centre : (r % 2 == 1 ? centre - 1 : centre + 1)];
}

TEST(OneWayReferenceData, SmLsSetsReachTheCeiling) {
  for (const auto &set : ref::kSmLs) {
    std::vector<double> y;
    std::vector<int> it;
    for (int g = 1; g <= 9; ++g) {
      for (int r = 0; r < set.replicates; ++r) {
        y.push_back(smls_value(set, g, r));
        it.push_back(g);
      }
    }
    expect_ceiling(set.name, analyse(y, it, 9), set.ceiling);
  }
}

// The SmLs data in complete blocks of 9 plots, block b holding replicate
// (b + g - 1) mod replicates of group g: the block adjustment and the
// difference that gives the treatment sum of squares.
TEST(OneWayReferenceData, SmLsSetsInCompleteBlocksReachTheCeiling) {
  for (const auto &set : ref::kSmLs) {
    const int n = 9 * set.replicates;
    std::vector<double> y;
    std::vector<int> it;
    for (int b = 0; b < set.replicates; ++b)
      for (int g = 1; g <= 9; ++g) {
        y.push_back(smls_value(set, g, (b + g - 1) % set.replicates));
        it.push_back(g);
      }
    double grand = 0.0;
    std::vector<double> block_means(set.replicates), treat_means(9), table(20), c(81), resid(n), eff(9);
    std::vector<int> reps(9);
    QelErrorRecord rec{};
    g04bbc(n, y.data(), Qel_SerialBlocks, set.replicates, 9, it.data(), &grand, block_means.data(),
           treat_means.data(), table.data(), c.data(), 9, reps.data(), resid.data(), eff.data(), 0.0, 0, &rec);
    ASSERT_EQ(rec.code, 0) << set.name << ": " << rec.message;
    const ref::Blocked &want = set.blocked;
    const struct {
      const char *what;
      double got, want, bound;
    } rows[] = {
        {"block SS", table[0 * 5 + 1], want.block_ss, kWantDigits},
        {"treatment SS", table[1 * 5 + 1], want.treat_ss, kWantDigits},
        {"residual SS", table[2 * 5 + 1], want.resid_ss, kWantDigits},
        {"block MS", table[0 * 5 + 2], want.block_ms, kWantDigits},
        {"treatment MS", table[1 * 5 + 2], want.treat_ms, kWantDigits},
        {"residual MS", table[2 * 5 + 2], want.resid_ms, kWantDigits},
        {"block F", table[0 * 5 + 3], want.block_f, kWantFDigits},
        {"treatment F", table[1 * 5 + 3], want.treat_f, kWantFDigits},
    };
    for (const auto &row : rows)
      EXPECT_GE(correct_digits(row.got, row.want), row.bound)
          << set.name << " " << row.what << ": " << row.got << " against " << row.want;
  }
}

TEST(OneWayReferenceData, TabledSetsReachTheCeiling) {
  for (const auto &set : ref::kTabledOneWay) {
    const std::vector<double> y(set.y, set.y + set.n);
    const std::vector<int> it(set.group, set.group + set.n);
    expect_ceiling(set.name, analyse(y, it, set.groups), set.ceiling);
  }
}

// g04cac on the SmLs data as a 3 by 3 factorial with its interaction,
// group g the combination ((g - 1) div 3, (g - 1) mod 3): each term's sum of
// squares from its cell totals, and the residual.
TEST(OneWayReferenceData, SmLsSetsAsAFactorialReachTheCeiling) {
  const int lfac[2] = {3, 3};
  for (const auto &set : ref::kSmLs) {
    std::vector<double> y;
    for (int g = 1; g <= 9; ++g)
      for (int r = 0; r < set.replicates; ++r) y.push_back(smls_value(set, g, r));
    const int n = static_cast<int>(y.size());
    std::vector<double> resid(n);
    int rows = 0, cells = 0;
    double *table = nullptr, *means = nullptr, *effects = nullptr, *se = nullptr, *block_means = nullptr;
    int *ends = nullptr;
    QelErrorRecord rec{};
    g04cac(n, y.data(), 2, lfac, 0, 2, 0, &rows, &table, &means, &cells, &effects, &ends, &se, &block_means,
           resid.data(), &rec);
    EXPECT_EQ(rec.code, 0) << set.name << ": " << rec.message;
    if (rec.code == 0 && rows == 6) {
      // Rows: blocks, A, B, AB, residual, total.
      const ref::Factorial &want = set.factorial;
      const struct {
        const char *what;
        double got, want, bound;
      } checks[] = {
          {"A SS", table[1 * 5 + 1], want.a_ss, kWantDigits},
          {"B SS", table[2 * 5 + 1], want.b_ss, kWantDigits},
          {"AB SS", table[3 * 5 + 1], want.ab_ss, kWantDigits},
          {"residual SS", table[4 * 5 + 1], want.resid_ss, kWantDigits},
          {"A F", table[1 * 5 + 3], want.a_f, kWantFDigits},
          {"B F", table[2 * 5 + 3], want.b_f, kWantFDigits},
          {"AB F", table[3 * 5 + 3], want.ab_f, kWantFDigits},
      };
      for (const auto &row : checks)
        EXPECT_GE(correct_digits(row.got, row.want), row.bound)
            << set.name << " " << row.what << ": " << row.got << " against " << row.want;
    } else {
      ADD_FAILURE() << set.name << ": " << rows << " rows";
    }
    g04czc(&table, &means, &effects, &ends, &se, &block_means);
  }
}

// g04bcc on the levels of each SmLs set as a 9 by 9 Latin square, plot
// (i, j) holding group (i + j) mod 9 + 1, its replicate (i j) mod 7: the
// row and column adjustments and the difference that gives the treatment
// sum of squares.
TEST(OneWayReferenceData, SmLsLevelsInALatinSquareReachTheCeiling) {
  for (const auto &set : ref::kSmLs) {
    std::vector<double> y;
    std::vector<int> it;
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) {
        const int g = (i + j) % 9 + 1;
        y.push_back(smls_value(set, g, (i * j) % 7));
        it.push_back(g);
      }
    double grand = 0.0;
    std::vector<double> treat_means(9), table(30), c(81), row_means(9), col_means(9), resid(81), eff(9);
    std::vector<int> reps(9);
    QelErrorRecord rec{};
    g04bcc(1, 9, 9, y.data(), 9, it.data(), &grand, treat_means.data(), table.data(), c.data(), 9, reps.data(),
           nullptr, row_means.data(), col_means.data(), resid.data(), eff.data(), 0.0, 0, &rec);
    ASSERT_EQ(rec.code, 0) << set.name << ": " << rec.message;
    const ref::LatinSquare &want = set.latin;
    const struct {
      const char *what;
      double got, want, bound;
    } rows[] = {
        {"row SS", table[1 * 5 + 1], want.row_ss, kWantDigits},
        {"column SS", table[2 * 5 + 1], want.col_ss, kWantDigits},
        {"treatment SS", table[3 * 5 + 1], want.treat_ss, kWantDigits},
        {"residual SS", table[4 * 5 + 1], want.resid_ss, kWantDigits},
        {"treatment MS", table[3 * 5 + 2], want.treat_ms, kWantDigits},
        {"residual MS", table[4 * 5 + 2], want.resid_ms, kWantDigits},
        {"treatment F", table[3 * 5 + 3], want.treat_f, kWantFDigits},
    };
    for (const auto &row : rows)
      EXPECT_GE(correct_digits(row.got, row.want), row.bound)
          << set.name << " " << row.what << ": " << row.got << " against " << row.want;
  }
}

// Data all equal to 0.1: the mean of 6 or 12 of them, their compensated
// sum over the count, is not 0.1 but the next double up, so that every
// residual is the same small value and a plain sum of squares is positive;
// about the residuals' own mean it is 0 exactly, and each analysis refuses
// the data as constant.  The same data infinite are not constant: the sums
// of squares are NaN and the analysis goes on.
TEST(OneWayReferenceData, ConstantDataHaveNoSpreadWhateverTheirMeanRoundsTo) {
  const int it[12] = {1, 2, 1, 2, 2, 1, 1, 2, 1, 2, 2, 1};
  const int lfac[2] = {2, 2};
  for (const double value : {0.1, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(value);
    const bool finite = std::isfinite(value);
    // g04bbc: 6 plots, completely randomised.
    const std::vector<double> y6(6, value);
    const OneWayResult one_way = analyse(y6, std::vector<int>(it, it + 6), 2);
    // g04bcc: 2 rows by 3 columns, 3 treatments; g04cac: a 2 by 2
    // factorial, 3 replicates.
    double grand, tm[3], table[30], c[9], rowm[2], colm[3], resid[12], eff[3];
    int reps[3];
    QelErrorRecord rc{};
    const int rows_by_columns[6] = {1, 2, 3, 2, 3, 1};
    g04bcc(1, 2, 3, y6.data(), 3, rows_by_columns, &grand, tm, table, c, 3, reps, nullptr, rowm, colm, resid, eff, 0.0,
           0, &rc);
    const std::vector<double> y12(12, value);
    int rows = 0, cells = 0;
    double *ftable = nullptr, *means = nullptr, *effects = nullptr, *se = nullptr, *block_means = nullptr;
    int *ends = nullptr;
    QelErrorRecord rf{};
    g04cac(12, y12.data(), 2, lfac, 0, 2, 0, &rows, &ftable, &means, &cells, &effects, &ends, &se, &block_means,
           resid, &rf);
    const double factorial_total = ftable != nullptr ? ftable[(rows - 1) * 5 + 1] : -1.0;
    g04czc(&ftable, &means, &effects, &ends, &se, &block_means);
    if (finite) {
      EXPECT_EQ(one_way.rec.code, QE_ARRAY_CONSTANT) << "g04bbc";
      EXPECT_EQ(rc.code, QE_ARRAY_CONSTANT) << "g04bcc";
      EXPECT_EQ(rf.code, QE_ARRAY_CONSTANT) << "g04cac";
    } else {
      EXPECT_NE(one_way.rec.code, QE_ARRAY_CONSTANT) << "g04bbc";
      EXPECT_TRUE(std::isnan(one_way.table[3 * 5 + 1])) << "g04bbc";
      EXPECT_NE(rc.code, QE_ARRAY_CONSTANT) << "g04bcc";
      EXPECT_TRUE(std::isnan(table[5 * 5 + 1])) << "g04bcc";
      EXPECT_NE(rf.code, QE_ARRAY_CONSTANT) << "g04cac";
      EXPECT_TRUE(std::isnan(factorial_total)) << "g04cac";
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
