// Nanoseconds per call of the elementary, error and Bessel functions beside
// the C library's counterparts, on the same arguments.  Each benchmark cycles
// through a fixed table of arguments spread over the function's usual
// ranges, so every region of the routine is visited.
#include <benchmark/benchmark.h>

#include <math.h>  // j0, j1, y0, y1

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/per_call.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"

namespace {

using qel_bench::arguments;
using qel_bench::kArgs;
using qel_bench::run;
using qel_bench::run2;

QelErrorRecord g_record{};

#define QEL_BENCH_PAIR(name, lo, hi, ours, theirs)                                      \
  void BM_##name##_qel(benchmark::State &s) { run(s, arguments(lo, hi), ours); }       \
  void BM_##name##_libm(benchmark::State &s) { run(s, arguments(lo, hi), theirs); }    \
  BENCHMARK(BM_##name##_qel);                                                           \
  BENCHMARK(BM_##name##_libm)

QEL_BENCH_PAIR(log1p, -0.9, 3.0, [](double x) { return s01bac(x, nullptr); },
               [](double x) { return std::log1p(x); });
QEL_BENCH_PAIR(tan, -10.0, 10.0, [](double x) { return s07aac(x, nullptr); },
               [](double x) { return std::tan(x); });
QEL_BENCH_PAIR(tanh, -5.0, 5.0, [](double x) { return s10aac(x); }, [](double x) { return std::tanh(x); });
QEL_BENCH_PAIR(sinh, -10.0, 10.0, [](double x) { return s10abc(x, nullptr); },
               [](double x) { return std::sinh(x); });
QEL_BENCH_PAIR(cosh, -10.0, 10.0, [](double x) { return s10acc(x, nullptr); },
               [](double x) { return std::cosh(x); });
QEL_BENCH_PAIR(atanh, -0.99, 0.99, [](double x) { return s11aac(x, nullptr); },
               [](double x) { return std::atanh(x); });
QEL_BENCH_PAIR(asinh, -10.0, 10.0, [](double x) { return s11abc(x); }, [](double x) { return std::asinh(x); });
QEL_BENCH_PAIR(acosh, 1.0, 10.0, [](double x) { return s11acc(x, nullptr); },
               [](double x) { return std::acosh(x); });
QEL_BENCH_PAIR(erf, -5.0, 5.0, [](double x) { return s15aec(x); }, [](double x) { return std::erf(x); });
QEL_BENCH_PAIR(erfc, -5.0, 10.0, [](double x) { return s15adc(x); }, [](double x) { return std::erfc(x); });
QEL_BENCH_PAIR(normal_lower, -8.0, 8.0, [](double x) { return s15abc(x); },
               [](double x) { return 0.5 * std::erfc(-x * M_SQRT1_2); });
QEL_BENCH_PAIR(normal_upper, -8.0, 8.0, [](double x) { return s15acc(x); },
               [](double x) { return 0.5 * std::erfc(x * M_SQRT1_2); });

// Without a counterpart in the C library.
void BM_dawson_qel(benchmark::State &s) { run(s, arguments(-10.0, 10.0), [](double x) { return s15afc(x); }); }
BENCHMARK(BM_dawson_qel);

// With an error record: the success report fills the record on each call.
void BM_log1p_qel_record(benchmark::State &s) {
  run(s, arguments(-0.9, 3.0), [](double x) { return s01bac(x, &g_record); });
}
BENCHMARK(BM_log1p_qel_record);
void BM_tan_qel_record(benchmark::State &s) {
  run(s, arguments(-10.0, 10.0), [](double x) { return s07aac(x, &g_record); });
}
BENCHMARK(BM_tan_qel_record);

// The by-reference twins with their coded record.
void BM_log1p_worker(benchmark::State &s) {
  run(s, arguments(-0.9, 3.0), [](double x) {
    char errbuf[200];
    int ifail = 1;
    return qel::S01BAF(&x, errbuf, 200, &ifail);
  });
}
BENCHMARK(BM_log1p_worker);
void BM_tan_worker(benchmark::State &s) {
  run(s, arguments(-10.0, 10.0), [](double x) {
    char errbuf[200];
    int ifail = 1;
    return qel::S07AAF(&x, errbuf, 200, &ifail);
  });
}
BENCHMARK(BM_tan_worker);

// Gamma and log-gamma beside tgamma and lgamma; arguments spread over the
// reduction (with its product of up to 169 factors) and Stirling's formula.
QEL_BENCH_PAIR(gamma_small, 0.01, 15.0, [](double x) { return s14aac(x, nullptr); },
               [](double x) { return std::tgamma(x); });
QEL_BENCH_PAIR(gamma_large, 15.0, 170.0, [](double x) { return s14aac(x, nullptr); },
               [](double x) { return std::tgamma(x); });
QEL_BENCH_PAIR(gamma_negative, -30.0, -0.01, [](double x) { return s14aac(x, nullptr); },
               [](double x) { return std::tgamma(x); });
QEL_BENCH_PAIR(lgamma_small, 0.01, 15.0, [](double x) { return s14abc(x, nullptr); },
               [](double x) { return std::lgamma(x); });
QEL_BENCH_PAIR(lgamma_large, 15.0, 1e7, [](double x) { return s14abc(x, nullptr); },
               [](double x) { return std::lgamma(x); });
void BM_lgamma_worker(benchmark::State &s) {
  run(s, arguments(0.01, 15.0), [](double x) {
    char errbuf[200];
    int ifail = 1;
    return qel::S14ABF(&x, errbuf, 200, &ifail);
  });
}
BENCHMARK(BM_lgamma_worker);

// Incomplete gamma ratios and the psi family (no C library counterpart).
void BM_incgamma_qel(benchmark::State &s) {
  const auto as = arguments(0.1, 60.0);
  // The same generator draws both lists: reversed, x no longer follows a,
  // and the pairs fall in every region (series, continued fraction, small
  // x, the transition near x = a).
  auto xs = arguments(0.01, 80.0);
  std::reverse(xs.begin(), xs.end());
  for (auto _ : s) {
    for (int i = 0; i < kArgs; ++i) {
      double p, q;
      s14bac(as[static_cast<std::size_t>(i)], xs[static_cast<std::size_t>(i)], 0.0, &p, &q, nullptr);
      benchmark::DoNotOptimize(p);
    }
  }
  s.counters["per_call"] =
      benchmark::Counter(kArgs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_incgamma_qel);
void BM_psi_qel(benchmark::State &s) { run(s, arguments(0.01, 50.0), [](double x) { return s14aec(x, 0, nullptr); }); }
BENCHMARK(BM_psi_qel);

// Bessel functions J0, J1, Y0, Y1 beside the C library's j0, j1, y0, y1:
// below 8 (the Chebyshev series), from 8 to 1000 and from 1000 to 1e15 (the
// modulus polynomials with the exactly reduced sine and cosine).
QEL_BENCH_PAIR(j0_small, -8.0, 8.0, [](double x) { return s17aec(x, nullptr); }, [](double x) { return ::j0(x); });
QEL_BENCH_PAIR(j0_large, 8.0, 1e3, [](double x) { return s17aec(x, nullptr); }, [](double x) { return ::j0(x); });
QEL_BENCH_PAIR(j0_huge, 1e3, 1e15, [](double x) { return s17aec(x, nullptr); }, [](double x) { return ::j0(x); });
QEL_BENCH_PAIR(j1_small, -8.0, 8.0, [](double x) { return s17afc(x, nullptr); }, [](double x) { return ::j1(x); });
QEL_BENCH_PAIR(j1_large, 8.0, 1e3, [](double x) { return s17afc(x, nullptr); }, [](double x) { return ::j1(x); });
QEL_BENCH_PAIR(y0_small, 0.01, 8.0, [](double x) { return s17acc(x, nullptr); }, [](double x) { return ::y0(x); });
QEL_BENCH_PAIR(y0_large, 8.0, 1e3, [](double x) { return s17acc(x, nullptr); }, [](double x) { return ::y0(x); });
QEL_BENCH_PAIR(y1_small, 0.01, 8.0, [](double x) { return s17adc(x, nullptr); }, [](double x) { return ::y1(x); });
QEL_BENCH_PAIR(y1_large, 8.0, 1e3, [](double x) { return s17adc(x, nullptr); }, [](double x) { return ::y1(x); });
void BM_j0_qel_record(benchmark::State &s) {
  run(s, arguments(-8.0, 8.0), [](double x) { return s17aec(x, &g_record); });
}
BENCHMARK(BM_j0_qel_record);

// Airy and modified Bessel functions (no C library counterpart).
void BM_airy_ai_qel(benchmark::State &s) {
  run(s, arguments(-20.0, 20.0), [](double x) { return s17agc(x, nullptr); });
}
BENCHMARK(BM_airy_ai_qel);
void BM_airy_ai_far_qel(benchmark::State &s) {
  run(s, arguments(-1e9, -5.0), [](double x) { return s17agc(x, nullptr); });
}
BENCHMARK(BM_airy_ai_far_qel);
// The ranges where the oscillating functions take the library's exactly
// reduced sine and cosine: Airy Ai and Bi on (-100, -5), Kelvin ber and bei
// on (8, 40), Si and Ci on (4, 1e3), the Fresnel integrals on (3, 1e3).
void BM_airy_ai_osc_qel(benchmark::State &s) {
  run(s, arguments(-100.0, -5.0), [](double x) { return s17agc(x, nullptr); });
}
BENCHMARK(BM_airy_ai_osc_qel);
void BM_airy_bi_osc_qel(benchmark::State &s) {
  run(s, arguments(-100.0, -5.0), [](double x) { return s17ahc(x, nullptr); });
}
BENCHMARK(BM_airy_bi_osc_qel);
void BM_ber_qel(benchmark::State &s) { run(s, arguments(8.0, 40.0), [](double x) { return s19aac(x, nullptr); }); }
BENCHMARK(BM_ber_qel);
void BM_bei_qel(benchmark::State &s) { run(s, arguments(8.0, 40.0), [](double x) { return s19abc(x, nullptr); }); }
BENCHMARK(BM_bei_qel);
void BM_si_qel(benchmark::State &s) { run(s, arguments(4.0, 1e3), [](double x) { return s13adc(x); }); }
BENCHMARK(BM_si_qel);
void BM_ci_qel(benchmark::State &s) { run(s, arguments(4.0, 1e3), [](double x) { return s13acc(x, nullptr); }); }
BENCHMARK(BM_ci_qel);
void BM_fresnel_s_qel(benchmark::State &s) { run(s, arguments(3.0, 1e3), [](double x) { return s20acc(x); }); }
BENCHMARK(BM_fresnel_s_qel);
void BM_fresnel_c_qel(benchmark::State &s) { run(s, arguments(3.0, 1e3), [](double x) { return s20adc(x); }); }
BENCHMARK(BM_fresnel_c_qel);
void BM_k0_qel(benchmark::State &s) { run(s, arguments(0.01, 50.0), [](double x) { return s18acc(x, nullptr); }); }
BENCHMARK(BM_k0_qel);
void BM_i0_qel(benchmark::State &s) { run(s, arguments(-50.0, 50.0), [](double x) { return s18aec(x, nullptr); }); }
BENCHMARK(BM_i0_qel);

}  // namespace

BENCHMARK_MAIN();
