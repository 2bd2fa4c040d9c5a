// Reduction to observer and controller Hessenberg forms: the accumulated
// transformation is orthogonal and relates the old and new matrices, the
// new matrices have the form's zero pattern as exact zeros, the eigenvalues
// of A (their power sums) and the Markov parameters C A^k B agree with
// numpy, a pair already in the form is left alone, n = 1 changes nothing,
// and the argument checks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/qel_g13.h"
#include "timeseries/state_space/tests/kalman_reference.h"
#include "timeseries/state_space/tests/state_space.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::kalman;
using qel::testing::expect_abs_close;
using qel::testing::illegal_parameter;
using qel::testing::set;
using qel::testing::state_space::Matrix;
using qel::testing::state_space::dense;
using qel::testing::state_space::expect_close;

// Reflections are backward stable: a few hundred units of rounding of the
// data's scale.
constexpr double kBound = 1e-13;

// x * y for dense matrices (x: r by k, y: k by c); tx takes x transposed.
Matrix product(const Matrix &x, const Matrix &y, bool tx = false) {
  const int r = tx ? x.cols : x.rows, k = tx ? x.rows : x.cols;
  Matrix out(r, y.cols, y.cols, 0.0);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < y.cols; ++j) {
      double s = 0.0;
      for (int l = 0; l < k; ++l) s += (tx ? x.at(l, i) : x.at(i, l)) * y.at(l, j);
      out.at(i, j) = s;
    }
  return out;
}

Matrix identity(int n, int ld) {
  Matrix u(n, n, ld, -7.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) u.at(i, j) = i == j ? 1.0 : 0.0;
  return u;
}

// Power sums of the eigenvalues of A (traces of A^k) and the Markov
// parameters C A^k B, against numpy.
void expect_invariants(const ref::HessenbergCase &h, const Matrix &a, const Matrix &b, const Matrix &c) {
  const int n = h.n;
  Matrix power = identity(n, n);
  std::vector<double> sums, markov;
  for (int k = 0; k < n; ++k) {
    const Matrix cb = product(product(c, power), b);
    for (int i = 0; i < h.p; ++i)
      for (int j = 0; j < h.m; ++j) markov.push_back(cb.at(i, j));
    power = product(power, a);
    double trace = 0.0;
    for (int i = 0; i < n; ++i) trace += power.at(i, i);
    sums.push_back(trace);
  }
  expect_close(dense(sums), h.power_sums, kBound, "power sums");
  expect_close(dense(markov), h.markov, kBound, "Markov parameters");
}

void expect_orthogonal(const Matrix &u) {
  // U is square: U'U is u.rows by u.rows.
  expect_abs_close(dense(product(u, u, true)), dense(identity(u.rows, u.rows)), 8 * u.rows * DBL_EPSILON, "U' U");
}

TEST(HessenbergForms, Observer) {
  for (const ref::HessenbergCase *h : {&ref::kHessSquare, &ref::kHessOneOutput, &ref::kHessWide}) {
    const int n = h->n, m = h->m, p = h->p;
    for (const Qel_ObserverShape form : {Qel_LH_Observer, Qel_UH_Observer}) {
      SCOPED_TRACE(n * 10 + p);
      SCOPED_TRACE(form);
      Matrix a(n, n, n + 1, h->a), c(p, n, n + 2, h->c), u = identity(n, n + 1);
      const Matrix a0(n, n, n, h->a), b0(n, m, m, h->b), c0(p, n, n, h->c);
      QelErrorRecord rec{};
      g13ewc(n, p, form, a.data(), a.ld, c.data(), c.ld, u.data(), u.ld, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < n; ++j)
          if (form == Qel_LH_Observer ? j > i : j < n - p + i) {
            EXPECT_EQ(c.at(i, j), 0.0) << i << "," << j;
          }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (form == Qel_LH_Observer ? j > i + p : j < i - p) {
            EXPECT_EQ(a.at(i, j), 0.0) << i << "," << j;
          }
      expect_orthogonal(u);
      Matrix an(n, n, n, 0.0), cn(p, n, n, 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) an.at(i, j) = a.at(i, j);
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < n; ++j) cn.at(i, j) = c.at(i, j);
      expect_close(dense(product(product(u, a0, true), u)), an.v.data(), kBound, "U' A U");
      expect_close(dense(product(c0, u)), cn.v.data(), kBound, "C U");
      expect_invariants(*h, an, product(u, b0, true), cn);
      // Padding of the strides is left alone.
      EXPECT_EQ(a.at(0, n), -7.0);
      EXPECT_EQ(c.at(p - 1, n + 1), -7.0);
      // Reducing the reduced pair again meets only zero vectors.
      Matrix a2 = a, c2 = c, u2 = identity(n, n);
      g13ewc(n, p, form, a2.data(), a2.ld, c2.data(), c2.ld, u2.data(), u2.ld, &rec);
      EXPECT_EQ(a2.v, a.v);
      EXPECT_EQ(c2.v, c.v);
      EXPECT_EQ(u2.v, identity(n, n).v);
    }
  }
}

