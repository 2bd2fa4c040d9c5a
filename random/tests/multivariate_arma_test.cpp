// Multivariate ARMA series: the stationary covariance of the state by each
// method against scipy's Lyapunov solver, the factor blocks of the
// reference vector, exact series against an independent model of the draw
// (both storage orders, continuation and restart), long-run moments, the
// model boundaries, the failure messages and the export.
#include "random/internal_varma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "random/qel_random.h"
#include "random/tests/multivariate_arma_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"
#include "testing/compare.h"
#include "testing/failure_table.h"
#include "testing/script_handler.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::expect_abs_close;
using testing::largest_magnitude;
using testing::set;

namespace ref = varma_reference;

// Fills the unread parts of var, so any read of them would show in the results.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A linear search by name. An unknown name records a non-fatal failure and returns the first case,
// so the caller can still run.
const ref::Case &find_case(const std::string &name) {
  for (const ref::Case &c : ref::kCases)
    if (name == c.name) return c;
  ADD_FAILURE() << "no case " << name;
  return ref::kCases[0];
}

// The length of the state vector. For k = 2, p = 1, q = 1 it is 2 * 2 = 4. For k = 6, p = 1, q = 2
// it is 6 * 2 = 12.
int state_size(int k, int p, int q) { return k < 6 ? k * (p + q) : k * std::max(p, q); }
// A block holds two header values, a mean of d, a d by d matrix and 2d of working space. For d = 2
// that is 2 + 2 + 4 + 4 = 12.
int block_length(int d) { return (d + 1) * (d + 2); }

// The length of r the routine assumes.
int reference_length(int k, int p, int q) {
  const int m = std::max(p, q);
  if (k >= 6) return (5 * m * m + 1) * k * k + (4 * m + 3) * k + 4;
  // v counts the unknowns of the autocovariance equations, the same count the direct method's
  // arrays use.
  const int v = p >= 1 ? k * (k + 1) / 2 + k * k * (p - 1) : k * (k + 1) / 2;
  // For k = 2, p = 1, q = 1: m = 1 and v = 3. The max is max(4 * 6 + 18, 8) = 42. Adding 5 * 4, 11
  // * 2 and 4 gives 88.
  return std::max(k * k * (q + 1 + (p + q) * (p + q)) + v * (v + 3), k * m * (k * m + 2)) +
         ((p + q) * (p + q) + 1) * k * k + (4 * (p + q) + 3) * k + 4;
}

using Seed = testing::SeededAt<0, ref::kSeriesSeed>;

// The model's arrays in the routine's layout: var with stride k + 1, the
// strict upper triangle and the padding NaN (only the lower triangle may
// be read).
struct Call {
  Qel_StorageOrder order = Qel_RowMajor;
  int k, p, q;
  std::vector<double> phi, theta, var, xmean;
  // One more than k, so each row or column of var carries one padding NaN.
  int pdv;
  std::vector<double> r;
  Seed seed;

  explicit Call(const ref::Case &c, Qel_StorageOrder o = Qel_RowMajor)
      : order(o), k(c.k), p(c.p), q(c.q), phi(c.phi), theta(c.theta), xmean(c.xmean), pdv(c.k + 1) {
    // c.sigma holds element (i, j) at i + j * k. Only its lower triangle, j <= i, is copied into
    // the routine's layout.
    var.assign(static_cast<std::size_t>(pdv) * k, kNaN);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j <= i; ++j) {
        const double v = c.sigma[static_cast<std::size_t>(i + j * k)];
        var[static_cast<std::size_t>(order == Qel_RowMajor ? i * pdv + j : j * pdv + i)] = v;
      }
    // Filled with -5, so nothing in r looks like a set-up block before mode 0 or 2 builds one.
    r.assign(static_cast<std::size_t>(reference_length(k, p, q)), -5.0);
    // An empty vector may give a null data(), and the routine refuses null arrays. A single zero
    // stands in when p or q is 0.
    if (phi.empty()) phi.push_back(0.0);
    if (theta.empty()) theta.push_back(0.0);
  }

  void run(int mode, int n, double *x, int pdx, QelErrorRecord *fail) {
    // The generator state lives in seed, so successive runs on one Call continue the same stream.
    g05pcc(order, mode, k, xmean.data(), p, phi.data(), q, theta.data(), var.data(), pdv, n, x, pdx, seed.igen,
           seed.iseed, r.data(), fail);
  }
};

