// The library's argument reduction by pi/2 and the sine and cosine on top
// of it, against mpmath at hard arguments: the doubles closest to multiples
// of pi/2 (the closest of all, 6381956970095103 2^797, among them), the
// doubles nearest k pi/2 up to k = 10^300, 1e16, 1e22, 2^1023, the largest
// double, tiny arguments and zeros, arguments spread over every binade, and
// double-double arguments; then the non-finite arguments.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/tests/trig_reduction_reference.h"
#include "foundation/trig_reduction.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::DoubleDouble;
using qel::accuracy::arguments_text;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::trig_reduction::kRegions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const char *const kReducedRegions[] = {"unreduced",          "moderate",
                                       "moderate_near_multiples", "large",
                                       "large_near_multiples", "double_double"};

qel::QelHalfPiReduction reduce(const ReferenceCase &c) {
  if (c.arg[1] == 0.0) return qel::qel_reduce_half_pi(c.arg[0]);
  return qel::qel_reduce_half_pi(DoubleDouble{c.arg[0], c.arg[1]});
}

// The quadrant is exact; the remainder of a double is exact to about
// 2^-104 relative (the double-double sums and the product by pi/2), whether
// it comes from pi/2 in parts (|x| < 2^20) or from the bits of 2/pi, and
// however close x lies to a multiple of pi/2.  The bound, 2^-100, leaves a
// sixteenfold margin; an error of the quadrant or of one bit of the table
// is off by far more.  A double-double argument has the remainders of its
// two parts added, each to 2^-104 of itself, so the error is measured
// against |r| + min(|lo|, 1), the larger of which bounds both parts'
// remainders.
TEST(TrigReduction, QuadrantAndRemainderAgreeWithMpmath) {
  const double kBound = 0x1p-100;
  for (const auto &region : kRegions) {
    const bool quadrant = std::strcmp(region.function, "quadrant") == 0;
    if (!quadrant && std::strcmp(region.function, "remainder") != 0) continue;
    double worst = 0.0;
    const ReferenceCase *worst_case = region.cases;
    int wrong_quadrants = 0;
    for (std::size_t k = 0; k < region.count; ++k) {
      const ReferenceCase &c = region.cases[k];
      const qel::QelHalfPiReduction red = reduce(c);
      if (quadrant) {
        if (red.quadrant != static_cast<int>(c.hi)) {
          ++wrong_quadrants;
          ADD_FAILURE() << "quadrant " << red.quadrant << ", want " << c.hi << " at "
                        << arguments_text(c, region.arity);
        }
        continue;
      }
      // (r.hi - ref.hi) is exact where the two are close; the low parts'
      // difference is far below it.
      const double diff = (red.r.hi - c.hi) + (red.r.lo - c.lo);
      const double scale = std::fabs(c.hi) + std::fmin(std::fabs(c.arg[1]), 1.0);
      const double err = scale == 0.0 ? std::fabs(diff) : std::fabs(diff) / scale;
      if (!(err <= worst) || k == 0) {
        worst = std::isnan(err) ? INFINITY : err;
        worst_case = &c;
      }
    }
    if (quadrant) {
      EXPECT_EQ(wrong_quadrants, 0) << region.region;
      continue;
    }
    std::printf("remainder %-24s n=%4zu worst error %.3g (2^%.1f; bound 2^-100) at %s\n", region.region,
                region.count, worst, worst > 0 ? std::log2(worst) : -INFINITY,
                arguments_text(*worst_case, region.arity).c_str());
    EXPECT_LE(worst, kBound) << "remainder, " << region.region << ", worst at "
                             << arguments_text(*worst_case, region.arity);
  }
}

// sin and cos: the elementary functions' kernels of the exact remainder,
// its low part taken in their polynomials: within a unit in the last place
// in every region, near the zeros as well, since the remainder is exact
// there.  Bound: 1 unit of 2^-52 of the value.
TEST(TrigReduction, SinAndCosAgreeWithMpmath) {
  std::vector<qel::accuracy::RegionBound> bounds;
  for (const char *region : kReducedRegions) bounds.push_back({region, 1.0});
  auto sin_cos = [](const ReferenceCase &c) {
    return c.arg[1] == 0.0 ? qel::qel_sin_cos(c.arg[0]) : qel::qel_sin_cos(DoubleDouble{c.arg[0], c.arg[1]});
  };
  sweep(kRegions, "sin", "qel_sin_cos", bounds, [&](const ReferenceCase &c) { return sin_cos(c).sin; });
  sweep(kRegions, "cos", "qel_sin_cos", bounds, [&](const ReferenceCase &c) { return sin_cos(c).cos; });
  // The lone sine and cosine, of the double arguments.
  auto of_double = [](double (*f)(double)) { return [f](const ReferenceCase &c) { return f(c.arg[0]); }; };
  std::vector<qel::accuracy::RegionBound> double_bounds;
  for (const char *region : kReducedRegions) {
    if (std::strcmp(region, "double_double") != 0) double_bounds.push_back({region, 1.0});
  }
  std::vector<qel::reference::ReferenceRegion> doubles;
  for (const auto &region : kRegions) {
    if (std::strcmp(region.region, "double_double") != 0) doubles.push_back(region);
  }
  sweep(doubles, "sin", "qel_sin", double_bounds, of_double(qel::qel_sin));
  sweep(doubles, "cos", "qel_cos", double_bounds, of_double(qel::qel_cos));
}

