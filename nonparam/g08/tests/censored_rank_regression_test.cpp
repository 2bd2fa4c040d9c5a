// Regression on ranks with right-censored responses (g08rbc): without
// censoring the scores of gamma = 1 are the logistic ones and those of
// gamma = 0 the extreme-value ones, ties included; small censored fits
// worked by hand (log-rank and Peto-Prentice scores); the order of a
// censored value and an equal uncensored one; uninformative samples; the
// properties every fit has (scores summing to 0 and covariances summing
// to the B-diagonal, so that a shifted covariate leaves the estimates
// alone; invariance under increasing transforms and reordering); NaN
// responses; the workspace sizes of large samples.  The argument checks
// are tabled with those of g08rac.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/qel_g08.h"
#include "nonparam/g08/tests/rank_regression_samples.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

struct Problem {
  std::vector<int> nv;
  std::vector<double> y;
  std::vector<double> x;  // nsum rows of p, row-major
  std::vector<int> icen;
  int p = 1;
  double gamma = 1.0;
  double tol = 1e-8;

  int nmax() const { return *std::max_element(nv.begin(), nv.end()); }
};

struct Result {
  std::vector<double> parvar, parest, zin, eta, vapvec;
  std::vector<int> irank;
  QelErrorRecord rec{};
};

// g08rbc, or g08rac with error distribution idist when idist > 0.
Result fit(const Problem &pr, int idist = 0) {
  Result r;
  const int p = pr.p, nmax = pr.nmax(), ns = static_cast<int>(pr.nv.size());
  r.parvar.assign((p + 1) * p, -7.0);
  r.parest.assign(4 * p + 1, -7.0);
  r.zin.assign(nmax, -7.0);
  r.eta.assign(nmax, -7.0);
  r.vapvec.assign(static_cast<std::size_t>(nmax) * (nmax + 1) / 2, -7.0);
  r.irank.assign(nmax, -7);
  if (idist == 0)
    g08rbc(Qel_RowMajor, ns, pr.nv.data(), pr.y.data(), p, pr.x.data(), p, pr.icen.data(), pr.gamma, nmax, pr.tol,
           r.parvar.data(), p, r.irank.data(), r.zin.data(), r.eta.data(), r.vapvec.data(), r.parest.data(), &r.rec);
  else
    g08rac(Qel_RowMajor, ns, pr.nv.data(), pr.y.data(), p, pr.x.data(), p, idist, nmax, pr.tol, r.parvar.data(), p,
           r.irank.data(), r.zin.data(), r.eta.data(), r.vapvec.data(), r.parest.data(), &r.rec);
  return r;
}

Result censored(const Problem &pr) { return fit(pr); }

using qel::testing::expect_ulps_close;

// Three samples with ties (values within 0.1 of a group's first value).
Problem three_samples() {
  Problem pr;
  pr.nv = {6, 4, 5};
  pr.y = {2.5, 0.1, 3.7, 2.55, 4.4, 0.8, 7.0, 5.5, 6.1, 9.2, 1.0, 3.0, 2.0, 3.05, 1.02};
  pr.p = 2;
  pr.x = {1.0, 0.3, 2.0, -1.2, 0.5, 0.7, 3.0, 1.1, -1.0, 2.2, 0.0, -0.4, 1.5, 0.9, 2.5,
          -2.0, 0.2, 1.8, 1.7, 0.6, -0.3, 1.4, 0.8, -0.9, 2.1, 0.1, 1.2, 2.4, -0.6, 1.3};
  pr.icen.assign(15, 0);
  pr.tol = 0.1;
  return pr;
}

