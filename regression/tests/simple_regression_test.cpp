// g02cac and g02cbc against R's straight-line fits, the equivalence of
// integer weights with replicated rows, the degenerate fits and the
// argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "failure_table.h"
#include "regression/qel_g02.h"
#include "regression_correlation_reference.h"
#include "regression_fit.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::regression_correlation;
using qel::testing::expect_normwise_close;

constexpr double kTol = qel::testing::kRegressionTol;
// The half-widths of the limits carry the relative error of the Student t
// deviates of g01fbc (Hill's expansion from 3 degrees of freedom on).  At
// the degrees of freedom of these fits (10, 11 and the weighted fits'
// non-integer ones) and the levels 0.90 and 0.95 the worst half-width is
// 1.4e-7 from R's qt(); 1e-6 leaves a modest margin above that.
constexpr double kDeviateTol = 1e-6;

// Each limit's half-width |limit - fit| against R's, relative to it.
void expect_half_widths(const std::vector<double> &limit, const std::vector<double> &fit, const double *want,
                        const double *want_fit, std::size_t n, const char *what) {
  for (std::size_t i = 0; i < n; ++i) {
    const double w = std::fabs(want[i] - want_fit[i]);
    EXPECT_NEAR(std::fabs(limit[i] - fit[i]), w, kDeviateTol * w) << what << " " << i;
  }
}

struct Coefficients {
  double a = -7, b = -7, se_a = -7, se_b = -7, rsq = -7, rss = -7, df = -7;
  QelErrorRecord rec{};
};

Coefficients fit_line(Qel_CentringKind mean, int n, const double *x, const double *y, const double *w) {
  Coefficients c;
  g02cac(mean, n, x, y, w, &c.a, &c.b, &c.se_a, &c.se_b, &c.rsq, &c.rss, &c.df, &c.rec);
  return c;
}

struct Limits {
  std::vector<double> yhat, mean_lo, mean_hi, pred_lo, pred_hi, h, res;
  double rms = -7;
  QelErrorRecord rec{};
  explicit Limits(int n)
      : yhat(n, -7), mean_lo(n, -7), mean_hi(n, -7), pred_lo(n, -7), pred_hi(n, -7), h(n, -7), res(n, -7) {}
};

Limits line_limits(Qel_CentringKind mean, int n, const double *x, const double *y, const double *w, double clm,
                   double clp) {
  Limits l(n);
  g02cbc(mean, n, x, y, w, clm, clp, l.yhat.data(), l.mean_lo.data(), l.mean_hi.data(), l.pred_lo.data(),
         l.pred_hi.data(), l.h.data(), l.res.data(), &l.rms, &l.rec);
  return l;
}

// Coefficients, limits, leverages and residuals of lines about the mean and
// about zero, unweighted (R's lm and predict) and with non-integer weights,
// where the degrees of freedom are the sum of the weights less 2 or 1.
TEST(SimpleRegression, MatchesR) {
  for (const ref::Line &r : ref::kLines) {
    SCOPED_TRACE(r.name);
    const Qel_CentringKind mean = r.about_mean ? Qel_AboutMean : Qel_AboutZero;
    const Coefficients c = fit_line(mean, ref::kLineN, ref::kLineX, ref::kLineY, r.w);
    EXPECT_EQ(c.rec.code, 0) << c.rec.message;
    EXPECT_NEAR(c.b, r.b, kTol * std::fabs(r.b));
    EXPECT_NEAR(c.se_b, r.se_b, kTol * r.se_b);
    if (r.about_mean) {
      EXPECT_NEAR(c.a, r.a, kTol * std::fabs(r.a));
      EXPECT_NEAR(c.se_a, r.se_a, kTol * r.se_a);
    } else {
      EXPECT_EQ(c.a, -7.0);
      EXPECT_EQ(c.se_a, -7.0);
    }
    EXPECT_NEAR(c.rsq, r.rsq, kTol);
    EXPECT_NEAR(c.rss, r.rss, kTol * r.rss);
    EXPECT_NEAR(c.df, r.df, kTol * r.df);

    const Limits l = line_limits(mean, ref::kLineN, ref::kLineX, ref::kLineY, r.w, 0.95, 0.90);
    EXPECT_EQ(l.rec.code, 0) << l.rec.message;
    const std::size_t n = ref::kLineN;
    expect_normwise_close(l.yhat, std::span<const double>(r.yhat, n), kTol, "yhat");
    expect_half_widths(l.mean_lo, l.yhat, r.mean_lo, r.yhat, n, "mean_lo");
    expect_half_widths(l.mean_hi, l.yhat, r.mean_hi, r.yhat, n, "mean_hi");
    expect_half_widths(l.pred_lo, l.yhat, r.pred_lo, r.yhat, n, "pred_lo");
    expect_half_widths(l.pred_hi, l.yhat, r.pred_hi, r.yhat, n, "pred_hi");
    // The limits are symmetric about the fit.
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(l.mean_hi[i] - l.yhat[i], l.yhat[i] - l.mean_lo[i], 1e-13 * std::fabs(r.yhat[i])) << i;
      EXPECT_NEAR(l.pred_hi[i] - l.yhat[i], l.yhat[i] - l.pred_lo[i], 1e-13 * std::fabs(r.yhat[i])) << i;
    }
    expect_normwise_close(l.h, std::span<const double>(r.h, n), kTol, "h");
    expect_normwise_close(l.res, std::span<const double>(r.res, n), kTol, "res");
    EXPECT_NEAR(l.rms, r.rms, kTol * r.rms);
  }
}

