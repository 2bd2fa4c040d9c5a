// Moments of grouped data, frequency tables, and the analysis of two-way
// contingency tables.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/frequency_reference.h"
#include "basicstats/tests/nonfinite_data_reference.h"
#include "basicstats/tests/same_value.h"
#include "foundation/error_codes.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

QelErrorRecord quiet() {
  QelErrorRecord r{};
  r.print = 0;
  return r;
}

TEST(GroupedMoments, AgainstNumpy) {
  for (const auto &c : kGroupedMomentsCases) {
    double mean = 0, sd = 0, skew = 0, kurt = 0;
    int n = 0;
    QelErrorRecord rec = quiet();
    g01adc(static_cast<int>(c.x.size()), c.x.data(), c.ifreq.data(), &mean, &sd, &skew, &kurt, &n, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(n, c.n);
    EXPECT_NEAR(mean, c.mean, 1e-14 * std::fabs(c.mean));
    EXPECT_NEAR(sd, c.sd, 1e-13 * c.sd);
    EXPECT_NEAR(skew, c.skew, 1e-12 * (1 + std::fabs(c.skew)));
    EXPECT_NEAR(kurt, c.kurt, 1e-12 * (1 + std::fabs(c.kurt)));
  }
  // Two observations: variance divisor W - 1 = 1.
  const double x[] = {0, 2, 4};
  const int f[] = {1, 1};
  double mean, sd, skew, kurt;
  int n;
  QelErrorRecord rec = quiet();
  g01adc(3, x, f, &mean, &sd, &skew, &kurt, &n, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(mean, 2.0);
  EXPECT_NEAR(sd, std::sqrt(2.0), 1e-15);
  EXPECT_EQ(skew, 0.0);
  EXPECT_EQ(n, 2);
  // One non-empty class: its midpoint and no spread.
  const double y[] = {1, 2, 4, 7};
  const int g[] = {0, 5, 0};
  g01adc(4, y, g, &mean, &sd, &skew, &kurt, &n, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(mean, 3.0);
  EXPECT_EQ(sd, 0.0);
  EXPECT_EQ(skew, 0.0);
  EXPECT_EQ(kurt, 0.0);
  EXPECT_EQ(n, 5);
}

TEST(GroupedMoments, Failures) {
  using X = std::vector<double>;
  using F = std::vector<int>;
  struct Args {
    X x = {0, 1, 2};
    F f = {1, 1};
  };
  // The report, and whether the outputs keep their values (else the
  // moments of the one observation are returned).
  struct Expect {
    qel::testing::Reported report;
    bool outputs_kept = true;
    std::string describe() const { return report.describe(); }
  };
  const char *const kFreqCons = "QE_FREQ_CONS:\n    Either ifreq[i] < 0 for some i, or the sum of frequencies is zero.";
  qel::testing::check_failures<Expect>(
      Args{},
      [](Args &c, const Expect &e) {
        double mean = -5, sd = -5, skew = -5, kurt = -5;
        int n = -5;
        QelErrorRecord rec = quiet();
        g01adc(static_cast<int>(c.x.size()), c.x.data(), c.f.data(), &mean, &sd, &skew, &kurt, &n, &rec);
        e.report.check(rec);
        if (e.outputs_kept) {
          EXPECT_EQ(mean, -5.0);
          EXPECT_EQ(n, -5);
        } else {
          EXPECT_EQ(mean, 1.5);
          EXPECT_EQ(n, 1);
        }
      },
      {
          {set(&Args::x, X{1.0}).set(&Args::f, F{0}),
           {{QE_INT, "QE_INT:\n    On entry, k = 1.\nConstraint: k > 1.", 1}}},
          {set(&Args::x, X{0, 1, 3, 2}).set(&Args::f, F{1, 1, 1}),
           {{QE_NOT_INCREASING,
             "QE_NOT_INCREASING:\n    On entry, x[i-2] > x[i-1]:\n    i =4, x[i-2] =0.3000E+01, x[i-1] =0.2000E+01.",
             2}}},
          {set(&Args::f, F{0, 0}), {{2001, kFreqCons, 3}}},
          {set(&Args::f, F{4, -1}), {{2001, kFreqCons, 3}}},
          {set(&Args::f, F{0, 1}), {{2002, "QE_FREQ_SUM:\n    The total frequency is less than 2.", 4}, false}},
      });
  double v;
  int n;
  const double x[] = {0, 1};
  const int f[] = {2};
  QelErrorRecord rec = quiet();
  g01adc(2, x, f, &v, &v, &v, nullptr, &n, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter xkurt had an illegal value.");
}

// NaN or infinite boundaries: the moments R's formulas give for the class
// midpoints.  An infinite midpoint makes the mean that infinity and the
// spread undefined, one class or several; an empty class does not count.
TEST(GroupedMoments, NanAndInfinityInTheBoundaries) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kGroupedRows) {
    SCOPED_TRACE(row.label);
    double mean = -5, sd = -5, skew = -5, kurt = -5;
    int n = -5;
    QelErrorRecord rec = quiet();
    g01adc(static_cast<int>(row.x.size()), row.x.data(), row.ifreq.data(), &mean, &sd, &skew, &kurt, &n, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(n, row.n);
    // The bounds of AgainstNumpy for the one finite row.
    EXPECT_TRUE(same_value(mean, row.mean, 1e-14)) << "mean";
    EXPECT_TRUE(same_value(sd, row.sd, 1e-13)) << "sd";
    EXPECT_TRUE(same_value(skew, row.skew, 1e-12)) << "skewness";
    EXPECT_TRUE(same_value(kurt, row.kurt, 1e-12)) << "kurtosis";
  }
}

// Totals near INT_MAX: a total of exactly INT_MAX gives the moments (R's
// sums) and n = INT_MAX; a total that n, an int, cannot hold is refused as
// a bad frequency, leaving the outputs as they were.
TEST(GroupedMoments, TotalAboveIntMax) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kGroupedLargeRows) {
    SCOPED_TRACE(row.label);
    double mean = -5, sd = -5, skew = -5, kurt = -5;
    int n = -5;
    QelErrorRecord rec = quiet();
    g01adc(static_cast<int>(row.x.size()), row.x.data(), row.ifreq.data(), &mean, &sd, &skew, &kurt, &n, &rec);
    if (row.total > INT_MAX) {
      EXPECT_EQ(rec.code, QE_FREQ_CONS) << rec.message;
      EXPECT_EQ(rec.errnum, 3);
      EXPECT_EQ(mean, -5);
      EXPECT_EQ(sd, -5);
      EXPECT_EQ(skew, -5);
      EXPECT_EQ(kurt, -5);
      EXPECT_EQ(n, -5);
      continue;
    }
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(n, static_cast<int>(row.total));
    // The bounds of AgainstNumpy.
    EXPECT_TRUE(same_value(mean, row.mean, 1e-14)) << "mean";
    EXPECT_TRUE(same_value(sd, row.sd, 1e-13)) << "sd";
    EXPECT_TRUE(same_value(skew, row.skew, 1e-12, 1.0)) << "skewness";
    EXPECT_TRUE(same_value(kurt, row.kurt, 1e-12, 1.0)) << "kurtosis";
  }
}

TEST(FrequencyTable, UserBoundariesAgainstNumpy) {
  const auto &x = kFrequencySample;
  for (const auto &c : kFrequencyCases) {
    std::vector<double> cint = c.cint;
    const int num_class = static_cast<int>(cint.size()) + 1;
    std::vector<int> ifreq(num_class, -1);
    double lo = 0, hi = 0;
    QelErrorRecord rec = quiet();
    g01aec(static_cast<int>(x.size()), x.data(), num_class, Qel_ClassBoundaryUser, cint.data(), ifreq.data(), &lo,
           &hi, &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(ifreq, c.ifreq) << num_class;
    EXPECT_EQ(lo, -4.4);
    EXPECT_EQ(hi, 9.9);
  }
}

TEST(FrequencyTable, ComputedBoundaries) {
  struct {
    std::vector<double> x;
    int num_class;
    std::vector<double> cint;
    std::vector<int> ifreq;
  } cases[] = {
      {{0, 10}, 3, {-0.005}, {0, 2, 0}},
      {{5, 5, 5}, 4, {4.9999975, 4.9999975 + 1.001 * 0.005 / 2}, {0, 3, 0, 0}},
      {{1, 3, 2, 4}, 2, {2.5}, {2, 2}},
      {{0, 0}, 3, {-0.0000005}, {0, 2, 0}},
  };
  for (const auto &c : cases) {
    std::vector<double> cint(c.num_class - 1, 99.0);
    std::vector<int> ifreq(c.num_class, -1);
    double lo, hi;
    QelErrorRecord rec = quiet();
    g01aec(static_cast<int>(c.x.size()), c.x.data(), c.num_class, Qel_ClassBoundaryComp, cint.data(),
           ifreq.data(), &lo, &hi, &rec);
    ASSERT_EQ(rec.code, 0);
    for (size_t i = 0; i < c.cint.size(); ++i) EXPECT_NEAR(cint[i], c.cint[i], 1e-15 * (1 + std::fabs(c.cint[i])));
    EXPECT_EQ(ifreq, c.ifreq);
  }
  // The computed boundaries span 1.001 w from 0.0005 w below the smallest.
  const double x[] = {0, 10};
  double cint[2], lo, hi;
  int ifreq[3];
  QelErrorRecord rec = quiet();
  g01aec(2, x, 3, Qel_ClassBoundaryComp, cint, ifreq, &lo, &hi, &rec);
  EXPECT_NEAR(cint[1], 10.005, 1e-13);
  // A value on a boundary counts in the class above it.
  const double on[] = {1.0, 2.0, 3.0};
  double b[] = {1.0, 2.0, 3.0};
  int f[4];
  g01aec(3, on, 4, Qel_ClassBoundaryUser, b, f, &lo, &hi, &rec);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[1], 1);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[3], 1);
}

