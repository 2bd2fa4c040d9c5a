// g07cac against R's t.test (and, for sizes too large to hold as data, the
// same formulas with pt and qt), both variance choices and all three tails;
// g07ddc against mean(trim =) and the Winsorised mean; the checks of both.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "nonparam/g07/qel_g07.h"
#include "nonparam/g07/tests/estimation_samples.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::estimation::kRegions;
using qel::reference::estimation::kSamples;
using qel::reference::estimation::sample_of;
using qel::reference::estimation::kSummaries;

struct TTest {
  double t = -1, df = -1, prob = -1, dl = -1, du = -1;
  QelErrorRecord rec{};
};

const Qel_TailKind kTails[] = {Qel_LowerTail, Qel_UpperTail, Qel_TwoTail};

TTest t_test(const ReferenceCase &c) {
  const auto &s = kSummaries[static_cast<int>(c.arg[0])];
  TTest r;
  g07cac(kTails[static_cast<int>(c.arg[2])], c.arg[1] == 1.0 ? Qel_PopVarEqual : Qel_PopVarNotEqual, s.nx, s.ny,
         s.xmean, s.ymean, s.xstd, s.ystd, c.arg[3], &r.t, &r.df, &r.prob, &r.dl, &r.du, &r.rec);
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  return r;
}

// t and df are a few roundings from R's (which squares no standard
// deviation, and sums the data itself).  The probability comes from
// g01ebc and the half-width of the interval from g01fbc's deviate, both
// approximations whose error, against R's exact pt and qt, bounds these:
// up to about 3e-6 in the probability, and here 1.3e-7 of the deviate (at
// clevel 0.999), measured against the half-width (bound 1e-6).
TEST(TwoSampleTTest, AgainstR) {
  const std::vector<const char *> regions = {"equal", "unequal", "large"};
  auto bounds = [&](double b) {
    std::vector<qel::accuracy::RegionBound> out;
    for (const char *r : regions) out.push_back({r, b});
    return out;
  };
  sweep(kRegions, "ttest_t", "g07cac t", bounds(16), [](const ReferenceCase &c) { return t_test(c).t; });
  sweep(kRegions, "ttest_df", "g07cac df", bounds(16), [](const ReferenceCase &c) { return t_test(c).df; });
  sweep(kRegions, "ttest_lower", "g07cac dl", bounds(1e-6 / 0x1p-52),
        [](const ReferenceCase &c) { return t_test(c).dl; });
  sweep(kRegions, "ttest_upper", "g07cac du", bounds(1e-6 / 0x1p-52),
        [](const ReferenceCase &c) { return t_test(c).du; });
  // The probability, absolute.
  double worst = 0;
  for (const auto &c : qel::accuracy::cases_of(kRegions, "ttest_prob")) {
    const double err = std::fabs(t_test(c).prob - c.hi);
    worst = std::max(worst, err);
    EXPECT_LE(err, 3e-6) << "summary " << c.arg[0] << " equal " << c.arg[1] << " tail " << c.arg[2]
                         << ": reference " << c.hi;
  }
  std::printf("g07cac prob: worst absolute error %.3g\n", worst);
}

TEST(TwoSampleTTest, TailsAgreeWithEachOther) {
  const auto &s = kSummaries[0];
  for (Qel_PopVariance equal : {Qel_PopVarEqual, Qel_PopVarNotEqual}) {
    TTest r[3];
    for (int k = 0; k < 3; ++k)
      g07cac(kTails[k], equal, s.nx, s.ny, s.xmean, s.ymean, s.xstd, s.ystd, 0.95, &r[k].t, &r[k].df, &r[k].prob,
             &r[k].dl, &r[k].du, &r[k].rec);
    ASSERT_LT(r[0].t, 0.0);
    // The upper tail of a negative t is above 1/2; the two-sided
    // probability is the direct two-sided significance of |t|.
    EXPECT_GT(r[1].prob, 0.5);
    QelErrorRecord rec{};
    EXPECT_EQ(r[2].prob, g01ebc(Qel_TwoTailSignif, std::fabs(r[0].t), r[0].df, &rec));
    EXPECT_NEAR(r[0].prob + r[1].prob, 1.0, 1e-12);
    EXPECT_NEAR(r[2].prob, 2 * r[0].prob, 1e-12);
    for (int k = 1; k < 3; ++k) {
      EXPECT_EQ(r[k].t, r[0].t);
      EXPECT_EQ(r[k].dl, r[0].dl);
      EXPECT_EQ(r[k].du, r[0].du);
    }
  }
}

