// Nanoseconds per call of the Normal, chi-square and gamma tails and
// deviates beside R's standalone math library (libRmath), on the same
// arguments.  Each benchmark cycles through a fixed table of arguments drawn
// once from a seeded generator, so the branch predictor sees the routine's
// regions in an unpredictable order, as a caller sweeping probabilities
// would.
//
// The headline figure is the Normal deviate on central p (0.2 to 0.8, the
// central rational approximation of both libraries): g01fac per call over
// qnorm per call.  The library's routines are called with a null error
// record, as R's are called without one; the "_record" variants show the
// cost of the success report into a caller's record.
#include <benchmark/benchmark.h>

#define MATHLIB_STANDALONE 1
#include <Rmath.h>

#include <cmath>
#include <random>
#include <vector>

#include "basicstats/qel_basicstats.h"

namespace {

constexpr int kArgs = 1024;

std::vector<double> arguments(double lo, double hi) {
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> xs(kArgs);
  for (auto &x : xs) x = u(gen);
  return xs;
}

// log10 of the arguments uniform in [log10 lo, log10 hi].
std::vector<double> log_arguments(double lo, double hi) {
  auto xs = arguments(std::log10(lo), std::log10(hi));
  for (auto &x : xs) x = std::pow(10.0, x);
  return xs;
}

template <class F>
void run(benchmark::State &state, const std::vector<double> &xs, F f) {
  for (auto _ : state) {
    for (double x : xs) benchmark::DoNotOptimize(f(x));
  }
  // Time per call, shown with an SI prefix ("12.3n" is 12.3 ns).
  state.counters["per_call"] =
      benchmark::Counter(kArgs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

QelErrorRecord g_record{};

#define QEL_BENCH_PAIR(name, args, ours, theirs)                                   \
  void BM_##name##_qel(benchmark::State &s) { run(s, args, ours); }               \
  void BM_##name##_rmath(benchmark::State &s) { run(s, args, theirs); }           \
  BENCHMARK(BM_##name##_qel);                                                      \
  BENCHMARK(BM_##name##_rmath)

// The Normal deviate: central p, the tails, and the other tail kinds.
QEL_BENCH_PAIR(normal_deviate_central, arguments(0.2, 0.8),
               [](double p) { return g01fac(Qel_LowerTail, p, nullptr); },
               [](double p) { return qnorm(p, 0.0, 1.0, 1, 0); });
QEL_BENCH_PAIR(normal_deviate_tail, log_arguments(1e-300, 0.07),
               [](double p) { return g01fac(Qel_LowerTail, p, nullptr); },
               [](double p) { return qnorm(p, 0.0, 1.0, 1, 0); });
QEL_BENCH_PAIR(normal_deviate_upper, arguments(0.2, 0.8),
               [](double p) { return g01fac(Qel_UpperTail, p, nullptr); },
               [](double p) { return qnorm(p, 0.0, 1.0, 0, 0); });
QEL_BENCH_PAIR(normal_deviate_confid, arguments(0.01, 0.6),
               [](double p) { return g01fac(Qel_TwoTailConfid, p, nullptr); },
               [](double p) { return qnorm(0.5 * (1.0 - p), 0.0, 1.0, 0, 0); });
void BM_normal_deviate_central_g01cec(benchmark::State &s) {
  run(s, arguments(0.2, 0.8), [](double p) { return g01cec(p, nullptr); });
}
BENCHMARK(BM_normal_deviate_central_g01cec);
void BM_normal_deviate_central_qel_record(benchmark::State &s) {
  run(s, arguments(0.2, 0.8), [](double p) { return g01fac(Qel_LowerTail, p, &g_record); });
}
BENCHMARK(BM_normal_deviate_central_qel_record);

// The Normal tails.
QEL_BENCH_PAIR(normal_lower, arguments(-8.0, 8.0), [](double x) { return g01eac(Qel_LowerTail, x, nullptr); },
               [](double x) { return pnorm(x, 0.0, 1.0, 1, 0); });
QEL_BENCH_PAIR(normal_upper, arguments(-8.0, 8.0), [](double x) { return g01eac(Qel_UpperTail, x, nullptr); },
               [](double x) { return pnorm(x, 0.0, 1.0, 0, 0); });

// Chi-square and gamma tails (g01ecc asks for 5e-6, g01efc for full
// precision) and deviates (g01fcc through the gamma deviate with 5e-6).
QEL_BENCH_PAIR(chisq_upper, arguments(0.5, 60.0),
               [](double x) { return g01ecc(Qel_UpperTail, x, 7.5, nullptr); },
               [](double x) { return pchisq(x, 7.5, 0, 0); });
QEL_BENCH_PAIR(gamma_upper, arguments(0.5, 60.0),
               [](double x) { return g01efc(Qel_UpperTail, x, 7.5, 2.0, nullptr); },
               [](double x) { return pgamma(x, 7.5, 2.0, 0, 0); });
QEL_BENCH_PAIR(chisq_deviate, arguments(0.01, 0.99), [](double p) { return g01fcc(p, 7.5, nullptr); },
               [](double p) { return qchisq(p, 7.5, 1, 0); });
QEL_BENCH_PAIR(gamma_deviate, arguments(0.01, 0.99), [](double p) { return g01ffc(p, 3.75, 2.0, 0.0, nullptr); },
               [](double p) { return qgamma(p, 3.75, 2.0, 1, 0); });

}  // namespace

BENCHMARK_MAIN();
