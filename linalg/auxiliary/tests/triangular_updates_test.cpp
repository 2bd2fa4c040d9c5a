// Updates of triangular factors by rotations: every routine and selector
// against the dense product of the rotations it takes or makes, the shape
// of the result, the untouched lower part, the applier settings that
// reproduce each transformation, and the hand cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/auxiliary/tests/rotation_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using rotation_reference::columns;
using rotation_reference::Dense;
using rotation_reference::expect_same;
using rotation_reference::rows;

// Marks the elements that the routines must neither read nor write.
constexpr double kUntouched = -12345.0;

// kUpper holds the elements with i <= j. kReverse holds the reverse triangle with i + j >= n + 1,
// which for n = 3 is (1, 3), (2, 2), (2, 3) and the whole last row.
enum class Form { kUpper, kReverse };

bool in_form(Form form, int n, int i, int j) {
  return form == Form::kUpper ? i <= j : i + j >= n + 1;
}

// A random n by n factor of the form, the rest marked.
Dense random_factor(std::mt19937_64 &gen, int n, Form form) {
  // Elements outside the form get the marker, and diagonal elements inside the form get 2 added.
  std::uniform_real_distribution<double> u(-1, 1);
  Dense a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = in_form(form, n, i, j) ? u(gen) + (i == j ? 2 : 0) : kUntouched;
  return a;
}

// The dense matrix a stands for: its elements in the form plus fill.
Dense dense(const Dense &a, Form form, const std::vector<std::pair<std::pair<int, int>, double>> &fill) {
  // Elements outside the form count as zero, so the markers never enter a product. Fill entries
  // then overwrite their positions, which lie outside the form.
  Dense d(a.n, a.n);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) d(i, j) = in_form(form, a.n, i, j) ? a(i, j) : 0.0;
  for (const auto &f : fill) d(f.first.first, f.first.second) = f.second;
  return d;
}

// Every element outside the form must still hold the marker, so any fill has to travel in s rather
// than in a.
void expect_untouched(const Dense &a, Form form) {
  for (int i = 1; i <= a.n; ++i) {
    for (int j = 1; j <= a.n; ++j) {
      if (!in_form(form, a.n, i, j)) {
        EXPECT_EQ(a(i, j), kUntouched) << i << "," << j;
      }
    }
  }
}

// Angles are drawn from (-3, 3); c = |cos| keeps c nonnegative while s takes either sign.
void random_rotations(std::mt19937_64 &gen, int n, std::vector<double> &c, std::vector<double> &s) {
  std::uniform_real_distribution<double> u(-3, 3);
  c.assign(n, 0);
  s.assign(n, 0);
  for (int k = 0; k < n; ++k) {
    const double th = u(gen);
    c[k] = std::fabs(std::cos(th));
    s[k] = std::sin(th);
  }
}

// Fill positions of each intermediate form, for rotation index t.
std::pair<int, int> hess_fill(int t) { return {t + 1, t}; }
// (n - t, t) lies one step outside the reverse triangle: for n = 6 and t = 2 it is (4, 2), where i
// + j = n.
std::pair<int, int> rev_hess_fill(int n, int t) { return {n - t, t}; }

// Rotation t, for t = k1 .. k2 - 1, puts its fill at at(t) with the value s[t - 1], so the sines
// array carries the fill in and out.
std::vector<std::pair<std::pair<int, int>, double>> fill_from(
    const std::vector<double> &s, int k1, int k2, const std::function<std::pair<int, int>(int)> &at) {
  std::vector<std::pair<std::pair<int, int>, double>> f;
  for (int t = k1; t <= k2 - 1; ++t) f.push_back({at(t), s[t - 1]});
  return f;
}

// Product of the given or made rotations, in order, applied to x.
Dense apply_rows(Dense x, const std::vector<int> &order, const std::function<std::pair<int, int>(int)> &pair,
                 const std::vector<double> &c, const std::vector<double> &s) {
  // Each rotation multiplies from the left in turn, so the first index in order is applied first.
  for (int t : order) x = rows(x.n, pair(t).first, pair(t).second, c[t - 1], s[t - 1]) * x;
  return x;
}
Dense apply_columns(Dense x, const std::vector<int> &order, const std::function<std::pair<int, int>(int)> &pair,
                    const std::vector<double> &c, const std::vector<double> &s) {
  for (int t : order) x = x * columns(x.n, pair(t).first, pair(t).second, c[t - 1], s[t - 1]);
  return x;
}

