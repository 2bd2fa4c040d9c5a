// I Bessel sequences of complex argument in the right half plane for large
// order, by the uniform asymptotic expansions: the Debye type for
// |arg z| <= pi/3, the Airy type (J of the argument turned by a quarter
// turn) beyond.  The two top members come from the expansion, the others
// from the backward recurrence in the order, on values held at one of
// three scale levels.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

constexpr double kAic = 1.2655121234846454;  // ln(2 sqrt(pi))
constexpr double kFormBoundary = 1.7321;     // about tan(pi/3)
// The powers of i.
constexpr QelComplex kPowersOfI[4] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};

// The members nd-2 .. 1 by the backward recurrence from the top pair cy
// (cy[0] order fnu + nd - 1, cy[1] order fnu + nd - 2) at level iflag.
template <class F>
void recur_down(QelComplex z, double fnu, int nd, QelComplex y[], const QelComplex cy[2], int iflag,
                const ScaleLevels<F> &lv) {
  // rz = 2/z feeds I(nu-1) = I(nu+1) + (2 nu / z) I(nu). cy holds values at scale level iflag, and
  // c1 = csr[iflag] turns each result back to true size. With nd = 5, the steps fill y[2], y[1],
  // y[0] in that order.
  const QelComplex rz = F::div({2.0, 0.0}, z);
  QelComplex s1 = cy[0];
  QelComplex s2 = cy[1];
  double c1 = lv.csr[iflag];
  double ascle = lv.bry[iflag];
  int k = nd - 2;
  double fn = k;
  for (int i = 3; i <= nd; ++i) {
    QelComplex c2 = s2;
    s2 = s1 + (fnu + fn) * (rz * c2);
    s1 = c2;
    c2 = s2 * c1;
    y[k - 1] = c2;
    --k;
    fn -= 1.0;
    // lv.raise gets the true-size value and pointers to the level, its threshold, its factor and
    // both carried terms, so the scale can change partway through the recurrence.
    lv.raise(c2, &iflag, &ascle, &c1, &s1, &s2);
  }
}

// After a member that underflows (rs1 <= 0) or overflows (rs1 > 0): zero
// the top member, pre-test the rest and say whether the expansion is to be
// repeated from the new top order (true) or the routine returns.
template <class F>
bool drop_top_member(QelComplex z, double fnu, int kode, QelComplex y[], int *nz, int *nd, int *nlast, double rs1,
                     double fnul, double tol, double elim, double alim) {
  if (rs1 > 0.0) {
    *nz = kNzOverflow;
    return false;
  }
  y[*nd - 1] = kZero;
  ++*nz;
  --*nd;
  if (*nd == 0) return false;
  int nuf = 0;
  // With ikflg 1, overflow_test zeros members from the top down until one is on scale and counts
  // them in nuf. It can instead set nuf to kNzOverflow, or zero all nd members.
  overflow_test<F>(z, fnu, kode, 1, *nd, y, &nuf, tol, elim, alim);
  if (nuf < 0) {
    *nz = kNzOverflow;
    return false;
  }
  *nd -= nuf;
  *nz += nuf;
  if (*nd == 0) return false;
  const double fn = fnu + (*nd - 1);
  // The expansion is only repeated while the new top order is still at least fnul. Otherwise nlast
  // = nd, and y[0..nd-1] are left unset for the caller to fill another way.
  if (fn >= fnul) return true;
  *nlast = *nd;
  return false;
}

}  // namespace

