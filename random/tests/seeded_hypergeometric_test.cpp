// Hypergeometric variates on the seeded generators (the inversion and
// goodness-of-fit checks run with the binomial family's): the vector modes
// and layout, the length the routine assumes, degenerate samples and the
// failure messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

using Seed = testing::SeededAt<0, 4711>;

// One (ns, np, m) triple for g05mlc. The failure table requires 0 <= ns <= np and 0 <= m <= np,
// and the variates lie between max(ns + m - np, 0) and min(ns, m).
struct Sample {
  int ns, np, m;
};

// Mode 0 only fills r, without drawing or moving the generator. Mode 1 draws from a filled r, and
// mode 2 does both. Splitting 300 mode-1 draws into 120 and 180 must give the same variates and
// final state as one mode-2 call.
TEST(SeededHypergeometric, SetUpThenDrawEqualsOneCall) {
  // The cases include an empty population {0, 0, 0}, ns equal to np {5, 5, 3}, and m above ns {90,
  // 100, 95}, as well as large populations.
  const Sample cases[] = {{10, 50, 8},  {45, 60, 20}, {4000, 10000, 3000}, {7000, 10000, 2000},
                          {90, 100, 95}, {30, 60, 30}, {0, 0, 0},           {5, 5, 3},
                          {1, 1, 1}};
  for (const Sample &c : cases) {
    SCOPED_TRACE(std::to_string(c.ns) + " " + std::to_string(c.np) + " " + std::to_string(c.m));
    // nr is the length of r that the routine assumes for these sizes; both vectors are sized to
    // exactly this length.
    const int nr = qel_hypergeom_length(c.ns, c.np, c.m);
    std::vector<double> r0(static_cast<size_t>(nr), 0.0), r2(static_cast<size_t>(nr), 0.0);
    // The sentinel -5 shows whether the mode-0 call writes any variate.
    std::vector<int> x1(300, -5), x2(300, -5);
    Seed s1, s2;
    // A copy of the state taken before the set-up call, to show that mode 0 consumes no uniforms.
    const Seed before = s1;
    QelErrorRecord rec{};
    g05mlc(0, c.ns, c.np, c.m, 300, x1.data(), s1.igen, s1.iseed, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_TRUE(same_state(s1, before));
    EXPECT_EQ(x1[0], -5);
    g05mlc(1, c.ns, c.np, c.m, 120, x1.data(), s1.igen, s1.iseed, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // The second batch continues in x1 after the first 120 and continues the generator from where
    // the first batch left it.
    g05mlc(1, c.ns, c.np, c.m, 180, x1.data() + 120, s1.igen, s1.iseed, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    g05mlc(2, c.ns, c.np, c.m, 300, x2.data(), s2.igen, s2.iseed, r2.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(x1, x2);
    EXPECT_TRUE(same_state(s1, s2));
    // Layout: the ratios, the normalised last entry, the guide.
    EXPECT_EQ(r2[0], c.np == 0 ? 0.0 : static_cast<double>(c.ns) / c.np);
    // The first two entries are ns/np and m/np, set to 0 for an empty population so nothing
    // divides by zero; for {10, 50, 8} they are 0.2 and 0.16.
    EXPECT_EQ(r2[1], c.np == 0 ? 0.0 : static_cast<double>(c.m) / c.np);
    // r2[2] holds the table length nt. The table occupies r2[5] to r2[5 + nt - 1] and ends at
    // exactly 1.0, and at least one entry of nr remains after it.
    const int nt = static_cast<int>(r2[2]);
    EXPECT_EQ(r2[5 + nt - 1], 1.0);
    EXPECT_GE(nr - nt - 5, 1);
    EXPECT_TRUE(qel_ref_vector_sound(r2.data(), nr));
    // Every variate within the support.
    const int lo0 = std::max(c.ns + c.m - c.np, 0), hi0 = std::min(c.ns, c.m);
    // For {90, 100, 95} the support is 85 to 90; for {45, 60, 20} it is 5 to 20.
    for (int v : x2) {
      EXPECT_GE(v, lo0);
      EXPECT_LE(v, hi0);
    }
    // Mode 3 draws the same support and leaves r alone.
    const std::vector<double> kept = r2;
    // kept is a copy of r2 taken just before this call, so any write by mode 3 shows up as a
    // difference.
    g05mlc(3, c.ns, c.np, c.m, 300, x2.data(), s2.igen, s2.iseed, r2.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(r2, kept);
    for (int v : x2) {
      EXPECT_GE(v, lo0);
      EXPECT_LE(v, hi0);
    }
  }
}

// np runs up to 2000000000 so that the length formula and the worker are exercised near the int
// limit.
TEST(SeededHypergeometric, AssumedLengthHoldsEveryTable) {
  // Across small and large populations and all the starts, the length the
  // routine assumes is accepted by the worker (no internal error).
  for (int np : {0, 1, 2, 7, 60, 1000, 100000, 2000000000}) {
    for (double fs : {0.0, 0.1, 0.5, 0.9, 1.0}) {
      for (double fm : {0.0, 0.05, 0.5, 0.95, 1.0}) {
        // Truncation means small populations often collapse to 0. For np = 7, fs = 0.1 gives ns =
        // 0 and fm = 0.05 gives m = 0.
        const int ns = static_cast<int>(fs * np), m = static_cast<int>(fm * np);
        SCOPED_TRACE(std::to_string(ns) + " " + std::to_string(np) + " " + std::to_string(m));
        const int nr = qel_hypergeom_length(ns, np, m);
        // Guards the allocation below; even np = 2000000000 must need fewer than ten million
        // doubles.
        ASSERT_LT(nr, 10000000);
        std::vector<double> r(static_cast<size_t>(nr), 0.0);
        Seed s;
        int x[4];
        QelErrorRecord rec{};
        g05mlc(2, ns, np, m, 4, x, s.igen, s.iseed, r.data(), &rec);
        ASSERT_EQ(rec.code, 0) << rec.message;
        for (int v : x) {
          // The sum ns + m is formed in long long because for np = 2000000000, with fs = 0.9 and
          // fm = 0.95, it reaches 3.7e9, past the int range.
          EXPECT_GE(v, std::max(0, static_cast<int>(static_cast<long long>(ns) + m - np)));
          EXPECT_LE(v, std::min(ns, m));
        }
      }
    }
  }
}

TEST(SeededHypergeometric, DegenerateSamples) {
  // Each triple admits a single value. ns = 0 or m = 0 gives 0, ns == np gives m (12), and m == np
  // gives ns (15); for {40, 40, 12} the support is max(12, 0) to min(40, 12).
  const struct {
    int ns, np, m, value;
  } cases[] = {{0, 0, 0, 0}, {0, 40, 12, 0}, {15, 40, 0, 0}, {40, 40, 12, 12}, {15, 40, 40, 15}};
  for (const auto &c : cases) {
    for (int mode : {2, 3}) {
      SCOPED_TRACE(std::to_string(c.ns) + " " + std::to_string(c.np) + " " + std::to_string(c.m));
      Seed s;
      std::vector<int> x(100, -1);
      // r is zero-filled and sized by the assumed length, so mode 2 must set it up itself, and
      // mode 3 must not need it.
      std::vector<double> r(static_cast<size_t>(qel_hypergeom_length(c.ns, c.np, c.m)));
      QelErrorRecord rec{};
      g05mlc(mode, c.ns, c.np, c.m, 100, x.data(), s.igen, s.iseed, r.data(), &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int v : x) ASSERT_EQ(v, c.value);
    }
  }
}

// Each table row changes the valid defaults and expects a code, a message and an errnum. The call
// lambda checks that a failure leaves the generator, x[0] and r[2] as they were.
TEST(SeededHypergeometric, Failures) {
  const char *const kChanged =
      "QE_PREV_CALL:\n    ns or np or m is not the same as when r was set up in a previous call\n    or the data in r "
      "has been corrupted.";
  struct Args {
    // With the defaults, only mode 3 is valid; mode 1 fails against the r built in the lambda.
    int mode = 3, ns = 5, np = 10, m = 4, n = 5;
  };
  testing::check_failures(
      Args{},
      [](Args &a) {
        testing::WatchedGenerator s{Seed{}};
        int x[5] = {-7, -7, -7, -7, -7};
        // r[0] = 0.3 does not match ns/np = 0.5 for the defaults, so mode 1 sees a set-up for
        // other sizes.
        testing::FilledArray<double, 64> r(-3.0);
        r[0] = 0.3;
        r[1] = 0.4;
        QelErrorRecord rec{};
        g05mlc(a.mode, a.ns, a.np, a.m, a.n, x, s.igen, s.iseed, r.data(), &rec);
        EXPECT_TRUE(s.unmoved());
        EXPECT_EQ(x[0], -7);
        EXPECT_EQ(r[2], -3.0);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&Args::ns, 0).set(&Args::np, -1).set(&Args::m, 0),
           {QE_INT, "QE_INT:\n    On entry, np = -1.\nConstraint: np >= 0. ", 3}},
          {set(&Args::m, 11), {QE_INT_2, "QE_INT_2:\n    On entry, m > np or m < 0:\n    m = 11, np = 10.", 4}},
          {set(&Args::m, -1), {QE_INT_2, "QE_INT_2:\n    On entry, m > np or m < 0:\n    m = -1, np = 10.", 4}},
          {set(&Args::ns, 12), {QE_INT_2, "QE_INT_2:\n    On entry, ns > np or ns < 0:\n    ns = 12, np = 10.", 5}},
          {set(&Args::mode, 6), {QE_INT, "QE_INT:\n  On entry, mode = 6.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&Args::mode, 1), {QE_PREV_CALL, kChanged, 7}},
      });
  // Mode 1 after a set-up for other sizes, for an empty population, or
  // with a NaN in the vector is refused; the same sizes are accepted.
  const int nr = qel_hypergeom_length(20, 60, 25);
  // Sized for (20, 60, 25), filled by the mode-0 call and reused by every mode-1 call below.
  std::vector<double> r(static_cast<size_t>(nr));
  Seed s;
  int x[5];
  QelErrorRecord rec{};
  g05mlc(0, 20, 60, 25, 5, x, s.igen, s.iseed, r.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  // The same sizes as the set-up are accepted.
  g05mlc(1, 20, 60, 25, 5, x, s.igen, s.iseed, r.data(), &rec);
  EXPECT_EQ(rec.code, 0);
  // Each of these triples differs from the set-up in one size, or describes an empty population.
  for (const Sample &o : {Sample{21, 60, 25}, Sample{20, 61, 25}, Sample{20, 60, 24}, Sample{0, 0, 0}}) {
    g05mlc(1, o.ns, o.np, o.m, 5, x, s.igen, s.iseed, r.data(), &rec);
    EXPECT_EQ(rec.code, QE_PREV_CALL);
    EXPECT_STREQ(rec.message, kChanged);
  }
  // A set-up for an empty population cannot serve a later non-empty draw.
  std::vector<double> r0(static_cast<size_t>(qel_hypergeom_length(0, 0, 0)));
  g05mlc(0, 0, 0, 0, 5, x, s.igen, s.iseed, r0.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  g05mlc(1, 20, 60, 20, 5, x, s.igen, s.iseed, r0.data(), &rec);
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  // A NaN ratio is refused even though the sizes match the set-up.
  r[0] = std::numeric_limits<double>::quiet_NaN();
  g05mlc(1, 20, 60, 25, 5, x, s.igen, s.iseed, r.data(), &rec);
  EXPECT_EQ(rec.code, QE_PREV_CALL);
  // A corrupt table size is refused before any draw.
  g05mlc(0, 20, 60, 25, 5, x, s.igen, s.iseed, r.data(), &rec);
  // A fresh set-up has just rewritten r, so only the table length r[2] is wrong here.
  r[2] = 1e12;
  // The state copy proves that the refusal happens before any uniform is drawn.
  const Seed before = s;
  g05mlc(1, 20, 60, 25, 5, x, s.igen, s.iseed, r.data(), &rec);
  EXPECT_EQ(rec.code, QE_REF_VEC);
  EXPECT_TRUE(same_state(s, before));
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
