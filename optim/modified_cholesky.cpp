// The Hessian restricted to the free variables of the bound-constrained
// modified-Newton minimiser: its projection, a modified L*D*L^T
// factorisation that makes it sufficiently positive definite, the
// appending of a newly freed variable, the Newton and negative-curvature
// directions, the scatter back to all variables and the condition estimate.
// Everything works in place on the caller's packed arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/qel_foundation.h"
#include "optim/internal.h"

namespace qel {

namespace {

using I64 = std::int64_t;

// Element (i, j), i != j, of a full matrix held by its packed lower triangle.
double full_offdiag(const double *hlow, int i, int j) {
  return i > j ? hlow[qel_packed_offset(i, j)] : hlow[qel_packed_offset(j, i)];
}

}  // namespace

void qel_project_hessian(int n, const int *state, const double *g, const double *hdiag, const double *hlow,
                         double *gF, double *hesd, double *hesl) {
  // Each free pair is placed by its free numbers, so the result is packed by
  // rows whatever order the free variables were numbered in.
  for (int j = 0; j < n; ++j) {
    const int sj = state[j];
    if (sj < 1) continue;
    hesd[sj - 1] = hdiag[j];
    gF[sj - 1] = g[j];
    for (int i = 0; i < n; ++i) {
      const int si = state[i];
      if (i == j || si < 1 || si >= sj) continue;
      hesl[qel_packed_offset(sj - 1, si - 1)] = full_offdiag(hlow, j, i);
    }
  }
}

void qel_modchol_factor(int m, double *threshold, double *hesl, double *hesd, int *k) {
  const double e = *threshold;
  double xi = 0.0, gamma = 0.0;
  const I64 nlow = static_cast<I64>(m) * (m - 1) / 2;
  for (I64 p = 0; p < nlow; ++p) xi = std::max(xi, std::fabs(hesl[p]));
  for (int j = 0; j < m; ++j) gamma = std::max(gamma, std::fabs(hesd[j]));
  const double beta2 = std::max({xi / m, gamma, e});
  const double delta = std::max(e * std::max(xi, gamma), e);

  *k = 0;
  double wmax = 0.0;
  for (int j = 0; j < m; ++j) {
    double *row = hesl + qel_packed_offset(j, 0);
    // Row j: L(j,i) from the reduced elements c(j,i), and the pivot.
    double dj = hesd[j];
    for (int i = 0; i < j; ++i) {
      const double c = row[i];
      row[i] = c / hesd[i];
      dj -= row[i] * c;
    }
    double dn = dj;
    if (dj < delta) {
      dn = std::max(std::fabs(dj), delta);
      if (dn - dj >= wmax) {
        *k = j + 1;
        wmax = dn - dj;
      }
    }
    // Column j below the diagonal, reduced in place.
    double theta = 0.0;
    for (int q = j + 1; q < m; ++q) {
      double *rq = hesl + qel_packed_offset(q, 0);
      double c = rq[j];
      for (int i = 0; i < j; ++i) c -= row[i] * rq[i];
      rq[j] = c;
      theta = std::max(theta, std::fabs(c));
    }
    hesd[j] = std::max(dn, theta * theta / beta2);
  }
  *threshold = delta;
}

void qel_modchol_append(int n, int m, int r, const int *state, const double *g, const double *hdiag,
                        const double *hlow, double *gF, double *hesd, double *hesl, double *delta, int *k,
                        double *work) {
  const double eps = x02ajc();
  gF[m - 1] = g[r];
  double a = hdiag[r];
  if (m > 1) {
    double *w = work;
    for (int q = 0; q < n; ++q) {
      if (q == r || state[q] < 1) continue;
      const double h = full_offdiag(hlow, r, q);
      w[state[q] - 1] = h;
      *delta = std::max(*delta, eps * std::fabs(h));
    }
    // L z = w with the unit lower factor of the first m - 1 rows.
    double *z = work + n;
    for (int i = 0; i < m - 1; ++i) {
      const double *li = hesl + qel_packed_offset(i, 0);
      double s = w[i];
      for (int q = 0; q < i; ++q) s -= li[q] * z[q];
      z[i] = s;
    }
    double *lm = hesl + qel_packed_offset(m - 1, 0);
    for (int i = 0; i < m - 1; ++i) {
      lm[i] = z[i] / hesd[i];
      a -= z[i] * lm[i];
    }
  }
  *k = a <= *delta ? m : 0;
  hesd[m - 1] = std::max(*delta, std::fabs(a));
}

void qel_newton_direction(int m, const double *hesl, const double *hesd, const double *gF, double *p) {
  for (int i = 0; i < m; ++i) {
    const double *li = hesl + qel_packed_offset(i, 0);
    double s = gF[i];
    for (int q = 0; q < i; ++q) s -= li[q] * p[q];
    p[i] = s;
  }
  for (int i = m - 1; i >= 0; --i) {
    double s = p[i] / hesd[i];
    for (int q = i + 1; q < m; ++q) s -= hesl[qel_packed_offset(q, i)] * p[q];
    p[i] = s;
  }
}

void qel_negcurv_direction(int m, int k, const double *hesl, double *v) {
  for (int i = k; i < m; ++i) v[i] = 0.0;
  v[k - 1] = 1.0;
  for (int i = k - 2; i >= 0; --i) {
    double s = 0.0;
    for (int q = i + 1; q < k; ++q) s -= hesl[qel_packed_offset(q, i)] * v[q];
    v[i] = s;
  }
}

void qel_free_scatter(int n, const int *state, const double *free_vec, double scale, double *full) {
  for (int j = 0; j < n; ++j) full[j] = state[j] >= 1 ? scale * free_vec[state[j] - 1] : 0.0;
}

double qel_hessian_condition(const double *hesd, int m, double big, int *overflow) {
  *overflow = 0;
  if (m <= 1) return 1.0;
  double dmin = hesd[0], dmax = hesd[0];
  for (int i = 1; i < m; ++i) {
    dmin = std::min(dmin, hesd[i]);
    dmax = std::max(dmax, hesd[i]);
  }
  if (dmin > 1.0 || dmin * big >= dmax) return dmax / dmin;
  *overflow = 1;
  return 0.0;
}

}  // namespace qel
