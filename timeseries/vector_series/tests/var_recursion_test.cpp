// Whittle's recursion of g13dbc against R's ar.yw and direct solutions of
// the block Toeplitz equations (tools/gen_vector_series_reference.py), its
// scalar form, the stops at matrices that are not positive-definite, and
// its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/compare.h"
#include "testing/failure_table.h"
#include "timeseries/vector_series/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/vector_series/tests/vector_series_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::vector_series;
using qel::testing::expect_mixed_close;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr int kSq = ref::kK * ref::kK;

// g13dbc's lag matrices hold E[x(s) x(s-l)^T]: the transposes of the
// cross-covariance matrices in the layout of g13dmc.
std::vector<double> autocovariances() {
  std::vector<double> c(ref::kNk * kSq);
  for (int l = 0; l < ref::kNk; ++l)
    for (int i = 0; i < ref::kK; ++i)
      for (int j = 0; j < ref::kK; ++j) c[l * kSq + j * ref::kK + i] = ref::kCovLags[l * kSq + i * ref::kK + j];
  return c;
}

struct Results {
  explicit Results(int ns, int nk)
      : p(nk, -1), v(nk, -1), d(nk * ns * ns, -1), db(ns * ns, -1), w(nk * ns * ns, -1), wb(nk * ns * ns, -1) {}
  std::vector<double> p, v, d, db, w, wb;
  double v0 = -1;
  int nvp = -1;
  QelErrorRecord rec{};
};

Results run(const double *c0, const double *c, int ns, int nl, int nk) {
  Results r(ns, nk);
  g13dbc(c0, c, ns, nl, nk, r.p.data(), &r.v0, r.v.data(), r.d.data(), r.db.data(), r.w.data(), r.wb.data(),
         &r.nvp, &r.rec);
  return r;
}

// Coefficient matrices and forward error covariance as R's ar.yw gives
// them; backward coefficients, backward error covariance and the
// determinant summaries from the direct solutions.
TEST(VarRecursion, MatchesYuleWalker) {
  const std::vector<double> c = autocovariances();
  Results r = run(ref::kCov0, c.data(), ref::kK, ref::kNk, ref::kNk);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_EQ(r.nvp, ref::kNk);
  expect_mixed_close(r.w, ref::kYwCoef, 1e-12, "w");
  expect_mixed_close(r.wb, ref::kYwBackCoef, 1e-12, "wb");
  expect_mixed_close(r.d, ref::kYwErrCov, 1e-12, "d");
  expect_mixed_close(r.db, ref::kYwBackVar, 1e-12, "db");
  for (int i = 0; i < kSq; ++i)
    EXPECT_NEAR(r.d[(ref::kNk - 1) * kSq + i], ref::kYwVarPred[i], 1e-12) << i;
  EXPECT_NEAR(r.v0, ref::kYwDet0, 1e-13 * ref::kYwDet0);
  for (int t = 0; t < ref::kNk; ++t) {
    EXPECT_NEAR(r.v[t], ref::kYwV[t], 1e-12) << t;
    EXPECT_NEAR(r.p[t], ref::kYwP[t], 1e-11) << t;
  }
}

// Only the upper triangle of c0 is read.
TEST(VarRecursion, ReadsUpperTriangleOfC0) {
  const std::vector<double> c = autocovariances();
  double c0[kSq];
  for (int i = 0; i < kSq; ++i) c0[i] = ref::kCov0[i];
  c0[1] = 99.0;  // element (2, 1)
  Results r = run(c0, c.data(), ref::kK, ref::kNk, 2);
  ASSERT_EQ(r.rec.code, 0);
  Results s = run(ref::kCov0, c.data(), ref::kK, ref::kNk, 2);
  for (std::size_t i = 0; i < r.w.size(); ++i) EXPECT_EQ(r.w[i], s.w[i]);
  EXPECT_EQ(r.v0, s.v0);
}

