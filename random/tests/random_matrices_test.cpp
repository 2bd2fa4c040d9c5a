// Random orthogonal and correlation matrices on the seeded generators:
// values and final states against independent numpy formations of the
// same draws, orthogonality, symmetry, unit diagonal and eigenvalues, both
// storage orders, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/seeded_arrays_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

// Checks the seeded random orthogonal matrix routine g05qac and the correlation matrix routine
// g05qbc, plus their worker entry points, against reference tables. Properties are also checked
// directly: orthonormal rows or columns, exact symmetry, a unit diagonal within eps, the trace,
// and eigenvalues computed by LAPACK dsyev_. Each test starts from start(igen), so both the basic
// and the Wichmann-Hill generator are covered, and final seed arrays are compared to show how many
// draws were used. Failure tests go through check_failures, which applies each override to the
// default Args and checks code, message and errnum, while the watched generator and filled arrays
// must stay untouched. dsyev_ is declared with the two hidden string-length arguments that the
// Fortran calling convention appends.
extern "C" void dsyev_(const char *jobz, const char *uplo, const int *n, double *a, const int *lda, double *w,
                       double *work, const int *lwork, int *info, std::size_t jobz_len, std::size_t uplo_len);

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = arrays_reference;

using Seed = testing::SeededGenerator;

// The basic generator from {kBasicSeed, 0, 0, 0}, a Wichmann-Hill generator
// from kWichmannHillSeed and the three seeds after it.
Seed start(int igen) { return Seed::either(igen, ref::kBasicSeed, ref::kWichmannHillSeed); }

