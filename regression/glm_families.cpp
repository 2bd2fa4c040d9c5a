// Generalised linear models: the error families the fitting engine is
// given (deviance terms and variance factors of the normal, Poisson, gamma
// and binomial distributions) and the binomial family's own links and
// starting values.
#include <cmath>
#include <cstddef>

#include "basicstats/qel_basicstats.h"
#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "regression/internal_glm.h"
#include "specfun/qel_specfun.h"

namespace qel {

namespace {

// An observation that takes no part in a binomial fit: a zero total, or a
// zero prior weight.
bool binomial_left_out(const double *wt, int nw, int n, const double *t, std::ptrdiff_t i) {
  // Zero totals and zero weights exclude an observation only when nw < n; with nw equal to n every
  // observation is fitted, even one whose total is zero.
  return nw < n && (t[i] == 0.0 || (wt != nullptr && wt[i] == 0.0));
}

}  // namespace

double qel_glm_normal_deviance(double mu, double y, double *) { return (y - mu) * (y - mu); }

void qel_glm_normal_weights(int, const double *, double *, double *, const double *, int) {}

double qel_glm_poisson_deviance(double mu, double y, double *aux_i) {
  // A non-positive mean sets aux_i to -1, which the engine's predict reads as an out-of-range fit
  // and stops on.
  if (mu <= 0.0) {
    *aux_i = -1.0;
    return 0.0;
  }
  // At y = 0 the term y ln(y/mu) - (y - mu) tends to mu; e.g. y = 2, mu = 1 gives 2 ln 2 - 1,
  // about 0.386, and 0.773 is returned.
  double d = y > 0.0 ? y * math::log(y / mu) - (y - mu) : mu;
  // The term is never negative in exact arithmetic, so rounding below zero is cut to zero.
  if (d < 0.0) d = 0.0;
  return 2.0 * d;
}

void qel_glm_poisson_weights(int n, const double *mu, double *, double *vf, const double *wt, int nw) {
  // The Poisson variance is mu, so vf is 1/sqrt(V); weigh multiplies rw by it.
  for (std::ptrdiff_t i = 0; i < n; ++i) vf[i] = qel_glm_left_out(wt, nw, n, i) ? 0.0 : 1.0 / std::sqrt(mu[i]);
}

// Twice ln mu + y/mu: the gamma deviance less 2(ln y + 1), finite at y = 0.
double qel_glm_gamma_deviance(double mu, double y, double *aux_i) {
  if (mu <= 0.0) {
    *aux_i = -1.0;
    return 0.0;
  }
  // E.g. mu = 1, y = 2 gives 2(0 + 2) = 4.
  return 2.0 * (math::log(mu) + y / mu);
}

void qel_glm_gamma_weights(int n, const double *mu, double *, double *vf, const double *wt, int nw) {
  // The gamma variance is mu^2, so 1/sqrt(V) is 1/mu.
  for (std::ptrdiff_t i = 0; i < n; ++i) vf[i] = qel_glm_left_out(wt, nw, n, i) ? 0.0 : 1.0 / mu[i];
}

void qel_glm_binomial_inverse_link(int n, int link, double *eta, double *mu, double *aux, double *power,
                                   const double *wt, int nw, int *ok) {
  const double eps = x02ajc();
  *power = eps;
  *ok = 1;
  // For the binomial family aux holds each observation's total t.
  const double *t = aux;
  const double logistic_bound = -math::log(eps);
  const double probit_bound = std::sqrt(-2.0 * math::log(x02akc()));
  const double cloglog_low = math::log(eps);
  const double cloglog_high = math::log(-math::log(eps));
  // An eta outside its link's bounds clears ok and stops the loop, leaving later entries
  // unchanged.
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (binomial_left_out(wt, nw, n, t, i)) {
      mu[i] = 0.0;
      eta[i] = 0.0;
      continue;
    }
    const double e = eta[i];
    bool valid;
    switch (link) {
      case 'G':
      case 'g':
        valid = std::fabs(e) < logistic_bound;
        // t e^eta / (1 + e^eta), written as t / (1 + e^-eta).
        if (valid) mu[i] = t[i] / (1.0 + math::exp(-e));
        break;
      case 'P':
      case 'p': {
        valid = std::fabs(e) <= probit_bound;
        if (valid) {
          const double p = s15abc(e);
          valid = eps <= p && p <= 1.0 - eps;
          if (valid) mu[i] = t[i] * p;
        }
        break;
      }
      case 'C':
      case 'c':
        // These bounds keep e^eta between eps and -ln eps.
        valid = cloglog_low <= e && e <= cloglog_high;
        // 1 - exp(-e^eta) without cancellation for small e^eta.
        if (valid) mu[i] = -t[i] * math::expm1(-math::exp(e));
        break;
      default:
        // An unknown link returns with ok still 1.
        return;
    }
    if (!valid) {
      *ok = 0;
      return;
    }
  }
}