template <class F>
void i_uniform_debye(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast, double fnul,
                     double tol, double elim, double alim) {
  *nz = 0;
  int nd = n;
  *nlast = 0;
  const ScaleLevels<F> lv(tol);
  QelComplex phi;
  QelComplex zeta1;
  QelComplex zeta2;
  QelComplex sum;
  QelComplex work[16];

  // The first member decides whether the whole sequence is out of range.
  double fn = std::fmax(fnu, 1.0);
  int init = 0;
  // This first pass, with the last argument 1, uses only the exponent terms, which give a cheap
  // whole-range test at order max(fnu, 1).
  debye_terms<F>(z, fn, 1, 1, tol, &init, &phi, &zeta1, &zeta2, &sum, work, elim);
  QelComplex s1 = kode == 1 ? zeta2 - zeta1 : -zeta1 + fn * F::div({fn, 0.0}, z + zeta2);
  if (std::fabs(s1.re) > elim) {
    if (s1.re > 0.0) {
      *nz = kNzOverflow;
      return;
    }
    *nz = n;
    for (int i = 0; i < n; ++i) y[i] = kZero;
    return;
  }

  for (;;) {
    QelComplex cy[2] = {kZero, kZero};
    int iflag = 2;
    // At most the two top members, orders fnu+nd-1 and fnu+nd-2, come from the expansion; nd = 1
    // gives a single member.
    const int nn = nd < 2 ? nd : 2;
    bool dropped = false;
    double rs1 = 0.0;
    for (int i = 1; i <= nn; ++i) {
      fn = fnu + (nd - i);
      init = 0;
      debye_terms<F>(z, fn, 1, 0, tol, &init, &phi, &zeta1, &zeta2, &sum, work, elim);
      if (kode == 1) {
        s1 = zeta2 - zeta1;
      } else {
        // fn (fn / (z + zeta2)) is zeta2 - z without the cancellation.
        s1 = -zeta1 + fn * F::div({fn, 0.0}, z + zeta2) + QelComplex{0.0, z.im};
      }
      rs1 = s1.re;
      if (std::fabs(rs1) > elim) {
        dropped = true;
        break;
      }
      // The scale level is chosen from the first member only. The second member is held at the
      // same level, so the pair in cy stays consistent for recur_down.
      if (i == 1) iflag = 2;
      if (std::fabs(rs1) >= alim) {
        rs1 += math::log(F::abs(phi));
        if (std::fabs(rs1) > elim) {
          dropped = true;
          break;
        }
        if (i == 1) iflag = rs1 >= 0.0 ? 3 : 1;
      }
      QelComplex s2 = phi * sum;
      const double e = math::exp(s1.re) * lv.css[iflag];
      const QelSinCos ph = qel_sin_cos(s1.im);
      s2 = s2 * QelComplex{e * ph.cos, e * ph.sin};
      if (iflag == 1) {
        int nw = 0;
        underflow_check<F>(s2, &nw, lv.bry[1], tol);
        if (nw != 0) {
          dropped = true;
          break;
        }
      }
      cy[i - 1] = s2;
      y[nd - i] = s2 * lv.csr[iflag];
    }
    if (!dropped) {
      if (nd > 2) recur_down<F>(z, fnu, nd, y, cy, iflag, lv);
      return;
    }
    if (!drop_top_member<F>(z, fnu, kode, y, nz, &nd, nlast, rs1, fnul, tol, elim, alim)) return;
  }
}

