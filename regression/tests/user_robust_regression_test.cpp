// g02hdc and g02hfc: robust regression with the caller's chi, psi and psi'
// functions against R's fits and against the built-in iteration of g02hac,
// the treatment of zero weights, the inputs left untouched, the monitoring
// file and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "nonparam/services.h"
#include "regression/internal_robust.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "robust_regression_reference.h"
#include "testing.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::robust_regression;
using qel::testing::clipped_moment;
using qel::testing::expect_normwise_close;
using qel::testing::read_file;
using qel::testing::TempDir;
constexpr int kN = ref::kN;
constexpr int kM = ref::kM;
constexpr double kC = ref::kHuberConstant;

// Huber's functions with the constant in comm; least squares; failures.
double huber_psi(double t, void *comm) { return qel::qel_robust_psi(t, 1, *static_cast<double *>(comm), 0, 0, 0); }
double huber_chi(double t, void *comm) { return qel::qel_robust_chi(t, 1, *static_cast<double *>(comm)); }
double huber_psp(double t, void *comm) {
  return qel::qel_robust_psi_deriv(t, 1, *static_cast<double *>(comm), 0, 0, 0);
}
double identity(double t, void *) { return t; }
double half_square(double t, void *) { return t * t / 2.0; }
double one(double, void *) { return 1.0; }
double zero(double, void *) { return 0.0; }
double negative(double, void *) { return -0.25; }

// One call of g02hdc on the reference data.
struct Fit {
  Qel_StorageOrder order = Qel_RowMajor;
  QelScalarFunction chi = huber_chi, psi = huber_psi;
  double psip0 = 1.0, beta = 0.6744897501962756;
  Qel_RegressionKind regtype = Qel_HuberReg;
  Qel_SigmaKind sigma_est = Qel_SigmaRes;
  int n = kN, m = kM, pdx_cut = 0;
  std::vector<double> x = std::vector<double>(ref::kX, ref::kX + kN * kM);
  std::vector<double> y = std::vector<double>(ref::kY, ref::kY + kN);
  std::vector<double> wgt = std::vector<double>(kN, 1.0);
  std::vector<double> theta = std::vector<double>(kM, 0.0);
  double sigma = 1.0, tol = 1e-12, eps = 5e-6;
  int maxit = 200, nitmon = 0;
  const char *outfile = nullptr;
  double c = kC;
  // Outputs.
  int k = -1, nit = -1;
  std::vector<double> rs;
  QelErrorRecord rec{};
};

// x as given in row-major order, laid out as the call's order asks.
std::vector<double> laid_out(const std::vector<double> &x, int n, int m, Qel_StorageOrder order) {
  if (order == Qel_RowMajor) return x;
  std::vector<double> col(static_cast<std::size_t>(n * m));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) col[static_cast<std::size_t>(j * n + i)] = x[static_cast<std::size_t>(i * m + j)];
  return col;
}

void run(Fit &f) {
  f.rs.assign(static_cast<std::size_t>(f.n), -7.0);
  std::vector<double> x = laid_out(f.x, f.n, f.m, f.order);
  const int pdx = (f.order == Qel_RowMajor ? f.m : f.n) - f.pdx_cut;
  g02hdc(f.order, f.chi, f.psi, f.psip0, f.beta, f.regtype, f.sigma_est, f.n, f.m, x.data(), pdx, f.y.data(),
         f.wgt.data(), f.theta.data(), &f.k, &f.sigma, f.rs.data(), f.tol, f.eps, f.maxit, f.nitmon, f.outfile, &f.nit,
         &f.c, &f.rec);
}

// One call of g02hfc; cov in row-major order whatever the layout.
struct Cov {
  Qel_StorageOrder order = Qel_RowMajor;
  QelScalarFunction psi = huber_psi, psp = huber_psp;
  Qel_RegressionKind regtype = Qel_HuberReg;
  Qel_CovMatKind covmat_est = Qel_CovMatObs;
  double sigma = 1.0;
  int n = kN, m = kM, pdc_cut = 0;
  std::vector<double> x = std::vector<double>(ref::kX, ref::kX + kN * kM);
  std::vector<double> rs, wgt = std::vector<double>(kN, 1.0);
  double c = kC;
  std::vector<double> cov, comm_arr;
  QelErrorRecord rec{};
};

