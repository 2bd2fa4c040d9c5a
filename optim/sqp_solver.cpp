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
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

constexpr const char *kName = "e04ucc";

// A print level the solver takes, with the argument's name for the report.
bool print_level_valid(int v, const char *name, QelErrorRecord *fail) {
  return qel_enum_in(fail, kName, name, v,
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
  return qel_check<QE_INT_OPT_ARG_LT>(!start_set || start >= 1, fail, kName, start_name, start, start_name, "1") &&
         qel_check<QE_INT_OPT_ARG_GT>(!start_set || start <= n, fail, kName, start_name, start, start_name, "n") &&
         qel_check<QE_INT_OPT_ARG_LT>(!stop_set || stop >= 1, fail, kName, stop_name, stop, stop_name, "1") &&
         qel_check<QE_INT_OPT_ARG_GT>(!stop_set || stop <= n, fail, kName, stop_name, stop, stop_name, "n") &&
         qel_check<QE_2_INT_OPT_ARG_CONS>(!start_set || !stop_set || start <= stop, fail, kName, start_name, start,
                                          stop_name, stop, start_name, "<=", stop_name);
}

// The checks of the caller's option record, in their order.
bool options_valid(int n, const QelOptimiserOptions *o, QelErrorRecord *fail) {
  const double eps = x02ajc();
  if (!qel_optimiser_options_valid(o, kName, fail) ||
      !qel_enum_in(fail, kName, "options.start", o->start, {Qel_StartNotSet, Qel_Cold, Qel_Warm}) ||
      !print_level_valid(o->print_level, "options.print_level", fail) ||
      !print_level_valid(o->minor_print_level, "options.minor_print_level", fail) ||
      !qel_check<QE_BAD_PARAM>(o->verify_grad >= Qel_ChkNotSet && o->verify_grad <= Qel_XCheckObjCon, fail, kName,
                               "options.verify_grad"))
    return false;
  if (checks_objective(o->verify_grad) &&
      !check_range_valid(n, o->obj_check_start, o->obj_check_stop, "options.obj_check_start",
                         "options.obj_check_stop", fail))
    return false;
  if (checks_constraints(o->verify_grad) &&
      !check_range_valid(n, o->con_check_start, o->con_check_stop, "options.con_check_start",
                         "options.con_check_stop", fail))
    return false;
  if (!qel_enum_in(fail, kName, "options.print_deriv", o->print_deriv,
                   {Qel_D_NotSet, Qel_D_NoPrint, Qel_D_Sum, Qel_D_Full}))
    return false;
  const char *r = kName;
  if (!qel_option_count_valid(o->max_iter, "options.max_iter", "max_iter >= ", r, fail) ||
      !qel_option_count_valid(o->minor_max_iter, "options.minor_max_iter", "minor_max_iter >= ", r, fail) ||
      !qel_option_positive_valid(o->inf_bound, "options.inf_bound", "inf_bound >", r, fail) ||
      !qel_option_positive_valid(o->inf_step, "options.inf_step", "inf_step >", r, fail) ||
      !qel_option_positive_valid(o->step_limit, "options.step_limit", "step_limit >", r, fail) ||
      !qel_option_fraction_valid(o->crash_tol, true, "options.crash_tol", "<= crash_tol <=", r, fail) ||
      !qel_option_fraction_valid(o->linesearch_tol, false, "options.linesearch_tol", "<= linesearch_tol <", r, fail))
    return false;
  const double f_low = qel_opt_unset(o->f_prec) ? math::pow(eps, 0.9) : o->f_prec;
  if (!qel_option_below_one_valid(o->f_prec, eps, "options.f_prec", "<= f_prec <", r, fail) ||
      !qel_option_below_one_valid(o->lin_feas_tol, eps, "options.lin_feas_tol", "<= lin_feas_tol <", r, fail) ||
      !qel_option_below_one_valid(o->nonlin_feas_tol, eps, "options.nonlin_feas_tol", "<= nonlin_feas_tol <", r,
                                  fail) ||
      !qel_option_below_one_valid(o->optim_tol, f_low, "options.optim_tol", "<= optim_tol <", r, fail) ||
      !qel_option_below_one_valid(o->c_diff_int, eps, "options.c_diff_int", "<= c_diff_int <", r, fail) ||
      !qel_option_below_one_valid(o->f_diff_int, eps, "options.f_diff_int", "<= f_diff_int <", r, fail))
    return false;
  return qel_optimiser_outfile_check(o, kName, fail);
}

// The merged options in `local`: the defaults, then the caller's accepted
// values.
void merge_options(int n, int nclin, int ncnlin, const QelOptimiserOptions *o, QelOptimiserOptions *local) {
  const double eps = x02ajc();
  QelOptimiserOptions &m = *local;
  m.name = kName;
  m.start = Qel_Cold;
  m.f_prec = math::pow(eps, 0.9);
  m.lin_feas_tol = std::sqrt(eps);
  m.nonlin_feas_tol = std::sqrt(eps);
  m.step_limit = 2.0;
  m.crash_tol = 0.01;
  m.inf_bound = 1e20;
  m.inf_step = 1e20;
  // The default limits in 64 bits, held to the int range.
  const auto limit = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 50, INT_MAX)); };
  const std::int64_t n64 = n, nclin64 = nclin, ncnlin64 = ncnlin;
  m.max_iter = limit(3 * (n64 + nclin64) + 10 * ncnlin64);
  m.minor_max_iter = limit(3 * (n64 + nclin64 + ncnlin64));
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
  m.optim_tol = math::pow(m.f_prec, 0.8);
  if (o != nullptr && !qel_opt_unset(o->optim_tol)) m.optim_tol = o->optim_tol;
  if (!inf_step_set && m.inf_bound > m.inf_step) m.inf_step = m.inf_bound;
  m.debug_iter = qel_iteration_after(m.max_iter);
  m.minor_debug_iter = qel_iteration_after(m.minor_max_iter);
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
      qel_report<QE_BOUND>(fail, kName, i + 1, i);
      return false;
    }
    if (bl[i] == bu[i] && std::fabs(bl[i]) >= bigbnd) {
      qel_report<QE_BOUND_EQ>(fail, kName, i + 1, i, i);
      return false;
    }
  }
  for (int k = 1; k <= nclin; ++k) {
    const int i = n + k - 1;
    if (bl[i] > bu[i]) {
      qel_report<QE_BOUND_LCON>(fail, kName, k, i);
      return false;
    }
    if (bl[i] == bu[i] && std::fabs(bl[i]) >= bigbnd) {
      qel_report<QE_BOUND_EQ_LCON>(fail, kName, k, i, i);
      return false;
    }
  }
  for (int k = 1; k <= ncnlin; ++k) {
    const int i = n + nclin + k - 1;
    if (bl[i] > bu[i]) {
      qel_report<QE_BOUND_NLCON>(fail, kName, k, i);
      return false;
    }
    if (bl[i] == bu[i] && std::fabs(bl[i]) >= bigbnd) {
      qel_report<QE_BOUND_EQ_NLCON>(fail, kName, k, i, i);
      return false;
    }
  }
  return true;
}

