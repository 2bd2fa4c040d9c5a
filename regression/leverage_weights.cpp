// Leverage weights of bounded-influence regression: each row x_i of the
// design is measured by z_i = ||A^T x_i||, where the upper triangular A is
// found by a fixed-point iteration that makes the weighted second moments
// of A^T x_i the identity; Mallows and Schweppe regression weight an
// observation by a decreasing function of z_i.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/elementary.h"
#include "foundation/print_messages.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/services.h"
#include "nonparam/g07/qel_g07.h"
#include "regression/internal_robust.h"
#include "regression/leverage_iteration.h"
#include "specfun/qel_specfun.h"

namespace qel {

namespace {

// Packed upper triangle by columns, 0-based j <= k.
inline std::ptrdiff_t packed(std::ptrdiff_t j, std::ptrdiff_t k) { return k * (k + 1) / 2 + j; }

// The standard Normal density, 0 where it would underflow.
double normal_density(double d) {
  if (d * d >= -math::log(x02akc())) return 0.0;
  return math::exp(-d * d / 2.0) / std::sqrt(6.283185307179586);
}

// Column k (0-based) of the packed A: a label and its k+1 values, seven
// to a line.
void print_column(QelPrintRecord *print, const double *A, int k) {
  qel_print<PrintG02::QM_G02_J>(print, k + 1);
  for (int j = 0; j <= k; ++j) {
    const bool last = j == k || j % 7 == 6;
    qel_print<PrintG02::QM_G02_A>(print, A[packed(j, k)], last ? '\n' : ' ');
  }
}

}  // namespace

double qel_robust_reg_weight_fn(double t, int ind, double c) {
  if (t == 0.0) return 1.0;
  if (ind == 1) {
    // E[min(Z^2, q^2)] = q^2 + (2 Phi(q) - 1)(1 - q^2) - 2 q phi(q).  Its
    // terms are of order q where the value is of order q^2: below q = 1 it
    // is summed as q^2 - 2 int_0^q (q^2 - z^2) phi(z) dz with the integral
    // by its series, and from q = 1 on as 1 + 2 Phi(-q)(q^2 - 1) - 2 q phi(q),
    // whose terms do not cancel.
    const double q = std::fabs(c / t);
    const double q2 = q * q;
    if (q < 1.0) {
      double term = 1.0;
      double sum = 0.0;
      for (int k = 0; k < 40 && term != 0.0; ++k) {
        sum += term * 2.0 / ((2.0 * k + 1.0) * (2.0 * k + 3.0));
        term *= -q2 / (2.0 * (k + 1));
      }
      return q2 - 2.0 * q2 * q * sum / std::sqrt(6.283185307179586);
    }
    return 1.0 + 2.0 * s15abc(-q) * (q2 - 1.0) - 2.0 * q * normal_density(q);
  }
  if (ind >= 2) return t * t > c ? c / (t * t) : 1.0;
  return 1.0;
}

LeverageEnd qel_robust_reg_weight_matrix(const double *x, double *A, double c, int n, int m, int /*L*/, int tdx,
                                         int max_iter, int print_iter, QelPrintRecord *print, double tol, int *nit,
                                         double *z, double *S, int ind) {
  *nit = 0;
  if (print_iter > 0) qel_print<PrintG02::QM_G02_IT_MON_WT>(print);
  const std::ptrdiff_t mm = m;
  return qel_leverage_iteration(
      n, m,
      [&](int i, double *out) {
        const double *row = x + i * static_cast<std::ptrdiff_t>(tdx);
        std::copy(row, row + mm, out);
      },
      A, S, z, 0.9, 0.9, tol, max_iter, nit,
      [&](double r, double *w) {
        *w = qel_robust_reg_weight_fn(r, ind, c);
        return true;
      },
      [&](int pass, double g) {
        if (print_iter <= 0 || (pass % print_iter != 0 && pass != 1)) return;
        qel_print<PrintG02::QM_G02_IT_S>(print, pass, g);
        qel_print<PrintG02::QM_G02_LAB_A>(print);
        qel_print<PrintG02::QM_G02_ROW_LAB>(print);
        for (int k = 0; k < m; ++k) print_column(print, A, k);
      });
}

RobustWeightsEnd qel_robust_reg_weights(int regcode, int n, int m, const double *x, int tdx, int L, double cucv,
                                        double *wgt, int max_iter, int print_iter, QelPrintRecord *print, double tol,
                                        int *nit, double *A, double *z, double *S) {
  Workspace<double> column(n);
  if (!column) return RobustWeightsEnd::kNoWorkspace;
  std::fill(A, A + L, 0.0);
  const std::ptrdiff_t nn = n;
  for (std::ptrdiff_t j = 0; j < m; ++j) {
    for (std::ptrdiff_t i = 0; i < nn; ++i) column[i] = x[i * tdx + j];
    QelErrorRecord silent{};
    double med = 0.0, mad = 0.0, sd = 0.0;
    g07dac(n, column.get(), wgt, &med, &mad, &sd, &silent);
    const double d = std::sqrt(med * med + sd * sd);
    // A NaN column keeps its NaN, which the iteration then reports.
    A[packed(j, j)] = d <= 1e-10 ? 0.9999 : 1.0 / d;
  }
  const int ind = regcode > 0 ? 1 : 2;
  if (qel_robust_reg_weight_matrix(x, A, cucv, n, m, L, tdx, max_iter, print_iter, print, tol, nit, z, S, ind) !=
      LeverageEnd::kConverged)
    return RobustWeightsEnd::kTooMany;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (regcode > 0) {
      wgt[i] = 1.0 / (z[i] <= 1e-5 ? 1e-5 : z[i]);
    } else {
      wgt[i] = std::sqrt(qel_robust_reg_weight_fn(z[i], 2, cucv));
    }
  }
  return RobustWeightsEnd::kDone;
}

}  // namespace qel
