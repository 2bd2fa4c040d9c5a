// In-place sorting: m01cac and both flavours of M01CAF and M01CBF, with the
// worker frame's checks, coded records and exits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/ranking/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;

// A quiet NaN used to seed NaN elements; negating it as -kNaN flips only the sign bit, so the
// tests get two NaN bit patterns that bits_sorted tells apart.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Starts the code at -1 so that a later check for 0 shows the routine really wrote its code on
// success and did not just leave a zero-initialised record.
QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  return rec;
}

// Data shapes that trouble quicksorts: ties, runs, organ pipes, a sawtooth
// and the pattern that defeats a plain median of three.
std::vector<std::vector<double>> shapes(int n, std::mt19937 &gen) {
  // Builds nine vectors, each of length n, by refilling the one buffer v; push_back copies its
  // current contents, so every entry is independent.
  std::vector<std::vector<double>> out;
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = std::uniform_real_distribution<double>(-1, 1)(gen);
  out.push_back(v);
  // gen() % 4 gives only 0, 1, 2 or 3, so long runs of ties are mixed in a random order.
  for (int i = 0; i < n; ++i) v[i] = static_cast<double>(gen() % 4);
  out.push_back(v);
  out.push_back(std::vector<double>(n, 2.5));
  for (int i = 0; i < n; ++i) v[i] = i;
  out.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = n - i;
  out.push_back(v);
  // Organ pipe, rising and then falling: for n = 5, min(i, n - i) gives 0, 1, 2, 2, 1.
  for (int i = 0; i < n; ++i) v[i] = std::min(i, n - i);
  out.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = i % 7;
  out.push_back(v);
  // For n = 4 this gives 0, 5, 2, 7: a small run and a large run, interleaved.
  for (int i = 0; i < n; ++i) v[i] = (i % 2 == 0) ? i : n + i;  // interleaved halves
  out.push_back(v);
  // Zeros of both signs, for example -0, +0, +0, -0 for n = 4. They are equal under == but differ
  // under bits_sorted, so losing or flipping a sign is caught.
  for (int i = 0; i < n; ++i) v[i] = (i % 3 == 0) ? -0.0 : 0.0;
  out.push_back(v);
  return out;
}

// Bitwise multiset equality, so that -0.0 and +0.0 must both survive.
std::vector<std::uint64_t> bits_sorted(const std::vector<double> &v) {
  // Reinterprets each double as its 64-bit pattern and sorts the patterns. Two vectors then
  // compare equal only if they hold the same patterns the same number of times: {+0, -0} and {-0,
  // -0} differ, and so do NaNs with different payloads.
  std::vector<std::uint64_t> b(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) std::memcpy(&b[i], &v[i], 8);
  std::sort(b.begin(), b.end());
  return b;
}

// Expects `in` to hold no NaN, because std::sort needs a strict weak order and ASSERT_EQ never
// matches a NaN; every vector from shapes() meets this.
void expect_sorted_permutation(const std::vector<double> &in, const std::vector<double> &out, bool ascending) {
  std::vector<double> expected = in;
  std::sort(expected.begin(), expected.end());
  if (!ascending) std::reverse(expected.begin(), expected.end());
  ASSERT_EQ(out.size(), expected.size());
  // Comparing values checks only the order, so -0 and +0 may swap places here; the bit-pattern
  // check on the next line makes sure both signs are still present.
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "at " << i;  // -0 == +0
  ASSERT_EQ(bits_sorted(in), bits_sorted(out));
}

// ---------------------------------------------------------------------------
// m01cac

TEST(M01cac, SortsEveryShapeInBothDirections) {
  // A fixed seed makes every shape, and any failure, reproducible.
  std::mt19937 gen(1);
  // The sizes mix tiny inputs, sizes next to 16 and 32, and larger ones up to the odd size 4097.
  for (int n : {2, 3, 14, 15, 16, 17, 31, 32, 33, 100, 1000, 4097}) {
    for (const auto &in : shapes(n, gen)) {
      for (int order : {Qel_Ascending, Qel_Descending}) {
        // Prints n, the order and the first element, so a failing shape can be identified.
        SCOPED_TRACE(testing::Message() << "n=" << n << " order=" << order << " first=" << in[0]);
        std::vector<double> v = in;
        // On success the routine must overwrite the -1 code with 0 and fill in the no-error
        // message.
        QelErrorRecord rec = quiet_record();
        m01cac(v.data(), n, order, &rec);
        ASSERT_EQ(rec.code, 0);
        EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
        expect_sorted_permutation(in, v, order == Qel_Ascending);
      }
    }
  }
}

TEST(M01cac, RepeatedCallsGiveTheSameResult) {
  // The pivot word moves on between calls; the result may not.
  std::mt19937 gen(3);
  std::vector<double> in(5000);
  // Values 0..99 give many ties but no negative zeros, so any correct sort of `in` gives vectors
  // that are equal under ==.
  for (double &x : in) x = static_cast<double>(gen() % 100);
  std::vector<double> a = in, b = in;
  // A null record pointer is accepted: both calls here pass nullptr and no error is expected.
  m01cac(a.data(), 5000, Qel_Ascending, nullptr);
  m01cac(b.data(), 5000, Qel_Ascending, nullptr);
  EXPECT_EQ(a, b);
}

