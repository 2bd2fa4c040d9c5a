// Psi and its derivatives: s14acc, s14adc, s14aec, the workers S14ACF,
// S14ADF (both flavours) and S14AEF.  Accuracy per region against mpmath,
// the failure tables and the records read back from the workers, the long
// negative arguments of S14AEF, the exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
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

constexpr double kEuler = 0.5772156649015329;

TEST(PsiTables, BernoulliNumbers) {
  const auto &b = qel::tables::kPsiBernoulli;
  EXPECT_EQ(b.size(), 22u);
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(b[1], -0.5);
  EXPECT_EQ(b[2], 1.0 / 6.0);
  EXPECT_EQ(b[3], -1.0 / 30.0);
  EXPECT_EQ(b[4], 1.0 / 42.0);
  EXPECT_EQ(b[21], -1.9296579341940068e16);
}

double psi_minus_log_public(double x) { return qel::specfun_test::with_record(s14acc, x); }
double psi_minus_log_by_ref(double x) { return qel::specfun_test::by_reference(qel::S14ACF, x); }

TEST(Psi, PsiMinusLogAgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"tiny", 2}, {"shifted", 8}, {"asymptotic", 4}};
  sweep(kRegions, "psi_minus_log", "s14acc", bounds,
        [](const ReferenceCase &c) { return psi_minus_log_public(c.arg[0]); });
  sweep(kRegions, "psi_minus_log", "S14ACF", bounds,
        [](const ReferenceCase &c) { return psi_minus_log_by_ref(c.arg[0]); });
}

// The scaled derivatives: case (x, n, m, j) is element j of a call with n
// and m.  Order 0 (-psi) is measured absolutely where |psi| < 1.
enum class Flavour { Public, ByRef, ByValue };

double scaled_derivative(const ReferenceCase &c, Flavour flavour) {
  const double x = c.arg[0];
  const int n = static_cast<int>(c.arg[1]);
  const int m = static_cast<int>(c.arg[2]);
  const int j = static_cast<int>(c.arg[3]);
  std::vector<double> ans(static_cast<std::size_t>(m), -999.0);
  switch (flavour) {
    case Flavour::Public: {
      QelErrorRecord rec{};
      s14adc(x, n, m, ans.data(), &rec);
      EXPECT_EQ(rec.code, 0) << x << " " << n << " " << m;
      break;
    }
    case Flavour::ByRef: {
      QelCodedError buf = {};
      int ifail = 1;
      qel::S14ADF(&x, &n, &m, ans.data(), buf, qel::kCodedErrorLength, &ifail);
      EXPECT_EQ(ifail, 0);
      break;
    }
    case Flavour::ByValue: {
      int ifail = 1;
      EXPECT_EQ(qel::byval::S14ADF(x, n, m, ans.data(), &ifail), 0);
      EXPECT_EQ(ifail, 0);
      break;
    }
  }
  return ans[static_cast<std::size_t>(j)];
}

// The scale of each case is |W| (1 where order 0 is below 1) times the
// envelope 1 + (k+1)|ln x|: the scale factor x^-(k+1) of W(k, x) is formed
// as exp(-(k+1) ln x), and one rounding of the exponent becomes a relative
// error of (k+1)|ln x| times as much, the conditioning of W(k, x) itself in
// x.
TEST(Psi, ScaledDerivativesAgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"tiny", 2}, {"direct_sums", 4}, {"shifted", 8}, {"asymptotic", 4},
      // A value within the envelope's factor of the largest double, measured
      // against the largest double instead (relative error 176 units, 0.25 of
      // its envelope).
      {"direct_sums_near_overflow", 32}};
  sweep(kRegions, "psi_scaled_derivative", "s14adc", bounds,
        [](const ReferenceCase &c) { return scaled_derivative(c, Flavour::Public); });
  sweep(kRegions, "psi_scaled_derivative", "S14ADF", bounds,
        [](const ReferenceCase &c) { return scaled_derivative(c, Flavour::ByRef); });
  sweep(kRegions, "psi_scaled_derivative", "S14ADF*", bounds,
        [](const ReferenceCase &c) { return scaled_derivative(c, Flavour::ByValue); });
}

