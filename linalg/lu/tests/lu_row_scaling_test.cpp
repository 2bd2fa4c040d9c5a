// LU with implicit row scaling and pivots held as reals (F07ADG, F07ADH,
// qel_row_interchange, F07AEG, F03AFF, F04ARF, F01AAZ).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "linalg/interface/internal_l2.h"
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
namespace ref = lu_reference;

// The unit roundoff, half the gap from 1 to the next double; every tolerance below is a multiple
// of it.
constexpr double kEps = DBL_EPSILON / 2;

int factorise(CMatrix &a, std::vector<double> &piv) {
  // The -5.0 fill is no 1-based row number, so an entry the routine leaves alone stands out. At
  // least one element is kept, so piv.data() points at storage even when the matrix has no rows.
  piv.assign(static_cast<std::size_t>(std::max(a.rows, 1)), -5.0);
  // -99 is not a value the routine returns, so a path that never sets INFO fails the caller's
  // check.
  int info = -99;
  qel::F07ADG(&a.rows, &a.cols, a.data(), &a.ld, piv.data(), &info);
  return info;
}

// Sets the block size of F07ADG for the life of the object.
class BlockSize {
 public:
  // ISPEC 1 with a last argument of 1 stores nb as the block size for the routine named by the
  // six-character string, whose length is passed beside it.
  explicit BlockSize(int nb) {
    const int ispec = 1, set = 1;
    qel::qel_lapack_tuning_f(&ispec, "F07ADG", 6, &nb, &set);
  }
  // The tuning table is shared by every test in the process, so resetting it on destruction keeps
  // one test's block size from reaching the next.
  ~BlockSize() { qel::qel_lapack_tuning_reset_for_tests(); }
};

// P A = L U from the factors: L(i, j) = a(i, j), i >= j; U unit upper.
// Returns max |(P A - L U)(i, j)| / max |A|.
double reconstruction_error(const CMatrix &orig, const CMatrix &f, const std::vector<double> &piv) {
  // k = min(m, n) is the number of pivots; with more rows than columns, the rows past k carry only
  // L.
  const int m = orig.rows, n = orig.cols, k = std::min(m, n);
  CMatrix pa = orig;
  // The swaps go in the order the factorisation made them, each acting on rows already moved by
  // the ones before, so this loop must run forward; the pivots are 1-based reals rounded to the
  // nearest row.
  for (int i = 0; i < k; ++i) {
    const int p = static_cast<int>(std::lround(piv[i])) - 1;
    for (int j = 0; j < n; ++j) std::swap(pa(i, j), pa(p, j));
  }
  double err = 0.0, big = 0.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      // L is the lower triangle with its diagonal and U the strict upper triangle with 1s implied,
      // so term t is L(i,t) when t == j and L(i,t)U(t,j) otherwise, with t stopping at min(i, j,
      // k-1); for i = j = 0 the sum is just f(0,0).
      for (int t = 0; t <= std::min({i, j, k - 1}); ++t) s += f(i, t) * (t == j ? 1.0 : f(t, j));
      err = std::max(err, std::fabs(pa(i, j) - s));
      // The error is taken relative to the largest element of the original A, which P A merely
      // reorders.
      big = std::max(big, std::fabs(orig(i, j)));
    }
  return err / big;
}

TEST(F07adg, SolvesBothSystemsWithOneAndSeveralRightHandSides) {
  CMatrix a = CMatrix::from(ref::kGeneralA);
  std::vector<double> piv;
  ASSERT_EQ(factorise(a, piv), 0);
  // Pivots are held as reals but must still be whole row numbers.
  for (double p : piv) EXPECT_EQ(p, std::round(p));
  for (const char *trans : {"N", "n", "T", "t", "C", "c"}) {
    SCOPED_TRACE(trans);
    // Only "N" and "n" mean no transpose; "T" and "C", in either case, both solve with the
    // transpose and use the transposed reference solution.
    const bool transposed = trans[0] != 'N' && trans[0] != 'n';
    const auto &x = transposed ? ref::kGeneralXt : ref::kGeneralX;
    // All three right-hand sides (the triangular-matrix solves), then each
    // on its own (the triangular-vector solves).
    CMatrix b = CMatrix::from(ref::kGeneralB, 3);
    int info = -99;
    const int n = 5, nrhs = 3;
    // The 1 after TRANS is the length of that string, passed separately.
    qel::F07AEG(trans, 1, &n, &nrhs, a.data(), &a.ld, piv.data(), b.data(), &b.ld, &info);
    EXPECT_EQ(info, 0);
    expect_columns_close(b, ref_of(x), 5, 3, 64 * kEps, "x");
    // Rows 5 onward in each column hold the padding, so this shows the solve wrote only the n rows
    // of B.
    EXPECT_TRUE(b.padding_intact(5));
    for (int j = 0; j < 3; ++j) {
      std::vector<double> col(5);
      for (int i = 0; i < 5; ++i) col[i] = ref::kGeneralB[i][j];
      const int one = 1;
      // A single column needs no padding, so its leading dimension is n itself.
      qel::F07AEG(trans, 1, &n, &one, a.data(), &a.ld, piv.data(), col.data(), &n, &info);
      EXPECT_EQ(info, 0);
      // Here each element gets the same absolute bound, twice the normwise bound used above.
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(col[i], x[i][j], 64 * kEps * 2.0);
    }
  }
}