void qel_glm_binomial_link_derivative(int n, int link, const double *eta, double *aux, double *d, double,
                                      const double *wt, int nw) {
  const double *t = aux;
  const double root_two_pi = std::sqrt(6.283185307179586);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (binomial_left_out(wt, nw, n, t, i)) {
      d[i] = 0.0;
      continue;
    }
    const double e = eta[i];
    switch (link) {
      case 'G':
      case 'g': {
        // t e^eta / (1 + e^eta)^2 = t p (1 - p), p = 1 / (1 + e^-eta).
        const double p = 1.0 / (1.0 + math::exp(-e));
        // q is 1 - p, computed directly so that it does not cancel when p is near 1.
        const double q = 1.0 / (1.0 + math::exp(e));
        d[i] = t[i] * p * q;
        break;
      }
      case 'P':
      case 'p':
        // The probit derivative is t times the standard normal density at eta.
        d[i] = t[i] * math::exp(-0.5 * e * e) / root_two_pi;
        break;
      case 'C':
      case 'c': {
        const double u = math::exp(e);
        d[i] = t[i] * u * math::exp(-u);
        break;
      }
      default:
        return;
    }
  }
}

double qel_glm_binomial_deviance(double mu, double y, double *aux_i) {
  const double t = *aux_i;
  double d;
  // With y = t the second term vanishes; e.g. t = 4, y = 1, mu = 2 gives ln 0.5 + 3 ln 1.5, about
  // 0.523, so 1.046 is returned.
  if (y > 0.0) {
    d = y * math::log(y / mu);
    if (y < t) d += (t - y) * math::log((t - y) / (t - mu));
  } else {
    // With y = 0 only the failure term remains, and a zero total contributes nothing.
    d = t <= 0.0 ? 0.0 : (t - y) * math::log((t - y) / (t - mu));
  }
  if (d < 0.0) d = 0.0;
  return 2.0 * d;
}

void qel_glm_binomial_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw) {
  const double *t = aux;
  for (std::ptrdiff_t i = 0; i < n; ++i)
    vf[i] = binomial_left_out(wt, nw, n, t, i) ? 0.0 : std::sqrt(t[i] / (mu[i] * (t[i] - mu[i])));
}

void qel_glm_binomial_initial_values(int n, int link, const double *y, const double *t, double *mu, double *eta,
                                     const double *wt, int nw, int *ok) {
  *ok = 1;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (binomial_left_out(wt, nw, n, t, i)) {
      mu[i] = 0.0;
      eta[i] = 0.0;
      continue;
    }
    // Adding 0.5 and 1 keeps p strictly inside (0, 1), so the logs below stay finite: y = 0, t = 4
    // gives 0.1, and y = t = 4 gives 0.9.
    const double p = (y[i] + 0.5) / (t[i] + 1.0);
    switch (link) {
      case 'G':
      case 'g':
        mu[i] = t[i] * p;
        // ln(mu/(t - mu)) equals ln(p/(1 - p)).
        eta[i] = math::log(mu[i] / (t[i] - mu[i]));
        break;
      case 'C':
      case 'c':
        mu[i] = t[i] * p;
        eta[i] = math::log(-math::log1p(-p));
        break;
      case 'P':
      case 'p': {
        QelErrorRecord local{};
        const double z = g01cec(p, &local);
        // A failure from g01cec clears ok and stops, leaving the remaining entries unset.
        if (local.code != 0) {
          *ok = 0;
          return;
        }
        eta[i] = z;
        mu[i] = p * t[i];
        break;
      }
      default:
        return;
    }
  }
}

}  // namespace qel
