// QR factorisation: R against numpy's (tools/gen_qr_reference.py) up to the
// signs of its rows, Q (R; 0) = A and Q^T Q = I with the Q that f01qec
// forms, the application of Q and Q^T in both flavours, the columns of Q
// beyond n as Q applied to unit vectors, a factorisation held in read-only
// memory, the edge cases, and the error tables of the by-value routines and
// the by-reference workers' printed reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "foundation/worker.h"
#include "linalg/orthogonal/tests/qr_reference.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qr_reference::QrCase;

QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  rec.print = 0;
  rec.handler = nullptr;
  rec.errnum = 0;
  return rec;
}

// A row-major matrix with its own stride.
struct Matrix {
  int rows, cols, td;
  std::vector<double> v;
  Matrix(int r, int c, int stride) : rows(r), cols(c), td(stride), v(static_cast<std::size_t>(r) * stride, 0.0) {}
  double &operator()(int i, int j) { return v[static_cast<std::size_t>(i) * td + j]; }
  double operator()(int i, int j) const { return v[static_cast<std::size_t>(i) * td + j]; }
};

Matrix from_case(const QrCase &c, int stride) {
  Matrix a(c.m, c.n, stride);
  for (int i = 0; i < c.m; ++i)
    for (int j = 0; j < c.n; ++j) a(i, j) = c.a[i * c.n + j];
  return a;
}

// The 2-norm of column j of the case's A (1 for a zero column).
double column_norm(const QrCase &c, int j) {
  double s = 0.0, big = 0.0;
  for (int i = 0; i < c.m; ++i) big = std::max(big, std::fabs(c.a[i * c.n + j]));
  if (big == 0.0) return 1.0;
  for (int i = 0; i < c.m; ++i) s += (c.a[i * c.n + j] / big) * (c.a[i * c.n + j] / big);
  return big * std::sqrt(s);
}

// Scale of the rounding error in the reflection of column j (within the
// rank): zeta_j and the elements below the diagonal, dimensionless and at
// most sqrt(2) in size.  Up to a factor between 1 and sqrt(2), they are
// the elements x_i of column j as the earlier reflections leave it,
// divided by |x_j| + ||x|| >= ||x|| = |r_jj|.  The x_i carry absolute
// errors of order eps ||a_j||, so the reflection's elements are accurate
// to about eps ||a_j|| / |r_jj|: eps where the column keeps its size, more
// where the earlier columns cancel most of it.
double reflection_scale(const QrCase &c, int j) {
  return column_norm(c, j) / std::fabs(c.r[j * c.n + j]);
}

// (R; 0) from a factorised matrix: the upper triangle of its first n rows.
Matrix r_of(const Matrix &f) {
  Matrix r(f.rows, f.cols, f.cols);
  for (int i = 0; i < f.cols; ++i)
    for (int j = i; j < f.cols; ++j) r(i, j) = f(i, j);
  return r;
}

// The full m by m Q from f01qec on a copy of the factorisation.
Matrix full_q(const Matrix &f, const std::vector<double> &zeta) {
  Matrix q(f.rows, f.rows, std::max(f.rows, 1));
  for (int i = 0; i < f.rows; ++i)
    for (int j = 0; j < f.cols; ++j) q(i, j) = f(i, j);
  QelErrorRecord rec = quiet_record();
  f01qec(Qel_ElementsSeparate, f.rows, f.cols, f.rows, q.v.data(), q.td, zeta.data(), &rec);
  EXPECT_EQ(rec.code, 0);
  return q;
}

// Q^T Q = I and Q (R; 0) = A for the factorisation f (held as f01qcc holds
// it) of the case's A, with the Q that f01qec forms from it.
void expect_reconstructs(const QrCase &c, const Matrix &f, const std::vector<double> &zeta, const char *who) {
  const Matrix q = full_q(f, zeta);
  for (int i = 0; i < c.m; ++i)
    for (int j = 0; j < c.m; ++j) {
      double s = 0.0;
      for (int k = 0; k < c.m; ++k) s += q(k, i) * q(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14 * c.m) << c.name << " " << who << " QtQ(" << i << "," << j << ")";
    }
  for (int i = 0; i < c.m; ++i)
    for (int j = 0; j < c.n; ++j) {
      double s = 0.0;
      for (int k = 0; k <= j; ++k) s += q(i, k) * f(k, j);
      EXPECT_NEAR(s, c.a[i * c.n + j], 1e-13 * column_norm(c, j))
          << c.name << " " << who << " QR(" << i << "," << j << ")";
    }
}