// Eigenvalues (ascending) of a symmetric column-major matrix, by LAPACK.
std::vector<double> eigenvalues(std::vector<double> a, int n) {
  std::vector<double> w(static_cast<std::size_t>(n));
  // 10n + 10 exceeds dsyev's minimum workspace of 3n - 1, so no workspace query is needed; for n =
  // 4 that is 50 against 11.
  std::vector<double> work(static_cast<std::size_t>(10 * n + 10));
  const int lwork = static_cast<int>(work.size());
  int info = 0;
  // "N" asks for eigenvalues only and "L" reads the lower triangle; a is taken by value because
  // dsyev overwrites it, and the trailing 1, 1 are the lengths of the two one-letter strings.
  dsyev_("N", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  // A nonzero info (an illegal argument or no convergence) fails the test, but w is still
  // returned.
  EXPECT_EQ(info, 0);
  return w;
}

// ------------------------------------------------------------ orthogonal

TEST(RandomOrthogonal, IdentityGivesProductOfReflections) {
  for (const auto &c : ref::kOrthogonalCases) {
    SCOPED_TRACE(std::string(c.left ? "left " : "right ") + std::to_string(c.m) + " x " + std::to_string(c.n) +
                 ", igen " + std::to_string(c.igen));
    Seed s = start(c.igen);
    // Prefilled with 7.0 so that, with Qel_InitializeI, no input value can leak into the result,
    // which is compared element by element.
    std::vector<double> a(static_cast<std::size_t>(c.m * c.n), 7.0);
    QelErrorRecord rec{};
    g05qac(Qel_ColMajor, c.left ? Qel_LeftSide : Qel_RightSide, Qel_InitializeI, c.m, c.n, a.data(), c.m, s.igen,
           s.iseed, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // The reference values sit contiguously in kOrthogonal from c.first, column-major with leading
    // dimension m.
    for (int k = 0; k < c.m * c.n; ++k) EXPECT_NEAR(a[static_cast<std::size_t>(k)], ref::kOrthogonal[c.first + k], 1e-14) << k;
    expect_state(s, c.final);
    // Orthonormal columns (left) or rows (right).
    const int l = c.left ? c.n : c.m;
    for (int i = 0; i < l; ++i) {
      for (int j = 0; j < l; ++j) {
        double dot = 0.0;
        for (int k = 0; k < (c.left ? c.m : c.n); ++k) {
          // Element k of column i is a[k + i*m] and element k of row i is a[i + k*m], both
          // column-major with leading dimension m.
          dot += c.left ? a[static_cast<std::size_t>(k + i * c.m)] * a[static_cast<std::size_t>(k + j * c.m)]
                        : a[static_cast<std::size_t>(i + k * c.m)] * a[static_cast<std::size_t>(j + k * c.m)];
        }
        EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-14);
      }
    }
  }
}

// Q A for a given A is Q (from the same state) times A; the row-major form
// gives the same matrix and leaves the padding alone.
TEST(RandomOrthogonal, AppliesTheSameQToAGivenMatrixInBothOrders) {
  // pad adds two columns per row in the row-major copy; they hold -5.0 to show that only the first
  // n of each row's n + pad slots are written.
  const int m = 5, n = 3, pad = 2;
  for (bool left : {true, false}) {
    for (int igen : {0, 1}) {
      SCOPED_TRACE(std::string(left ? "left" : "right") + ", igen " + std::to_string(igen));
      // Q is l x l: m x m when applied from the left and n x n from the right, so Q A or A Q is
      // again m x n.
      const int l = left ? m : n;
      std::vector<double> q(static_cast<std::size_t>(l * l));
      Seed s = start(igen);
      g05qac(Qel_ColMajor, left ? Qel_LeftSide : Qel_RightSide, Qel_InitializeI, l, l, q.data(), l, s.igen, s.iseed,
             nullptr);
      std::vector<double> a(static_cast<std::size_t>(m * n));
      // A fixed, nontrivial A: sin(1 + k) scaled by 1, 2 or 3 according to k mod 3.
      for (int k = 0; k < m * n; ++k) a[static_cast<std::size_t>(k)] = std::sin(1.0 + k) * (k % 3 + 1);
      std::vector<double> expected(a.size(), 0.0);
      for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
          double sum = 0.0;
          for (int k = 0; k < l; ++k) {
            // expected is Q A (left) or A Q (right), all column-major.
            sum += left ? q[static_cast<std::size_t>(i + k * l)] * a[static_cast<std::size_t>(k + j * m)]
                        : a[static_cast<std::size_t>(i + k * m)] * q[static_cast<std::size_t>(k + j * l)];
          }
          expected[static_cast<std::size_t>(i + j * m)] = sum;
        }
      }
      // t starts from the same state as s, so applying Q to A with Qel_InputA must draw the same
      // values that formed q.
      Seed t = start(igen);
      std::vector<double> col = a;
      QelErrorRecord rec{};
      g05qac(Qel_ColMajor, left ? Qel_LeftSide : Qel_RightSide, Qel_InputA, m, n, col.data(), m, t.igen, t.iseed,
             &rec);
      ASSERT_EQ(rec.code, 0);
      for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(col[k], expected[k], 1e-14);
      // Equal final seeds show that applying Q to a given A uses exactly the draws of forming Q
      // alone.
      EXPECT_EQ(std::memcmp(s.iseed, t.iseed, sizeof s.iseed), 0);

      Seed u = start(igen);
      std::vector<double> row(static_cast<std::size_t>(m * (n + pad)), -5.0);
      // Copies A to row-major order with leading dimension n + pad; element (1, 2) goes to row[1*5
      // + 2] = row[7].
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) row[static_cast<std::size_t>(i * (n + pad) + j)] = a[static_cast<std::size_t>(i + j * m)];
      g05qac(Qel_RowMajor, left ? Qel_LeftSide : Qel_RightSide, Qel_InputA, m, n, row.data(), n + pad, u.igen,
             u.iseed, &rec);
      ASSERT_EQ(rec.code, 0);
      for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n + pad; ++j) {
          const double v = row[static_cast<std::size_t>(i * (n + pad) + j)];
          if (j < n) {
            // The row-major result must be within 1e-15 of the column-major one, and the pad slots
            // must still hold -5.0.
            EXPECT_NEAR(v, col[static_cast<std::size_t>(i + j * m)], 1e-15);
          } else {
            EXPECT_EQ(v, -5.0);
          }
        }
      }
    }
  }
}

