// g02hac against R's least-squares and M-estimate fits, the estimating
// equations at its results, its covariance against a finite-difference
// sandwich, the leverage weights, the monitoring output and the argument
// checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "failure_table.h"
#include "nonparam/services.h"
#include "regression/internal_robust.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "robust_regression_reference.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;

namespace ref = qel::reference::robust_regression;
using qel::testing::clipped_moment;

constexpr int kN = ref::kN;
constexpr int kM = ref::kM;

// One call of g02hac: the arguments, with the data of the reference fits,
// and the outputs.
struct Call {
  Qel_RegressionKind regtype = Qel_HuberReg;
  Qel_PsiKind psifun = Qel_HuberFun;
  Qel_SigmaKind sigma_est = Qel_SigmaChi;
  Qel_CovMatKind covmat_est = Qel_CovMatObs;
  int n = kN, m = kM, tdx = kM, tdc = kM;
  std::vector<double> x = std::vector<double>(ref::kX, ref::kX + kN * kM);
  std::vector<double> y = std::vector<double>(ref::kY, ref::kY + kN);
  double cpsi = ref::kHuberConstant;
  std::array<double, 3> hpsi = {1.5, 3.0, 4.5};
  double cucv = 6.0, dchi = ref::kHuberConstant;
  std::vector<double> theta = std::vector<double>(kM, 0.0);
  double sigma = 1.0;
  double tol = 1e-12;
  int max_iter = 200, print_iter = 0;
  std::string outfile;
  bool null_theta = false;
  // Outputs.
  std::vector<double> c, rs, wgt;
  double info[4] = {-1, -1, -1, -1};
  QelErrorRecord rec{};
};

void run(Call &a) {
  a.c.assign(static_cast<std::size_t>(std::max(a.m, 1) * std::max(a.tdc, 1)), -7.0);
  a.rs.assign(static_cast<std::size_t>(std::max(a.n, 1)), -7.0);
  a.wgt.assign(static_cast<std::size_t>(std::max(a.n, 1)), -7.0);
  g02hac(a.regtype, a.psifun, a.sigma_est, a.covmat_est, a.n, a.m, a.x.data(), a.tdx, a.y.data(), a.cpsi, a.hpsi.data(),
         a.cucv, a.dchi, a.null_theta ? nullptr : a.theta.data(), &a.sigma, a.c.data(), a.tdc, a.rs.data(),
         a.wgt.data(), a.tol, a.max_iter, a.print_iter, a.outfile.empty() ? nullptr : a.outfile.c_str(), a.info,
         &a.rec);
}

double at(const std::vector<double> &v, int td, int i, int j) {
  return v[static_cast<std::size_t>(i * td + j)];
}

// The covariance matrix from g02hac's c: variances from the squared
// standard errors, covariances from below the diagonal.
std::vector<double> covariance_of(const Call &a) {
  std::vector<double> v(static_cast<std::size_t>(a.m * a.m));
  for (int i = 0; i < a.m; ++i)
    for (int j = 0; j < a.m; ++j) {
      const double e = i == j ? at(a.c, a.tdc, i, i) * at(a.c, a.tdc, i, i)
                              : at(a.c, a.tdc, std::max(i, j), std::min(i, j));
      v[static_cast<std::size_t>(i * a.m + j)] = e;
    }
  return v;
}

// c against a reference covariance: the standard errors, the correlations
// above the diagonal and the covariances below it, each within rel of the
// reference's scale.
void expect_covariance(const Call &a, const double *cov, double rel) {
  for (int i = 0; i < a.m; ++i) {
    const double se = std::sqrt(cov[i * kM + i]);
    EXPECT_NEAR(at(a.c, a.tdc, i, i), se, rel * se) << "se " << i;
    for (int j = 0; j < i; ++j) {
      const double scale = std::sqrt(cov[i * kM + i] * cov[j * kM + j]);
      EXPECT_NEAR(at(a.c, a.tdc, i, j), cov[i * kM + j], rel * scale) << "cov " << i << "," << j;
      EXPECT_NEAR(at(a.c, a.tdc, j, i), cov[i * kM + j] / scale, rel) << "corr " << j << "," << i;
    }
  }
}

void expect_fit(const Call &a, const ref::Fit &f, double rel) {
  SCOPED_TRACE(f.name);
  EXPECT_EQ(a.rec.code, 0) << a.rec.message;
  double scale = 0.0;
  for (int j = 0; j < kM; ++j) scale = std::max(scale, std::fabs(f.theta[j]));
  for (int j = 0; j < kM; ++j) EXPECT_NEAR(a.theta[static_cast<std::size_t>(j)], f.theta[j], rel * scale) << j;
  EXPECT_NEAR(a.sigma, f.sigma, rel * f.sigma);
  expect_covariance(a, f.cov, rel);
  for (int i = 0; i < kN; ++i) {
    double fit = 0.0;
    for (int j = 0; j < kM; ++j) fit += ref::kX[i * kM + j] * f.theta[j];
    EXPECT_NEAR(a.rs[static_cast<std::size_t>(i)], ref::kY[i] - fit, rel * 10.0 * scale) << "rs " << i;
  }
}

// With psi(t) = t the first pass is the least-squares fit and the second
// confirms it; the chi scale is then the residual standard error and the
// covariance s^2 (X^T X)^-1.
TEST(RobustRegression, LeastSquaresPsiGivesTheOrdinaryFit) {
  Call a;
  a.psifun = Qel_Lsq;
  a.dchi = -1.0;  // not read for least squares
  run(a);
  expect_fit(a, ref::kLeastSquares, qel::testing::kRegressionTol);
  EXPECT_EQ(a.info[0], 0.5);
  EXPECT_EQ(a.info[1], 0.0);
  EXPECT_EQ(a.info[3], 3.0);
  for (double w : a.wgt) EXPECT_EQ(w, 1.0);
}

