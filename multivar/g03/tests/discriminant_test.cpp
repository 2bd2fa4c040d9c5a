// Discriminant analysis: g03dac's means and covariance factors against R's
// cov per group and pooled, its log-determinants and Box's M against numpy
// (weights as replicated rows); g03dbc's distances against R's mahalanobis;
// g03dcc's posterior probabilities and allocations against MASS::lda and
// MASS::qda (estimative) and scipy's multivariate t (predictive), and its
// atypicality indices against scipy; the argument checks
// and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/multivariate_fixture.h"
#include "multivar/g03/tests/multivariate_reference.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

namespace ref = reference;

// Four packed triangles of this size sit end to end in Covariances::r, so the t-th factor starts
// at r + t * kTri; an order-4 triangle holds 4·5/2 = 10 elements.
constexpr int kTri = 10;  // a packed triangle of order 4

// Holds the outputs of one g03dac call on the 30-row wide fixture. The counts and Box's statistics
// start at -1, so a value the call never writes still shows in a failed expectation.
struct Covariances {
  int nig[3] = {-1, -1, -1};
  // Three group means with a row stride of 5, the tdg passed below; only the first 4 entries of
  // each row are compared, one per included variable.
  double means[3 * 5];
  double logdet[3];
  // Room for four order-4 triangles: the tests compare all four against c.cov, which holds a
  // covariance per group and a pooled one.
  double r[4 * kTri];
  // Box's M statistic, its degrees of freedom and its significance. They are tested separately
  // from the factors because each has its own tolerance.
  double stat = -1, df = -1, signif = -1;
  QelErrorRecord rec{};
};

// Runs g03dac with 4 variables chosen by kWideIsx and 3 groups given by kMvGroup. A null wt gives
// the unweighted analysis; otherwise one weight per observation is read.
Covariances covariances(const double *wt) {
  // The vector must outlive the call because g03dac reads x.data(), so it is kept as a local
  // rather than a temporary.
  const std::vector<double> x = mvtest::wide_data();
  Covariances c;
  g03dac(30, mvtest::kWideM, x.data(), mvtest::kWideTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, wt, c.nig, c.means, 5,
         c.logdet, c.r, &c.stat, &c.df, &c.signif, &c.rec);
  return c;
}

// R'R of the packed triangle R (by columns).
double product(const double *tri, int i, int j) {
  // Rebuilds entry (i, j) of R'R from the packed factor, which should equal the covariance matrix.
  // Column c starts at offset c(c+1)/2 and holds rows 0..c.
  double sum = 0.0;
  // The sum stops at min(i, j) because the triangle has zeros below it. For i = 1, j = 2 the sum
  // is tri[1]*tri[3] + tri[2]*tri[4].
  for (int k = 0; k <= std::min(i, j); ++k) sum += tri[i * (i + 1) / 2 + k] * tri[j * (j + 1) / 2 + k];
  return sum;
}

TEST(DiscriminantCovariances, AgreeWithRAndBoxsM) {
  for (const ref::DiscrimCase &c : ref::kDiscrimCases) {
    SCOPED_TRACE(c.weighted ? "weighted" : "unweighted");
    const Covariances got = covariances(c.weighted ? ref::kMvWeight : nullptr);
    ASSERT_EQ(got.rec.code, 0) << got.rec.message;
    // The expected group counts differ between the weighted and unweighted cases for the first two
    // groups; the third is 8 in both.
    const int nig[3] = {c.weighted ? 11 : 12, c.weighted ? 9 : 10, 8};
    for (int j = 0; j < 3; ++j) EXPECT_EQ(got.nig[j], nig[j]);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.means[j * 5 + k], c.means[j][k], 1e-14 * c.means[j][k]);
    // The tolerance scales with sqrt(cov_ii * cov_jj), the natural size of entry (i, j). An
    // off-diagonal covariance near zero therefore does not get a tolerance near zero.
    for (int t = 0; t < 4; ++t)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          EXPECT_NEAR(product(got.r + t * kTri, i, j), c.cov[t][i][j],
                      1e-13 * std::sqrt(c.cov[t][i][i] * c.cov[t][j][j]))
              << "triangle " << t << " (" << i << ", " << j << ")";
    // Log-determinants may be negative, so the relative tolerance uses their absolute value.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.logdet[j], c.logdet[j], 1e-12 * std::fabs(c.logdet[j]));
    EXPECT_NEAR(got.stat, c.box[0], 1e-11 * c.box[0]);
    // Exact equality is expected here because the degrees of freedom come from the counts of
    // groups and variables, not from the data.
    EXPECT_EQ(got.df, c.box[1]);
    // The chi-square tail is accurate to about 5e-6 relative.
    EXPECT_NEAR(got.signif, c.box[2], 5e-6 * c.box[2]);
  }
}

