// Uniforms per second from the thread's basic generator (g05cac one at a
// time, g05fac as a vector) beside std::mt19937_64 and a plain 64-bit
// linear congruential generator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "random/qel_random.h"

namespace {

void BM_g05cac(benchmark::State &state) {
  g05cbc(1);
  for (auto _ : state) benchmark::DoNotOptimize(g05cac());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_g05cac);

void BM_g05fac(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> x(n);
  g05cbc(1);
  for (auto _ : state) {
    g05fac(0.0, 1.0, n, x.data());
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_g05fac)->Arg(1000);

void BM_mt19937_64(benchmark::State &state) {
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (auto _ : state) benchmark::DoNotOptimize(u(gen));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mt19937_64);

void BM_lcg64(benchmark::State &state) {
  std::uint64_t x = 1;
  for (auto _ : state) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    benchmark::DoNotOptimize(static_cast<double>(x >> 11) * 0x1p-53);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_lcg64);

}  // namespace

BENCHMARK_MAIN();
