// Cumulants and moments of x'Ax against closed forms evaluated with numpy,
// the partition table, the packed helpers and the failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/nonfinite_data_reference.h"
#include "basicstats/tests/quadratic_form_moments_reference.h"
#include "basicstats/tests/same_value.h"
#include "foundation/error_codes.h"
#include "testing.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

// Non-finite values for the failure table's sigma matrices.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using qel::testing::set;

using qel::quadratic_form_reference::MomentCase;
using qel::testing::Worst;

// Row-major copy with a leading dimension of n + 2; the spare columns and
// the upper triangle hold rubbish that must not be read.
std::vector<double> row_major(const std::vector<double> &col, int n, int pd) {
  // col is the full n by n matrix in column-major order, so col[j * n + i] is element (i, j). Only
  // the lower triangle is copied, to out[i * pd + j]. The 1e300 fill elsewhere makes any read of
  // the upper triangle or the padding spoil the results.
  std::vector<double> out(static_cast<std::size_t>(n * pd), 1e300);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) out[static_cast<std::size_t>(i * pd + j)] = col[static_cast<std::size_t>(j * n + i)];
  return out;
}

std::vector<double> col_major_lower(const std::vector<double> &col, int n, int pd) {
  // This is the column-major counterpart: element (i, j) with i >= j goes to out[j * pd + i]. For
  // n = 2 and pd = 4, (1,0) lands at out[1] and (1,1) at out[5]. Everything else holds -1e300.
  std::vector<double> out(static_cast<std::size_t>(n * pd), -1e300);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) out[static_cast<std::size_t>(j * pd + i)] = col[static_cast<std::size_t>(j * n + i)];
  return out;
}

TEST(QuadraticFormMoments, AgainstClosedForms) {
  using namespace qel::quadratic_form_reference;
  Worst kum_worst("g01nac cumulants"), mom_worst("g01nac moments");
  // Each reference case runs in both storage orders. pd = n + 2 is used so that a routine
  // confusing the leading dimension with n reads the filler.
  for (std::size_t c = 0; c < std::size(kMomentCases); ++c) {
    const MomentCase &k = kMomentCases[c];
    const int n = k.n, pd = n + 2;
    const Qel_MeanTerm mean = k.with_mean ? Qel_MeanInclude : Qel_MeanZero;
    for (Qel_StorageOrder order : {Qel_ColMajor, Qel_RowMajor}) {
      const bool rows = order == Qel_RowMajor;
      const std::vector<double> a = rows ? row_major(k.a, n, pd) : col_major_lower(k.a, n, pd);
      const std::vector<double> s = rows ? row_major(k.sigma, n, pd) : col_major_lower(k.sigma, n, pd);
      // With the zero mean, emu is given but not read.
      const std::vector<double> emu = k.with_mean ? k.emu : std::vector<double>(static_cast<std::size_t>(n), 1e300);
      double rkum[12], rmom[12];
      QelErrorRecord f{};
      // All twelve orders are requested, with both cumulants and moments.
      g01nac(order, Qel_ComputeMoments, mean, n, a.data(), pd, emu.data(), s.data(), pd, 12, rkum, rmom, &f);
      ASSERT_EQ(f.code, 0) << f.message;
      for (int r = 0; r < 12; ++r) {
        const std::string where = "case " + std::to_string(c) + " order " + std::to_string(r + 1);
        kum_worst.add(rkum[r], k.rkum[static_cast<std::size_t>(r)], where);
        mom_worst.add(rmom[r], k.rmom[static_cast<std::size_t>(r)], where);
      }
    }
  }
  // Worst keeps the largest discrepancy over every case, order and storage layout, with its
  // location, and checks it once against the bound.
  kum_worst.expect_within(1e-11);
  mom_worst.expect_within(1e-11);
}

