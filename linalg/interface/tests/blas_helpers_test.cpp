// The level-1 helpers keep their special-factor behaviour on data holding
// NaN and infinity, whichever BLAS is selected; other factors reach the
// BLAS and give the ordinary results.
#include "linalg/services.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "far_memory.h"

namespace {
namespace QEL_UNITY_ID {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A vector with NaN, both infinities, a signed zero and ordinary values.
std::vector<double> special_data() { return {kNaN, kInf, -kInf, -0.0, 2.5, -7.0}; }

TEST(BlasHelpers, ScaleByZeroStoresExactZeros) {
  std::vector<double> x = special_data();
  qel::qel_blas_dscal(6, 0.0, x.data(), 1);
  for (double v : x) EXPECT_TRUE(same_bits(v, 0.0)) << v;
}

TEST(BlasHelpers, ScaleByZeroWithStrideLeavesGapsAlone) {
  std::vector<double> x = {kNaN, kNaN, kInf, kNaN, -kInf};
  qel::qel_blas_dscal(3, 0.0, x.data(), 2);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_TRUE(std::isnan(x[1]));
  EXPECT_EQ(x[2], 0.0);
  EXPECT_TRUE(std::isnan(x[3]));
  EXPECT_EQ(x[4], 0.0);
}

TEST(BlasHelpers, ScaleByOneLeavesEveryBitAlone) {
  std::vector<double> x = special_data();
  const std::vector<double> before = x;
  qel::qel_blas_dscal(6, 1.0, x.data(), 1);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(same_bits(x[i], before[i])) << i;
}

TEST(BlasHelpers, ScaleByMinusOneNegates) {
  std::vector<double> x = special_data();
  qel::qel_blas_dscal(6, -1.0, x.data(), 1);
  EXPECT_TRUE(std::isnan(x[0]));
  EXPECT_EQ(x[1], -kInf);
  EXPECT_EQ(x[2], kInf);
  EXPECT_TRUE(same_bits(x[3], 0.0));
  EXPECT_EQ(x[4], -2.5);
  EXPECT_EQ(x[5], 7.0);
}

TEST(BlasHelpers, ScaleByOtherFactorsMultiplies) {
  std::vector<double> x = {1.0, kNaN, -3.0, kNaN, 0.25};
  qel::qel_blas_dscal(3, 4.0, x.data(), 2);
  EXPECT_EQ(x[0], 4.0);
  EXPECT_EQ(x[2], -12.0);
  EXPECT_EQ(x[4], 1.0);
  EXPECT_TRUE(std::isnan(x[1]));
  // A non-positive stride or count does nothing, as in the BLAS.
  std::vector<double> y = {1.0, 2.0};
  qel::qel_blas_dscal(2, 0.0, y.data(), 0);
  qel::qel_blas_dscal(2, 0.0, y.data(), -1);
  qel::qel_blas_dscal(0, 0.0, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{1.0, 2.0}));
}

TEST(BlasHelpers, ComplexScaleSpecialFactors) {
  std::vector<QelComplex> z = {{kNaN, 1.0}, {kInf, -kInf}, {2.0, -3.0}};
  qel::qel_blas_zscal(3, QelComplex{0.0, 0.0}, z.data(), 1);
  for (const QelComplex &v : z) {
    EXPECT_TRUE(same_bits(v.re, 0.0));
    EXPECT_TRUE(same_bits(v.im, 0.0));
  }

  z = {{kNaN, 1.0}, {kInf, -0.0}, {2.0, -3.0}};
  qel::qel_blas_zscal(3, QelComplex{1.0, 0.0}, z.data(), 1);
  EXPECT_TRUE(std::isnan(z[0].re));
  EXPECT_EQ(z[0].im, 1.0);
  EXPECT_EQ(z[1].re, kInf);
  EXPECT_TRUE(same_bits(z[1].im, -0.0));

  qel::qel_blas_zscal(3, QelComplex{-1.0, 0.0}, z.data(), 1);
  EXPECT_EQ(z[0].im, -1.0);
  EXPECT_EQ(z[1].re, -kInf);
  EXPECT_TRUE(same_bits(z[1].im, 0.0));
  EXPECT_EQ(z[2].re, -2.0);
  EXPECT_EQ(z[2].im, 3.0);

  // (2 - 3i)(0 + 1i) = 3 + 2i, through the BLAS.
  std::vector<QelComplex> w = {{2.0, -3.0}};
  qel::qel_blas_zscal(1, QelComplex{0.0, 1.0}, w.data(), 1);
  EXPECT_DOUBLE_EQ(w[0].re, 3.0);
  EXPECT_DOUBLE_EQ(w[0].im, 2.0);
}

TEST(BlasHelpers, AxpyWithZeroFactorReadsNothing) {
  const std::vector<double> x = {kNaN, kInf, -kInf};
  std::vector<double> y = {1.0, kNaN, -kInf};
  qel::qel_blas_daxpy(3, 0.0, x.data(), 1, y.data(), 1);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_TRUE(std::isnan(y[1]));
  EXPECT_EQ(y[2], -kInf);
  // x itself may even be absent.
  qel::qel_blas_daxpy(3, 0.0, nullptr, 1, y.data(), 1);
  EXPECT_EQ(y[0], 1.0);
}

TEST(BlasHelpers, AxpyOtherwiseFollowsTheStrideRule) {
  // incx = -1 walks x from its far end: y_i += 2 x_(n-1-i).
  const std::vector<double> x = {1.0, 2.0, 3.0};
  std::vector<double> y = {10.0, 20.0, 30.0};
  qel::qel_blas_daxpy(3, 2.0, x.data(), -1, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{16.0, 24.0, 32.0}));
}

