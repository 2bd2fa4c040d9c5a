// Refactorisation of the quasi-Newton factor R of the SQP solver and the
// Householder QR with column interchanges that it uses.
#include <cmath>
#include <cstddef>
#include <utility>

#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

inline double &at(double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}

// 2-norm of rows i1..m of column j.
double column_norm(const double *a, int tda, int i1, int m, int j) {
  // The length is rows i1..m; an empty range gives 0 instead of calling dlassq_.
  const int len = m - i1 + 1;
  if (len <= 0) return 0.0;
  double scale = 0.0, ssq = 1.0;
  // Starting from scale 0 and ssq 1, dlassq_ accumulates the scaled sum of squares of column j,
  // stepping down one row by tda.
  dlassq_(&len, &a[static_cast<std::ptrdiff_t>(i1 - 1) * tda + (j - 1)], &tda, &scale, &ssq);
  return qel_scaled_norm(scale, ssq);
}

}  // namespace

void qel_qr_col_interchange(const char *pivot, int m, int n, double a[], int tda, double zeta[], int perm[],
                            double wrk[], int *fail) {
  // Only the first character of pivot is read: 'C' pivots on the current column norms and 'S' on
  // the initial ones.
  const char p = pivot != nullptr ? pivot[0] : '\0';
  const bool by_current = p == 'C' || p == 'c';
  const bool by_initial = p == 'S' || p == 's';
  if ((!by_current && !by_initial) || m < 0 || n < 0 || tda < n) {
    *fail = -1;
    return;
  }
  *fail = 0;
  const int k = m < n ? m : n;
  if (k == 0) return;
  const double eps = x02ajc();
  // wrk holds 2n doubles: the initial column norms, then the current ones.
  double *initial = wrk;
  double *current = wrk + n;
  for (int j = 1; j <= n; ++j) {
    initial[j - 1] = column_norm(a, tda, 1, m, j);
    current[j - 1] = initial[j - 1];
  }
  for (int i = 1; i <= k; ++i) {
    const double *norms = by_current ? current : initial;
    int jp = i;
    for (int j = i + 1; j <= n; ++j) {
      // The strict '>' keeps the earliest column on a tie.
      if (norms[j - 1] > norms[jp - 1]) jp = j;
    }
    // perm[i-1] is the column swapped into position i, so replaying the swaps for i = 1..k
    // reproduces the ordering.
    perm[i - 1] = jp;
    if (jp > i) {
      for (int l = 1; l <= m; ++l) std::swap(at(a, tda, l, i), at(a, tda, l, jp));
      std::swap(current[i - 1], current[jp - 1]);
      // The initial norms move with their columns so that the ratio below compares norms of the
      // same column.
      std::swap(initial[i - 1], initial[jp - 1]);
    }
    // With i >= m no rows lie below the diagonal, so no reflection is formed.
    if (i >= m) continue;
    qel_reflection_gen(m - i, &at(a, tda, i, i), &at(a, tda, i + 1, i), tda, eps * initial[i - 1], &zeta[i - 1]);
    if (i < n && zeta[i - 1] > 0.0) {
      // A := (I - u u') A on columns i+1..n with u = (zeta, a(i+1..m, i)).
      const double diag = at(a, tda, i, i);
      // Placing zeta on the diagonal makes column i the whole vector u for the loops below; R's
      // diagonal element is put back after them.
      at(a, tda, i, i) = zeta[i - 1];
      for (int j = i + 1; j <= n; ++j) {
        double w = 0.0;
        for (int l = i; l <= m; ++l) w += at(a, tda, l, i) * at(a, tda, l, j);
        for (int l = i; l <= m; ++l) at(a, tda, l, j) -= at(a, tda, l, i) * w;
      }
      at(a, tda, i, i) = diag;
    }
    for (int j = i + 1; j <= n; ++j) {
      double &norm = current[j - 1];
      if (norm <= 0.0) continue;
      // This removes row i from the remaining norm: new = norm*sqrt(1-t^2), e.g. norm 5 and a(i,j)
      // 3 give t 0.6 and norm 4.
      const double t = std::fabs(at(a, tda, i, j)) / norm;
      const double v = std::fmax(0.0, (1.0 - t) * (1.0 + t));
      const double ratio = norm / initial[j - 1];
      if (1.0 + 0.01 * v * ratio * ratio > 1.0) {
        norm = std::sqrt(v) * norm;
      } else {
        // When the update has lost all accuracy relative to the initial norm, the norm is
        // recomputed from rows i+1..m.
        norm = column_norm(a, tda, i + 1, m, j);
      }
    }
  }
  // For n >= m, step i = m skips the reflection and leaves zeta[m-1] unset.
  if (n >= m) zeta[m - 1] = 0.0;
}

void qel_hess_refactor(int unitq, int n, int nfree, int nz, int tdQ, int tdR, int perm[], int kx[], double gq[],
                       double r[], double q[], double zeta[], double wrk[], QelHessCondition *cond) {
  if (nz > 1) {
    for (int j = 1; j < nz; ++j) {
      // The strict lower triangle is cleared before the factorisation, which writes its
      // reflections there.
      for (int i = j + 1; i <= nz; ++i) at(r, tdR, i, j) = 0.0;
    }
    int fail = 0;
    qel_qr_col_interchange("Column interchanges", nz, nz, r, tdR, zeta, perm, wrk, &fail);
    // The interchanges are replayed on kx or on the columns of q, and on gq, so they match R's new
    // column order.
    for (int i = 1; i <= nz; ++i) {
      const int m = perm[i - 1];
      if (m <= i) continue;
      if (unitq != 0) {
        std::swap(kx[i - 1], kx[m - 1]);
      } else {
        for (int l = 1; l <= nfree; ++l) std::swap(at(q, tdQ, l, i), at(q, tdQ, l, m));
      }
      std::swap(gq[i - 1], gq[m - 1]);
    }
  }
  double dpos = 1.0;
  if (nz > 0) {
    // A stride of tdR+1 steps along R's diagonal.
    const int rank = qel_vec_rank_count(nz, r, tdR + 1, 1.0 / cond->rcndbd);
    const double r11 = std::fabs(r[0]);
    // With no accepted diagonal the whole block is reset to the identity,
    // as at a cold start, so that the next solve has non-zero pivots.
    double dneg = 1.0;
    if (rank > 0) {
      // dpos is half the geometric mean of the first and last accepted diagonals, e.g. 4 and 1
      // give 1.
      dpos = std::sqrt(std::fabs(r[0] * at(r, tdR, rank, rank))) / 2.0;
      dneg = r11 / cond->rcndbd;
    }
    for (int j = rank + 1; j <= nz; ++j) {
      for (int i = 1; i < j; ++i) at(r, tdR, i, j) = 0.0;
      at(r, tdR, j, j) = dneg;
    }
  }
  for (int j = nz + 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) at(r, tdR, i, j) = 0.0;
    at(r, tdR, j, j) = dpos;
  }
  // In dlassq_ form this starts with a sum of squares of (n-nz)*dpos^2, counting the diagonal
  // entries set above.
  double scale = std::sqrt(static_cast<double>(n - nz)) * dpos;
  double ssq = 1.0;
  // Column j of the upper triangle has j entries.
  for (int j = 1; j <= nz; ++j) dlassq_(&j, &at(r, tdR, 1, j), &tdR, &scale, &ssq);
  cond->rfrobn = qel_scaled_norm(scale, ssq);
}

}  // namespace qel
