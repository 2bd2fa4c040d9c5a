// The f06 adapters: each computes its BLAS operation on row-major data
// (packed triangles column by column) with its fixed arguments, and an
// illegal argument gives exactly one printed report that numbers the
// argument in the adapter's own list, with no other effect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "linalg/interface/qel_f06.h"
#include "adapter_reports.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using adapter_reports::expect_values;
using adapter_reports::f06_report;
using adapter_reports::stderr_of;

// Fills elements the adapters must neither read nor keep: padding, entries outside a triangle, and
// outputs that beta 0 overwrites; any use of them would turn an expected value into NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares only the first want.size() elements, real and imaginary parts separately.
void expect_complex(const QelComplex *got, std::vector<QelComplex> want, const char *what) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].re, want[i].re) << what << " element " << i;
    EXPECT_DOUBLE_EQ(got[i].im, want[i].im) << what << " element " << i;
  }
}

// ---- Results of legal calls (nothing printed).

TEST(F06Adapters, MatrixVectorProduct) {
  // A = [1 2 3; 4 5 6], row stride 4 (the padding is never read).
  const double a[8] = {1, 2, 3, kNaN, 4, 5, 6, kNaN};
  const double x[3] = {1, 1, 1};
  double y[2] = {1, 1};
  // y := 2 A x + 3 y: A x = (6, 15), so y = (12 + 3, 30 + 3) = (15, 33); a legal call prints
  // nothing.
  EXPECT_EQ(stderr_of([&] { f06pac(NoTranspose, 2, 3, 2.0, a, 4, x, 1, 3.0, y, 1); }), "");
  expect_values(y, {15, 33}, "A x");
  const double x2[2] = {1, 2};
  double y2[3] = {kNaN, kNaN, kNaN};
  // With beta 0 the NaN in y2 must be overwritten, not scaled: A^T (1, 2) = (1 + 8, 2 + 10, 3 +
  // 12).
  f06pac(Transpose, 2, 3, 1.0, a, 4, x2, 1, 0.0, y2, 1);
  expect_values(y2, {9, 12, 15}, "A^T x");
  double y3[3] = {0, 0, 0};
  // For real data the conjugate transpose gives the same result as the transpose.
  f06pac(ConjugateTranspose, 2, 3, 1.0, a, 4, x2, 1, 0.0, y3, 1);
  expect_values(y3, {9, 12, 15}, "A^H x");
}

TEST(F06Adapters, TriangularSolvesAndProducts) {
  // Upper triangle of [2 1; 100 4] (the 100 is outside it).
  const double a[4] = {2, 1, 100, 4};
  double x[2] = {4, 8};
  // Row-major, a[1] = 1 is element (1, 2): back substitution gives x2 = 8 / 4 = 2, then x1 = (4 -
  // 1 * 2) / 2 = 1.
  f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, 2, a, 2, x, 1);
  expect_values(x, {1, 2}, "solve upper");
  // Multiplying by the same triangle restores (2 * 1 + 1 * 2, 4 * 2) = (4, 8).
  f06pfc(UpperTriangle, NoTranspose, NotUnitTriangular, 2, a, 2, x, 1);
  expect_values(x, {4, 8}, "multiply upper");
  // Lower triangle [2 0; 100 4], unit diagonal: [1 0; 100 1].
  double z[2] = {1, 2};
  f06pfc(LowerTriangle, NoTranspose, UnitTriangular, 2, a, 2, z, 1);
  expect_values(z, {1, 102}, "multiply unit lower");
  // The transpose of [1 0; 100 1] is [1 100; 0 1]: z2 = 102, then z1 = 1 - 100 * 102 = -10199.
  f06pjc(LowerTriangle, Transpose, UnitTriangular, 2, a, 2, z, 1);
  expect_values(z, {-10199, 102}, "solve unit lower transposed");

  // Packed upper triangle of [1 2 3; 0 4 5; 0 0 6], column by column (row
  // by row it would be 1 2 3 4 5 6).
  const double ap[6] = {1, 2, 4, 3, 5, 6};
  double w[3] = {1, 1, 1};
  // [1 2 3; 0 4 5; 0 0 6] times ones gives the row sums (6, 9, 6); reading the packed array row by
  // row would give other numbers.
  f06phc(UpperTriangle, NoTranspose, NotUnitTriangular, 3, ap, w, 1);
  expect_values(w, {6, 9, 6}, "packed multiply");
  f06plc(UpperTriangle, NoTranspose, NotUnitTriangular, 3, ap, w, 1);
  // Solving with the same packed triangle restores (1, 1, 1).
  expect_values(w, {1, 1, 1}, "packed solve");
  f06phc(UpperTriangle, Transpose, NotUnitTriangular, 3, ap, w, 1);
  // U^T times ones gives the column sums of U: (1, 2 + 4, 3 + 5 + 6).
  expect_values(w, {1, 6, 14}, "packed multiply transposed");
}

