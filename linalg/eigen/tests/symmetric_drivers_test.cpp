// Symmetric eigenproblem drivers: eigenvalues and eigenvectors against
// numpy on both triangles, both jobs and both storages; the power-of-two
// scaling; the sign rule; the argument checks and messages of the
// column-major worker; the tridiagonal iteration with its own checks and
// its non-convergence through a lowered iteration budget.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "foundation/worker.h"
#include "linalg/eigen/internal_symmetric_drivers.h"
#include "linalg/eigen/iteration_budget.h"
#include "linalg/eigen/tests/sym_driver_reference.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::Capture;
using sym_driver_reference::DriverCase;
using sym_driver_reference::kDriverCases;

constexpr double kEps = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct BudgetGuard {
  ~BudgetGuard() { qel::testing::set_eigen_iteration_budget(30); }
};

struct Printed {
  std::string out, err;
};

Printed printed_by(const std::function<void()> &f) {
  Capture out(STDOUT_FILENO);
  Capture err(STDERR_FILENO);
  f();
  Printed p;
  p.err = err.text();
  p.out = out.text();
  return p;
}

enum class Storage { RowMajor, ColMajor };

// A driver's results in one canonical form: w and the eigenvectors with
// element i of vector j at v[i + j*n].
struct Result {
  int status = -1;
  std::vector<double> w, v, array;
};

double max_abs(const double *x, int count) {
  double m = 0;
  for (int i = 0; i < count; ++i) m = std::max(m, std::fabs(x[i]));
  return m;
}

