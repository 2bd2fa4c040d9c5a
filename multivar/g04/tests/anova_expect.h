// Comparison of the analyses' results with the R reference values.  The
// results are compared relative to max(1, |want|) (expect_mixed_close): the
// data are of order 1 to 100, so the absolute floor only matters for the
// values that cancel to near 0: residuals, effects, covariances.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "platform/testing/compare.h"

namespace qel::testing {

// An analysis-of-variance table of `rows` rows by 5 (df, SS, MS, F,
// significance): the first four columns within tol, the significance within
// 1e-5 of its value, the accuracy of the F distribution's tail.
inline void expect_table(const double *got, const double *want, int rows, double tol) {
  for (int r = 0; r < rows; ++r) {
    expect_mixed_close(std::span<const double>(got + 5 * r, 4), std::span<const double>(want + 5 * r, 4), tol,
                       "anova table");
    const double p = want[5 * r + 4];
    EXPECT_NEAR(got[5 * r + 4], p, 1e-5 * p) << "significance of row " << r;
  }
}

}  // namespace qel::testing
