// The bound-constrained modified-Newton minimiser e04lbc: its checks, the
// merge of the caller's options, the option list, the arrays it returns,
// the optional derivative checks, and the report of the iteration's end;
// with the printed iteration lines and final result of the iteration.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "optim/internal.h"

namespace qel {

namespace {

// The variable table of the final result carries a status column: the
// heading and value lines of the plain table with it added (the status
// ends the line).
constexpr E04OwnText kSolnHeadingsStatus = "QM_SOLN_HEADINGS: \n Variable         x                g          Status\n";
constexpr E04OwnText kSolnValsNoEnd = "QM_SOLN_VALS: %5ld       %12.4e     %12.4e";

// The status of a variable at the end of its line.
void print_state(QelPrintRecord *prec, int s) {
  // Positive states are free variables numbered among the free ones. -1 and -2 are at the upper
  // and lower bound. Zero and any other value print as constant.
  if (s >= 1)
    qel_print<PrintE04::QM_FREE>(prec);
  else if (s == -1)
    qel_print<PrintE04::QM_UPPER>(prec);
  else if (s == -2)
    qel_print<PrintE04::QM_LOWER>(prec);
  else
    qel_print<PrintE04::QM_CONST>(prec);
}

const char *yes_no(int posdef) { return posdef ? "Yes" : "No"; }

}  // namespace

// Two paths: when a print_fun is set, the iteration data goes to it and nothing is printed here.
// Otherwise output follows print_level, and comm->sol_prt == 1 marks the call for the final
// result.
void qel_bound_newton_print(int n, const double *x, double f, const double *g, double gnorm, double cond,
                            int posdef, double step, double xk_norm, const QelOptimiserOptions *options,
                            QelPrintRecord *prec, QelCallContext *comm) {
  if (options->print_fun != nullptr) {
    QelIterationStatus st;
    qel_iteration_status_clear(&st);
    st.n = n;
    // The status points at the caller's x and g arrays, not at copies; the const_cast only matches
    // the pointer type of the status fields.
    st.x = const_cast<double *>(x);
    st.f = f;
    st.g = const_cast<double *>(g);
    st.step = step;
    st.xk_norm = xk_norm;
    st.gnorm = gnorm;
    st.cond = cond;
    st.posdef = posdef;
    st.state = options->state;
    st.iter = options->iter;
    st.nf = options->nf;
    options->print_fun(&st, comm);
    return;
  }
  const Qel_PrintLevel level = options->print_level;
  const bool final = comm->sol_prt == 1;
  // At Qel_Soln only the final call prints anything. Every other level also prints the
  // per-iteration lines.
  if (level == Qel_Soln && !final) return;
  if (final) qel_print<PrintE04::QM_SOLN_RES>(prec);
  // Euclidean norm of x, printed in the iteration line next to f and the gradient norm.
  double xnorm = 0.0;
  for (int j = 0; j < n; ++j) xnorm += x[j] * x[j];
  xnorm = std::sqrt(xnorm);
  if (options->iter == 0) {
    // The title, the headings and the line for iteration 0 are printed only when iter is 0. A null
    // name prints as an empty string.
    qel_print<PrintE04::QM_OPT_RES>(prec, options->name != nullptr ? options->name : "");
    qel_print<PrintE04::QM_ITER_RES>(prec);
    qel_print<PrintE04::QM_ITER_HEADINGS_MODN_1>(prec);
    qel_print<PrintE04::QM_INIT_ITER_VALS_MODN_1>(prec, 0L, options->nf, f, gnorm, xnorm, cond, yes_no(posdef));
  } else {
    // The headings are repeated before each later line at the full level. At Qel_Soln they appear
    // once, because that level gets here only on the final call.
    if (level == Qel_Soln_Iter_Full || level == Qel_Soln) qel_print<PrintE04::QM_ITER_HEADINGS_MODN_1>(prec);
    qel_print<PrintE04::QM_ITER_VALS_MODN_1>(prec, options->iter, options->nf, f, gnorm, xnorm, xk_norm, step, cond,
                                             yes_no(posdef));
  }
  // The variable table is printed after every iteration at Qel_Soln_Iter_Full, otherwise only in
  // the final result.
  if (level == Qel_Soln_Iter_Full || final) {
    qel_e04_print_own<PrintE04::QM_SOLN_HEADINGS, kSolnHeadingsStatus>(prec);
    for (int j = 0; j < n; ++j) {
      qel_e04_print_own<PrintE04::QM_SOLN_VALS, kSolnValsNoEnd>(prec, j + 1, x[j], g[j]);
      // With no state array each variable is listed as free, since 1 takes the s >= 1 branch of
      // print_state.
      print_state(prec, options->state != nullptr ? options->state[j] : 1);
    }
  }
}

namespace {

constexpr const char *kName = "e04lbc";

// Qel_PrintNotSet passes validation, but the merge in e04lbc skips it, so an unset level keeps the
// default Qel_Soln_Iter.
bool is_print_level(int v) {
  return v == Qel_PrintNotSet || v == Qel_NoPrint || v == Qel_Soln || v == Qel_Iter || v == Qel_Soln_Iter ||
         v == Qel_Soln_Iter_Full;
}

}  // namespace

bool qel_bound_newton_options_valid(const QelOptimiserOptions *o, QelErrorRecord *fail) {
  const double eps = x02ajc();
  // The checks run in order and stop at the first failure, so fail holds only that first error.
  if (!qel_optimiser_options_valid(o, kName, fail) ||
      !qel_check<QE_BAD_PARAM>(is_print_level(o->print_level), fail, kName, "options.print_level") ||
      !qel_option_count_valid(o->max_iter, "options.max_iter", "max_iter >= ", kName, fail) ||
      !qel_option_below_one_valid(o->optim_tol, eps, "options.optim_tol", "<= optim_tol <", kName, fail) ||
      !qel_option_fraction_valid(o->linesearch_tol, false, "options.linesearch_tol", "<= linesearch_tol <", kName,
                                 fail))
    return false;
  // step_max against the tolerance in force; a NaN step_max fails as a
  // value below it does.
  const double tol = qel_opt_unset(o->optim_tol) ? 10.0 * std::sqrt(eps) : o->optim_tol;
  // An unset step_max always passes this check. A set one must be at least the tolerance in force,
  // for example 1e-7 when optim_tol is unset and eps is 1e-16.
  return qel_check<QE_2_REAL_ARG_LT>(qel_opt_unset(o->step_max) || o->step_max >= tol, fail, kName,
                                     "options.step_max", o->step_max, "options.optim_tol", tol, "step_max",
                                     "optim_tol") &&
         qel_optimiser_outfile_check(o, kName, fail);
}

namespace {

// The checks of the arguments and of the caller's record, in order.
bool arguments_valid(int n, Qel_BoundKind bound, const double *bl, const double *bu, const double *x,
                     const double *objf, const double *g, const QelOptimiserOptions *o, QelErrorRecord *fail) {
  // n must be at least 1, every array pointer must be given and bound must be one of the four
  // kinds. Only then are the bound values read.
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !qel_arrays_given(fail, kName, {{bl, "bl"}, {bu, "bu"}, {x, "x"}, {g, "g"}, {objf, "objf"}}) ||
      !qel_enum_in(fail, kName, "bound", bound, {Qel_Bounds, Qel_BoundsZero, Qel_BoundsEqual, Qel_NoBounds}))
    return false;
  if (bound == Qel_Bounds || bound == Qel_BoundsEqual) {
    // With Qel_BoundsEqual only the first pair, bl[0] and bu[0], is checked. Qel_BoundsZero and
    // Qel_NoBounds read no bound values here.
    const int last = bound == Qel_Bounds ? n : 1;
    for (int j = 0; j < last; ++j) {
      // A NaN bound fails the check.
      if (!(bl[j] <= bu[j])) {
        qel_report<QE_BOUND>(fail, kName, j + 1, j);
        return false;
      }
    }
  }
  // A null options pointer skips the option checks entirely, and the defaults are used.
  return o == nullptr || qel_bound_newton_options_valid(o, fail);
}

// The texts are padded with dots to one width. Qel_Soln_Iter and any unlisted value fall to the
// default text.
const char *print_level_text(int level) {
  switch (level) {
    case Qel_NoPrint: return "......   Qel_NoPrint";
    case Qel_Soln: return "......      Qel_Soln";
    case Qel_Iter: return "......      Qel_Iter";
    case Qel_Soln_Iter_Full: return ". Qel_Soln_Iter_Full";
    default: return "...... Qel_Soln_Iter";
  }
}

// " Qel" when the array in the record is the copy made for this call, "User" when the caller
// supplied it.
const char *owner(const void *ptr, const void *copy) { return ptr == copy ? " Qel" : "User"; }

void print_options(int n, const QelOptimiserOptions &o, QelPrintRecord *rec) {
  qel_print<PrintE04::QM_PARAM_TITLE>(rec, o.name);
  qel_print<PrintE04::QM_NUM_VAR>(rec, n);
  qel_print<PrintE04::QM_OPTIM_TOL>(rec, o.optim_tol);
  qel_print<PrintE04::QM_LINESEARCH_TOL>(rec, o.linesearch_tol);
  qel_print<PrintE04::QM_STEP_MAX>(rec, o.step_max);
  qel_print<PrintE04::QM_MAX_ITER>(rec, o.max_iter);
  qel_print<PrintE04::QM_PRINT_LEVEL>(rec, print_level_text(o.print_level));
  qel_print<PrintE04::QM_MACH_PREC>(rec, x02ajc());
  qel_print<PrintE04::QM_DERIV_CHECK>(rec, o.deriv_check ? " TRUE" : "FALSE");
  // The output file is listed only when printing is on.
  if (o.print_level != Qel_NoPrint) qel_print<PrintE04::QM_OUTFILE>(rec, rec->outfile);
  qel_print<PrintE04::QM_MEM_ALLOC>(rec);
  qel_print<PrintE04::QM_STATE>(rec, owner(o.state, o.state_copy));
  qel_print<PrintE04::QM_HESL>(rec, owner(o.hesl, o.hesl_copy));
  qel_print<PrintE04::QM_HESD>(rec, owner(o.hesd, o.hesd_copy));
}

// The report of how the iteration ended (nothing when it converged).
void report_end(const QelBoundNewtonOutcome &outcome, int iter, QelErrorRecord *fail) {
  switch (outcome.end) {
    case QelBoundNewtonEnd::kUserStop:
      qel_report<QE_USER_STOP>(fail, kName, outcome.user_flag);
      // For a user stop the flag set by the callback also becomes fail->errnum, when a fail record
      // exists.
      if (fail != nullptr) fail->errnum = outcome.user_flag;
      break;
    case QelBoundNewtonEnd::kArgumentsRefused: qel_report<QE_INTERNAL_ERROR>(fail, kName); break;
    case QelBoundNewtonEnd::kIterationLimit: qel_report<QW_TOO_MANY_ITER>(fail, kName, iter); break;
    case QelBoundNewtonEnd::kNoLowerPoint: qel_report<QW_COND_MIN>(fail, kName); break;
    case QelBoundNewtonEnd::kNoWorkspace: qel_report<QE_ALLOC_FAIL>(fail, kName); break;
    case QelBoundNewtonEnd::kSaddlePoint: qel_report<QW_LAGRANGE_MULT_ZERO>(fail, kName); break;
    case QelBoundNewtonEnd::kConverged: break;
  }
}

}  // namespace

}  // namespace qel

