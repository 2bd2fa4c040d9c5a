// Sums of squares and cross-products: g02buc in both layouts and its
// row-major twin against R, g02btc's updates one observation at a time
// against the whole-matrix result, removals, and the failures of each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "failure_table.h"
#include "regression/internal_correlation.h"
#include "regression/qel_g02.h"
#include "regression_correlation_reference.h"
#include "regression_fit.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::regression_correlation;
using qel::testing::expect_normwise_close;

// The tolerance shared with the other regression tests; the tests of exact invariants further down
// use their own, tighter bounds.
constexpr double kTol = qel::testing::kRegressionTol;
constexpr int kN = ref::kCrossN;
constexpr int kM = ref::kCrossM;
// Length of the packed triangle of cross-products, stored by columns so that entry (j, k) with j
// <= k sits at k(k+1)/2 + j; three variables, for example, give 6 entries.
constexpr std::size_t kPacked = kM * (kM + 1) / 2;

// Outputs of one call, each filled with the sentinel -7 so that a test can tell a value the
// routine wrote from one it left alone; the failure tables rely on sw still being -7.
struct Sums {
  double sw = -7;
  std::vector<double> mean = std::vector<double>(kM, -7.0), c = std::vector<double>(kPacked, -7.0);
  QelErrorRecord rec{};
};

// The data, row-major with stride 5, and column-major with stride 11.
std::vector<double> row_major() {
  // The padding columns beyond kM hold 99, so reading past m in a row would change the sums; this
  // needs kM <= 5.
  std::vector<double> x(kN * 5, 99.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kM; ++j) x[static_cast<std::size_t>(i * 5 + j)] = ref::kCrossX[i * kM + j];
  return x;
}

std::vector<double> col_major() {
  // Each column has 11 slots and the spare ones hold 99, so kN must not exceed 11; pdx is then the
  // column stride, not the row length.
  std::vector<double> x(11 * kM, 99.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kM; ++j) x[static_cast<std::size_t>(j * 11 + i)] = ref::kCrossX[i * kM + j];
  return x;
}

// Pairs a storage order with the copy of the data laid out in it and the stride to pass as pdx.
struct Layout {
  Qel_StorageOrder order;
  std::vector<double> x;
  int pdx;
};

// Both layouts, and the internal twin, about the means and about zero,
// with weights (one of them 0).
TEST(CrossProducts, MatchesR) {
  const Layout layouts[] = {{Qel_RowMajor, row_major(), 5}, {Qel_ColMajor, col_major(), 11}};
  for (const bool about_mean : {true, false}) {
    SCOPED_TRACE(about_mean ? "about the means" : "about zero");
    // The reference triangle depends only on the centring, so both layouts and the twin are
    // checked against the same values.
    const double *want = about_mean ? ref::kCrossSspMean : ref::kCrossSspZero;
    // The same five checks are applied to each layout and to the twin, so a difference between
    // them shows up under its own trace label.
    const auto check = [&](const Sums &s, const char *what) {
      SCOPED_TRACE(what);
      EXPECT_EQ(s.rec.code, 0) << s.rec.message;
      EXPECT_NEAR(s.sw, ref::kCrossSw, 1e-14 * ref::kCrossSw);
      expect_normwise_close(s.mean, ref::kCrossMean, kTol, "wmean");
      expect_normwise_close(s.c, std::span<const double>(want, kPacked), kTol, "c");
    };
    for (const Layout &l : layouts) {
      Sums s;
      g02buc(l.order, about_mean ? Qel_AboutMean : Qel_AboutZero, kN, kM, l.x.data(), l.pdx, ref::kCrossW, &s.sw,
             s.mean.data(), s.c.data(), &s.rec);
      check(s, l.order == Qel_RowMajor ? "row-major" : "column-major");
    }
    Sums t;
    // The internal twin takes its own centring values, Qel_MeanInclude and Qel_MeanZero, and only
    // row-major data, hence the first layout with stride 5.
    qel::g02buc_0(about_mean ? Qel_MeanInclude : Qel_MeanZero, kN, kM, layouts[0].x.data(), 5, ref::kCrossW, &t.sw,
                  t.mean.data(), t.c.data(), &t.rec);
    check(t, "g02buc_0");
  }
}

