// Element-by-element comparisons of computed results with expected ones,
// one function per meaning of "close", each reporting the worst element:
//
//   expect_abs_close(got, want, tol, what)      |got - want| <= tol
//   expect_rel_close(got, want, tol, what)      |got - want| <= tol |want|
//   expect_mixed_close(got, want, tol, what)    |got - want| <= tol max(1, |want|)
//   expect_offset_close(got, want, tol, what)   |got - want| <= tol (1 + |want|)
//   expect_normwise_close(got, want, tol, what) max |got - want| <= tol max(floor, max |want|)
//   expect_ulps_close(got, want, scale, ulps, what)
//                                               |got - want| <= ulps 2^-52 scale
//
// The vector forms take spans (a vector, an array, or a pointer and a
// count through std::span); a NaN where a number is expected, or a number
// where NaN is expected, always fails.  The relative and offset forms also
// take complex values (|.| the modulus, computed in the values' own
// precision).  The bound of a test is the method's accuracy, stated beside
// the call.  A matrix is compared through the span of its elements (or of
// each column, where each column has its own scale).
//
// The error measures and the text of a worst case live in `detail` and are
// shared with worst_case.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

namespace qel::testing {

// Correct decimal digits of got against want: -log10 of the relative error
// (infinite when the two are equal).  A double holds kCeilingDigits =
// log10(2^53) = 15.95 of them.
inline double correct_digits(double got, double want) {
  if (got == want) return HUGE_VAL;
  return -std::log10(std::fabs(got - want) / std::fabs(want));
}
inline const double kCeilingDigits = 53.0 * std::log10(2.0);

namespace detail {

// The error measures, one per meaning of "close".
inline double abs_error(double got, double want) { return std::fabs(got - want); }
// |got - want| / |want|; 0 when the two are equal (want = 0 included).
template <class T>
T rel_error(T got, T want) {
  const T d = std::fabs(got - want);
  return d == 0 ? T(0) : d / std::fabs(want);
}
template <class T>
T rel_error(std::complex<T> got, std::complex<T> want) {
  const T d = std::abs(got - want);
  return d == 0 ? T(0) : d / std::abs(want);
}
inline double mixed_error(double got, double want) { return std::fabs(got - want) / std::max(1.0, std::fabs(want)); }
template <class T>
double offset_error(T got, T want) {
  return std::abs(got - want) / (1.0 + std::abs(want));
}
// |got - want| / |want|, or |got| when want is 0: relative, absolute at 0.
inline double rel_or_abs_error(double got, double want) {
  return want == 0.0 ? std::fabs(got) : std::fabs(got - want) / std::fabs(want);
}

// "got ..., want ..." to 17 digits.
inline std::string values_text(double got, double want) {
  char text[96];
  std::snprintf(text, sizeof text, "got %.17g, want %.17g", got, want);
  return text;
}
template <class T>
std::string values_text(std::complex<T> got, std::complex<T> want) {
  char text[192];
  std::snprintf(text, sizeof text, "got (%.17Lg, %.17Lg), want (%.17Lg, %.17Lg)", static_cast<long double>(got.real()),
                static_cast<long double>(got.imag()), static_cast<long double>(want.real()),
                static_cast<long double>(want.imag()));
  return text;
}

// One comparison of single values against its bound, stating the error.
template <class V>
void expect_within(V got, V want, double error, double bound, const char *kind, const std::string &what) {
  const double e = std::isnan(error) ? INFINITY : error;
  EXPECT_LE(e, bound) << what << ": " << kind << " error " << e << ": " << values_text(got, want);
}

inline bool is_nan(double v) { return std::isnan(v); }
inline bool is_nan(std::complex<double> v) { return std::isnan(v.real()) || std::isnan(v.imag()); }

// The worst of the errors err(got[i], want[i]) against a bound, reported
// with the element where it occurred.  An error that is NaN (a NaN result)
// counts as the worst possible; NaN where NaN is expected is agreement.

template <class V, class Error>
void expect_worst_within(std::span<const V> got, std::span<const V> want, double bound, const char *kind,
                         const std::string &what, Error err) {
  ASSERT_EQ(got.size(), want.size()) << what << ": lengths differ";
  double worst = 0.0;
  std::size_t at = 0;
  bool any = false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (is_nan(want[i]) && is_nan(got[i])) continue;
    const double e = err(got[i], want[i]);
    if (!any || !(e <= worst)) {
      worst = std::isnan(e) ? INFINITY : e;
      at = i;
      any = true;
    }
  }
  if (!any) return;
  char worst_text[96];
  std::snprintf(worst_text, sizeof worst_text, "worst %s error %.3g at [%zu]: ", kind, worst, at);
  EXPECT_LE(worst, bound) << what << ": " << worst_text << values_text(got[at], want[at]);
}

}  // namespace detail