void run(Cov &v) {
  std::vector<double> x = laid_out(v.x, v.n, v.m, v.order);
  const int pdx = v.order == Qel_RowMajor ? v.m : v.n;
  const int pdc = v.m - v.pdc_cut;
  std::vector<double> c(static_cast<std::size_t>(v.m * v.m), -7.0);
  v.comm_arr.assign(static_cast<std::size_t>(v.m * (v.n + v.m + 1) + 2 * v.n), -7.0);
  g02hfc(v.order, v.psi, v.psp, v.regtype, v.covmat_est, v.sigma, v.n, v.m, x.data(), pdx, v.rs.data(), v.wgt.data(),
         c.data(), pdc, v.comm_arr.data(), &v.c, &v.rec);
  v.cov = v.order == Qel_RowMajor ? c : laid_out(c, v.m, v.m, Qel_ColMajor);
}

// Huber's psi and chi as the caller's functions give MASS::rlm's fits with
// the median absolute residual and with Huber's proposal 2 scale, and psi
// and psi' give Huber's corrected covariance, in both layouts.  The
// iteration stops at a relative change of tol = 1e-12 and converges
// linearly, so the results lie within a few tol of the fixed point.
TEST(UserRobustRegression, HuberFunctionsMatchRlm) {
  const auto cases = qel::testing::huber_rlm_fits();
  for (const auto &c : cases)
    for (const Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE(c.fit->name);
      SCOPED_TRACE(order);
      Fit f;
      f.order = order;
      f.sigma_est = c.sigma_est;
      f.beta = c.beta;
      run(f);
      ASSERT_EQ(f.rec.code, 0) << f.rec.message;
      EXPECT_EQ(f.k, kM);
      EXPECT_GT(f.nit, 2);
      expect_normwise_close(f.theta, std::span<const double>(c.fit->theta, f.theta.size()), 10 * f.tol, "theta");
      EXPECT_NEAR(f.sigma, c.fit->sigma, 10 * f.tol * c.fit->sigma);
      // The residuals within the estimates' error times the size of a row.
      double scale = 0.0;
      for (int j = 0; j < kM; ++j) scale = std::max(scale, std::fabs(c.fit->theta[j]));
      for (int i = 0; i < kN; ++i) {
        double fit = 0.0;
        for (int j = 0; j < kM; ++j) fit += ref::kX[i * kM + j] * c.fit->theta[j];
        EXPECT_NEAR(f.rs[static_cast<std::size_t>(i)], ref::kY[i] - fit, 100 * f.tol * scale) << "rs " << i;
      }
      Cov v;
      v.order = order;
      v.sigma = f.sigma;
      v.rs = f.rs;
      run(v);
      ASSERT_EQ(v.rec.code, 0) << v.rec.message;
      expect_normwise_close(v.cov, std::span<const double>(c.fit->cov, v.cov.size()), 10 * f.tol, "cov");
    }
}

// psi(t) = t, chi(t) = t^2/2, psi'(0) = 1 and beta = 1/2: the first pass is
// the least-squares fit, sigma the residual standard error, and with
// psi' = 1 the covariance sigma^2 (X^T X)^-1, as R's lm() gives them; with
// m = n - 1 the correction factor's n - m is 1 and the fit interpolates.
TEST(UserRobustRegression, LeastSquaresFunctionsGiveTheOrdinaryFit) {
  Fit f;
  f.chi = half_square;
  f.psi = identity;
  f.beta = 0.5;
  f.sigma_est = Qel_SigmaChi;
  run(f);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  expect_normwise_close(f.theta, std::span<const double>(ref::kLeastSquares.theta, f.theta.size()), 1e-12, "theta");
  EXPECT_NEAR(f.sigma, ref::kLeastSquares.sigma, 1e-12 * ref::kLeastSquares.sigma);
  Cov v;
  v.psi = identity;
  v.psp = one;
  v.sigma = f.sigma;
  v.rs = f.rs;
  run(v);
  ASSERT_EQ(v.rec.code, 0) << v.rec.message;
  expect_normwise_close(v.cov, std::span<const double>(ref::kLeastSquares.cov, v.cov.size()), 1e-12, "cov");
}

