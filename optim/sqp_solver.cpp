// The SQP solver e04ucc: the checks of its arguments and options, the merge
// of the caller's options with the defaults, the arrays it returns in the
// option record, the set-up before the major iterations (workspace,
// derivative checks, initial working set, the feasibility phase for the
// bounds and linear constraints, the Hessian factor at a cold or warm
// start) and the report of the run's result.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/qp_kernel.h"

namespace qel {

namespace {

constexpr const char *kRoutine = "e04ucc";


// A print level the solver takes, with the argument's name for the report.
bool print_level_valid(int v, const char *name, QelErrorRecord *fail) {
  return qel_enum_in(fail, kRoutine, name, v,
                     {Qel_PrintNotSet, Qel_NoPrint, Qel_Soln, Qel_Iter, Qel_Iter_Long, Qel_Soln_Iter,
                      Qel_Soln_Iter_Long, Qel_Soln_Iter_Const, Qel_Soln_Iter_Full});
}

bool checks_objective(int v) {
  return v == Qel_CheckObj || v == Qel_CheckObjCon || v == Qel_XCheckObj || v == Qel_XCheckObjCon;
}
bool checks_constraints(int v) {
  return v == Qel_CheckCon || v == Qel_CheckObjCon || v == Qel_XCheckCon || v == Qel_XCheckObjCon;
}
bool is_x_check(int v) { return v >= Qel_XSimpleCheck && v <= Qel_XCheckObjCon; }

// The range checks of a pair of check positions (start, stop); an unset
// position passes.
bool check_range_valid(int n, int start, int stop, const char *start_name, const char *stop_name,
                       QelErrorRecord *fail) {
  const bool start_set = !qel_opt_unset(start), stop_set = !qel_opt_unset(stop);
  return qel_check<QE_INT_OPT_ARG_LT>(!start_set || start >= 1, fail, kRoutine, start_name, start, start_name,
                                      "1") &&
         qel_check<QE_INT_OPT_ARG_GT>(!start_set || start <= n, fail, kRoutine, start_name, start, start_name,
                                      "n") &&
         qel_check<QE_INT_OPT_ARG_LT>(!stop_set || stop >= 1, fail, kRoutine, stop_name, stop, stop_name, "1") &&
         qel_check<QE_INT_OPT_ARG_GT>(!stop_set || stop <= n, fail, kRoutine, stop_name, stop, stop_name, "n") &&
         qel_check<QE_2_INT_OPT_ARG_CONS>(!start_set || !stop_set || start <= stop, fail, kRoutine, start_name,
                                          start, stop_name, stop, start_name, "<=", stop_name);
}

// The checks of the caller's option record, in their order.
bool options_valid(int n, const QelOptimiserOptions *o, QelErrorRecord *fail) {
  const double eps = x02ajc();
  if (!qel_optimiser_options_valid(o, kRoutine, fail) ||
      !qel_enum_in(fail, kRoutine, "options.start", o->start, {Qel_StartNotSet, Qel_Cold, Qel_Warm}) ||
      !print_level_valid(o->print_level, "options.print_level", fail) ||
      !print_level_valid(o->minor_print_level, "options.minor_print_level", fail) ||
      !qel_check<QE_BAD_PARAM>(o->verify_grad >= Qel_ChkNotSet && o->verify_grad <= Qel_XCheckObjCon, fail,
                               kRoutine, "options.verify_grad"))
    return false;
  if (checks_objective(o->verify_grad) &&
      !check_range_valid(n, o->obj_check_start, o->obj_check_stop, "options.obj_check_start",
                         "options.obj_check_stop", fail))
    return false;
  if (checks_constraints(o->verify_grad) &&
      !check_range_valid(n, o->con_check_start, o->con_check_stop, "options.con_check_start",
                         "options.con_check_stop", fail))
    return false;
  if (!qel_enum_in(fail, kRoutine, "options.print_deriv", o->print_deriv,
                   {Qel_D_NotSet, Qel_D_NoPrint, Qel_D_Sum, Qel_D_Full}))
    return false;
  const char *r = kRoutine;
  if (!qel_option_count_valid(o->max_iter, "options.max_iter", "max_iter >= ", r, fail) ||
      !qel_option_count_valid(o->minor_max_iter, "options.minor_max_iter", "minor_max_iter >= ", r, fail) ||
      !qel_option_positive_valid(o->inf_bound, "options.inf_bound", "inf_bound >", r, fail) ||
      !qel_option_positive_valid(o->inf_step, "options.inf_step", "inf_step >", r, fail) ||
      !qel_option_positive_valid(o->step_limit, "options.step_limit", "step_limit >", r, fail) ||
      !qel_option_fraction_valid(o->crash_tol, true, "options.crash_tol", "<= crash_tol <=", r, fail) ||
      !qel_option_fraction_valid(o->linesearch_tol, false, "options.linesearch_tol", "<= linesearch_tol <", r, fail))
    return false;
  const double f_low = qel_opt_unset(o->f_prec) ? std::pow(eps, 0.9) : o->f_prec;
  if (!qel_option_below_one_valid(o->f_prec, eps, "options.f_prec", "<= f_prec <", r, fail) ||
      !qel_option_below_one_valid(o->lin_feas_tol, eps, "options.lin_feas_tol", "<= lin_feas_tol <", r, fail) ||
      !qel_option_below_one_valid(o->nonlin_feas_tol, eps, "options.nonlin_feas_tol", "<= nonlin_feas_tol <", r,
                                  fail) ||
      !qel_option_below_one_valid(o->optim_tol, f_low, "options.optim_tol", "<= optim_tol <", r, fail) ||
      !qel_option_below_one_valid(o->c_diff_int, eps, "options.c_diff_int", "<= c_diff_int <", r, fail) ||
      !qel_option_below_one_valid(o->f_diff_int, eps, "options.f_diff_int", "<= f_diff_int <", r, fail))
    return false;
  return qel_optimiser_outfile_check(o, kRoutine, fail);
}

// The merged options in `local`: the defaults, then the caller's accepted
// values.
void merge_options(int n, int nclin, int ncnlin, const QelOptimiserOptions *o, QelOptimiserOptions *local) {
  const double eps = x02ajc();
  QelOptimiserOptions &m = *local;
  m.name = kRoutine;
  m.start = Qel_Cold;
  m.f_prec = std::pow(eps, 0.9);
  m.lin_feas_tol = std::sqrt(eps);
  m.nonlin_feas_tol = std::sqrt(eps);
  m.step_limit = 2.0;
  m.crash_tol = 0.01;
  m.inf_bound = 1e20;
  m.inf_step = 1e20;
  m.max_iter = std::max(50, 3 * (n + nclin) + 10 * ncnlin);
  m.minor_max_iter = std::max(50, 3 * (n + nclin + ncnlin));
  m.minor_iter_limit = m.minor_max_iter;
  m.linesearch_tol = 0.9;
  std::strcpy(m.outfile, "stdout");
  m.list = 1;
  m.obj_deriv = 1;
  m.con_deriv = 1;
  m.hessian = 0;
  m.print_deriv = Qel_D_Full;
  m.print_level = Qel_Soln_Iter;
  m.minor_print_level = Qel_NoPrint;
  m.verify_grad = Qel_SimpleCheck;
  m.obj_check_start = m.con_check_start = 1;
  m.obj_check_stop = m.con_check_stop = n;
  m.print_fun = nullptr;
  m.debug = 0;
  bool inf_step_set = false;
  if (o != nullptr) {
    if (o->start == Qel_Cold || o->start == Qel_Warm) m.start = o->start;
    if (!qel_opt_unset(o->f_prec) && o->f_prec >= eps) m.f_prec = o->f_prec;
    if (!qel_opt_unset(o->lin_feas_tol)) m.lin_feas_tol = o->lin_feas_tol;
    if (!qel_opt_unset(o->nonlin_feas_tol)) m.nonlin_feas_tol = o->nonlin_feas_tol;
    if (!qel_opt_unset(o->step_limit)) m.step_limit = o->step_limit;
    if (!qel_opt_unset(o->crash_tol)) m.crash_tol = o->crash_tol;
    if (!qel_opt_unset(o->inf_bound)) m.inf_bound = o->inf_bound;
    if (!qel_opt_unset(o->inf_step)) {
      m.inf_step = o->inf_step;
      inf_step_set = true;
    }
    if (!qel_opt_unset(o->max_iter)) m.max_iter = o->max_iter;
    if (!qel_opt_unset(o->minor_max_iter)) m.minor_max_iter = o->minor_max_iter;
    if (!qel_opt_unset(o->linesearch_tol)) m.linesearch_tol = o->linesearch_tol;
    if (o->outfile[0] != '\0') std::memcpy(m.outfile, o->outfile, sizeof m.outfile);
    if (o->list == 0) m.list = 0;
    if (o->obj_deriv == 0) m.obj_deriv = 0;
    if (o->con_deriv == 0) m.con_deriv = 0;
    if (o->hessian == 1) m.hessian = 1;
    if (!qel_opt_unset(o->f_diff_int)) m.f_diff_int = o->f_diff_int;
    if (!qel_opt_unset(o->c_diff_int)) m.c_diff_int = o->c_diff_int;
    if (o->print_deriv != Qel_D_NotSet) m.print_deriv = o->print_deriv;
    if (o->print_level != Qel_PrintNotSet) m.print_level = o->print_level;
    if (o->minor_print_level != Qel_PrintNotSet) m.minor_print_level = o->minor_print_level;
    if (o->verify_grad != Qel_ChkNotSet) m.verify_grad = o->verify_grad;
    if (m.verify_grad != Qel_NoCheck) {
      // Only positions within 1..n are taken (the checks look at them only
      // for the check kinds that use them), the stop not before the start.
      auto take = [n](int v, int low, int *out) {
        if (!qel_opt_unset(v) && v >= low && v <= n) *out = v;
      };
      take(o->obj_check_start, 1, &m.obj_check_start);
      take(o->obj_check_stop, m.obj_check_start, &m.obj_check_stop);
      take(o->con_check_start, 1, &m.con_check_start);
      take(o->con_check_stop, m.con_check_start, &m.con_check_stop);
    }
    if (o->print_fun != nullptr) m.print_fun = o->print_fun;
    if (o->debug == 1) m.debug = 1;
  }
  // optim_tol follows the merged f_prec.
  m.optim_tol = std::pow(m.f_prec, 0.8);
  if (o != nullptr && !qel_opt_unset(o->optim_tol)) m.optim_tol = o->optim_tol;
  if (!inf_step_set && m.inf_bound > m.inf_step) m.inf_step = m.inf_bound;
  m.debug_iter = m.max_iter + 1;
  m.minor_debug_iter = m.minor_max_iter + 1;
  if (m.debug == 1 && o != nullptr) {
    if (!qel_opt_unset(o->debug_iter)) m.debug_iter = std::max(o->debug_iter, 0);
    if (!qel_opt_unset(o->minor_debug_iter)) m.minor_debug_iter = std::max(o->minor_debug_iter, 0);
  }
}

// Five decimal digits of v, units first, and the on/off flag.
void debug_switches(int v, int on, int digits[6]) {
  for (int k = 0; k < 5; ++k) {
    digits[k] = v % 10;
    v /= 10;
  }
  digits[5] = on;
}

// The bound checks: a lower bound above its upper bound, or equal bounds
// that are infinite.  NaN bounds pass.
bool bounds_valid(int n, int nclin, int ncnlin, const double *bl, const double *bu, double bigbnd,
                  QelErrorRecord *fail) {
  for (int i = 0; i < n; ++i) {
    if (bl[i] > bu[i]) {
      qel_report<QE_BOUND>(fail, kRoutine, i + 1, i);
      return false;
    }
    if (bl[i] == bu[i] && std::fabs(bl[i]) >= bigbnd) {
      qel_report<QE_BOUND_EQ>(fail, kRoutine, i + 1, i, i);
      return false;
    }
  }
  for (int k = 1; k <= nclin; ++k) {
    const int i = n + k - 1;
    if (bl[i] > bu[i]) {
      qel_report<QE_BOUND_LCON>(fail, kRoutine, k, i);
      return false;
    }
    if (bl[i] == bu[i] && std::fabs(bl[i]) >= bigbnd) {
      qel_report<QE_BOUND_EQ_LCON>(fail, kRoutine, k, i, i);
      return false;
    }
  }
  for (int k = 1; k <= ncnlin; ++k) {
    const int i = n + nclin + k - 1;
    if (bl[i] > bu[i]) {
      qel_report<QE_BOUND_NLCON>(fail, kRoutine, k, i);
      return false;
    }
    if (bl[i] == bu[i] && std::fabs(bl[i]) >= bigbnd) {
      qel_report<QE_BOUND_EQ_NLCON>(fail, kRoutine, k, i, i);
      return false;
    }
  }
  return true;
}

}  // namespace

}  // namespace qel

