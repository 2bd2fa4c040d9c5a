// Reference vectors of the discrete generators: the layout a finished vector
// has (last table entry exactly 1, each guide entry the first position past
// its fraction), the bisection against a linear search, the draw against
// the smallest tabulated value whose table value exceeds each uniform, and
// the refusal of vectors whose counts or guide would lead a draw outside.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "random/internal.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// A vector of length nr for the table of cumulative values `cum` (not yet
// normalised) whose first value is lo.
std::vector<double> make_vector(const std::vector<double> &cum, int lo, int nr) {
  std::vector<double> r(static_cast<size_t>(nr), -7.0);
  r[0] = 0.25;
  r[1] = 0.0;
  r[2] = static_cast<double>(cum.size()) + 0.5;
  r[3] = lo - 1 >= 0 ? (lo - 1) + 0.5 : (lo - 1) - 0.5;
  for (size_t k = 0; k < cum.size(); ++k) r[5 + k] = cum[k];
  qel_ref_vector_finish_f(r.data(), &nr);
  return r;
}

// Unnormalised cumulative Poisson probabilities for values 0 .. count - 1.
std::vector<double> poisson_cum(double lambda, int count) {
  std::vector<double> cum;
  double p = std::exp(-lambda), sum = 0.0;
  for (int k = 0; k < count; ++k) {
    sum += p;
    cum.push_back(sum);
    p *= lambda / (k + 1);
  }
  return cum;
}

// Linear search: the smallest value lo + k whose table value exceeds u.
int smallest_exceeding(const std::vector<double> &r, double u) {
  const int nt = static_cast<int>(r[2]);
  const int off = static_cast<int>(r[3]);
  for (int k = 0; k < nt; ++k)
    if (r[5 + k] > u) return off + k + 1;
  return off + nt;
}

TEST(DiscreteReferenceVector, FinishedLayout) {
  struct Case {
    double lambda;
    int count, lo, nr;
  };
  const Case cases[] = {{3.0, 20, 0, 40}, {3.0, 20, 0, 26}, {40.0, 30, 25, 100},
                        {0.5, 1, 1, 9},   {9.0, 45, 2, 51}, {9.0, 45, 2, 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nr);
    std::vector<double> cum = poisson_cum(c.lambda, c.count);
    const std::vector<double> r = make_vector(cum, c.lo, c.nr);
    const int nt = c.count;
    const int ng = c.nr - nt - 5;
    EXPECT_EQ(r[4], static_cast<double>(ng));
    EXPECT_EQ(r[5 + nt - 1], 1.0);
    for (int k = 0; k < nt; ++k) EXPECT_DOUBLE_EQ(r[5 + k], cum[k] / cum[nt - 1]);
    double s = 0.0;
    for (int j = 0; j < ng; ++j) {
      int first = 6;
      while (r[first - 1] <= s) ++first;
      EXPECT_EQ(r[nt + 5 + j], first + 0.5) << "guide entry " << j;
      s += 1.0 / ng;
    }
    EXPECT_TRUE(qel_ref_vector_sound(r.data(), c.nr) == (ng >= 1));
  }
}

TEST(DiscreteReferenceVector, SearchMatchesLinearSearch) {
  const double t[] = {0.1, 0.1, 0.3, 0.55, 0.7, 0.9, 1.0};
  const int nt = 7;
  const double us[] = {0.0, 0.05, 0.1, 0.2, 0.3, 0.3000001, 0.549, 0.55, 0.69, 0.7, 0.95, 0.999999};
  for (double u : us) {
    int expected = 0;
    while (expected < nt && t[expected] <= u) ++expected;
    for (int l : {0, 1}) {
      EXPECT_EQ(qel_ref_vector_search_f(&l, &nt, t, &u), expected) << "u = " << u << " l = " << l;
    }
  }
}

TEST(DiscreteReferenceVector, DrawIsSmallestValueExceedingUniform) {
  struct Case {
    double lambda;
    int count, lo, nr, n;
  };
  // Guides of one entry, a few entries and more entries than the table,
  // and draws shorter and longer than one batch of uniforms.
  const Case cases[] = {{3.0, 20, 0, 26, 400}, {3.0, 20, 0, 60, 151}, {40.0, 60, 10, 90, 1000}, {0.5, 1, 5, 7, 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lambda);
    const std::vector<double> r = make_vector(poisson_cum(c.lambda, c.count), c.lo, c.nr);
    int igen = 0, iseed[4];
    int seed = 1762543;
    qel_basic_seed(&seed, iseed);
    int igen2 = igen, iseed2[4] = {iseed[0], iseed[1], iseed[2], iseed[3]};
    std::vector<int> x(static_cast<size_t>(c.n), -1);
    ASSERT_EQ(qel_ref_vector_draw_f(x.data(), &c.n, r.data(), &c.nr, &igen, iseed), 0);
    std::vector<double> u(static_cast<size_t>(c.n));
    qel_seeded_uniform_vector(&c.n, u.data(), &igen2, iseed2);
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(x[i], smallest_exceeding(r, u[i])) << "variate " << i;
    // One uniform per variate.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(iseed[k], iseed2[k]);
  }
}

TEST(DiscreteReferenceVector, CorruptVectorRefusedUntouched) {
  const int nr = 30;
  const std::vector<double> good = make_vector(poisson_cum(3.0, 20), 0, nr);
  struct Case {
    int position;  // 1-based
    double value;
  };
  const Case cases[] = {{3, 25.5}, {3, 0.5},          {3, NAN},  {3, 1e300}, {5, 6.0},   {5, 0.0},  {5, 2.5}, {5, NAN},
                        {4, -3e9}, {4, 2147483640.5}, {26, 5.5}, {26, 26.5}, {30, 40.5}, {30, 6.5}, {28, NAN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    std::vector<double> r = good;
    r[c.position - 1] = c.value;
    int igen = 0, iseed[4];
    int seed = 5;
    qel_basic_seed(&seed, iseed);
    const int before[4] = {iseed[0], iseed[1], iseed[2], iseed[3]};
    int x[3] = {-1, -1, -1};
    const int n = 3;
    EXPECT_EQ(qel_ref_vector_draw_f(x, &n, r.data(), &nr, &igen, iseed), 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x[k], -1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(iseed[k], before[k]);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
