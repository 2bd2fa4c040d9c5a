// The rank tests at growing sample sizes: the two-sample rank-sum test
// (g08amc, Normal approximation), the signed-rank test (g08agc, about 0)
// and the Kruskal-Wallis test of three samples (g08afc), each with n
// observations per sample; their cost is that of ranking the pooled
// sample.  Beside them the rank confidence interval for location (g07eac),
// whose approximate method ranks the shifted sample at every step of its
// searches.  The data are given by a formula that R evaluates alike, so
// wilcox.test and kruskal.test can be timed on the same numbers:
//   sample s (s = 0, 1, 2), i = 1..n:  sin(1.3 i + 0.4 s) + 0.05 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "nonparam/g07/qel_g07.h"
#include "nonparam/g08/qel_g08.h"

namespace {

std::vector<double> sample(int n, int s) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = std::sin(1.3 * i + 0.4 * s) + 0.05 * s;
  return x;
}

void BM_g08amc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> x = sample(n, 0), y = sample(n, 1);
  double u = 0.0, z = 0.0, p = 0.0;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08amc(n, x.data(), n, y.data(), Qel_TwoTail, Qel_CompProbApprox, &u, &z, &p, &rec);
    benchmark::DoNotOptimize(p);
  }
  if (rec.code != 0) state.SkipWithError(rec.message);
}

void BM_g08agc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> x = sample(n, 1);
  double w = 0.0, z = 0.0, p = 0.0;
  int n1 = 0;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08agc(n, x.data(), 0.0, Qel_TwoTail, Qel_IncSignZerosN, &w, &z, &p, &n1, &rec);
    benchmark::DoNotOptimize(p);
  }
  if (rec.code != 0) state.SkipWithError(rec.message);
}

void BM_g08afc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kSamples = 3;
  std::vector<double> x;
  for (int s = 0; s < kSamples; ++s) {
    const std::vector<double> part = sample(n, s);
    x.insert(x.end(), part.begin(), part.end());
  }
  const int l[kSamples] = {n, n, n};
  double h = 0.0, p = 0.0;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08afc(kSamples, l, x.data(), kSamples * n, &h, &p, &rec);
    benchmark::DoNotOptimize(p);
  }
  if (rec.code != 0) state.SkipWithError(rec.message);
}

// range(1): 0 the exact method, 1 the approximate one.
void BM_g07eac(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const Qel_RankCIMethod method = state.range(1) == 0 ? Qel_RCI_Exact : Qel_RCI_Approx;
  const std::vector<double> x = sample(n, 1);
  double theta = 0.0, thetal = 0.0, thetau = 0.0, estcl = 0.0, wlower = 0.0, wupper = 0.0;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g07eac(method, n, x.data(), 0.95, &theta, &thetal, &thetau, &estcl, &wlower, &wupper, &rec);
    benchmark::DoNotOptimize(theta);
  }
  if (rec.code != 0) state.SkipWithError(rec.message);
}

// n per sample; 3e4 lies between the decades for the growth exponent.
void sizes(benchmark::internal::Benchmark *b) {
  for (int n : {1000, 10000, 30000, 100000, 1000000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_g08amc)->Apply(sizes);
BENCHMARK(BM_g08agc)->Apply(sizes);
BENCHMARK(BM_g08afc)->Apply(sizes);
BENCHMARK(BM_g07eac)
    ->ArgsProduct({{1000, 10000, 30000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
