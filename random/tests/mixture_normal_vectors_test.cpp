// Exponential mixtures and multivariate Normal vectors on the seeded
// generators: exact variates against an independent model of each method,
// goodness of fit, sample moments, the reference vector's modes, the
// failure messages and the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/mixture_normal_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"
#include "testing/compare.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::expect_offset_close;
using testing::set;

namespace ref = mixture_reference;

// Used as padding in the covariance arrays, so a read of an element outside the upper triangle or
// past n would spoil the results, and as an element that fails the checks.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Seed = testing::SeededAt<0, ref::kSeed>;

// ---- Exponential mixtures

TEST(ExponentialMixture, ExactVariatesAndUniformCounts) {
  // Each case starts from a fresh Seed, so the generator is in the same state that produced the
  // reference variates in c.x.
  for (const ref::MixtureCase &c : ref::kMixture) {
    SCOPED_TRACE("nmix " + std::to_string(c.a.size()) + " n " + std::to_string(c.n));
    Seed s;
    // The weights go in through a copy, so the routine can be checked to leave wgt unchanged.
    std::vector<double> wgt = c.wgt;
    // Filled with -1.0 so that an element the routine never writes cannot match a reference
    // variate.
    std::vector<double> x(static_cast<std::size_t>(c.n), -1.0);
    QelErrorRecord rec{};
    g05lqc(static_cast<int>(c.a.size()), c.a.data(), wgt.data(), c.n, x.data(), s.igen, s.iseed, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_offset_close(x, c.x, 1e-14, "x");
    EXPECT_EQ(wgt, c.wgt);
    // Two uniforms a variate, one for a single component.
    Seed t;
    // The count of uniforms the method is expected to use. With two or more components it takes
    // two uniforms for each variate, so n = 10 gives 20 calls. A single component needs only one
    // uniform each, so n = 10 gives 10.
    const int uniforms = c.a.size() == 1 ? c.n : 2 * c.n;
    // Moves a second generator on by that many uniforms. Equal states afterwards show the routine
    // took exactly that many, no more and no fewer.
    for (int i = 0; i < uniforms; ++i) g05kac(t.igen, t.iseed);
    EXPECT_TRUE(s == t);
  }
}

TEST(ExponentialMixture, GoodnessOfFit) {
  constexpr int n = 40000;
  for (int igen : {0, 1}) {
    SCOPED_TRACE("igen " + std::to_string(igen));
    int iseed[4] = {97, 98, 99, 100};
    // Sets up the generator state in iseed for this igen before the draws, so both generators are
    // tested from the same seed words.
    g05kbc(&igen, iseed);
    std::vector<double> x(n);
    QelErrorRecord rec{};
    g05lqc(3, ref::kFitA.data(), ref::kFitW.data(), n, x.data(), igen, iseed, &rec);
    ASSERT_EQ(rec.code, 0);
    // One bin below the first edge, one between each pair of edges and one at or above the last
    // edge. That makes edges + 1 bins.
    std::vector<int> counts(ref::kFitEdges.size() + 1, 0);
    for (double v : x) {
      ASSERT_GE(v, 0.0);
      // upper_bound gives the index of the first edge above v. With edges {1, 2}, v = 1.5 lands in
      // bin 1 and v = 2.0 in bin 2.
      ++counts[static_cast<std::size_t>(std::upper_bound(ref::kFitEdges.begin(), ref::kFitEdges.end(), v) -
                                        ref::kFitEdges.begin())];
    }
    // Every bin gets the same expected count, so the test assumes kFitEdges cut the mixture into
    // bins of equal probability.
    const double expected = static_cast<double>(n) / static_cast<double>(counts.size());
    double chi2 = 0.0;
    // Pearson's statistic, which must stay below the tabled critical value kFitCritical.
    for (int cnt : counts) chi2 += (cnt - expected) * (cnt - expected) / expected;
    EXPECT_LT(chi2, ref::kFitCritical);
  }
}

TEST(ExponentialMixture, CumulativeSearch) {
  // w holds cumulative weights. Equal neighbouring values mean the later component adds no
  // probability.
  const double w[] = {0.25, 0.25, 0.5, 0.5, 1.0};  // components 2 and 4 have zero weight
  struct Case {
    double u;
    int k;
  };
  // The result is the 1-based index of the first cumulative weight above u. For u = 0.25, w[0] and
  // w[1] equal 0.25 and are not above it, so w[2] = 0.5 gives 3. For u = 0.5 the search reaches
  // w[4] = 1.0 and gives 5, which skips both zero-weight components.
  const Case cases[] = {{0.0, 1}, {0.2499, 1}, {0.25, 3}, {0.4999, 3}, {0.5, 5}, {0.999999, 5}};
  const int n = 5;
  // Arguments go by pointer, as the routine's Fortran-style interface takes them.
  for (const Case &c : cases) EXPECT_EQ(qel_cumulative_search_f(&n, w, &c.u), c.k) << c.u;
  const double one[] = {1.0};
  const int n1 = 1;
  const double u = 0.7;
  // With one component, any u in [0, 1) selects component 1.
  EXPECT_EQ(qel_cumulative_search_f(&n1, one, &u), 1);
}

TEST(ExponentialMixture, FailuresReportTheRoutinesMessages) {
  using V = std::vector<double>;
  // The defaults make a valid call. Each table row changes only the fields named by its set calls.
  struct Args {
    int nmix = 2;
    V a = {1.0, 2.0}, wgt = {0.5, 0.5};
    int n = 3;
  };
  testing::check_failures(
      Args{},
      [](Args &c) {
        // WatchedGenerator and FilledArray let the test check that a refused call neither advances
        // the generator nor writes to x.
        testing::WatchedGenerator s{Seed{}};
        std::vector<double> wgt = c.wgt;
        testing::FilledArray<double, 4> x(-7.0);
        QelErrorRecord rec{};
        g05lqc(c.nmix, c.a.data(), wgt.data(), c.n, x.data(), s.igen, s.iseed, &rec);
        EXPECT_TRUE(s.unmoved());
        EXPECT_EQ(wgt, c.wgt);
        EXPECT_TRUE(x.kept());
        return rec;
      },
      {
          {set(&Args::nmix, 0), {QE_INT, "QE_INT:\n    On entry, nmix = 0.\nConstraint: nmix >= 1.", 1}},
          {set(&Args::nmix, -2), {QE_INT, "QE_INT:\n    On entry, nmix = -2.\nConstraint: nmix >= 1.", 1}},
          {set(&Args::n, -1), {QE_INT, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0. ", 5}},
          {set(&Args::nmix, 3).set(&Args::a, V{1.0, 2.0, 0.0}).set(&Args::wgt, V{0.2, 0.3, 0.5}),
           {QE_REAL_ARRAY_ELEM_CONS,
            "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, a[i-1] <= 0.0: i = 3, a[i-1] = 0.0000000E+00.", 2}},
          {set(&Args::a, V{kNaN, 2.0}), {QE_REAL_ARRAY_ELEM_CONS, nullptr, 2}},
          {set(&Args::wgt, V{1.5, -0.5}),
           {QE_REAL_ARRAY_ELEM_CONS,
            "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wgt[i-1] < 0.0: i = 2, wgt[i-1] = -0.5000000E+00.", 3}},
          {set(&Args::nmix, 1).set(&Args::a, V{1.0}).set(&Args::wgt, V{0.9999}),
           {QE_REAL, "QE_REAL:\n    On entry, sum of weights wgt is not equal to 1.0: sum = 0.9999000E+00.", 4}},
      });
  // Weights within rounding of 1 pass.
  Seed s;
  const double a[2] = {1.0, 2.0}, wgt[2] = {0.5, 0.5 + 1e-17};
  double x[2];
  QelErrorRecord rec{};
  g05lqc(2, a, wgt, 2, x, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, 0);
  // Passes null for one pointer at a time. The message must name exactly that parameter. rec is
  // reused, so each call overwrites the previous message.
  for (const char *name : {"a", "wgt", "x", "iseed"}) {
    const std::string nm = name;
    g05lqc(2, nm == "a" ? nullptr : a, nm == "wgt" ? nullptr : wgt, 2, nm == "x" ? nullptr : x, s.igen,
           nm == "iseed" ? nullptr : s.iseed, &rec);
    EXPECT_EQ(std::string(rec.message), "QE_BAD_PARAM:\n  On entry, parameter " + nm + " had an illegal value.");
  }
}

// ---- Multivariate Normal vectors

struct NormalInputs {
  int n;
  // c holds n by n elements with element (i, j) at i + j * n.
  std::vector<double> mean, c;  // c by columns
};

// Reference cases with an empty c get generated inputs. The mean cycles through -3..3, and c(i, j)
// = 2^-|i-j|, the correlation matrix of an AR(1) with coefficient 0.5, which is positive definite.
// For n = 3 the mean is {-3, -2, -1} and the first row of c is {1, 0.5, 0.25}.
NormalInputs inputs(const ref::NormalCase &c) {
  NormalInputs in{c.n, c.mean, c.c};
  if (in.c.empty()) {
    in.c.resize(static_cast<std::size_t>(c.n) * c.n);
    in.mean.resize(static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) {
      in.mean[static_cast<std::size_t>(i)] = (i % 7) - 3.0;
      for (int j = 0; j < c.n; ++j) in.c[static_cast<std::size_t>(i + j * c.n)] = std::ldexp(1.0, -std::abs(i - j));
    }
  }
  return in;
}

// Mode 0 then two draws of mode 2, in both orders; only the upper triangle
// of c is read (the strict lower triangle is NaN), with strides beyond n.
TEST(MultivariateNormal, ExactVectorsInBothOrders) {
  for (const ref::NormalCase &rc : ref::kNormal) {
    const NormalInputs in = inputs(rc);
    const int n = in.n;
    // The leading dimension is three more than n, so the padding in each row or column is NaN and
    // must never be read.
    const int ic = n + 3;
    for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE("n " + std::to_string(n) + (order == Qel_RowMajor ? " row-major" : " column-major"));
      std::vector<double> c(static_cast<std::size_t>(ic) * n, kNaN);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
          const double v = in.c[static_cast<std::size_t>(i + j * n)];
          // Element (i, j) goes to i * ic + j in row-major order and to j * ic + i in column-major
          // order. Only i <= j is copied.
          c[static_cast<std::size_t>(order == Qel_RowMajor ? i * ic + j : j * ic + i)] = v;
        }
      Seed s;
      // The reference vector holds (n + 1)(n + 2) / 2 values. For n = 3 that is 10, the size of r
      // in the moments test.
      std::vector<double> r(static_cast<std::size_t>((n + 1) * (n + 2) / 2));
      std::vector<double> got;
      // Mode 0 sets up r and draws one vector. Mode 2 then draws from the stored r, so the three
      // vectors join in the order of rc.x.
      for (int mode : {0, 2, 2}) {
        std::vector<double> x(static_cast<std::size_t>(n));
        QelErrorRecord rec{};
        g05lzc(order, mode, n, in.mean.data(), c.data(), ic, x.data(), s.igen, s.iseed, r.data(), &rec);
        ASSERT_EQ(rec.code, 0) << rec.message;
        got.insert(got.end(), x.begin(), x.end());
      }
      // The dimension is stored as n + 0.5, for example 3.5 for n = 3. The mode 2 check later
      // reads it back truncated.
      EXPECT_EQ(r[0], n + 0.5);
      expect_offset_close(got, rc.x, 1e-12, "x");
    }
  }
}

TEST(MultivariateNormal, SampleMomentsAndSetUpOnly) {
  const double mean[3] = {1.0, -2.0, 0.5};
  const double c[9] = {4.0, 1.2, -0.8, 1.2, 2.0, 0.3, -0.8, 0.3, 1.0};
  double r[10];
  double x[3] = {-7, -7, -7};
  Seed s;
  // Mode 1 must only fill r. The generator state stays equal to this copy, and x keeps its -7.
  const Seed before = s;
  QelErrorRecord rec{};
  g05lzc(Qel_ColMajor, 1, 3, mean, c, 3, x, s.igen, s.iseed, r, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_TRUE(s == before) << "mode 1 draws nothing";
  EXPECT_EQ(x[0], -7.0);
  constexpr int reps = 40000;
  double sum[3] = {}, cross[9] = {};
  std::vector<double> all(3 * reps);
  for (int k = 0; k < reps; ++k) {
    g05lzc(Qel_ColMajor, 2, 3, mean, c, 3, &all[3 * k], s.igen, s.iseed, r, &rec);
    for (int i = 0; i < 3; ++i) sum[i] += all[3 * k + i];
  }
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < 3; ++i) {
    const double m = sum[i] / reps;
    // The bound is five standard errors of the mean, sqrt(c_ii / reps). For i = 0 that is 5 *
    // sqrt(4 / 40000) = 0.05.
    EXPECT_NEAR(m, mean[i], 5.0 * std::sqrt(c[4 * i] / reps)) << i;
    for (int k = 0; k < reps; ++k)
      for (int j = 0; j < 3; ++j) cross[i + 3 * j] += (all[3 * k + i] - mean[i]) * (all[3 * k + j] - mean[j]);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // For Normal variables the variance of one product is c_ii c_jj + c_ij^2. For i = j = 0 that
      // gives se = sqrt(32 / 40000) ≈ 0.028.
      const double se = std::sqrt((c[4 * i] * c[4 * j] + c[i + 3 * j] * c[i + 3 * j]) / reps);
      EXPECT_NEAR(cross[i + 3 * j] / reps, c[i + 3 * j], 5.0 * se) << i << "," << j;
    }
}

TEST(MultivariateNormal, FailuresReportTheRoutinesMessages) {
  struct Args {
    Qel_StorageOrder order = Qel_ColMajor;
    int mode = 0, n = 2, ic = 3;
    // Written into r[0]. In mode 2 the routine compares it with n.
    double r0 = 0;  // the stored dimension for mode 2
    bool negative_diagonal = false;
    int odd_at = -1;  // the covariance element set to odd_value
    double odd_value = 0;
  };
  // The record's errnum starts at -99: a failure that sets no failure
  // number leaves it so.
  constexpr int kUnset = -99;
  testing::check_failures(
      Args{},
      [](Args &c) {
        // A 3 by 3 identity stored with leading dimension 3, which matches the default ic.
        double cov[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (c.negative_diagonal) cov[4] = -1.0;
        // Each odd_at index picks the diagonal or upper triangle in the chosen order. With ic = 3,
        // index 3 is (0, 1) in column-major order, and index 1 is (0, 1) and index 8 is (2, 2) in
        // row-major order.
        if (c.odd_at >= 0) cov[c.odd_at] = c.odd_value;
        const double mean[3] = {0, 0, 0};
        // Filled with -3, so only r[0] looks like a set-up vector when mode 2 is tested.
        testing::FilledArray<double, 20> r(-3.0);
        r[0] = c.r0;
        testing::FilledArray<double, 3> x(-7.0);
        testing::WatchedGenerator s{Seed{}};
        QelErrorRecord rec{};
        rec.errnum = kUnset;
        g05lzc(c.order, c.mode, c.n, mean, cov, c.ic, x.data(), s.igen, s.iseed, r.data(), &rec);
        EXPECT_TRUE(s.unmoved());
        EXPECT_TRUE(x.kept());
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n>0.", kUnset}},
          {set(&Args::order, 0), {QE_BAD_PARAM, testing::illegal_parameter("order"), kUnset}},
          {set(&Args::order, Qel_RowMajor).set(&Args::ic, 0),
           {QE_INT, "QE_INT:\n  On entry, ic = 0.\n  Constraint: ic > 0.", kUnset}},
          {set(&Args::order, Qel_RowMajor).set(&Args::n, 3).set(&Args::ic, 2),
           {QE_INT_2, "QE_INT_2:\n  On entry, ic = 2, n = 3.\n  Constraint: ic>=n.", kUnset}},
          {set(&Args::n, 3).set(&Args::ic, 2),
           {QE_INT_2, "QE_INT_2:\nOn entry, ic = 2, n = 3.\n    Constraint: ic >= n.", 3}},
          {set(&Args::mode, 3), {QE_INT, "QE_INT:\n    On entry, mode = 3.\nConstraint: 0 <= mode <= 2. ", 4}},
          {set(&Args::order, Qel_RowMajor).set(&Args::n, 3).set(&Args::negative_diagonal, true),
           {QE_POS_DEF,
            "QE_POS_DEF:\n    The covariance matrix c is not positive semi-definite\nto   machine precision .", 5}},
          // An infinite element makes no covariance, as a NaN makes none;
          // the upper triangle is read.
          {set(&Args::odd_at, 0).set(&Args::odd_value, kInf),
           {QE_POS_DEF,
            "QE_POS_DEF:\n    The covariance matrix c is not positive semi-definite\nto   machine precision .", 5}},
          {set(&Args::odd_at, 4).set(&Args::odd_value, kInf), {QE_POS_DEF, {}, 5}},
          {set(&Args::odd_at, 4).set(&Args::odd_value, -kInf), {QE_POS_DEF, {}, 5}},
          {set(&Args::odd_at, 3).set(&Args::odd_value, kInf), {QE_POS_DEF, {}, 5}},
          {set(&Args::odd_at, 3).set(&Args::odd_value, -kInf), {QE_POS_DEF, {}, 5}},
          {set(&Args::odd_at, 4).set(&Args::odd_value, kNaN), {QE_POS_DEF, {}, 5}},
          {set(&Args::order, Qel_RowMajor).set(&Args::odd_at, 1).set(&Args::odd_value, kInf), {QE_POS_DEF, {}, 5}},
          {set(&Args::order, Qel_RowMajor).set(&Args::n, 3).set(&Args::odd_at, 8).set(&Args::odd_value, kInf),
           {QE_POS_DEF, {}, 5}},
          {set(&Args::mode, 2).set(&Args::r0, 3.5),
           {QE_INT_2,
            "QE_INT_2:\n    n is not the same as when r was set up in a previous call.\nPrevious value = 3, n = 2.",
            6}},
          {set(&Args::mode, 2).set(&Args::r0, kNaN),
           {QE_INT_2,
            "QE_INT_2:\n    n is not the same as when r was set up in a previous call.\nPrevious value = 0, n = 2.",
            6}},
          {set(&Args::mode, 2).set(&Args::r0, 4294967298.5),
           {QE_INT_2,
            "QE_INT_2:\n    n is not the same as when r was set up in a previous call.\nPrevious value = 4294967298, n "
            "= 2.",
            6}},
      });
  // One-dimensional inputs. Each loop pass makes exactly one pointer null and expects the message
  // to name it.
  const double mean[1] = {0}, cov[1] = {1};
  double x[1], r[3];
  int iseed[4] = {1, 0, 0, 0};
  for (const char *name : {"xmu", "c", "x", "iseed", "r"}) {
    const std::string nm = name;
    QelErrorRecord rec{};
    g05lzc(Qel_ColMajor, 0, 1, nm == "xmu" ? nullptr : mean, nm == "c" ? nullptr : cov, 1, nm == "x" ? nullptr : x, 0,
           nm == "iseed" ? nullptr : iseed, nm == "r" ? nullptr : r, &rec);
    EXPECT_EQ(std::string(rec.message), "QE_BAD_PARAM:\n  On entry, parameter " + nm + " had an illegal value.");
  }
  // An infinity below the diagonal is not read: the set-up succeeds with
  // the identity's factor.
  const double mean2[2] = {0, 0}, cov2[4] = {1, kInf, 0, 1};
  double r2[6];
  QelErrorRecord rec{};
  // Mode 1 only sets up r2, from the upper triangle, which here is the identity.
  g05lzc(Qel_ColMajor, 1, 2, mean2, cov2, 2, x, 0, iseed, r2, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  // The test reads elements 3 to 5 of r2 as the factor: equal finite diagonal entries with a zero
  // between them.
  EXPECT_EQ(r2[4], 0.0);
  EXPECT_TRUE(std::isfinite(r2[3]) && r2[3] == r2[5]) << r2[3] << " " << r2[5];
}

// ---- Exports

TEST(MixtureNormalExports, SameValuesAsTheDirectCalls) {
  {
    // The same call goes through the exported symbol with its arguments packed in order. read()
    // reports how many were consumed, eight for g05lqc.
    const ref::MixtureCase &c = ref::kMixture[0];
    Seed s;
    std::vector<double> x(static_cast<std::size_t>(c.n));
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(static_cast<int>(c.a.size()))
        .ptr(c.a.data())
        .ptr(c.wgt.data())
        .i32(c.n)
        .ptr(x.data())
        .i32(s.igen)
        .ptr(s.iseed)
        .ptr(&rec);
    testing::library().call<void>("g05lqc_zudl", args);
    EXPECT_EQ(args.read(), 8);
    EXPECT_EQ(rec.code, 0);
    expect_offset_close(x, c.x, 1e-14, "x");
  }
  {
    // Mode 0 from a fresh Seed draws one vector. It must equal the first three reference values of
    // a direct call.
    const ref::NormalCase &c = ref::kNormal[0];
    Seed s;
    std::vector<double> x(3), r(10);
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(Qel_ColMajor)
        .i32(0)
        .i32(3)
        .ptr(c.mean.data())
        .ptr(c.c.data())
        .i32(3)
        .ptr(x.data())
        .i32(s.igen)
        .ptr(s.iseed)
        .ptr(r.data())
        .ptr(&rec);
    testing::library().call<void>("g05lzc_zudl", args);
    EXPECT_EQ(args.read(), 11);
    EXPECT_EQ(rec.code, 0);
    // Only the first vector, the one mode 0 draws, is compared.
    expect_offset_close(x, std::vector<double>(c.x.begin(), c.x.begin() + 3), 1e-12, "x");
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
