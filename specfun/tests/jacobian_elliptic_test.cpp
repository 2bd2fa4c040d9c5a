// Jacobian elliptic functions: s21cac and its by-reference worker S21CAF.
// Accuracy per path against mpmath's ellipfun (m < 0, 0 < m < 1, m > 1 and
// the special paths tiny u, m = 0, m = 1), the published values, the
// failure table decoded from the worker's coded record, the worker's
// records and lines, the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/trig_reduction.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/jacobian_elliptic_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::jacobian_elliptic::kRegions;
using qel::specfun_test::same_bits;
using qel::testing::coded_record;
using qel::testing::soft_failure_output;

struct Jacobi {
  double sn, cn, dn;
};

// Each output starts at -9, so a value that s21cac never writes stands out; the helper also
// requires a zero error code for every case it is given.
Jacobi jacobi(double u, double m) {
  Jacobi j{-9, -9, -9};
  QelErrorRecord rec{};
  s21cac(u, m, &j.sn, &j.cn, &j.dn, &rec);
  EXPECT_EQ(rec.code, 0) << u << " " << m;
  return j;
}

// Each value is measured against its condition number in u and m: the
// amplitude grows with u, and a rounding of the phase u*K moves the values
// by their derivatives.
TEST(JacobianElliptic, AgainstMpmath) {
  // Region names map to bounds for sweep: the three special paths (tiny u, m = 0, m = 1) get 1 and
  // the general paths in m get 4.
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"tiny_u", 1}, {"m_zero", 1}, {"m_one", 1}, {"negative_m", 4}, {"unit_interval", 4}, {"above_one", 4},
  };
  // Each sweep selects one function's cases by name and makes a fresh s21cac call per case,
  // keeping only the output it checks.
  sweep(kRegions, "jacobi_sn", "s21cac sn", bounds,
        [](const ReferenceCase &c) { return jacobi(c.arg[0], c.arg[1]).sn; });
  sweep(kRegions, "jacobi_cn", "s21cac cn", bounds,
        [](const ReferenceCase &c) { return jacobi(c.arg[0], c.arg[1]).cn; });
  sweep(kRegions, "jacobi_dn", "s21cac dn", bounds,
        [](const ReferenceCase &c) { return jacobi(c.arg[0], c.arg[1]).dn; });
}

TEST(JacobianElliptic, PublishedValues) {
  struct Row {
    double u, m, sn, cn, dn;
  };
  // The values are quoted to five decimals, so the 5e-6 tolerance is half a unit in the fifth
  // place plus the routine's own tiny error.
  const Row rows[] = {
      {0.2, 0.3, 0.19828, 0.98015, 0.99409},  {1.0, 0.9, 0.77009, 0.63794, 0.68284},
      {0.5, 2.0, 0.44498, 0.89554, 0.77716},  {0.7, -1.0, 0.68352, 0.72993, 1.21128},
  };
  for (const Row &r : rows) {
    const Jacobi j = jacobi(r.u, r.m);
    EXPECT_NEAR(j.sn, r.sn, 5e-6) << r.u << " " << r.m;
    EXPECT_NEAR(j.cn, r.cn, 5e-6) << r.u << " " << r.m;
    EXPECT_NEAR(j.dn, r.dn, 5e-6) << r.u << " " << r.m;
  }
}

TEST(JacobianElliptic, SpecialPaths) {
  // The loop covers a negative u as well as small and larger positive ones.
  for (double u : {-3.0, 0.4, 2.5}) {
    // m = 0: the circular functions, as the library's sine and cosine give
    // them.
    const Jacobi z = jacobi(u, 0.0);
    const qel::QelSinCos circular = qel::qel_sin_cos(u);
    EXPECT_TRUE(same_bits(z.sn, circular.sin));
    EXPECT_TRUE(same_bits(z.cn, circular.cos));
    // At m = 0, dn must be exactly 1, not merely close to it.
    EXPECT_EQ(z.dn, 1.0);
    // m = 1: the hyperbolic functions, as the library's tanh and cosh give
    // them.
    const Jacobi one = jacobi(u, 1.0);
    EXPECT_TRUE(same_bits(one.sn, qel::math::tanh(u)));
    // At m = 1 both cn and dn must equal 1 / cosh(u), computed the same way, so the two outputs
    // agree bit for bit.
    EXPECT_TRUE(same_bits(one.cn, 1.0 / qel::math::cosh(u)));
    EXPECT_TRUE(same_bits(one.dn, 1.0 / qel::math::cosh(u)));
  }
  // Far along u at m = 1, the results must be exactly the limits: sn 1, and cn and dn 0.
  const Jacobi far = jacobi(710.0, 1.0);
  EXPECT_EQ(far.sn, 1.0);
  EXPECT_EQ(far.cn, 0.0);
  EXPECT_EQ(far.dn, 0.0);
  // At u = 1e-160, u squared is about 1e-320 and vanishes against 1, so sn returns u unchanged and
  // cn and dn are exactly 1.
  const Jacobi tiny = jacobi(1e-160, 0.5);
  EXPECT_EQ(tiny.sn, 1e-160);
  EXPECT_EQ(tiny.cn, 1.0);
  EXPECT_EQ(tiny.dn, 1.0);
  // A large |m| is accepted when |u| is not tiny.
  const Jacobi big_m = jacobi(1e-3, 1e300);
  EXPECT_TRUE(std::isfinite(big_m.sn) && std::isfinite(big_m.cn) && std::isfinite(big_m.dn));
}

