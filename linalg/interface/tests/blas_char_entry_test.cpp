// Column-major BLAS entry points with letter options: results with the
// reference meaning of the arguments, letters read by their first character
// in either case, and illegal arguments reported in the entry point's own
// numbering (letter lengths not counted) under the shared report names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "linalg/interface/internal_l2.h"
#include "adapter_reports.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using adapter_reports::expect_values;
using adapter_reports::f06_report;
using adapter_reports::stderr_of;

// Padding and unreferenced elements hold NaN. Because expect_values requires NaN wherever the
// wanted value is NaN, a routine that wrongly reads such an element spreads NaN into its result,
// and one that writes it replaces the NaN; either way the test fails.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A = [1 3 5; 2 4 6] column-major with leading dimension 3 (padding NaN).
const double kA[9] = {1, 2, kNaN, 3, 4, kNaN, 5, 6, kNaN};

// y := 2 A x + 3 y with x all ones: the row sums of A are 9 and 12, so y = (2*9 + 3, 2*12 + 3) =
// (21, 27). "No transpose" passes because only the first character is read.
TEST(LetterEntryPoints, MatrixVectorProductInEitherCase) {
  const double x[3] = {1, 1, 1};
  for (const char *trans : {"N", "n", "No transpose"}) {
    double y[2] = {1, 1};
    // The trailing 1 is the length of the trans letter, passed after every other argument.
    qel::qel_dgemv_char(trans, 2, 3, 2.0, kA, 3, x, 1, 3.0, y, 1, 1);
    expect_values(y, {21, 27}, trans);
  }
  // For real data "C" means the same as "T", so both give A^T x2 = (1 + 4, 3 + 8, 5 + 12) = (5,
  // 11, 17). Beta is 0 and y starts as NaN, so the result also shows that y is not read; the empty
  // stderr shows that no report is printed.
  for (const char *trans : {"T", "t", "C", "c"}) {
    const double x2[2] = {1, 2};
    double y[3] = {kNaN, kNaN, kNaN};
    EXPECT_EQ(stderr_of([&] { qel::qel_dgemv_char(trans, 2, 3, 1.0, kA, 3, x2, 1, 0.0, y, 1, 1); }),
              "");
    expect_values(y, {5, 11, 17}, trans);
  }
}

TEST(LetterEntryPoints, TriangularSolvesAndProducts) {
  // Column-major [2 1; 100 4]: upper triangle [2 1; 0 4], lower [2 0; 100 4].
  const double t[4] = {2, 100, 1, 4};
  double x[2] = {4, 8};
  // Solving [2 1; 0 4] x = (4, 8) gives x2 = 8 / 4 = 2, then x1 = (4 - 1*2) / 2 = 1. The lengths
  // 5, 1 and 8 are those of "Upper", "N" and "Non-unit".
  qel::qel_dtrsv_char("Upper", "N", "Non-unit", 2, t, 2, x, 1, 5, 1, 8);
  expect_values(x, {1, 2}, "solve upper");
  // Multiplying the solution back by the same upper triangle returns (2*1 + 1*2, 4*2) = (4, 8).
  qel::qel_dtrmv_char("u", "n", "n", 2, t, 2, x, 1, 1, 1, 1);
  expect_values(x, {4, 8}, "multiply upper");
  double z[2] = {1, 2};
  // The unit lower triangle is [1 0; 100 1]; the stored diagonal 2 and 4 is ignored, so z = (1,
  // 100*1 + 2) = (1, 102).
  qel::qel_dtrmv_char("L", "N", "U", 2, t, 2, z, 1, 1, 1, 1);
  expect_values(z, {1, 102}, "multiply unit lower");
  // L^T = [1 100; 0 1], so back substitution gives z2 = 102 and z1 = 1 - 100*102 = -10199.
  qel::qel_dtrsv_char("l", "t", "u", 2, t, 2, z, 1, 1, 1, 1);
  expect_values(z, {-10199, 102}, "solve unit lower transposed");

  // Packed upper triangle of [1 2 3; 0 4 5; 0 0 6], column by column.
  const double ap[6] = {1, 2, 4, 3, 5, 6};
  double w[3] = {1, 1, 1};
  // [1 2 3; 0 4 5; 0 0 6] times (1, 1, 1) gives the row sums (6, 9, 6).
  qel::qel_dtpmv_char("U", "N", "N", 3, ap, w, 1, 1, 1, 1);
  expect_values(w, {6, 9, 6}, "packed multiply");
  // Solving with the same packed triangle undoes the product and restores the ones.
  qel::qel_dtpsv_char("U", "N", "N", 3, ap, w, 1, 1, 1, 1);
  expect_values(w, {1, 1, 1}, "packed solve");
}

