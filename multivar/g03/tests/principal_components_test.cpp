// Principal components (g03aac) against R's prcomp, unweighted and with
// weights as replicated rows, Bartlett's statistics against numpy; the
// standardisation (g03zac) against R's scale; the shared column
// preparation; the argument checks and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "multivar/g03/internal.h"
#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/multivariate_fixture.h"
#include "multivar/g03/tests/multivariate_reference.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

namespace ref = reference;
using mvtest::expect_column;
using mvtest::sign_of_column;

struct PcaRun {
  std::vector<double> s = std::vector<double>(5, 1.0), e = std::vector<double>(4 * 7, -7.0),
                      p = std::vector<double>(4 * 5, -7.0), v = std::vector<double>(30 * 5, -7.0);
  QelErrorRecord rec{};
};

PcaRun run_pca(Qel_PrinCompMat matrix, Qel_PrinCompScores scores, const double *wt) {
  const std::vector<double> x = mvtest::wide_data();
  PcaRun r;
  g03aac(matrix, scores, 30, mvtest::kWideM, x.data(), mvtest::kWideTd, mvtest::kWideIsx, r.s.data(), wt, 4,
         r.e.data(), 7, r.p.data(), 5, r.v.data(), 5, &r.rec);
  return r;
}

Qel_PrinCompMat matrix_of(char c) {
  return c == 'U' ? Qel_MatSumSq : c == 'V' ? Qel_MatVarCovar : Qel_MatCorrelation;
}

// Eigenvalues, proportions, Bartlett's tests, loadings and scores (each
// component up to its sign) for the three matrices, unweighted and
// weighted.  The scores asked for are those that prcomp's scores give
// directly: u sv for the sum of squares, u sqrt(n-1) e for the covariance
// matrix (the eigenvalue kind), u sv for the correlation matrix.
TEST(PrincipalComponents, AgreeWithPrcomp) {
  for (const ref::PcaCase &c : ref::kPcaCases) {
    SCOPED_TRACE(std::string("matrix ") + c.matrix + (c.weighted ? " weighted" : ""));
    const Qel_PrinCompScores kind = c.matrix == 'V' ? Qel_ScoresEigenval : Qel_ScoresNotStand;
    PcaRun r = run_pca(matrix_of(c.matrix), kind, c.weighted ? ref::kMvWeight : nullptr);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    for (int k = 0; k < 4; ++k) {
      for (int col = 0; col < 5; ++col)
        EXPECT_NEAR(r.e[k * 7 + col], c.e[k][col], 1e-12 * std::fmax(1.0, std::fabs(c.e[k][col]))) << k << col;
      // Significance levels to the accuracy of the chi-square tail.
      EXPECT_NEAR(r.e[k * 7 + 5], c.e[k][5], 5e-6 * c.e[k][5]) << k;
      const double sign = sign_of_column(r.p.data(), 5, &c.loadings[0][0], 4, 4, k);
      expect_column(r.p.data(), 5, &c.loadings[0][0], 4, 4, k, sign, 1e-12, "loading");
      std::vector<double> want(30 * 4);
      for (int i = 0; i < 30; ++i) {
        const double root = c.weighted ? std::sqrt(ref::kMvWeight[i]) : 1.0;
        want[i * 4 + k] = root * c.scores[i][k];
      }
      expect_column(r.v.data(), 5, want.data(), 4, 30, k, sign, 1e-11, "score");
    }
    if (c.matrix == 'C')
      for (int j = 0; j < 4; ++j) {
        const int col = j < 2 ? j : j + 1;
        EXPECT_NEAR(r.s[col], c.scales[j], 1e-13 * c.scales[j]) << j;
      }
  }
}

