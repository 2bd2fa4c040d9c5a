// The regularised incomplete gamma functions P(a, x) and Q(a, x) = 1 - P:
// the public routine s14bac, its by-reference twin S14BAF and their
// helpers.
//
// Method, by region of (a, x):
//   - near the transition x = a (a >= 20, 0.7a <= x <= 1.4a): Temme's
//     uniform asymptotic expansion in erfc;
//   - a above alpha(x): the power series for P;
//   - otherwise x > 1.5: a continued fraction for Q;
//   - otherwise (small x): Q from Gamma(a) - x^a/a plus a series, with
//     1/Gamma(1 + a) from its Maclaurin series when a <= 0.5.
// Both flavours share the method, constants and tables; they differ in the
// machine constants, the gamma, log-gamma and erfc they call, and in how
// they report failures.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/gamma_tables.h"
#include "specfun/internal.h"

namespace qel {
namespace {

constexpr int kMaxIterations = 600;
constexpr double kSqrt2Pi = 2.5066282746310007;

// How the shared computation ended.
enum class IncGammaOutcome { kValue, kBadA, kBadX, kNoConvergence };

double mu_minus_log1p(double mu) {
  if (mu > 0.0) return mu * mu * qel_horner_low_first(tables::kMuLog1pP1, 4.0 * mu - 1.0);
  return mu * mu * qel_horner_low_first(tables::kMuLog1pP2, 4.0 * mu + 1.0);
}

double correction_sum(double eta, double a, double tol) {
  const auto &d = tables::kIncGammaD;
  std::array<double, 26> b{};
  b[24] = d[24];
  b[25] = d[25];
  for (int k = 23; k >= 0; --k) b[k] = d[k] + (k + 2) * b[k + 2] / a;
  double sum = b[0];
  double h = eta;
  for (int i = 1; i <= 25; ++i) {
    const double term = h * b[i];
    sum += term;
    if (std::fabs(term / sum) < tol) break;
    h *= eta;
  }
  return sum / (1.0 + b[1] / a);
}

// P (want_p != 0) or Q by the uniform expansion, with the erfc of the
// flavour.
template <class Erfc>
double uniform_expansion(double a, double x, int want_p, double tol, double ln_safe_min, Erfc erfc) {
  const double l = want_p != 0 ? -1.0 : 1.0;
  const double mu = (x - a) / a;
  double g = a * mu_minus_log1p(mu);
  if (g < 0.0) g = 0.0;
  double eta = std::sqrt(2.0 * g / a);
  double s = std::sqrt(g);
  if (x < a) {
    eta = -eta;
    s = -s;
  }
  const double r = 0.5 * erfc(l * s);
  if (-g < ln_safe_min) return r;
  const double c = correction_sum(eta, a, tol);
  return r + math::exp(-g) * c * l / (std::sqrt(a) * kSqrt2Pi);
}

// What the two flavours supply to the shared computation besides their
// machine constants: the routines each flavour calls, and the Stirling
// correction of its log-gamma routine: ln Gamma(a + 1) = (a + 0.5) ln a - a
// + ln sqrt(2 pi) + C(450/a^2 - 1)/a for a > 15, C(e)/a left out above the
// routine's limit, as the routine does.
struct IncGammaValueFlavour : ValueFlavour {
  static double ln_sqrt_2pi() { return kLnSqrt2PiByValue; }
  static double stirling_correction(double a) { return qel_lgamma_correction(a); }
  // ln Gamma(a + 1) as s14abc computes it, quietly; sets too_large when y
  // is beyond its range.
  static double lgamma(double y, bool &too_large) {
    LgammaOutcome outcome = LgammaOutcome::kValue;
    const double v = qel_lgamma_checked(y, &outcome);
    too_large = outcome == LgammaOutcome::kTooLarge;
    return v;
  }
  static double gamma(double y) {
    QelErrorRecord local{};
    return s14aac(y, &local);
  }
  static double uniform(double a, double x, int want_p, double t, double l) {
    return qel_incgamma_uniform(a, x, want_p, t, l);
  }
};

struct IncGammaRefFlavour : RefFlavour {
  static double ln_sqrt_2pi() { return kLnSqrt2PiByRef; }
  static double stirling_correction(double a) { return qel_lgamma_correction_f(a); }
  // The same as S14ABF computes it.
  static double lgamma(double y, bool &too_large) {
    LgammaOutcome outcome = LgammaOutcome::kValue;
    const double v = qel_lgamma_checked_f(y, &outcome);
    too_large = outcome == LgammaOutcome::kTooLarge;
    return v;
  }
  static double gamma(double y) {
    QelCodedError record = {};
    int ifail = -1;
    return S14AAF(&y, record, kCodedErrorLength, &ifail);
  }
  static double uniform(double a, double x, int want_p, double t, double l) {
    return qel_incgamma_uniform_f(&a, &x, &want_p, &t, &l);
  }
};

// a ln(x/a) + (a - x) = -a (mu - ln(1 + mu)), mu = (x - a)/a, formed without
// the cancellation of its two terms: for |mu| <= 1/2, x - a is exact and
// mu - ln(1 + mu) comes from its polynomial; otherwise the terms differ
// enough, and ln(x/a) is taken with the remainder of the division x/a.
double scaled_power_exponent(double a, double x) {
  const double d = x - a;
  if (std::fabs(d) <= 0.5 * a) return -a * mu_minus_log1p(d / a);
  const double r = x / a;
  double ln_r = math::log(r);
  if (r >= DBL_MIN) ln_r += std::fma(-r, a, x) / a / r;  // x/a = r + (x - r a)/a
  return a * ln_r + (a - x);
}

// a ln x - x - ln Gamma(a + 1) for the power series and the continued
// fraction.  Its terms grow like a ln a while their sum can be far smaller
// (near x = a, about -ln sqrt(2 pi a)), so for a > 15 it is formed as
// a ln(x/a) + (a - x) (above)
// less the small remainder 0.5 ln a + ln sqrt(2 pi) + C/a of Stirling's
// formula, with the correction C/a of the flavour's own log-gamma routine.
// lg = ln Gamma(a + 1) as that routine gives it.
template <class F>
double log_power_term(double a, double x, double lx, double lg) {
  if (a <= 15.0) return a * lx - x - lg;
  const double stirling_rest = 0.5 * math::log(a) + F::ln_sqrt_2pi() + F::stirling_correction(a);
  return scaled_power_exponent(a, x) - stirling_rest;
}

template <class F>
IncGammaOutcome incomplete_gamma(double a, double x, double tol, double &p, double &q) {
  p = 0.0;
  q = 0.0;
  // Written so that a NaN fails the check of its argument.
  if (!(a > 0.0)) return IncGammaOutcome::kBadA;
  if (!(x >= 0.0)) return IncGammaOutcome::kBadX;
  // The limits at infinity: every finite shape has all of its mass below
  // x = +inf (P = 1), and an infinite shape has none below any finite x
  // (P = 0).  Both infinite leaves P undefined: that is the shape's fault,
  // since x = +inf is a proper end point for every finite shape, so it
  // fails the check of a.
  if (std::isinf(a) && std::isinf(x)) return IncGammaOutcome::kBadA;
  if (x == 0.0 || std::isinf(a)) {
    q = 1.0;
    return IncGammaOutcome::kValue;
  }
  if (std::isinf(x)) {
    p = 1.0;
    return IncGammaOutcome::kValue;
  }
  double t = std::fmax(F::precision(), 1e-18);
  if (t < tol && tol <= 1.0) t = tol;
  const double ln_safe_min = math::log(F::safe());

  // Transition region: the uniform expansion for the smaller of P and Q.
  if (a >= 20.0 && x >= 0.7 * a && 0.7142857142857143 * x <= a) {
    if (x < a) {
      p = F::uniform(a, x, 1, t, ln_safe_min);
      q = 1.0 - p;
    } else {
      q = F::uniform(a, x, 0, t, ln_safe_min);
      p = 1.0 - q;
    }
    return IncGammaOutcome::kValue;
  }

  const double lx = math::log(x);
  const double alpha = x >= 0.25 ? x + 0.25 : math::log(0.5) / lx;
  bool too_large = false;
  const double lg = F::lgamma(a + 1.0, too_large);
  if (too_large) {
    if (x < a) {
      q = 1.0;
    } else {
      p = 1.0;
    }
    return IncGammaOutcome::kValue;
  }

  if (a > alpha) {
    // Power series for P.
    double h = 1.0;
    double g = 1.0;
    bool converged = false;
    for (int i = 1; i <= kMaxIterations; ++i) {
      h = h * x / (a + i);
      g += h;
      if (std::fabs(h) <= g * t) {
        converged = true;
        break;
      }
    }
    if (!converged) return IncGammaOutcome::kNoConvergence;
    const double e = log_power_term<F>(a, x, lx, lg) + math::log(g);
    p = e > ln_safe_min ? math::exp(e) : 0.0;
    q = 1.0 - p;
    return IncGammaOutcome::kValue;
  }

  if (x > 1.5) {
    // Continued fraction for Q.
    const double c = x + 1.0 - a;
    if (c > 1.0 / std::sqrt(F::safe())) {
      p = 1.0;
      return IncGammaOutcome::kValue;
    }
    double pp = (x - 1.0 - a) * c;
    double qq = 4.0 * c;
    double r = 1.0 - a;
    double s = 0.0;
    double rho = 0.0;
    double term = 1.0;
    double sum = 1.0;
    bool converged = false;
    for (int k = 2; k <= kMaxIterations; ++k) {
      s += r;
      pp += qq;
      qq += 8.0;
      r += 2.0;
      rho = (rho + 1.0) * s;
      rho = rho / (pp - rho);
      term *= rho;
      sum += term;
      if (std::fabs(term) <= sum * t) {
        converged = true;
        break;
      }
    }
    if (!converged) return IncGammaOutcome::kNoConvergence;
    const double e = log_power_term<F>(a, x, lx, lg) + math::log(sum * a / c);
    q = e > ln_safe_min ? math::exp(e) : 0.0;
    p = 1.0 - q;
    return IncGammaOutcome::kValue;
  }

  // Small x: Q = (Gamma(a) - gamma(a, x)) / Gamma(a) with
  // u = Gamma(a) - x^a/a.
  double u;
  if (a > 0.5) {
    u = F::gamma(a) - math::pow(x, a) / a;
  } else {
    const double g = qel_horner_low_first(tables::kRecipGammaW, a);
    double s1 = 1.0;
    double term = 1.0;
    const double alx = a * lx;
    bool converged = false;
    for (int j = 2; j <= kMaxIterations; ++j) {
      term = term * alx / j;
      s1 += term;
      if (std::fabs(term) <= s1 * t / 100.0) {
        converged = true;
        break;
      }
    }
    if (!converged) return IncGammaOutcome::kNoConvergence;
    u = -g / (1.0 + a * g) - s1 * lx;
  }
  double pp = a * x;
  double qq = a + 1.0;
  double r = a + 3.0;
  double term = 1.0;
  double s2 = 1.0;
  bool converged = false;
  for (int k = 2; k <= kMaxIterations; ++k) {
    pp += x;
    qq += r;
    r += 2.0;
    term = -pp * term / qq;
    s2 += term;
    if (std::fabs(term) <= s2 * t / 100.0) {
      converged = true;
      break;
    }
  }
  if (!converged) return IncGammaOutcome::kNoConvergence;
  q = a * math::exp(-lg) * (u + math::pow(x, a + 1.0) * s2 / (a + 1.0));
  p = 1.0 - q;
  return IncGammaOutcome::kValue;
}

}  // namespace

double qel_mu_minus_log1p(double mu) { return mu_minus_log1p(mu); }
double qel_mu_minus_log1p_f(const double *mu) { return mu_minus_log1p(*mu); }

double qel_incgamma_correction(double eta, double a, double tol) { return correction_sum(eta, a, tol); }
double qel_incgamma_correction_f(const double *eta, const double *a, const double *tol) {
  return correction_sum(*eta, *a, *tol);
}

double qel_incgamma_uniform(double a, double x, int want_p, double tol, double ln_safe_min) {
  return uniform_expansion(a, x, want_p, tol, ln_safe_min, [](double y) { return s15adc(y); });
}

double qel_incgamma_uniform_f(const double *a, const double *x, const int *want_p, const double *tol,
                              const double *ln_safe_min) {
  return uniform_expansion(*a, *x, *want_p, *tol, *ln_safe_min, [](double y) {
    int ifail = 0;
    return qel_erfc_f(&y, &ifail);
  });
}

namespace {

constexpr WorkerFailure kS14bafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, A .le. 0.0: A =',1PE13.5,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, X .lt. 0.0: X =',1PE13.5,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** Algorithm fails to terminate in ',I4,' iterations.')"},
};

}  // namespace

