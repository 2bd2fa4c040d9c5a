// The Normal distribution against mpmath's tails, density and deviates, the
// twins against each other, and the failure tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/tests/distribution_function_reference.h"
#include "foundation/worker.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::accuracy::cases_of;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::distributions::kRegions;
using qel::testing::args_text;
using qel::testing::Worst;

TEST(NormalTails, AgainstMpmath) {
  // erfc of the special functions is good to a few units in the last place;
  // scaling x by 1/sqrt 2 adds a relative error of about |x|^2 eps to the
  // far tail (x = -37.5: 1400 eps), so the bound is 1e-13 there.
  for (const auto &[function, tail] : {std::pair{"normal_lower", Qel_LowerTail}, {"normal_upper", Qel_UpperTail}}) {
    sweep(kRegions, function, (std::string("g01eac ") + function).c_str(), {{"central", 18}, {"far", 450}},
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01eac(tail, c.arg[0], &rec);
            EXPECT_EQ(rec.code, 0);
            return got;
          });
  }
  sweep(kRegions, "normal_signif", "g01eac two-tailed significance", {{"central", 450}, {"far", 450}},
        [](const ReferenceCase &c) {
          QelErrorRecord rec{};
          return g01eac(Qel_TwoTailSignif, c.arg[0], &rec);
        });
}

TEST(NormalTails, TwoTailedAndTwins) {
  for (const auto &c : cases_of(kRegions, "normal_lower")) {
    const double x = c.arg[0];
    QelErrorRecord rec{};
    const double lower = g01eac(Qel_LowerTail, x, &rec);
    const double upper = g01eac(Qel_UpperTail, x, &rec);
    const double signif = g01eac(Qel_TwoTailSignif, x, &rec);
    const double confid = g01eac(Qel_TwoTailConfid, x, &rec);
    EXPECT_NEAR(signif + confid, 1.0, 4.5e-16) << x;
    EXPECT_EQ(signif, g01eac(Qel_TwoTailSignif, -x, &rec));
    EXPECT_EQ(confid, g01eac(Qel_TwoTailConfid, -x, &rec));
    const char *letters[] = {"L", "u", "S", "c"};
    const double expected[] = {lower, upper, signif, confid};
    for (int k = 0; k < 4; ++k) {
      int ifail = 1;
      EXPECT_EQ(qel::byval::G01EAF(letters[k], x, &ifail), expected[k]);
      EXPECT_EQ(ifail, 0);
      qel::QelCodedError rec200;
      double xv = x;
      ifail = 1;
      const double r = qel::G01EAF(letters[k], 1, &xv, rec200, qel::kCodedErrorLength, &ifail);
      EXPECT_EQ(ifail, 0);
      // erf of the by-reference flavour may differ in the last place.
      EXPECT_NEAR(r, expected[k], 2.3e-16 * std::fabs(expected[k])) << letters[k] << x;
    }
    int ifail = 1;
    double xv = x;
    // Its 1/sqrt 2 is one unit in the last place low: a relative change of
    // about x^2 eps in the far lower tail.
    EXPECT_NEAR(qel::qel_normal_lower_tail_f(&xv, &ifail), lower, (1e-15 + 2.3e-16 * x * x) * lower);
    EXPECT_EQ(ifail, 0);
  }
  QelErrorRecord rec{};
  EXPECT_EQ(g01eac(Qel_LowerTail, 0.0, &rec), 0.5);
}

TEST(NormalDensity, AgainstMpmath) {
  // Beyond |x| = 3, exp(-x^2/2) carries the rounding of x^2/2 scaled by
  // x^2/2: the scale there is the value times its condition number x^2.
  sweep(kRegions, "normal_density", "qel_normal_density", {{"central", 4.5}, {"far", 1.03}},
        [](const ReferenceCase &c) { return qel::qel_normal_density(c.arg[0]); });
  for (const auto &c : cases_of(kRegions, "normal_density")) {
    const double x = c.arg[0];
    EXPECT_EQ(qel::qel_normal_density_f(&x), qel::qel_normal_density(x)) << x;
  }
  EXPECT_EQ(qel::qel_normal_density(40.0), 0.0);
  EXPECT_EQ(qel::qel_normal_density(0.0), 0.3989422804014327);
  EXPECT_TRUE(std::isnan(qel::qel_normal_density(NAN)));
}

