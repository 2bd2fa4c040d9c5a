// g04cac against R's aov with interactions to the chosen order and
// model.tables for a 2x3x2 factorial in two blocks and a 2x3 factorial
// without blocks; g04czc; the failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <span>
#include <vector>

#include "multivar/g04/qel_g04.h"
#include "multivar/g04/tests/anova_expect.h"
#include "multivar/g04/tests/anova_reference.h"
#include "testing/compare.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::anova;
using qel::testing::expect_mixed_close;
using qel::testing::expect_table;

// The six result arrays, released when the holder goes.
struct Factorial {
  int rows = -1, cells = -1;
  double *table = nullptr, *means = nullptr, *effects = nullptr, *se = nullptr, *block_means = nullptr;
  int *ends = nullptr;
  std::vector<double> resid;
  QelErrorRecord rec{};

  Factorial(int n, const double *y, int nfac, const int *lfac, int nblock, int inter, int irdf = 0)
      : resid(std::max(n, 1), -1.0) {
    g04cac(n, y, nfac, lfac, nblock, inter, irdf, &rows, &table, &means, &cells, &effects, &ends, &se, &block_means,
           resid.data(), &rec);
  }
  ~Factorial() { g04czc(&table, &means, &effects, &ends, &se, &block_means); }
  Factorial(const Factorial &) = delete;
  Factorial &operator=(const Factorial &) = delete;
};

template <class C>
void check_case() {
  Factorial f(C::n, C::y, C::nfac, C::lfac, C::nblock, C::inter);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  ASSERT_EQ(f.rows, C::rows);
  constexpr int cells = sizeof(C::cell_means) / sizeof(double);
  ASSERT_EQ(f.cells, cells);
  expect_table(f.table, C::table, C::rows, 1e-11);
  expect_mixed_close(std::span<const double>(f.means, cells), C::cell_means, 1e-12, "cell means");
  expect_mixed_close(std::span<const double>(f.effects, cells), C::effects, 1e-11, "effects");
  expect_mixed_close(std::span<const double>(f.se, C::rows - 3), C::term_se, 1e-12, "standard errors of differences");
  expect_mixed_close(f.resid, C::resid, 1e-11, "residuals");
  expect_mixed_close(std::span<const double>(f.block_means, std::size(C::block_means)), C::block_means, 1e-12,
                     "block means");
  // term_end: the running count of cells.
  int end = 0;
  for (int t = 0; t < C::rows - 3; ++t) {
    EXPECT_GT(f.ends[t], end);
    end = f.ends[t];
  }
  EXPECT_EQ(end, cells);
}

TEST(FactorialDesigns, BlocksAndTwoFactorInteractionsMatchAov) { check_case<ref::FactorialBlocks2Case>(); }

TEST(FactorialDesigns, BlocksAndAllInteractionsMatchAov) { check_case<ref::FactorialBlocks3Case>(); }

// 2 by 3 with 2 replicates: rows blocks, A, B, AB, residual, total on 0,
// 1, 2, 2, 6, 11 df; 2 + 3 + 6 cells.
TEST(FactorialDesigns, TwoByThreeWithoutBlocksMatchesAov) {
  check_case<ref::Factorial23Case>();
  using C = ref::Factorial23Case;
  Factorial f(C::n, C::y, C::nfac, C::lfac, C::nblock, C::inter);
  const double df[6] = {0, 1, 2, 2, 6, 11};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(f.table[5 * r], df[r]);
  EXPECT_EQ(f.ends[0], 2);
  EXPECT_EQ(f.ends[1], 5);
  EXPECT_EQ(f.ends[2], 11);
  // The block row without blocks: zeros, F 0 and significance 0.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(f.table[k], 0.0);
}

// inter 0 and 1 both give the main effects only; nblock 1 is no blocks.
TEST(FactorialDesigns, MainEffectsOnlyAndOneBlock) {
  using C = ref::Factorial23Case;
  Factorial a(C::n, C::y, C::nfac, C::lfac, 0, 0);
  Factorial b(C::n, C::y, C::nfac, C::lfac, 1, 1);
  ASSERT_EQ(a.rec.code, 0);
  ASSERT_EQ(b.rec.code, 0);
  ASSERT_EQ(a.rows, 5);
  ASSERT_EQ(b.rows, 5);
  for (int k = 0; k < 25; ++k) EXPECT_EQ(a.table[k], b.table[k]) << k;
  // The main effects' df and sums of squares are those of the full
  // analysis; the
  // interaction goes to the residual.
  for (int r = 1; r <= 2; ++r)
    for (int k = 5 * r; k < 5 * r + 2; ++k) EXPECT_NEAR(a.table[k], C::table[k], 1e-11 * std::max(1.0, C::table[k])) << k;
  EXPECT_NEAR(a.table[15], C::table[15] + C::table[20], 1e-12);
  EXPECT_NEAR(a.table[16], C::table[16] + C::table[21], 1e-11 * C::table[21]);
}

