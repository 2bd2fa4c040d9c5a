// g13bjc: forecasts of the output series of a multi-input model, with
// standard errors.  The fitting core (multi_input_fit.cpp), run in its
// state-only mode at the given parameters, recomputes the noise, the
// filtered inputs and the state set at the end of the data; the noise
// model's recursions and each input's transfer function then run forward
// from that state.  The forecast variance adds to the noise model's
// psi-weight sum each input's own ARIMA psi weights passed through its
// transfer function, scaled by the input's residual variance.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "timeseries/multi_input/internal.h"

namespace qel {
namespace {

// The coefficients c_1 .. c_D* of (1 - B)^d (1 - B^s)^bigd = 1 - sum c_k B^k
// into c, which holds D* + 1 values: the polynomial is formed there first.
void differencing_coefficients(int d, int bigd, int s, double *c) {
  std::int64_t degree = 0;
  c[0] = 1.0;
  // Multiplies the polynomial by 1 - B^lag.
  const auto times = [&](int lag) {
    for (std::int64_t k = degree + 1; k <= degree + lag; ++k) c[k] = 0.0;
    for (std::int64_t k = degree; k >= 0; --k) c[k + lag] -= c[k];
    degree += lag;
  };
  for (int k = 0; k < d; ++k) times(1);
  for (int k = 0; k < bigd; ++k) times(s);
  for (std::int64_t k = 1; k <= degree; ++k) c[k - 1] = -c[k];
}

// The ARIMA model o (p, d, q, bigp, bigd, bigq, s) with parameters par
// (phi, theta, Phi, Theta) run forward nfv steps from the end of the data:
//   u(t) = sum phi_k u(t-k) + a(t) - sum theta_k a(t-k),
//   w(t) - c = sum Phi_j (w(t-js) - c) + u(t) - sum Theta_j u(t-js),
// w the differenced series.  The histories are the series' last
// D* + s bigp values, the last max(p, s bigq) values of u and the last q
// residuals (null: zero); future residuals are 0, except a unit residual
// at the first step when `impulse` is set (the psi weights, from zero
// histories).  out receives the nfv undifferenced values.  False when the
// work arrays could not be had.
bool arima_forward(const int *o, const double *par, double c, const double *series, const double *u_hist,
                   const double *a_hist, bool impulse, int nfv, double *out) {
  const int p = o[0], q = o[2], bigp = o[3], bigq = o[5], s = o[6];
  const std::int64_t dstar = o[1] + static_cast<std::int64_t>(s) * o[4];
  const std::int64_t sp = static_cast<std::int64_t>(s) * bigp;
  const std::int64_t nn = dstar + sp;
  const std::int64_t nu = std::max<std::int64_t>(p, static_cast<std::int64_t>(s) * bigq);
  const double *phi = par;
  const double *theta = phi + p;
  const double *bphi = theta + q;
  const double *btheta = bphi + bigp;
  // Index j of each array is time T + 1 + j - (its history length).
  Workspace<double> coefficients(dstar + 1), n(nn + nfv), w(sp + nfv), u(nu + nfv), a(q + nfv);
  if (!coefficients || !n || !w || !u || !a) return false;
  double *delta = coefficients.get();
  differencing_coefficients(o[1], o[4], s, delta);
  std::fill(n.get(), n.get() + nn + nfv, 0.0);
  std::fill(w.get(), w.get() + sp + nfv, 0.0);
  std::fill(u.get(), u.get() + nu + nfv, 0.0);
  std::fill(a.get(), a.get() + q + nfv, 0.0);
  if (series != nullptr) std::copy(series, series + nn, n.get());
  if (u_hist != nullptr) std::copy(u_hist, u_hist + nu, u.get());
  if (a_hist != nullptr) std::copy(a_hist, a_hist + q, a.get());
  // The differenced history: w at T - sp + 1 .. T.
  for (std::int64_t j = 0; j < sp; ++j) {
    double v = n[dstar + j];
    for (std::int64_t k = 1; k <= dstar; ++k) v -= delta[k - 1] * n[dstar + j - k];
    w[j] = v;
  }
  for (int h = 1; h <= nfv; ++h) {
    const std::int64_t ia = q + h - 1, iu = nu + h - 1, iw = sp + h - 1, in = nn + h - 1;
    a[ia] = impulse && h == 1 ? 1.0 : 0.0;
    double uv = a[ia];
    for (int k = 1; k <= p; ++k) uv += phi[k - 1] * u[iu - k];
    for (int k = 1; k <= q; ++k) uv -= theta[k - 1] * a[ia - k];
    u[iu] = uv;
    double wv = uv;
    for (int j = 1; j <= bigp; ++j) wv += bphi[j - 1] * (w[iw - static_cast<std::int64_t>(j) * s] - c);
    for (int j = 1; j <= bigq; ++j) wv -= btheta[j - 1] * u[iu - static_cast<std::int64_t>(j) * s];
    w[iw] = wv + c;
    double nv = w[iw];
    for (std::int64_t k = 1; k <= dstar; ++k) nv += delta[k - 1] * n[in - k];
    n[in] = nv;
    out[h - 1] = nv;
  }
  return true;
}

// A transfer function z(t) = sum delta_j z(t-j) + w0 x(t-b) - sum w_k
// x(t-b-k) run forward nfv steps: x_hist the last b + q inputs and z_hist
// the last p filtered values (null: zero), x_future the future inputs
// (stride incx).  out receives z at T + 1 .. T + nfv.  False when the work
// arrays could not be had.
bool transfer_forward(int b, int q, int p, const double *omega, const double *delta, const double *x_hist,
                      const double *z_hist, const double *x_future, std::int64_t incx, int nfv, double *out) {
  const std::int64_t nx = static_cast<std::int64_t>(b) + q;
  Workspace<double> x(nx + nfv), z(static_cast<std::int64_t>(p) + nfv);
  if (!x || !z) return false;
  std::fill(x.get(), x.get() + nx + nfv, 0.0);
  std::fill(z.get(), z.get() + p + nfv, 0.0);
  if (x_hist != nullptr) std::copy(x_hist, x_hist + nx, x.get());
  if (z_hist != nullptr) std::copy(z_hist, z_hist + p, z.get());
  for (int h = 0; h < nfv; ++h) x[nx + h] = x_future[h * incx];
  for (int h = 1; h <= nfv; ++h) {
    // x(T + h - b - k) sits at index h - 1 + q - k.
    double v = omega[0] * x[h - 1 + q];
    for (int k = 1; k <= q; ++k) v -= omega[k] * x[h - 1 + q - k];
    for (int j = 1; j <= p; ++j) v += delta[j - 1] * z[p + h - 1 - j];
    z[p + h - 1] = v;
    out[h - 1] = v;
  }
  return true;
}

constexpr const char *kName = "g13bjc";

// The checks of g13bjc before the orders: the option record's markers and
// cfixed, nfv, nseries, tdxxy, the arrays, and the differenced length nd.
bool arguments_valid(QelErrorRecord *fail, const QelTsaOptions *caller, const QelArimaOrders *arimav, int nseries,
                     const double *para, int nxxy, int nfv, const double *xxy, int tdxxy, const double *resvar,
                     const double *fcast, const double *fcast_sd, std::int64_t &nd) {
  if (caller != nullptr) {
    if (!qel_check<QE_G13_OPTIONS_NOT_INIT>(qel_tsa_options_initialised(*caller), fail, kName)) return false;
    if (!qel_enum_in(fail, kName, "options.cfixed", caller->cfixed, {0, 1})) return false;
  }
  if (!qel_int_above(fail, kName, "nfv", nfv, 0, "0")) return false;
  if (!qel_int_at_least(fail, kName, "nseries", nseries, 1, "1")) return false;
  if (!qel_int_at_least_arg(fail, kName, "tdxxy", tdxxy, "nseries", nseries)) return false;
  if (!qel_arrays_given(fail, kName,
                        {{arimav, "arimav"},
                         {para, "para"},
                         {xxy, "xxy"},
                         {resvar, "resvar"},
                         {fcast, "fcast"},
                         {fcast_sd, "fcast_sd"}}))
    return false;
  return qel_tsa_differenced_count(fail, kName, arimav, nxxy, nd);
}

// The orders record of the inputs and, checked between that record and
// the inputs' types, the input series' own ARIMA models: their orders into
// xorders (seven per input) and the largest parameter count of one into
// nce (at least 1).
bool orders_valid(QelErrorRecord *fail, const QelArimaOrders *arimav, int nseries, const QelTransfOrdersArray *transfv,
                  const int mrx[], int tdmrx, const double parx[], int ldparx, int tdparx,
                  const Workspace<int> &xorders, std::int64_t &nce) {
  const int ninputs = nseries - 1;
  nce = 1;
  const auto input_models = [&] {
    if (tdmrx < ninputs) {
      qel_report<QE_2_INT_ARG_LT>(fail, kName, "tdmrx", tdmrx, "nseries - 1", ninputs, "tdmrx", "nseries-1");
      return false;
    }
    if (!qel_arrays_given(fail, kName, {{mrx, "mrx"}, {parx, "parx"}})) return false;
    if (ninputs > 0 && !xorders) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return false;
    }
    static const char *const kRows[7] = {"mrx[0][i]", "mrx[1][i]", "mrx[2][i]", "mrx[3][i]",
                                         "mrx[4][i]", "mrx[5][i]", "mrx[6][i]"};
    for (int i = 0; i < ninputs; ++i) {
      int *col = xorders.get() + static_cast<std::int64_t>(7) * i;
      for (int k = 0; k < 7; ++k) col[k] = mrx[static_cast<std::int64_t>(k) * tdmrx + i];
      if (!qel_orders_valid(fail, kName, col, kRows, false)) return false;
      nce = std::max<std::int64_t>(nce, static_cast<std::int64_t>(col[0]) + col[2] + col[3] + col[5]);
    }
    if (ldparx < nce) {
      qel_report<QE_2_INT_ARG_LT>(fail, kName, "ldparx", ldparx, "nce", nce, "ldparx", "nce");
      return false;
    }
    return qel_check<QE_2_INT_ARG_LT>(tdparx >= ninputs, fail, kName, "tdparx", tdparx, "nseries - 1", ninputs,
                                      "tdparx", "nseries - 1");
  };
  return qel_tsa_model_orders(fail, kName, arimav, nseries, transfv, input_models);
}

// What the forecasting core works on: the checked model (its noise orders
// mr and the inputs' orders), the data and the inputs' own models, the
// result arrays of the local record, and where the forecasts go.
struct ForecastProblem {
  const TsaModel &model;
  double *para;
  int npara;
  int nxxy;
  int nfv;
  const double *xxy;
  int tdxxy;
  double *resvar;
  const int *xorders;
  std::int64_t nce;
  const double *parx;
  int tdparx;
  std::int64_t nd;
  bool estimate_constant;
  QelTsaOptions &local;
  double *fcast;
  double *fcast_sd;
};

// The forecasts and their standard errors, the noise and filtered inputs
// extended over the forecast period, and the noise variance in
// resvar[nseries - 1].  Its outcome: the fitting core's, or kNoWorkspace
// when a work array could not be had.
TsaFitOutcome forecast(const ForecastProblem &f) {
  const TsaModel &model = f.model;
  const int ninputs = model.ninputs;
  const int *mr = model.orders;
  double *para = f.para;
  const int npara = f.npara, nxxy = f.nxxy, nfv = f.nfv;
  QelTsaOptions &local = f.local;

  // The state at the end of the data, at the given parameters: the core in
  // its state-only mode (least squares, no damped step, the constant held).
  const double eps = qel_machine_precision();
  TsaFitSettings set{kTsaFitLeastSquares, 0, 0.01, 10.0, 1000.0, std::max(100.0 * eps, 1.0e-7), false, true, {}, {}};
  double sigma2 = 0.0, s = 0.0, df_core = 0.0;
  TsaFitOutputs out{nullptr,
                    &sigma2,
                    &s,
                    &df_core,
                    nullptr,
                    nullptr,
                    0,
                    nullptr,
                    local.filtered_inputs,
                    local.tdfiltered_inputs,
                    local.noise,
                    local.state,
                    local.lenstate,
                    &local.nstate};
  const TsaFitOutcome outcome = qel_tsa_fit(model, para, npara, nxxy, f.xxy, f.tdxxy, set, out);
  if (outcome != TsaFitOutcome::kDone) return outcome;
  std::int64_t lags = 0;
  for (int i = 0; i < ninputs; ++i)
    if (model.r[i] == 3) lags += std::max(model.b[i] + model.q[i], model.p[i]);
  const double df = static_cast<double>(f.nd - lags - (npara - 1 + (f.estimate_constant ? 1 : 0)));
  const double noise_var = df > 0.0 ? s / df : 0.0;

  // The forecasts, from the state set laid out by the core: per transfer
  // function the last b + q inputs and p filtered values, then the noise,
  // u and the residuals.
  const double *state = local.state;
  Workspace<std::int64_t> input_at(ninputs);
  Workspace<double> noise_fc(nfv), psi(nfv), var(nfv), z(nfv), xpsi(nfv), v(nfv), xpar(f.nce);
  if (!input_at || !noise_fc || !psi || !var || !z || !xpsi || !v || !xpar) return TsaFitOutcome::kNoWorkspace;
  std::int64_t at = 0;
  for (int i = 0; i < ninputs; ++i) {
    input_at[i] = at;
    if (model.r[i] > 1) at += static_cast<std::int64_t>(model.b[i]) + model.q[i] + model.p[i];
  }
  // mr: p, d, q, bigp, bigd, bigq, s.
  const std::int64_t dstar = nxxy - f.nd;
  const std::int64_t nn = dstar + static_cast<std::int64_t>(mr[6]) * mr[3];
  const std::int64_t nu = std::max<std::int64_t>(mr[0], static_cast<std::int64_t>(mr[6]) * mr[5]);
  const double constant = para[npara - 1];
  if (!arima_forward(mr, para, constant, state + at, state + at + nn, state + at + nn + nu, false, nfv,
                     noise_fc.get()) ||
      !arima_forward(mr, para, 0.0, nullptr, nullptr, nullptr, true, nfv, psi.get()))
    return TsaFitOutcome::kNoWorkspace;
  double *fcast = f.fcast;
  double sum = 0.0;
  for (int h = 0; h < nfv; ++h) {
    fcast[h] = noise_fc[h];
    local.noise[nxxy + h] = noise_fc[h];
    sum += psi[h] * psi[h];
    var[h] = noise_var * sum;
  }
  std::int64_t first = mr[0] + mr[2] + mr[3] + mr[5];
  for (int i = 0; i < ninputs; ++i) {
    const int b = model.b[i], q = model.q[i], p = model.p[i], r = model.r[i];
    const double *future = f.xxy + static_cast<std::int64_t>(nxxy) * f.tdxxy + i;
    const double *coef = para + first;
    const double *xh = r > 1 ? state + input_at[i] : nullptr;
    const double *zh = r > 1 ? state + input_at[i] + b + q : nullptr;
    if (r == 1) {
      for (int h = 0; h < nfv; ++h) z[h] = coef[0] * future[static_cast<std::int64_t>(h) * f.tdxxy];
    } else if (!transfer_forward(b, q, p, coef, coef + q + 1, xh, zh, future, f.tdxxy, nfv, z.get())) {
      return TsaFitOutcome::kNoWorkspace;
    }
    for (int h = 0; h < nfv; ++h) {
      fcast[h] += z[h];
      local.filtered_inputs[(static_cast<std::int64_t>(nxxy) + h) * local.tdfiltered_inputs + i] = z[h];
    }
    if (f.resvar[i] > 0.0) {
      const int *xo = f.xorders + static_cast<std::int64_t>(7) * i;
      for (std::int64_t k = 0; k < f.nce; ++k) xpar[k] = f.parx[k * f.tdparx + i];
      if (!arima_forward(xo, xpar.get(), 0.0, nullptr, nullptr, nullptr, true, nfv, xpsi.get()))
        return TsaFitOutcome::kNoWorkspace;
      if (r == 1) {
        for (int h = 0; h < nfv; ++h) v[h] = coef[0] * xpsi[h];
      } else if (!transfer_forward(b, q, p, coef, coef + q + 1, nullptr, nullptr, xpsi.get(), 1, nfv, v.get())) {
        return TsaFitOutcome::kNoWorkspace;
      }
      double vsum = 0.0;
      for (int h = 0; h < nfv; ++h) {
        vsum += v[h] * v[h];
        var[h] += f.resvar[i] * vsum;
      }
    }
    first += r == 1 ? 1 : static_cast<std::int64_t>(q) + p + 1;
  }
  for (int h = 0; h < nfv; ++h) f.fcast_sd[h] = std::sqrt(var[h]);
  f.resvar[ninputs] = noise_var;
  return TsaFitOutcome::kDone;
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g13bjc(QelArimaOrders *arimav, int nseries, QelTransfOrdersArray *transfv, double para[], int npara,
                       int nxxy, int nfv, double xxy[], int tdxxy, double resvar[], int mrx[], int tdmrx,
                       double parx[], int ldparx, int tdparx, double fcast[], double fcast_sd[],
                       QelTsaOptions *options, QelErrorRecord *fail) {
  qel_clear_record(fail);
  QelTsaOptions *caller = options;

  // The checks.
  std::int64_t nd = 0;
  if (!arguments_valid(fail, caller, arimav, nseries, para, nxxy, nfv, xxy, tdxxy, resvar, fcast, fcast_sd, nd)) return;
  const int ninputs = nseries - 1;
  // The inputs' own orders, seven per input.
  Workspace<int> xorders(7 * static_cast<std::int64_t>(std::max(ninputs, 0)));
  std::int64_t nce = 1;
  if (!orders_valid(fail, arimav, nseries, transfv, mrx, tdmrx, parx, ldparx, tdparx, xorders, nce)) return;
  Workspace<int> orders(4 * static_cast<std::int64_t>(ninputs));
  if (!qel_tsa_copy_orders(fail, kName, transfv, nseries, orders)) return;
  if (!qel_tsa_caller_strides(fail, kName, caller, -1, ninputs)) return;

  // The result arrays: the filtered inputs and the noise cover the data
  // and the forecasts.  The caller's record takes them on every exit from
  // here.
  QelTsaOptions local;
  g13bxc(&local);
  const std::int64_t lstate = std::max<std::int64_t>(qel_tsa_state_length(arimav, ninputs, orders.get()), 0);
  const std::int64_t rows = static_cast<std::int64_t>(nxxy) + nfv;
  if (caller != nullptr) {
    if (caller->arrays_assigned == 1) {
      qel_release_owned(&caller->filtered_inputs, &caller->filtered_inputs_saved);
      qel_release_owned(&caller->noise, &caller->noise_saved);
      qel_release_owned(&caller->state, &caller->state_saved);
    }
    caller->arrays_assigned = 1;
    local.filtered_inputs = caller->filtered_inputs;
    local.noise = caller->noise;
    local.state = caller->state;
  }
  const bool assigned = qel_tsa_assign_series_arrays(caller, local, rows, ninputs, lstate);
  const TsaWriteBack write_back(caller, local, false);
  if (!assigned || lstate > INT_MAX) return qel_report<QE_ALLOC_FAIL>(fail, kName);

  // The options, and the checks that depend on them.
  QelTsaOptions effective;
  QelPrintRecord print;
  if (!qel_g13bjc_options(fail, &effective, caller, &print, nseries)) return;
  const int narma = arimav->p + arimav->q + arimav->bigp + arimav->bigq;
  if (nseries == 1 && narma == 0 && effective.cfixed == 1) return qel_report<QE_INVALID_NSER>(fail, kName);
  if (npara != qel_tsa_parameter_count(arimav, ninputs, orders.get()))
    return qel_report<QE_NPARA_MR_MT_INCONSIST>(fail, kName);

  // The forecasts.
  int mr[7];
  qel_arima_orders_vector(arimav, mr);
  const TsaModel model{mr,
                       ninputs,
                       orders.get(),
                       orders.get() + ninputs,
                       orders.get() + 2 * ninputs,
                       orders.get() + 3 * ninputs};
  const TsaFitOutcome outcome = forecast({model, para, npara, nxxy, nfv, xxy, tdxxy, resvar, xorders.get(), nce,
                                          parx, tdparx, nd, effective.cfixed == 0, local, fcast, fcast_sd});

  // The report.
  if (outcome != TsaFitOutcome::kDone) return qel_tsa_report_outcome(fail, kName, outcome, 0);
  qel_report_success(kName, fail);
}
