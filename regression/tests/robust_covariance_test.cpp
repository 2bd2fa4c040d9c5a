// Robust location and covariance: the engine g02hlc_0, the constants of
// the Huber-type weights and g02hkc, against R's ML covariance and the
// constants solved by scipy; the fixed point, equivariance, monitoring
// and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/print_messages.h"
#include "foundation/worker.h"
#include "regression/internal_robcov.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "robust_covariance_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::robust_covariance;
using qel::testing::expect_normwise_close;

// Length of a packed triangle of kM by kM; for example, 6 when kM is 3.
constexpr int kTri = ref::kM * (ref::kM + 1) / 2;

// Builds the packed lower triangle, in which row k starts at k(k+1)/2 and its diagonal sits k
// places later. For m = 2 the vector is {1, 0, 1}.
std::vector<double> identity_packed(int m) {
  std::vector<double> a(static_cast<std::size_t>(m * (m + 1) / 2), 0.0);
  for (int k = 0; k < m; ++k) a[static_cast<std::size_t>(k * (k + 1) / 2 + k)] = 1.0;
  return a;
}

// A weight callback in the engine's argument order (t, comm, u, ud, w, wd). Because u and w are
// always 1 with zero derivatives, every observation counts equally.
void constant_weights(double, void *, double *u, double *ud, double *w, double *wd) {
  *u = 1.0;
  *ud = 0.0;
  *w = 1.0;
  *wd = 0.0;
}

// The result of one engine run.
struct Engine {
  // a and theta are the engine's in-out start values. cov, wt and nit are its outputs, and rec
  // records any failure.
  std::vector<double> cov, a, wt, theta;
  int nit = -1;
  QelErrorRecord rec{};
};

// a and theta are taken by value and moved in, because the engine overwrites them. cov and wt
// start as -7 sentinels, x is read by rows with leading dimension m, and wk holds 2m doubles. The
// two 0.9 arguments are the same in every run.
Engine run_engine(qel::QelRobcovWeights ucv, void *comm, int v_choice, int n, int m, const double *x,
                  std::vector<double> a, std::vector<double> theta, int maxit, double tol, int print_iter = 0,
                  QelPrintRecord *print = nullptr) {
  Engine e;
  e.cov.assign(a.size(), -7.0);
  e.wt.assign(static_cast<std::size_t>(n), -7.0);
  e.a = std::move(a);
  e.theta = std::move(theta);
  std::vector<double> wk(static_cast<std::size_t>(2 * m));
  QelPrintRecord local{};
  // Without a caller's print record, a local one is prepared with no file name, and any error from
  // that preparation is ignored.
  if (print == nullptr) {
    QelErrorRecord ignore{};
    qel::qel_prepare_print_record(&ignore, "test", &local, nullptr, "G02");
    print = &local;
  }
  qel::g02hlc_0(ucv, comm, v_choice, n, m, x, m, e.cov.data(), e.a.data(), e.wt.data(), e.theta.data(), 0.9, 0.9,
                maxit, print_iter, tol, &e.nit, wk.data(), print, &e.rec);
  return e;
}

// Constant weights: the fixed point is the ML covariance about the means.
TEST(RobustCovarianceEngine, ConstantWeightsGiveMlCovariance) {
  // The engine starts from an identity A and a zero theta, allowing 200 passes at tolerance 1e-12.
  const Engine e = run_engine(&constant_weights, nullptr, 0, ref::kN, ref::kM, ref::kX, identity_packed(ref::kM),
                              std::vector<double>(ref::kM, 0.0), 200, 1e-12);
  ASSERT_EQ(e.rec.code, 0) << e.rec.message;
  EXPECT_EQ(e.rec.errnum, 0);
  expect_normwise_close(e.cov, ref::kCovMl, 1e-9, "cov");
  expect_normwise_close(e.theta, ref::kMeans, 1e-9, "theta");
  // Equal weights must leave every observation's weight exactly 1.
  for (double w : e.wt) EXPECT_EQ(w, 1.0);
}

// Data whose cross-products about the means are n times the identity,
// started there: every correction is 0, but the first pass sees each
// weight move from 0 to 1, so the second pass converges.
TEST(RobustCovarianceEngine, StartAtFixedPointConvergesOnSecondPass) {
  // The four corners (±1, ±1) have column means 0, and their cross-products sum to 4 times the
  // identity, which is n I.
  const double x[] = {1, 1, 1, -1, -1, 1, -1, -1};  // 4 by 2, means 0
  const Engine e = run_engine(&constant_weights, nullptr, 0, 4, 2, x, identity_packed(2), {0.0, 0.0}, 10, 1e-10);
  ASSERT_EQ(e.rec.code, 0) << e.rec.message;
  EXPECT_EQ(e.nit, 2);
  // a and theta are compared exactly because no pass changes them.
  EXPECT_EQ(e.a, identity_packed(2));
  EXPECT_EQ(e.theta, (std::vector<double>{0.0, 0.0}));
  expect_normwise_close(e.cov, identity_packed(2), 1e-15, "cov");
  EXPECT_EQ(e.wt, std::vector<double>(4, 1.0));
}

