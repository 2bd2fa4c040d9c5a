// The cross spectrum (g13ccc by lag windows, g13cdc by the frequency
// window) and the bivariate statistics (g13cec, g13cfc, g13cgc) against
// sums and closed forms recomputed in numpy and scipy and the squared
// coherency and phase of R's spectrum(method = "pgram")
// (tools/gen_cross_spectrum_reference.py), a series pair with a pure delay, and their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "testing/compare.h"
#include "timeseries/spectral/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/spectral/tests/cross_spectrum_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::cross_spectrum;
using qel::testing::expect_mixed_close;
constexpr int kN = static_cast<int>(std::size(ref::kX));
constexpr double kPi = std::numbers::pi;

double max_abs(const double *v, int n) {
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Values of a Hermitian sequence read from its half-complex form, against
// the layout x[k] = Re z_k, x[n-k] = Im z_k.
TEST(CrossSpectrum, HermitianValue) {
  struct Case {
    int n, k;
    double re, im;
  };
  const double p5[] = {1, 2, 3, 4, 5};
  const double p4[] = {1, 2, 3, 4};
  const Case odd[] = {{5, 0, 1, 0}, {5, 1, 2, 5},  {5, 2, 3, 4},   {5, 3, 3, -4},
                      {5, 4, 2, -5}, {5, 5, 1, 0}, {5, -1, 2, -5}, {5, -3, 3, 4}, {5, -5, 1, 0}};
  const Case even[] = {{4, 0, 1, 0}, {4, 1, 2, 4}, {4, 2, 3, 0}, {4, 3, 2, -4}, {4, 4, 1, 0}, {4, -1, 2, -4},
                       {4, -2, 3, 0}};
  for (const auto &[cases, p] : {std::pair{std::vector<Case>(std::begin(odd), std::end(odd)), p5},
                                 std::pair{std::vector<Case>(std::begin(even), std::end(even)), p4}}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::Message() << "n " << c.n << " k " << c.k);
      const QelComplex z = qel::qel_tsa_hermitian_value(p, c.n, c.k);
      EXPECT_EQ(z.re, c.re);
      EXPECT_EQ(z.im, c.im);
      const QelComplex zf = qel::qel_tsa_hermitian_value_f(p, &c.n, &c.k);
      EXPECT_EQ(zf.re, c.re);
      EXPECT_EQ(zf.im, c.im);
    }
  }
}

// The cross-covariances of a call: the case's own when supplied (ic = 1),
// else room for those computed.
std::vector<double> covariances(const ref::LagCase &c, int ic, const double *supplied) {
  return ic != 0 ? std::vector<double>(supplied, supplied + c.nc) : std::vector<double>(c.nc);
}

