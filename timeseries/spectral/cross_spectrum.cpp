// The cross spectrum of two series: the co-spectrum and quadrature spectrum
// at the frequencies 2 pi j / l.  g13ccc smooths the sample
// cross-covariances with a lag window whose centre may be moved to a lag
// ish (through its by-reference worker G13CCF); g13cdc smooths the cross
// periodogram with the trapezium frequency window, aligned by a shift in
// the frequency domain, and returns an array it allocates.
//
// One core serves both, in two calling conventions: by reference (the lag
// windows) and by value (the lag windows and the frequency window).  The
// flavours differ only in the transform routines they call.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/flavour.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "specfun/services.h"
#include "support/fft/qel_fft.h"
#include "support/services.h"
#include "timeseries/spectral/internal.h"
#include "timeseries/qel_g13.h"

namespace qel {

using Index = std::ptrdiff_t;

QelComplex qel_tsa_hermitian_value(const double p[], int n, int k) {
  // 1-based positions p = |k| + 1 and q = n - |k| + 1, as 64-bit numbers.
  const Index a = k < 0 ? -static_cast<Index>(k) : k;
  const Index pp = a + 1;
  const Index qq = static_cast<Index>(n) - a + 1;
  const double re = p[std::min(pp, qq) - 1];
  const Index hi = std::max(pp, qq);
  double im = hi == static_cast<Index>(n) + 1 || pp == qq ? 0.0 : p[hi - 1];
  if (k < 0) im = -im;
  if (qq < pp) im = -im;
  return qel_complex_make(re, im);
}

QelComplex qel_tsa_hermitian_value_f(const double p[], const int *n, const int *k) {
  return qel_tsa_hermitian_value(p, *n, *k);
}

namespace {

// The forward (real to half-complex) and backward (half-complex to real)
// transforms by reference, each returning what it met.
struct CrossRefFlavour : RefFlavour {
  static TransformOutcome forward(double x[], int n) {
    QelCodedError errbuf = {};
    int ifail = 1;
    C06EAF(x, &n, errbuf, kCodedErrorLength, &ifail);
    return qel_tsa_transform_outcome(ifail);
  }
  static TransformOutcome backward(double x[], int n) {
    QelCodedError errbuf = {};
    int ifail = 1;
    C06EBF(x, &n, errbuf, kCodedErrorLength, &ifail);
    return qel_tsa_transform_outcome(ifail);
  }
};

struct CrossValueFlavour : ValueFlavour {
  static TransformOutcome forward(double x[], int n) {
    QelErrorRecord local{};
    c06eac(n, x, &local);
    return qel_tsa_transform_outcome(local);
  }
  static TransformOutcome backward(double x[], int n) {
    QelErrorRecord local{};
    c06ebc(n, x, &local);
    return qel_tsa_transform_outcome(local);
  }
};

// Corrects and tapers both series of nxy values, pads them with zeros to kc
// values and transforms them.  Returns what the first failing transform met.
template <class F>
TransformOutcome transform_pair(double xg[], double yg[], int nxy, int mtxy, double pxy, int kc, double pi) {
  const int m = static_cast<int>(nxy * pxy * 0.5);
  for (double *s : {xg, yg}) {
    qel_tsa_detrend(s, nxy, mtxy);
    qel_tsa_taper(s, nxy, m, pi);
    for (Index i = nxy; i < kc; ++i) s[i] = 0.0;
  }
  const TransformOutcome met = F::forward(xg, kc);
  return met != TransformOutcome::kDone ? met : F::forward(yg, kc);
}

// Replaces the transform X in xg by X conj(Y), Y the transform in yg, both
// in half-complex form of length kc.
void cross_periodogram(double xg[], const double yg[], int kc) {
  const Index n = kc;
  xg[0] *= yg[0];
  for (Index j = 1; j < (n + 1) / 2; ++j) {
    const double a = xg[j];
    const double b = xg[n - j];
    const double c = yg[j];
    const double d = yg[n - j];
    xg[j] = a * c + b * d;
    xg[n - j] = b * c - a * d;
  }
  if (n % 2 == 0) xg[n / 2] *= yg[n / 2];
}

// The lag-window path: the cross-covariances (computed when ic is 0), the
// shifted window laid out circularly in xg[0..l-1], its transform scaled
// into the co-spectrum in xg and the quadrature spectrum in yg.  Returns
// kDone or which transform failed.
template <class F>
CrossSpectrumOutcome lag_window_cross(int nxy, int mtxy, double pxy, int iw, int mw, int ish, int ic, int nc,
                                      double cxy[], double cyx[], int kc, int l, double xg[], double yg[], double pi) {
  if (ic == 0) {
    if (transform_pair<F>(xg, yg, nxy, mtxy, pxy, kc, pi) != TransformOutcome::kDone)
      return CrossSpectrumOutcome::kCovarianceTransform;
    cross_periodogram(xg, yg, kc);
    // The transform of X conj(Y) holds the circular cross-covariances of
    // the padded series, which equal the ordinary ones at lags below
    // kc - nxy in either direction.
    if (F::backward(xg, kc) != TransformOutcome::kDone) return CrossSpectrumOutcome::kCovarianceTransform;
    const double u = std::sqrt(static_cast<double>(kc)) / nxy;
    cxy[0] = cyx[0] = u * xg[0];
    for (Index k = 1; k < nc; ++k) {
      cxy[k] = u * xg[k];
      cyx[k] = u * xg[kc - k];
    }
  }
  const Index n = l;
  const Index upper = static_cast<Index>(mw) + ish;  // lags 0 .. upper-1
  const Index lower = static_cast<Index>(mw) - ish;  // lags -1 .. -(lower-1)
  for (Index t = 1; t <= upper; ++t) {
    const Index k = t - 1;
    const double x = static_cast<double>(k >= ish ? k - ish : ish - k) / mw;
    xg[t - 1] = qel_tsa_lag_window(iw, x, pi) * cxy[t - 1];
  }
  for (Index t = 2; t <= lower; ++t) {
    const Index k = ish + t - 1;
    const double x = static_cast<double>(k >= 0 ? k : -k) / mw;
    xg[n + 1 - t] = qel_tsa_lag_window(iw, x, pi) * cyx[t - 1];
  }
  for (Index i = upper; i <= n - lower; ++i) xg[i] = 0.0;
  if (F::forward(xg, l) != TransformOutcome::kDone) return CrossSpectrumOutcome::kWindowTransform;
  const double f = std::sqrt(static_cast<double>(l)) / (2.0 * pi) * 8.0 / (8.0 - 5.0 * pxy);
  for (Index j = 0; j < n; ++j) xg[j] *= f;
  yg[0] = 0.0;
  for (Index j = 1; j < (n + 1) / 2; ++j) yg[j] = -xg[n - j];
  if (n % 2 == 0) yg[n / 2] = 0.0;
  return CrossSpectrumOutcome::kDone;
}

// The frequency-window path: the cross periodogram Z_k, subsampled every
// kc/l Fourier frequencies and, when mw < nxy, smoothed by the trapezium
// window of flat proportion pw with the alignment shift ish.  Returns
// kDone or what the transform of length kc met.
template <class F>
CrossSpectrumOutcome frequency_window_cross(int nxy, int mtxy, double pxy, int mw, int ish, double pw, int kc, int l,
                                            double xg[], double yg[], Index ng, double pi) {
  const TransformOutcome met = transform_pair<F>(xg, yg, nxy, mtxy, pxy, kc, pi);
  if (met == TransformOutcome::kFactorAbove19) return CrossSpectrumOutcome::kPrimeFactor;
  if (met == TransformOutcome::kTooManyFactors) return CrossSpectrumOutcome::kTooManyFactors;
  if (met != TransformOutcome::kDone) return CrossSpectrumOutcome::kWindowTransform;
  cross_periodogram(xg, yg, kc);
  const Index n = kc;
  std::copy(xg, xg + n, yg);
  const auto z = [&](Index k) { return qel_tsa_hermitian_value(yg, kc, static_cast<int>(k)); };
  const Index step = n / l;
  // Position of the imaginary part of frequency j, or -1 where none is kept.
  const auto imag_at = [&](Index j) -> Index {
    const Index pos = static_cast<Index>(l) - j;
    return j == 0 || pos == j ? -1 : pos;
  };
  for (Index j = 0; j < ng; ++j) {
    const QelComplex v = z(j * step);
    xg[j] = v.re;
    if (imag_at(j) >= 0) xg[imag_at(j)] = v.im;
  }
  double weight = 1.0;
  if (mw != nxy) {
    const Index m2 = n / (2 * static_cast<Index>(mw));
    for (Index i = 1; i <= m2; ++i) {
      const double xi = 2.0 * mw * static_cast<double>(i) / static_cast<double>(n);
      const double a = xi <= pw ? 1.0 : (1.0 - xi) / (1.0 - pw);
      weight += 2.0 * a;
      // theta = -2 pi i ish / kc with i ish reduced modulo kc exactly.
      const Index r = (i * static_cast<Index>(ish)) % n;
      const QelSinCos rotation = qel_sin_cos_pi_ratio(-2 * static_cast<std::int64_t>(r), n);
      const double cs = rotation.cos;
      const double sn = rotation.sin;
      for (Index j = 0; j < ng; ++j) {
        const Index k = j * step;
        const QelComplex up = z(k + i);
        const QelComplex down = z(k - i);
        // a (Z_{k+i} e^{i theta} + Z_{k-i} e^{-i theta})
        const double re = a * (up.re * cs - up.im * sn + down.re * cs + down.im * sn);
        const double im = a * (up.im * cs + up.re * sn + down.im * cs - down.re * sn);
        xg[j] += re;
        if (imag_at(j) >= 0) xg[imag_at(j)] += im;
      }
    }
  }
  const double f = 8.0 * static_cast<double>(n) / ((8.0 - 5.0 * pxy) * nxy * weight * 2.0 * pi);
  const Index len = l;
  for (Index j = 0; j < len; ++j) xg[j] *= f;
  yg[0] = 0.0;
  for (Index j = 1; j < (len + 1) / 2; ++j) yg[j] = xg[len - j];
  if (len % 2 == 0) yg[len / 2] = 0.0;
  return CrossSpectrumOutcome::kDone;
}

template <class F>
CrossSpectrumOutcome cross_spectrum_body(int nxy, int mtxy, double pxy, int iw, int mw, int ish, int ic, int nc,
                                         double cxy[], double cyx[], int kc, int l, int nxyg, double xg[], double yg[],
                                         int *ng) {
  const double pi = F::pi();
  *ng = l / 2 + 1;
  const Index count = *ng;
  const CrossSpectrumOutcome s =
      iw == 5 ? frequency_window_cross<F>(nxy, mtxy, pxy, mw, ish, cxy[0], kc, l, xg, yg, count, pi)
              : lag_window_cross<F>(nxy, mtxy, pxy, iw, mw, ish, ic, nc, cxy, cyx, kc, l, xg, yg, pi);
  if (s != CrossSpectrumOutcome::kDone) return s;
  for (Index j = count; j < nxyg; ++j) {
    xg[j] = 0.0;
    yg[j] = 0.0;
  }
  return CrossSpectrumOutcome::kDone;
}

}  // namespace

CrossSpectrumOutcome qel_tsa_cross_spectrum_f(const int *nxy, const int *mtxy, const double *pxy, const int *iw,
                                              const int *mw, const int *ish, const int *ic, const int *nc, double cxy[],
                                              double cyx[], const int *kc, const int *l, const int *nxyg, double xg[],
                                              double yg[], int *ng) {
  return cross_spectrum_body<CrossRefFlavour>(*nxy, *mtxy, *pxy, *iw, *mw, *ish, *ic, *nc, cxy, cyx, *kc, *l, *nxyg, xg,
                                              yg, ng);
}

CrossSpectrumOutcome qel_tsa_cross_spectrum(int nxy, int mtxy, double pxy, int iw, int mw, int ish, int ic, int nc,
                                            double cxy[], double cyx[], int kc, int l, int nxyg, double xg[],
                                            double yg[], int *ng) {
  return cross_spectrum_body<CrossValueFlavour>(nxy, mtxy, pxy, iw, mw, ish, ic, nc, cxy, cyx, kc, l, nxyg, xg, yg,
                                                ng);
}

void G13CCF(const int *nxy, const int *mtxy, const double *pxy, const int *iw, const int *mw, const int *ish,
            const int *ic, const int *nc, double cxy[], double cyx[], const int *kc, const int *l, const int *nxyg,
            double xg[], double yg[], int *ng, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13ccfFailures> frame("G13CCF", errbuf, errbuf_len);
  // Sums and magnitudes in 64 bits: they may pass the range of an int.
  const std::int64_t shift = *ish < 0 ? -static_cast<std::int64_t>(*ish) : *ish;
  const std::int64_t span = *mw + shift;
  const std::int64_t lag_span = static_cast<std::int64_t>(*nxy) + *nc;
  const std::int64_t window_span = 2 * static_cast<std::int64_t>(*mw) - 1;
  if (*nxy < 1) {
    frame.fail_message<99999>(*nxy);
  } else if (*iw < 1 || *iw > 4) {
    frame.fail_message<99998>(*iw);
  } else if (*mw < 1) {
    frame.fail_message<99997>(*mw);
  } else if (shift >= *mw) {
    frame.fail_message<99996>(*ish, *mw);
  } else if (span < 1) {
    frame.fail_message<99995>(*mw);
  } else if (*nxy < span) {
    frame.fail_message<99994>(*mw, *ish, *nxy);
  } else if (*nc < span) {
    frame.fail_message<99993>(*nc, *mw, *ish);
  } else if (*nc > *nxy) {
    frame.fail_message<99992>(*nc, *nxy);
  } else if (*ic == 0 && *mtxy < 0) {
    frame.fail_message<99991>(*mtxy);
  } else if (*ic == 0 && *mtxy > 2) {
    frame.fail_message<99990>(*mtxy);
  } else if (*ic == 0 && !(*pxy >= 0.0)) {
    frame.fail_message<99989>(*pxy);
  } else if (*ic == 0 && *pxy > 1.0) {
    frame.fail_message<99988>(*pxy);
  } else if (*ic == 0 && *nxyg < std::max(*kc, *l)) {
    frame.fail_message<99987>(*nxyg, *kc, *l);
  } else if (*ic == 0 && *kc < lag_span) {
    frame.fail_message<99986>(*kc, *nxy, *nc);
  } else if (*ic != 0 && *nxyg < *l) {
    frame.fail_message<99985>(*ic, *nxyg, *l);
  } else if (*l < window_span) {
    frame.fail_message<99984>(*l, *mw);
  } else {
    switch (qel_tsa_cross_spectrum_f(nxy, mtxy, pxy, iw, mw, ish, ic, nc, cxy, cyx, kc, l, nxyg, xg, yg, ng)) {
      case CrossSpectrumOutcome::kCovarianceTransform:
        frame.fail_message<99983>(*kc);
        break;
      case CrossSpectrumOutcome::kWindowTransform:
        frame.fail_message<99982>(*l);
        break;
      case CrossSpectrumOutcome::kDone:
      case CrossSpectrumOutcome::kPrimeFactor:
      case CrossSpectrumOutcome::kTooManyFactors:
        break;
    }
  }
  frame.finish(ifail);
}

namespace {

// Copies the first `count` values of src (none when src is null) into dst
// and zeros dst up to n values.
void fill_work(double dst[], const double src[], std::int64_t count, std::int64_t n) {
  const std::int64_t kept = src == nullptr ? 0 : std::clamp<std::int64_t>(count, 0, n);
  if (kept > 0) std::memcpy(dst, src, static_cast<std::size_t>(kept) * sizeof(double));
  for (std::int64_t i = kept; i < n; ++i) dst[i] = 0.0;
}

// The report of g13cdc: the cross-spectrum core's outcome.
void report_g13cdc(QelErrorRecord *fail, CrossSpectrumOutcome outcome) {
  constexpr const char *kName = "g13cdc";
  switch (outcome) {
    case CrossSpectrumOutcome::kDone:
      qel_report_success(kName, fail);
      return;
    case CrossSpectrumOutcome::kPrimeFactor:
      qel_report<QE_FACTOR_GT>(fail, kName, "kc");
      return;
    case CrossSpectrumOutcome::kTooManyFactors:
      qel_report<QE_TOO_MANY_FACTORS>(fail, kName, "kc", 20);
      return;
    case CrossSpectrumOutcome::kCovarianceTransform:
    case CrossSpectrumOutcome::kWindowTransform:
      break;
  }
  qel_report<QE_INTERNAL_ERROR>(fail, kName);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g13ccc(int nxy, Qel_SeriesCorrection mtxy_correction, double pxy, int iw, int mw, int ish, int ic,
                       int nc, double cxy[], double cyx[], int kc, int l, const double x[], const double y[],
                       QelComplex g[], int *ng, QelErrorRecord *fail) {
  constexpr const char *kName = "g13ccc";
  qel_public_routine<kG13ccfFailures>(
      kName, fail, {{cxy, "cxy"}, {cyx, "cyx"}, {g, "g"}, {ng, "ng"}}, [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "mtxy_correction", mtxy_correction, {Qel_NoCorrection, Qel_Mean, Qel_Trend}))
          return false;
        // The series are read only when the cross-covariances are computed.
        if (ic == 0 && !qel_arrays_given(fail, kName, {{x, "x", nxy > 0}, {y, "y", nxy > 0}})) return false;
        const std::int64_t n = ic == 0 ? std::max(kc, l) : l;
        TsaWorkPair work(n);
        if (!work.held()) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        // Only the first nxy values are data: a caller's arrays of nxy values
        // are never read past their end, and the rest of the work arrays is
        // zero.
        const std::int64_t filled = std::max<std::int64_t>(n, 0);
        fill_work(work.x, ic == 0 ? x : nullptr, nxy, filled);
        fill_work(work.y, ic == 0 ? y : nullptr, nxy, filled);
        const int mtxy = mtxy_correction - Qel_NoCorrection;
        const int nxyg = static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX));
        G13CCF(&nxy, &mtxy, &pxy, &iw, &mw, &ish, &ic, &nc, cxy, cyx, &kc, &l, &nxyg, work.x, work.y, ng, errbuf,
               kCodedErrorLength, ifail);
        if (*ifail == 0) {
          const Index count = l / 2 + 1;
          for (Index j = 0; j < count; ++j) g[j] = qel_complex_make(work.x[j], work.y[j]);
        }
        return true;
      });
}

