// Friedman's test and the Kruskal-Wallis test against R (friedman.test,
// kruskal.test), their worked examples, failures and the order of their
// checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/tests/rank_tests_reference.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::rank_tests::kFriedman;
using qel::reference::rank_tests::kKruskal;
using qel::reference::rank_tests::kRegions;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Result {
  double stat = -1.0, p = -1.0;
  QelErrorRecord rec{};
};

// Friedman's test on the k by n matrix x (row by row), held with row
// stride tdx >= n (the columns beyond n filled with a value that must not
// be read).
Result friedman(int k, int n, const std::vector<double> &x, int tdx) {
  std::vector<double> held(static_cast<std::size_t>(k) * tdx, kNaN);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < n; ++j)
      held[static_cast<std::size_t>(i) * tdx + j] = x[static_cast<std::size_t>(i) * n + j];
  Result r;
  g08aec(k, n, held.data(), tdx, &r.stat, &r.p, &r.rec);
  return r;
}

Result friedman_case(const ReferenceCase &c, int extra_stride) {
  const auto &b = kFriedman[static_cast<int>(c.arg[0])];
  return friedman(b.k, b.n, std::vector<double>(b.x, b.x + b.k * b.n), b.n + extra_stride);
}

Result kruskal(const std::vector<int> &l, const std::vector<double> &x, int lx) {
  Result r;
  g08afc(static_cast<int>(l.size()), l.data(), x.data(), lx, &r.stat, &r.p, &r.rec);
  return r;
}

Result kruskal_case(const ReferenceCase &c) {
  const auto &d = kKruskal[static_cast<int>(c.arg[0])];
  return kruskal(std::vector<int>(d.sizes, d.sizes + d.k), std::vector<double>(d.x, d.x + d.total), d.total);
}

// The statistics are sums of squared rank sums, a few roundings each.  The
// chi-square tail is computed to the tolerance 5e-6 of its incomplete gamma
// function.
TEST(Friedman, AgainstR) {
  for (int extra : {0, 3}) {
    sweep(kRegions, "friedman_fr", "g08aec fr", {{"untied", 8}, {"tied", 8}},
          [extra](const ReferenceCase &c) { return friedman_case(c, extra).stat; });
    sweep(kRegions, "friedman_p", "g08aec p", {{"untied", 5e-6 / DBL_EPSILON}, {"tied", 5e-6 / DBL_EPSILON}},
          [extra](const ReferenceCase &c) {
            const Result r = friedman_case(c, extra);
            EXPECT_EQ(r.rec.code, 0);
            return r.p;
          });
  }
}

// Three treatments ranked alike in both blocks: rank sums 2, 4, 6 and
// fr = 12 * 8 / 24 = 4, the upper tail of chi-square with two degrees of
// freedom exp(-2).  A block of k values that differs from the others shows
// that each block's values are ranked together (the layout after the
// transposition in place).
TEST(Friedman, WorkedExampleAndBlocks) {
  const Result r = friedman(3, 2, {1, 10, 2, 20, 3, 30}, 2);
  EXPECT_EQ(r.stat, 4.0);
  EXPECT_NEAR(r.p, std::exp(-2.0), 5e-6 * std::exp(-2.0));
  // Treatment 1 first in block 1 and last in blocks 2 to 5 of 5; treatments
  // 2 and 3 tied in block 1: rank sums 1 + 4*3 = 13, 2.5 + 4*1 = 6.5,
  // 2.5 + 4*2 = 10.5; e = 10, fr = 12 (9 + 12.25 + 0.25) / 60 = 4.3.
  const Result t = friedman(3, 5, {0, 9, 9, 9, 9, 5, 1, 1, 1, 1, 5, 2, 2, 2, 2}, 7);
  EXPECT_NEAR(t.stat, 4.3, 4 * DBL_EPSILON * 4.3);
  EXPECT_EQ(t.rec.code, 0);
}

// A NaN has no rank within its block: fr and p are NaN.
TEST(Friedman, NaNInABlock) {
  const Result r = friedman(3, 2, {1, 10, kNaN, 20, 3, 30}, 2);
  EXPECT_EQ(r.rec.code, 0);
  EXPECT_TRUE(std::isnan(r.stat) && std::isnan(r.p));
}

