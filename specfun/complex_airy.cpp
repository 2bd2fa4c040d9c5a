// The Airy function Ai(z) and its derivative for complex z: a power series
// in z^3 for |z| <= 1, and for |z| > 1 the relation of Ai to K of order 1/3
// or 2/3 at zeta = (2/3) z^(3/2), with K continued into the left half
// plane where Re zeta < 0.
#include <cmath>
#include <cstring>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

constexpr double kC1 = 0.3550280538878172;    // Ai(0)
constexpr double kC2 = 0.2588194037928068;    // -Ai'(0)
constexpr double kCoef = 0.18377629847393068;  // 1/(pi sqrt(3))

}  // namespace

template <class F>
void airy_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz, double rl,
                       double tol, double elim, double alim) {
  *nz = 0;
  const QelComplex zn = -z;
  const double az = F::abs(z);
  const double dfnu = fnu + (n - 1);
  int nw = 0;
  auto fail = [&](int count) { *nz = passed_on_count(count); };
  if (az <= 2.0 || az * az * 0.25 <= dfnu + 1.0) {
    // Its count is not looked at: members that underflow are zero.
    i_series<F>(zn, fnu, kode, n, cy, &nw, tol, elim, alim);
  } else if (az >= rl) {
    i_asymptotic<F>(zn, fnu, kode, n, cy, &nw, rl, tol, elim, alim);
    if (nw < 0) return fail(nw);
  } else {
    i_miller<F>(zn, fnu, kode, n, cy, &nw, tol);
    if (nw < 0) return fail(nw);
  }
  // Any nonzero count from the single K member ends the call, a positive one included.
  QelComplex cy2[1];
  k_right_half<F>(zn, fnu, kode, 1, cy2, &nw, tol, elim, alim);
  if (nw != 0) return fail(nw);
  const double sgn = F::continuation_sign(mr);
  // csgn is sgn times i, and for scaled output (kode != 1) also times cos(yy) + i sin(yy), with yy
  // = Im z.
  QelComplex csgn = {0.0, sgn};
  if (kode != 1) {
    const double yy = -zn.im;
    const QelSinCos e = qel_sin_cos(yy);
    csgn = {-sgn * e.sin, sgn * e.cos};
  }
  // cspn is cos + i sin of sgn times the fractional part of fnu, negated for an odd integer part;
  // fnu = 1/3 gives inu = 0, arg = sgn/3 and no negation.
  const int inu = static_cast<int>(fnu);
  const double arg = (fnu - inu) * sgn;
  QelComplex cspn = {math::cos(arg), math::sin(arg)};
  if (inu % 2 != 0) cspn = -cspn;
  QelComplex c1 = cy2[0];
  QelComplex c2 = cy[0];
  // For scaled output continuation_sum adjusts c1 and c2 before they are combined, with ascle as
  // its small-value bound, and its count is added to *nz.
  if (kode != 1) {
    int iuf = 0;
    const double ascle = 1000.0 * F::safe() / tol;
    continuation_sum<F>(zn, &c1, &c2, &nw, ascle, alim, &iuf);
    *nz += nw;
  }
  cy[0] = cspn * c1 + csgn * c2;
}

