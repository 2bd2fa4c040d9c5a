// Cholesky-based workers with coded records (F01ADF in both flavours,
// F01ACZ, F01ABF, F03ABF, F04ABF, F04AFF, F04AGF).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "linalg/lu/internal.h"
#include "lu_reference.h"
#include "lu_test_support.h"
#include "testing/failure_table.h"
#include "testing/testing.h"

namespace {
namespace QEL_UNITY_ID {

using lu_test::CMatrix;
using lu_test::expect_columns_close;
using lu_test::ref_of;
using qel::testing::coded_record;
using qel::testing::record_text;
using qel::testing::set;
using qel::testing::soft_failure_output;
using qel::testing::WorkerFailed;
using qel::testing::WorkerOutcome;
namespace ref = lu_reference;

// Half of DBL_EPSILON, the unit roundoff of round-to-nearest doubles (2^-53); every tolerance
// below is a small multiple of it.
constexpr double kEps = DBL_EPSILON / 2;

// A symmetric matrix in an array of n+1 rows: the upper triangle in rows
// 1..n, the rest padding.
template <std::size_t N>
CMatrix upper_in_n_plus_1_rows(const double (&m)[N][N], int extra = 0) {
  // The array has n + 1 rows so that a worker can write the inverse's lower triangle one row below
  // the upper triangle it reads; extra only enlarges the third size argument, which the tests pass
  // on as a.ld.
  const int n = static_cast<int>(N);
  CMatrix a(n + 1, n, n + 1 + extra);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) a(i, j) = m[i][j];
  return a;
}

// The inverse's lower triangle, one row down, against the reference; the
// upper triangle of A still in place.
template <std::size_t N>
void expect_inverse_below(const CMatrix &a, const double (&m)[N][N], const double (&inv)[N][N], double tol) {
  const int n = static_cast<int>(N);
  double err = 0.0, big = 0.0;
  for (int j = 0; j < n; ++j) {
    // The upper triangle must come back bit for bit, so the comparison is exact rather than
    // toleranced.
    for (int i = 0; i <= j; ++i) EXPECT_EQ(a(i, j), m[i][j]);
    for (int i = j; i < n; ++i) {
      // Inverse element (i, j) with i >= j sits at row i + 1. For n = 2, inv[0][0] is at a(1,0),
      // inv[1][0] at a(2,0) and inv[1][1] at a(2,1), the three entries the diagonal case at the
      // end of the first test reads.
      err = std::max(err, std::fabs(a(i + 1, j) - inv[i][j]));
      big = std::max(big, std::fabs(inv[i][j]));
    }
  }
  // The error is measured relative to the largest reference entry, so one tolerance serves
  // matrices of any scale.
  EXPECT_LT(err / big, tol);
}

// U^T U with U unit upper triangular holding -0.9 above the diagonal:
// positive-definite with pivots 1, condition about 1.9^(2n); in `rows`
// rows (n or n+1).
CMatrix ill_conditioned(int n, int rows) {
  // Unlike upper_in_n_plus_1_rows, both triangles are filled, so the result also serves workers
  // that take a square array; with rows = n + 1 the last row keeps its constructed contents.
  CMatrix a(rows, n, rows);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      // Each term is U(k,i)·U(k,j), where U(k,i) is 1 on the diagonal and -0.9 above it. For i = j
      // = 1 the sum is 0.81 + 1 = 1.81, and for (0,1) it is 1·(-0.9) = -0.9.
      for (int k = 0; k <= std::min(i, j); ++k) s += (k == i ? 1.0 : -0.9) * (k == j ? 1.0 : -0.9);
      a(i, j) = s;
    }
  return a;
}

