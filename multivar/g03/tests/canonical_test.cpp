// Canonical variate analysis (g03acc) against MASS::lda and canonical
// correlation analysis (g03adc) against R's cancor, unweighted and with
// weights as replicated rows, their chi-square statistics against numpy;
// the rank, group and failure paths.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "linalg/svd/tests/test_seams.h"
#include "multivar/g03/internal_canonical.h"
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

// The table of a canonical analysis: columns 0 to 4 to the accuracy of the
// decompositions, the significance to that of the chi-square tail.
void expect_table(const double *e, int tde, const double (*want)[6], int rows) {
  // Columns 0 to 4 get a tolerance of 1e-11 relative to the wanted value, but never tighter than
  // 1e-11 absolute. A wanted 0.5 therefore gets 1e-11 and a wanted 200 gets 2e-9. Column 5 gets a
  // purely relative 5e-6.
  for (int k = 0; k < rows; ++k) {
    for (int c = 0; c < 5; ++c)
      EXPECT_NEAR(e[k * tde + c], want[k][c], 1e-11 * std::fmax(1.0, std::fabs(want[k][c]))) << k << " " << c;
    EXPECT_NEAR(e[k * tde + 5], want[k][5], 5e-6 * want[k][5]) << k;
  }
}

// Output buffers for one g03acc call. Sizes: nig for up to 4 groups, cvm as 4 rows of stride 6, e
// as 3 rows of stride 6, cvx as 6 rows of stride 3. All are prefilled with -7 or -1, so any entry
// the routine leaves unwritten shows up in the comparisons.
struct CvaRun {
  int nig[4] = {-1, -1, -1, -1};
  std::vector<double> cvm = std::vector<double>(4 * 6, -7.0), e = std::vector<double>(3 * 6, -7.0),
                      cvx = std::vector<double>(6 * 3, -7.0);
  int ncv = -1, irankx = -1;
  QelErrorRecord rec{};
};

// Runs g03acc on 30 observations with tol 0.0 and the given weighting. By default it uses the
// five-column wide data, where kWideIsx selects four variables, and the three groups of kMvGroup.
// A non-null x replaces the wide data together with its own m, isx, nx and tdx. The output strides
// 6, 6 and 3 match the CvaRun buffers.
CvaRun run_cva(Qel_WeightKind weight, const double *wt, int ng = 3, const int *ing = ref::kMvGroup, int m = 5,
               const double *x = nullptr, const int *isx = mvtest::kWideIsx, int nx = 4, int tdx = mvtest::kWideTd) {
  const std::vector<double> wide = mvtest::wide_data();
  CvaRun r;
  g03acc(weight, 30, m, x != nullptr ? x : wide.data(), tdx, isx, nx, ing, ng, wt, r.nig, r.cvm.data(), 6, r.e.data(),
         6, &r.ncv, r.cvx.data(), 3, 0.0, &r.irankx, &r.rec);
  return r;
}

// Each reference case is checked unweighted and with frequency weights. Three groups and rank 4
// give ncv = min(3 - 1, 4) = 2. The first group's count depends on the weighting, so nig[0]
// differs between the cases.
TEST(CanonicalVariates, AgreeWithLda) {
  for (const ref::CvaCase &c : ref::kCvaCases) {
    SCOPED_TRACE(c.weighted ? "frequency weights" : "unweighted");
    const CvaRun r = run_cva(c.weighted ? Qel_Weightsfreq : Qel_NoWeights, c.weighted ? ref::kMvWeight : nullptr);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    EXPECT_EQ(r.ncv, 2);
    EXPECT_EQ(r.irankx, 4);
    EXPECT_EQ(r.nig[0], c.weighted ? 11 : 12);
    expect_table(r.e.data(), 6, c.e, 2);
    for (int k = 0; k < 2; ++k) {
      // Canonical vectors are fixed only up to sign, so the sign is taken from column k of the
      // coefficients against the 4-row reference of stride 2. The variate means are linear in the
      // coefficients, so the same sign is applied to them.
      const double sign = sign_of_column(r.cvx.data(), 3, &c.cvx[0][0], 2, 4, k);
      expect_column(r.cvx.data(), 3, &c.cvx[0][0], 2, 4, k, sign, 1e-10, "coefficient");
      expect_column(r.cvm.data(), 6, &c.cvm[0][0], 2, 3, k, sign, 1e-10, "variate mean");
    }
  }
}