class QrCases : public ::testing::TestWithParam<QrCase> {};

TEST_P(QrCases, FactorsMatchReferenceAndReconstruct) {
  const QrCase &c = GetParam();
  Matrix f = from_case(c, c.n + 2);
  std::vector<double> zeta(c.n, -7.0);
  QelErrorRecord rec = quiet_record();
  f01qcc(c.m, c.n, f.v.data(), f.td, zeta.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  for (double z : zeta) EXPECT_TRUE(z == 0.0 || (z >= 1.0 && z <= std::sqrt(2.0) + 1e-15)) << z;
  if (c.m == c.n) {
    EXPECT_EQ(zeta[c.n - 1], 0.0);
  }

  // R up to the signs of its rows; rows beyond the rank are zero.
  for (int i = 0; i < c.n; ++i) {
    const double sign = f(i, i) < 0.0 ? -1.0 : 1.0;
    for (int j = i; j < c.n; ++j) {
      const double tol = 1e-13 * column_norm(c, j);
      if (i < c.determined) {
        EXPECT_NEAR(sign * f(i, j), c.r[i * c.n + j], tol) << c.name << " R(" << i << "," << j << ")";
      } else {
        EXPECT_NEAR(f(i, j), 0.0, tol) << c.name << " R(" << i << "," << j << ")";
      }
    }
  }

  expect_reconstructs(c, f, zeta, "f01qcc");

  // The by-reference worker on the column-major matrix gives the same
  // factorisation where it is determined: R, and the reflections of the
  // columns within the rank.  Beyond the rank, a column holds rounding
  // noise below the diagonal, whose reflection depends on how the BLAS
  // rounds (reference BLAS and OpenBLAS differ); there the worker's own
  // factors must give back A.
  std::vector<double> col(static_cast<std::size_t>(c.m + 1) * c.n, 99.0);
  const int lda = c.m + 1;
  for (int i = 0; i < c.m; ++i)
    for (int j = 0; j < c.n; ++j) col[i + static_cast<std::size_t>(j) * lda] = c.a[i * c.n + j];
  std::vector<double> zeta_f(c.n, -7.0);
  int ifail = 1;
  qel::F01QCZ(&c.m, &c.n, col.data(), &lda, zeta_f.data(), &ifail);
  EXPECT_EQ(ifail, 0);
  // R's elements are compared on the scale of their column of A, the
  // reflection's (zeta_j and the elements below the diagonal, dimensionless)
  // on the scale of their own accuracy.
  Matrix g(c.m, c.n, c.n);
  for (int j = 0; j < c.n; ++j) {
    const bool within_rank = j < c.determined;
    if (within_rank) {
      EXPECT_NEAR(zeta_f[j], zeta[j], 1e-13 * reflection_scale(c, j)) << c.name;
    }
    for (int i = 0; i < c.m; ++i) {
      g(i, j) = col[i + static_cast<std::size_t>(j) * lda];
      if (i <= j) {
        EXPECT_NEAR(g(i, j), f(i, j), 1e-13 * column_norm(c, j)) << c.name << " (" << i << "," << j << ")";
      } else if (within_rank) {
        EXPECT_NEAR(g(i, j), f(i, j), 1e-13 * reflection_scale(c, j))
            << c.name << " (" << i << "," << j << ")";
      }
    }
    EXPECT_EQ(col[c.m + static_cast<std::size_t>(j) * lda], 99.0);
  }
  for (double z : zeta_f) EXPECT_TRUE(z == 0.0 || (z >= 1.0 && z <= std::sqrt(2.0) + 1e-15)) << z;
  expect_reconstructs(c, g, zeta_f, "F01QCZ");
}

TEST_P(QrCases, ApplyingQAndItsTranspose) {
  const QrCase &c = GetParam();
  Matrix f = from_case(c, c.n);
  std::vector<double> zeta(c.n);
  QelErrorRecord rec = quiet_record();
  f01qcc(c.m, c.n, f.v.data(), f.td, zeta.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  const std::vector<double> f_before = f.v;
  // The same factorisation with zeta_k held in the diagonal.
  Matrix f_in = f;
  for (int k = 0; k < c.n; ++k) f_in(k, k) = zeta[k];

  for (bool in_diagonal : {false, true}) {
    const Matrix &held = in_diagonal ? f_in : f;
    const std::vector<double> held_before = held.v;
    const Qel_ElementPlacement wheret = in_diagonal ? Qel_ElementsIn : Qel_ElementsSeparate;
    // Q^T A = (R; 0).
    Matrix b = from_case(c, c.n + 1);
    f01qdc(Transpose, wheret, c.m, c.n, held.v.data(), held.td, in_diagonal ? nullptr : zeta.data(),
           c.n, b.v.data(), b.td, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j)
        EXPECT_NEAR(b(i, j), i <= j ? f(i, j) : 0.0, 1e-13 * column_norm(c, j)) << c.name;
    // Q (R; 0) = A, with ConjugateTranspose's inverse.
    Matrix r = r_of(f);
    f01qdc(NoTranspose, wheret, c.m, c.n, held.v.data(), held.td, in_diagonal ? nullptr : zeta.data(),
           c.n, r.v.data(), r.td, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j) EXPECT_NEAR(r(i, j), c.a[i * c.n + j], 1e-13 * column_norm(c, j)) << c.name;
    // The factorisation is only read.
    EXPECT_EQ(std::memcmp(held.v.data(), held_before.data(), held_before.size() * sizeof(double)), 0);

    // The by-reference worker, column-major, same products.
    const int lda = c.m, ldb = c.m, ncolb = c.n;
    std::vector<double> acol(static_cast<std::size_t>(c.m) * c.n), bcol(acol.size());
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j) {
        acol[i + static_cast<std::size_t>(j) * lda] = held(i, j);
        bcol[i + static_cast<std::size_t>(j) * ldb] = c.a[i * c.n + j];
      }
    std::vector<double> work(std::max(c.n, 1));
    int ifail = 1;
    qel::F01QDZ("c", 1, in_diagonal ? "I" : "s", 1, &c.m, &c.n, acol.data(), &lda, zeta.data(), &ncolb,
                bcol.data(), &ldb, work.data(), &ifail);
    EXPECT_EQ(ifail, 0);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j)
        EXPECT_NEAR(bcol[i + static_cast<std::size_t>(j) * ldb], i <= j ? f(i, j) : 0.0,
                    1e-13 * column_norm(c, j))
            << c.name;
    ifail = 1;
    qel::F01QDZ("N", 1, in_diagonal ? "i" : "S", 1, &c.m, &c.n, acol.data(), &lda, zeta.data(), &ncolb,
                bcol.data(), &ldb, work.data(), &ifail);
    EXPECT_EQ(ifail, 0);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < c.n; ++j)
        EXPECT_NEAR(bcol[i + static_cast<std::size_t>(j) * ldb], c.a[i * c.n + j], 1e-13 * column_norm(c, j))
            << c.name;
  }
  EXPECT_EQ(f.v, f_before);
}