// Huber's psi with the two scales, against MASS::rlm.  The iteration stops
// when a pass changes sigma and every estimate by at most tol = 1e-12
// relatively; it converges linearly, so the result lies within a few tol
// of the fixed point.
TEST(RobustRegression, HuberTypeMatchesRlm) {
  const auto cases = qel::testing::huber_rlm_fits();
  for (const auto &c : cases) {
    Call a;
    a.sigma_est = c.sigma_est;
    run(a);
    expect_fit(a, *c.fit, 10 * a.tol);
    EXPECT_NEAR(a.info[0], c.beta, 1e-13);
    EXPECT_EQ(a.info[3], 3.0);
    EXPECT_GT(a.info[2], 2.0);
  }
}

// With all weights 1 (cucv far above every leverage) Mallows regression
// runs the same arithmetic as Huber type: the same estimates, scale and
// residuals, bit for bit.
TEST(RobustRegression, MallowsWithUnitWeightsIsHuberType) {
  for (const Qel_PsiKind psi : {Qel_HuberFun, Qel_AndrewFun}) {
    Call huber;
    huber.psifun = psi;
    run(huber);
    ASSERT_EQ(huber.rec.code, 0) << huber.rec.message;
    Call mallows;
    mallows.psifun = psi;
    mallows.regtype = Qel_MallowsReg;
    mallows.cucv = 1e8;
    run(mallows);
    ASSERT_EQ(mallows.rec.code, 0) << mallows.rec.message;
    for (double w : mallows.wgt) EXPECT_EQ(w, 1.0);
    EXPECT_EQ(mallows.theta, huber.theta);
    EXPECT_EQ(mallows.sigma, huber.sigma);
    EXPECT_EQ(mallows.rs, huber.rs);
    EXPECT_EQ(mallows.info[0], huber.info[0]);
    EXPECT_EQ(mallows.info[2], huber.info[2]);
  }
}

// The estimating equations sum_i f_i x_i = 0 at the result, with
// f_i = psi(r_i / sigma) (Huber type), w_i psi(r_i / sigma) (Mallows) and
// w_i psi(r_i / (w_i sigma)) (Schweppe), for every psi function and both
// iterated scales; and the scale equations.  Each sum is measured against
// the sum of the magnitudes of its terms; the iteration's stopping rule
// (relative changes of at most tol) bounds them by a few tol.
TEST(RobustRegression, EstimatingEquationsHoldAtTheResult) {
  for (const Qel_RegressionKind reg : {Qel_HuberReg, Qel_MallowsReg, Qel_SchweppeReg})
    for (const Qel_PsiKind psi : {Qel_HuberFun, Qel_HampelFun, Qel_AndrewFun, Qel_TukeyFun})
      for (const Qel_SigmaKind sig : {Qel_SigmaChi, Qel_SigmaRes}) {
        Call a;
        a.regtype = reg;
        a.psifun = psi;
        a.sigma_est = sig;
        // Redescending psi functions start from the Huber fit.
        a.theta.assign(ref::kHuberScale.theta, ref::kHuberScale.theta + kM);
        a.sigma = ref::kHuberScale.sigma;
        if (psi == Qel_AndrewFun || psi == Qel_TukeyFun) a.sigma = 2.0;
        run(a);
        SCOPED_TRACE(testing::Message() << "reg " << reg << " psi " << psi << " sigma " << sig);
        ASSERT_EQ(a.rec.code, 0) << a.rec.message;
        const int ipsi = psi - Qel_Lsq;
        std::vector<double> f(kN);
        for (int i = 0; i < kN; ++i) {
          const double w = a.wgt[static_cast<std::size_t>(i)];
          const double r = a.rs[static_cast<std::size_t>(i)];
          const double t = reg == Qel_SchweppeReg ? r / (w * a.sigma) : r / a.sigma;
          const double p = qel::qel_robust_psi(t, ipsi, a.cpsi, a.hpsi[0], a.hpsi[1], a.hpsi[2]);
          f[static_cast<std::size_t>(i)] = reg == Qel_HuberReg ? p : w * p;
        }
        for (int j = 0; j < kM; ++j) {
          double sum = 0.0, mag = 0.0;
          for (int i = 0; i < kN; ++i) {
            sum += f[static_cast<std::size_t>(i)] * ref::kX[i * kM + j];
            mag += std::fabs(f[static_cast<std::size_t>(i)] * ref::kX[i * kM + j]);
          }
          EXPECT_LE(std::fabs(sum), 10 * a.tol * mag) << "column " << j;
        }
        if (sig == Qel_SigmaChi) {
          // sum w_i^2 chi(r_i / (w_i sigma)) = (n - m) beta, with w the
          // root weights for Mallows and 1 for Huber type.
          double sum = 0.0;
          for (int i = 0; i < kN; ++i) {
            double w = a.wgt[static_cast<std::size_t>(i)];
            if (reg == Qel_MallowsReg) w = std::sqrt(w);
            if (reg == Qel_HuberReg) w = 1.0;
            sum += w * w * qel::qel_robust_chi(a.rs[static_cast<std::size_t>(i)] / (w * a.sigma), ipsi, a.dchi);
          }
          EXPECT_NEAR(sum, (kN - kM) * a.info[0], 4 * a.tol * sum);
        } else if (reg == Qel_HuberReg) {
          std::vector<double> abs_r(kN);
          for (int i = 0; i < kN; ++i) abs_r[static_cast<std::size_t>(i)] = std::fabs(a.rs[static_cast<std::size_t>(i)]);
          std::sort(abs_r.begin(), abs_r.end());
          EXPECT_NEAR(a.sigma * 0.6744897501962756, (abs_r[9] + abs_r[10]) / 2.0, 4 * a.tol * a.sigma);
        }
      }
}

