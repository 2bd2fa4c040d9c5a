// Double-double helpers for special functions whose large-argument forms
// take the sine, cosine or exponential of an argument that is itself the
// rounded result of arithmetic: the argument is carried as hi + lo, where
// hi is the rounded value and lo its rounding error, so that the sine,
// cosine or exponential sees the argument's own rounding instead of losing
// it.  The build keeps multiply-add contraction off, on which the error-free
// products below depend.
#pragma once

#include <cmath>

namespace qel {

struct DoubleDouble {
  double hi;
  double lo;
};

// a * b = hi + lo exactly (Dekker), for |a b| well inside the range.
inline DoubleDouble qel_two_product(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, e};
}

// e^(c x) for a constant c, with the rounding of the product c x kept:
// e^hi (1 + lo), lo being at most half a unit of hi.
inline double qel_exp_of_product(double c, double x) {
  const DoubleDouble p = qel_two_product(c, x);
  return std::exp(p.hi) * (1.0 + p.lo);
}

// (2/3) y^(3/2) for y > 0 as hi + lo, to about 2^-100 relative: the square
// root's own error is recovered from the residual y - s^2, the product
// y s is split exactly and the division by 3 keeps its remainder.
inline DoubleDouble qel_two_thirds_power_three_halves(double y) {
  const double s = std::sqrt(y);
  const DoubleDouble ss = qel_two_product(s, s);
  const double s_lo = ((y - ss.hi) - ss.lo) / (2.0 * s);
  const DoubleDouble ys = qel_two_product(y, s);
  const double p_hi = 2.0 * ys.hi;  // exact
  const double p_lo = 2.0 * (ys.lo + y * s_lo);
  const double q = p_hi / 3.0;
  const DoubleDouble three_q = qel_two_product(3.0, q);
  const double rem = ((p_hi - three_q.hi) - three_q.lo) + p_lo;
  return {q, rem / 3.0};
}

// sin and cos of hi + lo + c for a small double c (|lo + c| of order 1):
// hi goes to the library's sine and cosine, whose argument reduction is
// exact, and lo + c is added by the addition formula.
inline void qel_sin_cos_shifted(DoubleDouble a, double c, double *s, double *co) {
  const double sh = std::sin(a.hi), ch = std::cos(a.hi);
  const double w = a.lo + c;
  const double sw = std::sin(w), cw = std::cos(w);
  *s = sh * cw + ch * sw;
  *co = ch * cw - sh * sw;
}

}  // namespace qel
