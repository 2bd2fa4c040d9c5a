// The two flavours of the complex Bessel family as policies, and the
// routines of the family as templates over them.
//
// A flavour supplies what differs between the two copies of the family:
// the machine constants, complex division, logarithm, square root and
// modulus, the complex exponential with range checks (and how it ended),
// ln Gamma, and the sign of the continuation formulas.  Every
// routine is one template, explicitly instantiated for both flavours in
// its own file; the named functions of specfun/internal_complex_bessel.h call the
// instantiations.  A routine added later to the family follows the same
// pattern: a template `name<F>` declared here, defined and instantiated in
// its file, and two thin named functions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "specfun/internal_complex_arith.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/internal.h"

namespace qel::complex_bessel {

// Plain complex arithmetic (no scaling): sums, differences, products and
// products with a real.
inline QelComplex operator+(QelComplex a, QelComplex b) { return {a.re + b.re, a.im + b.im}; }
inline QelComplex operator-(QelComplex a, QelComplex b) { return {a.re - b.re, a.im - b.im}; }
inline QelComplex operator-(QelComplex a) { return {-a.re, -a.im}; }
inline QelComplex operator*(QelComplex a, QelComplex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline QelComplex operator*(double s, QelComplex a) { return {s * a.re, s * a.im}; }
inline QelComplex operator*(QelComplex a, double s) { return {a.re * s, a.im * s}; }
inline QelComplex conj(QelComplex a) { return {a.re, -a.im}; }
inline bool is_zero(QelComplex a) { return a.re == 0.0 && a.im == 0.0; }
// An argument without a modulus (a NaN part, or both parts infinite): it
// meets no termination test, so nothing is computed from it.
inline bool no_modulus(QelComplex a) {
  return std::isnan(a.re) || std::isnan(a.im) || (std::isinf(a.re) && std::isinf(a.im));
}
inline constexpr QelComplex kZero = {0.0, 0.0};
inline constexpr QelComplex kOne = {1.0, 0.0};
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

// The by-reference flavour: the by-reference machine constants, the _f
// complex helpers, the exponential of S01EAF by reference and S14ABF with
// IFAIL 0.
struct RefFlavour : qel::RefFlavour {
  // The separate copy of the safe minimum that the Miller routine reads.
  static double safe_miller() { return qel_safe_range_2(); }
  static double max_trig() {
    const int ignored = 0;
    return qel_max_trig_arg(&ignored);
  }
  static double half_max_integer() {
    const int ignored = 0;
    return 0.5 * qel_max_integer(&ignored);
  }
  static int exponent_range() { return std::min(std::abs(qel_min_exponent()), std::abs(qel_max_exponent())); }
  static int digits_less_one() { return qel_mantissa_digits() - 1; }
  static double log10_base() { return math::log10(static_cast<double>(qel_float_base())); }
  // The bits of precision in decimal digits times log2(10), for the start
  // index of the K recurrence.
  static double precision_bits() { return digits_less_one() * log10_base() * 3.321928094; }

  static QelComplex div(QelComplex a, QelComplex b) { return qel_complex_div_f(a, b); }
  static QelComplex log(QelComplex z) { return qel_complex_log_f(&z); }
  static QelComplex sqrt(QelComplex z) { return qel_complex_sqrt_f(&z); }
  static double abs(QelComplex z) { return qel_hypot_f(&z); }
  // exp(z) into *r, with the range checks of S01EAF; how it ended.
  static ComplexExpOutcome exp(QelComplex z, QelComplex *r) {
    ComplexExpOutcome outcome = ComplexExpOutcome::kValue;
    *r = qel_checked_exp_f(z, &outcome);
    return outcome;
  }
  // ln Gamma(x), x > 0: S14ABF with IFAIL 0 (a failure ends the process).
  static double lgamma(double x) {
    QelCodedError record = {};
    int ifail = 0;
    return S14ABF(&x, record, kCodedErrorLength, &ifail);
  }
  // -pi with the sign of mr.
  static double continuation_sign(int mr) { return -qel_sign(kPi, static_cast<double>(mr)); }
};

// The by-value flavour: x02ajc, x02akc, x02alc, 2^64 and integer constants
// fixed at the values of the by-reference set, the by-value complex
// helpers, the exponential of S01EAF by value and s14abc with a silent
// local record.
struct ValueFlavour : qel::ValueFlavour {
  static double safe_miller() { return x02akc(); }
  static double max_trig() { return qel_largest_trig_arg(); }
  static double half_max_integer() { return 1073741823.5; }
  static int exponent_range() { return 1021; }
  static int digits_less_one() { return 52; }
  static double log10_base() { return math::log10(2.0); }
  static double precision_bits() { return math::log10(2.0) * 172.740260888; }

  static QelComplex div(QelComplex a, QelComplex b) { return qel_complex_div(a, b); }
  static QelComplex log(QelComplex z) { return qel_complex_log(z); }
  static QelComplex sqrt(QelComplex z) { return qel_complex_sqrt(z); }
  static double abs(QelComplex z) { return qel_hypot(z.re, z.im); }
  static ComplexExpOutcome exp(QelComplex z, QelComplex *r) {
    ComplexExpOutcome outcome = ComplexExpOutcome::kValue;
    *r = byval::qel_checked_exp(z, &outcome);
    return outcome;
  }
  static double lgamma(double x) {
    QelErrorRecord record{};
    record.code = 0;
    record.print = 0;
    record.handler = nullptr;
    return s14abc(x, &record);
  }
  // -pi when mr > 0, else +pi.
  static double continuation_sign(int mr) { return mr > 0 ? -kPi : kPi; }
};

// The outcomes of the complex exponential that end a routine (less than
// half precision is accepted).
inline bool exp_failed(ComplexExpOutcome outcome) {
  return outcome != ComplexExpOutcome::kValue && outcome != ComplexExpOutcome::kHalfPrecision;
}

// What a negative count nz of an internal routine reports.
enum class CountFailure { kOverflow, kNoConvergence, kExpFailed };
inline CountFailure count_failure_of(int nz) {
  if (nz == kNzExpFailed) return CountFailure::kExpFailed;
  if (nz == kNzNoConvergence) return CountFailure::kNoConvergence;
  return CountFailure::kOverflow;
}
// The negative count of an inner routine as its caller's own count:
// kNzNoConvergence and kNzExpFailed as they are, any other as kNzOverflow.
inline int passed_on_count(int nw) {
  return (nw == kNzNoConvergence || nw == kNzExpFailed) ? nw : kNzOverflow;
}

template <class F>
ComplexBesselLimits limits();

template <class F>
void underflow_check(QelComplex y, int *nz, double ascle, double tol);
template <class F>
void continuation_sum(QelComplex zr, QelComplex *s1, QelComplex *s2, int *nz, double ascle, double alim, int *iuf);

template <class F>
void k_right_half(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol, double elim,
                  double alim);
template <class F>
void k_rescale(QelComplex zr, double fnu, int n, QelComplex y[], int *nz, QelComplex rz, double ascle, double tol,
               double elim);
void sinh_cosh(QelComplex z, QelComplex *shz, QelComplex *chz);

template <class F>
void i_series(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol, double elim,
              double alim);
template <class F>
void i_asymptotic(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double rl, double tol,
                  double elim, double alim);
template <class F>
void i_miller(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol);
template <class F>
void i_wronskian(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, QelComplex cw[], double tol,
                 double elim, double alim);
// True when the ratios were formed (see qel_bessel_i_ratios).
template <class F>
bool i_ratios(QelComplex z, double fnu, int n, QelComplex cy[], double tol);

template <class F>
void airy_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz, double rl,
                       double tol, double elim, double alim);

// How an Airy computation (Ai and Bi, both flavours) ended; the workers
// raise the failure of each.
enum class AiryEnd {
  kValue,          // the result is set
  kOverflow,       // no computation: Re zeta (Ai) or Re z (Bi) too large
  kLostPrecision,  // the result is set, |z| beyond the square root of its bound
  kTooLarge,       // no computation: |z| beyond its bound (or an exponential failed)
  kNoTermination,  // no computation: an iteration did not end, or z has no modulus
};

// The end of an Airy computation and the values of its message.
struct AiryOutcome {
  AiryEnd end = AiryEnd::kValue;
  double value = 0;  // |z| (kLostPrecision, kTooLarge), Re z (kOverflow of Bi)
  double bound = 0;  // the bound |z| exceeded
};

// The end of an Airy computation after the negative count nz of an inner
// routine: |z| too large after a failed exponential (with |z| and the
// square root of its bound), an overflow (with Re z, which Bi's message
// shows), or no termination.
inline void airy_count_failure(int nz, double az, double half, double re_z, AiryOutcome *out) {
  switch (count_failure_of(nz)) {
    case CountFailure::kExpFailed:
      out->end = AiryEnd::kTooLarge;
      out->value = az;
      out->bound = half;
      break;
    case CountFailure::kOverflow:
      out->end = AiryEnd::kOverflow;
      out->value = re_z;
      break;
    case CountFailure::kNoConvergence:
      out->end = AiryEnd::kNoTermination;
      break;
  }
}

// The workers' letters: fid 0 for "F"/"f" (the function), 1 for "D"/"d"
// (the derivative); kode 1 for "U"/"u" (unscaled), 2 for "S"/"s" (scaled);
// -1 for any other letter.
inline int deriv_choice(char c) { return (c == 'F' || c == 'f') ? 0 : (c == 'D' || c == 'd') ? 1 : -1; }
inline int scale_choice(char c) { return (c == 'U' || c == 'u') ? 1 : (c == 'S' || c == 's') ? 2 : -1; }

inline constexpr double kTwoThirds = 0.6666666666666666;

// What the Airy workers share for |z| > 1.
struct AiryLargeArgument {
  ComplexBesselLimits lim;
  double alaz;     // ln |z|
  double half;     // the square root of the bound on |z|
  QelComplex csq;  // sqrt(z)
  QelComplex zta;  // (2/3) z^(3/2), Re made -|Re| for Re z < 0, 0 on the negative real axis
};

// The opening of the Airy workers for |z| = az > 1: the bound on |z|
// (kTooLarge in out, returns false: no computation) and the warning
// kLostPrecision beyond its square root, then zeta.
template <class F>
bool airy_large_argument(QelComplex z, double az, AiryOutcome *out, AiryLargeArgument *a) {
  a->lim = limits<F>();
  a->alaz = math::log(az);
  const double bound2 = math::pow(a->lim.bound, kTwoThirds);
  if (az > bound2) {
    out->end = AiryEnd::kTooLarge;
    out->value = az;
    out->bound = bound2;
    return false;
  }
  a->half = std::sqrt(bound2);
  if (az > a->half) {
    out->end = AiryEnd::kLostPrecision;
    out->value = az;
    out->bound = a->half;
  }
  a->csq = F::sqrt(z);
  a->zta = kTwoThirds * (z * a->csq);
  if (z.re < 0.0) a->zta.re = -std::fabs(a->zta.re);
  if (z.im == 0.0 && z.re <= 0.0) a->zta.re = 0.0;
  return true;
}
template <class F>
AiryOutcome airy_ai(QelComplex z, int fid, int kode, QelComplex *ai, int *nz);

// Large orders: the expansion terms, the pre-test, and the I and K
// sequences by the uniform expansions.
template <class F>
void debye_terms(QelComplex z, double fnu, int ikflg, int ipmtr, double tol, int *init, QelComplex *phi,
                 QelComplex *zeta1, QelComplex *zeta2, QelComplex *sum, QelComplex work[16], double elim);
template <class F>
void airy_terms(QelComplex z, double fnu, int ipmtr, double tol, QelComplex *phi, QelComplex *arg,
                QelComplex *zeta1, QelComplex *zeta2, QelComplex *asum, QelComplex *bsum, double elim);
template <class F>
void overflow_test(QelComplex z, double fnu, int kode, int ikflg, int n, QelComplex y[], int *nuf, double tol,
                   double elim, double alim);
template <class F>
void i_uniform(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int nui, int *nlast, double fnul,
               double tol, double elim, double alim);
template <class F>
void i_uniform_debye(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast, double fnul,
                     double tol, double elim, double alim);
template <class F>
void i_uniform_airy(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast, double fnul,
                    double tol, double elim, double alim);
template <class F>
void k_uniform(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol, double elim,
               double alim);
template <class F>
void k_uniform_debye(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                     double elim, double alim);
template <class F>
void k_uniform_airy(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                    double elim, double alim);
// The three scale levels of a recurrence, index 1..3 (0 unused): values
// near underflow held times 1/tol, ordinary values, values near overflow
// held times tol.  css scales a fresh value, csr restores it; a level is
// left for the next when a value exceeds bry.
template <class F>
struct ScaleLevels {
  double css[4];
  double csr[4];
  double bry[4];
  explicit ScaleLevels(double tol)
      : css{0.0, 1.0 / tol, 1.0, tol},
        csr{0.0, tol, 1.0, 1.0 / tol},
        bry{0.0, 1000.0 * F::safe() / tol, 0.0, F::largest()} {
    bry[2] = 1.0 / bry[1];
  }
  // Moves a recurrence (s1, s2) with multiplier c up one scale level once
  // its latest member (s2 times c) exceeds the level's bound ascle; the top
  // level stays where it is.
  void raise(QelComplex member, int *level, double *ascle, double *c, QelComplex *s1, QelComplex *s2) const {
    if (*level >= 3) return;
    if (std::fmax(std::fabs(member.re), std::fabs(member.im)) <= *ascle) return;
    ++*level;
    *ascle = bry[*level];
    *s1 = *s1 * *c;
    *s1 = *s1 * css[*level];
    *s2 = member * css[*level];
    *c = csr[*level];
  }
};
// The scaled Airy function Ai (fid 0) or Ai' (fid 1) from the flavour's
// Airy worker with IFAIL 1; its failure and underflow flag are not used.
template <class F>
QelComplex scaled_airy(int fid, QelComplex z);

}  // namespace qel::complex_bessel

namespace qel::complex_bessel {

// The I sequence in the right half plane by the method that suits, and K
// continued into the left half plane.
template <class F>
void i_right_half(QelComplex z, double fnu, int kode, int n, QelComplex cy[], int *nz, double rl, double fnul,
                  double tol, double elim, double alim);
template <class F>
void k_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz, double rl,
                    double fnul, double tol, double elim, double alim);

}  // namespace qel::complex_bessel