// The sandwich covariance of Mallows and Schweppe regression from the
// observed residuals: with S1 the derivative of (sigma / n) sum f_i x_i
// with respect to theta, found by central differences (Andrews' psi is
// smooth), and S2 = (1/n) sum f_i^2 x_i x_i^T, the covariance C satisfies
// S1 C S1 = (sigma^2 / n) S2.  The central difference with step 1e-5 is
// good to about 1e-9 relatively (its truncation and rounding).
TEST(RobustRegression, SandwichCovarianceAgainstFiniteDifferences) {
  for (const Qel_RegressionKind reg : {Qel_MallowsReg, Qel_SchweppeReg}) {
    SCOPED_TRACE(reg);
    Call a;
    a.regtype = reg;
    a.psifun = Qel_AndrewFun;
    a.sigma = 2.0;
    a.theta.assign(ref::kHuberScale.theta, ref::kHuberScale.theta + kM);
    run(a);
    ASSERT_EQ(a.rec.code, 0) << a.rec.message;
    const auto terms = [&](const std::vector<double> &theta, std::vector<double> &out) {
      for (int i = 0; i < kN; ++i) {
        double r = ref::kY[i];
        for (int j = 0; j < kM; ++j) r -= ref::kX[i * kM + j] * theta[static_cast<std::size_t>(j)];
        const double w = a.wgt[static_cast<std::size_t>(i)];
        const double t = reg == Qel_SchweppeReg ? r / (w * a.sigma) : r / a.sigma;
        out[static_cast<std::size_t>(i)] = w * qel::qel_robust_psi(t, 3, 0, 0, 0, 0);
      }
    };
    const auto estimating = [&](const std::vector<double> &theta, std::vector<double> &g) {
      std::vector<double> f(kN);
      terms(theta, f);
      for (int j = 0; j < kM; ++j) {
        g[static_cast<std::size_t>(j)] = 0.0;
        for (int i = 0; i < kN; ++i) g[static_cast<std::size_t>(j)] += f[static_cast<std::size_t>(i)] * ref::kX[i * kM + j];
      }
    };
    double s1[kM][kM];
    for (int k = 0; k < kM; ++k) {
      const double h = 1e-5 * std::max(1.0, std::fabs(a.theta[static_cast<std::size_t>(k)]));
      std::vector<double> up = a.theta, down = a.theta, gu(kM), gd(kM);
      up[static_cast<std::size_t>(k)] += h;
      down[static_cast<std::size_t>(k)] -= h;
      estimating(up, gu);
      estimating(down, gd);
      for (int j = 0; j < kM; ++j)
        s1[j][k] = -(gu[static_cast<std::size_t>(j)] - gd[static_cast<std::size_t>(j)]) / (2 * h) * a.sigma / kN;
    }
    std::vector<double> f(kN);
    terms(a.theta, f);
    const std::vector<double> cov = covariance_of(a);
    for (int i = 0; i < kM; ++i)
      for (int j = 0; j < kM; ++j) {
        double lhs = 0.0;
        for (int k = 0; k < kM; ++k)
          for (int l = 0; l < kM; ++l) lhs += s1[i][k] * cov[static_cast<std::size_t>(k * kM + l)] * s1[l][j];
        double s2 = 0.0;
        for (int r = 0; r < kN; ++r) {
          const double fr = f[static_cast<std::size_t>(r)];
          s2 += fr * fr * ref::kX[r * kM + i] * ref::kX[r * kM + j];
        }
        const double rhs = a.sigma * a.sigma / kN * s2 / kN;
        EXPECT_NEAR(lhs, rhs, 1e-8 * std::fabs(rhs)) << i << "," << j;
      }
  }
}

// Mallows regression works on scaled copies: x, y and the padding beyond
// each row of x stay bit for bit as they were.  Its weights are at most 1;
// a row of high leverage gets less.
TEST(RobustRegression, MallowsLeavesTheInputsUntouched) {
  Call a;
  a.regtype = Qel_MallowsReg;
  a.cucv = 3.5;
  a.tdx = kM + 2;
  a.x.assign(static_cast<std::size_t>(kN * a.tdx), 0.1);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kM; ++j) a.x[static_cast<std::size_t>(i * a.tdx + j)] = ref::kX[i * kM + j] * 1.1;
  a.x[1] = 15.0;
  const std::vector<double> x0 = a.x, y0 = a.y;
  run(a);
  ASSERT_EQ(a.rec.code, 0) << a.rec.message;
  EXPECT_EQ(std::memcmp(a.x.data(), x0.data(), x0.size() * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.y.data(), y0.data(), y0.size() * sizeof(double)), 0);
  for (double w : a.wgt) {
    EXPECT_GT(w, 0.0);
    EXPECT_LE(w, 1.0);
  }
  EXPECT_LT(a.wgt[0], 0.5);
  EXPECT_GT(a.info[1], 0.0);
  // rs are the residuals of the caller's data.
  for (int i = 0; i < kN; ++i) {
    double fit = 0.0;
    for (int j = 0; j < kM; ++j) fit += a.x[static_cast<std::size_t>(i * a.tdx + j)] * a.theta[static_cast<std::size_t>(j)];
    EXPECT_NEAR(a.rs[static_cast<std::size_t>(i)], a.y[static_cast<std::size_t>(i)] - fit, 1e-13 * 20) << i;
  }
}

