// Non-metric multidimensional scaling: the configuration is moved by the
// conjugate-gradient minimiser so that its distances follow the order of
// the dissimilarities, measured by Kruskal's STRESS or by SSTRESS against
// an isotonic regression of the distances on that order.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_scaling.h"
#include "optim/services.h"
#include "support/services.h"

namespace qel {

namespace {

constexpr const char *kName = "g03fcc";

// Positions of the information block.
enum : int { kInfoN = 0, kInfoNdim = 1, kInfoNmiss = 2, kInfoSquared = 3, kInfoRanks = 4 };

// A record that reports nothing and ends nothing.
QelErrorRecord silent_record() {
  QelErrorRecord r{};
  return r;
}

// values[r] := values of the pair whose 0-based rank is r, the ranks being
// info's 1-based ones; false when the ranking routines fail.
bool arrange_by_rank(int nd, const int *ranks1, double *values, int *rankwork) {
  for (int k = 0; k < nd; ++k) rankwork[k] = ranks1[k] - 1;
  QelErrorRecord r = silent_record();
  m01zac(rankwork, nd, &r);
  if (r.code != 0) return false;
  m01esc(values, nd, static_cast<int>(sizeof(double)), static_cast<int>(sizeof(double)), rankwork, &r);
  return r.code == 0;
}

}  // namespace

void qel_interpoint_distances(int n, int ndim, const double *x, double *out, bool squared) {
  std::ptrdiff_t k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      double s = 0.0;
      for (int c = 0; c < ndim; ++c) {
        const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(c) * n;
        const double diff = x[col + i] - x[col + j];
        s += diff * diff;
      }
      out[k] = squared ? s : std::sqrt(s);
    }
}

void qel_isotonic_regression(int m, double *y, double *fit, double eps, double *w) {
  // Blocks are kept at the front of y (their values) and w (their
  // weights); a block greater than the next is pooled with it, and the
  // pooled block with the blocks before it while they are greater.
  int blocks = 0;
  for (int i = 0; i < m; ++i) {
    y[blocks] = y[i];
    w[blocks] = 1.0;
    ++blocks;
    while (blocks > 1 && y[blocks - 2] > y[blocks - 1]) {
      const double wsum = w[blocks - 2] + w[blocks - 1];
      y[blocks - 2] = (y[blocks - 2] * w[blocks - 2] + y[blocks - 1] * w[blocks - 1]) / wsum;
      w[blocks - 2] = wsum;
      --blocks;
    }
  }
  // Each block's value, as many times as its weight.
  int out = 0;
  for (int b = 0; b < blocks; ++b) {
    double count = 0.0;
    do {
      fit[out++] = y[b];
      count += 1.0;
    } while (std::fabs(count - w[b]) >= eps && out < m);
  }
}

