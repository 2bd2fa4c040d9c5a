// K Bessel sequences of complex argument for large order by the uniform
// asymptotic expansions, at zr (z moved into the right half plane): the
// Debye type near the real axis, the Airy type (the Hankel function of the
// argument turned by a quarter turn) near the imaginary axis.  Two
// consecutive members on scale come from the expansion and the rest from
// the forward recurrence; on request the sequence is continued into the
// left half plane by adding the I function of the same orders.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

constexpr double kAic = 1.2655121234846454;  // ln(2 sqrt(pi))
constexpr double kFormBoundary = 1.7321;     // about tan(pi/3)
// The powers of -i.
constexpr QelComplex kPowersOfMinusI[4] = {{1.0, 0.0}, {0.0, -1.0}, {-1.0, 0.0}, {0.0, 1.0}};
constexpr QelComplex kC1 = {1.0, 1.7320508075688772};
constexpr QelComplex kC2 = {-0.5, -0.8660254037844386};  // exp(-2 pi i / 3)

// exp(Re s) * scale * (cos Im s, sin Im s).
QelComplex scaled_exp(QelComplex s, double scale) {
  const double e = math::exp(s.re) * scale;
  const QelSinCos ph = qel_sin_cos(s.im);
  return {e * ph.cos, e * ph.sin};
}

// The Debye-type form: terms at zr itself.
template <class F>
struct DebyeForm {
  struct Params {
    int init = 0;
    QelComplex phi = kZero;
    QelComplex zeta1 = kZero;
    QelComplex zeta2 = kZero;
    QelComplex sum = kZero;
    QelComplex work[16] = {};
  };
  QelComplex zr;
  double tol;
  double elim;
  double sgn = 0.0;  // the continuation's sign of pi

  DebyeForm(QelComplex zr_, double /*fnu*/, double tol_, double elim_) : zr(zr_), tol(tol_), elim(elim_) {}

  void terms_k(double nu, Params &p, int ipmtr) const {
    p.init = 0;
    debye_terms<F>(zr, nu, 2, ipmtr, tol, &p.init, &p.phi, &p.zeta1, &p.zeta2, &p.sum, p.work, elim);
  }
  // The I sum at nu, from the terms already stored in p when its init is
  // not 0.
  void terms_i(double nu, Params &p, bool fresh) const {
    if (fresh) p.init = 0;
    debye_terms<F>(zr, nu, 1, 0, tol, &p.init, &p.phi, &p.zeta1, &p.zeta2, &p.sum, p.work, elim);
  }
  // nu (nu / (zr + zeta2)) is zeta2 - zr without the cancellation.
  QelComplex exponent_k(double nu, const Params &p, int kode) const {
    return kode == 1 ? p.zeta1 - p.zeta2 : p.zeta1 - nu * F::div({nu, 0.0}, zr + p.zeta2);
  }
  QelComplex exponent_i(double nu, const Params &p, int kode) const {
    return kode == 1 ? p.zeta2 - p.zeta1 : -p.zeta1 + nu * F::div({nu, 0.0}, zr + p.zeta2);
  }
  double refinement(const Params &p) const { return math::log(F::abs(p.phi)); }
  QelComplex prefactor_k(const Params &p) const { return p.phi * p.sum; }
  QelComplex prefactor_i(const Params &p) const { return (QelComplex{0.0, sgn} * p.phi) * p.sum; }
  QelComplex orient(QelComplex v) const { return v; }
  void next_member() {}
  void start_continuation(double s, int /*ifn*/) { sgn = s; }
};

// The Airy-type form: terms at zn = -i zr (Im zr > 0) or conj(i zr), in
// the fourth quadrant; values for Im zr <= 0 by conjugation.
template <class F>
struct AiryForm {
  struct Params {
    QelComplex phi = kZero;
    QelComplex arg = kZero;
    QelComplex zeta1 = kZero;
    QelComplex zeta2 = kZero;
    QelComplex asum = kZero;
    QelComplex bsum = kZero;
  };
  QelComplex zn;
  QelComplex zb;
  bool lower;  // Im zr <= 0
  double tol;
  double elim;
  double car;
  double sar;
  QelComplex cs;  // the coefficient of the member at hand

