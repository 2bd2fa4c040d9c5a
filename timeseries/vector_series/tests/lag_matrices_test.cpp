// Differencing of vector series (g13dlc) against R's diff per component,
// and sample cross-covariance and cross-correlation matrices (g13dmc)
// against R's acf (tools/gen_vector_series_reference.py), with their
// degenerate cases and failures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/vector_series/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/vector_series/tests/vector_series_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::vector_series;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr int kK = ref::kK;
constexpr int kN = ref::kN;
constexpr int kSq = kK * kK;

// Series 1 in logarithms differenced twice (1 - 2B + B^2), series 2 in
// square roots differenced once and shifted by the one extra observation
// that series 1 loses.
TEST(VectorDifferencing, MatchesR) {
  const int tr[kK] = {1, -1}, id[kK] = {2, 1};
  const double delta[2 * kK] = {2.0, 1.0, -1.0, 0.0};
  std::vector<double> w(kK * kN, -7.0);
  int nd = -1;
  QelErrorRecord rec{};
  g13dlc(kK, kN, ref::kSeries, tr, id, delta, w.data(), &nd, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_EQ(nd, ref::kNd);
  for (int i = 0; i < kK * nd; ++i) EXPECT_NEAR(w[i], ref::kDiffed[i], 1e-15 + 1e-13 * std::fabs(ref::kDiffed[i])) << i;
  EXPECT_EQ(w[kK * nd], -7.0);
}

// No transformation and no differencing copies; id = (1, 0) differences
// series 1 and only shifts series 2.
TEST(VectorDifferencing, CopyAndShift) {
  const double z[6] = {1.0, 10.0, 4.0, 20.0, 9.0, 30.0};
  const int tr[2] = {0, 0};
  const double delta[2] = {1.0, 0.0};
  double w[6];
  int nd = 0;
  QelErrorRecord rec{};
  const int none[2] = {0, 0};
  g13dlc(2, 3, z, tr, none, delta, w, &nd, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(nd, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], z[i]);
  const int once[2] = {1, 0};
  g13dlc(2, 3, z, tr, once, delta, w, &nd, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(nd, 2);
  const double want[4] = {3.0, 20.0, 5.0, 30.0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], want[i]);
}

// A value outside its transformation's domain: code 2076, w and nd
// untouched.
TEST(VectorDifferencing, TransformationOutsideDomain) {
  const double z[4] = {1.0, 0.0, 2.0, 3.0};
  const int id[2] = {0, 0};
  const double delta[2] = {0.0, 0.0};
  for (int code : {1, -1}) {
    const int tr[2] = {0, code};
    double zz[4] = {z[0], z[1], z[2], code == 1 ? z[3] : -1.0};
    double w[4] = {-5, -5, -5, -5};
    int nd = -9;
    QelErrorRecord rec{};
    g13dlc(2, 2, zz, tr, id, delta, w, &nd, &rec);
    EXPECT_EQ(rec.code, QE_TRANSFORMATION);
    EXPECT_STREQ(rec.message,
                 "QE_TRANSFORMATION:\n    On entry, one (or more) of the transformations requested is invalid.");
    EXPECT_EQ(rec.errnum, 4);
    EXPECT_EQ(nd, -9);
    for (double x : w) EXPECT_EQ(x, -5.0);
  }
}

// A NaN in a series: untransformed, it reaches the differences that take
// it in (and no other series), with success; under a logarithm or a square
// root it is outside the domain and fails as a value outside it.
TEST(VectorDifferencing, NaNInTheSeries) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double z[6] = {1.0, 10.0, nan, 20.0, 9.0, 30.0};
  const int id[2] = {1, 1};
  const double delta[2] = {1.0, 1.0};
  {
    const int tr[2] = {0, 0};
    double w[4];
    int nd = 0;
    QelErrorRecord rec{};
    g13dlc(2, 3, z, tr, id, delta, w, &nd, &rec);
    ASSERT_EQ(rec.code, 0);
    ASSERT_EQ(nd, 2);
    EXPECT_TRUE(std::isnan(w[0]));
    EXPECT_EQ(w[1], 10.0);
    EXPECT_TRUE(std::isnan(w[2]));
    EXPECT_EQ(w[3], 10.0);
  }
  for (const int code : {1, -1}) {
    const int tr[2] = {code, 0};
    double w[4] = {-5, -5, -5, -5};
    int nd = -9;
    QelErrorRecord rec{};
    g13dlc(2, 3, z, tr, id, delta, w, &nd, &rec);
    EXPECT_EQ(rec.code, QE_TRANSFORMATION);
    EXPECT_EQ(nd, -9);
  }
}

struct DlArgs {
  int k = 2, n = 3;
  std::array<int, 2> tr = {0, 0}, id = {0, 1};
  bool z = true, trp = true, idp = true, delta = true, w = true, nd = true;
};