TEST(F06Adapters, ComplexSolveAndProduct) {
  // Upper triangle of [(1,1) (1,0); * (2,0)]; x = (1, i) gives b = ((1,2), (0,2)).
  const QelComplex a[4] = {{1, 1}, {1, 0}, {kNaN, kNaN}, {2, 0}};
  QelComplex x[2] = {{1, 2}, {0, 2}};
  f06sjc(UpperTriangle, NoTranspose, NotUnitTriangular, 2, a, 2, x, 1);
  // Back substitution: x2 = (0, 2) / 2 = (0, 1), then x1 = ((1, 2) - (1, 0)(0, 1)) / (1, 1) = (1,
  // 1) / (1, 1) = 1; the NaN below the diagonal is never read.
  expect_complex(x, {{1, 0}, {0, 1}}, "complex solve");

  // A = [(1,1) (2,0); (0,1) (1,-1)]; A^H (1, 1) = ((1,-2), (3,1)).
  const QelComplex b[4] = {{1, 1}, {2, 0}, {0, 1}, {1, -1}};
  const QelComplex ones[2] = {{1, 0}, {1, 0}};
  QelComplex y[2] = {{kNaN, 0}, {0, kNaN}};
  // beta is 0, so the NaN parts of y are overwritten; with x all ones, A^H x is the row sums of
  // A^H.
  f06sac(ConjugateTranspose, 2, 2, QelComplex{1, 0}, b, 2, ones, 1, QelComplex{0, 0}, y, 1);
  expect_complex(y, {{1, -2}, {3, 1}}, "A^H x");
  QelComplex y2[2] = {{1, 0}, {0, 0}};
  f06sac(NoTranspose, 2, 2, QelComplex{0, 1}, b, 2, ones, 1, QelComplex{2, 0}, y2, 1);
  // i A (1,1) + 2 y = i ((3,1), (1,0)) + (2,0) = ((1,3), (0,1)).
  expect_complex(y2, {{1, 3}, {0, 1}}, "alpha A x + beta y");
}

TEST(F06Adapters, RankUpdates) {
  double a[6] = {1, 1, 1, 1, 1, 1};
  const double x[2] = {1, 2}, y[3] = {1, 0, -1};
  f06pmc(2, 3, 2.0, x, 1, y, 1, a, 3);  // A + 2 x y^T
  // 2 x y^T = [2 0 -2; 4 0 -4], added to the all-ones 2 by 3 matrix stored with row stride 3.
  expect_values(a, {3, 1, -1, 5, 1, -3}, "rank one");

  // + u v^T + v u^T on the packed upper triangle of a 3 by 3 matrix, u = e1,
  // v = e3: only element (1, 3) changes, at packed place 4.
  double ap[6] = {0, 0, 0, 0, 0, 0};
  const double u[3] = {1, 0, 0}, v[3] = {0, 0, 1};
  // u v^T + v u^T has 1 at (1, 3) and at (3, 1); only the upper one is stored, at index 3 of the
  // column-by-column layout.
  f06psc(UpperTriangle, 3, 1.0, u, 1, v, 1, ap);
  expect_values(ap, {0, 0, 0, 1, 0, 0}, "packed rank two");

  // C := A B^T + B A^T on the upper triangle, A = (1, 2)^T, B = (3, 4)^T.
  const double pa[2] = {1, 2}, pb[2] = {3, 4};
  double c[4] = {0, 0, 77, 0};
  // A B^T = [3 4; 6 8] and B A^T = [3 6; 4 8] sum to [6 10; 10 16]; only the upper triangle is
  // written, so c[2] keeps 77.
  f06yrc(UpperTriangle, NoTranspose, 2, 1, 1.0, pa, 1, pb, 1, 0.0, c, 2);
  expect_values(c, {6, 10, 77, 16}, "rank 2k");
}