// A fixed scale stays as given, with beta 0.
TEST(RobustRegression, FixedScale) {
  Call a;
  a.sigma_est = Qel_SigmaConst;
  a.sigma = 0.75;
  run(a);
  ASSERT_EQ(a.rec.code, 0) << a.rec.message;
  EXPECT_EQ(a.sigma, 0.75);
  EXPECT_EQ(a.info[0], 0.0);
}

// With m = n - 1 the chi scale has one degree of freedom left.
TEST(RobustRegression, OneDegreeOfFreedom) {
  Call a;
  a.n = kM + 1;
  a.x.resize(static_cast<std::size_t>(a.n * kM));
  a.y.resize(static_cast<std::size_t>(a.n));
  a.y[1] += 0.5;
  run(a);
  EXPECT_EQ(a.rec.code, 0) << a.rec.message;
  EXPECT_GT(a.sigma, 0.0);
}

// ---- Leverage weights

// The weight of the Schweppe iteration is E[min(Z^2, q^2)] with q = c / t
// (mpmath); Mallows' is min(1, c / t^2); t = 0 and kind 0 give 1.
TEST(LeverageWeights, WeightFunction) {
  for (const auto &row : ref::kClippedMoment) {
    const double q = row[0];
    EXPECT_NEAR(qel::qel_robust_reg_weight_fn(2.0 / q, 1, 2.0), row[1], 4e-16 * row[1]) << q;
  }
  struct Case {
    double t;
    int ind;
    double c, want;
  };
  const Case cases[] = {{0.0, 1, 3.0, 1.0}, {0.0, 2, 3.0, 1.0}, {2.0, 2, 4.0, 1.0},   {4.0, 2, 4.0, 0.25},
                        {3.0, 5, 4.0, 4.0 / 9.0}, {5.0, 0, 4.0, 1.0}, {5.0, -1, 4.0, 1.0}};
  for (const Case &c : cases) EXPECT_EQ(qel::qel_robust_reg_weight_fn(c.t, c.ind, c.c), c.want) << c.t << " " << c.ind;
}

// At convergence the u-weighted second moments of A^T x_i are the
// identity within the iteration's tolerance, for both kinds; z holds the
// norms ||A^T x_i||.
TEST(LeverageWeights, MomentsOfTheConvergedMatrixAreTheIdentity) {
  for (const int ind : {1, 2}) {
    SCOPED_TRACE(ind);
    const double c = ind == 1 ? 2.5 : 3.0;
    const double tol = 1e-10;
    double A[6] = {0.5, 0, 0.5, 0, 0, 0.5};
    double S[6];
    std::vector<double> z(kN);
    int nit = 0;
    ASSERT_EQ(qel::qel_robust_reg_weight_matrix(ref::kX, A, c, kN, kM, 6, kM, 500, 0, nullptr, tol, &nit, z.data(), S,
                                                ind),
              qel::LeverageEnd::kConverged);
    double moments[3][3] = {};
    for (int i = 0; i < kN; ++i) {
      double v[3];
      for (int k = 0; k < kM; ++k) {
        v[k] = 0.0;
        for (int j = 0; j <= k; ++j) v[k] += A[k * (k + 1) / 2 + j] * ref::kX[i * kM + j];
      }
      const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      EXPECT_NEAR(z[static_cast<std::size_t>(i)], norm, 1e-14 * norm);
      const double u = qel::qel_robust_reg_weight_fn(norm, ind, c);
      for (int j = 0; j < kM; ++j)
        for (int k = 0; k < kM; ++k) moments[j][k] += u * v[j] * v[k] / kN;
    }
    for (int j = 0; j < kM; ++j)
      for (int k = 0; k < kM; ++k) EXPECT_NEAR(moments[j][k], j == k ? 1.0 : 0.0, 4 * tol) << j << "," << k;
  }
}

// A row of zeros has leverage 0: its Schweppe weight is the cap 1/1e-5.
TEST(LeverageWeights, ZeroRowGetsTheLargestSchweppeWeight) {
  std::vector<double> x(ref::kX, ref::kX + kN * kM);
  x[5 * kM + 0] = x[5 * kM + 1] = x[5 * kM + 2] = 0.0;
  std::vector<double> wgt(kN), z(kN);
  double A[6], S[6];
  int nit = 0;
  ASSERT_EQ(qel::qel_robust_reg_weights(1, kN, kM, x.data(), kM, 6, 4.0, wgt.data(), 100, 0, nullptr, 1e-8, &nit, A,
                                        z.data(), S),
            qel::RobustWeightsEnd::kDone);
  EXPECT_DOUBLE_EQ(wgt[5], 1e5);
  for (int i = 0; i < kN; ++i) {
    if (i == 5) continue;
    EXPECT_NEAR(wgt[static_cast<std::size_t>(i)], 1.0 / z[static_cast<std::size_t>(i)], 1e-15 * wgt[static_cast<std::size_t>(i)]);
  }
}

// ---- Covariance

