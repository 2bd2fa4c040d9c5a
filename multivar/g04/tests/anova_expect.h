// Comparison of the analyses' results with the R reference values.  The
// results are compared relative to max(1, |want|) (expect_mixed_close): the
// data are of order 1 to 100, so the absolute floor only matters for the
// values that cancel to near 0: residuals, effects, covariances.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "testing/compare.h"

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

// True when every element is NaN.
inline bool all_nan(std::span<const double> v) {
  for (double e : v)
    if (!std::isnan(e)) return false;
  return true;
}

// The table of an analysis of data holding a NaN against that of the same
// data without it: the df (column 0) and the cells the analysis leaves
// zero (the total's mean square, F and significance, the residual's F and
// significance) as without the NaN, every other cell of rows first..rows-1
// NaN.
inline void expect_nan_table(const double *got, const double *clean, int first, int rows) {
  for (int row = first; row < rows; ++row)
    for (int col = 0; col < 5; ++col) {
      const double e = got[5 * row + col];
      if (col == 0 || (row == rows - 1 && col > 1) || (row == rows - 2 && col > 2)) {
        EXPECT_EQ(e, clean[5 * row + col]) << "table row " << row << " column " << col;
      } else {
        EXPECT_TRUE(std::isnan(e)) << "table row " << row << " column " << col;
      }
    }
}

}  // namespace qel::testing
