// Regression on ranks (g08rac): whole fits against a separate 40-digit
// transcription, the scores of untied samples against the exact moments of
// Normal and uniform order statistics, fits worked by hand, invariances
// (a shift of a covariate, a monotone transform of the responses, the order
// of the observations), the handling of ties and of samples of equal size,
// the argument checks and the workspace sizes of large samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/qel_g08.h"
#include "nonparam/g08/tests/rank_regression_reference.h"
#include "nonparam/g08/tests/rank_regression_samples.h"
#include "testing/compare.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::rank_regression;

// One problem and everything g08rac returns for it.
struct Problem {
  std::vector<int> nv;
  std::vector<double> y;
  std::vector<double> x;  // nsum rows of p, row-major
  int p = 1;
  int idist = 2;
  double tol = 1e-8;

  int nsum() const { return static_cast<int>(y.size()); }
  int nmax() const { return *std::max_element(nv.begin(), nv.end()); }
};

struct Result {
  std::vector<double> parvar, parest, zin, eta, vapvec;
  std::vector<int> irank;
  QelErrorRecord rec{};

  // M(i, j) and M^-1(i, j), 1-based, from the row-major parvar of p columns.
  double m(int i, int j, int p) const { return parvar[(std::min(i, j) - 1) * p + std::max(i, j) - 1]; }
  double minv(int i, int j, int p) const { return parvar[std::max(i, j) * p + std::min(i, j) - 1]; }
};

Result run(const Problem &pr, Qel_StorageOrder order = Qel_RowMajor) {
  Result r;
  const int p = pr.p, nmax = pr.nmax(), nsum = pr.nsum();
  r.parest.assign(4 * p + 1, -7.0);
  r.zin.assign(nmax, -7.0);
  r.eta.assign(nmax, -7.0);
  r.vapvec.assign(static_cast<std::size_t>(nmax) * (nmax + 1) / 2, -7.0);
  r.irank.assign(nmax, -7);
  if (order == Qel_RowMajor) {
    r.parvar.assign((p + 1) * p, -7.0);
    g08rac(order, static_cast<int>(pr.nv.size()), pr.nv.data(), pr.y.data(), p, pr.x.data(), p, pr.idist, nmax,
           pr.tol, r.parvar.data(), p, r.irank.data(), r.zin.data(), r.eta.data(), r.vapvec.data(),
           r.parest.data(), &r.rec);
  } else {
    // Column-major with strides larger than needed; parvar comes back
    // row-major for the checks.
    const int ldx = nsum + 2, ldp = p + 3;
    std::vector<double> xc(static_cast<std::size_t>(ldx) * p, 99.0), pc(static_cast<std::size_t>(ldp) * p, 99.0);
    for (int i = 0; i < nsum; ++i)
      for (int j = 0; j < p; ++j) xc[j * ldx + i] = pr.x[i * p + j];
    g08rac(order, static_cast<int>(pr.nv.size()), pr.nv.data(), pr.y.data(), p, xc.data(), ldx, pr.idist, nmax,
           pr.tol, pc.data(), ldp, r.irank.data(), r.zin.data(), r.eta.data(), r.vapvec.data(), r.parest.data(),
           &r.rec);
    // The whole array is cleared, the rows beyond p + 1 included.
    for (int j = 0; j < p; ++j)
      for (int i = p + 1; i < ldp; ++i) EXPECT_EQ(pc[j * ldp + i], 0.0) << i << "," << j;
    r.parvar.assign((p + 1) * p, 0.0);
    for (int i = 0; i <= p; ++i)
      for (int j = 0; j < p; ++j) r.parvar[i * p + j] = pc[j * ldp + i];
  }
  return r;
}

Problem from_fit(const ref::Fit &f) {
  Problem pr;
  pr.nv.assign(f.nv, f.nv + f.ns);
  int nsum = 0;
  for (int v : pr.nv) nsum += v;
  pr.y.assign(f.y, f.y + nsum);
  pr.x.assign(f.x, f.x + nsum * f.p);
  pr.p = f.p;
  pr.idist = f.idist;
  pr.tol = f.tol;
  return pr;
}

using qel::testing::expect_ulps_close;

