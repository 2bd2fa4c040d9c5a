// g07cac: the two-sample t test and confidence interval from the samples'
// sizes, means and standard deviations.  g07ddc: trimmed and Winsorised
// means of a sample with estimates of their variances.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "nonparam/g07/qel_g07.h"
#include "support/ranking/qel_sorting.h"

using namespace qel;

extern "C" void g07cac(Qel_TailKind tail, Qel_PopVariance equal, int nx, int ny, double xmean, double ymean,
                       double xstd, double ystd, double clevel, double *t, double *df, double *prob, double *dl,
                       double *du, QelErrorRecord *fail) {
  constexpr const char *kName = "g07cac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{t, "t"}, {df, "df"}, {prob, "prob"}, {dl, "dl"}, {du, "du"}}) ||
      !qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail, Qel_TwoTail}) ||
      !qel_enum_in(fail, kName, "equal", equal, {Qel_PopVarEqual, Qel_PopVarNotEqual}) ||
      !qel_int_at_least(fail, kName, "nx", nx, 2, "2") || !qel_int_at_least(fail, kName, "ny", ny, 2, "2") ||
      !qel_real_above(fail, kName, "xstd", xstd, 0.0, "0.0") ||
      !qel_real_above(fail, kName, "ystd", ystd, 0.0, "0.0") ||
      !qel_real_above(fail, kName, "clevel", clevel, 0.0, "0.0") ||
      !qel_real_below(fail, kName, "clevel", clevel, 1.0, "1.0"))
    return;
  // The sizes in floating point: their sum and product do not fit 32 bits
  // for large samples.
  const double mx = nx;
  const double my = ny;
  // The standard deviations are squared over the larger of them, so that
  // no square overflows or underflows where se is representable; the
  // degrees of freedom do not depend on that factor.
  const double scale = std::max(xstd, ystd);
  const double sx = xstd == scale ? 1.0 : xstd / scale;  // exact, and 1 for an infinite one
  const double sy = ystd == scale ? 1.0 : ystd / scale;
  double se;
  double nu;
  if (equal == Qel_PopVarEqual) {
    nu = mx + my - 2.0;
    se = scale * std::sqrt((sx * sx * (mx - 1.0) + sy * sy * (my - 1.0)) / nu * (mx + my) / (mx * my));
  } else {
    const double u = sx * sx / mx;
    const double v = sy * sy / my;
    se = scale * std::sqrt(u + v);
    nu = (u + v) * (u + v) / (v * v / (my - 1.0) + u * u / (mx - 1.0));
  }
  // Means of opposite signs near the overflow threshold: the difference
  // is carried halved, t and the limits formed from the half.
  const double half = 0.5 * xmean - 0.5 * ymean;
  const bool halved = std::isinf(xmean - ymean) && std::isfinite(half);
  const double d = halved ? half : xmean - ymean;
  *t = halved ? d / se * 2.0 : d / se;
  *df = nu;
  // The Student t routines report into a silent record of this call.
  QelErrorRecord local{};
  *prob = g01ebc(tail == Qel_TwoTail ? Qel_TwoTailSignif : tail, *t, nu, &local);
  double q = 0.0;
  if (local.code == 0) q = g01fbc(Qel_TwoTailConfid, clevel, nu, &local);
  if (local.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  if (halved) {
    *dl = (d - q * (0.5 * se)) * 2.0;
    *du = (d + q * (0.5 * se)) * 2.0;
  } else {
    *dl = d - q * se;
    *du = d + q * se;
  }
  qel_report_success(kName, fail);
}

extern "C" void g07ddc(int n, const double x[], double alpha, double *tmean, double *wmean, double *tvar,
                       double *wvar, int *k, double sx[], QelErrorRecord *fail) {
  constexpr const char *kName = "g07ddc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n > 0},
                         {tmean, "tmean"},
                         {wmean, "wmean"},
                         {tvar, "tvar"},
                         {wvar, "wvar"},
                         {k, "k"},
                         {sx, "sx", n > 0}}) ||
      !qel_int_at_least(fail, kName, "n", n, 2, "2") ||
      // alpha >= 0.5 is refused first; NaN goes on to fail the second check.
      !qel_check<QE_REAL_ARG_GE>(!(alpha >= 0.5), fail, kName, "alpha", "0.5", "alpha", alpha) ||
      !qel_real_at_least(fail, kName, "alpha", alpha, 0.0, "0.0"))
    return;
  std::memcpy(sx, x, static_cast<std::size_t>(n) * sizeof(double));
  QelErrorRecord sort_fail{};
  m01cac(sx, n, Qel_Ascending, &sort_fail);
  if (sort_fail.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  // alpha < 0.5, so alpha n < n/2 and at least one value is kept.
  const int trimmed = static_cast<int>(alpha * n);
  *k = trimmed;
  const double nn = n;
  const double kk = trimmed;
  const int first = trimmed;
  const int last = n - 1 - trimmed;
  double sum = 0.0;
  for (int i = first; i <= last; ++i) sum += sx[i];
  // A NaN has no rank: which values are trimmed is unknown, so every
  // estimate is NaN, whether or not the sort left it among the kept ones.
  bool unknown = false;
  for (int i = 0; i < n; ++i) unknown = unknown || std::isnan(x[i]);
  if (unknown) sum = std::nan("");
  const double tm = sum / (nn - 2.0 * kk);
  const double wm = (sum + kk * (sx[first] + sx[last])) / nn;
  *tmean = tm;
  *wmean = wm;
  if (n - 2 * trimmed == 1) {
    *tvar = unknown ? sum : 0.0;
    *wvar = unknown ? sum : 0.0;
  } else {
    // The Winsorised sums of squares about each mean, divided by n^2.
    double a = 0.0;
    double b = 0.0;
    for (int i = first; i <= last; ++i) {
      a += (sx[i] - tm) * (sx[i] - tm);
      b += (sx[i] - wm) * (sx[i] - wm);
    }
    a += kk * ((sx[first] - tm) * (sx[first] - tm) + (sx[last] - tm) * (sx[last] - tm));
    b += kk * ((sx[first] - wm) * (sx[first] - wm) + (sx[last] - wm) * (sx[last] - wm));
    *tvar = a / (nn * nn);
    *wvar = b / (nn * nn);
  }
  qel_report_success(kName, fail);
}
