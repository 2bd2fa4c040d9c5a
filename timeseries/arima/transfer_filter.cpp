// Passing a series through a transfer function (g13bbc through the
// by-reference G13BBF): z(t) = delta1 z(t-1) + ... + deltap z(t-p)
// + omega0 x(t-b) - omega1 x(t-b-1) - ... - omegaq x(t-b-q), optionally
// after the series has been extended backwards by back-forecasts from its
// own ARIMA model (series_filter.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "timeseries/arima/internal.h"

namespace qel {

void G13BBF(const int *mode, const double *y, const int *ny, const int *mr, const int *nmr, const double *par,
            const int *npar, const double *c, double *wa, const int *nwa, double *b, const int *nb, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13bbfFailures> frame("G13BBF", errbuf, errbuf_len);
  [&] {
    if (*nmr != 3 && *nmr != 10) return frame.fail_message<99999>(*nmr);
    const bool with_series = *nmr == 10;
    for (int i = 0; i < *nmr; ++i)
      if (mr[i] < 0) return frame.fail_message<99998>(i + 1, mr[i]);
    const std::int64_t delay = mr[0];
    const std::int64_t q = mr[1];
    const std::int64_t p = mr[2];
    const int *vo = mr + 3;
    std::int64_t vnarma = 0;
    std::int64_t vq = 0;
    std::int64_t kp = 0;
    if (with_series) {
      const std::int64_t seasonal = static_cast<std::int64_t>(vo[3]) + vo[4] + vo[5];
      if (vo[6] == 1) return frame.fail_message<99997>();
      if (vo[6] == 0 && seasonal != 0) return frame.fail_message<99996>(vo[3], vo[4], vo[5]);
      if (vo[6] != 0 && seasonal == 0) return frame.fail_message<99995>(vo[3], vo[4], vo[5]);
      vnarma = static_cast<std::int64_t>(vo[0]) + vo[2] + vo[3] + vo[5];
      vq = vo[2] + static_cast<std::int64_t>(vo[6]) * vo[5];
      kp = qel_series_operator_degree(vo);
    }
    if (*npar != q + p + 1 + vnarma) return frame.fail_message<99994>(*npar);
    if (*ny < std::max<std::int64_t>(*npar, vq + 1)) return frame.fail_message<99993>();
    // Lengths in doubles: the orders' sums may pass the range of an int.
    const double k = with_series ? static_cast<double>(p + kp) : 0.0;
    const double length = static_cast<double>(vnarma + q + p + 1 + delay) + k * (k + 2.0);
    if (*mode != 1 && static_cast<double>(*nwa) < length)
      return frame.fail_message<99992>(static_cast<long long>(std::min(length, 9.0e18)));
    const std::int64_t m = with_series ? std::max(delay + q, p) : 0;
    const std::int64_t needed = static_cast<std::int64_t>(*ny) + m;
    if (*nb < needed) return frame.fail_message<99991>(needed);
    if (*mode == 1) {
      wa[0] = length;
      return;
    }

    const double tol = 1000.0 * qel_machine_precision();
    // delta must lie strictly inside; the series' model as an ARIMA model.
    std::copy(par + q + 1, par + q + 1 + p, b);
    if (qel_operator_region(b, p, tol) != OperatorRegion::kInside) return frame.fail_message<99989>();
    const double *vpar = par + q + p + 1;
    if (with_series && !qel_arima_operators_pass(vo, vpar, b, tol)) return frame.fail_message<99989>();

    // The filter in WA: b zero coefficients, omega0..omegaq, delta1..deltap,
    // then the series model's parameters; the system follows.
    std::fill(wa, wa + delay, 0.0);
    std::copy(par, par + *npar, wa + delay);
    const double *omega = wa + delay;
    const double *delta = omega + q + 1;
    const FilterStage stage = {omega[0], delay, 1, omega + 1, q, 1};
    const RecursiveStage recursion = {delta, p, 1};
    FilterOutcome outcome;
    if (!with_series) {
      std::copy(y, y + *ny, b);
      outcome = qel_filter_series(b, *ny, *nb, &stage, 1, &recursion, 1);
    } else {
      const double *spar = delta + p;
      const SeriesModel model{vo, spar, spar + vo[0] + vo[2], *c};
      // Pre-sample values of z at the transfer function's gain times the
      // backward constant of the series.
      double gain_num = omega[0];
      for (std::int64_t j = 1; j <= q; ++j) gain_num -= omega[j];
      double gain_den = 1.0;
      for (std::int64_t j = 0; j < p; ++j) gain_den -= delta[j];
      const double level = qel_backward_constant(model) * gain_num / gain_den;
      outcome = qel_filter_extended(y, *ny, m, b, *nb, model, &stage, 1, &recursion, 1, level,
                                    wa + delay + *npar);
    }
    // A series too short for the filter, and a singular system, each with
    // a message of its own.
    if (outcome == FilterOutcome::kTooShort) return frame.fail_message_numbered<99993>(4);
    if (outcome == FilterOutcome::kSingular) return frame.fail_message<99990>();
  }();
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13bbc(const double y[], int ny, QelTransfOrders *transfv, QelArimaOrders *arimas, double par[],
                       int npar, double xconst, double b[], int blen, QelErrorRecord *fail) {
  constexpr const char *kName = "g13bbc";
  qel_public_routine<kG13bbfFailures>(
      kName, fail, {{y, "y"}, {transfv, "transfv"}, {par, "par"}, {b, "b"}}, [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_CONSTRAINT>(transfv->qel_b >= 0, fail, kName, "transfv->qel_b >= 0")) return false;
        if (!qel_check<QE_CONSTRAINT>(transfv->qel_q >= 0, fail, kName, "transfv->qel_q >= 0")) return false;
        if (!qel_check<QE_CONSTRAINT>(transfv->qel_p >= 0, fail, kName, "transfv->qel_p >= 0")) return false;
        if (arimas != nullptr && !qel_arima_orders_valid(fail, kName, arimas, "arimas", false)) return false;
        const int nmr = arimas != nullptr ? 10 : 3;
        int mr[10] = {transfv->qel_b, transfv->qel_q, transfv->qel_p};
        if (arimas != nullptr) qel_arima_orders_vector(arimas, mr + 3);
        return qel_filter_with_query(fail, kName, ifail, [&](int mode, double *wa, int nwa, int *inner) {
          G13BBF(&mode, y, &ny, mr, &nmr, par, &npar, &xconst, wa, &nwa, b, &blen, errbuf, kCodedErrorLength, inner);
        });
      });
}