// g13ccc: cross-covariances and the shifted lag-window cross spectrum
// against direct sums; the series are held in arrays of exactly nxy values
// (the transform length is longer), so a read past them is caught.  The
// same cross-covariances supplied (ic = 1, no series) give the same
// spectrum.
TEST(CrossSpectrum, LagWindowMatchesDirectSums) {
  const std::vector<double> x(ref::kX, ref::kX + kN), y(ref::kY, ref::kY + kN);
  for (const ref::LagCase &c : ref::kLagCases) {
    SCOPED_TRACE(::testing::Message() << "iw " << c.iw << " mw " << c.mw << " ish " << c.ish);
    const int ng_want = c.l / 2 + 1;
    for (const int ic : {0, 1}) {
      SCOPED_TRACE(ic);
      std::vector<double> cxy = covariances(c, ic, c.cxy), cyx = covariances(c, ic, c.cyx);
      std::vector<QelComplex> g(ng_want);
      int ng = 0;
      QelErrorRecord rec{};
      g13ccc(kN, Qel_NoCorrection + c.mtxy, c.pxy, c.iw, c.mw, c.ish, ic, c.nc, cxy.data(), cyx.data(), c.kc, c.l,
             ic == 0 ? x.data() : nullptr, ic == 0 ? y.data() : nullptr, g.data(), &ng, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      ASSERT_EQ(ng, ng_want);
      const double cscale = std::max(max_abs(c.cxy, c.nc), max_abs(c.cyx, c.nc));
      for (int k = 0; k < c.nc; ++k) {
        EXPECT_NEAR(cxy[k], c.cxy[k], 1e-13 * cscale) << k;
        EXPECT_NEAR(cyx[k], c.cyx[k], 1e-13 * cscale) << k;
      }
      const double scale = std::max(max_abs(c.co, ng), max_abs(c.quad, ng));
      for (int j = 0; j < ng; ++j) {
        EXPECT_NEAR(g[j].re, c.co[j], 1e-13 * scale) << j;
        EXPECT_NEAR(g[j].im, c.quad[j], 1e-13 * scale) << j;
      }
      EXPECT_EQ(g[0].im, 0.0);
    }
  }
}

// g13cdc: the smoothed, aligned cross periodogram against the direct sum.
TEST(CrossSpectrum, FrequencyWindowMatchesDirectSums) {
  const std::vector<double> x(ref::kX, ref::kX + kN), y(ref::kY, ref::kY + kN);
  for (const ref::FreqCase &c : ref::kFreqCases) {
    SCOPED_TRACE(::testing::Message() << "mw " << c.mw << " is " << c.is << " l " << c.l);
    QelComplex *g = nullptr;
    int ng = 0;
    QelErrorRecord rec{};
    g13cdc(kN, Qel_NoCorrection + c.mt, c.pxy, c.mw, c.is, c.pw, c.l, c.kc, x.data(), y.data(), &g, &ng, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(ng, c.l / 2 + 1);
    const double scale = std::max(max_abs(c.co, ng), max_abs(c.quad, ng));
    for (int j = 0; j < ng; ++j) {
      EXPECT_NEAR(g[j].re, c.co[j], 1e-13 * scale) << j;
      EXPECT_NEAR(g[j].im, c.quad[j], 1e-13 * scale) << j;
    }
    void *block = g;
    x04bdc(&block);
  }
}

// A NaN in either series, or in supplied cross-covariances, reaches every
// co-spectrum value and every quadrature value between the end
// frequencies, with success.
TEST(CrossSpectrum, NaNInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x(ref::kX, ref::kX + kN), y(ref::kY, ref::kY + kN);
  x[3] = nan;
  const auto expect_nan = [](const QelComplex *g, int ng) {
    for (int j = 0; j < ng; ++j) {
      EXPECT_TRUE(std::isnan(g[j].re)) << j;
      if (j > 0 && j < ng - 1) {
        EXPECT_TRUE(std::isnan(g[j].im)) << j;
      }
    }
  };
  const ref::LagCase &c = ref::kLagCases[0];
  for (const int ic : {0, 1}) {
    SCOPED_TRACE(ic);
    std::vector<double> cxy = covariances(c, ic, c.cxy), cyx = covariances(c, ic, c.cyx);
    if (ic != 0) cyx[1] = nan;
    std::vector<QelComplex> g(c.l / 2 + 1);
    int ng = 0;
    QelErrorRecord rec{};
    g13ccc(kN, Qel_NoCorrection + c.mtxy, c.pxy, c.iw, c.mw, c.ish, ic, c.nc, cxy.data(), cyx.data(), c.kc, c.l,
           ic == 0 ? x.data() : nullptr, ic == 0 ? y.data() : nullptr, g.data(), &ng, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_nan(g.data(), ng);
  }
  const ref::FreqCase &f = ref::kFreqCases[0];
  QelComplex *g = nullptr;
  int ng = 0;
  QelErrorRecord rec{};
  g13cdc(kN, Qel_NoCorrection + f.mt, f.pxy, f.mw, f.is, f.pw, f.l, f.kc, ref::kX, y.data(), &g, &ng, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_NE(g, nullptr);
  y[kN - 1] = nan;
  void *block = g;
  x04bdc(&block);
  g13cdc(kN, Qel_NoCorrection + f.mt, f.pxy, f.mw, f.is, f.pw, f.l, f.kc, ref::kX, y.data(), &g, &ng, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_nan(g, ng);
  block = g;
  x04bdc(&block);
}

// Failures of the two routines: the code and the text filled in.
TEST(CrossSpectrum, Failures) {
  double cxy[12] = {}, cyx[12] = {};
  QelComplex g[20] = {};
  int ng = 0;
  struct LagCase {
    int mw, ish, nc, kc, l;
    double pxy;
    int code;
    const char *text;
  };
  const LagCase lag[] = {
      {6, 6, 12, 64, 16, 0.1, QE_INT_2, "abs(ish) > mw:\n    ish =6, mw =6."},
      {6, -2, 7, 64, 16, 0.1, QE_INT_3, "nc < mw + abs(ish)"},
      {6, 0, 10, 64, 16, -0.5, QE_INT_REAL, "ic = 0 and pxy < 0.0"},
      {6, 0, 10, 49, 16, 0.1, QE_INT_3, "kc < nxy+nc"},
      {6, 0, 10, 64, 10, 0.1, QE_INT_2, "l < 2*mw-1"},
      {6, 0, 10, 2 * 23 * 2, 16, 0.1, QE_PRIME_FACTOR, "kc has a prime factor"},
      {6, 0, 10, 64, 23, 0.1, QE_PRIME_FACTOR, "l has a prime factor"},
  };
  for (const LagCase &c : lag) {
    SCOPED_TRACE(c.text);
    QelErrorRecord rec{};
    g13ccc(kN, Qel_Mean, c.pxy, 1, c.mw, c.ish, 0, c.nc, cxy, cyx, c.kc, c.l, ref::kX, ref::kY, g, &ng, &rec);
    EXPECT_EQ(rec.code, c.code);
    EXPECT_NE(std::string(rec.message).find(c.text), std::string::npos) << rec.message;
  }
  {
    QelErrorRecord rec{};
    g13ccc(kN, 7, 0.1, 1, 6, 0, 0, 10, cxy, cyx, 64, 16, ref::kX, ref::kY, g, &ng, &rec);
    EXPECT_EQ(rec.code, QE_BAD_PARAM);
  }
  struct FreqCase {
    int mw, is, l, kc;
    int code;
    const char *text;
  };
  const FreqCase freq[] = {
      {8, 20, 20, 80, QE_2_INT_ARG_CONS, "|is|<l"},
      {8, 0, 20, 70, QE_2_INT_ARG_CONS, "kc>=2*nxy"},
      {8, 0, 30, 80, QE_2_INT_ARG_CONS, "kc%l == 0"},
      {41, 0, 20, 80, QE_2_INT_ARG_GT, "mw"},
      {8, 0, 23, 2 * 23 * 2, QE_FACTOR_GT, "kc"},
  };
  for (const FreqCase &c : freq) {
    SCOPED_TRACE(c.text);
    QelComplex *out = reinterpret_cast<QelComplex *>(g);
    QelErrorRecord rec{};
    g13cdc(kN, Qel_Mean, 0.1, c.mw, c.is, 0.5, c.l, c.kc, ref::kX, ref::kY, &out, &ng, &rec);
    EXPECT_EQ(rec.code, c.code);
    EXPECT_NE(std::string(rec.message).find(c.text), std::string::npos) << rec.message;
    if (c.code == QE_FACTOR_GT) {
      // The array is handed back with the failure.
      ASSERT_NE(out, nullptr);
      void *block = out;
      x04bdc(&block);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
}

// ---- Bivariate statistics

constexpr double kStats[] = {9.0, 0.5, 3.0, 0.3};
constexpr int kNg = static_cast<int>(std::size(ref::kXg));

std::vector<QelComplex> cross(const double *co, const double *quad, int n) {
  std::vector<QelComplex> v(n);
  for (int i = 0; i < n; ++i) v[i] = QelComplex{co[i], quad[i]};
  return v;
}

TEST(BivariateStatistics, ClosedForms) {
  const std::vector<QelComplex> xyg = cross(ref::kCo, ref::kQuad, kNg);
  // The limits carry the Normal, t, F and chi-square deviates, which the
  // inverse distribution routines find to a relative tolerance of about 5e-6.
  constexpr double kTol = 1e-5;
  {
    double amp[kNg], lo[kNg], hi[kNg], coh[kNg], clo[kNg], chi[kNg], crit = 0;
    QelErrorRecord rec{};
    g13cec(ref::kXg, ref::kYg, xyg.data(), kNg, kStats, amp, lo, hi, &crit, coh, clo, chi, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_mixed_close(amp, ref::kAmp, 1e-15, "amp");
    expect_mixed_close(coh, ref::kCoh, 1e-15, "coh");
    expect_mixed_close(lo, ref::kAmpLo, kTol, "lo");
    expect_mixed_close(hi, ref::kAmpHi, kTol, "hi");
    expect_mixed_close(clo, ref::kCohLo, kTol, "clo");
    expect_mixed_close(chi, ref::kCohHi, kTol, "chi");
    EXPECT_NEAR(crit, ref::kCohCrit, kTol * ref::kCohCrit);
  }
  {
    double gain[kNg], glo[kNg], ghi[kNg], ph[kNg], plo[kNg], phi[kNg];
    QelErrorRecord rec{};
    g13cfc(ref::kXg, ref::kYg, xyg.data(), kNg, kStats, gain, glo, ghi, ph, plo, phi, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_mixed_close(gain, ref::kGain, 1e-15, "gain");
    expect_mixed_close(ph, ref::kPhase, 1e-15, "ph");
    expect_mixed_close(glo, ref::kGainLo, kTol, "glo");
    expect_mixed_close(ghi, ref::kGainHi, kTol, "ghi");
    expect_mixed_close(plo, ref::kPhaseLo, kTol, "plo");
    expect_mixed_close(phi, ref::kPhaseHi, kTol, "phi");
  }
  {
    double noise[kNg], impulse[10], nlo = 0, nhi = 0, se = 0;
    QelErrorRecord rec{};
    g13cgc(ref::kXg, ref::kYg, xyg.data(), kNg, kStats, 10, 64, noise, &nlo, &nhi, impulse, &se, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_mixed_close(noise, ref::kNoise, 1e-15, "noise");
    expect_mixed_close(impulse, ref::kImpulse, 1e-14, "impulse");
    EXPECT_NEAR(se, ref::kImpulseSe, 1e-14 * ref::kImpulseSe);
    EXPECT_NEAR(nlo, ref::kNoiseLo, kTol * ref::kNoiseLo);
    EXPECT_NEAR(nhi, ref::kNoiseHi, kTol * ref::kNoiseHi);
  }
}

// A frequency without cross amplitude: zeros there and the status of that
// frequency reported, the others computed; the phase where c = 0; a
// clamped coherency.
TEST(BivariateStatistics, DegenerateFrequencies) {
  const double xg[] = {1.0, 1.0, 1.0, 1.0};
  const double yg[] = {1.0, 1.0, 1.0, 4.0};
  const double co[] = {0.0, 0.0, 0.0, -1.0};
  const double quad[] = {0.0, 0.5, -0.5, 0.0};
  const std::vector<QelComplex> xyg = cross(co, quad, 4);
  double gain[4], glo[4], ghi[4], ph[4], plo[4], phi[4];
  QelErrorRecord rec{};
  g13cfc(xg, yg, xyg.data(), 4, kStats, gain, glo, ghi, ph, plo, phi, &rec);
  EXPECT_EQ(rec.code, QE_BIVAR_SPECTRAL_ESTIM_ZERO);
  EXPECT_EQ(ph[0], 0.0);
  EXPECT_EQ(gain[0], 0.0);
  EXPECT_DOUBLE_EQ(ph[1], kPi / 2);
  EXPECT_DOUBLE_EQ(ph[2], 1.5 * kPi);
  EXPECT_DOUBLE_EQ(ph[3], kPi);
  EXPECT_DOUBLE_EQ(gain[3], 1.0);

  // Squared coherency above one is clamped to one.
  const double big[] = {2.0};
  const double one[] = {1.0};
  const std::vector<QelComplex> strong = cross(big, one, 1);
  double amp, lo, hi, crit, coh, clo, chi;
  g13cec(one, one, strong.data(), 1, kStats, &amp, &lo, &hi, &crit, &coh, &clo, &chi, &rec);
  EXPECT_EQ(rec.code, QE_SQUARED_FREQ_GT_ONE);
  EXPECT_EQ(coh, 1.0);
  EXPECT_DOUBLE_EQ(chi, 1.0);
}

TEST(BivariateStatistics, Failures) {
  const std::vector<QelComplex> xyg = cross(ref::kCo, ref::kQuad, kNg);
  double out[6][kNg], s1 = 0, s2 = 0, imp[10];
  struct Case {
    double stats0, stats1;
    int ng, l;
    int code;
  };
  const Case cases[] = {{2.95, 0.5, kNg, 10, QE_REAL_ARG_LT}, {9.0, 0.0, kNg, 10, QE_REAL_ARG_LE},
                        {9.0, 1.5, kNg, 10, QE_REAL_ARG_GT},  {9.0, 0.5, 0, 10, QE_INT_ARG_LT},
                        {9.0, 0.5, kNg, 12, QE_2_INT_ARG_CONS}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const double st[] = {c.stats0, c.stats1, 3.0, 0.3};
    QelErrorRecord rec{};
    g13cgc(ref::kXg, ref::kYg, xyg.data(), c.ng, st, c.l, 64, out[0], &s1, &s2, imp, &out[1][0], &rec);
    EXPECT_EQ(rec.code, c.code) << rec.message;
  }
  // l = 1 passes the check but its transform cannot be formed.
  QelErrorRecord rec{};
  g13cgc(ref::kXg, ref::kYg, xyg.data(), 1, kStats, 1, 64, out[0], &s1, &s2, imp, &out[1][0], &rec);
  EXPECT_EQ(rec.code, QE_INTERNAL_ERROR);
}

// impulse holds l elements: l = 0 and l = -1 (floor(-1/2) + 1 = 0, though
// C's -1/2 + 1 is 1 = ng) are refused before anything is written, the
// array sized exactly so that a write would be caught.
TEST(BivariateStatistics, ImpulseLengthBelowOne) {
  const std::vector<QelComplex> xyg = cross(ref::kCo, ref::kQuad, 1);
  for (const int l : {0, -1}) {
    SCOPED_TRACE(l);
    std::unique_ptr<double[]> impulse(new double[l < 0 ? 0 : l]);
    double noise = -1.0, nlo = -1.0, nhi = -1.0, se = -1.0;
    QelErrorRecord rec{};
    g13cgc(ref::kXg, ref::kYg, xyg.data(), 1, kStats, l, 64, &noise, &nlo, &nhi, impulse.get(), &se, &rec);
    EXPECT_EQ(rec.code, QE_INT_ARG_LT);
    EXPECT_EQ(std::string(rec.message),
              "QE_INT_ARG_LT:\n  On entry, l must not be less than 1: l = " + std::to_string(l) + ".");
    EXPECT_EQ(noise, -1.0);
    EXPECT_EQ(se, -1.0);
  }
}

// A NaN in either spectrum or in either part of the cross spectrum makes
// every statistic of its frequency that depends on it NaN, the phase where
// c = 0 included;
// the other frequencies are as without it, and no status is raised.  The
// impulse response and its standard error gather every frequency.
TEST(BivariateStatistics, NaNInTheSpectra) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int ng = 6, l = 10;
  const double xg[ng] = {1.0, nan, 2.0, 1.5, 1.0, 3.0};
  const double yg[ng] = {2.0, 1.0, nan, 1.0, 2.0, 4.0};
  const double co[ng] = {0.5, 0.3, 0.2, nan, 0.0, 1.0};
  const double quad[ng] = {0.1, 0.2, 0.3, 0.4, nan, -0.5};
  const std::vector<QelComplex> xyg = cross(co, quad, ng);
  // The same data without the NaNs, frequency by frequency.
  const double xg1[1] = {3.0}, yg1[1] = {4.0};
  const std::vector<QelComplex> xyg1 = cross(&co[5], &quad[5], 1);
  {
    double o[6][ng], crit = 0, w[6][1], crit1 = 0;
    QelErrorRecord rec{}, rec1{};
    g13cec(xg, yg, xyg.data(), ng, kStats, o[0], o[1], o[2], &crit, o[3], o[4], o[5], &rec);
    g13cec(xg1, yg1, xyg1.data(), 1, kStats, w[0], w[1], w[2], &crit1, w[3], w[4], w[5], &rec1);
    EXPECT_EQ(rec.code, 0) << rec.message;
    for (int a = 0; a < 6; ++a) {
      // The cross amplitude itself does not depend on the univariate spectra.
      for (int i = a == 0 ? 3 : 1; i <= 4; ++i) EXPECT_TRUE(std::isnan(o[a][i])) << a << " " << i;
      EXPECT_EQ(o[a][5], w[a][0]) << a;
    }
    EXPECT_DOUBLE_EQ(o[0][1], std::hypot(co[1], quad[1]));
    EXPECT_EQ(crit, crit1);
  }
  {
    double o[6][ng], w[6][1];
    QelErrorRecord rec{}, rec1{};
    g13cfc(xg, yg, xyg.data(), ng, kStats, o[0], o[1], o[2], o[3], o[4], o[5], &rec);
    g13cfc(xg1, yg1, xyg1.data(), 1, kStats, w[0], w[1], w[2], w[3], w[4], w[5], &rec1);
    EXPECT_EQ(rec.code, 0) << rec.message;
    for (int a = 0; a < 6; ++a) {
      // The gain does not depend on yg, the phase on neither spectrum.
      for (int i = 1; i <= 4; ++i) {
        if ((a == 0 && i == 2) || (a == 3 && i <= 2)) continue;
        EXPECT_TRUE(std::isnan(o[a][i])) << a << " " << i;
      }
      EXPECT_EQ(o[a][5], w[a][0]) << a;
    }
    EXPECT_DOUBLE_EQ(o[0][2], std::hypot(co[2], quad[2]) / xg[2]);
    EXPECT_DOUBLE_EQ(o[3][1], std::atan2(quad[1], co[1]));
  }
  {
    double noise[ng], impulse[l], nlo = 0, nhi = 0, se = 0;
    QelErrorRecord rec{};
    g13cgc(xg, yg, xyg.data(), ng, kStats, l, 64, noise, &nlo, &nhi, impulse, &se, &rec);
    EXPECT_EQ(rec.code, 0) << rec.message;
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(std::isnan(noise[i])) << i;
    EXPECT_EQ(noise[5], yg[5] - (co[5] * co[5] + quad[5] * quad[5]) / xg[5]);
    for (const double v : impulse) EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(std::isnan(se));
    EXPECT_TRUE(std::isfinite(nlo) && std::isfinite(nhi));
  }
}

// y(t) = x(t - 3): the cross spectrum by g13ccc centred at lag 3 gives a
// phase that rises by 3 w (mod 2 pi) and an impulse response whose peak is
// at lag 3 with a unit gain.
TEST(BivariateStatistics, PureDelay) {
  constexpr int n = 256, delay = 3, mw = 12, l = 32, kc = 512, nc = 15;
  std::vector<double> x(n), y(n);
  unsigned s = 12345;
  std::vector<double> raw(n + delay);
  for (double &v : raw) {
    s = s * 1103515245u + 12345u;
    v = static_cast<double>((s >> 8) & 0xffff) / 65536.0 - 0.5;
  }
  for (int t = 0; t < n; ++t) {
    x[t] = raw[t + delay];
    y[t] = raw[t];
  }
  // y(t) = raw(t), x(t) = raw(t + 3): y lags x by 3.
  std::vector<double> cxy(nc), cyx(nc);
  std::vector<QelComplex> g(l / 2 + 1);
  int ng = 0;
  QelErrorRecord rec{};
  g13ccc(n, Qel_Mean, 0.0, 3, mw, delay, 0, nc, cxy.data(), cyx.data(), kc, l, x.data(), y.data(), g.data(), &ng,
         &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  // Univariate spectra with the same window through the same core (x with x).
  std::vector<double> xg(ng), yg(ng);
  for (int which = 0; which < 2; ++which) {
    const std::vector<double> &v = which == 0 ? x : y;
    std::vector<double> c(nc), cc(nc);
    std::vector<QelComplex> gg(ng);
    int ng2 = 0;
    g13ccc(n, Qel_Mean, 0.0, 3, mw, 0, 0, nc, c.data(), cc.data(), kc, l, v.data(), v.data(), gg.data(), &ng2, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int j = 0; j < ng; ++j) (which == 0 ? xg : yg)[j] = gg[j].re;
  }
  std::vector<double> gain(ng), glo(ng), ghi(ng), ph(ng), plo(ng), phi(ng);
  const double st[] = {20.0, 0.5, 3.0, 0.3};
  g13cfc(xg.data(), yg.data(), g.data(), ng, st, gain.data(), glo.data(), ghi.data(), ph.data(), plo.data(),
         phi.data(), &rec);
  for (int j = 1; j < ng / 2; ++j) {
    const double w = 2 * kPi * j / l;
    const double want = std::fmod(delay * w, 2 * kPi);
    double diff = std::fabs(ph[j] - want);
    diff = std::min(diff, 2 * kPi - diff);
    // The sample cross-covariances off the delay add noise to the phase.
    EXPECT_LT(diff, 0.2) << j;
  }
  std::vector<double> noise(ng), impulse(l);
  double nlo, nhi, se;
  g13cgc(xg.data(), yg.data(), g.data(), ng, st, l, n, noise.data(), &nlo, &nhi, impulse.data(), &se, &rec);
  const int peak = static_cast<int>(std::max_element(impulse.begin(), impulse.end()) - impulse.begin());
  EXPECT_EQ(peak, delay);
  EXPECT_GT(impulse[delay], 0.7);
}

// The whole chain (g13cbc for the two spectra, g13cdc for the cross
// spectrum, g13cec and g13cfc) against R's spectrum(method = "pgram") on
// the same pair, demeaned, untapered and padded with zeros to kc = 2N.  R's modified
// Daniell kernel of half-width q (weights 1 for |i| < q, 1/2 at |i| = q)
// is the trapezium window with kc / (2 mw) = q + 1 and flat proportion
// pw = (q - 1) / (q + 1); with l = kc both grids are 2 pi k / kc.  R
// replaces the zero-frequency ordinate by the mean of its neighbours before
// smoothing, so only the frequencies k > q, whose windows do not reach it,
// are compared.  Both phases are the argument of X conj(Y): R's lies in
// (-pi, pi], ours in [0, 2 pi), so they agree modulo 2 pi.
TEST(BivariateStatistics, CoherencyAndPhaseMatchR) {
  constexpr int kc = 2 * kN, l = kc;
  for (const ref::RCoherencyCase &c : ref::kRCoherencyCases) {
    SCOPED_TRACE(::testing::Message() << "q " << c.q << " mw " << c.mw << " pw " << c.pw);
    double *spectra[2] = {nullptr, nullptr};
    double stats[4] = {};
    int ng = 0;
    for (int s = 0; s < 2; ++s) {
      QelErrorRecord rec{};
      g13cbc(kN, Qel_Mean, 0.0, c.mw, c.pw, l, kc, Qel_Unlogged, s == 0 ? ref::kX : ref::kY, &spectra[s], &ng, stats,
             &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      ASSERT_EQ(ng, kN + 1);
    }
    QelComplex *cross = nullptr;
    int ngc = 0;
    QelErrorRecord rec{};
    g13cdc(kN, Qel_Mean, 0.0, c.mw, 0, c.pw, l, kc, ref::kX, ref::kY, &cross, &ngc, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    ASSERT_EQ(ngc, ng);
    std::vector<double> amp(ng), alo(ng), ahi(ng), coh(ng), clo(ng), chi(ng);
    std::vector<double> gain(ng), glo(ng), ghi(ng), ph(ng), plo(ng), phi(ng);
    double crit = 0.0;
    g13cec(spectra[0], spectra[1], cross, ng, stats, amp.data(), alo.data(), ahi.data(), &crit, coh.data(),
           clo.data(), chi.data(), &rec);
    EXPECT_EQ(rec.code, 0) << rec.message;
    g13cfc(spectra[0], spectra[1], cross, ng, stats, gain.data(), glo.data(), ghi.data(), ph.data(), plo.data(),
           phi.data(), &rec);
    EXPECT_EQ(rec.code, 0) << rec.message;
    for (int k = c.q + 1; k <= kN; ++k) {
      double d = std::fabs(ph[k] - c.phase[k - 1]);
      d = std::min(d, 2 * kPi - d);
      // Both sides are sums of rounded terms (R smooths by a transform):
      // rounding, well inside 1e-12 relative.
      EXPECT_NEAR(coh[k], c.coh[k - 1], 1e-12 * c.coh[k - 1]) << k;
      EXPECT_LT(d, 1e-12) << k;
      EXPECT_GE(ph[k], 0.0) << k;
      EXPECT_LT(ph[k], 2 * kPi) << k;
    }
    for (void *block : {static_cast<void *>(spectra[0]), static_cast<void *>(spectra[1]), static_cast<void *>(cross)})
      x04bdc(&block);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