// psi^(k)(x) for real x.  At negative x the error is measured against the
// size of the terms the evaluation combines (the recurrence's sum, or the
// poles next to x), since psi^(k) has zeros there.  As for W(k, x), that
// size is multiplied by 1 + (k+1)|ln d|, d the distance of x from the
// nearest pole (x itself for positive x): the powers (x + i)^-(k+1) amplify
// a rounding of their logarithm so.
TEST(Psi, PolygammaAgainstMpmath) {
  const std::vector<qel::accuracy::RegionBound> bounds = {
      {"positive", 4}, {"negative_recurrence", 4}, {"negative_reflection", 4}};
  sweep(kRegions, "polygamma", "s14aec", bounds, [](const ReferenceCase &c) {
    QelErrorRecord rec{};
    const double v = s14aec(c.arg[0], static_cast<int>(c.arg[1]), &rec);
    EXPECT_EQ(rec.code, 0) << c.arg[0] << " " << c.arg[1];
    return v;
  });
}

TEST(Psi, HandWorkedValues) {
  EXPECT_NEAR(psi_minus_log_public(1.0), -kEuler, 1e-15);
  double ans[2] = {0, 0};
  QelErrorRecord rec{};
  s14adc(1.0, 0, 2, ans, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(ans[0], kEuler, 1e-15);
  EXPECT_NEAR(ans[1], 1.6449340668482264, 4e-16);  // pi^2/6
  EXPECT_NEAR(s14aec(1.0, 0, &rec), -kEuler, 1e-15);
  EXPECT_NEAR(s14aec(-0.5, 0, &rec), 0.03648997397857652, 1e-15);
  s14adc(1e-17, 1, 1, ans, &rec);
  EXPECT_DOUBLE_EQ(ans[0], 1e34);
}

// Far out on the negative axis the derivatives come from the reflection
// formula instead of an upward recurrence of about 1e15 steps (the sweep
// above checks the values on both sides of -1000, where the method
// changes); the time limit of the test run guards against a hang.
TEST(Psi, LongNegativeArgumentsUseTheReflection) {
  QelErrorRecord rec{};
  for (int k = 0; k <= 6; ++k) {
    const double v = s14aec(-1e15 + 0.5, k, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_TRUE(std::isfinite(v));
  }
  // psi(-1e15 + 0.5) = psi(1e15 + 0.5) exactly (cot vanishes at half-integers).
  EXPECT_NEAR(s14aec(-1e15 + 0.5, 0, &rec), 34.538776394910684, 1e-13);
}

using qel::testing::check_failures;
using qel::testing::set;

TEST(Psi, PsiMinusLogFailures) {
  using qel::specfun_test::at;
  using qel::specfun_test::OneArgument;
  check_failures(OneArgument{},
                 [](OneArgument &c) {
                   QelErrorRecord rec{};
                   EXPECT_EQ(s14acc(c.x, &rec), 0.0);
                   return rec;
                 },
                 {
                     {at(0.0), {100, "QE_REAL:\n    On entry, x = 0.00000E+00.\nConstraint: x > 0.0.", 1}},
                     {at(-2.0), {100, "QE_REAL:\n    On entry, x = -2.00000E+00.\nConstraint: x > 0.0.", 1}},
                     {at(1e-310),
                      {710,
                       "QE_OVERFLOW_LIKELY:\n    Computation halted due to likelihood of overflow.  x may be\n"
                       "    too small. x = 1.00000-310.",
                       3}},
                     {at(1e300),
                      {709,
                       "QE_UNDERFLOW_LIKELY:\n    Computation halted due to likelihood of underflow.  x may be\n"
                       "    too large. x = 1.00000+300.",
                       2}},
                 });
}

struct Scaled {
  double x = 1.0;
  int n = 0, m = 1;
};

TEST(Psi, ScaledDerivativeFailures) {
  check_failures(
      Scaled{},
      [](Scaled &c) {
        QelErrorRecord rec{};
        double ans[1] = {-7};
        s14adc(c.x, c.n, c.m, ans, &rec);
        return rec;
      },
      {
          {set(&Scaled::x, -1.0), {100, "QE_REAL:\n    On entry, x = -1.00000E+00.\nConstraint: x > 0.0.", 1}},
          {set(&Scaled::n, -1), {90, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0.", 2}},
          {set(&Scaled::m, 0), {90, "QE_INT:\n    On entry, m = 0.\nConstraint: m >= 1.", 3}},
          {set(&Scaled::x, 1e300).set(&Scaled::n, 5),
           {709, "QE_UNDERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of underflow.", 4}},
          {set(&Scaled::x, 1e-300).set(&Scaled::n, 5),
           {710, "QE_OVERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of overflow.", 5}},
      });
  QelErrorRecord rec{};
  s14adc(1.0, 0, 1, nullptr, &rec);
  EXPECT_EQ(rec.code, 70);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter ans had an illegal value.");
}

TEST(Psi, ByReferenceRecordsAndLines) {
  // Each worker called with IFAIL -1 on a record full of 'z': its lines and
  // the exit lines, IFAIL and the coded record.
  auto failed = [](const char *name, int ierror, const char *record, const char *lines) {
    return WorkerFailed{ierror, coded_record(record), soft_failure_output(lines, name, ierror)};
  };
  auto by_reference = [](auto worker) {
    return [worker](Scaled &row) {
      QelCodedError buf;
      std::memset(buf, 'z', sizeof buf);
      int ifail = -1;
      qel::testing::Capture out(STDOUT_FILENO);
      worker(row, buf, &ifail);
      return qel::testing::WorkerOutcome{ifail, std::string(buf), out.text()};
    };
  };
  check_failures<WorkerFailed>(
      Scaled{1.0, 0, 1}, by_reference([](Scaled &row, char *buf, int *ifail) {
        double ans[2];
        qel::S14ADF(&row.x, &row.n, &row.m, ans, buf, qel::kCodedErrorLength, ifail);
      }),
      {
          {set(&Scaled::x, 0.0), failed("S14ADF", 1, "S14ADF     1 99999     1   0.00000E+00",
                                        " ** On entry, X .le. 0.0: X =  0.00000E+00.\n")},
          {set(&Scaled::n, -3), failed("S14ADF", 2, "S14ADF     2 99998     1               -3",
                                       " ** On entry, N .lt. 0: N =              -3.\n")},
          {set(&Scaled::m, -2), failed("S14ADF", 3, "S14ADF     3 99997     1               -2",
                                       " ** On entry, M .lt. 1: M =              -2.\n")},
          {set(&Scaled::x, 1e300).set(&Scaled::n, 5).set(&Scaled::m, 2),
           failed("S14ADF", 4, "S14ADF     4 99996     3   1.00000+300                5                2",
                  " ** Computation halted due to likelihood of underflow. Either X or N + M - 1 is\n"
                  "    too large. X =  1.00000+300, N =               5, M =               2.\n")},
          {set(&Scaled::x, 1e-300).set(&Scaled::n, 5).set(&Scaled::m, 2),
           failed("S14ADF", 5, "S14ADF     5 99995     3   1.00000-300                5                2",
                  " ** Computation halted due to likelihood of overflow. Either X is too small or\n"
                  "    N + M - 1 is too large.\n"
                  "    X =  1.00000-300, N =               5, M =               2.\n")},
      });
  // S14ACF: its three failures, two of them with two-line messages.
  check_failures<WorkerFailed>(
      Scaled{}, by_reference([](Scaled &row, char *buf, int *ifail) {
        EXPECT_EQ(qel::S14ACF(&row.x, buf, qel::kCodedErrorLength, ifail), 0.0);
      }),
      {
          {set(&Scaled::x, -2.0), failed("S14ACF", 1, "S14ACF     1 99999     1  -2.00000E+00",
                                         " ** On entry, X .le. 0.0: X = -2.00000E+00.\n")},
          {set(&Scaled::x, 1e300), failed("S14ACF", 2, "S14ACF     2 99998     1   1.00000+300",
                                          " ** Computation halted due to likelihood of underflow. X may be\n"
                                          "    too large. X =  1.00000+300.\n")},
          {set(&Scaled::x, 1e-310), failed("S14ACF", 3, "S14ACF     3 99997     1   1.00000-310",
                                           " ** Computation halted due to likelihood of overflow. X may be\n"
                                           "    too small. X =  1.00000-310.\n")},
      });
}

TEST(Psi, ByValueWorkerMessages) {
  double ans[1];
  int ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(qel::byval::S14ADF(1.0, -4, 1, ans, &ifail), 2);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(out.text(),
            " ** On entry, N.lt.0 : N =              -4\n"
            " ** ABNORMAL EXIT from QEL Library routine S14ADF: IFAIL =     2 **\n"
            " ** QEL soft failure - control returned\n");
  ifail = -1;
  qel::testing::Capture out2(STDOUT_FILENO);
  EXPECT_EQ(qel::byval::S14AEF(1.0, 9, &ifail), 0.0);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(out2.text(),
            "\n ** On entry, K .gt. 6: K =                9\n"
            " ** ABNORMAL EXIT from QEL Library routine S14AEF: IFAIL =     1 **\n"
            " ** QEL soft failure - control returned\n");
}

TEST(Psi, PolygammaFailures) {
  struct Args {
    double x = 1.0;
    int k = 1;
  };
  const char *const kNearPole = "\n  Constraint: x must not be too close to a non-positive integer.";
  check_failures(
      Args{},
      [](Args &r) {
        QelErrorRecord rec{};
        EXPECT_EQ(s14aec(r.x, r.k, &rec), 0.0);
        return rec;
      },
      {
          {set(&Args::k, 7), {90, "QE_INT:\n  On entry, k = 7.\n  Constraint: 0 <= k <= 6.", 1}},
          {set(&Args::k, -1), {90, "QE_INT:\n  On entry, k = -1.\n  Constraint: 0 <= k <= 6.", 1}},
          {set(&Args::x, -2.0), {100, std::string("QE_REAL:\n  On entry, x = -2.") + kNearPole, 1}},
          {set(&Args::x, 0.0).set(&Args::k, 0), {100, std::string("QE_REAL:\n  On entry, x = 0.") + kNearPole, 1}},
          {set(&Args::x, -1e16).set(&Args::k, 0),
           {100, std::string("QE_REAL:\n  On entry, x = -1e+16.") + kNearPole, 1}},
          {set(&Args::x, 1e300).set(&Args::k, 6),
           {709, "QE_UNDERFLOW_LIKELY:\n  The evaluation has been abandoned due to the likelihood of underflow.", 2}},
          {set(&Args::x, -1e-300), {100, std::string("QE_REAL:\n  On entry, x = -1e-300.") + kNearPole, 1}},
          {set(&Args::x, 1e-200).set(&Args::k, 6),
           {710, "QE_OVERFLOW_LIKELY:\n  The evaluation has been abandoned due to the likelihood of overflow.", 3}},
      });
  // A code left by an earlier call: success ends with code 0.
  QelErrorRecord rec{};
  rec.code = 55;
  rec.errnum = 9;
  s14aec(2.0, 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(rec.errnum, 0);
  EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
}

// psi^(k)(x) = -k! x^-(k+1) + ... at small positive x: from k = 3 on, k!
// times the scaled derivative overflows before the scaled derivative does.
// Just below the point where k! x^-(k+1) reaches the largest double the
// result is the overflow failure (it used to be an infinity with code 0),
// just above it a finite value.
TEST(Psi, PolygammaOverflowOfTheFactorialProduct) {
  const double factorial[] = {1, 1, 2, 6, 24, 120, 720};
  for (int k = 3; k <= 6; ++k) {
    const double edge = std::pow(factorial[k] / DBL_MAX, 1.0 / (k + 1));
    QelErrorRecord rec{};
    const double below = s14aec(edge * (1 - 1e-9), k, &rec);
    EXPECT_EQ(rec.code, 710) << k;
    EXPECT_EQ(rec.errnum, 3) << k;
    EXPECT_EQ(below, 0.0) << k;
    const double above = s14aec(edge * (1 + 1e-9), k, &rec);
    EXPECT_EQ(rec.code, 0) << k;
    EXPECT_TRUE(std::isfinite(above)) << k;
    EXPECT_NEAR(std::fabs(above) / DBL_MAX, 1.0, 1e-6) << k;
    int ifail = 1;
    EXPECT_EQ(qel::byval::S14AEF(edge * (1 - 1e-9), k, &ifail), 0.0);
    EXPECT_EQ(ifail, 3) << k;
  }
  // The cases that used to return an infinity with code 0.
  for (const auto &[x, k] : {std::pair{1.3e-77, 3}, std::pair{3.03e-62, 4}}) {
    QelErrorRecord rec{};
    EXPECT_EQ(s14aec(x, k, &rec), 0.0) << x;
    EXPECT_EQ(rec.code, 710) << x;
  }
}

// The scaled derivatives carry no factorial: the core's own test, that
// (n + m) |ln x| stays below -ln(safe minimum), keeps every element below
// 1/safe minimum, so up to that point all of them are finite, and beyond it
// the overflow failure is reported.
TEST(Psi, ScaledDerivativesAtTheOverflowLimit) {
  const double elim = -std::log(DBL_MIN);
  for (const auto &[n, m] : {std::pair{0, 1}, std::pair{3, 1}, std::pair{6, 1}, std::pair{2, 4}, std::pair{10, 3}}) {
    const double edge = std::exp(-elim / (n + m));
    std::vector<double> ans(static_cast<std::size_t>(m), -1.0);
    QelErrorRecord rec{};
    s14adc(edge * (1 + 1e-9), n, m, ans.data(), &rec);
    EXPECT_EQ(rec.code, 0) << n << " " << m;
    for (double v : ans) EXPECT_TRUE(std::isfinite(v)) << n << " " << m;
    EXPECT_GT(ans.back(), 1e307) << n << " " << m;  // the highest order is close to 1/safe minimum
    QelCodedError buf = {};
    int ifail = 1;
    const double x = edge * (1 + 1e-9);
    qel::S14ADF(&x, &n, &m, ans.data(), buf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 0);
    for (double v : ans) EXPECT_TRUE(std::isfinite(v)) << n << " " << m;
    s14adc(edge * (1 - 1e-9), n, m, ans.data(), &rec);
    EXPECT_EQ(rec.code, 710) << n << " " << m;
  }
}

// A NaN argument fails the check of x, with that check's code and message.
TEST(Psi, NaNArgumentsFailTheCheckOfX) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QelErrorRecord rec{};
  EXPECT_EQ(s14acc(nan, &rec), 0.0);
  EXPECT_EQ(rec.code, QE_REAL);
  EXPECT_STREQ(rec.message, "QE_REAL:\n    On entry, x = NaN.\nConstraint: x > 0.0.");
  double ans[3];
  s14adc(nan, 1, 3, ans, &rec);
  EXPECT_EQ(rec.code, QE_REAL);
  EXPECT_STREQ(rec.message, "QE_REAL:\n    On entry, x = NaN.\nConstraint: x > 0.0.");
  EXPECT_EQ(s14aec(nan, 3, &rec), 0.0);
  EXPECT_EQ(rec.code, QE_REAL);
  EXPECT_EQ(rec.errnum, 1);
  EXPECT_STREQ(rec.message,
               "QE_REAL:\n  On entry, x = nan.\n  Constraint: x must not be too close to a non-positive integer.");
}

TEST(PsiExports, ThroughTheHost) {
  QelErrorRecord rec{}, direct{};
  {
    zu::ArgList args;
    args.f64(2.5).ptr(&rec);
    EXPECT_TRUE(same_bits(qel::testing::library().call<double>("s14acc_zudl", args), s14acc(2.5, &direct)));
    EXPECT_EQ(args.read(), 2);
  }
  {
    double ans[3] = {0, 0, 0}, expected[3] = {1, 1, 1};
    zu::ArgList args;
    args.f64(0.75).i32(1).i32(3).ptr(ans).ptr(&rec);
    qel::testing::library().call<void>("s14adc_zudl", args);
    s14adc(0.75, 1, 3, expected, &direct);
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(ans[j], expected[j])) << j;
    EXPECT_EQ(args.read(), 5);
  }
  {
    zu::ArgList args;
    args.f64(-2.25).i32(2).ptr(&rec);
    EXPECT_TRUE(same_bits(qel::testing::library().call<double>("s14aec_zudl", args), s14aec(-2.25, 2, &direct)));
    EXPECT_EQ(rec.code, 0);
    zu::ArgList bad;
    bad.f64(1.0).i32(8).ptr(&rec);
    qel::testing::library().call<double>("s14aec_zudl", bad);
    EXPECT_EQ(rec.code, 90);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace

