// SVD of a general matrix: singular values against numpy's
// (tools/gen_svd_reference.py) and, for every combination of wantq and
// wantp in both shapes, the outputs where the result table puts them:
// orthogonality, Q S P^T = A, Q^T b; then the zero sizes, the strides that
// need not be valid, non-convergence, failed workspace and the error table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "linalg/qel_f02.h"
#include "linalg/svd/tests/svd_checks.h"
#include "linalg/svd/tests/svd_reference.h"
#include "linalg/svd/tests/test_seams.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using namespace svd_checks;
using svd_reference::SvdCase;

struct GeneralRun {
  Matrix a, b, q, pt;
  std::vector<double> sv, e;
  int iter = -5, failinfo = -5;
  QelErrorRecord rec = quiet_record();
};

GeneralRun run_general(const SvdCase &c, int wantq, int wantp) {
  const int m = c.m, n = c.n, k = std::min(m, n);
  GeneralRun r{from_rows(c.a, m, n, n + 2), right_hand_sides(m), Matrix(m, m, m + 1, -77.0),
               Matrix(n, n, n + 1, -77.0), std::vector<double>(k, -77.0),
               std::vector<double>(std::max(k - 1, 1), -77.0)};
  r.rec.handler = remember_routine;
  f02wec(m, n, r.a.data(), r.a.td, 2, r.b.data(), r.b.td, wantq, r.q.data(), r.q.td, r.sv.data(),
         wantp, r.pt.data(), r.pt.td, &r.iter, r.e.data(), &r.failinfo, &r.rec);
  return r;
}

void expect_padding(const Matrix &m, const char *what) {
  for (int i = 0; i < m.rows; ++i)
    for (int j = m.cols; j < m.td; ++j) EXPECT_EQ(m(i, j), -77.0) << what << " row " << i;
}

double norm_of_row(const Matrix &x, int i) {
  double s = 0.0;
  for (int j = 0; j < x.cols; ++j) s += x(i, j) * x(i, j);
  return std::sqrt(s);
}

class GeneralCases : public ::testing::TestWithParam<SvdCase> {};

