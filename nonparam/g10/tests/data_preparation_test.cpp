// Sorting and merging of scattered data against groups averaged by hand;
// zero weights, NaN data, the worker's own checks and the failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "nonparam/g10/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::illegal_parameter;
using qel::testing::set;

struct Prepared {
  int nord = -5;
  std::vector<double> xsort, ysort, wwt;
  double rss = -5;
  QelErrorRecord rec{};
};

Prepared prepare(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> *w) {
  Prepared p;
  const int n = static_cast<int>(x.size());
  p.xsort.assign(n, -5);
  p.ysort.assign(n, -5);
  p.wwt.assign(n, -5);
  g10zac(n, x.data(), y.data(), w != nullptr ? w->data() : nullptr, &p.nord, p.xsort.data(), p.ysort.data(),
         p.wwt.data(), &p.rss, &p.rec);
  return p;
}

// Each case: the data and the groups worked out by hand (sort by x, the
// mean of each group's y, its count or total weight, and the sum of the
// squared deviations from the group means).
TEST(G10zac, AgainstGroupsAveragedByHand) {
  struct Case {
    const char *what;
    std::vector<double> x, y, w;  // w empty: unweighted
    std::vector<double> xs, ys, ws;
    double rss;
  };
  const std::vector<Case> cases = {
      // x=1: {2,6} mean 4, ss 8; x=2: 5; x=3: {4,1,7} mean 4, ss 18.
      {"ties unweighted", {3, 1, 2, 1, 3, 3}, {4, 2, 5, 6, 1, 7}, {}, {1, 2, 3}, {4, 5, 4}, {2, 1, 3}, 26},
      // x=1: (2,w3),(6,w1) mean 3, ss 3*1 + 1*9 = 12; x=2: (5,w2);
      // x=3: (4,w1),(7,w2) mean 6, ss 4 + 2 = 6; (1,w0) and x=10 dropped.
      {"ties weighted, zeros dropped",
       {3, 1, 2, 1, 3, 3, 10},
       {4, 2, 5, 6, 1, 7, 9},
       {1, 3, 2, 1, 0, 2, 0},
       {1, 2, 3},
       {3, 5, 6},
       {4, 2, 3},
       18},
      {"one point", {7.5}, {-2}, {}, {7.5}, {-2}, {1}, 0},
      {"one weighted point", {7.5}, {-2}, {0.25}, {7.5}, {-2}, {0.25}, 0},
      // mean 2.5, deviations -1.5, -0.5, 0.5, 1.5.
      {"all x equal", {2, 2, 2, 2}, {1, 2, 3, 4}, {}, {2}, {2.5}, {4}, 5},
      // weighted mean (1*1 + 3*3)/4 = 2.5, ss 1*2.25 + 3*0.25 = 3.
      {"all x equal weighted", {2, 2}, {1, 3}, {1, 3}, {2}, {2.5}, {4}, 3},
      {"distinct, reversed", {3, 2, 1}, {30, 20, 10}, {}, {1, 2, 3}, {10, 20, 30}, {1, 1, 1}, 0},
      {"last point alone", {1, 1, 2}, {0, 2, 9}, {}, {1, 2}, {1, 9}, {2, 1}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Prepared p = prepare(c.x, c.y, c.w.empty() ? nullptr : &c.w);
    EXPECT_EQ(p.rec.code, 0);
    ASSERT_EQ(p.nord, static_cast<int>(c.xs.size()));
    for (int k = 0; k < p.nord; ++k) {
      EXPECT_EQ(p.xsort[k], c.xs[k]) << k;
      EXPECT_DOUBLE_EQ(p.ysort[k], c.ys[k]) << k;
      EXPECT_DOUBLE_EQ(p.wwt[k], c.ws[k]) << k;
    }
    EXPECT_NEAR(p.rss, c.rss, 1e-14 * (1 + c.rss));
  }
}

// A NaN y spoils only its own group; a NaN x joins a group and no point is
// lost or written beyond nord.
TEST(G10zac, NaNData) {
  const double nan = std::nan("");
  {
    const Prepared p = prepare({2, 1, 2, 3}, {1, 5, nan, 7}, nullptr);
    EXPECT_EQ(p.rec.code, 0);
    ASSERT_EQ(p.nord, 3);
    EXPECT_EQ(p.ysort[0], 5);
    EXPECT_TRUE(std::isnan(p.ysort[1]));
    EXPECT_EQ(p.ysort[2], 7);
    EXPECT_EQ(p.wwt[1], 2);
    EXPECT_TRUE(std::isnan(p.rss));
  }
  {
    const Prepared p = prepare({1, nan, 2}, {1, 2, 3}, nullptr);
    EXPECT_EQ(p.rec.code, 0);
    ASSERT_GE(p.nord, 1);
    ASSERT_LE(p.nord, 2);
    double count = 0;
    for (int k = 0; k < p.nord; ++k) count += p.wwt[k];
    EXPECT_EQ(count, 3);
  }
}

// The output suits the spline routines: strictly increasing x, positive
// weights.
TEST(G10zac, OutputStrictlyIncreasing) {
  std::vector<double> x, y, w;
  for (int i = 0; i < 40; ++i) {
    x.push_back((i * 7) % 13);
    y.push_back(i);
    w.push_back(i % 3);
  }
  const Prepared p = prepare(x, y, &w);
  EXPECT_EQ(p.rec.code, 0);
  for (int k = 1; k < p.nord; ++k) EXPECT_LT(p.xsort[k - 1], p.xsort[k]);
  for (int k = 0; k < p.nord; ++k) EXPECT_GT(p.wwt[k], 0);
}

TEST(G10zac, Failures) {
  struct Args {
    int n = 3;
    std::vector<double> w{1, 2, 3};
    bool weighted = true, null_x = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double x[3] = {1, 2, 3}, y[3] = {1, 2, 3};
        double xs[3], ys[3], ws[3], rss = 0;
        int nord = 0;
        QelErrorRecord rec{};
        g10zac(a.n, a.null_x ? nullptr : x, y, a.weighted ? a.w.data() : nullptr, &nord, xs, ys, ws, &rss, &rec);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::w, std::vector<double>{1, -2, 3}),
           {QE_REAL_ARRAY_CONS,
            "QE_REAL_ARRAY_CONS:\n  On entry, weights[1] = -2.\n  Constraint: weights[i] >= 0, for i = 0,1,..n-1."}},
          {set(&Args::w, std::vector<double>{1, 0, std::nan("")}),
           {QE_REAL_ARRAY_CONS, qel::testing::contains("weights[2] = nan")}},
          {set(&Args::w, std::vector<double>{0, 0, 0}),
           {QE_ARRAY_CONS, qel::testing::contains("at least one element of weights must be > 0")}},
          {set(&Args::null_x, true), {QE_BAD_PARAM, illegal_parameter("x")}},
      });
}

TEST(G10zac, WorkerChecks) {
  const double x[] = {2, 1}, y[] = {1, 2};
  double xs[2], ys[2], ws[2], rss = 0;
  int iwrk[2];
  struct Row {
    const char *weight;
    int n;
    std::vector<double> wt;
    int ifail, nord;
  };
  for (const Row &r : {Row{"X", 2, {1, 1}, 1, -5}, Row{"U", 0, {1, 1}, 1, INT_MAX}, Row{"w", 2, {1, -1}, 2, -5},
                       Row{"W", 2, {0, 0}, 2, 0}, Row{"u", 2, {0, 0}, 0, 2}}) {
    int ifail = 1, nord = -5;
    qel::byval::G10ZAF(r.weight, r.n, x, y, r.wt.data(), &nord, xs, ys, ws, &rss, iwrk, &ifail, 1);
    EXPECT_EQ(ifail, r.ifail) << r.weight << r.n;
    EXPECT_EQ(nord, r.nord) << r.weight << r.n;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
