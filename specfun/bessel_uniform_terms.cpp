// The ingredients of the uniform asymptotic expansions of the Bessel
// functions for large order nu: the Debye-type terms (phi, the exponent in
// two parts and the sum of the Debye polynomials) for I and K away from
// the turning point z = nu, and the Airy-type parameters (phi, the Airy
// argument, the exponent and the sums A and B) that stay valid through it.
#include <cmath>

#include "foundation/elementary.h"
#include "specfun/bessel_uniform_tables.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

using tables::kAiryAlfa;
using tables::kAiryBeta;
using tables::kAiryLambda;
using tables::kAiryMu;
using tables::kAiryZetaSeries;
using tables::kDebyeCoefficients;

// 1/sqrt(2 pi) for I (ikflg 1), sqrt(pi/2) for K (ikflg 2).
constexpr QelComplex kDebyeConstant[2] = {{0.3989422804014327, 0.0}, {1.2533141373155003, 0.0}};
// Angle given to zth in airy_terms when it lies in the fourth quadrant (re >= 0, im < 0); after
// scaling by 2/3 it becomes pi, so zeta there points along the negative real axis.
constexpr double kThreeHalvesPi = 4.71238898038469;
constexpr double kOneThird = 0.3333333333333333;

}  // namespace

// When *init is 0 it builds the terms into work[0..*init-1] and sqrt(r) into work[15]; when *init
// is nonzero it only re-sums those cached terms. A new z or fnu therefore needs *init reset to 0,
// or the old terms are reused unchanged.
template <class F>
void debye_terms(QelComplex z, double fnu, int ikflg, int ipmtr, double tol, int *init, QelComplex *phi,
                 QelComplex *zeta1, QelComplex *zeta2, QelComplex *sum, QelComplex work[16], double elim) {
  if (*init == 0) {
    const double rfn = 1.0 / fnu;
    // A component far below the order is of no weight: it is dropped, and
    // when both are, the order is too large for the argument.
    const double ac = fnu * math::exp(-elim);
    double x = z.re;
    double y = z.im;
    if (std::fabs(x) < ac) x = 0.0;
    if (std::fabs(y) < ac) y = 0.0;
    // Both parts dropped: zeta1 - zeta2 = 2*elim, well beyond elim. *init stays 0, and *sum and
    // work are not written.
    if (x == 0.0 && y == 0.0) {
      *phi = kOne;
      *zeta1 = {2.0 * elim + fnu, 0.0};
      *zeta2 = {fnu, 0.0};
      return;
    }
    // With t = z/fnu: s = 1 + t^2, zeta1 = fnu*log((1+sqrt(s))/t) and zeta2 = fnu*sqrt(s). At z =
    // fnu, t = 1 and s = 2, so zeta1 ≈ 0.8814*fnu and zeta2 ≈ 1.4142*fnu.
    const QelComplex t = {x * rfn, y * rfn};
    const QelComplex s = {t.re * t.re - t.im * t.im + 1.0, 2.0 * t.re * t.im};
    const QelComplex sr = F::sqrt(s);
    const QelComplex zn = F::div(kOne + sr, t);
    const QelComplex lz = F::log(zn);
    *zeta1 = fnu * lz;
    *zeta2 = fnu * sr;
    // r = 1/(fnu*sqrt(s)). Its square root is kept in work[15] so later calls can rebuild phi
    // without recomputing it.
    const QelComplex r = F::div(kOne, sr) * rfn;
    work[15] = F::sqrt(r);
    *phi = work[15] * kDebyeConstant[ikflg == 2 ? 1 : 0];
    // Any nonzero ipmtr yields only phi, zeta1 and zeta2; *init stays 0 and *sum is not set.
    if (ipmtr != 0) return;
    // The terms u_(k-1)(1/sr) / fnu^(k-1) = r^(k-1) P_(k-1)(1/s).
    const QelComplex t2 = F::div(kOne, s);
    // work[0] is the constant term. Term k-1 is a Horner polynomial in 1/s that reads the next k
    // table entries: terms 1, 2, 3 use entries 1-2, 3-5 and 6-9.
    work[0] = kOne;
    QelComplex crfn = kOne;
    double acc = 1.0;
    int l = 0;
    int k = 2;
    for (; k <= 15; ++k) {
      QelComplex p = kZero;
      for (int j = 1; j <= k; ++j) {
        ++l;
        p = p * t2;
        p.re += kDebyeCoefficients[l];
      }
      crfn = crfn * r;
      work[k - 1] = crfn * p;
      // acc tracks fnu^-(k-1). The loop stops only when both acc and the new term fall below tol.
      // A break at k keeps k terms; running past 15 keeps 15.
      acc *= rfn;
      if (acc < tol && std::fabs(work[k - 1].re) + std::fabs(work[k - 1].im) < tol) break;
    }
    *init = k <= 15 ? k : 15;
  }
  if (ikflg == 2) {
    QelComplex s = kZero;
    double sign = 1.0;
    for (int i = 0; i < *init; ++i) {
      s = s + sign * work[i];
      sign = -sign;
    }
    *sum = s;
    *phi = work[15] * kDebyeConstant[1];
  } else {
    QelComplex s = kZero;
    for (int i = 0; i < *init; ++i) s = s + work[i];
    *sum = s;
    *phi = work[15] * kDebyeConstant[0];
  }
}

