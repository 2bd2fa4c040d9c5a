// The elementary functions the library computes with: exp, log, pow, the
// trigonometric and hyperbolic functions and their inverses, and the few
// others below.  They are musl's (third_party/musl_math), compiled into
// every build in SSE2 doubles, never the C runtime's: glibc, mingw-w64 and
// Microsoft's runtime each round differently, and a 32-bit Windows
// runtime's x87 code loses accuracy under a host's 53-bit control word, so
// that results computed with them would differ from build to build and
// from host to host.  Library code calls these, never std::exp and its
// kind (the test Portability.NoRuntimeMath checks the objects); square
// roots, fabs, floor and the other exact operations stay the compiler's.
//
// Accuracy (musl's): exp, log, log2 and pow within about 0.52 units in the
// last place, the others within 1 unit, erfc and tgamma within a few
// units; errno is never set.
#pragma once

extern "C" {
double qel_libm_exp(double);
double qel_libm_log(double);
double qel_libm_log2(double);
double qel_libm_log10(double);
double qel_libm_pow(double, double);
double qel_libm_expm1(double);
double qel_libm_log1p(double);
double qel_libm_cbrt(double);
double qel_libm_hypot(double, double);
double qel_libm_fmod(double, double);
double qel_libm_sin(double);
double qel_libm_cos(double);
void qel_libm_sincos(double, double *, double *);
double qel_libm_tan(double);
double qel_libm_asin(double);
double qel_libm_acos(double);
double qel_libm_atan(double);
double qel_libm_atan2(double, double);
double qel_libm_sinh(double);
double qel_libm_cosh(double);
double qel_libm_tanh(double);
double qel_libm_asinh(double);
double qel_libm_acosh(double);
double qel_libm_atanh(double);
double qel_libm_erf(double);
double qel_libm_erfc(double);
double qel_libm_tgamma(double);
double qel_libm_lgamma_r(double, int *);
// x = n pi/2 + y[0] + y[1] (|y[0] + y[1]| <= pi/4, a rounding more) for
// |x| > pi/4, exactly for every double; returns n (its low bits suffice).
int qel_libm_rem_pio2(double x, double *y);
}

namespace qel::math {

inline double exp(double x) { return qel_libm_exp(x); }
inline double log(double x) { return qel_libm_log(x); }
inline double log2(double x) { return qel_libm_log2(x); }
inline double log10(double x) { return qel_libm_log10(x); }
inline double pow(double x, double y) { return qel_libm_pow(x, y); }
inline double expm1(double x) { return qel_libm_expm1(x); }
inline double log1p(double x) { return qel_libm_log1p(x); }
inline double cbrt(double x) { return qel_libm_cbrt(x); }
inline double hypot(double x, double y) { return qel_libm_hypot(x, y); }
inline double fmod(double x, double y) { return qel_libm_fmod(x, y); }
inline double sin(double x) { return qel_libm_sin(x); }
inline double cos(double x) { return qel_libm_cos(x); }
inline void sincos(double x, double *s, double *c) { qel_libm_sincos(x, s, c); }
inline double tan(double x) { return qel_libm_tan(x); }
inline double asin(double x) { return qel_libm_asin(x); }
inline double acos(double x) { return qel_libm_acos(x); }
inline double atan(double x) { return qel_libm_atan(x); }
inline double atan2(double y, double x) { return qel_libm_atan2(y, x); }
inline double sinh(double x) { return qel_libm_sinh(x); }
inline double cosh(double x) { return qel_libm_cosh(x); }
inline double tanh(double x) { return qel_libm_tanh(x); }
inline double asinh(double x) { return qel_libm_asinh(x); }
inline double acosh(double x) { return qel_libm_acosh(x); }
inline double atanh(double x) { return qel_libm_atanh(x); }
inline double erf(double x) { return qel_libm_erf(x); }
inline double erfc(double x) { return qel_libm_erfc(x); }
inline double tgamma(double x) { return qel_libm_tgamma(x); }
// ln |Gamma(x)|, without the sign (thread-safe, unlike the C runtime's
// lgamma, which stores the sign in a global).
inline double lgamma(double x) {
  int sign = 0;
  return qel_libm_lgamma_r(x, &sign);
}

}  // namespace qel::math
