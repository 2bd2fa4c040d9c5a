// Incomplete gamma ratios: s14bac and its twin S14BAF, their helpers and
// the generated coefficient tables.  Accuracy per region against mpmath,
// P + Q = 1, the tolerance argument, the failure tables, the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/gamma_tables.h"
#include "specfun/internal.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/gamma_reference.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::WorkerFailed;

using qel::QelCodedError;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::gamma::kRegions;
using qel::specfun_test::same_bits;
using qel::testing::coded_record;
using qel::testing::soft_failure_output;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct PQ {
  double p, q;
};

PQ public_pq(double a, double x, double tol = 0.0) {
  QelErrorRecord rec{};
  PQ r{-1, -1};
  s14bac(a, x, tol, &r.p, &r.q, &rec);
  EXPECT_EQ(rec.code, 0) << a << " " << x;
  return r;
}

PQ by_ref_pq(double a, double x, double tol = 0.0) {
  QelCodedError buf = {};
  int ifail = 1;
  PQ r{-1, -1};
  qel::S14BAF(&a, &x, &tol, &r.p, &r.q, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0) << a << " " << x;
  return r;
}

// The leading coefficients of the generated tables, as published.
TEST(IncompleteGammaTables, LeadingCoefficients) {
  const auto &d = qel::tables::kIncGammaD;
  EXPECT_EQ(d[0], -1.0 / 3.0);
  EXPECT_EQ(d[1], 1.0 / 12.0);
  EXPECT_EQ(d[2], -2.0 / 135.0);
  EXPECT_EQ(d[3], 1.0 / 864.0);
  EXPECT_EQ(d[4], 1.0 / 2835.0);
  EXPECT_EQ(d[5], -0.0001787551440329218);
  EXPECT_EQ(d[25], 8.099521156704561e-16);
  const auto &w = qel::tables::kRecipGammaW;
  EXPECT_EQ(w[0], 0.5772156649015329);
  EXPECT_EQ(w[1], -0.6558780715202539);
  EXPECT_EQ(w[2], -0.04200263503409524);
  EXPECT_NEAR(w[21], -2.058326054e-14, 1e-23);
  const auto &p1 = qel::tables::kMuLog1pP1;
  EXPECT_EQ(p1.size(), 21u);
  EXPECT_EQ(p1[0], 0.42970317897264393);
  EXPECT_EQ(p1[1], -0.05940635794528781);
  EXPECT_EQ(p1[2], 0.009109536917931723);
  const auto &p2 = qel::tables::kMuLog1pP2;
  EXPECT_EQ(p2.size(), 27u);
  EXPECT_EQ(p2[0], 0.6029131592284949);
  EXPECT_EQ(p2[1], -0.12750701487634367);
  EXPECT_EQ(p2[2], 0.03096169990770674);
}

// The Stirling corrections that the exponent of the power series and the
// continued fraction uses are those of the log-gamma routine of each
// flavour: with them, Stirling's formula reproduces s14abc and S14ABF bit
// for bit wherever those apply the correction.
template <std::size_t N>
double stirling(const std::array<double, N> &correction, double ln_sqrt_2pi, double x) {
  double result = (x - 0.5) * std::log(x) - x;
  result += qel::qel_horner_low_first(correction, 450.0 / (x * x) - 1.0) / x;
  return result + ln_sqrt_2pi;
}

TEST(IncompleteGammaTables, StirlingCorrectionsAreThoseOfLogGamma) {
  for (double x : {15.000000000000002, 15.5, 20.0, 37.25, 100.0, 1234.5, 6.5e4, 1e6, 6.8e6, 7.7e7}) {
    if (x <= 6.8e6) {
      QelErrorRecord rec{};
      EXPECT_TRUE(same_bits(s14abc(x, &rec), stirling(qel::tables::kLgammaCorrectionByValue, 0.9189385332046727, x)))
          << x;
    }
    EXPECT_TRUE(same_bits(qel::specfun_test::by_reference(qel::S14ABF, x),
                          stirling(qel::tables::kLgammaCorrectionByRef, 0.9189385332046728, x)))
        << x;
  }
}

// mu - ln(1 + mu) over [-0.5, 0.5], both twins (they share the formula).
TEST(IncompleteGammaHelpers, MuMinusLog1pAgainstMpmath) {
  sweep(kRegions, "mu_minus_log1p", "qel_mu_minus_log1p", {{"negative", 4}, {"positive", 4}},
        [](const ReferenceCase &c) { return qel::qel_mu_minus_log1p(c.arg[0]); });
  sweep(kRegions, "mu_minus_log1p", "qel_mu_minus_log1p_f", {{"negative", 4}, {"positive", 4}},
        [](const ReferenceCase &c) { return qel::qel_mu_minus_log1p_f(&c.arg[0]); });
}

