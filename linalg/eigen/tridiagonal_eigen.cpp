// Eigenvalues and eigenvectors of a symmetric tridiagonal matrix by the
// implicit QL or QR iteration, chosen per block so that the iteration
// starts from the end with the larger diagonal element.  The eigenvector
// matrix is row-major; the rotations of one step are stored and applied to
// its columns in one sweep.
#include <cmath>
#include <cstddef>

#include "foundation/qel_foundation.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/eigen/internal_symmetric_drivers.h"
#include "linalg/eigen/iteration_budget.h"
#include "linalg/services.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

void qel_rot_gen_r_signed(double f, double g, double *c, double *s, double *r) {
  if (g == 0.0) {
    *c = 1.0;
    *s = 0.0;
    *r = f;
  } else if (f == 0.0) {
    *c = 0.0;
    *s = 1.0;
    *r = g;
  } else if (std::fabs(f) > std::fabs(g)) {
    const double t = g / f;
    const double root = std::sqrt(1.0 + t * t);
    *c = 1.0 / root;
    *s = t * *c;
    *r = f * root;
  } else {
    const double t = f / g;
    const double root = std::sqrt(1.0 + t * t);
    *s = 1.0 / root;
    *c = t * *s;
    *r = g * root;
  }
}

namespace {

// Row-major n by n matrix, element (i, j) 1-based.
struct RowMajor {
  double *z;
  std::ptrdiff_t ld;
  double *at(int i, int j) const {
    return z + static_cast<std::ptrdiff_t>(i - 1) * ld + (j - 1);
  }
};

// e(m) is negligible beside its neighbours d(m) and d(m+1).
bool negligible(double e, double d1, double d2, double eps) {
  return std::fabs(e) <= std::sqrt(std::fabs(d1)) * std::sqrt(std::fabs(d2)) * eps;
}

// Root of g^2 + 1 with the sign of g, g = 0 taking the negative root.
double signed_root(double g) {
  const double one = 1.0;
  const double r = std::fabs(dlapy2_(&g, &one));
  return g > 0.0 ? r : -r;
}

// d(l..lend) and e(l..lend-1) hold no NaN and no infinity.
bool block_is_finite(const double *d, const double *e, int l, int lend) {
  for (int i = l; i <= lend; ++i) {
    if (!std::isfinite(d[i - 1])) return false;
    if (i < lend && !std::isfinite(e[i - 1])) return false;
  }
  return true;
}

void swap_columns(const RowMajor &z, int n, int i, int k) {
  double *x = z.at(1, i);
  double *y = z.at(1, k);
  for (int r = 0; r < n; ++r) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r) * z.ld;
    const double t = x[o];
    x[o] = y[o];
    y[o] = t;
  }
}

}  // namespace

void qel_eigvec_sign_rule(int n, double *a, std::ptrdiff_t row_step, std::ptrdiff_t col_step) {
  for (int j = 0; j < n; ++j) {
    double *col = a + static_cast<std::ptrdiff_t>(j) * col_step;
    std::ptrdiff_t k = 0;
    double largest = std::fabs(col[0]);
    for (std::ptrdiff_t i = 1; i < n; ++i) {
      const double v = std::fabs(col[i * row_step]);
      if (v > largest) {
        largest = v;
        k = i;
      }
    }
    if (!(col[k * row_step] >= 0.0)) qel_blas_dscal(n, -1.0, col, row_step);
  }
}

