// The multivariate routines' results that every build must give bit for
// bit (see testing/same_bits.h): principal components,
// standardisation, canonical variates and correlations, discriminant
// analysis, distances, hierarchical and k-means clustering with their
// dendrograms, metric and non-metric scaling, maximum-likelihood factor
// analysis with rotations and factor scores, Procrustes rotations, and the
// analyses of variance of block, row-column and factorial designs with
// their treatment intervals and dummy variables.  The data are literal
// constants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "multivar/g03/qel_g03.h"
#include "multivar/g04/qel_g04.h"
#include "multivar/tests/same_bits_table.h"
#include "optim/qel_e04.h"
#include "random/qel_random.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

// Fifteen observations of four variables in three groups of five.
constexpr int kN = 15;
// kX is row-ordered: each observation's four values are adjacent, so the row stride is kM, and
// rows 1 to 5, 6 to 10 and 11 to 15 form the three groups.
constexpr int kM = 4;
constexpr double kX[kN * kM] = {
    4.9, 3.6, 1.4, 0.2, 4.6, 3.3, 1.9, 0.5, 5.4, 3.5, 1.7, 0.4, 4.3, 3.7, 1.7, 0.5, 4.3, 2.7, 1.1, 0.1,
    6.1, 2.8, 4.5, 1.0, 6.1, 3.0, 4.0, 2.0, 6.2, 3.3, 4.1, 1.0, 5.9, 2.8, 4.6, 1.4, 5.8, 2.4, 4.1, 1.8,
    6.3, 3.1, 5.7, 1.4, 6.6, 3.5, 4.7, 1.9, 6.6, 2.7, 5.7, 2.0, 6.0, 3.3, 5.8, 2.4, 7.2, 3.1, 5.5, 1.5,
};
// Group numbers are 1-based, one per observation of kX.
constexpr int kGroup[kN] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};
// Observation weights, passed wherever a weighted variant of a routine is run.
constexpr double kW[kN] = {1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 2, 1, 1, 1, 2};
// An all-ones selection that includes every variable.
constexpr int kAll[kM] = {1, 1, 1, 1};

// Twenty-four observations of six variables with two underlying factors.
constexpr int kFn = 24;
// kF is row-ordered, six values per observation.
constexpr int kFm = 6;
constexpr double kF[kFn * kFm] = {
    -0.65, -2.20, -0.85, -2.28, -0.26, -0.62, 1.09,  0.59,  0.44,  -0.13, -0.79, -0.54, 0.25,  1.74,  0.49,  -0.24,
    0.27,  -0.28, 0.88,  -0.25, -0.14, 0.12,  0.92,  -0.36, -0.82, -0.35, -0.01, 3.04,  0.79,  0.15,  0.13,  0.62,
    0.56,  -0.12, -0.44, 0.43,  0.79,  1.35,  1.26,  -0.45, 0.04,  0.65,  -0.01, -0.11, -0.06, -1.40, 0.83,  -0.09,
    -0.23, -0.42, 0.06,  1.95,  0.74,  1.59,  0.99,  1.66,  0.38,  -0.66, 0.59,  -0.04, 1.44,  0.49,  0.84,  -0.97,
    -2.05, -2.09, -0.97, -0.68, -0.94, 1.56,  1.21,  1.41,  -1.41, -0.91, -0.08, -2.39, -2.50, -1.79, -1.90, -0.86,
    0.24,  -0.43, -0.25, -0.53, -0.06, -1.34, -0.54, -1.06, 0.29,  0.11,  0.93,  1.47,  1.92,  1.20,  1.81,  0.91,
    -1.60, -0.89, -1.33, 0.11,  -1.53, 1.33,  0.34,  0.78,  1.29,  0.14,  0.30,  -1.41, -0.38, -1.46, -1.26, -0.04,
    -0.03, 1.58,  0.18,  -0.93, -0.54, 2.16,  0.17,  0.10,  0.89,  1.66,  -0.26, 0.44,  -0.34, -0.80, -0.43, -1.50,
    -1.22, 1.67,  1.17,  0.09,  0.93,  1.36,  2.18,  0.97,  0.90,  -0.51, -0.74, -0.86, -0.22, -1.88, -1.32, -1.51,
};