// A = I, Sigma = I, zero mean: chi-square(n) cumulants 2^(r-1) (r-1)! n,
// and the moments n(n+2)...(n+2r-2).  Cumulants only: rmom untouched.
TEST(QuadraticFormMoments, ChiSquareCumulants) {
  const int n = 3;
  const double eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double emu[3] = {0, 0, 0};
  double rkum[12], rmom[12];
  QelErrorRecord f{};
  g01nac(Qel_ColMajor, Qel_ComputeMoments, Qel_MeanZero, n, eye, n, emu, eye, n, 12, rkum, rmom, &f);
  ASSERT_EQ(f.code, 0);
  double scale = 1.0, moment = 1.0;
  for (int r = 1; r <= 12; ++r) {
    // scale follows 2^(r-1) (r-1)!. The r = 2 step multiplies by 2 and the r = 3 step by 4, giving
    // 8 = 2^2 * 2!.
    if (r > 1) scale *= 2.0 * (r - 1);
    // moment follows n(n+2)...(n+2r-2): 3, then 15, then 105 for n = 3.
    moment *= n + 2.0 * (r - 1);
    EXPECT_NEAR(rkum[r - 1], scale * n, 1e-13 * scale * n) << r;
    EXPECT_NEAR(rmom[r - 1], moment, 1e-13 * moment) << r;
  }
  double untouched[4] = {-5, -5, -5, -5};
  // Cumulants only, with l = 4. The four -5 values must survive, so rmom is not written.
  g01nac(Qel_ColMajor, Qel_CumulantsOnly, Qel_MeanZero, n, eye, n, emu, eye, n, 4, rkum, untouched, &f);
  EXPECT_EQ(f.code, 0);
  for (double x : untouched) EXPECT_EQ(x, -5.0);
}

// p(1) ... p(24) rows, each a distinct partition of r, and the refusals.
TEST(QuadraticFormMoments, IntegerPartitions) {
  // These are p(r), the number of partitions of r. The table is sized for the largest case, 1575
  // rows by 24 columns.
  const int counts[24] = {1,   2,   3,   5,   7,   11,  15,  22,  30,   42,   56,   77,
                          101, 135, 176, 231, 297, 385, 490, 627, 792, 1002, 1255, 1575};
  std::vector<int> table(1575 * 24);
  for (int r = 1; r <= 24; ++r) {
    // ldt is exactly p(r), the smallest leading dimension allowed. The table is column-major: row
    // p is one partition and column j holds how many times part j occurs.
    int ldt = counts[r - 1], count = -1, ifail = -1;
    qel::qel_integer_partitions(&r, table.data(), &ldt, &count, &ifail);
    ASSERT_EQ(ifail, 0) << r;
    ASSERT_EQ(count, counts[r - 1]) << r;
    std::set<std::vector<int>> seen;
    for (int p = 0; p < count; ++p) {
      std::vector<int> row;
      int sum = 0;
      for (int j = 1; j <= r; ++j) {
        const int kj = table[static_cast<std::size_t>((j - 1) * ldt + p)];
        EXPECT_GE(kj, 0);
        // A valid partition has the sum of j * k_j equal to r.
        sum += j * kj;
        row.push_back(kj);
      }
      EXPECT_EQ(sum, r) << "r " << r << " row " << p;
      seen.insert(row);
    }
    // The rows are distinct exactly when the set holds as many rows as count.
    EXPECT_EQ(static_cast<int>(seen.size()), count) << r;
  }
  const struct {
    int r, ldt, ifail;
  } refusals[] = {{0, 77, 1}, {25, 2000, 1}, {12, 76, 2}, {13, 100, 2}};
  for (const auto &k : refusals) {
    int r = k.r, ldt = k.ldt, count = -1, ifail = 0;
    qel::qel_integer_partitions(&r, table.data(), &ldt, &count, &ifail);
    EXPECT_EQ(ifail, k.ifail) << k.r;
  }
}

