// Moments of ratios of quadratic forms against Dirichlet moments, a
// singular denominator whose moments are known in closed form, and
// moments with a mean taken by mpmath in polar coordinates; the count of
// existing moments, the failures and the export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/quadratic_form_ratio_reference.h"
#include "foundation/error_codes.h"
#include "testing.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using qel::testing::set;

using qel::quadratic_form_reference::RatioCase;
using qel::testing::Worst;

Qel_RatioType ratio_type(char kind) {
  return kind == 'R' ? Qel_RatioMoments : kind == 'L' ? Qel_LinearRatio : Qel_QuadRatio;
}

struct Result {
  int code;
  std::string message;
  int lmax;
  std::vector<double> rmom;
  double abserr;
};

// Column-major call with leading dimensions n + 1; the upper triangles
// and the spare rows hold rubbish, which must not be read.
Result run(const RatioCase &k, double eps = 0.0, int l1 = 0, int l2 = 0) {
  const int n = k.n, ld = n + 1;
  auto lower = [&](const std::vector<double> &m) {
    std::vector<double> out(static_cast<std::size_t>(n * ld), 1e300);
    for (int j = 0; j < n; ++j)
      for (int i = j; i < n; ++i) out[static_cast<std::size_t>(j * ld + i)] = m[static_cast<std::size_t>(j * n + i)];
    return out;
  };
  const std::vector<double> a = lower(k.a), b = lower(k.b), c = lower(k.c), s = lower(k.sigma);
  if (l1 == 0) l1 = k.l1;
  if (l2 == 0) l2 = k.l2;
  Result r{0, "", -9, std::vector<double>(static_cast<std::size_t>(l2 - l1 + 1), -7.0), -7.0};
  QelErrorRecord f{};
  f.print = 0;
  g01nbc(Qel_ColMajor, ratio_type(k.kind), k.with_mean ? Qel_MeanInclude : Qel_MeanZero, n, a.data(), ld, b.data(),
         ld, c.data(), ld, k.ela.data(), k.emu.data(), s.data(), ld, l1, l2, &r.lmax, r.rmom.data(), &r.abserr, eps,
         &f);
  r.code = f.code;
  r.message = f.message;
  return r;
}

template <std::size_t N>
void check_table(const char *what, const RatioCase (&cases)[N], double bound) {
  Worst worst(what);
  for (std::size_t i = 0; i < N; ++i) {
    const RatioCase &k = cases[i];
    const Result r = run(k);
    EXPECT_EQ(r.lmax, k.lmax) << what << " case " << i;
    if (k.lmax == k.l2) {
      EXPECT_EQ(r.code, 0) << what << " case " << i << ": " << r.message;
    }
    for (int p = k.l1; p <= k.lmax; ++p) {
      const double got = r.rmom[static_cast<std::size_t>(p - k.l1)];
      const double want = k.rmom[static_cast<std::size_t>(p - k.l1)];
      if (want == 0.0) {
        EXPECT_EQ(got, 0.0) << what << " case " << i << " order " << p;
        continue;
      }
      worst.add(got, want, "case " + std::to_string(i) + " order " + std::to_string(p));
      // The error estimate bounds the error of every returned moment.
      EXPECT_LE(std::fabs(got - want), std::fmax(r.abserr, 1e-13 * std::fabs(want)) * 1.0001)
          << what << " case " << i << " order " << p << " abserr " << r.abserr;
    }
  }
  worst.expect_within(bound);
}

// B = Sigma^-1 and A, C diagonal after the same change of variables: sums
// of Dirichlet moments; the linear form without a mean gives 0.
TEST(QuadraticFormRatios, DirichletMoments) {
  check_table("g01nbc Dirichlet", qel::quadratic_form_reference::kDirichletRatioCases, 1e-7);
}

