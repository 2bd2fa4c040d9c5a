// Complex arithmetic in both groups, integer powers and the checked
// quotient.  Where both groups hold an operation they share one formula
// (doubles are rounded at every step on this platform, so the
// by-reference group's rounding of intermediate ratios to double is what
// both do anyway).
#include <cmath>
#include <cstdlib>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "specfun/internal_complex_arith.h"

namespace qel {
namespace {

// |(u, v)| with u, v >= 0 (or NaN): the larger times sqrt(1 + ratio^2); an
// exact zero in one part gives the other without a division.
double modulus(double u, double v) {
  if (u == 0.0) return v;
  if (v == 0.0) return u;
  if (u > v) {
    const double r = v / u;
    return u * std::sqrt(r * r + 1.0);
  }
  const double r = u / v;
  return v * std::sqrt(r * r + 1.0);
}

// Smith's method: the ratio of the smaller to the larger part of b; ties
// take the first branch.
QelComplex smith_div(QelComplex a, QelComplex b) {
  if (std::fabs(b.im) >= std::fabs(b.re)) {
    const double r = b.re / b.im;
    const double d = 1.0 / (r * b.re + b.im);
    return QelComplex{(a.re * r + a.im) * d, (a.im * r - a.re) * d};
  }
  const double r = b.im / b.re;
  const double d = 1.0 / (r * b.im + b.re);
  return QelComplex{(a.im * r + a.re) * d, (a.im - a.re * r) * d};
}

// Below this magnitude of both parts, |z| + |z.re| would lose bits in the
// subnormal range: the square root and the logarithm scale such an
// argument up by an exact power of two first.
constexpr double kTiny = 0x1p-1000;

// The principal square root with s = sqrt((|z| + |z.re|) / 2): above 1 the
// parts are halved before the modulus so that the sum cannot overflow.
QelComplex principal_sqrt(QelComplex z) {
  constexpr double kSqrtHalf = 0.70710678118654752440;  // sqrt(0.5), correctly rounded
  if (std::fabs(z.re) < kTiny && std::fabs(z.im) < kTiny && (z.re != 0.0 || z.im != 0.0)) {
    const QelComplex r = principal_sqrt(QelComplex{z.re * 0x1p600, z.im * 0x1p600});
    return QelComplex{r.re * 0x1p-300, r.im * 0x1p-300};
  }
  const double x = std::fabs(z.re);
  double s;
  if (x > 1.0) {
    s = std::sqrt(modulus(x / 2.0, std::fabs(z.im / 2.0)) + x / 2.0);
  } else {
    s = std::sqrt(modulus(x, std::fabs(z.im)) + x) * kSqrtHalf;
  }
  const double t = z.im != 0.0 ? z.im / (2.0 * s) : z.im;
  // t has the sign of z.im, also where the quotient underflows to zero.
  if (z.re >= 0.0) return QelComplex{s, t};
  if (z.im < 0.0) return QelComplex{-t, -s};
  return QelComplex{t, s};
}

// ln |(u, v)|, u, v >= 0: a modulus in the subnormal range is formed from
// the parts scaled up by 2^600 (exact), its logarithm less 600 ln 2.
double log_modulus(double u, double v) {
  if (u < kTiny && v < kTiny && (u != 0.0 || v != 0.0)) {
    constexpr double kLn2Times600 = 415.88830833596717;  // 600 ln 2
    return math::log(modulus(u * 0x1p600, v * 0x1p600)) - kLn2Times600;
  }
  return math::log(modulus(u, v));
}

}  // namespace

// ---------------------------------------------------------------------------
// By-value group

QelComplex qel_complex_conj(QelComplex z) { return QelComplex{z.re, -z.im}; }

double qel_imag_part(QelComplex z) { return z.im; }

double qel_real_part(QelComplex z) { return z.re; }

QelComplex qel_complex_make(double re, double im) { return QelComplex{re, im}; }

double qel_hypot(double x, double y) { return modulus(std::fabs(x), std::fabs(y)); }

QelComplex qel_complex_log(QelComplex z) {
  return QelComplex{log_modulus(std::fabs(z.re), std::fabs(z.im)), math::atan2(z.im, z.re)};
}

QelComplex qel_complex_div(QelComplex a, QelComplex b) { return smith_div(a, b); }

QelComplex qel_complex_mul(QelComplex a, QelComplex b) {
  return QelComplex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

QelComplex qel_complex_sqrt(QelComplex z) { return principal_sqrt(z); }

// ---------------------------------------------------------------------------
// By-reference group

double qel_hypot_f(const QelComplex *z) { return modulus(std::fabs(z->re), std::fabs(z->im)); }

double qel_hypot_pair_f(const double *x, const double *y) { return modulus(std::fabs(*x), std::fabs(*y)); }

QelComplex qel_complex_log_f(const QelComplex *z) {
  return QelComplex{log_modulus(std::fabs(z->re), std::fabs(z->im)), math::atan2(z->im, z->re)};
}

QelComplex qel_complex_div_f(QelComplex a, QelComplex b) { return smith_div(a, b); }

QelComplex qel_real_complex_div(double a, QelComplex b) {
  if (std::fabs(b.re) > std::fabs(b.im)) {
    const double r = b.im / b.re;
    const double d = 1.0 / (r * b.im + b.re);
    return QelComplex{a * d, -(r * a) * d};
  }
  const double r = b.re / b.im;
  const double d = 1.0 / (r * b.re + b.im);
  return QelComplex{(r * a) * d, -a * d};
}

// sqrt(0.5) is a constant here: computing it at the first call and keeping
// it gives the same value.
QelComplex qel_complex_sqrt_f(const QelComplex *z) { return principal_sqrt(*z); }

// ---------------------------------------------------------------------------
// Powers and the checked quotient

QelComplex qel_complex_powi(QelComplex z, int n) {
  QelComplex result{1.0, 0.0};
  long long m = std::llabs(static_cast<long long>(n));
  while (m > 0) {
    if (m % 2 == 1) result = qel_complex_mul(result, z);
    z = qel_complex_mul(z, z);
    m /= 2;
  }
  if (n < 0) result = qel_complex_div(QelComplex{1.0, 0.0}, result);
  return result;
}

QelComplex qel_complex_div_checked(QelComplex a, QelComplex b, int *flag) {
  const double big = 1.0 / x02akc();  // 2^1022
  auto sign = [](double v) { return v > 0.0 ? 1.0 : -1.0; };  // zero counts as negative
  const bool b_zero = b.re == 0.0 && b.im == 0.0;
  if (a.re == 0.0 && a.im == 0.0) {
    *flag = b_zero ? 1 : 0;
    return QelComplex{0.0, 0.0};
  }
  const double largest =
      std::fmax(std::fmax(std::fabs(a.re), std::fabs(a.im)), std::fmax(std::fabs(b.re), std::fabs(b.im)));
  if (largest >= big / 2.0) {
    a.re /= 2.0;
    a.im /= 2.0;
    b.re /= 2.0;
    b.im /= 2.0;
  }
  if (b_zero) {
    *flag = 1;
    return QelComplex{sign(a.re) * big, sign(a.im) * big};
  }
  double d, p, q;
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re;
    d = b.re + r * b.im;
    p = a.re + r * a.im;
    q = a.im - r * a.re;
  } else {
    const double r = b.re / b.im;
    d = b.im + r * b.re;
    p = a.im + r * a.re;
    q = r * a.im - a.re;
  }
  const double ad = std::fabs(d);
  if (ad >= 1.0 || (std::fabs(p) <= ad * big && std::fabs(q) <= ad * big)) {
    *flag = 0;
    return QelComplex{p / d, q / d};
  }
  *flag = 1;
  if (d >= 0.0) return QelComplex{sign(p) * big, sign(q) * big};
  return QelComplex{sign(-p) * big, sign(-q) * big};
}

}  // namespace qel
