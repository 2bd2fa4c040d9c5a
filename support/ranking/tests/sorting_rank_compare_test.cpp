// Ranking with a comparison function, rank-to-index conversion and
// rearranging by an index vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/ranking/internal.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

#include "sorting_reference.inc"

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The code starts at -1 rather than 0, so a later EXPECT_EQ(rec.code, 0) proves the routine wrote
// the success code itself instead of leaving the record untouched.
QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  return rec;
}

// Stable ranks by the standard library's stable sort: the independent oracle.
std::vector<int> stable_ranks(const std::vector<double> &x, bool ascending) {
  // Stable-sorts the positions 0..n-1 by value, then inverts that order into ranks, so equal
  // values rank in input order in both directions. Example: x = {5, 5, 1} ascending gives order
  // {2, 0, 1} and rank {1, 2, 0}; descending gives order {0, 1, 2} and rank {0, 1, 2}.
  std::vector<int> order(x.size());
  std::iota(order.begin(), order.end(), 0);
  if (ascending) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] > x[b]; });
  }
  std::vector<int> rank(x.size());
  for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<int>(r);
  return rank;
}

// Takes v by value, so sorting it leaves the caller's vector alone. After sorting, entry i must
// equal lo + i, so a duplicate or a gap fails; an empty vector passes.
bool is_permutation_of_range(std::vector<int> v, int lo) {
  std::sort(v.begin(), v.end());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] != lo + static_cast<int>(i)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Comparison functions

TEST(SortingCompareDouble, Table) {
  // plain is the expected result of qel_compare_double and diff that of qel_compare_double_diff.
  // The table expects them to differ only on equal infinities (0 against -1), and expects -1 from
  // both whenever a NaN is involved, in either argument position.
  struct Case {
    double a, b;
    int plain, diff;
  } cases[] = {
      {1.0, 2.0, -1, -1},   {2.0, 1.0, 1, 1},       {3.0, 3.0, 0, 0},       {-0.0, 0.0, 0, 0},
      {0.0, -0.0, 0, 0},    {kInf, kInf, 0, -1},    {-kInf, -kInf, 0, -1},  {kInf, -kInf, 1, 1},
      {-kInf, kInf, -1, -1}, {kNaN, 1.0, -1, -1},   {1.0, kNaN, -1, -1},    {kNaN, kNaN, -1, -1},
      {1e308, -1e308, 1, 1},  // difference overflows to +inf: still positive
      {4.9e-324, 0.0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(qel::qel_compare_double(&c.a, &c.b), c.plain);
    EXPECT_EQ(qel::qel_compare_double_diff(&c.a, &c.b), c.diff);
  }
}

// ---------------------------------------------------------------------------
// m01dsc

TEST(M01dsc, HandWorkedTies) {
  // Ascending, 1 is smallest and gets rank 0; the two 5s tie and take ranks 1 and 2 in input
  // order. Descending, the 5s take 0 and 1 in input order and 1 takes rank 2.
  double x[] = {5, 5, 1};
  int rank[3];
  QelErrorRecord rec = quiet_record();
  m01dsc(x, 3, sizeof(double), qel::qel_compare_double, Qel_Ascending, rank, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(std::vector<int>(rank, rank + 3), (std::vector<int>{1, 2, 0}));
  m01dsc(x, 3, sizeof(double), qel::qel_compare_double, Qel_Descending, rank, &rec);
  EXPECT_EQ(std::vector<int>(rank, rank + 3), (std::vector<int>{0, 1, 2}));
}

TEST(M01dsc, AgreesWithNumpyStableSort) {
  for (const SortingReference &s : sorting_reference()) {
    SCOPED_TRACE(s.name);
    int n = static_cast<int>(s.values.size());
    // Filled with -7, so any entry m01dsc leaves unwritten shows up as a mismatch.
    std::vector<int> rank(n, -7);
    QelErrorRecord rec = quiet_record();
    m01dsc(s.values.data(), n, sizeof(double), qel::qel_compare_double, Qel_Ascending, rank.data(), &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rank, s.rank_ascending);
    // m01zac rewrites the ranks in place as indices: entry r becomes the position of the item with
    // rank r. Example: ranks {2, 0, 1} become {1, 2, 0}.
    m01zac(rank.data(), n, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rank, s.index_ascending);

    // The vector now holds indices from the first pass; this m01dsc call must overwrite every
    // entry.
    m01dsc(s.values.data(), n, sizeof(double), qel::qel_compare_double_diff, Qel_Descending, rank.data(), &rec);
    EXPECT_EQ(rank, s.rank_descending);
    m01zac(rank.data(), n, &rec);
    EXPECT_EQ(rank, s.index_descending);
  }
}

TEST(M01dsc, RandomDataWithTiesAgreesWithStableSort) {
  // A fixed seed makes each failing case reproducible under the trace below.
  std::mt19937 gen(4242);
  // The counts include the smallest sizes and values on both sides of several powers of two.
  for (int n : {2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 32, 33, 100, 255, 256, 257, 1000, 4099}) {
    for (int distinct : {1, 3, 50, 1000000}) {
      std::uniform_int_distribution<int> pick(0, distinct - 1);
      std::vector<double> x(n);
      // pick * 0.5 - 3.0 maps 0, 1, 2 to -3.0, -2.5 and -2.0. With distinct = 1 every value is
      // -3.0, so only the tie order decides the ranks.
      for (double &v : x) v = pick(gen) * 0.5 - 3.0;
      for (bool ascending : {true, false}) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " distinct=" << distinct << " asc=" << ascending);
        std::vector<int> rank(n, -1);
        // With no record, any failure would abort the test (see FailureWithoutRecordAborts), so
        // reaching the comparison already means the call succeeded.
        m01dsc(x.data(), n, sizeof(double), qel::qel_compare_double, ascending ? Qel_Ascending : Qel_Descending,
               rank.data(), nullptr);
        ASSERT_EQ(rank, stable_ranks(x, ascending));
      }
    }
  }
}

