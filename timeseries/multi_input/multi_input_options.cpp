// Options and printed output of the multi-input model routines g13bec
// (estimation) and g13bjc (forecasting): the effective options with their
// defaults, merged with the caller's option record (the defaults are
// written back into it), the print record, the option list, the
// monitoring and parameter lines of the iterations, the result block, and
// the alternative of a caller's print function.  Every line goes through
// the chapter's print messages with the prefix "G13".
#include <cstring>

#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "timeseries/multi_input/internal.h"

namespace qel {
namespace {

// The routines' names, to which the option record's `name` points.
constexpr const char *kNameBec = "g13bec";
constexpr const char *kNameBjc = "g13bjc";

// Turns a criteria code into the label shown in the option list, padded with dots on the left to
// twenty characters so the values line up; any other code gives an empty label.
const char *criteria_text(int criteria) {
  switch (criteria) {
    case Qel_LeastSquares:
      return "... Qel_LeastSquares";
    case Qel_Exact:
      return ".......... Qel_Exact";
    case Qel_Marginal:
      return "....... Qel_Marginal";
    default:
      return "";
  }
}

// Both texts are six characters wide, so the cfixed value lines up in the same column whether it
// is on or off.
const char *boolean_text(int value) { return value != 0 ? ". TRUE" : " FALSE"; }

// Same twenty-character dotted layout as criteria_text; Qel_PrintNotSet and any unknown level
// print an empty label.
const char *print_level_text(int level) {
  switch (level) {
    case Qel_NoPrint:
      return "........ Qel_NoPrint";
    case Qel_Soln:
      return "........... Qel_Soln";
    case Qel_Iter:
      return "........... Qel_Iter";
    case Qel_Soln_Iter:
      return "...... Qel_Soln_Iter";
    case Qel_Soln_Iter_Const:
      return " Qel_Soln_Iter_Const";
    case Qel_Soln_Iter_Diag:
      return ". Qel_Soln_Iter_Diag";
    case Qel_Soln_Iter_Full:
      return ". Qel_Soln_Iter_Full";
    default:
      return "";
  }
}

// A caller's outfile, read within its 512 characters.
bool outfile_given(const QelTsaOptions *caller) { return caller->outfile[0] != '\0'; }

// Copies the caller's name up to its NUL. When the array holds no NUL, all but its last character
// are copied, so local->outfile is always terminated, for example "abc\0…" copies 3 characters and
// sets outfile[3] to NUL.
void take_outfile(QelTsaOptions *local, const QelTsaOptions *caller) {
  const void *nul = std::memchr(caller->outfile, '\0', sizeof caller->outfile);
  const std::size_t n = nul != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nul) - caller->outfile)
                                       : sizeof caller->outfile - 1;
  std::memcpy(local->outfile, caller->outfile, n);
  local->outfile[n] = '\0';
}

// The local record holding `name`'s defaults common to both routines.
void common_defaults(QelTsaOptions *local, const char *name) {
  // Starts from the record g13bxc fills, then overrides the values both routines share: the option
  // list on, cfixed 0, iter 0 and output to stdout.
  g13bxc(local);
  local->name = name;
  local->list = 1;
  local->cfixed = 0;
  local->iter = 0;
  std::strcpy(local->outfile, "stdout");
}

// The outfile line is printed only when some printing will happen; at Qel_NoPrint the destination
// is irrelevant.
void print_option_list_bec(QelPrintRecord *print, const QelTsaOptions *o, int nseries) {
  qel_print<PrintG13::QM_FUNCT_TITLE>(print, o->name);
  qel_print<PrintG13::QM_NUM_NSERIES>(print, nseries);
  qel_print<PrintG13::QM_LIKELIHOOD>(print, criteria_text(o->criteria));
  qel_print<PrintG13::QM_CFIXED_G13BEC_VAL>(print, boolean_text(o->cfixed));
  qel_print<PrintG13::QM_G13BEC_ALPHA>(print, o->alpha);
  qel_print<PrintG13::QM_G13BEC_BETA>(print, o->beta);
  qel_print<PrintG13::QM_G13BEC_DELTA>(print, o->delta);
  qel_print<PrintG13::QM_G13BEC_GAMMA>(print, o->gamma);
  qel_print<PrintG13::QM_G13BEC_PRINT_LEVEL>(print, print_level_text(o->print_level));
  if (o->print_level != Qel_NoPrint) qel_print<PrintG13::QM_G13BEC_OUTFILE>(print, o->outfile);
}