// The Huber weights of the constants for eps = 0.1: run to convergence,
// then restart from the result: one pass leaves A and theta within the
// tolerance, and the second pass converges.
TEST(RobustCovarianceEngine, ResultIsAFixedPoint) {
  // c carries a_u, b_u and then c_w, passed to the Huber weights through comm.
  double c[3] = {};
  ASSERT_TRUE(qel::qel_robcov_au_bu(0.1, ref::kM, &c[0], &c[1]));
  c[2] = qel::qel_robcov_cw(0.1);
  const double tol = 1e-9;
  // The run starts at the reference means and an identity A.
  const Engine first = run_engine(&qel::qel_robcov_huber_weights, c, 0, ref::kN, ref::kM, ref::kX,
                                  identity_packed(ref::kM), std::vector<double>(ref::kMeans, ref::kMeans + ref::kM),
                                  500, tol);
  ASSERT_EQ(first.rec.code, 0) << first.rec.message;
  // The restart begins from the converged A and theta of the first run.
  const Engine again =
      run_engine(&qel::qel_robcov_huber_weights, c, 0, ref::kN, ref::kM, ref::kX, first.a, first.theta, 500, tol);
  ASSERT_EQ(again.rec.code, 0) << again.rec.message;
  EXPECT_EQ(again.nit, 2);
  // Each restarted element must lie within tol times (|value| + 1) of the first run, a test that
  // is relative for large values and absolute near zero.
  for (int k = 0; k < kTri; ++k) EXPECT_NEAR(again.a[k], first.a[k], tol * (std::fabs(first.a[k]) + 1.0)) << k;
  for (int k = 0; k < ref::kM; ++k)
    EXPECT_NEAR(again.theta[k], first.theta[k], tol * (std::fabs(first.theta[k]) + 1.0)) << k;
  for (int i = 0; i < ref::kN; ++i) EXPECT_NEAR(again.wt[i], first.wt[i], tol) << i;
  // The gross errors get the smallest weights.
  for (int i = 0; i < ref::kN; ++i)
    if (i != 5 && i != 17) {
      EXPECT_GT(first.wt[static_cast<std::size_t>(i)], first.wt[5]);
    }
}

// Gives a negative w for any t above 2, which the engine refuses with QE_UCV.
void negative_w(double t, void *, double *u, double *ud, double *w, double *wd) {
  *u = 1.0;
  *ud = 0.0;
  *w = t > 2.0 ? -0.5 : 1.0;
  *wd = 0.0;
}

// A NaN u is refused with the same code as a negative w.
void nan_u(double, void *, double *u, double *ud, double *w, double *wd) {
  *u = std::nan("");
  *ud = 0.0;
  *w = 1.0;
  *wd = 0.0;
}

// All-zero weights make the sum the engine divides by zero, giving QE_SUM_ZERO.
void zero_weights(double, void *, double *u, double *ud, double *w, double *wd) {
  *u = 0.0;
  *ud = 0.0;
  *w = 0.0;
  *wd = 0.0;
}

TEST(RobustCovarianceEngine, Failures) {
  // code and errnum are always checked. message is compared in full only when it is not null.
  struct Case {
    qel::QelRobcovWeights ucv;
    int n, m;
    std::vector<double> a;
    int maxit;
    double tol;
    const double *x;
    int code, errnum;
    const char *message;
  };
  // A 3 by 2 matrix by rows whose second column (column 2 in the message) is 3 in every row.
  const double flat[] = {1, 3, 2, 3, 4, 3};  // column 2 constant
  // A packed 2 by 2 A whose second diagonal element is zero.
  const std::vector<double> zero_diag = {1.0, 0.0, 0.0};
  // The errnum values group the checks. n = 1 gives 1; a zero diagonal, tol 0 and maxit 0 give 2;
  // a constant column gives 3; a bad u or w gives 4; running out of passes gives 5; a zero weight
  // sum gives 6.
  const Case cases[] = {
      {&constant_weights, 1, 1, {1.0}, 10, 1e-6, ref::kX, QE_INT_ARG_LT, 1, nullptr},
      {&constant_weights, ref::kN, 2, zero_diag, 10, 1e-6, ref::kX, QE_DIAG_ELEM_ZERO, 2, nullptr},
      {&constant_weights, ref::kN, 2, identity_packed(2), 10, 0.0, ref::kX, QE_REAL_ARG_LE, 2, nullptr},
      {&constant_weights, ref::kN, 2, identity_packed(2), 0, 1e-6, ref::kX, QE_INT_ARG_LE, 2, nullptr},
      {&constant_weights, 3, 2, identity_packed(2), 10, 1e-6, flat, QE_CONST_COL, 3,
       "QE_CONST_COL:\n  On entry, column 2 of array x has constant value."},
      {&negative_w, ref::kN, ref::kM, identity_packed(ref::kM), 10, 1e-6, ref::kX, QE_UCV, 4, nullptr},
      {&nan_u, ref::kN, ref::kM, identity_packed(ref::kM), 10, 1e-6, ref::kX, QE_UCV, 4, nullptr},
      {&zero_weights, ref::kN, ref::kM, identity_packed(ref::kM), 10, 1e-6, ref::kX, QE_SUM_ZERO, 6,
       "QE_SUM_ZERO:\n  The sum of d1 is zero."},
      {&constant_weights, ref::kN, ref::kM, identity_packed(ref::kM), 1, 1e-12, ref::kX, QE_TOO_MANY, 5,
       "QE_TOO_MANY:\n  Too many iterations (1)."},
  };
  for (const Case &c : cases) {
    const Engine e =
        run_engine(c.ucv, nullptr, 0, c.n, c.m, c.x, c.a, std::vector<double>(static_cast<std::size_t>(c.m), 0.0),
                   c.maxit, c.tol);
    EXPECT_EQ(e.rec.code, c.code) << e.rec.message;
    EXPECT_EQ(e.rec.errnum, c.errnum) << e.rec.message;
    if (c.message != nullptr) {
      EXPECT_STREQ(e.rec.message, c.message);
    }
  }
}

