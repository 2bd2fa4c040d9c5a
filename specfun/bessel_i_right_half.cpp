// The I Bessel sequence of complex argument in the right half plane, by the
// method that suits |z| and the order: the power series, the expansion for
// large |z|, Miller's backward recurrence normalised by the series, the
// backward recurrence normalised through the Wronskian with K, or the
// uniform expansions for large order.  And K continued into the left half
// plane: K(nu, zn e^{i pi mr}) = e^{-i pi mr nu} K(nu, zn) - i pi mr I(nu, zn)
// with zn = -z, the higher orders by the forward recurrence of K.
#include <cmath>

#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

bool finite_arguments(QelComplex z, double fnu) {
  return std::isfinite(z.re) && std::isfinite(z.im) && std::isfinite(fnu);
}

}  // namespace

template <class F>
void i_right_half(QelComplex z, double fnu, int kode, int n, QelComplex cy[], int *nz, double rl, double fnul,
                  double tol, double elim, double alim) {
  *nz = 0;
  // A NaN or infinite argument or order meets no method's termination
  // test (and the order's integer part would not exist): no computation.
  if (!finite_arguments(z, fnu)) {
    *nz = kNzNoConvergence;
    return;
  }
  const double az = F::abs(z);
  int nn = n;
  double dfnu = fnu + (nn - 1);
  int nw = 0;
  if (az <= 2.0 || az * az * 0.25 <= dfnu + 1.0) {
    i_series<F>(z, fnu, kode, nn, cy, &nw, tol, elim, alim);
    const int w = std::abs(nw);
    *nz += w;
    nn -= w;
    if (nn == 0 || nw >= 0) return;
    // The top members underflowed: the rest by another method.
    dfnu = fnu + (nn - 1);
  }
  bool miller = false;
  if (az >= rl) {
    if (dfnu <= 1.0 || dfnu * dfnu <= 2.0 * az) {
      i_asymptotic<F>(z, fnu, kode, nn, cy, &nw, rl, tol, elim, alim);
      if (nw < 0) *nz = passed_on_count(nw);
      return;
    }
  } else if (dfnu <= 1.0) {
    miller = true;
  }
  if (!miller) {
    overflow_test<F>(z, fnu, kode, 1, nn, cy, &nw, tol, elim, alim);
    if (nw < 0) {
      *nz = passed_on_count(nw);
      return;
    }
    *nz += nw;
    nn -= nw;
    if (nn == 0) return;
    dfnu = fnu + (nn - 1);
    if (dfnu > fnul || az > fnul) {
      // The order raised to fnul by nui steps of the recurrence; formed in
      // floating point so that a large order cannot overflow the integer.
      const double steps = std::trunc(fnul - dfnu) + 1.0;
      const int nui = steps < 0.0 ? 0 : static_cast<int>(steps);
      int nlast = 0;
      i_uniform<F>(z, fnu, kode, nn, cy, &nw, nui, &nlast, fnul, tol, elim, alim);
      if (nw < 0) {
        *nz = passed_on_count(nw);
        return;
      }
      *nz += nw;
      if (nlast == 0) return;
      nn = nlast;
    }
    if (az > rl) {
      QelComplex cw[2] = {kZero, kZero};
      overflow_test<F>(z, fnu, kode, 2, 2, cw, &nw, tol, elim, alim);
      if (nw < 0) {
        // The K pair underflows: so does every remaining I member.
        *nz = nn;
        for (int i = 0; i < nn; ++i) cy[i] = kZero;
        return;
      }
      if (nw > 0) {
        *nz = kNzOverflow;
        return;
      }
      i_wronskian<F>(z, fnu, kode, nn, cy, &nw, cw, tol, elim, alim);
      if (nw < 0) *nz = passed_on_count(nw);
      return;
    }
  }
  i_miller<F>(z, fnu, kode, nn, cy, &nw, tol);
  if (nw < 0) *nz = passed_on_count(nw);
}