// Huber type with every |t| <= cpsi: psi' = 1, kappa = 1, and c is
// sum r^2 / (n - m) times (X^T X)^-1, which is R's vcov() of the
// least-squares fit.  With Tukey's psi and every |t| > 1 the mean of psi'
// is 0: kZeroFactor and c = (X^T X)^-1.
TEST(RobustCovariance, HuberTypeCorrection) {
  const ref::Fit &ls = ref::kLeastSquares;
  std::vector<double> rs(kN), wgt(kN, 1.0), q(kN), r(kN), s(5 * kM * kM + 2 * kM), c(kM * kM);
  for (int i = 0; i < kN; ++i) {
    double fit = 0.0;
    for (int j = 0; j < kM; ++j) fit += ref::kX[i * kM + j] * ls.theta[j];
    rs[static_cast<std::size_t>(i)] = ref::kY[i] - fit;
  }
  EXPECT_EQ(qel::qel_robust_reg_covariance(0, 1, 1.5, 0, 0, 0, 0, 100.0, kN, kM, ref::kX, kM, rs.data(), wgt.data(),
                                           c.data(), kM, q.data(), r.data(), s.data()),
            qel::RobustCovEnd::kFormed);
  for (int k = 0; k < kM * kM; ++k) EXPECT_NEAR(c[static_cast<std::size_t>(k)], ls.cov[k], 1e-13 * ls.cov[0]) << k;

  EXPECT_EQ(qel::qel_robust_reg_covariance(0, 4, 0, 0, 0, 0, 0, 1e-3, kN, kM, ref::kX, kM, rs.data(), wgt.data(),
                                           c.data(), kM, q.data(), r.data(), s.data()),
            qel::RobustCovEnd::kZeroFactor);
  const double s2 = ls.sigma * ls.sigma;
  for (int k = 0; k < kM * kM; ++k) EXPECT_NEAR(c[static_cast<std::size_t>(k)], ls.cov[k] / s2, 1e-13 * ls.cov[0] / s2) << k;
}

// Collinear columns: S1 is singular, kNotInverted, and c holds S1.
TEST(RobustCovariance, CollinearColumnsAreSingular) {
  std::vector<double> x(ref::kX, ref::kX + kN * kM), rs(kN, 0.1), wgt(kN, 1.0), q(kN), r(kN),
      s(5 * kM * kM + 2 * kM), c(kM * kM);
  for (int i = 0; i < kN; ++i) x[static_cast<std::size_t>(i * kM + 2)] = 2.0 * x[static_cast<std::size_t>(i * kM + 1)];
  for (const int reg : {-1, 1}) {
    EXPECT_EQ(qel::qel_robust_reg_covariance(reg, 1, 1.5, 0, 0, 0, 0, 1.0, kN, kM, x.data(), kM, rs.data(),
                                             wgt.data(), c.data(), kM, q.data(), r.data(), s.data()),
              qel::RobustCovEnd::kNotInverted)
        << reg;
    // S1 = (1/n) X^T X here (psi' = 1, weights 1).
    double x11 = 0.0;
    for (int i = 0; i < kN; ++i) x11 += x[static_cast<std::size_t>(i * kM + 1)] * x[static_cast<std::size_t>(i * kM + 1)];
    EXPECT_NEAR(c[kM + 1], x11 / kN, 1e-14 * x11);
  }
}

// The refined inverse of a symmetric positive-definite matrix: the
// Hilbert matrix of order 4 has the integer inverse of its closed form.
TEST(RobustCovariance, RefinedInverse) {
  double a[16], x[16], work[20 + 16 + 4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i * 4 + j] = 1.0 / (i + j + 1);
  const double want[16] = {16, -120, 240, -140, -120, 1200, -2700, 1680, 240, -2700, 6480, -4200, -140, 1680, -4200, 2800};
  int iterations = 0;
  EXPECT_EQ(qel::qel_spd_inverse_refined(4, 1.1102230246251565e-16, a, 4, x, 4, work, &iterations),
            qel::SpdInverseEnd::kInverted);
  EXPECT_GE(iterations, 1);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(x[k], want[k], 1e-12 * std::fabs(want[k])) << k;
  a[0] = -1.0;
  EXPECT_EQ(qel::qel_spd_inverse_refined(4, 1.1102230246251565e-16, a, 4, x, 4, work, &iterations),
            qel::SpdInverseEnd::kNotPositiveDefinite);
}

// The derivative of each psi function against a central difference of
// qel_robust_psi away from its corners.
TEST(RobustCovariance, PsiDerivative) {
  const double h1 = 1.5, h2 = 3.0, h3 = 4.5;
  for (int ipsi = 0; ipsi <= 4; ++ipsi)
    for (const double t : {-4.0, -2.0, -0.7, 0.3, 0.95, 1.2, 2.2, 3.7, 5.0}) {
      const double d = 1e-6;
      const double fd = (qel::qel_robust_psi(t + d, ipsi, 1.5, h1, h2, h3) -
                         qel::qel_robust_psi(t - d, ipsi, 1.5, h1, h2, h3)) / (2 * d);
      EXPECT_NEAR(qel::qel_robust_psi_deriv(t, ipsi, 1.5, h1, h2, h3), fd, 1e-8) << ipsi << " " << t;
    }
}

// ---- Monitoring

std::string temp_path(const char *name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))).string();
}

