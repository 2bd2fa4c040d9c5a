// The fixed-point iteration for the upper triangular A of bounded-influence
// regression, shared by the built-in weights and a caller's weight
// function: each pass forms (1/n) sum u(||A^T x_i||) (A^T x_i)(A^T x_i)^T,
// turns its distance from I into a bounded correction and multiplies A by
// it, until the largest correction is below tol.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "linalg/services.h"
#include "linalg/interface/qel_f06.h"
#include "regression/internal_robust.h"

namespace qel {

// row(i, out) copies observation i into out; weight(r, &w) gives u(r) and
// false when the value is refused (the iteration then ends); monitor(nit,
// g) runs after each pass.  A, S and z as for qel_robust_reg_weight_matrix;
// on convergence z holds the n norms.
template <class Row, class Weight, class Monitor>
LeverageEnd qel_leverage_iteration(int n, int m, Row &&row, double *A, double *S, double *z, double bl, double bd,
                                   double tol, int max_iter, int *nit, Weight &&weight, Monitor &&monitor) {
  const auto packed = [](std::ptrdiff_t j, std::ptrdiff_t k) { return k * (k + 1) / 2 + j; };
  const auto norm = [m](const double *v) {
    const int one = 1;
    return dnrm2_(&m, v, &one);
  };
  const std::ptrdiff_t L = static_cast<std::ptrdiff_t>(m) * (m + 1) / 2;
  *nit = 0;
  for (;;) {
    ++*nit;
    std::fill(S, S + L, 0.0);
    for (int i = 0; i < n; ++i) {
      row(i, z);
      f06phc(UpperTriangle, Transpose, NotUnitTriangular, m, A, z, 1);
      double w = 0.0;
      if (!weight(norm(z), &w)) return LeverageEnd::kRefused;
      for (std::ptrdiff_t k = 0; k < m; ++k)
        for (std::ptrdiff_t j = 0; j <= k; ++j) S[packed(j, k)] += w * z[j] * z[k];
    }
    // The update I - (moments - I) / 2 on the diagonal, minus the moments
    // off it, each step bounded.  A NaN keeps g NaN.
    double g = 0.0;
    for (std::ptrdiff_t k = 0; k < m; ++k) {
      for (std::ptrdiff_t j = 0; j < k; ++j) {
        const double d = std::clamp(S[packed(j, k)] / n, -bl, bl);
        S[packed(j, k)] = -d;
        g = std::isnan(d) || std::isnan(g) ? std::nan("") : std::max(g, std::fabs(d));
      }
      const double cc = std::clamp((S[packed(k, k)] / n - 1.0) * 0.5, -bd, bd);
      S[packed(k, k)] = 1.0 - cc;
      g = std::isnan(cc) || std::isnan(g) ? std::nan("") : std::max(g, std::fabs(cc));
    }
    // A := A S, column by column in S (A is read, not written), then
    // copied back.
    for (int k = 0; k < m; ++k) f06phc(UpperTriangle, NoTranspose, NotUnitTriangular, k + 1, A, S + packed(0, k), 1);
    std::copy(S, S + L, A);
    monitor(*nit, g);
    if (g < tol) break;
    // A NaN update never converges: it ends the iteration at once.
    if (*nit >= max_iter || std::isnan(g)) return LeverageEnd::kTooMany;
  }
  for (int i = 0; i < n; ++i) {
    row(i, S);
    f06phc(UpperTriangle, Transpose, NotUnitTriangular, m, A, S, 1);
    z[i] = norm(S);
  }
  return LeverageEnd::kConverged;
}

}  // namespace qel