// With NaNs present, this test checks only that the routine returns, writes nothing outside the n
// elements and keeps every bit pattern; the order is checked by NumbersThenNaNs further down.
TEST(M01cac, NaNsStayInsideTheVectorAndTheSortTerminates) {
  std::mt19937 gen(8);
  for (int n : {16, 17, 40, 1000, 20000}) {
    for (int every : {1, 2, 3, 50}) {
      // The data occupies buf[2..n+1]; the 123.0 values in buf[0], buf[1], buf[n+2] and buf[n+3]
      // must survive the call.
      std::vector<double> buf(n + 4, 123.0);  // two guard values on each side
      for (int i = 0; i < n; ++i) {
        // every = 1 makes every element NaN, and every = 50 makes NaNs sparse; the other elements
        // are uniform in [-5, 5).
        buf[i + 2] = (i % every == 0) ? kNaN : std::uniform_real_distribution<double>(-5, 5)(gen);
      }
      std::vector<double> in(buf.begin() + 2, buf.end() - 2);
      for (int order : {Qel_Ascending, Qel_Descending}) {
        std::vector<double> b = buf;
        // Passes the address of buf[2], so writing before or after the n elements would change a
        // guard value.
        m01cac(b.data() + 2, n, order, nullptr);
        EXPECT_EQ(b[0], 123.0);
        EXPECT_EQ(b[1], 123.0);
        EXPECT_EQ(b[n + 2], 123.0);
        EXPECT_EQ(b[n + 3], 123.0);
        // Compares bit patterns, so a NaN that lost its sign or payload, or was replaced by a
        // number, fails the test.
        EXPECT_EQ(bits_sorted(in), bits_sorted(std::vector<double>(b.begin() + 2, b.end() - 2)));
      }
    }
  }
}

// NaN is placed above every number: ascending, the numbers in order and
// then the NaNs; descending, the NaNs and then the numbers in order.  The
// numbers are checked against std::sort of the numbers alone, and the
// output must hold the input's bit patterns.
class NumbersThenNaNs {
 public:
  // Keeps the input's bit patterns for the final multiset check, then collects the non-NaN values
  // and sorts them, which is well defined once the NaNs are removed.
  explicit NumbersThenNaNs(const std::vector<double> &in) : bits_(bits_sorted(in)) {
    for (double x : in)
      if (!std::isnan(x)) numbers_.push_back(x);
    std::sort(numbers_.begin(), numbers_.end());
    // The NaN count is whatever is left after the numbers are taken out; it sizes the NaN block in
    // check().
    nans_ = in.size() - numbers_.size();
  }

  // Worked example: in = {3, NaN, 1}. Ascending must give 1, 3, NaN. Descending must give NaN, 3,
  // 1: first_number is 1, and numbers_ read backwards (3, 1) is compared with out[1..2].
  void check(const std::vector<double> &out, bool ascending) const {
    ASSERT_EQ(out.size(), numbers_.size() + nans_);
    const std::size_t first_number = ascending ? 0 : nans_;
    auto at = out.begin() + first_number;
    // std::mismatch compares with ==, so a NaN inside the number block stops the match, while -0
    // against +0 still matches; the size assertion above guarantees the second range is long
    // enough.
    const auto wrong = ascending ? std::mismatch(numbers_.begin(), numbers_.end(), at).second  // -0 == +0
                                 : std::mismatch(numbers_.rbegin(), numbers_.rend(), at).second;
    // On a mismatch `wrong` points at the first element that is out of order, and the message
    // reports its index in out.
    ASSERT_TRUE(wrong == at + numbers_.size()) << "out of order at " << (wrong - out.begin()) << ": " << *wrong;
    const auto nan_first = out.begin() + (ascending ? numbers_.size() : 0);
    // Searches the NaN block, after the numbers when ascending and at the front when descending,
    // for any element that is not a NaN.
    const auto number = std::find_if(nan_first, nan_first + nans_, [](double x) { return !std::isnan(x); });
    ASSERT_TRUE(number == nan_first + nans_) << "a number among the NaNs at " << (number - out.begin());
    // Because NaNs compare unequal to everything, only this bit-pattern comparison shows whether
    // each NaN came through unchanged.
    ASSERT_EQ(bits_, bits_sorted(out));
  }

  // Lets a test confirm that its input really contains NaNs before relying on check().
  std::size_t nans() const { return nans_; }

 private:
  // The sorted bit patterns of the whole input, NaNs included.
  std::vector<std::uint64_t> bits_;
  // The input's non-NaN values in ascending order.
  std::vector<double> numbers_;
  // The number of NaNs in the input.
  std::size_t nans_ = 0;
};

// Raw 64-bit patterns: NaNs of both signs and many payloads, infinities,
// subnormals and both zeros among the numbers.
std::vector<double> raw_bit_patterns(std::size_t n, unsigned seed) {
  // Each element is a uniformly random 64-bit word reinterpreted as a double, so every class of
  // double (normals, subnormals, both zeros, infinities and NaNs with any sign) can appear.
  std::mt19937_64 gen(seed);
  std::vector<double> v(n);
  for (double &x : v) {
    std::uint64_t b = gen();
    // One word in eight with an all-ones exponent (infinity or NaN), so
    // that NaNs are plentiful.
    if (b % 8 == 0) b |= 0x7ff0000000000000u;
    std::memcpy(&x, &b, sizeof x);
  }
  return v;
}

