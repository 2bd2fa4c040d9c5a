// How the routines of the nonparametric and basic-statistics chapters that
// take a sample grow with its size: each is timed at n = 1e3, 1e4 and 1e5
// (a routine whose output alone is quadratic in n, or whose input is
// bounded, at the sizes it admits).  The growth exponent of a routine is
// log10(t(1e5) / t(1e4)); a sort grows as n log n (about 1.05 here), a scan
// as n.  Two-sample and k-sample tests take n observations per sample.
//
// Data: uniform deviates on [0, 1) from std::mt19937_64 with a fixed seed,
// so every routine sees the same numbers; "ties" variants round them to
// 100 distinct values.  Inputs are formed outside the timed region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "nonparam/g07/qel_g07.h"
#include "nonparam/g08/qel_g08.h"
#include "nonparam/g10/qel_g10.h"
#include "nonparam/g11/qel_g11.h"
#include "nonparam/g12/qel_g12.h"

namespace {

using Vec = std::vector<double>;

// Each call seeds its own generator, so two calls with the same seed return identical vectors of
// values in [0, 1); the default seed gives every benchmark the same data, and the seeds 1 and 2
// used below give two samples that differ.
Vec uniform(int n, std::uint64_t seed = 20261216) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Vec x(static_cast<std::size_t>(n));
  for (double &v : x) v = u(gen);
  return x;
}

// Normal deviates by the inverse of the Normal distribution function of
// the uniform ones (std::normal_distribution differs between C++ runtimes).
Vec normal(int n, std::uint64_t seed = 20261216) {
  Vec x = uniform(n, seed);
  // The clamp keeps each probability inside [1e-12, 1 - 1e-12], because the uniform draw can be
  // exactly 0, and the inverse Normal distribution function is infinite at 0 and 1.
  for (double &v : x) v = g01fac(Qel_LowerTail, std::min(std::max(v, 1e-12), 1.0 - 1e-12), nullptr);
  return x;
}

// Takes its argument by value, so the caller's vector is left unchanged.
Vec with_ties(Vec x) {
  // Flooring at hundredths maps [0, 1) onto the 100 values 0, 0.01, ..., 0.99, e.g. 0.4567 gives
  // 45.67, then 45, then 0.45; a sample of 1000 then repeats each value about ten times.
  for (double &v : x) v = std::floor(v * 100.0) / 100.0;
  return x;
}

// Called once, after the timed loop, so rec holds the report of the last call only.
void finish(benchmark::State &state, const QelErrorRecord &rec) {
  // Warnings (positive codes the routines return with their results) are
  // not failures of the benchmark; only a refusal is.
  if (rec.code != 0 && rec.code < 0) state.SkipWithError(rec.message);
  // Records the sample size from range(0) as the n of this run.
  state.SetComplexityN(state.range(0));
}

// Every benchmark in this file carries the sample size n as its first argument.
int size(const benchmark::State &state) { return static_cast<int>(state.range(0)); }

// ---------------------------------------------------------------- g01

void BM_g01aac_summary(benchmark::State &state) {
  // The sample is drawn before the loop, so its cost stays out of the timing, and each iteration
  // sees the same numbers.
  const Vec x = normal(size(state));
  int nv = 0;
  double m, sd, sk, ku, lo, hi, wt;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01aac(size(state), x.data(), nullptr, &nv, &m, &sd, &sk, &ku, &lo, &hi, &wt, &rec);
    benchmark::DoNotOptimize(m);
  }
  finish(state, rec);
}

void BM_g01alc_five_number(benchmark::State &state) {
  const Vec x = normal(size(state));
  double s[5];
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01alc(size(state), x.data(), s, &rec);
    benchmark::DoNotOptimize(s);
  }
  finish(state, rec);
}

void BM_g01aec_frequency_table(benchmark::State &state) {
  const Vec x = normal(size(state));
  // With 20 classes the routine gets 19 boundaries in cint and 20 counts in ifreq.
  constexpr int kClasses = 20;
  Vec cint(kClasses - 1);
  std::vector<int> ifreq(kClasses);
  double lo, hi;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01aec(size(state), x.data(), kClasses, Qel_ClassBoundaryComp, cint.data(), ifreq.data(), &lo, &hi, &rec);
    benchmark::DoNotOptimize(ifreq.data());
  }
  finish(state, rec);
}