TEST(F01adf, InverseInNPlusOneRowsBothFlavours) {
  // Two leading dimensions, 6 and 8, show that the worker follows the given IA and does not assume
  // exactly n + 1 rows.
  for (int extra : {0, 2}) {
    CMatrix a = upper_in_n_plus_1_rows(ref::kSpdA, extra);
    const int n = 5;
    char errbuf[200];
    int ifail = 1;
    // IFAIL 1 on entry asks for a quiet return; the record goes to errbuf, whose length 200 is
    // passed alongside it.
    qel::F01ADF(&n, a.data(), &a.ld, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    expect_inverse_below(a, ref::kSpdA, ref::kSpdInv, 64 * kEps);
    // The 6 is the n + 1 rows in use, so the check covers only the storage beyond the matrix.
    EXPECT_TRUE(a.padding_intact(6));

    CMatrix b = upper_in_n_plus_1_rows(ref::kSpdA, extra);
    ifail = 1;
    // This flavour takes N and IA by value and has no error buffer, so only IFAIL and the matrix
    // are compared.
    qel::byval::F01ADF(n, b.data(), b.ld, &ifail);
    EXPECT_EQ(ifail, 0);
    expect_inverse_below(b, ref::kSpdA, ref::kSpdInv, 64 * kEps);
  }
  // diag(4, 16): 0.25, 0 and 0.0625 below.
  const double d[2][2] = {{4, 0}, {0, 16}};
  CMatrix a = upper_in_n_plus_1_rows(d);
  const int n = 2;
  char errbuf[200];
  int ifail = 1;
  qel::F01ADF(&n, a.data(), &a.ld, errbuf, 200, &ifail);
  EXPECT_EQ(a(1, 0), 0.25);
  EXPECT_EQ(a(2, 0), 0.0);
  EXPECT_EQ(a(2, 1), 0.0625);
}

TEST(F01adf, FailuresAndRecords) {
  const double neg[2][2] = {{-1, 0}, {0, 1}};
  // record is the coded record expected in errbuf, lines the reference flavour's printed message,
  // and value_line the by-value flavour's message, which is formatted differently.
  struct Case {
    int n, ia, ifail;
    std::string record, lines, value_line;
  } cases[] = {
      {-1, 2, 2, coded_record("F01ADF", 2, 99999, {-1}), " ** On entry, N .lt. 0: N =               -1.\n",
       " ** On entry, N.lt.0: N =               -1\n"},
      {2, 2, 2, coded_record("F01ADF", 2, 99998, {2, 2}),
       " ** On entry, IA .lt. N + 1: IA, N =                2,                2.\n",
       " ** On entry, IA.lt.N + 1: IA, N =                2,               2\n"},
      {2, 3, 1, coded_record("F01ADF", 1, 99997), " ** Matrix A is not positive-definite.\n",
       " ** Matrix A is not positive-definite.\n"},
  };
  // The cases are, in order, N < 0, IA = 2 < N + 1 = 3, and a valid size with a leading -1 pivot
  // that makes the matrix not positive-definite.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record.substr(0, 30));
    CMatrix a = upper_in_n_plus_1_rows(neg);
    char errbuf[200];
    int ifail = 1;
    qel::F01ADF(&c.n, a.data(), &c.ia, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, c.ifail);
    EXPECT_EQ(record_text(errbuf), c.record);
    {
      // With IFAIL -1 the worker prints its message and exit lines; standard output is captured
      // for the lifetime of `out` and compared with the expected text.
      qel::testing::Capture out(STDOUT_FILENO);
      ifail = -1;
      qel::F01ADF(&c.n, a.data(), &c.ia, errbuf, 200, &ifail);
      EXPECT_EQ(out.text(), soft_failure_output(c.lines, "F01ADF", c.ifail));
    }
    ifail = 1;
    // The same cases go through the by-value flavour: first quietly with IFAIL 1, then with IFAIL
    // -1 for its printed output.
    qel::byval::F01ADF(c.n, a.data(), c.ia, &ifail);
    EXPECT_EQ(ifail, c.ifail);
    qel::testing::Capture out(STDOUT_FILENO);
    ifail = -1;
    qel::byval::F01ADF(c.n, a.data(), c.ia, &ifail);
    EXPECT_EQ(out.text(), qel::testing::by_value_soft_failure_output(c.value_line, "F01ADF", c.ifail));
  }
}

TEST(F01abf, RefinedInverseIntoB) {
  struct Case {
    const char *name;
    CMatrix a;
    int n;
    const double *inv;
    double tol;
  };
  // Both matrices are copied into the Case entries, so the worker overwrites those copies and spd
  // and hil stay as built.
  CMatrix spd = upper_in_n_plus_1_rows(ref::kSpdA);
  CMatrix hil = upper_in_n_plus_1_rows(ref::kHilbert6);
  Case cases[] = {{"spd", spd, 5, &ref::kSpdInv[0][0], 4 * kEps}, {"hilbert6", hil, 6, &ref::kHilbert6Inv[0][0], 4 * kEps}};
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // B gets a leading dimension of n + 1, which leaves one padding row for the check at the end
    // of the loop.
    CMatrix b(c.n, c.n, c.n + 1);
    std::vector<double> z(c.n);
    char errbuf[200];
    int ifail = 1;
    qel::F01ABF(c.a.data(), &c.a.ld, &c.n, b.data(), &b.ld, z.data(), errbuf, 200, &ifail);
    ASSERT_EQ(ifail, 0);
    // A successful call still writes a record into errbuf; its text begins with "NONE".
    EXPECT_EQ(record_text(errbuf).substr(0, 4), "NONE");
    double err = 0.0, big = 0.0;
    for (int j = 0; j < c.n; ++j)
      for (int i = j; i < c.n; ++i) {
        // The reference inverse is flattened row-major, so element (i, j) is at i * n + j.
        const double r = c.inv[i * c.n + j];
        // The inverse is also left in A, one row down as F01ADF leaves it, and B must hold exactly
        // the same values.
        EXPECT_EQ(b(i, j), c.a(i + 1, j));
        err = std::max(err, std::fabs(b(i, j) - r));
        big = std::max(big, std::fabs(r));
      }
    // The Hilbert case is held to the same 4 * kEps bound as the well-conditioned one.
    EXPECT_LT(err / big, c.tol);
    EXPECT_TRUE(b.padding_intact(c.n));
  }
}

