// Symmetric eigenproblem for by-reference workers: Householder reduction to
// tridiagonal form with accumulation of the transformations, then the QL
// algorithm with implicit shifts, whose rotations reach the eigenvector
// matrix in batches.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "linalg/auxiliary/matrix_view.h"
#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/eigen/internal.h"
#include "linalg/eigen/iteration_budget.h"
#include "linalg/interface/blas_lapack.h"

namespace qel {

namespace {

using Col = ColumnMajorView;

// Rotations of one QL sweep held before they are applied to V.
constexpr int kRotationBatch = 128;

}  // namespace

void qel_sym_tridiag_reduce(const int *n_ptr, void * /*spare*/, const double *a_ptr, const int *ia,
                            double *d, double *e, double *v_ptr, const int *iv) {
  const int n = *n_ptr;
  if (n <= 0) return;
  const Col a{const_cast<double *>(a_ptr), *ia};  // read only
  const Col v{v_ptr, *iv};
  const int one = 1;
  if (n == 1) {
    d[0] = a(1, 1);
    v(1, 1) = 1.0;
    e[0] = 0.0;
    return;
  }
  // 1. The lower triangle into V; D holds the row being reduced.
  for (int j = 1; j <= n; ++j) {
    for (int i = j; i <= n; ++i) v(i, j) = a(i, j);
    d[j - 1] = a(n, j);
  }
  // 2. Householder reduction, last row first.
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    double h = 0.0;
    const double scale = std::fabs(d[idamax_(&l, d, &one) - 1]);
    if (l == 1 || scale < qel_safe_range()) {
      // Nothing to annihilate: the row passes through unchanged.
      e[i - 1] = d[l - 1];
      for (int j = 1; j <= l; ++j) {
        d[j - 1] = v(l, j);
        v(i, j) = 0.0;
        v(j, i) = 0.0;
      }
    } else {
      const double rscale = 1.0 / scale;
      dscal_(&l, &rscale, d, &one);
      h = ddot_(&l, d, &one, d, &one);
      double f = d[l - 1];
      const double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
      e[i - 1] = scale * g;
      h -= f * g;
      d[l - 1] = f - g;
      for (int j = 1; j <= l; ++j) v(j, i) = d[j - 1];
      const double rh = 1.0 / h, zero = 0.0, minus_one = -1.0;
      dsymv_("L", &l, &rh, v.a, iv, d, &one, &zero, e, &one, 1);
      f = ddot_(&l, e, &one, d, &one);
      const double hh = f / (h + h);
      for (int j = 1; j <= l; ++j) e[j - 1] -= hh * d[j - 1];
      dsyr2_("L", &l, &minus_one, d, &one, e, &one, v.a, iv, 1);
      for (int j = 1; j <= l; ++j) {
        d[j - 1] = v(l, j);
        v(i, j) = 0.0;
      }
    }
    d[i - 1] = h;
  }
  // 3. Accumulation of the transformations.
  for (int i = 2; i <= n; ++i) {
    const int l = i - 1;
    v(n, l) = v(l, l);
    v(l, l) = 1.0;
    const double h = d[i - 1];
    if (h != 0.0) {
      const double rh = 1.0 / h, zero = 0.0, minus_one = -1.0;
      dgemv_("T", &l, &l, &rh, v.a, iv, v.at(1, i), &one, &zero, d, &one, 1);
      dger_(&l, &l, &minus_one, v.at(1, i), &one, d, &one, v.a, iv);
    }
    for (int j = 1; j <= l; ++j) v(j, i) = 0.0;
  }
  // 4. The diagonal, kept in the last row, into D.
  for (int i = 1; i <= n; ++i) {
    d[i - 1] = v(n, i);
    v(n, i) = 0.0;
  }
  v(n, n) = 1.0;
  e[0] = 0.0;
}

