// SVD of an upper triangular matrix: singular values against numpy's
// (tools/gen_svd_reference.py), Q S P^T = R, orthogonality and Q^T b for
// every combination of wantq and wantp, the order and tie rule, signs,
// the stages on their own, the negligible-element test, non-convergence
// through the sweep-budget seam, failed workspace reaching the caller,
// subnormal data, and the error tables.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "foundation/services.h"
#include "linalg/qel_f02.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/tests/svd_checks.h"
#include "linalg/svd/tests/svd_reference.h"
#include "linalg/svd/tests/test_seams.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using namespace svd_checks;
using svd_reference::SvdCase;

// Collects everything one f02wuc call writes; iter and failinfo start at -5 so a test can tell
// whether the routine wrote them at all.
struct TriangularRun {
  Matrix a, b, q;
  std::vector<double> sv, e;
  int iter = -5, failinfo = -5;
  QelErrorRecord rec = quiet_record();
};

// Builds a with stride n+2 and q with stride n+1, and expect_padding later requires their spare
// columns, and those of b, to still read -77, so any write past column n shows up as a failure.
TriangularRun run_triangular(const SvdCase &c, int wantq, int wantp) {
  const int n = c.n;
  TriangularRun r{from_rows(c.a, n, n, n + 2), right_hand_sides(n), Matrix(n, n, n + 1, -77.0),
                  std::vector<double>(n, -77.0), std::vector<double>(n > 1 ? n - 1 : 1, -77.0)};
  // Two right-hand-side columns go in; e gets a single element at order 1 because f02wuc reads e
  // only when n > 1.
  f02wuc(n, r.a.data(), r.a.td, 2, r.b.data(), r.b.td, wantq, r.q.data(), r.q.td, r.sv.data(), wantp,
         &r.iter, r.e.data(), &r.failinfo, &r.rec);
  return r;
}

// Checks only columns cols..td-1 of each row, the part a routine must never write.
void expect_padding(const Matrix &m, const char *what) {
  for (int i = 0; i < m.rows; ++i)
    for (int j = m.cols; j < m.td; ++j) EXPECT_EQ(m(i, j), -77.0) << what << " row " << i;
}

class TriangularCases : public ::testing::TestWithParam<SvdCase> {};

// Runs all four choices of wantq and wantp on each reference matrix and checks only what that
// choice makes available.
TEST_P(TriangularCases, EveryChoiceOfVectors) {
  const SvdCase &c = GetParam();
  const int n = c.n;
  const Matrix r0 = from_rows(c.a, n, n, n);
  const Matrix b0 = right_hand_sides(n);
  // The reference values are in descending order, so c.sv[0] is the largest singular value and
  // scales every absolute tolerance in this test.
  const double scale = c.sv[0];
  // The run with both sets of vectors supplies the Q^T b that every other combination must
  // reproduce.
  const TriangularRun full = run_triangular(c, 1, 1);
  for (int wantq = 0; wantq <= 1; ++wantq) {
    for (int wantp = 0; wantp <= 1; ++wantp) {
      SCOPED_TRACE(std::string(c.name) + " wantq=" + std::to_string(wantq) +
                   " wantp=" + std::to_string(wantp));
      const TriangularRun r = run_triangular(c, wantq, wantp);
      ASSERT_EQ(r.rec.code, QE_NOERROR) << r.rec.message;
      EXPECT_GE(r.iter, 1);
      // A successful call leaves failinfo unwritten; only non-convergence sets it.
      EXPECT_EQ(r.failinfo, -5);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(r.sv[i], c.sv[i], tolerance(n) * scale) << "sv " << i;
        EXPECT_GE(r.sv[i], 0.0);
        if (i > 0) {
          EXPECT_GE(r.sv[i - 1], r.sv[i]);
        }
      }
      // With wantp, f02wuc hands a to the bidiagonal stage as the matrix it multiplies by V^T, so
      // a returns holding P^T.
      const Matrix q = block(r.q, n, n), pt = block(r.a, n, n);
      if (wantq) {
        expect_orthonormal_columns(q, tolerance(n), "q");
        // b holds Q^T b0.
        expect_same(block(r.b, n, 2), product(transpose(q), block(b0, n, 2)), tolerance(n) * 2.0,
                    "block(r.b, n, 2) vs product(transpose(q), block(b0, n, 2))");
        expect_padding(r.q, "q");
      }
      if (wantp) {
        expect_orthonormal_rows(pt, tolerance(n), "pt");
        }
      if (wantq && wantp) {
        expect_same(recompose(q, r.sv.data(), pt), r0, tolerance(n) * scale, "recompose(q, r.sv.data(), pt) vs r0");
      } else if (wantq) {
        // Row i of Q^T R is s_i p_i^T.
        const Matrix qtr = product(transpose(q), r0);
        // Because p_i has unit length, the length of row i equals s_i, which checks Q without
        // needing P.
        for (int i = 0; i < n; ++i) {
          double s = 0.0;
          for (int j = 0; j < n; ++j) s += qtr(i, j) * qtr(i, j);
          EXPECT_NEAR(std::sqrt(s), r.sv[i], tolerance(n) * scale);
        }
      } else if (wantp) {
        // Column i of R P is s_i q_i.
        const Matrix rp = product(r0, transpose(pt));
        // Because q_i has unit length, the length of column i equals s_i, which checks P without
        // needing Q.
        for (int i = 0; i < n; ++i) {
          double s = 0.0;
          for (int j = 0; j < n; ++j) s += rp(j, i) * rp(j, i);
          EXPECT_NEAR(std::sqrt(s), r.sv[i], tolerance(n) * scale);
        }
      }
      // Q^T b does not depend on which vectors are formed.
      expect_same(block(r.b, n, 2), block(full.b, n, 2), tolerance(n), "block(r.b, n, 2) vs block(full.b, n, 2)");
      // The padding of a and b must survive every combination, including the one where P^T is
      // formed in a.
      expect_padding(r.a, "a");
      expect_padding(r.b, "b");
    }
  }
}

