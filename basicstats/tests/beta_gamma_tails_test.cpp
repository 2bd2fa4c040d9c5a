// Beta, chi-square and gamma tail probabilities and the beta density
// against mpmath; the workers against the public routines; the failure
// tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/tests/beta_crawl_reference.h"
#include "basicstats/tests/distribution_function_reference.h"
#include "basicstats/tests/t_f_beta_tail_reference.h"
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

struct BetaResult {
  double p = -1, q = -1, pdf = -1;
};

// Arguments where the smaller tail is below 1e-300 (I_0.3(1e5, 2e5) is
// about 1.3e-340): the routine reports it too close to 0 or 1.
constexpr double kCloseToTail[][3] = {{0.3, 1e5, 2e5}};

// The table's beta cases and the ones too close to a tail.
std::vector<std::array<double, 3>> beta_arguments() {
  std::vector<std::array<double, 3>> out;
  for (const auto &c : cases_of(kRegions, "beta_lower")) out.push_back({c.arg[0], c.arg[1], c.arg[2]});
  for (const auto &a : kCloseToTail) out.push_back({a[0], a[1], a[2]});
  return out;
}

TEST(BetaTails, AgainstMpmath) {
  // With tol = 0 the series runs to 10 eps.  The density term is formed from
  // logarithms whose own rounding moves the result by their size times eps:
  // each case's scale is |value| (terms + 1e-14 / (4 * 2.22e-16)), terms =
  // |ln Gamma(a)| + |ln Gamma(b)| + |ln Gamma(a + b)| + |a ln x| +
  // |b ln(1 - x)|, so that 4 units of 2.22e-16 (3.99 of 2^-52) are the bound
  // 4 * 2.22e-16 terms + 1e-14 relative.  Where the series' ratio stays near
  // 1 the routine warns (QE_RES_NOT_ACC) and still gives the value.
  const char *functions[] = {"beta_lower", "beta_upper", "beta_density"};
  for (int k = 0; k < 3; ++k) {
    sweep(kRegions, functions[k], (std::string("g01eec ") + functions[k]).c_str(), {{"series", 3.99}},
          [k](const ReferenceCase &c) {
            BetaResult r;
            QelErrorRecord rec{};
            g01eec(c.arg[0], c.arg[1], c.arg[2], 0.0, &r.p, &r.q, &r.pdf, &rec);
            EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC)
                << args_text(c.arg[0], c.arg[1], c.arg[2]) << rec.message;
            return k == 0 ? r.p : k == 1 ? r.q : r.pdf;
          });
  }
  // Where the smaller tail underflows the routine reports
  // QE_PROBAB_CLOSE_TO_TAIL with 0 and 1.
  for (const auto &a : kCloseToTail) {
    BetaResult r;
    QelErrorRecord rec{};
    g01eec(a[0], a[1], a[2], 0.0, &r.p, &r.q, &r.pdf, &rec);
    EXPECT_EQ(rec.code, QE_PROBAB_CLOSE_TO_TAIL) << args_text(a[0], a[1], a[2]);
    EXPECT_EQ(r.p, 0.0);
  }
}

// Both tails against R (pbeta, lower.tail = FALSE for the upper tail) down
// to 1e-300, at the points where each tail of each shape pair is 0.4 to
// 1e-300: the public routine and the by-value worker, to the envelope of
// the logarithms that form the density term (as above).
TEST(BetaTails, BothTailsAgainstR) {
  namespace tail_reference = qel::reference::t_f_beta_tail;
  // GCC 12 false positive on the inlined std::string operations of the
  // routine names (GCC PR 105651 / 105329 / 106199 family).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (int k = 0; k < 2; ++k) {
    const char *function = k == 0 ? "beta_lower" : "beta_upper";
    sweep(tail_reference::kRegions, function, (std::string("g01eec ") + function).c_str(), {{"series", 3.99}},
          [k](const ReferenceCase &c) {
            BetaResult r;
            QelErrorRecord rec{};
            g01eec(c.arg[0], c.arg[1], c.arg[2], 0.0, &r.p, &r.q, &r.pdf, &rec);
            EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC) << args_text(c.arg[0], c.arg[1], c.arg[2]);
            return k == 0 ? r.p : r.q;
          });
    sweep(tail_reference::kRegions, function, (std::string("G01EEF ") + function).c_str(), {{"series", 3.99}},
          [k](const ReferenceCase &c) {
            BetaResult r;
            int ifail = 1;
            qel::byval::G01EEF(c.arg[0], c.arg[1], c.arg[2], 0.0, &r.p, &r.q, &r.pdf, &ifail);
            EXPECT_TRUE(ifail == 0 || ifail == 3) << args_text(c.arg[0], c.arg[1], c.arg[2]);
            return k == 0 ? r.p : r.q;
          });
  }
#pragma GCC diagnostic pop
}