// NaN and infinite values: the extremes are R's min and max (NaN when a
// value is NaN, wherever it stands); computed boundaries are those of the
// formula on that range, and the counts R's findInterval gives, with a NaN
// value in class 0 (class 1 of two).  Against NaN boundaries no
// comparison holds and the rows state where the values fall.
TEST(FrequencyTable, NanAndInfinityInTheData) {
  using qel::testing::same_value;
  for (const auto &row : qel::nonfinite_reference::kFrequencyRows) {
    SCOPED_TRACE(row.label);
    std::vector<double> cint = row.computed ? std::vector<double>(row.cint.size(), 99.0) : row.cint;
    std::vector<int> ifreq(static_cast<std::size_t>(row.num_class), -1);
    double lo = -7, hi = -7;
    QelErrorRecord rec = quiet();
    g01aec(static_cast<int>(row.x.size()), row.x.data(), row.num_class,
           row.computed ? Qel_ClassBoundaryComp : Qel_ClassBoundaryUser, cint.data(), ifreq.data(), &lo, &hi, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_TRUE(same_value(lo, row.smallest)) << "smallest";
    EXPECT_TRUE(same_value(hi, row.largest)) << "largest";
    for (std::size_t j = 0; j < cint.size(); ++j) EXPECT_TRUE(same_value(cint[j], row.cint[j])) << "cint " << j;
    EXPECT_EQ(ifreq, row.ifreq);
  }
}

// The class counts as the scan from the middle boundary gave them (every
// value compared with the boundaries one by one); the table now bisects
// when the boundaries are in order, and must count every value alike.
std::vector<int> scanned_counts(const std::vector<double> &x, int num_class, const std::vector<double> &cint) {
  std::vector<int> ifreq(static_cast<std::size_t>(num_class), 0);
  if (num_class == 2) {
    int below = 0;
    for (const double v : x)
      if (v < cint[0]) ++below;
    ifreq[0] = below;
    ifreq[1] = static_cast<int>(x.size()) - below;
    return ifreq;
  }
  const int t = num_class / 2;
  const double mid = cint[t - 1];
  for (const double v : x) {
    if (v >= mid) {
      int cls = num_class - 1;
      for (int j = t + 1; j <= num_class - 1; ++j)
        if (v < cint[j - 1]) {
          cls = j - 1;
          break;
        }
      ++ifreq[cls];
    } else {
      int cls = 0;
      for (int j = t - 1; j >= 1; --j)
        if (v >= cint[j - 1]) {
          cls = j;
          break;
        }
      ++ifreq[cls];
    }
  }
  return ifreq;
}

TEST(FrequencyTable, CountsAsTheScanGaveThem) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 gen(977);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  // Samples of each kind at sizes from 1 to a few thousand: spread values;
  // values on a grid of quarters, so that many fall exactly on boundaries
  // (user boundaries on the same grid), signed zeros among them; a few
  // infinities or a NaN mixed in; values near 1e17 whose computed
  // boundaries come out equal in places.
  enum Kind { kSpread, kGrid, kNonFinite, kNaN, kHuge };
  for (const int n : {1, 2, 3, 7, 64, 500, 3001})
    for (const Kind kind : {kSpread, kGrid, kNonFinite, kNaN, kHuge}) {
      std::vector<double> x(static_cast<std::size_t>(n));
      for (double &v : x) {
        v = u(gen);
        if (kind != kSpread) v = std::round(4.0 * v) / 4.0;
        if (v == 0.0 && (gen() & 1)) v = -0.0;
        if (kind == kHuge) v = 1e17 + 16.0 * std::round(4.0 * v);
      }
      if (kind == kNonFinite) {
        x[gen() % n] = kInf;
        x[gen() % n] = -kInf;
      }
      if (kind == kNaN) x[gen() % n] = nan;
      for (const int num_class : {2, 3, 4, 5, 8, 25, 32, 33, 34, 200}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " kind " << kind << " classes " << num_class);
        std::vector<int> ifreq(static_cast<std::size_t>(num_class), -1);
        double lo = 0, hi = 0;
        // Computed boundaries (the routine's own, as it returns them).
        std::vector<double> cint(static_cast<std::size_t>(num_class - 1), 0.0);
        QelErrorRecord rec = quiet();
        g01aec(n, x.data(), num_class, Qel_ClassBoundaryComp, cint.data(), ifreq.data(), &lo, &hi, &rec);
        ASSERT_EQ(rec.code, 0) << rec.message;
        EXPECT_EQ(ifreq, scanned_counts(x, num_class, cint)) << "computed boundaries";
        // User boundaries on the grid of quarters from -2.5 (and one
        // infinite boundary at the top).
        std::vector<double> user(static_cast<std::size_t>(num_class - 1));
        for (int j = 0; j < num_class - 1; ++j) user[j] = -2.5 + 0.25 * j;
        if (kind == kNonFinite) user.back() = kInf;
        rec = quiet();
        g01aec(n, x.data(), num_class, Qel_ClassBoundaryUser, user.data(), ifreq.data(), &lo, &hi, &rec);
        ASSERT_EQ(rec.code, 0) << rec.message;
        EXPECT_EQ(ifreq, scanned_counts(x, num_class, user)) << "user boundaries";
      }
    }
}

