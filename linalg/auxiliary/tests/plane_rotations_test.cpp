// Plane rotations: the generator's conventions, sequences that reduce a
// vector, and the appliers against an independent dense multiplication.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/auxiliary/tests/rotation_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using rotation_reference::Dense;

TEST(PlaneRotationGen, HandCases) {
  struct Case {
    double a, b;
    double c, s, r, t;
  };
  // Each row gives the inputs a and b, then the expected c and s, then r and t, which the
  // generator leaves in a and b. In every row t equals s / c. For (3, 4), c = 0.6 and s = 0.8 give
  // r = 0.6*3 + 0.8*4 = 5 and t = 4/3. For (-3, 4), c stays 0.6 while s = -0.8 makes r = -5 and t
  // = -4/3.
  const Case cases[] = {
      {3, 4, 0.6, 0.8, 5, 4.0 / 3.0},
      {5, 0, 1, 0, 5, 0},
      {0, -2, 0x1p-1022, -1, 2, -0x1p1022},
      {1, 1e-9, 1, 1e-9, 1 + 1e-18, 1e-9},
      {-3, 4, 0.6, -0.8, -5, -4.0 / 3.0},  // c stays positive
  };
  for (const Case &k : cases) {
    // c and s start at -7, so a generator that leaves either unset fails the checks below.
    double a = k.a, b = k.b, c = -7, s = -7;
    qel_rot_gen(&a, &b, &c, &s);
    EXPECT_DOUBLE_EQ(c, k.c) << k.a << ", " << k.b;
    EXPECT_DOUBLE_EQ(s, k.s) << k.a << ", " << k.b;
    EXPECT_DOUBLE_EQ(a, k.r) << k.a << ", " << k.b;
    EXPECT_DOUBLE_EQ(b, k.t) << k.a << ", " << k.b;
    // The rotation applied to (a, b) gives (r, 0).
    EXPECT_NEAR(c * k.b - s * k.a, 0.0, 1e-15 * std::fabs(k.b));
  }
  // The tangent below sqrt(eps) gives exactly (1, t).
  double a = 1, b = 1e-9, c, s;
  // A second call, checked with exact equality: below the threshold c is exactly 1 and s is
  // exactly b, with no square-root rounding.
  qel_rot_gen(&a, &b, &c, &s);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(s, 1e-9);
}

// With (0, -2) the by-reference twin gives c = 1 / 4.49423283715585e307 and t =
// -4.49423283715585e307, where qel_rot_gen gives 0x1p-1022 and -0x1p1022. Its constants are
// therefore pinned exactly, while s and r match the by-value case.
TEST(PlaneRotationGen, ByReferenceTwinUsesItsStoredConstants) {
  double a = 0, b = -2, c, s;
  qel_rot_gen_f(&a, &b, &c, &s);
  EXPECT_EQ(c, 1.0 / 4.49423283715585e307);
  EXPECT_EQ(s, -1.0);
  EXPECT_EQ(a, 2.0);
  EXPECT_EQ(b, -4.49423283715585e307);
  // An ordinary pair gives the same rotation as the by-value generator.
  a = 3, b = 4;
  qel_rot_gen_f(&a, &b, &c, &s);
  EXPECT_DOUBLE_EQ(c, 0.6);
  EXPECT_DOUBLE_EQ(s, 0.8);
  EXPECT_DOUBLE_EQ(a, 5.0);
}