// P and Q against their true condition number: the scale of each case is
// |value| max(1, cond), cond = (|a dR/da| + |x dR/dx|) / |R| for R = P or Q,
// so that a unit of 2^-52 of the scale is twice the error that rounding a
// and x alone would cause.  The "_tail" regions hold the cases with a
// condition number of 32 and more (far tails, where that rounding
// dominates); "underflow" the values below 2^-1022, which the routines
// flush to 0 (absolute error in units of 2^-1022).
//
// Outside the transition region the exponent a ln x - x - ln Gamma(a + 1)
// is formed without cancellation; what remains is the rounding of terms of
// the size of the condition number itself, about twice the error that
// rounding a and x causes.  The small-x branch computes Gamma(a) - x^a/a
// (or its series for a <= 0.5) and adds a series to it: terms up to 20
// times the result cancel there (near x = 1.5, and for tiny a), which
// limits Q to about 6 units.
const std::vector<qel::accuracy::RegionBound> kBoundsP = {
    {"series_p", 2},      {"series_p_tail", 1.25}, {"continued_fraction_q", 1.75}, {"small_x_gamma", 3},
    {"small_x_series", 3}, {"uniform", 0.5},        {"uniform_tail", 0.125},        {"underflow", 1}};
const std::vector<qel::accuracy::RegionBound> kBoundsQ = {
    {"series_p", 1.75},   {"continued_fraction_q", 2.5}, {"continued_fraction_q_tail", 0.85}, {"small_x_gamma", 6},
    {"small_x_series", 8}, {"uniform", 0.35},             {"uniform_tail", 0.2},               {"underflow", 1}};

TEST(IncompleteGamma, PublicRoutineAgainstMpmath) {
  sweep(kRegions, "incgamma_p", "s14bac P", kBoundsP,
        [](const ReferenceCase &c) { return public_pq(c.arg[0], c.arg[1]).p; });
  sweep(kRegions, "incgamma_q", "s14bac Q", kBoundsQ,
        [](const ReferenceCase &c) { return public_pq(c.arg[0], c.arg[1]).q; });
}

TEST(IncompleteGamma, ByReferenceTwinAgainstMpmath) {
  sweep(kRegions, "incgamma_p", "S14BAF P", kBoundsP,
        [](const ReferenceCase &c) { return by_ref_pq(c.arg[0], c.arg[1]).p; });
  sweep(kRegions, "incgamma_q", "S14BAF Q", kBoundsQ,
        [](const ReferenceCase &c) { return by_ref_pq(c.arg[0], c.arg[1]).q; });
}

// Where the result is of moderate size and a moderate, plain relative error.
TEST(IncompleteGamma, RelativeErrorForModerateArguments) {
  for (const char *fn : {"incgamma_p", "incgamma_q"}) {
    for (const auto &region : kRegions) {
      if (std::string(region.function) != fn) continue;
      for (std::size_t k = 0; k < region.count; ++k) {
        const ReferenceCase &c = region.cases[k];
        if (c.arg[0] > 50 || c.hi < 1e-6) continue;
        const PQ r = public_pq(c.arg[0], c.arg[1]);
        const double f = std::string(fn) == "incgamma_p" ? r.p : r.q;
        const double relative = std::fabs((f - c.hi) - c.lo) / c.hi / DBL_EPSILON;
        EXPECT_LE(relative, 256) << fn << " " << c.arg[0] << " " << c.arg[1];
      }
    }
  }
}

// Each of P and Q is computed as 1 minus the other.
TEST(IncompleteGamma, PAndQAddToOne) {
  for (const auto &region : kRegions) {
    if (std::string(region.function) != "incgamma_p") continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const ReferenceCase &c = region.cases[k];
      const PQ r = public_pq(c.arg[0], c.arg[1]);
      EXPECT_NEAR(r.p + r.q, 1.0, 2.3e-16) << c.arg[0] << " " << c.arg[1];
      EXPECT_GE(r.p, 0.0);
      EXPECT_GE(r.q, 0.0);
    }
  }
}

struct Worked {
  double a, x;
  double p, q;  // -1: not checked
};

