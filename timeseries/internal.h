// Internal interface of the time-series chapter: the by-reference workers
// of the differencing and of the range-mean data, with their failure rows,
// and the by-value worker of the residual diagnostics.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/worker_frame.h"
#include "timeseries/qel_g13.h"

namespace qel {

// By reference: the series X(1..NX) differenced ND times and seasonally
// (period NS) NDS times into XD, NXD values.  Failures: kG13aafFailures.
void G13AAF(const double *x, const int *nx, const int *nd, const int *nds, const int *ns, double *xd, int *nxd,
            char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13aafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, ND .lt. 0: ND =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, d = %s.\nConstraint: d >= 0."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, NDS .lt. 0: NDS =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ds = %s.\nConstraint: ds >= 0."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, NS .lt. 0: NS =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, s = %s.\nConstraint: s >= 0."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, NS .eq. 0 and NDS .gt. 0:',/'     NDS =',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, s = 0 and ds > 0:\n    ds =%s."},
    {.ierror = 2, .message = 99995,
     .lines = "(' ** On entry, NX .le. ND+(NDS*NS):',/'     NX =',I16,'  ND =',I16,/'     NDS =',I16,'  NS =',I16)",
     .code = QE_INT_4, .text = "QE_INT_4:\n    On entry, nx <= d+(ds*s):\n    nx =%s, d =%s\n    ds =%s, s =%s."},
};

// By reference: means and ranges (RS 'R' or 'r') or standard deviations
// ('S' or 's') of the NGRPS groups of M values ending at Z(N).  Failures:
// kG13aufFailures.
void G13AUF(const int *n, const double *z, const int *m, const int *ngrps, const char *rs, int rs_len, double *y,
            double *mean, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13aufFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, M .lt. 2: M = ',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 2."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. M: N = ',I16,' and M = ',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n = %s, m = %s.\nConstraint: n >= m."},
    {.ierror = 1, .message = 99997,
     .lines = "(' ** On entry, NGRPS does not equal N/M:',/'     N = ',I16,' M = ',I16,' NGRPS = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, RS is not valid: RS = ',A1,'.')",
     .code = QE_INTERNAL_ERROR},
};

// ---- The reflection pair and the condition estimate of the square root
// Kalman filters and the Hessenberg reductions.

// Builds P = I - u u'/zeta, u = (zeta, z), that maps (alpha, x) to (beta, 0)
// for the k elements x[i*incx]: alpha := beta, x := z = -x/beta.  zeta = 0
// (P = I, alpha and x unchanged) for k < 1 and for an x whose scale is 0 or
// below tol*|alpha| (the threshold is 0 unless 0 < tol <= 1).
void qel_householder_generate(int k, double *alpha, double *x, int incx, double tol, double *zeta);

// (y1, y) := P (y1, y) for the P of qel_householder_generate given by zeta
// and the k elements z[i*incz]; nothing when zeta is 0.
void qel_householder_apply(int k, const double *z, int incz, double zeta, double *y1, double *y, int incy);

// Reciprocal 1-norm condition number of the k by k triangle (UpperTriangular
// or LowerTriangular; the other part taken as zero) of the row-major m, by
// inversion with the complex solver.  status: 0 done, 1 m singular, 2 no
// workspace (rcond 0 with a non-zero status).
void qel_rcond_by_inversion(MatrixShape triangle, int k, const double *m, int stride, double *rcond, int *status);
// ---- Spectral estimation of one series ----
//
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

// The spectrum core of g13cac and g13cbc.  IW 1..4: the lag-window
// estimate from autocovariances computed from XG(1..NX) (IC = 0, written
// to C(1..NC)) or supplied in C; IW 5 (by value only): the periodogram of
// XG(1..NX) smoothed by the trapezium frequency window whose flat
// proportion is C(1) (MW = NX: unsmoothed).  XG receives the NG estimates
// and zeros up to NXG, STATS the degrees of freedom, the two 95% limit
// factors and the bandwidth.  *status (0 on entry): 2 the transform of
// length KC failed (by value, IW 5: 2 a prime factor above 19, 20 too many
// factors, 6 another failure), 3 the transform of length L failed, 4 an
// estimate below zero, 5 a chi-square deviate failed.
void qel_tsa_spectrum_f(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw, const int *ic,
                        const int *nc, double c[], const int *kc, const int *l, const int *lg, const int *nxg,
                        double xg[], int *ng, double stats[], int *status);
void qel_tsa_spectrum(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l, int lg,
                      int nxg, double xg[], int *ng, double stats[], int *status);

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