TEST(RandomOrthogonal, Failures) {
  // The defaults form a valid call; each failure case changes one or two fields.
  struct Args {
    Qel_StorageOrder order = Qel_ColMajor;
    Qel_ApplySide side = Qel_LeftSide;
    Qel_InitMatrix init = Qel_InputA;
    int m = 3, n = 3, pda = 3;
    int null_arg = 0;  // 1 a, 2 iseed
  };
  constexpr int kUnset = -1;  // errnum not written
  testing::check_failures(
      Args{},
      [](Args &c) {
        testing::WatchedGenerator s{start(0)};
        testing::FilledArray<double, 12> a(3.0);
        QelErrorRecord rec{};
        rec.errnum = kUnset;
        // null_arg replaces a or iseed by a null pointer; every other argument comes from the
        // case's Args.
        g05qac(c.order, c.side, c.init, c.m, c.n, c.null_arg == 1 ? nullptr : a.data(), c.pda, s.igen,
               c.null_arg == 2 ? nullptr : s.iseed, &rec);
        EXPECT_TRUE(a.kept());
        EXPECT_TRUE(s.unmoved());
        return rec;
      },
      {
          {set(&Args::null_arg, 1), {QE_BAD_PARAM, testing::illegal_parameter("a"), kUnset}},
          {set(&Args::null_arg, 2), {QE_BAD_PARAM, testing::illegal_parameter("iseed"), kUnset}},
          {set(&Args::side, 77), {QE_BAD_PARAM, testing::illegal_parameter("side"), kUnset}},
          {set(&Args::init, 1473), {QE_BAD_PARAM, testing::illegal_parameter("init"), kUnset}},
          {set(&Args::m, 1),
           {QE_ENUM_INT,
            "QE_ENUM_INT:\n  On entry, side = Qel_LeftSide, m = 1.\n  Constraint: if (side == Qel_LeftSide) then m > 1 "
            "else m >= 1.",
            kUnset}},
          {set(&Args::side, Qel_RightSide).set(&Args::m, 0),
           {QE_ENUM_INT,
            "QE_ENUM_INT:\n  On entry, side = Qel_RightSide, m = 0.\n  Constraint: if (side == Qel_LeftSide) then m > "
            "1 "
            "else m >= 1.",
            kUnset}},
          {set(&Args::side, Qel_RightSide).set(&Args::n, 1),
           {QE_ENUM_INT,
            "QE_ENUM_INT:\n  On entry, side = Qel_RightSide, n = 1.\n  Constraint: if (side == Qel_RightSide) then n "
            "> 1 else n >= 1.",
            kUnset}},
          {set(&Args::n, 0),
           {QE_ENUM_INT,
            "QE_ENUM_INT:\n  On entry, side = Qel_LeftSide, n = 0.\n  Constraint: if (side == Qel_RightSide) then n > "
            "1 else n >= 1.",
            kUnset}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pda, 0),
           {QE_INT, "QE_INT:\n  On entry, pda = 0.\n  Constraint: pda > 0.", kUnset}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pda, 2),
           {QE_INT_2, "QE_INT_2:\n  On entry, pda = 2, n = 3.\n  Constraint: pda>=n.", kUnset}},
          {set(&Args::pda, 2), {QE_INT_2, "QE_INT_2:\n    On entry, pda = 2, m = 3.\nConstraint: pda >= m.", 1}},
          {set(&Args::order, 99), {QE_BAD_PARAM, testing::illegal_parameter("order"), kUnset}},
      });
}

// The worker refuses an orthogonal matrix of order 1 after writing the
// identity, and letters of either case.
TEST(RandomOrthogonal, WorkerOrderOneAndLetters) {
  // before keeps a copy of the seed so the refusal of order 1 can be shown to draw nothing.
  Seed s = start(1);
  const Seed before = s;
  double a[3] = {5.0, 5.0, 5.0};
  double wk[2];
  char errbuf[kCodedErrorLength] = {};
  int ifail = 1;
  const int m = 1, n = 3, lda = 1;
  // With m = 1 and side "l", ifail 3 comes back after the identity has been started, as a[0] = 1
  // and a[1] = 0 show, and the seed is unchanged.
  G05QAF("l", "i", &m, &n, a, &lda, &s.igen, s.iseed, wk, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 3);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(std::memcmp(before.iseed, s.iseed, sizeof s.iseed), 0);
  ifail = 1;
  // An unknown first letter gives ifail 2, as does an unknown second letter with side "r".
  G05QAF("x", "i", &m, &n, a, &lda, &s.igen, s.iseed, wk, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 2);
  ifail = 1;
  G05QAF("r", "q", &m, &n, a, &lda, &s.igen, s.iseed, wk, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 2);
}

// ------------------------------------------------------------ correlation

