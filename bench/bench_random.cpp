// Uniforms per second from the thread's basic generator (g05cac one at a
// time, g05fac as a vector) beside std::mt19937_64 and a plain 64-bit
// linear congruential generator; Normal variates one at a time from the
// thread's generator (g05ddc) beside a vector of them from a seeded
// generator (g05lac) and, where GSL is linked in, GSL's ziggurat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "random/qel_random.h"

#ifdef QEL_BENCH_WITH_GSL
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#endif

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

void BM_g05ddc(benchmark::State &state) {
  g05cbc(1);
  for (auto _ : state) benchmark::DoNotOptimize(g05ddc(0.0, 1.0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_g05ddc);

// Per variate of a vector of n Normal variates on the seeded basic generator.
void BM_g05lac(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> x(n);
  int igen = 0;
  int iseed[4] = {1762543, 9324783, 42344, 742355};
  g05kbc(&igen, iseed);
  for (auto _ : state) {
    g05lac(0.0, 1.0, n, x.data(), igen, iseed, nullptr);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_g05lac)->Arg(1)->Arg(1000);

// Per variate of n log-Normal variates (g05lkc, Box-Muller as g05lac).
void BM_g05lkc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> x(n);
  int igen = 0;
  int iseed[4] = {1762543, 9324783, 42344, 742355};
  g05kbc(&igen, iseed);
  for (auto _ : state) {
    g05lkc(0.0, 1.0, n, x.data(), igen, iseed, nullptr);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_g05lkc)->Arg(1000);

// Per vector of 100 multivariate Normal vectors of dimension 5 (g05lzc
// drawing from its set-up reference array).
void BM_g05lzc(benchmark::State &state) {
  constexpr int m = 5;
  const double mu[m] = {0.0, 1.0, -1.0, 2.0, 0.5};
  double c[m * m];
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) c[i * m + j] = i == j ? 2.0 : 0.5;
  std::vector<double> r((m + 1) * (m + 2) / 2), x(m);
  int igen = 0;
  int iseed[4] = {1762543, 9324783, 42344, 742355};
  g05kbc(&igen, iseed);
  g05lzc(Qel_RowMajor, 1, m, mu, c, m, x.data(), igen, iseed, r.data(), nullptr);
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) g05lzc(Qel_RowMajor, 2, m, mu, c, m, x.data(), igen, iseed, r.data(), nullptr);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_g05lzc);

#ifdef QEL_BENCH_WITH_GSL
// GSL's ziggurat Normal on its default generator (MT19937) and on taus2,
// one of its fastest generators.
void gsl_ziggurat(benchmark::State &state, const gsl_rng_type *type) {
  gsl_rng *r = gsl_rng_alloc(type);
  gsl_rng_set(r, 1);
  for (auto _ : state) benchmark::DoNotOptimize(gsl_ran_gaussian_ziggurat(r, 1.0));
  state.SetItemsProcessed(state.iterations());
  gsl_rng_free(r);
}
void BM_gsl_ziggurat_mt19937(benchmark::State &state) { gsl_ziggurat(state, gsl_rng_mt19937); }
BENCHMARK(BM_gsl_ziggurat_mt19937);
void BM_gsl_ziggurat_taus2(benchmark::State &state) { gsl_ziggurat(state, gsl_rng_taus2); }
BENCHMARK(BM_gsl_ziggurat_taus2);
#endif

}  // namespace

BENCHMARK_MAIN();