extern "C" void e04ucc(int n, int nclin, int ncnlin, const double a[], int tda, const double bl[],
                       const double bu[], QelObjectiveFunction objfun, QelConstraintFunction confun, double x[],
                       double *objf, double g[], QelOptimiserOptions *options, QelCallContext *comm,
                       QelErrorRecord *fail) {
  using namespace qel;
  qel_clear_record(fail);
  // Argument checks.
  if (!qel_int_at_least(fail, kRoutine, "n", n, 1, "1") || !qel_int_at_least(fail, kRoutine, "nclin", nclin, 0, "0") ||
      !qel_int_at_least(fail, kRoutine, "ncnlin", ncnlin, 0, "0") ||
      (nclin > 0 && !qel_int_at_least_arg(fail, kRoutine, "tda", tda, "n", n)))
    return;
  if (!qel_arrays_given(fail, kRoutine,
                        {{a, "a", nclin > 0},
                         {bl, "bl"},
                         {bu, "bu"},
                         {reinterpret_cast<const void *>(objfun), "objfun"},
                         {reinterpret_cast<const void *>(confun), "confun", ncnlin > 0},
                         {x, "x"},
                         {objf, "objf"},
                         {g, "g"}}))
    return;
  if (options != nullptr && !options_valid(n, options, fail)) return;

  const std::int64_t nn = n;
  const std::int64_t nctotl64 = nn + nclin + ncnlin;
  if (nctotl64 > INT32_MAX) {
    qel_report<QE_ALLOC_FAIL>(fail, kRoutine);
    return;
  }
  const int nctotl = static_cast<int>(nctotl64);

  // 1. The call context and the local option record.
  QelCallContext local_comm{};
  if (comm == nullptr) comm = &local_comm;
  QelOptimiserOptions local;
  qel_optimiser_options_init(&local);
  auto release_local = [&] {
    if (options == nullptr) {
      QelErrorRecord ignore{};
      e04xzc(&local, "", &ignore);
    }
  };

  // 2. The result arrays.
  if (options != nullptr) {
    if (options->alloc_flag == 1) {
      if (options->start == Qel_Cold) {
        qel_release_owned(&options->state, &options->state_copy);
        qel_release_owned(&options->lambda, &options->lambda_copy);
        qel_release_owned(&options->h, &options->h_copy);
      }
      qel_release_owned(&options->conf, &options->conf_copy);
      qel_release_owned(&options->conjac, &options->conjac_copy);
    }
    options->alloc_flag = 1;
  }
  bool have = qel_take_option_array(&QelOptimiserOptions::state, &QelOptimiserOptions::state_copy, nctotl64,
                                    options, &local);
  have = qel_take_option_array(&QelOptimiserOptions::lambda, &QelOptimiserOptions::lambda_copy, nctotl64, options,
                               &local) && have;
  have = qel_take_option_array(&QelOptimiserOptions::h, &QelOptimiserOptions::h_copy, nn * nn, options, &local) &&
         have;
  if (ncnlin > 0) {
    have = qel_take_option_array(&QelOptimiserOptions::conf, &QelOptimiserOptions::conf_copy, ncnlin, options,
                                 &local) && have;
    have = qel_take_option_array(&QelOptimiserOptions::conjac, &QelOptimiserOptions::conjac_copy,
                                 static_cast<std::int64_t>(ncnlin) * nn, options, &local) && have;
  }
  if (!have) {
    qel_report<QE_ALLOC_FAIL>(fail, kRoutine);
    release_local();
    return;
  }

  // 3. The options.
  merge_options(n, nclin, ncnlin, options, &local);
  if (options != nullptr) options->name = kRoutine;
  QelPrintRecord rec{};
  if (!qel_optimiser_print_record(&local, kRoutine, fail, &rec)) {
    release_local();
    return;
  }
  if (local.list == 1) qel_sqp_option_list(n, nclin, ncnlin, &local, &rec);
  if (qel_opt_unset(local.c_diff_int)) local.c_diff_int = std::pow(local.f_prec, 0.33);
  const double bigbnd = local.inf_bound;

  // 4, 5. The bounds and a warm start's states.
  if (!bounds_valid(n, nclin, ncnlin, bl, bu, bigbnd, fail)) {
    release_local();
    return;
  }
  int *istate = local.state;
  const bool cold = local.start == Qel_Cold;
  if (!cold) {
    for (int j = 0; j < nctotl; ++j) {
      if (istate[j] < -2 || istate[j] > 4) {
        qel_report<QE_STATE_VAL>(fail, kRoutine, j, j, istate[j]);
        release_local();
        return;
      }
    }
  }

  // 6. Initial values.
  comm->first = 1;
  comm->flag = 0;
  comm->nf = 0;
  comm->it_prt = 0;
  comm->maj_prt = 0;
  comm->sqp_sol_prt = 0;
  comm->sol_prt = 0;
  comm->deriv_prt = 0;
  comm->reserved2 = 0;
  local.nf = 0;
  local.iter = 0;
  std::fill(g, g + n, 0.0);
  const double eps = x02ajc();
  const double rootn = std::sqrt(static_cast<double>(n));
  QelDiffControl control{};
  control.mode = qel_opt_unset(local.f_diff_int) ? 0 : (local.f_diff_int >= 0.0 ? 1 : 2);
  const bool needfd = local.obj_deriv == 0 || (local.con_deriv == 0 && ncnlin > 0);
  control.diff_level = needfd ? 1 : 0;
  double fdnorm = 0.0;
  int major_debug[6], active_debug[6], qp_debug[6];
  debug_switches(local.debug_iter, local.debug, major_debug);
  debug_switches(local.debug_iter, local.debug, active_debug);
  debug_switches(local.minor_debug_iter, local.debug, qp_debug);

  // 7. The work arrays.
  int qp_loc[15], np_loc[28];
  int liwork = 0, lwork = 0;
  const int dims[3] = {n, n, n};
  if (!qel_sqp_workspace_layout(n, nclin, ncnlin, nctotl, &liwork, &lwork, qp_loc, np_loc, dims)) {
    qel_report<QE_ALLOC_FAIL>(fail, kRoutine);
    release_local();
    return;
  }
  const std::int64_t ax_at = lwork;  // nclin values A x
  const std::int64_t print_at = ax_at + nclin;
  const std::int64_t ldouble = print_at + (local.print_fun != nullptr ? n : 0);
  Workspace<int> iwork(liwork);
  Workspace<double> work(ldouble);
  if (!iwork || !work) {
    qel_report<QE_ALLOC_FAIL>(fail, kRoutine);
    release_local();
    return;
  }
  int *iw = iwork.get();
  double *w = work.get();
  std::fill(iw, iw + std::max(liwork, 1), 0);
  std::fill(w, w + std::max<std::int64_t>(ldouble, 1), 0.0);
  double *ax = w + ax_at;
  comm->print_work = local.print_fun != nullptr ? w + print_at : nullptr;
  auto wv = [&](int loc) { return w + (loc - 1); };
  double *featol = wv(qp_loc[kQpLocFeatol]);
  double *anorm = wv(qp_loc[kQpLocAnorm]);
  double *wtinf = wv(qp_loc[kQpLocWtinf]);
  double *wrk = wv(qp_loc[kQpLocWrk]);
  double *gq = wv(qp_loc[kQpLocCq]);
  double *res = wv(qp_loc[kQpLocRes]);
  double *res0 = wv(qp_loc[kQpLocRes0]);
  double *t = wv(qp_loc[kQpLocT]);
  double *q = wv(qp_loc[kQpLocQ]);
  double *p = wv(qp_loc[kQpLocP]);
  double *wrk1 = wv(np_loc[kNpLocWrk1]);
  double *wrk2 = wv(np_loc[kNpLocWrk2]);
  double *x0 = wv(np_loc[kNpLocX1]);
  double *cmul = wv(np_loc[kNpLocCmul]);
  double *rho = wv(np_loc[kNpLocRho]);
  double *cjac = wv(np_loc[kNpLocCjac]);
  double *grad = wv(np_loc[kNpLocGrad]);
  int *kactiv = iw + (qp_loc[kQpLocKactiv] - 1);
  int *kx = iw + (np_loc[kNpLocKx] - 1);
  int *needc = iw + (np_loc[kNpLocNeedc] - 1);
  double *r = local.h;
  double *c = ncnlin > 0 ? local.conf : wrk2;
  double *cjacu = ncnlin > 0 ? local.conjac : wrk2;
  double *clamda = local.lambda;
  const double a_none = 0.0;
  const double *ca = nclin > 0 ? a : &a_none;
  const int tdA = nclin > 0 ? tda : n;
  // The linear rows, then the Jacobian rows, with row stride n when there
  // are nonlinear constraints; else the caller's array as it stands.
  double *aqp = ncnlin > 0 ? wv(np_loc[kNpLocAqp]) : const_cast<double *>(ca);
  const int tdAqp = ncnlin > 0 ? n : tdA;
  QelQpStrides strides{n, 0, n};

  // 8-11. Condition bound, feasibility tolerances, intervals, x0.
  QelHessCondition cond{std::sqrt(std::max(1.0 / (100.0 * eps * n), 1e6)), 0.0, 0.0, 0.0};
  for (int j = 0; j < n + nclin; ++j)
    if (local.lin_feas_tol > 0.0) featol[j] = local.lin_feas_tol;
  for (int j = n + nclin; j < nctotl; ++j)
    if (local.nonlin_feas_tol > 0.0) featol[j] = local.nonlin_feas_tol;
  std::copy(x, x + n, x0);

  // 12. The derivative-check record.
  QelDerivInfo info{};
  if (qel_deriv_info_init(n, ncnlin, &info) == 0) {
    qel_deriv_info_free(&info);
    qel_report<QE_ALLOC_FAIL>(fail, kRoutine);
    release_local();
    return;
  }
  Qel_DerivLevel level = local.obj_deriv ? (local.con_deriv ? Qel_AllG_AllJ : Qel_AllG_SomeJ)
                                         : (local.con_deriv ? Qel_SomeG_AllJ : Qel_SomeG_SomeJ);
  info.level = info.level_start = level;

  QelDiffProblem dp{n, ncnlin, n, n, confun, objfun, needc, bigbnd, local.f_prec, bl, bu, comm};
  QelDiffArrays arrays{0.0, c, wrk1, wrk2, cjac, cjacu, grad, g, wv(np_loc[kNpLocFwdInt]),
                       wv(np_loc[kNpLocCenInt])};
  QelIterationStatus st;
  qel_iteration_status_clear(&st);
  int status = 0, nfun = 0, ngrad = 0;
  double objective = 0.0;
  // One evaluation at x with the derivative check `check`, and its report;
  // res and res0 (2n doubles together) serve as the check's workspace.
  auto evaluate_and_check = [&](Qel_GradientCheck check, bool report) {
    QelDerivCheckRanges ranges{check, local.obj_check_start, local.obj_check_stop, local.con_check_start,
                               local.con_check_stop};
    int result = 0;
    qel_deriv_check(&level, &nfun, &ngrad, dp, qel_qp_two_norm(n, x), x, &objective, arrays, c, local.f_diff_int,
                    local.c_diff_int, &fdnorm, res, &control, major_debug, ranges, &result, &info);
    if (comm->flag < 0) {
      status = comm->flag;
      return;
    }
    if (result == QE_DERIV_ERRORS) status = 7;
    if (!report || local.print_deriv == Qel_D_NoPrint) return;
    info.verify_grad = check;
    info.obj_check_start = local.obj_check_start;
    info.obj_check_stop = local.obj_check_stop;
    info.con_check_start = local.con_check_start;
    info.con_check_stop = local.con_check_stop;
    info.result = result == QE_DERIV_ERRORS ? QE_DERIV_ERRORS : 0;
    info.print_deriv = local.print_deriv;
    if (local.print_fun != nullptr) {
      qel_iteration_status_clear(&st);
      st.n = n;
      st.x = x;
      st.g = grad;
      st.ncnlin = ncnlin;
      st.conjac = cjac;
      st.conjac_stride = n;
      st.deriv_info = &info;
      comm->deriv_prt = 1;
      local.print_fun(&st, comm);
      comm->deriv_prt = 0;
    } else {
      qel_deriv_check_print(ranges, n, x, grad, ncnlin, cjac, n, &info, &rec);
    }
  };

  // The QP's warnings go to a record of their own.
  QelErrorRecord qp_fail{};
  qp_fail.print = fail == nullptr || fail->print == 1;
  qp_fail.handler = fail != nullptr ? fail->handler : nullptr;

  QelWsSize size{1.0, 1.0, 1.0};
  QelMeritRecord merit{1.0 / eps, 0.0, 1.0, 1.0, 1};
  QelSqpState s{};
  s.unitq = 1;
  int fp_inform = 0, error_flag = 0;
  double suminf = 0.0;
  bool fp_done = false;

  // 13. The check at the initial point.
  if (is_x_check(local.verify_grad)) evaluate_and_check(local.verify_grad, true);

  if (status == 0) {
    // 14. Row norms and the weights of the feasibility problem.
    size.asize = 0.0;
    for (int i = 0; i < nclin; ++i) {
      anorm[i] = qel_qp_two_norm(n, ca + static_cast<std::ptrdiff_t>(i) * tdA);
      size.asize = std::max(size.asize, anorm[i]);
    }
    double fmin = featol[0];
    for (int j = 0; j < n + nclin; ++j) fmin = std::min(fmin, std::fabs(featol[j]));
    for (int j = 0; j < n + nclin; ++j) wtinf[j] = featol[j] / fmin;

    // 15. The crash.
    int nartif = 0;
    e04ncu(cold ? 1 : 0, 0, nclin, n + nclin, &s.nactiv, &nartif, &s.nfree, n, tdA, istate, kactiv, bigbnd,
           local.crash_tol, ca, ax, bl, bu, x, wrk1, wrk2, active_debug);

    // 16. The Hessian factor and the working-set factorisation.
    for (int j = 0; j < n; ++j) kx[j] = j + 1;
    int nrank;
    if (cold) {
      qel_matrix_load(UpperTriangular, n, n, 0.0, 1.0, r, n);
      cond.rfrobn = rootn;
      std::fill(cmul, cmul + ncnlin, 0.0);
      nrank = 0;
    } else {
      std::fill(res0, res0 + n, 0.0);
      std::copy(clamda + n + nclin, clamda + nctotl, cmul);
      nrank = n;
    }
    std::fill(rho, rho + ncnlin, 0.0);
    qel_qp_fix_bounds(&s.nz, &s.nfree, nrank, 0, n, n, istate, kx, r, res, wrk1, wrk2);
    if (s.nactiv > 0) {
      const int nact1 = s.nactiv;
      int inform = 0, nrejtd = 0;
      s.nactiv = 0;
      qel_qp_add_constraints(&s.unitq, 0, &inform, 1, nact1, &s.nactiv, &nartif, &s.nz, &s.nfree, nrank, &nrejtd,
                             0, 0, n, strides.tdQ, tdA, n, strides.tdT, istate, kactiv, kx, 1.0 / std::sqrt(eps), ca,
                             r, t, res, gq, q, wrk, wrk1, wrk2, &qp_fail, active_debug, &size);
    }

    // 17. The feasibility phase for the bounds and linear constraints.
    int rowerr = 0, jmax = 0, nzr = 0, numinf = 0, fp_iter = 0, alloc_fail = 0;
    double errmax = 0.0, ctx = 0.0, ssq = 0.0;
    e04nch(0, &rowerr, s.unitq, nclin, s.nactiv, s.nfree, nrank, s.nz, n, n + nclin, strides.tdQ, tdA, n,
           strides.tdT, istate, kactiv, kx, &jmax, &errmax, &ctx, &s.xnorm, ca, ax, bl, bu, gq, res, res0, featol, r,
           t, x, q, p, wrk, active_debug);
    {
      const int saved_max = local.max_iter, saved_debug = local.debug_iter;
      const Qel_PrintLevel saved_print = local.print_level;
      local.max_iter = local.minor_max_iter;
      local.print_level = local.minor_print_level;
      local.debug_iter = local.minor_debug_iter;
      e04ncz("FP", 0, &s.unitq, &fp_inform, &fp_iter, 0, nclin, n + nclin, &s.nactiv, &s.nfree, nrank, &s.nz, &nzr,
             n, tdA, n, istate, kactiv, kx, &ctx, &ssq, 0.0, &suminf, &numinf, &s.xnorm, bl, bu, ca, clamda, ax,
             featol, r, x, w, &local, comm, &rec, &st, &qp_fail, qp_loc, &strides, qp_debug, &size, active_debug,
             &alloc_fail);
      local.max_iter = saved_max;
      local.print_level = saved_print;
      local.debug_iter = saved_debug;
    }
    if (fp_inform > 0) {
      status = 2;
    } else {
      fp_done = true;
      if (local.minor_print_level != Qel_NoPrint && local.print_fun == nullptr)
        qel_print<PrintE04::QM_QPNL_ucc_lin_con_feas>(&rec);
    }
  }

  if (status == 0) {
    // 18. A warm start's factor is refactorised when ill-conditioned.
    if (!cold) {
      const char *fro = "F", *lower = "L", *nonunit = "N";
      cond.rfrobn = dlantr_(fro, lower, nonunit, &n, &n, r, &n, wrk, 1, 1, 1);
      double drmax = 0.0, drmin = 0.0;
      int overflow = 0;
      qel_vec_abs_max_min(n, r, n + 1, &drmax, &drmin);
      const double rcond = qel_safe_div(drmax, drmin, &overflow);
      if (rcond > cond.rcndbd || 100.0 * rootn * drmax < cond.rfrobn) {
        if (local.print_level != Qel_NoPrint && local.print_fun == nullptr) qel_print<PrintE04::QM_QPNL_ucc_bad_init_hess_r_refact>(&rec);
        qel_hess_refactor(s.unitq, n, s.nfree, s.nz, strides.tdQ, n, iw + (np_loc[kNpLocPerm] - 1), kx, gq, r, q, p,
                          res, &cond);
      }
    }

    // 19. The evaluation (and check) at the feasible point.
    double d2 = 0.0;
    for (int j = 0; j < n; ++j) d2 += (x0[j] - x[j]) * (x0[j] - x[j]);
    const double dx0 = std::sqrt(d2);
    if (is_x_check(local.verify_grad)) {
      if (dx0 > 10.0 * eps) evaluate_and_check(Qel_NoCheck, false);
    } else {
      evaluate_and_check(local.verify_grad, local.verify_grad >= Qel_SimpleCheck);
    }
  }
  qel_deriv_info_free(&info);

  if (status == 0) {
    // 20. The gradient in the basis of the working set; the Jacobian rows
    // and the nonlinear part of the working set.
    std::copy(grad, grad + n, gq);
    qel_qp_apply_q(6, n, s.nz, s.nfree, strides.tdQ, s.unitq, kx, gq, q, wrk);
    if (ncnlin > 0) {
      for (int i = 0; i < nclin; ++i)
        std::copy(ca + static_cast<std::ptrdiff_t>(i) * tdA, ca + static_cast<std::ptrdiff_t>(i) * tdA + n,
                  aqp + static_cast<std::ptrdiff_t>(i) * n);
      std::copy(cjac, cjac + static_cast<std::ptrdiff_t>(ncnlin) * n, aqp + static_cast<std::ptrdiff_t>(nclin) * n);
      e04ucs(cold ? 1 : 0, n, nclin, ncnlin, nctotl, &s.nactiv, s.nfree, &s.nz, istate, kactiv, bigbnd,
             local.crash_tol, bl, bu, c, active_debug);
    }

    // 21. The major iterations.
    s.objf = objective;
    s.fdnorm = fdnorm;
    s.nfun = nfun;
    s.ngrad = ngrad;
    QelSqpProblem pb{n,     nclin, ncnlin, nctotl, tdAqp,  objfun, confun, aqp, ax, bl, bu,     c,      cjacu,
                     clamda, g,    r,      x,      istate, iw,     w,      qp_loc, np_loc};
    e04ucz(pb, &s, &status, &control, &local, comm, &rec, &st, &qp_fail, &strides, qp_debug, &size, &merit, &cond,
           active_debug, major_debug, &error_flag);
    objective = s.objf;
    local.iter = s.majits;

    // 22. The factor of the Hessian in the variables themselves.
    if (local.hessian == 1) {
      for (int k = 1; k <= n; ++k) {
        double *row = r + static_cast<std::ptrdiff_t>(k - 1) * n;
        std::fill(wrk1, wrk1 + (k - 1), 0.0);
        std::copy(row + (k - 1), row + n, wrk1 + (k - 1));
        qel_qp_apply_q(3, n, s.nz, s.nfree, strides.tdQ, s.unitq, kx, wrk1, q, wrk);
        std::copy(wrk1, wrk1 + n, row);
      }
      QelErrorRecord qr_fail{};
      f01qcc(n, n, r, n, wrk, &qr_fail);
    }
  }
  if (nfun > 0 || s.nfun > 0) *objf = objective;

  // Result and reports.
  static constexpr int kNone = 0;
  int code = kNone;
  switch (status) {
    case 1: code = QW_NOT_CONVERGED; break;
    case 2: code = QW_LIN_NOT_FEASIBLE; break;
    case 3: code = QW_NONLIN_NOT_FEASIBLE; break;
    case 4: code = QW_TOO_MANY_ITER; break;
    case 6: code = QW_KT_CONDITIONS; break;
    case 7: code = QE_DERIV_ERRORS; break;
    default: break;
  }
  if (fail != nullptr && qp_fail.code == QW_OVERFLOW_WARN) {
    std::memcpy(fail->message, qp_fail.message, sizeof fail->message);
    fail->code = QW_OVERFLOW_WARN;
    fail->errnum = qp_fail.errnum;
  }
  if (comm->flag < 0) {
    qel_report<QE_USER_STOP>(fail, kRoutine, comm->flag);
    if (fail != nullptr) fail->errnum = comm->flag;
  } else if (code == QE_DERIV_ERRORS) {
    qel_report<QE_DERIV_ERRORS>(fail, kRoutine, "\n  and/or the nonlinear constraints");
  } else if (code == QW_TOO_MANY_ITER) {
    qel_report<QW_TOO_MANY_ITER>(fail, kRoutine, local.iter);
  } else if (code != kNone) {
    qel_error_report(nullptr, code, kRoutine, fail);
  }
  if (rec.error == QE_NOT_APPEND_FILE)
    qel_report<QE_NOT_APPEND_FILE>(fail, kRoutine, rec.outfile);
  else if (rec.error == QE_NOT_CLOSE_FILE)
    qel_report<QE_NOT_CLOSE_FILE>(fail, kRoutine, rec.outfile);
  else if (rec.error == QE_WRITE_ERROR)
    qel_report<QE_WRITE_ERROR>(fail, kRoutine, rec.outfile);
  const Qel_PrintLevel pl = local.print_level;
  if (pl != Qel_NoPrint && pl != Qel_Iter && pl != Qel_Iter_Long && local.print_fun == nullptr) {
    if (status == 0) qel_print<PrintE04::QM_QPNL_ucc_opt_found>(&rec);
    if (status >= 0 && status <= 6) {
      if (fp_done)
        qel_print<PrintE04::QM_QPNL_ucc_final_obj_val>(&rec, objective);
      else if (fp_inform == 3)
        qel_print<PrintE04::QM_QPNL_ucc_min_sum_infeas>(&rec, suminf);
      else
        qel_print<PrintE04::QM_QPNL_ucc_final_sum_infeas>(&rec, suminf);
    }
  }
  if (ncnlin > 0) std::copy(cjac, cjac + static_cast<std::ptrdiff_t>(ncnlin) * n, local.conjac);
  std::copy(grad, grad + n, g);
  qel_report_success(kRoutine, fail);
  if (options != nullptr) {
    options->nf = comm->nf;
    options->iter = local.iter;
  }
  // The reserved vector goes with the work array.
  comm->print_work = nullptr;
  release_local();
}