// The largest |v[i]| (0 for none): the scale of a normwise bound.
inline double largest_magnitude(std::span<const double> v) {
  double m = 0.0;
  for (const double x : v) m = std::max(m, std::fabs(x));
  return m;
}
inline double largest_magnitude(std::span<const std::complex<double>> v) {
  double m = 0.0;
  for (const std::complex<double> x : v) m = std::max(m, std::abs(x));
  return m;
}

// |got[i] - want[i]| <= tol for every i.
inline void expect_abs_close(std::span<const double> got, std::span<const double> want, double tol,
                             const std::string &what) {
  detail::expect_worst_within<double>(got, want, tol, "absolute", what, detail::abs_error);
}

// |got[i] - want[i]| <= tol |want[i]| for every i.
inline void expect_rel_close(std::span<const double> got, std::span<const double> want, double tol,
                             const std::string &what) {
  detail::expect_worst_within<double>(got, want, tol, "relative", what,
                                      [](double g, double w) { return detail::rel_error(g, w); });
}

// |got[i] - want[i]| <= tol max(1, |want[i]|) for every i: relative for
// values above 1, absolute below.
inline void expect_mixed_close(std::span<const double> got, std::span<const double> want, double tol,
                               const std::string &what) {
  detail::expect_worst_within<double>(got, want, tol, "mixed", what, detail::mixed_error);
}

// |got[i] - want[i]| <= tol (1 + |want[i]|) for every i: like the mixed
// form, but the offset 1 also counts above 1.
inline void expect_offset_close(std::span<const double> got, std::span<const double> want, double tol,
                                const std::string &what) {
  detail::expect_worst_within<double>(got, want, tol, "offset", what, detail::offset_error<double>);
}

// max_i |got[i] - want[i]| <= tol max(floor, max_i |want[i]|): every
// element measured against the largest of the vector (at least `floor`, for
// a vector that is zero but for rounding).
inline void expect_normwise_close(std::span<const double> got, std::span<const double> want, double tol,
                                  const std::string &what, double floor = 0.0) {
  const double scale = std::max(floor, largest_magnitude(want));
  detail::expect_worst_within<double>(got, want, tol * scale, "absolute (normwise)", what, detail::abs_error);
}
// The same for complex vectors, |.| the modulus.
inline void expect_normwise_close(std::span<const std::complex<double>> got, std::span<const std::complex<double>> want,
                                  double tol, const std::string &what, double floor = 0.0) {
  const double scale = std::max(floor, largest_magnitude(want));
  detail::expect_worst_within<std::complex<double>>(
      got, want, tol * scale, "absolute (normwise)", what,
      [](std::complex<double> g, std::complex<double> w) { return std::abs(g - w); });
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
  detail::expect_worst_within<double>(got, want, ulps * DBL_EPSILON * scale, "absolute", what, detail::abs_error);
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
inline void expect_offset_close(double got, double want, double tol, const std::string &what) {
  expect_offset_close(std::span<const double>(&got, 1), std::span<const double>(&want, 1), tol, what);
}

// Complex values: |got - want| <= tol |want| with the modulus taken in T
// (a long double reference keeps its precision).
template <class T>
void expect_rel_close(std::complex<T> got, std::complex<T> want, double tol, const std::string &what) {
  detail::expect_within(got, want, static_cast<double>(detail::rel_error(got, want)), tol, "relative", what);
}
// |got - want| <= tol (1 + |want|).
template <class T>
void expect_offset_close(std::complex<T> got, std::complex<T> want, double tol, const std::string &what) {
  detail::expect_within(got, want, detail::offset_error(got, want), tol, "offset", what);
}

}  // namespace qel::testing
