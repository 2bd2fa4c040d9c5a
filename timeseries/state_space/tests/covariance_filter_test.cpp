// The square root covariance Kalman filter: three steps of general and of
// observer-form systems against a plain covariance-form filter in numpy
// (S S', the gain and H^1/2 H^1/2' compared), the observer-form step
// against the general one, the scalar case, the pure time update, the
// singular innovation covariance and the argument checks.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "testing/failure_table.h"
#include "timeseries/qel_g13.h"
#include "timeseries/state_space/tests/kalman_reference.h"
#include "timeseries/state_space/tests/state_space.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::kalman;
using qel::testing::illegal_parameter;
using qel::testing::set;
using qel::testing::state_space::gram;
using qel::testing::state_space::Matrix;
using qel::testing::state_space::dense;
using qel::testing::state_space::expect_close;
using qel::testing::state_space::untouched_outside;

using Step = decltype(&g13eac);

// Orthogonal transformations of a well-conditioned pre-array: the
// covariances agree to a small multiple of the precision.
constexpr double kBound = 200 * DBL_EPSILON;

void run_reference(const ref::CovarianceCase &c, Step step, const char *name) {
  SCOPED_TRACE(name);
  const int n = c.n, m = c.m, p = c.p;
  Matrix s(n, n, n + 1, c.s), b(n, m, m + 2, c.b), q(m, m, m, c.q), cm(p, n, n + 3, c.c), r(p, p, p + 1, c.r);
  // The upper triangle of S is neither read nor written.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) s.at(i, j) = -7.0;
  for (int i = 0; i < ref::kSteps; ++i) {
    SCOPED_TRACE(i);
    const ref::CovarianceStep &st = c.steps[i];
    Matrix a(n, n, n + 2, st.a), k(n, p, p + 1), h(p, p, p + 2, -3.0);
    QelErrorRecord rec{};
    step(n, m, p, s.data(), s.ld, a.data(), a.ld, b.data(), b.ld, q.data(), q.ld, cm.data(), cm.ld, r.data(),
         r.ld, k.data(), k.ld, h.data(), h.ld, 1e-10, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_close(dense(gram(s, true)), st.p, kBound, "S S'");
    expect_close(dense(gram(h, true)), st.h, kBound, "H");
    expect_close(dense(k), st.k, kBound, "K");
    EXPECT_TRUE(untouched_outside(s, true, -7.0));
    EXPECT_TRUE(untouched_outside(h, true, -3.0));
  }
}

TEST(CovarianceFilter, MatchesNumpyFilter) {
  run_reference(ref::kCovInvariant, g13eac, "g13eac invariant");
  run_reference(ref::kCovVarying, g13eac, "g13eac varying");
  for (const ref::CovarianceCase *c : {&ref::kCovObserver, &ref::kCovObserverWide}) {
    run_reference(*c, g13ebc, "g13ebc");
    run_reference(*c, g13eac, "g13eac on the observer form");
  }
}

// The observer-form step gives what the general step gives, element by
// element, with and without Q, and with the gain left out.
TEST(CovarianceFilter, ObserverFormAgreesWithGeneral) {
  for (const ref::CovarianceCase *c : {&ref::kCovObserver, &ref::kCovObserverWide}) {
    const int n = c->n, m = c->m, p = c->p;
    for (const bool with_q : {true, false}) {
      for (const bool with_k : {true, false}) {
        Matrix s1(n, n, n, c->s), s2(n, n, n, c->s), k1(n, p, p), k2(n, p, p), h1(p, p, p), h2(p, p, p);
        QelErrorRecord r1{}, r2{};
        const double *q = with_q ? c->q : nullptr;
        g13eac(n, m, p, s1.data(), n, c->steps[0].a, n, c->b, m, q, m, c->c, n, c->r, p,
               with_k ? k1.data() : nullptr, p, h1.data(), p, 0.0, &r1);
        g13ebc(n, m, p, s2.data(), n, c->steps[0].a, n, c->b, m, q, m, c->c, n, c->r, p,
               with_k ? k2.data() : nullptr, p, h2.data(), p, 0.0, &r2);
        ASSERT_EQ(r1.code, 0);
        ASSERT_EQ(r2.code, 0);
        expect_close(dense(gram(s2, true)), gram(s1, true).data(), kBound, "S S' of the two forms");
        if (with_k) {
          expect_close(dense(k2), k1.v.data(), kBound, "K of the two forms");
          expect_close(dense(gram(h2, true)), gram(h1, true).data(), kBound, "H of the two forms");
        } else {
          EXPECT_EQ(h1.v, std::vector<double>(h1.v.size(), -7.0));
        }
      }
    }
  }
}

// n = m = p = 1: s^2 = a^2 s^2 + b^2 q^2 - (a s^2 c)^2 / (c^2 s^2 + r^2),
// h^2 = c^2 s^2 + r^2 and k = a s^2 c / h^2.
TEST(CovarianceFilter, ScalarStep) {
  const double cases[][6] = {{0.9, 1.3, 0.4, 2.0, 0.7, 0.5}, {-1.2, 0.2, 1.5, 0.3, -0.8, 2.0}};
  for (const auto &v : cases) {
    const double a = v[0], s0 = v[1], b = v[2], q = v[3], c = v[4], r = v[5];
    double s = s0, k = 0, h = 0;
    QelErrorRecord rec{};
    g13eac(1, 1, 1, &s, 1, &a, 1, &b, 1, &q, 1, &c, 1, &r, 1, &k, 1, &h, 1, 0.0, &rec);
    ASSERT_EQ(rec.code, 0);
    const double hh = c * c * s0 * s0 + r * r;
    const double gain = a * s0 * s0 * c / hh;
    EXPECT_NEAR(s * s, a * a * s0 * s0 + b * b * q * q - gain * gain * hh, 8 * DBL_EPSILON * a * a * s0 * s0);
    EXPECT_NEAR(h * h, hh, 4 * DBL_EPSILON * hh);
    EXPECT_NEAR(k, gain, 4 * DBL_EPSILON * std::fabs(gain));
  }
}

// The scalar step with s, b and r at a subnormal scale t (A, Q and C of
// order 1): S and H^1/2 scale with t and the gain does not, so the results
// are t times those at t = 1 and the gain itself, to the precision of the
// subnormal inputs (about 1e-14 at t = 1e-310), from both layouts.
TEST(CovarianceFilter, SubnormalScale) {
  const double t = 1e-310;
  const double a = 0.9, b = 0.4, q = 2.0, c = 0.7;
  for (const bool observer : {false, true}) {
    SCOPED_TRACE(observer);
    const Step step = observer ? g13ebc : g13eac;
    double s1 = 1.3, b1 = b, r1 = 0.5, k1 = 0, h1 = 0;
    double st = 1.3 * t, bt = b * t, rt = 0.5 * t, kt = 0, ht = 0;
    QelErrorRecord rec{};
    step(1, 1, 1, &s1, 1, &a, 1, &b1, 1, &q, 1, &c, 1, &r1, 1, &k1, 1, &h1, 1, 0.0, &rec);
    ASSERT_EQ(rec.code, 0);
    step(1, 1, 1, &st, 1, &a, 1, &bt, 1, &q, 1, &c, 1, &rt, 1, &kt, 1, &ht, 1, 0.0, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_NEAR(st / t, s1, 1e-12 * std::fabs(s1));
    EXPECT_NEAR(ht / t, h1, 1e-12 * std::fabs(h1));
    EXPECT_NEAR(kt, k1, 1e-12 * std::fabs(k1));
  }
}

// A NaN in any input of the scalar step reaches every output that depends
// on it, with success, from both layouts: the new S from all six, H and
// the gain from s, c and r (A also from the gain); B and Q reach only S.
// A NaN among the reflected entries is not a zero vector, and a NaN H^1/2
// is not a singular one.
TEST(CovarianceFilter, NaNInTheData) {
  struct Case {
    const char *name;
    int at;
    bool k_nan, h_nan;
  };
  const Case cases[] = {{"a", 0, true, false}, {"s", 1, true, true},   {"b", 2, false, false},
                        {"q", 3, false, false}, {"c", 4, true, true}, {"r", 5, true, true}};
  for (const Case &c : cases) {
    for (const bool observer : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (observer ? " g13ebc" : " g13eac"));
      double v[6] = {0.9, 1.3, 0.4, 2.0, 0.7, 0.5};
      v[c.at] = std::numeric_limits<double>::quiet_NaN();
      double s = v[1], k = -1, h = -1;
      QelErrorRecord rec{};
      (observer ? g13ebc : g13eac)(1, 1, 1, &s, 1, &v[0], 1, &v[2], 1, &v[3], 1, &v[4], 1, &v[5], 1, &k, 1, &h, 1,
                                   0.0, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      EXPECT_TRUE(std::isnan(s));
      EXPECT_EQ(std::isnan(k), c.k_nan) << k;
      EXPECT_EQ(std::isnan(h), c.h_nan) << h;
    }
  }
}

// C = 0: every measurement reflection meets a zero vector, H^1/2 = R, the
// gain is zero and S S' = A P A' + B Q Q' B'.
TEST(CovarianceFilter, PureTimeUpdate) {
  const ref::CovarianceCase &c = ref::kCovInvariant;
  const int n = c.n, m = c.m, p = c.p;
  const double zero_c[6] = {};
  for (const Step step : {g13eac, g13ebc}) {
    Matrix s(n, n, n, c.s), k(n, p, p), h(p, p, p);
    QelErrorRecord rec{};
    step(n, m, p, s.data(), n, c.steps[0].a, n, c.b, m, c.q, m, zero_c, n, c.r, p, k.data(), p, h.data(), p, 0.0,
         &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < p; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_EQ(h.at(i, j), c.r[i * p + j]);
    for (double v : k.v) EXPECT_EQ(v, 0.0);
    // A P A' + B Q Q' B' from the reference's own next covariance with K H K'
    // added back.
    std::vector<double> want(c.steps[0].p, c.steps[0].p + n * n);
    const double *kk = c.steps[0].k, *hh = c.steps[0].h;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int u = 0; u < p; ++u)
          for (int w = 0; w < p; ++w) want[i * n + j] += kk[i * p + u] * hh[u * p + w] * kk[j * p + w];
    expect_close(dense(gram(s, true)), want.data(), kBound, "S S'");
  }
}

// A zero innovation covariance (C = 0, R = 0): QE_MAT_SINGULAR naming
// "sqrt(H)"; S is already updated, K and H are not written.  Without K the
// same step succeeds.
TEST(CovarianceFilter, SingularInnovation) {
  const ref::CovarianceCase &c = ref::kCovInvariant;
  const int n = c.n, m = c.m, p = c.p;
  const double zero_c[6] = {}, zero_r[4] = {};
  for (const Step step : {g13eac, g13ebc}) {
    Matrix s(n, n, n, c.s), k(n, p, p), h(p, p, p);
    QelErrorRecord rec{};
    step(n, m, p, s.data(), n, c.steps[0].a, n, c.b, m, c.q, m, zero_c, n, zero_r, p, k.data(), p, h.data(), p,
         0.0, &rec);
    EXPECT_EQ(rec.code, QE_MAT_SINGULAR);
    EXPECT_STREQ(rec.message, "QE_MAT_SINGULAR:\n  The matrix sqrt(H) is singular.");
    EXPECT_NE(s.at(0, 0), c.s[0]);
    for (double v : k.v) EXPECT_EQ(v, -7.0);
    for (double v : h.v) EXPECT_EQ(v, -7.0);
    Matrix s2(n, n, n, c.s);
    step(n, m, p, s2.data(), n, c.steps[0].a, n, c.b, m, c.q, m, zero_c, n, zero_r, p, nullptr, p, nullptr, 0, 0.0,
         &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(s2.v, s.v);
  }
}

// An innovation covariance whose square root has rcond near 1e-6: refused
// with tol 1e-4, accepted with tol 1e-8.
TEST(CovarianceFilter, ConditionAgainstTol) {
  const double s = 1.0, a = 1.0, b = 1.0, c[2] = {1.0, 1.0}, r[4] = {1.0, 0.0, 1.0, 1e-6};
  for (const Step step : {g13eac, g13ebc}) {
    for (const double tol : {1e-4, 1e-8}) {
      double s1 = s, k[2], h[4];
      QelErrorRecord rec{};
      step(1, 1, 2, &s1, 1, &a, 1, &b, 1, nullptr, 1, c, 1, r, 2, k, 2, h, 2, tol, &rec);
      EXPECT_EQ(rec.code, tol > 1e-6 ? QE_MAT_SINGULAR : 0) << tol;
    }
  }
}

struct Args {
  int n = 2, m = 1, p = 1, tds = 2, tda = 2, tdb = 1, tdq = 1, tdc = 2, tdr = 1, tdk = 1, tdh = 1;
  double *s = nullptr;
  const double *a = nullptr, *b = nullptr, *q = nullptr, *c = nullptr, *r = nullptr;
  double *k = nullptr, *h = nullptr;
};

TEST(CovarianceFilter, Failures) {
  static double s[4] = {1, 0, 0.5, 1}, k[2], h[1];
  static const double a[4] = {0.5, 0.1, 0, 0.3}, b[2] = {1, 0.5}, q[1] = {1}, c[2] = {1, 0}, r[1] = {1};
  Args valid;
  valid.s = s, valid.a = a, valid.b = b, valid.q = q, valid.c = c, valid.r = r, valid.k = k, valid.h = h;
  for (const Step step : {g13eac, g13ebc}) {
    qel::testing::check_failures(
        valid,
        [step](Args &z) {
          QelErrorRecord rec{};
          double scopy[4] = {1, 0, 0.5, 1};
          step(z.n, z.m, z.p, z.s ? scopy : nullptr, z.tds, z.a, z.tda, z.b, z.tdb, z.q, z.tdq, z.c, z.tdc, z.r,
               z.tdr, z.k, z.tdk, z.h, z.tdh, 0.0, &rec);
          return rec;
        },
        {
            {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
            {set(&Args::m, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."}},
            {set(&Args::p, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, p must not be less than 1: p = 0."}},
            {set(&Args::tds, 1), {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tds =  1 while n =  2.\n"
                                                   "  These parameters must satisfy tds >= n."}},
            {set(&Args::tda, 1).set(&Args::tds, 1), {QE_2_INT_ARG_LT, qel::testing::contains("tds =  1")}},
            {set(&Args::tda, 1), {QE_2_INT_ARG_LT, qel::testing::contains("tda =  1 while n =  2")}},
            {set(&Args::tdb, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdb =  0 while m =  1")}},
            {set(&Args::tdc, 1), {QE_2_INT_ARG_LT, qel::testing::contains("tdc =  1 while n =  2")}},
            {set(&Args::tdr, 0).set(&Args::tdq, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdr =  0 while p =  1")}},
            {set(&Args::tdq, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdq =  0 while m =  1")}},
            {set(&Args::tdq, 0).set(&Args::q, nullptr), {0}},
            {set(&Args::tdk, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdk =  0 while p =  1")}},
            {set(&Args::h, nullptr), {QE_NULL_ARRAY, "QE_NULL_ARRAY:\n  On entry, array h must not be NULL."}},
            {set(&Args::tdh, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdh =  0 while p =  1")}},
            {set(&Args::k, nullptr).set(&Args::h, nullptr).set(&Args::tdh, 0).set(&Args::tdk, 0), {0}},
            {set(&Args::s, nullptr), {QE_BAD_PARAM, illegal_parameter("s")}},
            {set(&Args::r, nullptr), {QE_BAD_PARAM, illegal_parameter("r")}},
            {set(&Args::c, nullptr).set(&Args::n, 0), {QE_INT_ARG_LT, qel::testing::contains("n = 0")}},
            // The pre-array of (n + p) (n + m + p) doubles: past 64 bits for
            // the largest orders, refused before any array is read.
            {[](Args &z) {
               z.n = z.m = z.p = INT_MAX;
               z.tds = z.tda = z.tdb = z.tdq = z.tdc = z.tdr = z.tdk = z.tdh = INT_MAX;
             },
             {QE_ALLOC_FAIL}},
        });
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
