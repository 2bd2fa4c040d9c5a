// g02brc against R's Kendall and Spearman correlations with ties, over all
// and over chosen observations and variables; the tie ranking's terms; the
// degenerate cases and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "failure_table.h"
#include "regression/internal_correlation.h"
#include "regression/qel_g02.h"
#include "regression_correlation_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::regression_correlation;

// Off-diagonal entries must match the reference to this absolute tolerance, while every diagonal
// entry is compared exactly with 1.
constexpr double kTol = 1e-14;

// Spearman's coefficients above the diagonal, Kendall's below.
void expect_matrix(const std::vector<double> &corr, int tdc, int nvar, const double *kendall,
                   const double *spearman) {
  // Walks the nvar by nvar block of corr, whose rows are tdc apart. The reference arrays are full
  // nvar by nvar matrices with rows nvar apart, and only one triangle of each is read. Any columns
  // from nvar up to tdc are left to the caller to check.
  for (int a = 0; a < nvar; ++a)
    for (int b = 0; b < nvar; ++b) {
      const double got = corr[static_cast<std::size_t>(a * tdc + b)];
      if (a == b) {
        EXPECT_EQ(got, 1.0) << a;
      } else {
        // An entry above the diagonal (a < b) is taken from the Spearman reference, and one below
        // it from the Kendall reference, both at the same row-major position.
        const double want = a < b ? spearman[a * nvar + b] : kendall[a * nvar + b];
        EXPECT_NEAR(got, want, kTol) << a << ", " << b;
      }
    }
}

