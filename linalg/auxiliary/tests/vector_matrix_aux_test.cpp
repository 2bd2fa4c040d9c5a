// Vector and matrix auxiliaries: strided fills and copies under both
// addressing rules, diagonal scaling, the rank count, the overflow-safe
// division, matrix copies and loads, interchanges and packed triangles
// (checked against dense products computed here).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "linalg/interface/internal.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VectorAux, FillWalksDownwardWithNegativeIncrementAndStopsForZeroIncrement) {
  std::vector<double> v(5, 9.0);
  qel::qel_vec_fill(3, 2.5, &v[4], -1);  // offsets 0, -1, -2
  EXPECT_EQ(v, (std::vector<double>{9.0, 9.0, 2.5, 2.5, 2.5}));
  // A count of zero or below writes nothing, so v[0] keeps its 9 from the first fill.
  qel::qel_vec_fill(0, 1.0, v.data(), 1);
  qel::qel_vec_fill(-2, 1.0, v.data(), 1);
  EXPECT_EQ(v[0], 9.0);
  // A zero increment addresses x(1) n times and ends.
  qel::qel_vec_fill(4, 7.0, v.data(), 0);
  EXPECT_EQ(v, (std::vector<double>{7.0, 9.0, 2.5, 2.5, 2.5}));
  const int n = 2, inc = 2;
  const double value = 0.0;
  // Every argument goes by pointer here; inc 2 from v[1] writes v[1] and v[3].
  qel::qel_vec_fill_f(&n, &value, &v[1], &inc);
  EXPECT_EQ(v, (std::vector<double>{7.0, 0.0, 2.5, 0.0, 2.5}));
  // Negation walks by count as well.
  qel::qel_vec_negate(3, &v[4], -2);
  EXPECT_EQ(v, (std::vector<double>{-7.0, 0.0, -2.5, 0.0, -2.5}));
  qel::qel_vec_negate(3, v.data(), 0);  // x(1) negated three times
  EXPECT_EQ(v[0], 7.0);
}

TEST(VectorAux, IntegerFillAndReverseStartCopy) {
  std::vector<int> x(6, 0);
  // Positive stride 2 from x[0] writes x[0], x[2] and x[4].
  qel::qel_ivec_fill(3, 4, x.data(), 2);
  EXPECT_EQ(x, (std::vector<int>{4, 0, 4, 0, 4, 0}));
  // The integer fill with a negative increment takes the pointer as the lowest element: x(1) sits
  // at offset (n-1)*3 = 3 and x(2) at offset 0, so x[3] and x[0] become 5.
  qel::qel_ivec_fill(2, 5, x.data(), -3);  // stays within the elements the pointer opens
  EXPECT_EQ(x, (std::vector<int>{5, 0, 4, 5, 4, 0}));
  const int src[3] = {10, 20, 30};
  int y[3] = {};
  // Same reverse-start rule: with incx -1 and n 3, x(1) is src[2], so y receives 30, 20, 10.
  qel::qel_ivec_copy(3, src, -1, y, 1);
  EXPECT_EQ(y[0], 30);
  EXPECT_EQ(y[1], 20);
  EXPECT_EQ(y[2], 10);
  int z[3] = {};
  qel::qel_ivec_copy(3, src, 0, z, 1);  // x(1) for every i
  EXPECT_EQ(z[2], 10);
}

TEST(VectorAux, AbsoluteExtremes) {
  const double x[] = {-3.0, 1.0, 0.5, -7.0, 2.0};
  double hi = -1.0, lo = -1.0;
  qel::qel_vec_abs_max_min(3, x, 2, &hi, &lo);  // -3, 0.5, 2
  EXPECT_EQ(hi, 3.0);
  EXPECT_EQ(lo, 0.5);
  // Unlike the integer routines, this one takes the pointer as x(1) and walks down from x[4] for a
  // negative increment.
  qel::qel_vec_abs_max_min(2, &x[4], -1, &hi, &lo);  // 2, -7
  EXPECT_EQ(hi, 7.0);
  EXPECT_EQ(lo, 2.0);
  // n = 0 sets both results to zero rather than leaving the previous 7 and 2.
  qel::qel_vec_abs_max_min(0, x, 1, &hi, &lo);
  EXPECT_EQ(hi, 0.0);
  EXPECT_EQ(lo, 0.0);
  const double y[] = {1.0, kNaN, 4.0};
  // A NaN among the elements comes back in both results.
  qel::qel_vec_abs_max_min(3, y, 1, &hi, &lo);
  EXPECT_TRUE(std::isnan(hi));
  EXPECT_TRUE(std::isnan(lo));
}

