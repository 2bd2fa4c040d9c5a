// Beta, Student t and F deviates against mpmath (solved from R's qbeta, qt
// and qf), by route; round trips through the tail probabilities; the route
// boundaries; the failure tables of the routines and both flavours of the
// workers, with the bounded Newton damping and the F deviate's handling of
// a failed chi-square deviate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/tests/deviates_reference.h"
#include "basicstats/tests/t_f_beta_deviate_reference.h"
#include "basicstats/tests/tiny_p_reference.h"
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
namespace deviate_reference = qel::reference::t_f_beta_deviate;
using qel::accuracy::RegionBound;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double by_ref_beta(double p, double a, double b, double tol, int *ifail, char *errbuf) {
  return qel::G01FEF(&p, &a, &b, &tol, errbuf, qel::kCodedErrorLength, ifail);
}

double by_ref_t(const char *tail, double p, double df, int *ifail, char *errbuf) {
  return qel::G01FBF(tail, 1, &p, &df, errbuf, qel::kCodedErrorLength, ifail);
}

// With tol = 0 the Newton steps stop on a step relative to x: near full
// precision in every flavour (the beta tail may report that it could not
// reach 10 eps itself: code 419, IFAIL 4, the deviate still returned).
// With tol = 5e-6 the error stays within it.  The lower tail of the result
// gives p back.
TEST(BetaDeviate, AgainstReference) {
  // tol 0: 1e-13 relative (450 units) in every flavour; tol 5e-6: 5e-6.
  sweep(kRegions, "beta_deviate", "g01fec tol 0", {{"all", 450}}, [](const ReferenceCase &c) {
    QelErrorRecord rec{};
    rec.print = 0;
    const double x = g01fec(c.arg[0], c.arg[1], c.arg[2], 0.0, &rec);
    EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC)
        << args_text(c.arg[0], c.arg[1], c.arg[2]) << " " << rec.code;
    return x;
  });
  sweep(kRegions, "beta_deviate", "G01FEF by value tol 0", {{"all", 450}}, [](const ReferenceCase &c) {
    int ifail = 1;
    const double x = qel::byval::G01FEF(c.arg[0], c.arg[1], c.arg[2], 0.0, &ifail);
    EXPECT_TRUE(ifail == 0 || ifail == 4) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return x;
  });
  sweep(kRegions, "beta_deviate", "G01FEF by reference tol 0", {{"all", 450}}, [](const ReferenceCase &c) {
    qel::QelCodedError errbuf;
    int ifail = 1;
    const double x = by_ref_beta(c.arg[0], c.arg[1], c.arg[2], 0.0, &ifail, errbuf);
    EXPECT_TRUE(ifail == 0 || ifail == 4) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return x;
  });
  sweep(kRegions, "beta_deviate", "g01fec tol 5e-6", {{"all", 22517998136}}, [](const ReferenceCase &c) {
    QelErrorRecord rec{};
    rec.print = 0;
    return g01fec(c.arg[0], c.arg[1], c.arg[2], 5e-6, &rec);
  });
  Worst trip("g01eec(g01fec(p)) against p (the smaller tail)");
  for (const auto &c : cases_of(kRegions, "beta_deviate")) {
    const double p = c.arg[0], a = c.arg[1], b = c.arg[2];
    QelErrorRecord rec{};
    rec.print = 0;
    const double x = g01fec(p, a, b, 0.0, &rec);
    double lo, hi, pdf;
    g01eec(x, a, b, 0.0, &lo, &hi, &pdf, &rec);
    trip.add(p > 0.5 ? hi : lo, p > 0.5 ? 1.0 - p : p, args_text(p, a, b));
  }
  trip.expect_within(1e-11);
}

// Against R's qbeta, p from 1e-300 to 1 - 1e-10, the public routine and
// both workers at tol 0: within twice the iteration's stop, 10 eps of x, on
// the condition scale (the deviate, or its condition number's share of the
// rounding).
TEST(BetaDeviate, AgainstR) {
  const std::vector<RegionBound> bounds = {{"all", 20}};
  sweep(deviate_reference::kRegions, "beta_deviate", "g01fec", bounds, [](const ReferenceCase &c) {
    QelErrorRecord rec{};
    rec.print = 0;
    const double x = g01fec(c.arg[0], c.arg[1], c.arg[2], 0.0, &rec);
    EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return x;
  });
  sweep(deviate_reference::kRegions, "beta_deviate", "G01FEF by value", bounds, [](const ReferenceCase &c) {
    int ifail = 1;
    const double x = qel::byval::G01FEF(c.arg[0], c.arg[1], c.arg[2], 0.0, &ifail);
    EXPECT_TRUE(ifail == 0 || ifail == 4) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return x;
  });
  sweep(deviate_reference::kRegions, "beta_deviate", "G01FEF by reference", bounds, [](const ReferenceCase &c) {
    qel::QelCodedError errbuf;
    int ifail = 1;
    const double x = by_ref_beta(c.arg[0], c.arg[1], c.arg[2], 0.0, &ifail, errbuf);
    EXPECT_TRUE(ifail == 0 || ifail == 4) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return x;
  });
}

