// Least squares with rank determination (f04jac, f04jgc, F04JGF) and the
// QR with optional SVD beneath them (f01qac, f02wdc, F02WDF), against
// numpy's lstsq with the same relative rank threshold and high-precision
// solutions from mpmath (tools/gen_lsq_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/tests/lsq_reference.h"
#include "linalg/svd/tests/test_seams.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel;
using Vec = std::vector<double>;

// Row-major m by n into stride td (padding -99), or column-major with
// leading dimension ld.
Vec padded(const Vec &a, int m, int n, int td) {
  // Builds m*td values with row i starting at i*td; columns n to td-1 of each row keep -99. For
  // example, m = 2, n = 2, td = 3 gives {a00, a01, -99, a10, a11, -99}.
  Vec x(static_cast<std::size_t>(m * td), -99.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(i * td + j)] = a[static_cast<std::size_t>(i * n + j)];
  return x;
}
// Element (i, j) goes to j*ld + i, and rows m to ld-1 of each column keep -99. For example, m = 2,
// n = 2, ld = 4 gives {a00, a10, -99, -99, a01, a11, -99, -99}.
Vec column_major(const Vec &a, int m, int n, int ld) {
  Vec x(static_cast<std::size_t>(n * ld), -99.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(j * ld + i)] = a[static_cast<std::size_t>(i * n + j)];
  return x;
}

// max_i |x(i) - ref(i)| / max_i |ref(i)|, or the absolute error for ref = 0.
double vec_error(const double *x, const Vec &ref) {
  // Reads ref.size() entries of x, so x must hold at least that many; err and big are taken over
  // the same indices.
  double err = 0.0, big = 0.0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    err = std::max(err, std::fabs(x[i] - ref[i]));
    big = std::max(big, std::fabs(ref[i]));
  }
  // When every reference entry is 0, big stays 0 and the absolute error is returned, so there is
  // no division by zero.
  return big > 0.0 ? err / big : err;
}

// Each output starts at -1, so a value that a routine never writes stays visibly unset; f04jac has
// no svd output, which leaves svd at -1.
struct Solution {
  Vec x;
  double sigma = -1.0;
  int rank = -1, svd = -1, code = -1;
};

// Method 0 calls f04jac, 1 calls f04jgc and 2 calls F04JGF, all on copies, so the reference case
// is never overwritten; the solution is read from the leading n entries of the returned b.
Solution solve(int method, int m, int n, const Vec &a0, const Vec &b0, double tol) {
  Solution s;
  Vec b = b0;
  if (method < 2) {
    // td = n + 1 leaves one column of -99 padding in every row of the row-major copy.
    const int td = n + 1;
    Vec a = padded(a0, m, n, td);
    QelErrorRecord rec{};
    if (method == 0) {
      f04jac(m, n, a.data(), td, b.data(), tol, &s.sigma, &s.rank, &rec);
    } else {
      // 4n is the shortest workspace f04jgc accepts; ArgumentErrorsAndWorkspaceLength shows lwork
      // = 11 refused for n = 3.
      Vec work(static_cast<std::size_t>(4 * n));
      f04jgc(m, n, a.data(), td, b.data(), tol, &s.svd, &s.sigma, &s.rank, work.data(), 4 * n, &rec);
    }
    s.code = rec.code;
  } else {
    // ld = m + 2 leaves two padding rows under each column of the column-major copy.
    const int ld = m + 2;
    Vec a = column_major(a0, m, n, ld);
    Vec work(static_cast<std::size_t>(4 * n));
    const int lwork = 4 * n;
    QelCodedError errbuf = {};
    // IFAIL 1 on entry keeps a failure silent (silent_exits_test shows no output for it); 0 on
    // return is success.
    int ifail = 1;
    F04JGF(&m, &n, a.data(), &ld, b.data(), &tol, &s.svd, &s.sigma, &s.rank, work.data(), &lwork, errbuf,
           kCodedErrorLength, &ifail);
    s.code = ifail;
  }
  // The solvers overwrite b, and its first n entries then hold the solution x.
  s.x.assign(b.begin(), b.begin() + n);
  return s;
}