// Runs one driver on the case with leading dimension n + 2; only the named
// triangle is filled, the rest of the array holds NaN.
Result run(Storage storage, char job, char uplo, const DriverCase &k, int extra_work = 0) {
  const int n = k.n, ld = n + 2;
  const bool upper = uplo == 'U' || uplo == 'u';
  Result res;
  res.array.assign(static_cast<size_t>(ld) * n, kNaN);
  // Row-major (i, j) at i*ld + j, column-major at i + j*ld.
  auto index = [&](int i, int j) {
    return storage == Storage::RowMajor ? static_cast<size_t>(i) * ld + j
                                        : static_cast<size_t>(j) * ld + i;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (upper ? i <= j : i >= j) res.array[index(i, j)] = k.a[i + j * n];
  res.w.assign(n, kNaN);
  const int lwork = 3 * n + extra_work;
  std::vector<double> work(std::max(lwork, 1), kNaN);
  const char jobs[2] = {job, '\0'}, uplos[2] = {uplo, '\0'};
  if (storage == Storage::RowMajor) {
    qel_sym_eigen(jobs, uplos, n, res.array.data(), ld, res.w.data(), work.data(),
                  std::max(lwork, 1), &res.status);
  } else {
    res.status = 1;
    byval::F02FAF(jobs, uplos, n, res.array.data(), ld, res.w.data(), work.data(),
                  std::max(lwork, 1), &res.status, 1, 1);
  }
  if (job == 'V' || job == 'v') {
    res.v.resize(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) res.v[i + j * n] = res.array[index(i, j)];
  }
  return res;
}

// Largest |(A V - V diag(w))(i, j)| and |(V^T V - I)(i, j)|.
void residuals(const DriverCase &k, const Result &r, double *residual, double *orthogonality) {
  const int n = k.n;
  *residual = 0;
  *orthogonality = 0;
  for (int c = 0; c < n; ++c) {
    for (int i = 0; i < n; ++i) {
      double av = 0;
      for (int j = 0; j < n; ++j) av += k.a[i + j * n] * r.v[j + c * n];
      *residual = std::max(*residual, std::fabs(av - r.w[c] * r.v[i + c * n]));
    }
    for (int d = 0; d < n; ++d) {
      double dot = 0;
      for (int i = 0; i < n; ++i) dot += r.v[i + c * n] * r.v[i + d * n];
      *orthogonality = std::max(*orthogonality, std::fabs(dot - (c == d ? 1.0 : 0.0)));
    }
  }
}

const char *storage_name(Storage s) { return s == Storage::RowMajor ? "row-major" : "col-major"; }

TEST(SymmetricDrivers, AgreeWithNumpyOnBothTrianglesJobsAndStorages) {
  const char jobs[] = {'V', 'n', 'v', 'N'};
  const char uplos[] = {'U', 'L', 'l', 'u'};
  for (const DriverCase &k : kDriverCases) {
    const int n = k.n;
    const double scale = max_abs(k.w, n);
    for (Storage storage : {Storage::RowMajor, Storage::ColMajor}) {
      for (int t = 0; t < 4; ++t) {
        const char job = jobs[t], uplo = uplos[t];
        SCOPED_TRACE(std::string(k.name) + " " + storage_name(storage) + " job " + job +
                     " uplo " + uplo);
        const Result r = run(storage, job, uplo, k, t);  // spare workspace of 0..3
        ASSERT_EQ(r.status, 0);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(r.w[i], k.w[i], 30 * n * kEps * scale) << i;
        if (job == 'N' || job == 'n') {
          // Only the named triangle is written; the NaNs elsewhere stay.
          const int ld = n + 2;
          for (int p = 0; p < ld * n; ++p) {
            const bool row_major = storage == Storage::RowMajor;
            const int i = row_major ? p / ld : p % ld, j = row_major ? p % ld : p / ld;
            const bool named =
                i < n && j < n && ((uplo == 'U' || uplo == 'u') ? i <= j : i >= j);
            if (!named) {
              EXPECT_TRUE(std::isnan(r.array[p])) << i << "," << j;
            }
          }
          continue;
        }
        if (k.v != nullptr) {
          double worst = 0;
          for (int i = 0; i < n * n; ++i) worst = std::max(worst, std::fabs(r.v[i] - k.v[i]));
          EXPECT_LT(worst, 1e-10);
        }
        double residual = 0, orthogonality = 0;
        residuals(k, r, &residual, &orthogonality);
        EXPECT_LT(residual, 30 * n * kEps * scale);
        EXPECT_LT(orthogonality, 30 * n * kEps);
      }
    }
  }
}

TEST(SymmetricDrivers, OrdersZeroAndOne) {
  for (Storage storage : {Storage::RowMajor, Storage::ColMajor}) {
    SCOPED_TRACE(storage_name(storage));
    double a = -2.5, w = kNaN, work[3] = {kNaN, kNaN, kNaN};
    int status = 1;
    if (storage == Storage::RowMajor) {
      qel_sym_eigen("V", "U", 1, &a, 1, &w, work, 3, &status);
    } else {
      byval::F02FAF("V", "U", 1, &a, 1, &w, work, 3, &status, 1, 1);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(w, -2.5);
    EXPECT_EQ(a, 1.0);
    // Order 0 with the smallest stride and workspace: nothing computed,
    // nothing printed, the empty arrays may be null.
    for (const char *job : {"V", "N"}) {
      status = 0;
      work[0] = 7.0;
      const Printed p = printed_by([&] {
        if (storage == Storage::RowMajor) {
          qel_sym_eigen(job, "L", 0, nullptr, 1, nullptr, work, 1, &status);
        } else {
          byval::F02FAF(job, "L", 0, nullptr, 1, nullptr, work, 1, &status, 1, 1);
        }
      });
      EXPECT_EQ(status, 0);
      EXPECT_EQ(p.out + p.err, "");
      EXPECT_EQ(work[0], 7.0);
    }
  }
}

TEST(SymmetricDrivers, ZeroMatrixNeedsNoScaling) {
  const double zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const DriverCase k{"zero", 3, zero, zero, nullptr};
  for (Storage storage : {Storage::RowMajor, Storage::ColMajor}) {
    const Result r = run(storage, 'V', 'L', k);
    EXPECT_EQ(r.status, 0);
    for (double x : r.w) EXPECT_EQ(x, 0.0);
    double residual = 0, orthogonality = 0;
    residuals(k, r, &residual, &orthogonality);
    EXPECT_LT(orthogonality, 10 * kEps);
  }
}

// ---- Scaling.

TEST(NormScaleFactor, PowersOfTwoFromTheDistanceToTheBounds) {
  const struct {
    double anrm, rmin, rmax;
    int flag;
    double scale;
  } cases[] = {
      {0.3, 1.0, 1e146, 1, 4.0},                        // trunc(1.737) + 1 = 2
      {1.0, 1.0, 1e146, 0, 1.0},                        // the lower bound itself
      {1e146, 1.0, 1e146, 0, 1.0},                      // the upper bound itself
      {12345.0, 1.0, 1e146, 0, 1.0},                    // inside
      {1e10, 1.0, 1e3, 1, std::ldexp(1.0, -24)},        // log2(1e7) = 23.25
      {1e-10, 1.0, 1e3, 1, std::ldexp(1.0, 34)},        // log2(1e10) = 33.2
      {0.0, 1.0, 1e3, 0, 1.0},
      {-5.0, 1.0, 1e3, 0, 1.0},
      {kNaN, 1.0, 1e3, 0, 1.0},
      {5e-324, 1.0, 1e3, 1, std::ldexp(1.0, 1021)},     // 1074 capped
      {1e308, 1.0, 1e-300, 1, std::ldexp(1.0, -1021)},  // 2020 capped
      {kInf, 1.0, 1e146, 1, std::ldexp(1.0, -1021)},    // infinite distance capped
  };
  for (const auto &c : cases) {
    double scale = kNaN;
    int flag = -1;
    qel_norm_scale_factor(c.anrm, c.rmin, c.rmax, &scale, &flag);
    EXPECT_EQ(flag, c.flag) << c.anrm;
    EXPECT_EQ(scale, c.scale) << c.anrm;
  }
}

// The row-major driver leaves its eigenvalues unscaled when the iteration
// fails; with no iteration allowed they are the diagonal of the scaled
// tridiagonal form, whose sum is the trace of the scaled matrix.
TEST(SymmetricDrivers, ScalingSeenThroughTheUnconvergedTrace) {
  BudgetGuard guard;
  qel::testing::set_eigen_iteration_budget(0);
  // The upper bound sqrt(eps / safe minimum) is 2^484.5 (about 7e145).
  const struct {
    double largest, factor;
  } cases[] = {
      {0.3, 4.0},                      // scaled up by 2^2
      {1.0, 1.0},                      // not scaled
      {1e100, 1.0},                    // below the upper bound
      {1e200, std::ldexp(1.0, -180)},  // log2(1e200) - 484.5 = 179.9
  };
  for (const auto &c : cases) {
    const double m = c.largest;
    // Tridiagonal without splits, so that the first step needs an iteration.
    double a[9] = {0.5 * m, m, 0.0, m, 0.25 * m, 0.5 * m, 0.0, 0.5 * m, -0.125 * m};
    double w[3], work[9];
    int info = -1;
    qel_sym_eigen("V", "L", 3, a, 3, w, work, 9, &info);
    ASSERT_EQ(info, 2) << m;
    EXPECT_NEAR((w[0] + w[1] + w[2]) / (0.625 * m), c.factor, 1e-14 * c.factor) << m;
  }
}

// A matrix holding an infinity: the scale factor is capped instead of an
// infinite distance becoming an integer; the iteration then fails on the
// NaNs that the reduction makes, and both drivers say so.
TEST(SymmetricDrivers, InfiniteElementGivesAFailureNotAnAbort) {
  for (Storage storage : {Storage::RowMajor, Storage::ColMajor}) {
    for (char job : {'V', 'N'}) {
      double a[9] = {1.0, 2.0, 3.0, 2.0, kInf, 4.0, 3.0, 4.0, 5.0};
      double w[3], work[9];
      int status = 1;
      if (storage == Storage::RowMajor) {
        qel_sym_eigen(&job, "U", 3, a, 3, w, work, 9, &status);
      } else {
        byval::F02FAF(&job, "U", 3, a, 3, w, work, 9, &status, 1, 1);
      }
      EXPECT_EQ(status, 2) << storage_name(storage) << " " << job;
    }
  }
}

// ---- Sign rule.

TEST(SymmetricDrivers, SignRuleTakesTheFirstLargestElement) {
  const struct {
    double in[3], out[3];
  } cases[] = {
      {{-3, 1, 2}, {3, -1, -2}},                 // negative largest: negated
      {{1, -1, 0.5}, {1, -1, 0.5}},               // tie: the first, positive, decides
      {{-1, 1, 0.5}, {1, -1, -0.5}},              // tie: the first, negative, decides
      {{0.5, -2, 2}, {-0.5, 2, -2}},              // tie after the first element
      {{0, 0, 0}, {0, 0, 0}},                     // zero column kept
      {{kNaN, 1, 2}, {kNaN, -1, -2}},             // NaN first: negated
      {{1, kNaN, -2}, {-1, kNaN, 2}},             // NaN skipped by the magnitude search
  };
  for (const auto &c : cases) {
    // The same column in a row-major 3 by 3 matrix (column 1, stride 3)
    // and in a column-major one (column 2, contiguous).
    double rm[9] = {}, cm[9] = {};
    for (int i = 0; i < 3; ++i) {
      rm[i * 3 + 1] = c.in[i];
      cm[3 + i] = c.in[i];
    }
    qel_eigvec_sign_rule(3, rm, 3, 1);
    qel_eigvec_sign_rule(3, cm, 1, 3);
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(c.out[i])) {
        EXPECT_TRUE(std::isnan(rm[i * 3 + 1]));
        EXPECT_TRUE(std::isnan(cm[3 + i]));
      } else {
        EXPECT_EQ(rm[i * 3 + 1], c.out[i]) << c.in[0] << " " << i;
        EXPECT_EQ(cm[3 + i], c.out[i]) << c.in[0] << " " << i;
        EXPECT_FALSE(std::signbit(rm[i * 3 + 1]) != std::signbit(c.out[i]) && c.out[i] != 0.0);
      }
    }
  }
}

