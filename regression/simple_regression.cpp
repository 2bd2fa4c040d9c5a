// g02cac and g02cbc: the straight line y = a + b x (about the weighted
// means) or y = b x (about zero) fitted by direct sums, with case weights.
// The sums are accumulated in extended precision, the centred ones in a
// second pass after the means.
#include <cmath>
#include <cstddef>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "platform/fpu_mode.h"
#include "regression/qel_g02.h"

using namespace qel;

namespace {

struct LineSums {
  double w = 0.0;     // sum of the weights (n without weights)
  double xbar = 0.0;  // centres: 0 about zero
  double ybar = 0.0;
  double sxx = 0.0;
  double sxy = 0.0;
  double syy = 0.0;
};

double weight_of(const double *wt, std::ptrdiff_t i) { return wt == nullptr ? 1.0 : wt[i]; }

// The sums in extended precision: the x87 unit's, put in force here
// whatever the caller's setting.
LineSums line_sums(bool about_mean, std::ptrdiff_t n, const double *x, const double *y, const double *wt) {
  const QelExtendedPrecision extended;
  long double sw = 0.0L, sx = 0.0L, sy = 0.0L;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const long double w = weight_of(wt, i);
    sw += w;
    sx += w * x[i];
    sy += w * y[i];
  }
  LineSums s;
  s.w = static_cast<double>(sw);
  const long double xc = about_mean ? sx / sw : 0.0L;
  const long double yc = about_mean ? sy / sw : 0.0L;
  long double sxx = 0.0L, sxy = 0.0L, syy = 0.0L;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const long double w = weight_of(wt, i);
    const long double dx = x[i] - xc;
    const long double dy = y[i] - yc;
    sxx += w * dx * dx;
    sxy += w * dx * dy;
    syy += w * dy * dy;
  }
  s.xbar = static_cast<double>(xc);
  s.ybar = static_cast<double>(yc);
  s.sxx = static_cast<double>(sxx);
  s.sxy = static_cast<double>(sxy);
  s.syy = static_cast<double>(syy);
  return s;
}

// The weighted residual sum of squares about the line, in extended
// precision as the sums above.
double residual_sum_of_squares(std::ptrdiff_t n, const double *x, const double *y, const double *wt,
                               double intercept, double slope) {
  const QelExtendedPrecision extended;
  long double sum = 0.0L;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const long double e = y[i] - intercept - static_cast<long double>(slope) * x[i];
    sum += weight_of(wt, i) * e * e;
  }
  return static_cast<double>(sum);
}

// The checks of mean and n that the two routines share.
bool line_checks(QelErrorRecord *fail, const char *routine, Qel_CentringKind mean, int n) {
  if (!qel_enum_in(fail, routine, "mean", mean, {Qel_AboutMean, Qel_AboutZero})) return false;
  const bool about_mean = mean == Qel_AboutMean;
  if (!qel_int_at_least(fail, routine, "n", n, about_mean ? 2 : 1, about_mean ? "2" : "1")) return false;
  return true;
}

// A confidence level below 1 and above 0; a NaN fails the second test.
bool level_valid(QelErrorRecord *fail, const char *routine, const char *name, double level) {
  return qel_check<QE_REAL_ARG_GE>(!(level >= 1.0), fail, routine, name, "1.0", name, level) &&
         qel_real_above(fail, routine, name, level, 0.0, "0.0");
}

// The weights: none negative or NaN, enough of them positive.
bool weight_checks(QelErrorRecord *fail, const char *routine, bool about_mean, int n, const double *wt) {
  if (wt == nullptr) return true;
  std::ptrdiff_t positive = 0;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (!qel_weight_valid(wt[i])) {
      qel_report<QE_NEG_WEIGHT>(fail, routine);
      return false;
    }
    if (wt[i] > 0.0) ++positive;
  }
  return qel_check<QE_WT_LOW>(positive >= (about_mean ? 2 : 1), fail, routine);
}

// The residual degrees of freedom with weights: W - 2 or W - 1, refused
// (QE_SW_LOW) when not positive.
bool weighted_dof(QelErrorRecord *fail, const char *routine, bool about_mean, double w, double *dof) {
  const double lost = about_mean ? 2.0 : 1.0;
  if (!(w > lost)) {
    qel_report<QE_SW_LOW>(fail, routine);
    return false;
  }
  *dof = w - lost;
  return true;
}

}  // namespace