template <class F>
void i_uniform_airy(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast, double fnul,
                    double tol, double elim, double alim) {
  *nz = 0;
  int nd = n;
  *nlast = 0;
  const ScaleLevels<F> lv(tol);
  // I(nu, z) from J(nu, zn), zn = -iz (Im z > 0) or conj(iz), in the
  // fourth quadrant; the phase factor c2 = exp(i pi fnf / 2) i^(top order).
  const double y0 = z.im;
  // For Im z > 0 this is -iz = (y0, -Re z); for Im z <= 0 it is conj(iz) = (-y0, -Re z). Either
  // way the point lies in the fourth quadrant.
  const QelComplex zn = {std::fabs(y0), -z.re};
  const QelComplex zb = y0 > 0.0 ? z : conj(z);
  const QelComplex cid = y0 > 0.0 ? QelComplex{0.0, -1.0} : QelComplex{0.0, 1.0};
  const int inu = static_cast<int>(fnu);
  // For fnu = 2.5: inu = 2, ang = pi/4, and zar = exp(i pi/4).
  const double ang = kHalfPi * (fnu - inu);
  const QelComplex zar = {math::cos(ang), math::sin(ang)};
  auto phase_of_top = [&](int nd_now) {
    // This is zar times i^(inu+nd-1), which is exp(i pi top/2). For fnu = 2.5 and nd = 3 the index
    // is 0 and the top order is 4.5, giving exp(i 2.25 pi) = exp(i pi/4) = zar.
    QelComplex c = zar * kPowersOfI[(inu + nd_now - 1) % 4];
    return y0 <= 0.0 ? conj(c) : c;
  };
  QelComplex c2 = phase_of_top(n);

  QelComplex phi;
  QelComplex arg;
  QelComplex zeta1;
  QelComplex zeta2;
  QelComplex asum;
  QelComplex bsum;
  double fn = std::fmax(fnu, 1.0);
  airy_terms<F>(zn, fn, 1, tol, &phi, &arg, &zeta1, &zeta2, &asum, &bsum, elim);
  QelComplex s1 = kode == 1 ? zeta2 - zeta1 : -zeta1 + fnu * F::div({fnu, 0.0}, zb + zeta2);
  if (std::fabs(s1.re) > elim) {
    if (s1.re > 0.0) {
      *nz = kNzOverflow;
      return;
    }
    *nz = n;
    for (int i = 0; i < n; ++i) y[i] = kZero;
    return;
  }

  for (;;) {
    QelComplex cy[2] = {kZero, kZero};
    int iflag = 2;
    const int nn = nd < 2 ? nd : 2;
    bool dropped = false;
    double rs1 = 0.0;
    for (int i = 1; i <= nn; ++i) {
      fn = fnu + (nd - i);
      airy_terms<F>(zn, fn, 0, tol, &phi, &arg, &zeta1, &zeta2, &asum, &bsum, elim);
      if (kode == 1) {
        s1 = zeta2 - zeta1;
      } else {
        // The sum -zb + i|y0| equals -Re z, because zb = (Re z, |y0|). So kode 2 scales by exp(-Re
        // z), as in the Debye form.
        s1 = -zeta1 + fn * F::div({fn, 0.0}, zb + zeta2) + QelComplex{0.0, std::fabs(y0)};
      }
      rs1 = s1.re;
      if (std::fabs(rs1) > elim) {
        dropped = true;
        break;
      }
      if (i == 1) iflag = 2;
      if (std::fabs(rs1) >= alim) {
        rs1 = rs1 + math::log(F::abs(phi)) - 0.25 * math::log(F::abs(arg)) - kAic;
        if (std::fabs(rs1) > elim) {
          dropped = true;
          break;
        }
        if (i == 1) iflag = rs1 >= 0.0 ? 3 : 1;
      }
      const QelComplex ai = scaled_airy<F>(0, arg);
      const QelComplex dai = scaled_airy<F>(1, arg);
      QelComplex s2 = phi * (ai * asum + dai * bsum);
      const double e = math::exp(s1.re) * lv.css[iflag];
      const QelSinCos ph = qel_sin_cos(s1.im);
      s2 = s2 * QelComplex{e * ph.cos, e * ph.sin};
      if (iflag == 1) {
        int nw = 0;
        underflow_check<F>(s2, &nw, lv.bry[1], tol);
        if (nw != 0) {
          dropped = true;
          break;
        }
      }
      if (y0 <= 0.0) s2 = conj(s2);
      s2 = s2 * c2;
      cy[i - 1] = s2;
      y[nd - i] = s2 * lv.csr[iflag];
      c2 = c2 * cid;
    }
    if (!dropped) {
      if (nd > 2) recur_down<F>(z, fnu, nd, y, cy, iflag, lv);
      return;
    }
    if (!drop_top_member<F>(z, fnu, kode, y, nz, &nd, nlast, rs1, fnul, tol, elim, alim)) return;
    // c2 was advanced by cid for the members tried before the drop, so it is rebuilt for the new
    // top order.
    c2 = phase_of_top(nd);
  }
}

