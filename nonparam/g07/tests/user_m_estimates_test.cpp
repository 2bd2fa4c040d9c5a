// g07dcc and G07DCF: the caller's chi and psi functions reproduce the
// built-in estimates of g07dbc, each failure of the worker as g07dcc
// reports it, the calls made of the functions, the refusal of a function
// that would be called but is missing, and a starting scale of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "nonparam/g07/internal.h"
#include "specfun/qel_specfun.h"
#include "testing/failure_table.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

const double kDchi = 1.5;
const double kC = 1.5;

double huber_psi(double t, void *) { return qel::qel_robust_psi(t, 1, kC, 0, 0, 0); }
double huber_chi(double t, void *) { return qel::qel_robust_chi(t, 1, kDchi); }
double identity(double t, void *) { return t; }
double half_square(double t, void *) { return t * t / 2; }

// Huber's beta for d, E[min(Z^2, d^2)/2], by its closed form.
double huber_beta(double d) {
  const double phi = std::exp(-d * d / 2) / std::sqrt(2 * 3.141592653589793);
  return s15abc(d) - 0.5 - d * phi + d * d * s15abc(-d);
}

struct Estimate {
  double theta = 0, sigma = 0;
  int nit = -1;
  std::vector<double> rs;
  QelErrorRecord rec{};
};

Estimate user_estimate(QelScalarFunction chi, QelScalarFunction psi, int isigma, const std::vector<double> &x,
                       double beta, double theta = 0.0, double sigma = 0.0, int maxit = 1000, double tol = 1e-10,
                       void *comm = nullptr) {
  Estimate e;
  e.theta = theta;
  e.sigma = sigma;
  e.rs.assign(x.size(), -9.0);
  g07dcc(chi, psi, isigma, static_cast<int>(x.size()), x.data(), beta, &e.theta, &e.sigma, maxit, tol, e.rs.data(),
         &e.nit, comm, &e.rec);
  return e;
}

Estimate builtin_estimate(Qel_PsiKind psifun, Qel_SigmaUpdateKind sigma_est, const std::vector<double> &x,
                          double theta = 0.0, double sigma = 0.0, int maxit = 1000, double tol = 1e-10) {
  Estimate e;
  e.theta = theta;
  e.sigma = sigma;
  e.rs.assign(x.size(), -9.0);
  std::vector<double> sorted(x.size());
  g07dbc(sigma_est, static_cast<int>(x.size()), x.data(), psifun, kC, 0, 0, 0, kDchi, &e.theta, &e.sigma, maxit, tol,
         e.rs.data(), &e.nit, sorted.data(), &e.rec);
  return e;
}

// What a call that stopped in or before the iteration leaves: its report
// and the estimates as they stood.
void expect_stopped(const Estimate &e, int code, int errnum, const char *message, double theta, double sigma,
                    int nit) {
  EXPECT_EQ(e.rec.code, code);
  EXPECT_EQ(e.rec.errnum, errnum);
  EXPECT_STREQ(e.rec.message, message);
  EXPECT_EQ(e.theta, theta);
  EXPECT_EQ(e.sigma, sigma);
  EXPECT_EQ(e.nit, nit);
}

const std::vector<double> kSample = {2.5, -1.25, 3.0, 0.5, 9.75, 1.0, 2.0, -6.5, 1.5, 2.25, 0.75};

TEST(UserMEstimates, LeastSquaresFunctionsGiveTheBuiltInLeastSquares) {
  const Estimate user = user_estimate(&half_square, &identity, 1, kSample, 0.5);
  const Estimate builtin = builtin_estimate(Qel_Lsq, Qel_SigmaSimul, kSample);
  EXPECT_EQ(user.rec.code, 0) << user.rec.message;
  EXPECT_EQ(user.theta, builtin.theta);
  EXPECT_EQ(user.sigma, builtin.sigma);
  EXPECT_EQ(user.nit, builtin.nit);
  EXPECT_EQ(user.rs, builtin.rs);
}

// Huber's functions with Huber's beta: the same iteration as g07dbc, whose
// beta may differ in its last bits from this closed form.
TEST(UserMEstimates, HuberFunctionsGiveTheBuiltInHuber) {
  for (int isigma : {1, 0}) {
    SCOPED_TRACE(isigma);
    const Estimate user = user_estimate(&huber_chi, &huber_psi, isigma, kSample, huber_beta(kDchi));
    const Estimate builtin =
        builtin_estimate(Qel_HuberFun, isigma == 1 ? Qel_SigmaSimul : Qel_SigmaBypas, kSample);
    EXPECT_EQ(user.rec.code, 0) << user.rec.message;
    EXPECT_EQ(builtin.rec.code, 0) << builtin.rec.message;
    EXPECT_NEAR(user.theta, builtin.theta, 1e-13);
    EXPECT_NEAR(user.sigma, builtin.sigma, 1e-13);
    EXPECT_NEAR(user.nit, builtin.nit, 1);
  }
}