// p = 0 and p = 1 are returned as they are, without a step.
TEST(BetaDeviate, EndsOfTheRange) {
  for (double p : {0.0, 1.0}) {
    QelErrorRecord rec{};
    rec.code = 99;
    EXPECT_EQ(g01fec(p, 2.0, 3.0, 0.0, &rec), p);
    EXPECT_EQ(rec.code, 0);
    int ifail = 1;
    EXPECT_EQ(qel::byval::G01FEF(p, 2.0, 3.0, 0.0, &ifail), p);
    EXPECT_EQ(ifail, 0);
    qel::QelCodedError errbuf;
    EXPECT_EQ(by_ref_beta(p, 2.0, 3.0, 0.0, &ifail, errbuf), p);
    EXPECT_EQ(ifail, 0);
  }
}

// The checks in order, a NaN failing the first test of its argument; the
// tail that the beta probability cannot reach to 10 eps; and a p so small
// that the density term of the Newton step overflows at the start: the step
// is no number, its damping is bounded, and the start comes back with the
// non-convergence failure (before the bound, this looped for ever).
// A failure of a deviate routine: the public report, the workers' IFAIL
// and printed line, and whether a result is returned despite the failure
// (else the value is 0).
struct DeviateFailure {
  qel::testing::Reported report;
  qel::testing::WorkerFailed worker;
  bool has_result = false;
  std::string describe() const { return report.describe(); }

  // The public routine's report and value.
  void check_public(const QelErrorRecord &r, double got, const std::string &where) const {
    report.check(r);
    if (has_result) {
      EXPECT_GT(got, 0.0) << where;
    } else {
      EXPECT_EQ(got, 0.0) << where;
    }
  }
};

TEST(BetaDeviate, FailureTable) {
  struct Args {
    double p = 0.5, a = 1.0, b = 1.0;
  };
  qel::testing::check_failures<DeviateFailure>(
      Args{},
      [](Args &b, const DeviateFailure &e) {
        QelErrorRecord r{};
        e.check_public(r, g01fec(b.p, b.a, b.b, 0.0, &r), args_text(b.p, b.a, b.b));
        int ifail = -1;
        testing::internal::CaptureStdout();
        const double val = qel::byval::G01FEF(b.p, b.a, b.b, 0.0, &ifail);
        e.worker.check({ifail, {}, testing::internal::GetCapturedStdout()});
        qel::QelCodedError errbuf;
        ifail = 1;
        const double ref = by_ref_beta(b.p, b.a, b.b, 0.0, &ifail, errbuf);
        e.worker.check({ifail});
        if (!e.has_result) {
          EXPECT_EQ(val, 0.0);
          EXPECT_EQ(ref, 0.0);
        }
      },
      {
          {set(&Args::p, -0.5).set(&Args::a, 0.0).set(&Args::b, 0.0),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = -0.5."},
            {1, {}, contains(" ** On entry P.lt.0.0 .or. P.gt.1.0: P =  -5.00000e-01")}}},
          {set(&Args::p, kNaN),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = nan."},
            {1, {}, contains(" ** On entry P.lt.0.0 .or. P.gt.1.0: P =")}}},
          {set(&Args::p, 1.5).set(&Args::a, 0.0).set(&Args::b, 0.0),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, p must not be greater than 1.0: p = 1.5."},
            {1, {}, contains(" ** On entry P.lt.0.0 .or. P.gt.1.0: P =   1.50000e+00")}}},
          {set(&Args::a, -1.0).set(&Args::b, 2e6),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = -1."},
            {2, {}, contains(" ** On entry either A or B .le. 0.0: A =  -1.00000e+00 B =   2.00000e+06")}}},
          {set(&Args::a, 2e6).set(&Args::b, kNaN),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = nan."},
            {2, {}, contains(" ** On entry either A or B .le. 0.0: A =   2.00000e+06 B =")}}},
          {set(&Args::a, 2e6),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, a must not be greater than 1.0e6: a = 2e+06."},
            {2, {}, contains(" ** On entry A and/or B is too large: A =   2.00000e+06 B =   1.00000e+00")}}},
          {set(&Args::b, 3e6),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, b must not be greater than 1.0e6: b = 3e+06."},
            {2, {}, contains(" ** On entry A and/or B is too large: A =   1.00000e+00 B =   3.00000e+06")}}},
          {set(&Args::p, 0.95).set(&Args::a, 0.1).set(&Args::b, 10.0),
           {{QE_RES_NOT_ACC,
             "QE_RES_NOT_ACC:\n  The requested accuracy has not been achieved. Use a larger value of tol."},
            {4, {}, contains(" ** Requested accuracy not achieved")},
            true}},
          // The deviate, about 1e-600, is below the smallest double: no
          // start, and the iteration from the clamp does not converge.
          {set(&Args::p, 1e-300).set(&Args::a, 0.5).set(&Args::b, 0.5),
           {{QE_SOL_NOT_CONV,
             "QE_SOL_NOT_CONV:\n  The solution has failed to converge.\n  However, the result should be a reasonable "
             "approximation."},
            {3, {}, contains(" ** The solution failed to converge.")},
            true}},
      });
}

