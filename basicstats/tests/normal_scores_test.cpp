// Normal scores by integration and by approximation, and the covariance
// matrix of the Normal order statistics.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/normal_scores_reference.h"
#include "foundation/error_codes.h"
#include "foundation/worker.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::kCodedErrorLength;
using qel::QelCodedError;

// Returns a zero-initialised error record with printing switched off, so the failures these tests
// provoke show up only in the record's code and message.
QelErrorRecord quiet() {
  QelErrorRecord r{};
  r.print = 0;
  return r;
}

// The reference scores of one sample size, by 1-based index (upper half).
std::map<int, double> reference_of(int n) {
  // One entry per 1-based index. The reference lists only the upper half of each sample, so
  // callers reach the lower half through the mirror element pp[n - i].
  std::map<int, double> m;
  for (const auto &c : kNormalScoreCases)
    if (c.n == n) m[c.i] = c.expected;
  return m;
}

// Collects each sample size once, in table order, by comparing with the last size pushed. This
// relies on all cases of one n being adjacent in kNormalScoreCases.
std::vector<int> reference_sizes() {
  std::vector<int> sizes;
  for (const auto &c : kNormalScoreCases)
    if (sizes.empty() || sizes.back() != c.n) sizes.push_back(c.n);
  return sizes;
}

// Worst |computed - expected| over the reference indices of n, checking the
// mirror element of the lower half too.
double worst_error(int n, const std::vector<double> &pp, int *where) {
  double worst = 0.0;
  for (const auto &[i, e] : reference_of(n)) {
    // pp[i - 1] is the i-th score and pp[n - i] is its mirror, which should be -e. For n = 5 and i
    // = 5 this compares pp[4] with e and pp[0] with -e.
    const double d = std::max(std::fabs(pp[i - 1] - e), std::fabs(pp[n - i] + e));
    // Only a strictly larger error moves where. std::map visits indices in ascending order, so on
    // a tie the smallest index is kept.
    if (d > worst) {
      worst = d;
      *where = i;
    }
  }
  return worst;
}

TEST(NormalScores, IntegrationMeetsRequestedAccuracy) {
  for (const double etol : {1e-4, 1e-7, 1e-9}) {
    for (const int n : reference_sizes()) {
      // The -99 fill makes any element that g01dac leaves unwritten fail the accuracy or ordering
      // checks.
      std::vector<double> pp(n, -99.0);
      double errest = -1.0;
      QelErrorRecord rec = quiet();
      g01dac(n, pp.data(), etol, &errest, &rec);
      ASSERT_EQ(rec.code, 0) << "n=" << n << " etol=" << etol << " " << rec.message;
      EXPECT_LE(errest, etol);
      int where = 0;
      const double worst = worst_error(n, pp, &where);
      EXPECT_LE(worst, etol) << "n=" << n << " i=" << where << " etol=" << etol;
      // For odd n the middle score must be exactly zero, for example pp[2] when n = 5.
      if (n % 2 == 1) {
        EXPECT_EQ(pp[n / 2], 0.0);
      }
      for (int i = 1; i < n; ++i) EXPECT_LT(pp[i - 1], pp[i]) << "n=" << n;
    }
  }
}

TEST(NormalScores, IntegrationSmallSamples) {
  // Two elements serve both calls, because n = 1 writes only pp[0].
  double pp[2] = {5.0, 5.0};
  double errest = -1.0;
  QelErrorRecord rec = quiet();
  g01dac(1, pp, 1e-6, &errest, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(pp[0], 0.0);
  EXPECT_EQ(errest, 0.0);
  // For n = 2 the upper score is the expected maximum of two standard Normals, 1/sqrt(pi), about
  // 0.5642. The lower score must be its exact negative.
  g01dac(2, pp, 1e-8, &errest, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(pp[1], 1.0 / std::sqrt(M_PI), 1e-8);
  EXPECT_EQ(pp[0], -pp[1]);
}

TEST(NormalScores, IntegrationFailures) {
  struct Args {
    int n = 5;
    double etol = 1e-6;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        // Eight elements cover the default n = 5. Every failing row is expected to stop before
        // writing scores for its own n.
        std::vector<double> pp(8, 0.0);
        double errest = 0.0;
        QelErrorRecord rec = quiet();
        g01dac(c.n, pp.data(), c.etol, &errest, &rec);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT, "QE_INT:\n    On entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&Args::n, -3).set(&Args::etol, 0.0), {QE_INT, "QE_INT:\n    On entry, n = -3.\nConstraint: n >= 1.", 1}},
          {set(&Args::etol, 0.0), {QE_REAL, "QE_REAL:\n    On entry, etol = 0.0000E+00.\nConstraint: etol > 0.0.", 2}},
          {set(&Args::etol, -2.5),
           {QE_REAL, "QE_REAL:\n    On entry, etol = -0.2500E+01.\nConstraint: etol > 0.0.", 2}},
          {set(&Args::etol, NAN), {QE_REAL, nullptr, 2}},
          // 3 (n / 2) doubles, sized in 64 bits, cannot be had.
          {set(&Args::n, INT_MAX), {QE_ALLOC_FAIL}},
      });
  // Null outputs, named in order.
  double errest = 0.0;
  double pp[3];
  QelErrorRecord rec = quiet();
  // With both outputs null the message names pp, so pp is checked before errest. The second call
  // supplies pp and so reaches the errest check.
  g01dac(3, nullptr, 1e-6, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::strstr(rec.message, "parameter pp "), nullptr);
  g01dac(3, pp, 1e-6, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::strstr(rec.message, "parameter errest "), nullptr);
  (void)errest;
}

TEST(NormalScores, UnreachableAccuracyKeepsTheBetterPass) {
  const int n = 10;
  std::vector<double> pp(n);
  double errest = 0.0;
  QelErrorRecord rec = quiet();
  // An etol of 1e-300 cannot be met. The call reports code 2090 with error number 3, leaves errest
  // above etol, and still returns scores within 1e-8 of the reference.
  g01dac(n, pp.data(), 1e-300, &errest, &rec);
  EXPECT_EQ(rec.code, 2090);
  EXPECT_EQ(rec.errnum, 3);
  EXPECT_STREQ(rec.message,
               "QE_ERROR_ESTIMATE:\n    The function was unable to estimate the scores with estimated\n    error "
               "less than etol.");
  EXPECT_GT(errest, 1e-300);
  int where = 0;
  EXPECT_LE(worst_error(n, pp, &where), 1e-8);
}

TEST(NormalScores, WorkerQueryAndShortWorkspace) {
  // small = 14 is one short of the workspace the query reports for n = 11, which is 3 (n / 2) = 3
  // * 5 = 15.
  const int n = 11, query = 1, compute = 0, small = 14;
  const double etol = 1e-6;
  double pp[11], errest = 0.0, work[20];
  QelCodedError errbuf = {};
  int ifail = 1;
  // With query = 1 only work[0] is set, to the required length, and ifail comes back 0.
  qel::G01DAF(&query, &n, pp, &etol, &errest, work, &small, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(work[0], 15.0);
  ifail = 1;
  // Computing with too short a workspace gives ifail 4. The coded message carries the routine
  // name, the 99999 marker and the required length 15.
  qel::G01DAF(&compute, &n, pp, &etol, &errest, work, &small, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 4);
  EXPECT_NE(std::strstr(errbuf, "G01DAF"), nullptr);
  EXPECT_NE(std::strstr(errbuf, "99999"), nullptr);
  EXPECT_NE(std::strstr(errbuf, " 15"), nullptr);
  // The length 3 (n / 2) beyond the int range.
  const int huge = INT_MAX;
  ifail = 1;
  qel::G01DAF(&query, &huge, pp, &etol, &errest, work, &small, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0);
  // 3 * (INT_MAX / 2) = 3 * 1073741823 = 3221225469. This is exact as a double but beyond int, and
  // the coded message on the next call must print it in full.
  EXPECT_EQ(work[0], 3.0 * (INT_MAX / 2));
  ifail = 1;
  qel::G01DAF(&compute, &huge, pp, &etol, &errest, work, &small, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 4);
  EXPECT_NE(std::strstr(errbuf, " 3221225469"), nullptr) << errbuf;
}

TEST(NormalScores, ApproximationAccuracy) {
  // The approximation itself is good to about 6e-5 (measured against the
  // quadrature; its largest errors are at n = 41, n = 5 and n = 10).
  double overall = 0.0;
  for (const int n : reference_sizes()) {
    std::vector<double> pp(n, -99.0);
    QelErrorRecord rec = quiet();
    g01dbc(n, pp.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    int where = 0;
    const double worst = worst_error(n, pp, &where);
    overall = std::max(overall, worst);
    // The bound sits a little above the approximation's measured worst error of about 6e-5.
    EXPECT_LE(worst, 7e-5) << "n=" << n << " i=" << where;
    if (n % 2 == 1) {
      EXPECT_EQ(pp[n / 2], 0.0);
    }
  }
  std::vector<double> pp(10);
  QelErrorRecord rec = quiet();
  g01dbc(10, pp.data(), &rec);
  // pp[9] is the largest score for n = 10.
  EXPECT_NEAR(pp[9], 1.53878, 5e-6);
  std::printf("worst error of the approximation: %.3g\n", overall);
}

TEST(NormalScores, ApproximationCopiesAgree) {
  // The sizes include both parities, the smallest cases, the neighbours 40 and 41 and 100, and a
  // large odd n.
  for (const int n : {1, 2, 3, 4, 7, 20, 21, 40, 41, 100, 999}) {
    std::vector<double> a(n), b(n, -5.0);
    QelErrorRecord rec = quiet();
    g01dbc(n, a.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    QelCodedError errbuf = {};
    int ifail = 1;
    qel::G01DBF(&n, b.data(), errbuf, kCodedErrorLength, &ifail);
    ASSERT_EQ(ifail, 0);
    // The tolerance is 1e-15 scaled by 1 + |a[i]|, so scores near zero are compared almost
    // absolutely.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], 1e-15 * (1 + std::fabs(a[i]))) << n << " " << i;
    if (n % 2 == 1) {
      EXPECT_EQ(b[n / 2], 0.0);
    }
  }
  QelErrorRecord rec = quiet();
  double pp[1];
  // n = 0 is refused by both flavours. G01DBF reports it through ifail 1 and a coded message
  // containing 99999.
  g01dbc(0, pp, &rec);
  EXPECT_EQ(rec.code, QE_INT_ARG_LT);
  EXPECT_STREQ(rec.message, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0.");
  QelCodedError errbuf = {};
  int ifail = 1;
  const int zero = 0;
  qel::G01DBF(&zero, pp, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_NE(std::strstr(errbuf, "99999"), nullptr);
}

// The covariance matrix from the reference scores.
std::vector<double> covariance(int n) {
  const auto ref = reference_of(n);
  double sumsq = 0.0;
  // The sum of squares over all n scores is built from the upper half alone. The middle index of
  // an odd n (2i = n + 1) is counted once and every other index twice, once for its mirror.
  for (const auto &[i, e] : ref) sumsq += (2 * i == n + 1 ? 1 : 2) * e * e;
  // These are the largest and second largest scores. ref.at throws if the reference lacks index n
  // or n - 1.
  const double exp1 = ref.at(n);
  const double exp2 = ref.at(n - 1);
  // The packed triangle holds n(n + 1)/2 elements. The -7 fill exposes any element that is left
  // unwritten.
  std::vector<double> vec(static_cast<size_t>(n) * (n + 1) / 2, -7.0);
  QelErrorRecord rec = quiet();
  g01dcc(n, exp1, exp2, sumsq, vec.data(), &rec);
  EXPECT_EQ(rec.code, 0);
  return vec;
}

// qel_packed_index returns a 1-based packed position. The PackedIndex cases show it is symmetric,
// for example (1,3) and (3,1) both give 4.
double at(const std::vector<double> &vec, int i, int j) { return vec[qel::qel_packed_index(&i, &j) - 1]; }

TEST(NormalScores, CovarianceOfFive) {
  const auto vec = covariance(5);
  struct {
    int i, j;
    double v;
  } cases[] = {{1, 1, 0.4475}, {1, 2, 0.2243}, {1, 3, 0.1481}, {2, 2, 0.3115}, {2, 3, 0.2084}, {3, 3, 0.2869}};
  for (const auto &c : cases) EXPECT_NEAR(at(vec, c.i, c.j), c.v, 5e-5) << c.i << "," << c.j;
  // Symmetry about the anti-diagonal.
  for (int i = 1; i <= 5; ++i)
    for (int j = i; j <= 5; ++j) EXPECT_EQ(at(vec, i, j), at(vec, 6 - j, 6 - i));
}

TEST(NormalScores, CovarianceRowSumsAndTrace) {
  // For Normal order statistics sum_j cov(X_i, X_j) = 1 and the trace is
  // n - sum of squared scores; the approximation keeps both.
  for (const int n : {3, 5, 10, 11, 20, 50}) {
    const auto vec = covariance(n);
    const auto ref = reference_of(n);
    double sumsq = 0.0;
    for (const auto &[i, e] : ref) sumsq += (2 * i == n + 1 ? 1 : 2) * e * e;
    double trace = 0.0;
    for (int i = 1; i <= n; ++i) {
      trace += at(vec, i, i);
      // For odd n the middle row is left out of the row-sum check, though its diagonal still
      // counts toward the trace.
      if (n % 2 == 1 && i == (n + 1) / 2) continue;
      double row = 0.0;
      for (int j = 1; j <= n; ++j) row += at(vec, i, j);
      EXPECT_NEAR(row, 1.0, 1e-12) << "n=" << n << " row " << i;
    }
    EXPECT_NEAR(trace, n - sumsq, 1e-12) << "n=" << n;
  }
}

TEST(NormalScores, CovarianceSmallAndFailing) {
  double one[1] = {0.0};
  QelErrorRecord rec = quiet();
  // A sample of one has a single variance of exactly 1.
  g01dcc(1, 0.0, 0.0, 0.0, one, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(one[0], 1.0);

  const double e = 1.0 / std::sqrt(M_PI);
  double two[3] = {};
  // In packed order two[0] is (1,1), two[1] is (1,2) and two[2] is (2,2). Both diagonals must
  // equal qel_extreme_score_variance for n = 2.
  g01dcc(2, e, -e, 2 * e * e, two, &rec);
  EXPECT_EQ(rec.code, 0);
  const int n2 = 2;
  const double v11 = qel::qel_extreme_score_variance(&n2);
  EXPECT_EQ(two[0], v11);
  EXPECT_EQ(two[2], v11);
  EXPECT_NEAR(two[1], e * 2 * e + v11 - 1.0, 1e-15);
  // Var(max of two) = 1 - 1/pi; the fitted value is close to it.
  EXPECT_NEAR(v11, 1.0 - 1.0 / M_PI, 2e-3);

  // A null vec is refused as a bad parameter named vec. The call after it tests n = 0.
  g01dcc(3, 0.8, 0.0, 1.2, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::strstr(rec.message, "parameter vec "), nullptr);
  g01dcc(0, 0.0, 0.0, 0.0, one, &rec);
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_EQ(rec.errnum, 1);
  EXPECT_STREQ(rec.message, "QE_INT:\n    On entry, n = 0.\nConstraint: n >= 1.");
}

TEST(NormalScores, PackedIndex) {
  struct {
    int i, j, k;
  } cases[] = {{1, 1, 1}, {1, 2, 2}, {2, 2, 3}, {1, 3, 4}, {3, 1, 4}, {3, 3, 6}, {2, 5, 12}, {46341, 46341, 1073767311}};
  for (const auto &c : cases) EXPECT_EQ(qel::qel_packed_index(&c.i, &c.j), c.k) << c.i << "," << c.j;
}

}  // namespace QEL_UNITY_ID
}  // namespace
