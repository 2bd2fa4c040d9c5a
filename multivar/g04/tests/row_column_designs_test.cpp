// g04bcc against R: aov(y ~ row + col + trt) for a Latin square and a
// Youden square (the eigen-decomposition path), aov with replicates and
// rows and columns within them for two replicates of a Latin square; the
// failures.
#include <gtest/gtest.h>

#include <algorithm>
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

struct RowColumnResult {
  double grand = 0.0;
  std::vector<double> treat_means, table = std::vector<double>(30, -1.0), c, rep_means, row_means, col_means, resid,
                                   eff;
  std::vector<int> reps;
  QelErrorRecord rec{};
};

RowColumnResult analyse(int nrep, int nrow, int ncol, const double *y, int nt, const int *it, double tol = 0.0,
                        int irdf = 0) {
  RowColumnResult r;
  const int n = nrep * nrow * ncol;
  r.treat_means.assign(nt, -1.0);
  r.c.assign(static_cast<std::size_t>(nt) * nt, -1.0);
  r.rep_means.assign(nrep, -1.0);
  r.row_means.assign(nrep * nrow, -1.0);
  r.col_means.assign(nrep * ncol, -1.0);
  r.resid.assign(n, -1.0);
  r.eff.assign(nt, -1.0);
  r.reps.assign(nt, -1);
  g04bcc(nrep, nrow, ncol, y, nt, it, &r.grand, r.treat_means.data(), r.table.data(), r.c.data(), nt, r.reps.data(),
         r.rep_means.data(), r.row_means.data(), r.col_means.data(), r.resid.data(), r.eff.data(), tol, irdf, &r.rec);
  return r;
}

// `complete`: every row and column holds every treatment once, so the
// efficiency factors are all 1.
template <class C>
void check_case(bool complete, double tol) {
  const RowColumnResult r = analyse(C::nrep, C::nrow, C::ncol, C::y, C::nt, C::it);
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  expect_table(r.table.data(), C::table, 6, tol);
  expect_mixed_close(r.treat_means, C::treat_means, tol, "treatment means");
  expect_mixed_close(r.c, C::c, tol, "c");
  expect_mixed_close(r.resid, C::resid, tol, "residuals");
  if (C::nrep > 1) expect_mixed_close(r.rep_means, C::rep_means, tol, "replicate means");
  expect_mixed_close(r.row_means, C::row_means, tol, "row means");
  expect_mixed_close(r.col_means, C::col_means, tol, "column means");
  const std::vector<double> ones(C::nt, 1.0);
  expect_mixed_close(r.eff, complete ? std::span<const double>(ones) : std::span<const double>(C::eff), 1e-12,
                     "efficiency factors");
  EXPECT_NEAR(r.grand, C::grand, 1e-12 * C::grand);
  for (int j = 0; j < C::nt; ++j) EXPECT_EQ(r.reps[j], C::reps[j]);
}

