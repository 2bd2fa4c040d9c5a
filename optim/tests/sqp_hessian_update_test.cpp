// The rank-one update of a triangular factor and the BFGS update of the
// Hessian factor of the SQP solver, checked against the matrices they must
// produce, formed here directly from their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using Matrix = std::vector<double>;

// A'A of an m by n row-major matrix.
Matrix gram(int m, int n, const Matrix &a) {
  Matrix g(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < m; ++k) g[i * n + j] += a[k * n + i] * a[k * n + j];
  return g;
}

Matrix random_upper(int n, std::mt19937 &gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix r(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) r[i * n + j] = u(gen);
    r[i * n + i] = 1.5 + u(gen);
  }
  return r;
}

double max_abs(const Matrix &a) {
  double m = 0.0;
  for (double v : a) m = std::max(m, std::fabs(v));
  return m;
}

TEST(TriangularRank1Update, FactorOfTheUpdatedMatrix) {
  // (R + v w')'(R + v w') = Rnew'Rnew with Rnew upper triangular, v and w
  // padded with zeros beyond lenv and lenw.
  struct Case {
    int n, nrank, lenv, lenw;
  } cases[] = {{1, 1, 1, 1}, {4, 4, 4, 4}, {6, 6, 3, 6}, {6, 6, 6, 2}, {5, 5, 1, 5}, {5, 3, 5, 5}};
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " nrank " << c.nrank << " lenv " << c.lenv << " lenw "
                                      << c.lenw);
    const int n = c.n;
    Matrix r = random_upper(n, gen);
    for (int i = c.nrank; i < n; ++i)
      for (int j = 0; j < n; ++j) r[i * n + j] = 0.0;
    std::vector<double> v(n), w(n), cs(n), sn(n);
    for (double &x : v) x = u(gen);
    for (double &x : w) x = u(gen);
    const int lenv = std::min(c.lenv, c.nrank);
    Matrix direct = r;
    for (int i = 0; i < lenv; ++i)
      for (int j = 0; j < c.lenw; ++j) direct[i * n + j] += v[i] * w[j];
    const Matrix expected = gram(n, n, direct);
    qel_triangular_rank1_update(n, 0, c.nrank, n, c.lenv, c.lenw, r.data(), nullptr, v.data(), w.data(), cs.data(),
                                sn.data());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) EXPECT_EQ(r[i * n + j], 0.0) << "below the diagonal " << i << " " << j;
    const Matrix got = gram(n, n, r);
    const double scale = max_abs(expected);
    for (int k = 0; k < n * n; ++k) EXPECT_NEAR(got[k], expected[k], 1e-14 * scale * n) << k;
  }
}

TEST(TriangularRank1Update, RotationsCarriedToTheCompanionMatrix) {
  // With nu > 0 the same rotations go to U: Q (R + v w') = Rnew and
  // Q U = Unew, so Unew'Rnew = U'(R + v w').
  const int n = 4, nu = 3;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix r = random_upper(n, gen);
  Matrix um(static_cast<std::size_t>(n) * n, 0.0);  // nu columns, stride n
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nu; ++j) um[i * n + j] = u(gen);
  std::vector<double> v(n), w(n), cs(n), sn(n);
  for (double &x : v) x = u(gen);
  for (double &x : w) x = u(gen);
  Matrix direct = r;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) direct[i * n + j] += v[i] * w[j];
  auto cross = [&](const Matrix &a, const Matrix &b) {
    Matrix out(static_cast<std::size_t>(nu) * n, 0.0);
    for (int p = 0; p < nu; ++p)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) out[p * n + j] += a[k * n + p] * b[k * n + j];
    return out;
  };
  const Matrix expected = cross(um, direct);
  qel_triangular_rank1_update(n, nu, n, n, n, n, r.data(), um.data(), v.data(), w.data(), cs.data(), sn.data());
  const Matrix got = cross(um, r);
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-13) << k;
}

// One BFGS update with Q = I and no nonlinear constraints: the step alfa dx
// from a point with gradient g1 to one with gradient g2.
struct UpdateCase {
  double alfa;
  std::vector<double> dx, g1, g2;
  double ratio = 0.0;  // > 0: g2 moved along dx so that y'dx = ratio dx'H dx
};

struct UpdateRun {
  int n;
  Matrix r, h_before;
  std::vector<double> g2, gq1, gq, hpq, rpq, wrk1, wrk2, omega;
  double qpcurv = 0.0, curvl = 0.0;
  char msg[6] = "     ";
  QelMeritRecord merit{1e16, 0.0, 1.0, 1.0, 1};
  QelHessCondition cond{1e8, 0.0, 0.0, 0.0};

