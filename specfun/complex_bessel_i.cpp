// I Bessel functions of complex argument in the right half plane: the power
// series, the asymptotic expansion for large |z|, Miller's backward
// recurrence normalised by a Neumann series, and the normalisation of the
// ratios I(nu+1)/I(nu) through the Wronskian with K.
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/complex_bessel_flavour.h"

namespace qel {
namespace complex_bessel {

// Sums the power series for the top one or two orders and fills the lower orders by backward
// recurrence. Each term of the series is (z²/4)^k/(k!(ν+1)…(ν+k)) times the coefficient
// (z/2)^ν/Γ(ν+1). On return nz counts the top members set to zero. A negative nz means the series
// was abandoned, with those members left zeroed.
template <class F>
void i_series(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol, double elim,
              double alim) {
  *nz = 0;
  const double az = F::abs(z);
  // At z = 0 only the order-0 member is nonzero, and it is 1; every other member is 0.
  auto set_small = [&]() {
    y[0] = fnu == 0.0 ? kOne : kZero;
    for (int i = 1; i < n; ++i) y[i] = kZero;
  };
  if (az == 0.0) {
    set_small();
    return;
  }
  const double arm = 1000.0 * F::safe();
  const double rtr1 = std::sqrt(arm);
  double crscr = 1.0;
  bool scaled = false;
  double ss = 1.0;
  double ascle = 0.0;
  // For |z| below arm the members take their z = 0 limits, so nz counts every zeroed member. That
  // is n-1 when fnu is 0 (y[0] is 1) and n otherwise.
  if (az < arm) {
    *nz = fnu == 0.0 ? n - 1 : n;
    set_small();
    return;
  }
  const QelComplex hz = 0.5 * z;
  // Below rtr1 squaring z/2 could underflow, so cz is taken as zero and each member reduces to its
  // leading coefficient.
  const QelComplex cz = az > rtr1 ? hz * hz : kZero;
  const double acz = F::abs(cz);
  int nn = n;
  const QelComplex ck = F::log(hz);
  // w keeps the top two members before the crscr factor, so the scaled recurrence below can start
  // from them.
  QelComplex w[2] = {kZero, kZero};
  for (;;) {
    // The top remaining order: underflow test.
    double dfnu = fnu + (nn - 1);
    double fnup = dfnu + 1.0;
    // ak1 is the logarithm of (z/2)^dfnu/Γ(dfnu+1); with kode 2 it also carries the factor exp(-Re
    // z). Its real part decides underflow before anything is exponentiated.
    QelComplex ak1 = dfnu * ck;
    ak1.re -= F::lgamma(fnup);
    if (kode == 2) ak1.re -= z.re;
    bool underflow = ak1.re <= -elim;
    if (!underflow) {
      // Between -elim and -alim the coefficient is formed scaled up by 1/tol. crscr = tol takes
      // that factor off on output, and ascle is raised to match.
      if (ak1.re <= -alim) {
        scaled = true;
        ss = 1.0 / tol;
        crscr = tol;
        ascle = arm * ss;
      }
      double aa = math::exp(ak1.re);
      if (scaled) aa *= ss;
      const QelSinCos e = qel_sin_cos(ak1.im);
      QelComplex coef = {aa * e.cos, aa * e.sin};
      // The series stops once the bound a on the last term drops to atol, which is tol times the
      // size of the first correction.
      const double atol = tol * acz / fnup;
      const int il = nn < 2 ? nn : 2;
      for (int i = 1; i <= il; ++i) {
        dfnu = fnu + (nn - i);
        fnup = dfnu + 1.0;
        QelComplex s1 = kOne;
        // If tol*fnup exceeds |z²/4|, the first correction is already below tol and s1 stays 1.
        if (acz >= tol * fnup) {
          QelComplex t = kOne;
          double ak = fnup + 2.0;
          // s accumulates k(fnup+k-1), the divisor of term k relative to term k-1. For fnup = 1 it
          // runs 1, 4, 9, matching k·(ν+k) with ν = 0.
          double s = fnup;
          double a = 2.0;
          do {
            const double rs = 1.0 / s;
            t = t * cz * rs;
            s1 = s1 + t;
            s += ak;
            ak += 2.0;
            a = a * acz * rs;
          } while (a > atol);
        }
        const QelComplex s2 = s1 * coef;
        w[i - 1] = s2;
        if (scaled) {
          int nw = 0;
          // In the scaled case a nonzero nw from underflow_check sends the member to the underflow
          // path below.
          underflow_check<F>(s2, &nw, ascle, tol);
          if (nw != 0) {
            underflow = true;
            break;
          }
        }
        y[nn - i] = s2 * crscr;
        // Stepping the coefficient down one order multiplies it by dfnu/(z/2), since
        // (z/2)^(ν-1)/Γ(ν) = (z/2)^ν/Γ(ν+1) · ν/(z/2).
        if (i != il) coef = F::div(coef * dfnu, hz);
      }
      if (!underflow) break;
    }
    // A member underflowed: zero it and try the next lower order, unless
    // the series cannot serve the lower members either.
    ++*nz;
    y[nn - 1] = kZero;
    // When |z²/4| exceeds the order now being tried, the code stops here. It returns nz negated
    // and leaves the zeroed members as they are.
    if (acz > dfnu) {
      *nz = -*nz;
      return;
    }
    --nn;
    // When nn reaches zero every member has been zeroed and nz is n.
    if (nn == 0) return;
  }
  if (nn <= 2) return;
  // Backward recurrence I(ν-1) = (2ν/z)I(ν) + I(ν+1). Since y[k] has order fnu+k, the factor is
  // (ak+fnu)·rz. For nn = 4 the first step is y[1] = 2(fnu+2)/z · y[2] + y[3].
  int k = nn - 2;
  double ak = k;
  const QelComplex rz = F::div({2.0, 0.0}, z);
  int ib = 3;
  // Scaled members are recurred from the unscaled pair in w until one, times crscr, exceeds ascle.
  // ib then marks where the plain recurrence on y takes over. If no member exceeds ascle, ib stays
  // nn+1 and the plain loop is skipped.
  if (scaled) {
    QelComplex s1 = w[0];
    QelComplex s2 = w[1];
    ib = nn + 1;
    for (int l = 3; l <= nn; ++l) {
      const QelComplex t = s2;
      s2 = s1 + (ak + fnu) * (rz * t);
      s1 = t;
      const QelComplex c = s2 * crscr;
      y[k - 1] = c;
      ak -= 1.0;
      --k;
      if (F::abs(c) > ascle) {
        ib = l + 1;
        break;
      }
    }
  }
  for (int i = ib; i <= nn; ++i) {
    y[k - 1] = (ak + fnu) * (rz * y[k]) + y[k + 1];
    ak -= 1.0;
    --k;
  }
}

// Sums the large-|z| expansion e^z/√(2πz)·Σ(−1)^k a_k, with a_k = (μ−1)(μ−9)…/(k!(8z)^k) and μ =
// 4ν². Added to it is an exp(−2z) term weighted by p1 and by the non-alternating sum. Only the top
// one or two orders come from the expansion; lower orders follow by backward recurrence. nz is 0,
// or a kNz code on overflow, on a failed exponential, or when jl terms do not converge.
template <class F>
void i_asymptotic(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double rl, double tol,
                  double elim, double alim) {
  constexpr double kRtPi = 0.15915494309189535;  // 1/(2 pi)
  *nz = 0;
  const double az = F::abs(z);
  const double x = z.re;
  const double v = z.im;
  const double arm = 1000.0 * F::safe();
  const double rtr1 = std::sqrt(arm);
  const int il = n < 2 ? n : 2;
  const double dfnu = fnu + (n - il);
  QelComplex ak1 = F::sqrt(F::div({kRtPi, 0.0}, z));
  QelComplex cz = z;
  // With kode 2 only the phase exp(i Im z) is kept, so the results carry the factor exp(-Re z).
  if (kode == 2) cz = {0.0, v};
  if (std::fabs(cz.re) > elim) {
    *nz = kNzOverflow;
    return;
  }
  const double dnu2 = dfnu + dfnu;
  // With |Re cz| above alim and more than two members, the exponential is applied after the
  // recurrence, to the whole array at once.
  const bool factor_at_end = std::fabs(cz.re) > alim && n > 2;
  if (!factor_at_end) {
    QelComplex e;
    if (exp_failed(F::exp(cz, &e))) {
      *nz = kNzExpFailed;
      return;
    }
    ak1 = ak1 * e;
  }
  // fdn holds μ = 4ν² for the top order ν = dfnu; below rtr1 the square is taken as zero.
  double fdn = dnu2 > rtr1 ? dnu2 * dnu2 : 0.0;
  const QelComplex ez = 8.0 * z;
  const double aez = 8.0 * az;
  // The bound aa on each term is compared with tol·|μ−1|/(8|z|), which is tol times the size of
  // the first term.
  const double s = tol / aez;
  const int jl = static_cast<int>(rl + rl) + 2;
  QelComplex p1 = kZero;
  // p1 is i·exp(iπ·dfnu) for Im z > 0 and −i·exp(−iπ·dfnu) for Im z < 0. It is built from the
  // fractional part of fnu, with a sign flip for an odd integer part. On the real axis p1 stays
  // zero and the second term vanishes.
  if (v != 0.0) {
    int inu = static_cast<int>(fnu);
    const double arg = (fnu - inu) * kPi;
    inu = inu + n - il;
    const QelSinCos e = qel_sin_cos(arg);
    double bk = e.cos;
    if (v < 0.0) bk = -bk;
    p1 = {-e.sin, bk};
    if (inu % 2 != 0) p1 = -p1;
  }
  for (int k = 1; k <= il; ++k) {
    double sqk = fdn - 1.0;
    const double atol = s * std::fabs(sqk);
    double sgn = 1.0;
    QelComplex cs1 = kOne;
    QelComplex cs2 = kOne;
    QelComplex ck = kOne;
    double ak = 0.0;
    double aa = 1.0;
    double bb = aez;
    QelComplex dk = ez;
    bool converged = false;
    for (int j = 1; j <= jl; ++j) {
      // Each step divides by k·8z and multiplies by the current factor: sqk runs μ−1, μ−9, μ−25 as
      // ak grows by 8.
      ck = F::div(ck, dk) * sqk;
      cs2 = cs2 + ck;
      sgn = -sgn;
      cs1 = cs1 + ck * sgn;
      dk = dk + ez;
      aa = aa * std::fabs(sqk) / bb;
      bb += aez;
      ak += 8.0;
      sqk -= ak;
      if (aa <= atol) {
        converged = true;
        break;
      }
    }
    if (!converged) {
      *nz = kNzNoConvergence;
      return;
    }
    QelComplex s2 = cs1;
    // When 2 Re z reaches elim, the exp(−2z) term is left out.
    if (x + x < elim) {
      QelComplex e;
      if (exp_failed(F::exp({-2.0 * x, -2.0 * v}, &e))) {
        *nz = kNzExpFailed;
        return;
      }
      s2 = s2 + (p1 * e) * cs2;
    }
    // For the next order up μ grows by 8ν+4, since 4(ν+1)² = 4ν²+8ν+4. p1 changes sign because
    // exp(iπ(ν+1)) = −exp(iπν).
    fdn = fdn + 8.0 * dfnu + 4.0;
    p1 = -p1;
    y[n - il + k - 1] = s2 * ak1;
  }
  // Lower orders come from the same backward recurrence as in i_series.
  if (n <= 2) return;
  int k = n - 2;
  double ak = k;
  const QelComplex rz = F::div({2.0, 0.0}, z);
  for (int i = 3; i <= n; ++i) {
    y[k - 1] = (ak + fnu) * (rz * y[k]) + y[k + 1];
    ak -= 1.0;
    --k;
  }
  if (!factor_at_end) return;
  QelComplex e;
  if (exp_failed(F::exp(cz, &e))) {
    *nz = kNzExpFailed;
    return;
  }
  for (int i = 0; i < n; ++i) y[i] = y[i] * e;
}

// Runs Miller's backward recurrence. Two forward searches choose a start index kk, and the
// recurrence runs down from scle at order kk+fnf to order fnf. The results are then normalised by
// a weighted sum of all the values. nz is 0, or a kNz code when a search does not settle within
// the configured passes or the final exponential fails.
template <class F>
void i_miller(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol) {
  const int passes = qel_complex_bessel_search_limits().miller_passes;
  const double scle = 1000.0 * F::safe_miller() / tol;
  *nz = 0;
  const double az = F::abs(z);
  const int iaz = static_cast<int>(az);
  const int ifnu = static_cast<int>(fnu);
  const int inu = ifnu + n - 1;
  // The first search starts one order above floor|z|. ck = (at + steps)·2/z drives a forward
  // recurrence whose size is compared with tst, derived from rho.
  double at = iaz + 1.0;
  QelComplex ck = F::div({at, 0.0}, z);
  const QelComplex rz = F::div({2.0, 0.0}, z);
  QelComplex p1 = kZero;
  QelComplex p2 = kOne;
  double ack = (at + 1.0) / az;
  double rho = ack + std::sqrt(ack * ack - 1.0);
  const double rho2 = rho * rho;
  double tst = (rho2 + rho2) / ((rho2 - 1.0) * (rho - 1.0));
  tst = tst / tol;
  // First search: the index where the recurrence from |z| has grown enough.
  double ak = at;
  int i1 = 0;
  for (int i = 1; i <= passes; ++i) {
    const QelComplex pt = p2;
    p2 = p1 - ck * p2;
    p1 = pt;
    ck = ck + rz;
    // i1 is the step count plus one at which |p2| passes tst·ak². A zero i1 means the passes ran
    // out.
    if (F::abs(p2) > tst * ak * ak) {
      i1 = i + 1;
      break;
    }
    ak += 1.0;
  }
  if (i1 == 0) {
    *nz = kNzNoConvergence;
    return;
  }
  // Second search, from the top order.
  int k1 = 0;
  // The second search is only run when the top order inu reaches floor|z|; otherwise k1 stays 0.
  if (inu >= iaz) {
    p1 = kZero;
    p2 = kOne;
    at = inu + 1.0;
    ck = F::div({at, 0.0}, z);
    ack = at / az;
    tst = std::sqrt(ack / tol);
    bool second_phase = false;
    for (int k = 1; k <= passes; ++k) {
      const QelComplex pt = p2;
      p2 = p1 - ck * p2;
      p1 = pt;
      ck = ck + rz;
      const double ap = F::abs(p2);
      // The first crossing of tst refines the threshold from rho, the smaller of flam and the
      // ratio of the last two values. The second crossing fixes k1.
      if (ap < tst) continue;
      if (second_phase) {
        k1 = k;
        break;
      }
      ack = F::abs(ck);
      const double flam = ack + std::sqrt(ack * ack - 1.0);
      const double fkap = ap / F::abs(p1);
      rho = std::fmin(flam, fkap);
      tst = tst * std::sqrt(rho / (rho * rho - 1.0));
      second_phase = true;
    }
    if (k1 == 0) {
      *nz = kNzNoConvergence;
      return;
    }
  }
  // Backward recurrence from the start index, normalised by the sum.
  const int kk = std::max(i1 + iaz, k1 + 1 + inu);
  double fkk = kk;
  p1 = kZero;
  p2 = {scle, 0.0};
  const double fnf = fnu - ifnu;
  const double tfnf = fnf + fnf;
  // bk is the binomial coefficient C(kk+2fnf, kk), formed through lgamma. Each step multiplies it
  // by fkk/(fkk+2fnf), which turns it into C(kk−1+2fnf, kk−1).
  double bk = math::exp(F::lgamma(fkk + tfnf + 1.0) - F::lgamma(fkk + 1.0) - F::lgamma(tfnf + 1.0));
  QelComplex sum = kZero;
  auto step = [&]() {
    const QelComplex pt = p2;
    p2 = p1 + (fkk + fnf) * (rz * pt);
    p1 = pt;
    const double a = 1.0 - tfnf / (fkk + tfnf);
    const double c = bk * a;
    // Each value enters the sum weighted by the coefficient for its own index plus the one for the
    // index below it.
    sum = sum + (c + bk) * p1;
    bk = c;
    fkk -= 1.0;
  };
  // kk−inu steps bring p2 to order inu+fnf = fnu+n−1, the top member.
  for (int i = 1; i <= kk - inu; ++i) step();
  y[n - 1] = p2;
  for (int i = 2; i <= n; ++i) {
    step();
    y[n - i] = p2;
  }
  // The last ifnu steps carry p2 down to order fnf, which joins the sum as its leading term.
  for (int i = 1; i <= ifnu; ++i) step();
  QelComplex pt = z;
  if (kode == 2) pt = {0.0, z.im};
  // pt becomes the logarithm of exp(z)(z/2)^fnf/Γ(1+fnf), with z replaced by i·Im z for kode 2.
  p1 = pt - fnf * F::log(rz);
  pt = p1;
  pt.re -= F::lgamma(1.0 + fnf);
  p2 = p2 + sum;
  const double ap = F::abs(p2);
  const double rap = 1.0 / ap;
  QelComplex e;
  if (exp_failed(F::exp(pt, &e))) {
    *nz = kNzExpFailed;
    return;
  }
  // cnorm = e/(p2+sum), formed as e·conj(p2)/|p2|². Each factor is taken through 1/|p2| so that
  // |p2|² is never formed.
  const QelComplex cnorm = (e * rap) * (conj(p2) * rap);
  for (int i = 0; i < n; ++i) y[i] = y[i] * cnorm;
}

// Fills cy[k] with I(fnu+k+1, z)/I(fnu+k, z). A forward recurrence finds a start index, and
// backward recurrence from there gives the top ratio. The rest follow from r(ν−1) = 1/(2ν/z +
// r(ν)). Returns false when |z| or fnu do not fit an int, or when the search exceeds its pass
// limit.
template <class F>
bool i_ratios(QelComplex z, double fnu, int n, QelComplex cy[], double tol) {
  const double az = F::abs(z);
  // An argument beyond the integer range (or NaN) has no start index.
  if (!(az < 2147483647.0) || !(fnu < 2147483647.0)) return false;
  const int inu = static_cast<int>(fnu);
  const int idnu = inu + n - 1;
  const int magz = static_cast<int>(az);
  const double fnup = std::fmax(magz + 1.0, static_cast<double>(idnu));
  // id = min(0, idnu−magz−1). When the top order lies below |z|, the start index is pushed up by
  // magz+1−idnu.
  int id = idnu - magz - 1;
  if (id > 0) id = 0;
  const QelComplex rz = F::div({2.0, 0.0}, z);
  QelComplex t1 = fnup * rz;
  QelComplex p2 = -t1;
  QelComplex p1 = kOne;
  t1 = t1 + rz;
  double ap2 = F::abs(p2);
  double ap1 = F::abs(p1);
  // test1 comes from the normalised starting pair and tol. The first crossing refines the test
  // from rho, the smaller of the observed growth ap2/ap1 and flam; the second crossing ends the
  // search.
  const double test1 = std::sqrt((ap2 + ap2) / (ap1 * tol));
  double test = test1;
  const double rap1 = 1.0 / ap1;
  p1 = p1 * rap1;
  p2 = p2 * rap1;
  ap2 *= rap1;
  int k = 1;
  bool second_phase = false;
  // The forward recurrence grows without bound once the order passes |z|;
  // the limit (far beyond any convergent case) stops it where its test
  // meets a NaN or an infinity.
  const double limit = qel_complex_bessel_search_limits().ratio_passes * (1.0 + 0.05 * math::cbrt(az));
  double pass = 0.0;
  for (;;) {
    if (++pass > limit) return false;
    ++k;
    ap1 = ap2;
    const QelComplex pt = p2;
    p2 = p1 - t1 * p2;
    p1 = pt;
    t1 = t1 + rz;
    ap2 = F::abs(p2);
    if (!(ap1 > test)) continue;
    if (second_phase) break;
    const double ak = 0.5 * F::abs(t1);
    const double flam = ak + std::sqrt(ak * ak - 1.0);
    const double rho = std::fmin(ap2 / ap1, flam);
    test = test1 * std::sqrt(rho / (rho * rho - 1.0));
    second_phase = true;
  }
  const int kk = k + 1 - id;
  double t = kk;
  const double dfnu = fnu + (n - 1);
  p1 = {1.0 / ap2, 0.0};
  p2 = kZero;
  // Backward recurrence from order dfnu+kk with seed 1/ap2. After kk steps p1 is at order dfnu and
  // p2 one above, so p2/p1 is the top ratio.
  for (int i = 1; i <= kk; ++i) {
    const QelComplex pt = p1;
    p1 = (dfnu + t) * (rz * pt) + p2;
    p2 = pt;
    t -= 1.0;
  }
  // A zero denominator is replaced by (tol, tol) so the division stays finite.
  if (is_zero(p1)) p1 = {tol, tol};
  cy[n - 1] = F::div(p2, p1);
  if (n == 1) return true;
  const QelComplex cdfnu = fnu * rz;
  for (int kx = n - 1; kx >= 1; --kx) {
    // pt = 2(fnu+kx)/z + r(fnu+kx), the reciprocal of r(fnu+kx−1).
    QelComplex pt = cdfnu + static_cast<double>(kx) * rz + cy[kx];
    if (is_zero(pt)) pt = {tol, tol};
    cy[kx - 1] = F::div(kOne, pt);
  }
  return true;
}

template <class F>
void i_wronskian(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, QelComplex cw[], double tol,
                 double elim, double alim) {
  *nz = 0;
  int nw = 0;
  k_right_half<F>(z, fnu, kode, 2, cw, &nw, tol, elim, alim);
  if (nw != 0) {
    *nz = passed_on_count(nw);
    return;
  }
  if (!i_ratios<F>(z, fnu, n, y, tol)) {
    *nz = kNzNoConvergence;
    return;
  }
  QelComplex cinu = kOne;
  // For kode 2 the K values carry exp(z), so 1/(zK) carries exp(−z). Multiplying by exp(i Im z)
  // leaves exp(−Re z).
  if (kode != 1) {
    const QelSinCos e = qel_sin_cos(z.im);
    cinu = {e.cos, e.sin};
  }
  // Keep the product of the K values and the ratios clear of underflow and
  // overflow.
  const double acw = F::abs(cw[1]);
  const double ascle = 1000.0 * F::safe() / tol;
  double cscl = 1.0;
  // The K pair is scaled by 1/tol when |K(fnu+1)| is at or below ascle, and by tol when it is at
  // or above 1/ascle. The quotient then carries 1/cscl, which the multiplication by cscl on output
  // removes.
  if (acw <= ascle) {
    cscl = 1.0 / tol;
  } else if (acw >= 1.0 / ascle) {
    cscl = tol;
  }
  const QelComplex c1 = cw[0] * cscl;
  const QelComplex c2 = cw[1] * cscl;
  QelComplex st = y[0];
  QelComplex ct = z * (c2 + st * c1);
  const double rct = 1.0 / F::abs(ct);
  // 1/ct is formed as conj(ct)/|ct|², with one factor of 1/|ct| applied to ct and one to cinu.
  ct = conj(ct) * rct;
  cinu = (cinu * rct) * ct;
  y[0] = cinu * cscl;
  for (int k = 2; k <= n; ++k) {
    // st holds the ratio belonging to the previous member and is read before y[k-1] is
    // overwritten.
    cinu = st * cinu;
    st = y[k - 1];
    y[k - 1] = cinu * cscl;
  }
}

// Explicit instantiations for both flavours, so the template definitions can stay in this file.
#define QEL_INSTANTIATE(F)                                                                                       \
  template void i_series<F>(QelComplex, double, int, int, QelComplex[], int *, double, double, double);          \
  template void i_asymptotic<F>(QelComplex, double, int, int, QelComplex[], int *, double, double, double,       \
                                double);                                                                         \
  template void i_miller<F>(QelComplex, double, int, int, QelComplex[], int *, double);                          \
  template bool i_ratios<F>(QelComplex, double, int, QelComplex[], double);                                      \
  template void i_wronskian<F>(QelComplex, double, int, int, QelComplex[], int *, QelComplex[], double, double,  \
                               double);
QEL_INSTANTIATE(RefFlavour)
QEL_INSTANTIATE(ValueFlavour)
#undef QEL_INSTANTIATE

}  // namespace complex_bessel

// Entry points that take every scalar by pointer use RefFlavour; the ones in byval take values and
// use ValueFlavour.
void qel_bessel_i_series(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                         int *nz, const double *tol, const double *elim, const double *alim) {
  complex_bessel::i_series<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, *tol, *elim, *alim);
}
void qel_bessel_i_asymptotic(const QelComplex *z, const double *fnu, const int *kode, const int *n,
                             QelComplex y[], int *nz, const double *rl, const double *tol, const double *elim,
                             const double *alim) {
  complex_bessel::i_asymptotic<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, *rl, *tol, *elim, *alim);
}
void qel_bessel_i_miller(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                         int *nz, const double *tol) {
  complex_bessel::i_miller<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, *tol);
}
void qel_bessel_i_wronskian(const QelComplex *z, const double *fnu, const int *kode, const int *n, QelComplex y[],
                            int *nz, QelComplex cw[], const double *tol, const double *elim, const double *alim) {
  complex_bessel::i_wronskian<complex_bessel::RefFlavour>(*z, *fnu, *kode, *n, y, nz, cw, *tol, *elim, *alim);
}
int qel_bessel_i_ratios(const QelComplex *z, const double *fnu, const int *n, QelComplex cy[], const double *tol) {
  // Returns 0 on success and 1 on failure.
  return complex_bessel::i_ratios<complex_bessel::RefFlavour>(*z, *fnu, *n, cy, *tol) ? 0 : 1;
}

namespace byval {

void qel_bessel_i_series(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol,
                         double elim, double alim) {
  complex_bessel::i_series<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, tol, elim, alim);
}
void qel_bessel_i_asymptotic(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double rl,
                             double tol, double elim, double alim) {
  complex_bessel::i_asymptotic<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, rl, tol, elim, alim);
}
void qel_bessel_i_miller(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, double tol) {
  complex_bessel::i_miller<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, tol);
}
void qel_bessel_i_wronskian(QelComplex z, double fnu, int kode, int n, QelComplex y[], int *nz, QelComplex cw[],
                            double tol, double elim, double alim) {
  complex_bessel::i_wronskian<complex_bessel::ValueFlavour>(z, fnu, kode, n, y, nz, cw, tol, elim, alim);
}
int qel_bessel_i_ratios(QelComplex z, double fnu, int n, QelComplex cy[], double tol) {
  return complex_bessel::i_ratios<complex_bessel::ValueFlavour>(z, fnu, n, cy, tol) ? 0 : 1;
}

}  // namespace byval
}  // namespace qel
