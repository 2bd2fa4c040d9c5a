// Options and printed output of the multi-input model routines g13bec
// (estimation) and g13bjc (forecasting): the effective options with their
// defaults, merged with the caller's option record (the defaults are
// written back into it), the print record, the option list, the
// monitoring and parameter lines of the iterations, the result block, and
// the alternative of a caller's print function.  Every line goes through
// the chapter's print messages with the prefix "G13".
#include <cstdio>
#include <cstring>

#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "timeseries/internal.h"

namespace qel {
namespace {

// Message numbers into kPrintMessagesG13. kParSeries and kPar are offsets rather than messages: a
// parameter of kind k (1..8) prints as entry kParSeries + k (2..9) with its series number, or kPar
// + k (10..17) without one, so kind 8 without a series shares entry 17 with kConstant.
enum : int {
  kItcSD = 1,
  kParSeries = 1,  // entries 2..9: the parameter lines with the series number
  kPar = 9,        // entries 10..17: the lines with the value alone
  kConstant = 17,
  kTitle = 20,
  kNseries = 21,
  kCfixedBec = 22,
  kCfixedBjc = 23,
  kCriteria = 24,
  kAlpha = 25,
  kBeta = 26,
  kDelta = 27,
  kGamma = 28,
  kPrintLevel = 29,
  kOutfile = 30,
  kIter = 31,
  kSolnTitle = 32,
  kSoln = 33,
  kRss = 34,
  kObjf = 35,
  kDf = 36,
};

// One G13 message, formatted from its template when it carries values.
template <class... V>
void g13_message(QelPrintRecord *rec, int msgno, const V &...values) {
  // Without values, only the message number is passed and the text comes from the template. With
  // values, snprintf fills the local buffer and cuts off any text longer than it.
  if constexpr (sizeof...(V) == 0) {
    qel_print_message(rec, nullptr, msgno, nullptr);
  } else {
    char text[kMessageSize + 600];
    std::snprintf(text, sizeof text, kPrintMessagesG13[msgno], values...);
    qel_print_message(rec, text, msgno, nullptr);
  }
}

// Static arrays, so the name pointers stored in the local and caller records stay valid after the
// option routines return.
char kNameBec[] = "g13bec";
char kNameBjc[] = "g13bjc";

// Each known label is padded with dots to 20 characters so the values line up in the option list;
// an unknown criterion prints as an empty string.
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

// Both texts are six characters wide, for the same alignment.
const char *boolean_text(int value) { return value != 0 ? ". TRUE" : " FALSE"; }

// All seven labels are 20 characters wide; Qel_PrintNotSet and unknown levels print as an empty
// string.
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

// Copies up to the first NUL within the caller's member, or 511 bytes when there is none, so the
// local name always ends in a NUL. For example, "out.txt" gives n = 7.
void take_outfile(QelTsaOptions *local, const QelTsaOptions *caller) {
  const void *nul = std::memchr(caller->outfile, '\0', sizeof caller->outfile);
  const std::size_t n = nul != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nul) - caller->outfile)
                                       : sizeof caller->outfile - 1;
  std::memcpy(local->outfile, caller->outfile, n);
  local->outfile[n] = '\0';
}

// The local record holding `name`'s defaults common to both routines.
void common_defaults(QelTsaOptions *local, char *name) {
  // g13bxc must run first because it sets every member; the lines after it override only the
  // defaults the two routines share.
  g13bxc(local);
  local->name = name;
  local->list = 1;
  local->cfixed = 0;
  local->iter = 0;
  std::strcpy(local->outfile, "stdout");
}

// The output file line appears only when something will actually be printed.
void print_option_list_bec(QelPrintRecord *print, const QelTsaOptions *o, int nseries) {
  g13_message(print, kTitle, o->name);
  g13_message(print, kNseries, static_cast<long>(nseries));
  g13_message(print, kCriteria, criteria_text(o->criteria));
  g13_message(print, kCfixedBec, boolean_text(o->cfixed));
  g13_message(print, kAlpha, o->alpha);
  g13_message(print, kBeta, o->beta);
  g13_message(print, kDelta, o->delta);
  g13_message(print, kGamma, o->gamma);
  g13_message(print, kPrintLevel, print_level_text(o->print_level));
  if (o->print_level != Qel_NoPrint) g13_message(print, kOutfile, o->outfile);
}

// The forecasting list has no criteria, tolerances or print level, and it always shows the output
// file.
void print_option_list_bjc(QelPrintRecord *print, const QelTsaOptions *o, int nseries) {
  g13_message(print, kTitle, o->name);
  g13_message(print, kNseries, static_cast<long>(nseries));
  g13_message(print, kCfixedBjc, boolean_text(o->cfixed));
  g13_message(print, kOutfile, o->outfile);
}

}  // namespace

// Returns true for a null record, or when a NUL lies within the 512 bytes. Otherwise it copies all
// 512 bytes into a buffer one larger, so the report can show them as a terminated string, and
// returns false.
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

