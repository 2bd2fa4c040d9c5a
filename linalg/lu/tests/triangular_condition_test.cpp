// Condition numbers of triangular matrices against ||R||_F ||R^-1||_F
// computed at high precision (tools/gen_lsq_reference.py), the cap and
// the refused division, and the guarded building blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/qel_foundation.h"
#include "foundation/services.h"
#include "linalg/lu/internal_triangular_condition.h"
#include "linalg/svd/tests/lsq_reference.h"
#include "linalg/svd/tests/test_seams.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel;

// Column-major copy of a row-major n by n matrix.
std::vector<double> transposed(const std::vector<double> &r, int n) {
  // Element (i, j) at row-major index i*n+j moves to column-major index j*n+i; for n = 2, {2, 1,
  // 0, 0.5} becomes {2, 0, 1, 0.5}.
  std::vector<double> t(r.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(j * n + i)] = r[static_cast<std::size_t>(i * n + j)];
  return t;
}

TEST(TriCondition, MatchesFrobeniusProductInBothForms) {
  for (const auto &c : lsq_ref::kKappaCases) {
    std::vector<double> work(static_cast<std::size_t>(c.n));
    int status = 0;
    const double k = qel_tri_condition(c.n, c.r.data(), c.n, work.data(), &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_NEAR(k / c.kappa, 1.0, 1e-13) << c.name;
    // The by-reference form reads column-major, so each row-major case is transposed first, and
    // c.n serves as both order and leading dimension.
    const std::vector<double> cm = transposed(c.r, c.n);
    const double kf = qel_tri_condition_f(&c.n, cm.data(), &c.n, work.data());
    EXPECT_NEAR(kf / c.kappa, 1.0, 1e-13) << c.name;
  }
}

TEST(TriCondition, ElementsBelowTheDiagonalAreNotRead) {
  const double r[] = {2.0, 1.0, 99.0, 0.5};  // 99 below the diagonal
  const double clean[] = {2.0, 1.0, 0.0, 0.5};
  double work[2];
  int s1 = 0, s2 = 0;
  // The 99 sits at (2, 1), so equal results show that neither norm reads below the diagonal.
  EXPECT_EQ(qel_tri_condition(2, r, 2, work, &s1), qel_tri_condition(2, clean, 2, work, &s2));
}

TEST(TriCondition, RefusedDivisionGivesTheCap) {
  struct Case {
    std::vector<double> r;
  } cases[] = {{{1.0, 0.0, 0.0, 1e-310}}, {{1.0, 3.0, 0.0, 0.0}}, {{0.0, 1.0, 0.0, 1.0}}};
  const int n = 2;
  double work[2];
  for (const Case &c : cases) {
    int status = 0;
    // Each case stops on a refused diagonal division. In the third, column 2 of R^-1 solves
    // cleanly, then r11 = 0 is refused.
    EXPECT_EQ(qel_tri_condition(n, c.r.data(), n, work, &status), std::ldexp(1.0, 1022));
    EXPECT_EQ(status, kTriStatusRefused);
    const std::vector<double> cm = transposed(c.r, n);
    EXPECT_EQ(qel_tri_condition_f(&n, cm.data(), &n, work), 1.0 / qel_safe_range());
  }
}

TEST(TriCondition, OrderZeroGivesZero) {
  int status = 0;
  double work[1];
  EXPECT_EQ(qel_tri_condition(0, nullptr, 1, work, &status), 0.0);
  EXPECT_EQ(status, 0);
}

TEST(TriCondition, MissingWorkspaceForTheNormGivesZeroAndStatus73) {
  // The inverse's norm takes one block per column; the next one, for
  // ||R||_F, is refused.
  const double r[] = {2.0, 1.0, 0.0, 0.5};
  double work[2];
  int status = 0;
  // Each back solve of the inverse's norm takes one block, two for n = 2, so the block for ||R||_F
  // is the one refused. A zero norm times the inverse's norm of about 2.29 gives 0.
  qel::testing::refuse_lsq_blocks_after(2);
  const double k = qel_tri_condition(2, r, 2, work, &status);
  qel::testing::refuse_lsq_blocks_after(-1);
  EXPECT_EQ(k, 0.0);
  EXPECT_EQ(status, kTriStatusNoWorkspace);
}

TEST(TriCondition, BackSolveStatusesAndInPlaceSolution) {
  const double r[] = {2.0, 1.0, 0.0, 4.0};
  double x[] = {3.0, 8.0};
  EXPECT_EQ(qel_tri_back_solve_guarded(2, r, 2, x, x), TriSolveOutcome::kSolved);
  // Back substitution: x2 = 8/4 = 2, then x1 = (3 - 1*2)/2 = 0.5, written over b.
  EXPECT_DOUBLE_EQ(x[1], 2.0);
  EXPECT_DOUBLE_EQ(x[0], 0.5);
  // The stride is checked before the order, so tdr = 1 < n = 2 gives kStride. With n = 0, tdr = 1
  // passes and the order fails.
  EXPECT_EQ(qel_tri_back_solve_guarded(2, r, 1, x, x), TriSolveOutcome::kStride);
  EXPECT_EQ(qel_tri_back_solve_guarded(0, r, 1, x, x), TriSolveOutcome::kOrder);
}

TEST(TriCondition, DivisionGuardAndGuardedUpdate) {
  const double sfmin = x02akc();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(qel_div_guard(1.0, 0.0, sfmin), 1);
  EXPECT_EQ(qel_div_guard(1.0, nan, sfmin), 1);
  EXPECT_EQ(qel_div_guard(1e300, 1.0, sfmin), 0);
  EXPECT_EQ(qel_div_guard(1.0, 1e-300, sfmin), 0);
  // 1e-310 over the safe minimum is below 1 = |x|, so the quotient could overflow and is refused.
  // 1e-300 leaves ample room.
  EXPECT_EQ(qel_div_guard(1.0, 1e-310, sfmin), 1);
  double x[] = {1.0, 2.0};
  const double y[] = {nan, nan};
  // A zero multiplier skips the update entirely, so the NaNs in y never reach x.
  qel_axpy_guarded(2, x, 0.0, y);
  EXPECT_EQ(x[0], 1.0);
  const double y2[] = {1.0, 1.0};
  qel_axpy_guarded(2, x, 0.5, y2);
  EXPECT_EQ(x[1], 1.5);
}

TEST(TriCondition, SumOfSquaresSkipsNaNsAndCaps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double x[] = {3.0, nan, 0.0, 4.0};
  double scale = 0.0, ssq = 1.0;
  qel_ssq_update(4, x, &scale, &ssq);
  // The NaN is passed over; the norm is sqrt(9 + 16) = 5.
  EXPECT_EQ(scale, 4.0);
  EXPECT_DOUBLE_EQ(qel_ssq_norm_capped(scale, ssq, 1e300), 5.0);
  // The cap is taken once scale * ssq reaches it, before scale * sqrt(ssq).
  EXPECT_EQ(qel_ssq_norm_capped(10.0, 4.0, 40.0), 40.0);
  EXPECT_EQ(qel_ssq_norm_capped(10.0, 4.0, 41.0), 20.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
