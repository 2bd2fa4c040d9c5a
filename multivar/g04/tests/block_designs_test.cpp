// g04bbc against R: aov for a randomised complete block design (serial and
// parallel plot order) and a completely randomised design, anova(lm()) with
// contr.sum effects for a balanced incomplete block design; the failures.
#include <gtest/gtest.h>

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

// Sums of squares, F and p of a direct computation: a few units of 1e-12.
constexpr double kTol = 1e-11;

struct BlockResult {
  double grand = 0.0;
  std::vector<double> block_means, treat_means, table = std::vector<double>(20, -1.0), c, resid, eff;
  std::vector<int> reps;
  QelErrorRecord rec{};
};

BlockResult analyse(int n, const double *y, Qel_BlockKind blocks, int iblock, int nt, const int *it, double tol = 0.0,
                    int irdf = 0, int tdc = 0) {
  if (tdc == 0) tdc = nt;
  BlockResult r;
  r.block_means.assign(std::max(iblock, 1), -1.0);
  r.treat_means.assign(nt, -1.0);
  r.c.assign(static_cast<std::size_t>(nt) * tdc, -1.0);
  r.resid.assign(n, -1.0);
  r.eff.assign(nt, -1.0);
  r.reps.assign(nt, -1);
  g04bbc(n, y, blocks, iblock, nt, it, &r.grand, r.block_means.data(), r.treat_means.data(), r.table.data(),
         r.c.data(), tdc, r.reps.data(), r.resid.data(), r.eff.data(), tol, irdf, &r.rec);
  return r;
}

template <class Case>
void expect_case(const BlockResult &r, const double *resid, bool blocks) {
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  expect_table(r.table.data(), Case::table, 4, kTol);
  expect_mixed_close(r.treat_means, Case::treat_means, kTol, "treatment means");
  expect_mixed_close(r.c, Case::c, kTol, "c");
  expect_mixed_close(r.resid, std::span<const double>(resid, Case::n), kTol, "residuals");
  expect_mixed_close(r.eff, Case::eff, kTol, "efficiency factors");
  if (blocks) expect_mixed_close(r.block_means, Case::block_means, kTol, "block means");
  EXPECT_NEAR(r.grand, Case::grand, kTol * Case::grand);
  for (int j = 0; j < Case::nt; ++j) EXPECT_EQ(r.reps[j], Case::reps[j]);
}

TEST(BlockDesigns, CompleteBlocksMatchAov) {
  using C = ref::RcbdCase;
  const BlockResult r = analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it);
  expect_case<C>(r, C::resid, true);
}

// Parallel blocks: block b holds plots b, b + iblock, ...; the same data
// laid out that way give the same analysis, the residuals moved with their
// plots.
TEST(BlockDesigns, ParallelBlocksTakeEveryIblockthPlot) {
  using C = ref::RcbdCase;
  constexpr int k = C::n / C::nblock;
  double y[C::n], resid[C::n];
  int it[C::n];
  for (int b = 0; b < C::nblock; ++b)
    for (int p = 0; p < k; ++p) {
      y[b + p * C::nblock] = C::y[b * k + p];
      it[b + p * C::nblock] = C::it[b * k + p];
      resid[b + p * C::nblock] = C::resid[b * k + p];
    }
  const BlockResult r = analyse(C::n, y, Qel_ParallelBlocks, C::nblock, C::nt, it);
  expect_case<C>(r, resid, true);
}

TEST(BlockDesigns, CompletelyRandomisedMatchesAov) {
  using C = ref::CrdCase;
  const BlockResult r = analyse(C::n, C::y, Qel_NoBlocks, 0, C::nt, C::it);
  expect_case<C>(r, C::resid, false);
}

