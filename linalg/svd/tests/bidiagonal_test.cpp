// The bidiagonal SVD (f02szc, F02SZY), the bidiagonal reduction (f01lzc,
// F01LZV) with the forming of Q and P^T, and their rotation routines.
// Singular values are checked against numpy (tools/gen_lsq_reference.py);
// the vectors by reconstruction and orthogonality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "foundation/services.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/tests/lsq_reference.h"
#include "linalg/svd/tests/test_seams.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel;
using Vec = std::vector<double>;

// Row-major square matrices stored densely (stride n) unless said.
Vec identity(int n, int td) {
  // Every element starts at -99, and only the first n columns of each row are then set to the
  // identity. The padding columns n..td-1 therefore keep -99, which is how the tests detect a
  // routine writing past column n.
  Vec x(static_cast<std::size_t>(n * td), -99.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(i * td + j)] = i == j ? 1.0 : 0.0;
  return x;
}

// Element (i, j) of a row-major matrix whose rows are td doubles apart.
double at(const Vec &x, int td, int i, int j) { return x[static_cast<std::size_t>(i * td + j)]; }

// max |X^T X - I| over an n by n row-major X.
double orthogonality(const Vec &x, int n, int td) {
  // Forms each entry of X^T X as the inner product of columns i and j. For a square X, orthonormal
  // columns also mean orthonormal rows, so the same check serves both U and Vt.
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += at(x, td, k, i) * at(x, td, k, j);
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

// Builds a dense n by n matrix with stride n. d goes on the diagonal and e[i+1] above it, so e[0]
// is never read. Example: d = {1, 0, 2, 3} and e = {0, 1, 1, 0.5} give a first row of 1, 1, 0, 0.
Vec bidiagonal(const Vec &d, const Vec &e) {
  const int n = static_cast<int>(d.size());
  Vec b(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) {
    b[static_cast<std::size_t>(i * n + i)] = d[static_cast<std::size_t>(i)];
    if (i + 1 < n) b[static_cast<std::size_t>(i * n + i + 1)] = e[static_cast<std::size_t>(i + 1)];
  }
  return b;
}

// max |U diag(s) Vt - B| with U, Vt at stride td.
double reconstruction(const Vec &u, const Vec &s, const Vec &vt, int n, int td, const Vec &b) {
  // U and Vt are read at stride td, but b is dense at stride n. Each entry is the sum over k of
  // U(i,k) s_k Vt(k,j).
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double x = 0.0;
      for (int k = 0; k < n; ++k) x += at(u, td, i, k) * s[static_cast<std::size_t>(k)] * at(vt, td, k, j);
      worst = std::max(worst, std::fabs(x - b[static_cast<std::size_t>(i * n + j)]));
    }
  return worst;
}

TEST(BidiagRotations, SafeTangentAndTangentRotation) {
  // The expected values show how the tangent is formed: the second argument divided by the first.
  // A quotient too small, as 1e-310 / 2 is, comes back as exactly zero. A zero or tiny denominator
  // clamps the result to rsfmin, carrying the numerator's sign.
  const double sfmin = x02akc(), rsfmin = 1.0 / sfmin;
  EXPECT_EQ(qel_safe_tangent(2.0, 0.0, sfmin, rsfmin), 0.0);
  EXPECT_EQ(qel_safe_tangent(2.0, 1e-310, sfmin, rsfmin), 0.0);
  EXPECT_EQ(qel_safe_tangent(4.0, 2.0, sfmin, rsfmin), 0.5);
  EXPECT_EQ(qel_safe_tangent(0.0, -1.0, sfmin, rsfmin), -rsfmin);
  EXPECT_EQ(qel_safe_tangent(1e-300, 1e10, sfmin, rsfmin), rsfmin);
  // The cases fit c = 1/sqrt(1 + t^2) and s = t c. For t = 0.75, sqrt(1.5625) = 1.25, so c = 0.8
  // and s = 0.6. Very small t gives c = 1 and s = t. Very large t gives s = 1 and c = 1/t, and t =
  // rsfmin gives c = 0.
  const double eps = x02ajc(), rteps = std::sqrt(eps);
  struct Case {
    double t, c, s;
  } cases[] = {{0.0, 1.0, 0.0},       {1e-9, 1.0, 1e-9},         {1e9, 1e-9, 1.0},
               {0.75, 0.8, 0.6},      {-4.0 / 3.0, 0.6, -0.8},    {rsfmin, 0.0, 1.0}};
  for (const Case &c : cases) {
    double cs, sn;
    qel_tangent_rotation(c.t, &cs, &sn, rteps, 1.0 / rteps, rsfmin);
    EXPECT_NEAR(cs, c.c, 4e-16) << c.t;
    EXPECT_NEAR(sn, c.s, 4e-16) << c.t;
  }
}