TEST(RandomCorrelation, MatchesModelWithUnitDiagonalAndTheEigenvalues) {
  for (const auto &c : ref::kCorrelationCases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + ", d[0] " + std::to_string(c.d[0]) + ", eps " +
                 std::to_string(c.eps) + ", igen " + std::to_string(c.igen));
    Seed s = start(c.igen);
    const int n = c.n;
    // Prefilled with 9.0 so that leftover input would show up in the diagonal or symmetry checks.
    std::vector<double> m(static_cast<std::size_t>(n * n), 9.0);
    QelErrorRecord rec{};
    g05qbc(Qel_ColMajor, n, c.d, m.data(), n, c.eps, s.igen, s.iseed, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_state(s, c.final);
    double trace = 0.0;
    for (int i = 0; i < n; ++i) {
      trace += m[static_cast<std::size_t>(i + i * n)];
      // Each diagonal element must be within eps of 1, the eps passed to g05qbc.
      EXPECT_LE(std::fabs(m[static_cast<std::size_t>(i + i * n)] - 1.0), c.eps);
      for (int j = 0; j < n; ++j) {
        // Exact equality: both triangles must hold identical values, not just close ones.
        EXPECT_EQ(m[static_cast<std::size_t>(i + j * n)], m[static_cast<std::size_t>(j + i * n)]);
        // The root of a nearly double quadratic amplifies the rounding
        // differences between the two formations of the start matrix.
        EXPECT_NEAR(m[static_cast<std::size_t>(i + j * n)], ref::kCorrelation[c.first + i + j * n], 1e-9);
      }
    }
    // The trace is kept, also where elements were unity before the
    // rotations and the element completed last is not the last one.
    EXPECT_NEAR(trace, n, 1e-13 * n);
    // The given eigenvalues, sorted ascending to match dsyev's order; the rotations must keep them
    // to within 1e-13.
    std::vector<double> d(c.d, c.d + n);
    std::sort(d.begin(), d.end());
    const std::vector<double> w = eigenvalues(m, n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w[static_cast<std::size_t>(i)], d[static_cast<std::size_t>(i)], 1e-13) << i;
    // A 2 x 2 unit-diagonal matrix with off-diagonal r has eigenvalues 1 - |r| and 1 + |r|, so |r|
    // is 1 minus the smaller d; for d = {0.4, 1.6}, |r| = 0.6.
    if (n == 2) {
      EXPECT_NEAR(std::fabs(m[1]), 1.0 - std::min(c.d[0], c.d[1]), 1e-13);
    }
  }
}

TEST(RandomCorrelation, RowMajorGivesTheSameMatrix) {
  // The eigenvalues sum to 4 = n, as g05qbc requires.
  const double d[] = {0.2, 0.8, 1.0, 2.0};
  // pdc = 6 leaves two padding slots per row, prefilled with -4.0 and checked to be untouched.
  const int n = 4, pdc = 6;
  Seed s = start(1);
  Seed t = start(1);
  std::vector<double> col(16), row(static_cast<std::size_t>(n * pdc), -4.0);
  g05qbc(Qel_ColMajor, n, d, col.data(), n, 1e-12, s.igen, s.iseed, nullptr);
  QelErrorRecord rec{};
  g05qbc(Qel_RowMajor, n, d, row.data(), pdc, 1e-12, t.igen, t.iseed, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < pdc; ++j) {
      // The same operations on another copy: equal up to the rounding an
      // optimised BLAS may vary with the data's alignment.
      EXPECT_NEAR(row[static_cast<std::size_t>(i * pdc + j)], j < n ? col[static_cast<std::size_t>(i + j * n)] : -4.0,
                  1e-15);
    }
  }
  // Both storage orders consume the same draws.
  EXPECT_EQ(std::memcmp(s.iseed, t.iseed, sizeof s.iseed), 0);
}

