// The multiway table of statistics against R (tapply, weighted.mean and
// weighted sums of squares), built in one call and split over several; the
// cell-index conversion; the failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "nonparam/g11/internal.h"
#include "nonparam/g11/tests/tables_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::tables::kMultiFactors;
using qel::reference::tables::kMultiLevels;
using qel::reference::tables::kMultiN;
using qel::reference::tables::kMultiWt;
using qel::reference::tables::kMultiY;
using qel::reference::tables::kRegions;
using qel::testing::illegal_parameter;
using qel::testing::set;

// Indexed by a reference case's arg[1]: 0 is no weights, 1 is Qel_Weights and 2 is Qel_Weightsvar.
constexpr Qel_WeightKind kWeights[] = {Qel_NoWeights, Qel_Weights, Qel_Weightsvar};

// Buffers filled with -5 so that anything left unwritten stays visible. auxt is twice the size of
// table; a 6-cell table has its running values read back from auxt[0..5] and auxt[6..11].
struct MultiTable {
  std::vector<double> table = std::vector<double>(24, -5.0);
  std::vector<double> auxt = std::vector<double>(48, -5.0);
  std::vector<int> icount = std::vector<int>(24, -5);
  std::vector<int> idim = std::vector<int>(3, -5);
  int ncells = -5, ndim = -5;
  QelErrorRecord rec{};
};

// The sample's observations `first` to `last` - 1 added to `t` (a new
// table when `first` is 0).
void add(MultiTable &t, Qel_TableStatKind stat, Qel_WeightKind weight, const int *sf, int first, int last,
         int maxt = 24) {
  // The slice starting at observation 0 creates the table (update I), and later slices update it
  // (update U). factor advances by 3 codes per observation because each row holds all three
  // factors. Weights are passed only when weight asks for them.
  g11bac(stat, first == 0 ? Qel_TableUpdateI : Qel_TableUpdateU, weight, last - first, 3, sf, kMultiLevels,
         kMultiFactors + 3 * first, 3, kMultiY + first, weight == Qel_NoWeights ? nullptr : kMultiWt + first,
         t.table.data(), maxt, &t.ncells, &t.ndim, t.idim.data(), t.icount.data(), t.auxt.data(), &t.rec);
}

// kTwoFactors selects the first two factors, giving 2 x 3 = 6 cells. kNoFactor selects none, so
// the whole sample is one cell; its -1 is treated like 0, as not selected.
constexpr int kTwoFactors[] = {1, 1, 0};
constexpr int kNoFactor[] = {0, -1, 0};

MultiTable one_call(Qel_TableStatKind stat, const ReferenceCase &c) {
  MultiTable t;
  // A nonzero arg[2] picks the one-cell regions; zero picks the two-factor table.
  add(t, stat, kWeights[static_cast<int>(c.arg[1])], c.arg[2] != 0.0 ? kNoFactor : kTwoFactors, 0, kMultiN);
  return t;
}

// The same table over three calls.  After the first, some cells hold one
// observation, whose variance is marked and resumed by the next call.
MultiTable three_calls(Qel_TableStatKind stat, const ReferenceCase &c) {
  // Slices 0 to 6, 7 to 19 and 20 to the end; only the first creates the table.
  MultiTable t;
  const Qel_WeightKind w = kWeights[static_cast<int>(c.arg[1])];
  const int *sf = c.arg[2] != 0.0 ? kNoFactor : kTwoFactors;
  // Only the two-factor variance table expects QE_VAR_DIV after the first seven observations. The
  // single cell already holds seven, so none of its variance is marked.
  const int partial = stat == Qel_TableStatsVar && c.arg[2] == 0.0 ? QE_VAR_DIV : 0;
  add(t, stat, w, sf, 0, 7);
  EXPECT_EQ(t.rec.code, partial);
  add(t, stat, w, sf, 7, 20);
  // The second slice may or may not leave a one-observation cell, so either code is accepted. The
  // last slice must end with code 0, which the callers check.
  EXPECT_TRUE(t.rec.code == 0 || t.rec.code == partial) << t.rec.code;
  add(t, stat, w, sf, 20, kMultiN);
  return t;
}

