// Multinomial variates on the seeded generators: every cell against a
// model of the method built on scipy's binomial distribution function and
// the modelled uniform stream, both storage orders and strides, the vector
// modes, rows summing to m with binomial marginals, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/discrete_families_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = discrete_families_reference;

using Seed = testing::SeededAt<0, ref::kSeed>;

// The r length used in this file, from the largest probability q: the integer part of 20 sqrt(q (1
// - q) m) + 22. For {0.2, 0.35, 0.35, 0.1} with m = 60 it is 20 * 3.6946 + 22 = 95.89, so 95; a
// certain category gives 22.
int length(int m, const double *p, int k) {
  double q = p[0];
  for (int i = 1; i < k; ++i) q = std::max(q, p[i]);
  return static_cast<int>(20.0 * std::sqrt(q * (1.0 - q) * m) + 22.0);
}

// Rows flagged near in a case are only summed, not compared cell by cell. More than nine tenths of
// the rows must be compared exactly.
TEST(SeededMultinomial, EveryCellFollowsTheModel) {
  for (const ref::MultinomialCase &c : ref::kMultinomial) {
    for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE(std::string(c.name) + (order == Qel_RowMajor ? " row-major" : " column-major"));
      Seed s;
      // Strides beyond the least, with sentinels in the gaps.
      const int pdx = order == Qel_RowMajor ? c.k + 2 : c.n + 3;
      const int size = order == Qel_RowMajor ? c.n * pdx : c.k * pdx;
      std::vector<int> x(static_cast<size_t>(size), -9);
      std::vector<double> r(static_cast<size_t>(length(c.m, c.p, c.k)));
      QelErrorRecord rec{};
      g05mrc(order, c.mode, c.m, c.k, c.p, c.n, x.data(), pdx, s.igen, s.iseed, r.data(), &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      int compared = 0;
      for (int i = 0; i < c.n; ++i) {
        int sum = 0;
        for (int j = 0; j < c.k; ++j) {
          // Cell (row i, category j) sits at i * pdx + j in row-major order and at j * pdx + i in
          // column-major order.
          const int v = order == Qel_RowMajor ? x[static_cast<size_t>(i * pdx + j)] : x[static_cast<size_t>(j * pdx + i)];
          sum += v;
          if (!c.near[i]) {
            ASSERT_EQ(v, c.table[i][j]) << "row " << i << " category " << j;
          }
        }
        compared += !c.near[i];
        ASSERT_EQ(sum, c.m) << "row " << i;
      }
      // The test uses integer division: for n = 100 at least 91 rows must be compared exactly.
      EXPECT_GT(compared, c.n * 9 / 10);
      // The gaps are untouched.
      if (order == Qel_RowMajor) {
        // Only the first gap entry after each row or column is checked.
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(x[static_cast<size_t>(i * pdx + c.k)], -9);
      } else {
        for (int j = 0; j < c.k; ++j) EXPECT_EQ(x[static_cast<size_t>(j * pdx + c.n)], -9);
      }
    }
  }
}