// The values of one row: numbers, integers and vectors of either, in order.
void append(std::vector<double> &row, double v) { row.push_back(v); }
// The integer overloads turn codes, counts and indices into doubles so that a whole result fits
// one row of numbers.
void append(std::vector<double> &row, int v) { row.push_back(v); }
void append(std::vector<double> &row, const std::vector<double> &v) { row.insert(row.end(), v.begin(), v.end()); }
void append(std::vector<double> &row, const std::vector<int> &v) { row.insert(row.end(), v.begin(), v.end()); }
// The fold appends the parts left to right, so passing an existing row first extends it.
template <class... Parts>
std::vector<double> join(const Parts &...parts) {
  std::vector<double> row;
  (append(row, parts), ...);
  return row;
}

TEST(SameBits, PrincipalComponents) {
  SameBits bits(table::kTable, "principal components");
  struct Case {
    Qel_PrinCompMat matrix;
    Qel_PrinCompScores scores;
    bool weighted;
  };
  // Each matrix kind is paired with one kind of scores, and weighting alternates.
  const Case cases[] = {
      {Qel_MatCorrelation, Qel_ScoresStand, false},
      {Qel_MatVarCovar, Qel_ScoresNotStand, true},
      {Qel_MatSumSq, Qel_ScoresUnitVar, false},
      {Qel_MatStandardised, Qel_ScoresEigenval, true},
  };
  for (const Case &c : cases) {
    // Tags use the enumerators' integer values.
    const std::string tag = " " + std::to_string(c.matrix) + " " + std::to_string(c.scores);
    QelErrorRecord fail{};
    // e holds six columns per variable; s carries the scalings given in, and it is recorded after
    // the call along with the other outputs.
    std::vector<double> s = {1.0, 0.5, 2.0, 0.25}, e(kM * 6), p(kM * kM), v(kN * kM);
    const bool uses_s = c.matrix == Qel_MatCorrelation || c.matrix == Qel_MatStandardised;
    // s is passed only for the correlation and standardised matrices, and weights only for the
    // weighted cases.
    g03aac(c.matrix, c.scores, kN, kM, kX, kM, kAll, uses_s ? s.data() : nullptr, c.weighted ? kW : nullptr, kM,
           e.data(), 6, p.data(), kM, v.data(), kM, &fail);
    bits.add("g03aac" + tag, join(e, p, s, fail.code));
    bits.add("g03aac scores" + tag, v);
  }
  // Standardisation of three of the variables.
  QelErrorRecord fail{};
  // Three of the four variables are standardised, so z has three columns; the second entries of s
  // and loc belong to the variable left out.
  const int isx[kM] = {1, 0, 1, 1};
  const double s[kM] = {0.5, 9.0, 2.0, 0.25}, loc[kM] = {5.5, 9.0, 3.5, 1.25};
  std::vector<double> z(kN * 3);
  g03zac(kN, kM, kX, kM, 3, isx, s, loc, z.data(), 3, &fail);
  bits.add("g03zac", join(z, fail.code));
}

TEST(SameBits, CanonicalAnalyses) {
  SameBits bits(table::kTable, "canonical");
  // The weights are passed for both weighted kinds and omitted only when there are none.
  for (const Qel_WeightKind weight : {Qel_NoWeights, Qel_Weightsfreq, Qel_Weightsvar}) {
    const std::string tag = " " + std::to_string(weight);
    QelErrorRecord fail{};
    // ncv and rank start at -1, so a value left unset is still recorded the same way on every run.
    int nig[3] = {}, ncv = -1, rank = -1;
    std::vector<double> cvm(3 * kM), e(3 * 6), cvx(kM * 2);
    g03acc(weight, kN, kM, kX, kM, kAll, kM, kGroup, 3, weight == Qel_NoWeights ? nullptr : kW, nig, cvm.data(), kM,
           e.data(), 6, &ncv, cvx.data(), 2, 0.0, &rank, &fail);
    bits.add("g03acc" + tag, join(cvm, e, cvx, std::vector<int>(nig, nig + 3), ncv, rank, fail.code));
  }
  for (const bool weighted : {false, true}) {
    const std::string tag = weighted ? " weighted" : " unweighted";
    QelErrorRecord fail{};
    // Two entries of each sign, matching the two and two counts passed after it.
    const int isz[kM] = {1, -1, 1, -1};
    int ncv = -1;
    std::vector<double> e(2 * 6), cvx(2 * 2), cvy(2 * 2);
    g03adc(kN, kM, kX, kM, isz, 2, 2, weighted ? kW : nullptr, e.data(), 6, &ncv, cvx.data(), 2, cvy.data(), 2, 0.0,
           &fail);
    bits.add("g03adc" + tag, join(e, cvx, cvy, ncv, fail.code));
  }
}

