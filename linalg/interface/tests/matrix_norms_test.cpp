// Matrix norms: the checked routines over DLANGE and DLANSY in both storage
// orders, their adapters, the by-reference norm computed by the library,
// and the overflow-safe scaled norm.  Reference norms come from numpy
// (tools/gen_linalg_norms.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "adapter_reports.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"
#include "matrix_norm_reference.h"
#include "testing.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using adapter_reports::f06_report;
using norm_values::NormSet;
using qel::testing::expect_rel_close;

// A quiet NaN fills padding and unread triangles, so any read of a cell outside the matrix turns
// the norm into NaN and the comparison fails.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinities of either sign go into the special-value matrices; a norm over data holding one and
// no NaN must equal this positive value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Relative agreement to a few units in the last place: the summation order
// of the BLAS and of numpy differ.
constexpr double kNormTol = 8 * std::numeric_limits<double>::epsilon();

// A matrix stored row-major with row stride `ld` (>= cols) or column-major
// with column stride `ld` (>= rows); the padding holds NaN so that a read
// outside the matrix shows.
template <std::size_t R, std::size_t C>
std::vector<double> store(const double (&m)[R][C], bool row_major, int ld) {
  // The vector holds ld cells per major line and all start as NaN; e.g. R = 3, C = 5 gives 7 * 3 =
  // 21 cells row-major with ld 7, and 4 * 5 = 20 cells column-major with ld 4.
  std::vector<double> v(static_cast<std::size_t>(ld) * (row_major ? R : C), kNaN);
  // Row-major puts m[i][j] at i*ld+j and column-major at j*ld+i; e.g. element (1,2) lands at 1*7+2
  // = 9 with ld 7 row-major, and at 2*4+1 = 9 with ld 4 column-major.
  for (std::size_t i = 0; i < R; ++i)
    for (std::size_t j = 0; j < C; ++j) v[row_major ? i * ld + j : j * ld + i] = m[i][j];
  // Only the R*C matrix cells are overwritten, so the cells from C (or R) up to ld-1 in each line
  // stay NaN.
  return v;
}

// The square matrix with the strict triangle other than `keep_upper`'s set
// to NaN (logical indices), stored in the given order.
std::vector<double> store_triangle(bool keep_upper, bool row_major, int ld) {
  // A fixed 4 by 4 array, so store() deduces R = C = 4 from its type.
  double m[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The upper triangle keeps j >= i and the lower keeps j <= i, with the diagonal kept in
      // both; e.g. with keep_upper, (2,1) becomes NaN while (1,2) keeps kSquare[1][2].
      bool stored = keep_upper ? j >= i : j <= i;
      m[i][j] = stored ? norm_values::kSquare[i][j] : kNaN;
    }
  // The matrix is square, so any ld >= 4 is valid in either order.
  return store(m, row_major, ld);
}

// One table row pairs a checked-routine norm kind with the NormSet member that holds its expected
// value and a label for failure messages.
struct Kind {
  Qel_NormKind kind;
  // A member pointer: want.*field reads one, inf, fro or max from whichever NormSet a test
  // compares against.
  double NormSet::*field;
  const char *name;
};

// Each Real variant shares the reference value of its plain kind, so each pair must give the same
// norm; Qel_TwoNorm is absent because the checked routines reject it.
const Kind kKinds[] = {
    {Qel_OneNorm, &NormSet::one, "one"},         {Qel_RealOneNorm, &NormSet::one, "real one"},
    {Qel_InfNorm, &NormSet::inf, "inf"},         {Qel_RealInfNorm, &NormSet::inf, "real inf"},
    {Qel_FrobeniusNorm, &NormSet::fro, "fro"},   {Qel_MaxNorm, &NormSet::max, "max"},
    {Qel_RealMaxNorm, &NormSet::max, "real max"}};

// The general matrix is 3 by 5 and is checked for every kind in the table, in both storage orders.
TEST(CheckedNorms, GeneralMatrixInBothOrders) {
  for (bool row_major : {false, true}) {
    // Row-major needs ld >= 5 and column-major needs ld >= 3; the extra NaN cells catch a routine
    // that walks with the wrong stride.
    const int ld = row_major ? 7 : 4;
    auto a = store(norm_values::kGeneral, row_major, ld);
    for (const Kind &k : kKinds) {
      // A fresh zeroed record for each call; code 0 after the call means success.
      QelErrorRecord rec{};
      // -1 is never a norm, so a call that returns without writing r fails the comparison.
      double r = -1.0;
      qel::qel_dge_norm(row_major ? Qel_RowMajor : Qel_ColMajor, k.kind, 3, 5, a.data(), ld, &r,
                        &rec);
      EXPECT_EQ(rec.code, 0);
      // The member pointer picks the reference norm for this kind, and the label names both the
      // kind and the order.
      expect_rel_close(r, norm_values::kGeneralNorms.*k.field, kNormTol,
                       std::string(k.name) + (row_major ? " row-major" : " column-major"));
    }
  }
}

TEST(CheckedNorms, FrobeniusNormOfHugeEntriesDoesNotOverflow) {
  // Row-major, 3 by 2 with ld 2, so there is no padding; a finite result that matches the
  // reference shows the sum of squares was formed without overflowing.
  auto a = store(norm_values::kHuge, true, 2);
  double r = 0.0;
  QelErrorRecord rec{};
  qel::qel_dge_norm(Qel_RowMajor, Qel_FrobeniusNorm, 3, 2, a.data(), 2, &r, &rec);
  expect_rel_close(r, norm_values::kHugeNorms.fro, kNormTol, "huge");
}

