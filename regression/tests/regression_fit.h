// A call of g02dac with its outputs held in vectors, and the reference fits
// of robust regression, for the tests of the regression routines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "regression/qel_g02.h"
#include "robust_regression_reference.h"

namespace qel::testing {

// Results of a well-conditioned least-squares fit by QR agree with R's to
// a few hundred units of rounding of the largest element.
inline constexpr double kRegressionTol = 1e-12;

struct Regression {
  int n = 0, ip = 0, tdq = 0;
  double rss = -1, df = -1;
  int svd = -1, rank = -1;
  std::vector<double> b, se, cov, res, h, q, p, work;
  QelErrorRecord rec{};
};

// Fits y on the constant (if any) and the selected columns of the n by m
// row-major x; a tdq beyond ip+1 leaves spare columns in q.
inline Regression fit(bool constant, int n, int m, const double *x, const int *sx, int ip, const double *y,
                      const double *w, double tol, int extra_columns = 0) {
  Regression r;
  r.n = n;
  r.ip = ip;
  r.tdq = ip + 1 + extra_columns;
  const std::size_t np = static_cast<std::size_t>(ip);
  r.b.assign(np, -7.0);
  r.se.assign(np, -7.0);
  r.cov.assign(np * (np + 1) / 2, -7.0);
  r.res.assign(static_cast<std::size_t>(n), -7.0);
  r.h.assign(static_cast<std::size_t>(n), -7.0);
  r.q.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(r.tdq), 0.0);
  r.p.assign(2 * np + np * np, 0.0);
  r.work.assign(std::max<std::size_t>(1, np * np + 5 * (np - 1)), 0.0);
  g02dac(constant ? Qel_MeanInclude : Qel_MeanZero, n, x, m, m, sx, ip, y, w, &r.rss, &r.df, r.b.data(),
         r.se.data(), r.cov.data(), r.res.data(), r.h.data(), r.q.data(), r.tdq, &r.svd, &r.rank, r.p.data(), tol,
         r.work.data(), &r.rec);
  return r;
}

// E[min(Z^2, q^2)] for a standard Normal Z, from the reference table.
inline double clipped_moment(double q) {
  for (const auto &row : reference::robust_regression::kClippedMoment)
    if (row[0] == q) return row[1];
  ADD_FAILURE() << "no clipped moment for " << q;
  return 0.0;
}

// MASS::rlm's Huber fits (constant 1.5) with the scale each used and the
// beta that makes it consistent at the Normal.
struct HuberRlmFit {
  Qel_SigmaKind sigma_est;
  const reference::robust_regression::Fit *fit;
  double beta;
};

inline std::array<HuberRlmFit, 2> huber_rlm_fits() {
  namespace ref = reference::robust_regression;
  return {{
      // The median absolute residual over the Normal upper quartile.
      {Qel_SigmaRes, &ref::kHuberMad, 0.6744897501962756},
      // Proposal 2: 2 beta = E[min(Z^2, 1.5^2)], Z standard Normal.
      {Qel_SigmaChi, &ref::kHuberScale, clipped_moment(ref::kHuberConstant) / 2.0},
  }};
}

}  // namespace qel::testing