  AiryForm(QelComplex zr, double fnu, double tol_, double elim_) : tol(tol_), elim(elim_) {
    lower = zr.im <= 0.0;
    zn = lower ? QelComplex{-zr.im, -zr.re} : QelComplex{zr.im, -zr.re};
    zb = lower ? conj(zr) : zr;
    const int inu = static_cast<int>(fnu);
    const double ang = -kHalfPi * (fnu - inu);
    car = math::cos(ang);
    sar = math::sin(ang);
    cs = (kC1 * QelComplex{kHalfPi * sar, -kHalfPi * car}) * kPowersOfMinusI[inu % 4];
  }

  void terms_k(double nu, Params &p, int ipmtr) const {
    airy_terms<F>(zn, nu, ipmtr, tol, &p.phi, &p.arg, &p.zeta1, &p.zeta2, &p.asum, &p.bsum, elim);
  }
  void terms_i(double nu, Params &p, bool fresh) const {
    if (fresh) airy_terms<F>(zn, nu, 0, tol, &p.phi, &p.arg, &p.zeta1, &p.zeta2, &p.asum, &p.bsum, elim);
  }
  QelComplex exponent_k(double nu, const Params &p, int kode) const {
    return kode == 1 ? p.zeta1 - p.zeta2 : p.zeta1 - nu * F::div({nu, 0.0}, zb + p.zeta2);
  }
  QelComplex exponent_i(double nu, const Params &p, int kode) const {
    return kode == 1 ? p.zeta2 - p.zeta1 : -p.zeta1 + nu * F::div({nu, 0.0}, zb + p.zeta2);
  }
  double refinement(const Params &p) const {
    return math::log(F::abs(p.phi)) - 0.25 * math::log(F::abs(p.arg)) - kAic;
  }
  QelComplex prefactor_k(const Params &p) const {
    const QelComplex w = kC2 * p.arg;
    const QelComplex ai = scaled_airy<F>(0, w);
    const QelComplex dai = scaled_airy<F>(1, w);
    return (cs * p.phi) * (ai * p.asum + (kC2 * dai) * p.bsum);
  }
  QelComplex prefactor_i(const Params &p) const {
    const QelComplex ai = scaled_airy<F>(0, p.arg);
    const QelComplex dai = scaled_airy<F>(1, p.arg);
    return (p.phi * cs) * (ai * p.asum + dai * p.bsum);
  }
  QelComplex orient(QelComplex v) const { return lower ? conj(v) : v; }
  void next_member() { cs = {cs.im, -cs.re}; }  // times -i
  void start_continuation(double sgn, int ifn) {
    const double csgni = lower ? -sgn : sgn;
    cs = QelComplex{sar * csgni, car * csgni} * conj(kPowersOfMinusI[ifn % 4]);
  }
};