// The refused w names "W", its argument and its value.
TEST(RobustCovarianceEngine, NegativeWeightMessage) {
  // Rows (0,0), (3,0) and (0,1). From a zero theta and identity A, the second observation's t is
  // 3, which is above negative_w's threshold of 2.
  const double x[] = {0, 0, 3, 0, 0, 1};  // t = 3 at the second observation
  const Engine e = run_engine(&negative_w, nullptr, 0, 3, 2, x, identity_packed(2), {0.0, 0.0}, 10, 1e-6);
  EXPECT_EQ(e.rec.code, QE_UCV);
  EXPECT_STREQ(e.rec.message,
               "QE_UCV:\n  W value returned by ucv < 0.0 : w(  3.00000e+00) =  -5.00000e-01.");
}

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Monitoring every third pass (and the first) on a named file.
TEST(RobustCovarianceEngine, MonitoringOnFile) {
  const std::string path = ::testing::TempDir() + "robcov_engine_monitor.txt";
  // A file left from an earlier run is removed so the text checked below comes only from this run.
  std::remove(path.c_str());
  QelPrintRecord print{};
  QelErrorRecord ignore{};
  ASSERT_TRUE(qel::qel_prepare_print_record(&ignore, "test", &print, path.c_str(), "G02"));
  // Five observations of two variables, by rows. The column means are 10/5 = 2 and 13/5 = 2.6, the
  // theta printed after pass 1.
  const double x[] = {1, 2, 2, 1, 3, 5, 0, 1, 4, 4};
  // A tolerance of 1e-14 with at most 7 passes ends in QE_TOO_MANY. With print_iter 3, passes 1, 3
  // and 6 are written, and passes 2, 4, 5 and 7 are not.
  const Engine e = run_engine(&constant_weights, nullptr, 0, 5, 2, x, identity_packed(2), {0.0, 0.0}, 7, 1e-14, 3,
                              &print);
  EXPECT_EQ(e.rec.code, QE_TOO_MANY);
  const std::string text = slurp(path);
  // rfind from position 0 returning 0 means the text begins with the heading.
  EXPECT_EQ(text.rfind("                    ** Iteration Monitoring **\n", 0), 0u) << text;
  for (int pass : {1, 3, 6}) {
    char line[80];
    // The pass number is right-aligned in a field 16 wide, as the engine prints it.
    std::snprintf(line, sizeof line, "Iteration %16d  Max Delta = ", pass);
    EXPECT_NE(text.find(line), std::string::npos) << pass << "\n" << text;
  }
  for (int pass : {2, 4, 5, 7}) {
    char line[80];
    std::snprintf(line, sizeof line, "Iteration %16d  Max Delta = ", pass);
    EXPECT_EQ(text.find(line), std::string::npos) << pass;
  }
  // The first monitored pass: theta after the update, then A's columns.
  // The means of the columns, as constant weights give at once.
  EXPECT_NE(text.find("Iteration                1  Max Delta =   1.00000e+00\n"
                      "                I       theta(I)\n"
                      "                1      2.00000e+00\n"
                      "                2      2.60000e+00\n"
                      "Matrix A\n"),
            std::string::npos)
      << text;
  // The monitoring file is removed so later runs start without it.
  std::remove(path.c_str());
}