// The packed helpers on a pair of commuting symmetric matrices (P and P^2)
// in both triangles.
TEST(QuadraticFormMoments, PackedTraceAndProduct) {
  const int n = 3;
  // The matrix P is symmetric. P and P^2 commute, so their product P^3 is symmetric and fits
  // packed storage.
  const double full[9] = {2, -1, 0.5, -1, 3, 1, 0.5, 1, 4};  // symmetric
  double sq[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      sq[j * 3 + i] = 0.0;
      for (int k = 0; k < 3; ++k) sq[j * 3 + i] += full[k * 3 + i] * full[j * 3 + k];
    }
  for (const char *uplo : {"U", "L"}) {
    const bool upper = uplo[0] == 'U';
    double p[6], q[6], r[6];
    int k = 0;
    for (int j = 0; j < 3; ++j)
      for (int i = upper ? 0 : j; i < (upper ? j + 1 : 3); ++i) {
        p[k] = full[j * 3 + i];
        q[k] = sq[j * 3 + i];
        ++k;
      }
    EXPECT_EQ(qel::qel_packed_trace(uplo, 1, &n, p), 9.0);
    // The 1 is the length of the uplo string. want below forms P^2 * P element by element from the
    // full matrices.
    qel::qel_packed_sym_product(uplo, 1, &n, p, q, r);  // P^3
    k = 0;
    for (int j = 0; j < 3; ++j)
      for (int i = upper ? 0 : j; i < (upper ? j + 1 : 3); ++i) {
        double want = 0.0;
        for (int m = 0; m < 3; ++m) want += sq[m * 3 + i] * full[j * 3 + m];
        EXPECT_NEAR(r[k], want, 1e-13) << uplo << " " << i << "," << j;
        ++k;
      }
  }
  const int one = 1;
  const double x = 3.0, y = -2.0;
  double z = 0.0;
  // The 1 by 1 case reduces to a plain product, 3 * -2 = -6.
  qel::qel_packed_sym_product("U", 1, &one, &x, &y, &z);
  EXPECT_EQ(z, -6.0);
  EXPECT_EQ(qel::qel_packed_trace("L", 1, &one, &x), 3.0);
}

// NaN or an infinity in a or emu: the cumulant formula evaluated by R.  A
// NaN reaches every cumulant and moment it enters, and a NaN in emu none
// when the mean is not included; an infinite diagonal element (with a and
// sigma positive, so that no inf * 0 arises) makes every order infinite.
TEST(QuadraticFormMoments, NanAndInfinityInTheData) {
  namespace ref = qel::nonfinite_reference;
  using qel::testing::same_value;
  const int n = ref::kQuadraticOrder, l = ref::kQuadraticMoments;
  for (const auto &row : ref::kQuadraticRows) {
    // Labels every failure with the reference row it came from.
    SCOPED_TRACE(row.label);
    double rkum[12], rmom[12];
    QelErrorRecord f{};
    g01nac(Qel_ColMajor, Qel_ComputeMoments, row.with_mean ? Qel_MeanInclude : Qel_MeanZero, n, row.a.data(), n,
           row.emu.data(), ref::kQuadraticSigma.data(), n, l, rkum, rmom, &f);
    ASSERT_EQ(f.code, 0) << f.message;
    // The bound of AgainstClosedForms for the finite row.
    for (int r = 0; r < l; ++r) {
      EXPECT_TRUE(same_value(rkum[r], row.rkum[static_cast<std::size_t>(r)], 1e-11)) << "cumulant " << r + 1;
      EXPECT_TRUE(same_value(rmom[r], row.rmom[static_cast<std::size_t>(r)], 1e-11)) << "moment " << r + 1;
    }
  }
}

