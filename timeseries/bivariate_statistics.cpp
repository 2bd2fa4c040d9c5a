// Bivariate spectral statistics of two series, each frequency on its own,
// from their univariate spectra and their cross spectrum: cross amplitude
// and squared coherency (g13cec), gain and phase (g13cfc), noise spectrum
// and impulse response (g13cgc), with their confidence limits.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/flavour.h"
#include "foundation/report.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"
#include "support/fft/qel_fft.h"
#include "timeseries/internal.h"

namespace qel {

using Index = std::ptrdiff_t;

namespace {

// The degrees of freedom of the statistics: d + 0.1 truncated, less 2.
double statistic_df(const double stats[]) { return std::trunc(stats[0] + 0.1) - 2.0; }

// Classifies a frequency: 0 valid, else the status it raises (2 cross
// amplitude A too small, 3 a negative univariate estimate, 4 their product
// P too small).  A NaN falls through as valid, so that it reaches every
// result of its frequency.
int frequency_status(double a, double x, double y, double p) {
  // The tests run in this order and the first that fails decides: a frequency whose A is at or
  // below the threshold and whose xg is also negative reports 2, not 3.
  const double tiny = x02akc();
  if (a <= tiny) return 2;
  if (x < 0.0 || y < 0.0) return 3;
  if (p <= tiny) return 4;
  return 0;
}

// Only the first nonzero status is kept; if frequency 0 raises 5 and frequency 3 raises 2, the
// routine still ends with 5.
void raise(int *status, int s) {
  if (*status == 0) *status = s;
}

}  // namespace

// Computes, for each frequency, the cross amplitude sqrt(c^2 + q^2) and the squared coherency A/P,
// with multiplicative limits exp(±u) on the amplitude and limits on the coherency formed from its
// square root; coh_crit depends only on stats.
void qel_tsa_coherency(const double xg[], const double yg[], const double c[], const double q[], int ng,
                       const double stats[], double amp[], double amp_lo[], double amp_hi[], double *coh_crit,
                       double coh[], double coh_lo[], double coh_hi[], int *status) {
  // One record serves both distribution calls; a failure in either sets status 6 and returns
  // before any output, coh_crit included, is written.
  QelErrorRecord local{};
  const double z = g01cec(0.975, &local);
  if (local.code != 0) {
    *status = 6;
    return;
  }
  const double h = z * std::sqrt(1.0 / stats[0]);
  const double t = s10aac(h);
  // With stats[0] = 10.05, v = trunc(10.15) - 2 = 8; the added 0.1 makes 9.99 count as 10, giving
  // v = 8 too.
  const double v = statistic_df(stats);
  const double f = g01fdc(0.95, 2.0, v, &local);
  if (local.code != 0) {
    *status = 6;
    return;
  }
  *coh_crit = 2.0 * f / (v + 2.0 * f);
  // A failing frequency does not stop the loop: its six results are zeroed and the later
  // frequencies are still computed.
  for (Index i = 0; i < ng; ++i) {
    const double a = c[i] * c[i] + q[i] * q[i];
    const double p = xg[i] * yg[i];
    const int s_i = frequency_status(a, xg[i], yg[i], p);
    if (s_i != 0) {
      raise(status, s_i);
      amp[i] = amp_lo[i] = amp_hi[i] = coh[i] = coh_lo[i] = coh_hi[i] = 0.0;
      continue;
    }
    amp[i] = std::sqrt(a);
    // A squared coherency above 1 (A > P) raises status 5 and is clamped to 1, yet its frequency
    // still receives all its results.
    double s = a / p;
    if (s > 1.0) {
      raise(status, 5);
      s = 1.0;
    }
    coh[i] = s;
    // The amplitude interval widens as the coherency falls: with s = 1, u = h sqrt(2); with s =
    // 0.5, u = h sqrt(3).
    const double u = h * std::sqrt(1.0 + 1.0 / s);
    amp_lo[i] = amp[i] * std::exp(-u);
    amp_hi[i] = amp[i] * std::exp(u);
    const double r = std::sqrt(s);
    // When r <= t the lower limit is clipped to 0, so r = 0.2 and t = 0.3 give coh_lo = 0 while
    // coh_hi stays positive.
    const double lo = std::fmax(r - t, 0.0) / (1.0 - t * r);
    const double hi = (r + t) / (1.0 + t * r);
    coh_lo[i] = lo * lo;
    coh_hi[i] = hi * hi;
  }
}

// Computes the gain sqrt(A)/xg and the phase in [0, 2 pi) for each frequency, with both intervals
// set by u = k sqrt(P/A - 1), where k is the lower-tail 0.975 point at v degrees of freedom
// divided by sqrt(v).
void qel_tsa_gain_phase(const double xg[], const double yg[], const double c[], const double q[], int ng,
                        const double stats[], double gain[], double gain_lo[], double gain_hi[], double phase[],
                        double phase_lo[], double phase_hi[], int *status) {
  QelErrorRecord local{};
  const double v = statistic_df(stats);
  const double t = g01fbc(Qel_LowerTail, 0.975, v, &local);
  if (local.code != 0) {
    *status = 6;
    return;
  }
  const double k = t * std::sqrt(1.0 / v);
  const double pi = ValueFlavour::pi();
  for (Index i = 0; i < ng; ++i) {
    const double a = c[i] * c[i] + q[i] * q[i];
    const double p = xg[i] * yg[i];
    const int s_i = frequency_status(a, xg[i], yg[i], p);
    if (s_i != 0) {
      raise(status, s_i);
      gain[i] = gain_lo[i] = gain_hi[i] = phase[i] = phase_lo[i] = phase_hi[i] = 0.0;
      continue;
    }
    gain[i] = std::sqrt(a) / xg[i];
    double ph = 0.0;
    // With c = 0 atan2 is bypassed and the angle set directly: pi/2 for positive q, 3 pi/2
    // otherwise.
    if (c[i] == 0.0) {
      // A NaN quadrature gives a NaN phase.
      ph = q[i] > 0.0 ? pi / 2.0 : q[i] <= 0.0 ? 1.5 * pi : q[i];
    } else {
      ph = std::atan2(q[i], c[i]);
      // atan2 returns values in (-pi, pi]; adding 2 pi maps q = -1, c = 1 from -pi/4 to 7 pi/4.
      if (ph < 0.0) ph += 2.0 * pi;
    }
    phase[i] = ph;
    // rho is the reciprocal of the squared coherency; below 1 it raises status 5 and is set to 1,
    // which makes u = 0 and collapses both intervals onto the estimates.
    double rho = p / a;
    if (rho < 1.0) {
      raise(status, 5);
      rho = 1.0;
    }
    const double u = k * std::sqrt(rho - 1.0);
    gain_lo[i] = gain[i] * std::exp(-u);
    gain_hi[i] = gain[i] * std::exp(u);
    // The phase limits are ph ± u as they stand, so they can fall below 0 or pass 2 pi.
    phase_lo[i] = ph - u;
    phase_hi[i] = ph + u;
  }
}

// Forms the noise spectrum yg - A/xg with limits v/q from two points of the distribution at v
// degrees of freedom, packs the frequency response into impulse in half-complex order, and
// transforms it with c06ebc to give the impulse response and its standard error.
void qel_tsa_noise_impulse(const double xg[], const double yg[], const double c[], const double q[], int ng,
                           const double stats[], int l, int n, double noise[], double *noise_lo, double *noise_hi,
                           double impulse[], double *impulse_se, int *status) {
  QelErrorRecord local{};
  const double v = statistic_df(stats);
  const double q1 = g01fcc(0.025, v, &local);
  if (local.code != 0) {
    *status = 9;
    return;
  }
  *noise_hi = v / q1;
  const double q2 = g01fcc(0.975, v, &local);
  if (local.code != 0) {
    *status = 9;
    return;
  }
  *noise_lo = v / q2;

  // The frequency response H = (c + i q)/xg in half-complex form while the
  // variance sum gathers e/xg: once for frequency 0 (and pi when l is
  // even), twice for the others, which stand for a conjugate pair.
  double sum = 0.0;
  const Index len = l;
  for (Index i = 0; i < ng; ++i) {
    const double a = c[i] * c[i] + q[i] * q[i];
    const int s_i = frequency_status(a, xg[i], yg[i], xg[i] * yg[i]);
    double w = 0.0;
    double h_re = 0.0;
    double h_im = 0.0;
    // A failing frequency is not skipped: it leaves w, h_re and h_im at zero, so it adds nothing
    // to the sum and writes zeros into impulse.
    if (s_i != 0) {
      raise(status, s_i);
      noise[i] = 0.0;
    } else {
      double e = yg[i] - a / xg[i];
      if (e <= 0.0) {
        raise(status, 5);
        e = 0.0;
      }
      noise[i] = e;
      w = e / xg[i];
      h_re = c[i] / xg[i];
      h_im = q[i] / xg[i];
    }
    // For l = 8 and ng = 5, frequencies 0 and 4 enter once and 1 to 3 twice, with their imaginary
    // parts in impulse[7], [6] and [5]; for l = 7 and ng = 4 only frequency 0 enters once, and the
    // imaginary parts go to impulse[6], [5] and [4].
    if (i == 0 || (len % 2 == 0 && i == ng - 1)) {
      sum += w;
      impulse[i] = h_re;
    } else {
      sum += 2.0 * w;
      impulse[i] = h_re;
      impulse[len - i] = h_im;
    }
  }
  const double d = stats[0];
  *impulse_se = std::sqrt(sum / ((1.0 - 2.0 / d) * static_cast<double>(n) * static_cast<double>(l)));

  QelErrorRecord transform{};
  c06ebc(l, impulse, &transform);
  if (transform.code != 0) {
    *status = transform.code == QE_C06_FACTOR_GT ? 7 : transform.code == QE_C06_TOO_MANY_FACTORS ? 8 : 9;
    return;
  }
  const double root = std::sqrt(static_cast<double>(l));
  // All l entries are divided by sqrt(l) after the transform, in place.
  for (Index t = 0; t < len; ++t) impulse[t] /= root;
}

namespace {

// The checks every routine makes on ng and the statistics; `limits` adds
// those of the two limit factors.
bool statistics_valid(QelErrorRecord *fail, const char *name, int ng, const double stats[], bool limits) {
  if (!qel_int_at_least(fail, name, "ng", ng, 1, "1")) return false;
  // stats[0] >= 3 also keeps statistic_df at least 1: stats[0] = 3 gives trunc(3.1) - 2 = 1.
  if (!qel_real_at_least(fail, name, "stats[0]", stats[0], 3.0, "3.0")) return false;
  // g13cfc passes limits = false, so stats[1] and stats[2] go unchecked for it.
  if (!limits) return true;
  if (!qel_real_above(fail, name, "stats[1]", stats[1], 0.0, "0.0")) return false;
  if (!qel_real_at_most(fail, name, "stats[1]", stats[1], 1.0, "1.0")) return false;
  return qel_real_at_least(fail, name, "stats[2]", stats[2], 1.0, "1.0");
}

// The cross spectrum split into its real and imaginary parts, in work
// arrays that the holder releases.
bool split_cross_spectrum(QelErrorRecord *fail, const char *name, const QelComplex xyg[], int ng,
                          TsaWorkPair &parts) {
  // A holder that could not get its arrays is reported as an allocation failure before xyg is
  // read.
  if (!parts.held()) {
    qel_report<QE_ALLOC_FAIL>(fail, name);
    return false;
  }
  for (Index i = 0; i < ng; ++i) {
    parts.x[i] = qel_real_part(xyg[i]);
    parts.y[i] = qel_imag_part(xyg[i]);
  }
  return true;
}

// The report of a core's status.
void report_status(QelErrorRecord *fail, const char *name, int status) {
  // Statuses 6 and 9, set by the cores when a distribution or transform call fails, have no case
  // of their own and fall to the default internal error.
  switch (status) {
    case 0:
      qel_report_success(name, fail);
      break;
    case 2:
      qel_report<QE_BIVAR_SPECTRAL_ESTIM_ZERO>(fail, name);
      break;
    case 3:
      qel_report<QE_UNIVAR_SPECTRAL_ESTIM_NEG>(fail, name);
      break;
    case 4:
      qel_report<QE_UNIVAR_SPECTRAL_ESTIM_ZERO>(fail, name);
      break;
    case 5:
      qel_report<QE_SQUARED_FREQ_GT_ONE>(fail, name);
      break;
    case 7:
      qel_report<QE_FACTOR_GT>(fail, name, "l");
      break;
    case 8:
      qel_report<QE_TOO_MANY_FACTORS>(fail, name, "l", 20L);
      break;
    default:
      qel_report<QE_INTERNAL_ERROR>(fail, name);
      break;
  }
}

}  // namespace

}  // namespace qel