TEST(FrequencyTable, Failures) {
  static const double x[] = {1, 2, 3};
  using C = std::vector<double>;
  struct Args {
    int n = 3, num_class = 3;
    Qel_ClassBoundary kind = Qel_ClassBoundaryUser;
    C cint = {0, 1};
  };
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        std::vector<double> cint = c.cint;
        int ifreq[8];
        double lo, hi;
        QelErrorRecord rec = quiet();
        g01aec(c.n, x, c.num_class, c.kind, cint.data(), ifreq, &lo, &hi, &rec);
        return rec;
      },
      {
          {set(&Args::num_class, 1).set(&Args::cint, C{0}),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, num_class must not be less than 2: num_class = 1."}},
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::num_class, 4).set(&Args::cint, C{1, 1, 2}),
           {QE_NOT_STRICTLY_INCREASING,
            "QE_NOT_STRICTLY_INCREASING:\n  The sequence cint is not strictly increasing:\n  cint[1] = 1, cint[0] = "
            "1."}},
          {set(&Args::cint, C{NAN, 1}), {QE_NOT_STRICTLY_INCREASING}},
          {set(&Args::kind, 7), {QE_BAD_PARAM, qel::testing::illegal_parameter("class_ind")}},
      });
}

// A contingency table in column-major order with room for the totals.
struct Table {
  int rp1, cp1, ld;
  std::vector<int> c;
  Table(const std::vector<std::vector<int>> &t, int extra_ld = 0)
      : rp1(static_cast<int>(t.size()) + 1), cp1(static_cast<int>(t[0].size()) + 1), ld(rp1 + extra_ld) {
    c.assign(static_cast<size_t>(ld) * cp1, -777);
    for (int i = 0; i < rp1 - 1; ++i)
      for (int j = 0; j < cp1 - 1; ++j) c[i + static_cast<size_t>(j) * ld] = t[i][j];
  }
};

