// Variates of a caller-given discrete distribution on the seeded
// generators: each variate against the inversion of the normalised table
// (exact rational arithmetic in the generator), the vector modes, the table
// rules (trailing tiny probabilities, cumulative values reaching 1) and the
// failure messages.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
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

using Seed = testing::SeededAt<0, ref::kSeed>;

// For example, np = 3 gives trunc(12.2) = 12 and np = 4 gives trunc(13.6) = 13.
int length(int np) { return static_cast<int>(1.4 * np + 8.0); }

// Any itype other than 1 selects Qel_Compute_2.
Qel_ComputeKind kind(int itype) { return itype == 1 ? Qel_Compute_1 : Qel_Compute_2; }

// Mode 2 variates are compared with the reference except where flagged near. Mode 0 followed by
// two mode 1 calls must then reproduce them exactly, along with the stored vector and the final
// state.
TEST(SeededGivenDistribution, EachVariateInvertsTheTable) {
  for (const ref::GivenCase &c : ref::kGiven) {
    SCOPED_TRACE(c.name);
    Seed s;
    std::vector<int> x(ref::kCount, INT_MIN);
    std::vector<double> r(static_cast<size_t>(length(c.np)), 0.0);
    QelErrorRecord rec{};
    g05mzc(2, c.p, c.np, c.ip1, kind(c.itype), ref::kCount, x.data(), s.igen, s.iseed, r.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < ref::kCount; ++i) {
      if (!c.near[i]) {
        ASSERT_EQ(x[i], c.expected[i]) << "variate " << i;
      }
    }
    // Mode 0 then mode 1 calls give the same variates.
    Seed s1;
    std::vector<int> x1(ref::kCount, INT_MIN);
    std::vector<double> r1(r.size(), 0.0);
    // Mode 0 with n = 1 only builds r.
    g05mzc(0, c.p, c.np, c.ip1, kind(c.itype), 1, x1.data(), s1.igen, s1.iseed, r1.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(x1[0], INT_MIN);
    g05mzc(1, c.p, c.np, c.ip1, kind(c.itype), 100, x1.data(), s1.igen, s1.iseed, r1.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    // The remaining variates go after the first 100 and continue the same stream.
    g05mzc(1, c.p, c.np, c.ip1, kind(c.itype), ref::kCount - 100, x1.data() + 100, s1.igen, s1.iseed, r1.data(),
           &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(x1, x);
    EXPECT_TRUE(same_state(s, s1));
    // Mode 0 must build the same vector that mode 2 built.
    EXPECT_EQ(r1, r);
    // Layout.
    EXPECT_EQ(r[0], c.np + 0.5);
    EXPECT_EQ(std::round(r[1]), c.ip1);
    const int nt = static_cast<int>(r[2]);
    EXPECT_EQ(r[5 + nt - 1], 1.0);
    EXPECT_TRUE(qel_ref_vector_sound(r.data(), length(c.np)));
  }
}

// Each case gives the table size and the only values that may occur. Across 500 draws, no other
// value may appear and each listed value must appear.
TEST(SeededGivenDistribution, TableRules) {
  struct Case {
    const char *name;
    int itype, ip1;
    std::vector<double> p;
    int nt;                   // table entries
    std::vector<int> values;  // the values that may occur
  };
  // Values run from ip1 to ip1 + nt - 1, so the last two cases reach INT_MIN + 1 and INT_MAX
  // without passing them.
  const Case cases[] = {
      {"single value", 1, 7, {1.0}, 1, {7}},
      {"trailing tiny probabilities left out", 1, 0, {0.5, 0.5, 1e-17, 0.0}, 2, {0, 1}},
      {"cumulative below 1: whole array", 2, -2, {0.2, 0.4, 0.5}, 3, {-2, -1, 0}},
      {"cumulative all at 1: first value only", 2, 5, {1.0, 1.0, 1.2}, 1, {5}},
      {"cumulative ends at the first 1", 2, 0, {0.3, 1.0, 1.0, 1.0}, 2, {0, 1}},
      {"lowest first value", 1, INT_MIN + 1, {0.25, 0.75}, 2, {INT_MIN + 1, INT_MIN + 2}},
      {"highest last value", 2, INT_MAX - 1, {0.25, 0.75}, 2, {INT_MAX - 1, INT_MAX}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int np = static_cast<int>(c.p.size());
    std::vector<double> r(static_cast<size_t>(length(np)), 0.0);
    std::vector<int> x(500);
    Seed s;
    QelErrorRecord rec{};
    g05mzc(2, c.p.data(), np, c.ip1, kind(c.itype), 500, x.data(), s.igen, s.iseed, r.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(static_cast<int>(r[2]), c.nt);
    std::vector<int> seen(c.values.size(), 0);
    for (int v : x) {
      size_t k = 0;
      while (k < c.values.size() && c.values[k] != v) ++k;
      // A value outside the listed ones fails here.
      ASSERT_LT(k, c.values.size()) << v;
      ++seen[k];
    }
    // With 500 draws, even the least likely listed value is expected to appear.
    for (int count : seen) EXPECT_GT(count, 0);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The base arguments are valid in mode 2 with np = 3; each case breaks one rule.
TEST(SeededGivenDistribution, Failures) {
  const std::vector<double> good = {0.25, 0.25, 0.5};
  struct Args {
    int mode = 2;
    std::vector<double> p;
    int ip1 = 0;
    Qel_ComputeKind kind = Qel_Compute_1;
    int n = 5;
  };
  using P = std::vector<double>;
  testing::check_failures(
      Args{.p = good},
      [](Args &a) {
        testing::WatchedGenerator s{Seed{}};
        int x[5] = {-7, -7, -7, -7, -7};
        testing::FilledArray<double, 64> r(-3.0);
        // The failures below include mode 1, where the stored np of 4 differs from the given 3,
        // which gives the previous-call report quoted below.
        r[0] = 4.5;  // set up for np = 4, ip1 = 0, probabilities
        r[1] = 0.1;
        QelErrorRecord rec{};
        g05mzc(a.mode, a.p.data(), static_cast<int>(a.p.size()), a.ip1, a.kind, a.n, x, s.igen, s.iseed, r.data(),
               &rec);
        EXPECT_TRUE(s.unmoved());
        EXPECT_EQ(x[0], -7);
        // A refused call must not have written a table size.
        EXPECT_EQ(r[2], -3.0);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&Args::kind, 1064), {QE_BAD_PARAM, testing::illegal_parameter("comp_type"), 0}},
          {set(&Args::kind, Qel_Compute_3), {QE_INTERNAL_ERROR, nullptr, 4}},
          {set(&Args::mode, 3), {QE_INT, "QE_INT:\n    On entry, mode = 3.\nConstraint: 0 <= mode <= 2. ", 5}},
          {set(&Args::p, P{0.5, -0.25, 0.75, -1.0}),
           {QE_REAL_ARRAY_ELEM_CONS,
            "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, at least one element of the vector p is negative.\nThe first "
            "found is at position i = 2, p[i-1] = -0.2500000E+00.",
            6}},
          {set(&Args::mode, 0).set(&Args::p, P{0.5, 0.25}),
           {2038,
            "QE_REAL_ARRAY_SUM:\n    On entry, the sum of the elements of p is not one.\nThe difference from unity in "
            "the summation is: -0.2500000E+00.",
            7}},
          {set(&Args::p, P{0.5, 0.25, 1.0}).set(&Args::kind, Qel_Compute_2),
           {QE_NOT_INCREASING,
            "QE_NOT_INCREASING:\n    On entry, comp_type = 2 and the values in p are not all\nin non-descending order.",
            8}},
          {set(&Args::p, P{0.5, kNaN, 1.0}).set(&Args::kind, Qel_Compute_2), {QE_NOT_INCREASING, nullptr, 8}},
          {set(&Args::p, P{0.0, 0.0}).set(&Args::kind, Qel_Compute_2),
           {QE_REAL_ARRAY_ELEM_CONS,
            "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, comp_type = 2 and the values in p are all zero.", 11}},
          {set(&Args::ip1, INT_MAX - 1),
           {2037, "QE_DIM_INFEASIBLE:\n    ip1 and np are such that the variates would exceed\ninteger range.", 12}},
          {set(&Args::ip1, INT_MIN), {2037, nullptr, 12}},
          {set(&Args::mode, 1),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    np or ip1 is not the same as when r was set up in a previous call.\nPrevious value of "
            "np "
            "= 4, np = 3.\nPrevious value of ip1 = 0, ip1 = 0.",
            9}},
      });
  // np < 1 is refused by the routine.
  Seed s;
  int x[2];
  double r[16];
  QelErrorRecord rec{};
  // np = 0 cannot be given through Args, since p is always passed with its own size.
  g05mzc(2, good.data(), 0, 0, Qel_Compute_1, 2, x, s.igen, s.iseed, r, &rec);
  EXPECT_STREQ(rec.message, "QE_INT:\n  On entry, np = 0.\n  Constraint: np > 0.");
  g05mzc(2, nullptr, 3, 0, Qel_Compute_1, 2, x, s.igen, s.iseed, r, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter p had an illegal value.");
}

// A vector built with Qel_Compute_1 and ip1 = -6 is checked against other arguments and against
// damaged copies, and finally used as built.
TEST(SeededGivenDistribution, ModeOneChecksTheStoredValues) {
  const double p[] = {0.2, 0.3, 0.5};
  std::vector<double> r(static_cast<size_t>(length(3)));
  Seed s;
  int x[5];
  QelErrorRecord rec{};
  g05mzc(0, p, 3, -6, Qel_Compute_1, 5, x, s.igen, s.iseed, r.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  // The other table kind.
  g05mzc(1, p, 3, -6, Qel_Compute_2, 5, x, s.igen, s.iseed, r.data(), &rec);
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  EXPECT_STREQ(rec.message,
               "QE_PREV_CALL:\n    comp_type is not the same as when r was set up in a previous call.\nPrevious value "
               "of comp_type = 1, comp_type = 2.");
  // Another first value.
  g05mzc(1, p, 3, -5, Qel_Compute_1, 5, x, s.igen, s.iseed, r.data(), &rec);
  // ip1 = -5 differs from the stored -6, so the call is refused.
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  // Stored values far outside the int range are compared, not converted.
  std::vector<double> bad = r;
  // A stored np of 1e300 is far beyond int, and NaN below compares unequal to everything; both
  // must be refused rather than converted.
  bad[0] = 1e300;
  g05mzc(1, p, 3, -6, Qel_Compute_1, 5, x, s.igen, s.iseed, bad.data(), &rec);
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  bad = r;
  bad[1] = kNaN;
  g05mzc(1, p, 3, -6, Qel_Compute_1, 5, x, s.igen, s.iseed, bad.data(), &rec);
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  // A corrupt guide is refused.
  bad = r;
  // Index 5 + nt is the first guide entry after the table.
  bad[static_cast<size_t>(5 + static_cast<int>(r[2]))] = -40.0;
  const Seed before = s;
  g05mzc(1, p, 3, -6, Qel_Compute_1, 5, x, s.igen, s.iseed, bad.data(), &rec);
  EXPECT_EQ(rec.code, QE_REF_VEC);
  EXPECT_TRUE(same_state(s, before));
  // The same values draw.
  g05mzc(1, p, 3, -6, Qel_Compute_1, 5, x, s.igen, s.iseed, r.data(), &rec);
  EXPECT_EQ(rec.code, 0);
  // With ip1 = -6 and np = 3, the variates lie in -6..-4.
  for (int v : x) {
    EXPECT_GE(v, -6);
    EXPECT_LE(v, -4);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
