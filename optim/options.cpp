// The option record of the optimisers and its services: initialiser,
// releaser of library-owned arrays, validity test, output-file test, debug
// file and the work-array layout of the SQP solver.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "optim/internal.h"
#include "platform/platform.h"

namespace qel {

// A record passes only when both markers hold the values qel_optimiser_options_init writes; any
// other record is reported under `routine` as QE_OPT_NOT_INIT and rejected.
bool qel_optimiser_options_valid(const QelOptimiserOptions *options, const char *routine,
                                 QelErrorRecord *fail) {
  if (options->marker1 == kOptMarker1 && options->marker2 == kOptMarker2) return true;
  qel_report<QE_OPT_NOT_INIT>(fail, routine);
  return false;
}

bool qel_optimiser_print_record(const QelOptimiserOptions *options, const char *routine,
                                QelErrorRecord *fail, QelPrintRecord *rec) {
  // The member is read within its own 512 characters: a name without a NUL
  // there becomes a 512-character text, which the print record refuses.
  char name[sizeof options->outfile + 1];
  std::memcpy(name, options->outfile, sizeof options->outfile);
  name[sizeof options->outfile] = '\0';
  // The result is that of qel_prepare_print_record, which fills rec; qel_optimiser_outfile_check
  // then reads the name back from rec.outfile.
  return qel_prepare_print_record(fail, routine, rec, name, "E04");
}

// Only the append, close and write errors become reports, each naming the file; any other value of
// rec.error leaves fail as it was.
void qel_optimiser_print_error(const QelPrintRecord &rec, const char *routine, QelErrorRecord *fail) {
  if (rec.error == QE_NOT_APPEND_FILE)
    qel_report<QE_NOT_APPEND_FILE>(fail, routine, rec.outfile);
  else if (rec.error == QE_NOT_CLOSE_FILE)
    qel_report<QE_NOT_CLOSE_FILE>(fail, routine, rec.outfile);
  else if (rec.error == QE_WRITE_ERROR)
    qel_report<QE_WRITE_ERROR>(fail, routine, rec.outfile);
}

bool qel_optimiser_outfile_check(const QelOptimiserOptions *options, const char *routine,
                                 QelErrorRecord *fail) {
  // An empty outfile means standard output, so it is accepted without touching the file system.
  if (options->outfile[0] == '\0') return true;
  QelPrintRecord rec;
  if (!qel_optimiser_print_record(options, routine, fail, &rec)) return false;
  // The name "stdin" cannot be appended to, so it is refused before any open is tried.
  if (std::strcmp(rec.outfile, "stdin") == 0) {
    qel_report<QE_NOT_APPEND_FILE>(fail, routine, rec.outfile);
    return false;
  }
  // Opening in append mode tests writability without truncating; by the C library's rules it
  // creates a missing file empty as a side effect.
  std::FILE *f = std::fopen(rec.outfile, "a");
  if (f == nullptr) {
    qel_report<QE_NOT_APPEND_FILE>(fail, routine, rec.outfile);
    return false;
  }
  if (std::fclose(f) != 0) {
    qel_report<QE_NOT_CLOSE_FILE>(fail, routine, rec.outfile);
    return false;
  }
  return true;
}

int qel_optimiser_debug_write(const char *text) {
  const int r = platform::append_private_file("QelDebug_file", text, std::strlen(text));
  // Only a result of -2 maps to EOF; every other result, including any other negative one, returns
  // 0.
  return r == -2 ? EOF : 0;
}

int qel_optimiser_debug_printf(const char *format, ...) {
  char text[kMessageSize];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates a longer message to kMessageSize - 1 characters, so debug lines are
  // silently cut rather than overflowing.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return qel_optimiser_debug_write(text);
}

// ---------------------------------------------------------------------------
// e04xzc

namespace {

void release_names(QelOptimiserOptions *o) {
  // The names array is released only when it is library-owned, that is when the pointer equals its
  // non-null saved copy; a caller's own array is left alone.
  if (o->names_copy == nullptr || o->names != o->names_copy) return;
  // The block held in names[0] is passed to x04bdc before qel_release_owned releases the pointer
  // array, because names[0] can no longer be read once the array is gone.
  if (o->names != nullptr && o->names[0] != nullptr) {
    void *block = o->names[0];
    x04bdc(&block);
  }
  qel_release_owned(&o->names, &o->names_copy);
}

// Releases the pair called `name`; false for an unknown name.
bool release_named(QelOptimiserOptions *o, const char *name) {
  struct Pair {
    const char *name;
    double *QelOptimiserOptions::*ptr;
    double *QelOptimiserOptions::*copy;
  };
  // Member pointers let one loop handle the ten double arrays; state (int) and names (char
  // pointers) have other types, so they are matched separately before the loop.
  static constexpr Pair kPairs[] = {
      {"s", &QelOptimiserOptions::s, &QelOptimiserOptions::s_copy},
      {"v", &QelOptimiserOptions::v, &QelOptimiserOptions::v_copy},
      {"hesl", &QelOptimiserOptions::hesl, &QelOptimiserOptions::hesl_copy},
      {"hesd", &QelOptimiserOptions::hesd, &QelOptimiserOptions::hesd_copy},
      {"delta", &QelOptimiserOptions::delta, &QelOptimiserOptions::delta_copy},
      {"ax", &QelOptimiserOptions::ax, &QelOptimiserOptions::ax_copy},
      {"lambda", &QelOptimiserOptions::lambda, &QelOptimiserOptions::lambda_copy},
      {"conf", &QelOptimiserOptions::conf, &QelOptimiserOptions::conf_copy},
      {"conjac", &QelOptimiserOptions::conjac, &QelOptimiserOptions::conjac_copy},
      {"h", &QelOptimiserOptions::h, &QelOptimiserOptions::h_copy},
  };
  if (std::strcmp(name, "state") == 0) {
    qel_release_owned(&o->state, &o->state_copy);
    return true;
  }
  if (std::strcmp(name, "names") == 0) {
    release_names(o);
    return true;
  }
  for (const Pair &p : kPairs) {
    if (std::strcmp(name, p.name) == 0) {
      qel_release_owned(&(o->*p.ptr), &(o->*p.copy));
      return true;
    }
  }
  // The caller decides what to do with an unknown name; nothing has been released at this point.
  return false;
}

}  // namespace

}  // namespace qel

