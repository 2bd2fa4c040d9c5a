// Factor plans of transform lengths and the in-place digit-reversal
// permutation.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/fft/internal.h"

namespace {
namespace QEL_UNITY_ID {

// Collects a plan list into a vector, stopping at the first 0 or after kFftListSize entries. A 0
// therefore ends a list, and a full list needs no terminator.
std::vector<int> list_of(const int *list) {
  std::vector<int> out;
  for (int i = 0; i < qel::kFftListSize && list[i] != 0; ++i) out.push_back(list[i]);
  return out;
}

using qel::FftFactorOutcome;

struct PlanResult {
  FftFactorOutcome outcome;
  std::vector<int> pass, perm, squarefree;
  int square_part;
};

// Runs qel_fft_factorise with the limits 19 and 8. The FirstFailureWins cases show that 19 is the
// largest prime factor accepted. q starts at -1, so a square part that was never written stays
// visible.
PlanResult plan_of(int n) {
  int pass[qel::kFftListSize], perm[qel::kFftListSize], sqf[qel::kFftListSize];
  int q = -1;
  const FftFactorOutcome outcome = qel::qel_fft_factorise(n, 19, 8, pass, perm, &q, sqf);
  PlanResult r{outcome, {}, {}, {}, q};
  // The plan arrays are uninitialised, so they are read only when the outcome is kPlanned. On a
  // failure the lists stay empty.
  if (outcome == FftFactorOutcome::kPlanned) {
    r.pass = list_of(pass);
    r.perm = list_of(perm);
    r.squarefree = list_of(sqf);
  }
  return r;
}

struct PlanCase {
  int n;
  std::vector<int> pass, perm;
  int square_part;
  std::vector<int> squarefree;
};

// Repeats unit count times and then appends tail. For example, times(2, {1, 1, 8}, {1, 4}) gives
// {1, 1, 8, 1, 1, 8, 1, 4}.
std::vector<int> times(int count, std::vector<int> unit, std::vector<int> tail = {}) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Worked case 24 = 2^3*3, unmerged factors {2, 2, 3, 2}. pass merges the first two 2s into {1, 4}
// and keeps 3 and 2. perm holds the square factor 2, the product 6 of the single factors, then 2
// again. The square part is 2, and squarefree is {2, 3}. A lone single factor, as in 8 or 19,
// leaves squarefree empty. A length with no square factor, as in 30, leaves perm empty.
TEST(FftFactorise, PlansOfLengths) {
  const PlanCase cases[] = {
      {2, {2}, {}, 1, {}},
      {4, {1, 4}, {2, 2}, 2, {}},
      {16, {1, 1, 8, 2}, {2, 2, 2, 2}, 4, {}},
      {24, {1, 4, 3, 2}, {2, 6, 2}, 2, {2, 3}},
      {30, {2, 3, 5}, {}, 1, {2, 3, 5}},
      {72, {3, 1, 1, 8, 3}, {3, 2, 2, 2, 3}, 6, {}},
      {96, {1, 1, 8, 3, 1, 4}, {2, 2, 6, 2, 2}, 4, {2, 3}},
      {900, {5, 3, 1, 4, 3, 5}, {5, 3, 2, 2, 3, 5}, 30, {}},
      {1048576, times(6, {1, 1, 8}, {1, 4}), std::vector<int>(20, 2), 1024, {}},
      // A single prime, odd powers, a lone factor besides squares.
      {19, {19}, {}, 1, {}},
      {6859, {19, 19, 19}, {19, 19, 19}, 19, {}},
      {8, {1, 1, 8}, {2, 2, 2}, 2, {}},
      {32, {1, 1, 8, 1, 4}, {2, 2, 2, 2, 2}, 4, {}},
      {2310, {2, 3, 5, 7, 11}, {}, 1, {2, 3, 5, 7, 11}},
      // Runs of 2 split by other factors are merged separately.
      {48, {1, 4, 3, 1, 4}, {2, 2, 3, 2, 2}, 4, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    const PlanResult r = plan_of(c.n);
    ASSERT_EQ(r.outcome, FftFactorOutcome::kPlanned);
    EXPECT_EQ(r.pass, c.pass);
    EXPECT_EQ(r.perm, c.perm);
    EXPECT_EQ(r.square_part, c.square_part);
    EXPECT_EQ(r.squarefree, c.squarefree);
  }
}

// Whichever limit is met first, scanning primes upward, decides the outcome. In (1<<20)*23 the
// twenty 2s fit, then 23 is too large. In (1<<21)*23 the 21st 2 already exceeds the count limit.
TEST(FftFactorise, FirstFailureWins) {
  const struct {
    int n;
    FftFactorOutcome outcome;
  } cases[] = {
      {23, FftFactorOutcome::kFactorTooLarge},
      {46, FftFactorOutcome::kFactorTooLarge},
      {2 * 23 * 19, FftFactorOutcome::kFactorTooLarge},
      {(1 << 20) * 23, FftFactorOutcome::kFactorTooLarge},  // twenty factors, then 23
      {(1 << 21) * 23, FftFactorOutcome::kTooManyFactors},  // the 21st factor comes first
      {1 << 21, FftFactorOutcome::kTooManyFactors},
      {3 << 20, FftFactorOutcome::kTooManyFactors},
      {9 << 19, FftFactorOutcome::kTooManyFactors},  // 21 factors ending in the pair 3*3
      {361, FftFactorOutcome::kPlanned},
      {6859, FftFactorOutcome::kPlanned},
      {1 << 20, FftFactorOutcome::kPlanned},
      {17 * 19 * 2, FftFactorOutcome::kPlanned},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    EXPECT_EQ(plan_of(c.n).outcome, c.outcome);
  }
}

// The unmerged radices of n, from its prime factorisation: square factors
// descending, single factors ascending, square factors ascending.
std::vector<int> unmerged_factors(int n) {
  std::vector<int> squares, singles;
  // Trial division by every p, not only primes. A composite p never divides, because its prime
  // factors are already gone. For 24: p=2 gives e=3, so squares {2} and singles {2}; p=3 adds
  // single 3. The result is f = {2, 2, 3, 2}.
  for (int p = 2; n > 1; ++p) {
    int e = 0;
    while (n % p == 0) {
      n /= p;
      ++e;
    }
    for (int i = 0; i < e / 2; ++i) squares.push_back(p);
    if (e % 2) singles.push_back(p);
  }
  std::vector<int> f(squares.rbegin(), squares.rend());
  f.insert(f.end(), singles.begin(), singles.end());
  f.insert(f.end(), squares.begin(), squares.end());
  return f;
}

// r(j) = sum_k d_k * (f_{k+1} * ... * f_M) for j = d_1 + f_1*(d_2 + ...).
long reversed(long j, const std::vector<int> &f) {
  // Worked example for 12 with f = {2, 3, 2} and j = 1: r=1 and j=0, then r=1*3+0=3, then
  // r=3*2+0=6. This matches x[1] = 6 in TwelveInTheOrderOfItsDigits.
  long r = 0;
  for (int radix : f) {
    r = r * radix + j % radix;
    j /= radix;
  }
  return r;
}

TEST(FftPermute, GathersByDigitReversal) {
  // 12: the first stage only; 30 and 2310: the second only; 24, 360, 96,
  // 7 * 7 * 2 * 3 * 5: both; 900 and 6859: squares only.
  for (int n : {12, 30, 2310, 24, 96, 360, 1470, 900, 6859, 2, 1024, 3 * 5 * 7 * 11 * 13 * 4}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const PlanResult r = plan_of(n);
    ASSERT_EQ(r.outcome, FftFactorOutcome::kPlanned);
    // Zero-filled so that each copied list ends with the 0 that the permutation reads as its end.
    int perm[qel::kFftListSize] = {}, sqf[qel::kFftListSize] = {};
    std::copy(r.perm.begin(), r.perm.end(), perm);
    std::copy(r.squarefree.begin(), r.squarefree.end(), sqf);
    std::vector<double> x(n);
    // x holds its own indices, so after the permutation x[j] names the source element gathered
    // into slot j.
    std::iota(x.begin(), x.end(), 0.0);
    qel::qel_fft_permute(x.data(), n, perm, r.square_part, sqf);
    const std::vector<int> f = unmerged_factors(n);
    for (int j = 0; j < n; ++j) ASSERT_EQ(x[j], static_cast<double>(reversed(j, f))) << "j = " << j;
  }
}

TEST(FftPermute, TwelveInTheOrderOfItsDigits) {
  const PlanResult r = plan_of(12);
  // sqf stays all zero: 12 has the single factor 3 alone, so its squarefree list is empty.
  int perm[qel::kFftListSize] = {}, sqf[qel::kFftListSize] = {};
  std::copy(r.perm.begin(), r.perm.end(), perm);
  std::vector<double> x(12);
  std::iota(x.begin(), x.end(), 0.0);
  qel::qel_fft_permute(x.data(), 12, perm, r.square_part, sqf);
  EXPECT_EQ(x, (std::vector<double>{0, 6, 2, 8, 4, 10, 1, 7, 3, 9, 5, 11}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