// The constants against their defining equations solved by scipy.
TEST(RobustCovarianceConstants, MatchScipy) {
  // Each reference row gives eps and m, the expected a_u, b_u and c_w, and the consistency factor.
  for (const ref::Constants &c : ref::kConstants) {
    double au = -1.0, bu = -1.0, s = -1.0;
    ASSERT_TRUE(qel::qel_robcov_au_bu(c.eps, c.m, &au, &bu)) << c.eps;
    // The zero finder's absolute tolerance m * 5e-5 on z.
    EXPECT_NEAR(au, c.au, c.m * 5e-5) << c.eps << " " << c.m;
    EXPECT_NEAR(bu, c.bu, c.m * 5e-5) << c.eps << " " << c.m;
    // The fixed-point iteration stops at a relative step of 5e-4.
    EXPECT_NEAR(qel::qel_robcov_cw(c.eps), c.cw, 1e-3 * (c.cw + 1.0)) << c.eps;
    // With the reference a_u and b_u: the relative tolerance 5e-6.
    ASSERT_TRUE(qel::qel_robcov_consistency_factor(c.au, c.bu, c.m, &s));
    EXPECT_NEAR(s, c.factor, 1e-5 * c.factor) << c.eps << " " << c.m;
  }
  // A tiny eps and a NaN eps both return exactly 4.0.
  EXPECT_EQ(qel::qel_robcov_cw(3.4e-6), 4.0);
  EXPECT_EQ(qel::qel_robcov_cw(std::nan("")), 4.0);
}

// A value that is not a number ends the searches with a failure instead of
// an endless loop.
TEST(RobustCovarianceConstants, NanFailsInsteadOfLooping) {
  double au = 0.0, bu = 0.0, s = 0.0;
  EXPECT_FALSE(qel::qel_robcov_au_bu(std::nan(""), 3, &au, &bu));
  EXPECT_FALSE(qel::qel_robcov_consistency_factor(std::nan(""), std::nan(""), 3, &s));
  EXPECT_FALSE(qel::qel_robcov_consistency_factor(1.0, std::nan(""), 3, &s));
}

struct Hk {
  // The sentinels in cov, theta and nit show which outputs a call leaves untouched.
  std::vector<double> cov = std::vector<double>(kTri, -7.0), theta = std::vector<double>(ref::kM, -7.0);
  int nit = -7;
  QelErrorRecord rec{};
};

// m and the leading dimension are fixed at kM. The defaults are 100 iterations, tolerance 5e-5, no
// monitoring file and kN observations.
Hk run_hk(const double *x, double eps, int max_iter = 100, double tol = 5e-5, const char *outfile = nullptr,
          int print_iter = 0, int n = ref::kN) {
  Hk h;
  g02hkc(n, ref::kM, x, ref::kM, eps, h.cov.data(), h.theta.data(), max_iter, print_iter, outfile, tol, &h.nit,
         &h.rec);
  return h;
}

TEST(RobustCovariance, ZeroEpsIsClassical) {
  const Hk h = run_hk(ref::kX, 0.0);
  ASSERT_EQ(h.rec.code, 0) << h.rec.message;
  EXPECT_EQ(h.rec.errnum, 0);
  // With eps 0, nit keeps its sentinel: the classical estimate does not write it.
  EXPECT_EQ(h.nit, -7);
  expect_normwise_close(h.cov, ref::kCovMl, 1e-12, "cov");
  expect_normwise_close(h.theta, ref::kMeans, 1e-12, "theta");
}

// Gross errors inflate the classical estimate; the robust one stays near
// the clean data's.
TEST(RobustCovariance, ResistsGrossErrors) {
  const Hk h = run_hk(ref::kX, 0.1, 200, 1e-8);
  ASSERT_EQ(h.rec.code, 0) << h.rec.message;
  EXPECT_GT(h.nit, 1);
  for (int j = 0; j < ref::kM; ++j) {
    // Diagonal element j of the packed triangle, which is the variance of variable j.
    const double d = h.cov[static_cast<std::size_t>(j * (j + 1) / 2 + j)];
    EXPECT_GT(d, 0.0);
    // Each robust variance must be positive and below a fifth of the classical one.
    EXPECT_LT(d, ref::kCovMl[j * (j + 1) / 2 + j] / 5.0) << j;
  }
}