template <class F, class Form>
void k_uniform_form(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                    double elim, double alim) {
  using Params = typename Form::Params;
  const ScaleLevels<F> lv(tol);
  const QelComplex zr = z.re >= 0.0 ? z : -z;
  Form form(zr, fnu, tol, elim);
  *nz = 0;

  // First pass: K directly until two consecutive members are on scale.
  Params slot[2];
  int j = 1;
  int kdflg = 1;
  int kflag = 2;
  QelComplex cy[2] = {kZero, kZero};
  double fn = fnu;
  int i = 1;
  bool pair = false;
  for (; i <= n; ++i) {
    j = 1 - j;
    fn = fnu + (i - 1);
    form.terms_k(fn, slot[j], 0);
    const QelComplex s1 = form.exponent_k(fn, slot[j], kode);
    double rs1 = s1.re;
    bool dropped = std::fabs(rs1) > elim;
    if (!dropped) {
      if (kdflg == 1) kflag = 2;
      if (std::fabs(rs1) >= alim) {
        rs1 += form.refinement(slot[j]);
        dropped = std::fabs(rs1) > elim;
        if (!dropped && kdflg == 1) kflag = rs1 >= 0.0 ? 3 : 1;
      }
    }
    if (!dropped) {
      QelComplex s2 = form.prefactor_k(slot[j]) * scaled_exp(s1, lv.css[kflag]);
      int nw = 0;
      if (kflag == 1) underflow_check<F>(s2, &nw, lv.bry[1], tol);
      if (nw == 0) {
        s2 = form.orient(s2);
        cy[kdflg - 1] = s2;
        y[i - 1] = s2 * lv.csr[kflag];
        form.next_member();
        if (kdflg == 2) {
          pair = true;
          break;
        }
        kdflg = 2;
        continue;
      }
    }
    // The member is lost: overflow, or (with Re z < 0) an I function to be
    // added that overflows; otherwise it underflows and is zeroed, and a
    // lone member before it goes too.
    if (rs1 > 0.0 || z.re < 0.0) {
      *nz = kNzOverflow;
      return;
    }
    kdflg = 1;
    y[i - 1] = kZero;
    ++*nz;
    form.next_member();
    if (i > 1 && !is_zero(y[i - 2])) {
      y[i - 2] = kZero;
      ++*nz;
    }
  }
  if (!pair) i = n;

  const QelComplex rz = F::div({2.0, 0.0}, zr);
  QelComplex ck = fn * rz;
  int ib = i + 1;
  Params test;
  if (ib <= n) {
    // The last member decides whether the sequence over- or underflows.
    fn = fnu + (n - 1);
    form.terms_k(fn, test, mr == 0 ? 1 : 0);
    double rs1 = form.exponent_k(fn, test, kode).re;
    bool beyond = std::fabs(rs1) > elim;
    if (!beyond && !(std::fabs(rs1) < alim)) {
      rs1 += form.refinement(test);
      beyond = !(std::fabs(rs1) < elim);
    }
    if (beyond) {
      if (rs1 > 0.0 || z.re < 0.0) {
        *nz = kNzOverflow;
        return;
      }
      for (int k = 0; k < n; ++k) y[k] = kZero;
      *nz = n;
      return;
    }
    // Forward recurrence from the pair, with the level test.
    QelComplex s1 = cy[0];
    QelComplex s2 = cy[1];
    double c1 = lv.csr[kflag];
    double ascle = lv.bry[kflag];
    for (int k = ib; k <= n; ++k) {
      QelComplex c2 = s2;
      s2 = ck * s2 + s1;
      s1 = c2;
      ck = ck + rz;
      c2 = s2 * c1;
      y[k - 1] = c2;
      lv.raise(c2, &kflag, &ascle, &c1, &s1, &s2);
    }
  }
  if (mr == 0) return;

  // Continuation into the left half plane: K(nu, zr e^(i pi sgn)) =
  // e^(i pi nu sgn') K(nu, zr) + (I part), from the top order down.
  *nz = 0;
  const double sgn = F::continuation_sign(mr);
  const int inu = static_cast<int>(fnu);
  const double fnf = fnu - inu;
  const int ifn = inu + n - 1;
  const QelSinCos spn = qel_sin_cos(fnf * sgn);
  QelComplex cspn = {spn.cos, spn.sin};
  if (ifn % 2 != 0) cspn = -cspn;
  form.start_continuation(sgn, ifn);
  int iuf = 0;
  int kk = n;
  kdflg = 1;
  ib = ib - 1;
  const int ic = ib - 1;
  int iflag = 2;
  pair = false;
  for (int k = 1; k <= n; ++k) {
    fn = fnu + (kk - 1);
    Params d;
    bool fresh = false;
    if (n > 2 && kk == n && ib < n) {
      d = test;
    } else if (n <= 2 || kk == ib || kk == ic) {
      d = slot[j];
      j = 1 - j;
    } else {
      fresh = true;
    }
    form.terms_i(fn, d, fresh);
    const QelComplex s1 = form.exponent_i(fn, d, kode);
    double rs1 = s1.re;
    bool lost = std::fabs(rs1) > elim;
    if (!lost) {
      if (kdflg == 1) iflag = 2;
      if (std::fabs(rs1) >= alim) {
        rs1 += form.refinement(d);
        lost = std::fabs(rs1) > elim;
        if (!lost && kdflg == 1) iflag = rs1 >= 0.0 ? 3 : 1;
      }
    }
    if (lost && rs1 > 0.0) {
      *nz = kNzOverflow;
      return;
    }
    QelComplex s2 = kZero;
    if (!lost) {
      s2 = form.prefactor_i(d) * scaled_exp(s1, lv.css[iflag]);
      int nw = 0;
      if (iflag == 1) underflow_check<F>(s2, &nw, lv.bry[1], tol);
      if (nw != 0) s2 = kZero;
    }
    s2 = form.orient(s2);
    cy[kdflg - 1] = s2;
    const bool zero = is_zero(s2);
    if (!lost) s2 = s2 * lv.csr[iflag];
    QelComplex s1k = y[kk - 1];
    if (kode == 2) {
      int nw = 0;
      continuation_sum<F>(zr, &s1k, &s2, &nw, lv.bry[1], alim, &iuf);
      *nz += nw;
    }
    y[kk - 1] = s1k * cspn + s2;
    --kk;
    cspn = -cspn;
    form.next_member();
    if (zero) {
      kdflg = 1;
    } else if (kdflg == 2) {
      pair = true;
      break;
    } else {
      kdflg = 2;
    }
  }
  if (!pair) return;

  // The remaining I parts by the backward recurrence.
  const int il = kk;
  QelComplex s1 = cy[0];
  QelComplex s2 = cy[1];
  double c = lv.csr[iflag];
  double ascle = lv.bry[iflag];
  double f = inu + il;
  for (int k = 1; k <= il; ++k) {
    const QelComplex t = s2;
    s2 = s1 + (f + fnf) * (rz * t);
    s1 = t;
    f -= 1.0;
    const QelComplex u = s2 * c;
    QelComplex ipart = u;
    QelComplex kpart = y[kk - 1];
    if (kode == 2) {
      int nw = 0;
      continuation_sum<F>(zr, &kpart, &ipart, &nw, lv.bry[1], alim, &iuf);
      *nz += nw;
    }
    y[kk - 1] = kpart * cspn + ipart;
    --kk;
    cspn = -cspn;
    lv.raise(u, &iflag, &ascle, &c, &s1, &s2);
  }
}

}  // namespace