// The same table with n / 10 classes: each value finds its class by a
// search over the boundaries, so the cost grows with n times the number of
// classes searched.
void BM_g01aec_many_classes(benchmark::State &state) {
  const Vec x = normal(size(state));
  // At n = 1000 this gives 100 classes and 99 boundaries; at n = 1e5 it gives 10000 classes, so
  // about ten values fall in each class at every size.
  const int classes = size(state) / 10;
  Vec cint(static_cast<std::size_t>(classes - 1));
  std::vector<int> ifreq(static_cast<std::size_t>(classes));
  double lo, hi;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01aec(size(state), x.data(), classes, Qel_ClassBoundaryComp, cint.data(), ifreq.data(), &lo, &hi, &rec);
    benchmark::DoNotOptimize(ifreq.data());
  }
  finish(state, rec);
}

// Grouped moments: n class boundaries with n - 1 frequencies.
void BM_g01adc_grouped_moments(benchmark::State &state) {
  // Here n counts the class boundaries, not observations: k boundaries at 0, 0.5, 1, ... and k - 1
  // frequencies between them.
  const int k = size(state);
  Vec x(static_cast<std::size_t>(k));
  std::vector<int> f(static_cast<std::size_t>(k - 1));
  for (int i = 0; i < k; ++i) x[i] = i * 0.5;
  // Every frequency lies between 1 and 13: the first three are 1, 8 and 2, because (2 * 7) % 13 =
  // 1.
  for (int i = 0; i < k - 1; ++i) f[i] = 1 + (i * 7) % 13;
  double m, sd, sk, ku;
  int n = 0;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01adc(k, x.data(), f.data(), &m, &sd, &sk, &ku, &n, &rec);
    benchmark::DoNotOptimize(m);
  }
  finish(state, rec);
}

void BM_g01dhc_scores(benchmark::State &state) {
  const int n = size(state);
  // The score kind and the tie rule arrive as the second and third arguments set by scores, stored
  // there as int and cast back to their enum types.
  const Qel_ScoreKind kind = static_cast<Qel_ScoreKind>(state.range(1));
  const Qel_TieKind ties = static_cast<Qel_TieKind>(state.range(2));
  // Tied data, so the tie rule named by the third argument has ties to act on.
  const Vec x = with_ties(uniform(n));
  Vec r(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01dhc(kind, ties, n, x.data(), r.data(), &rec);
    benchmark::DoNotOptimize(r.data());
  }
  finish(state, rec);
}

void BM_g01dac_normal_scores_exact(benchmark::State &state) {
  const int n = size(state);
  // pp is output only; the routine receives nothing from the sample but its size.
  Vec pp(static_cast<std::size_t>(n));
  double err;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01dac(n, pp.data(), 1e-8, &err, &rec);
    benchmark::DoNotOptimize(pp.data());
  }
  finish(state, rec);
}

void BM_g01dbc_normal_scores_approx(benchmark::State &state) {
  const int n = size(state);
  Vec pp(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01dbc(n, pp.data(), &rec);
    benchmark::DoNotOptimize(pp.data());
  }
  finish(state, rec);
}

// The packed covariance matrix of the order statistics: n (n + 1) / 2
// outputs, so quadratic by what it returns.
void BM_g01dcc_order_covariance(benchmark::State &state) {
  const int n = size(state);
  Vec pp(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  // The approximate scores are computed once, outside the timed loop, and supply the sum of
  // squares and the last two entries passed to g01dcc.
  g01dbc(n, pp.data(), &rec);
  double sumsq = 0.0;
  for (double v : pp) sumsq += v * v;
  // The packed output holds n (n + 1) / 2 values: 4,501,500 doubles at n = 3000. For this reason
  // the benchmark is registered only at 1000 and 3000.
  Vec vec(static_cast<std::size_t>(n) * (n + 1) / 2);
  for (auto _ : state) {
    g01dcc(n, pp[n - 1], pp[n - 2], sumsq, vec.data(), &rec);
    benchmark::DoNotOptimize(vec.data());
  }
  finish(state, rec);
}

// Shapiro-Wilk W, coefficients computed (n is at most 2000).
void BM_g01ddc_shapiro_wilk(benchmark::State &state) {
  const int n = size(state);
  Vec x = normal(n);
  // Sorted once, before the loop, so the sort is not part of the measured time.
  std::sort(x.begin(), x.end());
  Vec a(static_cast<std::size_t>(n));
  double w, pw;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g01ddc(n, x.data(), 1, a.data(), &w, &pw, &rec);
    benchmark::DoNotOptimize(w);
  }
  finish(state, rec);
}