// Records ranked by one field, with a stride larger than the key, a negative
// stride (items below the base pointer) and a comparator on ints.
struct Rec {
  // The 20 pad bytes make the stride, sizeof(Rec), larger than the key the comparator reads.
  int key;
  char pad[20];
};
int compare_rec(const void *a, const void *b) {
  int x = static_cast<const Rec *>(a)->key, y = static_cast<const Rec *>(b)->key;
  // Returns -1, 0 or 1 without subtracting the keys.
  return (x > y) - (x < y);
}

TEST(M01dsc, StridedAndNegativeStrideItems) {
  std::mt19937 gen(7);
  const int n = 301;
  std::vector<Rec> recs(n);
  std::vector<double> keys(n);
  for (int i = 0; i < n; ++i) {
    // Keys lie in 0..16, so 301 records tie heavily.
    recs[i].key = static_cast<int>(gen() % 17);
    keys[i] = recs[i].key;
  }
  for (bool ascending : {true, false}) {
    std::vector<int> rank(n);
    m01dsc(recs.data(), n, sizeof(Rec), compare_rec, ascending ? Qel_Ascending : Qel_Descending, rank.data(),
           nullptr);
    EXPECT_EQ(rank, stable_ranks(keys, ascending));

    // Item i at base - i*|stride|: pass the last record and a negative stride.
    std::vector<double> reversed(keys.rbegin(), keys.rend());
    // With &recs[n - 1] as base and a negative stride, item i is recs[n - 1 - i], so the expected
    // ranks come from the keys in reverse.
    m01dsc(&recs[n - 1], n, -static_cast<int>(sizeof(Rec)), compare_rec,
           ascending ? Qel_Ascending : Qel_Descending, rank.data(), nullptr);
    EXPECT_EQ(rank, stable_ranks(reversed, ascending));
  }
}

// Counts comparator calls; every test that reads it resets it to 0 first.
int g_calls = 0;
int counting_compare(const void *a, const void *b) {
  ++g_calls;
  return qel::qel_compare_double(a, b);
}

TEST(M01dsc, SmallCountsCallNoComparison) {
  double x = 1.0;
  int rank[1] = {99};
  QelErrorRecord rec = quiet_record();
  g_calls = 0;
  m01dsc(&x, 1, 8, counting_compare, Qel_Ascending, rank, &rec);
  EXPECT_EQ(rank[0], 0);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(rec.code, 0);
  // Reset to -1, so the n = 0 call must write code 0 itself.
  rec = quiet_record();
  m01dsc(&x, 0, 8, counting_compare, Qel_Descending, rank, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rank[0], 0);  // nothing written for n = 0
}

TEST(M01dsc, ComparisonCountIsNLogN) {
  std::mt19937 gen(11);
  // n = 16384, so log2 n = 14 and the bound checked below is 229376 comparisons.
  const int n = 1 << 14;
  std::vector<double> x(n);
  for (double &v : x) v = std::uniform_real_distribution<double>(0, 1)(gen);
  std::vector<int> rank(n);
  g_calls = 0;
  m01dsc(x.data(), n, 8, counting_compare, Qel_Ascending, rank.data(), nullptr);
  EXPECT_LE(g_calls, n * 14);  // merge sort: at most n log2 n comparisons
}