// Column-major n by n product F_m F_m^T of the factor block at `block`.
std::vector<double> block_covariance(const double *block, int d) {
  // Header element 1 holds the count of factor columns m, stored as m + 0.5, and the cast drops
  // the half.
  const int m = static_cast<int>(block[1]);
  // Skips the two header values and the d-element mean.
  const double *f = block + 2 + d;
  std::vector<double> c(static_cast<std::size_t>(d) * d, 0.0);
  for (int i = 0; i < d; ++i)
    for (int j = 0; j < d; ++j)
      for (int l = d - m; l < d; ++l) c[static_cast<std::size_t>(i + j * d)] += f[i + l * d] * f[j + l * d];
  return c;
}

// The bound on the state covariance: the exact equations to rounding, the
// doubling iteration to its stopping rule (a last change below 0.001).
double covariance_bound(const ref::Case &c, const std::vector<double> &s) {
  return c.iteration ? 1e-3 : 1e-12 * (1.0 + largest_magnitude(s));
}

// Cases with p = 0 have no AR state to solve for, so they are skipped.
TEST(MultivariateArma, StateCovarianceOfEachMethod) {
  for (const ref::Case &c : ref::kCases) {
    if (c.p == 0) continue;
    SCOPED_TRACE(c.name);
    const int ns = state_size(c.k, c.p, c.q);
    // There is room for 2 ns^2 values. Only the first ns^2 hold the covariance, and the resize
    // keeps just those.
    std::vector<double> s(2 * static_cast<std::size_t>(ns) * ns, kNaN);
    int ifail = -1;
    // c.sigma is stored k by k by columns, so its leading dimension is k.
    const int ld = c.k;
    if (c.iteration) {
      std::vector<double> work(2 * static_cast<std::size_t>(ns) * ns, kNaN);
      qel_varma_init_cov_iter_f(&c.k, &c.p, c.phi.data(), &c.q, c.theta.data(), c.sigma.data(), &ld, work.data(), &ns,
                                s.data(), &ifail);
    } else {
      // For k = 2, p = 1 this gives v = 3, the unknowns of the equations.
      const int v = c.k * (c.k + 1) / 2 + c.k * c.k * (c.p - 1);
      std::vector<double> rhs(v), sol(v), cblk(static_cast<std::size_t>(c.k) * c.k * (c.q + 1)),
          a(static_cast<std::size_t>(v) * v), work(v);
      // An empty theta goes as null. This works only because q is then 0.
      qel_varma_init_cov_direct_f(&c.k, &c.p, c.phi.data(), &c.q, c.theta.empty() ? nullptr : c.theta.data(), &ns,
                                  c.sigma.data(), &ld, s.data(), &v, rhs.data(), sol.data(), cblk.data(), a.data(),
                                  work.data(), &ifail);
    }
    ASSERT_EQ(ifail, 0);
    s.resize(static_cast<std::size_t>(ns) * ns);
    expect_abs_close(s, c.s, covariance_bound(c, c.s), "state covariance");
  }
}

