// The one-pass summaries and the sums of squares of the analyses of
// variance, at the sizes where their per-observation cost shows: g01aac
// and g01adc (mean, standard deviation, skewness, kurtosis), g02bxc
// (means, standard deviations, correlations and covariances of p
// variables), g04bbc, g04bcc and g04cac (randomised, block, row-column and
// factorial designs).  Per-value figures: the "per_value" counter is the
// time per observation (g02bxc: per observation of all p variables).
//
// Data: uniform deviates on [1e6, 1e6 + 1) from std::mt19937_64 with a
// fixed seed (a large common part, as measured data have), formed outside
// the timed region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "multivar/g04/qel_g04.h"
#include "regression/qel_g02.h"

namespace {

using Vec = std::vector<double>;

Vec data(std::int64_t n, std::uint64_t seed = 20261216) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Vec x(static_cast<std::size_t>(n));
  for (double &v : x) v = 1e6 + u(gen);
  return x;
}

void per_value(benchmark::State &state, std::int64_t values) {
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_g01aac(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const bool weighted = state.range(1) != 0;
  const Vec x = data(n);
  const Vec w = data(n, 7);
  for (auto _ : state) {
    int valid = 0;
    double mean, sd, skew, kurt, lo, hi, wsum;
    g01aac(n, x.data(), weighted ? w.data() : nullptr, &valid, &mean, &sd, &skew, &kurt, &lo, &hi, &wsum, nullptr);
    benchmark::DoNotOptimize(sd);
  }
  per_value(state, n);
}
BENCHMARK(BM_g01aac)->Args({100000, 0})->Args({100000, 1})->Args({1000, 0});

void BM_g01adc(benchmark::State &state) {
  const int k = static_cast<int>(state.range(0));
  Vec x = data(k);
  std::sort(x.begin(), x.end());  // class values in increasing order
  std::vector<int> f(static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) f[static_cast<std::size_t>(i)] = 1 + i % 7;
  for (auto _ : state) {
    int n = 0;
    double mean, sd, skew, kurt;
    g01adc(k, x.data(), f.data(), &mean, &sd, &skew, &kurt, &n, nullptr);
    benchmark::DoNotOptimize(sd);
  }
  per_value(state, k);
}
BENCHMARK(BM_g01adc)->Arg(100000);

// n observations of p variables, row-major.
void BM_g02bxc(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int p = static_cast<int>(state.range(1));
  const Vec x = data(static_cast<std::int64_t>(n) * p);
  Vec mean(static_cast<std::size_t>(p)), sd(mean.size()), r(mean.size() * mean.size()), v(r.size());
  for (auto _ : state) {
    double sw = 0.0;
    g02bxc(n, p, x.data(), p, nullptr, nullptr, &sw, mean.data(), sd.data(), r.data(), p, v.data(), p, nullptr);
    benchmark::DoNotOptimize(r.data());
  }
  per_value(state, n);
}
BENCHMARK(BM_g02bxc)->Args({100000, 10})->Args({10000, 200})->Unit(benchmark::kMillisecond);

// A complete block design: nb blocks of nt plots, one of each treatment.
void BM_g04bbc(benchmark::State &state) {
  const int nb = static_cast<int>(state.range(0));
  const int nt = static_cast<int>(state.range(1));
  const int n = nb * nt;
  const Vec y = data(n);
  std::vector<int> it(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) it[static_cast<std::size_t>(i)] = 1 + (i + i / nt) % nt;
  Vec bmean(static_cast<std::size_t>(nb)), tmean(static_cast<std::size_t>(nt)), table(20),
      c(static_cast<std::size_t>(nt) * nt), resid(static_cast<std::size_t>(n)), eff(static_cast<std::size_t>(nt));
  std::vector<int> reps(static_cast<std::size_t>(nt));
  for (auto _ : state) {
    double gmean = 0.0;
    g04bbc(n, y.data(), Qel_SerialBlocks, nb, nt, it.data(), &gmean, bmean.data(), tmean.data(), table.data(),
           c.data(), nt, reps.data(), resid.data(), eff.data(), 0.0, 0, nullptr);
    benchmark::DoNotOptimize(table.data());
  }
  per_value(state, n);
}
BENCHMARK(BM_g04bbc)->Args({10000, 10})->Args({1000, 4});

// nrep replicates of a k by k Latin square.
void BM_g04bcc(benchmark::State &state) {
  const int nrep = static_cast<int>(state.range(0));
  const int k = static_cast<int>(state.range(1));
  const int n = nrep * k * k;
  const Vec y = data(n);
  std::vector<int> it(static_cast<std::size_t>(n));
  for (int p = 0; p < nrep; ++p)
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) it[static_cast<std::size_t>((p * k + i) * k + j)] = 1 + (i + j + p) % k;
  Vec tmean(static_cast<std::size_t>(k)), table(30), c(static_cast<std::size_t>(k) * k),
      rmean(static_cast<std::size_t>(nrep)), rowm(static_cast<std::size_t>(nrep) * k), colm(rowm.size()),
      resid(static_cast<std::size_t>(n)), eff(static_cast<std::size_t>(k));
  std::vector<int> reps(static_cast<std::size_t>(k));
  for (auto _ : state) {
    double gmean = 0.0;
    g04bcc(nrep, k, k, y.data(), k, it.data(), &gmean, tmean.data(), table.data(), c.data(), k, reps.data(),
           rmean.data(), rowm.data(), colm.data(), resid.data(), eff.data(), 0.0, 0, nullptr);
    benchmark::DoNotOptimize(table.data());
  }
  per_value(state, n);
}
BENCHMARK(BM_g04bcc)->Args({1000, 10});

// A two-factor factorial with replicates: a by b cells, r observations
// each, in the order of the factors (the last factor varying fastest).
void BM_g04cac(benchmark::State &state) {
  const int a = static_cast<int>(state.range(0));
  const int b = static_cast<int>(state.range(1));
  const int r = static_cast<int>(state.range(2));
  const int n = a * b * r;
  const Vec y = data(n);
  const int lfac[2] = {a, b};
  Vec resid(static_cast<std::size_t>(n));
  for (auto _ : state) {
    int rows = 0, cells = 0;
    double *table = nullptr, *cmeans = nullptr, *effects = nullptr, *se = nullptr, *bmeans = nullptr;
    int *term_end = nullptr;
    // r replicates as r blocks of a b plots.
    g04cac(n, y.data(), 2, lfac, r, 2, 0, &rows, &table, &cmeans, &cells, &effects, &term_end, &se, &bmeans,
           resid.data(), nullptr);
    benchmark::DoNotOptimize(table);
    g04czc(&table, &cmeans, &effects, &term_end, &se, &bmeans);
  }
  per_value(state, n);
}
BENCHMARK(BM_g04cac)->Args({10, 10, 1000});

}  // namespace

BENCHMARK_MAIN();
