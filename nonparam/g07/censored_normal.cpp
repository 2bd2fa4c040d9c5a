// g07bbc and its by-reference worker G07BBF: maximum-likelihood estimates
// of the mean and standard deviation of a Normal sample whose observations
// are exact, right-censored, left-censored or known to lie in an interval,
// by an EM iteration or by Newton-Raphson, with the standard errors and
// correlation of the estimates from the Hessian of the log-likelihood.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "nonparam/g07/internal.h"

namespace qel {
namespace {

// Returns Phi(z), the Normal lower tail; the failure flag that the call sets is never read.
double lower_tail(double z) {
  int ifail = 0;
  return qel_normal_lower_tail_f(&z, &ifail);
}

double density(double z) { return qel_normal_density_f(&z); }

// Phi(zb) - Phi(za), za <= zb, from the tail in which both values are
// small, so that the difference does not cancel.
double interval_probability(double za, double zb) {
  // Both branches give Phi(zb) - Phi(za). For za = 3 and zb = 4, Phi(4) - Phi(3) would subtract
  // two numbers near 1, so the code uses Phi(-3) - Phi(-4) instead. Both of those values are small
  // and keep their digits.
  if (za > 0.0) return lower_tail(-za) - lower_tail(-zb);
  return lower_tail(zb) - lower_tail(za);
}

// Adds to `d` the derivatives of a log-likelihood term l(za, zb) of the
// standardised values z = (v - mu)/sigma, given its partial derivatives in
// z (la, lb) and second partials (laa, lab, lbb); a term of one value has
// lb = lab = lbb = 0.
void add_term(CensoredNormalDerivatives &d, double sigma, double za, double zb, double la, double lb, double laa,
              double lab, double lbb) {
  const double s2 = sigma * sigma;
  // This is the chain rule with dz/dmu = -1/sigma and dz/dsigma = -z/sigma. Each term subtracts
  // because of those minus signs.
  d.g_mu -= (la + lb) / sigma;
  d.g_sigma -= (za * la + zb * lb) / sigma;
  d.h_mumu += (laa + 2.0 * lab + lbb) / s2;
  // The la + lb part comes from d2z/dmu dsigma = 1/sigma^2. Likewise, the 2(za la + zb lb) part of
  // h_sigmasigma comes from d2z/dsigma2 = 2z/sigma^2.
  d.h_musigma += (laa * za + lab * (za + zb) + lbb * zb + la + lb) / s2;
  d.h_sigmasigma += (laa * za * za + 2.0 * lab * za * zb + lbb * zb * zb + 2.0 * (za * la + zb * lb)) / s2;
}

}  // namespace

// The exact values enter through closed forms of -ne ln sigma - q/(2 sigma^2). Each censored
// value, and each interval, then adds its term through add_term.
CensoredNormalDerivatives qel_censored_normal_derivatives(const CensoredNormalSample &s, double mu, double sigma) {
  CensoredNormalDerivatives d{};
  const double s2 = sigma * sigma;
  const double ne = s.exact;
  // dev1 = sum(x - mu) and q = sum((x - mu)^2) are expanded from the stored sums. For example,
  // exact values 1 and 3 at mu = 2 give sum 4 and sum_squares 10, so dev1 = 0 and q = 10 - 16 + 8
  // = 2.
  const double dev1 = s.sum - ne * mu;
  const double q = s.sum_squares - 2.0 * mu * s.sum + ne * mu * mu;
  d.g_mu = dev1 / s2;
  d.g_sigma = -ne / sigma + q / (s2 * sigma);
  d.h_mumu = -ne / s2;
  d.h_musigma = -2.0 * dev1 / (s2 * sigma);
  d.h_sigmasigma = ne / s2 - 3.0 * q / (s2 * s2);
  for (int i = 0; i < s.right; ++i) {
    const double z = (s.values[i] - mu) / sigma;
    // A right-censored value whose upper tail is 0 is skipped, and so is one whose tail is NaN.
    // The negated test catches NaN as well as 0.
    if (!(lower_tail(-z) > 0.0)) continue;
    // l = ln(1 - Phi(z)): l' = -lambda(z), l'' = -lambda (lambda - z).
    const double lam = qel_reciprocal_mills_ratio(&z);
    add_term(d, sigma, z, 0.0, -lam, 0.0, -lam * (lam - z), 0.0, 0.0);
  }
  for (int i = 0; i < s.left; ++i) {
    const double z = (s.values[s.right + i] - mu) / sigma;
    // The same skip applies to a left-censored value whose lower tail Phi(z) is 0 or NaN.
    if (!(lower_tail(z) > 0.0)) continue;
    // l = ln Phi(z): l' = lambda(-z), l'' = -lambda(-z) (lambda(-z) + z).
    const double mz = -z;
    const double lam = qel_reciprocal_mills_ratio(&mz);
    add_term(d, sigma, z, 0.0, lam, 0.0, -lam * (lam + z), 0.0, 0.0);
  }
  const double *pairs = s.values + s.right + s.left;
  for (int i = 0; i < s.intervals; ++i) {
    const double za = (pairs[2 * i] - mu) / sigma;
    const double zb = (pairs[2 * i + 1] - mu) / sigma;
    const double p = interval_probability(za, zb);
    // An interval of probability 0 or NaN adds nothing.
    if (!(p > 0.0)) continue;
    const double la = -density(za) / p;
    const double lb = density(zb) / p;
    // For l = ln p, the first partials are -phi(za)/p and phi(zb)/p. Because phi'(z) = -z phi(z),
    // the second partials are -za la - la^2, -la lb and -zb lb - lb^2.
    add_term(d, sigma, za, zb, la, lb, -za * la - la * la, -la * lb, -zb * lb - lb * lb);
  }
  return d;
}

CensoredNormalIteration qel_censored_normal_em(const CensoredNormalSample &s, double mu, double sigma, double tol,
                                               int maxit) {
  // big_n counts every kept observation, censored ones included; intervals with equal ends were
  // already dropped by G07BBF.
  const double big_n = s.right + s.left + s.intervals + s.exact;
  CensoredNormalIteration it{mu, sigma, 0, IterationState::kConverged, {}};
  for (;;) {
    // Each pass restarts the sums from the exact values. Every censored value then adds its
    // conditional mean under the current estimates. For a right-censored value this is mu + sigma
    // lambda(z); for a left-censored one it is mu - sigma lambda(-z). The matching weight goes
    // into info.
    double info = s.exact;
    double t1 = s.sum;
    double t2 = s.sum_squares;
    auto add = [&](double e) {
      t1 += e;
      t2 += e * e;
    };
    for (int i = 0; i < s.right; ++i) {
      const double z = (s.values[i] - it.mu) / it.sigma;
      const double l = qel_reciprocal_mills_ratio(&z);
      info += l * (l - z);
      add(it.mu + it.sigma * l);
    }
    for (int i = 0; i < s.left; ++i) {
      const double z = (s.values[s.right + i] - it.mu) / it.sigma;
      const double mz = -z;
      const double l = qel_reciprocal_mills_ratio(&mz);
      info += l * (l + z);
      add(it.mu - it.sigma * l);
    }
    const double *pairs = s.values + s.right + s.left;
    for (int i = 0; i < s.intervals; ++i) {
      const double za = (pairs[2 * i] - it.mu) / it.sigma;
      const double zb = (pairs[2 * i + 1] - it.mu) / it.sigma;
      const double p = interval_probability(za, zb);
      // An interval of probability 0 under the current estimates adds
      // nothing to the information and its expected value is mu.
      double g = 0.0;
      if (p > 0.0) {
        const double pa = density(za);
        const double pb = density(zb);
        g = (pa - pb) / p;
        info += (pb * zb - pa * za) / p + g * g;
      }
      add(it.mu + it.sigma * g);
    }
    // The new mu is the mean of the exact values and the conditional means together.
    const double mu_new = t1 / big_n;
    // A failure returns the previous estimates and iteration count. The derivatives are left as
    // initialised, all zero.
    if (info == 0.0) return it.state = IterationState::kFailed, it;
    // This is the sum of (e - mu)^2 over all values, with each censored value replaced by its
    // conditional mean, divided by info.
    const double v = (big_n * it.mu * it.mu + t2 - 2.0 * it.mu * t1) / info;
    if (v <= 0.0) return it.state = IterationState::kFailed, it;
    ++it.nit;
    const double sigma_new = std::sqrt(v);
    // The test uses the relative change in mu. When the new mu is 0, it instead tests the absolute
    // size of the old mu. For example, with tol = 5e-6, a change from 10 to 10.00001 is 1e-6 and
    // passes.
    const bool mu_done = mu_new == 0.0 ? std::fabs(it.mu) < tol : std::fabs((mu_new - it.mu) / mu_new) < tol;
    const bool converged = mu_done && std::fabs((sigma_new - it.sigma) / sigma_new) < tol;
    // The estimates are stored before the tests act, so both the converged exit and the
    // iteration-limit exit return the latest values.
    it.mu = mu_new;
    it.sigma = sigma_new;
    if (converged) break;
    if (it.nit >= maxit) {
      it.state = IterationState::kIterationLimit;
      break;
    }
  }
  // The derivatives at the final estimates supply the standard errors in G07BBF.
  it.derivatives = qel_censored_normal_derivatives(s, it.mu, it.sigma);
  return it;
}

CensoredNormalIteration qel_censored_normal_newton(const CensoredNormalSample &s, double mu, double sigma,
                                                   double tol, int maxit) {
  CensoredNormalIteration it{mu, sigma, 0, IterationState::kConverged, {}};
  // growth starts at -1 because the first step nearly always exceeds last_step = 0. For step sizes
  // |dsigma| of 1, 2, 3 and 4, growth runs 0, 1, 2, 3, and the fourth step fails.
  int growth = -1;
  double last_step = 0.0;
  for (;;) {
    ++it.nit;
    const CensoredNormalDerivatives d = qel_censored_normal_derivatives(s, it.mu, it.sigma);
    const double det = d.h_mumu * d.h_sigmasigma - d.h_musigma * d.h_musigma;
    if (det == 0.0) return it.state = IterationState::kFailed, it;
    // Cramer's rule solves H (dmu, dsigma) = -g.
    const double dsigma = (d.h_musigma * d.g_mu - d.h_mumu * d.g_sigma) / det;
    const double dmu = (d.h_musigma * d.g_sigma - d.h_sigmasigma * d.g_mu) / det;
    it.mu += dmu;
    it.sigma += dsigma;
    growth = std::fabs(dsigma) > last_step ? growth + 1 : 0;
    last_step = std::fabs(dsigma);
    // sigma - dsigma is the previous sigma, so a step to a non-positive sigma halves it instead.
    // For example, an old value of 2 with a step of -3 becomes 1.
    if (it.sigma <= 0.0) it.sigma = (it.sigma - dsigma) * 0.5;
    // After three successive growths of |dsigma|, the call fails with the stepped estimates in
    // place.
    if (growth >= 3) return it.state = IterationState::kFailed, it;
    // The change in mu is relative unless the new mu is 0; then it is absolute.
    const double mu_change = it.mu != 0.0 ? std::fabs(dmu / it.mu) : std::fabs(dmu);
    if (mu_change <= tol && std::fabs(dsigma / it.sigma) <= tol) break;
    if (it.nit >= maxit) {
      it.state = IterationState::kIterationLimit;
      break;
    }
  }
  it.derivatives = qel_censored_normal_derivatives(s, it.mu, it.sigma);
  return it;
}

void G07BBF(const char *method, int method_len, const int *n, const double *x, const double *xc, const int *ic,
            double *xmu, double *xsig, const double *tol, const int *maxit, double *sexmu, double *sexsig,
            double *corr, double *dev, int *nobs, int *nit, double *wk, char *errbuf, int errbuf_len, int *ifail) {
  (void)method_len;
  RefWorkerFrame<kG07bbfFailures> frame("G07BBF", errbuf, errbuf_len);
  // Every exit passes through leave, which turns the frame's state into *ifail.
  auto leave = [&] { frame.finish(ifail); };
  // nobs holds the counts of right-censored, left-censored, interval and exact observations, in
  // that order. It is zeroed first, so an early failure leaves zeros.
  std::fill(nobs, nobs + 4, 0);
  const double eps = qel_machine_precision();
  double tolerance = *tol;
  // A tol of 0 selects the default. Any other value must lie in [eps, 1]; NaN fails too, because
  // of the negated test.
  if (tolerance == 0.0) {
    tolerance = 0.000005;
  } else if (!(tolerance >= eps && tolerance <= 1.0)) {
    frame.fail_message<99999>(*tol);
    return leave();
  }
  const char letter = qel_upper_letter(method);
  if (letter != 'E' && letter != 'N') {
    frame.fail_message<99996>(method[0]);
    return leave();
  }
  // A maxit of zero or less means 25 iterations.
  const int limit = *maxit > 0 ? *maxit : 25;
  if (*n < 2) {
    frame.fail_message<99991>(*n);
    return leave();
  }
  const int count = *n;
  CensoredNormalSample sample{};
  int dropped = 0;
  double midpoints = 0.0;
  for (int i = 0; i < count; ++i) {
    // ic codes: 0 is exact, 1 is right-censored, 2 is left-censored, and 3 is an interval between
    // x and xc. The first code outside 0..3 fails, and the report gives its one-based index.
    switch (ic[i]) {
      case 0:
        ++nobs[3];
        sample.sum += x[i];
        sample.sum_squares += x[i] * x[i];
        break;
      case 1:
        ++nobs[0];
        break;
      case 2:
        ++nobs[1];
        break;
      case 3:
        if (x[i] != xc[i]) {
          ++nobs[2];
          midpoints += (x[i] + xc[i]) * 0.5;
        } else {
          ++dropped;
        }
        break;
      default:
        frame.fail_message<99998>(i + 1, ic[i]);
        return leave();
    }
  }
  // Intervals with equal ends are not counted as observations at all. At least two others must
  // remain.
  if (count - dropped < 2) {
    frame.fail_message<99997>();
    return leave();
  }
  sample.right = nobs[0];
  sample.left = nobs[1];
  sample.intervals = nobs[2];
  sample.exact = nobs[3];
  // The copy the iterations read: right-censored values, left-censored
  // values, then each interval as (lower, upper).
  {
    // There are three write cursors, one per block of wk. The blocks fill at most right + left + 2
    // intervals <= 2n doubles.
    int r = 0;
    int l = sample.right;
    std::ptrdiff_t p = static_cast<std::ptrdiff_t>(sample.right) + sample.left;
    for (int i = 0; i < count; ++i) {
      if (ic[i] == 1) wk[r++] = x[i];
      if (ic[i] == 2) wk[l++] = x[i];
      if (ic[i] == 3 && x[i] != xc[i]) {
        // The ends are ordered, so either of x and xc may be the larger.
        wk[p++] = std::min(x[i], xc[i]);
        wk[p++] = std::max(x[i], xc[i]);
      }
    }
  }
  sample.values = wk;
  const std::ptrdiff_t copied = static_cast<std::ptrdiff_t>(sample.right) + sample.left + 2 * sample.intervals;
  // A NaN among the exact values shows up in sum_squares. A NaN among the censored values is found
  // in the copy. The call leaves with no failure recorded and nobs already counted.
  if (std::isnan(sample.sum_squares) || std::any_of(wk, wk + copied, [](double v) { return std::isnan(v); })) {
    // A NaN observation gives NaN estimates, not an iteration run to its
    // limit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    *xmu = *xsig = *sexmu = *sexsig = *corr = *dev = nan;
    *nit = 0;
    return leave();
  }
  // The caller's xmu and xsig are used unchanged when xsig is positive.
  if (!(*xsig > 0.0)) {
    // Starting values from the data; each source is used only when it gives
    // a positive scale (a zero spread of equal values would stop both
    // iterations at once).
    double mu0 = 0.0;
    double sigma0 = 0.0;
    if (sample.exact >= 2) {
      mu0 = sample.sum / sample.exact;
      double ss = 0.0;
      for (int i = 0; i < count; ++i)
        if (ic[i] == 0) ss += (x[i] - mu0) * (x[i] - mu0);
      sigma0 = std::sqrt(ss / (sample.exact - 1));
    }
    // For intervals (0, 2) and (4, 6), the midpoints 1 and 5 give mu0 = 3 and ss = 4 + 1 + 4 + 1 =
    // 10, so sigma0 = sqrt(5).
    if (sigma0 == 0.0 && sample.intervals >= 1) {
      // The spread of the midpoints about their mean together with the
      // half-widths of the intervals: positive whenever an interval is.
      mu0 = midpoints / sample.intervals;
      const double *pairs = wk + sample.right + sample.left;
      double ss = 0.0;
      for (int i = 0; i < sample.intervals; ++i) {
        const double mid = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5;
        const double half = (pairs[2 * i + 1] - pairs[2 * i]) * 0.5;
        ss += (mid - mu0) * (mid - mu0) + half * half;
      }
      sigma0 = std::sqrt(ss / sample.intervals);
    }
    // This is reached only with no kept intervals. sigma becomes 1, and mu is the exact mean when
    // there are at least two exact values, otherwise 0.
    if (sigma0 == 0.0) {
      mu0 = sample.exact >= 2 ? mu0 : 0.0;
      sigma0 = 1.0;
    }
    *xmu = mu0;
    *xsig = sigma0;
  }
  const CensoredNormalIteration it = letter == 'E'
                                         ? qel_censored_normal_em(sample, *xmu, *xsig, tolerance, limit)
                                         : qel_censored_normal_newton(sample, *xmu, *xsig, tolerance, limit);
  *xmu = it.mu;
  *xsig = it.sigma;
  *nit = it.nit;
  // On failure, xmu, xsig and nit already hold the last iterate.
  if (it.state == IterationState::kFailed) {
    if (letter == 'E')
      frame.fail_message<99994>();
    else
      frame.fail_message<99993>();
    return leave();
  }
  const double mu = it.mu;
  const double sigma = it.sigma;
  const double ne = sample.exact;
  // dev receives the log-likelihood at the estimates. For the exact values it is computed from the
  // same expanded sums as the derivatives.
  double loglik = -ne * math::log(std::sqrt(2.0 * qel_pi_f(nullptr)) * sigma) -
                  (sample.sum_squares - 2.0 * mu * sample.sum + ne * mu * mu) / (2.0 * sigma * sigma);
  auto add_log = [&](double p) {
    // Censored terms of probability 0 are left out, as in the derivatives.
    if (p > 0.0) loglik += math::log(p);
  };
  // The probability of a right-censored value is 1 - Phi(z) = Phi(-z).
  for (int i = 0; i < sample.right; ++i) add_log(lower_tail(-(wk[i] - mu) / sigma));
  for (int i = 0; i < sample.left; ++i) add_log(lower_tail((wk[sample.right + i] - mu) / sigma));
  const double *pairs = wk + sample.right + sample.left;
  for (int i = 0; i < sample.intervals; ++i)
    add_log(interval_probability((pairs[2 * i] - mu) / sigma, (pairs[2 * i + 1] - mu) / sigma));
  *dev = loglik;
  // The standard errors replace a failure to converge with their own.
  const CensoredNormalDerivatives &h = it.derivatives;
  const double big = qel_largest_real();
  bool errors_fail = false;
  // These checks fail when h_sigmasigma h_mumu, or h_musigma squared, would exceed the largest
  // real.
  if (std::fabs(h.h_sigmasigma) >= 1.0) {
    if (big / std::fabs(h.h_sigmasigma) < std::fabs(h.h_mumu)) errors_fail = true;
    if (std::fabs(h.h_musigma) >= 1.0 && big / std::fabs(h.h_musigma) < std::fabs(h.h_musigma)) errors_fail = true;
  }
  const double det = h.h_mumu * h.h_sigmasigma - h.h_musigma * h.h_musigma;
  if (det == 0.0) errors_fail = true;
  // The variances and the covariance h_musigma/det are the entries of the inverse of the negative
  // Hessian.
  const double v_mu = -h.h_sigmasigma / det;
  const double v_sigma = -h.h_mumu / det;
  // Both variances must be positive for the square roots that follow.
  if (!errors_fail && (v_mu <= 0.0 || v_sigma <= 0.0)) errors_fail = true;
  if (errors_fail) {
    frame.fail_message<99992>();
    return leave();
  }
  *sexmu = std::sqrt(v_mu);
  *sexsig = std::sqrt(v_sigma);
  *corr = (h.h_musigma / det) / (std::sqrt(v_sigma) * std::sqrt(v_mu));
  // The iteration-limit warning is recorded only after every output has been written.
  if (it.state == IterationState::kIterationLimit) frame.fail_message<99995>(limit);
  leave();
}

}  // namespace qel

