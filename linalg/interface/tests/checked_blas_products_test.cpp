// Results of the checked BLAS interface against plain reference loops on
// small random matrices: both storage orders, both triangles, every
// transposition, unit and non-unit diagonals, positive and negative
// strides.  Padding of every matrix and the gaps between strided vector
// elements hold NaN, and the triangle a routine must not read holds NaN
// too, so any stray read or write shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "far_memory.h"
#include "linalg/interface/internal.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using cd = std::complex<double>;
using qel::testing::expect_offset_close;

// Integer codes handed straight to the qel_ routines as their storage order, transposition,
// triangle, diagonal and side arguments; within this file they are only compared for equality,
// never used for arithmetic.
constexpr int RM = 101, CM = 102;
constexpr int NT = 111, TR = 112, CT = 113;
constexpr int UP = 121, LO = 122;
constexpr int NU = 131, UN = 132;
constexpr int LS = 141, RS = 142;

// Quiet NaN fills all padding and gaps; NaN never compares equal to anything, itself included, so
// the checks test for it with is_nan rather than ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Agreement with the plain loops: |got - want| <= kTol (1 + |want|).
constexpr double kTol = 1e-12;

// One generator with a fixed seed, shared by every test, so each run draws the same numbers; the
// values a test sees depend on how many draws came before it, so adding a draw anywhere shifts the
// data of every later test.
std::mt19937 &rng() {
  static std::mt19937 g(20240611);
  return g;
}
// Uniform in [-1, 1); the range keeps products and sums of a few terms near unit size, which suits
// the relative tolerance kTol.
double rnd() { return std::uniform_real_distribution<double>(-1.0, 1.0)(rng()); }
// Declared only: the double and cd specialisations below are the sole definitions, so any other T
// fails to link.
template <typename T>
T random_value();
template <>
double random_value<double>() {
  return rnd();
}
template <>
cd random_value<cd>() {
  return cd(rnd(), rnd());
}
template <typename T>
T nan_value() {
  // For double this is kNaN itself; cd needs its own specialisation because cd(kNaN) would leave
  // the imaginary part zero.
  return T(kNaN);
}
template <>
cd nan_value<cd>() {
  // Both parts NaN, so the complex is_nan below, which demands both, accepts this value.
  return cd(kNaN, kNaN);
}
bool is_nan(double v) { return std::isnan(v); }
// An element counts as NaN only when both parts are NaN, so a routine that overwrote just one part
// of a padding element is still caught.
bool is_nan(cd v) { return std::isnan(v.real()) && std::isnan(v.imag()); }
// Identity for real values, so the same reference loops serve TR and CT for double while CT
// conjugates for cd.
double conj_if(double v) { return v; }
cd conj_if(cd v) { return std::conj(v); }

// Any code other than RM is labelled column-major; the name only feeds trace messages.
std::string order_name(int order) { return order == RM ? "row-major" : "column-major"; }

// A matrix in either storage order with two extra elements of leading
// dimension; everything starts as NaN.
template <typename T>
struct Mat {
  // rows and cols are the logical shape; ld is the inner extent plus two, leaving two NaN slots at
  // the end of every stored row or column.
  int order, rows, cols, ld;
  std::vector<T> v;
  // The buffer holds ld elements per outer run (rows for row-major, columns for column-major),
  // with at least one run, so a shape with zero outer runs still owns ld padding slots. Example:
  // row-major 3 x 4 gives ld 6 and 18 elements, slots 4 and 5 of each row being padding.
  Mat(int order_, int rows_, int cols_)
      : order(order_), rows(rows_), cols(cols_),
        ld((order_ == RM ? cols_ : rows_) + 2),
        v(static_cast<std::size_t>(ld) * std::max(1, order_ == RM ? rows_ : cols_), nan_value<T>()) {}
  // No bounds check: i must lie in [0, rows) and j in [0, cols), or the access lands in padding or
  // beyond the vector.
  T &at(int i, int j) { return order == RM ? v[i * ld + j] : v[j * ld + i]; }
  T at(int i, int j) const { return order == RM ? v[i * ld + j] : v[j * ld + i]; }
  // Only the logical block gets values; padding keeps its NaN from construction.
  void randomise() {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) at(i, j) = random_value<T>();
  }
  // The elements outside the rows x cols block, which no routine may touch.
  bool padding_is_nan() const {
    // Each outer run is scanned from the end of its logical elements up to ld; if there are no
    // outer runs the single allocated run is scanned from slot 0, since all of it is padding.
    const int outer = order == RM ? rows : cols;
    const int inner = order == RM ? cols : rows;
    for (int o = 0; o < std::max(outer, 1); ++o)
      for (int k = (o < outer ? inner : 0); k < ld; ++k)
        if (!is_nan(v[o * ld + k])) return false;
    return true;
  }
};

// A strided vector: element i at the place the BLAS walk gives it; the
// gaps hold NaN.
template <typename T>
struct Vec {
  // inc may be negative; its sign decides which end of v holds element 0.
  int n, inc;
  std::vector<T> v;
  // Storage spans 1 + (n - 1)|inc| slots, one slot when n is 0. Example: n = 3, inc = -2 gives 5
  // slots.
  Vec(int n_, int inc_)
      : n(n_), inc(inc_), v(1 + static_cast<std::size_t>(std::max(n_ - 1, 0)) * std::abs(inc_), nan_value<T>()) {}
  // Positive strides place element i at i * inc; negative ones start from the far end, as the BLAS
  // does. Example: n = 3, inc = -2 puts elements 0, 1, 2 at slots 4, 2, 0.
  std::size_t index(int i) const {
    return inc > 0 ? static_cast<std::size_t>(i) * inc : static_cast<std::size_t>(n - 1 - i) * -inc;
  }
  T &operator[](int i) { return v[index(i)]; }
  T operator[](int i) const { return v[index(i)]; }
  // Writes only the n logical elements, leaving every gap NaN.
  void randomise() {
    for (int i = 0; i < n; ++i) (*this)[i] = random_value<T>();
  }
  // For each slot, searches all n logical indices for one mapping there; quadratic, which is fine
  // for the handful of elements these tests use. Any slot no element maps to must still be NaN.
  bool gaps_are_nan() const {
    for (std::size_t k = 0; k < v.size(); ++k) {
      bool element = false;
      for (int i = 0; i < n; ++i) element = element || index(i) == k;
      if (!element && !is_nan(v[k])) return false;
    }
    return true;
  }
};

// The pointer overloads view std::complex<double> storage as QelComplex arrays for the qel_z
// routines; the value overload copies real and imaginary parts into a QelComplex.
QelComplex *qc(cd *p) { return reinterpret_cast<QelComplex *>(p); }
const QelComplex *qc(const cd *p) { return reinterpret_cast<const QelComplex *>(p); }
QelComplex qc(cd z) { return QelComplex{z.real(), z.imag()}; }

// Dense square matrix (row-major std::vector) and plain helpers.
template <typename T>
using Dense = std::vector<std::vector<T>>;

// Solves M z = b by Gaussian elimination with partial pivoting.
template <typename T>
std::vector<T> solve(Dense<T> m, std::vector<T> b) {
  // m and b arrive by value, so the caller's dense matrix and right-hand side are left as they
  // were. There is no check for a zero pivot; callers pass triangles whose diagonals stay away
  // from zero.
  const int n = static_cast<int>(b.size());
  for (int c = 0; c < n; ++c) {
    // Partial pivoting: row p gets the largest magnitude in column c among rows c and below, and
    // that row is swapped into place in both m and b.
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(m[r][c]) > std::abs(m[p][c])) p = r;
    std::swap(m[c], m[p]);
    std::swap(b[c], b[p]);
    // Eliminates column c below the pivot; k starts at c because earlier columns of these rows are
    // already zero.
    for (int r = c + 1; r < n; ++r) {
      const T f = m[r][c] / m[c][c];
      for (int k = c; k < n; ++k) m[r][k] -= f * m[c][k];
      b[r] -= f * b[c];
    }
  }
  std::vector<T> z(n);
  // Back substitution on the upper triangle the elimination left, from the last row upward, each
  // z[r] using the z[k] already found for k > r.
  for (int r = n - 1; r >= 0; --r) {
    T s = b[r];
    for (int k = r + 1; k < n; ++k) s -= m[r][k] * z[k];
    z[r] = s / m[r][r];
  }
  return z;
}

