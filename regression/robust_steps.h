// The two steps of robust regression M-estimation that the built-in psi
// functions (g02hac) and a caller's chi, psi and psi' functions (g02hdc,
// g02hfc) share: the iteratively reweighted least squares for theta and
// sigma, and the asymptotic covariance of the estimates.  The functions
// come in as callables; the design is read through a row and a column
// stride, so row-major and column-major data take the same code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "linalg/lu/qel_lu.h"
#include "linalg/qel_lsq.h"
#include "regression/internal_robust.h"
#include "support/ranking/qel_sorting.h"

namespace qel {

// A design matrix n by m: element (i, j) at x[i*row + j*col].
struct RobustDesign {
  int n;
  int m;
  const double *x;
  std::ptrdiff_t row;
  std::ptrdiff_t col;
  double at(std::ptrdiff_t i, std::ptrdiff_t j) const { return x[i * row + j * col]; }
};

namespace robust_detail {

// rs := y - X theta.
inline void residuals(const RobustDesign &d, const double *y, const double *theta, double *rs) {
  for (std::ptrdiff_t i = 0; i < d.n; ++i) {
    double fit = 0.0;
    for (std::ptrdiff_t j = 0; j < d.m; ++j) fit += d.at(i, j) * theta[j];
    rs[i] = y[i] - fit;
  }
}

// out := X^T diag(q) X / divisor, m by m with row stride m, both triangles.
inline void weighted_moments(const RobustDesign &d, const double *q, double divisor, double *out) {
  const std::ptrdiff_t m = d.m;
  for (std::ptrdiff_t j = 0; j < m; ++j)
    for (std::ptrdiff_t k = j; k < m; ++k) {
      double s = 0.0;
      for (std::ptrdiff_t i = 0; i < d.n; ++i) s += q[i] * d.at(i, j) * d.at(i, k);
      out[j * m + k] = out[k * m + j] = s / divisor;
    }
}

// out := a b, all m by m with row stride m.
inline void product(std::ptrdiff_t m, const double *a, const double *b, double *out) {
  for (std::ptrdiff_t i = 0; i < m; ++i)
    for (std::ptrdiff_t j = 0; j < m; ++j) {
      double s = 0.0;
      for (std::ptrdiff_t k = 0; k < m; ++k) s += a[i * m + k] * b[k * m + j];
      out[i * m + j] = s;
    }
}

}  // namespace robust_detail

// The iteration's settings: regcode 0 Huber, -1 Mallows, 1 Schweppe;
// sigcode -1 median absolute residual / beta, 0 sigma held, 1 the chi
// function; w the observation weights the psi argument is divided by (not
// read for Huber); lsq_tol the solver's rank tolerance.
struct RobustIterSettings {
  int regcode;
  int sigcode;
  double beta;
  const double *w;
  double sq0;  // sqrt(psi'(0)), the root weight of a zero residual
  double lsq_tol;
  double tol;
  int max_iter;
};

// Where the iteration stopped besides its status: the observations the
// scale step used (for a degrees-of-freedom failure) and the argument and
// value of a refused chi value.
struct RobustIterEnd {
  RobustIterStatus status;
  std::ptrdiff_t used = 0;
  double chi_t = 0.0;
  double chi_value = 0.0;
};

// Iteratively reweighted least squares for theta and sigma.  psi(t) gives
// psi; chi(t, &v) gives chi in v and false when the value is refused (the
// iteration then ends with kChiRefused); monitor(nit, s, theta, delta) runs
// after each pass with the changes old - new.  work holds 4n + nm doubles.
// *rank is the rank of the last weighted design and *deficient tells
// whether some pass found it not of full rank.  On convergence and at the
// iteration limit rs = y - X theta.
template <class Psi, class Chi, class Monitor>
RobustIterEnd qel_robust_reg_irls(const RobustDesign &d, const double *y, const RobustIterSettings &set, Psi &&psi,
                                  Chi &&chi, Monitor &&monitor, double *theta, int *rank, double *sigma, double *rs,
                                  int *nit, double *work, bool *deficient) {
  const std::ptrdiff_t nn = d.n;
  const std::ptrdiff_t mm = d.m;
  const double *w = set.w;
  *rank = d.m;
  *nit = 1;
  *deficient = false;
  const bool huber = set.regcode == 0;
  double *solver = work;
  double *design = work + 4 * nn;
  RobustIterEnd end{RobustIterStatus::kConverged};
  for (;;) {
    robust_detail::residuals(d, y, theta, rs);
    double s = *sigma;
    if (set.sigcode == 1) {
      double sum = 0.0;
      std::ptrdiff_t k = 0;
      for (std::ptrdiff_t i = 0; i < nn; ++i) {
        if (!huber && !(w[i] * *sigma > 0.0)) continue;
        const double t = huber ? rs[i] / *sigma : rs[i] / (w[i] * *sigma);
        double v = 0.0;
        if (!chi(t, &v)) {
          end.status = RobustIterStatus::kChiRefused;
          end.chi_t = t;
          end.chi_value = v;
          return end;
        }
        sum += huber ? v : w[i] * w[i] * v;
        ++k;
      }
      end.used = k;
      if (k - *rank < 1) {
        end.status = RobustIterStatus::kTooFewDof;
        return end;
      }
      s = std::sqrt(sum / (static_cast<double>(k - *rank) * set.beta)) * *sigma;
    } else if (set.sigcode == -1) {
      // The median of the absolute residuals, sorted in the design's space.
      int count = 0;
      for (std::ptrdiff_t i = 0; i < nn; ++i)
        if (huber || w[i] > 0.0) design[count++] = std::fabs(rs[i]);
      end.used = count;
      if (count == 0) {
        end.status = RobustIterStatus::kNoScaleData;
        return end;
      }
      QelErrorRecord sorted{};
      m01cac(design, count, Qel_Ascending, &sorted);
      if (sorted.code == QE_ALLOC_FAIL) return {RobustIterStatus::kNoWorkspace};
      if (sorted.code != 0) return {RobustIterStatus::kInternal};
      const double median =
          count % 2 == 1 ? design[count / 2] : (design[count / 2 - 1] + design[count / 2]) / 2.0;
      s = median / set.beta;
    }
    if (!(s > 0.0)) {
      *sigma = s;
      return {RobustIterStatus::kSigmaNotPositive};
    }
    // The square roots of the IRLS weights psi(t)/t, applied to the rows.
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      double v = 0.0;
      if (!huber && !(w[i] > 0.0)) {
        rs[i] = 0.0;
      } else if (rs[i] == 0.0) {
        v = set.sq0;
      } else {
        const double t = huber ? rs[i] / s : rs[i] / (w[i] * s);
        v = std::sqrt(psi(t) / t);
      }
      for (std::ptrdiff_t j = 0; j < mm; ++j) design[i * mm + j] = v * d.at(i, j);
      rs[i] = v * y[i];
    }
    int svd = 0;
    int irank = 0;
    double lsq_sigma = 0.0;
    QelErrorRecord solved{};
    f04jgc(d.n, d.m, design, d.m, rs, set.lsq_tol, &svd, &lsq_sigma, &irank, solver, 4 * d.n, &solved);
    if (solved.code == QE_QR_FAIL_CONV) return {RobustIterStatus::kSolverFailed};
    if (solved.code == QE_ALLOC_FAIL) return {RobustIterStatus::kNoWorkspace};
    if (solved.code != 0) return {RobustIterStatus::kInternal};
    *rank = irank;
    if (irank < d.m) *deficient = true;
    // theta takes the new estimates, rs the changes old - new.
    for (std::ptrdiff_t j = 0; j < mm; ++j) {
      std::swap(theta[j], rs[j]);
      rs[j] -= theta[j];
    }
    monitor(*nit, s, theta, rs);
    bool converged = std::fabs(*sigma - s) <= set.tol * s;
    for (std::ptrdiff_t j = 0; j < mm && converged; ++j) converged = std::fabs(rs[j]) <= set.tol * std::fabs(theta[j]);
    *sigma = s;
    if (converged || *nit >= set.max_iter) {
      robust_detail::residuals(d, y, theta, rs);
      end.status = converged ? RobustIterStatus::kConverged : RobustIterStatus::kIterationLimit;
      return end;
    }
    ++*nit;
  }
}