// Unit weights give the unweighted results; an observation of weight 0 is
// left out, its group not even checked.
TEST(DiscriminantCovariances, UnitAndZeroWeights) {
  const Covariances plain = covariances(nullptr);
  std::vector<double> ones(30, 1.0);
  const Covariances unit = covariances(ones.data());
  ASSERT_EQ(unit.rec.code, 0);
  // An absolute-plus-relative tolerance, so entries that are exactly zero in the unweighted factor
  // still compare.
  for (int t = 0; t < 4 * kTri; ++t) EXPECT_NEAR(unit.r[t], plain.r[t], 1e-14 * (1.0 + std::fabs(plain.r[t])));
  EXPECT_NEAR(unit.stat, plain.stat, 1e-12 * plain.stat);

  // Builds a 31st observation that should have no effect on the results.
  std::vector<double> x = mvtest::wide_data();
  // The new row is padded with 99.0, far from the data. It would change the statistics if it were
  // used.
  x.resize(31 * mvtest::kWideTd, 99.0);
  std::vector<int> ing(ref::kMvGroup, ref::kMvGroup + 30);
  // Group 7 is outside 1..ng = 3, which the Failures test shows is rejected with QE_INTARR_INT
  // whenever the observation is examined.
  ing.push_back(7);
  // Weight 0 for the extra row. The call must still succeed and reproduce the unweighted
  // statistic.
  ones.push_back(0.0);
  Covariances c;
  g03dac(31, mvtest::kWideM, x.data(), mvtest::kWideTd, mvtest::kWideIsx, 4, ing.data(), 3, ones.data(), c.nig,
         c.means, 5, c.logdet, c.r, &c.stat, &c.df, &c.signif, &c.rec);
  ASSERT_EQ(c.rec.code, 0) << c.rec.message;
  EXPECT_NEAR(c.stat, plain.stat, 1e-12 * plain.stat);
}

