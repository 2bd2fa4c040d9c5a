// The scaled complementary error function of a complex argument: s15ddc
// and its worker S15DDF.  Accuracy against mpmath in all four quadrants,
// near both axes and far out; the overflow and precision failures with
// their results, coded records and messages; a NaN argument.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/faddeeva_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::faddeeva::kRegions;
using qel::specfun_test::same_bits;
using qel::testing::coded_record;
using qel::testing::soft_failure_output;

QelComplex c(double re, double im) { return QelComplex{re, im}; }

const double kRmax = 1.0 / 2.22507385850721e-308;  // 1/safe minimum of the by-reference set

QelComplex w_public(QelComplex z) {
  QelErrorRecord rec{};
  rec.code = 7;
  const QelComplex v = s15ddc(z, &rec);
  EXPECT_EQ(rec.code, 0) << z.re << " " << z.im;
  return v;
}

QelComplex w_worker(QelComplex z) {
  QelCodedError buf = {};
  int ifail = 1;
  const QelComplex v = qel::S15DDF(&z, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0) << z.re << " " << z.im;
  return v;
}

// Each part against |w(z)| times max(1, |z w'(z)/w(z)|): in the lower half
// plane w grows like exp(y^2 - x^2), and the rounding of z alone moves it
// by that condition number.  The continued fraction alone (nine terms)
// is the method's limit just outside the Taylor box: at |z| near 8.72 its
// truncation error, measured in mpmath, is 60 to 70 units of 2^-52 of
// |w(z)|; the lower half plane takes w(-z) from the same fraction.
TEST(Faddeeva, AgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"taylor", 12}, {"fraction", 80}, {"real_axis", 8}, {"lower", 80}, {"lower_far", 2}};
  for (const char *part : {"w_re", "w_im"}) {
    const bool re = part[2] == 'r';
    sweep(kRegions, part, "s15ddc", bounds, [re](const ReferenceCase &k) {
      const QelComplex v = w_public(c(k.arg[0], k.arg[1]));
      return re ? v.re : v.im;
    });
    sweep(kRegions, part, "S15DDF", bounds, [re](const ReferenceCase &k) {
      const QelComplex v = w_worker(c(k.arg[0], k.arg[1]));
      return re ? v.re : v.im;
    });
  }
}

TEST(Faddeeva, ParticularValuesAndSymmetry) {
  EXPECT_TRUE(same_bits(w_public(c(0, 0)).re, 1.0));
  EXPECT_EQ(w_public(c(0, 0)).im, 0.0);
  const QelComplex i1 = w_public(c(0, 1));
  EXPECT_NEAR(i1.re, 0.427583576155807, 4e-16);
  EXPECT_EQ(i1.im, 0.0);
  const QelComplex one = w_public(c(1, 0));
  EXPECT_NEAR(one.re, 0.36787944117144233, 1e-16);
  EXPECT_NEAR(one.im, 0.6071577058413937, 4e-16);
  // Second quadrant: the conjugate of the first.
  const QelComplex m1 = w_public(c(-1, 0));
  EXPECT_TRUE(same_bits(m1.re, one.re) && same_bits(m1.im, -one.im));
  for (QelComplex z : {c(2.5, 0.75), c(0.1, 12), c(30, 1e-3)}) {
    const QelComplex a = w_public(z);
    const QelComplex b = w_public(c(-z.re, z.im));
    EXPECT_TRUE(same_bits(a.re, b.re) && same_bits(a.im, -b.im)) << z.re << " " << z.im;
  }
  // Lower half plane: w(z) + w(-z) = 2 exp(-z^2).
  const QelComplex a = w_public(c(1, -1));
  const QelComplex b = w_public(c(-1, 1));
  EXPECT_NEAR(a.re + b.re, 2 * std::cos(2.0), 1e-15);
  EXPECT_NEAR(a.im + b.im, 2 * std::sin(2.0), 1e-15);
  // A NaN gives NaN, without a failure (and without converting it to the
  // lengths of the series).
  for (QelComplex z : {c(NAN, 1), c(1, NAN), c(NAN, -NAN)}) {
    const QelComplex v = w_public(z);
    EXPECT_TRUE(std::isnan(v.re) && std::isnan(v.im));
  }
}