// The arrays the solver returns in the option record.  A record that holds
// the library's arrays of an earlier call gives them back first (a warm
// start keeps state, lambda and h); then each array is the caller's, or a
// new one placed in both records.  False when one cannot be had.
bool take_result_arrays(int n, int ncnlin, std::int64_t nctotl, QelOptimiserOptions *options,
                        QelOptimiserOptions *local) {
  using O = QelOptimiserOptions;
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
  const std::int64_t nn = n;
  bool have = qel_take_option_array(&O::state, &O::state_copy, nctotl, options, local);
  have = qel_take_option_array(&O::lambda, &O::lambda_copy, nctotl, options, local) && have;
  have = qel_take_option_array(&O::h, &O::h_copy, nn * nn, options, local) && have;
  if (ncnlin > 0) {
    have = qel_take_option_array(&O::conf, &O::conf_copy, ncnlin, options, local) && have;
    have = qel_take_option_array(&O::conjac, &O::conjac_copy, ncnlin * nn, options, local) && have;
  }
  return have;
}

// The options of the run: merged into `local`, listed, and the bounds and
// a warm start's states checked against them.  False after a report.
bool start_options(int n, int nclin, int ncnlin, const double *bl, const double *bu, QelOptimiserOptions *options,
                   QelOptimiserOptions *local, QelPrintRecord *rec, QelErrorRecord *fail) {
  merge_options(n, nclin, ncnlin, options, local);
  if (options != nullptr) options->name = kName;
  if (!qel_optimiser_print_record(local, kName, fail, rec)) return false;
  if (local->list == 1) qel_sqp_option_list(n, nclin, ncnlin, local, rec);
  if (qel_opt_unset(local->c_diff_int)) local->c_diff_int = math::pow(local->f_prec, 0.33);
  if (!bounds_valid(n, nclin, ncnlin, bl, bu, local->inf_bound, fail)) return false;
  if (local->start != Qel_Cold) {
    const int nctotl = n + nclin + ncnlin;
    for (int j = 0; j < nctotl; ++j)
      if (!qel_check<QE_STATE_VAL>(local->state[j] >= -2 && local->state[j] <= 4, fail, kName, j, j,
                                   local->state[j]))
        return false;
  }
  return true;
}