INSTANTIATE_TEST_SUITE_P(Reference, QrCases, ::testing::ValuesIn(qr_reference::kCases),
                         [](const ::testing::TestParamInfo<QrCase> &info) { return std::string(info.param.name); });

TEST(QrFactor, ExtraColumnsOfQAreQAppliedToUnitVectors) {
  const QrCase &c = qr_reference::kCases[1];  // 7 by 4
  Matrix f = from_case(c, 7);
  std::vector<double> zeta(c.n);
  QelErrorRecord rec = quiet_record();
  f01qcc(c.m, c.n, f.v.data(), f.td, zeta.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  // Q e_j for j = 1..m by f01qdc on the identity.
  Matrix unit(c.m, c.m, c.m);
  for (int i = 0; i < c.m; ++i) unit(i, i) = 1.0;
  f01qdc(NoTranspose, Qel_ElementsSeparate, c.m, c.n, f.v.data(), f.td, zeta.data(), c.m, unit.v.data(),
         unit.td, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int ncolq : {2, 4, 6, 7}) {
    Matrix q = f;
    f01qec(Qel_ElementsSeparate, c.m, c.n, ncolq, q.v.data(), q.td, zeta.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < c.m; ++i)
      for (int j = 0; j < ncolq; ++j) EXPECT_NEAR(q(i, j), unit(i, j), 1e-14) << ncolq << " (" << i << "," << j << ")";
    // Columns beyond ncolq are left alone.
    for (int i = 0; i < c.m; ++i)
      for (int j = ncolq; j < c.n; ++j) EXPECT_EQ(q(i, j), f(i, j));
  }
  // The same with zeta in the diagonal.
  Matrix q = f;
  for (int k = 0; k < c.n; ++k) q(k, k) = zeta[k];
  f01qec(Qel_ElementsIn, c.m, c.n, 6, q.v.data(), q.td, nullptr, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < c.m; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(q(i, j), unit(i, j), 1e-14);
}

// A factorisation in read-only storage: f01qdc must not write into it.
constexpr double kStoredA[4 * 3] = {0.5, 0.3, -0.2, 0.4, 1.1, 0.7, -0.6, 0.2, 1.3, 0.1, -0.8, 0.5};
constexpr double kStoredZeta[3] = {1.2, 1.05, 1.3};
constexpr double kStoredDiag[4 * 3] = {1.2, 0.3, -0.2, 0.4, 1.05, 0.7, -0.6, 0.2, 1.3, 0.1, -0.8, 0.5};

TEST(QrFactor, ApplicationReadsAFactorisationInReadOnlyMemory) {
  // Expected: B := P_1 P_2 P_3 B (NoTranspose) with dense P_k = I - u u^T.
  const int m = 4, n = 3, ncolb = 2;
  const double b0[m * ncolb] = {1.0, -2.0, 0.5, 3.0, -1.5, 0.25, 2.0, 1.0};
  std::vector<double> want(b0, b0 + m * ncolb);
  for (int k = n - 1; k >= 0; --k) {
    std::vector<double> u(m, 0.0);
    u[k] = kStoredZeta[k];
    for (int i = k + 1; i < m; ++i) u[i] = kStoredA[i * n + k];
    for (int j = 0; j < ncolb; ++j) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += u[i] * want[i * ncolb + j];
      for (int i = 0; i < m; ++i) want[i * ncolb + j] -= u[i] * s;
    }
  }
  for (bool in_diagonal : {false, true}) {
    std::vector<double> b(b0, b0 + m * ncolb);
    QelErrorRecord rec = quiet_record();
    f01qdc(NoTranspose, in_diagonal ? Qel_ElementsIn : Qel_ElementsSeparate, m, n,
           in_diagonal ? kStoredDiag : kStoredA, n, kStoredZeta, ncolb, b.data(), ncolb, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < m * ncolb; ++i) EXPECT_NEAR(b[i], want[i], 1e-14) << i;
  }
}

TEST(QrFactor, EdgeCases) {
  QelErrorRecord rec = quiet_record();
  // m = n = 1: no reflection.
  double a1 = -3.5, z1 = 9.0;
  f01qcc(1, 1, &a1, 1, &z1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(a1, -3.5);
  EXPECT_EQ(z1, 0.0);
  // n = 0: success, nothing read.
  rec = quiet_record();
  f01qcc(3, 0, nullptr, 0, nullptr, &rec);
  EXPECT_EQ(rec.code, 0);
  // Column 1 already zero below the diagonal: zeta_1 = 0 and column 2 is
  // not touched by step 1; step 2 reflects (3; 4).
  double a[] = {1.0, 2.0, 0.0, 3.0, 0.0, 4.0};
  double zeta[2] = {-1.0, -1.0};
  f01qcc(3, 2, a, 2, zeta, &rec);
  EXPECT_EQ(zeta[0], 0.0);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], 2.0);
  EXPECT_DOUBLE_EQ(a[3], -5.0);
  EXPECT_DOUBLE_EQ(zeta[1], std::sqrt(8.0 / 5.0));
  // ncolb = 0 succeeds before m, n and tda are looked at; so does ncolq = 0.
  rec = quiet_record();
  f01qdc(Transpose, Qel_ElementsSeparate, 1, 5, nullptr, 0, nullptr, 0, nullptr, 0, &rec);
  EXPECT_EQ(rec.code, 0);
  rec = quiet_record();
  f01qec(Qel_ElementsIn, 1, 5, 0, nullptr, 0, nullptr, &rec);
  EXPECT_EQ(rec.code, 0);
}

