// The iteration shared by the robust covariance routines: an upper
// triangular A and a location theta are corrected pass by pass until the
// weights, the corrections of A and those of theta all fall below a
// tolerance; the estimate is (A A')^-1.  The engine g02hlc_0 and the
// by-reference workers of the user-function routines run it with their
// own weight function, checks and monitoring.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

#include "linalg/services.h"
#include "linalg/interface/qel_f06.h"

namespace qel::robcov {

// Element (i, j), 0-based, of the data at x[i*row + j*col].
struct Data {
  int n, m;
  const double *x;
  std::ptrdiff_t row, col;
  double at(std::ptrdiff_t i, std::ptrdiff_t j) const { return x[i * row + j * col]; }
};

struct Settings {
  bool sums_of_u;    // the update sums use u (and u't); otherwise n (and 0)
  bool derivatives;  // the update with u' and w' (otherwise the simpler one)
  double bl, bd, tol;
  int maxit, print_iter;
};

// Packed index of element (j, k), j <= k, of an upper triangle by columns.
inline std::ptrdiff_t packed(std::ptrdiff_t j, std::ptrdiff_t k) { return k * (k + 1) / 2 + j; }

// 1-based index of the first zero (or NaN) diagonal element of the packed
// upper triangle a, 0 when none.
inline int zero_diagonal(int m, const double *a) {
  for (int k = 0; k < m; ++k)
    if (!(a[packed(k, k)] != 0.0)) return k + 1;
  return 0;
}

// 1-based index of the first column whose observations all equal the
// first, 0 when none.
inline int constant_column(const Data &d) {
  for (int j = 0; j < d.m; ++j) {
    bool constant = true;
    for (int i = 1; i < d.n && constant; ++i) constant = d.at(i, j) == d.at(0, j);
    if (constant) return j + 1;
  }
  return 0;
}

enum class End { kConverged, kNegativeU, kNegativeW, kZeroFirst, kZeroSecond, kZeroLocation, kTooMany };

struct Outcome {
  End end;
  double t = 0.0;      // the argument of a refused weight
  double value = 0.0;  // the refused weight
};

// cov := (A A')^-1 from the packed A.
inline void form_covariance(int m, const double *a, double *cov) {
  std::memcpy(cov, a, static_cast<std::size_t>(packed(0, m)) * sizeof(double));
  qel_packed_tri_inverse(UpperTriangle, NotUnitTriangular, m, cov);
  qel_packed_tri_product(UpperTriangle, NotUnitTriangular, m, cov);
}

// The iteration from the A and theta given.  ucv(t, &u, &ud, &w, &wd)
// gives the weights (the derivatives are not read without
// s.derivatives); monitor(nit, delta) is called at the monitored passes
// after the update.  cov is the accumulator B during the passes and holds
// the estimate after convergence or the iteration limit; wk holds 2m
// doubles.  The arguments are taken as checked.
template <class Ucv, class Monitor>
Outcome iterate(const Data &d, const Settings &s, Ucv &&ucv, Monitor &&monitor, double *cov, double *a,
                double *wt, double *theta, int *nit, double *wk) {
  const int m = d.m;
  const std::ptrdiff_t len = packed(0, m);
  double *g = wk;
  double *z = wk + m;
  *nit = 0;
  for (int i = 0; i < d.n; ++i) wt[i] = 0.0;
  for (;;) {
    for (int k = 0; k < m; ++k) g[k] = 0.0;
    for (std::ptrdiff_t k = 0; k < len; ++k) cov[k] = 0.0;
    ++*nit;
    double delta = 0.0, sw = 0.0, swd = 0.0, sv = 0.0, svd = 0.0, s2 = 0.0, s3 = 0.0;
    for (int i = 0; i < d.n; ++i) {
      for (int k = 0; k < m; ++k) z[k] = d.at(i, k) - theta[k];
      f06phc(UpperTriangle, Transpose, NotUnitTriangular, m, a, z, 1);
      double scale = 0.0, ssq = 1.0;  // the norm without overflow
      for (int k = 0; k < m; ++k) {
        const double v = std::fabs(z[k]);
        if (v == 0.0) continue;
        if (scale < v) {
          ssq = 1.0 + ssq * (scale / v) * (scale / v);
          scale = v;
        } else {
          ssq += (v / scale) * (v / scale);
        }
      }
      const double t = scale * std::sqrt(ssq);
      double u = 0.0, ud = 0.0, w = 0.0, wd = 0.0;
      ucv(t, &u, &ud, &w, &wd);
      if (!(u >= 0.0)) return {End::kNegativeU, t, u};
      if (!(w >= 0.0)) return {End::kNegativeW, t, w};
      delta = std::fmax(delta, std::fabs(u - wt[i]));
      wt[i] = u;
      sw += w;
      sv += u;
      if (s.derivatives) {
        swd += wd * t;
        svd += ud * t;
        s2 += u * t * t;
        s3 += t * t * (ud * t);
      }
      const double tm = s.derivatives ? t * t / m : 0.0;
      for (int j = 0; j < m; ++j) {
        for (int k = 0; k < j; ++k) cov[packed(k, j)] += z[k] * z[j] * u;
        cov[packed(j, j)] += (z[j] * z[j] - tm) * u;
      }
      for (int k = 0; k < m; ++k) g[k] += (d.at(i, k) - theta[k]) * w;
    }
    if (!s.sums_of_u) {
      sv = d.n;
      svd = 0.0;
    }
    double d1 = 0.0, h = 0.0, sloc = 0.0;
    if (s.derivatives) {
      d1 = s2 / m + s3 / (static_cast<double>(m) * (m + 2));
      if (!(d1 != 0.0)) return {End::kZeroFirst};
      const double d2 = (2.0 * s2 + s3) / m - svd;
      if (!(d2 != 0.0)) return {End::kZeroSecond};
      h = (s2 / m - sv) / d2;
    } else if (!(sv != 0.0)) {
      return {End::kZeroFirst};
    }
    double smax = 0.0;
    for (int j = 0; j < m; ++j) {
      for (int k = 0; k <= j; ++k) {
        double &b = cov[packed(k, j)];
        double c;
        if (k < j) {
          c = std::fmin(std::fmax(s.derivatives ? b / d1 : b / sv, -s.bl), s.bl);
          b = -c;
        } else {
          c = s.derivatives ? b / (2.0 * d1) + h : (b / sv - 1.0) * 0.5;
          c = std::fmin(std::fmax(c, -s.bd), s.bd);
          b = 1.0 - c;
        }
        smax = std::fmax(smax, std::fabs(c));
      }
    }
    sloc = s.derivatives ? swd / m + sw : sw;
    if (!(sloc > 0.0)) return {End::kZeroLocation};
    double wmax = 0.0;
    for (int k = 0; k < m; ++k) {
      g[k] /= sloc;
      wmax = std::fmax(wmax, std::fabs(g[k]) / (std::fabs(theta[k]) + 1.0));
    }
    if (delta < s.tol && smax < s.tol && wmax < s.tol) break;
    for (int k = 1; k <= m; ++k) f06phc(UpperTriangle, NoTranspose, NotUnitTriangular, k, a, cov + packed(0, k - 1), 1);
    std::memcpy(a, cov, static_cast<std::size_t>(len) * sizeof(double));
    for (int k = 0; k < m; ++k) theta[k] += g[k];
    if (s.print_iter > 0 && (*nit % s.print_iter == 0 || *nit == 1)) monitor(*nit, delta);
    if (*nit >= s.maxit) {
      form_covariance(m, a, cov);
      return {End::kTooMany};
    }
  }
  form_covariance(m, a, cov);
  return {End::kConverged};
}

}  // namespace qel::robcov