// The four kinds of scores from one decomposition (covariance matrix):
// unit sums of squares, u sv / sqrt(n-1), unit variance, variance equal to
// the eigenvalue; derived from prcomp's scores and eigenvalues.
TEST(PrincipalComponents, ScoreKinds) {
  const ref::PcaCase &c = ref::kPcaCases[1];
  ASSERT_EQ(c.matrix, 'V');
  ASSERT_FALSE(c.weighted);
  const double n1 = 29.0;
  struct Kind {
    Qel_PrinCompScores scores;
    double (*factor)(double eig, double n1);
  };
  const Kind kinds[] = {
      {Qel_ScoresStand, [](double eig, double n1) { return 1.0 / std::sqrt(eig * n1); }},
      {Qel_ScoresNotStand, [](double, double n1) { return 1.0 / std::sqrt(n1); }},
      {Qel_ScoresUnitVar, [](double eig, double) { return 1.0 / std::sqrt(eig); }},
      {Qel_ScoresEigenval, [](double, double) { return 1.0; }},
  };
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.scores);
    PcaRun r = run_pca(Qel_MatVarCovar, kind.scores, nullptr);
    ASSERT_EQ(r.rec.code, 0);
    for (int k = 0; k < 4; ++k) {
      std::vector<double> want(30 * 4);
      for (int i = 0; i < 30; ++i) want[i * 4 + k] = c.scores[i][k] * kind.factor(c.e[k][0], n1);
      const double sign = sign_of_column(r.p.data(), 5, &c.loadings[0][0], 4, 4, k);
      expect_column(r.v.data(), 5, want.data(), 4, 30, k, sign, 1e-11, "score");
    }
  }
}

// A constant variable in a correlation analysis: its column of the
// prepared matrix is 0, its scale 0, the last eigenvalue 0, and the
// proportions are of nvar, adding up to (nvar - 1)/nvar; the last row's
// tests are 0.  One variable: one row, proportion 1.
TEST(PrincipalComponents, ConstantVariableAndOneVariable) {
  std::vector<double> x(8 * 3);
  for (int i = 0; i < 8; ++i) {
    x[i * 3] = i * 0.5 + std::cos(i);
    x[i * 3 + 1] = 4.0;
    x[i * 3 + 2] = std::sin(2.0 * i);
  }
  const int isx[3] = {1, 1, 1};
  double s[3] = {-1, -1, -1}, e[3 * 6], p[9], v[24];
  QelErrorRecord rec{};
  g03aac(Qel_MatCorrelation, Qel_ScoresStand, 8, 3, x.data(), 3, isx, s, nullptr, 3, e, 6, p, 3, v, 3, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(s[1], 0.0);
  EXPECT_EQ(e[2 * 6 + 0], 0.0);
  EXPECT_NEAR(e[2 * 6 + 2], 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(e[0] + e[6], 2.0, 1e-14);
  for (int c = 3; c < 6; ++c) {
    EXPECT_EQ(e[6 + c], 0.0);
    EXPECT_EQ(e[12 + c], 0.0);
  }
  EXPECT_GT(e[3], 0.0);
  EXPECT_EQ(e[5], 0.0);  // no significance for a correlation matrix

  const int one[3] = {0, 0, 1};
  double e1[6] = {-7, -7, -7, -7, -7, -7}, p1[1], v1[8];
  g03aac(Qel_MatVarCovar, Qel_ScoresNotStand, 8, 3, x.data(), 3, one, s, nullptr, 1, e1, 6, p1, 1, v1, 1, &rec);
  ASSERT_EQ(rec.code, 0);
  double mean = 0.0, ss = 0.0;
  for (int i = 0; i < 8; ++i) mean += x[i * 3 + 2] / 8.0;
  for (int i = 0; i < 8; ++i) ss += (x[i * 3 + 2] - mean) * (x[i * 3 + 2] - mean);
  EXPECT_NEAR(e1[0], ss / 7.0, 1e-14);
  EXPECT_EQ(e1[1], 1.0);
  EXPECT_EQ(e1[2], 1.0);
  EXPECT_EQ(e1[3], 0.0);
  EXPECT_EQ(e1[4], 0.0);
  EXPECT_EQ(e1[5], 0.0);
  EXPECT_EQ(std::fabs(p1[0]), 1.0);
}

TEST(PrincipalComponents, Failures) {
  struct Args {
    Qel_PrinCompMat matrix = Qel_MatStandardised;
    Qel_PrinCompScores scores = Qel_ScoresStand;
    int n = 6, m = 3, tdx = 3, nvar = 2, tde = 6, tdp = 2, tdv = 2;
    std::vector<int> isx = {1, 0, 1};
    std::vector<double> s = {1.0, 1.0, 2.0};
    std::vector<double> w = {1, 1, 1, 1, 1, 1};
    bool weighted = false;
    bool null_x = false;
  };
  const double x[18] = {1, 2, 3, 2, 1, 5, 4, 4, 4, 3, 1, 2, 5, 7, 1, 0, 3, 2};
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        double e[6 * 6], p[6], v[12];
        QelErrorRecord rec{};
        g03aac(a.matrix, a.scores, a.n, a.m, a.null_x ? nullptr : x, a.tdx, a.isx.data(), a.s.data(),
               a.weighted ? a.w.data() : nullptr, a.nvar, e, a.tde, p, a.tdp, v, a.tdv, &rec);
        return rec;
      },
      {
          {set(&Args::null_x, true), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::m, 0), {QE_INT_ARG_LT, contains("m must not be less than 1: m = 0.")}},
          {set(&Args::n, 1), {QE_INT_ARG_LT, contains("n must not be less than 2: n = 1.")}},
          {set(&Args::nvar, 0), {QE_INT_ARG_LT, contains("nvar must not be less than 1: nvar = 0.")}},
          {set(&Args::nvar, 4), {QE_2_INT_ARG_GT, contains("nvar =  4 while m =  3")}},
          {set(&Args::n, 2), {QE_2_INT_ARG_GE, contains("nvar =  2 while n =  2")}},
          {set(&Args::tdx, 2), {QE_2_INT_ARG_LT, contains("tdx =  2 while m =  3")}},
          {set(&Args::tdv, 1), {QE_2_INT_ARG_LT, contains("tdv =  1 while nvar =  2")}},
          {set(&Args::tdp, 1), {QE_2_INT_ARG_LT, contains("tdp =  1 while nvar =  2")}},
          {set(&Args::tde, 5), {QE_INT_ARG_LT, contains("tde must not be less than 6: tde = 5.")}},
          {set(&Args::matrix, 1392), {QE_BAD_PARAM, illegal_parameter("pcmatrix")}},
          {set(&Args::scores, 1401), {QE_BAD_PARAM, illegal_parameter("scores")}},
          {set(&Args::weighted, true).set(&Args::w, std::vector<double>{1, 1, -2, 1, -1, 1}),
           {QE_NEG_WEIGHT_ELEMENT, contains("wt[2] = -2.000000.")}},
          {set(&Args::isx, std::vector<int>{1, 1, 1}), {QE_VAR_INCL_INDICATED, contains("via array isx = 3.")}},
          {set(&Args::weighted, true).set(&Args::w, std::vector<double>{0.4, 0.4, 0.4, 0.4, 0.4, 0.4}),
           {QE_OBSERV_LT_VAR, contains("sum of weights = 2.400000")}},
          {set(&Args::s, std::vector<double>{1.0, 1.0, 0.0}),
           {QE_VAR_INCL_STANDARD, contains("s[2] = 0.000000,\n  while the variable to be included isx[2] = 1.")}},
      });
}