TEST(BetaDeviate, ByReferenceRecords) {
  struct Args {
    double p = 0.5, a = 1.0, b = 1.0;
  };
  qel::testing::check_failures<qel::testing::WorkerFailed>(
      Args{},
      [](Args &b) {
        return qel::testing::by_reference_outcome(
            -1, [&](char *errbuf, int *ifail) { by_ref_beta(b.p, b.a, b.b, 0.0, ifail, errbuf); });
      },
      {
          {set(&Args::p, -1.0),
           {{},
            starts_with("G01FEF     1 99999     1  -0.10000E+01"),
            contains(" ** On entry P .lt. 0.0 or P .gt. 1.0: P =  -0.10000E+01.")}},
          {set(&Args::a, 0.0).set(&Args::b, 3.0),
           {{},
            starts_with("G01FEF     2 99998     2   0.00000E+00   0.30000E+01"),
            contains("    A =   0.00000E+00, B =   0.30000E+01.")}},
          {set(&Args::a, 2.0).set(&Args::b, 3e6),
           {{},
            starts_with("G01FEF     2 99996     2   0.20000E+01   0.30000E+07"),
            contains(" ** On entry A and/or B is too large: A =   0.20000E+01 B =   0.30000E+07.")}},
          {set(&Args::p, 1e-300).set(&Args::a, 0.5).set(&Args::b, 0.5),
           {{}, starts_with("G01FEF     3 99997     0"), contains(" ** The solution failed to converge.")}},
          {set(&Args::p, 0.95).set(&Args::a, 0.1).set(&Args::b, 10.0),
           {{}, starts_with("G01FEF     4 99995     0"), contains(" ** Requested accuracy not achieved.")}},
      });
}

// By route: the closed forms of 1 and 2 degrees of freedom, the beta
// deviate (tol 5e-6) between them and 3, and Hill's expansion from 3 on.
// The workers use 0.822 where the public routine uses 0.82, so they differ
// only on the expansion's small-y side.  The table measures the error
// against max(|t|, 1): near the centre the t deviate is small and its error
// is that of the probability's scale.
TEST(StudentDeviate, AgainstReferenceByRoute) {
  // Closed forms 1e-14 (45 units), beta deviate 5e-6, Hill's expansion 3e-5.
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"closed", 45}, {"beta", 22517998136}, {"hill", 135107988821}};
  sweep(kRegions, "t_deviate", "g01fbc", bounds, [](const ReferenceCase &c) {
    QelErrorRecord rec{};
    const double got = g01fbc(Qel_LowerTail, c.arg[0], c.arg[1], &rec);
    EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1]);
    return got;
  });
  // Below 3 degrees of freedom the workers give the public routine's
  // deviate (checked below): the same bounds.
  sweep(kRegions, "t_deviate", "G01FBF by value", bounds, [](const ReferenceCase &c) {
    int ifail = 1;
    const double val = qel::byval::G01FBF("L", c.arg[0], c.arg[1], &ifail);
    EXPECT_EQ(ifail, 0);
    return val;
  });
  for (const auto &c : cases_of(kRegions, "t_deviate")) {
    const double p = c.arg[0], df = c.arg[1];
    const std::string where = args_text(p, df);
    QelErrorRecord rec{};
    const double got = g01fbc(Qel_LowerTail, p, df, &rec);
    int ifail = 1;
    const double val = qel::byval::G01FBF("L", p, df, &ifail);
    qel::QelCodedError errbuf;
    const double ref = by_ref_t("l", p, df, &ifail, errbuf);
    EXPECT_EQ(ifail, 0);
    // The flavours' own constants and services: the same deviate to within
    // the tolerance of the beta route.
    EXPECT_NEAR(val, ref, 1e-6 * std::fmax(std::fabs(val), 1.0)) << where;
    if (df < 3.0) {
      EXPECT_EQ(val, got) << where;
    }
  }
  // The small-y side (p = 0.025, df = 3) sees the two constants; the large-y
  // side (p = 0.3) does not.
  QelErrorRecord rec{};
  int ifail = 1;
  EXPECT_NE(g01fbc(Qel_LowerTail, 0.025, 3.0, &rec), qel::byval::G01FBF("L", 0.025, 3.0, &ifail));
  EXPECT_EQ(g01fbc(Qel_LowerTail, 0.3, 3.0, &rec), qel::byval::G01FBF("L", 0.3, 3.0, &ifail));
}

