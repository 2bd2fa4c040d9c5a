// Gamma functions of a complex argument: the polygamma functions psi^(k)(z),
// k = 0 .. 4 (s14afc over the by-value worker S14AFF), and ln Gamma(z) on
// its principal branch (s14agc over the by-reference worker S14AGF).
//
// Both shift the argument up by the recurrence until an asymptotic series
// is accurate and reflect arguments in the left half plane.  The powers of
// 1/w in the series are formed from 1/w itself, so that no intermediate
// power of w overflows for large |z|; the sines and cosines of the
// reflection take the argument's fractional part, reduced exactly.
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/internal_complex_arith.h"
#include "specfun/internal.h"
#include "specfun/phase_reduction.h"

namespace qel {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QelComplex add(QelComplex a, QelComplex b) { return QelComplex{a.re + b.re, a.im + b.im}; }
QelComplex sub(QelComplex a, QelComplex b) { return QelComplex{a.re - b.re, a.im - b.im}; }
QelComplex scale(double s, QelComplex a) { return QelComplex{s * a.re, s * a.im}; }

// A pole: y = 0 and x zero or a negative integer.  The first test also
// takes an x within rounding of 0 as 0; the second catches the integers at
// and beyond 2^53, where x - (trunc(x) - 1) rounds to x.
bool at_pole(double x, double y) {
  return y == 0.0 && x <= 0.0 && (x - (std::trunc(x) - 1.0) == 1.0 || x == std::trunc(x));
}

}  // namespace

// ---------------------------------------------------------------------------
// psi^(k)(z)