// Element 0 of c and s holds 9 and must not be read. Both results fit each rotation taking (a, b)
// to (c a + s b, c b - s a). Forward, (1,2,3) becomes (2,-1,3) and then (2,3,1). Backward, from
// the last pair, it becomes (1,3,-2) and then (3,-1,-2).
TEST(BidiagRotations, SequencesRunInTheirOrder) {
  // Quarter turns at positions 2 and 3 (position 1 is not used).
  const double c[] = {9.0, 0.0, 0.0}, s[] = {9.0, 1.0, 1.0};
  double x[] = {1.0, 2.0, 3.0};
  qel_rot_seq_vec_fwd(3, c, s, x);
  EXPECT_EQ(Vec(x, x + 3), (Vec{2.0, 3.0, 1.0}));
  double y[] = {1.0, 2.0, 3.0};
  const int n = 3;
  // This variant takes the order through a pointer, as the column-major entry points do.
  qel_rot_seq_vec_bwd_f(&n, c, s, y);
  EXPECT_EQ(Vec(y, y + 3), (Vec{3.0, -1.0, -2.0}));
  double p[] = {1.0, 2.0}, q[] = {3.0, 4.0};
  // Only the first elements are checked. With c = 0.6 and s = 0.8: p0 = 0.6·1 + 0.8·3 = 3 and q0 =
  // 0.6·3 − 0.8·1 = 1, matching the same convention.
  qel_rot_apply_pair(2, 0.6, 0.8, p, q);
  EXPECT_NEAR(p[0], 3.0, 1e-15);
  EXPECT_NEAR(q[0], 1.0, 1e-15);
}

// The SVD of the reference bidiagonal through f02szc (row-major, padded
// strides) and F02SZY (column-major): values against numpy, U S V^T = B,
// U and V orthogonal, b := U^T b.
TEST(BidiagSvd, BothFormsDecomposeTheReferenceMatrix) {
  const Vec &d = lsq_ref::kBidiagD;
  const Vec &e = lsq_ref::kBidiagE;
  const int n = static_cast<int>(d.size());
  const Vec bm = bidiagonal(d, e);
  const Vec b0 = {0.3, -1.2, 0.7, 2.0, -0.4, 0.9, 1.5};
  for (int form = 0; form < 2; ++form) {
    // Two padding columns per row. They must still read -99 at the end, as checked below.
    const int td = n + 2;
    Vec sv(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(n));
    // U and Vt start as the identity, so the rotations the routine applies to them leave the
    // singular vectors of B itself.
    Vec u = identity(n, td), vt = identity(n, td), b = b0;
    int steps = 0;
    if (form == 0) {
      QelErrorRecord rec{};
      f02szc(n, d.data(), e.data(), sv.data(), 1, b.data(), 1, u.data(), td, n, 1, vt.data(), td, n, work.data(),
             &rec);
      ASSERT_EQ(rec.code, 0);
    } else {
      // Column-major U is the row-major U^T: transpose back afterwards.
      Vec cw(static_cast<std::size_t>(n)), sw(static_cast<std::size_t>(n));
      // sv starts as a copy of d, and ework as a copy of e. ework is passed both as the
      // superdiagonal and as the work array. Its first element afterwards holds the number of
      // sweeps made.
      sv = d;
      Vec ework = e;
      const int one = 1;
      int ifail = 1;
      F02SZY(&one, &n, d.data(), ework.data(), sv.data(), &one, b.data(), &one, u.data(), &td, &n, &one, vt.data(),
             &td, &n, ework.data(), cw.data(), sw.data(), &ifail);
      ASSERT_EQ(ifail, 0);
      steps = static_cast<int>(ework[0]);
      EXPECT_GT(steps, 0);
      Vec ut = u, v = vt;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          u[static_cast<std::size_t>(i * td + j)] = at(ut, td, j, i);
          vt[static_cast<std::size_t>(i * td + j)] = at(v, td, j, i);
        }
    }
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(sv[static_cast<std::size_t>(i)], lsq_ref::kBidiagSv[static_cast<std::size_t>(i)], 2e-15 * sv[0])
          << "form " << form << " i " << i;
    EXPECT_LT(reconstruction(u, sv, vt, n, td, bm), 1e-14) << form;
    EXPECT_LT(orthogonality(u, n, td), 1e-14) << form;
    EXPECT_LT(orthogonality(vt, n, td), 1e-14) << form;
    // b must come back as U^T b0. The sum runs down column i of U.
    for (int i = 0; i < n; ++i) {
      double x = 0.0;
      for (int k = 0; k < n; ++k) x += at(u, td, k, i) * b0[static_cast<std::size_t>(k)];
      EXPECT_NEAR(b[static_cast<std::size_t>(i)], x, 1e-14) << form;
    }
    for (int i = 0; i < n; ++i)
      for (int j = n; j < td; ++j) ASSERT_EQ(at(u, td, i, j), -99.0) << "padding written";
  }
}