// ---------------------------------------------------------------- g07

void BM_g07dac_median_mad(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  Vec y(static_cast<std::size_t>(n));
  double me, md, sd;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g07dac(n, x.data(), y.data(), &me, &md, &sd, &rec);
    benchmark::DoNotOptimize(me);
  }
  finish(state, rec);
}

void BM_g07dbc_huber(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  Vec rs(static_cast<std::size_t>(n)), sx(static_cast<std::size_t>(n));
  double theta, sigma;
  int nit;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // sigma is passed by address, so it is reset on every iteration, and each call receives the
    // same starting value whatever the previous call left in it.
    sigma = -1.0;
    g07dbc(Qel_SigmaSimul, n, x.data(), Qel_HuberFun, 1.5, 0.0, 0.0, 0.0, 1.5, &theta, &sigma, 50, 1e-6, rs.data(),
           &nit, sx.data(), &rec);
    benchmark::DoNotOptimize(theta);
  }
  finish(state, rec);
}

// Clips t to [-1.5, 1.5]: psi(2.7) = 1.5, psi(-0.4) = -0.4. The void pointer is ignored; the call
// below passes nullptr for it.
double huber_psi(double t, void *) { return std::max(-1.5, std::min(1.5, t)); }
// Half the square of |t| capped at 1.5: chi(2.7) = 0.5 * 1.5 * 1.5 = 1.125, chi(0.4) = 0.08.
double huber_chi(double t, void *) {
  const double a = std::min(std::fabs(t), 1.5);
  return 0.5 * a * a;
}

void BM_g07dcc_user_m_estimate(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  Vec rs(static_cast<std::size_t>(n));
  double theta, sigma;
  int nit;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // theta and sigma are passed by address, so they are restored before each call, and every
    // iteration starts from the same estimates.
    theta = 0.0;
    sigma = 1.0;
    g07dcc(huber_chi, huber_psi, 1, n, x.data(), 0.3631, &theta, &sigma, 50, 1e-6, rs.data(), &nit, nullptr, &rec);
    benchmark::DoNotOptimize(theta);
  }
  finish(state, rec);
}

void BM_g07ddc_trimmed_mean(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  Vec sx(static_cast<std::size_t>(n));
  double tm, wm, tv, wv;
  int k;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g07ddc(n, x.data(), 0.1, &tm, &wm, &tv, &wv, &k, sx.data(), &rec);
    benchmark::DoNotOptimize(tm);
  }
  finish(state, rec);
}

// Censored Normal sample: every fifth observation right-censored.
void BM_g07bbc_censored_normal(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  // All censoring values are zero; only the flags in ic mark which observations are censored.
  const Vec xc(static_cast<std::size_t>(n), 0.0);
  std::vector<int> ic(static_cast<std::size_t>(n));
  // The flag is 1 at indices 4, 9, 14, ..., i.e. one observation in five: 200 of 1000.
  for (int i = 0; i < n; ++i) ic[i] = (i % 5 == 4) ? 1 : 0;
  double mu, sig, semu, sesig, corr, dev;
  int nobs[4], nit;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // Reset for the same reason as sigma in the Huber benchmark: it is passed by address.
    sig = -1.0;
    g07bbc(Qel_CE_NR, n, x.data(), xc.data(), ic.data(), &mu, &sig, 1e-6, 100, &semu, &sesig, &corr, &dev, nobs,
           &nit, &rec);
    benchmark::DoNotOptimize(mu);
  }
  finish(state, rec);
}

void BM_g07eac_location_interval(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  double th, tl, tu, cl, wl, wu;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // The second argument, set by methods, holds Qel_RCI_Exact or Qel_RCI_Approx as an int, cast
    // back to the enum.
    g07eac(static_cast<Qel_RankCIMethod>(state.range(1)), n, x.data(), 0.95, &th, &tl, &tu, &cl, &wl, &wu, &rec);
    benchmark::DoNotOptimize(th);
  }
  finish(state, rec);
}