// Variance weights: W is the number of positive weights, so a constant
// weight 2 leaves the correlations and scales the coefficients by 1/sqrt 2.
TEST(CanonicalVariates, VarianceWeights) {
  const ref::CvaCase &c = ref::kCvaCases[0];
  const std::vector<double> two(30, 2.0);
  const CvaRun r = run_cva(Qel_Weightsvar, two.data());
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  expect_table(r.e.data(), 6, c.e, 2);
  std::vector<double> want(8);
  // The reference coefficients are read as one flat 4-by-2 block of 8 values, keeping the stride 2
  // that sign_of_column and expect_column are given below.
  for (int i = 0; i < 8; ++i) want[i] = (&c.cvx[0][0])[i] / std::sqrt(2.0);
  for (int k = 0; k < 2; ++k) {
    const double sign = sign_of_column(r.cvx.data(), 3, want.data(), 2, 4, k);
    expect_column(r.cvx.data(), 3, want.data(), 2, 4, k, sign, 1e-10, "coefficient");
  }
}

// A group without observations counts for nothing: its nig and cvm row
// are 0 and the analysis is that of the three other groups.
TEST(CanonicalVariates, EmptyGroup) {
  const ref::CvaCase &c = ref::kCvaCases[0];
  // Group labels are shifted above 1: 1 stays 1, 2 becomes 3, 3 becomes 4. With ng = 4, label 2 is
  // then never used.
  std::vector<int> ing(ref::kMvGroup, ref::kMvGroup + 30);
  for (int &g : ing)
    if (g > 1) ++g;  // groups 1, 3, 4; group 2 empty
  const CvaRun r = run_cva(Qel_NoWeights, nullptr, 4, ing.data());
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_EQ(r.nig[1], 0);
  // Group 2's row of cvm starts at offset 1 * 6 because tdcvm is 6.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.cvm[6 + k], 0.0);
  // Only three groups hold data, so ncv stays min(3 - 1, 4) = 2.
  EXPECT_EQ(r.ncv, 2);
  expect_table(r.e.data(), 6, c.e, 2);
}

// A fifth variable, the sum of the first two: the rank is 4, the
// correlations those of the four variables, and the coefficients of all
// five give the same canonical variates (up to sign).
TEST(CanonicalVariates, CollinearVariables) {
  // Builds a 30-by-5 matrix of stride 5. The first four columns are the reference data and the
  // fifth is the sum of the first two, so the columns are linearly dependent.
  const ref::CvaCase &c = ref::kCvaCases[0];
  std::vector<double> x(30 * 5);
  for (int i = 0; i < 30; ++i) {
    for (int k = 0; k < 4; ++k) x[i * 5 + k] = ref::kMvData[i][k];
    x[i * 5 + 4] = ref::kMvData[i][0] + ref::kMvData[i][1];
  }
  const int isx[5] = {1, 1, 1, 1, 1};
  // All five variables are included: m = nx = tdx = 5.
  const CvaRun r = run_cva(Qel_NoWeights, nullptr, 3, ref::kMvGroup, 5, x.data(), isx, 5, 5);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_EQ(r.irankx, 4);
  expect_table(r.e.data(), 6, c.e, 2);
  for (int k = 0; k < 2; ++k) {
    // With a dependent column the coefficients are not unique, so the test compares the variates x
    // times coefficients instead. got uses all five computed rows of stride 3; want uses the four
    // reference rows.
    std::vector<double> got(30), want(30);
    for (int i = 0; i < 30; ++i) {
      got[i] = 0.0;
      want[i] = 0.0;
      for (int v = 0; v < 5; ++v) got[i] += r.cvx[v * 3 + k] * x[i * 5 + v];
      for (int v = 0; v < 4; ++v) want[i] += c.cvx[v][k] * x[i * 5 + v];
    }
    // Compare the centred variates.
    double mg = 0, mw = 0;
    for (int i = 0; i < 30; ++i) {
      mg += got[i] / 30;
      mw += want[i] / 30;
    }
    // The sign comes from the inner product of the two centred variates. A negative product means
    // the computed direction is flipped.
    double dot = 0;
    for (int i = 0; i < 30; ++i) dot += (got[i] - mg) * (want[i] - mw);
    const double sign = dot < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(got[i] - mg, sign * (want[i] - mw), 1e-8) << k << " " << i;
  }
}