// up(2, 5) is 2, 3, 4 and down(2, 5) is 4, 3, 2.
std::vector<int> up(int k1, int k2) {
  std::vector<int> v;
  for (int t = k1; t <= k2 - 1; ++t) v.push_back(t);
  return v;
}
std::vector<int> down(int k1, int k2) {
  std::vector<int> v;
  for (int t = k2 - 1; t >= k1; --t) v.push_back(t);
  return v;
}

struct Ranges {
  int n, k1, k2;
};
// Each keeps 1 <= k1 < k2 <= n, covering full ranges, ranges that touch one end, and interior
// ones.
const Ranges kRanges[] = {{2, 1, 2}, {5, 1, 5}, {6, 2, 5}, {6, 3, 4}, {7, 1, 3}, {7, 4, 7}};

auto adjacent = [](int t) { return std::pair<int, int>{t, t + 1}; };

// The expected matrix itself must vanish outside the form, showing that the rotations removed the
// fill.
void expect_form(const Dense &expected, Form form, double tol) {
  for (int i = 1; i <= expected.n; ++i) {
    for (int j = 1; j <= expected.n; ++j) {
      if (!in_form(form, expected.n, i, j)) {
        EXPECT_NEAR(expected(i, j), 0.0, tol) << i << "," << j;
      }
    }
  }
}