TEST(F07adg, BlockedPathMatchesTheReferenceAndTheUnblockedFactors) {
  CMatrix unblocked = CMatrix::from(ref::kBlockA);
  std::vector<double> piv1;
  ASSERT_EQ(factorise(unblocked, piv1), 0);
  // 9 equals n and 20 exceeds it, so the sizes cover blocks that split the matrix, one block
  // exactly, and a block larger than the matrix.
  for (int nb : {2, 4, 9, 20}) {
    SCOPED_TRACE(nb);
    // Destroyed at the end of each pass, so each nb starts from the reset table.
    BlockSize size(nb);
    CMatrix a = CMatrix::from(ref::kBlockA);
    std::vector<double> piv;
    ASSERT_EQ(factorise(a, piv), 0);
    // The pivot choice must not depend on the blocking, so the pivots are compared exactly, not
    // within a tolerance.
    EXPECT_EQ(piv, piv1);
    expect_columns_close(
        a, [&](int i, int j) { return unblocked(i, j); }, 9, 9, 64 * kEps, "blocked factors");
    EXPECT_TRUE(a.padding_intact(9));
    CMatrix b = CMatrix::from(ref::kBlockB);
    int info = -99;
    const int n = 9, nrhs = 2;
    qel::F07AEG("N", 1, &n, &nrhs, a.data(), &a.ld, piv.data(), b.data(), &b.ld, &info);
    EXPECT_EQ(info, 0);
    expect_columns_close(b, ref_of(ref::kBlockX), 9, 2, 256 * kEps, "x");
    // The determinant through F03AFF on the blocked path.
    CMatrix c = CMatrix::from(ref::kBlockA);
    double d1 = 0.0, eps = 0.0;
    int id = 0, ifail = 1;
    char errbuf[200];
    // F03AFF factorises c itself and overwrites piv; with EPS zero, the determinant comes back as
    // d1 times 2 to the power id.
    qel::F03AFF(&n, &eps, c.data(), &c.ld, &d1, &id, piv.data(), errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(id, ref::kBlockDete);
    EXPECT_NEAR(d1, ref::kBlockDet1, 256 * kEps);
  }
  // The table is back at its built-in value.
  int nb = 0;
  const int ispec = 1, get = 0;
  qel::qel_lapack_tuning_f(&ispec, "F07ADG", 6, &nb, &get);
  // The last BlockSize has gone out of scope, so reading the value (last argument 0) gives the
  // built-in 1, the same block size the unblocked factors above were made with.
  EXPECT_EQ(nb, 1);
}

TEST(F07adg, RectangularMatricesBlockedAndUnblocked) {
  // The first rows and columns of the 9 by 9 matrix.
  for (int nb : {1, 2, 3}) {
    BlockSize size(nb);
    for (auto [m, n] : {std::pair{9, 5}, std::pair{4, 9}, std::pair{3, 2}}) {
      SCOPED_TRACE(testing::Message() << "nb " << nb << ", " << m << " by " << n);
      // A leading dimension of m + 1 leaves one padding element under each column, which the
      // factorisation must neither read nor write.
      CMatrix a(m, n, m + 1);
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = ref::kBlockA[i][j];
      const CMatrix orig = a;
      std::vector<double> piv;
      ASSERT_EQ(factorise(a, piv), 0);
      EXPECT_LT(reconstruction_error(orig, a, piv), 64 * kEps);
      for (int i = 0; i < std::min(m, n); ++i) {
        EXPECT_EQ(piv[i], std::round(piv[i]));
        // Step i takes its pivot from 1-based row i + 1 or below, never above.
        EXPECT_GE(piv[i], i + 1);
      }
      // With 3 rows and 2 columns, piv has three entries but only two pivots; the third is checked
      // on the unblocked path only.
      if (m == 3 && n == 2 && nb == 1) {
        // Row 3 of the result is the original row piv(1) or piv(2) took
        // away, or row 3 itself; its scale factor stays in PIV(3).
        int left = 2;
        // This tracks which 0-based original row ends in row 2: a swap that takes row `left` away
        // hands row 2 the row at i. For piv = {1, 3}, step 0 leaves left at 2 and step 1 (p = 2)
        // sets it to 1.
        for (int i = 0; i < 2; ++i) {
          const int p = static_cast<int>(piv[i]) - 1;
          if (p == left) left = i;
        }
        const double r0 = ref::kBlockA[left][0], r1 = ref::kBlockA[left][1];
        // The stored value is the reciprocal of that row's Euclidean norm over its two columns.
        EXPECT_DOUBLE_EQ(piv[2], 1.0 / std::sqrt(r0 * r0 + r1 * r1));
      }
    }
  }
}

TEST(F07adg, ZeroRowAndSingularColumns) {
  // A zero row is refused before any elimination, even though column 1 is
  // zero too.
  const double zero_row[3][3] = {{0, 1, 2}, {0, 3, 4}, {0, 0, 0}};
  CMatrix a = CMatrix::from(zero_row);
  const CMatrix orig = a;
  std::vector<double> piv;
  // INFO is the 1-based index of the zero row, and the matrix comes back unchanged.
  EXPECT_EQ(factorise(a, piv), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a(i, j), orig(i, j));
  // A second row equal to the first: the pivot of step 2 vanishes.
  const double twin[2][2] = {{1, 2}, {1, 2}};
  for (int nb : {1, 2}) {
    BlockSize size(nb);
    CMatrix t = CMatrix::from(twin);
    // The unblocked and the blocked path both report step 2.
    EXPECT_EQ(factorise(t, piv), 2);
  }
  CMatrix t = CMatrix::from(twin);
  // F07ADH is given the row scale factors in PIV on entry: each row {1, 2} has norm sqrt(5).
  piv.assign(2, 1.0 / std::sqrt(5.0));
  int info = -99;
  const int n = 2;
  qel::F07ADH(&n, &n, t.data(), &t.ld, piv.data(), &info);
  EXPECT_EQ(info, 2);
  // A NaN makes its row unusable.
  const double with_nan[2][2] = {{1, NAN}, {0, 1}};
  CMatrix w = CMatrix::from(with_nan);
  // Row 1 holds the NaN, so INFO is 1.
  EXPECT_EQ(factorise(w, piv), 1);
}

// Rows whose plain sum of squares overflows or underflows keep their scale.
TEST(F07adg, ScaledRowsAreNotRefused) {
  // Squared, 1e200 and 1e300 overflow and 1e-170 and 1e-300 underflow to zero, so a scale taken
  // from a plain sum of squares would be infinite or zero.
  for (double s : {1e200, 1e-170, 1e-300, 1e300}) {
    SCOPED_TRACE(s);
    const double diag[3][3] = {{s, 0, 0}, {0, 2 * s, 0}, {0, 0, 4 * s}};
    CMatrix a = CMatrix::from(diag);
    std::vector<double> piv;
    EXPECT_EQ(factorise(a, piv), 0);
    // Each row's only nonzero lies on the diagonal, so no interchange is made.
    EXPECT_EQ(piv, (std::vector<double>{1, 2, 3}));
    double d1 = 0.0, eps = 0.0;
    int id = 0, ifail = 1;
    char errbuf[200];
    const int n = 3;
    CMatrix c = CMatrix::from(diag);
    // 8 s^3 can overflow or underflow a double, so the check compares log2(d1) + id with 3 + 3
    // log2 s; for s = 1e200 that is about 1996.2.
    qel::F03AFF(&n, &eps, c.data(), &c.ld, &d1, &id, piv.data(), errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    // det = 8 s^3.
    EXPECT_NEAR(std::log2(d1) + id, 3.0 + 3.0 * std::log2(s), 1e-12);
  }
  // Rows scaled by 1e200, 1, 1e-200, 1e-160: the solution of the scaled
  // system.
  CMatrix a = CMatrix::from(ref::kScaledA);
  // c starts at -1 so that an unwritten element shows; wk is F04ARF's workspace.
  std::vector<double> b(4), c(4, -1.0), wk(4);
  for (int i = 0; i < 4; ++i) b[i] = ref::kScaledB[i][0];
  const int n = 4;
  int ifail = 1;
  char errbuf[200];
  qel::F04ARF(a.data(), &a.ld, b.data(), &n, c.data(), wk.data(), errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  // Each element gets a relative bound plus 1e-15, so a component near zero is not held to a bound
  // of zero.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], ref::kScaledX[i][0], 64 * kEps * std::fabs(ref::kScaledX[i][0]) + 1e-15);
}

TEST(F07adg, IllegalArgumentsGiveNegativeInfoSilently) {
  double a[4] = {1, 2, 3, 4}, piv[2] = {0, 0};
  struct Case {
    // The expected INFO is minus the position of the bad argument (M 1, N 2, LDA 4); LDA must be
    // at least 1 even when M is 0.
    int m, n, lda, info;
  } cases[] = {{-1, 2, 2, -1}, {2, -1, 2, -2}, {2, 2, 1, -4}, {0, 2, 0, -4}};
  // Both streams are captured, so the checks after the loops show that bad arguments print
  // nothing.
  qel::testing::Capture out(STDOUT_FILENO);
  qel::testing::Capture err(STDERR_FILENO);
  for (const Case &c : cases) {
    int info = 0;
    qel::F07ADG(&c.m, &c.n, a, &c.lda, piv, &info);
    EXPECT_EQ(info, c.info);
    info = 0;
    qel::F07ADH(&c.m, &c.n, a, &c.lda, piv, &info);
    EXPECT_EQ(info, c.info);
  }
  struct SolveCase {
    const char *trans;
    // Solve argument positions: TRANS 1, N 2, NRHS 3, LDA 5, LDB 8; an unknown TRANS letter is
    // rejected.
    int n, nrhs, lda, ldb, info;
  } solves[] = {{"X", 2, 1, 2, 2, -1}, {"N", -1, 1, 2, 2, -2}, {"T", 2, -1, 2, 2, -3},
                {"N", 2, 1, 1, 2, -5}, {"N", 2, 1, 2, 1, -8}};
  for (const SolveCase &c : solves) {
    int info = 0;
    double b[2] = {1, 1};
    qel::F07AEG(c.trans, 1, &c.n, &c.nrhs, a, &c.lda, piv, b, &c.ldb, &info);
    EXPECT_EQ(info, c.info);
  }
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(), "");
  // M = 0 or N = 0: nothing to do.
  int info = -99;
  const int zero = 0, two = 2;
  // With M = 0 the routine returns INFO 0 without touching A.
  qel::F07ADG(&zero, &two, a, &two, piv, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(a[0], 1.0);
}

TEST(QelRowInterchange, AppliesThePivotsForwardAndBackwardOverColumnBlocks) {
  // 70 columns: two blocks of 32 and a remainder.
  const int m = 5, n = 70, ld = 6;
  std::vector<double> a(static_cast<std::size_t>(ld) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < ld; ++i) a[j * ld + i] = 100 * j + i;
  const double piv[5] = {3.0, 2.0, 4.9999999, 4.0, 5.0};  // read as 3, 2, 5, 4, 5
  // Only pivots 1 to 3 are applied; entries 4 and 5 are ignored.
  const int k1 = 1, k2 = 3, forward = 1;
  qel::qel_row_interchange(&n, a.data(), &ld, &k1, &k2, piv, &forward);
  // Row 1 <-> 3, then 3 <-> 5: rows now hold 3, 2, 5, 4, 1.
  const int order[5] = {2, 1, 4, 3, 0};
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) ASSERT_EQ(a[j * ld + i], 100 * j + order[i]) << i << ", " << j;
    ASSERT_EQ(a[j * ld + 5], 100 * j + 5);
  }
  const int backward = -1;
  // Direction -1 applies the same swaps from k2 down to k1, undoing the forward pass.
  qel::qel_row_interchange(&n, a.data(), &ld, &k1, &k2, piv, &backward);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) ASSERT_EQ(a[j * ld + i], 100 * j + i);
  const int none = 0;
  // Direction 0 leaves the rows where they are.
  qel::qel_row_interchange(&n, a.data(), &ld, &k1, &k2, piv, &none);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[2], 2.0);
}

