// The two-way table analysis against R (chisq.test with and without the
// continuity correction, fisher.test's tails), its edge cases and its
// failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "nonparam/g11/qel_g11.h"
#include "nonparam/g11/tests/tables_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::tables::kRegions;
using qel::reference::tables::kTables;
using qel::testing::illegal_parameter;
using qel::testing::set;

struct TableResult {
  std::vector<double> expected, contrib;
  double prob = -1, chisq = -1, lrstat = -1, df = -1;
  QelErrorRecord rec{};
};

TableResult analyse(int nrow, int ncol, const int *counts, int tdt) {
  TableResult r;
  r.expected.assign(static_cast<std::size_t>(nrow) * tdt, -7.0);
  r.contrib.assign(static_cast<std::size_t>(nrow) * tdt, -7.0);
  g11aac(nrow, ncol, counts, tdt, r.expected.data(), r.contrib.data(), &r.prob, &r.chisq, &r.lrstat, &r.df, &r.rec);
  return r;
}

TableResult analyse(int nrow, int ncol, const std::vector<int> &counts) {
  return analyse(nrow, ncol, counts.data(), ncol);
}

TableResult reference_table(const ReferenceCase &c) {
  const auto &t = kTables[static_cast<int>(c.arg[0])];
  return analyse(t.nrow, t.ncol, t.counts, t.ncol);
}

// The expected counts and contributions are a few roundings each; the
// statistics sums of them.  The exact probabilities are sums of a few
// hypergeometric terms; the chi-square tails carry the 5e-6 relative
// accuracy of the chi-square routine (22517998136 units).
TEST(G11aac, AgainstR) {
  sweep(kRegions, "g11aac_expected", "g11aac", {{"cells", 4}},
        [](const ReferenceCase &c) { return reference_table(c).expected[static_cast<int>(c.arg[1])]; });
  sweep(kRegions, "g11aac_contrib", "g11aac", {{"cells", 64}},
        [](const ReferenceCase &c) { return reference_table(c).contrib[static_cast<int>(c.arg[1])]; });
  sweep(kRegions, "g11aac_chisq", "g11aac", {{"pearson", 64}, {"yates", 64}},
        [](const ReferenceCase &c) { return reference_table(c).chisq; });
  sweep(kRegions, "g11aac_lrstat", "g11aac", {{"tables", 64}},
        [](const ReferenceCase &c) { return reference_table(c).lrstat; });
  sweep(kRegions, "g11aac_prob", "g11aac", {{"pearson", 22517998136}, {"fisher", 64}, {"yates", 22517998136}},
        [](const ReferenceCase &c) {
          const TableResult r = reference_table(c);
          EXPECT_TRUE(r.rec.code == 0 || r.rec.code == QE_LOW_EXPECTED_FREQ) << r.rec.code;
          return r.prob;
        });
}

TEST(G11aac, DegreesOfFreedomAndReports) {
  for (const auto &t : kTables) {
    SCOPED_TRACE(t.name);
    const TableResult r = analyse(t.nrow, t.ncol, t.counts, t.ncol);
    EXPECT_EQ(r.df, static_cast<double>((t.nrow - 1) * (t.ncol - 1)));
  }
}

// At N = 40 the exact probability is used and an expected count below 0.5
// is not reported; one more observation takes the chi-square path, which
// reports it.  The corrected statistic is not clipped at 0.
TEST(G11aac, ExactPathUpToForty) {
  const TableResult exact = analyse(2, 2, {0, 1, 1, 38});
  EXPECT_EQ(exact.rec.code, 0);
  EXPECT_EQ(exact.df, 1.0);
  EXPECT_NEAR(exact.expected[0], 1.0 / 40.0, 1e-17);
  // The count of the first cell is 0 with probability 39/40 and at least 0
  // with probability 1: the smaller tail, 39/40, gives exactly 1.
  EXPECT_EQ(exact.prob, 1.0);

  const TableResult chi = analyse(2, 2, {0, 1, 1, 39});
  EXPECT_EQ(chi.rec.code, QE_LOW_EXPECTED_FREQ);
  // X = |0 - 1| - 41/2 = -19.5: X^2 / (1 * 40) * 41 / (1 * 40).
  EXPECT_NEAR(chi.chisq, 9.74390625, 9.74390625 * 4 * DBL_EPSILON);
  EXPECT_EQ(chi.df, 1.0);
  EXPECT_GT(chi.prob, 0.0);
  EXPECT_LT(chi.prob, 0.01);
}

// The smaller tail of the exact distribution at least 0.5 gives exactly 1;
// |ad - bc| < N/2 gives the square of a negative number.
TEST(G11aac, SmallTableProbabilityOneAndUnclippedCorrection) {
  const TableResult r = analyse(2, 2, {1, 1, 1, 1});
  EXPECT_EQ(r.rec.code, 0);
  EXPECT_EQ(r.prob, 1.0);
  // X = 0 - 2: 4 / (2 * 2) * 4 / (2 * 2).
  EXPECT_EQ(r.chisq, 1.0);
}

// A zero column of a larger table: zero expected counts and contributions,
// the usual degrees of freedom and the low-count report.
TEST(G11aac, ZeroColumnOfALargerTable) {
  const TableResult r = analyse(3, 3, {1, 0, 2, 3, 0, 4, 5, 0, 6});
  EXPECT_EQ(r.rec.code, QE_LOW_EXPECTED_FREQ);
  EXPECT_EQ(r.df, 4.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.expected[i * 3 + 1], 0.0);
    EXPECT_EQ(r.contrib[i * 3 + 1], 0.0);
  }
  EXPECT_GT(r.prob, 0.0);
}

