// The studentized range distribution and its deviate against R's ptukey
// (and Student's t for two groups), the switch to the single integral
// above 2000 degrees of freedom, both worker flavours and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mvn_range_chisq_reference.h"
#include "foundation/error_codes.h"
#include "specfun/qel_specfun.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::mvn_reference::kDeviate;
using qel::mvn_reference::kRange;

std::string where(double a, double v, int ir) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, v %g, ir %d)", a, v, ir);
  return buf;
}

// The stated accuracy is absolute 5e-6; both flavours are held to it.
TEST(StudentizedRange, AgainstPtukey) {
  double worst = 0.0, worst_value = 0.0;
  std::string at;
  for (const auto &c : kRange) {
    QelErrorRecord f{};
    const double got = g01emc(c.q, c.v, c.ir, &f);
    EXPECT_EQ(f.code, 0) << where(c.q, c.v, c.ir) << f.message;
    EXPECT_GE(got, 0.0);
    EXPECT_LE(got, 1.0);
    if (!(std::fabs(got - c.p) <= worst)) {
      worst = std::fabs(got - c.p);
      at = where(c.q, c.v, c.ir);
    }
    int ifail = 1;
    const double value = qel::byval::G01EMF(c.q, c.v, c.ir, &ifail);
    EXPECT_EQ(ifail, 0) << where(c.q, c.v, c.ir);
    worst_value = std::fmax(worst_value, std::fabs(value - c.p));
  }
  std::printf("[ accuracy ] g01emc: worst absolute error %.3g at %s; by-value worker %.3g\n", worst, at.c_str(),
              worst_value);
  EXPECT_LE(worst, 5e-6) << at;
  EXPECT_LE(worst_value, 5e-6);
}

// Two groups and very many degrees of freedom: the range of two standard
// Normal variables, 2 Phi(q / sqrt 2) - 1.
TEST(StudentizedRange, TwoGroupsManyDegrees) {
  for (double q : {0.3, 1.0, 2.5, 4.0}) {
    QelErrorRecord f{};
    EXPECT_NEAR(g01emc(q, 1e6, 2, &f), 2.0 * s15abc(q / std::sqrt(2.0)) - 1.0, 5e-6) << q;
    EXPECT_EQ(f.code, 0);
  }
}

// v = 2000 takes the double integral, anything above it the single
// integral with s = 1, the limit of infinitely many degrees of freedom (the
// step there is the method's: kRangeLimitError, about 5e-4).
TEST(StudentizedRange, SwitchAt2000) {
  QelErrorRecord f{};
  const double at = g01emc(3.3, 2000.0, 6, &f);
  const double above = g01emc(3.3, 2000.0000001, 6, &f);
  EXPECT_EQ(f.code, 0);
  EXPECT_NEAR(at, 0.81888644722278559, 5e-6);
  double limit = 0.0;  // ptukey(3.3, 6, Inf)
  for (const auto &c : kRange) {
    if (c.v == 2001.0) limit = c.p;
  }
  EXPECT_NEAR(above, limit, 5e-6);
  std::printf("[ accuracy ] g01emc: step at v = 2000 %.3g (ptukey(3.3, 6, 2001) - ptukey(3.3, 6, Inf) = %.3g)\n",
              above - at, -qel::mvn_reference::kRangeLimitError);
}

// The deviate: its probability (by the reference density at the reference
// root) must be within 1e-5 of p: 5e-6 from the zero finder's stop and 5e-6
// from the probability's own accuracy.
TEST(StudentizedRange, DeviateAgainstPtukeyRoot) {
  double worst = 0.0, worst_value = 0.0;
  std::string at;
  for (const auto &c : kDeviate) {
    QelErrorRecord f{};
    const double got = g01fmc(c.p, c.v, c.ir, &f);
    EXPECT_EQ(f.code, 0) << where(c.p, c.v, c.ir) << f.message;
    const double e = std::fabs(got - c.q) * c.density;
    if (!(e <= worst)) {
      worst = e;
      at = where(c.p, c.v, c.ir);
    }
    int ifail = 1;
    const double value = qel::byval::G01FMF(c.p, c.v, c.ir, &ifail);
    EXPECT_EQ(ifail, 0) << where(c.p, c.v, c.ir);
    worst_value = std::fmax(worst_value, std::fabs(value - c.q) * c.density);
  }
  std::printf("[ accuracy ] g01fmc: worst error in probability %.3g at %s; by-value worker %.3g\n", worst,
              at.c_str(), worst_value);
  EXPECT_LE(worst, 1e-5) << at;
  EXPECT_LE(worst_value, 1e-5);
}

