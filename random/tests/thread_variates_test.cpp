// Variates from the thread's generator: exact values from the seeded
// stream, the published examples, goodness of fit against the exact
// distributions, and the failure reports of g05ehc and g05ejc.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "random/internal.h"
#include "random/tests/random_reference.h"

namespace qel {
namespace {

using random_reference::kSeededStreams;

// Kolmogorov-Smirnov statistic of a sample against a continuous cdf.
template <class Cdf>
double ks_statistic(std::vector<double> x, Cdf cdf) {
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double d = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double f = cdf(x[i]);
    d = std::max({d, (i + 1) / n - f, f - i / n});
  }
  return d;
}

double chi_square(const std::map<long, int> &counts, int cells, double n) {
  double s = 0;
  const double e = n / cells;
  int seen = 0;
  for (const auto &c : counts) {
    s += (c.second - e) * (c.second - e) / e;
    ++seen;
  }
  s += (cells - seen) * e;  // empty cells
  return s;
}

const double *stream1() { return kSeededStreams[0].values; }  // after g05cbc(1)

TEST(ThreadVariates, ExactValuesFromTheStream) {
  const double *u = stream1();
  g05cbc(1);
  EXPECT_EQ(g05dac(5, 2), (1 - u[0]) * 2 + u[0] * 5);
  g05cbc(1);
  EXPECT_EQ(g05dac(2, 5), (1 - u[0]) * 2 + u[0] * 5);
  EXPECT_EQ(g05dac(3, 3), 3.0);
  EXPECT_TRUE(std::isfinite(g05dac(-1.7e308, 1.7e308)));
  g05cbc(1);
  EXPECT_EQ(g05dbc(-2), -2 * std::log(u[0]));
  g05cbc(1);
  EXPECT_EQ(g05dbc(2), -2 * std::log(u[0]));
  EXPECT_EQ(g05dbc(0), 0.0);
  g05cbc(1);
  const int a = g05dyc(7, 2);
  g05cbc(1);
  EXPECT_EQ(g05dyc(2, 7), a);
  EXPECT_EQ(a, 2 + static_cast<int>(std::floor(u[0] * 6)));
  g05cbc(1);
  EXPECT_EQ(g05dyc(3, 3), 3);
  EXPECT_EQ(g05cac(), u[1]);  // g05dyc(3, 3) still drew one uniform
  for (int k = 0; k < 100; ++k) {
    const int v = g05dyc(INT_MIN, INT_MAX);
    EXPECT_GE(v, INT_MIN);
    EXPECT_LE(v, INT_MAX);
  }
}

TEST(ThreadVariates, NormalExamplesAndCarriedUniform) {
  g05cbc(1);
  EXPECT_NEAR(g05ddc(0, 1), -0.2599295144, 1e-10);
  EXPECT_NEAR(g05ddc(0, 1), -0.7286619963, 1e-10);
  EXPECT_NEAR(g05ddc(0, 1), 0.8960526410, 1e-10);
  g05cbc(1);
  const double z = g05ddc(0, 1);
  g05cbc(1);
  EXPECT_EQ(g05ddc(3, 2), 3 + 2 * z);
  g05cbc(1);
  EXPECT_EQ(g05ddc(3, 0), 3.0);
}

TEST(ThreadVariates, GoodnessOfFit) {
  const int n = 5000;
  g05cbc(20261214);
  std::vector<double> x(n);
  for (double &v : x) v = g05ddc(0, 1);
  EXPECT_LT(ks_statistic(x, [](double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); }),
            random_reference::kKolmogorovCritical5000);
  for (double &v : x) v = g05ddc(10, 3);
  EXPECT_LT(ks_statistic(x, [](double t) { return 0.5 * std::erfc(-(t - 10) / 3 / std::sqrt(2.0)); }),
            random_reference::kKolmogorovCritical5000);
  for (double &v : x) v = g05dbc(2.5);
  EXPECT_LT(ks_statistic(x, [](double t) { return 1 - std::exp(-t / 2.5); }),
            random_reference::kKolmogorovCritical5000);
  for (double &v : x) v = g05dac(-1, 3);
  EXPECT_LT(ks_statistic(x, [](double t) { return (t + 1) / 4; }), random_reference::kKolmogorovCritical5000);
  std::vector<double> y(2000);
  g05fac(0, 1, 2000, y.data());
  EXPECT_LT(ks_statistic(y, [](double t) { return t; }), random_reference::kKolmogorovCritical2000);
  // Uniform integers over 10 values.
  std::map<long, int> counts;
  for (int k = 0; k < n; ++k) ++counts[g05dyc(-3, 6)];
  EXPECT_LT(chi_square(counts, 10, n), random_reference::kChiSquareCritical9);
  // Permutations of three elements: six equally likely orders.
  counts.clear();
  for (int k = 0; k < n; ++k) {
    int idx[3] = {0, 1, 2};
    g05ehc(idx, 3, nullptr);
    ++counts[idx[0] * 9 + idx[1] * 3 + idx[2]];
  }
  EXPECT_EQ(counts.size(), 6u);
  EXPECT_LT(chi_square(counts, 6, n), random_reference::kChiSquareCritical5);
  // Samples of 2 of 4: six equally likely subsets, in input order.
  counts.clear();
  const int ia[4] = {10, 20, 30, 40};
  for (int k = 0; k < n; ++k) {
    int iz[2];
    g05ejc(ia, 4, iz, 2, nullptr);
    EXPECT_LT(iz[0], iz[1]);
    ++counts[iz[0] * 100 + iz[1]];
  }
  EXPECT_EQ(counts.size(), 6u);
  EXPECT_LT(chi_square(counts, 6, n), random_reference::kChiSquareCritical5);
  // The Normal variates reach the far intervals: 20 bins of the
  // probability scale by chi-square.
  counts.clear();
  for (int k = 0; k < n; ++k) {
    const double p = 0.5 * std::erfc(-g05ddc(0, 1) / std::sqrt(2.0));
    ++counts[std::min(19L, static_cast<long>(p * 20))];
  }
  EXPECT_LT(chi_square(counts, 20, n), random_reference::kChiSquareCritical19);
}

