// Internal interface of the spectral routines: the spectrum core of one
// series with its lag windows, taper and trend correction, the
// cross-spectrum core, and the by-reference workers of g13cac and g13ccc.
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "timeseries/qel_g13.h"

namespace qel {

// ---- Spectral estimation of one series ----

// What a real transform met: done, a prime factor above 19 in its length,
// too many prime factors, or another failure.
enum class TransformOutcome { kDone, kFactorAbove19, kTooManyFactors, kFailed };

// The outcome of a by-reference transform from its IFAIL (1 a factor too
// large, 2 too many factors).
inline TransformOutcome qel_tsa_transform_outcome(int ifail) {
  switch (ifail) {
    case 0:
      return TransformOutcome::kDone;
    case 1:
      return TransformOutcome::kFactorAbove19;
    case 2:
      return TransformOutcome::kTooManyFactors;
    default:
      return TransformOutcome::kFailed;
  }
}

// The outcome of a by-value transform from its error record.
inline TransformOutcome qel_tsa_transform_outcome(const QelErrorRecord &rec) {
  return rec.code == 0                         ? TransformOutcome::kDone
         : rec.code == QE_C06_FACTOR_GT        ? TransformOutcome::kFactorAbove19
         : rec.code == QE_C06_TOO_MANY_FACTORS ? TransformOutcome::kTooManyFactors
                                               : TransformOutcome::kFailed;
}

// The lag-window weight, the split cosine bell taper and the mean or trend
// correction come in two calling conventions with one arithmetic: by value
// (qel_tsa_lag_window, ...) and by reference (the _f twins).

// The weight w(code, x) of the lag window `code` (1 rectangular, 2 Bartlett,
// 3 Tukey, 4 Parzen; any other: 1) at x in [0, 1].
double qel_tsa_lag_window(int code, double x, double pi);
double qel_tsa_lag_window_f(const int *code, const double *x, const double *pi);

// Tapers m values at each end of x[0..n-1] in place with the split cosine
// bell (m <= 0: nothing).
void qel_tsa_taper(double x[], int n, int m, double pi);
void qel_tsa_taper_f(double x[], const int *n, const int *m, const double *pi);

// Removes nothing (k <= 0), the mean (k = 1) or the least-squares line
// (k >= 2) from x[0..n-1] in place.
void qel_tsa_detrend(double x[], int n, int k);
void qel_tsa_detrend_f(double x[], const int *n, const int *k);

// What the spectrum core met.  A transform of length KC failed:
// kTransformKc (lag windows: any failure; the frequency window: a prime
// factor above 19), kTooManyFactorsKc (the frequency window: too many
// factors), kTransformKcOther (the frequency window: another failure);
// kTransformL the transform of length L failed; kNegativeEstimate an estimate below
// zero; kLimitsFailed a chi-square deviate of the limit factors failed.
enum class SpectrumOutcome {
  kDone,
  kTransformKc,
  kTooManyFactorsKc,
  kTransformKcOther,
  kTransformL,
  kNegativeEstimate,
  kLimitsFailed,
};

// The spectrum core of g13cac and g13cbc.  IW 1..4: the lag-window
// estimate from autocovariances computed from XG(1..NX) (IC = 0, written
// to C(1..NC)) or supplied in C; IW 5 (by value only): the periodogram of
// XG(1..NX) smoothed by the trapezium frequency window whose flat
// proportion is C(1) (MW = NX: unsmoothed).  XG receives the NG estimates
// and zeros up to NXG, STATS the degrees of freedom, the two 95% limit
// factors and the bandwidth.
SpectrumOutcome qel_tsa_spectrum_f(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw,
                                   const int *ic, const int *nc, double c[], const int *kc, const int *l, const int *lg,
                                   const int *nxg, double xg[], int *ng, double stats[]);
SpectrumOutcome qel_tsa_spectrum(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l,
                                 int lg, int nxg, double xg[], int *ng, double stats[]);

// By reference: the checks of g13cac and the core.  LG 0 or 1.  Failures:
// kG13cafFailures.
void G13CAF(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw, const int *ic,
            const int *nc, double c[], const int *kc, const int *l, const int *lg, const int *nxg, double xg[],
            int *ng, double stats[], char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13cafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NX.lt.1 : NX = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, nx = %s.\nConstraint: nx >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IC.eq.0 and MTX.lt.0 : MTX = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtx < 0: mtx =%s."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IC.eq.0 and MTX.gt.2 : MTX = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtx > 2: mtx =%s."},
    {.ierror = 1, .message = 99996,
     .lines = "(' ** On entry, IC.eq.0 and NXG.lt.max(KC,L) :',/'    NXG = ',I16,' KC = ',I16,' L = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, ic = 0 and nxg < max(kc,l):\n    nxg =%s, kc =%s, l =%s."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, IC.ne.0 and NXG.lt.L :',/'    NXG = ',I16,' L = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, ic is not equal to 0 and nxg < l:\n    nxg =%s, l =%s."},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, PX.lt.0.0 : PX = ',1PE11.4)",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, px = %s.\nConstraint: px >= 0.0."},
    {.ierror = 1, .message = 99993, .lines = "(' ** On entry, PX.gt.1.0 : PX = ',1PE11.4)",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, px = %s.\nConstraint: px <= 1.0."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, IW.ne.1, 2, 3 or 4 : IW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, iw is not equal to 1, 2, 3 or 4: iw =%s."},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, MW.lt.1 : MW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, mw = %s.\nConstraint: mw >= 1."},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, MW.gt.NX : MW = ',I16,' NX = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, mw > nx:\n    mw =%s, nx =%s."},
    {.ierror = 1, .message = 99989, .lines = "(' ** On entry, NC.lt.MW : NC = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nc < mw:\n    nc =%s, mw =%s."},
    {.ierror = 1, .message = 99988, .lines = "(' ** On entry, NC.gt.NX : NC = ',I16,' NX = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nc > nx:\n    nc =%s, nx =%s."},
    {.ierror = 2, .message = 99987,
     .lines = "(' ** On entry, IC.eq.0 and KC.lt.(NX+NC) :',/'    KC = ',I16,' NX = ',I16,' NC = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, ic = 0 and kc < (nx+nc):\n    kc =%s, nx =%s, nc =%s."},
    {.ierror = 3, .message = 99986, .lines = "(' ** On entry, L.lt.2*MW-1 : L = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, l < 2*mw-1:\n    l =%s, mw =%s."},
    {.ierror = 2, .message = 99985,
     .lines = "(' ** KC has a prime factor exceeding 19, or more than 20 prime factors : KC = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    kc has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): kc =%s."},
    {.ierror = 3, .message = 99984,
     .lines = "(' ** L has a prime factor exceeding 19, or more than 20 prime factors : L = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    l has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): l =%s."},
    {.ierror = 4, .message = 99983, .lines = "(' ** One or more spectral estimates are negative.')",
     .code = QE_SPECTRAL_ESTIMATES,
     .text = "QE_SPECTRAL_ESTIMATES:\n    One or more spectral estimates are zero.\n    Consult the values in xg and "
             "stats."},
    {.ierror = 5, .message = 99982, .lines = "(' ** The calculation of confidence limit factors has failed.')",
     .code = QE_CONFID_LIMITS,
     .text = "QE_CONFID_LIMITS:\n    The calculation of confidence limit factors has failed."},
};

