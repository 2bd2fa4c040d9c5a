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

  // |f| = p 2^-254.  The 128 bits of p from its leading one on, as
  // integers H (64 bits) and L, give f in three exact pieces: the top 53
  // bits of H, its last 11 with the top 42 of L, and L's last 22; the
  // bits beyond weigh less than 2^-127 of f.
  int top = 7;
  while (top > 0 && p[top] == 0) --top;
  auto word = [&](int i) -> std::uint64_t { return i < 0 ? 0 : p[i]; };
  const int lz = p[top] == 0 ? 0 : std::countl_zero(p[top]);  // p = 0: f = 0
  const std::uint64_t first = word(top) << 32 | word(top - 1);
  const std::uint64_t second = word(top - 2) << 32 | word(top - 3);
  const std::uint64_t third = word(top - 4) << 32;
  const std::uint64_t h = lz == 0 ? first : first << lz | second >> (64 - lz);
  const std::uint64_t l = lz == 0 ? second : second << lz | third >> (64 - lz);
  // H's last bit weighs 2^(32 top + 31 - lz - 63 - 254), at least 2^-317.
  const int scale = 32 * top - lz - 286;
  const auto power = [](int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52); };
  const DoubleDouble f = qel_two_sum(static_cast<double>(h >> 11) * power(scale + 11),
                                     static_cast<double>((h & 0x7FFu) << 42 | l >> 22) * power(scale - 42));
  const DoubleDouble fraction = {f.hi, f.lo + static_cast<double>(l & 0x3FFFFFu) * power(scale - 64)};
  DoubleDouble r = qel_dd_mul(fraction, {kHalfPiHigh, kHalfPiLow});
  if (upper_half) r = qel_dd_neg(r);
  int quadrant = static_cast<int>(n & 3u);
  if (x < 0.0) {
    r = qel_dd_neg(r);
    quadrant = (4 - quadrant) & 3;
  }
  return {quadrant, r};
}

// The sine and cosine of n pi/2 + r from those of r (n mod 4 = quadrant).
QelSinCos kernels_rotate(QelSinCos v, int quadrant) {
  switch (quadrant & 3) {
    case 0: return v;
    case 1: return {v.cos, -v.sin};
    case 2: return {-v.sin, -v.cos};
    default: return {-v.cos, v.sin};
  }
}

// sin and cos of r = x + y, |r| <= pi/4: the elementary functions'
// kernels (fdlibm's, as musl has them: the sine's with its low-part term,
// the cosine's), evaluated together operation for operation, so that the
// moderate arguments below need no call and share the powers of r.
QelSinCos kernels_together(double x, double y) {
  constexpr double kS1 = -1.66666666666666324348e-01;
  constexpr double kS2 = 8.33333333332248946124e-03;
  constexpr double kS3 = -1.98412698298579493134e-04;
  constexpr double kS4 = 2.75573137070700676789e-06;
  constexpr double kS5 = -2.50507602534068634195e-08;
  constexpr double kS6 = 1.58969099521155010221e-10;
  constexpr double kC1 = 4.16666666666666019037e-02;
  constexpr double kC2 = -1.38888888888741095749e-03;
  constexpr double kC3 = 2.48015872894767294178e-05;
  constexpr double kC4 = -2.75573143513906633035e-07;
  constexpr double kC5 = 2.08757232129817482790e-09;
  constexpr double kC6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w = z * z;
  const double rs = kS2 + z * (kS3 + z * kS4) + z * w * (kS5 + z * kS6);
  const double v = z * x;
  const double sine = x - ((z * (0.5 * y - v * rs) - y) - v * kS1);
  const double rc = z * (kC1 + z * (kC2 + z * kC3)) + w * w * (kC4 + z * (kC5 + z * kC6));
  const double hz = 0.5 * z;
  const double one_minus = 1.0 - hz;
  const double cosine = one_minus + (((1.0 - one_minus) - hz) + (z * rc - x * y));
  return {sine, cosine};
}

// sin and cos of the remainder r = hi + lo (|r| <= pi/4, a little more at
// most) in quadrant q: the kernels, which take the remainder's low part in
// their polynomials (one rounding each).
QelSinCos kernels(double hi, double lo, int quadrant) { return kernels_rotate(kernels_together(hi, lo), quadrant); }

