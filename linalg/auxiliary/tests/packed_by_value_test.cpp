// The by-value packed-triangle routines and reflection application against
// their by-reference twins, and the transpose's own properties.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linalg/interface/internal.h"

namespace {
namespace QEL_UNITY_ID {

// A well-conditioned packed triangle of order n with distinct elements.
std::vector<double> triangle(int n) {
  std::vector<double> ap(static_cast<std::size_t>(n * (n + 1) / 2));
  for (std::size_t k = 0; k < ap.size(); ++k) ap[k] = 0.3 * std::sin(1.7 * static_cast<double>(k) + 0.4);
  // Diagonal elements (upper by columns: position j(j+1)/2 + j, 0-based;
  // the same positions hold elements of the lower triangle, which is then
  // merely a different matrix): keep them away from zero.
  for (int j = 0; j < n; ++j) ap[static_cast<std::size_t>(j * (j + 1) / 2 + j)] += 2.0 + j;
  for (int j = 0; j < n; ++j) ap[static_cast<std::size_t>(j * (2 * n - j + 1) / 2)] += 2.0 + j;
  return ap;
}

struct Choice {
  TriangleChoice uplo;
  DiagonalChoice diag;
  const char *uplo_letter;
  const char *diag_letter;
};

constexpr Choice kChoices[] = {
    {UpperTriangle, NotUnitTriangular, "U", "N"},
    {UpperTriangle, UnitTriangular, "U", "U"},
    {LowerTriangle, NotUnitTriangular, "L", "N"},
    {LowerTriangle, UnitTriangular, "L", "U"},
};

// Both forms share their steps, so they agree exactly, for every order.
TEST(PackedByValue, InverseAndProductEqualTheirTwins) {
  for (const Choice &c : kChoices) {
    for (int n = 1; n <= 6; ++n) {
      const std::vector<double> ap = triangle(n);
      std::vector<double> by_value = ap, by_reference = ap;
      qel::qel_packed_tri_inverse(c.uplo, c.diag, n, by_value.data());
      qel::qel_packed_tri_inverse_f(c.uplo_letter, 1, c.diag_letter, 1, &n, by_reference.data());
      EXPECT_EQ(by_value, by_reference) << c.uplo_letter << c.diag_letter << n;
      by_value = ap;
      by_reference = ap;
      qel::qel_packed_tri_product(c.uplo, c.diag, n, by_value.data());
      qel::qel_packed_tri_product_f(c.uplo_letter, 1, c.diag_letter, 1, &n, by_reference.data());
      EXPECT_EQ(by_value, by_reference) << c.uplo_letter << c.diag_letter << n;
    }
  }
  // A value that names no choice changes nothing.
  const int n = 3;
  const std::vector<double> ap = triangle(n);
  std::vector<double> same = ap;
  qel::qel_packed_tri_inverse(UpperTriangle + 99, NotUnitTriangular, n, same.data());
  qel::qel_packed_tri_product(UpperTriangle, NotUnitTriangular + 99, n, same.data());
  EXPECT_EQ(same, ap);
}

TEST(PackedByValue, ProductOfIdentityIsIdentity) {
  const int n = 4;
  for (const TriangleChoice uplo : {UpperTriangle, LowerTriangle}) {
    std::vector<double> id(10, 0.0);
    for (int j = 0; j < n; ++j) id[static_cast<std::size_t>(uplo == UpperTriangle ? j * (j + 3) / 2 : j * (2 * n - j + 1) / 2)] = 1.0;
    std::vector<double> got = id;
    qel::qel_packed_tri_product(uplo, NotUnitTriangular, n, got.data());
    EXPECT_EQ(got, id);
  }
}

TEST(PackedByValue, TransposeRepacksAndRoundTrips) {
  // Upper 3 by 3 by columns: (11), (12, 22), (13, 23, 33); by rows it is the
  // lower triangle of the transpose by columns.
  const std::vector<double> up = {11, 12, 22, 13, 23, 33};
  std::vector<double> low(6, 0.0), back(6, 0.0);
  EXPECT_EQ(qel::qel_packed_tri_transpose(UpperTriangle, 3, up.data(), low.data()), 6);
  EXPECT_EQ(low, (std::vector<double>{11, 12, 13, 22, 23, 33}));
  EXPECT_EQ(qel::qel_packed_tri_transpose(LowerTriangle, 3, low.data(), back.data()), 6);
  EXPECT_EQ(back, up);
  // The twin that takes a letter gives the same copy.
  const int n = 3;
  std::vector<double> twin(6, 0.0);
  qel::qel_packed_col_to_row("U", 1, &n, up.data(), twin.data());
  EXPECT_EQ(twin, low);
  // Another uplo: nothing copied.
  std::vector<double> untouched(6, -1.0);
  EXPECT_EQ(qel::qel_packed_tri_transpose(UpperTriangle + 99, 3, up.data(), untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<double>(6, -1.0));
}

TEST(PackedByValue, ReflectionApplicationEqualsItsTwin) {
  // z of a reflection with u^T u = 2: zeta = 1.2, z scaled to the rest.
  const double zeta = 1.2;
  const double rest = std::sqrt(2.0 - zeta * zeta);
  const std::vector<double> z = {rest * 0.6, 0.0, -rest * 0.8, 0.0};  // stride 2
  struct Case {
    int incx;
    double alpha;
  } const cases[] = {{1, 1.5}, {2, -0.25}, {-1, 3.0}};
  for (const Case &c : cases) {
    std::vector<double> x_value = {1.0, -2.0, 0.5, 4.0}, x_reference = x_value;
    double a_value = c.alpha, a_reference = c.alpha;
    const int n = 2, incz = 2;
    // A negative increment walks down from the pointer given.
    const std::ptrdiff_t start = c.incx < 0 ? 1 : 0;
    qel::qel_reflection_apply(n, &a_value, x_value.data() + start, c.incx, zeta, z.data(), incz);
    qel::qel_reflection_apply_f(&n, &a_reference, x_reference.data() + start, &c.incx, &zeta, z.data(), &incz);
    EXPECT_EQ(a_value, a_reference) << c.incx;
    EXPECT_EQ(x_value, x_reference) << c.incx;
    EXPECT_NE(a_value, c.alpha) << "the reflection acted";
  }
  // zeta 0 or NaN: nothing changes.
  for (const double none : {0.0, std::nan("")}) {
    std::vector<double> x = {1.0, 2.0};
    double alpha = 5.0;
    qel::qel_reflection_apply(2, &alpha, x.data(), 1, none, z.data(), 2);
    EXPECT_EQ(alpha, 5.0);
    EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