// g13cbc with the reallocation of its work array as a parameter (g13cbc
// passes x04bcc).
void qel_smoothed_periodogram(int nx, Qel_SeriesCorrection mt_correction, double px, int mw, double pw, int l, int kc,
                              Qel_SpectrumLogging lg_spect, const double x[], double **g, int *ng, double stats[],
                              QelErrorRecord *fail, void *(*reallocate)(void *, int));

// Two work arrays of n doubles each (at least one, whatever n), x and y,
// from the library's workspaces; held() is false when either was refused.
struct TsaWorkPair {
  explicit TsaWorkPair(std::int64_t n)
      : x_block(std::max<std::int64_t>(n, 1)), y_block(std::max<std::int64_t>(n, 1)), x(x_block.get()),
        y(y_block.get()) {}
  bool held() const { return x != nullptr && y != nullptr; }

  Workspace<double> x_block;
  Workspace<double> y_block;
  double *const x;
  double *const y;
};

// ---- Cross spectrum of two series ----

// The value z_k of the Hermitian sequence of length n held in half-complex
// form in p[0..n-1], for any integer k with |k| <= n (z_{-k} = conj z_k).
QelComplex qel_tsa_hermitian_value(const double p[], int n, int k);
QelComplex qel_tsa_hermitian_value_f(const double p[], const int *n, const int *k);

// What the cross-spectrum core met.
enum class CrossSpectrumOutcome {
  kDone,
  kCovarianceTransform,  // lag windows: the transforms of length KC failed
  kWindowTransform,      // the transform of length L failed (frequency window: any other transform failure)
  kPrimeFactor,          // frequency window: KC has a prime factor above 19
  kTooManyFactors,       // frequency window: KC has too many prime factors
};

// The cross-spectrum core of g13ccc (by reference, IW 1..4) and g13cdc (by
// value, IW 5).  IW 1..4: cross-covariances computed from XG(1..NXY) and
// YG(1..NXY) into CXY, CYX (IC = 0) or supplied there, smoothed by the lag
// window IW of cut-off MW centred at lag ISH.  IW 5: the cross periodogram
// of the two series smoothed by the trapezium frequency window of flat
// proportion CXY(1) (MW = NXY: unsmoothed), aligned by the shift ISH.  XG
// receives the NG co-spectrum and YG the NG quadrature spectrum values,
// both zeros up to NXYG.
CrossSpectrumOutcome qel_tsa_cross_spectrum_f(const int *nxy, const int *mtxy, const double *pxy, const int *iw,
                                              const int *mw, const int *ish, const int *ic, const int *nc, double cxy[],
                                              double cyx[], const int *kc, const int *l, const int *nxyg, double xg[],
                                              double yg[], int *ng);