TEST(NormalDeviates, AgainstMpmath) {
  // The rational approximations are the method's own limit: about 1e-12
  // relative for p down to 1e-20, growing beyond the range they were fitted
  // on (8e-11 at 1e-100, 2e-8 at 1e-300).
  sweep(kRegions, "normal_deviate", "g01cec", {{"median", 0}, {"central", 4503}, {"far", 112589990}},
        [](const ReferenceCase &c) {
          QelErrorRecord rec{};
          const double got = g01cec(c.arg[0], &rec);
          EXPECT_EQ(rec.code, 0);
          return got;
        });
  Worst twins("G01FAZ against g01cec");
  for (const auto &c : cases_of(kRegions, "normal_deviate")) {
    const double p = c.arg[0];
    QelErrorRecord rec{};
    const double got = g01cec(p, &rec);
    int ifail = 1;
    const double byval = qel::byval::G01FAZ(p, &ifail);
    EXPECT_EQ(ifail, 0);
    double pv = p;
    ifail = 1;
    const double byref = qel::G01FAZ(&pv, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(byval, byref);
    if (got != 0.0) twins.add(byref, got, args_text(p));
    // Symmetry, to the rounding of 1 - p and the method's accuracy (0.2 and
    // 0.8 fall on the two sides of the central region's edge).
    if (p >= 1e-5) {
      EXPECT_NEAR(g01cec(1 - p, &rec), -got, 2e-12 * std::fabs(got) + 2.3e-16 / p);
    }
  }
  twins.expect_within(1e-15);
  QelErrorRecord rec{};
  EXPECT_EQ(g01cec(0.5, &rec), 0.0);
  EXPECT_NEAR(g01cec(0.975, &rec), 1.959964, 1e-6);
  EXPECT_NEAR(g01cec(0.3, &rec), -0.5244005, 1e-7);
  EXPECT_NEAR(g01cec(0.85, &rec), 1.0364334, 1e-7);
  EXPECT_NEAR(g01cec(0.99, &rec), 2.3263479, 1e-7);
}

TEST(NormalDeviates, TailsOfG01facAndG01faf) {
  struct Row {
    Qel_TailKind tail;
    const char *letter;
    double p;
    double want;
  } rows[] = {{Qel_LowerTail, "L", 0.975, 1.959963984540054},
              {Qel_UpperTail, "U", 0.975, -1.959963984540054},
              {Qel_TwoTailSignif, "s", 0.05, 1.959963984540054},
              {Qel_TwoTailConfid, "C", 0.95, 1.959963984540054}};
  for (const auto &r : rows) {
    QelErrorRecord rec{};
    const double got = g01fac(r.tail, r.p, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_NEAR(got, r.want, 1e-12 * 1.96);
    qel::QelCodedError errbuf;
    int ifail = 1;
    double p = r.p;
    EXPECT_NEAR(qel::G01FAF(r.letter, 1, &p, errbuf, qel::kCodedErrorLength, &ifail), got, 1e-15);
    EXPECT_EQ(ifail, 0);
  }
}

// The two-tailed significance deviate where p/2 would be rounded (p below
// twice the smallest normal number): R's qnorm(log(p) - log(2), log.p =
// TRUE, lower.tail = FALSE).  Bound: the rational approximation's accuracy
// this far out (a few parts in 1e8).
TEST(NormalDeviates, SignificanceOfSubnormalProbabilities) {
  const struct {
    double p, want;
  } rows[] = {{1.5e-323, 38.456870800437038}, {1e-310, 37.681446803061256}, {4e-308, 37.522219567524061}};
  for (const auto &r : rows) {
    QelErrorRecord rec{};
    const double got = g01fac(Qel_TwoTailSignif, r.p, &rec);
    EXPECT_EQ(rec.code, 0) << r.p;
    EXPECT_NEAR(got, r.want, 5e-8 * r.want) << r.p;
    qel::QelCodedError errbuf;
    int ifail = 1;
    double p = r.p;
    EXPECT_NEAR(qel::G01FAF("S", 1, &p, errbuf, qel::kCodedErrorLength, &ifail), r.want, 5e-8 * r.want) << r.p;
    EXPECT_EQ(ifail, 0) << r.p;
  }
}

TEST(NormalFailures, PublicRoutines) {
  struct P {
    double p = 0.5;
  };
  qel::testing::check_failures(
      P{}, qel::testing::returning<QelErrorRecord>(0.0, [](P &a, QelErrorRecord *rec) { return g01cec(a.p, rec); }),
      {
          {set(&P::p, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, p must not be less than or equal to 0.0: p = 0."}},
          {set(&P::p, NAN), {QE_REAL_ARG_LE}},
          {set(&P::p, 1.0),
           {QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = 1."}},
      });
  struct Tail {
    int tail = Qel_LowerTail;
    double arg = 0.5;
  };
  qel::testing::check_failures(
      Tail{},
      qel::testing::returning<QelErrorRecord>(0.0,
                                              [](Tail &a, QelErrorRecord *rec) { return g01fac(a.tail, a.arg, rec); }),
      {
          {set(&Tail::tail, 9).set(&Tail::arg, 1.5),
           {QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = 1.5."}},
          {set(&Tail::tail, 1333), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
          {set(&Tail::tail, Qel_TwoTailSignif).set(&Tail::arg, 4.9e-324), {QE_INTERNAL_ERROR}},
      });
  // The two-tailed confidence deviate of a p whose 1 + p rounds to 2 is
  // formed from (1 - p)/2 = 2^-54: R's qnorm(2^-54, lower.tail = FALSE).
  QelErrorRecord rec{};
  EXPECT_NEAR(g01fac(Qel_TwoTailConfid, 1 - 1e-16, &rec), 8.2923610758135951, 1e-12 * 8.3);
  EXPECT_EQ(rec.code, 0);
  qel::testing::check_failures(Tail{},
                               qel::testing::returning<QelErrorRecord>(
                                   0.0, [](Tail &a, QelErrorRecord *rec) { return g01eac(a.tail, a.arg, rec); }),
                               {
                                   {set(&Tail::tail, 1333), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
                               });
}

TEST(NormalFailures, HandlerCalledOnceOnSuccess) {
  static int calls = 0;
  static int last_code = -1;
  calls = 0;
  QelErrorRecord rec{};
  rec.handler = [](const char *, int code, const char *routine) {
    ++calls;
    last_code = code;
    EXPECT_STREQ(routine, "g01cec");
  };
  g01cec(0.3, &rec);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last_code, 0);
}

TEST(NormalFailures, Workers) {
  int ifail = 1;
  EXPECT_EQ(qel::byval::G01FAZ(0.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 1);
  double p = NAN;
  ifail = 1;
  EXPECT_EQ(qel::G01FAZ(&p, &ifail), 0.0);
  EXPECT_EQ(ifail, 1);

  qel::QelCodedError errbuf;
  double x = 0.5;
  ifail = 1;
  EXPECT_EQ(qel::G01EAF("x", 1, &x, errbuf, qel::kCodedErrorLength, &ifail), 0.0);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(errbuf, 31), "G01EAF     1 99999     1 x     ");
  ifail = 1;
  EXPECT_EQ(qel::byval::G01EAF("q", 0.5, &ifail), 0.0);
  EXPECT_EQ(ifail, 1);

  // G01FAF tests TAIL before p.
  p = 2.0;
  ifail = 1;
  EXPECT_EQ(qel::G01FAF("x", 1, &p, errbuf, qel::kCodedErrorLength, &ifail), 0.0);
  EXPECT_EQ(ifail, 1);
  ifail = 1;
  EXPECT_EQ(qel::G01FAF("L", 1, &p, errbuf, qel::kCodedErrorLength, &ifail), 0.0);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(std::string(errbuf, 38), "G01FAF     2 99998     1   0.20000E+01");
}

TEST(NormalFailures, WorkerMessagesPrintedWhenAsked) {
  qel::QelCodedError errbuf;
  double p = -1.0;
  int ifail = -1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  qel::G01FAF("U", 1, &p, errbuf, qel::kCodedErrorLength, &ifail);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(ifail, 2);
  EXPECT_NE(out.find(" ** On entry, P .le. 0.0 or P .ge. 1.0: P =  -0.10000E+01."), std::string::npos) << out;
  ifail = -1;
  testing::internal::CaptureStdout();
  qel::byval::G01EAF("z", 0.0, &ifail);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find(" ** On entry, TAIL is an invalid character : TAIL = z"), std::string::npos) << text;
}

}  // namespace QEL_UNITY_ID
}  // namespace