// Two groups perfectly separated by a variable constant within each group.
TEST(CanonicalVariates, PerfectSeparation) {
  // Six rows of two variables. The first variable is 1 throughout group 1 and 2 throughout group
  // 2, so it has no spread within a group and separates the groups exactly. This gives a canonical
  // correlation of 1.
  const double x[12] = {1, 0.3, 1, -0.2, 1, 0.9, 2, 0.1, 2, 0.4, 2, -0.7};
  const int isx[2] = {1, 1}, ing[6] = {1, 1, 1, 2, 2, 2};
  int nig[2], ncv = -1, irankx = -1;
  double cvm[4], e[6], cvx[2];
  QelErrorRecord rec{};
  // With ng = 2 there is one canonical variate, so tdcvx is 1 and tdcvm is 2.
  g03acc(Qel_NoWeights, 6, 2, x, 2, isx, 2, ing, 2, nullptr, nig, cvm, 2, e, 6, &ncv, cvx, 1, 0.0, &irankx, &rec);
  EXPECT_EQ(rec.code, QE_CANON_CORR_1) << rec.message;
}

// The default Args form a valid call: 7 rows, 2 variables, 2 groups, and n = 7 >= nx + ng = 4.
// Each table row changes some fields and names the error code with its full or partial message.
TEST(CanonicalVariates, Failures) {
  struct Args {
    Qel_WeightKind weight = Qel_NoWeights;
    int n = 7, m = 2, tdx = 2, nx = 2, ng = 2, tdcvx = 1, tdcvm = 2, tde = 6;
    double tol = 0.0;
    std::vector<int> isx = {1, 1}, ing = {1, 1, 1, 2, 2, 2, 2};
    std::vector<double> w = {1, 1, 1, 1, 1, 1, 1};
    bool give_wt = false;
  };
  // Seven observations of two variables, stored with stride 2.
  const double x[14] = {1, 2, 2, 1, 3, 3, 5, 4, 6, 1, 7, 5, 4, 4};
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        int nig[3], ncv, irankx;
        double cvm[9], e[12], cvx[4];
        QelErrorRecord rec{};
        // wt is passed only when give_wt is set. The Qel_Weightsfreq row without it therefore
        // reaches the null-array check, and the row that sets it reaches the negative-element
        // check.
        g03acc(a.weight, a.n, a.m, x, a.tdx, a.isx.data(), a.nx, a.ing.data(), a.ng, a.give_wt ? a.w.data() : nullptr,
               nig, cvm, a.tdcvm, e, a.tde, &ncv, cvx, a.tdcvx, a.tol, &irankx, &rec);
        return rec;
      },
      {
          {set(&Args::nx, 0), {QE_INT_ARG_LT, contains("nx must not be less than 1: nx = 0.")}},
          {set(&Args::ng, 1), {QE_INT_ARG_LT, contains("ng must not be less than 2: ng = 1.")}},
          {set(&Args::m, 1).set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("m =  1 while nx =  2")}},
          {set(&Args::n, 3),
           {QE_3_INT_ARG_CONS, "QE_3_INT_ARG_CONS:\n  On entry, n = 3, nx = 2 and ng = 2.\n"
                               "  These parameters must satisfy n >= nx+ng."}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
          {set(&Args::tdcvx, 0), {QE_2_INT_ARG_LT, contains("tdcvx =  0 while ng-1 =  1")}},
          {set(&Args::tdcvm, 1), {QE_2_INT_ARG_LT, contains("tdcvm =  1 while nx =  2")}},
          {set(&Args::tde, 5), {QE_INT_ARG_LT, contains("tde must not be less than 6: tde = 5.")}},
          {set(&Args::tol, -1e-3), {QE_REAL_ARG_LT, contains("tol must not be less than 0.0: tol = -0.001.")}},
          {set(&Args::weight, Qel_Weights), {QE_BAD_PARAM, illegal_parameter("weight")}},
          {set(&Args::weight, Qel_Weightsfreq),
           {QE_WT_ARGS, "QE_WT_ARGS:\n  The wt array argument must not be NULL when the weight argument "
                        "indicates weights."}},
          {set(&Args::weight, Qel_Weightsfreq).set(&Args::give_wt, true).set(&Args::w,
                                                                              std::vector<double>{1, 1, -1, 1, 1, 1, 1}),
           {QE_NEG_WEIGHT_ELEMENT, contains("wt[2] = -1.000000.")}},
          {set(&Args::ing, std::vector<int>{1, 1, 1, 2, 0, 2, 2}),
           {QE_INTARR_INT, "QE_INTARR_INT:\n  On entry, ing[4] = 0, ng = 2.\n"
                           "  Constraint: 1 <= ing[i-1] <= ng, i=1,2,...,n."}},
          {set(&Args::isx, std::vector<int>{1, 0}), {QE_VAR_INCL_INDICATED, contains("nx in the analysis = 2")}},
          {set(&Args::ing, std::vector<int>{1, 1, 1, 1, 1, 1, 1}), {QE_GROUPS, nullptr}},
      });
}

