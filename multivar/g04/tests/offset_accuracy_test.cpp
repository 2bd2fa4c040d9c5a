// The analyses of variance on data that share a large common offset (1e12
// and 1e13, spread about 0.1, treatment means 0.2 apart) against sums of
// squares and means computed exactly in rational arithmetic.
//
// What double precision permits: the grand mean of such data is a double
// near the offset, within one spacing `unit` of the doubles there of the
// exact mean (one rounding of the sum, one of the division).  Every
// residual carries that error delta, so a sum of squares of the n
// residuals about the computed mean carries n delta^2 <= n unit^2 beyond
// the rounding of its own summation (n u |SS|, u = 2^-53); the treatment
// SS, a difference of two such sums, carries the same.  The means
// themselves are one rounding from a value within a unit of the exact one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "multivar/g04/qel_g04.h"
#include "regression/tests/offset_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::offset;
using qel::testing::expect_abs_close;

constexpr double kU = 0x1p-53;

// y = offset + k unit (exact doubles) and the treatments of the plots; with
// treatment_of null the treatment of each plot is drawn before its noise.
template <class C, class TreatmentOf>
void build(std::vector<double> &y, std::vector<int> &it, TreatmentOf treatment_of, bool drawn) {
  ref::Lcg g{C::seed};
  y.resize(C::n);
  it.resize(C::n);
  for (int i = 0; i < C::n; ++i) {
    const int t = drawn ? static_cast<int>(g.draw() % 3) + 1 : treatment_of(i);
    const long k = (t - 1) * static_cast<long>(C::step) + g.uniform(C::spread);
    y[i] = C::offset + static_cast<double>(k) * C::unit;
    it[i] = t;
  }
  ASSERT_EQ(y.front(), C::y_first);
  ASSERT_EQ(y.back(), C::y_last);
}

// A sum of squares within n unit^2 + n u |SS| of its exact value.
template <class C>
void expect_ss(double got, double want, const char *what) {
  const double bound = C::n * C::unit * C::unit + C::n * kU * std::fabs(want);
  expect_abs_close(got, want, bound, what);
}

// F = (treatment SS / df) / (residual SS / df): the relative errors of the
// two sums of squares add.
template <class C>
void expect_f(double got, double want, double treat_ss, double resid_ss) {
  const double e = C::n * C::unit * C::unit;
  const double bound = (e / treat_ss + e / resid_ss + 2.0 * C::n * kU) * want;
  expect_abs_close(got, want, bound, "F");
}

// A mean within `units` spacings of the exact mean rounded to double.
template <class C>
void expect_mean(double got, double want, double units, const char *what) {
  expect_abs_close(got, want, units * C::unit, what);
}

