// Sine and cosine whose accuracy does not rest on the C runtime's argument
// reduction.  Every argument is reduced exactly: x = n pi/2 + r with r in
// double-double.  The sine and cosine of a double take the reduction of
// the library's elementary functions (foundation/elementary.h: Cody and
// Waite in three parts of pi/2 up to 2^20 pi/2, Payne and Hanek beyond)
// and their kernels, which take r's low part in their polynomials, one
// reduction serving both: within a unit in the last place at every double,
// including near the zeros at multiples of pi/2 and for arguments as large
// as the largest double, at the cost of the C runtime's sincos.  The
// library's own reduction below (pi/2 in five parts, the bits of 2/pi)
// gives the remainder itself to about 2^-100 relative, and serves the
// arguments carried as double-doubles.
#pragma once

#include <cstdint>

#include "foundation/double_double.h"

namespace qel {

// x = n pi/2 + r.
struct QelHalfPiReduction {
  int quadrant;    // n mod 4, in 0 .. 3
  DoubleDouble r;  // x - n pi/2: |r| <= pi/4 (a rounding more at ties)
};

// The reduction of a double, with r to about 2^-100 relative however close
// x is to a multiple of pi/2 (the closest double comes within 2^-61).  An
// argument of at most pi/4 in magnitude is its own remainder (quadrant 0,
// its sign kept at zero); infinity and NaN give a NaN remainder.
QelHalfPiReduction qel_reduce_half_pi(double x);

// The reduction of hi + lo, for an argument that is itself the rounded
// result of arithmetic and carries its rounding error in lo: hi and lo are
// reduced each on its own, and the error is about 2^-100 of the larger of
// |r| and the remainder of lo.
QelHalfPiReduction qel_reduce_half_pi(DoubleDouble x);

struct QelSinCos {
  double sin;
  double cos;
};

// Sine and cosine of n pi/2 + r from a reduction.
QelSinCos qel_sin_cos(const QelHalfPiReduction &red);

// Sine and cosine of x, or of hi + lo.
QelSinCos qel_sin_cos(double x);
QelSinCos qel_sin_cos(DoubleDouble x);

// One of them (the elementary functions' sin and cos).
double qel_sin(double x);
double qel_cos(double x);

// sin(pi u) and cos(pi u), reduced exactly in u: u = n/2 + r with n an
// integer and |r| <= 1/4 (exact in binary), pi r formed in double-double.
// Multiples of 1/2 give exact zeros and ones however large u is, and the
// results are within a unit in the last place elsewhere: where u is itself
// a rounded quotient, the rounding of u is all the error there is.
QelSinCos qel_sin_cos_pi(double u);

// sin(pi k/n) and cos(pi k/n) for integers k and n > 0 (the twiddle
// factors of a transform, the angles of a window), reduced in integers:
// k/n = q/2 + j/(2n) with |j| <= n/2, and the one rounding of j/(2n) is
// the only one before the sine and cosine.  Exact at multiples of pi/2.
QelSinCos qel_sin_cos_pi_ratio(std::int64_t k, std::int64_t n);

}  // namespace qel