// ---- Argument checks.

struct BadCall {
  const char *job, *uplo;
  int n, lda, lwork;
  std::vector<std::string> names;  // the boxes of the column-major worker, in order
};

std::vector<BadCall> bad_calls() {
  return {
      {"X", "U", 3, 0, 9, {"JOB", "LDA"}},
      {"V", "Q", 3, 3, 9, {"UPLO"}},
      {"V", "L", -1, 1, 1, {"N"}},
      {"N", "U", 4, 3, 12, {"LDA"}},
      {"V", "L", 4, 4, 11, {"LWORK"}},  // 3n - 1
      {"N", "L", 0, 0, 1, {"LDA"}},     // order 0 still needs a stride of 1
      {"V", "U", 0, 1, 0, {"LWORK"}},   // and a workspace of 1
      {"X", "Q", -2, 0, 0, {"JOB", "UPLO", "N", "LDA", "LWORK"}},
  };
}

TEST(SymmetricDrivers, RowMajorRejectsInvalidArgumentsWithoutTouchingArrays) {
  for (const BadCall &c : bad_calls()) {
    std::vector<double> a(16, 7.0), w(4, 7.0), work(12, 7.0);
    int info = -1;
    qel_sym_eigen(c.job, c.uplo, c.n, a.data(), c.lda, w.data(), work.data(), c.lwork, &info);
    EXPECT_EQ(info, 1) << c.job << c.uplo << " " << c.n << " " << c.lda << " " << c.lwork;
    for (double x : a) EXPECT_EQ(x, 7.0);
    for (double x : w) EXPECT_EQ(x, 7.0);
    for (double x : work) EXPECT_EQ(x, 7.0);
  }
}

