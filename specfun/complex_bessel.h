// The complex Bessel family: sequences of I and K Bessel functions of
// complex argument and real order, and the Airy function Ai of complex
// argument, after D. E. Amos's algorithm for Bessel functions of complex
// argument and non-negative order.
//
// The family exists in two flavours that compute the same thing by the
// same steps: the by-reference flavour (namespace qel; every argument by
// pointer) serves the workers of the public routines, the by-value flavour
// (namespace qel::byval; scalars by value, outputs by pointer) serves the
// worker-style exports.  They differ only in their machine constants, their
// complex helpers, their complex exponential and log-gamma, and the exit of
// the Airy worker.  Each routine is written once, as a template over the
// flavour (specfun/complex_bessel_flavour.h); the functions below are its
// two instantiations under the routine's name.
//
// The internal routines print nothing and report through a count nz:
// >= 0 the members set to zero because they underflow, -1 overflow, -2 a
// series, expansion or recurrence that did not converge within its limit,
// -3 a failure of the complex exponential.
#ifndef QEL_SPECFUN_COMPLEX_BESSEL_H
#define QEL_SPECFUN_COMPLEX_BESSEL_H

#include "foundation/qel_foundation.h"
#include "foundation/worker_frame.h"

namespace qel {

// The limits every worker of the family derives from its machine constants.
struct ComplexBesselLimits {
  double tol;         // relative accuracy, max(machine precision, 1e-18)
  double elim;        // exp(-elim) underflows, exp(elim) overflows
  double alim;        // above it the computation is scaled
  double rl;          // |z| above which the large-|z| expansion serves
  double fnul;        // order above which the uniform expansions serve
  double bound;       // |z| or order beyond which no accuracy is possible
  double half_bound;  // sqrt(bound): beyond it half the digits are lost
};

// The search limits of the family's forward recurrences.  A test seam: a
// test may lower them (for its own thread) to reach the non-convergence
// counts; the library never changes them.
struct ComplexBesselSearchLimits {
  int k_start_passes = 30;  // start index of Miller's recurrence for K
  int miller_passes = 80;   // each of the two forward searches for I
  // The forward recurrence of the ratios: this many passes times
  // 1 + |z|^(1/3)/20, far beyond what any convergent case needs (the
  // recurrence meets its test within about 12 |z|^(1/3) passes of the order
  // |z|).
  int ratio_passes = 2000;
};
ComplexBesselSearchLimits &qel_complex_bessel_search_limits();

// ---------------------------------------------------------------------------
// By-reference flavour

ComplexBesselLimits qel_complex_bessel_limits();

void qel_bessel_underflow_check(const QelComplex *y, int *nz, const double *ascle, const double *tol);
void qel_bessel_continuation_sum(const QelComplex *zr, QelComplex *s1, QelComplex *s2, int *nz,
                                 const double *ascle, const double *alim, int *iuf);

void qel_bessel_k_right_half(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                             int *nz, const double *tol, const double *elim, const double *alim);
void qel_bessel_k_rescale(const QelComplex *zr, const double *fnu, const int *n, QelComplex y[], int *nz,
                          const QelComplex *rz, const double *ascle, const double *tol, const double *elim);
void qel_complex_sinh_cosh(const QelComplex *z, QelComplex *shz, QelComplex *chz);

void qel_bessel_i_series(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                         int *nz, const double *tol, const double *elim, const double *alim);
void qel_bessel_i_asymptotic(const QelComplex *z, const double *fnu, const int *kode, const int *n,
                             QelComplex y[], int *nz, const double *rl, const double *tol, const double *elim,
                             const double *alim);
void qel_bessel_i_miller(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                         int *nz, const double *tol);
void qel_bessel_i_wronskian(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                            int *nz, QelComplex cw[], const double *tol, const double *elim, const double *alim);
// The ratios I(fnu+k, z)/I(fnu+k-1, z), k = 1..n.  Returns 0, or 1 when the
// forward recurrence that finds the start index did not meet its test
// within its limit (cy is then not set).
int qel_bessel_i_ratios(const QelComplex *z, const double *fnu, const int *n, QelComplex cy[], const double *tol);

void qel_airy_continuation(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                           QelComplex cy[], int *nz, const double *rl, const double *tol, const double *elim,
                           const double *alim);

// The two sums of the power series in z^3 of the Airy functions for
// |z| <= 1 (az = |z|; fid 0 the function, 1 the derivative), shared by Ai
// and Bi: Ai = c1 s1 - c2 z s2, Bi = c1 s1 + c2 z s2, and for the
// derivatives -+c2 s2 + (c1/2) z^2 s1.  s1 = s2 = (1, 0) when az^3 is below
// tol; returns false (and s1 = s2 = (1, 0)) when az < tol, where only the
// leading terms are used.
bool qel_airy_power_sums(QelComplex z, double az, int fid, double tol, QelComplex *s1, QelComplex *s2);

// Failures of the by-reference Airy worker.  No public routine decodes them
// yet (code 0).
inline constexpr WorkerFailure kS17dgfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, DERIV has illegal value: DERIV = ''',A1,'''.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, SCAL has illegal value: SCAL = ''',A1,'''.')"},
    {.ierror = 4, .message = 99997, .lines = "(' ** No computation because abs(Z) =',1P,E13.5,' .GT.',E13.5,'.')"},
    {.ierror = 3,
     .message = 99996,
     .lines = "(' ** Results lack precision because abs(Z) =',1P,E13.5,' .GT.',E13.5,'.')"},
    {.ierror = 5, .message = 99995, .lines = "(' ** No computation - algorithm termination condition not met.')"},
    {.ierror = 2,
     .message = 99994,
     .lines = "(' ** No computation because real(ZTA) too large, where ZTA = (2/3)*Z**(3/2).')"},
};