CrossSpectrumOutcome qel_tsa_cross_spectrum(int nxy, int mtxy, double pxy, int iw, int mw, int ish, int ic, int nc,
                                            double cxy[], double cyx[], int kc, int l, int nxyg, double xg[],
                                            double yg[], int *ng);

// By reference: the checks of g13ccc and the cross-spectrum core.  MTXY
// 0..2.  Failures: kG13ccfFailures; those of MTXY and NXYG carry no report
// of g13ccc, which passes its correction as an enumeration and sizes the
// work arrays itself.
void G13CCF(const int *nxy, const int *mtxy, const double *pxy, const int *iw, const int *mw, const int *ish,
            const int *ic, const int *nc, double cxy[], double cyx[], const int *kc, const int *l, const int *nxyg,
            double xg[], double yg[], int *ng, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13ccfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NXY.lt.1 : NXY = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, nxy = %s.\nConstraint: nxy >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IW.ne.1, 2, 3 or 4 : IW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, iw is not equal to 1, 2, 3 or 4: iw =%s."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MW.lt.1 : MW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, mw = %s.\nConstraint: mw >= 1."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, abs(ISH).ge.MW : ISH = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, abs(ish) > mw:\n    ish =%s, mw =%s."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, MW+abs(ISH).lt.1 : MW = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, mw = %s.\nConstraint: mw >= 1."},
    {.ierror = 1, .message = 99994,
     .lines = "(' ** On entry, NXY.lt.MW+abs(ISH) :',/'    MW = ',I16,' ISH = ',I16,' NXY = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, mw + abs(ish) > nxy:\n    mw =%s, ish =%s, nxy =%s."},
    {.ierror = 1, .message = 99993,
     .lines = "(' ** On entry, NC.lt.MW+abs(ISH) :',/'    NC = ',I16,' MW = ',I16,' ISH = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, nc < mw + abs(ish):\n    nc =%s, mw =%s, ish =%s."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, NC.gt.NXY : NC = ',I16,' NXY = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nc > nxy:\n    nc =%s, nxy =%s."},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, IC.eq.0 and MTXY.lt.0 : MTXY = ',I16)"},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, IC.eq.0 and MTXY.gt.2 : MTXY = ',I16)"},
    {.ierror = 1, .message = 99989, .lines = "(' ** On entry, IC.eq.0 and PXY.lt.0.0 : PXY = ',1PE11.4)",
     .code = QE_INT_REAL, .text = "QE_INT_REAL:\n    On entry, ic = 0 and pxy < 0.0: pxy =%s."},
    {.ierror = 1, .message = 99988, .lines = "(' ** On entry, IC.eq.0 and PXY.gt.1.0 : PXY = ',1PE11.4)",
     .code = QE_INT_REAL, .text = "QE_INT_REAL:\n    On entry, ic = 0 and pxy > 1.0: pxy =%s."},
    {.ierror = 1, .message = 99987,
     .lines = "(' ** On entry, IC.eq.0 and NXYG.lt.max(KC,L) :',/'    NXYG = ',I16,' KC = ',I16,' L = ',I16)"},
    {.ierror = 2, .message = 99986,
     .lines = "(' ** On entry, IC.eq.0 and KC.lt.(NXY+NC) :',/'    KC = ',I16,' NXY = ',I16,' NC = ',I16)",
     .code = QE_INT_3, .text = "QE_INT_3:\n    On entry, ic = 0 and kc < nxy+nc:\n    kc =%s, nxy =%s, nc =%s."},
    {.ierror = 1, .message = 99985,
     .lines = "(' ** On entry, IC.ne.0 and NXYG.lt.L :',/'    IC = ',I16,' NXYG = ',I16,' L = ',I16)"},
    {.ierror = 3, .message = 99984, .lines = "(' ** On entry, L.lt.2*MW-1 : L = ',I16,' MW = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, l < 2*mw-1:\n    l =%s, mw =%s."},
    {.ierror = 2, .message = 99983,
     .lines = "(' ** KC has a prime factor exceeding 19, or more than 20 prime factors : KC = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    kc has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): kc =%s."},
    {.ierror = 3, .message = 99982,
     .lines = "(' ** L has a prime factor exceeding 19, or more than 20 prime factors : L = ',I16)",
     .code = QE_PRIME_FACTOR,
     .text = "QE_PRIME_FACTOR:\n    l has a prime factor exceeding 19, or more than\n    20 prime factors (counting "
             "repetitions): l =%s."},
};

}  // namespace qel