TEST(F03aff, DeterminantsAndHandCases) {
  char errbuf[200];
  const double eps = 0.0;
  {
    CMatrix a = CMatrix::from(ref::kGeneralA);
    std::vector<double> p(5);
    double d1 = 0.0;
    int id = 0, ifail = 1;
    const int n = 5;
    // F03AFF is given A unfactorised and leaves its pivots in p.
    qel::F03AFF(&n, &eps, a.data(), &a.ld, &d1, &id, p.data(), errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    // A successful call still fills the record, whose text starts with NONE.
    EXPECT_EQ(record_text(errbuf).substr(0, 4), "NONE");
    EXPECT_EQ(id, ref::kGeneralDete);
    EXPECT_NEAR(d1, ref::kGeneralDet1, 32 * kEps);
  }
  // d1 and id are exact: the empty matrix gives 1 = 1 x 2^0, diag(2, 3) gives 6 = 0.375 x 2^4, and
  // the swap matrix gives -1 = -0.0625 x 2^4 with pivots {2, 2}.
  struct Case {
    std::vector<double> a;  // by columns
    int n;
    double d1;
    int id;
    std::vector<double> piv;
  } cases[] = {
      {{}, 0, 1.0, 0, {}},
      {{2, 0, 0, 3}, 2, 0.375, 4, {1, 2}},
      {{0, 1, 1, 0}, 2, -0.0625, 4, {2, 2}},
  };
  for (const Case &c : cases) {
    // p has one element beyond the pivots and a gets a trailing zero, so both have storage even
    // when n is 0.
    std::vector<double> a = c.a, p(c.piv.size() + 1, -1.0);
    a.push_back(0.0);
    double d1 = -9.0;
    int id = -9, ifail = 1;
    // IA must be at least max(1, N), so the empty case passes 1.
    const int ia = std::max(1, c.n);
    qel::F03AFF(&c.n, &eps, a.data(), &ia, &d1, &id, p.data(), errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(d1, c.d1);
    EXPECT_EQ(id, c.id);
    for (std::size_t i = 0; i < c.piv.size(); ++i) EXPECT_EQ(p[i], c.piv[i]);
  }
}

TEST(F03aff, FailuresAndRecords) {
  char errbuf[200];
  const double eps = 0.0;
  // Stored by columns, so rows 1 and 2 are both (1, 2, 3) and the matrix is singular.
  double a[9] = {1, 1, 4, 2, 2, 1, 3, 3, 0}, p[3];
  double d1 = -9.0;
  int id = -9;
  // N < 0 and IA: D1 not written, ID kept.
  struct Case {
    int n, ia;
    std::string record, lines;
  } cases[] = {
      {-1, 1, coded_record("F03AFF", 2, 99999, {-1}), " ** On entry, N .lt. 0: N =              -1.\n"},
      {3, 2, coded_record("F03AFF", 2, 99998, {2, 3}),
       " ** On entry, IA .lt. max(1,N): IA =               2, N =               3.\n"},
  };
  for (const Case &c : cases) {
    int ifail = 1;
    qel::F03AFF(&c.n, &eps, a, &c.ia, &d1, &id, p, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, 2);
    EXPECT_EQ(record_text(errbuf), c.record);
    EXPECT_EQ(d1, -9.0);
    EXPECT_EQ(id, -9);
    // Only the second call is captured; with IFAIL -1 it prints the soft-failure message on
    // standard output.
    qel::testing::Capture out(STDOUT_FILENO);
    ifail = -1;
    qel::F03AFF(&c.n, &eps, a, &c.ia, &d1, &id, p, errbuf, 200, &ifail);
    EXPECT_EQ(out.text(), qel::testing::soft_failure_output(c.lines, "F03AFF", 2));
  }
  // Rows 1 and 2 equal: approximately singular.
  const int n = 3, ia = 3;
  int ifail = 1;
  qel::F03AFF(&n, &eps, a, &ia, &d1, &id, p, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(record_text(errbuf), coded_record("F03AFF", 1, 99997));
  // On the singular matrix D1 and ID are set to zero, unlike on the argument failures.
  EXPECT_EQ(d1, 0.0);
  EXPECT_EQ(id, 0);
}

TEST(F04arf, SolvesOneRightHandSide) {
  CMatrix a = CMatrix::from(ref::kGeneralA);
  std::vector<double> b(5), c(5), wk(5);
  for (int i = 0; i < 5; ++i) b[i] = ref::kGeneralB[i][1];
  const std::vector<double> b0 = b;
  const int n = 5;
  int ifail = 1;
  char errbuf[200];
  qel::F04ARF(a.data(), &a.ld, b.data(), &n, c.data(), wk.data(), errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  // B is input only and comes back unchanged; the solution goes to C.
  EXPECT_EQ(b, b0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(c[i], ref::kGeneralX[i][1], 32 * kEps * 2);
  // N = 0 leaves C alone.
  const int zero = 0;
  double cc = 7.0, bb = 1.0, aa = 1.0, w = 0.0;
  const int one = 1;
  // With N = 0, the one-element variables still give every pointer storage.
  qel::F04ARF(&aa, &one, &bb, &zero, &cc, &w, errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(cc, 7.0);
  // Singular and illegal sizes name F04ARF.
  double sing[4] = {1, 2, 2, 4};
  const int two = 2;
  ifail = 1;
  qel::F04ARF(sing, &two, b.data(), &two, c.data(), wk.data(), errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(record_text(errbuf), coded_record("F04ARF", 1, 99997));
  ifail = 1;
  const int minus = -4;
  qel::F04ARF(sing, &two, b.data(), &minus, c.data(), wk.data(), errbuf, 200, &ifail);
  EXPECT_EQ(ifail, 2);
  // The record carries the bad N value.
  EXPECT_EQ(record_text(errbuf), coded_record("F04ARF", 2, 99999, {-4}));
}

TEST(F01aaz, InverseAndFailures) {
  for (int pad : {0, 3}) {
    CMatrix a = CMatrix::from(ref::kGeneralA);
    // The inverse goes into x with a leading dimension of 5 or 8, so padding_intact checks that
    // any extra rows stay untouched.
    CMatrix x(5, 5, 5 + pad);
    std::vector<double> p(5);
    const int n = 5;
    int ifail = 1;
    qel::F01AAZ(a.data(), &a.ld, &n, x.data(), &x.ld, p.data(), &ifail);
    EXPECT_EQ(ifail, 0);
    expect_columns_close(x, ref_of(ref::kGeneralInv), 5, 5, 64 * kEps, "inverse");
    EXPECT_TRUE(x.padding_intact(5));
  }
  {
    CMatrix a = CMatrix::from(ref::kHilbert6);
    CMatrix x(6, 6, 6);
    std::vector<double> p(6);
    const int n = 6;
    int ifail = 1;
    qel::F01AAZ(a.data(), &a.ld, &n, x.data(), &x.ld, p.data(), &ifail);
    EXPECT_EQ(ifail, 0);
    // The 6 by 6 Hilbert matrix is badly conditioned, so its inverse is checked only to 1e-8.
    expect_columns_close(x, ref_of(ref::kHilbert6Inv), 6, 6, 1e-8, "inverse");
  }
  // Failures carry no records: singular 1, N or IA 2, IX 3 (nothing
  // written).
  struct Case {
    // Expected IFAIL: 1 when singular, 2 for N below 0 or IA below N, 3 for IX below N; the last
    // case has N = 2 within IA but IX = 1.
    int n, ia, ix, ifail;
  } cases[] = {{3, 3, 3, 1}, {-1, 3, 3, 2}, {3, 2, 3, 2}, {3, 3, 2, 3}, {2, 3, 1, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.ia << " " << c.ix);
    double a[9], x[9], p[3];
    // Restores the inputs before each call, since the singular case may overwrite a and p.
    const auto reset = [&] {
      const double a0[9] = {1, 1, 4, 2, 2, 1, 3, 3, 0};
      std::copy(a0, a0 + 9, a);
      std::fill(x, x + 9, -2.0);
      std::fill(p, p + 3, -1.0);
    };
    reset();
    int ifail = 1;
    qel::F01AAZ(a, &c.ia, &c.n, x, &c.ix, p, &ifail);
    EXPECT_EQ(ifail, c.ifail);
    // Failures other than singularity leave A and P untouched.
    if (c.ifail != 1) {
      EXPECT_EQ(a[0], 1.0);
      EXPECT_EQ(a[8], 0.0);
      EXPECT_EQ(p[0], -1.0);
    }
    // No case writes X, not even the singular one.
    for (double v : x) EXPECT_EQ(v, -2.0);
    reset();
    qel::testing::Capture out(STDOUT_FILENO);
    ifail = -1;
    qel::F01AAZ(a, &c.ia, &c.n, x, &c.ix, p, &ifail);
    // The message has no detail lines, only the standard soft-failure text.
    EXPECT_EQ(out.text(), qel::testing::soft_failure_output("", "F01AAZ", c.ifail));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
