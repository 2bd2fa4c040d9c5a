// k-means clustering by the Hartigan-Wong algorithm (Applied Statistics
// AS 136): from given centres, alternating optimal-transfer passes and
// quick-transfer stages move single observations between clusters while
// that lowers the within-cluster sum of squares.  Observations may carry
// weights; an observation of weight zero takes part in nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "multivar/g03/internal_clustering.h"

namespace qel {

namespace {

constexpr const char *kName = "g03efc";
constexpr double kBig = 1.0e10;

// The state of one clustering: the used columns of the data, the centres
// and the per-observation and per-cluster records of the algorithm.  The
// unweighted variant keeps the counts in `size` and the factors AN1, AN2;
// the weighted one keeps the weight sums in `wsum` and forms the factors
// from them and the observation's weight.
struct KMeans {
  int n, k, nvar;
  const double *x;
  int tdx;
  const int *cols;  // the used columns, nvar of them
  double *c;
  int tdc;
  const double *wt;  // null: unweighted
  int *ic1, *ic2, *size, *ncp, *itran, *live;
  double *dcost, *an1, *an2, *wsum;

  double w(int i) const { return wt != nullptr ? wt[i] : 1.0; }
  bool takes_part(int i) const { return wt == nullptr || wt[i] > 0.0; }
  double xv(int i, int j) const { return x[static_cast<std::ptrdiff_t>(i) * tdx + cols[j]]; }
  double &cv(int l, int j) const { return c[static_cast<std::ptrdiff_t>(l) * tdc + j]; }

  double dist2(int i, int l) const {
    double s = 0.0;
    for (int j = 0; j < nvar; ++j) {
      const double t = xv(i, j) - cv(l, j);
      s += t * t;
    }
    return s;
  }
  // The squared distance, or a value >= limit once it reaches the limit.
  double dist2_below(int i, int l, double limit) const {
    double s = 0.0;
    for (int j = 0; j < nvar; ++j) {
      const double t = xv(i, j) - cv(l, j);
      s += t * t;
      if (s >= limit) return s;
    }
    return s;
  }
  bool singleton(int l, int i) const { return wt != nullptr ? !(wsum[l] > wt[i]) : size[l] == 1; }
  // The cost of removing i from its cluster l, from the squared distance.
  double removal(int l, int i, double d2) const {
    return wt != nullptr ? d2 * wsum[l] * wt[i] / (wsum[l] - wt[i]) : d2 * an1[l];
  }
  // The cost of adding i to cluster l, from the squared distance.
  double addition(int l, int i, double d2) const {
    return wt != nullptr ? d2 * wsum[l] * wt[i] / (wsum[l] + wt[i]) : d2 * an2[l];
  }
  // The squared distance at which adding i to l costs r.
  double addition_limit(int l, int i, double r) const {
    return wt != nullptr ? r * (wsum[l] + wt[i]) / (wsum[l] * wt[i]) : r / an2[l];
  }
  void set_factors(int l) {
    if (wt != nullptr) return;
    const double a = size[l];
    an2[l] = a / (a + 1.0);
    an1[l] = a > 1.0 ? a / (a - 1.0) : kBig;
  }
  // Moves observation i from l1 to l2, updating both centres.
  void transfer(int i, int l1, int l2) {
    const double wi = w(i);
    const double a1 = wt != nullptr ? wsum[l1] : size[l1], a2 = wt != nullptr ? wsum[l2] : size[l2];
    const double aw = a1 - wi, at = a2 + wi;
    for (int j = 0; j < nvar; ++j) {
      const double v = xv(i, j);
      cv(l1, j) = (cv(l1, j) * a1 - wi * v) / aw;
      cv(l2, j) = (cv(l2, j) * a2 + wi * v) / at;
    }
    if (wt != nullptr) {
      wsum[l1] = aw;
      wsum[l2] = at;
    } else {
      --size[l1];
      ++size[l2];
      set_factors(l1);
      set_factors(l2);
    }
    ic1[i] = l2;
    ic2[i] = l1;
  }

