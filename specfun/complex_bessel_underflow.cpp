// The limits of the complex Bessel family, the underflow check of a scaled
// value and the continuation sum that brings the K term of a continuation
// formula to the scale of its I term.
#include <cmath>

#include "foundation/elementary.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {

// Builds the working limits from the flavour's machine constants, where 2.303 is about ln 10, so
// decimal figures become natural-log ones. elim is the exponent range less three decades. alim is
// elim less the digit count, with that reduction capped at 41.45. With dig = 18, rl = 24.6 and
// fnul = 100.
template <class F>
ComplexBesselLimits limits() {
  ComplexBesselLimits l;
  l.tol = std::fmax(F::precision(), 1.0e-18);
  const double r1m5 = F::log10_base();
  const double k = F::exponent_range();
  l.elim = 2.303 * (k * r1m5 - 3.0);
  const double aa = r1m5 * F::digits_less_one();
  const double dig = std::fmin(aa, 18.0);
  l.alim = l.elim + std::fmax(-2.303 * aa, -41.45);
  l.rl = 1.2 * dig + 3.0;
  l.fnul = 10.0 + 6.0 * (dig - 3.0);
  // bound is the least of the three limits, and half_bound is its square root.
  l.bound = std::fmin(std::fmin(0.5 / l.tol, F::half_max_integer()), F::max_trig());
  l.half_bound = std::sqrt(l.bound);
  return l;
}

// Sets *nz to 1 only when the smaller part is at most ascle and the larger part is below
// smaller/tol. Example: with tol = 1e-16, ascle = 1e-300 and y = (1e-301, 1e-290), st/tol = 1e-285
// exceeds 1e-290, so *nz = 1.
template <class F>
void underflow_check(QelComplex y, int *nz, double ascle, double tol) {
  *nz = 0;
  const double yr = std::fabs(y.re);
  const double yi = std::fabs(y.im);
  double st = std::fmin(yr, yi);
  if (st > ascle) return;
  const double ss = std::fmax(yr, yi);
  st = st / tol;
  if (ss < st) *nz = 1;
}

// Multiplies *s1 by exp(-2 zr) through logarithms, so the product is formed without overflow. If
// its log modulus aln falls below -alim, *s1 stays zero.
template <class F>
void continuation_sum(QelComplex zr, QelComplex *s1, QelComplex *s2, int *nz, double ascle, double alim, int *iuf) {
  int count = 0;
  double as1 = F::abs(*s1);
  const double as2 = F::abs(*s2);
  // A zero *s1 skips the logarithm and stays as it is.
  if (!is_zero(*s1) && as1 != 0.0) {
    const double aln = -zr.re - zr.re + math::log(as1);
    const QelComplex s1d = *s1;
    *s1 = kZero;
    as1 = 0.0;
    if (aln >= -alim) {
      const QelComplex c1 = F::log(s1d) - zr - zr;
      // On overflow or loss of precision the exponential's substitute value
      // is used: its failure number is not looked at.
      (void)F::exp(c1, s1);
      as1 = F::abs(*s1);
      // *iuf counts the rescalings done here.
      ++*iuf;
    }
  }
  // When both moduli are at most ascle, both sums are taken as underflowed. They are zeroed, *nz
  // becomes 1 and the rescaling count restarts.
  if (std::fmax(as1, as2) <= ascle) {
    *s1 = kZero;
    *s2 = kZero;
    count = 1;
    *iuf = 0;
  }
  *nz = count;
}

template ComplexBesselLimits limits<RefFlavour>();
template ComplexBesselLimits limits<ValueFlavour>();
template void underflow_check<RefFlavour>(QelComplex, int *, double, double);
template void underflow_check<ValueFlavour>(QelComplex, int *, double, double);
template void continuation_sum<RefFlavour>(QelComplex, QelComplex *, QelComplex *, int *, double, double, int *);
template void continuation_sum<ValueFlavour>(QelComplex, QelComplex *, QelComplex *, int *, double, double, int *);

}  // namespace complex_bessel

ComplexBesselSearchLimits &qel_complex_bessel_search_limits() {
  // Each thread gets its own copy, which lives on between calls and is returned by reference.
  thread_local ComplexBesselSearchLimits limits;
  return limits;
}

ComplexBesselLimits qel_complex_bessel_limits() { return complex_bessel::limits<complex_bessel::RefFlavour>(); }

void qel_bessel_underflow_check(const QelComplex *y, int *nz, const double *ascle, const double *tol) {
  complex_bessel::underflow_check<complex_bessel::RefFlavour>(*y, nz, *ascle, *tol);
}

void qel_bessel_continuation_sum(const QelComplex *zr, QelComplex *s1, QelComplex *s2, int *nz, const double *ascle,
                                 const double *alim, int *iuf) {
  complex_bessel::continuation_sum<complex_bessel::RefFlavour>(*zr, s1, s2, nz, *ascle, *alim, iuf);
}

namespace byval {

ComplexBesselLimits qel_complex_bessel_limits() { return complex_bessel::limits<complex_bessel::ValueFlavour>(); }

void qel_bessel_underflow_check(QelComplex y, int *nz, double ascle, double tol) {
  complex_bessel::underflow_check<complex_bessel::ValueFlavour>(y, nz, ascle, tol);
}

void qel_bessel_continuation_sum(QelComplex zr, QelComplex *s1, QelComplex *s2, int *nz, double ascle, double alim,
                                 int *iuf) {
  *nz = 0;
  complex_bessel::continuation_sum<complex_bessel::ValueFlavour>(zr, s1, s2, nz, ascle, alim, iuf);
}

}  // namespace byval
}  // namespace qel