// One run of the solver after its checks: the arguments, the merged
// options, the records it shares with the major iterations, the parts of
// its work arrays and what the run came to.  The phases run in order, each
// only while nothing has ended the run.
struct SqpRun {
  // The arguments and the merged options.
  int n, nclin, ncnlin, nctotl;
  const double *ca;  // the linear constraints (one zero without them)
  int tdA;
  const double *bl, *bu;
  QelObjectiveFunction objfun;
  QelConstraintFunction confun;
  double *x, *g;
  QelOptimiserOptions &local;
  QelCallContext *comm;
  QelPrintRecord *rec;

  double eps, rootn, bigbnd;
  bool cold;
  int *istate;

  // The records shared with the derivative checks and the major iterations.
  QelDiffControl control{};
  int major_debug[6], active_debug[6], qp_debug[6];
  QelQpStrides strides{0, 0, 0};
  QelHessCondition cond{};
  QelIterationStatus st{};
  QelErrorRecord qp_fail{};  // the QP's warnings go to a record of their own
  QelWsSize size{1.0, 1.0, 1.0};
  QelMeritRecord merit{};
  QelSqpState s{};
  Qel_DerivLevel level = Qel_AllG_AllJ;
  QelDerivInfo info{};

  // The work arrays and their parts.
  int qp_loc[15], np_loc[28];
  int *iw = nullptr;
  double *w = nullptr;
  double *ax, *featol, *anorm, *wtinf, *wrk, *gq, *res, *res0, *t, *q, *p, *wrk1, *wrk2, *x0, *cmul, *rho, *cjac, *grad;
  int *kactiv, *kx, *needc;
  double *r, *c, *cjacu, *clamda, *aqp;
  int tdAqp;
  std::int64_t ax_at = 0;  // where the nclin values A x start in the double work array
  static constexpr double kNoLinearConstraint = 0.0;

  // What the run came to (kOptimal also while it goes on: nothing has
  // ended it), and how the feasibility phase's QP ended.
  QelSqpEnd end = QelSqpEnd::kOptimal;
  QelQpEnd fp_end = QelQpEnd::kOptimal;
  int nfun = 0, ngrad = 0, error_flag = 0;
  double objective = 0.0, fdnorm = 0.0, suminf = 0.0;
  bool fp_done = false;

