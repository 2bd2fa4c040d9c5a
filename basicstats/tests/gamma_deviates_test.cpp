// Gamma and chi-square deviates against mpmath (solved from R's qgamma and
// qchisq), their round trips through the tail probabilities, the branch
// boundaries, the failure tables of the routines and of both flavours of
// the workers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/tests/deviates_reference.h"
#include "foundation/worker.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::contains;
using qel::testing::set;
using qel::testing::starts_with;

using qel::accuracy::cases_of;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::deviates::kRegions;
using qel::testing::args_text;
using qel::testing::Worst;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double by_ref_gamma(double p, double a, double b, double tol, int *ifail) {
  qel::QelCodedError errbuf;
  return qel::G01FFF(&p, &a, &b, &tol, errbuf, qel::kCodedErrorLength, ifail);
}

double by_ref_chi(double p, double df, int *ifail) {
  qel::QelCodedError errbuf;
  return qel::G01FCF(&p, &df, errbuf, qel::kCodedErrorLength, ifail);
}

// With tol = 0 the deviate stops on a step relative to itself: near full
// precision, in all three flavours, while p is not near 1; there the step
// p - P(w) is a difference of two numbers near 1 and keeps only their
// absolute accuracy.  The tail of the result gives p back.  Two scales show
// that b only multiplies.
TEST(GammaDeviate, AgainstReferenceWithFullTolerance) {
  // 1e-13 relative (450 units) while p <= 0.99, 1e-11 (45035) at 1 - 1e-6.
  const std::vector<qel::accuracy::RegionBound> bounds = {{"central", 450}, {"near_one", 45035}};
  for (double b : {1.0, 2.5}) {
    const std::string scale = " b = " + std::to_string(b);
    sweep(kRegions, "gamma_deviate", ("g01ffc tol 0" + scale).c_str(), bounds, [b](const ReferenceCase &c) {
      QelErrorRecord rec{};
      const double got = g01ffc(c.arg[0], c.arg[1], b, 0.0, &rec);
      EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1], b);
      return got / b;
    });
    sweep(kRegions, "gamma_deviate", ("G01FFF by value tol 0" + scale).c_str(), bounds, [b](const ReferenceCase &c) {
      int ifail = 1;
      const double got = qel::byval::G01FFF(c.arg[0], c.arg[1], b, 0.0, &ifail);
      EXPECT_EQ(ifail, 0);
      return got / b;
    });
    sweep(kRegions, "gamma_deviate", ("G01FFF by reference tol 0" + scale).c_str(), bounds,
          [b](const ReferenceCase &c) {
            int ifail = 1;
            const double got = by_ref_gamma(c.arg[0], c.arg[1], b, 0.0, &ifail);
            EXPECT_EQ(ifail, 0);
            return got / b;
          });
  }
  Worst trip("g01efc(g01ffc(p)) against p, p <= 0.99");
  Worst trip_near_one("g01efc(g01ffc(p)) against 1 - p, p = 1 - 1e-6");
  for (const auto &c : cases_of(kRegions, "gamma_deviate")) {
    const double p = c.arg[0], a = c.arg[1];
    const bool far = p > 0.99;
    for (double b : {1.0, 2.5}) {
      QelErrorRecord rec{};
      const double got = g01ffc(p, a, b, 0.0, &rec);
      // The lower tail where it is small, the upper one where p is near 1.
      const bool upper = p > 0.5;
      const double back = g01efc(upper ? Qel_UpperTail : Qel_LowerTail, got, a, b, &rec);
      (far ? trip_near_one : trip).add(back, upper ? 1.0 - p : p, args_text(p, a, b));
    }
  }
  trip.expect_within(1e-11);
  trip_near_one.expect_within(1e-10);
}

// The tolerance bounds the relative size of the last step; the result is
// then much closer than tol, the Taylor steps being of seventh order.
TEST(GammaDeviate, ToleranceAndItsDefault) {
  // 1e-5 relative.
  sweep(kRegions, "gamma_deviate", "g01ffc tol 1e-5", {{"central", 45035996273}, {"near_one", 45035996273}},
        [](const ReferenceCase &c) {
          QelErrorRecord rec{};
          return g01ffc(c.arg[0], c.arg[1], 1.0, 1e-5, &rec);
        });
  // tol outside (50 eps, 1) means 50 eps: 0, 1, a negative and a NaN tol give
  // the same deviate.
  QelErrorRecord rec{};
  const double want = g01ffc(0.3, 2.5, 1.0, 0.0, &rec);
  for (double tol : {1.0, 7.0, -1e-3, 1e-16, kNaN}) EXPECT_EQ(g01ffc(0.3, 2.5, 1.0, tol, &rec), want) << tol;
}