TEST(SameBits, Discrimination) {
  SameBits bits(table::kTable, "discrimination");
  // Three of the variables, so that every group's covariance is of full rank.
  const int isx[kM] = {1, 1, 1, 0};
  // tri is the packed size of a 3 by 3 triangle, 6, and r holds ng + 1 of them, 24 values.
  constexpr int ng = 3, nvar = 3, tri = nvar * (nvar + 1) / 2;
  for (const bool weighted : {false, true}) {
    const std::string tag = weighted ? " weighted" : " unweighted";
    QelErrorRecord fail{};
    int nig[ng] = {};
    double stat = 0, df = 0, signif = 0;
    std::vector<double> means(ng * nvar), logdet(ng), r((ng + 1) * tri);
    g03dac(kN, kM, kX, kM, isx, nvar, kGroup, ng, weighted ? kW : nullptr, nig, means.data(), nvar, logdet.data(),
           r.data(), &stat, &df, &signif, &fail);
    bits.add("g03dac" + tag, join(means, logdet, r, stat, df, signif, std::vector<int>(nig, nig + ng), fail.code));
    // Only the unweighted means and matrices go on to classification.
    if (weighted) continue;

    // New points to classify.
    constexpr int nobs = 4;
    // The fourth value of each new point belongs to the variable isx leaves out.
    const double xnew[nobs * kM] = {5.0, 3.4, 1.6, 0.0, 6.0, 2.9, 4.4, 0.0, 6.5, 3.0, 5.6, 0.0, 5.7, 3.0, 3.2, 0.0};
    for (const Qel_CovarKind equal : {Qel_EqualCovar, Qel_NotEqualCovar}) {
      const std::string etag = equal == Qel_EqualCovar ? " equal" : " unequal";
      std::vector<double> d(nobs * ng), dm(ng * ng);
      // The first call gives distances from the new points; the second passes no points and gives
      // distances between group means. Both reuse fail, so the points' code is captured before the
      // second call.
      g03dbc(equal, Qel_SamplePoints, nvar, ng, means.data(), nvar, r.data(), nobs, kM, isx, xnew, kM, d.data(), ng,
             &fail);
      const std::vector<double> points = join(d, fail.code);
      g03dbc(equal, Qel_GroupMeans, nvar, ng, means.data(), nvar, r.data(), 0, 0, nullptr, nullptr, 0, dm.data(), ng,
             &fail);
      bits.add("g03dbc" + etag, join(points, dm, fail.code));
      // Every kind of prior, one row per kind of allocation.
      for (const Qel_DiscrimKind type : {Qel_DiscrimEstimate, Qel_DiscrimPredict}) {
        std::vector<double> row;
        for (const Qel_PriorKind priors : {Qel_EqualPrior, Qel_GroupSizePrior, Qel_UserPrior}) {
          // prior is reset each time and recorded after the call along with the other outputs.
          std::vector<double> prior = {0.5, 0.25, 0.25}, p(nobs * ng), atyp(nobs * ng);
          std::vector<int> agroup(nobs);
          g03dcc(type, equal, priors, nvar, ng, nig, means.data(), nvar, r.data(), logdet.data(), nobs, kM, isx, xnew,
                 kM, prior.data(), p.data(), ng, agroup.data(), 1, atyp.data(), &fail);
          row = join(row, prior, p, atyp, agroup, fail.code);
        }
        bits.add("g03dcc" + etag + " " + std::to_string(type), row);
      }
    }
  }
}

// The characters of the dendrogram's lines, each line ended by a 0.
std::vector<int> dendrogram_text(char **out, int lines) {
  std::vector<int> text;
  for (int i = 0; i < lines; ++i) {
    for (const char *c = out[i]; *c != '\0'; ++c) text.push_back(static_cast<unsigned char>(*c));
    text.push_back(0);
  }
  return text;
}