// The intra-block analysis: nt - 1 equal efficiency factors and one zero.
TEST(BlockDesigns, BalancedIncompleteBlocksMatchIntraBlockAnalysis) {
  using C = ref::BibdCase;
  const BlockResult r = analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it, 0.0, 0, C::nt + 2);
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  expect_table(r.table.data(), C::table, 4, 1e-10);
  expect_mixed_close(r.treat_means, C::treat_means, 1e-10, "treatment means");
  std::vector<double> c(C::nt * C::nt);
  for (int i = 0; i < C::nt; ++i)
    for (int j = 0; j < C::nt; ++j) c[i * C::nt + j] = r.c[i * (C::nt + 2) + j];
  expect_mixed_close(c, C::c, 1e-10, "c");
  expect_mixed_close(r.resid, C::resid, 1e-10, "residuals");
  expect_mixed_close(r.eff, C::eff, 1e-12, "efficiency factors");
  // tol = 0 is 1e-5.
  const BlockResult same = analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it, 1e-5, 0, C::nt + 2);
  EXPECT_EQ(same.table, r.table);
  EXPECT_EQ(same.c, r.c);
}

// irdf = 3 gives the total n - 3 df instead of n - 1: the total and
// residual df drop by 2, the rest of the analysis follows.
TEST(BlockDesigns, IrdfLowersTotalAndResidualDf) {
  using C = ref::RcbdCase;
  const BlockResult r0 = analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it);
  const BlockResult r3 = analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it, 0.0, 3);
  EXPECT_EQ(r3.table[15], r0.table[15] - 2);
  EXPECT_EQ(r3.table[10], r0.table[10] - 2);
  EXPECT_EQ(r3.table[5], r0.table[5]);
  EXPECT_DOUBLE_EQ(r3.table[12], r0.table[11] / (r0.table[10] - 2));
}

// A design whose blocks split the treatments into {1, 2} and {3, 4}: the
// analysis completes with 2 treatment df and reports the disconnection.
TEST(BlockDesigns, DisconnectedDesignReportsAndCompletes) {
  const double y[] = {1.0, 2.5, 1.7, 2.1, 4.0, 3.2, 5.1, 3.9};
  const int it[] = {1, 2, 1, 2, 3, 4, 3, 4};
  const BlockResult r = analyse(8, y, Qel_SerialBlocks, 4, 4, it);
  EXPECT_EQ(r.rec.code, QE_G04BB_DESIGN);
  EXPECT_EQ(r.table[5], 2.0);
  EXPECT_EQ(r.table[10], 7.0 - 3.0 - 2.0);
  EXPECT_GT(r.table[12], 0.0);
  EXPECT_GT(r.table[8], 0.0);
}

// A NaN in y reaches every result that depends on y (the sums of squares,
// mean squares, F statistics and significances, the means, the residuals
// and the scaled c) instead of a degenerate report, in the direct and in
// the intra-block analysis; the df, replications and efficiency factors
// do not depend on y.
TEST(BlockDesigns, NanInDataGivesNan) {
  auto check = [&](const BlockResult &r, const BlockResult &clean, bool blocks) {
    EXPECT_EQ(r.rec.code, 0) << r.rec.message;
    EXPECT_TRUE(std::isnan(r.grand));
    qel::testing::expect_nan_table(r.table.data(), clean.table.data(), blocks ? 0 : 1, 4);
    EXPECT_TRUE(qel::testing::all_nan(r.treat_means));
    EXPECT_TRUE(qel::testing::all_nan(r.resid));
    EXPECT_TRUE(qel::testing::all_nan(r.c));
    if (blocks) {
      EXPECT_TRUE(qel::testing::all_nan(r.block_means));
    }
    EXPECT_EQ(r.reps, clean.reps);
    EXPECT_EQ(r.eff, clean.eff);
  };
  {
    using C = ref::RcbdCase;
    std::vector<double> y(C::y, C::y + C::n);
    y[3] = std::nan("");
    check(analyse(C::n, y.data(), Qel_SerialBlocks, C::nblock, C::nt, C::it),
          analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it), true);
    check(analyse(C::n, y.data(), Qel_NoBlocks, 0, C::nt, C::it), analyse(C::n, C::y, Qel_NoBlocks, 0, C::nt, C::it),
          false);
  }
  {
    using C = ref::BibdCase;
    std::vector<double> y(C::y, C::y + C::n);
    y[C::n - 1] = std::nan("");
    check(analyse(C::n, y.data(), Qel_SerialBlocks, C::nblock, C::nt, C::it),
          analyse(C::n, C::y, Qel_SerialBlocks, C::nblock, C::nt, C::it), true);
  }
}