  SqpRun(int n_, int nclin_, int ncnlin_, const double *a, int tda, const double *bl_, const double *bu_,
         QelObjectiveFunction objfun_, QelConstraintFunction confun_, double *x_, double *g_,
         QelOptimiserOptions &local_, QelCallContext *comm_, QelPrintRecord *rec_, const QelErrorRecord *fail)
      : n(n_), nclin(nclin_), ncnlin(ncnlin_), nctotl(n_ + nclin_ + ncnlin_),
        ca(nclin_ > 0 ? a : &kNoLinearConstraint), tdA(nclin_ > 0 ? tda : n_), bl(bl_), bu(bu_), objfun(objfun_),
        confun(confun_), x(x_), g(g_), local(local_), comm(comm_), rec(rec_), eps(x02ajc()),
        rootn(std::sqrt(static_cast<double>(n_))), bigbnd(local_.inf_bound), cold(local_.start == Qel_Cold),
        istate(local_.state) {
    qel_iteration_status_clear(&st);
    qp_fail.print = fail == nullptr || fail->print == 1;
    qp_fail.handler = fail != nullptr ? fail->handler : nullptr;
    merit = QelMeritRecord{1.0 / eps, 0.0, 1.0, 1.0, 1};
    s.unitq = 1;
  }

  // The part of the double work array that starts at the 1-based `loc`.
  double *wv(int loc) const { return w + (loc - 1); }

  // 6. Initial values of the call context, the counts and the controls.
  void initial_values() {
    qel_optimiser_run_start(comm, &local);
    comm->maj_prt = 0;
    comm->sqp_sol_prt = 0;
    comm->deriv_prt = 0;
    comm->reserved2 = 0;
    std::fill(g, g + n, 0.0);
    control.mode = qel_opt_unset(local.f_diff_int) ? 0 : (local.f_diff_int >= 0.0 ? 1 : 2);
    const bool needfd = local.obj_deriv == 0 || (local.con_deriv == 0 && ncnlin > 0);
    control.diff_level = needfd ? 1 : 0;
    debug_switches(local.debug_iter, local.debug, major_debug);
    debug_switches(local.debug_iter, local.debug, active_debug);
    debug_switches(local.minor_debug_iter, local.debug, qp_debug);
  }

  // 7. The sizes of the work arrays: false when they exceed what can be
  // addressed.
  bool work_sizes(std::int64_t *ints, std::int64_t *doubles) {
    int liwork = 0, lwork = 0;
    const int dims[3] = {n, n, n};
    if (!qel_sqp_workspace_layout(n, nclin, ncnlin, nctotl, &liwork, &lwork, qp_loc, np_loc, dims)) return false;
    *ints = liwork;
    // Then nclin values A x and, for a print function, n doubles of its own.
    ax_at = lwork;
    *doubles = ax_at + nclin + (local.print_fun != nullptr ? n : 0);
    return true;
  }