TEST(SameBits, Clustering) {
  SameBits bits(table::kTable, "clustering");
  // nd is 105, the number of pairs among 15 observations.
  constexpr int nd = kN * (kN - 1) / 2;
  // Distances between every third observation over three variables, in
  // every metric and scaling; then the squared distances of all of them
  // over three variables, updated by the fourth.
  std::vector<double> sq(nd);
  const int isx3[kM] = {1, 1, 1, 0};
  for (const Qel_DistanceKind kind : {Qel_DistAbs, Qel_DistEuclid, Qel_DistSquared}) {
    std::vector<double> row;
    for (const Qel_VarScaleKind scale : {Qel_VarScaleStd, Qel_VarScaleRange, Qel_VarScaleUser, Qel_NoVarScale}) {
      QelErrorRecord fail{};
      // With n = 5 and a row stride of 3 * kM, the observations used are the 1st, 4th, 7th, 10th
      // and 13th, giving 10 distances.
      constexpr int n = kN / 3;
      // s is set again for every scaling and recorded after the call along with the other outputs.
      std::vector<double> s = {0.5, 0.25, 2.0, 1.0}, d(n * (n - 1) / 2);
      g03eac(Qel_NoMatUp, kind, scale, n, kM, kX, 3 * kM, isx3, s.data(), d.data(), &fail);
      row = join(row, d, s, fail.code);
    }
    bits.add("g03eac " + std::to_string(kind), row);
  }
  QelErrorRecord fail{};
  std::vector<double> s(kM, 1.0);
  // Squared distances over the first three variables, which the second call, with the update kind
  // and only the fourth variable selected, extends in place to all four.
  g03eac(Qel_NoMatUp, Qel_DistSquared, Qel_NoVarScale, kN, kM, kX, kM, isx3, s.data(), sq.data(), &fail);
  const int isx4[kM] = {0, 0, 0, 1};
  g03eac(Qel_MatUp, Qel_DistSquared, Qel_NoVarScale, kN, kM, kX, kM, isx4, s.data(), sq.data(), &fail);
  bits.add("g03eac update", join(sq, fail.code));

  for (const Qel_ClusterMethod method :
       {Qel_SingleLink, Qel_CompleteLink, Qel_GroupAverage, Qel_Centroid, Qel_Median, Qel_MinVariance}) {
    const std::string tag = " " + std::to_string(method);
    // Each method starts from its own copy of the squared distances, so every method works on the
    // same input.
    std::vector<double> d = sq, cd(kN - 1), dord(kN);
    std::vector<int> low(kN - 1), high(kN - 1), order(kN);
    g03ecc(method, kN, d.data(), low.data(), high.data(), cd.data(), order.data(), dord.data(), &fail);
    bits.add("g03ecc" + tag, join(cd, dord, low, high, order, fail.code));
    // The cluster and dendrogram steps below need the results of a successful clustering.
    if (fail.code != 0) continue;

    // Three clusters, then the clusters below a distance.
    int k = 3;
    double dlevel = 0.0;
    std::vector<int> cluster_of(kN);
    g03ejc(kN, cd.data(), order.data(), dord.data(), &k, &dlevel, cluster_of.data(), &fail);
    const std::vector<double> by_count = join(cluster_of, k, dlevel, fail.code);
    k = 0;
    dlevel = cd[kN / 2];
    cluster_of.assign(kN, 0);
    g03ejc(kN, cd.data(), order.data(), dord.data(), &k, &dlevel, cluster_of.data(), &fail);
    bits.add("g03ejc" + tag, join(by_count, cluster_of, k, dlevel, fail.code));
    if (method != Qel_GroupAverage) continue;
    for (const Qel_DendOrient orient : {Qel_DendNorth, Qel_DendSouth, Qel_DendEast, Qel_DendWest}) {
      char **out = nullptr;
      // Eight steps of an eighth of dord's last entry each.
      const double dstep = dord[kN - 1] / 8.0;
      g03ehc(orient, kN, dord.data(), 0.0, dstep, 8, &out, &fail);
      // North and south dendrograms are read as 8 lines, the count passed above, and east and west
      // ones as one line per observation; a null result is recorded as no text.
      std::vector<int> text = out == nullptr
                                  ? std::vector<int>{}
                                  : dendrogram_text(out, orient == Qel_DendNorth || orient == Qel_DendSouth ? 8 : kN);
      bits.add("g03ehc " + std::to_string(orient), join(text, fail.code));
      // g03xzc releases the dendrogram's lines before the next orientation.
      g03xzc(&out);
    }
  }

  // k-means from three starting centres, unweighted and weighted.
  for (const bool weighted : {false, true}) {
    const std::string tag = weighted ? " weighted" : " unweighted";
    // Three starting centres of four values each, in the layout of kX's rows, updated in place and
    // recorded.
    std::vector<double> centres = {4.5, 3.0, 1.5, 0.3, 6.0, 3.0, 4.5, 1.5, 6.5, 3.0, 5.5, 2.0};
    std::vector<int> cluster_of(kN), size(3);
    std::vector<double> ss(3), cw(3);
    g03efc(kN, kM, kX, kM, kAll, kM, 3, centres.data(), kM, weighted ? kW : nullptr, cluster_of.data(), size.data(),
           ss.data(), cw.data(), 10, &fail);
    bits.add("g03efc" + tag, join(centres, ss, cw, cluster_of, size, fail.code));
  }
}

