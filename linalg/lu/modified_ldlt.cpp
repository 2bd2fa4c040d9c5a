// L D L^T factorisation of a real symmetric matrix, modified so that the
// factors belong to the positive-definite matrix A + E with E diagonal and
// non-negative: a pivot that is too small or negative is raised, and every
// pivot is large enough to bound the elements of L.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/worker.h"
#include "linalg/lu/internal.h"

namespace qel::byval {

namespace {

// Offset, 0-based, of element (i, j), 1 <= j < i, of the strict lower
// triangle packed by rows.
inline std::ptrdiff_t packed(std::ptrdiff_t i, std::ptrdiff_t j) { return (i - 1) * (i - 2) / 2 + (j - 1); }

}  // namespace

int F01BQZ(int n, double *eps, double *rl, int /*rl_len*/, double *d, int *ifail) {
  const double tolerance = *eps;
  // The largest off-diagonal and diagonal magnitudes; only a strictly
  // larger value replaces the running maximum.
  double gamma = 0.0;
  const std::ptrdiff_t count = n > 1 ? static_cast<std::ptrdiff_t>(n) * (n - 1) / 2 : 0;
  for (std::ptrdiff_t k = 0; k < count; ++k)
    if (std::fabs(rl[k]) > gamma) gamma = std::fabs(rl[k]);
  double xi = 0.0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(d[i]) > xi) xi = std::fabs(d[i]);
  double beta2 = n > 0 ? gamma / n : 0.0;
  if (xi > beta2) beta2 = xi;
  if (tolerance > beta2) beta2 = tolerance;
  double delta = tolerance * (gamma > xi ? gamma : xi);
  if (delta < tolerance) delta = tolerance;
  const double inv_beta2 = 1.0 / beta2;

  int row = 0;
  double largest = 0.0;
  for (int i = 1; i <= n; ++i) {
    // The pivot of row i; the working values c(i, j) become l(i, j).
    double cii = d[i - 1];
    for (int j = 1; j < i; ++j) {
      double &c = rl[packed(i, j)];
      const double l = c / d[j - 1];
      cii -= c * l;
      c = l;
    }
    double u = cii;
    if (!(cii >= delta)) {
      u = std::fabs(cii);
      if (u <= delta) u = delta;
      if (u - cii >= largest) {
        largest = u - cii;
        row = i;
      }
    }
    // Column i of the working values below the diagonal.
    double theta = 0.0;
    for (int m = i + 1; m <= n; ++m) {
      double c = rl[packed(m, i)];
      for (int k = 1; k < i; ++k) c -= rl[packed(m, k)] * rl[packed(i, k)];
      rl[packed(m, i)] = c;
      if (std::fabs(c) > theta) theta = std::fabs(c);
    }
    const double bound = theta * theta * inv_beta2;
    d[i - 1] = u > bound ? u : bound;
  }
  *eps = delta;
  *ifail = row != 0 ? qel_error_exit(*ifail, row, "F01BQZ", 0, nullptr) : 0;
  return *ifail;
}

}  // namespace qel::byval