TEST(F01acz, IdentityStopsAfterOneCorrection) {
  const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  CMatrix a = upper_in_n_plus_1_rows(id);
  CMatrix b(3, 3, 3);
  double z[3];
  const int n = 3;
  const double eps = kEps;
  int l = -1, ifail = 1;
  // L is preset to -1, so the checks below show that the worker wrote it.
  qel::F01ACZ(&n, &eps, a.data(), &a.ld, b.data(), &b.ld, z, &l, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(l, 1);
  for (int j = 0; j < 3; ++j)
    for (int i = j; i < 3; ++i) EXPECT_EQ(a(i + 1, j), i == j ? 1.0 : 0.0);
  // N = 0: nothing to refine.
  const int zero = 0, one = 1;
  double one_elem = 5.0;
  l = -1;
  // With N = 0 a single element and leading dimensions of 1 are enough; the worker still reports
  // success and sets L to 0.
  qel::F01ACZ(&zero, &eps, &one_elem, &one, b.data(), &one, z, &l, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(l, 0);
}

TEST(F01acz, IllConditionedAndNotPositiveDefinite) {
  // Condition about 1e22: the corrections do not halve.
  const int n = 40;
  // For n = 40, 1.9^80 is about 2e22, far beyond what double precision can refine.
  CMatrix a = ill_conditioned(n, n + 1);
  CMatrix b(n, n, n);
  std::vector<double> z(n);
  const double eps = kEps;
  int l = 0, ifail = 1;
  qel::F01ACZ(&n, &eps, a.data(), &a.ld, b.data(), &b.ld, z.data(), &l, &ifail);
  // Failure 2 is the one for refinement that does not converge; L is at least 1 even then.
  EXPECT_EQ(ifail, 2);
  EXPECT_GE(l, 1);
  // Through F01ABF: failure 2 with its two lines.
  CMatrix a2 = ill_conditioned(n, n + 1);
  char errbuf[200];
  qel::testing::Capture out(STDOUT_FILENO);
  ifail = -1;
  // Under F01ABF the same failure prints two message lines and leaves a record in errbuf.
  qel::F01ABF(a2.data(), &a2.ld, &n, b.data(), &b.ld, z.data(), errbuf, 200, &ifail);
  EXPECT_EQ(out.text(),
            soft_failure_output(
                " ** The refinement process failed to converge.\n    The matrix A is ill-conditioned.\n", "F01ABF", 2));
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(record_text(errbuf), coded_record("F01ABF", 2, 99998));
  // The eigenvalues of [[1,2],[2,1]] are 3 and -1, so the matrix is indefinite and the
  // factorization stops at the second pivot.
  const double neg[2][2] = {{1, 2}, {2, 1}};
  CMatrix c = upper_in_n_plus_1_rows(neg);
  const int two = 2;
  ifail = 1;
  // B and z were sized for n = 40 and are reused here for n = 2.
  qel::F01ACZ(&two, &eps, c.data(), &c.ld, b.data(), &b.ld, z.data(), &l, &ifail);
  EXPECT_EQ(ifail, 1);
  CMatrix c2 = upper_in_n_plus_1_rows(neg);
  ifail = 1;
  qel::F01ABF(c2.data(), &c2.ld, &two, b.data(), &b.ld, z.data(), errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(record_text(errbuf), coded_record("F01ABF", 1, 99999));
}

// The sizes are checked before anything is written (failure 3).
TEST(F01acz, SizesRefusedBeforeAnythingIsWritten) {
  // F01ACZ refuses them with failure 3; F01ABF likewise, with the record.
  struct Sizes {
    // The defaults are valid: IA = 3 = N + 1 and IB = N. Each case below changes one field so that
    // exactly one check fails.
    int n = 2, ia = 3, ib = 2;
  };
  qel::testing::check_failures<WorkerFailed>(
      Sizes{},
      [](Sizes &c, const WorkerFailed &e) {
        // Sentinel fills (2.0 in A, -1.0 in B and z, -7 in L) show afterwards that a refused call
        // wrote nothing.
        std::vector<double> a(12, 2.0), b(8, -1.0), z(2, -1.0);
        const double eps = kEps;
        int l = -7, ifail = 1;
        qel::F01ACZ(&c.n, &eps, a.data(), &c.ia, b.data(), &c.ib, z.data(), &l, &ifail);
        // F01ACZ has no error buffer, so only its IFAIL is compared; F01ABF's call below is also
        // checked against the record.
        e.check({ifail});
        EXPECT_EQ(l, -7);
        char errbuf[200];
        ifail = 1;
        qel::F01ABF(a.data(), &c.ia, &c.n, b.data(), &c.ib, z.data(), errbuf, 200, &ifail);
        e.check({ifail, record_text(errbuf)});
        for (double v : a) EXPECT_EQ(v, 2.0);
        for (double v : b) EXPECT_EQ(v, -1.0);
        for (double v : z) EXPECT_EQ(v, -1.0);
      },
      {
          {set(&Sizes::n, -1).set(&Sizes::ia, 2), {3, coded_record("F01ABF", 3, 99997, {-1})}},
          {set(&Sizes::ia, 2), {3, coded_record("F01ABF", 3, 99996, {2, 2})}},
          {set(&Sizes::ib, 1), {3, coded_record("F01ABF", 3, 99995, {1, 2})}},
      });
}

// F01ACZ writes no message records: a failure prints only the exit lines,
// under its own name, and a silent IFAIL prints nothing.
TEST(F01acz, FailurePrintsOnlyTheExitLines) {
  // The three cases give, in order, failure 1 (indefinite), failure 2 (ill-conditioned, n = 40)
  // and failure 3 (N < 0).
  const double neg[2][2] = {{1, 2}, {2, 1}};
  struct Case {
    int n;
    CMatrix a;
    int ierror;
  } cases[] = {
      {2, upper_in_n_plus_1_rows(neg), 1},
      {40, ill_conditioned(40, 41), 2},
      {-1, CMatrix(1, 1, 1), 3},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.ierror);
    // B and z are sized for the largest case, n = 40, and shared by all three.
    CMatrix b(40, 40, 40);
    std::vector<double> z(40);
    const double eps = kEps;
    int l = 0;
    for (const int ifail_in : {-1, 1}) {
      // A fresh copy is taken for each IFAIL value because the worker overwrites A.
      CMatrix a = c.a;
      int ifail = ifail_in;
      qel::testing::Capture out(STDOUT_FILENO);
      qel::F01ACZ(&c.n, &eps, a.data(), &a.ld, b.data(), &b.ld, z.data(), &l, &ifail);
      EXPECT_EQ(ifail, c.ierror);
      // The expected message text is empty: with IFAIL -1 only the exit lines appear under
      // F01ACZ's name, and with IFAIL 1 nothing is printed.
      EXPECT_EQ(out.text(), ifail_in == -1 ? soft_failure_output("", "F01ACZ", c.ierror) : "");
    }
  }
}

// Collects F03ABF's outputs: IFAIL, the determinant, the work vector and the record text.
struct DetResult {
  int ifail;
  double det;
  std::vector<double> wk;
  std::string record;
};

DetResult f03abf(CMatrix &a, double det_on_entry = -5.0) {
  // DET is preset so that a test can see whether it was written. The work vector is filled with -1
  // and has at least one element, so a 0 × 0 call still passes a valid pointer.
  DetResult r{1, det_on_entry, std::vector<double>(std::max(a.cols, 1), -1.0), {}};
  char errbuf[200];
  // a.cols is passed as N, so the matrix is treated as square of that order with leading dimension
  // a.ld.
  qel::F03ABF(a.data(), &a.ld, &a.cols, &r.det, r.wk.data(), errbuf, 200, &r.ifail);
  r.record = record_text(errbuf);
  return r;
}

TEST(F03abf, DeterminantAndFactorForm) {
  const double d[2][2] = {{4, 0}, {0, 9}};
  CMatrix a = CMatrix::from(d);
  DetResult r = f03abf(a);
  EXPECT_EQ(r.ifail, 0);
  // det = 4 · 9 = 36, and wk holds the reciprocals of the Cholesky diagonal: 1/sqrt(4) = 0.5 and
  // 1/sqrt(9) = 1/3.
  EXPECT_EQ(r.det, 36.0);
  EXPECT_EQ(r.wk[0], 0.5);
  EXPECT_DOUBLE_EQ(r.wk[1], 1.0 / 3.0);
  EXPECT_EQ(a(0, 0), 4.0);
  EXPECT_EQ(a(1, 1), 9.0);
  // The factor's strict lower part is 0 / 2 = 0, since A is diagonal.
  EXPECT_EQ(a(1, 0), 0.0);

  CMatrix s = CMatrix::from(ref::kSpdA);
  r = f03abf(s);
  EXPECT_EQ(r.ifail, 0);
  EXPECT_NEAR(r.det, ref::kSpdDet, 64 * kEps * ref::kSpdDet);
  // Factor form: A's upper triangle and diagonal, L strictly below.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i <= j; ++i) EXPECT_EQ(s(i, j), ref::kSpdA[i][j]);
  for (int i = 0; i < 5; ++i) {
    double sum = 0.0;
    for (int k = 0; k < i; ++k) sum += s(i, k) * s(i, k);
    // Row i of A = L·Lᵀ gives a_ii = Σ_{k<i} l_ik² + l_ii², and l_ii = 1 / wk[i] because the
    // diagonal itself is put back to A's.
    EXPECT_NEAR(sum + 1.0 / (r.wk[i] * r.wk[i]), ref::kSpdA[i][i], 64 * kEps * ref::kSpdA[i][i]);
  }

  CMatrix empty(0, 0, 1);
  r = f03abf(empty);
  EXPECT_EQ(r.ifail, 0);
  // The determinant of a 0 × 0 matrix is the empty product, 1.
  EXPECT_EQ(r.det, 1.0);
}

CMatrix two_by_two(const double (*m)[2]) {
  // The leading dimension is 3, one more than the order, so the padding row is exercised.
  CMatrix a(2, 2, 3);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) a(i, j) = m[i][j];
  return a;
}

TEST(F03abf, FailuresAndRecords) {
  // det(over) = 2^1200 exceeds the largest double (about 2^1024), and det(under) = 2^-1200 is
  // below the smallest subnormal, 2^-1074; neg has a negative leading pivot.
  const double big = std::ldexp(1.0, 600), small = std::ldexp(1.0, -600);
  const double over[2][2] = {{big, 0}, {0, big}};
  const double under[2][2] = {{small, 0}, {0, small}};
  const double neg[2][2] = {{-1, 0.5}, {0.5, 3}};
  struct Case {
    const double (*m)[2];
    int ifail;
    double det;
    std::string record, lines;
  } cases[] = {
      {over, 2, 1.0 / qel::qel_safe_range(), coded_record("F03ABF", 2, 99997),
       " ** The value of the determinant is too large to be stored.\n"},
      {under, 3, 0.0, coded_record("F03ABF", 3, 99996),
       " ** The value of the determinant is too small to be stored.\n"},
      {neg, 1, 0.0, coded_record("F03ABF", 1, 99995), " ** Matrix A is not positive-definite.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record.substr(0, 30));
    CMatrix a = two_by_two(c.m);
    DetResult r = f03abf(a);
    EXPECT_EQ(r.ifail, c.ifail);
    EXPECT_EQ(r.det, c.det);
    EXPECT_EQ(r.record, c.record);
    // The diagonal is A's again.
    EXPECT_EQ(a(0, 0), c.m[0][0]);
    EXPECT_EQ(a(1, 1), c.m[1][1]);
    if (c.ifail != 1) {
      // In the overflow and underflow cases the factorization itself succeeds, so wk[0] =
      // 1/sqrt(2^±600) = 2^∓300 exactly.
      EXPECT_EQ(r.wk[0], 1.0 / std::sqrt(c.m[0][0]));
    }
    CMatrix again = two_by_two(c.m);
    char errbuf[200];
    double det = 0.0;
    std::vector<double> wk(2);
    qel::testing::Capture out(STDOUT_FILENO);
    int ifail = -1;
    qel::F03ABF(again.data(), &again.ld, &again.cols, &det, wk.data(), errbuf, 200, &ifail);
    EXPECT_EQ(out.text(), soft_failure_output(c.lines, "F03ABF", c.ifail));
  }
  // Size checks: DET keeps its value.
  double a[4] = {1, 0, 0, 1}, wk[2], det = -5.0;
  char errbuf[200];
  const int minus = -2, two = 2, one = 1;
  int ifail = 1;
  // N = -2 fails the first check, and IA = 1 < N = 2 fails the second; both are failure 4, each
  // with its own record.
  qel::F03ABF(a, &two, &minus, &det, wk, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 4);
  EXPECT_EQ(record_text(errbuf), coded_record("F03ABF", 4, 99999, {-2}));
  ifail = 1;
  qel::F03ABF(a, &one, &two, &det, wk, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 4);
  EXPECT_EQ(record_text(errbuf), coded_record("F03ABF", 4, 99998, {1, 2}));
  // After both refused calls DET still holds its preset -5.
  EXPECT_EQ(det, -5.0);
}

// A NaN or infinite element of the triangle a worker reads makes the matrix
// not positive-definite in every worker, whatever LAPACK does with the NaN
// pivot it would lead to; one outside that triangle is not read.  The
// matrix is tridiag(1, 4, 1), one or two elements of its upper triangle
// replaced.
TEST(CholeskyWorkers, NonFiniteElementIsNotPositiveDefinite) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Bad {
    int i, j;
    double v;
  };
  struct Case {
    const char *what;
    std::vector<Bad> bad;
  } cases[] = {
      {"NaN leading element", {{0, 0, kNaN}}},
      {"NaN off the diagonal", {{1, 2, kNaN}}},
      {"NaN last diagonal element", {{2, 2, kNaN}}},
      {"infinite diagonal element", {{1, 1, kInf}}},
      {"minus infinity off the diagonal", {{0, 1, -kInf}}},
      {"infinite pivot and its column", {{0, 0, kInf}, {0, 1, kInf}}},
  };
  // det(tridiag(1,4,1)) = 4·(16 − 1) − 1·4 = 56, the value the last check in this test expects.
  const double base[3][3] = {{4, 1, 0}, {1, 4, 1}, {0, 1, 4}};
  const int n = 3, one = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double m[3][3];
    std::copy(&base[0][0], &base[0][0] + 9, &m[0][0]);
    // Every replaced entry has i <= j, so only the upper triangle is changed; the symmetric
    // partners below stay finite.
    for (const Bad &b : c.bad) m[b.i][b.j] = b.v;
    char errbuf[200];

    CMatrix inv = upper_in_n_plus_1_rows(m);
    int ifail = 1;
    qel::F01ADF(&n, inv.data(), &inv.ld, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(record_text(errbuf), coded_record("F01ADF", 1, 99997));
    CMatrix inv_value = upper_in_n_plus_1_rows(m);
    ifail = 1;
    qel::byval::F01ADF(n, inv_value.data(), inv_value.ld, &ifail);
    EXPECT_EQ(ifail, 1);

    // F03ABF and F04ABF take the square array without the extra row, so from() is used instead of
    // upper_in_n_plus_1_rows.
    CMatrix det_matrix = CMatrix::from(m);
    DetResult r = f03abf(det_matrix);
    EXPECT_EQ(r.ifail, 1);
    EXPECT_EQ(r.det, 0.0);
    EXPECT_EQ(r.record, coded_record("F03ABF", 1, 99995));
    // The diagonal is A's again (a NaN as a NaN).
    for (int i = 0; i < 3; ++i) {
      // NaN never compares equal to itself, so a NaN diagonal entry is matched with isnan instead.
      EXPECT_TRUE(det_matrix(i, i) == m[i][i] || (std::isnan(det_matrix(i, i)) && std::isnan(m[i][i]))) << i;
    }

    CMatrix solve_matrix = CMatrix::from(m);
    double b[3] = {1, 1, 1}, x[3], bb[3], wk[3];
    ifail = 1;
    // The argument order is A, IA, B, IB, N, M, C, IC, WK, BB, IBB; every leading dimension is 3
    // and there is one right-hand side.
    qel::F04ABF(solve_matrix.data(), &solve_matrix.ld, b, &n, &n, &one, x, &n, wk, bb, &n, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(record_text(errbuf), coded_record("F04ABF", 1, 99992));
  }
  // Below the diagonal F03ABF reads nothing: the factor overwrites it.
  double m[3][3];
  std::copy(&base[0][0], &base[0][0] + 9, &m[0][0]);
  m[2][0] = kNaN;
  CMatrix a = CMatrix::from(m);
  DetResult r = f03abf(a);
  EXPECT_EQ(r.ifail, 0);
  // With the lower triangle ignored, the result is the 56 of the finite tridiagonal matrix.
  EXPECT_NEAR(r.det, 56.0, 64 * kEps * 56.0);
}

TEST(F04abf, RefinedSolutionOfSeveralRightHandSides) {
  CMatrix a = CMatrix::from(ref::kSpdA);
  CMatrix b = CMatrix::from(ref::kSpdB, 1);
  // C and BB get 7 and 6 rows for 5 unknowns, so padding_intact can show that nothing was written
  // past row 5.
  CMatrix c(5, 2, 7), bb(5, 2, 6);
  std::vector<double> wk(5);
  const int n = 5, m = 2;
  char errbuf[200];
  int ifail = 1;
  qel::F04ABF(a.data(), &a.ld, b.data(), &b.ld, &n, &m, c.data(), &c.ld, wk.data(), bb.data(), &bb.ld, errbuf, 200,
              &ifail);
  EXPECT_EQ(ifail, 0);
  expect_columns_close(c, ref_of(ref::kSpdX), 5, 2, 2 * kEps, "x");
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_LT(std::fabs(bb(i, j)), 1e-13);
  EXPECT_TRUE(c.padding_intact(5));
  EXPECT_TRUE(bb.padding_intact(5));
  // The factor is stored in the lower part and WK, but the upper triangle of A must survive
  // unchanged.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i <= j; ++i) EXPECT_EQ(a(i, j), ref::kSpdA[i][j]);

  // M = 0: the factor form only, C untouched.
  CMatrix a0 = CMatrix::from(ref::kSpdA);
  CMatrix c0(5, 2, 7);
  std::vector<double> wk0(5, -1.0);
  const int zero = 0;
  // With M = 0 the factor is still formed into wk0, and it must match the factor wk from the full
  // call to within 4 * kEps.
  qel::F04ABF(a0.data(), &a0.ld, b.data(), &b.ld, &n, &zero, c0.data(), &c0.ld, wk0.data(), bb.data(), &bb.ld,
              errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_TRUE(c0.padding_intact(0));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(wk0[i], wk[i], 4 * kEps * wk[i]);
  // N = 0: nothing is done.
  std::vector<double> w1(1, -1.0);
  // IFAIL enters as the 0 left by the previous call; with N = 0 the work vector keeps its -1.
  qel::F04ABF(a0.data(), &a0.ld, b.data(), &b.ld, &zero, &m, c0.data(), &c0.ld, w1.data(), bb.data(), &bb.ld,
              errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(w1[0], -1.0);
}

TEST(F04abf, FailuresAndRecords) {
  // Not positive-definite (diagonal restored) and ill-conditioned.
  const double neg[2][2] = {{-1, 0}, {0, 1}};
  CMatrix a = CMatrix::from(neg);
  double b[2] = {1, 1}, c[2], bb[2], wk[2];
  const int two = 2, one = 1;
  char errbuf[200];
  int ifail = 1;
  qel::F04ABF(a.data(), &a.ld, b, &two, &two, &one, c, &two, wk, bb, &two, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(record_text(errbuf), coded_record("F04ABF", 1, 99992));
  // The negative diagonal entry is restored after the failure.
  EXPECT_EQ(a(0, 0), -1.0);
  // 1.9^120 is about 3e33, so refinement cannot improve the solution.
  CMatrix h = ill_conditioned(60, 60);
  std::vector<double> hb(60, 1.0), hc(60), hbb(60), hwk(60);
  const int ten = 60;
  {
    qel::testing::Capture out(STDOUT_FILENO);
    ifail = -1;
    qel::F04ABF(h.data(), &h.ld, hb.data(), &ten, &ten, &one, hc.data(), &ten, hwk.data(), hbb.data(), &ten, errbuf,
                200, &ifail);
    EXPECT_EQ(out.text(),
              soft_failure_output(
                  " ** Matrix A is too ill-conditioned;\n    iterative refinement fails to improve the solution.\n",
                  "F04ABF", 2));
  }
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(record_text(errbuf), coded_record("F04ABF", 2, 99993));
  // Size checks in order.
  struct Case {
    // The cases move the failing check one step at a time through N, M, IA, IB, IC and IBB, with
    // every earlier size valid.
    int n, m, ia, ib, ic, ibb;
    std::string record;
  } cases[] = {
      {-1, 1, 1, 1, 1, 1, coded_record("F04ABF", 3, 99999, {-1})},
      {2, -1, 2, 2, 2, 2, coded_record("F04ABF", 3, 99998, {-1})},
      {2, 1, 1, 1, 1, 1, coded_record("F04ABF", 3, 99997, {1, 2})},
      {2, 1, 2, 1, 1, 1, coded_record("F04ABF", 3, 99996, {1, 2})},
      {2, 1, 2, 2, 1, 1, coded_record("F04ABF", 3, 99995, {1, 2})},
      {2, 1, 2, 2, 2, 1, coded_record("F04ABF", 3, 99994, {1, 2})},
      {0, 1, 0, 1, 1, 1, coded_record("F04ABF", 3, 99997, {0, 0})},
  };
  for (const Case &k : cases) {
    ifail = 1;
    qel::F04ABF(a.data(), &k.ia, b, &k.ib, &k.n, &k.m, c, &k.ic, wk, bb, &k.ibb, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 3);
    EXPECT_EQ(record_text(errbuf), k.record);
  }
}

TEST(F04agf, SolvesFromTheFactorFormAndRestoresP) {
  CMatrix a = CMatrix::from(ref::kSpdA);
  std::vector<double> wk(5);
  char errbuf[200];
  {
    // F03ABF supplies the factor form, and its work vector is the P that F04AGF consumes.
    CMatrix f = CMatrix::from(ref::kSpdA);
    DetResult r = f03abf(f);
    ASSERT_EQ(r.ifail, 0);
    a = f;
    wk = r.wk;
  }
  const CMatrix factor = a;
  const std::vector<double> p0 = wk;
  const int n = 5, two = 2;
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CMatrix b = CMatrix::from(ref::kSpdB);
    CMatrix x(5, 2, 6);
    // In mode 1 the right-hand sides are preloaded into X and IB is passed as 0, so B is not the
    // source; in mode 0 they come from B with its real leading dimension.
    if (mode == 1)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) x(i, j) = ref::kSpdB[i][j];
    const int ib = mode == 1 ? 0 : b.ld;
    int ifail = 1;
    qel::F04AGF(&mode, &n, &two, a.data(), &a.ld, wk.data(), b.data(), &ib, x.data(), &x.ld, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    expect_columns_close(x, ref_of(ref::kSpdX), 5, 2, 64 * kEps, "x");
    for (int i = 0; i < 5; ++i) {
      // The expected P is the double reciprocal of the original, which may differ from p0 in the
      // last bit; the worker must leave exactly that value.
      EXPECT_EQ(wk[i], 1.0 / (1.0 / p0[i]));
      for (int j = 0; j < 5; ++j) EXPECT_EQ(a(i, j), factor(i, j));
    }
  }
  // Each size failure: IFAIL 1, the coded record and, with IFAIL -1, the
  // message lines and the exit lines.
  struct Sizes {
    // The defaults are valid, with IR = 1 right-hand side; each case below breaks one size.
    int mode = 0, n = 2, ir = 1, ia = 2, ix = 2, ib = 2;
  };
  // Every F04AGF size failure is IFAIL 1, so the helper builds the expectation from only the
  // record and the message lines.
  auto failed = [](std::string record, const char *lines) {
    return WorkerFailed{1, std::move(record), soft_failure_output(lines, "F04AGF", 1)};
  };
  qel::testing::check_failures<WorkerFailed>(
      Sizes{},
      [&](Sizes &c, const WorkerFailed &e) {
        double x[4], b[4] = {1, 1, 1, 1};
        int ifail = 1;
        qel::F04AGF(&c.mode, &c.n, &c.ir, a.data(), &c.ia, wk.data(), b, &c.ib, x, &c.ix, errbuf, 200, &ifail);
        e.check({ifail, record_text(errbuf)});
        qel::testing::Capture out(STDOUT_FILENO);
        ifail = -1;
        qel::F04AGF(&c.mode, &c.n, &c.ir, a.data(), &c.ia, wk.data(), b, &c.ib, x, &c.ix, errbuf, 200, &ifail);
        // The second call repeats the case with IFAIL -1 and compares the captured output instead
        // of the record.
        e.check({ifail, {}, out.text()});
      },
      {
          {set(&Sizes::n, 0).set(&Sizes::ia, 1).set(&Sizes::ix, 1).set(&Sizes::ib, 1),
           failed(coded_record("F04AGF", 1, 99999, {0}), " ** On entry, N .lt. 1: N =               0.\n")},
          {set(&Sizes::ir, 0),
           failed(coded_record("F04AGF", 1, 99998, {0}), " ** On entry, IR .lt. 1: IR =               0.\n")},
          {set(&Sizes::ia, 1), failed(coded_record("F04AGF", 1, 99997, {1, 2}),
                                      " ** On entry, IA .lt. N:\n    IA =               1, N =               2.\n")},
          {set(&Sizes::ix, 1), failed(coded_record("F04AGF", 1, 99996, {1, 2}),
                                      " ** On entry, IX .lt. N:\n    IX =               1, N =               2.\n")},
          {set(&Sizes::ib, 1), failed(coded_record("F04AGF", 1, 99995, {1, 2}),
                                      " ** On entry, IB .lt. N:\n    IB =               1, N =               2.\n")},
      });
}

// F04AFF's sizes, checked before anything is written (failure 2).
TEST(F04aff, SizesRefusedBeforeAnythingIsWritten) {
  struct Sizes {
    // The defaults are valid; F04AFF refuses N < 1, M < 1, and then IA, IB, IX or IBB below N, all
    // as failure 2.
    int n = 2, m = 1, ia = 2, ib = 2, ix = 2, ibb = 2;
  };
  qel::testing::check_failures<WorkerFailed>(
      Sizes{},
      [](Sizes &c) {
        // A is the identity and P is all ones, so a refusal can only come from the sizes.
        double a[4] = {1, 0, 0, 1}, p[2] = {1, 1}, b[4] = {1, 1, 1, 1}, x[4], bb[4];
        std::fill(x, x + 4, -3.0);
        std::fill(bb, bb + 4, -3.0);
        const double eps = kEps;
        int k = -9, ifail = 1;
        char errbuf[200];
        qel::F04AFF(&c.n, &c.m, a, &c.ia, p, b, &c.ib, &eps, x, &c.ix, bb, &c.ibb, &k, errbuf, 200, &ifail);
        // K, X and BB keep their sentinels, showing that the refusal comes before any output is
        // written.
        EXPECT_EQ(k, -9);
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(x[i], -3.0);
          EXPECT_EQ(bb[i], -3.0);
        }
        return WorkerOutcome{ifail, record_text(errbuf)};
      },
      {
          {set(&Sizes::n, 0).set(&Sizes::ia, 1).set(&Sizes::ib, 1).set(&Sizes::ix, 1).set(&Sizes::ibb, 1),
           {2, coded_record("F04AFF", 2, 99998, {0})}},
          {set(&Sizes::m, 0), {2, coded_record("F04AFF", 2, 99997, {0})}},
          {set(&Sizes::ia, 1), {2, coded_record("F04AFF", 2, 99996, {1, 2})}},
          {set(&Sizes::ib, 1), {2, coded_record("F04AFF", 2, 99995, {1, 2})}},
          {set(&Sizes::ix, 1), {2, coded_record("F04AFF", 2, 99994, {1, 2})}},
          {set(&Sizes::ibb, 1), {2, coded_record("F04AFF", 2, 99993, {1, 2})}},
      });
  // Too ill-conditioned (condition about 1e33): failure 1.
  CMatrix h = ill_conditioned(60, 60);
  // The 60 × 60 factorization itself succeeds; only the refined solve from it is expected to fail.
  DetResult r = f03abf(h);
  ASSERT_EQ(r.ifail, 0);
  std::vector<double> b(60, 1.0), x(60), bb(60);
  const int n = 60, one = 1;
  const double eps = kEps;
  int k = 0, ifail = 1;
  char errbuf[200];
  qel::F04AFF(&n, &one, h.data(), &h.ld, r.wk.data(), b.data(), &n, &eps, x.data(), &n, bb.data(), &n, &k, errbuf,
              200, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(record_text(errbuf), coded_record("F04AFF", 1, 99999));
  // K comes back as at least 2 when the solve gives up with failure 1.
  EXPECT_GE(k, 2);
}

}  // namespace QEL_UNITY_ID
}  // namespace