void qel_tridiag_eigen(const char *compz, int n, double *d_ptr, double *e_ptr, double *z_ptr,
                       int ldz, double *work_ptr, int *info) {
  int icompz = -1;
  switch (compz[0]) {
    case 'N':
    case 'n':
      icompz = 0;
      break;
    case 'V':
    case 'v':
      icompz = 1;
      break;
    case 'I':
    case 'i':
      icompz = 2;
      break;
    default:
      break;
  }
  *info = 0;
  if (icompz < 0) {
    *info = -1;
  } else if (n < 0) {
    *info = -2;
  } else if (ldz < 1 || (icompz > 0 && ldz < (n > 1 ? n : 1))) {
    *info = -6;
  }
  if (*info != 0) {
    qel_lapack_param_error("F08JEF/DSTEQR", -*info);
    return;
  }
  const bool vectors = icompz > 0;
  if (icompz == 2) qel_matrix_load(General, n, n, 0.0, 1.0, z_ptr, ldz);
  if (n == 0) return;

  // 1-based views.
  auto d = [d_ptr](int i) -> double & { return d_ptr[i - 1]; };
  auto e = [e_ptr](int i) -> double & { return e_ptr[i - 1]; };
  auto work = [work_ptr](int i) -> double & { return work_ptr[i - 1]; };
  const RowMajor z{z_ptr, ldz};

  const double eps = x02ajc();
  long long budget = static_cast<long long>(eigen_iteration_budget()) * n;
  bool failed = false;

  int l1 = 1;
  while (l1 <= n && !failed) {
    if (l1 > 1) e(l1 - 1) = 0.0;
    int m = n;
    for (int mm = l1; mm <= n - 1; ++mm) {
      if (negligible(e(mm), d(mm), d(mm + 1), eps)) {
        m = mm;
        break;
      }
    }
    int l = l1;
    int lend = m;
    l1 = m + 1;
    if (lend == l) continue;
    // A block of three or more needs iterations, which a NaN or an infinity
    // would only spread over the block until the budget ran out: such a
    // block is reported as not converged at once.
    if (lend - l >= 2 && !block_is_finite(d_ptr, e_ptr, l, lend)) {
      failed = true;
      break;
    }
    // Iterate from the end with the larger diagonal element.
    if (std::fabs(d(lend)) < std::fabs(d(l))) {
      const int t = l;
      l = lend;
      lend = t;
    }

    if (lend > l) {
      // QL iteration: eigenvalues found at the top of the block.
      while (l <= lend) {
        int mq = lend;
        for (int i = l; i <= lend - 1; ++i) {
          if (negligible(e(i), d(i), d(i + 1), eps)) {
            mq = i;
            break;
          }
        }
        if (mq < n) e(mq) = 0.0;
        double p = d(l);
        if (mq == l) {
          l += 1;
          continue;
        }
        if (mq == l + 1) {
          double rt1 = 0.0, rt2 = 0.0;
          if (vectors) {
            double c = 0.0, s = 0.0;
            dlaev2_(&d(l), &e(l), &d(l + 1), &rt1, &rt2, &c, &s);
            qel_blas_drot(n, z.at(1, l), ldz, z.at(1, l + 1), ldz, c, s);
          } else {
            dlae2_(&d(l), &e(l), &d(l + 1), &rt1, &rt2);
          }
          d(l) = rt1;
          d(l + 1) = rt2;
          e(l) = 0.0;
          l += 2;
          continue;
        }
        if (budget < 1) {
          failed = true;
          break;
        }
        --budget;
        double g = (d(l + 1) - p) / (2.0 * e(l));
        double r = signed_root(g);
        g = d(mq) - p + (e(l) / (g + r));
        double s = 1.0, c = 1.0;
        p = 0.0;
        for (int i = mq - 1; i >= l; --i) {
          const double f = s * e(i);
          const double b = c * e(i);
          qel_rot_gen_r_signed(g, f, &c, &s, &r);
          if (i != mq - 1) e(i + 1) = r;
          g = d(i + 1) - p;
          r = (d(i) - g) * s + 2.0 * c * b;
          p = s * r;
          d(i + 1) = g + p;
          g = c * r - b;
          if (vectors) {
            work(i) = c;
            work(n - 1 + i) = -s;
          }
        }
        if (vectors) {
          const int cols = mq - l + 1;
          qel_rot_seq_apply(RightSide, VariablePivot, BackwardSequence, n, cols, 1, cols, &work(l),
                            &work(n - 1 + l), z.at(1, l), ldz);
        }
        d(l) = d(l) - p;
        e(l) = g;
      }
    } else {
      // QR iteration: eigenvalues found at the bottom of the block.
      while (l >= lend) {
        int mq = lend;
        for (int i = l; i >= lend + 1; --i) {
          if (negligible(e(i - 1), d(i), d(i - 1), eps)) {
            mq = i;
            break;
          }
        }
        if (mq > 1) e(mq - 1) = 0.0;
        double p = d(l);
        if (mq == l) {
          l -= 1;
          continue;
        }
        if (mq == l - 1) {
          double rt1 = 0.0, rt2 = 0.0;
          if (vectors) {
            double c = 0.0, s = 0.0;
            dlaev2_(&d(l - 1), &e(l - 1), &d(l), &rt1, &rt2, &c, &s);
            qel_blas_drot(n, z.at(1, l - 1), ldz, z.at(1, l), ldz, c, s);
          } else {
            dlae2_(&d(l - 1), &e(l - 1), &d(l), &rt1, &rt2);
          }
          d(l - 1) = rt1;
          d(l) = rt2;
          e(l - 1) = 0.0;
          l -= 2;
          continue;
        }
        if (budget < 1) {
          failed = true;
          break;
        }
        --budget;
        double g = (d(l - 1) - p) / (2.0 * e(l - 1));
        double r = signed_root(g);
        g = d(mq) - p + (e(l - 1) / (g + r));
        double s = 1.0, c = 1.0;
        p = 0.0;
        for (int i = mq; i <= l - 1; ++i) {
          const double f = s * e(i);
          const double b = c * e(i);
          qel_rot_gen_r_signed(g, f, &c, &s, &r);
          if (i != mq) e(i - 1) = r;
          g = d(i) - p;
          r = (d(i + 1) - g) * s + 2.0 * c * b;
          p = s * r;
          d(i) = g + p;
          g = c * r - b;
          if (vectors) {
            work(i) = c;
            work(n - 1 + i) = s;
          }
        }
        if (vectors) {
          const int cols = l - mq + 1;
          qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, n, cols, 1, cols, &work(mq),
                            &work(n - 1 + mq), z.at(1, mq), ldz);
        }
        d(l) = d(l) - p;
        e(l - 1) = g;
      }
    }
  }

  if (failed) {
    int count = 0;
    for (int i = 1; i <= n - 1; ++i) {
      if (e(i) != 0.0) ++count;
    }
    *info = count;
    return;
  }

  // Selection sort, ascending; among equal values the first stays first.
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    double p = d(i);
    for (int j = i + 1; j <= n; ++j) {
      if (d(j) < p) {
        k = j;
        p = d(j);
      }
    }
    if (k != i) {
      d(k) = d(i);
      d(i) = p;
      if (vectors) swap_columns(z, n, i, k);
    }
  }

  if (vectors) qel_eigvec_sign_rule(n, z_ptr, ldz, 1);
}

}  // namespace qel