// All data equal: every eigenvalue is 0.
TEST(PrincipalComponents, AllEigenvaluesZero) {
  const double x[8] = {2, 3, 2, 3, 2, 3, 2, 3};
  const int isx[2] = {1, 1};
  double s[2], e[12], p[4], v[8];
  QelErrorRecord rec{};
  g03aac(Qel_MatSumSq, Qel_ScoresStand, 4, 2, x, 2, isx, s, nullptr, 2, e, 6, p, 2, v, 2, &rec);
  EXPECT_EQ(rec.code, QE_ZERO_EIGVALS);
}

// Standardised values against R's scale, with the selection taking any
// non-zero isx (a -1 among them) and a zero scale of a variable that is not
// selected accepted.
TEST(Standardise, AgreesWithScale) {
  const std::vector<double> x = mvtest::wide_data();
  const int isx[5] = {1, -1, 0, 3, 1};
  const double s[5] = {ref::kScaleSd[0], ref::kScaleSd[1], 0.0, ref::kScaleSd[2], ref::kScaleSd[3]};
  const double loc[5] = {ref::kScaleMean[0], ref::kScaleMean[1], 0.0, ref::kScaleMean[2], ref::kScaleMean[3]};
  std::vector<double> z(30 * 5, -7.0);
  QelErrorRecord rec{};
  g03zac(30, 5, x.data(), mvtest::kWideTd, 4, isx, s, loc, z.data(), 5, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < 30; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(z[i * 5 + k], ref::kScaled[i][k], 2e-15 * 4) << i << k;
    EXPECT_EQ(z[i * 5 + 4], -7.0);
  }
}

