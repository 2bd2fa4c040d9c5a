// Plane rotations and the updates of triangular factors by rotations: the
// by-reference twins that only the linear algebra calls, and the applier
// loops.  The rotations, their sequences and the updates of triangular
// factors are declared in linalg/services.h, with the conventions that
// hold here too: a rotation (c, s), c >= 0, acts on an ordered pair of
// elements (x_p, x_q) as (c*x_p + s*x_q, c*x_q - s*x_p); sequences live in
// two arrays c and s, rotation k in c[k-1], s[k-1]; nothing checks its
// arguments or reports.
#pragma once

#include <cstddef>

#include "foundation/enum_values.h"
#include "linalg/auxiliary/matrix_view.h"
#include "linalg/services.h"

namespace qel {

// ---- Single rotations.

// By-reference twin of qel_rot_from_tangent with the stored thresholds
// 1.05367121277235e-8 and 94906265.6242515.
void qel_rot_from_tangent_f(const double *t, double *c, double *s);

// ---- Sequences.

// (The generator of a sequence and the row-major and column-major
// appliers: linalg/services.h.)

// The by-reference applier with letters (either case): SIDE 'L' or 'R',
// PIVOT 'V', 'T' or 'B', DIRECT 'F' or 'B', each followed by its length (a
// length of 0 is fatal); A column-major.  Another letter: no action.
void qel_rot_seq_apply_f(const char *side, int side_len, const char *pivot, int pivot_len,
                         const char *direct, int direct_len, const int *m, const int *n,
                         const int *k1, const int *k2, const double *c, const double *s, double *a,
                         const int *lda);

// ---- Updates of an n by n row-major triangular factor: linalg/services.h.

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