// Ai (fid 0) or Ai' (fid 1) at z, times exp(zeta) when kode is 2; out.end tells how the call
// ended, and *nz counts a result set to zero by underflow.
template <class F>
AiryOutcome airy_ai(QelComplex z, int fid, int kode, QelComplex *ai, int *nz) {
  AiryOutcome out;
  *nz = 0;
  if (no_modulus(z)) {
    out.end = AiryEnd::kNoTermination;
    return out;
  }
  const double az = F::abs(z);
  const double tol = std::fmax(F::precision(), 1.0e-18);
  if (az <= 1.0) {
    QelComplex s1;
    QelComplex s2;
    if (!qel_airy_power_sums(z, az, fid, tol, &s1, &s2)) {
      // |z| < tol: the leading terms.
      const double aa = 1000.0 * F::safe();
      if (fid == 0) {
        const QelComplex t = az > aa ? kC2 * z : kZero;
        *ai = QelComplex{kC1, 0.0} - t;
      } else {
        const QelComplex t = az > std::sqrt(aa) ? 0.5 * (z * z) : kZero;
        *ai = QelComplex{-kC2, 0.0} + kC1 * t;
      }
      return out;
    }
    QelComplex value;
    // Ai = C1 s1 - C2 z s2; Ai' = -C2 s2 + C1 z^2 s1/2, with 1 + fid = 2.
    if (fid == 0) {
      value = kC1 * s1 - kC2 * (z * s2);
    } else {
      value = -kC2 * s2;
      if (az > tol) value = value + (kC1 / (1.0 + fid)) * ((z * z) * s1);
    }
    if (kode == 2) {
      const QelComplex zta = kTwoThirds * (z * F::sqrt(z));
      QelComplex e;
      (void)F::exp(zta, &e);  // no failure is possible for |z| <= 1
      value = value * e;
    }
    *ai = value;
    return out;
  }

  // For |z| > 1 K is taken of order 1/3 for Ai and 2/3 for Ai'.
  const double fnu = (1.0 + fid) / 3.0;
  AiryLargeArgument large;
  if (!airy_large_argument<F>(z, az, &out, &large)) return out;
  const auto [lim, alaz, half, csq, zta] = large;
  int iflag = 0;
  double sfac = 1.0;
  const double aa = zta.re;
  QelComplex cy[1] = {kZero};
  if (aa >= 0.0 && z.re > 0.0) {
    // Unscaled values with Re zeta >= alim are multiplied by sfac = 1/tol against underflow and
    // divided by it at the end; when -Re zeta - alaz/4 is below -elim even that fails, and the
    // result is 0 with *nz = 1.
    if (kode == 1 && aa >= lim.alim) {
      iflag = 2;
      sfac = 1.0 / lim.tol;
      if (-aa - 0.25 * alaz < -lim.elim) {
        *nz = 1;
        *ai = kZero;
        return out;
      }
    }
    int nw = 0;
    k_right_half<F>(zta, fnu, kode, 1, cy, &nw, lim.tol, lim.elim, lim.alim);
    if (nw < 0) {
      // Not reached for a single member of order 1/3 or 2/3; a result that
      // was not computed is never handed back as a success.
      *nz = 0;
      out.end = AiryEnd::kNoTermination;
      return out;
    }
    *nz = nw;
  } else {
    // Unscaled values with Re zeta <= -alim are multiplied by sfac = tol against overflow; the
    // call ends with kOverflow when -Re zeta + alaz/4 exceeds elim.
    if (kode == 1 && aa <= -lim.alim) {
      iflag = 1;
      sfac = lim.tol;
      if (-aa + 0.25 * alaz > lim.elim) {
        out.end = AiryEnd::kOverflow;
        return out;
      }
    }
    // The side of the continuation follows the sign of Im z; Im z = 0 takes +1.
    const int mr = z.im < 0.0 ? -1 : 1;
    int nn = 0;
    airy_continuation<F>(zta, fnu, kode, mr, 1, cy, &nn, lim.rl, lim.tol, lim.elim, lim.alim);
    if (nn < 0) {
      *nz = 0;
      airy_count_failure(nn, az, half, z.re, &out);
      return out;
    }
    *nz += nn;
  }
  // s1 is scaled by sfac before the factor csq or -z is applied and unscaled only after it, so the
  // product stays in range.
  QelComplex s1 = kCoef * cy[0];
  if (iflag != 0) s1 = s1 * sfac;
  const QelComplex r = fid == 0 ? csq * s1 : -(z * s1);
  *ai = iflag != 0 ? r * (1.0 / sfac) : r;
  return out;
}

// Both flavours are instantiated explicitly, so the templates are emitted in this file.
template void airy_continuation<RefFlavour>(QelComplex, double, int, int, int, QelComplex[], int *, double, double,
                                            double, double);
template void airy_continuation<ValueFlavour>(QelComplex, double, int, int, int, QelComplex[], int *, double,
                                              double, double, double);
template AiryOutcome airy_ai<RefFlavour>(QelComplex, int, int, QelComplex *, int *);
template AiryOutcome airy_ai<ValueFlavour>(QelComplex, int, int, QelComplex *, int *);

namespace {

// Rows raised by fail_row and fail_row_letter by index; the first number is the error code, shared
// by the two letter checks.
constexpr ValueWorkerFailure kS17dgfValueFailures[] = {
    {1, " ** On entry, DERIV has illegal value: DERIV = '%1.1s'"},
    {1, " ** On entry, SCALE has illegal value: SCALE = '%1.1s'"},
    {4, " ** No computation because abs(Z) = %13.5e .GT.%13.5e"},
    {3, " ** Results lack precision because abs(Z) = %13.5e .GT.%13.5e"},
    {5, " ** No computation - algorithm termination condition not met."},
    {2, " ** No computation because real(ZTA) too large, where ZTA = (2/3)*Z**(3/2)."},
};

using S17dgf = TwinFrames<kS17dgfFailures, kS17dgfValueFailures>;

// S17DGF in either flavour, its failures raised on the flavour's frame.
template <class F, class Frame>
void s17dgf_body(Frame &frame, const char *deriv, QelComplex z, const char *scal, QelComplex *ai, int *nz) {
  *nz = 0;
  // A negative choice marks a letter that is not accepted; deriv is checked before scal.
  const int fid = deriv_choice(deriv[0]);
  const int kode = scale_choice(scal[0]);
  if (fid < 0) {
    fail_row_letter<0>(frame, deriv[0]);
  } else if (kode < 0) {
    fail_row_letter<1>(frame, scal[0]);
  } else {
    const AiryOutcome out = airy_ai<F>(z, fid, kode, ai, nz);
    // Each end other than kValue raises its own row; kLostPrecision and kTooLarge pass out.value
    // and out.bound into the message.
    switch (out.end) {
      case AiryEnd::kValue:
        break;
      case AiryEnd::kOverflow:
        fail_row<5>(frame);
        break;
      case AiryEnd::kLostPrecision:
        fail_row<3>(frame, out.value, out.bound);
        break;
      case AiryEnd::kTooLarge:
        fail_row<2>(frame, out.value, out.bound);
        break;
      case AiryEnd::kNoTermination:
        fail_row<4>(frame);
        break;
    }
  }
}

}  // namespace
}  // namespace complex_bessel