void BM_g07ebc_shift_interval(benchmark::State &state) {
  const int n = size(state);
  // Seeds 1 and 2 give two different samples. Adding 0.25 to every y makes the true shift between
  // the samples 0.25.
  const Vec x = normal(n, 1);
  Vec y = normal(n, 2);
  for (double &v : y) v += 0.25;
  double th, tl, tu, cl, ul, uu;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g07ebc(static_cast<Qel_RankCIMethod>(state.range(1)), n, x.data(), n, y.data(), 0.95, &th, &tl, &tu, &cl, &ul,
           &uu, &rec);
    benchmark::DoNotOptimize(th);
  }
  finish(state, rec);
}

// ---------------------------------------------------------------- g08

void BM_g08aac_sign_test(benchmark::State &state) {
  const int n = size(state);
  // Two uniform samples of equal length from different seeds, paired element by element.
  const Vec x = uniform(n, 1), y = uniform(n, 2);
  int is, nt;
  double p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08aac(n, x.data(), y.data(), &is, &p, &nt, &rec);
    benchmark::DoNotOptimize(p);
  }
  finish(state, rec);
}

void BM_g08acc_median_test(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n, 1), y = uniform(n, 2);
  int i1, i2;
  double p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08acc(n, x.data(), n, y.data(), &i1, &i2, &p, &rec);
    benchmark::DoNotOptimize(p);
  }
  finish(state, rec);
}

// Friedman: three treatments in n blocks.
void BM_g08aec_friedman(benchmark::State &state) {
  const int n = size(state);
  // One block of 3 n uniforms holds the three treatments over n blocks, with n passed as the
  // stride.
  const Vec x = uniform(3 * n);
  double fr, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08aec(3, n, x.data(), n, &fr, &p, &rec);
    benchmark::DoNotOptimize(fr);
  }
  finish(state, rec);
}

// Kruskal-Wallis: three samples of n.
void BM_g08afc_kruskal_wallis(benchmark::State &state) {
  const int n = size(state);
  // The three samples are pooled in one array of 3 n tied values; l gives each sample's size, and
  // those sizes sum to the length passed.
  const Vec x = with_ties(uniform(3 * n));
  const int l[3] = {n, n, n};
  double h, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08afc(3, l, x.data(), 3 * n, &h, &p, &rec);
    benchmark::DoNotOptimize(h);
  }
  finish(state, rec);
}

void BM_g08agc_signed_rank(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n);
  double w, z, p;
  int n1;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // The location tested is 0.5, the centre of the uniform distribution on [0, 1).
    g08agc(n, x.data(), 0.5, Qel_TwoTail, Qel_IncSignZerosN, &w, &z, &p, &n1, &rec);
    benchmark::DoNotOptimize(w);
  }
  finish(state, rec);
}

void BM_g08amc_rank_sum(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n, 1), y = uniform(n, 2);
  double u, z, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08amc(n, x.data(), n, y.data(), Qel_TwoTail, Qel_CompProbApprox, &u, &z, &p, &rec);
    benchmark::DoNotOptimize(u);
  }
  finish(state, rec);
}

// One-sample Kolmogorov-Smirnov against the Normal, parameters estimated
// (range(1) 1) or the uniform on [0, 1] supplied (0).
void BM_g08cbc_ks_one_sample(benchmark::State &state) {
  const int n = size(state);
  // The second argument selects the case: 1 tests Normal data against the Normal with estimated
  // parameters, and 0 tests uniform data against the uniform with par {0, 1} supplied.
  const bool estimated = state.range(1) != 0;
  const Vec x = estimated ? normal(n) : uniform(n);
  double par[2] = {0.0, 1.0};
  double d, z, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08cbc(n, x.data(), estimated ? Qel_Normal : Qel_Uniform, par, estimated ? Qel_ParaEstimated : Qel_ParaSupplied,
           Qel_TestStatisticsDAbs, &d, &z, &p, &rec);
    benchmark::DoNotOptimize(d);
  }
  finish(state, rec);
}

void BM_g08cdc_ks_two_sample(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n, 1), y = uniform(n, 2);
  double d, z, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08cdc(n, x.data(), n, y.data(), Qel_TestStatisticsDAbs, &d, &z, &p, &rec);
    benchmark::DoNotOptimize(d);
  }
  finish(state, rec);
}