std::string box_for(const BadCall &c, const std::string &name) {
  std::string value;
  if (name == "JOB") {
    value = "\n        " + std::string(c.job);
  } else if (name == "UPLO") {
    value = "\n        " + std::string(c.uplo);
  } else {
    const int v = name == "N" ? c.n : name == "LDA" ? c.lda : c.lwork;
    char buf[16];
    std::snprintf(buf, sizeof buf, " %6d", v);
    value = buf;
  }
  return "\n *****  Parameter  " + name + "  is invalid in routine  F02FAF  ***** \n" +
         "        Value supplied is" + value + "\n";
}

TEST(SymmetricDrivers, ColumnMajorCountsEveryInvalidArgumentInOneMessage) {
  for (const BadCall &c : bad_calls()) {
    SCOPED_TRACE(std::string(c.job) + c.uplo + " " + std::to_string(c.n) + " " +
                 std::to_string(c.lda) + " " + std::to_string(c.lwork));
    std::vector<double> a(16, 7.0), w(4, 7.0), work(12, 7.0);
    // Printed: the boxes, the count, the abnormal exit and the soft-failure
    // line (IFAIL -1).
    int ifail = -1;
    Printed p = printed_by([&] {
      byval::F02FAF(c.job, c.uplo, c.n, a.data(), c.lda, w.data(), work.data(), c.lwork, &ifail,
                    1, 1);
    });
    EXPECT_EQ(ifail, 1);
    std::string expected;
    for (const std::string &name : c.names) expected += box_for(c, name);
    char count[80];
    std::snprintf(count, sizeof count, " ** The input parameters contained %2d error(s)\n",
                  static_cast<int>(c.names.size()));
    expected += count;
    expected +=
        " ** ABNORMAL EXIT from QEL Library routine F02FAF: IFAIL =     1 **\n"
        " ** QEL soft failure - control returned\n";
    EXPECT_EQ(p.out, expected);
    EXPECT_EQ(p.err, "");
    for (double x : a) EXPECT_EQ(x, 7.0);
    for (double x : w) EXPECT_EQ(x, 7.0);
    // IFAIL 1: silent, the same failure.
    ifail = 1;
    p = printed_by([&] {
      byval::F02FAF(c.job, c.uplo, c.n, a.data(), c.lda, w.data(), work.data(), c.lwork, &ifail,
                    1, 1);
    });
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(p.out, "");
  }
}

