// Real-to-half-complex transforms of length n: c06eac beside FFTW's
// estimate-mode r2hc plan (the same output order; FFTW does not scale).
// Each iteration copies the same input into the work array and transforms
// it in place, for both.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <vector>

#include "support/fft/qel_fft.h"

namespace {

std::vector<double> input(int n) {
  std::vector<double> x(n);
  for (int j = 0; j < n; ++j) x[j] = static_cast<double>((37L * j + 11) % 101 - 45) / 64.0;
  return x;
}

void BM_c06eac(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> x = input(n);
  std::vector<double> y(n);
  QelErrorRecord rec{};
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), y.begin());
    c06eac(n, y.data(), &rec);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  if (rec.code != 0) state.SkipWithError("c06eac failed");
}

void BM_fftw_r2hc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> x = input(n);
  double *y = fftw_alloc_real(static_cast<size_t>(n));
  fftw_plan plan = fftw_plan_r2r_1d(n, y, y, FFTW_R2HC, FFTW_ESTIMATE);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), y);
    fftw_execute(plan);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(y);
}

void lengths(benchmark::internal::Benchmark *b) {
  for (int n : {1 << 10, 1 << 16, 1 << 20, 59049, 1000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_c06eac)->Apply(lengths);
BENCHMARK(BM_fftw_r2hc)->Apply(lengths);

}  // namespace

BENCHMARK_MAIN();
