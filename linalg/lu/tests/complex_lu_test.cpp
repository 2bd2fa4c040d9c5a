// Complex LU factorisation and solution (f03ahc, f04akc, f04adc).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "linalg/lu/qel_lu.h"
#include "lu_reference.h"
#include "lu_test_support.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using lu_test::quiet_record;
namespace ref = lu_reference;
using qel::testing::check_failures;
using qel::testing::set;

// Half of DBL_EPSILON, the unit roundoff 2^-53; the tolerances below are multiples of it, e.g. 64
// * kEps = 2^-47, about 7.1e-15.
constexpr double kEps = DBL_EPSILON / 2;
constexpr const char *kSingular = "QE_SINGULAR:\n  The matrix a is singular, possibly due to rounding errors.";

// Row-major complex matrix with `pad` padding elements per row.
struct ZMatrix {
  // td is the row stride, cols + pad, so element (i, j) sits at i * td + j and columns cols..td-1
  // of each row are padding.
  int rows, cols, td;
  std::vector<QelComplex> v;
  // Every element, padding included, starts as the sentinel -8.5 + 9.5i; e.g. ZMatrix(5, 2, 3) has
  // td 5 and 25 elements, 15 of them padding.
  ZMatrix(int r, int c, int pad = 1) : rows(r), cols(c), td(c + pad), v(static_cast<std::size_t>(r) * (c + pad), QelComplex{-8.5, 9.5}) {}
  template <std::size_t R, std::size_t C>
  static ZMatrix from(const QelComplex (&m)[R][C], int pad = 1) {
    ZMatrix x(static_cast<int>(R), static_cast<int>(C), pad);
    for (std::size_t i = 0; i < R; ++i)
      for (std::size_t j = 0; j < C; ++j) x(static_cast<int>(i), static_cast<int>(j)) = m[i][j];
    return x;
  }
  // Both accessors step by td, so routines under test must be given td as their stride for
  // indexing to agree.
  QelComplex &operator()(int i, int j) { return v[static_cast<std::size_t>(i) * td + j]; }
  QelComplex operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * td + j]; }
  // True only if every padding cell still holds the sentinel, showing the routine kept to the
  // stride and wrote nothing past column cols - 1.
  bool padding_intact() const {
    for (int i = 0; i < rows; ++i)
      for (int j = cols; j < td; ++j)
        if ((*this)(i, j).re != -8.5 || (*this)(i, j).im != 9.5) return false;
    return true;
  }
};

// Converts to std::complex so that std::abs and complex arithmetic can be used on results.
std::complex<double> z(QelComplex c) { return {c.re, c.im}; }

// Each column of x normwise against the reference given by rows.
template <std::size_t R, std::size_t C>
void expect_columns_close(const ZMatrix &x, const QelComplex (&r)[R][C], double tol, const std::string &what) {
  // The two lambdas let the shared helper read the padded matrix and the plain reference array
  // through the same (i, j) form.
  lu_test::expect_columns_close([&](int i, int j) { return z(x(i, j)); }, [&](int i, int j) { return z(r[i][j]); },
                                static_cast<int>(R), static_cast<int>(C), tol, what);
}

// Outputs start at values no routine produces, so any output left unwritten fails a comparison.
struct Factors {
  std::vector<int> pivot;
  QelComplex det{-9, -9};
  int dete = -99;
  QelErrorRecord fail = quiet_record();
};

Factors factorise(ZMatrix &a) {
  Factors f;
  // Pivots are 1-based on return, which is why the product check subtracts 1; -5 marks an unset
  // entry.
  f.pivot.assign(static_cast<std::size_t>(a.rows), -5);
  f03ahc(a.rows, a.v.data(), a.td, f.pivot.data(), &f.det, &f.dete, &f.fail);
  return f;
}

TEST(F04adc, SolvesAgainstTheReference) {
  ZMatrix a = ZMatrix::from(ref::kComplexA, 2);
  const ZMatrix b = ZMatrix::from(ref::kComplexB, 1);
  ZMatrix x(5, 2, 3);
  // The driver does not clear the record at entry; success is reported
  // to it all the same.
  QelErrorRecord fail = quiet_record();
  // The code is preset to 55 so that reading 0 afterwards shows the driver wrote success itself.
  fail.code = 55;
  f04adc(5, 2, a.v.data(), a.td, b.v.data(), b.td, x.v.data(), x.td, &fail);
  EXPECT_EQ(fail.code, 0);
  // a is padded by 2, x by 3 and b by 1, so each stride argument is exercised with a different
  // value.
  expect_columns_close(x, ref::kComplexX, 64 * kEps, "x");
  EXPECT_TRUE(x.padding_intact());
  EXPECT_TRUE(a.padding_intact());
  // The scaled system: rows of 1e200, 1 and 1e-170.
  ZMatrix s = ZMatrix::from(ref::kComplexScaledA);
  const ZMatrix sb = ZMatrix::from(ref::kComplexScaledB);
  ZMatrix sx(3, 1);
  // fail is reused unreset; its code is already 0 from the first solve.
  f04adc(3, 1, s.v.data(), s.td, sb.v.data(), sb.td, sx.v.data(), sx.td, &fail);
  EXPECT_EQ(fail.code, 0);
  expect_columns_close(sx, ref::kComplexScaledX, 64 * kEps, "scaled x");
}

