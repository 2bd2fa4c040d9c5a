// g13abc (mean, variance and sample autocorrelations) at the sizes that
// series for identification come in: from 100 values and 10 lags to 10^5
// values and 50 lags, and the lag-1 autocorrelation alone, where the passes
// over the series that form the mean and the variance dominate.  The
// "per_product" counter is the time per observation and lag (the lags'
// sums of products, nx - k of them for lag k, with the variance as lag 0).
//
// Data: an autoregression of order 1 (coefficient 0.6) of uniform deviates
// from std::mt19937_64 with a fixed seed, about a level of 1000, formed
// outside the timed region.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "timeseries/qel_g13.h"

namespace {

std::vector<double> series(int n) {
  std::mt19937_64 gen(20261216);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x(static_cast<std::size_t>(n));
  double level = 0.0;
  for (double &v : x) {
    level = 0.6 * level + u(gen);
    v = 1000.0 + level;
  }
  return x;
}

void BM_g13abc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int nk = static_cast<int>(state.range(1));
  const std::vector<double> x = series(n);
  std::vector<double> r(static_cast<std::size_t>(nk));
  for (auto _ : state) {
    double mean = 0, var = 0, stat = 0;
    QelErrorRecord fail{};
    g13abc(x.data(), n, nk, &mean, &var, r.data(), &stat, &fail);
    benchmark::DoNotOptimize(stat);
    benchmark::DoNotOptimize(r.data());
  }
  std::int64_t products = 0;
  for (int k = 0; k <= nk; ++k) products += n - k;
  state.counters["per_product"] = benchmark::Counter(
      static_cast<double>(products), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_g13abc)
    ->Args({100, 10})
    ->Args({1000, 20})
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({10000, 1})
    ->Args({100000, 1});

}  // namespace

BENCHMARK_MAIN();
