// Student's t and F tail probabilities against R's pt and pf, by route
// (beta tails, Hill's expansion, chi-square tails, cube-root
// approximation), every tail down to 1e-300; the route boundaries; the
// failure tables; the F worker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/tests/t_f_reference.h"
#include "basicstats/tests/t_f_beta_tail_reference.h"
#include "basicstats/tests/tiny_p_reference.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::contains;
using qel::testing::set;

using qel::accuracy::cases_of;
using qel::accuracy::RegionBound;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::t_f::kRegions;
using qel::testing::args_text;
namespace tail_reference = qel::reference::t_f_beta_tail;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(StudentTails, AgainstMpmathByRoute) {
  // Each tail is measured against min(P, 1 - P): a probability that rounds
  // to 1 - tiny is judged by its complement.  Beta tails (df < 20, and far
  // out where Hill's expansion stops, tol 1e-5) and Hill's expansion (df >=
  // 20, within ln(1 + t^2/df) <= 2, where it keeps 1e-5): 2e-5 of it.
  // Within 2^-36 of 1 the result must be the correctly rounded value.
  const RegionBound beta{"beta", 90071992547}, hill{"hill", 90071992547}, near_one{"near_one", 0.25};
  const struct {
    const char *function;
    Qel_TailKind tail;
    std::vector<RegionBound> bounds;
  } tails[] = {{"t_lower", Qel_LowerTail, {beta, hill, near_one}},
               {"t_upper", Qel_UpperTail, {beta, hill, near_one}},
               {"t_signif", Qel_TwoTailSignif, {beta, hill, near_one}},
               {"t_confid", Qel_TwoTailConfid, {beta, hill, near_one}}};
  for (const auto &[function, tail, bounds] : tails) {
    sweep(kRegions, function, (std::string("g01ebc ") + function).c_str(), bounds, [tail](const ReferenceCase &c) {
      QelErrorRecord rec{};
      const double got = g01ebc(tail, c.arg[0], c.arg[1], &rec);
      EXPECT_EQ(rec.code, 0);
      return got;
    });
  }
}

// Every tail against R (pt, lower.tail = FALSE for the upper tail, both
// two-tailed kinds) down to 1e-300, each value measured against itself:
// the table's scale is the value, or the condition number's share where
// that passes the route's tolerance.  Beta tails (tol 1e-5) and Hill's
// expansion (within 1e-5 where it is used): 2e-5.  The table holds the
// issue's cases: t = 1e5 and 1e10 at df = 20, where the expansion lost 0.7
// and all of the tail, and the points on both sides of the expansion's end.
TEST(StudentTails, EveryTailAgainstR) {
  const std::vector<RegionBound> bounds = {{"beta", 90071992547}, {"hill", 90071992547}};
  for (const auto &[function, tail] : {std::pair{"t_lower", Qel_LowerTail}, {"t_upper", Qel_UpperTail},
                                       {"t_signif", Qel_TwoTailSignif}, {"t_confid", Qel_TwoTailConfid}}) {
    sweep(tail_reference::kRegions, function, (std::string("g01ebc ") + function).c_str(), bounds,
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01ebc(tail, c.arg[0], c.arg[1], &rec);
            EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1]);
            return got;
          });
  }
}

// Infinitely many degrees of freedom: the Normal tail of each kind, against
// R's pnorm (this gave NaN with success).  The Normal tail's own bounds:
// 18 units within |t| <= 3, 450 beyond.
TEST(StudentTails, InfiniteDegreesOfFreedomAreTheNormalTails) {
  const std::vector<RegionBound> bounds = {{"central", 18}, {"far", 450}};
  for (const auto &[function, tail] : {std::pair{"tinf_lower", Qel_LowerTail}, {"tinf_upper", Qel_UpperTail},
                                       {"tinf_signif", Qel_TwoTailSignif}, {"tinf_confid", Qel_TwoTailConfid}}) {
    sweep(tail_reference::kRegions, function, (std::string("g01ebc df = inf ") + function).c_str(), bounds,
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01ebc(tail, c.arg[0], INFINITY, &rec);
            EXPECT_EQ(rec.code, 0) << c.arg[0];
            return got;
          });
  }
  QelErrorRecord rec{};
  EXPECT_EQ(g01ebc(Qel_TwoTailConfid, 0.0, INFINITY, &rec), 0.0);
}

