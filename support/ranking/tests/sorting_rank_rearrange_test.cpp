// Worker-style ranking (M01DAF, M01DBF), rearranging (M01EAF, M01ECF) and
// permutation inversion (M01ZAF), both flavours where they exist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "support/ranking/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;

#include "sorting_reference.inc"

// Tests the ranking routines M01DAF (doubles) and M01DBF (ints), the rearranging routines M01EAF
// (doubles) and M01ECF (fixed-length strings), and the permutation inverter M01ZAF. Each is called
// by reference with a 200-byte coded-record buffer, and through qel::byval where that flavour is
// used. Sections M1..M2 of 1-based arrays sit inside larger vectors padded with guard values, so
// every test can check that nothing outside the section was written. Ranks are compared with a
// std::stable_sort oracle and with the table from sorting_reference.inc, and rearranging and
// inverting are checked by chaining them after ranking. Failure tests compare IFAIL codes, coded
// records, and the text printed to stdout when IFAIL is -1.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Guard rank that no routine may write; finding any other value outside the section means a
// routine wrote past M1..M2.
constexpr int kUntouched = -777;

// A section M1..M2 inside a larger 1-based array: values and ranks outside
// the section carry guard values that must survive.
struct Section {
  int m1, m2;
  std::vector<double> rv;  // rv[0] is element 1
  std::vector<int> irank;
  // M2 is derived from the value count: 4 values placed at m1 = 5 give m2 = 8.
  Section(const std::vector<double> &values, int m1_) : m1(m1_), m2(m1_ + static_cast<int>(values.size()) - 1) {
    // Size m2 + 3 leaves m1 - 1 guard slots before the section and three after it; for m1 = 5 and
    // 4 values the size is 11 and the section covers indices 4..7.
    rv.assign(m2 + 3, 1e99);
    irank.assign(m2 + 3, kUntouched);
    // Element k lives at index k - 1, so the values start at index m1 - 1.
    std::copy(values.begin(), values.end(), rv.begin() + m1 - 1);
  }
  std::vector<int> ranks() const { return std::vector<int>(irank.begin() + m1 - 1, irank.begin() + m2); }
  // Both rv and irank are checked, and rv must still hold exactly 1e99 wherever it lies outside
  // the section.
  bool guards_intact() const {
    for (int i = 0; i < static_cast<int>(irank.size()); ++i) {
      if (i >= m1 - 1 && i <= m2 - 1) continue;
      if (irank[i] != kUntouched || rv[i] != 1e99) return false;
    }
    return true;
  }
};

// Stable ranks (counted from m1) by the standard library: the oracle.
template <class T>
std::vector<int> stable_ranks(const std::vector<T> &x, bool ascending, int m1) {
  // Sorts positions rather than values, so equal values keep their input order; rank[order[r]] =
  // m1 + r then counts ranks from m1. For {3,1,3,2} ascending with m1 = 1, order becomes {1,3,0,2}
  // and the ranks become {3,1,4,2}.
  std::vector<int> order(x.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return ascending ? x[a] < x[b] : x[a] > x[b]; });
  std::vector<int> rank(x.size());
  for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = m1 + static_cast<int>(r);
  return rank;
}

// The hidden length of ORDER is taken with strlen, and strnlen caps the record at 200 bytes even
// if the buffer is not terminated.
int rank_ref(Section &s, const char *order, int ifail = 1, std::string *record = nullptr) {
  char buf[200];
  qel::M01DAF(s.rv.data(), &s.m1, &s.m2, order, static_cast<int>(std::strlen(order)), s.irank.data(), buf, 200,
              &ifail);
  if (record) *record = std::string(buf, strnlen(buf, 200));
  return ifail;
}
// The by-value flavour takes M1 and M2 directly and has no record buffer.
int rank_val(Section &s, const char *order, int ifail = 1) {
  qel::byval::M01DAF(s.rv.data(), s.m1, s.m2, order, s.irank.data(), &ifail);
  return ifail;
}

// ---------------------------------------------------------------------------
// Ranking