// Chi-square goodness of fit of n classes of a Normal sample.
void BM_g08cgc_chisq_fit(benchmark::State &state) {
  // The class count is n / 10, so the total of the observed frequencies (10 per class) equals n.
  const int nclass = size(state) / 10;
  Vec cint(static_cast<std::size_t>(nclass - 1));
  std::vector<int> ifreq(static_cast<std::size_t>(nclass), 10);
  // The boundaries are Normal quantiles at (i + 1) / nclass, so every class has probability 1 /
  // nclass. At n = 1000: 100 classes, with boundaries at the 0.01, ..., 0.99 quantiles, and an
  // expected count of 10 matching each observed count.
  for (int i = 0; i < nclass - 1; ++i) cint[i] = g01fac(Qel_LowerTail, (i + 1.0) / nclass, nullptr);
  const double par[2] = {0.0, 1.0};
  Vec eval(static_cast<std::size_t>(nclass)), chisqi(static_cast<std::size_t>(nclass));
  double chi, p;
  int ndf;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08cgc(nclass, ifreq.data(), cint.data(), Qel_Normal, par, 0, nullptr, &chi, &p, &ndf, eval.data(),
           chisqi.data(), &rec);
    benchmark::DoNotOptimize(chi);
  }
  finish(state, rec);
}

void BM_g08eac_runs_up(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n);
  int nruns;
  double chi, df, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08eac(n, x.data(), 6, &nruns, &chi, &df, &p, &rec);
    benchmark::DoNotOptimize(chi);
  }
  finish(state, rec);
}

void BM_g08ebc_pairs(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n);
  double chi, df, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08ebc(n, x.data(), 10, 1, &chi, &df, &p, &rec);
    benchmark::DoNotOptimize(chi);
  }
  finish(state, rec);
}

void BM_g08ecc_triplets(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n);
  double chi, df, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08ecc(n, x.data(), 5, &chi, &df, &p, &rec);
    benchmark::DoNotOptimize(chi);
  }
  finish(state, rec);
}

void BM_g08edc_gaps(benchmark::State &state) {
  const int n = size(state);
  const Vec x = uniform(n);
  double chi, df, p;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08edc(n, x.data(), 0, 10, 0.0, 0.5, 1.0, &chi, &df, &p, &rec);
    benchmark::DoNotOptimize(chi);
  }
  finish(state, rec);
}

// Rank regression on two covariates in one sample of n; vapvec holds
// n (n + 1) / 2 score covariances, so the output alone is quadratic.
void BM_g08rac_rank_regression(benchmark::State &state) {
  const int n = size(state);
  constexpr int kP = 2;
  // x holds n rows of two covariates in row-major order; x[2 i] and x[2 i + 1] are the covariates
  // of observation i.
  const Vec x = normal(n * kP, 3);
  Vec y = normal(n, 4);
  // The response is Normal noise plus 0.5 times the first covariate minus 0.25 times the second.
  for (int i = 0; i < n; ++i) y[i] += 0.5 * x[2 * i] - 0.25 * x[2 * i + 1];
  const int nv[1] = {n};
  Vec parvar((kP + 1) * kP), zin(static_cast<std::size_t>(n)), eta(static_cast<std::size_t>(n));
  // vapvec grows as n (n + 1) / 2, so this benchmark runs only at 1000 and 3000.
  Vec vapvec(static_cast<std::size_t>(n) * (n + 1) / 2), parest(4 * kP + 1);
  std::vector<int> irank(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08rac(Qel_RowMajor, 1, nv, y.data(), kP, x.data(), kP, 1, n, 1e-8, parvar.data(), kP, irank.data(), zin.data(),
           eta.data(), vapvec.data(), parest.data(), &rec);
    benchmark::DoNotOptimize(parest.data());
  }
  finish(state, rec);
}