// Without weights the sums are those of unit weights; one observation
// gives its own values and, about the means, zero cross-products; all
// weights 0 give the first observation and zeros.
TEST(CrossProducts, UnitWeightsAndSmallCases) {
  const std::vector<double> x = row_major();
  const std::vector<double> ones(kN, 1.0);
  for (const Qel_CentringKind mean : {Qel_AboutMean, Qel_AboutZero}) {
    Sums a, b;
    // A null weight array and an array of ones must agree; only the unweighted call's sw is
    // compared exactly, to kN.
    g02buc(Qel_RowMajor, mean, kN, kM, x.data(), 5, nullptr, &a.sw, a.mean.data(), a.c.data(), &a.rec);
    g02buc(Qel_RowMajor, mean, kN, kM, x.data(), 5, ones.data(), &b.sw, b.mean.data(), b.c.data(), &b.rec);
    EXPECT_EQ(a.sw, kN);
    expect_normwise_close(a.mean, b.mean, 1e-14, "wmean");
    expect_normwise_close(a.c, b.c, 1e-13, "c");

    // A single observation with weight 2.5: its mean is the observation itself, so about the means
    // every cross-product is 0 and about zero entry (j, k) is 2.5 x_j x_k.
    const double w1[] = {2.5};
    Sums one;
    g02buc(Qel_RowMajor, mean, 1, kM, x.data(), 5, w1, &one.sw, one.mean.data(), one.c.data(), &one.rec);
    EXPECT_EQ(one.rec.code, 0);
    EXPECT_EQ(one.sw, 2.5);
    for (std::size_t j = 0; j < kM; ++j) EXPECT_EQ(one.mean[j], x[j]);
    for (std::size_t k = 0; k < kM; ++k)
      for (std::size_t j = 0; j <= k; ++j)
        EXPECT_EQ(one.c[k * (k + 1) / 2 + j], mean == Qel_AboutMean ? 0.0 : 2.5 * x[j] * x[k]);

    const std::vector<double> zeros(kN, 0.0);
    Sums none;
    // With every weight 0 the routine still succeeds: sw is 0, the means are taken from the first
    // observation and every cross-product is 0.
    g02buc(Qel_RowMajor, mean, kN, kM, x.data(), 5, zeros.data(), &none.sw, none.mean.data(), none.c.data(), &none.rec);
    EXPECT_EQ(none.rec.code, 0);
    EXPECT_EQ(none.sw, 0.0);
    for (std::size_t j = 0; j < kM; ++j) EXPECT_EQ(none.mean[j], x[j]);
    for (double v : none.c) EXPECT_EQ(v, 0.0);
  }
}

