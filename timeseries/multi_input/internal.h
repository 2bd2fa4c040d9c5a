// Internal interface of the multi-input model routines (g13bec, g13bjc):
// the fitting core, the checks and arrays of the option record, and the
// options and printed output.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/qel_output.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "optim/services.h"
#include "timeseries/common/internal.h"
#include "timeseries/qel_g13.h"

namespace qel {

// ---- Fitting core of the multi-input models ------------------------------

// The label codes of the parameters of a multi-input model (QelTsaStatus
// kind), in the order the parameters follow in para.
inline constexpr int kTsaPhi = 1;               // nonseasonal autoregressive
inline constexpr int kTsaTheta = 2;             // nonseasonal moving average
inline constexpr int kTsaSeasonalPhi = 3;       // seasonal autoregressive
inline constexpr int kTsaSeasonalTheta = 4;     // seasonal moving average
inline constexpr int kTsaInputCoefficient = 5;  // the one coefficient of a type-1 input
inline constexpr int kTsaOmega = 6;             // a transfer function's numerator
inline constexpr int kTsaDelta = 7;             // a transfer function's denominator
inline constexpr int kTsaConstant = 8;

// The outcomes of the fitting core.
enum class TsaFitOutcome {
  kDone,
  kDeltaTest,       // a transfer function's denominator outside its region
  kNoWorkspace,     // an allocation failed
  kNotSolvable,     // the equations could not be solved
  kNotInvertible,   // the information matrix is not invertible
  kNoiseTest,       // a noise operator outside its region
  kStateShort,      // the state array too short
  kIterationLimit,  // the iteration limit reached
};

// The orders of a multi-input model: the noise model's p, d, q, bigp,
// bigd, bigq, s, and per input its delay b, numerator order q,
// denominator order p and type r (1 .. 3).
struct TsaModel {
  const int *orders;
  int ninputs;
  const int *b;
  const int *q;
  const int *p;
  const int *r;
};

// A reference to a callable that the caller keeps alive while it is used
// (a lambda of the routine that passes it): called without a copy and
// without an allocation.  Empty when made by default.
template <class Signature>
class TsaCallback;
template <class R, class... A>
class TsaCallback<R(A...)> {
 public:
  TsaCallback() = default;
  template <class F>
    requires(!std::is_same_v<std::remove_cv_t<F>, TsaCallback>)
  TsaCallback(F &f)
      : object_(const_cast<void *>(static_cast<const void *>(&f))),
        call_([](void *object, A... args) -> R { return (*static_cast<F *>(object))(args...); }) {}

  explicit operator bool() const { return call_ != nullptr; }
  R operator()(A... args) const { return call_(object_, args...); }

