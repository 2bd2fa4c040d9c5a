// Filtering a series by the inverse of an ARIMA model (g13bac through the
// by-reference G13BAF): the filtering model's differences and
// autoregressive operators are applied, then its moving-average operators
// inverted, optionally after the series has been extended backwards by
// back-forecasts from its own ARIMA model (series_filter.cpp).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "timeseries/arima/internal.h"

namespace qel {
namespace {

// Orders of one model within MR: p, d, q, bigp, bigd, bigq, s.
struct Orders {
  std::int64_t p, d, q, bigp, bigd, bigq, s;
  explicit Orders(const int *mr)
      : p(mr[0]), d(mr[1]), q(mr[2]), bigp(mr[3]), bigd(mr[4]), bigq(mr[5]), s(mr[6]) {}
  std::int64_t narma() const { return p + q + bigp + bigq; }
  std::int64_t ar() const { return p + s * bigp; }
  std::int64_t diff() const { return d + s * bigd; }
  std::int64_t ma() const { return q + s * bigq; }
  // The seasonal part is present exactly when the period is set.
  bool seasonal_consistent() const {
    const std::int64_t seasonal = bigp + bigd + bigq;
    return s != 1 && (s == 0 ? seasonal == 0 : seasonal != 0);
  }
};

const double kUnit = 1.0;

double operator_at_one(const double *c, std::int64_t k) {
  double v = 1.0;
  for (std::int64_t j = 0; j < k; ++j) v -= c[j];
  return v;
}

}  // namespace

void G13BAF(const int *mode, const double *y, const int *ny, const int *mr, const int *nmr, const double *par,
            const int *npar, const double *c, double *wa, const int *nwa, double *b, const int *nb, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13bafFailures> frame("G13BAF", errbuf, errbuf_len);
  [&] {
    if (*nmr != 7 && *nmr != 14) return frame.fail_message<99999>(*nmr);
    const bool with_series = *nmr == 14;
    for (int i = 0; i < *nmr; ++i)
      if (mr[i] < 0) return frame.fail_message<99998>();
    const Orders f(mr);
    if (f.narma() <= 0 || !f.seasonal_consistent()) return frame.fail_message<99998>();
    const Orders v(with_series ? mr + 7 : mr);
    if (with_series && !v.seasonal_consistent()) return frame.fail_message<99998>();
    const std::int64_t nparams = f.narma() + (with_series ? v.narma() : 0);
    if (*npar != nparams) return frame.fail_message<99997>(*npar);
    const std::int64_t vq = with_series ? v.ma() : 0;
    if (*ny < std::max<std::int64_t>(*npar, vq + 1)) return frame.fail_message<99996>(*ny);
    const std::int64_t m = with_series ? std::max(f.ma(), f.ar() + f.diff()) : 0;
    const std::int64_t needed = static_cast<std::int64_t>(*ny) + m;
    if (*nb < needed) return frame.fail_message<99994>(needed);
    // The system's order k may pass the range of an int: its length is
    // formed in doubles and refused by the caller's allocation when large.
    const double k = with_series ? static_cast<double>(f.ma() + v.ar() + v.diff()) : 0.0;
    const double length = with_series ? k * (k + 2.0) : 1.0;
    if (*mode == 1) {
      wa[0] = length;
      return;
    }
    if (static_cast<double>(*nwa) < length)
      return frame.fail_message<99995>(static_cast<long long>(std::min(length, 9.0e18)));

    const double tol = 1000.0 * qel_machine_precision();
    if (!qel_arima_operators_pass(mr, par, b, tol)) return frame.fail_message<99993>();
    const double *vpar = par + f.narma();
    if (with_series && !qel_arima_operators_pass(mr + 7, vpar, b, tol)) return frame.fail_message<99992>();

    // Differences, then Phi and phi; the moving-average operators inverted.
    const FilterStage stages[] = {{1.0, 0, 1, &kUnit, 1, f.d},
                                  {1.0, 0, f.s, &kUnit, 1, f.bigd},
                                  {1.0, 0, f.s, par + f.p + f.q, f.bigp, 1},
                                  {1.0, 0, 1, par, f.p, 1}};
    const RecursiveStage recursions[] = {{par + f.p + f.q + f.bigp, f.bigq, f.s}, {par + f.p, f.q, 1}};
    FilterOutcome outcome;
    if (!with_series) {
      std::copy(y, y + *ny, b);
      outcome = qel_filter_series(b, *ny, *nb, stages, 4, recursions, 2);
    } else {
      const int *vo = mr + 7;
      const SeriesModel model{vo, vpar, vpar + v.p + v.q, *c};
      // Pre-sample filtered values sit at the level of the filtered series
      // when the filter does not difference it, else at 0.
      double level = 0.0;
      if (f.diff() == 0) {
        level = qel_backward_constant(model) * operator_at_one(par, f.p) *
                operator_at_one(par + f.p + f.q, f.bigp) /
                (operator_at_one(par + f.p, f.q) * operator_at_one(par + f.p + f.q + f.bigp, f.bigq));
      }
      outcome = qel_filter_extended(y, *ny, m, b, *nb, model, stages, 4, recursions, 2, level, wa);
    }
    if (outcome == FilterOutcome::kTooShort) return frame.fail_message<99996>(*ny);
    if (outcome == FilterOutcome::kSingular) return frame.fail_message<99991>();
  }();
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13bac(const double y[], int ny, QelArimaOrders *arimaf, QelArimaOrders *arimav, double par[],
                       int npar, double yconst, double b[], int blen, QelErrorRecord *fail) {
  constexpr const char *kName = "g13bac";
  qel_public_routine<kG13bafFailures>(
      kName, fail, {{y, "y"}, {arimaf, "arimaf"}, {par, "par"}, {b, "b"}}, [&](char *errbuf, int *ifail) {
        if (!qel_arima_orders_valid(fail, kName, arimaf, "arimaf", true)) return false;
        if (arimav != nullptr && !qel_arima_orders_valid(fail, kName, arimav, "arimav", false)) return false;
        const int nmr = arimav != nullptr ? 14 : 7;
        int mr[14];
        qel_arima_orders_vector(arimaf, mr);
        if (arimav != nullptr) qel_arima_orders_vector(arimav, mr + 7);
        return qel_filter_with_query(fail, kName, ifail, [&](int mode, double *wa, int nwa, int *inner) {
          G13BAF(&mode, y, &ny, mr, &nmr, par, &npar, &yconst, wa, &nwa, b, &blen, errbuf, kCodedErrorLength, inner);
        });
      });
}