TEST(HessenbergForms, Controller) {
  for (const ref::HessenbergCase *h : {&ref::kHessSquare, &ref::kHessOneOutput, &ref::kHessWide}) {
    const int n = h->n, m = h->m, p = h->p;
    for (const Qel_ControllerShape form : {Qel_UH_Controller, Qel_LH_Controller}) {
      SCOPED_TRACE(n * 10 + m);
      SCOPED_TRACE(form);
      Matrix a(n, n, n, h->a), b(n, m, m + 1, h->b), u = identity(n, n);
      const Matrix a0(n, n, n, h->a), b0(n, m, m, h->b), c0(p, n, n, h->c);
      QelErrorRecord rec{};
      g13exc(n, m, form, a.data(), a.ld, b.data(), b.ld, u.data(), u.ld, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
          if (form == Qel_UH_Controller ? i > j : i < j + n - m) {
            EXPECT_EQ(b.at(i, j), 0.0) << i << "," << j;
          }
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (form == Qel_UH_Controller ? i > j + m : i < j - m) {
            EXPECT_EQ(a.at(i, j), 0.0) << i << "," << j;
          }
      expect_orthogonal(u);
      Matrix bn(n, m, m, 0.0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) bn.at(i, j) = b.at(i, j);
      expect_close(dense(product(product(u, a0, true), u)), a.v.data(), kBound, "U' A U");
      expect_close(dense(product(u, b0, true)), bn.v.data(), kBound, "U' B");
      expect_invariants(*h, a, bn, product(c0, u));
      EXPECT_EQ(b.at(n - 1, m), -7.0);
      Matrix a2 = a, b2 = b;
      g13exc(n, m, form, a2.data(), a2.ld, b2.data(), b2.ld, nullptr, 0, &rec);
      EXPECT_EQ(rec.code, 0);
      EXPECT_EQ(a2.v, a.v);
      EXPECT_EQ(b2.v, b.v);
    }
  }
}

// The observer form feeds the structured covariance filter: g13ebc on the
// reduced system matches g13eac on it.
TEST(HessenbergForms, ObserverFormFeedsCovarianceFilter) {
  const ref::HessenbergCase &h = ref::kHessSquare;
  const int n = h.n, m = h.m, p = h.p;
  Matrix a(n, n, n, h.a), c(p, n, n, h.c), u = identity(n, n);
  QelErrorRecord rec{};
  g13ewc(n, p, Qel_LH_Observer, a.data(), n, c.data(), n, u.data(), n, &rec);
  const Matrix b = product(u, Matrix(n, m, m, h.b), true);
  std::vector<double> s1(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) s1[i * n + i] = 1.0 + 0.1 * i;
  std::vector<double> s2 = s1, k1(n * p), k2(n * p), h1(p * p), h2(p * p);
  const double r[4] = {1.0, 0.0, 0.3, 0.8};
  g13eac(n, m, p, s1.data(), n, a.data(), n, b.v.data(), m, nullptr, 0, c.data(), n, r, p, k1.data(), p, h1.data(), p,
         0.0, &rec);
  ASSERT_EQ(rec.code, 0);
  g13ebc(n, m, p, s2.data(), n, a.data(), n, b.v.data(), m, nullptr, 0, c.data(), n, r, p, k2.data(), p, h2.data(), p,
         0.0, &rec);
  ASSERT_EQ(rec.code, 0);
  expect_close(dense(k2), k1.data(), kBound, "K");
}

// Data at a subnormal scale t: A = t J (J all ones) and C = t (1 1 1 1), or
// B = t (1 1 1 1)'.  The reflection that maps the ones to -2 e(lead) gives
// exactly A = 4t e e', C = -2t e' (B = -2t e) and U = P with -1/2 in the
// column of the lead; each entry carries the rounding of a few subnormal
// quanta, far below the scale t.
TEST(HessenbergForms, SubnormalScale) {
  constexpr int n = 4;
  const double t = 1e-310;
  const double quantum = std::numeric_limits<double>::denorm_min();
  const double bound = 64 * quantum;
  struct Case {
    bool observer;
    int form, lead;
  };
  for (const Case &k : {Case{true, Qel_LH_Observer, 0}, Case{true, Qel_UH_Observer, n - 1},
                        Case{false, Qel_UH_Controller, 0}, Case{false, Qel_LH_Controller, n - 1}}) {
    SCOPED_TRACE(k.form);
    std::vector<double> a(n * n, t), x(n, t);
    Matrix u = identity(n, n);
    QelErrorRecord rec{};
    if (k.observer)
      g13ewc(n, 1, k.form, a.data(), n, x.data(), n, u.data(), n, &rec);
    else
      g13exc(n, 1, k.form, a.data(), n, x.data(), 1, u.data(), n, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i], i == k.lead ? -2 * t : 0.0, bound) << i;
      for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(a[i * n + j], i == k.lead && j == k.lead ? 4 * t : 0.0, bound) << i << "," << j;
        EXPECT_TRUE(std::isfinite(u.at(i, j))) << i << "," << j;
      }
      EXPECT_NEAR(u.at(i, k.lead), -0.5, 4 * DBL_EPSILON) << i;
    }
    expect_orthogonal(u);
  }
}

