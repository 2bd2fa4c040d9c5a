// The comparison helpers every test uses (testing/compare.h and
// worst_case.h): each meaning of "close" accepts what lies within its bound
// and rejects what lies just beyond it, where the forms differ; NaN always
// fails where a number is expected.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "platform/fpu_mode.h"
#include "testing/compare.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CompareHelpers, EachFormMeasuresItsOwnError) {
  // want = 3 and an error of 3.5e-12: 3.5e-12 absolute, 1.17e-12 relative,
  // 1.17e-12 mixed (max(1, 3) = 3), 0.875e-12 offset (1 + 3 = 4).
  expect_offset_close(3.0 + 3.5e-12, 3.0, 1e-12, "offset");
  EXPECT_NONFATAL_FAILURE(expect_mixed_close(3.0 + 3.5e-12, 3.0, 1e-12, "mixed"), "mixed error");
  EXPECT_NONFATAL_FAILURE(expect_rel_close(3.0 + 3.5e-12, 3.0, 1e-12, "relative"), "relative error");
  EXPECT_NONFATAL_FAILURE(expect_abs_close(3.0 + 3.5e-12, 3.0, 1e-12, "absolute"), "absolute error");
  // At zero the offset form is absolute.
  expect_offset_close(0.5e-12, 0.0, 1e-12, "offset at 0");
  EXPECT_NONFATAL_FAILURE(expect_offset_close(2e-12, 0.0, 1e-12, "offset at 0"), "offset error");
  // A relative comparison against 0 passes only for 0.
  expect_rel_close(0.0, 0.0, 1e-15, "zero");
  EXPECT_NONFATAL_FAILURE(expect_rel_close(1e-300, 0.0, 1e-15, "zero"), "relative error");
}

TEST(CompareHelpers, NanFailsWhereANumberIsExpected) {
  EXPECT_NONFATAL_FAILURE(expect_abs_close(kNaN, 1.0, 1.0, "nan"), "nan");
  EXPECT_NONFATAL_FAILURE(expect_rel_close(kNaN, 1.0, 1.0, "nan"), "nan");
  EXPECT_NONFATAL_FAILURE(expect_offset_close(1.0, kNaN, 1.0, "nan"), "nan");
  EXPECT_NONFATAL_FAILURE(expect_offset_close(std::complex<double>(1.0, kNaN), {1.0, 0.0}, 1.0, "nan"), "nan");
  // The worst element names where it is, and a NaN is the worst.
  const std::vector<double> got = {1.0, kNaN, 3.0 + 1e-9}, want = {1.0, 2.0, 3.0};
  EXPECT_NONFATAL_FAILURE(expect_abs_close(got, want, 1.0, "vector"), "at [1]");
  // NaN where NaN is expected is agreement.
  expect_abs_close(std::vector<double>{kNaN, 1.0}, std::vector<double>{kNaN, 1.0}, 0.0, "both NaN");
}

TEST(CompareHelpers, NormwiseScaleAndFloor) {
  // Every element against the largest of the vector: 1e-13 at an element
  // of 1e-3 is within 1e-12 of max |want| = 1.
  expect_normwise_close(std::vector<double>{1.0, 1e-3 + 1e-13}, std::vector<double>{1.0, 1e-3}, 1e-12, "normwise");
  EXPECT_NONFATAL_FAILURE(expect_rel_close(1e-3 + 1e-13, 1e-3, 1e-12, "relative"), "relative error");
  // The floor: a vector of small values measured against 1.
  expect_normwise_close(std::vector<double>{1e-5 + 1e-13}, std::vector<double>{1e-5}, 1e-12, "floor", 1.0);
  EXPECT_NONFATAL_FAILURE(
      expect_normwise_close(std::vector<double>{1e-5 + 1e-13}, std::vector<double>{1e-5}, 1e-12, "no floor"),
      "normwise");
  // Complex vectors by the modulus: |(3e-12, 4e-12)| = 5e-12.
  const std::vector<std::complex<double>> z = {{1.0 + 3e-12, 4e-12}}, w = {{1.0, 0.0}};
  expect_normwise_close(z, w, 5.01e-12, "complex");
  EXPECT_NONFATAL_FAILURE(expect_normwise_close(z, w, 4.9e-12, "complex"), "complex");
  EXPECT_DOUBLE_EQ(largest_magnitude(std::vector<double>{-4.0, 3.0}), 4.0);
}

TEST(CompareHelpers, ComplexRelativeKeepsTheReferencePrecision) {
  // A long double reference that rounds to the double result: the error is
  // the reference's own rounding, 2^-60 relative, seen only in long double
  // (at the x87 unit's 64-bit precision, whatever the host's word).
  const qel::QelExtendedPrecision extended;
  const std::complex<long double> want(1.0L + std::ldexp(1.0L, -60), 0.0L);
  const std::complex<long double> got(1.0L, 0.0L);
  expect_rel_close(got, want, 1e-18, "long double");
  EXPECT_NONFATAL_FAILURE(expect_rel_close(got, want, 5e-19, "long double"), "relative error");
}

TEST(CompareHelpers, WorstIsRelativeAndAbsoluteAtZero) {
  EXPECT_EQ(relative_error(2.0, 0.0), 2.0);
  EXPECT_EQ(relative_error(3.0, 2.0), 0.5);
  Worst worst("table");
  worst.add(1.0 + 1e-13, 1.0, "first");
  worst.add(1e-14, 0.0, "at zero");
  worst.add(2.0 + 4e-12, 2.0, "third");
  worst.expect_within(2.1e-12);
  EXPECT_NONFATAL_FAILURE(worst.expect_within(1.9e-12), "third");
  Worst nan("nan");
  nan.add(1.0, 1.0, "exact");
  nan.add(kNaN, 1.0, "nan here");
  EXPECT_NONFATAL_FAILURE(nan.expect_within(1.0), "nan here");
}

}  // namespace QEL_UNITY_ID
}  // namespace
