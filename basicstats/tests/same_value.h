// Comparison of a result with an expected value that may be NaN or an
// infinity (data holding NaN or infinities): both NaN, the same infinity,
// or within a relative bound of a finite value (relative to at least
// `floor`, for values near 0).
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace qel::testing {

inline ::testing::AssertionResult same_value(double got, double want, double relative = 0.0, double floor = 0.0) {
  bool same;
  if (std::isnan(want))
    same = std::isnan(got);
  else if (std::isinf(want))
    same = got == want;
  else
    same = std::fabs(got - want) <= relative * std::fmax(std::fabs(want), floor);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want << " (relative bound " << relative
                                       << ")";
}

}  // namespace qel::testing