struct TableResult {
  int ifail, nprob, npos, ndf, rows, cols;
  double chi;
  std::vector<double> expected, prob;
  int lde;
};

TableResult analyse(Table &t, int merge) {
  TableResult r{1, merge, -1, -1, -1, -1, -1.0, {}, std::vector<double>(64, -1.0), t.rp1};
  r.expected.assign(static_cast<size_t>(r.lde) * t.cp1, -1.0);
  qel::byval::G01AFF(t.ld, r.lde, t.rp1, t.cp1, t.c.data(), &r.nprob, r.expected.data(), &r.chi, r.prob.data(),
                     &r.npos, &r.ndf, &r.rows, &r.cols, &r.ifail);
  return r;
}

TEST(ContingencyTable, ChiSquareAgainstScipy) {
  for (const auto &c : kChiSquareCases) {
    Table t(c.table, 2);
    const TableResult r = analyse(t, 0);
    ASSERT_EQ(r.ifail, 0);
    EXPECT_EQ(r.nprob, 0);
    EXPECT_NEAR(r.chi, c.chi, 1e-13 * (1 + c.chi));
    EXPECT_EQ(r.ndf, c.df);
    for (size_t i = 0; i < c.expected.size(); ++i)
      for (size_t j = 0; j < c.expected[0].size(); ++j)
        EXPECT_NEAR(r.expected[i + j * r.lde], c.expected[i][j], 1e-13 * c.expected[i][j]);
    // The totals row and column.
    int total = 0;
    for (size_t i = 0; i < c.table.size(); ++i) {
      int row = 0;
      for (size_t j = 0; j < c.table[0].size(); ++j) row += c.table[i][j];
      EXPECT_EQ(t.c[i + static_cast<size_t>(t.cp1 - 1) * t.ld], row);
      total += row;
    }
    EXPECT_EQ(t.c[(t.rp1 - 1) + static_cast<size_t>(t.cp1 - 1) * t.ld], total);
  }
}