TEST(VectorAux, DiagonalScaling) {
  // Reverse-start: with incd = -1, d is read from its far end.
  const double d[] = {2.0, 3.0, 5.0};
  double x[] = {1.0, 1.0, 1.0};
  qel::qel_vec_diag_scale(3, d, -1, x, 1);
  // d(1) = d[2] = 5 scales x[0], and d(3) = d[0] = 2 scales x[2].
  EXPECT_EQ(x[0], 5.0);
  EXPECT_EQ(x[2], 2.0);
  // incd = 0 and d(1) = 0 store exact zeros over NaN and infinity.
  double y[] = {kNaN, 1.0, kInf};
  const double zero = 0.0;
  qel::qel_vec_diag_scale(3, &zero, 0, y, 1);
  EXPECT_EQ(y[0], 0.0);
  EXPECT_EQ(y[2], 0.0);
  // incd = incx = 0: x(1) multiplied by d(1) n times.
  double w[] = {1.5};
  qel::qel_vec_diag_scale(3, d, 0, w, 0);
  EXPECT_EQ(w[0], 1.5 * 8.0);
  // Equal positive increments, by reference.
  double v[] = {1.0, 9.0, 1.0, 9.0};
  const int n = 2, inc = 2;
  // Stride 2 over both arrays reads d[0] = 2 and d[2] = 5 and leaves v[1] and v[3] untouched.
  qel::qel_vec_diag_scale_f(&n, d, &inc, v, &inc);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(v[2], 5.0);
  EXPECT_EQ(v[1], 9.0);
  // y := D x never reads y; incd = 0 uses d(1).
  const double xs[] = {1.0, 2.0, 3.0};
  double ys[] = {kNaN, kNaN, kNaN};
  const int three = 3, one = 1, none = 0, back = -1;
  // ys starts as NaN, so finite results show it is overwritten, not accumulated; d(1) = 2 times xs
  // gives 2, 4, 6.
  qel::qel_vec_diag_mult_f(&three, d, &none, xs, &one, ys, &one);
  EXPECT_EQ(ys[0], 2.0);
  EXPECT_EQ(ys[2], 6.0);
  // With incy -1, y(1) is ys[2] = 2*1 and y(3) is ys[0] = 5*3.
  qel::qel_vec_diag_mult_f(&three, d, &one, xs, &one, ys, &back);
  EXPECT_EQ(ys[2], 2.0);  // y(1) at the far end
  EXPECT_EQ(ys[0], 15.0);
}

TEST(VectorAux, RankCount) {
  // Each row gives the elements, the stride, the tolerance and the expected count.
  const struct {
    std::vector<double> x;
    int inc;
    double tol;
    int rank;
  } cases[] = {
      {{3.0, 2.0, 1e-20, 5.0}, 1, 1e-10, 2},
      {{0.0, 1.0}, 1, 1e-10, 0},
      {{1.0, 0.5}, 1, 1.0, 0},                  // x(1) against itself
      {{1.0, 1e-17, 1.0}, 1, -1.0, 1},          // tolerance = machine precision
      {{1.0, 1e-15, 1e-30}, 1, -1.0, 2},
      {{4.0, 9.0, 2.0, 9.0, 1e-12}, 2, 1e-6, 2},  // walking stride 2: 4, 2, 1e-12
      {{1.0, kNaN, 1.0}, 1, 0.1, 1},
      {{}, 1, 0.1, 0},
  };
  for (const auto &c : cases) {
    // Stride-2 rows hold 2n-1 elements, so (size+1)/2 recovers n; 5 elements give n = 3.
    const int n = c.inc == 1 ? static_cast<int>(c.x.size()) : (static_cast<int>(c.x.size()) + 1) / 2;
    // The count stops at the first element not above tol times |x(1)|: in the first row 3 and 2
    // pass, 1e-20 fails, and the later 5.0 is not counted. A negative tol uses machine precision,
    // and a NaN ends the count.
    EXPECT_EQ(qel::qel_vec_rank_count(n, c.x.data(), c.inc, c.tol), c.rank) << c.x.size();
  }
  // Walking backwards.
  const double r[] = {1e-30, 1.0, 2.0};
  // With a negative increment the pointer is x(1), so the order is 2, 1, 1e-30, and 1e-30 stops
  // the count at 2.
  EXPECT_EQ(qel::qel_vec_rank_count(3, &r[2], -1, 1e-10), 2);
}