// Each instance is named after its reference case, so a failure names the matrix.
INSTANTIATE_TEST_SUITE_P(Reference, TriangularCases, ::testing::ValuesIn(svd_reference::kTriangular),
                         [](const auto &info) { return std::string(info.param.name); });

// A diagonal R: its absolute values in descending order, Q with the signs
// in permuted columns and P^T the matching unit rows; equal values keep
// the first position holding the largest remaining one, so (1, 1, 2)
// becomes (2, 1, 1) with the two 1s exchanged.
TEST(TriangularSvd, DiagonalMatricesSignsOrderAndTies) {
  struct Case {
    double diag[3];
    double sv[3];
    // For example, in the first case result position 1 holds 2.0, which came from position 2.
    int from[3];  // original position of each result position
  };
  const Case cases[] = {
      {{-3.0, 0.5, 2.0}, {3.0, 2.0, 0.5}, {0, 2, 1}},
      {{1.0, 1.0, 2.0}, {2.0, 1.0, 1.0}, {2, 1, 0}},
      {{0.0, -4.0, 0.0}, {4.0, 0.0, 0.0}, {1, 0, 2}},
  };
  for (const Case &c : cases) {
    // b starts as the identity, so on return it holds Q^T itself and can be compared element by
    // element.
    Matrix a(3, 3, 3), b(3, 3, 3), q(3, 3, 3);
    for (int i = 0; i < 3; ++i) {
      a(i, i) = c.diag[i];
      b(i, i) = 1.0;
    }
    double sv[3], e[2];
    int iter = -5, failinfo = -5;
    QelErrorRecord rec = quiet_record();
    f02wuc(3, a.data(), 3, 3, b.data(), 3, 1, q.data(), 3, sv, 1, &iter, e, &failinfo, &rec);
    ASSERT_EQ(rec.code, QE_NOERROR);
    // A diagonal matrix splits at every position without a single sweep, and the count starts at
    // 1, so iter is exactly 1.
    EXPECT_EQ(iter, 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(sv[k], c.sv[k]) << k;
      const int p = c.from[k];
      // Only the left vectors take the sign: a negative value is made positive by negating the
      // matching row of Q^T b and column of Q, while P^T keeps a plain unit row.
      const double sign = c.diag[p] < 0.0 ? -1.0 : 1.0;
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(q(i, k), i == p ? sign : 0.0) << "q " << i << "," << k;
        EXPECT_EQ(a(k, i), i == p ? 1.0 : 0.0) << "pt " << k << "," << i;
        EXPECT_EQ(b(k, i), i == p ? sign : 0.0) << "Q^T " << k << "," << i;
      }
    }
  }
}

