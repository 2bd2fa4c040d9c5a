// The reference vectors of the binomial, negative binomial, Poisson and
// hypergeometric generators carry their probabilities in extended
// precision, as their method asks, and put the x87 unit's 64-bit precision
// in force themselves: a host at 53-bit precision (a Microsoft runtime's
// 32-bit threads) gets the same vectors and the same direct draws as one at
// 64 bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/fpu_mode.h"
#include "random/qel_random.h"
#include "random/tests/seeded_fixture.h"

namespace {
namespace QEL_UNITY_ID {

using qel::platform::X87Precision;
using Seed = qel::testing::SeededAt<0, 1762543>;

// Mode 2 (set up the vector, then draw) and mode 3 (direct draws): the
// vector and both sets of variates, as bits.
using Call = std::function<void(int mode, int n, int x[], Seed &s, double r[], QelErrorRecord *fail)>;

std::vector<std::uint64_t> outputs(const Call &call, X87Precision precision) {
  qel::platform::set_x87_precision(precision);
  constexpr int kN = 400;
  std::vector<double> r(4000, 0.0);
  std::vector<int> x(kN), direct(kN);
  Seed s;
  QelErrorRecord fail{};
  call(2, kN, x.data(), s, r.data(), &fail);
  EXPECT_EQ(fail.code, 0);
  call(3, kN, direct.data(), s, r.data(), &fail);
  EXPECT_EQ(fail.code, 0);
  std::vector<std::uint64_t> bits;
  for (double v : r) bits.push_back(std::bit_cast<std::uint64_t>(v));
  for (int v : x) bits.push_back(static_cast<std::uint64_t>(v));
  for (int v : direct) bits.push_back(static_cast<std::uint64_t>(v));
  return bits;
}

TEST(ReferenceVectorPrecision, SameVectorsAndDrawsUnderTheHostsDoublePrecision) {
  const X87Precision saved = qel::platform::x87_precision();
  if (saved == X87Precision::kOther) GTEST_SKIP() << "no x87 unit";
  const struct {
    const char *name;
    Call call;
  } cases[] = {
      {"binomial", [](int mode, int n, int x[], Seed &s, double r[], QelErrorRecord *f) {
         g05mjc(mode, 1237, 0.37, n, x, s.igen, s.iseed, r, f);
       }},
      {"negative binomial", [](int mode, int n, int x[], Seed &s, double r[], QelErrorRecord *f) {
         g05mcc(mode, 61, 0.83, n, x, s.igen, s.iseed, r, f);
       }},
      {"Poisson", [](int mode, int n, int x[], Seed &s, double r[], QelErrorRecord *f) {
         g05mkc(mode, 733.7, n, x, s.igen, s.iseed, r, f);
       }},
      {"hypergeometric", [](int mode, int n, int x[], Seed &s, double r[], QelErrorRecord *f) {
         g05mlc(mode, 431, 2000, 977, n, x, s.igen, s.iseed, r, f);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint64_t> extended = outputs(c.call, X87Precision::kExtended);
    const std::vector<std::uint64_t> host = outputs(c.call, X87Precision::kDouble);
    EXPECT_EQ(qel::platform::x87_precision(), X87Precision::kDouble);
    EXPECT_EQ(extended, host);
  }
  qel::platform::set_x87_precision(saved);
}

}  // namespace QEL_UNITY_ID
}  // namespace