TEST(Standardise, Failures) {
  struct Args {
    int n = 2, m = 3, tdx = 3, nvar = 2, tdz = 2;
    std::vector<int> isx = {1, 0, 1};
    std::vector<double> s = {1.0, 0.0, 2.0};
  };
  const double x[6] = {1, 2, 3, 4, 5, 6};
  const double loc[3] = {0, 0, 0};
  using qel::testing::contains;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        double z[4];
        QelErrorRecord rec{};
        g03zac(a.n, a.m, x, a.tdx, a.nvar, a.isx.data(), a.s.data(), loc, z, a.tdz, &rec);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::nvar, 0), {QE_INT_ARG_LT, contains("nvar must not be less than 1: nvar = 0.")}},
          {set(&Args::m, 1).set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("m =  1 while nvar =  2")}},
          {set(&Args::tdx, 2), {QE_2_INT_ARG_LT, contains("tdx =  2 while m =  3")}},
          {set(&Args::tdz, 1), {QE_2_INT_ARG_LT, contains("tdz =  1 while nvar =  2")}},
          {set(&Args::isx, std::vector<int>{1, 1, 1}), {QE_VAR_INCL_INDICATED, contains("via array isx = 3.")}},
          {set(&Args::s, std::vector<double>{1.0, 0.0, -2.0}),
           {QE_INTARR_REALARR, "QE_INTARR_REALARR:\n  On entry, isx[2] = 1, s[2] = -2.\n"
                               "  Constraint: if isx[j-1] != 0 then s[j-1] > 0.0, j=1,2,...,m."}},
      });
}

// A non-positive scale at the third selected variable: the first two
// columns are written.
TEST(Standardise, ColumnsBeforeABadScaleAreWritten) {
  const double x[4] = {1, 2, 3, 4};
  const int isx[4] = {1, 1, 1, 1};
  const double s[4] = {1, 2, 0, 1}, loc[4] = {1, 1, 1, 1};
  double z[4] = {-7, -7, -7, -7};
  QelErrorRecord rec{};
  g03zac(1, 4, x, 4, 4, isx, s, loc, z, 4, &rec);
  EXPECT_EQ(rec.code, QE_INTARR_REALARR);
  EXPECT_EQ(z[0], 0.0);
  EXPECT_EQ(z[1], 0.5);
  EXPECT_EQ(z[2], -7.0);
}

// The shared preparation: weighted means over the positive weights, rows
// of zero weight 0, the others times the root of their weight; mode 'N'
// takes the variables marked negative.
TEST(ColumnPreparation, WeightedAndNegativeSets) {
  const double x[8] = {1, 10, 2, 20, 4, 40, 8, 80};
  const int isx[2] = {-1, 1};
  const double wt[4] = {1, 0, 3, 4};
  const double rootw[4] = {1, 0, std::sqrt(3.0), 2};
  double z[4] = {-7, -7, -7, -7}, mean[1], s[2] = {0, 0};
  qel_mv_centre_columns('N', 'W', 4, x, 2, 2, isx, wt, 8.0, z, 1, s, mean, rootw);
  EXPECT_EQ(mean[0], (1 + 12 + 32) / 8.0);
  EXPECT_EQ(z[1], 0.0);
  EXPECT_NEAR(z[2], (4 - mean[0]) * std::sqrt(3.0), 1e-15);
  qel_mv_centre_columns('C', 'W', 4, x, 2, 2, isx, wt, 8.0, z, 1, s, mean, rootw);
  EXPECT_EQ(mean[0], (10 + 120 + 320) / 8.0);
  double ss = 0;
  for (int i : {0, 2, 3}) ss += wt[i] * (x[i * 2 + 1] - mean[0]) * (x[i * 2 + 1] - mean[0]);
  EXPECT_NEAR(s[1], std::sqrt(ss), 1e-13 * std::sqrt(ss));
  EXPECT_NEAR(z[3], (80 - mean[0]) * 2 / std::sqrt(ss), 1e-15);
  EXPECT_EQ(s[0], 0.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
