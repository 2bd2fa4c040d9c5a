// The sine and cosine of pi r, for phases kept as fractions of pi.  (A phase
// kept in radians goes through the library's own reduction by pi/2,
// foundation/trig_reduction.h.)
#pragma once

#include <cmath>

#include "foundation/elementary.h"

namespace qel::phase {

// sin(pi r) and cos(pi r) for |r| < 1, the argument reduced exactly to
// [0, 1/4] before the sine or cosine, so that both keep their relative
// accuracy near the zeros.
inline void sin_cos_pi(double r, double *s, double *c) {
  constexpr double kPi = 3.141592653589793;
  const double a = std::fabs(r);
  double sv, cv;
  if (a <= 0.25) {
    sv = math::sin(kPi * a);
    cv = math::cos(kPi * a);
  } else if (a <= 0.5) {
    const double g = 0.5 - a;
    sv = math::cos(kPi * g);
    cv = math::sin(kPi * g);
  } else if (a <= 0.75) {
    const double g = a - 0.5;
    sv = math::cos(kPi * g);
    cv = -math::sin(kPi * g);
  } else {
    const double g = 1.0 - a;
    sv = math::sin(kPi * g);
    cv = -math::cos(kPi * g);
  }
  *s = r < 0.0 ? -sv : sv;
  *c = cv;
}

}  // namespace qel::phase