// The branches of the starting value: the small-value formula where
// a < -0.62 ln p (with its shortcut when the start is already below the
// tolerance), the rational Newton start for a <= 0.16, Wilson and
// Hilferty's cube above it, and its replacement far in the upper tail.
TEST(GammaDeviate, StartingBranches) {
  struct Case {
    double p, a, want;  // want from the closed forms of a = 1 and a = 0.5
  };
  // a = 1: the deviate is -ln(1 - p); a = 0.5: (erfc^-1(1 - p))^2 = z^2 / 2
  // with z the Normal deviate of (1 + p) / 2.  The bound allows for the
  // rounding of the logarithms in the start that is returned unrefined.
  const Case cases[] = {
      {1e-300, 1.0, 1e-300},                            // start below tol: no step
      {1e-20, 1.0, 1e-20},                              // small-value start
      {0.5, 1.0, 0.69314718055994531},                  // cube start
      {1.0 - 1.0 / 1024, 1.0, 6.9314718055994531},     // cube above 4.4a + 6: replaced
      {0.6826894921370859, 0.5, 0.5},                   // erf(1/sqrt 2): z = 1
      {0.99999999999999989, 1.0, 36.736800569677101},  // 1 - 2^-53: ln 2^53
  };
  for (const Case &c : cases) {
    QelErrorRecord rec{};
    EXPECT_NEAR(g01ffc(c.p, c.a, 1.0, 0.0, &rec), c.want, 1e-13 * c.want) << args_text(c.p, c.a);
    EXPECT_EQ(rec.code, 0);
  }
  // The rational start serves up to a = 0.16 and the cube from just above;
  // both reach the same deviate across the boundary, each to the Taylor
  // steps' tolerance (50 eps) of its own: mpmath gives 0x1.e9aaf9ddab01dp-2
  // and, for a one unit higher, 0x1.e9aaf9ddab01fp-2 (two units apart, well
  // inside the tolerance, so their order is not the method's to keep).
  QelErrorRecord rec{};
  const double below = g01ffc(0.9, 0.16, 1.0, 0.0, &rec);
  const double above = g01ffc(0.9, std::nextafter(0.16, 1.0), 1.0, 0.0, &rec);
  EXPECT_NEAR(below, above, 1e-13 * below);
  EXPECT_NEAR(below, 0x1.e9aaf9ddab01dp-2, 1e-13 * below);
  EXPECT_NEAR(above, 0x1.e9aaf9ddab01fp-2, 1e-13 * above);
}

TEST(ChiSquareDeviate, AgainstReference) {
  // The gamma deviate with tol 5e-6 up to 1e5 degrees of freedom, Wilson
  // and Hilferty's cube above (1e-6 relative); both workers within 5e-6.
  sweep(kRegions, "chisq_deviate", "g01fcc", {{"iterate", 22517998136}, {"cube", 4503599627}},
        [](const ReferenceCase &c) {
          QelErrorRecord rec{};
          const double got = g01fcc(c.arg[0], c.arg[1], &rec);
          EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1]);
          return got;
        });
  const std::vector<qel::accuracy::RegionBound> workers = {{"iterate", 22517998136}, {"cube", 22517998136}};
  sweep(kRegions, "chisq_deviate", "G01FCF by value", workers, [](const ReferenceCase &c) {
    int ifail = 1;
    const double got = qel::byval::G01FCF(c.arg[0], c.arg[1], &ifail);
    EXPECT_EQ(ifail, 0);
    return got;
  });
  sweep(kRegions, "chisq_deviate", "G01FCF by reference", workers, [](const ReferenceCase &c) {
    int ifail = 1;
    const double got = by_ref_chi(c.arg[0], c.arg[1], &ifail);
    EXPECT_EQ(ifail, 0);
    return got;
  });
  // Up to 1e5 degrees of freedom, the gamma deviate of shape df/2 and
  // scale 2 with tol 5e-6.
  for (const auto &c : cases_of(kRegions, "chisq_deviate")) {
    const double p = c.arg[0], df = c.arg[1];
    if (df <= 1e5) {
      QelErrorRecord rec{};
      EXPECT_EQ(g01fcc(p, df, &rec), g01ffc(p, df / 2.0, 2.0, 5e-6, &rec)) << args_text(p, df);
    }
  }
}