// Two work arrays of n doubles each (at least one) from x04bbc, their size
// formed in 64 bits; held() is false when either was refused (a size above
// INT_MAX bytes is refused).  Both are released with the holder.
struct TsaWorkPair {
  double *x = nullptr;
  double *y = nullptr;
  explicit TsaWorkPair(std::int64_t n) {
    const std::int64_t bytes = std::max<std::int64_t>(n, 1) * static_cast<std::int64_t>(sizeof(double));
    if (bytes > INT_MAX) return;
    x = static_cast<double *>(x04bbc(static_cast<int>(bytes)));
    y = static_cast<double *>(x04bbc(static_cast<int>(bytes)));
  }
  bool held() const { return x != nullptr && y != nullptr; }
  ~TsaWorkPair() {
    for (double *p : {x, y}) {
      void *block = p;
      if (block != nullptr) x04bdc(&block);
    }
  }
  TsaWorkPair(const TsaWorkPair &) = delete;
  TsaWorkPair &operator=(const TsaWorkPair &) = delete;
};

// ---- Cross spectrum of two series ----

// The value z_k of the Hermitian sequence of length n held in half-complex
// form in p[0..n-1], for any integer k with |k| <= n (z_{-k} = conj z_k).
QelComplex qel_tsa_hermitian_value(const double p[], int n, int k);
QelComplex qel_tsa_hermitian_value_f(const double p[], const int *n, const int *k);

// The cross-spectrum core of g13ccc (by reference, IW 1..4) and g13cdc (by
// value, IW 5).  IW 1..4: cross-covariances computed from XG(1..NXY) and
// YG(1..NXY) into CXY, CYX (IC = 0) or supplied there, smoothed by the lag
// window IW of cut-off MW centred at lag ISH.  IW 5: the cross periodogram
// of the two series smoothed by the trapezium frequency window of flat
// proportion CXY(1) (MW = NXY: unsmoothed), aligned by the shift ISH.  XG
// receives the NG co-spectrum and YG the NG quadrature spectrum values,
// both zeros up to NXYG.  *status (0 on entry): IW 1..4: 2 the transform
// of length KC failed, 3 that of length L failed; IW 5: 22 a prime factor
// above 19, 23 too many factors, 3 another transform failure.
void qel_tsa_cross_spectrum_f(const int *nxy, const int *mtxy, const double *pxy, const int *iw, const int *mw,
                              const int *ish, const int *ic, const int *nc, double cxy[], double cyx[], const int *kc,
                              const int *l, const int *nxyg, double xg[], double yg[], int *ng, int *status);
void qel_tsa_cross_spectrum(int nxy, int mtxy, double pxy, int iw, int mw, int ish, int ic, int nc, double cxy[],
                            double cyx[], int kc, int l, int nxyg, double xg[], double yg[], int *ng, int *status);

// By reference: the checks of g13ccc and the cross-spectrum core.  MTXY
// 0..2.  Failures: kG13ccfFailures.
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
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, IC.eq.0 and MTXY.lt.0 : MTXY = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtxy_correction < 0: mtxy_correction =%s."},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, IC.eq.0 and MTXY.gt.2 : MTXY = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ic = 0 and mtxy_correction > 2: mtxy_correction =%s."},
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

// ---- Bivariate spectral statistics ----
//
// The cores of g13cec, g13cfc and g13cgc.  The cross spectrum comes as its
// co-spectrum c[0..ng-1] and quadrature spectrum q[0..ng-1]; stats[0] is
// the degrees of freedom of the univariate estimates.  *status (0 on
// entry): the first of 2 (a cross amplitude at most the smallest normal
// number), 3 (a negative univariate estimate), 4 (a product of univariate
// estimates at most that number), 5 (a ratio clamped) met over the
// frequencies; 6 a distribution deviate failed (coherency, gain and phase);
// noise and impulse: 9 a deviate or the transform failed, 7 the transform
// length has a prime factor above 19, 8 too many factors.
void qel_tsa_coherency(const double xg[], const double yg[], const double c[], const double q[], int ng,
                       const double stats[], double amp[], double amp_lo[], double amp_hi[], double *coh_crit,
                       double coh[], double coh_lo[], double coh_hi[], int *status);
void qel_tsa_gain_phase(const double xg[], const double yg[], const double c[], const double q[], int ng,
                        const double stats[], double gain[], double gain_lo[], double gain_hi[], double phase[],
                        double phase_lo[], double phase_hi[], int *status);
void qel_tsa_noise_impulse(const double xg[], const double yg[], const double c[], const double q[], int ng,
                           const double stats[], int l, int n, double noise[], double *noise_lo, double *noise_hi,
                           double impulse[], double *impulse_se, int *status);

namespace byval {

// By value: the residual diagnostics of g13asc.  ORDERS is the orders
// record, RCM the M by M column-major matrix (leading dimension IRCM),
// IW(LIW) and WORK(LWORK) the work arrays.  Returns and stores IFAIL:
// 1 invalid arguments or work lengths, 2 an operator outside its region,
// 3 residuals of near-zero variance, 4 eigenvalues not found, 5 an AR and
// an MA operator with a common factor, 6 a non-positive diagonal of RCM.
int G13ASF(int n, const double *v, const QelArimaOrders *orders, int m, const double *par, int npar, double *r,
           double *rcm, int ircm, double *chi, int *idf, double *siglev, int *iw, int liw, double *work, int lwork,
           int *ifail);

}  // namespace byval

}  // namespace qel
