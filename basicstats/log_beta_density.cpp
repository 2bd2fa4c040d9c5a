// The Stirling remainder S(x) = ln Gamma(x + 1) - x ln x + x, ln(1 + x)
// through Carlson's RC, and the logarithm of the beta density term built
// from them by a saddle-point split, each in three forms: with a failure
// indicator, without one (_plain) and with every argument by reference (_f).
#include <cmath>

#include "basicstats/internal.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"
#include "support/innerprod/qel_innerprod.h"
#include "support/services.h"

namespace qel {
namespace {

// Below this point S(x) comes from ln Gamma: the seven-term asymptotic
// series is still far from converged there (its error is about 4e-7 just
// above 2, 1e-9 at 3, 1e-12 at 5), and only reaches rounding level near 7.
constexpr double kStirlingSeriesFrom = 8.0;

// The asymptotic series of S(x) for large x, 2 pi as each form holds it.
double stirling_series(double x, double two_pi) {
  const double y = 1.0 / (x * x);
  double s = 0.00641025641025641;
  s = s * y - 0.0019175269175269176;
  s = s * y + 0.0008417508417508417;
  s = s * y - 0.0005952380952380953;
  s = s * y + 0.0007936507936507937;
  s = s * y - 0.002777777777777778;
  s = s * y + 0.08333333333333333;
  return 0.5 * math::log(two_pi * x) + s / x;
}

// The three forms differ only in their services; one body serves them.
// LnGamma(v, &failed), Log1p(v, &failed), Dot(a, b, x, &failed) -> D.
template <class LnGamma>
double stirling(double x, double two_pi, LnGamma lngamma, bool *failed) {
  if (x == 0.0) return 0.0;
  if (x > kStirlingSeriesFrom) return stirling_series(x, two_pi);
  return lngamma(x + 1.0, failed) + x - x * math::log(x);
}

template <class RC>
double log1p_rc(double x, RC rc, bool *failed) {
  if (x >= 1.0) return math::log(1.0 + x);
  const double h = 1.0 + x / 2.0;
  return x * rc(h * h, 1.0 + x, failed);
}

template <class Stirling, class Log1p, class Dot>
bool log_beta_density(double x, double a, double b, double *out, Stirling s, Log1p log1p, Dot dot) {
  bool failed = false;
  const double d = dot(a, b, x, &failed);
  if (failed) return false;
  const double ab = a + b;
  double f, e;
  if (d >= 0.0) {
    f = log1p(d / a, &failed);
    if (failed) return false;
    e = -log1p(d / ((1.0 - x) * ab), &failed);
  } else {
    f = -log1p(-d / (ab * x), &failed);
    if (failed) return false;
    e = log1p(-d / b, &failed);
  }
  if (failed) return false;
  const double sab = s(ab, &failed);
  if (failed) return false;
  const double sa = s(a, &failed);
  if (failed) return false;
  const double sb = s(b, &failed);
  if (failed) return false;
  *out = math::log(ab) + sab - sa - sb + (a - 1.0) * f + (b - 1.0) * e;
  return true;
}

// The services of the by-value forms, through local error records.
struct LogBetaValueFlavour : ValueFlavour {
  static double lngamma(double x, bool *failed) {
    QelErrorRecord local{};
    const double r = s14abc(x, &local);
    if (local.code != 0) *failed = true;
    return r;
  }

  static double rc(double x, double y, bool *failed) {
    QelErrorRecord local{};
    const double r = s21bac(x, y, &local);
    if (local.code != 0) *failed = true;
    return r;
  }

  // D = (a + b) x - a as the inner product of {a, b} and {x, x} plus -a.
  static double dot(double a, double b, double x, bool *failed) {
    const double va[2] = {a, b};
    const double vb[2] = {x, x};
    double d1 = 0.0, d2 = 0.0;
    QelErrorRecord local{};
    x03aac(va, 2, vb, 2, 2, 1, 1, -a, 0.0, &d1, &d2, 0, &local);
    if (local.code != 0) *failed = true;
    return d1;
  }
};

// The services of the by-reference form: local coded records, failure
// value 0.
struct LogBetaRefFlavour : RefFlavour {
  static double lngamma(double x, bool *failed) {
    QelCodedError errbuf = {};
    int ifail = 0;
    const double r = S14ABF(&x, errbuf, kCodedErrorLength, &ifail);
    if (ifail != 0) *failed = true;
    return r;
  }

