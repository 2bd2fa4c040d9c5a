// Asymptotic covariance of robust regression estimates: for Huber-type
// regression a corrected inverse of X^T X, refined in extended precision;
// for Mallows and Schweppe regression the sandwich S1^-1 S2 S1^-1 of the
// estimating equations.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "linalg/lu/qel_lu.h"
#include "linalg/services.h"
#include "nonparam/services.h"
#include "regression/internal.h"

namespace qel {

namespace {

constexpr double kPi = 3.141592653589793;

// Element (i, j) of a row-major matrix with row stride td.
inline std::ptrdiff_t rm(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t td) { return i * td + j; }

// out := X^T diag(d) X / divisor, m by m with row stride m, both
// triangles.
void weighted_moments(int n, int m, const double *x, int tdx, const double *d, double divisor, double *out) {
  for (std::ptrdiff_t j = 0; j < m; ++j)
    for (std::ptrdiff_t k = j; k < m; ++k) {
      double s = 0.0;
      for (std::ptrdiff_t i = 0; i < n; ++i) s += d[i] * x[rm(i, j, tdx)] * x[rm(i, k, tdx)];
      out[rm(j, k, m)] = out[rm(k, j, m)] = s / divisor;
    }
}

// out := a b, all m by m with row stride m.
void product(int m, const double *a, const double *b, double *out) {
  for (std::ptrdiff_t i = 0; i < m; ++i)
    for (std::ptrdiff_t j = 0; j < m; ++j) {
      double s = 0.0;
      for (std::ptrdiff_t k = 0; k < m; ++k) s += a[rm(i, k, m)] * b[rm(k, j, m)];
      out[rm(i, j, m)] = s;
    }
}

}  // namespace

double qel_robust_psi_deriv(double t, int ipsi, double c, double h1, double h2, double h3) {
  if (std::isnan(t)) return t;
  const double a = std::fabs(t);
  switch (ipsi) {
    case 1:
      return a <= c ? 1.0 : 0.0;
    case 2:
      if (a < h1) return 1.0;
      if (a <= h2) return 0.0;
      if (a < h3) return h1 / (h2 - h3);
      return 0.0;
    case 3:
      return a <= kPi ? std::cos(t) : 0.0;
    case 4: {
      if (a > 1.0) return 0.0;
      // 1 - t^2 without cancelling near |t| = 1.
      return (1.0 - a) * (1.0 + a) * (1.0 - 5.0 * t * t);
    }
    default:
      return 1.0;
  }
}

void qel_spd_inverse_refined(int n, double eps, const double *a, int lda, double *x, int ldx, double *work,
                             int *iterations, int *status) {
  *status = 1;
  *iterations = 0;
  // The refinement of the Cholesky inverse is the one F01ACZ does: a in
  // the upper triangle of an (n+1)-row column-major array, the lower
  // triangle of the inverse one row down.
  const std::ptrdiff_t ia = static_cast<std::ptrdiff_t>(n) + 1;
  double *b = work + ia * n;
  double *z = b + static_cast<std::ptrdiff_t>(n) * n;
  for (std::ptrdiff_t j = 0; j < n; ++j)
    for (std::ptrdiff_t i = 0; i <= j; ++i) work[i + j * ia] = a[rm(i, j, lda)];
  const int iia = n + 1;
  const int ib = std::max(1, n);
  int l = 0;
  int ifail = 1;
  F01ACZ(&n, &eps, work, &iia, b, &ib, z, &l, &ifail);
  *iterations = l;
  if (ifail != 0) {
    *status = ifail == 2 ? 2 : 1;
    return;
  }
  for (std::ptrdiff_t j = 0; j < n; ++j)
    for (std::ptrdiff_t i = j; i < n; ++i) x[rm(i, j, ldx)] = x[rm(j, i, ldx)] = work[i + 1 + j * ia];
  *status = 0;
}

void qel_robust_reg_covariance(int regcode, int ipsi, double cpsi, double h1, double h2, double h3, int covcode,
                               double sigma, int n, int m, const double *x, int tdx, const double *rs,
                               const double *wgt, double *c, int tdc, double *q, double *r, double *s, int *status) {
  *status = 0;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t mm = m;
  const auto psi = [&](double t) { return qel_robust_psi(t, ipsi, cpsi, h1, h2, h3); };
  const auto dpsi = [&](double t) { return qel_robust_psi_deriv(t, ipsi, cpsi, h1, h2, h3); };
  if (regcode == 0) {
    double *xtx = s;
    double *inv = xtx + mm * mm;
    double *work = inv + mm * mm;
    for (std::ptrdiff_t i = 0; i < nn; ++i) q[i] = 1.0;
    weighted_moments(n, m, x, tdx, q, 1.0, xtx);
    int iterations = 0;
    int inverted = 0;
    qel_spd_inverse_refined(m, x02ajc(), xtx, m, inv, m, work, &iterations, &inverted);
    if (inverted != 0) {
      *status = 1;
      return;
    }
    double mean = 0.0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) mean += dpsi(rs[i] / sigma);
    mean /= n;
    double v = 0.0;
    double p = 0.0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      const double t = rs[i] / sigma;
      const double e = dpsi(t) - mean;
      v += e * e;
      p += psi(t) * psi(t);
    }
    double f = 1.0;
    bool positive = false;
    const double mean2 = mean * mean;
    if (mean2 > 0.0) {
      const double kappa = (v / n) * (static_cast<double>(m) / n) / mean2 + 1.0;
      const double g = p / mean2 / (n - m);
      if (kappa > 0.0 && g > 0.0) {
        f = sigma * sigma * g * kappa * kappa;
        positive = true;
      }
    }
    if (!positive) *status = 2;
    for (std::ptrdiff_t i = 0; i < mm; ++i)
      for (std::ptrdiff_t j = 0; j < mm; ++j) c[rm(i, j, tdc)] = f * inv[rm(i, j, m)];
    return;
  }

  // Mallows and Schweppe: the inner terms q_i (slope) and r_i (spread).
  const bool mallows = regcode < 0;
  if (covcode == 0) {
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      const double w = wgt[i];
      if (!mallows && !(w > 0.0)) {
        q[i] = r[i] = 0.0;
        continue;
      }
      const double t = mallows ? rs[i] / sigma : rs[i] / (sigma * w);
      const double u = psi(t) * w;
      q[i] = mallows ? dpsi(t) * w : dpsi(t);
      r[i] = u * u;
    }
  } else if (mallows) {
    // Averages over the observations of positive weight, divided by n; the
    // spread averages psi'^2.
    double d1 = 0.0;
    double d2 = 0.0;
    for (std::ptrdiff_t k = 0; k < nn; ++k) {
      if (!(wgt[k] > 0.0)) continue;
      const double d = dpsi(rs[k] / sigma);
      d1 += d;
      d2 += d * d;
    }
    d1 /= n;
    d2 /= n;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      q[i] = wgt[i] * d1;
      r[i] = wgt[i] * wgt[i] * d2;
    }
  } else {
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      const double w = wgt[i];
      if (!(w > 0.0)) {
        q[i] = r[i] = 0.0;
        continue;
      }
      double d1 = 0.0;
      double d2 = 0.0;
      for (std::ptrdiff_t k = 0; k < nn; ++k) {
        const double t = rs[k] / (sigma * w);
        d1 += dpsi(t);
        d2 += psi(t) * psi(t);
      }
      q[i] = d1 / n;
      r[i] = w * w * d2 / n;
    }
  }
  double *s1 = s;
  double *factors = s1 + mm * mm;
  double *s1inv = factors + mm * mm;
  double *s2 = s1inv + mm * mm;
  double *t = s2 + mm * mm;
  weighted_moments(n, m, x, tdx, q, n, s1);
  std::copy(s1, s1 + mm * mm, factors);
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = 0; j < mm; ++j) c[rm(i, j, tdc)] = s1[rm(i, j, m)];
  QelErrorRecord local{};
  f01aac(factors, m, m, s1inv, m, &local);
  if (local.code != 0) {
    *status = 1;
    return;
  }
  weighted_moments(n, m, x, tdx, r, n, s2);
  product(m, s2, s1inv, t);
  product(m, s1inv, t, s2);
  const double scale = sigma * sigma / n;
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = i; j < mm; ++j) c[rm(i, j, tdc)] = c[rm(j, i, tdc)] = scale * s2[rm(i, j, m)];
}

}  // namespace qel