// Sizes formed in 64 bits: 2^31 - 1 terms (31 factors, every interaction),
// or 2.5e9 cells of one interaction, are beyond the allocator's int.
TEST(FactorialDesigns, SizesBeyondIntAreAllocationFailure) {
  const double y[4] = {1, 2, 3, 4};
  const std::vector<int> many(31, 2);
  Factorial terms(4, y, 31, many.data(), 0, 31);
  EXPECT_EQ(terms.rec.code, QE_ALLOC_FAIL);
  const int large[2] = {50000, 50000};
  Factorial cells(4, y, 2, large, 0, 2);
  EXPECT_EQ(cells.rec.code, QE_ALLOC_FAIL);
  EXPECT_EQ(cells.rows, 6);
}

// A NaN in y reaches every result that depends on y: the sums of squares,
// mean squares, F statistics and significances of every row with df, the
// cell means, effects, standard errors, block means and residuals.
TEST(FactorialDesigns, NanInDataGivesNan) {
  using C = ref::FactorialBlocks2Case;
  std::vector<double> y(C::y, C::y + C::n);
  y[5] = std::nan("");
  Factorial f(C::n, y.data(), C::nfac, C::lfac, C::nblock, C::inter);
  Factorial clean(C::n, C::y, C::nfac, C::lfac, C::nblock, C::inter);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  ASSERT_EQ(f.rows, clean.rows);
  ASSERT_EQ(f.cells, clean.cells);
  qel::testing::expect_nan_table(f.table, clean.table, 0, f.rows);
  // The cell means of y: NaN in the one cell of each term that holds the
  // plot, the others as without it.
  int nan_cells = 0;
  for (int j = 0; j < f.cells; ++j) {
    if (std::isnan(f.means[j])) ++nan_cells;
    else EXPECT_NEAR(f.means[j], clean.means[j], 1e-12 * std::fabs(clean.means[j])) << j;
  }
  EXPECT_EQ(nan_cells, f.rows - 3);
  EXPECT_TRUE(qel::testing::all_nan(std::span<const double>(f.effects, f.cells)));
  EXPECT_TRUE(qel::testing::all_nan(std::span<const double>(f.se, f.rows - 3)));
  EXPECT_TRUE(qel::testing::all_nan(std::span<const double>(f.block_means, C::nblock + 1)));
  EXPECT_TRUE(qel::testing::all_nan(f.resid));
}

TEST(FactorialDesigns, ReleaseOfNullPointersDoesNothing) {
  double *a = nullptr, *b = nullptr, *c = nullptr, *e = nullptr, *f = nullptr;
  int *d = nullptr;
  g04czc(&a, &b, &c, &d, &e, &f);
  g04czc(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a, nullptr);
}

TEST(FactorialDesigns, Failures) {
  using C = ref::Factorial23Case;
  struct Args {
    int n = C::n;
    std::vector<double> y = std::vector<double>(C::y, C::y + C::n);
    int nfac = 2;
    std::vector<int> lfac = {2, 3};
    int nblock = 0, inter = 2, irdf = 0;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::n, 3), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 4: n = 3."}},
      {set(&Args::nfac, 0), {QE_INT_ARG_LT, contains("nfac must not be less than 1: nfac = 0.")}},
      {set(&Args::nblock, -1), {QE_INT_ARG_LT, contains("nblock must not be less than 0: nblock = -1.")}},
      {set(&Args::inter, -1), {QE_INT_ARG_LT, contains("inter must not be less than 0: inter = -1.")}},
      {set(&Args::inter, 3),
       {QE_2_INT_ARG_GT, "QE_2_INT_ARG_GT:\n  On entry, inter =  3 while nfac =  2.\n  These parameters must satisfy "
                         "inter <= nfac."}},
      {set(&Args::irdf, -1), {QE_INT_ARG_LT, contains("irdf must not be less than 0: irdf = -1.")}},
      {set(&Args::lfac, std::vector<int>{2, 1}),
       {QE_INTARR, "QE_INTARR:\n  On entry, lfac[1] = 1.\n  Constraint: lfac[i-1] >= 2 for i = 1,2,...,nfac."}},
      {set(&Args::nblock, 5),
       {QE_INT_2, "QE_INT_2:\n  On entry, nblock = 5, n = 12.\n  Constraint: n must be a multiple of nblock when "
                  "nblock > 1.."}},
      {set(&Args::nblock, 4), {QE_PLOT_TREAT, nullptr}},
      {set(&Args::y, std::vector<double>(12, 3.25)), {QE_ARRAY_CONSTANT, contains("array y are constant.")}},
      // Total df 12 - 7 = 5 against 5 for the terms.
      {set(&Args::irdf, 7), {QE_G04CA_RES_DF, nullptr}},
      {set(&Args::lfac, std::vector<int>{}), {QE_BAD_PARAM, illegal_parameter("lfac")}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        Factorial f(a.n, a.y.data(), a.nfac, a.lfac.empty() ? nullptr : a.lfac.data(), a.nblock, a.inter, a.irdf);
        return f.rec;
      },
      rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
