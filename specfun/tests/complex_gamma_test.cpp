// Gamma functions of a complex argument: s14afc and its by-value worker
// S14AFF (psi^(k)(z), k = 0 .. 4), s14agc and its by-reference worker
// S14AGF (ln Gamma(z), principal branch).  Accuracy per region against
// mpmath, the failures with their messages and coded record, the poles
// beyond 2^53 and the reflection at large |x|.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/complex_gamma_reference.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::Reported;
using qel::testing::set;

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::complex_gamma::kRegions;
using qel::specfun_test::same_bits;
using qel::testing::coded_record;
using qel::testing::soft_failure_output;

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QelComplex c(double re, double im) { return QelComplex{re, im}; }

QelComplex psi_public(QelComplex z, int k) {
  QelErrorRecord rec{};
  rec.code = 99;  // s14afc reports at every exit
  const QelComplex v = s14afc(z, k, &rec);
  EXPECT_EQ(rec.code, 0) << z.re << " " << z.im << " " << k;
  EXPECT_EQ(rec.errnum, 0);
  return v;
}

QelComplex psi_worker(QelComplex z, int k) {
  int ifail = 1;
  const QelComplex v = qel::byval::S14AFF(z, k, &ifail);
  EXPECT_EQ(ifail, 0) << z.re << " " << z.im << " " << k;
  return v;
}

QelComplex lgamma_public(QelComplex z) {
  QelErrorRecord rec{};
  const QelComplex v = s14agc(z, &rec);
  EXPECT_EQ(rec.code, 0) << z.re << " " << z.im;
  return v;
}

QelComplex lgamma_worker(QelComplex z) {
  QelCodedError buf = {};
  int ifail = 1;
  const QelComplex v = qel::S14AGF(&z, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0) << z.re << " " << z.im;
  return v;
}

// ---------------------------------------------------------------------------
// Accuracy.  Each part is measured against |f(z)| times the condition
// number of f at z (the rounding of z alone) or, for psi^(k), the size of
// the terms the method combines, whichever is larger.

// The six-term asymptotic series limits psi^(4) where it starts, at
// Re w = 15: its truncation error there is 103 units of 2^-52 of
// |psi^(4)(15)| (measured in mpmath), 25 units of this scale.
TEST(ComplexPsi, AgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"recurrence", 16},          {"asymptotic", 32}, {"reflected_recurrence", 4},
      {"reflected_asymptotic", 4}, {"near_pole", 4},   {"large", 2}};
  for (const char *part : {"psi_re", "psi_im"}) {
    const bool re = part[4] == 'r';
    sweep(kRegions, part, "s14afc", bounds, [re](const ReferenceCase &k) {
      const QelComplex v = psi_public(c(k.arg[0], k.arg[1]), static_cast<int>(k.arg[2]));
      return re ? v.re : v.im;
    });
    sweep(kRegions, part, "S14AFF", bounds, [re](const ReferenceCase &k) {
      const QelComplex v = psi_worker(c(k.arg[0], k.arg[1]), static_cast<int>(k.arg[2]));
      return re ? v.re : v.im;
    });
  }
}

TEST(ComplexLogGamma, AgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"shifted", 4},  {"stirling", 4},  {"reflected_shifted", 4}, {"reflected_stirling", 4},
      {"near_pole", 4}, {"large", 4}};
  for (const char *part : {"lgamma_re", "lgamma_im"}) {
    const bool re = part[7] == 'r';
    sweep(kRegions, part, "s14agc", bounds, [re](const ReferenceCase &k) {
      const QelComplex v = lgamma_public(c(k.arg[0], k.arg[1]));
      return re ? v.re : v.im;
    });
    sweep(kRegions, part, "S14AGF", bounds, [re](const ReferenceCase &k) {
      const QelComplex v = lgamma_worker(c(k.arg[0], k.arg[1]));
      return re ? v.re : v.im;
    });
  }
}

// ---------------------------------------------------------------------------
// Particular values

