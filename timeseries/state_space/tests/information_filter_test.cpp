// The square root information Kalman filter: three steps of general and of
// controller-form systems against an information filter written with
// explicit inverses in numpy (T'T and the state compared), A^-1 B given or
// formed, the controller-form step against the general one, the identity
// for a null R^-1/2, the scalar case, a singular new T and the argument
// checks.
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

// The reference inverts P explicitly; the inverses of these matrices lose
// at most a few digits' worth of condition number.
constexpr double kBound = 1e-12;

enum class Flavour { kProduct, kSeparate, kController };

void run_reference(const ref::InformationCase &c, Flavour f) {
  const int n = c.n, m = c.m, p = c.p;
  Matrix t(n, n, n + 1, c.t), qi(m, m, m + 2, c.qi), cm(p, n, n + 1, c.c), ri(p, p, p, c.ri);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) t.at(i, j) = -7.0;  // the lower part is neither read nor written
  std::vector<double> x(c.x, c.x + n);
  for (int s = 0; s < ref::kSteps; ++s) {
    SCOPED_TRACE(s);
    const ref::InformationStep &st = c.steps[s];
    Matrix ainv(n, n, n + 2, st.ainv), b(n, m, m + 1, f == Flavour::kSeparate ? st.b : st.ainvb);
    QelErrorRecord rec{};
    if (f == Flavour::kController) {
      g13edc(n, m, p, t.data(), t.ld, ainv.data(), ainv.ld, b.data(), b.ld, ri.data(), ri.ld, cm.data(), cm.ld,
             qi.data(), qi.ld, x.data(), st.riy, c.wbar, 0.0, &rec);
    } else {
      g13ecc(n, m, p, f == Flavour::kProduct ? Qel_ab_prod : Qel_ab_sep, t.data(), t.ld, ainv.data(), ainv.ld,
             b.data(), b.ld, ri.data(), ri.ld, cm.data(), cm.ld, qi.data(), qi.ld, x.data(), st.riy, c.wbar, 0.0,
             &rec);
    }
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_close(dense(gram(t, false)), st.info, kBound, "T' T");
    expect_close(dense(x), st.x, kBound, "x");
    EXPECT_TRUE(untouched_outside(t, false, -7.0));
  }
}

TEST(InformationFilter, MatchesNumpyFilter) {
  for (const ref::InformationCase *c : {&ref::kInfoInvariant, &ref::kInfoVarying, &ref::kInfoController,
                                        &ref::kInfoControllerWide}) {
    SCOPED_TRACE(c->n * 100 + c->m * 10 + c->p);
    run_reference(*c, Flavour::kProduct);
    run_reference(*c, Flavour::kSeparate);
  }
  run_reference(ref::kInfoController, Flavour::kController);
  run_reference(ref::kInfoControllerWide, Flavour::kController);
}

