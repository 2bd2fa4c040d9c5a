// Shapiro and Wilk's W test of Normality with Royston's approximations:
// the coefficients of W from exact values for small samples and from
// approximate Normal scores above, and the significance level from
// polynomial fits in the sample size.
#include <array>
#include <cmath>

#include "basicstats/internal.h"
#include "basicstats/sample_data.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/polynomials.h"
#include "foundation/report.h"
#include "specfun/qel_specfun.h"

namespace {

// Coefficients, lowest power first, of the transformation to Normality.
constexpr std::array<double, 3> kLambdaSmall = {0.118898, 0.133414, 0.327907};
constexpr std::array<double, 4> kLogMuSmall = {-0.37542, -0.492145, -1.124332, -0.199422};
constexpr std::array<double, 4> kLogSigmaSmall = {-3.15805, 0.729399, 3.01855, 1.558776};
constexpr std::array<double, 6> kLambdaLarge = {0.480385, 0.318828, 0.0, -0.0241665, 0.00879701, 0.002989646};
constexpr std::array<double, 6> kLogMuLarge = {-1.91487,    -1.37888,    -0.04183209,
                                               0.1066339,   -0.03513666, -0.01504614};
constexpr std::array<double, 7> kLogSigmaLarge = {-3.73538,   -1.015807,   -0.331885,  0.1773538,
                                                  -0.01638782, -0.03215018, 0.003852646};

// Samples of 4 to 6: limits of w1 and the fits below 1.4 (in w1) and from
// 1.4 (in ln w1), padded with zeros.
struct SmallSampleFit {
  double lower, upper;
  std::array<double, 5> below;
  std::array<double, 5> above;
  int above_terms;
};

constexpr SmallSampleFit kSmallFits[3] = {
    {-3.8, 8.6, {-1.26233, 1.87969, 0.0649583, -0.0475604, -0.0139682}, {-0.287696, 1.78953, -0.180114, 0, 0}, 3},
    {-3.0, 5.8, {-2.28135, 2.26186, 0.0, 0.0, -0.00865763}, {-1.63638, 5.60924, -3.63738, 1.08439, 0}, 4},
    {-1.0, 5.4, {-3.30623, 2.76287, -0.83484, 1.20857, -0.50759}, {-5.991908, 21.04575, -24.58061, 13.78661, -2.835295}, 5},
};

template <std::size_t N>
double poly(const std::array<double, N> &c, double t, std::size_t terms = N) {
  double r = c[terms - 1];
  for (std::size_t k = terms - 1; k-- > 0;) r = r * t + c[k];
  return r;
}

constexpr double kArcScale = 1.90985932;  // 6/pi
constexpr double kArcShift = 1.04719755;  // pi/3

}  // namespace

using namespace qel;