 private:
  void *object_ = nullptr;
  R (*call_)(void *, A...) = nullptr;
};

// The markers g13bxc writes into an option record (kTsaMarker2 also marks
// an initialised orders array record) and the values of its unset members:
// those of the optimisers' option record.
inline constexpr int kTsaMarker1 = kOptMarker1;
inline constexpr int kTsaMarker2 = kOptMarker2;
inline constexpr int kTsaUnsetInt = kOptUnsetInt;
inline constexpr double kTsaUnsetReal = kOptUnsetReal;

// The option record holds g13bxc's markers.
inline bool qel_tsa_options_initialised(const QelTsaOptions &o) {
  return o.marker1 == kTsaMarker1 && o.marker2 == kTsaMarker2;
}

// The criteria of the core, and the core's criterion for an option
// record's (Qel_LeastSquares, Qel_Exact, Qel_Marginal).
inline constexpr int kTsaFitLeastSquares = 1;
inline constexpr int kTsaFitExact = 2;
inline constexpr int kTsaFitMarginal = 3;
inline int qel_tsa_fit_criterion(Qel_Criteria criteria) {
  return criteria == Qel_LeastSquares ? kTsaFitLeastSquares
         : criteria == Qel_Marginal   ? kTsaFitMarginal
                                      : kTsaFitExact;
}

// How the core runs: the criterion (kTsaFitLeastSquares, kTsaFitExact,
// kTsaFitMarginal), the iteration limits and Marquardt constants, whether the
// constant is estimated, the state-only mode (least squares, no
// iterations, rss := sigma^2, no statistics), and the monitor called at
// each iterate with (iteration, rss, objf, para).
struct TsaFitSettings {
  int criteria;
  int max_iter;
  double alpha;
  double beta;
  double delta;
  double gamma;
  bool estimate_constant;
  bool state_only;
  TsaCallback<void(int, double, double, const double *)> monitor;
  // Receives the label code and series number of every parameter.
  TsaCallback<void(const int *, const int *)> labels;
};

// Where the core writes (any pointer may be null): sd (npara), rss, objf,
// df, the iteration count, par_corr (row stride tdpar_corr), res (nd),
// filtered (nxxy rows of stride tdfiltered), noise (nxxy), state (at most
// lenstate values) and nstate.
struct TsaFitOutputs {
  double *sd;
  double *rss;
  double *objf;
  double *df;
  int *iter;
  double *par_corr;
  std::int64_t tdpar_corr;
  double *res;
  double *filtered;
  std::int64_t tdfiltered;
  double *noise;
  double *state;
  std::int64_t lenstate;
  int *nstate;
};

// Fits the multi-input model to xxy (nxxy rows of stride tdxxy: the inputs,
// then the output) from the parameters in para (npara: phi, theta, Phi,
// Theta, per input its coefficients, the constant), which receives the
// estimates.
TsaFitOutcome qel_tsa_fit(const TsaModel &model, double para[], int npara, int nxxy, const double *xxy, int tdxxy,
                const TsaFitSettings &set, const TsaFitOutputs &out);

// The noise model's orders (arimav: given, no negative order, s not 1)
// and, for nseries > 1, the orders record of the inputs (made by g13byc
// for at least nseries series, types 1 to 3, no negative delay or order).
// Else the failure is reported under `routine` and false returned.  The
// routine's own checks `between` (when given) run after those of the
// record and its entry count and before those of the types and orders.
bool qel_tsa_model_orders(QelErrorRecord *fail, const char *routine, const QelArimaOrders *arimav, int nseries,
                          const QelTransfOrdersArray *transfv, TsaCallback<bool()> between = {});

// The orders of the nseries - 1 inputs of a checked orders record, copied
// as b, q, p and r (nseries - 1 each) into the block `orders` of 4
// (nseries - 1) ints; QE_ALLOC_FAIL under `routine` and false when there
// are inputs and the block could not be had.
bool qel_tsa_copy_orders(QelErrorRecord *fail, const char *routine, const QelTransfOrdersArray *transfv, int nseries,
                         const Workspace<int> &orders);
// The length of the state set and the parameter count of the model with
// the noise orders a and the inputs' orders (as qel_tsa_model_orders lays
// them out), in 64 bits.
std::int64_t qel_tsa_state_length(const QelArimaOrders *a, int ninputs, const int *orders);
std::int64_t qel_tsa_parameter_count(const QelArimaOrders *a, int ninputs, const int *orders);

// The noise orders arimav (checked as an ARIMA model's) leave nd = nxxy -
// d - s bigd >= 1 differenced observations; else QE_CONSTRAINT or
// QE_DIFORDER_LEN_INCONSIST is reported and false returned.
bool qel_tsa_differenced_count(QelErrorRecord *fail, const char *routine, const QelArimaOrders *arimav, int nxxy,
                               std::int64_t &nd);
// Places a library array of `count` doubles (64-bit count; beyond what the
// allocator takes it fails) in *ptr with its saved copy, unless the
// caller's record already holds one of its own or the array is not
// needed.  False when the allocation fails.
bool qel_tsa_assign_array(double **ptr, double **saved, std::int64_t count, bool needed);
// The arrays of the series in the local record (the caller's own where
// `local` already holds them): the filtered inputs (rows by ninputs, with
// the caller's stride or ninputs), the noise (rows) and the state set
// (lstate; a caller's array is written no further than its lenstate when
// set).  arrays_assigned becomes 1.  False when an allocation fails.
bool qel_tsa_assign_series_arrays(const QelTsaOptions *caller, QelTsaOptions &local, std::int64_t rows, int ninputs,
                                  std::int64_t lstate);
// A caller's own par_corr (checked when npara >= 0) and filtered_inputs
// are written with the caller's strides, which must hold a row: below
// npara or ninputs is QE_BAD_PARAM naming the member, and false.
bool qel_tsa_caller_strides(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller, int npara,
                            int ninputs);
// Hands the result arrays of the local record to the caller's record (its
// saved copies kept where the caller set the array itself): the filtered
// inputs, the noise and the state set, and with `estimation` also the
// iteration count, par_corr and the residuals.  Without a caller's record
// the local arrays are released.
void qel_tsa_write_back(QelTsaOptions *caller, QelTsaOptions &local, bool estimation);

// qel_tsa_write_back when it goes out of scope: a routine makes one once
// its result arrays are in the local record, so that the caller's record
// takes them (or they are released) on every exit from there.
class TsaWriteBack {
 public:
  TsaWriteBack(QelTsaOptions *caller, QelTsaOptions &local, bool estimation)
      : caller_(caller), local_(local), estimation_(estimation) {}
  ~TsaWriteBack() { qel_tsa_write_back(caller_, local_, estimation_); }
  TsaWriteBack(const TsaWriteBack &) = delete;
  TsaWriteBack &operator=(const TsaWriteBack &) = delete;

