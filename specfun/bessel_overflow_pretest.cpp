// The pre-test of a sequence of I or K Bessel functions of complex
// argument: from the leading exponential factor of the uniform expansion
// for large order it decides whether the sequence overflows, underflows
// whole (or, for I, at its top end) or is on scale.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

constexpr double kAic = 1.2655121234846454;  // ln(2 sqrt(pi))
constexpr double kFormBoundary = 1.7321;     // about tan(pi/3)

}  // namespace

template <class F>
void overflow_test(QelComplex z, double fnu, int kode, int ikflg, int n, QelComplex y[], int *nuf, double tol,
                   double elim, double alim) {
  *nuf = 0;
  const QelComplex zr = z.re >= 0.0 ? z : -z;
  const QelComplex zb = zr;
  const bool airy_form = std::fabs(zr.im) > std::fabs(z.re) * kFormBoundary;
  const QelComplex zn = zr.im > 0.0 ? QelComplex{zr.im, -zr.re} : QelComplex{-zr.im, -zr.re};
  const double ascle = 1000.0 * F::safe() / tol;

  // The exponent estimate at order nu: cz, |phi|, |arg|, log phi and log arg.
  QelComplex phi = kZero;
  QelComplex arg = kZero;
  QelComplex cz = kZero;
  double aarg = 1.0;
  auto estimate = [&](double nu, int flag) {
    QelComplex zeta1;
    QelComplex zeta2;
    if (!airy_form) {
      int init = 0;
      QelComplex sum;
      QelComplex work[16];
      debye_terms<F>(zr, nu, flag, 1, tol, &init, &phi, &zeta1, &zeta2, &sum, work, elim);
      cz = zeta2 - zeta1;
    } else {
      QelComplex asum;
      QelComplex bsum;
      airy_terms<F>(zn, nu, 1, tol, &phi, &arg, &zeta1, &zeta2, &asum, &bsum, elim);
      cz = zeta2 - zeta1;
      aarg = F::abs(arg);
    }
    if (kode == 2) cz = cz - zb;
  };
  auto refined = [&](double rcz) {
    rcz += math::log(F::abs(phi));
    if (airy_form) rcz = rcz - 0.25 * math::log(aarg) - kAic;
    return rcz;
  };
  // True when the value exp(cz) phi (arg^(-1/4) / (2 sqrt(pi))), scaled by
  // 1/tol, is lost to underflow.
  auto underflows = [&](double rcz) {
    QelComplex w = cz + F::log(phi);
    if (airy_form) w.im -= 0.25 * F::log(arg).im;
    const double ax = math::exp(rcz) / tol;
    int nw = 0;
    const QelSinCos e = qel_sin_cos(w.im);
    underflow_check<F>({ax * e.cos, ax * e.sin}, &nw, ascle, tol);
    return nw == 1;
  };
  auto all_zero = [&]() {
    for (int i = 0; i < n; ++i) y[i] = kZero;
    *nuf = n;
  };

  double gnu = std::fmax(fnu, 1.0);
  if (ikflg != 1) {
    const double fnn = n;
    gnu = std::fmax((fnn + fnu) - 1.0, fnn);
  }
  estimate(gnu, ikflg);
  if (ikflg != 1) cz = -cz;
  double rcz = cz.re;
  if (rcz > elim) {
    *nuf = kNzOverflow;
    return;
  }
  if (rcz >= alim) {
    if (refined(rcz) > elim) {
      *nuf = kNzOverflow;
      return;
    }
  } else {
    if (rcz < -elim) {
      all_zero();
      return;
    }
    if (!(rcz > -alim)) {
      rcz = refined(rcz);
      if (rcz <= -elim || underflows(rcz)) {
        all_zero();
        return;
      }
    }
  }
  if (ikflg == 2 || n == 1) return;

  // I falls as the order rises: zero the top members until one is on scale.
  for (int nn = n; nn > 0; --nn) {
    estimate(fnu + (nn - 1), ikflg);
    rcz = cz.re;
    if (!(rcz < -elim)) {
      if (rcz > -alim) return;
      rcz = refined(rcz);
      if (rcz > -elim && !underflows(rcz)) return;
    }
    y[nn - 1] = kZero;
    ++*nuf;
  }
}

template void overflow_test<RefFlavour>(QelComplex, double, int, int, int, QelComplex[], int *, double, double,
                                        double);
template void overflow_test<ValueFlavour>(QelComplex, double, int, int, int, QelComplex[], int *, double, double,
                                          double);

}  // namespace complex_bessel

void qel_bessel_overflow_test(const QelComplex *z, const double *fnu, const int *kode, const int *ikflg, const int *n,
                              QelComplex y[], int *nuf, const double *tol, const double *elim, const double *alim) {
  complex_bessel::overflow_test<complex_bessel::RefFlavour>(*z, *fnu, *kode, *ikflg, *n, y, nuf, *tol, *elim, *alim);
}

namespace byval {

void qel_bessel_overflow_test(QelComplex z, double fnu, int kode, int ikflg, int n, QelComplex y[], int *nuf,
                              double tol, double elim, double alim) {
  complex_bessel::overflow_test<complex_bessel::ValueFlavour>(z, fnu, kode, ikflg, n, y, nuf, tol, elim, alim);
}

}  // namespace byval
}  // namespace qel
