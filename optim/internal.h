// Internal interface of the optimisers: the option services (validity
// test, output-file test, debug file, work-array layout of the SQP solver),
// the difference intervals and difference estimates of missing
// derivatives, the derivative checks with their report, and the workers of
// the three minimisers.  What other subsystems use is in services.h, which
// this header includes.
#pragma once

#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/qel_foundation.h"
#include "foundation/qel_output.h"
#include "optim/qel_e04.h"
#include "optim/services.h"

namespace qel {

// ---------------------------------------------------------------------------
// Markers and unset values (the markers and unset values of the option
// record and the test for them are in services.h)

// The unset value of the option record's deriv_check member.
inline constexpr int kOptUnsetDerivCheck = -111;

// The iteration after the last of `limit`, where a trace that never starts
// is placed.  No count passes the largest int, so that value stands for it
// when the limit is the largest int itself.
inline int qel_iteration_after(int limit) { return limit == INT_MAX ? INT_MAX : limit + 1; }

// Whether a trace that starts at iteration `first` starts within `limit`
// iterations (the largest int never starts).
inline bool qel_trace_starts_within(int first, int limit) { return first >= 1 && first <= limit && first < INT_MAX; }
// A derivative element the user function left unset (a marker in the
// user's derivative arrays, not an option value).
inline constexpr double kDerivMissing = -11111.0;
// During the interval search: an element found constant, not yet confirmed.
inline constexpr double kDerivConstantCandidate = 11111.0;
// The gradient fill of a level that admits no missing element.
inline constexpr double kDerivNotMissingFill = -22222.0;

// ---------------------------------------------------------------------------
// Option services

// The validity test of an optimiser: true when both markers are right,
// else QE_OPT_NOT_INIT reported under `routine`.
bool qel_optimiser_options_valid(const QelOptimiserOptions *options, const char *routine,
                                 QelErrorRecord *fail);

// Prepares the chapter "E04" print record `rec` for the output named by the
// record's outfile member ("stdout" when empty), read within its 512
// characters: a name that fills the member without a NUL is refused with
// QE_NOT_APPEND_FILE (the name cut in the message) and false is returned.
bool qel_optimiser_print_record(const QelOptimiserOptions *options, const char *routine,
                                QelErrorRecord *fail, QelPrintRecord *rec);

// Reports a failure of the record's output under `routine`: the file that
// did not open for appending (QE_NOT_APPEND_FILE), did not close
// (QE_NOT_CLOSE_FILE) or took no write (QE_WRITE_ERROR); nothing while the
// record has no error.
void qel_optimiser_print_error(const QelPrintRecord &rec, const char *routine, QelErrorRecord *fail);

// The output-file test on the caller's record, for a non-empty outfile: a
// name too long for the print record, "stdin", or a file that cannot be
// opened for appending gives QE_NOT_APPEND_FILE, a failed close
// QE_NOT_CLOSE_FILE; the file is created when absent.  True when the name
// passes (or is empty).
bool qel_optimiser_outfile_check(const QelOptimiserOptions *options, const char *routine,
                                 QelErrorRecord *fail);

// Appends `text` to the file "QelDebug_file" of the current directory
// (opened per text, never through a symbolic link, created owner-only).
// Returns the result of the close (0 or EOF); 0 with nothing written when
// the file cannot be opened.
int qel_optimiser_debug_write(const char *text);
// The same for a formatted text of at most 511 characters.
int qel_optimiser_debug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Range checks of option members shared by the optimisers.  An unset
// member passes and a NaN fails; a failure is reported under `routine` with
// the member's name (name, "options.max_iter") and the range text of its
// message (range, "max_iter >= "), and false is returned.
// v >= 0 (QE_INVALID_INT_RANGE_1).
bool qel_option_count_valid(int v, const char *name, const char *range, const char *routine, QelErrorRecord *fail);
// v > 0 (QE_INVALID_REAL_RANGE_F).
bool qel_option_positive_valid(double v, const char *name, const char *range, const char *routine,
                               QelErrorRecord *fail);
// low <= v < 1 (QE_INVALID_REAL_RANGE_EF).
bool qel_option_below_one_valid(double v, double low, const char *name, const char *range, const char *routine,
                                QelErrorRecord *fail);
// 0 <= v < 1, or 0 <= v <= 1 with closed (QE_INVALID_REAL_RANGE_FF).
bool qel_option_fraction_valid(double v, bool closed, const char *name, const char *range, const char *routine,
                               QelErrorRecord *fail);

// Layout of the two work arrays of the SQP solver: on entry *liwork and
// *lwork count the integers and doubles already placed; the 1-based start
// of each following sub-array goes to qp_loc and np_loc (np_loc[8] is not
// set) and the lengths are added to *liwork and *lwork.  dims holds d0, d1,
// d2.  Every size is formed in 64 bits: false (nothing stored) when a
// position or a total would exceed INT_MAX, which the caller reports as an
// allocation failure.
bool qel_sqp_workspace_layout(int n, int nclin, int ncnlin, int nctotl, int *liwork, int *lwork,
                              int qp_loc[15], int np_loc[28], const int dims[3]);

// One of the arrays an optimiser returns in the option record: the
// caller's when given (library-owned only when it equals its saved copy),
// else a new one of `count` elements placed as pointer and copy in both
// records (the caller's only when given).  The size in bytes is formed in
// 64 bits and refused beyond what the allocator takes.  False when a new
// array cannot be had.
template <class T>
bool qel_take_option_array(T *QelOptimiserOptions::*ptr, T *QelOptimiserOptions::*copy, std::int64_t count,
                           QelOptimiserOptions *caller, QelOptimiserOptions *local) {
  if (caller != nullptr && caller->*ptr != nullptr) {
    local->*ptr = caller->*ptr;
    local->*copy = caller->*ptr == caller->*copy ? caller->*ptr : nullptr;
    return true;
  }
  T *a = nullptr;
  if (count < 1) count = 1;
  const std::int64_t bytes = count * static_cast<std::int64_t>(sizeof(T));
  if (count <= INT32_MAX / static_cast<std::int64_t>(sizeof(T))) a = static_cast<T *>(x04bbc(static_cast<int>(bytes)));
  local->*ptr = local->*copy = a;
  if (caller != nullptr && a != nullptr) caller->*ptr = caller->*copy = a;
  return a != nullptr;
}

// The local option record of one optimiser call, initialised.  Without a
// caller's record (`owns_arrays`) the arrays the call allocates into it are
// the call's own and are released on every way out; with one, they went to
// the caller's record as well and stay there.
class QelLocalOptions {
 public:
  explicit QelLocalOptions(bool owns_arrays) : owns_arrays_(owns_arrays) { qel_optimiser_options_init(&record_); }
  ~QelLocalOptions() {
    if (!owns_arrays_) return;
    QelErrorRecord ignore{};
    e04xzc(&record_, "", &ignore);
  }
  QelLocalOptions(const QelLocalOptions &) = delete;
  QelLocalOptions &operator=(const QelLocalOptions &) = delete;