// A stride beyond ncol: the extra columns are left as they were.
TEST(G11aac, StrideLeavesExtraColumns) {
  const int counts[] = {12, 5, 7, -99, 3, 14, 9, -99};
  const TableResult wide = analyse(2, 3, counts, 4);
  const int packed[] = {12, 5, 7, 3, 14, 9};
  const TableResult tight = analyse(2, 3, packed, 3);
  EXPECT_EQ(wide.rec.code, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(wide.expected[i * 4 + 3], -7.0);
    EXPECT_EQ(wide.contrib[i * 4 + 3], -7.0);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(wide.expected[i * 4 + j], tight.expected[i * 3 + j]);
      EXPECT_EQ(wide.contrib[i * 4 + j], tight.contrib[i * 3 + j]);
    }
  }
  EXPECT_EQ(wide.chisq, tight.chisq);
  EXPECT_EQ(wide.prob, tight.prob);
}

// Totals beyond the 32-bit range are summed without wrapping.
TEST(G11aac, TotalsBeyondThirtyTwoBits) {
  const int g = 1000000000;
  const TableResult even = analyse(3, 3, std::vector<int>(9, g));
  EXPECT_EQ(even.rec.code, 0);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(even.expected[c], 1e9);
  EXPECT_EQ(even.chisq, 0.0);
  EXPECT_EQ(even.lrstat, 0.0);
  EXPECT_EQ(even.prob, 1.0);

  const TableResult two = analyse(2, 2, {2 * g, g, g, 2 * g});
  EXPECT_EQ(two.rec.code, 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(two.expected[c], 1.5e9);
  // Exact rational value of the corrected statistic; R's 2 sum o log(o/e).
  EXPECT_NEAR(two.chisq, 666666665.3333334, 666666665.3333334 * 8 * DBL_EPSILON);
  EXPECT_NEAR(two.lrstat, 679596147.18158913, 679596147.18158913 * 64 * DBL_EPSILON);
  EXPECT_EQ(two.prob, 0.0);
}

TEST(G11aac, Failures) {
  struct Args {
    int nrow = 3, ncol = 2, tdt = 2;
    std::vector<int> counts{4, 5, 6, 7, 8, 9};
    bool null_expected = false, null_df = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        std::vector<double> expected(12, -1.0), contrib(12, -1.0);
        double prob = -1, chisq = -1, lrstat = -1, df = -1;
        QelErrorRecord rec{};
        g11aac(a.nrow, a.ncol, a.counts.data(), a.tdt, a.null_expected ? nullptr : expected.data(), contrib.data(),
               &prob, &chisq, &lrstat, a.null_df ? nullptr : &df, &rec);
        EXPECT_EQ(prob, -1.0);
        EXPECT_EQ(df, -1.0);
        return rec;
      },
      {
          {set(&Args::nrow, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nrow must not be less than 2: nrow = 1."}},
          {set(&Args::ncol, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ncol must not be less than 2: ncol = 1."}},
          {set(&Args::tdt, 1),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdt =  1 while ncol =  2.\n  These parameters must satisfy tdt >= ncol."}},
          {set(&Args::counts, std::vector<int>{4, 5, 6, 7, 8, -3}),
           {QE_2D_INT_ARR_ELEM,
            "QE_2D_INT_ARR_ELEM:\n  On entry, nobst[2][1]=-3.\n  All elements of this array must be >= 0."}},
          {set(&Args::counts, std::vector<int>(6, 0)),
           {QE_2D_INT_ARR_ELEMS,
            "QE_2D_INT_ARR_ELEMS:\n  On entry, all elements of the array nobst are 0.\n  At least one element of "
            "this array must be > 0."}},
          {set(&Args::nrow, 2).set(&Args::counts, std::vector<int>{0, 0, 3, 4}), {QE_TABLE_DEGENERATE, nullptr}},
          {set(&Args::null_expected, true), {QE_BAD_PARAM, illegal_parameter("expected")}},
          {set(&Args::null_df, true), {QE_BAD_PARAM, illegal_parameter("df")}},
      });
}

// The rows before a negative count have their totals parked; the degenerate
// 2 by 2 table has its expected counts and uncorrected statistics.
TEST(G11aac, OutputsOnFailure) {
  const TableResult neg = analyse(3, 2, {4, 5, 6, 7, 8, -3});
  EXPECT_EQ(neg.rec.code, QE_2D_INT_ARR_ELEM);
  EXPECT_EQ(neg.expected[1], 9.0);
  EXPECT_EQ(neg.expected[3], 13.0);
  EXPECT_EQ(neg.expected[5], -7.0);

  const TableResult degenerate = analyse(2, 2, {0, 0, 3, 4});
  EXPECT_EQ(degenerate.rec.code, QE_TABLE_DEGENERATE);
  EXPECT_EQ(degenerate.expected[2], 3.0);
  EXPECT_EQ(degenerate.expected[3], 4.0);
  EXPECT_EQ(degenerate.chisq, 0.0);
  EXPECT_EQ(degenerate.lrstat, 0.0);
  EXPECT_EQ(degenerate.prob, -1.0);
  EXPECT_EQ(degenerate.df, -1.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