// One million elements, in both directions, with the full NaN and number ordering checked by
// NumbersThenNaNs.
TEST(M01cac, AMillionRawBitPatternsSortWithNaNsAboveTheNumbers) {
  const std::vector<double> in = raw_bit_patterns(1000000, 88);
  const NumbersThenNaNs want(in);
  // Makes sure the fixed seed really produced many NaNs, so the NaN placement is actually
  // exercised.
  ASSERT_GT(want.nans(), 1000u);
  for (int order : {Qel_Ascending, Qel_Descending}) {
    std::vector<double> v = in;
    QelErrorRecord rec = quiet_record();
    m01cac(v.data(), static_cast<int>(v.size()), order, &rec);
    ASSERT_EQ(rec.code, 0);
    want.check(v, order == Qel_Ascending);
  }
}

// NaN elements alternate in sign by index (odd i gives -kNaN); every = 1 makes the whole vector
// NaN, so the number block is empty.
TEST(M01cac, NaNsAmongFewOrManyValues) {
  std::mt19937 gen(89);
  for (int n : {2, 3, 15, 16, 17, 100, 5000}) {
    for (int every : {1, 2, 7}) {
      std::vector<double> in(n);
      for (int i = 0; i < n; ++i)
        in[i] = (i % every == 0) ? (i % 2 ? -kNaN : kNaN) : std::uniform_real_distribution<double>(-5, 5)(gen);
      for (int order : {Qel_Ascending, Qel_Descending}) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " every=" << every << " order=" << order);
        std::vector<double> v = in;
        m01cac(v.data(), n, order, nullptr);
        // A fresh NumbersThenNaNs is built for each run because `in` changes with n and every.
        NumbersThenNaNs(in).check(v, order == Qel_Ascending);
      }
    }
  }
}