// Indexed by the method number of solve, so failure messages name the interface that failed.
const char *kMethod[] = {"f04jac", "f04jgc", "F04JGF"};

// Every reference case goes through all three interfaces, which must agree with numpy on rank,
// solution and sigma.
TEST(LeastSquares, MinimalNormSolutionsRanksAndSigmaMatchNumpy) {
  for (const auto &c : lsq_ref::kLstsqCases) {
    for (int method = 0; method < 3; ++method) {
      const Solution s = solve(method, c.m, c.n, c.a, c.b, c.tol);
      ASSERT_EQ(s.code, 0) << c.name << " " << kMethod[method];
      EXPECT_EQ(s.rank, c.rank) << c.name << " " << kMethod[method];
      EXPECT_LT(vec_error(s.x.data(), c.x), 1e-13) << c.name << " " << kMethod[method];
      // A zero reference sigma cannot serve as a divisor, so the computed sigma is bounded
      // absolutely instead.
      if (c.sigma == 0.0) {
        EXPECT_LT(s.sigma, 1e-14) << c.name;
      } else {
        EXPECT_NEAR(s.sigma / c.sigma, 1.0, 1e-13) << c.name << " " << kMethod[method];
      }
      // The QR path alone serves the full-rank, well-conditioned cases.
      if (method > 0) {
        // Method 0 is skipped because f04jac reports no svd flag; the others must report 0 exactly
        // when the rank is full.
        EXPECT_EQ(s.svd, c.rank == c.n ? 0 : 1) << c.name << " " << kMethod[method];
      }
    }
  }
}

TEST(LeastSquares, LongleyRegression) {
  // The design's condition number is 2.4e7, but most of it is column
  // scaling, to which the QR path is blind: measured worst relative errors
  // 2e-12 through the SVD and 3e-15 through the QR factor alone.
  for (int method = 0; method < 3; ++method) {
    // f04jac's result comes through the SVD, while f04jgc and F04JGF use the QR factor alone for
    // this full-rank design; the bounds follow the measured errors in the comment above.
    const double bound = method == 0 ? 1e-11 : 1e-14;
    const Solution s = solve(method, lsq_ref::kLongleyM, lsq_ref::kLongleyN, lsq_ref::kLongleyA,
                             lsq_ref::kLongleyB, 1e-12);
    ASSERT_EQ(s.code, 0) << kMethod[method];
    EXPECT_EQ(s.rank, lsq_ref::kLongleyN);
    const double err = vec_error(s.x.data(), lsq_ref::kLongleyX);
    EXPECT_LT(err, bound) << kMethod[method] << " error " << err;
    EXPECT_NEAR(s.sigma / lsq_ref::kLongleySigma, 1.0, 1e-12) << kMethod[method];
  }
}

TEST(LeastSquares, IllConditionedPolynomialFit) {
  // Condition number 8.3e8; measured worst relative errors 1.9e-8 through
  // the SVD and 3e-10 through the QR factor alone.
  for (int method = 0; method < 3; ++method) {
    // The same split as in the Longley test: method 0 runs through the SVD and gets the looser
    // bound.
    const double bound = method == 0 ? 1e-7 : 2e-9;
    const Solution s =
        solve(method, lsq_ref::kPolyM, lsq_ref::kPolyN, lsq_ref::kPolyA, lsq_ref::kPolyB, 1e-14);
    ASSERT_EQ(s.code, 0) << kMethod[method];
    EXPECT_EQ(s.rank, lsq_ref::kPolyN);
    const double err = vec_error(s.x.data(), lsq_ref::kPolyX);
    EXPECT_LT(err, bound) << kMethod[method] << " error " << err;
    // sigma is 1.6e-11 against |b| near 3, so the rounding of the
    // transformed b limits it (measured 1.3e-5 through the SVD).
    EXPECT_NEAR(s.sigma / lsq_ref::kPolySigma, 1.0, 1e-4) << kMethod[method];
  }
}