// Zeros keep their sign in the sine; the cosine of a zero is 1.
TEST(TrigReduction, SinCosGivesTheElementaryFunctionsBits) {
  // qel_sin_cos reduces moderate arguments inline and evaluates both
  // kernels together; below 2^21 (where its own large-argument reduction
  // takes over) it must give exactly the bits of the elementary sine and
  // cosine, across the range boundaries of their reduction (multiples of
  // pi/4 up to 9 pi/4, 2^20 pi/2) and next to the multiples of pi/2 where
  // the first reduction step cancels.
  std::vector<double> xs;
  for (int k = 1; k <= 12; ++k)
    for (double d : {-1e-6, -1e-12, 0.0, 1e-12, 1e-6}) xs.push_back(k * 0.7853981633974483 + d);
  for (double m : {1.0, 7.0, 1000.0, 123456.0, 1048575.0, 1048576.0, 1048577.0})
    for (int j = -3; j <= 3; ++j) xs.push_back(std::nextafter(m * 1.5707963267948966, j < 0 ? 0.0 : 1e300) + j * 1e-9 * m);
  for (double x : {1647099.0, 1647100.0, 2097151.9}) xs.push_back(x);
  std::uint64_t state = 88172645463325252u;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double u = static_cast<double>(state >> 11) * 0x1p-53;
    xs.push_back(std::ldexp(u + 0.5, i % 22 - 2));
  }
  for (double x0 : xs)
    for (double x : {x0, -x0}) {
      const qel::QelSinCos v = qel::qel_sin_cos(x);
      const double s = qel::math::sin(x), c = qel::math::cos(x);
      EXPECT_EQ(std::memcmp(&v.sin, &s, sizeof s), 0) << std::hexfloat << x << ": " << v.sin << " vs " << s;
      EXPECT_EQ(std::memcmp(&v.cos, &c, sizeof c), 0) << std::hexfloat << x << ": " << v.cos << " vs " << c;
    }
}

TEST(TrigReduction, SignedZeros) {
  for (double z : {0.0, -0.0}) {
    EXPECT_EQ(std::signbit(qel::qel_sin(z)), std::signbit(z));
    EXPECT_EQ(std::signbit(qel::qel_sin_cos(z).sin), std::signbit(z));
    EXPECT_EQ(std::signbit(qel::qel_sin_cos(DoubleDouble{z, 0.0}).sin), std::signbit(z));
    EXPECT_EQ(qel::qel_sin(z), 0.0);
    EXPECT_EQ(qel::qel_cos(z), 1.0);
    EXPECT_EQ(qel::qel_sin_cos(z).cos, 1.0);
    const qel::QelHalfPiReduction red = qel::qel_reduce_half_pi(z);
    EXPECT_EQ(red.quadrant, 0);
    EXPECT_EQ(std::signbit(red.r.hi), std::signbit(z));
  }
}

// Infinity and NaN have no remainder: every result is NaN.
TEST(TrigReduction, NonFiniteArgumentsGiveNaN) {
  for (double x : {kInf, -kInf, kNaN}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(std::isnan(qel::qel_reduce_half_pi(x).r.hi));
    EXPECT_TRUE(std::isnan(qel::qel_reduce_half_pi(DoubleDouble{x, 0.0}).r.hi));
    EXPECT_TRUE(std::isnan(qel::qel_sin(x)));
    EXPECT_TRUE(std::isnan(qel::qel_cos(x)));
    const qel::QelSinCos sc = qel::qel_sin_cos(x);
    EXPECT_TRUE(std::isnan(sc.sin));
    EXPECT_TRUE(std::isnan(sc.cos));
    const qel::QelSinCos dd = qel::qel_sin_cos(DoubleDouble{x, 0.0});
    EXPECT_TRUE(std::isnan(dd.sin));
    EXPECT_TRUE(std::isnan(dd.cos));
  }
  // A NaN low part makes the whole argument NaN.
  EXPECT_TRUE(std::isnan(qel::qel_sin_cos(DoubleDouble{3.0, kNaN}).sin));
}

}  // namespace QEL_UNITY_ID
}  // namespace