// A Box statistic that comes out <= 0 (identical groups) gives 0 and 1.
TEST(DiscriminantCovariances, NonPositiveBoxStatistic) {
  // Two groups whose three rows, (0,0), (1,3) and (0,4), are identical, so their covariance
  // matrices match and Box's M comes out at or below zero.
  const double x[12] = {0, 0, 1, 3, 0, 4, 0, 0, 1, 3, 0, 4};
  const int isx[2] = {1, 1}, ing[6] = {1, 1, 1, 2, 2, 2};
  int nig[2];
  // r holds ng + 1 = 3 packed triangles of order 2, three elements each.
  double means[4], logdet[2], r[9], stat, df, signif;
  QelErrorRecord rec{};
  g03dac(6, 2, x, 2, isx, 2, ing, 2, nullptr, nig, means, 2, logdet, r, &stat, &df, &signif, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(stat, 0.0);
  EXPECT_EQ(signif, 1.0);
  // For Box's M the degrees of freedom are (ng−1)·nvar·(nvar+1)/2 = 1·2·3/2 = 3, and they are
  // reported even when the statistic is clamped.
  EXPECT_EQ(df, 3.0);
}

TEST(DiscriminantCovariances, Failures) {
  struct Args {
    // The defaults describe a valid call. Each table row changes only the fields it names, and
    // expects the resulting error code and message.
    int n = 6, m = 2, tdx = 2, nvar = 2, ng = 2, tdg = 2;
    std::vector<double> x = {0, 0, 1, 3, 0, 4, 1, 1, 2, 5, 3, 3};
    std::vector<int> isx = {1, 1};
    std::vector<int> ing = {1, 1, 1, 2, 2, 2};
    std::vector<double> w = {1, 1, 1, 1, 1, 1};
    // When this flag is false a null weight array is passed, so w matters only in rows that also
    // set weighted.
    bool weighted = false;
  };
  using qel::testing::contains;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        int nig[3];
        // The buffers are larger than the defaults need (means 2×2, r two groups plus pooled).
        double means[9], logdet[3], r[12], stat, df, signif;
        QelErrorRecord rec{};
        g03dac(a.n, a.m, a.x.data(), a.tdx, a.isx.data(), a.nvar, a.ing.data(), a.ng, a.weighted ? a.w.data() : nullptr,
               nig, means, a.tdg, logdet, r, &stat, &df, &signif, &rec);
        return rec;
      },
      {
          {set(&Args::nvar, 0), {QE_INT_ARG_LT, contains("nvar must not be less than 1: nvar = 0.")}},
          {set(&Args::ng, 1), {QE_INT_ARG_LT, contains("ng must not be less than 2: ng = 1.")}},
          {set(&Args::n, 0), {QE_INT_ARG_LT, contains("n must not be less than 1: n = 0.")}},
          {set(&Args::m, 1).set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("m =  1 while nvar =  2")}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
          {set(&Args::tdg, 1), {QE_2_INT_ARG_LT, contains("tdg =  1 while nvar =  2")}},
          {set(&Args::weighted, true).set(&Args::w, std::vector<double>{1, 1, 1, -0.5, 1, 1}),
           {QE_NEG_WEIGHT_ELEMENT, contains("wt[3] = -0.500000.")}},
          {set(&Args::isx, std::vector<int>{1, 0}), {QE_VAR_INCL_INDICATED, contains("via array isx = 1.")}},
          {set(&Args::ing, std::vector<int>{1, 1, 3, 2, 2, 2}),
           {QE_INTARR_INT, "QE_INTARR_INT:\n  On entry, ing[2] = 3, ng = 2.\n"
                           "  Constraint:  1 <= ing[i-1] <= ng, i=1,2,...,n.."}},
          {set(&Args::weighted, true).set(&Args::w, std::vector<double>{1, 1, 1, 0.5, 0.25, 0.125}),
           {QE_GROUP_OBSERV, contains("group 2 has 0.875 effective observations")}},
          {set(&Args::ing, std::vector<int>{1, 1, 1, 1, 1, 2}),
           {QE_GROUP_VAR, contains("group 2 has 1 members, while nvar = 2.")}},
          // The second variable constant within group 2 (but not over all
          // observations): its centred column is exactly zero, and so is the
          // group factor's second diagonal element whatever the BLAS rounds.
          // (Collinear but non-zero columns leave rounding noise there, which
          // some BLAS kernels round to zero and others do not.)
          {set(&Args::x, std::vector<double>{0, 0, 1, 3, 0, 4, 1, 5, 2, 5, 3, 5}),
           {QE_GROUP_VAR_RANK, contains("The variables in group 2 are not of full rank.")}},
          // A variable constant over all observations: the pooled factor
          // is singular, and it is tested before the groups' factors.
          {set(&Args::x, std::vector<double>{0, 5, 1, 5, 0, 5, 1, 5, 2, 5, 3, 5}),
           {QE_VAR_RANK, "QE_VAR_RANK:\n  The variables are not of full rank."}},
          // The causes in the order the observations and groups are met.
          {set(&Args::weighted, true)
               .set(&Args::w, std::vector<double>{1, 1, 1, 1, -1, 1})
               .set(&Args::ing, std::vector<int>{1, 1, 3, 2, 2, 2}),
           {QE_INTARR_INT, contains("ing[2] = 3, ng = 2.")}},
          {set(&Args::weighted, true)
               .set(&Args::w, std::vector<double>{1, -1, 1, 1, 1, 1})
               .set(&Args::ing, std::vector<int>{1, 1, 3, 2, 2, 2}),
           {QE_NEG_WEIGHT_ELEMENT, contains("wt[1] = -1.000000.")}},
          {set(&Args::weighted, true)
               .set(&Args::w, std::vector<double>{1, -1, 1, 1, 1, 1})
               .set(&Args::isx, std::vector<int>{0, 1}),
           {QE_VAR_INCL_INDICATED, contains("via array isx = 1.")}},
          {set(&Args::weighted, true)
               .set(&Args::w, std::vector<double>{1, 0.1, 0.1, 0.1, 0.1, 0.1})
               .set(&Args::ing, std::vector<int>{1, 2, 2, 2, 2, 2}),
           {QE_GROUP_VAR, "QE_GROUP_VAR:\n  On entry, group 1 has 1 members, while nvar = 2.\n"
                          "  Constraint: number of members in each group  >= nvar."}},
          {set(&Args::weighted, true)
               .set(&Args::w, std::vector<double>{1, 1, 1, 1, 1, 0.5})
               .set(&Args::ing, std::vector<int>{1, 1, 1, 1, 1, 2}),
           {QE_GROUP_OBSERV, "QE_GROUP_OBSERV:\n  On entry, group 2 has 0.5 effective observations.\n"
                             "  Constraint: in each group the effective number of observations must be \n   >=  1."}},
      });
}