TEST(ContingencyTable, ExactProbabilitiesAgainstScipy) {
  for (const auto &c : kExactCases) {
    Table t(c.table);
    const TableResult r = analyse(t, 0);
    ASSERT_EQ(r.ifail, 0);
    ASSERT_EQ(r.nprob, static_cast<int>(c.probabilities.size()));
    for (size_t k = 0; k < c.probabilities.size(); ++k)
      EXPECT_NEAR(r.prob[k], c.probabilities[k], 1e-14) << k;
    EXPECT_EQ(r.npos, 1 + c.table[c.row - 1][c.col - 1]);
    EXPECT_EQ(r.chi, 0.0);
    EXPECT_EQ(r.ndf, 1);
  }
  // {3, 1; 1, 3}: the observed table is the second of five.
  Table t({{3, 1}, {1, 3}});
  EXPECT_EQ(analyse(t, 0).npos, 2);
}

// Totals above INT_MAX, which no int of the table holds: the statistic and
// expected counts of the exact totals (R's sums in double), merging into a
// count above INT_MAX included; the table shows each total, and each
// count in use, above INT_MAX as INT_MAX.
TEST(ContingencyTable, TotalsAboveIntMax) {
  auto shown = [](double v) { return v >= INT_MAX ? INT_MAX : static_cast<int>(v); };
  for (const auto &row : qel::nonfinite_reference::kTableLargeRows) {
    SCOPED_TRACE(row.label);
    Table t(row.table, 1);
    const TableResult r = analyse(t, row.merge ? 1 : 0);
    ASSERT_EQ(r.ifail, 0);
    const int rows = static_cast<int>(row.in_use.size()), cols = static_cast<int>(row.in_use[0].size());
    EXPECT_EQ(r.rows, rows);
    EXPECT_EQ(r.cols, cols);
    EXPECT_EQ(r.ndf, (rows - 1) * (cols - 1));
    EXPECT_EQ(r.nprob, 0);
    EXPECT_NEAR(r.chi, row.chi, 1e-13 * (1 + row.chi));
    auto at = [&t](int i, int j) { return t.c[i + static_cast<size_t>(j) * t.ld]; };
    for (int j = 0; j < cols; ++j) {
      for (int i = 0; i < rows; ++i) {
        const double want = row.expected[i + static_cast<size_t>(j) * rows];
        EXPECT_NEAR(r.expected[i + static_cast<size_t>(j) * r.lde], want, 1e-13 * want) << i << ", " << j;
        EXPECT_EQ(at(i, j), shown(row.in_use[i][j])) << i << ", " << j;
      }
      EXPECT_EQ(at(t.rp1 - 1, j), shown(row.col_totals[j])) << "column total " << j;
    }
    for (int i = 0; i < rows; ++i) EXPECT_EQ(at(i, t.cp1 - 1), shown(row.row_totals[i])) << "row total " << i;
    EXPECT_EQ(at(t.rp1 - 1, t.cp1 - 1), shown(row.total));
  }
}