void BM_g08rbc_censored_rank_regression(benchmark::State &state) {
  const int n = size(state);
  constexpr int kP = 2;
  const Vec x = normal(n * kP, 3);
  Vec y = normal(n, 4);
  for (int i = 0; i < n; ++i) y[i] += 0.5 * x[2 * i] - 0.25 * x[2 * i + 1];
  std::vector<int> icen(static_cast<std::size_t>(n));
  // The flag is 1 for one observation in five (i = 4, 9, ...), the same pattern as in the censored
  // Normal benchmark.
  for (int i = 0; i < n; ++i) icen[i] = (i % 5 == 4) ? 1 : 0;
  const int nv[1] = {n};
  Vec parvar((kP + 1) * kP), zin(static_cast<std::size_t>(n)), eta(static_cast<std::size_t>(n));
  Vec vapvec(static_cast<std::size_t>(n) * (n + 1) / 2), parest(4 * kP + 1);
  std::vector<int> irank(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  for (auto _ : state) {
    g08rbc(Qel_RowMajor, 1, nv, y.data(), kP, x.data(), kP, icen.data(), 0.0, n, 1e-8, parvar.data(), kP,
           irank.data(), zin.data(), eta.data(), vapvec.data(), parest.data(), &rec);
    benchmark::DoNotOptimize(parest.data());
  }
  finish(state, rec);
}

// ---------------------------------------------------------------- g10

void BM_g10zac_sort_merge(benchmark::State &state) {
  const int n = size(state);
  // x carries ties (100 distinct values), so the sort-and-merge step has repeated x values to
  // combine; y is left continuous.
  const Vec x = with_ties(uniform(n, 1)), y = uniform(n, 2);
  Vec xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
  int nord;
  double rss;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g10zac(n, x.data(), y.data(), nullptr, &nord, xs.data(), ys.data(), w.data(), &rss, &rec);
    benchmark::DoNotOptimize(rss);
  }
  finish(state, rec);
}

void BM_g10cac_running_medians(benchmark::State &state) {
  const int n = size(state);
  const Vec y = normal(n);
  Vec s(static_cast<std::size_t>(n)), r(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  for (auto _ : state) {
    // The second argument carries the smoother, Qel_4253H or Qel_3RSSH, as registered below.
    g10cac(static_cast<int>(state.range(1)), n, y.data(), s.data(), r.data(), &rec);
    benchmark::DoNotOptimize(s.data());
  }
  finish(state, rec);
}

void BM_g10bac_density(benchmark::State &state) {
  const int n = size(state);
  const Vec x = normal(n);
  // The grid has a fixed size of 1024 points on [-8, 8], so the output does not grow with n; only
  // the pass over the sample does.
  constexpr int kNs = 1024;
  Vec s(kNs), t(kNs);
  QelErrorRecord rec{};
  for (auto _ : state) {
    g10bac(n, x.data(), 0.2, -8.0, 8.0, kNs, s.data(), t.data(), &rec);
    benchmark::DoNotOptimize(s.data());
  }
  finish(state, rec);
}

// Builds a smoothing test case with strictly increasing abscissae i / n on [0, 1), and responses
// sin(6 x) plus Normal noise scaled by 0.2.
struct SplineData {
  Vec x, y;
  explicit SplineData(int n) : x(static_cast<std::size_t>(n)), y(normal(n)) {
    for (int i = 0; i < n; ++i) {
      x[i] = i / static_cast<double>(n);
      y[i] = 0.2 * y[i] + std::sin(6.0 * x[i]);
    }
  }
};

void BM_g10abc_spline_fit(benchmark::State &state) {
  const int n = size(state);
  const SplineData d(n);
  Vec yhat(static_cast<std::size_t>(n)), c(3 * static_cast<std::size_t>(n - 1)), res(static_cast<std::size_t>(n)),
      h(static_cast<std::size_t>(n)), comm(9 * static_cast<std::size_t>(n) + 13);
  double rss, df;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g10abc(Qel_SmoothFitFull, n, d.x.data(), d.y.data(), nullptr, 1e-3, yhat.data(), c.data(), &rss, &df, res.data(),
           h.data(), comm.data(), &rec);
    benchmark::DoNotOptimize(rss);
  }
  finish(state, rec);
}

void BM_g10acc_spline_gcv(benchmark::State &state) {
  const int n = size(state);
  const SplineData d(n);
  Vec yhat(static_cast<std::size_t>(n)), c(3 * static_cast<std::size_t>(n - 1)), res(static_cast<std::size_t>(n)),
      h(static_cast<std::size_t>(n));
  double rss, df, crit, rho;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g10acc(Qel_SmoothParamGCV, n, d.x.data(), d.y.data(), nullptr, yhat.data(), c.data(), &rss, &df, res.data(),
           h.data(), &crit, &rho, 10.0, 1e-3, 40, &rec);
    benchmark::DoNotOptimize(rss);
  }
  finish(state, rec);
}

// ---------------------------------------------------------------- g11

