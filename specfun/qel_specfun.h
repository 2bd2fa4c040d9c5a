/*
 * Special functions of a real argument: ln(1+x), tan, the hyperbolic
 * functions and their inverses, the error function, the Normal tail
 * probabilities and Dawson's integral, gamma and log-gamma, the incomplete
 * gamma ratios, psi and its derivatives, the exponential, sine and cosine
 * integrals, the Kelvin functions and the Fresnel integrals.
 */
#ifndef QEL_SPECFUN_H
#define QEL_SPECFUN_H

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Elementary functions. */
double s01bac(double x, QelErrorRecord *fail); /* ln(1 + x), x > -1 */
double s07aac(double x, QelErrorRecord *fail); /* tan x, |x| <= 1e10 */
double s10aac(double x);                        /* tanh x */
double s10abc(double x, QelErrorRecord *fail); /* sinh x, |x| <= 708 */
double s10acc(double x, QelErrorRecord *fail); /* cosh x, |x| <= 708 */
double s11aac(double x, QelErrorRecord *fail); /* artanh x, |x| < 1 */
double s11abc(double x);                        /* arsinh x */
double s11acc(double x, QelErrorRecord *fail); /* arcosh x, x >= 1 */

/* Error function, Normal tails and Dawson's integral. */
double s15abc(double x); /* P(X <= x), X standard Normal */
double s15acc(double x); /* P(X > x) */
double s15adc(double x); /* erfc x */
double s15aec(double x); /* erf x */
double s15afc(double x); /* Dawson's integral */

/* Gamma and log-gamma. */
double s14aac(double x, QelErrorRecord *fail); /* Gamma(x) */
double s14abc(double x, QelErrorRecord *fail); /* ln Gamma(x), x > 0 */

/* Incomplete gamma ratios P(a, x) and Q(a, x) = 1 - P(a, x). */
void s14bac(double a, double x, double tol, double *p, double *q, QelErrorRecord *fail);

/* Psi and its derivatives. */
double s14acc(double x, QelErrorRecord *fail); /* psi(x) - ln x, x > 0 */
/* ans[j] = (-1)^(k+1) psi^(k)(x) / k! for k = n + j, j = 0 .. m-1 */
void s14adc(double x, int n, int m, double ans[], QelErrorRecord *fail);
double s14aec(double x, int k, QelErrorRecord *fail); /* psi^(k)(x), k = 0 .. 6 */

/* Exponential, cosine and sine integrals. */
double s13aac(double x, QelErrorRecord *fail); /* E1(x), x > 0 */
double s13acc(double x, QelErrorRecord *fail); /* Ci(x), x > 0 */
double s13adc(double x);                        /* Si(x) */

/* Kelvin functions of order 0. */
double s19aac(double x, QelErrorRecord *fail); /* ber(x), |x| < 44.625 */
double s19abc(double x, QelErrorRecord *fail); /* bei(x), |x| < 44.625 */
double s19acc(double x, QelErrorRecord *fail); /* ker(x), 0 < x <= 997.26 */
double s19adc(double x, QelErrorRecord *fail); /* kei(x), 0 < x <= 997.26 */

/* Fresnel integrals (kernel sin and cos of pi t^2/2). */
double s20acc(double x); /* S(x) */
double s20adc(double x); /* C(x) */

#ifdef __cplusplus
}
#endif

#endif /* QEL_SPECFUN_H */
