// The Stirling remainder, ln(1 + x) and the log beta density against
// mpmath, in their three forms.
#include <gtest/gtest.h>

#include <cmath>

#include "basicstats/internal.h"
#include "basicstats/tests/accuracy_check.h"
#include "basicstats/tests/distribution_reference.h"

namespace {

using qel::distribution_reference::kLog1p;
using qel::distribution_reference::kLogBetaDensity;
using qel::distribution_reference::kStirling;
using qel::testing::args_text;
using qel::testing::Worst;

TEST(StirlingRemainder, AgainstMpmathAllForms) {
  // ln Gamma(x + 1) - x ln x + x cancels by about x ln x / S(x) below the
  // switch to the series, which holds rounding level from there on.
  Worst worst("S(x)");
  for (const auto &c : kStirling) {
    const double x = c.arg[0];
    int ifail = -1;
    const double s = qel::qel_stirling_remainder(x, &ifail);
    EXPECT_EQ(ifail, 0);
    worst.add(s, c.value[0], args_text(x));
    EXPECT_EQ(qel::qel_stirling_remainder_plain(x), s) << x;
    EXPECT_NEAR(qel::qel_stirling_remainder_f(&x), s, 4.5e-16 * std::fabs(s)) << x;
  }
  worst.expect_within(1e-14);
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
  Worst worst("ln(1 + x)");
  for (const auto &c : kLog1p) {
    const double x = c.arg[0];
    int ifail = -1;
    const double v = qel::qel_log1p_rc(x, &ifail);
    EXPECT_EQ(ifail, 0);
    worst.add(v, c.value[0], args_text(x));
    EXPECT_EQ(qel::qel_log1p_rc_plain(x), v);
    EXPECT_NEAR(qel::qel_log1p_rc_f(&x), v, 4.5e-16 * std::fabs(v));
  }
  worst.expect_within(2e-15);
  int ifail = -1;
  EXPECT_EQ(qel::qel_log1p_rc(1e-20, &ifail), 1e-20);
  EXPECT_EQ(qel::qel_log1p_rc(3.0, &ifail), std::log(4.0));
}

TEST(LogBetaDensity, AgainstMpmathAllForms) {
  // Error relative to max(|result|, 1): the terms a ln x, b ln(1 - x) and
  // the Stirling remainders are each rounded, so a result near 0 built from
  // terms of size 1e3 keeps an absolute error of some 1e-14.
  Worst worst("log beta density");
  for (const auto &c : kLogBetaDensity) {
    const double x = c.arg[0], a = c.arg[1], b = c.arg[2];
    double out = NAN, plain = NAN, byref = NAN;
    int ifail = -1;
    qel::qel_log_beta_density(x, a, b, &out, &ifail);
    EXPECT_EQ(ifail, 0);
    qel::qel_log_beta_density_plain(x, a, b, &plain);
    qel::qel_log_beta_density_f(&x, &a, &b, &byref);
    const double want = c.value[0];
    const double scale = std::fmax(std::fabs(want), 1.0);
    worst.add(std::fabs(out - want) / scale, 0.0, args_text(x, a, b));  // error relative to max(|want|, 1)
    EXPECT_EQ(plain, out);
    EXPECT_NEAR(byref, out, 1e-14 * scale);
  }
  worst.expect_within(3e-14);
  for (double x : {0.01, 0.3, 0.5, 0.99}) {
    double out = NAN;
    qel::qel_log_beta_density_plain(x, 1.0, 1.0, &out);
    EXPECT_EQ(out, 0.0) << x;
  }
}

}  // namespace