TEST(M01daf, HandWorkedRanks) {
  struct Case {
    std::vector<double> x;
    int m1;
    const char *order;
    std::vector<int> ranks;
  } cases[] = {
      {{3.0, 1.0, 3.0, 2.0}, 1, "A", {3, 1, 4, 2}},
      {{3.0, 1.0, 3.0, 2.0}, 1, "d", {1, 4, 2, 3}},
      {{3.0, 1.0, 3.0, 2.0}, 5, "a", {7, 5, 8, 6}},
      {{-0.0, 0.0, -0.0}, 2, "D", {2, 3, 4}},  // the zeros are equal
      {{42.0}, 7, "A", {7}},
  };
  // Each case runs once per flavour on a fresh Section, so guards and ranks start clean. In the
  // "d" case the descending order is 3 (pos 1), 3 (pos 3), 2, 1, which gives {1,4,2,3}, and
  // lowercase ORDER is accepted.
  for (const auto &c : cases) {
    for (bool by_value : {false, true}) {
      Section s(c.x, c.m1);
      EXPECT_EQ(by_value ? rank_val(s, c.order) : rank_ref(s, c.order), 0);
      EXPECT_EQ(s.ranks(), c.ranks);
      EXPECT_TRUE(s.guards_intact());
    }
  }
}

// The table's ranks start at 0, so adding m1 makes them count from m1 as the routine's ranks do.
TEST(M01daf, AgreesWithNumpyStableSort) {
  for (const SortingReference &ref : sorting_reference()) {
    for (int m1 : {1, 4}) {
      Section s(ref.values, m1);
      ASSERT_EQ(rank_ref(s, "A"), 0);
      std::vector<int> expect = ref.rank_ascending;
      for (int &r : expect) r += m1;
      EXPECT_EQ(s.ranks(), expect) << ref.name;
      // The descending ranking reuses the same Section and overwrites the ascending ranks, this
      // time through the by-value flavour.
      ASSERT_EQ(rank_val(s, "D"), 0);
      expect = ref.rank_descending;
      for (int &r : expect) r += m1;
      EXPECT_EQ(s.ranks(), expect) << ref.name;
    }
  }
}

// Shapes that take every path of the run builder: presorted, reversed,
// disorder within the first ten places of a run, values between a run's
// ends later on, and many ties.
std::vector<std::vector<double>> rank_shapes(int n, std::mt19937 &gen) {
  std::vector<std::vector<double>> out;
  // One buffer is reused, and every shape below overwrites all n entries before being pushed.
  std::vector<double> v(n);
  // Integer division gives a nondecreasing sequence with ties in threes: 0,0,0,1,1,1,...
  for (int i = 0; i < n; ++i) v[i] = i / 3;
  out.push_back(v);
  // Nonincreasing with ties in pairs: 0,0,-1,-1,...
  for (int i = 0; i < n; ++i) v[i] = -(i / 2);
  out.push_back(v);
  // Only five distinct values, so almost every element ties with another.
  for (int i = 0; i < n; ++i) v[i] = static_cast<double>(gen() % 5);
  out.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = std::uniform_real_distribution<double>(0, 1)(gen);
  out.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = (i % 12) * 10.0 + static_cast<double>(gen() % 3);  // short sawtooth
  out.push_back(v);
  // For i = 20..24 the value is i - 15.5, e.g. 4.5 at i = 20, which lies between values placed
  // earlier.
  for (int i = 0; i < n; ++i) v[i] = (i % 25 < 20) ? i : i - 15.5;  // dips inside long runs
  out.push_back(v);
  return out;
}

TEST(M01daf, RandomSectionsAgreeWithStableSort) {
  std::mt19937 gen(77);
  // The fixed seed makes every shape reproducible. Sizes from 9 to 12 straddle ten elements, and
  // 5000 exercises many runs.
  for (int n : {2, 3, 9, 10, 11, 12, 21, 64, 333, 5000}) {
    for (const auto &x : rank_shapes(n, gen)) {
      for (int m1 : {1, 6}) {
        for (const char *order : {"A", "D"}) {
          SCOPED_TRACE(testing::Message() << "n=" << n << " m1=" << m1 << " " << order);
          // s and t are ranked separately, one per flavour, and both must match the oracle; only s
          // has its guards checked.
          Section s(x, m1), t(x, m1);
          ASSERT_EQ(rank_ref(s, order), 0);
          ASSERT_EQ(rank_val(t, order), 0);
          auto expect = stable_ranks(x, order[0] == 'A', m1);
          ASSERT_EQ(s.ranks(), expect);
          ASSERT_EQ(t.ranks(), expect);
          ASSERT_TRUE(s.guards_intact());
        }
      }
    }
  }
}

