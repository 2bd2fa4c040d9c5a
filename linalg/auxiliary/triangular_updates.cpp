// Updates of a triangular factor by plane rotations: creating fill from
// given rotations (Hessenberg sections and spikes), removing it by new
// rotations, two-sided updates, cyclic shifts, and the reverse-triangular
// factor of the optimisers' working sets.
//
// The matrix is n by n and row-major; elements below the diagonal (below
// the anti-diagonal for the reverse-triangular form) are never touched: the
// fill of the intermediate forms lives in s.  A rotation (c, s) acts on a
// pair as (x_p, x_q) := (c*x_p + s*x_q, c*x_q - s*x_p).
#include <cstddef>

#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/auxiliary/matrix_view.h"

namespace qel {

namespace {

using Tri = RowMajorView;

inline void rotate(double c, double s, double &xp, double &xq) {
  const double tp = xp;
  xp = c * tp + s * xq;
  xq = c * xq - s * tp;
}

inline bool is_identity(double c, double s) { return c == 1.0 && s == 0.0; }

// The no-action guards shared by every update.
inline bool out_of_range(int n, int k1, int k2) {
  return n < 1 || k1 < 1 || k1 >= k2 || n < k2;
}

// Makes the rotation that removes `fill` against `pivot`: pivot receives
// r and c(t), s(t) the rotation, its sine negated for a rotation applied
// from the right, so that the stored pair performs the annihilation.
inline void store_rotation(double &pivot, double fill, double *c, double *s, int t, bool from_right) {
  double b = fill;
  qel_rot_gen(&pivot, &b, &c[t - 1], &s[t - 1]);
  if (from_right) s[t - 1] = -s[t - 1];
}

// First letter of a mode word in upper case, or 0.
inline char mode_letter(const char *mode) {
  if (mode == nullptr) return '\0';
  const char ch = mode[0];
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

void qel_tri_to_hess(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                     int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  if (side == LeftSide) {
    // Rows (t, t+1), t = k2-1 down to k1, column by column from the right;
    // the element moving up is carried and lands in row k1.
    for (int j = n; j >= k1; --j) {
      double carried;
      int top;
      if (j < k2) {
        const double d = A(j, j);
        carried = c[j - 1] * d;
        s[j - 1] = -s[j - 1] * d;  // fill at (j+1, j)
        top = j;
      } else {
        carried = A(k2, j);
        top = k2;
      }
      for (int t = top - 1; t >= k1; --t) {
        const double x = A(t, j);
        A(t + 1, j) = c[t - 1] * carried - s[t - 1] * x;
        carried = c[t - 1] * x + s[t - 1] * carried;
      }
      A(k1, j) = carried;
    }
  } else if (side == RightSide) {
    // Columns (t, t+1), t = k1 up to k2-1; row t+1 receives the fill.
    for (int t = k1; t <= k2 - 1; ++t) {
      const double ct = c[t - 1], st = s[t - 1];
      if (is_identity(ct, st)) continue;
      for (int i = 1; i <= t; ++i) rotate(ct, st, A(i, t), A(i, t + 1));
      const double d = A(t + 1, t + 1);
      s[t - 1] = st * d;
      A(t + 1, t + 1) = ct * d;
    }
  }
}

void qel_hess_to_tri(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                     int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  if (side == LeftSide) {
    for (int t = k1; t <= k2 - 1; ++t) {
      store_rotation(A(t, t), s[t - 1], c, s, t, false);
      const double ct = c[t - 1], st = s[t - 1];
      if (is_identity(ct, st)) continue;
      for (int j = t + 1; j <= n; ++j) rotate(ct, st, A(t, j), A(t + 1, j));
    }
  } else if (side == RightSide) {
    for (int j = k2; j >= k1 + 1; --j) {
      // The rotations already made, columns (j', j'+1) for j' = k2-1 down to j.
      for (int jp = k2 - 1; jp >= j; --jp) rotate(c[jp - 1], s[jp - 1], A(j, jp), A(j, jp + 1));
      store_rotation(A(j, j), s[j - 2], c, s, j - 1, true);
    }
    for (int i = 1; i <= k1; ++i) {
      for (int t = k2 - 1; t >= k1; --t) rotate(c[t - 1], s[t - 1], A(i, t), A(i, t + 1));
    }
  }
}

void qel_tri_to_spike(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                      int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  if (side == LeftSide) {
    // Rows (t, k2), t = k2-1 down to k1; row k2's part left of column k2 is
    // the spike, held in s.
    for (int t = k2 - 1; t >= k1; --t) {
      const double ct = c[t - 1], st = s[t - 1];
      if (is_identity(ct, st)) continue;
      for (int j = k2; j <= n; ++j) rotate(ct, st, A(t, j), A(k2, j));
      for (int j = t + 1; j <= k2 - 1; ++j) rotate(ct, st, A(t, j), s[j - 1]);
      const double d = A(t, t);
      s[t - 1] = -st * d;
      A(t, t) = ct * d;
    }
  } else if (side == RightSide) {
    // Columns (k1, j) as rotation j-1, j = k1+1 up to k2; column k1's part
    // below the diagonal is the spike, held in s.
    for (int i = 1; i <= k1; ++i) {
      for (int j = k1 + 1; j <= k2; ++j) rotate(c[j - 2], s[j - 2], A(i, k1), A(i, j));
    }
    for (int j = k1 + 1; j <= k2; ++j) {
      const double d = A(j, j);
      double g = s[j - 2] * d;
      A(j, j) = c[j - 2] * d;
      for (int jp = j; jp <= k2 - 1; ++jp) rotate(c[jp - 1], s[jp - 1], g, A(j, jp + 1));
      s[j - 2] = g;
    }
  }
}

void qel_spike_to_tri(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                      int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  if (side == LeftSide) {
    for (int t = k1; t <= k2 - 1; ++t) {
      store_rotation(A(t, t), s[t - 1], c, s, t, false);
      const double ct = c[t - 1], st = s[t - 1];
      if (is_identity(ct, st)) continue;
      for (int j = t + 1; j <= k2 - 1; ++j) rotate(ct, st, A(t, j), s[j - 1]);
      for (int j = k2; j <= n; ++j) rotate(ct, st, A(t, j), A(k2, j));
    }
  } else if (side == RightSide) {
    for (int j = k2; j >= k1 + 1; --j) {
      double u = s[j - 2];
      for (int jp = k2; jp >= j + 1; --jp) rotate(c[jp - 2], s[jp - 2], u, A(j, jp));
      store_rotation(A(j, j), u, c, s, j - 1, true);
    }
    for (int i = 1; i <= k1; ++i) {
      for (int j = k2; j >= k1 + 1; --j) rotate(c[j - 2], s[j - 2], A(i, k1), A(i, j));
    }
  }
}

void qel_tri_rot_update(SideChoice side, int n, int k1, int k2, double *c, double *s, double *a,
                        int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  if (side == LeftSide) {
    // Given row rotations; each fill (t+1, t) is removed at once by a
    // column rotation, which replaces the given one.
    for (int t = k1; t <= k2 - 1; ++t) {
      const double ct = c[t - 1], st = s[t - 1];
      if (is_identity(ct, st)) continue;
      for (int j = t + 1; j <= n; ++j) rotate(ct, st, A(t, j), A(t + 1, j));
      const double d = A(t, t);
      const double f = -st * d;
      A(t, t) = ct * d;
      store_rotation(A(t + 1, t + 1), f, c, s, t, true);
    }
    // The column rotations on the rows above the fill.
    for (int i = 1; i <= k1; ++i) {
      for (int t = k1; t <= k2 - 1; ++t) rotate(c[t - 1], s[t - 1], A(i, t), A(i, t + 1));
    }
    for (int i = k1 + 1; i <= k2 - 1; ++i) {
      for (int t = i; t <= k2 - 1; ++t) rotate(c[t - 1], s[t - 1], A(i, t), A(i, t + 1));
    }
  } else if (side == RightSide) {
    // Given column rotations on the rows where they create no fill.
    for (int i = k2 - 1; i >= 1; --i) {
      const int last = i > k1 ? i : k1;
      for (int t = k2 - 1; t >= last; --t) rotate(c[t - 1], s[t - 1], A(i, t), A(i, t + 1));
    }
    for (int t = k2 - 1; t >= k1; --t) {
      const double d = A(t + 1, t + 1);
      const double f = s[t - 1] * d;
      A(t + 1, t + 1) = c[t - 1] * d;
      store_rotation(A(t, t), f, c, s, t, false);
      const double cn = c[t - 1], sn = s[t - 1];
      if (is_identity(cn, sn)) continue;
      for (int j = t + 1; j <= n; ++j) rotate(cn, sn, A(t, j), A(t + 1, j));
    }
  }
}

void qel_tri_cyclic_shift(const char *mode, int n, int k1, int k2, double *s, double *a,
                          int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  const char letter = mode_letter(mode);
  if (letter == 'L') {
    // Row k2 to position k1, rows k1..k2-1 down by one.
    for (int j = n; j >= k1; --j) {
      if (j >= k2) {
        const double moving = A(k2, j);
        for (int i = k2; i >= k1 + 1; --i) A(i, j) = A(i - 1, j);
        A(k1, j) = moving;
      } else {
        s[j - 1] = A(j, j);
        for (int i = j; i >= k1 + 1; --i) A(i, j) = A(i - 1, j);
        A(k1, j) = 0.0;
      }
    }
  } else if (letter == 'R') {
    // Column k1 to position k2 by adjacent exchanges.
    for (int t = k1; t <= k2 - 1; ++t) {
      for (int i = 1; i <= t; ++i) {
        const double x = A(i, t);
        A(i, t) = A(i, t + 1);
        A(i, t + 1) = x;
      }
      s[t - 1] = A(t + 1, t + 1);
      A(t + 1, t + 1) = 0.0;
    }
  }
}

void qel_tri_col_rot_update(const char *mode, int n, int k1, int k2, double *c, double *s,
                            double *a, int lda) {
  if (out_of_range(n, k1, k2)) return;
  const Tri A{a, lda};
  const char letter = mode_letter(mode);
  if (letter == 'C') {
    // Rows whose non-zero part starts at or before column k1 take every
    // rotation; row n-t (first non-zero at column t+1) gains fill (n-t, t).
    for (int i = n - k1 + 1; i <= n; ++i) {
      for (int t = k1; t <= k2 - 1; ++t) rotate(c[t - 1], s[t - 1], A(i, t), A(i, t + 1));
    }
    for (int t = k1; t <= k2 - 1; ++t) {
      const int i = n - t;
      const double d = A(i, t + 1);
      s[t - 1] = s[t - 1] * d;
      A(i, t + 1) = c[t - 1] * d;
      for (int tp = t + 1; tp <= k2 - 1; ++tp) rotate(c[tp - 1], s[tp - 1], A(i, tp), A(i, tp + 1));
    }
  } else if (letter == 'R') {
    for (int t = k2 - 1; t >= k1; --t) {
      const int i = n - t;
      for (int tp = k2 - 1; tp >= t + 1; --tp) rotate(c[tp - 1], s[tp - 1], A(i, tp), A(i, tp + 1));
      store_rotation(A(i, t + 1), s[t - 1], c, s, t, true);
    }
    for (int i = n - k1 + 1; i <= n; ++i) {
      for (int t = k2 - 1; t >= k1; --t) rotate(c[t - 1], s[t - 1], A(i, t), A(i, t + 1));
    }
  }
}

}  // namespace qel