void F02AMZ(const int *n_ptr, const double *acheps, double *d, double *e, double *v_ptr, const int *iv,
            int *ifail) {
  const int saved_ifail = *ifail;
  const int n = *n_ptr;
  const Col v{v_ptr, *iv};
  for (int i = 1; i <= n - 1; ++i) e[i - 1] = e[i];
  if (n >= 1) e[n - 1] = 0.0;
  double b = 0.0, f = 0.0;
  std::int64_t budget = static_cast<std::int64_t>(eigen_iteration_budget()) * n;
  double cosines[kRotationBatch], sines[kRotationBatch];

  for (int l = 1; l <= n; ++l) {
    const double h = *acheps * (std::fabs(d[l - 1]) + std::fabs(e[l - 1]));
    b = std::max(b, h);
    int m = l;
    while (m < n && !(std::fabs(e[m - 1]) <= b)) ++m;
    if (m != l) {
      do {
        if (budget < 1) {
          *ifail = qel_silent_exit_f("F02AMZ", 1, saved_ifail);
          return;
        }
        --budget;
        // Shift from the leading 2 by 2 block.
        const double g = d[l - 1];
        const double el = e[l - 1];
        const double diff = d[l] - g;
        if (std::fabs(diff) >= std::fabs(el)) {
          const double t = 2.0 * el / diff;
          d[l - 1] = el * t / (std::sqrt(t * t + 1.0) + 1.0);
        } else {
          const double p = diff / (2.0 * el);
          const double r = std::sqrt(p * p + 1.0);
          d[l - 1] = p >= 0.0 ? el / (p + r) : el / (p - r);
        }
        const double shift = g - d[l - 1];
        for (int i = l + 1; i <= n; ++i) d[i - 1] -= shift;
        f += shift;
        // QL sweep from m-1 up to l.
        double p = d[m - 1], c = 1.0, s = 0.0;
        int batch_top = m - 1;                           // first rotation of the batch
        int batch_low = std::max(l, batch_top - (kRotationBatch - 1));
        for (int i = m - 1; i >= l; --i) {
          const double gi = c * e[i - 1];
          const double hi = c * p;
          if (std::fabs(e[i - 1]) > std::fabs(p)) {
            c = p / e[i - 1];
            const double r = std::sqrt(c * c + 1.0);
            e[i] = s * e[i - 1] * r;
            s = 1.0 / r;
            c = c / r;
          } else {
            c = e[i - 1] / p;
            const double r = std::sqrt(c * c + 1.0);
            e[i] = s * p * r;
            s = c / r;
            c = 1.0 / r;
          }
          p = c * d[i - 1] - s * gi;
          d[i] = hi + s * (c * gi + s * d[i - 1]);
          // Rotation i on columns (i, i+1) of V: new V(:, i) = c V(:, i) -
          // s V(:, i+1), new V(:, i+1) = s V(:, i) + c V(:, i+1).
          cosines[i - batch_low] = c;
          sines[i - batch_low] = -s;
          if (i == batch_low) {
            const int count = batch_top - batch_low + 2, k1 = 1;
            qel_rot_seq_apply_f("Right", 5, "Variable", 8, "Backward", 8, n_ptr, &count, &k1, &count,
                                cosines, sines, v.at(1, batch_low), iv);
            batch_top = batch_low - 1;
            batch_low = std::max(l, batch_top - (kRotationBatch - 1));
          }
        }
        e[l - 1] = s * p;
        d[l - 1] = c * p;
      } while (std::fabs(e[l - 1]) > b);
    }
    d[l - 1] += f;
  }
  // Selection sort, ascending; the first of equal values wins.
  const int one = 1;
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    double smallest = d[i - 1];
    for (int j = i + 1; j <= n; ++j) {
      if (d[j - 1] < smallest) {
        k = j;
        smallest = d[j - 1];
      }
    }
    if (k != i) {
      d[k - 1] = d[i - 1];
      d[i - 1] = smallest;
      dswap_(n_ptr, v.at(1, i), &one, v.at(1, k), &one);
    }
  }
  *ifail = 0;
}

void F02ABZ(const double *a, const int *ia, const int *n, double *r, double *v, const int *iv,
            double *e, int *ifail) {
  const int saved_ifail = *ifail;
  *ifail = 1;
  qel_sym_tridiag_reduce(n, nullptr, a, ia, r, e, v, iv);
  const double acheps = qel_machine_precision();
  F02AMZ(n, &acheps, r, e, v, iv, ifail);
  if (*ifail != 0) *ifail = qel_silent_exit_f("F02ABZ", *ifail, saved_ifail);
}

}  // namespace qel