// The bracket of the deviate straddles p in both flavours.
TEST(StudentizedRange, Bracket) {
  for (double p : {0.05, 0.5, 0.9}) {
    double q0 = 0, q1 = 0, p0 = 0, p1 = 0;
    ASSERT_TRUE(qel::qel_srange_bracket_f(p, 10.0, 4, &q0, &q1, &p0, &p1));
    EXPECT_TRUE((p0 < p) != (p1 < p)) << p;
    double r0 = 0, r1 = 0, s0 = 0, s1 = 0;
    ASSERT_TRUE(qel::qel_srange_bracket(p, 3.0, 40, &r0, &r1, &s0, &s1));
    EXPECT_TRUE((s0 < p) != (s1 < p)) << p;
  }
}

TEST(StudentizedRange, Failures) {
  struct Args {
    bool deviate;
    double x, v = 10.0;
    int ir = 3;
  };
  auto call = [](Args &c) {
    QelErrorRecord f{};
    const double got = c.deviate ? g01fmc(c.x, c.v, c.ir, &f) : g01emc(c.x, c.v, c.ir, &f);
    EXPECT_EQ(got, 0.0);
    return f;
  };
  qel::testing::check_failures(
      Args{false, 2.0}, call,
      {
          {set(&Args::v, 0.5), {QE_REAL, "QE_REAL:\n    On entry, v = 0.50000E+00.\nConstraint: v >= 1.0.", 1}},
          {set(&Args::ir, 1), {QE_INT, "QE_INT:\n    On entry, ir = 1.\nConstraint: ir >= 2.", 1}},
          {set(&Args::x, -1.0), {QE_REAL, "QE_REAL:\n    On entry, q = -0.10000E+01.\nConstraint: q > 0.0.", 1}},
          {set(&Args::x, 0.0).set(&Args::v, NAN), {QE_REAL, nullptr, 1}},
      });
  qel::testing::check_failures(
      Args{true, 0.5}, call,
      {
          {set(&Args::v, 0.99), {QE_REAL, "QE_REAL:\n    On entry, v = 0.99000E+00.\nConstraint: v >= 1.0.", 1}},
          {set(&Args::ir, 0), {QE_INT, "QE_INT:\n    On entry, ir = 0.\nConstraint: ir >= 2.", 1}},
          {set(&Args::x, 1.0), {QE_REAL, "QE_REAL:\n    On entry, p <= 0.0 or p >= 1.0: p = 0.10000E+01.", 1}},
          {set(&Args::x, 0.0), {QE_REAL, "QE_REAL:\n    On entry, p <= 0.0 or p >= 1.0: p = 0.00000E+00.", 1}},
      });
}

// The by-value worker with a failure value 0 prints its message record and
// the abnormal-exit lines, and returns (the process is not ended).
TEST(StudentizedRange, ByValueWorkerPrints) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int ifail = -1;
  const double got = qel::byval::G01EMF(-2.0, 10.0, 3, &ifail);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 0.0);
  EXPECT_EQ(ifail, 1);
  EXPECT_NE(out.find(" ** On entry, Q.le.0.0 : Q =  -2.00000e+00"), std::string::npos) << out;
  EXPECT_NE(out.find("ABNORMAL EXIT from QEL Library routine G01EMF: IFAIL =     1"), std::string::npos) << out;
}

}  // namespace QEL_UNITY_ID
}  // namespace