TEST(LetterEntryPoints, RankUpdates) {
  // A := 2 x y^T + A on a 2 by 3 matrix.
  double a[6] = {1, 1, 1, 1, 1, 1};
  const double x[2] = {1, 2}, y[3] = {1, 0, -1};
  // Column j of the 2 by 3 matrix gains 2 y_j x = y_j (2, 4): column 1 becomes (3, 5), column 2
  // stays (1, 1), and column 3 becomes (-1, -3).
  qel::qel_dger_cm(2, 3, 2.0, x, 1, y, 1, a, 2);
  expect_values(a, {3, 5, 1, 1, -1, -3}, "rank one");

  // Symmetric rank two on the lower triangle only: u = e1, v = e2 adds 1 to
  // (2, 1); the upper element keeps its NaN.
  double s[4] = {0, 0, kNaN, 0};
  const double u[2] = {1, 0}, v[2] = {0, 1};
  // Element (2, 1) sits at index 1 in column-major order and index 2 is the upper element. The
  // trailing 1 is the length of "L".
  qel::qel_dsyr2_char("L", 2, 1.0, u, 1, v, 1, s, 2, 1);
  expect_values(s, {0, 1, kNaN, 0}, "rank two");

  // Packed symmetric rank one on the upper triangle: x x^T with x = (1, 2).
  double ap[3] = {1, 1, 1};
  // For n = 2 the packed upper triangle is (a11, a12, a22), and x x^T = [1 2; 2 4] adds 1, 2 and 4
  // to it.
  qel::qel_dspr_char("U", 2, 1.0, x, 1, ap, 1);
  expect_values(ap, {2, 3, 5}, "packed rank one");

  // C := A A^T (upper) with A = (1, 2)^T: [1 2; 2 4].
  const double k1[2] = {1, 2};
  double c[4] = {kNaN, 77, kNaN, kNaN};
  // The upper triangle sits at indices 0, 2 and 3. Index 1 is below the diagonal and must keep its
  // 77, and the NaN start with beta 0 shows that C is not read.
  qel::qel_dsyrk_char("U", "N", 2, 1, 1.0, k1, 2, 0.0, c, 2, 1, 1);
  expect_values(c, {1, 77, 2, 4}, "rank k");
  // C := A B^T + B A^T (lower) with B = (3, 4)^T.
  const double k2[2] = {3, 4};
  double d[4] = {0, 0, 55, 0};
  // A B^T + B A^T = [2*1*3, 1*4 + 2*3; 10, 2*2*4] = [6 10; 10 16]. Only the lower indices 0, 1 and
  // 3 are written, and the upper index 2 keeps its 55.
  qel::qel_dsyr2k_char("L", "N", 2, 1, 1.0, k1, 2, k2, 2, 0.0, d, 2, 1, 1);
  expect_values(d, {6, 10, 55, 16}, "rank 2k");
}

