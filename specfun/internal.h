// Internal interface of the special functions: the by-reference twins and
// the evaluation helpers the routines share.  What other chapters' workers
// call is declared in specfun/services.h.
#pragma once

#include "foundation/polynomials.h"
#include "specfun/qel_specfun.h"
#include "specfun/internal_complex_arith.h"
#include "specfun/services.h"

namespace qel {

// Dawson's integral exp(-x^2) * integral of exp(t^2) over [0, x]; sets
// *ifail to 0.
double qel_dawson_f(const double *x, int *ifail);

// Gamma family: by-reference workers (coded record `errbuf` of 200
// characters followed by its length, then IFAIL); S14ABF and S14BAF are in
// specfun/services.h.
double S14AAF(const double *x, char *errbuf, int errbuf_len, int *ifail);
double S14ACF(const double *x, char *errbuf, int errbuf_len, int *ifail);
void S14ADF(const double *x, const int *n, const int *m, double ans[], char *errbuf,
            int errbuf_len, int *ifail);

// Stirling's formula in the constants of each flavour of log-gamma: for
// x > 15, ln Gamma(x) = (x - 0.5) ln x - x + C(x) + ln sqrt(2 pi), where
// qel_lgamma_correction gives the C(x) of s14abc and qel_lgamma_correction_f
// that of S14ABF (each 0 above the range where its routine uses it).
inline constexpr double kLnSqrt2PiByValue = 0.9189385332046727;
inline constexpr double kLnSqrt2PiByRef = 0.9189385332046728;
double qel_lgamma_correction(double x);
double qel_lgamma_correction_f(double x);

// ln Gamma(x) as s14abc (qel_lgamma_checked) and S14ABF
// (qel_lgamma_checked_f) compute it, without a report, and how it ended:
// x <= 0 fails (the value is then 0) and so does x beyond the range (the
// value is then the largest the routines return); NaN gives NaN.
enum class LgammaOutcome { kValue, kNotPositive, kTooLarge };
double qel_lgamma_checked(double x, LgammaOutcome *outcome);
double qel_lgamma_checked_f(double x, LgammaOutcome *outcome);

// Incomplete gamma helpers: the uniform asymptotic expansion near x = a
// (P when want_p != 0, else Q), its correction sum, and mu - ln(1 + mu)
// for mu in [-0.5, 0.5].
double qel_incgamma_uniform(double a, double x, int want_p, double tol, double ln_safe_min);
double qel_incgamma_uniform_f(const double *a, const double *x, const int *want_p,
                              const double *tol, const double *ln_safe_min);
double qel_incgamma_correction(double eta, double a, double tol);
double qel_incgamma_correction_f(const double *eta, const double *a, const double *tol);
double qel_mu_minus_log1p(double mu);
double qel_mu_minus_log1p_f(const double *mu);

namespace byval {
// By-value copy of S14ADF; returns the exit's value and stores it in ifail.
int S14ADF(double x, int n, int m, double ans[], int *ifail);
// psi^(k)(x) for any real x that is not 0 or a negative integer, k = 0 .. 6.
double S14AEF(double x, int k, int *ifail);
}  // namespace byval

// ---- Zeros of Bessel functions, Carlson's elliptic integrals, Jacobian
// elliptic functions, Legendre functions ----

// (R_C for the by-reference workers, S21BAF: specfun/services.h.)

// sn, cn, dn of u and m: IERROR 1 for |u| too large, 2 for |m| too large
// at a tiny |u|; the outputs are 0 after a failure.
void S21CAF(const double *u, const double *m, double *sn, double *cn, double *dn, char *errbuf, int errbuf_len,
            int *ifail);

namespace byval {
// The zeros of s17alc; failure number 1 for any argument error.
int S17ALF(double a, int n, int mode, double rel, double x[], int *ifail);
// The Legendre functions of s22aac; failure number 1 for any argument error.
int S22AAF(int mode, double x, int m, int nl, double p[], int *ifail);
}  // namespace byval

// ---------------------------------------------------------------------------
// Functions of a complex argument (complex arithmetic and the complex
// exponential: specfun/internal_complex_arith.h)

// ln Gamma(z), the imaginary part the continuous sum of arguments; fails
// with IERROR 1 at z = 0 or a negative integer.
QelComplex S14AGF(const QelComplex *z, char *errbuf, int errbuf_len, int *ifail);
// The scaled complementary error function w(z) = exp(-z^2) erfc(-iz);
// IERROR 1 to 3 an overflowing part (set to +-1/safe minimum), 4 less than
// half precision, 5 no precision (result (0, 0)).
QelComplex S15DDF(const QelComplex *z, char *errbuf, int errbuf_len, int *ifail);

namespace byval {
// psi^(k)(z) for k = 0 .. 4; IFAIL 1 for k or a pole, 2 overflow; (0, 0)
// after a failure.
QelComplex S14AFF(QelComplex z, int k, int *ifail);
}  // namespace byval

// Exponential, sine and cosine integrals (S13AAF, S13ACF and
// qel_sine_integral_f: specfun/services.h): -Ei(-x) for x < 0, the real
// value S13AAF gives there.
double qel_exp_integral_neg_f(const double *x);

}  // namespace qel