// Every tail kind against R (qt, lower.tail = FALSE for the upper tail, of
// p/2 for the significance, of (1 - p)/2 for the confidence), p from
// 1e-300 to 1 - 1e-10, in the public routine and both workers.  The scale
// is the deviate, or the condition number's share where that passes the
// route's tolerance, and where Hill's expansion approximates, its own error
// measured in mpmath.  The closed forms: 4 units of the condition scale;
// the beta deviate (tol 5e-6): 1e-5; Hill's expansion: twice its own error
// and twice the accuracy of the Normal deviate under it, 1e-12, and below a
// one-tail probability of 1e-20, where that deviate keeps only 2e-8 at
// 1e-300 (its own limit), 2e-8.  The table holds the
// issue's case p = 1e-20 at df = 5 in the upper tail (15683.9254544),
// which came out infinite through q = 1 - p.
TEST(StudentDeviate, EveryTailKindAgainstR) {
  const std::vector<RegionBound> near = {{"closed", 4}, {"beta", 45035996273}, {"hill", 9007}};
  std::vector<RegionBound> far = near;
  far.push_back({"hill_far", 180143985});
  // The confidence kind's one-tail probability is at least 1/4.
  const struct {
    const char *function;
    Qel_TailKind tail;
    const char *letter;
    const std::vector<RegionBound> &bounds;
  } kinds[] = {{"t_lower", Qel_LowerTail, "L", far},
               {"t_upper", Qel_UpperTail, "u", far},
               {"t_signif", Qel_TwoTailSignif, "S", far},
               {"t_confid", Qel_TwoTailConfid, "c", near}};
  for (const auto &[function, tail, letter, bounds] : kinds) {
    sweep(deviate_reference::kRegions, function, (std::string("g01fbc ") + function).c_str(), bounds,
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01fbc(tail, c.arg[0], c.arg[1], &rec);
            EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1]);
            return got;
          });
    sweep(deviate_reference::kRegions, function, (std::string("G01FBF by value ") + function).c_str(), bounds,
          [letter](const ReferenceCase &c) {
            int ifail = 1;
            const double got = qel::byval::G01FBF(letter, c.arg[0], c.arg[1], &ifail);
            EXPECT_EQ(ifail, 0) << args_text(c.arg[0], c.arg[1]);
            return got;
          });
    sweep(deviate_reference::kRegions, function, (std::string("G01FBF by reference ") + function).c_str(), bounds,
          [letter](const ReferenceCase &c) {
            int ifail = 1;
            qel::QelCodedError errbuf;
            const double got = by_ref_t(letter, c.arg[0], c.arg[1], &ifail, errbuf);
            EXPECT_EQ(ifail, 0) << args_text(c.arg[0], c.arg[1]);
            return got;
          });
  }
}

// The tails give the same magnitude with their signs (p = 0.25, 0.5 and 0.75
// give the same lower-tail probability 0.25 exactly); the workers' letters
// in either case.
TEST(StudentDeviate, Tails) {
  QelErrorRecord rec{};
  for (double df : {1.0, 2.0, 2.5, 7.3}) {
    const double t = g01fbc(Qel_UpperTail, 0.25, df, &rec);
    ASSERT_GT(t, 0.0);
    EXPECT_EQ(g01fbc(Qel_LowerTail, 0.75, df, &rec), t);
    EXPECT_EQ(g01fbc(Qel_LowerTail, 0.25, df, &rec), -t);
    EXPECT_EQ(g01fbc(Qel_UpperTail, 0.75, df, &rec), -t);
    EXPECT_EQ(g01fbc(Qel_TwoTailSignif, 0.5, df, &rec), t);
    EXPECT_EQ(g01fbc(Qel_TwoTailConfid, 0.5, df, &rec), t);
    struct Letter {
      const char *tail;
      double p, sign;
    };
    const Letter letters[] = {{"U", 0.25, 1.0}, {"u", 0.75, -1.0}, {"L", 0.75, 1.0}, {"l", 0.25, -1.0},
                              {"S", 0.5, 1.0},  {"s", 0.5, 1.0},   {"C", 0.5, 1.0},  {"c", 0.5, 1.0}};
    const double w = [&] {
      int ifail = 1;
      return qel::byval::G01FBF("U", 0.25, df, &ifail);
    }();
    // The workers' constant differs on the expansion's small-y side only.
    EXPECT_NEAR(w, t, 3e-5 * t);
    for (const Letter &l : letters) {
      int ifail = 1;
      EXPECT_EQ(qel::byval::G01FBF(l.tail, l.p, df, &ifail), l.sign * w) << l.tail << " " << df;
      EXPECT_EQ(ifail, 0);
      qel::QelCodedError errbuf;
      EXPECT_NEAR(by_ref_t(l.tail, l.p, df, &ifail, errbuf), l.sign * w, 1e-6 * w) << l.tail << " " << df;
      EXPECT_EQ(ifail, 0);
    }
  }
  // The centre is 0 exactly.
  EXPECT_EQ(g01fbc(Qel_LowerTail, 0.5, 7.0, &rec), 0.0);
  int ifail = 1;
  EXPECT_EQ(qel::byval::G01FBF("U", 0.5, 1.0, &ifail), 0.0);
  EXPECT_EQ(qel::byval::G01FBF("c", 1e-300, 2.5, &ifail), 0.0);
}

