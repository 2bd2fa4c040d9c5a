// The conjugate-gradient minimiser e04dgc: its option checks and defaults,
// the option list, the derivative check before the iteration, and the
// iteration itself, whose search directions come from a two-step
// limited-memory BFGS update of a diagonal preconditioner restarted in
// cycles.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "foundation/argument_checks.h"
#include "linalg/services.h"
#include "optim/internal.h"

namespace qel {

namespace {

// Routine name passed to every report, print header and check made in this file.
constexpr const char *kName = "e04dgc";

// The f_est item of the option list when no estimate is set: blanks in
// place of the value (34 after the separator).
constexpr E04OwnText kFEstUnset = "QM_F_EST:                                   ";

// Plain left-to-right sum of a[i]*b[i]. It returns 0 when n is 0 or negative.
double dot(int n, const double *a, const double *b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

double norm(int n, const double *a) { return std::sqrt(dot(n, a, a)); }

// Only these two levels print a line for each iteration. Qel_Soln and Qel_NoPrint print none.
bool prints_iterations(Qel_PrintLevel level) { return level == Qel_Iter || level == Qel_Soln_Iter; }

// n values in rows of five on the debug file.
void debug_vector(const char *title, int n, const double *v) {
  // The title goes first, then each value in a 16-wide field. A newline follows every fifth value
  // and the last one, so n = 7 gives a row of five and a row of two.
  qel_optimiser_debug_write(title);
  for (int i = 0; i < n; ++i) {
    qel_optimiser_debug_printf("%16.8g", v[i]);
    if (i % 5 == 4 || i == n - 1) qel_optimiser_debug_write("\n");
  }
}

// What the monitor reports.
struct MonitorLine {
  bool result;  // the final result, else an iteration line
  // Step alpha of the line search. It is 0 on the iteration-zero line and on the result.
  double step;
  double f;
  double gnorm;
  const double *g;
  const double *x;
  double xnorm;
  // Length of the step taken, alpha times the norm of the search direction.
  double change;
  int n;
  QelCgEnd end;  // read on the final result
};

// A print_fun, when given, replaces all built-in printing. It gets the status filled from m, with
// it_prt or sol_prt raised for the duration of the call. Without one, iteration lines print only
// at the iteration levels. The line for iteration zero adds the headers and has no step or change
// columns.
void monitor(const MonitorLine &m, const QelCgSettings &set, const QelOptimiserOptions *local, QelPrintRecord *rec,
             QelCallContext *comm) {
  if (local->print_fun != nullptr) {
    QelIterationStatus st;
    qel_iteration_status_clear(&st);
    st.n = m.n;
    st.x = const_cast<double *>(m.x);
    st.f = m.f;
    st.g = const_cast<double *>(m.g);
    st.step = m.step;
    st.xk_norm = m.change;
    st.iter = local->iter;
    st.nf = local->nf;
    comm->it_prt = m.result ? 0 : 1;
    comm->sol_prt = m.result ? 1 : 0;
    local->print_fun(&st, comm);
    // Both flags drop back to 0 so that later calls of print_fun, such as the derivative report,
    // do not see a stale kind.
    comm->it_prt = 0;
    comm->sol_prt = 0;
    return;
  }
  const std::int64_t iter = local->iter, nf = local->nf;
  if (!m.result) {
    if (!prints_iterations(set.print_level)) return;
    if (iter == 0) {
      qel_print<PrintE04::QM_OPT_RES>(rec, kName);
      qel_print<PrintE04::QM_ITER_RES>(rec);
      qel_print<PrintE04::QM_ITER_HEADINGS>(rec);
      qel_print<PrintE04::QM_INIT_ITER_VALS>(rec, iter, nf, m.f, m.gnorm, m.xnorm);
    } else {
      qel_print<PrintE04::QM_ITER_VALS>(rec, iter, nf, m.f, m.gnorm, m.xnorm, m.change, m.step);
    }
    return;
  }
  // Callers send the result only at Qel_Soln and Qel_Soln_Iter. The run header is printed here
  // only for Qel_Soln, because at the iteration levels the iteration-zero line prints it.
  if (set.print_level == Qel_NoPrint) return;
  if (set.print_level == Qel_Soln) qel_print<PrintE04::QM_OPT_RES>(rec, kName);
  qel_print<PrintE04::QM_SOLN_RES>(rec);
  qel_print<PrintE04::QM_SOLN_HEADINGS>(rec);
  // One row per variable, numbered from 1, with its value and gradient element.
  for (int i = 0; i < m.n; ++i) qel_print<PrintE04::QM_SOLN_VALS>(rec, i + 1, m.x[i], m.g[i]);
  qel_print<PrintE04::QM_OBJ_VALUE>(rec, m.f);
  qel_print<PrintE04::QM_EXIT_ITER_NUM>(rec, iter, nf);
  // kConverged gets the found message. The three ends that stop short of convergence get a
  // warning. Any other end gets neither.
  if (m.end == QelCgEnd::kConverged)
    qel_print<PrintE04::QM_SOLN_FOUND>(rec);
  else if (m.end == QelCgEnd::kIterationLimit || m.end == QelCgEnd::kStepBoundTooSmall ||
           m.end == QelCgEnd::kNoImprovement)
    qel_print<PrintE04::QM_WARNING>(rec);
}

// Fixed-width texts padded with dots so that the values line up in the option list.
const char *verify_grad_text(Qel_GradientCheck v) {
  if (v == Qel_SimpleCheck) return ". Qel_SimpleCheck";
  if (v == Qel_CheckObj) return "...  Qel_CheckObj";
  return "...   Qel_NoCheck";
}

const char *print_level_text(Qel_PrintLevel v) {
  if (v == Qel_NoPrint) return "......   Qel_NoPrint";
  if (v == Qel_Soln) return "......      Qel_Soln";
  if (v == Qel_Iter) return "......      Qel_Iter";
  return "...... Qel_Soln_Iter";
}

// Prints the merged options, so defaults appear where the caller set nothing. f_est prints a blank
// value when unset.
void print_option_list(int n, const QelOptimiserOptions &o, QelPrintRecord *rec) {
  qel_print<PrintE04::QM_PARAM_TITLE>(rec, kName);
  qel_print<PrintE04::QM_NUM_VAR>(rec, n);
  qel_print<PrintE04::QM_MAX_LINE_STEP>(rec, o.max_line_step);
  qel_print<PrintE04::QM_MACH_PREC>(rec, x02ajc());
  qel_print<PrintE04::QM_OPTIM_TOL>(rec, o.optim_tol);
  qel_print<PrintE04::QM_LINESEARCH_TOL>(rec, o.linesearch_tol);
  if (qel_opt_unset(o.f_est))
    qel_e04_print_own<PrintE04::QM_F_EST, kFEstUnset>(rec);
  else
    qel_print<PrintE04::QM_F_EST>(rec, o.f_est);
  qel_print<PrintE04::QM_F_PREC>(rec, o.f_prec);
  qel_print<PrintE04::QM_VERIFY_GRAD>(rec, verify_grad_text(o.verify_grad));
  qel_print<PrintE04::QM_MAX_ITER>(rec, o.max_iter);
  qel_print<PrintE04::QM_PRINT_LEVEL>(rec, print_level_text(o.print_level));
  qel_print<PrintE04::QM_PRINT_GCHECK>(rec, o.print_gcheck ? " TRUE" : "FALSE");
  // The output file is listed only when something will be written to it.
  if (o.print_level != Qel_NoPrint || o.print_gcheck) qel_print<PrintE04::QM_OUTFILE>(rec, rec->outfile);
  if (o.debug) qel_print<PrintE04::QM_DEBUG>(rec, "TRUE", o.debug_iter);
}

// The option checks; false after reporting the first violation.
bool options_valid(const QelOptimiserOptions *o, QelErrorRecord *fail) {
  const double eps = x02ajc();
  // The checks run in order. The first that fails reports through fail, and the rest are skipped.
  if (!qel_optimiser_options_valid(o, kName, fail) ||
      !qel_enum_in(fail, kName, "options.print_level", o->print_level,
                   {Qel_PrintNotSet, Qel_NoPrint, Qel_Soln, Qel_Iter, Qel_Soln_Iter}) ||
      !qel_enum_in(fail, kName, "options.verify_grad", o->verify_grad,
                   {Qel_ChkNotSet, Qel_NoCheck, Qel_SimpleCheck, Qel_CheckObj}) ||
      !qel_option_count_valid(o->max_iter, "options.max_iter", "max_iter >= ", kName, fail) ||
      !qel_option_positive_valid(o->max_line_step, "options.max_line_step", "max_line_step >", kName, fail) ||
      !qel_option_below_one_valid(o->f_prec, eps, "options.f_prec", "<= f_prec <", kName, fail) ||
      !qel_option_fraction_valid(o->linesearch_tol, false, "options.linesearch_tol", "<= linesearch_tol <", kName,
                                 fail))
    return false;
  // The lower bound for optim_tol is the caller's f_prec when set, else the same eps^0.9 default
  // that merge_options uses. For eps = 2.2e-16 that is about 8e-15.
  const double lower = qel_opt_unset(o->f_prec) ? math::pow(eps, 0.9) : o->f_prec;
  return qel_option_below_one_valid(o->optim_tol, lower, "options.optim_tol", "<= optim_tol <", kName, fail) &&
         qel_optimiser_outfile_check(o, kName, fail);
}

// The defaults with the caller's set members merged over them.
void merge_options(int n, const QelOptimiserOptions *o, QelOptimiserOptions *loc) {
  // Library defaults first, then this routine's own defaults, then the caller's members on top.
  qel_optimiser_options_init(loc);
  loc->name = kName;
  const double eps = x02ajc();
  loc->f_prec = math::pow(eps, 0.9);
  // With eps = 2.2e-16, f_prec is about 8e-15 and optim_tol = f_prec^0.8 is about 5e-12.
  loc->optim_tol = math::pow(loc->f_prec, 0.8);
  // max_iter = max(50, 5n). The product is formed in 64 bits and capped at INT32_MAX so that large
  // n cannot overflow. n = 4 gives 50 and n = 100 gives 500.
  loc->max_iter = std::max(50, static_cast<int>(std::min<std::int64_t>(5 * static_cast<std::int64_t>(n), INT32_MAX)));
  loc->linesearch_tol = 0.9;
  loc->max_line_step = 1.0e10;
  loc->outfile[0] = '\0';
  loc->list = 1;
  loc->print_gcheck = 1;
  loc->print_level = Qel_Soln_Iter;
  loc->verify_grad = Qel_SimpleCheck;
  loc->obj_check_start = 1;
  loc->obj_check_stop = n;
  loc->print_fun = nullptr;
  loc->debug = 0;
  loc->nf = 0;
  loc->iter = 0;
  if (o != nullptr) {
    // A set f_prec below eps is ignored. An accepted one also re-derives optim_tol, so f_prec =
    // 1e-10 makes the default optim_tol 1e-8.
    if (!qel_opt_unset(o->f_prec) && o->f_prec >= eps) {
      loc->f_prec = o->f_prec;
      loc->optim_tol = math::pow(loc->f_prec, 0.8);
    }
    // Runs after f_prec so that optim_tol is compared with the merged f_prec. Out-of-range values
    // keep the default.
    if (!qel_opt_unset(o->optim_tol) && o->optim_tol >= loc->f_prec && o->optim_tol < 1.0)
      loc->optim_tol = o->optim_tol;
    if (!qel_opt_unset(o->f_est)) loc->f_est = o->f_est;
    if (!qel_opt_unset(o->max_iter) && o->max_iter >= 0) loc->max_iter = o->max_iter;
    if (!qel_opt_unset(o->linesearch_tol) && o->linesearch_tol >= 0.0 && o->linesearch_tol < 1.0)
      loc->linesearch_tol = o->linesearch_tol;
    if (!qel_opt_unset(o->max_line_step) && o->max_line_step > 0.0) loc->max_line_step = o->max_line_step;
    if (o->outfile[0] != '\0') std::memcpy(loc->outfile, o->outfile, sizeof loc->outfile);
    // list and print_gcheck can only be switched off. Any nonzero value leaves the default 1.
    if (o->list == 0) loc->list = 0;
    if (o->print_gcheck == 0) loc->print_gcheck = 0;
    const int pl = o->print_level;
    // Unset or unknown levels leave the default Qel_Soln_Iter.
    if (pl == Qel_NoPrint || pl == Qel_Soln || pl == Qel_Iter || pl == Qel_Soln_Iter) loc->print_level = pl;
    const int vg = o->verify_grad;
    if (vg == Qel_NoCheck || vg == Qel_SimpleCheck || vg == Qel_CheckObj) loc->verify_grad = vg;
    // The check ranges matter only when a check runs. start must lie in 2..n, and stop must be at
    // least the merged start and below n. Otherwise the full range 1..n stays.
    if (loc->verify_grad != Qel_NoCheck) {
      if (o->obj_check_start > 1 && o->obj_check_start <= n) loc->obj_check_start = o->obj_check_start;
      if (o->obj_check_stop >= loc->obj_check_start && o->obj_check_stop < n)
        loc->obj_check_stop = o->obj_check_stop;
    }
    if (o->print_fun != nullptr) loc->print_fun = o->print_fun;
    if (o->debug == 1) loc->debug = 1;
  }
  // loc->debug can only be 1 when o is given, so o is not null here. A debug_iter of 0 or less
  // becomes 0, so debugging starts at iteration 0. Without debug, the value is one past max_iter,
  // a count the iteration never reaches, and it is kept at INT32_MAX when max_iter is already
  // that.
  if (loc->debug)
    loc->debug_iter = o->debug_iter > 0 ? o->debug_iter : 0;
  else
    loc->debug_iter = loc->max_iter == INT32_MAX ? INT32_MAX : loc->max_iter + 1;
}

// The derivative check before the iteration: the end it leaves
// (kConverged when the iteration may start, kDerivativeErrors, kUserStop),
// or 73 reported when its record cannot be set up (returns false).
bool check_gradient(int n, QelObjectiveFunction objfun, double *x, double *objf, double *g, double *work,
                    QelOptimiserOptions *loc, QelPrintRecord *rec, QelCallContext *comm, QelCgEnd *end,
                    QelErrorRecord *fail) {
  QelDerivInfo info;
  // A partly failed init can leave some blocks allocated, so they are released before the
  // allocation failure is reported.
  if (!qel_deriv_info_init(n, 0, &info)) {
    qel_deriv_info_free(&info);
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return false;
  }
  // Objective checks cover obj_check_start..obj_check_stop. The constraint range is 1..n, although
  // the problem has no constraints.
  const QelDerivCheckRanges ranges{loc->verify_grad, loc->obj_check_start, loc->obj_check_stop, 1, n};
  info.verify_grad = ranges.verify_grad;
  info.obj_check_start = ranges.obj_check_start;
  info.obj_check_stop = ranges.obj_check_stop;
  info.con_check_start = 1;
  info.con_check_stop = n;
  info.level = Qel_AllG_AllJ;
  info.level_start = Qel_AllG_AllJ;
  info.print_deriv = Qel_D_Full;

  // The work array is free before the iteration: bounds, check work and the
  // arrays of the difference routines are cut from it.
  const std::ptrdiff_t nn = n;
  // The slices are bl [0,n), bu [n,2n), check_work [2n,4n) for the two vectors of the checks, grad
  // [4n,5n), fwd_int [5n,6n) and cen_int [6n,7n). All of them fit inside the 13n of the caller.
  double *bl = work, *bu = work + nn, *check_work = work + 2 * nn, *grad = work + 4 * nn;
  double *fwd_int = work + 5 * nn, *cen_int = work + 6 * nn;
  for (int i = 0; i < n; ++i) {
    // Bounds of ±1e10 match the 1.0e10 given to the problem. The bound tests of the checks then
    // find no finite bound.
    bl[i] = -1.0e10;
    bu[i] = 1.0e10;
  }
  const QelDiffProblem p{n, 0, 1, 1, nullptr, objfun, nullptr, 1.0e10, loc->f_prec, bl, bu, comm};
  QelDiffArrays a{};
  a.grad = grad;
  a.gradu = g;
  a.fwd_int = fwd_int;
  a.cen_int = cen_int;
  QelDiffControl control{0, 0, 0, 0};
  Qel_DerivLevel level = Qel_AllG_AllJ;
  int nfun = 0, ngrad = 0, result = 0;
  double max_interval = 0.0;
  // The check counts its evaluations in comm->nf. The difference is added to loc->nf, so these
  // evaluations count toward the reported total.
  const int nf_before = comm->nf;
  qel_deriv_check(&level, &nfun, &ngrad, p, norm(n, x), x, objf, a, nullptr, 0.0, 0.0, &max_interval, check_work,
                  &control, nullptr, ranges, &result, &info);
  loc->nf += comm->nf - nf_before;
  // A user stop overrides everything else. *end is read as input and must be kConverged for the
  // report to print.
  if (comm->flag < 0) {
    *end = QelCgEnd::kUserStop;
  } else {
    // The report shows only with print_gcheck set. It goes through print_fun, with deriv_prt
    // raised for that call, or else to the print record.
    if (*end == QelCgEnd::kConverged && loc->print_gcheck) {
      if (loc->print_fun != nullptr) {
        QelIterationStatus st;
        qel_iteration_status_clear(&st);
        st.n = n;
        st.x = x;
        st.g = g;
        st.deriv_info = &info;
        comm->deriv_prt = 1;
        loc->print_fun(&st, comm);
        comm->deriv_prt = 0;
      } else {
        qel_deriv_check_print(ranges, n, x, g, 0, nullptr, 1, &info, rec);
      }
    }
    // The report above has already printed before a failed check turns into kDerivativeErrors.
    if (result == QE_DERIV_ERRORS) *end = QelCgEnd::kDerivativeErrors;
  }
  // Returns true even after a user stop or derivative errors. Those travel in *end, and only an
  // allocation failure returns false.
  qel_deriv_info_free(&info);
  return true;
}

}  // namespace

// Converges at once when gnorm < epsaf. Otherwise all three tests must hold. For tol = 1e-8 (rtol
// 1e-4, ctol about 2.15e-3), f = 1 and xnorm = 1, the decrease must be below 2e-8, the step below
// 2e-4 and gnorm at most 4.3e-3.
bool qel_cg_converged(double f, double fold, double alpha, double pnorm, double rtol, double ctol, double tol,
                      double xnorm, double gnorm, double epsaf) {
  if (gnorm < epsaf) return true;
  return fold - f < tol * (1.0 + std::fabs(f)) && alpha * pnorm < rtol * (1.0 + xnorm) &&
         gnorm <= ctol * (1.0 + std::fabs(f));
}

// The step is min(1, 2e/|gtp|), the point where a linear model with slope gtp would fall by 2e,
// and then it is capped. For f = 10, f_est = 9 (e = 1) and gtp = -8, the step is 0.25. An unset
// estimate or one within eps of f gives 1.
double qel_cg_initial_step(double f, double f_est, double gtp, double cap) {
  const double e = qel_opt_unset(f_est) ? 0.0 : std::fabs(f - f_est);
  // A NaN estimate gives the unit step, as no estimate does.
  const double step = -gtp < 2.0 * e || !(e >= x02ajc()) ? 1.0 : -2.0 * e / gtp;
  return std::min(step, cap);
}

// Applies the BFGS update of an inverse matrix H by the pair (pvec, y) to a vector v. The inputs
// are q = Hv, r = Hy, a = y'pvec, bq = y'Hy, c = pvec'v and d = y'Hv, with scale multiplying H.
// out may be q, since element i reads q[i] before writing out[i].
void e04dgx(int n, double scale, const double *pvec, const double *q, const double *r, double a, double bq,
            double c, double d, double *out, bool debug) {
  const double l = -scale * c / a;
  const double m = c * (scale * bq / a + 1.0) / a - scale * d / a;
  for (int i = 0; i < n; ++i) out[i] = scale * q[i] + m * pvec[i] + l * r[i];
  if (debug) debug_vector("e04dgx: n element vector hjp1v is\n", n, out);
}

// Updates the diagonal d. The y term adds y_i²/(alpha·y'p) = y_i²/(y's). Along a descent direction
// gold'p < 0, so the gold term subtracts. A negative result keeps the old element.
void e04dgy(int n, double *d, const double *dold, double alpha, const double *p, const double *y,
            const double *gold, bool debug) {
  const double eps = x02ajc();
  // limit is the largest ratio dmax/dmin allowed. It shrinks as n grows.
  const double limit = 0.01 / (std::sqrt(static_cast<double>(n)) * eps);
  double dmax = 0.0, dmin = limit;
  const double yp = dot(n, y, p), gp = dot(n, gold, p);
  for (int i = 0; i < n; ++i) {
    double c = dold[i] + y[i] * y[i] / (alpha * yp) + gold[i] * gold[i] / gp;
    if (c < 0.0) c = dold[i];
    if (c > dmax) dmax = c;
    if (c < dmin) dmin = c;
    d[i] = c;
  }
  const double t = dmax * eps;
  // Elements below dmax·eps are raised to it, so every element stays positive for the power below.
  if (dmin <= t) {
    dmin = t;
    for (int i = 0; i < n; ++i)
      if (d[i] < t) d[i] = t;
  }
  // Raising every element to e = log(limit)/log(dmax/dmin) < 1 compresses the spread to exactly
  // limit. A ratio of limit² gives e = 0.5.
  if (dmax / dmin > limit) {
    const double e = math::log(limit) / math::log(dmax / dmin);
    for (int i = 0; i < n; ++i) d[i] = math::pow(d[i], e);
  }
  if (debug) debug_vector("e04dgy: n element vector hnew is\n", n, d);
}

namespace {

// The end of the iteration that a line search makes: none (kConverged)
// after a step, else the failure of the search.
QelCgEnd end_after_search(QelCgSearchEnd search) {
  // kEvaluationLimit still counts as a step taken, so the iteration goes on. kNotDownhill is
  // treated as a derivative error.
  switch (search) {
    case QelCgSearchEnd::kConditionsMet:
    case QelCgSearchEnd::kConditionsMetAtMax:
    case QelCgSearchEnd::kEvaluationLimit: return QelCgEnd::kConverged;
    case QelCgSearchEnd::kStepBoundTooSmall: return QelCgEnd::kStepBoundTooSmall;
    case QelCgSearchEnd::kNoDecrease: return QelCgEnd::kNoImprovement;
    case QelCgSearchEnd::kNotDownhill: return QelCgEnd::kDerivativeErrors;
  }
  return QelCgEnd::kConverged;
}

}  // namespace

void e04dgz(int n, QelObjectiveFunction objfun, double *x, double *xnorm, double *objf, double *gout,
            const QelCgSettings &set, const QelCgVectors &w, QelCgEnd *end, QelOptimiserOptions *local,
            QelPrintRecord *rec, QelCallContext *comm) {
  // g is the working gradient. gout also holds the start of each line search, so finish copies g
  // back on every way out.
  double *const g = w.g;
  // On every way out the caller's array gets the gradient of the point.
  auto finish = [&] {
    for (int i = 0; i < n; ++i) gout[i] = g[i];
  };
  // The first evaluation at the start point fills f and g and counts in both nf totals. first is
  // then cleared for later calls.
  comm->flag = 2;
  ++comm->nf;
  ++local->nf;
  objfun(n, x, objf, g, comm);
  comm->first = 0;
  if (comm->flag < 0) {
    finish();
    return;
  }

  double f = *objf;
  double gtg = dot(n, g, g);
  *xnorm = norm(n, x);
  const double eps = x02ajc();
  // epsaf is the absolute gradient threshold, scaled by 1 + |f|. It is recomputed after every
  // step.
  double epsaf = set.f_prec * (1.0 + std::fabs(f));
  // For optim_tol = 1e-8, rtol = 1e-4 and ctol is about 2.15e-3.
  const double rtol = std::sqrt(set.optim_tol), ctol = math::cbrt(set.optim_tol);
  local->iter = 0;
  // Starting at n-1 makes the first update begin a new cycle. Cycles restart after at most n-1
  // updates.
  int icycle = n - 1;
  // thetaq is the restart threshold on the decrease of a cycle. It is adapted at the first step of
  // each cycle.
  double thetaq = 0.05;
  const auto debugging = [&] { return set.debug && local->iter >= set.debug_iter; };
  const auto line = [&](bool result, double step, double gnorm, double change) {
    monitor({result, step, f, gnorm, g, x, *xnorm, change, n, *end}, set, local, rec, comm);
  };

  // The squared gradient norm is compared with epsaf before any step.
  if (gtg < epsaf) {
    *end = QelCgEnd::kGradientTooSmall;
  } else {
    // p starts as g. The negation at the loop top makes the first direction steepest descent,
    // matching gtp = -g'g.
    for (int i = 0; i < n; ++i) w.p[i] = g[i];
    double gtp = -gtg, pnorm = std::sqrt(gtg), gnorm = pnorm, fdiff = 0.0, fr = f;
    *end = QelCgEnd::kConverged;
    for (;;) {
      // The limit is tested at the top. A failed search reaches the same break through the
      // continue below.
      if (local->iter >= set.max_iter) *end = QelCgEnd::kIterationLimit;
      if (*end != QelCgEnd::kConverged) break;
      for (int i = 0; i < n; ++i) {
        // Updates leave p = Hg, so negating it gives the descent direction. gold keeps the
        // gradient at the start of the step.
        w.p[i] = -w.p[i];
        w.gold[i] = g[i];
      }
      const double fold = f;
      // The cap keeps alpha·pnorm within max_line_step. eps guards against a zero pnorm.
      const double alpha0 = qel_cg_initial_step(f, set.f_est, gtp, set.max_line_step / (pnorm + eps));
      if (debugging()) {
        qel_optimiser_debug_write("e04dgz:\n");
        qel_optimiser_debug_printf("  iter = %2" PRId64 "  icycle = %2" PRId64 "  epsaf = %16.8e",
                                   std::int64_t{local->iter}, std::int64_t{icycle}, epsaf);
        qel_optimiser_debug_printf("  thetaq = %16.8e\n", thetaq);
        qel_optimiser_debug_printf("  gtg = %16.8g  pnorm = %16.8e gnorm = %16.8e\n", gtg, pnorm, gnorm);
      }
      // The iteration-zero line is printed inside the loop, so it appears only when at least one
      // search runs.
      if (local->iter == 0 && prints_iterations(set.print_level)) {
        line(false, 0.0, gnorm, 0.0);
        if (rec->error != 0) {
          *end = QelCgEnd::kPrintError;
          finish();
          return;
        }
      }
      *xnorm = norm(n, x);
      pnorm = norm(n, w.p);
      int ignored = 0;
      const double alfmax = qel_safe_div(set.max_line_step, pnorm, &ignored);
      // The line search receives the start point in gout.
      for (int i = 0; i < n; ++i) gout[i] = x[i];  // the start of the search

      double alpha = alpha0;
      QelCgSearchEnd search = QelCgSearchEnd::kConditionsMet;
      // The search updates alpha, f, gtp, g, x and local->nf. search receives how it ended.
      qel_linesearch_driver(debugging(), n, objfun, alfmax, set.f_prec, set.linesearch_tol, pnorm, *xnorm, w.p,
                            &alpha, &f, &gtp, g, x, &search, &local->nf, w.gtrial, gout, comm);
      *objf = f;
      // The iteration is counted even when the search failed.
      ++local->iter;
      epsaf = set.f_prec * (1.0 + std::fabs(f));
      gtg = dot(n, g, g);
      gnorm = std::sqrt(gtg);
      *xnorm = norm(n, x);
      if (prints_iterations(set.print_level)) {
        line(false, alpha, gnorm, alpha * pnorm);
        if (rec->error != 0) {
          *end = QelCgEnd::kPrintError;
          finish();
          return;
        }
      }
      // A user stop is honoured only after the line of this iteration was printed.
      if (comm->flag < 0) {
        finish();
        return;
      }
      *end = end_after_search(search);
      if (*end != QelCgEnd::kConverged) continue;
      // fold is f before this step, so the decrease test measures this iteration alone.
      if (qel_cg_converged(f, fold, alpha, pnorm, rtol, ctol, set.optim_tol, *xnorm, gnorm, epsaf)) break;

      // fdiff holds the previous decrease, 0 before the first step. At icycle == 1, the first step
      // of a cycle, thetaq doubles when the decrease more than doubled and halves when it fell
      // below half.
      const double fdiff_new = fold - f;
      if (icycle == 1) {
        if (2.0 * fdiff < fdiff_new) thetaq *= 2.0;
        if (0.5 * fdiff > fdiff_new) thetaq *= 0.5;
      }
      fdiff = fdiff_new;
      // d is rewritten by e04dgy, so dcopy keeps the old diagonal as its input.
      for (int i = 0; i < n; ++i) {
        w.y[i] = g[i] - w.gold[i];
        w.s[i] = alpha * w.p[i];
        w.dcopy[i] = w.d[i];
      }
      const bool debug = debugging();
      e04dgy(n, w.d, w.dcopy, alpha, w.p, w.y, w.gold, debug);
      // yrsr is the curvature y'r s of the accumulated restart pair. It divides in e04dgx, so a
      // nonpositive value forces a restart.
      const double ys = dot(n, w.y, w.s), gs = dot(n, g, w.s), yrsr = dot(n, w.yr, w.sr);

      // A restart happens when the cycle reaches n-1 updates, when thetaq times the decrease since
      // the cycle began (fr - f) exceeds the last decrease, or when the restart pair lacks
      // positive curvature. Because sr and yr start at zero, the first update always restarts.
      if (icycle == n - 1 || thetaq * (fr - f) > fdiff_new || yrsr <= 0.0) {
        // A new cycle: one update of the preconditioner by the last step.
        if (debug) qel_optimiser_debug_write("e04dgz: A new cycle is starting.\n");
        // Dividing by d applies the diagonal inverse H = D^-1 to g and y.
        for (int i = 0; i < n; ++i) {
          w.u[i] = g[i] / w.d[i];
          w.v[i] = w.y[i] / w.d[i];
        }
        // p = H⁺g after one update of D^-1 by (s, y). It is negated at the loop top.
        e04dgx(n, 1.0, w.s, w.u, w.v, ys, dot(n, w.y, w.v), gs, dot(n, w.v, g), w.p, debug);
        // gtp is the slope along -p, the direction the next search uses.
        gtp = -dot(n, g, w.p);
        pnorm = norm(n, w.p);
        gnorm = norm(n, g);
        for (int i = 0; i < n; ++i) {
          // The restart pair starts as this step, and fr records f at the start of the cycle.
          w.sr[i] = w.s[i];
          w.yr[i] = w.y[i];
        }
        icycle = 1;
        fr = f;
      } else {
        // Two updates: the restart pair, then the last step.
        for (int i = 0; i < n; ++i) {
          // t = D^-1 yr serves as the r argument of the restart update.
          w.u[i] = g[i] / w.d[i];
          w.v[i] = w.y[i] / w.d[i];
          w.t[i] = w.yr[i] / w.d[i];
        }
        const double yrt = dot(n, w.yr, w.t);
        // The first two calls apply D^-1 updated by the restart pair to g and to y. The third
        // updates that matrix again by (s, y) and applies it to g, giving p.
        e04dgx(n, 1.0, w.sr, w.u, w.t, yrsr, yrt, dot(n, g, w.sr), dot(n, g, w.t), w.u, debug);
        e04dgx(n, 1.0, w.sr, w.v, w.t, yrsr, yrt, dot(n, w.y, w.sr), dot(n, w.y, w.t), w.v, debug);
        e04dgx(n, 1.0, w.s, w.u, w.v, ys, dot(n, w.v, w.y), gs, dot(n, w.v, g), w.p, debug);
        gtp = -dot(n, g, w.p);
        pnorm = norm(n, w.p);
        for (int i = 0; i < n; ++i) {
          // The restart pair accumulates the steps and gradient changes of the whole cycle.
          w.sr[i] += w.s[i];
          w.yr[i] += w.y[i];
        }
        ++icycle;
      }
    }
  }
  // A failed write of the result turns the end into kPrintError.
  if (set.print_level == Qel_Soln || set.print_level == Qel_Soln_Iter) {
    line(true, 0.0, norm(n, g), 0.0);
    if (rec->error != 0) *end = QelCgEnd::kPrintError;
  }
  finish();
}

namespace {

// The report of the end of the run (nothing for kConverged, and nothing
// here for a print error or a user stop).
void report_end(QelCgEnd end, int iter, QelErrorRecord *fail) {
  // A user stop is reported by e04dgc from comm->flag, and a print error by the print-record
  // routine.
  switch (end) {
    case QelCgEnd::kIterationLimit: qel_report<QW_TOO_MANY_ITER>(fail, kName, iter); break;
    case QelCgEnd::kStepBoundTooSmall: qel_report<QW_STEP_BOUND_TOO_SMALL>(fail, kName); break;
    case QelCgEnd::kNoImprovement: qel_report<QW_NO_IMPROVEMENT>(fail, kName); break;
    case QelCgEnd::kDerivativeErrors: qel_report<QE_DERIV_ERRORS>(fail, kName, ""); break;
    case QelCgEnd::kGradientTooSmall: qel_report<QE_GRAD_TOO_SMALL>(fail, kName); break;
    case QelCgEnd::kConverged:
    case QelCgEnd::kPrintError:
    case QelCgEnd::kUserStop: break;
  }
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void e04dgc(int n, QelObjectiveFunction objfun, double x[], double *objf, double g[],
                       QelOptimiserOptions *options, QelCallContext *comm, QelErrorRecord *fail) {
  // n must be at least 1, and objfun, x, objf and g must be given.
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  if (!qel_arrays_given(fail, kName, {{reinterpret_cast<const void *>(objfun), "objfun"}, {x, "x"},
                                      {objf, "objf"}, {g, "g"}}))
    return;
  // A null options pointer means all defaults, and no check is made.
  if (options != nullptr && !options_valid(options, fail)) return;

  // 13n doubles hold the thirteen iteration vectors. Before that, the derivative check cuts 7n
  // from the same block. The product is formed in 64 bits.
  Workspace<double> work(13 * static_cast<std::int64_t>(n));
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }

  QelCallContext own_comm{};
  // Without a caller context, a local one is used for the run.
  if (comm == nullptr) comm = &own_comm;
  QelOptimiserOptions loc;
  merge_options(n, options, &loc);
  if (options != nullptr) options->name = kName;
  QelPrintRecord rec{};
  // Returns when the print record cannot be set up. fail is set by that call.
  if (!qel_optimiser_print_record(&loc, kName, fail, &rec)) return;
  if (loc.list) print_option_list(n, loc, &rec);
  qel_optimiser_run_start(comm, &loc);
  comm->deriv_prt = 0;
  QelCgEnd end = QelCgEnd::kConverged;
  // g is zeroed before the derivative check fills it.
  for (int i = 0; i < n; ++i) g[i] = 0.0;

  // A write error while listing options skips both the check and the iteration.
  if (rec.error != 0) {
    end = QelCgEnd::kPrintError;
  } else {
    // False means only an allocation failure, already reported. The run returns without end
    // reports and without writing iter or nf back.
    if (loc.verify_grad != Qel_NoCheck &&
        !check_gradient(n, objfun, x, objf, g, work.get(), &loc, &rec, comm, &end, fail))
      return;
    if (end == QelCgEnd::kConverged && rec.error == 0) {
      const std::ptrdiff_t nn = n;
      double *v = work.get();
      const QelCgVectors w{v,          v + nn,     v + 2 * nn, v + 3 * nn,  v + 4 * nn,  v + 5 * nn, v + 6 * nn,
                           v + 7 * nn, v + 8 * nn, v + 9 * nn, v + 10 * nn, v + 11 * nn, v + 12 * nn};
      // D starts as the identity. The zero restart pair gives yrsr = 0, which forces the first
      // update to restart a cycle.
      for (int i = 0; i < n; ++i) {
        w.d[i] = 1.0;
        w.sr[i] = 0.0;
        w.yr[i] = 0.0;
      }
      const QelCgSettings set{loc.max_iter, loc.max_line_step, loc.optim_tol,  loc.f_prec, loc.linesearch_tol,
                              loc.f_est,    loc.print_level,   loc.debug,      loc.debug_iter};
      double xnorm = 0.0;
      e04dgz(n, objfun, x, &xnorm, objf, g, set, w, &end, &loc, &rec, comm);
    }
  }

  // The user's negative flag is reported and also copied into errnum.
  if (comm->flag < 0) {
    const int flag = comm->flag;
    qel_report<QE_USER_STOP>(fail, kName, flag);
    if (fail != nullptr) fail->errnum = flag;
  }
  report_end(end, loc.iter, fail);
  qel_optimiser_print_error(rec, kName, fail);
  qel_report_success(kName, fail);
  // The counts are written back only when the caller gave options.
  if (options != nullptr) {
    options->iter = loc.iter;
    options->nf = loc.nf;
  }
}