// y_i = C x_i + b: theta(y) = C theta(x) + b and cov(y) = C cov(x) C'.
TEST(RobustCovariance, AffineEquivariance) {
  const double c[3][3] = {{2.0, 0.5, 0.0}, {-1.0, 1.0, 0.3}, {0.2, 0.0, 0.7}};
  const double b[3] = {10.0, -4.0, 1.0};
  // y is filled as y_i = C x_i + b, by rows of three variables; the loops take 3 as the number of
  // variables.
  std::vector<double> y(static_cast<std::size_t>(ref::kN * ref::kM));
  for (int i = 0; i < ref::kN; ++i)
    for (int r = 0; r < 3; ++r) {
      double s = b[r];
      for (int k = 0; k < 3; ++k) s += c[r][k] * ref::kX[i * 3 + k];
      y[static_cast<std::size_t>(i * 3 + r)] = s;
    }
  const Hk hx = run_hk(ref::kX, 0.1, 500, 1e-11);
  const Hk hy = run_hk(y.data(), 0.1, 500, 1e-11);
  ASSERT_EQ(hx.rec.code, 0) << hx.rec.message;
  ASSERT_EQ(hy.rec.code, 0) << hy.rec.message;
  // Element (j, k) of the symmetric matrix read from packed lower storage, at row max(j,k) and
  // column min(j,k). For example, (0, 2) reads index 2*3/2 + 0 = 3.
  auto full = [](const std::vector<double> &p, int j, int k) {
    return j <= k ? p[static_cast<std::size_t>(k * (k + 1) / 2 + j)] : p[static_cast<std::size_t>(j * (j + 1) / 2 + k)];
  };
  for (int r = 0; r < 3; ++r) {
    double t = b[r];
    for (int k = 0; k < 3; ++k) t += c[r][k] * hx.theta[static_cast<std::size_t>(k)];
    EXPECT_NEAR(hy.theta[static_cast<std::size_t>(r)], t, 1e-7 * (std::fabs(t) + 1.0)) << r;
    for (int q = r; q < 3; ++q) {
      double v = 0.0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) v += c[r][k] * full(hx.cov, k, l) * c[q][l];
      EXPECT_NEAR(full(hy.cov, r, q), v, 1e-7 * (std::fabs(v) + 1.0)) << r << q;
    }
  }
}

TEST(RobustCovariance, Failures) {
  // Column 2 constant: QE_CONST_COL with the medians up to it; with eps 0
  // the same data give a zero variance.
  std::vector<double> flat(ref::kX, ref::kX + ref::kN * ref::kM);
  // The second column of every row is set to 4, so column 2 in the message is constant.
  for (int i = 0; i < ref::kN; ++i) flat[static_cast<std::size_t>(i * 3 + 1)] = 4.0;
  Hk h = run_hk(flat.data(), 0.1);
  EXPECT_EQ(h.rec.code, QE_CONST_COL);
  EXPECT_STREQ(h.rec.message, "QE_CONST_COL:\n  On entry, column 2 of array x has constant value.");
  EXPECT_EQ(h.rec.errnum, 2);
  // theta[1] is 4, the constant value of that column.
  EXPECT_EQ(h.theta[1], 4.0);
  h = run_hk(flat.data(), 0.0);
  EXPECT_EQ(h.rec.code, 0);
  // cov[2] is the packed (1,1) element, the variance of the constant column.
  EXPECT_EQ(h.cov[2], 0.0);

  // One iteration with a strict tolerance.
  h = run_hk(ref::kX, 0.1, 1, 1e-12);
  EXPECT_EQ(h.rec.code, QE_TOO_MANY);
  EXPECT_EQ(h.rec.errnum, 3);
  EXPECT_EQ(h.nit, 1);
  EXPECT_GT(h.cov[0], 0.0);

  struct Arg {
    double eps;
    int max_iter;
    double tol;
    int code;
  };
  // Each of these argument faults gives errnum 1. A NaN eps is reported with the same code as a
  // negative eps.
  for (const Arg &a : {Arg{-0.1, 10, 1e-4, QE_REAL_ARG_LT}, Arg{1.0, 10, 1e-4, QE_REAL_ARG_GE},
                       Arg{std::nan(""), 10, 1e-4, QE_REAL_ARG_LT}, Arg{0.1, 0, 1e-4, QE_INT_ARG_LE},
                       Arg{0.1, 10, 0.0, QE_REAL_ARG_LE}}) {
    h = run_hk(ref::kX, a.eps, a.max_iter, a.tol);
    EXPECT_EQ(h.rec.code, a.code) << h.rec.message;
    EXPECT_EQ(h.rec.errnum, 1);
  }
  // Two observations with three variables are refused with QE_2_INT_ARG_GT.
  h = run_hk(ref::kX, 0.1, 10, 1e-4, nullptr, 0, 2);
  EXPECT_EQ(h.rec.code, QE_2_INT_ARG_GT);

  // Null arrays: QE_BAD_PARAM naming the first, as an argument check;
  // nit is not needed for the classical estimate.
  Hk held;
  // A null theta is refused, and the message names theta.
  g02hkc(ref::kN, ref::kM, ref::kX, ref::kM, 0.1, held.cov.data(), nullptr, 10, 0, nullptr, 1e-4, &held.nit,
         &held.rec);
  EXPECT_EQ(held.rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::string(held.rec.message).find("theta"), std::string::npos) << held.rec.message;
  EXPECT_EQ(held.rec.errnum, 1);
  // With eps 0 a null nit is accepted.
  g02hkc(ref::kN, ref::kM, ref::kX, ref::kM, 0.0, held.cov.data(), held.theta.data(), 10, 0, nullptr, 1e-4, nullptr,
         &held.rec);
  EXPECT_EQ(held.rec.code, 0) << held.rec.message;

  // "stdin" is refused even after a failed argument check.
  h = run_hk(ref::kX, 2.0, 10, 1e-4, "stdin");
  EXPECT_EQ(h.rec.code, QE_NOT_APPEND_FILE);
  // A name longer than the print record holds is refused, not cut.
  const std::string long_name = ::testing::TempDir() + std::string(600, 'f');
  h = run_hk(ref::kX, 0.1, 10, 1e-4, long_name.c_str());
  EXPECT_EQ(h.rec.code, QE_NOT_APPEND_FILE);
  h = run_hk(ref::kX, 0.1, 10, 1e-4, "/nonexistent-dir/robcov.txt");
  EXPECT_EQ(h.rec.code, QE_NOT_APPEND_FILE);
}