TEST(PlaneRotationFromTangent, ThresholdsOfBothFlavours) {
  double c, s;
  // Large tangents take c = 1/|t| and s = the sign of t, so 1e9 and -1e9 both give c = 1e-9. 0.75
  // takes the general path: c = 1/sqrt(1 + 0.5625) = 0.8 and s = t c = 0.6.
  qel_rot_from_tangent(1e9, &c, &s);
  EXPECT_EQ(c, 1e-9);
  EXPECT_EQ(s, 1.0);
  qel_rot_from_tangent(-1e9, &c, &s);
  EXPECT_EQ(c, 1e-9);
  EXPECT_EQ(s, -1.0);
  qel_rot_from_tangent(0.75, &c, &s);
  EXPECT_DOUBLE_EQ(c, 0.8);
  EXPECT_DOUBLE_EQ(s, 0.6);
  // rho is sqrt(2^-53); a tangent just below it gives c exactly 1 and s exactly t.
  const double rho = std::sqrt(0x1p-53);
  qel_rot_from_tangent(0.99 * rho, &c, &s);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(s, 0.99 * rho);
  // The by-reference thresholds: just inside and outside each.
  double t = 1.05e-8;
  // 1.05e-8 lies on the small side of the by-reference threshold and 1.06e-8 on the general side,
  // whose c is checked against the formula itself.
  qel_rot_from_tangent_f(&t, &c, &s);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(s, t);
  t = 1.06e-8;
  qel_rot_from_tangent_f(&t, &c, &s);
  EXPECT_EQ(c, 1.0 / std::sqrt(1.0 + t * t));
  // 94906266 falls on the large side, giving exactly c = 1/t and s = 1. -94906265 is still on the
  // general side and carries the sign of t into s.
  t = 94906266.0;
  qel_rot_from_tangent_f(&t, &c, &s);
  EXPECT_EQ(c, 1.0 / t);
  EXPECT_EQ(s, 1.0);
  t = -94906265.0;
  qel_rot_from_tangent_f(&t, &c, &s);
  EXPECT_EQ(c, 1.0 / std::sqrt(1.0 + t * t));
  EXPECT_LT(s, 0.0);
}

// The expectations trace a backward sweep. First (x1, x2) = (3, 4) gives c2 = 0.6, s2 = 0.8 and
// the tangent 4/3 in x2. Then (alpha, x1) = (0, 5), as in the (0, b) hand case, gives c1 =
// 0x1p-1022, s1 = 1 and alpha = 5.
TEST(PlaneRotationSequence, BackwardVariableHandCase) {
  double alpha = 0, x[2] = {3, 4}, c[2], s[2];
  qel_rot_seq_gen(VariablePivot, BackwardSequence, 2, &alpha, x, 1, c, s);
  EXPECT_DOUBLE_EQ(c[1], 0.6);
  EXPECT_DOUBLE_EQ(s[1], 0.8);
  EXPECT_DOUBLE_EQ(x[1], 4.0 / 3.0);
  EXPECT_EQ(c[0], 0x1p-1022);
  EXPECT_EQ(s[0], 1.0);
  EXPECT_DOUBLE_EQ(alpha, 5.0);
}

// Each generator setting reduces its vector to one element when the
// rotations are applied by the matching applier setting.
TEST(PlaneRotationSequence, ReducesTheVectorWithTheMatchingApplier) {
  // Pairs a generator setting with the applier pivot whose rotations, run in the same direction,
  // reduce the column; alpha_first says where alpha sits in that column.
  struct Setting {
    PivotChoice gen_pivot;
    SequenceChoice direct;
    PivotChoice apply_pivot;
    bool alpha_first;  // alpha at position 1 (else at position n+1)
  };
  // The variable pivot maps to itself; the fixed pivot maps to the top pivot going forward and to
  // the bottom pivot going backward.
  const Setting settings[] = {
      {VariablePivot, BackwardSequence, VariablePivot, true},
      {VariablePivot, ForwardSequence, VariablePivot, false},
      {FixedPivot, ForwardSequence, TopPivot, true},
      {FixedPivot, BackwardSequence, BottomPivot, false},
  };
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(-2, 2);
  for (const Setting &st : settings) {
    for (int n : {1, 2, 5}) {
      for (int incx : {1, 2, -1}) {
        const double alpha0 = u(gen);
        // 2n + 2 elements cover stride 2, whose last index is 2(n - 1).
        std::vector<double> xs(static_cast<size_t>(n) * 2 + 2);
        for (double &v : xs) v = u(gen);
        // For a negative increment, x points at the element from which (k - 1)*incx reaches down
        // to xs[0]. With incx = -1 and n = 5, x = xs + 4 and x_5 is xs[0].
        double *x = incx > 0 ? xs.data() : xs.data() + (n - 1) * (-incx);
        std::vector<double> column(n + 1);
        auto xk = [&](int k) -> double & { return x[(k - 1) * incx]; };
        // The column copies x before the generator overwrites it with tangents.
        for (int k = 1; k <= n; ++k) column[st.alpha_first ? k : k - 1] = xk(k);
        column[st.alpha_first ? 0 : n] = alpha0;
        std::vector<double> c(n), s(n);
        double alpha = alpha0;
        qel_rot_seq_gen(st.gen_pivot, st.direct, n, &alpha, x, incx, c.data(), s.data());
        for (int k = 1; k <= n; ++k) {
          // Each x_k now holds the tangent s_k / c_k; the tiny absolute term keeps the bound above
          // zero when the tangent is 0.
          EXPECT_NEAR(xk(k), s[k - 1] / c[k - 1], 1e-14 * std::fabs(xk(k)) + 1e-300);
        }
        // The column (n+1 by 1) under the applier.
        qel_rot_seq_apply(LeftSide, st.apply_pivot, st.direct, n + 1, 1, 1, n + 1, c.data(),
                          s.data(), column.data(), 1);
        // The applier ran over the n + 1 rows of the single column (k1 = 1, k2 = n + 1). Only
        // alpha's position may stay nonzero, and it must equal the alpha the generator returned.
        const int keep = st.alpha_first ? 0 : n;
        for (int i = 0; i <= n; ++i) {
          if (i == keep) {
            EXPECT_NEAR(column[i], alpha, 1e-14 * std::fabs(alpha));
          } else {
            EXPECT_NEAR(column[i], 0.0, 1e-14 * std::fabs(alpha)) << i;
          }
        }
      }
    }
  }
}

