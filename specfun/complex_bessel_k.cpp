// K Bessel functions of complex argument in the right half plane: a power
// series for |z| <= 2, Miller's backward recurrence normalised by a sum for
// larger |z|, and forward recurrence in the order on values carried at one
// of three scale levels; near underflow the leading members are found by
// rescaling until two consecutive members are representable.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {
namespace {

// Coefficients of -g1(d) = -(1/Gamma(1-d) - 1/Gamma(1+d))/(2d) as a series
// in d^2; the first is Euler's constant.
constexpr double kG1[8] = {0.5772156649015329,      -0.04200263503409524,   -0.04219773455554433,
                           0.0072189432466631,      -0.00021524167411495098, -2.013485478078824e-05,
                           1.133027231981696e-06,   6.116095104481416e-09};
constexpr double kRthPi = 1.2533141373155003;  // sqrt(pi/2)
constexpr double kSixByPi = 1.909859317102744;
constexpr double kFpi = 1.8976999933151775;
// Up to this |z|, and for orders that are not half-odd, k_right_half uses the series.
constexpr double kSeriesRadius = 2.0;

// (exp(Re c)/tol) (cos Im c, sin Im c).
QelComplex scaled_exp(QelComplex c, double tol) {
  const double e = math::exp(c.re) / tol;
  const QelSinCos ph = qel_sin_cos(c.im);
  return {e * ph.cos, e * ph.sin};
}

}  // namespace

// Uses sinh(a+ib) = sinh a cos b + i cosh a sin b and cosh(a+ib) = cosh a cos b + i sinh a sin b.
void sinh_cosh(QelComplex z, QelComplex *shz, QelComplex *chz) {
  const double sh = math::sinh(z.re);
  const double ch = math::cosh(z.re);
  const QelSinCos e = qel_sin_cos(z.im);
  const double sn = e.sin;
  const double cn = e.cos;
  *shz = {sh * cn, ch * sn};
  *chz = {ch * cn, sh * sn};
}

// Multiplies the leading members in y by exp(−zr), testing each in the log domain first. Survivors
// are returned scaled by 1/tol through scaled_exp, and failures are zeroed. Past the first two it
// recurs forward on the unscaled values until two consecutive members pass. nz counts the leading
// members left zero.
template <class F>
void k_rescale(QelComplex zr, double fnu, int n, QelComplex y[], int *nz, QelComplex rz, double ascle, double tol,
               double elim) {
  int count = 0;
  int ic = 0;
  double x = zr.re;
  const int nn = n < 2 ? n : 2;
  QelComplex cy[2] = {kZero, kZero};
  for (int i = 1; i <= nn; ++i) {
    const QelComplex s1 = y[i - 1];
    cy[i - 1] = s1;
    const double acs = -x + math::log(F::abs(s1));
    ++count;
    y[i - 1] = kZero;
    // A member whose log magnitude after the factor is below −elim is left zero without forming
    // the exponential.
    if (acs < -elim) continue;
    const QelComplex cs = scaled_exp(F::log(s1) - zr, tol);
    int nw = 0;
    underflow_check<F>(cs, &nw, ascle, tol);
    if (nw != 0) continue;
    y[i - 1] = cs;
    --count;
    ic = i;
  }
  *nz = count;
  if (n == 1) return;
  // If the second member failed, the first is zeroed too and both count as underflowed, so nz is
  // 2.
  if (ic <= 1) {
    y[0] = kZero;
    *nz = count = 2;
  }
  if (n == 2) return;
  // Both leading members passed, so no recurrence is needed.
  if (count == 0) return;
  QelComplex ck = (fnu + 1.0) * rz;
  QelComplex s1 = cy[0];
  QelComplex s2 = cy[1];
  const double helim = 0.5 * elim;
  const double celm = math::exp(-elim);
  QelComplex zd = zr;
  bool two_in_a_row = false;
  int kk = 0;
  for (int i = 3; i <= n; ++i) {
    kk = i;
    const QelComplex cs0 = s2;
    s2 = ck * s2 + s1;
    s1 = cs0;
    ck = ck + rz;
    const double alas = math::log(F::abs(s2));
    const double acs = -x + alas;
    ++count;
    y[i - 1] = kZero;
    bool passed = false;
    if (acs >= -elim) {
      const QelComplex cs = scaled_exp(F::log(s2) - zd, tol);
      int nw = 0;
      underflow_check<F>(cs, &nw, ascle, tol);
      if (nw == 0) {
        y[i - 1] = cs;
        --count;
        passed = true;
        if (ic == kk - 1) {
          two_in_a_row = true;
          break;
        }
        ic = kk;
      }
    }
    // When |s2| reaches exp(elim/2) without passing, both values are divided by exp(elim) and x is
    // lowered by elim. log(s2) − zd then still gives the same true value.
    if (!passed && alas >= helim) {
      x -= elim;
      s1 = s1 * celm;
      s2 = s2 * celm;
      zd = {x, zr.im};
    }
  }
  // Passing members at kk−1 and kk leave kk−2 leading zeros. Otherwise all n are zero, or n−1 when
  // the last member passed.
  if (two_in_a_row) {
    count = kk - 2;
  } else {
    count = ic == n ? n - 1 : n;
  }
  *nz = count;
  // Earlier members are zeroed even if one passed on its own, so only the tail from the first
  // passing pair remains.
  for (int k = 0; k < count; ++k) y[k] = kZero;
}

