// The test of the condition estimate that the square root filters make on
// the triangle they invert: a refused workspace is an allocation failure,
// not a singular matrix; a NaN in the triangle (NaN data) passes on to NaN
// results; a singular or ill-conditioned triangle is QE_MAT_SINGULAR naming
// the matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeseries/state_space/internal.h"

namespace {
namespace QEL_UNITY_ID {

using qel::RcondOutcome;

TEST(ConditionTest, OutcomeReports) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *what;
    RcondOutcome outcome;
    double rcond;
    bool passes;
    int code;
    const char *message;
  } cases[] = {
      {"well conditioned", RcondOutcome::kDone, 0.5, true, 0, ""},
      {"at the threshold", RcondOutcome::kDone, 1e-3, true, 0, ""},
      {"below the threshold", RcondOutcome::kDone, 1e-4, false, QE_MAT_SINGULAR,
       "QE_MAT_SINGULAR:\n  The matrix sqrt(H) is singular."},
      {"NaN estimate", RcondOutcome::kDone, nan, false, QE_MAT_SINGULAR,
       "QE_MAT_SINGULAR:\n  The matrix sqrt(H) is singular."},
      {"singular", RcondOutcome::kSingular, 0.0, false, QE_MAT_SINGULAR,
       "QE_MAT_SINGULAR:\n  The matrix sqrt(H) is singular."},
      {"NaN in the triangle", RcondOutcome::kNaN, 0.0, true, 0, ""},
      {"no workspace", RcondOutcome::kNoWorkspace, 0.0, false, QE_ALLOC_FAIL,
       "QE_ALLOC_FAIL:\n  Memory allocation failed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QelErrorRecord rec{};
    EXPECT_EQ(qel::qel_rcond_passes(c.outcome, c.rcond, 1e-3, &rec, "g13eac", "sqrt(H)"), c.passes);
    EXPECT_EQ(rec.code, c.code);
    EXPECT_STREQ(rec.message, c.message);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