// Every third iteration (and the first) of the weights and of theta, in
// the print table's layout, appended to the named file.
TEST(RobustRegressionMonitoring, WeightsAndThetaToAFile) {
  const std::string path = temp_path("qel_g02hac_monitor_");
  std::remove(path.c_str());
  Call a;
  a.regtype = Qel_SchweppeReg;
  a.print_iter = 3;
  a.outfile = path;
  run(a);
  ASSERT_EQ(a.rec.code, 0) << a.rec.message;
  const std::string text = read_file(path);
  std::remove(path.c_str());
  ASSERT_EQ(text.rfind("** Iteration monitoring for weights **\n\n", 0), 0u) << text;
  const int wit = static_cast<int>(a.info[1]);
  const int tit = static_cast<int>(a.info[2]);
  for (int k = 1; k <= wit; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "Iteration  %5d  max(abs(s(i,j))) = ", k);
    EXPECT_EQ(text.find(line) != std::string::npos, k == 1 || k % 3 == 0) << k;
  }
  // The matrix after each printed iteration: label, row label and three
  // columns of 1, 2 and 3 values.
  EXPECT_NE(text.find("       A\nRow\n  1 "), std::string::npos);
  const std::size_t theta_head = text.find("\n                 ** Iteration monitoring for theta **\n\n"
                                           " iteration       sigma       j       theta        rs\n\n");
  ASSERT_NE(theta_head, std::string::npos) << text;
  for (int k = 1; k <= tit; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "\n   %5d   ", k);
    EXPECT_EQ(text.find(line, theta_head) != std::string::npos, k == 1 || k % 3 == 0) << k;
  }
  // Each theta line: the iteration, sigma, j = 1 and the first estimate
  // and change; then j = 2 and 3 indented.
  char first[96];
  std::snprintf(first, sizeof first, "                           %3d  ", 2);
  EXPECT_NE(text.find(first, theta_head), std::string::npos);
}

// A negative print_iter monitors theta every |print_iter| iterations and
// the weights not at all; a 0 prints nothing.
TEST(RobustRegressionMonitoring, NegativePeriodSkipsTheWeights) {
  const std::string path = temp_path("qel_g02hac_negative_");
  std::remove(path.c_str());
  Call a;
  a.regtype = Qel_MallowsReg;
  a.print_iter = -2;
  a.outfile = path;
  run(a);
  ASSERT_EQ(a.rec.code, 0) << a.rec.message;
  std::string text = read_file(path);
  EXPECT_EQ(text.find("weights"), std::string::npos);
  EXPECT_NE(text.find("Iteration monitoring for theta"), std::string::npos);
  EXPECT_NE(text.find("\n       2   "), std::string::npos);
  EXPECT_EQ(text.find("\n       3   "), std::string::npos);
  std::remove(path.c_str());
  // The most negative period has no int magnitude: taken in 64 bits, no
  // pass is a multiple of it, so only the first is shown.
  a.print_iter = INT_MIN;
  a.theta.assign(kM, 0.0);
  a.sigma = 1.0;
  run(a);
  ASSERT_EQ(a.rec.code, 0) << a.rec.message;
  text = read_file(path);
  EXPECT_EQ(text.find("weights"), std::string::npos);
  EXPECT_NE(text.find("\n       1   "), std::string::npos);
  EXPECT_EQ(text.find("\n       2   "), std::string::npos);
  std::remove(path.c_str());
  a.print_iter = 0;
  a.theta.assign(kM, 0.0);
  a.sigma = 1.0;
  run(a);
  ASSERT_EQ(a.rec.code, 0) << a.rec.message;
  // The file is opened to check it, and written nothing.
  EXPECT_EQ(read_file(path), "");
  std::remove(path.c_str());
}

// A column of eight values goes on two lines, seven and one, with its
// label in front of the first.
TEST(RobustRegressionMonitoring, LongColumnsWrap) {
  const std::string path = temp_path("qel_g02hac_wrap_");
  std::remove(path.c_str());
  QelPrintRecord print{};
  std::snprintf(print.outfile, sizeof print.outfile, "%s", path.c_str());
  print.chapter = "G02";
  constexpr int m = 8, n = 12;
  std::vector<double> x(n * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) x[static_cast<std::size_t>(i * m + j)] = std::sin(1.0 + i * m + j);
  std::vector<double> A(m * (m + 1) / 2, 0.0), S(A.size()), z(n);
  for (int k = 0; k < m; ++k) A[static_cast<std::size_t>(k * (k + 1) / 2 + k)] = 1.0;
  int nit = 0;
  EXPECT_EQ(qel::qel_robust_reg_weight_matrix(x.data(), A.data(), 9.0, n, m, m * (m + 1) / 2, m, 1, 1, &print, 1e-30,
                                              &nit, z.data(), S.data(), 2),
            qel::LeverageEnd::kTooMany);
  const std::string text = read_file(path);
  std::remove(path.c_str());
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u + 1u + 2u + 9u) << text;
  EXPECT_EQ(lines[2], "Iteration      1  max(abs(s(i,j))) = " + lines[2].substr(37));
  EXPECT_EQ(lines[5].substr(0, 3), "  1");
  EXPECT_EQ(lines[5].size(), 3u + 10u);
  EXPECT_EQ(lines[12].substr(0, 3), "  8");
  EXPECT_EQ(lines[12].size(), 3u + 7u * 10u + 6u);
  EXPECT_EQ(lines[13].size(), 10u);
}

// ---- Argument checks

