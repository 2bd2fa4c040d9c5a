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
// >= 0 the members set to zero because they underflow, or one of the
// negative counts below.
#pragma once

#include "foundation/qel_foundation.h"
#include "foundation/worker_frame.h"

namespace qel {

// The failures an internal routine of the family reports as its count nz.
inline constexpr int kNzOverflow = -1;       // the sequence overflows
inline constexpr int kNzNoConvergence = -2;  // a series, expansion or recurrence did not converge
inline constexpr int kNzExpFailed = -3;      // the complex exponential failed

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

// The failure rows that several workers of the family share, each with
// its public code and text; the callers give the failure and message
// numbers, which differ from worker to worker.  A row without a public
// code (the letters) cannot reach a public routine, which passes only
// valid letters.
namespace complex_bessel_rows {

constexpr WorkerFailure zero_z(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, Z = (0.0,0.0).')",
          .code = QE_COMPLEX_ZERO,
          .text = "QE_COMPLEX_ZERO:\n    On entry, z = (0.0,0.0)."};
}
constexpr WorkerFailure negative_order(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, FNU .LT. 0: FNU = ',E13.5,'.')",
          .code = QE_REAL,
          .text = "QE_REAL:\n    On entry, fnu = %s.\nConstraint: fnu >= 0."};
}
constexpr WorkerFailure scale_letter(int message) {
  return {.ierror = 1, .message = message, .lines = "(' ** On entry, SCAL has an illegal value: SCAL = ''',A1,'''.')"};
}
constexpr WorkerFailure count(int message) {
  return {.ierror = 1,
          .message = message,
          .lines = "(' ** On entry, N .LE. 0: N = ',I16,'.')",
          .code = QE_INT,
          .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."};
}
constexpr WorkerFailure az_beyond_bound(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** No computation because abs(Z) =',1P,E13.5,' .GT.',E13.5,'.')",
          .code = QE_TOTAL_PRECISION_LOSS,
          .text = "QE_TOTAL_PRECISION_LOSS:\n    No computation because abs(z) = %s > %s."};
}
constexpr WorkerFailure fn_beyond_bound(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** No computation because FNU+N-1 =',1P,E13.5,' .GT.',E13.5,'.')",
          .code = QE_TOTAL_PRECISION_LOSS,
          .text = "QE_TOTAL_PRECISION_LOSS:\n    No computation because fnu + n - 1 = %s > %s."};
}
constexpr WorkerFailure az_precision_loss(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** Results lack precision because abs(Z) =',1P,E13.5,' .GT.',E13.5,'.')",
          .code = QW_SOME_PRECISION_LOSS,
          .text = "QW_SOME_PRECISION_LOSS:\n    Results lack precision because abs(z) = %s > %s."};
}
// The order's warning of K and J (the Hankel worker words its own).
constexpr WorkerFailure fn_precision_loss(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** Results lack precision because FNU+N-1 =',1P,E13.5,' .GT.',E13.5,'.')",
          .code = QW_SOME_PRECISION_LOSS,
          .text = "QW_SOME_PRECISION_LOSS:\n    Results lack precision because fnu + n - 1 = %s > %s."};
}
constexpr WorkerFailure fn_too_large(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** No computation because FNU+N-1 =',1P,E13.5,' is too large.')",
          .code = QE_OVERFLOW_LIKELY,
          .text = "QE_OVERFLOW_LIKELY:\n    No computation because fnu + n - 1 = %s is too large."};
}
// |z| below the underflow limit; the two workers space their lines apart.
constexpr WorkerFailure az_too_small(int ierror, int message, const char *lines) {
  return {.ierror = ierror,
          .message = message,
          .lines = lines,
          .code = QE_OVERFLOW_LIKELY,
          .text = "QE_OVERFLOW_LIKELY:\n    No computation because abs(z) = %s < %s."};
}
constexpr WorkerFailure termination(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** No computation - algorithm termination condition not met.')",
          .code = QE_TERMINATION_FAILURE,
          .text = "QE_TERMINATION_FAILURE:\n    No computation - algorithm termination condition not met."};
}
// The Airy workers' letters.
constexpr WorkerFailure airy_deriv_letter() {
  return {.ierror = 1, .message = 99999, .lines = "(' ** On entry, DERIV has illegal value: DERIV = ''',A1,'''.')"};
}
constexpr WorkerFailure airy_scale_letter() {
  return {.ierror = 1, .message = 99998, .lines = "(' ** On entry, SCAL has illegal value: SCAL = ''',A1,'''.')"};
}

}  // namespace complex_bessel_rows

