// Shared by the per-call benchmarks of functions of one or two doubles: a
// fixed table of arguments spread over a range, and a loop that cycles
// through it and reports the time per call.
#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace qel_bench {

constexpr int kArgs = 1024;

inline std::vector<double> arguments(double lo, double hi, unsigned seed = 20240611) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> xs(kArgs);
  for (auto &x : xs) x = u(gen);
  return xs;
}

// Time per call, shown with an SI prefix ("12.3n" is 12.3 ns).
inline void count_calls(benchmark::State &state) {
  state.counters["per_call"] =
      benchmark::Counter(kArgs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class F>
void run(benchmark::State &state, const std::vector<double> &xs, F f) {
  for (auto _ : state) {
    for (double x : xs) benchmark::DoNotOptimize(f(x));
  }
  count_calls(state);
}

template <class F>
void run2(benchmark::State &state, const std::vector<double> &xs, const std::vector<double> &ys, F f) {
  for (auto _ : state) {
    for (int i = 0; i < kArgs; ++i) benchmark::DoNotOptimize(f(xs[i], ys[i]));
  }
  count_calls(state);
}

}  // namespace qel_bench
