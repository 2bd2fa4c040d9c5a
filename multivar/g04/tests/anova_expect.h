// Comparison of the analyses' results with the R reference values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qel::testing {

// Every got[i] within tol of want[i], relative to max(1, |want[i]|) (the
// data are of order 1 to 100, so the absolute floor only matters for the
// values that cancel to near 0: residuals, effects, covariances).
inline void expect_close(const double *got, const double *want, std::size_t count, double tol, const char *what) {
  double worst = 0.0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double err = std::fabs(got[i] - want[i]) / std::max(1.0, std::fabs(want[i]));
    if (!(err <= worst)) {
      worst = err;
      at = i;
    }
  }
  EXPECT_LE(worst, tol) << what << ": worst at [" << at << "], got " << got[at] << ", want " << want[at];
}

// An analysis-of-variance table of `rows` rows by 5 (df, SS, MS, F,
// significance): the first four columns within tol, the significance within
// 1e-5 of its value, the accuracy of the F distribution's tail.
inline void expect_table(const double *got, const double *want, int rows, double tol) {
  for (int r = 0; r < rows; ++r) {
    expect_close(got + 5 * r, want + 5 * r, 4, tol, "anova table");
    const double p = want[5 * r + 4];
    EXPECT_NEAR(got[5 * r + 4], p, 1e-5 * p) << "significance of row " << r;
  }
}

}  // namespace qel::testing