// Ai(z) (DERIV "F") or Ai'(z) (DERIV "D"), unscaled (SCAL "U") or times
// exp((2/3) z^(3/2)) (SCAL "S").  NZ: 1 when Ai underflowed to zero.
// IFAIL: 1 an illegal letter, 2 overflow (real(zeta) too large), 3 the
// result lacks precision (|z| large), 4 |z| too large, 5 no convergence (or
// a NaN argument); after 2, 4 and 5 NZ is 0 and AI is not defined.
void S17DGF(const char *deriv, int deriv_len, const QelComplex *z, const char *scal, int scal_len, QelComplex *ai,
            int *nz, char *errbuf, int errbuf_len, int *ifail);

// ---------------------------------------------------------------------------
// By-value flavour

namespace byval {

ComplexBesselLimits qel_complex_bessel_limits();

void qel_bessel_underflow_check(QelComplex y, int *nz, double ascle, double tol);
void qel_bessel_continuation_sum(QelComplex zr, QelComplex *s1, QelComplex *s2, int *nz, double ascle, double alim,
                                 int *iuf);

void qel_bessel_k_right_half(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol,
                             double elim, double alim);
void qel_bessel_k_rescale(QelComplex zr, double fnu, int n, QelComplex y[], int *nz, QelComplex rz, double ascle,
                          double tol, double elim);
void qel_complex_sinh_cosh(QelComplex z, QelComplex *shz, QelComplex *chz);

void qel_bessel_i_series(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol,
                         double elim, double alim);
void qel_bessel_i_asymptotic(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double rl,
                             double tol, double elim, double alim);
void qel_bessel_i_miller(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol);
void qel_bessel_i_wronskian(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, QelComplex cw[],
                            double tol, double elim, double alim);
int qel_bessel_i_ratios(QelComplex z, double fnu, int n, QelComplex cy[], double tol);

void qel_airy_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz, double rl,
                           double tol, double elim, double alim);

// The by-value Airy worker: returns the failure number, also stored in
// *ifail; the exit prints as the caller's IFAIL asks and always returns.
int S17DGF(const char *deriv, QelComplex z, const char *scal, QelComplex *ai, int *nz, int *ifail, int deriv_len,
           int scal_len);

}  // namespace byval
}  // namespace qel

// ---------------------------------------------------------------------------
// Large orders: the terms of the uniform asymptotic expansions, the
// overflow and underflow pre-test of a sequence, and the I and K sequences
// by the uniform expansions (Debye type near the real axis, Airy type near
// the imaginary axis), in both flavours.
//
// qel_bessel_debye_terms: phi, zeta1, zeta2 and the sum of the Debye terms
// at (z, fnu) for I (ikflg 1) or K (ikflg 2); ipmtr != 0 only phi and the
// exponent.  init and work[16] carry the terms between calls for the same
// (z, fnu) (init 0: nothing stored).
// qel_bessel_airy_terms: phi, the Airy argument, zeta1, zeta2 and the sums
// A and B of the Airy-type expansion at (z, fnu); ipmtr 1 skips the sums.
// qel_bessel_overflow_test: nuf -1 the sequence overflows, n all members
// underflow (set to zero), 0 < k < n (I only) the top k members underflow,
// 0 on scale.
// qel_bessel_i_uniform*: I(fnu+k, z), Re z >= 0; nlast > 0 leaves the
// leading nlast members to the caller.  qel_bessel_k_uniform*: K(fnu+k, z)
// at zr (z or -z in the right half plane), continued by mr != 0 into the
// left half plane.

