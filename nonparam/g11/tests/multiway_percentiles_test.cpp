// The multiway table of percentiles against R's quantile and the exact
// values of its definitions; the edge cases and failures.
#include <gtest/gtest.h>

#include <cmath>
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

// Output buffers for one call, filled with -5 so that entries the routine leaves alone stay
// visible. The 8 cells match the default maxt.
struct PercentileTable {
  std::vector<double> table = std::vector<double>(8, -5.0);
  std::vector<int> icount = std::vector<int>(8, -5);
  int idim[3] = {-5, -5, -5};
  int ncells = -5, ndim = -5;
  QelErrorRecord rec{};
};

// nfac is passed again as tdf, so factor is read as n rows of exactly nfac codes. maxt must not
// exceed the 8 cells of the buffers.
PercentileTable percentiles(Qel_TabulateVarKind type, int n, int nfac, const int *sf, const int *lfac,
                            const int *factor, double percnt, const double *y, const double *wt, int maxt = 8) {
  PercentileTable t;
  g11bbc(type, n, nfac, sf, lfac, factor, nfac, percnt, y, wt, t.table.data(), maxt, &t.ncells, &t.ndim, t.idim,
         t.icount.data(), &t.rec);
  return t;
}

// Kind: 0 discrete, 1 continuous, 2 weighted discrete, 3 weighted continuous.
TEST(G11bbc, AgainstReference) {
  sweep(kRegions, "g11bbc", "g11bbc",
        {{"discrete", 0}, {"continuous", 4}, {"weighted_discrete", 0}, {"weighted_continuous", 8}},
        [](const ReferenceCase &c) {
          // arg[2] is the kind listed above, arg[1] the percent and arg[0] the cell read back. An
          // even kind is discrete and an odd one continuous; kinds 2 and 3 also pass weights.
          const int kind = static_cast<int>(c.arg[2]);
          // The first two of the three factors are selected, which gives the six cells checked
          // below.
          const int sf[] = {1, 1, 0};
          const PercentileTable t =
              percentiles(kind % 2 == 0 ? Qel_TabulateVarDiscr : Qel_TabulateVarCont, kMultiN, 3, sf, kMultiLevels,
                          kMultiFactors, c.arg[1], kMultiY, kind >= 2 ? kMultiWt : nullptr);
          EXPECT_EQ(t.rec.code, 0);
          EXPECT_EQ(t.ncells, 6);
          int used = 0;
          // The bool adds 0 or 1 per observation. Unweighted, every observation counts; weighted,
          // only those of positive weight count.
          for (int i = 0; i < kMultiN; ++i) used += kind < 2 || kMultiWt[i] > 0.0;
          EXPECT_EQ(t.icount[0] + t.icount[1] + t.icount[2] + t.icount[3] + t.icount[4] + t.icount[5], used);
          return t.table[static_cast<int>(c.arg[0])];
        });
}

// One cell (no factor selected) with the values of the edge cases.
double one_cell(Qel_TabulateVarKind type, const std::vector<double> &y, double percnt,
                const std::vector<double> &wt = {}) {
  // With sf 0 the single factor splits nothing, yet its codes (all 2, within lfac 3) are still
  // passed, and maxt 1 is enough.
  const int sf[] = {0};
  const int lfac[] = {3};
  std::vector<int> factor(y.size(), 2);
  const PercentileTable t = percentiles(type, static_cast<int>(y.size()), 1, sf, lfac, factor.data(), percnt,
                                        y.data(), wt.empty() ? nullptr : wt.data(), 1);
  EXPECT_EQ(t.rec.code, 0);
  EXPECT_EQ(t.ncells, 1);
  EXPECT_EQ(t.ndim, 1);
  EXPECT_EQ(t.idim[0], 1);
  return t.table[0];
}

TEST(G11bbc, DefinitionsOnSmallCells) {
  // Sorted 1, 2, 3, 4: the discrete 50% point is the mean of the middle two, 2.5, and the 60%
  // point is the third value, 3. The continuous definition gives 2.25 for the same data and 1.25
  // for 1, 2.
  EXPECT_EQ(one_cell(Qel_TabulateVarDiscr, {4, 2, 3, 1}, 50), 2.5);
  EXPECT_EQ(one_cell(Qel_TabulateVarDiscr, {4, 2, 3, 1}, 60), 3.0);
  EXPECT_EQ(one_cell(Qel_TabulateVarCont, {4, 2, 3, 1}, 50), 2.25);
  EXPECT_EQ(one_cell(Qel_TabulateVarCont, {2, 1}, 50), 1.25);
  // Weights 2, 1, 1 give the same discrete median as the unweighted values 1, 2, 3, 3, namely 2.5.
  EXPECT_EQ(one_cell(Qel_TabulateVarDiscr, {3, 1, 2}, 50, {2, 1, 1}), 2.5);
  // Weight 0 leaves the observation out.
  EXPECT_EQ(one_cell(Qel_TabulateVarDiscr, {3, 1, 100, 2}, 50, {2, 1, 0, 1}), 2.5);
}

