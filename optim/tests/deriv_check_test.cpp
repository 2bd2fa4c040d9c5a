// Derivative checks: correct gradients and Jacobians pass, a wrong element
// is found while the right ones pass, the direction and sides follow the
// bounds, and a user stop leaves x as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "optim/internal.h"
#include "optim/tests/test_problem.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using optim_test::ProblemRun;

TEST(DerivCheck, RecordSetUpAndRelease) {
  QelDerivInfo info;
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(qel_deriv_info_init(3, 2, &info), 1);
  EXPECT_EQ(info.level, Qel_DerivNotSet);
  EXPECT_EQ(info.level_start, Qel_DerivNotSet);
  EXPECT_EQ(info.print_deriv, Qel_D_NotSet);
  EXPECT_EQ(info.missing_g + info.missing_j + info.const_g + info.const_j + info.j_cols + info.g_ok, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(info.f_comp[i].checked, 0);
    EXPECT_STREQ(info.f_comp[i].comment, "Structure f_comp[i] not used");
    EXPECT_EQ(info.fd_table[3 * i + 2], 0.0);
  }
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(info.c_comp[i].comment, "Structure c_comp[i] not used");
  qel_deriv_info_free(&info);
  EXPECT_EQ(info.f_comp, nullptr);
  EXPECT_EQ(info.c_comp, nullptr);
  EXPECT_EQ(info.fd_table, nullptr);
  ASSERT_EQ(qel_deriv_info_init(0, 0, &info), 1);  // raised to one record
  EXPECT_EQ(info.c_comp, nullptr);
  qel_deriv_info_free(&info);
}

TEST(DerivCheck, CorrectQuadraticGradientPasses) {
  ProblemRun r(3, 0, {0.8, -1.3, 0.6});
  r.user.quadratic = true;
  Qel_DerivLevel level = Qel_AllG_AllJ;
  EXPECT_EQ(r.check(&level, Qel_CheckObj), 0);
  EXPECT_EQ(r.info.g_ok, 1);
  EXPECT_NEAR(r.info.g_dir, r.info.g_dir_diff, 1e-5);
  for (int j = 0; j < 3; ++j) {
    const QelDerivComp &c = r.info.f_comp[j];
    EXPECT_EQ(c.checked, 1);
    EXPECT_EQ(c.ok, 1) << j;
    EXPECT_STREQ(c.comment, "") << j;
    EXPECT_LT(c.rel_err, 1e-6);
  }
  // The user's gradient is back in place after the checks.
  EXPECT_EQ(r.gradu[0], 2.0 * 0.8 - 1.3);
  EXPECT_EQ(r.gradu, r.grad);
}