TEST(F03ahc, DeterminantsAgainstTheReference) {
  struct Case {
    const char *name;
    ZMatrix a;
    QelComplex det;
    int dete;
  } cases[] = {{"general", ZMatrix::from(ref::kComplexA), ref::kComplexDet, ref::kComplexDete},
               {"scaled rows", ZMatrix::from(ref::kComplexScaledA), ref::kComplexScaledDet, ref::kComplexScaledDete}};
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The original is kept because factorise overwrites c.a with the L and U factors.
    const ZMatrix orig = c.a;
    Factors f = factorise(c.a);
    EXPECT_EQ(f.fail.code, 0);
    EXPECT_EQ(f.dete, c.dete);
    // The determinant is det * 2^dete with the larger of |re| and |im| in [1/16, 1); e.g. 3 + 4i
    // gives 0.1875 + 0.25i and 4.
    EXPECT_LT(std::abs(z(f.det) - z(c.det)), 64 * kEps);
    const double v = std::max(std::fabs(f.det.re), std::fabs(f.det.im));
    EXPECT_GE(v, 0.0625);
    EXPECT_LT(v, 1.0);
    // P A = L U.
    ZMatrix pa = orig;
    const int n = pa.rows;
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) std::swap(pa(k, j), pa(f.pivot[k] - 1, j));
    for (int i = 0; i < n; ++i) {
      double big = 0.0;
      // The tolerance scales with the largest modulus in the row, needed when rows differ by
      // factors like 1e200 against 1e-170.
      for (int j = 0; j < n; ++j) big = std::max(big, std::abs(z(pa(i, j))));
      for (int j = 0; j < n; ++j) {
        std::complex<double> s = 0.0;
        // L, diagonal included, sits on and below the diagonal, U above it with an implied unit
        // diagonal, so t == j multiplies by 1; summing t up to min(i, j) forms (L U)(i, j).
        for (int t = 0; t <= std::min(i, j); ++t) s += z(c.a(i, t)) * (t == j ? 1.0 : z(c.a(t, j)));
        EXPECT_LT(std::abs(s - z(pa(i, j))), 64 * kEps * big) << i << ", " << j;
      }
    }
  }
}

TEST(F03ahc, HandCases) {
  struct Case {
    const char *name;
    std::vector<QelComplex> a;  // by rows
    int n;
    std::vector<int> pivot;
    QelComplex det;
    int dete;
  } cases[] = {
      {"3+4i", {{3, 4}}, 1, {1}, {0.1875, 0.25}, 4},
      {"diag(2i, 2i)", {{0, 2}, {0, 0}, {0, 0}, {0, 2}}, 2, {1, 2}, {-0.25, 0}, 4},
      {"exchange", {{0, 0}, {1, 0}, {1, 0}, {0, 0}}, 2, {2, 2}, {-0.0625, 0}, 4},
      // A pivot tiny against its row is accepted: only an exact zero is
      // refused.
      {"tiny pivot", {{1e-300, 0}, {1, 0}, {0, 0}, {1, 0}}, 2, {1, 2}, {0.0, 0.0}, 0},
      // A multiple of the identity far below the square range.
      {"1e-170 I", {{1e-170, 0}, {0, 0}, {0, 0}, {1e-170, 0}}, 2, {1, 2}, {0.0, 0.0}, 0},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Factors f;
    f.pivot.assign(c.n, -5);
    // Rows are packed, so n itself is passed as the stride.
    f03ahc(c.n, c.a.data(), c.n, f.pivot.data(), &f.det, &f.dete, &f.fail);
    EXPECT_EQ(f.fail.code, 0);
    EXPECT_EQ(f.pivot, c.pivot);
    // A zero dete marks the two tiny cases, whose exact mantissa and exponent are not pinned; only
    // log2|re| + dete is checked.
    if (c.dete != 0) {
      EXPECT_EQ(f.det.re, c.det.re);
      EXPECT_EQ(f.det.im, c.det.im);
      EXPECT_EQ(f.dete, c.dete);
    } else {
      const double log2det = c.name[0] == 't' ? std::log2(1e-300) : 2 * std::log2(1e-170);
      EXPECT_NEAR(std::log2(std::fabs(f.det.re)) + f.dete, log2det, 1e-12);
    }
  }
}