// Computes K(fnu+k, z) for k = 0..n−1. K(dnu) and K(dnu+1) come from the series for |z| ≤ 2, or
// otherwise from Miller's recurrence or the half-odd closed form. Forward recurrence K(ν+1) =
// (2ν/z)K(ν) + K(ν−1) then raises the order. kode 2 results carry exp(z). Values near underflow go
// through the log-domain path, and nz counts the leading members set to zero.
template <class F>
void k_right_half(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol, double elim,
                  double alim) {
  const double x = z.re;
  const double v = z.im;
  const double caz = F::abs(z);
  // The three scale levels (index 1..3; 0 unused).
  const double css[4] = {0.0, 1.0 / tol, 1.0, tol};
  // A value at level k is carried times css[k], and csr[k] = 1/css[k] turns it back. bry[k] is the
  // size at which level k hands over to level k+1.
  const double csr[4] = {0.0, tol, 1.0, 1.0 / tol};
  double bry[4];
  bry[1] = 1000.0 * F::safe() / tol;
  bry[2] = 1.0 / bry[1];
  bry[3] = F::largest();
  *nz = 0;
  bool underflow_flag = false;
  int koded = kode;
  const QelComplex rz = F::div({2.0, 0.0}, z);
  // inu rounds fnu to the nearest integer, so for nonnegative fnu dnu lies in [−1/2, 1/2). For
  // example, fnu = 2.7 gives inu = 3 and dnu = −0.3.
  int inu = static_cast<int>(fnu + 0.5);
  const double dnu = fnu - inu;
  double dnu2 = 0.0;
  int kflag = 2;
  QelComplex s1 = kZero;
  QelComplex s2 = kZero;
  QelComplex ck = kZero;
  QelComplex zd = z;
  QelComplex coef = kZero;
  QelComplex ex = kZero;

  // Where the computation goes after s1, s2 are known.
  enum class Next { kRecurrence, kOutput, kUnderflow };
  Next next = Next::kRecurrence;

  const bool half_odd = std::fabs(dnu) == 0.5;
  // dnu2 stays 0 when |dnu| ≤ tol.
  if (!half_odd && std::fabs(dnu) > tol) dnu2 = dnu * dnu;
  if (!half_odd && caz <= kSeriesRadius) {
    // Series for K(dnu, z) and K(dnu + 1, z).
    double fc = 1.0;
    // smu starts as log(2/z), and fmu = dnu·log(2/z).
    QelComplex smu = F::log(rz);
    const QelComplex fmu = dnu * smu;
    QelComplex csh;
    QelComplex cch;
    sinh_cosh(fmu, &csh, &cch);
    // Where |dnu| <= tol, sinh(dnu ln(2/z))/dnu is ln(2/z) and
    // pi dnu/sin(pi dnu) is 1 to the working precision: the limits are
    // taken as they are, since the quotients lose every digit (and 1/dnu
    // overflows) for a subnormal dnu.
    if (std::fabs(dnu) > tol) {
      fc = dnu * kPi;
      fc = fc / math::sin(fc);
      smu = csh * (1.0 / dnu);
    }
    // t2 = 1/Γ(1+dnu) and t1 = 1/Γ(1−dnu), using Γ(1+d)Γ(1−d) = πd/sin(πd) = fc.
    const double t2 = math::exp(-F::lgamma(1.0 + dnu));
    const double t1 = 1.0 / (t2 * fc);
    double g1;
    // For |dnu| ≤ 0.1 the difference t1 − t2 cancels, so g1 comes from the kG1 series in dnu². The
    // series stops at the first term below tol.
    if (std::fabs(dnu) > 0.1) {
      g1 = (t1 - t2) / (dnu + dnu);
    } else {
      double ak = 1.0;
      double s = kG1[0];
      for (int k = 1; k < 8; ++k) {
        ak *= dnu2;
        const double tm = kG1[k] * ak;
        s += tm;
        if (std::fabs(tm) < tol) break;
      }
      g1 = -s;
    }
    const double g2 = 0.5 * (t1 + t2) * fc;
    g1 = g1 * fc;
    QelComplex f = g1 * cch + g2 * smu;
    QelComplex pt;
    if (exp_failed(F::exp(fmu, &pt))) {
      *nz = kNzExpFailed;
      return;
    }
    // p = Γ(1+dnu)(2/z)^dnu/2 and q = Γ(1−dnu)(z/2)^dnu/2. Each loop step updates f, p and q and
    // adds ck·f, where ck = (z²/4)^k/k!.
    QelComplex p = (0.5 / t2) * pt;
    QelComplex q = F::div({0.5 / t1, 0.0}, pt);
    s1 = f;
    s2 = p;
    double ak = 1.0;
    double a1 = 1.0;
    ck = kOne;
    double bk = 1.0 - dnu2;
    // Only K(dnu) is wanted here, so s2 is not summed.
    if (inu == 0 && n == 1) {
      // Below |z| = tol only the leading term is kept.
      if (caz >= tol) {
        const QelComplex cz = 0.25 * (z * z);
        const double t = 0.25 * caz * caz;
        do {
          f = (1.0 / bk) * (f * ak + p + q);
          p = p * (1.0 / (ak - dnu));
          q = q * (1.0 / (ak + dnu));
          const double rk = 1.0 / ak;
          ck = ck * cz * rk;
          s1 = s1 + ck * f;
          a1 = a1 * t * rk;
          bk = bk + ak + ak + 1.0;
          ak += 1.0;
        } while (a1 > tol);
      }
      y[0] = s1;
      if (koded == 1) return;
      if (exp_failed(F::exp(z, &ex))) {
        *nz = kNzExpFailed;
        return;
      }
      y[0] = s1 * ex;
      return;
    }
    if (caz >= tol) {
      const QelComplex cz = 0.25 * (z * z);
      const double t = 0.25 * caz * caz;
      do {
        f = (1.0 / bk) * (f * ak + p + q);
        p = p * (1.0 / (ak - dnu));
        q = q * (1.0 / (ak + dnu));
        const double rk = 1.0 / ak;
        ck = ck * cz * rk;
        s1 = s1 + ck * f;
        s2 = s2 + ck * (p - f * ak);
        a1 = a1 * t * rk;
        bk = bk + ak + ak + 1.0;
        ak += 1.0;
      } while (a1 > tol);
    }
    kflag = 2;
    // Level 3, with values carried times tol, is chosen when (fnu+1)|Re log(2/z)| exceeds alim.
    if ((fnu + 1.0) * std::fabs(smu.re) > alim) kflag = 3;
    const QelComplex p2 = s2 * css[kflag];
    // s2 becomes 2/z times the summed series for the second member.
    s2 = p2 * rz;
    s1 = s1 * css[kflag];
    if (koded != 1) {
      if (exp_failed(F::exp(z, &ex))) {
        *nz = kNzExpFailed;
        return;
      }
      s1 = s1 * ex;
      s2 = s2 * ex;
    }
  } else {
    // Large |z| or half-odd order: Miller's recurrence from coef.
    coef = F::div({kRthPi, 0.0}, F::sqrt(z));
    kflag = 2;
    if (koded == 1) {
      // For kode 1 with Re z above alim, exp(−z) is not applied here. The work goes on as for kode
      // 2, and underflow_flag routes the results through the log-domain path, which takes off
      // exp(z).
      if (x > alim) {
        koded = 2;
        underflow_flag = true;
      } else {
        if (exp_failed(F::exp({-x, -v}, &ex))) {
          *nz = kNzExpFailed;
          return;
        }
        coef = coef * ex;
      }
    }
    bool closed = half_odd;
    const double ak0 = qel_cos(kPi * dnu);
    const double c = std::fabs(ak0);
    double fhs = std::fabs(0.25 - dnu2);
    // A zero c or fhs marks the half-odd order. There K(−1/2) and K(1/2) both equal
    // sqrt(π/(2z))exp(−z), so coef serves for both members.
    if (!closed && (c == 0.0 || fhs == 0.0)) closed = true;
    if (closed) {
      s1 = coef;
      s2 = coef;
    } else {
      // The bit count, clamped to [12, 60], sets the radius r2 that chooses between the two
      // estimates of the start index fk.
      double e = F::precision_bits();
      e = std::fmax(e, 12.0);
      e = std::fmin(e, 60.0);
      const double r2 = kTwoThirds * e - 6.0;
      const double theta = x == 0.0 ? kHalfPi : std::fabs(math::atan(v / x));
      double fk;
      // At or above r2, a three-term forward recurrence runs until |p2|·fk passes etest, and fk
      // then gains a term in the argument angle theta. If etest < 1, fk stays 1.
      if (caz >= r2) {
        const double etest = c / (kPi * caz * tol);
        fk = 1.0;
        if (etest >= 1.0) {
          double fks = 2.0;
          double rk = caz + caz + 2.0;
          double p1 = 0.0;
          double p2 = 1.0;
          bool stopped = false;
          const int passes = qel_complex_bessel_search_limits().k_start_passes;
          for (int i = 1; i <= passes; ++i) {
            const double ak = fhs / fks;
            const double cb = rk / (fk + 1.0);
            const double pt = p2;
            p2 = cb * p2 - ak * p1;
            p1 = pt;
            rk += 2.0;
            fks = fks + fk + fk + 2.0;
            fhs = fhs + fk + fk;
            fk += 1.0;
            if (std::fabs(p2) * fk > etest) {
              stopped = true;
              break;
            }
          }
          if (!stopped) {
            *nz = kNzNoConvergence;
            return;
          }
          fk = fk + kSixByPi * theta * std::sqrt(r2 / caz);
          fhs = std::fabs(0.25 - dnu2);
        }
      } else {
        // Below r2, fk comes from a closed estimate in |z| and theta.
        const double a2 = std::sqrt(caz);
        double ak = kFpi * c / (tol * std::sqrt(a2));
        const double aa = 3.0 * theta / (1.0 + caz);
        const double bb = 14.7 * theta / (28.0 + caz);
        ak = (math::log(ak) + caz * math::cos(aa) / (1.0 + 0.008 * caz)) / math::cos(bb);
        fk = 0.12125 * ak * ak / caz + 1.5;
      }
      // Backward recurrence.
      const int kk = static_cast<int>(fk);
      fk = kk;
      double fks = fk * fk;
      QelComplex p1 = kZero;
      QelComplex p2 = {tol, 0.0};
      QelComplex cs = p2;
      for (int i = 1; i <= kk; ++i) {
        const double a1 = fks - fk;
        const double ak = (fks + fk) / (a1 + fhs);
        const double rak = 2.0 / (fk + 1.0);
        const QelComplex cb = {(fk + x) * rak, v * rak};
        const QelComplex pt = p2;
        p2 = (p2 * cb - p1) * ak;
        p1 = pt;
        cs = cs + p2;
        fks = a1 - fk + 1.0;
        fk -= 1.0;
      }
      // K(dnu, z) = coef p2/cs, the division through |cs|.
      const double rcs = 1.0 / F::abs(cs);
      // The division by cs is done as conj(cs)/|cs|², with one 1/|cs| on each side so that |cs|²
      // is never formed.
      s1 = coef * ((p2 * rcs) * (conj(cs) * rcs));
      if (inu == 0 && n == 1) {
        zd = z;
        next = underflow_flag ? Next::kUnderflow : Next::kOutput;
      } else {
        const double rp2 = 1.0 / F::abs(p2);
        const QelComplex pt = (p1 * rp2) * (conj(p2) * rp2);
        // K(dnu+1) = K(dnu)(1 + (dnu + 1/2 − p1/p2)/z), with p1/p2 again formed through 1/|p2|.
        s2 = s1 * (kOne + F::div(QelComplex{dnu + 0.5, 0.0} - pt, z));
      }
    }
  }

  if (next == Next::kRecurrence) {
    // Forward recurrence in the order.
    ck = (dnu + 1.0) * rz;
    // With n = 1, one step fewer is needed and s1 takes K(fnu) from s2. For example, fnu = 1.3
    // gives inu = 1 and dnu = 0.3: no step runs, and s1 = s2 = K(1.3).
    if (n == 1) --inu;
    if (inu <= 0) {
      if (n == 1) s1 = s2;
      zd = z;
      next = underflow_flag ? Next::kUnderflow : Next::kOutput;
    } else {
      int inub = 1;
      bool scaled = !underflow_flag;
      // Under underflow_flag each new member is tested in the log domain, as in k_rescale. cy
      // slots 1 and 2 hold the last two passing members, with j alternating between them, and ic
      // holds the index of the last pass.
      if (underflow_flag) {
        // Recur on values scaled down by exp(-elim) until two consecutive
        // members pass the underflow test.
        const double helim = 0.5 * elim;
        const double celm = math::exp(-elim);
        const double ascle = bry[1];
        zd = z;
        int ic = -1;
        int j = 2;
        QelComplex cy[3] = {kZero, kZero, kZero};
        bool handed_over = false;
        int i = 1;
        for (; i <= inu; ++i) {
          const QelComplex st = s2;
          s2 = st * ck + s1;
          s1 = st;
          ck = ck + rz;
          const double alas = math::log(F::abs(s2));
          bool passed = false;
          if (-zd.re + alas >= -elim) {
            const QelComplex p2 = scaled_exp(F::log(s2) - zd, tol);
            int nw = 0;
            underflow_check<F>(p2, &nw, ascle, tol);
            if (nw == 0) {
              passed = true;
              j = 3 - j;
              cy[j] = p2;
              if (ic == i - 1) {
                handed_over = true;
                break;
              }
              ic = i;
            }
          }
          // Same rescale by exp(−elim) as in k_rescale, which keeps log(s2) − zd.re unchanged.
          if (!passed && alas >= helim) {
            zd.re -= elim;
            s1 = s1 * celm;
            s2 = s2 * celm;
          }
        }
        // If no two consecutive members passed, the raw values go to k_rescale.
        if (!handed_over) {
          if (n == 1) s1 = s2;
          next = Next::kUnderflow;
        } else {
          // The passing pair, already scaled by 1/tol, continues at level 1 from index i+1.
          kflag = 1;
          inub = i + 1;
          s2 = cy[j];
          j = 3 - j;
          s1 = cy[j];
          if (inub <= inu) {
            scaled = true;
          } else {
            if (n == 1) s1 = s2;
            next = Next::kOutput;
          }
        }
      }
      // Once a member, turned back by p1r, exceeds bry[kflag], both values are turned back and
      // rescaled by css of the next level. At level 3 no test is made.
      if (scaled) {
        double p1r = csr[kflag];
        double ascle = bry[kflag];
        for (int i = inub; i <= inu; ++i) {
          const QelComplex st = s2;
          s2 = ck * s2 + s1;
          s1 = st;
          ck = ck + rz;
          if (kflag >= 3) continue;
          const QelComplex p2 = s2 * p1r;
          if (std::fmax(std::fabs(p2.re), std::fabs(p2.im)) <= ascle) continue;
          ++kflag;
          ascle = bry[kflag];
          s1 = s1 * p1r;
          s2 = p2;
          s1 = s1 * css[kflag];
          s2 = s2 * css[kflag];
          p1r = csr[kflag];
        }
        if (n == 1) s1 = s2;
        next = Next::kOutput;
      }
    }
  }

  int kk = 2;
  // After k_rescale the first nz members are zero. The next two, scaled by 1/tol, are output times
  // csr[1] and kept at level 1 to seed the recurrence, so ck = 2(fnu+k−1)/z.
  if (next == Next::kUnderflow) {
    y[0] = s1;
    if (n > 1) y[1] = s2;
    k_rescale<F>(zd, fnu, n, y, nz, rz, bry[1], tol, elim);
    const int left = n - *nz;
    if (left <= 0) return;
    int k = *nz + 1;
    s1 = y[k - 1];
    y[k - 1] = s1 * csr[1];
    if (left == 1) return;
    k = *nz + 2;
    s2 = y[k - 1];
    y[k - 1] = s2 * csr[1];
    if (left == 2) return;
    ck = (fnu + (k - 1)) * rz;
    kflag = 1;
    kk = k;
  } else {
    // On the normal path the two known members leave their level through csr[kflag].
    y[0] = s1 * csr[kflag];
    if (n == 1) return;
    y[1] = s2 * csr[kflag];
    if (n == 2) return;
  }
  // The members kk+1 .. n by the same recurrence, with the level test.
  double p1r = csr[kflag];
  double ascle = bry[kflag];
  for (int i = kk + 1; i <= n; ++i) {
    QelComplex p2 = s2;
    s2 = ck * s2 + s1;
    s1 = p2;
    ck = ck + rz;
    p2 = s2 * p1r;
    y[i - 1] = p2;
    if (kflag >= 3) continue;
    if (std::fmax(std::fabs(p2.re), std::fabs(p2.im)) <= ascle) continue;
    ++kflag;
    ascle = bry[kflag];
    s1 = s1 * p1r;
    s2 = p2;
    s1 = s1 * css[kflag];
    s2 = s2 * css[kflag];
    p1r = csr[kflag];
  }
}

