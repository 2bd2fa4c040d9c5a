// The Airy function Bi(z) and its derivative for complex z: the power
// series in z^3 for |z| <= 1, and for |z| > 1 the relation of Bi to I of
// orders +-1/3 or +-2/3 at zeta = (2/3) z^(3/2), the negative order by one
// step of the backward recurrence.  Scaled values are times
// exp(-|Re zeta|).
#include <cmath>

#include "foundation/elementary.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

constexpr double kC1 = 0.6149266274460007;   // Bi(0)
constexpr double kC2 = 0.4482883573538264;   // Bi'(0)
constexpr double kCoef = 0.5773502691896257;  // 1/sqrt(3)

AiryOutcome airy_bi(QelComplex z, int fid, int kode, QelComplex *bi) {
  using F = RefFlavour;
  AiryOutcome out;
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
      *bi = {fid == 0 ? kC1 : kC2, 0.0};
      return out;
    }
    QelComplex value;
    if (fid == 0) {
      value = kC1 * s1 + kC2 * (z * s2);
    } else {
      value = kC2 * s2;
      if (az > tol) value = value + (kC1 / (1.0 + fid)) * ((z * z) * s1);
    }
    if (kode == 2) {
      const QelComplex zta = kTwoThirds * (z * F::sqrt(z));
      value = value * math::exp(-std::fabs(zta.re));
    }
    *bi = value;
    return out;
  }

  double fnu = (1.0 + fid) / 3.0;
  AiryLargeArgument large;
  if (!airy_large_argument<F>(z, az, &out, &large)) return out;
  auto [lim, alaz, half, csq, zta] = large;
  double sfac = 1.0;
  const double aa = std::fabs(zta.re);
  if (kode == 1 && aa >= lim.alim) {
    sfac = lim.tol;
    if (aa + 0.25 * alaz > lim.elim) {
      out.end = AiryEnd::kOverflow;
      out.value = z.re;
      return out;
    }
  }
  double fmr = 0.0;
  if (zta.re < 0.0 || z.re <= 0.0) {
    fmr = z.im < 0.0 ? -kPi : kPi;
    zta = -zta;
  }
  QelComplex cy[2] = {kZero, kZero};
  int nz = 0;
  i_right_half<F>(zta, fnu, kode, 1, cy, &nz, lim.rl, lim.fnul, lim.tol, lim.elim, lim.alim);
  if (nz < 0) {
    airy_count_failure(nz, az, half, z.re, &out);
    return out;
  }
  QelComplex s1 = (QelComplex{math::cos(fmr * fnu), math::sin(fmr * fnu)} * cy[0]) * sfac;
  fnu = (2.0 - fid) / 3.0;
  i_right_half<F>(zta, fnu, kode, 2, cy, &nz, lim.rl, lim.fnul, lim.tol, lim.elim, lim.alim);
  if (nz < 0) {
    // The second pair is as necessary as the first: a failure here is not
    // handed back as a result.
    airy_count_failure(nz, az, half, z.re, &out);
    return out;
  }
  cy[0] = cy[0] * sfac;
  cy[1] = cy[1] * sfac;
  // I(fnu - 1) = (2 fnu / zeta) I(fnu) + I(fnu + 1).
  const QelComplex s2 = F::div((fnu + fnu) * cy[0], zta) + cy[1];
  const double a = fmr * (fnu - 1.0);
  s1 = kCoef * (s1 + QelComplex{math::cos(a), math::sin(a)} * s2);
  *bi = (fid == 0 ? csq * s1 : z * s1) * (1.0 / sfac);
  return out;
}

}  // namespace
}  // namespace complex_bessel

void S17DHF(const char *deriv, int deriv_len, const QelComplex *z, const char *scal, int scal_len, QelComplex *bi,
            char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(deriv_len, 1);
  qel_check_char_length(scal_len, 1);
  RefWorkerFrame<kS17dhfFailures> frame("S17DHF", errbuf, errbuf_len);
  const int fid = complex_bessel::deriv_choice(deriv[0]);
  const int kode = complex_bessel::scale_choice(scal[0]);
  if (fid < 0) {
    frame.fail_message<99999>(deriv[0]);
  } else if (kode < 0) {
    frame.fail_message<99998>(scal[0]);
  } else {
    using complex_bessel::AiryEnd;
    const complex_bessel::AiryOutcome out = complex_bessel::airy_bi(*z, fid, kode, bi);
    switch (out.end) {
      case AiryEnd::kValue:
        break;
      case AiryEnd::kOverflow:
        frame.fail_message<99994>(out.value);
        break;
      case AiryEnd::kLostPrecision:
        frame.fail_message<99996>(out.value, out.bound);
        break;
      case AiryEnd::kTooLarge:
        frame.fail_message<99997>(out.value, out.bound);
        break;
      case AiryEnd::kNoTermination:
        frame.fail_message<99995>();
        break;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel
