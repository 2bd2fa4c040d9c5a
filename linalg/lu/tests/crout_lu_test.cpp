// Crout LU factorisation, solution, refinement, driver and inverse
// (f03afc, f04ajc, f04ahc, f04aec, f01aac).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "linalg/lu/qel_lu.h"
#include "lu_reference.h"
#include "lu_test_support.h"
#include "platform/fpu_mode.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using lu_test::Matrix;
using lu_test::quiet_record;
using lu_test::ref_of;
namespace ref = lu_reference;
using qel::testing::check_failures;
using qel::testing::set;

constexpr double kEps = DBL_EPSILON / 2;  // 2^-53
constexpr const char *kSingular = "QE_SINGULAR:\n  The matrix a is singular, possibly due to rounding errors.";
constexpr const char *kIterFail =
    "QE_ITER_FAIL_CONV:\n  The iterative refinement fails to converge,\n  i.e. the matrix A is too ill-conditioned.";

struct Factors {
  std::vector<int> pivot;
  double det1 = -99.0;
  int dete = -99;
  QelErrorRecord fail = quiet_record();
};

Factors factorise(Matrix &a) {
  Factors f;
  f.pivot.assign(static_cast<std::size_t>(a.rows), -5);
  f03afc(a.rows, a.data(), a.td, f.pivot.data(), &f.det1, &f.dete, &f.fail);
  return f;
}

Matrix identity(int n, int pad = 1) {
  Matrix m(n, n, n + pad);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m(i, j) = i == j ? 1.0 : 0.0;
  return m;
}

Matrix ones(int n, int cols = 1) {
  Matrix m(n, cols, cols + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = 1.0;
  return m;
}

TEST(F03afc, HandCases) {
  struct Case {
    std::vector<std::vector<double>> a;
    std::vector<int> pivot;
    double det1;
    int dete;
  } cases[] = {
      {{{2.0}}, {1}, 0.125, 4},
      {{{2.0, 0.0}, {0.0, 3.0}}, {1, 2}, 0.375, 4},
      {{{0.0, 1.0}, {1.0, 0.0}}, {2, 2}, -0.0625, 4},
      // Equal scaled candidates: the first row wins.
      {{{2.0, 1.0}, {2.0, -1.0}}, {1, 2}, -0.25, 4},
      {{{2.0, -1.0}, {2.0, 1.0}}, {1, 2}, 0.25, 4},
  };
  for (const auto &c : cases) {
    const int n = static_cast<int>(c.a.size());
    Matrix a(n, n, n + 1);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a(i, j) = c.a[i][j];
    Factors f = factorise(a);
    EXPECT_EQ(f.fail.code, 0);
    EXPECT_EQ(f.pivot, c.pivot);
    EXPECT_EQ(f.det1, c.det1);
    EXPECT_EQ(f.dete, c.dete);
    EXPECT_TRUE(a.padding_intact());
  }
  // n = 1: L = (2).
  Matrix a(1, 1, 1);
  a(0, 0) = 2.0;
  factorise(a);
  EXPECT_EQ(a(0, 0), 2.0);
}

// P A = L U with U unit upper: the factors reproduce the rows of A.
TEST(F03afc, FactorsAndScaledDeterminant) {
  Matrix a = Matrix::from(ref::kGeneralA);
  const int n = a.rows;
  Factors f = factorise(a);
  ASSERT_EQ(f.fail.code, 0);
  EXPECT_NEAR(f.det1, ref::kGeneralDet1, 1e-14);
  EXPECT_EQ(f.dete, ref::kGeneralDete);
  Matrix pa = Matrix::from(ref::kGeneralA);
  for (int k = 0; k < n; ++k) {
    const int p = f.pivot[k] - 1;
    ASSERT_GE(p, k);
    for (int j = 0; j < n; ++j) std::swap(pa(k, j), pa(p, j));
  }
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k <= std::min(i, j); ++k) s += a(i, k) * (k == j ? 1.0 : a(k, j));
      worst = std::max(worst, std::fabs(s - pa(i, j)));
    }
  EXPECT_LE(worst, 1e-13);
}