TEST(F06Adapters, SymmetricProducts) {
  // Upper triangle of [1 2; 2 3]; the element below is never read.
  const double a[4] = {1, 2, kNaN, 3};
  const double x[2] = {1, 1};
  double y[2] = {kNaN, kNaN};
  // [1 2; 2 3] times ones is (3, 5); the NaN in y is overwritten because beta is 0.
  f06pcc(UpperTriangle, 2, 1.0, a, 2, x, 1, 0.0, y, 1);
  expect_values(y, {3, 5}, "symmetric");
  // [1 2 3; 2 4 5; 3 5 6] from its upper triangle packed column by column.
  const double ap[6] = {1, 2, 4, 3, 5, 6};
  const double ones[3] = {1, 1, 1};
  double z[3] = {1, 1, 1};
  // The full matrix times ones is (6, 11, 14); twice that plus z = (1, 1, 1) gives (13, 23, 29).
  f06pec(UpperTriangle, 3, 2.0, ap, ones, 1, 1.0, z, 1);
  expect_values(z, {13, 23, 29}, "packed symmetric");
}

TEST(F06Adapters, MatrixProducts) {
  const double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  double c[4] = {kNaN, kNaN, kNaN, kNaN};
  f06yac(NoTranspose, NoTranspose, 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2);
  // Row-major product: [1 2; 3 4][5 6; 7 8] = [19 22; 43 50]; the NaN in c is overwritten because
  // beta is 0.
  expect_values(c, {19, 22, 43, 50}, "A B");
  f06yac(Transpose, NoTranspose, 2, 2, 2, 1.0, a, 2, b, 2, 0.0, c, 2);
  // A^T B = [1 3; 2 4][5 6; 7 8] = [26 30; 38 44].
  expect_values(c, {26, 30, 38, 44}, "A^T B");

  // B := T B with the upper triangle of [2 1; 100 4].
  const double t[4] = {2, 1, 100, 4};
  double m[4] = {1, 0, 0, 1};
  f06yfc(LeftSide, UpperTriangle, NoTranspose, NotUnitTriangular, 2, 2, 1.0, t, 2, m, 2);
  // B is the identity, so T B is the upper triangle [2 1; 0 4]; the 100 outside it is not used.
  expect_values(m, {2, 1, 0, 4}, "T B");
  double r[4] = {1, 0, 0, 1};
  f06yfc(RightSide, LowerTriangle, NoTranspose, UnitTriangular, 2, 2, 3.0, t, 2, r, 2);
  // Right side, lower, unit diagonal: T = [1 0; 100 1], so 3 B T with B the identity is [3 0; 300
  // 3].
  expect_values(r, {3, 0, 300, 3}, "3 B T");
}

TEST(F06Adapters, VectorUpdates) {
  const double x[3] = {1, 2, 3};
  double y[3] = {1, 1, 1};
  f06ecc(3, 2.0, x, 1, y, 1);
  // f06ecc adds: y = 2 (1, 2, 3) + (1, 1, 1).
  expect_values(y, {3, 5, 7}, "alpha x + y");
  f06ecc(3, 0.0, x, 1, y, 1);
  // With alpha 0, f06ecc leaves y as it is.
  expect_values(y, {3, 5, 7}, "alpha 0 leaves y");
  f06fdc(3, -1.0, x, 1, y, 1);
  // f06fdc overwrites: the old y (3, 5, 7) plays no part.
  expect_values(y, {-1, -2, -3}, "alpha x");
  double z[3] = {kNaN, 1, kNaN};
  const double nan_x[3] = {kNaN, kNaN, kNaN};
  f06fdc(3, 0.0, nan_x, 1, z, 1);
  // With alpha 0 the NaN in x must not be read, or 0 * NaN would leave NaN; the NaN in z is
  // replaced by 0.
  expect_values(z, {0, 0, 0}, "alpha 0 sets y to zero");
  // Negative strides walk from the far end.
  double w[3] = {0, 0, 0};
  f06fdc(3, 1.0, x, -1, w, 1);
  // incx -1 reads x from x[2] down to x[0].
  expect_values(w, {3, 2, 1}, "reversed x");
}

// ---- Reports.

struct ReportCase {
  // Labels a failing case.
  const char *what;
  // Routine name as it appears in the report.
  std::string name;
  // 1-based position of the illegal argument in the adapter's own parameter list.
  int number;
  // Makes the call that must be rejected.
  std::function<void()> call;
};