TEST(SameBits, Scaling) {
  SameBits bits(table::kTable, "scaling");
  // Distances between the last ten observations (two groups that overlap).
  constexpr int n = 10, nd = n * (n - 1) / 2;
  std::vector<double> s(kM, 1.0), d(nd);
  QelErrorRecord fail{};
  g03eac(Qel_NoMatUp, Qel_DistEuclid, Qel_NoVarScale, n, kM, kX + 5 * kM, kM, kAll, s.data(), d.data(), &fail);
  std::vector<double> start;
  for (const Qel_EigValKind roots : {Qel_AllEigVals, Qel_LargeEigVals}) {
    // The inverse iteration draws its start vectors from the basic
    // generator.
    g05cbc(2024);
    std::vector<double> x(n * 2), eval(n);
    g03fac(roots, n, d.data(), 2, x.data(), 2, eval.data(), &fail);
    bits.add("g03fac " + std::to_string(roots), join(x, eval, fail.code));
    // The coordinates from all the roots become the start of the non-metric scaling.
    if (roots == Qel_AllEigVals) start = x;
  }
  // Non-metric scaling from the principal coordinates, with a few
  // missing dissimilarities.
  std::vector<double> dm = d;
  // A value of -1 marks each of these two dissimilarities as missing.
  dm[3] = -1.0;
  dm[17] = -1.0;
  for (const Qel_StressKind type : {Qel_Stress, Qel_SStress}) {
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    o.max_iter = 60;
    // dfit holds 2 * n * (n - 1) values, 180 here.
    std::vector<double> x = start, dfit(2 * n * (n - 1));
    double stress = 0;
    g03fcc(type, n, 2, dm.data(), x.data(), 2, &stress, dfit.data(), &o, &fail);
    bits.add("g03fcc " + std::to_string(type), join(x, stress, fail.code, dfit));
    QelErrorRecord ignore{};
    // e04xzc releases what the options structure holds, so each pass of the loop starts with fresh
    // options.
    e04xzc(&o, "all", &ignore);
  }
}