void qel_stress_and_gradient(int mode, int nx, const double *x, double *objf, double *g, const int *info,
                             double *dfit, int *rankwork) {
  const int n = info[kInfoN], ndim = info[kInfoNdim], nmiss = info[kInfoNmiss];
  const bool squared = info[kInfoSquared] != 0;
  const int *ranks = info + kInfoRanks;
  const int nd = static_cast<int>(qel_mv_pair_count(n));
  double *dist = dfit, *ordered = dfit + nd, *fitted = dfit + 2 * static_cast<std::ptrdiff_t>(nd);
  double *fitted_pairs = dfit + 3 * static_cast<std::ptrdiff_t>(nd);

  qel_interpoint_distances(n, ndim, x, dist, squared);
  std::copy(dist, dist + nd, ordered);
  arrange_by_rank(nd, ranks, ordered, rankwork);
  qel_isotonic_regression(nd - nmiss, ordered + nmiss, fitted + nmiss, x02ajc(), fitted_pairs + nmiss);
  for (int k = 0; k < nd; ++k) {
    const int r = ranks[k];
    if (r > nmiss) {
      fitted_pairs[k] = fitted[r - 1];
    } else {
      fitted[r - 1] = 0.0;
      fitted_pairs[k] = 0.0;
    }
  }

  double t = 0.0, a = 0.0;
  for (int k = 0; k < nd; ++k) {
    if (ranks[k] <= nmiss) continue;
    t += dist[k] * dist[k];
    const double e = dist[k] - fitted_pairs[k];
    a += e * e;
  }
  const double criterion = std::sqrt(a / t);
  *objf = criterion;
  if (mode != 2) return;

  for (int i = 0; i < nx; ++i) g[i] = 0.0;
  if (!(criterion > 0.0)) return;
  const double u = (1.0 - a / t) / t, v = -1.0 / t;
  const double f = (squared ? 2.0 : 1.0) / criterion;
  std::ptrdiff_t k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      if (ranks[k] <= nmiss) continue;
      double wij;
      if (squared) {
        wij = u * dist[k] + v * fitted_pairs[k];
      } else {
        // Two coincident points: the pair adds nothing (each coordinate
        // difference is zero), instead of the zero times infinity of the
        // weight.
        if (dist[k] == 0.0) continue;
        wij = u + v * fitted_pairs[k] / dist[k];
      }
      for (int c = 0; c < ndim; ++c) {
        const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(c) * n;
        const double term = (x[col + i] - x[col + j]) * wij;
        g[col + i] += term;
        g[col + j] -= term;
      }
    }
  for (int i = 0; i < nx; ++i) g[i] *= f;
}

void qel_scaling_objective(int nx, const double x[], double *objf, double g[], QelCallContext *comm) {
  qel_stress_and_gradient(2, nx, x, objf, g, static_cast<const int *>(comm->user[1]),
                          static_cast<double *>(comm->user[2]), static_cast<int *>(comm->user[0]));
}