// A NaN in the vector a reflection annihilates is not a zero vector: the
// reflection is NaN and so is all it transforms, with success; the form's
// zeros are still stored.  Here the first reflection acts on every
// coordinate.
TEST(HessenbergForms, NaNInTheData) {
  constexpr int n = 3;
  for (const bool observer : {true, false}) {
    SCOPED_TRACE(observer);
    std::vector<double> a = {0.5, 0.1, 0.2, -0.3, 0.4, 0.0, 0.2, 0.1, 0.6};
    std::vector<double> x = {1.0, std::numeric_limits<double>::quiet_NaN(), 2.0};
    Matrix u = identity(n, n);
    QelErrorRecord rec{};
    if (observer)
      g13ewc(n, 1, Qel_LH_Observer, a.data(), n, x.data(), n, u.data(), n, &rec);
    else
      g13exc(n, 1, Qel_UH_Controller, a.data(), n, x.data(), 1, u.data(), n, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // Outside the form's zero pattern, which holds exact zeros, A is NaN.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const bool zero = observer ? j > i + 1 : i > j + 1;
        EXPECT_EQ(std::isnan(a[i * n + j]), !zero) << i << "," << j;
      }
    for (const double v : u.v) EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(std::isnan(x[0]));
  }
}

// n = 1: nothing is transformed.
TEST(HessenbergForms, OneState) {
  double a = 0.7, c[2] = {0.3, -0.4}, b[3] = {1, 2, 3}, u = 1.0;
  QelErrorRecord rec{};
  g13ewc(1, 2, Qel_UH_Observer, &a, 1, c, 1, &u, 1, &rec);
  EXPECT_EQ(rec.code, 0);
  g13exc(1, 3, Qel_LH_Controller, &a, 1, b, 3, &u, 1, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(a, 0.7);
  EXPECT_EQ(c[0], 0.3);
  EXPECT_EQ(c[1], -0.4);
  EXPECT_EQ(b[2], 3.0);
  EXPECT_EQ(u, 1.0);
}

struct Args {
  int n = 2, k = 1, reduceto = 0, tda = 2, tdx = 2, tdu = 2;
  bool a = true, x = true, u = true;
};

TEST(HessenbergForms, Failures) {
  for (const bool observer : {true, false}) {
    Args valid;
    valid.reduceto = observer ? Qel_LH_Observer : Qel_UH_Controller;
    valid.tdx = observer ? 2 : 1;
    const char *kname = observer ? "p" : "m";
    const char *tdname = observer ? "tdc" : "tdb";
    const std::string kmsg =
        std::string("QE_INT_ARG_LT:\n  On entry, ") + kname + " must not be less than 1: " + kname + " = 0.";
    qel::testing::check_failures(
        valid,
        [observer](Args &z) {
          double a[4] = {1, 2, 3, 4}, x[2] = {1, 1}, u[4] = {1, 0, 0, 1};
          QelErrorRecord rec{};
          if (observer)
            g13ewc(z.n, z.k, z.reduceto, z.a ? a : nullptr, z.tda, z.x ? x : nullptr, z.tdx, z.u ? u : nullptr, z.tdu,
                   &rec);
          else
            g13exc(z.n, z.k, z.reduceto, z.a ? a : nullptr, z.tda, z.x ? x : nullptr, z.tdx, z.u ? u : nullptr, z.tdu,
                   &rec);
          return rec;
        },
        std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>>{
            {set(&Args::reduceto, observer ? Qel_UH_Controller : Qel_LH_Observer).set(&Args::n, 0),
             {QE_BAD_PARAM, illegal_parameter("reduceto")}},
            {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
            {set(&Args::k, 0).set(&Args::tda, 0), {QE_INT_ARG_LT, kmsg.c_str()}},
            {set(&Args::tda, 1).set(&Args::tdx, 0),
             {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tda =  1 while n =  2.\n"
                               "  These parameters must satisfy tda >= n."}},
            {set(&Args::tdx, 0).set(&Args::tdu, 0),
             {QE_2_INT_ARG_LT, qel::testing::contains(std::string(tdname) + " =  0 while ")}},
            {set(&Args::tdu, 1), {QE_2_INT_ARG_LT, qel::testing::contains("tdu =  1 while n =  2")}},
            {set(&Args::tdu, 0).set(&Args::u, false), {0}},
            {set(&Args::a, false), {QE_BAD_PARAM, illegal_parameter("a")}},
            {set(&Args::x, false), {QE_BAD_PARAM, illegal_parameter(observer ? "c" : "b")}},
        });
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
