// Helpers of the multivariate tests: the reference data laid out as the
// routines take them, and comparisons of vectors that are determined up to
// their sign.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "multivar/g03/tests/multivariate_reference.h"

namespace qel::mvtest {

// The 30 rows of the reference data with a column of noise inserted at
// index 2 (left out through isx), row stride 6: variables 0, 1, 3, 4 are
// the four measurements.
inline constexpr int kWideM = 5;
inline constexpr int kWideTd = 6;
inline constexpr int kWideIsx[5] = {1, 1, 0, 1, 1};
inline std::vector<double> wide_data() {
  std::vector<double> x(30 * kWideTd, -1e300);
  for (int i = 0; i < 30; ++i) {
    const double *row = reference::kMvData[i];
    double *out = &x[static_cast<std::size_t>(i) * kWideTd];
    out[0] = row[0];
    out[1] = row[1];
    out[2] = std::sin(i + 1.0) * 100.0;
    out[3] = row[2];
    out[4] = row[3];
  }
  return x;
}

// +1 or -1: the sign that brings column k of `got` (row stride tdg) closest
// to column k of `want` (row stride tdw) over `rows` rows.
inline double sign_of_column(const double *got, int tdg, const double *want, int tdw, int rows, int k) {
  double dot = 0.0;
  for (int i = 0; i < rows; ++i) dot += got[i * tdg + k] * want[i * tdw + k];
  return dot < 0.0 ? -1.0 : 1.0;
}

// Column k of got equals column k of want times `sign` within rel times
// the largest |want| of the column.
inline void expect_column(const double *got, int tdg, const double *want, int tdw, int rows, int k, double sign,
                          double rel, const char *what) {
  double scale = 0.0;
  for (int i = 0; i < rows; ++i) scale = std::fmax(scale, std::fabs(want[i * tdw + k]));
  for (int i = 0; i < rows; ++i)
    EXPECT_NEAR(got[i * tdg + k], sign * want[i * tdw + k], rel * scale) << what << " row " << i << " column " << k;
}

}  // namespace qel::mvtest