namespace qel {

// ---------------------------------------------------------------------------
// Range checks of option members

bool qel_option_count_valid(int v, const char *name, const char *range, const char *routine, QelErrorRecord *fail) {
  // The unset sentinel always passes; any set count must be at least 0, and that 0 is the bound
  // shown in the report.
  return qel_check<QE_INVALID_INT_RANGE_1>(qel_opt_unset(v) || v >= 0, fail, routine, v, name, range, 0);
}

bool qel_option_positive_valid(double v, const char *name, const char *range, const char *routine,
                               QelErrorRecord *fail) {
  // The bound is strict: 0.0 itself is rejected.
  return qel_check<QE_INVALID_REAL_RANGE_F>(qel_opt_unset(v) || v > 0.0, fail, routine, v, name, range, 0.0);
}

bool qel_option_below_one_valid(double v, double low, const char *name, const char *range, const char *routine,
                                QelErrorRecord *fail) {
  // Set values must lie in [low, 1); for example, with low 0.0 the value 1.0 fails and 0.999
  // passes.
  return qel_check<QE_INVALID_REAL_RANGE_EF>(qel_opt_unset(v) || (v >= low && v < 1.0), fail, routine, v, name, low,
                                             range, 1.0);
}

bool qel_option_fraction_valid(double v, bool closed, const char *name, const char *range, const char *routine,
                               QelErrorRecord *fail) {
  // `closed` selects [0, 1] or [0, 1); in both cases a negative value fails.
  return qel_check<QE_INVALID_REAL_RANGE_FF>(qel_opt_unset(v) || (v >= 0.0 && (closed ? v <= 1.0 : v < 1.0)), fail,
                                             routine, v, name, 0.0, range, 1.0);
}

// ---------------------------------------------------------------------------
// Work-array layout of the SQP solver

bool qel_sqp_workspace_layout(int n, int nclin, int ncnlin, int nctotl, int *liwork, int *lwork,
                              int qp_loc[15], int np_loc[28], const int dims[3]) {
  using I = std::int64_t;
  // The sizes are widened to 64 bits so that sums and products of ints cannot overflow before they
  // are compared with INT_MAX; nc counts the linear and nonlinear constraints together.
  const I nn = n, nc = static_cast<I>(nclin) + ncnlin, r = nctotl, ncn = ncnlin;
  // The two blocks sized from dims are only needed with constraints; without them they take no
  // space.
  const I f = nc > 0 ? static_cast<I>(dims[0]) * dims[1] : 0;
  const I g = nc > 0 ? static_cast<I>(dims[2]) * dims[2] : 0;
  const I t = ncnlin > 0 ? nn * nc : 0;
  struct Entry {
    int *slot;
    I length;
  };
  int iq[15], in[28];
  // Integer arrays are placed in the integer work array and the rest in the real work array, each
  // in the order listed; changing the order moves every later start.
  const Entry ints[] = {{&iq[0], nn}, {&in[0], nn}, {&in[23], ncn}, {&in[1], r}};
  const Entry reals[] = {
      {&in[24], nn}, {&in[25], nn}, {&iq[1], nc},  {&iq[7], nn},  {&iq[8], nn},  {&iq[9], nn},
      {&iq[10], f},  {&iq[11], g},  {&iq[2], nc},  {&iq[3], nn},  {&iq[4], nn},  {&iq[5], nn},
      {&iq[6], nn},  {&iq[12], r},  {&iq[13], r},  {&iq[14], r},  {&in[2], t},   {&in[3], nc},
      {&in[4], r},   {&in[5], r},   {&in[6], nn},  {&in[7], nn},  {&in[9], r},   {&in[10], nn},
      {&in[11], r},  {&in[12], ncn}, {&in[13], ncn}, {&in[14], ncn}, {&in[15], ncn}, {&in[16], ncn},
      {&in[17], ncn}, {&in[18], ncn}, {&in[19], ncn}, {&in[20], ncn}, {&in[21], ncn}, {&in[22], ncn},
      {&in[26], nn * ncn}, {&in[27], nn}};
  // Each slot receives the 1-based start used + 1, and then used grows by the entry's length. For
  // example, with *liwork 0, n 3, ncnlin 2 and nctotl 8, the starts are 1, 4, 7 and 9, and 16
  // integers are used. The placement fails if a start or the final total exceeds INT_MAX.
  auto place = [](const Entry *e, std::size_t count, I *used) {
    for (std::size_t k = 0; k < count; ++k) {
      if (*used + 1 > INT_MAX) return false;
      *e[k].slot = static_cast<int>(*used + 1);
      *used += e[k].length;
    }
    return *used <= INT_MAX;
  };
  // The counts start from the caller's *liwork and *lwork, so the layout follows whatever is
  // already used; on success they are replaced by the new totals.
  I iused = *liwork, rused = *lwork;
  // On failure only the local arrays have been written, so qp_loc, np_loc, *liwork and *lwork keep
  // their entry values.
  if (!place(ints, std::size(ints), &iused) || !place(reals, std::size(reals), &rused)) return false;
  for (int k = 0; k < 15; ++k) qp_loc[k] = iq[k];
  // in[8] is assigned by neither table, so np_loc[8] keeps the caller's value.
  for (int k = 0; k < 28; ++k)
    if (k != 8) np_loc[k] = in[k];
  *liwork = static_cast<int>(iused);
  *lwork = static_cast<int>(rused);
  return true;
}

}  // namespace qel