// g13bjc has no print level, so its list always names the output file.
void print_option_list_bjc(QelPrintRecord *print, const QelTsaOptions *o, int nseries) {
  qel_print<PrintG13::QM_FUNCT_TITLE>(print, o->name);
  qel_print<PrintG13::QM_NUM_NSERIES>(print, nseries);
  qel_print<PrintG13::QM_CFIXED_G13BJC_VAL>(print, boolean_text(o->cfixed));
  qel_print<PrintG13::QM_G13BEC_OUTFILE>(print, o->outfile);
}

// The monitor's line of one parameter: the message WithSeries, which
// shows the series number, for an input's parameter, else Alone.
template <PrintG13 WithSeries, PrintG13 Alone>
void print_parameter_line(QelPrintRecord *print, int series, double value) {
  // Series 0 marks a parameter of the noise model, which has no series number to show.
  if (series != 0) {
    qel_print<WithSeries>(print, series, value);
  } else {
    qel_print<Alone>(print, value);
  }
}

// The line of a parameter with the label `kind`; a label outside the codes
// prints nothing.
void print_parameter(QelPrintRecord *print, int kind, int series, double value) {
  using enum PrintG13;
  // Each label code selects its pair of messages; the constant also has a per-series form.
  switch (kind) {
    case kTsaPhi: return print_parameter_line<QM_PHI_SER, QM_PHI>(print, series, value);
    case kTsaTheta: return print_parameter_line<QM_THETA_SER, QM_THETA>(print, series, value);
    case kTsaSeasonalPhi: return print_parameter_line<QM_SPHI_SER, QM_SPHI>(print, series, value);
    case kTsaSeasonalTheta: return print_parameter_line<QM_STHETA_SER, QM_STHETA>(print, series, value);
    case kTsaInputCoefficient: return print_parameter_line<QM_OMEGA_SI_SER, QM_OMEGA_SI>(print, series, value);
    case kTsaOmega: return print_parameter_line<QM_OMEGA_SER, QM_OMEGA>(print, series, value);
    case kTsaDelta: return print_parameter_line<QM_DELTA_SER, QM_DELTA_G13>(print, series, value);
    case kTsaConstant: return print_parameter_line<QM_CONST_SER, QM_CONST_G13>(print, series, value);
    default: return;
  }
}

}  // namespace

// True when there is no caller record or the outfile member holds a NUL within its bounds.
// Otherwise the member is copied into a buffer one byte longer so the report can show it as a
// terminated string.
bool qel_tsa_outfile_terminated(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller) {
  if (caller == nullptr || std::memchr(caller->outfile, '\0', sizeof caller->outfile) != nullptr) return true;
  // The member holds no complete name: it is refused before any file is
  // touched, naming what it holds.
  char shown[sizeof caller->outfile + 1];
  std::memcpy(shown, caller->outfile, sizeof caller->outfile);
  shown[sizeof caller->outfile] = '\0';
  qel_report<QE_NOT_APPEND_FILE>(fail, routine, shown);
  return false;
}

// The termination test runs first, so qel_check_append_file is only reached with a NUL-terminated
// name or no caller at all.
bool qel_tsa_outfile_check(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller) {
  return qel_tsa_outfile_terminated(fail, routine, caller) &&
         (caller == nullptr || qel_check_append_file(fail, routine, caller->outfile));
}