// A loose tolerance: ABSERR, the largest of the orders' error estimates
// each scaled as its moment is, still bounds the error of every moment.
TEST(QuadraticFormRatios, ErrorEstimateBoundsLooseMoments) {
  using namespace qel::quadratic_form_reference;
  for (std::size_t i = 0; i < std::size(kDirichletRatioCases); ++i) {
    const RatioCase &k = kDirichletRatioCases[i];
    const Result r = run(k, 1e-4);
    ASSERT_EQ(r.lmax, k.lmax);
    double worst = 0.0;
    for (int p = k.l1; p <= k.lmax; ++p) {
      const std::size_t at = static_cast<std::size_t>(p - k.l1);
      worst = std::fmax(worst, std::fabs(r.rmom[at] - k.rmom[at]));
    }
    std::printf("[ accuracy ] g01nbc eps 1e-4 case %zu: largest error %.3g, abserr %.3g\n", i, worst, r.abserr);
    EXPECT_LE(worst, r.abserr) << "case " << i;
  }
}

// With a mean, in two dimensions, for each kind of numerator.
TEST(QuadraticFormRatios, WithMean) {
  check_table("g01nbc with a mean", qel::quadratic_form_reference::kMeanRatioCases, 1e-7);
}

// B of rank 5 in 6 dimensions: every moment when A vanishes on the null
// direction of B; otherwise only the first (5 - 1)/2 = 2, whatever the sign
// of A there, the rest refused with QE_SOME_MOMENTS.
TEST(QuadraticFormRatios, SingularDenominator) {
  using namespace qel::quadratic_form_reference;
  check_table("g01nbc singular B", kSingularRatioCases, 1e-7);
  for (std::size_t i = 0; i < std::size(kSingularRatioCases); ++i) {
    const RatioCase &k = kSingularRatioCases[i];
    const Result r = run(k);
    if (k.lmax == k.l2) continue;
    EXPECT_EQ(r.code, 2009) << i;
    EXPECT_EQ(r.message, "QE_SOME_MOMENTS:\n    Only 2 moments exist, less than l2 = 4.");
    EXPECT_EQ(r.rmom[2], -7.0);  // orders beyond lmax untouched
    // Orders 3..4 only: none exists.
    const Result none = run(k, 0.0, 3, 4);
    EXPECT_EQ(none.code, 2010);
    EXPECT_EQ(none.message, "QE_MOMENTS:\n    Only 2 moments exist, less than l1 = 3.");
    EXPECT_EQ(none.lmax, 2);
    EXPECT_EQ(none.rmom[0], -7.0);
    EXPECT_EQ(none.abserr, -7.0);
  }
}

// A failing integration at an order before the last is reported.  With
// B = diag(1, 2), E[x1^2 / x'Bx] = 1/(1 + sqrt 2) and
// E[x2^2 / x'Bx] = 1/(sqrt 2 (1 + sqrt 2)), so A = diag(1, -sqrt 2) has a
// first moment of 0 although its integrand is not 0: the relative
// accuracy asked for cannot be met there, while the second order meets it.
TEST(QuadraticFormRatios, EarlierIntegrationFailureIsReported) {
  const int n = 2;
  const double a[4] = {1, 0, 0, -std::sqrt(2.0)};
  const double b[4] = {1, 0, 0, 2};
  const double eye[4] = {1, 0, 0, 1};
  const double zero[2] = {0, 0};
  int lmax = 0;
  double second[1] = {-7}, abserr = -7;
  QelErrorRecord f{};
  f.print = 0;
  g01nbc(Qel_ColMajor, Qel_RatioMoments, Qel_MeanZero, n, a, n, b, n, eye, n, zero, zero, eye, n, 2, 2, &lmax, second,
         &abserr, 0.0, &f);
  ASSERT_EQ(f.code, 0) << f.message;  // the second order alone succeeds
  double rmom[2] = {-7, -7};
  f = QelErrorRecord{};
  f.print = 0;
  g01nbc(Qel_ColMajor, Qel_RatioMoments, Qel_MeanZero, n, a, n, b, n, eye, n, zero, zero, eye, n, 1, 2, &lmax, rmom,
         &abserr, 0.0, &f);
  EXPECT_EQ(f.code, 2003);
  EXPECT_STREQ(f.message, "QE_ACCURACY:\n    Full accuracy not achieved in integration.");
  EXPECT_EQ(lmax, 2);
  EXPECT_NEAR(rmom[0], 0.0, 1e-9);
  EXPECT_EQ(rmom[1], second[0]);
}