// df = 1e5 still iterates; one ulp above it the cube is used, in every
// flavour.
TEST(ChiSquareDeviate, LargeDegreesOfFreedomBoundary) {
  const double p = 0.025, up = std::nextafter(1e5, 2e5);
  QelErrorRecord rec{};
  EXPECT_EQ(g01fcc(p, 1e5, &rec), g01ffc(p, 5e4, 2.0, 5e-6, &rec));
  const double h = 2.0 / (9.0 * up), z = g01cec(p, &rec);
  const double r = z * std::sqrt(h) + 1.0 - h;
  EXPECT_EQ(g01fcc(p, up, &rec), up * r * r * r);
  int ifail = 1;
  const double zw = qel::byval::G01FAZ(p, &ifail);
  const double rw = zw * std::sqrt(h) + 1.0 - h;
  EXPECT_EQ(qel::byval::G01FCF(p, up, &ifail), up * rw * rw * rw);
  EXPECT_EQ(qel::byval::G01FCF(p, 1e5, &ifail), qel::byval::G01FFF(p, 5e4, 2.0, 5e-6, &ifail));
}

// p = 0 gives 0 without a failure everywhere.
TEST(GammaDeviate, ZeroProbability) {
  QelErrorRecord rec{};
  rec.code = 99;
  EXPECT_EQ(g01ffc(0.0, 3.0, 2.0, 0.0, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  rec.code = 99;
  EXPECT_EQ(g01fcc(0.0, 2e5, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  int ifail = 1;
  EXPECT_EQ(qel::byval::G01FFF(0.0, 3.0, 2.0, 0.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(qel::byval::G01FCF(0.0, 3.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(by_ref_gamma(0.0, 3.0, 2.0, 0.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(by_ref_chi(0.0, 3.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 0);
}

// The checks in order (a NaN fails the first test of its argument) and the
// start that underflows.  A tiny p with a larger shape (p = 1e-9, a = 14)
// converges: the deviate sweeps of upper_tails_test.cpp hold such rows.
TEST(GammaDeviate, FailureTable) {
  struct Args {
    double p = 0.5, a = 1.0, b = 1.0;
  };
  qel::testing::check_failures<qel::testing::PublicAndWorker>(
      Args{},
      [](Args &b, const qel::testing::PublicAndWorker &e) {
        QelErrorRecord r{};
        r.print = 0;
        EXPECT_EQ(g01ffc(b.p, b.a, b.b, 0.0, &r), 0.0) << args_text(b.p, b.a, b.b);
        e.report.check(r);
        int ifail = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(qel::byval::G01FFF(b.p, b.a, b.b, 0.0, &ifail), 0.0);
        e.worker.check({ifail, {}, testing::internal::GetCapturedStdout()});
        ifail = 1;
        EXPECT_EQ(by_ref_gamma(b.p, b.a, b.b, 0.0, &ifail), 0.0);
        e.worker.check({ifail});
      },
      {
          {set(&Args::p, -0.1).set(&Args::a, -1.0).set(&Args::b, -1.0),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = -0.1."},
            {1, {}, contains(" ** On entry, P.lt.0.0 .OR. P.ge.1.0: P =  -1.00000e-01")}}},
          {set(&Args::p, kNaN),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = nan."},
            {1, {}, contains(" ** On entry, P.lt.0.0 .OR. P.ge.1.0: P =")}}},
          {set(&Args::p, 1.0).set(&Args::a, -1.0),
           {{QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = 1."},
            {1, {}, contains(" ** On entry, P.lt.0.0 .OR. P.ge.1.0: P =   1.00000e+00")}}},
          {set(&Args::a, 0.0).set(&Args::b, -1.0),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = 0."},
            {2, {}, contains(" ** On entry, A.le.0.0 : A =   0.00000e+00")}}},
          {set(&Args::a, kNaN),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = nan."},
            {2, {}, contains(" ** On entry, A.le.0.0 : A =")}}},
          {set(&Args::a, 2e6).set(&Args::b, -1.0),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, a must not be greater than 1.0e6: a = 2e+06."},
            {2, {}, contains(" ** On entry, A is too large: A =   2.00000e+06")}}},
          {set(&Args::b, -2.0),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = -2."},
            {2, {}, contains(" ** On entry, B .le. 0.0 : B =  -2.00000e+00")}}},
          {set(&Args::b, kNaN),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = nan."},
            {2, {}, contains(" ** On entry, B .le. 0.0 : B =")}}},
          {set(&Args::p, 1e-300).set(&Args::a, 0.1),
           {{QE_PROBAB_CLOSE_TO_TAIL}, {3, {}, contains(" ** P is too close to 0.0 or 1.0")}}},
      });
  // The table text of the underflowing start.
  QelErrorRecord r{};
  r.print = 0;
  g01ffc(1e-300, 0.1, 1.0, 0.0, &r);
  EXPECT_EQ(std::string(r.message).rfind("QE_PROBAB_CLOSE_TO_TAIL:\n", 0), 0u) << r.message;
}

// The by-reference workers' coded records and message lines.
TEST(GammaDeviate, ByReferenceRecords) {
  struct Args {
    double p = 0.5, a = 1.0, b = 1.0;
  };
  qel::testing::check_failures<qel::testing::WorkerFailed>(
      Args{},
      [](Args &b) {
        return qel::testing::by_reference_outcome(-1, [&](char *errbuf, int *ifail) {
          const double tol = 0.0;
          EXPECT_EQ(qel::G01FFF(&b.p, &b.a, &b.b, &tol, errbuf, qel::kCodedErrorLength, ifail), 0.0);
        });
      },
      {
          {set(&Args::p, 2.0),
           {1, starts_with("G01FFF     1 99999     1   0.20000E+01"),
            contains(" ** On entry, P .lt. 0.0 or P .ge. 1.0: P =   0.20000E+01.")}},
          {set(&Args::a, -3.0),
           {2, starts_with("G01FFF     2 99998     1  -0.30000E+01"),
            contains(" ** On entry, A .le. 0.0: A =  -0.30000E+01.")}},
          {set(&Args::a, 3e6),
           {2, starts_with("G01FFF     2 99993     1   0.30000E+07"),
            contains(" ** On entry, A is too large: A =   0.30000E+07.")}},
          {set(&Args::a, 3.0).set(&Args::b, 0.0),
           {2, starts_with("G01FFF     2 99994     1   0.00000E+00"),
            contains(" ** On entry, B .le. 0.0: B =   0.00000E+00.")}},
          {set(&Args::p, 1e-300).set(&Args::a, 0.1),
           {3, starts_with("G01FFF     3 99996     0"), contains(" ** P is too close to 0.0 or 1.0.")}},
      });
}

TEST(ChiSquareDeviate, FailureTable) {
  struct Args {
    double p = 0.5, df = 3.0;
  };
  qel::testing::check_failures<qel::testing::PublicAndWorker>(
      Args{},
      [](Args &b, const qel::testing::PublicAndWorker &e) {
        QelErrorRecord r{};
        r.print = 0;
        EXPECT_EQ(g01fcc(b.p, b.df, &r), 0.0) << args_text(b.p, b.df);
        e.report.check(r);
        int ifail = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(qel::byval::G01FCF(b.p, b.df, &ifail), 0.0);
        e.worker.check({ifail, {}, testing::internal::GetCapturedStdout()});
        qel::QelCodedError errbuf;
        ifail = 1;
        EXPECT_EQ(qel::G01FCF(&b.p, &b.df, errbuf, qel::kCodedErrorLength, &ifail), 0.0);
        e.worker.check({ifail, qel::testing::record_text(errbuf)});
      },
      {
          {set(&Args::p, -1.0).set(&Args::df, -1.0),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = -1."},
            {1, starts_with("G01FCF     1 99999     1  -1.00000E+00"),
             contains(" ** On entry, P.lt.0 .OR. P.gt.1: P =  -1.00000e+00")}}},
          {set(&Args::p, 1.0),
           {{QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = 1."},
            {1, starts_with("G01FCF     1 99999     1   1.00000E+00"),
             contains(" ** On entry, P.lt.0 .OR. P.gt.1: P =   1.00000e+00")}}},
          {set(&Args::df, 0.0),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df must not be less than or equal to 0.0: df = 0."},
            {2, starts_with("G01FCF     2 99998     1   0.00000E+00"),
             contains(" ** On entry, DF.le.0.0 : DF =   0.00000e+00")}}},
          {set(&Args::df, kNaN),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df must not be less than or equal to 0.0: df = nan."},
            {2, starts_with("G01FCF     2 99998     1"), contains(" ** On entry, DF.le.0.0 : DF =")}}},
          {set(&Args::p, 1e-300).set(&Args::df, 0.2),
           {{QE_PROBAB_CLOSE_TO_TAIL},
            {3, starts_with("G01FCF     3 99996     0"), contains(" ** P is too close to 0.0 or 1.0")}}},
      });
}

TEST(GammaDeviates, ExportsThroughTheHost) {
  zu::Library &lib = qel::testing::library();
  QelErrorRecord rec{};
  zu::ArgList ffc;
  ffc.f64(0.5).f64(1.0).f64(3.0).f64(0.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01ffc_zudl", ffc), 3.0 * 0.69314718055994531, 1e-14);
  EXPECT_EQ(ffc.read(), 5);
  EXPECT_EQ(rec.code, 0);
  zu::ArgList fcc;
  fcc.f64(0.95).f64(1.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01fcc_zudl", fcc), 3.8414588206941236, 2e-5);  // tol 5e-6
  EXPECT_EQ(fcc.read(), 3);
  EXPECT_EQ(rec.code, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