TEST_P(GeneralCases, EveryChoiceOfVectors) {
  const SvdCase &c = GetParam();
  const int m = c.m, n = c.n, k = std::min(m, n);
  const Matrix a0 = from_rows(c.a, m, n, n);
  const Matrix b0 = right_hand_sides(m);
  const double scale = std::max(c.sv[0], 1e-300);
  const double tol = tolerance(std::max(m, n));
  const GeneralRun full = run_general(c, 1, 1);
  for (int wantq = 0; wantq <= 1; ++wantq) {
    for (int wantp = 0; wantp <= 1; ++wantp) {
      SCOPED_TRACE(std::string(c.name) + " wantq=" + std::to_string(wantq) +
                   " wantp=" + std::to_string(wantp));
      reported_routine().clear();
      const GeneralRun r = run_general(c, wantq, wantp);
      ASSERT_EQ(r.rec.code, QE_NOERROR) << r.rec.message;
      EXPECT_EQ(reported_routine(), "f02wec");
      for (int i = 0; i < k; ++i) {
        EXPECT_NEAR(r.sv[i], c.sv[i], tol * scale) << "sv " << i;
        EXPECT_GE(r.sv[i], 0.0);
        if (i > 0) {
          EXPECT_GE(r.sv[i - 1], r.sv[i]);
        }
      }
      // Where the result table puts Q (m by k) and P^T (k by n).
      std::optional<Matrix> q, pt;
      if (wantq) q = m >= n ? block(r.a, m, n) : block(r.q, m, m);
      if (wantp) {
        if (m >= n) {
          pt = wantq ? block(r.pt, n, n) : block(r.a, n, n);
        } else {
          pt = block(r.a, m, n);
        }
      }
      if (q) {
        expect_orthonormal_columns(*q, tol, "*q");
        expect_same(block(r.b, k, 2), product(transpose(*q), b0), tol * 4.0,
                    "block(r.b, k, 2) vs product(transpose(*q), b0)");
      }
      if (pt) {
        expect_orthonormal_rows(*pt, tol, "*pt");
      }
      if (q && pt) {
        expect_same(recompose(*q, r.sv.data(), *pt), a0, tol * scale, "recompose(*q, r.sv.data(), *pt) vs a0");
      } else if (q) {
        const Matrix qta = product(transpose(*q), a0);
        for (int i = 0; i < k; ++i) EXPECT_NEAR(norm_of_row(qta, i), r.sv[i], tol * scale);
      } else if (pt) {
        const Matrix ap = transpose(product(a0, transpose(*pt)));
        for (int i = 0; i < k; ++i) EXPECT_NEAR(norm_of_row(ap, i), r.sv[i], tol * scale);
      }
      // b is Q^T b over all m rows whatever is formed: same column norms,
      // same values as with both sets of vectors.
      for (int j = 0; j < 2; ++j) {
        double s0 = 0.0, s1 = 0.0;
        for (int i = 0; i < m; ++i) {
          s0 += b0(i, j) * b0(i, j);
          s1 += r.b(i, j) * r.b(i, j);
        }
        EXPECT_NEAR(std::sqrt(s1), std::sqrt(s0), tol * 4.0);
      }
      expect_same(block(r.b, m, 2), block(full.b, m, 2), tol * 4.0, "block(r.b, m, 2) vs block(full.b, m, 2)");
      expect_padding(r.a, "a");
      expect_padding(r.b, "b");
      expect_padding(r.q, "q");
      expect_padding(r.pt, "pt");
      if (!(wantq && m < n)) {
        for (double x : r.q.v) EXPECT_EQ(x, -77.0);
      }
      if (!(wantq && wantp && m >= n)) {
        for (double x : r.pt.v) EXPECT_EQ(x, -77.0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, GeneralCases, ::testing::ValuesIn(svd_reference::kGeneral),
                         [](const auto &info) { return std::string(info.param.name); });

// A single row: the RQ path with a 1 by 1 triangle; sv(1) is the row's
// Euclidean norm and P^T's row the normalised row.
TEST(GeneralSvd, SingleRow) {
  double a[5] = {3.0, 0.0, 4.0, -12.0, 0.0}, b[1] = {2.0}, q[1] = {0.0}, sv[1] = {0.0};
  int iter = -5, failinfo = -5;
  QelErrorRecord rec = quiet_record();
  f02wec(1, 5, a, 5, 1, b, 1, 1, q, 1, sv, 1, nullptr, 0, &iter, nullptr, &failinfo, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  EXPECT_NEAR(sv[0], 13.0, 1e-14);
  EXPECT_EQ(iter, 1);
  const double row[5] = {3.0, 0.0, 4.0, -12.0, 0.0};
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(q[0] * a[j], row[j] / 13.0, 1e-15) << j;
  EXPECT_EQ(b[0], 2.0 * q[0]);
}

// A longer side of 20,000 (a square workspace of that order would be 3.2 GB):
// A = U S V^T with U's columns the orthonormal discrete cosines
// sqrt(2/L) cos(pi l (i + 1/2) / L), l = 1, 2, S = diag(3, 0.5) and V the
// rotation with cosine 0.6 and sine 0.8; tall (L by 2) and wide (its
// transpose).
TEST(GeneralSvd, LongerSideBeyondTheSquareWorkspace) {
  constexpr int kLong = 20000;
  const double sv_want[2] = {3.0, 0.5}, v[2][2] = {{0.6, -0.8}, {0.8, 0.6}};
  Matrix tall(kLong, 2, 2);
  for (int i = 0; i < kLong; ++i)
    for (int j = 0; j < 2; ++j)
      for (int l = 0; l < 2; ++l)
        tall(i, j) += std::sqrt(2.0 / kLong) * std::cos(std::numbers::pi * (l + 1) * (i + 0.5) / kLong) * sv_want[l] * v[j][l];
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "tall");
    const Matrix a0 = wide ? transpose(tall) : tall;
    Matrix a = a0, q(2, 2, 2), pt(2, 2, 2);
    double sv[2] = {}, e[1] = {};
    int iter = -5, failinfo = -5;
    QelErrorRecord rec = quiet_record();
    f02wec(a.rows, a.cols, a.data(), a.td, 0, nullptr, 1, 1, q.data(), q.td, sv, 1, pt.data(), pt.td, &iter, e,
           &failinfo, &rec);
    ASSERT_EQ(rec.code, QE_NOERROR) << rec.message;
    // Backward error of order sqrt(L) eps |A|.
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(sv[k], sv_want[k], 1e-13 * sv_want[0]) << k;
    const Matrix &left = wide ? q : a, &right = wide ? a : pt;
    expect_orthonormal_columns(left, 1e-13, "left");
    expect_orthonormal_rows(right, 1e-13, "right");
    expect_same(recompose(left, sv, right), a0, 1e-13 * sv_want[0], "recompose(left, sv, right) vs a0");
  }
}

TEST(GeneralSvd, ZeroSizesAndStridesThatAreNotUsed) {
  // m = 0 or n = 0 succeeds before any other check, with nothing written.
  int iter = -5, failinfo = -5;
  for (int mn : {0, 1}) {
    QelErrorRecord rec = quiet_record();
    f02wec(mn ? -3 : 0, mn ? 0 : -3, nullptr, -1, -1, nullptr, -1, 1, nullptr, -1, nullptr, 1,
           nullptr, -1, &iter, nullptr, &failinfo, &rec);
    EXPECT_EQ(rec.code, QE_NOERROR);
  }
  EXPECT_EQ(iter, -5);
  // tdq below m without wantq, no valid pt with wantp alone (m >= n), and
  // no right-hand sides with a negative tdb.
  const SvdCase &c = svd_reference::kGeneral[1];  // tall7x4
  Matrix a = from_rows(c.a, c.m, c.n, c.n);
  double sv[4], e[3];
  QelErrorRecord rec = quiet_record();
  f02wec(c.m, c.n, a.data(), c.n, 0, nullptr, -2, 0, nullptr, 0, sv, 1, nullptr, 0, &iter, e,
         &failinfo, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR) << rec.message;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(sv[i], c.sv[i], tolerance(7) * c.sv[0]);
  // The wide path with the same strides.
  const SvdCase &w = svd_reference::kGeneral[2];  // wide3x6
  Matrix aw = from_rows(w.a, w.m, w.n, w.n);
  rec = quiet_record();
  f02wec(w.m, w.n, aw.data(), w.n, 0, nullptr, -2, 0, nullptr, 0, sv, 1, nullptr, 0, &iter, e,
         &failinfo, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR) << rec.message;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(sv[i], w.sv[i], tolerance(6) * w.sv[0]);
}

TEST(GeneralSvd, NonConvergenceIsReportedUnderItsOwnName) {
  SeamGuard guard;
  qel::testing::set_svd_sweep_budget(1);
  for (const SvdCase &c : {svd_reference::kGeneral[0], svd_reference::kGeneral[2]}) {
    SCOPED_TRACE(c.name);
    reported_routine().clear();
    const GeneralRun r = run_general(c, 1, 1);
    const int k = std::min(c.m, c.n);
    ASSERT_EQ(r.rec.code, QE_QR_NOT_CONV);
    EXPECT_EQ(reported_routine(), "f02wec");
    EXPECT_EQ(r.iter, k + 1);
    EXPECT_GE(r.failinfo, 2);
    EXPECT_LE(r.failinfo, k);
    EXPECT_NE(std::string(r.rec.message)
                  .find("failed to converge in " + std::to_string(k + 1) + " iterations."),
              std::string::npos)
        << r.rec.message;
  }
}

// Each workspace request of a call (its own three, then those of the
// stages) failing in turn reaches the caller as an allocation failure of
// f02wec; with one request more than the call makes it succeeds.
TEST(GeneralSvd, FailedWorkspaceOfAnyStageIsReported) {
  SeamGuard guard;
  struct Case {
    int index, wantq, wantp, requests;
  };
  const Case cases[] = {
      {0, 1, 1, 5},  // square: W, zeta, v, forming P^T, bidiagonal QR
      {1, 0, 0, 4},  // tall, no vectors
      {2, 1, 1, 6},  // wide: W, zeta, v, rows of P^T, forming P^T, QR
      {2, 1, 0, 4},
  };
  for (const Case &k : cases) {
    const SvdCase &c = svd_reference::kGeneral[k.index];
    for (int request = 1; request <= k.requests + 1; ++request) {
      SCOPED_TRACE(std::string(c.name) + " request " + std::to_string(request));
      qel::testing::fail_svd_workspace_request(request);
      reported_routine().clear();
      const GeneralRun r = run_general(c, k.wantq, k.wantp);
      if (request <= k.requests) {
        EXPECT_EQ(r.rec.code, QE_ALLOC_FAIL);
        EXPECT_EQ(reported_routine(), "f02wec");
        EXPECT_NE(std::string(r.rec.message).find("Memory allocation failed."), std::string::npos);
      } else {
        EXPECT_EQ(r.rec.code, QE_NOERROR);
        qel::testing::fail_svd_workspace_request(0);
      }
    }
  }
}

TEST(GeneralSvd, ErrorTable) {
  double a[64] = {}, b[64] = {}, q[64] = {}, sv[8] = {}, pt[64] = {}, e[8] = {};
  int iter = -5, failinfo = -5;
  struct Args {
    int m = 4, n = 3, tda = 3, ncolb = 0, tdb = 0, wantq = 0, tdq = 0;
    bool sv = true;
    int wantp = 0, tdpt = 0;
  };
  using qel::testing::contains;
  using qel::testing::set;
  // Each report names f02wec; the outputs stay as they were.
  qel::testing::check_failures(
      Args{},
      [&](Args &c) {
        QelErrorRecord rec = quiet_record();
        rec.handler = remember_routine;
        reported_routine().clear();
        f02wec(c.m, c.n, a, c.tda, c.ncolb, b, c.tdb, c.wantq, q, c.tdq, c.sv ? sv : nullptr, c.wantp, pt, c.tdpt,
               &iter, e, &failinfo, &rec);
        EXPECT_EQ(reported_routine(), "f02wec");
        return rec;
      },
      {
          {set(&Args::m, -1), {QE_INT_ARG_LT, contains("On entry, m must not be less than 0: m = -1.")}},
          {set(&Args::m, 3).set(&Args::n, -2),
           {QE_INT_ARG_LT, contains("On entry, n must not be less than 0: n = -2.")}},
          {set(&Args::tda, 2),
           {QE_2_INT_ARG_LT, contains("On entry, tda =  2 while n =  3.\n  These parameters must satisfy tda >= n.")}},
          {set(&Args::ncolb, -1), {QE_INT_ARG_LT, contains("On entry, ncolb must not be less than 0: ncolb = -1.")}},
          {set(&Args::ncolb, 2).set(&Args::tdb, 1),
           {QE_2_INT_ARG_LT,
            contains("On entry, tdb =  1 while ncolb =  2.\n  These parameters must satisfy tdb >= ncolb.")}},
          {set(&Args::m, 3).set(&Args::n, 5).set(&Args::tda, 5).set(&Args::wantq, 1).set(&Args::tdq, 2),
           {QE_TDQ_LT_M,
            contains(
                "On entry, tdq = 2 while m = 3.\n  When wantq is TRUE and m < n then constraint tdq >= m applies.")}},
          {set(&Args::m, 5).set(&Args::wantq, 1).set(&Args::wantp, 1).set(&Args::tdpt, 2),
           {QE_TDP_LT_N,
            contains("On entry, tdpt = 2 while n = 3.\n  When wantq and wantp are TRUE and m >= n then constraint\n  "
                     "tdpt >= n applies.")}},
          {set(&Args::m, 5).set(&Args::sv, false),
           {QE_BAD_PARAM, contains("On entry, parameter sv had an illegal value.")}},
      });
  // Outputs untouched by an argument failure.
  for (double x : a) EXPECT_EQ(x, 0.0);
  for (double x : sv) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(iter, -5);
  EXPECT_EQ(failinfo, -5);
}

}  // namespace QEL_UNITY_ID
}  // namespace