// Outputs for one g03adc call: e as 2 rows of stride 7, cvx and cvy as 3-by-3 blocks of stride 3,
// all prefilled with -7 so unwritten entries fail the comparisons.
struct CcaRun {
  std::vector<double> e = std::vector<double>(2 * 7, -7.0), cvx = std::vector<double>(3 * 3, -7.0),
                      cvy = std::vector<double>(3 * 3, -7.0);
  int ncv = -1;
  QelErrorRecord rec{};
};

// Each reference case selects its x and y variables by columns of the four-variable data. Those
// are mapped onto the five-column wide data.
TEST(CanonicalCorrelation, AgreesWithCancor) {
  const std::vector<double> z = mvtest::wide_data();
  for (const ref::CcaCase &c : ref::kCcaCases) {
    SCOPED_TRACE("nx " + std::to_string(c.nx) + " ny " + std::to_string(c.ny) + (c.weighted ? " weighted" : ""));
    int isz[5] = {0, 0, 0, 0, 0};
    // Wide column 2 is skipped. For example, reference column 2 maps to wide column 3, and
    // reference column 3 to wide column 4.
    auto wide = [](int col) { return col < 2 ? col : col + 1; };
    // isz marks x variables with 1, y variables with -1, and excluded columns with 0.
    for (int i = 0; i < c.nx; ++i) isz[wide(c.xcols[i])] = 1;
    for (int i = 0; i < c.ny; ++i) isz[wide(c.ycols[i])] = -1;
    CcaRun r;
    g03adc(30, 5, z.data(), mvtest::kWideTd, isz, c.nx, c.ny, c.weighted ? ref::kMvWeight : nullptr, r.e.data(), 7,
           &r.ncv, r.cvx.data(), 3, r.cvy.data(), 3, 0.0, &r.rec);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    // There are min(nx, ny) canonical correlations. A case with nx = 1 and ny = 2, for example,
    // checks one row.
    const int k = std::min(c.nx, c.ny);
    EXPECT_EQ(r.ncv, k);
    expect_table(r.e.data(), 7, c.e, k);
    for (int j = 0; j < k; ++j) {
      const double sign = sign_of_column(r.cvx.data(), 3, &c.cvx[0][0], 2, c.nx, j);
      expect_column(r.cvx.data(), 3, &c.cvx[0][0], 2, c.nx, j, sign, 1e-10, "x coefficient");
      // The pair keeps its positive correlation: the y coefficients share the sign.
      expect_column(r.cvy.data(), 3, &c.cvy[0][0], 2, c.ny, j, sign, 1e-10, "y coefficient");
    }
  }
}