// 9 pi/4 < |x| < 2^20 pi/2: the elementary functions' first reduction
// step (n pi/2 in two parts, n the nearest integer to x 2/pi, good to 85
// bits) inline, x - n pi/2 = y[0] + y[1] in quadrant n mod 4.  Where it
// cancels too far (x near a multiple of pi/2) it returns false and their
// call takes the further steps, as it takes smaller arguments (whose n it
// picks by ranges of x).  The same operations as the call, so the same
// bits.
bool reduce_moderate(double x, double y[2], int &quadrant) {
  const std::uint32_t high = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32) & 0x7FFFFFFFu;
  if (!(high > 0x401C463Bu && high < 0x413921FBu)) return false;
  constexpr double kToInt = 1.5 / 0x1p-52;
  constexpr double kHalfPiPart1Tail = 6.07710050650619224932e-11;  // pi/2 - kHalfPiPart1, rounded
  const double n = x * kTwoOverPi + kToInt - kToInt;
  const double r = x - n * kHalfPiPart1;  // exact: kHalfPiPart1 has 33 bits
  const double w = n * kHalfPiPart1Tail;
  y[0] = r - w;
  const int lost = static_cast<int>(high >> 20) - static_cast<int>((std::bit_cast<std::uint64_t>(y[0]) >> 52) & 0x7FF);
  if (!(y[0] >= -kQuarterPi && y[0] <= kQuarterPi && lost <= 16)) return false;
  y[1] = (r - y[0]) - w;
  quadrant = static_cast<int>(static_cast<std::int32_t>(n)) & 3;
  return true;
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
  if (red.r.lo == 0.0) {
    // Keeps the sign of a zero remainder.
    QelSinCos v;
    qel_libm_sincos(red.r.hi, &v.sin, &v.cos);
    return kernels_rotate(v, red.quadrant);
  }
  return kernels(red.r.hi, red.r.lo, red.quadrant);
}

// The elementary functions' own reduction (Cody and Waite in three parts of
// pi/2 up to 2^20 pi/2, Payne and Hanek beyond: exact for every double)
// and their kernels: the sine and cosine of one reduction, at the cost of
// the C runtime's sincos.
QelSinCos qel_sin_cos(double x) {
  double y[2];
  int quadrant = 0;
  if (reduce_moderate(x, y, quadrant)) return kernels(y[0], y[1], quadrant);
  if (std::fabs(x) >= 0x1p21 && std::fabs(x) <= 1.7976931348623157e308) return qel_sin_cos(payne_hanek(x));
  QelSinCos v;
  qel_libm_sincos(x, &v.sin, &v.cos);
  return v;
}

QelSinCos qel_sin_cos(DoubleDouble x) {
  // Below 2^20 pi/2 the high part goes through the elementary functions'
  // reduction and the low part, at most half a unit of it (2^-33 there),
  // joins the remainder; larger arguments, and a low part beyond what the
  // kernels take, through the reduction of both parts.
  if (x.lo == 0.0) return qel_sin_cos(x.hi);  // keeps the sign of a zero
  const double a = std::fabs(x.hi);
  if (a <= kQuarterPi) {
    const DoubleDouble r = qel_two_sum(x.hi, x.lo);
    if (std::fabs(r.hi) <= kQuarterPi) return kernels(r.hi, r.lo, 0);
  } else if (a < kCodyWaiteLimit && std::fabs(x.lo) <= 0x1p-30) {
    double y[2];
    int n = 0;
    if (!reduce_moderate(x.hi, y, n)) n = qel_libm_rem_pio2(x.hi, y);
    const DoubleDouble r = qel_dd_add(DoubleDouble{y[0], y[1]}, x.lo);
    if (std::fabs(r.hi) <= kQuarterPi + 0x1p-30) return kernels(r.hi, r.lo, n);
  }
  return qel_sin_cos(qel_reduce_half_pi(x));
}

namespace {

// sin(pi r), cos(pi r) for |r| <= 1/4 (a rounding more), in quadrant q.
QelSinCos sin_cos_pi_reduced(double r, int quadrant) {
  if (r == 0.0) return kernels_rotate({r, 1.0}, quadrant);  // r = 0 keeps its sign
  // pi r = hi + lo: the product with pi's high part exact, its low part's
  // contribution added; |lo| <= ulp(hi)/2 after the renormalisation.
  constexpr double kPiHigh = 3.141592653589793116;   // 0x1.921fb54442d18p+1
  constexpr double kPiLow = 1.2246467991473532e-16;  // 0x1.1a62633145c07p-53
  const DoubleDouble p = qel_two_product(kPiHigh, r);
  const DoubleDouble x = qel_two_sum(p.hi, p.lo + kPiLow * r);
  return kernels(x.hi, x.lo, quadrant);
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

double qel_sin(double x) { return math::sin(x); }

double qel_cos(double x) { return math::cos(x); }

}  // namespace qel
