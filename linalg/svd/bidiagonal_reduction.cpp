// Reduction of an upper triangular R to upper bidiagonal B = Q^T R P by
// plane rotations.  Row k is cleared from the right: each right rotation
// of the columns (j-1, j) removes R(k, j) and makes a fill-in at (j, j-1),
// which a left rotation of the rows (j-1, j) removes at once in column
// j-1; that row's later columns receive the step's left rotations
// together once the row is done.  The tangents stay in the matrix so that
// Q and P^T can be formed afterwards: the right ones where the elements
// they removed were, the left ones of step k in column k below the
// sub-diagonal, (j, k) for the plane (j-1, j).  (One place per rotation:
// the fill-in position (j, j-1) is met again by every later step.)
#include <cstddef>

#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/lsq_limits.h"

namespace qel {

namespace bidiag {

void reduce(const Constants &K, int n, Mat c, bool wantb, double *b, bool wantq, double *d, double *e) {
  for (int k = 1; k <= n - 2; ++k) {
    for (int j = n; j >= k + 2; --j) {
      const double x = c(k, j);
      const double t = qel_safe_tangent(c(k, j - 1), x, K.sfmin, K.rsfmin);
      c(k, j) = t;
      double cs, sn;
      qel_tangent_rotation(t, &cs, &sn, K.rteps, K.rrteps, K.rsfmin);
      double g = 0.0;
      if (t != 0.0) {
        c(k, j - 1) = cs * c(k, j - 1) + sn * x;
        qel_rot_apply_pair_strided(j - 1 - k, cs, sn, c.at(k + 1, j - 1), c.rs, c.at(k + 1, j), c.rs);
        g = sn * c(j, j);
        c(j, j) = cs * c(j, j);
      }
      const double tl = qel_safe_tangent(c(j - 1, j - 1), g, K.sfmin, K.rsfmin);
      if (wantq) c(j, k) = tl;
      qel_tangent_rotation(tl, &d[j - 1], &e[j - 1], K.rteps, K.rrteps, K.rsfmin);
      c(j - 1, j - 1) = d[j - 1] * c(j - 1, j - 1) + e[j - 1] * g;
    }
    // Positions k+2..n of d and e hold the step's left rotations.
    for (int m = k + 2; m <= n; ++m) qel_rot_seq_bwd_strided(m - k, d + k, e + k, c.at(k + 1, m), c.rs);
    if (wantb) qel_rot_seq_bwd_strided(n - k, d + k, e + k, b + k, 1);
    d[k - 1] = c(k, k);
    e[k] = c(k, k + 1);
  }
  if (n >= 2) {
    d[n - 2] = c(n - 1, n - 1);
    e[n - 1] = c(n - 1, n);
  }
  d[n - 1] = c(n, n);
}

namespace {

// The identity in the trailing 2 by 2 corner (the whole of a matrix of
// order 1 or 2), the block that the forming grows.
void start_block(int n, Mat x) {
  const int first = n >= 2 ? n - 1 : 1;
  for (int i = first; i <= n; ++i)
    for (int j = first; j <= n; ++j) x(i, j) = i == j ? 1.0 : 0.0;
}

// Adds row and column k to the block k+1..n.
void grow_block(int n, int k, Mat x) {
  x(k, k) = 1.0;
  for (int j = k + 1; j <= n; ++j) {
    x(k, j) = 0.0;
    x(j, k) = 0.0;
  }
}

// P^T: the right rotations of row k, from k = n-2 up, are multiplied in
// from the right as their transposes (the negated tangents) in increasing
// plane order, over the rows of the block built so far.  `pair` applies a
// rotation to columns j-1 and j of pt from row k+1 to n.
template <class Pair>
void form_pt(const Constants &K, int n, Mat c, Mat pt, Pair pair) {
  start_block(n, pt);
  for (int k = n - 2; k >= 1; --k) {
    for (int j = k + 2; j <= n; ++j) {
      const double t = -c(k, j);
      c(k, j) = 0.0;
      if (t == 0.0) continue;
      double cs, sn;
      qel_tangent_rotation(t, &cs, &sn, K.rteps, K.rrteps, K.rsfmin);
      pair(k, j, cs, sn);
    }
    grow_block(n, k, pt);
  }
}

// Q: the left rotations of step k, from k = n-2 up, multiplied in from the
// left as their transposes, planes in increasing order, on every column of
// the block.  `column` applies the step's sequence (positions k+2..n of
// rc, rs) to rows k+1..n of column m.
template <class Column>
void form_q(const Constants &K, int n, Mat c, Mat q, double *rc, double *rs, Column column) {
  start_block(n, q);
  for (int k = n - 2; k >= 1; --k) {
    for (int j = k + 2; j <= n; ++j) {
      const double t = -c(j, k);
      c(j, k) = 0.0;
      qel_tangent_rotation(t, &rc[j - 1], &rs[j - 1], K.rteps, K.rrteps, K.rsfmin);
    }
    for (int m = k + 1; m <= n; ++m) column(k, m, rc + k, rs + k);
    grow_block(n, k, q);
  }
}

}  // namespace

}  // namespace bidiag

WorkspaceOutcome qel_bidiag_form_pt(int n, double *c, int tdc, double *pt, int tdpt) {
  // The two columns of a rotation are gathered, rotated and written back.
  Workspace<double> col1(lsq_block_count(n));
  Workspace<double> col2(lsq_block_count(n));
  if (!col1 || !col2) return WorkspaceOutcome::kNoWorkspace;
  const bidiag::Mat p = bidiag::row_major(pt, tdpt);
  bidiag::form_pt(bidiag::by_value(), n, bidiag::row_major(c, tdc), p, [&](int k, int j, double cs, double sn) {
    const int len = n - k;
    for (int i = 0; i < len; ++i) {
      col1[i] = p(k + 1 + i, j - 1);
      col2[i] = p(k + 1 + i, j);
    }
    qel_rot_apply_pair(len, cs, sn, col1.get(), col2.get());
    for (int i = 0; i < len; ++i) {
      p(k + 1 + i, j - 1) = col1[i];
      p(k + 1 + i, j) = col2[i];
    }
  });
  return WorkspaceOutcome::kDone;
}

void qel_bidiag_form_pt_f(const int *n, double *c, const int *ldc, double *pt, const int *ldpt) {
  const bidiag::Mat p = bidiag::col_major(pt, *ldpt);
  bidiag::form_pt(bidiag::by_reference(), *n, bidiag::col_major(c, *ldc), p,
                  [&](int k, int j, double cs, double sn) {
                    const int len = *n - k;
                    qel_rot_apply_pair_f(&len, &cs, &sn, p.at(k + 1, j - 1), p.at(k + 1, j));
                  });
}

WorkspaceOutcome qel_bidiag_form_q(int n, double *c, int tdc, double *q, int tdq, double *work1, double *work2) {
  Workspace<double> column(lsq_block_count(n));
  if (!column) return WorkspaceOutcome::kNoWorkspace;
  const bidiag::Mat x = bidiag::row_major(q, tdq);
  bidiag::form_q(bidiag::by_value(), n, bidiag::row_major(c, tdc), x, work1, work2,
                 [&](int k, int m, const double *rc, const double *rs) {
                   const int len = n - k;
                   for (int i = 0; i < len; ++i) column[i] = x(k + 1 + i, m);
                   qel_rot_seq_vec_fwd(len, rc, rs, column.get());
                   for (int i = 0; i < len; ++i) x(k + 1 + i, m) = column[i];
                 });
  return WorkspaceOutcome::kDone;
}

void qel_bidiag_form_q_f(const int *n, double *c, const int *ldc, double *q, const int *ldq, double *work1,
                         double *work2) {
  const bidiag::Mat x = bidiag::col_major(q, *ldq);
  bidiag::form_q(bidiag::by_reference(), *n, bidiag::col_major(c, *ldc), x, work1, work2,
                 [&](int k, int m, const double *rc, const double *rs) {
                   const int len = *n - k;
                   qel_rot_seq_vec_fwd_f(&len, rc, rs, x.at(k + 1, m));
                 });
}

void F01LZV(const int *copy, const int *n, const double *a, const int *lda, double *c, const int *ldc,
            const int *wantb, double *b, const int *wantq, const int *wanty, double * /*y*/, const int *ldy,
            const int *nry, const int *wantz, double * /*z*/, const int *ldz, const int *ncz, double *d, double *e,
            double * /*cw*/, double * /*sw*/, int *ifail) {
  int ierror = 0;
  if ((*copy != 1 && *lda < *n) || *ldc < *n || *n < 1 || (*wanty != 0 && !(*ldy >= *nry && *nry > 0)) ||
      (*wantz != 0 && !(*ldz >= *n && *ncz > 0)))
    ierror = 1;
  // Applying the rotations to further matrices y and z is not provided.
  if (*wanty != 0 || *wantz != 0) ierror = 1;
  if (ierror == 0) {
    if (*copy != 1)
      for (int j = 0; j < *n; ++j)
        for (int i = 0; i < *n; ++i)
          c[i + static_cast<std::ptrdiff_t>(j) * *ldc] = a[i + static_cast<std::ptrdiff_t>(j) * *lda];
    bidiag::reduce(bidiag::by_reference(), *n, bidiag::col_major(c, *ldc), *wantb != 0, b, *wantq != 0, d, e);
  }
  *ifail = qel_silent_exit_f("F01LZV", ierror, *ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void f01lzc(int n, const double a[], int tda, double c[], int tdc, int wantb, double b[], int wantq,
                       int wanty, double y[], int tdy, int ly, int wantz, double z[], int tdz, int ncz, double d[],
                       double e[], QelErrorRecord *fail) {
  static constexpr const char *kName = "f01lzc";
  qel_clear_record(fail);
  const bool sized = n >= 1;
  if (!qel_arrays_given(
          fail, kName,
          {{a, "a", sized}, {c, "c", sized}, {d, "d", sized}, {e, "e", sized}, {b, "b", sized && wantb != 0}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n) ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "n", n) ||
      !bidiag::rotated_matrices_given(fail, kName, n, wanty, ly, tdy, wantz, ncz, tdz))
    return;
  // Applying the rotations to further matrices y and z is not provided.
  if (!qel_check<QE_BAD_PARAM>(wanty == 0, fail, kName, "wanty") ||
      !qel_check<QE_BAD_PARAM>(wantz == 0, fail, kName, "wantz"))
    return;
  static_cast<void>(y);
  static_cast<void>(z);
  if (c != a)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        c[static_cast<std::ptrdiff_t>(i) * tdc + j] = a[static_cast<std::ptrdiff_t>(i) * tda + j];
  bidiag::reduce(bidiag::by_value(), n, bidiag::row_major(c, tdc), wantb != 0, b, wantq != 0, d, e);
  qel_report_success(kName, fail);
}