TEST(F06Adapters, EachIllegalArgumentIsReportedInTheAdaptersOwnNumbering) {
  // Zero-filled arrays sized for every case, so only the chosen argument is out of line.
  double a[16] = {}, x[4] = {}, y[4] = {};
  const double ca[16] = {};
  QelComplex za[4] = {}, zx[2] = {}, zy[2] = {};
  const QelComplex one{1, 0};
  // A value from another option type (1004 as a transpose, 1008 as a diagonal, Qel_NoTrans as a
  // transpose) is rejected like any unknown value. A row stride is illegal below the row length of
  // row-major storage, e.g. f06pac with n 3 and tda 2. Positions follow each adapter's list, so
  // incx is argument 8 of f06pjc but 7 of f06phc, which takes no tda.
  const std::vector<ReportCase> cases = {
      {"f06pac trans", "f06pac/dgemv", 1, [&] { f06pac(1004, 2, 2, 1, ca, 2, x, 1, 0, y, 1); }},
      {"f06pac m", "f06pac/dgemv", 2, [&] { f06pac(NoTranspose, -1, 2, 1, ca, 2, x, 1, 0, y, 1); }},
      {"f06pac tda", "f06pac/dgemv", 6, [&] { f06pac(NoTranspose, 2, 3, 1, ca, 2, x, 1, 0, y, 1); }},
      {"f06pac incy", "f06pac/dgemv", 11, [&] { f06pac(Transpose, 2, 2, 1, ca, 2, x, 1, 0, y, 0); }},

      {"f06pjc uplo", "f06pjc/dtrsv", 1,
       [&] { f06pjc(Transpose, NoTranspose, UnitTriangular, 2, ca, 2, x, 1); }},
      {"f06pjc trans", "f06pjc/dtrsv", 2,
       [&] { f06pjc(UpperTriangle, 1004, UnitTriangular, 2, ca, 2, x, 1); }},
      {"f06pjc diag", "f06pjc/dtrsv", 3,
       [&] { f06pjc(UpperTriangle, NoTranspose, 1008, 2, ca, 2, x, 1); }},
      {"f06pjc n", "f06pjc/dtrsv", 4,
       [&] { f06pjc(UpperTriangle, NoTranspose, UnitTriangular, -1, ca, 2, x, 1); }},
      {"f06pjc a", "f06pjc/dtrsv", 5,
       [&] { f06pjc(UpperTriangle, NoTranspose, UnitTriangular, 2, nullptr, 2, x, 1); }},
      {"f06pjc tda", "f06pjc/dtrsv", 6,
       [&] { f06pjc(UpperTriangle, NoTranspose, UnitTriangular, 3, ca, 0, x, 1); }},
      {"f06pjc x", "f06pjc/dtrsv", 7,
       [&] { f06pjc(UpperTriangle, NoTranspose, UnitTriangular, 2, ca, 2, nullptr, 1); }},
      {"f06pjc incx", "f06pjc/dtrsv", 8,
       [&] { f06pjc(LowerTriangle, NoTranspose, UnitTriangular, 2, ca, 2, x, 0); }},

      {"f06pfc diag", "f06pfc/dtrmv", 3,
       [&] { f06pfc(UpperTriangle, NoTranspose, LowerTriangle, 2, ca, 2, x, 1); }},
      {"f06pfc incx", "f06pfc/dtrmv", 8,
       [&] { f06pfc(UpperTriangle, NoTranspose, UnitTriangular, 2, ca, 2, x, 0); }},

      {"f06phc ap", "f06phc/dtpmv", 5,
       [&] { f06phc(UpperTriangle, NoTranspose, UnitTriangular, 2, nullptr, x, 1); }},
      {"f06phc incx", "f06phc/dtpmv", 7,
       [&] { f06phc(UpperTriangle, NoTranspose, UnitTriangular, 2, ca, x, 0); }},
      {"f06plc uplo", "f06plc/dtpsv", 1,
       [&] { f06plc(1006, NoTranspose, UnitTriangular, 2, ca, x, 1); }},
      {"f06plc x", "f06plc/dtpsv", 6,
       [&] { f06plc(UpperTriangle, NoTranspose, UnitTriangular, 2, ca, nullptr, 1); }},

      {"f06sjc trans", "f06sjc/ztrsv", 2,
       [&] { f06sjc(UpperTriangle, 0, UnitTriangular, 2, za, 2, zx, 1); }},
      {"f06sjc tda", "f06sjc/ztrsv", 6,
       [&] { f06sjc(UpperTriangle, NoTranspose, UnitTriangular, 2, za, 1, zx, 1); }},
      {"f06sjc incx", "f06sjc/ztrsv", 8,
       [&] { f06sjc(UpperTriangle, NoTranspose, UnitTriangular, 2, za, 2, zx, 0); }},
      {"f06sac trans", "f06sac/zgemv", 1,
       [&] { f06sac(Qel_NoTrans, 2, 2, one, za, 2, zx, 1, one, zy, 1); }},
      {"f06sac incx", "f06sac/zgemv", 8,
       [&] { f06sac(NoTranspose, 2, 2, one, za, 2, zx, 0, one, zy, 1); }},
      {"f06sac y", "f06sac/zgemv", 10,
       [&] { f06sac(NoTranspose, 2, 2, one, za, 2, zx, 1, one, nullptr, 1); }},

      {"f06pmc m", "f06pmc/dger", 1, [&] { f06pmc(-1, 2, 1, x, 1, y, 1, a, 2); }},
      {"f06pmc n", "f06pmc/dger", 2, [&] { f06pmc(2, -1, 1, x, 1, y, 1, a, 2); }},
      {"f06pmc x", "f06pmc/dger", 4, [&] { f06pmc(2, 2, 1, nullptr, 1, y, 1, a, 2); }},
      {"f06pmc incx", "f06pmc/dger", 5, [&] { f06pmc(2, 2, 1, x, 0, y, 1, a, 2); }},
      {"f06pmc y", "f06pmc/dger", 6, [&] { f06pmc(2, 2, 1, x, 1, nullptr, 1, a, 2); }},
      {"f06pmc incy", "f06pmc/dger", 7, [&] { f06pmc(2, 2, 1, x, 1, y, 0, a, 2); }},
      {"f06pmc a", "f06pmc/dger", 8, [&] { f06pmc(2, 2, 1, x, 1, y, 1, nullptr, 2); }},
      {"f06pmc tda", "f06pmc/dger", 9, [&] { f06pmc(2, 3, 1, x, 1, y, 1, a, 2); }},

      {"f06pcc uplo", "f06pcc/dsymv", 1, [&] { f06pcc(1003, 2, 1, ca, 2, x, 1, 0, y, 1); }},
      {"f06pcc tda", "f06pcc/dsymv", 5, [&] { f06pcc(UpperTriangle, 3, 1, ca, 2, x, 1, 0, y, 1); }},
      {"f06pcc incy", "f06pcc/dsymv", 10, [&] { f06pcc(UpperTriangle, 2, 1, ca, 2, x, 1, 0, y, 0); }},
      {"f06pec ap", "f06pec/dspmv ", 4, [&] { f06pec(UpperTriangle, 2, 1, nullptr, x, 1, 0, y, 1); }},
      {"f06pec incx", "f06pec/dspmv ", 6, [&] { f06pec(LowerTriangle, 2, 1, ca, x, 0, 0, y, 1); }},
      {"f06psc n", "f06psc/dspr2", 2, [&] { f06psc(UpperTriangle, -3, 1, x, 1, y, 1, a); }},
      {"f06psc incy", "f06psc/dspr2", 7, [&] { f06psc(UpperTriangle, 2, 1, x, 1, y, 0, a); }},
      {"f06psc ap", "f06psc/dspr2", 8, [&] { f06psc(UpperTriangle, 2, 1, x, 1, y, 1, nullptr); }},

      {"f06yac transb", "f06yac/dgemm", 2,
       [&] { f06yac(NoTranspose, 112, 2, 2, 2, 1, ca, 2, ca, 2, 0, a, 2); }},
      {"f06yac k", "f06yac/dgemm", 5,
       [&] { f06yac(NoTranspose, NoTranspose, 2, 2, -1, 1, ca, 2, ca, 2, 0, a, 2); }},
      {"f06yac tdc", "f06yac/dgemm", 13,
       [&] { f06yac(NoTranspose, NoTranspose, 2, 3, 2, 1, ca, 2, ca, 3, 0, a, 2); }},
      {"f06yrc uplo", "f06yrc/dsyr2k", 1,
       [&] { f06yrc(0, NoTranspose, 2, 2, 1, ca, 2, ca, 2, 0, a, 2); }},
      {"f06yrc tdb", "f06yrc/dsyr2k", 9,
       [&] { f06yrc(UpperTriangle, NoTranspose, 2, 2, 1, ca, 2, ca, 1, 0, a, 2); }},
      {"f06yrc tdc", "f06yrc/dsyr2k", 12,
       [&] { f06yrc(UpperTriangle, NoTranspose, 2, 2, 1, ca, 2, ca, 2, 0, a, 1); }},
      {"f06yfc side", "f06yfc/dtrmm", 1,
       [&] { f06yfc(Qel_LeftSide, UpperTriangle, NoTranspose, UnitTriangular, 2, 2, 1, ca, 2, a, 2); }},
      {"f06yfc diag", "f06yfc/dtrmm", 4,
       [&] { f06yfc(LeftSide, UpperTriangle, NoTranspose, 1005, 2, 2, 1, ca, 2, a, 2); }},
      {"f06yfc tdb", "f06yfc/dtrmm", 11,
       [&] { f06yfc(RightSide, UpperTriangle, NoTranspose, UnitTriangular, 2, 3, 1, ca, 3, a, 2); }},

      {"f06ecc n", "f06ecc", 1, [&] { f06ecc(-1, 1, x, 1, y, 1); }},
      {"f06ecc x", "f06ecc", 3, [&] { f06ecc(2, 1, nullptr, 1, y, 1); }},
      {"f06ecc incx", "f06ecc", 4, [&] { f06ecc(2, 1, x, 0, y, 1); }},
      {"f06ecc y", "f06ecc", 5, [&] { f06ecc(2, 1, x, 1, nullptr, 1); }},
      {"f06ecc incy", "f06ecc", 6, [&] { f06ecc(2, 1, x, 1, y, 0); }},
      {"f06fdc n", "f06fdc", 1, [&] { f06fdc(-5, 1, x, 1, y, 1); }},
      {"f06fdc incy", "f06fdc", 6, [&] { f06fdc(2, 0, x, 1, y, 0); }},
  };
  // stderr_of captures what the call prints; equality with one f06_report text means exactly one
  // report and nothing else.
  for (const ReportCase &c : cases) {
    EXPECT_EQ(stderr_of(c.call), f06_report(c.name, c.number)) << c.what;
  }
}

