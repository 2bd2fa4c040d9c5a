// Element-by-element comparisons of computed results with expected ones,
// one function per meaning of "close", each reporting the worst element:
//
//   expect_abs_close(got, want, tol, what)      |got - want| <= tol
//   expect_rel_close(got, want, tol, what)      |got - want| <= tol |want|
//   expect_mixed_close(got, want, tol, what)    |got - want| <= tol max(1, |want|)
//   expect_normwise_close(got, want, tol, what) max |got - want| <= tol max(floor, max |want|)
//   expect_ulps_close(got, want, scale, ulps, what)
//                                               |got - want| <= ulps 2^-52 scale
//
// The vector forms take spans (a vector, an array, or a pointer and a
// count through std::span); a NaN where a number is expected, or a number
// where NaN is expected, always fails.  The bound of a test is the method's
// accuracy, stated beside the call.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

namespace qel::testing {

namespace detail {

// The worst of the errors err(got[i], want[i]) against a bound, reported
// with the element where it occurred.  An error that is NaN (a NaN result)
// counts as the worst possible.
template <class Error>
void expect_worst_within(std::span<const double> got, std::span<const double> want, double bound, const char *kind,
                         const std::string &what, Error err) {
  ASSERT_EQ(got.size(), want.size()) << what << ": lengths differ";
  double worst = 0.0;
  std::size_t at = 0;
  bool any = false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i]) && std::isnan(got[i])) continue;
    const double e = err(got[i], want[i]);
    if (!any || !(e <= worst)) {
      worst = std::isnan(e) ? INFINITY : e;
      at = i;
      any = true;
    }
  }
  if (!any) return;
  char detail_text[160];
  std::snprintf(detail_text, sizeof detail_text, "worst %s error %.3g at [%zu]: got %.17g, want %.17g", kind, worst,
                at, got[at], want[at]);
  EXPECT_LE(worst, bound) << what << ": " << detail_text;
}

}  // namespace detail

// |got[i] - want[i]| <= tol for every i.
inline void expect_abs_close(std::span<const double> got, std::span<const double> want, double tol,
                             const std::string &what) {
  detail::expect_worst_within(got, want, tol, "absolute", what,
                              [](double g, double w) { return std::fabs(g - w); });
}

// |got[i] - want[i]| <= tol |want[i]| for every i.
inline void expect_rel_close(std::span<const double> got, std::span<const double> want, double tol,
                             const std::string &what) {
  detail::expect_worst_within(got, want, tol, "relative", what, [](double g, double w) {
    const double d = std::fabs(g - w);
    return d == 0.0 ? 0.0 : d / std::fabs(w);
  });
}

// |got[i] - want[i]| <= tol max(1, |want[i]|) for every i: relative for
// values above 1, absolute below.
inline void expect_mixed_close(std::span<const double> got, std::span<const double> want, double tol,
                               const std::string &what) {
  detail::expect_worst_within(got, want, tol, "mixed", what, [](double g, double w) {
    return std::fabs(g - w) / std::max(1.0, std::fabs(w));
  });
}

// max_i |got[i] - want[i]| <= tol max(floor, max_i |want[i]|): every
// element measured against the largest of the vector (at least `floor`, for
// a vector that is zero but for rounding).
inline void expect_normwise_close(std::span<const double> got, std::span<const double> want, double tol,
                                  const std::string &what, double floor = 0.0) {
  double scale = floor;
  for (const double w : want) scale = std::max(scale, std::fabs(w));
  detail::expect_worst_within(got, want, tol * scale, "absolute (normwise)", what,
                              [](double g, double w) { return std::fabs(g - w); });
}

// |got - want| <= ulps units of 2^-52 of `scale`.
inline void expect_ulps_close(double got, double want, double scale, double ulps, const std::string &what) {
  const double bound = ulps * DBL_EPSILON * scale;
  EXPECT_LE(std::fabs(got - want), bound) << what << ": got " << got << ", want " << want << " (bound " << bound
                                          << ")";
}

// The same for every element, against one scale.
inline void expect_ulps_close(std::span<const double> got, std::span<const double> want, double scale, double ulps,
                              const std::string &what) {
  detail::expect_worst_within(got, want, ulps * DBL_EPSILON * scale, "absolute", what,
                              [](double g, double w) { return std::fabs(g - w); });
}

// Single values.
inline void expect_abs_close(double got, double want, double tol, const std::string &what) {
  expect_abs_close(std::span<const double>(&got, 1), std::span<const double>(&want, 1), tol, what);
}
inline void expect_rel_close(double got, double want, double tol, const std::string &what) {
  expect_rel_close(std::span<const double>(&got, 1), std::span<const double>(&want, 1), tol, what);
}
inline void expect_mixed_close(double got, double want, double tol, const std::string &what) {
  expect_mixed_close(std::span<const double>(&got, 1), std::span<const double>(&want, 1), tol, what);
}

}  // namespace qel::testing
