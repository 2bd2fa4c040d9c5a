// Cholesky factorisation, determinant, solution, refinement, driver, and
// the inverse in the (n+1)-row layout, plain and refined (f03aec, f03abc,
// f04agc, f04afc, f04asc, f01adc, f01acc).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "linalg/lu/qel_lu.h"
#include "lu_reference.h"
#include "lu_test_support.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using lu_test::Matrix;
using lu_test::quiet_record;
using lu_test::ref_of;
namespace ref = lu_reference;
using qel::testing::check_failures;
using qel::testing::set;

// The "full accuracy" checks below allow a relative error of 4 * kEps, that is, four unit
// roundoffs of a double.
constexpr double kEps = DBL_EPSILON / 2;  // 2^-53
// The messages are compared with EXPECT_STREQ, so the error-name prefix, the line breaks and the
// two-space indents must match exactly.
constexpr const char *kNotPosDef =
    "QE_NOT_POS_DEF:\n  The matrix is not positive-definite, possibly due to rounding errors.";
constexpr const char *kIterFail =
    "QE_ITER_FAIL_CONV:\n  The iterative refinement fails to converge,\n  i.e. the matrix A is too ill-conditioned.";

// A symmetric matrix given by its upper triangle, the strict lower
// triangle holding `lower` (the routines must not read it).
template <std::size_t N>
Matrix upper_of(const double (&m)[N][N], double lower, int extra_rows = 0, int pad = 1) {
  const int n = static_cast<int>(N);
  // The row stride is n + pad, so the default gives tda = n + 1 and exercises a stride larger than
  // the order; rows from n onwards (extra_rows) exist for the (n+1)-row inverse layout.
  Matrix a(n + extra_rows, n, n + pad);
  for (int i = 0; i < n + extra_rows; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = (i < n && j >= i) ? m[i][j] : lower;
  return a;
}

Matrix ones(int n) {
  // A single column with stride 2, so the right-hand side's stride exceeds nrhs = 1.
  Matrix m(n, 1, 2);
  for (int i = 0; i < n; ++i) m(i, 0) = 1.0;
  return m;
}

// U^T U with U unit upper triangular holding -0.9 above the diagonal:
// positive-definite, with pivots of 1 but a condition of about 1.9^(2n).
Matrix ill_conditioned(int n, int extra_rows = 0) {
  Matrix a(n + extra_rows, n, n);
  // The strict lower triangle and any extra rows stay zero; only the upper triangle is filled.
  for (int i = 0; i < n + extra_rows; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double s = 0.0;
      // s is (U^T U)(i, j) = sum over k <= i of U(k, i) U(k, j), with U(k, k) = 1 and U(k, j) =
      // -0.9 for k < j; for example, (0, 1) gives -0.9 and (1, 1) gives 0.81 + 1 = 1.81.
      for (int k = 0; k <= i; ++k) s += (k == i ? 1.0 : -0.9) * (k == j ? 1.0 : -0.9);
      a(i, j) = s;
    }
  return a;
}

// The values -99 and, once factorise fills p, -5 are sentinels, so a test can tell whether the
// routine wrote them.
struct Factor {
  std::vector<double> p;
  double det1 = -99.0;
  int dete = -99;
  QelErrorRecord fail = quiet_record();
};

Factor factorise(Matrix &a, int n) {
  Factor f;
  f.p.assign(static_cast<std::size_t>(n), -5.0);
  f03aec(n, a.data(), a.td, f.p.data(), &f.det1, &f.dete, &f.fail);
  return f;
}

// A = 4 gives L = 2 and p = 1/2; det = 4 is returned as 0.25 * 2^4, with det1 in [1/16, 1) and
// dete a multiple of 4.
TEST(F03aec, HandCase) {
  Matrix a(1, 1, 1);
  a(0, 0) = 4.0;
  Factor f = factorise(a, 1);
  EXPECT_EQ(f.fail.code, 0);
  EXPECT_EQ(a(0, 0), 4.0);
  EXPECT_EQ(f.p[0], 0.5);
  EXPECT_EQ(f.det1, 0.25);
  EXPECT_EQ(f.dete, 4);
  double det = -1.0, p = 0.0;
  QelErrorRecord fail = quiet_record();
  // The diagonal of A is kept by f03aec, so the same array, with tda = 1, still describes A = 4
  // and f03abc returns 4 unscaled.
  f03abc(a.data(), 1, 1, &det, &p, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(det, 4.0);
}

// L L^T = A, with A's upper triangle and diagonal kept; the lower triangle
// of the input is not read.
TEST(F03aec, FactorAndDeterminant) {
  // A lower triangle of 1e30 would spoil the factor if it were read.
  Matrix a = upper_of(ref::kSpdA, 1e30);
  const Matrix a0 = a;
  const int n = a.rows;
  Factor f = factorise(a, n);
  ASSERT_EQ(f.fail.code, 0);
  EXPECT_NEAR(f.det1, ref::kSpdDet1, 1e-14);
  EXPECT_EQ(f.dete, ref::kSpdDete);
  // L is rebuilt from the output: its diagonal is 1/p[i], the strict lower triangle is read from
  // a, and the upper part is zero.
  auto l = [&](int i, int j) { return i == j ? 1.0 / f.p[i] : (i > j ? a(i, j) : 0.0); };
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      EXPECT_EQ(a(i, j), a0(i, j));
      double s = 0.0;
      // Since i <= j, only k <= i contributes to (L L^T)(i, j), which is compared with the
      // original upper triangle.
      for (int k = 0; k <= i; ++k) s += l(i, k) * l(j, k);
      worst = std::max(worst, std::fabs(s - ref::kSpdA[i][j]));
    }
  EXPECT_LE(worst, 1e-13);
  // With a different lower fill, the same p, det1 and whole array show that every element below
  // the diagonal is overwritten and none is read.
  Matrix b = upper_of(ref::kSpdA, -3.0);
  Factor g = factorise(b, n);
  EXPECT_EQ(g.p, f.p);
  EXPECT_EQ(g.det1, f.det1);
  EXPECT_EQ(b.v, a.v);
  EXPECT_TRUE(a.padding_intact());
}

TEST(F03aec, Failures) {
  // A zero or negative leading element is refused at the first step,
  // whatever follows; det1 includes the failing pivot.
  for (double lead : {0.0, -2.0, std::nan("")}) {
    Matrix a(2, 2, 2);
    a(0, 0) = lead;
    a(0, 1) = 0.0;
    a(1, 1) = 1.0;
    Factor f = factorise(a, 2);
    EXPECT_EQ(f.fail.code, QE_NOT_POS_DEF);
    EXPECT_STREQ(f.fail.message, kNotPosDef);
    EXPECT_EQ(f.p[0], -5.0);
  }
  Matrix a(2, 2, 2);
  a(0, 0) = 1.0;
  a(0, 1) = 2.0;
  a(1, 1) = 1.0;
  // For [[1, 2], [2, 1]], L(0, 0) = 1 and L(1, 0) = 2, so the second pivot is 1 - 4 = -3 and is
  // refused; det1 = -3/16 with dete = 4.
  Factor f = factorise(a, 2);
  EXPECT_EQ(f.fail.code, QE_NOT_POS_DEF);
  EXPECT_EQ(f.p[0], 1.0);
  EXPECT_EQ(f.det1, -0.1875);  // 1/16 * (1 - 4)
  EXPECT_EQ(f.dete, 4);
  // The sizes: the message of each, det1 not written.
  struct Sizes {
    int n = 2, tda = 2;
  };
  // Each row changes one size from the legal defaults in Sizes and expects its message; det1
  // staying -99 shows that the sizes are checked before anything is written.
  check_failures(
      Sizes{},
      [&a](Sizes &c) {
        std::vector<double> p(2, -5.0);
        double det1 = -99.0;
        int dete = -99;
        QelErrorRecord fail = quiet_record();
        f03aec(c.n, a.data(), c.tda, p.data(), &det1, &dete, &fail);
        EXPECT_EQ(det1, -99.0);
        return fail;
      },
      {
          {set(&Sizes::n, 0), {{}, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Sizes::tda, 1),
           {{}, "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."}},
      });
}

TEST(F03abc, DeterminantAndItsRange) {
  Matrix a = upper_of(ref::kSpdA, 0.0);
  std::vector<double> p(5);
  double det = -1.0;
  QelErrorRecord fail = quiet_record();
  f03abc(a.data(), a.td, 5, &det, p.data(), &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_NEAR(det, ref::kSpdDet, 1e-13 * ref::kSpdDet);
  struct Case {
    double diag;
    int code;
    const char *message;
  } cases[] = {
      {0x1p600, QE_DET_OVERFLOW,
       "QE_DET_OVERFLOW:\n  The value of the determinant is too large to be held in the computer."},
      {0x1p-600, QE_DET_UNDERFLOW,
       "QE_DET_UNDERFLOW:\n  The value of the determinant is too small to be held in the computer."},
      {-1.0, QE_NOT_POS_DEF, kNotPosDef},
      {0x1p500, 0, "QE_NOERROR:\n  No error."},
  };
  for (const auto &c : cases) {
    Matrix d(2, 2, 2);
    d(0, 0) = d(1, 1) = c.diag;
    d(0, 1) = d(1, 0) = 0.0;
    det = -1.0;
    fail = quiet_record();
    f03abc(d.data(), 2, 2, &det, p.data(), &fail);
    EXPECT_EQ(fail.code, c.code);
    EXPECT_STREQ(fail.message, c.message);
    // Only the 2^500 case succeeds, and its determinant is exactly 2^500 squared; the other cases
    // leave the sentinel -1.
    EXPECT_EQ(det, c.code == 0 ? 0x1p1000 : -1.0);  // not written on failure
  }
  // A refusal of the factorisation's sizes is reported as not positive-definite.
  fail = quiet_record();
  // tda = 4 is less than n = 5, yet f03abc reports this size refusal with the
  // not-positive-definite message.
  f03abc(a.data(), 4, 5, &det, p.data(), &fail);
  EXPECT_STREQ(fail.message, kNotPosDef);
}

TEST(F04agc, SolvesFromTheFactor) {
  Matrix a = upper_of(ref::kSpdA, 0.0);
  Factor f = factorise(a, 5);
  ASSERT_EQ(f.fail.code, 0);
  const Matrix a1 = a;
  std::vector<double> expected_p;
  // After the solve, p is expected to hold 1/(1/v) for each factor entry v, which may differ in
  // the last bit from v.
  for (double v : f.p) expected_p.push_back(1.0 / (1.0 / v));
  Matrix b = Matrix::from(ref::kSpdB, 1);
  const Matrix b0 = b;
  // The stride 4 exceeds nrhs = 2, so writes past each row's columns would be detected.
  Matrix x(5, 2, 4);
  QelErrorRecord fail = quiet_record();
  f04agc(5, 2, a.data(), a.td, f.p.data(), b.data(), b.td, x.data(), x.td, &fail);
  EXPECT_EQ(fail.code, 0);
  lu_test::expect_columns_close(x, ref_of(ref::kSpdX), 5, 2, 1e-13, "x");
  EXPECT_EQ(a.v, a1.v);
  EXPECT_EQ(b.v, b0.v);
  EXPECT_EQ(f.p, expected_p);
  EXPECT_TRUE(x.padding_intact());
}

// The sizes of the solvers from the factor form (f04agc, f04afc): the
// message of each; the solution is not written.
struct SolveSizes {
  // Each field is legal by default (tda = 6 > n = 5); each row of solve_size_rows breaks exactly
  // one of them.
  int n = 5, tda = 6, nrhs = 2, tdb = 2, tdx = 2, tdbb = 2;
};

std::vector<qel::testing::FailureRow<SolveSizes, qel::testing::Reported>> solve_size_rows() {
  return {
      {set(&SolveSizes::n, 0), {{}, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
      {set(&SolveSizes::tda, 4),
       {{}, "QE_2_INT_ARG_LT:\n  On entry, tda =  4 while n =  5.\n  These parameters must satisfy tda >= n."}},
      {set(&SolveSizes::nrhs, 0), {{}, "QE_INT_ARG_LT:\n  On entry, nrhs must not be less than 1: nrhs = 0."}},
      {set(&SolveSizes::tdb, 1),
       {{}, "QE_2_INT_ARG_LT:\n  On entry, tdb =  1 while nrhs =  2.\n  These parameters must satisfy tdb >= nrhs."}},
      {set(&SolveSizes::tdx, 1),
       {{}, "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while nrhs =  2.\n  These parameters must satisfy tdx >= nrhs."}},
  };
}

TEST(F04agc, ArgumentChecks) {
  Matrix a = upper_of(ref::kSpdA, 0.0);
  // x is filled with the sentinel 3.0 and sized for any stride tried, so the check after the call
  // catches any write.
  std::vector<double> p(5, 1.0), x(20, 3.0);
  Matrix b = Matrix::from(ref::kSpdB, 1);
  check_failures(
      SolveSizes{},
      [&](SolveSizes &c) {
        QelErrorRecord fail = quiet_record();
        f04agc(c.n, c.nrhs, a.data(), c.tda, p.data(), b.data(), c.tdb, x.data(), c.tdx, &fail);
        EXPECT_EQ(x, std::vector<double>(20, 3.0));
        return fail;
      },
      solve_size_rows());
}

// Refined solutions reach full accuracy, on a scaled Hilbert matrix
// (condition about 1e13) too; bb holds small residuals.
TEST(F04afc, RefinedSolutions) {
  {
    Matrix a = upper_of(ref::kSpdA, 0.0);
    Factor f = factorise(a, 5);
    Matrix b = Matrix::from(ref::kSpdB, 1);
    Matrix x(5, 2, 3), bb(5, 2, 2);
    int iter = -1;
    QelErrorRecord fail = quiet_record();
    f04afc(5, 2, a.data(), a.td, f.p.data(), b.data(), b.td, x.data(), x.td, bb.data(), bb.td, &iter, &fail);
    EXPECT_EQ(fail.code, 0);
    // At least one correction is always counted, even when the first solution is already accurate.
    EXPECT_GE(iter, 1);
    lu_test::expect_columns_close(x, ref_of(ref::kSpdX), 5, 2, 4 * kEps, "x");
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_LE(std::fabs(bb(i, j)), 1e-12);
    EXPECT_TRUE(x.padding_intact());
    EXPECT_TRUE(bb.padding_intact());
  }
  Matrix h = upper_of(ref::kHilbert10, 0.0);
  Factor f = factorise(h, 10);
  ASSERT_EQ(f.fail.code, 0);
  Matrix b = ones(10), x(10, 1, 1), bb(10, 1, 1);
  int iter = -1;
  QelErrorRecord fail = quiet_record();
  f04afc(10, 1, h.data(), h.td, f.p.data(), b.data(), b.td, x.data(), x.td, bb.data(), bb.td, &iter, &fail);
  ASSERT_EQ(fail.code, 0);
  // The Hilbert case needs more than one correction to reach the 4 * kEps bound.
  EXPECT_GT(iter, 1);
  double err = 0.0, big = 0.0;
  for (int i = 0; i < 10; ++i) {
    err = std::max(err, std::fabs(x(i, 0) - ref::kHilbert10OnesX[i]));
    big = std::max(big, std::fabs(ref::kHilbert10OnesX[i]));
  }
  // The error is measured against the largest component of the exact solution, not component by
  // component.
  EXPECT_LE(err / big, 4 * kEps);
}

TEST(F04afc, ArgumentChecks) {
  Matrix a = upper_of(ref::kSpdA, 0.0);
  std::vector<double> p(5, 1.0), b(20, 1.0);
  std::vector<qel::testing::FailureRow<SolveSizes, qel::testing::Reported>> rows = solve_size_rows();
  // f04afc has one size f04agc lacks: the residual stride tdbb must be at least nrhs.
  rows.push_back(
      {set(&SolveSizes::tdbb, 1),
       {{},
        "QE_2_INT_ARG_LT:\n  On entry, tdbb =  1 while nrhs =  2.\n  These parameters must satisfy tdbb >= nrhs."}});
  check_failures(
      SolveSizes{},
      [&](SolveSizes &c) {
        std::vector<double> x(20, 3.0), bb(20, 3.0);
        int iter = -1;
        QelErrorRecord fail = quiet_record();
        f04afc(c.n, c.nrhs, a.data(), c.tda, p.data(), b.data(), c.tdb, x.data(), c.tdx, bb.data(), c.tdbb, &iter,
               &fail);
        EXPECT_EQ(x, std::vector<double>(20, 3.0));
        EXPECT_EQ(bb, std::vector<double>(20, 3.0));
        // iter keeping -1 shows that it is not written when a size is refused.
        EXPECT_EQ(iter, -1);
        return fail;
      },
      rows);
}

TEST(F04asc, DriverOutcomes) {
  // Full accuracy on the scaled Hilbert matrix.
  Matrix h = upper_of(ref::kHilbert10, 0.0);
  std::vector<double> b(10, 1.0), x(10), p(10), bb(10);
  QelErrorRecord fail = quiet_record();
  f04asc(h.data(), h.td, b.data(), 10, x.data(), p.data(), bb.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  double err = 0.0, big = 0.0;
  for (int i = 0; i < 10; ++i) {
    err = std::max(err, std::fabs(x[i] - ref::kHilbert10OnesX[i]));
    big = std::max(big, std::fabs(ref::kHilbert10OnesX[i]));
  }
  EXPECT_LE(err / big, 4 * kEps);
  // Too ill-conditioned for the refinement (condition about 1e33).
  Matrix ill = ill_conditioned(60);
  std::vector<double> b60(60, 1.0), x60(60), p60(60), bb60(60);
  fail = quiet_record();
  f04asc(ill.data(), ill.td, b60.data(), 60, x60.data(), p60.data(), bb60.data(), &fail);
  EXPECT_EQ(fail.code, QE_ITER_FAIL_CONV);
  EXPECT_STREQ(fail.message, kIterFail);
  // Not positive-definite, and a refusal of the factorisation's sizes.
  Matrix neg(2, 2, 2);
  neg(0, 0) = -1.0;
  neg(0, 1) = 0.0;
  neg(1, 1) = 1.0;
  fail = quiet_record();
  f04asc(neg.data(), 2, b.data(), 2, x.data(), p.data(), bb.data(), &fail);
  EXPECT_STREQ(fail.message, kNotPosDef);
  // n = 0 is below 1, and n = 3 exceeds tda = 2; both refusals come back with the
  // not-positive-definite message.
  for (int n : {0, 3}) {
    fail = quiet_record();
    f04asc(neg.data(), 2, b.data(), n, x.data(), p.data(), bb.data(), &fail);
    EXPECT_STREQ(fail.message, kNotPosDef);
  }
}

// The lower triangle of A^-1 at (i+1, j), read back as a full matrix.
double inverse_at(const Matrix &a, int i, int j) { return i >= j ? a(i + 1, j) : a(j + 1, i); }

// A = diag(4, 16) has inverse diag(0.25, 0.0625): 0.25 lands in a(1, 0), the zero (1, 0) of the
// inverse in a(2, 0), and 0.0625 in a(2, 1).
TEST(F01adc, HandCaseAndLayout) {
  Matrix a(3, 2, 3);
  a(0, 0) = 4.0;
  a(0, 1) = 0.0;
  a(1, 1) = 16.0;
  a(1, 0) = 99.0;  // below the diagonal: overwritten, not read
  a(2, 0) = a(2, 1) = 99.0;
  QelErrorRecord fail = quiet_record();
  f01adc(2, a.data(), a.td, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(a(0, 0), 4.0);
  EXPECT_EQ(a(0, 1), 0.0);
  EXPECT_EQ(a(1, 1), 16.0);
  EXPECT_EQ(a(1, 0), 0.25);
  EXPECT_EQ(a(2, 0), 0.0);
  EXPECT_EQ(a(2, 1), 0.0625);
  EXPECT_TRUE(a.padding_intact());
}

TEST(F01adc, Inverses) {
  struct Case {
    const char *name;
    Matrix a;
    std::function<double(int, int)> inv;
    int n;
    double tolerance;
  };
  std::vector<Case> cases;
  // The extra row provides the (n+1)-row layout; the Pascal and Hilbert cases are ill-conditioned,
  // so f01adc is held only to 1e-8, against 1e-13 for the well-conditioned matrix.
  cases.push_back({"spd", upper_of(ref::kSpdA, 5.0, 1), ref_of(ref::kSpdInv), 5, 1e-13});
  cases.push_back({"pascal 8", upper_of(ref::kPascal8, 5.0, 1), ref_of(ref::kPascal8Inv), 8, 1e-8});
  cases.push_back({"hilbert 6", upper_of(ref::kHilbert6, 5.0, 1), ref_of(ref::kHilbert6Inv), 6, 1e-8});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Matrix a0 = c.a;
    QelErrorRecord fail = quiet_record();
    f01adc(c.n, c.a.data(), c.a.td, &fail);
    ASSERT_EQ(fail.code, 0);
    double err = 0.0, big = 0.0;
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) {
        err = std::max(err, std::fabs(inverse_at(c.a, i, j) - c.inv(i, j)));
        big = std::max(big, std::fabs(c.inv(i, j)));
        // The upper triangle of A in rows 0..n-1 must come back unchanged beside the inverse.
        if (j > i) {
          EXPECT_EQ(c.a(i, j), a0(i, j));
        }
      }
    EXPECT_LE(err / big, c.tolerance);
  }
}

TEST(F01adc, Failures) {
  Matrix a(3, 2, 2);
  a(0, 0) = 0.0;
  a(0, 1) = 1.0;
  a(1, 1) = 1.0;
  QelErrorRecord fail = quiet_record();
  f01adc(2, a.data(), 2, &fail);
  EXPECT_STREQ(fail.message, kNotPosDef);
  struct Sizes {
    int n = 2, tda = 2;
  };
  check_failures(
      Sizes{},
      [](Sizes &c) {
        // Six elements are 3 rows of stride 2, the (n+1)-row layout for n = 2; all stay 3.0 when a
        // size is refused.
        std::vector<double> v(6, 3.0);
        QelErrorRecord fail = quiet_record();
        f01adc(c.n, v.data(), c.tda, &fail);
        EXPECT_EQ(v, std::vector<double>(6, 3.0));
        return fail;
      },
      {
          {set(&Sizes::n, 0), {{}, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Sizes::tda, 1),
           {{}, "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."}},
      });
}

TEST(F01acc, RefinedInverses) {
  // The identity: the first correction is zero.
  {
    Matrix a(4, 3, 3);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) a(i, j) = (i == j || i == j + 1) ? 1.0 : 0.0;
    Matrix b(3, 3, 3);
    std::vector<double> z(3);
    int iter = -1;
    QelErrorRecord fail = quiet_record();
    f01acc(3, a.data(), a.td, b.data(), b.td, z.data(), &iter, &fail);
    EXPECT_EQ(fail.code, 0);
    EXPECT_EQ(iter, 1);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(inverse_at(a, i, j), i == j ? 1.0 : 0.0);
  }
  // Exact inverses: the Pascal matrix (integers) and a scaled Hilbert
  // matrix, to full accuracy.
  struct Case {
    const char *name;
    Matrix a;
    std::function<double(int, int)> inv;
    int n;
  };
  std::vector<Case> cases;
  cases.push_back({"spd", upper_of(ref::kSpdA, 5.0, 1), ref_of(ref::kSpdInv), 5});
  cases.push_back({"pascal 8", upper_of(ref::kPascal8, 5.0, 1), ref_of(ref::kPascal8Inv), 8});
  cases.push_back({"hilbert 10", upper_of(ref::kHilbert10, 5.0, 1), ref_of(ref::kHilbert10Inv), 10});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The stride n + 1 exceeds n, so padding_intact can check that b's workspace rows are not
    // overrun.
    Matrix b(c.n, c.n, c.n + 1);
    std::vector<double> z(static_cast<std::size_t>(c.n));
    int iter = -1;
    QelErrorRecord fail = quiet_record();
    f01acc(c.n, c.a.data(), c.a.td, b.data(), b.td, z.data(), &iter, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    EXPECT_GE(iter, 1);
    double err = 0.0, big = 0.0;
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) {
        err = std::max(err, std::fabs(inverse_at(c.a, i, j) - c.inv(i, j)));
        big = std::max(big, std::fabs(c.inv(i, j)));
      }
    // The refined inverse is held to 4 * kEps, even for the Hilbert matrix of order 10 that f01adc
    // alone could not resolve.
    EXPECT_LE(err / big, 4 * kEps) << err / big;
    EXPECT_TRUE(b.padding_intact());
  }
}

TEST(F01acc, Failures) {
  // Too ill-conditioned for the refinement.
  const int n = 40;
  // For n = 40 the condition is about 1.9^80, roughly 1e22, still far beyond what refinement in
  // double precision can correct.
  Matrix ill = ill_conditioned(n, 1);
  Matrix b(n, n, n);
  std::vector<double> z(n);
  int iter = -1;
  QelErrorRecord fail = quiet_record();
  f01acc(n, ill.data(), ill.td, b.data(), b.td, z.data(), &iter, &fail);
  EXPECT_EQ(fail.code, QE_ITER_FAIL_CONV);
  EXPECT_STREQ(fail.message, kIterFail);
  // iter reports the corrections tried before convergence failed, at least one.
  EXPECT_GE(iter, 1);
  // Not positive-definite.
  Matrix a(3, 2, 2);
  a(0, 0) = -4.0;
  a(0, 1) = 0.0;
  a(1, 1) = 1.0;
  fail = quiet_record();
  f01acc(2, a.data(), 2, b.data(), 2, z.data(), &iter, &fail);
  EXPECT_STREQ(fail.message, kNotPosDef);
  // The sizes, checked before anything is written.
  struct Sizes {
    int n = 2, tda = 2, tdb = 2;
  };
  // The buffers and iter keeping their sentinels show that every size is checked before the
  // matrix, the workspace or the count is touched.
  check_failures(
      Sizes{},
      [](Sizes &c) {
        std::vector<double> v(6, 3.0), w(6, 3.0), zz(2, 3.0);
        int iter = -1;
        QelErrorRecord fail = quiet_record();
        f01acc(c.n, v.data(), c.tda, w.data(), c.tdb, zz.data(), &iter, &fail);
        EXPECT_EQ(v, std::vector<double>(6, 3.0));
        EXPECT_EQ(w, std::vector<double>(6, 3.0));
        EXPECT_EQ(iter, -1);
        return fail;
      },
      {
          {set(&Sizes::n, 0), {{}, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Sizes::tda, 1),
           {{}, "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n."}},
          {set(&Sizes::tdb, 1),
           {{}, "QE_2_INT_ARG_LT:\n  On entry, tdb =  1 while n =  2.\n  These parameters must satisfy tdb >= n."}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