TEST(ComplexLogGamma, ParticularValues) {
  const QelComplex one = lgamma_public(c(1, 0));
  const QelComplex two = lgamma_public(c(2, 0));
  EXPECT_NEAR(one.re, 0.0, 4e-15);
  EXPECT_NEAR(two.re, 0.0, 4e-15);
  EXPECT_EQ(one.im, 0.0);
  EXPECT_EQ(two.im, 0.0);
  const QelComplex half = lgamma_public(c(0.5, 0));
  EXPECT_NEAR(half.re, 0.5723649429247001, 1e-15);
  EXPECT_EQ(half.im, 0.0);
  // The imaginary part continues the arguments: -pi at -0.5, -3 pi at -2.5.
  const QelComplex mhalf = lgamma_public(c(-0.5, 0));
  EXPECT_NEAR(mhalf.re, 1.2655121234846454, 2e-15);
  EXPECT_NEAR(mhalf.im, -kPi, 4e-16);
  EXPECT_NEAR(lgamma_public(c(-2.5, 0)).im, -3 * kPi, 2e-15);
  // Next to a pole off the axis: no failure.
  const QelComplex near = lgamma_public(c(-3, 1e-300));
  EXPECT_NEAR(near.re, 688.98376842898563, 1e-12);
  // The lower half plane is the conjugate.
  for (QelComplex z : {c(0.3, 2.5), c(-4.7, 0.25), c(12, 40), c(-1e6 + 0.5, 3)}) {
    const QelComplex up = lgamma_public(z);
    const QelComplex down = lgamma_public(c(z.re, -z.im));
    EXPECT_TRUE(same_bits(up.re, down.re) && same_bits(up.im, -down.im)) << z.re << " " << z.im;
  }
  // NaN in either part gives NaN without a failure.
  for (QelComplex z : {c(kNaN, 0), c(-3, kNaN)}) {
    const QelComplex v = lgamma_public(z);
    EXPECT_TRUE(std::isnan(v.re) && std::isnan(v.im));
  }
}

TEST(ComplexPsi, ParticularValues) {
  const QelComplex p0 = psi_public(c(1, 0), 0);
  EXPECT_NEAR(p0.re, -0.5772156649015329, 1e-15);
  EXPECT_EQ(p0.im, 0.0);
  EXPECT_NEAR(psi_public(c(1, 0), 1).re, kPi * kPi / 6, 4e-16);
  // Through the reflection.
  const QelComplex m = psi_public(c(-0.5, 0), 0);
  EXPECT_NEAR(m.re, 0.03648997397857652, 1e-15);
  EXPECT_NEAR(m.im, 0.0, 1e-16);
  for (QelComplex z : {c(kNaN, 1), c(2, kNaN)}) {
    const QelComplex v = psi_public(z, 2);
    EXPECT_TRUE(std::isnan(v.re) && std::isnan(v.im));
  }
}

// The cotangent of the reflection takes its angle from the fractional
// part of x: far out on the negative axis, neighbouring arguments still
// obey the recurrence psi^(k)(z + 1) = psi^(k)(z) + (-1)^k k!/z^(k+1) to
// the last digits (the reference table holds such points too).
TEST(ComplexPsi, ReflectionFarOutKeepsItsDigits) {
  for (double x : {-1e15 + 0.25, -3e14 - 0.375, -123456789.125}) {
    for (int k = 0; k <= 2; ++k) {
      // psi^(k)(z + 1) = psi^(k)(z) + (-1)^k k! / z^(k+1).
      const QelComplex z = c(x, 0.5);
      const QelComplex a = psi_public(z, k);
      const QelComplex b = psi_public(c(x + 1, 0.5), k);
      const double fact = k == 2 ? 2 : 1;
      const QelComplex zk = qel::qel_complex_powi(z, k + 1);
      const QelComplex t = qel::qel_complex_div(c(fact * (k % 2 == 0 ? 1 : -1), 0), zk);
      const double scale = std::hypot(b.re, b.im);
      EXPECT_NEAR(b.re, a.re + t.re, 16 * DBL_EPSILON * scale) << x << " k " << k;
      EXPECT_NEAR(b.im, a.im + t.im, 16 * DBL_EPSILON * scale) << x << " k " << k;
    }
  }
}

// ---------------------------------------------------------------------------
// Failures