TEST(MultivariateArma, FactorBlocksOfTheReferenceVector) {
  for (const ref::Case &c : ref::kCases) {
    SCOPED_TRACE(c.name);
    Call call(find_case(c.name));
    const Seed before = call.seed;
    double x = -7.0;
    QelErrorRecord rec{};
    // Mode 0 with n = 0 builds the reference vector and writes no point, so x keeps -7.
    call.run(0, 0, &x, 1, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(x, -7.0);
    const int ns = state_size(c.k, c.p, c.q);
    // The innovation block: dimension k, all k columns, mean 0, F F^T = Sigma.
    const double *innov = call.r.data() + ns;
    // Both header values are stored as counts plus 0.5. The innovation block keeps all k factor
    // columns.
    EXPECT_EQ(innov[0], c.k + 0.5);
    EXPECT_EQ(innov[1], c.k + 0.5);
    for (int i = 0; i < c.k; ++i) EXPECT_EQ(innov[2 + i], 0.0);
    expect_abs_close(block_covariance(innov, c.k), c.sigma, 1e-13 * (1.0 + largest_magnitude(c.sigma)), "F F^T");
    if (c.p > 0) {
      // The initial-state block comes right after the innovation block, one full block_length
      // further on.
      const double *initial = innov + block_length(c.k);
      EXPECT_EQ(initial[0], ns + 0.5);
      // The bound adds a rounding margin to covariance_bound, because F F^T is compared with the
      // reference covariance.
      expect_abs_close(block_covariance(initial, ns), c.s, covariance_bound(c, c.s) + 1e-12 * largest_magnitude(c.s),
                       "initial state F F^T");
    }
    // Mode 0 draws the initial state: p > 0 one vector, p = 0 q vectors.
    EXPECT_EQ(c.p + c.q > 0, !(call.seed == before));
  }
}

// Mode 2 (kN2 points), mode 1 (kN1 points, continuing), mode 3 (kN3 points
// from a fresh initial state) against the model, in both orders with
// strides larger than needed: the padding stays untouched.
TEST(MultivariateArma, ExactSeriesContinuationAndRestart) {
  for (const ref::Case &c : ref::kCases) {
    if (c.series.empty()) continue;
    for (Qel_StorageOrder order : {Qel_RowMajor, Qel_ColMajor}) {
      SCOPED_TRACE(std::string(c.name) + (order == Qel_RowMajor ? " row-major" : " column-major"));
      Call call(c, order);
      const int k = c.k;
      std::vector<double> got;
      std::vector<double> blocks;
      const int ns = state_size(c.k, c.p, c.q);
      // Collects what must survive a restart: each block's header, mean and matrix, but not the 2d
      // of working space after them. The state block is included only when p > 0.
      auto matrix_parts = [&] {
        // Headers, means and matrices of the blocks (not their working space).
        std::vector<double> v;
        const double *b = call.r.data() + ns;
        for (int d : {k, ns}) {
          if (d == ns && c.p == 0) break;
          v.insert(v.end(), b, b + 2 + d + d * d);
          b += block_length(d);
        }
        return v;
      };
      for (auto [mode, n] : {std::pair{2, ref::kN2}, std::pair{1, ref::kN1}, std::pair{3, ref::kN3}}) {
        // Row-major order stores each of the k series in a row of length at least n. Column-major
        // order stores each time point in a column of length at least k. Either way, two padding
        // elements follow.
        const int pdx = order == Qel_RowMajor ? n + 2 : k + 2;
        const std::size_t size =
            order == Qel_RowMajor ? static_cast<std::size_t>(k) * pdx : static_cast<std::size_t>(n) * pdx;
        std::vector<double> x(size, -777.0);
        QelErrorRecord rec{};
        call.run(mode, n, x.data(), pdx, &rec);
        ASSERT_EQ(rec.code, 0) << rec.message;
        // Values are gathered time point by time point, k at a time, the order of c.series.
        for (int t = 0; t < n; ++t)
          for (int i = 0; i < k; ++i) {
            got.push_back(order == Qel_RowMajor ? x[static_cast<std::size_t>(i * pdx + t)]
                                                : x[static_cast<std::size_t>(t * pdx + i)]);
          }
        for (std::size_t i = 0; i < x.size(); ++i) {
          // An element is used when its place in its stride, i % pdx, is below n in row-major
          // order or below k in column-major order. For row-major with n = 3 and pdx = 5, places 3
          // and 4 of each row must keep -777.
          const bool used = order == Qel_RowMajor ? static_cast<int>(i % pdx) < n : static_cast<int>(i % pdx) < k;
          if (!used) {
            ASSERT_EQ(x[i], -777.0) << "padding element " << i;
          }
        }
        // Mode 3 must start a fresh initial state without changing the matrices mode 2 set up.
        if (mode == 2) blocks = matrix_parts();
        if (mode == 3) {
          EXPECT_EQ(matrix_parts(), blocks);
        }
      }
      ASSERT_EQ(got.size(), c.series.size());
      double worst = 0.0;
      for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::fabs(got[i] - c.series[i]) / (1.0 + std::fabs(c.series[i])));
      EXPECT_LE(worst, 1e-10) << "worst relative difference " << worst;
    }
  }
}