// Explicit instantiations for both flavours.
template void k_right_half<RefFlavour>(QelComplex, double, int, int, QelComplex[], int *, double, double, double);
template void k_right_half<ValueFlavour>(QelComplex, double, int, int, QelComplex[], int *, double, double, double);
template void k_rescale<RefFlavour>(QelComplex, double, int, QelComplex[], int *, QelComplex, double, double, double);
template void k_rescale<ValueFlavour>(QelComplex, double, int, QelComplex[], int *, QelComplex, double, double,
                                      double);

}  // namespace complex_bessel

// Entry points that take every scalar by pointer use RefFlavour; the ones in byval take values and
// use ValueFlavour.
void qel_bessel_k_right_half(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                             int *nz, const double *tol, const double *elim, const double *alim) {
  complex_bessel::k_right_half<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, *tol, *elim, *alim);
}

void qel_bessel_k_rescale(const QelComplex *zr, const double *fnu, const int *n, QelComplex y[], int *nz,
                          const QelComplex *rz, const double *ascle, const double *tol, const double *elim) {
  complex_bessel::k_rescale<complex_bessel::RefFlavour>(*zr, *fnu, *n, y, nz, *rz, *ascle, *tol, *elim);
}

void qel_complex_sinh_cosh(const QelComplex *z, QelComplex *shz, QelComplex *chz) {
  complex_bessel::sinh_cosh(*z, shz, chz);
}

namespace byval {

void qel_bessel_k_right_half(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol,
                             double elim, double alim) {
  complex_bessel::k_right_half<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, tol, elim, alim);
}

void qel_bessel_k_rescale(QelComplex zr, double fnu, int n, QelComplex y[], int *nz, QelComplex rz, double ascle,
                          double tol, double elim) {
  complex_bessel::k_rescale<complex_bessel::ValueFlavour>(zr, fnu, n, y, nz, rz, ascle, tol, elim);
}

void qel_complex_sinh_cosh(QelComplex z, QelComplex *shz, QelComplex *chz) {
  complex_bessel::sinh_cosh(z, shz, chz);
}

}  // namespace byval
}  // namespace qel
