// Principal components of a tall data matrix (more observations than the
// square workspace of a decomposition could ever hold) against a closed
// form, and the report of a decomposition whose workspace was refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "linalg/svd/tests/test_seams.h"
#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/multivariate_fixture.h"
#include "testing/compare.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// X = U S V^T by construction: column l of U is the discrete cosine
// sqrt(2/n) cos(pi l (i + 1/2) / n), l = 1..5 (orthonormal, each of mean
// zero, so centring leaves X as it is), S = diag(kSv), and V = I - 2 w w^T
// / w^T w with w = (1, 2, 3, 4, 5): symmetric and orthogonal.  The included
// variables are columns 0, 1, 3, 4, 5 of a row of 6; column 2 is noise that
// isx leaves out.
constexpr int kTallN = 20000;
constexpr int kVars = 5;
constexpr int kTd = 6;
constexpr int kIsx[kTd] = {1, 1, 0, 1, 1, 1};
constexpr int kColumn[kVars] = {0, 1, 3, 4, 5};
constexpr double kSv[kVars] = {400.0, 250.0, 90.0, 30.0, 7.0};

double left_vector(int i, int l) {
  return std::sqrt(2.0 / kTallN) * std::cos(std::numbers::pi * (l + 1) * (i + 0.5) / kTallN);
}

double right_vector(int k, int l) {
  const double w[kVars] = {1, 2, 3, 4, 5};
  return (k == l ? 1.0 : 0.0) - 2.0 * w[k] * w[l] / 55.0;
}

std::vector<double> tall_data() {
  std::vector<double> x(static_cast<std::size_t>(kTallN) * kTd);
  for (int i = 0; i < kTallN; ++i) {
    double *row = &x[static_cast<std::size_t>(i) * kTd];
    row[2] = std::sin(0.37 * i) * 1e3;
    for (int k = 0; k < kVars; ++k) {
      double sum = 0.0;
      for (int l = 0; l < kVars; ++l) sum += left_vector(i, l) * kSv[l] * right_vector(k, l);
      row[kColumn[k]] = sum;
    }
  }
  return x;
}

// The sum-of-squares matrix has the eigenvalues sv^2, the covariance
// matrix sv^2 / (n - 1); loadings are the columns of V and the
// standardised scores those of U, each up to its sign.
TEST(TallPrincipalComponents, AgreeWithTheClosedForm) {
  const std::vector<double> x = tall_data();
  struct Case {
    Qel_PrinCompMat matrix;
    double divisor;
  };
  for (const Case c : {Case{Qel_MatSumSq, 1.0}, Case{Qel_MatVarCovar, kTallN - 1.0}}) {
    SCOPED_TRACE("matrix " + std::to_string(c.matrix));
    std::vector<double> s(kTd, 1.0), e(kVars * 6), p(kVars * kVars), v(static_cast<std::size_t>(kTallN) * kVars);
    QelErrorRecord rec{};
    g03aac(c.matrix, Qel_ScoresStand, kTallN, kTd, x.data(), kTd, kIsx, s.data(), nullptr, kVars, e.data(), 6,
           p.data(), kVars, v.data(), kVars, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    double total = 0.0;
    for (double t : kSv) total += t * t;
    for (int k = 0; k < kVars; ++k) {
      // Backward error of the decomposition about sqrt(n) eps |X|: below
      // 1e-12 of the smallest singular value here.
      testing::expect_rel_close(e[k * 6], kSv[k] * kSv[k] / c.divisor, 1e-12, "eigenvalue " + std::to_string(k));
      testing::expect_rel_close(e[k * 6 + 1], kSv[k] * kSv[k] / total, 1e-12, "proportion " + std::to_string(k));
      double want_p[kVars];
      for (int j = 0; j < kVars; ++j) want_p[j] = right_vector(j, k);
      const double sign_p = p[k] * want_p[0] < 0.0 ? -1.0 : 1.0;
      for (int j = 0; j < kVars; ++j)
        EXPECT_NEAR(sign_p * p[j * kVars + k], want_p[j], 1e-12) << "loading " << j << ", " << k;
      const double sign_v = v[k] * left_vector(0, k) < 0.0 ? -1.0 : 1.0;
      double err2 = 0.0;
      for (int i = 0; i < kTallN; ++i) {
        const double diff = sign_v * v[static_cast<std::size_t>(i) * kVars + k] - left_vector(i, k);
        err2 += diff * diff;
      }
      // A unit singular vector moves by at most the backward error
      // sqrt(n) eps sv[0] over the gap to the nearest other singular value.
      double gap = INFINITY;
      for (int l = 0; l < kVars; ++l)
        if (l != k) gap = std::fmin(gap, std::fabs(kSv[k] - kSv[l]));
      const double bound = std::sqrt(double{kTallN}) * std::numeric_limits<double>::epsilon() * kSv[0] / gap;
      EXPECT_LT(std::sqrt(err2), bound) << "score column " << k;
    }
  }
}

// A workspace request of the decomposition refused: an allocation failure,
// not a decomposition that failed to converge.
TEST(TallPrincipalComponents, RefusedDecompositionWorkspaceIsAnAllocationFailure) {
  const std::vector<double> x = mvtest::wide_data();
  std::vector<double> s(5, 1.0), e(4 * 6), p(4 * 4), v(30 * 4);
  QelErrorRecord rec{};
  testing::fail_svd_workspace_request(1);
  g03aac(Qel_MatVarCovar, Qel_ScoresStand, 30, mvtest::kWideM, x.data(), mvtest::kWideTd, mvtest::kWideIsx,
         s.data(), nullptr, 4, e.data(), 6, p.data(), 4, v.data(), 4, &rec);
  testing::fail_svd_workspace_request(0);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << rec.message;
  EXPECT_NE(std::string(rec.message).find("Memory allocation failed."), std::string::npos) << rec.message;
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
