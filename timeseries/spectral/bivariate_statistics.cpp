// Bivariate spectral statistics of two series, each frequency on its own,
// from their univariate spectra and their cross spectrum: cross amplitude
// and squared coherency (g13cec), gain and phase (g13cfc), noise spectrum
// and impulse response (g13cgc), with their confidence limits.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/report.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"
#include "support/fft/qel_fft.h"
#include "timeseries/spectral/internal.h"

namespace qel {

using Index = std::ptrdiff_t;

namespace {

// What a core met.  Over the frequencies the first of kAmplitudeTiny (a
// cross amplitude at most the smallest normal number), kNegativeEstimate
// (a negative univariate estimate), kProductTiny (a product of univariate
// estimates at most that number) and kRatioClamped (a ratio clamped) is
// kept; a failed distribution deviate or transform ends the core.
enum class BivariateOutcome {
  kDone,
  kAmplitudeTiny,
  kNegativeEstimate,
  kProductTiny,
  kRatioClamped,
  kDeviateFailed,
  kFactorAbove19,    // the transform length has a prime factor above 19
  kTooManyFactors,   // the transform length has too many prime factors
  kTransformFailed,  // the transform failed otherwise
};

// The degrees of freedom of the statistics: d + 0.1 truncated, less 2.
double statistic_df(const double stats[]) { return std::trunc(stats[0] + 0.1) - 2.0; }

// Classifies a frequency: kDone when valid, else what it raises.  A NaN
// falls through as valid, so that it reaches every result of its
// frequency.
BivariateOutcome frequency_outcome(double a, double x, double y, double p) {
  const double tiny = x02akc();
  if (a <= tiny) return BivariateOutcome::kAmplitudeTiny;
  if (x < 0.0 || y < 0.0) return BivariateOutcome::kNegativeEstimate;
  if (p <= tiny) return BivariateOutcome::kProductTiny;
  return BivariateOutcome::kDone;
}

// Keeps the first outcome met.
void raise(BivariateOutcome &outcome, BivariateOutcome met) {
  if (outcome == BivariateOutcome::kDone) outcome = met;
}

// The cross amplitude and squared coherency of g13cec.  The cross
// spectrum comes as its co-spectrum c[0..ng-1] and quadrature spectrum
// q[0..ng-1]; stats[0] is the degrees of freedom of the univariate
// estimates.
BivariateOutcome coherency(const double xg[], const double yg[], const double c[], const double q[], int ng,
                           const double stats[], double amp[], double amp_lo[], double amp_hi[], double *coh_crit,
                           double coh[], double coh_lo[], double coh_hi[]) {
  BivariateOutcome outcome = BivariateOutcome::kDone;
  QelErrorRecord local{};
  const double z = g01cec(0.975, &local);
  if (local.code != 0) return BivariateOutcome::kDeviateFailed;
  const double h = z * std::sqrt(1.0 / stats[0]);
  const double t = s10aac(h);
  const double v = statistic_df(stats);
  const double f = g01fdc(0.95, 2.0, v, &local);
  if (local.code != 0) return BivariateOutcome::kDeviateFailed;
  *coh_crit = 2.0 * f / (v + 2.0 * f);
  for (Index i = 0; i < ng; ++i) {
    const double a = c[i] * c[i] + q[i] * q[i];
    const double p = xg[i] * yg[i];
    const BivariateOutcome s_i = frequency_outcome(a, xg[i], yg[i], p);
    if (s_i != BivariateOutcome::kDone) {
      raise(outcome, s_i);
      amp[i] = amp_lo[i] = amp_hi[i] = coh[i] = coh_lo[i] = coh_hi[i] = 0.0;
      continue;
    }
    amp[i] = std::sqrt(a);
    double s = a / p;
    if (s > 1.0) {
      raise(outcome, BivariateOutcome::kRatioClamped);
      s = 1.0;
    }
    coh[i] = s;
    const double u = h * std::sqrt(1.0 + 1.0 / s);
    amp_lo[i] = amp[i] * math::exp(-u);
    amp_hi[i] = amp[i] * math::exp(u);
    const double r = std::sqrt(s);
    const double lo = std::fmax(r - t, 0.0) / (1.0 - t * r);
    const double hi = (r + t) / (1.0 + t * r);
    coh_lo[i] = lo * lo;
    coh_hi[i] = hi * hi;
  }
  return outcome;
}

// The gain and phase of g13cfc, the cross spectrum as for coherency.
BivariateOutcome gain_phase(const double xg[], const double yg[], const double c[], const double q[], int ng,
                            const double stats[], double gain[], double gain_lo[], double gain_hi[], double phase[],
                            double phase_lo[], double phase_hi[]) {
  BivariateOutcome outcome = BivariateOutcome::kDone;
  QelErrorRecord local{};
  const double v = statistic_df(stats);
  const double t = g01fbc(Qel_LowerTail, 0.975, v, &local);
  if (local.code != 0) return BivariateOutcome::kDeviateFailed;
  const double k = t * std::sqrt(1.0 / v);
  const double pi = ValueFlavour::pi();
  for (Index i = 0; i < ng; ++i) {
    const double a = c[i] * c[i] + q[i] * q[i];
    const double p = xg[i] * yg[i];
    const BivariateOutcome s_i = frequency_outcome(a, xg[i], yg[i], p);
    if (s_i != BivariateOutcome::kDone) {
      raise(outcome, s_i);
      gain[i] = gain_lo[i] = gain_hi[i] = phase[i] = phase_lo[i] = phase_hi[i] = 0.0;
      continue;
    }
    gain[i] = std::sqrt(a) / xg[i];
    double ph = 0.0;
    if (c[i] == 0.0) {
      // A NaN quadrature gives a NaN phase.
      ph = q[i] > 0.0 ? pi / 2.0 : q[i] <= 0.0 ? 1.5 * pi : q[i];
    } else {
      ph = math::atan2(q[i], c[i]);
      if (ph < 0.0) ph += 2.0 * pi;
    }
    phase[i] = ph;
    double rho = p / a;
    if (rho < 1.0) {
      raise(outcome, BivariateOutcome::kRatioClamped);
      rho = 1.0;
    }
    const double u = k * std::sqrt(rho - 1.0);
    gain_lo[i] = gain[i] * math::exp(-u);
    gain_hi[i] = gain[i] * math::exp(u);
    phase_lo[i] = ph - u;
    phase_hi[i] = ph + u;
  }
  return outcome;
}

// The noise spectrum and impulse response of g13cgc, the cross spectrum as
// for coherency.
BivariateOutcome noise_impulse(const double xg[], const double yg[], const double c[], const double q[], int ng,
                               const double stats[], int l, int n, double noise[], double *noise_lo,
                               double *noise_hi, double impulse[], double *impulse_se) {
  BivariateOutcome outcome = BivariateOutcome::kDone;
  QelErrorRecord local{};
  const double v = statistic_df(stats);
  const double q1 = g01fcc(0.025, v, &local);
  if (local.code != 0) return BivariateOutcome::kDeviateFailed;
  *noise_hi = v / q1;
  const double q2 = g01fcc(0.975, v, &local);
  if (local.code != 0) return BivariateOutcome::kDeviateFailed;
  *noise_lo = v / q2;

  // The frequency response H = (c + i q)/xg in half-complex form while the
  // variance sum gathers e/xg: once for frequency 0 (and pi when l is
  // even), twice for the others, which stand for a conjugate pair.
  double sum = 0.0;
  const Index len = l;
  for (Index i = 0; i < ng; ++i) {
    const double a = c[i] * c[i] + q[i] * q[i];
    const BivariateOutcome s_i = frequency_outcome(a, xg[i], yg[i], xg[i] * yg[i]);
    double w = 0.0;
    double h_re = 0.0;
    double h_im = 0.0;
    if (s_i != BivariateOutcome::kDone) {
      raise(outcome, s_i);
      noise[i] = 0.0;
    } else {
      double e = yg[i] - a / xg[i];
      if (e <= 0.0) {
        raise(outcome, BivariateOutcome::kRatioClamped);
        e = 0.0;
      }
      noise[i] = e;
      w = e / xg[i];
      h_re = c[i] / xg[i];
      h_im = q[i] / xg[i];
    }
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
  const TransformOutcome met = qel_tsa_transform_outcome(transform);
  if (met == TransformOutcome::kFactorAbove19) return BivariateOutcome::kFactorAbove19;
  if (met == TransformOutcome::kTooManyFactors) return BivariateOutcome::kTooManyFactors;
  if (met != TransformOutcome::kDone) return BivariateOutcome::kTransformFailed;
  const double root = std::sqrt(static_cast<double>(l));
  for (Index t = 0; t < len; ++t) impulse[t] /= root;
  return outcome;
}

// The checks every routine makes on ng and the statistics; `limits` adds
// those of the two limit factors.
bool statistics_valid(QelErrorRecord *fail, const char *name, int ng, const double stats[], bool limits) {
  if (!qel_int_at_least(fail, name, "ng", ng, 1, "1")) return false;
  if (!qel_real_at_least(fail, name, "stats[0]", stats[0], 3.0, "3.0")) return false;
  if (!limits) return true;
  if (!qel_real_above(fail, name, "stats[1]", stats[1], 0.0, "0.0")) return false;
  if (!qel_real_at_most(fail, name, "stats[1]", stats[1], 1.0, "1.0")) return false;
  return qel_real_at_least(fail, name, "stats[2]", stats[2], 1.0, "1.0");
}

// The cross spectrum split into its real and imaginary parts, in work
// arrays that the holder releases.
bool split_cross_spectrum(QelErrorRecord *fail, const char *name, const QelComplex xyg[], int ng,
                          TsaWorkPair &parts) {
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

// The report of a core's outcome.
void report_outcome(QelErrorRecord *fail, const char *name, BivariateOutcome outcome) {
  switch (outcome) {
    case BivariateOutcome::kDone:
      qel_report_success(name, fail);
      return;
    case BivariateOutcome::kAmplitudeTiny:
      qel_report<QE_BIVAR_SPECTRAL_ESTIM_ZERO>(fail, name);
      return;
    case BivariateOutcome::kNegativeEstimate:
      qel_report<QE_UNIVAR_SPECTRAL_ESTIM_NEG>(fail, name);
      return;
    case BivariateOutcome::kProductTiny:
      qel_report<QE_UNIVAR_SPECTRAL_ESTIM_ZERO>(fail, name);
      return;
    case BivariateOutcome::kRatioClamped:
      qel_report<QE_SQUARED_FREQ_GT_ONE>(fail, name);
      return;
    case BivariateOutcome::kFactorAbove19:
      qel_report<QE_FACTOR_GT>(fail, name, "l");
      return;
    case BivariateOutcome::kTooManyFactors:
      qel_report<QE_TOO_MANY_FACTORS>(fail, name, "l", 20);
      return;
    case BivariateOutcome::kDeviateFailed:
    case BivariateOutcome::kTransformFailed:
      break;
  }
  qel_report<QE_INTERNAL_ERROR>(fail, name);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g13cec(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
                       double amp[], double amp_lo[], double amp_hi[], double *coh_crit, double coh[],
                       double coh_lo[], double coh_hi[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13cec";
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
  report_outcome(fail, kName,
                 coherency(xg, yg, parts.x, parts.y, ng, stats, amp, amp_lo, amp_hi, coh_crit, coh, coh_lo, coh_hi));
}

extern "C" void g13cfc(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
                       double gain[], double gain_lo[], double gain_hi[], double phase[], double phase_lo[],
                       double phase_hi[], QelErrorRecord *fail) {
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
  report_outcome(fail, kName,
                 gain_phase(xg, yg, parts.x, parts.y, ng, stats, gain, gain_lo, gain_hi, phase, phase_lo, phase_hi));
}

extern "C" void g13cgc(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
                       int l, int n, double noise[], double *noise_lo, double *noise_hi, double impulse[],
                       double *impulse_se, QelErrorRecord *fail) {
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
  if (!qel_check<QE_2_INT_ARG_CONS>(l / 2 + 1 == ng, fail, kName, "l", l, "ng", ng, "l/2 + 1 == ng", "ng>0")) return;
  TsaWorkPair parts(ng);
  if (!split_cross_spectrum(fail, kName, xyg, ng, parts)) return;
  report_outcome(fail, kName, noise_impulse(xg, yg, parts.x, parts.y, ng, stats, l, n, noise, noise_lo, noise_hi,
                                             impulse, impulse_se));
}