// ---- Error tables of the by-value routines.

TEST(QrFactor, ErrorTable) {
  double a[64] = {}, zeta[8] = {}, b[64] = {};
  using qel::testing::contains;
  using qel::testing::set;
  // Each row: the code and a part of the message.
  auto call = [](auto routine) {
    return [routine](auto &args) {
      QelErrorRecord rec = quiet_record();
      routine(args, &rec);
      return rec;
    };
  };
  struct Qcc {
    int m = 3, n = 2, tda = 2;
    bool a = true;
  };
  qel::testing::check_failures(
      Qcc{}, call([&](Qcc &c, QelErrorRecord *r) { f01qcc(c.m, c.n, c.a ? a : nullptr, c.tda, zeta, r); }),
      {
          {set(&Qcc::m, 2).set(&Qcc::n, 3).set(&Qcc::tda, 3),
           {QE_2_INT_ARG_LT, contains("On entry, m =  2 while n =  3.\n  These parameters must satisfy m >= n.")}},
          {set(&Qcc::m, 2).set(&Qcc::n, -1).set(&Qcc::tda, 3),
           {QE_INT_ARG_LT, contains("On entry, n must not be less than 0: n = -1.")}},
          {set(&Qcc::m, 20).set(&Qcc::n, 15).set(&Qcc::tda, 12),
           {QE_2_INT_ARG_LT, contains("On entry, tda = 12 while n = 15.\n  These parameters must satisfy tda >= n.")}},
          {set(&Qcc::m, 2).set(&Qcc::a, false),
           {QE_BAD_PARAM, contains("On entry, parameter a had an illegal value.")}},
      });
  struct Qdc {
    TransposeChoice trans = Transpose;
    Qel_ElementPlacement wheret = Qel_ElementsSeparate;
    int m = 3, n = 2, tda = 2, ncolb = 1, tdb = 1;
    bool b = true;
  };
  qel::testing::check_failures(
      Qdc{}, call([&](Qdc &c, QelErrorRecord *r) {
        f01qdc(c.trans, c.wheret, c.m, c.n, a, c.tda, zeta, c.ncolb, c.b ? b : nullptr, c.tdb, r);
      }),
      {
          {set(&Qdc::trans, Qel_ElementsIn).set(&Qdc::wheret, Qel_ElementsIn),
           {QE_BAD_PARAM, contains("parameter trans had")}},
          {set(&Qdc::trans, NoTranspose).set(&Qdc::wheret, Transpose),
           {QE_BAD_PARAM, contains("parameter wheret had")}},
          {set(&Qdc::m, 1), {QE_2_INT_ARG_LT, contains("On entry, m =  1 while n =  2.")}},
          {set(&Qdc::m, 1).set(&Qdc::n, -1), {QE_INT_ARG_LT, contains("On entry, n must not be less than 0: n = -1.")}},
          {set(&Qdc::m, -5).set(&Qdc::n, -1), {QE_2_INT_ARG_LT, contains("On entry, m = -5 while n = -1.")}},
          {set(&Qdc::tda, 1), {QE_2_INT_ARG_LT, contains("On entry, tda =  1 while n =  2.")}},
          {set(&Qdc::ncolb, -1), {QE_INT_ARG_LT, contains("On entry, ncolb must not be less than 0: ncolb = -1.")}},
          {set(&Qdc::ncolb, 4).set(&Qdc::tdb, 3),
           {QE_2_INT_ARG_LT,
            contains("On entry, tdb =  3 while ncolb =  4.\n  These parameters must satisfy tdb >= ncolb.")}},
          {set(&Qdc::b, false), {QE_BAD_PARAM, contains("parameter b had")}},
      });
  struct Qec {
    Qel_ElementPlacement wheret = Qel_ElementsSeparate;
    int m = 3, n = 2, ncolq = 1, tda = 2;
  };
  qel::testing::check_failures(
      Qec{}, call([&](Qec &c, QelErrorRecord *r) { f01qec(c.wheret, c.m, c.n, c.ncolq, a, c.tda, zeta, r); }),
      {
          {set(&Qec::wheret, NoTranspose).set(&Qec::ncolq, 2), {QE_BAD_PARAM, contains("parameter wheret had")}},
          {set(&Qec::m, 1), {QE_2_INT_ARG_LT, contains("On entry, m =  1 while n =  2.")}},
          {set(&Qec::n, -2), {QE_INT_ARG_LT, contains("On entry, n must not be less than 0: n = -2.")}},
          {set(&Qec::ncolq, -1), {QE_INT_ARG_LT, contains("On entry, ncolq must not be less than 0: ncolq = -1.")}},
          {set(&Qec::m, 4).set(&Qec::ncolq, 5).set(&Qec::tda, 5),
           {QE_2_INT_ARG_GT,
            contains("On entry, ncolq =  5 while m =  4.\n  These parameters must satisfy ncolq <= m.")}},
          {set(&Qec::m, 4).set(&Qec::ncolq, 4).set(&Qec::tda, 3),
           {QE_2_INT_ARG_LT,
            contains(
                "On entry, tda =  3 while max(n,ncolq) =  4.\n  These parameters must satisfy tda >= max(n,ncolq).")}},
      });
}

