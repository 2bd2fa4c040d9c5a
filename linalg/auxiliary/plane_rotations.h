// Plane rotations and the updates of triangular factors by rotations.
//
// A rotation is a pair (c, s), c >= 0, acting on an ordered pair of
// elements (x_p, x_q) as (c*x_p + s*x_q, c*x_q - s*x_p); the same formula
// serves rows (LeftSide) and columns (RightSide).  A generator leaves the
// tangent t = s/c where the annihilated element was, and
// qel_rot_from_tangent rebuilds (c, s) from it.  Sequences live in two
// arrays c and s, rotation k in c[k-1], s[k-1].
//
// None of these routines checks its arguments or reports: out-of-range
// k1, k2 and unknown selector values give no action.
#pragma once

#include <cstddef>

#include "foundation/enum_values.h"
#include "linalg/auxiliary/matrix_view.h"

namespace qel {

// ---- Single rotations.

// (c, s) from the tangent t: c = 1, s = t below sqrt(eps); c = 1/|t|,
// s = +-1 above 1/sqrt(eps); otherwise c = 1/sqrt(1 + t^2), s = t*c.
void qel_rot_from_tangent(double t, double *c, double *s);
// By-reference twin with the stored thresholds 1.05367121277235e-8 and
// 94906265.6242515.
void qel_rot_from_tangent_f(const double *t, double *c, double *s);

// The rotation that takes (a, b) to (r, 0).  On return a holds r and b
// the tangent.  b = 0 gives (1, 0) and leaves a and b; a = 0 gives
// c = 2^-1022 (not 0), s = +-1.
void qel_rot_gen(double *a, double *b, double *c, double *s);
// By-reference twin: the overflow-safe division and tangent rule with the
// stored constants (a = 0 gives c = 1/4.49423283715585e307).
void qel_rot_gen_f(double *a, double *b, double *c, double *s);

// ---- Sequences.

// The n rotations that reduce alpha together with x(1..n) (stride incx,
// element k at x[(k-1)*incx]) to one non-zero element in alpha's place.
// pivot: VariablePivot or FixedPivot; direct: ForwardSequence or
// BackwardSequence.  On return alpha holds that element, x(k) the tangent
// of rotation k (always s(k)/c(k)), c and s the rotations.
void qel_rot_seq_gen(PivotChoice pivot, SequenceChoice direct, int n, double *alpha, double *x,
                     int incx, double *c, double *s);

// Applies rotations k1..k2-1 to the m by n matrix a: row-major (element
// (i, j) at a[(i-1)*tda + (j-1)]) and column-major (at a[(i-1) + (j-1)*lda]).
// Rotation k acts on (p, q): VariablePivot (k, k+1), TopPivot (k1, k+1),
// BottomPivot (k, k2); rows for LeftSide, columns for RightSide, where an
// exact (1, 0) rotation is skipped.  ForwardSequence applies k = k1 up,
// BackwardSequence k = k2-1 down.
void qel_rot_seq_apply(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                       int k1, int k2, const double *c, const double *s, double *a, int tda);
void qel_rot_seq_apply_cm(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                          int k1, int k2, const double *c, const double *s, double *a, int lda);
// The by-reference member with letters (either case): SIDE 'L' or 'R',
// PIVOT 'V', 'T' or 'B', DIRECT 'F' or 'B', each followed by its length (a
// length of 0 is fatal); A column-major.  Another letter: no action.
void qel_rot_seq_apply_f(const char *side, int side_len, const char *pivot, int pivot_len,
                         const char *direct, int direct_len, const int *m, const int *n,
                         const int *k1, const int *k2, const double *c, const double *s, double *a,
                         const int *lda);

// ---- Updates of an n by n row-major triangular factor (element (i, j) at
// a[(i-1)*lda + (j-1)]).  Elements below the diagonal are neither read nor
// written; fill that the intermediate forms have there lives in s.  side is
// LeftSide or RightSide; a mode is a string of which only the first letter
// counts, in either case.  Each returns without a change when
// min(n, k1) < 1, k1 >= k2, n < k2 or the selector is unknown.

// Triangular to Hessenberg section k1..k2 by the given rotations (rows
// (t, t+1), t = k2-1 down to k1; or columns, t = k1 up); fill (t+1, t) in
// s(t).
void qel_tri_to_hess(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                     int lda);
// Hessenberg section back to triangular by rotations it makes and stores.
void qel_hess_to_tri(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                     int lda);
// Triangular to a row spike (row k2, fill (k2, t) in s(t)) or a column
// spike (column k1, fill (j, k1) in s(j-1)) by the given rotations.
void qel_tri_to_spike(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                      int lda);
// Spike back to triangular by rotations it makes and stores.
void qel_spike_to_tri(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                      int lda);
// Applies the given row (LeftSide) or column (RightSide) rotations and
// restores the triangle by rotations from the other side, which replace
// the given ones in c and s.
void qel_tri_rot_update(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                        int lda);
// Cyclic shift of rows ('L': row k2 to position k1) or of columns ('R':
// column k1 to position k2), leaving a Hessenberg section k1..k2.
void qel_tri_cyclic_shift(const char *mode, int n, int k1, int k2, double *s, double *a, int lda);
// Reverse-triangular factor (a(i, j) = 0 for i + j < n + 1): 'C' applies
// the given column rotations and leaves the fill (n-t, t) in s(t); 'R'
// removes that fill by rotations it makes and stores.
void qel_tri_col_rot_update(const char *mode, int n, int k1, int k2, double *c, double *s,
                            double *a, int lda);

// ---- The applier loops, shared by every applier whatever its storage or
// the form of its selectors.
namespace rotation_detail {

using RowMajor = RowMajorView;
using ColumnMajor = ColumnMajorView;

// The pair (p, q) on which rotation k of the sequence k1..k2-1 acts.
template <int Pivot>
inline void rotation_pair(int k, int k1, int k2, int *p, int *q) {
  if constexpr (Pivot == VariablePivot) {
    *p = k;
    *q = k + 1;
  } else if constexpr (Pivot == TopPivot) {
    *p = k1;
    *q = k + 1;
  } else {
    *p = k;
    *q = k2;
  }
}

template <int Pivot, bool Forward, class Matrix>
void apply_left(int n, int k1, int k2, const double *c, const double *s, const Matrix &a) {
  // Column by column: each column receives the whole sequence in turn.
  for (int j = 1; j <= n; ++j) {
    for (int step = 0; step < k2 - k1; ++step) {
      const int k = Forward ? k1 + step : k2 - 1 - step;
      int p, q;
      rotation_pair<Pivot>(k, k1, k2, &p, &q);
      const double ck = c[k - 1], sk = s[k - 1];
      double &xp = a(p, j);
      double &xq = a(q, j);
      const double tp = xp;
      xp = ck * tp + sk * xq;
      xq = ck * xq - sk * tp;
    }
  }
}

template <int Pivot, bool Forward, class Matrix>
void apply_right(int m, int k1, int k2, const double *c, const double *s, const Matrix &a) {
  // Rotation by rotation over all rows; identity rotations are skipped.
  for (int step = 0; step < k2 - k1; ++step) {
    const int k = Forward ? k1 + step : k2 - 1 - step;
    const double ck = c[k - 1], sk = s[k - 1];
    if (ck == 1.0 && sk == 0.0) continue;
    int p, q;
    rotation_pair<Pivot>(k, k1, k2, &p, &q);
    for (int i = 1; i <= m; ++i) {
      double &xp = a(i, p);
      double &xq = a(i, q);
      const double tp = xp;
      xp = ck * tp + sk * xq;
      xq = ck * xq - sk * tp;
    }
  }
}

template <int Pivot, class Matrix>
void apply_pivot(SideChoice side, SequenceChoice direct, int m, int n, int k1, int k2,
                 const double *c, const double *s, const Matrix &a) {
  const bool forward = direct == ForwardSequence;
  if (side == LeftSide) {
    if (forward) {
      apply_left<Pivot, true>(n, k1, k2, c, s, a);
    } else {
      apply_left<Pivot, false>(n, k1, k2, c, s, a);
    }
  } else if (forward) {
    apply_right<Pivot, true>(m, k1, k2, c, s, a);
  } else {
    apply_right<Pivot, false>(m, k1, k2, c, s, a);
  }
}

// Applies rotations k1..k2-1 after the no-action guards; selectors are in
// the unprefixed family (an applier taking letters converts them first).
template <class Matrix>
void apply_sequence(SideChoice side, PivotChoice pivot, SequenceChoice direct, int m, int n,
                    int k1, int k2, const double *c, const double *s, const Matrix &a) {
  if (k1 <= 0 || m <= 0 || n <= 0 || k1 >= k2) return;
  if (side == LeftSide) {
    if (m < k2) return;
  } else if (side == RightSide) {
    if (n < k2) return;
  } else {
    return;
  }
  if (direct != ForwardSequence && direct != BackwardSequence) return;
  switch (pivot) {
    case VariablePivot:
      apply_pivot<VariablePivot>(side, direct, m, n, k1, k2, c, s, a);
      break;
    case TopPivot:
      apply_pivot<TopPivot>(side, direct, m, n, k1, k2, c, s, a);
      break;
    case BottomPivot:
      apply_pivot<BottomPivot>(side, direct, m, n, k1, k2, c, s, a);
      break;
    default:
      break;
  }
}

}  // namespace rotation_detail

}  // namespace qel