TEST(PlaneRotationSequence, ZeroIncrementAndUnknownSelectorsEnd) {
  // With incx 0, every step reads and writes the one element x; a changed c[2] shows that all
  // three steps ran.
  double alpha = 1, x = 2, c[3] = {9, 9, 9}, s[3] = {9, 9, 9};
  // A zero increment reuses one element; the loop still ends after n steps.
  qel_rot_seq_gen(FixedPivot, ForwardSequence, 3, &alpha, &x, 0, c, s);
  EXPECT_NE(c[2], 9.0);
  double c2[1] = {9}, s2[1] = {9};
  alpha = 1, x = 2;
  // A pivot the generator does not take, an unknown direction, and n = 0: each leaves c, s, alpha
  // and x as they were.
  qel_rot_seq_gen(TopPivot, ForwardSequence, 1, &alpha, &x, 1, c2, s2);
  qel_rot_seq_gen(VariablePivot, 0, 1, &alpha, &x, 1, c2, s2);
  qel_rot_seq_gen(VariablePivot, ForwardSequence, 0, &alpha, &x, 1, c2, s2);
  EXPECT_EQ(c2[0], 9.0);
  EXPECT_EQ(alpha, 1.0);
  EXPECT_EQ(x, 2.0);
}

// Every side, pivot and direction against the product with dense
// rotation matrices; the column-major applier on the transposed storage
// gives the same.
TEST(PlaneRotationApply, EveryCombinationMatchesDenseProduct) {
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  // m differs from n, so the left and right sides run over different dimensions.
  const int m = 5, n = 4;
  for (SideChoice side : {LeftSide, RightSide}) {
    for (PivotChoice pivot : {VariablePivot, TopPivot, BottomPivot}) {
      for (SequenceChoice direct : {ForwardSequence, BackwardSequence}) {
        const int dim = side == LeftSide ? m : n;
        for (int k1 = 1; k1 < dim; ++k1) {
          for (int k2 = k1 + 1; k2 <= dim; ++k2) {
            Dense a(m, n);
            for (double &v : a.v) v = u(gen);
            std::vector<double> c(dim), s(dim);
            for (int k = 0; k < dim; ++k) {
              const double th = u(gen) * 3;
              c[k] = std::fabs(std::cos(th));
              s[k] = std::sin(th);
            }
            c[k1 - 1] = 1.0;  // an identity rotation is skipped on the right
            s[k1 - 1] = 0.0;
            Dense expect = a;
            for (int step = 0; step < k2 - k1; ++step) {
              // Forward runs k = k1 .. k2 - 1 and backward runs the reverse; with k1 = 2 and k2 =
              // 4 that is 2, 3 or 3, 2.
              const int k = direct == ForwardSequence ? k1 + step : k2 - 1 - step;
              // Rotation k acts on (k, k + 1) with the variable pivot, (k1, k + 1) with the top
              // pivot and (k, k2) with the bottom pivot. For k1 = 1, k2 = 4, k = 2 these are (2,
              // 3), (1, 3) and (2, 4).
              const int p = pivot == TopPivot ? k1 : k;
              const int q = pivot == BottomPivot ? k2 : k + 1;
              expect = side == LeftSide
                           ? rotation_reference::rows(dim, p, q, c[k - 1], s[k - 1]) * expect
                           : expect * rotation_reference::columns(dim, p, q, c[k - 1], s[k - 1]);
            }
            Dense got = a;
            qel_rot_seq_apply(side, pivot, direct, m, n, k1, k2, c.data(), s.data(),
                              got.v.data(), n);
            rotation_reference::expect_same(
                got, expect, 1e-14,
                (::testing::Message() << side << " " << pivot << " " << direct << " " << k1 << " " << k2).GetString());
            // Column-major: the same matrix stored by columns, with a leading
            // dimension larger than m.
            const int lda = m + 2;
            // -99 in the padding rows m + 1 .. lda must survive, so the applier may write only
            // rows 1 .. m of each column.
            std::vector<double> cm(static_cast<size_t>(lda) * n, -99.0);
            for (int i = 1; i <= m; ++i)
              for (int j = 1; j <= n; ++j) cm[(i - 1) + (j - 1) * lda] = a(i, j);
            qel_rot_seq_apply_cm(side, pivot, direct, m, n, k1, k2, c.data(), s.data(),
                                 cm.data(), lda);
            // Exact equality: both storage orders must give bit-identical results.
            for (int i = 1; i <= m; ++i)
              for (int j = 1; j <= n; ++j) EXPECT_EQ(cm[(i - 1) + (j - 1) * lda], got(i, j));
            for (int j = 1; j <= n; ++j)
              for (int i = m + 1; i <= lda; ++i) EXPECT_EQ(cm[(i - 1) + (j - 1) * lda], -99.0);
          }
        }
      }
    }
  }
}

