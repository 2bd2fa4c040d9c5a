// Variates from the thread's generator: exact values from the seeded
// stream, the published examples, goodness of fit against the exact
// distributions, and the failure reports of g05ehc and g05ejc.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "random/internal.h"
#include "random/tests/random_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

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

// The interval method written out plainly, step by step, with its
// uniforms from g05cac: the Normal generator must give exactly these
// variates and leave exactly this carried uniform, whatever path it takes
// through the batch of uniforms.
struct ModelNormal {
  double value, carried;
};

ModelNormal model_normal(double carried, double mean, double sd) {
  static const double t[41] = {
      0.0,               0.674489750196082, 1.150349380376008, 1.534120544352546, 1.862731867421652,
      2.153874694061456, 2.417559016236505, 2.66006746861746,  2.885634912426757, 3.097269078198785,
      3.297193345691964, 3.487104104114431, 3.668329285121323, 3.841930685501911, 4.008772594168585,
      4.169569323349106, 4.324919040826046, 4.475328424654204, 4.621231001499247, 4.763001034267814,
      4.900964207963193, 5.035405969463927, 5.166578119728753, 5.294704084854598, 5.419983174916868,
      5.54259405780294,  5.662697617459439, 5.780439324478935, 5.895951216739571, 6.009353565530745,
      6.120756285971941, 6.230260137989044, 6.33795775455379,  6.443934526538564, 6.548269367831731,
      6.651035379893011, 6.752300431407015, 6.852127665896068, 6.95057594791675,  7.047700256664409,
      7.14355203435219};
  double c = g05cac();
  int i = 1;
  for (double d = carried; d <= 0.5;) {
    ++i;
    d = 2 * d;
    if (i == 40) break;
  }
  const double lo = t[i - 1];
  for (;;) {
    const double x = c * (t[i] - lo);
    const double g = x * (lo + x / 2);
    double h = g;
    for (;;) {
      const double u1 = g05cac();
      if (h <= u1) {
        const double r = (u1 - h) / (1 - h);
        if (r > 0.5) return {mean - sd * (x + lo), 2 * r - 1};
        return {mean + sd * (x + lo), 2 * r};
      }
      const double u2 = g05cac();
      if (u1 <= u2) {
        c = (u2 - u1) / (1 - u1);
        break;
      }
      h = u2;
    }
  }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double *carried_uniform() {
  int status = 1;
  int *words = nullptr;
  double *pair = nullptr, *scale = nullptr;
  QelRandomBatch *batch = nullptr;
  g05caz(&status, &words, &pair, &batch, &scale);
  return pair;
}

// A long run of draws crosses the batch of 63 uniforms at every offset; it
// is replayed from the saved start through the model.
TEST(ThreadVariates, NormalTakesTheModelsUniformsAndValues) {
  for (int seed : {1, 20261214}) {
    SCOPED_TRACE(seed);
    g05cbc(seed);
    int istate[9];
    double xstate[4];
    g05cfc(istate, xstate);
    const int n = 20000;
    const auto mean = [](int k) { return k % 3 == 0 ? 0.0 : 1.5; };
    const auto sd = [](int k) { return k % 5 == 0 ? 1.0 : -2.25; };
    std::vector<double> got(n), got_carried(n);
    for (int k = 0; k < n; ++k) {
      got[k] = g05ddc(mean(k), sd(k));
      got_carried[k] = *carried_uniform();
    }
    const double next = g05cac();
    g05cgc(istate, xstate, nullptr);
    double carried = *carried_uniform();
    int mismatches = 0;
    for (int k = 0; k < n; ++k) {
      const ModelNormal want = model_normal(carried, mean(k), sd(k));
      carried = want.carried;
      if (!same_bits(got[k], want.value) || !same_bits(got_carried[k], want.carried)) {
        if (++mismatches <= 5) ADD_FAILURE() << "draw " << k << ": " << got[k] << " against " << want.value;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(g05cac(), next) << "the same number of uniforms";
  }
}

// Carried uniforms that only a caller writing through the pointers of
// g05caz (or a restore) can put in: powers of two around the 40 intervals,
// zero, subnormal, negative, above one, infinite and NaN values.
TEST(ThreadVariates, NormalFromAnyCarriedUniform) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double carried_values[] = {1.0,   0.75,    0.5,         0.5000000000000001, 0.4999999999999999,
                                   0.25,  0.3,     0x1p-37,     0x1p-38,            0x1.8p-39,
                                   0x1p-39, 0x1p-40, 0x1p-60,   1e-300,             4.9e-324,
                                   0.0,   -0.0,    -0.25,       -1e-300,            1.5,
                                   2.0,   inf,     -inf,        nan,                -nan};
  // After g05cbc the batch has handed out one value: the offsets reach
  // every position in it, the last (an empty batch) included.
  for (int offset = 0; offset < 64; ++offset) {
    for (double carried : carried_values) {
      SCOPED_TRACE(::testing::Message() << "carried " << carried << " after " << offset << " uniforms");
      g05cbc(5);
      for (int k = 0; k < offset; ++k) g05cac();
      int istate[9];
      double xstate[4];
      g05cfc(istate, xstate);
      *carried_uniform() = carried;
      const double got = g05ddc(-1.0, 0.5);
      const double got_carried = *carried_uniform();
      g05cgc(istate, xstate, nullptr);
      const ModelNormal want = model_normal(carried, -1.0, 0.5);
      EXPECT_TRUE(same_bits(got, want.value)) << got << " against " << want.value;
      EXPECT_TRUE(same_bits(got_carried, want.carried)) << got_carried << " against " << want.carried;
    }
  }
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

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