// Small |t| on both routes (beta tails below 20 degrees of freedom, Hill's
// expansion above): the confidence tail, about 2 g(0) |t|, keeps its digits
// (it is not formed as 1 - x or 1 - 2 f), and the other tails are its
// complements.  Bound: the routes' 2e-5, relative to each value.
TEST(StudentTails, SmallT) {
  for (const auto &r : qel::reference::tiny_p::kTTails) {
    const std::string where = args_text(r.t, r.df);
    QelErrorRecord rec{};
    const struct {
      Qel_TailKind tail;
      double t, expected;
    } kinds[] = {{Qel_TwoTailConfid, r.t, r.confid},
                 {Qel_TwoTailConfid, -r.t, r.confid},
                 {Qel_TwoTailSignif, r.t, r.signif},
                 {Qel_UpperTail, r.t, r.signif / 2.0},
                 {Qel_LowerTail, -r.t, r.signif / 2.0},
                 {Qel_LowerTail, r.t, 1.0 - r.signif / 2.0}};
    for (const auto &k : kinds) {
      EXPECT_NEAR(g01ebc(k.tail, k.t, r.df, &rec), k.expected, 2e-5 * k.expected) << where << " tail " << k.tail;
      EXPECT_EQ(rec.code, 0) << where;
    }
  }
}

