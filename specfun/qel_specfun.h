/*
 * Special functions of a real argument: ln(1+x), tan, the hyperbolic
 * functions and their inverses, the error function, the Normal tail
 * probabilities and Dawson's integral, gamma and log-gamma, the incomplete
 * gamma ratios, psi and its derivatives, the exponential, sine and cosine
 * integrals, the Kelvin functions and the Fresnel integrals.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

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

/* Bessel functions of the first and second kind, orders 0 and 1. */
double s17acc(double x, QelErrorRecord *fail); /* Y0(x), 0 < x <= 1e16 */
double s17adc(double x, QelErrorRecord *fail); /* Y1(x), 2.23e-308 < x <= 1e16 */
double s17aec(double x, QelErrorRecord *fail); /* J0(x), |x| <= 1e16 */
double s17afc(double x, QelErrorRecord *fail); /* J1(x), |x| <= 1e16 */

/* Airy functions and their derivatives. */
double s17agc(double x, QelErrorRecord *fail); /* Ai(x), -5.6e10 <= x <= 103.8 */
double s17ahc(double x, QelErrorRecord *fail); /* Bi(x), -5.6e10 <= x <= 104.1 */
double s17ajc(double x, QelErrorRecord *fail); /* Ai'(x), -1.8e9 <= x <= 104.1 */
double s17akc(double x, QelErrorRecord *fail); /* Bi'(x), -1.8e9 <= x <= 104.1 */

/* Modified Bessel functions, orders 0 and 1, unscaled and scaled. */
double s18acc(double x, QelErrorRecord *fail); /* K0(x), x > 0 */
double s18adc(double x, QelErrorRecord *fail); /* K1(x), x > 2.23e-308 */
double s18aec(double x, QelErrorRecord *fail); /* I0(x), |x| <= 711.6 */
double s18afc(double x, QelErrorRecord *fail); /* I1(x), |x| <= 711.6 */
double s18ccc(double x, QelErrorRecord *fail); /* e^x K0(x), x > 0 */
double s18cdc(double x, QelErrorRecord *fail); /* e^x K1(x), x > 2.23e-308 */
double s18cec(double x);                        /* e^-|x| I0(x) */
double s18cfc(double x);                        /* e^-|x| I1(x) */

/* ---- Zeros of Bessel functions, Carlson's elliptic integrals, Jacobian
 * elliptic functions, Legendre functions. ---- */

/* The first n positive zeros of J_a (mode 1), Y_a (2), J'_a (3) or Y'_a (4),
 * 0 <= a <= 100000, to relative accuracy rel; x[s-1] is the s-th. */
void s17alc(double a, int n, int mode, double rel, double x[], QelErrorRecord *fail);

/* Carlson's symmetric integrals R_C(x, y), R_F(x, y, z), R_D(x, y, z) and
 * R_J(x, y, z, r); principal values for y < 0 (R_C) and r < 0 (R_J). */
double s21bac(double x, double y, QelErrorRecord *fail);
double s21bbc(double x, double y, double z, QelErrorRecord *fail);
double s21bcc(double x, double y, double z, QelErrorRecord *fail);
double s21bdc(double x, double y, double z, double r, QelErrorRecord *fail);

/* Jacobian elliptic functions sn(u|m), cn(u|m), dn(u|m) for real u and m. */
void s21cac(double u, double m, double *sn, double *cn, double *dn, QelErrorRecord *fail);

/* Associated Legendre functions P_n^m(x) (mode 1) or their normalised form
 * (mode 2), n = 0 .. nl, into p[0 .. nl]; no factor (-1)^m. */
void s22aac(int mode, double x, int m, int nl, double p[], QelErrorRecord *fail);

/* Functions of a complex argument. */
QelComplex s14afc(QelComplex z, int k, QelErrorRecord *fail); /* psi^(k)(z), k = 0 .. 4 */
QelComplex s14agc(QelComplex z, QelErrorRecord *fail);        /* ln Gamma(z) */
QelComplex s15ddc(QelComplex z, QelErrorRecord *fail);        /* exp(-z^2) erfc(-iz) */

/* Bessel functions of complex argument z and real order: the n members of
 * orders fnu, fnu+1, ..., fnu+n-1 into cy[0 .. n-1], scaled when scal is
 * Qel_ScaleRes (J and Y by exp(-|Im z|), K by exp(z), H(1) by exp(-iz),
 * H(2) by exp(iz)); nz counts the members set to zero by underflow. */
void s17dcc(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
            QelErrorRecord *fail); /* Y */
void s17dec(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
            QelErrorRecord *fail); /* J */
void s17dlc(int m, double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
            QelErrorRecord *fail); /* H(m), m = 1 or 2 */
void s18dcc(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
            QelErrorRecord *fail); /* K */
/* Ai(z) or Ai'(z) (deriv Qel_Function or Qel_Deriv), scaled by
 * exp((2/3) z^(3/2)); nz is 1 when Ai underflowed to zero. */
void s17dgc(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal, QelComplex *ai, int *nz,
            QelErrorRecord *fail);
/* Bi(z) or Bi'(z), scaled by exp(-|Re((2/3) z^(3/2))|). */
void s17dhc(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal, QelComplex *bi, QelErrorRecord *fail);
/* J of orders a, a+s, ..., a+nl (s the sign of nl, +1 for nl = 0) at z into
 * b[0 .. |nl|], 0 <= a < 1, |nl| <= 101. */
void s18gkc(QelComplex z, double a, int nl, QelComplex b[], QelErrorRecord *fail);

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

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