TEST(Friedman, Failures) {
  struct Args {
    int k = 3, n = 2, tdx = 2;
    bool null_x = false, null_p = false;
  };
  const double x[6] = {1, 10, 2, 20, 3, 30};
  qel::testing::check_failures(
      Args{},
      [&x](Args &a) {
        Result r;
        g08aec(a.k, a.n, a.null_x ? nullptr : x, a.tdx, &r.stat, a.null_p ? nullptr : &r.p, &r.rec);
        EXPECT_EQ(r.stat, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::n, 0).set(&Args::k, 1),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::k, 1),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, k must not be less than or equal to 1: k = 1."}},
          {set(&Args::k, 1).set(&Args::tdx, 1),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, k must not be less than or equal to 1: k = 1."}},
          // Before any workspace is obtained: tdx = n - 1 with a size no
          // allocator could give.
          {set(&Args::tdx, 1),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while n =  2.\n  These parameters must satisfy tdx >= n."}},
          {set(&Args::k, 2000000000).set(&Args::n, 2000000000).set(&Args::tdx, 1999999999),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdx = 1999999999 while n = 2000000000.\n"
            "  These parameters must satisfy tdx >= n."}},
          {set(&Args::k, 2000000000).set(&Args::n, 2000000000).set(&Args::tdx, 2000000000),
           {QE_ALLOC_FAIL, "QE_ALLOC_FAIL:\n  Memory allocation failed."}},
          {set(&Args::null_x, true), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::null_p, true), {QE_BAD_PARAM, illegal_parameter("p")}},
      });
  // The worker's own checks, in order.
  double rank[3], sums[3], fr = -1, p = -1;
  for (const auto &[ldx, k, n, want] : {std::tuple{3, 3, 0, 1}, std::tuple{2, 3, 1, 2}, std::tuple{1, 1, 1, 3}}) {
    int ifail = 1;
    qel::byval::G08AEF(x, ldx, k, n, rank, sums, &fr, &p, &ifail);
    EXPECT_EQ(ifail, want);
  }
  EXPECT_EQ(fr, -1.0);
}

// The statistic corrected for ties, as kruskal.test gives it; the tail as
// for Friedman's test.
TEST(KruskalWallis, AgainstR) {
  sweep(kRegions, "kruskal_h", "g08afc h", {{"untied", 16}, {"ties", 16}},
        [](const ReferenceCase &c) { return kruskal_case(c).stat; });
  sweep(kRegions, "kruskal_p", "g08afc p", {{"untied", 5e-6 / DBL_EPSILON}, {"ties", 5e-6 / DBL_EPSILON}},
        [](const ReferenceCase &c) {
          const Result r = kruskal_case(c);
          EXPECT_EQ(r.rec.code, 0);
          return r.p;
        });
}

// {1, 2} and {3, 4}: no ties, H = 12/20 (9/2 + 49/2) - 15 = 2.4.
TEST(KruskalWallis, WorkedExampleAndNotANumber) {
  const Result r = kruskal({2, 2}, {1, 2, 3, 4}, 4);
  EXPECT_NEAR(r.stat, 2.4, 2 * DBL_EPSILON * 2.4);
  // The upper tail of chi-square with one degree of freedom.
  EXPECT_NEAR(r.p, std::erfc(std::sqrt(1.2)), 5e-6 * std::erfc(std::sqrt(1.2)));
  const Result nan = kruskal({2, 2}, {1, kNaN, 3, 4}, 4);
  EXPECT_EQ(nan.rec.code, 0);
  EXPECT_TRUE(std::isnan(nan.stat));
  EXPECT_TRUE(std::isnan(nan.p));
}

TEST(KruskalWallis, Failures) {
  struct Args {
    std::vector<int> l = {2, 3};
    std::vector<double> x = {1, 2, 3, 4, 5};
    int lx = 5;
    bool null_l = false, null_h = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        Result r;
        g08afc(static_cast<int>(a.l.size()), a.null_l ? nullptr : a.l.data(), a.x.data(), a.lx,
               a.null_h ? nullptr : &r.stat, &r.p, &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::l, std::vector<int>{5}),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, k must not be less than 2: k = 1."}},
          {set(&Args::l, std::vector<int>{2, 0, 3}),
           {QE_ARRAY_CONS,
            "QE_ARRAY_CONS:\n  The contents of array l are not valid.\n  Constraint: l[i-1] > 0, for i=1,2,..,k."}},
          {set(&Args::l, std::vector<int>{2, -1, 3}).set(&Args::lx, 9), {QE_ARRAY_CONS, nullptr}},
          {set(&Args::lx, 4),
           {QE_INT, "QE_INT:\n  On entry, lx = 4.\n  Constraint: lx = sumof l[i-1], for i=1,2,...,k."}},
          {set(&Args::lx, -3), {QE_INT, "QE_INT:\n  On entry, lx = -3.\n  Constraint: lx = sumof l[i-1], for i=1,2,...,k."}},
          {set(&Args::x, std::vector<double>{7, 7, 7, 7, 7}),
           {QE_X_IDEN, "QE_X_IDEN:\n  On entry, all elements of x are equal."}},
          {set(&Args::null_l, true), {QE_BAD_PARAM, illegal_parameter("l")}},
          {set(&Args::null_h, true), {QE_BAD_PARAM, illegal_parameter("h")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