template <class F>
void k_uniform_debye(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                     double elim, double alim) {
  k_uniform_form<F, DebyeForm<F>>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
}

template <class F>
void k_uniform_airy(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                    double elim, double alim) {
  k_uniform_form<F, AiryForm<F>>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
}

template <class F>
void k_uniform(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol, double elim,
               double alim) {
  *nz = 0;
  if (std::fabs(z.re) * kFormBoundary >= std::fabs(z.im))
    k_uniform_debye<F>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
  else
    k_uniform_airy<F>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
}

#define QEL_K_UNIFORM_INSTANCES(name)                                                                           \
  template void name<RefFlavour>(QelComplex, double, int, int, int, QelComplex[], int *, double, double, double); \
  template void name<ValueFlavour>(QelComplex, double, int, int, int, QelComplex[], int *, double, double, double);
QEL_K_UNIFORM_INSTANCES(k_uniform)
QEL_K_UNIFORM_INSTANCES(k_uniform_debye)
QEL_K_UNIFORM_INSTANCES(k_uniform_airy)
#undef QEL_K_UNIFORM_INSTANCES

}  // namespace complex_bessel

void qel_bessel_k_uniform(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                          QelComplex y[], int *nz, const double *tol, const double *elim, const double *alim) {
  complex_bessel::k_uniform<complex_bessel::RefFlavour>(*z, *fnu, *kode, *mr, *n, y, nz, *tol, *elim, *alim);
}

void qel_bessel_k_uniform_debye(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                                QelComplex y[], int *nz, const double *tol, const double *elim, const double *alim) {
  complex_bessel::k_uniform_debye<complex_bessel::RefFlavour>(*z, *fnu, *kode, *mr, *n, y, nz, *tol, *elim, *alim);
}

void qel_bessel_k_uniform_airy(const QelComplex *z, const double *fnu, const int *kode, const int *mr, const int *n,
                               QelComplex y[], int *nz, const double *tol, const double *elim, const double *alim) {
  complex_bessel::k_uniform_airy<complex_bessel::RefFlavour>(*z, *fnu, *kode, *mr, *n, y, nz, *tol, *elim, *alim);
}

namespace byval {

void qel_bessel_k_uniform(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz, double tol,
                          double elim, double alim) {
  complex_bessel::k_uniform<complex_bessel::ValueFlavour>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
}

void qel_bessel_k_uniform_debye(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz,
                                double tol, double elim, double alim) {
  complex_bessel::k_uniform_debye<complex_bessel::ValueFlavour>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
}

void qel_bessel_k_uniform_airy(QelComplex z, double fnu, int kode, int mr, int n, QelComplex y[], int *nz,
                               double tol, double elim, double alim) {
  complex_bessel::k_uniform_airy<complex_bessel::ValueFlavour>(z, fnu, kode, mr, n, y, nz, tol, elim, alim);
}

}  // namespace byval
}  // namespace qel