TEST(M01dbf, RanksIntsStably) {
  std::mt19937 gen(78);
  for (int n : {1, 2, 15, 400}) {
    std::vector<int> x(n);
    for (int &v : x) v = static_cast<int>(gen() % 7) - 3;
    // The smallest int must rank first ascending and last descending.
    x[0] = std::numeric_limits<int>::min();
    for (const char *order : {"a", "d"}) {
      int m1 = 3, m2 = m1 + n - 1, ifail = 1;
      // m1 = 3 with arrays of size m2 + 1 leaves guards at indices 0, 1 and m2.
      std::vector<int> iv(m2 + 1, 0), irank(m2 + 1, kUntouched);
      std::copy(x.begin(), x.end(), iv.begin() + m1 - 1);
      char buf[200];
      // ORDER is one character, so its hidden length is passed as 1.
      qel::M01DBF(iv.data(), &m1, &m2, order, 1, irank.data(), buf, 200, &ifail);
      EXPECT_EQ(ifail, 0);
      EXPECT_EQ(std::vector<int>(irank.begin() + m1 - 1, irank.begin() + m2), stable_ranks(x, order[0] == 'a', m1));
      EXPECT_EQ(irank[0], kUntouched);
      EXPECT_EQ(irank[m2], kUntouched);
    }
  }
}

// NaN has no order, so the test only requires the ranks to be a permutation of M1..M2.
TEST(M01daf, NaNsGiveAPermutationInsideTheSection) {
  std::mt19937 gen(79);
  for (int n : {2, 5, 11, 30, 1000}) {
    for (int every : {1, 2, 7}) {
      std::vector<double> x(n);
      // With every = 1 every value is NaN; with 7, NaNs are sparse among values 0..9.
      for (int i = 0; i < n; ++i) x[i] = (i % every == 0) ? kNaN : static_cast<double>(gen() % 10);
      for (const char *order : {"A", "D"}) {
        Section s(x, 2);
        ASSERT_EQ(rank_ref(s, order), 0);
        std::vector<int> r = s.ranks();
        std::sort(r.begin(), r.end());
        // With M1 = 2 the sorted ranks must be exactly 2, 3, ..., n + 1.
        for (int i = 0; i < n; ++i) ASSERT_EQ(r[i], 2 + i);
        EXPECT_TRUE(s.guards_intact());
      }
    }
  }
}

