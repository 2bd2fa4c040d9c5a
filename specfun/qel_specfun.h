/*
 * Special functions of a real argument: ln(1+x), tan, the hyperbolic
 * functions and their inverses, the error function, the Normal tail
 * probabilities and Dawson's integral, gamma and log-gamma, the incomplete
 * gamma ratios, psi and its derivatives.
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

/* Functions of a complex argument. */
QelComplex s14afc(QelComplex z, int k, QelErrorRecord *fail); /* psi^(k)(z), k = 0 .. 4 */
QelComplex s14agc(QelComplex z, QelErrorRecord *fail);        /* ln Gamma(z) */
QelComplex s15ddc(QelComplex z, QelErrorRecord *fail);        /* exp(-z^2) erfc(-iz) */

#ifdef __cplusplus
}
#endif

#endif /* QEL_SPECFUN_H */
