// Complex arithmetic of the special functions of complex argument, and the
// complex exponential with range checks.
//
// Two groups compute the same formulas: the by-value group serves the
// by-value complex gamma worker and the by-value copies of the complex
// Bessel family; the by-reference group (names ending in _f) serves the
// by-reference workers.  None of these routines fails or reports: a zero
// divisor or a zero argument of the logarithm gives what the floating-point
// arithmetic gives (infinities, NaN).
#pragma once

#include "foundation/qel_foundation.h"
#include "specfun/services.h"

namespace qel {

// ---------------------------------------------------------------------------
// By-value group

// (z.re, -z.im); a zero imaginary part changes sign too.
QelComplex qel_complex_conj(QelComplex z);
// The parts z.im and z.re, and the complex number (re, im): see
// specfun/services.h.
// sqrt(x^2 + y^2) without overflow or underflow of the squares.
double qel_hypot(double x, double y);
// (ln |z|, atan2(z.im, z.re)).
QelComplex qel_complex_log(QelComplex z);
// a / b by Smith's ratio method.
QelComplex qel_complex_div(QelComplex a, QelComplex b);
// a * b, unscaled.
QelComplex qel_complex_mul(QelComplex a, QelComplex b);
// The principal square root; sqrt of (0, 0) is (0, 0) and the sign of a
// zero imaginary part picks the side of the cut.
QelComplex qel_complex_sqrt(QelComplex z);

// ---------------------------------------------------------------------------
// By-reference group

double qel_hypot_f(const QelComplex *z);
double qel_hypot_pair_f(const double *x, const double *y);
QelComplex qel_complex_log_f(const QelComplex *z);
QelComplex qel_complex_div_f(QelComplex a, QelComplex b);
// The real a divided by the complex b.
QelComplex qel_real_complex_div(double a, QelComplex b);
QelComplex qel_complex_sqrt_f(const QelComplex *z);

// ---------------------------------------------------------------------------
// Powers and a quotient that never overflows (complex gamma functions)

// z^n by repeated squaring; a negative n divides (1, 0) by z^|n|.
QelComplex qel_complex_powi(QelComplex z, int n);
// a / b, never overflowing: *flag is 1 (and the parts are +-2^1022) when
// the quotient is infinite, undefined or beyond 2^1022 in a part, else 0.
QelComplex qel_complex_div_checked(QelComplex a, QelComplex b, int *flag);

// ---------------------------------------------------------------------------
// The complex exponential with range checks: exp(z) = e^x (cos y + i sin y).
// Failure numbers: 0 success; 1 the real part overflowed (it is then
// +-1/safe minimum); 2 the imaginary part overflowed; 3 both; 4 |y| beyond
// the half-precision bound (result computed, less than half precision; also
// a single overflow beyond that bound); 5 |y| beyond the bound where sin and
// cos carry no precision (result (0, 0)).

// By reference: coded record of at least 200 characters with its length,
// IFAIL in and out.
QelComplex S01EAF(const QelComplex *z, char *errbuf, int errbuf_len, int *ifail);

namespace byval {
// By value: the result in *result; returns the failure number, which is
// also stored in *ifail.
int S01EAF(QelComplex *result, QelComplex z, int *ifail);
}  // namespace byval

// How the complex exponential with range checks ended: success and the
// failures 1 to 5 above, in their order.
enum class ComplexExpOutcome {
  kValue,
  kRealOverflow,
  kImaginaryOverflow,
  kBothOverflow,
  kHalfPrecision,
  kNoPrecision,
};

// The computation of S01EAF without its exit, for the routines that use
// the exponential inside their own: the same result, and how it ended.
// By reference (the machine constants of S01EAF) and by value.
QelComplex qel_checked_exp_f(QelComplex z, ComplexExpOutcome *outcome);
namespace byval {
QelComplex qel_checked_exp(QelComplex z, ComplexExpOutcome *outcome);
}  // namespace byval

}  // namespace qel