// Two factors of 10 and 20 levels (200 cells).
struct Factors {
  // Stores two factor codes per observation, both starting at 1. Because 7 shares no factor with
  // 10, and 13 none with 20, the codes cycle through every level of their factor.
  std::vector<int> f;
  explicit Factors(int n) : f(2 * static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      f[2 * i] = 1 + (i * 7) % 10;
      f[2 * i + 1] = 1 + (i * 13) % 20;
    }
  }
};

void BM_g11bac_table_stat(benchmark::State &state) {
  const int n = size(state);
  const Factors fa(n);
  const Vec y = normal(n);
  const int sf[2] = {1, 1}, lfac[2] = {10, 20};
  constexpr int kCells = 200;
  Vec table(kCells), auxt(2 * kCells);
  std::vector<int> icount(kCells), idim(2);
  int ncells, ndim;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // The second argument holds the statistic kind from the registration, Qel_TableStatsAv or
    // Qel_TableStatsVar.
    g11bac(static_cast<Qel_TableStatKind>(state.range(1)), Qel_TableUpdateI, Qel_NoWeights, n, 2, sf, lfac,
           fa.f.data(), 2, y.data(), nullptr, table.data(), kCells, &ncells, &ndim, idim.data(), icount.data(),
           auxt.data(), &rec);
    benchmark::DoNotOptimize(table.data());
  }
  finish(state, rec);
}

void BM_g11bbc_table_percentile(benchmark::State &state) {
  const int n = size(state);
  const Factors fa(n);
  const Vec y = normal(n);
  const int sf[2] = {1, 1}, lfac[2] = {10, 20};
  constexpr int kCells = 200;
  Vec table(kCells);
  std::vector<int> icount(kCells), idim(2);
  int ncells, ndim;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g11bbc(Qel_TabulateVarCont, n, 2, sf, lfac, fa.f.data(), 2, 50.0, y.data(), nullptr, table.data(), kCells,
           &ncells, &ndim, idim.data(), icount.data(), &rec);
    benchmark::DoNotOptimize(table.data());
  }
  finish(state, rec);
}

// ---------------------------------------------------------------- g12

// Exponential failure times with every fourth observation censored.
struct Survival {
  Vec t;
  std::vector<int> ic;
  // -log1p(-u) turns a uniform u in [0, 1) into a finite exponential time with rate 1; u = 0.5
  // gives ln 2 ≈ 0.693. ic flags one observation in four (i = 3, 7, ...) as censored.
  explicit Survival(int n) : t(uniform(n, 5)), ic(static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      t[i] = -std::log1p(-t[i]);
      ic[i] = (i % 4 == 3) ? 1 : 0;
    }
  }
};

void BM_g12aac_product_limit(benchmark::State &state) {
  const int n = size(state);
  const Survival s(n);
  Vec et(static_cast<std::size_t>(n)), sv(static_cast<std::size_t>(n)), se(static_cast<std::size_t>(n));
  int nd;
  QelErrorRecord rec{};
  for (auto _ : state) {
    g12aac(n, s.t.data(), s.ic.data(), nullptr, &nd, et.data(), sv.data(), se.data(), &rec);
    benchmark::DoNotOptimize(sv.data());
  }
  finish(state, rec);
}

void BM_g12bac_proportional_hazards(benchmark::State &state) {
  const int n = size(state);
  constexpr int kM = 2;
  const Survival s(n);
  const Vec z = normal(n * kM, 6);
  const int sz[kM] = {1, 1};
  Vec b(kM), se(kM), sc(kM), cov(kM * (kM + 1) / 2), res(static_cast<std::size_t>(n)),
      et(static_cast<std::size_t>(n)), sv(static_cast<std::size_t>(n));
  double dev;
  int nd;
  QelErrorRecord rec{};
  for (auto _ : state) {
    // b is passed by address, so it is set back to zero before each call, and every fit starts
    // from the same coefficients rather than from the previous fit.
    std::fill(b.begin(), b.end(), 0.0);
    g12bac(n, kM, 0, z.data(), kM, sz, kM, s.t.data(), s.ic.data(), nullptr, nullptr, &dev, b.data(), se.data(),
           sc.data(), cov.data(), res.data(), &nd, et.data(), sv.data(), 1, n, 1e-6, 30, 0, nullptr, &rec);
    benchmark::DoNotOptimize(dev);
  }
  finish(state, rec);
}

// ---------------------------------------------------------------- sizes