// Splits on |1 - (z/fnu)^2|. Up to 1/4 it uses power series in w2, which stay regular at the
// turning point; beyond that it uses the closed-form zeta and Debye polynomials. With ipmtr 1 it
// stops after phi, arg, zeta1 and zeta2. On a vanishing z it returns the same sentinel as
// debye_terms and leaves asum and bsum unset.
template <class F>
void airy_terms(QelComplex z, double fnu, int ipmtr, double tol, QelComplex *phi, QelComplex *arg,
                QelComplex *zeta1, QelComplex *zeta2, QelComplex *asum, QelComplex *bsum, double elim) {
  const double rfnu = 1.0 / fnu;
  const double ac = fnu * math::exp(-elim);
  double x = z.re;
  double y = z.im;
  if (std::fabs(x) < ac) x = 0.0;
  if (std::fabs(y) < ac) y = 0.0;
  if (x == 0.0 && y == 0.0) {
    *phi = kOne;
    *arg = kOne;
    *zeta1 = {2.0 * elim + fnu, 0.0};
    *zeta2 = {fnu, 0.0};
    return;
  }
  const QelComplex zb = {x * rfnu, y * rfnu};
  const double rfnu2 = rfnu * rfnu;
  // For fnu = 8: fn13 = 2, fn23 = 4, rfn13 = 0.5.
  const double fn13 = math::pow(fnu, kOneThird);
  const double fn23 = fn13 * fn13;
  const double rfn13 = 1.0 / fn13;
  // w2 = 1 - zb^2 is 0 at zb = 1. zb = 1.1 gives w2 = -0.21 (series branch); zb = 1.2 gives -0.44
  // (closed form).
  const QelComplex w2 = {1.0 - (zb.re * zb.re - zb.im * zb.im), -(2.0 * zb.re * zb.im)};
  const double aw2 = F::abs(w2);

  if (aw2 <= 0.25) {
    // Near the turning point: zeta and the sums as power series in w2.
    QelComplex pr[30];
    double ap[30];
    pr[0] = kOne;
    QelComplex suma = {kAiryZetaSeries[0], 0.0};
    ap[0] = 1.0;
    int kmax = 1;
    if (aw2 >= tol) {
      kmax = 30;
      for (int k = 2; k <= 30; ++k) {
        pr[k - 1] = pr[k - 2] * w2;
        suma = suma + pr[k - 1] * kAiryZetaSeries[k - 1];
        ap[k - 1] = ap[k - 2] * aw2;
        if (ap[k - 1] < tol) {
          kmax = k;
          break;
        }
      }
    }
    // zeta2 = fnu*sqrt(w2) and zeta1 = zeta2*(1 + (2/3)*zeta*sqrt(suma)). phi =
    // sqrt(2*sqrt(suma))/fnu^(1/3).
    const QelComplex zeta = w2 * suma;
    *arg = zeta * fn23;
    QelComplex za = F::sqrt(suma);
    *zeta2 = fnu * F::sqrt(w2);
    *zeta1 = (kOne + kTwoThirds * (zeta * za)) * *zeta2;
    za = za + za;
    *phi = F::sqrt(za) * rfn13;
    if (ipmtr == 1) return;
    // The tables hold rows of 30 entries. B uses row is-1 of kAiryBeta and A uses row is-2 of
    // kAiryAlfa, each weighted by pp = fnu^(-2(is-1)). atol grows by fnu^2 per round, so later
    // rows keep fewer powers of w2.
    QelComplex sb = kZero;
    for (int k = 0; k < kmax; ++k) sb = sb + pr[k] * kAiryBeta[k];
    QelComplex sa = kZero;
    const double btol = tol * F::abs(sb);
    double atol = tol;
    double pp = 1.0;
    bool ias = false;
    bool ibs = false;
    // If fnu^-2 < tol, only the leading terms remain: asum = 1 and bsum comes from row 0 of
    // kAiryBeta.
    if (rfnu2 >= tol) {
      for (int is = 2; is <= 7; ++is) {
        atol = atol / rfnu2;
        pp = pp * rfnu2;
        if (!ias) {
          QelComplex s = kZero;
          for (int k = 0; k < kmax; ++k) {
            s = s + pr[k] * kAiryAlfa[30 * (is - 2) + k];
            if (ap[k] < atol) break;
          }
          sa = sa + s * pp;
          if (pp < tol) ias = true;
        }
        if (!ibs) {
          QelComplex s = kZero;
          for (int k = 0; k < kmax; ++k) {
            s = s + pr[k] * kAiryBeta[30 * (is - 1) + k];
            if (ap[k] < atol) break;
          }
          sb = sb + s * pp;
          if (pp < btol) ibs = true;
        }
        if (ias && ibs) break;
      }
    }
    sa.re += 1.0;
    *asum = sa;
    *bsum = sb * (rfnu * rfn13);
    return;
  }

  // Away from the turning point: zeta in closed form and the sums from
  // the Debye polynomials.
  QelComplex w = F::sqrt(w2);
  // The clamps hold w and log(za) in the first quadrant, with the imaginary part of log(za) in [0,
  // pi/2].
  if (w.re < 0.0) w.re = 0.0;
  if (w.im < 0.0) w.im = 0.0;
  QelComplex za = F::div(kOne + w, zb);
  QelComplex zc = F::log(za);
  if (zc.im < 0.0) zc.im = 0.0;
  if (zc.im > kHalfPi) zc.im = kHalfPi;
  if (zc.re < 0.0) zc.re = 0.0;
  const QelComplex zth = 1.5 * (zc - w);
  *zeta1 = fnu * zc;
  *zeta2 = fnu * w;
  const double azth = F::abs(zth);
  double ang;
  // ang is arg(zth) taken in [0, 2*pi). For zth = -1: atan(0) + pi = pi, scaled to 2*pi/3, giving
  // zeta = e^(2*pi*i/3).
  if (zth.re >= 0.0 && zth.im < 0.0) {
    ang = kThreeHalvesPi;
  } else if (zth.re == 0.0) {
    ang = kHalfPi;
  } else {
    ang = math::atan(zth.im / zth.re);
    if (zth.re < 0.0) ang += kPi;
  }
  double pp = math::pow(azth, kTwoThirds);
  ang = ang * kTwoThirds;
  QelComplex zeta = {pp * math::cos(ang), pp * math::sin(ang)};
  if (zeta.im < 0.0) zeta.im = 0.0;
  *arg = zeta * fn23;
  // rtzta = zth/zeta. phi = sqrt(2*rtzta/w)/fnu^(1/3).
  const QelComplex rtzta = F::div(zth, zeta);
  za = F::div(rtzta, w);
  *phi = F::sqrt(za + za) * rfn13;
  if (ipmtr == 1) return;

  // up[k] is the Debye term in tfn^k = (fnu*w)^-k, with a polynomial in 1/w2. up[1] reads table
  // entries 1 and 2, and the loop continues from entry 3.
  const QelComplex tfn = F::div({rfnu, 0.0}, w);
  const QelComplex rzth = F::div({rfnu, 0.0}, zth);
  const QelComplex cz = rzth * kAiryLambda[1];
  const QelComplex t2 = F::div(kOne, w2);
  QelComplex up[14];
  QelComplex cr[12];
  QelComplex dr[12];
  up[1] = (t2 * kDebyeCoefficients[1] + QelComplex{kDebyeCoefficients[2], 0.0}) * tfn;
  QelComplex sb = up[1] + cz;
  QelComplex sa = kZero;
  if (rfnu >= tol) {
    QelComplex przth = rzth;
    QelComplex ptfn = tfn;
    up[0] = kOne;
    pp = 1.0;
    const double btol = tol * (std::fabs(sb.re) + std::fabs(sb.im));
    int ks = 0;
    int kp1 = 2;
    int l = 3;  // 1-based position in the Debye table
    bool ias = false;
    bool ibs = false;
    // Each pass builds up[lr] and up[lr+1], each from as many table entries as its index plus one.
    // It also builds cr[ks-1] = rzth^ks * kAiryMu[ks] and dr[ks-1] = rzth^(ks+1) *
    // kAiryLambda[ks+1]. With lr up to 12, up needs 14 slots and cr and dr need 12.
    for (int lr = 2; lr <= 12; lr += 2) {
      for (int k = lr; k <= lr + 1; ++k) {
        ++ks;
        ++kp1;
        ++l;
        QelComplex zp = {kDebyeCoefficients[l - 1], 0.0};
        for (int j = 2; j <= kp1; ++j) {
          ++l;
          zp = zp * t2;
          zp.re += kDebyeCoefficients[l - 1];
        }
        ptfn = ptfn * tfn;
        up[kp1 - 1] = ptfn * zp;
        cr[ks - 1] = przth * kAiryMu[ks];
        przth = przth * rzth;
        dr[ks - 1] = przth * kAiryLambda[ks + 1];
      }
      pp = pp * rfnu2;
      if (!ias) {
        QelComplex s = up[lr];
        // Convolution sum over j of cr[j-1]*up[lr-j], with an implied cr of 1 at j = 0. A series
        // stops once pp = fnu^-lr is below its tolerance and the running sum is below tol.
        for (int jr = 1; jr <= lr; ++jr) s = s + cr[jr - 1] * up[lr - jr];
        sa = sa + s;
        if (pp < tol && std::fabs(sa.re) + std::fabs(sa.im) < tol) ias = true;
      }
      if (!ibs) {
        QelComplex s = up[lr + 1] + up[lr] * cz;
        for (int jr = 1; jr <= lr; ++jr) s = s + dr[jr - 1] * up[lr - jr];
        sb = sb + s;
        if (pp < btol && std::fabs(sb.re) + std::fabs(sb.im) < tol) ibs = true;
      }
      if (ias && ibs) break;
    }
  }
  // asum = 1 + sa and bsum = -sb*fnu^(-1/3)/rtzta.
  sa.re += 1.0;
  *asum = sa;
  *bsum = -F::div(sb * rfn13, rtzta);
}

