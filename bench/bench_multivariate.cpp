// Hierarchical clustering (g03ecc) of n points in five dimensions by each
// update rule, and principal components (g03aac, covariance matrix) of an
// n by 10 data matrix.  The data are given by a formula that R evaluates
// alike, so hclust and prcomp can be timed on the same numbers:
//   x[i, v] = sin(1.3 i + 0.7 v^2) + cos(0.011 i v),  i = 1..n, v = 1..p.
// The distances are formed outside the timed region; each clustering
// starts from a fresh copy of them (g03ecc overwrites d), made with the
// timer paused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "multivar/g03/qel_g03.h"

namespace {

std::vector<double> data(int n, int p) {
  std::vector<double> x(static_cast<std::size_t>(n) * p);
  for (int i = 1; i <= n; ++i)
    for (int v = 1; v <= p; ++v)
      x[static_cast<std::size_t>(i - 1) * p + (v - 1)] = std::sin(1.3 * i + 0.7 * v * v) + std::cos(0.011 * i * v);
  return x;
}

// Euclidean distances, squared for the centroid and median rules.
std::vector<double> distances(int n, bool squared) {
  constexpr int kDim = 5;
  const std::vector<double> x = data(n, kDim);
  std::vector<double> d;
  d.reserve(static_cast<std::size_t>(n) * (n - 1) / 2);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double s = 0.0;
      for (int v = 0; v < kDim; ++v) {
        const double t = x[static_cast<std::size_t>(i) * kDim + v] - x[static_cast<std::size_t>(j) * kDim + v];
        s += t * t;
      }
      d.push_back(squared ? s : std::sqrt(s));
    }
  return d;
}

void BM_g03ecc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  const std::vector<double> d0 = distances(n, method == 4 || method == 5);
  std::vector<double> d(d0.size()), cd(n - 1), dord(n);
  std::vector<int> low(n - 1), high(n - 1), order(n);
  QelErrorRecord rec{};
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(d0.begin(), d0.end(), d.begin());
    state.ResumeTiming();
    g03ecc(Qel_SingleLink + method - 1, n, d.data(), low.data(), high.data(), cd.data(), order.data(), dord.data(),
           &rec);
    benchmark::DoNotOptimize(cd.data());
    benchmark::ClobberMemory();
  }
  if (rec.code != 0 && rec.code != QE_DENDROGRAM) state.SkipWithError(rec.message);
}

void BM_g03aac(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kVars = 10;
  const std::vector<double> x = data(n, kVars);
  std::vector<int> isx(kVars, 1);
  std::vector<double> s(kVars), e(kVars * 6), p(kVars * kVars), v(static_cast<std::size_t>(n) * kVars);
  QelErrorRecord rec{};
  for (auto _ : state) {
    g03aac(Qel_MatVarCovar, Qel_ScoresStand, n, kVars, x.data(), kVars, isx.data(), s.data(), nullptr, kVars,
           e.data(), 6, p.data(), kVars, v.data(), kVars, &rec);
    benchmark::DoNotOptimize(e.data());
    benchmark::ClobberMemory();
  }
  if (rec.code != 0) state.SkipWithError(rec.message);
}

BENCHMARK(BM_g03ecc)
    ->ArgsProduct({{1000, 2000, 4000}, {1, 2, 3, 4, 5, 6}})
    ->ArgNames({"n", "method"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g03aac)->Arg(10000)->Arg(100000)->Arg(1000000)->ArgNames({"n"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