template <class F>
void i_uniform(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int nui, int *nlast, double fnul,
               double tol, double elim, double alim) {
  *nz = 0;
  const bool debye = std::fabs(z.im) <= std::fabs(z.re) * kFormBoundary;
  auto expand = [&](double order, int count, QelComplex out[], int *nw) {
    if (debye)
      i_uniform_debye<F>(z, order, kode, count, out, nw, nlast, fnul, tol, elim, alim);
    else
      i_uniform_airy<F>(z, order, kode, count, out, nw, nlast, fnul, tol, elim, alim);
  };
  int nw = 0;
  if (nui == 0) {
    // With nui 0 the orders are large enough to expand directly. A negative nw is mapped to
    // kNzOverflow.
    expand(fnu, n, y, &nw);
    *nz = nw >= 0 ? nw : kNzOverflow;
    return;
  }
  // Expand at two raised orders and recur down to the wanted ones.
  double fnui = nui;
  const double dfnu = fnu + (n - 1);
  const double gnu = dfnu + fnui;
  QelComplex cy[2];
  expand(gnu, 2, cy, &nw);
  if (nw < 0) {
    *nz = kNzOverflow;
    return;
  }
  // A raised-order member was lost, so nothing is recurred. nlast = n tells the caller that all n
  // members are still to be computed.
  if (nw > 0) {
    *nlast = n;
    return;
  }
  const double ay = F::abs(cy[0]);
  double bry[4];
  bry[1] = 1000.0 * F::safe() / tol;
  bry[2] = 1.0 / bry[1];
  bry[3] = bry[2];
  int iflag = 2;
  double ascle = bry[2];
  double ax = 1.0;
  // The start level comes from |I(gnu)|. Below bry[1] the value is held times 1/tol (level 1); at
  // or above bry[2] it is held times tol (level 3); otherwise it is held unscaled.
  if (ay <= bry[1]) {
    iflag = 1;
    ascle = bry[1];
    ax = 1.0 / tol;
  } else if (ay >= bry[2]) {
    iflag = 3;
    ascle = bry[2];
    ax = tol;
  }
  double cscl = ax;
  double cscr = 1.0 / ax;
  QelComplex s1 = cy[1] * cscl;
  QelComplex s2 = cy[0] * cscl;
  const QelComplex rz = F::div({2.0, 0.0}, z);
  auto step = [&](double order) {
    QelComplex st = s2;
    s2 = (order * rz) * s2 + s1;
    s1 = st;
    st = s2 * cscr;
    // st is the true-size value. When it passes ascle below level 3, both terms are rescaled to
    // the next level. For example, level 1 (ax = 1/tol) moves to level 2 (ax = 1), and level 2
    // moves to level 3 (ax = tol).
    if (iflag < 3 && std::fmax(std::fabs(st.re), std::fabs(st.im)) > ascle) {
      ++iflag;
      ascle = bry[iflag];
      s1 = s1 * cscr;
      s2 = st;
      ax = ax * tol;
      cscl = ax;
      cscr = 1.0 / ax;
      s1 = s1 * cscl;
      s2 = s2 * cscl;
    }
    return st;
  };
  // The orders gnu, gnu-1, ..., dfnu+1 give I(gnu-1) down to I(dfnu), so s2 ends at order fnu+n-1.
  for (int i = 1; i <= nui; ++i) {
    step(dfnu + fnui);
    fnui -= 1.0;
  }
  y[n - 1] = s2 * cscr;
  if (n == 1) return;
  fnui = n - 1;
  // Each step at order fnu+k gives I(fnu+k-1) for y[k-1].
  for (int k = n - 1; k >= 1; --k) {
    y[k - 1] = step(fnu + fnui);
    fnui -= 1.0;
  }
}

// The explicit instances for both flavours make the templates available to callers in other files.
template void i_uniform_debye<RefFlavour>(QelComplex, double, int, int, QelComplex[], int *, int *, double, double,
                                          double, double);
template void i_uniform_debye<ValueFlavour>(QelComplex, double, int, int, QelComplex[], int *, int *, double, double,
                                            double, double);
template void i_uniform_airy<RefFlavour>(QelComplex, double, int, int, QelComplex[], int *, int *, double, double,
                                         double, double);
template void i_uniform_airy<ValueFlavour>(QelComplex, double, int, int, QelComplex[], int *, int *, double, double,
                                           double, double);
template void i_uniform<RefFlavour>(QelComplex, double, int, int, QelComplex[], int *, int, int *, double, double,
                                    double, double);
template void i_uniform<ValueFlavour>(QelComplex, double, int, int, QelComplex[], int *, int, int *, double, double,
                                      double, double);

}  // namespace complex_bessel

// The pointer-argument entry dereferences every input and forwards it to the RefFlavour instance.
void qel_bessel_i_uniform(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                          int *nz, const int *nui, int *nlast, const double *fnul, const double *tol,
                          const double *elim, const double *alim) {
  complex_bessel::i_uniform<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, *nui, nlast, *fnul, *tol, *elim,
                                                        *alim);
}

void qel_bessel_i_uniform_debye(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                                int *nz, int *nlast, const double *fnul, const double *tol, const double *elim,
                                const double *alim) {
  complex_bessel::i_uniform_debye<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, nlast, *fnul, *tol, *elim,
                                                              *alim);
}

void qel_bessel_i_uniform_airy(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                               int *nz, int *nlast, const double *fnul, const double *tol, const double *elim,
                               const double *alim) {
  complex_bessel::i_uniform_airy<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, nlast, *fnul, *tol, *elim,
                                                             *alim);
}

namespace byval {

// The by-value entries forward their arguments unchanged to the ValueFlavour instances.
void qel_bessel_i_uniform(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int nui, int *nlast,
                          double fnul, double tol, double elim, double alim) {
  complex_bessel::i_uniform<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, nui, nlast, fnul, tol, elim, alim);
}

void qel_bessel_i_uniform_debye(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast,
                                double fnul, double tol, double elim, double alim) {
  complex_bessel::i_uniform_debye<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, nlast, fnul, tol, elim, alim);
}

void qel_bessel_i_uniform_airy(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, int *nlast,
                               double fnul, double tol, double elim, double alim) {
  complex_bessel::i_uniform_airy<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, nlast, fnul, tol, elim, alim);
}

}  // namespace byval
}  // namespace qel
