// g04eac against R's contrasts: contr.treatment with the first and the last
// level as base, contr.helmert, model.matrix(~ f - 1) and poly() over the
// level values; Helmert columns with unequal replication; the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "multivar/g04/internal.h"
#include "multivar/g04/qel_g04.h"
#include "multivar/g04/tests/anova_reference.h"
#include "testing.h"
#include "testing/compare.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::anova;
using qel::testing::expect_mixed_close;

constexpr int kN = 12;
constexpr int kLevels = 4;

// Each kind against its R matrix, rows one after another; x has a wider
// stride than the columns need, and the spare column is left alone.
TEST(DummyVariables, MatchRContrasts) {
  struct Case {
    Qel_DummyKind type;
    const double *want;
    int columns;
    double tol;
  };
  const Case cases[] = {
      {Qel_FirstLevel, ref::kFirstLevel, 3, 0.0},  {Qel_LastLevel, ref::kLastLevel, 3, 0.0},
      {Qel_Helmert, ref::kHelmert, 3, 0.0},        {Qel_AllLevels, ref::kAllLevels, 4, 0.0},
      {Qel_Poly, ref::kPoly, 3, 1e-14},
  };
  for (const Case &c : cases) {
    const int tdx = 5;
    std::vector<double> x(kN * tdx, -9.0);
    double counts[kLevels];
    QelErrorRecord rec{};
    g04eac(c.type, kN, kLevels, ref::kFactor, x.data(), tdx, ref::kLevelValues, counts, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    std::vector<double> got;
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < c.columns; ++j) got.push_back(x[i * tdx + j]);
    expect_mixed_close(got, std::span<const double>(c.want, got.size()), c.tol, "kind " + std::to_string(c.type));
    for (int i = 0; i < kN; ++i) EXPECT_EQ(x[i * tdx + 4], -9.0);
    for (int l = 0; l < kLevels; ++l) EXPECT_EQ(counts[l], 3.0);
  }
}

