// Symmetric eigenproblem by Householder reduction and QL: eigenvalues
// against numpy, eigenvectors by their residual and orthogonality, the
// batched rotations against one rotation at a time, and the failure path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/eigen/internal.h"
#include "linalg/eigen/iteration_budget.h"
#include "linalg/eigen/tests/eigen_reference.h"
#include "testing/testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

constexpr double kEps = std::numeric_limits<double>::epsilon();

struct BudgetGuard {
  ~BudgetGuard() { testing::set_eigen_iteration_budget(30); }
};

double frobenius(const std::vector<double> &a, int n, int ld) {
  double s = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) s += a[i + j * ld] * a[i + j * ld];
  return std::sqrt(s);
}

// Runs F02ABZ on the case with leading dimensions larger than n; the
// strict upper triangle of A holds NaN, which must not be read.
TEST(SymmetricEigen, EigenvaluesVectorsAgainstNumpy) {
  for (const auto &k : eigen_reference::kSymmetricCases) {
    const int n = k.n, ia = n + 2, iv = n + 1;
    std::vector<double> a(static_cast<size_t>(ia) * n, std::nan("")), full(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        full[i + j * n] = k.a[i + j * n];
        if (i >= j) a[i + j * ia] = k.a[i + j * n];
      }
    const std::vector<double> a_before = a;
    std::vector<double> r(n), v(static_cast<size_t>(iv) * n), e(n);
    int ifail = 1;
    F02ABZ(a.data(), &ia, &n, r.data(), v.data(), &iv, e.data(), &ifail);
    ASSERT_EQ(ifail, 0) << k.name;
    const double norm = frobenius(full, n, n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], k.eigenvalues[i], 20 * n * kEps * norm) << k.name << " " << i;
    for (int i = 1; i < n; ++i) EXPECT_LE(r[i - 1], r[i]);
    // A V = V diag(R) and V^T V = I.
    double residual = 0, orth = 0;
    for (int c = 0; c < n; ++c) {
      for (int i = 0; i < n; ++i) {
        double av = 0;
        for (int j = 0; j < n; ++j) av += full[i + j * n] * v[j + c * iv];
        residual = std::max(residual, std::fabs(av - r[c] * v[i + c * iv]));
      }
      for (int d = 0; d < n; ++d) {
        double dot = 0;
        for (int i = 0; i < n; ++i) dot += v[i + c * iv] * v[i + d * iv];
        orth = std::max(orth, std::fabs(dot - (c == d ? 1.0 : 0.0)));
      }
    }
    EXPECT_LT(residual, 20 * n * kEps * norm) << k.name;
    EXPECT_LT(orth, 20 * n * kEps) << k.name;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::isnan(a_before[i])) {
        EXPECT_TRUE(std::isnan(a[i]));
      } else {
        EXPECT_EQ(a[i], a_before[i]);
      }
    }
  }
}

