// Legendre functions: s22aac and its by-value worker S22AAF.  Accuracy
// against an exact evaluation in mpmath (no factor (-1)^m, both
// normalisations, orders up to |m| = 27 and degrees up to the limits of
// nl), the published values, the failure table with its limits, the
// checks that must not overflow int, the worker's messages, the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/legendre_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::Reported;
using qel::testing::set;

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::legendre::kRegions;
using qel::specfun_test::same_bits;

// Case (x, m, n): element n of a call with nl = n.
double legendre(const ReferenceCase &c, int mode) {
  const int m = static_cast<int>(c.arg[1]);
  const int n = static_cast<int>(c.arg[2]);
  std::vector<double> p(static_cast<std::size_t>(n) + 1, -9.0);
  QelErrorRecord rec{};
  s22aac(mode, c.arg[0], m, n, p.data(), &rec);
  EXPECT_EQ(rec.code, 0) << c.arg[0] << " " << m << " " << n;
  return p[static_cast<std::size_t>(n)];
}

// Measured against the envelope sqrt(P^2 + (1 - x^2) P'^2 / (n + 1/2)^2)
// of the oscillating functions.  Each step of the upward recurrence (up to
// 100 of them) adds a rounding: the worst cases, 8.6 units at n = 43 and 15
// units at n = 52, m = -3, grow with the degree.  Within 1e-6 of x = +-1 the upward
// recurrence is neutrally stable (both solutions of the recurrence grow
// alike there) and each step's rounding carries on to the end: some n
// units for P_n, 122 units measured at n = 100, x = 1 - 2^-30.
TEST(Legendre, AgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"m_zero", 24}, {"positive_m", 24}, {"negative_m", 24}, {"near_end_points", 160}, {"end_points", 1}};
  sweep(kRegions, "legendre", "s22aac mode 1", bounds, [](const ReferenceCase &c) { return legendre(c, 1); });
  sweep(kRegions, "legendre_normalised", "s22aac mode 2", bounds,
        [](const ReferenceCase &c) { return legendre(c, 2); });
}