TEST(SymmetricDrivers, ColumnMajorReportsNonConvergence) {
  for (char job : {'V', 'N'}) {
    double a[9] = {1.0, 2.0, 3.0, 2.0, kInf, 4.0, 3.0, 4.0, 5.0};
    double w[3], work[9];
    int ifail = -1;
    Printed p = printed_by([&] { byval::F02FAF(&job, "L", 3, a, 3, w, work, 9, &ifail, 1, 1); });
    EXPECT_EQ(ifail, 2) << job;
    // The solver's count: the off-diagonal elements left, here both.
    EXPECT_EQ(p.out,
              " ** The QR algorithm failed to converge:\n"
              " **      2 off-diagonal elements of the tridiagonal form have not converged\n"
              " ** ABNORMAL EXIT from QEL Library routine F02FAF: IFAIL =     2 **\n"
              " ** QEL soft failure - control returned\n")
        << job;
  }
}

// ---- The tridiagonal iteration.

// Diagonal and off-diagonal of a tridiagonal reference case.
void tridiagonal_of(const DriverCase &k, std::vector<double> *d, std::vector<double> *e) {
  const int n = k.n;
  d->resize(n);
  e->resize(std::max(n - 1, 0));
  for (int i = 0; i < n; ++i) (*d)[i] = k.a[i + i * n];
  for (int i = 0; i + 1 < n; ++i) (*e)[i] = k.a[(i + 1) + i * n];
}