// The rows show the order of the checks: n = 1 succeeds even with an illegal order; otherwise an
// illegal order is reported before any check of n, which is why n = 0 with order 1599 gives
// QE_BAD_PARAM and not QE_INT_ARG_LT.
TEST(M01cac, Checks) {
  struct Case {
    int n, order, code;
    const char *message;
  } cases[] = {
      {1, 4711, 0, "QE_NOERROR:\n  No error."},  // n = 1 succeeds before the order is looked at
      {0, Qel_Ascending, QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."},
      {-5, Qel_Descending, QE_INT_ARG_GT,
       "QE_INT_ARG_GT:\n  On entry, n must not be greater than 268435455: n = -5."},
      {268435456, Qel_Ascending, QE_INT_ARG_GT,
       "QE_INT_ARG_GT:\n  On entry, n must not be greater than 268435455: n = 268435456."},
      {0, 1599, QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter order had an illegal value."},
      {-9999, -9999, QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter order had an illegal value."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // Starts out of order, so any sort that happened would move 2.0 out of v[0]; no row sorts more
    // than one element.
    double v[2] = {2.0, 1.0};
    QelErrorRecord rec = quiet_record();
    // The row with n = 268435456 is rejected before v is touched, even though v holds only two
    // elements.
    m01cac(v, c.n, c.order, &rec);
    EXPECT_EQ(rec.code, c.code);
    EXPECT_STREQ(rec.message, c.message);
    EXPECT_EQ(v[0], 2.0);
  }
}

// ---------------------------------------------------------------------------
// M01CAF and M01CBF: sorting a section, both flavours

using SortD = std::function<int(double *, int, int, const char *, int, std::string *)>;

// Runs a flavour with IFAIL 1 and returns IFAIL; `record` receives the coded
// record of the by-reference flavour.
int ref_caf(double *v, int m1, int m2, const char *order, int ifail, std::string *record) {
  // Fills the record buffer with 'x' first, so that an unterminated or short record would show;
  // m1, m2 and ifail are by-value copies whose addresses the by-reference routine takes.
  char buf[200];
  std::memset(buf, 'x', sizeof buf);
  qel::M01CAF(v, &m1, &m2, order, static_cast<int>(std::strlen(order)), buf, 200, &ifail);
  // strnlen stops at the first NUL within the 200 bytes, so the record is the text before the
  // terminator.
  if (record) *record = std::string(buf, strnlen(buf, 200));
  // The by-reference routine is expected to leave a NUL in the last of the 200 bytes.
  EXPECT_EQ(buf[199], '\0');
  return ifail;
}
// The by-value flavour writes no coded record, so the record argument is ignored.
int val_caf(double *v, int m1, int m2, const char *order, int ifail, std::string *) {
  qel::byval::M01CAF(v, m1, m2, order, &ifail, static_cast<int>(std::strlen(order)));
  return ifail;
}

// M1 and M2 are 1-based. For example, m1 = 3 and len = 2 give m2 = 4, so indices 2 and 3 are
// sorted and every other index must keep its value.
TEST(M01caf, SortsOnlyTheSection) {
  std::mt19937 gen(17);
  for (auto flavour : {ref_caf, val_caf}) {
    for (int m1 : {1, 3, 40}) {
      for (int len : {1, 2, 15, 16, 17, 60, 999}) {
        int m2 = m1 + len - 1;
        // Five extra elements after M2, plus the M1 - 1 elements before it, give areas that the
        // routine must not touch.
        std::vector<double> v(m2 + 5);
        for (double &x : v) x = static_cast<double>(gen() % 50) - 25.0;
        // Both upper and lower case are accepted, and "Descending" (passed with its length of 10)
        // is accepted as well, so only the first character is used to choose the direction.
        for (const char *order : {"A", "a", "Descending", "d"}) {
          std::vector<double> w = v;
          ASSERT_EQ(flavour(w.data(), m1, m2, order, 1, nullptr), 0);
          for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            if (i < m1 - 1 || i > m2 - 1) {
              ASSERT_EQ(w[i], v[i]) << "outside the section at " << i + 1;
            }
          }
          std::vector<double> in(v.begin() + m1 - 1, v.begin() + m2), out(w.begin() + m1 - 1, w.begin() + m2);
          // The expected direction is taken from the first character only, as the routine itself
          // takes it.
          expect_sorted_permutation(in, out, order[0] == 'A' || order[0] == 'a');
        }
      }
    }
  }
}

// The same difficult shapes as for m01cac, sorted over the whole vector with M1 = 1 through both
// flavours.
TEST(M01caf, ShapesAndNaNs) {
  std::mt19937 gen(23);
  for (int n : {16, 33, 2000}) {
    for (const auto &in : shapes(n, gen)) {
      for (auto flavour : {ref_caf, val_caf}) {
        std::vector<double> v = in;
        ASSERT_EQ(flavour(v.data(), 1, n, "A", 1, nullptr), 0);
        expect_sorted_permutation(in, v, true);
      }
    }
    // Guards at buf[0] and buf[n+1]; the section M1 = 2 .. M2 = n + 1 covers indices 1..n.
    std::vector<double> buf(n + 2, 7.0);
    // Every third element is NaN and the rest are small integers 0..8, so ties and NaNs mix; only
    // the guards and the bit multiset are checked here.
    for (int i = 1; i <= n; ++i) buf[i] = (i % 3 == 0) ? kNaN : static_cast<double>(gen() % 9);
    std::vector<double> in(buf.begin() + 1, buf.end() - 1);
    for (auto flavour : {ref_caf, val_caf}) {
      std::vector<double> b = buf;
      ASSERT_EQ(flavour(b.data(), 2, n + 1, "D", 1, nullptr), 0);
      EXPECT_EQ(b[0], 7.0);
      EXPECT_EQ(b[n + 1], 7.0);
      EXPECT_EQ(bits_sorted(in), bits_sorted(std::vector<double>(b.begin() + 1, b.end() - 1)));
    }
  }
}

// The raw-pattern check of m01cac repeated on a guarded section through both flavours and both
// directions.
TEST(M01caf, RawBitPatternsSortWithNaNsAboveTheNumbers) {
  const int n = 100000;
  const std::vector<double> in = raw_bit_patterns(n, 90);
  const NumbersThenNaNs want(in);
  for (const char *order : {"A", "D"}) {
    for (auto flavour : {ref_caf, val_caf}) {
      std::vector<double> b(n + 2, 7.0);
      std::copy(in.begin(), in.end(), b.begin() + 1);
      ASSERT_EQ(flavour(b.data(), 2, n + 1, order, 1, nullptr), 0);
      EXPECT_EQ(b[0], 7.0);
      EXPECT_EQ(b[n + 1], 7.0);
      want.check(std::vector<double>(b.begin() + 1, b.end() - 1), order[0] == 'A');
    }
  }
}

// INT_MIN is placed in the section's first position, and INT_MAX just past M2, where it must stay
// untouched; for n = 1 the section is INT_MIN alone.
TEST(M01cbf, SortsIntSections) {
  std::mt19937 gen(29);
  for (int n : {1, 5, 16, 17, 300, 5000}) {
    std::vector<int> v(n + 2);
    for (int &x : v) x = static_cast<int>(gen() % 1000) - 500;
    v[1] = std::numeric_limits<int>::min();
    v.back() = std::numeric_limits<int>::max();
    for (bool descending : {false, true}) {
      std::vector<int> expect(v.begin() + 1, v.end() - 1);
      std::sort(expect.begin(), expect.end());
      if (descending) std::reverse(expect.begin(), expect.end());
      std::vector<int> a = v, b = v;
      int m1 = 2, m2 = n + 1, ifail = 1;
      char buf[200];
      // The by-reference call passes an ORDER length of 1; the by-value call below uses lower case
      // to cover both spellings.
      qel::M01CBF(a.data(), &m1, &m2, descending ? "D" : "A", 1, buf, 200, &ifail);
      EXPECT_EQ(ifail, 0);
      // Reset to 1 because the previous call overwrote ifail with 0.
      ifail = 1;
      qel::byval::M01CBF(b.data(), m1, m2, descending ? "d" : "a", &ifail);
      EXPECT_EQ(ifail, 0);
      for (const auto *w : {&a, &b}) {
        EXPECT_EQ((*w)[0], v[0]);
        EXPECT_EQ(w->back(), v.back());
        // Index 0 and the last index lie outside M1..M2, so both must keep their values, and the
        // section must equal std::sort's result.
        EXPECT_EQ(std::vector<int>(w->begin() + 1, w->end() - 1), expect);
      }
    }
  }
}

TEST(M01caf, SameInputGivesTheSameExchanges) {
  // The workers restart their pivot generator at every call; values that
  // differ only in the sign of zero would show the exchanges in the result
  // if the zeros were not put in order afterwards.
  std::mt19937 gen(31);
  std::vector<double> in(3000);
  // Apart from every fifth element, which is 1.0, the input is zeros of random sign, so only the
  // placement of the signs shows how the zeros were ordered.
  for (double &x : in) x = (gen() % 2) ? -0.0 : 0.0;
  for (int i = 0; i < 3000; i += 5) in[i] = 1.0;  // forces unbalanced splits
  std::vector<double> a = in, b = in;
  ASSERT_EQ(ref_caf(a.data(), 1, 3000, "A", 1, nullptr), 0);
  ASSERT_EQ(val_caf(b.data(), 1, 3000, "A", 1, nullptr), 0);
  // The two flavours must put a zero of the same sign at every position.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(std::signbit(a[i]), std::signbit(b[i]));
  std::vector<double> c = in;
  ASSERT_EQ(ref_caf(c.data(), 1, 3000, "A", 1, nullptr), 0);
  // A second by-reference run on the same input must match the first one bit for bit in sign.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(std::signbit(a[i]), std::signbit(c[i]));
}

// ---------------------------------------------------------------------------
// Zeros of both signs compare equal, so a quicksort leaves them in an order
// that follows its pivots.  Every double sort puts -0 before +0 ascending
// and +0 before -0 descending: the same input gives the same bytes however
// often it is sorted, whatever earlier calls did to m01cac's pivot word.

std::vector<std::uint64_t> bits_of(const std::vector<double> &v) {
  // Keeps the element order, unlike bits_sorted, so the comparison sees where each sign of zero
  // ended up. The empty check avoids calling memcpy with the data() of an empty vector.
  std::vector<std::uint64_t> b(v.size());
  if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
  return b;
}

// The numbers of x (its NaNs left out) in ascending order under a total
// order that puts -0 before +0.
std::vector<double> numbers_with_negative_zero_first(const std::vector<double> &x) {
  // NaNs are dropped because the comparator below is a strict weak order only on non-NaN values.
  std::vector<double> numbers;
  for (double v : x)
    if (!std::isnan(v)) numbers.push_back(v);
  std::sort(numbers.begin(), numbers.end(),
            [](double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); });
  return numbers;
}

// A named input vector shared by the m01cac and M01CAF signed-zero tests.
struct SignedZeroCase {
  const char *name;
  std::vector<double> x;
};

std::vector<SignedZeroCase> signed_zero_cases() {
  // The three hand-written cases cover the smallest mixes; the generated cases are appended after
  // them.
  std::vector<SignedZeroCase> cases = {
      {"+0 -0", {0.0, -0.0}},
      {"+0 -0 +0", {0.0, -0.0, 0.0}},
      {"-0 +0 with NaN", {kNaN, 0.0, -0.0, -kNaN}},
  };
  // A fixed seed, so each call of signed_zero_cases() builds exactly the same inputs.
  std::mt19937 gen(41);
  // Fills n values from value(i) and appends the result under the given name.
  auto make = [&](const char *name, int n, auto value) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = value(i);
    cases.push_back({name, x});
  };
  // A zero with a random sign.
  auto zero = [&gen]() { return (gen() % 2) ? -0.0 : 0.0; };
  // Starts with +0: +0, -0, +0, ... seventeen values in all.
  make("17 alternating zeros", 17, [](int i) { return i % 2 ? -0.0 : 0.0; });
  // The three smallest values where the first median of three looks: the
  // first split is unbalanced and asks for random pivots.
  auto unbalanced = [&](int n) {
    // Outside the three fixed positions, a third of the values are zeros of random sign and the
    // rest are integers 1..500, so -3, -2 and -1 are the three smallest values.
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double &v : x) v = gen() % 3 == 0 ? zero() : static_cast<double>(gen() % 500 + 1);
    x.front() = -3.0;
    // For n = 600 the middle index is (600 - 1) / 2 = 299.
    x[static_cast<std::size_t>((n - 1) / 2)] = -2.0;
    x.back() = -1.0;
    return x;
  };
  cases.push_back({"zeros among many values, random pivots", unbalanced(600)});
  // Integers from -500 to 499, with about a third of the elements replaced by zeros of random
  // sign.
  make("zeros among many values", 500, [&](int) {
    return gen() % 3 == 0 ? zero() : static_cast<double>(static_cast<int>(gen() % 1000) - 500);
  });
  make("zeros among ties", 2000, [&](int) {
    // t lies in -2..2, and t = 0 becomes a zero of random sign, so the zeros sit among heavy ties
    // on both sides.
    const int t = static_cast<int>(gen() % 5) - 2;
    return t == 0 ? zero() : static_cast<double>(t);
  });
  make("zeros with ones every fifth", 3000, [&](int i) { return i % 5 == 0 ? 1.0 : zero(); });
  // Half of the draws (pick < 8) take one of the eight special values, NaNs of both signs
  // included; the other half are signed zeros.
  make("zeros, NaNs, infinities, subnormals", 1000, [&](int) {
    const double special[] = {kNaN, -kNaN, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::denorm_min(), 1.0, -1.0};
    const unsigned pick = gen() % 16;
    return pick < 8 ? special[pick] : zero();
  });
  make("organ pipe of zeros and ties", 4097, [&](int i) {
    // min(i, 4097 - i) % 3 - 1 cycles through -1, 0, 1; for example i = 0, 1, 2 give -1, a zero,
    // 1.
    const int t = std::min(i, 4097 - i) % 3 - 1;
    return t == 0 ? zero() : static_cast<double>(t);
  });
  return cases;
}

