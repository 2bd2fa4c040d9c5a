// Evaluation of polynomials and Chebyshev series with constexpr coefficient
// tables, shared by every chapter.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

namespace qel {

namespace detail {

// Horner's steps written out at compile time (a fold over the indices), so
// that a short polynomial costs no loop and its coefficients sit in the
// instruction stream; the order of the operations is that of the loop.
template <std::size_t N, std::size_t... K>
constexpr double horner_high_first(const std::array<double, N> &c, double x, std::index_sequence<K...>) {
  double s = c[0];
  ((s = s * x + c[K + 1]), ...);
  return s;
}

template <std::size_t N, std::size_t... K>
constexpr double horner_low_first(const std::array<double, N> &c, double x, std::index_sequence<K...>) {
  double s = c[N - 1];
  ((s = s * x + c[N - 2 - K]), ...);
  return s;
}

}  // namespace detail

// Horner's rule over power coefficients stored highest power first.
template <std::size_t N>
constexpr double qel_horner_high_first(const std::array<double, N> &c, double x) {
  static_assert(N >= 1, "a polynomial has at least one coefficient");
  return detail::horner_high_first(c, x, std::make_index_sequence<N - 1>{});
}

// Horner's rule over power coefficients stored constant term first.
template <std::size_t N>
constexpr double qel_horner_low_first(const std::array<double, N> &c, double x) {
  static_assert(N >= 1, "a polynomial has at least one coefficient");
  return detail::horner_low_first(c, x, std::make_index_sequence<N - 1>{});
}

// Chebyshev sum a0/2 + a1 T1(t) + ... + a(N-1) T(N-1)(t) by Clenshaw's
// recurrence, read from the last coefficient to the first.
template <std::size_t N>
constexpr double qel_chebyshev_half_first(const std::array<double, N> &a, double t) {
  // b(k) = 2t b(k+1) - b(k+2) + a(k), b(N) = b(N+1) = 0; the sum is
  // (b(0) - b(2)) / 2.
  const double two_t = 2.0 * t;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  for (std::size_t k = N; k-- > 0;) {
    b2 = b1;
    b1 = b0;
    b0 = two_t * b1 - b2 + a[k];
  }
  return (b0 - b2) / 2.0;
}

// Chebyshev sum a0 + a1 T1(t) + ... + a(N-1) T(N-1)(t) with the first
// coefficient taken whole, by Clenshaw's recurrence: b(N) = b(N+1) = 0,
// b(k) = 2t b(k+1) - b(k+2) + a(k) for k = N-1 down to 1, and the sum is
// t b(1) - b(2) + a0.
template <std::size_t N>
constexpr double qel_chebyshev_whole_first(const std::array<double, N> &a, double t) {
  static_assert(N >= 2);
  const double two_t = 2.0 * t;
  double b1 = 0.0, b2 = 0.0;
  for (std::size_t k = N - 1; k >= 1; --k) {
    const double b = two_t * b1 - b2 + a[k];
    b2 = b1;
    b1 = b;
  }
  return t * b1 - b2 + a[0];
}

}  // namespace qel