TEST(ComplexPsi, Failures) {
  struct Args {
    QelComplex z = c(1, 0);
    int k = 0;
  };
  // The public report (errnum is the worker's IFAIL, which the by-value
  // worker gives too); both return 0.
  const char *const kPole = "  Constraint: z.re must not be too close to a non-positive integer when z.im = 0.0.";
  auto pole = [kPole](const char *z) { return std::string("QE_COMPLEX:\n  On entry, z = ( ") + z + " ).\n" + kPole; };
  const char *const kOverflow =
      "QE_OVERFLOW_LIKELY:\n  The evaluation has been abandoned due to the likelihood of overflow.";
  qel::testing::check_failures(
      Args{},
      [](Args &a, const Reported &e) {
        QelErrorRecord rec{};
        rec.code = 55;
        const QelComplex v = s14afc(a.z, a.k, &rec);
        e.check(rec);
        EXPECT_TRUE(same_bits(v.re, 0.0) && same_bits(v.im, 0.0));
        int ifail = 1;
        const QelComplex w = qel::byval::S14AFF(a.z, a.k, &ifail);
        EXPECT_EQ(ifail, *e.errnum);
        EXPECT_EQ(w.re, 0.0);
      },
      {
          {set(&Args::k, 5), {90, "QE_INT:\n  On entry, k = 5.\n  Constraint: 0 <= k <= 4.", 1}},
          {set(&Args::k, -1), {90, "QE_INT:\n  On entry, k = -1.\n  Constraint: 0 <= k <= 4.", 1}},
          {set(&Args::z, c(-2, 0)), {111, pole("-2, 0"), 1}},
          {set(&Args::z, c(0, 0)).set(&Args::k, 3), {111, pole("0, 0"), 1}},
          // Within rounding of 0 counts as 0.
          {set(&Args::z, c(-1e-17, 0)), {111, pole("-1e-17, 0"), 1}},
          // Every double at or beyond -2^53 is an integer: a pole too.
          {set(&Args::z, c(-0x1p53, 0)).set(&Args::k, 1), {111, pole("-9.0072e+15, 0"), 1}},
          {set(&Args::z, c(-1e300, 0)), {111, pole("-1e+300, 0"), 1}},
          // 1/z^(k+1) beyond the double range.
          {set(&Args::z, c(1e-300, 1e-300)).set(&Args::k, 1), {710, kOverflow, 2}},
          // Next to a pole off the axis: the value itself overflows.
          {set(&Args::z, c(-3, 1e-300)).set(&Args::k, 2), {710, kOverflow, 2}},
      });
  // The by-value messages (IFAIL -1 prints them on standard output).
  struct Text {
    QelComplex z;
    int k;
    const char *text;
  };
  const Text texts[] = {
      {c(1, 0), -2, "\n ** On entry, K .lt. 0: K =               -2\n"},
      {c(1, 0), 7, "\n ** On entry, K .gt. 4: K =                7\n"},
      {c(-4, 0), 0,
       "\n ** On entry, Re(Z) is too close to a non-positive integer when Im(Z) .eq. 0.0:\n"
       "    Re(Z) =   -4.00000e+00\n"},
      {c(1e-300, 0), 4, "\n ** Evaluation abandoned due to likelihood of overflow\n"},
  };
  for (const Text &t : texts) {
    int ifail = -1;
    testing::internal::CaptureStdout();
    qel::byval::S14AFF(t.z, t.k, &ifail);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, std::string(t.text).size()), t.text) << out;
    EXPECT_NE(out.find("ABNORMAL EXIT from QEL Library routine S14AFF"), std::string::npos) << out;
  }
}

TEST(ComplexLogGamma, Failures) {
  struct Case {
    QelComplex z;
    const char *record;
    const char *message;
  };
  const Case cases[] = {
      {c(0, 0), "S14AGF     1 99999     2   0.00000E+00                0",
       "QE_TOO_CLOSE_INTEGER:\n    On entry, z.re is 'too close' to a non-positive integer when\n"
       "    z.im = 0.0: z.re = 0.00000E+00, nint(z.re) = 0."},
      {c(-3, 0), "S14AGF     1 99999     2  -3.00000E+00               -3",
       "QE_TOO_CLOSE_INTEGER:\n    On entry, z.re is 'too close' to a non-positive integer when\n"
       "    z.im = 0.0: z.re = -3.00000E+00, nint(z.re) = -3."},
      {c(-1e-17, -0.0), "S14AGF     1 99999     2  -1.00000E-17                0", nullptr},
      {c(-0x1p53, 0), "S14AGF     1 99999     2  -9.00720E+15 ****************", nullptr},
      {c(-123456789012345.0, 0), "S14AGF     1 99999     2  -1.23457E+14 -123456789012345", nullptr},
      // Too wide for the 16 columns: asterisks, whatever the value.
      {c(-1e16, 0), "S14AGF     1 99999     2  -1.00000E+16 ****************", nullptr},
      {c(-std::numeric_limits<double>::infinity(), 0),
       "S14AGF     1 99999     2     -Infinity ****************", nullptr},
  };
  for (const Case &k : cases) {
    QelCodedError buf = {};
    int ifail = 1;
    const QelComplex v = qel::S14AGF(&k.z, buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 1) << k.z.re;
    EXPECT_EQ(std::string(buf), coded_record(k.record));
    EXPECT_TRUE(same_bits(v.re, 0.0) && same_bits(v.im, 0.0));
    QelErrorRecord rec{};
    rec.code = 3;
    s14agc(k.z, &rec);
    EXPECT_EQ(rec.code, 725);
    EXPECT_EQ(rec.errnum, 1);
    if (k.message != nullptr) {
      EXPECT_STREQ(rec.message, k.message);
    }
  }
  // The message lines of the worker (IFAIL -1).
  QelCodedError buf = {};
  int ifail = -1;
  const QelComplex z = c(-2.0, 0.0);
  testing::internal::CaptureStdout();
  qel::S14AGF(&z, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            soft_failure_output(" ** On entry, Re(Z) is `too close' to a non-positive integer when\n"
                                "    Im(Z) .eq. 0.0: Re(Z) =  -2.00000E+00, nint(Re(Z)) =               -2.\n",
                                "S14AGF", 1));
  // Success: code 0 with the table's text; -3 + 1e-300 i does not fail.
  QelErrorRecord ok{};
  ok.code = 12;
  s14agc(c(-3, 1e-300), &ok);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.errnum, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