TEST(LetterEntryPoints, SymmetricAndMatrixProducts) {
  // Upper triangle of [1 2; 2 3] column-major; the lower element is NaN.
  const double s[4] = {1, kNaN, 2, 3};
  const double x[2] = {1, 1};
  double y[2] = {kNaN, kNaN};
  // Only the upper triangle may be read: [1 2; 2 3] times (1, 1) is (3, 5), and reading the NaN
  // lower element would turn y into NaN.
  qel::qel_dsymv_char("U", 2, 1.0, s, 2, x, 1, 0.0, y, 1, 1);
  expect_values(y, {3, 5}, "symmetric");

  // Column-major A = [1 3; 2 4], B = [5 7; 6 8]: A B = [23 31; 34 46].
  const double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  double c[4] = {kNaN, kNaN, kNaN, kNaN};
  qel::qel_dgemm_char("N", "n", 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2, 1, 1);
  expect_values(c, {23, 34, 31, 46}, "A B");
  // A^T = [1 2; 3 4] times B = [5 7; 6 8] gives [17 23; 39 53], which is {17, 39, 23, 53} in
  // column-major order.
  qel::qel_dgemm_char("T", "N", 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2, 1, 1);
  expect_values(c, {17, 39, 23, 53}, "A^T B");

  // Upper triangle of [2 1; 100 4] (column-major {2, 100, 1, 4}).
  const double t[4] = {2, 100, 1, 4};
  double m[4] = {1, 0, 0, 1};
  // With B the identity the product is just the upper triangle [2 1; 0 4], so the 100 below the
  // diagonal must not appear.
  qel::qel_dtrmm_char("L", "U", "N", "N", 2, 2, 1.0, t, 2, m, 2, 1, 1, 1, 1);
  expect_values(m, {2, 0, 1, 4}, "T B");
  // B now holds T, so 2 T^-1 T = 2I. The lengths 4, 5, 2 and 3 are those of the four words.
  qel::qel_dtrsm_char("Left", "Upper", "No", "Non", 2, 2, 2.0, t, 2, m, 2, 4, 5, 2, 3);
  expect_values(m, {2, 0, 0, 2}, "2 T^-1 B");
  double r[4] = {1, 0, 0, 1};
  // The right side with a unit lower triangle: L = [1 0; 100 1] and L^-1 = [1 0; -100 1], which is
  // {1, -100, 0, 1} in column-major order.
  qel::qel_dtrsm_char("r", "l", "n", "u", 2, 2, 1.0, t, 2, r, 2, 1, 1, 1, 1);
  expect_values(r, {1, -100, 0, 1}, "B L^-1");
}

// Each case pairs a label for the failure message with the report name and parameter number
// expected on stderr and the call that should provoke that report.
struct ReportCase {
  const char *what;
  std::string name;
  int number;
  std::function<void()> call;
};

