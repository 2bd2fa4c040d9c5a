// g10bac and its worker G10BAF: a Gaussian kernel density estimate on an
// equally spaced grid, by linear binning, a real discrete Fourier transform,
// damping of each frequency and the transform back (the grid wraps round).
#include <cmath>
#include <cstdint>
#include <numbers>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "foundation/worker_frame.h"
#include "nonparam/g10/internal.h"
#include "support/fft/qel_fft.h"

namespace qel {
namespace byval {
namespace {

constexpr ValueWorkerFailure kG10bafFailures[] = {
    {1, " ** On entry, N.le.0: N = %16ld"},
    {1, " ** On entry, NS.lt.2: NS = %16ld"},
    {1, " ** On entry, SHI.le.SLO: SHI = %13.5e SLO = %13.5e"},
    {1, " ** On entry, WINDOW.le.0.0: WINDOW = %13.5e"},
    // The failures that the checks of g10bac leave possible carry its report;
    // the transform's refusal of ns (3) shows its limit of 20 prime factors.
    {.ierror = 3,
     .text = " ** On entry, at least one prime factor of NS is greater than 19.",
     .code = QE_C06_FACTORS,
     .args = args("ns", "ns", 20)},
    {2, " ** On entry USEFFT = .true. and there has not been a previous call to\n    G10BAF with USEFFT = .false."},
    {2, " ** On entry USEFFT = .true. and some of the scalar inputs have been altered\n"
        "       since the previous call to G10BAF with USEFFT = .false."},
    {.ierror = 4, .text = " ** On entry, not enough space allowed at bounds.", .code = QE_G10BA_INTERVAL},
};

// What the last call that transformed its data leaves for a later call that
// reuses the transform with another window: one record per thread.
struct TransformState {
  bool made = false;
  int n = 0, ns = 0;
  double low = 0.0, high = 0.0;
  double min = 0.0, max = 0.0;
  bool unknown = false;  // a NaN among the data
};
thread_local TransformState g_state;

}  // namespace

int G10BAF(int n, const double *x, double window, double slo, double shi, int ns, double *smooth, double *t,
           int usefft, double *fft, int *ifail) {
  ValueWorkerFrame<kG10bafFailures> frame("G10BAF");
  [&] {
    if (n <= 0) return frame.fail_row<0>(n);
    if (ns < 2) return frame.fail_row<1>(ns);
    if (!(shi > slo)) return frame.fail_row<2>(shi, slo);
    if (!(window > 0.0)) return frame.fail_row<3>(window);
    bool unknown = false;
    // An interval wider than the largest double (low and high near
    // -+DBL_MAX) is measured in halves: the grid, the binning and the
    // damping rate are exactly those of the halved problem.
    const double s = std::isinf(shi - slo) ? 0.5 : 1.0;
    const double length = s * shi - s * slo;
    const double delta = length / ns;  // s times the cell width
    const double o = math::pow(std::numbers::pi * (s * window) / (delta * ns), 2);
    const double exponent_limit = -math::log(x02akc());
    if (!usefft) {
      const double v = s == 1.0 ? 1.0 / (n * delta) : 1.0 / n / (delta / s);
      const double origin = s * slo - delta / 2.0;
      for (int i = 0; i < ns; ++i) fft[i] = 0.0;
      double lo = x[0], hi = x[0];
      for (int i = 0; i < n; ++i) {
        // A NaN datum may lie anywhere: every estimate depends on it.
        if (std::isnan(x[i])) unknown = true;
        const double g = (s * x[i] - origin) / delta;
        // Only data that land in cells 1..ns are binned; the comparison
        // comes first, so that a datum far outside the grid, or NaN, never
        // reaches the integer conversion.
        if (!(g >= 1.0 && g < ns + 1.0)) continue;
        const int k = static_cast<int>(g);
        const double f = g - k;
        fft[k - 1] += (1.0 - f) * v;
        fft[k == ns ? 0 : k] += f * v;
        // A NaN first datum gives way to the first binned one.
        if (!(x[i] >= lo)) lo = x[i];
        if (!(x[i] <= hi)) hi = x[i];
      }
      QelErrorRecord local{};
      c06eac(ns, fft, &local);
      if (local.code != 0) return frame.fail_row<4>();
      g_state = TransformState{true, n, ns, slo, shi, lo, hi, unknown};
    } else {
      if (!g_state.made) return frame.fail_row<5>();
      if (g_state.n != n || g_state.ns != ns || g_state.low != slo || g_state.high != shi) return frame.fail_row<6>();
      unknown = g_state.unknown;
    }
    if (slo > g_state.min - 3.0 * window || shi < g_state.max + 3.0 * window) frame.fail_row<7>();
    // Frequencies above the underflow limit J are set to 0; J is kept in
    // floating point, since sqrt(E/o) may exceed every int.
    const double highest = std::floor(std::sqrt(exponent_limit / o));
    const int half = ns / 2;
    smooth[0] = fft[0];
    for (int k = 1; k <= half; ++k) {
      const double factor = k <= highest ? math::exp(-static_cast<double>(k) * k * o) : 0.0;
      smooth[k] = factor * fft[k];
      if (ns - k != k) smooth[ns - k] = factor * fft[ns - k];
    }
    QelErrorRecord local{};
    c06gbc(ns, smooth, &local);
    c06ebc(ns, smooth, &local);
    for (int i = 0; i < ns; ++i) {
      if (!(smooth[i] >= 0.0)) smooth[i] = 0.0;
      if (unknown) smooth[i] = std::nan("");
      t[i] = s == 1.0 ? slo + (i + 0.5) * length / ns : (s * slo + (i + 0.5) * delta) / s;
    }
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g10bac(int n, const double x[], double window, double low, double high, int ns, double smooth[],
                       double t[], QelErrorRecord *fail) {
  constexpr const char *kName = "g10bac";
  qel_clear_record(fail);
  if (!qel_int_above(fail, kName, "n", n, 0, "0")) return;
  if (!qel_int_at_least(fail, kName, "ns", ns, 2, "2")) return;
  if (!qel_real_above(fail, kName, "window", window, 0.0, "0.0")) return;
  if (!qel_check<QE_2_REAL_ARG_LE>(high > low, fail, kName, "high", high, "low", low, "high", "low")) return;
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {smooth, "smooth"}, {t, "t"}})) return;
  // The transform buffer, its size taken in 64 bits.
  Workspace<double> buffer(static_cast<std::int64_t>(ns));
  if (!buffer) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  int ifail = 1;
  byval::G10BAF(n, x, window, low, high, ns, smooth, t, 0, buffer.get(), &ifail);
  if (qel_ifail_succeeded<byval::kG10bafFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