// Without censoring, gamma = 1 gives the logistic scores and gamma = 0 the
// extreme-value (cumulative hazard) scores: the two routines agree, the
// averaging over ties included.
TEST(CensoredRankRegression, WithoutCensoringMatchesTheUncensoredScores) {
  struct Case {
    double gamma;
    int idist;
    double tol;
  };
  for (const Case &c : {Case{1.0, 2, 1e-8}, Case{0.0, 3, 1e-8}, Case{1.0, 2, 0.1}, Case{0.0, 3, 0.1}}) {
    SCOPED_TRACE("gamma " + std::to_string(c.gamma) + ", tol " + std::to_string(c.tol));
    Problem pr = three_samples();
    pr.gamma = c.gamma;
    pr.tol = c.tol;
    const Result a = censored(pr), b = fit(pr, c.idist);
    ASSERT_EQ(a.rec.code, 0) << a.rec.message;
    ASSERT_EQ(b.rec.code, 0) << b.rec.message;
    for (std::size_t i = 0; i < a.parest.size(); ++i)
      expect_ulps_close(a.parest[i], b.parest[i], std::max(1.0, std::fabs(b.parest[i])), 256,
                        "parest[" + std::to_string(i) + "]");
    for (std::size_t i = 0; i < a.parvar.size(); ++i)
      expect_ulps_close(a.parvar[i], b.parvar[i], std::max(1.0, std::fabs(b.parvar[i])), 256,
                        "parvar[" + std::to_string(i) + "]");
    // The last sample: scores by observation here, by rank there.
    for (int k = 0; k < 5; ++k) {
      expect_ulps_close(a.zin[k], b.zin[b.irank[k] - 1], 1, 16, "zin");
      expect_ulps_close(a.eta[k], b.eta[b.irank[k] - 1], 1, 16, "eta");
    }
  }
}

