// The projected Hessian and its modified factorisation: factors against an
// independent recomputation, L*D*L^T = H + E with E diagonal and
// non-negative, appending a variable, and the two search directions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/qel_foundation.h"
#include "optim/internal.h"
#include "optim/tests/modified_newton_reference.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// Packs the strictly lower triangle of a row-major m x m matrix by rows.
std::vector<double> pack_lower(const double *h, int m) {
  std::vector<double> out;
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) out.push_back(h[i * m + j]);
  if (out.empty()) out.push_back(0.0);
  return out;
}

// L*D*L^T from the packed unit lower factor and D, row-major.
std::vector<double> rebuild(const std::vector<double> &l, const std::vector<double> &d, int m) {
  auto L = [&](int i, int j) { return i == j ? 1.0 : i < j ? 0.0 : l[qel_packed_offset(i, j)]; };
  std::vector<double> a(m * m, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int q = 0; q < m; ++q) a[i * m + j] += L(i, q) * d[q] * L(j, q);
  return a;
}

TEST(ModifiedCholesky, FactorsMatchIndependentRecomputation) {
  const double eps = x02ajc();
  for (const auto &c : reference::kModcholCases) {
    SCOPED_TRACE(c.name);
    std::vector<double> l = pack_lower(c.h, 3), d = {c.h[0], c.h[4], c.h[8]};
    double threshold = eps;
    int k = -1;
    qel_modchol_factor(3, &threshold, l.data(), d.data(), &k);
    EXPECT_EQ(k, c.k);
    EXPECT_DOUBLE_EQ(threshold, c.delta);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.d[i], 1e-14 * std::fabs(c.d[i])) << i;
    EXPECT_NEAR(l[0], c.l[3], 1e-14 * std::fabs(c.l[3]));
    EXPECT_NEAR(l[1], c.l[6], 1e-14 * std::fabs(c.l[6]));
    EXPECT_NEAR(l[2], c.l[7], 1e-14 * std::fabs(c.l[7]));
    // L D L^T - H: zero off the diagonal (to rounding), non-negative on it.
    const std::vector<double> a = rebuild(l, d, 3);
    double scale = 0.0;
    for (double v : c.h) scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const double e = a[i * 3 + j] - c.h[i * 3 + j];
        if (i != j) {
          EXPECT_NEAR(e, 0.0, 8 * eps * scale) << i << "," << j;
        } else {
          EXPECT_GE(e, -8 * eps * scale) << i;
          EXPECT_NEAR(e, c.e[i], 8 * eps * std::max(scale, c.e[i])) << i;
        }
      }
    }
  }
}

TEST(ModifiedCholesky, SmallIndefiniteMatrixRaisesItsSecondPivot) {
  // diag (1, 1), off-diagonal 2: beta2 = 1, delta = 2 eps; the first pivot
  // becomes 2^2 / 1 = 4, the second 1 - 0.5 * 2 = 0 is raised to delta.
  const double eps = x02ajc();
  double l[1] = {2.0}, d[2] = {1.0, 1.0}, threshold = eps;
  int k = 0;
  qel_modchol_factor(2, &threshold, l, d, &k);
  EXPECT_EQ(threshold, 2 * eps);
  EXPECT_EQ(d[0], 4.0);
  EXPECT_EQ(l[0], 0.5);
  EXPECT_EQ(d[1], 2 * eps);
  EXPECT_EQ(k, 2);
}

// The full Hessian of four variables used below, diagonal and packed lower.
constexpr double kFullDiag[4] = {6.0, 5.0, 7.0, 4.0};
constexpr double kFullLow[6] = {1.0, 0.5, -1.0, 2.0, 0.25, -0.5};  // (1,0) (2,0) (2,1) (3,0) (3,1) (3,2)

TEST(ModifiedCholesky, ProjectionKeepsTheFreeRowsInFreeOrder) {
  const int state[4] = {2, -1, 1, 3};  // free numbers not in index order
  const double g[4] = {10, 20, 30, 40};
  double gF[3], hesd[3], hesl[3];
  qel_project_hessian(4, state, g, kFullDiag, kFullLow, gF, hesd, hesl);
  // Free order: variable 2, variable 0, variable 3.
  EXPECT_EQ(gF[0], 30);
  EXPECT_EQ(gF[1], 10);
  EXPECT_EQ(gF[2], 40);
  EXPECT_EQ(hesd[0], 7.0);
  EXPECT_EQ(hesd[1], 6.0);
  EXPECT_EQ(hesd[2], 4.0);
  EXPECT_EQ(hesl[0], 0.5);   // H(0,2)
  EXPECT_EQ(hesl[1], -0.5);  // H(3,2)
  EXPECT_EQ(hesl[2], 2.0);   // H(3,0)
}