// A random triangular matrix with a well-conditioned diagonal; the other
// triangle holds NaN, and so does the diagonal when it is taken as unit.
template <typename T>
Mat<T> triangular(int order, int uplo, int diag, int n) {
  // Mat starts all NaN, so the unstored triangle stays NaN and any read of it poisons the result.
  Mat<T> t(order, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const bool stored = uplo == UP ? j >= i : j <= i;
      if (!stored) continue;
      if (i == j) {
        // For a unit diagonal the stored diagonal is NaN, so a routine that reads it instead of
        // taking 1 shows. Otherwise the real part lies in [0.5, 3.5): 2 + rnd() gives [1, 3) and
        // half a random value moves it by less than 0.5, keeping the diagonal clear of zero.
        t.at(i, j) = diag == UN ? nan_value<T>() : T(2.0 + rnd()) + T(0.5) * random_value<T>();
      } else {
        t.at(i, j) = random_value<T>();
      }
    }
  return t;
}

// op(T) as a dense matrix, with the unit diagonal and zeros filled in.
template <typename T>
Dense<T> op_triangular(const Mat<T> &t, int uplo, int trans, int diag) {
  // Builds the operator the routine should apply: unstored entries become 0, a unit diagonal reads
  // as 1 rather than the stored NaN, and a transposed op writes entry (i, j) to (j, i), conjugated
  // for CT.
  const int n = t.rows;
  Dense<T> m(n, std::vector<T>(n, T(0)));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const bool stored = uplo == UP ? j >= i : j <= i;
      T v = !stored ? T(0) : (i == j && diag == UN ? T(1) : t.at(i, j));
      if (trans == NT) {
        m[i][j] = v;
      } else {
        m[j][i] = trans == CT ? conj_if(v) : v;
      }
    }
  return m;
}

// The stored triangle packed: by columns for column-major order, by rows
// for row-major order.
template <typename T>
std::vector<T> pack(const Mat<T> &t, int uplo) {
  // Only elements inside the uplo triangle are appended, so unstored NaNs never enter the packed
  // array, while a NaN unit diagonal does. Example for n = 3 upper: column-major gives
  // (0,0),(0,1),(1,1),(0,2),(1,2),(2,2); row-major gives (0,0),(0,1),(0,2),(1,1),(1,2),(2,2).
  std::vector<T> p;
  const int n = t.rows;
  const bool by_rows = t.order == RM;
  for (int outer = 0; outer < n; ++outer)
    for (int inner = 0; inner < n; ++inner) {
      const int i = by_rows ? outer : inner;
      const int j = by_rows ? inner : outer;
      if (uplo == UP ? j >= i : j <= i) p.push_back(t.at(i, j));
    }
  return p;
}

// ------------------------------------------------------------ dgemv, zgemv

template <typename T>
void check_gemv(int order, int trans, int m, int n, int incx, int incy) {
  // Labels every failure inside this call with its parameters, since one test body runs dozens of
  // combinations.
  SCOPED_TRACE(order_name(order) + " trans " + std::to_string(trans) + " m " + std::to_string(m) +
               " n " + std::to_string(n) + " incx " + std::to_string(incx) + " incy " +
               std::to_string(incy));
  Mat<T> a(order, m, n);
  a.randomise();
  // Without transposition A x takes n elements of x and yields m elements of y; with TR or CT the
  // two lengths swap.
  const int lx = trans == NT ? n : m, ly = trans == NT ? m : n;
  Vec<T> x(lx, incx), y(ly, incy);
  x.randomise();
  y.randomise();
  // The offsets put alpha's real part in [-0.5, 1.5) and beta's in [-1.5, 0.5), so the two factors
  // take different values.
  const T alpha = random_value<T>() + T(0.5), beta = random_value<T>() - T(0.5);
  std::vector<T> want(ly);
  // The reference is computed before the call because the routine overwrites y; aij is A(i, j),
  // A(j, i), or conj(A(j, i)) by the transposition.
  for (int i = 0; i < ly; ++i) {
    T s = T(0);
    for (int j = 0; j < lx; ++j) {
      const T aij = trans == NT ? a.at(i, j) : (trans == CT ? conj_if(a.at(j, i)) : a.at(j, i));
      s += aij * x[j];
    }
    want[i] = alpha * s + beta * y[i];
  }
  // Snapshot of the whole x buffer, gaps included; the comparison below treats NaN against NaN as
  // equal, since == alone would fail on every gap.
  const Vec<T> x0 = x;
  QelErrorRecord rec{};
  // if constexpr keeps only the branch that matches T, so the real routine never sees complex
  // pointers and the reverse.
  if constexpr (std::is_same_v<T, double>) {
    qel::qel_dgemv(order, trans, m, n, alpha, a.v.data(), a.ld, x.v.data(), incx, beta, y.v.data(),
                   incy, &rec);
  } else {
    qel::qel_zgemv(order, trans, m, n, qc(alpha), qc(a.v.data()), a.ld, qc(x.v.data()), incx,
                   qc(beta), qc(y.v.data()), incy, &rec);
  }
  ASSERT_EQ(rec.code, 0) << rec.message;
  // Only the logical elements are compared here; the gap check that follows covers the rest of y's
  // buffer.
  for (int i = 0; i < ly; ++i) expect_offset_close(y[i], want[i], kTol, "y[" + std::to_string(i) + "]");
  EXPECT_TRUE(y.gaps_are_nan());
  for (std::size_t k = 0; k < x.v.size(); ++k)
    EXPECT_TRUE(x.v[k] == x0.v[k] || (is_nan(x.v[k]) && is_nan(x0.v[k])));
}

TEST(CheckedBlasProducts, GeneralMatrixVector) {
  // Covers single-row and single-column shapes and negative strides on either vector.
  for (int order : {RM, CM})
    for (int trans : {NT, TR, CT})
      for (auto [m, n] : {std::pair{3, 4}, std::pair{4, 1}, std::pair{1, 3}})
        for (auto [incx, incy] : {std::pair{1, 1}, std::pair{-2, 1}, std::pair{2, -1}}) {
          check_gemv<double>(order, trans, m, n, incx, incy);
          check_gemv<cd>(order, trans, m, n, incx, incy);
        }
}