TEST(RobustRegression, ArgumentChecks) {
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::string long_name(600, 'f');
  qel::testing::check_failures(
      Call{},
      [](Call &a) {
        run(a);
        return a.rec;
      },
      {
          {set(&Call::regtype, Qel_RegNotSet), {QE_BAD_PARAM, illegal_parameter("regtype")}},
          {set(&Call::psifun, Qel_PsiNotSet), {QE_BAD_PARAM, illegal_parameter("psifun")}},
          {set(&Call::sigma_est, Qel_SigmaNotSet), {QE_BAD_PARAM, illegal_parameter("sigma_est")}},
          {set(&Call::covmat_est, Qel_CovNotSet), {QE_BAD_PARAM, illegal_parameter("covmat_est")}},
          {set(&Call::n, 1).set(&Call::m, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Call::m, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."}},
          {set(&Call::n, 3).set(&Call::tdx, 2), {QE_2_INT_ARG_GE, contains("m =  3 while n =  3")}},
          {set(&Call::tdx, 2), {QE_2_INT_ARG_LT, contains("tdx =  2 while m =  3")}},
          {set(&Call::tdc, 2), {QE_2_INT_ARG_LT, contains("tdc =  2 while m =  3")}},
          {set(&Call::sigma, 0.0), {QE_REAL_ARG_LE, contains("sigma must not be less than or equal to 0.0")}},
          {set(&Call::sigma, std::nan("")), {QE_REAL_ARG_LE}},
          {set(&Call::dchi, 0.0), {QE_INVALID_DCHI_FUN, contains("dchi = 0.")}},
          {set(&Call::cpsi, 0.0), {QE_INVALID_HUBER_FUN, contains("cpsi = 0.")}},
          {set(&Call::psifun, Qel_HampelFun).set(&Call::hpsi, std::array<double, 3>{2.0, 1.0, 3.0}),
           {QE_BAD_HAMPEL_PSI_FUN, contains("hpsi[0] = 2, hpsi[1] = 1")}},
          {set(&Call::psifun, Qel_HampelFun).set(&Call::hpsi, std::array<double, 3>{0.0, 0.0, 0.0}),
           {QE_BAD_HAMPEL_PSI_FUN}},
          {set(&Call::regtype, Qel_SchweppeReg).set(&Call::cucv, std::sqrt(3.0)), {QE_INVALID_SCHWEPPE_REG_C}},
          {set(&Call::regtype, Qel_MallowsReg).set(&Call::cucv, 2.9), {QE_INVALID_MALLOWS_REG_C, contains("m = 3")}},
          {set(&Call::tol, 0.0), {QE_REAL_ARG_LE, contains("tol must not be")}},
          {set(&Call::max_iter, 0), {QE_INT_ARG_LE, contains("max_iter must not be less than or equal to 0")}},
          {set(&Call::outfile, std::string("stdin")), {QE_NOT_APPEND_FILE, contains("Cannot open file stdin")}},
          {set(&Call::outfile, std::string("/nonexistent-dir/qel/monitor.txt")), {QE_NOT_APPEND_FILE}},
          // A name longer than the print record holds is refused, not cut.
          {set(&Call::outfile, long_name), {QE_NOT_APPEND_FILE}},
          {set(&Call::null_theta, true), {QE_BAD_PARAM, illegal_parameter("theta")}},
      });
}

// A monitoring file whose name is longer than the print record holds is
// refused, not cut: the name here is a valid path (through 260 "./") that
// would open, and no file is created.
TEST(RobustRegressionMonitoring, LongNameIsRefusedNotCut) {
  std::string dots;
  for (int k = 0; k < 260; ++k) dots += "./";
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string leaf = "qel_g02hac_long_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  std::filesystem::remove(dir / leaf);
  Call a;
  a.print_iter = 1;
  a.outfile = dir.string() + "/" + dots + leaf;
  ASSERT_GT(a.outfile.size(), 511u);
  run(a);
  EXPECT_EQ(a.rec.code, QE_NOT_APPEND_FILE);
  EXPECT_EQ(std::string(a.rec.message).rfind("QE_NOT_APPEND_FILE:\n  Cannot open file " + dir.string() + "/./", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / leaf));
  EXPECT_EQ(a.info[0], -1.0);
}

// Mallows regression accepts cucv = m (the Schweppe bound, strict, is in
// the table above).  With it the moments min(z^2, cucv) can reach m only as
// every z^2 grows past cucv, so the weight iteration runs to its limit.
TEST(RobustRegression, WeightConstantBounds) {
  Call a;
  a.regtype = Qel_MallowsReg;
  a.cucv = kM;
  a.max_iter = 50;
  run(a);
  EXPECT_EQ(a.rec.code, QE_WT_ITER_EXCEEDED) << a.rec.message;
}

// The weight iteration limited to one pass reports 493 and leaves info.
TEST(RobustRegression, WeightIterationLimit) {
  Call a;
  a.regtype = Qel_SchweppeReg;
  a.max_iter = 1;
  run(a);
  EXPECT_EQ(a.rec.code, QE_WT_ITER_EXCEEDED);
  EXPECT_EQ(a.info[0], -1.0);
  Call b;
  b.max_iter = 2;
  run(b);
  EXPECT_EQ(b.rec.code, QE_THETA_ITER_EXCEEDED);
  EXPECT_EQ(b.info[2], 2.0);
}


// Failures of the iteration, each with info written: a scale of 0 from
// the median absolute residual (eleven of twenty residuals exactly 0 at
// the start) ends with sigma 0 and theta unchanged; a design of rank 2
// converges and reports that the weighted equations are not of full rank.
TEST(RobustRegression, IterationFailures) {
  Call zero;
  zero.sigma_est = Qel_SigmaRes;
  zero.theta = {1.0, 0.0, 0.0};
  for (int i = 0; i < 11; ++i) zero.y[static_cast<std::size_t>(i)] = 1.0;
  run(zero);
  EXPECT_EQ(zero.rec.code, QE_ESTIM_SIGMA_ZERO);
  EXPECT_EQ(zero.sigma, 0.0);
  EXPECT_EQ(zero.theta, (std::vector<double>{1.0, 0.0, 0.0}));
  EXPECT_EQ(zero.rs[0], 0.0);
  EXPECT_EQ(zero.rs[15], zero.y[15] - 1.0);
  EXPECT_EQ(zero.info[2], 1.0);

  Call collinear;
  for (int i = 0; i < kN; ++i)
    collinear.x[static_cast<std::size_t>(i * kM + 2)] = 2.0 * collinear.x[static_cast<std::size_t>(i * kM + 1)];
  run(collinear);
  EXPECT_EQ(collinear.rec.code, QE_WT_LSQ_NOT_FULL_RANK);
  EXPECT_EQ(collinear.info[3], 2.0);
}

// The covariances averaged over the residual distribution, with all
// weights 1, reduce to a multiple of (X^T X)^-1: for Mallows regression
// sigma^2 mean(psi'^2) / mean(psi')^2, for Schweppe regression
// sigma^2 mean(psi^2) / mean(psi')^2.  Andrews' psi tells psi'^2 and psi^2
// apart.
TEST(RobustCovariance, AveragedOverTheResiduals) {
  const ref::Fit &ls = ref::kLeastSquares;
  const double sigma = 2.0;
  std::vector<double> rs(kN), wgt(kN, 1.0), q(kN), r(kN), s(5 * kM * kM + 2 * kM), c(kM * kM);
  double d1 = 0.0, d2 = 0.0, p2 = 0.0;
  for (int i = 0; i < kN; ++i) {
    double fit = 0.0;
    for (int j = 0; j < kM; ++j) fit += ref::kX[i * kM + j] * ls.theta[j];
    rs[static_cast<std::size_t>(i)] = ref::kY[i] - fit;
    const double t = rs[static_cast<std::size_t>(i)] / sigma;
    const double d = std::fabs(t) <= 3.141592653589793 ? std::cos(t) : 0.0;
    const double p = std::fabs(t) <= 3.141592653589793 ? std::sin(t) : 0.0;
    d1 += d / kN;
    d2 += d * d / kN;
    p2 += p * p / kN;
  }
  const double inverse_scale = 1.0 / (ls.sigma * ls.sigma);  // (X^T X)^-1 = vcov / s^2
  for (const int reg : {-1, 1}) {
    EXPECT_EQ(qel::qel_robust_reg_covariance(reg, 3, 0, 0, 0, 0, 1, sigma, kN, kM, ref::kX, kM, rs.data(),
                                             wgt.data(), c.data(), kM, q.data(), r.data(), s.data()),
              qel::RobustCovEnd::kFormed);
    const double factor = sigma * sigma * (reg < 0 ? d2 : p2) / (d1 * d1) * inverse_scale;
    for (int k = 0; k < kM * kM; ++k)
      EXPECT_NEAR(c[static_cast<std::size_t>(k)], factor * ls.cov[k], 1e-12 * factor * ls.cov[0]) << reg << " " << k;
  }
}

// The beta of the scale step.  Chi scale: half of E[min(Z^2, d^2)]
// (mpmath), for Schweppe regression averaged over d = dchi w_i, for
// Mallows regression times the mean weight.  Residual scale with Mallows
// weights: Newton's method for the beta at which the mean of
// Phi(beta / sqrt(w_i)) is 3/4, which one step does not reach.  The mean
// is concave in beta, so the first step from 0.6745 overshoots and the
// second step is negative, which ends the iteration (it stops on the
// signed step): beta is the second iterate, formed here with erfc.
TEST(RobustRegression, ScaleStepBeta) {
  const double wgt[] = {0.5, 1.0, 1.5, 2.0};
  double beta = -1.0;
  EXPECT_EQ(qel::qel_robust_reg_beta(1, 1, 1, 4, 1.0, wgt, &beta, 10, 1e-12), qel::RobustBetaEnd::kFound);
  const double schweppe = (clipped_moment(0.5) + clipped_moment(1.0) + clipped_moment(1.5) + clipped_moment(2.0)) / 8.0;
  EXPECT_NEAR(beta, schweppe, 4e-16);
  qel::qel_robust_reg_beta(1, -1, 1, 4, 1.5, wgt, &beta, 10, 1e-12);
  EXPECT_NEAR(beta, 1.25 * clipped_moment(1.5) / 2.0, 4e-16);
  qel::qel_robust_reg_beta(1, 0, 0, 4, 1.5, wgt, &beta, 10, 1e-12);
  EXPECT_EQ(beta, 0.5);

  const double mallows[] = {0.25, 0.5, 1.0, 1.0, 0.81, 0.36};
  EXPECT_EQ(qel::qel_robust_reg_beta(-1, -1, 1, 6, 1.5, mallows, &beta, 1, 1e-12), qel::RobustBetaEnd::kTooMany);
  EXPECT_EQ(qel::qel_robust_reg_beta(-1, -1, 1, 6, 1.5, mallows, &beta, 50, 1e-12), qel::RobustBetaEnd::kFound);
  double b = 0.6744897501962756;
  for (int step = 0; step < 2; ++step) {
    double p = 0.0, d = 0.0;
    for (const double w : mallows) {
      const double u = b / std::sqrt(w);
      p += 0.5 * std::erfc(-u / std::sqrt(2.0));
      d += std::exp(-u * u / 2.0) / std::sqrt(2.0 * 3.141592653589793) / std::sqrt(w);
    }
    const double h = (p / 6.0 - 0.75) / (d / 6.0);
    EXPECT_EQ(h > 0.0, step == 0) << step;
    b -= h;
  }
  EXPECT_NEAR(beta, b, 1e-15);
  qel::qel_robust_reg_beta(-1, 1, 1, 6, 1.5, mallows, &beta, 50, 1e-12);
  EXPECT_EQ(beta, 0.6744897501962756);
}

}  // namespace QEL_UNITY_ID
}  // namespace
