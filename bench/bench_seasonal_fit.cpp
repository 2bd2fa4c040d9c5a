// The multi-input fit of a seasonal autoregression with a constant,
//   y(t) = 5 + u(t),  u(t) = 0.5 u(t - s) + a(t),  n = 1000,
// by exact likelihood (g13bec, from phi = 0.1), for the periods s = 4, 12,
// 52 and 365: how the cost grows with the period.  BM_seasonal_fit is the
// whole fit (its iterations in the counter "iter"); BM_seasonal_start is
// the fit with max_iter = 0 (the objective, the linear step, the
// statistics and the state at the starting values), a fixed handful of
// evaluations of the model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "timeseries/qel_g13.h"

namespace {

constexpr int kN = 1000;

// A seasonal autoregression of period s from a fixed 64-bit LCG and the
// Box-Muller transform, after a warm-up of 10 s values.
std::vector<double> series(int s) {
  std::uint64_t state = 20261215;
  const auto uniform = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  };
  const int warm = 10 * s;
  std::vector<double> u(static_cast<std::size_t>(warm + kN), 0.0);
  for (int t = 0; t < warm + kN; ++t) {
    const double a = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
    u[t] = (t >= s ? 0.5 * u[t - s] : 0.0) + a;
  }
  std::vector<double> y(kN);
  for (int t = 0; t < kN; ++t) y[t] = 5.0 + u[warm + t];
  return y;
}

void fit(benchmark::State &state, int max_iter) {
  const int s = static_cast<int>(state.range(0));
  const std::vector<double> y = series(s);
  QelArimaOrders orders{0, 0, 0, 1, 0, 0, s};
  int iter = 0;
  QelErrorRecord fail{};
  for (auto _ : state) {
    QelTsaOptions options{};
    g13bxc(&options);
    options.print_level = Qel_NoPrint;
    options.list = 0;
    options.max_iter = max_iter;
    double para[2] = {0.1, 0.0}, sd[2] = {}, rss = 0.0, objf = 0.0, df = 0.0;
    g13bec(&orders, 1, nullptr, para, 2, kN, y.data(), 1, sd, &rss, &objf, &df, &options, &fail);
    iter = options.iter;
    g13xzc(&options);
    benchmark::DoNotOptimize(para);
    if (fail.code != 0) break;
  }
  if (fail.code != 0) state.SkipWithError(fail.message);
  state.counters["iter"] = iter;
}

void BM_seasonal_fit(benchmark::State &state) { fit(state, 50); }
void BM_seasonal_start(benchmark::State &state) { fit(state, 0); }

}  // namespace

BENCHMARK(BM_seasonal_fit)->Arg(4)->Arg(12)->Arg(52)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_seasonal_start)->Arg(4)->Arg(12)->Arg(52)->Arg(365)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