// The comparator is only ever given pointers to items of the array.
const char *g_lo = nullptr;
const char *g_hi = nullptr;
bool g_out_of_range = false;
std::mt19937 g_chaos(99);
// Flags any pointer before the first item, after the last item (g_hi is the last item, not one
// past it), or not a whole number of doubles from g_lo.
void check_range(const void *p) {
  auto c = static_cast<const char *>(p);
  if (c < g_lo || c > g_hi || (c - g_lo) % static_cast<long>(sizeof(double)) != 0) g_out_of_range = true;
}
// Answers -1, 0 or 1 at random, so the answers contradict each other. The test asks only that the
// routine ends, stays inside the array and yields a permutation.
int chaotic_compare(const void *a, const void *b) {
  check_range(a);
  check_range(b);
  return static_cast<int>(g_chaos() % 3) - 1;
}
// Given a NaN, qel_compare_double answers -1 in both argument orders, so this comparator is
// inconsistent too.
int nan_compare(const void *a, const void *b) {
  check_range(a);
  check_range(b);
  return qel::qel_compare_double(a, b);
}

TEST(M01dsc, InconsistentComparisonsTerminateWithAPermutation) {
  for (int n : {2, 3, 17, 100, 1001}) {
    std::vector<double> x(n, 1.0);
    // Positions 0, 3, 6 and so on hold NaN.
    for (int i = 0; i < n; i += 3) x[i] = kNaN;
    g_lo = reinterpret_cast<const char *>(x.data());
    g_hi = reinterpret_cast<const char *>(x.data() + n - 1);
    for (auto cmp : {chaotic_compare, nan_compare}) {
      for (int order : {Qel_Ascending, Qel_Descending}) {
        g_out_of_range = false;
        // Two extra entries hold -5 as guards. m01dsc writes from rank.data() + 1, so a write one
        // entry beyond either end lands in rank[0] or rank[n + 1].
        std::vector<int> rank(n + 2, -5);
        m01dsc(x.data(), n, 8, cmp, order, rank.data() + 1, nullptr);
        EXPECT_FALSE(g_out_of_range);
        EXPECT_EQ(rank[0], -5);
        EXPECT_EQ(rank[n + 1], -5);
        EXPECT_TRUE(is_permutation_of_range(std::vector<int>(rank.begin() + 1, rank.end() - 1), 0));
      }
    }
  }
}

TEST(M01dsc, ArgumentErrors) {
  struct Args {
    int n = 2, stride = 8, order = Qel_Ascending;
  };
  using qel::testing::set;
  // Each row changes some fields of Args{} and gives the expected code and message. The rows show
  // the order of the checks: order first (even with n = -1 and stride 0), then n, then stride. A
  // negative n is reported against the upper bound. The expected stride bounds p equal 2147483647
  // / n rounded down: 1073741823 for n = 2 and 715827882 for n = 3.
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        QelErrorRecord rec = quiet_record();
        // Every row fails or has n = 0, so rank[0] must keep its -3.
        int rank[4] = {-3, -3, -3, -3};
        double x[4] = {};
        m01dsc(x, c.n, c.stride, qel::qel_compare_double, c.order, rank, &rec);
        EXPECT_EQ(rank[0], -3);
        return rec;
      },
      {
          // order is checked first.
          {set(&Args::n, -1).set(&Args::stride, 0).set(&Args::order, 0),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("order")}},
          {set(&Args::n, 268435456),
           {QE_INT_ARG_GT, "QE_INT_ARG_GT:\n  On entry, n must not be greater than 268435455: n = 268435456."}},
          {set(&Args::n, -1).set(&Args::order, Qel_Descending),
           {QE_INT_ARG_GT, "QE_INT_ARG_GT:\n  On entry, n must not be greater than 268435455: n = -1."}},
          {set(&Args::n, 0).set(&Args::stride, 0),
           {QE_INT_ARG_EQ, "QE_INT_ARG_EQ:\n  On entry, stride must not be equal to 0: stride = 0."}},
          {set(&Args::stride, -2147483647 - 1),
           {QE_INT_ARG_GT,
            "QE_INT_ARG_GT:\n  On entry, |stride| must not be greater than p (p = 1073741823): stride = -2147483648."}},
          {set(&Args::n, 3).set(&Args::stride, 715827883),
           {QE_INT_ARG_GT,
            "QE_INT_ARG_GT:\n  On entry, |stride| must not be greater than p (p = 715827882): stride = 715827883."}},
          // For n = 0 the bound is 2147483647.
          {set(&Args::n, 0).set(&Args::stride, 2147483647), {0, "QE_NOERROR:\n  No error."}},
      });
}