using namespace qel;

// The call runs in this order: validation, local option record and work arrays, defaults merged
// with the caller's options, option list, optional derivative checks, the iteration, its end
// report, and finally the counts copied back.
extern "C" void e04lbc(int n, QelObjectiveFunction objfun, QelHessianFunction hessfun, Qel_BoundKind bound,
                       double bl[], double bu[], double x[], double *objf, double g[],
                       QelOptimiserOptions *options, QelCallContext *comm, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!arguments_valid(n, bound, bl, bu, x, objf, g, options, fail)) return;

  // The argument tells the local record whether the caller passed no options.
  QelLocalOptions local_record(options == nullptr);
  QelOptimiserOptions &local = *local_record.get();
  const std::int64_t nn = n;
  // 64-bit arithmetic keeps n*(n-1)/2 from overflowing int, and the floor of 1 gives n = 1 a
  // one-element hesl. For example, n = 4 gives 6.
  const std::int64_t nlow = std::max<std::int64_t>(1, nn * (nn - 1) / 2);
  // A bitwise & rather than && makes all three arrays be taken even when an earlier one fails.
  const bool have = qel_take_option_array(&QelOptimiserOptions::hesd, &QelOptimiserOptions::hesd_copy, nn, options, &local) &
                    qel_take_option_array(&QelOptimiserOptions::hesl, &QelOptimiserOptions::hesl_copy, nlow, options, &local) &
                    qel_take_option_array(&QelOptimiserOptions::state, &QelOptimiserOptions::state_copy, nn, options, &local);
  if (!have) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The arrays are cleared whether they came from the caller or were allocated, so any contents
  // passed in are overwritten.
  std::fill(local.hesl, local.hesl + nlow, 0.0);
  std::fill(local.hesd, local.hesd + nn, 0.0);
  std::fill(local.state, local.state + nn, 0);

  QelCallContext local_comm{};
  // Without a caller context, a zeroed local one is used for the whole call.
  if (comm == nullptr) comm = &local_comm;

  // Defaults, then the caller's members where they are acceptable.
  const double eps = x02ajc();
  local.name = kName;
  local.optim_tol = 10.0 * std::sqrt(eps);
  local.step_max = 100000.0;
  // The default max_iter is 50 iterations per variable, capped at INT_MAX. For example, n = 10
  // gives 500.
  local.max_iter = static_cast<int>(std::min<std::int64_t>(50 * static_cast<std::int64_t>(n), INT_MAX));
  // The default linesearch_tol is 0 for a single variable and 0.9 otherwise.
  local.linesearch_tol = n == 1 ? 0.0 : 0.9;
  local.deriv_check = 1;
  local.list = 1;
  local.print_level = Qel_Soln_Iter;
  std::strcpy(local.outfile, "stdout");
  local.print_fun = nullptr;
  if (options != nullptr) {
    const QelOptimiserOptions &o = *options;
    // Each caller value replaces the default only when acceptable, and the validation above has
    // already refused unacceptable set values. step_max is compared with the optim_tol already
    // merged.
    if (!qel_opt_unset(o.optim_tol) && eps <= o.optim_tol) local.optim_tol = o.optim_tol;
    if (!qel_opt_unset(o.step_max) && o.step_max >= local.optim_tol) local.step_max = o.step_max;
    if (o.max_iter >= 0) local.max_iter = o.max_iter;
    if (o.linesearch_tol >= 0.0 && o.linesearch_tol < 1.0) local.linesearch_tol = o.linesearch_tol;
    if (o.deriv_check == 0) local.deriv_check = 0;
    // A non-empty output name is copied as the whole buffer.
    if (o.outfile[0] != '\0') std::memcpy(local.outfile, o.outfile, sizeof local.outfile);
    if (o.list == 0) local.list = 0;
    if (is_print_level(o.print_level) && o.print_level != Qel_PrintNotSet) local.print_level = o.print_level;
    if (o.print_fun != nullptr) local.print_fun = o.print_fun;
    // The caller's record gets the routine name written into it.
    options->name = kName;
  }

  // The output name is read within its member; an over-long one was
  // refused by the output-file test above.
  QelPrintRecord prec{};
  // A failure to set up printing ends the call before any option list or evaluation.
  if (!qel_optimiser_print_record(&local, kName, fail, &prec)) return;
  if (local.list) print_options(n, local, &prec);

  qel_optimiser_run_start(comm, &local);

  QelErrorRecord check{};
  bool checked = true;
  if (local.deriv_check) {
    // The gradient check runs first. The Hessian check runs only if the gradient check passed, and
    // it works in local.hesl and local.hesd, which are cleared above.
    e04hcc(n, objfun, x, objf, g, comm, &check);
    if (check.code == 0) e04hdc(n, objfun, hessfun, x, g, local.hesl, local.hesd, comm, &check);
    // A failed check passes its errnum and message to fail, and the iteration is skipped.
    if (check.code != 0) {
      checked = false;
      if (fail != nullptr) fail->errnum = check.errnum;
      qel_error_report(check.message, check.code, kName, fail);
    }
  }
  if (checked) {
    // The index assumes the four enum values are consecutive from Qel_Bounds. For example,
    // Qel_NoBounds gives index 3 and code 1.
    static constexpr int kBoundCode[] = {0, 2, 3, 1};  // Qel_Bounds .. Qel_NoBounds
    const QelBoundNewtonOutcome outcome = qel_bound_newton_iterate(
        n, objfun, hessfun, local.print_level, local.max_iter, local.linesearch_tol, local.optim_tol, local.step_max,
        kBoundCode[bound - Qel_Bounds], bl, bu, x, local.hesl, local.hesd, local.state, objf, g, &local, &prec, comm);
    // The end report comes first, and any printing error is reported after it.
    report_end(outcome, local.iter, fail);
    qel_optimiser_print_error(prec, kName, fail);
  }
  qel_report_success(kName, fail);
  // The counts of evaluations and iterations go back only to a caller-supplied record.
  if (options != nullptr) {
    options->nf = local.nf;
    options->iter = local.iter;
  }
}