TEST(SeededMultinomial, SetUpThenDrawEqualsOneCall) {
  const double p[] = {0.2, 0.35, 0.35, 0.1};  // two equal largest: the first is drawn first
  const int m = 60, k = 4, n = 300;
  // 95 for these p and m, by the formula in length.
  const int nr = length(m, p, k);
  std::vector<double> r0(static_cast<size_t>(nr)), r2(static_cast<size_t>(nr));
  std::vector<int> x1(static_cast<size_t>(n * k), -1), x2(static_cast<size_t>(n * k), -1);
  Seed s1, s2;
  const Seed before = s1;
  QelErrorRecord rec{};
  g05mrc(Qel_ColMajor, 0, m, k, p, n, x1.data(), n, s1.igen, s1.iseed, r0.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_TRUE(same_state(s1, before));
  EXPECT_EQ(x1[0], -1);
  // r[0] is the 1-based index of the first largest category plus 0.5: category 2, not 3, so 2.5.
  // r[1] is its probability, and r[2] is m + 0.5 = 60.5.
  EXPECT_EQ(r0[0], 2.5);
  EXPECT_EQ(r0[1], 0.35);
  EXPECT_EQ(r0[2], m + 0.5);
  // The soundness check starts at r0 + 1, skipping the category index.
  EXPECT_TRUE(qel_ref_vector_sound(r0.data() + 1, nr - 1));
  // Reuses r0 from the set-up call; with pdx = n each category is one column of n rows.
  g05mrc(Qel_ColMajor, 1, m, k, p, n, x1.data(), n, s1.igen, s1.iseed, r0.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  g05mrc(Qel_ColMajor, 2, m, k, p, n, x2.data(), n, s2.igen, s2.iseed, r2.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(r0, r2);
  EXPECT_TRUE(same_state(s1, s2));
}

TEST(SeededMultinomial, MarginalsAreBinomial) {
  // Each category's count over many rows against the binomial mean and
  // variance (m p, m p (1 - p)); zero and certain categories exactly.
  const double p[] = {0.05, 0.3, 0.0, 0.45, 0.2};
  // The 20000 rows keep the mean tolerance small: for p = 0.3, 5 sqrt(8.4 / 20000) is about 0.10.
  const int m = 40, k = 5, n = 20000;
  std::vector<int> x(static_cast<size_t>(n * k));
  std::vector<double> r(static_cast<size_t>(length(m, p, k)));
  // Both mode 3 and mode 2 must give binomial marginals; the generator restarts for each mode.
  for (int mode : {3, 2}) {
    Seed s;
    QelErrorRecord rec{};
    g05mrc(Qel_ColMajor, mode, m, k, p, n, x.data(), n, s.igen, s.iseed, r.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    for (int j = 0; j < k; ++j) {
      SCOPED_TRACE(j);
      double sum = 0.0, sq = 0.0;
      for (int i = 0; i < n; ++i) {
        // In column-major order with pdx = n, category j occupies x[j n] to x[j n + n - 1].
        const double v = x[static_cast<size_t>(j * n + i)];
        sum += v;
        sq += v * v;
      }
      // Population variance, E[v^2] - mean^2.
      const double mean = sum / n, var = sq / n - mean * mean;
      const double mu = m * p[j], sigma2 = m * p[j] * (1.0 - p[j]);
      if (p[j] == 0.0) {
        EXPECT_EQ(sum, 0.0);
        continue;
      }
      // A tolerance of five standard errors of the mean.
      EXPECT_NEAR(mean, mu, 5.0 * std::sqrt(sigma2 / n));
      // The variance tolerance scales with sigma2 sqrt(2 / n), the spread of a normal sample's
      // variance.
      EXPECT_NEAR(var, sigma2, 6.0 * sigma2 * std::sqrt(2.0 / n));
    }
  }
  // One certain category takes every trial.
  const double certain[] = {0.0, 1.0, 0.0};
  // Probabilities {0, 1, 0}: the certain category is the middle one.
  Seed s;
  QelErrorRecord rec{};
  std::vector<int> y(30);
  // 64 entries is more than the 22 that length gives for q = 1.
  double r1[64];
  g05mrc(Qel_RowMajor, 3, 17, 3, certain, 10, y.data(), 3, s.igen, s.iseed, r1, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(y[static_cast<size_t>(3 * i)], 0);
    EXPECT_EQ(y[static_cast<size_t>(3 * i + 1)], 17);
    EXPECT_EQ(y[static_cast<size_t>(3 * i + 2)], 0);
  }
}

// The routine takes m, the probability and the uniform by pointer.
TEST(SeededMultinomial, ConditionalProbabilityAboveOneIsClamped) {
  // A conditional probability rounded just past 1 (or NaN) gives m (or 0).
  const int m = 25;
  // above is the next double after 1.0.
  const double above = 1.0000000000000002, nan = std::numeric_limits<double>::quiet_NaN();
  for (double u : {1e-9, 0.5, 0.999999}) {
    EXPECT_EQ(qel_binomial_one_f(&m, &above, &u), m);
    EXPECT_EQ(qel_binomial_one_f(&m, &nan, &u), 0);
  }
}

TEST(SeededMultinomial, TransposeCopyTakesRowsFirst) {
  // a is 2 x 3 column-major (lda 2); b row-major with stride 4.
  const int a[] = {1, 4, 2, 5, 3, 6};
  // Eight entries: two rows of stride 4.
  int b[8];
  for (int &v : b) v = -1;
  // Column-major a with lda 2 is the matrix [[1, 2, 3], [4, 5, 6]]. Row i is copied to b[4 i], and
  // b[3] and b[7] keep -1.
  qel_int_transpose_copy(2, 3, a, 2, b, 4);
  const int expected[] = {1, 2, 3, -1, 4, 5, 6, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], expected[i]);
  // With zero rows nothing is written, so b[0] keeps 1 from the previous copy.
  qel_int_transpose_copy(0, 3, a, 2, b, 4);
  EXPECT_EQ(b[0], 1);
}

// Each row changes the valid defaults. The lambda checks that the generator, x and r[3] are
// untouched on failure.
TEST(SeededMultinomial, Failures) {
  static const double good[] = {0.25, 0.25, 0.5};
  // The entry 1.5 is out of range and is reported with 1-based i = 2.
  static const double bad[] = {0.25, 1.5, -0.75};
  // Sums to 0.75, so the reported difference is -0.25.
  static const double short_sum[] = {0.25, 0.25, 0.25};
  struct Args {
    Qel_StorageOrder order = Qel_RowMajor;
    int mode = 3, m = 5, k = 3;
    const double *p = good;
    int n = 2, pdx = 3;
  };
  testing::check_failures(
      Args{},
      [](Args &a) {
        testing::WatchedGenerator s{Seed{}};
        testing::FilledArray<int, 16> x(-7);
        testing::FilledArray<double, 64> r(-3.0);
        // The preset r records maximum probability 0.4 and m = 7, while the defaults have 0.5 and
        // 5. The mode-1 row reports both pairs.
        r[0] = 3.5;  // set up for category 3 with p 0.4 and m 7
        r[1] = 0.4;
        r[2] = 7.5;
        QelErrorRecord rec{};
        g05mrc(a.order, a.mode, a.m, a.k, a.p, a.n, x.data(), a.pdx, s.igen, s.iseed, r.data(), &rec);
        EXPECT_TRUE(s.unmoved());
        // kept() confirms that no variate was written.
        EXPECT_TRUE(x.kept());
        EXPECT_EQ(r[3], -3.0);
        return rec;
      },
      {
          {set(&Args::mode, 4), {QE_INT, "QE_INT:\n  On entry, mode = 4.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&Args::m, -1), {QE_INT, "QE_INT:\n  On entry, m = -1.\n  Constraint: m >= 0.", 0}},
          {set(&Args::k, 1), {QE_INT, "QE_INT:\n  On entry, k = 1.\n  Constraint: k >= 2.", 0}},
          {set(&Args::n, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1.", 0}},
          {set(&Args::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0.", 0}},
          {set(&Args::pdx, 2), {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 2, k = 3.\n  Constraint: pdx>=k.", 0}},
          {set(&Args::order, Qel_ColMajor).set(&Args::n, 4),
           {QE_INT_2, "QE_INT_2:\n    On entry, pdx = 3, n = 4.\nConstraint: pdx >= n.", 7}},
          {set(&Args::order, 100), {QE_BAD_PARAM, testing::illegal_parameter("order"), 0}},
          {set(&Args::order, Qel_ColMajor).set(&Args::p, bad),
           {QE_BAD_PARAM,
            "QE_BAD_PARAM:\n    On entry, p[i-1] < 0.0 or p[i-1] > 1.0\nwhere: i = 2 and p[i-1] = 0.1500000E+01.", 4}},
          {set(&Args::mode, 0).set(&Args::p, short_sum),
           {QE_REAL,
            "QE_REAL:\n    On entry, the sum of p[i-1], i=1, ... ,k is not unity.\nThe difference from unity in the "
            "summation is: -0.2500000E+00.",
            5}},
          {set(&Args::order, Qel_ColMajor).set(&Args::mode, 1),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    MAX(p[i-1]) or m is not the same as when r\nwas set up in a previous call.\nPrevious "
            "value of MAX(p[i-1]) = 0.4000000E+00, MAX(p[i-1]) = 0.5000000E+00.\nPrevious value of m = 7, m = 5.",
            9}},
      });
}

// Set up properly, then corrupt the stored category index.
TEST(SeededMultinomial, CorruptVectorIsRefused) {
  const double p[] = {0.25, 0.25, 0.5};
  const int nr = length(10, p, 3);
  // With k = 3, 0.5 encodes index 0 and 4.5 encodes index 4, both outside 1 to 3. The huge values
  // and NaN are not indices at all.
  for (double stored : {0.5, 4.5, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(stored);
    std::vector<double> r(static_cast<size_t>(nr));
    Seed s;
    int x[12];
    QelErrorRecord rec{};
    // x holds pdx 4 times k 3 = 12 entries.
    g05mrc(Qel_ColMajor, 0, 10, 3, p, 4, x, 4, s.igen, s.iseed, r.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    r[0] = stored;  // a category index outside 1 .. k
    const Seed before = s;
    g05mrc(Qel_ColMajor, 1, 10, 3, p, 4, x, 4, s.igen, s.iseed, r.data(), &rec);
    EXPECT_EQ(rec.code, QE_REF_VEC);
    EXPECT_TRUE(same_state(s, before));
  }
  // A corrupt table size behind a sound index.
  std::vector<double> r(static_cast<size_t>(nr));
  Seed s;
  int x[12];
  QelErrorRecord rec{};
  g05mrc(Qel_ColMajor, 0, 10, 3, p, 4, x, 4, s.igen, s.iseed, r.data(), &rec);
  // r[3] follows the three header entries (index, probability, m + 0.5); 1e6 there is refused.
  r[3] = 1e6;
  g05mrc(Qel_ColMajor, 1, 10, 3, p, 4, x, 4, s.igen, s.iseed, r.data(), &rec);
  EXPECT_EQ(rec.code, QE_REF_VEC);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