// Given rotations applied to a triangle: the result is the triangle plus one fill element per
// rotation. The fill comes back in s, while c stays as given.
TEST(TriangularUpdates, FillFromGivenRotationsMatchesDenseProduct) {
  std::mt19937_64 gen(3);
  for (const Ranges &r : kRanges) {
    const int n = r.n, k1 = r.k1, k2 = r.k2;
    std::vector<double> c, s;
    // Spike pairs: on the left, rotation t joins rows t and k2; on the right, it joins columns k1
    // and t + 1.
    auto row_spike = [&](int t) { return std::pair<int, int>{t, k2}; };
    auto col_spike = [&](int t) { return std::pair<int, int>{k1, t + 1}; };
    // qel_tri_to_hess, both sides.
    for (SideChoice side : {LeftSide, RightSide}) {
      Dense a = random_factor(gen, n, Form::kUpper);
      random_rotations(gen, n, c, s);
      // Copies are kept because the routine overwrites s with the fill.
      const std::vector<double> c0 = c, s0 = s;
      const Dense before = dense(a, Form::kUpper, {});
      qel_tri_to_hess(side, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      // Rotations act on adjacent pairs: on the left last index first, on the right first index
      // first.
      const Dense expect = side == LeftSide ? apply_rows(before, down(k1, k2), adjacent, c0, s0)
                                            : apply_columns(before, up(k1, k2), adjacent, c0, s0);
      const Dense got = dense(a, Form::kUpper, fill_from(s, k1, k2, hess_fill));
      expect_same(got, expect, 1e-14, (::testing::Message() << "to_hess " << side << " n=" << n).GetString());
      expect_untouched(a, Form::kUpper);
      EXPECT_EQ(c, c0);
      // The same transformation on another matrix by the applier.
      Dense other = before;
      // The applier gives the same transformation with the variable pivot, going backward on the
      // left and forward on the right.
      if (side == LeftSide)
        qel_rot_seq_apply(LeftSide, VariablePivot, BackwardSequence, n, n, k1, k2, c0.data(), s0.data(),
                          other.v.data(), n);
      else
        qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, n, n, k1, k2, c0.data(), s0.data(),
                          other.v.data(), n);
      expect_same(other, expect, 1e-14, "other vs expect");
    }
    // qel_tri_to_spike, both sides.
    for (SideChoice side : {LeftSide, RightSide}) {
      Dense a = random_factor(gen, n, Form::kUpper);
      random_rotations(gen, n, c, s);
      const std::vector<double> c0 = c, s0 = s;
      const Dense before = dense(a, Form::kUpper, {});
      qel_tri_to_spike(side, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      Dense expect(n, n), got(n, n);
      // The left spike fills row k2 at (k2, t); the right spike fills column k1 at (t + 1, k1).
      if (side == LeftSide) {
        expect = apply_rows(before, down(k1, k2), row_spike, c0, s0);
        got = dense(a, Form::kUpper, fill_from(s, k1, k2, [&](int t) { return std::pair<int, int>{k2, t}; }));
      } else {
        expect = apply_columns(before, up(k1, k2), col_spike, c0, s0);
        got = dense(a, Form::kUpper, fill_from(s, k1, k2, [&](int t) { return std::pair<int, int>{t + 1, k1}; }));
      }
      expect_same(got, expect, 1e-14, (::testing::Message() << "to_spike " << side << " n=" << n).GetString());
      expect_untouched(a, Form::kUpper);
      Dense other = before;
      // Bottom pivot going backward on the left, top pivot going forward on the right.
      if (side == LeftSide)
        qel_rot_seq_apply(LeftSide, BottomPivot, BackwardSequence, n, n, k1, k2, c0.data(), s0.data(),
                          other.v.data(), n);
      else
        qel_rot_seq_apply(RightSide, TopPivot, ForwardSequence, n, n, k1, k2, c0.data(), s0.data(),
                          other.v.data(), n);
      expect_same(other, expect, 1e-14, "other vs expect");
    }
  }
}

// Made rotations: s carries the fill in, the routine computes the c and s that remove it, and a
// comes back triangular.
TEST(TriangularUpdates, MadeRotationsRestoreTheTriangle) {
  std::mt19937_64 gen(4);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const Ranges &r : kRanges) {
    const int n = r.n, k1 = r.k1, k2 = r.k2;
    auto row_spike = [&](int t) { return std::pair<int, int>{t, k2}; };
    auto col_spike = [&](int t) { return std::pair<int, int>{k1, t + 1}; };
    std::vector<double> c(n, 0), s(n, 0);
    struct Variant {
      int routine;  // 0 hess_to_tri, 1 spike_to_tri
      SideChoice side;
    };
    for (Variant v : {Variant{0, LeftSide}, Variant{0, RightSide}, Variant{1, LeftSide}, Variant{1, RightSide}}) {
      Dense a = random_factor(gen, n, Form::kUpper);
      // s holds the fill to remove on entry; c is output only.
      for (double &x : s) x = u(gen);
      std::function<std::pair<int, int>(int)> at;
      if (v.routine == 0)
        at = hess_fill;
      else if (v.side == LeftSide)
        at = [&](int t) { return std::pair<int, int>{k2, t}; };
      else
        at = [&](int t) { return std::pair<int, int>{t + 1, k1}; };
      const Dense before = dense(a, Form::kUpper, fill_from(s, k1, k2, [&](int t) { return at(t); }));
      if (v.routine == 0)
        qel_hess_to_tri(v.side, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      else
        qel_spike_to_tri(v.side, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      Dense expect(n, n);
      Dense other = before;
      // Each routine and side maps to the order, pairs and applier setting of its rotations.
      // hess_to_tri uses adjacent pairs, forward on the left and backward on the right.
      // spike_to_tri uses the spike pairs, with the bottom pivot forward on the left and the top
      // pivot backward on the right.
      if (v.routine == 0 && v.side == LeftSide) {
        expect = apply_rows(before, up(k1, k2), adjacent, c, s);
        qel_rot_seq_apply(LeftSide, VariablePivot, ForwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      } else if (v.routine == 0) {
        expect = apply_columns(before, down(k1, k2), adjacent, c, s);
        qel_rot_seq_apply(RightSide, VariablePivot, BackwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      } else if (v.side == LeftSide) {
        expect = apply_rows(before, up(k1, k2), row_spike, c, s);
        qel_rot_seq_apply(LeftSide, BottomPivot, ForwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      } else {
        expect = apply_columns(before, down(k1, k2), col_spike, c, s);
        qel_rot_seq_apply(RightSide, TopPivot, BackwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      }
      const std::string what = "routine " + std::to_string(v.routine) + " side " + std::to_string(v.side) +
                               " n=" + std::to_string(n) + " k1=" + std::to_string(k1) + " k2=" + std::to_string(k2);
      expect_form(expect, Form::kUpper, 1e-14);
      expect_same(dense(a, Form::kUpper, {}), expect, 1e-14, what);
      expect_same(other, expect, 1e-14, what);
      expect_untouched(a, Form::kUpper);
      // Each made rotation has c >= 0 and c^2 + s^2 = 1.
      for (int t = k1; t <= k2 - 1; ++t) {
        EXPECT_GE(c[t - 1], 0.0);
        EXPECT_NEAR(c[t - 1] * c[t - 1] + s[t - 1] * s[t - 1], 1.0, 1e-15);
      }
    }
  }
}

// Given rotations on one side create fill; the routine makes rotations on the other side that
// remove it and returns them in c and s.
TEST(TriangularUpdates, TwoSidedUpdateKeepsTheTriangle) {
  std::mt19937_64 gen(6);
  for (const Ranges &r : kRanges) {
    const int n = r.n, k1 = r.k1, k2 = r.k2;
    for (SideChoice side : {LeftSide, RightSide}) {
      Dense a = random_factor(gen, n, Form::kUpper);
      std::vector<double> c, s;
      random_rotations(gen, n, c, s);
      // An identity rotation at k1 creates no fill, so that step has nothing to remove.
      c[k1 - 1] = 1.0;  // one given rotation is the identity
      s[k1 - 1] = 0.0;
      const std::vector<double> c0 = c, s0 = s;
      const Dense before = dense(a, Form::kUpper, {});
      qel_tri_rot_update(side, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      Dense expect(n, n);
      Dense other(n, n);
      if (side == LeftSide) {
        // Left: the given row rotations in up order, then the made column rotations in the same
        // order, which the right-side variable forward applier reproduces.
        expect = apply_columns(apply_rows(before, up(k1, k2), adjacent, c0, s0), up(k1, k2), adjacent, c, s);
        other = apply_rows(before, up(k1, k2), adjacent, c0, s0);
        qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      } else {
        // Right: the given column rotations in down order, then the made row rotations in down
        // order.
        expect = apply_rows(apply_columns(before, down(k1, k2), adjacent, c0, s0), down(k1, k2), adjacent, c, s);
        other = apply_columns(before, down(k1, k2), adjacent, c0, s0);
        qel_rot_seq_apply(LeftSide, VariablePivot, BackwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      }
      expect_form(expect, Form::kUpper, 1e-14);
      expect_same(dense(a, Form::kUpper, {}), expect, 1e-14, (::testing::Message() << side << " n=" << n).GetString());
      expect_same(other, expect, 1e-14, "other vs expect");
      expect_untouched(a, Form::kUpper);
    }
  }
}

// The reverse triangle under column rotations, chosen by a mode string. "C" and "create" both
// create fill; "R" and "Remove" both remove it.
TEST(TriangularUpdates, ReverseTriangularColumnUpdates) {
  std::mt19937_64 gen(8);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const Ranges &r : kRanges) {
    const int n = r.n, k1 = r.k1, k2 = r.k2;
    auto at = [&](int t) { return rev_hess_fill(n, t); };
    // 'C' (also as "Create"): given rotations create the fill.
    for (const char *mode : {"C", "create"}) {
      Dense a = random_factor(gen, n, Form::kReverse);
      std::vector<double> c, s;
      random_rotations(gen, n, c, s);
      const std::vector<double> c0 = c, s0 = s;
      const Dense before = dense(a, Form::kReverse, {});
      qel_tri_col_rot_update(mode, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      // Given rotations on adjacent columns in up order, with the fill returned in s at (n - t,
      // t).
      const Dense expect = apply_columns(before, up(k1, k2), adjacent, c0, s0);
      expect_same(dense(a, Form::kReverse, fill_from(s, k1, k2, at)), expect, 1e-14,
                  (::testing::Message() << "C n=" << n).GetString());
      expect_untouched(a, Form::kReverse);
    }
    // 'R' ("Remove"): made rotations remove it.
    for (const char *mode : {"R", "Remove"}) {
      Dense a = random_factor(gen, n, Form::kReverse);
      std::vector<double> c(n, 0), s(n, 0);
      for (double &x : s) x = u(gen);
      const Dense before = dense(a, Form::kReverse, fill_from(s, k1, k2, at));
      qel_tri_col_rot_update(mode, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      // Made rotations in down order; the right-side applier reproduces them with the variable
      // pivot going backward.
      const Dense expect = apply_columns(before, down(k1, k2), adjacent, c, s);
      expect_form(expect, Form::kReverse, 1e-14);
      expect_same(dense(a, Form::kReverse, {}), expect, 1e-14, (::testing::Message() << "R n=" << n).GetString());
      Dense other = before;
      qel_rot_seq_apply(RightSide, VariablePivot, BackwardSequence, n, n, k1, k2, c.data(), s.data(), other.v.data(), n);
      expect_same(other, expect, 1e-14, "other vs expect");
      expect_untouched(a, Form::kReverse);
    }
  }
}

// "L" or "l" shifts rows, "R" or "Right" shifts columns. With k1 = 2 and k2 = 5, rows 2 .. 5
// become the old rows 5, 2, 3, 4, and columns 2 .. 5 become the old columns 3, 4, 5, 2.
TEST(TriangularUpdates, CyclicShifts) {
  std::mt19937_64 gen(9);
  for (const Ranges &r : kRanges) {
    const int n = r.n, k1 = r.k1, k2 = r.k2;
    for (const char *mode : {"L", "l", "R", "Right"}) {
      const bool rows_shift = (mode[0] == 'L' || mode[0] == 'l');
      Dense a = random_factor(gen, n, Form::kUpper);
      // s starts at zero and comes back holding the subdiagonal fill of the shifted matrix.
      std::vector<double> s(n, 0);
      const Dense before = dense(a, Form::kUpper, {});
      qel_tri_cyclic_shift(mode, n, k1, k2, s.data(), a.v.data(), n);
      // The permuted matrix, independently.
      std::vector<int> from(n + 1);
      for (int i = 1; i <= n; ++i) from[i] = i;
      if (rows_shift) {
        from[k1] = k2;
        for (int i = k1 + 1; i <= k2; ++i) from[i] = i - 1;
      } else {
        for (int j = k1; j <= k2 - 1; ++j) from[j] = j + 1;
        from[k2] = k1;
      }
      Dense expect(n, n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) expect(i, j) = rows_shift ? before(from[i], j) : before(i, from[j]);
      // Tolerance 0, since a permutation moves values without any arithmetic.
      expect_same(dense(a, Form::kUpper, fill_from(s, k1, k2, hess_fill)), expect, 0.0,
                  (::testing::Message() << mode).GetString());
      expect_untouched(a, Form::kUpper);
      // Ready for qel_hess_to_tri on the left: the result is triangular and
      // equals the rotations applied to the permuted matrix.
      std::vector<double> c(n, 0);
      // The shift leaves the form that hess_to_tri expects, with the fill in s, so the two calls
      // chain.
      qel_hess_to_tri(LeftSide, n, k1, k2, c.data(), s.data(), a.v.data(), n);
      const Dense tri = apply_rows(expect, up(k1, k2), adjacent, c, s);
      expect_form(tri, Form::kUpper, 1e-14);
      expect_same(dense(a, Form::kUpper, {}), tri, 1e-14, "dense(a, Form::kUpper, {}) vs tri");
    }
  }
}

TEST(TriangularUpdates, HandCases) {
  // qel_hess_to_tri on the left, n = 2.
  {
    // Row-major 2 by 2 [3 1; * 2] with fill 4 at (2, 1) in s. Rotating (3, 4) gives c = 0.6 and s
    // = 0.8, hence a11 = 5, a12 = 0.6*1 + 0.8*2 = 2.2 and a22 = 0.6*2 - 0.8*1 = 0.4.
    double a[4] = {3, 1, kUntouched, 2}, c[1] = {0}, s[1] = {4};
    qel_hess_to_tri(LeftSide, 2, 1, 2, c, s, a, 2);
    EXPECT_DOUBLE_EQ(c[0], 0.6);
    EXPECT_DOUBLE_EQ(s[0], 0.8);
    EXPECT_DOUBLE_EQ(a[0], 5);
    EXPECT_DOUBLE_EQ(a[1], 2.2);
    EXPECT_DOUBLE_EQ(a[3], 0.4);
    EXPECT_EQ(a[2], kUntouched);
  }
  // qel_tri_rot_update on the right on the identity with (0.6, 0.8).
  {
    // The given column rotation turns the identity into H = [0.6 -0.8; 0.8 0.6]. The made row
    // rotation equals the given one, and its product with H is the identity again.
    double a[4] = {1, 0, kUntouched, 1}, c[1] = {0.6}, s[1] = {0.8};
    qel_tri_rot_update(RightSide, 2, 1, 2, c, s, a, 2);
    EXPECT_NEAR(a[0], 1, 1e-15);
    EXPECT_NEAR(a[1], 0, 1e-15);
    EXPECT_NEAR(a[3], 1, 1e-15);
    EXPECT_DOUBLE_EQ(c[0], 0.6);
    EXPECT_DOUBLE_EQ(s[0], 0.8);
  }
  // qel_tri_to_spike on the left with identity rotations changes nothing.
  {
    std::vector<double> a = {1, 2, 3, kUntouched, 4, 5, kUntouched, kUntouched, 6};
    const std::vector<double> a0 = a;
    // Identity rotations create no fill, so s stays exactly zero and a stays unchanged.
    double c[2] = {1, 1}, s[2] = {0, 0};
    qel_tri_to_spike(LeftSide, 3, 1, 3, c, s, a.data(), 3);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(s[0], 0.0);
    EXPECT_EQ(s[1], 0.0);
  }
}

// Each guard breaks one argument, after which no routine may touch a, c or s.
TEST(TriangularUpdates, NoActionGuards) {
  const std::vector<double> a0 = {1, 2, 3, kUntouched, 4, 5, kUntouched, kUntouched, 6};
  const std::vector<double> c0 = {0.6, 0.6, 0.6}, s0 = {0.8, 0.8, 0.8};
  struct Guard {
    int n, k1, k2;
    SideChoice side;
    const char *mode;
  };
  const Guard guards[] = {
      {3, 2, 2, LeftSide, "L"},   // k1 = k2
      {3, 2, 4, LeftSide, "L"},   // k2 > n
      {3, 0, 2, LeftSide, "L"},   // k1 = 0
      {0, 1, 2, LeftSide, "L"},   // n = 0
      {3, 1, 3, 0, "X"},          // unknown selector or letter
      {3, 1, 3, LeftSide, ""},    // empty mode
      {3, 1, 3, LeftSide, nullptr},
  };
  using Sided = void (*)(SideChoice, int, int, int, double *, double *, double *, int);
  const Sided sided[] = {qel_tri_to_hess, qel_hess_to_tri, qel_tri_to_spike, qel_spike_to_tri,
                         qel_tri_rot_update};
  for (const Guard &g : guards) {
    for (Sided fn : sided) {
      // Guards that break only the mode string do not apply to the routines that take a side.
      if (g.mode == nullptr || g.mode[0] == '\0') continue;
      std::vector<double> a = a0, c = c0, s = s0;
      fn(g.side, g.n, g.k1, g.k2, c.data(), s.data(), a.data(), 3);
      EXPECT_EQ(a, a0);
      EXPECT_EQ(c, c0);
      EXPECT_EQ(s, s0);
    }
    // The mode-string routines are called only when the range is bad or the first mode letter is
    // not L or R.
    const bool bad_range = g.n < 1 || g.k1 < 1 || g.k1 >= g.k2 || g.n < g.k2;
    if (!bad_range && g.mode != nullptr && (g.mode[0] == 'L' || g.mode[0] == 'R')) continue;
    std::vector<double> a = a0, c = c0, s = s0;
    qel_tri_cyclic_shift(g.mode, g.n, g.k1, g.k2, s.data(), a.data(), 3);
    qel_tri_col_rot_update(g.mode, g.n, g.k1, g.k2, c.data(), s.data(), a.data(), 3);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(c, c0);
    EXPECT_EQ(s, s0);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