// ---- The by-reference workers' reports.

struct Printed {
  std::string out, err;
};

template <class F>
Printed printed_by(F f) {
  qel::testing::Capture out(STDOUT_FILENO);
  qel::testing::Capture err(STDERR_FILENO);
  f();
  Printed p;
  p.err = err.text();
  p.out = out.text();
  return p;
}

class QrWorkers : public ::testing::Test {
 protected:
  void SetUp() override { qel::qel_reset_output_units_for_testing(); }
  void TearDown() override { qel::qel_reset_output_units_for_testing(); }
};

TEST_F(QrWorkers, FactorisationCountsItsInvalidParameters) {
  const int m = 2, n = 3, lda = 1;
  double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double zeta[3] = {7, 7, 7};
  int ifail = -1;
  const Printed p = printed_by([&] { qel::F01QCZ(&m, &n, a, &lda, zeta, &ifail); });
  EXPECT_EQ(ifail, -1);
  const std::string head =
      " \n"
      " *****  Parameter  M  is invalid in routine  F01QCZ  *****\n"
      "        Value supplied is      2\n"
      " \n"
      " *****  Parameter  LDA  is invalid in routine  F01QCZ  *****\n"
      "        Value supplied is      1\n"
      "    The input parameters contained  2 error(s)\n";
  EXPECT_EQ(p.out.substr(0, head.size()), head);
  EXPECT_NE(p.out.find(" ** ABNORMAL EXIT from QEL Library routine F01QCZ: IFAIL =    -1"), std::string::npos)
      << p.out;
  EXPECT_EQ(std::string("    The input parameters contained  2 error(s)").size(), 46u);
  EXPECT_EQ(zeta[0], 7.0);  // nothing computed
  EXPECT_EQ(a[0], 1.0);

  // The silent soft value prints nothing and still returns -1.
  ifail = 1;
  const int bad_n = -1, good_m = 3, good_lda = 3;
  const Printed q = printed_by([&] { qel::F01QCZ(&good_m, &bad_n, a, &good_lda, zeta, &ifail); });
  EXPECT_EQ(ifail, -1);
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(q.err, "");
}

