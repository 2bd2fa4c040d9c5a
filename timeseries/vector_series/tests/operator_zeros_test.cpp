// Eigenvalues of the companion matrices of g13dxc against numpy's
// (tools/gen_vector_series_reference.py), compared as sets by modulus and
// argument; the scalar and all-zero operators; the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/qel_g13.h"
#include "timeseries/vector_series/tests/vector_series_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::vector_series;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

TEST(OperatorZeros, MatchNumpyEigenvalues) {
  for (const ref::CompanionCase &c : ref::kCompanionCases) {
    SCOPED_TRACE(c.name);
    // The companion matrix has order k * ip, so there are that many eigenvalues; for example k = 2
    // and ip = 2 give 4.
    const int n = c.k * c.ip;
    std::vector<double> rr(n), ri(n), rmod(n);
    QelErrorRecord rec{};
    g13dxc(c.k, c.ip, c.par, rr.data(), ri.data(), rmod.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // The tolerance grows with the modulus: it is 1e-15 absolute near zero and relative for large
    // moduli.
    for (int j = 0; j < n; ++j) EXPECT_NEAR(rmod[j], std::hypot(rr[j], ri[j]), 1e-15 * (1.0 + rmod[j]));
    // Each reference eigenvalue against the nearest one computed, each
    // computed one used once.
    std::vector<bool> used(n, false);
    for (int j = 0; j < n; ++j) {
      const double wr = c.modulus[j] * std::cos(c.argument[j]), wi = c.modulus[j] * std::sin(c.argument[j]);
      int best = -1;
      // This is a greedy nearest match. The used flags keep any two references from claiming one
      // computed value, so a repeated eigenvalue must appear as many times as its multiplicity.
      for (int i = 0; i < n; ++i)
        if (!used[i] && (best < 0 || std::hypot(rr[i] - wr, ri[i] - wi) < std::hypot(rr[best] - wr, ri[best] - wi)))
          best = i;
      // At pass j, n - j values are still unused, so best is never -1 here.
      used[best] = true;
      EXPECT_NEAR(rmod[best], c.modulus[j], 1e-13) << j;
      // Arguments are skipped for near-zero moduli, where atan2 carries no stable meaning.
      if (c.modulus[j] > 1e-12) {
        // The arguments are compared with no wrap-around, so reference arguments must lie in
        // atan2's range (-pi, pi].
        EXPECT_NEAR(std::atan2(ri[best], rr[best]), c.argument[j], 1e-12) << j;
      }
    }
  }
}

// k = 1, ip = 1: the parameter itself; all matrices zero: zeros.
TEST(OperatorZeros, ScalarAndZeroOperators) {
  const double phi = -0.7;
  // ri and rmod start at values other than the expected ones, so the checks show they were
  // written.
  double rr = 0, ri = 1, rmod = 0;
  QelErrorRecord rec{};
  g13dxc(1, 1, &phi, &rr, &ri, &rmod, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(rr, -0.7);
  EXPECT_EQ(ri, 0.0);
  EXPECT_EQ(rmod, 0.7);
  // The zeros hold k * k * ip = 8 coefficients, two 2x2 matrices; every eigenvalue must then have
  // modulus 0.
  const double zero[8] = {};
  double r[4], i[4], m[4];
  g13dxc(2, 2, zero, r, i, m, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(m[j], 0.0);
}

// A NaN coefficient, wherever it stands among the matrices, makes every
// eigenvalue and modulus NaN, with success.
TEST(OperatorZeros, NaNCoefficient) {
  for (const int at : {0, 3, 7}) {
    SCOPED_TRACE(at);
    // Positions 0, 3 and 7 put the NaN in the first matrix, at its end, and in the last matrix.
    double par[8] = {0.5, 0.1, -0.2, 0.3, 0.1, 0.0, 0.05, 0.2};
    par[at] = std::numeric_limits<double>::quiet_NaN();
    double r[4], i[4], m[4];
    QelErrorRecord rec{};
    g13dxc(2, 2, par, r, i, m, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int j = 0; j < 4; ++j) {
      EXPECT_TRUE(std::isnan(r[j])) << j;
      EXPECT_TRUE(std::isnan(i[j])) << j;
      EXPECT_TRUE(std::isnan(m[j])) << j;
    }
  }
}

// The defaults make a valid call; each failure row changes one field.
struct DxArgs {
  int k = 1, ip = 2;
  bool par = true, rr = true, ri = true, rmod = true;
};

TEST(OperatorZeros, Failures) {
  qel::testing::check_failures(
      DxArgs{},
      [](DxArgs &a) {
        // par holds k * k * ip = 2 coefficients for the default k = 1, ip = 2.
        const double par[2] = {0.5, 0.2};
        double rr[2], ri[2], rmod[2];
        QelErrorRecord rec{};
        g13dxc(a.k, a.ip, a.par ? par : nullptr, a.rr ? rr : nullptr, a.ri ? ri : nullptr, a.rmod ? rmod : nullptr,
               &rec);
        return rec;
      },
      {
          {set(&DxArgs::par, false), {QE_BAD_PARAM, illegal_parameter("par")}},
          {set(&DxArgs::rr, false), {QE_BAD_PARAM, illegal_parameter("rr")}},
          {set(&DxArgs::ri, false), {QE_BAD_PARAM, illegal_parameter("ri")}},
          {set(&DxArgs::rmod, false), {QE_BAD_PARAM, illegal_parameter("rmod")}},
          {set(&DxArgs::k, 0), {QE_INT, "QE_INT:\n  On entry, k = 0.\n  Constraint: k >= 1."}},
          {set(&DxArgs::ip, 0), {QE_INT, "QE_INT:\n  On entry, ip = 0.\n  Constraint: ip >= 1."}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
