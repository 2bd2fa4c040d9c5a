// Student's t and F tail probabilities against R's pt and pf, by route
// (beta tails, Hill's expansion, chi-square tails, cube-root
// approximation); the route boundaries; the failure tables; the F worker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/tests/reference_values_t_f.h"
#include "platform/testing/accuracy.h"
#include "platform/testing/worst_case.h"
#include "testing.h"

namespace {

using qel::accuracy::cases_of;
using qel::accuracy::RegionBound;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::t_f::kRegions;
using qel::testing::args_text;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(StudentTails, AgainstMpmathByRoute) {
  // Each tail is measured against min(P, 1 - P): a probability that rounds
  // to 1 - tiny is judged by its complement.  Beta tails (df < 20, tol
  // 1e-5) and Hill's expansion (df >= 20, |t| <= 10): 2e-5 of it.  Far out
  // (t = 300) the expansion keeps only a few per cent, its limit: 0.05.
  // Within 2^-36 of 1 the result must be the correctly rounded value.
  const RegionBound beta{"beta", 90071992547}, hill{"hill", 90071992547}, far{"hill_far", 225179981368524},
      near_one{"near_one", 0.25};
  const struct {
    const char *function;
    Qel_TailKind tail;
    std::vector<RegionBound> bounds;
  } tails[] = {{"t_lower", Qel_LowerTail, {beta, hill, far, near_one}},
               {"t_upper", Qel_UpperTail, {beta, hill, far, near_one}},
               {"t_signif", Qel_TwoTailSignif, {beta, hill, far, near_one}},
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

  struct Bad {
    Qel_TailKind tail;
    double df;
    int code;
    const char *message;
  };
  const Bad bad[] = {
      {Qel_LowerTail - 1, 0.5, QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter tail had an illegal value."},
      {Qel_LowerTail, 0.999, QE_REAL_ARG_LT,
       "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = 0.999."},
      {Qel_UpperTail, kNaN, QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, df must not be less than 1.0: df = nan."},
  };
  for (const Bad &b : bad) {
    QelErrorRecord r{};
    r.print = 0;
    EXPECT_EQ(g01ebc(b.tail, 1.0, b.df, &r), 0.0);
    EXPECT_EQ(r.code, b.code);
    EXPECT_STREQ(r.message, b.message);
  }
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
  struct Bad {
    Qel_TailKind tail;
    double f, df1, df2;
    int code;
    const char *message;
  };
  const Bad bad[] = {
      {99, -1.0, 0.0, 1.0, QE_REAL_ARG_LE,
       "QE_REAL_ARG_LE:\n  On entry, df1 must not be less than or equal to 0.0: df1 = 0."},
      {99, -1.0, 1.0, kNaN, QE_REAL_ARG_LE,
       "QE_REAL_ARG_LE:\n  On entry, df2 must not be less than or equal to 0.0: df2 = nan."},
      {99, -1.0, 1.0, 2.0, QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, f must not be less than 0.0: f = -1."},
      {99, kNaN, 1.0, 2.0, QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, f must not be less than 0.0: f = nan."},
      {Qel_TwoTailSignif, 1.0, 1.0, 2.0, QE_BAD_PARAM,
       "QE_BAD_PARAM:\n  On entry, parameter tail had an illegal value."},
  };
  for (const Bad &b : bad) {
    QelErrorRecord r{};
    r.print = 0;
    EXPECT_EQ(g01edc(b.tail, b.f, b.df1, b.df2, &r), 0.0);
    EXPECT_EQ(r.code, b.code);
    EXPECT_STREQ(r.message, b.message);
  }
  // A beta tail below the safe range: the clamped probability, reported.
  QelErrorRecord r{};
  r.print = 0;
  EXPECT_EQ(g01edc(Qel_UpperTail, 1e6, 2000.0, 2000.0, &r), 0.0);
  EXPECT_EQ(r.code, QE_PROBAB_CLOSE_TO_TAIL);
}

TEST(FTails, WorkerFailureTable) {
  struct Bad {
    const char *tail;
    double f, df1, df2;
    int ifail;
    double result;
    const char *line;
  };
  const Bad bad[] = {
      {"X", -1.0, 0.0, 1.0, 3, 0.0, " ** On entry, DF1.le.0.0 or DF2.le.0.0: DF1 =   0.00000e+00 DF2 =   1.00000e+00"},
      {"X", -1.0, 1.0, 2.0, 2, 0.0, " ** On entry, F.lt.0.0: F =  -1.00000e+00"},
      {"x", 1.0, 1.0, 2.0, 1, 0.0, " ** On entry TAIL is not valid: TAIL = x"},
      {"U", 1e6, 2000.0, 2000.0, 4, 0.0, " ** F is too far out into the tails for accurate calculation"},
      {"L", 1e6, 2000.0, 2000.0, 4, 1.0, " ** F is too far out into the tails for accurate calculation"},
  };
  for (const Bad &b : bad) {
    int ifail = -1;
    testing::internal::CaptureStdout();
    const double got = qel::byval::G01EDF(b.tail, b.f, b.df1, b.df2, &ifail, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ifail, b.ifail);
    EXPECT_EQ(got, b.result);
    EXPECT_NE(out.find(b.line), std::string::npos) << out;
  }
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

}  // namespace