TEST(VectorDifferencing, Failures) {
  qel::testing::check_failures(
      DlArgs{},
      [](DlArgs &a) {
        const double z[6] = {1, 2, 3, 4, 5, 6}, delta[2] = {1, 1};
        double w[6];
        int nd = 0;
        QelErrorRecord rec{};
        g13dlc(a.k, a.n, a.z ? z : nullptr, a.trp ? a.tr.data() : nullptr, a.idp ? a.id.data() : nullptr,
               a.delta ? delta : nullptr, a.w ? w : nullptr, a.nd ? &nd : nullptr, &rec);
        return rec;
      },
      {
          {set(&DlArgs::z, false), {QE_BAD_PARAM, illegal_parameter("z")}},
          {set(&DlArgs::trp, false), {QE_BAD_PARAM, illegal_parameter("tr")}},
          {set(&DlArgs::idp, false), {QE_BAD_PARAM, illegal_parameter("id")}},
          {set(&DlArgs::delta, false), {QE_BAD_PARAM, illegal_parameter("delta")}},
          {set(&DlArgs::w, false), {QE_BAD_PARAM, illegal_parameter("w")}},
          {set(&DlArgs::nd, false), {QE_BAD_PARAM, illegal_parameter("nd")}},
          {set(&DlArgs::k, 0), {QE_INT, "QE_INT:\n  On entry, k = 0.\n  Constraint: k >= 1."}},
          {set(&DlArgs::n, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."}},
          {set(&DlArgs::tr, std::to_array({0, 2})),
           {QE_INT_ARRAY,
            "QE_INT_ARRAY:\n  On entry tr[1] = 2.\n  Constraint: (tr[i] == -1 || tr[i] == 0 || tr[i] == 1)."}},
          {set(&DlArgs::id, std::to_array({0, 3})),
           {QE_CONSTRAINT, "QE_CONSTRAINT:\n   General constraint: 0 <= id[i] < n"}},
          {set(&DlArgs::id, std::to_array({-1, 0})),
           {QE_CONSTRAINT, "QE_CONSTRAINT:\n   General constraint: 0 <= id[i] < n"}},
      });
}

// The worker's own checks of the differencing orders and the letters.
TEST(VectorDifferencing, WorkerRecords) {
  const int k = 2, n = 3, ik = 2;
  const double z[6] = {1, 2, 3, 4, 5, 6}, delta[2] = {1, 1};
  double w[6], work[6];
  int nd = 0;
  struct Case {
    int id[2];
    const char *tr;
    int ierror, message;
    long value;
  };
  const Case cases[] = {{{0, -1}, "NN", 2, 99996, 2}, {{3, 0}, "NN", 2, 99995, 1}, {{0, 0}, "NX", 3, 99994, 2}};
  for (const Case &c : cases) {
    const qel::testing::WorkerOutcome got = qel::testing::by_reference_outcome(1, [&](char *errbuf, int *ifail) {
      qel::G13DLF(&k, &n, z, &ik, c.tr, 1, c.id, delta, w, &nd, work, errbuf, 200, ifail);
    });
    qel::testing::WorkerFailed{c.ierror, qel::testing::coded_record("G13DLF", c.ierror, c.message, {c.value}), ""}
        .check(got);
  }
}

struct LagResults {
  double mean[kK] = {}, r0[kSq] = {};
  std::vector<double> r = std::vector<double>(ref::kNk * kSq, -1.0);
  QelErrorRecord rec{};
};

LagResults lag_matrices(Qel_LagMatrixKind kind, const double *w, int n) {
  LagResults o;
  g13dmc(kind, kK, n, ref::kNk, w, o.mean, o.r0, o.r.data(), &o.rec);
  return o;
}

// Covariances and correlations as R's acf gives them; element (i, j) of
// lag l pairs series i at t with series j at t + l.
TEST(CrossCovariances, MatchR) {
  const LagResults v = lag_matrices(Qel_AutoCov, ref::kSeries, kN);
  ASSERT_EQ(v.rec.code, 0) << v.rec.message;
  for (int i = 0; i < kK; ++i) EXPECT_NEAR(v.mean[i], ref::kMean[i], 1e-14 * std::fabs(ref::kMean[i]));
  for (int i = 0; i < kSq; ++i) EXPECT_NEAR(v.r0[i], ref::kCov0[i], 1e-13) << i;
  for (int i = 0; i < ref::kNk * kSq; ++i) EXPECT_NEAR(v.r[i], ref::kCovLags[i], 1e-13) << i;
  const LagResults c = lag_matrices(Qel_AutoCorr, ref::kSeries, kN);
  ASSERT_EQ(c.rec.code, 0) << c.rec.message;
  for (int i = 0; i < kSq; ++i) EXPECT_NEAR(c.r0[i], ref::kCorr0[i], 1e-13) << i;
  for (int i = 0; i < ref::kNk * kSq; ++i) EXPECT_NEAR(c.r[i], ref::kCorrLags[i], 1e-13) << i;
}

// A constant second series: zero variance reported after every output is
// written; in correlation mode its rows and columns are zero and the first
// series' autocorrelations are complete.
TEST(CrossCovariances, ConstantSeries) {
  std::vector<double> w(ref::kSeries, ref::kSeries + kK * kN);
  for (int t = 0; t < kN; ++t) w[t * kK + 1] = 3.25;
  const LagResults v = lag_matrices(Qel_AutoCov, w.data(), kN);
  EXPECT_EQ(v.rec.code, QE_ZERO_VARIANCE);
  EXPECT_EQ(v.rec.errnum, 2);
  EXPECT_EQ(v.r0[3], 0.0);
  EXPECT_NEAR(v.r0[0], ref::kCov0[0], 1e-13);
  EXPECT_EQ(v.mean[1], 3.25);
  const LagResults c = lag_matrices(Qel_AutoCorr, w.data(), kN);
  EXPECT_EQ(c.rec.code, QE_ZERO_VARIANCE);
  EXPECT_STREQ(c.rec.message,
               "QE_ZERO_VARIANCE:\n    On entry, at least one of the series is such that all its elements are\n"
               "    practically identical giving zero (or near zero) variance.");
  EXPECT_EQ(c.r0[3], 0.0);
  EXPECT_EQ(c.r0[1], 0.0);
  EXPECT_EQ(c.r0[2], 0.0);
  EXPECT_NEAR(c.r0[0], ref::kCorr0[0], 1e-13);
  for (int l = 0; l < ref::kNk; ++l) {
    EXPECT_NEAR(c.r[l * kSq], ref::kCorrLags[l * kSq], 1e-13) << l;
    EXPECT_EQ(c.r[l * kSq + 1], 0.0);
    EXPECT_EQ(c.r[l * kSq + 2], 0.0);
  }
}

// m = n - 1: the last lag has one product, still divided by n; a NaN in
// the data gives NaN, not a zero variance.
TEST(CrossCovariances, LastLagAndNaN) {
  const double w[4] = {1.0, 2.0, 3.0, 4.0};
  double mean, r0, r[3];
  QelErrorRecord rec{};
  g13dmc(Qel_AutoCov, 1, 4, 3, w, &mean, &r0, r, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(mean, 2.5);
  EXPECT_EQ(r0, 1.25);
  EXPECT_EQ(r[2], -0.5625);
  const double nan_w[4] = {1.0, NAN, 3.0, 4.0};
  g13dmc(Qel_AutoCorr, 1, 4, 1, nan_w, &mean, &r0, r, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_TRUE(std::isnan(r0));
  EXPECT_TRUE(std::isnan(r[0]));
}

struct DmArgs {
  Qel_LagMatrixKind matrix = Qel_AutoCorr;
  int k = 1, n = 4, m = 2;
  bool w = true, wmean = true, r0 = true, r = true;
};

TEST(CrossCovariances, Failures) {
  qel::testing::check_failures(
      DmArgs{},
      [](DmArgs &a) {
        const double w[4] = {1, 3, 2, 5};
        double mean[1], r0[1], r[4];
        QelErrorRecord rec{};
        g13dmc(a.matrix, a.k, a.n, a.m, a.w ? w : nullptr, a.wmean ? mean : nullptr, a.r0 ? r0 : nullptr,
               a.r ? r : nullptr, &rec);
        return rec;
      },
      {
          {set(&DmArgs::w, false), {QE_BAD_PARAM, illegal_parameter("w")}},
          {set(&DmArgs::wmean, false), {QE_BAD_PARAM, illegal_parameter("wmean")}},
          {set(&DmArgs::r0, false), {QE_BAD_PARAM, illegal_parameter("r0")}},
          {set(&DmArgs::r, false), {QE_BAD_PARAM, illegal_parameter("r")}},
          {set(&DmArgs::matrix, 1547), {QE_BAD_PARAM, illegal_parameter("matrix")}},
          {set(&DmArgs::k, 0), {QE_INT, "QE_INT:\n  On entry, k = 0.\n  Constraint: k >= 1."}},
          {set(&DmArgs::n, 1).set(&DmArgs::m, 1), {QE_INT, "QE_INT:\n    On entry, n = 1.\nConstraint: n >= 2.", 1}},
          {set(&DmArgs::m, 0), {QE_INT_2, "QE_INT_2:\n    On entry, m < 1 or m >= n:\n    m = 0, n = 4.", 1}},
          {set(&DmArgs::m, 4), {QE_INT_2, "QE_INT_2:\n    On entry, m < 1 or m >= n:\n    m = 4, n = 4.", 1}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
