// Model selection: every subset's residual sum of squares against R's
// leaps and against a direct fit, the statistics of the subsets against
// leaps' R^2, adjusted R^2 and Cp, each forward selection step against R's
// add1, and the edge cases and argument checks of the three routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "failure_table.h"
#include "model_selection_reference.h"
#include "regression/internal_selection.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::model_selection::DataSet;
using qel::reference::model_selection::kSets;
using qel::testing::contains;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr double kTol = qel::testing::kRegressionTol;

// The names of a data set's columns: "c0", "c1", ...
struct Names {
  std::vector<std::string> text;
  mutable std::vector<const char *> ptr;
  explicit Names(int m) {
    for (int j = 0; j < m; ++j) text.push_back("c" + std::to_string(j));
    for (const std::string &t : text) ptr.push_back(t.c_str());
  }
  // The column whose name the pointer is, or -1 for any other pointer.
  int column(const char *p) const {
    for (std::size_t j = 0; j < ptr.size(); ++j)
      if (ptr[j] == p) return static_cast<int>(j);
    return -1;
  }
};

// A column-major copy of a row-major n by m matrix, with column stride ld.
std::vector<double> column_major(const double *x, int n, int m, int ld) {
  std::vector<double> c(static_cast<std::size_t>(ld) * m, -99.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) c[static_cast<std::size_t>(j) * ld + i] = x[i * m + j];
  return c;
}

int count_sx(const DataSet &d, bool forced) {
  int c = 0;
  for (int j = 0; j < d.m; ++j) c += forced ? d.sx[j] >= 2 : d.sx[j] == 1;
  return c;
}

// ---- All subsets

struct Subsets {
  int nmod = -1;
  std::vector<const char *> model;
  std::vector<double> rss;
  std::vector<int> nterms, mrank;
  QelErrorRecord rec{};
};

Subsets all_subsets(const DataSet &d, const Names &names, Qel_StorageOrder order) {
  const int forced = count_sx(d, true), free = count_sx(d, false), q = forced + free;
  const int models = 1 << free;
  Subsets s;
  s.model.assign(static_cast<std::size_t>(models * forced + free * (models / 2)), nullptr);
  s.rss.assign(static_cast<std::size_t>(std::max(models, q + 1)), -1.0);
  s.nterms.assign(static_cast<std::size_t>(models), -1);
  s.mrank.assign(static_cast<std::size_t>(std::max(models, q)), -1);
  // Column-major with a stride beyond n, so that the stride is honoured.
  const std::vector<double> xc = column_major(d.x, d.n, d.m, d.n + 2);
  const double *x = order == Qel_RowMajor ? d.x : xc.data();
  const int pdx = order == Qel_RowMajor ? d.m : d.n + 2;
  g02eac(order, d.mean ? Qel_MeanInclude : Qel_MeanZero, d.n, d.m, x, pdx, names.ptr.data(), d.sx, d.y, d.w,
         &s.nmod, s.model.data(), s.rss.data(), s.nterms.data(), s.mrank.data(), &s.rec);
  return s;
}

double largest_rss(const DataSet &d) {
  double r = 0.0;
  for (int i = 0; i < d.models; ++i) r = std::max(r, d.subsets[i].rss);
  return r;
}

// Every model in leaps' order, its residual sum of squares, its rank, and
// its names as the caller's own pointers: the forced columns first, then
// the free ones, each in column order.
TEST(AllSubsets, EveryModelMatchesLeaps) {
  for (const DataSet &d : kSets) {
    for (const Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE(std::string(d.name) + (order == Qel_RowMajor ? " row-major" : " column-major"));
      const Names names(d.m);
      const Subsets s = all_subsets(d, names, order);
      ASSERT_EQ(s.rec.code, 0) << s.rec.message;
      ASSERT_EQ(s.nmod, d.models);
      const int forced = count_sx(d, true);
      const double scale = largest_rss(d);
      std::size_t next = 0;
      for (int i = 0; i < s.nmod; ++i) {
        SCOPED_TRACE("model " + std::to_string(i));
        unsigned mask = 0;
        std::vector<int> listed;
        for (int t = 0; t < s.nterms[i]; ++t) {
          const int j = names.column(s.model[next++]);
          ASSERT_GE(j, 0) << "not a pointer of var_names";
          listed.push_back(j);
          if (d.sx[j] == 1) mask |= 1u << j;
        }
        std::vector<int> want;
        for (int j = 0; j < d.m; ++j)
          if (d.sx[j] >= 2) want.push_back(j);
        for (int j = 0; j < d.m; ++j)
          if (mask >> j & 1u) want.push_back(j);
        EXPECT_EQ(listed, want);
        EXPECT_EQ(s.nterms[i], forced + std::popcount(d.subsets[i].mask));
        EXPECT_EQ(mask, d.subsets[i].mask);
        EXPECT_NEAR(s.rss[i], d.subsets[i].rss, kTol * scale);
        EXPECT_EQ(s.mrank[i], d.rank[i]);
      }
    }
  }
}

