// ARMA and GARCH-type series on the thread's generator: white noise and the
// start-up's draws replayed through g05ddc, a series split over calls,
// autocorrelations against R's ARMAacf, the GARCH variance recursions
// recomputed from the generated errors, and the failure reports.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "random/internal.h"
#include "random/tests/thread_variate_reference.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = thread_variate_reference;
// A NaN fails every ordered comparison, so the argument and reference-vector checks below must
// still reject it even though a test such as vara <= 0 would not catch it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Length of the ARMA reference vector for orders p and q.
size_t arma_ref_length(int p, int q) { return static_cast<size_t>(2 * p + 2 * q + 6 + std::max(p, q + 1)); }

// With p = q = 0 the series is white noise: each value is the mean 3 plus a Normal draw with
// standard deviation sqrt(4) = 2, so reseeding with g05cbc(1) and drawing again must reproduce
// every value exactly.
TEST(ThreadSeries, WhiteNoiseAndStartUpDraws) {
  std::vector<double> w(5), r(arma_ref_length(0, 0));
  QelErrorRecord fail{};
  g05cbc(1);
  // phi and theta may be null here because both orders are zero and no coefficient is read.
  g05hac(1, 0, 0, nullptr, nullptr, 3.0, 4.0, 5, w.data(), r.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
  g05cbc(1);
  for (double v : w) EXPECT_EQ(v, 3.0 + g05ddc(0, 2));
  // The start-up draws p values, then the autoregression fills the buffer.
  struct Orders {
    // draws is the number of Normal variates the start-up takes for these orders, before the one
    // series value is generated.
    int p, q, draws;
  };
  const double phi[2] = {0.5, 0.3}, theta[2] = {0.4, -0.2};
  // For each order, one value is generated and the next draw is kept; replaying draws + 1 draws
  // must land on that same draw. For example, Orders{1, 0, 1} skips two draws, so the third draw
  // after reseeding must equal after.
  for (const Orders o : {Orders{0, 2, 2}, Orders{1, 2, 3}, Orders{2, 1, 2}, Orders{2, 0, 2}, Orders{1, 0, 1}}) {
    std::vector<double> rr(arma_ref_length(o.p, o.q));
    double one;
    g05cbc(1);
    g05hac(1, o.p, o.q, phi, theta, 0.0, 1.0, 1, &one, rr.data(), &fail);
    ASSERT_EQ(fail.code, 0);
    const double after = g05ddc(0, 1);
    g05cbc(1);
    for (int k = 0; k < o.draws + 1; ++k) g05ddc(0, 1);
    EXPECT_EQ(g05ddc(0, 1), after) << o.p << " " << o.q;
  }
}

// An AR(1) series is rebuilt by hand from the same seed, so every value must match bit for bit.
// The start-up, the errors and the mean must therefore be applied in exactly this order.
TEST(ThreadSeries, ArmaFirstValuesFromTheStartUp) {
  // AR(1): the start-up value has the process variance vara / (1 - phi^2);
  // the first value of the series continues the autoregression from it.
  const double phi = 0.6, vara = 2.0;
  std::vector<double> r(arma_ref_length(1, 0));
  double w[2];
  QelErrorRecord fail{};
  g05cbc(3);
  g05hac(1, 1, 0, &phi, nullptr, 10.0, vara, 2, w, r.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  g05cbc(3);
  // The start-up standard deviation is sqrt(2) / sqrt(1 - 0.36) = 1.4142 / 0.8, about 1.768.
  const double a0 = g05ddc(0, std::sqrt(vara) / std::sqrt(1 - phi * phi));
  const double e1 = g05ddc(0, std::sqrt(vara));
  const double a1 = e1 + phi * a0;
  const double a2 = g05ddc(0, std::sqrt(vara)) + phi * a1;
  EXPECT_EQ(w[0], 10.0 + a1);
  EXPECT_EQ(w[1], 10.0 + a2);
}

// Ten values from one call must equal five from a starting call plus five from a call with start =
// 0 that continues from the same reference vector. The final reference vectors must also agree.
TEST(ThreadSeries, ArmaSplitAndContinuationChecks) {
  const double phi[2] = {0.5, 0.3}, theta[2] = {0.4, -0.2};
  const int p = 2, q = 2;
  std::vector<double> r1(arma_ref_length(p, q)), r2(r1.size()), one(10), two(10);
  QelErrorRecord fail{};
  g05cbc(11);
  g05hac(1, p, q, phi, theta, 1.5, 0.7, 10, one.data(), r1.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  g05cbc(11);
  g05hac(1, p, q, phi, theta, 1.5, 0.7, 5, two.data(), r2.data(), &fail);
  // start = 0 reads its state from r2, which the previous call left behind; w continues at offset
  // 5.
  g05hac(0, p, q, phi, theta, 1.5, 0.7, 5, two.data() + 5, r2.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  EXPECT_EQ(one, two);
  EXPECT_EQ(r1, r2);
  // Continuation refused: a changed model, a moved marker, a stored
  // position outside the buffer.
  const std::vector<double> good = r2;
  const double theta_changed[2] = {0.4, -0.25};
  // With p = q = 2 this is 2 + 2 + 1 + 3 = 8. The rows below poke the reference vector at f, f - 1
  // and f + 1, which the row names call the marker, the stored position and the stored p.
  const int f = p + q + 1 + std::max(p, q + 1);
  struct Bad {
    const char *what;
    int q;
    const double *theta;
    double mean;
    int poke;  // position overwritten, -1 none
    double value;
    int code;
  };
  // Changing q gives QE_START_P_Q. Changing theta or the mean, or corrupting a stored field, gives
  // QE_REF_VEC, except a moved marker, which also reports QE_START_P_Q.
  const Bad bads[] = {
      {"theta", 2, theta_changed, 1.5, -1, 0, QE_REF_VEC},
      {"mean", 2, theta, 1.0, -1, 0, QE_REF_VEC},
      {"q", 1, theta, 1.5, -1, 0, QE_START_P_Q},
      {"marker", 2, theta, 1.5, f, 0, QE_START_P_Q},
      {"position high", 2, theta, 1.5, f - 1, f - 1.0, QE_REF_VEC},
      {"position negative", 2, theta, 1.5, f - 1, -1.0, QE_REF_VEC},
      {"position nan", 2, theta, 1.5, f - 1, kNaN, QE_REF_VEC},
      {"stored p", 2, theta, 1.5, f + 1, 3.0, QE_REF_VEC},
  };
  for (const Bad &b : bads) {
    std::vector<double> r = good;
    if (b.poke >= 0) r[static_cast<size_t>(b.poke)] = b.value;
    const std::vector<double> before = r;
    // The sentinel 9 shows that a refused continuation writes no series value.
    double w[3] = {9, 9, 9};
    g05cbc(1);
    g05hac(0, p, b.q, phi, b.theta, b.mean, 0.7, 3, w, r.data(), &fail);
    EXPECT_EQ(fail.code, b.code) << b.what;
    EXPECT_EQ(w[0], 9.0) << b.what;
    EXPECT_EQ(r.size(), before.size());
    for (size_t k = 0; k < r.size(); ++k) {
      // NaN entries are skipped because a poked NaN never compares equal to itself, even when it
      // is left untouched.
      if (!std::isnan(before[k])) {
        EXPECT_EQ(r[k], before[k]) << b.what;
      }
    }
  }
  // q = 1 against the stored q = 2 takes the QE_START_P_Q path, whose full message is checked
  // here.
  g05hac(0, p, 1, phi, theta, 1.5, 0.7, 3, one.data(), r2.data(), &fail);
  EXPECT_STREQ(fail.message,
               "QE_START_P_Q:\n  The function has been called either with start = FALSE the very first \n"
               "  time or at least one of p or q has been changed in a subsequent call with \n"
               "  start = FALSE.");
  g05hac(0, p, q, phi, theta_changed, 1.5, 0.7, 3, one.data(), r2.data(), &fail);
  EXPECT_STREQ(fail.message,
               "QE_REF_VEC:\n  The reference vector set up by the previous call of this function\n"
               "  has become corrupt.");
}

TEST(ThreadSeries, ArmaFailures) {
  static const double phi1[1] = {1.0}, phi2[2] = {0.5, 0.3}, phin[1] = {kNaN}, theta[1] = {0.1};
  // The vector is zero-filled and longer than any order tried here needs, so a failing call cannot
  // read or write past its end.
  std::vector<double> r(64, 0.0);
  double w[4] = {9, 9, 9, 9};
  struct Args {
    // The defaults are a valid ARMA(1, 1). With p = 1 only phi2[0] = 0.5 is read, which is
    // stationary.
    int p = 1, q = 1;
    const double *phi = phi2;
    double vara = 1;
    int n = 4;
  };
  // Each row changes only the listed fields and gives the expected code and message. w[0] must
  // stay 9, so no failure writes output.
  testing::check_failures(
      Args{},
      [&](Args &c) {
        QelErrorRecord fail{};
        g05hac(1, c.p, c.q, c.phi, theta, 0.0, c.vara, c.n, w, r.data(), &fail);
        EXPECT_EQ(w[0], 9.0);
        return fail;
      },
      {
          {set(&Args::p, -1).set(&Args::q, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, p must not be less than 0: p = -1."}},
          {set(&Args::p, 0).set(&Args::q, -2),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, q must not be less than 0: q = -2."}},
          {set(&Args::vara, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, vara must not be less than or equal to 0.0: vara = 0."}},
          {set(&Args::vara, kNaN),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, vara must not be less than or equal to 0.0: vara = nan."}},
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::phi, phi1),
           {QE_STATIONARITY,
            "QE_STATIONARITY:\n  The input series does not constitute a stationary time-series model."}},
          {set(&Args::q, 0).set(&Args::phi, phin),
           {QE_STATIONARITY,
            "QE_STATIONARITY:\n  The input series does not constitute a stationary time-series model."}},
      });
  // A stationary AR(2) passes.
  QelErrorRecord fail{};
  // phi = {0.5, 0.3} sums to 0.8, inside the AR(2) stationarity region, so the same arguments that
  // fail above with phi1 now succeed.
  g05hac(1, 2, 1, phi2, theta, 0.0, 1.0, 4, w, r.data(), &fail);
  EXPECT_EQ(fail.code, 0);
}

// The long series gives sample autocorrelations close enough to the reference ARMA(2, 1) values to
// allow a tolerance of 0.04 at lags 1 to 4.
TEST(ThreadSeries, ArmaAutocorrelationsMatchR) {
  const int n = 40000;
  std::vector<double> w(n), r(arma_ref_length(2, 1));
  QelErrorRecord fail{};
  g05cbc(20261214);
  g05hac(1, 2, 1, ref::kArmaPhi, ref::kArmaTheta, 5.0, 1.3, n, w.data(), r.data(), &fail);
  ASSERT_EQ(fail.code, 0);
  double mean = 0;
  for (double v : w) mean += v;
  mean /= n;
  EXPECT_NEAR(mean, 5.0, 0.1);
  double c0 = 0;
  for (double v : w) c0 += (v - mean) * (v - mean);
  for (int lag = 1; lag <= 4; ++lag) {
    double c = 0;
    // Lag products run over n - lag terms but are divided by c0 over all n terms, which is the
    // usual biased estimator.
    for (int t = lag; t < n; ++t) c += (w[static_cast<size_t>(t)] - mean) * (w[static_cast<size_t>(t - lag)] - mean);
    EXPECT_NEAR(c / c0, ref::kArmaAcf[lag], 0.04) << "lag " << lag;
  }
}

using Garch = void (*)(int, int, int, const double[], double, double[], double[], Qel_GarchFcall, double[],
                       QelErrorRecord *);

// The conditional variance of each form from the previous errors and
// variances (newest first), in the order the routines sum.
double garch_h(int form, int p, int q, const double theta[], double gamma, const double *e, const double *h) {
  // theta holds alpha_0, then q error coefficients at 1..q, then p variance coefficients at q +
  // 1..q + p. The expected values are compared exactly, and floating addition is not associative,
  // so the summation order must not change.
  double s = theta[0];
  for (int j = 0; j < p; ++j) s += h[j] * theta[q + 1 + j];
  for (int i = 0; i < q; ++i) {
    const double x = e[i];
    if (form == 0) {
      s += theta[i + 1] * ((x + gamma) * (x + gamma));
    } else if (form == 1) {
      // For example, with x = -0.5 and gamma = 0.3, v = -0.5 * -0.7 = 0.35. Form 0 would use
      // (-0.2)^2 = 0.04, and form 2 would use coefficient 0.3 + alpha with x^2 = 0.25.
      const double v = x >= 0 ? x * (gamma + 1) : x * (gamma - 1);
      s += theta[i + 1] * (v * v);
    } else {
      s += (x >= 0 ? theta[i + 1] : gamma + theta[i + 1]) * (x * x);
    }
  }
  return s;
}

TEST(ThreadSeries, GarchVarianceRecursionAndSplit) {
  // The index into forms must match the form branches of garch_h: 0, 1 and 2 in this order.
  const Garch forms[3] = {g05hkc, g05hlc, g05hmc};
  // With g = 5, rvec holds the last g errors followed by the last g variances, so it needs 2 * g
  // entries.
  const int p = 2, q = 2, num = 30, g = p + q + 1;
  const double theta[5] = {0.1, 0.15, 0.1, 0.4, 0.2};
  const double gamma = 0.3;
  for (int form = 0; form < 3; ++form) {
    std::vector<double> ht(num), et(num), rvec(2 * g);
    QelErrorRecord fail{};
    g05cbc(5);
    forms[form](num, p, q, theta, gamma, ht.data(), et.data(), Qel_Garch_Fcall_True, rvec.data(), &fail);
    ASSERT_EQ(fail.code, 0);
    // Recompute from the errors: the history starts at errors 0 and
    // variances alpha_0.
    std::vector<double> e(static_cast<size_t>(g), 0.0), h(static_cast<size_t>(g), theta[0]);
    // Reseeding replays the Normal draws, so each error must equal a draw with standard deviation
    // sqrt(h_t).
    g05cbc(5);
    for (int t = 0; t < num; ++t) {
      const double expect = garch_h(form, p, q, theta, gamma, e.data(), h.data());
      ASSERT_EQ(ht[static_cast<size_t>(t)], expect) << "form " << form << " t " << t;
      EXPECT_EQ(et[static_cast<size_t>(t)], g05ddc(0, std::sqrt(expect)));
      // Inserting at the front and popping the back keeps g values, newest first, as garch_h reads
      // them.
      e.insert(e.begin(), et[static_cast<size_t>(t)]);
      h.insert(h.begin(), expect);
      e.pop_back();
      h.pop_back();
    }
    // After the run, rvec must hold exactly this newest-first history of errors and then
    // variances.
    for (int k = 0; k < g; ++k) {
      EXPECT_EQ(rvec[static_cast<size_t>(k)], e[static_cast<size_t>(k)]);
      EXPECT_EQ(rvec[static_cast<size_t>(g + k)], h[static_cast<size_t>(k)]);
    }
    // Two calls give the one series.
    std::vector<double> ht2(num), et2(num), rvec2(2 * g);
    g05cbc(5);
    // The first call starts with Fcall_True. The second continues from rvec2 with Fcall_False, so
    // the combined output must equal the single run.
    forms[form](12, p, q, theta, gamma, ht2.data(), et2.data(), Qel_Garch_Fcall_True, rvec2.data(), &fail);
    forms[form](num - 12, p, q, theta, gamma, ht2.data() + 12, et2.data() + 12, Qel_Garch_Fcall_False,
                rvec2.data(), &fail);
    ASSERT_EQ(fail.code, 0);
    EXPECT_EQ(ht, ht2);
    EXPECT_EQ(et, et2);
  }
}

// The errors divided by sqrt(h_t) should be standard Normal. They are mapped through the Normal
// cdf into 20 equal-probability bins and tested by chi-square with 19 degrees of freedom. A null
// error record is passed.
TEST(ThreadSeries, GarchStandardisedErrorsAreNormal) {
  const int num = 20000;
  const double theta[3] = {0.2, 0.1, 0.7};
  std::vector<double> ht(num), et(num), rvec(6);
  g05cbc(20261214);
  g05hlc(num, 1, 1, theta, -0.2, ht.data(), et.data(), Qel_Garch_Fcall_True, rvec.data(), nullptr);
  int bins[20] = {};
  for (int t = 0; t < num; ++t) {
    const double z = et[static_cast<size_t>(t)] / std::sqrt(ht[static_cast<size_t>(t)]);
    // A z large enough that the cdf rounds to 1 would index bin 20, so it is clamped to 19.
    ++bins[std::min(19, static_cast<int>(0.5 * std::erfc(-z / std::sqrt(2.0)) * 20))];
  }
  double s = 0;
  for (int b : bins) s += (b - num / 20.0) * (b - num / 20.0) / (num / 20.0);
  EXPECT_LT(s, ref::kChiSquareCritical19);
}

TEST(ThreadSeries, GarchFailures) {
  static const double theta[4] = {0.1, 0.1, 0.2, 0.3};
  struct Args {
    Garch fn;
    int num = 10, p = 1, q = 1;
    double gamma = 0;
    int fcall = Qel_Garch_Fcall_True;
  };
  auto call = [](Args &c) {
    // Only element 0 of ht and et is 9 (the rest are zero), and only ht[0] and rvec[0] are checked
    // as untouched.
    double ht[10] = {9}, et[10] = {9}, rvec[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    QelErrorRecord fail{};
    c.fn(c.num, c.p, c.q, theta, c.gamma, ht, et, c.fcall, rvec, &fail);
    EXPECT_EQ(ht[0], 9.0);
    EXPECT_EQ(rvec[0], 9.0);
    return fail;
  };
  // num = 0 is rejected even when continuing. num = 3 fails because p + q + 1 = 4.
  testing::check_failures(
      Args{g05hkc}, call,
      {
          {set(&Args::fcall, 0), {QE_BAD_PARAM, testing::illegal_parameter("fcall")}},
          {set(&Args::num, 0).set(&Args::fcall, Qel_Garch_Fcall_False),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, num must not be less than 1: num = 0."}},
          {set(&Args::num, 3).set(&Args::q, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, num =  3 while p+q+1 =  4.\n  These parameters must satisfy num >= p+q+1."}},
      });
  // With p = INT_MAX the message shows p + q + 1 as 2147483649, so the sum is formed without int
  // overflow.
  testing::check_failures(
      Args{g05hlc}, call,
      {
          {set(&Args::p, -1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, p must not be less than 0: p = -1."}},
          {set(&Args::num, 5).set(&Args::p, INT_MAX),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, num =  5 while p+q+1 = 2147483649.\n  These parameters must satisfy num "
            ">= p+q+1."}},
      });
  // With q = 2 the first error coefficient is theta[1] = 0.1, so gamma = -0.2 makes gamma +
  // alpha_1 = -0.1 and is rejected, as is a NaN gamma.
  testing::check_failures(
      Args{g05hmc}, call,
      {
          {set(&Args::q, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, q must not be less than 1: q = 0."}},
          {set(&Args::q, 2).set(&Args::gamma, -0.2), {QE_BAD_PARAM, testing::illegal_parameter("gamma")}},
          {set(&Args::q, 2).set(&Args::gamma, kNaN), {QE_BAD_PARAM, testing::illegal_parameter("gamma")}},
      });
  // gamma + alpha_1 = 0 exactly is allowed.
  double ht[4], et[4], rvec[6];
  QelErrorRecord fail{};
  // gamma = -0.1 with theta[1] = 0.1 gives exactly zero. num = 4 meets num >= p + q + 1 = 3.
  g05hmc(4, 1, 1, theta, -0.1, ht, et, Qel_Garch_Fcall_True, rvec, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
