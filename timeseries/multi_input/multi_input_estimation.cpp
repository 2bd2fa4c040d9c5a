// g13bec: estimation of a multi-input model.  Checks the arguments and the
// option record, assigns the result arrays (the library's own unless the
// caller placed arrays of its own in the record), runs the fitting core
// (multi_input_fit.cpp), maps its outcome to an error code, prints the
// results and writes the arrays back into the caller's record.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "timeseries/multi_input/internal.h"

namespace qel {

// Fails at the first check that is broken and reports it: arimav present and a valid ARIMA order
// set, then (with inputs) the record, its entry count, `between`, the types and finally the delays
// and orders.
bool qel_tsa_model_orders(QelErrorRecord *fail, const char *routine, const QelArimaOrders *arimav, int nseries,
                          const QelTransfOrdersArray *transfv, TsaCallback<bool()> between) {
  if (!qel_arrays_given(fail, routine, {{arimav, "arimav"}})) return false;
  if (!qel_arima_orders_valid(fail, routine, arimav, "arimav", false)) return false;
  if (nseries <= 1) return true;
  // Only a record that g13byc has initialised carries kTsaMarker2 and a non-null b.
  if (transfv == nullptr || transfv->marker != kTsaMarker2 || transfv->b == nullptr) {
    qel_report<QE_G13_ORDERS_NOT_INIT>(fail, routine);
    return false;
  }
  // The entry count is the distance from b to q, so the record's b and q arrays must be laid out
  // one after the other. For example, a record made for 4 series has 3 entries; nseries 5 needs 4
  // and is refused, with 4 reported against 5.
  const std::int64_t entries = transfv->q - transfv->b;
  if (entries < nseries - 1) {
    qel_report<QE_NSER_INCONSIST>(fail, routine, entries + 1, nseries);
    return false;
  }
  // The routine's own checks see a record that is present and long enough, but types and orders
  // that are not yet checked.
  if (between && !between()) return false;
  for (int i = 0; i < nseries - 1; ++i) {
    const int r = transfv->r[i];
    if (r < 1 || r > 3) {
      qel_report<QE_INT_ARRAY_2>(fail, routine, r, "transfv.r", i, "transfv.r", 1, "<= r[i] <=", 3);
      return false;
    }
  }
  // The delay and the orders of each transfer function must be orders.
  const struct {
    const int *v;
    const char *rule;
  } members[3] = {{transfv->b, "transfv->b[i] >= 0"}, {transfv->q, "transfv->q[i] >= 0"},
                  {transfv->p, "transfv->p[i] >= 0"}};
  for (const auto &m : members)
    for (int i = 0; i < nseries - 1; ++i)
      if (!qel_check<QE_CONSTRAINT>(m.v[i] >= 0, fail, routine, m.rule)) return false;
  return true;
}

bool qel_tsa_copy_orders(QelErrorRecord *fail, const char *routine, const QelTransfOrdersArray *transfv, int nseries,
                         const Workspace<int> &orders) {
  // With one series there are no inputs, so the block is neither needed nor checked; an empty
  // Workspace is then acceptable.
  const std::int64_t n = nseries - 1;
  if (n <= 0) return true;
  if (!orders) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  // Layout used by TsaModel and by the two counts below: b at [0, n), q at [n, 2n), p at [2n, 3n),
  // r at [3n, 4n).
  int *block = orders.get();
  std::copy(transfv->b, transfv->b + n, block);
  std::copy(transfv->q, transfv->q + n, block + n);
  std::copy(transfv->p, transfv->p + n, block + 2 * n);
  std::copy(transfv->r, transfv->r + n, block + 3 * n);
  return true;
}

std::int64_t qel_tsa_state_length(const QelArimaOrders *a, int ninputs, const int *orders) {
  const std::int64_t s = a->s;
  // Computed as s(bigp + bigd) + max(p, s bigq) + q + d in 64 bits. For example, p=1, d=1, q=1,
  // bigp=0, bigd=1, bigq=1, s=12 gives 12 + 12 + 1 + 1 = 26.
  std::int64_t l = s * (static_cast<std::int64_t>(a->bigp) + a->bigd) + std::max<std::int64_t>(a->p, s * a->bigq) +
                   a->q + a->d;
  // Only inputs of type 2 or 3 add b + q + p. A type-2 input with b=2, q=1, p=1 raises 26 to 30.
  for (int i = 0; i < ninputs; ++i)
    if (orders[3 * ninputs + i] > 1)
      l += static_cast<std::int64_t>(orders[i]) + orders[ninputs + i] + orders[2 * ninputs + i];
  return l;
}

std::int64_t qel_tsa_parameter_count(const QelArimaOrders *a, int ninputs, const int *orders) {
  // The trailing 1 is the constant. A type-1 input adds its one coefficient; any other type adds q
  // + p + 1. For p=q=1 and one type-3 input with q=2, p=1, the count is 3 + 4 = 7.
  std::int64_t n = static_cast<std::int64_t>(a->p) + a->q + a->bigp + a->bigq + 1;
  for (int i = 0; i < ninputs; ++i)
    n += orders[3 * ninputs + i] == 1
             ? 1
             : static_cast<std::int64_t>(orders[ninputs + i]) + orders[2 * ninputs + i] + 1;
  return n;
}

bool qel_tsa_differenced_count(QelErrorRecord *fail, const char *routine, const QelArimaOrders *arimav, int nxxy,
                               std::int64_t &nd) {
  if (!qel_arima_orders_valid(fail, routine, arimav, "arimav", false)) return false;
  // The product s bigd is taken in 64 bits. For nxxy=100, d=1, s=12, bigd=1 this gives nd = 87.
  nd = nxxy - (arimav->d + static_cast<std::int64_t>(arimav->s) * arimav->bigd);
  if (nd >= 1) return true;
  qel_report<QE_DIFORDER_LEN_INCONSIST>(fail, routine, nxxy, arimav->d, arimav->s, arimav->bigd);
  return false;
}

bool qel_tsa_assign_array(double **ptr, double **saved, std::int64_t count, bool needed) {
  // An array already in the record, whether the caller's or left from before, is kept and neither
  // replaced nor allocated.
  if (*ptr != nullptr) return true;
  if (!needed) return true;
  Workspace<double> block(count);
  if (!block) return false;
  *ptr = *saved = block.release();
  return true;
}

bool qel_tsa_assign_series_arrays(const QelTsaOptions *caller, QelTsaOptions &local, std::int64_t rows, int ninputs,
                                  std::int64_t lstate) {
  // This is set before any allocation, so the arrays placed before a failure are still accounted
  // for.
  local.arrays_assigned = 1;
  local.tdfiltered_inputs =
      caller != nullptr && caller->filtered_inputs != nullptr ? caller->tdfiltered_inputs : ninputs;
  // A caller's state array with its length set is written no further.
  const bool own_state = local.state == nullptr;
  // When the state array came from the caller (local.state was copied from it, so caller is
  // non-null), the caller's lenstate is used. Otherwise lstate is narrowed to int; g13bec refuses
  // an lstate above INT_MAX after this call.
  local.lenstate = !own_state && caller->lenstate >= 0 ? caller->lenstate : static_cast<int>(lstate);
  // Short-circuits, so after a failed allocation the later arrays stay unplaced. Filtered inputs
  // are needed only with inputs, and the state set only when lstate > 0.
  return qel_tsa_assign_array(&local.filtered_inputs, &local.filtered_inputs_saved, rows * ninputs, ninputs > 0) &&
         qel_tsa_assign_array(&local.noise, &local.noise_saved, rows, true) &&
         qel_tsa_assign_array(&local.state, &local.state_saved, lstate, lstate > 0);
}

bool qel_tsa_caller_strides(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller, int npara,
                            int ninputs) {
  if (caller == nullptr) return true;
  // Only an array the caller placed itself (differing from its saved copy) is checked. A library
  // array left from an earlier call is not checked.
  if (npara >= 0 && caller->par_corr != nullptr && caller->par_corr != caller->par_corr_saved &&
      caller->tdpar_corr < npara) {
    qel_report<QE_BAD_PARAM>(fail, routine, "options.tdpar_corr");
    return false;
  }
  if (caller->filtered_inputs != nullptr && caller->filtered_inputs != caller->filtered_inputs_saved &&
      caller->tdfiltered_inputs < ninputs) {
    qel_report<QE_BAD_PARAM>(fail, routine, "options.tdfiltered_inputs");
    return false;
  }
  return true;
}

// Each failed outcome maps to exactly one error code. kDone leaves the record untouched, so an
// earlier success or print error report stands.
void qel_tsa_report_outcome(QelErrorRecord *fail, const char *routine, TsaFitOutcome outcome, int max_iter) {
  switch (outcome) {
    case TsaFitOutcome::kDone:
      break;
    case TsaFitOutcome::kDeltaTest:
      qel_report<QE_DELTA_TEST_FAILED>(fail, routine);
      break;
    case TsaFitOutcome::kNoWorkspace:
      qel_report<QE_ALLOC_FAIL>(fail, routine);
      break;
    case TsaFitOutcome::kNotSolvable:
      qel_report<QE_SOLUTION_FAIL_CONV>(fail, routine);
      break;
    case TsaFitOutcome::kNotInvertible:
      qel_report<QE_MAT_NOT_POS_DEF>(fail, routine);
      break;
    case TsaFitOutcome::kNoiseTest:
      qel_report<QE_ARIMA_TEST_FAILED>(fail, routine);
      break;
    case TsaFitOutcome::kIterationLimit:
      qel_report<QE_ITER_FAIL_NIT>(fail, routine, max_iter);
      break;
    case TsaFitOutcome::kStateShort:  // an inconsistency of the arrays the routine gave
      qel_report<QE_INTERNAL_ERROR>(fail, routine);
      break;
  }
}

void qel_tsa_write_back(QelTsaOptions *caller, QelTsaOptions &local, bool estimation) {
  if (caller == nullptr) {
    g13xzc(&local);
    return;
  }
  // The pointer always passes to the caller. The saved copy changes only when the local record
  // allocated the array, so a caller's own array keeps the caller's saved pointer.
  const auto take = [](double *&to, double *&to_saved, double *from, double *from_saved) {
    to = from;
    if (from_saved != nullptr) to_saved = from_saved;
  };
  if (estimation) {
    caller->iter = local.iter;
    take(caller->par_corr, caller->par_corr_saved, local.par_corr, local.par_corr_saved);
    caller->tdpar_corr = local.tdpar_corr;
    take(caller->res, caller->res_saved, local.res, local.res_saved);
    caller->nres = local.nres;
  }
  take(caller->filtered_inputs, caller->filtered_inputs_saved, local.filtered_inputs, local.filtered_inputs_saved);
  // A stride of 0 tells the caller that no filtered inputs were produced.
  caller->tdfiltered_inputs = local.filtered_inputs != nullptr ? local.tdfiltered_inputs : 0;
  take(caller->noise, caller->noise_saved, local.noise, local.noise_saved);
  take(caller->state, caller->state_saved, local.state, local.state_saved);
  caller->lenstate = local.lenstate;
  caller->nstate = local.nstate;
}

namespace {

constexpr const char *kName = "g13bec";

// The checks of the caller's option record, when given.
bool options_valid(QelErrorRecord *fail, const QelTsaOptions *caller) {
  if (caller == nullptr) return true;
  if (!qel_check<QE_G13_OPTIONS_NOT_INIT>(qel_tsa_options_initialised(*caller), fail, kName)) return false;
  if (!qel_enum_in(fail, kName, "options.print_level", caller->print_level,
                   {Qel_PrintNotSet, Qel_NoPrint, Qel_Soln, Qel_Iter, Qel_Soln_Iter, Qel_Soln_Iter_Full}))
    return false;
  // An empty outfile skips the file test entirely.
  if (caller->outfile[0] != '\0' && !qel_tsa_outfile_check(fail, kName, caller)) return false;
  if (!qel_enum_in(fail, kName, "options.cfixed", caller->cfixed, {0, 1})) return false;
  if (!qel_enum_in(fail, kName, "options.criteria", caller->criteria,
                   {Qel_CriteriaNotSet, Qel_LeastSquares, Qel_Exact, Qel_Marginal}))
    return false;
  // An unset member passes its checks; a NaN fails them.
  const double unset = kTsaUnsetReal;
  // The && chain stops at the first failure, so only one error is reported. The accepted ranges
  // are max_iter >= 0, alpha > 0, beta > 1, delta >= 1 and 0 <= gamma < 1.
  return (caller->max_iter == kTsaUnsetInt ||
          qel_int_at_least(fail, kName, "options.max_iter", caller->max_iter, 0, "0")) &&
         (caller->alpha == unset || qel_real_above(fail, kName, "options.alpha", caller->alpha, 0.0, "0.0")) &&
         (caller->beta == unset || qel_real_above(fail, kName, "options.beta", caller->beta, 1.0, "1.0")) &&
         (caller->delta == unset || qel_real_at_least(fail, kName, "options.delta", caller->delta, 1.0, "1.0")) &&
         qel_check<QE_REAL_ARG_GE>(!(caller->gamma >= 1.0), fail, kName, "options.gamma", "1.0", "options.gamma",
                                   caller->gamma) &&
         (caller->gamma == unset || qel_real_at_least(fail, kName, "options.gamma", caller->gamma, 0.0, "0.0"));
}

// The checks of the arguments before the orders record is copied: nseries,
// tdxxy, the arrays, the differenced length nd and the model's orders.
bool arguments_valid(QelErrorRecord *fail, const QelArimaOrders *arimav, int nseries,
                     const QelTransfOrdersArray *transfv, const double *para, int nxxy, const double *xxy, int tdxxy,
                     const double *sd, const double *rss, const double *objf, const double *df, std::int64_t &nd) {
  if (!qel_int_at_least(fail, kName, "nseries", nseries, 1, "1")) return false;
  // A row of xxy holds the ninputs inputs and then the output, so its stride must be at least
  // nseries.
  if (!qel_int_at_least_arg(fail, kName, "tdxxy", tdxxy, "nseries", nseries)) return false;
  if (!qel_arrays_given(fail, kName,
                        {{arimav, "arimav"}, {para, "para"}, {xxy, "xxy"}, {sd, "sd"}, {rss, "rss"}, {objf, "objf"},
                         {df, "df"}}))
    return false;
  // nd comes first because the residual array is sized by it. It also validates arimav before
  // qel_tsa_model_orders checks the inputs.
  if (!qel_tsa_differenced_count(fail, kName, arimav, nxxy, nd)) return false;
  return qel_tsa_model_orders(fail, kName, arimav, nseries, transfv);
}

// The labels and series of the parameters, which the core fills in, and
// the monitor's and the result block's view of an iterate.
struct ParameterLabels {
  // These are references to g13bec's workspaces, which the core fills through the labels callback,
  // so every status built later sees the filled labels.
  Workspace<int> &kind;
  Workspace<int> &series;
  int npara;
  int nest;  // the number of parameters estimated
  QelTsaStatus status(int iter, double s, double f, const double *p, const double *sdv, double dfv) const {
    return QelTsaStatus{iter, s, f, p, sdv, dfv, npara, nest, kind.get(), series.get()};
  }
};

// The report: the core's outcome, then the result block and, after a
// fit, the outcome of the printing.
void report(QelErrorRecord *fail, TsaFitOutcome outcome, QelTsaOptions &effective, QelPrintRecord &print,
            QelCallContext &comm, const ParameterLabels &labels, const QelTsaOptions &local, const double *para,
            const double *sd, double rss, double objf, double df) {
  // The core's error is recorded before the result block, which is printed even after a failed
  // fit, with the iteration count reached.
  qel_tsa_report_outcome(fail, kName, outcome, effective.max_iter);
  effective.iter = local.iter;
  const QelTsaStatus st = labels.status(local.iter, rss, objf, para, sd, df);
  qel_tsa_result(&effective, &print, &comm, &st);
  if (outcome != TsaFitOutcome::kDone) return;
  // Print errors are reported only after a successful fit, so they never replace the core's error.
  if (print.error == 78)
    qel_report<QE_NOT_APPEND_FILE>(fail, kName, print.outfile);
  else if (print.error == 79)
    qel_report<QE_NOT_CLOSE_FILE>(fail, kName, print.outfile);
  else if (print.error == 80)
    qel_report<QE_WRITE_ERROR>(fail, kName, print.outfile);
  else
    qel_report_success(kName, fail);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g13bec(QelArimaOrders *arimav, int nseries, QelTransfOrdersArray *transfv, double para[], int npara,
                       int nxxy, const double xxy[], int tdxxy, double sd[], double *rss, double *objf, double *df,
                       QelTsaOptions *options, QelErrorRecord *fail) {
  // The record is cleared first, so a success or error report always comes from this call.
  qel_clear_record(fail);
  QelTsaOptions *caller = options;

  // The checks.
  if (!options_valid(fail, caller)) return;
  std::int64_t nd = 0;
  if (!arguments_valid(fail, arimav, nseries, transfv, para, nxxy, xxy, tdxxy, sd, rss, objf, df, nd)) return;
  const int ninputs = nseries - 1;
  // The size is computed in 64 bits; with a single series the block is empty.
  Workspace<int> orders(4 * static_cast<std::int64_t>(ninputs));
  if (!qel_tsa_copy_orders(fail, kName, transfv, nseries, orders)) return;
  // With one series, no ARMA terms and a fixed constant, the model has no parameter left to
  // estimate.
  if (caller != nullptr && nseries == 1 && arimav->p + arimav->q + arimav->bigp + arimav->bigq == 0 &&
      caller->cfixed == 1)
    return qel_report<QE_INVALID_NSER>(fail, kName);
  // A caller's arrays are written with the caller's strides: they must
  // hold a row of the results.
  if (!qel_tsa_caller_strides(fail, kName, caller, npara, ninputs)) return;

  // The result arrays.  The caller's record takes them at once, on every
  // exit from here: an allocation failure leaves those already assigned to
  // g13xzc.
  QelTsaOptions local;
  g13bxc(&local);
  // The state length is clamped at 0 so that a negative length never reaches the allocator.
  const std::int64_t lstate = std::max<std::int64_t>(qel_tsa_state_length(arimav, ninputs, orders.get()), 0);
  // np is at least 1, so par_corr (np by np) and zero_sd always have storage even when npara is 0.
  const std::int64_t np = std::max(npara, 1);
  if (caller != nullptr) {
    // The library arrays of an earlier call are released before new ones are placed.
    if (caller->arrays_assigned == 1) g13xzc(caller);
    caller->arrays_assigned = 1;
    // Whatever arrays the caller's record now holds are used in place of the library's.
    local.par_corr = caller->par_corr;
    local.res = caller->res;
    local.filtered_inputs = caller->filtered_inputs;
    local.noise = caller->noise;
    local.state = caller->state;
  }
  // The caller's stride applies only to its own par_corr; a library par_corr gets npara.
  local.tdpar_corr = caller != nullptr && caller->par_corr != nullptr ? caller->tdpar_corr : npara;
  const bool assigned = qel_tsa_assign_array(&local.par_corr, &local.par_corr_saved, np * np, true) &&
                        qel_tsa_assign_array(&local.res, &local.res_saved, nd, true) &&
                        qel_tsa_assign_series_arrays(caller, local, nxxy, ninputs, lstate);
  local.nres = static_cast<int>(nd);
  // It is made before the allocation check, so the return there also hands over or releases
  // whatever was placed.
  const TsaWriteBack write_back(caller, local, true);
  // lenstate and the core's state count are ints, so a longer state set is refused like a failed
  // allocation.
  if (!assigned || lstate > INT_MAX) return qel_report<QE_ALLOC_FAIL>(fail, kName);

  // The options, and the check of the parameter count.
  QelTsaOptions effective;
  QelPrintRecord print;
  if (!qel_g13bec_options(fail, &effective, caller, &print, nseries)) return;
  // The result block is not printed: no iteration produced its values.
  if (npara != qel_tsa_parameter_count(arimav, ninputs, orders.get()))
    return qel_report<QE_NPARA_MR_MT_INCONSIST>(fail, kName);
  // cfixed 0 means the constant is estimated; cfixed 1 keeps it at its value in para.
  const bool estimate_constant = effective.cfixed == 0;

  // The fit, monitored at each iterate.
  int mr[7];
  // mr receives the seven noise orders in the order TsaModel expects: p, d, q, bigp, bigd, bigq,
  // s.
  qel_arima_orders_vector(arimav, mr);
  // The four pointers follow the b, q, p, r layout of qel_tsa_copy_orders.
  const TsaModel model{mr, ninputs, orders.get(), orders.get() + ninputs, orders.get() + 2 * ninputs,
                       orders.get() + 3 * ninputs};
  // The labels and series of the parameters, and the zero standard
  // deviations the monitor shows.
  Workspace<int> kind(npara), series(npara);
  Workspace<double> zero_sd(np);
  if (!kind || !series || !zero_sd) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  // The label and series arrays start at zero because the core fills them only through the labels
  // callback.
  std::fill(kind.get(), kind.get() + npara, 0);
  std::fill(series.get(), series.get() + npara, 0);
  std::fill(zero_sd.get(), zero_sd.get() + np, 0.0);
  QelCallContext comm{};
  // The constant counts among the estimated parameters only when it is estimated. For example,
  // npara 5 with cfixed 1 gives nest 4.
  const ParameterLabels labels{kind, series, npara, npara - 1 + (estimate_constant ? 1 : 0)};
  // The callbacks are left empty here because TsaCallback must bind the named lambdas below.
  TsaFitSettings set{qel_tsa_fit_criterion(effective.criteria),
                     effective.max_iter,
                     effective.alpha,
                     effective.beta,
                     effective.delta,
                     effective.gamma,
                     estimate_constant,
                     false,
                     {},
                     {}};
  const auto monitor = [&](int iter, double s, double f, const double *p) {
    // Iterates past the limit are not shown. df is read through the caller's pointer at the time
    // of the iterate.
    if (iter > effective.max_iter) return;
    const QelTsaStatus st = labels.status(iter, s, f, p, zero_sd.get(), *df);
    qel_tsa_monitor(&effective, &print, &comm, &st);
  };
  const auto fill_labels = [&](const int *k, const int *m) {
    std::copy(k, k + npara, kind.get());
    std::copy(m, m + npara, series.get());
  };
  // TsaCallback keeps only references, and both lambdas live until g13bec returns, beyond
  // qel_tsa_fit.
  set.monitor = monitor;
  set.labels = fill_labels;
  // sd, rss, objf and df go straight to the caller; the other results go to the local record's
  // arrays with its strides and lengths.
  TsaFitOutputs out{sd,
                    rss,
                    objf,
                    df,
                    &local.iter,
                    local.par_corr,
                    local.tdpar_corr,
                    local.res,
                    local.filtered_inputs,
                    local.tdfiltered_inputs,
                    local.noise,
                    local.state,
                    local.lenstate,
                    &local.nstate};
  // para is overwritten with the estimates, which report then prints.
  const TsaFitOutcome outcome = qel_tsa_fit(model, para, npara, nxxy, xxy, tdxxy, set, out);

  // The report.
  report(fail, outcome, effective, print, comm, labels, local, para, sd, *rss, *objf, *df);
}
