// What the special functions offer the other subsystems besides their public
// header: the by-reference twins and helpers that other chapters' workers
// call, and the parts of a complex number.  Other subsystems include this
// header, never specfun's own headers.
#pragma once

#include "foundation/qel_foundation.h"

namespace qel {

// By-reference twins of s01bac and s07aac for workers: coded error record
// (at least 200 characters) with its length, and IFAIL.  S01BAF fails with
// IERROR 1 for x <= -1; S07AAF with IERROR 1 for |x| > 1e13 and IERROR 2
// at an odd multiple of pi/2.
double S01BAF(const double *x, char *errbuf, int errbuf_len, int *ifail);
double S07AAF(const double *x, char *errbuf, int errbuf_len, int *ifail);

// erfc(x) by the formula and constants of s15adc; sets *ifail to 0.
double qel_erfc_f(const double *x, int *ifail);

// Gamma family: by-reference workers (coded record `errbuf` of 200
// characters followed by its length, then IFAIL).
double S14ABF(const double *x, char *errbuf, int errbuf_len, int *ifail);
void S14BAF(const double *a, const double *x, const double *tol, double *p, double *q,
            char *errbuf, int errbuf_len, int *ifail);

// R_C(x, y) for the by-reference workers (coded record of 200 characters
// with its length, then IFAIL): IERROR 1 for x < 0 (or NaN), 2 for y = 0
// (or NaN); an infinite argument gives 0.
double S21BAF(const double *x, const double *y, char *errbuf, int errbuf_len, int *ifail);

// Exponential, sine and cosine integrals: by-reference workers (coded
// record of 200 characters followed by its length, then IFAIL).  S13AAF
// gives E1(x) for every x other than 0 (for x < 0 the real value -Ei(-x),
// from qel_exp_integral_neg_f); IERROR 1 for x = 0 or NaN, 2 for
// x < ln(safe minimum).  S13ACF gives Ci(x), IERROR 1 for x <= 0 or NaN.
// qel_sine_integral_f gives Si(x) and sets *ifail to 0.
double S13AAF(const double *x, char *errbuf, int errbuf_len, int *ifail);
double S13ACF(const double *x, char *errbuf, int errbuf_len, int *ifail);
double qel_sine_integral_f(const double *x, int *ifail);

// Of the complex arithmetic (the rest is specfun's own): z.im, z.re and
// the complex number (re, im).
double qel_imag_part(QelComplex z);
// z.re, the twin of qel_imag_part.
double qel_real_part(QelComplex z);
// The complex number (re, im).
QelComplex qel_complex_make(double re, double im);

}  // namespace qel
