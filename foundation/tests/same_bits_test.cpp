// The foundation's results that every build must give bit for bit (see
// testing/same_bits.h): the machine constants, the elementary
// functions at hard arguments (tiny, huge, near the zeros and poles, the
// ends of their ranges) and the library's own sine and cosine with their
// exact reductions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "foundation/tests/same_bits_table.h"
#include "foundation/trig_reduction.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;
namespace m = qel::math;

// kMin is the smallest normal double, kDenorm the smallest subnormal and kMax the largest finite
// double.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();

// Evaluates f at each argument in turn, so result i belongs to argument i; adding, removing or
// reordering an argument in a list below changes the sequence recorded under that function's name.
std::vector<double> map(double (*f)(double), const std::vector<double> &x) {
  std::vector<double> y;
  for (double v : x) y.push_back(f(v));
  return y;
}

TEST(SameBits, MachineConstants) {
  SameBits bits(table::kTable, "x02");
  bits.add("x02ajc", x02ajc());
  bits.add("x02akc", x02akc());
  bits.add("x02alc", x02alc());
}

TEST(SameBits, ElementaryFunctions) {
  SameBits bits(table::kTable, "elementary");
  // Arguments for functions defined on the whole line: both infinities, values around zero down to
  // the smallest subnormal, 1.0000000000000002 (the next double above 1), 0.6931471805599453 (the
  // double nearest ln 2), and 709.78 and 709.79 on either side of where exp overflows.
  const std::vector<double> general = {-kInf, -745.2, -708.4, -20.5, -1.0, -0.5, -1e-10, -kDenorm, 0.0, kDenorm,
                                       kMin, 1e-300, 1e-17, 1e-8, 0.1, 0.5, 0.6931471805599453, 1.0,
                                       1.0000000000000002, 1.5, 2.0, 3.0, 10.0, 20.5, 100.3, 700.0, 709.78, 709.79,
                                       1e10, 1e300, kMax, kInf};
  // For log and acosh: 0.9999999999999999 and 1.0000000000000002 are the doubles on either side of
  // 1, where log is near zero, and 2.718281828459045 is the double nearest e.
  const std::vector<double> positive = {kDenorm, kMin, 1e-300, 1e-17, 0.1, 0.5, 0.9999999999999999, 1.0,
                                        1.0000000000000002, 1.5, 2.0, 2.718281828459045, 10.0, 1e10, 1e300, kMax,
                                        kInf};
  // Arguments in [-1, 1] for asin, acos and atanh, with both ends and the doubles just inside
  // them; 0.7071067811865476 is the double nearest sqrt(1/2).
  const std::vector<double> unit = {-1.0, -0.9999999999999999, -0.75, -0.5, -1e-9, 0.0, 1e-300, 1e-9, 0.25, 0.5,
                                    0.7071067811865476, 0.9999999999999999, 1.0};
  // The doubles nearest multiples of pi/4 and pi/2, and magnitudes up to the largest double, where
  // a large argument must be reduced.
  const std::vector<double> angles = {0.0, 1e-300, 1e-9, 0.5, 0.7853981633974483, 1.5707963267948966, 2.0,
                                      3.141592653589793, 4.71238898038469, 6.283185307179586, 10.0, 100.0, 355.0,
                                      1e5, 1.0e6, 1073741823.5, 1e15, 1e22, 1e300, kMax, -1e22, -100.0};
  bits.add("exp", map(m::exp, general));
  bits.add("expm1", map(m::expm1, general));
  bits.add("log", map(m::log, positive));
  bits.add("log2", map(m::log2, positive));
  bits.add("log10", map(m::log10, positive));
  // log1p starts at -0.9999999999999999, the double just above -1, where its value heads to minus
  // infinity.
  bits.add("log1p", map(m::log1p, {-0.9999999999999999, -0.5, -1e-10, 1e-300, 1e-10, 0.5, 1.0, 1e10, kMax}));
  bits.add("cbrt", map(m::cbrt, general));
  bits.add("sin", map(m::sin, angles));
  bits.add("cos", map(m::cos, angles));
  bits.add("tan", map(m::tan, angles));
  bits.add("asin", map(m::asin, unit));
  bits.add("acos", map(m::acos, unit));
  bits.add("atan", map(m::atan, general));
  bits.add("sinh", map(m::sinh, general));
  bits.add("cosh", map(m::cosh, general));
  bits.add("tanh", map(m::tanh, general));
  bits.add("asinh", map(m::asinh, general));
  bits.add("acosh", map(m::acosh, positive));
  bits.add("atanh", map(m::atanh, unit));
  bits.add("erf", map(m::erf, general));
  bits.add("erfc", map(m::erfc, {-6.0, -1.0, 0.0, 0.5, 1.0, 5.0, 10.0, 26.5, 27.3}));
  // 170.6 and 171.7 lie on either side of where tgamma overflows, near 171.62.
  bits.add("tgamma", map(m::tgamma, {-2.5, -0.5, 1e-300, 0.5, 1.0, 3.7, 10.5, 170.6, 171.7}));
  bits.add("lgamma", map(m::lgamma, {-2.5, -0.5, 1e-300, 0.5, 1.0, 2.0, 3.7, 10.5, 1e5, 1e300}));
  // The two-argument functions share one 10 by 10 grid, x outer and y inner, giving 100 results
  // each; atan2 and fmod take y first, so their pairs are passed in that order.
  std::vector<double> pow, atan2, hypot, fmod;
  const double xs[] = {-2.0, -0.5, 0.0, 1e-300, 0.5, 0.9999999999999999, 1.0000000000000002, 2.0, 10.0, 1e300};
  const double ys[] = {-1075.0, -3.0, -0.5, 0.0, 0.5, 1.0 / 3.0, 2.0, 3.0, 1023.5, 1e10};
  for (double x : xs)
    for (double y : ys) {
      pow.push_back(m::pow(x, y));
      atan2.push_back(m::atan2(y, x));
      hypot.push_back(m::hypot(x, y));
      fmod.push_back(m::fmod(y, x));
    }
  bits.add("pow", pow);
  bits.add("atan2", atan2);
  bits.add("hypot", hypot);
  bits.add("fmod", fmod);
}