TEST(SafeDiv, BothFlavours) {
  // 2^1022 is the magnitude returned when the quotient would overflow or the divisor is zero.
  const double big = std::ldexp(1.0, 1022);
  const struct {
    double a, b, q;
    int fail;
  } cases[] = {
      {1.0, 0.0, big, 1},          {0.0, 0.0, 0.0, 1},         {0.0, 3.0, 0.0, 0},
      {1e-300, 1e10, 0.0, 0},      {1e300, 1e-300, big, 1},    {-1e300, 1e-300, -big, 1},
      {1e300, -1e-300, -big, 1},   {-1e300, -1e-300, big, 1},  {-1.0, 0.0, -big, 1},
      {6.0, 3.0, 2.0, 0},          {1e-300, 1e-10, 1e-290, 0}, {3.0, 0.5, 6.0, 0},
  };
  for (const auto &c : cases) {
    // -7 is never a valid result, so every call must visibly set fail.
    int fail = -7;
    // A failing division returns plus or minus big with the sign of a/b and sets fail to 1; 0/0
    // returns 0 and fails; a quotient below range, as 1e-300/1e10, returns 0 without failing.
    const double q = qel::qel_safe_div(c.a, c.b, &fail);
    EXPECT_DOUBLE_EQ(q, c.q) << c.a << " / " << c.b;
    EXPECT_EQ(fail, c.fail) << c.a << " / " << c.b;
    fail = -7;
    const double qf = qel::qel_safe_div_f(&c.a, &c.b, &fail);
    EXPECT_EQ(fail, c.fail) << c.a << " / " << c.b;
    // The by-reference flavour's stored constants differ in the last digits.
    EXPECT_NEAR(qf, c.q, std::fabs(c.q) * 1e-13) << c.a << " / " << c.b;
  }
  int fail = 0;
  // For 1/0 the by-reference flavour returns this stored constant: within the 1e-13 relative
  // margin of 2^1022 but not equal to it.
  EXPECT_EQ(qel::qel_safe_div_f(&cases[0].a, &cases[0].b, &fail), 4.49423283715585e307);
  // A NaN operand is passed through to the quotient.
  EXPECT_TRUE(std::isnan(qel::qel_safe_div(kNaN, 1.0, &fail)));
  EXPECT_EQ(qel::qel_underflow_guard(nullptr), 0);
}

// ---- Matrices.