  // One optimal-transfer pass; indx counts the steps since the last
  // transfer (carried across stages).
  void optimal_transfer(int &indx) {
    for (int l = 0; l < k; ++l)
      if (itran[l] == 1) live[l] = n + 1;
    for (int i = 0; i < n; ++i) {
      ++indx;
      if (takes_part(i)) {
        const int l1 = ic1[i];
        if (!singleton(l1, i)) {
          if (ncp[l1] != 0) dcost[i] = removal(l1, i, dist2(i, l1));
          int l2 = ic2[i];
          const int ll = l2;
          double r2 = addition(l2, i, dist2(i, l2));
          // Positions are 1-based in the live-set bounds.
          const int pos = i + 1;
          for (int l = 0; l < k; ++l) {
            if ((pos >= live[l1] && pos >= live[l]) || l == l1 || l == ll) continue;
            const double limit = addition_limit(l, i, r2);
            const double dc = dist2_below(i, l, limit);
            // Only a distance known to be smaller competes: a NaN one
            // (NaN data or centre) never moves an observation.
            if (!(dc < limit)) continue;
            r2 = addition(l, i, dc);
            l2 = l;
          }
          if (!(r2 < dcost[i])) {
            ic2[i] = l2;
          } else {
            indx = 0;
            live[l1] = n + pos;
            live[l2] = n + pos;
            ncp[l1] = pos;
            ncp[l2] = pos;
            transfer(i, l1, l2);
          }
        }
      }
      if (indx == n) return;
    }
    for (int l = 0; l < k; ++l) {
      itran[l] = 0;
      live[l] -= n;
    }
  }

  void quick_transfer(int &indx) {
    int icoun = 0, istep = 0;
    for (;;) {
      for (int i = 0; i < n; ++i) {
        ++icoun;
        ++istep;
        if (takes_part(i)) {
          const int l1 = ic1[i], l2 = ic2[i];
          if (!singleton(l1, i)) {
            if (istep <= ncp[l1]) dcost[i] = removal(l1, i, dist2(i, l1));
            if (istep < ncp[l1] || istep < ncp[l2]) {
              const double limit = addition_limit(l2, i, dcost[i]);
              if (dist2_below(i, l2, limit) < limit) {
                icoun = 0;
                indx = 0;
                itran[l1] = 1;
                itran[l2] = 1;
                ncp[l1] = istep + n;
                ncp[l2] = istep + n;
                transfer(i, l1, l2);
              }
            }
          }
        }
        if (icoun == n) return;
      }
    }
  }
};

}  // namespace

void qel_kmeans_worker(int n, int m, const double *x, int tdx, const int *isx, int nvar, int k, double *centres,
                       int tdc, const double *wt, int *cluster_of, int *cluster_size, double *cluster_ss,
                       double *cluster_wt, int maxit, double *wk, int *iwk, PlainOutcome<kKmeansFailures> &out) {
  if (n < 2 || nvar < 1 || m < nvar || k < 2 || tdx < m || tdc < nvar || maxit < 1) return out.fail_number<1>();
  if (wt != nullptr) {
    int positive = 0;
    for (int i = 0; i < n; ++i) {
      if (!qel_weight_valid(wt[i])) return out.fail_number<2>(i, wt[i]);
      if (wt[i] > 0.0) ++positive;
    }
    if (positive < 2) return out.fail_number<3>();
  }
  const int used = static_cast<int>(std::count_if(isx, isx + m, [](int v) { return v > 0; }));
  if (used != nvar) return out.fail_number<4>(nvar, used);
  // The used columns, in order, kept after the per-observation records.
  Workspace<int> cols(nvar);
  if (!cols) return out.fail_number<1>();
  for (int j = 0, c = 0; j < m; ++j)
    if (isx[j] > 0) cols[c++] = j;

  KMeans s{};
  s.n = n;
  s.k = k;
  s.nvar = nvar;
  s.x = x;
  s.tdx = tdx;
  s.cols = cols.get();
  s.c = centres;
  s.tdc = tdc;
  s.wt = wt;
  s.ic1 = cluster_of;
  s.size = cluster_size;
  s.wsum = cluster_wt;
  s.ic2 = iwk;
  s.ncp = iwk + n;
  s.itran = iwk + n + k;
  s.live = iwk + n + 2 * static_cast<std::ptrdiff_t>(k);
  s.dcost = wk;
  s.an1 = wk + n;
  s.an2 = wk + n + k;

  // Initial assignment: the nearest and second-nearest centres.
  for (int i = 0; i < n; ++i) {
    if (!s.takes_part(i)) continue;
    const double wi = s.w(i);
    double dt1 = s.dist2(i, 0) * wi, dt2 = s.dist2(i, 1) * wi;
    int c1 = 0, c2 = 1;
    if (dt1 > dt2) {
      std::swap(dt1, dt2);
      std::swap(c1, c2);
    }
    for (int l = 2; l < k; ++l) {
      double db = 0.0;
      bool abandoned = false;
      for (int j = 0; j < nvar; ++j) {
        const double t = s.xv(i, j) - s.cv(l, j);
        db += t * t * wi;
        if (db >= dt2) {
          abandoned = true;
          break;
        }
      }
      if (abandoned) continue;
      if (db < dt1) {
        dt2 = dt1;
        c2 = c1;
        dt1 = db;
        c1 = l;
      } else {
        dt2 = db;
        c2 = l;
      }
    }
    s.ic1[i] = c1;
    s.ic2[i] = c2;
  }

  // Centres as the (weighted) means of their observations.  Each column is
  // summed about its overall mean (formed by compensated sums), which is
  // added back to the centres, so that a large common offset of the data
  // costs the centres no accuracy; a column with a value that is not
  // finite is summed as it stands.
  auto recentre = [&]() -> bool {
    for (int l = 0; l < k; ++l) {
      cluster_size[l] = 0;
      cluster_wt[l] = 0.0;
      for (int j = 0; j < nvar; ++j) s.cv(l, j) = 0.0;
    }
    for (int i = 0; i < n; ++i) {
      if (!s.takes_part(i)) continue;
      ++cluster_size[s.ic1[i]];
      cluster_wt[s.ic1[i]] += s.w(i);
    }
    const double total = qel_compensated_sum(n, [&](std::int64_t i) { return s.takes_part(i) ? s.w(i) : 0.0; });
    for (int j = 0; j < nvar; ++j) {
      auto term = [&](std::int64_t i) { return s.takes_part(i) ? s.w(i) * s.xv(i, j) : 0.0; };
      const double mean = qel_compensated_sum(n, term) / total;
      const double shift = std::isfinite(mean) ? mean : 0.0;
      for (int i = 0; i < n; ++i)
        if (s.takes_part(i)) s.cv(s.ic1[i], j) += s.w(i) * (s.xv(i, j) - shift);
      for (int l = 0; l < k; ++l) s.cv(l, j) = s.cv(l, j) / cluster_wt[l] + shift;
    }
    for (int l = 0; l < k; ++l)
      if (!(cluster_wt[l] > 0.0)) return false;
    return true;
  };
  // The internal records are 0-based; cluster_of is 1-based on exit.
  auto finish_labels = [&] {
    for (int i = 0; i < n; ++i)
      if (s.takes_part(i)) ++cluster_of[i];
  };
  if (!recentre()) {
    finish_labels();
    return out.fail_number<5>();
  }
  for (int l = 0; l < k; ++l) {
    s.set_factors(l);
    s.itran[l] = 1;
    s.ncp[l] = -1;
  }

  int indx = 0;
  bool converged = false;
  for (int iter = 1; iter <= maxit; ++iter) {
    s.optimal_transfer(indx);
    if (indx == n) {
      converged = true;
      break;
    }
    s.quick_transfer(indx);
    if (k == 2) {
      converged = true;
      break;
    }
    for (int l = 0; l < k; ++l) s.ncp[l] = 0;
  }

  recentre();
  for (int l = 0; l < k; ++l) cluster_ss[l] = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!s.takes_part(i)) continue;
    cluster_ss[s.ic1[i]] += s.w(i) * s.dist2(i, s.ic1[i]);
  }
  if (wt == nullptr)
    for (int l = 0; l < k; ++l) cluster_wt[l] = cluster_size[l];
  finish_labels();
  if (!converged) out.fail_number<6>(maxit);
}

}  // namespace qel