TEST(BidiagSvd, NegligibleDiagonalElementIsCancelledFirst) {
  // d[1] is exactly zero, so B is singular. Its superdiagonal neighbour has to be rotated away
  // before any QR sweep. The values must still come out descending, which is why is_sorted runs
  // over the reversed vector.
  const Vec d = {1.0, 0.0, 2.0, 3.0}, e = {0.0, 1.0, 1.0, 0.5};
  const int n = 4;
  Vec sv(4), work(4), u = identity(n, n), vt = identity(n, n), b = {1.0, 2.0, 3.0, 4.0};
  QelErrorRecord rec{};
  f02szc(n, d.data(), e.data(), sv.data(), 1, b.data(), 1, u.data(), n, n, 1, vt.data(), n, n, work.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_LT(reconstruction(u, sv, vt, n, n, bidiagonal(d, e)), 1e-14);
  EXPECT_TRUE(std::is_sorted(sv.rbegin(), sv.rend()));
  EXPECT_EQ(sv[3], 0.0);  // B is singular: one zero value, exactly
}

TEST(BidiagSvd, OrderOneNegatesAndEqualValuesExchangeFirstAndLast) {
  {
    // A negative value of order one is made positive. The sign goes into b and into y, whose
    // second row is checked.
    const double d[] = {-3.0}, e[] = {0.0};
    double sv[1], work[1], b[] = {2.0}, y[] = {1.0, 5.0};  // y is 2 by 1
    QelErrorRecord rec{};
    f02szc(1, d, e, sv, 1, b, 1, y, 1, 2, 0, nullptr, 1, 1, work, &rec);
    EXPECT_EQ(sv[0], 3.0);
    EXPECT_EQ(b[0], -2.0);
    EXPECT_EQ(y[1], -5.0);
  }
  // diag(1, 1, 2): the first selection takes position 3, so 1 and 3 trade
  // places, and the equal values stay as they are: (2, 1, 1).
  const Vec d = {1.0, 1.0, 2.0}, e = {0.0, 0.0, 0.0};
  Vec sv(3), work(3), u = identity(3, 3), vt = identity(3, 3), b = {1.0, 2.0, 3.0};
  QelErrorRecord rec{};
  f02szc(3, d.data(), e.data(), sv.data(), 1, b.data(), 1, u.data(), 3, 3, 1, vt.data(), 3, 3, work.data(), &rec);
  EXPECT_EQ(sv, (Vec{2.0, 1.0, 1.0}));
  EXPECT_EQ(b, (Vec{3.0, 2.0, 1.0}));
  EXPECT_EQ(u, (Vec{0, 0, 1, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(vt, (Vec{0, 0, 1, 0, 1, 0, 1, 0, 0}));
  // The zero matrix: nothing moves.
  const Vec z3 = {0.0, 0.0, 0.0};
  Vec u2 = identity(3, 3);
  // With only y wanted and every entry zero, nothing is rotated, so u2 stays the identity.
  f02szc(3, z3.data(), z3.data(), sv.data(), 0, nullptr, 1, u2.data(), 3, 3, 0, nullptr, 1, 1, work.data(), &rec);
  EXPECT_EQ(sv, z3);
  EXPECT_EQ(u2, identity(3, 3));
}

// Each row of the table changes only the named fields of the default Args. It expects that code
// and exact message, with the double spaces of the two-integer form.
TEST(BidiagSvd, ArgumentErrors) {
  double d[3] = {1, 2, 3}, e[3] = {0, 1, 1}, sv[3], work[3], y[9], z[9];
  struct Args {
    int n = 3, wanty = 0, tdy = 3, ly = 3, wantz = 0, tdz = 3, ncz = 3;
  };
  using qel::testing::set;
  // The fourth and fifth rows set tdy = 1 and ly = 0 with wanty = 0. This shows y's sizes are
  // checked only when y is wanted.
  qel::testing::check_failures(
      Args{},
      [&](Args &c) {
        QelErrorRecord rec{};
        f02szc(c.n, d, e, sv, 0, nullptr, c.wanty, y, c.tdy, c.ly, c.wantz, z, c.tdz, c.ncz, work, &rec);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::wanty, 1).set(&Args::ly, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ly must not be less than 1: ly = 0."}},
          {set(&Args::wanty, 1).set(&Args::tdy, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdy =  2 while n =  3.\n  These parameters must satisfy tdy >= n."}},
          {set(&Args::tdy, 1).set(&Args::ly, 0).set(&Args::wantz, 1).set(&Args::ncz, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ncz must not be less than 1: ncz = 0."}},
          {set(&Args::tdy, 1).set(&Args::ly, 0).set(&Args::wantz, 1).set(&Args::tdz, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdz =  2 while ncz =  3.\n  These parameters must satisfy tdz >= ncz."}},
      });
  const int zero = 0, one = 1, two = 2, three = 3;
  double cw[3], sw[3];
  int ifail = 1;
  // The column-major form reports argument errors through ifail alone. One call has n = 0; the
  // other has y wanted with a stride of 2, below n = 3.
  F02SZY(&one, &zero, d, e, sv, &zero, nullptr, &zero, y, &one, &one, &zero, z, &one, &one, work, cw, sw, &ifail);
  EXPECT_EQ(ifail, 1);
  ifail = 1;
  F02SZY(&one, &three, d, e, sv, &zero, nullptr, &one, y, &two, &three, &zero, z, &one, &one, work, cw, sw, &ifail);
  EXPECT_EQ(ifail, 1);
}

TEST(BidiagSvd, SweepLimitReportsTheStoppingIndex) {
  const Vec &d = lsq_ref::kBidiagD;
  const Vec &e = lsq_ref::kBidiagE;
  const int n = static_cast<int>(d.size());
  Vec sv(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(n));
  QelErrorRecord rec{};
  // The per-order limit is thread-local. With a limit of 1 the whole iteration may make only n
  // sweeps, which the message reports as its iteration count. errnum is the index at which it
  // stopped.
  qel::testing::set_bidiag_sweep_limit(1);
  f02szc(n, d.data(), e.data(), sv.data(), 0, nullptr, 0, nullptr, 1, 1, 0, nullptr, 1, 1, work.data(), &rec);
  Vec ework = e, sv2 = d, cw(static_cast<std::size_t>(n)), sw(static_cast<std::size_t>(n));
  const int one = 1, zero = 0;
  int ifail = 1;
  F02SZY(&one, &n, d.data(), ework.data(), sv2.data(), &zero, nullptr, &zero, nullptr, &one, &one, &zero, nullptr,
         &one, &one, ework.data(), cw.data(), sw.data(), &ifail);
  // No sweep at all: the whole matrix is left.
  qel::testing::set_bidiag_sweep_limit(0);
  QelErrorRecord rec0{};
  f02szc(n, d.data(), e.data(), sv.data(), 0, nullptr, 0, nullptr, 1, 1, 0, nullptr, 1, 1, work.data(), &rec0);
  // Restored to 50 before the checks, so the lowered limit cannot stay in force for later tests
  // run on this thread.
  qel::testing::set_bidiag_sweep_limit(50);
  EXPECT_EQ(rec.code, QE_QR_FAIL_CONV);
  EXPECT_NE(std::string(rec.message).find("failed to converge in 7 iterations."), std::string::npos);
  EXPECT_GE(rec.errnum, 2);
  EXPECT_LE(rec.errnum, n);
  EXPECT_EQ(ifail, rec.errnum);
  // The column-major form reports the sweeps made in ework[0]; here that equals the limit, n.
  EXPECT_EQ(ework[0], n);  // sweeps made
  EXPECT_EQ(rec0.code, QE_QR_FAIL_CONV);
  // With a limit of 0 nothing converges, so the stopping index is n itself.
  EXPECT_EQ(rec0.errnum, n);
}

TEST(BidiagSvd, NaNIsReportedWithoutIterating) {
  // A NaN is never negligible: the iteration would only run to its limit.
  const Vec d = {1.0, std::nan(""), 2.0}, e = {0.0, 0.5, 0.5};
  Vec sv(3), work(3);
  QelErrorRecord rec{};
  f02szc(3, d.data(), e.data(), sv.data(), 0, nullptr, 0, nullptr, 1, 1, 0, nullptr, 1, 1, work.data(), &rec);
  EXPECT_EQ(rec.code, QE_QR_FAIL_CONV);
  // With n = 3 the reported index is 3, the whole matrix.
  EXPECT_EQ(rec.errnum, 3);
}

// Q^T R P = B for the reduction of a random triangle, with b := Q^T b;
// Q and P^T formed from the tangents.  pt is formed over c itself.
TEST(BidiagReduction, BothFormsReduceAndFormTheFactors) {
  // The triangle is stored at stride n + 1, with -99 in the padding. A 2 is added to the diagonal
  // to keep it away from singular.
  const int n = 6;
  const int td = n + 1;
  Vec r(static_cast<std::size_t>(n * td), -99.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      r[static_cast<std::size_t>(i * td + j)] = j < i ? 0.0 : std::sin(1.0 + i * 7.0 + j * 3.0) + (i == j ? 2.0 : 0.0);
  const Vec b0 = {1.0, -2.0, 0.5, 3.0, -1.0, 2.5};
  for (int form = 0; form < 2; ++form) {
    Vec c(static_cast<std::size_t>(n * td), -99.0), q = identity(n, td), d(6), e(6), b = b0;
    Vec w1(6), w2(6);
    if (form == 0) {
      QelErrorRecord rec{};
      f01lzc(n, r.data(), td, c.data(), td, 1, b.data(), 1, 0, nullptr, 1, 1, 0, nullptr, 1, 1, d.data(), e.data(),
             &rec);
      ASSERT_EQ(rec.code, 0);
      // Q is built into q from the tangents stored in c, using w1 and w2 as work. P^T is then
      // written over c itself, so form_q must come first.
      EXPECT_EQ(qel_bidiag_form_q(n, c.data(), td, q.data(), td, w1.data(), w2.data()), WorkspaceOutcome::kDone);
      EXPECT_EQ(qel_bidiag_form_pt(n, c.data(), td, c.data(), td), WorkspaceOutcome::kDone);
    } else {
      // Column-major: pass R^T's storage as R.
      Vec rt(static_cast<std::size_t>(n * td), -99.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) rt[static_cast<std::size_t>(j * td + i)] = at(r, td, i, j);
      const int zero = 0, one = 1;
      int ifail = 1;
      F01LZV(&zero, &n, rt.data(), &td, c.data(), &td, &one, b.data(), &one, &zero, nullptr, &one, &one, &zero,
             nullptr, &one, &one, d.data(), e.data(), w1.data(), w2.data(), &ifail);
      ASSERT_EQ(ifail, 0);
      qel_bidiag_form_q_f(&n, c.data(), &td, q.data(), &td, w1.data(), w2.data());
      qel_bidiag_form_pt_f(&n, c.data(), &td, c.data(), &td);
      Vec qc = q, pc = c;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          q[static_cast<std::size_t>(i * td + j)] = at(qc, td, j, i);
          c[static_cast<std::size_t>(i * td + j)] = at(pc, td, j, i);
        }
    }
    // R = Q B P^T.
    const Vec bm = bidiagonal(d, e);
    // Checks that Q B P^T rebuilds R, with c now holding P^T. Each entry is a double sum over k
    // and l.
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double x = 0.0;
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) x += at(q, td, i, k) * bm[static_cast<std::size_t>(k * n + l)] * at(c, td, l, j);
        worst = std::max(worst, std::fabs(x - at(r, td, i, j)));
      }
    EXPECT_LT(worst, 1e-14) << form;
    EXPECT_LT(orthogonality(q, n, td), 1e-14) << form;
    EXPECT_LT(orthogonality(c, n, td), 1e-14) << form;
    for (int i = 0; i < n; ++i) {
      double x = 0.0;
      for (int k = 0; k < n; ++k) x += at(q, td, k, i) * b0[static_cast<std::size_t>(k)];
      EXPECT_NEAR(b[static_cast<std::size_t>(i)], x, 1e-14) << form;
    }
    // Row and column 1 of P^T are the first unit vector.
    for (int j = 1; j < n; ++j) EXPECT_EQ(at(c, td, 0, j), 0.0);
  }
}

TEST(BidiagReduction, SmallOrdersAndBidiagonalInput) {
  const double r1[] = {5.0};
  double c1[1], d[3], e[3];
  QelErrorRecord rec{};
  // At order 1 there is nothing to reduce: d[0] is r itself.
  f01lzc(1, r1, 1, c1, 1, 0, nullptr, 0, 0, nullptr, 1, 1, 0, nullptr, 1, 1, d, e, &rec);
  EXPECT_EQ(d[0], 5.0);
  const double r2[] = {1.0, 2.0, 0.0, 3.0};
  double c2[4];
  // An order-2 triangle is already bidiagonal. The superdiagonal lands in e[1], matching the
  // indexing of bidiagonal().
  f01lzc(2, r2, 2, c2, 2, 0, nullptr, 0, 0, nullptr, 1, 1, 0, nullptr, 1, 1, d, e, &rec);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(e[1], 2.0);
  EXPECT_EQ(d[1], 3.0);
  // Already bidiagonal: zero tangents, Q = P = I.
  Vec r3 = {1.0, 2.0, 0.0, 0.0, 3.0, 4.0, 0.0, 0.0, 5.0};
  Vec q(9), w1(3), w2(3);
  // r3 is passed as both R and C. Its tangents are all zero, so forming Q and P^T over it gives
  // the identity.
  f01lzc(3, r3.data(), 3, r3.data(), 3, 0, nullptr, 1, 0, nullptr, 1, 1, 0, nullptr, 1, 1, d, e, &rec);
  EXPECT_EQ(qel_bidiag_form_q(3, r3.data(), 3, q.data(), 3, w1.data(), w2.data()), WorkspaceOutcome::kDone);
  EXPECT_EQ(qel_bidiag_form_pt(3, r3.data(), 3, r3.data(), 3), WorkspaceOutcome::kDone);
  EXPECT_EQ(q, identity(3, 3));
  EXPECT_EQ(r3, identity(3, 3));
  EXPECT_EQ(Vec(d, d + 3), (Vec{1.0, 3.0, 5.0}));
}

TEST(BidiagReduction, ArgumentErrors) {
  double a[9] = {1, 2, 3, 0, 4, 5, 0, 0, 6}, c[9], d[3], e[3], y[9], z[9];
  struct Args {
    int n = 3, tda = 3, tdc = 3, wanty = 0, tdy = 1, ly = 1, wantz = 0, tdz = 1, ncz = 1;
  };
  using qel::testing::contains;
  using qel::testing::set;
  // The message names the argument.
  auto names = [](const char *name) { return contains(std::string(" ") + name + " "); };
  // Defaults leave y and z unwanted with strides of 1. Each row sets only what makes one check
  // fail.
  qel::testing::check_failures(
      Args{},
      [&](Args &k) {
        QelErrorRecord rec{};
        f01lzc(k.n, a, k.tda, c, k.tdc, 0, nullptr, 0, k.wanty, y, k.tdy, k.ly, k.wantz, z, k.tdz, k.ncz, d, e, &rec);
        return rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, names("n")}},
          {set(&Args::tda, 2), {QE_2_INT_ARG_LT, names("tda")}},
          {set(&Args::tdc, 2), {QE_2_INT_ARG_LT, names("tdc")}},
          {set(&Args::wanty, 1).set(&Args::tdy, 3).set(&Args::ly, 0), {QE_INT_ARG_LT, names("ly")}},
          {set(&Args::wanty, 1).set(&Args::tdy, 2).set(&Args::ly, 3), {QE_2_INT_ARG_LT, names("tdy")}},
          {set(&Args::wantz, 1).set(&Args::ncz, 0), {QE_INT_ARG_LT, names("ncz")}},
          {set(&Args::wantz, 1).set(&Args::tdz, 2).set(&Args::ncz, 3), {QE_2_INT_ARG_LT, names("tdz")}},
          {set(&Args::wanty, 1).set(&Args::tdy, 3).set(&Args::ly, 3), {QE_BAD_PARAM, names("wanty")}},
      });
  const int zero = 0, one = 1, two = 2, three = 3;
  int ifail = 1;
  // The column-major form with tda = 2 below n = 3 reports through ifail; y and z are passed as
  // its two work arrays.
  F01LZV(&zero, &three, a, &two, c, &three, &zero, nullptr, &zero, &zero, y, &one, &one, &zero, z, &one, &one, d, e,
         y, z, &ifail);
  EXPECT_EQ(ifail, 1);
}

}  // namespace QEL_UNITY_ID
}  // namespace