TEST(Faddeeva, FailuresResultsAndMessages) {
  // exp(-z^2) overflows in its imaginary part only where 2xy is pi/2 and
  // y^2 - x^2 is just above ln(1/safe minimum).
  const double xi = 0.7853981633974483 / 26.65;
  struct Case {
    QelComplex z;
    int ifail;
    int code;
    const char *record;
    const char *message;
    const char *line;
  };
  const Case cases[] = {
      {c(0, -30), 1, 721, "S15DDF     1 99999     1   0.00000E+00  -3.00000E+01",
       "QE_RESULT_REAL_OVERFLOW:\n    Real part of result overflows when entered with\n"
       "    argument z = (0.00000E+00,-3.00000E+01).",
       " ** Real part of result overflows when entered with\n"},
      {c(xi, -26.65), 2, 722, "S15DDF     2 99998     1   2.94709E-02  -2.66500E+01",
       "QE_RESULT_IMAGINARY_OVERFLOW:\n    Imaginary part of result overflows when entered with\n"
       "    argument z = (2.94709E-02,-2.66500E+01).",
       " ** Imaginary part of result overflows when entered with\n"},
      // Beyond the half-precision bound of the exponential as well: the
      // overflow is what is reported.
      {c(7002.474644769725, -7002.525355230275), 2, 722, "S15DDF     2 99998     1   7.00247E+03  -7.00253E+03",
       "QE_RESULT_IMAGINARY_OVERFLOW:\n    Imaginary part of result overflows when entered with\n"
       "    argument z = (7.00247E+03,-7.00253E+03).",
       " ** Imaginary part of result overflows when entered with\n"},
      {c(1, -30), 3, 723, "S15DDF     3 99997     1   1.00000E+00  -3.00000E+01",
       "QE_RESULT_OVERFLOW:\n    Both real and imaginary parts of result overflow when entered with\n"
       "    argument z = (1.00000E+00,-3.00000E+01).",
       " ** Both real and imaginary parts of result overflow when entered with\n"},
      {c(1e4, -1e4), 4, 720, "S15DDF     4 99996     1   1.00000E+04  -1.00000E+04",
       "QE_RESULT_HALF_PRECISION:\n    Result has less than half precision when entered with\n"
       "    argument z = (1.00000E+04,-1.00000E+04).",
       " ** Result has less than half precision when entered with\n"},
      {c(-1e8, -1e8), 5, 719, "S15DDF     5 99995     1  -1.00000E+08  -1.00000E+08",
       "QE_RESULT_NO_PRECISION:\n    Result has no precision when entered with\n"
       "    argument z = (-1.00000E+08,-1.00000E+08).",
       " ** Result has no precision when entered with\n"},
      {c(1e200, -1e200), 5, 719, "S15DDF     5 99995     1   1.00000+200  -1.00000+200",
       "QE_RESULT_NO_PRECISION:\n    Result has no precision when entered with\n"
       "    argument z = (1.00000+200,-1.00000+200).",
       " ** Result has no precision when entered with\n"},
  };
  for (const Case &k : cases) {
    QelCodedError buf = {};
    int ifail = 1;
    const QelComplex v = qel::S15DDF(&k.z, buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, k.ifail) << k.z.re << " " << k.z.im;
    EXPECT_EQ(std::string(buf), coded_record(k.record));
    QelErrorRecord rec{};
    rec.code = 1;
    const QelComplex p = s15ddc(k.z, &rec);
    EXPECT_EQ(rec.code, k.code);
    EXPECT_EQ(rec.errnum, k.ifail);
    EXPECT_STREQ(rec.message, k.message);
    EXPECT_TRUE(same_bits(p.re, v.re) && same_bits(p.im, v.im));
    // The printed lines: the first as in the table, the second the argument.
    QelCodedError buf2 = {};
    int loud = -1;
    testing::internal::CaptureStdout();
    qel::S15DDF(&k.z, buf2, qel::kCodedErrorLength, &loud);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string record(k.record);
    const std::string second = "    argument Z = (" + record.substr(25, 13) + "," + record.substr(39, 13) + ").\n";
    EXPECT_EQ(out, soft_failure_output(std::string(k.line) + second, "S15DDF", k.ifail));
  }
  // The results: overflowing parts are +-1/safe minimum with the signs of
  // exp(-z^2), the imaginary part negated in the fourth quadrant.
  int ifail = 1;
  auto s15ddf = [&ifail](QelComplex z) {
    QelCodedError buf = {};
    ifail = 1;
    return qel::S15DDF(&z, buf, qel::kCodedErrorLength, &ifail);
  };
  const QelComplex r0 = s15ddf(c(0, -30));
  EXPECT_EQ(r0.re, kRmax);
  EXPECT_LT(std::fabs(r0.im), 1.0);
  const QelComplex r3 = s15ddf(c(1, -30));
  EXPECT_EQ(r3.re, -kRmax);  // cos(-60) < 0
  EXPECT_EQ(r3.im, -kRmax);  // sin(-60) > 0, negated
  const QelComplex ri = s15ddf(c(xi, -26.65));
  EXPECT_EQ(std::fabs(ri.im), kRmax);
  EXPECT_TRUE(std::isfinite(ri.re) && std::fabs(ri.re) < kRmax);
  // Less than half precision: the value is computed (about 2 exp(-z^2) - w(-z)).
  const QelComplex rh = s15ddf(c(1e4, -1e4));
  EXPECT_EQ(ifail, 4);
  EXPECT_NEAR(std::hypot(rh.re, rh.im), 2.0, 1e-4);
  // No precision: (0, 0).
  for (QelComplex z : {c(-1e8, -1e8), c(1e200, -1e200)}) {
    const QelComplex r = s15ddf(z);
    EXPECT_TRUE(same_bits(r.re, 0.0) && same_bits(r.im, 0.0));
  }
  // Far below the axis with exp(-z^2) underflowing: no failure.
  const QelComplex far = w_public(c(1e160, -1e150));
  EXPECT_NEAR(far.im, 1.0 / (std::sqrt(M_PI) * 1e160), 1e-175);
}

}  // namespace QEL_UNITY_ID
}  // namespace