// One observation in a cell is its percentile for any percent; an empty
// cell holds 0 and is reported with the others filled.
TEST(G11bbc, SingleAndEmptyCells) {
  const int sf[] = {1};
  const int lfac[] = {3};
  // Cell 1 gets 5, 7 and 6, cell 2 gets nothing, and cell 3 gets only 9. The routine reports
  // QE_CELL_EMPTY yet still fills every cell.
  const int factor[] = {1, 1, 3, 1};
  const double y[] = {5, 7, 9, 6};
  for (double p : {1.0, 50.0, 99.0}) {
    const PercentileTable t = percentiles(Qel_TabulateVarCont, 4, 1, sf, lfac, factor, p, y, nullptr);
    EXPECT_EQ(t.rec.code, QE_CELL_EMPTY);
    EXPECT_EQ(t.table[1], 0.0);
    EXPECT_EQ(t.icount[1], 0);
    EXPECT_EQ(t.table[2], 9.0);
    EXPECT_EQ(t.icount[2], 1);
    EXPECT_EQ(t.icount[0], 3);
  }
  // A zero weight on the one observation of cell 3 empties that cell too. Cell 1 keeps 5, 7 and 6,
  // whose discrete median is 6.
  const double wt[] = {1, 1, 0, 1};
  const PercentileTable w = percentiles(Qel_TabulateVarDiscr, 4, 1, sf, lfac, factor, 50, y, wt);
  EXPECT_EQ(w.rec.code, QE_CELL_EMPTY);
  EXPECT_EQ(w.icount[2], 0);
  EXPECT_EQ(w.table[2], 0.0);
  EXPECT_EQ(w.table[0], 6.0);
}

// A NaN in a cell has no rank: that cell's percentile is NaN for every
// kind, the other cells keep theirs, and the counts are unchanged.  A NaN
// weight fails the weights' constraint.
TEST(G11bbc, NaNValueInACell) {
  const int sf[] = {1};
  const int lfac[] = {2};
  // Cell 1 holds 3, NaN and 1. Cell 2 holds 5 and 7, whose discrete median is 6.0 and continuous
  // one 5.5.
  const int factor[] = {1, 2, 1, 2, 1};
  const double y[] = {3, 5, NAN, 7, 1};
  const double wt[] = {1, 1, 1, 1, 1};
  for (const Qel_TabulateVarKind type : {Qel_TabulateVarDiscr, Qel_TabulateVarCont}) {
    // Each kind runs once unweighted and once with unit weights, and both runs are held to the
    // same expected cells.
    for (const double *w : {static_cast<const double *>(nullptr), wt}) {
      const PercentileTable t = percentiles(type, 5, 1, sf, lfac, factor, 50, y, w);
      EXPECT_EQ(t.rec.code, 0);
      EXPECT_TRUE(std::isnan(t.table[0]));
      EXPECT_EQ(t.icount[0], 3);
      EXPECT_EQ(t.table[1], type == Qel_TabulateVarDiscr ? 6.0 : 5.5);
    }
  }
  const double nan_wt[] = {1, 1, NAN, 1, 1};
  // The NaN sits in the third weight, and it is caught by the same code as a negative weight.
  EXPECT_EQ(percentiles(Qel_TabulateVarCont, 5, 1, sf, lfac, factor, 50, y, nan_wt).rec.code, QE_REAL_ARRAY_CONS);
}

TEST(G11bbc, CellCountBeyondThirtyTwoBits) {
  const int sf[] = {1, 1, 1};
  // 65536 x 65536 x 2 is 2^33 cells, which would wrap to 0 in 32 bits. The routine must report
  // QE_MAXT and leave table[0] at its -5 fill.
  const int lfac[] = {65536, 65536, 2};
  const int factor[] = {1, 1, 1, 2, 2, 2};
  const double y[] = {1, 2};
  const PercentileTable t = percentiles(Qel_TabulateVarDiscr, 2, 3, sf, lfac, factor, 50, y, nullptr, 4);
  EXPECT_EQ(t.rec.code, QE_MAXT);
  EXPECT_EQ(t.table[0], -5.0);
}