TEST(F06Adapters, ARejectedCallChangesNothing) {
  double x[3] = {1, 2, 3};
  const double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // 1004 is not a transpose choice, so argument 2 is reported.
  std::string err = stderr_of([&] { f06pjc(UpperTriangle, 1004, NotUnitTriangular, 3, a, 3, x, 1); });
  EXPECT_EQ(err, f06_report("f06pjc/dtrsv", 2));
  // x keeps its values after the rejection.
  expect_values(x, {1, 2, 3}, "x after a rejected solve");

  double y[2] = {7, 8};
  // incx 0 is reported as argument 4 even though alpha 0 does not need x; y keeps (7, 8) instead
  // of being zeroed.
  err = stderr_of([&] { f06fdc(2, 0.0, x, 0, y, 1); });
  EXPECT_EQ(err, f06_report("f06fdc", 4));
  expect_values(y, {7, 8}, "y after a rejected update");

  double m[4] = {1, 2, 3, 4};
  // tda 1 is below the row length 2; the report is discarded here and only the contents of m are
  // checked.
  stderr_of([&] { f06pmc(2, 2, 1.0, x, 1, y, 1, m, 1); });
  expect_values(m, {1, 2, 3, 4}, "A after a rejected update");
}

TEST(F06Adapters, WorkArrayFailureIsReportedWithTheTableText) {
  // A row-major conjugate transpose needs m complex elements of work; with m
  // this large they cannot be had, and nothing is read before that.
  QelComplex a[1] = {{1, 0}}, x[1] = {{1, 0}}, y[1] = {{5, 6}};
  std::string err = stderr_of([&] {
    // Conjugate transpose with m = 300000000 and n = 1, while a, x and y hold one element each.
    f06sac(ConjugateTranspose, 300000000, 1, QelComplex{1, 0}, a, 1, x, 1, QelComplex{0, 0}, y, 1);
  });
  // This report names no argument: it prints the failure code and its text from the table.
  EXPECT_EQ(err,
            "Error detected by QEL routine f06sac/zgemv:\n"
            "QE_ALLOC_FAIL:\n"
            "  Memory allocation failed.\n");
  // y keeps (5, 6) even though beta is 0, so the failure leaves the output as it was.
  expect_complex(y, {{5, 6}}, "y after the failure");
}

}  // namespace QEL_UNITY_ID
}  // namespace