template <class F>
QelComplex scaled_airy(int fid, QelComplex z) {
  // fid 0 asks for the function ("F"), any other value for the derivative ("D"); "S" requests the
  // scaled result. Only ai is returned; nz and ifail are not read.
  const char *deriv = fid == 0 ? "F" : "D";
  QelComplex ai = kZero;
  int nz = 0;
  int ifail = 1;
  if constexpr (F::by_reference) {
    QelCodedError record = {};
    S17DGF(deriv, 1, &z, "S", 1, &ai, &nz, record, kCodedErrorLength, &ifail);
  } else {
    byval::S17DGF(deriv, z, "S", &ai, &nz, &ifail, 1, 1);
  }
  return ai;
}

// Explicit instantiations for both flavours keep the template definitions in this file.
template QelComplex scaled_airy<RefFlavour>(int, QelComplex);
template QelComplex scaled_airy<ValueFlavour>(int, QelComplex);
template void debye_terms<RefFlavour>(QelComplex, double, int, int, double, int *, QelComplex *, QelComplex *,
                                      QelComplex *, QelComplex *, QelComplex[16], double);
template void debye_terms<ValueFlavour>(QelComplex, double, int, int, double, int *, QelComplex *, QelComplex *,
                                        QelComplex *, QelComplex *, QelComplex[16], double);