  // 7-11. The parts of the work arrays (cleared), the condition bound, the
  // feasibility tolerances and the start x0.
  void place_work(int *iwork, std::int64_t ints, double *work, std::int64_t doubles) {
    iw = iwork;
    w = work;
    std::fill(iw, iw + std::max<std::int64_t>(ints, 1), 0);
    std::fill(w, w + std::max<std::int64_t>(doubles, 1), 0.0);
    ax = w + ax_at;
    comm->print_work = local.print_fun != nullptr ? w + ax_at + nclin : nullptr;
    featol = wv(qp_loc[kQpLocFeatol]);
    anorm = wv(qp_loc[kQpLocAnorm]);
    wtinf = wv(qp_loc[kQpLocWtinf]);
    wrk = wv(qp_loc[kQpLocWrk]);
    gq = wv(qp_loc[kQpLocCq]);
    res = wv(qp_loc[kQpLocRes]);
    res0 = wv(qp_loc[kQpLocRes0]);
    t = wv(qp_loc[kQpLocT]);
    q = wv(qp_loc[kQpLocQ]);
    p = wv(qp_loc[kQpLocP]);
    wrk1 = wv(np_loc[kNpLocWrk1]);
    wrk2 = wv(np_loc[kNpLocWrk2]);
    x0 = wv(np_loc[kNpLocX1]);
    cmul = wv(np_loc[kNpLocCmul]);
    rho = wv(np_loc[kNpLocRho]);
    cjac = wv(np_loc[kNpLocCjac]);
    grad = wv(np_loc[kNpLocGrad]);
    kactiv = iw + (qp_loc[kQpLocKactiv] - 1);
    kx = iw + (np_loc[kNpLocKx] - 1);
    needc = iw + (np_loc[kNpLocNeedc] - 1);
    r = local.h;
    c = ncnlin > 0 ? local.conf : wrk2;
    cjacu = ncnlin > 0 ? local.conjac : wrk2;
    clamda = local.lambda;
    // The linear rows, then the Jacobian rows, with row stride n when there
    // are nonlinear constraints; else the caller's array as it stands.
    aqp = ncnlin > 0 ? wv(np_loc[kNpLocAqp]) : const_cast<double *>(ca);
    tdAqp = ncnlin > 0 ? n : tdA;
    strides = QelQpStrides{n, 0, n};

    cond = QelHessCondition{std::sqrt(std::max(1.0 / (100.0 * eps * n), 1e6)), 0.0, 0.0, 0.0};
    for (int j = 0; j < n + nclin; ++j)
      if (local.lin_feas_tol > 0.0) featol[j] = local.lin_feas_tol;
    for (int j = n + nclin; j < nctotl; ++j)
      if (local.nonlin_feas_tol > 0.0) featol[j] = local.nonlin_feas_tol;
    std::copy(x, x + n, x0);
  }

  // 12. The derivative-check record and the starting derivative level;
  // false when the record cannot be had.
  bool start_deriv_info() {
    if (qel_deriv_info_init(n, ncnlin, &info) == 0) return false;
    level = local.obj_deriv ? (local.con_deriv ? Qel_AllG_AllJ : Qel_AllG_SomeJ)
                            : (local.con_deriv ? Qel_SomeG_AllJ : Qel_SomeG_SomeJ);
    info.level = info.level_start = level;
    return true;
  }

