// Nanoseconds per call of the library's elementary functions (musl's copies,
// foundation/elementary.h) beside the C library's, on the same arguments:
// every build computes with the former, so they must cost no more than the
// runtime's on Linux.  Each benchmark cycles through a fixed table of
// arguments spread over the function's usual range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/per_call.h"
#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"

namespace {

using qel_bench::arguments;
using qel_bench::kArgs;
using qel_bench::run;
using qel_bench::run2;

// The runtime's function through a pointer, so that the compiler does not
// replace it by a builtin of its own.
template <class F>
F *opaque(F *f) {
  benchmark::DoNotOptimize(f);
  return f;
}

#define QEL_BENCH_UNARY(name, lo, hi)                                                             \
  void BM_##name##_qel(benchmark::State &s) { run(s, arguments(lo, hi), qel::math::name); }      \
  void BM_##name##_libm(benchmark::State &s) {                                                  \
    double (*f)(double) = opaque<double(double)>(::name);                                        \
    run(s, arguments(lo, hi), f);                                                                \
  }                                                                                              \
  BENCHMARK(BM_##name##_qel);                                                                    \
  BENCHMARK(BM_##name##_libm)

QEL_BENCH_UNARY(exp, -700.0, 700.0);
QEL_BENCH_UNARY(expm1, -10.0, 10.0);
QEL_BENCH_UNARY(log, 1e-10, 1e10);
QEL_BENCH_UNARY(log1p, -0.9, 10.0);
QEL_BENCH_UNARY(log10, 1e-10, 1e10);
QEL_BENCH_UNARY(sin, -10.0, 10.0);
QEL_BENCH_UNARY(cos, -10.0, 10.0);
QEL_BENCH_UNARY(tan, -10.0, 10.0);
QEL_BENCH_UNARY(atan, -10.0, 10.0);
QEL_BENCH_UNARY(asin, -1.0, 1.0);
QEL_BENCH_UNARY(acos, -1.0, 1.0);
QEL_BENCH_UNARY(sinh, -10.0, 10.0);
QEL_BENCH_UNARY(cosh, -10.0, 10.0);
QEL_BENCH_UNARY(tanh, -10.0, 10.0);
QEL_BENCH_UNARY(cbrt, -1e6, 1e6);
QEL_BENCH_UNARY(erf, -5.0, 5.0);
QEL_BENCH_UNARY(erfc, -5.0, 10.0);

void BM_sin_large_qel(benchmark::State &s) { run(s, arguments(-1e5, 1e5), qel::math::sin); }
void BM_sin_large_libm(benchmark::State &s) { run(s, arguments(-1e5, 1e5), opaque<double(double)>(::sin)); }
BENCHMARK(BM_sin_large_qel);
BENCHMARK(BM_sin_large_libm);

void BM_lgamma_qel(benchmark::State &s) { run(s, arguments(0.1, 100.0), qel::math::lgamma); }
void BM_lgamma_libm(benchmark::State &s) { run(s, arguments(0.1, 100.0), opaque<double(double)>(::lgamma)); }
BENCHMARK(BM_lgamma_qel);
BENCHMARK(BM_lgamma_libm);

void BM_pow_qel(benchmark::State &s) { run2(s, arguments(0.01, 100.0), arguments(-20.0, 20.0, 7), qel::math::pow); }
void BM_pow_libm(benchmark::State &s) {
  run2(s, arguments(0.01, 100.0), arguments(-20.0, 20.0, 7), opaque<double(double, double)>(::pow));
}
BENCHMARK(BM_pow_qel);
BENCHMARK(BM_pow_libm);

void BM_atan2_qel(benchmark::State &s) { run2(s, arguments(-10.0, 10.0), arguments(-10.0, 10.0, 7), qel::math::atan2); }
void BM_atan2_libm(benchmark::State &s) {
  run2(s, arguments(-10.0, 10.0), arguments(-10.0, 10.0, 7), opaque<double(double, double)>(::atan2));
}
BENCHMARK(BM_atan2_qel);
BENCHMARK(BM_atan2_libm);

void BM_hypot_qel(benchmark::State &s) { run2(s, arguments(-10.0, 10.0), arguments(-10.0, 10.0, 7), qel::math::hypot); }
void BM_hypot_libm(benchmark::State &s) {
  run2(s, arguments(-10.0, 10.0), arguments(-10.0, 10.0, 7), opaque<double(double, double)>(::hypot));
}
BENCHMARK(BM_hypot_qel);
BENCHMARK(BM_hypot_libm);

// The library's sine and cosine with its exact reduction (qel_sin_cos)
// beside the C library's sincos, for |x| < 1e5, and the sine and cosine of
// 2 pi u for u in [0, 1) (Box-Muller's angle) by reducing u exactly.
void BM_qel_sin_cos(benchmark::State &s) {
  run(s, arguments(-1e5, 1e5), [](double x) {
    const qel::QelSinCos v = qel::qel_sin_cos(x);
    return v.sin + v.cos;
  });
}
void BM_sincos_libm(benchmark::State &s) {
  auto *f = opaque<void(double, double *, double *)>(::sincos);
  run(s, arguments(-1e5, 1e5), [f](double x) {
    double sn, cs;
    f(x, &sn, &cs);
    return sn + cs;
  });
}
void BM_qel_sin_cos_small(benchmark::State &s) {
  run(s, arguments(-3.0, 3.0), [](double x) {
    const qel::QelSinCos v = qel::qel_sin_cos(x);
    return v.sin + v.cos;
  });
}
void BM_sincos_small_libm(benchmark::State &s) {
  auto *f = opaque<void(double, double *, double *)>(::sincos);
  run(s, arguments(-3.0, 3.0), [f](double x) {
    double sn, cs;
    f(x, &sn, &cs);
    return sn + cs;
  });
}
// Arguments beyond 2^20 pi/2, where the reduction multiplies by the bits
// of 2/pi (Payne and Hanek).
void BM_qel_sin_cos_huge(benchmark::State &s) {
  run(s, arguments(1e7, 1e15), [](double x) {
    const qel::QelSinCos v = qel::qel_sin_cos(x);
    return v.sin + v.cos;
  });
}
void BM_sincos_huge_libm(benchmark::State &s) {
  auto *f = opaque<void(double, double *, double *)>(::sincos);
  run(s, arguments(1e7, 1e15), [f](double x) {
    double sn, cs;
    f(x, &sn, &cs);
    return sn + cs;
  });
}
void BM_qel_sin_cos_two_pi_u(benchmark::State &s) {
  run(s, arguments(0.0, 1.0), [](double u) {
    const qel::QelSinCos v = qel::qel_sin_cos_pi(2.0 * u);
    return v.sin + v.cos;
  });
}
BENCHMARK(BM_qel_sin_cos);
BENCHMARK(BM_sincos_libm);
BENCHMARK(BM_qel_sin_cos_small);
BENCHMARK(BM_sincos_small_libm);
BENCHMARK(BM_qel_sin_cos_huge);
BENCHMARK(BM_sincos_huge_libm);
BENCHMARK(BM_qel_sin_cos_two_pi_u);

}  // namespace

BENCHMARK_MAIN();
