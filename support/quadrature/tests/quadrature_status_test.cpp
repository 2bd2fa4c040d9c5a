// Outcomes of the adaptive quadrature other than plain success: argument
// errors, the subdivision limit, round-off, bad integrand behaviour,
// round-off in the extrapolation and divergence, through the loops, the
// front ends d01sjc and d01smc (messages, interval record) and the workers
// D01AJF and D01AMF (coded records, message lines, workspace).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "support/quadrature/internal.h"
#include "support/quadrature/tests/quadrature_helpers.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;

using namespace qel;
using namespace qel::quadtest;

constexpr double kPi = 3.14159265358979323846;
// The pole of pole_at_centre. The bad-interval messages below print it as these eight digits on
// both ends.
constexpr double kCentre = kPi / 4.0;  // 7.8539816e-01 to eight digits

// Integrands of the failure paths.
double one(double, void *) { return 1.0; }
// Gives an error estimate of exactly 0 at the first application, which the loop test uses to end
// the loop at once.
double zero(double, void *) { return 0.0; }
double square(double x, void *) { return x * x; }
double log_over_sqrt(double x, void *) { return std::log(x) / std::sqrt(x); }
// Not integrable at pi/4: bisection closes in on the point.
double pole_at_centre(double x, void *) { return 1.0 / std::fabs(x - kCentre); }
// Rounding-level noise that no subdivision removes.
double noisy_exp(double x, void *) { return std::exp(x) + 1e-4 * std::sin(1e6 * x); }
// A jump at 1/3: with no tolerance at all the extrapolation runs dry.
double jump(double x, void *) { return x < 1.0 / 3.0 ? 0.0 : 1.0; }
// Not integrable at 0, since the exponent is below -1; both flavours must report divergence, not a
// finite value.
double divergent(double x, void *) { return std::pow(x, -1.1); }
// Not integrable at x = +-0.7, decaying like 1/x^3.
double pole_at_07(double x, void *) { return 1.0 / std::fabs(x - 0.7) / (1.0 + x * x); }
// The mirror of pole_at_07 for the lower half line, so the bad point lies inside (-inf, 0].
double pole_at_minus_07(double x, void *) { return 1.0 / std::fabs(x + 0.7) / (1.0 + x * x); }

// ---------------------------------------------------------------------------
// The loops

TEST(QuadratureLoop, CountsAndTheOrderListOnReturn) {
  const int limit = 50;
  std::vector<double> al(limit), bl(limit), el(limit), rl(limit);
  std::vector<int> iord(limit);
  char message[512];
  // Filling the buffer with 'z' lets the test see whether the loop wrote a message at all.
  std::memset(message, 'z', sizeof message);
  double result, abserr;
  int neval = -1, ier = -1, count = 0;
  qel_quad_adaptive(log_over_sqrt, 0.0, 1.0, 0.0, 1e-10, al.data(), bl.data(), el.data(), rl.data(), limit,
                    iord.data(), &result, &abserr, &neval, &ier, &count, message, nullptr);
  EXPECT_EQ(ier, 0);
  // On return iord[0] holds the number of subintervals used, so more than one shows that the loop
  // had to subdivide.
  EXPECT_GT(iord[0], 1);
  // Same count as in the front ends, 21(2n - 1). For n = 4 this is 147.
  EXPECT_EQ(neval, 42 * iord[0] - 21);
  // count is passed to the loop and must end equal to neval, so every integrand evaluation is
  // counted once.
  EXPECT_EQ(count, neval);
  EXPECT_EQ(message[0], 'z');  // written only for a bad interval

  // The whole line: 30 evaluations per rule application.
  count = 0;
  qel_quad_adaptive_infinite(pole_at_07, 5.0, 2, 0.0, 1e-8, al.data(), bl.data(), el.data(), rl.data(), limit,
                             iord.data(), &result, &abserr, &neval, &ier, &count, message, nullptr);
  // 30 evaluations per application on the whole line: 30(2n - 1) = 2(30n - 15).
  EXPECT_EQ(neval, 2 * (30 * iord[0] - 15));
  EXPECT_EQ(count, neval);

  // abserr = 0 at the first application ends the loop, whatever the
  // tolerances.
  count = 0;
  // Both tolerances 0 would be unreachable if abserr were ever positive. The zero integrand shows
  // that a zero estimate ends the loop anyway, after one application of 21 evaluations.
  qel_quad_adaptive(zero, 0.0, 1.0, 0.0, 0.0, al.data(), bl.data(), el.data(), rl.data(), limit, iord.data(),
                    &result, &abserr, &neval, &ier, &count, message, nullptr);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(iord[0], 1);
  EXPECT_EQ(count, 21);
  EXPECT_EQ(result, 0.0);
  EXPECT_EQ(abserr, 0.0);
}

