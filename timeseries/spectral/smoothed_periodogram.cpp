// The smoothed periodogram of one series: g13cbc.  The estimates come from
// the by-value spectrum core with the trapezium frequency window, in a work
// array that is shrunk to the estimates and handed to the caller.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "timeseries/spectral/internal.h"

namespace qel {
namespace {

constexpr const char *kName = "g13cbc";

// The report of the spectrum core's outcome.
void report_outcome(QelErrorRecord *fail, SpectrumOutcome outcome) {
  // Each outcome the frequency window can meet has its own report; the others fall through to an
  // internal error.
  switch (outcome) {
    case SpectrumOutcome::kDone:
      qel_report_success(kName, fail);
      return;
    // With the frequency window this outcome means kc has a prime factor above 19.
    case SpectrumOutcome::kTransformKc:
      qel_report<QE_FACTOR_GT>(fail, kName, "kc");
      return;
    case SpectrumOutcome::kTooManyFactorsKc:
      qel_report<QE_TOO_MANY_FACTORS>(fail, kName, "kc", 20);
      return;
    case SpectrumOutcome::kNegativeEstimate:
      qel_report<QE_SPECTRAL_ESTIM_NEG>(fail, kName, "g", "stats");
      return;
    case SpectrumOutcome::kLimitsFailed:
      qel_report<QE_CONFID_LIMIT_FACT>(fail, kName, "g", "stats");
      return;
    // Neither has a report of its own here, so both end in QE_INTERNAL_ERROR below.
    case SpectrumOutcome::kTransformKcOther:
    case SpectrumOutcome::kTransformL:
      break;
  }
  qel_report<QE_INTERNAL_ERROR>(fail, kName);
}

}  // namespace

// Validates, copies x into a work array of kc doubles, runs the core in place, then shrinks that
// array to the ng estimates and hands it over through g before reporting the outcome.
void qel_smoothed_periodogram(int nx, Qel_SeriesCorrection mt_correction, double px, int mw, double pw, int l, int kc,
                              Qel_SpectrumLogging lg_spect, const double x[], double **g, int *ng, double stats[],
                              QelErrorRecord *fail, void *(*reallocate)(void *, int)) {
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", nx > 0}, {g, "g"}, {ng, "ng"}, {stats, "stats"}})) return;
  *g = nullptr;
  if (!qel_enum_in(fail, kName, "lg_spect", lg_spect, {Qel_Unlogged, Qel_Logged})) return;
  if (!qel_int_at_least(fail, kName, "nx", nx, 1, "1")) return;
  if (!qel_enum_in(fail, kName, "mt_correction", mt_correction, {Qel_NoCorrection, Qel_Mean, Qel_Trend})) return;
  if (!qel_real_at_least(fail, kName, "px", px, 0.0, "0.0")) return;
  if (!qel_real_at_most(fail, kName, "px", px, 1.0, "1.0")) return;
  // When mw equals nx the periodogram is unsmoothed, so mw needs no lower bound of its own and pw
  // is left unchecked below.
  if (mw != nx && !qel_int_at_least(fail, kName, "mw", mw, 1, "1")) return;
  if (!qel_int_at_most_arg(fail, kName, "mw", mw, "nx", nx)) return;
  if (mw < nx && !qel_real_at_least(fail, kName, "pw", pw, 0.0, "0.0")) return;
  if (mw < nx && !qel_real_at_most(fail, kName, "pw", pw, 1.0, "1.0")) return;
  if (!qel_int_at_least(fail, kName, "l", l, 1, "1")) return;
  // The product is formed in 64 bits so a large nx cannot overflow the comparison.
  if (!qel_check<QE_2_INT_ARG_CONS>(kc >= 2 * static_cast<std::int64_t>(nx), fail, kName, "kc", kc, "nx", nx,
                                    "kc>=2*nx", "nx>0"))
    return;
  // l is already at least 1, so the remainder never divides by zero; kc = 100 passes with l = 20
  // and fails with l = 30.
  if (!qel_check<QE_2_INT_ARG_CONS>(kc % l == 0, fail, kName, "kc", kc, "l", l, "kc%l == 0", "l>0")) return;

  // The work array of kc doubles, its size in bytes formed in 64 bits.
  const std::int64_t bytes = static_cast<std::int64_t>(std::max(kc, 1)) * static_cast<std::int64_t>(sizeof(double));
  // A size above INT_MAX counts as a refused allocation: kc = 300000000 needs 2400000000 bytes.
  double *work = bytes > INT_MAX ? nullptr : static_cast<double *>(x04bbc(static_cast<int>(bytes)));
  if (work == nullptr) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The check kc >= 2*nx above guarantees the copy fits.
  std::memcpy(work, x, static_cast<std::size_t>(nx) * sizeof(double));
  // The flat proportion reaches the core as C(1); it is 0 when unsmoothed, where pw was never
  // checked.
  double window = mw == nx ? 0.0 : pw;
  const int lg = lg_spect == Qel_Logged ? 1 : 0;
  // IW 5 selects the trapezium frequency window, IC 0 computes from the data, NXG is all kc
  // doubles, and the correction's offset from Qel_NoCorrection serves as MTX.
  const SpectrumOutcome outcome =
      qel_tsa_spectrum(nx, mt_correction - Qel_NoCorrection, px, 5, mw, 0, 1, &window, kc, l, lg, kc, work, ng, stats);

  // Shrink to the estimates.  When that fails the work array is still ours:
  // release it rather than lose it.
  const int kept = std::max(*ng, 1) * static_cast<int>(sizeof(double));
  // kept is at least one double even when ng is 0.
  double *estimates = static_cast<double *>(reallocate(work, kept));
  // A failed shrink leaves work allocated, so it is freed here and g stays null.
  if (estimates == nullptr) {
    void *block = work;
    x04bdc(&block);
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  *g = estimates;

  // Reported after g is set, so the estimates reach the caller even with a negative estimate or
  // failed limits.
  report_outcome(fail, outcome);
}

}  // namespace qel

using namespace qel;

// x04bcc is the reallocation that shrinks the work array.
extern "C" void g13cbc(int nx, Qel_SeriesCorrection mt_correction, double px, int mw, double pw, int l, int kc,
                       Qel_SpectrumLogging lg_spect, const double x[], double **g, int *ng, double stats[],
                       QelErrorRecord *fail) {
  qel_smoothed_periodogram(nx, mt_correction, px, mw, pw, l, kc, lg_spect, x, g, ng, stats, fail, x04bcc);
}