// Constant variables in a set: rank 0.  A y variable equal to an x
// variable: the first canonical correlation is 1 to rounding; it is
// reported as QE_CANON_CORR_1 only where the rounding reaches 1, and
// otherwise its eigenvalue r^2/(1 - r^2) is of the order of 1/eps.
TEST(CanonicalCorrelation, RankZeroAndExactRelation) {
  // Ten rows of three columns: sin and cos values as the two x variables, and a constant 2.5 as
  // the single y variable.
  std::vector<double> z(10 * 3);
  for (int i = 0; i < 10; ++i) {
    z[i * 3] = std::sin(i + 1.0);
    z[i * 3 + 1] = std::cos(3.0 * i);
    z[i * 3 + 2] = 2.5;
  }
  const int isz[3] = {1, 1, -1};
  double e[12], cvx[4], cvy[2];
  int ncv;
  QelErrorRecord rec{};
  g03adc(10, 3, z.data(), 3, isz, 2, 1, nullptr, e, 6, &ncv, cvx, 1, cvy, 1, 0.0, &rec);
  EXPECT_EQ(rec.code, QE_MAT_RANK_ZERO);
  EXPECT_STREQ(rec.message, "QE_MAT_RANK_ZERO:\n  The rank of the x matrix or the rank of the y matrix is zero.");
  // The y column becomes a copy of the first x column, so the only canonical correlation is 1 up
  // to rounding.
  for (int i = 0; i < 10; ++i) z[i * 3 + 2] = z[i * 3];
  g03adc(10, 3, z.data(), 3, isz, 2, 1, nullptr, e, 6, &ncv, cvx, 1, cvy, 1, 0.0, &rec);
  EXPECT_NEAR(e[0], 1.0, 4 * DBL_EPSILON);
  // Both outcomes are accepted. If 1 - r^2 is of the order of eps, the eigenvalue r^2 / (1 - r^2)
  // in e[1] exceeds 0.1 / eps.
  if (rec.code == 0) {
    EXPECT_GT(e[1], 0.1 / DBL_EPSILON);
  } else {
    EXPECT_EQ(rec.code, QE_CANON_CORR_1) << rec.message;
  }
}