TEST(PlaneRotationApply, BottomPivotForwardHandCase) {
  // Rotations 1 and 2 on the row pairs (1, 3) and then (2, 3).
  const double c[2] = {0.6, 0.8}, s[2] = {0.8, 0.6};
  double a[3] = {1, 2, 3};  // 3 by 1
  qel_rot_seq_apply(LeftSide, BottomPivot, ForwardSequence, 3, 1, 1, 3, c, s, a, 1);
  // The rule is (x_p, x_q) := (c x_p + s x_q, c x_q - s x_p). Rotation 1 on rows (1, 3) gives r1 =
  // 0.6 + 2.4 = 3 and q1 = 1.8 - 0.8 = 1. Rotation 2 on rows (2, 3) gives r2 = 1.6 + 0.6 = 2.2 and
  // q2 = 0.8 - 1.2 = -0.4.
  const double r1 = 0.6 * 1 + 0.8 * 3, q1 = 0.6 * 3 - 0.8 * 1;
  const double r2 = 0.8 * 2 + 0.6 * q1, q2 = 0.8 * q1 - 0.6 * 2;
  EXPECT_DOUBLE_EQ(a[0], r1);
  EXPECT_DOUBLE_EQ(a[1], r2);
  EXPECT_DOUBLE_EQ(a[2], q2);
}

// Each call breaks one argument, and both appliers must then leave the 3 by 3 data untouched.
TEST(PlaneRotationApply, NoActionGuards) {
  const double c[3] = {0.6, 0.6, 0.6}, s[3] = {0.8, 0.8, 0.8};
  const std::vector<double> before = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Call {
    SideChoice side;
    PivotChoice pivot;
    SequenceChoice direct;
    int m, n, k1, k2;
  };
  // The three cases without a note pass 0 for the direction, for the side and for m.
  const Call calls[] = {
      {LeftSide, VariablePivot, ForwardSequence, 3, 3, 2, 2},   // k1 = k2
      {LeftSide, VariablePivot, ForwardSequence, 3, 3, 0, 2},   // k1 = 0
      {LeftSide, VariablePivot, ForwardSequence, 3, 3, 1, 4},   // m < k2
      {RightSide, VariablePivot, ForwardSequence, 3, 2, 1, 3},  // n < k2
      {LeftSide, FixedPivot, ForwardSequence, 3, 3, 1, 3},      // not an applier pivot
      {LeftSide, VariablePivot, 0, 3, 3, 1, 3},
      {0, VariablePivot, ForwardSequence, 3, 3, 1, 3},
      {LeftSide, VariablePivot, ForwardSequence, 0, 3, 1, 3},
  };
  for (const Call &k : calls) {
    std::vector<double> a = before;
    qel_rot_seq_apply(k.side, k.pivot, k.direct, k.m, k.n, k.k1, k.k2, c, s, a.data(), 3);
    EXPECT_EQ(a, before);
    // The column-major applier, under the same arguments and on the same buffer.
    qel_rot_seq_apply_cm(k.side, k.pivot, k.direct, k.m, k.n, k.k1, k.k2, c, s, a.data(), 3);
    EXPECT_EQ(a, before);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