TEST(MatrixAux, LoadAndCopyRowMajor) {
  // Row-major 3 by 4 storage holds a 3 by 2 or 2 by 3 matrix with row stride 4; the 9s mark
  // elements that must stay unchanged.
  std::vector<double> a(12, 9.0);  // 3 by 4 storage, tda 4
  // The off-diagonal value 5 fills the named triangle and the diagonal value 1 the diagonal, so
  // only (0,0), (0,1) and (1,1) change.
  qel::qel_matrix_load(UpperTriangular, 3, 2, 5.0, 1.0, a.data(), 4);
  EXPECT_EQ(a, (std::vector<double>{1, 5, 9, 9, 9, 1, 9, 9, 9, 9, 9, 9}));
  // Lower 3 by 2 writes (0,0), (1,0), (1,1), (2,0) and (2,1); (0,1) keeps its 5.
  qel::qel_matrix_load(LowerTriangular, 3, 2, 0.0, 0.0, a.data(), 4);
  EXPECT_EQ(a, (std::vector<double>{0, 5, 9, 9, 0, 0, 9, 9, 0, 0, 9, 9}));
  qel::qel_matrix_load(General, 2, 3, 2.0, 3.0, a.data(), 4);
  EXPECT_EQ(a, (std::vector<double>{3, 2, 2, 9, 2, 3, 2, 9, 0, 0, 9, 9}));
  const std::vector<double> before = a;
  // An unknown selector and m = 0 both return without writing.
  qel::qel_matrix_load(1234, 3, 3, 1.0, 1.0, a.data(), 4);
  qel::qel_matrix_load(General, 0, 3, 1.0, 1.0, a.data(), 4);
  EXPECT_EQ(a, before);

  const double src[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3 by 3
  std::vector<double> b(9, 0.0);
  // Upper copies row i from column i onward; the zeros of b below the diagonal remain.
  qel::qel_matrix_copy(UpperTriangular, 3, 3, src, 3, b.data(), 3);
  EXPECT_EQ(b, (std::vector<double>{1, 2, 3, 0, 5, 6, 0, 0, 9}));
  std::fill(b.begin(), b.end(), 0.0);
  // Only columns 0 and 1 of the lower part are copied, so column 2 of b stays 0.
  qel::qel_matrix_copy(LowerTriangular, 3, 2, src, 3, b.data(), 3);
  EXPECT_EQ(b, (std::vector<double>{1, 0, 0, 4, 5, 0, 7, 8, 0}));
  // General 2 by 3 overwrites rows 0 and 1; row 2 keeps 7, 8, 0 from the lower copy.
  qel::qel_matrix_copy(General, 2, 3, src, 3, b.data(), 3);
  EXPECT_EQ(b, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
}

TEST(MatrixAux, LoadAndCopyColumnMajor) {
  // 3 by 2 column-major, lda 3.
  std::vector<double> a(6, 9.0);
  // The letter is read without regard to case, and the trailing 1 is its length. Upper 3 by 2
  // column-major sets (0,0) and (1,1) to 1 and (0,1) to 4.
  qel::qel_matrix_load_char("u", 3, 2, 4.0, 1.0, a.data(), 3, 1);
  EXPECT_EQ(a, (std::vector<double>{1, 9, 9, 4, 1, 9}));
  qel::qel_matrix_load_char("L", 3, 2, 0.0, 2.0, a.data(), 3, 1);
  EXPECT_EQ(a, (std::vector<double>{2, 0, 0, 4, 2, 0}));
  // An unrecognised letter writes nothing.
  qel::qel_matrix_load_char("Q", 3, 2, 7.0, 7.0, a.data(), 3, 1);
  EXPECT_EQ(a, (std::vector<double>{2, 0, 0, 4, 2, 0}));

  const double src[] = {1, 2, 3, 4, 5, 6};  // columns (1,2,3), (4,5,6)
  const int m = 3, n = 2, ld = 3;
  std::vector<double> b(6, 0.0);
  // The column-major lower part of a 3 by 2 matrix is everything except (0,1), so b[3] stays 0.
  qel::qel_matrix_copy_f("L", 1, &m, &n, src, &ld, b.data(), &ld);
  EXPECT_EQ(b, (std::vector<double>{1, 2, 3, 0, 5, 6}));
  std::fill(b.begin(), b.end(), 0.0);
  // The upper part copies only (0,0), (0,1) and (1,1).
  qel::qel_matrix_copy_f("u", 1, &m, &n, src, &ld, b.data(), &ld);
  EXPECT_EQ(b, (std::vector<double>{1, 0, 0, 4, 5, 0}));
  qel::qel_matrix_copy_f("G", 1, &m, &n, src, &ld, b.data(), &ld);
  EXPECT_EQ(b, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// One bad element put into a 3 by 3 column-major matrix with a fourth,
// unread row: the named triangle (diagonal included) is checked, the other
// triangle and the padding are not.
TEST(MatrixAux, TriangleFinite) {
  struct Case {
    const char *what;
    char uplo;
    // Row and column are 0-based, and -1 in both means the matrix is left clean.
    int row, col;  // 0-based position of the bad element; -1: none
    double bad;
    bool finite;
  };
  const Case cases[] = {
      {"clean upper", 'U', -1, -1, 0.0, true},
      {"clean lower", 'l', -1, -1, 0.0, true},
      {"NaN above the diagonal, upper", 'u', 0, 2, kNaN, false},
      {"NaN above the diagonal, lower", 'L', 0, 2, kNaN, true},
      {"NaN below the diagonal, lower", 'L', 2, 1, kNaN, false},
      {"NaN below the diagonal, upper", 'U', 2, 1, kNaN, true},
      {"infinite diagonal, upper", 'U', 1, 1, kInf, false},
      {"minus infinity, last diagonal, lower", 'L', 2, 2, -kInf, false},
      {"NaN in the padding row", 'L', 3, 0, kNaN, true},
      {"largest double", 'U', 0, 1, 1.7976931348623157e308, true},
      {"no triangle named", 'G', -1, -1, 0.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The columns (4,1,0,0), (1,4,1,0) and (0,1,4,0) with lda 4 give a tridiagonal 3 by 3 matrix
    // and an unread fourth row.
    std::vector<double> a = {4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4, 0};
    // Column-major position row + 4*col, so (2,1) is a[6].
    if (c.row >= 0) a[static_cast<std::size_t>(c.row + 4 * c.col)] = c.bad;
    EXPECT_EQ(qel::qel_triangle_finite(c.uplo, 3, a.data(), 4), c.finite);
  }
  // n = 0 with a null array reads nothing and reports finite; by contrast, a letter naming no
  // triangle reports not finite.
  EXPECT_TRUE(qel::qel_triangle_finite('U', 0, nullptr, 1));
}

TEST(MatrixAux, PackedTriangleFinite) {
  // Three by three packed: six elements, then one that is not read.
  std::vector<double> ap = {4, 1, 0, 4, 1, 4, kNaN};
  EXPECT_TRUE(qel::qel_packed_finite(3, ap.data()));
  // Each non-finite value placed at packed position 0, 3 or 5 is reported.
  for (std::size_t k : {0u, 3u, 5u}) {
    SCOPED_TRACE(k);
    for (double bad : {kNaN, kInf, -kInf}) {
      std::vector<double> b = ap;
      b[k] = bad;
      EXPECT_FALSE(qel::qel_packed_finite(3, b.data()));
    }
  }
  // An empty triangle is finite without reading the null pointer.
  EXPECT_TRUE(qel::qel_packed_finite(0, nullptr));
}

TEST(MatrixAuxDeathTest, EmptyLetterIsFatal) {
  const int m = 1, n = 1;
  double a = 0, b = 0;
  // A letter argument of length 0 ends the process with exit code 1 and this message.
  EXPECT_EXIT(qel::qel_matrix_copy_f("G", 0, &m, &n, &a, &m, &b, &m), ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=0 shorter than dummy arg LEN=1");
}

TEST(MatrixAux, Interchanges) {
  // Rows r1, r2, r3 of a 3 by 2 row-major matrix.
  const std::vector<double> rows = {1, 1, 2, 2, 3, 3};
  // The entries are one-based, and step i exchanges row i with row perm(i).
  const double perm[] = {2, 3, 3};
  std::vector<double> a = rows;
  // Transpose runs the steps for i = 1 up to 3: swapping r1 with r2 and then r2 with r3 gives r2,
  // r3, r1.
  qel::qel_interchange_apply(LeftSide, Transpose, 3, perm, 2, a.data(), 2);
  EXPECT_EQ(a, (std::vector<double>{2, 2, 3, 3, 1, 1}));
  a = rows;
  // NoTranspose runs them from i = 3 down: swapping r2 with r3 and then r1 with r2 gives r3, r1,
  // r2.
  qel::qel_interchange_apply(LeftSide, NoTranspose, 3, perm, 2, a.data(), 2);
  EXPECT_EQ(a, (std::vector<double>{3, 3, 1, 1, 2, 2}));
  // Columns c1, c2, c3 of a 2 by 3 row-major matrix: the same permutations.
  const std::vector<double> cols = {1, 2, 3, 1, 2, 3};
  a = cols;
  // On the right side the direction flips: NoTranspose runs forward and gives c2, c3, c1.
  qel::qel_interchange_apply(RightSide, NoTranspose, 3, perm, 2, a.data(), 3);
  EXPECT_EQ(a, (std::vector<double>{2, 3, 1, 2, 3, 1}));
  a = cols;
  qel::qel_interchange_apply(RightSide, Transpose, 3, perm, 2, a.data(), 3);
  EXPECT_EQ(a, (std::vector<double>{3, 1, 2, 3, 1, 2}));
  // Column-major: rows of a 3 by 2 matrix (lda 3), entries truncated.
  const std::vector<double> cm_rows = {1, 2, 3, 1, 2, 3};
  const double perm_frac[] = {2.9, 3.2, 3.0};
  a = cm_rows;
  // Truncation toward zero makes 2.9, 3.2 and 3.0 act as 2, 3 and 3, the same as perm.
  qel::qel_interchange_apply_cm(LeftSide, Transpose, 3, perm_frac, 2, a.data(), 3);
  EXPECT_EQ(a, (std::vector<double>{2, 3, 1, 2, 3, 1}));
  a = rows;  // columns of a 2 by 3 column-major matrix (lda 2)
  // With lda 2 the data holds the columns (1,1), (2,2), (3,3), and running forward gives c2, c3,
  // c1.
  qel::qel_interchange_apply_cm(RightSide, NoTranspose, 3, perm, 2, a.data(), 2);
  EXPECT_EQ(a, (std::vector<double>{2, 2, 3, 3, 1, 1}));
  // Unknown selectors, k <= 0 and entries that name no row change nothing.
  const double wild[] = {kNaN, -4.0, 1e300};
  a = rows;
  qel::qel_interchange_apply(LeftSide, ConjugateTranspose, 3, perm, 2, a.data(), 2);
  qel::qel_interchange_apply(77, Transpose, 3, perm, 2, a.data(), 2);
  qel::qel_interchange_apply(LeftSide, Transpose, 0, perm, 2, a.data(), 2);
  qel::qel_interchange_apply(LeftSide, Transpose, 3, wild, 2, a.data(), 2);
  EXPECT_EQ(a, rows);
}

// ---- Packed triangles.

// Dense n by n (row-major) from a packed triangle by columns.
std::vector<double> unpack(bool upper, int n, const std::vector<double> &ap) {
  // Entries outside the triangle stay 0, and k walks ap in storage order.
  std::vector<double> t(n * n, 0.0);
  int k = 0;
  for (int j = 0; j < n; ++j) {
    // Column j holds rows 0..j when upper and rows j..n-1 when lower.
    for (int i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) t[i * n + j] = ap[k++];
  }
  return t;
}

std::vector<double> multiply_transpose_first(int n, const std::vector<double> &t) {
  std::vector<double> p(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) p[i * n + j] += t[k * n + i] * t[k * n + j];
  return p;
}

TEST(PackedAux, ColumnToRowPacking) {
  // Upper 3 by 3: columns (11), (12, 22), (13, 23, 33).
  const std::vector<double> up = {11, 12, 22, 13, 23, 33};
  std::vector<double> bp(6, 0.0);
  const int n = 3;
  // Each letter is followed by its length, 1. Row packing lists row 0 (11, 12, 13), then row 1
  // (22, 23), then row 2 (33).
  qel::qel_packed_col_to_row("U", 1, &n, up.data(), bp.data());
  EXPECT_EQ(bp, (std::vector<double>{11, 12, 13, 22, 23, 33}));
  // Lower: columns (11, 21, 31), (22, 32), (33).
  const std::vector<double> low = {11, 21, 31, 22, 32, 33};
  qel::qel_packed_col_to_row("l", 1, &n, low.data(), bp.data());
  // Lower row packing gives the rows (11), (21, 22) and (31, 32, 33).
  EXPECT_EQ(bp, (std::vector<double>{11, 21, 22, 31, 32, 33}));
}

TEST(PackedAux, TriangularProduct) {
  // U = [[2, 1], [0, 3]]: U^T U = [[4, 2], [2, 10]].
  std::vector<double> ap = {2, 1, 3};
  const int two = 2;
  // The product overwrites the packed U with the upper triangle of U^T U.
  qel::qel_packed_tri_product_f("U", 1, "N", 1, &two, ap.data());
  EXPECT_EQ(ap, (std::vector<double>{4, 2, 10}));

  const int n = 4;
  // Ten values fill a 4 by 4 packed triangle, since n(n+1)/2 = 10.
  const std::vector<double> factor = {1.5, -2.0, 0.5, 3.0, 1.0, -1.0, 0.25, 2.0, -0.5, 1.75};
  for (bool upper : {true, false}) {
    for (bool unit : {false, true}) {
      std::vector<double> t = unpack(upper, n, factor);
      if (unit)
        for (int i = 0; i < n; ++i) t[i * n + i] = 1.0;
      const std::vector<double> want = multiply_transpose_first(n, t);
      std::vector<double> got = factor;
      qel::qel_packed_tri_product_f(upper ? "U" : "L", 1, unit ? "U" : "N", 1, &n, got.data());
      const std::vector<double> dense = unpack(upper, n, got);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          // Only the stored triangle of the symmetric product is compared.
          if (upper ? i > j : i < j) continue;
          EXPECT_NEAR(dense[i * n + j], want[i * n + j], 1e-13) << upper << unit << i << j;
        }
    }
  }
  std::vector<double> same = factor;
  // An unknown letter in either position leaves the array unchanged.
  qel::qel_packed_tri_product_f("X", 1, "N", 1, &n, same.data());
  qel::qel_packed_tri_product_f("U", 1, "Q", 1, &n, same.data());
  EXPECT_EQ(same, factor);
}

TEST(PackedAux, TriangularInverse) {
  const int n = 4;
  const std::vector<double> factor = {1.5, -2.0, 0.5, 3.0, 1.0, -1.0, 0.25, 2.0, -0.5, 1.75};
  for (bool upper : {true, false}) {
    for (bool unit : {false, true}) {
      std::vector<double> t = unpack(upper, n, factor);
      if (unit)
        for (int i = 0; i < n; ++i) t[i * n + i] = 1.0;
      std::vector<double> inv = factor;
      // The inverse overwrites the packed factor in place, in the same storage order.
      qel::qel_packed_tri_inverse_f(upper ? "u" : "l", 1, unit ? "u" : "n", 1, &n, inv.data());
      const std::vector<double> ti = unpack(upper, n, inv);
      for (int i = 0; i < n; ++i) {
        if (unit) {
          // With a unit diagonal the result stores an exact 1 on its diagonal.
          EXPECT_EQ(ti[i * n + i], 1.0);
        }
        for (int j = 0; j < n; ++j) {
          double s = 0.0;
          // s is entry (i,j) of the matrix times its computed inverse, which must match the
          // identity.
          for (int k = 0; k < n; ++k) s += t[i * n + k] * ti[k * n + j];
          EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << upper << unit << i << j;
        }
      }
    }
  }
  std::vector<double> one = {5.0};
  const int n1 = 1;
  // For n = 1 with a unit diagonal the result is 1 whatever is stored, here 5.
  qel::qel_packed_tri_inverse_f("U", 1, "U", 1, &n1, one.data());
  EXPECT_EQ(one[0], 1.0);
  one[0] = 4.0;
  // With a non-unit diagonal the single element 4 is inverted to 0.25.
  qel::qel_packed_tri_inverse_f("L", 1, "N", 1, &n1, one.data());
  EXPECT_EQ(one[0], 0.25);
}

}  // namespace QEL_UNITY_ID
}  // namespace