extern "C" void g01ddc(int n, const double x[], int calc_wts, double a[], double *w, double *pw,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01ddc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {a, "a"}, {w, "w"}, {pw, "pw"}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;
  if (!qel_int_at_most(fail, kName, "n", n, 2000, "2000")) return;
  bool all_equal = true;
  for (int i = 2; i <= n && all_equal; ++i)
    if (x[i - 2] != x[i - 1]) all_equal = false;
  if (all_equal) {
    qel_report<QE_ALL_ELEMENTS_EQUAL>(fail, kName, "x");
    return;
  }
  // A NaN has no place in the order: the direction comes from the first
  // and last values that are not NaN, and each value is checked against
  // the last one before it that is not NaN.  W then is NaN.
  int first = 0, last = n - 1;
  while (first < last && std::isnan(x[first])) ++first;
  while (last > first && std::isnan(x[last])) --last;
  const bool ascending = x[first] < x[last];
  double previous = x[0];
  // The sum of squared deviations in one pass, carried in double-double so
  // that data far from 0 relative to their spread keep their digits.
  CentralSums sums(x[0], 1.0);
  for (int i = 2; i <= n; ++i) {
    const double v = x[i - 1];
    if (ascending ? v < previous : previous < v) {
      qel_report<QE_NON_MONOTONIC>(fail, kName, "x", "x", i - 1, v);
      return;
    }
    if (!std::isnan(v)) previous = v;
    sums.add(v, 1.0, 0.0);
  }
  const double ss = sums.s2();

  const int m = n / 2;
  if (calc_wts != 0) {
    if (n == 3) {
      a[0] = 0.70710678;
    } else if (n == 4) {
      a[0] = 0.6869;
      a[1] = 0.1678;
    } else if (n == 5) {
      a[0] = 0.6647;
      a[1] = 0.2412;
    } else if (n == 6) {
      a[0] = 0.6431;
      a[1] = 0.2806;
      a[2] = 0.0875;
    } else {
      QelErrorRecord local{};
      local.print = 0;
      g01dbc(n, a, &local);
      if (local.code != 0) {
        qel_report<QE_INTERNAL_ERROR>(fail, kName);
        return;
      }
      for (int j = 0; j < m; ++j) a[j] = -a[j];
      double sstar = 0.0;
      for (int j = 1; j < m; ++j) sstar += a[j] * a[j];
      sstar *= 8.0;
      const double nu = n > 20 ? n : n - 1.0;
      const double a1sq = math::exp(math::log(6.0 * nu + 7.0) - math::log(6.0 * nu + 13.0) +
                                   0.5 * (1.0 + (nu - 2.0) * math::log(nu + 1.0) - (nu - 1.0) * math::log(nu + 2.0)));
      const double a1star = sstar / (1.0 / a1sq - 2.0);
      const double t = std::sqrt(sstar + 2.0 * a1star);
      a[0] = std::sqrt(a1star) / t;
      for (int j = 1; j < m; ++j) a[j] = 2.0 * a[j] / t;
    }
  }
  // The smallest W the coefficients allow.
  const double eps = a[0] * a[0] / (1.0 - 1.0 / n);

  double p = 1.0;
  double num = 0.0;
  for (int i = 1; i <= m; ++i) num += a[i - 1] * (x[n - i] - x[i - 1]);
  double wv = num * num / ss;
  if (std::isnan(wv)) {
    p = wv;  // NaN in the sample, or an infinite value (W is inf / inf)
  } else if (wv >= 1.0) {
    wv = 1.0;
  } else if (n <= 6) {
    if (wv <= eps) {
      p = 0.0;
    } else if (n == 3) {
      p = kArcScale * (math::asin(std::sqrt(wv)) - kArcShift);
    } else {
      const SmallSampleFit &fit = kSmallFits[n - 4];
      const double w1 = math::log((wv - eps) / (1.0 - wv));
      if (w1 < fit.lower) {
        p = 0.0;
      } else if (!(w1 >= 1.4 && w1 > fit.upper)) {
        const double y =
            w1 < 1.4 ? math::exp(poly(fit.below, w1)) : math::exp(math::exp(poly(fit.above, math::log(w1), fit.above_terms)));
        p = kArcScale * (math::asin(std::sqrt((y + 0.75) / (1.0 + y))) - kArcShift);
      }
    }
  } else {
    double lambda, mu, sigma;
    if (n <= 20) {
      const double t = math::log(static_cast<double>(n)) - 3.0;
      lambda = poly(kLambdaSmall, t);
      mu = math::exp(poly(kLogMuSmall, t));
      sigma = math::exp(poly(kLogSigmaSmall, t));
    } else {
      const double t = math::log(static_cast<double>(n)) - 5.0;
      lambda = poly(kLambdaLarge, t);
      mu = math::exp(poly(kLogMuLarge, t));
      sigma = math::exp(poly(kLogSigmaLarge, t));
    }
    const double z = (math::pow(1.0 - wv, lambda) - mu) / sigma;
    p = s15acc(z);
  }
  *w = wv;
  *pw = p;
  qel_report_success(kName, fail);
}