// g02hac's Mallows and Schweppe fits with Huber's psi and the chi scale:
// its weights, beta and solver tolerance handed to g02hdc with Huber's
// functions as the caller's give the same estimates, scale, rank and
// residuals, and g02hfc with psi and psi' the same covariance, observed
// and averaged.  The arithmetic is the same, so only rounding in the
// order of the copies may differ.
TEST(UserRobustRegression, CallerFunctionsReproduceTheBuiltinFit) {
  for (const Qel_RegressionKind reg : {Qel_MallowsReg, Qel_SchweppeReg})
    for (const Qel_CovMatKind cov : {Qel_CovMatObs, Qel_CovMatAve}) {
      SCOPED_TRACE(testing::Message() << "regtype " << reg << " covmat " << cov);
      std::vector<double> theta(kM, 0.0), c(kM * kM), rs(kN), wgt(kN);
      double sigma = 1.0, info[4] = {};
      std::vector<double> x(ref::kX, ref::kX + kN * kM), y(ref::kY, ref::kY + kN);
      const double hpsi[3] = {1.5, 3.0, 4.5};
      QelErrorRecord rec{};
      g02hac(reg, Qel_HuberFun, Qel_SigmaChi, cov, kN, kM, x.data(), kM, y.data(), kC, hpsi, 6.0, kC, theta.data(),
             &sigma, c.data(), kM, rs.data(), wgt.data(), 1e-12, 200, 0, nullptr, info, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      Fit f;
      f.regtype = reg;
      f.sigma_est = Qel_SigmaChi;
      f.beta = info[0];
      f.wgt = wgt;
      f.eps = 5e-6;
      run(f);
      ASSERT_EQ(f.rec.code, 0) << f.rec.message;
      EXPECT_EQ(f.nit, static_cast<int>(info[2]));
      EXPECT_EQ(f.k, static_cast<int>(info[3]));
      expect_normwise_close(f.theta, theta, 1e-14, "theta");
      EXPECT_NEAR(f.sigma, sigma, 1e-14 * sigma);
      expect_normwise_close(f.rs, rs, 1e-13, "rs");
      Cov v;
      v.regtype = reg;
      v.covmat_est = cov;
      v.sigma = f.sigma;
      v.rs = f.rs;
      v.wgt = wgt;
      run(v);
      ASSERT_EQ(v.rec.code, 0) << v.rec.message;
      // g02hac: standard errors on the diagonal, covariances below it.
      for (int i = 0; i < kM; ++i) {
        const double se = c[static_cast<std::size_t>(i * kM + i)];
        EXPECT_NEAR(std::sqrt(v.cov[static_cast<std::size_t>(i * kM + i)]), se, 1e-12 * se) << i;
        for (int j = 0; j < i; ++j) {
          const double scale = se * c[static_cast<std::size_t>(j * kM + j)];
          EXPECT_NEAR(v.cov[static_cast<std::size_t>(i * kM + j)], c[static_cast<std::size_t>(i * kM + j)],
                      1e-12 * scale);
          EXPECT_EQ(v.cov[static_cast<std::size_t>(i * kM + j)], v.cov[static_cast<std::size_t>(j * kM + i)]);
        }
      }
      // The factors of S1 and S2 in comm_arr: q_i = psi'(t_i) w_i and
      // r_i = (psi(t_i) w_i)^2 in the observed Mallows case.
      if (reg == Qel_MallowsReg && cov == Qel_CovMatObs)
        for (int i = 0; i < kN; ++i) {
          const double t = f.rs[static_cast<std::size_t>(i)] / f.sigma;
          const double w = wgt[static_cast<std::size_t>(i)];
          double c15 = kC;
          EXPECT_EQ(v.comm_arr[static_cast<std::size_t>(i)], huber_psp(t, &c15) * w);
          EXPECT_DOUBLE_EQ(v.comm_arr[static_cast<std::size_t>(kN + i)], std::pow(huber_psi(t, &c15) * w, 2));
        }
    }
}

// A Mallows weight of 0 leaves its row out of the scale and the fit: the
// fit is Huber type's on the other rows (weights 1 scale nothing), and the
// row's residual is 0.
TEST(UserRobustRegression, ZeroWeightLeavesTheRowOut) {
  for (const Qel_SigmaKind sig : {Qel_SigmaRes, Qel_SigmaChi}) {
    SCOPED_TRACE(sig);
    Fit mallows;
    mallows.regtype = Qel_MallowsReg;
    mallows.sigma_est = sig;
    mallows.beta = 0.3;
    mallows.wgt[0] = 0.0;
    run(mallows);
    ASSERT_EQ(mallows.rec.code, 0) << mallows.rec.message;
    Fit rest;
    rest.sigma_est = sig;
    rest.beta = 0.3;
    rest.n = kN - 1;
    rest.x.erase(rest.x.begin(), rest.x.begin() + kM);
    rest.y.erase(rest.y.begin());
    run(rest);
    ASSERT_EQ(rest.rec.code, 0) << rest.rec.message;
    EXPECT_EQ(mallows.rs[0], 0.0);
    expect_normwise_close(mallows.theta, rest.theta, 1e-14, "theta");
    EXPECT_NEAR(mallows.sigma, rest.sigma, 1e-14 * rest.sigma);
    for (int i = 1; i < kN; ++i)
      EXPECT_NEAR(mallows.rs[static_cast<std::size_t>(i)], rest.rs[static_cast<std::size_t>(i - 1)], 1e-13) << i;
  }
}

// Mallows and Schweppe regression with the median scale and no positive
// weight has no residual to take the median of: the zero-degrees-of-
// freedom failure with the count 0 and the rank, not an end of the
// process; every Mallows residual is 0.
TEST(UserRobustRegression, NoPositiveWeightIsZeroDegreesOfFreedom) {
  for (const Qel_RegressionKind reg : {Qel_MallowsReg, Qel_SchweppeReg}) {
    SCOPED_TRACE(reg);
    Fit f;
    f.regtype = reg;
    f.wgt.assign(kN, 0.0);
    run(f);
    EXPECT_EQ(f.rec.code, QE_ZERO_DF) << f.rec.message;
    EXPECT_EQ(f.rec.errnum, 9);
    EXPECT_NE(std::strstr(f.rec.message, "n = 0, *k = 3"), nullptr) << f.rec.message;
    if (reg == Qel_MallowsReg) {
      for (double r : f.rs) EXPECT_EQ(r, 0.0);
    }
  }
}

// Mallows regression works on copies: x, y and wgt come back bit for bit,
// in both layouts, on success and on a failure after the scaling.
TEST(UserRobustRegression, MallowsLeavesTheInputsUntouched) {
  std::vector<double> w(kN);
  for (int i = 0; i < kN; ++i) w[static_cast<std::size_t>(i)] = 0.1 + 0.37 * (i % 7);
  w[3] = 0.0;
  for (const Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor})
    for (const QelScalarFunction chi : {huber_chi, negative}) {
      SCOPED_TRACE(order);
      Fit f;
      f.order = order;
      f.regtype = Qel_MallowsReg;
      f.sigma_est = Qel_SigmaChi;
      f.beta = 0.3;
      f.chi = chi;
      f.wgt = w;
      const std::vector<double> x = laid_out(f.x, kN, kM, order);
      std::vector<double> xc = x, yc = f.y, wc = w;
      const int pdx = order == Qel_RowMajor ? kM : kN;
      g02hdc(order, f.chi, f.psi, 1.0, f.beta, f.regtype, f.sigma_est, kN, kM, xc.data(), pdx, yc.data(), wc.data(),
             f.theta.data(), &f.k, &f.sigma, std::vector<double>(kN).data(), 1e-10, 5e-6, 200, 0, nullptr, &f.nit, &f.c,
             &f.rec);
      EXPECT_EQ(f.rec.code, chi == negative ? QE_CHI : 0) << f.rec.message;
      EXPECT_EQ(std::memcmp(xc.data(), x.data(), x.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(yc.data(), f.y.data(), f.y.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(wc.data(), w.data(), w.size() * sizeof(double)), 0);
    }
}

// The failures of g02hdc: code, worker failure number and a word of the
// text.
TEST(UserRobustRegression, FailuresOfTheFit) {
  struct Case {
    const char *what;
    void (*set)(Fit &);
    int code, errnum;
    const char *text;
  };
  const Case cases[] = {
      {"null psi", [](Fit &f) { f.psi = nullptr; }, QE_BAD_PARAM, 0, "psi"},
      {"null chi for the chi scale",
       [](Fit &f) {
         f.chi = nullptr;
         f.sigma_est = Qel_SigmaChi;
       },
       QE_BAD_PARAM, 0, "chi"},
      {"regtype", [](Fit &f) { f.regtype = Qel_RegNotSet; }, QE_BAD_PARAM, 0, "regtype"},
      {"sigma_est", [](Fit &f) { f.sigma_est = Qel_SigmaNotSet; }, QE_BAD_PARAM, 0, "sigma_est"},
      {"m = n", [](Fit &f) { f.m = kN; }, QE_INT_2, 0, "1 <= m<n"},
      {"pdx < n", [](Fit &f) {
         f.order = Qel_ColMajor;
         f.pdx_cut = 1;
       },
       QE_INT_2, 1, "pdx ="},
      {"sigma", [](Fit &f) { f.sigma = 0.0; }, QE_REAL, 2, "*sigma = 0"},
      {"beta", [](Fit &f) { f.beta = 0.0; }, QE_REAL, 2, "beta = 0"},
      {"tol", [](Fit &f) { f.tol = -1.0; }, QE_REAL, 3, "tol"},
      {"negative chi",
       [](Fit &f) {
         f.chi = negative;
         f.sigma_est = Qel_SigmaChi;
       },
       QE_CHI, 4, "=-0.25000E+00"},
      {"zero scale", [](Fit &f) { f.y.assign(kN, 0.0); }, QE_ZERO_VALUE, 5, "zero"},
      {"iteration limit", [](Fit &f) { f.maxit = 2; }, QE_CONVERGENCE_THETA, 8, "maxit = 2"},
      {"rank", [](Fit &f) {
         for (int i = 0; i < kN; ++i) f.x[static_cast<std::size_t>(i * kM + 2)] = 2.0 * f.x[static_cast<std::size_t>(i * kM + 1)];
       },
       QE_FULL_RANK, 7, "rank =2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Fit f;
    c.set(f);
    if (f.m > kM) {
      f.x.resize(static_cast<std::size_t>(f.n * f.m), 1.0);
      f.theta.resize(static_cast<std::size_t>(f.m), 0.0);
    }
    run(f);
    EXPECT_EQ(f.rec.code, c.code) << f.rec.message;
    EXPECT_EQ(f.rec.errnum, c.errnum);
    EXPECT_NE(std::strstr(f.rec.message, c.text), nullptr) << f.rec.message;
  }
}

// The held scale takes beta = 0 and no chi function; sigma stays.
TEST(UserRobustRegression, HeldScaleNeedsNoChiAndNoBeta) {
  Fit f;
  f.chi = nullptr;
  f.sigma_est = Qel_SigmaConst;
  f.beta = 0.0;
  f.sigma = 0.75;
  run(f);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  EXPECT_EQ(f.sigma, 0.75);
}

// Monitoring lines reach the attached file; the file is closed on the
// failure paths too, so repeated calls never run out of units.
TEST(UserRobustRegression, MonitoringGoesToTheFileWhichIsClosedOnEveryPath) {
  TempDir dir;
  const std::string name = dir.file("monitor.txt");
  Fit f;
  f.nitmon = 1;
  f.outfile = name.c_str();
  run(f);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  const std::string text = read_file(name);
  EXPECT_EQ(text.rfind("                    ** Iteration Monitoring **\n"
                       " Iteration       Sigma        J       Theta       Delta\n"
                       "       1    ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n                             2  "), std::string::npos) << text;
  for (int k = 0; k < 300; ++k) {
    Fit bad;
    bad.outfile = name.c_str();
    bad.regtype = Qel_RegNotSet;
    run(bad);
    ASSERT_EQ(bad.rec.code, QE_BAD_PARAM) << k;
    Fit worker_bad;
    worker_bad.outfile = name.c_str();
    worker_bad.sigma = -1.0;
    run(worker_bad);
    ASSERT_EQ(worker_bad.rec.code, QE_REAL) << k;
  }
  Fit quiet;
  quiet.outfile = name.c_str();
  run(quiet);
  ASSERT_EQ(quiet.rec.code, 0) << quiet.rec.message;
  EXPECT_EQ(read_file(name), text);
}

// The failures of g02hfc.  With psi' = 0 the correction factor is 0: code
// 2032 and the matrix (X^T X)^-1; a negative weight is refused for Mallows
// regression and accepted for Huber type.
TEST(UserRobustRegression, FailuresOfTheCovariance) {
  struct Case {
    const char *what;
    void (*set)(Cov &);
    int code, errnum;
    const char *text;
  };
  const Case cases[] = {
      {"null psi", [](Cov &v) { v.psi = nullptr; }, QE_BAD_PARAM, 0, "psi"},
      {"null psp", [](Cov &v) { v.psp = nullptr; }, QE_BAD_PARAM, 0, "psp"},
      {"covmat_est", [](Cov &v) { v.covmat_est = Qel_CovNotSet; }, QE_BAD_PARAM, 0, "covmat_est"},
      {"pdc < m", [](Cov &v) {
         v.order = Qel_ColMajor;
         v.pdc_cut = 1;
       },
       QE_INT_2, 1, "pdc ="},
      {"sigma", [](Cov &v) { v.sigma = 0.0; }, QE_REAL, 2, "sigma > 0"},
      {"negative weight, Mallows", [](Cov &v) {
         v.regtype = Qel_MallowsReg;
         v.wgt[4] = -1.0;
       },
       QE_REAL_ARRAY_ELEM_CONS, 2, "wgt < 0"},
      {"NaN weight, Schweppe", [](Cov &v) {
         v.regtype = Qel_SchweppeReg;
         v.wgt[2] = std::nan("");
       },
       QE_REAL_ARRAY_ELEM_CONS, 2, "wgt < 0"},
      {"negative weight, Huber", [](Cov &v) { v.wgt[4] = -1.0; }, 0, 0, ""},
      {"singular S1", [](Cov &v) {
         v.regtype = Qel_SchweppeReg;
         v.psp = zero;
       },
       QE_SINGULAR, 3, "S1 matrix"},
      {"X^T X", [](Cov &v) {
         for (int i = 0; i < kN; ++i) v.x[static_cast<std::size_t>(i * kM + 2)] = 0.0;
       },
       QE_POS_DEF, 3, "transpose(X)X"},
      {"m = n - 1", [](Cov &v) { v.n = kM + 1; }, 0, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Cov v;
    v.rs.assign(kN, 0.5);
    for (int i = 0; i < kN; ++i) v.rs[static_cast<std::size_t>(i)] = std::sin(i + 1.0);
    c.set(v);
    run(v);
    EXPECT_EQ(v.rec.code, c.code) << v.rec.message;
    EXPECT_EQ(v.rec.errnum, c.errnum);
    EXPECT_NE(std::strstr(v.rec.message, c.text), nullptr) << v.rec.message;
  }
  // psi' = 0: the inverse of X^T X, returned with the failure.
  Cov v;
  v.rs.assign(kN, 0.5);
  v.psp = zero;
  run(v);
  EXPECT_EQ(v.rec.code, QE_CORRECTION_FACTOR) << v.rec.message;
  EXPECT_EQ(v.rec.errnum, 4);
  for (int i = 0; i < kM; ++i)
    for (int j = 0; j < kM; ++j) {
      double s = 0.0;
      for (int k = 0; k < kM; ++k) {
        double xtx = 0.0;
        for (int r = 0; r < kN; ++r) xtx += ref::kX[r * kM + k] * ref::kX[r * kM + j];
        s += v.cov[static_cast<std::size_t>(i * kM + k)] * xtx;
      }
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
    }
}

}  // namespace QEL_UNITY_ID
}  // namespace