extern "C" void g13cec(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
                       double amp[], double amp_lo[], double amp_hi[], double *coh_crit, double coh[],
                       double coh_lo[], double coh_hi[], QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "g13cec";
  // The steps run in a fixed order: arrays, then ng and stats, then the split of xyg, then the
  // core, and its status is reported last.
  qel_clear_record(fail);
  const bool any = ng > 0;
  if (!qel_arrays_given(fail, kName,
                        {{xg, "xg", any}, {yg, "yg", any}, {xyg, "xyg", any}, {stats, "stats"}, {amp, "amp", any},
                         {amp_lo, "amp_lo", any}, {amp_hi, "amp_hi", any}, {coh_crit, "coh_crit"},
                         {coh, "coh", any}, {coh_lo, "coh_lo", any}, {coh_hi, "coh_hi", any}}))
    return;
  if (!statistics_valid(fail, kName, ng, stats, true)) return;
  TsaWorkPair parts(ng);
  if (!split_cross_spectrum(fail, kName, xyg, ng, parts)) return;
  int status = 0;
  qel_tsa_coherency(xg, yg, parts.x, parts.y, ng, stats, amp, amp_lo, amp_hi, coh_crit, coh, coh_lo, coh_hi,
                    &status);
  report_status(fail, kName, status);
}