TEST(CheckedBlasProducts, GeneralMatrixVectorEmptyLeavesYAlone) {
  // With n = 0 the product is empty and y stays as it was, beta or not.
  std::vector<double> y = {1.0, 2.0, 3.0};
  // Single dummy elements for A and x; with n = 0 neither may be read. Had beta = 5 been applied,
  // y would read (5, 10, 15).
  const double a = 0.0, x = 0.0;
  QelErrorRecord rec{};
  qel::qel_dgemv(CM, NT, 3, 0, 1.0, &a, 3, &x, 1, 5.0, y.data(), 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(y, (std::vector<double>{1.0, 2.0, 3.0}));
  std::vector<cd> z = {cd(1, 2)};
  const cd za = 0.0;
  // Here m = 0 under conjugate transposition, so y has n = 1 element and the product over m is
  // empty; beta = 3 must not act on it.
  qel::qel_zgemv(RM, CT, 0, 1, qc(cd(1, 0)), qc(&za), 1, qc(&za), 1, qc(cd(3, 0)), qc(z.data()),
                 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(z[0], cd(1, 2));
}

TEST(CheckedBlasProducts, RowMajorConjugateTransposeMatchesExplicitConjugate) {
  // Row-major 2 x 3 A; y := A^H x formed by hand: (A^H)_ij = conj(A_ji).
  const std::vector<cd> a = {cd(1, 1), cd(2, 0), cd(0, -1), cd(0, 2), cd(1, -1), cd(3, 1)};
  const std::vector<cd> x = {cd(1, -1), cd(2, 1)};
  // y starts as NaN and beta is zero, so every element must be written rather than scaled.
  std::vector<cd> y(3, cd(kNaN, kNaN));
  QelErrorRecord rec{};
  qel::qel_zgemv(RM, CT, 2, 3, qc(cd(1, 0)), qc(a.data()), 3, qc(x.data()), 1, qc(cd(0, 0)),
                 qc(y.data()), 1, &rec);
  ASSERT_EQ(rec.code, 0);
  // conj(1+i)(1-i) + conj(2i)(2+i) = (1-i)(1-i) + (-2i)(2+i) = -2i + 2 - 4i = 2 - 6i
  expect_offset_close(y[0], cd(2, -6), kTol, "y[0]");
  // conj(2)(1-i) + conj(1-i)(2+i) = 2 - 2i + (1+i)(2+i) = 2 - 2i + 1 + 3i = 3 + i
  expect_offset_close(y[1], cd(3, 1), kTol, "y[1]");
  // conj(-i)(1-i) + conj(3+i)(2+i) = i(1-i) + (3-i)(2+i) = 1 + i + 7 + i = 8 + 2i
  expect_offset_close(y[2], cd(8, 2), kTol, "y[2]");
  // x is read-only for zgemv.
  EXPECT_EQ(x[0], cd(1, -1));
  EXPECT_EQ(x[1], cd(2, 1));
}

// ------------------------------------------- triangular solves and products

enum class TriOp { Solve, Multiply };

// Builds a random triangle, its dense op(T) and a reference alpha op(T)^-1 b or alpha op(T) b,
// then runs the matching routine in place on a strided x. Packed storage and multiplication are
// exercised only for double; the complex branch always calls the full solve.
template <typename T>
void check_triangular_vector(TriOp op, bool packed, int order, int uplo, int trans, int diag,
                             int incx, T alpha) {
  // Fixed size 4 keeps the dense reference solve small.
  const int n = 4;
  SCOPED_TRACE(std::string(op == TriOp::Solve ? "solve" : "multiply") +
               (packed ? " packed " : " full ") + order_name(order) + " uplo " +
               std::to_string(uplo) + " trans " + std::to_string(trans) + " diag " +
               std::to_string(diag) + " incx " + std::to_string(incx));
  const Mat<T> t = triangular<T>(order, uplo, diag, n);
  const Dense<T> m = op_triangular(t, uplo, trans, diag);
  Vec<T> x(n, incx);
  x.randomise();
  // Copies x's logical values before the call, because the routine overwrites x in place.
  std::vector<T> b(n);
  for (int i = 0; i < n; ++i) b[i] = x[i];
  std::vector<T> want(n, T(0));
  if (op == TriOp::Solve) {
    want = solve(m, b);
  } else {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) want[i] += m[i][j] * b[j];
  }
  // Scaling after the solve or product is equivalent to scaling b first, as both operations are
  // linear.
  for (T &w : want) w *= alpha;

  QelErrorRecord rec{};
  if constexpr (std::is_same_v<T, double>) {
    if (packed) {
      // The packed copy carries only the stored triangle; with a unit diagonal its diagonal
      // entries are NaN, so reading them shows.
      const std::vector<double> tp = pack(t, uplo);
      (op == TriOp::Solve ? qel::qel_dtpsv : qel::qel_dtpmv)(order, uplo, trans, diag, n, alpha,
                                                             tp.data(), x.v.data(), incx, &rec);
    } else {
      (op == TriOp::Solve ? qel::qel_dtrsv : qel::qel_dtrmv)(order, uplo, trans, diag, n, alpha,
                                                             t.v.data(), t.ld, x.v.data(), incx,
                                                             &rec);
    }
  } else {
    // ztrsv runs for every complex case regardless of op and packed; the caller only asks for full
    // solves with cd.
    qel::qel_ztrsv(order, uplo, trans, diag, n, qc(alpha), qc(t.v.data()), t.ld, qc(x.v.data()),
                   incx, &rec);
  }
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int i = 0; i < n; ++i) expect_offset_close(x[i], want[i], kTol, "x[" + std::to_string(i) + "]");
  // The padding of t is not checked, as t is const and only the triangle's read behaviour matters.
  EXPECT_TRUE(x.gaps_are_nan());
}

TEST(CheckedBlasProducts, TriangularMatrixVector) {
  for (int order : {RM, CM})
    for (int uplo : {UP, LO})
      for (int trans : {NT, TR, CT})
        for (int diag : {NU, UN})
          for (int incx : {1, -2}) {
            // Unit stride pairs with alpha = 1 and the negative stride with another alpha, so
            // scaling is tested where strides are too.
            for (bool packed : {false, true})
              for (TriOp op : {TriOp::Solve, TriOp::Multiply})
                check_triangular_vector<double>(op, packed, order, uplo, trans, diag, incx,
                                                incx == 1 ? 1.0 : 1.5);
            check_triangular_vector<cd>(TriOp::Solve, false, order, uplo, trans, diag, incx,
                                        incx == 1 ? cd(1, 0) : cd(0.5, -1.25));
          }
}

TEST(CheckedBlasProducts, TriangularSolveScalesByAlpha) {
  // T = [[2, 1], [0, 4]] column-major upper; T x = (4, 8) gives x = (1, 2);
  // alpha = 2 doubles it.
  const double t[] = {2.0, kNaN, 1.0, 4.0};
  // x holds the right-hand side (4, 8) and receives the solution in place.
  std::vector<double> x = {4.0, 8.0};
  QelErrorRecord rec{};
  // ld 2 equals n: no padding; t[1] is the unread lower element and holds NaN.
  qel::qel_dtrsv(CM, UP, NT, NU, 2, 2.0, t, 2, x.data(), 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_DOUBLE_EQ(x[0], 2.0);
  EXPECT_DOUBLE_EQ(x[1], 4.0);
}

TEST(CheckedBlasProducts, RowMajorPackedUpperIsReadRowByRow) {
  // T = [[2, 1, 1], [0, 4, 2], [0, 0, 8]] packed by rows: element (i, j) at
  // i n - i(i-1)/2 + (j - i).  T (1, 1, 1) = (4, 6, 8).
  const double tp[] = {2.0, 1.0, 1.0, 4.0, 2.0, 8.0};
  std::vector<double> x = {4.0, 6.0, 8.0};
  QelErrorRecord rec{};
  // Solves in place, turning (4, 6, 8) into (1, 1, 1).
  qel::qel_dtpsv(RM, UP, NT, NU, 3, 1.0, tp, x.data(), 1, &rec);
  EXPECT_EQ(rec.code, 0);
  for (double v : x) EXPECT_DOUBLE_EQ(v, 1.0);
  // Multiplying the solution back must return the original right-hand side exactly, as every value
  // here is a small integer.
  qel::qel_dtpmv(RM, UP, NT, NU, 3, 1.0, tp, x.data(), 1, &rec);
  EXPECT_EQ(x, (std::vector<double>{4.0, 6.0, 8.0}));
}

// ------------------------------------------------------ symmetric products

// A symmetric matrix with only the uplo triangle stored; the other holds
// NaN.
Mat<double> symmetric(int order, int uplo, int n, Dense<double> &full) {
  // full receives a random symmetric dense matrix, built by copying each element with i <= j
  // across the diagonal; only the uplo triangle goes into the returned Mat, the other staying NaN.
  Mat<double> a(order, n, n);
  full.assign(n, std::vector<double>(n));
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) full[i][j] = full[j][i] = rnd();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (uplo == UP ? j >= i : j <= i) a.at(i, j) = full[i][j];
  return a;
}

TEST(CheckedBlasProducts, SymmetricMatrixVector) {
  const int n = 4;
  for (int order : {RM, CM})
    for (int uplo : {UP, LO})
      for (bool packed : {false, true})
        for (auto [incx, incy] : {std::pair{1, 1}, std::pair{-1, 2}}) {
          SCOPED_TRACE(order_name(order) + " uplo " + std::to_string(uplo) +
                       (packed ? " packed" : " full") + " incx " + std::to_string(incx));
          Dense<double> s;
          // s holds the whole symmetric matrix for the reference sum, while a exposes only one
          // triangle to the routine.
          const Mat<double> a = symmetric(order, uplo, n, s);
          Vec<double> x(n, incx), y(n, incy);
          x.randomise();
          y.randomise();
          // Fixed factors with beta negative, so y is both scaled and sign-flipped.
          const double alpha = 0.75, beta = -1.5;
          std::vector<double> want(n);
          for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) sum += s[i][j] * x[j];
            want[i] = alpha * sum + beta * y[i];
          }
          QelErrorRecord rec{};
          if (packed) {
            // Packing keeps only the stored triangle, the same one a full-storage routine may
            // read.
            const std::vector<double> ap = pack(a, uplo);
            qel::qel_dspmv(order, uplo, n, alpha, ap.data(), x.v.data(), incx, beta, y.v.data(),
                           incy, &rec);
          } else {
            qel::qel_dsymv(order, uplo, n, alpha, a.v.data(), a.ld, x.v.data(), incx, beta,
                           y.v.data(), incy, &rec);
          }
          ASSERT_EQ(rec.code, 0) << rec.message;
          for (int i = 0; i < n; ++i) expect_offset_close(y[i], want[i], kTol, "y[" + std::to_string(i) + "]");
          EXPECT_TRUE(y.gaps_are_nan());
        }
}