using namespace qel;

// Public entry point: it checks method and n, allocates the workspace, maps the method to its
// letter and calls G07BBF.
extern "C" void g07bbc(Qel_CensoredMethod method, int n, const double x[], const double xc[], const int ic[],
                       double *xmu, double *xsig, double tol, int maxit, double *sexmu, double *sexsig, double *corr,
                       double *dev, int nobs[], int *nit, QelErrorRecord *fail) {
  constexpr const char *kName = "g07bbc";
  qel_public_routine<kG07bbfFailures>(
      kName, fail,
      {{x, "x"},
       {xc, "xc"},
       {ic, "ic"},
       {xmu, "xmu"},
       {xsig, "xsig"},
       {sexmu, "sexmu"},
       {sexsig, "sexsig"},
       {corr, "corr"},
       {dev, "dev"},
       {nobs, "nobs"},
       {nit, "nit"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "method", method, {Qel_CE_EM, Qel_CE_NR}) ||
            !qel_check<QE_INT>(n >= 2, fail, kName, "n", n, "n >= 2"))
          return false;
        // The size is computed in 64 bits, so 2n cannot overflow an int.
        Workspace<double> wk(2 * static_cast<std::int64_t>(n));
        if (!wk) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        // Qel_CE_EM maps to 'E' and the only other accepted value, Qel_CE_NR, maps to 'N'.
        const char *letter = method == Qel_CE_EM ? "E" : "N";
        G07BBF(letter, 1, &n, x, xc, ic, xmu, xsig, &tol, &maxit, sexmu, sexsig, corr, dev, nobs, nit, wk.get(),
               errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