// Each call breaks exactly one argument. Lda, ldb and ldc fail when they are smaller than the row
// count the column-major layout needs: in the dgemv case m = 3 exceeds lda = 2. Some report names
// end in a space, and the exact string comparison requires that space.
TEST(LetterEntryPoints, EachIllegalArgumentIsReportedInTheEntryPointsOwnNumbering) {
  double a[16] = {}, x[4] = {}, y[4] = {};
  const double ca[16] = {};
  const std::vector<ReportCase> cases = {
      {"dgemv trans", "f06pac/dgemv", 1,
       [&] { qel::qel_dgemv_char("X", 2, 2, 1, ca, 2, x, 1, 0, y, 1, 1); }},
      {"dgemv lda", "f06pac/dgemv", 6,
       [&] { qel::qel_dgemv_char("T", 3, 2, 1, ca, 2, x, 1, 0, y, 1, 1); }},
      {"dgemv incy", "f06pac/dgemv", 11,
       [&] { qel::qel_dgemv_char("N", 2, 2, 1, ca, 2, x, 1, 0, y, 0, 1); }},

      {"dtrsv uplo", "f06pjc/dtrsv ", 1,
       [&] { qel::qel_dtrsv_char("X", "N", "N", 2, ca, 2, x, 1, 1, 1, 1); }},
      {"dtrsv diag", "f06pjc/dtrsv ", 3,
       [&] { qel::qel_dtrsv_char("U", "N", "L", 2, ca, 2, x, 1, 1, 1, 1); }},
      {"dtrsv lda", "f06pjc/dtrsv ", 6,
       [&] { qel::qel_dtrsv_char("U", "N", "N", 2, ca, 0, x, 1, 1, 1, 1); }},
      {"dtrsv incx", "f06pjc/dtrsv ", 8,
       [&] { qel::qel_dtrsv_char("U", "N", "N", 2, ca, 2, x, 0, 1, 1, 1); }},
      {"dtrmv trans", "f06pfc/dtrmv ", 2,
       [&] { qel::qel_dtrmv_char("U", "U", "N", 2, ca, 2, x, 1, 1, 1, 1); }},
      {"dtrmv x", "f06pfc/dtrmv ", 7,
       [&] { qel::qel_dtrmv_char("U", "N", "N", 2, ca, 2, nullptr, 1, 1, 1, 1); }},
      {"dtpsv n", "f06plc/dtpsv", 4,
       [&] { qel::qel_dtpsv_char("U", "N", "N", -1, ca, x, 1, 1, 1, 1); }},
      {"dtpsv ap", "f06plc/dtpsv", 5,
       [&] { qel::qel_dtpsv_char("U", "N", "N", 2, nullptr, x, 1, 1, 1, 1); }},
      {"dtpmv incx", "f06phc/dtpmv ", 7,
       [&] { qel::qel_dtpmv_char("L", "T", "U", 2, ca, x, 0, 1, 1, 1); }},

      {"dger m", "f06pmc/dger", 1, [&] { qel::qel_dger_cm(-1, 2, 1, x, 1, y, 1, a, 2); }},
      {"dger incx", "f06pmc/dger", 5, [&] { qel::qel_dger_cm(2, 2, 1, x, 0, y, 1, a, 2); }},
      {"dger a", "f06pmc/dger", 8, [&] { qel::qel_dger_cm(2, 2, 1, x, 1, y, 1, nullptr, 2); }},
      {"dger lda", "f06pmc/dger", 9, [&] { qel::qel_dger_cm(3, 2, 1, x, 1, y, 1, a, 2); }},

      {"dsymv uplo", "f06pcc/dsymv ", 1,
       [&] { qel::qel_dsymv_char("N", 2, 1, ca, 2, x, 1, 0, y, 1, 1); }},
      {"dsymv incy", "f06pcc/dsymv ", 10,
       [&] { qel::qel_dsymv_char("U", 2, 1, ca, 2, x, 1, 0, y, 0, 1); }},
      {"dsyr2 y", "f06prc/dsyr2", 6,
       [&] { qel::qel_dsyr2_char("U", 2, 1, x, 1, nullptr, 1, a, 2, 1); }},
      {"dsyr2 a", "f06prc/dsyr2", 8,
       [&] { qel::qel_dsyr2_char("U", 2, 1, x, 1, y, 1, nullptr, 2, 1); }},
      {"dsyr2 lda", "f06prc/dsyr2", 9,
       [&] { qel::qel_dsyr2_char("L", 3, 1, x, 1, y, 1, a, 2, 1); }},
      {"dspr incx", "f06pqc/dspr", 5, [&] { qel::qel_dspr_char("U", 2, 1, x, 0, a, 1); }},
      {"dspr ap", "f06pqc/dspr", 6, [&] { qel::qel_dspr_char("U", 2, 1, x, 1, nullptr, 1); }},

      {"dsyrk trans", "f06ypc/dsyrk", 2,
       [&] { qel::qel_dsyrk_char("U", "X", 2, 2, 1, ca, 2, 0, a, 2, 1, 1); }},
      {"dsyrk ldc", "f06ypc/dsyrk", 10,
       [&] { qel::qel_dsyrk_char("U", "N", 2, 2, 1, ca, 2, 0, a, 1, 1, 1); }},
      {"dsyr2k b", "f06yrc/dsyr2k", 8,
       [&] { qel::qel_dsyr2k_char("U", "N", 2, 2, 1, ca, 2, nullptr, 2, 0, a, 2, 1, 1); }},
      {"dgemm transa", "f06yac/dgemm", 1,
       [&] { qel::qel_dgemm_char("Y", "N", 2, 2, 2, 1, ca, 2, ca, 2, 0, a, 2, 1, 1); }},
      {"dgemm ldb", "f06yac/dgemm", 10,
       [&] { qel::qel_dgemm_char("N", "N", 2, 2, 3, 1, ca, 2, ca, 2, 0, a, 2, 1, 1); }},
      {"dtrsm side", "f06yjc/dtrsm", 1,
       [&] { qel::qel_dtrsm_char("B", "U", "N", "N", 2, 2, 1, ca, 2, a, 2, 1, 1, 1, 1); }},
      {"dtrsm lda", "f06yjc/dtrsm", 9,
       [&] { qel::qel_dtrsm_char("R", "U", "N", "N", 2, 3, 1, ca, 2, a, 2, 1, 1, 1, 1); }},
      {"dtrmm uplo", "f06yfc/dtrmm", 2,
       [&] { qel::qel_dtrmm_char("L", "R", "N", "N", 2, 2, 1, ca, 2, a, 2, 1, 1, 1, 1); }},
      {"dtrmm ldb", "f06yfc/dtrmm", 11,
       [&] { qel::qel_dtrmm_char("L", "U", "N", "N", 2, 2, 1, ca, 2, a, 1, 1, 1, 1, 1); }},
  };
  for (const ReportCase &c : cases) {
    // The whole captured text is compared, so any extra output also fails the case.
    EXPECT_EQ(stderr_of(c.call), f06_report(c.name, c.number)) << c.what;
  }
}

