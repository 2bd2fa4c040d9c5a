// Seeded generators kept by the caller: the basic stream, the Wichmann-Hill
// table rule and its example rows, seed repairs, the vector forms and the
// clock seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "foundation/services.h"
#include "random/internal.h"
#include "random/tests/random_reference.h"
#include "random/wichmann_hill_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// The product d*d is formed in long long so the test cannot overflow when n is near INT_MAX.
bool is_prime(int n) {
  if (n < 2) return false;
  for (int d = 2; static_cast<long long>(d) * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

// Square and multiply: for moduli below 2^24, every product stays below 2^48 and fits in long
// long.
long long power_mod(long long a, long long e, long long m) {
  long long r = 1;
  a %= m;
  while (e > 0) {
    if (e & 1) r = r * a % m;
    a = a * a % m;
    e >>= 1;
  }
  return r;
}

// a is a primitive root modulo prime p when a^((p-1)/q) differs from 1 for every prime q dividing
// p - 1. Each prime factor found is divided out of n.
bool is_primitive_root(int a, int p) {
  long long n = p - 1;
  for (long long q = 2; q * q <= n; ++q) {
    if (n % q == 0) {
      if (power_mod(a, (p - 1) / q, p) == 1) return false;
      while (n % q == 0) n /= q;
    }
  }
  // Whatever remains above 1 is the one prime factor greater than the square root.
  if (n > 1 && power_mod(a, (p - 1) / n, p) == 1) return false;
  return true;
}

// In each row, the first four entries are multipliers and the last four are their moduli.
TEST(WichmannHillTable, EveryRowFollowsTheRule) {
  std::vector<int> moduli;
  for (const auto &row : kWichmannHillTable) {
    for (int k = 0; k < 4; ++k) {
      const int a = row[k], m = row[4 + k];
      EXPECT_GE(a, 112);
      EXPECT_LE(a, 127);
      EXPECT_GE(m, 16718909);
      EXPECT_LE(m, 16776971);
      EXPECT_TRUE(is_prime(m)) << m;
      EXPECT_TRUE(is_primitive_root(a, m)) << a << " mod " << m;
      // Within a row, the moduli decrease strictly.
      if (k > 0) {
        EXPECT_LT(m, row[4 + k - 1]);
      }
      moduli.push_back(m);
    }
  }
  std::sort(moduli.begin(), moduli.end());
  // After sorting, adjacent_find finds nothing only if no modulus appears twice in the table.
  EXPECT_EQ(std::adjacent_find(moduli.begin(), moduli.end()), moduli.end());
  // The published rows.
  const std::array<int, 8> row1 = {125, 117, 127, 126, 16770647, 16770643, 16770623, 16770617};
  const std::array<int, 8> row273 = {126, 127, 125, 124, 16766363, 16766359, 16766327, 16766231};
  EXPECT_EQ(kWichmannHillTable[0], row1);
  EXPECT_EQ(kWichmannHillTable[272], row273);
}

TEST(SeededGenerators, BasicStreamEqualsTheThreadStream) {
  // Seeds 1 and -1 give the same basic stream.
  for (int seed : {1, -1}) {
    int igen = 0, iseed[4] = {seed, 0, 0, 0};
    g05kbc(&igen, iseed);
    EXPECT_EQ(igen, 0);
    EXPECT_EQ(g05kac(igen, iseed), 0.38537207475475027);
    EXPECT_EQ(g05kac(igen, iseed), 0.6771517073363665);
  }
  for (const auto &s : random_reference::kSeededStreams) {
    // igen -3 is mapped to 0, and the 99s in the other words leave the stream equal to the
    // reference values for s.seed.
    int igen = -3, iseed[4] = {s.seed, 99, 99, 99};
    g05kbc(&igen, iseed);
    EXPECT_EQ(igen, 0);
    std::vector<double> x(131);
    const int n = 131;
    qel_seeded_uniform_vector(&n, x.data(), &igen, iseed);
    for (int k = 0; k < 131; ++k) ASSERT_EQ(x[k], s.values[k]) << s.seed << " " << k;
  }
}

TEST(SeededGenerators, WichmannHillExampleRow) {
  int igen = 1, iseed[4] = {1, 1, 1, 1};
  g05kbc(&igen, iseed);
  EXPECT_EQ(igen, 1);
  EXPECT_EQ(iseed[0], 1);
  // While below the modulus, each state is the multiplier raised to the step number: 125, 125^2 =
  // 15625, 125^3 = 1953125.
  const int expected[3][4] = {{125, 117, 127, 126}, {15625, 13689, 16129, 15876}, {1953125, 1601613, 2048383, 2000376}};
  const double values[3] = {0.0000295159, 0.0036563321, 0.4533816669};
  for (int k = 0; k < 3; ++k) {
    const double u = g05kac(igen, iseed);
    EXPECT_EQ(igen, 1);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(iseed[c], expected[k][c]);
    EXPECT_NEAR(u, values[k], 1e-10);
  }
}

TEST(SeededGenerators, VectorFormMatchesScalarForm) {
  for (int g : {1, 17, 273}) {
    int igen = g, a[4] = {12345, 678, 9, 16909320}, b[4];
    g05kbc(&igen, a);
    std::copy(a, a + 4, b);
    const int n = 200;
    std::vector<double> x(n);
    qel_seeded_uniform_vector(&n, x.data(), &igen, a);
    for (int k = 0; k < n; ++k) {
      const double u = qel_seeded_uniform(&igen, b);
      // The sums (below 4) are added in another order: a few ulps of 4.
      EXPECT_NEAR(x[k], u, 4 * 0x1p-51) << g << " " << k;
      EXPECT_GT(x[k], 0.0);
      EXPECT_LT(x[k], 1.0);
    }
    // Both forms must end in the same state.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a[c], b[c]);
  }
  int igen = 5, iseed[4] = {1, 2, 3, 4};
  const int zero = 0;
  double x = 7;
  // n = 0 writes nothing to x and leaves the seeds as given.
  qel_seeded_uniform_vector(&zero, &x, &igen, iseed);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(iseed[3], 4);
}

TEST(SeededGenerators, SeedRepairs) {
  struct Repair {
    int seed, repaired;
  };
  // All four words are given the same seed and must all be repaired to the same value.
  const Repair repairs[] = {{0, 2}, {-5, 7}, {16909321, 3}, {16909320, 16909320}, {INT_MIN, 10}, {1, 1}};
  for (const Repair &r : repairs) {
    int igen = 3, iseed[4] = {r.seed, r.seed, r.seed, r.seed};
    g05kbc(&igen, iseed);
    for (int v : iseed) EXPECT_EQ(v, r.repaired) << r.seed;
  }
  struct Map {
    int igen, mapped;
  };
  // Numbers above 273 wrap as (igen - 1) % 273 + 1: 274 gives 1, 546 gives 273, and negative
  // numbers give 0.
  const Map maps[] = {{274, 1}, {546, 273}, {273, 273}, {-7, 0}, {INT_MAX, (INT_MAX - 1) % 273 + 1}};
  for (const Map &m : maps) {
    int igen = m.igen, iseed[4] = {1, 1, 1, 1};
    g05kbc(&igen, iseed);
    EXPECT_EQ(igen, m.mapped) << m.igen;
  }
}

TEST(SeededGenerators, StatesNoInitialisationGivesStayInBounds) {
  // Generator numbers outside 0..273 are mapped as the initialisations map
  // them; seeds beyond the valid range do not overflow.
  int a[4] = {100, 200, 300, 400}, b[4] = {100, 200, 300, 400};
  // 279 wraps to (279 - 1) % 273 + 1 = 6.
  int big = 274 + 5, small = 6;
  EXPECT_EQ(g05kac(big, a), g05kac(small, b));
  int c[4] = {100, 200, 300, 400}, d[4] = {100, 200, 300, 400};
  EXPECT_EQ(g05kac(-5, c), g05kac(0, d));
  // Seeds far outside the valid range must still give a finite value.
  int huge[4] = {INT_MAX, INT_MIN, -1, 2000000000};
  const double u = g05kac(1, huge);
  EXPECT_TRUE(std::isfinite(u));
  int limbs[4] = {-1, 40000, INT_MAX, INT_MIN};
  EXPECT_TRUE(std::isfinite(g05kac(0, limbs)));
}

TEST(SeededGenerators, ClockSeedsInRangeAndInitialisations) {
  for (int k = 0; k <= 1095; ++k) {
    const int v = qel_clock_seed(&k);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 16909320);
  }
  int igen = 300, iseed[4];
  g05kcc(&igen, iseed);
  // 300 wraps to (300 - 1) % 273 + 1 = 27.
  EXPECT_EQ(igen, 27);
  for (int v : iseed) {
    EXPECT_GE(v, 1);
    EXPECT_LT(v, 16776971);  // one step past the seeds: below the modulus
  }
  igen = 0;
  g05kcc(&igen, iseed);
  EXPECT_EQ(igen, 0);
  for (int v : iseed) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
  }
  // A value from the basic stream seeded by the clock is 2 mod 4.
  EXPECT_EQ(iseed[0] % 4, 2);  // every value of a basic stream is 2 mod 4
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