// Every tail kind at probabilities down to the smallest subnormal, where a
// two-tailed significance p has a half that rounds (to 0 at 4.94e-324):
// the deviate comes from p itself, in every flavour.  The bounds are the
// method's (see the generator); a deviate beyond the largest double is
// infinite, and the confidence kind's one-tail probability rounds to 1/2.
TEST(StudentDeviate, SubnormalProbabilities) {
  for (const auto &r : qel::reference::tiny_p::kTDeviates) {
    const char *letter = r.tail == Qel_LowerTail   ? "L"
                         : r.tail == Qel_UpperTail ? "U"
                         : r.tail == Qel_TwoTailSignif ? "S"
                                                      : "C";
    QelErrorRecord rec{};
    rec.print = 0;
    int by_value = 1, by_ref = 1;
    qel::QelCodedError errbuf;
    const double got[3] = {g01fbc(r.tail, r.p, r.df, &rec), qel::byval::G01FBF(letter, r.p, r.df, &by_value),
                           by_ref_t(letter, r.p, r.df, &by_ref, errbuf)};
    const std::string where = std::string(letter) + " " + args_text(r.p, r.df);
    EXPECT_EQ(rec.code, 0) << where;
    EXPECT_EQ(by_value, 0) << where;
    EXPECT_EQ(by_ref, 0) << where;
    for (double g : got) {
      if (std::isinf(r.t)) {
        EXPECT_EQ(g, r.t) << where;
      } else {
        EXPECT_NEAR(g, r.t, r.abs + r.rel * std::fabs(r.t)) << where;
      }
    }
  }
}

// The closed forms and the boundaries between routes.
TEST(StudentDeviate, RouteBoundaries) {
  QelErrorRecord rec{};
  // df = 2, two-tail significance 0.05.
  EXPECT_DOUBLE_EQ(g01fbc(Qel_TwoTailSignif, 0.05, 2.0, &rec), std::sqrt(2.0 / (0.05 * 1.95) - 2.0));
  // df = 1, upper tail: 1 / tan(pi p), p taken as it is (no 1 - p).
  for (double p : {1e-300, 1e-20, 1e-10, 0.01, 0.3, 0.49}) {
    const double want = 1.0 / std::tan(M_PI * p);
    EXPECT_NEAR(g01fbc(Qel_UpperTail, p, 1.0, &rec), want, 1e-14 * want) << p;
  }
  // Just below 3 the beta deviate, at 3 the expansion: both near the true
  // deviate, from different methods.
  const double below = g01fbc(Qel_UpperTail, 0.025, std::nextafter(3.0, 0.0), &rec);
  const double at = g01fbc(Qel_UpperTail, 0.025, 3.0, &rec);
  EXPECT_NE(below, at);
  EXPECT_NEAR(below, at, 5e-6 * at);
  // Just above 1 and around 2, the beta deviate joins the closed forms.
  EXPECT_NEAR(g01fbc(Qel_UpperTail, 0.1, std::nextafter(1.0, 2.0), &rec), 1.0 / std::tan(M_PI * 0.1), 1e-5);
  EXPECT_NEAR(g01fbc(Qel_UpperTail, 0.1, std::nextafter(2.0, 0.0), &rec),
              g01fbc(Qel_UpperTail, 0.1, 2.0, &rec), 1e-5);
  EXPECT_EQ(rec.code, 0);
}