void sizes(benchmark::internal::Benchmark *b) {
  // The three decades give the growth exponent log10(t(1e5) / t(1e4)).
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void scores(benchmark::internal::Benchmark *b) {
  // Registers 3 kinds × 3 tie rules × 3 sizes = 27 runs; the argument order {n, kind, ties}
  // matches range(0), range(1) and range(2) in BM_g01dhc_scores.
  for (const int kind : {Qel_RankScores, Qel_NormalScores, Qel_SavageScores})
    for (const int ties : {Qel_AverageTies, Qel_RandomTies, Qel_IgnoreTies})
      for (const int n : {1000, 10000, 100000}) b->Args({n, kind, ties});
  b->Unit(benchmark::kMillisecond);
}

void methods(benchmark::internal::Benchmark *b) {
  // Registers 2 methods × 3 sizes = 6 runs, with n first so that size() reads it.
  for (const int m : {Qel_RCI_Exact, Qel_RCI_Approx})
    for (const int n : {1000, 10000, 100000}) b->Args({n, m});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_g01aac_summary)->Apply(sizes);
BENCHMARK(BM_g01alc_five_number)->Apply(sizes);
BENCHMARK(BM_g01aec_frequency_table)->Apply(sizes);
BENCHMARK(BM_g01aec_many_classes)->Apply(sizes);
BENCHMARK(BM_g01adc_grouped_moments)->Apply(sizes);
BENCHMARK(BM_g01dhc_scores)->Apply(scores);
BENCHMARK(BM_g01dac_normal_scores_exact)->Apply(sizes);
BENCHMARK(BM_g01dbc_normal_scores_approx)->Apply(sizes);
// Only two sizes, because the output grows as n squared.
BENCHMARK(BM_g01dcc_order_covariance)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g01ddc_shapiro_wilk)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g07dac_median_mad)->Apply(sizes);
BENCHMARK(BM_g07dbc_huber)->Apply(sizes);
BENCHMARK(BM_g07dcc_user_m_estimate)->Apply(sizes);
BENCHMARK(BM_g07ddc_trimmed_mean)->Apply(sizes);
BENCHMARK(BM_g07bbc_censored_normal)->Apply(sizes);
BENCHMARK(BM_g07eac_location_interval)->Apply(methods);
BENCHMARK(BM_g07ebc_shift_interval)->Apply(methods);
BENCHMARK(BM_g08aac_sign_test)->Apply(sizes);
BENCHMARK(BM_g08acc_median_test)->Apply(sizes);
BENCHMARK(BM_g08aec_friedman)->Apply(sizes);
BENCHMARK(BM_g08afc_kruskal_wallis)->Apply(sizes);
BENCHMARK(BM_g08agc_signed_rank)->Apply(sizes);
BENCHMARK(BM_g08amc_rank_sum)->Apply(sizes);
// The second argument, 0 or 1, selects the supplied-uniform or estimated-Normal case.
BENCHMARK(BM_g08cbc_ks_one_sample)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g08cdc_ks_two_sample)->Apply(sizes);
BENCHMARK(BM_g08cgc_chisq_fit)->Apply(sizes);
BENCHMARK(BM_g08eac_runs_up)->Apply(sizes);
BENCHMARK(BM_g08ebc_pairs)->Apply(sizes);
BENCHMARK(BM_g08ecc_triplets)->Apply(sizes);
BENCHMARK(BM_g08edc_gaps)->Apply(sizes);
// Limited to 1000 and 3000, like the order covariance: vapvec is quadratic in n.
BENCHMARK(BM_g08rac_rank_regression)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g08rbc_censored_rank_regression)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g10zac_sort_merge)->Apply(sizes);
BENCHMARK(BM_g10cac_running_medians)->ArgsProduct({{1000, 10000, 100000}, {Qel_4253H, Qel_3RSSH}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g10bac_density)->Apply(sizes);
BENCHMARK(BM_g10abc_spline_fit)->Apply(sizes);
BENCHMARK(BM_g10acc_spline_gcv)->Apply(sizes);
// Each size is run with both statistic kinds.
BENCHMARK(BM_g11bac_table_stat)
    ->ArgsProduct({{1000, 10000, 100000}, {Qel_TableStatsAv, Qel_TableStatsVar}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_g11bbc_table_percentile)->Apply(sizes);
BENCHMARK(BM_g12aac_product_limit)->Apply(sizes);
BENCHMARK(BM_g12bac_proportional_hazards)->Apply(sizes);

BENCHMARK_MAIN();