// The asymptotic covariance matrix of robust regression estimates into c
// (m by m, row stride tdc, both triangles, so either storage order):
// regcode 0 Huber type (a corrected (X^T X)^-1), -1 Mallows, 1 Schweppe
// (the sandwich with inner terms from the observed residuals, covcode 0,
// or averaged over them, covcode 1).  psi(t) and dpsi(t) give psi and its
// derivative.  q and r receive the n inner terms; s holds 5m^2 + 2m
// doubles.
template <class Psi, class Dpsi>
RobustCovEnd qel_robust_reg_covariance_with(Psi &&psi, Dpsi &&dpsi, int regcode, int covcode, double sigma,
                                            const RobustDesign &d, const double *rs, const double *wgt, double *c,
                                            int tdc, double *q, double *r, double *s) {
  using robust_detail::product;
  using robust_detail::weighted_moments;
  const int n = d.n;
  const int m = d.m;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t mm = m;
  const std::ptrdiff_t td = tdc;
  if (regcode == 0) {
    double *xtx = s;
    double *inv = xtx + mm * mm;
    double *work = inv + mm * mm;
    for (std::ptrdiff_t i = 0; i < nn; ++i) q[i] = 1.0;
    weighted_moments(d, q, 1.0, xtx);
    int iterations = 0;
    if (qel_spd_inverse_refined(m, x02ajc(), xtx, m, inv, m, work, &iterations) != SpdInverseEnd::kInverted)
      return RobustCovEnd::kNotInverted;
    double mean = 0.0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) mean += dpsi(rs[i] / sigma);
    mean /= n;
    double v = 0.0;
    double p = 0.0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      const double t = rs[i] / sigma;
      const double e = dpsi(t) - mean;
      const double u = psi(t);
      v += e * e;
      p += u * u;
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
    for (std::ptrdiff_t i = 0; i < mm; ++i)
      for (std::ptrdiff_t j = 0; j < mm; ++j) c[i * td + j] = f * inv[i * mm + j];
    return positive ? RobustCovEnd::kFormed : RobustCovEnd::kZeroFactor;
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
      const double v = dpsi(rs[k] / sigma);
      d1 += v;
      d2 += v * v;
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
        const double u = psi(t);
        d1 += dpsi(t);
        d2 += u * u;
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
  weighted_moments(d, q, n, s1);
  std::copy(s1, s1 + mm * mm, factors);
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = 0; j < mm; ++j) c[i * td + j] = s1[i * mm + j];
  QelErrorRecord local{};
  f01aac(factors, m, m, s1inv, m, &local);
  if (local.code != 0) return RobustCovEnd::kNotInverted;
  weighted_moments(d, r, n, s2);
  product(mm, s2, s1inv, t);
  product(mm, s1inv, t, s2);
  const double scale = sigma * sigma / n;
  for (std::ptrdiff_t i = 0; i < mm; ++i)
    for (std::ptrdiff_t j = i; j < mm; ++j) c[i * td + j] = c[j * td + i] = scale * s2[i * mm + j];
  return RobustCovEnd::kFormed;
}

}  // namespace qel
