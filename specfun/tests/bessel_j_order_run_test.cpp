// The run of J functions over negative orders: each negative member comes
// from the reflection cos(mu pi) J(mu, z) - sin(mu pi) Y(mu, z).  Where Y is
// large against J (small |z|), the sine of an integer or the cosine of a
// half-integer multiple of pi must be exactly 0: a rounded sin(k pi) of
// about 1e-16 times Y would swamp J.  Expected values: mpmath besselj at 40
// digits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "specfun/qel_specfun.h"

namespace {
namespace QEL_UNITY_ID {

struct RunCase {
  double a;
  int nl;
  QelComplex z;
  std::vector<QelComplex> want;  // J(a), J(a+s), ..., J(a+nl)
};

TEST(BesselJOrderRun, ReflectionKeepsSmallMembersAccurate) {
  const RunCase cases[] = {
      {0.0,
       -3,
       {0.1, 0.0},
       {{0.997501562066040032, 0.0},
        {-0.049937526036242000321, 0.0},
        {0.001248958658799918984, 0.0},
        {-0.000020820315754756264895, 0.0}}},
      {0.5,
       -2,
       {0.05, 0.02},
       {{0.18176389228980376136, 0.034941687443531102688},
        {3.3720407608553157075, -0.6528959427303742889},
        {-53.817667060620249591, 34.477338434496131538}}},
      {0.0,
       -2,
       {0.02, -0.01},
       {{0.99992499890630078089, 0.000099996250019097454248},
        {-0.009999874990104317699, 0.0049993125106770991701},
        {0.000037500729128581016644, -0.000049997500014323101038}}},
  };
  for (const RunCase &c : cases) {
    std::vector<QelComplex> b(c.want.size());
    QelErrorRecord rec{};
    s18gkc(c.z, c.a, c.nl, b.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (std::size_t k = 0; k < b.size(); ++k) {
      const double err = std::hypot(b[k].re - c.want[k].re, b[k].im - c.want[k].im) /
                         std::hypot(c.want[k].re, c.want[k].im);
      EXPECT_LT(err, 1e-14) << "a = " << c.a << ", member " << k << ": (" << b[k].re << ", " << b[k].im << ")";
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