TEST(DerivCheck, WrongGradientElementIsFound) {
  struct Case {
    int element;
    double factor;
    double min_err, max_err;
    int result;
  };
  // A factor of 2 on g gives |g| / (2|g| + 1); a sign flip 2|g| / (|g| + 1).
  const Case cases[] = {{1, 2.0, 0.4, 0.5, 0}, {1, -1.0, 1.6, 1.7, QE_DERIV_ERRORS},
                        {2, -1.0, 1.5, 1.6, QE_DERIV_ERRORS}, {0, 2.0, 0.1, 0.2, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    ProblemRun r(3, 0, {0.8, -1.3, 0.6});
    r.user.quadratic = true;
    r.user.g_factor[c.element] = c.factor;
    Qel_DerivLevel level = Qel_AllG_AllJ;
    EXPECT_EQ(r.check(&level, Qel_CheckObj), c.result);
    EXPECT_EQ(r.info.g_ok, 0);
    for (int j = 0; j < 3; ++j) {
      const QelDerivComp &comp = r.info.f_comp[j];
      if (j == c.element) {
        EXPECT_EQ(comp.ok, 0);
        EXPECT_GT(comp.rel_err, c.min_err);
        EXPECT_LT(comp.rel_err, c.max_err);
      } else {
        EXPECT_EQ(comp.ok, 1) << j;
      }
    }
  }
}

TEST(DerivCheck, SimpleCheckAloneAndOneVariable) {
  // n = 1: the direction is (1), so the directional derivative is g itself.
  ProblemRun r(1, 0, {0.75});
  r.user.quadratic = true;
  Qel_DerivLevel level = Qel_AllG_AllJ;
  EXPECT_EQ(r.check(&level, Qel_SimpleCheck), 0);
  EXPECT_EQ(r.info.g_dir, 1.5);
  EXPECT_NEAR(r.info.g_dir_diff, 1.5, 1e-5);
  EXPECT_EQ(r.info.g_ok, 1);
  EXPECT_EQ(r.info.f_comp[0].checked, 0);
  // A sign flip fails the simple check with a large error.
  ProblemRun w(1, 0, {0.75});
  w.user.quadratic = true;
  w.user.g_factor[0] = -1.0;
  EXPECT_EQ(w.check(&level, Qel_SimpleCheck), QE_DERIV_ERRORS);
  EXPECT_EQ(w.info.g_ok, 0);
}

TEST(DerivCheck, JacobianCheckFindsTheWrongElement) {
  struct Case {
    int element;  // row-major in the 2 by 4 Jacobian, -1 for none
    int result;
  };
  // A sign flip of J gives the relative error 2|J| / (|J| + 1): 1.05 for
  // J(0,1) = 1.1, 1.10 for J(1,0) = 1.21, 0.80 (below 0.9: bad, yet no
  // large error) for J(1,2) = 0.66.
  const Case cases[] = {{-1, 0}, {1, QE_DERIV_ERRORS}, {4, QE_DERIV_ERRORS}, {6, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    ProblemRun r(4, 2, {0.3, -0.7, 1.1, 0.5});
    if (c.element >= 0) r.user.j_factor[c.element] = -1.0;
    Qel_DerivLevel level = Qel_AllG_AllJ;
    EXPECT_EQ(r.check(&level, Qel_CheckCon), c.result);
    EXPECT_EQ(r.info.j_cols, 4);
    EXPECT_EQ(r.info.j_ok, c.element < 0 ? 1 : 0);
    if (c.element >= 0) {
      EXPECT_EQ(r.info.j_row, c.element / 4 + 1);
    }
    for (int k = 0; k < 8; ++k) {
      const QelDerivComp &comp = r.info.c_comp[k];
      EXPECT_EQ(comp.checked, 1);
      EXPECT_EQ(comp.ok, k == c.element ? 0 : 1) << k;
    }
    // The objective was not checked, the Jacobian is the user's again.
    EXPECT_EQ(r.info.f_comp[0].checked, 0);
    EXPECT_EQ(r.cjacu[3], 0.0);
    EXPECT_EQ(r.cjacu, r.cjac);
  }
}

TEST(DerivCheck, VariableAtUpperBoundIsPerturbedDownwards) {
  for (Qel_GradientCheck kind : {Qel_CheckObj, Qel_CheckCon}) {
    ProblemRun r(4, 2, {0.3, -0.7, 1.1, 0.5});
    r.bu[2] = r.x[2];
    r.bl[2] = -5.0;
    Qel_DerivLevel level = Qel_AllG_AllJ;
    EXPECT_EQ(r.check(&level, kind), 0);
    int below = 0;
    for (const auto &p : r.user.points) {
      EXPECT_LE(p[2], 1.1);
      if (p[2] < 1.1) ++below;
    }
    EXPECT_GT(below, 2);  // the simple check and the element trials
  }
}

TEST(DerivCheck, ZeroElementOfAnUnusedVariableIsConfirmedConstant) {
  ProblemRun r(4, 0, {0.3, -0.7, 1.1, 0.5});
  Qel_DerivLevel level = Qel_AllG_AllJ;
  EXPECT_EQ(r.check(&level, Qel_CheckObj), 0);
  const QelDerivComp &c = r.info.f_comp[3];
  EXPECT_EQ(c.ok, 1);
  EXPECT_EQ(c.zero_const, 1);
  EXPECT_STREQ(c.comment, "Constant?");
  EXPECT_EQ(c.itns, 3);
  EXPECT_EQ(r.info.f_comp[0].zero_const, 0);
}

TEST(DerivCheck, MissingElementsAreSkippedByTheChecksAndEstimated) {
  ProblemRun r(4, 2, {0.3, -0.7, 1.1, 0.5});
  r.user.give_g[1] = false;
  r.user.give_j[0] = false;  // column 0 of the Jacobian is left out of its simple check
  Qel_DerivLevel level = Qel_SomeG_SomeJ;
  EXPECT_EQ(r.check(&level, Qel_CheckObjCon), 0);
  EXPECT_EQ(r.info.f_comp[1].checked, 0);
  EXPECT_EQ(r.info.c_comp[0].checked, 0);
  EXPECT_EQ(r.info.j_cols, 3);
  EXPECT_EQ(r.info.g_ok, 1);
  EXPECT_EQ(r.info.j_ok, 1);
  EXPECT_EQ(r.info.missing_g, 1);
  EXPECT_EQ(r.info.missing_j, 1);
  EXPECT_EQ(r.gradu[1], kDerivMissing);
  EXPECT_NEAR(r.grad[1], 3.0 * 0.3 * 0.49, 1e-5);
  EXPECT_NEAR(r.cjac[0], 0.6, 1e-5);
}

TEST(DerivCheck, UserStopDuringTheChecksRestoresX) {
  // Two evaluations at x, then the simple checks and the element trials.
  for (Qel_GradientCheck kind : {Qel_CheckObj, Qel_CheckCon}) {
    for (int stop = 3; stop <= 12; ++stop) {
      ProblemRun r(4, 2, {0.3, -0.7, 1.1, 0.5});
      r.user.stop_at_call = stop;
      Qel_DerivLevel level = Qel_AllG_AllJ;
      r.check(&level, kind);
      EXPECT_EQ(r.comm.flag, -7) << kind << " " << stop;
      EXPECT_EQ(r.x, (std::vector<double>{0.3, -0.7, 1.1, 0.5})) << kind << " " << stop;
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