double max_abs(const double *v, int n) {
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Whole fits: T, b, the statistic, the standard errors and standardised
// estimates, M and M^-1, in both storage orders.  Each block is measured
// against its largest element; the bound is that of the accumulation and
// of the refined inverse of a well-conditioned M.
TEST(RankRegression, FitsAgainstTheTranscription) {
  for (const ref::Fit &f : ref::kFits) {
    for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE(std::string(f.name) + (order == Qel_RowMajor ? ", row-major" : ", column-major"));
      const Problem pr = from_fit(f);
      const Result r = run(pr, order);
      ASSERT_EQ(r.rec.code, 0) << r.rec.message;
      const int p = f.p;
      const int blocks[][2] = {{0, p}, {p, p}, {2 * p, 1}, {2 * p + 1, p}, {3 * p + 1, p}};
      for (const auto &b : blocks) {
        const double scale = max_abs(f.parest + b[0], b[1]);
        for (int i = b[0]; i < b[0] + b[1]; ++i)
          expect_ulps_close(r.parest[i], f.parest[i], scale, 64, "parest[" + std::to_string(i) + "]");
      }
      const double ms = max_abs(f.m, p * p), mis = max_abs(f.minv, p * p);
      for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= p; ++j) {
          expect_ulps_close(r.m(i, j, p), f.m[(i - 1) * p + j - 1], ms, 32, "M");
          expect_ulps_close(r.minv(i, j, p), f.minv[(i - 1) * p + j - 1], mis, 64, "M^-1");
        }
    }
  }
}