// A null letter pointer must give the same report as an unknown letter in that position.
TEST(LetterEntryPoints, NullLetterIsReportedLikeAnUnknownOne) {
  double a[16] = {}, x[4] = {}, y[4] = {7, 8};
  const double ca[16] = {};
  const std::vector<ReportCase> cases = {
      {"dgemv trans", "f06pac/dgemv", 1,
       [&] { qel::qel_dgemv_char(nullptr, 2, 2, 1, ca, 2, x, 1, 0, y, 1, 1); }},
      {"dtrsv diag", "f06pjc/dtrsv ", 3,
       [&] { qel::qel_dtrsv_char("U", "N", nullptr, 2, ca, 2, x, 1, 1, 1, 1); }},
      {"dtpmv uplo", "f06phc/dtpmv ", 1,
       [&] { qel::qel_dtpmv_char(nullptr, "N", "N", 2, ca, x, 1, 1, 1, 1); }},
      {"dspr uplo", "f06pqc/dspr", 1,
       [&] { qel::qel_dspr_char(nullptr, 2, 1, x, 1, a, 1); }},
      {"dsyrk trans", "f06ypc/dsyrk", 2,
       [&] { qel::qel_dsyrk_char("U", nullptr, 2, 2, 1, ca, 2, 0, a, 2, 1, 1); }},
      {"dgemm transb", "f06yac/dgemm", 2,
       [&] { qel::qel_dgemm_char("N", nullptr, 2, 2, 2, 1, ca, 2, ca, 2, 0, a, 2, 1, 1); }},
      {"dtrsm side", "f06yjc/dtrsm", 1,
       [&] { qel::qel_dtrsm_char(nullptr, "U", "N", "N", 2, 2, 1, ca, 2, a, 2, 1, 1, 1, 1); }},
      {"dtrmm transa", "f06yfc/dtrmm", 3,
       [&] { qel::qel_dtrmm_char("L", "U", nullptr, "N", 2, 2, 1, ca, 2, a, 2, 1, 1, 1, 1); }},
  };
  for (const ReportCase &c : cases) {
    EXPECT_EQ(stderr_of(c.call), f06_report(c.name, c.number)) << c.what;
  }
  // Of these calls only the dgemv one can write y, so y must still hold its starting values.
  expect_values(y, {7, 8}, "y after a rejected product");
}

TEST(LetterEntryPoints, ARejectedCallChangesNothing) {
  const double x[2] = {1, 1};
  double y[2] = {7, 8};
  // Without the rejection, beta = 0 would overwrite y with A x.
  EXPECT_EQ(stderr_of([&] { qel::qel_dgemv_char("X", 2, 2, 1.0, kA, 3, x, 1, 0.0, y, 1, 1); }),
            f06_report("f06pac/dgemv", 1));
  expect_values(y, {7, 8}, "y after a rejected product");
}

}  // namespace QEL_UNITY_ID
}  // namespace
