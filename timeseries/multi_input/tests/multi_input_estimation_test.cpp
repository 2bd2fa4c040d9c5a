// g13bec: the fits of R through the public routine (with and without an
// option record, with inputs through the orders record), the library's
// arrays in the record and their release by the next call, the refusals in
// their order, and the caller's arrays written with the caller's strides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "timeseries/qel_g13.h"
#include "timeseries/multi_input/tests/multi_input_criteria_reference.h"
#include "timeseries/multi_input/tests/multi_input_fit_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::multi_input_fit;

const ref::FitCase &find(const char *name) {
  for (const auto &c : ref::kFitCases)
    if (std::string(c.name) == name) return c;
  return ref::kFitCases[0];
}

QelArimaOrders orders_of(const ref::FitCase &c) {
  return {c.orders[0], c.orders[1], c.orders[2], c.orders[3], c.orders[4], c.orders[5], c.orders[6]};
}

struct Quiet {
  QelTsaOptions o{};
  Quiet() {
    g13bxc(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    o.gamma = 1.0e-12;
  }
  ~Quiet() { g13xzc(&o); }
};

TEST(G13bec, FitsOfRWithTheRecordsArrays) {
  for (const char *name : {"arma11", "seasonal", "two_inputs"}) {
    SCOPED_TRACE(name);
    const auto &c = find(name);
    QelArimaOrders a = orders_of(c);
    QelTransfOrdersArray t{};
    QelErrorRecord fail{};
    if (c.ninputs > 0) {
      g13byc(c.ninputs + 1, &t, &fail);
      ASSERT_EQ(fail.code, 0);
      for (int i = 0; i < c.ninputs; ++i) {
        t.b[i] = t.q[i] = t.p[i] = 0;
        t.r[i] = 1;
      }
    }
    Quiet q;
    q.o.cfixed = c.estimate_constant ? 0 : 1;
    std::vector<double> para(c.npara, 0.0), sd(c.npara, 0.0);
    for (int k = 0; k < c.orders[0] + c.orders[2] + c.orders[3] + c.orders[5]; ++k) para[k] = 0.1;
    double rss = 0, objf = 0, df = 0;
    g13bec(&a, c.ninputs + 1, c.ninputs > 0 ? &t : nullptr, para.data(), c.npara, c.n, c.xxy, c.ninputs + 1,
           sd.data(), &rss, &objf, &df, &q.o, &fail);
    ASSERT_EQ(fail.code, 0);
    for (int k = 0; k < c.npara; ++k) {
      EXPECT_NEAR(para[k], c.para[k], 1.0e-3 * std::max(c.sd[k], 1.0e-3)) << k;
      EXPECT_NEAR(sd[k], c.sd[k], 1.0e-3 * c.sd[k] + 1e-12) << k;
    }
    EXPECT_NEAR(rss, c.rss, 1.0e-6 * c.rss);
    const int nd = c.n - c.orders[1] - c.orders[4] * c.orders[6];
    EXPECT_EQ(q.o.nres, nd);
    ASSERT_NE(q.o.res, nullptr);
    for (int i = 0; i < nd; ++i) EXPECT_NEAR(q.o.res[i], c.res[i], 1.0e-4) << i;
    EXPECT_EQ(q.o.par_corr, q.o.par_corr_saved);
    EXPECT_EQ(q.o.tdpar_corr, c.npara);
    if (c.ninputs == 0) {
      EXPECT_EQ(q.o.filtered_inputs, nullptr);
    }
    // A fixed constant: no spread, no correlation.
    if (!c.estimate_constant) {
      EXPECT_EQ(sd[c.npara - 1], 0.0);
      for (int k = 0; k < c.npara; ++k) EXPECT_EQ(q.o.par_corr[(c.npara - 1) * c.npara + k], 0.0);
    }
    if (c.ninputs > 0) g13bzc(&t);
  }
}

TEST(G13bec, SecondCallReleasesTheFirstCallsArraysButNotTheCallers) {
  const auto &c = find("ar1");
  QelArimaOrders a = orders_of(c);
  Quiet q;
  std::vector<double> mine(4 * 4, -7.0);
  double para[2] = {0.1, 0.0}, sd[2], rss, objf, df;
  // The caller's own correlation array, with a row stride of 4.
  q.o.par_corr = mine.data();
  q.o.tdpar_corr = 4;
  QelErrorRecord fail{};
  g13bec(&a, 1, nullptr, para, 2, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
  ASSERT_EQ(fail.code, 0);
  ASSERT_NE(q.o.noise, nullptr);
  EXPECT_EQ(q.o.noise, q.o.noise_saved);
  para[0] = 0.1;
  para[1] = 0.0;
  g13bec(&a, 1, nullptr, para, 2, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
  ASSERT_EQ(fail.code, 0);
  // The library's arrays of the first call went (the leak checker sees
  // any that did not); the caller's array holds the matrix at its stride.
  EXPECT_EQ(q.o.par_corr, mine.data());
  EXPECT_EQ(mine[0], 1.0);
  EXPECT_EQ(mine[5], 1.0);
  EXPECT_EQ(mine[2], -7.0);
  EXPECT_EQ(mine[4], mine[1]);
  q.o.par_corr = nullptr;
}

TEST(G13bec, RefusalsInTheirOrder) {
  const auto &c = find("ar1");
  struct Case {
    const char *what;
    int code;
    std::function<void(QelArimaOrders &, QelTsaOptions &, int &, int &, int &)> set;
  } cases[] = {
      {"null arimav", 70, nullptr},
      {"negative p", 110, [](QelArimaOrders &a, QelTsaOptions &, int &, int &, int &) { a.p = -1; }},
      {"s = 1", 110, [](QelArimaOrders &a, QelTsaOptions &, int &, int &, int &) { a.s = 1; }},
      {"too short", 642, [](QelArimaOrders &a, QelTsaOptions &, int &, int &nxxy, int &) { a.d = nxxy; }},
      {"max_iter -1", 11, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.max_iter = -1; }},
      {"gamma 1", 8, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.gamma = 1.0; }},
      {"alpha 0", 6, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.alpha = 0.0; }},
      {"alpha NaN", 6, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.alpha = std::nan(""); }},
      {"beta 1", 6, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.beta = 1.0; }},
      {"delta 0.5", 5, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.delta = 0.5; }},
      {"gamma -0.5", 5, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.gamma = -0.5; }},
      // A NaN gamma passes the upper bound and fails the lower one.
      {"gamma NaN", 5, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.gamma = std::nan(""); }},
      {"record not initialised", 639,
       [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.marker2 = 0; }},
      {"cfixed 2", 70, [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) { o.cfixed = 2; }},
      {"no parameters", 632,
       [](QelArimaOrders &a, QelTsaOptions &o, int &, int &, int &) {
         a.p = 0;
         o.cfixed = 1;
       }},
      {"npara", 633, [](QelArimaOrders &, QelTsaOptions &, int &npara, int &, int &) { npara = 3; }},
      {"tdxxy", 17, [](QelArimaOrders &, QelTsaOptions &, int &, int &, int &tdxxy) { tdxxy = 0; }},
      {"caller's par_corr stride unset", 70,
       [](QelArimaOrders &, QelTsaOptions &o, int &, int &, int &) {
         static double mine[4];
         o.par_corr = mine;
       }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    QelArimaOrders a = orders_of(c);
    Quiet q;
    int npara = 2, nxxy = c.n, tdxxy = 1;
    if (k.set) k.set(a, q.o, npara, nxxy, tdxxy);
    double para[3] = {0.1, 0.0, 0.0}, sd[3], rss = 0, objf = 0, df = 0;
    QelErrorRecord fail{};
    g13bec(k.set ? &a : nullptr, 1, nullptr, para, npara, nxxy, c.xxy, tdxxy, sd, &rss, &objf, &df, &q.o, &fail);
    EXPECT_EQ(fail.code, k.code);
    q.o.par_corr = q.o.par_corr == q.o.par_corr_saved ? q.o.par_corr : nullptr;
  }
}

