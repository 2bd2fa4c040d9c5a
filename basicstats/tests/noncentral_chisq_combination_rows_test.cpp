// The element failures of g01jcc: the worker names an element by its
// 1-based index, the routine shows it 0-based, with the value as the
// worker's record wrote it (E13.5: NaN, a three-digit exponent without E).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"

namespace {
namespace QEL_UNITY_ID {

struct ElementCase {
  const char *what;
  int n;
  int at;           // the element that fails
  double a;         // its a (others 1.0)
  int mult;         // its mult (others 2)
  double rlamda;    // its rlamda (others 0.5)
  int code;
  const char *message;
};

TEST(ChisqCombinationRows, ElementFailuresShowTheIndexZeroBased) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ElementCase cases[] = {
      {"first a", 2, 0, 0.0, 2, 0.5, QE_REAL_ARRAY,
       "QE_REAL_ARRAY:\n    On entry, a has an element <= 0.0:\n            a[0] = 0.00000E+00."},
      {"a NaN, two-digit index", 12, 11, nan, 2, 0.5, QE_REAL_ARRAY,
       "QE_REAL_ARRAY:\n    On entry, a has an element <= 0.0:\n            a[11] = NaN."},
      {"first mult", 3, 0, 1.0, -3, 0.5, QE_INT_ARRAY,
       "QE_INT_ARRAY:\n    On entry, mult has an element < 1:\n            mult[0] = -3."},
      {"rlamda, three-digit exponent", 10, 9, 1.0, 2, -1e-300, QE_REAL_ARRAY,
       "QE_REAL_ARRAY:\n    On entry, rlamda has an element < 0.0:\n            rlamda[9] = -0.10000-299."},
  };
  for (const ElementCase &c : cases) {
    std::vector<double> a(static_cast<std::size_t>(c.n), 1.0), rlamda(static_cast<std::size_t>(c.n), 0.5);
    std::vector<int> mult(static_cast<std::size_t>(c.n), 2);
    a[static_cast<std::size_t>(c.at)] = c.a;
    mult[static_cast<std::size_t>(c.at)] = c.mult;
    rlamda[static_cast<std::size_t>(c.at)] = c.rlamda;
    QelErrorRecord f{};
    f.print = 0;
    double p = -1.0, pdf = -1.0;
    g01jcc(a.data(), mult.data(), rlamda.data(), c.n, 3.0, &p, &pdf, 1e-8, 50, &f);
    EXPECT_EQ(f.code, c.code) << c.what;
    EXPECT_EQ(f.errnum, 2) << c.what;
    EXPECT_EQ(std::string(f.message), c.message) << c.what;
    EXPECT_EQ(p, 0.0) << c.what;
    EXPECT_EQ(pdf, 0.0) << c.what;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