extern "C" void g13cdc(int nxy, Qel_SeriesCorrection mt_correction, double pxy, int mw, int is, double pw, int l,
                       int kc, const double x[], const double y[], QelComplex **g, int *ng, QelErrorRecord *fail) {
  constexpr const char *kName = "g13cdc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", nxy > 0}, {y, "y", nxy > 0}, {g, "g"}, {ng, "ng"}})) return;
  *g = nullptr;
  if (!qel_int_at_least(fail, kName, "nxy", nxy, 1, "1")) return;
  if (!qel_enum_in(fail, kName, "mt_correction", mt_correction, {Qel_NoCorrection, Qel_Mean, Qel_Trend})) return;
  if (!qel_real_at_least(fail, kName, "pxy", pxy, 0.0, "0.0")) return;
  if (!qel_real_at_most(fail, kName, "pxy", pxy, 1.0, "1.0")) return;
  if (!qel_int_at_least(fail, kName, "mw", mw, 1, "1")) return;
  if (!qel_int_at_most_arg(fail, kName, "mw", mw, "nxy", nxy)) return;
  if (mw < nxy && !qel_real_at_least(fail, kName, "pw", pw, 0.0, "0.0")) return;
  if (mw < nxy && !qel_real_at_most(fail, kName, "pw", pw, 1.0, "1.0")) return;
  if (!qel_int_at_least(fail, kName, "l", l, 1, "1")) return;
  const std::int64_t shift = is < 0 ? -static_cast<std::int64_t>(is) : is;
  if (!qel_check<QE_2_INT_ARG_CONS>(shift < l, fail, kName, "l", l, "is", is, "|is|<l", "l>0")) return;
  if (!qel_check<QE_2_INT_ARG_CONS>(kc >= 2 * static_cast<std::int64_t>(nxy), fail, kName, "kc", kc, "nxy", nxy,
                                    "kc>=2*nxy", "nxy>0"))
    return;
  if (!qel_check<QE_2_INT_ARG_CONS>(kc % l == 0, fail, kName, "kc", kc, "l", l, "kc%l == 0", "l>0")) return;

  TsaWorkPair work(kc);
  if (!work.held()) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  fill_work(work.x, x, nxy, kc);
  fill_work(work.y, y, nxy, kc);
  double window = mw == nxy ? 0.0 : pw;
  const CrossSpectrumOutcome outcome = qel_tsa_cross_spectrum(nxy, mt_correction - Qel_NoCorrection, pxy, 5, mw, is,
                                                              0, 1, &window, &window, kc, l, kc, work.x, work.y, ng);
  const std::int64_t bytes = static_cast<std::int64_t>(std::max(*ng, 1)) * static_cast<std::int64_t>(sizeof(QelComplex));
  auto *result = bytes > INT_MAX ? nullptr : static_cast<QelComplex *>(x04bbc(static_cast<int>(bytes)));
  if (result == nullptr) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (Index j = 0; j < *ng; ++j) result[j] = qel_complex_make(work.x[j], work.y[j]);
  *g = result;
  report_g13cdc(fail, outcome);
}