TEST(M01dsc, FailureWithoutRecordAborts) {
  double x[2] = {};
  int rank[2];
  // Order 5 is illegal and there is no record, so the message goes to the error output and the
  // process aborts.
  EXPECT_DEATH(m01dsc(x, 2, 8, qel::qel_compare_double, 5, rank, nullptr),
               "Error detected by QEL routine m01dsc:\nQE_BAD_PARAM:\n  On entry, parameter order had an "
               "illegal value.\n...Program Aborted");
}

// ---------------------------------------------------------------------------
// m01zac

TEST(M01zac, ConvertsRanksToIndices) {
  int r[] = {2, 0, 1};
  QelErrorRecord rec = quiet_record();
  // Ranks {2, 0, 1} say item 1 comes first, then item 2, then item 0, which gives indices {1, 2,
  // 0}.
  m01zac(r, 3, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(std::vector<int>(r, r + 3), (std::vector<int>{1, 2, 0}));
  rec = quiet_record();
  m01zac(r, 0, &rec);
  EXPECT_EQ(rec.code, 0);
}

TEST(M01zac, RoundTripOnRandomPermutations) {
  std::mt19937 gen(5);
  for (int n : {1, 2, 3, 10, 1000}) {
    std::vector<int> p(n);
    std::iota(p.begin(), p.end(), 0);
    std::shuffle(p.begin(), p.end(), gen);
    // Converting twice applies the inverse twice, which must give back p.
    std::vector<int> v = p;
    m01zac(v.data(), n, nullptr);
    for (int i = 0; i < n; ++i) ASSERT_EQ(v[p[i]], i);  // v is the inverse of p
    m01zac(v.data(), n, nullptr);
    EXPECT_EQ(v, p);
  }
}

TEST(M01zac, RejectsVectorsThatAreNoPermutation) {
  // The rows hold duplicates, out-of-range values, a negative value and one large value, and each
  // must fail as QE_BAD_RANK.
  const std::vector<std::vector<int>> bad = {{0, 0}, {1, 1}, {0, 3}, {-1, 0}, {2, 2, 0}, {1, 0, 1},
                                             {0, 1, 2, 3, 3}, {1073741824 + 0, 1}};
  for (const auto &v : bad) {
    std::vector<int> w = v;
    QelErrorRecord rec = quiet_record();
    m01zac(w.data(), static_cast<int>(w.size()), &rec);
    EXPECT_EQ(rec.code, QE_BAD_RANK) << testing::PrintToString(v);
    EXPECT_STREQ(rec.message, "QE_BAD_RANK:\n  Invalid rank vector.");
  }
  QelErrorRecord rec = quiet_record();
  int dummy = 0;
  // As in m01dsc, a count of -1 fails through the upper bound on n.
  m01zac(&dummy, -1, &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_GT);
  EXPECT_STREQ(rec.message, "QE_INT_ARG_GT:\n  On entry, n must not be greater than 268435455: n = -1.");
}

// ---------------------------------------------------------------------------
// m01esc

TEST(M01esc, RearrangesByIndexVector) {
  char items[] = {'a', 'b', 'c'};
  int idx[] = {1, 2, 0};
  QelErrorRecord rec = quiet_record();
  // Position r receives the item at idx[r], so {1, 2, 0} turns "abc" into "bca".
  m01esc(items, 3, 1, 1, idx, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(std::string(items, 3), "bca");
  // The index vector comes back unchanged, so it can be reused for further arrays.
  EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{1, 2, 0}));
}