// Values worked by hand: 1 - 2.5/e, 1 - 1/e, erf(1), 11 exp(-10).
TEST(IncompleteGamma, HandWorkedValues) {
  const Worked cases[] = {
      {3.0, 1.0, 0.08030139707139416, -1},
      {1.0, 1.0, 0.6321205588285577, 0.36787944117144233},
      {0.5, 1.0, 0.8427007929497149, -1},
      {2.0, 10.0, -1, 0.0004993992273873334},
      {5.0, 0.0, 0.0, 1.0},
      {0.001, 0.0, 0.0, 1.0},
  };
  for (const auto &c : cases) {
    for (const PQ r : {public_pq(c.a, c.x), by_ref_pq(c.a, c.x)}) {
      if (c.p >= 0) {
        EXPECT_NEAR(r.p, c.p, 4 * DBL_EPSILON * c.p) << c.a << " " << c.x;
      }
      if (c.q >= 0) {
        EXPECT_NEAR(r.q, c.q, 4 * DBL_EPSILON * c.q) << c.a << " " << c.x;
      }
    }
  }
}

// Beyond the range of ln Gamma(a + 1) the answer is the limit: P = 0 below
// the transition, P = 1 above it.
// Infinite arguments give the limits, as successes, in both flavours:
// P(a, +inf) = 1 for every finite shape, P(+inf, x) = 0 for every finite x.
TEST(IncompleteGamma, InfiniteArgumentGivesTheLimit) {
  for (double a : {1e-300, 0.3, 2.0, 25.0, 1e6, 1e306}) {
    for (const PQ r : {public_pq(a, kInf), by_ref_pq(a, kInf)}) {
      EXPECT_EQ(r.p, 1.0) << a;
      EXPECT_EQ(r.q, 0.0) << a;
    }
  }
  for (double x : {0.0, 1e-300, 0.5, 30.0, 1e6, 1e308}) {
    for (const PQ r : {public_pq(kInf, x), by_ref_pq(kInf, x)}) {
      EXPECT_EQ(r.p, 0.0) << x;
      EXPECT_EQ(r.q, 1.0) << x;
    }
  }
}

TEST(IncompleteGamma, HugeShapeGivesTheLimits) {
  const PQ below = public_pq(1e306, 1e300);
  EXPECT_EQ(below.p, 0.0);
  EXPECT_EQ(below.q, 1.0);
  const PQ above = public_pq(1e306, 1e308);
  EXPECT_EQ(above.p, 1.0);
  EXPECT_EQ(above.q, 0.0);
  const PQ far = public_pq(2.0, 1e300);  // continued fraction not needed
  EXPECT_EQ(far.p, 1.0);
  EXPECT_EQ(far.q, 0.0);
}

// tol between eps and 1 loosens the stopping tests; anything else means
// full precision.
TEST(IncompleteGamma, Tolerance) {
  const Worked cases[] = {{3.0, 1.0, 0, 0}, {2.0, 10.0, 0, 0}, {0.3, 0.2, 0, 0}, {30.0, 33.0, 0, 0}};
  for (const auto &c : cases) {
    const PQ full = public_pq(c.a, c.x);
    for (double tol : {2.0, 1e-17, 0.0, -1.0}) {
      const PQ r = public_pq(c.a, c.x, tol);
      EXPECT_TRUE(same_bits(r.p, full.p) && same_bits(r.q, full.q)) << c.a << " " << c.x << " tol " << tol;
    }
    const PQ loose = public_pq(c.a, c.x, 0.5);
    EXPECT_NEAR(loose.p, full.p, 0.5) << c.a << " " << c.x;
    const PQ mid = public_pq(c.a, c.x, 1e-6);
    EXPECT_NEAR(mid.p, full.p, 1e-5) << c.a << " " << c.x;
  }
  // The series for P stops after its first terms with tol 0.5.
  EXPECT_FALSE(same_bits(public_pq(3.0, 1.0, 0.5).p, public_pq(3.0, 1.0).p));
}

struct Arguments {
  double a = 1.0, x = 1.0;
};
using qel::testing::check_failures;
using qel::testing::set;