TEST(F03ahc, SingularMatricesAndChecks) {
  // A zero row is refused before any elimination.
  std::vector<QelComplex> a = {{1, 0}, {2, 0}, {0, 0}, {0, 0}};
  const std::vector<QelComplex> a0 = a;
  std::vector<int> pivot(2, -5);
  QelComplex det{-9, -9};
  int dete = -9;
  QelErrorRecord fail = quiet_record();
  f03ahc(2, a.data(), 2, pivot.data(), &det, &dete, &fail);
  EXPECT_EQ(fail.code, QE_SINGULAR);
  EXPECT_STREQ(fail.message, kSingular);
  // a is compared before and after, and det keeps its -9 sentinel: the refusal writes neither.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i].re, a0[i].re);
  EXPECT_EQ(det.re, -9.0);
  // Dependent rows: the determinant becomes exactly zero at step 2.
  std::vector<QelComplex> d = {{1, 1}, {2, 0}, {2, 2}, {4, 0}};
  fail = quiet_record();
  f03ahc(2, d.data(), 2, pivot.data(), &det, &dete, &fail);
  EXPECT_EQ(fail.code, QE_SINGULAR);
  EXPECT_EQ(det.re, 0.0);
  EXPECT_EQ(det.im, 0.0);
  // The driver names itself, and x holds a copy of b.
  std::vector<QelComplex> b = {{1, 2}, {3, 4}}, x(2, QelComplex{0, 0});
  // d is refilled because the previous call overwrote it with partial factors.
  d = {{1, 1}, {2, 0}, {2, 2}, {4, 0}};
  fail = quiet_record();
  f04adc(2, 1, d.data(), 2, b.data(), 1, x.data(), 1, &fail);
  EXPECT_EQ(fail.code, QE_SINGULAR);
  EXPECT_STREQ(fail.message, kSingular);
  // 4 is the imaginary part of b[1], so x holds b's second entry.
  EXPECT_EQ(x[1].im, 4.0);

  // The sizes of each routine; a solution is not written.
  struct Sizes {
    std::string routine;
    int n = 2, tda = 2, nrhs = 2, tdb = 2, tdx = 2;
  };
  auto call = [&](Sizes &c) {
    // s is passed only as f04adc's x; its 7 + 7i fill, checked on each failure, shows no solution
    // was written.
    std::vector<QelComplex> m(4, QelComplex{1, 0}), r(4, QelComplex{1, 0}), s(4, QelComplex{7, 7});
    std::vector<int> p = {1, 2};
    QelErrorRecord fail = quiet_record();
    if (c.routine == "f03ahc")
      f03ahc(c.n, m.data(), c.tda, p.data(), &det, &dete, &fail);
    else if (c.routine == "f04akc")
      f04akc(c.n, c.nrhs, m.data(), c.tda, p.data(), r.data(), c.tdb, &fail);
    else
      f04adc(c.n, c.nrhs, m.data(), c.tda, r.data(), c.tdb, s.data(), c.tdx, &fail);
    EXPECT_EQ(s[0].re, 7.0);
    return fail;
  };
  const char *const kN = "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.";
  const char *const kTda =
      "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n  These parameters must satisfy tda >= n.";
  // Each entry changes one or two fields of the base sizes, all 2, and expects the listed message.
  check_failures(Sizes{"f03ahc"}, call,
                 {
                     {set(&Sizes::n, 0), {{}, kN}},
                     {set(&Sizes::tda, 1), {{}, kTda}},
                 });
  check_failures(
      Sizes{"f04akc"}, call,
      {
          {set(&Sizes::n, 0), {{}, kN}},
          {set(&Sizes::nrhs, 0), {{}, "QE_INT_ARG_LT:\n  On entry, nrhs must not be less than 1: nrhs = 0."}},
          {set(&Sizes::tdb, 1),
           {{},
            "QE_2_INT_ARG_LT:\n  On entry, tdb =  1 while nrhs =  2.\n  These parameters must satisfy tdb >= nrhs."}},
      });
  check_failures(
      Sizes{"f04adc"}, call,
      {
          {set(&Sizes::tda, 1).set(&Sizes::nrhs, 1), {{}, kTda}},
          {set(&Sizes::tdx, 1),
           {{},
            "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while nrhs =  2.\n  These parameters must satisfy tdx >= nrhs."}},
      });
  fail = quiet_record();
  // With n = 2 a null a is refused with QE_BAD_PARAM.
  f04adc(2, 1, nullptr, 2, b.data(), 1, x.data(), 1, &fail);
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
}

TEST(F04akc, SolvesFromTheFactorsAndClearsTheRecord) {
  ZMatrix a = ZMatrix::from(ref::kComplexA);
  Factors f = factorise(a);
  ASSERT_EQ(f.fail.code, 0);
  ZMatrix b = ZMatrix::from(ref::kComplexB, 2);
  QelErrorRecord fail = quiet_record();
  // Preset to 77 so that a 0 afterwards shows f04akc wrote success.
  fail.code = 77;
  // The solution overwrites b in place, using the factors and pivots that f03ahc left in a.
  f04akc(5, 2, a.v.data(), a.td, f.pivot.data(), b.v.data(), b.td, &fail);
  EXPECT_EQ(fail.code, 0);
  expect_columns_close(b, ref::kComplexX, 64 * kEps, "x");
  EXPECT_TRUE(b.padding_intact());
}

}  // namespace QEL_UNITY_ID
}  // namespace
