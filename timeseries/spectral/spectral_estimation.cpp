// Spectral estimation of one series: the lag-window weights, the split
// cosine bell taper, the mean or trend correction, and the core that turns
// a series (or its autocovariances) into smoothed spectral estimates with
// their degrees of freedom, 95% confidence limit factors and bandwidth.
//
// The core serves g13cac (by reference: lag windows) and g13cbc (by value:
// the trapezium frequency window).  The two flavours share every formula;
// they differ in the transform and chi-square routines they call and in the
// safe-range constant that the logged estimates are floored at.
#include <cmath>
#include <cstddef>

#include "basicstats/qel_basicstats.h"
#include "basicstats/services.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "support/fft/qel_fft.h"
#include "support/services.h"
#include "timeseries/spectral/internal.h"

namespace qel {

using Index = std::ptrdiff_t;

// Tukey's window (1 + cos(pi x))/2 is formed as cos(pi x/2)^2, with the
// angle reduced exactly (foundation/trig_reduction.h): no cancellation as
// x nears 1, and the same bits on every build.  pi is that of the
// interface; the exact form needs no rounded multiple of it.
double qel_tsa_lag_window(int code, double x, [[maybe_unused]] double pi) {
  switch (code) {
    case 2:
      return 1.0 - x;
    case 3: {
      const double c = qel_sin_cos_pi(0.5 * x).cos;
      return c * c;
    }
    case 4:
      return x <= 0.5 ? 1.0 - 6.0 * x * x * (1.0 - x) : 2.0 * (1.0 - x) * (1.0 - x) * (1.0 - x);
    default:
      return 1.0;
  }
}

double qel_tsa_lag_window_f(const int *code, const double *x, const double *pi) {
  return qel_tsa_lag_window(*code, *x, *pi);
}

// The split-cosine taper (1 - cos(pi (i - 1/2)/m))/2, formed as
// sin(pi (2i - 1)/(4m))^2 (as the window above).
void qel_tsa_taper(double x[], int n, int m, [[maybe_unused]] double pi) {
  for (int i = 1; i <= m; ++i) {
    const double s = qel_sin_cos_pi_ratio(2 * static_cast<std::int64_t>(i) - 1, 4 * static_cast<std::int64_t>(m)).sin;
    const double u = s * s;
    x[i - 1] *= u;
    x[static_cast<Index>(n) - i] *= u;
  }
}

void qel_tsa_taper_f(double x[], const int *n, const int *m, const double *pi) { qel_tsa_taper(x, *n, *m, *pi); }

void qel_tsa_detrend(double x[], int n, int k) {
  if (k <= 0 || n < 1) return;
  double sx = 0.0;
  for (Index i = 0; i < n; ++i) sx += x[i];
  if (k == 1) {
    const double mean = sx / n;
    for (Index i = 0; i < n; ++i) x[i] -= mean;
    return;
  }
  // The least-squares line a + b*i, i = 1..n, from the sums of i and i^2
  // in closed form.
  const double dn = n;
  const double s1 = dn * (dn + 1.0) / 2.0;
  const double s2 = s1 * (2.0 * dn + 1.0) / 3.0;
  const double d = dn * s2 - s1 * s1;
  double six = 0.0;
  for (Index i = 0; i < n; ++i) six += static_cast<double>(i + 1) * x[i];
  const double a = (sx * s2 - six * s1) / d;
  const double b = (dn * six - sx * s1) / d;
  for (Index i = 0; i < n; ++i) x[i] = x[i] - a - b * static_cast<double>(i + 1);
}

void qel_tsa_detrend_f(double x[], const int *n, const int *k) { qel_tsa_detrend(x, *n, *k); }

namespace {

// The transform and the chi-square deviate in the two calling conventions.
struct SpectrumRefFlavour : RefFlavour {
  static TransformOutcome transform(double x[], int n) {
    QelCodedError errbuf = {};
    int ifail = 1;
    C06EAF(x, &n, errbuf, kCodedErrorLength, &ifail);
    return qel_tsa_transform_outcome(ifail);
  }
  // The chi-square deviate at lower-tail probability p; false on failure.
  static bool chi_square(double p, double df, double *q) {
    QelCodedError errbuf = {};
    int ifail = 1;
    *q = G01FCF(&p, &df, errbuf, kCodedErrorLength, &ifail);
    return ifail == 0;
  }
};

struct SpectrumValueFlavour : ValueFlavour {
  static TransformOutcome transform(double x[], int n) {
    QelErrorRecord local{};
    c06eac(n, x, &local);
    return qel_tsa_transform_outcome(local);
  }
  static bool chi_square(double p, double df, double *q) {
    QelErrorRecord local{};
    *q = g01fcc(p, df, &local);
    return local.code == 0;
  }
};

// Corrects and tapers xg[0..nx-1], pads it with zeros to kc values and
// replaces it by its periodogram ordinates |z_k|^2 in half-complex
// positions (both halves of the array hold each ordinate).  Returns what
// the transform met.
template <class F>
TransformOutcome periodogram(double xg[], int nx, int mtx, double px, int kc, double pi) {
  qel_tsa_detrend(xg, nx, mtx);
  qel_tsa_taper(xg, nx, static_cast<int>(nx * px * 0.5), pi);
  for (Index i = nx; i < kc; ++i) xg[i] = 0.0;
  const TransformOutcome met = F::transform(xg, kc);
  if (met != TransformOutcome::kDone) return met;
  xg[0] *= xg[0];
  const Index half = (static_cast<Index>(kc) + 1) / 2;
  for (Index j = 1; j < half; ++j) {
    const double v = xg[j] * xg[j] + xg[kc - j] * xg[kc - j];
    xg[j] = v;
    xg[kc - j] = v;
  }
  if (kc % 2 == 0) xg[kc / 2] *= xg[kc / 2];
  return TransformOutcome::kDone;
}

// Scales the estimates xg[0..ng-1] by f; kNegativeEstimate when one is
// below zero (the scaling goes on).
SpectrumOutcome scale_estimates(double xg[], Index ng, double f) {
  SpectrumOutcome outcome = SpectrumOutcome::kDone;
  for (Index j = 0; j < ng; ++j) {
    xg[j] *= f;
    if (xg[j] < 0.0) outcome = SpectrumOutcome::kNegativeEstimate;
  }
  return outcome;
}

// The lag-window estimates: steps from the autocovariances (computed into
// c when ic is 0) to the scaled estimates in xg[0..ng-1].
template <class F>
SpectrumOutcome lag_window_estimates(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc,
                                     int l, double xg[], Index ng, double pi) {
  if (ic == 0) {
    if (periodogram<F>(xg, nx, mtx, px, kc, pi) != TransformOutcome::kDone) return SpectrumOutcome::kTransformKc;
    // The periodogram is symmetric, so its transform is real: the circular
    // autocovariances of the padded series, which equal the ordinary ones
    // at lags below kc - nx.
    if (F::transform(xg, kc) != TransformOutcome::kDone) return SpectrumOutcome::kTransformKc;
    const double root = std::sqrt(static_cast<double>(kc));
    for (Index k = 0; k < nc; ++k) c[k] = root * xg[k] / nx;
  }
  xg[0] = c[0];
  for (Index i = 2; i <= mw; ++i) {
    const double v = qel_tsa_lag_window(iw, static_cast<double>(i - 1) / mw, pi) * c[i - 1];
    xg[i - 1] = v;
    xg[static_cast<Index>(l) + 1 - i] = v;
  }
  for (Index i = mw; i <= static_cast<Index>(l) - mw; ++i) xg[i] = 0.0;
  if (F::transform(xg, l) != TransformOutcome::kDone) return SpectrumOutcome::kTransformL;
  const double f = std::sqrt(static_cast<double>(l)) / (2.0 * pi) * 8.0 / (8.0 - 5.0 * px);
  return scale_estimates(xg, ng, f);
}

// The periodogram of the series subsampled at the l frequencies and, when
// mw < nx, smoothed by the trapezium window of flat proportion pw; scaled
// estimates in xg[0..ng-1].
template <class F>
SpectrumOutcome frequency_window_estimates(int nx, int mtx, double px, int mw, double pw, int kc, int l, double xg[],
                                           Index ng, double pi) {
  const TransformOutcome met = periodogram<F>(xg, nx, mtx, px, kc, pi);
  if (met == TransformOutcome::kFactorAbove19) return SpectrumOutcome::kTransformKc;
  if (met == TransformOutcome::kTooManyFactors) return SpectrumOutcome::kTooManyFactorsKc;
  if (met != TransformOutcome::kDone) return SpectrumOutcome::kTransformKcOther;
  // P(k) for any integer k >= 0: P(0) and, for even kc, P(kc/2) from
  // copies; the others from the upper half of the array, which the
  // estimates written to xg[0..ng-1] never reach.
  const Index n = kc;
  const double p0 = xg[0];
  const double pmid = n % 2 == 0 ? xg[n / 2] : 0.0;
  const auto ordinate = [&](Index k) {
    k %= n;
    if (k > n / 2) k = n - k;
    if (k == 0) return p0;
    if (n % 2 == 0 && k == n / 2) return pmid;
    return xg[n - k];
  };
  const Index step = n / l;
  for (Index j = 0; j < ng; ++j) xg[j] = ordinate(j * step);
  double weight = 1.0;
  if (mw != nx) {
    const Index m2 = n / (2 * static_cast<Index>(mw));
    for (Index i = 1; i <= m2; ++i) {
      const double xi = 2.0 * mw * static_cast<double>(i) / static_cast<double>(n);
      const double a = xi <= pw ? 1.0 : (1.0 - xi) / (1.0 - pw);
      weight += 2.0 * a;
      for (Index j = 0; j < ng; ++j) {
        const Index k = j * step;
        xg[j] += a * (ordinate(k + i) + ordinate(k >= i ? k - i : i - k));
      }
    }
  }
  const double f = 8.0 * static_cast<double>(n) / (2.0 * pi * nx * (8.0 - 5.0 * px) * weight);
  return scale_estimates(xg, ng, f);
}

template <class F>
SpectrumOutcome spectrum_body(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l,
                              int lg, int nxg, double xg[], int *ng, double stats[]) {
  const double pi = F::pi();
  *ng = l / 2 + 1;
  const Index count = *ng;
  SpectrumOutcome s = iw == 5 ? frequency_window_estimates<F>(nx, mtx, px, mw, c[0], kc, l, xg, count, pi)
                  : lag_window_estimates<F>(nx, mtx, px, iw, mw, ic, nc, c, kc, l, xg, count, pi);
  if (s != SpectrumOutcome::kDone && s != SpectrumOutcome::kNegativeEstimate) return s;
  for (Index j = count; j < nxg; ++j) xg[j] = 0.0;

  // Degrees of freedom and bandwidth from the variance factor of the taper
  // (e) and that of the window (h).
  const double e = (128.0 - 93.0 * px) / (2.0 * (8.0 - 5.0 * px) * (8.0 - 5.0 * px));
  double df = 0.0;
  double bandwidth = 0.0;
  if (iw == 5) {
    if (mw == nx) {
      df = 2.0 / e;
      bandwidth = 2.0 * pi / nx;
    } else {
      const double pw = c[0];
      const double h = 2.0 * (2.0 * pw + 1.0) / (3.0 * (pw + 1.0) * (pw + 1.0));
      df = nx / (mw * e * h);
      bandwidth = pi / (mw * h);
    }
  } else {
    static constexpr double kWindowFactor[] = {1.0, 0.3333333333333333, 0.375, 0.26964285714285713};
    const double h = iw >= 1 && iw <= 4 ? kWindowFactor[iw - 1] : 1.0;
    df = nx / (mw * e * h);
    bandwidth = pi / (mw * h);
  }
  const double rounded = df + 0.5;
  stats[0] = std::fabs(rounded) < 0x1p52 ? std::trunc(rounded) : rounded;
  stats[3] = bandwidth;

  // The limit factors from the chi-square deviates of stats[0] (an
  // integral value) degrees of freedom.
  double q1 = 0.0;
  double q2 = 0.0;
  const bool lower = F::chi_square(0.025, stats[0], &q1);
  const bool upper = F::chi_square(0.975, stats[0], &q2);
  if (lower && upper) {
    stats[1] = stats[0] / q2;
    stats[2] = stats[0] / q1;
  } else if (s != SpectrumOutcome::kNegativeEstimate) {
    s = SpectrumOutcome::kLimitsFailed;
  }

  if (lg == 1 && s != SpectrumOutcome::kNegativeEstimate) {
    const double lambda = math::log(F::safe());
    const double theta = math::exp(lambda);
    const auto logged = [&](double v) { return v < theta ? lambda : math::log(v); };
    for (Index j = 0; j < count; ++j) xg[j] = logged(xg[j]);
    if (s != SpectrumOutcome::kLimitsFailed) {
      stats[1] = logged(stats[1]);
      stats[2] = logged(stats[2]);
    }
  }
  return s;
}

}  // namespace

SpectrumOutcome qel_tsa_spectrum_f(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw,
                                   const int *ic, const int *nc, double c[], const int *kc, const int *l, const int *lg,
                                   const int *nxg, double xg[], int *ng, double stats[]) {
  return spectrum_body<SpectrumRefFlavour>(*nx, *mtx, *px, *iw, *mw, *ic, *nc, c, *kc, *l, *lg, *nxg, xg, ng, stats);
}

SpectrumOutcome qel_tsa_spectrum(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l,
                                 int lg, int nxg, double xg[], int *ng, double stats[]) {
  return spectrum_body<SpectrumValueFlavour>(nx, mtx, px, iw, mw, ic, nc, c, kc, l, lg, nxg, xg, ng, stats);
}

}  // namespace qel