// One statistic checked against its reference function, with a bound for each region it is swept
// over.
struct StatCase {
  const char *function;
  Qel_TableStatKind stat;
  std::vector<qel::accuracy::RegionBound> bounds;
};

// Counts, extremes and totals of a few exact terms; the running means and
// sums of squares are updated per observation, a few roundings each.
TEST(G11bac, AgainstR) {
  // Largest and smallest are swept only without weights, and only the variance has weightsvar
  // regions.
  const StatCase cases[] = {
      {"g11bac_nobs", Qel_TableStatsNObs, {{"unweighted", 0}, {"weights", 0}, {"one_cell_unweighted", 0}, {"one_cell_weights", 0}}},
      {"g11bac_total", Qel_TableStatsTotal, {{"unweighted", 8}, {"weights", 8}, {"one_cell_unweighted", 32}, {"one_cell_weights", 32}}},
      {"g11bac_mean", Qel_TableStatsAv, {{"unweighted", 16}, {"weights", 16}, {"one_cell_unweighted", 64}, {"one_cell_weights", 64}}},
      {"g11bac_var",
       Qel_TableStatsVar,
       {{"unweighted", 64},
        {"weights", 64},
        {"weightsvar", 64},
        {"one_cell_unweighted", 256},
        {"one_cell_weights", 256},
        {"one_cell_weightsvar", 256}}},
      {"g11bac_large", Qel_TableStatsLarge, {{"unweighted", 0}, {"one_cell_unweighted", 0}}},
      {"g11bac_small", Qel_TableStatsSmall, {{"unweighted", 0}, {"one_cell_unweighted", 0}}},
  };
  // Each statistic is swept twice over the same regions: once built in one call and once over
  // three calls.
  for (const StatCase &s : cases) {
    const Qel_TableStatKind stat = s.stat;
    sweep(kRegions, s.function, "g11bac", s.bounds, [stat](const ReferenceCase &c) {
      const MultiTable t = one_call(stat, c);
      EXPECT_EQ(t.rec.code, 0);
      // arg[0] picks the cell read back from the finished table.
      return t.table[static_cast<int>(c.arg[0])];
    });
    // The split build is held to the same bounds as the one-call build, so the updates must keep
    // accuracy within them.
    sweep(kRegions, s.function, "g11bac (three calls)", s.bounds, [stat](const ReferenceCase &c) {
      const MultiTable t = three_calls(stat, c);
      EXPECT_EQ(t.rec.code, 0);
      return t.table[static_cast<int>(c.arg[0])];
    });
  }
}

// The split table holds the same counts and running values as the one
// built in one call.
TEST(G11bac, SplitUpdateKeepsCountsAndRunningValues) {
  // arg[1] = 2 selects Qel_Weightsvar, and arg[2] = 0 selects the two-factor table.
  const ReferenceCase weighted{{0, 2, 0, 0}, 0, 0, 1};
  const MultiTable one = one_call(Qel_TableStatsVar, weighted);
  const MultiTable three = three_calls(Qel_TableStatsVar, weighted);
  EXPECT_EQ(one.ncells, 6);
  EXPECT_EQ(three.ncells, 6);
  EXPECT_EQ(one.ndim, 2);
  EXPECT_EQ(one.idim[0], 2);
  EXPECT_EQ(one.idim[1], 3);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(one.icount[c], three.icount[c]);
    // The running values must agree only to a relative 1e-13, which allows for the different order
    // of updates in the split build.
    EXPECT_NEAR(one.auxt[c], three.auxt[c], 1e-13 * std::fabs(one.auxt[c]));
    EXPECT_NEAR(one.auxt[6 + c], three.auxt[6 + c], 1e-13 * std::fabs(one.auxt[6 + c]));
  }
}

// No factor selected: one cell, ndim 1, idim {1}, maxt 1 enough; the codes
// of the unselected factors are still tested.
TEST(G11bac, NoFactorSelected) {
  MultiTable t;
  add(t, Qel_TableStatsNObs, Qel_NoWeights, kNoFactor, 0, kMultiN, 1);
  EXPECT_EQ(t.rec.code, 0);
  EXPECT_EQ(t.ncells, 1);
  EXPECT_EQ(t.ndim, 1);
  EXPECT_EQ(t.idim[0], 1);
  EXPECT_EQ(t.table[0], kMultiN);
  // table[1] keeps its -5 fill, so nothing is written past the single cell.
  EXPECT_EQ(t.table[1], -5.0);
}