TEST(LeastSquares, ZeroMatrixGivesZeroSolution) {
  // A 3 by 2 zero matrix has rank 0, so x is zero and sigma is |b| / sqrt(3) = 5 / sqrt(3), with
  // |b| = sqrt(9 + 16) = 5.
  const Vec a(6, 0.0), b = {3.0, 0.0, 4.0};
  for (int method = 0; method < 3; ++method) {
    const Solution s = solve(method, 3, 2, a, b, 1e-8);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.rank, 0);
    EXPECT_EQ(s.x, (Vec{0.0, 0.0}));
    EXPECT_DOUBLE_EQ(s.sigma, 5.0 / std::sqrt(3.0));
  }
}

// The arguments of the least-squares solvers f04jgc, f04jac and f02wdc, and
// the checks of m, n and tda that they share.
struct Sizes {
  // The defaults form a valid call: n = 3, m = 4 >= n, tda = n, and lwork = 12 = 4n. Each failure
  // row changes only enough fields to break one check.
  int m = 4, n = 3, tda = 3, tdpt = 4, wantr = 0, tdr = 4, lwork = 12;
};

// Each row pairs a change to Sizes with the code and exact message expected; the rows are shared
// by the f04jgc/f04jac test and the f02wdc test.
std::vector<qel::testing::FailureRow<Sizes, qel::testing::Reported>> shared_size_rows() {
  using qel::testing::set;
  return {
      {set(&Sizes::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
      {set(&Sizes::m, 2),
       {QE_2_INT_ARG_LT,
        "QE_2_INT_ARG_LT:\n  On entry, m =  2 while n =  3.\n  These parameters must satisfy m >= n."}},
      {set(&Sizes::tda, 2),
       {QE_2_INT_ARG_LT,
        "QE_2_INT_ARG_LT:\n  On entry, tda =  2 while n =  3.\n  These parameters must satisfy tda >= n."}},
  };
}

TEST(LeastSquares, ArgumentErrorsAndWorkspaceLength) {
  double a[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}, b[4] = {1, 2, 3, 4}, work[16], sigma;
  int svd, irank;
  using qel::testing::Reported;
  using qel::testing::set;
  std::vector<qel::testing::FailureRow<Sizes, Reported>> rows = shared_size_rows();
  // 11 is one below 4n = 12; this row holds only for f04jgc, because f02wdc asks for 3n.
  rows.push_back({set(&Sizes::lwork, 11),
                  {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, lwork must not be less than 4*n: lwork = 11."}});
  // f04jgc, and f04jac (which has no workspace) where the workspace is long
  // enough.
  qel::testing::check_failures(
      Sizes{},
      [&](Sizes &c, const Reported &e) {
        QelErrorRecord rec{};
        f04jgc(c.m, c.n, a, c.tda, b, 1e-8, &svd, &sigma, &irank, work, c.lwork, &rec);
        e.check(rec);
        // f04jac takes no lwork, so it is checked only when lwork keeps its valid default;
        // otherwise the row would expect a workspace error that it cannot report.
        if (c.lwork == 12) {
          QelErrorRecord rec2{};
          f04jac(c.m, c.n, a, c.tda, b, 1e-8, &sigma, &irank, &rec2);
          e.check(rec2);
        }
      },
      rows);
}

// The coded record: name, IFAIL, message number and count as I5 fields,
// then the values.
std::string record(int ifail, int message, std::initializer_list<long> values, int width = 16) {
  // Writes "F" plus five blanks (a 6-character name field that callers replace), then IFAIL, the
  // message number and the value count in 6-wide fields. For example, record(1, 99999, {3, 4})
  // ends in "     1 99999     2", followed by 3 and 4, each after a space in 16-wide fields.
  char buf[256];
  int len = std::snprintf(buf, sizeof buf, "F%5s%6d%6d%6d", "", ifail, message, static_cast<int>(values.size()));
  // len advances past each value, so each write appends within the 256-byte buffer.
  for (long v : values) len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len), " %*ld", width, v);
  return buf;
}
std::string trimmed(const char *errbuf) {
  // Takes the buffer without its last byte, which F04jgfCodedRecords checks separately as the
  // terminator. An all-blank buffer yields npos + 1 = 0, an empty string.
  std::string s(errbuf, kCodedErrorLength - 1);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(LeastSquares, F04jgfCodedRecords) {
  // The arrays are zero, but each case fails an argument check first, so their contents are never
  // used.
  double a[64] = {}, b[8] = {}, work[32], sigma, tol = 1e-8;
  int svd, irank;
  struct Case {
    int m, n, nra, lwork, message;
    std::initializer_list<long> values;
    int width;
  } cases[] = {{4, 3, 3, 12, 99999, {3, 4}, 16},
               {2, 3, 4, 12, 99998, {2, 3}, 16},
               {3, 0, 4, 12, 99997, {0}, 16},
               {4, 3, 4, 11, 99996, {12}, 10}};
  for (const Case &c : cases) {
    QelCodedError errbuf;
    int ifail = 1;
    F04JGF(&c.m, &c.n, a, &c.nra, b, &tol, &svd, &sigma, &irank, work, &c.lwork, errbuf, kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 1);
    std::string want = record(1, c.message, c.values, c.width);
    // Puts the routine name over the six-character field that record leaves as "F" plus blanks.
    want.replace(0, 6, "F04JGF");
    EXPECT_EQ(trimmed(errbuf), want);
    EXPECT_EQ(errbuf[kCodedErrorLength - 1], '\0');
  }
}

TEST(LeastSquares, RefusedBackSubstitution) {
  // R = -1e-300 I is perfectly conditioned, but x = 1e310 would overflow.
  const int m = 2, n = 2;
  // The back substitution would divide 1e10 by 1e-300; the calls must refuse this rather than
  // produce 1e310.
  double b[2] = {1e10, 1e10}, work[8], sigma, tol = 1e-8;
  int svd = -1, irank = -1;
  double a[4] = {1e-300, 0.0, 0.0, 1e-300};
  QelCodedError errbuf;
  int ifail = 1;
  const int lwork = 8;
  F04JGF(&m, &n, a, &m, b, &tol, &svd, &sigma, &irank, work, &lwork, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(svd, 0);
  // F04JGF returns IFAIL 1 with svd = 0, but writes no coded record.
  EXPECT_EQ(trimmed(errbuf), "NONE");
  double a2[4] = {1e-300, 0.0, 0.0, 1e-300}, b2[2] = {1e10, 1e10};
  QelErrorRecord rec{};
  // The matrix and b are fresh copies, because F04JGF overwrote a and b; this time tda = n.
  f04jgc(m, n, a2, n, b2, tol, &svd, &sigma, &irank, work, lwork, &rec);
  EXPECT_EQ(rec.code, QE_QR_FAIL_CONV);
  EXPECT_NE(std::string(rec.message).find("in 100 iterations."), std::string::npos);
}

// ---- The QR with optional SVD.

TEST(QrSvdRank, ShortcutReturnsTheConditionNumber) {
  const auto &c = lsq_ref::kLstsqCases[0];  // 7 by 4, full rank
  ASSERT_EQ(c.rank, c.n);
  // kappa(R) = ||A||_F ||A^+||_F, from numpy's singular values.
  double s2 = 0.0, si2 = 0.0;
  // s2 sums sv^2, giving ||A||_F^2, and si2 sums 1/sv^2, giving ||A^+||_F^2, so sqrt(s2 * si2) is
  // the Frobenius condition number that work[0] must return.
  for (double v : c.sv) {
    s2 += v * v;
    si2 += 1.0 / (v * v);
  }
  Vec a = c.a, b = c.b, z(4), sv(4), work(12), pt(16);
  int svd = 0, irank = -1;
  QelErrorRecord rec{};
  // With svd = 0, the full-rank case stays on the QR path; the workspace is 12 = 3n and work[0]
  // carries the condition number.
  f02wdc(c.m, c.n, a.data(), c.n, 1, b.data(), c.tol, &svd, &irank, z.data(), sv.data(), 0, nullptr, 1, 0,
         pt.data(), c.n, work.data(), 12, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(svd, 0);
  EXPECT_EQ(irank, c.n);
  EXPECT_NEAR(work[0] / std::sqrt(s2 * si2), 1.0, 1e-13);
  // m = n = 1: no reflection, kappa 1.
  double a1[] = {-2.0}, b1[] = {4.0}, z1[1], sv1[1], w1[3], pt1[1];
  svd = 0;
  f02wdc(1, 1, a1, 1, 1, b1, 1e-8, &svd, &irank, z1, sv1, 0, nullptr, 1, 1, pt1, 1, w1, 3, &rec);
  EXPECT_EQ(w1[0], 1.0);
  EXPECT_EQ(a1[0], -2.0);
  EXPECT_EQ(irank, 1);
}

TEST(QrSvdRank, SvdPathDecomposesR) {
  const auto &c = lsq_ref::kLstsqCases[1];  // 8 by 5, rank 4
  // The matrix is padded with td = n + 1, and r and pt use the same stride, so a stride mix-up
  // shows up as -99 values.
  const int n = c.n, td = n + 1;
  Vec a = padded(c.a, c.m, n, td), b = c.b, z(5), sv(5), work(15), r(static_cast<std::size_t>(n * td)),
      pt(static_cast<std::size_t>(n * td));
  int svd = 0, irank = -1;
  QelErrorRecord rec{};
  f02wdc(c.m, n, a.data(), td, 1, b.data(), c.tol, &svd, &irank, z.data(), sv.data(), 1, r.data(), td, 1,
         pt.data(), td, work.data(), 15, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(svd, 1);
  EXPECT_EQ(irank, c.rank);
  // The leading rank singular values match numpy's; the fifth must fall below 1e-14 times the
  // largest, which makes the rank 4.
  for (int i = 0; i < c.rank; ++i) EXPECT_NEAR(sv[i] / c.sv[static_cast<std::size_t>(i)], 1.0, 1e-13);
  EXPECT_LT(sv[4], 1e-14 * sv[0]);
  // R (upper triangle of a) = U S V^T.
  double worst = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double x = 0.0;
      // r holds U row by row and pt holds P^T, so x = sum over k of U(i,k) sv_k PT(k,j).
      for (int k = 0; k < n; ++k) x += r[static_cast<std::size_t>(i * td + k)] * sv[k] * pt[static_cast<std::size_t>(k * td + j)];
      // Below the diagonal, a holds data of the factorisation rather than R, so R's zero entries
      // are used there.
      const double rij = j < i ? 0.0 : a[static_cast<std::size_t>(i * td + j)];
      worst = std::max(worst, std::fabs(x - rij));
    }
  EXPECT_LT(worst, 1e-13 * sv[0]);
}

TEST(QrSvdRank, RankFromSingularValuesAndTolerance) {
  // The threshold is relative to sv[0] = 3: tol 1e-8 gives 3e-8, which exceeds 1e-9, so the rank
  // is 1; tol 1e-10 gives 3e-10, which is below 1e-9, so the rank is 2.
  const double sv[] = {3.0, 1e-9, 0.0};
  EXPECT_EQ(qel_rank_from_sv(3, sv, 1e-8), 1);
  EXPECT_EQ(qel_rank_from_sv(3, sv, 1e-10), 2);
  const int n = 3;
  const double t = 1e-10;
  EXPECT_EQ(qel_rank_from_sv_f(&n, sv, &t), 2);
  const double zero[] = {0.0, 0.0};
  // When all singular values are zero, the rank is 0.
  EXPECT_EQ(qel_rank_from_sv(2, zero, 1e-8), 0);
  // sv = (1, 1e-15): eps keeps both; tol outside [eps, 1) acts as eps.
  for (double tol : {0.0, -1.0, 1.0, 2.0}) {
    // diag(1, 1e-15): with tol taken as eps (about 2.2e-16), 1e-15 stays above the threshold, so
    // every tol in the list must give rank 2.
    double a[] = {1.0, 0.0, 0.0, 1e-15}, b[] = {1.0, 1.0}, z[2], s[2], work[6], pt[4];
    int svd = 1, irank = -1;
    QelErrorRecord rec{};
    f02wdc(2, 2, a, 2, 1, b, tol, &svd, &irank, z, s, 0, nullptr, 1, 1, pt, 2, work, 6, &rec);
    EXPECT_EQ(irank, 2) << tol;
  }
}

TEST(QrSvdRank, ZeroColumnReflectsBySignChange) {
  // The 3 by 2 matrix has a zero first column and (2, 3, 4) as its second column.
  double a[] = {0.0, 2.0, 0.0, 3.0, 0.0, 4.0}, c[6], zeta[2];
  QelErrorRecord rec{};
  f01qac(3, 2, a, 2, c, 2, zeta, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(zeta[0], 2.0);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[1], -2.0);  // the first element of the later column changed sign
  // Reflecting (3, 4), below the first row, gives a diagonal of magnitude 5.
  EXPECT_NEAR(std::fabs(c[3]), 5.0, 1e-15);
  // The column-major worker gives the same factor.
  const int one = 1, m = 3, n = 2;
  // Column-major: column 0 is zero and column 1 is (2, 3, 4). cm serves as both matrix and output.
  double cm[] = {0.0, 0.0, 0.0, 2.0, 3.0, 4.0}, zf[2];
  int ifail = 1;
  F01QAV(&one, &m, &n, cm, &m, cm, &m, zf, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(zf[0], 2.0);
  // cm[3] and cm[4] are elements (0,1) and (1,1), which match c[1] and c[3] of the row-major
  // factor.
  EXPECT_EQ(cm[3], -2.0);
  EXPECT_NEAR(cm[4], c[3], 1e-15);
}

TEST(QrSvdRank, ArgumentErrors) {
  // Only a[0] is nonzero, but every call fails an argument check before it reads a.
  double a[16] = {1}, b[4], z[4], sv[4], r[16], pt[16], work[12], c[16];
  int svd = 0, irank;
  using qel::testing::Reported;
  using qel::testing::set;
  std::vector<qel::testing::FailureRow<Sizes, Reported>> rows = shared_size_rows();
  // tdr is checked only when wantr is 1, so that row sets both fields; lwork 8 is one below 3n =
  // 9.
  rows.insert(
      rows.end(),
      {
          {set(&Sizes::tdpt, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdpt =  2 while n =  3.\n  These parameters must satisfy tdpt >= n."}},
          {set(&Sizes::wantr, 1).set(&Sizes::tdr, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdr =  2 while n =  3.\n  These parameters must satisfy tdr >= n."}},
          {set(&Sizes::lwork, 8),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, lwork must not be less than 3*n: lwork = 8."}},
      });
  qel::testing::check_failures(
      Sizes{},
      [&](Sizes &k) {
        QelErrorRecord rec{};
        f02wdc(k.m, k.n, a, k.tda, 1, b, 1e-8, &svd, &irank, z, sv, k.wantr, r, k.tdr, 1, pt, k.tdpt, work, k.lwork,
               &rec);
        return rec;
      },
      rows);
  QelErrorRecord rec{};
  // tdc = 2 is below n = 3.
  f01qac(4, 3, a, 4, c, 2, z, &rec);
  EXPECT_STREQ(rec.message, "QE_2_INT_ARG_LT:\n  On entry, tdc =  2 while n =  3.\n  These parameters must satisfy tdc >= n.");
}

TEST(QrSvdRank, F02wdfCodedRecords) {
  double a[64] = {}, b[8] = {}, z[8], sv[8], r[64], pt[64], work[32], tol = 1e-8;
  int svd = 0, irank;
  struct Case {
    int ptina, m, n, nra, lwork, wantr, nrr, nrpt, message;
    std::initializer_list<long> values;
  } cases[] = {{1, 4, 0, 4, 12, 0, 4, 4, 99999, {0}},         {1, 2, 3, 4, 12, 0, 4, 4, 99998, {2, 3}},
               {1, 4, 3, 3, 12, 0, 4, 4, 99997, {3, 4}},      {1, 4, 3, 4, 8, 0, 4, 4, 99996, {9}},
               {0, 4, 3, 4, 12, 0, 4, 2, 99995, {2, 3}},      {1, 4, 3, 4, 12, 1, 2, 2, 99994, {2, 3}}};
  const int one = 1;
  for (const Case &c : cases) {
    QelCodedError errbuf;
    int ifail = 1;
    // Each case breaks one argument; fields 4 and 5 also vary ptina and the tdpt check.
    F02WDF(&c.ptina, &c.m, &c.n, a, &c.nra, &one, b, &tol, &svd, &irank, z, sv, &c.wantr, r, &c.nrr, &one, pt,
           &c.nrpt, work, &c.lwork, errbuf, kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 1);
    std::string want = record(1, c.message, c.values);
    want.replace(0, 6, "F02WDF");
    EXPECT_EQ(trimmed(errbuf), want);
  }
}

TEST(QrSvdRank, NonConvergenceCarriesTheStoppingIndex) {
  // A 6 by 6 full-rank case.
  const auto &c = lsq_ref::kLstsqCases[5];  // 6 by 6, full rank
  const int m = c.m, n = c.n, one = 1, zero = 0, lwork = 3 * n;
  Vec a = column_major(c.a, m, n, m), b = c.b, z(6), sv(6), work(18);
  int svd = 1, irank = -1, ifail = 1;
  QelCodedError errbuf;
  // A sweep limit of 0 makes every bidiagonal SVD stop at once. All calls run before the limit
  // goes back to 50, and the checks come after, so later tests see the normal limit.
  qel::testing::set_bidiag_sweep_limit(0);
  F02WDF(&one, &m, &n, a.data(), &m, &one, b.data(), &c.tol, &svd, &irank, z.data(), sv.data(), &zero, nullptr,
         &one, &one, nullptr, &one, work.data(), &lwork, errbuf, kCodedErrorLength, &ifail);
  // The by-value routines and the least-squares layers.
  Vec a2 = c.a, b2 = c.b, w2(30);
  int svd2 = 1, irank2;
  QelErrorRecord rec{};
  f02wdc(m, n, a2.data(), n, 1, b2.data(), c.tol, &svd2, &irank2, w2.data(), w2.data() + 6, 0, nullptr, 1, 1,
         a2.data(), n, w2.data() + 12, 18, &rec);
  Vec a3 = c.a, b3 = c.b, w3(24);
  double sigma;
  QelErrorRecord rec3{};
  // A singular matrix sends f04jgc to the SVD.
  for (int j = 0; j < n; ++j) a3[static_cast<std::size_t>(j)] = 0.0;
  f04jgc(m, n, a3.data(), n, b3.data(), c.tol, &svd2, &sigma, &irank2, w3.data(), 24, &rec3);
  Vec a4 = column_major(c.a, m, n, m), b4 = c.b, w4(24);
  // The same zero row in column-major storage: element (0, j) sits at j*m.
  for (int j = 0; j < n; ++j) a4[static_cast<std::size_t>(j * m)] = 0.0;
  const int lwork4 = 24;
  QelCodedError errbuf4;
  int ifail4 = 1;
  F04JGF(&m, &n, a4.data(), &m, b4.data(), &c.tol, &svd2, &sigma, &irank2, w4.data(), &lwork4, errbuf4,
         kCodedErrorLength, &ifail4);
  Vec a5 = c.a, b5 = c.b;
  QelErrorRecord rec5{};
  f04jac(m, n, a5.data(), n, b5.data(), c.tol, &sigma, &irank2, &rec5);
  qel::testing::set_bidiag_sweep_limit(50);

  // With no sweep made, the stopping index is n, and the coded record carries no values.
  EXPECT_EQ(ifail, n);  // no sweep made: the whole matrix is left
  std::string want = record(n, 99993, {});
  want.replace(0, 6, "F02WDF");
  EXPECT_EQ(trimmed(errbuf), want);
  EXPECT_EQ(rec.code, QE_QR_FAIL_CONV);
  EXPECT_EQ(rec.errnum, n);
  EXPECT_EQ(rec3.code, QE_QR_FAIL_CONV);
  EXPECT_EQ(rec3.errnum, n);
  // F04JGF reports its own IFAIL 2 with message 99995, instead of the stopping index.
  EXPECT_EQ(ifail4, 2);
  std::string want4 = record(2, 99995, {});
  want4.replace(0, 6, "F04JGF");
  EXPECT_EQ(trimmed(errbuf4), want4);
  // The iteration count in the message equals the sweep limit of 0.
  EXPECT_EQ(rec5.code, QE_QR_FAIL_CONV);
  EXPECT_STREQ(rec5.message,
               "QE_QR_FAIL_CONV:\n  The QR algorithm has failed to converge in 0 iterations.\n  This failure can only "
               "occur when the singular value decomposition\n  is employed, but even then it is unlikely to occur.");
}

TEST(QrSvdRank, MissingWorkspaceForTheConditionNumberIsReported) {
  // Two column vectors for the factorisation, one for Q^T b and one per
  // column for ||R^-1||: the block for ||R|| is then refused.  Reading the
  // resulting 0 as kappa would take R as perfectly conditioned.
  const auto &c = lsq_ref::kLstsqCases[1];
  Vec a = c.a, b = c.b, z(5), sv(5), work(15), pt(25);
  int svd = 0, irank = -1;
  QelErrorRecord rec{};
  // 3 + n blocks cover the two factorisation vectors, Q^T b, and the n columns for ||R^-1||; the
  // block for ||R|| is the first one refused.
  qel::testing::refuse_lsq_blocks_after(3 + c.n);
  f02wdc(c.m, c.n, a.data(), c.n, 1, b.data(), c.tol, &svd, &irank, z.data(), sv.data(), 0, nullptr, 1, 1,
         pt.data(), c.n, work.data(), 15, &rec);
  Vec a2 = c.a, b2 = c.b, w2(20);
  double sigma;
  QelErrorRecord rec2{};
  qel::testing::refuse_lsq_blocks_after(3 + c.n);
  f04jgc(c.m, c.n, a2.data(), c.n, b2.data(), c.tol, &svd, &sigma, &irank, w2.data(), 20, &rec2);
  // -1 lifts the refusal, so later tests allocate normally.
  qel::testing::refuse_lsq_blocks_after(-1);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
  // The failed call leaves irank unwritten, still -1.
  EXPECT_EQ(irank, -1);
  EXPECT_EQ(rec2.code, QE_ALLOC_FAIL);
}

}  // namespace QEL_UNITY_ID
}  // namespace