// Each model's residual sum of squares equals that of its own fit by
// g02dac on the same columns.
TEST(AllSubsets, EveryModelEqualsADirectFit) {
  for (const DataSet &d : kSets) {
    SCOPED_TRACE(d.name);
    const Names names(d.m);
    const Subsets s = all_subsets(d, names, Qel_RowMajor);
    ASSERT_EQ(s.rec.code, 0) << s.rec.message;
    const double scale = largest_rss(d);
    std::size_t next = 0;
    for (int i = 0; i < s.nmod; ++i) {
      std::vector<int> sx(static_cast<std::size_t>(d.m), 0);
      for (int t = 0; t < s.nterms[i]; ++t) sx[static_cast<std::size_t>(names.column(s.model[next++]))] = 1;
      const int ip = s.nterms[i] + (d.mean ? 1 : 0);
      if (ip == 0) {
        double direct = 0.0;
        for (int k = 0; k < d.n; ++k) direct += (d.w ? d.w[k] : 1.0) * d.y[k] * d.y[k];
        EXPECT_NEAR(s.rss[i], direct, kTol * scale);
        continue;
      }
      const qel::testing::Regression r =
          qel::testing::fit(d.mean, d.n, d.m, d.x, sx.data(), ip, d.y, d.w, 1e-10);
      ASSERT_EQ(r.rec.code, 0) << r.rec.message;
      EXPECT_NEAR(s.rss[i], r.rss, kTol * scale) << "model " << i;
    }
  }
}