// Levels 2 and 3: the observation with codes (2, 1) is in table[3].
TEST(G11bac, CellOfTwoFactors) {
  const int sf[] = {1, 1};
  const int lfac[] = {2, 3};
  // Cells are row-major with the last factor fastest. Codes (2,1) go to (2-1)*3 + (1-1) = 3, and
  // codes (1,3) go to 0*3 + 2 = 2.
  const int factor[] = {2, 1, 1, 3};
  const double y[] = {7.5, 2.0};
  double table[6], auxt[6];
  int icount[6], idim[2], ncells = 0, ndim = 0;
  QelErrorRecord rec{};
  g11bac(Qel_TableStatsTotal, Qel_TableUpdateI, Qel_NoWeights, 2, 2, sf, lfac, factor, 2, y, nullptr, table, 6,
         &ncells, &ndim, idim, icount, auxt, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(table[3], 7.5);
  EXPECT_EQ(icount[3], 1);
  EXPECT_EQ(table[2], 2.0);
  EXPECT_EQ(ncells, 6);
}

// One factor of two levels; level 1 holds a NaN first or last among three
// values, level 2 none.  Every statistic of level 1 but the count is NaN
// (the largest and smallest used to drop a NaN that came before another
// value); level 2 keeps its values.
TEST(G11bac, NaNValueInACell) {
  const int sf[] = {1};
  const int lfac[] = {2};
  const int factor[] = {1, 2, 1, 2, 1};
  // The NaN replaces either 3, the first value of level 1, or 2, its last.
  for (const int at : {0, 4}) {
    double y[] = {3.0, 5.0, 1.0, 6.0, 2.0};
    y[at] = NAN;
    for (const Qel_TableStatKind stat : {Qel_TableStatsNObs, Qel_TableStatsTotal, Qel_TableStatsAv,
                                         Qel_TableStatsVar, Qel_TableStatsLarge, Qel_TableStatsSmall}) {
      SCOPED_TRACE(std::to_string(at) + " " + std::to_string(stat));
      // auxt gets four entries, twice the two cells.
      double table[2], auxt[4];
      int icount[2], idim[1], ncells = 0, ndim = 0;
      QelErrorRecord rec{};
      g11bac(stat, Qel_TableUpdateI, Qel_NoWeights, 5, 1, sf, lfac, factor, 1, y, nullptr, table, 2, &ncells, &ndim,
             idim, icount, auxt, &rec);
      EXPECT_EQ(rec.code, 0);
      // The NaN still counts as an observation of its cell.
      EXPECT_EQ(icount[0], 3);
      EXPECT_EQ(std::isnan(table[0]), stat != Qel_TableStatsNObs) << table[0];
      // Level 2 holds 5 and 6: total 11, mean 5.5, variance ((-0.5)^2 + 0.5^2)/1 = 0.5, largest 6
      // and smallest 5.
      const double level2 = stat == Qel_TableStatsNObs    ? 2.0
                            : stat == Qel_TableStatsTotal ? 11.0
                            : stat == Qel_TableStatsAv    ? 5.5
                            : stat == Qel_TableStatsVar   ? 0.5
                            : stat == Qel_TableStatsLarge ? 6.0
                                                          : 5.0;
      EXPECT_EQ(table[1], level2);
    }
  }
}

// Weight 0 leaves an observation out; NObs with weights adds 1 per
// observation.  The weight-based variance of a cell of weight sum <= 1 and
// the count-based one of a single observation are marked.
TEST(G11bac, WeightsAndMarkedVariances) {
  const int sf[] = {1};
  const int lfac[] = {2};
  // Cell 1 holds 1, 3 and 100 with weights 0.25, 0.25 and 0. Cell 2 holds 4 and 8 with weights 2
  // and 1.
  const int factor[] = {1, 1, 1, 2, 2};
  const double y[] = {1.0, 3.0, 100.0, 4.0, 8.0};
  const double wt[] = {0.25, 0.25, 0.0, 2.0, 1.0};
  double table[2], auxt[4];
  int icount[2], idim[1], ncells = 0, ndim = 0;
  QelErrorRecord rec{};
  g11bac(Qel_TableStatsNObs, Qel_TableUpdateI, Qel_Weights, 5, 1, sf, lfac, factor, 1, y, wt, table, 2, &ncells,
         &ndim, idim, icount, auxt, &rec);
  EXPECT_EQ(rec.code, 0);
  // table[0] is 2, not the weight sum 0.5. The zero-weight value 100 is left out of both table and
  // icount.
  EXPECT_EQ(table[0], 2.0);
  EXPECT_EQ(icount[0], 2);
  EXPECT_EQ(table[1], 2.0);

  g11bac(Qel_TableStatsVar, Qel_TableUpdateI, Qel_Weights, 5, 1, sf, lfac, factor, 1, y, wt, table, 2, &ncells,
         &ndim, idim, icount, auxt, &rec);
  // Cell 1's weight sum of 0.5 is at most 1, so its value is the negated sum of squares and the
  // call reports QE_VAR_DIV.
  EXPECT_EQ(rec.code, QE_VAR_DIV);
  // Cell 1: weights 0.25, 0.25 about the mean 2: sum of squares 0.5.
  EXPECT_EQ(table[0], -0.5);
  // Cell 2: weights 2, 1 about the mean 16/3: 2 (4/3)^2 + (8/3)^2 = 32/3,
  // over 3 - 1.
  EXPECT_NEAR(table[1], 16.0 / 3.0, 4 * DBL_EPSILON * 16.0 / 3.0);

  g11bac(Qel_TableStatsVar, Qel_TableUpdateI, Qel_Weightsvar, 5, 1, sf, lfac, factor, 1, y, wt, table, 2, &ncells,
         &ndim, idim, icount, auxt, &rec);
  // With Qel_Weightsvar each cell is divided by 1, the count of used observations less one.
  // Neither cell is marked, giving 0.5 and 32/3.
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(table[0], 0.5);
  EXPECT_NEAR(table[1], 32.0 / 3.0, 4 * DBL_EPSILON * 32.0 / 3.0);
}

// A cell of equal values has variance 0 and can be updated; a marked cell
// too, and an altered table is still caught.
TEST(G11bac, UpdateOfConstantAndMarkedCells) {
  const int sf[] = {1};
  const int lfac[] = {2};
  const int factor[] = {1, 1, 2};
  const double y[] = {4.0, 4.0, 9.0};
  double table[2], auxt[4];
  int icount[2], idim[1], ncells = 0, ndim = 0;
  QelErrorRecord rec{};
  // Cell 1 holds 4 and 4, and cell 2 holds only 9. Cell 2's variance is therefore marked and the
  // call reports QE_VAR_DIV, while cell 1 is 0.
  g11bac(Qel_TableStatsVar, Qel_TableUpdateI, Qel_NoWeights, 3, 1, sf, lfac, factor, 1, y, nullptr, table, 2,
         &ncells, &ndim, idim, icount, auxt, &rec);
  EXPECT_EQ(rec.code, QE_VAR_DIV);
  EXPECT_EQ(table[0], 0.0);
  EXPECT_EQ(table[1], -0.0);
  const int more_factor[] = {1, 2};
  const double more_y[] = {7.0, 11.0};
  // The update adds 7 to cell 1: the mean of 4, 4, 7 is 5, and the squares 1 + 1 + 4 = 6 over 2
  // give 3. It adds 11 to cell 2, whose marked value resumes to give var(9, 11) = 2.
  g11bac(Qel_TableStatsVar, Qel_TableUpdateU, Qel_NoWeights, 2, 1, sf, lfac, more_factor, 1, more_y, nullptr, table,
         2, &ncells, &ndim, idim, icount, auxt, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(table[0], 3.0);  // var(4, 4, 7)
  EXPECT_EQ(table[1], 2.0);  // var(9, 11)
  EXPECT_EQ(icount[0], 3);

  // A cell of two observations with a negative variance is inconsistent.
  table[1] = -1.0;
  // Cell 2's icount of 2 no longer matches a negative value in table[1], so the update is
  // rejected.
  g11bac(Qel_TableStatsVar, Qel_TableUpdateU, Qel_NoWeights, 2, 1, sf, lfac, more_factor, 1, more_y, nullptr, table,
         2, &ncells, &ndim, idim, icount, auxt, &rec);
  EXPECT_EQ(rec.code, QE_G11BA_CHANGED);
  // A cell count that disagrees with the two levels of the one factor is rejected as well.
  ncells = 3;
  g11bac(Qel_TableStatsVar, Qel_TableUpdateU, Qel_NoWeights, 2, 1, sf, lfac, more_factor, 1, more_y, nullptr, table,
         2, &ncells, &ndim, idim, icount, auxt, &rec);
  EXPECT_EQ(rec.code, QE_G11BA_CHANGED);
}

// Level counts whose product passes the 32-bit range are a table too large
// for maxt, never a wrapped small count.
TEST(G11bac, CellCountBeyondThirtyTwoBits) {
  const int sf[] = {1, 1, 1};
  const int lfac[] = {65536, 65536, 2};  // 2^33 cells: wraps to 0 in 32 bits
  const int factor[] = {1, 1, 1, 2, 2, 2};
  const double y[] = {1.0, 2.0};
  double table[4] = {-5, -5, -5, -5};
  int icount[4] = {-5, -5, -5, -5}, idim[3], ncells = -5, ndim = 0;
  QelErrorRecord rec{};
  // maxt 4 faces 2^33 cells here, and auxt is passed as null.
  g11bac(Qel_TableStatsTotal, Qel_TableUpdateI, Qel_NoWeights, 2, 3, sf, lfac, factor, 3, y, nullptr, table, 4,
         &ncells, &ndim, idim, icount, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_MAXT);
  // After QE_MAXT, ncells and every table entry keep their -5 fill.
  EXPECT_EQ(ncells, -5);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(table[c], -5.0);
  // 65536 x 32768 x 2 is exactly 2^32, which also wraps to 0 in 32 bits.
  const int lfac2[] = {65536, 32768, 2};  // 2^32 + ... : 2^32 cells
  g11bac(Qel_TableStatsTotal, Qel_TableUpdateI, Qel_NoWeights, 2, 3, sf, lfac2, factor, 3, y, nullptr, table, 4,
         &ncells, &ndim, idim, icount, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_MAXT);
}

TEST(G11bac, Failures) {
  struct Args {
    Qel_TableStatKind stat = Qel_TableStatsAv;
    Qel_TableUpdateKind update = Qel_TableUpdateI;
    Qel_WeightKind weight = Qel_Weights;
    int n = 3, nfac = 2, tdf = 2, maxt = 2;
    // The defaults form a valid weighted call: rows (1,1), (2,3) and (1,2), with only the first
    // factor selected and two cells for maxt 2.
    std::vector<int> sf{1, 0}, lfac{2, 3}, factor{1, 1, 2, 3, 1, 2};
    std::vector<double> wt{1, 2, 3};
    bool null_wt = false, null_auxt = false;
  };
  // Each entry breaks one field. Update U on this fresh table of -5 fills gives QE_G11BA_CHANGED.
  // The factor entry with 4 shows that codes of the unselected second factor are still checked
  // against lfac[1].
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double y[3] = {1, 2, 3};
        double table[2] = {-5, -5}, auxt[4] = {-5, -5, -5, -5};
        int icount[2] = {-5, -5}, idim[2] = {-5, -5}, ncells = -5, ndim = -5;
        QelErrorRecord rec{};
        g11bac(a.stat, a.update, a.weight, a.n, a.nfac, a.sf.data(), a.lfac.data(), a.factor.data(), a.tdf, y,
               a.null_wt ? nullptr : a.wt.data(), table, a.maxt, &ncells, &ndim, idim, icount,
               a.null_auxt ? nullptr : auxt, &rec);
        return rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::nfac, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nfac must not be less than 1: nfac = 0."}},
          {set(&Args::tdf, 1),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdf =  1 while nfac =  2.\n  These parameters must satisfy tdf >= nfac."}},
          {set(&Args::stat, Qel_TableStatsMedian), {QE_BAD_PARAM, illegal_parameter("stat")}},
          {set(&Args::weight, Qel_Weightsfreq), {QE_BAD_PARAM, illegal_parameter("weight")}},
          {set(&Args::null_wt, true),
           {QE_WT_ARGS,
            "QE_WT_ARGS:\n  The wt array argument must not be NULL when the weight argument indicates weights."}},
          {set(&Args::wt, std::vector<double>{1, std::nan(""), 3}), {QE_REAL_ARRAY_CONS, qel::testing::contains("wt[1] = nan")}},
          {set(&Args::wt, std::vector<double>{1, 2, -3}),
           {QE_REAL_ARRAY_CONS,
            "QE_REAL_ARRAY_CONS:\n  On entry, wt[2] = -3.\n  Constraint: if weight = Qel_Weights or Qel_Weightsvar, "
            "wt[i] >= 0.0 for i=0,1,..n-1."}},
          {set(&Args::update, 0), {QE_BAD_PARAM, illegal_parameter("update")}},
          {set(&Args::lfac, std::vector<int>{1, 3}),
           {QE_2_INT_ARRAY_CONS,
            "QE_2_INT_ARRAY_CONS:\n  On entry, sf[0] = 1 while lfac[0] = 1.\n  Constraint: if sf[i] > 0 then "
            "lfac[i] >= 2 for i=0,1,...,nfac-1."}},
          {set(&Args::factor, std::vector<int>{1, 1, 2, 3, 1, 0}),
           {QE_2D_INT_ARRAY_CONS,
            "QE_2D_INT_ARRAY_CONS:\n  On entry, factor[2][1] = 0.\n  Constraint: factor[i][j] >= 1 for "
            "i=0,1,...,n-1;j=0,1,...,nfac-1.."}},
          {set(&Args::factor, std::vector<int>{1, 4, 2, 3, 1, 2}),
           {QE_2D_1D_INT_ARRAYS_CONS,
            "QE_2D_1D_INT_ARRAYS_CONS:\n  On entry, factor[0][1] = 4 while lfac[1] = 3.\n  Constraint: "
            "factor[i][j] <= lfac[j] for i=0,1,...,n-1;j=0,1,...,nfac-1."}},
          {set(&Args::maxt, 1), {QE_MAXT, "QE_MAXT:\n  The maximum size of the table to be computed, maxt is too small."}},
          {set(&Args::update, Qel_TableUpdateU), {QE_G11BA_CHANGED, nullptr}},
          {set(&Args::null_auxt, true), {QE_BAD_PARAM, illegal_parameter("auxt")}},
      });
}

// The worker's own checks, which the routine's checks make unreachable.
TEST(G11bac, WorkerChecks) {
  // The same pattern for G11BAF with a null weight array. The first five rows break n, ldf,
  // update, weight and stat ("M") in turn, and the last row, in lower case, must succeed.
  const int sf[] = {1};
  const int lfac[] = {2};
  const int ifac[] = {1, 2};
  const double y[] = {1, 2};
  double table[2], auxt[4];
  int icount[2], idim[1], ncells = 0, ndim = 0, iwk[2];
  struct Row {
    const char *stat, *update, *weight;
    int n, ldf, ifail;
  };
  for (const Row &r : {Row{"T", "I", "U", 1, 2, 1}, Row{"T", "I", "U", 2, 1, 1}, Row{"T", "X", "U", 2, 2, 1},
                       Row{"T", "I", "X", 2, 2, 1}, Row{"M", "I", "U", 2, 2, 1}, Row{"t", "i", "u", 2, 2, 0}}) {
    // ifail starts at 1, so success can only come from the worker writing 0.
    int ifail = 1;
    qel::byval::G11BAF(r.stat, r.update, r.weight, r.n, 1, sf, lfac, ifac, r.ldf, y, nullptr, table, 2, &ncells,
                       &ndim, idim, icount, auxt, iwk, &ifail, 1, 1, 1);
    EXPECT_EQ(ifail, r.ifail) << r.stat << r.update << r.weight << r.n << r.ldf;
  }
}

// ---------------------------------------------------------------------------
// Cell index and subscripts

TEST(TableIndexSubscripts, RoundTripsInBothOrders) {
  // place holds the running products of the levels taken from the last factor: 4, then 4 x 2 = 8,
  // then 4 x 2 x 3 = 24.
  const int levels[] = {3, 2, 4};  // first factor first
  const int place[] = {4, 8, 24};
  int index = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j)
      for (int k = 1; k <= 4; ++k) {
        // For example, (i, j, k) = (2, 1, 3) has index (2-1)*8 + (1-1)*4 + 3 = 11.
        ++index;  // row-major, last factor fastest
        int subs[3] = {-1, -1, -1};
        int fault = -1, cell = index;
        // A first argument of 1 turns the index into subscripts and 0 goes back. The second
        // argument picks first-factor-first order (0) or last-factor-first order (1).
        qel::qel_table_index_subscripts(1, 0, place, 3, &cell, subs, &fault);
        EXPECT_EQ(fault, 0);
        EXPECT_EQ(subs[0], i);
        EXPECT_EQ(subs[1], j);
        EXPECT_EQ(subs[2], k);
        int back = -1;
        // Going back in order 0 reverses subs in place, as the checks on subs[0] and subs[2] show;
        // after order 1, reversed[0] still holds k.
        qel::qel_table_index_subscripts(0, 0, place, 3, &back, subs, &fault);
        EXPECT_EQ(back, index);
        // Left reversed: last factor first.
        EXPECT_EQ(subs[0], k);
        EXPECT_EQ(subs[2], i);
        int reversed[3] = {-1, -1, -1};
        qel::qel_table_index_subscripts(1, 1, place, 3, &cell, reversed, &fault);
        EXPECT_EQ(reversed[0], k);
        EXPECT_EQ(reversed[1], j);
        EXPECT_EQ(reversed[2], i);
        back = -1;
        qel::qel_table_index_subscripts(0, 1, place, 3, &back, reversed, &fault);
        EXPECT_EQ(back, index);
        EXPECT_EQ(reversed[0], k);
      }
  // The loops visit each of the 3 x 2 x 4 = 24 cells exactly once.
  EXPECT_EQ(index, levels[0] * levels[1] * levels[2]);
}