// ------------------------------------------------------- rank updates

TEST(CheckedBlasProducts, GeneralRankOneUpdate) {
  const int m = 3, n = 4;
  // conj runs over both 191 and 192; with real data the reference is the same for each.
  for (int order : {RM, CM})
    for (int conj : {191, 192})
      for (double beta : {1.0, 0.5, 0.0})
        for (auto [incx, incy] : {std::pair{1, 1}, std::pair{-2, 3}}) {
          SCOPED_TRACE(order_name(order) + " conj " + std::to_string(conj) + " beta " +
                       std::to_string(beta) + " incx " + std::to_string(incx));
          Mat<double> a(order, m, n);
          a.randomise();
          // beta = 0 discards the earlier contents, NaNs included.
          if (beta == 0.0) a.at(1, 2) = kNaN;
          Vec<double> x(m, incx), y(n, incy);
          x.randomise();
          y.randomise();
          const double alpha = -0.8;
          Dense<double> want(m, std::vector<double>(n));
          for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
              want[i][j] = (beta == 0.0 ? 0.0 : beta * a.at(i, j)) + alpha * x[i] * y[j];
          QelErrorRecord rec{};
          qel::qel_dger(order, conj, m, n, alpha, x.v.data(), incx, y.v.data(), incy, beta,
                        a.v.data(), a.ld, &rec);
          ASSERT_EQ(rec.code, 0) << rec.message;
          for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) expect_offset_close(a.at(i, j), want[i][j], kTol, "a");
          // Every slot beyond the m x n block must still be NaN, so the update wrote inside its
          // logical shape only.
          EXPECT_TRUE(a.padding_is_nan());
        }
}

TEST(CheckedBlasProducts, SymmetricRankUpdatesTouchOnlyTheirTriangle) {
  const int n = 4;
  // The unstored triangle is overwritten with a finite value, unlike the NaN symmetric() leaves,
  // so EXPECT_EQ can show that dsyr2 left it unchanged.
  const double sentinel = 99.0;
  for (int order : {RM, CM})
    for (int uplo : {UP, LO})
      for (double beta : {1.0, 0.5, 0.0})
        for (int which = 0; which < 3; ++which) {  // dsyr2, dspr, dspr2
          SCOPED_TRACE(order_name(order) + " uplo " + std::to_string(uplo) + " beta " +
                       std::to_string(beta) + " routine " + std::to_string(which));
          Dense<double> s;
          Mat<double> a = symmetric(order, uplo, n, s);
          for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
              if (!(uplo == UP ? j >= i : j <= i)) a.at(i, j) = sentinel;
          if (beta == 0.0) {
            // Discarded contents: a NaN in the triangle must not survive.
            a.at(1, 1) = kNaN;
            s[1][1] = 0.0;
          }
          // dsyr2 uses x with stride -1, the packed routines stride 1; y always has stride 2.
          Vec<double> x(n, which == 0 ? -1 : 1), y(n, 2);
          x.randomise();
          y.randomise();
          const double alpha = 1.25;
          Dense<double> want(n, std::vector<double>(n));
          for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
              // dspr applies x x^T; dsyr2 and dspr2 apply x y^T + y x^T.
              const double update =
                  which == 1 ? x[i] * x[j] : x[i] * y[j] + y[i] * x[j];
              want[i][j] = (beta == 0.0 ? 0.0 : beta * s[i][j]) + alpha * update;
            }
          QelErrorRecord rec{};
          if (which == 0) {
            qel::qel_dsyr2(order, uplo, n, alpha, x.v.data(), x.inc, y.v.data(), y.inc, beta,
                           a.v.data(), a.ld, &rec);
            ASSERT_EQ(rec.code, 0) << rec.message;
            for (int i = 0; i < n; ++i)
              for (int j = 0; j < n; ++j) {
                // Stored elements must match the reference; elements of the other triangle must
                // still hold the sentinel.
                if (uplo == UP ? j >= i : j <= i) {
                  expect_offset_close(a.at(i, j), want[i][j], kTol, "a");
                } else {
                  EXPECT_EQ(a.at(i, j), sentinel) << i << "," << j;
                }
              }
            EXPECT_TRUE(a.padding_is_nan());
          } else {
            // The sentinel triangle is not packed, so the packed routines see only real data.
            std::vector<double> ap = pack(a, uplo);
            if (which == 1) {
              qel::qel_dspr(order, uplo, n, alpha, x.v.data(), x.inc, beta, ap.data(), &rec);
            } else {
              qel::qel_dspr2(order, uplo, n, alpha, x.v.data(), x.inc, y.v.data(), y.inc, beta,
                             ap.data(), &rec);
            }
            ASSERT_EQ(rec.code, 0) << rec.message;
            // Placing want into a Mat of the same order and packing it yields elements in the same
            // sequence as ap.
            Mat<double> w(order, n, n);
            for (int i = 0; i < n; ++i)
              for (int j = 0; j < n; ++j) w.at(i, j) = want[i][j];
            const std::vector<double> want_packed = pack(w, uplo);
            ASSERT_EQ(ap.size(), want_packed.size());
            for (std::size_t k = 0; k < ap.size(); ++k) expect_offset_close(ap[k], want_packed[k], kTol, "ap");
          }
        }
}

TEST(CheckedBlasProducts, EmptyPackedUpdateLeavesApAlone) {
  // With n = 0 nothing is stored; ap must keep its values and its NaN even though beta = 3.
  double ap[3] = {1.0, 2.0, kNaN};
  const double x = 1.0;
  QelErrorRecord rec{};
  qel::qel_dspr(CM, UP, 0, 1.0, &x, 1, 3.0, ap, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(ap[0], 1.0);
  EXPECT_EQ(ap[1], 2.0);
  EXPECT_TRUE(std::isnan(ap[2]));
}

// --------------------------------------------------------------- daxpby

TEST(CheckedBlasProducts, ScaledVectorSum) {
  const int n = 5;
  // alpha and beta include 0 and 1, the values a routine may treat as special, alongside general
  // factors; the stride pairs mix signs and sizes.
  for (double alpha : {0.0, 1.0, -1.0, 2.5})
    for (double beta : {0.0, 1.0, 0.5, -1.0})
      for (auto [incx, incy] : {std::pair{1, 1}, std::pair{-2, 1}, std::pair{1, -3}, std::pair{3, 2}}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha) + " beta " + std::to_string(beta) +
                     " incx " + std::to_string(incx) + " incy " + std::to_string(incy));
        Vec<double> x(n, incx), y(n, incy);
        x.randomise();
        y.randomise();
        std::vector<double> want(n);
        // Reference from the logical values before y is overwritten.
        for (int i = 0; i < n; ++i) want[i] = alpha * x[i] + beta * y[i];
        QelErrorRecord rec{};
        qel::qel_daxpby(n, alpha, x.v.data(), incx, beta, y.v.data(), incy, &rec);
        ASSERT_EQ(rec.code, 0);
        for (int i = 0; i < n; ++i) expect_offset_close(y[i], want[i], kTol, "y");
        EXPECT_TRUE(y.gaps_are_nan());
      }
}