  UpdateRun(const UpdateCase &c, std::mt19937 &gen) : n(static_cast<int>(c.dx.size())) {
    r = random_upper(n, gen);
    h_before = gram(n, n, r);
    gq1 = c.g1;
    gq = c.g2;
    hpq.assign(n, 0.0);
    rpq.assign(n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        hpq[i] += h_before[i * n + j] * c.dx[j];
        rpq[i] += r[i * n + j] * c.dx[j];
      }
    for (int i = 0; i < n; ++i) qpcurv += c.dx[i] * hpq[i];
    if (c.ratio > 0.0) {
      double ydx = 0.0, dxdx = 0.0;
      for (int i = 0; i < n; ++i) {
        ydx += (gq[i] - gq1[i]) * c.dx[i];
        dxdx += c.dx[i] * c.dx[i];
      }
      const double t = (c.ratio * qpcurv - ydx) / dxdx;
      for (int i = 0; i < n; ++i) gq[i] += t * c.dx[i];
    }
    g2 = gq;
    double glf1 = 0.0, glf2 = 0.0;
    for (int i = 0; i < n; ++i) {
      glf1 += c.g1[i] * c.dx[i];
      glf2 += gq[i] * c.dx[i];
    }
    curvl = glf2 - glf1;
    wrk1.assign(n + 1, 0.0);
    wrk2.assign(n, 0.0);
    omega.assign(1, 0.0);
    double f = 0.0;
    for (double v : r) f += v * v;
    cond.rfrobn = std::sqrt(f);
    std::vector<int> kx(n);
    for (int j = 0; j < n; ++j) kx[j] = j + 1;
    const double none = 0.0;
    qel_sqp_hessian_update(msg, 1, n, 0, n, n, n, n, n, n, kx.data(), c.alfa, glf1, glf2, qpcurv, &none, &none,
                           &none, &none, &none, &none, gq1.data(), gq.data(), hpq.data(), rpq.data(), &none,
                           r.data(), omega.data(), &none, wrk1.data(), wrk2.data(), &merit, &cond);
  }
};

TEST(SqpHessianUpdate, BfgsFormulaAndSecantCondition) {
  // H+ = s2 (H - H dx dx'H / dx'H dx) + y y' / (alfa y'dx), s2 = 1 when the
  // curvature is large enough and s2 = y'dx / (alfa dx'H dx) (the
  // self-scaled form) when y'dx <= 0.1 alfa dx'H dx; H+ (alfa dx) = y
  // either way.
  const UpdateCase cases[] = {
      {1.0, {0.5, -1.0, 0.25}, {1.0, 2.0, -1.0}, {3.0, -2.5, 0.5}},
      {0.3, {1.0, 0.5, -0.5, 2.0}, {0.0, 1.0, 1.0, 0.0}, {0.2, 0.9, 0.95, 0.4}, 0.7},
      {2.0, {-1.0, 2.0, 0.5}, {0.0, 0.0, 1.0}, {-4.0, 9.0, 0.0}, 0.15},  // self-scaled: 0.1 <= ratio <= 0.1 alfa
      {1.0, {-1.0, 2.0}, {0.0, 0.0}, {-4.0, 9.0}, 3.0},
  };
  std::mt19937 gen(3);
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "alfa " << c.alfa << " n " << c.dx.size());
    UpdateRun run(c, gen);
    const int n = run.n;
    ASSERT_GE(run.curvl, 0.1 * run.qpcurv) << "the case must not need a skipped update";
    EXPECT_EQ(run.msg[0], ' ');
    const bool scaled = run.curvl <= c.alfa * 0.1 * run.qpcurv;
    EXPECT_EQ(scaled, c.alfa == 2.0);
    const double s2 = scaled ? run.curvl / (c.alfa * run.qpcurv) : 1.0;
    std::vector<double> hdx(n, 0.0), y(n);
    for (int i = 0; i < n; ++i) {
      y[i] = run.g2[i] - c.g1[i];
      for (int j = 0; j < n; ++j) hdx[i] += run.h_before[i * n + j] * c.dx[j];
    }
    Matrix expected(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        expected[i * n + j] = s2 * (run.h_before[i * n + j] - hdx[i] * hdx[j] / run.qpcurv) +
                              y[i] * y[j] / (c.alfa * run.curvl);
    const Matrix got = gram(n, n, run.r);
    const double scale = max_abs(expected);
    for (int k = 0; k < n * n; ++k) EXPECT_NEAR(got[k], expected[k], 1e-13 * scale) << k;
    for (int i = 0; i < n; ++i) {
      double v = 0.0;
      for (int j = 0; j < n; ++j) v += got[i * n + j] * c.alfa * c.dx[j];
      EXPECT_NEAR(v, y[i], 1e-13 * (1.0 + std::fabs(y[i])) * scale) << "secant " << i;
    }
    // The running Frobenius norm follows the new factor.
    double f = 0.0;
    for (double v : run.r) f += v * v;
    EXPECT_NEAR(run.cond.rfrobn, std::sqrt(f), 1e-12 * std::sqrt(f));
  }
}

TEST(SqpHessianUpdate, TooLittleCurvatureSkipsTheUpdate) {
  // Without nonlinear constraints a curvature y'dx below 0.1 dx'H dx leaves
  // R alone and marks the iteration with 'M'.
  const UpdateCase c{1.0, {1.0, 1.0}, {1.0, 1.0}, {1.0, 0.99}};
  std::mt19937 gen(11);
  std::mt19937 copy = gen;
  const Matrix r0 = random_upper(2, copy);
  UpdateRun run(c, gen);
  EXPECT_EQ(run.msg[0], 'M');
  EXPECT_EQ(run.r, r0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
