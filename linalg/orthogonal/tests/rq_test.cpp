// RQ factorisation: R against scipy's (tools/gen_svd_reference.py) up to
// the signs of its columns, (R 0) P^T = A and P^T orthogonal with the rows
// that f01qkc forms, zeta taken from either place, the worked example of a
// single row, the edge cases and the error tables.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "linalg/qel_f01.h"
#include "linalg/svd/tests/svd_checks.h"
#include "linalg/svd/tests/svd_reference.h"
#include "linalg/svd/tests/test_seams.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using namespace svd_checks;
using svd_reference::SvdCase;

// Keeps only the reference cases with m <= n, since f01qjc requires n >= m and reports
// QE_2_INT_ARG_LT otherwise.
std::vector<SvdCase> wide_and_square() {
  std::vector<SvdCase> out;
  for (const SvdCase &c : svd_reference::kGeneral)
    if (c.m <= c.n) out.push_back(c);
  return out;
}

class RqCases : public ::testing::TestWithParam<SvdCase> {};

TEST_P(RqCases, FactorAndOrthogonalFactorReconstruct) {
  const SvdCase &c = GetParam();
  const int m = c.m, n = c.n;
  const Matrix a0 = from_rows(c.a, m, n, n);
  // Tolerances scale with the largest singular value but never drop below 1, so small matrices are
  // checked in absolute terms and large ones in relative terms.
  const double scale = std::max(c.sv[0], 1.0);
  // The row stride of n+1 leaves one element past column n-1 in each row; the loop over pt(i, n)
  // expects it to still hold -77 after f01qkc, so any write past the matrix fails the test.
  Matrix a = from_rows(c.a, m, n, n + 1);
  // Seeded with -77 so that an element f01qjc never sets stands out.
  std::vector<double> zeta(m, -77.0);
  QelErrorRecord rec = quiet_record();
  f01qjc(m, n, a.data(), a.td, zeta.data(), &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  // R with each column's sign making its diagonal non-negative.
  Matrix r(m, n, n);
  // Only the upper triangle of the leading m by m block is R; the other elements of a hold the
  // reflections' vectors.
  for (int i = 0; i < m; ++i)
    for (int j = i; j < m; ++j) r(i, j) = a(i, j);
  // The reference R matches only up to column signs, since (R D)(D P^T) = R P^T for any diagonal D
  // of +-1. Negating column j makes its diagonal non-negative.
  for (int j = 0; j < m; ++j)
    if (r(j, j) < 0.0)
      for (int i = 0; i < m; ++i) r(i, j) = -r(i, j);
  // R is compared only when the case has a reference R and is well conditioned, with smallest
  // singular value above 1e-8 of the largest.
  if (c.r != nullptr && c.sv[m - 1] > 1e-8 * c.sv[0]) {
    for (int i = 0; i < m; ++i)
      for (int j = i; j < m; ++j)
        EXPECT_NEAR(r(i, j), c.r[i * m + j], tolerance(n) * scale) << c.name << " " << i << "," << j;
  }
  // All n rows of P^T, and the first m rows alone; zeta from the separate
  // vector and from the diagonal.
  Matrix pt = a;
  // Adds rows m..n-1, filled with -77. With nrowp = n, f01qkc must fill every row of the n by n
  // P^T.
  pt.v.resize(static_cast<std::size_t>(n) * pt.td, -77.0);
  pt.rows = n;
  rec = quiet_record();
  f01qkc(Qel_ElementsSeparate, m, n, n, pt.data(), pt.td, zeta.data(), &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  const Matrix p = block(pt, n, n);
  expect_orthonormal_rows(p, tolerance(n), "p");
  Matrix rfull(m, n, n);
  for (int i = 0; i < m; ++i)
    for (int j = i; j < m; ++j) rfull(i, j) = a(i, j);
  // rfull is R held in an m by n matrix, so product(rfull, p) forms (R 0) P^T, which must give
  // back the original matrix a0.
  expect_same(product(rfull, p), a0, tolerance(n) * scale, "product(rfull, p) vs a0");
  for (int i = 0; i < n; ++i) EXPECT_EQ(pt(i, n), -77.0);

  // Moves each zeta_k onto the diagonal element a(k, k), so Qel_ElementsIn can run with a null
  // zeta. Asking for nrowp = m rows must reproduce the first m rows of the full P^T.
  Matrix in = a;
  for (int k = 0; k < m; ++k) in(k, k) = zeta[k];
  rec = quiet_record();
  f01qkc(Qel_ElementsIn, m, n, m, in.data(), in.td, nullptr, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  expect_same(block(in, m, n), block(p, m, n), tolerance(n), "block(in, m, n) vs block(p, m, n)");
}

INSTANTIATE_TEST_SUITE_P(Reference, RqCases, ::testing::ValuesIn(wide_and_square()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RqFactor, SingleRowExample) {
  // Worked case: alpha = 3 and x = (0, 4) give ||(3, 0, 4)|| = 5. Because alpha > 0, beta = -5.
  // Then zeta^2 = 1 + 3/5 = 8/5 and z = 4/(5 zeta). These satisfy u^T u = 8/5 + 2/5 = 2, and the
  // zero element stays zero.
  double a[3] = {3.0, 0.0, 4.0}, zeta = 0.0;
  QelErrorRecord rec = quiet_record();
  f01qjc(1, 3, a, 3, &zeta, &rec);
  ASSERT_EQ(rec.code, QE_NOERROR);
  const double z = std::sqrt(8.0 / 5.0);
  EXPECT_NEAR(a[0], -5.0, 1e-15);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_NEAR(a[2], 4.0 / (5.0 * z), 1e-15);
  EXPECT_NEAR(zeta, z, 1e-15);
}

TEST(RqFactor, EmptyFactorisations) {
  // m = 0: nothing changes; its P^T is the identity.
  Matrix a(3, 3, 3, 5.0);
  double zeta = 9.0;
  QelErrorRecord rec = quiet_record();
  f01qjc(0, 3, a.data(), 3, &zeta, &rec);
  EXPECT_EQ(rec.code, QE_NOERROR);
  EXPECT_EQ(zeta, 9.0);
  for (double x : a.v) EXPECT_EQ(x, 5.0);
  rec = quiet_record();
  f01qkc(Qel_ElementsSeparate, 0, 3, 3, a.data(), 3, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_NOERROR);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
}

TEST(RqFactor, FailedWorkspace) {
  double a[4] = {1.0, 2.0, 3.0, 4.0}, zeta[2] = {0.0, 0.0};
  QelErrorRecord rec = quiet_record();
  // Factorises first so that f01qkc receives a valid factorisation. Its only possible failure is
  // then the workspace request that the seam makes fail.
  f01qjc(2, 2, a, 2, zeta, &rec);
  qel::testing::fail_svd_workspace_request(1);
  rec = quiet_record();
  f01qkc(Qel_ElementsSeparate, 2, 2, 2, a, 2, zeta, &rec);
  // Turns the seam off again before the check, so a failed expectation cannot leave later tests
  // with failing workspace requests.
  qel::testing::fail_svd_workspace_request(0);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

TEST(RqFactor, ErrorTables) {
  // Zero-filled buffers shared by every failing call; the loop after the tables expects each
  // element to still be 0.
  double a[16] = {}, zeta[4] = {};
  using qel::testing::contains;
  using qel::testing::set;
  struct Qjc {
    // The defaults form a valid call. Each table row changes only the fields it sets and expects
    // both the code and the message text.
    int m = 2, n = 3, tda = 3;
  };
  qel::testing::check_failures(
      Qjc{},
      [&](Qjc &c) {
        QelErrorRecord rec = quiet_record();
        f01qjc(c.m, c.n, a, c.tda, zeta, &rec);
        return rec;
      },
      {
          {set(&Qjc::m, -1), {QE_INT_ARG_LT, contains("On entry, m must not be less than 0: m = -1.")}},
          {set(&Qjc::m, 3).set(&Qjc::n, 2),
           {QE_2_INT_ARG_LT, contains("On entry, n =  2 while m =  3.\n  These parameters must satisfy n >= m.")}},
          {set(&Qjc::tda, 2),
           {QE_2_INT_ARG_LT, contains("On entry, tda =  2 while n =  3.\n  These parameters must satisfy tda >= n.")}},
      });
  struct Qkc {
    // wheret = Qel_ElementsIn with a non-null zeta is valid; the first row replaces it with the
    // out-of-range value 7.
    Qel_ElementPlacement wheret = Qel_ElementsIn;
    int m = 2, n = 3, nrowp = 3, tda = 3;
  };
  qel::testing::check_failures(
      Qkc{},
      [&](Qkc &c) {
        QelErrorRecord rec = quiet_record();
        f01qkc(c.wheret, c.m, c.n, c.nrowp, a, c.tda, zeta, &rec);
        return rec;
      },
      {
          {set(&Qkc::wheret, 7), {QE_BAD_PARAM, contains("On entry, parameter wheret had an illegal value.")}},
          {set(&Qkc::m, -1), {QE_INT_ARG_LT, contains("m must not be less than 0: m = -1.")}},
          {set(&Qkc::m, 3).set(&Qkc::n, 2).set(&Qkc::nrowp, 2),
           {QE_2_INT_ARG_LT, contains("On entry, n =  2 while m =  3.")}},
          {set(&Qkc::nrowp, -1), {QE_INT_ARG_LT, contains("nrowp must not be less than 0: nrowp = -1.")}},
          {set(&Qkc::nrowp, 4),
           {QE_2_INT_ARG_GT,
            contains("On entry, nrowp =  4 while n =  3.\n  These parameters must satisfy nrowp <= n.")}},
          // nrowp = 0 is tested after the stride.
          {set(&Qkc::nrowp, 0).set(&Qkc::tda, 2), {QE_2_INT_ARG_LT, contains("On entry, tda =  2 while n =  3.")}},
      });
  for (double x : a) EXPECT_EQ(x, 0.0);
  QelErrorRecord rec = quiet_record();
  // nrowp = 0 with a valid stride is accepted: no rows are formed and the call returns QE_NOERROR.
  f01qkc(Qel_ElementsIn, 2, 3, 0, a, 3, zeta, &rec);
  EXPECT_EQ(rec.code, QE_NOERROR);
}

}  // namespace QEL_UNITY_ID
}  // namespace