// The sample mean, covariance and lag-1 covariance of one long series, and
// the covariance of the first point over many restarts (mode 3), against
// the stationary values.  Bounds are several standard errors.
TEST(MultivariateArma, MomentsMatchTheStationaryProcess) {
  for (const char *name : {"k2_p1_q1", "k3_p0_q2", "k5_p1_q0", "k6_p1_q2"}) {
    SCOPED_TRACE(name);
    const ref::Case &c = find_case(name);
    const int k = c.k;
    // The stationary standard deviation of series i, the scale for every bound.
    auto sd = [&](int i) { return std::sqrt(c.gamma0[static_cast<std::size_t>(i + i * k)]); };
    {
      constexpr int n = 100000;
      Call call(c, Qel_ColMajor);
      std::vector<double> x(static_cast<std::size_t>(k) * n);
      QelErrorRecord rec{};
      // With pdx = k in column-major order, point t of series i is at t * k + i.
      call.run(2, n, x.data(), k, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      std::vector<double> mean(k, 0.0);
      for (int t = 0; t < n; ++t)
        for (int i = 0; i < k; ++i) mean[i] += x[static_cast<std::size_t>(t) * k + i] / n;
      for (int i = 0; i < k; ++i) EXPECT_NEAR(mean[i], c.xmean[i], 0.05 * sd(i)) << "mean " << i;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
          double g0 = 0.0, g1 = 0.0;
          // Starting at t = 1, g0 and g1 sum over the same n - 1 pairs. g1 pairs x_t(i) with
          // x_{t-1}(j), the lag-1 covariance at (i, j).
          for (int t = 1; t < n; ++t) {
            const double a = x[static_cast<std::size_t>(t) * k + i] - mean[i];
            g0 += a * (x[static_cast<std::size_t>(t) * k + j] - mean[j]);
            g1 += a * (x[static_cast<std::size_t>(t - 1) * k + j] - mean[j]);
          }
          const double scale = 0.05 * sd(i) * sd(j);
          EXPECT_NEAR(g0 / (n - 1), c.gamma0[static_cast<std::size_t>(i + j * k)], scale) << i << "," << j;
          EXPECT_NEAR(g1 / (n - 1), c.gamma1[static_cast<std::size_t>(i + j * k)], scale) << i << "," << j;
        }
    }
    {
      // The first point of each restart is x(1) of a stationary process.
      constexpr int reps = 20000;
      Call call(c, Qel_ColMajor);
      std::vector<double> first(static_cast<std::size_t>(k) * reps);
      QelErrorRecord rec{};
      // Mode 0 with n = 0 only sets up the vector. Each mode 3 call then draws one point from a
      // fresh initial state into the next k slots.
      call.run(0, 0, first.data(), k, &rec);
      for (int rep = 0; rep < reps; ++rep) call.run(3, 1, first.data() + static_cast<std::size_t>(rep) * k, k, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
          double g = 0.0;
          // Products are taken about the true mean, so the expectation is gamma0 itself.
          for (int rep = 0; rep < reps; ++rep)
            g += (first[static_cast<std::size_t>(rep) * k + i] - c.xmean[i]) *
                 (first[static_cast<std::size_t>(rep) * k + j] - c.xmean[j]);
          EXPECT_NEAR(g / reps, c.gamma0[static_cast<std::size_t>(i + j * k)], 0.05 * sd(i) * sd(j))
              << "first point " << i << "," << j;
        }
    }
  }
}

// ---- Model boundaries

struct BoundaryCase {
  const char *what;
  std::vector<double> phi, theta, sigma;  // k = 2, sigma by rows
  int p, q;
  // The expected code. 2042 marks AR parameters outside the stationarity region.
  int code;
};

TEST(MultivariateArma, StationarityInvertibilityAndDefiniteness) {
  // sqrt(eps) for double is about 1.5e-8, so 1 + 1e-7 is past the tolerance. The MA case at
  // exactly 1 is accepted.
  const double above = 1.0 + 1e-7;  // beyond 1 + sqrt(eps)
  const BoundaryCase cases[] = {
      {"AR root of modulus 1", {0.5, 0.0, 0.0, 1.0}, {}, {1, 0, 0, 1}, 1, 0, 2042},
      {"AR complex pair of modulus 1", {0.0, -1.0, 1.0, 0.0}, {}, {1, 0, 0, 1}, 1, 0, 2042},
      {"AR root 1 in the second matrix", {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.25}, {}, {1, 0, 0, 1}, 2, 0, 2042},
      {"AR root just inside", {0.5, 0.0, 0.0, 0.999}, {}, {1, 0, 0, 1}, 1, 0, 0},
      {"MA root of modulus 1", {0.5, 0.1, 0.0, 0.3}, {1.0, 0.0, 0.0, 0.3}, {1, 0, 0, 1}, 1, 1, 0},
      {"MA root beyond 1 + sqrt(eps)", {0.5, 0.1, 0.0, 0.3}, {above, 0.0, 0.0, 0.3}, {1, 0, 0, 1}, 1, 1, 2041},
      {"pure MA root beyond", {}, {0.2, 0.0, 0.0, above}, {1, 0, 0, 1}, 0, 1, 2041},
      {"Sigma indefinite", {0.5, 0.0, 0.0, 0.5}, {}, {1, 2, 2, 1}, 1, 0, QE_POS_DEF},
      {"Sigma singular", {}, {}, {1, 1, 1, 1}, 0, 0, QE_POS_DEF},
      {"Sigma not a number", {}, {}, {kNaN, 0, 0, 1}, 0, 0, QE_POS_DEF},
      {"Sigma row of NaN, AR model", {0.5, 0.0, 0.0, 0.5}, {}, {1, 0, kNaN, kNaN}, 1, 0, QE_POS_DEF},
      {"Sigma NaN below the diagonal, MA model", {}, {0.2, 0.0, 0.0, 0.2}, {1, 0, kNaN, 1}, 0, 1, QE_POS_DEF},
      {"Sigma infinite variance", {}, {}, {1, 0, 0, kInf}, 0, 0, QE_POS_DEF},
      {"Sigma NaN above the diagonal is not read", {}, {}, {1, kNaN, 0, 1}, 0, 0, 0},
  };
  for (const BoundaryCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> phi = c.phi, theta = c.theta;
    // A trailing zero keeps each array non-empty when p or q is 0. The routine reads only p or q
    // matrices of them.
    phi.push_back(0.0);
    theta.push_back(0.0);
    const double xmean[2] = {1.0, 2.0};
    std::vector<double> r(static_cast<std::size_t>(reference_length(2, c.p, c.q)));
    Seed s;
    double x[2 * 4];
    QelErrorRecord rec{};
    // Mode 2 with k = 2, pdv = 2 (sigma read by rows), and four points in a row-major x with pdx =
    // 4.
    g05pcc(Qel_RowMajor, 2, 2, xmean, c.p, phi.data(), c.q, theta.data(), c.sigma.data(), 2, 4, x, 4, s.igen, s.iseed,
           r.data(), &rec);
    EXPECT_EQ(rec.code, c.code) << rec.message;
    if (c.code != 0) {
      // Each failure carries its own number: 9 for Sigma, 11 for stationarity and 12 for the MA
      // check.
      EXPECT_EQ(rec.errnum, c.code == QE_POS_DEF ? 9 : c.code == 2042 ? 11 : 12);
    }
  }
}