TEST(QuadratureLoop, ByReferenceLoopsReturnTheBadInterval) {
  const int limit = 200;
  std::vector<double> al(limit), bl(limit), el(limit), rl(limit);
  std::vector<int> iord(limit);
  double result, abserr;
  int neval, ier;
  RefCarrier carrier{pole_at_centre, nullptr};
  const QuadUserFunction F = qel_quad_user_function(&carried_integrand);
  const double a = 0.0, b = 1.0, epsabs = 0.0, epsrel = 1e-8;
  // -5 sentinels show which of the interval outputs a call writes.
  double x[4] = {-5.0, -5.0, -5.0, -5.0};
  qel_quad_adaptive_f(F, qel_call_integrand, &a, &b, &epsabs, &epsrel, al.data(), bl.data(), el.data(), rl.data(),
                      &limit, iord.data(), &result, &abserr, &neval, &ier, &x[0], &x[1], &carrier, nullptr);
  // ier 3 is the bad-integrand outcome. x[0] and x[1] then bracket the pole at pi/4.
  EXPECT_EQ(ier, 3);
  EXPECT_LT(x[0], kCentre);
  EXPECT_GT(x[1], kCentre);
  // Bisection stops once a half is within 1000 eps of its position (the
  // factor is 1000; 100 would go on to a tenth of this width).
  const double eps = qel_machine_precision();
  // Upper bound: twice 1000 eps times the position, with 0.1% margin. The lower bound uses 100
  // eps. For eps = 2.2e-16 the two bounds are about 3.5e-13 and 3.5e-14.
  EXPECT_LE(x[1] - x[0], 2.0 * 1000.0 * eps * 1.001 * kCentre);
  EXPECT_GT(x[1] - x[0], 2.0 * 100.0 * eps * kCentre);
  EXPECT_EQ(neval, 42 * iord[0] - 21);

  // Whole line: the two candidate intervals, in x.
  carrier.f = pole_at_07;
  // Any value would do here. The 9.0 only has to differ from the bad point.
  const double bound = 9.0;  // not used on the whole line
  const int inf = 2;
  std::fill(x, x + 4, -5.0);
  qel_quad_adaptive_infinite_f(F, qel_call_integrand, &bound, &inf, &epsabs, &epsrel, al.data(), bl.data(),
                               el.data(), rl.data(), &limit, iord.data(), &result, &abserr, &neval, &ier, &x[0],
                               &x[1], &x[2], &x[3], &carrier, nullptr);
  EXPECT_EQ(ier, 3);
  EXPECT_LT(x[0], 0.7);
  EXPECT_GT(x[1], 0.7);
  // On the whole line the second candidate is the first reflected through 0: (-x[1], -x[0]).
  EXPECT_EQ(x[2], -x[1]);
  EXPECT_EQ(x[3], -x[0]);

  // Success leaves x1 ... x4 alone.
  carrier.f = [](double v, void *) { return std::exp(-v * v); };
  std::fill(x, x + 4, -5.0);
  // A smooth integrand on the whole line, to show that x1 to x4 are written only on failure.
  qel_quad_adaptive_infinite_f(F, qel_call_integrand, &bound, &inf, &epsabs, &epsrel, al.data(), bl.data(),
                               el.data(), rl.data(), &limit, iord.data(), &result, &abserr, &neval, &ier, &x[0],
                               &x[1], &x[2], &x[3], &carrier, nullptr);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(neval, 2 * (30 * iord[0] - 15));
  for (double v : x) EXPECT_EQ(v, -5.0);
}

// ---------------------------------------------------------------------------
// d01sjc and d01smc

struct FrontEndCall {
  // Sentinels, so a test can see whether a call wrote result and abserr.
  double result = -99.0, abserr = -99.0;
  QelQuadIntervals qp{};
  QelErrorRecord fail = quiet_record();
};