TEST(RobustCovariance, MonitoringAppendsToOutfile) {
  const std::string path = ::testing::TempDir() + "robcov_g02hkc_monitor.txt";
  {
    // Text written before the call must still be at the start of the file afterwards, which shows
    // the monitoring is appended.
    std::ofstream pre(path);
    pre << "kept\n";
  }
  const Hk h = run_hk(ref::kX, 0.1, 200, 1e-8, path.c_str(), 1);
  ASSERT_EQ(h.rec.code, 0) << h.rec.message;
  const std::string text = slurp(path);
  EXPECT_EQ(text.rfind("kept\n                    ** Iteration Monitoring **\n\n", 0), 0u) << text;
  char last[80];
  // With print_iter 1, pass nit - 1 must appear among the monitored passes.
  std::snprintf(last, sizeof last, "Iteration %16d  Max Delta = ", h.nit - 1);
  EXPECT_NE(text.find(last), std::string::npos);
  std::remove(path.c_str());
}

// ---- The routines with the caller's weight functions

// The built-in Huber weights as a caller's function (comm the constants).
void huber_ucv(double t, double *u, double *ud, double *w, double *wd, void *comm) {
  // Reorders the caller-style arguments (t, u, ud, w, wd, comm) into the engine's order (t, comm,
  // u, ud, w, wd).
  qel::qel_robcov_huber_weights(t, comm, u, ud, w, wd);
}
void unit_ucv(double, double *u, double *ud, double *w, double *wd, void *) {
  *u = 1.0;
  *ud = 0.0;
  *w = 1.0;
  *wd = 0.0;
}
// g02hmc's callback returns only u and w, without derivatives.
void unit_pair(double, double *u, double *w, void *) {
  *u = 1.0;
  *w = 1.0;
}
// A u of 0 for every observation makes the sum of u zero when v_choice is 1.
void zero_u_pair(double, double *u, double *w, void *) {
  *u = 0.0;
  *w = 1.0;
}
// u is -2 for any t above 1, which g02hlc refuses with QE_FUN_RET_VAL.
void negative_u_ucv(double t, double *u, double *ud, double *w, double *wd, void *) {
  *u = t > 1.0 ? -2.0 : 1.0;
  *ud = 0.0;
  *w = 1.0;
  *wd = 0.0;
}

struct User {
  // The defaults are an identity start for A, theta at the reference means, and sentinels in cov
  // and wt.
  std::vector<double> cov = std::vector<double>(kTri, -7.0), a = identity_packed(ref::kM),
                      wt = std::vector<double>(ref::kN, -7.0),
                      theta = std::vector<double>(ref::kMeans, ref::kMeans + ref::kM);
  int nit = -7;
  QelErrorRecord rec{};
};

struct UserArgs {
  // The defaults are data by rows with pdx kM, at most 500 passes at tolerance 1e-9, no monitoring
  // and a null comm.
  Qel_StorageOrder order = Qel_RowMajor;
  int v_choice = 0;
  const double *x = ref::kX;
  int pdx = ref::kM;
  int maxit = 500;
  double tol = 1e-9;
  const char *outfile = nullptr;
  int print_iter = 0;
  void *comm = nullptr;
};

User run_hl(QelUcvFunction ucv, const UserArgs &g) {
  User r;
  g02hlc(g.order, ucv, g.v_choice, ref::kN, ref::kM, g.x, g.pdx, r.cov.data(), r.a.data(), r.wt.data(),
         r.theta.data(), 0.9, 0.9, g.maxit, g.print_iter, g.outfile, g.tol, &r.nit, g.comm, &r.rec);
  return r;
}
User run_hm(QelUcvPairFunction ucv, const UserArgs &g) {
  User r;
  g02hmc(g.order, ucv, g.v_choice, ref::kN, ref::kM, g.x, g.pdx, r.cov.data(), r.a.data(), r.wt.data(),
         r.theta.data(), 0.9, 0.9, g.maxit, g.print_iter, g.outfile, g.tol, &r.nit, g.comm, &r.rec);
  return r;
}