TEST(SameBits, FactorAnalysisAndRotations) {
  SameBits bits(table::kTable, "factor analysis");
  constexpr int nfac = 2;
  const int isx[kFm] = {1, 1, 1, 1, 1, 1};
  std::vector<double> fl_corr;
  std::vector<double> psi_corr, e_corr;
  for (const Qel_FacMat matrix : {Qel_DataCorr, Qel_DataCovar}) {
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    QelErrorRecord fail{};
    std::vector<double> e(kFm), stat(4), com(kFm), psi(kFm), res(kFm * (kFm - 1) / 2), fl(kFm * nfac);
    g03cac(matrix, kFn, kFm, kF, kFm, kFm, isx, nfac, nullptr, e.data(), stat.data(), com.data(), psi.data(),
           res.data(), fl.data(), nfac, &o, 1e-6, &fail);
    const std::string tag = " " + std::to_string(matrix);
    bits.add("g03cac" + tag, join(e, stat, com, psi, res, fl, fail.code));
    // The correlation results are kept for the rotations and factor scores below.
    if (matrix == Qel_DataCorr) {
      fl_corr = fl;
      psi_corr = psi;
      e_corr = e;
    }
  }

  // Orthomax rotations of the loadings.
  std::vector<double> rotation;
  for (const Qel_RotationLoadingStand stand : {Qel_RoLoadStand, Qel_RoLoadNotStand}) {
    struct Criterion {
      const char *name;
      double g;
    };
    // g values of 1 and 0 are the criteria named varimax and quartimax; 0.5 lies between them.
    for (const Criterion c : {Criterion{"varimax", 1.0}, Criterion{"quartimax", 0.0}, Criterion{"g 0.5", 0.5}}) {
      const double g = c.g;
      QelErrorRecord fail{};
      std::vector<double> fl = fl_corr, flr(kFm * nfac), r(nfac * nfac);
      int iter = -1;
      g03bac(stand, g, kFm, nfac, fl.data(), nfac, flr.data(), r.data(), nfac, 0.0, 50, &iter, &fail);
      const std::string tag = " " + std::to_string(stand) + " " + c.name;
      bits.add("g03bac" + tag, join(flr, r, iter, fail.code));
      // The standardised varimax rotation is the one passed to g03ccc below.
      if (stand == Qel_RoLoadStand && g == 1.0) rotation = r;
    }
  }

  // Factor score coefficients.
  for (const Qel_FacScoreMethod method : {Qel_FacScoreRegsn, Qel_FacScoreBart}) {
    for (const Qel_FacRotation rotate : {Qel_FacRotate, Qel_FacNoRotate}) {
      QelErrorRecord fail{};
      std::vector<double> fs(kFm * nfac);
      // The rotation and its leading dimension are passed only when rotating; otherwise a null
      // pointer and 0.
      g03ccc(method, rotate, kFm, nfac, fl_corr.data(), nfac, psi_corr.data(), e_corr.data(),
             rotate == Qel_FacRotate ? rotation.data() : nullptr, rotate == Qel_FacRotate ? nfac : 0, fs.data(), nfac,
             &fail);
      bits.add("g03ccc " + std::to_string(method) + " " + std::to_string(rotate), join(fs, fail.code));
    }
  }

  // Procrustes rotations of a configuration onto a target.
  constexpr int n = 6, m = 2;
  const double x0[n * m] = {0.5, 1.0, 1.5, 2.5, 3.0, 1.0, 2.0, -0.5, -1.0, 0.5, 0.25, -1.5};
  const double y0[n * m] = {-1.1, 0.4, -2.6, 1.4, -1.1, 2.9, 0.6, 2.1, -0.4, -1.0, 1.6, 0.2};
  for (const Qel_TransNorm stand :
       {Qel_NoTransNorm, Qel_Orig, Qel_OrigCentroid, Qel_Norm, Qel_OrigNorm, Qel_OrigNormCentroid}) {
    std::vector<double> row;
    for (const Qel_RotationScale pscale : {Qel_LsqScale, Qel_NotLsqScale}) {
      QelErrorRecord fail{};
      // x and y are copied from x0 and y0 on every call and recorded after it along with the other
      // outputs.
      std::vector<double> x(x0, x0 + n * m), y(y0, y0 + n * m), yhat(n * m), r(m * m), res(n);
      double alpha = 0, rss = 0;
      // The scale alpha is asked for only with least-squares scaling.
      g03bcc(stand, pscale, n, m, x.data(), m, y.data(), m, yhat.data(), r.data(), m,
             pscale == Qel_LsqScale ? &alpha : nullptr, &rss, res.data(), &fail);
      row = join(row, x, y, yhat, r, res, alpha, rss, fail.code);
    }
    bits.add("g03bcc " + std::to_string(stand), row);
  }
}