// The functions see the scaled residuals, chi (when isigma is 1) before
// psi in each pass, each in the order of the observations, with comm
// unchanged.
struct CallLog {
  std::vector<char> kinds;
  std::vector<double> args;
  int marker = 12345;
};
double logging_chi(double t, void *comm) {
  auto *log = static_cast<CallLog *>(comm);
  EXPECT_EQ(log->marker, 12345);
  log->kinds.push_back('c');
  log->args.push_back(t);
  return t * t / 2;
}
double logging_psi(double t, void *comm) {
  auto *log = static_cast<CallLog *>(comm);
  log->kinds.push_back('p');
  log->args.push_back(t);
  return t;
}

TEST(UserMEstimates, CallsOfTheFunctions) {
  const std::vector<double> x = {1.0, 3.0, 8.0};
  CallLog log;
  // Start at theta 2, sigma 1, one pass.
  const Estimate e = user_estimate(&logging_chi, &logging_psi, 1, x, 0.5, 2.0, 1.0, 1, 1e-10, &log);
  EXPECT_EQ(e.rec.code, QE_TOO_MANY_ITER);
  EXPECT_EQ(log.kinds, (std::vector<char>{'c', 'c', 'c', 'p', 'p', 'p'}));
  // chi sum (1 + 1 + 36) / 2 = 19, b = 2 * 0.5: s = sqrt(19).
  const double s = std::sqrt(19.0);
  EXPECT_EQ(log.args, (std::vector<double>{-1.0, 1.0, 6.0, -1.0 / s, 1.0 / s, 6.0 / s}));
  // isigma 0: chi is never called.
  CallLog held;
  const Estimate h = user_estimate(&logging_chi, &logging_psi, 0, x, 0.5, 2.0, 1.0, 1, 1e-10, &held);
  EXPECT_EQ(held.kinds, (std::vector<char>{'p', 'p', 'p'}));
  EXPECT_EQ(h.sigma, 1.0);
}

// chi negative at the third observation: three calls of chi in that pass
// and the value in the report.
int g_chi_calls = 0;
double negative_third(double t, void *) { return ++g_chi_calls == 3 ? -1.0 : t * t / 2; }
double not_a_number_chi(double, void *) { return std::numeric_limits<double>::quiet_NaN(); }
double zero(double, void *) { return 0.0; }

TEST(UserMEstimates, FailuresOfTheIteration) {
  const std::vector<double> x = {1.0, 3.0, 8.0, 2.0};
  g_chi_calls = 0;
  const Estimate neg = user_estimate(&negative_third, &identity, 1, x, 0.5, 2.0, 1.0);
  EXPECT_EQ(g_chi_calls, 3);
  expect_stopped(neg, QE_FUN_RET_VAL, 7,
                 "QE_FUN_RET_VAL:\n    The chi function returned a negative value: chi = -1.00000E+00.", 2.0, 1.0, 1);
  EXPECT_EQ(neg.rs, (std::vector<double>{-1.0, 1.0, 6.0, 0.0}));

  // A value that does not compare as >= 0 is refused too.
  const Estimate nan = user_estimate(&not_a_number_chi, &identity, 1, x, 0.5, 2.0, 1.0);
  EXPECT_EQ(nan.rec.errnum, 7);
  EXPECT_EQ(nan.rec.code, QE_FUN_RET_VAL);

  const Estimate zero_sum = user_estimate(&zero, &identity, 1, x, 0.5, 2.0, 1.0);
  expect_stopped(zero_sum, QE_SIGMA_NEGATIVE, 4,
                 "QE_SIGMA_NEGATIVE:\n    Current estimate of *sigma is zero or negative: *sigma=0.00000E+00.", 2.0,
                 1.0, 1);
  EXPECT_EQ(zero_sum.rs, (std::vector<double>{-1.0, 1.0, 6.0, 0.0}));

  const Estimate too_many = user_estimate(&half_square, &identity, 1, x, 0.5, 100.0, 1.0, 2);
  EXPECT_EQ(too_many.rec.code, QE_TOO_MANY_ITER);
  EXPECT_EQ(too_many.rec.errnum, 5);
  EXPECT_STREQ(too_many.rec.message,
               "QE_TOO_MANY_ITER:\n    Number of iterations required exceeds maxit: maxit =2.");
  EXPECT_EQ(too_many.nit, 2);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(too_many.rs[i], x[i] - too_many.theta);

  // psi 0 everywhere: theta stays, the first pass converges.
  const Estimate zero_psi = user_estimate(&half_square, &zero, 0, x, 0.5, 2.0, 1.0);
  expect_stopped(zero_psi, QE_ZERO_RESID, 6, "QE_ZERO_RESID:\n    All winsorized residuals are zero.", 2.0, 1.0, 1);
}