bool qel_g13bec_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries) {
  common_defaults(local, kNameBec);
  local->print_level = Qel_Soln;
  local->criteria = Qel_Exact;
  local->max_iter = 50;
  local->alpha = 0.01;
  local->beta = 10.0;
  local->delta = 1000.0;
  const double eps = qel_machine_precision();
  // gamma is the larger of 100 times machine precision and 1.0e-7.
  local->gamma = 100.0 * eps >= 1.0e-7 ? 100.0 * eps : 1.0e-7;
  if (caller != nullptr) {
    caller->name = kNameBec;
    // Only these five levels are taken from the caller; Qel_Soln_Iter_Const, Qel_Soln_Iter_Diag
    // and any other value leave the default Qel_Soln.
    switch (caller->print_level) {
      case Qel_NoPrint:
      case Qel_Soln:
      case Qel_Iter:
      case Qel_Soln_Iter:
      case Qel_Soln_Iter_Full:
        local->print_level = caller->print_level;
        break;
      default:
        break;
    }
    if (outfile_given(caller)) take_outfile(local, caller);
    if (caller->print_fun != nullptr) local->print_fun = caller->print_fun;
    if (caller->list == 0) local->list = 0;
    local->cfixed = caller->cfixed;
    // An unset marker in the caller's record is replaced by the default, so the caller sees what
    // was used; any other value overrides the default. For example, max_iter left at kTsaUnsetInt
    // becomes 50 in both records.
    if (caller->criteria == Qel_CriteriaNotSet)
      caller->criteria = local->criteria;
    else
      local->criteria = caller->criteria;
    if (caller->max_iter == kTsaUnsetInt)
      caller->max_iter = local->max_iter;
    else
      local->max_iter = caller->max_iter;
    // Each row pairs a caller member with its local counterpart, so the same unset-or-override
    // rule applies to all four real options.
    double *const members[4][2] = {{&caller->alpha, &local->alpha},
                                   {&caller->beta, &local->beta},
                                   {&caller->delta, &local->delta},
                                   {&caller->gamma, &local->gamma}};
    for (auto &m : members) {
      if (*m[0] == kTsaUnsetReal)
        *m[0] = *m[1];
      else
        *m[1] = *m[0];
    }
  }
  // The name is checked before the print record is opened, so an unterminated outfile fails
  // without any file being opened.
  if (!qel_tsa_outfile_terminated(fail, kNameBec, caller)) return false;
  if (!qel_prepare_print_record(fail, kNameBec, print, local->outfile, "G13")) return false;
  if (local->list == 1) print_option_list_bec(print, local, nseries);
  return true;
}

// g13bjc takes only list, cfixed and outfile from the caller; every other option keeps the common
// defaults.
bool qel_g13bjc_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries) {
  common_defaults(local, kNameBjc);
  if (caller != nullptr) {
    caller->name = kNameBjc;
    if (caller->list == 0) local->list = 0;
    local->cfixed = caller->cfixed;
  }
  // Refused before the option list: a name without its NUL.
  if (!qel_tsa_outfile_terminated(fail, kNameBjc, caller)) return false;
  // The outfile is read only after the termination check, although take_outfile is itself bounded.
  if (caller != nullptr && outfile_given(caller)) take_outfile(local, caller);
  if (!qel_prepare_print_record(fail, kNameBjc, print, local->outfile, "G13")) return false;
  if (local->list == 1) print_option_list_bjc(print, local, nseries);
  return true;
}

// Prints one iteration's progress. A caller's print_fun replaces all built-in output once the
// level allows printing. Setting it_prt records that monitoring ran.
void qel_tsa_monitor(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st) {
  if (o->print_level == Qel_PrintNotSet || o->print_level == Qel_NoPrint) return;
  comm->it_prt = 1;
  if (o->print_fun != nullptr) {
    o->print_fun(st, comm);
    return;
  }
  // Nothing is printed at Qel_Soln, or once qel_tsa_result has set sol_prt, so iteration lines
  // never follow the result block.
  if (o->print_level == Qel_Soln || comm->sol_prt == 1) return;
  qel_print<PrintG13::QM_ITC_S_D>(print, st->iter, st->rss, st->objf);
  if (o->print_level != Qel_Soln_Iter_Full) return;
  for (int i = 1; i <= st->npara; ++i) {
    const double value = st->para[i - 1];
    // Parameters past the nest estimated ones are printed as the constant, without a series
    // number.
    if (i > st->nest) {
      qel_print<PrintG13::QM_CONST_G13>(print, value);
      continue;
    }
    print_parameter(print, st->kind[i - 1], st->series[i - 1], value);
  }
}

// Prints the result block and sets sol_prt, which silences later monitor lines. With a print_fun,
// that function receives the status instead.
void qel_tsa_result(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st) {
  if (o->print_level == Qel_NoPrint) return;
  comm->sol_prt = 1;
  if (o->print_fun != nullptr) {
    o->print_fun(st, comm);
    return;
  }
  // At Qel_Iter only the iteration lines are wanted, so the result block is skipped.
  if (o->print_level == Qel_Iter) return;
  qel_print<PrintG13::QM_G13BEC_ITER>(print, o->iter);
  qel_print<PrintG13::QM_G13BEC_SOLN_TITLE>(print);
  // One line per parameter with its value and standard error, numbered from 1.
  for (int i = 1; i <= st->npara; ++i) qel_print<PrintG13::QM_G13BEC_SOLN>(print, i, st->para[i - 1], st->sd[i - 1]);
  qel_print<PrintG13::QM_G13BEC_RESD>(print, st->rss);
  qel_print<PrintG13::QM_G13BEC_FUNCT_VAL>(print, st->objf);
  qel_print<PrintG13::QM_G13BEC_DF>(print, st->df);
}

}  // namespace qel
