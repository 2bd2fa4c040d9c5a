// The library's argument reduction for sine and cosine (Cody and Waite for
// moderate arguments, Payne and Hanek for large ones) and the sine and
// cosine built on it.
#include "foundation/trig_reduction.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/trig_reduction_table.h"

namespace qel {
namespace {

using trig_table::kHalfPiHigh;
using trig_table::kHalfPiLow;
using trig_table::kHalfPiPart1;
using trig_table::kHalfPiPart2;
using trig_table::kHalfPiPart3;
using trig_table::kHalfPiPart4;
using trig_table::kHalfPiPart5;
using trig_table::kTwoOverPi;
using trig_table::kTwoOverPiBits;

// pi/4 rounded down: arguments up to it need no reduction.
constexpr double kQuarterPi = 0.7853981633974483;

// Below it, n times each of the first four parts of pi/2 is exact
// (n < 2^20 and the parts have 33 bits).
constexpr double kCodyWaiteLimit = 1048576.0;  // 2^20

int quadrant_of(double n) { return static_cast<int>(static_cast<std::int64_t>(n) & 3); }

// y - n pi/2 for |n| < 2^20, pi/2 in five parts.  The products with the
// first four parts are exact and each term is added by an exact two-sum,
// so the error is that of the low parts' sums (about 2^-105 relative) and
// of n times the fifth part (below 2^-170 absolute), whatever the
// cancellation.
DoubleDouble minus_half_pi_multiple(DoubleDouble y, double n) {
  DoubleDouble s = qel_two_sum(y.hi, -n * kHalfPiPart1);
  s = qel_dd_add(s, -n * kHalfPiPart2);
  s = qel_dd_add(s, -n * kHalfPiPart3);
  s = qel_dd_add(s, -n * kHalfPiPart4);
  s = qel_dd_add(s, y.lo);
  return qel_dd_add(s, -n * kHalfPiPart5);
}

// The 32 bits of 2/pi after the binary point that start with bit k
// (bit 1 is the first after the point); the bits before the point, k < 1,
// are zeros.
std::uint32_t two_over_pi_bits(int k) {
  // Two zero words in front of the table let k go down to -63.
  const int index = k - 1 + 64;
  const int word = index / 32 - 2;
  const int shift = index % 32;
  auto at = [](int i) -> std::uint64_t { return i < 0 ? 0 : kTwoOverPiBits[static_cast<std::size_t>(i)]; };
  const std::uint64_t pair = (at(word) << 32) | at(word + 1);
  return static_cast<std::uint32_t>(pair >> (32 - shift));
}

// The 256-bit window of 2/pi read for the largest double (exponent 971 of
// its integer significand) ends within the table.
static_assert(kTwoOverPiBits.size() >= (971 - 1 + 7 * 32 - 1 + 64) / 32 - 2 + 2,
              "the table of 2/pi is too short for the largest double");

// Payne and Hanek's reduction of a finite x with |x| >= 2^20.  With
// |x| = m 2^e (m the 53-bit integer significand), x 2/pi mod 4 depends only
// on the bits of 2/pi from bit e-1 on: an earlier bit k adds m 2^(e-k), a
// multiple of 4.  The window of 256 bits from bit e-1, times m, gives
// x 2/pi mod 4 in units of 2^-254: the two top bits are n mod 4 and the
// rest the fraction, short of the exact value by less than 2^-201 (the
// bits beyond the window).  The fraction of the closest double to a
// multiple of pi/2 is about 2^-62, so the fraction keeps 2^-139 relative
// accuracy even there; rounded to double-double and multiplied by pi/2 in
// double-double, it gives r to about 2^-104 relative.
QelHalfPiReduction payne_hanek(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(x));
  const int e = static_cast<int>(bits >> 52) - 1075;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);

  // The window W, least significant word first.
  std::uint32_t w[8];
  for (int j = 0; j < 8; ++j) w[7 - j] = two_over_pi_bits(e - 1 + 32 * j);