// Two levels with Qel_Poly: one column, the centred and normalised values.
TEST(DummyVariables, TwoLevelPolynomialIsOneColumn) {
  std::vector<int> factor;
  for (int f : ref::kFactor)
    if (f <= 2) factor.push_back(f);
  const int n = static_cast<int>(factor.size());
  std::vector<double> x(n, -9.0);
  double counts[2];
  QelErrorRecord rec{};
  g04eac(Qel_Poly, n, 2, factor.data(), x.data(), 1, ref::kLevelValues, counts, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  expect_mixed_close(x, ref::kPolyTwoLevels, 1e-15, "degree 1");
}

// With unequal replication the Helmert column of level c is N_c / n_c at
// level c and -1 at the levels before: every column sums to zero.
TEST(DummyVariables, HelmertWithUnequalReplicationSumsToZero) {
  const int factor[7] = {1, 2, 2, 3, 1, 3, 3};
  double x[14];
  double counts[3];
  QelErrorRecord rec{};
  g04eac(Qel_Helmert, 7, 3, factor, x, 2, nullptr, counts, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  const double want[14] = {-1, -1, 1, -1, 1, -1, 0, 4.0 / 3, -1, -1, 0, 4.0 / 3, 0, 4.0 / 3};
  for (int k = 0; k < 14; ++k) EXPECT_DOUBLE_EQ(x[k], want[k]) << k;
  EXPECT_EQ(counts[0], 2.0);
  EXPECT_EQ(counts[1], 2.0);
  EXPECT_EQ(counts[2], 3.0);
}

// Level values 1e-200 apart: the squares of the centred values underflow,
// so the degree-1 polynomial has all values zero.  The worker's message
// names the degree with its ordinal suffix; g04eac reports 563.
TEST(DummyVariables, VanishingPolynomial) {
  const int factor[3] = {1, 2, 3};
  const double v[3] = {0.0, 1e-200, 2e-200};
  double x[6], counts[3];
  int ifail = -1;
  qel::testing::Capture out(1), err(2);
  qel::byval::G04EAF("p", 3, 3, factor, x, 3, v, counts, &ifail, 1);
  const std::string printed = out.text() + err.text();
  EXPECT_EQ(ifail, 3);
  EXPECT_NE(printed.find(" ** The                1-st polynomial has all elements zero"), std::string::npos) << printed;
  QelErrorRecord rec{};
  g04eac(Qel_Poly, 3, 3, factor, x, 2, v, counts, &rec);
  EXPECT_EQ(rec.code, QE_G04EA_ORTHO_POLY);
}

// The worker repeats the checks: ldx below n, a letter of no kind.
TEST(DummyVariables, WorkerChecksItsArguments) {
  const int factor[3] = {1, 2, 3};
  const double v[3] = {0.0, 1.0, 2.0};
  double x[9], counts[3];
  for (const auto &[letter, ldx, expected] : {std::tuple{"p", 2, 1}, {"Q", 3, 1}, {"c", 3, 0}}) {
    int ifail = 1;
    qel::byval::G04EAF(letter, 3, 3, factor, x, ldx, v, counts, &ifail, 1);
    EXPECT_EQ(ifail, expected) << letter;
  }
}

TEST(DummyVariables, Failures) {
  struct Args {
    Qel_DummyKind type = Qel_Poly;
    int n = 6, levels = 3;
    std::vector<int> factor = {1, 2, 3, 3, 2, 1};
    int tdx = 2;
    std::vector<double> v = {1.0, 2.0, 4.0};
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::levels, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, levels must not be less than 2: levels = 1."}},
      {set(&Args::n, 2), {QE_2_INT_ARG_LT, contains("n =  2 while levels =  3")}},
      {set(&Args::type, 1462), {QE_BAD_PARAM, illegal_parameter("type")}},
      {set(&Args::type, Qel_AllLevels),
       {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tdx =  2 while levels =  3.\n  These parameters must satisfy "
                         "tdx >= levels."}},
      {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while levels-1 =  2")}},
      {set(&Args::v, std::vector<double>{1.0, 4.0, 1.0}),
       {QE_ARRAY_CONS, "QE_ARRAY_CONS:\n  The contents of array v are not valid.\n  Constraint: all values of v must "
                       "be distinct."}},
      // A NaN level value is not distinct from the others.
      {set(&Args::v, std::vector<double>{1.0, std::nan(""), 4.0}), {QE_ARRAY_CONS, contains("v must be distinct.")}},
      {set(&Args::factor, std::vector<int>{1, 2, 3, 0, 2, 1}),
       {QE_INT_ARRAY_CONS, "QE_INT_ARRAY_CONS:\n  On entry, factor[3] = 0.\n  Constraint: 1 <=  factor[3] <= levels."}},
      {set(&Args::factor, std::vector<int>{1, 2, 2, 1, 2, 1}),
       {QE_G04EA_LEVELS, "QE_G04EA_LEVELS:\n  All levels are not represented in array factor."}},
      {set(&Args::type, Qel_Helmert).set(&Args::factor, std::vector<int>{1, 2, 2, 1, 2, 1}),
       {QE_G04EA_LEVELS, nullptr}},
      // The causes in the order of the checks: the level values, then the
      // observations in order, then the levels without observations.
      {set(&Args::v, std::vector<double>{1.0, 4.0, 1.0}).set(&Args::factor, std::vector<int>{1, 2, 9, 0, 2, 1}),
       {QE_ARRAY_CONS, contains("all values of v must be distinct.")}},
      {set(&Args::factor, std::vector<int>{1, 2, 9, 0, 2, 1}),
       {QE_INT_ARRAY_CONS, "QE_INT_ARRAY_CONS:\n  On entry, factor[2] = 9.\n  Constraint: 1 <=  factor[2] <= levels."}},
      {set(&Args::factor, std::vector<int>{1, 1, 1, 1, 1, 0}),
       {QE_INT_ARRAY_CONS, contains("factor[5] = 0.")}},
      {set(&Args::v, std::vector<double>{}), {QE_BAD_PARAM, illegal_parameter("v")}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        std::vector<double> x(18, -7.0);
        double counts[3];
        QelErrorRecord rec{};
        g04eac(a.type, a.n, a.levels, a.factor.data(), x.data(), a.tdx, a.v.empty() ? nullptr : a.v.data(), counts,
               &rec);
        for (double e : x) EXPECT_EQ(e, -7.0);  // x is not written
        return rec;
      },
      rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
