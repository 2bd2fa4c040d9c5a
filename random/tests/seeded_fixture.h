// A seeded generator as the seeded routines take it (igen and iseed, set up
// by g05kbc), for the tests of the generators and of every routine that
// draws from them.
//
//   using Seed = qel::testing::SeededAt<0, 1762543>;  // igen 0, iseed {1762543, 0, 0, 0}
//   Seed s, t;                                         // two generators in the same state
//   EXPECT_TRUE(same_state(s, t));
//   qel::testing::WatchedGenerator w{Seed{}};          // for a call that must draw nothing
//   g05mbc(..., w.igen, w.iseed, ...);
//   EXPECT_TRUE(w.unmoved());
//
// SeededGenerator::either(igen, basic, wh) starts either generator from a
// table's seeds; expect_corrupt_vector_refused checks that a damaged
// reference vector is refused without a draw.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <vector>

#include "random/qel_random.h"

namespace qel::testing {

struct SeededGenerator {
  int igen = 0;
  int iseed[4] = {0, 0, 0, 0};

  // Not set up: only for a state that is filled in later.
  SeededGenerator() = default;
  // Generator igen from the seeds `seeds`, set up by g05kbc.
  SeededGenerator(int generator, const std::array<int, 4> &seeds) : igen(generator) {
    for (int k = 0; k < 4; ++k) iseed[k] = seeds[static_cast<std::size_t>(k)];
    g05kbc(&igen, iseed);
  }

  // The basic generator (igen 0) from iseed {basic_seed, 0, 0, 0}, or a
  // Wichmann-Hill generator (igen >= 1) from iseed {wh_seed, wh_seed + 1,
  // wh_seed + 2, wh_seed + 3}.
  static SeededGenerator either(int generator, int basic_seed, int wh_seed) {
    if (generator == 0) return SeededGenerator(0, {basic_seed, 0, 0, 0});
    return SeededGenerator(generator, {wh_seed, wh_seed + 1, wh_seed + 2, wh_seed + 3});
  }

  bool operator==(const SeededGenerator &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const SeededGenerator &s) {
  return out << "igen " << s.igen << ", iseed {" << s.iseed[0] << ", " << s.iseed[1] << ", " << s.iseed[2] << ", "
             << s.iseed[3] << "}";
}

// The generator of a test file, set up from its seeds when it is made.
template <int Igen, int S0, int S1 = 0, int S2 = 0, int S3 = 0>
struct SeededAt : SeededGenerator {
  SeededAt() : SeededGenerator(Igen, {S0, S1, S2, S3}) {}
};

// Whether two states are the same: the same generator at the same place of
// its stream.
inline ::testing::AssertionResult same_state(const SeededGenerator &a, const SeededGenerator &b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "states differ: " << a << " and " << b;
}

// A generator for a call that must draw nothing: it keeps the state it
// started from.
struct WatchedGenerator : SeededGenerator {
  explicit WatchedGenerator(const SeededGenerator &s) : SeededGenerator(s), start(s) {}
  // Whether the state is still the one it started from.
  ::testing::AssertionResult unmoved() const { return same_state(*this, start); }
  SeededGenerator start;
};

// A reference vector of `length` set up by `draw(0, r, x, s, &rec)` and then
// changed by `corrupt(r)` is refused by `draw(1, ...)`: the corrupt-vector
// report, and nothing drawn (the generator and x as they were).
template <class Seed, class Draw, class Corrupt>
void expect_corrupt_vector_refused(std::size_t length, Draw draw, Corrupt corrupt) {
  std::vector<double> r(length, 0.0);
  Seed s;
  int x[5] = {-7, -7, -7, -7, -7};
  QelErrorRecord rec{};
  draw(0, r.data(), x, s, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  corrupt(r);
  const SeededGenerator before = s;
  draw(1, r.data(), x, s, &rec);
  EXPECT_EQ(rec.code, QE_REF_VEC);
  EXPECT_STREQ(rec.message,
               "QE_REF_VEC:\n  The reference vector set up by the previous call of this function\n  has become "
               "corrupt.");
  EXPECT_TRUE(same_state(s, before));
  EXPECT_EQ(x[0], -7);
}

// The seeds of a state, word by word.
inline void expect_state(const SeededGenerator &s, const int (&expected)[4]) {
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.iseed[k], expected[k]) << "iseed[" << k << "]";
}

}  // namespace qel::testing