using namespace qel;

extern "C" QelOptimiserOptions *qel_optimiser_options_init(QelOptimiserOptions *o) {
  // A null record is returned as null without error.
  if (o == nullptr) return nullptr;
  constexpr int U = kOptUnsetInt;
  constexpr double R = kOptUnsetReal;
  o->name = nullptr;
  o->reserved0 = 0;
  o->marker1 = kOptMarker1;
  o->marker2 = kOptMarker2;
  o->reserved1 = Qel_LinFunNotSet;
  o->reserved2 = U;
  // nf and iter are outputs counted by the optimisers, so they start at 0 rather than at an unset
  // value.
  o->nf = 0;
  o->iter = 0;
  o->max_iter = U;
  o->minor_max_iter = U;
  o->reserved4 = 0;
  o->f_est = R;
  o->step_max = R;
  o->step_limit = R;
  o->max_line_step = R;
  o->f_prec = R;
  o->linesearch_tol = R;
  o->optim_tol = R;
  // Each array pointer starts null and equal to its copy; for names, the null copy makes
  // release_names return early.
  o->conf = o->conf_copy = nullptr;
  o->conjac = o->conjac_copy = nullptr;
  o->h = o->h_copy = nullptr;
  o->reserved5 = 0;
  o->reserved6 = U;
  o->s = o->s_copy = nullptr;
  o->v = o->v_copy = nullptr;
  o->reserved7 = U;
  o->delta = o->delta_copy = nullptr;
  o->hesl = o->hesl_copy = nullptr;
  o->hesd = o->hesd_copy = nullptr;
  o->state = o->state_copy = nullptr;
  o->init_state = Qel_InitNotSet;
  // These members take fixed starting values instead of an unset sentinel.
  o->obj_deriv = 1;
  o->con_deriv = 1;
  o->f_diff_int = R;
  o->c_diff_int = R;
  o->obj_check_start = U;
  o->obj_check_stop = U;
  o->con_check_start = U;
  o->con_check_stop = U;
  o->verify_grad = Qel_ChkNotSet;
  o->hessian = 0;
  o->reserved8 = 1;
  o->deriv_check = kOptUnsetDerivCheck;
  o->list = 1;
  o->print_gcheck = 1;
  o->print_deriv = Qel_D_NotSet;
  o->print_level = Qel_PrintNotSet;
  o->minor_print_level = Qel_PrintNotSet;
  o->reserved9 = U;
  // Only the first character is cleared; the rest of outfile keeps its old bytes, which the
  // print-record copy carries along behind the NUL.
  o->outfile[0] = '\0';
  o->print_fun = nullptr;
  o->ax = o->ax_copy = nullptr;
  o->lambda = o->lambda_copy = nullptr;
  o->reserved10 = U;
  o->crash_tol = R;
  o->reserved11 = U;
  o->minor_iter_limit = U;
  o->reserved12 = R;
  o->lin_feas_tol = R;
  o->nonlin_feas_tol = R;
  o->reserved13 = U;
  o->inf_bound = R;
  o->inf_step = R;
  o->reserved14 = U;
  o->reserved15 = Qel_ProbTypeNotSet;
  o->rank_tol = R;
  o->start = Qel_StartNotSet;
  o->debug_iter = U;
  o->minor_debug_iter = U;
  o->debug = 0;
  o->alloc_flag = 0;
  o->reserved18 = 1;
  for (int &v : o->reserved19) v = U;
  for (double &v : o->reserved20) v = R;
  o->reserved21 = Qel_CrashNotSet;
  o->reserved22 = Qel_ScaleNotSet;
  for (auto &text : o->reserved23) text[0] = '\0';
  o->names = o->names_copy = nullptr;
  for (int &v : o->reserved24) v = U;
  for (double &v : o->reserved25) v = R;
  for (int &v : o->reserved26) v = U;
  o->reserved27 = R;
  o->reserved28 = Qel_OutputNotSet;
  o->reserved29 = Qel_DWant_NotSet;
  o->reserved30 = 0;
  o->reserved31 = R;
  o->reserved32 = 1;
  o->reserved33 = 0;
  o->reserved34 = U;
  for (double &v : o->reserved35) v = R;
  for (int &v : o->reserved36) v = U;
  for (double &v : o->reserved37) v = R;
  o->reserved38 = U;
  o->reserved39 = R;
  o->reserved40 = U;
  for (double &v : o->reserved41) v = R;
  o->reserved42 = 1;
  o->reserved43 = Qel_HessianNotSet;
  o->reserved44 = Qel_DirectionNotSet;
  return o;
}

extern "C" void e04xzc(QelOptimiserOptions *options, const char *name, QelErrorRecord *fail) {
  constexpr const char *kNameXzc = "e04xzc";
  // fail is cleared first, so a record rejected below still ends with a cleared record followed by
  // the success report.
  qel_clear_record(fail);
  // Only marker1 is tested here; a record with a wrong marker1, or a null record, is left alone
  // without a report.
  if (options != nullptr && options->marker1 == kOptMarker1) {
    // A null, empty or "all" name releases all twelve arrays in kOrder's order; their return
    // values are ignored because every name in the table is known.
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, "all") == 0) {
      static constexpr const char *kOrder[] = {"s",      "v",    "hesl",   "hesd", "state", "delta",
                                               "ax",     "lambda", "conf", "conjac", "h",    "names"};
      for (const char *n : kOrder) release_named(options, n);
    } else if (!release_named(options, name)) {
      qel_report<QE_STR_UNKNOWN>(fail, kNameXzc, name);
    }
  }
  qel_report_success(kNameXzc, fail);
}