// The sample points' distances from each group mean, with the pooled and
// with the groups' own covariance matrices, against R's mahalanobis.
TEST(MahalanobisDistances, AgreeWithR) {
  // The reference distances come from the first case and are paired with factors computed without
  // weights.
  const ref::DiscrimCase &c = ref::kDiscrimCases[0];
  const Covariances f = covariances(nullptr);
  const std::vector<double> x = mvtest::wide_data();
  for (const Qel_CovarKind equal : {Qel_EqualCovar, Qel_NotEqualCovar}) {
    // d uses a row stride of 4 for 3 groups. The spare fourth column must keep its -7 fill, which
    // shows g03dbc writes only ng columns per row.
    std::vector<double> d(30 * 4, -7.0);
    QelErrorRecord rec{};
    g03dbc(equal, Qel_SamplePoints, 4, 3, f.means, 5, f.r, 30, mvtest::kWideM, mvtest::kWideIsx, x.data(),
           mvtest::kWideTd, d.data(), 4, &rec);
    ASSERT_EQ(rec.code, 0);
    // With equal covariances every group uses the pooled factor; otherwise each group uses its
    // own.
    const auto &want = equal == Qel_EqualCovar ? c.dist_pooled : c.dist_groups;
    for (int i = 0; i < 30; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(d[i * 4 + j], want[i][j], 1e-11 * (1.0 + want[i][j])) << i << j;
      EXPECT_EQ(d[i * 4 + 3], -7.0);
    }
  }
}

// Between group means: equal covariances fill the strict lower triangle,
// unequal ones every off-diagonal element; the diagonal is never written;
// each value is the distance of that mean taken as a sample point.
TEST(MahalanobisDistances, GroupMeans) {
  const Covariances f = covariances(nullptr);
  const int all[4] = {1, 1, 1, 1};
  for (const Qel_CovarKind equal : {Qel_EqualCovar, Qel_NotEqualCovar}) {
    // as_points receives the distances of each group mean treated as an ordinary sample point; d
    // is the matrix under test.
    std::vector<double> d(9, -7.0), as_points(9, -7.0);
    QelErrorRecord rec{};
    // In group-means mode the observation arguments are not used, so zeros and null pointers are
    // passed.
    g03dbc(equal, Qel_GroupMeans, 4, 3, f.means, 5, f.r, 0, 0, nullptr, nullptr, 0, d.data(), 3, &rec);
    ASSERT_EQ(rec.code, 0);
    // The means array is passed as x: 3 observations, a row stride of 5, and all 4 variables
    // included through all.
    g03dbc(equal, Qel_SamplePoints, 4, 3, f.means, 5, f.r, 3, 4, all, f.means, 5, as_points.data(), 3, &rec);
    for (int b = 0; b < 3; ++b)
      for (int j = 0; j < 3; ++j) {
        // Equal covariances give a symmetric distance, so only j < b is filled. For b = 1, j = 0
        // the element is written in both modes; for b = 0, j = 1 it is written only with unequal
        // covariances.
        const bool written = j != b && (equal == Qel_NotEqualCovar || j < b);
        if (written) {
          EXPECT_NEAR(d[b * 3 + j], as_points[b * 3 + j], 1e-13 * as_points[b * 3 + j]) << b << j;
        } else {
          EXPECT_EQ(d[b * 3 + j], -7.0) << b << j;
        }
      }
  }
}

