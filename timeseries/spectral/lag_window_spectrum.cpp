// The lag-window spectrum of one series: g13cac and its by-reference
// worker G13CAF, which checks the arguments and runs the spectrum core.
#include <algorithm>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "timeseries/spectral/internal.h"

namespace qel {

// Checks run in a fixed order, and only the first one that fails is reported. The core runs only
// when every check passes, so with nx = 0 and mw = 5 the single message is about NX.
void G13CAF(const int *nx, const int *mtx, const double *px, const int *iw, const int *mw, const int *ic,
            const int *nc, double c[], const int *kc, const int *l, const int *lg, const int *nxg, double xg[],
            int *ng, double stats[], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13cafFailures> frame("G13CAF", errbuf, errbuf_len);
  // Sums of two arguments in 64 bits: they may pass the range of an int.
  const std::int64_t lag_span = static_cast<std::int64_t>(*nx) + *nc;
  // With mw = 10 the span is 19, so any L below 19 is refused with message 99986.
  const std::int64_t window_span = 2 * static_cast<std::int64_t>(*mw) - 1;
  if (*nx < 1) {
    frame.fail_message<99999>(*nx);
  } else if (*ic == 0 && *mtx < 0) {
    frame.fail_message<99998>(*mtx);
  } else if (*ic == 0 && *mtx > 2) {
    frame.fail_message<99997>(*mtx);
  } else if (*ic == 0 && *nxg < std::max(*kc, *l)) {
    frame.fail_message<99996>(*nxg, *kc, *l);
  } else if (*ic != 0 && *nxg < *l) {
    frame.fail_message<99995>(*nxg, *l);
  } else if (!(*px >= 0.0)) {
    frame.fail_message<99994>(*px);
  } else if (*px > 1.0) {
    frame.fail_message<99993>(*px);
  } else if (*iw < 1 || *iw > 4) {
    frame.fail_message<99992>(*iw);
  } else if (*mw < 1) {
    frame.fail_message<99991>(*mw);
  } else if (*mw > *nx) {
    frame.fail_message<99990>(*mw, *nx);
  } else if (*nc < *mw) {
    frame.fail_message<99989>(*nc, *mw);
  } else if (*nc > *nx) {
    frame.fail_message<99988>(*nc, *nx);
  } else if (*ic == 0 && *kc < lag_span) {
    frame.fail_message<99987>(*kc, *nx, *nc);
  } else if (*l < window_span) {
    frame.fail_message<99986>(*l, *mw);
  } else {
    // The three outcomes of the length-KC transform share one message, whose text covers both a
    // prime factor above 19 and more than 20 prime factors.
    switch (qel_tsa_spectrum_f(nx, mtx, px, iw, mw, ic, nc, c, kc, l, lg, nxg, xg, ng, stats)) {
      case SpectrumOutcome::kTransformKc:
      case SpectrumOutcome::kTooManyFactorsKc:
      case SpectrumOutcome::kTransformKcOther:
        frame.fail_message<99985>(*kc);
        break;
      case SpectrumOutcome::kTransformL:
        frame.fail_message<99984>(*l);
        break;
      case SpectrumOutcome::kNegativeEstimate:
        frame.fail_message<99983>();
        break;
      case SpectrumOutcome::kLimitsFailed:
        frame.fail_message<99982>();
        break;
      case SpectrumOutcome::kDone:
        break;
    }
  }
  // Reached on every path, after at most one message has been recorded.
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13cac(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l,
                       Qel_SpectrumLogging lg_spect, int nxg, double xg[], int *ng, double stats[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13cac";
  qel_public_routine<kG13cafFailures>(
      kName, fail, {{c, "c"}, {xg, "xg"}, {ng, "ng"}, {stats, "stats"}}, [&](char *errbuf, int *ifail) {
        // An lg_spect outside the two accepted values stops here, before the worker runs.
        if (!qel_enum_in(fail, kName, "lg_spect", lg_spect, {Qel_Unlogged, Qel_Logged})) return false;
        // The worker takes LG as an integer: 1 for logged estimates, 0 otherwise.
        const int lg = lg_spect == Qel_Logged ? 1 : 0;
        // The scalars go by address, as the by-reference worker expects.
        G13CAF(&nx, &mtx, &px, &iw, &mw, &ic, &nc, c, &kc, &l, &lg, &nxg, xg, ng, stats, errbuf, kCodedErrorLength,
               ifail);
        return true;
      });
}
