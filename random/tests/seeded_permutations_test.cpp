// Permutations and samples on the seeded generators: exact values and final
// states against an independent model, uniformity, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/seeded_arrays_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = arrays_reference;

using Seed = testing::SeededGenerator;

// The basic generator from {kBasicSeed, 0, 0, 0}, a Wichmann-Hill generator
// from kWichmannHillSeed and the three seeds after it.
Seed start(int igen) { return Seed::either(igen, ref::kBasicSeed, ref::kWichmannHillSeed); }

// index starts as 0 to n - 1. The permuted result must equal kPermuted from offset c.first, and
// the final state must match.
TEST(SeededPermutation, MatchesModelOnBothGenerators) {
  for (const auto &c : ref::kPermutationCases) {
    SCOPED_TRACE("igen " + std::to_string(c.igen) + ", n " + std::to_string(c.n));
    Seed s = start(c.igen);
    std::vector<int> index(static_cast<std::size_t>(c.n));
    std::iota(index.begin(), index.end(), 0);
    QelErrorRecord rec{};
    g05nac(index.data(), c.n, s.igen, s.iseed, &rec);
    ASSERT_EQ(rec.code, 0);
    // ASSERT stops at the first differing position, which the streamed i identifies.
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(index[static_cast<std::size_t>(i)], ref::kPermuted[c.first + i]) << i;
    expect_state(s, c.final);
  }
}

TEST(SeededSample, MatchesModelOnBothGenerators) {
  for (const auto &c : ref::kSampleCases) {
    SCOPED_TRACE("igen " + std::to_string(c.igen) + ", n " + std::to_string(c.n) + ", m " + std::to_string(c.m));
    Seed s = start(c.igen);
    std::vector<int> pop(static_cast<std::size_t>(c.n));
    // An ascending population starting at 100 lets the sample's order be checked, since the sample
    // keeps population order.
    std::iota(pop.begin(), pop.end(), 100);
    // One extra slot beyond m keeps -7, to show nothing is written past the sample.
    std::vector<int> out(static_cast<std::size_t>(c.m) + 1, -7);
    QelErrorRecord rec{};
    g05nbc(pop.data(), c.n, out.data(), c.m, s.igen, s.iseed, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < c.m; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], ref::kSampled[c.first + i]) << i;
    EXPECT_EQ(out.back(), -7);  // nothing beyond m
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end() - 1));  // population order
    expect_state(s, c.final);
  }
}

// Every permutation of 4 items, and every sample of 2 of 5, about equally
// often (chi-square at significance 0.001).
TEST(SeededPermutation, UniformOverAllOutcomes) {
  // There are 48000 draws. Each of the 24 permutations expects 2000 and each of the 10 samples
  // expects 4800. The limits are for 23 and 9 degrees of freedom.
  for (int igen : {0, 1}) {
    SCOPED_TRACE(igen);
    Seed s = start(igen);
    constexpr int kDraws = 48000;
    std::map<std::array<int, 4>, int> perms;
    std::map<std::array<int, 2>, int> samples;
    for (int t = 0; t < kDraws; ++t) {
      std::array<int, 4> a = {0, 1, 2, 3};
      // A null error record is passed on the success path.
      g05nac(a.data(), 4, s.igen, s.iseed, nullptr);
      ++perms[a];
      const int pop[5] = {0, 1, 2, 3, 4};
      std::array<int, 2> b{};
      g05nbc(pop, 5, b.data(), 2, s.igen, s.iseed, nullptr);
      ++samples[b];
    }
    ASSERT_EQ(perms.size(), 24u);
    ASSERT_EQ(samples.size(), 10u);
    double chi = 0.0;
    // Pearson chi-square: the sum of (observed - expected)^2 / expected.
    for (const auto &[k, count] : perms) chi += (count - kDraws / 24.0) * (count - kDraws / 24.0) / (kDraws / 24.0);
    EXPECT_LT(chi, ref::kChiSquare23);
    chi = 0.0;
    for (const auto &[k, count] : samples)
      chi += (count - kDraws / 10.0) * (count - kDraws / 10.0) / (kDraws / 10.0);
    EXPECT_LT(chi, ref::kChiSquare9);
  }
}