// Adding the observations one at a time from sw = 0 (stride 2 in a
// scratch vector) gives the whole-matrix result; adding an observation
// with weight w and removing it with -w restores the state; removing the
// only observation leaves zeros.
TEST(CrossProductUpdates, OneAtATimeEqualsAllAtOnce) {
  for (const Qel_CentringKind mean : {Qel_AboutMean, Qel_AboutZero}) {
    SCOPED_TRACE(mean);
    Sums s;
    // The sentinel -7 must be replaced, since g02btc refuses a negative running sw (see the
    // failure table below); 0 starts an empty accumulation.
    s.sw = 0.0;
    for (int i = 0; i < kN; ++i) {
      // With incx = 2 only the even slots are filled, so the routine must read elements 0, 2 and 4
      // and skip the others.
      double obs[2 * kM];
      for (int j = 0; j < kM; ++j) obs[2 * j] = ref::kCrossX[i * kM + j];
      g02btc(mean, kM, ref::kCrossW[i], obs, 2, &s.sw, s.mean.data(), s.c.data(), &s.rec);
      // ASSERT stops the loop at the first failing update, since later updates would start from a
      // state already in error.
      ASSERT_EQ(s.rec.code, 0) << s.rec.message;
    }
    EXPECT_NEAR(s.sw, ref::kCrossSw, 1e-14 * ref::kCrossSw);
    expect_normwise_close(s.mean, ref::kCrossMean, kTol, "xbar");
    expect_normwise_close(
        s.c, std::span<const double>(mean == Qel_AboutMean ? ref::kCrossSspMean : ref::kCrossSspZero, kPacked), kTol,
        "c");

    // A snapshot of the full accumulation, for comparing after adding an observation with weight
    // 1.75 and removing it with -1.75.
    const Sums before = s;
    const double extra[] = {3.5, -1.25, 7.0};
    g02btc(mean, kM, 1.75, extra, 1, &s.sw, s.mean.data(), s.c.data(), &s.rec);
    g02btc(mean, kM, -1.75, extra, 1, &s.sw, s.mean.data(), s.c.data(), &s.rec);
    EXPECT_EQ(s.rec.code, 0);
    EXPECT_NEAR(s.sw, before.sw, 1e-14 * before.sw);
    expect_normwise_close(s.mean, before.mean, 1e-13, "xbar restored");
    expect_normwise_close(s.c, before.c, 1e-13, "c restored");

    // Removing an observation equals never adding it.
    Sums rest;
    rest.sw = 0.0;
    // Observations 1 to kN-1 only, each read with stride 1 straight from the reference array.
    for (int i = 1; i < kN; ++i)
      g02btc(mean, kM, ref::kCrossW[i], ref::kCrossX + i * kM, 1, &rest.sw, rest.mean.data(), rest.c.data(), &rest.rec);
    // Removing observation 0 from the full state, which the restore above brought back, should
    // give the same result as never adding it.
    g02btc(mean, kM, -ref::kCrossW[0], ref::kCrossX, 1, &s.sw, s.mean.data(), s.c.data(), &s.rec);
    EXPECT_NEAR(s.sw, rest.sw, 1e-14 * rest.sw);
    expect_normwise_close(s.mean, rest.mean, 1e-12, "xbar without the first");
    expect_normwise_close(s.c, rest.c, 1e-12, "c without the first");

    Sums only;
    only.sw = 0.0;
    // Adding one observation and removing it again must return sw to exactly 0 and leave means and
    // cross-products exactly zero, not merely small.
    g02btc(mean, kM, 2.0, extra, 1, &only.sw, only.mean.data(), only.c.data(), &only.rec);
    g02btc(mean, kM, -2.0, extra, 1, &only.sw, only.mean.data(), only.c.data(), &only.rec);
    EXPECT_EQ(only.rec.code, 0);
    EXPECT_EQ(only.sw, 0.0);
    for (double v : only.mean) EXPECT_EQ(v, 0.0);
    for (double v : only.c) EXPECT_EQ(v, 0.0);

    // A weight of 0 changes nothing, whatever the mean argument's letter.
    const Sums kept = s;
    // A zero weight leaves sw, the means and the cross-products bit-for-bit unchanged, hence
    // EXPECT_EQ rather than a tolerance.
    g02btc(mean, kM, 0.0, extra, 1, &s.sw, s.mean.data(), s.c.data(), &s.rec);
    EXPECT_EQ(s.rec.code, 0);
    EXPECT_EQ(s.sw, kept.sw);
    EXPECT_EQ(s.mean, kept.mean);
    EXPECT_EQ(s.c, kept.c);
  }
}