TEST(MahalanobisDistances, Failures) {
  struct Args {
    Qel_CovarKind equal = Qel_EqualCovar;
    Qel_MahalanobisMode mode = Qel_SamplePoints;
    // nvar = 1 with m = 2 and isx {0, 1}: only the second column of x is used, so the 9s in the
    // first column are never read.
    int nvar = 1, ng = 2, tdg = 1, nobs = 2, m = 2, tdx = 2, tdd = 2;
    std::vector<int> isx = {0, 1};
    // Three 1×1 triangles, one per group and one pooled. Putting a zero in a chosen slot triggers
    // each zero-diagonal report.
    std::vector<double> r = {2.0, 1.0, 1.5};
  };
  // Group means 0 and 1 for the single variable; the observations read are 0.5 and 2.0.
  const double means[2] = {0.0, 1.0}, x[4] = {9, 0.5, 9, 2.0};
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        double d[4];
        QelErrorRecord rec{};
        g03dbc(a.equal, a.mode, a.nvar, a.ng, means, a.tdg, a.r.data(), a.nobs, a.m, a.isx.data(), x, a.tdx, d, a.tdd,
               &rec);
        return rec;
      },
      {
          {set(&Args::nvar, 0), {QE_INT_ARG_LT, contains("nvar must not be less than 1: nvar = 0.")}},
          {set(&Args::ng, 1), {QE_INT_ARG_LT, contains("ng must not be less than 2: ng = 1.")}},
          {set(&Args::tdg, 0), {QE_2_INT_ARG_LT, contains("tdg =  0 while nvar =  1")}},
          {set(&Args::tdd, 1), {QE_2_INT_ARG_LT, contains("tdd =  1 while ng =  2")}},
          {set(&Args::equal, 1421), {QE_BAD_PARAM, illegal_parameter("equal")}},
          {set(&Args::nobs, 0),
           {QE_INT_ARG_ENUM_CONS, "QE_INT_ARG_ENUM_CONS:\n  On entry, nobs = 0 while mode = Qel_SamplePoints.\n"
                                  "  These parameters must satisfy nobs >= 1 when mode == Qel_SamplePoints."}},
          {set(&Args::m, 0), {QE_2_INT_ARG_ENUM_CONS, contains("m = 0 while nvar = 1 and mode = Qel_SamplePoints.")}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_ENUM_CONS, contains("tdx >= MAX(1,m) when mode == Qel_SamplePoints.")}},
          {set(&Args::mode, 1426), {QE_BAD_PARAM, illegal_parameter("mode")}},
          {set(&Args::isx, std::vector<int>{1, 1}),
           {QE_VAR_INCL_COND, contains("via array isx = 2.\n  Constraint: These two numbers must be the same when "
                                       "mode == Qel_SamplePoints.")}},
          {set(&Args::r, std::vector<double>{0.0, 1.0, 1.0}),
           {QE_DIAG_0_COND, "QE_DIAG_0_COND:\n  A diagonal element of r is zero when equal == Qel_EqualCovar."}},
          {set(&Args::r, std::vector<double>{1.0, 1.0, 0.0}).set(&Args::equal, Qel_NotEqualCovar),
           {QE_DIAG_0_J_COND, contains("zero for some j, when equal == Qel_NotEqualCovar.")}},
      });
}