const DriverCase &find_case(const std::string &name) {
  for (const DriverCase &k : kDriverCases)
    if (name == k.name) return k;
  throw std::runtime_error(name);
}

TEST(TridiagonalEigen, IdentityStartAgainstNumpyFromTopAndBottom) {
  for (const char *name : {"graded_up8", "graded_down8", "wilkinson21"}) {
    const DriverCase &k = find_case(name);
    const int n = k.n, ldz = n + 3;
    const double scale = max_abs(k.w, n);
    std::vector<double> d, e;
    tridiagonal_of(k, &d, &e);
    std::vector<double> z(static_cast<size_t>(ldz) * n, kNaN), work(2 * n - 2, kNaN);
    int info = -1;
    qel_tridiag_eigen("i", n, d.data(), e.data(), z.data(), ldz, work.data(), &info);
    ASSERT_EQ(info, 0) << name;
    Result r;
    r.w = d;
    r.v.resize(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) r.v[i + j * n] = z[static_cast<size_t>(i) * ldz + j];
    for (int i = 0; i < n; ++i) EXPECT_NEAR(d[i], k.w[i], 30 * n * kEps * scale) << name << i;
    if (k.v != nullptr) {
      double worst = 0;
      for (int i = 0; i < n * n; ++i) worst = std::max(worst, std::fabs(r.v[i] - k.v[i]));
      EXPECT_LT(worst, 1e-10) << name;
    }
    double residual = 0, orthogonality = 0;
    residuals(k, r, &residual, &orthogonality);
    EXPECT_LT(residual, 30 * n * kEps * scale) << name;
    EXPECT_LT(orthogonality, 30 * n * kEps) << name;

    // Values only: the same eigenvalues, z and work not used (stride 1).
    std::vector<double> d2, e2;
    tridiagonal_of(k, &d2, &e2);
    qel_tridiag_eigen("N", n, d2.data(), e2.data(), nullptr, 1, nullptr, &info);
    ASSERT_EQ(info, 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(d2[i], k.w[i], 30 * n * kEps * scale) << name << i;
  }
}

// 'V' multiplies the given orthogonal matrix Q by the rotations: the result
// holds the eigenvectors of Q T Q^T.
TEST(TridiagonalEigen, AccumulatesIntoAGivenOrthogonalMatrix) {
  const DriverCase &k = find_case("graded_down8");
  const int n = k.n;
  const double u[8] = {1, -2, 0.5, 3, -1, 2, 0.25, -0.75};
  double uu = 0;
  for (double x : u) uu += x * x;
  std::vector<double> z(static_cast<size_t>(n) * n);  // row-major Q = I - 2 u u^T / u^T u
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) z[i * n + j] = (i == j ? 1.0 : 0.0) - 2 * u[i] * u[j] / uu;
  // Q T Q^T, column-major for residuals().
  std::vector<double> qt(static_cast<size_t>(n) * n, 0.0), a(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int m = 0; m < n; ++m) qt[i + j * n] += z[i * n + m] * k.a[m + j * n];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int m = 0; m < n; ++m) a[i + j * n] += qt[i + m * n] * z[j * n + m];
  std::vector<double> d, e, work(2 * n - 2);
  tridiagonal_of(k, &d, &e);
  int info = -1;
  qel_tridiag_eigen("V", n, d.data(), e.data(), z.data(), n, work.data(), &info);
  ASSERT_EQ(info, 0);
  const DriverCase rotated{"rotated", n, a.data(), k.w, nullptr};
  Result r;
  r.w = d;
  r.v.resize(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r.v[i + j * n] = z[i * n + j];
  double residual = 0, orthogonality = 0;
  residuals(rotated, r, &residual, &orthogonality);
  const double scale = max_abs(k.w, n);
  EXPECT_LT(residual, 30 * n * kEps * scale);
  EXPECT_LT(orthogonality, 30 * n * kEps);
}