// Equal sizes and standard deviations: the same t under both choices, and
// the approximate degrees of freedom reduce to 2n - 2.
TEST(TwoSampleTTest, EqualSizesAndDeviations) {
  TTest a, b;
  g07cac(Qel_TwoTail, Qel_PopVarEqual, 9, 9, 3.0, 1.75, 1.25, 1.25, 0.9, &a.t, &a.df, &a.prob, &a.dl, &a.du, &a.rec);
  g07cac(Qel_TwoTail, Qel_PopVarNotEqual, 9, 9, 3.0, 1.75, 1.25, 1.25, 0.9, &b.t, &b.df, &b.prob, &b.dl, &b.du,
         &b.rec);
  EXPECT_NEAR(a.t, b.t, 1e-15 * std::fabs(a.t));
  EXPECT_EQ(a.df, 16.0);
  EXPECT_NEAR(b.df, 16.0, 1e-14);
  EXPECT_NEAR(a.t, 1.25 / (1.25 * std::sqrt(2.0 / 9.0)), 1e-15);
}

// Means and standard deviations scaled by 2^+-560 (squares beyond the
// range of doubles): t, df and the probability are R's, the limits R's
// scaled by the same power of two.  Squaring first used to give infinite
// limits (or a zero se) with success.  Means of opposite signs near the
// overflow threshold give a finite t.
TEST(TwoSampleTTest, ExtremeScales) {
  for (const double f : {0x1p560, 0x1p-560}) {
    SCOPED_TRACE(f);
    for (const char *what : {"ttest_t", "ttest_df", "ttest_prob", "ttest_lower", "ttest_upper"}) {
      for (const auto &c : qel::accuracy::cases_of(kRegions, what)) {
        const auto &s = kSummaries[static_cast<int>(c.arg[0])];
        TTest r;
        g07cac(kTails[static_cast<int>(c.arg[2])], c.arg[1] == 1.0 ? Qel_PopVarEqual : Qel_PopVarNotEqual, s.nx,
               s.ny, s.xmean * f, s.ymean * f, s.xstd * f, s.ystd * f, c.arg[3], &r.t, &r.df, &r.prob, &r.dl,
               &r.du, &r.rec);
        ASSERT_EQ(r.rec.code, 0) << r.rec.message;
        const std::string name = what;
        const double got = name == "ttest_t"      ? r.t
                           : name == "ttest_df"   ? r.df
                           : name == "ttest_prob" ? r.prob
                           : name == "ttest_lower" ? r.dl / f
                                                   : r.du / f;
        const double bound = name == "ttest_prob" ? 3e-6
                             : name == "ttest_t" || name == "ttest_df" ? 16 * 0x1p-52 * c.scale
                                                                       : 1e-6 * c.scale;
        EXPECT_NEAR(got, c.hi, bound) << what << " summary " << c.arg[0];
      }
    }
  }
  // Means +-1e308, deviations 5e307 with 5 in each sample (R, on the
  // data scaled by 1e-8): t = 2e308 / (5e307 sqrt(2/5)), the lower limit
  // 2e308 - qt(0.975, 8) se, the upper one beyond the doubles.  Equal
  // sizes and deviations give the pooled and the separate variances the
  // same se and 8 degrees of freedom.
  for (const Qel_PopVariance equal : {Qel_PopVarEqual, Qel_PopVarNotEqual}) {
    SCOPED_TRACE(equal);
    TTest r;
    g07cac(Qel_TwoTail, equal, 5, 5, 1e308, -1e308, 5e307, 5e307, 0.95, &r.t, &r.df, &r.prob, &r.dl, &r.du, &r.rec);
    EXPECT_EQ(r.rec.code, 0);
    EXPECT_NEAR(r.t, 6.3245553203367582, 1e-14 * 6.4);
    EXPECT_EQ(r.df, 8.0);
    EXPECT_TRUE(std::isinf(r.du) && r.du > 0);
    EXPECT_NEAR(r.dl, 1.2707774638987964e308, 1e-6 * 5e307);
  }
}