TEST(SameBits, BlockDesigns) {
  SameBits bits(table::kTable, "block designs");
  // A completely randomised design, a randomised complete block design, the
  // same plots in four blocks of every fourth plot (blocks of three of the
  // four treatments) and a balanced incomplete block design (four
  // treatments in six blocks of two).
  const double y12[12] = {10.3, 12.5, 13.05, 16.6, 13.0, 11.1, 17.2, 14.15, 16.7, 14.65, 13.8, 11.2};
  // Each treatment number from 1 to 4 appears three times in every design.
  const int it_crd[12] = {1, 2, 3, 4, 2, 3, 4, 1, 3, 4, 1, 2};
  const int it_rcb[12] = {1, 2, 3, 4, 2, 1, 4, 3, 4, 3, 2, 1};
  const int it_bib[12] = {1, 2, 1, 3, 1, 4, 2, 3, 2, 4, 3, 4};
  struct Case {
    const char *name;
    Qel_BlockKind blocks;
    int iblock;
    const int *it;
  };
  std::vector<double> rcb_means, rcb_c;
  double rcb_rdf = 0;
  for (const Case &k :
       {Case{"crd", Qel_NoBlocks, 0, it_crd}, Case{"rcb", Qel_SerialBlocks, 3, it_rcb},
        Case{"rcb parallel", Qel_ParallelBlocks, 4, it_rcb}, Case{"bib", Qel_SerialBlocks, 6, it_bib}}) {
    QelErrorRecord fail{};
    constexpr int nt = 4;
    double grand = 0;
    // anova is read with five columns per row; treat_means and eff have one value per treatment.
    std::vector<double> block_means(k.iblock), treat_means(nt), anova(20), c(nt * nt), resid(12), eff(nt);
    std::vector<int> reps(nt);
    // Block means are requested only when the design has blocks.
    g04bbc(12, y12, k.blocks, k.iblock, nt, k.it, &grand, k.blocks == Qel_NoBlocks ? nullptr : block_means.data(),
           treat_means.data(), anova.data(), c.data(), nt, reps.data(), resid.data(), eff.data(), 0.0, 0, &fail);
    bits.add(std::string("g04bbc ") + k.name,
             join(grand, block_means, treat_means, anova, c, resid, eff, reps, fail.code));
    if (std::strcmp(k.name, "rcb") == 0) {
      rcb_means = treat_means;
      rcb_c = c;
      // anova[2 * 5] is the first entry of anova's third row, which the interval test below passes
      // to g04dbc as rdf.
      rcb_rdf = anova[2 * 5];
    }
  }
  // Blocks only.
  {
    QelErrorRecord fail{};
    double grand = 0;
    std::vector<double> block_means(3), anova(20), resid(12);
    // With one treatment and a null treatment array, every treatment output is null.
    g04bbc(12, y12, Qel_SerialBlocks, 3, 1, nullptr, &grand, block_means.data(), nullptr, anova.data(), nullptr, 1,
           nullptr, resid.data(), nullptr, 0.0, 0, &fail);
    bits.add("g04bbc blocks only", join(grand, block_means, anova, resid, fail.code));
  }

  // Simultaneous intervals for the treatment differences of the blocks.
  for (const Qel_IntervalKind type :
       {Qel_TukeyInterval, Qel_BonferroniInterval, Qel_DunnInterval, Qel_FisherInterval, Qel_ScheffeInterval}) {
    QelErrorRecord fail{};
    // Four treatments give six pairs.
    std::vector<double> lo(6), hi(6);
    std::vector<int> flag(6);
    // The kept standard errors have rows of four, passed as tdc, and the confidence level is 0.95.
    g04dbc(type, 4, rcb_means.data(), rcb_rdf, rcb_c.data(), 4, 0.95, lo.data(), hi.data(), flag.data(), &fail);
    bits.add("g04dbc " + std::to_string(type), join(lo, hi, flag, fail.code));
  }
}

TEST(SameBits, RowColumnDesigns) {
  SameBits bits(table::kTable, "row column designs");
  // A 4 by 4 Latin square, and two replicates of a 3 by 3 one.
  const double y16[16] = {24.5, 21.3, 26.2, 19.8, 22.1, 25.7, 20.4, 27.3,
                          26.9, 19.5, 23.8, 22.6, 20.2, 27.8, 22.9, 25.1};
  const int it16[16] = {1, 2, 3, 4, 2, 3, 4, 1, 3, 4, 1, 2, 4, 1, 2, 3};
  const double y18[18] = {5.2, 6.8, 4.9, 7.1, 5.5, 6.3, 6.0, 4.7, 7.4, 5.8, 7.3, 5.1, 6.9, 6.1, 6.6, 6.4, 5.0, 7.9};
  const int it18[18] = {1, 2, 3, 2, 3, 1, 3, 1, 2, 1, 3, 2, 3, 2, 1, 2, 1, 3};
  struct Case {
    const char *name;
    int nrep, nrow, ncol, nt;
    const double *y;
    const int *it;
  };
  for (const Case &k : {Case{"latin square", 1, 4, 4, 4, y16, it16}, Case{"replicated", 2, 3, 3, 3, y18, it18}}) {
    QelErrorRecord fail{};
    // 16 plots for the Latin square and 18 for the two replicates.
    const int n = k.nrep * k.nrow * k.ncol;
    double grand = 0;
    std::vector<double> treat_means(k.nt), anova(30), c(k.nt * k.nt), rep_means(k.nrep), row_means(k.nrep * k.nrow),
        col_means(k.nrep * k.ncol), resid(n), eff(k.nt);
    std::vector<int> reps(k.nt);
    // Replicate means are requested only when there is more than one replicate.
    g04bcc(k.nrep, k.nrow, k.ncol, k.y, k.nt, k.it, &grand, treat_means.data(), anova.data(), c.data(), k.nt,
           reps.data(), k.nrep > 1 ? rep_means.data() : nullptr, row_means.data(), col_means.data(), resid.data(),
           eff.data(), 0.0, 0, &fail);
    const std::string tag = std::string("g04bcc ") + k.name;
    bits.add(tag, join(grand, treat_means, anova, c, eff, reps, fail.code));
    bits.add(tag + " means residuals", join(rep_means, row_means, col_means, resid));
  }
}

