// Eigenvalues of a real general matrix: both workers against scipy as
// multisets with tolerances scaled by each eigenvalue's condition number,
// the hand cases, balancing, and the failure path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

struct Result {
  std::vector<double> rr, ri;
  std::vector<int> intger;
  int ifail;
};

// Runs the by-value or the by-reference worker on a copy of a (n by n,
// column-major) stored with leading dimension ia.
Result run(bool by_reference, const double *a, int n, int ia, int ifail = 1) {
  std::vector<double> work(static_cast<size_t>(ia) * (n > 0 ? n : 1), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) work[i + j * ia] = a[i + j * n];
  Result r{std::vector<double>(n), std::vector<double>(n), std::vector<int>(n), ifail};
  if (by_reference) {
    F02AFZ(work.data(), &ia, &n, r.rr.data(), r.ri.data(), r.intger.data(), &r.ifail);
  } else {
    byval::F02AFF(work.data(), ia, n, r.rr.data(), r.ri.data(), r.intger.data(), &r.ifail);
  }
  return r;
}

TEST(GeneralEigenvalues, AgainstScipyScaledByConditionNumber) {
  for (bool by_reference : {false, true}) {
    for (const auto &k : eigen_reference::kGeneralCases) {
      const int n = k.n;
      const Result r = run(by_reference, k.a, n, n + 3);
      ASSERT_EQ(r.ifail, 0) << k.name;
      double norm = 0;
      for (int i = 0; i < n * n; ++i) norm += k.a[i] * k.a[i];
      norm = std::sqrt(norm);
      // Match each reference eigenvalue to the nearest unused computed one.
      std::vector<bool> used(n, false);
      for (int i = 0; i < n; ++i) {
        int best = -1;
        double best_d = 0;
        for (int j = 0; j < n; ++j) {
          if (used[j]) continue;
          const double d = std::hypot(r.rr[j] - k.re[i], r.ri[j] - k.im[i]);
          if (best < 0 || d < best_d) best = j, best_d = d;
        }
        used[best] = true;
        const double tol = 64 * n * kEps * norm * k.condition[i];
        EXPECT_LE(best_d, tol) << k.name << " eigenvalue " << k.re[i] << "+" << k.im[i] << "i, got " << r.rr[best]
                               << "+" << r.ri[best] << "i";
      }
      // A complex pair sits at adjacent positions with opposite imaginary
      // parts and minus the count at the lower one.
      for (int j = 0; j < n; ++j) {
        if (r.ri[j] > 0) {
          ASSERT_LT(j + 1, n);
          EXPECT_EQ(r.ri[j + 1], -r.ri[j]);
          EXPECT_EQ(r.rr[j + 1], r.rr[j]);
          EXPECT_EQ(r.intger[j + 1], -r.intger[j]);
        }
      }
    }
  }
}

TEST(GeneralEigenvalues, CompanionMatrixFindsItsRoots) {
  const auto &k = eigen_reference::kGeneralCases[4];
  ASSERT_EQ(std::string(k.name), "companion");
  const double roots[] = {1.0, 2.0, 3.0, -4.0, 0.5, 6.0};
  const Result r = run(true, k.a, 6, 6);
  ASSERT_EQ(r.ifail, 0);
  for (int i = 0; i < 6; ++i) {
    double best = 1e300;
    for (int j = 0; j < 6; ++j) best = std::fmin(best, std::hypot(r.rr[j] - roots[i], r.ri[j]));
    EXPECT_LT(best, 64 * 6 * kEps * 100 * k.condition[i]) << roots[i];
  }
}

TEST(GeneralEigenvalues, TwoByTwoCases) {
  for (bool by_reference : {false, true}) {
    // Rows (0, 1) and (-1, 0): one complex pair, no iteration.
    const double rotation[] = {0, -1, 1, 0};
    Result r = run(by_reference, rotation, 2, 2);
    EXPECT_EQ(r.ifail, 0);
    EXPECT_EQ(r.rr, (std::vector<double>{0, 0}));
    EXPECT_EQ(r.ri, (std::vector<double>{1, -1}));
    EXPECT_EQ(r.intger, (std::vector<int>{0, 0}));
    // Rows (2, 1) and (-1, 0): a double root 1 with imaginary parts +0, -0.
    const double double_root[] = {2, -1, 1, 0};
    r = run(by_reference, double_root, 2, 2);
    EXPECT_EQ(r.rr, (std::vector<double>{1, 1}));
    EXPECT_EQ(r.ri[0], 0.0);
    EXPECT_FALSE(std::signbit(r.ri[0]));
    EXPECT_TRUE(std::signbit(r.ri[1]));
  }
}