TEST(QuadraticFormMoments, Failures) {
  // good is positive definite (determinant 2 - 0.25 = 1.75). indefinite has determinant 1 - 4 =
  // -3.
  static const double good[4] = {2, 0.5, 0.5, 1};
  static const double indefinite[4] = {1, 2, 2, 1};
  // A second row (and column) of NaN, and an infinite variance.
  static const double nan_row[4] = {1, kNaN, kNaN, kNaN};
  static const double infinite[4] = {kInf, 0, 0, 1};
  static const double means[2] = {0.1, 0.2};
  struct Args {
    Qel_StorageOrder order = Qel_ColMajor;
    Qel_MomentsChoice mom = Qel_ComputeMoments;
    Qel_MeanTerm mean = Qel_MeanZero;
    int n = 2, pda = 2, pdsig = 2, l = 3;
    const double *a = good, *emu = means, *sigma = good;
    bool rkum = true, rmom = true;
  };
  // The default Args is a valid call with n = 2, l = 3 and good as both a and sigma. Each row
  // changes one or two fields, and the row-major rows use different message text from the
  // column-major ones for the leading-dimension checks.
  qel::testing::check_failures(
      Args{},
      [](Args &k) {
        // The outputs are primed with -5, and the first element of each must still be -5 after
        // every refused call, so no failure writes rkum[0] or rmom[0].
        double rkum[13], rmom[13];
        for (double &x : rkum) x = -5.0;
        for (double &x : rmom) x = -5.0;
        QelErrorRecord f{};
        f.print = 0;
        // Per the table, a null rmom is refused even with Qel_CumulantsOnly.
        g01nac(k.order, k.mom, k.mean, k.n, k.a, k.pda, k.emu, k.sigma, k.pdsig, k.l, k.rkum ? rkum : nullptr,
               k.rmom ? rmom : nullptr, &f);
        EXPECT_EQ(rkum[0], -5.0);
        EXPECT_EQ(rmom[0], -5.0);
        return f;
      },
      {
          {set(&Args::a, nullptr), {QE_BAD_PARAM, qel::testing::illegal_parameter("a")}},
          {set(&Args::emu, nullptr), {QE_BAD_PARAM, qel::testing::illegal_parameter("emu")}},
          {set(&Args::sigma, nullptr), {QE_BAD_PARAM, qel::testing::illegal_parameter("sigma")}},
          {set(&Args::rkum, false), {QE_BAD_PARAM, qel::testing::illegal_parameter("rkum")}},
          {set(&Args::mom, Qel_CumulantsOnly).set(&Args::rmom, false),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("rmom")}},
          {set(&Args::mom, 0), {QE_BAD_PARAM, qel::testing::illegal_parameter("mom")}},
          {set(&Args::mean, 0), {QE_BAD_PARAM, qel::testing::illegal_parameter("mean")}},
          {set(&Args::n, 1), {QE_INT, "QE_INT:\n  On entry, n = 1.\n  Constraint: n > 1."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pda, 0),
           {QE_INT, "QE_INT:\n  On entry, pda = 0.\n  Constraint: pda > 0."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pda, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, pda = 1, n = 2.\n  Constraint: pda>=n."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pdsig, 0),
           {QE_INT, "QE_INT:\n  On entry, pdsig = 0.\n  Constraint: pdsig > 0."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::pdsig, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdsig = 1, n = 2.\n  Constraint: pdsig>=n."}},
          {set(&Args::order, Qel_ColMajor + 5), {QE_BAD_PARAM, qel::testing::illegal_parameter("order")}},
          {set(&Args::pda, 1), {QE_INT_2, "QE_INT_2:\n    On entry, pda = 1, n = 2.\nConstraint: pda >= n."}},
          {set(&Args::pdsig, 1), {QE_INT_2, "QE_INT_2:\n    On entry, pdsig = 1, n = 2.\nConstraint: pdsig >= n."}},
          {set(&Args::l, 0), {QE_INT, "QE_INT:\n    On entry, l = 0.\nConstraint: l >= 1."}},
          {set(&Args::order, Qel_RowMajor).set(&Args::l, 13),
           {QE_INT, "QE_INT:\n    On entry, l = 13.\nConstraint: l <= 12."}},
          {set(&Args::mean, Qel_MeanInclude).set(&Args::sigma, indefinite),
           {QE_POS_DEF, "QE_POS_DEF:\n    On entry, sigma is not positive-definite."}},
          // n + 3 n(n+1)/2 doubles, sized in 64 bits, cannot be had.
          {set(&Args::n, INT_MAX), {QE_ALLOC_FAIL}},
          {set(&Args::sigma, nan_row), {QE_POS_DEF, "QE_POS_DEF:\n    On entry, sigma is not positive-definite."}},
          {set(&Args::sigma, infinite), {QE_POS_DEF, "QE_POS_DEF:\n    On entry, sigma is not positive-definite."}},
      });
}

TEST(QuadraticFormMoments, Export) {
  const double a[4] = {1, 0, 0, 1};
  const double emu[2] = {1.0, 0.0};
  double rkum[2] = {}, rmom[2] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  // Thirteen arguments are pushed, in the order of g01nac's parameters. a also serves as sigma, so
  // both matrices are the identity.
  args.i32(Qel_ColMajor).i32(Qel_ComputeMoments).i32(Qel_MeanInclude).i32(2).ptr(a).i32(2).ptr(emu).ptr(a).i32(2)
      .i32(2).ptr(rkum).ptr(rmom).ptr(&rec);
  qel::testing::library().call<void>("g01nac_zudl", args);
  // read() must report all 13 arguments.
  EXPECT_EQ(args.read(), 13);
  EXPECT_EQ(rec.code, 0);
  // Non-central chi-square(2) with non-centrality 1: mean 3, variance 8.
  EXPECT_NEAR(rkum[0], 3.0, 1e-14);
  EXPECT_NEAR(rkum[1], 8.0, 1e-14);
  EXPECT_NEAR(rmom[1], 17.0, 1e-14);
}

}  // namespace QEL_UNITY_ID
}  // namespace