void qel_nonmetric_scaling_worker(const char *letter, int n, int ndim, const double *d, double *x, int tdx,
                                  double *stress, double *dfit, double *wk, int *iwk, QelOptimiserOptions *options,
                                  QelErrorRecord *optfail, PlainOutcome<kNonmetricScalingFailures> &out) {
  const char l = *letter;
  if (ndim < 1 || ndim >= n || tdx < ndim || (l != 'T' && l != 't' && l != 'S' && l != 's')) return out.fail_number<1>();
  const std::int64_t nd64 = qel_mv_pair_count(n);
  if (nd64 > INT_MAX - kInfoRanks) return out.fail_number<3>();
  const int nd = static_cast<int>(nd64);

  int nmiss = 0, zeros = 0;
  for (int k = 0; k < nd; ++k) {
    if (!(d[k] >= 0.0))
      ++nmiss;
    else if (d[k] == 0.0)
      ++zeros;
  }
  if (nmiss + zeros == nd) return out.fail_number<2>();
  iwk[kInfoN] = n;
  iwk[kInfoNdim] = ndim;
  iwk[kInfoNmiss] = nmiss;
  iwk[kInfoSquared] = l == 'S' || l == 's' ? 1 : 0;

  const std::int64_t nx64 = static_cast<std::int64_t>(n) * ndim;
  const int nx = static_cast<int>(nx64);
  double *xv = wk, *gv = wk + nx64;
  for (int c = 0; c < ndim; ++c)
    for (int i = 0; i < n; ++i) xv[static_cast<std::ptrdiff_t>(c) * n + i] = x[static_cast<std::ptrdiff_t>(i) * tdx + c];
  if (std::any_of(xv, xv + nx64, [](double v) { return !std::isfinite(v); })) {
    // A NaN or an infinity in the starting configuration: the criterion
    // and every fitted value depend on it (an infinite distance makes them
    // undefined), and the minimiser is not to meet it; the configuration
    // is left as given.
    *stress = std::numeric_limits<double>::quiet_NaN();
    std::fill(dfit, dfit + 4 * nd64, std::numeric_limits<double>::quiet_NaN());
    return;
  }

  Workspace<int> rank(nd);
  // A missing dissimilarity that is NaN ranks first, as the negative ones
  // do, so that exactly the missing pairs take the first nmiss ranks.
  Workspace<double> keys(nd);
  if (!rank || !keys) return out.fail_number<3>();
  for (int k = 0; k < nd; ++k) keys[k] = std::isnan(d[k]) ? -std::numeric_limits<double>::infinity() : d[k];
  {
    QelErrorRecord r = silent_record();
    m01dsc(keys.get(), nd, static_cast<int>(sizeof(double)), qel_compare_double, Qel_Ascending, rank.get(), &r);
    if (r.code != 0) return out.fail_number<4>();
  }
  for (int k = 0; k < nd; ++k) iwk[kInfoRanks + k] = rank[k] + 1;

  QelOptimiserOptions own;
  const int default_max_iter = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(50, 5 * nx64), INT_MAX));
  if (options != nullptr) {
    if (qel_opt_unset(options->max_iter)) options->max_iter = default_max_iter;
    if (qel_opt_unset(options->optim_tol)) options->optim_tol = 1.0e-5;
    if (options->verify_grad == Qel_ChkNotSet) options->verify_grad = Qel_NoCheck;
    if (options->print_level == Qel_PrintNotSet) options->print_level = Qel_NoPrint;
  } else {
    qel_optimiser_options_init(&own);
    own.max_iter = default_max_iter;
    own.optim_tol = 1.0e-5;
    own.print_level = Qel_NoPrint;
    own.verify_grad = Qel_NoCheck;
    own.list = 0;
  }

  QelCallContext comm{};
  comm.user[0] = rank.get();
  comm.user[1] = iwk;
  comm.user[2] = dfit;
  e04dgc(nx, qel_scaling_objective, xv, stress, gv, options != nullptr ? options : &own, &comm, optfail);
  if (options == nullptr) {
    QelErrorRecord r = silent_record();
    e04xzc(&own, "all", &r);
  }

  for (int i = 0; i < n; ++i)
    for (int c = 0; c < ndim; ++c) x[static_cast<std::ptrdiff_t>(i) * tdx + c] = xv[static_cast<std::ptrdiff_t>(c) * n + i];

  // The isotonic regression overwrote section 2: the distances in the
  // order of the dissimilarities again, when there was an evaluation.
  if (comm.nf > 0) {
    double *ordered = dfit + nd;
    std::copy(dfit, dfit + nd, ordered);
    if (!arrange_by_rank(nd, iwk + kInfoRanks, ordered, rank.get())) out.fail_number<4>();
  }
}

}  // namespace qel

using namespace qel;

extern "C" void g03fcc(Qel_StressKind type, int n, int ndim, const double d[], double x[], int tdx, double *stress,
                       double dfit[], QelOptimiserOptions *options, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "ndim", ndim, 1, "1") || !qel_int_above_arg(fail, kName, "n", n, "ndim", ndim) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "ndim", ndim) ||
      !qel_enum_in(fail, kName, "type", type, {Qel_Stress, Qel_SStress}))
    return;
  if (!qel_arrays_given(fail, kName, {{d, "d"}, {x, "x"}, {stress, "stress"}, {dfit, "dfit"}})) return;

  const std::int64_t nd = qel_mv_pair_count(n);
  Workspace<double> wk(2 * static_cast<std::int64_t>(n) * ndim);
  Workspace<int> iwk(nd + 4);
  if (!wk || !iwk || nd > INT_MAX - 4) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  QelErrorRecord optfail = silent_record();
  const char letter = type == Qel_Stress ? 'T' : 'S';
  PlainOutcome<kNonmetricScalingFailures> out;
  qel_nonmetric_scaling_worker(&letter, n, ndim, d, x, tdx, stress, dfit, wk.get(), iwk.get(), options, &optfail, out);
  if (!qel_plain_succeeded(fail, kName, out)) return;
  // The minimiser's own report, passed on as it made it.
  if (optfail.code != 0) return qel_error_report(optfail.message, optfail.code, kName, fail);
  qel_report_success(kName, fail);
}