// Three free variables and no forced one with a mean: 8 models of sizes
// 0, 1, 1, 1, 2, 2, 2, 3, the first y's sum of squares about its mean with
// no names; one forced and two free of five columns: 4 models, each
// listing the forced column first.
TEST(AllSubsets, SizesOfTheModels) {
  const double x[] = {1, 0, 2, 5, 0,  //
                      2, 1, 0, 3, 1,  //
                      3, 0, 1, 1, 0,  //
                      4, 1, 3, 2, 2,  //
                      5, 3, 1, 4, 1,  //
                      6, 2, 2, 0, 3};
  const double y[] = {1.0, 3.0, 2.0, 6.0, 4.0, 8.0};
  const Names names(5);
  {
    const int sx[] = {1, 0, 1, 1, 0};
    int nmod = -1;
    std::vector<const char *> model(12, nullptr);
    std::vector<double> rss(8, -1.0);
    std::vector<int> nterms(8, -1), mrank(8, -1);
    QelErrorRecord rec{};
    g02eac(Qel_RowMajor, Qel_MeanInclude, 6, 5, x, 5, names.ptr.data(), sx, y, nullptr, &nmod, model.data(),
           rss.data(), nterms.data(), mrank.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(nmod, 8);
    EXPECT_EQ(nterms, (std::vector<int>{0, 1, 1, 1, 2, 2, 2, 3}));
    // sum (y - 4)^2 = 9 + 1 + 4 + 4 + 0 + 16.
    EXPECT_NEAR(rss[0], 34.0, 1e-13);
    // The first name is that of model 1, a free variable.
    EXPECT_TRUE(model[0] == names.ptr[0] || model[0] == names.ptr[2] || model[0] == names.ptr[3]);
    // Within a size, from the largest to the smallest rss; rank 1 is the
    // smallest of all.
    for (int i = 1; i < 3; ++i) EXPECT_GE(rss[i], rss[i + 1]);
    for (int i = 4; i < 6; ++i) EXPECT_GE(rss[i], rss[i + 1]);
    EXPECT_EQ(mrank[7], 1);
    EXPECT_EQ(mrank[0], 8);
  }
  {
    const int sx[] = {0, 2, 1, 0, 1};
    int nmod = -1;
    std::vector<const char *> model(8, nullptr);
    std::vector<double> rss(4, -1.0);
    std::vector<int> nterms(4, -1), mrank(4, -1);
    QelErrorRecord rec{};
    g02eac(Qel_RowMajor, Qel_MeanInclude, 6, 5, x, 5, names.ptr.data(), sx, y, nullptr, &nmod, model.data(),
           rss.data(), nterms.data(), mrank.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(nmod, 4);
    EXPECT_EQ(nterms, (std::vector<int>{1, 2, 2, 3}));
    // Models: {1}, {1, a}, {1, b}, {1, 2, 4}: the forced column leads each.
    EXPECT_EQ(model[0], names.ptr[1]);
    EXPECT_EQ(model[1], names.ptr[1]);
    EXPECT_EQ(model[3], names.ptr[1]);
    EXPECT_EQ(model[5], names.ptr[1]);
    EXPECT_EQ(model[6], names.ptr[2]);
    EXPECT_EQ(model[7], names.ptr[4]);
  }
}

// Two equal strings in var_names: both variables come back through the
// pointer of the first.
TEST(AllSubsets, EqualNamesShareTheFirstPointer) {
  const DataSet &d = kSets[0];
  Names names(d.m);
  names.text[4] = "c0";
  names.ptr[4] = names.text[4].c_str();
  const Subsets s = all_subsets(d, names, Qel_RowMajor);
  ASSERT_EQ(s.rec.code, 0) << s.rec.message;
  bool seen = false;
  for (const char *p : s.model) {
    EXPECT_NE(p, names.ptr[4]);
    seen = seen || p == names.ptr[0];
  }
  EXPECT_TRUE(seen);
}

struct EacArgs {
  Qel_StorageOrder order = Qel_RowMajor;
  Qel_MeanTerm mean = Qel_MeanInclude;
  int n = 6, m = 3, pdx = 3;
  std::vector<double> x = {1, 2, 0.5, 2, 1, 1.5, 3, 5, 0.2, 4, 3, 2.5, 5, 8, 1.0, 6, 6, 3.5};
  std::vector<int> sx = {1, 1, 2};
  std::vector<double> y = {1, 3, 2, 5, 4, 6};
  std::vector<double> w = {};  // empty: unweighted
  bool names = true, nmod = true, model = true, rss = true, nterms = true, mrank = true, xgiven = true,
       sxgiven = true, ygiven = true;
};

TEST(AllSubsets, Failures) {
  qel::testing::check_failures<qel::testing::Reported>(
      EacArgs{},
      [](EacArgs &a, const Reported &expect) {
        const Names names(std::max(a.m, 1));
        int nmod = -1;
        std::vector<const char *> model(64, nullptr);
        std::vector<double> rss(64, -1.0);
        std::vector<int> nterms(64, -1), mrank(64, -1);
        QelErrorRecord rec{};
        g02eac(a.order, a.mean, a.n, a.m, a.xgiven ? a.x.data() : nullptr, a.pdx,
               a.names ? names.ptr.data() : nullptr, a.sxgiven ? a.sx.data() : nullptr,
               a.ygiven ? a.y.data() : nullptr, a.w.empty() ? nullptr : a.w.data(), a.nmod ? &nmod : nullptr,
               a.model ? model.data() : nullptr, a.rss ? rss.data() : nullptr, a.nterms ? nterms.data() : nullptr,
               a.mrank ? mrank.data() : nullptr, &rec);
        EXPECT_EQ(model[0], nullptr);
        expect.check(rec);
      },
      {
          {set(&EacArgs::xgiven, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&EacArgs::mrank, false).set(&EacArgs::mean, 7), {QE_BAD_PARAM, illegal_parameter("mrank")}},
          {set(&EacArgs::mean, 7), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&EacArgs::n, 1), {QE_INT, "QE_INT:\n  On entry, n = 1.\n  Constraint: n >= 2."}},
          {set(&EacArgs::m, 1), {QE_INT, "QE_INT:\n  On entry, m = 1.\n  Constraint: m >= 2."}},
          {set(&EacArgs::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0."}},
          {set(&EacArgs::pdx, 2), {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 2, m = 3.\n  Constraint: pdx>=m."}},
          {set(&EacArgs::order, Qel_ColMajor).set(&EacArgs::pdx, 5),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdx = 5, n = 6.\nConstraint: pdx >= n.", 1}},
          {set(&EacArgs::order, 0), {QE_BAD_PARAM, illegal_parameter("order")}},
          {set(&EacArgs::sx, std::vector<int>{1, -1, 2}),
           {QE_INT_ARRAY_ELEM_CONS, "QE_INT_ARRAY_ELEM_CONS:\n    On entry, sx[1] < 0."}},
          {set(&EacArgs::sx, std::vector<int>{0, 0, 2}),
           {QE_FREE_VARS, "QE_FREE_VARS:\n    There are no free x variables."}},
          // Four parameters with the mean need more than four observations.
          {set(&EacArgs::n, 4),
           {QE_INDEP_VARS_OBS, "QE_INDEP_VARS_OBS:\n    Number of requested x-variables >= number of observations."}},
          // With weights, only the positive ones count as observations.
          {set(&EacArgs::w, std::vector<double>{1, 0, 1, 0, 2, 1}), {QE_INDEP_VARS_OBS}},
          {set(&EacArgs::w, std::vector<double>{1, 1, 1, -0.5, 2, 1}),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[3] < 0.0."}},
          {set(&EacArgs::w, std::vector<double>{1, 1, 1, std::nan(""), 2, 1}), {QE_REAL_ARRAY_ELEM_CONS}},
          // Column 2 equal to twice column 0.
          {set(&EacArgs::x, std::vector<double>{1, 2, 2, 2, 1, 4, 3, 5, 6, 4, 3, 8, 5, 8, 10, 6, 6, 12}),
           {QE_FULL_RANK, "QE_FULL_RANK:\n    Full model is not of full rank."}},
      });
}

// With weights, an observation of weight 0 adds nothing: the models equal
// those of the data without it.
TEST(AllSubsets, ZeroWeightDropsTheObservation) {
  EacArgs a;
  const Names names(3);
  auto run = [&](int n, const double *x, const double *y, const double *w, std::vector<double> &rss) {
    int nmod = -1;
    std::vector<const char *> model(16, nullptr);
    std::vector<int> nterms(8, -1), mrank(8, -1);
    QelErrorRecord rec{};
    rss.assign(8, -1.0);
    g02eac(Qel_RowMajor, Qel_MeanInclude, n, 3, x, 3, names.ptr.data(), a.sx.data(), y, w, &nmod, model.data(),
           rss.data(), nterms.data(), mrank.data(), &rec);
    EXPECT_EQ(rec.code, 0) << rec.message;
  };
  std::vector<double> w = {2, 1, 0, 1, 3, 1}, with, without;
  run(6, a.x.data(), a.y.data(), w.data(), with);
  std::vector<double> x5(a.x), y5(a.y), w5(w);
  x5.erase(x5.begin() + 6, x5.begin() + 9);
  y5.erase(y5.begin() + 2);
  w5.erase(w5.begin() + 2);
  run(5, x5.data(), y5.data(), w5.data(), without);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(with[i], without[i], 1e-12 * without[0]) << i;
}

// 2^k is formed as an integer: 31 free variables give more models than an
// int counts, and the model-name array cannot be allocated.
TEST(AllSubsets, TooManyFreeVariablesAreRefused) {
  const int m = 31, n = 40;
  std::vector<double> x(static_cast<std::size_t>(n) * m), y(n, 1.0);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(static_cast<double>(i * i + 1));
  std::vector<int> sx(m, 1);
  const Names names(m);
  int nmod = -1;
  std::vector<const char *> model(4, nullptr);
  std::vector<double> rss(4, -1.0);
  std::vector<int> nterms(4, -1), mrank(4, -1);
  QelErrorRecord rec{};
  g02eac(Qel_RowMajor, Qel_MeanInclude, n, m, x.data(), m, names.ptr.data(), sx.data(), y.data(), nullptr, &nmod,
         model.data(), rss.data(), nterms.data(), mrank.data(), &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << rec.message;
  EXPECT_EQ(nmod, -1);
  EXPECT_EQ(rss[0], -1.0);
}

// Binomial coefficients (Python's math.comb): C(30, 15) and C(33, 16) fit
// an int although their last products before the division do not; C(34,
// 17) = 2333606220 does not fit; k <= 0 or k > n fails with 1.
TEST(AllSubsets, BinomialCoefficients) {
  struct Case {
    int k, n, value, ifail;
  };
  const Case cases[] = {{2, 5, 10, 0},           {5, 5, 1, 0},          {15, 30, 155117520, 0},
                        {16, 33, 1166803110, 0}, {17, 34, INT_MAX, 2},  {0, 4, 0, 1},
                        {5, 4, 0, 1},            {1, 2147483647, 2147483647, 0}};
  for (const Case &c : cases) {
    int ifail = 1;
    EXPECT_EQ(qel::G02EAZ(&c.k, &c.n, &ifail), c.value) << c.k << " " << c.n;
    EXPECT_EQ(ifail, c.ifail) << c.k << " " << c.n;
  }
}

// A NaN in the response gives NaN residual sums of squares, not a
// failure or a degenerate answer.
TEST(AllSubsets, NaNResponseGivesNaN) {
  const DataSet &d = kSets[0];
  std::vector<double> y(d.y, d.y + d.n);
  y[3] = std::nan("");
  DataSet nan_set = d;
  nan_set.y = y.data();
  const Names names(d.m);
  const Subsets s = all_subsets(nan_set, names, Qel_RowMajor);
  ASSERT_EQ(s.rec.code, 0) << s.rec.message;
  for (int i = 0; i < s.nmod; ++i) EXPECT_TRUE(std::isnan(s.rss[i])) << i;
}

// ---- Statistics

// R^2 and Cp of every model of the statistics set against leaps, and the
// adjusted R^2 recomputed from R^2.
TEST(SelectionStatistics, MatchLeaps) {
  namespace ms = qel::reference::model_selection;
  const DataSet &d = kSets[ms::kStatisticsSet];
  const Names names(d.m);
  const Subsets s = all_subsets(d, names, Qel_RowMajor);
  ASSERT_EQ(s.rec.code, 0) << s.rec.message;
  std::vector<double> rsq(static_cast<std::size_t>(s.nmod), -9.0), cp(static_cast<std::size_t>(s.nmod), -9.0);
  // The null model's RSS is the total sum of squares, within a few
  // roundings of the exact value on either side; g02ecc refuses an rss
  // above its tss, so the analysis's own value goes in.
  double tss = ms::kTss;
  for (int i = 0; i < s.nmod; ++i)
    if (d.subsets[i].mask == 0) tss = s.rss[i];
  EXPECT_NEAR(tss, ms::kTss, 4.0 * 0x1p-52 * ms::kTss);
  QelErrorRecord rec{};
  g02ecc(Qel_MeanInclude, d.n, ms::kSigsq, tss, s.nmod, s.nterms.data(), s.rss.data(), rsq.data(), cp.data(), &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  int compared = 0;
  for (int i = 0; i < s.nmod; ++i) {
    const unsigned mask = d.subsets[i].mask;
    if (mask == 0) {
      EXPECT_NEAR(rsq[i], 0.0, 1e-14);
      continue;
    }
    for (const ms::Statistic &st : ms::kStatistics) {
      if (st.mask != mask) continue;
      ++compared;
      const int p = s.nterms[i] + 1;
      EXPECT_NEAR(rsq[i], st.r2, 1e-12) << "mask " << mask;
      EXPECT_NEAR(cp[i], st.cp, 1e-11 * std::max(1.0, st.cp)) << "mask " << mask;
      const double adjusted = 1.0 - (1.0 - rsq[i]) * (d.n - 1) / (d.n - p);
      EXPECT_NEAR(adjusted, st.adjr2, 1e-12) << "mask " << mask;
    }
  }
  EXPECT_EQ(compared, s.nmod - 1);
}

struct EccArgs {
  Qel_MeanTerm mean = Qel_MeanInclude;
  int n = 10;
  double sigsq = 1.0, tss = 10.0;
  int nmod = 2;
  std::vector<int> nterms = {1, 2};
  std::vector<double> rss = {8.0, 4.0};
  bool given = true;
};

// Cp = 4 - (10 - 6) = 0 is accepted; just below it Cp < 0 fails naming
// the model; 2p = n is refused although p < n; rss = tss gives R^2 = 0,
// rss above tss is refused; the pointer and enum checks come before nmod.
TEST(SelectionStatistics, EdgeCasesAndFailures) {
  {
    EccArgs a;
    std::vector<double> rsq(2, -9.0), cp(2, -9.0);
    a.rss = {10.0, 4.0};
    QelErrorRecord rec{};
    g02ecc(a.mean, a.n, a.sigsq, a.tss, a.nmod, a.nterms.data(), a.rss.data(), rsq.data(), cp.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(rsq[0], 0.0);
    EXPECT_EQ(cp[1], 0.0);
    EXPECT_EQ(rsq[1], 0.6);
    EXPECT_EQ(cp[0], 10.0 - 6.0);
  }
  qel::testing::check_failures<qel::testing::Reported>(
      EccArgs{},
      [](EccArgs &a, const Reported &expect) {
        std::vector<double> rsq(2, -9.0), cp(2, -9.0);
        QelErrorRecord rec{};
        g02ecc(a.mean, a.n, a.sigsq, a.tss, a.nmod, a.given ? a.nterms.data() : nullptr, a.rss.data(), rsq.data(),
               cp.data(), &rec);
        expect.check(rec);
        // The models before the failing one keep their statistics.
        if (rec.code == QE_REAL_ARRAY_ELEM_CONS && a.nmod == 2) {
          EXPECT_DOUBLE_EQ(rsq[0], 0.2);
        }
      },
      {
          {set(&EccArgs::rss, std::vector<double>{8.0, 3.999}),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    Value of cp < 0.0: cp[1] = -1.00000E-03."}},
          {set(&EccArgs::n, 6),
           {QE_MODEL_PARAMETERS,
            "QE_MODEL_PARAMETERS:\n    On entry, number of parameters for model 2 is too large for n.\n"
            "    n = 6 number of parameters = 3.",
            2}},
          {set(&EccArgs::rss, std::vector<double>{8.0, 10.5}),
           {QE_REAL_ARRAY_ELEM_CONS,
            "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, value of rss > tss:\n    rss[1] = 1.05000E+01, tss = 1.00000E+01."}},
          {set(&EccArgs::nmod, 0), {QE_INT, "QE_INT:\n    On entry, nmod = 0.\nConstraint: nmod > 0.", 1}},
          {set(&EccArgs::nmod, 0).set(&EccArgs::given, false), {QE_BAD_PARAM, illegal_parameter("nterms")}},
          {set(&EccArgs::nmod, 0).set(&EccArgs::mean, 1360), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&EccArgs::sigsq, 0.0), {QE_REAL, "QE_REAL:\n    On entry, sigsq = 0.00000E+00.\nConstraint: sigsq > 0.0."}},
          {set(&EccArgs::sigsq, std::nan("")), {QE_REAL}},
          {set(&EccArgs::tss, -1.0), {QE_REAL, "QE_REAL:\n    On entry, tss = -1.00000E+00.\nConstraint: tss > 0.0."}},
      });
}

// ---- Forward selection

// The state of a sequence of forward selection steps.
struct Forward {
  const DataSet &d;
  Qel_StorageOrder order;
  Names names;
  int maxip, pdq, istep = 0, addvar = -1, nterm = -1, idf = -1, ifr = -1;
  const char *newvar = nullptr;
  double chrss = -1, f = -1, rss = -1;
  std::vector<const char *> model, free_vars;
  std::vector<double> exss, q, p, xc;
  QelErrorRecord rec{};

  Forward(const DataSet &data, Qel_StorageOrder o, int spare = 0)
      : d(data), order(o), names(data.m), maxip(count_sx(data, true) + count_sx(data, false) + spare) {
    pdq = order == Qel_RowMajor ? maxip + 2 : d.n + 1;
    model.assign(static_cast<std::size_t>(maxip), nullptr);
    free_vars.assign(static_cast<std::size_t>(maxip), nullptr);
    exss.assign(static_cast<std::size_t>(maxip), -1.0);
    q.assign(static_cast<std::size_t>(d.n + 1) * (maxip + 2), 0.0);
    p.assign(static_cast<std::size_t>(maxip + 1), 0.0);
    xc = column_major(d.x, d.n, d.m, d.n);
  }
  void step(double fin) {
    const double *x = order == Qel_RowMajor ? d.x : xc.data();
    const int pdx = order == Qel_RowMajor ? d.m : d.n;
    g02eec(order, &istep, d.mean ? Qel_MeanInclude : Qel_MeanZero, d.n, d.m, x, pdx, names.ptr.data(), d.sx, maxip,
           d.y, d.w, fin, &addvar, &newvar, &chrss, &f, model.data(), &nterm, &rss, &idf, &ifr, free_vars.data(),
           exss.data(), q.data(), pdq, p.data(), &rec);
  }
};

int positive_weights(const DataSet &d) {
  if (d.w == nullptr) return d.n;
  int c = 0;
  for (int i = 0; i < d.n; ++i) c += d.w[i] > 0.0;
  return c;
}

// Every step from the forced variables on, with fin = 0: the candidates'
// reductions, the best one's F statistic and the rss after it, as R's add1
// gives them; the counts move by one each step, and a call after the last
// candidate reports that none is left.
TEST(ForwardSelection, EveryStepMatchesAdd1) {
  for (const DataSet &d : kSets) {
    for (const Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE(std::string(d.name) + (order == Qel_RowMajor ? " row-major" : " column-major"));
      Forward s(d, order, 1);
      const int forced = count_sx(d, true);
      const double scale = d.path[0].rss;
      for (int k = 0; k < d.steps; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const auto &want = d.path[k];
        s.step(0.0);
        ASSERT_EQ(s.rec.code, 0) << s.rec.message;
        EXPECT_EQ(s.istep, k + 1);
        ASSERT_EQ(s.addvar, 1);
        EXPECT_EQ(s.newvar, s.names.ptr[static_cast<std::size_t>(want.best)]);
        EXPECT_EQ(s.nterm, forced + k + 1);
        EXPECT_EQ(s.ifr, want.candidates - 1);
        EXPECT_EQ(s.idf, positive_weights(d) - (d.mean ? 1 : 0) - forced - k - 1);
        const auto reduction = [&](int column) {
          for (int c = 0; c < want.candidates; ++c)
            if (want.column[c] == column) return want.reduction[c];
          ADD_FAILURE() << "column " << column << " is not a candidate";
          return -1.0;
        };
        EXPECT_NEAR(s.chrss, reduction(want.best), kTol * scale);
        EXPECT_NEAR(s.f, want.f, 1e-10 * want.f);
        for (int c = 0; c < s.ifr; ++c) {
          const int column = s.names.column(s.free_vars[static_cast<std::size_t>(c)]);
          EXPECT_NEAR(s.exss[static_cast<std::size_t>(c)], reduction(column), kTol * scale) << "column " << column;
        }
        const double after = k + 1 < d.steps ? d.path[k + 1].rss : d.final_rss;
        EXPECT_NEAR(s.rss, after, kTol * scale);
        // The model: the forced columns in column order, then the added ones.
        EXPECT_EQ(s.model[static_cast<std::size_t>(s.nterm - 1)], s.newvar);
        for (int j = 0, t = 0; j < d.m; ++j)
          if (d.sx[j] >= 2) {
            EXPECT_EQ(s.model[static_cast<std::size_t>(t++)], s.names.ptr[static_cast<std::size_t>(j)]);
          }
      }
      s.step(0.0);
      EXPECT_EQ(s.rec.code, QE_FREE_VARS);
      EXPECT_STREQ(s.rec.message, "QE_FREE_VARS:\n    There are no free variables in the regression.");
      EXPECT_EQ(s.istep, d.steps + 1);
    }
  }
}

// A threshold above every F: nothing is added, newvar, model and the
// candidates stay, but chrss, f and exss are set and istep still grows.
TEST(ForwardSelection, ThresholdAboveEveryF) {
  const DataSet &d = kSets[0];
  Forward s(d, Qel_RowMajor);
  const char *const marker = "untouched";
  s.newvar = marker;
  s.step(1e6);
  ASSERT_EQ(s.rec.code, 0) << s.rec.message;
  EXPECT_EQ(s.addvar, 0);
  EXPECT_EQ(s.newvar, marker);
  EXPECT_EQ(s.istep, 1);
  EXPECT_EQ(s.nterm, 1);
  EXPECT_EQ(s.ifr, d.path[0].candidates);
  EXPECT_NEAR(s.rss, d.path[0].rss, kTol * d.path[0].rss);
  EXPECT_NEAR(s.f, d.path[0].f, 1e-10 * d.path[0].f);
  for (int c = 0; c < s.ifr; ++c)
    EXPECT_EQ(s.free_vars[static_cast<std::size_t>(c)], s.names.ptr[static_cast<std::size_t>(d.path[0].column[c])]);
  for (int c = 0; c < s.ifr; ++c) EXPECT_NEAR(s.exss[static_cast<std::size_t>(c)], d.path[0].reduction[c], 1e-10);
  // The next call continues from the same state and adds the best one.
  s.step(0.0);
  ASSERT_EQ(s.rec.code, 0) << s.rec.message;
  EXPECT_EQ(s.addvar, 1);
  EXPECT_EQ(s.istep, 2);
  EXPECT_EQ(s.newvar, s.names.ptr[static_cast<std::size_t>(d.path[0].best)]);
}

// Small hand-made sets: the candidate list closed up after the third of
// four is chosen, a candidate column of zeros scoring 0, two equal
// candidates (the one listed first wins), and idf = 1 (F = 0, nothing
// added).
TEST(ForwardSelection, TiesZeroColumnsAndTheCandidateList) {
  // Columns a, b, c, d (equal to a) and z (zeros); y = 3c + a + noise.
  const double x[] = {1, 0, 1, 1, 0,  //
                      2, 1, 3, 2, 0,  //
                      0, 1, 2, 0, 0,  //
                      1, 3, 5, 1, 0,  //
                      4, 1, 1, 4, 0,  //
                      3, 2, 4, 3, 0};
  const double y[] = {4.1, 10.9, 6.1, 16.2, 6.8, 15.1};
  const int sx[] = {1, 1, 1, 1, 1};
  const Names names(5);
  int istep = 0, addvar = -1, nterm = -1, idf = -1, ifr = -1;
  const char *newvar = nullptr;
  double chrss = -1, f = -1, rss = -1, q[6 * 7] = {}, p[6] = {}, exss[5] = {};
  const char *model[5] = {}, *free_vars[5] = {};
  QelErrorRecord rec{};
  auto step = [&] {
    g02eec(Qel_RowMajor, &istep, Qel_MeanInclude, 6, 5, x, 5, names.ptr.data(), sx, 5, y, nullptr, 0.0, &addvar,
           &newvar, &chrss, &f, model, &nterm, &rss, &idf, &ifr, free_vars, exss, q, 7, p, &rec);
  };
  // Alone, c leaves the smallest rss (9.38; a 122.016, b 20.3925 by
  // numpy's lstsq): the list a, b, c, d, z becomes b, a, d, z.
  step();
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(newvar, names.ptr[2]);
  const char *const after[] = {names.ptr[1], names.ptr[0], names.ptr[3], names.ptr[4]};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(free_vars[c], after[c]) << c;
  EXPECT_EQ(exss[3], 0.0);
  // Next a and d score alike and best (c with a leaves 0.0342, c with b
  // 8.188); a, listed before d, is added.
  step();
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(exss[1], chrss);  // d keeps its score, equal to the chosen one's
  EXPECT_EQ(newvar, names.ptr[0]);
  EXPECT_EQ(free_vars[0], names.ptr[1]);
  EXPECT_EQ(free_vars[1], names.ptr[3]);
  EXPECT_EQ(free_vars[2], names.ptr[4]);

  // Four observations, a mean, one forced and two free variables: after
  // one addition idf = 1, and the next F is 0.
  const double x4[] = {1, 0, 2, 2, 1, 1, 3, 1, 5, 5, 3, 2};
  const double y4[] = {1.0, 2.5, 2.0, 4.5};
  const int sx4[] = {2, 1, 1};
  istep = 0;
  double q4[4 * 5] = {};
  g02eec(Qel_RowMajor, &istep, Qel_MeanInclude, 4, 3, x4, 3, names.ptr.data(), sx4, 3, y4, nullptr, 0.0, &addvar,
         &newvar, &chrss, &f, model, &nterm, &rss, &idf, &ifr, free_vars, exss, q4, 5, p, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_EQ(addvar, 1);
  EXPECT_EQ(idf, 1);
  g02eec(Qel_RowMajor, &istep, Qel_MeanInclude, 4, 3, x4, 3, names.ptr.data(), sx4, 3, y4, nullptr, 0.0, &addvar,
         &newvar, &chrss, &f, model, &nterm, &rss, &idf, &ifr, free_vars, exss, q4, 5, p, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(addvar, 0);
  EXPECT_EQ(nterm, 2);
}

// A NaN in the response: the scores, F and rss are NaN and nothing is
// added.
TEST(ForwardSelection, NaNResponseAddsNothing) {
  const DataSet &d = kSets[0];
  std::vector<double> y(d.y, d.y + d.n);
  y[5] = std::nan("");
  DataSet nan_set = d;
  nan_set.y = y.data();
  Forward s(nan_set, Qel_RowMajor);
  s.step(0.0);
  ASSERT_EQ(s.rec.code, 0) << s.rec.message;
  EXPECT_EQ(s.addvar, 0);
  EXPECT_TRUE(std::isnan(s.f));
  EXPECT_TRUE(std::isnan(s.rss));
  EXPECT_TRUE(std::isnan(s.chrss));
}

struct EecArgs {
  Qel_StorageOrder order = Qel_RowMajor;
  int istep = 0;
  Qel_MeanTerm mean = Qel_MeanInclude;
  int n = 6, m = 3, pdx = 3;
  std::vector<int> sx = {2, 1, 1};
  int maxip = 3;
  std::vector<double> w = {};
  double fin = 0.0;
  int nterm = 1, ifr = 2;
  double rss = 1.0;
  int pdq = 5;
  bool xgiven = true, pgiven = true;
};

TEST(ForwardSelection, Failures) {
  qel::testing::check_failures<qel::testing::Reported>(
      EecArgs{},
      [](EecArgs &a, const Reported &expect) {
        const double x[] = {1, 2, 0.5, 2, 1, 1.5, 3, 5, 0.2, 4, 3, 2.5, 5, 8, 1.0, 6, 6, 3.5};
        const double y[] = {1, 3, 2, 5, 4, 6};
        const Names names(3);
        int addvar = -1, idf = 3;
        const char *newvar = nullptr;
        double chrss = -1, f = -1, exss[8] = {}, q[64] = {}, p[8] = {};
        const char *model[8] = {names.ptr[0]}, *free_vars[8] = {names.ptr[1], names.ptr[2]};
        const char *const model0 = model[1];
        QelErrorRecord rec{};
        g02eec(a.order, &a.istep, a.mean, a.n, a.m, a.xgiven ? x : nullptr, a.pdx, names.ptr.data(), a.sx.data(),
               a.maxip, y, a.w.empty() ? nullptr : a.w.data(), a.fin, &addvar, &newvar, &chrss, &f, model,
               &a.nterm, &a.rss, &idf, &a.ifr, free_vars, exss, q, a.pdq, a.pgiven ? p : nullptr, &rec);
        expect.check(rec);
        EXPECT_EQ(model[1], model0);
        EXPECT_EQ(newvar, nullptr);
      },
      {
          {set(&EecArgs::xgiven, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&EecArgs::pgiven, false).set(&EecArgs::mean, 3), {QE_BAD_PARAM, illegal_parameter("p")}},
          {set(&EecArgs::mean, 3), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&EecArgs::istep, -1), {QE_INT, "QE_INT:\n  On entry, istep = -1.\n  Constraint: *istep >= 0."}},
          {set(&EecArgs::n, 1), {QE_INT, "QE_INT:\n  On entry, n = 1.\n  Constraint: n >= 2."}},
          {set(&EecArgs::m, 0), {QE_INT, "QE_INT:\n  On entry, m = 0.\n  Constraint: m >= 1."}},
          {set(&EecArgs::istep, 2).set(&EecArgs::nterm, 0),
           {QE_INT_2, "QE_INT_2:\n  On entry, istep = 2, nterm = 0.\n  Constraint: if *istep != 0 then *nterm > 0."}},
          {set(&EecArgs::istep, 2).set(&EecArgs::rss, 0.0),
           {QE_INT_REAL, "QE_INT_REAL:\n    On entry, *istep = 2 and *rss = 0.\nConstraint: if *istep != 0 then *rss > 0."}},
          {set(&EecArgs::istep, 2).set(&EecArgs::rss, std::nan("")), {QE_INT_REAL}},
          // The counts handed back on a continuing call must fit the
          // arrays of maxip entries.
          {set(&EecArgs::istep, 2).set(&EecArgs::nterm, 4),
           {QE_INT_2, "QE_INT_2:\n  On entry, nterm = 4, maxip = 3.\n  Constraint: *nterm <= maxip."}},
          {set(&EecArgs::istep, 2).set(&EecArgs::ifr, 3),
           {QE_INT_2, "QE_INT_2:\n  On entry, ifr = 3, maxip = 3.\n  Constraint: 0 <= *ifr <= maxip - *nterm."}},
          {set(&EecArgs::istep, 2).set(&EecArgs::ifr, -1), {QE_INT_2}},
          {set(&EecArgs::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0."}},
          {set(&EecArgs::pdx, 2), {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 2, m = 3.\n  Constraint: pdx>=m."}},
          {set(&EecArgs::pdq, 0), {QE_INT, "QE_INT:\n  On entry, pdq = 0.\n  Constraint: pdq > 0."}},
          {set(&EecArgs::pdq, 4),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdq = 4, maxip+2 = 5.\n  Constraint: pdq>=maxip+2."}},
          {set(&EecArgs::order, Qel_ColMajor).set(&EecArgs::pdx, 6).set(&EecArgs::pdq, 5),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdq = 5, n = 6.\nConstraint: pdq >= n.", 1}},
          {set(&EecArgs::order, Qel_ColMajor).set(&EecArgs::pdx, 5).set(&EecArgs::pdq, 6),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdx = 5, n = 6.\nConstraint: pdx >= n.", 1}},
          {set(&EecArgs::order, 0), {QE_BAD_PARAM, illegal_parameter("order")}},
          {set(&EecArgs::fin, -1.0), {QE_REAL, "QE_REAL:\n    On entry, fin = -1.00000E+00.\nConstraint: FIN >= 0.0."}},
          {set(&EecArgs::istep, 1).set(&EecArgs::nterm, 1).set(&EecArgs::rss, -2.0), {QE_INT_REAL}},
          {set(&EecArgs::sx, std::vector<int>{2, -1, 1}),
           {QE_INT_ARRAY_ELEM_CONS, "QE_INT_ARRAY_ELEM_CONS:\n    On entry, sx[1] < 0."}},
          {set(&EecArgs::maxip, 2).set(&EecArgs::pdq, 4),
           {QE_INT_ARRAY,
            "QE_INT_ARRAY:\n    On entry, maxip is too small for number of terms given by sx:\n    maxip = 2."}},
          {set(&EecArgs::sx, std::vector<int>{0, 0, 0}).set(&EecArgs::mean, Qel_MeanZero),
           {QE_ZERO_VARS, "QE_ZERO_VARS:\n    Maximum number of variables to be included is 0."}},
          {set(&EecArgs::sx, std::vector<int>{2, 2, 2}).set(&EecArgs::n, 4).set(&EecArgs::pdq, 5),
           {QE_ZERO_DF, "QE_ZERO_DF:\n    On entry, number of forced variables >= n, i.e.,  *idf would be zero."}},
          {set(&EecArgs::sx, std::vector<int>{2, 0, 0}).set(&EecArgs::maxip, 3),
           {QE_FREE_VARS, "QE_FREE_VARS:\n    There are no free variables in the regression."}},
          {set(&EecArgs::w, std::vector<double>{1, 1, -1, 1, 1, 1}),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wt[2] < 0.0."}},
      });
}

// Two equal forced columns: the forced variables are not of full rank.
TEST(ForwardSelection, ForcedVariablesNotOfFullRank) {
  const double x[] = {1, 2, 1, 2, 1, 2, 3, 5, 3, 4, 3, 4, 5, 8, 5, 6, 6, 6};
  const double y[] = {1, 3, 2, 5, 4, 6};
  const int sx[] = {2, 1, 2};
  const Names names(3);
  int istep = 0, addvar = -1, nterm = -1, idf = -1, ifr = -1;
  const char *newvar = nullptr;
  double chrss = -1, f = -1, rss = -1, q[6 * 5] = {}, p[4] = {}, exss[3] = {};
  const char *model[3] = {}, *free_vars[3] = {};
  QelErrorRecord rec{};
  g02eec(Qel_RowMajor, &istep, Qel_MeanInclude, 6, 3, x, 3, names.ptr.data(), sx, 3, y, nullptr, 0.0, &addvar,
         &newvar, &chrss, &f, model, &nterm, &rss, &idf, &ifr, free_vars, exss, q, 5, p, &rec);
  EXPECT_EQ(rec.code, QE_FULL_RANK);
  EXPECT_STREQ(rec.message, "QE_FULL_RANK:\n    Forced variables not of full rank.");
  EXPECT_EQ(istep, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