// NaN or an infinity in a, c, ela or emu leaves the integrand undefined
// at every t: each moment and the error estimate are NaN, with success,
// and the quadrature is not run (it could only run to its limit and
// report QE_ACCURACY).  An infinity off the diagonal of A makes even the
// first moment an undefined 0 * inf.  Data the kind or the mean term does
// not use change nothing.
TEST(QuadraticFormRatios, NanAndInfinityInTheData) {
  using namespace qel::quadratic_form_reference;
  struct Row {
    const char *label;
    RatioCase k;
    bool undefined;
  };
  auto changed = [](RatioCase k, std::vector<double> RatioCase::*member, std::vector<std::size_t> at, double v) {
    for (std::size_t i : at) (k.*member)[i] = v;
    return k;
  };
  const RatioCase &plain = kDirichletRatioCases[0];  // 'R', zero mean, n = 3
  const RatioCase &linear = kMeanRatioCases[1];      // 'L' with the mean, n = 2
  const RatioCase &quad = kMeanRatioCases[2];        // 'Q' with the mean, n = 2
  ASSERT_EQ(plain.kind, 'R');
  ASSERT_EQ(linear.kind, 'L');
  ASSERT_EQ(quad.kind, 'Q');
  const Row rows[] = {
      {"NaN in a", changed(plain, &RatioCase::a, {0}, NAN), true},
      {"+inf off the diagonal of a", changed(plain, &RatioCase::a, {1, 3}, INFINITY), true},
      {"NaN in ela", changed(linear, &RatioCase::ela, {0}, NAN), true},
      {"+inf in c", changed(quad, &RatioCase::c, {0}, INFINITY), true},
      {"NaN in emu", changed(quad, &RatioCase::emu, {1}, NAN), true},
      {"-inf in emu", changed(linear, &RatioCase::emu, {0}, -INFINITY), true},
      {"NaN in emu, zero mean", changed(plain, &RatioCase::emu, {0, 2}, NAN), false},
      {"NaN in ela, ratio kind", changed(plain, &RatioCase::ela, {1}, NAN), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    const Result r = run(row.k);
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(r.lmax, row.k.lmax);
    if (row.undefined) {
      EXPECT_TRUE(std::isnan(r.abserr)) << r.abserr;
      for (double m : r.rmom) EXPECT_TRUE(std::isnan(m)) << m;
      continue;
    }
    // The bound of DirichletMoments.
    for (std::size_t p = 0; p < r.rmom.size(); ++p)
      EXPECT_NEAR(r.rmom[p], row.k.rmom[p], 1e-7 * std::fabs(row.k.rmom[p])) << "order " << row.k.l1 + p;
  }
}

TEST(QuadraticFormRatios, Failures) {
  static const double eye[4] = {1, 0, 0, 1};
  static const double indefinite[4] = {1, 2, 2, 1};
  // A second row (and column) of NaN, and an infinite variance.
  static const double nan_row[4] = {1, kNaN, kNaN, kNaN};
  static const double infinite[4] = {kInf, 0, 0, 1};
  static const double negative[4] = {-1, 0, 0, 2};
  static const double zero2[4] = {0, 0, 0, 0};
  static const double v[2] = {0.5, 0.5};
  struct Args {
    Qel_StorageOrder order = Qel_ColMajor;
    Qel_RatioType type = Qel_RatioMoments;
    Qel_MeanTerm mean = Qel_MeanZero;
    int n = 2, pda = 2, pdb = 2, pdc = 2, pdsig = 2, l1 = 1, l2 = 2;
    const double *b = eye, *sigma = eye;
    double eps = 0.0;
    int null_arg = 0;  // 0 none, 1.. the pointer argument in order
  };
  qel::testing::check_failures(
      Args{},
      [](Args &k) {
        const double *args[9] = {eye, k.b, eye, v, v, k.sigma, nullptr, nullptr, nullptr};
        int lmax = -9;
        double rmom[12], abserr = -7.0;
        for (double &x : rmom) x = -7.0;
        if (k.null_arg >= 1 && k.null_arg <= 6) args[k.null_arg - 1] = nullptr;
        QelErrorRecord f{};
        f.print = 0;
        g01nbc(k.order, k.type, k.mean, k.n, args[0], k.pda, args[1], k.pdb, args[2], k.pdc, args[3], args[4], args[5],
               k.pdsig, k.l1, k.l2, k.null_arg == 7 ? nullptr : &lmax, k.null_arg == 8 ? nullptr : rmom,
               k.null_arg == 9 ? nullptr : &abserr, k.eps, &f);
        EXPECT_EQ(lmax, -9);
        EXPECT_EQ(rmom[0], -7.0);
        EXPECT_EQ(abserr, -7.0);
        return f;
      },
      {
          {set(&Args::null_arg, 1), {QE_BAD_PARAM, qel::testing::illegal_parameter("a")}},
          {set(&Args::null_arg, 4), {QE_BAD_PARAM, qel::testing::illegal_parameter("ela")}},
          {set(&Args::null_arg, 9), {QE_BAD_PARAM, qel::testing::illegal_parameter("abserr")}},
          {set(&Args::type, 7), {QE_BAD_PARAM, qel::testing::illegal_parameter("ratio_type")}},
          {set(&Args::mean, 7), {QE_BAD_PARAM, qel::testing::illegal_parameter("mean")}},
          {set(&Args::n, 1), {QE_INT, "QE_INT:\n  On entry, n = 1.\n  Constraint: n > 1."}},
          {set(&Args::l2, 13), {QE_INT_2, "QE_INT_2:\n  On entry, l1 = 1, l2 = 13.\n  Constraint: l1 <= l2 <= 12."}},
          {set(&Args::l1, 3), {QE_INT_2, "QE_INT_2:\n  On entry, l1 = 3, l2 = 2.\n  Constraint: l1 <= l2 <= 12."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pda, 0),
           {QE_INT, "QE_INT:\n  On entry, pda = 0.\n  Constraint: pda > 0."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pdb, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdb = 1, n = 2.\n  Constraint: pdb>=n."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::type, Qel_QuadRatio).set(&Args::pdc, 1),
           {QE_ENUM_INT_2,
            "QE_ENUM_INT_2:\n  On entry, ratio_type = Qel_QuadRatio, n = 2, pdc = 1.\n"
            "  Constraint: if (ratio_type == Qel_QuadRatio) then pdc >= n else pdc >= 1."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pdc, 1).set(&Args::pdsig, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdsig = 1, n = 2.\n  Constraint: pdsig>=n."}},
          {set(&Args::order, Qel_ColMajor + 9), {QE_BAD_PARAM, qel::testing::illegal_parameter("order")}},
          {set(&Args::pda, 1), {QE_INT_2, "QE_INT_2:\n    On entry, pda = 1, n = 2.\nConstraint: pda >= n."}},
          {set(&Args::pdb, 1), {QE_INT_2, "QE_INT_2:\n    On entry, pdb = 1, n = 2.\nConstraint: pdb >= n."}},
          {set(&Args::pdsig, 1), {QE_INT_2, "QE_INT_2:\n    On entry, pdsig = 1, n = 2.\nConstraint: pdsig >= n."}},
          {set(&Args::type, Qel_QuadRatio).set(&Args::pdc, 1),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdc < n: pdc = 1, n = 2."}},
          {set(&Args::l1, 0), {QE_INT, "QE_INT:\n    On entry, l1 = 0.\nConstraint: l1 >= 1."}},
          {set(&Args::eps, 1e-17),
           {QE_REAL, "QE_REAL:\n    On entry, if eps != 0, eps < machine precision: eps = 0.10000E-16."}},
          {set(&Args::sigma, indefinite), {QE_POS_DEF, "QE_POS_DEF:\n    On entry, sigma is not positive-definite."}},
          {set(&Args::sigma, nan_row), {QE_POS_DEF, "QE_POS_DEF:\n    On entry, sigma is not positive-definite."}},
          {set(&Args::sigma, infinite), {QE_POS_DEF, "QE_POS_DEF:\n    On entry, sigma is not positive-definite."}},
          {set(&Args::b, negative),
           {2011, "QE_POS_SEMI_DEF:\n    On entry, b is not positive semi-definite or is null."}},
          {set(&Args::b, zero2), {2011, "QE_POS_SEMI_DEF:\n    On entry, b is not positive semi-definite or is null."}},
      });
}

// Row-major storage: pdc of 1 is enough without the quadratic form, and
// the results equal those of the column-major call.
TEST(QuadraticFormRatios, RowMajorAndSmallPdc) {
  using namespace qel::quadratic_form_reference;
  const RatioCase &k = kDirichletRatioCases[1];
  const int n = k.n;
  std::vector<double> a(static_cast<std::size_t>(n * n)), b(a), s(a);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      a[static_cast<std::size_t>(i * n + j)] = k.a[static_cast<std::size_t>(j * n + i)];
      b[static_cast<std::size_t>(i * n + j)] = k.b[static_cast<std::size_t>(j * n + i)];
      s[static_cast<std::size_t>(i * n + j)] = k.sigma[static_cast<std::size_t>(j * n + i)];
    }
  const double c = 0.0;
  int lmax = 0;
  std::vector<double> rmom(static_cast<std::size_t>(k.l2 - k.l1 + 1));
  double abserr = 0.0;
  QelErrorRecord f{};
  g01nbc(Qel_RowMajor, Qel_RatioMoments, Qel_MeanZero, n, a.data(), n, b.data(), n, &c, 1, k.ela.data(),
         k.emu.data(), s.data(), n, k.l1, k.l2, &lmax, rmom.data(), &abserr, 0.0, &f);
  ASSERT_EQ(f.code, 0) << f.message;
  const Result col = run(k);
  EXPECT_EQ(lmax, col.lmax);
  for (std::size_t i = 0; i < rmom.size(); ++i) EXPECT_NEAR(rmom[i], col.rmom[i], 1e-12 * std::fabs(col.rmom[i]));
}

TEST(QuadraticFormRatios, Export) {
  using namespace qel::quadratic_form_reference;
  const RatioCase &k = kDirichletRatioCases[0];
  int lmax = 0;
  std::vector<double> rmom(static_cast<std::size_t>(k.l2 - k.l1 + 1));
  double abserr = 0.0;
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_ColMajor).i32(Qel_RatioMoments).i32(Qel_MeanZero).i32(k.n).ptr(k.a.data()).i32(k.n).ptr(k.b.data())
      .i32(k.n).ptr(k.c.data()).i32(k.n).ptr(k.ela.data()).ptr(k.emu.data()).ptr(k.sigma.data()).i32(k.n).i32(k.l1)
      .i32(k.l2).ptr(&lmax).ptr(rmom.data()).ptr(&abserr).f64(0.0).ptr(&rec);
  qel::testing::library().call<void>("g01nbc_zudl", args);
  EXPECT_EQ(args.read(), 21);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(lmax, k.l2);
  EXPECT_NEAR(rmom[0], k.rmom[0], 1e-7 * k.rmom[0]);
}

}  // namespace QEL_UNITY_ID
}  // namespace