// Calls d01sjc with no comm and returns result, estimate, interval record and quiet error record
// together. The caller must release c.qp.
FrontEndCall finite(QelIntegrand f, double a, double b, double epsabs, double epsrel, int max_num_subint) {
  FrontEndCall c;
  d01sjc(f, a, b, epsabs, epsrel, max_num_subint, &c.result, &c.abserr, &c.qp, nullptr, &c.fail);
  return c;
}

// d01smc counterpart of finite. The record it returns also needs release.
FrontEndCall infinite(QelIntegrand f, Qel_InfiniteRange range, double bound, double epsabs, double epsrel,
                      int max_num_subint) {
  FrontEndCall c;
  d01smc(f, range, bound, epsabs, epsrel, max_num_subint, &c.result, &c.abserr, &c.qp, nullptr, &c.fail);
  return c;
}

// The record holds interval_count subintervals sorted by left end and
// zeros after them.
void expect_sorted_record(const QelQuadIntervals &qp, int max_num_subint, const char *what) {
  ASSERT_NE(qp.left_ends, nullptr) << what;
  const int n = qp.interval_count;
  ASSERT_GE(n, 1) << what;
  ASSERT_LE(n, max_num_subint) << what;
  for (int i = 0; i + 1 < n; ++i) {
    EXPECT_LT(qp.left_ends[i], qp.left_ends[i + 1]) << what << " " << i;
    EXPECT_EQ(qp.right_ends[i], qp.left_ends[i + 1]) << what << " " << i;
  }
  for (int i = 0; i < n; ++i) EXPECT_GE(qp.interval_errors[i], 0.0) << what << " " << i;
  for (int i = n; i < max_num_subint; ++i) {
    EXPECT_EQ(qp.left_ends[i], 0.0) << what << " " << i;
    EXPECT_EQ(qp.right_ends[i], 0.0) << what << " " << i;
    EXPECT_EQ(qp.interval_results[i], 0.0) << what << " " << i;
    EXPECT_EQ(qp.interval_errors[i], 0.0) << what << " " << i;
  }
}

TEST(QuadratureFrontEnds, ConstantOnOneInterval) {
  // Constant integrand: one application of 21 points meets the tolerance. Its single subinterval's
  // result and error are the totals.
  FrontEndCall c = finite(one, 0.0, 2.0, 1e-10, 0.0, 5);
  EXPECT_EQ(c.fail.code, 0);
  EXPECT_NEAR(c.result, 2.0, 4e-16);
  EXPECT_EQ(c.qp.interval_count, 1);
  EXPECT_EQ(c.qp.evaluation_count, 21);
  EXPECT_EQ(c.qp.left_ends[0], 0.0);
  EXPECT_EQ(c.qp.right_ends[0], 2.0);
  EXPECT_EQ(c.qp.interval_results[0], c.result);
  EXPECT_EQ(c.qp.interval_errors[0], c.abserr);
  expect_sorted_record(c.qp, 5, "constant");
  release(c.qp);

  // a = b: the result 0 after one application.
  c = finite(square, 1.5, 1.5, 0.0, 1e-10, 3);
  EXPECT_EQ(c.fail.code, 0);
  EXPECT_EQ(c.result, 0.0);
  EXPECT_EQ(c.qp.evaluation_count, 21);
  release(c.qp);
}