TEST(TableIndexSubscripts, EdgesAndFaults) {
  const int place1[] = {5};
  int subs[3] = {-1, -1, -1};
  int fault = -1, index = 4;
  // With one factor of 5 levels, the index is its own subscript in either order.
  qel::qel_table_index_subscripts(1, 0, place1, 1, &index, subs, &fault);
  EXPECT_EQ(subs[0], 4);
  subs[0] = 3;
  qel::qel_table_index_subscripts(0, 1, place1, 1, &index, subs, &fault);
  EXPECT_EQ(index, 3);

  const int place[] = {4, 8, 24};
  index = 24;
  // Index 24, the last cell, gives the highest subscripts 3, 2 and 4.
  qel::qel_table_index_subscripts(1, 0, place, 3, &index, subs, &fault);
  EXPECT_EQ(fault, 0);
  EXPECT_EQ(subs[0], 3);
  EXPECT_EQ(subs[1], 2);
  EXPECT_EQ(subs[2], 4);
  index = 25;
  subs[0] = subs[1] = subs[2] = -1;
  // 25 exceeds the 24 cells, so fault is 1 and subs is left untouched.
  qel::qel_table_index_subscripts(1, 0, place, 3, &index, subs, &fault);
  EXPECT_EQ(fault, 1);
  EXPECT_EQ(subs[0], -1);

  int bad[3] = {1, 3, 1};  // first factor first: the second factor has 2 levels
  index = 7;
  // A subscript above its factor's levels gives fault 2 and leaves the index at 7.
  qel::qel_table_index_subscripts(0, 0, place, 3, &index, bad, &fault);
  EXPECT_EQ(fault, 2);
  EXPECT_EQ(index, 7);
  int over[3] = {5, 1, 1};  // last factor first: the last factor has 4 levels
  // In order 1 the first entry belongs to the last factor, so 5 exceeds its 4 levels.
  qel::qel_table_index_subscripts(0, 1, place, 3, &index, over, &fault);
  EXPECT_EQ(fault, 2);
  EXPECT_EQ(index, 7);

  int odd[5] = {1, 2, 3, 4, 5};
  // With an odd length the middle element stays where it is.
  qel::qel_ivec_reverse(odd, 5);
  EXPECT_EQ(odd[0], 5);
  EXPECT_EQ(odd[2], 3);
  EXPECT_EQ(odd[4], 1);
}

}  // namespace QEL_UNITY_ID
}  // namespace