// Worked by hand, logistic scores of three untied values: a = (-1/2, 0,
// 1/2), A(i, j) = j (4 - i) / 20 for j <= i, B = 2 A(i, i), so (B - A) =
// [3 -2 -1; -2 4 -2; -1 -2 3] / 20.  With x = (0, 1, 3): T = 3/2, M =
// 19/20, b = 30/19, T'M^-1 T = 45/19, se = sqrt(20/19).
//
// The first two values tied: a = (-1/4, -1/4, 1/2); their variances become
// 7/40 + 1/16 = 19/80, their covariance 1/10 - 1/16 = 3/80, each one's
// covariance with the third 3/40; B = (7/20, 7/20, 6/20).  (B - A) =
// [9 -3 -6; -3 9 -6; -6 -6 12] / 80, T = 5/4, M = 81/80, b = 100/81.
TEST(RankRegression, SmallFitsWorkedByHand) {
  struct Case {
    const char *name;
    std::vector<double> y;
    double t, m, b;
    std::vector<double> zin, eta;
  };
  const Case cases[] = {
      {"untied", {1.0, 2.0, 3.0}, 1.5, 19.0 / 20, 30.0 / 19, {-0.5, 0.0, 0.5}, {0.3, 0.4, 0.3}},
      {"first two tied", {1.0, 1.0, 3.0}, 1.25, 81.0 / 80, 100.0 / 81, {-0.25, -0.25, 0.5}, {0.35, 0.35, 0.3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Problem pr;
    pr.nv = {3};
    pr.y = c.y;
    pr.x = {0.0, 1.0, 3.0};
    const Result r = run(pr);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    expect_ulps_close(r.parest[0], c.t, c.t, 4, "T");
    expect_ulps_close(r.parest[1], c.b, c.b, 8, "b");
    expect_ulps_close(r.parest[2], c.t * c.b, c.t * c.b, 8, "statistic");
    expect_ulps_close(r.parest[3], std::sqrt(1 / c.m), 1, 8, "se");
    expect_ulps_close(r.parest[4], c.b * std::sqrt(c.m), c.b, 8, "standardised");
    expect_ulps_close(r.parvar[0], c.m, c.m, 4, "M");
    expect_ulps_close(r.parvar[1], 1 / c.m, 1, 8, "M^-1");
    for (int k = 0; k < 3; ++k) {
      expect_ulps_close(r.zin[k], c.zin[k], 1, 2, "zin");
      expect_ulps_close(r.eta[k], c.eta[k], 1, 2, "eta");
    }
  }
}

// The scores of an untied sample of five: the logistic ones exact (moments
// of uniform order statistics), the Normal ones within the accuracy of the
// approximations to the expected order statistics and their covariances
// (at n = 5 and 10 the means are off by up to 5.5e-5, the covariances by
// up to 1.7e-4).
TEST(RankRegression, ScoresOfUntiedSamples) {
  Problem pr;
  pr.nv = {5};
  pr.y = {3.0, 1.0, 4.0, 1.5, 9.0};
  pr.x = {1.0, -2.0, 0.5, 3.0, 2.0};
  pr.idist = 2;
  Result r = run(pr);
  ASSERT_EQ(r.rec.code, 0);
  const int want_rank[] = {3, 1, 4, 2, 5};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(r.irank[k], want_rank[k]);
    expect_ulps_close(r.zin[k], ref::kLogisticScores5[k], 1, 2, "logistic score");
    expect_ulps_close(r.eta[k], ref::kLogisticEta5[k], ref::kLogisticEta5[k], 4, "logistic B");
  }
  for (int k = 0; k < 15; ++k) expect_ulps_close(r.vapvec[k], ref::kLogisticCov5[k], ref::kLogisticCov5[k], 4, "A");

  pr.idist = 1;
  r = run(pr);
  ASSERT_EQ(r.rec.code, 0);
  double worst_mean = 0, worst_cov = 0;
  for (int k = 0; k < 5; ++k) {
    worst_mean = std::max(worst_mean, std::fabs(r.zin[k] - ref::kNormalMeans5[k]));
    EXPECT_EQ(r.eta[k], 1.0);
  }
  for (int k = 0; k < 15; ++k) worst_cov = std::max(worst_cov, std::fabs(r.vapvec[k] - ref::kNormalCov5[k]));
  EXPECT_LT(worst_mean, 1e-4);
  EXPECT_LT(worst_cov, 4e-4) << worst_cov;

  pr.nv = {10};
  pr.y = {0.3, -1.2, 2.2, 0.9, -0.1, 1.7, -2.5, 0.0, 1.1, -0.7};
  pr.x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  r = run(pr);
  ASSERT_EQ(r.rec.code, 0);
  for (int k = 0; k < 10; ++k)
    EXPECT_NEAR(r.zin[k], ref::kNormalMeans10[k], 1e-4) << k;
}

// Logistic covariances of a sample of 1300: the denominator (n+1)^2 (n+2)
// is beyond the int range and must be exact.
TEST(RankRegression, LogisticCovarianceOfALargeSample) {
  Problem pr;
  const int n = 1300;
  pr.nv = {n};
  for (int i = 0; i < n; ++i) {
    pr.y.push_back(std::fmod(i * 0.6180339887, 1.0));
    pr.x.push_back(std::fmod(i * 0.4142135623, 1.0));
  }
  const Result r = run(pr);
  ASSERT_EQ(r.rec.code, 0);
  for (const ref::CovPick &c : ref::kLogisticCov1300)
    expect_ulps_close(r.vapvec[qel::qel_rank_packed_at(c.i, c.j)], c.value, c.value, 8,
                      std::to_string(c.i) + "," + std::to_string(c.j));
}

// Double-exponential scores of a sample of 2000: the binomial coefficients
// overflow and exp(-0.6931471805 n) underflows, their products do not; the
// scores stay finite and right (measured against the scores' unit scale,
// since those near the middle rank are differences of nearly equal sums).
TEST(RankRegression, DoubleExponentialScoresOfALargeSample) {
  Problem pr;
  const int n = 2000;
  pr.nv = {n};
  pr.idist = 4;
  for (int i = 0; i < n; ++i) {
    pr.y.push_back(i);
    pr.x.push_back(std::fmod(i * 0.4142135623, 1.0));
  }
  const Result r = run(pr);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  for (const ref::ScorePick &c : ref::kDoubleExp2000) {
    expect_ulps_close(r.zin[c.rank - 1], c.score, 1, 64, "score of rank " + std::to_string(c.rank));
    expect_ulps_close(r.eta[c.rank - 1], c.eta, std::fabs(c.eta), 1024, "B of rank " + std::to_string(c.rank));
  }
  for (double v : r.parest) EXPECT_TRUE(std::isfinite(v));
}

// Shifting a covariate, transforming the responses by an increasing
// function and reordering the observations within their samples leave the
// fit as it was.
TEST(RankRegression, Invariances) {
  for (int idist = 1; idist <= 4; ++idist) {
    SCOPED_TRACE("idist " + std::to_string(idist));
    Problem pr;
    pr.nv = {6, 4, 5};
    pr.y = {2.5, 0.1, 3.7, 1.9, 4.4, 0.8, 7.0, 5.5, 6.1, 9.2, 1.0, 3.0, 2.0, 5.0, 4.0};
    pr.p = 2;
    pr.x = {1.0, 0.3, 2.0, -1.2, 0.5, 0.7, 3.0, 1.1, -1.0, 2.2, 0.0, -0.4, 1.5, 0.9, 2.5, -2.0,
            0.2,  1.8, 1.7, 0.6, -0.3, 1.4, 0.8, -0.9, 2.1, 0.1, 1.2, 2.4, -0.6, 1.3};
    pr.idist = idist;
    const Result base = run(pr);
    ASSERT_EQ(base.rec.code, 0) << base.rec.message;
    const int p = pr.p;
    const double bscale = max_abs(base.parest.data() + p, p);

    // A shift leaves b alone where the scores sum to 0 and each row of the
    // covariances sums to the B-diagonal value.  The approximate Normal
    // covariances do so only to about 1e-3, and the double exponential's
    // stored ln 2 (0.6931471805) moves its sums by about n 6e-11.
    if (idist != 1) {
      Problem shifted = pr;
      for (int i = 0; i < pr.nsum(); ++i) shifted.x[i * p + 1] += 10.0;
      const Result s = run(shifted);
      ASSERT_EQ(s.rec.code, 0);
      const double ulps = idist == 4 ? 1e-8 / DBL_EPSILON : 4096;
      for (int i = p; i < 2 * p; ++i) expect_ulps_close(s.parest[i], base.parest[i], bscale, ulps, "b after a shift");
    }

    Problem transformed = pr;
    for (double &v : transformed.y) v = std::exp(v) + 3.0;
    const Result t = run(transformed);
    ASSERT_EQ(t.rec.code, 0);
    EXPECT_EQ(t.parest, base.parest);
    EXPECT_EQ(t.parvar, base.parvar);
    EXPECT_EQ(t.irank, base.irank);

    // Each sample reversed, its covariates with it.
    Problem reordered = pr;
    reordered.y = qel::testing::reverse_each_sample(pr.y, pr.nv, 1);
    reordered.x = qel::testing::reverse_each_sample(pr.x, pr.nv, p);
    const Result o = run(reordered);
    ASSERT_EQ(o.rec.code, 0);
    for (int i = 0; i < 4 * p + 1; ++i)
      expect_ulps_close(o.parest[i], base.parest[i], std::max(1.0, std::fabs(base.parest[i])), 64, "parest");
    for (std::size_t i = 0; i < base.parvar.size(); ++i)
      expect_ulps_close(o.parvar[i], base.parvar[i], std::max(1.0, std::fabs(base.parvar[i])), 64, "parvar");
    const int last = pr.nv.back();
    for (int k = 0; k < last; ++k) EXPECT_EQ(o.irank[k], base.irank[last - 1 - k]);
  }
}

// Ties: each value is compared with its group's first value (1.0, 1.4, 1.8
// with tol 0.5 make the group {1.0, 1.4}); samples of one size share their
// scores but not their ties; an all-tied sample adds nothing; every sample
// all tied is QE_OBSERVATIONS with parvar and parest zero.
TEST(RankRegression, TiesAndSamplesOfEqualSize) {
  {
    Problem pr;
    pr.nv = {3};
    pr.y = {1.8, 1.0, 1.4};
    pr.x = {0.0, 1.0, 3.0};
    pr.tol = 0.5;
    const Result r = run(pr);
    ASSERT_EQ(r.rec.code, 0);
    // Logistic scores (-1/2, 0, 1/2): ranks 1 and 2 averaged, rank 3 alone.
    EXPECT_EQ(r.zin[0], -0.25);
    EXPECT_EQ(r.zin[1], -0.25);
    EXPECT_EQ(r.zin[2], 0.5);
  }
  // A sample of size 3 with ties, then one of the same size without: the
  // fit equals the sum of the two fitted alone.
  Problem tied, untied, both;
  tied.nv = {3};
  tied.y = {1.0, 1.0, 3.0};
  tied.x = {0.0, 1.0, 3.0};
  untied.nv = {3};
  untied.y = {2.0, 1.0, 3.0};
  untied.x = {2.0, 5.0, 1.0};
  both.nv = {3, 3};
  both.y = {1.0, 1.0, 3.0, 2.0, 1.0, 3.0};
  both.x = {0.0, 1.0, 3.0, 2.0, 5.0, 1.0};
  const Result a = run(tied), b = run(untied), ab = run(both);
  ASSERT_EQ(ab.rec.code, 0);
  expect_ulps_close(ab.parest[0], a.parest[0] + b.parest[0], 2, 4, "T");
  expect_ulps_close(ab.parvar[0], a.parvar[0] + b.parvar[0], 2, 4, "M");
  // The last sample taken is the second: its untied scores remain.
  EXPECT_EQ(ab.zin, b.zin);
  EXPECT_EQ(ab.irank, b.irank);

  // Sizes 2, 3, 2: the second sample of size 2 is taken right after the
  // first, so the last taken is the sample of 3.
  Problem order;
  order.nv = {2, 3, 2};
  order.y = {1.0, 2.0, 5.0, 4.0, 6.0, 8.0, 7.0};
  order.x = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  const Result o = run(order);
  ASSERT_EQ(o.rec.code, 0);
  EXPECT_EQ((std::vector<int>{2, 1, 3}), o.irank);

  // All tied: every sample within tol.
  Problem all = both;
  all.tol = 10.0;
  const Result t = run(all);
  EXPECT_EQ(t.rec.code, QE_OBSERVATIONS);
  EXPECT_EQ(t.rec.errnum, 3);
  EXPECT_STREQ(t.rec.message, "QE_OBSERVATIONS:\n    All the observations were adjudged to be tied.");
  for (double v : t.parest) EXPECT_EQ(v, 0.0);
  for (double v : t.parvar) EXPECT_EQ(v, 0.0);
}

// A sample of one adds nothing for the first three distributions; for the
// double exponential B(1) = 2 exp(-0.6931471805), a small multiple of x x'.
TEST(RankRegression, SampleOfOne) {
  Problem pr;
  pr.nv = {3, 1};
  pr.y = {1.0, 2.0, 3.0, 5.0};
  pr.x = {0.0, 1.0, 3.0, 2.0};
  for (int idist = 2; idist <= 4; ++idist) {
    pr.idist = idist;
    Problem alone = pr;
    alone.nv = {3};
    alone.y.pop_back();
    alone.x.pop_back();
    const Result r = run(pr), a = run(alone);
    ASSERT_EQ(r.rec.code, 0);
    // For the double exponential the single score is 0 and A(1, 1) = 1, so
    // B - A = 2 exp(-0.6931471805) - 1 for x = 2: M grows by 4 times that.
    const double grow = idist == 4 ? 4.0 * (2.0 * std::exp(-0.6931471805) - 1.0) : 0.0;
    expect_ulps_close(r.parvar[0], a.parvar[0] + grow, 1, 8, "M, idist " + std::to_string(idist));
    EXPECT_EQ(r.parest[0], a.parest[0]);
  }
}

// The checks of both routines and their workers' failures as the routines
// report them, in the order in which they are made: the rows both share,
// then those of each routine's own arguments.
TEST(RankRegression, Failures) {
  static const int kNv[] = {3, 2};
  static const double kY[] = {1.0, 2.0, 3.0, 2.0, 1.0};
  static const double kX[] = {1.0, 0.0, 2.0, 1.0, 0.5, 3.0, 1.5, -1.0, 2.5, 1.0};
  static const double kConstantColumn[] = {1.0, 3.0, 2.0, 3.0, 0.5, 3.0, 1.5, 3.0, 2.5, 3.0};
  static const double kConstantFirst[] = {-2.5, 1.0, -2.5, 1.0, -2.5, 3.0, -2.5, -1.0, -2.5, 1.0};
  static const int kIcen[] = {0, 1, 0, 0, 0};
  static const int kBadIcen[] = {0, 2, 0, -1, 0};
  struct Args {
    bool censored = false;  // g08rbc, else g08rac
    Qel_StorageOrder order = Qel_RowMajor;
    int ns = 2;
    const int *nv = kNv;
    const double *y = kY;
    int p = 2;
    const double *x = kX;
    int pdx = 2;
    const int *icen = kIcen;
    double gamma = 1.0;
    int idist = 2, nmax = 3;
    double tol = 1e-6;
    bool parvar = true;
    int pdparvar = 2;
    bool irank = true, zin = true, eta = true, vapvec = true, parest = true;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  using Row = qel::testing::FailureRow<Args, qel::testing::Reported>;
  const auto call = [](Args &a) {
    std::vector<double> parvar(64, -1.0), zin(8), eta(8), vapvec(64), parest(16);
    std::vector<int> irank(8);
    QelErrorRecord rec{};
    double *pv = a.parvar ? parvar.data() : nullptr;
    int *ir = a.irank ? irank.data() : nullptr;
    double *z = a.zin ? zin.data() : nullptr, *e = a.eta ? eta.data() : nullptr;
    double *v = a.vapvec ? vapvec.data() : nullptr, *pe = a.parest ? parest.data() : nullptr;
    if (a.censored)
      g08rbc(a.order, a.ns, a.nv, a.y, a.p, a.x, a.pdx, a.icen, a.gamma, a.nmax, a.tol, pv, a.pdparvar, ir, z, e, v,
             pe, &rec);
    else
      g08rac(a.order, a.ns, a.nv, a.y, a.p, a.x, a.pdx, a.idist, a.nmax, a.tol, pv, a.pdparvar, ir, z, e, v, pe,
             &rec);
    return rec;
  };
  const std::vector<Row> shared = {
      {set(&Args::nv, nullptr).set(&Args::ns, 0), {QE_BAD_PARAM, illegal_parameter("nv")}},
      {set(&Args::y, nullptr).set(&Args::x, nullptr), {QE_BAD_PARAM, illegal_parameter("y")}},
      {set(&Args::parvar, false).set(&Args::irank, false), {QE_BAD_PARAM, illegal_parameter("parvar")}},
      {set(&Args::irank, false).set(&Args::zin, false), {QE_BAD_PARAM, illegal_parameter("irank")}},
      {set(&Args::zin, false).set(&Args::eta, false), {QE_BAD_PARAM, illegal_parameter("zin")}},
      {set(&Args::eta, false).set(&Args::vapvec, false), {QE_BAD_PARAM, illegal_parameter("eta")}},
      {set(&Args::vapvec, false).set(&Args::parest, false), {QE_BAD_PARAM, illegal_parameter("vapvec")}},
      {set(&Args::parest, false), {QE_BAD_PARAM, illegal_parameter("parest")}},
      {set(&Args::ns, 0).set(&Args::p, 0), {QE_INT, "QE_INT:\n  On entry, ns = 0.\n  Constraint: ns >= 1."}},
      {set(&Args::p, 0).set(&Args::order, 7), {QE_INT, "QE_INT:\n  On entry, p = 0.\n  Constraint: p >= 1."}},
      {set(&Args::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0."}},
      {set(&Args::pdx, 1), {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 1, p = 2.\n  Constraint: pdx>=p."}},
      {set(&Args::pdparvar, 0), {QE_INT, "QE_INT:\n  On entry, pdparvar = 0.\n  Constraint: pdparvar > 0."}},
      {set(&Args::pdparvar, 1),
       {QE_INT_2, "QE_INT_2:\n  On entry, pdparvar = 1, p = 2.\n  Constraint: pdparvar>=p."}},
      {set(&Args::order, 7), {QE_BAD_PARAM, illegal_parameter("order")}},
      {set(&Args::order, 0), {QE_BAD_PARAM, illegal_parameter("order")}},
      // The workers' checks.
      {set(&Args::tol, 0.0).set(&Args::nmax, 2).set(&Args::gamma, -1.0),
       {QE_REAL, "QE_REAL:\n    On entry, tol = 0.0000E+00.\nConstraint: tol > 0.0.", 1}},
      {set(&Args::tol, -1.0), {QE_REAL, "QE_REAL:\n    On entry, tol = -0.1000E+01.\nConstraint: tol > 0.0.", 1}},
      {set(&Args::tol, NAN), {QE_REAL, contains("On entry, tol = "), 1}},
      {set(&Args::nmax, 2).set(&Args::gamma, -1.0),
       {QE_INT_2, "QE_INT_2:\n    On entry, nmax <= p:\n    nmax =2, p =2.", 1}},
      {set(&Args::order, Qel_ColMajor).set(&Args::pdx, 5).set(&Args::pdparvar, 2),
       {QE_INT_2, "QE_INT_2:\n    On entry, pdparvar =2, p =2.\nConstraint: pdparvar >= p+1.", 1}},
      {set(&Args::order, Qel_ColMajor).set(&Args::pdx, 4).set(&Args::pdparvar, 3),
       {QE_INT_2, "QE_INT_2:\n    On entry, pdx < the sum of nv[i]:\n    pdx = 4, sum nv[i] = 5.", 1}},
      {set(&Args::nmax, 4).set(&Args::idist, 5).set(&Args::icen, kBadIcen),
       {QE_SAMPLE, "QE_SAMPLE:\n    The largest sample size is 3\n    which is not equal to nmax, nmax =4.", 1}},
      {set(&Args::x, kConstantColumn),
       {QE_REAL_ARRAY_ELEM_CONS,
        "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, all elements in column 2 of x are equal to 3.00000E+00.", 5}},
      {set(&Args::x, kConstantFirst),
       {QE_REAL_ARRAY_ELEM_CONS,
        "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, all elements in column 1 of x are equal to -2.50000E+00.", 5}},
      {set(&Args::tol, 5.0),
       {QE_OBSERVATIONS, "QE_OBSERVATIONS:\n    All the observations were adjudged to be tied.", 3}},
  };
  const std::vector<Row> own_rac = {
      {set(&Args::x, nullptr).set(&Args::parvar, false), {QE_BAD_PARAM, illegal_parameter("x")}},
      {set(&Args::idist, 5).set(&Args::x, kConstantColumn),
       {QE_INT, "QE_INT:\n    On entry, idist is outside the range 1 to 4:\n    idist =5.", 2}},
      {set(&Args::idist, 0), {QE_INT, "QE_INT:\n    On entry, idist is outside the range 1 to 4:\n    idist =0.", 2}},
  };
  const std::vector<Row> own_rbc = {
      {set(&Args::x, nullptr).set(&Args::icen, nullptr), {QE_BAD_PARAM, illegal_parameter("x")}},
      {set(&Args::icen, nullptr).set(&Args::parvar, false), {QE_BAD_PARAM, illegal_parameter("icen")}},
      {set(&Args::gamma, -1.0),
       {QE_REAL, "QE_REAL:\n    On entry, gamma = -0.1000E+01.\nConstraint: gamma >= 0.0.", 1}},
      {set(&Args::gamma, NAN), {QE_REAL, contains("On entry, gamma = "), 1}},
      {set(&Args::icen, kBadIcen).set(&Args::x, kConstantColumn),
       {QE_INT_ARRAY_ELEM_CONS,
        "QE_INT_ARRAY_ELEM_CONS:\n    M elements of array icen are not equal to 0 or 1:\n    M =2.", 2}},
  };
  for (bool censored : {false, true}) {
    SCOPED_TRACE(censored ? "g08rbc" : "g08rac");
    Args valid;
    valid.censored = censored;
    qel::testing::check_failures(valid, call, shared);
    qel::testing::check_failures(valid, call, censored ? own_rbc : own_rac);

    // The first nv entry below 1, 0-based.
    static const int kBadNv[] = {3, 0, -1};
    Args a = valid;
    a.nv = kBadNv;
    a.ns = 3;
    const QelErrorRecord rec = call(a);
    EXPECT_EQ(rec.code, QE_INT_ARRAY);
    EXPECT_STREQ(rec.message, "QE_INT_ARRAY:\n  On entry nv[1] = 0.\n  Constraint: nv[i] >= 1.");
  }
}

// An information matrix that is not positive-definite: QE_MAT_ILL_DEFINED,
// with M in parvar and T in parest.  Two covariates proportional within
// the one informative sample make M singular.
TEST(RankRegression, SingularInformationMatrix) {
  Problem pr;
  pr.nv = {4};
  pr.y = {1.0, 2.0, 3.0, 4.0};
  pr.p = 2;
  pr.x = {1.0, 2.0, 2.0, 4.0, 3.0, 6.0, 5.0, 10.0};
  const Result r = run(pr);
  EXPECT_EQ(r.rec.code, QE_MAT_ILL_DEFINED);
  EXPECT_EQ(r.rec.errnum, 4);
  EXPECT_STREQ(r.rec.message,
               "QE_MAT_ILL_DEFINED:\n    The matrix transpose(X)(B-A)X is either singular or "
               "non-positive-definite.");
  // T = X'a with logistic scores (-3/5, -1/5, 1/5, 3/5).
  expect_ulps_close(r.parest[0], (-0.6 - 0.4 + 0.6 + 3.0), 4, 8, "T(1)");
  expect_ulps_close(r.parest[1], 2 * (-0.6 - 0.4 + 0.6 + 3.0), 8, 8, "T(2)");
  // M(2, 2) = 4 M(1, 1) = 2 M(1, 2).
  expect_ulps_close(r.parvar[3], 4 * r.parvar[0], std::fabs(r.parvar[3]), 16, "M(2,2)");
  expect_ulps_close(r.parvar[1], 2 * r.parvar[0], std::fabs(r.parvar[1]), 16, "M(1,2)");
}

// Workspace sizes of large samples are formed in 64 bits: a size the
// allocator cannot take is QE_ALLOC_FAIL, never a wrapped small block that
// the worker would then overrun; and the packed positions of the score
// covariances of more than 65535 ranks pass INT_MAX.
TEST(RankRegression, LargeSampleSizes) {
  // 4 (2^30 + 1) is 2^32 + 4, which an int product wraps to 4.
  const int nmax = (1 << 30) + 1;
  const int mode = 1, ns = 1, nsum = 3, ip = 3, npvar = 4, nx = 3, idist = 2, lwork = 1;
  int nv = 3;
  double work = 0.0, tol = 1e-6;
  int iwork = 0, ifail = 1;
  qel::QelCodedError errbuf = {};
  qel::G08RAF(&mode, &ns, &nv, &nsum, nullptr, &ip, nullptr, &nx, &idist, &nmax, &tol, nullptr, &npvar, nullptr,
              nullptr, nullptr, nullptr, nullptr, &work, &lwork, &iwork, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(work, 4.0 * nmax);
  EXPECT_EQ(iwork, nmax);

  const int nvs[] = {3};
  const double y[] = {1, 2, 3}, x[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double parvar[12], parest[13], zin[3], eta[3], vapvec[6];
  int irank[3];
  QelErrorRecord rec{};
  g08rac(Qel_RowMajor, 1, nvs, y, 3, x, 3, 2, nmax, 1e-6, parvar, 3, irank, zin, eta, vapvec, parest, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL) << rec.message;

  EXPECT_EQ(qel::qel_rank_packed_at(1, 1), 0);
  EXPECT_EQ(qel::qel_rank_packed_at(3, 2), 4);
  EXPECT_EQ(qel::qel_rank_packed_at(65536, 65536), std::int64_t{65536} * 65537 / 2 - 1);
  EXPECT_GT(qel::qel_rank_packed_at(65536, 65536), INT_MAX);
}

// A total of sample sizes beyond the int range is more than any workspace
// holds: QE_ALLOC_FAIL before anything is read beyond nv.
TEST(RankRegression, TotalSampleSizeBeyondTheIntRange) {
  const int nvs[] = {INT_MAX, 2};
  const double y[1] = {0}, x[1] = {0};
  double parvar[2], parest[5], zin[1], eta[1], vapvec[1];
  int irank[1];
  QelErrorRecord rec{};
  g08rac(Qel_RowMajor, 2, nvs, y, 1, x, 1, 2, INT_MAX, 1e-6, parvar, 1, irank, zin, eta, vapvec, parest, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

// A NaN among the responses leaves its sample without ranks: T and M
// become NaN (reported as an information matrix that cannot be inverted),
// never a fit from an arbitrary rank given to the NaN.  A NaN covariate
// does the same through the sums.
TEST(RankRegression, NotANumberInTheData) {
  for (int idist = 1; idist <= 4; ++idist) {
    SCOPED_TRACE("idist " + std::to_string(idist));
    Problem pr;
    pr.nv = {5, 3};
    pr.y = {1.0, NAN, 3.0, 2.0, 5.0, 1.0, 3.0, 2.0};
    pr.x = {0.5, 2.0, -1.0, 3.0, 1.0, 2.0, 0.0, 1.0};
    pr.idist = idist;
    Result r = run(pr);
    EXPECT_EQ(r.rec.code, QE_MAT_ILL_DEFINED);
    EXPECT_EQ(r.rec.errnum, 4);
    EXPECT_TRUE(std::isnan(r.parest[0]));
    EXPECT_TRUE(std::isnan(r.parvar[0]));

    pr.y[1] = 4.0;
    pr.x[6] = NAN;
    r = run(pr);
    EXPECT_EQ(r.rec.code, QE_MAT_ILL_DEFINED);
    EXPECT_TRUE(std::isnan(r.parest[0]));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