TEST(RankCorrelation, MatchesR) {
  // Four rows with tdc 5 leave one spare column per row. The -7 sentinel shows any write outside
  // the 4 by 4 block.
  std::vector<double> corr(4 * 5, -7.0);
  QelErrorRecord rec{};
  // Null svar and sobs select every variable and every observation.
  g02brc(ref::kRankN, 4, ref::kRankX, 4, nullptr, nullptr, corr.data(), 5, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  expect_matrix(corr, 5, 4, ref::kRankKendall, ref::kRankSpearman);
  // corr[4] is row 0, column 4, the spare column, which must keep its sentinel.
  EXPECT_EQ(corr[4], -7.0);

  // Observations and variables chosen: the result is packed to them.
  std::vector<double> sub(16, -7.0);
  // With the selections the result is a 3 by 3 block stored with tdc 4.
  g02brc(ref::kRankN, 4, ref::kRankX, 4, ref::kRankSvar, ref::kRankSobs, sub.data(), 4, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  expect_matrix(sub, 4, 3, ref::kRankSubKendall, ref::kRankSubSpearman);
  // sub[3] is the spare column of row 0, and sub[15] lies in row 3, past the three packed rows;
  // both stay unwritten.
  EXPECT_EQ(sub[3], -7.0);
  EXPECT_EQ(sub[15], -7.0);
}

// Ranks 0, 1.5, 1.5, 3 for a tied pair: P = 6 - 1 = 5, Q = 30 - 3 = 27;
// and a run of three with a run of two.
TEST(RankCorrelation, TieTerms) {
  // Each case gives data y, the zero-based tie-averaged ranks expected from qel_rank_ties, and the
  // two tie terms. The numbers fit P = k(k-1)/2 - sum t(t-1)/2 and Q = (k^3-k)/2 - sum (t^3-t)/2
  // over runs of length t. For example, the second case has k = 6 with runs of 3 and 2: P = 15 - 3
  // - 1 and Q = 105 - 12 - 3. Three equal values give 0 and 0.
  struct Case {
    std::vector<double> y;
    std::vector<double> rank;
    double p, q;
  };
  const Case cases[] = {
      {{4.0, 7.0, 7.0, 9.0}, {0.0, 1.5, 1.5, 3.0}, 5.0, 27.0},
      {{2.0, 1.0, 2.0, 2.0, 1.0, 3.0}, {3.0, 0.5, 3.0, 3.0, 0.5, 5.0}, 15.0 - 3.0 - 1.0, 105.0 - 12.0 - 3.0},
      {{5.0, 5.0, 5.0}, {1.0, 1.0, 1.0}, 0.0, 0.0},
      {{3.0, 1.0}, {1.0, 0.0}, 1.0, 3.0},
  };
  for (const Case &c : cases) {
    const int k = static_cast<int>(c.y.size());
    // The index vector of a stable ascending sort.
    std::vector<int> index(c.y.size());
    for (int i = 0; i < k; ++i) index[static_cast<std::size_t>(i)] = i;
    // Sorting the indices rather than the values gives the ascending order that qel_rank_ties
    // reads. The stable sort keeps tied entries in their input order.
    std::stable_sort(index.begin(), index.end(), [&](int a, int b) { return c.y[a] < c.y[b]; });
    // The sentinels in rank, p and q show any output the routine leaves unwritten.
    std::vector<double> rank(c.y.size(), -7.0);
    double p = -7, q = -7;
    qel::qel_rank_ties(k, c.y.data(), index.data(), rank.data(), &p, &q);
    // Exact comparison is used because averages of small integer positions are exact in double.
    EXPECT_EQ(rank, c.rank);
    EXPECT_EQ(p, c.p);
    EXPECT_EQ(q, c.q);
  }
}

// Same order: both 1; opposite order: both -1; a constant variable: 0
// with every other, its diagonal 1.
TEST(RankCorrelation, ExtremesAndConstantVariable) {
  // Five observations of four variables, by rows. Column 1 rises with column 0, column 2 falls as
  // column 0 rises, and column 3 is always 4.
  const double x[] = {1, 10, -1, 4, 2, 20, -2, 4, 3, 30, -3, 4, 4, 40, -4, 4, 5, 50, -5, 4};
  std::vector<double> corr(16, -7.0);
  QelErrorRecord rec{};
  g02brc(5, 4, x, 4, nullptr, nullptr, corr.data(), 4, &rec);
  EXPECT_EQ(rec.code, 0);
  // corr[1] (row 0, column 1, Spearman) and corr[4] (row 1, column 0, Kendall) both give the
  // agreement of columns 0 and 1.
  EXPECT_EQ(corr[1], 1.0);
  EXPECT_EQ(corr[4], 1.0);
  // corr[2] and corr[8] pair column 0 with column 2 in the two triangles.
  EXPECT_EQ(corr[2], -1.0);
  EXPECT_EQ(corr[8], -1.0);
  for (int j = 0; j < 3; ++j) {
    // The constant variable's row (index 12 + j) and column (index j*4 + 3) must be exactly 0.
    EXPECT_EQ(corr[static_cast<std::size_t>(j * 4 + 3)], 0.0);
    EXPECT_EQ(corr[static_cast<std::size_t>(12 + j)], 0.0);
  }
  EXPECT_EQ(corr[15], 1.0);

  // One variable chosen: only corr[0] is written.
  const int one[] = {0, 0, 1, 0};
  std::vector<double> single(16, -7.0);
  g02brc(5, 4, x, 4, one, nullptr, single.data(), 4, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(single[0], 1.0);
  for (std::size_t k = 1; k < 16; ++k) EXPECT_EQ(single[k], -7.0);
}

TEST(RankCorrelation, Failures) {
  struct Args {
    // The defaults are a valid call: 3 observations of 2 variables, all of them selected.
    int n = 3, m = 2, tdx = 2, tdc = 2;
    std::vector<int> svar = {1, 1};
    std::vector<int> sobs = {1, 1, 1};
  };
  const double x[] = {1, 2, 3, 1, 2, 3};
  using qel::testing::contains;
  using qel::testing::set;
  // Each entry changes the defaults and names the expected code together with either the whole
  // message or a part it must contain. In the first sobs entry both arrays are bad, yet only
  // sobs[1] is reported, so sobs is checked before svar and the first bad element is the one
  // named.
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        std::vector<double> corr(8, -7.0);
        QelErrorRecord rec{};
        g02brc(a.n, a.m, x, a.tdx, a.svar.data(), a.sobs.data(), corr.data(), a.tdc, &rec);
        // No failing call may write any element of corr.
        for (double v : corr) EXPECT_EQ(v, -7.0);
        return rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, contains("n must not be less than 2: n = 1.")}},
          {set(&Args::m, 1), {QE_INT_ARG_LT, contains("m must not be less than 2: m = 1.")}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
          {set(&Args::tdc, 1), {QE_2_INT_ARG_LT, contains("tdc =  1 while m =  2")}},
          {set(&Args::sobs, std::vector<int>{1, -2, -3}).set(&Args::svar, std::vector<int>{-1, 0}),
           {QE_INT_ARRAY_1,
            "QE_INT_ARRAY_1:\n  Value -2 given to sobs[1] not valid.\n  Correct range for elements of sobs is sobs[i] >= 0."}},
          {set(&Args::sobs, std::vector<int>{0, 1, 0}),
           {QE_SOBS_LOW,
            "QE_SOBS_LOW:\n  Too few observations have been selected.\n  On entry, sobs must contain at least 2 positive "
            "elements."}},
          {set(&Args::svar, std::vector<int>{0, -1}),
           {QE_INT_ARRAY_1,
            "QE_INT_ARRAY_1:\n  Value -1 given to svar[1] not valid.\n  Correct range for elements of svar is svar[i] >= 0."}},
          {set(&Args::svar, std::vector<int>{0, 0}), {QE_SVAR_LOW, contains("No variables have been selected.")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