// Sums of z^(3k) over products of divisors: s1 uses 2*3, 5*6, 8*9 for fid 0 and 3*5, 6*8 for fid
// 1, s2 uses 3*4, 6*7 for fid 0 and 1*3, 4*6 for fid 1. Returns false, sums 1, when |z| < tol, and
// true with sums 1 when |z|^3 < tol.
bool qel_airy_power_sums(QelComplex z, double az, int fid, double tol, QelComplex *s1, QelComplex *s2) {
  using namespace complex_bessel;
  *s1 = kOne;
  *s2 = kOne;
  if (az < tol) return false;
  const double aa = az * az;
  if (aa < tol / az) return true;
  QelComplex trm1 = kOne;
  QelComplex trm2 = kOne;
  double atrm = 1.0;
  const QelComplex z3 = (z * z) * z;
  const double az3 = az * aa;
  double d1 = (2.0 + fid) * (3.0 + fid + fid);
  double d2 = (3.0 - fid - fid) * (4.0 - fid);
  double ad = std::fmin(d1, d2);
  // ak and bk are the gaps between successive divisors and grow by 18 each term, so d1 at fid 0
  // runs 6, 30, 72.
  double ak = 24.0 + 9.0 * fid;
  double bk = 30.0 - 9.0 * fid;
  for (int k = 1; k <= 25; ++k) {
    trm1 = trm1 * z3 * (1.0 / d1);
    *s1 = *s1 + trm1;
    trm2 = trm2 * z3 * (1.0 / d2);
    *s2 = *s2 + trm2;
    // atrm bounds both term moduli by dividing by the smaller divisor; once atrm < tol*ad the next
    // term, atrm*|z|^3/ad, is below tol for |z| <= 1, and at most 25 terms are summed.
    atrm = atrm * az3 / ad;
    d1 += ak;
    d2 += bk;
    ad = std::fmin(d1, d2);
    if (atrm < tol * ad) break;
    ak += 18.0;
    bk += 18.0;
  }
  return true;
}

// By-reference entry to the same continuation: each scalar is read through its pointer.
void qel_airy_continuation(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                           QelComplex cy[], int *nz, const double *rl, const double *tol, const double *elim,
                           const double *alim) {
  complex_bessel::airy_continuation<complex_bessel::RefFlavour>(*z, *fnu, *kode, *mr, *n, cy, nz, *rl, *tol, *elim,
                                                                *alim);
}

// Both character arguments must have length 1, and only their first letters are read; failures
// reach errbuf and ifail through the frame's finish.
void S17DGF(const char *deriv, int deriv_len, const QelComplex *z, const char *scal, int scal_len, QelComplex *ai,
            int *nz, char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(deriv_len, 1);
  qel_check_char_length(scal_len, 1);
  complex_bessel::S17dgf::Ref frame("S17DGF", errbuf, errbuf_len);
  complex_bessel::s17dgf_body<complex_bessel::RefFlavour>(frame, deriv, *z, scal, ai, nz);
  frame.finish(ifail);
}

namespace byval {

void qel_airy_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz, double rl,
                           double tol, double elim, double alim) {
  complex_bessel::airy_continuation<complex_bessel::ValueFlavour>(z, fnu, kode, mr, n, cy, nz, rl, tol, elim, alim);
}

// By-value twin: the length arguments are unused, and finish, given the incoming *ifail, yields
// the code that is stored and returned.
int S17DGF(const char *deriv, QelComplex z, const char *scal, QelComplex *ai, int *nz, int *ifail, int deriv_len,
           int scal_len) {
  (void)deriv_len;
  (void)scal_len;
  complex_bessel::S17dgf::Value frame("S17DGF");
  complex_bessel::s17dgf_body<complex_bessel::ValueFlavour>(frame, deriv, z, scal, ai, nz);
  *ifail = frame.finish(*ifail);
  return *ifail;
}

}  // namespace byval
}  // namespace qel