  static double rc(double x, double y, bool *failed) {
    QelCodedError errbuf = {};
    int ifail = 0;
    const double r = S21BAF(&x, &y, errbuf, kCodedErrorLength, &ifail);
    if (ifail != 0) *failed = true;
    return r;
  }

  static double dot(double a, double b, double x, bool *failed) {
    const double va[2] = {a, b};
    const double vb[2] = {x, x};
    const int size = 2, n = 2, step = 1, sw = 0;
    const double c1 = -a, c2 = 0.0;
    double d1 = 0.0, d2 = 0.0;
    QelCodedError errbuf = {};
    int ifail = 0;
    X03AAF(va, &size, vb, &size, &n, &step, &step, &c1, &c2, &d1, &d2, &sw, errbuf, kCodedErrorLength, &ifail);
    if (ifail != 0) *failed = true;
    return d1;
  }
};

// 2 pi as the form with the failure indicator holds it.
constexpr double kTwoPi = 6.283185307179586;

// The log density of the forms without a failure indicator: a service that
// fails is passed over and the computation goes on.
template <class F>
void log_beta_density_unchecked(double x, double a, double b, double *out) {
  const double two_pi = 2.0 * F::pi();
  log_beta_density(
      x, a, b, out,
      [two_pi](double v, bool *) {
        bool ignored = false;
        return stirling(v, two_pi, F::lngamma, &ignored);
      },
      [](double v, bool *) {
        bool ignored = false;
        return log1p_rc(v, F::rc, &ignored);
      },
      [](double a_, double b_, double x_, bool *) {
        bool ignored = false;
        return F::dot(a_, b_, x_, &ignored);
      });
}

}  // namespace

double qel_stirling_remainder(double x, int *ifail) {
  bool failed = false;
  const double r = stirling(x, kTwoPi, LogBetaValueFlavour::lngamma, &failed);
  *ifail = failed ? 74 : 0;
  return r;
}

double qel_stirling_remainder_plain(double x) {
  bool failed = false;
  return stirling(x, 2.0 * LogBetaValueFlavour::pi(), LogBetaValueFlavour::lngamma, &failed);
}

double qel_stirling_remainder_f(const double *x) {
  bool failed = false;
  return stirling(*x, 2.0 * LogBetaRefFlavour::pi(), LogBetaRefFlavour::lngamma, &failed);
}

double qel_log1p_rc(double x, int *ifail) {
  bool failed = false;
  const double r = log1p_rc(x, LogBetaValueFlavour::rc, &failed);
  *ifail = failed ? 74 : 0;
  return r;
}

double qel_log1p_rc_plain(double x) {
  bool failed = false;
  return log1p_rc(x, LogBetaValueFlavour::rc, &failed);
}

double qel_log1p_rc_f(const double *x) {
  bool failed = false;
  return log1p_rc(*x, LogBetaRefFlavour::rc, &failed);
}

void qel_log_beta_density(double x, double a, double b, double *out, int *ifail) {
  *ifail = 0;
  const bool ok = log_beta_density(
      x, a, b, out, [](double v, bool *f) { return stirling(v, kTwoPi, LogBetaValueFlavour::lngamma, f); },
      [](double v, bool *f) { return log1p_rc(v, LogBetaValueFlavour::rc, f); }, LogBetaValueFlavour::dot);
  if (!ok) *ifail = 74;
}

void qel_log_beta_density_plain(double x, double a, double b, double *out) {
  log_beta_density_unchecked<LogBetaValueFlavour>(x, a, b, out);
}

void qel_log_beta_density_f(const double *x, const double *a, const double *b, double *out) {
  log_beta_density_unchecked<LogBetaRefFlavour>(*x, *a, *b, out);
}

}  // namespace qel