TEST(M01esc, SortsParallelArraysByOneKey) {
  // The usual sequence: rank the keys, convert, rearrange every array.
  std::mt19937 gen(21);
  const int n = 500;
  std::vector<double> key(n);
  std::vector<long long> payload(n);
  for (int i = 0; i < n; ++i) {
    key[i] = static_cast<double>(gen() % 40);
    // payload[i] = i records each item's original position, so after rearranging payload[r] must
    // equal idx[r].
    payload[i] = i;
  }
  std::vector<double> expected_key = key;
  std::stable_sort(expected_key.begin(), expected_key.end());
  std::vector<int> idx(n);
  // The keys are finite integers 0..39, so the difference comparator ranks them like the plain
  // one.
  m01dsc(key.data(), n, 8, qel::qel_compare_double_diff, Qel_Ascending, idx.data(), nullptr);
  m01zac(idx.data(), n, nullptr);
  std::vector<int> kept = idx;
  // Rearranges the keys first; the unchanged idx then serves for the payload too.
  m01esc(key.data(), n, 8, 8, idx.data(), nullptr);
  m01esc(payload.data(), n, 8, 8, idx.data(), nullptr);
  EXPECT_EQ(idx, kept);
  EXPECT_EQ(key, expected_key);
  for (int r = 0; r < n; ++r) EXPECT_EQ(payload[r], kept[r]);
  for (int r = 1; r < n; ++r) {
    if (key[r] == key[r - 1]) {
      EXPECT_LT(payload[r - 1], payload[r]);  // stable
    }
  }
}

TEST(M01esc, LargeItemsNegativeStrideAndGaps) {
  // Items of 300 bytes (the spare is then allocated) at a stride of 310,
  // addressed downwards; the gap bytes between items are never touched.
  const int n = 5, size = 300, stride = 310;
  // Every byte starts at 0xEE; after each item's 300 bytes, the last 10 bytes of its block are
  // gap.
  std::vector<unsigned char> buf(static_cast<std::size_t>(n) * stride, 0xEE);
  auto item = [&](int i) { return buf.data() + (n - 1 - i) * stride; };  // item 0 is the last block
  for (int i = 0; i < n; ++i) std::memset(item(i), 'A' + i, size);
  int idx[] = {3, 0, 4, 1, 2};
  // Position r must end up holding the letter 'A' + idx[r]; for example, item 0 gets 'D' from item
  // 3.
  m01esc(item(0), n, size, -stride, idx, nullptr);
  for (int r = 0; r < n; ++r) {
    for (int b = 0; b < size; ++b) ASSERT_EQ(item(r)[b], 'A' + idx[r]);
    for (int b = size; b < stride; ++b) ASSERT_EQ(item(r)[b], 0xEE);
  }
  // A bad index vector with large items: reported, spare released (the
  // leak checker of the sanitizer build watches the release).
  int bad[] = {1, 1, 0, 2, 3};
  QelErrorRecord rec = quiet_record();
  m01esc(item(0), n, size, -stride, bad, &rec);
  EXPECT_EQ(rec.code, QE_BAD_RANK);
  EXPECT_STREQ(rec.message, "QE_BAD_RANK:\n  Invalid indices vector.");
  // A single large item needs no spare.
  int one[] = {0};
  rec = quiet_record();
  m01esc(item(0), 1, size, stride, one, &rec);
  EXPECT_EQ(rec.code, 0);
}

// A vector that is no permutation is rejected before anything moves: the
// items and the indices come back exactly as they were passed.
TEST(M01esc, RejectsBadIndicesLeavingEverythingUnchanged) {
  // The rows cover duplicates, gaps, a negative index, 1 << 30 and INT_MIN.
  const std::vector<std::vector<int>> bad = {{1, 1},          {0, 2},          {-1, 0},      {2, 0, 0},
                                             {1, 2, 0, 2},    {1, 0, 3, 3, 2}, {2, 3, 1, 1}, {0, 1, 2, 3, 1 << 30},
                                             {1, 2, 0, -2147483647 - 1}};
  for (const auto &v : bad) {
    SCOPED_TRACE(testing::PrintToString(v));
    std::vector<int> w = v;
    std::vector<int> items(w.size());
    // Items are 100, 101 and so on, so any move would show in the comparison.
    std::iota(items.begin(), items.end(), 100);
    const std::vector<int> items_before = items;
    QelErrorRecord rec = quiet_record();
    m01esc(items.data(), static_cast<int>(w.size()), 4, 4, w.data(), &rec);
    EXPECT_EQ(rec.code, QE_BAD_RANK);
    EXPECT_STREQ(rec.message, "QE_BAD_RANK:\n  Invalid indices vector.");
    EXPECT_EQ(w, v);
    EXPECT_EQ(items, items_before);
  }
}