TEST(CrossProducts, Failures) {
  struct Args {
    Qel_StorageOrder order = Qel_RowMajor;
    Qel_CentringKind mean = Qel_AboutMean;
    int n = 3, m = 2, pdx = 2;
    std::vector<double> w = {1.0, 1.0, 1.0};
    bool c_given = true;
  };
  const double x[] = {1, 2, 3, 4, 5, 6, 7, 8};
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  // Each row changes a few fields of the default Args; when a row changes two fields, the code it
  // expects shows which check comes first. For example, Qel_MeanInclude with n = 0 reports mean,
  // so mean is checked before n, and n = 0 with m = 0 reports n.
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        Sums s;
        // c may be passed as null to test the rejection of a missing output array; a NaN weight is
        // reported with the same text as a negative one.
        g02buc(a.order, a.mean, a.n, a.m, x, a.pdx, a.w.data(), &s.sw, s.mean.data(), a.c_given ? s.c.data() : nullptr,
               &s.rec);
        // No failure may write sw.
        EXPECT_EQ(s.sw, -7.0);
        return s.rec;
      },
      {
          {set(&Args::c_given, false), {QE_BAD_PARAM, illegal_parameter("c")}},
          {set(&Args::mean, Qel_MeanInclude).set(&Args::n, 0), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::n, 0).set(&Args::m, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."}},
          {set(&Args::m, 0), {QE_INT, "QE_INT:\n  On entry, m = 0.\n  Constraint: m >= 1."}},
          {set(&Args::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0."}},
          {set(&Args::pdx, 1), {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 1, m = 2.\n  Constraint: pdx>=m."}},
          {set(&Args::order, 7), {QE_BAD_PARAM, illegal_parameter("order")}},
          {set(&Args::order, Qel_ColMajor),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdx = 2, n = 3.\nConstraint: pdx >= n.", 1}},
          {set(&Args::w, std::vector<double>{1.0, 1.0, -0.5}),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[2] < 0.0.", 4}},
          {set(&Args::w, std::vector<double>{std::nan(""), 1.0, 1.0}),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[0] < 0.0.", 4}},
      });
  // The internal twin: its own codes and texts, and the order n, m, mean,
  // stride, weights.
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        Sums s;
        // Qel_AboutMean becomes Qel_MeanInclude and any other value passes through unchanged, so
        // Qel_AboutZero and 5 reach the twin as illegal mean values. The rows show its order: n =
        // 0 with mean 5 reports n, while pdx = 1 with Qel_AboutZero reports mean.
        qel::g02buc_0(a.mean == Qel_AboutMean ? Qel_MeanInclude : a.mean, a.n, a.m, x, a.pdx, a.w.data(), &s.sw,
                      s.mean.data(), s.c.data(), &s.rec);
        EXPECT_EQ(s.sw, -7.0);
        // The twin's failures leave errnum at 0, unlike g02buc's.
        EXPECT_EQ(s.rec.errnum, 0);
        return s.rec;
      },
      {
          {set(&Args::n, 0).set(&Args::mean, 5), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::m, 0).set(&Args::mean, 5), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."}},
          {set(&Args::mean, Qel_AboutZero).set(&Args::pdx, 1), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::pdx, 1),
           {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while m =  2.\n  These parameters must satisfy tdx >= m."}},
          {set(&Args::w, std::vector<double>{1.0, 1.0, -0.5}),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, wt[  2] must not be less than 0.0: wt[  2] = -0.5."}},
      });
}

TEST(CrossProductUpdates, Failures) {
  struct Args {
    Qel_CentringKind mean = Qel_AboutMean;
    int m = 2, incx = 1;
    double wt = 1.0, sw = 2.0;
    bool xbar_given = true;
  };
  const double x[] = {1, 2};
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        // Fresh running state for each row, so one case cannot see another's writes; the checks
        // below require that a refused update leaves xbar and c alone.
        double xbar[2] = {0.5, 0.5}, c[3] = {1, 0, 1};
        double sw = a.sw;
        QelErrorRecord rec{};
        g02btc(a.mean, a.m, a.wt, x, a.incx, &sw, a.xbar_given ? xbar : nullptr, c, &rec);
        // sw must come back unchanged; a NaN sw is compared with isnan because NaN never equals
        // itself.
        EXPECT_TRUE(sw == a.sw || (std::isnan(sw) && std::isnan(a.sw)));
        EXPECT_EQ(xbar[0], 0.5);
        EXPECT_EQ(c[0], 1.0);
        // Order shown by the rows: a null xbar first, then mean (checked before incx), incx before
        // m, a negative sw before the weight sum; sw = 2 with wt = -2.5 gives a sum of -0.5 and
        // QE_SUM_WEIGHT.
        return rec;
      },
      {
          {set(&Args::xbar_given, false), {QE_BAD_PARAM, illegal_parameter("xbar")}},
          {set(&Args::mean, 0).set(&Args::incx, 0), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::incx, 0).set(&Args::m, 0),
           {QE_INT, "QE_INT:\n    On entry, incx = 0.\nConstraint: incx >= 1.", 1}},
          {set(&Args::m, 0), {QE_INT, "QE_INT:\n    On entry, m = 0.\nConstraint: m >= 1.", 1}},
          {set(&Args::sw, -1.5).set(&Args::wt, -3.0),
           {QE_REAL, "QE_REAL:\n    On entry, *sw = -0.15000E+01.\nConstraint: *sw >= 0.0.", 2}},
          {set(&Args::sw, std::nan("")), {QE_REAL, nullptr, 2}},
          {set(&Args::wt, -2.5),
           {QE_SUM_WEIGHT, "QE_SUM_WEIGHT:\n    On entry, (*sw+wt) < 0.0: (*sw+wt) = -0.50000E+00.", 3}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