TEST(ContingencyTable, MergingAndFailures) {
  for (const auto &c : kMergeCases) {
    Table t(c.table);
    const TableResult r = analyse(t, 1);
    ASSERT_EQ(r.ifail, 0);
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.cols, c.cols);
    EXPECT_EQ(r.ndf, c.df);
    EXPECT_NEAR(r.chi, c.chi, 1e-13);
    // Without merging the sparse column stays.
    Table u(c.table);
    const TableResult s = analyse(u, 0);
    EXPECT_EQ(s.cols, 3);
  }
  // An empty column goes first: a 3-column table becomes 2 by 2.
  Table e({{3, 0, 1}, {1, 0, 3}});
  const TableResult re = analyse(e, 0);
  EXPECT_EQ(re.ifail, 0);
  EXPECT_EQ(re.cols, 2);
  EXPECT_EQ(re.nprob, 5);

  struct {
    std::vector<std::vector<int>> table;
    int ld_shrink;
    int ifail;
  } cases[] = {
      {{{3, 0}, {4, 0}}, 0, 1},   // one column left after removing the empty one
      {{{1, 2, 3}}, 0, 1},        // one row
      {{{1, -2}, {3, 4}}, 0, 2},  // a negative count
      {{{0, 0}, {0, 0}}, 0, 2},   // zero total
      {{{1, 2}, {3, 4}}, 1, 4},   // leading dimension too small
  };
  for (const auto &c : cases) {
    Table t(c.table);
    t.ld -= c.ld_shrink;
    int nprob = 0, npos, ndf, rows, cols, ifail = 1;
    double expected[16], chi, prob[16];
    qel::byval::G01AFF(t.ld, t.rp1, t.rp1, t.cp1, t.c.data(), &nprob, expected, &chi, prob, &npos, &ndf, &rows,
                       &cols, &ifail);
    EXPECT_EQ(ifail, c.ifail);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