TEST(CheckedBlasProducts, ScaledVectorSumSpecialFactors) {
  const std::vector<double> nan_x(3, kNaN);
  QelErrorRecord rec{};
  // alpha = beta = 0: zeros, x not read (NaN there does not matter).
  std::vector<double> y = {kNaN, 1.0, -2.0};
  // y has stride -1 but every element is zeroed anyway; with beta 0 even the NaN in y[0] gives way
  // to 0.
  qel::qel_daxpby(3, 0.0, nan_x.data(), 1, 0.0, y.data(), -1, &rec);
  EXPECT_EQ(y, (std::vector<double>(3, 0.0)));
  // beta = 0: y := alpha x, earlier NaNs in y gone.
  const std::vector<double> x = {1.0, 2.0, 3.0};
  y = {kNaN, kNaN, kNaN};
  // x is walked with stride -1, so its logical values are (3, 2, 1) and y = 2 x = (6, 4, 2).
  qel::qel_daxpby(3, 2.0, x.data(), -1, 0.0, y.data(), 1, &rec);
  EXPECT_EQ(y, (std::vector<double>{6.0, 4.0, 2.0}));
  // alpha = 0, beta = 1: nothing at all.
  y = {kNaN, 5.0, -0.0};
  // y must come back untouched: the NaN stays NaN and -0.0 keeps its sign.
  qel::qel_daxpby(3, 0.0, nan_x.data(), 1, 1.0, y.data(), 1, &rec);
  EXPECT_TRUE(std::isnan(y[0]));
  EXPECT_EQ(y[1], 5.0);
  // -0.0 == 0.0, so equality cannot show a lost sign; signbit can.
  EXPECT_TRUE(std::signbit(y[2]));
  // alpha = 0, beta = 0.5: y halved, x's NaNs not read.
  y = {2.0, 4.0, 6.0};
  qel::qel_daxpby(3, 0.0, nan_x.data(), 1, 0.5, y.data(), 1, &rec);
  EXPECT_EQ(y, (std::vector<double>{1.0, 2.0, 3.0}));
  // rec is shared by all four calls and read only once, after the last.
  EXPECT_EQ(rec.code, 0);
}

// ------------------------------------------------------------ level 3

TEST(CheckedBlasProducts, GeneralMatrixProduct) {
  const int m = 3, n = 2, k = 4;
  for (int order : {RM, CM})
    for (int transa : {NT, TR, CT})
      for (int transb : {NT, TR, CT})
        for (double beta : {0.0, -0.5}) {
          SCOPED_TRACE(order_name(order) + " transa " + std::to_string(transa) + " transb " +
                       std::to_string(transb) + " beta " + std::to_string(beta));
          // A is stored m x k without transposition and k x m with it; B likewise k x n or n x k.
          Mat<double> a(order, transa == NT ? m : k, transa == NT ? k : m);
          Mat<double> b(order, transb == NT ? k : n, transb == NT ? n : k);
          Mat<double> c(order, m, n);
          a.randomise();
          b.randomise();
          c.randomise();
          // With beta 0, C must be overwritten, so this NaN may not survive.
          if (beta == 0.0) c.at(2, 1) = kNaN;
          const double alpha = 1.75;
          Dense<double> want(m, std::vector<double>(n));
          for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) {
              double s = 0.0;
              // TR and CT read the same elements, since conjugation does nothing to real data.
              for (int p = 0; p < k; ++p)
                s += (transa == NT ? a.at(i, p) : a.at(p, i)) * (transb == NT ? b.at(p, j) : b.at(j, p));
              want[i][j] = alpha * s + (beta == 0.0 ? 0.0 : beta * c.at(i, j));
            }
          QelErrorRecord rec{};
          qel::qel_dgemm(order, transa, transb, m, n, k, alpha, a.v.data(), a.ld, b.v.data(), b.ld,
                         beta, c.v.data(), c.ld, &rec);
          ASSERT_EQ(rec.code, 0) << rec.message;
          for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) expect_offset_close(c.at(i, j), want[i][j], kTol, "c");
          // Only the m x n block of C may change.
          EXPECT_TRUE(c.padding_is_nan());
        }
}

TEST(CheckedBlasProducts, SymmetricRankKUpdates) {
  const int n = 3, k = 2;
  for (int order : {RM, CM})
    for (int uplo : {UP, LO})
      for (int trans : {NT, TR, CT})
        for (bool two : {false, true}) {
          SCOPED_TRACE(order_name(order) + " uplo " + std::to_string(uplo) + " trans " +
                       std::to_string(trans) + (two ? " syr2k" : " syrk"));
          // op(A) is n x k: A is stored n x k without transposition, else k x n.
          Mat<double> a(order, trans == NT ? n : k, trans == NT ? k : n);
          Mat<double> b(order, trans == NT ? n : k, trans == NT ? k : n);
          a.randomise();
          b.randomise();
          // This C is replaced at once by the symmetric matrix, whose triangle opposite uplo is
          // then set to the sentinel.
          Mat<double> c(order, n, n);
          Dense<double> s;
          c = symmetric(order, uplo, n, s);
          const double sentinel = -42.0;
          for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
              if (!(uplo == UP ? j >= i : j <= i)) c.at(i, j) = sentinel;
          // opa(i, p) and opb(i, p) return element (i, p) of op(A) and op(B), each n x k.
          auto opa = [&](int i, int p) { return trans == NT ? a.at(i, p) : a.at(p, i); };
          auto opb = [&](int i, int p) { return trans == NT ? b.at(i, p) : b.at(p, i); };
          const double alpha = -0.6, beta = 1.3;
          QelErrorRecord rec{};
          if (two) {
            qel::qel_dsyr2k(order, uplo, trans, n, k, alpha, a.v.data(), a.ld, b.v.data(), b.ld,
                            beta, c.v.data(), c.ld, &rec);
          } else {
            qel::qel_dsyrk(order, uplo, trans, n, k, alpha, a.v.data(), a.ld, beta, c.v.data(),
                           c.ld, &rec);
          }
          ASSERT_EQ(rec.code, 0) << rec.message;
          for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
              if (!(uplo == UP ? j >= i : j <= i)) {
                EXPECT_EQ(c.at(i, j), sentinel);
                continue;
              }
              double sum = 0.0;
              // syr2k sums op(A)(i,p) op(B)(j,p) + op(B)(i,p) op(A)(j,p); syrk sums op(A)(i,p)
              // op(A)(j,p). The reference is formed after the call, which is sound since only C is
              // written.
              for (int p = 0; p < k; ++p)
                sum += two ? opa(i, p) * opb(j, p) + opb(i, p) * opa(j, p) : opa(i, p) * opa(j, p);
              expect_offset_close(c.at(i, j), alpha * sum + beta * s[i][j], kTol, "c");
            }
          EXPECT_TRUE(c.padding_is_nan());
        }
}

TEST(CheckedBlasProducts, TriangularMatrixMatrix) {
  const int m = 3, n = 2;
  for (int order : {RM, CM})
    for (int side : {LS, RS})
      for (int uplo : {UP, LO})
        for (int transt : {NT, TR, CT})
          for (int diag : {NU, UN})
            for (TriOp op : {TriOp::Solve, TriOp::Multiply}) {
              SCOPED_TRACE(order_name(order) + " side " + std::to_string(side) + " uplo " +
                           std::to_string(uplo) + " transt " + std::to_string(transt) + " diag " +
                           std::to_string(diag) + (op == TriOp::Solve ? " trsm" : " trmm"));
              // The triangle multiplies B from the left (m x m) or from the right (n x n).
              const int nt = side == LS ? m : n;
              const Mat<double> t = triangular<double>(order, uplo, diag, nt);
              const Dense<double> opt = op_triangular(t, uplo, transt, diag);
              Mat<double> b(order, m, n);
              b.randomise();
              const double alpha = 0.8;
              Dense<double> want(m, std::vector<double>(n, 0.0));
              if (op == TriOp::Multiply) {
                // alpha op(T) B for the left side, alpha B op(T) for the right.
                for (int i = 0; i < m; ++i)
                  for (int j = 0; j < n; ++j)
                    for (int p = 0; p < nt; ++p)
                      want[i][j] += alpha * (side == LS ? opt[i][p] * b.at(p, j) : b.at(i, p) * opt[p][j]);
              } else if (side == LS) {
                // op(T) X = alpha B, column by column.
                for (int j = 0; j < n; ++j) {
                  // Each column of alpha B is a right-hand side for the dense solve.
                  std::vector<double> col(m);
                  for (int i = 0; i < m; ++i) col[i] = alpha * b.at(i, j);
                  const std::vector<double> z = solve(opt, col);
                  for (int i = 0; i < m; ++i) want[i][j] = z[i];
                }
              } else {
                // X op(T) = alpha B, i.e. op(T)^T X^T = alpha B^T, row by row.
                Dense<double> opt_t(n, std::vector<double>(n));
                // opt_t is the plain transpose of op(T); solving it against row i of alpha B
                // yields row i of X.
                for (int i = 0; i < n; ++i)
                  for (int j = 0; j < n; ++j) opt_t[i][j] = opt[j][i];
                for (int i = 0; i < m; ++i) {
                  std::vector<double> row(n);
                  for (int j = 0; j < n; ++j) row[j] = alpha * b.at(i, j);
                  const std::vector<double> z = solve(opt_t, row);
                  for (int j = 0; j < n; ++j) want[i][j] = z[j];
                }
              }
              // trsm and trmm share one signature, so the conditional picks the function and a
              // single call serves both, writing the result over B.
              QelErrorRecord rec{};
              (op == TriOp::Solve ? qel::qel_dtrsm : qel::qel_dtrmm)(
                  order, side, uplo, transt, diag, m, n, alpha, t.v.data(), t.ld, b.v.data(), b.ld,
                  &rec);
              ASSERT_EQ(rec.code, 0) << rec.message;
              for (int i = 0; i < m; ++i)
                for (int j = 0; j < n; ++j) expect_offset_close(b.at(i, j), want[i][j], kTol, "b");
              EXPECT_TRUE(b.padding_is_nan());
            }
}