TEST(TriangularSvd, OrderOneAndZeroMatrix) {
  {
    double a = -2.5, b[2] = {1.0, 2.0}, q = 7.0, sv = 0.0;
    int iter = -5, failinfo = -5;
    QelErrorRecord rec = quiet_record();
    // At order 1 there are no rotations: the sign pass turns -2.5 into 2.5 and negates both
    // elements of b and the single entry of q; e may be null because it is needed only when n > 1.
    f02wuc(1, &a, 1, 2, b, 2, 1, &q, 1, &sv, 1, &iter, nullptr, &failinfo, &rec);
    ASSERT_EQ(rec.code, QE_NOERROR);
    EXPECT_EQ(sv, 2.5);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(b[0], -1.0);
    EXPECT_EQ(b[1], -2.0);
    EXPECT_EQ(q, -1.0);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(failinfo, -5);
  }
  {
    // q starts at 9.0 everywhere, so the identity check shows every element is overwritten; a is
    // all zeros.
    Matrix a(4, 4, 4), q(4, 4, 4, 9.0);
    double sv[4], e[3];
    int iter = -5, failinfo = -5;
    QelErrorRecord rec = quiet_record();
    // ncolb 0 allows a null b; the zero matrix gives alpha 0, so the scaling is skipped and every
    // value stays 0.
    f02wuc(4, a.data(), 4, 0, nullptr, 0, 1, q.data(), 4, sv, 1, &iter, e, &failinfo, &rec);
    ASSERT_EQ(rec.code, QE_NOERROR);
    EXPECT_EQ(iter, 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(sv[i], 0.0);
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(q(i, j), i == j ? 1.0 : 0.0);
        EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
      }
    }
  }
}