namespace byval {
namespace {

constexpr ValueWorkerFailure kS14affFailures[] = {
    {1, "\n ** On entry, K .lt. 0: K = %16ld"},
    {1, "\n ** On entry, K .gt. 4: K = %16ld"},
    {1,
     "\n ** On entry, Re(Z) is too close to a non-positive integer when Im(Z) .eq. 0.0:\n"
     "    Re(Z) =  %13.5e"},
    {2, "\n ** Evaluation abandoned due to likelihood of overflow"},
};
enum S14affRow : std::size_t { kKBelowZero, kKAboveFour, kNearPole, kOverflow };

// How psi^(k)(z) ended: its value, or the failure that S14AFF raises as its
// row and s14afc reports.
enum class PolygammaOutcome { kValue, kKBelowZero, kKAboveFour, kNearPole, kOverflow };

// Coefficients C(k, j), j = 1 .. 6, of the asymptotic series: B_2j/(2j)
// for k = 0, B_2j (2j + k - 1)!/(2j)! for k >= 1.
constexpr double kSeries[5][6] = {
    {1.0 / 12.0, -1.0 / 120.0, 1.0 / 252.0, -1.0 / 240.0, 1.0 / 132.0, -691.0 / 32760.0},
    {1.0 / 6.0, -1.0 / 30.0, 1.0 / 42.0, -1.0 / 30.0, 5.0 / 66.0, -691.0 / 2730.0},
    {0.5, -1.0 / 6.0, 1.0 / 6.0, -0.3, 5.0 / 6.0, -691.0 / 210.0},
    {2.0, -1.0, 4.0 / 3.0, -3.0, 10.0, -691.0 / 15.0},
    {10.0, -7.0, 12.0, -33.0, 130.0, -691.0},
};
// (k - 1)! at index k (the first entry stands for k = 0); k! is at k + 1.
constexpr double kFactorial[6] = {0.0, 1.0, 1.0, 2.0, 6.0, 24.0};
// The factors of the derivatives of pi cot(pi z): pi, pi^2, 2 pi^3, 2 pi^4,
// 8 pi^5.
constexpr double kCotFactor[5] = {3.141592653589793, 9.869604401089358, 62.01255336059964,
                                  194.8181820680049, 2448.1574782822518};

// The k-th derivative of pi cot(pi z) at z = x + iy, x < 0.  With
// c = cot(pi z) and q = 1 + c^2 = 1/sin^2(pi z): D_0 = pi c,
// D_1 = -pi^2 q, D_2 = 2 pi^3 c q, D_3 = -2 pi^4 q (3q - 2) (that is
// 3c^4 + 4c^2 + 1 = q (3c^2 + 1)), D_4 = 8 pi^5 c q (3q - 1) (that is
// 3c^4 + 5c^2 + 2 = q (3c^2 + 2)).  q is formed directly, not as 1 + c^2,
// which cancels to nothing where |Im z| is large and c is near -+i.
QelComplex pi_cot_derivative(double x, double y, int k) {
  // cot(pi (-z)) = (cos a - i sin a tanh b)/(sin a + i cos a tanh b) with
  // a = pi Re(-z) taken modulo pi (the cotangent's period) and b = pi Im(-z).
  const double mx = -x;
  double sa, ca;
  phase::sin_cos_pi(mx - std::trunc(mx), &sa, &ca);
  const double b = kPi * -y;
  const double th = math::tanh(b);
  const QelComplex den{sa, ca * th};  // sin(a + ib) / cosh b
  const QelComplex cot_minus = qel_complex_div(QelComplex{ca, -sa * th}, den);
  const QelComplex c{-cot_minus.re, -cot_minus.im};  // cot(pi z)
  if (k == 0) return scale(kCotFactor[0], c);
  // q = 1/sin^2(a + ib) = sech^2 b / den^2.
  const double sech = 1.0 / math::cosh(b);
  const QelComplex q = qel_complex_div(QelComplex{sech * sech, 0.0}, qel_complex_mul(den, den));
  switch (k) {
    case 1:
      return scale(-kCotFactor[1], q);
    case 2:
      return scale(kCotFactor[2], qel_complex_mul(c, q));
    case 3:
      return scale(-kCotFactor[3], qel_complex_mul(q, QelComplex{3.0 * q.re - 2.0, 3.0 * q.im}));
    default:
      return scale(kCotFactor[4], qel_complex_mul(qel_complex_mul(c, q), QelComplex{3.0 * q.re - 1.0, 3.0 * q.im}));
  }
}

// psi^(k)(z) in result, which a failure leaves as it is.
PolygammaOutcome complex_polygamma(QelComplex z, int k, QelComplex &result) {
  const double x = z.re;
  const double y = z.im;
  if (k < 0) return PolygammaOutcome::kKBelowZero;
  if (k > 4) return PolygammaOutcome::kKAboveFour;
  if (std::isnan(x) || std::isnan(y)) {
    result = QelComplex{kNaN, kNaN};
    return PolygammaOutcome::kValue;
  }
  if (at_pole(x, y)) return PolygammaOutcome::kNearPole;
  const double sign = (k % 2 == 0) ? -1.0 : 1.0;  // (-1)^(k+1)
  const QelComplex one{1.0, 0.0};
  QelComplex w = x >= 0.0 ? z : QelComplex{-x, -y};

  // Recurrence up to Re w in [15, 16): T = sum of 1/(w + i)^(k+1).
  QelComplex sum{0.0, 0.0};
  if (std::fabs(x) < 15.0) {
    const int n = 15 - static_cast<int>(w.re);
    for (int i = 0; i < n; ++i) {
      int flag = 0;
      const QelComplex t = qel_complex_div_checked(one, qel_complex_powi(QelComplex{w.re + i, w.im}, k + 1), &flag);
      if (flag != 0) return PolygammaOutcome::kOverflow;
      sum = add(sum, t);
    }
    w.re += n;
  }

  // Asymptotic series at w in powers of u = 1/w and r = u^2.
  const QelComplex u = qel_complex_div(one, w);
  const QelComplex r = qel_complex_mul(u, u);
  QelComplex s{kSeries[k][5], 0.0};
  for (int j = 4; j >= 0; --j) {
    s = qel_complex_mul(s, r);
    s.re += kSeries[k][j];
  }
  s = qel_complex_mul(s, r);
  QelComplex psi;
  if (k == 0) {
    psi = sub(sub(qel_complex_log(w), scale(0.5, u)), s);
  } else {
    const QelComplex uk = qel_complex_powi(u, k);
    // (k-1)!/w^k + k!/(2 w^(k+1)) + S_k/w^k
    const QelComplex leading = scale(kFactorial[k], uk);
    const QelComplex second = scale(kFactorial[k + 1] / 2.0, qel_complex_mul(uk, u));
    const QelComplex terms = add(add(leading, second), qel_complex_mul(s, uk));
    psi = scale(sign, terms);
  }
  // Back down the recurrence: psi^(k)(w0) = psi^(k)(w) + (-1)^(k+1) k! T.
  psi = add(psi, scale(sign * kFactorial[k + 1], sum));

  if (x < 0.0) {
    // psi^(k)(z) = (-1)^k psi^(k)(-z) - (-1)^k k!/z^(k+1) - D_k.
    const QelComplex v = qel_complex_powi(qel_complex_div(one, z), k + 1);
    psi = sub(sub(scale(-sign, psi), scale(-sign * kFactorial[k + 1], v)), pi_cot_derivative(x, y, k));
  }
  // A value beyond the double range (z next to a pole off the real axis)
  // is the overflow failure, not a result.
  if (!std::isfinite(psi.re) || !std::isfinite(psi.im)) return PolygammaOutcome::kOverflow;
  result = psi;
  return PolygammaOutcome::kValue;
}

// S14AFF, handing back the outcome for s14afc: each failure raised as its
// row.
QelComplex s14aff_run(QelComplex z, int k, int *ifail, PolygammaOutcome &outcome) {
  ValueWorkerFrame<kS14affFailures> frame("S14AFF");
  QelComplex result{0.0, 0.0};
  outcome = complex_polygamma(z, k, result);
  switch (outcome) {
    case PolygammaOutcome::kValue:
      break;
    case PolygammaOutcome::kKBelowZero:
      frame.fail_row<kKBelowZero>(k);
      break;
    case PolygammaOutcome::kKAboveFour:
      frame.fail_row<kKAboveFour>(k);
      break;
    case PolygammaOutcome::kNearPole:
      frame.fail_row<kNearPole>(z.re);
      break;
    case PolygammaOutcome::kOverflow:
      frame.fail_row<kOverflow>();
      break;
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace

QelComplex S14AFF(QelComplex z, int k, int *ifail) {
  PolygammaOutcome outcome = PolygammaOutcome::kValue;
  return s14aff_run(z, k, ifail, outcome);
}

}  // namespace byval

// ---------------------------------------------------------------------------
// ln Gamma(z)

namespace {

constexpr WorkerFailure kS14agfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, Re(Z) is `too close'' to a non-positive integer when'/"
              "'    Im(Z) .eq. 0.0: Re(Z) = ',1PE13.5,', nint(Re(Z)) = ',I16,'.')",
     .code = QE_TOO_CLOSE_INTEGER,
     .text = "QE_TOO_CLOSE_INTEGER:\n    On entry, z.re is 'too close' to a non-positive integer when\n"
             "    z.im = 0.0: z.re = %s, nint(z.re) = %s."},
};

// c_k = B_2k / (2k (2k - 1)), k = 1 .. 10, of Stirling's series.
constexpr double kStirling[10] = {1.0 / 12.0,  -1.0 / 360.0,          1.0 / 1260.0,        -1.0 / 1680.0,
                                  1.0 / 1188.0, -0.0019175269175269176, 1.0 / 156.0,         -0.029550653594771242,
                                  0.17964437236883057, -1.3924322169059011};
constexpr double kLnPi = 1.1447298858494002;

// From this |x| or |y| on, the products of the parts with ln |z| and the
// reflection's pi |y| and pi F may overflow although a part of the value is
// finite: ln Gamma(z) is taken there as (z - 1/2) ln z - z, formed at a
// scale of 2^-10 so that no term overflows, and scaled back (a part beyond
// the double range becomes an infinity of its sign).  What is dropped
// (ln sqrt(2 pi), the series in 1/z, and for x < 0 the reflection's
// -ln(1 - exp(2 pi i z)), at most about 745 in modulus next to a pole) is
// below a rounding of the terms, which exceed 2^1010.
constexpr double kHuge = 0x1p1010;

QelComplex leading_stirling(double x, double yp) {
  constexpr double kScale = 0x1p-10;
  constexpr double kLn2 = 0.6931471805599453;
  const QelComplex half{x * 0.5, yp * 0.5};  // |z| itself may overflow
  const double ln_modulus = qel_complex_log_f(&half).re + kLn2;
  const double arg = math::atan2(yp, x);
  const double xs = x * kScale - 0.5 * kScale;
  const double ys = yp * kScale;
  const double re = xs * ln_modulus - ys * arg - x * kScale;
  const double im = ys * ln_modulus + xs * arg - ys;
  return QelComplex{re / kScale, im / kScale};
}

// The limits at an infinite part (y' = |y|; the pole at (-inf, 0) is
// refused before): x finite, y' infinite: Re -> -inf (-pi y'/2 wins) and
// Im -> +inf; x -> +inf: Re -> +inf, Im -> +inf (0 on the axis, where Gamma
// is real and positive); x -> -inf, y' > 0 fixed: Re -> -inf (|sin(pi z)|
// stays bounded) and Im -> -inf (pi F outgrows y' ln|x|).  Both infinite:
// the part whose limit depends on the direction of approach is NaN.
QelComplex limit_at_infinity(double x, double yp) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (std::isinf(yp)) {
    if (x == kInf) return QelComplex{kNaN, kInf};
    if (x == -kInf) return QelComplex{-kInf, kNaN};
    return QelComplex{-kInf, kInf};
  }
  if (x == kInf) return QelComplex{kInf, yp == 0.0 ? 0.0 : kInf};
  return QelComplex{-kInf, -kInf};
}

// Below this |Im w| the shift's product of up to eight factors is formed
// as a product; above it ln |P| is summed factor by factor, so that the
// product cannot overflow.
constexpr double kProductLimit = 1e30;

}  // namespace

QelComplex S14AGF(const QelComplex *z, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS14agfFailures> frame("S14AGF", errbuf, errbuf_len);
  const double x = z->re;
  const double y = z->im;
  QelComplex result{0.0, 0.0};
  if (std::isnan(x) || std::isnan(y)) {
    result = QelComplex{kNaN, kNaN};
  } else if (at_pole(x, y)) {
    // nint halves away from zero; a value too wide for the 16 columns is
    // written as asterisks whatever it is.
    const long long nearest = std::fabs(x) < 1e18 ? std::llround(x) : LLONG_MIN;
    frame.fail_message<99999>(x, nearest);
  } else if (std::isinf(x) || std::isinf(y) || std::fabs(x) >= kHuge || std::fabs(y) >= kHuge) {
    const double yp = std::fabs(y);
    result = std::isinf(x) || std::isinf(y) ? limit_at_infinity(x, yp) : leading_stirling(x, yp);
    if (y < 0.0) result.im = -result.im;
  } else {
    const double yp = std::fabs(y);
    QelComplex w = x >= 0.0 ? QelComplex{x, yp} : QelComplex{1.0 - x, -yp};

    // Shift to Re w in [7, 8): L = ln(w (w + 1) ... (w + 6 - h)), its
    // imaginary part the sum of the factors' arguments.
    QelComplex lshift{0.0, 0.0};
    if (w.re < 7.0) {
      const int h = static_cast<int>(w.re);
      double arg = 0.0;
      double log_modulus = 0.0;
      QelComplex product{1.0, 0.0};
      for (int i = 0; i <= 6 - h; ++i) {
        const double re = w.re + i;
        arg += math::atan2(w.im, re);
        if (std::fabs(w.im) < kProductLimit) {
          product = qel_complex_mul(product, QelComplex{re, w.im});
        } else {
          log_modulus += math::log(qel_hypot_pair_f(&re, &w.im));
        }
      }
      if (std::fabs(w.im) < kProductLimit) log_modulus = math::log(qel_hypot_pair_f(&product.re, &product.im));
      lshift = QelComplex{log_modulus, arg};
      w.re += 7 - h;
    }

    // Stirling's series at w.
    const QelComplex lw = qel_complex_log_f(&w);
    QelComplex g = sub(qel_complex_mul(QelComplex{w.re - 0.5, w.im}, lw), w);
    g.re += kLnSqrt2PiByRef;
    const QelComplex u = qel_real_complex_div(1.0, w);
    const QelComplex r = qel_complex_mul(u, u);
    QelComplex s{kStirling[9], 0.0};
    for (int j = 8; j >= 0; --j) {
      s = qel_complex_mul(s, r);
      s.re += kStirling[j];
    }
    g = add(g, qel_complex_div_f(s, w));
    QelComplex lg = sub(g, lshift);

    if (x < 0.0) {
      // ln Gamma(z') = ln pi - ln sin(pi z') - ln Gamma(1 - z'), with
      // a = pi (x - F), F = trunc(x) - 1, so x - F = 1 + frac(x).
      const double big = 4503599627370496.0;  // 2^52
      const double f = std::fabs(x) > big ? x - 1.0 : std::trunc(x) - 1.0;
      double sf, cf;
      phase::sin_cos_pi(x - std::trunc(x), &sf, &cf);
      const double sa = -sf;  // sin a
      const double ca = -cf;  // cos a
      // ln |sin(pi z')| = b + ln(M s^2 + N^2)/2, M = exp(-2b), N = (1 - M)/2:
      // N without cancellation, and the square root of the sum as a
      // modulus, so that neither square underflows next to a pole.
      const double b = kPi * yp;
      const double root_m = math::exp(-b);
      const double n = -math::expm1(-2.0 * b) / 2.0;
      const double scaled_sin = root_m * sa;
      const double ln_sin = b + math::log(qel_hypot_pair_f(&scaled_sin, &n));
      lg = QelComplex{kLnPi - ln_sin - lg.re, f * kPi - math::atan2(ca * math::tanh(b), sa) - lg.im};
    }
    if (y < 0.0) lg.im = -lg.im;
    result = lg;
  }
  frame.finish(ifail);
  return result;
}

namespace {

// s14afc's report of S14AFF's outcome: true for a value (nothing
// reported), else the failure's report and false.
bool polygamma_succeeded(QelErrorRecord *fail, const char *routine, byval::PolygammaOutcome outcome, QelComplex z,
                         int k) {
  switch (outcome) {
    case byval::PolygammaOutcome::kValue:
      return true;
    case byval::PolygammaOutcome::kKBelowZero:
    case byval::PolygammaOutcome::kKAboveFour:
      qel_report<QE_INT>(fail, routine, "k", k, "0 <= k <= 4");
      break;
    case byval::PolygammaOutcome::kNearPole:
      qel_report<QE_COMPLEX>(fail, routine, "z", z.re, z.im,
                             "z.re must not be too close to a non-positive integer when z.im = 0.0");
      break;
    case byval::PolygammaOutcome::kOverflow:
      qel_report<QE_OVERFLOW_LIKELY>(fail, routine);
      break;
  }
  return false;
}

}  // namespace
}  // namespace qel

// ---------------------------------------------------------------------------
// Public routines

using namespace qel;

extern "C" QelComplex s14afc(QelComplex z, int k, QelErrorRecord *fail) {
  constexpr const char *kNameAfc = "s14afc";
  qel_clear_record(fail);
  int ifail = 1;
  byval::PolygammaOutcome outcome = byval::PolygammaOutcome::kValue;
  const QelComplex result = byval::s14aff_run(z, k, &ifail, outcome);
  if (fail != nullptr) fail->errnum = ifail;
  if (polygamma_succeeded(fail, kNameAfc, outcome, z, k)) qel_report_success(kNameAfc, fail);
  return result;
}

extern "C" QelComplex s14agc(QelComplex z, QelErrorRecord *fail) {
  constexpr const char *kNameAgc = "s14agc";
  QelComplex result = {0.0, 0.0};
  qel_public_routine<kS14agfFailures>(kNameAgc, fail, {}, [&](char *errbuf, int *ifail) {
    result = S14AGF(&z, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}
