// The univariate spectrum routines: the lag-window weights, taper and
// corrections in both flavours, the lag-window spectrum g13cac and the
// smoothed periodogram g13cbc against sums recomputed in numpy and against
// R (tools/gen_spectrum_reference.py), with their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/services.h"
#include "testing/failure_table.h"
#include "timeseries/spectral/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/spectral/tests/spectrum_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::spectrum;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr int kN = static_cast<int>(std::size(ref::kSeries));
constexpr double kPi = std::numbers::pi;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// The limit factors come from chi-square deviates found to a relative
// tolerance of 5e-6.
constexpr double kLimitTolerance = 1e-5;

// ---- Auxiliaries

// Window weights at points where each formula is exact in binary.
TEST(SpectralWindows, LagWindowWeights) {
  struct Case {
    int code;
    double x, w;
  };
  const Case cases[] = {
      {1, 0.3, 1.0},   {2, 0.25, 0.75},  {2, 1.0, 0.0},     {3, 0.0, 1.0},   {3, 0.5, 0.5},
      {3, 1.0, 0.0},   {4, 0.25, 0.71875}, {4, 0.5, 0.25},  {4, 0.75, 0.03125}, {4, 1.0, 0.0},
      {0, 0.5, 1.0},   {9, 0.9, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " x " << c.x);
    EXPECT_NEAR(qel::qel_tsa_lag_window(c.code, c.x, kPi), c.w, 2 * kEps);
    EXPECT_EQ(qel::qel_tsa_lag_window_f(&c.code, &c.x, &kPi), qel::qel_tsa_lag_window(c.code, c.x, kPi));
  }
}

// The split cosine bell of m values at each end is R's taper of the
// stats package with p = m/n; m = 0 leaves the series alone.
TEST(SpectralWindows, TaperMatchesR) {
  for (const ref::TaperCase &c : ref::kTaperCases) {
    SCOPED_TRACE(c.m);
    std::vector<double> x(ref::kSeries, ref::kSeries + kN), y = x;
    qel::qel_tsa_taper(x.data(), kN, c.m, kPi);
    qel::qel_tsa_taper_f(y.data(), &kN, &c.m, &kPi);
    for (int i = 0; i < kN; ++i) {
      EXPECT_NEAR(x[i], c.tapered[i], 4 * kEps * std::fabs(ref::kSeries[i])) << i;
      EXPECT_EQ(y[i], x[i]) << i;
    }
  }
  std::vector<double> x(ref::kSeries, ref::kSeries + kN);
  qel::qel_tsa_taper(x.data(), kN, 0, kPi);
  EXPECT_TRUE(std::equal(x.begin(), x.end(), ref::kSeries));
}

// The corrections: none, the mean (the residuals sum to zero), the
// least-squares line (the residuals are orthogonal to 1 and to i); a series
// on a line leaves nothing.
TEST(SpectralWindows, MeanAndTrendCorrection) {
  for (int k : {-1, 0, 1, 2, 3}) {
    SCOPED_TRACE(k);
    std::vector<double> x(ref::kSeries, ref::kSeries + kN), y = x;
    qel::qel_tsa_detrend(x.data(), kN, k);
    qel::qel_tsa_detrend_f(y.data(), &kN, &k);
    EXPECT_EQ(x, y);
    if (k <= 0) {
      EXPECT_TRUE(std::equal(x.begin(), x.end(), ref::kSeries));
      continue;
    }
    double s = 0.0, si = 0.0, scale = 0.0;
    for (int i = 0; i < kN; ++i) {
      s += x[i];
      si += (i + 1) * x[i];
      scale += (i + 1) * std::fabs(ref::kSeries[i]);
    }
    EXPECT_NEAR(s, 0.0, 64 * kEps * scale);
    if (k >= 2) {
      EXPECT_NEAR(si, 0.0, 64 * kEps * kN * scale);
    }
  }
  std::vector<double> line(25);
  for (int i = 0; i < 25; ++i) line[i] = 3.0 - 0.25 * (i + 1);
  qel::qel_tsa_detrend(line.data(), 25, 2);
  for (double v : line) EXPECT_NEAR(v, 0.0, 64 * kEps * 3.0);
}