TEST(BlasHelpers, IdentityRotationLeavesInfinityAndNaNAlone) {
  // Computed as c x + s y, the rotation would turn x into NaN where y holds
  // an infinity (0 * inf), and y into NaN where x does.
  std::vector<double> x = {1.0, kInf, kNaN, -0.0};
  std::vector<double> y = {kInf, 2.0, -kInf, 5.0};
  const std::vector<double> x0 = x, y0 = y;
  qel::qel_blas_drot(4, x.data(), 1, y.data(), 1, 1.0, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_TRUE(same_bits(x[i], x0[i])) << i;
    EXPECT_TRUE(same_bits(y[i], y0[i])) << i;
  }
}

TEST(BlasHelpers, OtherRotationsReachTheBlas) {
  // c = 0.6, s = 0.8: (x, y) := (0.6 x + 0.8 y, 0.6 y - 0.8 x).
  std::vector<double> x = {1.0, 0.0};
  std::vector<double> y = {0.0, 1.0};
  qel::qel_blas_drot(2, x.data(), 1, y.data(), 1, 0.6, 0.8);
  EXPECT_NEAR(x[0], 0.6, 1e-15);
  EXPECT_NEAR(y[0], -0.8, 1e-15);
  EXPECT_NEAR(x[1], 0.8, 1e-15);
  EXPECT_NEAR(y[1], 0.6, 1e-15);
}

// One element with stride INT_MIN: the stride moves nowhere, and the
// element is still updated (an optimised BLAS given INT_MIN may take its
// magnitude, which overflows).
TEST(BlasHelpers, OneElementWithStrideOfIntMin) {
  double x = 3.0, y = 5.0;
  qel::qel_blas_daxpy(1, 2.0, &x, INT_MIN, &y, INT_MIN);
  EXPECT_EQ(y, 11.0);
  EXPECT_EQ(x, 3.0);
  // c = 0.6, s = 0.8 of (1, 2): (0.6 + 1.6, 1.2 - 0.8).
  x = 1.0;
  y = 2.0;
  qel::qel_blas_drot(1, &x, INT_MIN, &y, INT_MIN, 0.6, 0.8);
  EXPECT_NEAR(x, 2.2, 1e-15);
  EXPECT_NEAR(y, 0.4, 1e-15);
}