  // One evaluation at x with the derivative check `check`, and its report;
  // res and res0 (2n doubles together) serve as the check's workspace.
  void evaluate_and_check(Qel_GradientCheck check, bool report) {
    const QelDiffProblem dp{n, ncnlin, n, n, confun, objfun, needc, bigbnd, local.f_prec, bl, bu, comm};
    const QelDiffArrays arrays{
        0.0, c, wrk1, wrk2, cjac, cjacu, grad, g, wv(np_loc[kNpLocFwdInt]), wv(np_loc[kNpLocCenInt])};
    const QelDerivCheckRanges ranges{check, local.obj_check_start, local.obj_check_stop, local.con_check_start,
                                     local.con_check_stop};
    int result = 0;
    qel_deriv_check(&level, &nfun, &ngrad, dp, qel_qp_two_norm(n, x), x, &objective, arrays, c, local.f_diff_int,
                    local.c_diff_int, &fdnorm, res, &control, major_debug, ranges, &result, &info);
    if (comm->flag < 0) {
      end = QelSqpEnd::kUserStop;
      return;
    }
    if (result == QE_DERIV_ERRORS) end = QelSqpEnd::kDerivativeErrors;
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
      qel_deriv_check_print(ranges, n, x, grad, ncnlin, cjac, n, &info, rec);
    }
  }

  // 14-17. The weights of the feasibility problem, the crash, the Hessian
  // factor and the working-set factorisation, then the feasibility phase
  // for the bounds and linear constraints (kLinearInfeasible when it fails).
  void feasibility_phase() {
    size.asize = 0.0;
    for (int i = 0; i < nclin; ++i) {
      anorm[i] = qel_qp_two_norm(n, ca + static_cast<std::ptrdiff_t>(i) * tdA);
      size.asize = std::max(size.asize, anorm[i]);
    }
    double fmin = featol[0];
    for (int j = 0; j < n + nclin; ++j) fmin = std::min(fmin, std::fabs(featol[j]));
    for (int j = 0; j < n + nclin; ++j) wtinf[j] = featol[j] / fmin;

    // The crash.
    int nartif = 0;
    e04ncu(cold ? 1 : 0, nclin, n + nclin, &s.nactiv, &nartif, &s.nfree, n, tdA, istate, kactiv, bigbnd,
           local.crash_tol, ca, ax, bl, bu, x, wrk1, active_debug);

    // The Hessian factor and the working-set factorisation.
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
      qel_qp_add_constraints(&s.unitq, &inform, 1, nact1, &s.nactiv, &s.nz, &s.nfree, nrank, &nrejtd, 0, 0, n,
                             strides.tdQ, tdA, n, strides.tdT, istate, kactiv, kx, 1.0 / std::sqrt(eps), ca, r, t, res,
                             gq, q, wrk, wrk1, wrk2, &qp_fail, active_debug, &size);
    }

    // The feasibility phase, with the minor iterations' limits and print
    // level.
    int rowerr = 0, jmax = 0, nzr = 0, numinf = 0, fp_iter = 0, alloc_fail = 0;
    double errmax = 0.0, ctx = 0.0, ssq = 0.0;
    e04nch(0, &rowerr, s.unitq, nclin, s.nactiv, s.nfree, nrank, s.nz, n, n + nclin, strides.tdQ, tdA, n,
           strides.tdT, istate, kactiv, kx, &jmax, &errmax, &ctx, &s.xnorm, ca, ax, bl, bu, gq, res, res0, featol, r,
           t, x, q, p, wrk, active_debug);
    const int saved_max = local.max_iter, saved_debug = local.debug_iter;
    const Qel_PrintLevel saved_print = local.print_level;
    local.max_iter = local.minor_max_iter;
    local.print_level = local.minor_print_level;
    local.debug_iter = local.minor_debug_iter;
    fp_end = qel_qp_solve(QelQpProblem{"FP", 0, 0, nclin, n + nclin, nrank, n, tdA, n, 0.0, bl, bu, ca, featol},
                          QelQpWorkingSetRefs{&s.unitq, &s.nactiv, &s.nfree, &s.nz, istate, kactiv, kx},
                          QelQpState{&fp_iter, &nzr, &numinf, &ctx, &ssq, &suminf, &s.xnorm, clamda, ax, r, x},
                          QelQpShared{&local, comm, rec, &st, &qp_fail, w, qp_loc, &strides, qp_debug, &size,
                                      active_debug, &alloc_fail});
    local.max_iter = saved_max;
    local.print_level = saved_print;
    local.debug_iter = saved_debug;
    if (fp_end != QelQpEnd::kOptimal) {
      end = QelSqpEnd::kLinearInfeasible;
    } else {
      fp_done = true;
      if (local.minor_print_level != Qel_NoPrint && local.print_fun == nullptr)
        qel_print<PrintE04::QM_QPNL_ucc_lin_con_feas>(rec);
    }
  }

  // 18, 19. A warm start's factor refactorised when ill-conditioned; the
  // evaluation (and check) at the feasible point.
  void evaluate_at_feasible_point() {
    if (!cold) {
      const char *fro = "F", *lower = "L", *nonunit = "N";
      cond.rfrobn = dlantr_(fro, lower, nonunit, &n, &n, r, &n, wrk, 1, 1, 1);
      double drmax = 0.0, drmin = 0.0;
      int overflow = 0;
      qel_vec_abs_max_min(n, r, n + 1, &drmax, &drmin);
      const double rcond = qel_safe_div(drmax, drmin, &overflow);
      if (rcond > cond.rcndbd || 100.0 * rootn * drmax < cond.rfrobn) {
        if (local.print_level != Qel_NoPrint && local.print_fun == nullptr)
          qel_print<PrintE04::QM_QPNL_ucc_bad_init_hess_r_refact>(rec);
        qel_hess_refactor(s.unitq, n, s.nfree, s.nz, strides.tdQ, n, iw + (np_loc[kNpLocPerm] - 1), kx, gq, r, q, p,
                          res, &cond);
      }
    }
    double d2 = 0.0;
    for (int j = 0; j < n; ++j) d2 += (x0[j] - x[j]) * (x0[j] - x[j]);
    const double dx0 = std::sqrt(d2);
    if (is_x_check(local.verify_grad)) {
      if (dx0 > 10.0 * eps) evaluate_and_check(Qel_NoCheck, false);
    } else {
      evaluate_and_check(local.verify_grad, local.verify_grad >= Qel_SimpleCheck);
    }
  }

  // 20-22. The gradient in the basis of the working set, the Jacobian rows
  // and the nonlinear part of the working set; the major iterations; the
  // factor of the Hessian in the variables themselves.
  void major_iterations() {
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

    s.objf = objective;
    s.fdnorm = fdnorm;
    s.nfun = nfun;
    s.ngrad = ngrad;
    QelSqpProblem pb{n,     nclin, ncnlin, nctotl, tdAqp,  objfun, confun, aqp, ax, bl, bu,     c,      cjacu,
                     clamda, g,    r,      x,      istate, iw,     w,      qp_loc, np_loc};
    const QelSqpOutcome outcome = e04ucz(pb, &s, &control, &local, comm, rec, &st, &qp_fail, &strides, qp_debug,
                                         &size, &merit, &cond, active_debug, major_debug, &error_flag);
    end = outcome.end;
    objective = s.objf;
    local.iter = s.majits;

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

  bool going_on() const { return end == QelSqpEnd::kOptimal; }

  // 13-22. The phases after the set-up, each while the run goes on.
  void solve() {
    if (is_x_check(local.verify_grad)) evaluate_and_check(local.verify_grad, true);
    if (going_on()) feasibility_phase();
    if (going_on()) evaluate_at_feasible_point();
    qel_deriv_info_free(&info);
    if (going_on()) major_iterations();
  }
};