// Posterior probabilities and allocations, estimative against MASS (lda
// for equal covariances, qda for unequal), predictive against scipy's
// multivariate t densities, for the three kinds of priors, and the atypicality indices against scipy to the
// accuracy asked of the beta distribution (5e-05).
TEST(DiscriminantAllocation, AgreesWithMassAndTheMultivariateT) {
  const Covariances f = covariances(nullptr);
  const std::vector<double> x = mvtest::wide_data();
  for (const ref::PosteriorCase &c : ref::kPosteriorCases) {
    // GCC 12 false positive on the inlined std::string operations of the
    // trace (GCC PR 105651 / 105329 / 106199 family).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    SCOPED_TRACE(std::string("type ") + c.type + " equal " + c.equal + " priors " + c.priors);
#pragma GCC diagnostic pop
    // A copy is passed, because with group-size priors g03dcc writes the priors back, as the check
    // after the loop shows.
    double prior[3] = {ref::kUserPrior[0], ref::kUserPrior[1], ref::kUserPrior[2]};
    // p and atyp use a row stride of 3, the tdp passed, with one column per group.
    std::vector<double> p(30 * 3, -7.0), atyp(30 * 3, -7.0);
    int agroup[30];
    QelErrorRecord rec{};
    g03dcc(c.type == 'E' ? Qel_DiscrimEstimate : Qel_DiscrimPredict,
           c.equal == 'E' ? Qel_EqualCovar : Qel_NotEqualCovar,
           c.priors == 'E' ? Qel_EqualPrior : c.priors == 'P' ? Qel_GroupSizePrior : Qel_UserPrior, 4, 3, f.nig,
           f.means, 5, f.r, f.logdet, 30, mvtest::kWideM, mvtest::kWideIsx, x.data(), mvtest::kWideTd, prior, p.data(),
           3, agroup, 1, atyp.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(agroup[i], c.group[i]) << i;
      for (int j = 0; j < 3; ++j) {
        // Posterior probabilities lie in [0, 1], so an absolute tolerance is used.
        EXPECT_NEAR(p[i * 3 + j], c.post[i][j], 1e-10) << i << j;
        EXPECT_NEAR(atyp[i * 3 + j], c.atyp[i][j], 5e-5) << i << j;
      }
    }
    if (c.priors == 'P') {
      // Group-size priors are nig/n: 12/30 and 8/30 for the unweighted group counts 12, 10 and 8.
      EXPECT_EQ(prior[0], 12.0 / 30.0);
      EXPECT_EQ(prior[2], 8.0 / 30.0);
    }
  }
}

// A point far from every group: every density underflows, the row stays 0
// and the allocation is -1.  A point equally likely under two groups goes
// to the first.
TEST(DiscriminantAllocation, UnderflowAndTies) {
  // One variable and two groups with the same mean 0, unit factors and log-determinants of 0, so
  // both groups give the same density at every point.
  const int nig[2] = {5, 5}, isx[1] = {1};
  const double means[2] = {0.0, 0.0}, r[3] = {1.0, 1.0, 1.0}, logdet[2] = {0.0, 0.0};
  // A point at 1e200 gives a distance so large that every density underflows. A point at 3 is
  // equally far from both means.
  const double x[2] = {1e200, 3.0};
  double p[4] = {-7, -7, -7, -7};
  int agroup[2] = {0, 0};
  QelErrorRecord rec{};
  // Equal priors with a null prior array, and no atypicality indices (flag 0, null array).
  g03dcc(Qel_DiscrimEstimate, Qel_EqualCovar, Qel_EqualPrior, 1, 2, nig, means, 1, r, logdet, 2, 1, isx, x, 1, nullptr,
         p, 2, agroup, 0, nullptr, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(agroup[0], -1);
  // Both probabilities in the underflowed row stay exactly 0, not NaN, because nothing is
  // normalised.
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], 0.0);
  EXPECT_EQ(agroup[1], 1);
  // The tie leaves each probability at exactly 0.5, and the allocation goes to group 1, the first
  // one.
  EXPECT_EQ(p[2], 0.5);
  EXPECT_EQ(p[3], 0.5);
}