// The routine name selects g05nac or g05nbc. The flags replace the array, the sample buffer or the
// seed with nullptr.
TEST(SeededPermutation, FailuresLeaveArraysAndStateUntouched) {
  struct Args {
    const char *routine;
    int n, m;
    bool null_array = false, null_other = false, null_seed = false;
  };
  constexpr int kUnset = -1;  // errnum not written
  auto call = [](Args &c) {
    testing::WatchedGenerator s{start(1)};
    int a[6] = {1, 2, 3, 4, 5, 6};
    testing::FilledArray<int, 6> b(9);
    QelErrorRecord rec{};
    // Presetting errnum lets the null-pointer rows confirm that errnum stays unwritten.
    rec.errnum = kUnset;
    if (std::string(c.routine) == "g05nac") {
      g05nac(c.null_array ? nullptr : a, c.n, s.igen, c.null_seed ? nullptr : s.iseed, &rec);
    } else {
      g05nbc(c.null_array ? nullptr : a, c.n, c.null_other ? nullptr : b.data(), c.m, s.igen,
             c.null_seed ? nullptr : s.iseed, &rec);
    }
    // Failures must leave a in its initial order 1 to 6.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], k + 1);
    EXPECT_TRUE(b.kept());
    EXPECT_TRUE(s.unmoved());
    return rec;
  };
  // n = 3 with m unused is valid for g05nac.
  testing::check_failures(
      Args{"g05nac", 3, 0}, call,
      {
          {set(&Args::n, 0), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&Args::n, -4), {QE_INT, "QE_INT:\nOn entry, n = -4.\nConstraint: n >= 1.", 1}},
          {set(&Args::null_array, true), {QE_BAD_PARAM, testing::illegal_parameter("index"), kUnset}},
          {set(&Args::null_seed, true), {QE_BAD_PARAM, testing::illegal_parameter("iseed"), kUnset}},
      });
  // n = 5 and m = 2 are valid for g05nbc.
  testing::check_failures(
      Args{"g05nbc", 5, 2}, call,
      {
          {set(&Args::n, 0).set(&Args::m, 1), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&Args::m, 0), {QE_INT_2, "QE_INT_2:\n    On entry, m < 1 or m > n:\n    m = 0, n = 5.", 2}},
          {set(&Args::m, 6), {QE_INT_2, "QE_INT_2:\n    On entry, m < 1 or m > n:\n    m = 6, n = 5.", 2}},
          {set(&Args::null_array, true), {QE_BAD_PARAM, testing::illegal_parameter("ipop"), kUnset}},
          {set(&Args::null_other, true), {QE_BAD_PARAM, testing::illegal_parameter("isampl"), kUnset}},
          {set(&Args::null_seed, true), {QE_BAD_PARAM, testing::illegal_parameter("iseed"), kUnset}},
      });
}

// A single item is permuted without a draw; a full sample copies the
// population and still draws one uniform per item.
TEST(SeededPermutation, TrivialCasesAndDrawCounts) {
  Seed s = start(0);
  const Seed before = s;
  int one = 42;
  g05nac(&one, 1, s.igen, s.iseed, nullptr);
  EXPECT_EQ(one, 42);
  // Equal seeds show that no uniform was drawn for n = 1.
  EXPECT_EQ(std::memcmp(before.iseed, s.iseed, sizeof s.iseed), 0);

  std::vector<int> pop(300);
  std::iota(pop.begin(), pop.end(), 1);
  std::vector<int> out(300);
  Seed t = start(0);
  // m == n, so the sample is the whole population in order.
  g05nbc(pop.data(), 300, out.data(), 300, t.igen, t.iseed, nullptr);
  EXPECT_EQ(out, pop);
  Seed u = start(0);
  std::vector<double> skip(300);
  const int count = 300;
  // Drawing 300 uniforms directly must leave the same seed as the full sample, which shows one
  // uniform per item.
  qel_seeded_uniform_vector(&count, skip.data(), &u.igen, u.iseed);
  EXPECT_EQ(std::memcmp(t.iseed, u.iseed, sizeof u.iseed), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