template <class F>
void k_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz, double rl,
                    double fnul, double tol, double elim, double alim) {
  *nz = 0;
  if (!finite_arguments(z, fnu)) {
    *nz = kNzNoConvergence;
    return;
  }
  const QelComplex zn = -z;
  int nw = 0;
  i_right_half<F>(zn, fnu, kode, n, cy, &nw, rl, fnul, tol, elim, alim);
  if (nw < 0) {
    *nz = passed_on_count(nw);
    return;
  }
  QelComplex s[2] = {kZero, kZero};
  k_right_half<F>(zn, fnu, kode, std::min(2, n), s, &nw, tol, elim, alim);
  if (nw != 0) {
    *nz = passed_on_count(nw);
    return;
  }
  const double sgn = F::continuation_sign(mr);
  QelComplex csgn = {0.0, sgn};
  if (kode == 2) {
    const double yy = -zn.im;
    const QelSinCos e = qel_sin_cos(yy);
    csgn = csgn * QelComplex{e.cos, e.sin};
  }
  const int inu = static_cast<int>(fnu);
  const double arg = (fnu - inu) * sgn;
  const QelSinCos spn = qel_sin_cos(arg);
  QelComplex cspn = {spn.cos, spn.sin};
  if (inu % 2 != 0) cspn = -cspn;
  const ScaleLevels<F> lv(tol);
  const double ascle = lv.bry[1];
  int iuf = 0;

  // The first two members: the K values at zn combined with the I values.
  QelComplex kept[2] = {kZero, kZero};  // K terms as the continuation sums left them
  for (int i = 0; i < std::min(2, n); ++i) {
    QelComplex c1 = s[i];
    QelComplex c2 = cy[i];
    if (kode == 2) {
      continuation_sum<F>(zn, &c1, &c2, &nw, ascle, alim, &iuf);
      *nz += nw;
    }
    kept[i] = c1;
    cy[i] = cspn * c1 + csgn * c2;
    if (i + 1 == n) return;
    cspn = -cspn;
  }

  // Members 3..n: K by the forward recurrence on values held at one of
  // three scale levels.
  const QelComplex rz = F::div({2.0, 0.0}, zn);
  QelComplex ck = (fnu + 1.0) * rz;
  QelComplex s1 = s[0];
  QelComplex s2 = s[1];
  const double as2 = F::abs(s2);
  int kflag = as2 <= lv.bry[1] ? 1 : (as2 >= lv.bry[2] ? 3 : 2);
  double bscle = lv.bry[kflag];
  s1 = s1 * lv.css[kflag];
  s2 = s2 * lv.css[kflag];
  double csr = lv.csr[kflag];
  for (int i = 3; i <= n; ++i) {
    const QelComplex t = s2;
    s2 = ck * s2 + s1;
    s1 = t;
    QelComplex c1 = s2 * csr;
    QelComplex st = c1;  // the unscaled K value, for the choice of level
    QelComplex c2 = cy[i - 1];
    if (kode == 2 && iuf >= 0) {
      continuation_sum<F>(zn, &c1, &c2, &nw, ascle, alim, &iuf);
      *nz += nw;
      kept[0] = kept[1];
      kept[1] = c1;
      if (iuf == 3) {
        // Three sums in a row rescaled the K term: go on from the kept
        // values, without further sums.
        iuf = -4;
        s1 = kept[0] * lv.css[kflag];
        s2 = kept[1] * lv.css[kflag];
        st = kept[1];
      }
    }
    cy[i - 1] = cspn * c1 + csgn * c2;
    ck = ck + rz;
    cspn = -cspn;
    if (kflag >= 3) continue;
    if (std::fmax(std::fabs(st.re), std::fabs(st.im)) <= bscle) continue;
    ++kflag;
    bscle = lv.bry[kflag];
    s1 = s1 * csr;
    s2 = st;
    s1 = s1 * lv.css[kflag];
    s2 = s2 * lv.css[kflag];
    csr = lv.csr[kflag];
  }
}

#define QEL_RIGHT_HALF_INSTANCES(F)                                                                               \
  template void i_right_half<F>(QelComplex, double, int, int, QelComplex[], int *, double, double, double, double, \
                                double);                                                                          \
  template void k_continuation<F>(QelComplex, double, int, int, int, QelComplex[], int *, double, double, double,  \
                                  double, double);
QEL_RIGHT_HALF_INSTANCES(RefFlavour)
QEL_RIGHT_HALF_INSTANCES(ValueFlavour)
#undef QEL_RIGHT_HALF_INSTANCES

}  // namespace complex_bessel

void qel_bessel_i_right_half(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex cy[],
                             int *nz, const double *rl, const double *fnul, const double *tol, const double *elim,
                             const double *alim) {
  complex_bessel::i_right_half<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, cy, nz, *rl, *fnul, *tol, *elim, *alim);
}

void qel_bessel_k_continuation(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                               QelComplex cy[], int *nz, const double *rl, const double *fnul, const double *tol,
                               const double *elim, const double *alim) {
  complex_bessel::k_continuation<complex_bessel::RefFlavour>(*z, *fnu, *kode, *mr, *n, cy, nz, *rl, *fnul, *tol, *elim,
                                                             *alim);
}

namespace byval {

void qel_bessel_i_right_half(QelComplex z, double fnu, int kode, int n, QelComplex cy[], int *nz, double rl,
                             double fnul, double tol, double elim, double alim) {
  complex_bessel::i_right_half<complex_bessel::ValueFlavour>(z, fnu, kode, n, cy, nz, rl, fnul, tol, elim, alim);
}

void qel_bessel_k_continuation(QelComplex z, double fnu, int kode, int mr, int n, QelComplex cy[], int *nz,
                               double rl, double fnul, double tol, double elim, double alim) {
  complex_bessel::k_continuation<complex_bessel::ValueFlavour>(z, fnu, kode, mr, n, cy, nz, rl, fnul, tol, elim, alim);
}

}  // namespace byval
}  // namespace qel