// Failures of the by-reference Airy worker and their public messages.
inline constexpr WorkerFailure kS17dgfFailures[] = {
    complex_bessel_rows::airy_deriv_letter(),
    complex_bessel_rows::airy_scale_letter(),
    complex_bessel_rows::az_beyond_bound(4, 99997),
    complex_bessel_rows::az_precision_loss(3, 99996),
    complex_bessel_rows::termination(5, 99995),
    {.ierror = 2,
     .message = 99994,
     .lines = "(' ** No computation because real(ZTA) too large, where ZTA = (2/3)*Z**(3/2).')",
     .code = QE_OVERFLOW_LIKELY,
     .text = "QE_OVERFLOW_LIKELY:\n    No computation because omega.re too large, where omega = (2/3) * "
             "z^((3/2))."},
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
// qel_bessel_overflow_test: nuf kNzOverflow the sequence overflows, n all
// members underflow (set to zero), 0 < k < n (I only) the top k members
// underflow, 0 on scale.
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
// for the family; a NaN or infinite z or fnu gives kNzNoConvergence and no
// computation.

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

// Failures of the Bi worker and their public messages.
inline constexpr WorkerFailure kS17dhfFailures[] = {
    complex_bessel_rows::airy_deriv_letter(),
    complex_bessel_rows::airy_scale_letter(),
    complex_bessel_rows::az_beyond_bound(4, 99997),
    complex_bessel_rows::az_precision_loss(3, 99996),
    complex_bessel_rows::termination(5, 99995),
    {.ierror = 2,
     .message = 99994,
     .lines = "(' ** No computation because real(Z) =',1P,E13.5,' is too large when SCAL = ''U''.')",
     .code = QE_OVERFLOW_LIKELY,
     .text = "QE_OVERFLOW_LIKELY:\n    No computation because z.re = %s is too large when scal = "
             "Qel_UnscaleRes."},
};

// Bi(z) (DERIV "F") or Bi'(z) (DERIV "D"), unscaled (SCAL "U") or times
// exp(-|Re zeta|), zeta = (2/3) z^(3/2) (SCAL "S").  IFAIL: 1 an illegal
// letter, 2 overflow (real(z) too large unscaled), 3 the result lacks
// precision (|z| large), 4 |z| too large, 5 no convergence (or a NaN
// argument); after 2, 4 and 5 BI is not defined.
void S17DHF(const char *deriv, int deriv_len, const QelComplex *z, const char *scal, int scal_len, QelComplex *bi,
            char *errbuf, int errbuf_len, int *ifail);

// ---------------------------------------------------------------------------
// The workers of the sequences: H(1) or H(2) (S17DLF), K (S18DCF), J
// (S17DEF) and Y (S17DCF) of orders fnu, fnu+1, ..., fnu+n-1 at complex z,
// and the J functions of orders a, a+s, ..., a+nl (S18GKF).  The rows hold
// each worker's failures and the public routine's message for it; a
// failure that names the scaling letter cannot reach the public routine
// (code 0).

inline constexpr WorkerFailure kS17dlfFailures[] = {
    complex_bessel_rows::zero_z(99999),
    complex_bessel_rows::negative_order(99998),
    complex_bessel_rows::scale_letter(99997),
    complex_bessel_rows::count(99996),
    {.ierror = 1,
     .message = 99995,
     .lines = "(' ** On entry, M has illegal value: M = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m has illegal value: m = %s."},
    complex_bessel_rows::az_beyond_bound(5, 99988),
    complex_bessel_rows::fn_beyond_bound(5, 99989),
    complex_bessel_rows::az_precision_loss(4, 99994),
    {.ierror = 4,
     .message = 99993,
     .lines = "(' ** Results lack precision, FNU+N-1 =',1P,E13.5,' .GT.',E13.5,'.')",
     .code = QW_SOME_PRECISION_LOSS,
     .text = "QW_SOME_PRECISION_LOSS:\n    Results lack precision, fnu + n - 1 = %s > %s."},
    complex_bessel_rows::fn_too_large(3, 99991),
    complex_bessel_rows::az_too_small(2, 99990, "(' ** No computation because abs(Z) =',1P,E13.5,' .LT. ',E13.5,'.')"),
    complex_bessel_rows::termination(6, 99992),
};

// S17DCF's own failures are its argument checks, with the message numbers
// and lines of the first four rows of S17DLF; every other failure is the
// record of one of its two S17DLF calls, so S17DCF and its public routine
// use the rows of S17DLF.

inline constexpr WorkerFailure kS18dcfFailures[] = {
    complex_bessel_rows::zero_z(99999),
    complex_bessel_rows::negative_order(99998),
    complex_bessel_rows::scale_letter(99997),
    complex_bessel_rows::count(99996),
    complex_bessel_rows::az_beyond_bound(5, 99989),
    complex_bessel_rows::fn_beyond_bound(5, 99990),
    complex_bessel_rows::az_precision_loss(4, 99995),
    complex_bessel_rows::fn_precision_loss(4, 99994),
    complex_bessel_rows::fn_too_large(3, 99992),
    complex_bessel_rows::az_too_small(2, 99991, "(' ** No computation because abs(Z) =',1P,E13.5,' .LT.',E13.5,'.')"),
    complex_bessel_rows::termination(6, 99993),
};

inline constexpr WorkerFailure kS17defFailures[] = {
    complex_bessel_rows::negative_order(99999),
    complex_bessel_rows::scale_letter(99998),
    complex_bessel_rows::count(99997),
    complex_bessel_rows::az_beyond_bound(4, 99991),
    complex_bessel_rows::fn_beyond_bound(4, 99992),
    complex_bessel_rows::az_precision_loss(3, 99996),
    complex_bessel_rows::fn_precision_loss(3, 99995),
    {.ierror = 2,
     .message = 99993,
     .lines = "(' ** No computation because imag(Z) =',1P,E13.5,' .GT.',1P,E12.5,', SCAL = ''U''.')",
     .code = QE_OVERFLOW_LIKELY,
     .text = "QE_OVERFLOW_LIKELY:\n    No computation because imag(z) = %s > %s, scal = Qel_UnscaleRes."},
    complex_bessel_rows::termination(5, 99994),
};

inline constexpr WorkerFailure kS18gkfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, Z .eq. (0.0,0.0) when NL .lt. 0: NL = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, z = (0.0,0.0) when nl < 0: nl = %s."},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, A .lt. 0.0: A = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, a = %s.\nConstraint: a >= 0.0."},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, A .ge. 1.0: A = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, a = %s.\nConstraint: a < 1.0."},
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, abs(NL) .gt. 101: abs(NL) = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, abs(nl) = %s.\nConstraint: abs(nl) <= 101."},
    {.ierror = 2,
     .message = 99995,
     .lines = "(' ** Computation abandoned due to the likelihood of overflow.')",
     .code = QE_OVERFLOW_LIKELY,
     .text = "QE_OVERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of overflow."},
    {.ierror = 3,
     .message = 99994,
     .lines = "(' ** Computation completed but some precision has been lost.')",
     .code = QW_SOME_PRECISION_LOSS,
     .text = "QW_SOME_PRECISION_LOSS:\n    Computation completed but some precision has been lost."},
    {.ierror = 4,
     .message = 99993,
     .lines = "(' ** Computation abandoned due to total loss of precision.')",
     .code = QE_TOTAL_PRECISION_LOSS,
     .text = "QE_TOTAL_PRECISION_LOSS:\n    Computation abandoned due to total loss of precision."},
    {.ierror = 5,
     .message = 99992,
     .lines = "(' ** Computation abandoned due to failure to satisfy the termination condition.')",
     .code = QE_TERMINATION_FAILURE,
     .text = "QE_TERMINATION_FAILURE:\n    Computation abandoned due to failure to satisfy the termination "
             "condition."},
};