// Integer weights give the fit of the data with each row repeated that
// many times (and a row of weight 0 left out), about the mean and about
// zero: the degrees of freedom count the replicated rows.
TEST(SimpleRegression, IntegerWeightsEqualReplicatedRows) {
  const double x[] = {1.0, 2.5, 3.0, 4.5, 6.0, 7.5};
  const double y[] = {2.1, 2.9, 4.2, 4.4, 6.8, 7.1};
  const double w[] = {2.0, 1.0, 3.0, 0.0, 1.0, 2.0};
  std::vector<double> xr, yr;
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < static_cast<int>(w[i]); ++k) {
      xr.push_back(x[i]);
      yr.push_back(y[i]);
    }
  const int nr = static_cast<int>(xr.size());
  for (const Qel_CentringKind mean : {Qel_AboutMean, Qel_AboutZero}) {
    SCOPED_TRACE(mean);
    const Coefficients cw = fit_line(mean, 6, x, y, w);
    const Coefficients cr = fit_line(mean, nr, xr.data(), yr.data(), nullptr);
    ASSERT_EQ(cw.rec.code, 0);
    ASSERT_EQ(cr.rec.code, 0);
    EXPECT_NEAR(cw.b, cr.b, 1e-14);
    if (mean == Qel_AboutMean) {
      EXPECT_NEAR(cw.a, cr.a, 1e-14);
      EXPECT_NEAR(cw.se_a, cr.se_a, 1e-14);
    }
    EXPECT_NEAR(cw.se_b, cr.se_b, 1e-14);
    EXPECT_NEAR(cw.rsq, cr.rsq, 1e-14);
    EXPECT_NEAR(cw.rss, cr.rss, 1e-13);
    EXPECT_EQ(cw.df, cr.df);
    const Limits lw = line_limits(mean, 6, x, y, w, 0.9, 0.99);
    const Limits lr = line_limits(mean, nr, xr.data(), yr.data(), nullptr, 0.9, 0.99);
    ASSERT_EQ(lw.rec.code, 0);
    EXPECT_NEAR(lw.rms, lr.rms, 1e-14);
    // Row i of the weighted fit against its first copy in the replicated one.
    int first = 0;
    for (std::size_t i = 0; i < 6; ++i) {
      if (w[i] > 0.0) {
        const std::size_t k = static_cast<std::size_t>(first);
        EXPECT_NEAR(lw.mean_lo[i], lr.mean_lo[k], 1e-13) << i;
        EXPECT_NEAR(lw.mean_hi[i], lr.mean_hi[k], 1e-13) << i;
        EXPECT_NEAR(lw.pred_lo[i], lr.pred_lo[k], 1e-13) << i;
        EXPECT_NEAR(lw.pred_hi[i], lr.pred_hi[k], 1e-13) << i;
        // The leverage of a row of weight w is that of its w copies together.
        EXPECT_NEAR(lw.h[i], w[i] * lr.h[k], 1e-14) << i;
      } else {
        EXPECT_EQ(lw.h[i], 0.0);
      }
      first += static_cast<int>(w[i]);
    }
  }
}