extern "C" void g02cac(Qel_CentringKind mean, int n, const double x[], const double y[], const double wt[],
                       double *a, double *b, double *se_a, double *se_b, double *rsq, double *rss, double *df,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02cac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"},
                         {y, "y"},
                         {a, "a"},
                         {b, "b"},
                         {se_a, "se_a"},
                         {se_b, "se_b"},
                         {rsq, "rsq"},
                         {rss, "rss"},
                         {df, "df"}}) ||
      !line_checks(fail, kName, mean, n))
    return;
  const bool about_mean = mean == Qel_AboutMean;
  if (!weight_checks(fail, kName, about_mean, n, wt)) return;
  const std::ptrdiff_t nn = n;
  const LineSums s = line_sums(about_mean, nn, x, y, wt);
  if (!(s.sxx != 0.0 && s.syy != 0.0) || std::isnan(s.sxx) || std::isnan(s.syy)) {
    qel_report<QE_X_OR_Y_IDEN>(fail, kName);
    return;
  }
  const double slope = s.sxy / s.sxx;
  const double intercept = about_mean ? s.ybar - slope * s.xbar : 0.0;
  *b = slope;
  if (about_mean) *a = intercept;
  double dof = 0.0;
  if (wt != nullptr) {
    if (!weighted_dof(fail, kName, about_mean, s.w, &dof)) {
      *df = 0.0;
      return;
    }
    *df = dof;
  } else {
    dof = static_cast<double>(nn - (about_mean ? 2 : 1));
    *df = dof;
    if (dof == 0.0) {
      qel_report<QE_ZERO_DOF_RESID>(fail, kName);
      return;
    }
  }
  const double r = residual_sum_of_squares(nn, x, y, wt, intercept, slope);
  *rss = r;
  *rsq = (s.syy - r) / s.syy;
  *se_b = std::sqrt(r / dof / s.sxx);
  if (about_mean) *se_a = std::sqrt(r / dof * (1.0 / s.w + s.xbar * s.xbar / s.sxx));
  if (!(r != 0.0) || std::isnan(r)) {
    qel_report<QW_RSS_EQ_ZERO>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

extern "C" void g02cbc(Qel_CentringKind mean, int n, const double x[], const double y[], const double wt[],
                       double clm, double clp, double yhat[], double mean_lo[], double mean_hi[], double pred_lo[],
                       double pred_hi[], double h[], double res[], double *rms, QelErrorRecord *fail) {
  constexpr const char *kName = "g02cbc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"},
                         {y, "y"},
                         {yhat, "yhat"},
                         {mean_lo, "mean_lo"},
                         {mean_hi, "mean_hi"},
                         {pred_lo, "pred_lo"},
                         {pred_hi, "pred_hi"},
                         {h, "h"},
                         {res, "res"},
                         {rms, "rms"}}) ||
      !line_checks(fail, kName, mean, n) || !level_valid(fail, kName, "clm", clm) ||
      !level_valid(fail, kName, "clp", clp))
    return;
  const bool about_mean = mean == Qel_AboutMean;
  if (!weight_checks(fail, kName, about_mean, n, wt)) return;
  const std::ptrdiff_t nn = n;
  const LineSums s = line_sums(about_mean, nn, x, y, wt);
  if (!(s.sxx != 0.0) || std::isnan(s.sxx)) {
    qel_report<QE_X_IDEN>(fail, kName);
    return;
  }
  const double slope = s.sxy / s.sxx;
  const double intercept = about_mean ? s.ybar - slope * s.xbar : 0.0;
  long double sum = 0.0L;
  {
    const QelExtendedPrecision extended;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      yhat[i] = intercept + slope * x[i];
      res[i] = y[i] - yhat[i];
      sum += weight_of(wt, i) * static_cast<long double>(res[i]) * res[i];
    }
  }
  const double rss = static_cast<double>(sum);
  // 1/W + (x - xbar)^2 / Sxx about the means, x^2 / Sxx about zero.
  const auto leverage = [&](std::ptrdiff_t i) {
    const double d = x[i] - s.xbar;
    return about_mean ? 1.0 / s.w + d * d / s.sxx : d * d / s.sxx;
  };
  double dof = 0.0;
  if (wt != nullptr) {
    if (!weighted_dof(fail, kName, about_mean, s.w, &dof)) return;
  } else {
    dof = static_cast<double>(nn - (about_mean ? 2 : 1));
    if (dof == 0.0) {
      // The line passes through every observation and leaves no degrees of
      // freedom for the limits or the mean square: the fit and the
      // leverages are returned, and the failure said.
      for (std::ptrdiff_t i = 0; i < nn; ++i) h[i] = leverage(i);
      qel_report<QE_ZERO_DOF_RESID>(fail, kName);
      return;
    }
  }
  const double ms = rss / dof;
  *rms = ms;
  const double sd = std::sqrt(ms);
  QelErrorRecord local{};
  const double tm = g01fbc(Qel_TwoTailConfid, clm, dof, &local);
  local = QelErrorRecord{};
  const double tp = g01fbc(Qel_TwoTailConfid, clp, dof, &local);
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    const double hh = leverage(i);
    const double dm = sd * std::sqrt(hh) * tm;
    const double dp = tp * std::sqrt(hh + 1.0) * sd;
    mean_lo[i] = yhat[i] - dm;
    mean_hi[i] = yhat[i] + dm;
    pred_lo[i] = yhat[i] - dp;
    pred_hi[i] = yhat[i] + dp;
    h[i] = weight_of(wt, i) * hh;
  }
  if (!(ms != 0.0) || std::isnan(ms)) {
    qel_report<QW_RMS_EQ_ZERO>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}