TEST(StudentDeviate, FailureTable) {
  const double just_past_half = std::nextafter(0.5, 1.0);
  struct Args {
    Qel_TailKind tail = Qel_LowerTail;
    double p = 0.5, df = 3.0;
  };
  const Qel_TailKind bad_tail = static_cast<Qel_TailKind>(99);
  qel::testing::check_failures(
      Args{},
      qel::testing::returning<QelErrorRecord>(0.0,
                                              [](Args &b, QelErrorRecord *r) { return g01fbc(b.tail, b.p, b.df, r); }),
      {
          {set(&Args::tail, bad_tail).set(&Args::p, 0.0).set(&Args::df, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, p must not be less than or equal to 0.0: p = 0."}},
          {set(&Args::p, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, p must not be less than or equal to 0.0: p = nan."}},
          {set(&Args::p, 1.0),
           {QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = 1."}},
          {set(&Args::tail, bad_tail).set(&Args::df, 0.5),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = 0.5."}},
          {set(&Args::df, kNaN),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = nan."}},
          {set(&Args::tail, bad_tail), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
          {set(&Args::p, just_past_half).set(&Args::df, 1.0),
           {QE_SOL_CLOSE_TO_ZERO,
            "QE_SOL_CLOSE_TO_ZERO:\n  The solution is too close to zero to be determined accurately."}},
      });
}

// For 1 < df < 3 and a tiny p the beta deviate under the t deviate lies far
// below se (1e-133 at p = 1e-100, df = 1.5) or below the smallest double
// (1e-400 at p = 1e-300): each flavour gives the t with success (these
// reported a failure to converge); the values are in the sweeps.
TEST(StudentDeviate, FarTailBetweenOneAndThreeDegrees) {
  for (const auto &[p, df] : {std::pair{1e-300, 1.5}, {1e-100, 1.5}, {1e-300, 2.5}, {1e-280, 1.1}}) {
    const std::string where = args_text(p, df);
    QelErrorRecord r{};
    r.print = 0;
    const double t = g01fbc(Qel_LowerTail, p, df, &r);
    EXPECT_EQ(r.code, 0) << where;
    EXPECT_TRUE(std::isfinite(t) && t < 0.0) << where << ": " << t;
    int ifail = -1;
    EXPECT_NEAR(qel::byval::G01FBF("L", p, df, &ifail), t, 1e-14 * std::fabs(t)) << where;
    EXPECT_EQ(ifail, 0) << where;
    qel::QelCodedError errbuf;
    ifail = 1;
    EXPECT_NEAR(by_ref_t("L", p, df, &ifail, errbuf), t, 1e-14 * std::fabs(t)) << where;
    EXPECT_EQ(ifail, 0) << where;
  }
}

TEST(StudentDeviate, WorkerFailureTable) {
  const double just_past_half = std::nextafter(0.5, 1.0);
  struct Args {
    const char *tail = "L";
    double p = 0.3, df = 3.0;
  };
  qel::testing::check_failures<qel::testing::WorkerFailed>(
      Args{},
      [](Args &b, const qel::testing::WorkerFailed &e) {
        int ifail = -1;
        testing::internal::CaptureStdout();
        const double got = qel::byval::G01FBF(b.tail, b.p, b.df, &ifail);
        e.check({ifail, {}, testing::internal::GetCapturedStdout()});
        qel::QelCodedError errbuf;
        ifail = 1;
        EXPECT_NEAR(by_ref_t(b.tail, b.p, b.df, &ifail, errbuf), got, 1e-6 * std::fabs(got));
        e.check({ifail, qel::testing::record_text(errbuf)});
        if (*e.ifail < 5) {
          EXPECT_EQ(got, 0.0);
        } else {
          EXPECT_LT(got, 0.0);
        }
      },
      {
          {set(&Args::tail, "X").set(&Args::p, 0.0).set(&Args::df, 0.0),
           {2, starts_with("G01FBF     2 99999     1   0.00000E+00"),
            contains(" ** On entry, P.le.0.0 .or. P.ge.1.0: P =   0.00000e+00")}},
          {set(&Args::tail, "X").set(&Args::p, kNaN).set(&Args::df, 0.0),
           {2, starts_with("G01FBF     2 99999     1"), contains(" ** On entry, P.le.0.0 .or. P.ge.1.0: P =")}},
          {set(&Args::tail, "X").set(&Args::df, 0.5),
           {3, starts_with("G01FBF     3 99998     1   0.50000E+00"),
            contains(" ** On entry, DF.lt.1.0: DF =   5.00000e-01")}},
          {set(&Args::tail, "X").set(&Args::df, kNaN),
           {3, starts_with("G01FBF     3 99998     1"), contains(" ** On entry, DF.lt.1.0: DF =")}},
          {set(&Args::tail, "x"),
           {1, starts_with("G01FBF     1 99995     1 x"), contains(" ** On entry TAIL is not valid: TAIL = x")}},
          {set(&Args::p, just_past_half).set(&Args::df, 1.0),
           {4, starts_with("G01FBF     4 99997     0"),
            contains(" ** The solution is too close to 0 to be determined accurately")}},
      });
}

// By route: the beta deviate (tol 5e-6 on the smaller of x and 1 - x, each
// solved for where it is the smaller), the chi-square deviates (tol 5e-6)
// when one degree of freedom is above 1e5, and the Normal approximation when
// both are.
TEST(FDeviate, AgainstReferenceByRoute) {
  // The beta route 1e-5 relative (5e-6 on each of x and 1 - x); the
  // chi-square and Normal routes 5e-5 relative.
  sweep(kRegions, "f_deviate", "g01fdc", {{"beta", 45035996273}, {"chi", 225179981368}, {"normal", 225179981368}},
        [](const ReferenceCase &c) {
          QelErrorRecord rec{};
          const double got = g01fdc(c.arg[0], c.arg[1], c.arg[2], &rec);
          EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
          return got;
        });
  Worst worker("G01FDF against g01fdc");
  for (const auto &c : cases_of(kRegions, "f_deviate")) {
    const double p = c.arg[0], df1 = c.arg[1], df2 = c.arg[2];
    QelErrorRecord rec{};
    const double got = g01fdc(p, df1, df2, &rec);
    int ifail = 1;
    worker.add(qel::byval::G01FDF(p, df1, df2, &ifail), got, args_text(p, df1, df2));
    EXPECT_EQ(ifail, 0);
  }
  worker.expect_within(5e-6);
}

// Against R's qf, p from 1e-300 to 1 - 1e-10, the public routine and the
// worker.  The beta route (x or 1 - x to 5e-6, whichever is the smaller):
// 1e-5.  Where a degree of freedom above 1e5 is taken as infinite
// (chi-square route) or both are (Normal route), the scale holds the
// approximation's own error measured in mpmath: within twice it, and 1e-5.
// The table holds the cases p = 0.974 at (136.5, 1.108) and p =
// 0.999 at (5, 2), where F read from 1 - x came out 19% and 0.3% high.
TEST(FDeviate, AgainstR) {
  const std::vector<RegionBound> bounds = {{"beta", 45035996273}, {"chi", 45035996273}, {"normal", 45035996273}};
  sweep(deviate_reference::kRegions, "f_deviate", "g01fdc", bounds, [](const ReferenceCase &c) {
    QelErrorRecord rec{};
    const double got = g01fdc(c.arg[0], c.arg[1], c.arg[2], &rec);
    EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return got;
  });
  sweep(deviate_reference::kRegions, "f_deviate", "G01FDF", bounds, [](const ReferenceCase &c) {
    int ifail = 1;
    const double got = qel::byval::G01FDF(c.arg[0], c.arg[1], c.arg[2], &ifail);
    EXPECT_EQ(ifail, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
    return got;
  });
}

// The rows of the degrees of freedom, at and just past 1e5, and the F
// deviate inverting the F tail.
TEST(FDeviate, RouteBoundaries) {
  QelErrorRecord rec{};
  const double up = std::nextafter(1e5, 2e5);
  // df1 = 1e5: the beta route, where x > 1/2 through 1 - x, the beta
  // deviate of 1 - p with the shapes exchanged.
  const double cx = g01fec(1.0 - 0.9, 5.0, 5e4, 5e-6, &rec);
  EXPECT_EQ(g01fdc(0.9, 1e5, 10.0, &rec), 10.0 * (1.0 - cx) / (1e5 * cx));
  EXPECT_EQ(g01fdc(0.9, up, 10.0, &rec), 10.0 / g01fcc(1.0 - 0.9, 10.0, &rec));
  EXPECT_EQ(g01fdc(0.9, 10.0, up, &rec), g01fcc(0.9, 10.0, &rec) / 10.0);
  EXPECT_EQ(g01fdc(0.9, 2e5, 10.0, &rec), 10.0 / g01fcc(1.0 - 0.9, 10.0, &rec));
  int ifail = 1;
  EXPECT_EQ(qel::byval::G01FDF(0.9, up, 10.0, &ifail), 10.0 / qel::byval::G01FCF(1.0 - 0.9, 10.0, &ifail));
  // Large df1: above 1 near p = 1, and g01edc gives p back.
  for (double p : {0.5, 0.9, 0.999}) {
    const double f = g01fdc(p, 2e5, 10.0, &rec);
    if (p > 0.6) {
      EXPECT_GT(f, 1.0);
    }
    EXPECT_NEAR(g01edc(Qel_LowerTail, f, 2e5, 10.0, &rec), p, 2e-5) << p;
    const double g = g01fdc(p, 10.0, 2e5, &rec);
    EXPECT_NEAR(g01edc(Qel_LowerTail, g, 10.0, 2e5, &rec), p, 2e-5) << p;
  }
  EXPECT_EQ(g01fdc(0.0, 3.0, 4.0, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(qel::byval::G01FDF(0.0, 3.0, 4.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 0);
}

// The checks; the start of the chi-square deviate underflowing, or 1 - p
// rounding to 1 where the chi-square deviate of 1 - p is taken (424, IFAIL
// 4, result 0); the beta deviate not converging (422, IFAIL 3, the value
// kept).  The chi-square deviate no longer fails in its incomplete gamma
// step at p = 1e-9 with 28 degrees of freedom (its Taylor steps are kept in
// their range), so neither chi-square row reports 418 there.
TEST(FDeviate, FailureTable) {
  struct Args {
    double p = 0.5, df1 = 1.0, df2 = 1.0;
  };
  qel::testing::check_failures<DeviateFailure>(
      Args{},
      [](Args &b, const DeviateFailure &e) {
        const std::string where = args_text(b.p, b.df1, b.df2);
        QelErrorRecord r{};
        const double got = g01fdc(b.p, b.df1, b.df2, &r);
        e.check_public(r, got, where);
        EXPECT_TRUE(std::isfinite(got)) << where;
        int ifail = -1;
        testing::internal::CaptureStdout();
        const double val = qel::byval::G01FDF(b.p, b.df1, b.df2, &ifail);
        e.worker.check({ifail, {}, testing::internal::GetCapturedStdout()});
        EXPECT_EQ(val == 0.0, !e.has_result) << where;
      },
      {
          {set(&Args::p, -1.0).set(&Args::df1, 0.0).set(&Args::df2, 0.0),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = -1."},
            {1, {}, contains(" ** On entry, either P.lt.0.0 .or. P.ge.1.0: P =  -1.00000e+00")}}},
          {set(&Args::p, kNaN),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = nan."},
            {1, {}, contains(" ** On entry, either P.lt.0.0 .or. P.ge.1.0: P =")}}},
          {set(&Args::p, 1.0).set(&Args::df1, 0.0).set(&Args::df2, 0.0),
           {{QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = 1."},
            {1, {}, contains(" ** On entry, either P.lt.0.0 .or. P.ge.1.0: P =   1.00000e+00")}}},
          {set(&Args::df1, 0.0),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df1 must not be less than or equal to 0.0: df1 = 0."},
            {2,
             {},
             contains(" ** On entry, DF1.le.0.0 .or. DF2.le.0.0:\n   DF1 =   0.00000e+00 DF2 =   1.00000e+00")}}},
          {set(&Args::df2, kNaN),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df2 must not be less than or equal to 0.0: df2 = nan."},
            {2, {}, contains(" ** On entry, DF1.le.0.0 .or. DF2.le.0.0:")}}},
          {set(&Args::p, 1e-300).set(&Args::df1, 0.2).set(&Args::df2, 2e5),
           {{QE_PROBAB_CLOSE_TO_TAIL}, {4, {}, contains(" ** On entry P is too close to 0 or 1")}}},
          // The beta deviate, about 1e-600, is below the smallest double.
          {set(&Args::p, 1e-300).set(&Args::df1, 1.0).set(&Args::df2, 1.0),
           {{QE_SOL_NOT_CONV}, {3, {}, contains(" ** The solution has failed to converge.")}, true}},
      });
}

// Large df1 takes df2 over the chi-square deviate of the upper tail p
// itself.  Below 2^-54 a rounded 1 - p gave an infinite F with success, then
// a refusal; now the far tail is computed.  References: R's
// 10 / qchisq(p, 10, lower.tail = FALSE), the route's own limit, to the
// chi-square deviate's tolerance; R's exact qf(p, 2e5, 10) to the large-df1
// route's approximation (which leaves 2.8e-4 and 4.0e-4 here).
TEST(FDeviate, LargeDf1FarTailFromTheUpperChiSquareDeviate) {
  struct Case {
    double p, limit, exact;
  };
  for (const Case c : {Case{1e-20, 0.084358683186425976, 0.084335372737886313},
                       Case{1e-30, 0.059769526090474381, 0.059745724877229227}}) {
    QelErrorRecord rec{};
    const double f = g01fdc(c.p, 2e5, 10.0, &rec);
    EXPECT_EQ(rec.code, 0) << c.p;
    EXPECT_NEAR(f, c.limit, 5e-6 * c.limit) << c.p;
    EXPECT_NEAR(f, c.exact, 5e-4 * c.exact) << c.p;
    int ifail = 1;
    const double v = qel::byval::G01FDF(c.p, 2e5, 10.0, &ifail);
    EXPECT_EQ(ifail, 0) << c.p;
    EXPECT_NEAR(v, c.limit, 5e-6 * c.limit) << c.p;
  }
}

TEST(Deviates, ExportsThroughTheHost) {
  zu::Library &lib = qel::testing::library();
  QelErrorRecord rec{};
  zu::ArgList fec;
  fec.f64(0.3).f64(2.0).f64(3.0).f64(0.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01fec_zudl", fec), 0.27238394207510536, 1e-15);
  EXPECT_EQ(fec.read(), 5);
  EXPECT_EQ(rec.code, 0);
  zu::ArgList fbc;
  fbc.i32(Qel_TwoTailSignif).f64(0.05).f64(2.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01fbc_zudl", fbc), 4.3026527297494637, 1e-14);
  EXPECT_EQ(fbc.read(), 4);
  EXPECT_EQ(rec.code, 0);
  zu::ArgList fdc;
  fdc.f64(0.5).f64(3.0).f64(4.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01fdc_zudl", fdc), 0.94053407636775488, 1e-8);
  EXPECT_EQ(fdc.read(), 4);
  EXPECT_EQ(rec.code, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