TEST(GeneralEigenvalues, UpperTriangularIsIsolatedWithoutIterations) {
  const auto &k = eigen_reference::kGeneralCases[5];
  ASSERT_EQ(std::string(k.name), "upper5");
  std::vector<double> a(k.a, k.a + 25);
  std::vector<double> d(5);
  int lo = -1, hi = -1;
  qel_balance(5, 2, a.data(), 5, &lo, &hi, d.data());
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 0);
  for (bool by_reference : {false, true}) {
    const Result r = run(by_reference, k.a, 5, 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(r.rr[i], k.a[i + i * 5]);
      EXPECT_EQ(r.ri[i], 0.0);
      EXPECT_EQ(r.intger[i], 0);
    }
  }
}

TEST(GeneralEigenvalues, BalancingScalesByPowersOfTwoOnly) {
  const auto &k = eigen_reference::kGeneralCases[6];
  ASSERT_EQ(std::string(k.name), "scaled6");
  std::vector<double> a(k.a, k.a + 36), d(6);
  int lo = 0, hi = 0;
  int n = 6, ib = 2, ia = 6;
  qel_balance_f(&n, &ib, a.data(), &ia, &lo, &hi, d.data());
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 6);
  for (int i = 0; i < 6; ++i) {
    int e = 0;
    EXPECT_EQ(std::frexp(d[i], &e), 0.5) << d[i];
    // Row i scaled by 1/d(i), column i by d(i): exact.
    for (int j = 0; j < 6; ++j) EXPECT_EQ(a[i + j * 6], k.a[i + j * 6] / d[i] * d[j]);
  }
}

TEST(GeneralEigenvalues, BalancingEndsOnInfiniteAndNanSums) {
  // An infinite or NaN sum would keep the scaling loops running.
  for (double bad : {INFINITY, NAN}) {
    std::vector<double> a = {1, 2, 3, bad, 1, 2, 1e-300, 4, 1};
    std::vector<double> d(3);
    int lo = 0, hi = 0;
    qel_balance(3, 2, a.data(), 3, &lo, &hi, d.data());
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    const Result r = run(true, a.data(), 3, 3);  // ends, converged or not
    (void)r;
  }
}

TEST(GeneralEigenvalues, NonConvergenceIsFailureOne) {
  BudgetGuard guard;
  const auto &k = eigen_reference::kGeneralCases[0];
  testing::set_eigen_iteration_budget(0);
  for (bool by_reference : {false, true}) {
    const Result r = run(by_reference, k.a, k.n, k.n);
    EXPECT_EQ(r.ifail, 1);
  }
  {
    qel::testing::Capture out(STDOUT_FILENO);
    const Result r = run(false, k.a, k.n, k.n, -1);
    EXPECT_EQ(r.ifail, 1);
    EXPECT_EQ(out.text(),
              " ** ABNORMAL EXIT from QEL Library routine F02AFF: IFAIL =     1 **\n"
              " ** QEL soft failure - control returned\n");
  }
  EXPECT_EXIT(
      {
        testing::set_eigen_iteration_budget(0);
        run(true, k.a, k.n, k.n, 0);
      },
      ::testing::ExitedWithCode(1), "");
  // Order 0 does nothing and succeeds.
  testing::set_eigen_iteration_budget(30);
  EXPECT_EQ(run(true, nullptr, 0, 1).ifail, 0);
}

// The by-reference workers write no message records: a printing IFAIL shows
// only the exit lines of the routine that was called (the QR phase inside
// F02AFZ is silent), a silent IFAIL nothing.
TEST(GeneralEigenvalues, ByReferenceFailurePrintsOnlyTheExitLines) {
  BudgetGuard guard;
  const auto &k = eigen_reference::kGeneralCases[0];
  testing::set_eigen_iteration_budget(0);
  const std::string soft_exit = " ** QEL soft failure - control returned\n";
  for (const int ifail_in : {-1, 1}) {
    {
      qel::testing::Capture out(STDOUT_FILENO);
      EXPECT_EQ(run(true, k.a, k.n, k.n, ifail_in).ifail, 1);
      EXPECT_EQ(out.text(), ifail_in == 1 ? ""
                                          : " ** ABNORMAL EXIT from QEL Library routine F02AFZ: IFAIL =     1\n" +
                                                soft_exit);
    }
    // F02APZ on an upper Hessenberg matrix of order 3 (column-major).
    const int n = 3;
    double h[9] = {1, 1, 0, 2, 4, 1, 3, 5, 6};
    double rr[3], ri[3];
    int intger[3];
    int ifail = ifail_in;
    const double acheps = kEps;
    qel::testing::Capture out(STDOUT_FILENO);
    F02APZ(&n, &acheps, h, &n, rr, ri, intger, &ifail);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(out.text(),
              ifail_in == 1 ? "" : " ** ABNORMAL EXIT from QEL Library routine F02APZ: IFAIL =     1\n" + soft_exit);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