TEST(SameBits, FactorialDesigns) {
  SameBits bits(table::kTable, "factorial designs");
  // A 2 x 3 factorial in two blocks, and a 2 x 2 x 2 factorial replicated
  // twice without blocks.
  const double y12[12] = {18.2, 21.5, 24.1, 19.9, 23.0, 27.6, 17.4, 20.8, 25.3, 18.6, 22.7, 26.1};
  const int lfac2[2] = {2, 3};
  const double y16[16] = {9.1, 11.4, 10.2, 13.8, 8.7, 12.5, 10.9, 15.2, 9.6, 11.0, 10.8, 14.1, 9.0, 12.9, 11.5, 14.7};
  const int lfac3[3] = {2, 2, 2};
  struct Case {
    const char *name;
    int n;
    const double *y;
    int nfac;
    const int *lfac;
    int nblock, inter;
  };
  for (const Case &k : {Case{"2x3 blocks", 12, y12, 2, lfac2, 2, 2}, Case{"2x2x2", 16, y16, 3, lfac3, 0, 3},
                        Case{"2x2x2 main", 16, y16, 3, lfac3, 0, 1}}) {
    QelErrorRecord fail{};
    int rows = 0, cells = 0;
    double *anova = nullptr, *means = nullptr, *effects = nullptr, *se = nullptr, *block_means = nullptr;
    int *ends = nullptr;
    std::vector<double> resid(k.n);
    g04cac(k.n, k.y, k.nfac, k.lfac, k.nblock, k.inter, 0, &rows, &anova, &means, &cells, &effects, &ends, &se,
           &block_means, resid.data(), &fail);
    const std::string tag = std::string("g04cac ") + k.name;
    std::vector<double> table, results;
    if (fail.code == 0) {
      // terms is rows - 3; only after success are the allocated arrays read, five values per anova
      // row.
      const int terms = rows - 3;
      table.assign(anova, anova + 5 * rows);
      results = join(std::vector<double>(means, means + cells), std::vector<double>(effects, effects + cells),
                     std::vector<double>(se, se + terms), std::vector<int>(ends, ends + terms),
                     std::vector<double>(block_means, block_means + (k.nblock > 1 ? k.nblock : 0)), resid);
    }
    bits.add(tag, join(rows, cells, fail.code, table));
    bits.add(tag + " means effects", results);
    // g04czc releases the arrays that g04cac allocated.
    g04czc(&anova, &means, &effects, &ends, &se, &block_means);
  }
}

TEST(SameBits, DummyVariables) {
  SameBits bits(table::kTable, "dummy variables");
  constexpr int n = 9, levels = 4;
  // Every level from 1 to 4 appears at least once among the nine observations.
  const int factor[n] = {1, 3, 2, 4, 1, 2, 4, 3, 1};
  const double v[levels] = {1.0, 2.0, 4.0, 8.0};
  for (const Qel_DummyKind type : {Qel_Poly, Qel_Helmert, Qel_FirstLevel, Qel_LastLevel, Qel_AllLevels}) {
    QelErrorRecord fail{};
    std::vector<double> x(n * levels), counts(levels);
    // The level values v are passed only for the polynomial kind.
    g04eac(type, n, levels, factor, x.data(), levels, type == Qel_Poly ? v : nullptr, counts.data(), &fail);
    bits.add("g04eac " + std::to_string(type), join(x, counts, fail.code));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
