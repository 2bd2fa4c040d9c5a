// Double-double helpers for special functions whose large-argument forms
// take the sine, cosine or exponential of an argument that is itself the
// rounded result of arithmetic: the argument is carried as hi + lo, where
// hi is the rounded value and lo its rounding error, so that the sine,
// cosine or exponential sees the argument's own rounding instead of losing
// it; the sine and cosine of such an argument come from the library's own
// reduction (foundation/trig_reduction.h).  The type and the error-free
// products are those of foundation/double_double.h.
#pragma once

#include <cmath>

#include "foundation/double_double.h"
#include "foundation/elementary.h"

namespace qel {

// e^(c x) for a constant c, with the rounding of the product c x kept:
// e^hi (1 + lo), lo being at most half a unit of hi.
inline double qel_exp_of_product(double c, double x) {
  const DoubleDouble p = qel_two_product(c, x);
  return math::exp(p.hi) * (1.0 + p.lo);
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

}  // namespace qel