TEST(ModifiedCholesky, AppendingAVariableEqualsFactorisingAfresh) {
  // Variables 0, 1, 3 free, then 2 is released as the fourth.
  const double eps = x02ajc();
  const double g[4] = {1, 2, 3, 4};
  int state[4] = {1, 2, -2, 3};
  double gF[4], hesd[4], hesl[6], delta = eps, work[8];
  int k = -1;
  qel_project_hessian(4, state, g, kFullDiag, kFullLow, gF, hesd, hesl);
  qel_modchol_factor(3, &delta, hesl, hesd, &k);
  ASSERT_EQ(k, 0);
  state[2] = 4;
  qel_modchol_append(4, 4, 2, state, g, kFullDiag, kFullLow, gF, hesd, hesl, &delta, &k, work);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(gF[3], 3.0);
  std::vector<double> l(hesl, hesl + 6), d(hesd, hesd + 4);
  const std::vector<double> a = rebuild(l, d, 4);
  // The projected matrix in the free order 0, 1, 3, 2.
  const int var[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int vi = var[i], vj = var[j];
      const double h = vi == vj ? kFullDiag[vi] : vi > vj ? kFullLow[qel_packed_offset(vi, vj)] : kFullLow[qel_packed_offset(vj, vi)];
      EXPECT_NEAR(a[i * 4 + j], h, 1e-14 * 8) << i << "," << j;
    }
  // The first free variable alone: only its pivot is set.
  int one[4] = {-1, -1, 1, -1};
  double d1[1], gf1[1], l1[1] = {0.0}, delta1 = 3.0;
  qel_modchol_append(4, 1, 2, one, g, kFullDiag, kFullLow, gf1, d1, l1, &delta1, &k, work);
  EXPECT_EQ(d1[0], 7.0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(delta1, 3.0);
}

TEST(ModifiedCholesky, DirectionsSolveTheirSystems) {
  const double eps = x02ajc();
  const auto &c = reference::kModcholCases[0];  // indefinite: pivot 3 modified
  std::vector<double> l = pack_lower(c.h, 3), d = {c.h[0], c.h[4], c.h[8]};
  double threshold = eps;
  int k = 0;
  qel_modchol_factor(3, &threshold, l.data(), d.data(), &k);
  ASSERT_EQ(k, 3);
  const double gF[3] = {1.0, -2.0, 0.5};
  double p[3];
  qel_newton_direction(3, l.data(), d.data(), gF, p);
  const std::vector<double> a = rebuild(l, d, 3);
  for (int i = 0; i < 3; ++i) {
    double s = 0.0;
    for (int j = 0; j < 3; ++j) s += a[i * 3 + j] * p[j];
    EXPECT_NEAR(s, gF[i], 1e-14 * 16) << i;
  }
  // L^T v = e_k for each pivot k.
  for (int kk = 1; kk <= 3; ++kk) {
    double v[3] = {9, 9, 9};
    qel_negcurv_direction(3, kk, l.data(), v);
    for (int i = 0; i < 3; ++i) {
      double s = v[i];
      for (int q = i + 1; q < 3; ++q) s += l[qel_packed_offset(q, i)] * v[q];
      EXPECT_NEAR(s, i == kk - 1 ? 1.0 : 0.0, 1e-14) << kk << " " << i;
    }
  }
  // The negative-curvature direction at the modified pivot of the
  // indefinite matrix is one of negative curvature of H itself.
  double v[3];
  qel_negcurv_direction(3, 3, l.data(), v);
  double vhv = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) vhv += v[i] * c.h[i * 3 + j] * v[j];
  EXPECT_LT(vhv, 0.0);
}

TEST(ModifiedCholesky, ScatterAndConditionEstimate) {
  const int state[4] = {2, -1, -3, 1};
  const double free_vec[2] = {3.0, -4.0};
  double full[4] = {9, 9, 9, 9};
  qel_free_scatter(4, state, free_vec, -2.0, full);
  EXPECT_EQ(full[0], 8.0);
  EXPECT_EQ(full[1], 0.0);
  EXPECT_EQ(full[2], 0.0);
  EXPECT_EQ(full[3], -6.0);

  const double big = x02alc();
  int overflow = -1;
  const double one[1] = {1e-300};
  EXPECT_EQ(qel_hessian_condition(one, 1, big, &overflow), 1.0);
  EXPECT_EQ(overflow, 0);
  const double d[3] = {4.0, 0.5, 2.0};
  EXPECT_EQ(qel_hessian_condition(d, 3, big, &overflow), 8.0);
  EXPECT_EQ(overflow, 0);
  const double wide[2] = {1e-300, 1e10};
  qel_hessian_condition(wide, 2, big, &overflow);
  EXPECT_EQ(overflow, 1);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