// A NaN in the data: NaN estimates after the first pass, reported as not
// converged, as the built-in functions give; chi, given a NaN residual, is
// not blamed for returning NaN.
TEST(UserMEstimates, NaNInTheData) {
  const std::vector<double> x = {1.0, 3.0, std::nan(""), 8.0, 2.0};
  for (int isigma : {0, 1}) {
    SCOPED_TRACE(isigma);
    const Estimate e = user_estimate(&huber_chi, &huber_psi, isigma, x, huber_beta(kDchi), 0.0, 0.0, 1000000);
    EXPECT_EQ(e.rec.code, QE_TOO_MANY_ITER);
    EXPECT_EQ(e.nit, 1);
    EXPECT_TRUE(std::isnan(e.theta));
  }
}

TEST(UserMEstimates, ArgumentFailures) {
  static const double kX[] = {1.0, 3.0, 8.0, 2.0};
  static const double kEqual[] = {3.0, 3.0, 3.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Args {
    QelScalarFunction chi = &half_square, psi = &identity;
    int isigma = 1, n = 4;
    const double *x = kX;
    double beta = 0.5;
    bool theta = true, sigma = true, rs = true, nit = true;
    int maxit = 10;
    double tol = 1e-6;
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double theta = 7.0, sigma = -1.0;
        int nit = -5;
        qel::testing::FilledArray<double, 4> rs(-2.0);
        QelErrorRecord rec{};
        g07dcc(a.chi, a.psi, a.isigma, a.n, a.x, a.beta, a.theta ? &theta : nullptr, a.sigma ? &sigma : nullptr,
               a.maxit, a.tol, a.rs ? rs.data() : nullptr, a.nit ? &nit : nullptr, nullptr, &rec);
        EXPECT_TRUE(rs.kept());
        EXPECT_EQ(theta, 7.0);
        EXPECT_EQ(sigma, -1.0);
        EXPECT_EQ(nit, -5);
        return rec;
      },
      {
          {set(&Args::x, nullptr).set(&Args::theta, false), {QE_BAD_PARAM, illegal_parameter("x"), 0}},
          {set(&Args::theta, false).set(&Args::sigma, false), {QE_BAD_PARAM, illegal_parameter("theta")}},
          {set(&Args::sigma, false).set(&Args::rs, false), {QE_BAD_PARAM, illegal_parameter("sigma")}},
          {set(&Args::rs, false).set(&Args::nit, false).set(&Args::n, 0), {QE_BAD_PARAM, illegal_parameter("rs")}},
          {set(&Args::nit, false).set(&Args::chi, nullptr), {QE_BAD_PARAM, illegal_parameter("nit")}},
          // A function that would be called must be given.
          {set(&Args::chi, nullptr).set(&Args::psi, nullptr), {QE_BAD_PARAM, illegal_parameter("chi"), 0}},
          {set(&Args::psi, nullptr), {QE_BAD_PARAM, illegal_parameter("psi")}},
          {set(&Args::psi, nullptr).set(&Args::isigma, 0), {QE_BAD_PARAM, illegal_parameter("psi")}},
          {set(&Args::chi, nullptr).set(&Args::isigma, 0).set(&Args::n, 1),
           {QE_INT, "QE_INT:\n    On entry, n = 1.\nConstraint: n > 1.", 1}},
          // The worker's checks, in their order.
          {set(&Args::n, 1).set(&Args::tol, 0.0), {QE_INT, "QE_INT:\n    On entry, n = 1.\nConstraint: n > 1.", 1}},
          {set(&Args::n, -5), {QE_INT, "QE_INT:\n    On entry, n = -5.\nConstraint: n > 1.", 1}},
          {set(&Args::tol, 0.0).set(&Args::maxit, 0),
           {QE_REAL, "QE_REAL:\n    On entry, tol = 0.00000E+00.\nConstraint: tol > 0.0.", 1}},
          {set(&Args::tol, -1.0), {QE_REAL, "QE_REAL:\n    On entry, tol = -1.00000E+00.\nConstraint: tol > 0.0.", 1}},
          {set(&Args::tol, nan), {QE_REAL, qel::testing::contains("On entry, tol ="), 1}},
          {set(&Args::maxit, 0).set(&Args::isigma, 2),
           {QE_INT, "QE_INT:\n    On entry, maxit = 0.\nConstraint: maxit > 0.", 1}},
          {set(&Args::isigma, 2).set(&Args::beta, 0.0),
           {QE_INT, "QE_INT:\n    On entry, isigma is not equal to 0 or 1: isigma = 2.", 1}},
          {set(&Args::beta, 0.0).set(&Args::x, kEqual).set(&Args::n, 3),
           {QE_REAL, "QE_REAL:\n    On entry, beta = 0.00000E+00.\nConstraint: beta > 0.0.", 2}},
          {set(&Args::beta, -0.25).set(&Args::isigma, 0),
           {QE_REAL, "QE_REAL:\n    On entry, beta = -2.50000E-01.\nConstraint: beta > 0.0.", 2}},
          {set(&Args::x, kEqual).set(&Args::n, 3),
           {QE_REAL_ARRAY_ELEM_CONS, "QE_REAL_ARRAY_ELEM_CONS:\n    All elements of x are equal.", 3}},
      });
}