// Transposes kX into column-major storage, where element (i, j) sits at j*kN + i, for use with pdx
// = kN.
std::vector<double> column_major_x() {
  std::vector<double> xc(static_cast<std::size_t>(ref::kN * ref::kM));
  for (int i = 0; i < ref::kN; ++i)
    for (int j = 0; j < ref::kM; ++j) xc[static_cast<std::size_t>(j * ref::kN + i)] = ref::kX[i * ref::kM + j];
  return xc;
}

// The caller's function giving the Huber weights reproduces the engine
// with the built-in ones, from data by rows and by columns.
TEST(UserRobustCovariance, ScriptHuberWeightsReproduceBuiltIn) {
  double c[3] = {};
  ASSERT_TRUE(qel::qel_robcov_au_bu(0.1, ref::kM, &c[0], &c[1]));
  c[2] = qel::qel_robcov_cw(0.1);
  const Engine e = run_engine(&qel::qel_robcov_huber_weights, c, 0, ref::kN, ref::kM, ref::kX,
                              identity_packed(ref::kM), std::vector<double>(ref::kMeans, ref::kMeans + ref::kM), 500,
                              1e-9);
  ASSERT_EQ(e.rec.code, 0) << e.rec.message;
  UserArgs g;
  g.comm = c;
  const std::vector<double> xc = column_major_x();
  for (bool by_rows : {true, false}) {
    // The second pass switches g to column-major storage and leaves it switched.
    if (!by_rows) {
      g.order = Qel_ColMajor;
      g.x = xc.data();
      g.pdx = ref::kN;
    }
    const User u = run_hl(&huber_ucv, g);
    ASSERT_EQ(u.rec.code, 0) << u.rec.message;
    EXPECT_EQ(u.rec.errnum, 0);
    EXPECT_EQ(u.nit, e.nit);
    // The results must be bit-for-bit equal to the engine's with the built-in weights, not merely
    // close.
    EXPECT_EQ(u.cov, e.cov);
    EXPECT_EQ(u.a, e.a);
    EXPECT_EQ(u.theta, e.theta);
    EXPECT_EQ(u.wt, e.wt);
  }
}

// Constant weights with the sums of u: both updates reach the ML
// covariance, the location staying at the means.
TEST(UserRobustCovariance, ConstantWeightsGiveMlCovariance) {
  UserArgs g;
  g.v_choice = 1;
  g.tol = 1e-12;
  // Both the g02hlc and the g02hmc run must reach the same classical result.
  for (const User &u : {run_hl(&unit_ucv, g), run_hm(&unit_pair, g)}) {
    ASSERT_EQ(u.rec.code, 0) << u.rec.message;
    expect_normwise_close(u.cov, ref::kCovMl, 1e-9, "cov");
    expect_normwise_close(u.theta, ref::kMeans, 1e-14, "theta");
    EXPECT_EQ(u.wt, std::vector<double>(ref::kN, 1.0));
  }
}

TEST(UserRobustCovariance, Failures) {
  UserArgs g;
  g.maxit = 1;
  g.tol = 1e-12;
  // One pass at tolerance 1e-12 gives QE_CONVERGENCE with errnum 5, yet nit, cov and wt are
  // written.
  User u = run_hl(&unit_ucv, g);
  EXPECT_EQ(u.rec.code, QE_CONVERGENCE);
  EXPECT_STREQ(u.rec.message, "QE_CONVERGENCE:\n    Iterations to calculate weights failed to converge.");
  EXPECT_EQ(u.rec.errnum, 5);
  EXPECT_EQ(u.nit, 1);
  EXPECT_GT(u.cov[0], 0.0);
  EXPECT_EQ(u.wt[0], 1.0);

  g = UserArgs{};
  u = run_hl(&negative_u_ucv, g);
  EXPECT_EQ(u.rec.code, QE_FUN_RET_VAL);
  EXPECT_EQ(u.rec.errnum, 4);
  EXPECT_EQ(std::string(u.rec.message).rfind("QE_FUN_RET_VAL:\n    u value returned by ucv < 0.0: u(", 0), 0u)
      << u.rec.message;
  // u is printed as -0.20000E+01.
  EXPECT_NE(std::string(u.rec.message).find(") =-0.20000E+01."), std::string::npos) << u.rec.message;

  // Only v_choice changes from the defaults restored above.
  g.v_choice = 1;  // the sum of u, not n
  u = run_hm(&zero_u_pair, g);
  EXPECT_EQ(u.rec.code, QE_ZERO_SUM);
  EXPECT_STREQ(u.rec.message, "QE_ZERO_SUM:\n    Sum of u's (D2) is zero.");

  const std::vector<double> xc = column_major_x();
  g.order = Qel_ColMajor;
  g.x = xc.data();
  // For data by columns, pdx must be at least n; the message shows kN is 24.
  g.pdx = ref::kN - 1;
  u = run_hl(&unit_ucv, g);
  EXPECT_EQ(u.rec.code, QE_INT_2);
  EXPECT_STREQ(u.rec.message, "QE_INT_2:\n    On entry, pdx =23, n =24.\nConstraint: pdx >= n.");

  g = UserArgs{};
  // For data by rows, pdx 2 is below m.
  g.pdx = 2;
  u = run_hl(&unit_ucv, g);
  EXPECT_EQ(u.rec.code, QE_INT_2);
  g.pdx = ref::kM;
  // A storage order outside the enumeration is refused with QE_BAD_PARAM.
  g.order = static_cast<Qel_StorageOrder>(7);
  u = run_hm(&unit_pair, g);
  EXPECT_EQ(u.rec.code, QE_BAD_PARAM);

  // A null function is refused, after the arrays.
  g = UserArgs{};
  u = run_hl(nullptr, g);
  EXPECT_EQ(u.rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::string(u.rec.message).find("ucv"), std::string::npos) << u.rec.message;
  u = run_hm(nullptr, g);
  EXPECT_EQ(u.rec.code, QE_BAD_PARAM);
  EXPECT_NE(std::string(u.rec.message).find("ucv"), std::string::npos) << u.rec.message;
  // With both x and ucv null, the message names x, so the arrays are checked before the function.
  g.x = nullptr;
  u = run_hl(nullptr, g);
  EXPECT_NE(std::string(u.rec.message).find(" x "), std::string::npos) << u.rec.message;

  g = UserArgs{};
  // An unreachable directory gives QE_NOT_WRITE_FILE here, where g02hkc gives QE_NOT_APPEND_FILE
  // for the same path.
  g.outfile = "/nonexistent-dir/robcov.txt";
  u = run_hl(&unit_ucv, g);
  EXPECT_EQ(u.rec.code, QE_NOT_WRITE_FILE);
}