TEST(SymmetricEigen, OrderOneAndDiagonal) {
  {
    const int n = 1, ia = 1, iv = 1;
    double a = -3.5, r = 0, v = 0, e = 9;
    int ifail = 0;
    F02ABZ(&a, &ia, &n, &r, &v, &iv, &e, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(r, -3.5);
    EXPECT_EQ(v, 1.0);
  }
  // A diagonal matrix needs no iteration (budget 0 still succeeds): the
  // eigenvalues come out sorted with the identity's columns permuted alike,
  // equal values in the order the iteration left them.
  BudgetGuard guard;
  testing::set_eigen_iteration_budget(0);
  const int n = 4, ia = 4, iv = 4;
  std::vector<double> a = {3, 0, 0, 0, 0, -1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
  std::vector<double> r(n), v(16), e(n);
  int ifail = 0;
  F02ABZ(a.data(), &ia, &n, r.data(), v.data(), &iv, e.data(), &ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_EQ(r, (std::vector<double>{-1, 2, 2, 3}));
  const int column_of[4] = {1, 2, 3, 0};  // eigenvalue i is A's diagonal column_of[i]
  for (int c = 0; c < n; ++c)
    for (int i = 0; i < n; ++i) EXPECT_EQ(std::fabs(v[i + c * iv]), i == column_of[c] ? 1.0 : 0.0) << c << i;
}

// One QL sweep at a time with each rotation applied to V as soon as it is
// made, for comparison with the batched routine.
void ql_one_rotation_at_a_time(int n, double acheps, std::vector<double> &d, std::vector<double> &e,
                               std::vector<double> &v) {
  for (int i = 0; i < n - 1; ++i) e[i] = e[i + 1];
  e[n - 1] = 0;
  double b = 0, f = 0;
  for (int l = 0; l < n; ++l) {
    b = std::max(b, acheps * (std::fabs(d[l]) + std::fabs(e[l])));
    int m = l;
    while (m < n - 1 && !(std::fabs(e[m]) <= b)) ++m;
    if (m != l) {
      do {
        const double g = d[l];
        double p = (d[l + 1] - g) / (2 * e[l]);
        double r = std::sqrt(p * p + 1.0);
        // The same shift as the routine in its two forms.
        if (std::fabs(d[l + 1] - g) >= std::fabs(e[l])) {
          const double t = 2 * e[l] / (d[l + 1] - g);
          d[l] = e[l] * t / (std::sqrt(t * t + 1) + 1);
        } else {
          d[l] = p >= 0 ? e[l] / (p + r) : e[l] / (p - r);
        }
        const double h = g - d[l];
        for (int i = l + 1; i < n; ++i) d[i] -= h;
        f += h;
        p = d[m];
        double c = 1, s = 0;
        for (int i = m - 1; i >= l; --i) {
          const double gg = c * e[i], hh = c * p;
          if (std::fabs(e[i]) > std::fabs(p)) {
            c = p / e[i];
            r = std::sqrt(c * c + 1);
            e[i + 1] = s * e[i] * r;
            s = 1 / r;
            c = c / r;
          } else {
            c = e[i] / p;
            r = std::sqrt(c * c + 1);
            e[i + 1] = s * p * r;
            s = c / r;
            c = 1 / r;
          }
          p = c * d[i] - s * gg;
          d[i + 1] = hh + s * (c * gg + s * d[i]);
          for (int k = 0; k < n; ++k) {
            const double vi = v[k + i * n], vj = v[k + (i + 1) * n];
            v[k + (i + 1) * n] = s * vi + c * vj;
            v[k + i * n] = c * vi - s * vj;
          }
        }
        e[l] = s * p;
        d[l] = c * p;
      } while (std::fabs(e[l]) > b);
    }
    d[l] += f;
  }
}

TEST(SymmetricEigen, LongSweepsInBatchesMatchSingleRotations) {
  const int n = 160;
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  std::vector<double> d(n), e(n);
  for (int i = 0; i < n; ++i) {
    d[i] = u(gen) * (i % 3 == 0 ? -1 : 1);
    e[i] = i == 0 ? 0.0 : u(gen);  // E(1) = 0, no small coupling
  }
  std::vector<double> d1 = d, e1 = e, v1(static_cast<size_t>(n) * n, 0.0);
  std::vector<double> d2 = d, e2 = e, v2 = v1;
  for (int i = 0; i < n; ++i) v1[i + i * n] = v2[i + i * n] = 1.0;
  const double acheps = kEps / 2;
  int ifail = 1;
  F02AMZ(&n, &acheps, d1.data(), e1.data(), v1.data(), &n, &ifail);
  ASSERT_EQ(ifail, 0);
  ql_one_rotation_at_a_time(n, acheps, d2, e2, v2);
  // The routine sorts; sort the reference alike (selection sort, first of
  // equal values wins) before comparing.
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    for (int j = i + 1; j < n; ++j)
      if (d2[j] < d2[k]) k = j;
    if (k != i) {
      std::swap(d2[i], d2[k]);
      for (int r = 0; r < n; ++r) std::swap(v2[r + i * n], v2[r + k * n]);
    }
  }
  for (int i = 0; i < n; ++i) EXPECT_EQ(d1[i], d2[i]) << i;
  double diff = 0;
  for (size_t i = 0; i < v1.size(); ++i) diff = std::max(diff, std::fabs(v1[i] - v2[i]));
  EXPECT_LT(diff, 1e-14);
}

TEST(SymmetricEigen, NonConvergenceIsFailureOne) {
  BudgetGuard guard;
  const auto &k = eigen_reference::kSymmetricCases[0];
  const int n = k.n;
  std::vector<double> a(k.a, k.a + n * n), r(n), v(static_cast<size_t>(n) * n), e(n);
  testing::set_eigen_iteration_budget(0);
  int ifail = 1;
  F02ABZ(a.data(), &n, &n, r.data(), v.data(), &n, e.data(), &ifail);
  EXPECT_EQ(ifail, 1);
  double d[2] = {1, 2}, ee[2] = {0, 1}, vv[4] = {1, 0, 0, 1};
  const int two = 2;
  const double acheps = kEps;
  ifail = 1;
  F02AMZ(&two, &acheps, d, ee, vv, &two, &ifail);
  EXPECT_EQ(ifail, 1);
  // A hard failure ends the process with status 1.
  testing::set_eigen_iteration_budget(0);
  EXPECT_EXIT(
      {
        testing::set_eigen_iteration_budget(0);
        int hard = 0;
        F02ABZ(a.data(), &n, &n, r.data(), v.data(), &n, e.data(), &hard);
      },
      ::testing::ExitedWithCode(1), "");
}

// F02AMZ and F02ABZ write no message records: a printing IFAIL shows only
// the exit lines of the routine called (F02ABZ calls F02AMZ silently), a
// silent IFAIL nothing.
TEST(SymmetricEigen, FailurePrintsOnlyTheExitLines) {
  BudgetGuard guard;
  const auto &k = eigen_reference::kSymmetricCases[0];
  const int n = k.n;
  testing::set_eigen_iteration_budget(0);
  const auto exit_lines = [](const char *name) {
    return std::string(" ** ABNORMAL EXIT from QEL Library routine ") + name +
           ": IFAIL =     1\n ** QEL soft failure - control returned\n";
  };
  for (const int ifail_in : {-1, 1}) {
    std::vector<double> a(k.a, k.a + n * n), r(n), v(static_cast<size_t>(n) * n), e(n);
    int ifail = ifail_in;
    {
      qel::testing::Capture out(STDOUT_FILENO);
      F02ABZ(a.data(), &n, &n, r.data(), v.data(), &n, e.data(), &ifail);
      EXPECT_EQ(ifail, 1);
      EXPECT_EQ(out.text(), ifail_in == 1 ? "" : exit_lines("F02ABZ"));
    }
    double d[2] = {1, 2}, ee[2] = {0, 1}, vv[4] = {1, 0, 0, 1};
    const int two = 2;
    const double acheps = kEps;
    ifail = ifail_in;
    qel::testing::Capture out(STDOUT_FILENO);
    F02AMZ(&two, &acheps, d, ee, vv, &two, &ifail);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(out.text(), ifail_in == 1 ? "" : exit_lines("F02AMZ"));
  }
}

TEST(RotationSequenceLetters, MatchesTheEnumApplierAndGuards) {
  std::mt19937_64 gen(2);
  std::uniform_real_distribution<double> u(-1, 1);
  const int m = 4, n = 5, lda = 6;
  const double c[5] = {0.6, 1.0, 0.8, 0.28, 0.96}, s[5] = {0.8, 0.0, -0.6, 0.96, -0.28};
  struct Letters {
    const char *side, *pivot, *direct;
    SideChoice es;
    PivotChoice ep;
    SequenceChoice ed;
  };
  const Letters all[] = {
      {"L", "V", "F", LeftSide, VariablePivot, ForwardSequence},
      {"left", "top", "backward", LeftSide, TopPivot, BackwardSequence},
      {"R", "B", "F", RightSide, BottomPivot, ForwardSequence},
      {"Right", "Variable", "Backward", RightSide, VariablePivot, BackwardSequence},
  };
  for (const Letters &l : all) {
    std::vector<double> a(static_cast<size_t>(lda) * n);
    for (double &x : a) x = u(gen);
    std::vector<double> b = a;
    const int k1 = 1, k2 = 4;
    qel_rot_seq_apply_f(l.side, 1, l.pivot, 1, l.direct, 1, &m, &n, &k1, &k2, c, s, a.data(), &lda);
    qel_rot_seq_apply_cm(l.es, l.ep, l.ed, m, n, k1, k2, c, s, b.data(), lda);
    EXPECT_EQ(a, b) << l.side << l.pivot << l.direct;
  }
  // No action: K1 = K2, SIDE 'R' with N < K2, an unknown letter.
  std::vector<double> a(static_cast<size_t>(lda) * n, 1.5);
  const std::vector<double> a0 = a;
  int k1 = 2, k2 = 2;
  qel_rot_seq_apply_f("L", 1, "V", 1, "F", 1, &m, &n, &k1, &k2, c, s, a.data(), &lda);
  k1 = 1, k2 = 6;
  qel_rot_seq_apply_f("R", 1, "V", 1, "F", 1, &m, &n, &k1, &k2, c, s, a.data(), &lda);
  k2 = 3;
  qel_rot_seq_apply_f("X", 1, "V", 1, "F", 1, &m, &n, &k1, &k2, c, s, a.data(), &lda);
  qel_rot_seq_apply_f("L", 1, "F", 1, "F", 1, &m, &n, &k1, &k2, c, s, a.data(), &lda);
  EXPECT_EQ(a, a0);
  EXPECT_EXIT(qel_rot_seq_apply_f("L", 0, "V", 1, "F", 1, &m, &n, &k1, &k2, c, s, a.data(), &lda),
              ::testing::ExitedWithCode(1), "shorter than dummy arg");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
