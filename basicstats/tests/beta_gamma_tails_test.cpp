// Beta, chi-square and gamma tail probabilities against R's pbeta, dbeta,
// pchisq and pgamma; the workers against the public routines; the failure
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/tests/accuracy_check.h"
#include "basicstats/tests/distribution_reference.h"
#include "failure_table.h"
#include "foundation/worker.h"

namespace {

using qel::testing::set;

using qel::distribution_reference::kBetaDensity;
using qel::distribution_reference::kBetaTails;
using qel::distribution_reference::kChiSquareTails;
using qel::distribution_reference::kGammaTails;
using qel::testing::args_text;
using qel::testing::Worst;

struct BetaResult {
  double p = -1, q = -1, pdf = -1;
};

TEST(BetaTails, AgainstR) {
  // With tol = 0 the series runs to 10 eps.  The density term is formed from
  // logarithms whose own rounding moves the result by their size times eps:
  // the bound is 4 eps (|ln Gamma(a)| + |ln Gamma(b)| + |ln Gamma(a + b)| +
  // |a ln x| + |b ln(1 - x)|) + 1e-14 relative, per case.  Where the
  // series' ratio stays near 1 the routine warns (QE_RES_NOT_ACC) and still
  // gives the value; where R's smaller tail underflows it reports
  // QE_PROBAB_CLOSE_TO_TAIL with 0 and 1.
  Worst tails("g01eec p, q (error / per-case bound)"), density("g01eec pdf (error / per-case bound)");
  Worst raw("g01eec p, q"), raw_pdf("g01eec pdf");
  for (std::size_t k = 0; k < std::size(kBetaTails); ++k) {
    const auto &c = kBetaTails[k];
    const double x = c.arg[0], a = c.arg[1], b = c.arg[2];
    BetaResult r;
    QelErrorRecord rec{};
    g01eec(x, a, b, 0.0, &r.p, &r.q, &r.pdf, &rec);
    const double smaller = std::fmin(c.value[0], c.value[1]);
    if (smaller < 1e-300) {
      EXPECT_EQ(rec.code, QE_PROBAB_CLOSE_TO_TAIL) << args_text(x, a, b);
      EXPECT_EQ(r.p, c.value[0] < 0.5 ? 0.0 : 1.0);
      continue;
    }
    EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC) << args_text(x, a, b) << rec.message;
    const double cond = std::fabs(std::lgamma(a)) + std::fabs(std::lgamma(b)) + std::fabs(std::lgamma(a + b)) +
                        std::fabs(a * std::log(x)) + std::fabs(b * std::log1p(-x));
    const double bound = 4 * 2.22e-16 * cond + 1e-14;
    tails.add(qel::testing::relative_error(r.p, c.value[0]) / bound, 0.0, "p" + args_text(x, a, b));
    tails.add(qel::testing::relative_error(r.q, c.value[1]) / bound, 0.0, "q" + args_text(x, a, b));
    density.add(qel::testing::relative_error(r.pdf, kBetaDensity[k].value[0]) / bound, 0.0, args_text(x, a, b));
    raw.add(r.p, c.value[0], "p" + args_text(x, a, b));
    raw.add(r.q, c.value[1], "q" + args_text(x, a, b));
    raw_pdf.add(r.pdf, kBetaDensity[k].value[0], args_text(x, a, b));
  }
  raw.report();
  raw_pdf.report();
  tails.expect_within(1.0);
  density.expect_within(1.0);
}

TEST(BetaTails, WorkersMatchThePublicRoutine) {
  for (const auto &c : kBetaTails) {
    double x = c.arg[0], a = c.arg[1], b = c.arg[2], tol = 0.0;
    BetaResult pub, val, ref;
    QelErrorRecord rec{};
    g01eec(x, a, b, tol, &pub.p, &pub.q, &pub.pdf, &rec);
    // The workers' failure numbers follow the public routine's codes.
    const int expected = rec.code == QE_PROBAB_CLOSE_TO_TAIL ? 4 : rec.code == QE_RES_NOT_ACC ? 3 : 0;
    int ifail = 1;
    EXPECT_EQ(qel::byval::G01EEF(x, a, b, tol, &val.p, &val.q, &val.pdf, &ifail), expected);
    EXPECT_EQ(ifail, expected);
    qel::QelCodedError errbuf;
    ifail = 1;
    qel::G01EEF(&x, &a, &b, &tol, &ref.p, &ref.q, &ref.pdf, errbuf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, expected);
    EXPECT_EQ(val.p, pub.p);
    EXPECT_EQ(val.q, pub.q);
    EXPECT_EQ(val.pdf, pub.pdf);
    // The by-reference ln Gamma and 2 pi differ in the last digits.
    const double tolerance = 1e-13 + (a + b) * 1e-15;
    EXPECT_NEAR(ref.p, pub.p, tolerance * pub.p) << args_text(x, a, b);
    EXPECT_NEAR(ref.q, pub.q, tolerance * pub.q) << args_text(x, a, b);
    EXPECT_NEAR(ref.pdf, pub.pdf, tolerance * pub.pdf) << args_text(x, a, b);
  }
}