// One series: the scalar Durbin-Levinson recursion.  c = 4, 2, 0.5 gives
// phi11 = 1/2, P(1) = 1/4, V(1) = 3/4; phi22 = (0.125 - 0.25)/0.75 = -1/6.
TEST(VarRecursion, ScalarDurbinLevinson) {
  const double c0 = 4.0, c[2] = {2.0, 0.5};
  Results r = run(&c0, c, 1, 2, 2);
  ASSERT_EQ(r.rec.code, 0);
  EXPECT_EQ(r.nvp, 2);
  EXPECT_DOUBLE_EQ(r.v0, 4.0);
  EXPECT_DOUBLE_EQ(r.p[0], 0.25);
  EXPECT_DOUBLE_EQ(r.v[0], 0.75);
  EXPECT_NEAR(r.w[1], -1.0 / 6.0, 1e-15);
  EXPECT_NEAR(r.w[0], 0.5 + 0.5 / 6.0, 1e-15);
  EXPECT_NEAR(r.p[1], 1.0 / 36.0, 1e-15);
  EXPECT_NEAR(r.d[1], 3.0 * (35.0 / 36.0), 1e-14);
}

// A lag-0 matrix that is not positive-definite: everything zero.
TEST(VarRecursion, C0NotPositiveDefinite) {
  const double c0[4] = {1.0, 0.0, 2.0, 1.0};
  const std::vector<double> c = autocovariances();
  Results r = run(c0, c.data(), 2, ref::kNk, 2);
  EXPECT_EQ(r.rec.code, QE_POS_DEF);
  EXPECT_STREQ(r.rec.message, "QE_POS_DEF:\n    c0 is not positive-definite.");
  EXPECT_EQ(r.rec.errnum, 2);
  EXPECT_EQ(r.v0, 0.0);
  EXPECT_EQ(r.nvp, 0);
  for (double x : r.w) EXPECT_EQ(x, 0.0);
  for (double x : r.db) EXPECT_EQ(x, 0.0);
  for (double x : r.p) EXPECT_EQ(x, 0.0);
}

// Order 2 breaks down (phi22 = -23/15): order 1 is kept, lag 2 on zero,
// db the backward error covariance of order 1.
TEST(VarRecursion, StopsWhereErrorCovarianceFails) {
  const double c0 = 1.0, c[3] = {0.5, -0.9, 0.1};
  Results r = run(&c0, c, 1, 3, 3);
  EXPECT_EQ(r.rec.code, QE_POS_DEF);
  EXPECT_STREQ(r.rec.message, "QE_POS_DEF:\n    At lag *nvp+1 <= nk, d is not positive-definite,\n    *nvp =1, nk =3.");
  EXPECT_EQ(r.rec.errnum, 3);
  EXPECT_EQ(r.nvp, 1);
  EXPECT_DOUBLE_EQ(r.w[0], 0.5);
  EXPECT_DOUBLE_EQ(r.d[0], 0.75);
  EXPECT_DOUBLE_EQ(r.db[0], 0.75);
  for (int t = 1; t < 3; ++t) {
    EXPECT_EQ(r.w[t], 0.0);
    EXPECT_EQ(r.wb[t], 0.0);
    EXPECT_EQ(r.d[t], 0.0);
    EXPECT_EQ(r.p[t], 0.0);
    EXPECT_EQ(r.v[t], 0.0);
  }
}

// A NaN autocovariance ends the recursion as a matrix that is not
// positive-definite, in c0 before any lag and in c at the first lag that
// reads it, the orders before it kept.
TEST(VarRecursion, NaNAutocovariance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> c = autocovariances();
  std::vector<double> c0(ref::kCov0, ref::kCov0 + kSq);
  c0[0] = nan;
  Results r = run(c0.data(), c.data(), ref::kK, ref::kNk, ref::kNk);
  EXPECT_EQ(r.rec.code, QE_POS_DEF);
  EXPECT_EQ(r.rec.errnum, 2);
  EXPECT_EQ(r.nvp, 0);
  for (const int lag : {1, 2}) {
    SCOPED_TRACE(lag);
    std::vector<double> cl = c;
    cl[(lag - 1) * kSq + 1] = nan;
    r = run(ref::kCov0, cl.data(), ref::kK, ref::kNk, ref::kNk);
    EXPECT_EQ(r.rec.code, QE_POS_DEF);
    EXPECT_EQ(r.rec.errnum, 3);
    EXPECT_EQ(r.nvp, lag - 1);
  }
}