// A rotation whose cosine rounds just above 1 (an element just below 1, no
// coupling, the positive root drawn): the cosine is clamped, so no NaN is
// produced, and the element that cannot be made unity within eps is
// reported instead of being passed as a NaN.
TEST(RandomCorrelation, RoundedCosineNeverGivesNaN) {
  for (const auto &abc : ref::kRoundedCosine) {
    // A state whose third uniform (the root's sign) is below 0.5: the pair
    // comes from a block of two, the sign from one further draw.
    Seed s{};
    // probe is a copy, so the search leaves s at the start of the chosen stream.
    for (int seed = 1;; ++seed) {
      s = Seed(1, {seed, seed + 1, seed + 2, seed + 3});
      Seed probe = s;
      double u[2];
      const int two = 2;
      qel_seeded_uniform_vector(&two, u, &probe.igen, probe.iseed);
      if (qel_seeded_uniform(&probe.igen, probe.iseed) < 0.5) break;
    }
    // Column-major 2 x 2 with abc[2] in both off-diagonal positions.
    double c[4] = {abc[0], abc[2], abc[2], abc[1]};
    double wk[2];
    const int n = 2;
    const double eps = 1e-14;
    // The worker returns 1 for the element it could not make unity within eps, and every element
    // must stay finite.
    EXPECT_EQ(qel_corr_unit_diagonal_f(&n, c, &n, &eps, &s.igen, s.iseed, wk), 1);
    for (double v : c) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(RandomCorrelation, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Args {
    Qel_StorageOrder order = Qel_ColMajor;
    int n = 3;
    std::array<double, 3> d = {1, 1, 1};
    int pdc = 3;
    double eps = 1e-10;
    int null_arg = 0;  // 1 d, 2 c, 3 iseed
  };
  constexpr int kUnset = -1;  // errnum not written
  using D = std::array<double, 3>;
  // Argument checks leave errnum unset, while the eps checks report errnum 1 and the eigenvalue
  // checks errnum 2. eps = 1e-16 is below n times machine precision (3 * 2.22e-16, about 6.7e-16).
  // d = {1, 1, 1.5} sums to 3.5, not 3. A NaN in eps or d takes the same code as the other bad
  // value of that argument.
  testing::check_failures(
      Args{},
      [](Args &c) {
        testing::WatchedGenerator s{start(0)};
        testing::FilledArray<double, 9> m(6.0);
        QelErrorRecord rec{};
        rec.errnum = kUnset;
        g05qbc(c.order, c.n, c.null_arg == 1 ? nullptr : c.d.data(), c.null_arg == 2 ? nullptr : m.data(), c.pdc, c.eps,
               s.igen, c.null_arg == 3 ? nullptr : s.iseed, &rec);
        EXPECT_TRUE(m.kept());
        EXPECT_TRUE(s.unmoved());
        return rec;
      },
      {
          {set(&Args::null_arg, 1), {QE_BAD_PARAM, testing::illegal_parameter("d"), kUnset}},
          {set(&Args::null_arg, 2), {QE_BAD_PARAM, testing::illegal_parameter("c"), kUnset}},
          {set(&Args::null_arg, 3), {QE_BAD_PARAM, testing::illegal_parameter("iseed"), kUnset}},
          {set(&Args::n, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1.", kUnset}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pdc, 0),
           {QE_INT, "QE_INT:\n  On entry, pdc = 0.\n  Constraint: pdc > 0.", kUnset}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pdc, 2),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdc = 2, n = 3.\n  Constraint: pdc>=n.", kUnset}},
          {set(&Args::pdc, 2), {QE_INT_2, "QE_INT_2:\n    On entry, pdc = 2, n = 3.\nConstraint: pdc >= n.", 1}},
          {set(&Args::order, 7), {QE_BAD_PARAM, testing::illegal_parameter("order"), kUnset}},
          {set(&Args::eps, 1e-16),
           {QE_REAL, "QE_REAL:\n    On entry, eps < n* machine precision: eps = 0.10000E-15.", 1}},
          {set(&Args::eps, nan), {QE_REAL, nullptr, 1}},
          {set(&Args::d, D{3.0, -1e-300, 0.0}),
           {2046, "QE_NEGATIVE_EIGVAL:\n    On entry, an eigenvalue is negative.", 2}},
          {set(&Args::d, D{1.0, nan, 2.0}), {2046, nullptr, 2}},
          {set(&Args::d, D{1.0, 1.0, 1.5}),
           {2045, "QE_EIGVAL_SUM:\n    On entry, the eigenvalues do not sum to n.", 2}},
      });
}

// All eigenvalues 1: the start matrix is already the identity within eps,
// and no rotation or uniform follows the Normal draws.
TEST(RandomCorrelation, UnitEigenvaluesNeedNoRotation) {
  const double d[] = {1.0, 1.0, 1.0, 1.0};
  Seed s = start(0);
  Seed t = start(0);
  double m[16];
  g05qbc(Qel_ColMajor, 4, d, m, 4, 1e-12, s.igen, s.iseed, nullptr);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i + 4 * j], i == j ? 1.0 : 0.0, 1e-14);
  double z[4];
  // Replays the same draws with g05lac at lengths 2, 3 and 4; equal final seeds show that g05qbc
  // consumed exactly these.
  for (int l = 2; l <= 4; ++l) g05lac(0.0, 1.0, l, z, t.igen, t.iseed, nullptr);
  EXPECT_EQ(std::memcmp(s.iseed, t.iseed, sizeof s.iseed), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