TEST(BetaTails, EdgeCases) {
  BetaResult r;
  QelErrorRecord rec{};
  g01eec(0.0, 2.0, 3.0, 0.0, &r.p, &r.q, &r.pdf, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(r.p, 0.0);
  EXPECT_EQ(r.q, 1.0);
  EXPECT_EQ(r.pdf, 0.0);
  g01eec(1.0, 0.5, 7.0, 0.0, &r.p, &r.q, &r.pdf, &rec);
  EXPECT_EQ(r.p, 1.0);
  EXPECT_EQ(r.q, 0.0);
  EXPECT_EQ(r.pdf, 0.0);
  // Symmetry for a = b.
  BetaResult s;
  g01eec(0.3, 4.5, 4.5, 0.0, &r.p, &r.q, &r.pdf, &rec);
  g01eec(0.7, 4.5, 4.5, 0.0, &s.p, &s.q, &s.pdf, &rec);
  EXPECT_NEAR(r.p, s.q, 1e-15);
  // a = 1e6 is accepted, one step above it is not.
  g01eec(0.5, 1e6, 1e6, 0.0, &r.p, &r.q, &r.pdf, &rec);
  EXPECT_NE(rec.code, QE_REAL_ARG_GT);
  EXPECT_NEAR(r.p, 0.5, 1e-3);
  // A tolerance outside [10 eps, 1) is replaced and reports nothing.
  for (double tol : {-1.0, 0.0, 1.0, 5.0, 1e-300}) {
    g01eec(0.3, 2.0, 3.0, tol, &s.p, &s.q, &s.pdf, &rec);
    EXPECT_EQ(rec.code, 0) << tol;
    EXPECT_NEAR(s.p, kBetaTails[0].value[0], 1e-14);
  }
  // A coarse tolerance still gives its accuracy.
  g01eec(0.3, 2.0, 3.0, 1e-4, &s.p, &s.q, &s.pdf, &rec);
  EXPECT_NEAR(s.p, kBetaTails[0].value[0], 1e-4 * s.p);
  // Far below the mean the lower tail underflows.
  for (double x : {1e-8, 0.999999}) {
    g01eec(x, 100.0, 100.0, 0.0, &r.p, &r.q, &r.pdf, &rec);
    EXPECT_EQ(rec.code, QE_PROBAB_CLOSE_TO_TAIL) << x;
    EXPECT_STREQ(rec.message, "QE_PROBAB_CLOSE_TO_TAIL:\n  The probability is too close to 0.0 or 1.0.");
    EXPECT_EQ(r.p, x < 0.5 ? 0.0 : 1.0);
    EXPECT_EQ(r.q, 1.0 - r.p);
    EXPECT_EQ(r.pdf, 0.0);
    int ifail = 1;
    qel::byval::G01EEF(x, 100.0, 100.0, 0.0, &r.p, &r.q, &r.pdf, &ifail);
    EXPECT_EQ(ifail, 4);
  }
}

TEST(BetaTails, Failures) {
  struct Args {
    double x = 0.5, a = 1, b = 1;
  };
  // The public routine's report, and IFAIL of both workers.
  struct Expect {
    qel::testing::Reported report;
    int ifail;
  };
  qel::testing::check_failures<Expect>(
      Args{},
      [](Args &r, const Expect &e) {
        SCOPED_TRACE(args_text(r.x, r.a, r.b));
        BetaResult out;
        QelErrorRecord rec{};
        g01eec(r.x, r.a, r.b, 0.0, &out.p, &out.q, &out.pdf, &rec);
        e.report.check(rec);
        EXPECT_EQ(out.p, -1);
        EXPECT_EQ(out.q, -1);
        EXPECT_EQ(out.pdf, -1);
        int ifail = 1;
        EXPECT_EQ(qel::byval::G01EEF(r.x, r.a, r.b, 0.0, &out.p, &out.q, &out.pdf, &ifail), e.ifail);
        EXPECT_EQ(ifail, e.ifail);
        qel::QelCodedError errbuf;
        double x = r.x, a = r.a, b = r.b, tol = 0.0;
        ifail = 1;
        qel::G01EEF(&x, &a, &b, &tol, &out.p, &out.q, &out.pdf, errbuf, qel::kCodedErrorLength, &ifail);
        EXPECT_EQ(ifail, e.ifail);
        EXPECT_EQ(out.p, -1);
      },
      {
          {set(&Args::x, -0.5),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0.0: x = -0.5."}, 1}},
          {set(&Args::x, NAN), {{QE_REAL_ARG_LT}, 1}},
          {set(&Args::x, 1.5),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than 1.0: x = 1.5."}, 1}},
          {set(&Args::a, 0.0),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = 0."}, 2}},
          {set(&Args::a, NAN), {{QE_REAL_ARG_LE}, 2}},
          {set(&Args::b, -2.0),
           {{QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = -2."}, 2}},
          {set(&Args::b, NAN), {{QE_REAL_ARG_LE}, 2}},
          {set(&Args::a, std::nextafter(1e6, 2e6)),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, a must not be greater than 1.0e6: a = 1e+06."}, 2}},
          {set(&Args::b, 2e6),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, b must not be greater than 1.0e6: b = 2e+06."}, 2}},
      });
  qel::QelCodedError errbuf;
  double x = 0.5, a = -1.0, b = 3.0, tol = 0.0, p, q, pdf;
  int ifail = 1;
  qel::G01EEF(&x, &a, &b, &tol, &p, &q, &pdf, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(std::string(errbuf, 52), "G01EEF     2 99998     2  -0.10000E+01   0.30000E+01");
}

TEST(ChiSquareTails, AgainstR) {
  // s14bac is asked for 5e-6: that, not the rounding, bounds the error.
  Worst worst("g01ecc");
  for (const auto &c : kChiSquareTails) {
    const double x = c.arg[0], df = c.arg[1];
    for (int t = 0; t < 2; ++t) {
      QelErrorRecord rec{};
      const double got = g01ecc(t == 0 ? Qel_LowerTail : Qel_UpperTail, x, df, &rec);
      EXPECT_EQ(rec.code, 0);
      if (c.value[t] >= 1e-300) worst.add(got, c.value[t], (t == 0 ? "lower" : "upper") + args_text(x, df));
      int ifail = 1;
      EXPECT_EQ(qel::byval::G01ECF(t == 0 ? "l" : "Upper", x, df, &ifail), got);
      EXPECT_EQ(ifail, 0);
      qel::QelCodedError errbuf;
      double xv = x, dv = df;
      ifail = 1;
      const double r = qel::G01ECF(t == 0 ? "Lower" : "u", 5, &xv, &dv, errbuf, qel::kCodedErrorLength, &ifail);
      EXPECT_EQ(ifail, 0);
      EXPECT_NEAR(r, got, 1e-6 * got) << args_text(x, df);
    }
  }
  worst.expect_within(5e-6);
  QelErrorRecord rec{};
  EXPECT_EQ(g01ecc(Qel_LowerTail, 0.0, 3.0, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(g01ecc(Qel_UpperTail, 0.0, 3.0, &rec), 1.0);
}

TEST(GammaTails, AgainstR) {
  // tol 0: s14bac's own smallest tolerance.
  Worst worst("g01efc");
  for (const auto &c : kGammaTails) {
    const double g = c.arg[0], a = c.arg[1], b = c.arg[2];
    for (int t = 0; t < 2; ++t) {
      QelErrorRecord rec{};
      const double got = g01efc(t == 0 ? Qel_LowerTail : Qel_UpperTail, g, a, b, &rec);
      EXPECT_EQ(rec.code, 0);
      if (c.value[t] >= 1e-300) worst.add(got, c.value[t], (t == 0 ? "lower" : "upper") + args_text(g, a, b));
    }
  }
  worst.expect_within(2e-14);
}

TEST(ChiSquareAndGamma, Failures) {
  // Each routine's checks in order: a row with several wrong arguments is
  // reported for the first of them.
  struct Ecc {
    int tail = Qel_LowerTail;
    double x = 1, df = 2;
  };
  qel::testing::check_failures(
      Ecc{},
      qel::testing::returning<QelErrorRecord>(
          0.0, [](Ecc &r, QelErrorRecord *rec) { return g01ecc(r.tail, r.x, r.df, rec); }),
      {
          {set(&Ecc::tail, 9).set(&Ecc::x, -1.0),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, x must not be less than 0.0: x = -1."}},
          {set(&Ecc::x, NAN), {QE_REAL_ARG_LT}},
          {set(&Ecc::tail, 9).set(&Ecc::df, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, df must not be less than or equal to 0.0: df = 0."}},
          {set(&Ecc::tail, Qel_UpperTail).set(&Ecc::df, NAN), {QE_REAL_ARG_LE}},
          {set(&Ecc::tail, Qel_TwoTailSignif), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
      });
  struct Efc {
    int tail = Qel_LowerTail;
    double g = 1, a = 2, b = 1;
  };
  qel::testing::check_failures(
      Efc{},
      qel::testing::returning<QelErrorRecord>(
          0.0, [](Efc &r, QelErrorRecord *rec) { return g01efc(r.tail, r.g, r.a, r.b, rec); }),
      {
          {set(&Efc::tail, 9).set(&Efc::g, -1.0), {QE_BAD_PARAM, qel::testing::illegal_parameter("tail")}},
          {set(&Efc::g, -1.0), {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, g must not be less than 0.0: g = -1."}},
          {set(&Efc::a, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, a must not be less than or equal to 0.0: a = 0."}},
          {set(&Efc::tail, Qel_UpperTail).set(&Efc::b, -1.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, b must not be less than or equal to 0.0: b = -1."}},
          {set(&Efc::tail, Qel_UpperTail).set(&Efc::b, NAN), {QE_REAL_ARG_LE}},
      });
  // Workers: x, then df, then TAIL.
  struct WorkerRow {
    const char *tail;
    double x, df;
    int ifail;
  } wrows[] = {{"Q", -1, 0, 2}, {"Q", 1, 0, 3}, {"Q", 1, 1, 1}, {"l", NAN, 1, 2}, {"u", 1, NAN, 3}};
  for (const auto &r : wrows) {
    int ifail = 1;
    EXPECT_EQ(qel::byval::G01ECF(r.tail, r.x, r.df, &ifail), 0.0);
    EXPECT_EQ(ifail, r.ifail);
    qel::QelCodedError errbuf;
    double x = r.x, df = r.df;
    ifail = 1;
    EXPECT_EQ(qel::G01ECF(r.tail, 1, &x, &df, errbuf, qel::kCodedErrorLength, &ifail), 0.0);
    EXPECT_EQ(ifail, r.ifail);
  }
  qel::QelCodedError errbuf;
  double x = -2.5, df = 1;
  int ifail = 1;
  qel::G01ECF("L", 1, &x, &df, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(std::string(errbuf, 38), "G01ECF     2 99999     1  -2.50000E+00");
}

}  // namespace

namespace {

TEST(BetaTails, WorkerMessagesPrintedWhenAsked) {
  double x = 0.5, a = 3.0, b = 2e6, tol = 0.0, p, q, pdf;
  qel::QelCodedError errbuf;
  int ifail = -1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  qel::G01EEF(&x, &a, &b, &tol, &p, &q, &pdf, errbuf, qel::kCodedErrorLength, &ifail);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(ifail, 2);
  EXPECT_NE(out.find(" ** On entry A or B is too large:"), std::string::npos) << out;
  EXPECT_NE(out.find("    A =   0.30000E+01, B =   0.20000E+07."), std::string::npos) << out;
  ifail = -1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(qel::byval::G01EEF(0.5, 0.0, 1.0, 0.0, &p, &q, &pdf, &ifail), 2);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find(" ** On entry A.le.0.0 or B.le.0.0: A =   0.00000e+00 B =   1.00000e+00"), std::string::npos)
      << text;
}

TEST(ChiSquareTailsDeathTest, EmptyTailEndsTheProcess) {
  double x = 1.0, df = 1.0;
  qel::QelCodedError errbuf;
  int ifail = 1;
  EXPECT_EXIT(qel::G01ECF("L", 0, &x, &df, errbuf, qel::kCodedErrorLength, &ifail), testing::ExitedWithCode(1),
              "shorter than dummy arg");
}

}  // namespace