// More than half of the values equal: the starting scale is 0 and no pass is
// made; the zero scale is reported with theta the median.
TEST(UserMEstimates, ZeroStartingScale) {
  const std::vector<double> x = {4.0, 4.0, 1.0, 4.0, 9.5, 4.0, 4.0};
  for (int isigma : {1, 0}) {
    g_chi_calls = 0;
    const Estimate e = user_estimate(&negative_third, &identity, isigma, x, 0.5);
    EXPECT_EQ(g_chi_calls, 0);
    expect_stopped(e, QE_SIGMA_NEGATIVE, 4,
                   "QE_SIGMA_NEGATIVE:\n    Current estimate of *sigma is zero or negative: *sigma=0.00000E+00.",
                   4.0, 0.0, 0);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(e.rs[i], x[i] - 4.0);
  }
}

// The worker's coded record and message lines, printed when asked.
TEST(UserMEstimates, WorkerRecords) {
  const double x[] = {1.0, 3.0, 8.0, 2.0};
  double wrk[4];
  void *comm = nullptr;
  const int extra = 0;
  struct Row {
    int isigma, n, maxit;
    double beta, tol, theta;
    qel::testing::WorkerFailed expect;
  };
  const Row rows[] = {
      {1, 1, 10, 0.5, 1e-6, 2.0,
       {1, qel::testing::coded_record("G07DCF", 1, 99999, {1}),
        qel::testing::soft_failure_output(" ** On entry, N .le. 1: N =                1.\n", "G07DCF", 1)}},
      {1, 4, 10, 0.5, -2.0, 2.0,
       {1, qel::testing::coded_record("G07DCF     1 99998     1  -2.00000E+00"),
        qel::testing::soft_failure_output(" ** On entry, TOL .le. 0.0: TOL =  -2.00000E+00.\n", "G07DCF", 1)}},
      {1, 4, 1, 0.5, 1e-6, 100.0,
       {5, qel::testing::coded_record("G07DCF", 5, 99992, {1}, 12),
        qel::testing::soft_failure_output(" ** Number of iterations required exceeds MAXIT: MAXIT =           1.\n",
                                          "G07DCF", 5)}},
  };
  for (const Row &r : rows) {
    double theta = r.theta, sigma = 1.0;
    int nit = 0;
    double rs[4];
    const auto outcome = qel::testing::by_reference_outcome(-1, [&](char *errbuf, int *ifail) {
      qel::G07DCF(&half_square, &qel::qel_user_fn_adaptor, &identity, &qel::qel_user_fn_adaptor, &r.isigma, &r.n, x,
                  &r.beta, &theta, &sigma, &r.maxit, &r.tol, rs, &nit, wrk, &comm, &extra, errbuf, 200, ifail);
    });
    r.expect.check(outcome);
  }
}

TEST(UserMEstimates, SuccessOverAnEarlierFailure) {
  qel::testing::expect_success_over_a_failure<QelErrorRecord>(
      {"g07dcc",
       [](QelErrorRecord *rec) {
         double theta = 0, sigma = 0;
         int nit = 0;
         std::vector<double> rs(kSample.size());
         g07dcc(&huber_chi, &huber_psi, 1, static_cast<int>(kSample.size()), kSample.data(), 0.5, &theta, &sigma, 100,
                1e-8, rs.data(), &nit, nullptr, rec);
       }},
      QE_SIGMA_NEGATIVE, 4, 4);
}

}  // namespace QEL_UNITY_ID
}  // namespace
