// Differencing, autocorrelations, partial autocorrelations and range-mean
// data against R (tools/gen_timeseries_reference.py), with the routines'
// failures and the translations of the workers' coded records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "testing/failure_table.h"
#include "timeseries/arima/internal.h"
#include "timeseries/qel_g13.h"
#include "timeseries/arima/tests/arima_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::timeseries;
using qel::testing::contains;
using qel::testing::illegal_parameter;
using qel::testing::Reported;
using qel::testing::set;

constexpr int kN = static_cast<int>(std::size(ref::kSeries));

// Ordinary and seasonal differences as R's diff gives them, the seasonal
// ones taken of the ordinary ones.
TEST(Differencing, MatchesR) {
  for (const ref::DiffCase &c : ref::kDiffCases) {
    SCOPED_TRACE(::testing::Message() << "d " << c.d << " ds " << c.ds << " s " << c.s);
    std::vector<double> xd(kN, -7.0);
    int nxd = -1;
    QelErrorRecord rec{};
    g13aac(ref::kSeries, kN, c.d, c.ds, c.s, xd.data(), &nxd, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    ASSERT_EQ(nxd, c.nxd);
    for (int i = 0; i < nxd; ++i) EXPECT_NEAR(xd[i], c.xd[i], 1e-13) << i;
  }
}

// d = 1, ds = 1, s = 4 on 10 values leaves 5: differences of 1, 4, 9, ...
// are 3, 5, 7, ..., and their seasonal differences are all 8.
TEST(Differencing, SeasonalOfFirstDifferences) {
  const double x[10] = {1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
  double xd[10];
  int nxd = 0;
  QelErrorRecord rec{};
  g13aac(x, 10, 1, 1, 4, xd, &nxd, &rec);
  ASSERT_EQ(rec.code, 0);
  ASSERT_EQ(nxd, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(xd[i], 8.0);
}

struct DiffArgs {
  const double *x = ref::kSeries;
  int nx = 10, d = 1, ds = 1, s = 4;
  bool xd = true, nxd = true;
};

// Each failure of the worker reaches the caller as its own code and
// message, the values spelled as the coded record holds them, with the
// worker's failure number in errnum; xd is never written and nxd only
// receives the non-positive length.
TEST(Differencing, Failures) {
  qel::testing::check_failures(
      DiffArgs{},
      [](DiffArgs &c) {
        qel::testing::FilledArray<double, 40> xd(-5.0);
        int nxd = -99;
        QelErrorRecord rec{};
        g13aac(c.x, c.nx, c.d, c.ds, c.s, c.xd ? xd.data() : nullptr, c.nxd ? &nxd : nullptr, &rec);
        EXPECT_TRUE(xd.kept());
        if (rec.code == QE_INT_4) {
          EXPECT_EQ(nxd, c.nx - c.d - c.ds * c.s);
        } else {
          EXPECT_EQ(nxd, -99);
        }
        return rec;
      },
      {
          {set(&DiffArgs::x, nullptr), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&DiffArgs::xd, false), {QE_BAD_PARAM, illegal_parameter("xd")}},
          {set(&DiffArgs::nxd, false), {QE_BAD_PARAM, illegal_parameter("nxd")}},
          {set(&DiffArgs::d, -2).set(&DiffArgs::ds, -1), {QE_INT, "QE_INT:\n    On entry, d = -2.\nConstraint: d >= 0.", 1}},
          {set(&DiffArgs::ds, -3).set(&DiffArgs::s, -1),
           {QE_INT, "QE_INT:\n    On entry, ds = -3.\nConstraint: ds >= 0.", 1}},
          {set(&DiffArgs::s, -4), {QE_INT, "QE_INT:\n    On entry, s = -4.\nConstraint: s >= 0.", 1}},
          {set(&DiffArgs::s, 0).set(&DiffArgs::ds, 2),
           {QE_INT_2, "QE_INT_2:\n    On entry, s = 0 and ds > 0:\n    ds =2.", 1}},
          {set(&DiffArgs::nx, 5),
           {QE_INT_4, "QE_INT_4:\n    On entry, nx <= d+(ds*s):\n    nx =5, d =1\n    ds =1, s =4.", 2}},
          {set(&DiffArgs::nx, 3).set(&DiffArgs::ds, 2),
           {QE_INT_4, "QE_INT_4:\n    On entry, nx <= d+(ds*s):\n    nx =3, d =1\n    ds =2, s =4.", 2}},
      });
}

// The worker's own record and printed lines for the length failure.
TEST(Differencing, WorkerCodedRecord) {
  const int nx = 5, nd = 1, nds = 1, ns = 4;
  double xd[5];
  int nxd = 0;
  const qel::testing::WorkerOutcome got = qel::testing::by_reference_outcome(1, [&](char *errbuf, int *ifail) {
    qel::G13AAF(ref::kSeries, &nx, &nd, &nds, &ns, xd, &nxd, errbuf, 200, ifail);
  });
  qel::testing::WorkerFailed{2, qel::testing::coded_record("G13AAF", 2, 99995, {5, 1, 1, 4}), ""}.check(got);
  EXPECT_EQ(nxd, 0);
}

// Mean, variance, autocorrelations about the mean divided by the whole sum
// of squares, and stat = nx * sum r^2.
TEST(Autocorrelations, MatchR) {
  double mean = 0, var = 0, stat = 0, r[ref::kLags];
  QelErrorRecord rec{};
  g13abc(ref::kSeries, kN, ref::kLags, &mean, &var, r, &stat, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(mean, ref::kMean, 4e-16 * ref::kMean);
  EXPECT_NEAR(var, ref::kVariance, 1e-14 * ref::kVariance);
  for (int k = 0; k < ref::kLags; ++k) EXPECT_NEAR(r[k], ref::kAcf[k], 1e-14) << k;
  EXPECT_NEAR(stat, ref::kStat, 1e-13 * ref::kStat);
}

// A large offset does not cancel the variance away.
TEST(Autocorrelations, OffsetSeries) {
  std::vector<double> x(kN);
  for (int i = 0; i < kN; ++i) x[i] = ref::kSeries[i] + 1e8;
  double mean = 0, var = 0, stat = 0, r[ref::kLags];
  QelErrorRecord rec{};
  g13abc(x.data(), kN, ref::kLags, &mean, &var, r, &stat, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_NEAR(var, ref::kVariance, 1e-7 * ref::kVariance);
  for (int k = 0; k < ref::kLags; ++k) EXPECT_NEAR(r[k], ref::kAcf[k], 1e-7) << k;
}

// Scaled by 2^600 the series gives the same autocorrelations, bit for bit,
// and the mean scaled exactly; its variance, beyond the range of a double,
// is infinite.  (Squaring the deviations as they are would overflow and
// leave the autocorrelations undefined.)
TEST(Autocorrelations, SeriesOfVeryLargeValues) {
  double mean = 0, var = 0, stat = 0, r[ref::kLags];
  QelErrorRecord rec{};
  g13abc(ref::kSeries, kN, ref::kLags, &mean, &var, r, &stat, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  std::vector<double> x(kN);
  for (int i = 0; i < kN; ++i) x[i] = std::ldexp(ref::kSeries[i], 600);
  double big_mean = 0, big_var = 0, big_stat = 0, big_r[ref::kLags];
  g13abc(x.data(), kN, ref::kLags, &big_mean, &big_var, big_r, &big_stat, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(big_mean, std::ldexp(mean, 600));
  EXPECT_EQ(big_var, std::numeric_limits<double>::infinity());
  for (int k = 0; k < ref::kLags; ++k) EXPECT_EQ(big_r[k], r[k]) << k;
  EXPECT_EQ(big_stat, stat);
}

struct AcfArgs {
  const double *x = ref::kSeries;
  int nx = 6, nk = 5;
  bool xmean = true, r = true, stat = true;
};

TEST(Autocorrelations, Failures) {
  const double constant[6] = {2.5, 2.5, 2.5, 2.5, 2.5, 2.5};
  qel::testing::check_failures(
      AcfArgs{},
      [](AcfArgs &c) {
        double mean = -1, var = -1, stat = -1;
        qel::testing::FilledArray<double, 8> r(-3.0);
        QelErrorRecord rec{};
        g13abc(c.x, c.nx, c.nk, c.xmean ? &mean : nullptr, &var, c.r ? r.data() : nullptr, c.stat ? &stat : nullptr,
               &rec);
        EXPECT_TRUE(r.kept());
        if (rec.code == QE_TIME_SERIES_IDEN) {
          EXPECT_EQ(mean, 2.5);
          EXPECT_EQ(var, 0.0);
          EXPECT_EQ(stat, 0.0);
        }
        return rec;
      },
      {
          {set(&AcfArgs::x, nullptr), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&AcfArgs::xmean, false), {QE_BAD_PARAM, illegal_parameter("xmean")}},
          {set(&AcfArgs::r, false), {QE_BAD_PARAM, illegal_parameter("r")}},
          {set(&AcfArgs::stat, false), {QE_BAD_PARAM, illegal_parameter("stat")}},
          {set(&AcfArgs::nx, 1), {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, nx must not be less than or equal to 1: nx = 1."}},
          {set(&AcfArgs::nk, 0), {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, nk must not be less than or equal to 0: nk = 0."}},
          {set(&AcfArgs::nk, 6),
           {QE_2_INT_ARG_LE, "QE_2_INT_ARG_LE:\n  On entry, nx =  6 while nk =  6.\n  These parameters must satisfy nx > nk."}},
          {set(&AcfArgs::x, constant),
           {QE_TIME_SERIES_IDEN,
            "QE_TIME_SERIES_IDEN:\n  On entry, all the values of the time series x are practically identical."}},
      });
}

// A NaN in the series reaches every result that depends on it, with
// success: the differences that take it in, the mean, the variance, every
// autocorrelation and stat (not the practically-identical failure), and
// the mean and spread of its own group wherever it stands in the group.
TEST(Identification, NaNInTheSeries) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double x[6] = {1, 3, nan, 5, 4, 6};
  const double want[5] = {2.0, nan, nan, -1.0, 2.0};
  std::vector<double> xd(6, -7.0);
  int nxd = 0;
  QelErrorRecord rec{};
  g13aac(x, 6, 1, 0, 0, xd.data(), &nxd, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_EQ(nxd, 5);
  for (int i = 0; i < 5; ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(xd[i])) << i;
    } else {
      EXPECT_EQ(xd[i], want[i]) << i;
    }
  }

  double mean = 0, var = 0, stat = 0, r[3] = {0, 0, 0};
  g13abc(x, 6, 3, &mean, &var, r, &stat, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_TRUE(std::isnan(mean));
  EXPECT_TRUE(std::isnan(var));
  for (const double v : r) EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(std::isnan(stat));

  const double z[6] = {1, 2, nan, 4, 5, nan};
  for (const Qel_GroupSpread rs : {Qel_UseRange, Qel_UseSD}) {
    double y[3], gmean[3];
    g13auc(6, z, 2, rs, y, gmean, &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(gmean[0], 1.5);
    EXPECT_EQ(y[0], rs == Qel_UseRange ? 1.0 : std::sqrt(0.5));
    for (int k = 1; k < 3; ++k) {
      EXPECT_TRUE(std::isnan(gmean[k])) << k;
      EXPECT_TRUE(std::isnan(y[k])) << k;
    }
  }
}

// Partial autocorrelations, relative prediction-error variances and the
// coefficients of ar.yw of the highest order.
TEST(PartialAutocorrelations, MatchR) {
  double pacf[ref::kPacfLags], pevar[ref::kPacfLags], arcoef[ref::kPacfLags];
  int nvalid = -1;
  QelErrorRecord rec{};
  g13acc(ref::kAcf, ref::kLags, ref::kPacfLags, pacf, pevar, arcoef, &nvalid, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(nvalid, ref::kPacfLags);
  for (int k = 0; k < ref::kPacfLags; ++k) {
    EXPECT_NEAR(pacf[k], ref::kPacf[k], 1e-13) << k;
    EXPECT_NEAR(pevar[k], ref::kPeVar[k], 1e-13) << k;
    EXPECT_NEAR(arcoef[k], ref::kArCoef[k], 1e-13) << k;
  }
}

// Autocorrelations c^k of an AR(1): pacf (c, 0, 0, ...), arcoef (c, 0, ...).
TEST(PartialAutocorrelations, ArOneAndOrderOne) {
  const double c = -0.7;
  double r[5];
  for (int k = 0; k < 5; ++k) r[k] = std::pow(c, k + 1);
  double pacf[5], pevar[5], arcoef[5];
  int nvalid = 0;
  QelErrorRecord rec{};
  g13acc(r, 5, 5, pacf, pevar, arcoef, &nvalid, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(nvalid, 5);
  EXPECT_DOUBLE_EQ(pacf[0], c);
  EXPECT_DOUBLE_EQ(arcoef[0], c);
  for (int k = 1; k < 5; ++k) {
    EXPECT_NEAR(pacf[k], 0.0, 1e-15);
    EXPECT_NEAR(arcoef[k], 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(pevar[k], 1.0 - c * c);
  }
  g13acc(r, 5, 1, pacf, pevar, arcoef, &nvalid, &rec);
  EXPECT_EQ(nvalid, 1);
  EXPECT_EQ(pevar[0], (1.0 - c) * (1.0 + c));
}

struct PacfArgs {
  const double *r = ref::kAcf;
  int nk = 4, nl = 3;
  bool pevar = true, nvalid = true;
};

// Failures; a sequence that stops being positive-definite at order 2
// (r1 = 0.9, r2 = -0.9 gives phi = -9.5) leaves the order-1 results.
TEST(PartialAutocorrelations, Failures) {
  static const double unit[3] = {1.0, 0.5, 0.2};
  static const double broken[3] = {0.9, -0.9, 0.0};
  // A NaN coefficient is not a valid one: it fails where it enters.
  static const double nan_first[3] = {NAN, 0.5, 0.2};
  static const double nan_second[3] = {0.9, NAN, 0.2};
  qel::testing::check_failures(
      PacfArgs{},
      [](PacfArgs &c) {
        qel::testing::FilledArray<double, 4> pacf(-2.0), pevar(-2.0), arcoef(-2.0);
        int nvalid = -1;
        QelErrorRecord rec{};
        g13acc(c.r, c.nk, c.nl, pacf.data(), c.pevar ? pevar.data() : nullptr, arcoef.data(),
               c.nvalid ? &nvalid : nullptr, &rec);
        if (rec.code == QE_INVALID_AUTOCO_COEF) {
          EXPECT_EQ(nvalid, 0);
          EXPECT_TRUE(pacf.kept());
          EXPECT_TRUE(pevar.kept());
          EXPECT_TRUE(arcoef.kept());
        } else if (rec.code == QE_CORR_NOT_POS_DEF) {
          EXPECT_EQ(nvalid, 1);
          EXPECT_EQ(pacf[0], 0.9);
          EXPECT_EQ(pevar[0], (1 - 0.9) * (1 + 0.9));
          EXPECT_EQ(pacf[1], 0.0);
        } else {
          EXPECT_TRUE(pacf.kept());
        }
        return rec;
      },
      {
          {set(&PacfArgs::r, nullptr), {QE_BAD_PARAM, illegal_parameter("r")}},
          {set(&PacfArgs::pevar, false), {QE_BAD_PARAM, illegal_parameter("pevar")}},
          {set(&PacfArgs::nvalid, false), {QE_BAD_PARAM, illegal_parameter("nvalid")}},
          {set(&PacfArgs::nk, 0), {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, nk must not be less than or equal to 0: nk = 0."}},
          {set(&PacfArgs::nl, 0), {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, nl must not be less than or equal to 0: nl = 0."}},
          {set(&PacfArgs::nk, 2),
           {QE_2_INT_ARG_LT, "QE_2_INT_ARG_LT:\n  On entry, nk =  2 while nl =  3.\n  These parameters must satisfy nk >= nl."}},
          {set(&PacfArgs::r, unit).set(&PacfArgs::nk, 3),
           {QE_INVALID_AUTOCO_COEF, "QE_INVALID_AUTOCO_COEF:\n  On entry, an autocorrelation coefficient is not valid."}},
          {set(&PacfArgs::r, broken).set(&PacfArgs::nk, 3),
           {QE_CORR_NOT_POS_DEF, "QE_CORR_NOT_POS_DEF:\n  The autocorrelation matrix is not positive-definite."}},
          {set(&PacfArgs::r, nan_first).set(&PacfArgs::nk, 3),
           {QE_INVALID_AUTOCO_COEF, "QE_INVALID_AUTOCO_COEF:\n  On entry, an autocorrelation coefficient is not valid."}},
          {set(&PacfArgs::r, nan_second).set(&PacfArgs::nk, 3),
           {QE_CORR_NOT_POS_DEF, "QE_CORR_NOT_POS_DEF:\n  The autocorrelation matrix is not positive-definite."}},
      });
}

// Means with ranges and with standard deviations of the groups that end
// at the last value, recomputed in numpy.
TEST(RangeMean, MatchesNumpy) {
  for (const ref::GroupCase &c : ref::kGroupCases) {
    SCOPED_TRACE(::testing::Message() << "m " << c.m);
    for (const Qel_GroupSpread rs : {Qel_UseRange, Qel_UseSD}) {
      std::vector<double> y(c.ngrps + 1, -9.0), mean(c.ngrps + 1, -9.0);
      QelErrorRecord rec{};
      g13auc(kN, ref::kSeries, c.m, rs, y.data(), mean.data(), &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      const double *spread = rs == Qel_UseRange ? c.range : c.sd;
      for (int k = 0; k < c.ngrps; ++k) {
        EXPECT_NEAR(mean[k], c.mean[k], 1e-14 * std::fabs(c.mean[k])) << k;
        EXPECT_NEAR(y[k], spread[k], 1e-13) << k;
      }
      EXPECT_EQ(y[c.ngrps], -9.0);
      EXPECT_EQ(mean[c.ngrps], -9.0);
    }
  }
}

// n = 10, m = 3: observation 1 belongs to no group; equal values give 0.
TEST(RangeMean, GroupsEndAtTheLastValue) {
  const double z[10] = {1000, 1, 2, 3, 5, 5, 5, 7, 8, 12};
  double y[3], mean[3];
  QelErrorRecord rec{};
  g13auc(10, z, 3, Qel_UseRange, y, mean, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(mean[0], 2.0);
  EXPECT_EQ(y[0], 2.0);
  EXPECT_EQ(mean[1], 5.0);
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(mean[2], 9.0);
  EXPECT_EQ(y[2], 5.0);
  g13auc(10, z, 3, Qel_UseSD, y, mean, &rec);
  EXPECT_EQ(y[1], 0.0);
  EXPECT_DOUBLE_EQ(y[2], std::sqrt(7.0));
}

struct GroupArgs {
  int n = 6;
  const double *z = ref::kSeries;
  int m = 2;
  Qel_GroupSpread rs = Qel_UseSD;
  bool y = true, mean = true;
};

TEST(RangeMean, Failures) {
  qel::testing::check_failures(
      GroupArgs{},
      [](GroupArgs &c) {
        qel::testing::FilledArray<double, 8> y(-1.0), mean(-1.0);
        QelErrorRecord rec{};
        g13auc(c.n, c.z, c.m, c.rs, c.y ? y.data() : nullptr, c.mean ? mean.data() : nullptr, &rec);
        EXPECT_TRUE(y.kept());
        EXPECT_TRUE(mean.kept());
        return rec;
      },
      {
          {set(&GroupArgs::z, nullptr), {QE_BAD_PARAM, illegal_parameter("z")}},
          {set(&GroupArgs::y, false), {QE_BAD_PARAM, illegal_parameter("y")}},
          {set(&GroupArgs::mean, false), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&GroupArgs::rs, 1545), {QE_BAD_PARAM, illegal_parameter("rs")}},
          {set(&GroupArgs::n, 0).set(&GroupArgs::m, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, n = 0, m = 1.\n  Constraint: n >= m."}},
          {set(&GroupArgs::m, 1), {QE_INT, "QE_INT:\n  On entry, m = 1.\n  Constraint: m >= 2."}},
      });
}

// The worker's failures that g13auc never causes: the record it writes,
// and how the routine's translation reads it.
TEST(RangeMean, WorkerFailuresDecoded) {
  struct Case {
    int n, m, ngrps;
    char rs;
    int ifail;
    std::string record;
    int code;
    const char *message;
  } cases[] = {
      {6, 1, 6, 'R', 1, qel::testing::coded_record("G13AUF", 1, 99999, {1}), QE_INT,
       "QE_INT:\n    On entry, m = 1.\nConstraint: m >= 2."},
      {3, 4, 0, 'R', 1, qel::testing::coded_record("G13AUF", 1, 99998, {3, 4}), QE_INT_2,
       "QE_INT_2:\n    On entry, n = 3, m = 4.\nConstraint: n >= m."},
      {6, 2, 2, 's', 1, qel::testing::coded_record("G13AUF", 1, 99997, {6, 2, 2}), QE_INTERNAL_ERROR, nullptr},
      {6, 2, 3, 'x', 2, "", QE_INTERNAL_ERROR, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    double y[8], mean[8];
    const qel::testing::WorkerOutcome got = qel::testing::by_reference_outcome(1, [&](char *errbuf, int *ifail) {
      qel::G13AUF(&c.n, ref::kSeries, &c.m, &c.ngrps, &c.rs, 1, y, mean, errbuf, 200, ifail);
    });
    EXPECT_EQ(got.ifail, c.ifail);
    if (!c.record.empty()) {
      EXPECT_EQ(*got.record, c.record);
    }
    QelErrorRecord rec{};
    qel::qel_report_worker_failure<qel::kG13aufFailures>(&rec, "g13auc", got.ifail, got.record->c_str());
    EXPECT_EQ(rec.code, c.code);
    EXPECT_EQ(rec.errnum, c.ifail);
    if (c.message != nullptr) {
      EXPECT_STREQ(rec.message, c.message);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