void S14BAF(const double *a, const double *x, const double *tol, double *p, double *q, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kS14bafFailures> frame("S14BAF", errbuf, errbuf_len);
  switch (incomplete_gamma<IncGammaRefFlavour>(*a, *x, *tol, *p, *q)) {
    case IncGammaOutcome::kValue:
      break;
    case IncGammaOutcome::kBadA:
      frame.fail_message<99999>(*a);
      break;
    case IncGammaOutcome::kBadX:
      frame.fail_message<99998>(*x);
      break;
    case IncGammaOutcome::kNoConvergence:
      frame.fail_message<99997>(kMaxIterations);
      break;
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void s14bac(double a, double x, double tol, double *p, double *q, QelErrorRecord *fail) {
  constexpr const char *kName = "s14bac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{p, "p"}, {q, "q"}})) return;
  double pv = 0.0;
  double qv = 0.0;
  // The computation checks a and x (an infinite pair fails the check of
  // a), as the twin does; its outcome is reported here.
  const IncGammaOutcome outcome = incomplete_gamma<IncGammaValueFlavour>(a, x, tol, pv, qv);
  *p = pv;
  *q = qv;
  switch (outcome) {
    case IncGammaOutcome::kValue:
      qel_report_success(kName, fail);
      return;
    case IncGammaOutcome::kBadA:
      qel_report<QE_REAL_ARG_LE>(fail, kName, "a", "0.0", "a", a);
      return;
    case IncGammaOutcome::kBadX:
      qel_report<QE_REAL_ARG_LT>(fail, kName, "x", "0.0", "x", x);
      return;
    case IncGammaOutcome::kNoConvergence:
      qel_report<QE_ALG_NOT_CONV>(fail, kName, kMaxIterations);
      return;
  }
}