// Workspace of nt(nt+1) doubles beyond the allocator's int: QE_ALLOC_FAIL.
TEST(BlockDesigns, WorkspaceBeyondIntIsAllocationFailure) {
  const double y[4] = {1, 2, 3, 4};
  const int it[4] = {1, 2, 1, 2};
  double grand, bm[2], tm[2], table[20], c[4], resid[4], eff[2];
  int reps[2];
  QelErrorRecord rec{};
  g04bbc(4, y, Qel_SerialBlocks, 2, 20000, it, &grand, bm, tm, table, c, 20000, reps, resid, eff, 0.0, 0, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

TEST(BlockDesigns, Failures) {
  struct Args {
    int n = 6;
    std::vector<double> y = {1.0, 2.0, 3.5, 2.5, 4.0, 3.0};
    Qel_BlockKind blocks = Qel_SerialBlocks;
    int iblock = 2, nt = 3;
    std::vector<int> it = {1, 2, 3, 3, 1, 2};
    int tdc = 3;
    double tol = 0.0;
    int irdf = 0;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::blocks, 7), {QE_BAD_PARAM, illegal_parameter("blocks")}},
      {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
      {set(&Args::nt, 0), {QE_INT_ARG_LT, contains("nt must not be less than 1: nt = 0.")}},
      {set(&Args::iblock, 1),
       {QE_INT, "QE_INT:\n  On entry, iblock = 1.\n  Constraint: iblock >= 2 when blocks != Qel_NoBlocks."}},
      {set(&Args::blocks, Qel_NoBlocks).set(&Args::nt, 1),
       {QE_INT, contains("nt = 1.\n  Constraint: nt >= 2 when blocks = Qel_NoBlocks.")}},
      {set(&Args::tdc, 2), {QE_2_INT_ARG_LT, contains("tdc =  2 while nt =  3")}},
      {set(&Args::tol, -1.0), {QE_REAL_ARG_LT, contains("tol must not be less than 0.0: tol = -1")}},
      {set(&Args::tol, std::nan("")), {QE_REAL_ARG_LT, contains("tol must not be less than 0.0")}},
      {set(&Args::irdf, -1), {QE_INT_ARG_LT, contains("irdf must not be less than 0: irdf = -1.")}},
      {set(&Args::iblock, 4),
       {QE_INT_2, "QE_INT_2:\n  On entry, n = 6, iblock = 4.\n  Constraint: when iblock >=2, n must be a multiple of "
                  "iblock."}},
      {set(&Args::it, std::vector<int>{1, 2, 3, 3, 4, 2}),
       {QE_INTARR, "QE_INTARR:\n  On entry, it[4] = 4.\n  Constraint: 1 <= it[i-1] <= nt, for i = 1,2,...,n."}},
      {set(&Args::it, std::vector<int>{1, 2, 1, 2, 1, 2}), {QE_IT_ARRAY, nullptr}},
      {set(&Args::y, std::vector<double>(6, 2.0)),
       {QE_ARRAY_CONSTANT, "QE_ARRAY_CONSTANT:\n  On entry, the elements of the array y are constant."}},
      // Every block holds one treatment twice: confounded.
      {set(&Args::iblock, 3).set(&Args::it, std::vector<int>{1, 1, 2, 2, 3, 3}), {QE_G04BB_TREAT, nullptr}},
      // Total df 6 - 5 = 1: no residual df.
      {set(&Args::irdf, 5), {QE_G04BB_RES_DF, nullptr}},
      {set(&Args::y, std::vector<double>{}), {QE_BAD_PARAM, illegal_parameter("y")}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double grand, bm[4], tm[3], table[20], c[9], resid[6], eff[3];
        int reps[3];
        QelErrorRecord rec{};
        g04bbc(a.n, a.y.empty() ? nullptr : a.y.data(), a.blocks, a.iblock, a.nt, a.it.data(), &grand, bm, tm,
               table, c, a.tdc, reps, resid, eff, a.tol, a.irdf, &rec);
        return rec;
      },
      rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