// Points on a line: the line, rss 0 and limits equal to the fitted values,
// each routine warning of the perfect fit; the limit factors of a fit with
// 10 degrees of freedom are the two-sided Student t deviates (scipy
// t.ppf(0.975, 10) = 2.2281388519649385, t.ppf(0.95, 10) =
// 1.8124611228107341).
TEST(SimpleRegression, ExactLineAndStudentFactors) {
  const double x[] = {1, 2, 3, 4, 5};
  const double y[] = {3, 5, 7, 9, 11};
  const Coefficients c = fit_line(Qel_AboutMean, 5, x, y, nullptr);
  EXPECT_EQ(c.rec.code, QW_RSS_EQ_ZERO);
  EXPECT_EQ(c.a, 1.0);
  EXPECT_EQ(c.b, 2.0);
  EXPECT_EQ(c.rss, 0.0);
  EXPECT_EQ(c.rsq, 1.0);
  EXPECT_EQ(c.df, 3.0);
  const Limits l = line_limits(Qel_AboutMean, 5, x, y, nullptr, 0.95, 0.95);
  EXPECT_EQ(l.rec.code, QW_RMS_EQ_ZERO);
  EXPECT_EQ(l.rms, 0.0);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(l.mean_lo[i], y[i]);
    EXPECT_EQ(l.pred_hi[i], y[i]);
  }

  // 12 points, y = x + (+-1 alternately): s^2 = rss / 10.
  std::vector<double> xs, ys;
  for (int i = 0; i < 12; ++i) {
    xs.push_back(i);
    ys.push_back(i + (i % 2 == 0 ? 1.0 : -1.0));
  }
  const Limits t = line_limits(Qel_AboutMean, 12, xs.data(), ys.data(), nullptr, 0.95, 0.90);
  ASSERT_EQ(t.rec.code, 0);
  const double s = std::sqrt(t.rms);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_NEAR((t.mean_hi[i] - t.yhat[i]) / (s * std::sqrt(t.h[i])), 2.2281388519649385,
                kDeviateTol * 2.2281388519649385);
    EXPECT_NEAR((t.pred_hi[i] - t.yhat[i]) / (s * std::sqrt(t.h[i] + 1.0)), 1.8124611228107341,
                kDeviateTol * 1.8124611228107341);
  }
}

// Data that leave no degrees of freedom: g02cac returns the line with
// QE_ZERO_DOF_RESID; so does g02cbc, with the fitted values, residuals and
// leverages, and without limits or a mean square (which would divide by
// zero).
TEST(SimpleRegression, ZeroDegreesOfFreedom) {
  const double x[] = {1.0, 3.0};
  const double y[] = {2.0, 6.0};
  struct Case {
    Qel_CentringKind mean;
    int n;
    double a, b, h0;
  };
  for (const Case &k : {Case{Qel_AboutMean, 2, 0.0, 2.0, 1.0}, Case{Qel_AboutZero, 1, -7.0, 2.0, 1.0}}) {
    SCOPED_TRACE(k.mean);
    const Coefficients c = fit_line(k.mean, k.n, x, y, nullptr);
    EXPECT_EQ(c.rec.code, QE_ZERO_DOF_RESID);
    EXPECT_EQ(c.a, k.a);
    EXPECT_EQ(c.b, k.b);
    EXPECT_EQ(c.df, 0.0);
    EXPECT_EQ(c.rss, -7.0);
    const Limits l = line_limits(k.mean, k.n, x, y, nullptr, 0.95, 0.95);
    EXPECT_EQ(l.rec.code, QE_ZERO_DOF_RESID);
    for (std::size_t i = 0; i < static_cast<std::size_t>(k.n); ++i) {
      EXPECT_EQ(l.yhat[i], y[i]);
      EXPECT_EQ(l.res[i], 0.0);
      EXPECT_EQ(l.h[i], k.h0);
      EXPECT_EQ(l.mean_lo[i], -7.0);
      EXPECT_EQ(l.pred_hi[i], -7.0);
    }
    EXPECT_EQ(l.rms, -7.0);
  }
}

// Degenerate data: all y equal, all x equal, and weights that pass the
// count test but sum to too little.
TEST(SimpleRegression, DegenerateData) {
  const double x[] = {1, 2, 3, 4};
  const double y[] = {5, 5, 5, 5};
  const Coefficients c = fit_line(Qel_AboutMean, 4, x, y, nullptr);
  EXPECT_EQ(c.rec.code, QE_X_OR_Y_IDEN);
  EXPECT_EQ(c.b, -7.0);
  const Limits l = line_limits(Qel_AboutMean, 4, x, y, nullptr, 0.95, 0.95);
  EXPECT_EQ(l.rec.code, QW_RMS_EQ_ZERO);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(l.yhat[i], 5.0);
    EXPECT_EQ(l.res[i], 0.0);
  }
  const Limits same_x = line_limits(Qel_AboutMean, 4, y, x, nullptr, 0.95, 0.95);
  EXPECT_EQ(same_x.rec.code, QE_X_IDEN);
  EXPECT_EQ(fit_line(Qel_AboutMean, 4, y, x, nullptr).rec.code, QE_X_OR_Y_IDEN);

  const double half[] = {0.5, 0.5};
  const double xy[] = {1.0, 2.0};
  const Coefficients h = fit_line(Qel_AboutMean, 2, xy, x, half);
  EXPECT_EQ(h.rec.code, QE_SW_LOW);
  EXPECT_EQ(h.df, 0.0);
  EXPECT_EQ(h.b, 1.0);
  const Limits hl = line_limits(Qel_AboutMean, 2, xy, x, half, 0.95, 0.95);
  EXPECT_EQ(hl.rec.code, QE_SW_LOW);
  EXPECT_EQ(hl.yhat[1], 2.0);
  EXPECT_EQ(hl.rms, -7.0);
  const double small[] = {0.25, 0.5, 0.0, 0.0};
  EXPECT_EQ(fit_line(Qel_AboutZero, 4, x, x, small).rec.code, QE_SW_LOW);
}