extern "C" void g13cfc(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
                       double gain[], double gain_lo[], double gain_hi[], double phase[], double phase_lo[],
                       double phase_hi[], QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "g13cfc";
  qel_clear_record(fail);
  const bool any = ng > 0;
  if (!qel_arrays_given(fail, kName,
                        {{xg, "xg", any}, {yg, "yg", any}, {xyg, "xyg", any}, {stats, "stats"},
                         {gain, "gain", any}, {gain_lo, "gain_lo", any}, {gain_hi, "gain_hi", any},
                         {phase, "phase", any}, {phase_lo, "phase_lo", any}, {phase_hi, "phase_hi", any}}))
    return;
  if (!statistics_valid(fail, kName, ng, stats, false)) return;
  TsaWorkPair parts(ng);
  if (!split_cross_spectrum(fail, kName, xyg, ng, parts)) return;
  int status = 0;
  qel_tsa_gain_phase(xg, yg, parts.x, parts.y, ng, stats, gain, gain_lo, gain_hi, phase, phase_lo, phase_hi,
                     &status);
  report_status(fail, kName, status);
}

extern "C" void g13cgc(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
                       int l, int n, double noise[], double *noise_lo, double *noise_hi, double impulse[],
                       double *impulse_se, QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "g13cgc";
  qel_clear_record(fail);
  const bool any = ng > 0;
  if (!qel_arrays_given(fail, kName,
                        {{xg, "xg", any}, {yg, "yg", any}, {xyg, "xyg", any}, {stats, "stats"},
                         {noise, "noise", any}, {noise_lo, "noise_lo"}, {noise_hi, "noise_hi"},
                         {impulse, "impulse"}, {impulse_se, "impulse_se"}}))
    return;
  if (!statistics_valid(fail, kName, ng, stats, true)) return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  // impulse holds l elements and receives at least one: l < 1 is refused.
  // ng must be floor(l/2) + 1, which for l >= 1 is C's l/2 + 1.
  if (!qel_int_at_least(fail, kName, "l", l, 1, "1")) return;
  // For l = 8 or l = 9, ng must be 5; for l = 7 it must be 4.
  if (!qel_check<QE_2_INT_ARG_CONS>(l / 2 + 1 == ng, fail, kName, "l", l, "ng", ng, "l/2 + 1 == ng", "ng>0")) return;
  TsaWorkPair parts(ng);
  if (!split_cross_spectrum(fail, kName, xyg, ng, parts)) return;
  int status = 0;
  qel_tsa_noise_impulse(xg, yg, parts.x, parts.y, ng, stats, l, n, noise, noise_lo, noise_hi, impulse, impulse_se,
                        &status);
  report_status(fail, kName, status);
}