TEST_F(QrWorkers, ApplicationCountsItsInvalidParameters) {
  const int m = 1, n = 2, lda = 0, ncolb = -1, ldb = 0;
  double a[4] = {}, zeta[2] = {}, b[4] = {}, work[2] = {};
  int ifail = -1;
  const Printed p = printed_by(
      [&] { qel::F01QDZ("X", 1, "Q", 1, &m, &n, a, &lda, zeta, &ncolb, b, &ldb, work, &ifail); });
  EXPECT_EQ(ifail, -1);
  std::vector<std::string> order;
  for (const char *name : {"TRANS", "WHERET", "M", "LDA", "NCOLB", "LDB"}) {
    const std::size_t at = p.out.find(std::string(" *****  Parameter  ") + name + "  is invalid in routine  F01QDZ");
    EXPECT_NE(at, std::string::npos) << name;
    order.push_back(std::to_string(at));
  }
  EXPECT_NE(p.out.find("        Value supplied is\n        X\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("\n    The input parameters contained  6 error(s)\n"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("Parameter  N "), std::string::npos);
  // Valid parameters with nothing to do succeed.
  const int two = 2, zero = 0;
  ifail = 1;
  qel::F01QDZ("T", 1, "S", 1, &two, &two, a, &two, zeta, &zero, b, &two, work, &ifail);
  EXPECT_EQ(ifail, 0);
}

TEST(QrWorkersDeathTest, HardFailureEndsTheProcess) {
  const int m = 1, n = 2, lda = 1;
  double a[2] = {}, zeta[2] = {};
  int ifail = 0;
  EXPECT_EXIT(qel::F01QCZ(&m, &n, a, &lda, zeta, &ifail), ::testing::ExitedWithCode(1), "");
}

}  // namespace QEL_UNITY_ID
}  // namespace