TEST(IncompleteGamma, PublicFailureTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using A = Arguments;
  check_failures(
      A{},
      [](A &c) {
        QelErrorRecord rec{};
        double p = 7, q = 7;
        s14bac(c.a, c.x, 0.0, &p, &q, &rec);
        EXPECT_EQ(p, 0.0);
        EXPECT_EQ(q, 0.0);
        return rec;
      },
      {
          {set(&A::a, 0.0), {6, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = 0."}},
          {set(&A::a, -2.5).set(&A::x, -1.0),
           {6, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = -2.5."}},
          {set(&A::x, -1.0), {5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0.0: x = -1."}},
          // A NaN fails the check of its argument (it used to run the continued
          // fraction to its limit and report no convergence).
          {set(&A::a, nan).set(&A::x, 2.0),
           {6, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = nan."}},
          {set(&A::x, nan), {5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0.0: x = nan."}},
          {set(&A::a, nan).set(&A::x, nan),
           {6, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = nan."}},
          {set(&A::a, nan).set(&A::x, -1.0),
           {6, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = nan."}},
          // Both infinite: P is undefined, and the shape takes the blame (an
          // infinite x is a proper end point for any finite shape).
          {set(&A::a, kInf).set(&A::x, kInf),
           {6, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = inf."}},
          {set(&A::a, kInf).set(&A::x, -kInf),
           {5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0.0: x = -inf."}},
      });
}

TEST(IncompleteGamma, ByReferenceFailures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using A = Arguments;
  // IFAIL -1: the message line and the exit lines, IFAIL and the coded
  // record; p and q are 0.
  auto failed = [](int ierror, const char *record, const char *line) {
    return WorkerFailed{ierror, coded_record(record), soft_failure_output(std::string(line) + "\n", "S14BAF", ierror)};
  };
  check_failures<WorkerFailed>(
      A{},
      [](A &c) {
        QelCodedError buf;
        std::memset(buf, 'z', sizeof buf);
        double p = 7, q = 7;
        const double tol = 0.0;
        int ifail = -1;
        qel::testing::Capture out(STDOUT_FILENO);
        qel::S14BAF(&c.a, &c.x, &tol, &p, &q, buf, qel::kCodedErrorLength, &ifail);
        EXPECT_EQ(p, 0.0);
        EXPECT_EQ(q, 0.0);
        return qel::testing::WorkerOutcome{ifail, std::string(buf), out.text()};
      },
      {
          {set(&A::a, 0.0),
           failed(1, "S14BAF     1 99999     1   0.00000E+00", " ** On entry, A .le. 0.0: A =  0.00000E+00.")},
          {set(&A::a, -1.25),
           failed(1, "S14BAF     1 99999     1  -1.25000E+00", " ** On entry, A .le. 0.0: A = -1.25000E+00.")},
          {set(&A::x, -3e-300),
           failed(2, "S14BAF     2 99998     1  -3.00000-300", " ** On entry, X .lt. 0.0: X = -3.00000-300.")},
          {set(&A::a, nan).set(&A::x, 2.0),
           failed(1, "S14BAF     1 99999     1           NaN", " ** On entry, A .le. 0.0: A =          NaN.")},
          {set(&A::x, nan),
           failed(2, "S14BAF     2 99998     1           NaN", " ** On entry, X .lt. 0.0: X =          NaN.")},
          {set(&A::a, kInf).set(&A::x, kInf),
           failed(1, "S14BAF     1 99999     1      Infinity", " ** On entry, A .le. 0.0: A =     Infinity.")},
      });
}

TEST(IncompleteGamma, ByReferenceSuccessLeavesNoneInTheRecord) {
  // ln Gamma(a + 1) overflows here: the twin's inner failure leaves no trace.
  QelCodedError buf;
  std::memset(buf, 'z', sizeof buf);
  const double a = 1e306, x = 1.0, tol = 0.0;
  double p = 7, q = 7;
  int ifail = 0;
  qel::testing::Capture out(STDOUT_FILENO);
  qel::S14BAF(&a, &x, &tol, &p, &q, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  EXPECT_EQ(std::string(buf), coded_record("NONE"));
}

TEST(IncompleteGammaExports, ThroughTheHost) {
  for (double a : {0.5, 3.0, 40.0, -1.0}) {
    double p = -1, q = -1, p2 = -1, q2 = -1;
    QelErrorRecord rec{}, direct{};
    zu::ArgList args;
    args.f64(a).f64(2.5).f64(0.0).ptr(&p).ptr(&q).ptr(&rec);
    qel::testing::library().call<void>("s14bac_zudl", args);
    s14bac(a, 2.5, 0.0, &p2, &q2, &direct);
    EXPECT_TRUE(same_bits(p, p2) && same_bits(q, q2)) << a;
    EXPECT_EQ(rec.code, direct.code);
    EXPECT_STREQ(rec.message, direct.message);
    EXPECT_EQ(args.read(), 6);
  }
}


// Null outputs are named before anything is computed.
TEST(IncompleteGammaNullOutputs, AreNamed) {
  double p = -1.0, q = -1.0;
  QelErrorRecord rec{};
  s14bac(2.0, 1.0, 0.0, nullptr, &q, &rec);
  EXPECT_EQ(rec.code, QE_BAD_PARAM);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter p had an illegal value.");
  EXPECT_EQ(q, -1.0);
  s14bac(2.0, 1.0, 0.0, &p, nullptr, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter q had an illegal value.");
  EXPECT_EQ(p, -1.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