  // p = m W mod 2^256, in 32-bit words: W times the low and then the high
  // 32 bits of m (below 2^21), each sum within 64 bits.
  const std::uint64_t m_low = m & 0xFFFFFFFFu;
  const std::uint64_t m_high = m >> 32;
  std::uint32_t p[8];
  std::uint64_t carry = 0;
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t t = w[i] * m_low + carry;
    p[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  carry = 0;
  for (int i = 1; i < 8; ++i) {
    const std::uint64_t t = p[i] + w[i - 1] * m_high + carry;
    p[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }

  // Bit 255 weighs 2, bit 254 weighs 1, bit 253 one half.
  std::uint32_t n = p[7] >> 30;
  const bool upper_half = ((p[7] >> 29) & 1u) != 0;
  p[7] &= 0x3FFFFFFFu;
  if (upper_half) {
    // The nearest integer is n + 1 and the fraction f - 1: its magnitude is
    // 2^254 - p, the two's complement of p on 254 bits.
    n += 1;
    std::uint64_t c = 1;
    for (int i = 0; i < 8; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(~p[i]) + c;
      p[i] = static_cast<std::uint32_t>(t);
      c = t >> 32;
    }
    p[7] &= 0x3FFFFFFFu;
  }

  // |f| = p 2^-254, summed from the least significant word up; every term
  // is exact.
  DoubleDouble f = {0.0, 0.0};
  for (int i = 0; i < 8; ++i) f = qel_dd_add(f, std::ldexp(static_cast<double>(p[i]), 32 * i - 254));
  DoubleDouble r = qel_dd_mul(f, {kHalfPiHigh, kHalfPiLow});
  if (upper_half) r = qel_dd_neg(r);
  int quadrant = static_cast<int>(n & 3u);
  if (x < 0.0) {
    r = qel_dd_neg(r);
    quadrant = (4 - quadrant) & 3;
  }
  return {quadrant, r};
}

// sin(r) and cos(r) for r = hi + lo, |r| <= pi/4 (or a little more), from
// the runtime's values at hi: sin(hi + lo) = sin hi + lo cos hi and
// cos(hi + lo) = cos hi - lo sin hi, the terms in lo^2 lying below 2^-106
// relative.
QelSinCos sin_cos_reduced(DoubleDouble r) {
  const double s = math::sin(r.hi);
  const double c = math::cos(r.hi);
  if (r.lo == 0.0) return {s, c};  // keeps the sign of a zero
  return {s + r.lo * c, c - r.lo * s};
}

// The correction terms need cos hi and sin hi only to a few digits: |lo|
// is at most 2^-53 |hi|, so a relative error of e in them costs at most e
// units in the last place of the result.  cos hi = 1 - hi^2/2 (e < 1/40
// for |hi| <= pi/4) and sin hi = hi (1 - hi^2/6) (e < 1/250) let one
// runtime call serve a lone sine or cosine.
double sine_reduced(DoubleDouble r) {
  const double s = math::sin(r.hi);
  if (r.lo == 0.0) return s;
  return s + r.lo * (1.0 - 0.5 * r.hi * r.hi);
}

double cosine_reduced(DoubleDouble r) {
  const double c = math::cos(r.hi);
  return c - r.lo * (r.hi * (1.0 - r.hi * r.hi / 6.0));
}

double sine_of(const QelHalfPiReduction &red) {
  switch (red.quadrant) {
    case 0: return sine_reduced(red.r);
    case 1: return cosine_reduced(red.r);
    case 2: return -sine_reduced(red.r);
    default: return -cosine_reduced(red.r);
  }
}

double cosine_of(const QelHalfPiReduction &red) {
  switch (red.quadrant) {
    case 0: return cosine_reduced(red.r);
    case 1: return -sine_reduced(red.r);
    case 2: return -cosine_reduced(red.r);
    default: return sine_reduced(red.r);
  }
}

}  // namespace

QelHalfPiReduction qel_reduce_half_pi(double x) {
  const double a = std::fabs(x);
  if (a <= kQuarterPi) return {0, {x, 0.0}};
  if (!(a <= 1.7976931348623157e308)) return {0, {x - x, 0.0}};  // infinity or NaN
  if (a < kCodyWaiteLimit) {
    const double n = std::floor(x * kTwoOverPi + 0.5);
    return {quadrant_of(n), minus_half_pi_multiple({x, 0.0}, n)};
  }
  return payne_hanek(x);
}

QelHalfPiReduction qel_reduce_half_pi(DoubleDouble x) {
  // hi and lo are reduced each on its own; the sum of the remainders, at
  // most pi/2 in magnitude, is brought back by at most one quadrant.
  const QelHalfPiReduction high = qel_reduce_half_pi(x.hi);
  if (x.lo == 0.0 || !std::isfinite(high.r.hi)) return high;
  const QelHalfPiReduction low = qel_reduce_half_pi(x.lo);
  DoubleDouble r = qel_dd_add(high.r, low.r);
  int quadrant = high.quadrant + low.quadrant;
  if (std::fabs(r.hi) > kQuarterPi) {
    const double n = r.hi > 0.0 ? 1.0 : -1.0;
    r = minus_half_pi_multiple(r, n);
    quadrant += static_cast<int>(n);
  }
  return {quadrant & 3, r};
}

QelSinCos qel_sin_cos(const QelHalfPiReduction &red) {
  const QelSinCos v = sin_cos_reduced(red.r);
  switch (red.quadrant) {
    case 0: return v;
    case 1: return {v.cos, -v.sin};
    case 2: return {-v.sin, -v.cos};
    default: return {-v.cos, v.sin};
  }
}

QelSinCos qel_sin_cos(double x) {
  if (std::fabs(x) <= kQuarterPi) return {math::sin(x), math::cos(x)};
  return qel_sin_cos(qel_reduce_half_pi(x));
}

QelSinCos qel_sin_cos(DoubleDouble x) { return qel_sin_cos(qel_reduce_half_pi(x)); }

namespace {

// sin(pi r), cos(pi r) for |r| <= 1/4 (a rounding more), in quadrant q.
QelSinCos sin_cos_pi_reduced(double r, int quadrant) {
  QelSinCos v{r, 1.0};  // r = 0 keeps its sign
  if (r != 0.0) {
    // pi r = hi + lo: the product with pi's high part exact, its low part's
    // contribution added; |lo| <= ulp(hi)/2 after the renormalisation.
    constexpr double kPiHigh = 3.141592653589793116;   // 0x1.921fb54442d18p+1
    constexpr double kPiLow = 1.2246467991473532e-16;  // 0x1.1a62633145c07p-53
    const DoubleDouble p = qel_two_product(kPiHigh, r);
    const DoubleDouble x = qel_two_sum(p.hi, p.lo + kPiLow * r);
    v = {qel_libm_kernel_sin(x.hi, x.lo, 1), qel_libm_kernel_cos(x.hi, x.lo)};
  }
  switch (quadrant & 3) {
    case 0: return v;
    case 1: return {v.cos, -v.sin};
    case 2: return {-v.sin, -v.cos};
    default: return {-v.cos, v.sin};
  }
}

}  // namespace

QelSinCos qel_sin_cos_pi(double u) {
  if (!std::isfinite(u)) return {u - u, u - u};
  // From 2^52 on every double is an integer, from 2^53 an even one.
  if (std::fabs(u) >= 4503599627370496.0) {
    const bool odd = std::fabs(u) < 9007199254740992.0 && (static_cast<std::int64_t>(u) & 1) != 0;
    return sin_cos_pi_reduced(0.0, odd ? 2 : 0);
  }
  const double n = std::round(2.0 * u);  // 2u exact; the nearest integer
  const double r = u - 0.5 * n;          // exact: n/2 is a multiple of ulp(u)
  const std::int64_t q = static_cast<std::int64_t>(n);
  return sin_cos_pi_reduced(r, static_cast<int>(q & 3));
}

QelSinCos qel_sin_cos_pi_ratio(std::int64_t k, std::int64_t n) {
  // k mod 2n in [0, 2n), then 2k = q n + j with q the nearest integer.
  std::int64_t kk = k % (2 * n);
  if (kk < 0) kk += 2 * n;
  const std::int64_t q = (4 * kk + n) / (2 * n);  // floor(2k/n + 1/2)
  const std::int64_t j = 2 * kk - q * n;          // |j| <= n/2
  return sin_cos_pi_reduced(static_cast<double>(j) / static_cast<double>(2 * n), static_cast<int>(q & 3));
}

double qel_sin(double x) {
  if (std::fabs(x) <= kQuarterPi) return math::sin(x);
  return sine_of(qel_reduce_half_pi(x));
}

double qel_cos(double x) {
  if (std::fabs(x) <= kQuarterPi) return math::cos(x);
  return cosine_of(qel_reduce_half_pi(x));
}

}  // namespace qel