// The stages on their own: f02swc gives B = Q^T R P with y := Q^T y, and
// f02sxc forms P^T or applies it to y.
TEST(TriangularSvd, ReductionStagesReconstruct) {
  const SvdCase &c = svd_reference::kTriangular[0];
  const int n = c.n;
  const Matrix r0 = from_rows(c.a, n, n, n);
  Matrix a = from_rows(c.a, n, n, n + 1), q(n, n, n), y(n, n, n);
  // y starts as the identity, so y := Q^T y leaves Q^T in y, which must equal the transpose of the
  // Q formed in q.
  for (int i = 0; i < n; ++i) y(i, i) = 1.0;
  std::vector<double> d(n), e(n - 1);
  QelErrorRecord rec = quiet_record();
  f02swc(n, a.data(), a.td, d.data(), e.data(), n, y.data(), n, 1, q.data(), n, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  expect_orthonormal_columns(q, tolerance(n), "q");
  expect_same(y, transpose(q), tolerance(n), "y vs transpose(q)");
  // P^T applied to the identity, a left as it is.
  Matrix a2 = a, y2(n, n, n);
  for (int i = 0; i < n; ++i) y2(i, i) = 1.0;
  rec = quiet_record();
  // With ncoly > 0, f02sxc only applies P^T to y2 and must leave the stored tangents in a2
  // unchanged, as the next check requires.
  f02sxc(n, a2.data(), a2.td, n, y2.data(), n, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  EXPECT_EQ(a2.v, a.v);
  rec = quiet_record();
  // With ncoly 0 and a null y, f02sxc instead overwrites a with P^T, built from the tangents.
  f02sxc(n, a.data(), a.td, 0, nullptr, 0, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  const Matrix pt = block(a, n, n);
  expect_orthonormal_rows(pt, tolerance(n), "pt");
  expect_same(pt, y2, tolerance(n), "pt vs y2");
  Matrix bidiag(n, n, n);
  for (int i = 0; i < n; ++i) {
    bidiag(i, i) = d[i];
    if (i + 1 < n) bidiag(i, i + 1) = e[i];
  }
  // The bidiagonal matrix rebuilt from d and e must satisfy Q B P^T = R, the inverse of B = Q^T R
  // P.
  expect_same(product(product(q, bidiag), pt), r0, tolerance(n) * c.sv[0], "product(product(q, bidiag), pt) vs r0");
  // Orders 1 and 2 need no rotations.
  for (int m = 1; m <= 2; ++m) {
    // Filling with 5.0 shows that unit_border alone overwrites every element at these orders; at
    // order 2 the single step i = 0 applies no rotation.
    Matrix p(m, m, m, 5.0);
    rec = quiet_record();
    f02sxc(m, p.data(), m, 0, nullptr, 0, &rec);
    ASSERT_EQ(rec.code, QE_NOERROR);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) EXPECT_EQ(p(i, j), i == j ? 1.0 : 0.0);
  }
}

// The bidiagonal stage alone: U^T b, y U and V^T z against the dense
// matrix, and U S V^T = B.
TEST(TriangularSvd, BidiagonalStageTransformsEachMatrix) {
  const int n = 5;
  // The negative entry and the small 1e-3 exercise the sign pass and the negligible-element tests
  // within a few sweeps.
  double d[n] = {2.0, -1.0, 0.5, 3.0, 1e-3};
  double e[n - 1] = {1.0, 0.25, -2.0, 0.75};
  Matrix bd(n, n, n);
  for (int i = 0; i < n; ++i) {
    bd(i, i) = d[i];
    if (i + 1 < n) bd(i, i + 1) = e[i];
  }
  Matrix u(n, n, n), y(n, n, n), vt(n, n, n);  // b := U^T I, y := I U, z := V^T I
  for (int i = 0; i < n; ++i) u(i, i) = y(i, i) = vt(i, i) = 1.0;
  int iter = 0, failinfo = -5;
  QelErrorRecord rec = quiet_record();
  // One call drives all three outputs: U^T applied to the rows of u, U applied to the columns of
  // y, and V^T applied to the rows of vt.
  f02syc(n, d, e, n, u.data(), n, n, y.data(), n, n, vt.data(), n, &iter, &failinfo, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  // At least one QR sweep must run, so iter is above its starting count of 1.
  EXPECT_GT(iter, 1);
  expect_same(transpose(u), y, tolerance(n), "transpose(u) vs y");
  expect_orthonormal_columns(y, tolerance(n), "y");
  expect_orthonormal_rows(vt, tolerance(n), "vt");
  expect_same(recompose(y, d, vt), bd, tolerance(n) * 4.0, "recompose(y, d, vt) vs bd");
  // The stage itself sorts the values into descending order.
  for (int i = 0; i + 1 < n; ++i) EXPECT_GE(d[i], d[i + 1]);
}

TEST(TriangularSvd, NegligibleElementTest) {
  // force 1 means a diagonal element was found negligible and must be chased out; split is the
  // 1-based position of the element that ended the search, or 0 when none did.
  struct Case {
    double d[3], e[2];
    int force, split;
  };
  const double tiny = 1e-300;
  // In the fourth case d(3) = 1 passes against e(2) = 1, then e(2) passes against max(d(2), d(3))
  // = 1, and d(2) = 1e-17 fails against max(e(1), e(2)) = 1, giving force 1 and split 2.
  const Case cases[] = {
      {{1.0, 1.0, 1.0}, {1.0, 1.0}, 0, 0},
      {{1.0, 1.0, 1e-17}, {1.0, 1.0}, 1, 3},     // d(k) against e(k-1)
      {{1.0, 1.0, 1.0}, {1.0, 1e-17}, 0, 2},     // e(2)
      {{1.0, 1e-17, 1.0}, {1.0, 1.0}, 1, 2},     // d(2) against e(1), e(2)
      {{1e-17, 1.0, 1.0}, {1.0, 1.0}, 1, 1},     // d(1) against e(1)
      {{1.0, 1.0, 1.0}, {1e-17, 1.0}, 0, 1},     // e(1)
      {{tiny, tiny, tiny}, {tiny, tiny}, 1, 3},  // absolute part
  };
  for (const Case &c : cases) {
    int force = -1, split = -1;
    // A tol of 0.0 makes the routine use its default eps, and k = 3 searches the whole matrix.
    qel::qel_bidiag_split(0.0, 3, c.d, c.e, &force, &split);
    EXPECT_EQ(force, c.force) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    EXPECT_EQ(split, c.split) << c.d[0] << " " << c.d[1] << " " << c.d[2];
  }
}

TEST(TriangularSvd, NonConvergenceReportsPositionAndCount) {
  SeamGuard guard;
  const SvdCase &c = svd_reference::kTriangular[0];
  const int n = c.n;
  // With budget 0 the limit is 0, so the loop never starts and i stays at n: iter = 1 and failinfo
  // = n. With budget 1 the limit is n, so sweeps stops at n + 1; hence count = budget * n + 1.
  for (int budget : {0, 1}) {
    SCOPED_TRACE(budget);
    qel::testing::set_svd_sweep_budget(budget);
    TriangularRun r = run_triangular(c, 1, 1);
    ASSERT_EQ(r.rec.code, QE_QR_NOT_CONV);
    const int count = budget * n + 1;
    EXPECT_EQ(r.iter, count);
    // Iteration stops with i >= 2 unconverged, and failinfo is that i, so it lies in 2..n.
    EXPECT_GE(r.failinfo, 2);
    EXPECT_LE(r.failinfo, n);
    if (budget == 0) {
          EXPECT_EQ(r.failinfo, n);
        }
    const std::string text = "The QR algorithm has failed to converge in " + std::to_string(count) +
                             " iterations.\n  Singular values 1, 2, ... , failinfo may not have been found \n"
                             "  correctly and the remaining singular values may not be the smallest.";
    EXPECT_NE(std::string(r.rec.message).find(text), std::string::npos) << r.rec.message;
    // The positions from failinfo on are non-negative and sorted.
    for (int i = r.failinfo - 1; i < n; ++i) {
      EXPECT_GE(r.sv[i], 0.0);
      if (i > r.failinfo - 1) {
          EXPECT_GE(r.sv[i - 1], r.sv[i]);
        }
    }
  }
}

// A workspace that cannot be had in a stage reaches the caller as an
// allocation failure of f02wuc.
TEST(TriangularSvd, FailedWorkspaceOfAStageIsReported) {
  SeamGuard guard;
  const SvdCase &c = svd_reference::kTriangular[0];
  struct Case {
    int wantp, request;
  };
  // With wantp, f02sxc asks for its workspace before f02syc does, so requests 1 and 2 fail in
  // different stages; without wantp, request 1 belongs to f02syc.
  for (const Case k : {Case{1, 1}, Case{1, 2}, Case{0, 1}}) {
    SCOPED_TRACE(std::to_string(k.wantp) + " " + std::to_string(k.request));
    qel::testing::fail_svd_workspace_request(k.request);
    const int n = c.n;
    Matrix a = from_rows(c.a, n, n, n), q(n, n, n);
    std::vector<double> sv(n), e(n - 1);
    int iter = -5, failinfo = -5;
    QelErrorRecord rec = quiet_record();
    // remember_routine records which routine's name the report carried.
    rec.handler = remember_routine;
    reported_routine().clear();
    f02wuc(n, a.data(), n, 0, nullptr, 0, 1, q.data(), n, sv.data(), k.wantp, &iter, e.data(),
           &failinfo, &rec);
    EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
    // The stage writes its failure into f02wuc's local record, so the caller sees f02wuc, not the
    // stage, named.
    EXPECT_EQ(reported_routine(), "f02wuc");
    EXPECT_NE(std::string(rec.message).find("Memory allocation failed."), std::string::npos);
    EXPECT_EQ(failinfo, -5);
  }
}

// Data so small that 1/alpha overflows is scaled by dividing by alpha.
TEST(TriangularSvd, SubnormalMatrix) {
  const double unit = std::ldexp(1.0, -1070);
  double a[4] = {3.0 * unit, 4.0 * unit, 0.0, 0.0}, q[4], sv[2], e[1];
  int iter = -5, failinfo = -5;
  QelErrorRecord rec = quiet_record();
  // At order 2, f02swc applies no rotations, so d = (3u, 0) and e = (4u). alpha = 4 * 2^-1070 =
  // 2^-1068, and its reciprocal 2^1068 exceeds the double range, so the divide path is taken; the
  // 3-4-5 triangle keeps 5u exact.
  f02wuc(2, a, 2, 0, nullptr, 0, 1, q, 2, sv, 1, &iter, e, &failinfo, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  EXPECT_EQ(sv[0], 5.0 * unit);
  EXPECT_EQ(sv[1], 0.0);
  Matrix qm(2, 2, 2), pt(2, 2, 2);
  qm.v.assign(q, q + 4);
  pt.v.assign(a, a + 4);
  expect_orthonormal_columns(qm, tolerance(2), "qm");
  expect_orthonormal_rows(pt, tolerance(2), "pt");
  // The bidiagonal stage on its own, diagonal and super-diagonal subnormal.
  double d[2] = {3.0 * unit, 0.0}, f[1] = {4.0 * unit};
  rec = quiet_record();
  // Zero counts for b, y and z allow null arrays, so only d and e are transformed.
  f02syc(2, d, f, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, &iter, &failinfo, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  EXPECT_EQ(d[0], 5.0 * unit);
  EXPECT_EQ(d[1], 0.0);
}

// A NaN gives NaN singular values at once instead of a run to the sweep
// limit; an infinity gives NaN through the scaling.
TEST(TriangularSvd, NanAndInfinityGiveNanValues) {
  // Both values must end in NaN singular values with iter 1, showing that no sweep ran for either
  // one.
  for (double bad : {std::nan(""), HUGE_VAL}) {
    double a[9] = {1.0, 2.0, 3.0, 0.0, bad, 4.0, 0.0, 0.0, 5.0}, q[9], sv[3], e[2];
    int iter = -5, failinfo = -5;
    QelErrorRecord rec = quiet_record();
    f02wuc(3, a, 3, 0, nullptr, 0, 1, q, 3, sv, 1, &iter, e, &failinfo, &rec);
    EXPECT_EQ(rec.code, QE_NOERROR);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(failinfo, -5);
    for (double s : sv) EXPECT_TRUE(std::isnan(s)) << bad;
  }
}

TEST(TriangularSvd, ErrorTables) {
  double a[16] = {}, b[16] = {}, q[16] = {}, sv[4] = {}, e[4] = {}, y[16] = {};
  int iter = -5, failinfo = -5;
  using qel::testing::contains;
  using qel::testing::set;
  // Each row: the code, a part of the message, and a report under the
  // routine's name.
  auto named = [](const char *routine, auto body) {
    return [routine, body](auto &args) {
      QelErrorRecord rec = quiet_record();
      rec.handler = remember_routine;
      reported_routine().clear();
      body(args, &rec);
      EXPECT_EQ(reported_routine(), routine);
      return rec;
    };
  };
  struct Wuc {
    // The defaults form a valid call, and each row changes only the fields it lists.
    int n = 3, tda = 3, ncolb = 0, tdb = 0, wantq = 0, tdq = 0;
    bool a = true;
  };
  qel::testing::check_failures(
      Wuc{},
      named("f02wuc",
            [&](Wuc &c, QelErrorRecord *f) {
              f02wuc(c.n, c.a ? a : nullptr, c.tda, c.ncolb, b, c.tdb, c.wantq, q, c.tdq, sv, 0, &iter, e, &failinfo,
                     f);
            }),
      {
          {set(&Wuc::n, -1).set(&Wuc::tda, 4),
           {QE_INT_ARG_LT, contains("On entry, n must not be less than 0: n = -1.")}},
          {set(&Wuc::tda, 2),
           {QE_2_INT_ARG_LT, contains("On entry, tda =  2 while n =  3.\n  These parameters must satisfy tda >= n.")}},
          {set(&Wuc::ncolb, -1), {QE_INT_ARG_LT, contains("On entry, ncolb must not be less than 0: ncolb = -1.")}},
          {set(&Wuc::ncolb, 2).set(&Wuc::tdb, 1),
           {QE_2_INT_ARG_LT,
            contains("On entry, tdb =  1 while ncolb =  2.\n  These parameters must satisfy tdb >= ncolb.")}},
          {set(&Wuc::wantq, 1).set(&Wuc::tdq, 2),
           {QE_TDQ_LT_N,
            contains("On entry, tdq = 2 while n = 3.\n  When wantq is TRUE the constraint tdq >= n applies.")}},
          {set(&Wuc::a, false), {QE_BAD_PARAM, contains("On entry, parameter a had an illegal value.")}},
      });
  struct Swc {
    int n = 4, tda = 4, ncoly = 0, tdy = 0, wantq = 0, tdq = 0;
  };
  qel::testing::check_failures(
      Swc{},
      named("f02swc",
            [&](Swc &c, QelErrorRecord *f) { f02swc(c.n, a, c.tda, sv, e, c.ncoly, y, c.tdy, c.wantq, q, c.tdq, f); }),
      {
          {set(&Swc::n, -2), {QE_INT_ARG_LT, contains("On entry, n must not be less than 0: n = -2.")}},
          {set(&Swc::tda, 3), {QE_2_INT_ARG_LT, contains("tda =  3 while n =  4")}},
          {set(&Swc::ncoly, -1), {QE_INT_ARG_LT, contains("ncoly must not be less than 0: ncoly = -1.")}},
          {set(&Swc::ncoly, 3).set(&Swc::tdy, 2), {QE_2_INT_ARG_LT, contains("tdy =  2 while ncoly =  3")}},
          {set(&Swc::wantq, 1).set(&Swc::tdq, 3), {QE_TDQ_LT_N, contains("tdq = 3 while n = 4")}},
      });
  struct Sxc {
    int n = 4, tda = 4, ncoly = 0, tdy = 0;
  };
  qel::testing::check_failures(
      Sxc{}, named("f02sxc", [&](Sxc &c, QelErrorRecord *f) { f02sxc(c.n, a, c.tda, c.ncoly, y, c.tdy, f); }),
      {
          {set(&Sxc::n, -1), {QE_INT_ARG_LT, contains("n = -1.")}},
          {set(&Sxc::tda, 3), {QE_2_INT_ARG_LT, contains("tda =  3 while n =  4")}},
          {set(&Sxc::ncoly, -1), {QE_INT_ARG_LT, contains("ncoly = -1.")}},
          {set(&Sxc::ncoly, 2).set(&Sxc::tdy, 1), {QE_2_INT_ARG_LT, contains("tdy =  1 while ncoly =  2")}},
      });
  struct Syc {
    int n = 4, ncolb = 0, tdb = 0, nrowy = 0, tdy = 0, ncolz = 0, tdz = 0;
  };
  // nrowy 2 with tdy 3 fails against n = 4, not against nrowy, because y always has n columns.
  qel::testing::check_failures(
      Syc{},
      named("f02syc",
            [&](Syc &c, QelErrorRecord *f) {
              f02syc(c.n, sv, e, c.ncolb, b, c.tdb, c.nrowy, y, c.tdy, c.ncolz, q, c.tdz, &iter, &failinfo, f);
            }),
      {
          {set(&Syc::n, -1), {QE_INT_ARG_LT, contains("n = -1.")}},
          {set(&Syc::ncolb, -1), {QE_INT_ARG_LT, contains("ncolb = -1.")}},
          {set(&Syc::ncolb, 2).set(&Syc::tdb, 1), {QE_2_INT_ARG_LT, contains("tdb =  1 while ncolb =  2")}},
          {set(&Syc::nrowy, -1), {QE_INT_ARG_LT, contains("nrowy = -1.")}},
          {set(&Syc::nrowy, 2).set(&Syc::tdy, 3), {QE_2_INT_ARG_LT, contains("tdy =  3 while n =  4")}},
          {set(&Syc::ncolz, -1), {QE_INT_ARG_LT, contains("ncolz = -1.")}},
          {set(&Syc::ncolz, 3).set(&Syc::tdz, 2), {QE_2_INT_ARG_LT, contains("tdz =  2 while ncolz =  3")}},
      });
  // Nothing was written by the failing calls.
  for (double x : sv) EXPECT_EQ(x, 0.0);
  // iter still holds -5, so none of the rejected calls reached the iteration.
  EXPECT_EQ(iter, -5);
  // Order 0: success at once, iter untouched; zero sizes elsewhere are
  // fine with tdq below n when Q is not wanted.
  QelErrorRecord rec = quiet_record();
  // f02wuc returns at order 0 before checking any array, so every pointer may be null and iter is
  // not written.
  f02wuc(0, nullptr, 0, 0, nullptr, 0, 1, nullptr, 0, nullptr, 1, &iter, nullptr, &failinfo, &rec);
  EXPECT_EQ(rec.code, QE_NOERROR);
  EXPECT_EQ(iter, -5);
  double one = 2.0, s1 = 0.0;
  rec = quiet_record();
  // With wantq 0, tdq 0 is accepted, and at order 1 e may be null; the single positive element is
  // already its own singular value.
  f02wuc(1, &one, 1, 0, nullptr, 0, 0, nullptr, 0, &s1, 0, &iter, nullptr, &failinfo, &rec);
  EXPECT_EQ(rec.code, QE_NOERROR);
  EXPECT_EQ(s1, 2.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