TEST(StudentTails, EdgesAndFailures) {
  QelErrorRecord rec{};
  EXPECT_EQ(g01ebc(Qel_LowerTail, 0.0, 5.0, &rec), 0.5);
  EXPECT_EQ(g01ebc(Qel_UpperTail, 0.0, 5.0, &rec), 0.5);
  EXPECT_EQ(g01ebc(Qel_TwoTailSignif, 0.0, 5.0, &rec), 1.0);
  EXPECT_EQ(g01ebc(Qel_TwoTailConfid, 0.0, 5.0, &rec), 0.0);
  // An infinite t lies beyond every tail in either route.
  EXPECT_EQ(g01ebc(Qel_UpperTail, INFINITY, 5.0, &rec), 0.0);
  EXPECT_EQ(g01ebc(Qel_UpperTail, INFINITY, 50.0, &rec), 0.0);
  EXPECT_EQ(g01ebc(Qel_LowerTail, -INFINITY, 50.0, &rec), 0.0);
  // A NaN t passes the checks and gives NaN, in both routes.
  EXPECT_TRUE(std::isnan(g01ebc(Qel_LowerTail, kNaN, 5.0, &rec)));
  EXPECT_EQ(rec.code, 0);
  EXPECT_TRUE(std::isnan(g01ebc(Qel_LowerTail, kNaN, 50.0, &rec)));
  EXPECT_EQ(rec.code, 0);

  struct Args {
    Qel_TailKind tail = Qel_LowerTail;
    double df = 2.0;
  };
  qel::testing::check_failures(
      Args{},
      qel::testing::returning<QelErrorRecord>(0.0,
                                              [](Args &b, QelErrorRecord *r) { return g01ebc(b.tail, 1.0, b.df, r); }),
      {
          {set(&Args::tail, Qel_LowerTail - 1).set(&Args::df, 0.5),
           {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
          {set(&Args::df, 0.999),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = 0.999."}},
          {set(&Args::tail, Qel_UpperTail).set(&Args::df, kNaN),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = nan."}},
      });
}

TEST(FTails, AgainstMpmathByRoute) {
  // Each tail against min(P, 1 - P).  Beta tails (both df <= 1e5, tol
  // 5e-6): 1e-5.  The chi-square route takes the large df as
  // infinite: an approximation of relative error about 1e-3 in the far tail
  // at df = 2e5 (1.5e-3).  The cube-root approximation (both df > 1e5):
  // 5e-5.
  const std::vector<RegionBound> bounds = {{"beta", 45035996273}, {"chi", 6755399441055}, {"cube", 225179981368}};
  std::vector<RegionBound> with_near_one = bounds;
  with_near_one.push_back({"near_one", 0.25});
  for (const auto &[function, tail, bounds] :
       {std::tuple{"f_lower", Qel_LowerTail, bounds}, {"f_upper", Qel_UpperTail, with_near_one}}) {
    sweep(kRegions, function, (std::string("g01edc ") + function).c_str(), bounds, [tail](const ReferenceCase &c) {
      QelErrorRecord rec{};
      const double got = g01edc(tail, c.arg[0], c.arg[1], c.arg[2], &rec);
      EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
      return got;
    });
  }
  // The by-value worker gives the public routine's value.
  for (const auto &c : cases_of(kRegions, "f_lower")) {
    const double f = c.arg[0], df1 = c.arg[1], df2 = c.arg[2];
    for (int k = 0; k < 2; ++k) {
      QelErrorRecord rec{};
      const double got = g01edc(k == 0 ? Qel_LowerTail : Qel_UpperTail, f, df1, df2, &rec);
      int ifail = 1;
      EXPECT_EQ(qel::byval::G01EDF(k == 0 ? "l" : "U", f, df1, df2, &ifail, 1), got) << args_text(f, df1, df2);
      EXPECT_EQ(ifail, 0);
    }
  }
}

// Both tails against R (pf, lower.tail = FALSE for the upper tail) down to
// 1e-300, the public routine and the by-value worker.  The beta route (tol
// 5e-6): 1e-5 of the value.  Where a degree of freedom above 1e5 is taken as
// infinite (chi-square route) or both are (cube-root route), the table's
// scale holds the approximation's own error measured in mpmath: within
// twice it, and 1e-5.  The table holds the case f = 1e15 at (50,
// 7), whose upper tail 2.58e-52 the beta route read as 1.15e-52 from 1 - x.
TEST(FTails, EveryTailAgainstR) {
  const std::vector<RegionBound> bounds = {{"beta", 45035996273}, {"chi", 45035996273}, {"cube", 45035996273}};
  for (const auto &[function, tail, letter] :
       {std::tuple{"f_lower", Qel_LowerTail, "L"}, {"f_upper", Qel_UpperTail, "u"}}) {
    sweep(tail_reference::kRegions, function, (std::string("g01edc ") + function).c_str(), bounds,
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01edc(tail, c.arg[0], c.arg[1], c.arg[2], &rec);
            EXPECT_EQ(rec.code, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
            return got;
          });
    sweep(tail_reference::kRegions, function, (std::string("G01EDF ") + function).c_str(), bounds,
          [letter](const ReferenceCase &c) {
            int ifail = 1;
            const double got = qel::byval::G01EDF(letter, c.arg[0], c.arg[1], c.arg[2], &ifail, 1);
            EXPECT_EQ(ifail, 0) << args_text(c.arg[0], c.arg[1], c.arg[2]);
            return got;
          });
  }
  // f infinite, or so large that df1 f overflows: the whole lower tail.
  QelErrorRecord rec{};
  EXPECT_EQ(g01edc(Qel_LowerTail, INFINITY, 5.0, 7.0, &rec), 1.0);
  EXPECT_EQ(g01edc(Qel_UpperTail, INFINITY, 5.0, 7.0, &rec), 0.0);
  EXPECT_EQ(g01edc(Qel_LowerTail, 1e305, 5e4, 7.0, &rec), 1.0);
  EXPECT_EQ(rec.code, 0);
  int ifail = 1;
  EXPECT_EQ(qel::byval::G01EDF("L", INFINITY, 5.0, 7.0, &ifail, 1), 1.0);
  EXPECT_EQ(ifail, 0);
}

TEST(FTails, RouteBoundaries) {
  QelErrorRecord rec{};
  double p, q, pdf;
  // df1 = 1e5 exactly: the beta tails; one ulp above: the chi-square tail of df2/f.
  const double f = 1.3, df2 = 10.0, up = std::nextafter(1e5, 2e5);
  g01eec(1e5 * f / (1e5 * f + df2), 5e4, 5.0, 5e-6, &p, &q, &pdf, &rec);
  EXPECT_EQ(g01edc(Qel_LowerTail, f, 1e5, df2, &rec), p);
  EXPECT_EQ(g01edc(Qel_LowerTail, f, up, df2, &rec), g01ecc(Qel_UpperTail, df2 / f, df2, &rec));
  EXPECT_EQ(g01edc(Qel_UpperTail, f, df2, up, &rec), g01ecc(Qel_UpperTail, df2 * f, df2, &rec));
  int ifail = 1;
  EXPECT_EQ(qel::byval::G01EDF("u", f, up, df2, &ifail, 1), g01ecc(Qel_LowerTail, df2 / f, df2, &rec));
  // f = 0 in the beta route.
  EXPECT_EQ(g01edc(Qel_LowerTail, 0.0, 3.0, 4.0, &rec), 0.0);
  EXPECT_EQ(g01edc(Qel_UpperTail, 0.0, 3.0, 4.0, &rec), 1.0);
}

TEST(FTails, FailureTable) {
  // The checks in order: df1 and df2, then f, then the tail.
  struct Args {
    Qel_TailKind tail = Qel_LowerTail;
    double f = 1.0, df1 = 1.0, df2 = 2.0;
  };
  qel::testing::check_failures(
      Args{},
      qel::testing::returning<QelErrorRecord>(
          0.0, [](Args &b, QelErrorRecord *r) { return g01edc(b.tail, b.f, b.df1, b.df2, r); }),
      {
          {set(&Args::tail, 99).set(&Args::f, -1.0).set(&Args::df1, 0.0).set(&Args::df2, 1.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df1 must not be less than or equal to 0.0: df1 = 0."}},
          {set(&Args::tail, 99).set(&Args::f, -1.0).set(&Args::df2, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df2 must not be less than or equal to 0.0: df2 = nan."}},
          {set(&Args::tail, 99).set(&Args::f, -1.0),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, f must not be less than 0.0: f = -1."}},
          {set(&Args::tail, 99).set(&Args::f, kNaN),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, f must not be less than 0.0: f = nan."}},
          {set(&Args::tail, Qel_TwoTailSignif), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
      });
  // A beta tail below the safe range: the clamped probability, reported.
  QelErrorRecord r{};
  r.print = 0;
  EXPECT_EQ(g01edc(Qel_UpperTail, 1e6, 2000.0, 2000.0, &r), 0.0);
  EXPECT_EQ(r.code, QE_PROBAB_CLOSE_TO_TAIL);
}

TEST(FTails, WorkerFailureTable) {
  struct Args {
    const char *tail = "L";
    double f = 1.0, df1 = 1.0, df2 = 2.0;
  };
  // The by-value worker's IFAIL and printed line, and its result.
  struct Expect {
    qel::testing::WorkerFailed worker;
    double result = 0.0;
    std::string describe() const { return worker.describe(); }
  };
  const char *const far_out = " ** F is too far out into the tails for accurate calculation";
  qel::testing::check_failures<Expect>(
      Args{},
      [](Args &b, const Expect &e) {
        int ifail = -1;
        testing::internal::CaptureStdout();
        const double got = qel::byval::G01EDF(b.tail, b.f, b.df1, b.df2, &ifail, 1);
        e.worker.check({ifail, {}, testing::internal::GetCapturedStdout()});
        EXPECT_EQ(got, e.result);
      },
      {
          {set(&Args::tail, "X").set(&Args::f, -1.0).set(&Args::df1, 0.0).set(&Args::df2, 1.0),
           {{3, {}, contains(" ** On entry, DF1.le.0.0 or DF2.le.0.0: DF1 =   0.00000e+00 DF2 =   1.00000e+00")}}},
          {set(&Args::tail, "X").set(&Args::f, -1.0), {{2, {}, contains(" ** On entry, F.lt.0.0: F =  -1.00000e+00")}}},
          {set(&Args::tail, "x"), {{1, {}, contains(" ** On entry TAIL is not valid: TAIL = x")}}},
          {set(&Args::tail, "U").set(&Args::f, 1e6).set(&Args::df1, 2000.0).set(&Args::df2, 2000.0),
           {{4, {}, contains(far_out)}}},
          {set(&Args::f, 1e6).set(&Args::df1, 2000.0).set(&Args::df2, 2000.0), {{4, {}, contains(far_out)}, 1.0}},
      });
}

TEST(FTails, ExportsThroughTheHost) {
  zu::Library &lib = qel::testing::library();
  QelErrorRecord rec{};
  zu::ArgList ebc;
  ebc.i32(Qel_TwoTailSignif).f64(2.0).f64(3.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01ebc_zudl", ebc), 0.13932596855884313, 2e-6);
  EXPECT_EQ(ebc.read(), 4);
  zu::ArgList edc;
  edc.i32(Qel_UpperTail).f64(2.7).f64(5.0).f64(12.0).ptr(&rec);
  EXPECT_NEAR(lib.call<double>("g01edc_zudl", edc), 0.073647556140746959, 1e-6);
  EXPECT_EQ(edc.read(), 5);
  EXPECT_EQ(rec.code, 0);

  // The script's failure value 0 reaches the worker: the message record and
  // the exit lines are printed, and the call still returns to the script.
  int ifail = 0;
  zu::ArgList edf;
  edf.str("Q").f64(1.0).f64(2.0).f64(3.0).ptr(&ifail).i32(1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const double got = lib.call<double>("g01edf_f_zudl", edf);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 0.0);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(edf.read(), 6);
  EXPECT_NE(out.find(" ** On entry TAIL is not valid: TAIL = Q"), std::string::npos) << out;
  EXPECT_NE(out.find("G01EDF"), std::string::npos) << out;
  ifail = 1;
  zu::ArgList ok;
  ok.str("U").f64(2.7).f64(5.0).f64(12.0).ptr(&ifail).i32(1);
  EXPECT_NEAR(lib.call<double>("g01edf_f_zudl", ok), 0.073647556140746959, 1e-6);
  EXPECT_EQ(ifail, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