TEST(G11bbc, Failures) {
  struct Args {
    Qel_TabulateVarKind type = Qel_TabulateVarCont;
    int n = 3, nfac = 2, tdf = 2, maxt = 2;
    double percnt = 50;
    // The defaults form a valid call: rows (1,1), (2,3) and (1,2), with only the first factor
    // selected, so its two cells fit maxt 2.
    std::vector<int> sf{1, 0}, lfac{2, 3}, factor{1, 1, 2, 3, 1, 2};
    std::vector<double> wt{1, 2, 3};
    bool null_y = false;
  };
  // Each entry changes one field of the valid defaults and names the code, and where given the
  // message, that the routine must return.
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double y[3] = {1, 2, 3};
        double table[2] = {-5, -5};
        int icount[2] = {-5, -5}, idim[2] = {-5, -5}, ncells = -5, ndim = -5;
        QelErrorRecord rec{};
        // y lives in the lambda so that null_y can swap it for a null pointer; every other array
        // comes from Args.
        g11bbc(a.type, a.n, a.nfac, a.sf.data(), a.lfac.data(), a.factor.data(), a.tdf, a.percnt,
               a.null_y ? nullptr : y, a.wt.data(), table, a.maxt, &ncells, &ndim, idim, icount, &rec);
        return rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::nfac, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nfac must not be less than 1: nfac = 0."}},
          {set(&Args::tdf, 1),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdf =  1 while nfac =  2.\n  These parameters must satisfy tdf >= nfac."}},
          {set(&Args::percnt, 100.0), {QE_REAL, "QE_REAL:\n  On entry, percnt = 100.\n  Constraint: 0.0 < percnt < 100.0."}},
          {set(&Args::percnt, 0.0), {QE_REAL, "QE_REAL:\n  On entry, percnt = 0.\n  Constraint: 0.0 < percnt < 100.0."}},
          {set(&Args::percnt, std::nan("")), {QE_REAL, qel::testing::contains("percnt = nan")}},
          {set(&Args::type, 1523), {QE_BAD_PARAM, illegal_parameter("type")}},
          {set(&Args::wt, std::vector<double>{1, -2, 3}),
           {QE_REAL_ARRAY_CONS, "QE_REAL_ARRAY_CONS:\n  On entry, wt[1] = -2.\n  Constraint: wt[i] >= 0, for i = 0,1,..n-1."}},
          {set(&Args::lfac, std::vector<int>{1, 3}),
           {QE_2_INT_ARRAY_CONS,
            "QE_2_INT_ARRAY_CONS:\n  On entry, sf[0] = 1 while lfac[0] = 1.\n  Constraint: if sf[i] > 0, lfac[i] >= 2 "
            "for i=0,1,...,nfac-1."}},
          {set(&Args::factor, std::vector<int>{1, 1, -2, 3, 1, 2}), {QE_2D_INT_ARRAY_CONS, qel::testing::contains("factor[1][0] = -2")}},
          {set(&Args::factor, std::vector<int>{1, 1, 2, 3, 3, 2}), {QE_2D_1D_INT_ARRAYS_CONS, qel::testing::contains("factor[2][0] = 3 while lfac[0] = 2")}},
          {set(&Args::maxt, 1), {QE_MAXT, nullptr}},
          {set(&Args::null_y, true), {QE_BAD_PARAM, illegal_parameter("y")}},
      });
}

// The worker takes one-letter options and reports through ifail. The first five rows each break
// one input (n, ldf, percnt, weight or type), and the last row shows that lower-case letters are
// accepted.
TEST(G11bbc, WorkerChecks) {
  const int sf[] = {1};
  const int lfac[] = {2};
  const int ifac[] = {1, 2};
  const double y[] = {1, 2};
  double table[2], wk[4];
  int icount[2], idim[1], iwk[4], ncells = 0, ndim = 0;
  struct Row {
    const char *type, *weight;
    int n, ldf;
    double percnt;
    int ifail;
  };
  for (const Row &r : {Row{"C", "U", 1, 2, 50, 1}, Row{"C", "U", 2, 1, 50, 1}, Row{"C", "U", 2, 2, 100, 1},
                       Row{"C", "X", 2, 2, 50, 1}, Row{"X", "U", 2, 2, 50, 1}, Row{"d", "u", 2, 2, 50, 0}}) {
    // ifail starts at 1, so the expected 0 of the lower-case row can only come from the worker.
    int ifail = 1;
    // The same y array is also passed in the weight position.
    qel::byval::G11BBF(r.type, r.weight, r.n, 1, sf, lfac, ifac, r.ldf, r.percnt, y, y, table, 2, &ncells, &ndim,
                       idim, icount, iwk, wk, &ifail, 1, 1);
    EXPECT_EQ(ifail, r.ifail) << r.type << r.weight << r.n << r.ldf << r.percnt;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
