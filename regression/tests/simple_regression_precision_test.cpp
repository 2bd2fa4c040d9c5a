// g02cac accumulates its sums in extended precision, as its method asks,
// and puts the x87 unit's 64-bit precision in force itself: a host that runs
// at 53-bit precision (a Microsoft runtime's 32-bit threads) gets the same
// results as one at 64 bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fpu_mode.h"
#include "regression/qel_g02.h"

namespace {
namespace QEL_UNITY_ID {

using qel::platform::X87Precision;

struct Fit {
  double a, b, se_a, se_b, rsq, rss, df;
};

Fit fit(const std::vector<double> &x, const std::vector<double> &y) {
  Fit f{};
  QelErrorRecord fail{};
  g02cac(Qel_AboutMean, static_cast<int>(x.size()), x.data(), y.data(), nullptr, &f.a, &f.b, &f.se_a, &f.se_b,
         &f.rsq, &f.rss, &f.df, &fail);
  EXPECT_EQ(fail.code, 0);
  return f;
}

TEST(SimpleRegressionPrecision, SameBitsUnderTheHostsDoublePrecision) {
  const X87Precision saved = qel::platform::x87_precision();
  if (saved == X87Precision::kOther) GTEST_SKIP() << "no x87 unit";
  // Data on a large offset with small steps, whose sums round differently
  // in 53 and 64 bits.
  std::vector<double> x, y;
  for (int i = 0; i < 97; ++i) {
    x.push_back(1.0e8 + 1.0e-3 * i + 1.0 / (i + 3));
    y.push_back(3.0e7 - 2.5e-2 * i + 1.0 / (i + 7));
  }
  qel::platform::set_x87_precision(X87Precision::kExtended);
  const Fit extended = fit(x, y);
  qel::platform::set_x87_precision(X87Precision::kDouble);
  const Fit host = fit(x, y);
  EXPECT_EQ(qel::platform::x87_precision(), X87Precision::kDouble);
  qel::platform::set_x87_precision(saved);
  const double *e = &extended.a, *h = &host.a;
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(e[k]), std::bit_cast<std::uint64_t>(h[k])) << "output " << k;
}

TEST(SimpleRegressionPrecision, FittedValuesSameBitsUnderTheHostsDoublePrecision) {
  const X87Precision saved = qel::platform::x87_precision();
  if (saved == X87Precision::kOther) GTEST_SKIP() << "no x87 unit";
  std::vector<double> x, y;
  for (int i = 0; i < 97; ++i) {
    x.push_back(1.0e8 + 1.0e-3 * i + 1.0 / (i + 3));
    y.push_back(3.0e7 - 2.5e-2 * i + 1.0 / (i + 7));
  }
  const std::size_t n = x.size();
  auto fitted = [&](X87Precision p) {
    qel::platform::set_x87_precision(p);
    std::vector<double> out(8 * n + 1);
    double *v = out.data();
    QelErrorRecord fail{};
    g02cbc(Qel_AboutMean, static_cast<int>(n), x.data(), y.data(), nullptr, 0.95, 0.95, v, v + n, v + 2 * n,
           v + 3 * n, v + 4 * n, v + 5 * n, v + 6 * n, v + 8 * n, &fail);
    EXPECT_EQ(fail.code, 0);
    return out;
  };
  const std::vector<double> extended = fitted(X87Precision::kExtended);
  const std::vector<double> host = fitted(X87Precision::kDouble);
  qel::platform::set_x87_precision(saved);
  for (std::size_t k = 0; k < extended.size(); ++k)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(extended[k]), std::bit_cast<std::uint64_t>(host[k])) << "output " << k;
}

}  // namespace QEL_UNITY_ID
}  // namespace