TEST(F03afc, SingularMatrices) {
  // A zero row: refused before any elimination; a as it came, pivot zeros.
  Matrix a(3, 3, 4);
  const double rows[3][3] = {{1, 2, 3}, {0, 0, 0}, {4, 5, 7}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a(i, j) = rows[i][j];
  const Matrix before = a;
  Factors f = factorise(a);
  EXPECT_EQ(f.fail.code, QE_SINGULAR);
  EXPECT_STREQ(f.fail.message, kSingular);
  EXPECT_EQ(a.v, before.v);
  EXPECT_EQ(f.pivot, (std::vector<int>{0, 0, 0}));
  // A NaN in a row counts as a zero row.
  a = before;
  a(1, 1) = NAN;
  f = factorise(a);
  EXPECT_EQ(f.fail.code, QE_SINGULAR);
  EXPECT_EQ(f.pivot, (std::vector<int>{0, 0, 0}));
  // The second row equals the first: refused at step 2.  The second pivot
  // is -1 - 3 * fl(-1/3): zero, or the rounding error of fl(-1/3) times 3
  // (-2^-54) where the BLAS forms the product with a fused multiply-add,
  // as OpenBLAS does.  Either way it lies below the singularity threshold.
  Matrix b(2, 2, 2);
  b(0, 0) = b(1, 0) = 3.0;
  b(0, 1) = b(1, 1) = -1.0;
  f = factorise(b);
  EXPECT_EQ(f.fail.code, QE_SINGULAR);
  EXPECT_EQ(f.pivot, (std::vector<int>{1, 2}));
  EXPECT_EQ(f.dete, 4);  // the determinant so far, 3 = 0.1875 * 2^4, times the pivot
  // |pivot| <= 2 u (|a22| + |l21 u12|) = 4 u, one rounding of each operation.
  EXPECT_LE(std::fabs(f.det1), 0.1875 * 4 * kEps) << f.det1;
}

// Rows beyond the square range of doubles: a well-conditioned matrix
// scaled by 1e200 or 1e-200 (even 1e-310) factorises, with its
// determinant in scaled form.
TEST(F03afc, RowsWhoseSumsOfSquaresOverflowOrUnderflow) {
  for (double scale : {1e200, 1e-200, 1e-170, 1e-310, 1e300}) {
    SCOPED_TRACE(scale);
    Matrix a = identity(3);
    for (int i = 0; i < 3; ++i) a(i, i) = scale;
    a(0, 1) = 0.5 * scale;
    Factors f = factorise(a);
    ASSERT_EQ(f.fail.code, 0);
    EXPECT_GE(std::fabs(f.det1), 0.0625);
    EXPECT_LT(std::fabs(f.det1), 1.0);
    EXPECT_NEAR(f.dete + std::log2(f.det1), 3.0 * std::log2(scale), 1e-9);
  }
  Matrix a = Matrix::from(ref::kScaledA);
  Factors f = factorise(a);
  ASSERT_EQ(f.fail.code, 0);
  EXPECT_NEAR(f.det1, ref::kScaledDet1, 1e-14);
  EXPECT_EQ(f.dete, ref::kScaledDete);
}

TEST(F03afc, ArgumentChecks) {
  Matrix a = identity(3);
  std::vector<int> pivot(3, -5);
  double det1 = -99.0;
  int dete = -99;
  struct Sizes {
    int n = 3, tda = 3;
  };
  check_failures(
      Sizes{},
      [&](Sizes &c) {
        QelErrorRecord fail = quiet_record();
        f03afc(c.n, a.data(), c.tda, pivot.data(), &det1, &dete, &fail);
        EXPECT_EQ(pivot[0], -5);
        EXPECT_EQ(det1, -99.0);
        return fail;
      },
      {
          {set(&Sizes::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Sizes::tda, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tda =  2 while n =  3.\n  These parameters must satisfy tda >= n."}},
      });
  // No workspace for the row scales (n doubles beyond a 32-bit size);
  // nothing is read.
  QelErrorRecord fail = quiet_record();
  f03afc(300000000, a.data(), 300000000, pivot.data(), &det1, &dete, &fail);
  EXPECT_EQ(fail.code, QE_ALLOC_FAIL);
  // f03afc does not clear the record, but reports success into it.
  fail.code = 77;
  f03afc(3, a.data(), a.td, pivot.data(), &det1, &dete, &fail);
  EXPECT_EQ(fail.code, 0);
}

TEST(F04ajc, SolvesFromTheFactors) {
  Matrix a = Matrix::from(ref::kGeneralA);
  Factors f = factorise(a);
  ASSERT_EQ(f.fail.code, 0);
  Matrix b = Matrix::from(ref::kGeneralB, 3);
  QelErrorRecord fail = quiet_record();
  f04ajc(a.rows, b.cols, a.data(), a.td, f.pivot.data(), b.data(), b.td, &fail);
  EXPECT_EQ(fail.code, 0);
  lu_test::expect_columns_close(b, ref_of(ref::kGeneralX), b.rows, b.cols, 1e-13, "x");
  EXPECT_TRUE(b.padding_intact());
}

TEST(F04ajc, ArgumentChecks) {
  Matrix a = identity(2);
  std::vector<int> pivot = {1, 2};
  Matrix b = ones(2, 2);
  struct Check {
    int n, tda, nrhs, tdb, code;
    const char *message;
  } checks[] = {
      {0, 2, 1, 1, QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."},
      {2, 1, 1, 1, QE_2_INT_ARG_LT,
       "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."},
      {2, 2, 0, 1, QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nrhs must not be less than 1: nrhs = 0."},
      {2, 2, 3, 2, QE_2_INT_ARG_LT,
       "QE_2_INT_ARG_LT:\n  On entry, tdb =  2 while nrhs =  3.\n  These parameters must satisfy tdb >= nrhs."},
  };
  for (const auto &c : checks) {
    QelErrorRecord fail = quiet_record();
    fail.code = 55;
    f04ajc(c.n, c.nrhs, a.data(), c.tda, pivot.data(), b.data(), c.tdb, &fail);
    EXPECT_EQ(fail.code, c.code);
    EXPECT_STREQ(fail.message, c.message);
    EXPECT_EQ(b(0, 0), 1.0);
  }
}

// Refinement of the identity: the first correction is B, the second 0.
TEST(F04ahc, IdentityStopsAfterTwoCorrections) {
  Matrix a = identity(3);
  Matrix aa = identity(3);
  std::vector<int> pivot = {1, 2, 3};
  Matrix b(3, 2, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) b(i, j) = 1.5 * i - j + 0.25;
  Matrix x(3, 2, 3), bb(3, 2, 4);
  int iter = -1;
  QelErrorRecord fail = quiet_record();
  f04ahc(3, 2, a.data(), a.td, aa.data(), aa.td, pivot.data(), b.data(), b.td, x.data(), x.td, bb.data(), bb.td,
         &iter, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(iter, 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(x(i, j), b(i, j));
      EXPECT_EQ(bb(i, j), 0.0);
    }
  EXPECT_TRUE(x.padding_intact());
  EXPECT_TRUE(bb.padding_intact());
}

// The sizes are checked before anything is written, each with its own
// report; a refusal of the inner solve is not reported as success.
TEST(F04ahc, ArgumentChecks) {
  Matrix a = identity(2), aa = identity(2), b = ones(2, 1), x = ones(2, 1), bb = ones(2, 1);
  std::vector<int> pivot = {1, 2};
  struct Check {
    int n, nrhs, tda, tdaa, tdb, tdx, tdbb;
    const char *message;
  } checks[] = {
      {0, 1, 2, 2, 1, 1, 1, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."},
      {2, 1, 1, 2, 1, 1, 1,
       "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."},
      {2, 1, 2, 1, 1, 1, 1,
       "QE_2_INT_ARG_LT:\n  On entry, tdaa =  1 while n =  2.\n  These parameters must satisfy tdaa >= n."},
      {2, 0, 2, 2, 1, 1, 1, "QE_INT_ARG_LT:\n  On entry, nrhs must not be less than 1: nrhs = 0."},
      {2, 2, 2, 2, 1, 2, 2,
       "QE_2_INT_ARG_LT:\n  On entry, tdb =  1 while nrhs =  2.\n  These parameters must satisfy tdb >= nrhs."},
      {2, 2, 2, 2, 2, 1, 2,
       "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while nrhs =  2.\n  These parameters must satisfy tdx >= nrhs."},
      {2, 2, 2, 2, 2, 2, 1,
       "QE_2_INT_ARG_LT:\n  On entry, tdbb =  1 while nrhs =  2.\n  These parameters must satisfy tdbb >= nrhs."},
  };
  for (const auto &c : checks) {
    std::vector<double> xs(8, 3.0), bbs(8, 3.0);
    int iter = -1;
    QelErrorRecord fail = quiet_record();
    f04ahc(c.n, c.nrhs, a.data(), c.tda, aa.data(), c.tdaa, pivot.data(), b.data(), c.tdb, xs.data(), c.tdx,
           bbs.data(), c.tdbb, &iter, &fail);
    EXPECT_STREQ(fail.message, c.message);
    EXPECT_EQ(xs, std::vector<double>(8, 3.0));
    EXPECT_EQ(bbs, std::vector<double>(8, 3.0));
    EXPECT_EQ(iter, -1);
  }
}

// The driver: the refined solution of the general system, of a matrix
// whose rows lie beyond the square range of doubles, and of a scaled
// Hilbert matrix (condition about 1e13) reach full accuracy; a and b are
// not changed.
TEST(F04aec, RefinedSolutions) {
  struct Case {
    const char *name;
    Matrix a, b;
    std::vector<std::vector<double>> x;
  };
  std::vector<Case> cases;
  auto rows_of = [](auto &m) {
    std::vector<std::vector<double>> r;
    for (auto &row : m) r.emplace_back(std::begin(row), std::end(row));
    return r;
  };
  cases.push_back({"general", Matrix::from(ref::kGeneralA), Matrix::from(ref::kGeneralB), rows_of(ref::kGeneralX)});
  cases.push_back({"scaled rows", Matrix::from(ref::kScaledA), Matrix::from(ref::kScaledB), rows_of(ref::kScaledX)});
  std::vector<std::vector<double>> hx;
  for (double v : ref::kHilbert10OnesX) hx.push_back({v});
  cases.push_back({"hilbert 10", Matrix::from(ref::kHilbert10), ones(10), hx});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.a.rows, nrhs = c.b.cols;
    const Matrix a0 = c.a, b0 = c.b;
    Matrix cc(n, nrhs, nrhs + 1), aa(n, n, n + 2), bb(n, nrhs, nrhs + 3);
    QelErrorRecord fail = quiet_record();
    f04aec(n, nrhs, c.a.data(), c.a.td, c.b.data(), c.b.td, cc.data(), cc.td, aa.data(), aa.td, bb.data(), bb.td,
           &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    lu_test::expect_columns_close(
        cc, [&](int i, int j) { return c.x[i][j]; }, n, nrhs, 4 * kEps, "x");
    EXPECT_EQ(c.a.v, a0.v);
    EXPECT_EQ(c.b.v, b0.v);
    EXPECT_TRUE(cc.padding_intact());
    EXPECT_TRUE(aa.padding_intact());
    EXPECT_TRUE(bb.padding_intact());
  }
}

// Without refinement the Hilbert solution keeps only a few digits; the
// refinement is what brings it to full accuracy.
TEST(F04aec, RefinementMattersOnTheHilbertMatrix) {
  Matrix a = Matrix::from(ref::kHilbert10);
  Factors f = factorise(a);
  ASSERT_EQ(f.fail.code, 0);
  Matrix x = ones(10);
  QelErrorRecord fail = quiet_record();
  f04ajc(10, 1, a.data(), a.td, f.pivot.data(), x.data(), x.td, &fail);
  double err = 0.0, big = 0.0;
  for (int i = 0; i < 10; ++i) {
    err = std::max(err, std::fabs(x(i, 0) - ref::kHilbert10OnesX[i]));
    big = std::max(big, std::fabs(ref::kHilbert10OnesX[i]));
  }
  EXPECT_GT(err / big, 1e-8);
}

// A = L U with U unit upper triangular holding -1 above its diagonal
// (condition about 2^n) and L unit lower with entries below 1: the pivots
// are far from small, so the matrix factorises, but with n = 80 the
// refinement cannot converge.
Matrix ill_conditioned(int n) {
  Matrix l(n, n, n), u(n, n, n), a(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      l(i, j) = i == j ? 1.0 : (j < i ? ((i * 7 + j * 3) % 11 - 5) / 10.0 : 0.0);
      u(i, j) = i == j ? 1.0 : (j > i ? -1.0 : 0.0);
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += l(i, k) * u(k, j);
      a(i, j) = s;
    }
  return a;
}

TEST(F04aec, TooIllConditioned) {
  const int n = 80;
  Matrix a = ill_conditioned(n);
  Matrix b = ones(n), c(n, 1, 1), aa(n, n, n), bb(n, 1, 1);
  QelErrorRecord fail = quiet_record();
  f04aec(n, 1, a.data(), a.td, b.data(), b.td, c.data(), c.td, aa.data(), aa.td, bb.data(), bb.td, &fail);
  EXPECT_EQ(fail.code, QE_ITER_FAIL_CONV);
  EXPECT_STREQ(fail.message, kIterFail);
  // The same matrix with n = 20 (condition about 1e6) is solved.
  Matrix a20 = ill_conditioned(20);
  Matrix b20 = ones(20), c20(20, 1, 1), aa20(20, 20, 20), bb20(20, 1, 1);
  fail = quiet_record();
  f04aec(20, 1, a20.data(), 20, b20.data(), 1, c20.data(), 1, aa20.data(), 20, bb20.data(), 1, &fail);
  EXPECT_EQ(fail.code, 0);
}

// A NaN or an infinity on the right-hand side, in one column only: the
// refinement ends (the other column converges, but the NaN ratio fails the
// halving test) instead of iterating for ever.
TEST(F04aec, NonFiniteRightHandSideEndsTheRefinement) {
  for (double bad : {std::nan(""), HUGE_VAL}) {
    Matrix a = Matrix::from(ref::kGeneralA);
    Matrix b = Matrix::from(ref::kGeneralB);
    b(2, 1) = bad;
    Matrix c(5, 3, 3), aa(5, 5, 5), bb(5, 3, 3);
    QelErrorRecord fail = quiet_record();
    f04aec(5, 3, a.data(), a.td, b.data(), b.td, c.data(), c.td, aa.data(), aa.td, bb.data(), bb.td, &fail);
    EXPECT_EQ(fail.code, QE_ITER_FAIL_CONV);
  }
}

// The caller's rounding mode is in force again after the refinement, whose
// residuals are formed with rounding to nearest.
TEST(F04aec, CallersRoundingModeIsKept) {
  using qel::platform::Rounding;
  for (Rounding mode : {Rounding::kUpward, Rounding::kTowardZero}) {
    Matrix a = Matrix::from(ref::kHilbert10);
    Matrix b = ones(10), c(10, 1, 1), aa(10, 10, 10), bb(10, 1, 1);
    ASSERT_TRUE(qel::platform::set_rounding(mode));
    QelErrorRecord fail = quiet_record();
    f04aec(10, 1, a.data(), a.td, b.data(), b.td, c.data(), c.td, aa.data(), aa.td, bb.data(), bb.td, &fail);
    const Rounding after = qel::platform::current_rounding();
    qel::platform::set_rounding(Rounding::kNearest);
    EXPECT_EQ(after, mode);
    EXPECT_EQ(fail.code, 0);
  }
}

TEST(F04aec, SizesCheckedBeforeAnythingIsWritten) {
  Matrix a = identity(2), b = ones(2, 2);
  struct Check {
    int n, nrhs, tda, tdb, tdc, tdaa, tdbb;
    const char *message;
  } checks[] = {
      {0, 1, 2, 2, 2, 2, 2, kSingular},
      {2, 1, 1, 2, 2, 2, 2,
       "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."},
      {2, 0, 2, 2, 2, 2, 2, "QE_INT_ARG_LT:\n  On entry, nrhs must not be less than 1: nrhs = 0."},
      {2, 2, 2, 1, 2, 2, 2,
       "QE_2_INT_ARG_LT:\n  On entry, tdb =  1 while nrhs =  2.\n  These parameters must satisfy tdb >= nrhs."},
      {2, 2, 2, 2, 1, 2, 2,
       "QE_2_INT_ARG_LT:\n  On entry, tdc =  1 while nrhs =  2.\n  These parameters must satisfy tdc >= nrhs."},
      {2, 2, 2, 2, 2, 1, 2, kSingular},
      {2, 2, 2, 2, 2, 2, 1,
       "QE_2_INT_ARG_LT:\n  On entry, tdbb =  1 while nrhs =  2.\n  These parameters must satisfy tdbb >= nrhs."},
  };
  for (const auto &c : checks) {
    std::vector<double> cc(8, 3.0), aa(8, 3.0), bb(8, 3.0);
    QelErrorRecord fail = quiet_record();
    f04aec(c.n, c.nrhs, a.data(), c.tda, b.data(), c.tdb, cc.data(), c.tdc, aa.data(), c.tdaa, bb.data(), c.tdbb,
           &fail);
    EXPECT_STREQ(fail.message, c.message);
    EXPECT_EQ(cc, std::vector<double>(8, 3.0));
    EXPECT_EQ(aa, std::vector<double>(8, 3.0));
    EXPECT_EQ(bb, std::vector<double>(8, 3.0));
  }
  // A singular matrix.
  Matrix s(2, 2, 2);
  s(0, 0) = s(0, 1) = s(1, 0) = s(1, 1) = 1.0;
  Matrix cc(2, 2, 2), aa(2, 2, 2), bb(2, 2, 2);
  QelErrorRecord fail = quiet_record();
  f04aec(2, 2, s.data(), 2, b.data(), b.td, cc.data(), 2, aa.data(), 2, bb.data(), 2, &fail);
  EXPECT_STREQ(fail.message, kSingular);
}

TEST(F01aac, Inverses) {
  // A general matrix, the Pascal matrix (its inverse has integer entries)
  // and a scaled Hilbert matrix, each against its exact inverse, to the
  // accuracy its condition allows.
  struct Case {
    const char *name;
    Matrix a;
    std::function<double(int, int)> inv;
    double tolerance;
  };
  std::vector<Case> cases;
  cases.push_back({"general", Matrix::from(ref::kGeneralA), ref_of(ref::kGeneralInv), 1e-13});
  cases.push_back({"pascal 8", Matrix::from(ref::kPascal8), ref_of(ref::kPascal8Inv), 1e-9});
  cases.push_back({"hilbert 6", Matrix::from(ref::kHilbert6), ref_of(ref::kHilbert6Inv), 1e-8});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.a.rows;
    Matrix x(n, n, n + 1);
    QelErrorRecord fail = quiet_record();
    f01aac(c.a.data(), c.a.td, n, x.data(), x.td, &fail);
    ASSERT_EQ(fail.code, 0);
    lu_test::expect_block_close(x, c.inv, n, n, c.tolerance, "inverse");
    EXPECT_TRUE(x.padding_intact());
  }
  // The identity: x = I and a unchanged.
  Matrix a = identity(4);
  const Matrix a0 = a;
  Matrix x(4, 4, 5);
  QelErrorRecord fail = quiet_record();
  f01aac(a.data(), a.td, 4, x.data(), x.td, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(a.v, a0.v);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(x(i, j), i == j ? 1.0 : 0.0);
}

TEST(F01aac, Failures) {
  Matrix a = identity(2);
  Matrix x(2, 2, 2);
  struct Sizes {
    int n = 2, tda = 2, tdx = 2;
  };
  check_failures(
      Sizes{},
      [&](Sizes &c) {
        QelErrorRecord fail = quiet_record();
        f01aac(a.data(), c.tda, c.n, x.data(), c.tdx, &fail);
        return fail;
      },
      {
          {set(&Sizes::n, 0), {{}, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Sizes::tda, 1),
           {{}, "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."}},
          {set(&Sizes::tda, 3).set(&Sizes::tdx, 1),
           {{}, "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while n =  2.\n  These parameters must satisfy tdx >= n."}},
      });
  Matrix s(2, 2, 2);
  s(0, 0) = s(0, 1) = s(1, 0) = s(1, 1) = 2.0;
  QelErrorRecord fail = quiet_record();
  f01aac(s.data(), 2, 2, x.data(), 2, &fail);
  EXPECT_STREQ(fail.message, kSingular);
}

}  // namespace QEL_UNITY_ID
}  // namespace

namespace {
namespace QEL_UNITY_ID {

// A null array that a call of that size would use is refused by name
// before anything is done; zero-size calls report their size instead.
TEST(LuNullArguments, AreRefusedByName) {
  double m[4] = {4, 0, 0, 4}, v[2] = {1, 1}, w[2] = {}, u[2] = {}, det = 0.0;
  int dete = 0, iter = 0;
  struct Call {
    const char *message;
    std::function<void(QelErrorRecord *)> run;
  } calls[] = {
      {"parameter pivot", [&](QelErrorRecord *f) { f03afc(2, m, 2, nullptr, &det, &dete, f); }},
      {"parameter c", [&](QelErrorRecord *f) { f04aec(2, 1, m, 2, v, 1, nullptr, 1, w, 2, u, 1, f); }},
      {"parameter x", [&](QelErrorRecord *f) { f01aac(m, 2, 2, nullptr, 2, f); }},
      {"parameter det", [&](QelErrorRecord *f) { f03abc(m, 2, 2, nullptr, w, f); }},
      {"parameter bb", [&](QelErrorRecord *f) { f04asc(m, 2, v, 2, w, u, nullptr, f); }},
      {"parameter z", [&](QelErrorRecord *f) { f01acc(1, m, 1, w, 1, nullptr, &iter, f); }},
      {"parameter iter", [&](QelErrorRecord *f) { f04afc(2, 1, m, 2, v, v, 1, w, 1, u, 1, nullptr, f); }},
  };
  for (const auto &c : calls) {
    QelErrorRecord fail = quiet_record();
    c.run(&fail);
    EXPECT_EQ(fail.code, QE_BAD_PARAM);
    EXPECT_EQ(std::string(fail.message), std::string("QE_BAD_PARAM:\n  On entry, ") + c.message + " had an illegal value.");
  }
  EXPECT_EQ(m[0], 4.0);
  QelErrorRecord fail = quiet_record();
  f01adc(0, nullptr, 0, &fail);
  EXPECT_EQ(fail.code, QE_INT_ARG_LT);
}

}  // namespace QEL_UNITY_ID
}  // namespace
