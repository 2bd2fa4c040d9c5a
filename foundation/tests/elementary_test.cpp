// The library's elementary functions (musl's copies, foundation/elementary.h)
// against mpmath over their domains (tools/gen_elementary_reference.py):
// errors in units of 2^-52 of the value (one unit is one to two units in the
// last place), of 2^-1022 where the value is subnormal, and of the value
// times the condition number for lgamma and for gamma on the negative axis.
// The bounds are musl's documented accuracy: about half a unit in the last
// place for exp, log, log2 and pow (Arm's routines), one unit for the
// fdlibm ones; tgamma (a Lanczos approximation) two units in the last place,
// lgamma on the negative axis a little more than one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/tests/elementary_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::RegionBound;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::elementary::kRegions;
namespace m = qel::math;

auto unary(double (*f)(double)) {
  return [f](const ReferenceCase &c) { return f(c.arg[0]); };
}
auto binary(double (*f)(double, double)) {
  return [f](const ReferenceCase &c) { return f(c.arg[0], c.arg[1]); };
}

TEST(Elementary, AgainstMpmath) {
  const struct {
    const char *name;
    std::function<double(const ReferenceCase &)> f;
    std::vector<RegionBound> bounds;
  } cases[] = {
      {"exp", unary(m::exp), {{"normal", 0.6}, {"subnormal", 0.6}}},
      {"expm1", unary(m::expm1), {{"all", 1.0}}},
      {"log", unary(m::log), {{"all", 0.6}}},
      {"log2", unary(m::log2), {{"all", 0.6}}},
      {"log10", unary(m::log10), {{"all", 1.0}}},
      {"log1p", unary(m::log1p), {{"all", 1.0}}},
      {"cbrt", unary(m::cbrt), {{"all", 1.0}}},
      {"pow", binary(m::pow), {{"normal", 0.6}, {"subnormal", 0.6}}},
      {"sin", unary(m::sin), {{"all", 1.0}}},
      {"cos", unary(m::cos), {{"all", 1.0}}},
      {"tan", unary(m::tan), {{"all", 1.0}}},
      {"asin", unary(m::asin), {{"all", 1.0}}},
      {"acos", unary(m::acos), {{"all", 1.0}}},
      {"atan", unary(m::atan), {{"all", 1.0}}},
      {"atan2", binary(m::atan2), {{"all", 1.0}}},
      {"hypot", binary(m::hypot), {{"all", 1.0}}},
      {"sinh", unary(m::sinh), {{"all", 1.0}}},
      {"cosh", unary(m::cosh), {{"all", 1.0}}},
      {"tanh", unary(m::tanh), {{"all", 1.0}}},
      {"asinh", unary(m::asinh), {{"all", 1.0}}},
      {"acosh", unary(m::acosh), {{"all", 1.0}}},
      {"atanh", unary(m::atanh), {{"all", 1.0}}},
      {"erf", unary(m::erf), {{"all", 1.0}}},
      {"erfc", unary(m::erfc), {{"all", 1.0}}},
      {"tgamma", unary(m::tgamma), {{"positive", 2.5}, {"negative", 2.5}}},
      {"lgamma", unary(m::lgamma), {{"positive", 1.0}, {"negative", 1.5}}},
  };
  for (const auto &c : cases) sweep(kRegions, c.name, c.name, c.bounds, c.f);
}

// NaN gives NaN; the infinities, the zeros and the poles give the values
// of IEEE arithmetic; errno plays no part.
TEST(Elementary, SpecialValues) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (double (*f)(double) : {m::exp, m::expm1, m::log, m::log2, m::log10, m::log1p, m::cbrt, m::sin, m::cos,
                              m::tan, m::asin, m::acos, m::atan, m::sinh, m::cosh, m::tanh, m::asinh, m::acosh,
                              m::atanh, m::erf, m::erfc, m::tgamma, m::lgamma})
    EXPECT_TRUE(std::isnan(f(kNaN)));
  const struct {
    double got, want;
  } cases[] = {
      {m::exp(-kInf), 0.0},        {m::exp(kInf), kInf},         {m::exp(710.0), kInf},
      {m::expm1(-kInf), -1.0},     {m::log(0.0), -kInf},         {m::log(kInf), kInf},
      {m::log1p(-1.0), -kInf},     {m::atanh(1.0), kInf},        {m::atan(kInf), 1.5707963267948966},
      {m::tanh(kInf), 1.0},        {m::erf(-kInf), -1.0},        {m::erfc(kInf), 0.0},
      {m::pow(0.0, -1.0), kInf},   {m::pow(-8.0, 1.0 / 3.0), kNaN}, {m::pow(kNaN, 0.0), 1.0},
      {m::pow(1.0, kNaN), 1.0},    {m::hypot(kInf, kNaN), kInf}, {m::lgamma(0.0), kInf},
      {m::tgamma(-1.0), kNaN},     {m::sin(kInf), kNaN},         {m::acos(1.5), kNaN},
  };
  for (const auto &c : cases) {
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(c.got));
    else
      EXPECT_EQ(c.got, c.want);
  }
  EXPECT_TRUE(std::signbit(m::sin(-0.0)) && std::signbit(m::tan(-0.0)) && std::signbit(m::expm1(-0.0)));
}

}  // namespace QEL_UNITY_ID
}  // namespace
