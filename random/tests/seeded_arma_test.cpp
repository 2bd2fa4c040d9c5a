// Univariate ARMA series on the seeded generators: values and final states
// against an independent model, the variance factor and autocovariances
// against R, continuation across calls, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "random/qel_random.h"
#include "random/tests/seeded_arrays_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = arrays_reference;

using Seed = testing::SeededGenerator;

// The basic generator from {kBasicSeed, 0, 0, 0}, a Wichmann-Hill generator
// from kWichmannHillSeed and the three seeds after it.
Seed start(int igen) { return Seed::either(igen, ref::kBasicSeed, ref::kWichmannHillSeed); }

int length(int p, int q) { return p + q + 5 + std::max(p, q + 1); }

TEST(SeededArma, MatchesModelAcrossTwoCalls) {
  int row = 0;
  for (const auto &c : ref::kArmaCases) {
    SCOPED_TRACE("row " + std::to_string(row) + ", igen " + std::to_string(c.igen));
    Seed s = start(c.igen);
    std::vector<double> r(static_cast<std::size_t>(length(c.p, c.q)));
    std::vector<double> x(static_cast<std::size_t>(c.n1 + c.n2));
    double var = -1.0;
    QelErrorRecord rec{};
    g05pac(2, c.xmean, c.p, c.phi, c.q, c.theta, c.avar, &var, c.n1, x.data(), s.igen, s.iseed, r.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    double var2 = -1.0;
    g05pac(1, c.xmean, c.p, c.phi, c.q, c.theta, c.avar, &var2, c.n2, x.data() + c.n1, s.igen, s.iseed, r.data(),
           &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(var2, -1.0);  // mode 1 does not set var up
    EXPECT_NEAR(var, c.var, 1e-15);
    EXPECT_NEAR(var, ref::kArmaVarFromR[row], 1e-13);
    for (int i = 0; i < c.n1 + c.n2; ++i) {
      const double e = ref::kArmaValues[c.first + i];
      EXPECT_NEAR(x[static_cast<std::size_t>(i)], e, 1e-13 * (1.0 + std::fabs(e))) << i;
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.iseed[k], c.final[k]);
    ++row;
  }
}

// The series continues across calls exactly as one longer call produces it
// (an even first count leaves the Normal generator between pairs), and a
// set-up alone followed by a continuation is the same as set-up with terms.
TEST(SeededArma, ContinuesAcrossCalls) {
  const double phi[] = {0.6, -0.25, 0.1};
  const double theta[] = {0.3, 0.2};
  for (int igen : {0, 1}) {
    SCOPED_TRACE(igen);
    const int nr = length(3, 2);
    Seed a = start(igen);
    Seed b = start(igen);
    Seed c = start(igen);
    std::vector<double> ra(static_cast<std::size_t>(nr)), rb(ra), rc(ra);
    std::vector<double> xa(300), xb(300), xc(300);
    double var = 0.0;
    g05pac(2, 0.5, 3, phi, 2, theta, 1.5, &var, 300, xa.data(), a.igen, a.iseed, ra.data(), nullptr);
    g05pac(2, 0.5, 3, phi, 2, theta, 1.5, &var, 128, xb.data(), b.igen, b.iseed, rb.data(), nullptr);
    g05pac(1, 0.5, 3, phi, 2, theta, 1.5, &var, 2, xb.data() + 128, b.igen, b.iseed, rb.data(), nullptr);
    g05pac(1, 0.5, 3, phi, 2, theta, 1.5, &var, 170, xb.data() + 130, b.igen, b.iseed, rb.data(), nullptr);
    g05pac(0, 0.5, 3, phi, 2, theta, 1.5, &var, 0, xc.data(), c.igen, c.iseed, rc.data(), nullptr);
    g05pac(1, 0.5, 3, phi, 2, theta, 1.5, &var, 300, xc.data(), c.igen, c.iseed, rc.data(), nullptr);
    EXPECT_EQ(xa, xb);
    EXPECT_EQ(xa, xc);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(ra, rc);
    EXPECT_EQ(std::memcmp(a.iseed, b.iseed, sizeof a.iseed), 0);
  }
}

// Sample autocovariances of a long series against the model's from R
// (ARMAacf with the process variance); loose, one fixed seed per generator.
TEST(SeededArma, AutocovariancesMatchR) {
  constexpr int kLags = static_cast<int>(std::size(ref::kAutocovariance));
  for (int igen : {0, 1}) {
    SCOPED_TRACE(igen);
    Seed s = start(igen);
    std::vector<double> r(static_cast<std::size_t>(length(2, 1)));
    std::vector<double> x(static_cast<std::size_t>(ref::kAcfCount));
    double var = 0.0;
    QelErrorRecord rec{};
    g05pac(2, 0.0, 2, ref::kAcfPhi, 1, ref::kAcfTheta, ref::kAcfAvar, &var, ref::kAcfCount, x.data(), s.igen,
           s.iseed, r.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    double mean = 0.0;
    for (double v : x) mean += v;
    mean /= ref::kAcfCount;
    EXPECT_NEAR(mean, 0.0, 0.02);
    for (int h = 0; h < kLags; ++h) {
      double acc = 0.0;
      for (int t = h; t < ref::kAcfCount; ++t) acc += x[static_cast<std::size_t>(t)] * x[static_cast<std::size_t>(t - h)];
      EXPECT_NEAR(acc / ref::kAcfCount, ref::kAutocovariance[h], 0.03 * ref::kAutocovariance[0]) << "lag " << h;
    }
  }
}

// Zero innovation variance gives the mean for every term while the
// generator still moves on; an order-0 model is white noise.
TEST(SeededArma, DegenerateModels) {
  const double none[1] = {0.0};
  Seed s = start(0);
  const Seed before = s;
  std::vector<double> r(static_cast<std::size_t>(length(1, 1)));
  std::vector<double> x(9);
  double var = 0.0;
  const double phi[] = {0.5};
  const double theta[] = {0.9};
  g05pac(2, 3.25, 1, phi, 1, theta, 0.0, &var, 9, x.data(), s.igen, s.iseed, r.data(), nullptr);
  for (double v : x) EXPECT_EQ(v, 3.25);
  EXPECT_NE(std::memcmp(before.iseed, s.iseed, sizeof s.iseed), 0);
  EXPECT_DOUBLE_EQ(var, 0.75);

  // p = q = 0: x = xmean + sqrt(avar) z with the Normal draws that follow
  // the discarded one and the one history value.
  Seed t = start(1);
  Seed u = start(1);
  std::vector<double> r0(static_cast<std::size_t>(length(0, 0)));
  std::vector<double> y(6);
  g05pac(2, 1.0, 0, none, 0, none, 4.0, &var, 6, y.data(), t.igen, t.iseed, r0.data(), nullptr);
  EXPECT_EQ(var, 1.0);
  double z[3];
  g05lac(0.0, 1.0, 1, z, u.igen, u.iseed, nullptr);
  g05lac(0.0, 1.0, 1, z, u.igen, u.iseed, nullptr);
  std::vector<double> w(6);
  g05lac(0.0, 1.0, 6, w.data(), u.igen, u.iseed, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(y[static_cast<std::size_t>(i)], 1.0 + 2.0 * w[static_cast<std::size_t>(i)], 1e-15);
}

TEST(SeededArma, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Args {
    int mode = 2, p = 1, q = 1;
    double avar = 1.0;
    int n = 5;
    double phi0 = 0.5;
    int null_arg = 0;  // 0 none, 1 phi .. 6 r
  };
  constexpr int kUnset = -1;  // errnum not written
  testing::check_failures(
      Args{},
      [](Args &c) {
        testing::WatchedGenerator s{start(0)};
        const double phi[] = {c.phi0};
        const double theta[] = {0.2};
        testing::FilledArray<double, 20> r(-9.0);
        testing::FilledArray<double, 5> x(-9.0);
        double var = -9.0;
        QelErrorRecord rec{};
        rec.errnum = kUnset;
        g05pac(c.mode, 0.0, c.p, c.null_arg == 1 ? nullptr : phi, c.q, c.null_arg == 2 ? nullptr : theta, c.avar,
               c.null_arg == 3 ? nullptr : &var, c.n, c.null_arg == 4 ? nullptr : x.data(), s.igen,
               c.null_arg == 5 ? nullptr : s.iseed, c.null_arg == 6 ? nullptr : r.data(), &rec);
        EXPECT_TRUE(x.kept());
        if (rec.code == 2039) {
          // The failed factor is in var; the draws before it moved the state.
          EXPECT_LE(var, 4.0 * std::numeric_limits<double>::epsilon());
        } else {
          EXPECT_EQ(var, -9.0);
          EXPECT_TRUE(r.kept());
          EXPECT_TRUE(s.unmoved());
        }
        return rec;
      },
      {
          {set(&Args::n, -1), {QE_INT, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0. ", 1}},
          {set(&Args::avar, -1.0),
           {QE_REAL, "QE_REAL:\n    On entry, avar = -0.1000000E+01.\nConstraint: avar >= 0.0.", 4}},
          {set(&Args::avar, nan), {QE_REAL, nullptr, 4}},
          {set(&Args::mode, 3), {QE_INT, "QE_INT:\n    On entry, mode = 3.\nConstraint: 0 <= mode > <=.", 5}},
          {set(&Args::mode, -1), {QE_INT, "QE_INT:\n    On entry, mode = -1.\nConstraint: 0 <= mode > <=.", 5}},
          {set(&Args::p, -1), {QE_INT, "QE_INT:\n  On entry, p = -1.\n  Constraint: p >= 0.", kUnset}},
          {set(&Args::q, -2), {QE_INT, "QE_INT:\n  On entry, q = -2.\n  Constraint: q >= 0.", kUnset}},
          {set(&Args::phi0, 1.0),
           {2039, "QE_STATIONARY_AR:\n    phi does not define a stationary autoregresive process.", 7}},
          {set(&Args::phi0, -1.5), {2039, nullptr, 7}},
          {set(&Args::null_arg, 1), {QE_BAD_PARAM, testing::illegal_parameter("phi"), kUnset}},
          {set(&Args::null_arg, 2), {QE_BAD_PARAM, testing::illegal_parameter("theta"), kUnset}},
          {set(&Args::null_arg, 3), {QE_BAD_PARAM, testing::illegal_parameter("var"), kUnset}},
          {set(&Args::null_arg, 4), {QE_BAD_PARAM, testing::illegal_parameter("x"), kUnset}},
          {set(&Args::null_arg, 5), {QE_BAD_PARAM, testing::illegal_parameter("iseed"), kUnset}},
          {set(&Args::null_arg, 6), {QE_BAD_PARAM, testing::illegal_parameter("r"), kUnset}},
      });
}

// A continuation checks the stored header against the vector's length as
// doubles: a changed model size, a corrupt or NaN header is refused with
// nothing drawn or written.
TEST(SeededArma, ContinuationRefusesBadHeader) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double phi[] = {0.5, -0.2};
  const double theta[] = {0.3};
  struct Case {
    const char *what;
    int element;  // -1: none changed
    double value;
    int p;  // the orders given with the continuation
    int q;
  };
  const Case cases[] = {
      {"orders of the set-up", -1, 0.0, 2, 1},
      {"smaller orders given", -1, 0.0, 1, 1},
      {"p NaN", 0, nan, 2, 1},
      {"p huge", 0, 1e300, 2, 1},
      {"p negative", 0, -3.5, 2, 1},
      {"q + 1 zero", 1, 0.5, 2, 1},
      {"q + 1 infinite", 1, std::numeric_limits<double>::infinity(), 2, 1},
      {"m NaN", 2, nan, 2, 1},
      {"m beyond the history", 2, 12.5, 2, 1},
      {"m before the history", 2, 7.5, 2, 1},
      {"m huge", 2, 4e9, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Seed s = start(1);
    std::vector<double> r(static_cast<std::size_t>(length(2, 1)));
    double x[4] = {};
    double var = 0.0;
    g05pac(0, 0.0, 2, phi, 1, theta, 1.0, &var, 0, x, s.igen, s.iseed, r.data(), nullptr);
    if (c.element >= 0) r[static_cast<std::size_t>(c.element)] = c.value;
    const std::vector<double> kept = r;
    const Seed before = s;
    for (double &v : x) v = -9.0;
    QelErrorRecord rec{};
    g05pac(1, 0.0, c.p, phi, c.q, theta, 1.0, &var, 4, x, s.igen, s.iseed, r.data(), &rec);
    if (c.element < 0 && c.p == 2) {
      EXPECT_EQ(rec.code, 0);
      continue;
    }
    EXPECT_EQ(rec.code, QE_INTERNAL_ERROR);
    EXPECT_EQ(rec.errnum, 8);
    for (double v : x) EXPECT_EQ(v, -9.0);
    for (std::size_t i = 0; i < r.size(); ++i)
      if (!std::isnan(kept[i])) {
        EXPECT_EQ(r[i], kept[i]);
      }
    EXPECT_EQ(std::memcmp(before.iseed, s.iseed, sizeof s.iseed), 0);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
