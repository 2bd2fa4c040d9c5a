// Model selection statistics of fitted linear models: the coefficient of
// determination R^2 = 1 - rss/tss and Mallows' Cp = rss/sigsq - (n - 2p),
// p the number of parameters (the mean counted).
#include <cctype>
#include <cstdint>

#include "foundation/enum_values.h"
#include "foundation/public_routine.h"
#include "regression/internal_selection.h"
#include "regression/qel_g02.h"

namespace qel {

namespace {

// Each entry pairs a Fortran-style message number and format with the C error code and text.
// ierror groups the entries: 1 for argument errors, 2 for a model whose rss exceeds tss or whose
// parameters leave no spare observations, and 3 for a negative Cp. The per-model messages take the
// model number as G02ECF passes it, counted from 1.
constexpr WorkerFailure kG02ecfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, NMOD.le.0: NMOD = ',I16)",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, nmod = %s.\nConstraint: nmod > 0."},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, SIGSQ.le.0.0: SIGSQ = ',1PE13.5)",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, sigsq = %s.\nConstraint: sigsq > 0.0."},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, TSS.le.0.0: TSS = ',1PE13.5)",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, tss = %s.\nConstraint: tss > 0.0."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1)"},
    {.ierror = 2,
     .message = 99995,
     .lines = "(' ** Number of parameters for model ',I16,' is too large for N:',/,"
              "'    N = ',I16,' number of parameters = ',I16)",
     .code = QE_MODEL_PARAMETERS,
     .text = "QE_MODEL_PARAMETERS:\n    On entry, number of parameters for model %s is too large for n.\n"
             "    n = %s number of parameters = %s."},
    {.ierror = 2,
     .message = 99994,
     .lines = "(' ** On entry, RSS(',I16,') .gt. TSS: RSS = ',1PE13.5,' TSS = ',1PE13.5)",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, value of rss > tss:\n    rss[%ld] = %s, tss = %s.",
     .shown = shown(zero_based(0), as_read(1), as_read(2))},
    {.ierror = 3,
     .message = 99993,
     .lines = "(' ** Value of Cp .lt. 0.0: CP(',I16,') = ',1PE13.5)",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    Value of cp < 0.0: cp[%ld] = %s.",
     .shown = shown(zero_based(0), as_read(1))},
};

}  // namespace

// Checks nmod, sigsq, tss and the mean option in that order and reports only the first that fails.
// It then works through the models and stops at the first whose statistics cannot be formed,
// leaving later entries of rsq and cp unwritten. Example: mean 'M', n = 20, nterms = 3, tss = 60,
// rss = 30 and sigsq = 2 give p = 4, rsq = 1 - 30/60 = 0.5 and Cp = 15 - (20 - 8) = 3.
void G02ECF(const char *mean, int mean_len, const int *n, const double *sigsq, const double *tss, const int *nmod,
            const int *nterms, const double *rss, double *rsq, double *cp, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kG02ecfFailures> frame("G02ECF", errbuf, errbuf_len);
  const char letter = qel_option_letter(mean, mean_len);
  // The negated comparisons on sigsq and tss below also reject NaN.
  if (*nmod <= 0) {
    frame.fail_message<99999>(*nmod);
  } else if (!(*sigsq > 0.0)) {
    frame.fail_message<99998>(*sigsq);
  } else if (!(*tss > 0.0)) {
    frame.fail_message<99997>(*tss);
  } else if (letter != 'M' && letter != 'Z') {
    frame.fail_message<99996>(mean_len > 0 ? mean[0] : ' ');
  } else {
    // When the mean is included, it counts as one parameter of every model.
    const std::int64_t with_mean = letter == 'M' ? 1 : 0;
    for (int i = 0; i < *nmod; ++i) {
      // A NaN rss passes the comparison and gives NaN statistics.
      if (rss[i] > *tss) {
        frame.fail_message<99994>(i + 1, rss[i], *tss);
        break;
      }
      // rsq is stored before the parameter count is checked, so a model refused for too many
      // parameters still gets its rsq but not its cp.
      rsq[i] = 1.0 - rss[i] / *tss;
      const std::int64_t p = nterms[i] + with_mean;
      // Worked in 64 bits so that 2p cannot overflow int. For example, n = 8 with p = 4 gives
      // spare = 0, which is refused.
      const std::int64_t spare = static_cast<std::int64_t>(*n) - 2 * p;
      if (spare <= 0) {
        frame.fail_message<99995>(i + 1, *n, static_cast<int>(p));
        break;
      }
      const double c = rss[i] / *sigsq - static_cast<double>(spare);
      // Negative when rss/sigsq falls below n - 2p; cp[i] is then left unwritten.
      if (c < 0.0) {
        frame.fail_message<99993>(i + 1, c);
        break;
      }
      cp[i] = c;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// Maps the mean enumeration to the letter that G02ECF reads, once qel_enum_in has accepted the
// value. The named arrays are handed to qel_public_routine together with the names used in its
// messages.
extern "C" void g02ecc(Qel_MeanTerm mean, int n, double sigsq, double tss, int nmod, const int nterms[],
                       const double rss[], double rsq[], double cp[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02ecc";
  qel_public_routine<kG02ecfFailures>(
      kName, fail, {{nterms, "nterms"}, {rss, "rss"}, {rsq, "rsq"}, {cp, "cp"}}, [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "mean", mean, {Qel_MeanInclude, Qel_MeanZero})) return false;
        const char letter = mean == Qel_MeanInclude ? 'M' : 'Z';
        G02ECF(&letter, 1, &n, &sigsq, &tss, &nmod, nterms, rss, rsq, cp, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
