// The Stirling remainder, ln(1 + x) and the log beta density against
// mpmath, in their three forms.
#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/internal.h"
#include "basicstats/tests/distribution_function_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::cases_of;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::distributions::kRegions;

TEST(StirlingRemainder, AgainstMpmathAllForms) {
  // ln Gamma(x + 1) - x ln x + x cancels by about x ln x / S(x) below the
  // switch to the series, which holds rounding level from there on.
  // 1e-14 relative: 45 units.
  sweep(kRegions, "stirling", "qel_stirling_remainder", {{"all", 45}}, [](const ReferenceCase &c) {
    int ifail = -1;
    const double s = qel::qel_stirling_remainder(c.arg[0], &ifail);
    EXPECT_EQ(ifail, 0);
    return s;
  });
  for (const auto &c : cases_of(kRegions, "stirling")) {
    double x = c.arg[0];
    int ifail = -1;
    const double s = qel::qel_stirling_remainder(x, &ifail);
    EXPECT_EQ(qel::qel_stirling_remainder_plain(x), s) << x;
    EXPECT_NEAR(qel::qel_stirling_remainder_f(&x), s, 4.5e-16 * std::fabs(s)) << x;
  }
  int ifail = -1;
  EXPECT_EQ(qel::qel_stirling_remainder(0.0, &ifail), 0.0);
  EXPECT_NEAR(qel::qel_stirling_remainder(2.0, &ifail), 2.0 - std::log(2.0), 1e-15);
  // Across the switch to the series the function stays smooth: the ln Gamma
  // form just below it carries the rounding of x ln x (about 17 at x = 8).
  const double below = qel::qel_stirling_remainder(std::nextafter(8.0, 0.0), &ifail);
  const double above = qel::qel_stirling_remainder(std::nextafter(8.0, 9.0), &ifail);
  EXPECT_NEAR(below, above, 4e-15 * above);
}

TEST(Log1pRc, AgainstMpmathAllForms) {
  // 2e-15 relative: 9 units.
  sweep(kRegions, "log1p", "qel_log1p_rc", {{"all", 9}}, [](const ReferenceCase &c) {
    int ifail = -1;
    const double v = qel::qel_log1p_rc(c.arg[0], &ifail);
    EXPECT_EQ(ifail, 0);
    return v;
  });
  for (const auto &c : cases_of(kRegions, "log1p")) {
    double x = c.arg[0];
    int ifail = -1;
    const double v = qel::qel_log1p_rc(x, &ifail);
    EXPECT_EQ(qel::qel_log1p_rc_plain(x), v);
    EXPECT_NEAR(qel::qel_log1p_rc_f(&x), v, 4.5e-16 * std::fabs(v));
  }
  int ifail = -1;
  EXPECT_EQ(qel::qel_log1p_rc(1e-20, &ifail), 1e-20);
  EXPECT_EQ(qel::qel_log1p_rc(3.0, &ifail), std::log(4.0));
}

TEST(LogBetaDensity, AgainstMpmathAllForms) {
  // Error relative to max(|result|, 1): the terms a ln x, b ln(1 - x) and
  // the Stirling remainders are each rounded, so a result near 0 built from
  // terms of size 1e3 keeps an absolute error of some 1e-14.
  // The table's scale is max(|value|, 1); 3e-14 of it: 135 units.
  sweep(kRegions, "log_beta_density", "qel_log_beta_density", {{"all", 135}}, [](const ReferenceCase &c) {
    double out = NAN;
    int ifail = -1;
    qel::qel_log_beta_density(c.arg[0], c.arg[1], c.arg[2], &out, &ifail);
    EXPECT_EQ(ifail, 0);
    return out;
  });
  for (const auto &c : cases_of(kRegions, "log_beta_density")) {
    double x = c.arg[0], a = c.arg[1], b = c.arg[2];
    double out = NAN, plain = NAN, byref = NAN;
    int ifail = -1;
    qel::qel_log_beta_density(x, a, b, &out, &ifail);
    qel::qel_log_beta_density_plain(x, a, b, &plain);
    qel::qel_log_beta_density_f(&x, &a, &b, &byref);
    EXPECT_EQ(plain, out);
    EXPECT_NEAR(byref, out, 1e-14 * std::fmax(std::fabs(c.hi), 1.0));
  }
  for (double x : {0.01, 0.3, 0.5, 0.99}) {
    double out = NAN;
    qel::qel_log_beta_density_plain(x, 1.0, 1.0, &out);
    EXPECT_EQ(out, 0.0) << x;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