// A positive-definite Sigma whose small eigenvalue is below 2 eps times the
// largest keeps one factor column: each point takes one Normal variate (two
// uniforms) and the second series stays at its mean.
TEST(MultivariateArma, FactorDropsNegligibleDirections) {
  // 1e-17 is below 2 eps ≈ 4.4e-16 times the largest eigenvalue 1, so that direction is dropped.
  const double sigma[4] = {1.0, 0.0, 0.0, 1e-17};
  const double xmean[2] = {3.0, -4.0};
  const double none = 0.0;
  double r[64];
  double x[2 * 6];
  Seed s;
  QelErrorRecord rec{};
  g05pcc(Qel_ColMajor, 2, 2, xmean, 0, &none, 0, &none, sigma, 2, 6, x, 2, s.igen, s.iseed, r, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  // With p = q = 0 the state size is 0, so the innovation block starts at r[0]. A column count of
  // 1.5 means one factor column.
  EXPECT_EQ(r[1], 1.5);
  // Column-major with pdx = 2, so x[2t + 1] is the second series at time t.
  for (int t = 0; t < 6; ++t) EXPECT_EQ(x[2 * t + 1], -4.0);
  Seed t;
  double u[12];
  // The values are not used. The calls only advance t, by twelve uniforms.
  for (double &v : u) v = g05kac(t.igen, t.iseed);
  EXPECT_TRUE(s == t) << "six points take twelve uniforms";
}

TEST(MultivariateArma, CovarianceMethodsReportFailure) {
  // The doubling iteration never settles on a Sigma that is not a number.
  {
    // A diagonal AR(1) with coefficient 0.5 in five series. work and s get the 2 ns^2 the method
    // is given.
    const int k = 5, p = 1, q = 0, ld = 5, ns = 5;
    std::vector<double> phi(25, 0.0), sigma(25, 0.0), s(50), work(50);
    for (int i = 0; i < 5; ++i) {
      phi[static_cast<std::size_t>(i * 6)] = 0.5;
      sigma[static_cast<std::size_t>(i * 6)] = kNaN;
    }
    int ifail = 0;
    qel_varma_init_cov_iter_f(&k, &p, phi.data(), &q, nullptr, sigma.data(), &ld, work.data(), &ns, s.data(), &ifail);
    EXPECT_EQ(ifail, 1);
  }
  // The autocovariance equations of a unit root are singular.
  {
    // One series with AR coefficient 1, so the v = 1 equation has no solution.
    const int k = 1, p = 1, q = 0, ld = 1, ns = 1, v = 1;
    const double phi = 1.0, sigma = 1.0;
    double s[1], rhs[1], sol[1], cblk[1], a[1], work[1];
    int ifail = 0;
    qel_varma_init_cov_direct_f(&k, &p, &phi, &q, nullptr, &ns, &sigma, &ld, s, &v, rhs, sol, cblk, a, work, &ifail);
    EXPECT_NE(ifail, 0);
  }
}

// ---- Failures of the routine

constexpr const char *kInternal =
    "QE_INTERNAL_ERROR:\n  An internal error has occurred in this function.\n  Check the function call and any array "
    "sizes. If the call is correct\n  then please consult QEL for assistance.";

TEST(MultivariateArma, FailuresReportTheRoutinesMessages) {
  struct Args {
    Qel_StorageOrder order = Qel_RowMajor;
    // The defaults make a valid call: row-major, pdx = 3 >= n, and pdv = 2 >= k.
    int mode = 2, k = 2, p = 1, q = 1, pdv = 2, n = 3, pdx = 3;
  };
  // The record's errnum starts at -99: a failure that sets no failure
  // number leaves it so.
  constexpr int kUnset = -99;
  testing::check_failures(
      Args{},
      [](Args &c) {
        const double phi[4] = {0.5, 0.0, 0.0, 0.5};
        const double theta[4] = {0.2, 0.0, 0.0, 0.2};
        const double var[4] = {1.0, 0.0, 0.0, 1.0};
        const double xmean[2] = {0.0, 0.0};
        // A zeroed r has no set-up block, which the mode 1 and mode 3 rows rely on.
        std::vector<double> r(400, 0.0);
        testing::FilledArray<double, 64> x(-7.0);
        testing::WatchedGenerator s{Seed{}};
        QelErrorRecord rec{};
        rec.errnum = kUnset;
        g05pcc(c.order, c.mode, c.k, xmean, c.p, phi, c.q, theta, var, c.pdv, c.n, x.data(), c.pdx, s.igen, s.iseed,
               r.data(), &rec);
        EXPECT_TRUE(s.unmoved());
        EXPECT_TRUE(x.kept());
        return rec;
      },
      {
          {set(&Args::k, 0), {QE_INT, "QE_INT:\n  On entry, k = 0.\n  Constraint: k >= 1.", kUnset}},
          {set(&Args::p, -1), {QE_INT, "QE_INT:\n  On entry, p = -1.\n  Constraint: p >= 0.", kUnset}},
          {set(&Args::q, -2), {QE_INT, "QE_INT:\n  On entry, q = -2.\n  Constraint: q >= 0.", kUnset}},
          {set(&Args::n, -1), {QE_INT, "QE_INT:\n  On entry, n = -1.\n  Constraint: n >= 0.", kUnset}},
          // A reference vector longer than the int range.
          {set(&Args::k, 6).set(&Args::p, 4000).set(&Args::q, 4000).set(&Args::pdv, 6),
           {QE_ALLOC_FAIL, "QE_ALLOC_FAIL:\n  Memory allocation failed.", kUnset}},
          {set(&Args::order, 0), {QE_BAD_PARAM, testing::illegal_parameter("order"), kUnset}},
          {set(&Args::order, Qel_ColMajor).set(&Args::pdv, 0),
           {QE_INT, "QE_INT:\n  On entry, pdv = 0.\n  Constraint: pdv > 0.", kUnset}},
          {set(&Args::pdv, 1), {QE_INT_2, "QE_INT_2:\n  On entry, pdv = 1, k = 2.\n  Constraint: pdv>=k.", kUnset}},
          {set(&Args::order, Qel_ColMajor).set(&Args::pdv, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdv = 1, k = 2.\n  Constraint: pdv>=k.", kUnset}},
          {set(&Args::pdx, 0), {QE_INT, "QE_INT:\n  On entry, pdx = 0.\n  Constraint: pdx > 0.", kUnset}},
          {set(&Args::pdx, 2),
           {QE_INT_2, "QE_INT_2:\n  On entry, n = 3, pdx = 2.\n  Constraint: pdx >= max(1,n).", kUnset}},
          {set(&Args::order, Qel_ColMajor).set(&Args::pdx, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, pdx = 1, k = 2.\n  Constraint: pdx>=k.", kUnset}},
          {set(&Args::mode, 4), {QE_INT, "QE_INT:\n    On entry, mode = 4.\nConstraint: 0 <= mode <= 3.", 6}},
          {set(&Args::order, Qel_ColMajor).set(&Args::mode, -1).set(&Args::pdx, 2),
           {QE_INT, "QE_INT:\n    On entry, mode = -1.\nConstraint: 0 <= mode <= 3.", 6}},
          // Modes 1 and 3 on a vector never set up.
          {set(&Args::mode, 1), {QE_INTERNAL_ERROR, kInternal, 16}},
          {set(&Args::mode, 3), {QE_INTERNAL_ERROR, kInternal, 16}},
      });
}

TEST(MultivariateArma, NullPointersInOrder) {
  const double phi[1] = {0.5}, theta[1] = {0.2}, var[1] = {1.0}, xmean[1] = {0.0};
  double x[4], r[200];
  int iseed[4] = {1, 0, 0, 0};
  const char *names[] = {"xmean", "phi", "theta", "var", "x", "iseed", "r"};
  // The cases cover every pointer in argument order. With null = 0 all are null and xmean must be
  // named, so the checks run in that order.
  for (int null = 0; null < 7; ++null) {
    SCOPED_TRACE(names[null]);
    QelErrorRecord rec{};
    // Every pointer from `null` on is null: the first of them is named.
    g05pcc(Qel_RowMajor, 2, 1, null > 0 ? xmean : nullptr, 1, null > 1 ? phi : nullptr, 1, null > 2 ? theta : nullptr,
           null > 3 ? var : nullptr, 1, 4, null > 4 ? x : nullptr, 4, 0, null > 5 ? iseed : nullptr,
           null > 6 ? r : nullptr, &rec);
    EXPECT_EQ(rec.code, QE_BAD_PARAM);
    EXPECT_EQ(std::string(rec.message),
              std::string("QE_BAD_PARAM:\n  On entry, parameter ") + names[null] + " had an illegal value.");
  }
}

// A vector whose block headers were damaged after set-up is refused before
// anything is drawn: a dimension or a factor count that would lead the draw
// outside its block.
TEST(MultivariateArma, CorruptBlocksAreRefused) {
  const ref::Case &c = find_case("k2_p1_q1");
  const int ns = state_size(c.k, c.p, c.q);
  const int innov = ns;
  // Index of the initial-state block's header, after the innovation block.
  const int initial = ns + block_length(c.k);
  struct Damage {
    int index;
    double value;
    int mode;
  };
  // Each damage makes one header value impossible: a dimension of 3.5 for k = 2, a column count
  // above k, a negative count, one far beyond the int range, a NaN, or a state dimension of ns +
  // 1.5 = 5.5 for ns = 4.
  const Damage damages[] = {
      {innov, 3.5, 1},        {innov, 1.5, 3},      {innov + 1, 3.5, 1},    {innov + 1, -0.5, 3},
      {innov + 1, 1e300, 1},  {innov + 1, kNaN, 1}, {initial, ns + 1.5, 3}, {initial + 1, ns + 1.5, 3},
      {initial + 1, -1e9, 3}, {initial, kNaN, 1},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE("element " + std::to_string(d.index) + " mode " + std::to_string(d.mode));
    Call call(c);
    double x[2 * 3];
    QelErrorRecord rec{};
    // Mode 0 with n = 0 builds a valid vector before one element is damaged.
    call.run(0, 0, x, 3, &rec);
    ASSERT_EQ(rec.code, 0);
    call.r[static_cast<std::size_t>(d.index)] = d.value;
    const Seed before = call.seed;
    call.run(d.mode, 3, x, 3, &rec);
    EXPECT_EQ(rec.code, QE_INTERNAL_ERROR);
    EXPECT_EQ(rec.errnum, 16);
    // Refusing the vector must happen before any uniform is drawn.
    EXPECT_TRUE(call.seed == before);
  }
}

TEST(MultivariateArma, WorkerQueryAndSizeChecks) {
  const int k = 3, p = 2, q = 1, n = 2, ld = 3;
  std::vector<double> phi(18, 0.0), theta(9, 0.0), var(9, 0.0), xmean(3, 0.0), x(6);
  for (int i = 0; i < 3; ++i) var[static_cast<std::size_t>(4 * i)] = 1.0;
  // For k = 3, p = 2, q = 1 this gives 369 + 90 + 45 + 4 = 508.
  const int nr = reference_length(k, p, q);
  std::vector<double> r(static_cast<std::size_t>(nr));
  int igen = 0, iseed[4] = {1, 0, 0, 0};
  g05kbc(&igen, iseed);
  struct Case {
    int iquery, mode, nr, liwork, ifail, iwork0;
  };
  const Case cases[] = {
      {1, 2, nr, 0, 0, 6},       // the query: max(p, q) k
      {1, 5, nr, 0, 6, 1},       // a failed check leaves 1
      {0, 2, nr, 5, 7, -1},      // LIWORK below max(p, q) k
      {0, 2, nr - 1, 6, 8, -1},  // NR below the set-up's minimum
      {0, 1, 1, 6, 16, -1},      // mode 1 does not test NR, finds no block
      {0, 2, nr, 6, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("iquery " + std::to_string(c.iquery) + " mode " + std::to_string(c.mode));
    // r is cleared for each case, so mode 1 finds no block and mode 2 builds from a blank vector.
    std::fill(r.begin(), r.end(), 0.0);
    // Filled with -1 so the cases can check iwork[0]. Rows with iwork0 = -1 skip the check.
    int iwork[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    QelCodedError errbuf = {};
    int ifail = 1;
    // The coded interface passes every argument by pointer. Its error text goes into errbuf, and
    // ifail carries the failure number.
    G05PCF(&c.iquery, &c.mode, &k, xmean.data(), &p, phi.data(), &q, theta.data(), var.data(), &ld, &n, x.data(), &k,
           &igen, iseed, r.data(), &c.nr, iwork, &c.liwork, errbuf, kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, c.ifail) << errbuf;
    if (c.iwork0 >= 0) {
      EXPECT_EQ(iwork[0], c.iwork0);
    }
  }
  // The records of the two size failures carry both values.
  QelCodedError errbuf = {};
  int ifail = 1;
  const int query = 0, mode = 2, small = nr - 1, liwork = 6;
  int iwork[6];
  G05PCF(&query, &mode, &k, xmean.data(), &p, phi.data(), &q, theta.data(), var.data(), &ld, &n, x.data(), &k, &igen,
         iseed, r.data(), &small, iwork, &liwork, errbuf, kCodedErrorLength, &ifail);
  // A fixed layout: the routine name, ifail 8, then two values each right-aligned in 16 columns,
  // the given NR first. For nr = 508 these read 507 and 508.
  EXPECT_EQ(std::string(errbuf).substr(0, 58),
            "G05PCF     8 99992     2 " + std::string(16 - std::to_string(small).size(), ' ') + std::to_string(small) +
                " " + std::string(16 - std::to_string(nr).size(), ' ') + std::to_string(nr));
}

// ---- The export

TEST(MultivariateArmaExports, SameSeriesAsTheDirectCall) {
  const ref::Case &c = find_case("k6_p1_q2");
  Call direct(c, Qel_ColMajor);
  // Two copies of the same case start from the same seed, so both calls must give the same series.
  Call hosted(c, Qel_ColMajor);
  const int n = 5;
  // x and y start at different values, so equality shows that both calls wrote every point.
  std::vector<double> x(static_cast<std::size_t>(c.k) * n, 0.0), y(x.size(), 1.0);
  direct.run(2, n, x.data(), c.k, nullptr);
  QelErrorRecord rec{};
  zu::ArgList args;
  args.i32(Qel_ColMajor)
      .i32(2)
      .i32(c.k)
      .ptr(hosted.xmean.data())
      .i32(c.p)
      .ptr(hosted.phi.data())
      .i32(c.q)
      .ptr(hosted.theta.data())
      .ptr(hosted.var.data())
      .i32(hosted.pdv)
      .i32(n)
      .ptr(y.data())
      .i32(c.k)
      .i32(hosted.seed.igen)
      .ptr(hosted.seed.iseed)
      .ptr(hosted.r.data())
      .ptr(&rec);
  testing::library().call<void>("g05pcc_zudl", args);
  // All seventeen arguments of g05pcc must be consumed.
  EXPECT_EQ(args.read(), 17);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(x, y);
  // Equal generator states show the export used exactly the uniforms of the direct call.
  EXPECT_TRUE(direct.seed == hosted.seed);
}

TEST(MultivariateArmaExports, FailureReachesTheScriptHandler) {
  // A single series with AR coefficient 1 is on the stationarity boundary, like the boundary cases
  // with code 2042.
  const double phi[1] = {1.0}, theta[1] = {0.0}, var[1] = {1.0}, xmean[1] = {0.0};
  double x[2], r[64];
  int iseed[4] = {1, 0, 0, 0};
  const QelErrorRecord rec =
      testing::report_through_script<QelErrorRecord>(2042, "g05pcc", [&](QelErrorRecord *record) {
        zu::ArgList args;
        args.i32(Qel_RowMajor)
            .i32(2)
            .i32(1)
            .ptr(xmean)
            .i32(1)
            .ptr(phi)
            .i32(0)
            .ptr(theta)
            .ptr(var)
            .i32(1)
            .i32(2)
            .ptr(x)
            .i32(2)
            .i32(0)
            .ptr(iseed)
            .ptr(r)
            .ptr(record);
        testing::library().call<void>("g05pcc_zudl", args);
      });
  EXPECT_STREQ(
      rec.message,
      "QE_OUTSIDE_STATIONARITY:\n    On entry, the AR parameter matrices are outside the stationarity region.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
