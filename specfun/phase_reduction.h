// Double-double helpers for phases that must not lose their low bits, on
// the double-double type and exact product of specfun/double_double.h: the
// exact sum of doubles (Knuth's two-sum; the build keeps -ffp-contract=off,
// on which it and the product rely), a double-double
// product with a constant, the reduction of a double-double phase by
// multiples of pi/2 with pi/2 held in three parts, and the sine and cosine
// of a reduced double-double phase.
#pragma once

#include <cmath>

#include "specfun/double_double.h"

namespace qel::phase {

// An unevaluated sum hi + lo with |lo| <= ulp(hi)/2.
using DoubleDouble = qel::DoubleDouble;

// a + b exactly, for any a and b.
inline DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double err = (a - (s - bb)) + (b - bb);
  return {s, err};
}

// a * b exactly (Dekker), for products far from overflow and underflow.
inline DoubleDouble two_product(double a, double b) { return qel_two_product(a, b); }

// x * (c.hi + c.lo), renormalised; relative error about 2^-104.
inline DoubleDouble times(double x, DoubleDouble c) {
  DoubleDouble p = two_product(x, c.hi);
  p.lo += x * c.lo;
  return two_sum(p.hi, p.lo);
}

// a + b in double-double, renormalised.
inline DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return two_sum(s.hi, s.lo);
}

// pi/2 in three parts of 33, 33 and 53 bits: n * kPio2Part1 and
// n * kPio2Part2 are exact for |n| < 2^20.
inline constexpr double kPio2Part1 = 1.57079632673412561417e+00;
inline constexpr double kPio2Part2 = 6.07710050630396597660e-11;
inline constexpr double kPio2Part3 = 2.02226624879595063154e-21;

struct Reduced {
  int quadrant;  // n mod 4, in 0 .. 3
  DoubleDouble r;  // y - n pi/2, |r| <= pi/4 (a little more at ties)
};

// y = n pi/2 + r with n the nearest integer to y 2/pi, for |y| < 2^19;
// r carries about 2^-100 absolute accuracy.
inline Reduced reduce_by_half_pi(DoubleDouble y) {
  constexpr double kTwoOverPi = 0.63661977236758134308;
  const double n = std::nearbyint(y.hi * kTwoOverPi);
  // y.hi - n P1 is exact (the two are close and n P1 has 43 bits at most);
  // the other parts are subtracted in double-double.
  DoubleDouble r = two_sum(y.hi - n * kPio2Part1, -n * kPio2Part2);
  r.lo += y.lo - n * kPio2Part3;
  r = two_sum(r.hi, r.lo);
  const long q = static_cast<long>(n);
  return {static_cast<int>(((q % 4) + 4) % 4), r};
}

struct SinCos {
  double sin;
  double cos;
};

// sin and cos of n pi/2 + r from a reduction.
inline SinCos sin_cos(const Reduced &red) {
  const double s0 = std::sin(red.r.hi);
  const double c0 = std::cos(red.r.hi);
  // First-order correction for the low part (|lo| < 2^-50 |hi| makes the
  // second-order term negligible).
  const double s = s0 + red.r.lo * c0;
  const double c = c0 - red.r.lo * s0;
  switch (red.quadrant) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

// sin(pi r) and cos(pi r) for |r| < 1, the argument reduced exactly to
// [0, 1/4] before the sine or cosine, so that both keep their relative
// accuracy near the zeros.
inline void sin_cos_pi(double r, double *s, double *c) {
  constexpr double kPi = 3.141592653589793;
  const double a = std::fabs(r);
  double sv, cv;
  if (a <= 0.25) {
    sv = std::sin(kPi * a);
    cv = std::cos(kPi * a);
  } else if (a <= 0.5) {
    const double g = 0.5 - a;
    sv = std::cos(kPi * g);
    cv = std::sin(kPi * g);
  } else if (a <= 0.75) {
    const double g = a - 0.5;
    sv = std::cos(kPi * g);
    cv = -std::sin(kPi * g);
  } else {
    const double g = 1.0 - a;
    sv = std::sin(kPi * g);
    cv = -std::cos(kPi * g);
  }
  *s = r < 0.0 ? -sv : sv;
  *c = cv;
}

}  // namespace qel::phase