// The default Args form a valid call: 6 observations, nx = 2, ny = 1, n = 6 > 3, and m = 3 >= nx +
// ny.
TEST(CanonicalCorrelation, Failures) {
  struct Args {
    int n = 6, m = 3, tdz = 3, nx = 2, ny = 1, tdcvx = 1, tdcvy = 1, tde = 6;
    double tol = 0.0;
    std::vector<int> isz = {1, 1, -1};
    std::vector<double> w = {1, 1, 1, 1, 1, 1};
    bool weighted = false;
  };
  // Six observations of three variables, stored with stride 3.
  const double z[18] = {1, 2, 3, 2, 1, 5, 4, 4, 4, 3, 1, 2, 5, 7, 1, 0, 3, 2};
  using qel::testing::contains;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        double e[12], cvx[6], cvy[6];
        int ncv;
        QelErrorRecord rec{};
        g03adc(a.n, a.m, z, a.tdz, a.isz.data(), a.nx, a.ny, a.weighted ? a.w.data() : nullptr, e, a.tde, &ncv, cvx,
               a.tdcvx, cvy, a.tdcvy, a.tol, &rec);
        return rec;
      },
      {
          {set(&Args::nx, 0), {QE_INT_ARG_LT, contains("nx must not be less than 1: nx = 0.")}},
          {set(&Args::ny, 0), {QE_INT_ARG_LT, contains("ny must not be less than 1: ny = 0.")}},
          {set(&Args::m, 2).set(&Args::tdz, 2), {QE_3_INT_ARG_CONS, contains("satisfy m >= nx + ny.")}},
          {set(&Args::n, 3), {QE_3_INT_ARG_CONS, contains("n = 3, nx = 2 and ny = 1.\n  These parameters must "
                                                          "satisfy n > nx + ny.")}},
          {set(&Args::tdz, 2), {QE_2_INT_ARG_LT, contains("tdz =  2 while m =  3")}},
          {set(&Args::tdcvx, 0), {QE_3_INT_ARG_CONS, contains("satisfy tdcvx >= min(nx,ny).")}},
          {set(&Args::tdcvy, 0), {QE_3_INT_ARG_CONS, contains("satisfy tdcvy >= min(nx,ny).")}},
          {set(&Args::tde, 1), {QE_INT_ARG_LT, contains("tde must not be less than 6: tde = 1.")}},
          {set(&Args::tol, -1.0), {QE_REAL_ARG_LT, contains("tol = -1.")}},
          {set(&Args::weighted, true).set(&Args::w, std::vector<double>{1, 1, 1, 1, -2, 1}),
           {QE_NEG_WEIGHT_ELEMENT, contains("wt[4] = -2.000000.")}},
          {set(&Args::isz, std::vector<int>{1, -1, -1}),
           {QE_VAR_INCL_INDICATED, "QE_VAR_INCL_INDICATED:\n  The number of variables, nx in the analysis = 2,\n"
                                   "  while number of x variables included in the analysis via array isz = 1.\n"
                                   "  Constraint: these two numbers must be the same."}},
          {set(&Args::isz, std::vector<int>{1, 1, 0}), {QE_VAR_INCL_INDICATED, contains("number of y variables")}},
          {set(&Args::weighted, true).set(&Args::w, std::vector<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}),
           {QE_OBSERV_LT_VAR, contains("sum of weights = 3.000000")}},
      });
}

// The table of tests on its own: a correlation of 1 is refused; otherwise
// eigenvalues, proportions and Bartlett's statistics.
TEST(CanonicalTests, TableAndCorrelationOne) {
  // Two rows of stride 6, with correlations 0.8 in e[0] and 0.5 in e[6].
  double e[12] = {0.8, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0};
  EXPECT_EQ(qel_canonical_tests(e, 6, 50.0, 2, 3, 2), CanonicalTests::kFormed);
  // The eigenvalues are r^2 / (1 - r^2): 0.64 / 0.36 = 1.778 and 0.25 / 0.75 = 0.333. The first
  // row's proportion is then 1.778 / 2.111 = 0.842. Bartlett's statistic is -46 * (ln 0.36 + ln
  // 0.75) = 46 * 1.309 = 60.2. The degrees of freedom are 6 in the first row and 2 in the second.
  const double l1 = 0.64 / 0.36, l2 = 0.25 / 0.75;
  EXPECT_NEAR(e[1], l1, 1e-15);
  EXPECT_NEAR(e[2], l1 / (l1 + l2), 1e-15);
  EXPECT_NEAR(e[3], -(50.0 - 4.0) * (std::log(0.36) + std::log(0.75)), 1e-12);
  EXPECT_EQ(e[4], 6.0);
  EXPECT_EQ(e[10], 2.0);
  double one[6] = {1.0, 0, 0, 0, 0, 0};
  // A correlation of exactly 1 gives 1 - r^2 = 0, so the eigenvalue cannot be formed and the call
  // reports kCorrelationOne instead.
  EXPECT_EQ(qel_canonical_tests(one, 6, 50.0, 1, 1, 1), CanonicalTests::kCorrelationOne);
}