// Checks one sorted result: the numbers bit for bit in the expected order,
// the NaNs after them ascending (before them descending) with their bits.
void expect_signed_zero_order(const std::vector<double> &in, const std::vector<double> &out, bool ascending) {
  // Example: in = {NaN, +0, -0, -NaN}. Ascending must give -0, +0 followed by the two NaNs;
  // descending must give the two NaNs followed by +0, -0.
  const std::vector<double> numbers = numbers_with_negative_zero_first(in);
  const std::size_t nans = in.size() - numbers.size();
  ASSERT_EQ(out.size(), in.size());
  std::vector<double> got(out.begin() + (ascending ? 0 : static_cast<std::ptrdiff_t>(nans)),
                          out.begin() + static_cast<std::ptrdiff_t>(ascending ? numbers.size() : out.size()));
  // A descending result is reversed so it can be compared with the ascending -0-first list; this
  // is how +0 before -0 is required when descending.
  if (!ascending) std::reverse(got.begin(), got.end());
  ASSERT_EQ(bits_of(got), bits_of(numbers));
  // The NaNs' order is not checked, but their bit patterns must all survive.
  ASSERT_EQ(bits_sorted(in), bits_sorted(out));
}

// The first repetition checks the expected order; the remaining 19 must give exactly the same
// bytes, with zero to three other calls made before each one.
TEST(M01cac, SignedZerosInAFixedOrderWhateverThePivotWord) {
  std::mt19937 gen(43);
  for (const SignedZeroCase &c : signed_zero_cases()) {
    const int n = static_cast<int>(c.x.size());
    for (int order : {Qel_Ascending, Qel_Descending}) {
      SCOPED_TRACE(testing::Message() << c.name << " order=" << order);
      std::vector<std::uint64_t> first;
      for (int rep = 0; rep < 20; ++rep) {
        // Calls in between move the pivot word on by amounts that vary:
        // their first split is unbalanced, so each draws random pivots.
        for (int k = 0; k < rep % 4; ++k) {
          // The size of the calls in between grows with rep, for example 237 elements when rep =
          // 1.
          const int m = 200 + 37 * rep;
          std::vector<double> other(static_cast<std::size_t>(m));
          for (double &y : other) y = static_cast<double>(gen() % 1000);
          other.front() = -3.0;
          other[static_cast<std::size_t>((m - 1) / 2)] = -2.0;
          other.back() = -1.0;
          // Sorting these arrays is done only for its effect on the routine's pivot word; their
          // results are not checked.
          m01cac(other.data(), m, Qel_Ascending, nullptr);
        }
        std::vector<double> v = c.x;
        QelErrorRecord rec = quiet_record();
        m01cac(v.data(), n, order, &rec);
        ASSERT_EQ(rec.code, 0);
        if (rep == 0) {
          expect_signed_zero_order(c.x, v, order == Qel_Ascending);
          first = bits_of(v);
        } else {
          // Bitwise equality with the first repetition, so even a swap of -0 and +0 fails the
          // test.
          ASSERT_EQ(bits_of(v), first) << "call " << rep;
        }
      }
    }
  }
}