// H(M) (M 1 or 2), times exp(-i z) or exp(i z) when SCAL is "S".  IFAIL: 1
// an argument error, 2 |z| too small (overflow), 3 overflow, 4 warning:
// half the digits lost (results computed), 5 |z| or the order too large, 6
// no convergence (or a NaN argument).
void S17DLF(const int *m, const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len,
            QelComplex cy[], int *nz, char *errbuf, int errbuf_len, int *ifail);
// K, times exp(z) when scaled.  IFAIL as for S17DLF.
void S18DCF(const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len, QelComplex cy[],
            int *nz, char *errbuf, int errbuf_len, int *ifail);
// J, times exp(-|Im z|) when scaled; z = 0 is allowed.  IFAIL: 1 an argument
// error, 2 overflow (|Im z| too large unscaled), 3 warning, 4 |z| or the
// order too large, 5 no convergence (or a NaN argument).
void S17DEF(const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len, QelComplex cy[],
            int *nz, char *errbuf, int errbuf_len, int *ifail);
// Y, times exp(-|Im z|) when scaled, from H(1) and H(2) (the second into
// the workspace cwrk[n]).  IFAIL: 1 an argument error, else that of S17DLF.
void S17DCF(const double *fnu, const QelComplex *z, const int *n, const char *scal, int scal_len, QelComplex cy[],
            int *nz, QelComplex cwrk[], char *errbuf, int errbuf_len, int *ifail);
// J of orders a, a+s, ..., a+nl (s the sign of nl, +1 for nl = 0) into
// b[|nl|+1], 0 <= a < 1, |nl| <= 101; negative orders by reflection with Y.
// IFAIL: 1 an argument error, 2 overflow, 3 warning, 4 total loss of
// precision, 5 no convergence; after 2, 4, 5 the members before the failing
// one are in b.
void S18GKF(const QelComplex *z, const double *a, const int *nl, QelComplex b[], char *errbuf, int errbuf_len,
            int *ifail);

namespace byval {

// The by-value workers: the same computations, the failure number returned
// and stored in *ifail, messages printed as the caller's IFAIL asks.
int S17DLF(int m, double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, int *ifail,
           int scal_len);
int S17DEF(double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, int *ifail, int scal_len);
int S17DCF(double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, QelComplex *cwrk, int *ifail,
           int scal_len);

}  // namespace byval

}  // namespace qel