// Worked by hand: y = (1, 2, 3), the second censored, x = (0, 1, 3).
//
// gamma = 0 (log-rank): risk sets 3 and 1; uncensored scores H - 1, the
// censored one H: a = (-2/3, 1/3, 1/3); B = (1/3, 1/3, 4/3); covariances
// 1/9 up to the third, whose variance is 10/9.  (B - A) = [2 -1 -1; -1 2
// -1; -1 -1 2] / 9, T = 4/3, M = 14/9, b = 6/7.
//
// gamma = 1 (Peto-Prentice): survivor estimates 3/4 and 3/8; uncensored
// scores 1 - 2 S, the censored 1 - S: a = (-1/2, 1/4, 1/4); B = (3/10,
// 3/20, 7/20); A = [12 6 6; 6 3 3; 6 3 19] / 80.  (B - A) = [12 -6 -6;
// -6 9 -3; -6 -3 9] / 80, T = 1, M = 9/10, b = 10/9.
TEST(CensoredRankRegression, SmallFitsWorkedByHand) {
  struct Case {
    double gamma;
    double t, m;
    double zin[3], eta[3], vapvec[6];
  };
  const Case cases[] = {
      {0.0, 4.0 / 3, 14.0 / 9, {-2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 1.0 / 3, 4.0 / 3},
       {1.0 / 9, 1.0 / 9, 1.0 / 9, 1.0 / 9, 1.0 / 9, 10.0 / 9}},
      {1.0, 1.0, 0.9, {-0.5, 0.25, 0.25}, {0.3, 0.15, 0.35},
       {12.0 / 80, 6.0 / 80, 3.0 / 80, 6.0 / 80, 3.0 / 80, 19.0 / 80}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("gamma " + std::to_string(c.gamma));
    Problem pr;
    pr.nv = {3};
    pr.y = {1.0, 2.0, 3.0};
    pr.x = {0.0, 1.0, 3.0};
    pr.icen = {0, 1, 0};
    pr.gamma = c.gamma;
    const Result r = censored(pr);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    EXPECT_EQ(r.irank, (std::vector<int>{1, 1, 2}));
    for (int k = 0; k < 3; ++k) {
      expect_ulps_close(r.zin[k], c.zin[k], 1, 4, "zin");
      expect_ulps_close(r.eta[k], c.eta[k], 1, 4, "eta");
    }
    for (int k = 0; k < 6; ++k) expect_ulps_close(r.vapvec[k], c.vapvec[k], 1, 8, "vapvec");
    const double b = c.t / c.m;
    expect_ulps_close(r.parest[0], c.t, c.t, 8, "T");
    expect_ulps_close(r.parest[1], b, b, 16, "b");
    expect_ulps_close(r.parest[2], c.t * b, c.t * b, 16, "statistic");
    expect_ulps_close(r.parest[3], std::sqrt(1 / c.m), 1, 16, "se");
    expect_ulps_close(r.parvar[0], c.m, c.m, 8, "M");
    expect_ulps_close(r.parvar[1], 1 / c.m, 1 / c.m, 16, "M^-1");
  }
}

// A censored value equal to an uncensored one goes after it; one only
// within tol of it keeps its place, here before every uncensored value,
// with score, B-diagonal and covariances 0.
TEST(CensoredRankRegression, CensoredValueBesideAnUncensoredOne) {
  Problem pr;
  pr.nv = {4};
  pr.x = {0.0, 1.0, 3.0, 2.0};
  pr.icen = {1, 0, 0, 0};
  pr.gamma = 0.0;
  pr.tol = 1e-3;
  pr.y = {2.0, 2.0, 3.0, 4.0};
  Result r = censored(pr);
  ASSERT_EQ(r.rec.code, 0);
  EXPECT_EQ(r.irank, (std::vector<int>{1, 1, 2, 3}));
  // Risk sets 4, 2, 1: the censored observation's score is H = 1/4.
  expect_ulps_close(r.zin[0], 0.25, 1, 2, "censored score");

  pr.y = {1.9999, 2.0, 3.0, 4.0};
  r = censored(pr);
  ASSERT_EQ(r.rec.code, 0);
  EXPECT_EQ(r.irank, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(r.zin[0], 0.0);
  EXPECT_EQ(r.eta[0], 0.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(r.vapvec[qel::qel_rank_packed_at(1, k)], 0.0);
  // The other three are then an untied sample of three: log-rank scores.
  expect_ulps_close(r.zin[1], 1.0 / 3 - 1, 1, 2, "first uncensored");
  expect_ulps_close(r.zin[3], 1.0 / 3 + 1.0 / 2 + 1 - 1, 1, 2, "last uncensored");
}

// Samples without information: all censored, or every uncensored value
// within tol of the smallest.  They add nothing; when every sample is
// such, QE_OBSERVATIONS with parvar and parest zero.  One uncensored value
// without ties is informative.
TEST(CensoredRankRegression, UninformativeSamples) {
  Problem pr;
  pr.nv = {3, 4};
  pr.y = {1.0, 2.0, 3.0, 1.0, 1.05, 1.08, 5.0};
  pr.x = {0.0, 1.0, 3.0, 2.0, -1.0, 4.0, 0.5};
  pr.icen = {1, 1, 1, 0, 0, 0, 1};
  pr.tol = 0.1;
  for (double gamma : {0.0, 0.5, 1.0}) {
    pr.gamma = gamma;
    const Result r = censored(pr);
    EXPECT_EQ(r.rec.code, QE_OBSERVATIONS);
    EXPECT_EQ(r.rec.errnum, 3);
    EXPECT_STREQ(r.rec.message, "QE_OBSERVATIONS:\n    All the observations were adjudged to be tied.");
    for (double v : r.parest) EXPECT_EQ(v, 0.0);
    for (double v : r.parvar) EXPECT_EQ(v, 0.0);
  }
  // The all-censored sample beside an informative one adds nothing.
  Problem one = pr;
  one.y = {1.0, 2.0, 3.0, 1.0, 2.0, 3.0, 5.0};
  one.icen = {1, 1, 1, 0, 0, 1, 1};
  const Result with = censored(one);
  ASSERT_EQ(with.rec.code, 0) << with.rec.message;
  Problem alone;
  alone.nv = {4};
  alone.y = {1.0, 2.0, 3.0, 5.0};
  alone.x = {2.0, -1.0, 4.0, 0.5};
  alone.icen = {0, 0, 1, 1};
  alone.tol = 0.1;
  alone.gamma = pr.gamma;
  const Result a = censored(alone);
  ASSERT_EQ(a.rec.code, 0);
  EXPECT_EQ(with.parest, a.parest);

  // One uncensored observation, censored ones after it.
  Problem single;
  single.nv = {3};
  single.y = {1.0, 2.0, 3.0};
  single.x = {0.0, 1.0, 3.0};
  single.icen = {1, 0, 1};
  single.gamma = 0.0;
  const Result s = censored(single);
  EXPECT_EQ(s.rec.code, 0) << s.rec.message;
  // Risk set of 2: scores 0, -1/2, 1/2.
  expect_ulps_close(s.parest[0], -0.5 * 1.0 + 0.5 * 3.0, 1, 4, "T");
}

// The cumulative-hazard scores hold up to gamma = 0.0001 inclusive; the
// product scores start above it.
TEST(CensoredRankRegression, GammaThreshold) {
  Problem pr;
  pr.nv = {5};
  pr.y = {1.0, 2.0, 3.0, 4.0, 5.0};
  pr.x = {0.5, 2.0, -1.0, 3.0, 1.0};
  pr.icen = {0, 1, 0, 0, 1};
  pr.gamma = 0.0;
  const Result zero = censored(pr);
  pr.gamma = 0.0001;
  const Result at = censored(pr);
  pr.gamma = 0.00010001;
  const Result above = censored(pr);
  ASSERT_EQ(zero.rec.code, 0);
  ASSERT_EQ(above.rec.code, 0);
  EXPECT_EQ(zero.parest, at.parest);
  EXPECT_EQ(zero.zin, at.zin);
  EXPECT_NE(zero.zin, above.zin);
}

// Every fit: the scores of a sample sum to 0 and the covariances of each
// score sum to its B-diagonal value, so a covariate shifted by a constant
// leaves the estimates as they were; an increasing transform of the
// responses changes nothing; reversing each sample with its covariates
// leaves T, M and the estimates.  Censored observations before, between
// and after tie groups, including one between the members of a group.
TEST(CensoredRankRegression, Invariances) {
  Problem base = three_samples();
  base.icen = {0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1};
  // Sample 3 (1.0c, 3.0, 2.0, 3.05, 1.02c): a tie group {3.0, 3.05}.
  // Sample 1 (2.5, 0.1c, 3.7, 2.55c, 4.4, 0.8): 0.1 censored before all.
  // A group with a censored value between its members:
  base.y[1] = 2.52;
  base.icen[1] = 1;
  base.y[3] = 2.55;
  base.icen[3] = 0;
  for (double gamma : {0.0, 0.3, 1.0, 2.5}) {
    SCOPED_TRACE("gamma " + std::to_string(gamma));
    Problem pr = base;
    pr.gamma = gamma;
    const Result r = censored(pr);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    const int p = pr.p;

    // The last sample's scores sum to 0 and its rows of (B - A) to 0.
    const int m = pr.nv.back();
    double zsum = 0.0;
    for (int k = 0; k < m; ++k) zsum += r.zin[k];
    EXPECT_LE(std::fabs(zsum), 64 * DBL_EPSILON);
    for (int k = 1; k <= m; ++k) {
      double row = r.eta[k - 1];
      for (int l = 1; l <= m; ++l) row -= r.vapvec[qel::qel_rank_packed_at(k, l)];
      EXPECT_LE(std::fabs(row), 256 * DBL_EPSILON * (1 + 1 / std::max(gamma, 1.0))) << "row " << k;
    }

    Problem shifted = pr;
    for (std::size_t i = 0; i < pr.y.size(); ++i) shifted.x[i * p] -= 7.0;
    const Result s = censored(shifted);
    ASSERT_EQ(s.rec.code, 0);
    const double bscale = std::max(std::fabs(r.parest[p]), std::fabs(r.parest[p + 1]));
    for (int i = p; i < 2 * p; ++i) expect_ulps_close(s.parest[i], r.parest[i], bscale, 4096, "b after a shift");

    Problem transformed = pr;
    for (double &v : transformed.y) v = 2.0 * v + 1.0;
    transformed.tol = 2.0 * pr.tol;
    const Result t = censored(transformed);
    ASSERT_EQ(t.rec.code, 0);
    EXPECT_EQ(t.parest, r.parest);
    EXPECT_EQ(t.irank, r.irank);

    Problem reversed = pr;
    reversed.y = qel::testing::reverse_each_sample(pr.y, pr.nv, 1);
    reversed.icen = qel::testing::reverse_each_sample(pr.icen, pr.nv, 1);
    reversed.x = qel::testing::reverse_each_sample(pr.x, pr.nv, p);
    const Result o = censored(reversed);
    ASSERT_EQ(o.rec.code, 0);
    for (std::size_t i = 0; i < r.parest.size(); ++i)
      expect_ulps_close(o.parest[i], r.parest[i], std::max(1.0, std::fabs(r.parest[i])), 256, "parest");
    for (int k = 0; k < m; ++k) EXPECT_EQ(o.irank[k], r.irank[m - 1 - k]);
  }
}

// The workspace query: 4 NMAX integers, held at INT_MAX when the product
// leaves the int range (no allocator grants that many), and (IP + 1) NMAX
// doubles formed in 64 bits; the routine then reports QE_ALLOC_FAIL.
TEST(CensoredRankRegression, LargeSampleSizes) {
  const int nmax = (1 << 30) + 1;
  const int mode = 1, ns = 1, nsum = 3, ip = 3, npvar = 4, nx = 3, lwork = 1;
  const int nv = 3;
  double work = 0.0, tol = 1e-6, gamma = 1.0;
  int iwork = 0, ifail = 1;
  qel::QelCodedError errbuf = {};
  qel::G08RBF(&mode, &ns, &nv, &nsum, nullptr, &ip, nullptr, &nx, nullptr, &gamma, &nmax, &tol, nullptr, &npvar,
              nullptr, nullptr, nullptr, nullptr, nullptr, &work, &lwork, &iwork, errbuf, qel::kCodedErrorLength,
              &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(work, 4.0 * nmax);
  EXPECT_EQ(iwork, INT_MAX);

  const int nvs[] = {3}, icen[] = {0, 0, 0};
  const double y[] = {1, 2, 3}, x[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double parvar[12], parest[13], zin[3], eta[3], vapvec[6];
  int irank[3];
  QelErrorRecord rec{};
  g08rbc(Qel_RowMajor, 1, nvs, y, 3, x, 3, icen, 1.0, nmax, 1e-6, parvar, 3, irank, zin, eta, vapvec, parest, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << rec.message;
}

// A NaN response, censored or not, in a sample that contributes: T and M
// become NaN, reported as an information matrix that cannot be inverted.
TEST(CensoredRankRegression, NotANumberInTheData) {
  for (int code : {0, 1}) {
    for (double gamma : {0.0, 1.0}) {
      Problem pr;
      pr.nv = {5};
      pr.y = {1.0, NAN, 3.0, 2.0, 5.0};
      pr.x = {0.5, 2.0, -1.0, 3.0, 1.0};
      pr.icen = {0, code, 0, 1, 0};
      pr.gamma = gamma;
      const Result r = censored(pr);
      EXPECT_EQ(r.rec.code, QE_MAT_ILL_DEFINED);
      EXPECT_TRUE(std::isnan(r.parest[0]));
      EXPECT_TRUE(std::isnan(r.parvar[0]));
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