// A null R^-1/2 is the identity: the measurement rows take C and r_inv_y as
// they are.
TEST(InformationFilter, NullRInvIsIdentity) {
  const ref::InformationCase &c = ref::kInfoVarying;
  const int n = c.n, m = c.m, p = c.p;
  std::vector<double> eye(static_cast<size_t>(p) * p, 0.0);
  for (int i = 0; i < p; ++i) eye[i * p + i] = 1.0;
  for (const bool controller : {false, true}) {
    Matrix t1(n, n, n, c.t), t2(n, n, n, c.t);
    std::vector<double> x1(c.x, c.x + n), x2 = x1;
    QelErrorRecord r1{}, r2{};
    const ref::InformationStep &st = c.steps[0];
    if (controller) {
      const ref::InformationCase &k = ref::kInfoController;
      Matrix u1(k.n, k.n, k.n, k.t), u2(k.n, k.n, k.n, k.t);
      std::vector<double> y1(k.x, k.x + k.n), y2 = y1, e2(4, 0.0);
      e2[0] = e2[3] = 1.0;
      g13edc(k.n, k.m, k.p, u1.data(), k.n, k.steps[0].ainv, k.n, k.steps[0].ainvb, k.m, nullptr, 0, k.c, k.n, k.qi,
             k.m, y1.data(), k.steps[0].riy, k.wbar, 0.0, &r1);
      g13edc(k.n, k.m, k.p, u2.data(), k.n, k.steps[0].ainv, k.n, k.steps[0].ainvb, k.m, e2.data(), k.p, k.c, k.n,
             k.qi, k.m, y2.data(), k.steps[0].riy, k.wbar, 0.0, &r2);
      ASSERT_EQ(r1.code, 0);
      ASSERT_EQ(r2.code, 0);
      EXPECT_EQ(u1.v, u2.v);
      EXPECT_EQ(y1, y2);
      continue;
    }
    g13ecc(n, m, p, Qel_ab_prod, t1.data(), n, st.ainv, n, st.ainvb, m, nullptr, 0, c.c, n, c.qi, m, x1.data(),
           st.riy, c.wbar, 0.0, &r1);
    g13ecc(n, m, p, Qel_ab_prod, t2.data(), n, st.ainv, n, st.ainvb, m, eye.data(), p, c.c, n, c.qi, m, x2.data(),
           st.riy, c.wbar, 0.0, &r2);
    ASSERT_EQ(r1.code, 0);
    ASSERT_EQ(r2.code, 0);
    EXPECT_EQ(t1.v, t2.v);
    EXPECT_EQ(x1, x2);
  }
}

// n = m = p = 1: T_new^2 = 1/(a^2/t^2 + b^2 q) + c^2/r with q = 1/q_inv^2,
// r = 1/r_inv^2, and x_new = (A x + B wbar)/(P_bar T_new^2) + c y / (r T_new^2)
// by the scalar Kalman update.
TEST(InformationFilter, ScalarStep) {
  const double cases[][8] = {// a, b, t, q_inv, r_inv, c, x, y
                             {0.8, 0.5, 2.0, 1.5, 3.0, 1.2, 0.4, 1.1},
                             {-1.3, 2.0, 0.7, 0.9, 0.5, -0.6, -1.0, 0.3}};
  const double wbar = 0.25;
  for (const auto &v : cases) {
    const double a = v[0], b = v[1], t0 = v[2], qinv = v[3], rinv = v[4], c = v[5], x0 = v[6], y = v[7];
    const double q = 1 / (qinv * qinv), r = 1 / (rinv * rinv);
    const double pbar = a * a / (t0 * t0) + b * b * q;
    const double info = 1 / pbar + c * c / r;
    const double xbar = a * x0 + b * wbar;
    const double want_x = (xbar / pbar + c * y / r) / info;
    const double ainv = 1 / a, ainvb = b / a, riy = rinv * y;
    for (const Qel_AbForm form : {Qel_ab_prod, Qel_ab_sep}) {
      double t = t0, x = x0;
      QelErrorRecord rec{};
      g13ecc(1, 1, 1, form, &t, 1, &ainv, 1, form == Qel_ab_prod ? &ainvb : &b, 1, &rinv, 1, &c, 1, &qinv, 1, &x,
             &riy, &wbar, 0.0, &rec);
      ASSERT_EQ(rec.code, 0);
      EXPECT_NEAR(t * t, info, 16 * DBL_EPSILON * info);
      EXPECT_NEAR(x, want_x, 16 * DBL_EPSILON * std::fabs(want_x));
    }
  }
}