// The same signed-zero cases through both flavours, each on a section framed by 7.0 guards and
// repeated three times.
TEST(M01caf, SignedZerosInAFixedOrder) {
  for (const SignedZeroCase &c : signed_zero_cases()) {
    const int n = static_cast<int>(c.x.size());
    for (const char *order : {"A", "D"}) {
      for (auto flavour : {ref_caf, val_caf}) {
        SCOPED_TRACE(testing::Message() << c.name << " order=" << order);
        std::vector<double> first;
        for (int rep = 0; rep < 3; ++rep) {
          std::vector<double> b(c.x.size() + 2, 7.0);
          std::copy(c.x.begin(), c.x.end(), b.begin() + 1);
          ASSERT_EQ(flavour(b.data(), 2, n + 1, order, 1, nullptr), 0);
          EXPECT_EQ(b.front(), 7.0);
          EXPECT_EQ(b.back(), 7.0);
          std::vector<double> v(b.begin() + 1, b.end() - 1);
          if (rep == 0) {
            expect_signed_zero_order(c.x, v, order[0] == 'A');
            first = v;
          } else {
            ASSERT_EQ(bits_of(v), bits_of(first));
          }
        }
      }
    }
  }
}

// One row for an argument check in the by-reference flavour.
struct CheckCase {
  int m1, m2;
  const char *order;
  int ifail;
  const char *coded;       // by-reference coded record (without the trailing blanks)
  const char *ref_output;  // standard output with IFAIL -1
};