// Replicate row zero; rows, columns and treatments on 3 df, residual on 6.
TEST(RowColumnDesigns, LatinSquareMatchesAov) {
  check_case<ref::Latin1Case>(true, 1e-11);
  const RowColumnResult r = analyse(1, 4, 4, ref::Latin1Case::y, 4, ref::Latin1Case::it);
  EXPECT_EQ(r.table[5], 3.0);
  EXPECT_EQ(r.table[20], 6.0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(r.table[k], 0.0);
}

// The replicate row on 1 df; rows and columns on 2 (n - 1) each.
TEST(RowColumnDesigns, ReplicatedLatinSquareMatchesAov) {
  check_case<ref::Latin2Case>(true, 1e-11);
}

TEST(RowColumnDesigns, YoudenSquareMatchesAov) {
  check_case<ref::YoudenCase>(false, 1e-10);
  // tol = 0 is 1e-5.
  using C = ref::YoudenCase;
  const RowColumnResult a = analyse(1, C::nrow, C::ncol, C::y, C::nt, C::it, 0.0);
  const RowColumnResult b = analyse(1, C::nrow, C::ncol, C::y, C::nt, C::it, 1e-5);
  EXPECT_EQ(a.table, b.table);
  EXPECT_EQ(a.c, b.c);
}

// A NaN in y reaches every result that depends on y (the sums of squares,
// mean squares, F statistics and significances, the means, the residuals
// and the scaled c), in the direct and in the eigen-decomposition analysis;
// the df, replications and efficiency factors do not depend on y.
template <class C>
void check_nan_case() {
  constexpr int n = C::nrep * C::nrow * C::ncol;
  std::vector<double> y(C::y, C::y + n);
  y[n / 2] = std::nan("");
  const RowColumnResult r = analyse(C::nrep, C::nrow, C::ncol, y.data(), C::nt, C::it);
  const RowColumnResult clean = analyse(C::nrep, C::nrow, C::ncol, C::y, C::nt, C::it);
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_TRUE(std::isnan(r.grand));
  qel::testing::expect_nan_table(r.table.data(), clean.table.data(), C::nrep > 1 ? 0 : 1, 6);
  EXPECT_TRUE(qel::testing::all_nan(r.treat_means));
  EXPECT_TRUE(qel::testing::all_nan(r.resid));
  EXPECT_TRUE(qel::testing::all_nan(r.c));
  EXPECT_TRUE(qel::testing::all_nan(r.row_means));
  EXPECT_TRUE(qel::testing::all_nan(r.col_means));
  if (C::nrep > 1) {
    EXPECT_TRUE(qel::testing::all_nan(r.rep_means));
  }
  EXPECT_EQ(r.reps, clean.reps);
  EXPECT_EQ(r.eff, clean.eff);
}

TEST(RowColumnDesigns, NanInDataGivesNan) {
  check_nan_case<ref::Latin2Case>();
  check_nan_case<ref::YoudenCase>();
}

// Workspace of nt * nt doubles beyond the allocator's int: QE_ALLOC_FAIL.
TEST(RowColumnDesigns, WorkspaceBeyondIntIsAllocationFailure) {
  const double y[4] = {1, 2, 3, 4};
  const int it[4] = {1, 2, 2, 1};
  double grand, tm[2], table[30], c[4], rm[1], rowm[2], colm[2], resid[4], eff[2];
  int reps[2];
  QelErrorRecord rec{};
  g04bcc(1, 2, 2, y, 20000, it, &grand, tm, table, c, 20000, reps, rm, rowm, colm, resid, eff, 0.0, 0, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

TEST(RowColumnDesigns, Failures) {
  using L = ref::Latin1Case;
  struct Args {
    int nrep = 1, nrow = 4, ncol = 4;
    std::vector<double> y = std::vector<double>(L::y, L::y + 16);
    int nt = 4;
    std::vector<int> it = std::vector<int>(L::it, L::it + 16);
    int tdc = 4;
    double tol = 0.0;
    int irdf = 0;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  // Two replicates of a 2 by 2 square whose treatment 3 first appears in
  // the second replicate.
  const std::vector<int> late = {1, 2, 2, 1, 3, 1, 1, 3};
  const std::vector<double> y8 = {1.0, 2.0, 3.5, 2.5, 4.0, 3.0, 2.0, 5.0};
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::nrep, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nrep must not be less than 1: nrep = 0."}},
      {set(&Args::nrow, 1), {QE_INT_ARG_LT, contains("nrow must not be less than 2: nrow = 1.")}},
      {set(&Args::ncol, 1), {QE_INT_ARG_LT, contains("ncol must not be less than 2: ncol = 1.")}},
      {set(&Args::nt, 0), {QE_INT_ARG_LT, contains("nt must not be less than 1: nt = 0.")}},
      {set(&Args::tdc, 3), {QE_2_INT_ARG_LT, contains("tdc =  3 while nt =  4")}},
      {set(&Args::tol, -1e-3), {QE_REAL_ARG_LT, contains("tol must not be less than 0.0: tol = -0.001.")}},
      {set(&Args::irdf, -2), {QE_INT_ARG_LT, contains("irdf must not be less than 0: irdf = -2.")}},
      {set(&Args::it, std::vector<int>{1, 2, 3, 4, 2, 1, 4, 3, 3, 4, 1, 2, 4, 3, 2, 5}),
       {QE_ARRAY_CONS, "QE_ARRAY_CONS:\n  The contents of array it are not valid.\n  Constraint: if nt >= 2, 1 <= "
                       "it[i] <= nt, for i=0,1,2,...nrep*nrow*ncol."}},
      {set(&Args::nrep, 2).set(&Args::nrow, 2).set(&Args::ncol, 2).set(&Args::nt, 3).set(&Args::tdc, 3)
           .set(&Args::it, late).set(&Args::y, y8),
       {QE_ARRAY_CONS, contains("Constraint: some value of it = j for all j = 1,2,...nt.")}},
      {set(&Args::y, std::vector<double>(16, 7.0)),
       {QE_ARRAY_CONSTANT, "QE_ARRAY_CONSTANT:\n  On entry, the elements of the array y are constant."}},
      // Total df 16 - 12 = 4 against 9 for rows, columns and treatments.
      {set(&Args::irdf, 12), {QE_G04BC_RESD, nullptr}},
      {set(&Args::y, std::vector<double>{}), {QE_BAD_PARAM, illegal_parameter("y")}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double grand, tm[4], table[30], c[16], rm[2], rowm[8], colm[8], resid[16], eff[4];
        int reps[4];
        QelErrorRecord rec{};
        g04bcc(a.nrep, a.nrow, a.ncol, a.y.empty() ? nullptr : a.y.data(), a.nt, a.it.data(), &grand, tm, table, c,
               a.tdc, reps, rm, rowm, colm, resid, eff, a.tol, a.irdf, &rec);
        return rec;
      },
      rows);
}

// Each row holds one treatment: the rows absorb the treatments, whose
// information matrix is zero.
TEST(RowColumnDesigns, TreatmentsConfoundedWithRows) {
  const double y[4] = {1.0, 2.0, 3.5, 2.5};
  const int it[4] = {1, 1, 2, 2};
  const RowColumnResult r = analyse(1, 2, 2, y, 2, it);
  EXPECT_EQ(r.rec.code, QE_G04BC_REPS);
}

// Treatments 1 and 2 fill rows 1 and 2, treatments 3 and 4 rows 3 and 4,
// each twice a row and once a column: the contrast between the two pairs
// is lost to the rows.  The information matrix 4I - diag(2J, 2J) has the
// eigenvalues 0, 0, 4, 4, so the treatments have 2 df, the efficiency
// factors are 0, 0, 1, 1, and the design is disconnected: reported, with
// the analysis completed (the sequential sums of squares add up to the
// total, and c is formed).
TEST(RowColumnDesigns, DisconnectedDesignIsAnalysed) {
  const int it[16] = {1, 2, 1, 2, 2, 1, 2, 1, 3, 4, 3, 4, 4, 3, 4, 3};
  const double y[16] = {4.1, 6.3, 3.8, 5.2, 7.0, 2.9, 6.6, 4.4, 9.5, 8.1, 10.2, 7.7, 6.9, 11.3, 8.8, 9.9};
  const RowColumnResult r = analyse(1, 4, 4, y, 4, it);
  EXPECT_EQ(r.rec.code, QE_G04BC_DISCON) << r.rec.message;
  auto table = [&](int row, int col) { return r.table[static_cast<std::size_t>(row) * 5 + col]; };
  EXPECT_EQ(table(1, 0), 3.0);  // rows
  EXPECT_EQ(table(2, 0), 3.0);  // columns
  EXPECT_EQ(table(3, 0), 2.0);  // treatments
  EXPECT_EQ(table(4, 0), 7.0);  // residual
  EXPECT_EQ(table(5, 0), 15.0);
  const double sum = table(1, 1) + table(2, 1) + table(3, 1) + table(4, 1);
  EXPECT_NEAR(sum, table(5, 1), 1e-12 * table(5, 1));
  EXPECT_GT(table(4, 1), 0.0);
  std::vector<double> eff = r.eff;
  std::sort(eff.begin(), eff.end());
  const double expected_eff[4] = {0.0, 0.0, 1.0, 1.0};
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(eff[j], expected_eff[j], 1e-12) << j;
  for (int j = 0; j < 4; ++j) EXPECT_GT(r.c[static_cast<std::size_t>(j) * 4 + j], 0.0) << j;
}

}  // namespace QEL_UNITY_ID
}  // namespace