  QelOptimiserOptions *get() { return &record_; }

 private:
  QelOptimiserOptions record_;
  bool owns_arrays_;
};

// The start of an optimiser's run: the call context at its first call
// (first 1, flag 0, no evaluation counted, no report under way in it_prt and
// sol_prt) and the counts of the local record at 0.  Each optimiser clears
// the other report flags it uses itself.
inline void qel_optimiser_run_start(QelCallContext *comm, QelOptimiserOptions *local) {
  comm->first = 1;
  comm->flag = 0;
  comm->nf = 0;
  comm->it_prt = 0;
  comm->sol_prt = 0;
  local->nf = 0;
  local->iter = 0;
}

// ---------------------------------------------------------------------------
// Difference intervals and missing derivatives

// How missing derivatives are estimated.
struct QelDiffControl {
  int mode;        // 0: intervals found by qel_fd_intervals; 1: the caller's f_diff_int, c_diff_int
  int missing_j;   // Jacobian elements still missing
  int missing_g;   // gradient elements still missing
  int diff_level;  // 0: all supplied; 1: forward; 2: central differences
};

// State of the interval estimate of one element between calls of e04xaz.
struct QelFdState {
  double saved_cdest;
  double saved_fdest;
  double saved_h;
  double previous_h;
  double factor;
  double saved_sdest;
  double ce1big;  // 1.0: forward-difference cancellation error too big
  double ce2big;  // 1.0: central-difference cancellation error too big
  double te2big;  // 1.0: truncation error too big
};

// The verdict of the interval estimate on one derivative element, each
// with the number that stands for it in the inform of e04xaz and its
// trace.
enum class QelFdVerdict {
  kGood = 0,
  kConstant = 1,
  kLinearOrOdd = 2,
  kTooNonlinear = 3,
  kSmallDerivative = 4,
};
inline int qel_fd_inform(QelFdVerdict verdict) { return static_cast<int>(verdict); }

// One step of the interval estimate of one derivative element from fx,
// f1 = f(x + h e_j) and f2 = f(x + 2h e_j).  The caller starts with
// *first = 1, *done = 0, *iter = 0 and *hopt its first estimate, and calls
// again with the values at the new *h until *done, when *verdict is set.
// With `trace` the steps are written to the debug file.
void qel_fd_interval_step(int trace, int *done, int *first, double epsa, double f_prec, double fx,
                          QelFdVerdict *verdict, int *iter, int it_limit, double *cdest, double *fdest, double *sdest,
                          double *errbnd, double f1, double f2, double *h, double *hopt, double *h_used,
                          QelFdState *st);

// The same with the verdict's number in *inform: 0 good interval, 1
// constant, 2 linear or odd, 3 too nonlinear, 4 small derivative.
void e04xaz(int trace, int *done, int *first, double epsa, double f_prec, double fx, int *inform, int *iter,
            int it_limit, double *cdest, double *fdest, double *sdest, double *errbnd, double f1, double f2,
            double *h, double *hopt, double *h_used, QelFdState *st);

// The comment of a verdict ("" for a good interval, "Constant?", ...).
const char *qel_fd_verdict_comment(QelFdVerdict verdict);

// The functions, sizes and bounds that the difference routines and the
// derivative checks share.  Jacobians are row-major: the working one with
// row stride ldcj, the user one with ldcju.
struct QelDiffProblem {
  int n;
  int ncnlin;
  int ldcj;
  int ldcju;
  QelConstraintFunction confun;  // may be null when ncnlin is 0
  QelObjectiveFunction objfun;
  int *needc;                    // ncnlin flags
  double bigbnd;                 // bounds at or beyond this magnitude are infinite
  double f_prec;                 // relative precision of the functions
  const double *bl;
  const double *bu;
  QelCallContext *comm;
};

// The arrays of a difference estimate: values at x, work vectors, the
// working and the user derivative arrays and the relative intervals.
struct QelDiffArrays {
  double objf;      // objective value at x
  const double *c;  // constraint values at x
  double *c1;       // ncnlin work doubles
  double *c2;       // ncnlin work doubles
  double *cjac;     // working Jacobian (estimates)
  double *cjacu;    // user Jacobian (markers)
  double *grad;     // working gradient (estimates)
  double *gradu;    // user gradient (markers)
  double *fwd_int;  // n relative forward intervals
  double *cen_int;  // n relative central intervals
};

// The trace switch of the interval search and the element checks.
inline int qel_fd_trace(const int digits[6]) { return digits != nullptr && digits[5] != 0 && digits[4] > 0; }

// The interval search before the first iteration (control->mode 0 and a
// level with missing elements): forward and central intervals for every
// variable with missing elements, the missing elements estimated on the
// way, constant elements confirmed at a second point; w holds n doubles.
// A user stop (negative comm->flag) returns at once with x restored.
void qel_fd_intervals(Qel_DerivLevel *level, const QelDiffProblem &p, double *max_interval,
                      const QelDiffArrays &a, double *x, double *w, QelDiffControl *control,
                      const int digits[6], QelDerivInfo *info);

// The missing elements at x by forward or central differences with known
// intervals (mode 1: the caller's relative intervals f_diff_int and
// c_diff_int).  A user stop returns at once with x restored.
void qel_fd_missing_derivs(bool central, const QelDiffProblem &p, double c_diff_int, double f_diff_int,
                           double *max_interval, const QelDiffArrays &a, double *x, int mode, int missing_j);

// ---------------------------------------------------------------------------
// Derivative checks

// The check to make and its ranges (1-based variables).
struct QelDerivCheckRanges {
  Qel_GradientCheck verify_grad;
  int obj_check_start;
  int obj_check_stop;
  int con_check_start;
  int con_check_stop;
};

// Sets up the record for n variables and ncnlin constraints; 0 at the
// first failed allocation (what was obtained stays for the release).
int qel_deriv_info_init(int n, int ncnlin, QelDerivInfo *info);
void qel_deriv_info_free(QelDerivInfo *info);

// The check driver: evaluates the functions at x (conf and the user arrays
// g, cjac with their working copies gsave, cjacsave), counts missing
// elements, runs the checks that ranges.verify_grad asks for and has the
// missing elements estimated.  *nfun and *ngrad grow by one.  *result 289
// when a check found large errors, else 0.  work holds 2n doubles; a.objf
// and a.c are set here.  f_diff_int and c_diff_int are the caller's
// relative intervals for control->mode 1.  A user stop returns at
// once with x restored.
void qel_deriv_check(Qel_DerivLevel *level, int *nfun, int *ngrad, const QelDiffProblem &p, double xnorm,
                     double *x, double *objf, QelDiffArrays a, double *conf, double f_diff_int, double c_diff_int,
                     double *max_interval, double *work,
                     QelDiffControl *control, const int digits[6], const QelDerivCheckRanges &ranges, int *result,
                     QelDerivInfo *info);

// The checks of the objective gradient and of the constraint Jacobian at
// x: h the step of the simple check, work 2n doubles, c the constraint
// values at x, c1 and c2 ncnlin work doubles.  The user's values are read
// from gsave (cjacsave, row stride p.ldcj); g (cjac, stride p.ldcju) is
// overwritten by the evaluations and restored from them at the end.
void qel_obj_grad_check(const QelDiffProblem &p, const int digits[6], const QelDerivCheckRanges &ranges, double h,
                        double objf, double *x, double *g, const double *gsave, double *work, int *result,
                        QelDerivInfo *info);
void qel_con_jac_check(Qel_DerivLevel level, const QelDiffProblem &p, const int digits[6],
                       const QelDerivCheckRanges &ranges, double h, const double *c, double *c1, double *c2, double *x,
                       double *cjac, const double *cjacsave, double *work, int *result, QelDerivInfo *info);

// The report of the checks through the print record.
void qel_deriv_check_print(const QelDerivCheckRanges &ranges, int n, const double *x, const double *g, int ncnlin,
                           const double *cjac, int ldcj, const QelDerivInfo *info, QelPrintRecord *rec);
// "Derivative level changed to ..." for Qel_AllG_SomeJ, Qel_SomeG_AllJ and
// Qel_AllG_AllJ; nothing for other values.
void qel_deriv_level_print(QelPrintRecord *rec, Qel_DerivLevel level);

// ---------------------------------------------------------------------------
// Printed reports

// Clears the record handed to a print function: every member zero or null,
// the end state and the reserved state at their NotSet values.
inline void qel_iteration_status_clear(QelIterationStatus *st) {
  *st = QelIterationStatus{};
  st->end_state = Qel_EndStateNotSet;
  st->reserved_ns_state = Qel_NS_NotSet;
}

// A template of the optimisers' own that stands in for a message of the
// chapter table (a variant with a column added or its end left off), given
// as a literal: "<name>:<separator><text>", as the table writes them.
template <std::size_t N>
struct E04OwnText {
  char text[N];
  Conversions conversions;
  constexpr E04OwnText(const char (&t)[N]) : conversions(parse_conversions(t)) {  // NOLINT: a literal converts
    for (std::size_t i = 0; i < N; ++i) text[i] = t[i];
  }
};

// The own template `Text` as the formatter reads it ("%ld" takes 64 bits).
template <E04OwnText Text>
inline constexpr auto kE04OwnFormatOf = detail::widened<detail::widen_template(Text.text, nullptr)>(Text.text);

// Prints the own template `Text` under the number of message `Entry`,
// filled with the arguments, whose kinds and count are checked against
// the template at compile time as qel_print checks a table message.
template <PrintE04 Entry, E04OwnText Text, class... A>
  requires(Text.conversions.valid && detail::all_fit<A...>(Text.conversions))
void qel_e04_print_own(QelPrintRecord *rec, const A &...args) {
  constexpr int number = static_cast<int>(Entry);
  if constexpr (sizeof...(A) == 0) {
    qel_print_message(rec, Text.text, number, nullptr);
  } else {
    char text[kPrintMessageSize];
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      constexpr Conversions c = Text.conversions;
      detail::format_filled(text, sizeof text, kE04OwnFormatOf<Text>.text, detail::pass<c.kind[I]>(args)...);
    }(std::index_sequence_for<A...>{});
    qel_print_message(rec, text, number, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Conjugate-gradient minimiser

// The merged settings of one run of the conjugate-gradient iteration.
struct QelCgSettings {
  int max_iter;
  double max_line_step;
  double optim_tol;
  double f_prec;
  double linesearch_tol;  // eta of the line search
  double f_est;           // unset: -11111.0
  Qel_PrintLevel print_level;
  int debug;
  int debug_iter;
};

// The thirteen vectors of n doubles of the iteration, in the order of its
// work array.
struct QelCgVectors {
  double *y, *d, *sr, *yr, *gold, *u, *v, *p, *t, *s, *g, *gtrial, *dcopy;
};

// How a run of the conjugate-gradient minimiser ends (the derivative check
// before the iteration, then the iteration).  kConverged also while
// nothing has ended it; a print error and a user stop are reported from
// their own records.
enum class QelCgEnd {
  kConverged,
  kIterationLimit,
  kStepBoundTooSmall,
  kNoImprovement,     // no sufficient decrease
  kDerivativeErrors,  // the check found large errors, or a search direction was not downhill
  kGradientTooSmall,  // at the start
  kPrintError,
  kUserStop,
};

// The iteration: on return *end says how it ended (a user stop leaves it
// alone); the final x, *objf, the gradient in gout (which holds the start
// of each line search meanwhile) and ||x|| in *xnorm; the counts in
// local->iter and local->nf.
void e04dgz(int n, QelObjectiveFunction objfun, double *x, double *xnorm, double *objf, double *gout,
            const QelCgSettings &set, const QelCgVectors &w, QelCgEnd *end, QelOptimiserOptions *local,
            QelPrintRecord *rec, QelCallContext *comm);

// out := scale q + m pvec + l r, l = -scale c / a, m = c (scale bq / a + 1) / a - scale d / a: the
// BFGS update of the inverse-Hessian approximation by a pair (s, y) applied to a vector.
void e04dgx(int n, double scale, const double *pvec, const double *q, const double *r, double a, double bq,
            double c, double d, double *out, bool debug);

// The diagonal preconditioner d updated from dold by the step alpha p, the
// gradient change y and the gradient gold at the start of the step; its
// condition number is kept at most 0.01 / (sqrt(n) eps).
void e04dgy(int n, double *d, const double *dold, double alpha, const double *p, const double *y,
            const double *gold, bool debug);

// The convergence test after a line search.
bool qel_cg_converged(double f, double fold, double alpha, double pnorm, double rtol, double ctol, double tol,
                      double xnorm, double gnorm, double epsaf);

// The first trial step of a line search, at most cap.
double qel_cg_initial_step(double f, double f_est, double gtp, double cap);

// State of one line search between calls of qel_cg_linesearch_step; steps
// are held relative to the best step.
struct QelCgLinesearchState {
  int braktd, crampd, extrap, moved, wset;
  int numf, nsamea, nsameb;
  double a, b, alfuzz, factor, xw, fw, gw, tolmax, rtmin, tol;
};

// How a line search of the conjugate-gradient minimiser ends.
enum class QelCgSearchEnd {
  kConditionsMet,
  kConditionsMetAtMax,  // at alfmax
  kEvaluationLimit,     // after a move to a better point
  kStepBoundTooSmall,   // alfmax not above tolabs
  kNoDecrease,          // no sufficient decrease
  kNotDownhill,         // no descent along the direction, or alfmax below toltny
};

// One reverse-communication step of the line search: each call either asks
// for the function value ftry and the directional derivative gtry at the
// step *alfa, or sets *done, and then *end.  *imprvd: the point evaluated
// last is the best so far.
void qel_cg_linesearch_step(bool debug, int *done, int *first, int *imprvd, QelCgSearchEnd *end, double alfmax,
                            double epsaf, double eta, double *xtry, double ftry, double gtry, double oldf,
                            double oldg, double *tolabs, double tolrel, double toltny, double *alfa, double *albst,
                            double *fbest, double *gbest, QelCgLinesearchState *st);

// The line search along p from xold, starting at the step *alpha: returns
// the step taken, the value, the directional derivative and the gradient
// g at the new x; *end gets the search's end.  Each evaluation is counted
// in comm->nf and *nf.  A user stop returns at once.
void qel_linesearch_driver(bool debug, int n, QelObjectiveFunction objfun, double alfmax, double f_prec, double eta,
                           double pnorm, double xnorm, const double *p, double *alpha, double *objf, double *gtp,
                           double *g, double *x, QelCgSearchEnd *end, int *nf, double *gtrial, const double *xold,
                           QelCallContext *comm);
// Bound-constrained modified-Newton minimiser
//
// Packed storage: a symmetric matrix of m rows is held as its diagonal and
// its strictly lower triangle packed by rows, element (i, j), i > j,
// 0-based at i(i-1)/2 + j; offsets are formed in 64 bits.  Variable states:
// k >= 1 the k-th free variable, -1 at the upper bound, -2 at the lower
// bound, -3 constant; -4 and -5 mark release candidates for a while.

inline std::int64_t qel_packed_offset(std::int64_t i, std::int64_t j) { return i * (i - 1) / 2 + j; }

// x . y over n elements (0 for n < 1).
double qel_vec_dot(int n, const double *x, const double *y);

// The rows and columns of the free variables of the full Hessian (hdiag,
// hlow) and their gradient, in free order, into hesd, hesl and gF.
void qel_project_hessian(int n, const int *state, const double *g, const double *hdiag, const double *hlow,
                         double *gF, double *hesd, double *hesl);

// Modified L*D*L^T factorisation in place of the m-row matrix (hesl, hesd):
// on return hesl holds the unit lower factor and hesd the diagonal of
// L*D*L^T = H + E, E diagonal and non-negative.  *threshold is eps on
// entry and the pivot threshold delta on return; *k is the 1-based pivot
// modified the most, 0 when none fell below delta.
void qel_modchol_factor(int m, double *threshold, double *hesl, double *hesd, int *k);

// Appends free variable r (0-based; state[r] == m) as the m-th row of the
// factorisation of the first m - 1 free variables; work holds 2n doubles.
void qel_modchol_append(int n, int m, int r, const int *state, const double *g, const double *hdiag,
                        const double *hlow, double *gF, double *hesd, double *hesl, double *delta, int *k,
                        double *work);

// p := (L*D*L^T)^-1 gF.
void qel_newton_direction(int m, const double *hesl, const double *hesd, const double *gF, double *p);
// v := L^-T e_k (k 1-based), zero beyond k.
void qel_negcurv_direction(int m, int k, const double *hesl, double *v);
// full[j] := scale * free[state[j] - 1] for free j, else 0.
void qel_free_scatter(int n, const int *state, const double *free_vec, double scale, double *full);
// max(D)/min(D) for m > 1, 1 for m = 1; *overflow set (and 0 returned)
// when the quotient would exceed big.
double qel_hessian_condition(const double *hesd, int m, double big, int *overflow);

// The two fixed test directions of the derivative checks (p1 orthogonal
// to p2).
void qel_check_directions(int n, double *p1, double *p2);
// hp := H p (H from its packed lower triangle and diagonal), *php := p'Hp.
void qel_packed_quadratic_form(int n, const double *hesl, const double *hesd, const double *p, double *hp,
                               double *php);

// State of the Newton line-search step generator between its calls.
struct QelNewtonLsState {
  int state;  // 1 first call, 2 main search, 3 re-evaluation, 4 after a reduction
  double xmin, fmin, gmin;
  double xw, fw, gw;
  double a, b;
  double oldf;
  double e, b1, step;
  double scxbnd;
  double factor;
  double rr;
  double gtest1, gtest2;
  double tol;
  double u;      // out: trial offset from xmin
  double fu, gu;  // in: F and directional derivative at xmin + u
};

// What one call of the step generator asks for or ends with.
enum class QelNewtonStep {
  kSuccess,           // the search ends at xmin
  kEvaluate,          // evaluate F and its slope at xmin + u
  kRefused,           // the search cannot start
  kNoAcceptableStep,  // no step lowers F sufficiently
};

// One call of the step generator.  alpha is the first trial step (read on
// the first call only).
QelNewtonStep qel_newton_linesearch_step(double tolrel, double tolabs, double eta, double alpha_max, double alpha,
                                         double g0, QelNewtonLsState *s);

// The line search along d from x; trial points and gradients go into the
// workspace at comm->opt_work (3n doubles).  On success x, f, g and alpha
// are updated and *failure is 0; otherwise they are left alone.
void qel_newton_linesearch(int n, QelObjectiveFunction objfun, double tolrel, double tolabs, double eta,
                           double alpha_max, const double *d, double g0, double *x, double *f, double *alpha,
                           double *g, int *count, int *failure, QelCallContext *comm);

// How the iteration behind e04lbc ends.
enum class QelBoundNewtonEnd {
  kConverged,
  kArgumentsRefused,  // an argument the caller should have checked
  kIterationLimit,
  kNoLowerPoint,  // the line search found no lower point
  kNoWorkspace,
  kSaddlePoint,  // no escape from a possible saddle point
  kUserStop,     // a user function set a negative flag
};

// The end of the iteration, with the flag of a user stop.
struct QelBoundNewtonOutcome {
  QelBoundNewtonEnd end;
  int user_flag;  // the negative flag for kUserStop, else 0
};

// The iteration behind e04lbc.  bound: 0 given, 1 none, 2 non-negative,
// 3 all as the first.
QelBoundNewtonOutcome qel_bound_newton_iterate(int n, QelObjectiveFunction objfun, QelHessianFunction hessfun,
                                               Qel_PrintLevel print_level, int max_iter, double eta, double xtol,
                                               double step_max, int bound, double *bl, double *bu, double *x,
                                               double *hesl, double *hesd, int *state, double *objf, double *g,
                                               QelOptimiserOptions *options, QelPrintRecord *prec,
                                               QelCallContext *comm);

// One iteration line (comm->sol_prt 0) or the final result (1).
void qel_bound_newton_print(int n, const double *x, double f, const double *g, double gnorm, double cond,
                            int posdef, double step, double xk_norm, const QelOptimiserOptions *options,
                            QelPrintRecord *prec, QelCallContext *comm);

}  // namespace qel