TEST(QuadratureFrontEnds, ArgumentErrors) {
  double sentinel_storage = 0.0;
  struct Args {
    bool finite;
    Qel_InfiniteRange range = Qel_Infinite;
    int max_num_subint = 10;
  };
  // Nothing written, nothing allocated.
  auto call = [&](Args &c) {
    double result = -99.0, abserr = -99.0;
    // qp is preset to 7, 8 and pointers to sentinel_storage, so any write to the record or any
    // allocation by a failing call shows in the checks below.
    QelQuadIntervals qp{7, 8, &sentinel_storage, &sentinel_storage, &sentinel_storage, &sentinel_storage};
    QelErrorRecord fail = quiet_record();
    if (c.finite) {
      d01sjc(one, 0.0, 1.0, 0.0, 1e-8, c.max_num_subint, &result, &abserr, &qp, nullptr, &fail);
    } else {
      d01smc(one, c.range, 0.0, 0.0, 1e-8, c.max_num_subint, &result, &abserr, &qp, nullptr, &fail);
    }
    EXPECT_EQ(result, -99.0);
    EXPECT_EQ(abserr, -99.0);
    EXPECT_EQ(qp.interval_count, 7);
    EXPECT_EQ(qp.left_ends, &sentinel_storage);
    EXPECT_EQ(qp.interval_errors, &sentinel_storage);
    return fail;
  };
  using qel::testing::set;
  // The same message is expected from d01sjc and from d01smc, so the text does not depend on the
  // flavour.
  const char *const kLimit0 = "QE_INT_ARG_LT:\n  On entry, max_num_subint must not be less than 1: max_num_subint = 0.";
  qel::testing::check_failures(
      Args{true}, call,
      {
          {set(&Args::max_num_subint, 0), {QE_INT_ARG_LT, kLimit0}},
          // More bytes than the allocator's 32-bit size can hold.
          {set(&Args::max_num_subint, INT_MAX / 8 + 1), {QE_ALLOC_FAIL, "QE_ALLOC_FAIL:\n  Memory allocation failed."}},
      });
  // The half-line and whole-line front end checks max_num_subint before range. So 1079, not one of
  // the Qel_InfiniteRange values shown here, is reported as an illegal boundinf only when
  // max_num_subint is valid.
  qel::testing::check_failures(
      Args{false}, call,
      {
          {set(&Args::max_num_subint, -3),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, max_num_subint must not be less than 1: max_num_subint = -3."}},
          {set(&Args::range, 1079), {QE_BAD_PARAM, qel::testing::illegal_parameter("boundinf")}},
          // Both wrong: max_num_subint is reported.
          {set(&Args::range, 1079).set(&Args::max_num_subint, 0), {QE_INT_ARG_LT, kLimit0}},
      });

  // Null outputs are named.
  QelErrorRecord fail = quiet_record();
  double result, abserr;
  // A null qp is reported by name.
  d01sjc(one, 0.0, 1.0, 0.0, 1e-8, 10, &result, &abserr, nullptr, nullptr, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter qp had an illegal value.");
  QelQuadIntervals qp{};
  // A null integrand is reported by name, and the record is left without arrays.
  d01smc(nullptr, Qel_Infinite, 0.0, 0.0, 1e-8, 10, &result, &abserr, &qp, nullptr, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter f had an illegal value.");
  EXPECT_EQ(qp.left_ends, nullptr);
}

// Every failing call still returns a finite result, a positive estimate and a sorted record of at
// most max_num_subint subintervals, so a caller can use the partial answer.
TEST(QuadratureFrontEnds, FailuresOfTheLoop) {
  struct Case {
    const char *what;
    FrontEndCall call;
    int max_num_subint;
    int code;
    const char *message;
  } cases[] = {
      {"limit", finite(log_over_sqrt, 0.0, 1.0, 1e-10, 0.0, 1), 1, QE_QUAD_MAX_SUBDIV,
       "QE_QUAD_MAX_SUBDIV:\n  The maximum number of subdivisions has\n  been reached: max_num_subint = 1"},
      {"limit 3", finite(log_over_sqrt, 0.0, 1.0, 0.0, 1e-12, 3), 3, QE_QUAD_MAX_SUBDIV,
       "QE_QUAD_MAX_SUBDIV:\n  The maximum number of subdivisions has\n  been reached: max_num_subint = 3"},
      // A polynomial's first estimate is its round-off floor.
      {"round-off at once", finite(square, 0.0, 1.0, -1e-30, 1e-20, 10), 10, QE_QUAD_ROUNDOFF_TOL,
       "QE_QUAD_ROUNDOFF_TOL:\n  Round-off error prevents the requested tolerance from\n"
       "  being achieved:  epsabs = -1.0e-30,  epsrel =  1.0e-20."},
      {"round-off", finite(noisy_exp, 0.0, 1.0, -1e-8, 0.0, 200), 200, QE_QUAD_ROUNDOFF_TOL,
       "QE_QUAD_ROUNDOFF_TOL:\n  Round-off error prevents the requested tolerance from\n"
       "  being achieved:  epsabs = -1.0e-08,  epsrel =  0.0e+00."},
      {"bad integrand", finite(pole_at_centre, 0.0, 1.0, 0.0, 1e-8, 200), 200, QE_QUAD_BAD_SUBDIV,
       "QE_QUAD_BAD_SUBDIV:\n  Extremely bad integrand behaviour occurs around the\n"
       "  sub-interval ( 7.8539816e-01,  7.8539816e-01 )."},
      {"extrapolation", finite(jump, 0.0, 1.0, 0.0, 0.0, 200), 200, QE_QUAD_ROUNDOFF_EXTRAPL,
       "QE_QUAD_ROUNDOFF_EXTRAPL:\n  Round-off error is detected during extrapolation."},
      {"divergent", finite(divergent, 0.0, 1.0, 0.0, 1e-8, 200), 200, QE_QUAD_NO_CONV,
       "QE_QUAD_NO_CONV:\n  The integral is probably divergent or slowly convergent."},
      {"bad above", infinite(pole_at_07, Qel_UpperSemiInfinite, 0.0, 0.0, 1e-8, 200), 200, QE_QUAD_BAD_SUBDIV,
       "QE_QUAD_BAD_SUBDIV:\n  Extremely bad integrand behaviour occurs around the\n"
       "  sub-interval ( 7.0000000e-01,  7.0000000e-01 )."},
      {"bad below", infinite(pole_at_minus_07, Qel_LowerSemiInfinite, 0.0, 0.0, 1e-8, 200), 200,
       QE_QUAD_BAD_SUBDIV,
       "QE_QUAD_BAD_SUBDIV:\n  Extremely bad integrand behaviour occurs around the\n"
       "  sub-interval (-7.0000000e-01, -7.0000000e-01 )."},
      {"bad on the line", infinite(pole_at_07, Qel_Infinite, 0.0, 0.0, 1e-8, 200), 200, QE_QUAD_BAD_SUBDIV_INTS,
       "QE_QUAD_BAD_SUBDIV_INTS:\n  Extremely bad integrand behaviour occurs around one of the\n"
       "  sub-intervals ( 7.0000000e-01,  7.0000000e-01 ) or (-7.0000000e-01, -7.0000000e-01 )."},
  };
  // Each call runs while cases is being built, so every case's record is released here after its
  // checks.
  for (Case &c : cases) {
    EXPECT_EQ(c.call.fail.code, c.code) << c.what;
    EXPECT_STREQ(c.call.fail.message, c.message) << c.what;
    EXPECT_TRUE(std::isfinite(c.call.result)) << c.what;
    EXPECT_GT(c.call.abserr, 0.0) << c.what;
    expect_sorted_record(c.call.qp, c.max_num_subint, c.what);
    release(c.call.qp);
  }
}

TEST(QuadratureFrontEnds, NegativeToleranceActsAsItsAbsoluteValue) {
  FrontEndCall neg = finite(log_over_sqrt, 0.0, 1.0, -1e-3, 0.0, 50);
  // epsabs = -1e-3 must give the same result, estimate and subdivision as +1e-3. The messages
  // above still print the negative value as passed.
  FrontEndCall pos = finite(log_over_sqrt, 0.0, 1.0, 1e-3, 0.0, 50);
  EXPECT_EQ(neg.fail.code, 0);
  EXPECT_EQ(neg.result, pos.result);
  EXPECT_EQ(neg.abserr, pos.abserr);
  EXPECT_EQ(neg.qp.interval_count, pos.qp.interval_count);
  release(neg.qp);
  release(pos.qp);
}

// On a half line the record holds subintervals of the transformed variable, not x. The range [3,
// inf) maps onto [0, 1], which is why the ends are 0 and 1.
TEST(QuadratureFrontEnds, InfiniteRecordHoldsTValues) {
  FrontEndCall c = infinite([](double x, void *) { return std::exp(-x); }, Qel_UpperSemiInfinite, 3.0, 0.0, 1e-12,
                            40);
  EXPECT_EQ(c.fail.code, 0);
  EXPECT_NEAR(c.result, std::exp(-3.0), 1e-14);
  expect_sorted_record(c.qp, 40, "t-values");
  EXPECT_EQ(c.qp.left_ends[0], 0.0);
  EXPECT_EQ(c.qp.right_ends[c.qp.interval_count - 1], 1.0);
  // 15 evaluations per application on a half line, as in the integrals test.
  EXPECT_EQ(c.qp.evaluation_count % 15, 0);
  release(c.qp);
}

// ---------------------------------------------------------------------------
// D01AJF and D01AMF

TEST(QuadratureWorkers, WorkspaceAndInfChecks) {
  // Argument checks of the workers: each failure returns IFAIL 6 with a coded record. It prints
  // the message lines and leaves outputs and workspace as they were.
  struct Case {
    const char *what;
    bool amf;
    int lw, liw, inf;
    std::string record;
    std::string printed;
  } cases[] = {
      {"LW 3", false, 3, 0, 1, "D01AJF     6 99999     1                3",
       " ** On entry, LW .lt. 4: LW =               3.\n"},
      {"LIW 0", false, 4, 0, 1, "D01AJF     6 99998     1                0",
       " ** On entry, LIW .lt. 1: LIW =               0.\n"},
      {"AMF LW 3", true, 3, 0, 0, "D01AMF     6 99999     1                3",
       " ** On entry, LW .lt. 4: LW =               3.\n"},
      {"AMF INF 0", true, 8, 2, 0, "D01AMF     6 99997     1                0",
       " ** On entry, INF .ne. -1 and INF .ne. 1 and INF .ne. 2\n    INF =               0.\n"},
  };
  for (const Case &c : cases) {
    std::vector<double> w(static_cast<std::size_t>(std::max(c.lw, 1)), -7.0);
    std::vector<int> iw(static_cast<std::size_t>(std::max(c.liw, 1)), -7);
    double a = 0.0, b = 1.0, epsabs = 0.0, epsrel = 1e-8, result = -99.0, abserr = -99.0;
    RefCarrier carrier{one, nullptr};
    QelCodedError errbuf = {};
    int ifail = -1;
    const QuadUserFunction F = qel_quad_user_function(&carried_integrand);
    // Collects what the worker prints to standard output while out is in scope.
    qel::testing::Capture out(STDOUT_FILENO);
    if (c.amf) {
      D01AMF(F, qel_call_integrand, &a, &c.inf, &epsabs, &epsrel, &result, &abserr, w.data(), &c.lw, iw.data(),
             &c.liw, &carrier, nullptr, errbuf, kCodedErrorLength, &ifail);
    } else {
      D01AJF(F, qel_call_integrand, &a, &b, &epsabs, &epsrel, &result, &abserr, w.data(), &c.lw, iw.data(), &c.liw,
             &carrier, nullptr, errbuf, kCodedErrorLength, &ifail);
    }
    const std::string name = c.amf ? "D01AMF" : "D01AJF";
    // ifail = -1 on entry asks for the message and the soft-failure lines to be printed. The IFAIL
    // 1 case at the end of the file prints nothing.
    EXPECT_EQ(ifail, 6) << c.what;
    EXPECT_EQ(std::string(errbuf), coded_record(c.record)) << c.what;
    EXPECT_EQ(out.text(), c.printed + " ** ABNORMAL EXIT from QEL Library routine " + name +
                              ": IFAIL =     6\n ** QEL soft failure - control returned\n")
        << c.what;
    // Workspace and outputs untouched.
    EXPECT_EQ(result, -99.0);
    EXPECT_EQ(abserr, -99.0);
    for (double v : w) EXPECT_EQ(v, -7.0) << c.what;
    for (int v : iw) EXPECT_EQ(v, -7) << c.what;
  }
}

// Loop failures through the workers: IFAIL 1 to 5 map to the limit, round-off, bad integrand,
// extrapolation and divergence. Each record carries the values the message prints.
TEST(QuadratureWorkers, FailuresOfTheLoop) {
  struct Case {
    const char *what;
    bool amf;
    QelIntegrand f;
    double a_or_bound, b;
    int inf;
    double epsabs, epsrel;
    int lw, liw, ifail;
    std::string record;
    std::string printed;
  } cases[] = {
      {"LIMIT 1", false, log_over_sqrt, 0.0, 1.0, 0, 1e-10, 0.0, 7, 10, 1,
       "D01AJF     1 99997     3                1                7               10",
       " ** The maximum number of subdivisions (LIMIT) has been reached:\n"
       "    LIMIT =                1   LW =                7   LIW =               10.\n"},
      {"LIMIT 2", false, log_over_sqrt, 0.0, 1.0, 0, 1e-10, 0.0, 1000, 2, 1,
       "D01AJF     1 99997     3                2             1000                2",
       " ** The maximum number of subdivisions (LIMIT) has been reached:\n"
       "    LIMIT =                2   LW =             1000   LIW =                2.\n"},
      {"round-off", false, noisy_exp, 0.0, 1.0, 0, -1e-8, 0.0, 800, 200, 2,
       "D01AJF     2 99996     2 -1.0E-08  0.0E+00",
       " ** Round-off error prevents the requested tolerance from being achieved:\n"
       "    EPSABS = -1.0E-08  EPSREL =  0.0E+00.\n"},
      {"bad integrand", false, pole_at_centre, 0.0, 1.0, 0, 0.0, 1e-8, 800, 200, 3,
       "D01AJF     3 99995     2   7.8539816E-01   7.8539816E-01",
       " ** Extremely bad integrand behaviour occurs around the subinterval\n"
       "    (  7.8539816E-01 ,   7.8539816E-01 ).\n"},
      {"extrapolation", false, jump, 0.0, 1.0, 0, 0.0, 0.0, 800, 200, 4, "D01AJF     4 99994     0",
       " ** Round-off error is detected in the extrapolation table.\n"},
      {"divergent", false, divergent, 0.0, 1.0, 0, 0.0, 1e-8, 800, 200, 5, "D01AJF     5 99993     0",
       " ** The integral is probably divergent or slowly convergent.\n"},
      {"AMF LIMIT 1", true, pole_at_07, 0.0, 0.0, 2, 0.0, 1e-8, 4, 1, 1,
       "D01AMF     1 99996     3                1                4                1",
       " ** The maximum number of subdivisions (LIMIT) has been reached:\n"
       "    LIMIT =                1   LW =                4   LIW =                1.\n"},
      {"AMF bad above", true, pole_at_07, 0.0, 0.0, 1, 0.0, 1e-8, 800, 200, 3,
       "D01AMF     3 99994     2   7.0000000E-01   7.0000000E-01",
       " ** Extremely bad integrand behaviour occurs around the subinterval\n"
       "    (  7.0000000E-01 ,   7.0000000E-01 ).\n"},
      {"AMF bad on the line", true, pole_at_07, 0.0, 0.0, 2, 0.0, 1e-8, 800, 200, 3,
       "D01AMF     3 99993     4   7.0000000E-01   7.0000000E-01  -7.0000000E-01  -7.0000000E-01",
       " ** Extremely bad integrand behaviour occurs around one of the subintervals\n"
       "    (  7.0000000E-01 ,   7.0000000E-01 ) or\n"
       "    ( -7.0000000E-01 ,  -7.0000000E-01 ).\n"},
      {"AMF limit 20", true, [](double x, void *) { return 1.0 / (1.0 + x); }, 0.0, 0.0, 1, 0.0, 1e-8, 800, 20, 1,
       "D01AMF     1 99996     3               20              800               20",
       " ** The maximum number of subdivisions (LIMIT) has been reached:\n"
       "    LIMIT =               20   LW =              800   LIW =               20.\n"},
      {"AMF round-off", true, [](double x, void *) { return (1.0 + 1e-6 * std::sin(1e6 * x)) / (1.0 + x * x); },
       0.0, 0.0, 1, 0.0, 1e-13, 800, 200, 2, "D01AMF     2 99995     2  0.0E+00  1.0E-13",
       " ** Round-off error prevents the requested tolerance from being achieved:\n"
       "    EPSABS =  0.0E+00  EPSREL =  1.0E-13.\n"},
      {"AMF extrapolation", true, [](double x, void *) { return std::sin(x); }, 0.0, 0.0, 1, 0.0, 1e-8, 800, 200, 4,
       "D01AMF     4 99992     0", " ** Round-off error is detected in the extrapolation table.\n"},
      {"AMF divergent", true, [](double x, void *) { return 1.0 / std::sqrt(x); }, 1.0, 0.0, 1, 0.0, 1e-8, 800, 200,
       5, "D01AMF     5 99991     0", " ** The integral is probably divergent or slowly convergent.\n"},
  };
  for (const Case &c : cases) {
    qel::testing::Capture out(STDOUT_FILENO);
    WorkerCall w;
    // Workspace lengths here are exactly LW and LIW. call_d01ajf would instead round a nonpositive
    // length up to 1.
    w.w.assign(static_cast<std::size_t>(c.lw), -7.0);
    w.iw.assign(static_cast<std::size_t>(c.liw), -7);
    RefCarrier carrier{c.f, nullptr};
    QelCodedError errbuf = {};
    w.ifail = -1;
    const QuadUserFunction F = qel_quad_user_function(&carried_integrand);
    if (c.amf) {
      D01AMF(F, qel_call_integrand, &c.a_or_bound, &c.inf, &c.epsabs, &c.epsrel, &w.result, &w.abserr, w.w.data(),
             &c.lw, w.iw.data(), &c.liw, &carrier, nullptr, errbuf, kCodedErrorLength, &w.ifail);
    } else {
      D01AJF(F, qel_call_integrand, &c.a_or_bound, &c.b, &c.epsabs, &c.epsrel, &w.result, &w.abserr, w.w.data(),
             &c.lw, w.iw.data(), &c.liw, &carrier, nullptr, errbuf, kCodedErrorLength, &w.ifail);
    }
    const std::string name = c.amf ? "D01AMF" : "D01AJF";
    EXPECT_EQ(w.ifail, c.ifail) << c.what;
    EXPECT_EQ(std::string(errbuf), coded_record(c.record)) << c.what;
    EXPECT_EQ(out.text(), c.printed + " ** ABNORMAL EXIT from QEL Library routine " + name + ": IFAIL =     " +
                              std::to_string(c.ifail) + "\n ** QEL soft failure - control returned\n")
        << c.what;
    // The workspace holds the sorted lists of n subintervals, zeros after.
    const int n = w.iw[0];
    const int limit = std::min(c.lw / 4, c.liw);
    ASSERT_GE(n, 1) << c.what;
    ASSERT_LE(n, limit) << c.what;
    // Only the first block, the left ends, is checked for order. The zero check from 4n covers all
    // of the unused tail.
    for (int i = 0; i + 1 < n; ++i) EXPECT_LT(w.w[i], w.w[i + 1]) << c.what;
    for (int i = 4 * n; i < c.lw; ++i) EXPECT_EQ(w.w[i], 0.0) << c.what << " " << i;
    EXPECT_TRUE(std::isfinite(w.result)) << c.what;
  }
}

TEST(QuadratureWorkers, SuccessMatchesTheIntervalRecord) {
  // The same subintervals as d01sjc (the flavours differ only in the last
  // bits of their machine constants), laid out as left ends, right ends,
  // errors, results, each sorted by left end, then zeros.
  const int lw = 403, liw = 100;  // LIMIT = 100, three doubles to spare
  WorkerCall w = call_d01ajf(log_over_sqrt, nullptr, 0.0, 1.0, 0.0, 1e-10, lw, liw);
  FrontEndCall c = finite(log_over_sqrt, 0.0, 1.0, 0.0, 1e-10, 100);
  ASSERT_EQ(w.ifail, 0);
  ASSERT_EQ(c.fail.code, 0);
  const int n = w.iw[0];
  ASSERT_EQ(n, c.qp.interval_count);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(w.w[i], c.qp.left_ends[i]) << i;
    EXPECT_EQ(w.w[n + i], c.qp.right_ends[i]) << i;
    // Errors are matched to 1e-6 relative and results to 1e-12, since the two flavours' machine
    // constants differ in their last bits.
    EXPECT_NEAR(w.w[2 * n + i], c.qp.interval_errors[i], 1e-6 * c.qp.interval_errors[i]) << i;
    EXPECT_NEAR(w.w[3 * n + i], c.qp.interval_results[i], 1e-12 * std::fabs(c.qp.interval_results[i])) << i;
  }
  for (int i = 4 * n; i < lw; ++i) EXPECT_EQ(w.w[i], 0.0) << i;
  EXPECT_NEAR(w.result, c.result, 1e-14);
  release(c.qp);

  // With IFAIL 1 a failure prints nothing.
  qel::testing::Capture out(STDOUT_FILENO);
  // call_d01ajf enters with IFAIL 1, so the divergence failure returns IFAIL 5 without printing
  // anything.
  WorkerCall quiet = call_d01ajf(divergent, nullptr, 0.0, 1.0, 0.0, 1e-8, 800, 200);
  EXPECT_EQ(quiet.ifail, 5);
  EXPECT_EQ(out.text(), "");
}

}  // namespace QEL_UNITY_ID
}  // namespace
