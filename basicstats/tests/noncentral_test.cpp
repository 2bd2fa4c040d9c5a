// Non-central t, chi-square, F and beta probabilities with a small term
// limit against mpmath, the shortcuts and the argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/noncentral_reference.h"
#include "foundation/error_codes.h"
#include "specfun/qel_specfun.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::noncentral::kRegions;

// The term limits 500 (10000 for the chi-square) suffice for these cases.
// The bounds, 5e-12 relative for t (22517 units), 1e-9 for the chi-square
// (4503599), 1e-8 for F and beta (45035996), were set by the accuracy of
// the earlier reference (R's sums); the full-tolerance test holds tighter
// ones.
TEST(Noncentral, TermLimitAgainstMpmath) {
  sweep(kRegions, "nc_t_term_limit", "g01gbc maxit 500", {{"all", 22517}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gbc(c.arg[0], c.arg[1], c.arg[2], 0.0, 500, &f);
    EXPECT_EQ(f.code, 0) << f.message;
    return got;
  });
  sweep(kRegions, "nc_chisq_term_limit", "g01gcc maxit 10000", {{"all", 4503599}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gcc(c.arg[0], c.arg[1], c.arg[2], 0.0, 10000, &f);
    EXPECT_EQ(f.code, 0) << f.message;
    return got;
  });
  sweep(kRegions, "nc_f_term_limit", "g01gdc maxit 500", {{"all", 45035996}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gdc(c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0.0, 500, &f);
    EXPECT_EQ(f.code, 0) << f.message;
    return got;
  });
  sweep(kRegions, "nc_beta_term_limit", "g01gec maxit 500", {{"all", 45035996}}, [](const ReferenceCase &c) {
    QelErrorRecord f{};
    const double got = g01gec(c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0.0, 500, &f);
    EXPECT_EQ(f.code, 0) << f.message;
    return got;
  });
}

TEST(Noncentral, ShortcutsAndLimits) {
  QelErrorRecord f{};
  // t = 0: the Normal upper tail at delta.
  EXPECT_EQ(g01gbc(0.0, 5.0, 1.3, 0.0, 100, &f), s15acc(1.3));
  // H above -ln(safe minimum).
  f = QelErrorRecord{};
  EXPECT_EQ(g01gbc(1.0, 10.0, -40.0, 0.0, 100, &f), 0.0);
  EXPECT_EQ(f.code, QE_PROBABILITY);
  f = QelErrorRecord{};
  EXPECT_EQ(g01gbc(1.0, 10.0, 1.0, 0.0, 1, &f), 0.0);
  EXPECT_EQ(f.code, QE_SERIES);
  // x = 0 with lambda > 0; df = 0 keeps the mass at zero.
  f = QelErrorRecord{};
  EXPECT_EQ(g01gcc(0.0, 3.0, 2.0, 0.0, 100, &f), 0.0);
  EXPECT_EQ(f.code, 0);
  EXPECT_GT(g01gcc(1e-300, 0.0, 2.0, 0.0, 100, &f), std::exp(-1.0) * (1 - 1e-12));
  // x = 0 or 1 with lambda > 0.
  EXPECT_EQ(g01gec(0.0, 2.0, 3.0, 1.0, 0.0, 100, &f), 0.0);
  EXPECT_EQ(g01gec(1.0, 2.0, 3.0, 1.0, 0.0, 100, &f), 1.0);
  // The largest non-centrality is accepted, the next one refused.
  const double top = 1416.7928370645282;
  f = QelErrorRecord{};
  g01gec(0.5, 2.0, 3.0, top, 0.0, 100, &f);
  EXPECT_NE(f.code, QE_REAL_ARG_CONS);
  f = QelErrorRecord{};
  f.print = 0;
  EXPECT_EQ(g01gec(0.5, 2.0, 3.0, std::nextafter(top, 2000.0), 0.0, 100, &f), 0.0);
  EXPECT_EQ(f.code, QE_REAL_ARG_CONS);
  f = QelErrorRecord{};
  g01gdc(1.0, 2.0, 3.0, std::nextafter(top, 2000.0), 0.0, 100, &f);
  EXPECT_EQ(f.code, QE_REAL_ARG_CONS);
}

TEST(Noncentral, ChiSquareBeyondThePoissonRange) {
  // lambda / 2 above 1.0e6: the Poisson tail comes from the incomplete
  // gamma ratio.  At x = df + lambda (the mean) the distribution is close
  // to Normal (standard deviation about 3100), so P is 0.5 to within 0.01.
  QelErrorRecord f{};
  const double p = g01gcc(2.4e6 + 4.0, 4.0, 2.4e6, 0.0, 3000000, &f);
  EXPECT_EQ(f.code, 0) << f.message;
  EXPECT_NEAR(p, 0.5, 0.01);
}

TEST(Noncentral, ArgumentChecks) {
  struct Row {
    double value;
    int code;
    const char *message;
  };
  QelErrorRecord f{};
  f.print = 0;
  const Row rows[] = {
      {g01gbc(1.0, 0.5, 0.0, 0.0, 10, &f), QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = 0.5."},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(f.code, r.code);
    EXPECT_STREQ(f.message, r.message);
  }
  const struct {
    double (*call)(QelErrorRecord *);
    int code;
  } checks[] = {
      {[](QelErrorRecord *e) { return g01gbc(1.0, 2.0, 0.0, 0.0, 0, e); }, QE_INT_ARG_LT},
      {[](QelErrorRecord *e) { return g01gcc(1.0, -1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_LT},
      {[](QelErrorRecord *e) { return g01gcc(1.0, 1.0, NAN, 0.0, 10, e); }, QE_REAL_ARG_LT},
      {[](QelErrorRecord *e) { return g01gcc(-1.0, 1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_LT},
      {[](QelErrorRecord *e) { return g01gcc(1.0, 0.0, 0.0, 0.0, 10, e); }, QE_2_REAL_ARG_CONS},
      {[](QelErrorRecord *e) { return g01gdc(1.0, 0.0, 1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_CONS},
      {[](QelErrorRecord *e) { return g01gdc(1.0, 2.0e6, 1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_CONS},
      {[](QelErrorRecord *e) { return g01gdc(1.0, 1.0, 0.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_LE},
      {[](QelErrorRecord *e) { return g01gdc(0.0, 1.0, 1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_LE},
      {[](QelErrorRecord *e) { return g01gec(0.5, 0.0, 1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_CONS},
      {[](QelErrorRecord *e) { return g01gec(0.5, 1.0, 2e6, 1.0, 0.0, 10, e); }, QE_REAL_ARG_CONS},
      {[](QelErrorRecord *e) { return g01gec(1.5, 1.0, 1.0, 1.0, 0.0, 10, e); }, QE_REAL_ARG_CONS},
      {[](QelErrorRecord *e) { return g01gec(0.5, 1.0, 1.0, 1.0, 0.0, 0, e); }, QE_INT_ARG_LT},
  };
  for (const auto &c : checks) {
    QelErrorRecord e{};
    e.print = 0;
    EXPECT_EQ(c.call(&e), 0.0);
    EXPECT_EQ(e.code, c.code);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
