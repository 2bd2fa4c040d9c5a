// Random two-way tables with given totals: margins kept exactly, the
// frequencies of small tables against their exact multiple-hypergeometric
// probabilities (rational arithmetic in the generator), both storage
// orders, the set-up and draw modes, and the failures, including totals
// changed since the set-up.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/discrete_families_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = discrete_families_reference;

using Seed = testing::SeededAt<1, 1234, 5678, 91011, 1213>;

// Tests g05qdc, which fills an nrow x ncol integer table whose row and column sums equal totr and
// totc. It uses a vector r that holds the shape, the grand total N and the log-factorials. Mode 0
// only sets up r, mode 1 draws using an r set up earlier, and mode 2 does both in one call. The
// tests show that set-up consumes no random numbers and that mode 1 checks the totals again
// against r. Small tables are drawn 20000 times and their frequencies are tested by chi-square
// against the exact probabilities listed in the reference.
TEST(RandomTwoWayTables, FrequenciesMatchExactProbabilities) {
  for (const ref::TwoWayCase &c : ref::kTwoWay) {
    SCOPED_TRACE(c.name);
    int n = 0;
    for (int i = 0; i < c.nrow; ++i) n += c.totr[i];
    // r needs N + 4 elements: three for the shape and total, then ln k! for k = 0 to N at r[3 +
    // k].
    std::vector<double> r(static_cast<size_t>(n + 4));
    Seed s;
    constexpr int kDraws = 20000;
    std::map<std::vector<int>, int> counts;
    std::vector<int> x(static_cast<size_t>(c.nrow * c.ncol));
    QelErrorRecord rec{};
    // Mode 0 sets r up once; each mode-1 call below then draws one table from it.
    g05qdc(Qel_RowMajor, 0, c.nrow, c.ncol, c.totr, c.totc, x.data(), c.ncol, s.igen, s.iseed, r.data(), n + 4, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int d = 0; d < kDraws; ++d) {
      g05qdc(Qel_RowMajor, 1, c.nrow, c.ncol, c.totr, c.totc, x.data(), c.ncol, s.igen, s.iseed, r.data(), n + 4,
             &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      // counts is keyed by the whole table in row-major order with pdx = ncol, the same layout as
      // c.table.
      ++counts[x];
    }
    // Every table drawn is one with the margins; pool the rare ones.
    double stat = 0.0, pooled_expected = 0.0, pooled_observed = 0.0;
    int bins = 0, seen = 0;
    for (int t = 0; t < c.count; ++t) {
      const std::vector<int> table(c.table[t], c.table[t] + c.nrow * c.ncol);
      const auto it = counts.find(table);
      const double observed = it == counts.end() ? 0.0 : it->second;
      seen += static_cast<int>(observed);
      const double expected = kDraws * c.probability[t];
      // Bins expecting fewer than 5 draws are pooled into one bin; a probability of 0.0002 gives 4
      // expected draws and is pooled.
      if (expected < 5.0) {
        pooled_expected += expected;
        pooled_observed += observed;
        continue;
      }
      stat += (observed - expected) * (observed - expected) / expected;
      ++bins;
    }
    // seen counts only the listed tables, so equality shows that no draw fell outside the
    // enumerated set.
    EXPECT_EQ(seen, kDraws);
    if (pooled_expected > 0.0) {
      stat += (pooled_observed - pooled_expected) * (pooled_observed - pooled_expected) / pooled_expected;
      ++bins;
    }
    ASSERT_GE(bins, 2);
    EXPECT_LT(stat, ref::kChiSquare999[bins - 1]);
  }
}

TEST(RandomTwoWayTables, MarginsKeptInBothOrders) {
  // Row 1 and column 1 have zero totals, and both margins sum to 155.
  const int totr[] = {40, 0, 17, 93, 5};
  const int totc[] = {12, 0, 70, 31, 42};
  const int nrow = 5, ncol = 5, n = 155;
  std::vector<double> r(static_cast<size_t>(n + 4));
  std::vector<int> rows, cols;
  for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
    SCOPED_TRACE(order);
    Seed s;
    // pdx exceeds the minimum by 1 (row-major) or 2 (column-major), and x is prefilled with -9 so
    // the unused stride slots can be checked.
    const int pdx = order == Qel_RowMajor ? ncol + 1 : nrow + 2;
    std::vector<int> x(static_cast<size_t>(pdx * 5), -9);
    QelErrorRecord rec{};
    for (int d = 0; d < 50; ++d) {
      g05qdc(order, 2, nrow, ncol, totr, totc, x.data(), pdx, s.igen, s.iseed, r.data(), n + 4, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      // at(i, j) hides the layout: x[i*pdx + j] in row-major order, x[j*pdx + i] in column-major
      // order.
      auto at = [&](int i, int j) { return order == Qel_RowMajor ? x[static_cast<size_t>(i * pdx + j)] : x[static_cast<size_t>(j * pdx + i)]; };
      for (int i = 0; i < nrow; ++i) {
        int sum = 0;
        for (int j = 0; j < ncol; ++j) {
          ASSERT_GE(at(i, j), 0);
          sum += at(i, j);
        }
        ASSERT_EQ(sum, totr[i]);
      }
      for (int j = 0; j < ncol; ++j) {
        int sum = 0;
        for (int i = 0; i < nrow; ++i) sum += at(i, j);
        ASSERT_EQ(sum, totc[j]);
      }
      // The first table of each order is kept; both orders start from the same seed, so the two
      // must be equal.
      if (d == 0) {
        std::vector<int> &keep = order == Qel_RowMajor ? rows : cols;
        for (int i = 0; i < nrow; ++i)
          for (int j = 0; j < ncol; ++j) keep.push_back(at(i, j));
      }
    }
    // The stride gaps are untouched.
    if (order == Qel_RowMajor) {
      // x[ncol] is the first gap slot after row 0 in row-major order; x[nrow] is the first after
      // column 0 in column-major order.
      EXPECT_EQ(x[static_cast<size_t>(ncol)], -9);
    } else {
      EXPECT_EQ(x[static_cast<size_t>(nrow)], -9);
    }
  }
  EXPECT_EQ(rows, cols);  // the same table from the same stream
  // The vector: shape, total and log-factorials.
  EXPECT_EQ(r[0], nrow);
  EXPECT_EQ(r[1], ncol);
  EXPECT_EQ(r[2], n);
  // r[3] is ln 0! = 0, and r[3 + n] is ln n!, checked against lgamma(n + 1) to a relative 1e-12.
  EXPECT_EQ(r[3], 0.0);
  EXPECT_NEAR(r[3 + n], std::lgamma(n + 1.0), 1e-12 * std::lgamma(n + 1.0));
}

TEST(RandomTwoWayTables, SetUpThenDrawEqualsOneCall) {
  const int totr[] = {5, 9, 2}, totc[] = {6, 6, 4};
  std::vector<double> r0(20), r2(20);
  std::vector<int> x1(9, -1), x2(9, -1);
  Seed s1, s2;
  const Seed before = s1;
  QelErrorRecord rec{};
  // Mode 0 neither draws nor writes x, as the unchanged seed and x1[0] = -1 show.
  g05qdc(Qel_ColMajor, 0, 3, 3, totr, totc, x1.data(), 3, s1.igen, s1.iseed, r0.data(), 20, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_TRUE(same_state(s1, before));
  EXPECT_EQ(x1[0], -1);
  g05qdc(Qel_ColMajor, 1, 3, 3, totr, totc, x1.data(), 3, s1.igen, s1.iseed, r0.data(), 20, &rec);
  ASSERT_EQ(rec.code, 0);
  // Mode 2 on an equal fresh seed gives the same table and final state as set-up followed by mode
  // 1.
  g05qdc(Qel_ColMajor, 2, 3, 3, totr, totc, x2.data(), 3, s2.igen, s2.iseed, r2.data(), 20, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(x1, x2);
  EXPECT_TRUE(same_state(s1, s2));
  // All totals zero: a table of zeros without a draw.
  const int zr[] = {0, 0}, zc[] = {0, 0, 0};
  std::vector<int> z(6, 7);
  double rz[4];
  const Seed kept = s1;
  // With N = 0, r needs only 4 elements; the table is zeroed and no random number is used.
  g05qdc(Qel_RowMajor, 2, 2, 3, zr, zc, z.data(), 3, s1.igen, s1.iseed, rz, 4, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int v : z) EXPECT_EQ(v, 0);
  EXPECT_TRUE(same_state(s1, kept));
}

TEST(RandomTwoWayTables, Failures) {
  // The arrays are static because the default member initialisers of the local class Args can
  // refer only to variables with static storage.
  static const int totr[] = {3, 4}, totc[] = {2, 5};
  static const int negr[] = {-1, 8}, negc[] = {9, -2};
  static const int more[] = {3, 5};
  // Two rows of INT_MAX: the reported total 4294967294 (2 * 2147483647) shows the sum is formed
  // without int overflow.
  static const int big[] = {INT_MAX, INT_MAX};
  struct Args {
    Qel_StorageOrder order = Qel_RowMajor;
    int mode = 2, nrow = 2, ncol = 2;
    const int *tr = totr, *tc = totc;
    // nr defaults to 11 = N + 4 with N = 7, the smallest valid length.
    int pdx = 2, nr = 11;
  };
  testing::check_failures(
      Args{},
      [](Args &a) {
        testing::WatchedGenerator s{Seed{}};
        testing::FilledArray<int, 8> x(-7);
        testing::FilledArray<double, 16> r(-3.0);
        // r claims a set-up for a different shape, so a mode-1 call on the 2 x 2 table is refused;
        // r[3] must stay -3.0 because no refused call writes log-factorials.
        r[0] = 3.0;  // set up for a 3 x 2 table
        r[1] = 2.0;
        QelErrorRecord rec{};
        g05qdc(a.order, a.mode, a.nrow, a.ncol, a.tr, a.tc, x.data(), a.pdx, s.igen, s.iseed, r.data(), a.nr, &rec);
        EXPECT_TRUE(s.unmoved());
        EXPECT_TRUE(x.kept());
        EXPECT_EQ(r[3], -3.0);
        return rec;
      },
      {
          {set(&Args::nrow, 1), {QE_INT, "QE_INT:\n  On entry, nrow = 1.\n  Constraint: nrow >= 2.", 0}},
          {set(&Args::ncol, 0), {QE_INT, "QE_INT:\n  On entry, ncol = 0.\n  Constraint: ncol >= 2.", 0}},
          {set(&Args::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0.", 0}},
          {set(&Args::pdx, 1), {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 1, ncol = 2.\n  Constraint: pdx>=ncol.", 0}},
          {set(&Args::order, Qel_ColMajor).set(&Args::pdx, 1),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdx = 1, nrow = 2.\nConstraint: pdx >= nrow.", 3}},
          {set(&Args::order, 7), {QE_BAD_PARAM, testing::illegal_parameter("order"), 0}},
          {set(&Args::mode, 3), {QE_INT, "QE_INT:\n    On entry, mode = 3.\nConstraint: 0 <= mode <= 2. ", 1}},
          {set(&Args::mode, 0).set(&Args::tr, negr),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, totr has at least one negative element.",
            4}},
          {set(&Args::mode, 0).set(&Args::tc, negc),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, totc has at least one negative element.",
            4}},
          {set(&Args::tr, more),
           {2047,
            "QE_REAL_ARRAYS_SUM:\n    On entry, the arrays totr and totc do not sum to the same total:\ntotr array "
            "total is 8  totc array total is 7.",
            5}},
          {set(&Args::tr, big),
           {2047,
            "QE_REAL_ARRAYS_SUM:\n    On entry, the arrays totr and totc do not sum to the same total:\ntotr array "
            "total is 4294967294  totc array total is 7.",
            5}},
          {set(&Args::mode, 0).set(&Args::nr, 10),
           {QE_INT, "QE_INT:\n    On entry, nr not large enough,\nnr = 10. Minimum length required = 11.", 6}},
          {set(&Args::mode, 1),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    nrow or ncol is not the same as when r\nwas set up in a previous call.\nPrevious value "
            "of nrow = 3, nrow = 2.\nPrevious value of ncol = 2, ncol = 2.",
            7}},
      });
}

TEST(RandomTwoWayTables, ChangedTotalsRefusedInModeOne) {
  const int totr[] = {3, 4}, totc[] = {2, 5};
  // 11 = 7 + 4 elements fit the set-up total of 7.
  std::vector<double> r(11);
  Seed s;
  int x[4];
  QelErrorRecord rec{};
  g05qdc(Qel_RowMajor, 0, 2, 2, totr, totc, x, 2, s.igen, s.iseed, r.data(), 11, &rec);
  ASSERT_EQ(rec.code, 0);
  // Larger totals would read past the log-factorials.
  const int more_r[] = {30, 40}, more_c[] = {20, 50};
  const Seed before = s;
  g05qdc(Qel_RowMajor, 1, 2, 2, more_r, more_c, x, 2, s.igen, s.iseed, r.data(), 11, &rec);
  // Totals summing to 70 are refused, and the message gives both the previous and the new total.
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  EXPECT_STREQ(rec.message,
               "QE_PREV_CALL:\n    totr and totc are not the same as when r\nwas set up in a previous call.\nPrevious "
               "total = 7, total = 70.");
  // Negative or unequal totals are refused as in a set-up.
  const int neg_r[] = {-3, 10};
  g05qdc(Qel_RowMajor, 1, 2, 2, neg_r, totc, x, 2, s.igen, s.iseed, r.data(), 11, &rec);
  EXPECT_EQ(rec.code, QE_REAL_ARRAY_ELEM_CONS);
  const int odd_c[] = {2, 6};
  g05qdc(Qel_RowMajor, 1, 2, 2, totr, odd_c, x, 2, s.igen, s.iseed, r.data(), 11, &rec);
  EXPECT_EQ(rec.code, 2047);
  // A shorter vector than the total needs.
  g05qdc(Qel_RowMajor, 1, 2, 2, totr, totc, x, 2, s.igen, s.iseed, r.data(), 9, &rec);
  EXPECT_EQ(rec.code, QE_INT);
  // None of the refused draws moved the generator.
  EXPECT_TRUE(same_state(s, before));
  // Other totals with the same sum are allowed (they only need ln k! up to N).
  const int other_r[] = {6, 1}, other_c[] = {4, 3};
  g05qdc(Qel_RowMajor, 1, 2, 2, other_r, other_c, x, 2, s.igen, s.iseed, r.data(), 11, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(x[0] + x[1], 6);
  EXPECT_EQ(x[0] + x[2], 4);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
