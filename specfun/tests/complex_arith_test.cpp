// Complex arithmetic of both groups, integer powers, the checked quotient
// and the complex exponential with range checks (both flavours): against
// exact arithmetic from mpmath over the whole exponent range, the signed
// zeros and branch choices, the failure table of the exponential.
#include "specfun/internal_complex_arith.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/complex_arith_reference.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::complex_arith::kRegions;
using qel::specfun_test::same_bits;
using qel::testing::coded_record;
using qel::testing::soft_failure_output;

constexpr double kInf = std::numeric_limits<double>::infinity();

QelComplex c(double re, double im) { return QelComplex{re, im}; }

// Both parts bit for bit (signed zeros included).
::testing::AssertionResult same(QelComplex got, QelComplex want) {
  if (same_bits(got.re, want.re) && same_bits(got.im, want.im)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.re << ", " << got.im << "), want (" << want.re << ", "
                                       << want.im << ")";
}

// ---------------------------------------------------------------------------
// Accuracy against mpmath: one part of a complex result per table, each
// measured against the modulus of the whole result.

QelComplex arg2(const ReferenceCase &k) { return c(k.arg[0], k.arg[1]); }
QelComplex arg2b(const ReferenceCase &k) { return c(k.arg[2], k.arg[3]); }

TEST(ComplexArith, ModulusAgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {{"ordinary", 2}, {"extreme", 2}};
  sweep(kRegions, "hypot", "qel_hypot", bounds,
        [](const ReferenceCase &k) { return qel::qel_hypot(k.arg[0], k.arg[1]); });
  sweep(kRegions, "hypot", "qel_hypot_f", bounds, [](const ReferenceCase &k) {
    const QelComplex z = arg2(k);
    return qel::qel_hypot_f(&z);
  });
  sweep(kRegions, "hypot", "qel_hypot_pair_f", bounds,
        [](const ReferenceCase &k) { return qel::qel_hypot_pair_f(&k.arg[0], &k.arg[1]); });
}

TEST(ComplexArith, QuotientsAgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {{"ordinary", 3}, {"extreme", 3}};
  for (const char *part : {"re", "im"}) {
    const bool re = part[0] == 'r';
    auto pick = [re](QelComplex v) { return re ? v.re : v.im; };
    const std::string div = std::string("complex_div_") + part;
    sweep(kRegions, div.c_str(), "qel_complex_div", bounds,
          [&](const ReferenceCase &k) { return pick(qel::qel_complex_div(arg2(k), arg2b(k))); });
    sweep(kRegions, div.c_str(), "qel_complex_div_f", bounds,
          [&](const ReferenceCase &k) { return pick(qel::qel_complex_div_f(arg2(k), arg2b(k))); });
    sweep(kRegions, div.c_str(), "qel_complex_div_checked", bounds, [&](const ReferenceCase &k) {
      int flag = -1;
      const QelComplex q = qel::qel_complex_div_checked(arg2(k), arg2b(k), &flag);
      EXPECT_EQ(flag, 0);
      return pick(q);
    });
    const std::string rdiv = std::string("real_complex_div_") + part;
    sweep(kRegions, rdiv.c_str(), "qel_real_complex_div", bounds, [&](const ReferenceCase &k) {
      return pick(qel::qel_real_complex_div(k.arg[0], c(k.arg[1], k.arg[2])));
    });
  }
}

TEST(ComplexArith, ProductSquareRootAndLogarithmAgainstMpmath) {
  for (const char *part : {"re", "im"}) {
    const bool re = part[0] == 'r';
    auto pick = [re](QelComplex v) { return re ? v.re : v.im; };
    // The product against |a||b|: its parts cancel.
    sweep(kRegions, (std::string("complex_mul_") + part).c_str(), "qel_complex_mul",
          {{"ordinary", 2}, {"extreme", 2}},
          [&](const ReferenceCase &k) { return pick(qel::qel_complex_mul(arg2(k), arg2b(k))); });
    const std::string sq = std::string("complex_sqrt_") + part;
    sweep(kRegions, sq.c_str(), "qel_complex_sqrt", {{"ordinary", 3}, {"extreme", 3}},
          [&](const ReferenceCase &k) { return pick(qel::qel_complex_sqrt(arg2(k))); });
    sweep(kRegions, sq.c_str(), "qel_complex_sqrt_f", {{"ordinary", 3}, {"extreme", 3}}, [&](const ReferenceCase &k) {
      const QelComplex z = arg2(k);
      return pick(qel::qel_complex_sqrt_f(&z));
    });
    // The logarithm against max(|log z|, 1): near |z| = 1 the rounding of
    // |z| alone leaves an absolute error.
    const std::string lg = std::string("complex_log_") + part;
    sweep(kRegions, lg.c_str(), "qel_complex_log", {{"ordinary", 2}, {"extreme", 2}},
          [&](const ReferenceCase &k) { return pick(qel::qel_complex_log(arg2(k))); });
    sweep(kRegions, lg.c_str(), "qel_complex_log_f", {{"ordinary", 2}, {"extreme", 2}}, [&](const ReferenceCase &k) {
      const QelComplex z = arg2(k);
      return pick(qel::qel_complex_log_f(&z));
    });
  }
}

// ---------------------------------------------------------------------------
// Exact cases: signed zeros, branches, ties

TEST(ComplexArith, ExactCasesAndSignedZeros) {
  struct Case {
    const char *what;
    QelComplex got;
    QelComplex want;
  };
  const QelComplex z34 = c(3, 4);
  const QelComplex m4 = c(-4, 0), m4n = c(-4, -0.0), i2 = c(0, 2), m3m4 = c(-3, -4), zero = c(0, 0),
                   nzero = c(-0.0, -0.0), m1 = c(-1, 0);
  const Case cases[] = {
      {"conj (1, 0)", qel::qel_complex_conj(c(1, 0)), c(1, -0.0)},
      {"conj (2, -0)", qel::qel_complex_conj(c(2, -0.0)), c(2, 0.0)},
      {"div (1,0)/(0,1)", qel::qel_complex_div(c(1, 0), c(0, 1)), c(0, -1)},
      {"div (1,1)/(1,1)", qel::qel_complex_div(c(1, 1), c(1, 1)), c(1, 0)},
      {"div_f (1,0)/(0,1)", qel::qel_complex_div_f(c(1, 0), c(0, 1)), c(0, -1)},
      {"real div 2/(0,2)", qel::qel_real_complex_div(2, c(0, 2)), c(0, -1)},
      {"real div 1/(1,1)", qel::qel_real_complex_div(1, c(1, 1)), c(0.5, -0.5)},
      {"sqrt (-4, 0)", qel::qel_complex_sqrt(m4), c(0, 2)},
      {"sqrt (-4, -0)", qel::qel_complex_sqrt(m4n), c(-0.0, 2)},
      {"sqrt (-3, -4)", qel::qel_complex_sqrt(m3m4), c(1, -2)},
      {"sqrt (0, 0)", qel::qel_complex_sqrt(zero), c(0, 0)},
      {"sqrt (-0, -0)", qel::qel_complex_sqrt(nzero), c(0, -0.0)},
      {"sqrt (3, 4)", qel::qel_complex_sqrt(z34), c(2, 1)},
      {"sqrt_f (-4, -0)", qel::qel_complex_sqrt_f(&m4n), c(-0.0, 2)},
      {"sqrt_f (-3, -4)", qel::qel_complex_sqrt_f(&m3m4), c(1, -2)},
      {"sqrt_f (0, 0)", qel::qel_complex_sqrt_f(&zero), c(0, 0)},
      {"log (-1, 0)", qel::qel_complex_log(m1), c(0, M_PI)},
      {"log (0, 0)", qel::qel_complex_log(zero), c(-kInf, 0)},
      {"log_f (-1, 0)", qel::qel_complex_log_f(&m1), c(0, M_PI)},
      {"mul (1,2)(3,4)", qel::qel_complex_mul(c(1, 2), c(3, 4)), c(-5, 10)},
  };
  for (const Case &k : cases) EXPECT_TRUE(same(k.got, k.want)) << k.what;

  // sqrt of (0, 2) is (1, 1) up to the rounding of sqrt(2) sqrt(0.5).
  const QelComplex r2 = qel::qel_complex_sqrt(i2);
  EXPECT_NEAR(r2.re, 1.0, 3e-16);
  EXPECT_NEAR(r2.im, 1.0, 3e-16);
  // A quotient z.im/(2s) that underflows keeps the side of the cut.
  EXPECT_TRUE(same(qel::qel_complex_sqrt(c(-4, -0x1p-1074)), c(0.0, -2)));
  EXPECT_TRUE(same(qel::qel_complex_sqrt(c(-4, 0x1p-1074)), c(0.0, 2)));
  EXPECT_EQ(qel::qel_imag_part(c(1, -2.5)), -2.5);
  EXPECT_EQ(qel::qel_hypot(3, 4), 5.0);
  EXPECT_EQ(qel::qel_hypot_f(&z34), 5.0);
  const double three = 3, four = 4, zero_d = 0, minus_two = -2;
  EXPECT_EQ(qel::qel_hypot_pair_f(&three, &four), 5.0);
  EXPECT_EQ(qel::qel_hypot(0, -2), 2.0);
  EXPECT_EQ(qel::qel_hypot_pair_f(&zero_d, &minus_two), 2.0);
  EXPECT_NEAR(qel::qel_hypot(1e300, 1e300), 1.4142135623730951e300, 1e285);
  // The largest parts still give a finite square root.
  const QelComplex big = qel::qel_complex_sqrt(c(1e308, 1e308));
  EXPECT_NEAR(big.re, 1.0986841134678100e154, 1e140);
  EXPECT_NEAR(big.im, 4.5508986056222734e153, 1e140);
}

// All three moduli give the same value bit for bit, and an exact zero part
// returns the other part's magnitude (no division by it).
TEST(ComplexArith, ModuliAgree) {
  const double values[] = {0.0, -0.0, 1e-320, 3.0, -4.0, 1e300, -7.25, 1e-300, kInf};
  for (double x : values) {
    for (double y : values) {
      const QelComplex z = c(x, y);
      const double a = qel::qel_hypot(x, y);
      EXPECT_TRUE(same_bits(a, qel::qel_hypot_f(&z))) << x << " " << y;
      EXPECT_TRUE(same_bits(a, qel::qel_hypot_pair_f(&x, &y))) << x << " " << y;
      if (x == 0) {
        EXPECT_EQ(a, std::fabs(y));
      }
      if (y == 0) {
        EXPECT_EQ(a, std::fabs(x));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Integer powers and the checked quotient

TEST(ComplexArith, IntegerPowers) {
  EXPECT_TRUE(same(qel::qel_complex_powi(c(2, 3), 0), c(1, 0)));
  EXPECT_TRUE(same(qel::qel_complex_powi(c(0, 1), 2), c(-1, 0)));
  EXPECT_TRUE(same(qel::qel_complex_powi(c(1, 1), 4), c(-4, 0)));
  EXPECT_TRUE(same(qel::qel_complex_powi(c(1, 1), -2), qel::qel_complex_div(c(1, 0), c(0, 2))));
  // (1 + 2i)^5 = 41 - 38i; (1 + 2i)^-3 = 1/(-11 - 2i).
  EXPECT_TRUE(same(qel::qel_complex_powi(c(1, 2), 5), c(41, -38)));
  const QelComplex inv = qel::qel_complex_powi(c(1, 2), -3);
  EXPECT_NEAR(inv.re, -11.0 / 125.0, 3e-17);
  EXPECT_NEAR(inv.im, 2.0 / 125.0, 3e-17);
  // The most negative exponent has a magnitude: no overflow of -n.
  const QelComplex unit = qel::qel_complex_powi(c(1, 0), std::numeric_limits<int>::min());
  EXPECT_TRUE(same(unit, c(1, 0)));
}

TEST(ComplexArith, CheckedQuotient) {
  const double big = 0x1p1022;
  struct Case {
    QelComplex a, b, want;
    int flag;
  };
  const Case cases[] = {
      {c(1, 0), c(0, 0), c(big, -big), 1},          // zero counts as negative
      {c(-2, 3), c(0, 0), c(-big, big), 1},
      {c(0, 0), c(0, 0), c(0, 0), 1},
      {c(0, 0), c(1, 0), c(0, 0), 0},
      {c(1, 0), c(0, 1), c(0, -1), 0},               // second branch
      {c(6, 8), c(2, 0), c(3, 4), 0},                // first branch
      {c(1e308, 1e308), c(1e-10, 0), c(big, big), 1},  // far beyond 2^1022
      {c(1e308, -1e308), c(-1e-10, 0), c(-big, big), 1},  // d < 0 flips the signs
      {c(1e308, 1e308), c(1e308, 1e308), c(1, 0), 0},  // halved first
  };
  for (const Case &k : cases) {
    int flag = -1;
    const QelComplex q = qel::qel_complex_div_checked(k.a, k.b, &flag);
    EXPECT_TRUE(same(q, k.want)) << k.a.re << " " << k.a.im << " / " << k.b.re << " " << k.b.im;
    EXPECT_EQ(flag, k.flag);
  }
}

// ---------------------------------------------------------------------------
// The complex exponential with range checks

struct ExpCase {
  QelComplex z;
  int failure;
  QelComplex want;  // NaN part: compare to e^x cos y or e^x sin y
};

TEST(ComplexExp, FailureTableBothFlavours) {
  const double bigr = 1.0 / 2.22507385850721e-308;  // 1/safe minimum of the by-reference set
  const double bigr_v = 0x1p1022;
  const double halfpi = 1.5707963267948966;
  struct Row {
    QelComplex z;
    int failure;
  };
  const Row rows[] = {
      {c(0, 0), 0},       {c(1, 2), 0},        {c(710, halfpi), 2}, {c(800, 0), 1},
      {c(800, 1), 3},     {c(-800, 3), 0},     {c(1, 1e8), 4},      {c(1, -1e16), 5},
      {c(710, 1e8), 3},   {c(708, 9e15), 4},   {c(-2, 9.1e15), 5},
  };
  for (const Row &r : rows) {
    QelCodedError buf = {};
    int ifail = 1;
    const QelComplex ref = qel::S01EAF(&r.z, buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, r.failure) << r.z.re << " " << r.z.im;
    QelComplex val{-1, -1};
    int vfail = 1;
    const int ret = qel::byval::S01EAF(&val, r.z, &vfail);
    EXPECT_EQ(ret, r.failure) << r.z.re << " " << r.z.im;
    EXPECT_EQ(vfail, r.failure);
    // The flavours differ only in 1/safe minimum.
    for (int part = 0; part < 2; ++part) {
      const double a = part == 0 ? ref.re : ref.im;
      const double b = part == 0 ? val.re : val.im;
      if (std::fabs(a) == bigr) {
        EXPECT_EQ(std::fabs(b), bigr_v);
        EXPECT_EQ(std::signbit(a), std::signbit(b));
      } else {
        EXPECT_TRUE(same_bits(a, b)) << r.z.re << " " << r.z.im << " part " << part;
      }
    }
  }
  // The values: (1, 0) at 0; e^x (cos y, sin y) below the bound.
  int ifail = 1;
  auto s01eaf = [&ifail](QelComplex z) {
    QelCodedError buf = {};
    ifail = 1;
    return qel::S01EAF(&z, buf, qel::kCodedErrorLength, &ifail);
  };
  EXPECT_TRUE(same(s01eaf(c(0, 0)), c(1, 0)));
  EXPECT_EQ(ifail, 0);
  const QelComplex e12 = s01eaf(c(1, 2));
  EXPECT_NEAR(e12.re, -1.1312043837568135, 4e-16);
  EXPECT_NEAR(e12.im, 2.4717266720048188, 4e-16);
  // x = 710, y = pi/2: cos y is tiny, so the real part is finite; the
  // imaginary part overflows and is 1/safe minimum.
  const QelComplex e = s01eaf(c(710, halfpi));
  EXPECT_EQ(ifail, 2);
  // cos(pi/2 as a double) = 6.123233995736766e-17 (mpmath).
  EXPECT_NEAR(e.re / std::exp(710 + std::log(6.123233995736766e-17)), 1.0, 1e-12);
  EXPECT_EQ(e.im, bigr);
  // x = 800, y = 0: the imaginary part is exactly 0, the real part 1/safe.
  EXPECT_TRUE(same(s01eaf(c(800, 0)), c(bigr, 0)));
  // Both parts overflow with their signs: y = 3 has cos < 0, sin > 0.
  EXPECT_TRUE(same(s01eaf(c(800, 3)), c(-bigr, bigr)));
  // Less than half precision: computed; no precision: (0, 0).
  const QelComplex eh = s01eaf(c(1, 1e8));
  EXPECT_EQ(ifail, 4);
  EXPECT_NEAR(eh.re, -0.9877830851285401, 1e-15);  // e cos(1e8) (mpmath)
  EXPECT_TRUE(same(s01eaf(c(1, -1e16)), c(0, 0)));
  EXPECT_EQ(ifail, 5);
  // A NaN passes through as NaN, without a failure.
  const QelComplex en = s01eaf(c(std::nan(""), 1));
  EXPECT_EQ(ifail, 0);
  EXPECT_TRUE(std::isnan(en.re) && std::isnan(en.im));
}

TEST(ComplexExp, CodedRecordAndMessages) {
  struct Row {
    QelComplex z;
    const char *record;
    const char *lines;
  };
  const Row rows[] = {
      {c(800, 0), "S01EAF     1 99999     1   8.00000E+02   0.00000E+00",
       " ** Argument Z causes overflow in real part of result:\n    Z = (  8.00000E+02,  0.00000E+00).\n"},
      {c(710, 1.5707963267948966), "S01EAF     2 99998     1   7.10000E+02   1.57080E+00",
       " ** Argument Z causes overflow in imaginary part of result:\n    Z = (  7.10000E+02,  1.57080E+00).\n"},
      {c(800, -3), "S01EAF     3 99997     1   8.00000E+02  -3.00000E+00",
       " ** Argument Z causes overflow in both real and imaginary parts of result:\n"
       "    Z = (  8.00000E+02, -3.00000E+00).\n"},
      {c(1, 1e8), "S01EAF     4 99996     1   1.00000E+00   1.00000E+08",
       " ** The imaginary part of argument Z is so large that the result is\n"
       "    accurate to less than half precision: Z = (  1.00000E+00,  1.00000E+08).\n"},
      {c(-1, 1e16), "S01EAF     5 99995     1  -1.00000E+00   1.00000E+16",
       " ** The imaginary part of argument Z is so large that the result has no\n"
       "    precision: Z = ( -1.00000E+00,  1.00000E+16).\n"},
  };
  int ierror = 0;
  for (const Row &r : rows) {
    ++ierror;
    QelCodedError buf = {};
    int ifail = 1;
    qel::S01EAF(&r.z, buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(std::string(buf), coded_record(r.record));
    EXPECT_EQ(buf[qel::kCodedErrorLength - 1], '\0');
    // IFAIL -1: printed on the error-message unit (standard output).
    QelCodedError buf2 = {};
    int loud = -1;
    testing::internal::CaptureStdout();
    qel::S01EAF(&r.z, buf2, qel::kCodedErrorLength, &loud);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), soft_failure_output(r.lines, "S01EAF", ierror));
    EXPECT_EQ(loud, ierror);
  }
  // Success leaves "NONE" and blanks.
  QelCodedError buf = {};
  int ifail = 1;
  const QelComplex z = c(1, 1);
  qel::S01EAF(&z, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(std::string(buf), coded_record("NONE"));
}

TEST(ComplexExp, ByValueMessages) {
  struct Row {
    QelComplex z;
    const char *text;
  };
  const Row rows[] = {
      {c(800, 0), " ** Argument Z causes overflow in real part of result:\n    Z = (  8.00000e+02,  0.00000e+00)"},
      {c(710, 1.5707963267948966),
       " ** Argument Z causes overflow in imaginary part of result:\n    Z = (  7.10000e+02,  1.57080e+00)"},
      {c(800, -3),
       " ** Argument Z causes overflow in both real and imaginary parts of result:\n"
       "    Z = (  8.00000e+02, -3.00000e+00)"},
      {c(1, 1e8),
       " ** The imaginary part of argument Z is so large that the result is\n"
       "    accurate to less than half precision: Z = (  1.00000e+00,  1.00000e+08)"},
      {c(-1, 1e16),
       " ** The imaginary part of argument Z is so large that the result has no\n"
       "    precision: Z = ( -1.00000e+00,  1.00000e+16)"},
  };
  int ierror = 0;
  for (const Row &r : rows) {
    ++ierror;
    QelComplex val{};
    int ifail = -1;
    testing::internal::CaptureStdout();
    const int ret = qel::byval::S01EAF(&val, r.z, &ifail);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ret, ierror);
    EXPECT_EQ(ifail, ierror);
    char exit_line[96];
    std::snprintf(exit_line, sizeof exit_line, " ** ABNORMAL EXIT from QEL Library routine S01EAF: IFAIL =%6d **\n",
                  ierror);
    EXPECT_EQ(out.substr(0, out.find(exit_line)), std::string(r.text) + "\n") << out;
    EXPECT_NE(out.find(exit_line), std::string::npos) << out;
  }
  // Silent with IFAIL 1, and nothing printed on success either way.
  QelComplex val{};
  int ifail = -1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(qel::byval::S01EAF(&val, c(1, 1), &ifail), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace QEL_UNITY_ID
}  // namespace