TEST(DiscriminantAllocation, Failures) {
  struct Args {
    Qel_DiscrimKind type = Qel_DiscrimEstimate;
    Qel_CovarKind equal = Qel_EqualCovar;
    Qel_PriorKind priors = Qel_UserPrior;
    // The defaults are a valid call: one variable, two groups of 3, one observation at 0.5, and
    // user priors that sum to 1.
    int nvar = 1, ng = 2, nobs = 1, m = 1, tdg = 1, tdx = 1, tdp = 2;
    std::vector<int> nig = {3, 3}, isx = {1};
    // r holds three 1×1 triangles, group 1, group 2 and pooled, each set to 1 for a valid default.
    std::vector<double> prior = {0.5, 0.5}, r = {1.0, 1.0, 1.0};
  };
  const double means[2] = {0, 1}, logdet[2] = {0, 0}, x[1] = {0.5};
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        double p[2];
        int agroup[1];
        QelErrorRecord rec{};
        // p and agroup are sized for the one observation. The atypicality flag is 0 with a null
        // array, so those checks never run.
        g03dcc(a.type, a.equal, a.priors, a.nvar, a.ng, a.nig.data(), means, a.tdg, a.r.data(), logdet, a.nobs, a.m,
               a.isx.data(), x, a.tdx, a.prior.data(), p, a.tdp, agroup, 0, nullptr, &rec);
        return rec;
      },
      {
          {set(&Args::nvar, 0), {QE_INT_ARG_LT, contains("nvar must not be less than 1: nvar = 0.")}},
          {set(&Args::ng, 1), {QE_INT_ARG_LT, contains("ng must not be less than 2: ng = 1.")}},
          {set(&Args::nobs, 0), {QE_INT_ARG_LT, contains("nobs must not be less than 1: nobs = 0.")}},
          {set(&Args::m, 0), {QE_2_INT_ARG_LT, contains("m =  0 while nvar =  1")}},
          {set(&Args::tdg, 0), {QE_2_INT_ARG_LT, contains("tdg =  0 while nvar =  1")}},
          {set(&Args::tdx, 0), {QE_2_INT_ARG_LT, contains("tdx =  0 while m =  1")}},
          {set(&Args::tdp, 1), {QE_2_INT_ARG_LT, contains("tdp =  1 while ng =  2")}},
          {set(&Args::type, 0), {QE_BAD_PARAM, illegal_parameter("type")}},
          {set(&Args::equal, 0), {QE_BAD_PARAM, illegal_parameter("equal")}},
          {set(&Args::priors, 0), {QE_BAD_PARAM, illegal_parameter("priors")}},
          {set(&Args::isx, std::vector<int>{0}), {QE_VAR_INCL_INDICATED, contains("via array isx = 0.")}},
          {set(&Args::nig, std::vector<int>{3, 0}),
           {QE_INTARR, contains("nig[1] = 0.\n  Constraint: nig[i-1] > 0, i=1,2,...,ng when equal = Qel_EqualCovar.")}},
          {set(&Args::nig, std::vector<int>{1, 2}), {QE_GROUP_SUM, contains("to ng = 3, ng = 2, nvar = 1.")}},
          {set(&Args::nig, std::vector<int>{3, 1}).set(&Args::equal, Qel_NotEqualCovar),
           {QE_INTARR_INT, contains("nig[1] = 1, nvar = 1.")}},
          {set(&Args::prior, std::vector<double>{1.0, -0.0}), {QE_REALARR, contains("prior[1] = -0.")}},
          {set(&Args::prior, std::vector<double>{0.5, 0.5000001}), {QE_PRIOR_SUM, contains("to ng = 1.")}},
          {set(&Args::r, std::vector<double>{0.0, 1.0, 1.0}),
           {QE_DIAG_0_COND, contains("A diagonal element of r is zero when equal = Qel_EqualCovar.")}},
          {set(&Args::r, std::vector<double>{1.0, 1.0, 0.0}).set(&Args::equal, Qel_NotEqualCovar),
           {QE_DIAG_0_J_COND,
            "QE_DIAG_0_J_COND:\n  A diagonal element of r is zero for some j, when equal = Qel_NotEqualCovar."}},
          // The priors are checked before the distances.
          {set(&Args::r, std::vector<double>{0.0, 1.0, 1.0}).set(&Args::prior, std::vector<double>{0.5, 0.75}),
           {QE_PRIOR_SUM, contains("to ng = 1.25.")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