TEST(TridiagonalEigen, InvalidArgumentsReportedUnderTheSolversName) {
  const struct {
    const char *compz;
    int n, ldz, info;
  } cases[] = {
      {"X", 3, 3, -1}, {"X", -1, 0, -1},  // the first failure wins
      {"N", -1, 1, -2}, {"I", -1, 0, -2},
      {"N", 3, 0, -6},  {"V", 3, 2, -6}, {"i", 3, 2, -6},
  };
  for (const auto &c : cases) {
    double d[3] = {1, 2, 3}, e[2] = {1, 1}, z[9] = {}, work[4] = {};
    int info = 0;
    Printed p =
        printed_by([&] { qel_tridiag_eigen(c.compz, c.n, d, e, z, c.ldz, work, &info); });
    EXPECT_EQ(info, c.info) << c.compz << c.n << c.ldz;
    EXPECT_EQ(p.err, "Error detected by QEL routine F08JEF/DSTEQR:\n"
                     "QE_F06_BAD_PARAM:\n"
                     "  On entry, parameter number " +
                         std::to_string(-c.info) + " had an illegal value.\n");
    EXPECT_EQ(d[0], 1.0);
  }
  // Values only need no stride beyond 1.
  double d[3] = {3, 1, 2}, e[2] = {0, 0};
  int info = -1;
  qel_tridiag_eigen("n", 3, d, e, nullptr, 1, nullptr, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], 2.0);
  EXPECT_EQ(d[2], 3.0);
}

// With the budget spent the solver returns at once: the 2 by 2 block at the
// top is solved (largest magnitude first, so unsorted), the block below is
// untouched, and info counts the off-diagonal elements left non-zero.
TEST(TridiagonalEigen, ExhaustedBudgetLeavesUnsortedValuesAndCountsOffDiagonals) {
  BudgetGuard guard;
  for (const char *compz : {"N", "I"}) {
    qel::testing::set_eigen_iteration_budget(0);
    double d[5] = {1, 1, 5, 4, 3}, e[4] = {1, 0, 1, 1}, z[25], work[8];
    int info = -1;
    qel_tridiag_eigen(compz, 5, d, e, z, 5, work, &info);
    EXPECT_EQ(info, 2) << compz;
    const double expected[5] = {2, 0, 5, 4, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], expected[i]) << compz << i;
    // A budget of a single step per unit of the order suffices neither.
    qel::testing::set_eigen_iteration_budget(1);
    double d2[6] = {1, 2, 3, 4, 5, 6}, e2[5] = {1, 1, 1, 1, 1};
    double z2[36], work2[10];
    qel_tridiag_eigen(compz, 6, d2, e2, z2, 6, work2, &info);
    EXPECT_GT(info, 0) << compz;
    int nonzero = 0;
    for (double x : e2) nonzero += x != 0.0;
    EXPECT_EQ(info, nonzero);
    // The full budget converges.
    qel::testing::set_eigen_iteration_budget(30);
    double d3[6] = {1, 2, 3, 4, 5, 6}, e3[5] = {1, 1, 1, 1, 1};
    qel_tridiag_eigen(compz, 6, d3, e3, z2, 6, work2, &info);
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(std::is_sorted(d3, d3 + 6));
  }
}

