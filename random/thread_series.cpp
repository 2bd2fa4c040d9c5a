// Time series realisations with Normal innovations from the thread's
// generator: an ARMA(p, q) series continued across calls through a
// caller-owned reference vector, and three GARCH-type series whose recent
// errors and conditional variances the caller keeps between calls.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "random/internal.h"

namespace qel {

namespace {

using i64 = std::int64_t;

constexpr double kArmaMarker = -11111.0;

// Layout of the ARMA reference vector for orders p and q: the work area
// 0..p-1, the circular buffer p..f-2 of the autoregressive values, the
// latest position at f-1, then the marker and the model at f onwards.
struct ArmaLayout {
  i64 p, q, f;
  ArmaLayout(int pp, int qq) : p(pp), q(qq), f(p + q + 1 + (p > q + 1 ? p : q + 1)) {}
  i64 below(i64 j) const { return j - 1 < p ? f - 2 : j - 1; }
  i64 above(i64 j) const { return j + 1 > f - 2 ? p : j + 1; }
};

// The draws of a start-up: p values of the stationary autoregression by
// stepping its coefficients down to partial autocorrelations and back up,
// then the autoregression carried on to fill the buffer.  False when the
// model is not stationary.
bool arma_start(const ArmaLayout &lay, const double phi[], double vara, double ref[]) {
  const i64 p = lay.p;
  for (i64 k = 0; k < p; ++k) ref[k] = phi[k];
  const i64 jj = 2 * p + lay.q - 1;
  double prod = 1;
  const double sd = std::sqrt(vara);
  for (i64 d = p - 1; d >= 0; --d) {
    const i64 i = p - 1 - d;
    const double x = ref[d];
    const double c = 1 - x * x;
    prod *= c;
    // A NaN coefficient fails the test too.
    if (!(prod > 0)) return false;
    if (d % 2 == 1) ref[(d - 1) / 2] = (x + 1) * ref[(d - 1) / 2] / c;
    for (i64 j = 0; j < d / 2; ++j) {
      const double a = ref[j], b = ref[d - 1 - j];
      ref[j] = (a + x * b) / c;
      ref[d - 1 - j] = (b + a * x) / c;
    }
    ref[jj - i] = g05ddc(0.0, sd / std::sqrt(prod));
  }
  for (i64 m = 1; m <= p - 1; ++m) {
    double s = ref[jj - p + 1 + m];
    for (i64 k = 0; k < m; ++k) s += ref[k] * ref[jj - p + m - k];
    ref[jj - p + 1 + m] = s;
    const double x = ref[m];
    if (m % 2 == 1) ref[(m - 1) / 2] = (1 - x) * ref[(m - 1) / 2];
    for (i64 j = 0; j < m / 2; ++j) {
      const double a = ref[j], b = ref[m - 1 - j];
      ref[j] = a - x * b;
      ref[m - 1 - j] = b - a * x;
    }
  }
  for (i64 k = (p == 0 ? jj + 2 : jj + 1); k <= lay.f - 2; ++k) {
    double s = g05ddc(0.0, sd);
    for (i64 i = 0; i < p; ++i) s += phi[i] * ref[k - 1 - i];
    ref[k] = s;
  }
  return true;
}

// The stored model equals this call's, value for value.
bool arma_model_matches(const ArmaLayout &lay, const double phi[], const double theta[], double mean,
                        double vara, const double ref[]) {
  const i64 f = lay.f, p = lay.p, q = lay.q;
  if (ref[f + 1] != p || ref[f + p + 2] != q) return false;
  for (i64 i = 0; i < p; ++i)
    if (ref[f + 2 + i] != phi[i]) return false;
  for (i64 i = 0; i < q; ++i)
    if (ref[f + p + 3 + i] != theta[i]) return false;
  return ref[f + p + q + 3] == mean && ref[f + p + q + 4] == vara;
}

enum class GarchForm { Shifted, Threshold, Leverage };

template <GarchForm Form>
void garch_series(const char *routine, int num, int p, int q, const double theta[], double gamma, double ht[],
                  double et[], Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, routine, {{theta, "theta"}, {rvec, "rvec"}, {ht, "ht", num > 0}, {et, "et", num > 0}}) ||
      !qel_enum_in(fail, routine, "fcall", fcall, {Qel_Garch_Fcall_True, Qel_Garch_Fcall_False}) ||
      !qel_int_at_least(fail, routine, "p", p, 0, "0") || !qel_int_at_least(fail, routine, "q", q, 1, "1") ||
      !qel_int_at_least(fail, routine, "num", num, 1, "1"))
    return;
  // p + q + 1 in 64 bits: huge orders do not wrap round.
  const i64 g = static_cast<i64>(p) + q + 1;
  if (!qel_check<QE_2_INT_ARG_LT>(num >= g, fail, routine, "num", num, "p+q+1", g, "num", "p+q+1")) return;
  const double *alpha = theta;  // alpha[0] = alpha_0, alpha[i] = alpha_i
  const double *beta = theta + q;  // beta[j] = beta_j, j = 1..p
  if constexpr (Form == GarchForm::Leverage) {
    for (int i = 1; i <= q; ++i)
      if (!qel_check<QE_BAD_PARAM>(gamma + alpha[i] >= 0, fail, routine, "gamma")) return;
  }
  if (fcall == Qel_Garch_Fcall_True) {
    for (i64 k = 0; k < g; ++k) {
      rvec[k] = 0;
      rvec[g + k] = alpha[0];
    }
  }
  for (int t = 0; t < num; ++t) {
    double h = alpha[0];
    for (int j = 0; j < p; ++j) h += rvec[g + j] * beta[j + 1];
    for (int i = 0; i < q; ++i) {
      const double e = rvec[i];
      if constexpr (Form == GarchForm::Shifted) {
        h += alpha[i + 1] * ((e + gamma) * (e + gamma));
      } else if constexpr (Form == GarchForm::Threshold) {
        const double v = e >= 0 ? e * (gamma + 1) : e * (gamma - 1);
        h += alpha[i + 1] * (v * v);
      } else {
        h += (e >= 0 ? alpha[i + 1] : gamma + alpha[i + 1]) * (e * e);
      }
    }
    ht[t] = h;
    const double eps = g05ddc(0.0, std::sqrt(h));
    for (i64 k = g - 1; k >= 1; --k) {
      rvec[k] = rvec[k - 1];
      rvec[g + k] = rvec[g + k - 1];
    }
    rvec[0] = eps;
    rvec[g] = h;
    et[t] = eps;
  }
  qel_report_success(routine, fail);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" {

void g05hac(int start, int p, int q, const double phi[], const double theta[], double mean, double vara, int n,
            double w[], double ref[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05hac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{phi, "phi", p > 0}, {theta, "theta", q > 0}, {w, "w", n > 0}, {ref, "ref"}}) ||
      !qel_int_at_least(fail, kName, "p", p, 0, "0") ||
      !qel_int_at_least(fail, kName, "q", q, 0, "0") ||
      !qel_real_above(fail, kName, "vara", vara, 0.0, "0.0") ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1"))
    return;
  const ArmaLayout lay(p, q);
  const i64 f = lay.f;
  i64 v;
  if (start != 0) {
    if (!arma_start(lay, phi, vara, ref)) {
      qel_report<QE_STATIONARITY>(fail, kName);
      return;
    }
    v = f - 2;
  } else {
    if (ref[f] != kArmaMarker) {
      qel_report<QE_START_P_Q>(fail, kName);
      return;
    }
    // The stored latest position must lie in the buffer's range.
    const double stored = ref[f - 1];
    if (!arma_model_matches(lay, phi, theta, mean, vara, ref) ||
        !(stored >= 0 && stored < static_cast<double>(f - 1))) {
      qel_report<QE_REF_VEC>(fail, kName);
      return;
    }
    v = static_cast<i64>(stored);
  }
  const double sd = std::sqrt(vara);
  for (int t = 0; t < n; ++t) {
    double a = g05ddc(0.0, sd);
    i64 j = v;
    for (int i = 0; i < p; ++i, j = lay.below(j)) a += phi[i] * ref[j];
    v = lay.above(v);
    ref[v] = a;
    double x = mean + a;
    i64 k = lay.below(v);
    for (int l = 0; l < q; ++l, k = lay.below(k)) x -= theta[l] * ref[k];
    w[t] = x;
  }
  ref[f - 1] = static_cast<double>(v);
  ref[f] = kArmaMarker;
  ref[f + 1] = p;
  for (i64 i = 0; i < p; ++i) ref[f + 2 + i] = phi[i];
  ref[f + p + 2] = q;
  for (i64 i = 0; i < q; ++i) ref[f + p + 3 + i] = theta[i];
  ref[f + p + q + 3] = mean;
  ref[f + p + q + 4] = vara;
  qel_report_success(kName, fail);
}

void g05hkc(int num, int p, int q, const double theta[], double gamma, double ht[], double et[],
            Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05hkc";
  garch_series<GarchForm::Shifted>(kName, num, p, q, theta, gamma, ht, et, fcall, rvec, fail);
}

void g05hlc(int num, int p, int q, const double theta[], double gamma, double ht[], double et[],
            Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05hlc";
  garch_series<GarchForm::Threshold>(kName, num, p, q, theta, gamma, ht, et, fcall, rvec, fail);
}

void g05hmc(int num, int p, int q, const double theta[], double gamma, double ht[], double et[],
            Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05hmc";
  garch_series<GarchForm::Leverage>(kName, num, p, q, theta, gamma, ht, et, fcall, rvec, fail);
}

}  // extern "C"