// Strides that put the last element beyond the BLAS's 32-bit indices: the
// helpers walk such vectors themselves, with the same results.
TEST(BlasHelpers, VectorsBeyondTheBlasIndexRange) {
  far_memory::Span<double> span;
  if (!span.ok()) GTEST_SKIP() << "no address space for a vector 2^31 elements long";
  double *base = span.base();
  using far_memory::element;

  // Scaling with a stride of 2^31 (the magnitude of INT_MIN) and INT_MAX:
  // elements 0 and 2^31, and 2 and 2 + INT_MAX.
  const std::ptrdiff_t two31 = far_memory::kTwo31;
  base[0] = 1.5;
  base[two31] = -2.0;
  qel::qel_blas_dscal(2, 4.0, base, two31);
  EXPECT_EQ(base[0], 6.0);
  EXPECT_EQ(base[two31], -8.0);
  base[2] = 3.0;
  base[two31 + 1] = 5.0;
  qel::qel_blas_dscal(2, -0.5, base + 2, INT_MAX);
  EXPECT_EQ(base[2], -1.5);
  EXPECT_EQ(base[two31 + 1], -2.5);

  // y := 2 x + y with x at stride INT_MIN (walked from its far end) and y
  // at stride INT_MAX.
  double *x = base + 4, *y = base + 6;
  element(x, 2, INT_MIN, 0) = 1.0;
  element(x, 2, INT_MIN, 1) = 2.0;
  element(y, 2, INT_MAX, 0) = 10.0;
  element(y, 2, INT_MAX, 1) = 20.0;
  qel::qel_blas_daxpy(2, 2.0, x, INT_MIN, y, INT_MAX);
  EXPECT_EQ(element(y, 2, INT_MAX, 0), 12.0);
  EXPECT_EQ(element(y, 2, INT_MAX, 1), 24.0);
  EXPECT_EQ(x[two31], 1.0);  // element 0 of x, at the far end

  // The rotation c = 0.6, s = 0.8 of (x, y) = ((1, 0), (0, 1)).
  element(x, 2, INT_MIN, 0) = 1.0;
  element(x, 2, INT_MIN, 1) = 0.0;
  element(y, 2, INT_MAX, 0) = 0.0;
  element(y, 2, INT_MAX, 1) = 1.0;
  qel::qel_blas_drot(2, x, INT_MIN, y, INT_MAX, 0.6, 0.8);
  EXPECT_NEAR(element(x, 2, INT_MIN, 0), 0.6, 1e-15);
  EXPECT_NEAR(element(y, 2, INT_MAX, 0), -0.8, 1e-15);
  EXPECT_NEAR(element(x, 2, INT_MIN, 1), 0.8, 1e-15);
  EXPECT_NEAR(element(y, 2, INT_MAX, 1), 0.6, 1e-15);
}

TEST(BlasHelpers, ComplexScaleBeyondTheBlasIndexRange) {
  far_memory::Span<QelComplex> span;
  if (!span.ok()) GTEST_SKIP() << "no address space for a vector 2^31 elements long";
  QelComplex *z = span.base();
  const std::ptrdiff_t last = far_memory::kTwo31;
  z[0] = {2.0, -3.0};
  z[last] = {1.0, 1.0};
  // (2 - 3i) i = 3 + 2i and (1 + i) i = -1 + i, with the stride 2^31 that
  // the magnitude of INT_MIN gives.
  qel::qel_blas_zscal(2, QelComplex{0.0, 1.0}, z, last);
  EXPECT_EQ(z[0].re, 3.0);
  EXPECT_EQ(z[0].im, 2.0);
  EXPECT_EQ(z[last].re, -1.0);
  EXPECT_EQ(z[last].im, 1.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