// A block that needs iterations and holds a NaN (or an infinite
// off-diagonal element) is not iterated at all: the blocks before it are
// solved, it is left as given, and info counts the off-diagonal elements
// left non-zero.  An infinite diagonal element makes its neighbours
// negligible and is an eigenvalue of its own.
TEST(TridiagonalEigen, NonFiniteBlockFailsWithoutIterating) {
  for (const char *compz : {"N", "I"}) {
    double z[25], work[8];
    int info = -1;
    double d[5] = {1, 1, 5, kNaN, 3}, e[4] = {1, 0, 1, 1};
    qel_tridiag_eigen(compz, 5, d, e, z, 5, work, &info);
    EXPECT_EQ(info, 2) << compz;
    const double solved_then_left[5] = {2, 0, 5, kNaN, 3};
    for (int i : {0, 1, 2, 4}) EXPECT_EQ(d[i], solved_then_left[i]) << compz << i;
    for (const double bad : {kNaN, kInf}) {
      double d2[5] = {1, 1, 5, 4, 3}, e2[4] = {1, 0, 1, bad};
      qel_tridiag_eigen(compz, 5, d2, e2, z, 5, work, &info);
      EXPECT_EQ(info, 2) << compz << bad;
      const double expected[5] = {2, 0, 5, 4, 3};
      for (int i = 0; i < 5; ++i) EXPECT_EQ(d2[i], expected[i]) << compz << bad << i;
    }
    double d3[5] = {1, 1, 5, kInf, 3}, e3[4] = {1, 0, 1, 1};
    qel_tridiag_eigen(compz, 5, d3, e3, z, 5, work, &info);
    EXPECT_EQ(info, 0) << compz;
    const double sorted[5] = {0, 2, 3, 5, kInf};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d3[i], sorted[i]) << compz << i;
  }
}

// The selection sort takes, for each place, the first of the smallest
// remaining values (a strict comparison) and exchanges it with the value
// there; the eigenvector columns move with their values.  On (2, 1, 2, 1)
// the first exchange is 1 <-> 2, the second 2 <-> 4.
TEST(TridiagonalEigen, EqualValuesKeepTheirOrder) {
  double d[4] = {2, 1, 2, 1}, e[3] = {0, 0, 0}, z[16], work[6];
  int info = -1;
  qel_tridiag_eigen("I", 4, d, e, z, 4, work, &info);
  ASSERT_EQ(info, 0);
  const double values[4] = {1, 1, 2, 2};
  // Column j of z is the unit vector of the original position origin[j].
  const int origin[4] = {1, 3, 2, 0};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(d[j], values[j]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(z[i * 4 + j], i == origin[j] ? 1.0 : 0.0) << i << j;
  }
}

// ---- The rotation convention of the iteration.

TEST(TridiagonalEigen, RotationGivesRTheSignOfTheLargerComponent) {
  const double h = 1.0 / std::sqrt(2.0);
  const struct {
    double f, g, c, s, r;
  } cases[] = {
      {3, 4, 0.6, 0.8, 5},     {-3, 4, -0.6, 0.8, 5}, {3, -4, -0.6, 0.8, -5},
      {-4, 3, 0.8, -0.6, -5},  {4, 3, 0.8, 0.6, 5},   {5, 0, 1, 0, 5},
      {-5, 0, 1, 0, -5},       {0, -2, 0, 1, -2},     {0, 0, 1, 0, 0},
      {1, 1, h, h, std::sqrt(2.0)}, {-1, -1, h, h, -std::sqrt(2.0)},
  };
  for (const auto &c : cases) {
    double cs = kNaN, sn = kNaN, r = kNaN;
    qel_rot_gen_r_signed(c.f, c.g, &cs, &sn, &r);
    EXPECT_NEAR(cs, c.c, 2 * kEps) << c.f << " " << c.g;
    EXPECT_NEAR(sn, c.s, 2 * kEps) << c.f << " " << c.g;
    EXPECT_NEAR(r, c.r, 4 * kEps * std::fabs(c.r)) << c.f << " " << c.g;
    EXPECT_NEAR(cs * c.g, sn * c.f, 4 * kEps * std::fabs(c.r)) << c.f << " " << c.g;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