// The first free unit is the first of the file units when every attached
// file was closed.
int first_free_unit() {
  char errbuf[200];
  int unit = -1, ifail = 1;
  // ifail 1 is passed in and errbuf holds 200 characters. Comparing the unit returned before and
  // after a call shows whether that call released its file.
  qel::X04ACZ(&unit, errbuf, 200, &ifail);
  return unit;
}

TEST(UserRobustCovariance, MonitoringOnAttachedFileClosedOnEveryPath) {
  const std::string path = ::testing::TempDir() + "robcov_user_monitor.txt";
  std::remove(path.c_str());
  // The output units are prepared before the baseline unit is taken.
  qel::qel_prepare_output_units();
  const int free_unit = first_free_unit();
  UserArgs g;
  g.outfile = path.c_str();
  g.print_iter = 2;
  g.v_choice = 1;
  g.maxit = 3;
  g.tol = 1e-14;
  const std::vector<double> x = {1, 2, 2, 1, 3, 5, 0, 1, 4, 4};
  User u;
  u.a = identity_packed(2);
  u.theta = {0.0, 0.0};
  u.wt.assign(5, -7.0);
  // The direct call uses the five-observation data, which run_hm cannot take because it fixes kN
  // and kM. With print_iter 2 and 3 passes, passes 1 and 2 are written.
  g02hmc(Qel_RowMajor, &unit_pair, 1, 5, 2, x.data(), 2, u.cov.data(), u.a.data(), u.wt.data(), u.theta.data(), 0.9,
         0.9, 3, 2, path.c_str(), 1e-14, &u.nit, nullptr, &u.rec);
  EXPECT_EQ(u.rec.code, QE_CONVERGENCE);
  // The unit is free again after a failed run, so the file was closed.
  EXPECT_EQ(first_free_unit(), free_unit);
  const std::string text = slurp(path);
  // Passes 1 and 2; the first moves theta to the means (2, 2.6).
  EXPECT_EQ(text.rfind("                    ** Iteration Monitoring **\n \n Iteration                1  Maximum Delta "
                       "=   0.10000E+01\n                I       Theta(I)\n                1    0.20000E+01\n"
                       "                2    0.26000E+01\n Matrix A\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find(" Iteration                2  Maximum Delta"), std::string::npos);
  EXPECT_EQ(text.find(" Iteration                3  Maximum Delta"), std::string::npos);
  // A failure after the file was attached closes it too.
  g.print_iter = 0;
  // outfile is still set while print_iter is 0. The failure from the negative u must also leave
  // the unit free.
  User failed = run_hl(&negative_u_ucv, g);
  EXPECT_EQ(failed.rec.code, QE_FUN_RET_VAL);
  EXPECT_EQ(first_free_unit(), free_unit);
  g.x = nullptr;
  // A null x is refused as a bad argument, and the unit must still be free afterwards.
  failed = run_hl(&unit_ucv, g);
  EXPECT_EQ(failed.rec.code, QE_BAD_PARAM);
  EXPECT_EQ(first_free_unit(), free_unit);
  std::remove(path.c_str());
}

}  // namespace QEL_UNITY_ID
}  // namespace