namespace qel {

void qel_bessel_debye_terms(const QelComplex *z, const double *fnu, const int *ikflg, const int *ipmtr,
                            const double *tol, int *init, QelComplex *phi, QelComplex *zeta1, QelComplex *zeta2,
                            QelComplex *sum, QelComplex work[], const double *elim);
void qel_bessel_airy_terms(const QelComplex *z, const double *fnu, const int *ipmtr, const double *tol,
                           QelComplex *phi, QelComplex *arg, QelComplex *zeta1, QelComplex *zeta2, QelComplex *asum,
                           QelComplex *bsum, const double *elim);
void qel_bessel_overflow_test(const QelComplex *z, const double *fnu, const int *kode, const int *ikflg, const int *n,
                              QelComplex y[], int *nuf, const double *tol, const double *elim, const double *alim);
void qel_bessel_i_uniform(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                          int *nz, const int *nui, int *nlast, const double *fnul, const double *tol,
                          const double *elim, const double *alim);
void qel_bessel_i_uniform_debye(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                                int *nz, int *nlast, const double *fnul, const double *tol, const double *elim,
                                const double *alim);
void qel_bessel_i_uniform_airy(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                               int *nz, int *nlast, const double *fnul, const double *tol, const double *elim,
                               const double *alim);
void qel_bessel_k_uniform(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                          QelComplex y[], int *nz, const double *tol, const double *elim, const double *alim);
void qel_bessel_k_uniform_debye(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                                QelComplex y[], int *nz, const double *tol, const double *elim, const double *alim);
void qel_bessel_k_uniform_airy(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                               QelComplex y[], int *nz, const double *tol, const double *elim, const double *alim);

namespace byval {

void qel_bessel_debye_terms(QelComplex z, double fnu, int ikflg, int ipmtr, double tol, int *init, QelComplex *phi,
                            QelComplex *zeta1, QelComplex *zeta2, QelComplex *sum, QelComplex work[], double elim);
void qel_bessel_airy_terms(QelComplex z, double fnu, int ipmtr, double tol, QelComplex *phi, QelComplex *arg,
                           QelComplex *zeta1, QelComplex *zeta2, QelComplex *asum, QelComplex *bsum, double elim);
void qel_bessel_overflow_test(QelComplex z, double fnu, int kode, int ikflg, int n, QelComplex y[], int *nuf,
                              double tol, double elim, double alim);
void qel_bessel_i_uniform(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int nui, int *nlast,
                          double fnul, double tol, double elim, double alim);
void qel_bessel_i_uniform_debye(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast,
                                double fnul, double tol, double elim, double alim);
void qel_bessel_i_uniform_airy(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast,
                               double fnul, double tol, double elim, double alim);
void qel_bessel_k_uniform(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                          double elim, double alim);
void qel_bessel_k_uniform_debye(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz,
                                double tol, double elim, double alim);
void qel_bessel_k_uniform_airy(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz,
                               double tol, double elim, double alim);

}  // namespace byval
}  // namespace qel

// ---------------------------------------------------------------------------
// The I sequence in the right half plane by the method that suits |z| and
// the order (series, large-|z| expansion, Miller's recurrence, Wronskian
// normalisation, uniform expansions), and K continued into the left half
// plane from zn = -z by a rotation of +pi (mr = +1) or -pi (mr = -1).  nz as
// for the family; a NaN or infinite z or fnu gives -2 and no computation.

namespace qel {

void qel_bessel_i_right_half(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex cy[],
                             int *nz, const double *rl, const double *fnul, const double *tol, const double *elim,
                             const double *alim);
void qel_bessel_k_continuation(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                               QelComplex cy[], int *nz, const double *rl, const double *fnul, const double *tol,
                               const double *elim, const double *alim);

namespace byval {

void qel_bessel_i_right_half(QelComplex z, double fnu, int kode, int n, QelComplex cy[], int *nz, double rl,
                             double fnul, double tol, double elim, double alim);
void qel_bessel_k_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz,
                               double rl, double fnul, double tol, double elim, double alim);

}  // namespace byval

// Failures of the Bi worker.  No public routine decodes them yet (code 0).
inline constexpr WorkerFailure kS17dhfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, DERIV has illegal value: DERIV = ''',A1,'''.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, SCAL has illegal value: SCAL = ''',A1,'''.')"},
    {.ierror = 4, .message = 99997, .lines = "(' ** No computation because abs(Z) =',1P,E13.5,' .GT.',E13.5,'.')"},
    {.ierror = 3,
     .message = 99996,
     .lines = "(' ** Results lack precision because abs(Z) =',1P,E13.5,' .GT.',E13.5,'.')"},
    {.ierror = 5, .message = 99995, .lines = "(' ** No computation - algorithm termination condition not met.')"},
    {.ierror = 2,
     .message = 99994,
     .lines = "(' ** No computation because real(Z) =',1P,E13.5,' is too large when SCAL = ''U''.')"},
};

// Bi(z) (DERIV "F") or Bi'(z) (DERIV "D"), unscaled (SCAL "U") or times
// exp(-|Re zeta|), zeta = (2/3) z^(3/2) (SCAL "S").  IFAIL: 1 an illegal
// letter, 2 overflow (real(z) too large unscaled), 3 the result lacks
// precision (|z| large), 4 |z| too large, 5 no convergence (or a NaN
// argument); after 2, 4 and 5 BI is not defined.
void S17DHF(const char *deriv, int deriv_len, const QelComplex *z, const char *scal, int scal_len, QelComplex *bi,
            char *errbuf, int errbuf_len, int *ifail);

}  // namespace qel

#endif