// The rows show the order of the checks: M2 < 1 first (so the M1 = -3 row still reports M2), then
// M1 < 1, then M1 > M2, and ORDER only after the section is valid. Range failures give IFAIL 1 and
// ORDER failures give IFAIL 2.
const CheckCase kChecks[] = {
    {1, 0, "A", 1, "M01CAF     1 99999     1                0",
     " ** On entry, M2 .lt. 1: M2 =               0.\n"},
    {0, 5, "A", 1, "M01CAF     1 99998     1                0",
     " ** On entry, M1 .lt. 1: M1 =               0.\n"},
    {5, 2, "A", 1, "M01CAF     1 99997     2                5                2",
     " ** On entry, M1 .gt. M2:\n    M1 =               5, M2 =               2.\n"},
    {-3, -4, "x", 1, "M01CAF     1 99999     1               -4",
     " ** On entry, M2 .lt. 1: M2 =              -4.\n"},
    {4, 4, "x", 2, "M01CAF     2 99996     1 x", " ** On entry, ORDER has an illegal value: ORDER = 'x'.\n"},
    {1, 9, "", 2, "M01CAF     2 99996     1  ", " ** On entry, ORDER has an illegal value: ORDER = ' '.\n"},
};

// Each row runs twice: silently with IFAIL 1 to read the coded record, then with IFAIL -1 to read
// the printed text.
TEST(M01caf, ByReferenceChecksWriteRecordsAndCodedRecord) {
  for (const auto &c : kChecks) {
    SCOPED_TRACE(c.coded);
    double v[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    std::string record;
    // An empty ORDER stands for a blank of length 1 here (the length check
    // needs at least one character).
    const char *order = c.order[0] ? c.order : " ";
    // With IFAIL 1 the failure is soft and silent: the routine returns the failure number and
    // writes only the coded record.
    EXPECT_EQ(ref_caf(v, c.m1, c.m2, order, 1, &record), c.ifail);
    EXPECT_EQ(record, coded_record(c.coded));
    EXPECT_EQ(v[0], 9.0);  // nothing sorted on a failure
    EXPECT_EQ(v[8], 1.0);

    // Captures standard output only for the noisy second call.
    qel::testing::Capture out(STDOUT_FILENO);
    EXPECT_EQ(ref_caf(v, c.m1, c.m2, order, -1, nullptr), c.ifail);
    // With IFAIL -1 the row's message is followed by the exit line and the soft-failure line.
    std::string expected = std::string(c.ref_output) +
                           " ** ABNORMAL EXIT from QEL Library routine M01CAF: IFAIL =     " +
                           std::to_string(c.ifail) + "\n ** QEL soft failure - control returned\n";
    EXPECT_EQ(out.text(), expected);
  }
}

// The four routines with a section and an ORDER share their checks; each
// reports under its own name, in the coded record and on the exit line, and
// leaves the data and ranks alone.
TEST(M01Ordered, EachRoutineReportsUnderItsOwnName) {
  using Call = void (*)(int m1, int m2, const char *order, char *buf, int *ifail, double *dv, int *iv, int *irank);
  // Each lambda adapts one routine to the common signature and ignores the arrays it does not use.
  struct Case {
    const char *name;
    Call call;
  } cases[] = {
      {"M01CAF",
       [](int m1, int m2, const char *order, char *buf, int *ifail, double *dv, int *, int *) {
         qel::M01CAF(dv, &m1, &m2, order, 1, buf, 200, ifail);
       }},
      {"M01CBF",
       [](int m1, int m2, const char *order, char *buf, int *ifail, double *, int *iv, int *) {
         qel::M01CBF(iv, &m1, &m2, order, 1, buf, 200, ifail);
       }},
      {"M01DAF",
       [](int m1, int m2, const char *order, char *buf, int *ifail, double *dv, int *, int *irank) {
         qel::M01DAF(dv, &m1, &m2, order, 1, irank, buf, 200, ifail);
       }},
      {"M01DBF",
       [](int m1, int m2, const char *order, char *buf, int *ifail, double *, int *iv, int *irank) {
         qel::M01DBF(iv, &m1, &m2, order, 1, irank, buf, 200, ifail);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    double dv[3] = {3, 2, 1};
    int iv[3] = {3, 2, 1};
    // -1 is a sentinel: a ranking routine that wrote irank would overwrite it.
    int irank[3] = {-1, -1, -1};
    char buf[200];
    int ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    // "Q" is illegal, while the section 1..3 is valid, so only the ORDER check fails.
    c.call(1, 3, "Q", buf, &ifail, dv, iv, irank);
    EXPECT_EQ(ifail, 2);
    EXPECT_EQ(std::string(buf), coded_record((name + "     2 99996     1 Q").c_str()));
    // Reset to -1 because the first call overwrote ifail with 2.
    ifail = -1;
    c.call(1, -2, "A", buf, &ifail, dv, iv, irank);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(std::string(buf), coded_record((name + "     1 99999     1               -2").c_str()));
    // One capture spans both calls, so the expected text is the two reports in the order the calls
    // were made.
    EXPECT_EQ(out.text(), " ** On entry, ORDER has an illegal value: ORDER = 'Q'.\n"
                          " ** ABNORMAL EXIT from QEL Library routine " + name + ": IFAIL =     2\n"
                          " ** QEL soft failure - control returned\n"
                          " ** On entry, M2 .lt. 1: M2 =              -2.\n"
                          " ** ABNORMAL EXIT from QEL Library routine " + name + ": IFAIL =     1\n"
                          " ** QEL soft failure - control returned\n");
    // Neither failing call may sort the data or write ranks.
    EXPECT_EQ(dv[0], 3.0);
    EXPECT_EQ(iv[0], 3);
    EXPECT_EQ(irank[0], -1);
  }
}

// IFAIL 0 would be a hard failure if anything failed; on success nothing is printed and the coded
// record holds "NONE".
TEST(M01caf, SuccessLeavesNoneAndPrintsNothing) {
  double v[3] = {3, 1, 2};
  std::string record;
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(ref_caf(v, 1, 3, "A", 0, &record), 0);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(record, coded_record("NONE"));
}

// The by-value texts differ from the by-reference ones: the section failure prints M1 and M2 on
// one line, ORDER is shown as its first character without quotes, M01CAF adds a blank line after
// its message, and the exit line ends with " **".
TEST(M01caf, ByValueTexts) {
  struct Case {
    int m1, m2;
    const char *order;
    int ifail;
    std::string caf, cbf;
  } cases[] = {
      {5, 2, "A", 1,
       " ** On entry, one or more of the following parameter values is illegal\n"
       "    M1 =               5  M2 =               2\n\n",
       " ** On entry, one or more of the following parameter values is illegal\n"
       "    M1 =               5  M2 =               2\n"},
      {1, 3, "xyz", 2, " ** On entry, ORDER has an illegal value: ORDER = x\n\n",
       " ** On entry, ORDER has an illegal value: ORDER = x\n"},
  };
  for (const auto &c : cases) {
    for (int which = 0; which < 2; ++which) {
      double dv[3] = {3, 2, 1};
      int iv[3] = {3, 2, 1};
      int ifail = -1;
      qel::testing::Capture out(STDOUT_FILENO);
      if (which == 0) {
        qel::byval::M01CAF(dv, c.m1, c.m2, c.order, &ifail);
      } else {
        qel::byval::M01CBF(iv, c.m1, c.m2, c.order, &ifail);
      }
      std::string name = which == 0 ? "M01CAF" : "M01CBF";
      EXPECT_EQ(ifail, c.ifail);
      EXPECT_EQ(out.text(), (which == 0 ? c.caf : c.cbf) + " ** ABNORMAL EXIT from QEL Library routine " + name +
                                ": IFAIL =     " + std::to_string(c.ifail) +
                                " **\n ** QEL soft failure - control returned\n");
      EXPECT_EQ(dv[0], 3.0);
      EXPECT_EQ(iv[0], 3);
      // The silent value prints nothing.
      qel::testing::Capture quiet(STDOUT_FILENO);
      ifail = 1;
      qel::byval::M01CAF(dv, c.m1, c.m2, c.order, &ifail);
      EXPECT_EQ(ifail, c.ifail);
      EXPECT_EQ(quiet.text(), "");
    }
  }
}

// In the by-value flavour, IFAIL 0 prints the hard-failure line but still returns, with ifail set
// to 1, so the process continues.
TEST(M01caf, ByValueHardFailureReturns) {
  double v[2] = {2, 1};
  int ifail = 0;
  qel::testing::Capture out(STDOUT_FILENO);
  qel::byval::M01CAF(v, 2, 1, "A", &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_NE(out.text().find(" ** QEL hard failure - execution terminated\n"), std::string::npos);
}

// M1 = 2 > M2 = 1 with IFAIL 0 in the by-reference flavour, which ends the process; it runs only
// inside EXPECT_EXIT.
void hard_failure() {
  double v[2] = {2, 1};
  ref_caf(v, 2, 1, "A", 0, nullptr);
}

TEST(M01cafDeathTest, ByReferenceHardFailureEndsTheProcess) {
  // Expects exit status 1, and the empty pattern accepts any standard error text.
  EXPECT_EXIT(hard_failure(), testing::ExitedWithCode(1), "");
}

// A record length of 199 (the record needs 200) or an ORDER length of 0 (ORDER needs 1) ends the
// process with status 1, and the message names both lengths.
TEST(M01cafDeathTest, ShortRecordOrOrderEndsTheProcess) {
  double v[2] = {2, 1};
  int m1 = 1, m2 = 2, ifail = 1;
  char buf[200];
  EXPECT_EXIT(qel::M01CAF(v, &m1, &m2, "A", 1, buf, 199, &ifail), testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=199 shorter than dummy arg LEN=200");
  EXPECT_EXIT(qel::M01CAF(v, &m1, &m2, "A", 0, buf, 200, &ifail), testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=0 shorter than dummy arg LEN=1");
}

}  // namespace QEL_UNITY_ID
}  // namespace