TEST(M01daf, SingleElementReadsNothingElse) {
  // All values are NaN. The one-element section at M1 = M2 = 7 must still get rank 7, and the
  // slots on either side must stay untouched.
  std::vector<double> rv(7, kNaN);
  std::vector<int> irank(8, kUntouched);
  int m1 = 7, m2 = 7, ifail = 1;
  char buf[200];
  qel::M01DAF(rv.data(), &m1, &m2, "A", 1, irank.data(), buf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(irank[6], 7);
  EXPECT_EQ(irank[7], kUntouched);
  EXPECT_EQ(irank[5], kUntouched);
}

// A section that ends at the largest int: the descending ranks run up to
// INT_MAX and no rank is counted past it.  The arrays are addressed from
// element 1 as the workers do, so only the four elements of the section
// exist.
TEST(M01daf, DescendingSectionEndingAtIntMax) {
  const int m1 = std::numeric_limits<int>::max() - 3;
  const int m2 = std::numeric_limits<int>::max();
  // Descending: 7 takes m1, the tied 5s take m1 + 1 and m1 + 2 in input order, and 1 takes m1 + 3,
  // which is INT_MAX.
  const std::vector<int> expected = {m1 + 1, m1 + 2, m1, m1 + 3};  // ranks of 5, 5 (ties), 7, 1
  std::vector<double> rv = {5.0, 5.0, 7.0, 1.0};
  std::vector<int> iv = {5, 5, 7, 1};
  // Subtracting m1 - 1 from the base pointers makes 1-based element m1 land on index 0 of each
  // four-element vector.
  const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(m1) - 1;
  // which selects M01DAF by reference (0), M01DBF (1) or M01DAF by value (2), and each run starts
  // from fresh guard ranks.
  auto run = [&](int which) {
    std::vector<int> irank(4, kUntouched);
    int a = m1, b = m2, ifail = 1;
    char buf[200];
    if (which == 0) qel::M01DAF(rv.data() - shift, &a, &b, "D", 1, irank.data() - shift, buf, 200, &ifail);
    if (which == 1) qel::M01DBF(iv.data() - shift, &a, &b, "D", 1, irank.data() - shift, buf, 200, &ifail);
    if (which == 2) qel::byval::M01DAF(rv.data() - shift, a, b, "D", irank.data() - shift, &ifail);
    EXPECT_EQ(ifail, 0) << which;
    EXPECT_EQ(irank, expected) << which;
  };
  for (int which = 0; which < 3; ++which) run(which);
}

TEST(M01daf, Checks) {
  struct Case {
    int m1, m2;
    const char *order;
    int ifail;
    const char *coded;
    std::string byval_text;
  } cases[] = {
      {7, 7, "z", 2, "M01DAF     2 99996     1 z", " ** On entry, ORDER has an illegal value: ORDER = z\n"},
      {3, 0, "z", 1, "M01DAF     1 99999     1                0",
       " ** On entry, one or more of the following parameter values is illegal\n"
       "    M1 =               3  M2 =               0\n"},
      {9, 8, "A", 1, "M01DAF     1 99997     2                9                8",
       " ** On entry, one or more of the following parameter values is illegal\n"
       "    M1 =               9  M2 =               8\n"},
  };
  for (const auto &c : cases) {
    // The Section is built with valid bounds and only then given the illegal ones, so its arrays
    // keep size 5.
    Section s({1.0, 2.0}, 1);
    s.m1 = c.m1;
    s.m2 = c.m2;
    std::string record;
    // IFAIL = 1 fills the coded record; the call with -1 below prints the message instead.
    EXPECT_EQ(rank_ref(s, c.order, 1, &record), c.ifail);
    EXPECT_EQ(record, coded_record(c.coded));
    qel::testing::Capture out(STDOUT_FILENO);
    EXPECT_EQ(rank_val(s, c.order, -1), c.ifail);
    // The by-value exit line ends with " **" after the IFAIL value.
    EXPECT_EQ(out.text(), c.byval_text + " ** ABNORMAL EXIT from QEL Library routine M01DAF: IFAIL =     " +
                              std::to_string(c.ifail) + " **\n ** QEL soft failure - control returned\n");
    // A rejected call must write no rank, so the first slot still holds the guard.
    EXPECT_EQ(s.irank[0], kUntouched);
  }
}

// ---------------------------------------------------------------------------
// Rearranging

int eaf_ref(std::vector<double> &rv, int m1, int m2, std::vector<int> &irank, int ifail = 1,
            std::string *record = nullptr) {
  char buf[200];
  // m1 and m2 are by-value parameters, so the routine is given pointers to these local copies.
  qel::M01EAF(rv.data(), &m1, &m2, irank.data(), buf, 200, &ifail);
  if (record) *record = std::string(buf, strnlen(buf, 200));
  return ifail;
}
int eaf_val(std::vector<double> &rv, int m1, int m2, std::vector<int> &irank, int ifail = 1) {
  qel::byval::M01EAF(rv.data(), m1, m2, irank.data(), &ifail);
  return ifail;
}

TEST(M01eaf, PutsTheSectionIntoRankOrder) {
  for (bool by_value : {false, true}) {
    std::vector<double> rv = {10, 20, 30};  // a, b, c
    // Rank k sends an element to position k: 10 has rank 2, 20 has rank 3 and 30 has rank 1, so
    // the result is {30,10,20}.
    std::vector<int> irank = {2, 3, 1};
    EXPECT_EQ(by_value ? eaf_val(rv, 1, 3, irank) : eaf_ref(rv, 1, 3, irank), 0);
    EXPECT_EQ(rv, (std::vector<double>{30, 10, 20}));  // c, a, b
    // The ranks are left as they were passed in.
    EXPECT_EQ(irank, (std::vector<int>{2, 3, 1}));
  }
}

TEST(M01eaf, RankThenRearrangeSortsStably) {
  std::mt19937 gen(80);
  for (int n : {2, 3, 50, 2000}) {
    std::vector<double> x(n);
    for (double &v : x) v = static_cast<double>(gen() % 13);
    for (const char *order : {"A", "D"}) {
      Section s(x, 4);
      ASSERT_EQ(rank_ref(s, order), 0);
      // The copy includes the guard ranks, so the comparison below also shows the guards were not
      // written.
      std::vector<int> kept = s.irank;
      std::vector<double> payload(s.rv.size());
      std::iota(payload.begin(), payload.end(), 1.0);  // element i holds i
      ASSERT_EQ(eaf_ref(s.rv, s.m1, s.m2, s.irank), 0);
      // The same ranks move the payload, where element i holds i, through the other flavour.
      ASSERT_EQ(eaf_val(payload, s.m1, s.m2, s.irank), 0);
      EXPECT_EQ(s.irank, kept);
      std::vector<double> expect = x;
      if (order[0] == 'A') {
        std::stable_sort(expect.begin(), expect.end());
      } else {
        std::stable_sort(expect.begin(), expect.end(), std::greater<double>());
      }
      // With M1 = 4 the section starts at index 3.
      EXPECT_EQ(std::vector<double>(s.rv.begin() + 3, s.rv.begin() + 3 + n), expect);
      EXPECT_TRUE(s.guards_intact());
      // The element first at position i ends at position kept[i-1]; for example, if element 4 has
      // rank 6, then payload[5] holds 4.
      for (int i = s.m1; i <= s.m2; ++i) EXPECT_EQ(payload[kept[i - 1] - 1], i);
      // The first and last payload slots lie outside the section and keep their own index.
      EXPECT_EQ(payload[0], 1.0);
      EXPECT_EQ(payload.back(), static_cast<double>(payload.size()));
    }
  }
}

TEST(M01eaf, RepeatedValueRestoresTheRanks) {
  for (bool by_value : {false, true}) {
    std::vector<double> rv = {1, 2, 3};
    std::vector<int> irank = {2, 2, 1};
    std::string record;
    // Rank 2 appears twice, so IFAIL is 3, and irank must be the same afterwards.
    EXPECT_EQ(by_value ? eaf_val(rv, 1, 3, irank) : eaf_ref(rv, 1, 3, irank, 1, &record), 3);
    EXPECT_EQ(irank, (std::vector<int>{2, 2, 1}));
    if (!by_value) {
      EXPECT_EQ(record, coded_record("M01EAF     3 99995     1                2"));
    }
  }
}

TEST(M01eaf, OutOfRangeRestoresTheRanks) {
  std::vector<double> rv = {1, 2, 3, 4};
  std::vector<int> irank = {3, 4, 2, 5};
  std::string record;
  // Rank 5 is outside 1..4, so IFAIL is 2, and rv stays unmoved.
  EXPECT_EQ(eaf_ref(rv, 1, 4, irank, 1, &record), 2);
  EXPECT_EQ(irank, (std::vector<int>{3, 4, 2, 5}));
  EXPECT_EQ(rv, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(record, coded_record("M01EAF     2 99996     2                4                5"));
}

TEST(M01eaf, SingleElementSection) {
  std::vector<double> rv(4, 1.0);
  std::vector<int> irank = {0, 0, 0, 9};
  // With M1 = M2 = 4 the out-of-range rank 9 is reported only by the by-value flavour.
  EXPECT_EQ(eaf_ref(rv, 4, 4, irank), 0);  // the by-reference flavour returns at once
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(eaf_val(rv, 4, 4, irank, -1), 2);
  EXPECT_EQ(out.text(),
            " ** IRANK(M1:M2) does not contain a permutation of the integers M1 to M2\n"
            "    IRANK(     4) contains an out-of-range value               9\n\n"
            " ** ABNORMAL EXIT from QEL Library routine M01EAF: IFAIL =     2 **\n"
            " ** QEL soft failure - control returned\n");
  // In a one-element section the only valid rank is M1 itself.
  irank[3] = 4;
  EXPECT_EQ(eaf_val(rv, 4, 4, irank), 0);
}

TEST(M01eaf, MessagesOfBothFlavours) {
  struct Case {
    int m1, m2;
    std::vector<int> irank;
    int ifail;
    std::string ref_out, val_text;
  } cases[] = {
      {2, 4, {0, 3, 9, 2}, 2,
       " ** IRANK(M1:M2) does not contain a permutation of the integers M1 to M2.\n"
       "    IRANK(I) contains an out-of-range value:\n"
       "    I =               3, IRANK(I) =               9.\n",
       " ** IRANK(M1:M2) does not contain a permutation of the integers M1 to M2\n"
       "    IRANK(     3) contains an out-of-range value               9\n\n"},
      {1, 3, {3, 1, 1}, 3,
       " ** IRANK(M1:M2) does not contain a permutation of the integers M1 to M2.\n"
       "    IRANK contains a repeated value:               1.\n",
       " ** IRANK(M1:M2) does not contain a permutation of the integers M1 to M2\n"
       "    IRANK contains a repeated value               1\n\n"},
      {3, 1, {1, 2, 3}, 1,
       " ** On entry, M1 .gt. M2:\n    M1 =               3, M2 =               1.\n",
       " ** On entry, one or more of the following parameter values is illegal\n"
       "    M1 =               3  M2 =               1\n\n"},
  };
  for (const auto &c : cases) {
    // rv holds only zeros, since these calls are expected to fail.
    std::vector<double> rv(4, 0.0);
    std::vector<int> irank = c.irank;
    qel::testing::Capture ref_out(STDOUT_FILENO);
    EXPECT_EQ(eaf_ref(rv, c.m1, c.m2, irank, -1), c.ifail);
    // Both flavours share this exit line, but only the by-value text adds " **" after it.
    std::string tail = " ** ABNORMAL EXIT from QEL Library routine M01EAF: IFAIL =     " + std::to_string(c.ifail);
    EXPECT_EQ(ref_out.text(), c.ref_out + tail + "\n ** QEL soft failure - control returned\n");
    // Each flavour gets an unchanged copy of the case's ranks.
    irank = c.irank;
    qel::testing::Capture val_out(STDOUT_FILENO);
    EXPECT_EQ(eaf_val(rv, c.m1, c.m2, irank, -1), c.ifail);
    EXPECT_EQ(val_out.text(), c.val_text + tail + " **\n ** QEL soft failure - control returned\n");
  }
}

int ecf(std::vector<char> &ch, int len, int m1, int m2, std::vector<int> &irank, std::string *record = nullptr) {
  char buf[200];
  int ifail = 1;
  // The strings are stored back to back, each len characters, and len is passed by value as the
  // hidden string length.
  qel::M01ECF(ch.data(), len, &m1, &m2, irank.data(), buf, 200, &ifail);
  if (record) *record = std::string(buf, strnlen(buf, 200));
  return ifail;
}

TEST(M01ecf, MovesWholeStrings) {
  for (int len : {1, 5, 255}) {
    const int n = 6;
    std::vector<char> ch(static_cast<std::size_t>(len) * n);
    // Element i + 1 is filled with letter 'a' + i.
    for (int i = 0; i < n; ++i) std::fill_n(ch.begin() + i * len, len, static_cast<char>('a' + i));
    ch[static_cast<std::size_t>(len) - 1] = '!';  // element 1 ends differently
    std::vector<int> irank = {1, 4, 3, 6, 2, 5};  // elements 2..6 permuted (M1 = 2)
    ASSERT_EQ(ecf(ch, len, 2, n, irank), 0);
    EXPECT_EQ(irank, (std::vector<int>{1, 4, 3, 6, 2, 5}));
    EXPECT_EQ(ch[static_cast<std::size_t>(len) - 1], '!');  // element 1 is outside the section
    // Element i should now sit in slot irank[i-1]; element 2 ('b') has rank 4 and lands in slot 4.
    for (int i = 2; i <= n; ++i) {
      std::string got(ch.begin() + (irank[i - 1] - 1) * len, ch.begin() + irank[i - 1] * len);
      EXPECT_EQ(got, std::string(len, static_cast<char>('a' + i - 1)));
    }
  }
}

TEST(M01ecf, Failures) {
  std::vector<char> ch(256 * 3, 'q');
  std::vector<int> irank = {7, 7, 7};
  std::string record;
  // A length of 256 is rejected with IFAIL 2, and IRANK is not examined.
  EXPECT_EQ(ecf(ch, 256, 1, 3, irank, &record), 2);  // before IRANK is looked at
  EXPECT_EQ(record, coded_record("M01ECF     2 99996     1              256"));
  // M1 > M2 is reported as IFAIL 1 even though the length of 256 is also illegal.
  EXPECT_EQ(ecf(ch, 256, 3, 1, irank, &record), 1);  // the section first
  EXPECT_EQ(record, coded_record("M01ECF     1 99997     2                3                1"));
  // With a legal length, rank 7 is out of range for 1..3, giving IFAIL 3.
  EXPECT_EQ(ecf(ch, 3, 1, 3, irank, &record), 3);
  EXPECT_EQ(record, coded_record("M01ECF     3 99995     2                1                7"));
  irank = {2, 1, 1};
  // A repeated rank gives IFAIL 4, and the ranks are restored.
  EXPECT_EQ(ecf(ch, 3, 1, 3, irank, &record), 4);
  EXPECT_EQ(record, coded_record("M01ECF     4 99994     1                1"));
  EXPECT_EQ(irank, (std::vector<int>{2, 1, 1}));

  qel::testing::Capture out(STDOUT_FILENO);
  char buf[200];
  int m1 = 1, m2 = 2, ifail = -1;
  // The length check still fires with M2 = 2, before the repeated ranks are looked at.
  qel::M01ECF(ch.data(), 300, &m1, &m2, irank.data(), buf, 200, &ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(out.text(),
            " ** LEN(CH(1)) is greater than 255: LEN(CH(1)) =             300.\n"
            " ** ABNORMAL EXIT from QEL Library routine M01ECF: IFAIL =     2\n"
            " ** QEL soft failure - control returned\n");
}

// ---------------------------------------------------------------------------
// Inverting

int zaf_ref(std::vector<int> &p, int m1, int m2, int ifail = 1, std::string *record = nullptr) {
  char buf[200];
  // Inversion replaces IPERM in place, so p holds the inverse after a successful call.
  qel::M01ZAF(p.data(), &m1, &m2, buf, 200, &ifail);
  if (record) *record = std::string(buf, strnlen(buf, 200));
  return ifail;
}
int zaf_val(std::vector<int> &p, int m1, int m2, int ifail = 1) {
  qel::byval::M01ZAF(p.data(), m1, m2, &ifail);
  return ifail;
}

TEST(M01zaf, HandWorkedCases) {
  struct Case {
    std::vector<int> in;
    int ifail;
    std::vector<int> out;  // success only
    const char *coded;
  } cases[] = {
      {{2, 3, 1}, 0, {3, 1, 2}, "NONE"},
      {{1, 2, 3}, 0, {1, 2, 3}, "NONE"},
      {{2, 3, 3}, 3, {}, "M01ZAF     3 99995     1                3"},
      {{2, 1, 1}, 3, {}, "M01ZAF     3 99995     1                1"},
      {{2, 0, 1}, 2, {}, "M01ZAF     2 99996     2                2                0"},
      {{2, 1, 4}, 2, {}, "M01ZAF     2 99996     2                3                4"},
  };
  for (const auto &c : cases) {
    for (bool by_value : {false, true}) {
      std::vector<int> p = c.in;
      std::string record;
      // Inverting {2,3,1} sets q(2) = 1, q(3) = 2 and q(1) = 3, which gives {3,1,2}.
      EXPECT_EQ(by_value ? zaf_val(p, 1, 3) : zaf_ref(p, 1, 3, 1, &record), c.ifail);
      if (c.ifail == 0) {
        EXPECT_EQ(p, c.out);
      }
      if (!by_value) {
        EXPECT_EQ(record, coded_record(c.coded));
      }
    }
  }
}

TEST(M01zaf, InverseRoundTrips) {
  std::mt19937 gen(81);
  for (int n : {2, 3, 10, 1000}) {
    for (int m1 : {1, 9}) {
      std::vector<int> p(n);
      // p is a shuffle of M1..M1+n-1, so it is a valid permutation for the section.
      std::iota(p.begin(), p.end(), m1);
      std::shuffle(p.begin(), p.end(), gen);
      // buf puts m1 - 1 guards before the permutation and one guard after it, so p[i] - 1 indexes
      // it directly.
      std::vector<int> buf(m1 - 1, kUntouched);
      buf.insert(buf.end(), p.begin(), p.end());
      buf.push_back(kUntouched);
      std::vector<int> q = buf;
      ASSERT_EQ(zaf_ref(q, m1, m1 + n - 1), 0);
      // For each section element i, the inverse at position p(i) must hold i.
      for (int i = 0; i < n; ++i) ASSERT_EQ(q[p[i] - 1], m1 + i);  // q(p(i)) = i
      EXPECT_EQ(q.back(), kUntouched);
      // The inverse of the inverse is the original, and the guards must still match.
      ASSERT_EQ(zaf_val(q, m1, m1 + n - 1), 0);
      EXPECT_EQ(q, buf);
    }
  }
}

TEST(M01zaf, RanksInvertedGiveTheSortingPermutation) {
  // Rank, then invert the ranks: position of the element of each rank.
  std::mt19937 gen(82);
  std::vector<double> x(200);
  for (double &v : x) v = static_cast<double>(gen() % 30);
  Section s(x, 1);
  ASSERT_EQ(rank_ref(s, "A"), 0);
  std::vector<int> perm = s.irank;
  ASSERT_EQ(zaf_ref(perm, 1, 200), 0);
  // perm[r-1] is the position of the element of rank r. Consecutive entries must rise in value, or
  // tie with rising positions, which is exactly a stable ascending order.
  for (int r = 1; r < 200; ++r) {
    double a = x[perm[r - 1] - 1], b = x[perm[r] - 1];
    ASSERT_TRUE(a < b || (a == b && perm[r - 1] < perm[r]));
  }
}

TEST(M01zaf, SingleElementAndTexts) {
  std::vector<int> p = {0, 0, 5};
  // As with M01EAF, the by-reference flavour accepts this one-element section even though it holds
  // 5; the by-value call below reports IFAIL 2.
  EXPECT_EQ(zaf_ref(p, 3, 3), 0);
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(zaf_val(p, 3, 3, -1), 2);
  std::vector<int> q = {3, 1, 1};
  EXPECT_EQ(zaf_val(q, 1, 3, -1), 3);
  q = {1, 2, 3};
  // M1 = 0 is below the 1-based start, giving IFAIL 1.
  EXPECT_EQ(zaf_val(q, 0, 3, -1), 1);
  const std::string exit2 =
      " ** ABNORMAL EXIT from QEL Library routine M01ZAF: IFAIL =     2 **\n"
      " ** QEL soft failure - control returned\n";
  const std::string exit3 =
      " ** ABNORMAL EXIT from QEL Library routine M01ZAF: IFAIL =     3 **\n"
      " ** QEL soft failure - control returned\n";
  const std::string exit1 =
      " ** ABNORMAL EXIT from QEL Library routine M01ZAF: IFAIL =     1 **\n"
      " ** QEL soft failure - control returned\n";
  // One capture collects all three by-value messages in call order.
  EXPECT_EQ(out.text(),
            " ** IPERM(M1:M2) does not contain a permutation of the integers M1 to M2\n"
            "    IPERM(     3) contains an out-of-range value               5\n" +
                exit2 +
                " ** IPERM(M1:M2) does not contain a permutation of the integers M1 to M2\n"
                "    IPERM contains a repeated value               1\n" +
                exit3 +
                " ** On entry, one or more of the following parameter values is illegal\n"
                "    M1 =               0  M2 =               3\n" +
                exit1);

  // A second capture holds only the by-reference text, which uses colons and full stops and no "
  // **" after the IFAIL value.
  qel::testing::Capture ref(STDOUT_FILENO);
  q = {3, 1, 1};
  EXPECT_EQ(zaf_ref(q, 1, 3, -1), 3);
  EXPECT_EQ(ref.text(),
            " ** IPERM(M1:M2) does not contain a permutation of the integers M1 to M2.\n"
            "    IPERM contains a repeated value:               1.\n"
            " ** ABNORMAL EXIT from QEL Library routine M01ZAF: IFAIL =     3\n"
            " ** QEL soft failure - control returned\n");
}

}  // namespace QEL_UNITY_ID
}  // namespace