// A NaN mean: NaN in t, the probability and both limits; the degrees of
// freedom do not depend on the means.
TEST(TwoSampleTTest, NaNMean) {
  for (const Qel_TailKind tail : kTails) {
    TTest r;
    g07cac(tail, Qel_PopVarNotEqual, 5, 7, NAN, 1.0, 2.0, 3.0, 0.95, &r.t, &r.df, &r.prob, &r.dl, &r.du, &r.rec);
    EXPECT_EQ(r.rec.code, 0) << r.rec.message;
    EXPECT_TRUE(std::isnan(r.t) && std::isnan(r.prob) && std::isnan(r.dl) && std::isnan(r.du));
    EXPECT_TRUE(std::isfinite(r.df));
  }
}

TEST(TwoSampleTTest, Failures) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Args {
    Qel_TailKind tail = Qel_TwoTail;
    Qel_PopVariance equal = Qel_PopVarEqual;
    int nx = 5, ny = 6;
    double xstd = 1.0, ystd = 2.0, clevel = 0.95;
    int missing = -1;  // the output passed as null, counted from t
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        qel::testing::FilledArray<double, 5> out(-4.0);
        double *o[5];
        for (int i = 0; i < 5; ++i) o[i] = i == a.missing ? nullptr : &out[i];
        QelErrorRecord rec{};
        g07cac(a.tail, a.equal, a.nx, a.ny, 1.0, 0.5, a.xstd, a.ystd, a.clevel, o[0], o[1], o[2], o[3], o[4], &rec);
        EXPECT_TRUE(out.kept());
        return rec;
      },
      {
          // A missing output is named before any other check.
          {set(&Args::missing, 0).set(&Args::tail, 0), {QE_BAD_PARAM, illegal_parameter("t")}},
          {set(&Args::missing, 1).set(&Args::nx, 1), {QE_BAD_PARAM, illegal_parameter("df")}},
          {set(&Args::missing, 2), {QE_BAD_PARAM, illegal_parameter("prob")}},
          {set(&Args::missing, 3), {QE_BAD_PARAM, illegal_parameter("dl")}},
          {set(&Args::missing, 4).set(&Args::clevel, 1.0), {QE_BAD_PARAM, illegal_parameter("du")}},
          {set(&Args::tail, Qel_TwoTailSignif).set(&Args::equal, 0), {QE_BAD_PARAM, illegal_parameter("tail")}},
          {set(&Args::tail, Qel_TwoTailConfid), {QE_BAD_PARAM, illegal_parameter("tail")}},
          {set(&Args::equal, 1475).set(&Args::nx, 1), {QE_BAD_PARAM, illegal_parameter("equal")}},
          {set(&Args::nx, 1).set(&Args::ny, 1),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nx must not be less than 2: nx = 1."}},
          {set(&Args::ny, -3).set(&Args::xstd, 0.0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ny must not be less than 2: ny = -3."}},
          {set(&Args::xstd, 0.0).set(&Args::ystd, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, xstd must not be less than or equal to 0.0: xstd = 0."}},
          {set(&Args::ystd, -1.5).set(&Args::clevel, 0.0),
           {QE_REAL_ARG_LE,
            "QE_REAL_ARG_LE:\n  On entry, ystd must not be less than or equal to 0.0: ystd = -1.5."}},
          {set(&Args::ystd, nan), {QE_REAL_ARG_LE, qel::testing::contains("ystd = nan")}},
          {set(&Args::clevel, 0.0),
           {QE_REAL_ARG_LE,
            "QE_REAL_ARG_LE:\n  On entry, clevel must not be less than or equal to 0.0: clevel = 0."}},
          {set(&Args::clevel, 1.0),
           {QE_REAL_ARG_GE,
            "QE_REAL_ARG_GE:\n  On entry, clevel must not be greater than or equal to 1.0: clevel = 1."}},
          {set(&Args::clevel, nan), {QE_REAL_ARG_LE, qel::testing::contains("clevel = nan")}},
      });
}

// ---------------------------------------------------------------------------
// Trimmed and Winsorised means

struct Trimmed {
  double tmean = -1, wmean = -1, tvar = -1, wvar = -1;
  int k = -1;
  std::vector<double> sx;
  QelErrorRecord rec{};
};

Trimmed trimmed(const std::vector<double> &x, double alpha) {
  Trimmed r;
  r.sx.assign(x.size(), -8.0);
  g07ddc(static_cast<int>(x.size()), x.data(), alpha, &r.tmean, &r.wmean, &r.tvar, &r.wvar, &r.k, r.sx.data(), &r.rec);
  return r;
}

Trimmed trimmed(const ReferenceCase &c) {
  Trimmed r = trimmed(sample_of(c), c.arg[1]);
  EXPECT_EQ(r.rec.code, 0) << r.rec.message;
  return r;
}

// Sums of at most 41 terms in another order than R's: a few roundings,
// amplified where a mean lies near 0 against the size of the values.
TEST(TrimmedMeans, AgainstR) {
  sweep(kRegions, "trimmed_mean", "g07ddc tmean", {{"trim", 16}},
        [](const ReferenceCase &c) { return trimmed(c).tmean; });
  sweep(kRegions, "winsorised_mean", "g07ddc wmean", {{"trim", 16}},
        [](const ReferenceCase &c) { return trimmed(c).wmean; });
  sweep(kRegions, "trimmed_var", "g07ddc tvar", {{"trim", 16}},
        [](const ReferenceCase &c) { return trimmed(c).tvar; });
  sweep(kRegions, "winsorised_var", "g07ddc wvar", {{"trim", 16}},
        [](const ReferenceCase &c) { return trimmed(c).wvar; });
}

// A NaN, wherever the sort puts it and whether or not it is trimmed,
// leaves every estimate NaN: which values are trimmed is unknown.
TEST(TrimmedMeans, NaNInSample) {
  for (const double alpha : {0.0, 0.2, 0.45}) {
    for (const int at : {0, 4, 9}) {
      std::vector<double> x = {4.0, -1.0, 2.5, 9.0, 0.5, 3.0, 7.0, 1.0, 6.0, 2.0};
      x[at] = NAN;
      const Trimmed r = trimmed(x, alpha);
      EXPECT_EQ(r.rec.code, 0);
      EXPECT_EQ(r.k, static_cast<int>(alpha * 10));
      EXPECT_TRUE(std::isnan(r.tmean) && std::isnan(r.wmean) && std::isnan(r.tvar) && std::isnan(r.wvar))
          << alpha << " " << at;
    }
  }
  const Trimmed one = trimmed({NAN, 2.0, 3.0}, 0.4);
  EXPECT_TRUE(std::isnan(one.tvar) && std::isnan(one.wvar));
}

TEST(TrimmedMeans, EdgeCases) {
  const std::vector<double> x = {4.0, -1.0, 2.5, 9.0, 0.5, 3.0, 7.0, 1.0, 6.0, 2.0};
  // alpha 0: both means the sample mean, both variances sum (x - mean)^2 / n^2.
  const Trimmed none = trimmed(x, 0.0);
  EXPECT_EQ(none.k, 0);
  EXPECT_EQ(none.tmean, 3.4);
  EXPECT_EQ(none.wmean, 3.4);
  double ss = 0;
  for (double v : x) ss += (v - 3.4) * (v - 3.4);
  EXPECT_NEAR(none.tvar, ss / 100, 1e-15);
  EXPECT_EQ(none.tvar, none.wvar);
  EXPECT_EQ(none.sx, (std::vector<double>{-1.0, 0.5, 1.0, 2.0, 2.5, 3.0, 4.0, 6.0, 7.0, 9.0}));
  // n = 3, alpha = 0.4: one value from each end, the median left.
  const Trimmed three = trimmed({5.0, -2.0, 11.0}, 0.4);
  EXPECT_EQ(three.k, 1);
  EXPECT_EQ(three.tmean, 5.0);
  EXPECT_EQ(three.wmean, 5.0);
  EXPECT_EQ(three.tvar, 0.0);
  EXPECT_EQ(three.wvar, 0.0);
  // alpha = 0.49 and n = 10 trims 4 values from each end.
  const Trimmed most = trimmed(x, 0.49);
  EXPECT_EQ(most.k, 4);
  EXPECT_EQ(most.tmean, 2.75);
  EXPECT_EQ(most.wmean, 2.75);
  EXPECT_EQ(most.tvar, 0.0625 * 10 / 100);
}

TEST(TrimmedMeans, Failures) {
  static const double kX[] = {1.0, 2.0, 4.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Args {
    int n = 3;
    const double *x = kX;
    double alpha = 0.2;
    bool sx = true, k = true;
    int missing = -1;  // the mean or variance passed as null, counted from tmean
  };
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        qel::testing::FilledArray<double, 4> out(-4.0);
        qel::testing::FilledArray<double, 3> sx(-4.0);
        double *o[4];
        for (int i = 0; i < 4; ++i) o[i] = i == a.missing ? nullptr : &out[i];
        int k = -9;
        QelErrorRecord rec{};
        g07ddc(a.n, a.x, a.alpha, o[0], o[1], o[2], o[3], a.k ? &k : nullptr, a.sx ? sx.data() : nullptr, &rec);
        EXPECT_TRUE(out.kept());
        EXPECT_TRUE(sx.kept());
        EXPECT_EQ(k, -9);
        return rec;
      },
      {
          // A missing array or output is named before any other check, in
          // the order of the arguments; an array of no values may be missing.
          {set(&Args::x, nullptr).set(&Args::missing, 0).set(&Args::n, 1), {QE_BAD_PARAM, illegal_parameter("x")}},
          {set(&Args::missing, 0).set(&Args::alpha, 0.5), {QE_BAD_PARAM, illegal_parameter("tmean")}},
          {set(&Args::missing, 1), {QE_BAD_PARAM, illegal_parameter("wmean")}},
          {set(&Args::missing, 2), {QE_BAD_PARAM, illegal_parameter("tvar")}},
          {set(&Args::missing, 3).set(&Args::k, false), {QE_BAD_PARAM, illegal_parameter("wvar")}},
          {set(&Args::k, false).set(&Args::sx, false), {QE_BAD_PARAM, illegal_parameter("k")}},
          {set(&Args::sx, false), {QE_BAD_PARAM, illegal_parameter("sx")}},
          {set(&Args::n, 0).set(&Args::x, nullptr).set(&Args::sx, false),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 0."}},
          {set(&Args::n, 1).set(&Args::alpha, 0.5),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::alpha, 0.5),
           {QE_REAL_ARG_GE,
            "QE_REAL_ARG_GE:\n  On entry, alpha must not be greater than or equal to 0.5: alpha = 0.5."}},
          {set(&Args::alpha, -0.125),
           {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, alpha must not be less than 0.0: alpha = -0.125."}},
          {set(&Args::alpha, nan), {QE_REAL_ARG_LT, qel::testing::contains("alpha = nan")}},
      });
}

TEST(TTestAndTrimmedMeans, SuccessOverAnEarlierFailure) {
  qel::testing::expect_success_over_a_failure<QelErrorRecord>(
      {"g07cac",
       [](QelErrorRecord *rec) {
         double out[5];
         g07cac(Qel_LowerTail, Qel_PopVarNotEqual, 4, 7, 1.0, 2.0, 1.0, 3.0, 0.95, &out[0], &out[1], &out[2], &out[3],
                &out[4], rec);
       }},
      QE_INTERNAL_ERROR, 2, 2);
  qel::testing::expect_success_over_a_failure<QelErrorRecord>(
      {"g07ddc",
       [](QelErrorRecord *rec) {
         const double x[] = {3.0, 1.0, 2.0};
         double out[4], sx[3];
         int k;
         g07ddc(3, x, 0.1, &out[0], &out[1], &out[2], &out[3], &k, sx, rec);
       }},
      QE_INTERNAL_ERROR, 2, 2);
}

}  // namespace QEL_UNITY_ID
}  // namespace