constexpr double kCheckX[] = {1, 2, 4, 7};

TEST(SimpleRegression, ArgumentChecks) {
  struct Args {
    Qel_CentringKind mean = Qel_AboutMean;
    int n = 4;
    double clm = 0.95, clp = 0.95;
    std::vector<double> w = {1.0, 1.0, 1.0, 1.0};
    bool weighted = true;
    const double *x = kCheckX;
  };
  const double y[] = {1, 3, 2, 5};
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::mean, Qel_MeanInclude), {QE_BAD_PARAM, illegal_parameter("mean")}},
      {set(&Args::n, 1), {QE_INT_ARG_LT, contains("n must not be less than 2: n = 1.")}},
      {set(&Args::n, 0).set(&Args::mean, Qel_AboutZero), {QE_INT_ARG_LT, contains("n must not be less than 1: n = 0.")}},
      {set(&Args::w, std::vector<double>{1.0, -1.0, 1.0, 1.0}), {QE_NEG_WEIGHT, nullptr}},
      {set(&Args::w, std::vector<double>{1.0, std::nan(""), 1.0, 1.0}), {QE_NEG_WEIGHT, nullptr}},
      {set(&Args::w, std::vector<double>{0.0, 0.0, 3.0, 0.0}),
       {QE_WT_LOW,
        "QE_WT_LOW:\n  On entry, wt must contain 1 positive element if mean = Qel_AboutZero or at\n  least 2 positive "
        "elements if mean = Qel_AboutMean."}},
      {set(&Args::w, std::vector<double>{0.0, 0.0, 0.0, 0.0}).set(&Args::mean, Qel_AboutZero), {QE_WT_LOW, nullptr}},
      {set(&Args::x, nullptr), {QE_BAD_PARAM, illegal_parameter("x")}},
  };
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        double out[7] = {-7, -7, -7, -7, -7, -7, -7};
        QelErrorRecord rec{};
        g02cac(a.mean, a.n, a.x, y, a.weighted ? a.w.data() : nullptr, &out[0], &out[1], &out[2], &out[3], &out[4],
               &out[5], &out[6], &rec);
        for (double v : out) EXPECT_EQ(v, -7.0);
        return rec;
      },
      rows);
  // g02cbc makes the same checks, with the confidence levels between the
  // count and the weights.
  std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> limits_rows = rows;
  limits_rows.push_back({set(&Args::clm, 1.0),
                         {QE_REAL_ARG_GE, "QE_REAL_ARG_GE:\n  On entry, clm must not be greater than or equal to 1.0: "
                                          "clm = 1."}});
  limits_rows.push_back({set(&Args::clm, 0.0), {QE_REAL_ARG_LE, contains("clm must not be less than or equal to 0.0")}});
  limits_rows.push_back({set(&Args::clm, std::nan("")), {QE_REAL_ARG_LE, contains("clm = ")}});
  limits_rows.push_back({set(&Args::clp, 2.0), {QE_REAL_ARG_GE, contains("clp must not be greater than or equal to 1.0")}});
  limits_rows.push_back({set(&Args::clp, -1.0), {QE_REAL_ARG_LE, contains("clp must not be less than or equal to 0.0")}});
  limits_rows.push_back({set(&Args::clm, 1.5).set(&Args::w, std::vector<double>{-1.0, 1.0, 1.0, 1.0}),
                         {QE_REAL_ARG_GE, contains("clm")}});
  limits_rows.push_back({set(&Args::clm, 1.5).set(&Args::n, 1), {QE_INT_ARG_LT, contains("n = 1")}});
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        std::vector<double> o(4, -7.0);
        double rms = -7.0;
        QelErrorRecord rec{};
        g02cbc(a.mean, a.n, a.x, y, a.weighted ? a.w.data() : nullptr, a.clm, a.clp, o.data(), o.data(), o.data(),
               o.data(), o.data(), o.data(), o.data(), &rms, &rec);
        for (double v : o) EXPECT_EQ(v, -7.0);
        EXPECT_EQ(rms, -7.0);
        return rec;
      },
      limits_rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