// ---- g13cac

struct CacResult {
  std::vector<double> c, xg;
  int ng = -1;
  double stats[4] = {-1, -1, -1, -1};
  QelErrorRecord rec{};
};

CacResult run_cac(const ref::LagCase &c, Qel_SpectrumLogging lg, int extra = 0) {
  CacResult r;
  r.c.assign(c.nc, -9.0);
  const int nxg = std::max(c.kc, c.l) + extra;
  r.xg.assign(nxg, -9.0);
  std::copy(ref::kSeries, ref::kSeries + kN, r.xg.begin());
  g13cac(kN, c.mtx, c.px, c.iw, c.mw, 0, c.nc, r.c.data(), c.kc, c.l, lg, nxg, r.xg.data(), &r.ng, r.stats, &r.rec);
  return r;
}

// Autocovariances, estimates (against the envelope of their sums, the
// transforms' error scale), degrees of freedom, limit factors and bandwidth;
// zeros after the estimates up to nxg.
TEST(LagWindowSpectrum, MatchesDirectSums) {
  for (const ref::LagCase &c : ref::kLagCases) {
    SCOPED_TRACE(::testing::Message() << "iw " << c.iw << " mw " << c.mw << " px " << c.px << " mtx " << c.mtx);
    const CacResult r = run_cac(c, Qel_Unlogged, 5);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    ASSERT_EQ(r.ng, c.ng);
    for (int k = 0; k < c.nc; ++k) EXPECT_NEAR(r.c[k], c.c[k], 64 * kEps * c.c[0]) << k;
    for (int j = 0; j < c.ng; ++j) EXPECT_NEAR(r.xg[j], c.estimate[j], 64 * kEps * c.envelope[j]) << j;
    for (std::size_t j = c.ng; j < r.xg.size(); ++j) EXPECT_EQ(r.xg[j], 0.0) << j;
    EXPECT_EQ(r.stats[0], c.df);
    EXPECT_NEAR(r.stats[1], c.lower, kLimitTolerance * c.lower);
    EXPECT_NEAR(r.stats[2], c.upper, kLimitTolerance * c.upper);
    EXPECT_NEAR(r.stats[3], c.bandwidth, 4 * kEps * c.bandwidth);
  }
}

// Logged: the natural logarithms of the estimates and of the limit
// factors; the degrees of freedom and the bandwidth as they are.
TEST(LagWindowSpectrum, Logged) {
  const ref::LagCase &c = ref::kLagCases[2];
  const CacResult r = run_cac(c, Qel_Logged);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  for (int j = 0; j < c.ng; ++j) EXPECT_NEAR(r.xg[j], std::log(c.estimate[j]), 64 * kEps * c.envelope[j] / c.estimate[j]);
  EXPECT_EQ(r.stats[0], c.df);
  EXPECT_NEAR(r.stats[1], std::log(c.lower), kLimitTolerance);
  EXPECT_NEAR(r.stats[2], std::log(c.upper), kLimitTolerance);
  EXPECT_NEAR(r.stats[3], c.bandwidth, 4 * kEps * c.bandwidth);
}