 private:
  QelTsaOptions *caller_;
  QelTsaOptions &local_;
  bool estimation_;
};

// Reports the fitting core's outcome (kDone: nothing) as its error code
// under `routine`; max_iter fills the iteration-limit message.
void qel_tsa_report_outcome(QelErrorRecord *fail, const char *routine, TsaFitOutcome outcome, int max_iter);

// ---- Options and printing of the multi-input models -----------------------

// The caller's outfile member holds a NUL within its 512 characters; else
// QE_NOT_APPEND_FILE naming the first 512 characters, and false.  A null
// record passes.
bool qel_tsa_outfile_terminated(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller);

// The output-file test of g13bec: a caller's non-empty outfile must hold
// its NUL (above), must not be "stdin" and must open for appending and
// close again (QE_NOT_APPEND_FILE, QE_NOT_CLOSE_FILE naming it).
bool qel_tsa_outfile_check(QelErrorRecord *fail, const char *routine, const QelTsaOptions *caller);

// The effective options of g13bec in `local` (initialised here, with the
// defaults Qel_Soln, Qel_Exact, max_iter 50, alpha 0.01, beta 10, delta
// 1000, gamma max(100 eps, 1e-7), outfile "stdout"), merged with the
// caller's record when given (whose unset criteria, max_iter, alpha, beta,
// delta and gamma receive the defaults and whose name becomes "g13bec");
// then the print record (chapter "G13") and, with list 1, the option list
// for nseries series.  False after a refused outfile (reported).
bool qel_g13bec_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries);

// The same for g13bjc: only list, cfixed and outfile are taken; the
// outfile member must hold its NUL (checked before the option list).
bool qel_g13bjc_options(QelErrorRecord *fail, QelTsaOptions *local, QelTsaOptions *caller, QelPrintRecord *print,
                        int nseries);

// The monitoring of one iterate: unless the print level is unset or
// Qel_NoPrint, it_prt is set to 1 and the print function called with st,
// or, unless the level is Qel_Soln or sol_prt is 1, the iteration line
// printed, with Qel_Soln_Iter_Full one line per parameter.
void qel_tsa_monitor(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st);

// The result block: unless Qel_NoPrint, sol_prt is set to 1 and the print
// function called, or, unless Qel_Iter, the iteration count (o->iter), the
// parameters with their standard deviations, rss, objf and df printed.
void qel_tsa_result(const QelTsaOptions *o, QelPrintRecord *print, QelCallContext *comm, const QelTsaStatus *st);

}  // namespace qel