// The report of how the run ended, other than by a user stop (nothing when
// it found the optimum).
void report_end(QelSqpEnd end, int iter, QelErrorRecord *fail) {
  switch (end) {
    case QelSqpEnd::kNotConverged: qel_report<QW_NOT_CONVERGED>(fail, kName); break;
    case QelSqpEnd::kLinearInfeasible: qel_report<QW_LIN_NOT_FEASIBLE>(fail, kName); break;
    case QelSqpEnd::kNonlinearInfeasible: qel_report<QW_NONLIN_NOT_FEASIBLE>(fail, kName); break;
    case QelSqpEnd::kIterationLimit: qel_report<QW_TOO_MANY_ITER>(fail, kName, iter); break;
    case QelSqpEnd::kConditionsNotMet: qel_report<QW_KT_CONDITIONS>(fail, kName); break;
    case QelSqpEnd::kDerivativeErrors:
      qel_report<QE_DERIV_ERRORS>(fail, kName, "\n  and/or the nonlinear constraints");
      break;
    case QelSqpEnd::kOptimal:
    case QelSqpEnd::kUserStop: break;
  }
}

// The report of the run: its code (a warning of the QP first, then a user
// stop, derivative errors or the run's end), a failure of the output, and
// the closing lines.
void report_outcome(const SqpRun &run, QelErrorRecord *fail) {
  if (fail != nullptr && run.qp_fail.code == QW_OVERFLOW_WARN) {
    std::memcpy(fail->message, run.qp_fail.message, sizeof fail->message);
    fail->code = QW_OVERFLOW_WARN;
    fail->errnum = run.qp_fail.errnum;
  }
  if (run.comm->flag < 0) {
    qel_report<QE_USER_STOP>(fail, kName, run.comm->flag);
    if (fail != nullptr) fail->errnum = run.comm->flag;
  } else {
    report_end(run.end, run.local.iter, fail);
  }
  qel_optimiser_print_error(*run.rec, kName, fail);
  const Qel_PrintLevel pl = run.local.print_level;
  if (pl != Qel_NoPrint && pl != Qel_Iter && pl != Qel_Iter_Long && run.local.print_fun == nullptr) {
    if (run.end == QelSqpEnd::kOptimal) qel_print<PrintE04::QM_QPNL_ucc_opt_found>(run.rec);
    if (run.end != QelSqpEnd::kDerivativeErrors && run.end != QelSqpEnd::kUserStop) {
      if (run.fp_done)
        qel_print<PrintE04::QM_QPNL_ucc_final_obj_val>(run.rec, run.objective);
      else if (run.fp_end == QelQpEnd::kInfeasible)
        qel_print<PrintE04::QM_QPNL_ucc_min_sum_infeas>(run.rec, run.suminf);
      else
        qel_print<PrintE04::QM_QPNL_ucc_final_sum_infeas>(run.rec, run.suminf);
    }
  }
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void e04ucc(int n, int nclin, int ncnlin, const double a[], int tda, const double bl[], const double bu[],
                       QelObjectiveFunction objfun, QelConstraintFunction confun, double x[], double *objf, double g[],
                       QelOptimiserOptions *options, QelCallContext *comm, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "nclin", nclin, 0, "0") ||
      !qel_int_at_least(fail, kName, "ncnlin", ncnlin, 0, "0") ||
      (nclin > 0 && !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n)))
    return;
  if (!qel_arrays_given(fail, kName,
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
  const std::int64_t nctotl = static_cast<std::int64_t>(n) + nclin + ncnlin;
  if (nctotl > INT32_MAX) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }

  // 1-5. The call context, the local option record with the arrays the
  // solver returns, the merged options and the checks that need them.
  QelCallContext local_comm{};
  if (comm == nullptr) comm = &local_comm;
  QelLocalOptions local(options == nullptr);
  if (!take_result_arrays(n, ncnlin, nctotl, options, local.get())) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  QelPrintRecord rec{};
  if (!start_options(n, nclin, ncnlin, bl, bu, options, local.get(), &rec, fail)) return;

  // 6-12. Initial values, the work arrays and the derivative-check record.
  SqpRun run(n, nclin, ncnlin, a, tda, bl, bu, objfun, confun, x, g, *local.get(), comm, &rec, fail);
  run.initial_values();
  std::int64_t ints = 0, doubles = 0;
  if (!run.work_sizes(&ints, &doubles)) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  Workspace<int> iwork(ints);
  Workspace<double> work(doubles);
  if (!iwork || !work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  run.place_work(iwork.get(), ints, work.get(), doubles);
  if (!run.start_deriv_info()) {
    qel_deriv_info_free(&run.info);
    comm->print_work = nullptr;  // it pointed into the work array
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }

  // 13-22. The computation, then its report.
  run.solve();
  if (run.nfun > 0 || run.s.nfun > 0) *objf = run.objective;
  report_outcome(run, fail);
  if (ncnlin > 0) std::copy(run.cjac, run.cjac + static_cast<std::ptrdiff_t>(ncnlin) * n, local.get()->conjac);
  std::copy(run.grad, run.grad + n, g);
  qel_report_success(kName, fail);
  if (options != nullptr) {
    options->nf = comm->nf;
    options->iter = local.get()->iter;
  }
  // The reserved vector goes with the work array.
  comm->print_work = nullptr;
}