// Supplied autocovariances: kc and mtx are ignored, c is only read.
TEST(LagWindowSpectrum, SuppliedAutocovariances) {
  std::vector<double> c(std::begin(ref::kSuppliedC), std::end(ref::kSuppliedC));
  const int nc = static_cast<int>(c.size());
  const int nxg = ref::kSuppliedL + 3;
  std::vector<double> xg(nxg, -9.0);
  int ng = 0;
  double stats[4];
  QelErrorRecord rec{};
  g13cac(kN, 7, ref::kSuppliedPx, ref::kSuppliedIw, ref::kSuppliedMw, 1, nc, c.data(), 0, ref::kSuppliedL,
         Qel_Unlogged, nxg, xg.data(), &ng, stats, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_TRUE(std::equal(c.begin(), c.end(), ref::kSuppliedC));
  ASSERT_EQ(ng, static_cast<int>(std::size(ref::kSuppliedEst)));
  for (int j = 0; j < ng; ++j) EXPECT_NEAR(xg[j], ref::kSuppliedEst[j], 16 * kEps * ref::kSuppliedEnv[j]) << j;
  for (int j = ng; j < nxg; ++j) EXPECT_EQ(xg[j], 0.0);
  EXPECT_EQ(stats[0], ref::kSuppliedStats[0]);
  EXPECT_NEAR(stats[1], ref::kSuppliedStats[1], kLimitTolerance * ref::kSuppliedStats[1]);
  EXPECT_NEAR(stats[2], ref::kSuppliedStats[2], kLimitTolerance * ref::kSuppliedStats[2]);
  EXPECT_NEAR(stats[3], ref::kSuppliedStats[3], 4 * kEps * ref::kSuppliedStats[3]);
}

// A negative estimate (a rectangular window over alternating
// autocovariances: c0 + 2(c1 + c2 + c3) = -0.8 at frequency 0) is reported
// with everything unlogged; an estimate of exactly 0 is no failure and is
// logged as ln of the safe range.
TEST(LagWindowSpectrum, NegativeAndZeroEstimates) {
  {
    double c[4] = {1.0, -0.9, 0.9, -0.9};
    double xg[8];
    int ng = 0;
    double stats[4] = {};
    QelErrorRecord rec{};
    g13cac(10, 0, 0.0, 1, 4, 1, 4, c, 0, 8, Qel_Logged, 8, xg, &ng, stats, &rec);
    EXPECT_EQ(rec.code, QE_SPECTRAL_ESTIMATES);
    EXPECT_EQ(rec.errnum, 4);
    EXPECT_STREQ(rec.message,
                 "QE_SPECTRAL_ESTIMATES:\n    One or more spectral estimates are zero.\n    Consult the values in xg "
                 "and stats.");
    EXPECT_EQ(ng, 5);
    EXPECT_NEAR(xg[0], -0.8 / (2 * kPi), 16 * kEps);
    EXPECT_NEAR(xg[1], 1.0 / (2 * kPi), 16 * kEps);
    // 10 / 4 = 2.5 degrees of freedom round up to 3; the limit factors
    // 3 / chi2(0.975; 3) and 3 / chi2(0.025; 3), unlogged (R's qchisq).
    EXPECT_EQ(stats[0], 3.0);
    EXPECT_NEAR(stats[1], 3.0 / 9.348403604496145, kLimitTolerance * stats[1]);
    EXPECT_NEAR(stats[2], 3.0 / 0.2157952826238981, kLimitTolerance * stats[2]);
    EXPECT_NEAR(stats[3], kPi / 4, 4 * kEps);
  }
  {
    double c[2] = {1.0, -0.5};
    double xg[3];
    int ng = 0;
    double stats[4] = {};
    QelErrorRecord rec{};
    g13cac(6, 0, 0.0, 1, 2, 1, 2, c, 0, 3, Qel_Logged, 3, xg, &ng, stats, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(ng, 2);
    EXPECT_EQ(xg[0], std::log(qel::qel_safe_range()));
    EXPECT_NEAR(xg[0], -708.3964185322641, 1e-9);
    EXPECT_NEAR(xg[1], std::log(1.5 / (2 * kPi)), 16 * kEps);
  }
}

// A NaN in the series (or in supplied autocovariances) reaches every
// estimate, logged or not, with success; the statistics do not depend on
// the data and stay finite.
TEST(LagWindowSpectrum, NaNInTheData) {
  const ref::LagCase &c = ref::kLagCases[2];
  for (const Qel_SpectrumLogging lg : {Qel_Unlogged, Qel_Logged}) {
    SCOPED_TRACE(lg);
    const int nxg = std::max(c.kc, c.l);
    std::vector<double> cv(c.nc), xg(nxg, 0.0);
    std::copy(ref::kSeries, ref::kSeries + kN, xg.begin());
    xg[7] = std::numeric_limits<double>::quiet_NaN();
    int ng = -1;
    double stats[4];
    QelErrorRecord rec{};
    g13cac(kN, c.mtx, c.px, c.iw, c.mw, 0, c.nc, cv.data(), c.kc, c.l, lg, nxg, xg.data(), &ng, stats, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    ASSERT_EQ(ng, c.ng);
    for (int j = 0; j < ng; ++j) EXPECT_TRUE(std::isnan(xg[j])) << j;
    for (const double v : stats) EXPECT_TRUE(std::isfinite(v));
    // The same window on autocovariances with a NaN at lag 1.
    cv.assign(c.c, c.c + c.nc);
    cv[1] = std::numeric_limits<double>::quiet_NaN();
    g13cac(kN, c.mtx, c.px, c.iw, c.mw, 1, c.nc, cv.data(), c.kc, c.l, lg, nxg, xg.data(), &ng, stats, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int j = 0; j < ng; ++j) EXPECT_TRUE(std::isnan(xg[j])) << j;
  }
}

// The by-value core takes the lag-window path with the same arithmetic as
// the by-reference one (the two flavours' pi may differ in the last bit).
TEST(LagWindowSpectrum, CoreFlavoursAgree) {
  const ref::LagCase &c = ref::kLagCases[3];
  const int nxg = std::max(c.kc, c.l);
  std::vector<double> x1(nxg, 0.0), x2(nxg, 0.0), c1(c.nc), c2(c.nc);
  std::copy(ref::kSeries, ref::kSeries + kN, x1.begin());
  std::copy(ref::kSeries, ref::kSeries + kN, x2.begin());
  int ng1 = 0, ng2 = 0;
  double st1[4], st2[4];
  const int ic = 0, lg = 0;
  const qel::SpectrumOutcome s1 = qel::qel_tsa_spectrum_f(&kN, &c.mtx, &c.px, &c.iw, &c.mw, &ic, &c.nc, c1.data(),
                                                          &c.kc, &c.l, &lg, &nxg, x1.data(), &ng1, st1);
  const qel::SpectrumOutcome s2 = qel::qel_tsa_spectrum(kN, c.mtx, c.px, c.iw, c.mw, ic, c.nc, c2.data(), c.kc, c.l,
                                                        lg, nxg, x2.data(), &ng2, st2);
  ASSERT_EQ(s1, qel::SpectrumOutcome::kDone);
  ASSERT_EQ(s2, qel::SpectrumOutcome::kDone);
  ASSERT_EQ(ng1, ng2);
  for (int j = 0; j < ng1; ++j) EXPECT_NEAR(x1[j], x2[j], 8 * kEps * c.envelope[j]) << j;
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(st1[k], st2[k], kLimitTolerance * std::fabs(st1[k])) << k;
}

struct CacArgs {
  int nx = 20, mtx = 1;
  double px = 0.2;
  int iw = 3, mw = 5, ic = 0, nc = 6, kc = 30, l = 10;
  Qel_SpectrumLogging lg = Qel_Unlogged;
  int nxg = 30;
  bool c = true, xg = true, ng = true, stats = true;
};

// Each check in its order, the worker's values spelled as its record holds
// them; nothing is written after an argument failure, and after a failed
// transform ng still holds l/2 + 1.
TEST(LagWindowSpectrum, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  qel::testing::check_failures(
      CacArgs{},
      [](CacArgs &a) {
        qel::testing::FilledArray<double, 8> c(-3.0);
        qel::testing::FilledArray<double, 4> stats(-4.0);
        std::vector<double> xg(std::max(a.nxg, 1), 1.0);
        for (int i = 0; i < a.nx && i < a.nxg; ++i) xg[i] = ref::kSeries[i];
        int ng = -1;
        QelErrorRecord rec{};
        g13cac(a.nx, a.mtx, a.px, a.iw, a.mw, a.ic, a.nc, a.c ? c.data() : nullptr, a.kc, a.l, a.lg, a.nxg,
               a.xg ? xg.data() : nullptr, a.ng ? &ng : nullptr, a.stats ? stats.data() : nullptr, &rec);
        EXPECT_TRUE(stats.kept());
        if (rec.code == QE_PRIME_FACTOR) {
          EXPECT_EQ(ng, a.l / 2 + 1);
        } else {
          EXPECT_TRUE(c.kept());
          EXPECT_EQ(ng, -1);
        }
        return rec;
      },
      {
          {set(&CacArgs::c, false), {QE_BAD_PARAM, illegal_parameter("c")}},
          {set(&CacArgs::xg, false), {QE_BAD_PARAM, illegal_parameter("xg")}},
          {set(&CacArgs::ng, false), {QE_BAD_PARAM, illegal_parameter("ng")}},
          {set(&CacArgs::stats, false), {QE_BAD_PARAM, illegal_parameter("stats")}},
          {set(&CacArgs::lg, 1543), {QE_BAD_PARAM, illegal_parameter("lg_spect")}},
          {set(&CacArgs::nx, 0), {QE_INT, "QE_INT:\n    On entry, nx = 0.\nConstraint: nx >= 1.", 1}},
          {set(&CacArgs::mtx, -1), {QE_INT, "QE_INT:\n    On entry, ic = 0 and mtx < 0: mtx =-1.", 1}},
          {set(&CacArgs::mtx, 3), {QE_INT, "QE_INT:\n    On entry, ic = 0 and mtx > 2: mtx =3.", 1}},
          {set(&CacArgs::nxg, 29),
           {QE_INT_3, "QE_INT_3:\n    On entry, ic = 0 and nxg < max(kc,l):\n    nxg =29, kc =30, l =10.", 1}},
          {set(&CacArgs::ic, 1).set(&CacArgs::nxg, 9),
           {QE_INT_2, "QE_INT_2:\n    On entry, ic is not equal to 0 and nxg < l:\n    nxg =9, l =10.", 1}},
          {set(&CacArgs::px, -0.5), {QE_REAL, "QE_REAL:\n    On entry, px = -5.0000E-01.\nConstraint: px >= 0.0.", 1}},
          {set(&CacArgs::px, nan), {QE_REAL, qel::testing::contains("Constraint: px >= 0.0."), 1}},
          {set(&CacArgs::px, 1.5), {QE_REAL, "QE_REAL:\n    On entry, px = 1.5000E+00.\nConstraint: px <= 1.0.", 1}},
          {set(&CacArgs::iw, 5), {QE_INT, "QE_INT:\n    On entry, iw is not equal to 1, 2, 3 or 4: iw =5.", 1}},
          {set(&CacArgs::mw, 0), {QE_INT, "QE_INT:\n    On entry, mw = 0.\nConstraint: mw >= 1.", 1}},
          {set(&CacArgs::mw, 21), {QE_INT_2, "QE_INT_2:\n    On entry, mw > nx:\n    mw =21, nx =20.", 1}},
          {set(&CacArgs::nc, 4), {QE_INT_2, "QE_INT_2:\n    On entry, nc < mw:\n    nc =4, mw =5.", 1}},
          {set(&CacArgs::nc, 21), {QE_INT_2, "QE_INT_2:\n    On entry, nc > nx:\n    nc =21, nx =20.", 1}},
          {set(&CacArgs::kc, 25),
           {QE_INT_3, "QE_INT_3:\n    On entry, ic = 0 and kc < (nx+nc):\n    kc =25, nx =20, nc =6.", 2}},
          {set(&CacArgs::l, 8), {QE_INT_2, "QE_INT_2:\n    On entry, l < 2*mw-1:\n    l =8, mw =5.", 3}},
          {set(&CacArgs::kc, 46).set(&CacArgs::nxg, 46),
           {QE_PRIME_FACTOR,
            "QE_PRIME_FACTOR:\n    kc has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
            "repetitions): kc =46.",
            2}},
          {set(&CacArgs::l, 23),
           {QE_PRIME_FACTOR,
            "QE_PRIME_FACTOR:\n    l has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
            "repetitions): l =23.",
            3}},
      });
}

// ---- g13cbc

struct CbcResult {
  double *g = nullptr;
  int ng = -1;
  double stats[4] = {-1, -1, -1, -1};
  QelErrorRecord rec{};
  ~CbcResult() {
    void *block = g;
    x04bdc(&block);
  }
};

void run_cbc(CbcResult &r, const ref::FreqCase &c, Qel_SpectrumLogging lg) {
  g13cbc(kN, Qel_NoCorrection + c.mtx, c.px, c.mw, c.pw, c.l, c.kc, lg, ref::kSeries, &r.g, &r.ng, r.stats, &r.rec);
}

// Estimates (against their envelopes: the transform's error in an ordinate
// |z|^2 scales with |z| times the norm of the series), degrees of freedom,
// limit factors and bandwidth, for the raw periodogram
// and the trapezium windows from triangular (pw = 0) to rectangular
// (pw = 1), with l dividing kc by steps of 1 to 96.
TEST(SmoothedPeriodogram, MatchesDirectSums) {
  for (const ref::FreqCase &c : ref::kFreqCases) {
    SCOPED_TRACE(::testing::Message() << "mw " << c.mw << " pw " << c.pw << " l " << c.l << " kc " << c.kc);
    CbcResult r;
    run_cbc(r, c, Qel_Unlogged);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    ASSERT_EQ(r.ng, c.ng);
    ASSERT_NE(r.g, nullptr);
    double worst = 0.0;
    for (int j = 0; j < c.ng; ++j) worst = std::max(worst, std::fabs(r.g[j] - c.estimate[j]) / c.envelope[j]);
    EXPECT_LE(worst, 64 * kEps);
    EXPECT_EQ(r.stats[0], c.df);
    EXPECT_NEAR(r.stats[1], c.lower, kLimitTolerance * c.lower);
    EXPECT_NEAR(r.stats[2], c.upper, kLimitTolerance * c.upper);
    EXPECT_NEAR(r.stats[3], c.bandwidth, 4 * kEps * c.bandwidth);
  }
}

// The raw periodogram (mw = nx, no taper, kc = 2 nx, l = nx) at the
// frequencies 2 pi k / nx is R's spectrum(method = "pgram") divided by
// 2 pi, with and without the mean removed; pw is then neither checked nor used.
TEST(SmoothedPeriodogram, RawPeriodogramMatchesR) {
  struct Case {
    Qel_SeriesCorrection mt;
    const double *pgram;
  };
  for (const Case &c : {Case{Qel_NoCorrection, ref::kPgram}, Case{Qel_Mean, ref::kPgramDemeaned}}) {
    SCOPED_TRACE(c.mt);
    CbcResult r;
    g13cbc(kN, c.mt, 0.0, kN, std::numeric_limits<double>::quiet_NaN(), kN, 2 * kN, Qel_Unlogged, ref::kSeries, &r.g,
           &r.ng, r.stats, &r.rec);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    ASSERT_EQ(r.ng, kN / 2 + 1);
    // The error scale of an ordinate |X|^2 / nx of a transform that keeps
    // the norm: |X| times the norm of the series, over nx.
    double norm2 = 0.0, mean = 0.0;
    for (double v : ref::kSeries) mean += v / kN;
    for (double v : ref::kSeries) norm2 += c.mt == Qel_Mean ? (v - mean) * (v - mean) : v * v;
    norm2 *= 1.0 / kN;
    for (int k = 1; k <= kN / 2; ++k) {
      ASSERT_DOUBLE_EQ(ref::kPgramFreq[k - 1], static_cast<double>(k) / kN);
      EXPECT_NEAR(2 * kPi * r.g[k], c.pgram[k - 1], 64 * kEps * std::sqrt(c.pgram[k - 1] * norm2)) << k;
    }
    EXPECT_EQ(r.stats[0], 2.0);
    EXPECT_NEAR(r.stats[3], 2 * kPi / kN, 4 * kEps);
  }
}

// Logged: ln of the estimates and of the limit factors.
// A NaN in the series reaches every estimate, logged or not, with
// success, through the raw periodogram and through the smoothing window.
TEST(SmoothedPeriodogram, NaNInTheSeries) {
  std::vector<double> x(ref::kSeries, ref::kSeries + kN);
  x[kN - 1] = std::numeric_limits<double>::quiet_NaN();
  for (const int mw : {kN, 4}) {
    for (const Qel_SpectrumLogging lg : {Qel_Unlogged, Qel_Logged}) {
      SCOPED_TRACE(::testing::Message() << "mw " << mw << " lg " << lg);
      CbcResult r;
      g13cbc(kN, Qel_Mean, 0.1, mw, 0.5, kN, 2 * kN, lg, x.data(), &r.g, &r.ng, r.stats, &r.rec);
      ASSERT_EQ(r.rec.code, 0) << r.rec.message;
      ASSERT_EQ(r.ng, kN / 2 + 1);
      for (int j = 0; j < r.ng; ++j) EXPECT_TRUE(std::isnan(r.g[j])) << j;
      for (const double v : r.stats) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

TEST(SmoothedPeriodogram, Logged) {
  const ref::FreqCase &c = ref::kFreqCases[4];
  CbcResult r;
  run_cbc(r, c, Qel_Logged);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  for (int j = 0; j < c.ng; ++j)
    EXPECT_NEAR(r.g[j], std::log(c.estimate[j]), 64 * kEps * c.envelope[j] / c.estimate[j]) << j;
  EXPECT_EQ(r.stats[0], c.df);
  EXPECT_NEAR(r.stats[1], std::log(c.lower), kLimitTolerance);
  EXPECT_NEAR(r.stats[2], std::log(c.upper), kLimitTolerance);
}

struct CbcArgs {
  int nx = 20;
  Qel_SeriesCorrection mt = Qel_Mean;
  double px = 0.1;
  int mw = 5;
  double pw = 0.5;
  int l = 10, kc = 40;
  Qel_SpectrumLogging lg = Qel_Unlogged;
  bool x = true, g = true, ng = true, stats = true;
};

// The checks in their order; *g is null after each, nothing else written.
TEST(SmoothedPeriodogram, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  qel::testing::check_failures(
      CbcArgs{},
      [](CbcArgs &a) {
        qel::testing::FilledArray<double, 4> stats(-4.0);
        double *g = reinterpret_cast<double *>(&a);  // any non-null value: the routine clears it
        int ng = -1;
        QelErrorRecord rec{};
        g13cbc(a.nx, a.mt, a.px, a.mw, a.pw, a.l, a.kc, a.lg, a.x ? ref::kSeries : nullptr, a.g ? &g : nullptr,
               a.ng ? &ng : nullptr, a.stats ? stats.data() : nullptr, &rec);
        if (a.g && a.x && a.ng && a.stats) {
          EXPECT_EQ(g, nullptr);
        }
        EXPECT_TRUE(stats.kept());
        EXPECT_EQ(ng, -1);
        return rec;
      },
      {
          {set(&CbcArgs::x, false), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&CbcArgs::g, false), {QE_BAD_PARAM, illegal_parameter("g")}},
          {set(&CbcArgs::ng, false), {QE_BAD_PARAM, illegal_parameter("ng")}},
          {set(&CbcArgs::stats, false), {QE_BAD_PARAM, illegal_parameter("stats")}},
          {set(&CbcArgs::lg, 1540).set(&CbcArgs::nx, 0), {QE_BAD_PARAM, illegal_parameter("lg_spect")}},
          {set(&CbcArgs::nx, 0).set(&CbcArgs::mt, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nx must not be less than 1: nx = 0."}},
          {set(&CbcArgs::mt, 1541).set(&CbcArgs::px, -1.0), {QE_BAD_PARAM, illegal_parameter("mt_correction")}},
          {set(&CbcArgs::px, -0.25), {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, px must not be less than 0.0: px = -0.25."}},
          {set(&CbcArgs::px, nan), {QE_REAL_ARG_LT, qel::testing::contains("px must not be less than 0.0")}},
          {set(&CbcArgs::px, 1.25), {QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, px must not be greater than 1.0: px = 1.25."}},
          {set(&CbcArgs::mw, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, mw must not be less than 1: mw = 0."}},
          {set(&CbcArgs::mw, 21).set(&CbcArgs::pw, -1.0),
           {QE_2_INT_ARG_GT, "QE_2_INT_ARG_GT:\n  On entry, mw = 21 while nx = 20.\n  These parameters must satisfy mw <= nx."}},
          {set(&CbcArgs::pw, -0.5), {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, pw must not be less than 0.0: pw = -0.5."}},
          {set(&CbcArgs::pw, nan), {QE_REAL_ARG_LT, qel::testing::contains("pw must not be less than 0.0")}},
          {set(&CbcArgs::pw, 2.0), {QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, pw must not be greater than 1.0: pw = 2."}},
          {set(&CbcArgs::l, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, l must not be less than 1: l = 0."}},
          {set(&CbcArgs::kc, 39).set(&CbcArgs::l, 7),
           {QE_2_INT_ARG_CONS,
            "QE_2_INT_ARG_CONS:\n  On entry, kc = 39 while nx = 20.\n  These parameters must satisfy kc>=2*nx when nx>0."}},
          {set(&CbcArgs::l, 7),
           {QE_2_INT_ARG_CONS,
            "QE_2_INT_ARG_CONS:\n  On entry, kc = 40 while l = 7.\n  These parameters must satisfy kc%l == 0 when l>0."}},
          // 2^28 doubles are more bytes than an int holds.
          {set(&CbcArgs::kc, 1 << 28).set(&CbcArgs::l, 1), {QE_ALLOC_FAIL, "QE_ALLOC_FAIL:\n  Memory allocation failed."}},
      });
}

// A transform length with a prime factor above 19 (46 = 2 * 23) or with
// more than 20 prime factors (2^21) fails after the checks, each with its
// own code; the caller owns the returned array.
TEST(SmoothedPeriodogram, TransformLengthFailures) {
  struct Case {
    int kc, code;
    const char *message;
  };
  const Case cases[] = {
      {46, QE_FACTOR_GT, "QE_FACTOR_GT:\n  At least one of the prime factors of kc is greater than 19."},
      {1 << 21, QE_TOO_MANY_FACTORS, "QE_TOO_MANY_FACTORS:\n  kc has more than 20 prime factors."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kc);
    CbcResult r;
    g13cbc(20, Qel_Mean, 0.0, 5, 0.5, 2, c.kc, Qel_Logged, ref::kSeries, &r.g, &r.ng, r.stats, &r.rec);
    EXPECT_EQ(r.rec.code, c.code);
    EXPECT_STREQ(r.rec.message, c.message);
    EXPECT_EQ(r.ng, 2);
    EXPECT_NE(r.g, nullptr);
  }
}

// The estimates' array is the work array shrunk; when shrinking fails the
// work array is released (the leak checker would see it otherwise) and the
// failure reported with *g null.
TEST(SmoothedPeriodogram, FailedShrinkReleasesTheWorkArray) {
  double *g = nullptr;
  int ng = 0;
  double stats[4];
  QelErrorRecord rec{};
  qel::qel_smoothed_periodogram(kN, Qel_Mean, 0.1, 8, 0.5, 20, 80, Qel_Unlogged, ref::kSeries, &g, &ng, stats, &rec,
                                [](void *, int) -> void * { return nullptr; });
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
  EXPECT_STREQ(rec.message, "QE_ALLOC_FAIL:\n  Memory allocation failed.");
  EXPECT_EQ(g, nullptr);
}

}  // namespace QEL_UNITY_ID
}  // namespace