using namespace qel;

extern "C" void g03efc(int n, int m, const double x[], int tdx, const int isx[], int nvar, int k, double centres[],
                       int tdc, const double wt[], int cluster_of[], int cluster_size[], double cluster_ss[],
                       double cluster_wt[], int maxit, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2")) return;
  if (!qel_int_at_least(fail, kName, "nvar", nvar, 1, "1")) return;
  if (!qel_int_at_least_arg(fail, kName, "m", m, "nvar", nvar)) return;
  if (!qel_int_at_least(fail, kName, "k", k, 2, "2")) return;
  if (!qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m)) return;
  if (!qel_int_at_least_arg(fail, kName, "tdc", tdc, "nvar", nvar)) return;
  if (!qel_int_above(fail, kName, "maxit", maxit, 0, "0")) return;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"}, {isx, "isx"}, {centres, "centres"}, {cluster_of, "cluster_of"},
                         {cluster_size, "cluster_size"}, {cluster_ss, "cluster_ss"}, {cluster_wt, "cluster_wt"}}))
    return;
  Workspace<double> wk(static_cast<std::int64_t>(n) + 2 * static_cast<std::int64_t>(k));
  Workspace<int> iwk(static_cast<std::int64_t>(n) + 3 * static_cast<std::int64_t>(k));
  if (!wk || !iwk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  PlainOutcome<kKmeansFailures> out;
  qel_kmeans_worker(n, m, x, tdx, isx, nvar, k, centres, tdc, wt, cluster_of, cluster_size, cluster_ss, cluster_wt,
                    maxit, wk.get(), iwk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