TEST(G13bec, OutcomesOfTheCoreAsCodes) {
  const auto &c = find("arma11");
  QelArimaOrders a = orders_of(c);
  struct Case {
    double theta;
    int max_iter;
    int code;
  } cases[] = {{1.0, 50, 637}, {0.1, 1, 638}};
  for (const auto &k : cases) {
    Quiet q;
    q.o.max_iter = k.max_iter;
    double para[3] = {0.1, k.theta, 0.0}, sd[3], rss = 0, objf = 0, df = 0;
    QelErrorRecord fail{};
    g13bec(&a, 1, nullptr, para, 3, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
    EXPECT_EQ(fail.code, k.code);
  }
  // Without an option record the defaults apply and nothing is kept.
  double para[3] = {0.1, 0.1, 0.0}, sd[3], rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};
  g13bec(&a, 1, nullptr, para, 3, c.n, c.xxy, 1, sd, &rss, &objf, &df, nullptr, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_NEAR(para[0], c.para[0], 0.05 * c.sd[0]);
}

}  // namespace QEL_UNITY_ID
}  // namespace

namespace {
namespace QEL_UNITY_ID {

// A NaN in a series or a parameter ends the fit at once with a
// failure: the back-forecast equations of NaN data cannot be solved, and a
// NaN parameter lies outside the region the operators are tested for.
TEST(G13bec, NaNInTheData) {
  const auto &c = find("two_inputs");
  struct Case {
    int column, row;
    bool in_para;
    int code;
  };
  for (const Case &k : {Case{c.ninputs, 5, false, QE_SOLUTION_FAIL_CONV}, Case{0, 5, false, QE_SOLUTION_FAIL_CONV},
                        Case{0, 0, true, QE_ARIMA_TEST_FAILED}}) {
    SCOPED_TRACE(::testing::Message() << "column " << k.column << " para " << k.in_para);
    QelArimaOrders a = orders_of(c);
    QelTransfOrdersArray t{};
    QelErrorRecord fail{};
    g13byc(c.ninputs + 1, &t, &fail);
    for (int i = 0; i < c.ninputs; ++i) {
      t.b[i] = t.q[i] = t.p[i] = 0;
      t.r[i] = 1;
    }
    Quiet q;
    std::vector<double> para(c.npara, 0.0), sd(c.npara, 0.0);
    for (int j = 0; j < c.orders[0] + c.orders[2] + c.orders[3] + c.orders[5]; ++j) para[j] = 0.1;
    std::vector<double> xxy(c.xxy, c.xxy + static_cast<std::size_t>(c.n) * (c.ninputs + 1));
    if (k.in_para) {
      para[0] = std::numeric_limits<double>::quiet_NaN();
    } else {
      xxy[static_cast<std::size_t>(k.row) * (c.ninputs + 1) + k.column] = std::numeric_limits<double>::quiet_NaN();
    }
    double rss = 0, objf = 0, df = 0;
    g13bec(&a, c.ninputs + 1, &t, para.data(), c.npara, c.n, xxy.data(), c.ninputs + 1, sd.data(), &rss, &objf, &df,
           &q.o, &fail);
    EXPECT_EQ(fail.code, k.code) << fail.message;
    g13bzc(&t);
  }
}

// A caller's state array with its length set is written no further: too
// short for the state set, it is an internal inconsistency (code 74).
TEST(G13bec, CallersStateArrayKeptWithinItsLength) {
  const auto &c = find("arma11");
  QelArimaOrders a = orders_of(c);
  Quiet q;
  double mine[2] = {-7.0, -7.0};
  q.o.state = mine;
  q.o.lenstate = 1;  // the state set needs max(p, 0) + q = 2 values
  double para[3] = {0.1, 0.1, 0.0}, sd[3], rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};
  g13bec(&a, 1, nullptr, para, 3, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
  EXPECT_EQ(fail.code, QE_INTERNAL_ERROR);
  EXPECT_EQ(q.o.nstate, 1);
  EXPECT_NE(mine[0], -7.0);
  EXPECT_EQ(mine[1], -7.0);
  q.o.state = nullptr;
}

// A seasonal moving-average model: its state set (the last q residuals,
// the last max(p, s bigq) values of the seasonal-stage series) fits the
// length the record is given, and the fit succeeds.
TEST(G13bec, SeasonalMovingAverageStateFitsItsLength) {
  const auto &c = find("seasonal");
  QelArimaOrders a{0, 1, 1, 0, 0, 1, 4};
  Quiet q;
  q.o.cfixed = 1;
  q.o.max_iter = 0;
  double para[3] = {0.3, 0.4, 0.0}, sd[3] = {}, rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};
  g13bec(&a, 1, nullptr, para, 3, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
  EXPECT_EQ(fail.code, 0) << fail.message;
  EXPECT_EQ(q.o.lenstate, 1 + 4 + 1);  // d, then max(p, s bigq), then q
  EXPECT_EQ(q.o.nstate, q.o.lenstate);
}

// A seasonal autoregression with period 10^8: the arrays of the fit
// exceed what the allocator takes.  The fit is refused as an allocation
// failure, at once, and the record's arrays are left for g13xzc.
TEST(G13bec, ModelBeyondTheWorkspaceIsAnAllocationFailure) {
  const auto &c = find("ar1");
  QelArimaOrders a{0, 0, 0, 1, 0, 0, 100000000};
  Quiet q;
  double para[2] = {0.1, 0.0}, sd[2] = {}, rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};
  g13bec(&a, 1, nullptr, para, 2, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
  EXPECT_EQ(fail.code, QE_ALLOC_FAIL) << fail.message;
  EXPECT_EQ(q.o.noise, q.o.noise_saved);
  EXPECT_EQ(para[0], 0.1);
}

// The criterion of the option record reaches the fit: least squares and
// the marginal likelihood give their own minima (scipy's, from the
// covariance matrix of the process), not the exact likelihood's.
TEST(G13bec, CriterionOfTheRecordIsTheOneMinimised) {
  for (const auto &k : qel::reference::multi_input_criteria::kCriterionCases) {
    SCOPED_TRACE(std::string(k.model) + (k.criteria == 1 ? " least squares" : " marginal"));
    const auto &c = find(k.model);
    QelArimaOrders a = orders_of(c);
    Quiet q;
    q.o.criteria = k.criteria == 1 ? Qel_LeastSquares : Qel_Marginal;
    double para[2] = {0.1, 0.0}, sd[2] = {}, rss = 0, objf = 0, df = 0;
    QelErrorRecord fail{};
    g13bec(&a, 1, nullptr, para, 2, c.n, c.xxy, 1, sd, &rss, &objf, &df, &q.o, &fail);
    ASSERT_EQ(fail.code, 0) << fail.message;
    // The tolerances of the core's own test of the criteria.
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(para[j], k.para[j], 1.0e-3 * c.sd[j]) << j;
    EXPECT_NEAR(rss, k.rss, 1.0e-6 * k.rss);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