template void airy_terms<RefFlavour>(QelComplex, double, int, double, QelComplex *, QelComplex *, QelComplex *,
                                     QelComplex *, QelComplex *, QelComplex *, double);
template void airy_terms<ValueFlavour>(QelComplex, double, int, double, QelComplex *, QelComplex *, QelComplex *,
                                       QelComplex *, QelComplex *, QelComplex *, double);

}  // namespace complex_bessel

// Dereferences each input pointer and forwards the values. work needs at least 16 entries, since
// work[15] is written.
void qel_bessel_debye_terms(const QelComplex *z, const double *fnu, const int *ikflg, const int *ipmtr,
                            const double *tol, int *init, QelComplex *phi, QelComplex *zeta1, QelComplex *zeta2,
                            QelComplex *sum, QelComplex work[], const double *elim) {
  complex_bessel::debye_terms<complex_bessel::RefFlavour>(*z, *fnu, *ikflg, *ipmtr, *tol, init, phi, zeta1, zeta2, sum,
                                                          work, *elim);
}

void qel_bessel_airy_terms(const QelComplex *z, const double *fnu, const int *ipmtr, const double *tol,
                           QelComplex *phi, QelComplex *arg, QelComplex *zeta1, QelComplex *zeta2, QelComplex *asum,
                           QelComplex *bsum, const double *elim) {
  complex_bessel::airy_terms<complex_bessel::RefFlavour>(*z, *fnu, *ipmtr, *tol, phi, arg, zeta1, zeta2, asum, bsum,
                                                         *elim);
}

namespace byval {

// Same entry with arguments passed by value; work likewise needs 16 entries.
void qel_bessel_debye_terms(QelComplex z, double fnu, int ikflg, int ipmtr, double tol, int *init, QelComplex *phi,
                            QelComplex *zeta1, QelComplex *zeta2, QelComplex *sum, QelComplex work[], double elim) {
  complex_bessel::debye_terms<complex_bessel::ValueFlavour>(z, fnu, ikflg, ipmtr, tol, init, phi, zeta1, zeta2, sum,
                                                            work, elim);
}

// By-value counterpart of the airy_terms entry.
void qel_bessel_airy_terms(QelComplex z, double fnu, int ipmtr, double tol, QelComplex *phi, QelComplex *arg,
                           QelComplex *zeta1, QelComplex *zeta2, QelComplex *asum, QelComplex *bsum, double elim) {
  complex_bessel::airy_terms<complex_bessel::ValueFlavour>(z, fnu, ipmtr, tol, phi, arg, zeta1, zeta2, asum, bsum,
                                                           elim);
}

}  // namespace byval
}  // namespace qel