TEST(ThreadVariates, PermutationAndSampleFailures) {
  QelErrorRecord fail{};
  int idx[1] = {5};
  g05ehc(idx, 0, &fail);
  EXPECT_EQ(fail.code, QE_INT_ARG_LT);
  EXPECT_STREQ(fail.message, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.");
  // n = 1 draws nothing and reports success under the lower-case name.
  g05cbc(1);
  g05ehc(idx, 1, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
  EXPECT_EQ(g05cac(), stream1()[0]);
  const int ia[3] = {1, 2, 3};
  int iz[3] = {0, 0, 0};
  g05ejc(ia, 0, iz, 1, &fail);
  EXPECT_STREQ(fail.message, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.");
  g05ejc(ia, 3, iz, 0, &fail);
  EXPECT_STREQ(fail.message, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0.");
  g05ejc(ia, 3, iz, 4, &fail);
  EXPECT_EQ(fail.code, QE_2_INT_ARG_GT);
  EXPECT_STREQ(fail.message, "QE_2_INT_ARG_GT:\n  On entry, m =  4 while n =  3.\n  These parameters must satisfy m <= n.");
  EXPECT_EQ(iz[0], 0);
  // m = n copies in order and still draws n uniforms.
  g05cbc(1);
  g05ejc(ia, 3, iz, 3, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(iz[0], 1);
  EXPECT_EQ(iz[2], 3);
  EXPECT_EQ(g05cac(), stream1()[3]);
}

TEST(ThreadVariates, PermutationFailureNamesTheRoutineInUpperCase) {
  EXPECT_DEATH(
      {
        int idx[1];
        g05ehc(idx, -1, nullptr);
      },
      "Error detected by QEL routine G05EHC");
}

}  // namespace
}  // namespace qel