// ------------------------------------------- alpha = 0 with NaN in the data

TEST(CheckedBlasProducts, AlphaZeroIgnoresNaNInTheOperands) {
  const int n = 3;
  // 16 NaNs cover a 3 x 3 matrix with ld 3 (9 elements) and a packed triangle (6); 4 cover a
  // vector of 3.
  const std::vector<double> nan_a(16, kNaN), nan_x(4, kNaN);
  const std::vector<cd> nan_z(16, cd(kNaN, kNaN));
  QelErrorRecord rec{};
  for (int order : {RM, CM}) {
    SCOPED_TRACE(order_name(order));
    // y := beta y for the matrix-vector products.
    std::vector<double> y = {1.0, -2.0, 4.0};
    // Each call works on the y the previous one left: halved by 0.5, negated by -1, doubled by 2.
    qel::qel_dgemv(order, TR, n, n, 0.0, nan_a.data(), n, nan_x.data(), 1, 0.5, y.data(), 1, &rec);
    EXPECT_EQ(y, (std::vector<double>{0.5, -1.0, 2.0}));
    qel::qel_dsymv(order, LO, n, 0.0, nan_a.data(), n, nan_x.data(), 1, -1.0, y.data(), 1, &rec);
    EXPECT_EQ(y, (std::vector<double>{-0.5, 1.0, -2.0}));
    qel::qel_dspmv(order, UP, n, 0.0, nan_a.data(), nan_x.data(), 1, 2.0, y.data(), 1, &rec);
    EXPECT_EQ(y, (std::vector<double>{-1.0, 2.0, -4.0}));
    // beta = 0 as well: zeros even over a NaN in y.
    y[1] = kNaN;
    qel::qel_dgemv(order, NT, n, n, 0.0, nan_a.data(), n, nan_x.data(), 1, 0.0, y.data(), 1, &rec);
    EXPECT_EQ(y, (std::vector<double>(3, 0.0)));
    for (int trans : {NT, TR, CT}) {
      // z[1] has only a NaN real part; beta 0 must still leave it zero.
      std::vector<cd> z = {cd(1, 1), cd(kNaN, 0), cd(2, -1)};
      qel::qel_zgemv(order, trans, n, n, qc(cd(0, 0)), qc(nan_z.data()), n, qc(nan_z.data()), 1,
                     qc(cd(0, 0)), qc(z.data()), 1, &rec);
      EXPECT_EQ(z, (std::vector<cd>(3, cd(0, 0)))) << "zgemv trans " << trans;
    }

    // Triangular vector routines: the result is zero whatever the solve
    // made of a NaN or singular triangle.
    const std::vector<double> singular = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // Each routine starts from x = (1, 2, 3) and must yield zeros for both the NaN and the
    // singular triangle.
    for (const std::vector<double> *t : {&nan_a, &singular}) {
      std::vector<double> x = {1.0, 2.0, 3.0};
      qel::qel_dtrsv(order, UP, NT, NU, n, 0.0, t->data(), n, x.data(), 1, &rec);
      EXPECT_EQ(x, (std::vector<double>(3, 0.0)));
      x = {1.0, 2.0, 3.0};
      qel::qel_dtrmv(order, LO, TR, NU, n, 0.0, t->data(), n, x.data(), -1, &rec);
      EXPECT_EQ(x, (std::vector<double>(3, 0.0)));
      x = {1.0, 2.0, 3.0};
      // The packed calls read at most the first 6 elements of either matrix.
      qel::qel_dtpsv(order, LO, NT, NU, n, 0.0, t->data(), x.data(), 1, &rec);
      EXPECT_EQ(x, (std::vector<double>(3, 0.0)));
      x = {1.0, 2.0, 3.0};
      qel::qel_dtpmv(order, UP, CT, NU, n, 0.0, t->data(), x.data(), 1, &rec);
      EXPECT_EQ(x, (std::vector<double>(3, 0.0)));
    }
    for (int trans : {NT, CT}) {
      std::vector<cd> z = {cd(1, 1), cd(2, 0), cd(0, -1)};
      qel::qel_ztrsv(order, UP, trans, NU, n, qc(cd(0, 0)), qc(nan_z.data()), n, qc(z.data()), 1,
                     &rec);
      EXPECT_EQ(z, (std::vector<cd>(3, cd(0, 0))));
    }

    // Updates: A := beta A, x and y not read.
    std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    qel::qel_dger(order, 192, n, n, 0.0, nan_x.data(), 1, nan_x.data(), 1, 2.0, a.data(), n, &rec);
    EXPECT_EQ(a, (std::vector<double>{2, 4, 6, 8, 10, 12, 14, 16, 18}));
    std::vector<double> ap = {1, 2, 3, 4, 5, 6};
    // dspr halves the six packed values, then dspr2 with beta 2 doubles them back, so ap must
    // equal its start.
    qel::qel_dspr(order, UP, n, 0.0, nan_x.data(), 1, 0.5, ap.data(), &rec);
    qel::qel_dspr2(order, LO, n, 0.0, nan_x.data(), 1, nan_x.data(), 1, 2.0, ap.data(), &rec);
    EXPECT_EQ(ap, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // With beta 0 only the lower triangle is zeroed: column-major slots 0, 1, 2, 4, 5, 8,
    // row-major slots 0, 3, 4, 6, 7, 8.
    qel::qel_dsyr2(order, LO, n, 0.0, nan_x.data(), 1, nan_x.data(), 1, 0.0, a.data(), n, &rec);
    // Only the lower triangle (upper, as the other order stores it) is zeroed.
    const std::vector<double> lower_zeroed_cm = {0, 0, 0, 4, 0, 0, 7, 8, 0};
    const std::vector<double> lower_zeroed_rm = {0, 2, 3, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(a, order == CM ? lower_zeroed_cm : lower_zeroed_rm);

    // Level 3: C := beta C, B := 0.
    std::vector<double> c = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // beta -1 negates C.
    qel::qel_dgemm(order, NT, TR, n, n, n, 0.0, nan_a.data(), n, nan_a.data(), n, -1.0, c.data(), n,
                   &rec);
    EXPECT_EQ(c, (std::vector<double>{-1, -2, -3, -4, -5, -6, -7, -8, -9}));
    // dsyrk with beta 0 zeros the upper triangle, then dsyr2k zeros the lower, so the pair leaves
    // all nine zero.
    qel::qel_dsyrk(order, UP, NT, n, n, 0.0, nan_a.data(), n, 0.0, c.data(), n, &rec);
    qel::qel_dsyr2k(order, LO, TR, n, n, 0.0, nan_a.data(), n, nan_a.data(), n, 0.0, c.data(), n,
                    &rec);
    EXPECT_EQ(c, (std::vector<double>(9, 0.0)));
    for (int side : {LS, RS}) {
      std::vector<double> b = {1, 2, 3, 4, 5, 6, 7, 8, 9};
      // B must become zero for either side, including dtrmm's unit diagonal over NaN data.
      qel::qel_dtrsm(order, side, UP, NT, NU, n, n, 0.0, nan_a.data(), n, b.data(), n, &rec);
      EXPECT_EQ(b, (std::vector<double>(9, 0.0)));
      b = {1, 2, 3, 4, 5, 6, 7, 8, 9};
      qel::qel_dtrmm(order, side, LO, TR, UN, n, n, 0.0, nan_a.data(), n, b.data(), n, &rec);
      EXPECT_EQ(b, (std::vector<double>(9, 0.0)));
    }
    // rec is checked once per order, after all of that order's calls.
    EXPECT_EQ(rec.code, 0);
  }
}

// With k = 0 the product is empty: C := beta C whatever alpha is, beta = 0
// storing zeros over a NaN, beta = 1 leaving C as it is; the stored rows or
// columns are scaled up to their extent, the padding beyond is not touched.
TEST(CheckedBlasProducts, EmptyInnerDimensionScalesC) {
  const int m = 2, n = 3;
  // 8 NaNs stand for A and B; with k = 0 no element of either may be read.
  const std::vector<double> nan_ab(8, kNaN);
  for (int order : {RM, CM}) {
    SCOPED_TRACE(order_name(order));
    // runs is the number of stored rows or columns of C, length their size, and pdc leaves one
    // padding slot per run. Row-major gives 2 runs of 3 with pdc 4; column-major gives 3 runs of 2
    // with pdc 3.
    const int runs = order == RM ? m : n, length = order == RM ? n : m, pdc = length + 1;
    // Builds C with value in every logical element and pad in every padding slot, serving as both
    // input and expected result.
    auto stored = [&](double value, double pad) {
      std::vector<double> c(static_cast<std::size_t>(runs) * pdc, pad);
      for (int j = 0; j < runs; ++j)
        for (int i = 0; i < length; ++i) c[static_cast<std::size_t>(j) * pdc + i] = value;
      return c;
    };
    QelErrorRecord rec{};
    std::vector<double> c = stored(6.0, -9.0);
    // Each leading dimension of A and B is the stored inner extent of its operand at k = 0, or 1
    // where that extent is zero.
    qel::qel_dgemm(order, TR, NT, m, n, 0, 2.0, nan_ab.data(), order == RM ? m : 1, nan_ab.data(),
                   order == RM ? n : 1, 0.5, c.data(), pdc, &rec);
    EXPECT_EQ(rec.code, 0);
    // 6 scaled by 0.5 is 3 everywhere; the -9 padding stays.
    EXPECT_EQ(c, stored(3.0, -9.0));
    c = stored(kNaN, -9.0);
    qel::qel_dgemm(order, NT, TR, m, n, 0, 2.0, nan_ab.data(), order == RM ? 1 : m, nan_ab.data(),
                   order == RM ? 1 : n, 0.0, c.data(), pdc, &rec);
    // beta 0 gives zeros over the NaNs.
    EXPECT_EQ(c, stored(0.0, -9.0));
    c = stored(4.0, -9.0);
    // c[1] is the second element of the first run in either order, as length is at least 2.
    c[1] = kNaN;
    qel::qel_dgemm(order, NT, NT, m, n, 0, 2.0, nan_ab.data(), order == RM ? 1 : m, nan_ab.data(),
                   order == RM ? n : 1, 1.0, c.data(), pdc, &rec);
    EXPECT_TRUE(std::isnan(c[1]));
    // Restores c[1] so the whole vector can be compared, since == on vectors fails on any NaN.
    c[1] = 4.0;
    EXPECT_EQ(c, stored(4.0, -9.0));
    EXPECT_EQ(rec.code, 0);
  }
}

// ------------------------------------------------------ extreme strides

TEST(CheckedBlasProducts, StrideOfIntMinOnOneElement) {
  // One element: the stride never moves, whatever its size; the scaling
  // steps must still reach the element.
  QelErrorRecord rec{};
  // With one element no stride step is taken, so INT_MIN as y's stride must not shift the access.
  double x = 1.0, y = 5.0;
  qel::qel_daxpby(1, 1.0, &x, 1, 3.0, &y, INT_MIN, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(y, 16.0);  // 1 + 3 * 5
  y = 5.0;
  // Both strides are INT_MIN and both factors zero: y becomes 0 without x being read.
  qel::qel_daxpby(1, 0.0, &x, INT_MIN, 0.0, &y, INT_MIN, &rec);
  EXPECT_EQ(y, 0.0);

  // 2 * 8 / 4 and 2 * 4 * 8, full and packed, either order.
  const double t = 4.0;
  // With n = 1 the single diagonal element t is read in every call, whatever uplo, transposition
  // or packing.
  for (int order : {RM, CM}) {
    double v = 8.0;
    qel::qel_dtrsv(order, UP, NT, NU, 1, 2.0, &t, 1, &v, INT_MIN, &rec);
    EXPECT_EQ(v, 4.0);
    v = 8.0;
    qel::qel_dtrmv(order, LO, TR, NU, 1, 2.0, &t, 1, &v, INT_MIN, &rec);
    EXPECT_EQ(v, 64.0);
    v = 8.0;
    qel::qel_dtpsv(order, LO, NT, NU, 1, 2.0, &t, &v, INT_MIN, &rec);
    EXPECT_EQ(v, 4.0);
    v = 8.0;
    qel::qel_dtpmv(order, UP, CT, NU, 1, 2.0, &t, &v, INT_MIN, &rec);
    EXPECT_EQ(v, 64.0);
    // (1 + i) * 4 / (2i) = (1 + i)(-2i) = 2 - 2i; conjugate transposed,
    // (1 + i) * 4 / (-2i) = -2 + 2i.
    const cd zt(0.0, 2.0);
    for (int trans : {NT, CT}) {
      cd z(4.0, 0.0);
      qel::qel_ztrsv(order, UP, trans, NU, 1, qc(cd(1, 1)), qc(&zt), 1, qc(&z), INT_MIN, &rec);
      EXPECT_EQ(z, trans == NT ? cd(2, -2) : cd(-2, 2)) << order_name(order) << " " << trans;
    }
    // y := conj(a) x + 2 y = (1 - 2i) 3 + (2 + 2i) = 5 - 4i.
    const cd za(1.0, 2.0), zx(3.0, 0.0);
    cd zy(1.0, 1.0);
    // A is 1 x 1, so the conjugate transpose only conjugates a; both x and y have stride INT_MIN.
    qel::qel_zgemv(order, CT, 1, 1, qc(cd(1, 0)), qc(&za), 1, qc(&zx), INT_MIN, qc(cd(2, 0)),
                   qc(&zy), INT_MIN, &rec);
    EXPECT_EQ(zy, cd(5, -4));
  }
  EXPECT_EQ(rec.code, 0);
}

// Vectors of two elements 2^31 elements apart: x with stride INT_MIN (so
// its element 0 lies at the far end), y with stride INT_MAX.  The BLAS
// cannot index them; the checked routines give it contiguous copies.
template <typename T>
struct FarPair {
  // x() starts at the span's base and y() two elements further; each vector has two elements, the
  // second far from the first.
  far_memory::Span<T> span;
  T *x() const { return span.base(); }
  T *y() const { return span.base() + 2; }
  // xe and ye reach element k of x and y through far_memory::element, given the length 2 and the
  // stride each test passes.
  T &xe(int k) const { return far_memory::element(x(), 2, INT_MIN, k); }
  T &ye(int k) const { return far_memory::element(y(), 2, INT_MAX, k); }
  // Writes all four logical elements; each test starts from it, since the calls overwrite x or y.
  void set(T x0, T x1, T y0, T y1) const {
    xe(0) = x0, xe(1) = x1, ye(0) = y0, ye(1) = y1;
  }
};

TEST(CheckedBlasProducts, VectorsBeyondTheBlasIndexRange) {
  FarPair<double> v;
  // Without the address space there is nothing to index, so the test is skipped, not failed.
  if (!v.span.ok()) GTEST_SKIP() << "no address space for a vector 2^31 elements long";
  const double nan = kNaN;
  QelErrorRecord rec{};
  // Both helpers check rec as well as the two elements, and name the routine in any failure.
  auto expect_x = [&](double x0, double x1, const char *what) {
    EXPECT_EQ(rec.code, 0) << what;
    EXPECT_EQ(v.xe(0), x0) << what;
    EXPECT_EQ(v.xe(1), x1) << what;
  };
  auto expect_y = [&](double y0, double y1, const char *what) {
    EXPECT_EQ(rec.code, 0) << what;
    EXPECT_EQ(v.ye(0), y0) << what;
    EXPECT_EQ(v.ye(1), y1) << what;
  };

  // A = [[1, 2], [3, 4]], x = (1, 2), y = (3, 4), alpha = 2, beta = -1:
  // 2 A x - y = 2 (5, 11) - (3, 4); 2 A^T x - y = 2 (7, 10) - (3, 4).
  const double a_cm[] = {1, 3, 2, 4}, a_rm[] = {1, 2, 3, 4};
  v.set(1, 2, 3, 4);
  // 2 A x - y = (10, 22) - (3, 4) = (7, 18).
  qel::qel_dgemv(CM, NT, 2, 2, 2.0, a_cm, 2, v.x(), INT_MIN, -1.0, v.y(), INT_MAX, &rec);
  expect_y(7, 18, "dgemv");
  v.set(1, 2, 3, 4);
  // A^T x = (1 + 6, 2 + 8) = (7, 10); doubled less y gives (11, 16).
  qel::qel_dgemv(RM, TR, 2, 2, 2.0, a_rm, 2, v.x(), INT_MIN, -1.0, v.y(), INT_MAX, &rec);
  expect_y(11, 16, "dgemv transposed");

  // T = [[2, 1], [0, 4]]: alpha T^-1 (1, 2) = 2 (0.25, 0.5), alpha T (1, 2)
  // = 2 (4, 8); the upper triangle full and packed by columns.
  const double t[] = {2, nan, 1, 4}, tp[] = {2, 1, 4};
  v.set(1, 2, 0, 0);
  qel::qel_dtrsv(CM, UP, NT, NU, 2, 2.0, t, 2, v.x(), INT_MIN, &rec);
  expect_x(0.5, 1, "dtrsv");
  v.set(1, 2, 0, 0);
  qel::qel_dtrmv(CM, UP, NT, NU, 2, 2.0, t, 2, v.x(), INT_MIN, &rec);
  expect_x(8, 16, "dtrmv");
  v.set(1, 2, 0, 0);
  qel::qel_dtpsv(CM, UP, NT, NU, 2, 2.0, tp, v.x(), INT_MIN, &rec);
  expect_x(0.5, 1, "dtpsv");
  v.set(1, 2, 0, 0);
  qel::qel_dtpmv(CM, UP, NT, NU, 2, 2.0, tp, v.x(), INT_MIN, &rec);
  expect_x(8, 16, "dtpmv");

  // A := 2 x y^T - A = 2 [[3, 4], [6, 8]] - A, column-major.
  std::vector<double> a(a_cm, a_cm + 4);
  v.set(1, 2, 3, 4);
  // 2 x y^T = [[6, 8], [12, 16]]; subtracting A = [[1, 2], [3, 4]] leaves [[5, 6], [9, 12]],
  // column-major {5, 9, 6, 12}.
  qel::qel_dger(CM, 192, 2, 2, 2.0, v.x(), INT_MIN, v.y(), INT_MAX, -1.0, a.data(), 2, &rec);
  EXPECT_EQ(a, (std::vector<double>{5, 9, 6, 12}));

  // S = [[1, 2], [2, 4]] from its upper triangle: 2 S x - y = 2 (5, 10) - y.
  const double s[] = {1, nan, 2, 4}, sp[] = {1, 2, 4};
  v.set(1, 2, 3, 4);
  // S x = (1 + 4, 2 + 8) = (5, 10); 2 S x - y = (10 - 3, 20 - 4) = (7, 16).
  qel::qel_dsymv(CM, UP, 2, 2.0, s, 2, v.x(), INT_MIN, -1.0, v.y(), INT_MAX, &rec);
  expect_y(7, 16, "dsymv");
  v.set(1, 2, 3, 4);
  qel::qel_dspmv(CM, UP, 2, 2.0, sp, v.x(), INT_MIN, -1.0, v.y(), INT_MAX, &rec);
  expect_y(7, 16, "dspmv");

  // Upper triangles of 2 (x y^T + y x^T) = [[12, 20], [20, 32]] and of
  // 2 x x^T = [[2, 4], [4, 8]], plus beta times S.
  std::vector<double> full(s, s + 4);
  v.set(1, 2, 3, 4);
  // Upper entries 12 - 1, 20 - 2, 32 - 4; full[1], the lower element, keeps its NaN.
  qel::qel_dsyr2(CM, UP, 2, 2.0, v.x(), INT_MIN, v.y(), INT_MAX, -1.0, full.data(), 2, &rec);
  EXPECT_EQ(full[0], 11.0);
  EXPECT_TRUE(std::isnan(full[1]));
  EXPECT_EQ(full[2], 18.0);
  EXPECT_EQ(full[3], 28.0);
  std::vector<double> packed(sp, sp + 3);
  // 0.5 times {1, 2, 4} plus {2, 4, 8} gives {2.5, 5, 10}.
  qel::qel_dspr(CM, UP, 2, 2.0, v.x(), INT_MIN, 0.5, packed.data(), &rec);
  EXPECT_EQ(packed, (std::vector<double>{2.5, 5, 10}));
  packed.assign(sp, sp + 3);
  // 0.5 times {1, 2, 4} plus {12, 20, 32} gives {12.5, 21, 34}.
  qel::qel_dspr2(CM, UP, 2, 2.0, v.x(), INT_MIN, v.y(), INT_MAX, 0.5, packed.data(), &rec);
  EXPECT_EQ(packed, (std::vector<double>{12.5, 21, 34}));

  // y := alpha x + beta y through each of its branches.
  const struct {
    // Each row gives alpha, beta and the expected y for x = (1, 2), y = (3, 4). Example: alpha 2,
    // beta -1 gives (2 - 3, 4 - 4) = (-1, 0).
    double alpha, beta, y0, y1;
  } sums[] = {{2, -1, -1, 0}, {2, 1, 5, 8}, {2, 0, 2, 4}, {0, 0, 0, 0}, {0, 0.5, 1.5, 2}};
  for (const auto &c : sums) {
    v.set(1, 2, 3, 4);
    qel::qel_daxpby(2, c.alpha, v.x(), INT_MIN, c.beta, v.y(), INT_MAX, &rec);
    expect_y(c.y0, c.y1, "daxpby");
  }
  // No call above wrote x.
  expect_x(1, 2, "x read only");
}

TEST(CheckedBlasProducts, ComplexVectorsBeyondTheBlasIndexRange) {
  FarPair<cd> v;
  if (!v.span.ok()) GTEST_SKIP() << "no address space for a vector 2^31 elements long";
  QelErrorRecord rec{};
  const cd i(0, 1);

  // A = [[1, i], [2, 1 - i]], x = (1, 1 + i): A x = (i, 4) and
  // A^H x = (3 + 2i, i); row-major A is given for the conjugate transpose.
  const cd a_cm[] = {1.0, 2.0, i, 1.0 - i}, a_rm[] = {1.0, i, 2.0, 1.0 - i};
  // y starts at 5 but beta is zero, so it must be overwritten: row 0 of A x is 1 + i(1 + i) = i,
  // row 1 is 2 + (1 - i)(1 + i) = 4.
  v.set(1.0, 1.0 + i, 5.0, 5.0);
  qel::qel_zgemv(CM, NT, 2, 2, qc(cd(1, 0)), qc(a_cm), 2, qc(v.x()), INT_MIN, qc(cd(0, 0)),
                 qc(v.y()), INT_MAX, &rec);
  EXPECT_EQ(v.ye(0), i);
  EXPECT_EQ(v.ye(1), cd(4, 0));
  v.set(1.0, 1.0 + i, 5.0, 5.0);
  qel::qel_zgemv(RM, CT, 2, 2, qc(cd(1, 0)), qc(a_rm), 2, qc(v.x()), INT_MIN, qc(cd(0, 0)),
                 qc(v.y()), INT_MAX, &rec);
  EXPECT_EQ(v.ye(0), cd(3, 2));
  EXPECT_EQ(v.ye(1), i);
  // zgemv must leave x as set.
  EXPECT_EQ(v.xe(0), cd(1, 0));
  EXPECT_EQ(v.xe(1), cd(1, 1));

  // T = [[2, 1 + i], [0, 4]] row-major upper, conjugate-transposed:
  // [[2, 0], [1 - i, 4]] z = (2, 4 + 2i) gives z = (1, 0.75 + 0.75i), and
  // alpha = i makes it (i, -0.75 + 0.75i).
  const cd t[] = {2.0, 1.0 + i, cd(kNaN, kNaN), 4.0};
  v.set(2.0, cd(4, 2), 0.0, 0.0);
  qel::qel_ztrsv(RM, UP, CT, NU, 2, qc(i), qc(t), 2, qc(v.x()), INT_MIN, &rec);
  EXPECT_EQ(v.xe(0), i);
  EXPECT_EQ(v.xe(1), cd(-0.75, 0.75));
  EXPECT_EQ(rec.code, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