template <class C>
void completely_randomised() {
  SCOPED_TRACE(C::n);
  std::vector<double> y;
  std::vector<int> it;
  build<C>(y, it, [](int) { return 0; }, true);
  double grand = 0.0, tm[3], table[20], c[9], eff[3];
  int reps[3];
  std::vector<double> resid(C::n);
  QelErrorRecord rec{};
  g04bbc(C::n, y.data(), Qel_NoBlocks, 0, 3, it.data(), &grand, nullptr, tm, table, c, 3, reps, resid.data(), eff,
         0.0, 0, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_mean<C>(grand, C::grand, 1.0, "grand mean");
  expect_ss<C>(table[16], C::total_ss, "total SS");
  expect_ss<C>(table[6], C::treat_ss, "treatment SS");
  expect_ss<C>(table[11], C::resid_ss, "residual SS");
  expect_f<C>(table[8], C::treat_f, C::treat_ss, C::resid_ss);
  for (int j = 0; j < 3; ++j) expect_mean<C>(tm[j], C::treat_means[j], 2.0, "treatment mean");
}

// Blocks of two plots cycling through the pairs {1,2}, {1,3}, {2,3}: the
// intra-block analysis, whose treatment means rest on the mean of y less
// the effects.
template <class C>
void incomplete_blocks() {
  SCOPED_TRACE(C::n);
  constexpr int kPairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  std::vector<double> y;
  std::vector<int> it;
  build<C>(y, it, [&](int i) { return kPairs[(i / 2) % 3][i % 2]; }, false);
  double grand = 0.0, tm[3], table[20], c[9], eff[3];
  int reps[3];
  std::vector<double> resid(C::n), bm(C::n / 2);
  QelErrorRecord rec{};
  g04bbc(C::n, y.data(), Qel_SerialBlocks, C::n / 2, 3, it.data(), &grand, bm.data(), tm, table, c, 3, reps,
         resid.data(), eff, 0.0, 0, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_mean<C>(grand, C::grand, 1.0, "grand mean");
  expect_ss<C>(table[16], C::total_ss, "total SS");
  expect_ss<C>(table[1], C::block_ss, "block SS");
  expect_ss<C>(table[6], C::treat_ss, "treatment SS");
  expect_ss<C>(table[11], C::resid_ss, "residual SS");
  expect_f<C>(table[8], C::treat_f, C::treat_ss, C::resid_ss);
  for (int j = 0; j < 3; ++j) expect_mean<C>(tm[j], C::treat_means[j], 2.0, "treatment mean");
}

// nrep replicates of the 3 by 3 Latin square with treatment (i + j) mod 3 + 1.
template <class C>
void latin_squares() {
  SCOPED_TRACE(C::n);
  std::vector<double> y;
  std::vector<int> it;
  build<C>(y, it, [](int e) { return ((e % 9) / 3 + e % 3) % 3 + 1; }, false);
  double grand = 0.0, tm[3], table[30], c[9], eff[3];
  int reps[3];
  std::vector<double> resid(C::n), rm(C::nrep), rowm(3 * C::nrep), colm(3 * C::nrep);
  QelErrorRecord rec{};
  g04bcc(C::nrep, 3, 3, y.data(), 3, it.data(), &grand, tm, table, c, 3, reps, rm.data(), rowm.data(), colm.data(),
         resid.data(), eff, 0.0, 0, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_mean<C>(grand, C::grand, 1.0, "grand mean");
  expect_ss<C>(table[26], C::total_ss, "total SS");
  expect_ss<C>(table[1], C::rep_ss, "replicate SS");
  expect_ss<C>(table[6], C::row_ss, "row SS");
  expect_ss<C>(table[11], C::col_ss, "column SS");
  expect_ss<C>(table[16], C::treat_ss, "treatment SS");
  expect_ss<C>(table[21], C::resid_ss, "residual SS");
  expect_f<C>(table[18], C::treat_f, C::treat_ss, C::resid_ss);
  for (int j = 0; j < 3; ++j) expect_mean<C>(tm[j], C::treat_means[j], 2.0, "treatment mean");
}

// A 3 by 3 factorial in standard order, rep plots per combination.
template <class C>
void factorial() {
  SCOPED_TRACE(C::n);
  std::vector<double> y;
  std::vector<int> it;
  build<C>(y, it, [](int i) { return i / (3 * C::rep) + 1; }, false);
  const int lfac[2] = {3, 3};
  int rows = 0, cells = 0;
  double *table = nullptr, *means = nullptr, *effects = nullptr, *se = nullptr, *bm = nullptr;
  int *ends = nullptr;
  std::vector<double> resid(C::n);
  QelErrorRecord rec{};
  g04cac(C::n, y.data(), 2, lfac, 0, 2, 0, &rows, &table, &means, &cells, &effects, &ends, &se, &bm, resid.data(),
         &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  if (rec.code == 0 && rows == 6 && cells == 15) {
    expect_mean<C>(bm[0], C::grand, 1.0, "grand mean");
    expect_ss<C>(table[26], C::total_ss, "total SS");
    const char *what[4] = {"A SS", "B SS", "AB SS", "residual SS"};
    for (int r = 0; r < 4; ++r) expect_ss<C>(table[5 * (r + 1) + 1], C::ss[r], what[r]);
    for (int j = 0; j < 15; ++j) expect_mean<C>(means[j], C::cell_means[j], 1.0, "cell mean");
  } else {
    ADD_FAILURE() << "rows " << rows << ", cells " << cells;
  }
  g04czc(&table, &means, &effects, &ends, &se, &bm);
}

// The degree-1 orthogonal polynomial (v - mean)/norm: a mean within a unit
// moves it by unit/sqrt(S), S the centred sum of squares.
template <class C>
void polynomial() {
  SCOPED_TRACE(C::n);
  ref::Lcg g{C::seed};
  std::vector<int> factor(C::n);
  for (int &f : factor) f = static_cast<int>(g.draw() % 3) + 1;
  std::vector<double> x(2 * static_cast<std::size_t>(C::n));
  double counts[3];
  QelErrorRecord rec{};
  g04eac(Qel_Poly, C::n, 3, factor.data(), x.data(), 2, C::v, counts, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int i = 0; i < C::n; ++i) {
    const double want = C::p1[factor[i] - 1];
    const double bound = C::unit / std::sqrt(C::centred_ss) + 4.0 * C::n * kU * std::fabs(want);
    ASSERT_LE(std::fabs(x[2 * i] - want), bound) << "observation " << i << ": got " << x[2 * i] << ", exact " << want;
  }
}

// The compensated grand mean keeps what the plain sum gives when the sum is
// not finite: an infinite datum gives that infinity, data of both signs of
// infinity NaN, a sum that overflows infinity.
TEST(OffsetAccuracy, NonFiniteSumsGiveThePlainMean) {
  const double inf = INFINITY;
  struct Row {
    double y[4];
    double grand;
  };
  const Row rows[] = {
      {{1.0, inf, 2.0, 3.0}, inf},
      {{1.0, -inf, 2.0, 3.0}, -inf},
      {{1.0, -inf, inf, 3.0}, NAN},
      {{1.0, NAN, 2.0, 3.0}, NAN},
      {{1.5e308, 1.5e308, -1.0, 2.0}, inf},
  };
  const int it[4] = {1, 2, 1, 2};
  for (const Row &r : rows) {
    double grand = 0.0, tm[2], table[20], c[4], resid[4], eff[2];
    int reps[2];
    QelErrorRecord rec{};
    g04bbc(4, r.y, Qel_NoBlocks, 0, 2, it, &grand, nullptr, tm, table, c, 2, reps, resid, eff, 0.0, 0, &rec);
    if (std::isnan(r.grand)) {
      EXPECT_TRUE(std::isnan(grand)) << r.y[1] << " " << r.y[2];
    } else {
      EXPECT_EQ(grand, r.grand) << r.y[0] << " " << r.y[1];
    }
  }
}

TEST(OffsetAccuracy, CompletelyRandomisedDesign) {
  completely_randomised<ref::Crd12>();
  completely_randomised<ref::Crd13>();
}

TEST(OffsetAccuracy, IncompleteBlockDesign) {
  incomplete_blocks<ref::Ibd12>();
  incomplete_blocks<ref::Ibd13>();
}

TEST(OffsetAccuracy, ReplicatedLatinSquares) {
  latin_squares<ref::Latin12>();
  latin_squares<ref::Latin13>();
}

TEST(OffsetAccuracy, Factorial) {
  factorial<ref::Factorial12>();
  factorial<ref::Factorial13>();
}

TEST(OffsetAccuracy, OrthogonalPolynomialOverOffsetLevels) {
  polynomial<ref::Poly12>();
  polynomial<ref::Poly13>();
}

}  // namespace QEL_UNITY_ID
}  // namespace