// One small and one large shape with x a few times beyond the mean (and
// mirrored): the series the orientation rule picks would need millions of
// terms, the other tail's converges in a few dozen and its complement is
// taken, in the public routine and both workers.  At tol 1e-10 the
// complement meets the tolerance: success.  At tol 0 (10 eps) the values
// still reach the generator's bound (the complement's rounding); where
// that rounding, eps P/Q, exceeds 10 eps the tolerance is out of reach and
// may be reported as such (419, IFAIL 3).
TEST(BetaTails, SmallShapeWithLargeShape) {
  for (const double tol : {1e-10, 0.0}) {
    for (const auto &r : qel::reference::beta_crawl::kRows) {
      const std::string where = args_text(r.x, r.a, r.b) + " tol " + std::to_string(tol);
      BetaResult got[3];
      QelErrorRecord rec{};
      rec.print = 0;
      g01eec(r.x, r.a, r.b, tol, &got[0].p, &got[0].q, &got[0].pdf, &rec);
      int by_value = 1, by_ref = 1;
      qel::byval::G01EEF(r.x, r.a, r.b, tol, &got[1].p, &got[1].q, &got[1].pdf, &by_value);
      double x = r.x, a = r.a, b = r.b, t = tol;
      qel::QelCodedError errbuf;
      qel::G01EEF(&x, &a, &b, &t, &got[2].p, &got[2].q, &got[2].pdf, errbuf, qel::kCodedErrorLength, &by_ref);
      if (tol > 0.0) {
        EXPECT_EQ(rec.code, 0) << where;
        EXPECT_EQ(by_value, 0) << where;
        EXPECT_EQ(by_ref, 0) << where;
      } else {
        EXPECT_TRUE(rec.code == 0 || rec.code == QE_RES_NOT_ACC) << where;
        EXPECT_TRUE(by_value == 0 || by_value == 3) << where;
        EXPECT_TRUE(by_ref == 0 || by_ref == 3) << where;
      }
      const double rel = r.rel + tol;
      for (const BetaResult &g : got) {
        EXPECT_NEAR(g.p, r.p, rel * r.p) << where;
        EXPECT_NEAR(g.q, r.q, rel * r.q) << where;
      }
    }
  }
}

TEST(BetaTails, WorkersMatchThePublicRoutine) {
  for (const auto &c : beta_arguments()) {
    double x = c[0], a = c[1], b = c[2], tol = 0.0;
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
  // I_0.3(2, 3) = 0.3483 exactly.
  for (double tol : {-1.0, 0.0, 1.0, 5.0, 1e-300}) {
    g01eec(0.3, 2.0, 3.0, tol, &s.p, &s.q, &s.pdf, &rec);
    EXPECT_EQ(rec.code, 0) << tol;
    EXPECT_NEAR(s.p, 0.3483, 1e-14);
  }
  // A coarse tolerance still gives its accuracy.
  g01eec(0.3, 2.0, 3.0, 1e-4, &s.p, &s.q, &s.pdf, &rec);
  EXPECT_NEAR(s.p, 0.3483, 1e-4 * s.p);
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

TEST(ChiSquareTails, AgainstMpmath) {
  // s14bac is asked for 5e-6: that, not the rounding, bounds the error
  // (5e-6 relative: 22517998136 units).
  for (const auto &[function, tail] : {std::pair{"chisq_lower", Qel_LowerTail}, {"chisq_upper", Qel_UpperTail}}) {
    sweep(kRegions, function, (std::string("g01ecc ") + function).c_str(), {{"all", 22517998136}},
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01ecc(tail, c.arg[0], c.arg[1], &rec);
            EXPECT_EQ(rec.code, 0);
            return got;
          });
  }
  for (const auto &c : cases_of(kRegions, "chisq_lower")) {
    const double x = c.arg[0], df = c.arg[1];
    for (int t = 0; t < 2; ++t) {
      QelErrorRecord rec{};
      const double got = g01ecc(t == 0 ? Qel_LowerTail : Qel_UpperTail, x, df, &rec);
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
  QelErrorRecord rec{};
  EXPECT_EQ(g01ecc(Qel_LowerTail, 0.0, 3.0, &rec), 0.0);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(g01ecc(Qel_UpperTail, 0.0, 3.0, &rec), 1.0);
}

TEST(GammaTails, AgainstMpmath) {
  // tol 0: s14bac's own smallest tolerance (2e-14 relative: 90 units).
  for (const auto &[function, tail] : {std::pair{"gamma_lower", Qel_LowerTail}, {"gamma_upper", Qel_UpperTail}}) {
    sweep(kRegions, function, (std::string("g01efc ") + function).c_str(), {{"all", 90}},
          [tail](const ReferenceCase &c) {
            QelErrorRecord rec{};
            const double got = g01efc(tail, c.arg[0], c.arg[1], c.arg[2], &rec);
            EXPECT_EQ(rec.code, 0);
            return got;
          });
  }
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

}  // namespace QEL_UNITY_ID
}  // namespace

namespace {
namespace QEL_UNITY_ID {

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

}  // namespace QEL_UNITY_ID
}  // namespace