// Short-circuits, so the append-file check sees only a terminated name. With a null record, only
// the first test runs, and it passes.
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
  // gamma is the larger of 100 eps and 1e-7. For any eps below 1e-9, that makes it 1e-7.
  const double eps = qel_machine_precision();
  local->gamma = 100.0 * eps >= 1.0e-7 ? 100.0 * eps : 1.0e-7;
  if (caller != nullptr) {
    caller->name = kNameBec;
    // Only these five levels are accepted; Qel_Soln_Iter_Const, Qel_Soln_Iter_Diag, NotSet and
    // unknown values leave the default Qel_Soln.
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
    // An empty caller name keeps "stdout".
    if (outfile_given(caller)) take_outfile(local, caller);
    if (caller->print_fun != nullptr) local->print_fun = caller->print_fun;
    // Only 0 switches the list off; any other value leaves it at 1.
    if (caller->list == 0) local->list = 0;
    local->cfixed = caller->cfixed;
    // A NotSet or -11111 sentinel receives the default, which is written back so the caller sees
    // what was used; any other value replaces the default.
    if (caller->criteria == Qel_CriteriaNotSet)
      caller->criteria = local->criteria;
    else
      local->criteria = caller->criteria;
    if (caller->max_iter == -11111)
      caller->max_iter = local->max_iter;
    else
      local->max_iter = caller->max_iter;
    // Each pair is caller member then local member. The doubles are compared exactly with
    // -11111.0.
    double *const members[4][2] = {{&caller->alpha, &local->alpha},
                                   {&caller->beta, &local->beta},
                                   {&caller->delta, &local->delta},
                                   {&caller->gamma, &local->gamma}};
    for (auto &m : members) {
      if (*m[0] == -11111.0)
        *m[0] = *m[1];
      else
        *m[1] = *m[0];
    }
  }
  // On failure, false is returned before the print record is prepared, so no file is opened.
  if (!qel_tsa_outfile_terminated(fail, "g13bec", caller)) return false;
  if (!qel_prepare_print_record(fail, "g13bec", print, local->outfile, "G13")) return false;
  if (local->list == 1) print_option_list_bec(print, local, nseries);
  return true;
}

bool qel_g13bjc_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries) {
  // Only list and cfixed come from the caller; every other member keeps its g13bxc value.
  common_defaults(local, kNameBjc);
  if (caller != nullptr) {
    caller->name = kNameBjc;
    if (caller->list == 0) local->list = 0;
    local->cfixed = caller->cfixed;
  }
  // Refused before the option list: a name without its NUL.
  if (!qel_tsa_outfile_terminated(fail, "g13bjc", caller)) return false;
  // The name is taken only after the termination check has passed.
  if (caller != nullptr && outfile_given(caller)) take_outfile(local, caller);
  if (!qel_prepare_print_record(fail, "g13bjc", print, local->outfile, "G13")) return false;
  if (local->list == 1) print_option_list_bjc(print, local, nseries);
  return true;
}

// it_prt is set before the dispatch, so a print function sees it too. Once sol_prt is 1 (set by
// qel_tsa_result), no further iteration lines are written.
void qel_tsa_monitor(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st) {
  if (o->print_level == Qel_PrintNotSet || o->print_level == Qel_NoPrint) return;
  comm->it_prt = 1;
  if (o->print_fun != nullptr) {
    o->print_fun(st, comm);
    return;
  }
  if (o->print_level == Qel_Soln || comm->sol_prt == 1) return;
  g13_message(print, kItcSD, static_cast<long>(st->iter), st->rss, st->objf);
  if (o->print_level != Qel_Soln_Iter_Full) return;
  // Parameters beyond nest print as the constant, and kinds outside 1..8 are skipped. For example,
  // kind 6 with series 2 prints entry 7 with 2 and the value, while kind 1 with series 0 prints
  // entry 10.
  for (int i = 1; i <= st->npara; ++i) {
    const double value = st->para[i - 1];
    if (i > st->nest) {
      g13_message(print, kConstant, value);
      continue;
    }
    const int k = st->kind[i - 1];
    const int m = st->series[i - 1];
    if (k < 1 || k > 8) continue;
    if (m != 0)
      g13_message(print, kParSeries + k, static_cast<long>(m), value);
    else
      g13_message(print, kPar + k, value);
  }
}

// Setting sol_prt here stops later monitor lines. The block gives the iteration count, then one
// line per parameter with its value and standard deviation, then rss, objf and df.
void qel_tsa_result(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st) {
  if (o->print_level == Qel_NoPrint) return;
  comm->sol_prt = 1;
  if (o->print_fun != nullptr) {
    o->print_fun(st, comm);
    return;
  }
  // Qel_Iter prints iterations only, so the result block is left out.
  if (o->print_level == Qel_Iter) return;
  g13_message(print, kIter, static_cast<long>(o->iter));
  g13_message(print, kSolnTitle);
  for (int i = 1; i <= st->npara; ++i)
    g13_message(print, kSoln, static_cast<long>(i), st->para[i - 1], st->sd[i - 1]);
  g13_message(print, kRss, st->rss);
  g13_message(print, kObjf, st->objf);
  g13_message(print, kDf, st->df);
}

}  // namespace qel