// Null arrays that the count needs are named before anything else is done.
TEST(M01Ranking, NullArraysAreReportedByName) {
  int rank[3] = {0, 1, 2};
  double items[3] = {3, 1, 2};
  struct Case {
    std::function<void(QelErrorRecord *)> call;
    const char *message;
  };
  // The m01dsc rows show that n = 1 still needs rank but needs neither items nor compare; the
  // m01esc row with n = 1 still needs indices.
  const Case cases[] = {
      {[&](QelErrorRecord *r) { m01dsc(nullptr, 2, 8, qel::qel_compare_double, Qel_Ascending, rank, r); },
       "QE_BAD_PARAM:\n  On entry, parameter items had an illegal value."},
      {[&](QelErrorRecord *r) { m01dsc(items, 2, 8, nullptr, Qel_Ascending, rank, r); },
       "QE_BAD_PARAM:\n  On entry, parameter compare had an illegal value."},
      {[&](QelErrorRecord *r) { m01dsc(items, 1, 8, qel::qel_compare_double, Qel_Ascending, nullptr, r); },
       "QE_BAD_PARAM:\n  On entry, parameter rank had an illegal value."},
      {[&](QelErrorRecord *r) { m01zac(nullptr, 3, r); },
       "QE_BAD_PARAM:\n  On entry, parameter rank had an illegal value."},
      {[&](QelErrorRecord *r) { m01esc(nullptr, 2, 8, 8, rank, r); },
       "QE_BAD_PARAM:\n  On entry, parameter items had an illegal value."},
      {[&](QelErrorRecord *r) { m01esc(items, 1, 8, 8, nullptr, r); },
       "QE_BAD_PARAM:\n  On entry, parameter indices had an illegal value."},
      {[&](QelErrorRecord *r) { m01cac(nullptr, 2, Qel_Ascending, r); },
       "QE_BAD_PARAM:\n  On entry, parameter v had an illegal value."},
      // Counts that read nothing accept a null array.
      {[&](QelErrorRecord *r) { m01dsc(nullptr, 1, 8, nullptr, Qel_Ascending, rank, r); },
       "QE_NOERROR:\n  No error."},
      {[&](QelErrorRecord *r) { m01zac(nullptr, 0, r); }, "QE_NOERROR:\n  No error."},
      {[&](QelErrorRecord *r) { m01cac(nullptr, 1, Qel_Ascending, r); }, "QE_NOERROR:\n  No error."},
  };
  for (const Case &c : cases) {
    QelErrorRecord rec = quiet_record();
    c.call(&rec);
    EXPECT_STREQ(rec.message, c.message);
  }
}

TEST(M01esc, ArgumentErrors) {
  struct Args {
    int n = 3, size = 4, stride = 4;
  };
  using qel::testing::set;
  // Rows in the order of the checks: n first, then size, then |stride| against size, then the
  // bound on |stride|. A negative size fails the upper bound, like a negative n. Stride 0 fails
  // the |stride| >= size check, whose message prints the values two wide. For n = 3 the stride
  // bound 715827882 matches m01dsc's.
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        QelErrorRecord rec = quiet_record();
        // A valid identity index vector, so only the argument under test can fail.
        int idx[3] = {0, 1, 2};
        double items[3] = {};
        m01esc(items, c.n, c.size, c.stride, idx, &rec);
        return rec;
      },
      {
          {set(&Args::n, -1).set(&Args::size, 8).set(&Args::stride, 8),
           {QE_INT_ARG_GT, "QE_INT_ARG_GT:\n  On entry, n must not be greater than 268435455: n = -1."}},
          {set(&Args::n, 2).set(&Args::size, 0).set(&Args::stride, 8),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, size must not be less than 1: size = 0."}},
          {set(&Args::n, 2).set(&Args::size, 1073741824).set(&Args::stride, 1073741824),
           {QE_INT_ARG_GT, "QE_INT_ARG_GT:\n  On entry, size must not be greater than 1073741823: size = 1073741824."}},
          {set(&Args::n, 2).set(&Args::size, -8).set(&Args::stride, 8),
           {QE_INT_ARG_GT, "QE_INT_ARG_GT:\n  On entry, size must not be greater than 1073741823: size = -8."}},
          {set(&Args::size, 24).set(&Args::stride, -16),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, |stride| = 16 while size = 24.\n  These parameters must satisfy |stride| >= "
            "size."}},
          {set(&Args::stride, 0),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, |stride| =  0 while size =  4.\n  These parameters must satisfy |stride| >= "
            "size."}},
          {set(&Args::stride, -715827883),
           {QE_INT_ARG_GT,
            "QE_INT_ARG_GT:\n  On entry, |stride| must not be greater than 715827882: stride = -715827883."}},
          {set(&Args::n, 0), {0, "QE_NOERROR:\n  No error."}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