TEST(JacobianElliptic, Failures) {
  struct Args {
    double u = 0.5, m = 0.5;
  };
  // The limit 0.67039+154 appears both in the u check and in the check on m combined with u.
  const char *const kUTooLarge =
      "QE_REAL_2:\n    On entry, abs(u) is too large: abs(u) = 0.10000+201\n    it must be less than 0.67039+154.";
  // Each row starts from Args{} (u = m = 0.5) and applies its setters. Both 1e200 and -1e200 give
  // the same message because the check is on abs(u).
  qel::testing::check_failures(
      Args{},
      [](Args &r) {
        // The -9 seeds show that a failure overwrites every output with 0.
        Jacobi j{-9, -9, -9};
        QelErrorRecord rec{};
        s21cac(r.u, r.m, &j.sn, &j.cn, &j.dn, &rec);
        EXPECT_EQ(j.sn, 0.0);
        EXPECT_EQ(j.cn, 0.0);
        EXPECT_EQ(j.dn, 0.0);
        return rec;
      },
      {
          {set(&Args::u, 1e200), {101, kUTooLarge, 1}},
          {set(&Args::u, -1e200), {101, kUTooLarge, 1}},
          {set(&Args::u, 1e-160).set(&Args::m, 1e160),
           {101,
            "QE_REAL_2:\n    On entry, abs(m) is too large when used in conjunction with the supplied\n"
            "    argument u: abs(m) = 0.10000+161 it must be less than 0.67039+154.",
            2}},
      });
  double a = 0;
  double b = 0;
  const char *names[] = {"sn", "cn", "dn"};
  // Each pass nulls exactly one output. The call must report code 70 and name that missing
  // parameter.
  for (int missing = 0; missing < 3; ++missing) {
    double c = 0;
    QelErrorRecord rec{};
    s21cac(0.5, 0.5, missing == 0 ? nullptr : &a, missing == 1 ? nullptr : &b, missing == 2 ? nullptr : &c,
           &rec);
    EXPECT_EQ(rec.code, 70);
    EXPECT_EQ(std::string(rec.message),
              std::string("QE_BAD_PARAM:\n  On entry, parameter ") + names[missing] + " had an illegal value.");
  }
}

TEST(JacobianEllipticDeathTest, FailureWithoutRecordAborts) {
  double sn, cn, dn;
  // Without a record, a failure ends the program, and the death test matches the abort text.
  EXPECT_DEATH(s21cac(1e200, 0.5, &sn, &cn, &dn, nullptr), "Program Aborted");
}

TEST(JacobianElliptic, WorkerRecords) {
  struct Row {
    double u, m;
    int ierror;
    const char *record;
    const char *lines;
  };
  // The worker reports ierror 1 for u and 2 for m. The negative m shows that the m check is on its
  // absolute value.
  const Row rows[] = {
      {1e200, 0.5, 1, "S21CAF     1 99999     2   0.10000+201   0.67039+154",
       " ** On entry, abs(U) is too large: abs(U) =   0.10000+201\n    it must be less than   0.67039+154.\n"},
      {1e-160, -1e160, 2, "S21CAF     2 99998     2   0.10000+161   0.67039+154",
       " ** On entry, abs(M) is too large when used in conjunction with the supplied\n"
       "    argument U: abs(M) =   0.10000+161 it must be less than  0.67039+154.\n"},
  };
  for (const Row &r : rows) {
    QelCodedError buf;
    double sn = -9, cn = -9, dn = -9;
    // With ifail -1 on entry, the worker's lines go to standard output, where Capture collects
    // them for comparison with the expected soft-failure text.
    int ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    qel::S21CAF(&r.u, &r.m, &sn, &cn, &dn, buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(out.text(), soft_failure_output(r.lines, "S21CAF", r.ierror));
    EXPECT_EQ(ifail, r.ierror);
    EXPECT_EQ(std::string(buf), coded_record(r.record));
    EXPECT_EQ(sn, 0.0);
    EXPECT_EQ(cn, 0.0);
    EXPECT_EQ(dn, 0.0);
  }
}

TEST(JacobianElliptic, ExportThroughTheHost) {
  double sn = 0, cn = 0, dn = 0;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.f64(0.7).f64(-1.0).ptr(&sn).ptr(&cn).ptr(&dn).ptr(&rec);
  // The exported entry point takes the same six arguments as s21cac. Its outputs must match a
  // direct call bit for bit, and the list must report all six as read.
  qel::testing::library().call<void>("s21cac_zudl", args);
  const Jacobi j = jacobi(0.7, -1.0);
  EXPECT_TRUE(same_bits(sn, j.sn));
  EXPECT_TRUE(same_bits(cn, j.cn));
  EXPECT_TRUE(same_bits(dn, j.dn));
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(args.read(), 6);
}

}  // namespace QEL_UNITY_ID
}  // namespace