// s and c hold one function's sines and cosines at a time and are cleared between the three
// groups, so each add records only its own function's values.
TEST(SameBits, ExactReductions) {
  SameBits bits(table::kTable, "trig");
  std::vector<double> s, c;
  // 1048575.9 and 1048576.5 straddle 2^20, and the last argument, -6381956970095103 * 2^797, is
  // the double the reduction test names as closest to a multiple of pi/2.
  for (double x : {0.7853981633974483, 1.5707963267948966, 3.141592653589793, 1e5, 1048575.9, 1048576.5, 1e15, 1e22,
                   1e300, 1.7976931348623157e308, -6381956970095103.0 * 0x1p797}) {
    const qel::QelSinCos v = qel::qel_sin_cos(x);
    s.push_back(v.sin);
    c.push_back(v.cos);
  }
  bits.add("qel_sin_cos sin", s);
  bits.add("qel_sin_cos cos", c);
  s.clear();
  c.clear();
  // At halves and quarters the exact sine and cosine of pi u are 0, ±1 or ±sqrt(1/2);
  // 0.49999999999999994 is the double just below 1/2, 4503599627370497.0 is 2^52 + 1, and 1e15 +
  // 0.5 is exact because doubles near 1e15 are 0.125 apart.
  for (double u : {-2.5, -0.5, -1e-300, 0.0, 0.1, 0.25, 1.0 / 3.0, 0.5, 0.49999999999999994, 0.75, 1.0, 1.5, 2.0,
                   1e15 + 0.5, 4503599627370497.0, 1e300}) {
    const qel::QelSinCos v = qel::qel_sin_cos_pi(u);
    s.push_back(v.sin);
    c.push_back(v.cos);
  }
  bits.add("qel_sin_cos_pi sin", s);
  bits.add("qel_sin_cos_pi cos", c);
  s.clear();
  c.clear();
  for (const auto &[k, n] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {1, 3}, {2, 5}, {4, 5}, {1, 2}, {3, 2}, {7, 8}, {-5, 12}, {1023, 2048}, {999999, 1000000}, {17, 1}}) {
    const qel::QelSinCos v = qel::qel_sin_cos_pi_ratio(k, n);
    s.push_back(v.sin);
    c.push_back(v.cos);
  }
  bits.add("qel_sin_cos_pi_ratio sin", s);
  bits.add("qel_sin_cos_pi_ratio cos", c);
}

}  // namespace QEL_UNITY_ID
}  // namespace