// The condition estimate of a triangular factor that cannot get its
// workspace must not pass for a well-conditioned factor: the rank step
// reports no workspace, and both canonical analyses QE_ALLOC_FAIL.
TEST(CanonicalRank, ConditionWithoutWorkspaceIsAnAllocationFailure) {
  // A 2-by-2 upper-triangular factor stored row-major, with diagonal 2 and 1e-20. Against tol 1e-8
  // its rank is 1.
  double r[4] = {2.0, 1.0, 0.0, 1e-20}, u[4], sv[2];
  int rank = -1;
  bool reduced = true;
  // The seam is re-armed with 0 before each routine, so the first workspace request of that
  // routine is refused.
  qel::testing::refuse_lsq_blocks_after(0);
  EXPECT_EQ(qel_triangle_rank(2, r, 2, 1e-8, u, sv, &rank, &reduced), TriangleRank::kNoWorkspace);
  qel::testing::refuse_lsq_blocks_after(0);
  const CvaRun cva = run_cva(Qel_NoWeights, nullptr);
  EXPECT_EQ(cva.rec.code, QE_ALLOC_FAIL) << cva.rec.message;
  qel::testing::refuse_lsq_blocks_after(0);
  const std::vector<double> z = mvtest::wide_data();
  const int isz[5] = {1, 1, 0, -1, -1};
  double e[12], cvx[6], cvy[6];
  int ncv;
  QelErrorRecord rec{};
  g03adc(30, 5, z.data(), mvtest::kWideTd, isz, 2, 2, nullptr, e, 6, &ncv, cvx, 2, cvy, 2, 0.0, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << rec.message;
  // With -1 the seam refuses nothing, so the same call can now get its workspace and return
  // kFound.
  qel::testing::refuse_lsq_blocks_after(-1);
  // With its workspace the same factor is found to be of rank 1.
  EXPECT_EQ(qel_triangle_rank(2, r, 2, 1e-8, u, sv, &rank, &reduced), TriangleRank::kFound);
  EXPECT_TRUE(reduced);
  EXPECT_EQ(rank, 1);
}

// Sizes formed in 64 bits: a workspace of more than INT_MAX bytes is an
// allocation failure, reported before any data are read.
TEST(WorkspaceSizes, BeyondTheAllocatorAreAllocationFailures) {
  // The sizes are checked before x is read, so one element is enough data here.
  const double x[1] = {0.0};
  const int isx[4] = {1, 1, 1, 1};
  // 2^28 rows times 4 variables times 8 bytes is 2^33 bytes, well beyond INT_MAX. So an int
  // product of these sizes would overflow.
  const int big = 1 << 28;  // 2^28 rows of 4 variables: 2^33 bytes
  std::vector<int> ing(1, 1);
  const double w[1] = {1.0};
  double out[64];
  int iout[8], ncv, irank;
  QelErrorRecord rec{};
  // Principal components, canonical variates, canonical correlation and within-group covariances
  // are each asked for this size in turn. Each call must report QE_ALLOC_FAIL.
  g03aac(Qel_MatVarCovar, Qel_ScoresStand, big, 4, x, 4, isx, out, w, 4, out, 6, out, 4, out, 4, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << "g03aac " << rec.message;
  g03acc(Qel_NoWeights, big, 4, x, 4, isx, 4, ing.data(), 2, nullptr, iout, out, 4, out, 6, &ncv, out, 4, 0.0, &irank,
         &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << "g03acc " << rec.message;
  const int isz[4] = {1, 1, -1, -1};
  g03adc(big, 4, x, 4, isz, 2, 2, nullptr, out, 6, &ncv, out, 2, out, 2, 0.0, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << "g03adc " << rec.message;
  g03dac(big, 4, x, 4, isx, 4, ing.data(), 2, w, iout, out, 4, out, out, out, out, out, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << "g03dac " << rec.message;
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