TEST(Legendre, PublishedValues) {
  struct Row {
    int mode;
    double x;
    int m, nl;
    std::vector<double> p;
  };
  const Row rows[] = {
      {1, 0.5, 0, 3, {1, 0.5, -0.125, -0.4375}},
      {1, 0.5, 1, 3, {0, 0.8660254, 1.2990381, 0.3247595}},
      {2, 0.5, 1, 3, {0, 0.75, 0.8385255, 0.1753902}},
      {1, 0.5, -1, 3, {0, 0.4330127, 0.2165064, 0.0270633}},
      {1, 0.5, 2, 2, {0, 0, 2.25}},
      {1, 0.3, 3, 2, {0, 0, 0}},
      {1, 1.0, 2, 4, {0, 0, 0, 0, 0}},
      {1, -1.0, -1, 2, {0, 0, 0}},
      {1, 1.0, 0, 3, {1, 1, 1, 1}},
      {1, -1.0, 0, 3, {1, -1, 1, -1}},
  };
  for (const Row &r : rows) {
    std::vector<double> p(r.p.size(), -9.0);
    QelErrorRecord rec{};
    rec.code = 33;
    s22aac(r.mode, r.x, r.m, r.nl, p.data(), &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(rec.errnum, 0);
    EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
    for (std::size_t n = 0; n < p.size(); ++n) {
      EXPECT_NEAR(p[n], r.p[n], 5e-8) << "mode " << r.mode << " x " << r.x << " m " << r.m << " n " << n;
    }
  }
}

TEST(Legendre, FailuresAndLimits) {
  struct Args {
    int mode = 1;
    double x = 0.5;
    int m = 0, nl = 2;
  };
  // A row of code 0 is accepted: p is filled with finite values; a failure
  // leaves p untouched.
  qel::testing::check_failures(
      Args{},
      [](Args &r, const Reported &e) {
        std::vector<double> p(*e.code == 0 ? static_cast<std::size_t>(r.nl) + 1 : 4, -9.0);
        QelErrorRecord rec{};
        s22aac(r.mode, r.x, r.m, r.nl, p.data(), &rec);
        e.check(rec);
        if (*e.code == 0) {
          for (double v : p) EXPECT_TRUE(std::isfinite(v));
        } else {
          for (double v : p) EXPECT_EQ(v, -9.0) << "p is left untouched";
        }
      },
      {
          {set(&Args::nl, 100), {0, nullptr, 0}},
          {set(&Args::nl, 101),
           {91, "QE_INT_2:\n  On entry, m = 0, nl = 101.\n  Constraint: nl <= 100 when m = 0.", 1}},
          {set(&Args::m, 27).set(&Args::nl, 28), {0, nullptr, 0}},
          {set(&Args::mode, 2).set(&Args::m, -27).set(&Args::nl, 28), {0, nullptr, 0}},
          {set(&Args::m, 27).set(&Args::nl, 29),
           {91, "QE_INT_2:\n  On entry, m = 27, nl = 29.\n  Constraint: nl <= 55 - ABS(m) when m != 0.", 1}},
          {set(&Args::m, 28), {90, "QE_INT:\n  On entry, m = 28.\n  Constraint: abs(m) <= 27.", 1}},
          {set(&Args::mode, 3).set(&Args::x, 2.0),
           {100, "QE_REAL:\n  On entry, x = 2.\n  Constraint: abs(x) <= 1.0.", 1}},
          {set(&Args::x, NAN), {100, "QE_REAL:\n  On entry, x = nan.\n  Constraint: abs(x) <= 1.0.", 1}},
          {set(&Args::mode, 0), {90, "QE_INT:\n  On entry, mode = 0.\n  Constraint: mode = 1 or 2.", 1}},
          {set(&Args::m, 1).set(&Args::nl, -1), {90, "QE_INT:\n  On entry, nl = -1.\n  Constraint: nl >= 0.", 1}},
          {set(&Args::nl, -1), {90, "QE_INT:\n  On entry, nl = -1.\n  Constraint: nl >= 0.", 1}},
          // The routine's order of the checks, not the worker's: nl before
          // |m| (the worker names |m| > 27), |m| before nl + |m|.
          {set(&Args::m, -28).set(&Args::nl, -1), {90, "QE_INT:\n  On entry, nl = -1.\n  Constraint: nl >= 0.", 1}},
          {set(&Args::m, 28).set(&Args::nl, 30), {90, "QE_INT:\n  On entry, m = 28.\n  Constraint: abs(m) <= 27.", 1}},
          // |INT_MIN| and nl + |m| beyond INT_MAX are compared in 64 bits.
          {set(&Args::m, INT_MIN), {90, "QE_INT:\n  On entry, m = -2147483648.\n  Constraint: abs(m) <= 27.", 1}},
          {set(&Args::m, 5).set(&Args::nl, INT_MAX),
           {91, "QE_INT_2:\n  On entry, m = 5, nl = 2147483647.\n  Constraint: nl <= 55 - ABS(m) when m != 0.", 1}},
          {set(&Args::m, INT_MAX).set(&Args::nl, INT_MAX),
           {90, "QE_INT:\n  On entry, m = 2147483647.\n  Constraint: abs(m) <= 27.", 1}},
      });
  QelErrorRecord rec{};
  s22aac(1, 0.5, 0, 2, nullptr, &rec);
  EXPECT_EQ(rec.code, 70);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter p had an illegal value.");
}

TEST(LegendreDeathTest, FailureWithoutRecordAborts) {
  double p[3];
  EXPECT_DEATH(s22aac(1, 0.5, 28, 2, p, nullptr), "Program Aborted");
}

// The worker's text is that of the last failing check.
TEST(Legendre, WorkerMessages) {
  struct Row {
    int mode;
    double x;
    int m, nl;
    const char *text;
  };
  const Row rows[] = {
      {0, 0.5, 0, 2, "\n ** On entry, MODE .lt. 1: MODE =                0\n"},
      {3, 2.0, 0, 2, "\n ** On entry, MODE .gt. 2: MODE =                3\n"},
      {1, -2.0, 0, 2, "\n ** On entry, abs(X) .gt. 1.0: abs(X) =   2.00000e+00\n"},
      {1, 0.5, 0, -1, "\n ** On entry, NL .lt. 0 when abs(M) .eq. 0: NL =               -1\n"},
      {0, 0.5, 0, 101, "\n ** On entry, NL .gt. 100 when abs(M) .eq. 0: NL =              101\n"},
      {1, 0.5, 2, -1, "\n ** On entry, NL .lt. 0 when abs(M) .ne. 0: NL =               -1\n"},
      {1, 0.5, -28, 0, "\n ** On entry, abs(M) .gt. 27: abs(M) =               28\n"},
      {1, 0.5, INT_MIN, 0,
       "\n ** On entry, NL + abs(M) .gt. 55:\n    NL =                0 abs(M) =       2147483648\n"},
      {1, 0.5, 3, 53, "\n ** On entry, NL + abs(M) .gt. 55:\n    NL =               53 abs(M) =                3\n"},
  };
  for (const Row &r : rows) {
    double p[3] = {-9, -9, -9};
    int ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    EXPECT_EQ(qel::byval::S22AAF(r.mode, r.x, r.m, r.nl, p, &ifail), 1);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(out.text(), std::string(r.text) +
                              " ** ABNORMAL EXIT from QEL Library routine S22AAF: IFAIL =     1 **\n"
                              " ** QEL soft failure - control returned\n");
    EXPECT_EQ(p[0], -9.0);
  }
}

TEST(Legendre, ExportThroughTheHost) {
  double p[4] = {0, 0, 0, 0};
  double direct[4] = {0, 0, 0, 0};
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(2).f64(0.5).i32(-1).i32(3).ptr(p).ptr(&rec);
  qel::testing::library().call<void>("s22aac_zudl", args);
  s22aac(2, 0.5, -1, 3, direct, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_bits(p[i], direct[i]));
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(args.read(), 6);
}

}  // namespace QEL_UNITY_ID
}  // namespace