struct DbArgs {
  int ns = 1, nl = 2, nk = 2;
  bool c0 = true, c = true, p = true, v0 = true, v = true, d = true, db = true, w = true, wb = true, nvp = true;
};

TEST(VarRecursion, Failures) {
  qel::testing::check_failures(
      DbArgs{},
      [](DbArgs &a) {
        const double c0 = 4.0, c[4] = {2.0, 0.5, 0.1, 0.0};
        double p[4], v0, v[4], d[4], db[4], w[4], wb[4];
        int nvp = 0;
        QelErrorRecord rec{};
        g13dbc(a.c0 ? &c0 : nullptr, a.c ? c : nullptr, a.ns, a.nl, a.nk, a.p ? p : nullptr, a.v0 ? &v0 : nullptr,
               a.v ? v : nullptr, a.d ? d : nullptr, a.db ? db : nullptr, a.w ? w : nullptr, a.wb ? wb : nullptr,
               a.nvp ? &nvp : nullptr, &rec);
        return rec;
      },
      {
          {set(&DbArgs::c0, false), {QE_BAD_PARAM, illegal_parameter("c0")}},
          {set(&DbArgs::c, false), {QE_BAD_PARAM, illegal_parameter("c")}},
          {set(&DbArgs::p, false), {QE_BAD_PARAM, illegal_parameter("p")}},
          {set(&DbArgs::v0, false), {QE_BAD_PARAM, illegal_parameter("v0")}},
          {set(&DbArgs::v, false), {QE_BAD_PARAM, illegal_parameter("v")}},
          {set(&DbArgs::d, false), {QE_BAD_PARAM, illegal_parameter("d")}},
          {set(&DbArgs::db, false), {QE_BAD_PARAM, illegal_parameter("db")}},
          {set(&DbArgs::w, false), {QE_BAD_PARAM, illegal_parameter("w")}},
          {set(&DbArgs::wb, false), {QE_BAD_PARAM, illegal_parameter("wb")}},
          {set(&DbArgs::nvp, false), {QE_BAD_PARAM, illegal_parameter("nvp")}},
          {set(&DbArgs::ns, 0), {QE_INT, "QE_INT:\n  On entry, ns = 0.\n  Constraint: ns >= 1."}},
          {set(&DbArgs::nl, 0), {QE_INT, "QE_INT:\n    On entry, nl = 0.\nConstraint: nl >= 1.", 1}},
          {set(&DbArgs::nk, 0), {QE_INT, "QE_INT:\n    On entry, nk = 0.\nConstraint: nk >= 1.", 1}},
          {set(&DbArgs::nk, 3), {QE_INT_2, "QE_INT_2:\n    On entry, nk > nl:\n    nk =3, nl =2.", 1}},
      });
}

// The worker's workspace query and its check of LWORK.
TEST(VarRecursion, WorkerQueryAndShortWorkspace) {
  const int ns = 2, nsm = 2, nl = 1, nk = 1, query = 1, compute = 0, lwork = 9;
  double work[10] = {};
  double p, v0, v, d[4], db[4], w[4], wb[4];
  int nvp = 0;
  const std::vector<double> c = autocovariances();
  qel::testing::WorkerOutcome got = qel::testing::by_reference_outcome(1, [&](char *errbuf, int *ifail) {
    qel::G13DBF(&query, ref::kCov0, c.data(), &nsm, &ns, &nl, &nk, &p, &v0, &v, d, db, w, wb, &nvp, work, &lwork,
                errbuf, 200, ifail);
  });
  EXPECT_EQ(got.ifail, 0);
  EXPECT_EQ(work[0], 10.0);
  got = qel::testing::by_reference_outcome(1, [&](char *errbuf, int *ifail) {
    qel::G13DBF(&compute, ref::kCov0, c.data(), &nsm, &ns, &nl, &nk, &p, &v0, &v, d, db, w, wb, &nvp, work, &lwork,
                errbuf, 200, ifail);
  });
  qel::testing::WorkerFailed{1, qel::testing::coded_record("G13DBF", 1, 99993, {9, 10}), ""}.check(got);
}

}  // namespace QEL_UNITY_ID
}  // namespace