TEST(CheckedNorms, EmptyMatrixHasNormZero) {
  // The only cell is NaN, so a routine that read it despite the zero rows would give NaN instead
  // of 0.
  double junk = kNaN;
  // Only the four kinds that both routines accept; the values are iterated as plain ints.
  for (int kind : {Qel_OneNorm, Qel_InfNorm, Qel_FrobeniusNorm, Qel_MaxNorm}) {
    double r = -1.0;
    QelErrorRecord rec{};
    // m = 0 with pda = 1 is accepted, since the column-major rule is pda >= MAX(1,m) = 1.
    qel::qel_dge_norm(Qel_ColMajor, kind, 0, 3, &junk, 1, &r, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(r, 0.0);
    r = -1.0;
    // The symmetric routine with order 0 must also give 0; only r is checked here.
    qel::qel_dsy_norm(Qel_RowMajor, kind, Qel_Lower, 0, &junk, 1, &r, &rec);
    EXPECT_EQ(r, 0.0);
  }
}

TEST(CheckedNorms, EmptyMatrixTakesNoWorkArray) {
  // The one norm of a row-major matrix needs a work array of one double
  // per column; with no rows there is nothing to sum, and no work array of
  // INT_MAX doubles is asked for.
  double junk = kNaN;
  QelErrorRecord rec{};
  double r = -1.0;
  // m = 0 with n = pda = INT_MAX: pda >= n holds, and the call must succeed with r = 0 and no work
  // array of INT_MAX doubles.
  qel::qel_dge_norm(Qel_RowMajor, Qel_OneNorm, 0, INT_MAX, &junk, INT_MAX, &r, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(r, 0.0);
  r = -1.0;
  // The column-major counterpart: the infinity norm's per-row work array would be INT_MAX doubles,
  // yet with no columns nothing is summed.
  qel::qel_dge_norm(Qel_ColMajor, Qel_InfNorm, INT_MAX, 0, &junk, INT_MAX, &r, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(r, 0.0);
  // f06rac, which takes row-major data, likewise returns 0 for zero rows and INT_MAX columns.
  EXPECT_EQ(f06rac(OneNorm, 0, INT_MAX, &junk, INT_MAX, nullptr), 0.0);
}

TEST(CheckedNorms, SymmetricMatrixReadsOnlyTheNamedTriangle) {
  for (bool row_major : {false, true}) {
    for (bool upper : {true, false}) {
      // ld 5 leaves one NaN cell at the end of each major line of the 4 by 4 matrix.
      const int ld = 5;
      // The triangle not named is NaN, so reading it would make the norm NaN and the comparison
      // fail.
      auto a = store_triangle(upper, row_major, ld);
      // The two triangles of kSquare give different symmetric matrices, so each triangle has its
      // own reference norms.
      const NormSet &want = upper ? norm_values::kSymUpperNorms : norm_values::kSymLowerNorms;
      for (const Kind &k : kKinds) {
        QelErrorRecord rec{};
        double r = -1.0;
        qel::qel_dsy_norm(row_major ? Qel_RowMajor : Qel_ColMajor, k.kind,
                          upper ? Qel_Upper : Qel_Lower, 4, a.data(), ld, &r, &rec);
        EXPECT_EQ(rec.code, 0);
        expect_rel_close(
            r, want.*k.field, kNormTol,
            std::string(k.name) + (upper ? " upper" : " lower") + (row_major ? " row-major" : " column-major"));
      }
    }
  }
}

// One rejected argument of a checked norm routine.
struct Rejection {
  // The label printed with each failed expectation.
  const char *what;
  // True calls qel_dsy_norm, which takes uplo and no m; false calls qel_dge_norm, which takes m
  // and no uplo.
  bool symmetric;
  // Plain ints, so values outside the enums can be passed.
  int order, norm, uplo, m, n;
  // True passes nullptr for a instead of the zeroed array.
  bool null_a;
  int pda;
  // True passes nullptr for r instead of the local that must stay 42.
  bool null_r;
  // Expected record: bad_arg is minus the argument position (order -1 through r -7), bad_value is
  // the offending value (0 for a null pointer), and code is 70 for an illegal parameter or 90 for
  // a failed integer constraint.
  int bad_arg, bad_value, code;
  // The full text expected in rec.message.
  const char *message;
};

TEST(CheckedNorms, RejectedArgumentsAreReportedInArgumentOrder) {
  // Each case breaks one argument, except "order before norm", where both are bad and order, the
  // earlier argument, is the one reported. Even an empty matrix rejects a null a and pda 0, and
  // the pda constraint names m for column-major and n for row-major.
  const Rejection cases[] = {
      {"order", false, 100, Qel_OneNorm, 0, 2, 2, false, 2, false, -1, 100, 70,
       "QE_BAD_PARAM:\n  On entry, parameter order had an illegal value."},
      {"order before norm", false, 0, 173, 0, 2, 2, false, 2, false, -1, 0, 70,
       "QE_BAD_PARAM:\n  On entry, parameter order had an illegal value."},
      {"two norm", false, Qel_ColMajor, Qel_TwoNorm, 0, 2, 2, false, 2, false, -2, 173, 70,
       "QE_BAD_PARAM:\n  On entry, parameter norm had an illegal value."},
      {"m", false, Qel_ColMajor, Qel_MaxNorm, 0, -1, 2, false, 2, false, -3, -1, 90,
       "QE_INT:\n  On entry, m = -1.\n  Constraint: m >= 0."},
      {"n", false, Qel_RowMajor, Qel_MaxNorm, 0, 2, -4, false, 2, false, -4, -4, 90,
       "QE_INT:\n  On entry, n = -4.\n  Constraint: n >= 0."},
      {"null a, empty matrix", false, Qel_RowMajor, Qel_MaxNorm, 0, 0, 0, true, 1, false, -5, 0, 70,
       "QE_BAD_PARAM:\n  On entry, parameter a had an illegal value."},
      {"pda column-major", false, Qel_ColMajor, Qel_OneNorm, 0, 3, 2, false, 2, false, -6, 2, 90,
       "QE_INT:\n  On entry, pda = 2.\n  Constraint: pda >= MAX(1,m)."},
      {"pda row-major", false, Qel_RowMajor, Qel_OneNorm, 0, 3, 4, false, 3, false, -6, 3, 90,
       "QE_INT:\n  On entry, pda = 3.\n  Constraint: pda >= MAX(1,n)."},
      {"pda of an empty matrix", false, Qel_ColMajor, Qel_OneNorm, 0, 0, 0, false, 0, false, -6, 0,
       90, "QE_INT:\n  On entry, pda = 0.\n  Constraint: pda >= MAX(1,m)."},
      {"null r", false, Qel_ColMajor, Qel_OneNorm, 0, 2, 2, false, 2, true, -7, 0, 70,
       "QE_BAD_PARAM:\n  On entry, parameter r had an illegal value."},
      {"sym order", true, 103, Qel_OneNorm, Qel_Upper, 0, 2, false, 2, false, -1, 103, 70,
       "QE_BAD_PARAM:\n  On entry, parameter order had an illegal value."},
      {"sym norm", true, Qel_ColMajor, 170, Qel_Upper, 0, 2, false, 2, false, -2, 170, 70,
       "QE_BAD_PARAM:\n  On entry, parameter norm had an illegal value."},
      {"sym uplo", true, Qel_ColMajor, Qel_OneNorm, -9999, 0, 2, false, 2, false, -3, -9999, 70,
       "QE_BAD_PARAM:\n  On entry, parameter uplo had an illegal value."},
      {"sym n", true, Qel_ColMajor, Qel_OneNorm, Qel_Lower, 0, -2, false, 2, false, -4, -2, 90,
       "QE_INT:\n  On entry, n = -2.\n  Constraint: n >= 0."},
      {"sym a", true, Qel_ColMajor, Qel_OneNorm, Qel_Lower, 0, 2, true, 2, false, -5, 0, 70,
       "QE_BAD_PARAM:\n  On entry, parameter a had an illegal value."},
      {"sym pda", true, Qel_RowMajor, Qel_OneNorm, Qel_Lower, 0, 3, false, 2, false, -6, 2, 90,
       "QE_INT:\n  On entry, pda = 2.\n  Constraint: pda >= MAX(1, n)."},
      {"sym r", true, Qel_RowMajor, Qel_OneNorm, Qel_Lower, 0, 2, false, 2, true, -7, 0, 70,
       "QE_BAD_PARAM:\n  On entry, parameter r had an illegal value."},
  };
  // Zeroed storage large enough for every shape in the table; its contents never matter because
  // every call is rejected.
  double a[16] = {};
  for (const Rejection &c : cases) {
    QelErrorRecord rec{};
    // Nonzero seeds, so the checks show that bad_arg is overwritten and errnum is reset to 0.
    rec.bad_arg = 99;
    rec.errnum = 5;
    // r must still be 42 afterwards: a rejected call writes no result.
    double r = 42.0;
    const double *pa = c.null_a ? nullptr : a;
    double *pr = c.null_r ? nullptr : &r;
    // err.text() later returns what the call wrote to standard error, which must be nothing.
    qel::testing::Capture err(STDERR_FILENO);
    if (c.symmetric) {
      qel::qel_dsy_norm(c.order, c.norm, c.uplo, c.n, pa, c.pda, pr, &rec);
    } else {
      qel::qel_dge_norm(c.order, c.norm, c.m, c.n, pa, c.pda, pr, &rec);
    }
    EXPECT_EQ(err.text(), "") << c.what;  // print flag 0: nothing printed
    EXPECT_EQ(rec.code, c.code) << c.what;
    EXPECT_EQ(rec.bad_arg, c.bad_arg) << c.what;
    EXPECT_EQ(rec.bad_value, c.bad_value) << c.what;
    EXPECT_EQ(rec.errnum, 0) << c.what;
    EXPECT_STREQ(rec.message, c.message) << c.what;
    EXPECT_EQ(r, 42.0) << c.what;
  }
}

TEST(CheckedNorms, WorkArrayThatCannotBeHadIsReported) {
  // The infinity norm of a column-major matrix (and the one norm of a
  // row-major one) needs a work array of one double per row; for this many
  // rows it cannot be had, and nothing is read before that.
  double a[1] = {1.0};
  // 300 million rows need a work array of 8 * 3e8 = 2.4e9 bytes.
  const int rows = 300000000;
  for (bool symmetric : {false, true}) {
    QelErrorRecord rec{};
    // A seeded -3 must come back as 0, because an allocation failure names no argument.
    rec.bad_arg = -3;
    double r = 42.0;
    if (symmetric) {
      // The symmetric one norm also needs the per-row array; the order and pda are both the huge
      // row count.
      qel::qel_dsy_norm(Qel_ColMajor, Qel_OneNorm, Qel_Upper, rows, a, rows, &r, &rec);
    } else {
      qel::qel_dge_norm(Qel_ColMajor, Qel_InfNorm, rows, 1, a, rows, &r, &rec);
    }
    // 73 is the allocation-failure code, distinct from 70 and 90 for argument errors.
    EXPECT_EQ(rec.code, 73);
    EXPECT_EQ(rec.bad_arg, 0);
    EXPECT_STREQ(rec.message, "QE_ALLOC_FAIL:\n  Memory allocation failed.");
    EXPECT_EQ(r, 42.0);
  }
  qel::testing::Capture err(STDERR_FILENO);
  // One row and 300 million columns make the row-major one norm's per-column work array just as
  // large; f06rac returns 0 and prints the failure under both routine names.
  EXPECT_EQ(f06rac(OneNorm, 1, rows, a, rows, nullptr), 0.0);
  EXPECT_EQ(err.text(),
            "Error detected by QEL routine f06rac/dlange:\n"
            "QE_ALLOC_FAIL:\n"
            "  Memory allocation failed.\n");
}

TEST(CheckedNorms, SuccessAfterFailureClearsTheRecord) {
  QelErrorRecord rec{};
  double a[4] = {1, -2, 3, -4};
  double r = 0.0;
  // Qel_TwoNorm is rejected with code 70, which fills the record.
  qel::qel_dge_norm(Qel_ColMajor, Qel_TwoNorm, 2, 2, a, 2, &r, &rec);
  ASSERT_EQ(rec.code, 70);
  // A valid call on the same record resets code, bad_arg and bad_value to 0.
  qel::qel_dge_norm(Qel_ColMajor, Qel_MaxNorm, 2, 2, a, 2, &r, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.bad_arg, 0);
  EXPECT_EQ(rec.bad_value, 0);
  // The largest absolute value of {1, -2, 3, -4} is 4.
  EXPECT_EQ(r, 4.0);
  // The success is not reported: the earlier text stays.
  EXPECT_NE(std::string(rec.message).find("norm"), std::string::npos);
}

TEST(NormAdapters, F06racGivesEachNormOfARowMajorMatrix) {
  // Row-major with ld 6; f06rac takes that 6 as its row stride.
  auto a = store(norm_values::kGeneral, true, 6);
  const struct {
    NormChoice choice;
    double NormSet::*field;
  } cases[] = {{OneNorm, &NormSet::one},
               {InfinityNorm, &NormSet::inf},
               {FrobeniusNorm, &NormSet::fro},
               {MaxAbsValue, &NormSet::max}};
  for (const auto &c : cases) {
    // f06rac takes no storage order and reads row-major data, so its results match the same
    // reference values as the checked routine.
    expect_rel_close(f06rac(c.choice, 3, 5, a.data(), 6, nullptr), norm_values::kGeneralNorms.*c.field, kNormTol,
                     "f06rac " + std::to_string(c.choice));
  }
}

TEST(NormAdapters, F06racReportsInItsOwnNumbering) {
  // Six doubles hold the 2 by 3 row-major matrix with tda 3.
  double a[6] = {1, 2, 3, 4, 5, 6};
  const struct {
    NormChoice norm;
    int m, n, tda;
    const double *a;
    int number;
  } cases[] = {
      {1001, 2, 3, 3, a, 1},  // a transposition value is no norm
      {OneNorm, -1, 3, 3, a, 2},
      {OneNorm, 2, -1, 3, a, 3},
      {OneNorm, 2, 3, 3, nullptr, 4},
      {OneNorm, 2, 3, 2, a, 5},
  };
  // Error numbers follow f06rac's own argument order (1 norm, 2 m, 3 n, 4 a, 5 tda), not the
  // -1..-7 of the checked routines.
  for (const auto &c : cases) {
    qel::testing::Capture err(STDERR_FILENO);
    double r = f06rac(c.norm, c.m, c.n, c.a, c.tda, nullptr);
    // f06_report builds the expected standard-error text for the given routine name and error
    // number.
    EXPECT_EQ(err.text(), f06_report("f06rac/dlange", c.number));
    // Every rejected call returns 0.
    EXPECT_EQ(r, 0.0);
  }
}

TEST(NormAdapters, F06qgcMeasuresTheNamedShape) {
  // The 3 by 5 general matrix with tda 5 and the 5 by 3 tall one with tda 3, both row-major and
  // unpadded.
  auto gen = store(norm_values::kGeneral, true, 5);
  auto tall = store(norm_values::kTall, true, 3);
  for (const auto &[shape, name] : {std::pair{General, "general"},
                                    std::pair{UpperTriangular, "upper"},
                                    std::pair{SymmetricLower, "sym lower"}}) {
    // A non-square array is measured whole whatever the shape says.
    expect_rel_close(f06qgc(OneNorm, shape, 3, 5, gen.data(), 5), norm_values::kGeneralNorms.one, kNormTol, name);
    // Whatever shape is named, the tall array matches the whole-matrix reference.
    expect_rel_close(f06qgc(FrobeniusNorm, shape, 5, 3, tall.data(), 3), norm_values::kTallNorms.fro, kNormTol, name);
  }
  // A square array: the symmetric matrix of the named triangle.
  const struct {
    MatrixShape shape;
    bool upper;
  } square[] = {{UpperTriangular, true}, {SymmetricUpper, true},  {HermitianUpper, true},
                {LowerTriangular, false}, {SymmetricLower, false}, {HermitianLower, false}};
  // On a square array, the triangular, symmetric and Hermitian shapes of one triangle all give the
  // norms of the symmetric matrix built from that triangle.
  for (const auto &s : square) {
    // Row-major with tda 4; the other triangle holds NaN, so a read of it would show.
    auto a = store_triangle(s.upper, true, 4);
    const NormSet &want = s.upper ? norm_values::kSymUpperNorms : norm_values::kSymLowerNorms;
    expect_rel_close(f06qgc(OneNorm, s.shape, 4, 4, a.data(), 4), want.one, kNormTol, "one");
    expect_rel_close(f06qgc(InfinityNorm, s.shape, 4, 4, a.data(), 4), want.inf, kNormTol, "inf");
    expect_rel_close(f06qgc(FrobeniusNorm, s.shape, 4, 4, a.data(), 4), want.fro, kNormTol, "fro");
    expect_rel_close(f06qgc(MaxAbsValue, s.shape, 4, 4, a.data(), 4), want.max, kNormTol, "max");
  }
  // General on a square array reads every cell and matches the full square matrix.
  auto sq = store(norm_values::kSquare, true, 4);
  expect_rel_close(f06qgc(InfinityNorm, General, 4, 4, sq.data(), 4), norm_values::kSquareNorms.inf, kNormTol,
                   "general square");
}

TEST(NormAdapters, F06qgcReportsInItsOwnNumbering) {
  double a[16] = {};
  const struct {
    const char *what;
    NormChoice norm;
    MatrixShape matrix;
    int m, n, tda;
    const double *a;
    int number;
  } cases[] = {
      {"norm, general", 1020, General, 2, 3, 3, a, 1},
      {"norm, square", 9, UpperTriangular, 2, 2, 2, a, 1},
      {"unknown shape of a square", OneNorm, 1030, 3, 3, 3, a, 2},
      {"m", OneNorm, General, -1, 3, 3, a, 3},
      {"n", OneNorm, General, 2, -1, 3, a, 4},
      {"order of a square", OneNorm, SymmetricUpper, -2, -2, 3, a, 3},
      {"a, general", OneNorm, General, 2, 3, 3, nullptr, 5},
      {"a, square", OneNorm, LowerTriangular, 2, 2, 2, nullptr, 5},
      {"tda, general", MaxAbsValue, General, 2, 3, 2, a, 6},
      {"tda, square", MaxAbsValue, HermitianLower, 3, 3, 2, a, 6},
  };
  // Error numbers are 1 norm, 2 shape (which rejects only for a square array), 3 m, 4 n, 5 a and 6
  // tda; a square shape with a negative order reports 3.
  for (const auto &c : cases) {
    qel::testing::Capture err(STDERR_FILENO);
    double r = f06qgc(c.norm, c.matrix, c.m, c.n, c.a, c.tda);
    EXPECT_EQ(err.text(), f06_report("f06qgc/dnorm", c.number)) << c.what;
    EXPECT_EQ(r, 0.0) << c.what;
  }
  // An unknown shape of a non-square array is measured silently.
  double b[6] = {1, -7, 3, 4, 5, 6};
  qel::testing::Capture err(STDERR_FILENO);
  // An unknown shape on a 2 by 3 array: the largest absolute value comes from -7, and nothing is
  // printed.
  EXPECT_EQ(f06qgc(MaxAbsValue, 1030, 2, 3, b, 3), 7.0);
  EXPECT_EQ(err.text(), "");
}

TEST(NormAdapters, DlansyWithLettersReadsTheColumnMajorTriangle) {
  for (bool upper : {true, false}) {
    // Column-major with ld 6; the unnamed triangle is NaN.
    auto a = store_triangle(upper, false, 6);
    const NormSet &want = upper ? norm_values::kSymUpperNorms : norm_values::kSymLowerNorms;
    // uplo is accepted as a whole word or as a lowercase letter: "Upper" and "l" both work.
    const char *uplo = upper ? "Upper" : "l";
    for (const auto &[letter, field] :
         {std::pair{"1", &NormSet::one}, std::pair{"O", &NormSet::one}, std::pair{"o", &NormSet::one},
          std::pair{"I", &NormSet::inf}, std::pair{"i", &NormSet::inf}, std::pair{"E", &NormSet::fro},
          std::pair{"e", &NormSet::fro}, std::pair{"F", &NormSet::fro}, std::pair{"f", &NormSet::fro},
          std::pair{"Max", &NormSet::max}, std::pair{"m", &NormSet::max}}) {
      expect_rel_close(qel::qel_dlansy_char(letter, uplo, 4, a.data(), 6, nullptr, 3, 1), want.*field, kNormTol,
                       std::string("letter ") + letter);
    }
  }
}

TEST(NormAdapters, DlansyWithLettersReportsInItsOwnNumbering) {
  double a[9] = {};
  const struct {
    const char *norm, *uplo;
    int n, lda;
    const double *a;
    int number;
  } cases[] = {{"X", "U", 2, 2, a, 1},        {"2", "U", 2, 2, a, 1},  {"M", "B", 2, 2, a, 2},
               {"M", "U", -1, 2, a, 3},       {"M", "U", 2, 2, nullptr, 4}, {"M", "L", 3, 2, a, 5},
               {nullptr, "U", 2, 2, a, 1},    {"M", nullptr, 2, 2, a, 2}};
  // Error numbers: 1 for the norm ("X", "2" or null), 2 for uplo ("B" or null), 3 for n, 4 for a
  // null a, and 5 for lda 2 below n = 3.
  for (const auto &c : cases) {
    qel::testing::Capture err(STDERR_FILENO);
    double r = qel::qel_dlansy_char(c.norm, c.uplo, c.n, c.a, c.lda, nullptr, 1, 1);
    EXPECT_EQ(err.text(), f06_report("f06rcc/dlansy", c.number));
    EXPECT_EQ(r, 0.0);
  }
}

// qel_matrix_norm_f on a column-major array.
double norm_f(const char *norm, const char *matrix, int m, int n, const double *a, int lda) {
  // The strings go by pointer with an explicit length of 1, and the sizes and stride go by
  // address.
  return qel::qel_matrix_norm_f(norm, 1, matrix, 1, &m, &n, a, &lda);
}

TEST(WorkerNorm, LargestAbsoluteValueOfAGeneralMatrix) {
  const double a[6] = {1.5, -4.25, 2.0, 3.0, -0.5, 4.0};  // 3 by 2, column-major
  // Both letters are accepted in lowercase.
  EXPECT_EQ(norm_f("M", "G", 3, 2, a, 3), 4.25);
  EXPECT_EQ(norm_f("m", "g", 3, 2, a, 3), 4.25);
  // No rows or no columns: 0 without reading the array.
  EXPECT_EQ(norm_f("M", "G", 0, 2, nullptr, 3), 0.0);
  EXPECT_EQ(norm_f("F", "S", 2, 0, nullptr, 3), 0.0);
  // A negative stride counts as 0: every column is the first.
  EXPECT_EQ(norm_f("M", "G", 1, 3, a, -4), 1.5);
}

TEST(WorkerNorm, GeneralAndTrapezoidalNorms) {
  const struct {
    const char *matrix;
    const NormSet *want;
  } shapes[] = {{"G", &norm_values::kTallNorms},      {"g", &norm_values::kTallNorms},
                {"U", &norm_values::kTallUpperNorms}, {"u", &norm_values::kTallUpperNorms},
                {"L", &norm_values::kTallLowerNorms}, {"l", &norm_values::kTallLowerNorms}};
  for (const auto &s : shapes) {
    // The tall 5 by 3 matrix and its transpose trapezoids of the wide one.
    auto a = store(norm_values::kTall, false, 7);
    const std::string what = std::string("shape ") + s.matrix;
    // ld 7 leaves two NaN cells below each 5-row column, which every norm and shape must skip.
    expect_rel_close(norm_f("M", s.matrix, 5, 3, a.data(), 7), s.want->max, kNormTol, what + " M");
    expect_rel_close(norm_f("1", s.matrix, 5, 3, a.data(), 7), s.want->one, kNormTol, what + " 1");
    expect_rel_close(norm_f("O", s.matrix, 5, 3, a.data(), 7), s.want->one, kNormTol, what + " O");
    expect_rel_close(norm_f("o", s.matrix, 5, 3, a.data(), 7), s.want->one, kNormTol, what + " o");
    expect_rel_close(norm_f("I", s.matrix, 5, 3, a.data(), 7), s.want->inf, kNormTol, what + " I");
    expect_rel_close(norm_f("F", s.matrix, 5, 3, a.data(), 7), s.want->fro, kNormTol, what + " F");
    expect_rel_close(norm_f("e", s.matrix, 5, 3, a.data(), 7), s.want->fro, kNormTol, what + " e");
  }
  // A wide matrix: the trapezoids end at the last row.
  auto g = store(norm_values::kGeneral, false, 3);
  // g is column-major with ld equal to its 3 rows, so it has no padding.
  expect_rel_close(norm_f("F", "U", 3, 5, g.data(), 3), norm_values::kGeneralUpperNorms.fro, kNormTol, "wide U");
  expect_rel_close(norm_f("1", "L", 3, 5, g.data(), 3), norm_values::kGeneralLowerNorms.one, kNormTol, "wide L");
  expect_rel_close(norm_f("I", "L", 3, 5, g.data(), 3), norm_values::kGeneralLowerNorms.inf, kNormTol, "wide L");
  expect_rel_close(norm_f("M", "L", 3, 5, g.data(), 3), norm_values::kGeneralLowerNorms.max, kNormTol, "wide L");
}

TEST(WorkerNorm, SymmetricNormsReadOneTriangle) {
  for (const char *matrix : {"S", "s", "H", "h", "Y", "y", "E", "e"}) {
    // S and H keep the upper triangle and Y and E the lower; e.g. "y" is not in "SsHh", so the
    // lower triangle is stored.
    const bool upper = std::string("SsHh").find(matrix[0]) != std::string::npos;
    auto a = store_triangle(upper, false, 5);
    const NormSet &want = upper ? norm_values::kSymUpperNorms : norm_values::kSymLowerNorms;
    const std::string what = std::string("matrix ") + matrix;
    expect_rel_close(norm_f("M", matrix, 4, 4, a.data(), 5), want.max, kNormTol, what + " M");
    expect_rel_close(norm_f("1", matrix, 4, 4, a.data(), 5), want.one, kNormTol, what + " 1");
    expect_rel_close(norm_f("I", matrix, 4, 4, a.data(), 5), want.inf, kNormTol, what + " I");
    expect_rel_close(norm_f("f", matrix, 4, 4, a.data(), 5), want.fro, kNormTol, what + " f");
  }
}

TEST(WorkerNorm, FrobeniusNormOfHugeEntriesDoesNotOverflow) {
  // Column-major with ld 3 for the 3 rows, so it has no padding.
  auto a = store(norm_values::kHuge, false, 3);
  expect_rel_close(norm_f("F", "G", 3, 2, a.data(), 3), norm_values::kHugeNorms.fro, kNormTol, "huge");
}

TEST(WorkerNorm, UnknownMatrixLetterGivesZero) {
  const double a[4] = {1, 2, 3, 4};
  // An unknown matrix letter gives 0 for each norm letter, and an unknown norm letter "Z" also
  // gives 0; neither call ends the process.
  for (const char *norm : {"M", "1", "F", "I"}) EXPECT_EQ(norm_f(norm, "X", 2, 2, a, 2), 0.0);
  EXPECT_EQ(norm_f("Z", "G", 2, 2, a, 2), 0.0);
}

TEST(WorkerNormDeathTest, EmptyLetterIsFatal) {
  const double a[1] = {1.0};
  int m = 1, n = 1, lda = 1;
  // A string length of 0 for either letter ends the process with status 1 and this text on
  // standard error; EXPECT_EXIT runs the call in a child process.
  EXPECT_EXIT(qel::qel_matrix_norm_f("M", 0, "G", 1, &m, &n, a, &lda),
              ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=0 shorter than dummy arg LEN=1");
  EXPECT_EXIT(qel::qel_matrix_norm_f("M", 1, "G", 0, &m, &n, a, &lda),
              ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=0 shorter than dummy arg LEN=1");
}

// ---- NaN and infinity: the norm of data holding a NaN is NaN; of data
// holding an infinity of either sign and no NaN, +infinity.

// Special values placed in a 3 by 3 matrix, on the diagonal (which every
// shape reads) and in the corner (0, 2) of the upper triangle.
struct Special {
  // Label added to failure messages.
  const char *what;
  // d0 goes to (0,0), d1 to (1,1) and corner to (0,2).
  double d0, d1, corner;
  bool nan;  // the expected norm: NaN, or else +infinity
};

// NaN must win over infinity in either order and over an entry near the overflow bound; infinities
// of mixed sign with no NaN must give +infinity, not NaN.
const Special kSpecials[] = {
    {"NaN", kNaN, 1.0, 2.0, true},
    {"+inf", kInf, 1.0, 2.0, false},
    {"-inf", -kInf, 1.0, 2.0, false},
    {"two infinities", kInf, -kInf, 2.0, false},
    {"three infinities", -kInf, kInf, kInf, false},
    {"inf then NaN", kInf, kNaN, 2.0, true},
    {"NaN then inf", kNaN, -kInf, kInf, true},
    {"huge and NaN", 1e308, kNaN, 1e308, true},
};

// The matrix [[d0, 1, corner], [-3, d1, 4], [5, -6, 7]] in either order.
std::vector<double> special_matrix(const Special &s, bool row_major) {
  // Every entry other than d0, d1 and corner is finite.
  const double m[3][3] = {{s.d0, 1.0, s.corner}, {-3.0, s.d1, 4.0}, {5.0, -6.0, 7.0}};
  // ld 3 with a 3 by 3 matrix, so there is no padding and every cell belongs to the matrix.
  return store(m, row_major, 3);
}

void expect_special(double got, const Special &s, const std::string &what) {
  if (s.nan) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << s.what << " gave " << got;
  } else {
    // Equality with +infinity also rejects -infinity and any finite result, including an overflow
    // bound.
    EXPECT_EQ(got, kInf) << what << ": " << s.what;
  }
}

TEST(SpecialValues, WorkerNormOfEveryKindAndShape) {
  for (const Special &s : kSpecials) {
    const std::vector<double> a = special_matrix(s, false);
    // Every norm letter with every matrix letter; the upper-triangle
    // shapes read the corner, the lower ones the diagonal only.
    for (const char *norm : {"M", "1", "O", "I", "F", "e"}) {
      // Each case puts a special value on the diagonal, so the lower shapes, which skip the
      // corner, still see one.
      for (const char *matrix : {"G", "U", "L", "S", "H", "Y", "E"}) {
        expect_special(norm_f(norm, matrix, 3, 3, a.data(), 3), s,
                       std::string("norm ") + norm + " matrix " + matrix);
      }
    }
  }
}

TEST(SpecialValues, CheckedNormsAndAdapters) {
  const struct {
    NormChoice choice;
    Qel_NormKind kind;
    const char *letter;
  } kinds[] = {{OneNorm, Qel_OneNorm, "1"},
               {InfinityNorm, Qel_InfNorm, "I"},
               {FrobeniusNorm, Qel_FrobeniusNorm, "F"},
               {MaxAbsValue, Qel_MaxNorm, "M"}};
  for (const Special &s : kSpecials) {
    for (bool row_major : {false, true}) {
      const std::vector<double> a = special_matrix(s, row_major);
      const Qel_StorageOrder order = row_major ? Qel_RowMajor : Qel_ColMajor;
      for (const auto &k : kinds) {
        const std::string what = std::string("norm ") + k.letter + (row_major ? " row" : " col");
        QelErrorRecord rec{};
        double r = 0.0;
        // The general routine reads all nine entries.
        qel::qel_dge_norm(order, k.kind, 3, 3, a.data(), 3, &r, &rec);
        expect_special(r, s, what + " dge");
        // The upper triangle holds the corner, the lower one only the
        // diagonal: either names every special value.
        for (Qel_TrianglePart uplo : {Qel_Upper, Qel_Lower}) {
          r = 0.0;
          qel::qel_dsy_norm(order, k.kind, uplo, 3, a.data(), 3, &r, &rec);
          expect_special(r, s, what + " dsy " + std::to_string(uplo));
        }
        // Special values raise no error, so the record ends with code 0.
        EXPECT_EQ(rec.code, 0);
        if (row_major) {
          // f06rac and f06qgc take row-major data and the letter form of dlansy takes column-major
          // data, so each adapter is called only in its own order.
          expect_special(f06rac(k.choice, 3, 3, a.data(), 3, nullptr), s, what + " f06rac");
          for (MatrixShape shape : {General, UpperTriangular, SymmetricLower}) {
            expect_special(f06qgc(k.choice, shape, 3, 3, a.data(), 3), s,
                           what + " f06qgc " + std::to_string(shape));
          }
        } else {
          for (const char *uplo : {"U", "L"}) {
            expect_special(qel::qel_dlansy_char(k.letter, uplo, 3, a.data(), 3, nullptr, 1, 1), s,
                           what + " dlansy " + uplo);
          }
        }
      }
    }
  }
}

TEST(SpecialValues, FiniteOverflowIsStillClampedInTheWorkerNorm) {
  // sqrt(4) * 1e308 overflows: the by-reference bound is returned.
  const double a[4] = {1e308, -1e308, 1e308, 1e308};
  // The by-reference bound returned in place of the overflowed product; ScaledNorm below names it
  // big.
  EXPECT_EQ(norm_f("F", "G", 2, 2, a, 2), 4.49423283715585e307);
}

TEST(ScaledNorm, ProductOrTheOverflowBound) {
  const double two_1022 = std::ldexp(1.0, 1022);
  // The result is scale * sqrt(ssq), clamped: 3 * sqrt(4) = 6, while 1e300 * sqrt(1e300) = 1e450
  // is out of range and becomes 2^1022.
  EXPECT_EQ(qel::qel_scaled_norm(1e300, 1e300), two_1022);
  EXPECT_EQ(qel::qel_scaled_norm(0.0, 0.0), 0.0);
  EXPECT_EQ(qel::qel_scaled_norm(3.0, 4.0), 6.0);
  EXPECT_EQ(qel::qel_scaled_norm(0.0, 1.0), 0.0);
  // Just below the bound the product is returned.
  EXPECT_EQ(qel::qel_scaled_norm(std::ldexp(1.0, 1020), 4.0), std::ldexp(1.0, 1021));

  // The by-reference bound exceeds 2^1022, so the two forms clamp at different values.
  const double big = 4.49423283715585e307;
  EXPECT_GT(big, two_1022);
  double s = 1e300, q = 1e300;
  EXPECT_EQ(qel::qel_scaled_norm_f(&s, &q), big);
  s = 0.0;
  q = 0.0;
  EXPECT_EQ(qel::qel_scaled_norm_f(&s, &q), 0.0);
  s = 3.0;
  q = 4.0;
  EXPECT_EQ(qel::qel_scaled_norm_f(&s, &q), 6.0);
  // A product a few units above 2^1022 is still below the by-reference
  // bound, which is a little larger than the by-value one.
  s = two_1022 * (1.0 + std::ldexp(1.0, -50));
  q = 1.0;
  // 2^1022 * (1 + 2^-50) * sqrt(1) is below the by-reference bound and is returned unchanged,
  // while the by-value form clamps the same input to 2^1022.
  EXPECT_EQ(qel::qel_scaled_norm_f(&s, &q), s);
  EXPECT_EQ(qel::qel_scaled_norm(s, 1.0), two_1022);
}

TEST(ScaledNorm, NaNAndInfinityAreNotClamped) {
  const struct {
    double scale, ssq;
    bool nan;  // else +infinity
  } cases[] = {{kNaN, 1.0, true},  {2.0, kNaN, true},   {0.0, kNaN, true},  {kInf, kNaN, true},
               {kNaN, kInf, true}, {kInf, 1.0, false},  {kInf, 3.0, false}, {2.0, kInf, false},
               {kInf, kInf, false}};
  // NaN in either argument gives NaN, even with a zero scale or beside an infinity; an infinity
  // with no NaN gives +infinity, not a clamp bound.
  for (const auto &c : cases) {
    double s = c.scale, q = c.ssq;
    // Each pair is checked through both the by-value and the by-reference form; s and q are
    // copies, so the by-reference call gets its own arguments.
    for (double r : {qel::qel_scaled_norm(c.scale, c.ssq), qel::qel_scaled_norm_f(&s, &q)}) {
      if (c.nan) {
        EXPECT_TRUE(std::isnan(r)) << c.scale << " " << c.ssq;
      } else {
        EXPECT_EQ(r, kInf) << c.scale << " " << c.ssq;
      }
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