// The scalar step with T, Q^-1/2, R^-1/2 and R^-1/2 y at a subnormal scale
// u: every covariance scales by 1/u^2, so the new T is u times that at
// u = 1 and x is unchanged, to the precision of the subnormal inputs
// (about 1e-14 at u = 1e-310), from both routines.
TEST(InformationFilter, SubnormalScale) {
  const double u = 1e-310;
  const double ainv = 1.25, b = 0.5, c = 1.2, wbar = 0.25;
  for (const bool controller : {false, true}) {
    SCOPED_TRACE(controller);
    double result[2][2];
    for (const int scaled : {0, 1}) {
      const double f = scaled ? u : 1.0;
      double t = 2.0 * f, qinv = 1.5 * f, rinv = 3.0 * f, riy = 3.3 * f, x = 0.4;
      QelErrorRecord rec{};
      if (controller)
        g13edc(1, 1, 1, &t, 1, &ainv, 1, &b, 1, &rinv, 1, &c, 1, &qinv, 1, &x, &riy, &wbar, 0.0, &rec);
      else
        g13ecc(1, 1, 1, Qel_ab_prod, &t, 1, &ainv, 1, &b, 1, &rinv, 1, &c, 1, &qinv, 1, &x, &riy, &wbar, 0.0, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      result[scaled][0] = t / f;
      result[scaled][1] = x;
    }
    EXPECT_NEAR(result[1][0], result[0][0], 1e-12 * std::fabs(result[0][0]));
    EXPECT_NEAR(result[1][1], result[0][1], 1e-12 * std::fabs(result[0][1]));
  }
}

// A NaN in any input of the scalar step reaches every output that depends
// on it, with success, from both routines: the new T from the matrices and
// T itself, x from everything; x, R^-1 y and the mean noise reach x only.
// A NaN new T is not a singular one.
TEST(InformationFilter, NaNInTheData) {
  const char *names[] = {"a_inv", "b", "t", "q_inv", "r_inv", "c", "x", "r_inv_y", "w_mean"};
  for (int at = 0; at < 9; ++at) {
    for (const bool controller : {false, true}) {
      SCOPED_TRACE(::testing::Message() << names[at] << (controller ? " g13edc" : " g13ecc"));
      double v[9] = {1.25, 0.5, 2.0, 1.5, 3.0, 1.2, 0.4, 1.1, 0.25};
      v[at] = std::numeric_limits<double>::quiet_NaN();
      double t = v[2], x = v[6];
      QelErrorRecord rec{};
      if (controller)
        g13edc(1, 1, 1, &t, 1, &v[0], 1, &v[1], 1, &v[4], 1, &v[5], 1, &v[3], 1, &x, &v[7], &v[8], 0.0, &rec);
      else
        g13ecc(1, 1, 1, Qel_ab_prod, &t, 1, &v[0], 1, &v[1], 1, &v[4], 1, &v[5], 1, &v[3], 1, &x, &v[7], &v[8], 0.0,
               &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      EXPECT_EQ(std::isnan(t), at < 6) << t;
      EXPECT_TRUE(std::isnan(x));
    }
  }
}

// T = 0 and C = 0: the new T is zero; QE_MAT_SINGULAR naming "inverse(S)",
// t holds the new T and x is left as it was.
TEST(InformationFilter, SingularNewT) {
  const double ainv[4] = {1, 0.5, 0, 2}, ainvb[2] = {1, 0}, c[4] = {}, qi[1] = {1}, riy[2] = {0.3, 0.1}, w[1] = {0};
  for (const bool controller : {false, true}) {
    double t[4] = {0, 0, -7, 0}, x[2] = {0.5, -0.5};
    QelErrorRecord rec{};
    if (controller)
      g13edc(2, 1, 2, t, 2, ainv, 2, ainvb, 1, nullptr, 2, c, 2, qi, 1, x, riy, w, 0.0, &rec);
    else
      g13ecc(2, 1, 2, Qel_ab_sep, t, 2, ainv, 2, ainvb, 1, nullptr, 2, c, 2, qi, 1, x, riy, w, 0.0, &rec);
    EXPECT_EQ(rec.code, QE_MAT_SINGULAR);
    EXPECT_STREQ(rec.message, "QE_MAT_SINGULAR:\n  The matrix inverse(S) is singular.");
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[2], -7.0);
    EXPECT_EQ(x[0], 0.5);
    EXPECT_EQ(x[1], -0.5);
  }
}

struct Args {
  int n = 2, m = 1, p = 1, tdt = 2, tda = 2, tdb = 1, tdr = 1, tdc = 2, tdq = 1;
  Qel_AbForm inp_ab = Qel_ab_sep;
  const double *ainv, *b, *rinv, *c, *qi, *riy, *w;
  bool t = true, x = true;
};

TEST(InformationFilter, Failures) {
  static const double ainv[4] = {1, 0.5, 0.2, 2}, b[2] = {1, 0.3}, rinv[1] = {1}, c[2] = {1, 0.5}, qi[1] = {1},
                      riy[1] = {0.2}, w[1] = {0};
  Args valid{.ainv = ainv, .b = b, .rinv = rinv, .c = c, .qi = qi, .riy = riy, .w = w};
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> common = {
      {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
      {set(&Args::m, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."}},
      {set(&Args::p, 0).set(&Args::tdt, 0),
       {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, p must not be less than 1: p = 0."}},
      {set(&Args::tdt, 1).set(&Args::tda, 1), {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, tdt =  1 while n =  2.\n"
                                                                "  These parameters must satisfy tdt >= n."}},
      {set(&Args::tda, 1), {QE_2_INT_ARG_LT, qel::testing::contains("tda =  1 while n =  2")}},
      {set(&Args::tdc, 1).set(&Args::tdq, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdc =  1 while n =  2")}},
      {set(&Args::tdq, 0).set(&Args::tdr, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdq =  0 while m =  1")}},
      {set(&Args::tdr, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdr =  0 while p =  1")}},
      {set(&Args::tdr, 0).set(&Args::rinv, nullptr), {0}},
      {set(&Args::t, false), {QE_BAD_PARAM, illegal_parameter("t")}},
      {set(&Args::x, false).set(&Args::n, 0), {QE_INT_ARG_LT, qel::testing::contains("n = 0")}},
      {set(&Args::w, nullptr), {QE_BAD_PARAM, illegal_parameter("w_mean")}},
      // The pre-array of (n + m + p) (n + m + 2) doubles: past 64 bits for
      // the largest orders, refused before any array is read.
      {[](Args &z) {
         z.n = z.m = z.p = INT_MAX;
         z.tdt = z.tda = z.tdb = z.tdr = z.tdc = z.tdq = INT_MAX;
       },
       {QE_ALLOC_FAIL}},
  };
  auto ecc_rows = common;
  ecc_rows.push_back({set(&Args::inp_ab, 1551).set(&Args::n, 0), {QE_BAD_PARAM, illegal_parameter("inp_ab")}});
  ecc_rows.push_back(
      {set(&Args::tdb, 0).set(&Args::tdc, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdb =  0 while m =  1")}});
  ecc_rows.push_back({set(&Args::b, nullptr), {QE_BAD_PARAM, illegal_parameter("b")}});
  qel::testing::check_failures(
      valid,
      [](Args &z) {
        QelErrorRecord rec{};
        double t[4] = {1, 0.2, 0, 1}, x[2] = {0.1, 0.2};
        g13ecc(z.n, z.m, z.p, z.inp_ab, z.t ? t : nullptr, z.tdt, z.ainv, z.tda, z.b, z.tdb, z.rinv, z.tdr, z.c,
               z.tdc, z.qi, z.tdq, z.x ? x : nullptr, z.riy, z.w, 0.0, &rec);
        return rec;
      },
      ecc_rows);
  auto edc_rows = common;
  edc_rows.push_back({set(&Args::inp_ab, 1551), {0}});
  edc_rows.push_back(
      {set(&Args::tdb, 0).set(&Args::tdc, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdai =  0 while m =  1")}});
  edc_rows.push_back({set(&Args::b, nullptr), {QE_BAD_PARAM, illegal_parameter("a_inv_b")}});
  qel::testing::check_failures(
      valid,
      [](Args &z) {
        QelErrorRecord rec{};
        double t[4] = {1, 0.2, 0, 1}, x[2] = {0.1, 0.2};
        g13edc(z.n, z.m, z.p, z.t ? t : nullptr, z.tdt, z.ainv, z.tda, z.b, z.tdb, z.rinv, z.tdr, z.c, z.tdc, z.qi,
               z.tdq, z.x ? x : nullptr, z.riy, z.w, 0.0, &rec);
        return rec;
      },
      edc_rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
